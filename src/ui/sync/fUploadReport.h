#pragma once
// The report before the sync uploads the covers the service asked for:
// one row per comic with a check box, a box for all rows and the count of
// those checked. Only the checked (marked) comics' covers are sent. A
// product subclass gives the columns.
#include <QDialog>
#include <QStringList>

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeView;
class TDataRefList;
class TUploadCoversModel;

class TfmUploadReport : public QDialog {
    Q_OBJECT
public:
    explicit TfmUploadReport(QWidget* owner);
    ~TfmUploadReport() override;

    // Shows the report over the process's upload list (not owned); true
    // when closed with OK.
    bool Execute(TDataRefList* uploads);

    virtual QString GetCoverText(int row, int column) = 0;
    // The captions after the check column.
    virtual QStringList ColumnCaptions() const = 0;
    virtual QString SettingsSection() const = 0;
    // The captions shown (ColumnCaptions as the form was shown).
    const QStringList& Captions() const { return mCaptions; }

    TDataRefList* UploadList() const { return mUploadList; }
    // Sets a row's mark as a click on its box does.
    void SetRowChecked(int row, bool checked);

    QTreeView* lvChanges = nullptr;
    QLabel* laListCaption = nullptr;
    QLabel* laUploadStats = nullptr;
    QCheckBox* cbUploads = nullptr;
    QLabel* pnStatusHint = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btCancel = nullptr;
    QPushButton* btHelp = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    virtual void LoadSettings();
    virtual void SaveSettings();
    void RefreshCounters();
    void cbUploadsClick();

    TDataRefList* mUploadList = nullptr;
    bool mIgnoreEvents = false;
    QStringList mCaptions;

private:
    TUploadCoversModel* mModel = nullptr;
    bool mShown = false;
};
