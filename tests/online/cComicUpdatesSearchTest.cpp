// The pull list's week table and release counts, the new-releases search
// and the daily updates against the fake database, and the kept daily
// result with its 30-day rule.
#include "ComicSearchFixtures.h"
#include "online/cComicUpdatesSearch.h"
#include "services/DateUtils.h"
#include "support/FakeComicReleases.h"
#include "support/QStringPrinter.h"

using namespace ik::test;

namespace {

// Fixture for the tests that talk to the fake database. The two check dates live in ComicPrefs,
// outside the fixture, so they are saved before a test and put back after it. Otherwise the 20
// April 2024 that the daily tests set would remain in ComicPrefs for whatever runs next.
class ReleasesTest : public ComicSearchTest {
protected:
    void SetUp() override
    {
        ComicSearchTest::SetUp();
        InstallComicSearchRoutes(fake);
        InstallComicReleaseRoutes(fake);
        mDailyCheck = ComicPrefs->LastDailyUpdateCheck();
        mReleaseCheck = ComicPrefs->LastNewReleaseCheck();
    }
    void TearDown() override
    {
        // The dates go back before the base class tears down, the reverse of the order in SetUp.
        ComicPrefs->SetLastDailyUpdateCheck(mDailyCheck);
        ComicPrefs->SetLastNewReleaseCheck(mReleaseCheck);
        ComicSearchTest::TearDown();
    }
    // Text of the newest request. Before any request it gives an empty string, because back() on
    // an empty container is undefined, so a test that expected a request fails on its comparison
    // instead of crashing.
    QString LastRequest() { return fake.Envelopes().empty() ? QString() : fake.Envelopes().back().text; }
    QString LastAction() { return fake.Envelopes().empty() ? QString() : fake.Envelopes().back().action; }
    // A comic of the collection with an online series id; shown or not.
    TComic* Collect(int seriesID, bool shown)
    {
        TComic* comic = root->AddComic();
        comic->SetQZSeriesID(seriesID);
        comic->SetCollectionStatus(csInCollection);
        // A comic left out of the filtered list still belongs to the collection under root. The
        // tests need the difference: the new-releases result tells ownership by the shown comics,
        // while the daily updates look at the whole collection.
        if (shown)
            root->FilteredItemList().Add(comic);
        return comic;
    }
    // Finds a result by its online series id, so the tests don't depend on the order of the reply.
    // Matches of another type are passed over by the dynamic_cast. It gives null when the id is
    // absent, so callers assert on the pointer before using it.
    static TSeriesMatch* Series(const TTesselSearch& search, int seriesID)
    {
        for (TTesselMatch* match : search.Matches())
            if (auto* series = dynamic_cast<TSeriesMatch*>(match); series && series->mQZSeriesID == seriesID)
                return series;
        return nullptr;
    }
    static QString Day(const QDate& date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }

private:
    TDateTime mDailyCheck = 0;
    TDateTime mReleaseCheck = 0;
};

TEST(PullListWeekTableTest, PeriodsRunFromSundayToSaturday)
{
    // A fixed date in the middle of a week keeps the table independent of the clock. Qt numbers
    // the days from Monday as 1 to Sunday as 7, so Wednesday is 3, and below a first day of 7 is a
    // Sunday and a last day of 6 a Saturday.
    const QDate wednesday(2025, 12, 17);
    ASSERT_EQ(wednesday.dayOfWeek(), 3);
    struct TCase {
        TPullListPeriod period;
        QDate first;
        QDate last;
    };
    // The week's Monday is 15 December, and this week starts the day before it, on the 14th, and
    // ends six days later. The neighbouring periods are the same week moved by seven days at a
    // time. ppAllWeeks is wider than the other five together: it runs eleven weeks, six beyond the
    // end of ppLater.
    const TCase onWednesday[] = {
        {ppEarlier, QDate(2025, 11, 30), QDate(2025, 12, 6)},
        {ppLastWeek, QDate(2025, 12, 7), QDate(2025, 12, 13)},
        {ppThisWeek, QDate(2025, 12, 14), QDate(2025, 12, 20)},
        {ppNextWeek, QDate(2025, 12, 21), QDate(2025, 12, 27)},
        {ppLater, QDate(2025, 12, 28), QDate(2026, 1, 3)},
        {ppAllWeeks, QDate(2025, 11, 30), QDate(2026, 2, 14)},
    };
    for (const TCase& c : onWednesday) {
        SCOPED_TRACE(int(c.period));
        EXPECT_EQ(TPullListCounters::getStartDate(c.period, wednesday), c.first);
        EXPECT_EQ(TPullListCounters::getEndDate(c.period, wednesday), c.last);
        if (c.period != ppAllWeeks) {
            EXPECT_EQ(c.first.dayOfWeek(), 7);
            EXPECT_EQ(c.last.dayOfWeek(), 6);
        }
    }
    // On a Sunday the week's Monday is six days back: this week ended the
    // day before.
    const QDate sunday(2025, 12, 21);
    ASSERT_EQ(sunday.dayOfWeek(), 7);
    // Monday is 15 December here too, so this week is again the 14th to the 20th, as for Wednesday
    // the 17th. The Sunday itself, the 21st, is already the first day of ppNextWeek.
    EXPECT_EQ(TPullListCounters::getStartDate(ppThisWeek, sunday), QDate(2025, 12, 14));
    EXPECT_EQ(TPullListCounters::getEndDate(ppThisWeek, sunday), QDate(2025, 12, 20));
    EXPECT_EQ(TPullListCounters::getStartDate(ppNextWeek, sunday), QDate(2025, 12, 21));
}

TEST_F(ReleasesTest, CountsOfTheSixPeriodsIgnoreOtherIds)
{
    TPullListCounters counters(LogSink());
    counters.AddId(201);
    counters.AddId(202);
    // The repeated id must not be sent twice: the request is checked below for exactly one element
    // with 201.
    counters.AddId(201);
    counters.mShowManga = true;
    counters.Retrieve();
    EXPECT_TRUE(counters.LastError().isEmpty()) << counters.LastError().toStdString();
    EXPECT_EQ(LastAction(), QStringLiteral("comicreleasecountintimeperiod"));
    const QString sent = LastRequest();
    EXPECT_EQ(sent.count(QStringLiteral("<seriesid>201</seriesid>")), 1);
    EXPECT_EQ(sent.count(QStringLiteral("<range>")), 6);
    EXPECT_TRUE(sent.contains(QStringLiteral("<showmanga>1</showmanga>")));
    EXPECT_TRUE(sent.contains(QStringLiteral("<lang>en</lang>")));
    // A range's id is the number of its period, 2 for ppThisWeek, and the counts are stored under
    // the same number. That is why ppLater is the fifth entry of the array further down.
    EXPECT_TRUE(sent.contains(QStringLiteral("<id>2</id>\r\n<begin>\r\n<date>%1</date>")
                                  .arg(Day(TPullListCounters::getStartDate(ppThisWeek)))));
    // The reply also holds totals of ids 6, -1 and none: they change nothing.
    EXPECT_EQ(counters.Counters(), (std::array<int, 6>{2, 4, 6, 8, 10, 12}));

    // A failed request leaves the counts as they were.
    counters.ClearCounters();
    // One count that isn't zero tells the two outcomes apart: with all six at zero, a failed
    // request that wiped the counts would look the same as one that left them alone.
    counters.mCounters[ppLater] = 7;
    fake.Fault("/almanex.php", QStringLiteral("comicreleasecountintimeperiod"), {TFault::Status, 500, QString(), 0});
    counters.Retrieve();
    EXPECT_FALSE(counters.LastError().isEmpty());
    EXPECT_EQ(counters.Counters(), (std::array<int, 6>{0, 0, 0, 0, 7, 0}));
}

TEST_F(ReleasesTest, NewReleasesRequestOfAPeriod)
{
    TComicNewReleasesSearch search(LogSink());
    EXPECT_EQ(search.mPeriod, ppThisWeek);
    search.AddId(10);
    search.AddId(20);
    search.AddId(10);
    // Ids keep the order in which they were added, and the second 10 is dropped. The request below
    // lists them in that same order.
    ASSERT_EQ(search.mSeriesIDList, (std::vector<int>{10, 20}));
    TKvxXmlStream stream;
    QString error;
    ASSERT_TRUE(search.BuildSearchRequest(stream, error));
    const QString text = stream.Text();
    EXPECT_TRUE(text.contains(QStringLiteral("<action>seriesreleasesintimeperiod</action>")));
    // Compared as one run of text, so the order of the elements and the line ends are held fixed
    // as well as the values. Both flags are at their defaults here and go out as 0.
    EXPECT_TRUE(text.contains(QStringLiteral("<showmanga>0</showmanga>\r\n<returnallseries>0</returnallseries>\r\n"
                                             "<begin>\r\n<date>%1</date>\r\n</begin>\r\n<end>\r\n<date>%2</date>\r\n</end>\r\n"
                                             "<serieslist>\r\n<seriesid>10</seriesid>\r\n<seriesid>20</seriesid>\r\n</serieslist>")
                                  .arg(Day(TPullListCounters::getStartDate(ppThisWeek)),
                                       Day(TPullListCounters::getEndDate(ppThisWeek)))));
    EXPECT_FALSE(text.contains(QStringLiteral("<query>")));
    // The same search now asks for issues instead of series; the flag changes the action of the
    // request.
    search.mGetAsOneList = true;
    TKvxXmlStream oneList;
    ASSERT_TRUE(search.BuildSearchRequest(oneList, error));
    EXPECT_TRUE(oneList.Text().contains(QStringLiteral("<action>issuereleasesintimeperiod</action>")));

    // No series and no discover mode: nothing is sent, the text says why.
    TComicNewReleasesSearch empty(LogSink());
    // The number of requests so far is compared after the call, since a refused search must leave
    // it unchanged.
    const size_t sent = fake.Envelopes().size();
    EXPECT_FALSE(empty.SearchOnline(false, true));
    EXPECT_EQ(fake.Envelopes().size(), sent);
    EXPECT_TRUE(Logged(NewReleasesListEmptyText()));
    // In discover mode an empty id list is no longer a reason to refuse. The same object that sent
    // nothing above now gets four series back.
    empty.mDiscoverMode = true;
    empty.mReturnAllSeries = true;
    ASSERT_TRUE(empty.SearchOnline(false, true));
    EXPECT_EQ(empty.MatchCount(), 4);
}

TEST_F(ReleasesTest, NewReleasesReplyGivesTheReplysOwnSeries)
{
    Collect(202, true);
    Collect(201, false); // in the collection, but not shown
    TComicNewReleasesSearch search(LogSink());
    search.AddId(201);
    search.AddId(202);
    search.mGetAsOneList = true;
    ASSERT_TRUE(search.SearchOnline(false, true));
    EXPECT_EQ(LastAction(), QStringLiteral("issuereleasesintimeperiod"));
    // Every issue names its series in a series element: no further result.
    ASSERT_EQ(search.MatchCount(), 2);
    TSeriesMatch* harbor = Series(search, 201);
    TSeriesMatch* tin = Series(search, 202);
    ASSERT_NE(harbor, nullptr);
    ASSERT_NE(tin, nullptr);
    EXPECT_EQ(harbor->mTitle, QStringLiteral("Harbor Lights"));
    EXPECT_EQ(harbor->mPublisher, QStringLiteral("Harbor Lane"));
    EXPECT_EQ(harbor->mThumbURL, fake.BaseUrl() + QStringLiteral("/covers/s201.jpg"));
    EXPECT_EQ(harbor->GetIssueMatchCount(), 2);
    EXPECT_EQ(tin->GetIssueMatchCount(), 3);
    // Series 201 is in the collection but its comic isn't in the filtered list, so it counts as
    // not owned; 202 is shown and counts as owned.
    EXPECT_FALSE(harbor->AlreadyInCollection());
    EXPECT_TRUE(tin->AlreadyInCollection());
    EXPECT_NE(dynamic_cast<TDailyUpdatesSeriesMatch*>(harbor), nullptr);
    // As one list the count is of issues.
    EXPECT_EQ(search.getFilteredMatchCount(siAll), 5);
    // The issues of owned series are left out: of the 2 + 3 issues, the three of 202 go and the
    // two of 201 remain.
    EXPECT_EQ(search.getFilteredMatchCount(siNotOwned), 2);
    search.mGetAsOneList = false;
    // The count follows the flag at the time of the call, without a new search: the same matches
    // now count as two series instead of five issues.
    EXPECT_EQ(search.getFilteredMatchCount(siAll), 2);

    // A result's detail always asks with manga and for the listed series only.
    search.mShowManga = false;
    search.mReturnAllSeries = true;
    search.RetrieveMatch(tin, false, false, false, false);
    EXPECT_EQ(LastAction(), QStringLiteral("issuereleasesintimeperiod"));
    EXPECT_TRUE(LastRequest().contains(QStringLiteral("<showmanga>1</showmanga>\r\n<returnallseries>0</returnallseries>")));
    EXPECT_TRUE(LastRequest().contains(QStringLiteral("<serieslist>\r\n<seriesid>202</seriesid>\r\n</serieslist>")));
}

TEST_F(ReleasesTest, DailyUpdatesOnlyOfCollectedSeries)
{
    // The check date is the day the request asks from; it comes back below as 2024-04-20.
    ComicPrefs->SetLastDailyUpdateCheck(ToTDateTime(QDate(2024, 4, 20)));
    Collect(201, false); // the whole collection counts, not only the shown comics
    TComicDailyUpdatesSearch search(LogSink());
    TKvxXmlStream stream;
    QString error;
    ASSERT_TRUE(search.BuildSearchRequest(stream, error));
    EXPECT_TRUE(stream.Text().contains(QStringLiteral("<action>dailyupdates</action>")));
    EXPECT_TRUE(stream.Text().contains(QStringLiteral("<date>2024-04-20</date>")));
    EXPECT_FALSE(stream.Text().contains(QStringLiteral("<query>")));

    ASSERT_TRUE(search.SearchOnline(false, true));
    // 202 and 990 are not collected.
    ASSERT_EQ(search.MatchCount(), 1);
    auto* result = dynamic_cast<TDailyUpdatesSeriesMatch*>(search.getMatch(0));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->mQZSeriesID, 201);
    // Running the search leaves the check date as it was.
    EXPECT_EQ(ComicPrefs->LastDailyUpdateCheck(), ToTDateTime(QDate(2024, 4, 20)));

