#pragma once
// The wizard that repairs links to moved files: it lists every reference
// whose file is missing, finds a new folder for each (automatically in a
// folder tree, or by replacing a part of the paths) and writes the new paths.
#include "ui/tools/cRepairFiles.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTreeWidget;
class TDataField;
class TRootItem;

enum TRepairFilesStep { rfChooseType, rfChooseAction, rfManual, rfAutomatic, rfResults, rfFinished };

class TfmRepairFilesWizard : public QDialog {
    Q_OBJECT
public:
    TfmRepairFilesWizard(QWidget* owner, TRootItem& root);
    ~TfmRepairFilesWizard() override;

    QTreeWidget* lvFiles = nullptr;
    QLabel* laHeader = nullptr;
    QStackedWidget* pcWizard = nullptr;
    QComboBox* cbChooseType = nullptr;
    QRadioButton* rbAutomatic = nullptr;
    QRadioButton* rbManual = nullptr;
    QLineEdit* edPathToReplace = nullptr;
    QLineEdit* edReplacePathWith = nullptr;
    QPushButton* btBrowsePathReplaceBy = nullptr;
    QLineEdit* edAutomaticFolder = nullptr;
    QPushButton* btBrowseAutoFolder = nullptr;
    QCheckBox* ckIncludeFolders = nullptr;
    QLabel* laFinished = nullptr;
    QPushButton* btCancel = nullptr;
    QPushButton* btHelp = nullptr;
    QPushButton* btPrevious = nullptr;
    QPushButton* btNext = nullptr;

    TRepairFilesStep CurrentStep() const { return mCurrentStep; }
    const TFileMatchList& Matches() const { return mMatchList; }
    int UpdatedCount() const { return mUpdatedCount; }
    // The automatic folder, as its browse button sets it.
    void SetAutomaticFolder(const QString& folder);

    void btNextClick();
    void btPreviousClick();

protected:
    virtual void FillFileTypeCombo();
    virtual QString GetFileOwnerName(TFileMatch* match);
    virtual void AddItemFiles(TDataItem* item);
    // The folder chooser's answer; empty when cancelled.
    virtual QString ChooseFolder(const QString& title, const QString& start);

    // The owner is marked modified when the link changes (the item itself by default).
    void AddFileMatch(TDataItem* item, TDataField* field, TDataItem* owner = nullptr);
    void AddComboField(TDataField* field, const QString& text = {});
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

    TRootItem& mRoot;

private:
    bool FieldWanted(TDataField* field) const;
    void CollectMissingFiles();
    void UpdateButtons();
    void RefreshList();
    void GoTo(TRepairFilesStep step);
    void UpdateLinks();
    QString TypeText(const TFileMatch& match) const;

    TRepairFilesStep mCurrentStep = rfChooseType;
    TFileMatchList mMatchList;
    bool mListValid = false;
    bool mNoMatches = false;
    QString mAutomaticFolder;
    QString mManualSourceString;
    QString mManualDestString;
    int mUpdatedCount = 0;
    bool mShown = false;
};

class TfmRepairFilesWizardComic : public TfmRepairFilesWizard {
    Q_OBJECT
public:
    TfmRepairFilesWizardComic(QWidget* owner, TRootItem& root);

    // True unless the window was closed with "retry" (it never is).
    static bool OpenForm(QWidget* owner, TRootItem& root);

protected:
    void FillFileTypeCombo() override;
    void AddItemFiles(TDataItem* item) override;
};
