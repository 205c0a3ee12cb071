/*
 * Adds several comics in one go: the comic edit screen gains a first tab where a range of issue
 * numbers becomes a list of ticks, while the other tabs fill in one comic with what the issues
 * share. OpenForm shows the screen and hands back the ticked and unticked numbers, plus the choice
 * of what becomes of the unticked ones; it creates no comics itself. The first show fills the list
 * from the range, and after that the refresh button rebuilds it. UpdateItem gathers the numbers
 * from the list entries, so what counts is the list as last built.
 */
#include "ui/edit/fComicBatch.h"

#include "comic/cComic.h"
#include "platform/registry/Registry.h"
#include "services/MessageDialogs.h"
#include "services/cVellorPrefs.h"
#include "ui/edit/fComicPages.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("fmComicBatch");
// The slot where a list entry keeps its issue number, so the number never has to be parsed back
// out of the translated text.
constexpr int kIssueRole = Qt::UserRole + 7;

// The placeholder is replaced as plain text, so a translation may put the number anywhere: with
// the English text, issue 5 gives "Issue 5".
QString IssueEntryText(int issue)
{
    return LangText(QStringLiteral("IDS_14"), QStringLiteral("Issue %d")).replace(QStringLiteral("%d"),
                                                                                 QString::number(issue));
}

} // namespace

// Typed as the base screen, but OpenForm casts the result back without a check, so it has to stay
// a TfmComicBatch.
std::unique_ptr<TfmDataItemBase> TfmComicBatch::CreateInstance(QWidget* owner)
{
    return std::unique_ptr<TfmDataItemBase>(new TfmComicBatch(owner));
}

TfmComicBatch::TfmComicBatch(QWidget* owner) : TfmComic(owner)
{
    setObjectName(QStringLiteral("fmComicBatch"));
    // Needs the base constructor to have run: it inserts into pcMain and hides a field of
    // mMainPage.
    BuildBatchTab();
}

