// The pull list tab with a recording host, against the fake services: the
// favourites agreeing with the collection's series at open, the search
// criteria of the three modes, periods and their counts, adding and
// removing favourites, and the badges.
#include "comic/cComicLookups.h"
#include "online/ComicSearchFixtures.h"
#include "support/EventWait.h"
#include "support/FakeComicReleases.h"
#include "support/QStringPrinter.h"
#include "ui/add/fPullListTab.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

using namespace ik::test;

namespace {

// A scripted host stands in for the window around the tab: it logs messages, counts search, reload
// and refresh calls, and answers two questions from fields a test can change. The fixture points
// the user folder at a test folder, so a test first writes a favourites file and marks series,
// then opens the tab and reads the outcome from the tab, the host and the requests recorded by the
// fake service. That preparation must precede Open, where file and collection are compared. Counts
// arrive in the background, so tests wait for them before reading the period texts.
class TRecordingHost : public TPullListHost {
public:
    void ShowPullListMessage(const QString& text, bool error) override { messages.push_back({text, error}); }
    bool PullListIdle() const override { return idle; }
    bool PullListKeepsIssues() const override { return keepsIssues; }
    void StartPullListSearch() override { ++searches; }
    void ReloadPullListResults() override { ++reloads; }
    void RefreshPullListResults() override { ++refreshes; }

    // Kept in order of arrival, with true in the second half marking an error; tests look at the
    // front, the back or the size.
    std::vector<std::pair<QString, bool>> messages;
    bool idle = true;
    bool keepsIssues = false;
    int searches = 0;
    int reloads = 0;
    int refreshes = 0;
};

class PullListTabTest : public ComicSearchTest {
protected:
    // The base fixture is set up before the routes are installed on fake. The user folder and the
    // manga preference outlive a single test, so their old values are saved here and put back in
    // TearDown.
    void SetUp() override
    {
        ComicSearchTest::SetUp();
        InstallComicSearchRoutes(fake);
        InstallComicReleaseRoutes(fake);
        mUserFolder = folder.path() + QStringLiteral("/user/");
        QDir().mkpath(mUserFolder);
        mSavedUserFolder = Prefs->UserFilesFolder();
        Prefs->SetUserFilesFolder(mUserFolder);
        mManga = ComicPrefs->ShowMangaInPullListDiscoverMode();
    }
    // Waits for the tab's counts request, without a timing assert.
    bool CountsArrive() { return ik::test::WaitFor([this] { return !tab->CountsPending(); }, 20000); }
    // The tab goes first, while the host, the collection and the redirected user folder it was
    // opened with are still in place.
    void TearDown() override
    {
        tab.reset();
        Prefs->SetUserFilesFolder(mSavedUserFolder);
        ComicPrefs->SetShowMangaInPullListDiscoverMode(mManga);
        ComicSearchTest::TearDown();
    }
    // Sets the two values Open compares with the favourites file: the online ID ties a series to a
    // favourite, and the flag says whether it belongs on the list.
    TComicSeriesLookupItem* Series(const QString& name, int onlineID, bool onPullList)
    {
        auto* series = dynamic_cast<TComicSeriesLookupItem*>(root->SeriesList()->GetLookupItemByName(name));
        EXPECT_NE(series, nullptr);
        series->SetKvxSeriesID(onlineID);
        series->SetOnPullList(onPullList);
        return series;
    }
    // Both kinds of comic join the collection, but only a shown one enters the filtered list,
    // which is what the "my series" mode draws its IDs from.
    TComic* Collect(int seriesID, bool shown)
    {
        TComic* comic = root->AddComic();
        comic->SetQZSeriesID(seriesID);
        if (shown)
            root->FilteredItemList().Add(comic);
        return comic;
    }
    // A favourites file with the given series ids.
    void WriteFavourites(const std::vector<int>& ids)
    {
        // The list carries the name the tab loads under, so this must run before Open. A later
        // Open reads the file again.
        TFavouritesList list(TLogCallback(), nullptr, QStringLiteral("favourites"));
        TTesselSearch* search = list.AddNew();
        for (const int id : ids) {
            std::unique_ptr<TTesselMatch> owned = search->CreateMatch(TLogCallback());
            // The cast relies on this search creating series matches. The raw pointer is used to
            // fill the fields before the owning pointer is handed to AddMatch.
            auto* series = static_cast<TSeriesMatch*>(owned.get());
            series->mQZSeriesID = id;
            series->mTitle = QStringLiteral("Favourite %1").arg(id);
            series->SetID(QString::number(id));
            search->AddMatch(owned);
        }
        QString error;
        ASSERT_TRUE(list.SaveToXml(QString(), error)) << error.toStdString();
    }
    TPullListTab& Open()
    {
        // Opening again replaces the previous tab, so references and match pointers taken from the
        // earlier one must not be used afterwards.
        tab = std::make_unique<TPullListTab>(host);
        tab->LoadFavourites(root.get());
        return *tab;
    }
    // Keeps the order of the matches, so comparisons check where a favourite stands as well as
    // whether it is there.
    std::vector<int> FavouriteIDs() const
    {
        std::vector<int> ids;
        for (TTesselMatch* match : tab->GetFavouritesSearch()->Matches())
            ids.push_back(static_cast<TSeriesMatch*>(match)->mQZSeriesID);
        return ids;
    }
    // Counts over all envelopes the fake holds, not just recent ones; to show that a step sent
    // nothing, take the number before and after it.
    int Requests(const QString& action)
    {
        int count = 0;
        for (const TDecodedEnvelope& envelope : fake.Envelopes())
            count += envelope.action == action ? 1 : 0;
        return count;
    }

