// The comic add screen against the fake: the modes and the tabs they show,
// a linked series searched at once and shown expanded, link mode with an
// issue number, the kept daily-updates result, adding as a TPB, the issue
// tab's file, and the openers of the other windows.
#include "ComicAddScreenFixtures.h"
#include "support/QStringPrinter.h"
#include "comic/cComicSection.h"
#include "storage/cSection.h"
#include "storage/cBookLookups.h"
#include "ui/add/fMissingIssues.h"
#include "ui/edit/fComicItemServices.h"

#include <QPushButton>
#include <QTimer>

namespace ik::test {
namespace {

using ComicAddScreenModes = ComicAddScreenTest;

TEST_F(ComicAddScreenModes, TpbAndMissingShowOnlyTheSeriesTabWhateverActiveTabSays)
{
    struct TCase {
        TComicAddMode mode;
        int storedTab;
        int visibleTabs;
        TShowItems filter;
    };
    for (const TCase& c : {TCase{aComics, 2, 5, siAll}, TCase{aTBP, 2, 1, siAll}, TCase{aMissing, 3, 1, siNotOwned}}) {
        SCOPED_TRACE(int(c.mode));
        Open(c.storedTab, c.mode);
        int visible = 0;
        for (int tab = 0; tab < screen->tcSearches->count(); ++tab)
            visible += screen->tcSearches->isTabVisible(tab) ? 1 : 0;
        EXPECT_EQ(visible, c.visibleTabs);
        EXPECT_EQ(screen->CurrentTab(), c.mode == aComics ? c.storedTab : 0);
        EXPECT_EQ(screen->IssueFilter(), c.filter);
        if (c.mode == aTBP) {
            EXPECT_EQ(screen->windowTitle(), QStringLiteral("Add TPB Contents"));
            EXPECT_EQ(screen->AddCollectionStatus(), csInCollection);
            EXPECT_EQ(screen->btAddPreview->text(), QStringLiteral("Add to TPB"));
        }
        screen->reject();
        // Adding TPB contents never moves the tab the screen opens on.
        const int stored = Prefs->Ini().ReadInteger(Section(), QStringLiteral("Active Tab"), -1);
        EXPECT_EQ(stored, c.mode == aMissing ? 0 : c.storedTab);
        delete screen;
        screen = nullptr;
    }
}

TEST_F(ComicAddScreenModes, ALinkedSeriesIsSearchedAtOnceAndASingleResultShownExpanded)
{
    Open(0, aComics, 101, QStringLiteral("Star Pilot"));
    ASSERT_EQ(screen->RowCount(), 5);
    EXPECT_EQ(Levels(), (std::vector<int>{0, 1, 1, 1, 1}));
    EXPECT_EQ(screen->RowNode(0)->mCaption, QStringLiteral("Star Pilot"));
    EXPECT_TRUE(screen->RowNode(0)->Match()->Expanded());
    EXPECT_EQ(screen->RowNode(1)->mCaption, QStringLiteral("#1"));
    EXPECT_EQ(screen->cbSeriesTitle->text(), QStringLiteral("Star Pilot"));
    // The series was asked for by its id, not by its title.
    EXPECT_EQ(fake.Hits("/almanex.php"), 1);
}

TEST_F(ComicAddScreenModes, OpeningWithoutALinkedSeriesStartsEmpty)
{
    for (int seriesID : {-1, 0}) {
        Open(0, aComics, seriesID, QStringLiteral("Star Pilot"));
        EXPECT_EQ(screen->RowCount(), 0);
        EXPECT_EQ(fake.Hits("/almanex.php"), 0);
        delete screen;
        screen = nullptr;
    }
}

TEST_F(ComicAddScreenModes, LinkModeFiltersTheIssueNumberAndKeepsTheSeriesRow)
{
    std::unique_ptr<TTesselMatch> chosen;
    TfmAddFromAlmanexComic::OnOpened() = [](TfmAddFromAlmanexComic& shown) {
        TfmAddFromAlmanexComic* screenPtr = &shown;
        QTimer::singleShot(0, screenPtr, [screenPtr] {
            TfmAddFromAlmanexComic& opened = *screenPtr;
            WaitFor([&] { return opened.Status() == acIdle && !opened.SearchThread() && opened.RowCount() > 0; });
            QStringList captions;
            for (int row = 0; row < opened.RowCount(); ++row)
                captions << opened.RowNode(row)->mCaption;
            EXPECT_EQ(captions, (QStringList{QStringLiteral("Star Pilot"), QStringLiteral("#2"), QStringLiteral("#2A")}));
            EXPECT_EQ(opened.tcSearches->tabText(0), QStringLiteral("Link by Series"));
            EXPECT_FALSE(opened.cmdAddAsNewTPB->isVisible() && opened.cmdAddAsNewTPB->isEnabled());
            opened.SelectResult(2);
            opened.btLinkClick();
        });
    };
    chosen = ChooseOnlineIssue(nullptr, 101, QStringLiteral("Star Pilot"), 2);
    TfmAddFromAlmanexComic::OnOpened() = nullptr;
    auto* issue = dynamic_cast<TIssueMatch*>(chosen.get());
    ASSERT_NE(issue, nullptr);
    EXPECT_EQ(issue->mQZComicID, 5003);
    EXPECT_EQ(issue->mIssueNr, 2);
}

TEST_F(ComicAddScreenModes, TheDailyTabShowsTheKeptResultWithoutARequestUntilRefresh)
{
    {
        TSeriesSearchList kept({}, nullptr, QStringLiteral("dailyupdates"));
        std::vector<std::unique_ptr<TTesselMatch>> results;
        results.push_back(SeriesResult(101, QStringLiteral("Star Pilot"), {1, 2}, 5001));
        AddSearch(kept, std::move(results));
        TComicScreenProbe* writer = TComicScreenProbe::Create();
        writer->SaveSearchList(kept, QStringLiteral("dailyupdates"));
        delete writer;
    }
    Open(4);
    EXPECT_EQ(Captions().value(0), QStringLiteral("Star Pilot"));
    EXPECT_EQ(screen->btSearch->text(), QStringLiteral("Refresh"));
    EXPECT_EQ(fake.Hits("/almanex.php"), 0);
    screen->btSearchClick();
    WaitIdle();
    EXPECT_GE(fake.Hits("/almanex.php"), 1);
}

TEST_F(ComicAddScreenModes, AddAsTpbWithAnEmptyQueueAddsNothing)
{
    Open(0);
    screen->mAddAsNewTBP = true;
    EXPECT_EQ(screen->FinishAddToCollection(csInCollection), nullptr);
    screen->mAddAsNewTBP = false;
    EXPECT_EQ(root->ItemList()->Count(), 0);
}

TEST_F(ComicAddScreenModes, AddingSelectedIssuesAsOneTpb)
{
    Open(0);
    ASSERT_TRUE(SearchTitle(QStringLiteral("Star Pilot")));
    screen->ExpandRow(0);
    ASSERT_EQ(Levels(), (std::vector<int>{0, 1, 1, 1, 1, 0}));
    screen->lbResults->SelectRow(1);
    screen->lbResults->SelectRow(2, false);
    screen->cmdAddAsNewTPBClick();
    // One new comic holds both issues; neither is added on its own.
    ASSERT_EQ(root->ItemList()->Count(), 1);
    EXPECT_EQ(screen->LastItem(), root->ItemList()->getItem(0));
    auto* tpb = dynamic_cast<TComic*>(root->ItemList()->getItem(0));
    ASSERT_NE(tpb, nullptr);
    EXPECT_GE(tpb->SectionList()->Count(), 2);
}

TEST_F(ComicAddScreenModes, TheIssueTabStartsEmptyAfterTheScreenClosed)
{
    Open(1);
    screen->cbIssue->setText(QStringLiteral("star pilot 2"));
    screen->btSearchClick();
    WaitIdle();
    EXPECT_EQ(Captions(), (QStringList{QStringLiteral("Star Pilot #2"), QStringLiteral("Star Pilot #2A")}));
    screen->reject();
    delete screen;
    screen = nullptr;
    Open(1);
    EXPECT_EQ(screen->RowCount(), 0);
}

TEST_F(ComicAddScreenModes, SwitchingTabsResetsTheIssueOrderToAscending)
{
    Open(0);
    screen->SetIssueSortOrder(-1);
    EXPECT_EQ(IssueMatchSortDirection, -1);
    SwitchTab(1);
    EXPECT_EQ(IssueMatchSortDirection, 1);
}

// --- The openers of the other windows ---

TEST_F(ComicAddScreenModes, TheEditScreenAndTheMissingReportOpenTheScreenInTheirModes)
{
    InstallComicAddScreen();
    auto* series = static_cast<TSeriesLookupItem*>(root->SeriesList()->GetLookupItemByName(QStringLiteral("Star Pilot")));
    series->SetKvxSeriesID(101);
    std::vector<TComicAddMode> modes;
    std::vector<int> rows;
    TfmAddFromAlmanexComic::OnOpened() = [&](TfmAddFromAlmanexComic& shown) {
        modes.push_back(shown.ComicAddMode());
        TfmAddFromAlmanexComic* screenPtr = &shown;
        QTimer::singleShot(0, screenPtr, [&rows, screenPtr] {
            TfmAddFromAlmanexComic& opened = *screenPtr;
            WaitFor([&] { return opened.Status() == acIdle && !opened.SearchThread() && opened.RowCount() > 0; });
            rows.push_back(opened.RowCount());
            opened.reject();
        });
    };
    std::vector<TComic*> added;
    ASSERT_TRUE(bool(ComicFormServices().AddTPBIssues));
    EXPECT_TRUE(ComicFormServices().AddTPBIssues(nullptr, series, added));
    ASSERT_TRUE(bool(MissingIssuesAddScreen()));
    EXPECT_EQ(MissingIssuesAddScreen()(nullptr, series), nullptr);
    TfmAddFromAlmanexComic::OnOpened() = nullptr;
    ComicFormServices().AddTPBIssues = nullptr;
    MissingIssuesAddScreen() = nullptr;
    EXPECT_EQ(modes, (std::vector<TComicAddMode>{aTBP, aMissing}));
    EXPECT_EQ(rows, (std::vector<int>{5, 5}));
    EXPECT_TRUE(added.empty());
}

} // namespace
} // namespace ik::test

namespace ik::test {
namespace {

TEST_F(ComicAddScreenModes, ThePullListTabAsksAtOnceAndHeadsItsResultWithTheOneListSwitch)
{
    // Discover: the releases of all series.
    Prefs->Ini().WriteInteger(Section(), QStringLiteral("Pull List Idx"), 0);
    Open(3);
    ASSERT_TRUE(WaitFor([this] { return fake.Hits("/almanex.php") > 0 && screen->RowCount() > 0; }));
    WaitIdle();
    EXPECT_NE(screen->PullListTab(), nullptr);
    EXPECT_TRUE(screen->PullListTab()->isVisibleTo(screen));
    EXPECT_FALSE(screen->btSearch->isVisible());
    EXPECT_EQ(screen->RowNode(0)->mCaption, QStringLiteral("Show as one list of issues"));
    EXPECT_FALSE(screen->CanCheckItem(screen->RowNode(0)));
}

} // namespace
} // namespace ik::test
