// The comic window's main menu, the gating of its comic commands by a
// read-only collection, the story list and the selection, adding comics in a
// batch, the list-manager export and the barcode's normal form.
#include "MainWindowFixtures.h"

#include "comic/ComicFieldIDs.h"
#include "model/cFieldRefs.h"
#include "model/cPartialDate.h"
#include "services/MessageDialogs.h"
#include "services/ScannerFacade.h"
#include "ui/main/cDetailsPage.h"
#include "ui/main/cListProExport.h"

#include <QAction>
#include <QFile>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTreeView>
#include <gtest/gtest.h>
#include <set>

namespace {

using ik::test::TComicWindow;
using ik::test::TComicWindowOf;

// Looks the name up as a command first and then as a menu, whose own action stands for it; that is
// how "subListPro" can sit in the same table as the commands.
bool Enabled(TfmMain& form, const char* name)
{
    QAction* action = form.Command(QString::fromLatin1(name));
    if (!action)
        if (auto* menu = form.findChild<QMenu*>(QString::fromLatin1(name)))
            action = menu->menuAction();
    // An unknown name fails the test here and then counts as not enabled. Without this check a
    // misspelt name would pass wherever a test expects a command to be disabled.
    EXPECT_NE(action, nullptr) << name;
    return action && action->isEnabled();
}

// The same lookup as Enabled, for visibility. The two are separate because a command can be shown
// and yet disabled, as the update command's tests need only the latter.
bool Shown(TfmMain& form, const char* name)
{
    QAction* action = form.Command(QString::fromLatin1(name));
    if (!action)
        if (auto* menu = form.findChild<QMenu*>(QString::fromLatin1(name)))
            action = menu->menuAction();
    EXPECT_NE(action, nullptr) << name;
    return action && action->isVisible();
}

// Selects the first rows of the list, the first of them current (none
// without rows).
void SelectRows(TfmMain& form, int count)
{
    QTreeView* list = form.Views()->tlMain;
    QAbstractItemModel* model = list->model();
    list->selectionModel()->clear();
    for (int row = 0; row < count; ++row)
        list->selectionModel()->select(model->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // NoUpdate leaves the rows selected above as they are; the usual flags would reduce the
    // selection to the current row.
    list->selectionModel()->setCurrentIndex(count > 0 ? model->index(0, 0) : QModelIndex(),
                                            QItemSelectionModel::NoUpdate);
}

TEST(ComicMainMenu, TheMenuBuiltTwiceIsTheSame)
{
    TComicWindow form({{"Batman", 1, "One"}});
    const QStringList first = form->MainMenuOutline();
    form->RebuildMainMenu();
    EXPECT_EQ(form->MainMenuOutline(), first);
    QStringList tops;
    // Each entry of the menu bar must carry a menu, since its name is read without a check; a bare
    // command placed there would break this loop.
    for (QAction* action : form->menuBar()->actions())
        tops << action->menu()->objectName();
    EXPECT_EQ(tops, (QStringList{"subFile", "subEdit", "subSearch", "subView", "subLoans", "subCloud", "subAlmanex",
                                 "subTools", "subHelp"}));
    // No command twice in one menu.
    for (QMenu* menu : form->findChildren<QMenu*>()) {
        // The set starts anew for each menu, so a command may appear in two different menus but
        // not twice in one. Separators are left out of the comparison.
        std::set<QAction*> seen;
        for (QAction* action : menu->actions())
            if (!action->isSeparator()) {
                EXPECT_TRUE(seen.insert(action).second) << menu->objectName().toStdString();
            }
    }
    // F5 refreshes the views.
    const int refreshes = form->RefreshCount();
    // Triggers the action rather than calling its handler, so the connection between the two is
    // tested as well.
    form->Command(QStringLiteral("cmdRefresh"))->trigger();
    EXPECT_EQ(form->RefreshCount(), refreshes + 1);
    // The family window's file commands are the File menu's.
    const QList<QAction*> file = form->findChild<QMenu*>(QStringLiteral("subFile"))->actions();
    EXPECT_EQ(file.at(0)->objectName(), QStringLiteral("acNew"));
    EXPECT_EQ(file.at(1)->objectName(), QStringLiteral("acOpen"));
    EXPECT_EQ(file.last()->objectName(), QStringLiteral("cmdExit"));
}

TEST(ComicMainMenu, ReadOnlyHidesAndDisablesTheAddingCommands)
{
    TComicWindow form({{"Batman", 1, "One"}});
    const char* adding[] = {"acBatchAdd", "acAddByQuery", "acExportListProAll", "acExportListProSelected",
                            "cmdRepairThumbnails", "subListPro"};
    // The states are worked out in this call, so it has to follow each change of the mode before
    // the commands are looked at.
    form->RefreshCommandStates();
    for (const char* name : adding) {
        EXPECT_TRUE(Shown(*form, name)) << name;
        EXPECT_TRUE(Enabled(*form, name)) << name;
    }
    form->Root()->SetModeReadOnly(true);
    form->RefreshCommandStates();
    for (const char* name : adding) {
        EXPECT_FALSE(Shown(*form, name)) << name;
        EXPECT_FALSE(Enabled(*form, name)) << name;
    }
    // The update command is checked for being disabled only; unlike those in the table it is not
    // expected to disappear.
    EXPECT_FALSE(Enabled(*form, "acUpdateByQuerying"));
    form->Root()->SetModeReadOnly(false);
}

// The comic commands by list, selection and current comic.
TEST(ComicMainMenu, TheStoryListAndTheSelectionGateTheComicCommands)
{
    TComicWindow form({{"Batman", 1, "One"}, {"Batman", 2, "Two"}, {"Robin", 1, "Three"}});
    // One row per view and selection size. Merging needs two selected rows in either view,
    // updating works only in the comic view, and the unlink command appears only for two comics in
    // the comic view.
    const struct {
        const char* name;
        bool stories;
        int selected;
        bool submit;
        bool merge;
        bool update;
        bool unlinkShown;
    } cases[] = {
        {"one comic", false, 1, true, false, true, false},
        {"two comics", false, 2, true, true, true, true},
        {"nothing selected", false, 0, false, false, false, false},
        {"story list, one", true, 1, true, false, false, false},
        {"story list, two", true, 2, true, true, false, false},
    };
    // The rows share one window, so each sets the view, then the selection in that view's list,
    // and last the command states that depend on both.
    for (const auto& c : cases) {
        if (c.stories)
            form->acSectionView->trigger();
        else
            form->acItemView->trigger();
        SelectRows(*form, c.selected);
        form->RefreshCommandStates();
        EXPECT_EQ(Enabled(*form, "acSubmitToQZ"), c.submit) << c.name;
        EXPECT_EQ(Enabled(*form, "cmdMergeIntoTPB"), c.merge) << c.name;
        EXPECT_EQ(Enabled(*form, "acUpdateByQuerying"), c.update) << c.name;
        EXPECT_EQ(Shown(*form, "cmdUnMatchIssues"), c.unlinkShown) << c.name;
        EXPECT_EQ(Enabled(*form, "cmdUnMatchIssues"), c.unlinkShown) << c.name;
        // These commands work on comics alone, so the story list disables them however many
        // stories are selected.
        if (c.stories) {
            for (const char* name : {"cmdMatchSelectedIssues", "cmdFindCover", "cmdToWish", "cmdToHave"})
                EXPECT_FALSE(Enabled(*form, name)) << c.name << " " << name;
        }
        // Checked in each row: the value report depends neither on the view nor on the selection.
        EXPECT_TRUE(Shown(*form, "cmdValueReport"));
    }
}

// A window whose batch form answers from a table.
class TBatchForm : public TfmMain {
public:
    bool answer = false;
    std::vector<int> ticked;
    std::vector<int> unticked;
    bool createUnticked = false;

protected:
    // The issue lists are filled in even when the answer is No. The cancelled row therefore hands
    // over issues 1 and 2 and shows that the window ignores them.
    bool OpenComicBatch(TDataItem*, std::vector<int>& t, std::vector<int>& u, bool& create) override
    {
        t = ticked;
        u = unticked;
        create = createUnticked;
        return answer;
    }
};

TEST(ComicBatchAdd, EachIssueBecomesAComicWithItsOwnIdAndIndex)
{
    const struct {
        const char* name;
        bool answer;
        std::vector<int> ticked;
        std::vector<int> unticked;
        // Unticked issues become comics only with this set, and then with the status
        // csNotInCollection; ticked ones get csInCollection.
        bool createUnticked;
        std::vector<std::pair<int, TCollectionStatus>> added; // issue, status
    } cases[] = {
        {"ticked 1 2 3", true, {1, 2, 3}, {}, false, {{1, csInCollection}, {2, csInCollection}, {3, csInCollection}}},
        {"unticked only", true, {}, {5, 6}, true, {{5, csNotInCollection}, {6, csNotInCollection}}},
        {"both", true, {1}, {2, 3}, true, {{1, csInCollection}, {2, csNotInCollection}, {3, csNotInCollection}}},
        {"unticked not created", true, {4}, {5}, false, {{4, csInCollection}}},
        {"nothing to add", true, {}, {5}, false, {}},
        {"cancelled", false, {1, 2}, {}, false, {}},
    };
    for (const auto& c : cases) {
        TComicWindowOf<TBatchForm> form({{"Batman", 9, "Kept"}});
        form->answer = c.answer;
        form->ticked = c.ticked;
        form->unticked = c.unticked;
        form->createUnticked = c.createUnticked;
        TRootItem& root = *form->Root();
        const int before = root.ItemList()->Count();
        const int nextIndex = root.NextIndex();
        form->acBatchAddExecute();
        // Stops here on a wrong count, because the checks below read the new comics by position
        // and would run past the end of the list.
        ASSERT_EQ(root.ItemList()->Count(), before + int(c.added.size())) << c.name;
        if (c.added.empty()) {
            EXPECT_EQ(root.NextIndex(), nextIndex) << c.name << ": no index used";
            continue;
        }
        // Collected over the whole list, so a new comic that repeats the id of the kept one is
        // found too.
        std::set<int> ids;
        std::set<int> indices;
        for (int i = 0; i < root.ItemList()->Count(); ++i) {
            TDataItem* item = root.ItemList()->getItem(i);
            ids.insert(item->GetID());
            indices.insert(item->index());
        }
        EXPECT_EQ(int(ids.size()), root.ItemList()->Count()) << c.name << ": every comic has its own id";
        for (std::size_t i = 0; i < c.added.size(); ++i) {
            // New comics follow the existing ones, ticked issues first. With one comic kept, the
            // row "both" has issue 1 at position 1 and issues 2 and 3 at positions 2 and 3.
            auto* comic = static_cast<TComic*>(root.ItemList()->getItem(before + int(i)));
            EXPECT_EQ(comic->IssueNr(), c.added[i].first) << c.name;
            EXPECT_EQ(comic->CollectionStatus(), c.added[i].second) << c.name;
            EXPECT_TRUE(indices.count(comic->index())) << c.name;
            // Starting at the old next index keeps new comics clear of the indexes handed out
            // earlier.
            EXPECT_GE(comic->index(), nextIndex) << c.name;
        }
        // Holds the new comics' indexes alone, so its size equals the number added only when no
        // two of them are the same.
        std::set<int> newIndices;
        for (std::size_t i = 0; i < c.added.size(); ++i)
            newIndices.insert(root.ItemList()->getItem(before + int(i))->index());
        EXPECT_EQ(newIndices.size(), c.added.size()) << c.name << ": every new comic has its own index";
    }
}

TEST(ListProExport, TheLineHoldsNineQuotedValuesInTheWindowsCodePage)
{
    TComicWindow form({});
    // The title brings both special cases into one line: an accented letter, which must become the
    // single byte E9, and double quotes, which would end the quoted value early.
    TComic* comic = form.AddComic({"Batman", 12, QStringLiteral("Caf\u00e9 \"Noir\"")});
    comic->SetIndex(7);
    comic->SetIssueExt(QStringLiteral("A"));
    comic->SetCollectionStatus(csForSale);
    const QByteArray line = ListProExport::Line(*comic);
    // Through the text export: a quote inside a value becomes an apostrophe.
    EXPECT_EQ(line, QByteArray("\"7\",\"Batman\",\"12\",\"A\",\"Caf\xe9 'Noir'\",\"\",\"\",\"\",\"1\"\r\n"));
    // The last value follows the status: "1" for a comic for sale, "0" for a wanted one.
    comic->SetCollectionStatus(csWanted);
    EXPECT_TRUE(ListProExport::Line(*comic).endsWith("\"0\"\r\n"));
    // The euro and trademark signs have their own bytes in this code page, 80 and 99, and the y
    // with dots is FF. The arrow has none and becomes a question mark.
    EXPECT_EQ(ListProExport::ToWindows1252(QStringLiteral("\u20ac \u2122 \u00ff \u2192")), QByteArray("\x80 \x99 \xff ?"));

    // "All Comics..." writes one line per comic; the story list refuses "Selected Comics...".
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("comics.csv"));
    TDataRefList all(nullptr, nullptr);
    all.Add(comic);
    QString error;
    ASSERT_TRUE(ListProExport::WriteFile(path, all, error)) << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file equals the one comic's line exactly, so nothing such as a heading is written before
    // or after it.
    EXPECT_EQ(file.readAll(), ListProExport::Line(*comic));

    QStringList messages;
    SetInfoMessageHandler([&messages](const QString& text) { messages << text; });
    form->acSectionView->trigger();
    form->acExportListProSelectedExecute();
    EXPECT_EQ(messages.size(), 1);
    // Removed before the test ends, since the handler refers to the local message list.
    SetInfoMessageHandler(nullptr);
}

TEST(ComicBarcode, IsbnCodesAreCleanedAndOthersKept)
{
    // Codes that begin with 978 or 979 lose their dashes and spaces, so 978-0-7851-9021-9 gives
    // 9780785190219. The first code begins otherwise and comes back as it was.
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"76194134182700111", "76194134182700111"},
        {"9780785190219", "9780785190219"},
        {"978-0-7851-9021-9", "9780785190219"},
        {"979 10 90636 07 1", "9791090636071"},
        {"", ""},
    };
    TComicWindow form({});
    for (const auto& c : cases)
        EXPECT_EQ(form->NormalizeBarcode(QString::fromLatin1(c.text)), QString::fromLatin1(c.expected)) << c.text;
}

} // namespace

