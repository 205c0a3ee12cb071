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
    // Each row gives the mode, the stored tab, the number of tabs shown and the issue filter. The
    // last two modes store a tab other than 0 on purpose, to show that it is ignored.
    for (const TCase& c : {TCase{aComics, 2, 5, siAll}, TCase{aTBP, 2, 1, siAll}, TCase{aMissing, 3, 1, siNotOwned}}) {
        SCOPED_TRACE(int(c.mode));
        Open(c.storedTab, c.mode);
        int visible = 0;
        // Hidden tabs still count in count(), so each one is asked for its visibility.
        for (int tab = 0; tab < screen->tcSearches->count(); ++tab)
            visible += screen->tcSearches->isTabVisible(tab) ? 1 : 0;
        EXPECT_EQ(visible, c.visibleTabs);
        // Only aComics opens on the stored tab. In the other two modes just the tab at index 0 is
        // left to open on.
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
        // The default of -1 tells a missing entry from tab 0. After closing, aComics leaves 2 and
        // aTBP leaves 2 although it showed tab 0, while aMissing turns its 3 into 0.
        EXPECT_EQ(stored, c.mode == aMissing ? 0 : c.storedTab);
        delete screen;
        screen = nullptr;
    }
}

TEST_F(ComicAddScreenModes, ALinkedSeriesIsSearchedAtOnceAndASingleResultShownExpanded)
{
    Open(0, aComics, 101, QStringLiteral("Star Pilot"));
    ASSERT_EQ(screen->RowCount(), 5);
    // One series at level 0 and its four issues at level 1 make the five rows. The issues are
    // visible without a click because a single result is opened at once.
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
    // Both -1 and 0 mean that no series is linked. The title alone must not start a search.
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
    // ChooseOnlineIssue blocks until its screen is closed, so the test gets in through this hook
    // and plays the user from there.
    TfmAddFromAlmanexComic::OnOpened() = [](TfmAddFromAlmanexComic& shown) {
        TfmAddFromAlmanexComic* screenPtr = &shown;
        // The steps run from the event loop, after the hook has returned. They capture a pointer
        // by value, and with the screen as the timer's context the call is dropped if the screen
        // dies first.
        QTimer::singleShot(0, screenPtr, [screenPtr] {
            TfmAddFromAlmanexComic& opened = *screenPtr;
            // Idle alone is not enough, since the screen is also idle before its search starts.
            // Rows must be there and the thread gone.
            WaitFor([&] { return opened.Status() == acIdle && !opened.SearchThread() && opened.RowCount() > 0; });
            QStringList captions;
            for (int row = 0; row < opened.RowCount(); ++row)
                captions << opened.RowNode(row)->mCaption;
            // The filter for number 2 keeps the variant 2A as well, and the series row stays above
            // its issues.
            EXPECT_EQ(captions, (QStringList{QStringLiteral("Star Pilot"), QStringLiteral("#2"), QStringLiteral("#2A")}));
            EXPECT_EQ(opened.tcSearches->tabText(0), QStringLiteral("Link by Series"));
            EXPECT_FALSE(opened.cmdAddAsNewTPB->isVisible() && opened.cmdAddAsNewTPB->isEnabled());
            opened.SelectResult(2);
            opened.btLinkClick();
        });
    };
    chosen = ChooseOnlineIssue(nullptr, 101, QStringLiteral("Star Pilot"), 2);
    // The hook is shared by all comic add screens, so it is taken out before another one opens.
    TfmAddFromAlmanexComic::OnOpened() = nullptr;
    auto* issue = dynamic_cast<TIssueMatch*>(chosen.get());
    ASSERT_NE(issue, nullptr);
    // Row 2, the variant, was chosen. Its comic id sets it apart from the plain issue, while the
    // issue number is 2 for both.
    EXPECT_EQ(issue->mQZComicID, 5003);
    EXPECT_EQ(issue->mIssueNr, 2);
}

