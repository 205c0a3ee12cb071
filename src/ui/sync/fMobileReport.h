#pragma once
// The changes an update sends to the phone, removals first, then additions,
// then updates, each with a check box; unticking one leaves it out.
#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TDataItem;
class TDataListBase;

class TfmMobileReport : public QDialog {
    Q_OBJECT
public:
    TfmMobileReport(QWidget* owner, TDataListBase* insertList, TDataListBase* deleteList, TDataListBase* updateList,
                    bool toTessel);

    QLabel* laListCaption = nullptr;
    QTreeWidget* lvChanges = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btCancel = nullptr;
    QPushButton* btHelp = nullptr;
    QPushButton* btShowLog = nullptr;
    QCheckBox* cbDeletions = nullptr;
    QCheckBox* cbAdditions = nullptr;
    QCheckBox* cbUpdates = nullptr;
    QLabel* laDeletions = nullptr;
    QLabel* laAdditions = nullptr;
    QLabel* laUpdates = nullptr;
    QLabel* pnStatusHint = nullptr;

    bool Changed() const { return mChanged; }
    // The comic of a row (removals, additions, updates in turn); nil outside.
    TDataItem* RowItem(int row, int* changeType = nullptr) const;

protected:
    virtual QString GetChangeText(int row, int column) const = 0;
    virtual int GetChangeImageIndex(int changeType) const = 0;
    virtual void LoadSettings();
    virtual void SaveSettings();
    // The comic form adds its columns and sorts its lists before the rows.
    virtual void PrepareShow() {}
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

    TDataListBase* mInsertList;
    TDataListBase* mDeleteList;
    TDataListBase* mUpdateList;
    bool mToTessel;

private:
    void Rebuild();
    void UpdateCounts();
    void GroupClicked(TDataListBase* list, bool checked);
    void RowChanged(QTreeWidgetItem* row, int column);

    bool mIgnoreEvents = false;
    int mInsertsIdx = -1;
    int mUpdatesIdx = -1;
    bool mChanged = false;
    bool mShown = false;
};

class TfmComiciPhoneReport : public TfmMobileReport {
    Q_OBJECT
public:
    using TfmMobileReport::TfmMobileReport;

    // True with OK; changed tells whether a group box changed marks.
    static bool OpenForm(TDataListBase* insertList, TDataListBase* deleteList, TDataListBase* updateList,
                         bool toTessel, bool& changed, QWidget* owner);

protected:
    QString GetChangeText(int row, int column) const override;
    int GetChangeImageIndex(int changeType) const override;
    void PrepareShow() override;
};