namespace {

TEST(ComicStatusTexts, TotalAndSelectionTextsNameComicsOrStories)
{
    ik::test::TComicWindow form({{"Batman", 1, "One"}, {"Batman", 2, "Two"}});
    // The noun comes from the collection, not from a fixed text, so the expected value is built
    // the same way.
    EXPECT_EQ(form->GetTotalText(2), QStringLiteral("2 ") + form->Root()->GetMainItemPlural());
    SelectRows(*form, 1);
    EXPECT_EQ(form->GetSelectionText(kListTypeMain), QStringLiteral("1 of 2 comics selected"));
    EXPECT_TRUE(form->GetSelectionText(kListTypeSection).endsWith(QStringLiteral("stories selected")));
    EXPECT_FALSE(form->GetSelectionText(1).contains(QStringLiteral("comics selected")))
        << "other kinds are the family window's";
}

// Drags onto folders: comics in the comic view, stories in the story view,
// never into dynamic folders nor in a read-only collection.
TEST(ComicStatusTexts, DragsAndDropsFollowTheViewTheFoldersAndReadOnly)
{
    ik::test::TComicWindow form({{"Batman", 1, "One"}});
    auto* comic = static_cast<TComic*>(form->Root()->ItemList()->getItem(0));
    TDataObject* story = comic->MainComicSection();
    // The folder for a series is the series entry itself, which is why it can be passed as the
    // drop target.
    TLookupItem* folder = static_cast<TComicRoot&>(*form->Root()).SeriesList()->GetLookupItemByName("Batman");
    EXPECT_TRUE(form->CanDragItem(comic)) << "series folders";
    EXPECT_TRUE(form->CanDropOnFolder(comic, folder));
    EXPECT_FALSE(form->CanDragItem(story));
    EXPECT_FALSE(form->CanDropOnFolder(story, folder));
    EXPECT_FALSE(form->CanDropOnFolder(comic, comic)) << "only a folder takes a drop";

    // Folders by series letter are made by the comics: nothing can be dropped there.
    form->Views()->mGroupFieldPreset = -4;
    TGroupFieldRefList* quick = form.FieldLists().QuickGroupFields();
    ASSERT_NE(quick, nullptr);
    // The preset now groups by the series letter alone. With another field left in the list, the
    // refused drag would not prove anything about dynamic folders.
    quick->ClearAndFree();
    quick->AddGroupField(form->Root()->MetaInfo()->FieldList().getField(ComicFieldID::dfDynSerieLetter));
    EXPECT_FALSE(form->CanDragItem(comic));
    form->Root()->SetModeReadOnly(true);
    EXPECT_FALSE(form->CanDropOnFolder(comic, folder));
    form->Root()->SetModeReadOnly(false);
}

} // namespace