void TfmComicBatch::BuildBatchTab()
{
    tsBatch = new QWidget;
    tsBatch->setObjectName(QStringLiteral("tsBatch"));
    auto* layout = new QVBoxLayout(tsBatch);
    auto* explanation = new QLabel(
        QStringLiteral("Specify which issues you want to add here, then use the other tabpages to enter information "
                       "that is the same for the issues your are adding, e.g. Series, Genre, Format, Publisher, etc... "),
        tsBatch);
    explanation->setObjectName(QStringLiteral("laExplanation"));
    explanation->setWordWrap(true);
    layout->addWidget(explanation);

    auto* range = new QGridLayout;
    edFirstIssue = new QSpinBox(tsBatch);
    edFirstIssue->setObjectName(QStringLiteral("edFirstIssue"));
    // Zero and negative numbers are allowed. The same bounds on both boxes cap the list at 20001
    // entries.
    edFirstIssue->setRange(-10000, 10000);
    edFirstIssue->setValue(1);
    edLastIssue = new QSpinBox(tsBatch);
    edLastIssue->setObjectName(QStringLiteral("edLastIssue"));
    edLastIssue->setRange(-10000, 10000);
    edLastIssue->setValue(20);
    btCreateChecks = new QPushButton(QStringLiteral("Refresh Issue List"), tsBatch);
    btCreateChecks->setObjectName(QStringLiteral("btCreateChecks"));
    // Push buttons in a dialog are auto-default in Qt; without this, Enter could press the button
    // and rebuild the list, losing the ticks.
    btCreateChecks->setAutoDefault(false);
    auto* startLabel = new QLabel(QStringLiteral("&Start"), tsBatch);
    startLabel->setBuddy(edFirstIssue);
    auto* endLabel = new QLabel(QStringLiteral("&End"), tsBatch);
    endLabel->setBuddy(edLastIssue);
    range->addWidget(startLabel, 0, 0);
    range->addWidget(edFirstIssue, 0, 1);
    range->addWidget(endLabel, 0, 2);
    range->addWidget(edLastIssue, 0, 3);
    range->addWidget(btCreateChecks, 0, 4);
    range->setColumnStretch(5, 1);
    layout->addLayout(range);

    auto* listLabel = new QLabel(
        QStringLiteral("Issue List (check the ones you own, uncheck the ones you don't own)"), tsBatch);
    layout->addWidget(listLabel);
    cklIssues = new QListWidget(tsBatch);
    cklIssues->setObjectName(QStringLiteral("cklIssues"));
    cklIssues->setViewMode(QListView::ListMode);
    cklIssues->setFlow(QListView::TopToBottom);
    // With the top-to-bottom flow, entries fill one column and then start the next; Adjust lays
    // them out again when the list is resized.
    cklIssues->setWrapping(true);
    cklIssues->setResizeMode(QListView::Adjust);
    listLabel->setBuddy(cklIssues);
    layout->addWidget(cklIssues, 1);
    auto* checks = new QHBoxLayout;
    btCheckAll = new QPushButton(QStringLiteral("Check All"), tsBatch);
    btCheckAll->setObjectName(QStringLiteral("btCheckAll"));
    btUncheckAll = new QPushButton(QStringLiteral("Uncheck All"), tsBatch);
    btUncheckAll->setObjectName(QStringLiteral("btUncheckAll"));
    for (QPushButton* button : {btCheckAll, btUncheckAll}) {
        button->setAutoDefault(false);
        checks->addWidget(button);
    }
    checks->addStretch();
    layout->addLayout(checks);

    auto* group = new QGroupBox(QStringLiteral("Unchecked Issues"), tsBatch);
    group->setObjectName(QStringLiteral("rgCreateUnchecked"));
    auto* radios = new QVBoxLayout(group);
    rbOwnedOnly = new QRadioButton(QStringLiteral("Create items for owned (checked) issues only"), group);
    rbAllIssues = new QRadioButton(
        QStringLiteral("Create items for all issues and mark those you don't own as \"%1\"")
            .arg(LangText(QStringLiteral("strNotInCollection"), QStringLiteral("Not In Collection"))),
        group);
    rgCreateUnchecked = new QButtonGroup(this);
    rgCreateUnchecked->addButton(rbOwnedOnly, 0);
    rgCreateUnchecked->addButton(rbAllIssues, 1);
    // Holds until LoadSettings applies the stored choice, and stays when there are no preferences.
    rbOwnedOnly->setChecked(true);
    radios->addWidget(rbOwnedOnly);
    radios->addWidget(rbAllIssues);
    layout->addWidget(group);
    auto* later = new QLabel(QStringLiteral("You can Edit the created comic items later to add issue-specific "
                                            "information, like Title, Nr of Pages, Plot, etc..."),
                             tsBatch);
    later->setObjectName(QStringLiteral("Label3"));
    later->setWordWrap(true);
    layout->addWidget(later);

    // The tab widget takes ownership of the page here. The base's tabs all move up one index, so
    // address tabs by widget, as showEvent does.
    pcMain->insertTab(0, tsBatch, QStringLiteral("Issue Numbers"));

    // The issue numbers come from the range.
    mMainPage->seIssueNr->setVisible(false);
    // The label is found through its buddy, the hidden spin box, so no pointer to it is needed.
    for (QLabel* label : mMainPage->findChildren<QLabel*>())
        if (label->buddy() == mMainPage->seIssueNr)
            label->setVisible(false);

    connect(btCreateChecks, &QPushButton::clicked, this, &TfmComicBatch::RefreshIssueList);
    connect(btCheckAll, &QPushButton::clicked, this, [this] { CheckAll(true); });
    connect(btUncheckAll, &QPushButton::clicked, this, [this] { CheckAll(false); });
}

// Meant for entries made by RefreshIssueList. One without the stored number would read as 0, which
// is also a possible issue.
int TfmComicBatch::IssueOf(const QListWidgetItem* entry)
{
    return entry->data(kIssueRole).toInt();
}

