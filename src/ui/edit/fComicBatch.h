#pragma once
// "Add Multiple Comics": the comic screen with an "Issue Numbers" tab in
// front on which the user gives a range of issue numbers and ticks the ones
// owned. Everything on the other tabs is shared by all the comics; the
// screen fills the template comic its caller passes and hands back the
// ticked and unticked numbers, and the caller makes the comics.
#include "ui/edit/fComic.h"

#include <vector>

class QButtonGroup;
class QListWidget;
class QRadioButton;
class QSpinBox;

class TfmComicBatch : public TfmComic {
    Q_OBJECT
public:
    static std::unique_ptr<TfmDataItemBase> CreateInstance(QWidget* owner);

    // Shows the screen for the template; true on OK. The lists come back
    // in list order; createUnticked tells whether unticked issues become
    // comics marked "Not In Collection".
    static bool OpenForm(QWidget* owner, TComic* item, std::vector<int>& checkedIssues,
                         std::vector<int>& uncheckedIssues, bool& createUnticked);

    void UpdateItem(TDataItem* item, bool updateFromShallowCopies) override;
    // Refills the list from Start to End, every entry ticked.
    void RefreshIssueList();
    void CheckAll(bool checked);

    QWidget* tsBatch = nullptr;
    QSpinBox* edFirstIssue = nullptr;
    QSpinBox* edLastIssue = nullptr;
    QPushButton* btCreateChecks = nullptr;
    QListWidget* cklIssues = nullptr;
    QPushButton* btCheckAll = nullptr;
    QPushButton* btUncheckAll = nullptr;
    QRadioButton* rbOwnedOnly = nullptr;
    QRadioButton* rbAllIssues = nullptr;

    std::vector<int> mCheckedIssueList;
    std::vector<int> mUncheckedIssueList;

protected:
    explicit TfmComicBatch(QWidget* owner);

    void LoadSettings() override;
    void SaveSettings() override;
    void UpdateFormCaption() override;
    bool AllowCustomCoverUpload() override { return false; }
    QString HelpKeyword() const override { return QStringLiteral("addmanual"); }
    void showEvent(QShowEvent* event) override;

private:
    void BuildBatchTab();
    // The number an entry stands for (kept with the entry).
    static int IssueOf(const class QListWidgetItem* entry);

    QButtonGroup* rgCreateUnchecked = nullptr;
    bool mBatchShown = false;
};