namespace {

// The details page's commands, reached as the page's links reach them.
class TDetailsLinkForm : public TfmMain {
public:
    using TfmMain::RunDetailsAction;

protected:
    // The link's command runs; its dialog is not what this test is about.
    TDataItem* OpenMissingIssues() override { return nullptr; }
};

// Calls the page's protected entry point. The cast is not checked, so the window passed in must
// really be a TDetailsLinkForm.
void RunLink(TfmMain& form, TDetailsAction action)
{
    TDetailsNavigation navigation;
    navigation.action = action;
    static_cast<TDetailsLinkForm&>(form).RunDetailsAction(navigation, QString());
}

TEST(ComicDetailsLinks, TheReadLinkTogglesTheCurrentComicAndDatesItsReading)
{
    ik::test::TComicWindowOf<TDetailsLinkForm> form({{"Batman", 1, "One"}, {"Batman", 2, "Two"}});
    // Shared preference, kept here and put back at the end. It has to be on for the reading to get
    // its date.
    const bool dated = ComicPrefs->SetReadWhenFromReadIt();
    ComicPrefs->SetSetReadWhenFromReadIt(true);
    // Without a current comic the link does nothing.
    SelectRows(*form, 0);
    RunLink(*form, TDetailsAction::ToggleRead);
    for (TDataItem* item : *form->Root()->ItemList())
        EXPECT_EQ(static_cast<TComic*>(item)->ReadTimes(), 0);

    SelectRows(*form, 1);
    auto* comic = static_cast<TComic*>(form->CurrentComic());
    ASSERT_NE(comic, nullptr);
    // Starts above 1 to show that the link does not count down: 3 becomes 0, and the next click
    // gives 1.
    comic->SetReadTimes(3);
    RunLink(*form, TDetailsAction::ToggleRead);
    EXPECT_EQ(comic->ReadTimes(), 0) << "read several times becomes unread";
    EXPECT_TRUE(comic->ReadingDate().IsEmpty()) << "unreading keeps the date as it was";
    RunLink(*form, TDetailsAction::ToggleRead);
    EXPECT_EQ(comic->ReadTimes(), 1);
    EXPECT_FALSE(comic->ReadingDate().IsEmpty()) << "becoming read dates the reading";

    // Read-only collections keep their comics as they are.
    form->Root()->SetModeReadOnly(true);
    RunLink(*form, TDetailsAction::ToggleRead);
    EXPECT_EQ(comic->ReadTimes(), 1);
    form->Root()->SetModeReadOnly(false);
    ComicPrefs->SetSetReadWhenFromReadIt(dated);
}

TEST(ComicDetailsLinks, TheMissingIssuesLinkRunsTheMenuCommandOnlyWhenItWorks)
{
    ik::test::TComicWindowOf<TDetailsLinkForm> form({{"Batman", 1, "One"}});
    QAction* missing = form->Command(QStringLiteral("cmdFindMissingIssues"));
    ASSERT_NE(missing, nullptr);
    int runs = 0;
    // Listening to the menu command's own signal shows that the link goes through that command
    // instead of opening the dialog by itself.
    QObject::connect(missing, &QAction::triggered, &*form, [&runs] { ++runs; });
    // The placeholder is disabled: the link leaves it alone (no message box).
    missing->setEnabled(false);
    RunLink(*form, TDetailsAction::FindMissingIssues);
    EXPECT_EQ(runs, 0);
    missing->setEnabled(true);
    RunLink(*form, TDetailsAction::FindMissingIssues);
    EXPECT_EQ(runs, 1);
}

} // namespace