TEST_F(ComicAddScreenModes, TheDailyTabShowsTheKeptResultWithoutARequestUntilRefresh)
{
    {
        // This list and its writer live only in the inner block. When the screen opens later, the
        // file is the only place it can get the result from.
        TSeriesSearchList kept({}, nullptr, QStringLiteral("dailyupdates"));
        std::vector<std::unique_ptr<TTesselMatch>> results;
        results.push_back(SeriesResult(101, QStringLiteral("Star Pilot"), {1, 2}, 5001));
        // A change of 31 days ago is dropped when the tab shows the result.
        auto old = std::make_unique<TDailyUpdatesSeriesMatch>(TLogCallback{});
        old->mQZSeriesID = 102;
        old->mTitle = QStringLiteral("Old News");
        // Midnight UTC, 31 days before today, as seconds since 1970. The date is worked out from
        // today so that the entry stays too old whenever the test runs.
        old->mChangeDate = QDateTime(QDate::currentDate().addDays(-31), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
        results.push_back(std::move(old));
        AddSearch(kept, std::move(results));
        // A screen is made just to save the list, so the file has the format that the screen
        // itself writes.
        TComicScreenProbe* writer = TComicScreenProbe::Create();
        writer->SaveSearchList(kept, QStringLiteral("dailyupdates"));
        delete writer;
    }
    Open(4);
    // value(0) gives an empty string when there are no rows, so an empty list fails the check
    // instead of reading past the end.
    EXPECT_EQ(Captions().value(0), QStringLiteral("Star Pilot"));
    EXPECT_FALSE(Captions().contains(QStringLiteral("Old News")));
    EXPECT_EQ(screen->btSearch->text(), QStringLiteral("Refresh"));
    EXPECT_EQ(fake.Hits("/almanex.php"), 0);
    screen->btSearchClick();
    WaitIdle();
    // Only the click goes to the service. The count was 0 up to here, so any request now is the
    // refresh.
    EXPECT_GE(fake.Hits("/almanex.php"), 1);
}

TEST_F(ComicAddScreenModes, AddAsTpbWithAnEmptyQueueAddsNothing)
{
    Open(0);
    // The flag is set by hand with nothing queued, which leads straight to the case of a TPB
    // without contents.
    screen->mAddAsNewTBP = true;
    EXPECT_EQ(screen->FinishAddToCollection(csInCollection), nullptr);
    // Reset so that the open screen does not stay in the TPB state.
    screen->mAddAsNewTBP = false;
    EXPECT_EQ(root->ItemList()->Count(), 0);
}

TEST_F(ComicAddScreenModes, AddingSelectedIssuesAsOneTpb)
{
    Open(0);
    ASSERT_TRUE(SearchTitle(QStringLiteral("Star Pilot")));
    screen->ExpandRow(0);
    // The expanded first series takes rows 0 to 4 and the second series follows at row 5. Rows 1
    // and 2 are therefore its first two issues.
    ASSERT_EQ(Levels(), (std::vector<int>{0, 1, 1, 1, 1, 0}));
    screen->lbResults->SelectRow(1);
    // The false adds row 2 to the selection instead of replacing row 1.
    screen->lbResults->SelectRow(2, false);
    screen->cmdAddAsNewTPBClick();
    // One new comic holds both issues; neither is added on its own.
    ASSERT_EQ(root->ItemList()->Count(), 1);
    EXPECT_EQ(screen->LastItem(), root->ItemList()->getItem(0));
    auto* tpb = dynamic_cast<TComic*>(root->ItemList()->getItem(0));
    ASSERT_NE(tpb, nullptr);
    // At least one section for each of the two issues. The check is a lower bound, so further
    // sections in the new comic do not matter.
    EXPECT_GE(tpb->SectionList()->Count(), 2);
}

TEST_F(ComicAddScreenModes, TheIssueTabStartsEmptyAfterTheScreenClosed)
{
    Open(1);
    screen->cbIssue->setText(QStringLiteral("star pilot 2"));
    screen->btSearchClick();
    WaitIdle();
    // The title and the number in one query find the issue and its variant. Rows must be there
    // first, or the empty tab at the end would prove nothing.
    EXPECT_EQ(Captions(), (QStringList{QStringLiteral("Star Pilot #2"), QStringLiteral("Star Pilot #2A")}));
    screen->reject();
    delete screen;
    screen = nullptr;
    Open(1);
    // Opened on the same tab again, without a search: the issue results do not outlive the screen.
    EXPECT_EQ(screen->RowCount(), 0);
}

TEST_F(ComicAddScreenModes, SwitchingTabsResetsTheIssueOrderToAscending)
{
    Open(0);
    screen->SetIssueSortOrder(-1);
    // IssueMatchSortDirection is not a member of the screen, so it would outlive it. The reset on
    // a tab change keeps a descending order from reaching the next result.
    EXPECT_EQ(IssueMatchSortDirection, -1);
    SwitchTab(1);
    EXPECT_EQ(IssueMatchSortDirection, 1);
}

// --- The openers of the other windows ---

TEST_F(ComicAddScreenModes, TheEditScreenAndTheMissingReportOpenTheScreenInTheirModes)
{
    InstallComicAddScreen();
    auto* series = static_cast<TSeriesLookupItem*>(root->SeriesList()->GetLookupItemByName(QStringLiteral("Star Pilot")));
    // The id must be set before an opener runs, because the screen searches the linked series by
    // its id and starts empty without one.
    series->SetKvxSeriesID(101);
    std::vector<TComicAddMode> modes;
    std::vector<int> rows;
    // The same hook serves both openers. It notes the mode at once and queues the rest, since the
    // rows arrive only after the screen is open.
    TfmAddFromAlmanexComic::OnOpened() = [&](TfmAddFromAlmanexComic& shown) {
        modes.push_back(shown.ComicAddMode());
        TfmAddFromAlmanexComic* screenPtr = &shown;
        QTimer::singleShot(0, screenPtr, [&rows, screenPtr] {
            TfmAddFromAlmanexComic& opened = *screenPtr;
            WaitFor([&] { return opened.Status() == acIdle && !opened.SearchThread() && opened.RowCount() > 0; });
            rows.push_back(opened.RowCount());
            // Closes without choosing anything, so no TPB issue is added and the missing report
            // gets no result.
            opened.reject();
        });
    };
    std::vector<TComic*> added;
    // An opener that was not installed fails here, before the call on the next line.
    ASSERT_TRUE(bool(ComicFormServices().AddTPBIssues));
    // True is expected although nothing was added: added, and not the return value, tells what was
    // chosen.
    EXPECT_TRUE(ComicFormServices().AddTPBIssues(nullptr, series, added));
    ASSERT_TRUE(bool(MissingIssuesAddScreen()));
    EXPECT_EQ(MissingIssuesAddScreen()(nullptr, series), nullptr);
    TfmAddFromAlmanexComic::OnOpened() = nullptr;
    // The openers are shared state. Clearing them keeps the real screen from opening in later
    // tests.
    ComicFormServices().AddTPBIssues = nullptr;
    MissingIssuesAddScreen() = nullptr;
    EXPECT_EQ(modes, (std::vector<TComicAddMode>{aTBP, aMissing}));
    // Each screen showed the linked series and its four issues: 1 + 4 = 5 rows.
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
    // The mode must be in the preferences before this call, as the pull list asks for its releases
    // while the screen opens.
    Open(3);
    ASSERT_TRUE(WaitFor([this] { return fake.Hits("/almanex.php") > 0 && screen->RowCount() > 0; }));
    WaitIdle();
    EXPECT_NE(screen->PullListTab(), nullptr);
    EXPECT_TRUE(screen->PullListTab()->isVisibleTo(screen));
    EXPECT_FALSE(screen->btSearch->isVisible());
    EXPECT_EQ(screen->RowNode(0)->mCaption, QStringLiteral("Show as one list of issues"));
    // Row 0 is a switch and not a result, so it has no check box that could put it into an
    // addition.
    EXPECT_FALSE(screen->CanCheckItem(screen->RowNode(0)));
    EXPECT_TRUE(ShowsPlaceholderRowPicture(0));
}

} // namespace
} // namespace ik::test

