#pragma once
// The iPod Notes export dialog: which comics, which player (found among the
// mounted volumes), list or detail notes and their layout.
#include <QDialog>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TDataRefList;
class TIPodProcess;

class TfmExportIPod : public QDialog {
    Q_OBJECT
public:
    TfmExportIPod(QWidget* owner, TDataRefList* selection, TIPodProcess* process, int groupFieldID, int sortFieldID,
                  int sortDirection, int collectionStatusFilter);

    static bool OpenForm(TDataRefList* selection, TIPodProcess* process, int groupFieldID, int sortFieldID,
                         int sortDirection, int collectionStatusFilter, QWidget* owner);
    // The folders searched for players: the mounted volumes' roots; tests
    // put a folder of their own here.
    static std::function<QStringList()>& VolumeRoots();

    void FindIPods();
    void btOKClick();
    void btFieldsClick();

    QRadioButton* rbAll = nullptr;
    QRadioButton* rbSelection = nullptr;
    QComboBox* cbIPods = nullptr;
    QPushButton* btRescanIPods = nullptr;
    QCheckBox* cbShowCS = nullptr;
    QCheckBox* cbExportDetails = nullptr;
    QLabel* laDetailsHint = nullptr;
    QRadioButton* rbDefaulExport = nullptr;
    QRadioButton* rbCustomizeFields = nullptr;
    QPushButton* btFields = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;
    QPushButton* btHelp = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void UpdateControls();
    void LoadSettings();
    void SaveSettings();

    TDataRefList* mItemList;
    TIPodProcess* mIPodProcess;
    int mGroupFieldID;
    int mSortFieldID;
    int mSortDirection;
    int mCollectionStatusFilter;
    QStringList mDrivenameList;
    bool mShown = false;
};