namespace {

// The noun follows the view in front, so the same field gives "Comics by Genre" and, after the
// switch, "Stories by Genre".
TEST(ComicCharts, TheTitleNamesComicsOrStoriesByTheView)
{
    ik::test::TComicWindow form({{"Batman", 1, "One"}});
    EXPECT_EQ(form->GetChartTitle(QStringLiteral("Genre")), QStringLiteral("Comics by Genre"));
    form->acSectionViewExecute();
    EXPECT_EQ(form->GetChartTitle(QStringLiteral("Genre")), QStringLiteral("Stories by Genre"));
}

} // namespace

namespace {

class TOptionsForm : public TfmMain {
public:
    bool ok = true;
    bool changeCurrency = false;
    // Starts at -1 so that no update can be told from an update called with an empty list, which
    // would give 0.
    int updated = -1;

protected:
    bool OpenOptionsScreen() override
    {
        if (changeCurrency)
            Root()->SetCurrencyChanged(true);
        return ok;
    }
    // Notes the number of comics and does not call TfmMain, so no real value update starts.
    void UpdateMarketValues(const TDataRefList& comics) override { updated = comics.Count(); }
};

TEST(ComicOptions, AChangedCurrencyAsksOnceAndIsForgottenWhateverTheAnswer)
{
    const struct {
        const char* name;
        bool ok;
        bool changeCurrency;
        int answer;
        int questions;
        int updated; // comics whose values were updated, -1 none
    } cases[] = {
        {"yes updates all", true, true, mrYes, 1, 2},
        {"no updates none", true, true, mrNo, 1, -1},
        {"no change", true, false, mrYes, 0, -1},
        {"cancelled", false, false, mrYes, 0, -1},
    };
    for (const auto& c : cases) {
        ik::test::TComicWindowOf<TOptionsForm> form({{"Batman", 1, "One"}, {"Robin", 2, "Two"}});
        form->ok = c.ok;
        form->changeCurrency = c.changeCurrency;
        int questions = 0;
        // The handler is global and refers to locals of this round, so it is taken away again as
        // soon as the options are done.
        SetYesNoHandler([&](const QString&) {
            ++questions;
            return c.answer;
        });
        form->ShowOptions();
        SetYesNoHandler({});
        EXPECT_EQ(questions, c.questions) << c.name;
        EXPECT_EQ(form->updated, c.updated) << c.name;
        // The flag must be down after a No as well; left up, it would bring the question back the
        // next time the options are shown.
        EXPECT_FALSE(form->Root()->CurrencyChanged()) << c.name;
    }
}

} // namespace