// --- The preview's detail and cover link, the settings command, old files ---

#include "platform/xml/XmlDocument.h"
#include "ui/common/cOptionsPage.h"

namespace ik::test {
namespace {

// Counts the requests that reached the fake and builds results straight into the current tab, so a
// detail can be tested without a search before it.
class ComicAddScreenDetails : public ComicAddScreenTest {
protected:
    // Counts only detail requests for this comic id, so searches and the details of other issues
    // do not disturb the number.
    int DetailRequests(const QString& comicID)
    {
        int count = 0;
        for (const TDecodedEnvelope& envelope : fake.Envelopes())
            if (envelope.action == QLatin1String("detail") && FakeElementText(envelope.text, QStringLiteral("comicid")) == comicID)
                ++count;
        return count;
    }
    // The fake keeps all requests, so the tests compare this number before and after a step.
    int Requests() { return int(fake.Envelopes().size()); }
    // An expanded series with its issues on the current tab.
    TSeriesMatch* ShowSeries(int seriesID, std::vector<int> numbers, int firstComicID)
    {
        std::vector<std::unique_ptr<TTesselMatch>> results;
        results.push_back(SeriesResult(seriesID, QStringLiteral("Star Pilot"), std::move(numbers), firstComicID));
        // The pointer is taken before the vector is moved into the list. Moving passes on the
        // ownership and leaves the match where it is, so the pointer stays good as long as the
        // list keeps it.
        auto* series = static_cast<TSeriesMatch*>(results.front().get());
        series->SetExpanded(true);
        AddSearch(*screen->GetCurrentSearchList(), std::move(results));
        // The match is expanded before this call, so the issue rows show at once, at row 1 and
        // below.
        screen->RebuildAndShow(true);
        return series;
    }
    TIssueMatch* Issue(TSeriesMatch* series, int index)
    {
        // The index is not checked, so it must be below the number of issues given to ShowSeries.
        return static_cast<TIssueMatch*>(series->IssueSearch()->Matches()[size_t(index)]);
    }
};

// Whatever the tab's own search class, an issue's detail comes from the
// issue-by-id request with its comic id, at once; a series asks nothing.
TEST_F(ComicAddScreenDetails, AnIssueDetailIsFetchedByItsComicIdOnEveryTab)
{
    for (const int tab : {0, 4}) {
        SCOPED_TRACE(tab);
        delete screen;
        screen = nullptr;
        Open(tab);
        // Drops what the tab showed on opening, so the series built next is its only result.
        screen->GetCurrentSearchList()->ClearAndFree();
        TSeriesMatch* series = ShowSeries(101, {1, 2}, 5001);
        // Comic ids count up from the first one, so index 1 after 5001 is comic 5002.
        TIssueMatch* issue = Issue(series, 1);
        // The second round may still find the first round's request in the fake's log, hence
        // before + 1 below and not a plain 1.
        const int before = DetailRequests(QStringLiteral("5002"));
        screen->RetrieveMatchDetails(issue);
        EXPECT_TRUE(issue->mRetrieved);
        EXPECT_TRUE(issue->mXML.contains(QStringLiteral("A made-up story")));
        EXPECT_EQ(DetailRequests(QStringLiteral("5002")), before + 1);
        // No wait cursor may be left over: each one set during the fetch must have been restored.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);

        const int requests = Requests();
        screen->RetrieveMatchDetails(series);
        EXPECT_EQ(Requests(), requests);
        // A series has no detail of its own to fetch, so it is left as not retrieved and no
        // failure is noted.
        EXPECT_FALSE(series->mRetrieved);
    }
}

// A detail the service does not know is told in the message line and not
// asked for again.
TEST_F(ComicAddScreenDetails, AFailedDetailIsReportedAndNotAskedAgain)
{
    Open(0);
    // The fake has no comic with this id and answers the detail request with an error.
    TSeriesMatch* series = ShowSeries(101, {1}, 9901);
    TIssueMatch* issue = Issue(series, 0);
    screen->RetrieveMatchDetails(issue);
    EXPECT_FALSE(issue->mRetrieved);
    EXPECT_TRUE(screen->laMessages->text().contains(QStringLiteral("Unknown comic"))) << screen->laMessages->text().toStdString();
    const int rendered = screen->mPreviewRenderCount;
    // The preview is rendered even without a detail. It must not try the fetch again, although
    // mRetrieved is still false.
    screen->ShowPreview(issue);
    EXPECT_EQ(screen->mPreviewRenderCount, rendered + 1);
    EXPECT_EQ(DetailRequests(QStringLiteral("9901")), 1);
}

TEST_F(ComicAddScreenDetails, TheFrontCoverLinkShowsTheCoverFileItsAddressOrThePreviewArt)
{
    Open(0);
    TSeriesMatch* series = ShowSeries(101, {1}, 5001);
    TIssueMatch* issue = Issue(series, 0);
    QStringList shown;
    // The viewer is a shared hook that writes into a local list, so it is taken out at the end of
    // the test.
    TfmAddFromAlmanexBase::SetFullSizeImageViewer(
        [&shown](QWidget*, const QString& fileOrUrl, const QString&) { shown << fileOrUrl; });
    struct TCase {
        const char* file;
        const char* url;
        const char* previewArt;
        const char* expected; // null: nothing shown
    };
    // The cases take away one source after another: the file comes first, then its web address,
    // then the preview art, and with none of them nothing is shown.
    const TCase cases[] = {
        {"/tmp/front.jpg", "http://127.0.0.1/front.jpg", "http://127.0.0.1/art.jpg", "/tmp/front.jpg"},
        {"", "http://127.0.0.1/front.jpg", "http://127.0.0.1/art.jpg", "http://127.0.0.1/front.jpg"},
        {"", "", "http://127.0.0.1/art.jpg", "http://127.0.0.1/art.jpg"},
        {"", "", "", nullptr},
    };
    // Row 0 is the series, so its first issue is at row 1.
    screen->SelectResult(1);
    ASSERT_EQ(screen->GetSelectedMatch(), issue);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.previewArt);
        shown.clear();
        issue->mFrontCoverFile = QString::fromLatin1(c.file);
        issue->mFrontCoverUrl = QString::fromLatin1(c.url);
        issue->mPreviewArtUrl = QString::fromLatin1(c.previewArt);
        // False in all four cases: front.html is only a marker for the cover, so the view must not
        // go there even when there is nothing to show.
        EXPECT_FALSE(screen->wbPreviewBeforeNavigate2(QUrl(QStringLiteral("http://front.html/")), true));
        EXPECT_EQ(shown, c.expected ? QStringList{QString::fromLatin1(c.expected)} : QStringList());
    }
    // The other links stay the base's: the back cover has no preview-art stand-in.
    shown.clear();
    issue->mBackCoverUrl = QStringLiteral("http://127.0.0.1/back.jpg");
    screen->wbPreviewBeforeNavigate2(QUrl(QStringLiteral("http://back.html/")), true);
    EXPECT_EQ(shown, QStringList{QStringLiteral("http://127.0.0.1/back.jpg")});
    EXPECT_TRUE(screen->wbPreviewBeforeNavigate2(QUrl(QStringLiteral("about:blank")), false));
    TfmAddFromAlmanexBase::SetFullSizeImageViewer({});
}