    // The detail request takes its date from the result, not from the preferences. Giving the
    // result 1 May while the check date stays at 20 April makes it visible which of the two was
    // sent.
    result->mSearchDate = QDateTime(QDate(2024, 5, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    ComicPrefs->SetLocalCurrency(QStringLiteral("GBP"));
    search.RetrieveMatches();
    EXPECT_EQ(LastAction(), QStringLiteral("updatesdetails"));
    EXPECT_TRUE(LastRequest().contains(QStringLiteral("<date>2024-05-01</date>\r\n<currency>GBP</currency>\r\n"
                                                       "<detail>\r\n<seriesid>201</seriesid>\r\n</detail>")));
    EXPECT_EQ(result->GetIssueMatchCount(), 1);

    // Showing all issues, it asks as a series search does.
    search.mShowAllIssues = true;
    // The details were already fetched above, so the mark is cleared to have the result count as
    // not yet retrieved before it is asked for again.
    result->mRetrieved = false;
    search.RetrieveMatch(result, false, false, false, false);
    EXPECT_EQ(LastAction(), QStringLiteral("detail"));
    EXPECT_FALSE(LastRequest().contains(QStringLiteral("<date>")));
    EXPECT_TRUE(LastRequest().contains(QStringLiteral("<seriesid>201</seriesid>")));
    // The issue the daily details brought is not listed a second time.
    QSet<int> comicIDs;
    for (const TTesselMatch* match : result->IssueSearch()->Matches())
        comicIDs.insert(static_cast<const TIssueMatch*>(match)->mQZComicID);
    // The expected number comes from the fake's own series table. Together with the set of comic
    // ids, which would be smaller than the count if an issue were listed twice, it proves the list
    // complete and free of duplicates.
    EXPECT_EQ(result->GetIssueMatchCount(), int(FakeReleaseSeriesByID(201)->issues.size()));
    EXPECT_EQ(comicIDs.size(), result->GetIssueMatchCount());
}

TEST_F(ReleasesTest, RetrievedDailyResultKeepsItsIssuesThroughSaveAndLoad)
{
    ComicPrefs->SetLastDailyUpdateCheck(ToTDateTime(QDate(2024, 4, 20)));
    Collect(201, false);
    TComicDailyUpdatesSearch search(LogSink());
    ASSERT_TRUE(search.SearchOnline(false, true));
    ASSERT_EQ(search.MatchCount(), 1);
    auto* result = dynamic_cast<TDailyUpdatesSeriesMatch*>(search.getMatch(0));
    ASSERT_NE(result, nullptr);
    // The issues must be fetched before saving, because this test is about a result that already
    // holds its details.
    search.RetrieveMatches();
    const int issues = result->GetIssueMatchCount();
    ASSERT_GT(issues, 0);
    // The ids are kept in list order, so the comparison after loading covers the order of the
    // issues as well as which ones there are.
    QStringList ids;
    for (int i = 0; i < issues; ++i)
        ids << result->IssueSearch()->getMatch(i)->ID();

    QString error;
    ASSERT_TRUE(search.SaveToXML(QStringLiteral("dailyupdates-retrieved"), error)) << error.toStdString();
    TComicDailyUpdatesSearch kept(LogSink());
    // Taking the result's own change date as today makes its age zero days, so the 30-day rule
    // can't drop it, whatever the real date is.
    const QDate today = QDateTime::fromSecsSinceEpoch(result->mChangeDate, Qt::UTC).date();
    ASSERT_TRUE(kept.LoadFromXML(QStringLiteral("dailyupdates-retrieved"), error, today)) << error.toStdString();
    ASSERT_EQ(kept.MatchCount(), 1);
    auto* loaded = dynamic_cast<TDailyUpdatesSeriesMatch*>(kept.getMatch(0));
    ASSERT_NE(loaded, nullptr);
    // The same issues, once each, and no empty stand-in among them.
    QStringList loadedIds;
    for (int i = 0; i < loaded->GetIssueMatchCount(); ++i)
        loadedIds << loaded->IssueSearch()->getMatch(i)->ID();
    EXPECT_EQ(loadedIds, ids);
    EXPECT_TRUE(loaded->IssueSearch()->Searched());
}

TEST_F(ReleasesTest, KeptDailyResultDropsWhatChangedMoreThan30DaysAgo)
{
    const QDate today(2026, 6, 15);
    TComicDailyUpdatesSearch search(LogSink());
    // The ages sit on both sides of the limit. Counted from 15 June 2026, 30 days back is 16 May
    // and is still kept, while 31 days back is 15 May and is dropped. The age is also part of the
    // series id, so the ids that remain tell which ages survived.
    for (const int age : {0, 30, 31, 45}) {
        std::unique_ptr<TTesselMatch> owned = search.CreateMatch(LogSink());
        // This pointer only borrows the match that owned holds, so all fields are filled in before
        // AddMatch is given the owner.
        auto* result = static_cast<TDailyUpdatesSeriesMatch*>(owned.get());
        result->mQZSeriesID = 1000 + age;
        result->mTitle = QStringLiteral("Changed %1 days ago").arg(age);
        result->SetID(QString::number(1000 + age));
        result->mChangeDate = QDateTime(today.addDays(-age), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
        search.AddMatch(owned);
    }
    QString error;
    ASSERT_TRUE(search.SaveToXML(QStringLiteral("dailyupdates-kept"), error)) << error.toStdString();

    TComicDailyUpdatesSearch kept(LogSink());
    // The same fixed day is passed in, so the ages are counted from it and not from the clock.
    ASSERT_TRUE(kept.LoadFromXML(QStringLiteral("dailyupdates-kept"), error, today)) << error.toStdString();
    std::vector<int> ids;
    for (TTesselMatch* match : kept.Matches())
        ids.push_back(static_cast<TSeriesMatch*>(match)->mQZSeriesID);
    EXPECT_EQ(ids, (std::vector<int>{1000, 1030}));
    // Loading asked nothing.
    EXPECT_TRUE(fake.Envelopes().empty());

    TComicDailyUpdatesSearch none(LogSink());
    // A name under which nothing was kept isn't an error: loading succeeds and leaves the search
    // without matches.
    EXPECT_TRUE(none.LoadFromXML(QStringLiteral("no-such-kept-result"), error, today));
    EXPECT_EQ(none.MatchCount(), 0);
}

} // namespace