namespace {

TEST(ComicMainMenu, TheShownWindowReadsComicBarcodesWithAddOns)
{
    ik::test::TComicWindow form({{"Batman", 1, "One"}});
    ASSERT_NE(form->ScannerFacade(), nullptr);
    // The lists are compared in order, so UA5 has to come before UA2.
    EXPECT_EQ(form->ScannerFacade()->ExtraBarcodeTypes(), (QStringList{"UA5", "UA2"}));
}

} // namespace

namespace {

// Asks about the same story in both views: it cannot be expanded in the comic view but can in the
// story view, while a comic can be expanded in the comic view.
TEST(ComicViews, AStoryHasNoChildrenInTheComicView)
{
    ik::test::TComicWindow form({{"Batman", 1, "One"}});
    auto* comic = static_cast<TComic*>(form->Root()->ItemList()->getItem(0));
    TDataObject* story = comic->MainComicSection();
    EXPECT_FALSE(form->Views()->CanExpandNode(nullptr, story, 1, false));
    EXPECT_TRUE(form->Views()->CanExpandNode(nullptr, comic, 1, false));
    form->acSectionViewExecute();
    EXPECT_TRUE(form->Views()->CanExpandNode(nullptr, story, 1, false)) << "the story view asks the family's rule";
}

} // namespace