// The options open on the add and update page; after them the pull list
// asks again in its mode. Without an options dialog nothing happens.
TEST_F(ComicAddScreenDetails, TheSettingsCommandOpensTheAddPageAndThenRefreshesThePullList)
{
    Prefs->Ini().WriteInteger(Section(), QStringLiteral("Pull List Idx"), 0);
    Open(3);
    ASSERT_TRUE(WaitFor([this] { return fake.Hits("/almanex.php") > 0 && screen->RowCount() > 0; }));
    WaitIdle();
    int requests = Requests();
    // No options opener is set yet, so the command has nothing to open and must not ask the pull
    // list again either.
    screen->cmdSettings->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(Requests(), requests);

    QStringList opened;
    bool shows = true;
    // Stands in for the options dialog. It notes the page and button asked for, and its return
    // value tells the screen that the options were shown.
    OptionsPageOpener() = [&](QWidget* owner, const QString& page, const QString& button) {
        EXPECT_EQ(owner, screen);
        opened << page + QLatin1Char('/') + button;
        return shows;
    };
    const auto releaseSearches = [this] {
        int count = 0;
        for (const TDecodedEnvelope& envelope : fake.Envelopes())
            count += envelope.action == QLatin1String("seriesreleasesintimeperiod") ? 1 : 0;
        return count;
    };
    const int searches = releaseSearches();
    // Moves the view away from its default on purpose. The refresh is expected to bring back the
    // list by series, which the check for OneListMode proves.
    screen->SetOneListMode(true);
    screen->cmdSettings->trigger();
    ASSERT_TRUE(WaitFor([&] { return releaseSearches() > searches; }));
    WaitIdle();
    EXPECT_EQ(opened, QStringList{QStringLiteral("addUpdate/AddUpdate")});
    EXPECT_EQ(screen->PullListTab()->ModeIndex(), 0);
    EXPECT_FALSE(screen->OneListMode());
    EXPECT_GT(screen->RowCount(), 0);

    // On another tab only the buttons follow.
    SwitchTab(1);
    // Read again after the tab change, so a request made by the change itself is not counted
    // against the command.
    requests = Requests();
    screen->cmdSettings->trigger();
    QCoreApplication::processEvents();
    // The options open on this tab too; only the new search is left out, as the pull list is not
    // shown.
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(Requests(), requests);
    OptionsPageOpener() = {};
}