// Starts over with everything ticked, so earlier unticking is lost. Start 3 and End 5 give issues
// 3, 4 and 5; an End below Start leaves the list empty.
void TfmComicBatch::RefreshIssueList()
{
    cklIssues->clear();
    const int first = edFirstIssue->value();
    const int last = edLastIssue->value();
    for (int issue = first; issue <= last; ++issue) {
        // Passing the list as parent appends the entry and gives the list ownership; clear()
        // deletes it.
        auto* entry = new QListWidgetItem(IssueEntryText(issue), cklIssues);
        entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
        entry->setCheckState(Qt::Checked);
        entry->setData(kIssueRole, issue);
    }
}

void TfmComicBatch::CheckAll(bool checked)
{
    for (int i = 0; i < cklIssues->count(); ++i)
        cklIssues->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void TfmComicBatch::showEvent(QShowEvent* event)
{
    TfmComic::showEvent(event);
    // Show events can come again for the same form; only the first may build the list, or the
    // user's ticks and current tab would be lost.
    if (mBatchShown)
        return;
    mBatchShown = true;
    RefreshIssueList();
    pcMain->setCurrentWidget(tsBatch);
}

void TfmComicBatch::UpdateFormCaption()
{
    setWindowTitle(LangText(QStringLiteral("IDS_15"), QStringLiteral("Add Multiple Comics")));
}

void TfmComicBatch::UpdateItem(TDataItem* item, bool updateFromShallowCopies)
{
    TfmComic::UpdateItem(item, updateFromShallowCopies);
    // Only the comic being edited settles the issue lists; a call for another item leaves them
    // alone.
    if (item != mItem)
        return;
    mCheckedIssueList.clear();
    mUncheckedIssueList.clear();
    // A reversed range yields two empty lists, even if entries from an earlier range are still
    // displayed: list built for 1 to 20, then End set to 0.
    if (edLastIssue->value() < edFirstIssue->value())
        return;
    // Each tick goes with the number its entry was made for: a range changed
    // without refreshing the list never shifts ticks to other numbers.
    for (int i = 0; i < cklIssues->count(); ++i) {
        const QListWidgetItem* entry = cklIssues->item(i);
        (entry->checkState() == Qt::Checked ? mCheckedIssueList : mUncheckedIssueList).push_back(IssueOf(entry));
    }
}

void TfmComicBatch::LoadSettings()
{
    TfmComic::LoadSettings();
    if (!Prefs)
        return;
    TRegistryIniFile registry(Prefs->RegistryRoot());
    const bool createUnchecked = registry.ReadBool(kSection, QStringLiteral("CreateUnchecked"), false);
    (createUnchecked ? rbAllIssues : rbOwnedOnly)->setChecked(true);
}

// Writes the key LoadSettings reads. Without preferences this choice is skipped, but the base
// still saves its own settings.
void TfmComicBatch::SaveSettings()
{
    if (Prefs) {
        TRegistryIniFile registry(Prefs->RegistryRoot());
        registry.WriteBool(kSection, QStringLiteral("CreateUnchecked"), rbAllIssues->isChecked());
    }
    TfmComic::SaveSettings();
}

// Runs the screen modally in add mode and returns true on OK. The lists passed in do not preset
// the ticks, since the first show ticks every issue.
bool TfmComicBatch::OpenForm(QWidget* owner, TComic* item, std::vector<int>& checkedIssues,
                             std::vector<int>& uncheckedIssues, bool& createUnticked)
{
    std::unique_ptr<TfmDataItemBase> made = CreateInstance(owner);
    auto* form = static_cast<TfmComicBatch*>(made.get());
    form->mCheckedIssueList = checkedIssues;
    form->mUncheckedIssueList = uncheckedIssues;
    TIDSet clearIDs;
    const int result = form->ShowForm(item, emAdd, false, false, nullptr, clearIDs);
    const bool ok = result == mrOk;
    // Cancel hands the caller's lists back unchanged.
    if (ok) {
        checkedIssues = form->mCheckedIssueList;
        uncheckedIssues = form->mUncheckedIssueList;
    }
    // Set on Cancel too, unlike the lists, so check the result before using it. The form is still
    // alive here because made owns it until the return.
    createUnticked = form->rbAllIssues->isChecked();
    return ok;
}