namespace {

// The add screen answered by the test; counts saves and the scanner hand-over.
class TAddScreenForm : public TfmMain {
public:
    bool addOne = false;
    // Worked out at the moment the screen opens: true when the window has by then given up the
    // scanner more often than it has taken it.
    bool scannerHeldDuringScreen = true;
    int saves = 0;
    int activations = 0;
    int deactivations = 0;

protected:
    bool OpenAddScreen(TDataItem* /*series*/, std::vector<TDataItem*>& added) override
    {
        scannerHeldDuringScreen = deactivations > activations;
        if (!addOne)
            return false;
        // The new comic goes into the collection here, as well as into the list handed back; the
        // window is told of it by the return value and that list.
        auto* comic = static_cast<TComic*>(Root()->ItemList()->AddNew());
        comic->SetIssueNr(99);
        added.push_back(comic);
        return true;
    }
    // Counts and reports success without calling TfmMain, so nothing is written.
    bool SaveDatabase() override
    {
        ++saves;
        return true;
    }
    void ActivateScannerInput() override { ++activations; }
    void DeactivateScannerInput() override { ++deactivations; }
};

TEST(ComicAddByQuery, OnlyAddedComicsSaveAndTheScannerIsHandedBackEitherWay)
{
    for (const bool addOne : {false, true}) {
        ik::test::TComicWindowOf<TAddScreenForm> form({{"Batman", 1, "One"}});
        form->addOne = addOne;
        // The counts are taken after the window is up, because building and showing it may already
        // have moved them; the checks below compare differences.
        const int saves = form->saves;
        const int activations = form->activations;
        const int deactivations = form->deactivations;
        form->acAddByQueryExecute();
        EXPECT_TRUE(form->scannerHeldDuringScreen) << addOne;
        EXPECT_EQ(form->deactivations, deactivations + 1) << addOne;
        // The scanner comes back once in both rounds, also when the screen added nothing; a
        // missing call would leave the main window without scanner input.
        EXPECT_EQ(form->activations, activations + 1) << addOne;
        EXPECT_EQ(form->saves, saves + (addOne ? 1 : 0)) << addOne;
    }
}

} // namespace