// The one-list switch heads every pull-list result; only the user's click
// on it switches the view: being made the current row by the rebuild after
// a search must not start another search (which would head its result with
// the switch again, and so on).
TEST_F(ComicAddScreenDetails, TheOneListSwitchActsOnAClickOnly)
{
    Prefs->Ini().WriteInteger(Section(), QStringLiteral("Pull List Idx"), 0);
    Open(3);
    // Takes the action as a parameter because the two views differ by request: one asks for series
    // releases, the other for issue releases.
    const auto releaseSearches = [this](const char* action) {
        int count = 0;
        for (const TDecodedEnvelope& envelope : fake.Envelopes())
            count += envelope.action == QLatin1String(action) ? 1 : 0;
        return count;
    };
    ASSERT_TRUE(WaitFor([&] { return releaseSearches("seriesreleasesintimeperiod") == 1 && screen->RowCount() > 0; }));
    WaitIdle();
    // Makes the switch row current from code, just as a rebuild does. This must not count as a
    // click.
    screen->SelectResult(0);
    // A search started by mistake would not be visible at once, so events are handled for 300 ms
    // before the counts are read.
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(releaseSearches("seriesreleasesintimeperiod"), 1);
    EXPECT_EQ(releaseSearches("issuereleasesintimeperiod"), 0);
    EXPECT_FALSE(screen->OneListMode());

    // Sends the signal that the view gives for a real click, without needing a mouse position.
    emit screen->lbResults->clicked(screen->lbResults->ResultModel()->index(0));
    ASSERT_TRUE(WaitFor([&] { return releaseSearches("issuereleasesintimeperiod") == 1; }));
    WaitIdle();
    // The new result is headed by the switch again. If its becoming current started a search, a
    // second request would show up within this pause.
    WaitFor([] { return false; }, 300);
    EXPECT_TRUE(screen->OneListMode());
    // One request for each view in total: the series releases from opening and the issue releases
    // from the click.
    EXPECT_EQ(releaseSearches("issuereleasesintimeperiod"), 1);
    EXPECT_EQ(releaseSearches("seriesreleasesintimeperiod"), 1);
    EXPECT_EQ(screen->RowNode(0)->mCaption, QStringLiteral("Show as series"));
}