    // Declared before the tab so that it is destroyed after it, since the tab is constructed with
    // this host.
    TRecordingHost host;
    std::unique_ptr<TPullListTab> tab;
    QString mUserFolder;
    QString mSavedUserFolder;
    bool mManga = false;
};

TEST_F(PullListTabTest, FavouritesAgreeWithTheSeriesFlagsAtOpen)
{
    WriteFavourites({202, 203});
    TComicSeriesLookupItem* marked = Series(QStringLiteral("Harbor Lights"), 201, true);
    Series(QStringLiteral("Tin Soldiers"), 202, false); // no longer marked
    Series(QStringLiteral("Unlinked"), 0, true);         // no online id: left alone
    Open();
    // 202 is in the file but its series is unmarked, so it goes. 203 has no series set up here and
    // stays. 201 is marked but absent from the file, so it is appended, which gives 203 before
    // 201.
    EXPECT_EQ(FavouriteIDs(), (std::vector<int>{203, 201}));
    EXPECT_TRUE(tab->IsFavourite(201));
    EXPECT_FALSE(tab->IsFavourite(202));
    // Dropping 202 is announced, while adding 201 is silent, hence exactly one message.
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].first, QStringLiteral("Favourite 202 removed from your pull list"));
    EXPECT_FALSE(host.messages[0].second);
    // The added favourite takes its title from the series in the collection, not from the service.
    EXPECT_EQ(tab->Favourites().GetFavourite(201)->mTitle, marked->DisplayName());
    for (TTesselMatch* match : tab->GetFavouritesSearch()->Matches())
        EXPECT_FALSE(static_cast<TSeriesMatch*>(match)->mAllIssuesShowing);

    // Saved with the screen: the next open reads them back unchanged.
    tab->SaveFavourites();
    // Cleared so that the check below sees only what the second open reports. Had the removal of
    // 202 not been saved, its message would appear again.
    host.messages.clear();
    Open();
    EXPECT_EQ(FavouriteIDs(), (std::vector<int>{203, 201}));
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(PullListTabTest, DamagedFavouritesFileIsReportedAndTheTabGoesOn)
{
    QFile file(mUserFolder + QStringLiteral("favourites.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Both elements are left open, so the XML cannot be parsed to its end.
    file.write("<searchlist><search>");
    file.close();
    Open();
    // A fatal check, because the next lines read the first message.
    ASSERT_FALSE(host.messages.empty());
    EXPECT_TRUE(host.messages[0].first.startsWith(QStringLiteral("Your pull list could not be loaded: ")));
    EXPECT_TRUE(host.messages[0].second);
    // A failed load still leaves a search object with no matches, so code that walks the
    // favourites needs no null check after a bad file.
    ASSERT_NE(tab->GetFavouritesSearch(), nullptr);
    EXPECT_EQ(tab->GetFavouritesSearch()->MatchCount(), 0);
}

TEST_F(PullListTabTest, SearchCriteriaOfTheThreeModes)
{
    WriteFavourites({203, 201});
    Collect(202, true);
    Collect(204, false); // not shown: not one of "my series"
    Collect(201, true);
    // The second 202 must not give a second ID. With 204 hidden, the shown comics are 202, 201,
    // 202, and the expected list is 202, 201 in order of first appearance.
    Collect(202, true);
    Open();
    tab->SetPeriod(ppNextWeek);
    tab->SetOneListMode(true);
    struct TCase {
        int modeIndex;
        std::vector<int> ids;
        bool discover;
        bool manga;
        bool allSeries;
    };
    // With the preference off, Discover asks without manga, while the pull list and "my series"
    // modes ask for it regardless.
    ComicPrefs->SetShowMangaInPullListDiscoverMode(false);
    // The tab's own sort choice, picked to differ from the pull list's fixed pair of 3 and 1 so
    // that the two cannot be confused below.
    tab->mSortField = 1;
    tab->mSortDirection = -1;
    // The pull list comes first on purpose: the following cases then show that its sort values are
    // replaced by the tab's own again.
    const TCase cases[] = {
        {2, {203, 201}, false, true, true},
        {1, {202, 201}, false, true, false},
        {0, {}, true, false, false},
        {7, {}, true, false, false}, // no such mode: asks as Discover
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.modeIndex);
        tab->SetModeIndex(c.modeIndex);
        TComicNewReleasesSearch search{TLogCallback()};
        // A leftover ID that is in none of the expected lists; it shows that SetSearchCriteria
        // replaces the IDs instead of appending, even in Discover, where the list ends up empty.
        search.AddId(999);
        tab->SetSearchCriteria(search);
        EXPECT_EQ(search.mPeriod, ppNextWeek);
        EXPECT_TRUE(search.mGetAsOneList);
        EXPECT_EQ(search.mSeriesIDList, c.ids);
        EXPECT_EQ(search.mDiscoverMode, c.discover);
        EXPECT_EQ(search.mShowManga, c.manga);
        EXPECT_EQ(search.mReturnAllSeries, c.allSeries);
        // These two are globals that SetSearchCriteria writes as a side effect. Mode 2 sets 3 and
        // 1; the other modes copy mSortField and mSortDirection, here 1 and -1.
        EXPECT_EQ(SeriesMatchSortField, c.modeIndex == 2 ? 3 : 1);
        EXPECT_EQ(SeriesMatchSortDirection, c.modeIndex == 2 ? 1 : -1);
    }
    // The loop ends on index 7, which matches no button, so none is checked, not even the one for
    // all series, although the criteria were those of Discover.
    EXPECT_FALSE(tab->btShowPullList->isChecked());
    EXPECT_FALSE(tab->btShowMySeries->isChecked());
    EXPECT_FALSE(tab->btShowAllSeries->isChecked());
    EXPECT_FALSE(tab->ShowMySeriesOnly());
    EXPECT_FALSE(tab->ShowPullListOnly());
}

TEST_F(PullListTabTest, PeriodsShowTheirDatesAndCounts)
{
    WriteFavourites({201, 202});
    Open();
    // A fixed date keeps the texts independent of the day the test runs. Weeks go from Sunday to
    // Saturday, so this Wednesday falls in Dec 14 to Dec 20, and the first period lies two weeks
    // earlier, Nov 30 to Dec 6.
    const QDate wednesday(2025, 12, 17);
    tab->SetModeIndex(2);
    tab->UpdatePullListPeriods(wednesday);
    ASSERT_TRUE(CountsArrive());
    ASSERT_EQ(tab->cbSelectPeriod->count(), 6);
    EXPECT_EQ(tab->cbSelectPeriod->itemText(2), QStringLiteral("This Week (Dec 14 - Dec 20) - 6"));
    EXPECT_EQ(tab->cbSelectPeriod->itemText(5), QStringLiteral("All Weeks (Nov 30 - Feb 14) - 12"));
    // The rows follow the order of the period enum, so an enum value can be used directly as a
    // combo box index.
    EXPECT_EQ(tab->cbSelectPeriod->currentIndex(), int(ppThisWeek));
    // The last envelope is the counts request only once the wait above has ended.
    EXPECT_TRUE(fake.Envelopes().back().text.contains(QStringLiteral("<showmanga>1</showmanga>")));

    // Discover without manga asks without it.
    ComicPrefs->SetShowMangaInPullListDiscoverMode(false);
    tab->SetModeIndex(0);
    tab->UpdatePullListPeriods(wednesday);
    ASSERT_TRUE(CountsArrive());
    EXPECT_TRUE(fake.Envelopes().back().text.contains(QStringLiteral("<showmanga>0</showmanga>")));
    EXPECT_EQ(tab->cbSelectPeriod->itemText(0), QStringLiteral("Earlier (Nov 30 - Dec 6) - 10"));

    // The pull list without favourites asks for no counts.
    tab->RemoveFavouriteByID(201);
    tab->RemoveFavouriteByID(202);
    // Taken after both removals, so a request they might cause does not count against the update
    // below.
    const int asked = Requests(QStringLiteral("comicreleasecountintimeperiod"));
    tab->SetModeIndex(2);
    tab->UpdatePullListPeriods(wednesday);
    // Checked without waiting: with no IDs to ask about, no request is started, and the texts show
    // a count of 0 straight away.
    EXPECT_FALSE(tab->CountsPending());
    EXPECT_EQ(Requests(QStringLiteral("comicreleasecountintimeperiod")), asked);
    EXPECT_EQ(tab->cbSelectPeriod->itemText(2), QStringLiteral("This Week (Dec 14 - Dec 20) - 0"));
}

// A slow counts reply leaves the screen taking input: the periods show at
// once, events run and the chosen period can change while the reply is
// pending; the counts then fill in, and a reply overtaken by a newer
// request is dropped.
TEST_F(PullListTabTest, CountsArriveFromAWorkerWhileTheScreenTakesInput)
{
    WriteFavourites({201, 202});
    Open();
    const QDate wednesday(2025, 12, 17);
    tab->SetModeIndex(2);
    // Lets requests from opening and from the mode change finish first, so the slow reply set up
    // next belongs to the update below.
    ASSERT_TRUE(CountsArrive());
    fake.Fault("/almanex.php", QStringLiteral("comicreleasecountintimeperiod"), {TFault::Slow, 0, QString(), 1500});
    tab->UpdatePullListPeriods(wednesday);
    ASSERT_TRUE(tab->CountsPending());
    // The dates are there before the reply, with 0 standing in for the count until it comes.
    EXPECT_EQ(tab->cbSelectPeriod->itemText(2), QStringLiteral("This Week (Dec 14 - Dec 20) - 0"));
    bool timerRan = false;
    // The timer can fire only if the event loop runs. Counts still pending afterwards prove that
    // the tab is not blocking on the request.
    QTimer::singleShot(0, tab.get(), [&timerRan] { timerRan = true; });
    ASSERT_TRUE(ik::test::WaitFor([&timerRan] { return timerRan; }));
    EXPECT_TRUE(tab->CountsPending());
    const int searches = host.searches;
    tab->cbSelectPeriod->setFocus();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    // Delivered directly to the combo box, so the new index can be read on the next line. This
    // Week is row 2, and one step down is Next Week.
    QApplication::sendEvent(tab->cbSelectPeriod, &down);
    EXPECT_EQ(tab->cbSelectPeriod->currentIndex(), int(ppNextWeek));
    EXPECT_GT(host.searches, searches);
    ASSERT_TRUE(CountsArrive());
    EXPECT_EQ(tab->cbSelectPeriod->itemText(2), QStringLiteral("This Week (Dec 14 - Dec 20) - 6"));
    // Filling in the counts rewrites the row texts but must keep the user's choice rather than
    // jump back to This Week.
    EXPECT_EQ(tab->cbSelectPeriod->currentIndex(), int(ppNextWeek));

    // Two requests in a row: only the second one's counts stay.
    tab->UpdatePullListPeriods(wednesday);
    // The first request has gone out under the slow fault, and the second now gets a prompt
    // answer, so the older reply is the one that comes late.
    fake.ClearFaults();
    tab->RemoveFavouriteByID(202);
    tab->UpdatePullListPeriods(wednesday);
    ASSERT_TRUE(CountsArrive());
    // 201 alone gives 3 and both favourites give 6, so a 6 here would mean the overtaken reply was
    // written over the newer one.
    EXPECT_EQ(tab->cbSelectPeriod->itemText(2), QStringLiteral("This Week (Dec 14 - Dec 20) - 3"));
}

TEST_F(PullListTabTest, ChoosingPeriodOrModeSearchesAgainAndLeavesOneListMode)
{
    Open();
    tab->SetOneListMode(true);
    // Choosing the current period again must do nothing at all: no search, and one-list mode stays
    // on.
    tab->ChoosePeriod(int(ppThisWeek)); // already chosen
    EXPECT_EQ(host.searches, 0);
    EXPECT_TRUE(tab->OneListMode());
    tab->ChoosePeriod(int(ppLater));
    EXPECT_EQ(host.searches, 1);
    EXPECT_EQ(tab->Period(), ppLater);
    EXPECT_FALSE(tab->OneListMode());

    tab->SetOneListMode(true);
    // A change of mode goes to the host as a reload, whereas a change of period goes as a search.
    // Both switch one-list mode off.
    tab->btShowMySeries->click();
    EXPECT_TRUE(tab->ShowMySeriesOnly());
    EXPECT_FALSE(tab->ShowPullListOnly());
    EXPECT_TRUE(tab->btShowMySeries->isChecked());
    EXPECT_FALSE(tab->btShowPullList->isChecked());
    EXPECT_EQ(host.reloads, 1);
    EXPECT_FALSE(tab->OneListMode());
    EXPECT_EQ(tab->ModeIndex(), 1);
}

TEST_F(PullListTabTest, AddingAndRemovingFavourites)
{
    TComicSeriesLookupItem* tin = Series(QStringLiteral("Tin Soldiers"), 202, false);
    Open();
    TComicNewReleasesSearch search{TLogCallback()};
    search.AddId(202);
    // A real search supplies a row with three issues, so the copies made below can be told apart
    // by how many issues they keep. The row belongs to search, which has to live as long as row is
    // used.
    ASSERT_TRUE(search.SearchOnline(false, true));
    auto* row = dynamic_cast<TSeriesMatch*>(search.getMatch(0));
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->GetIssueMatchCount(), 3);

    // From the pull-list tab: a copy without issues, its count unknown.
    tab->RefreshFavouriteCommands(row);
    EXPECT_TRUE(tab->cmdAddFavourite->isVisible() || tab->cmdAddFavourite->isEnabled());
    EXPECT_FALSE(tab->cmdRemoveFavourite->isEnabled());
    // The command takes no argument; it acts on the row last given to RefreshFavouriteCommands,
    // which therefore has to be called first.
    tab->cmdAddFavourite->trigger();
    TSeriesMatch* favourite = tab->Favourites().GetFavourite(202);
    ASSERT_NE(favourite, nullptr);
    // The list holds its own copy, so it does not depend on the search that produced the row.
    EXPECT_NE(favourite, row);
    EXPECT_EQ(favourite->GetIssueMatchCount(), 0);
    EXPECT_EQ(favourite->mIssueCount, -1);
    EXPECT_FALSE(favourite->mRetrieved);
    // Adding by ID also marks the matching series in the collection, which keeps the next open
    // from dropping the favourite again.
    EXPECT_TRUE(tin->OnPullList());
    EXPECT_EQ(host.messages.back(), (std::pair<QString, bool>{QStringLiteral("Tin Soldiers added to your pull list"), false}));
    EXPECT_EQ(host.refreshes, 1);

    // Again: refused with an error, nothing added.
    tab->AddFavourite(row);
    EXPECT_EQ(host.messages.back(),
              (std::pair<QString, bool>{QStringLiteral("Tin Soldiers is already on your pull list"), true}));
    // Still one entry: the duplicate is found by series ID, since the row and the stored copy are
    // different objects.
    EXPECT_EQ(tab->GetFavouritesSearch()->MatchCount(), 1);
    tab->RefreshFavouriteCommands(row);
    EXPECT_FALSE(tab->cmdAddFavourite->isEnabled());
    EXPECT_TRUE(tab->cmdRemoveFavourite->isEnabled());

    // Removing the favourite's own row clears the flag too.
    tab->RemoveFavourite(favourite);
    // Looked up again by ID, because favourite pointed at the entry just removed.
    EXPECT_EQ(tab->Favourites().GetFavourite(202), nullptr);
    EXPECT_FALSE(tin->OnPullList());

    // From the title or barcode tab the issues the row shows stay.
    host.keepsIssues = true;
    tab->AddFavourite(row);
    ASSERT_NE(tab->Favourites().GetFavourite(202), nullptr);
    // With keepsIssues set, the copy takes the three issues along, and its count is then known to
    // be 3 instead of -1.
    EXPECT_EQ(tab->Favourites().GetFavourite(202)->GetIssueMatchCount(), 3);
    EXPECT_EQ(tab->Favourites().GetFavourite(202)->mIssueCount, 3);

    // A busy screen adds nothing.
    host.idle = false;
    TSeriesMatch other{TLogCallback()};
    // An ID that is not on the list yet, so the busy host is what stops the add, not the duplicate
    // check.
    other.mQZSeriesID = 777;
    tab->AddFavourite(&other);
    EXPECT_EQ(tab->Favourites().GetFavourite(777), nullptr);
}