// Result files of older versions list matches at their top; what they
// hold was found by a search once, so each search counts as searched.
TEST_F(ComicAddScreenDetails, OldFlatResultFilesGiveSearchedSearches)
{
    Open(0);
    TXmlDocument document;
    // The root holds the matches directly, with no search element around them, which is the old
    // layout.
    TXmlElement matches = document.CreateDocumentElement(QStringLiteral("matches"));
    const auto write = [&matches](const TTesselMatch& match) {
        TXmlElement element = matches.AppendChild(QStringLiteral("match"));
        // The match writes itself, so only the layout around it is made by hand.
        match.AddToXmlNode(element);
    };
    TSeriesMatch series{TLogCallback()};
    // A series is identified by its own number, an issue by series and comic number with a bar
    // between them.
    series.SetID(QStringLiteral("101"));
    series.mQZSeriesID = 101;
    series.mTitle = QStringLiteral("Star Pilot");
    write(series);
    TIssueMatch first{TLogCallback()};
    first.SetID(QStringLiteral("101|5001"));
    first.mQZSeriesID = 101;
    first.mQZComicID = 5001;
    first.mIssueNr = 1;
    write(first);
    // An issue whose series is not in the file. Loading has to make a series for it.
    TIssueMatch other{TLogCallback()};
    other.SetID(QStringLiteral("102|5101"));
    other.mQZSeriesID = 102;
    other.mQZComicID = 5101;
    other.mIssueNr = 1;
    write(other);
    QFile file(TfmAddFromAlmanexBase::StateFilePath(QStringLiteral("oldresults")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(document.ToBytes(false));
    file.close();

    TTesselSearchList& list = *screen->SearchList();
    list.ClearAndFree();
    // No split by barcode is asked for, yet two searches come out: these matches are grouped by
    // their series.
    screen->LoadSearchList(list, QStringLiteral("oldresults"), false);
    // Three matches become two searches: series 101 with issue 5001 under it, and series 102 made
    // up around issue 5101.
    ASSERT_EQ(list.Count(), 2);
    for (int i = 0; i < list.Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(list.getSearch(i)->Searched());
        ASSERT_EQ(list.getSearch(i)->GetMatchCount(), 1);
    }
    // The file held only an issue for this group, so a series here shows that one was built from
    // the issue's series id.
    const auto* group = dynamic_cast<TSeriesMatch*>(list.getSearch(1)->getMatch(0));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->mQZSeriesID, 102);
    // Issue 5001 has moved under its series instead of standing beside it as a second match.
    EXPECT_EQ(static_cast<TSeriesMatch*>(list.getSearch(0)->getMatch(0))->GetIssueMatchCount(), 1);
    QFile::remove(file.fileName());
}

} // namespace
} // namespace ik::test