TEST_F(PullListTabTest, BadgesOnSeriesRowsOnly)
{
    WriteFavourites({201});
    Open();
    // One flat colour, so a pixel that differs from the cover can come only from the badge.
    QPixmap cover(36, 54);
    cover.fill(QColor(10, 10, 200));
    TSeriesMatch favourite{TLogCallback()};
    favourite.mQZSeriesID = 201;
    TSeriesMatch other{TLogCallback()};
    other.mQZSeriesID = 202;
    TSeriesMatch oneList{TLogCallback()};
    // The combined row of one-list mode is a series match too, but it stands for no single series
    // and so gets no badge.
    oneList.mQZSeriesID = kOneListSeriesID;
    TIssueMatch issue{TLogCallback()};

    const QImage yes = tab->AddPullListBadge(cover, &favourite).toImage();
    const QImage no = tab->AddPullListBadge(cover, &other).toImage();
    EXPECT_NE(yes.pixelColor(8, 8), cover.toImage().pixelColor(8, 8));
    // The badge is drawn in two states, one for a favourite and one for other series, and they
    // must differ at the same pixel.
    EXPECT_NE(yes.pixelColor(8, 8), no.pixelColor(8, 8));
    // Away from the corner the picture is as it was.
    EXPECT_EQ(yes.pixelColor(30, 40), cover.toImage().pixelColor(30, 40));
    EXPECT_EQ(tab->AddPullListBadge(cover, &oneList).toImage(), cover.toImage());
    EXPECT_EQ(tab->AddPullListBadge(cover, &issue).toImage(), cover.toImage());
    const QByteArray bytes("not a picture");
    // An issue row's data comes back byte for byte, so even bytes that are no image pass through.
    EXPECT_EQ(tab->WriteImageData(bytes, &issue), bytes);

    const QRect picture(100, 200, 36, 54);
    // The clickable square covers offsets 1 to 16 from the picture's top left corner. (101, 201)
    // and (116, 216) are its two ends, while offset 0 at (100, 200) and offset 17 at x 117 lie
    // just outside.
    EXPECT_TRUE(tab->IsOnPullListBadge(QPoint(101, 201), picture));
    EXPECT_TRUE(tab->IsOnPullListBadge(QPoint(116, 216), picture));
    EXPECT_FALSE(tab->IsOnPullListBadge(QPoint(100, 200), picture));
    EXPECT_FALSE(tab->IsOnPullListBadge(QPoint(117, 205), picture));
}

} // namespace
