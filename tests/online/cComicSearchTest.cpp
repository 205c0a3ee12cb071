// The comic searches against the fake database: series by title and by id,
// series and issue detail, the free-text issue search and its code 170;
// the saved lists, the duplicate check of an add run and trade paperbacks.
#include "ComicSearchFixtures.h"
#include "online/OnlineTexts.h"
#include "online/cComicBarcodeSearch.h"
#include "comic/cComicSection.h"
#include "storage/cBookLookups.h"
#include "support/QStringPrinter.h"

#include <QFile>
#include <QRegularExpression>

using namespace ik::test;

namespace {

// Adds the comic search routes to the common fixture, with short ways to the last request sent, to
// a result as a series, and to a series of the collection by name.
class ComicSearchOnlineTest : public ComicSearchTest {
protected:
    void SetUp() override
    {
        ComicSearchTest::SetUp();
        InstallComicSearchRoutes(fake);
    }
    // Gives a null string when nothing was sent, so a check on it fails plainly instead of reading
    // the back of an empty vector.
    QString LastRequest() { return fake.Envelopes().empty() ? QString() : fake.Envelopes().back().text; }
    // The cast gives null when the result is of another kind. Tests that use the pointer at once
    // rely on having checked the number of matches first.
    static const TSeriesMatch* Series(const TTesselSearch& search, int index)
    {
        return dynamic_cast<const TSeriesMatch*>(search.getMatch(index));
    }
    TSeriesLookupItem* SeriesNamed(const QString& name)
    {
        return root->SeriesList()->GetLookupItemByName(name);
    }
};

TEST_F(ComicSearchOnlineTest, SeriesSearchByTitleListsTheSeries)
{
    TComicSeriesSearch search(LogSink());
    // The spaces around the word must be gone from the request, and the inner text stays as typed.
    search.mSeriesTitle = QStringLiteral("  star ");
    ASSERT_TRUE(search.SearchOnline(false, true));
    // The way of searching follows from the criteria: 1 stands for a search by title, and the next
    // test gets 4 for one by series id.
    EXPECT_EQ(search.SearchType(), 1);
    EXPECT_TRUE(LastRequest().contains(QStringLiteral("<seriestitle>star</seriestitle>")));
    EXPECT_EQ(fake.Envelopes().back().action, QStringLiteral("search"));
    ASSERT_EQ(search.MatchCount(), 2);
    EXPECT_EQ(Series(search, 0)->mTitle, QStringLiteral("Star Pilot"));
    EXPECT_EQ(Series(search, 0)->mQZSeriesID, 101);
    EXPECT_EQ(Series(search, 0)->mIssueCount, 4);
    EXPECT_EQ(Series(search, 1)->mDatePeriod, QStringLiteral("2015"));
    // A series found by title comes without its issues. They are added when the series is
    // retrieved.
    EXPECT_TRUE(Series(search, 0)->mAllIssuesShowing);
    EXPECT_EQ(search.getStatusString(siAll), QStringLiteral("2 of 2 series"));

    TComicSeriesSearch none(LogSink());
    none.mSeriesTitle = QStringLiteral("nothing like it");
    // The return value is left unchecked here. What counts is that no result gives ctNone, an
    // empty list and its own status text.
    none.SearchOnline(false, true);
    EXPECT_EQ(none.MatchType(), ctNone);
    EXPECT_EQ(none.MatchCount(), 0);
    EXPECT_EQ(none.getStatusString(siAll), QStringLiteral("No series found"));
}

TEST_F(ComicSearchOnlineTest, SeriesIdWinsOverTitleAndNoCriteriaSendNothing)
{
    // The series is in the collection: its result is marked.
    AddComic(QStringLiteral("First Flight"), 1, 5001)->SetQZSeriesID(101);
    // Title and id are both filled and do not agree, so the request shows which of them was used.
    TComicSeriesSearch search(LogSink());
    search.mSeriesTitle = QStringLiteral("Batman");
    search.mQZSeriesID = 101;
    ASSERT_TRUE(search.SearchOnline(false, true));
    EXPECT_EQ(search.SearchType(), 4);
    EXPECT_TRUE(LastRequest().contains(QStringLiteral("<seriesid>101</seriesid>")));
    EXPECT_FALSE(LastRequest().contains(QStringLiteral("seriestitle")));
    ASSERT_EQ(search.MatchCount(), 1);
    const TSeriesMatch* series = Series(search, 0);
    EXPECT_TRUE(series->AlreadyInCollection());
    // A search by id brings the four issues at once, where a search by title leaves the series
    // with none.
    ASSERT_EQ(series->GetIssueMatchCount(), 4);
    const auto* first = static_cast<const TIssueMatch*>(series->IssueSearch()->getMatch(0));
    EXPECT_EQ(first->mAlreadyInCollectionStatus, csInCollection);
    // The owned issue 5001 drops out under this filter: 4 issues less 1 leaves 3, and the status
    // text below names both numbers.
    EXPECT_EQ(series->IssueSearch()->getFilteredMatchCount(siNotOwned), 3);
    EXPECT_EQ(search.getStatusString(siNotOwned), QStringLiteral("3 of 4 issues"));

    // The number of envelopes is taken before the empty search. A false result alone would not
    // prove that nothing went out.
    const size_t sent = fake.Envelopes().size();
    TComicSeriesSearch empty(LogSink());
    EXPECT_FALSE(empty.SearchOnline(false, true));
    EXPECT_EQ(fake.Envelopes().size(), sent);
    TKvxXmlStream stream;
    QString error;
    // A negative id counts as no id, so no detail request can be built from it either.
    empty.mQZSeriesID = -1;
    EXPECT_FALSE(empty.BuildDetailRequest(stream, error));
}

TEST_F(ComicSearchOnlineTest, RetrievingASeriesAddsItsIssues)
{
    TComicSeriesSearch search(LogSink());
    search.mSeriesTitle = QStringLiteral("star pilot");
    ASSERT_TRUE(search.SearchOnline(false, true));
    // The helper returns a const pointer, but retrieving writes the detail into the match. The
    // object itself is not const, so the cast is allowed.
    auto* series = const_cast<TSeriesMatch*>(Series(search, 0));
    ASSERT_EQ(series->GetIssueMatchCount(), 0);
    // The request names the series by the id of the match, since the search itself was made by
    // title and has no id.
    search.RetrieveMatch(series, false, false, true, false);
    EXPECT_TRUE(LastRequest().contains(QStringLiteral("<detail>")));
    EXPECT_TRUE(LastRequest().contains(QStringLiteral("<seriesid>101</seriesid>")));
    EXPECT_TRUE(series->mRetrieved);
    EXPECT_EQ(series->mFrontCoverUrl, fake.BaseUrl() + QStringLiteral("/covers/s101.jpg"));
    ASSERT_EQ(series->GetIssueMatchCount(), 4);
    // Sorted before reading index 3, because the order of the reply is not relied on. Number 10
    // comes last when the numbers compare as numbers.
    series->SortIssueMatches();
    const auto* last = static_cast<const TIssueMatch*>(series->IssueSearch()->getMatch(3));
    EXPECT_EQ(last->GetDisplayTitle(), QStringLiteral("Star Pilot #10"));
    // Month 13 is no month.
    EXPECT_EQ(last->mIssueDate, QStringLiteral("2012"));
    EXPECT_EQ(search.GetSelectedMatchCount(), 0);

    // Removing the last issue of a series removes the series.
    while (series->GetIssueMatchCount() > 1)
        search.RemoveMatch(series->IssueSearch()->getMatch(0));
    // One issue is left at this point, so both series are still listed.
    EXPECT_EQ(search.MatchCount(), 2);
    // This removal also takes the series out of the search, so the series pointer must not be used
    // after this line.
    search.RemoveMatch(series->IssueSearch()->getMatch(0));
    EXPECT_EQ(search.MatchCount(), 1);
}

TEST_F(ComicSearchOnlineTest, IssueByIdFetchesTheDetailCoversAndPreviewArt)
{
    // Front cover and preview art on, backdrop off: the test needs one picture kind that is wanted
    // and one that is not.
    ComicPrefs->SetDownloadFrontCoverPref(1);
    ComicPrefs->SetDownloadPreviewArtPref(1);
    ComicPrefs->SetDownloadBackdropPref(0);
    ComicPrefs->SetLocalCurrency(QStringLiteral("EUR"));
    TComicIssueByIDSearch search(LogSink());
    std::unique_ptr<TTesselMatch> owned = search.CreateMatch(LogSink());
    // The plain pointer is taken before AddMatch gets the match, because the test goes on using it
    // after the search has become the owner.
    auto* issue = static_cast<TIssueMatch*>(owned.get());
    issue->mQZComicID = 5001;
    search.AddMatch(owned);
    search.RetrieveMatch(issue, true, true, false, true);
    // Kept in a variable because several parts of the same detail request are checked. The
    // currency comes from the preference set above, the comic id from the match.
    const QString request = LastRequest();
    EXPECT_EQ(fake.Envelopes().back().action, QStringLiteral("detail"));
    EXPECT_TRUE(request.contains(QStringLiteral("<currency>EUR</currency>")));
    EXPECT_TRUE(request.contains(QStringLiteral("<comicid>5001</comicid>")));
    EXPECT_TRUE(issue->mXML.contains(QStringLiteral("First Flight")));
    EXPECT_EQ(issue->mPreviewArtUrl, fake.BaseUrl() + QStringLiteral("/covers/p5001.jpg"));
    // The backdrop's address is read from the detail even though its download is off. Further down
    // the file name stays empty, which shows that the preference stops the download and not the
    // reading.
    EXPECT_EQ(issue->mSeriesBackdropUrl, fake.BaseUrl() + QStringLiteral("/covers/d101.jpg"));
    EXPECT_TRUE(QFile::exists(issue->GetFrontCoverFile()));
    EXPECT_TRUE(QFile::exists(issue->mPreviewArtFile));
    EXPECT_TRUE(issue->mSeriesBackdropFile.isEmpty());
    EXPECT_EQ(search.GetDownloadText(QLatin1Char('p')), QStringLiteral("Downloading preview art..."));
}

TEST_F(ComicSearchOnlineTest, IssueByIdWritesTheDetailAsItsQueryOnlyWithAnId)
{
    TComicIssueByIDSearch search(LogSink());
    TKvxXmlStream withoutId;
    QString error;
    // BeforeSearch settles the search type from the id present at that moment: 2 without one, 3
    // with one. That is why it is called again after the id has been set.
    search.BeforeSearch();
    ASSERT_TRUE(search.BuildSearchRequest(withoutId, error));
    EXPECT_EQ(search.SearchType(), 2);
    EXPECT_FALSE(withoutId.Text().contains(QStringLiteral("<detail>")));
    search.mQZComicID = 5;
    search.BeforeSearch();
    // A second stream, so that text from the first request cannot satisfy the check for the comic
    // id.
    TKvxXmlStream withId;
    ASSERT_TRUE(search.BuildSearchRequest(withId, error));
    EXPECT_EQ(search.SearchType(), 3);
    EXPECT_TRUE(withId.Text().contains(QStringLiteral("<comicid>5</comicid>")));
}

TEST_F(ComicSearchOnlineTest, FreeTextIssueSearchAndCode170)
{
    TComicIssueSearch search(LogSink());
    search.mSearchQuery = QStringLiteral("Star Pilot 2");
    ASSERT_TRUE(search.SearchOnline(false, true));
    EXPECT_EQ(fake.Envelopes().back().action, QStringLiteral("searchissue"));
    // The free text goes out under its own action and inside a query element, and it is sent
    // whole: the "2" is not split off as an issue number.
    EXPECT_TRUE(LastRequest().contains(QStringLiteral("<query>")));
    EXPECT_TRUE(LastRequest().contains(QStringLiteral("<searchquery>Star Pilot 2</searchquery>")));
    ASSERT_EQ(search.MatchCount(), 2);
    const auto* variant = static_cast<const TIssueMatch*>(search.getMatch(1));
    EXPECT_EQ(variant->mQZSeriesID, 101);
    EXPECT_EQ(variant->mQZComicID, 5003);
    // The display title joins number and extension without a space, 2 and A giving "#2A".
    EXPECT_EQ(variant->GetDisplayTitle(), QStringLiteral("Star Pilot #2A"));

    TComicIssueSearch broad(LogSink());
    broad.mSearchQuery = QStringLiteral("Star Pilot");
    // The same title without an issue number makes the fake answer with code 170.
    EXPECT_FALSE(broad.SearchOnline(false, true));
    EXPECT_EQ(broad.LastErrorCode(), 170);
    EXPECT_EQ(broad.LastError(), ComicSearchText("strIncludeIssueNr"));
    EXPECT_TRUE(Logged(ComicSearchText("strIncludeIssueNr")));
    // For this code the program's own advice takes the place of the server's text, so that text
    // must not show up in the log.
    EXPECT_FALSE(Logged(QStringLiteral("Query too broad")));
}

TEST_F(ComicSearchOnlineTest, EquivalentSearches)
{
    TComicIssueSearch a(LogSink()), b(LogSink());
    a.mTitle = b.mTitle = QStringLiteral("Star");
    a.mSearchQuery = b.mSearchQuery = QStringLiteral("star 2");
    EXPECT_TRUE(a.IsEquivalent(b));
    // With titles and queries still equal, an id on one side alone is enough to make the two
    // searches different.
    b.mQZComicID = 9;
    EXPECT_FALSE(a.IsEquivalent(b));

    TComicSeriesSearch s1(LogSink()), s2(LogSink());
    s1.mSeriesTitle = s2.mSeriesTitle = QStringLiteral("Star");
    EXPECT_TRUE(s1.IsEquivalent(s2));
    s2.mQZSeriesID = 101;
    EXPECT_FALSE(s1.IsEquivalent(s2));

    // Both searches are untouched, so all their fields agree. Without a title that is still no
    // match.
    TComicSearch c1(LogSink()), c2(LogSink());
    EXPECT_FALSE(c1.IsEquivalent(c2)); // no title: never the same
}

// Lists look equivalent searches up by their key: whatever the two
// searches' kinds, equivalent ones must share it.
TEST_F(ComicSearchOnlineTest, EquivalentSearchesShareTheirKey)
{
    // Two titles, two ids and four kinds of search give 16 samples. They include empty titles and
    // zero ids, the values for which a key and a comparison could most easily disagree.
    std::vector<std::unique_ptr<TComicSearch>> samples;
    for (const QString& title : {QString(), QStringLiteral("Star")}) {
        for (const int id : {0, 101}) {
            auto series = std::make_unique<TComicSeriesSearch>(LogSink());
            series->mTitle = title;
            series->mQZSeriesID = id;
            series->mSeriesTitle = QStringLiteral("Star Pilot");
            samples.push_back(std::move(series));
            auto barcode = std::make_unique<TComicBarcodeSearch>(LogSink());
            barcode->mTitle = title;
            barcode->mQZSeriesID = id;
            barcode->mSeriesTitle = QStringLiteral("Star Pilot");
            barcode->mBarcode = QStringLiteral("761941300001");
            samples.push_back(std::move(barcode));
            auto issue = std::make_unique<TComicIssueSearch>(LogSink());
            issue->mTitle = title;
            // In the two issue kinds the id goes into the comic id, in the series and barcode
            // kinds into the series id.
            issue->mQZComicID = id;
            issue->mSearchQuery = QStringLiteral("star 2");
            samples.push_back(std::move(issue));
            auto byId = std::make_unique<TComicIssueByIDSearch>(LogSink());
            byId->mTitle = title;
            byId->mQZComicID = id;
            byId->mComicTitle = QStringLiteral("Star Pilot");
            samples.push_back(std::move(byId));
        }
    }
    // Counts the pairs that were really compared. If no two samples were equivalent, the loop
    // would pass without having tested anything.
    int equivalent = 0;
    // Runs over ordered pairs, so a pair is asked both ways round. An IsEquivalent that answers
    // differently from each side is covered too.
    for (const auto& a : samples)
        for (const auto& b : samples)
            if (a.get() != b.get() && a->IsEquivalent(*b)) {
                ++equivalent;
                EXPECT_EQ(a->EquivalenceKey(), b->EquivalenceKey());
            }
    EXPECT_GT(equivalent, 0);

    // Loaded together, the later of two equivalent searches is refused.
    TSeriesSearchList list(LogSink(), nullptr, QStringLiteral("series"));
    std::vector<std::unique_ptr<TTesselSearch>> loaded;
    // The third search repeats the id of the first while both are still waiting to be added, so
    // the check has to see searches accepted earlier in the same call. Of 101, 102, 101 the first
    // two stay.
    for (const int id : {101, 102, 101}) {
        auto search = std::make_unique<TComicSeriesSearch>(LogSink());
        search->mQZSeriesID = id;
        loaded.push_back(std::move(search));
    }
    list.AddAllUnique(std::move(loaded));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_TRUE(Logged(OnlineText("strSearchExists")));
}

TEST_F(ComicSearchOnlineTest, DetailReplyTypes)
{
    TComicSearch search(LogSink());
    // One search is used for all three replies, so each call must replace the type found before.
    // The upper-case SCRIPT and DETAILS must still be recognised as a detail reply.
    search.DetermineMatchType(QStringLiteral("<comic><SCRIPT>DETAILS</SCRIPT></comic>"));
    EXPECT_EQ(search.MatchType(), ctExact);
    search.DetermineMatchType(QStringLiteral("<matches>No Matches Found</matches>"));
    EXPECT_EQ(search.MatchType(), ctNone);
    // A reply with neither the detail mark nor the text for no matches counts as a list, even when
    // it holds a single match.
    search.DetermineMatchType(QStringLiteral("<matches><match/></matches>"));
    EXPECT_EQ(search.MatchType(), ctMultiple);
}

TEST_F(ComicSearchOnlineTest, SavedListRefusesEquivalentSearchesAndRenewsOldTypeIds)
{
    const QString path = folder.path() + QStringLiteral("/series.xml");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Three saved searches: one with an old type id, a result and a nested issue; one equivalent
    // to it, which has to be refused; and one whose series id is the text "x" instead of a number.
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<searchlist>"
               "<search><id>MORVANEIKVXMLSERIESSEARCH</id><title>Star</title><QZSeriesID>101</QZSeriesID>"
               "<seriestitle>Star Pilot</seriestitle><issuenumber>12</issuenumber><searched>1</searched>"
               "<matchlist><match><id>101</id><title>Star Pilot</title><series_id>101</series_id>"
               "<issuelist><issue><id>101|5001</id><issuenr>1</issuenr></issue></issuelist></match></matchlist></search>"
               "<search><id>KEEP</id><title>Star</title><QZSeriesID>101</QZSeriesID><seriestitle>Star Pilot</seriestitle></search>"
               "<search><id>OTHER</id><title>Comet</title><QZSeriesID>x</QZSeriesID><seriestitle>Comet</seriestitle></search>"
               "</searchlist>");
    // Closing writes out what is still buffered. The list opens the file by its path and would
    // otherwise find it incomplete.
    file.close();
    TSeriesSearchList list(LogSink(), nullptr, QStringLiteral("series"));
    QString error;
    ASSERT_TRUE(list.LoadFromXml(path, error)) << error.toStdString();
    ASSERT_EQ(list.Count(), 2);
    const auto* first = static_cast<const TComicSeriesSearch*>(list.getSearch(0));
    // The saved id named the kind of search and was not unique. Loading gives the search a new one
    // of 32 upper-case hex digits, while "OTHER" further down is kept as it is.
    EXPECT_EQ(first->ID().size(), 32);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(first->ID()).hasMatch());
    EXPECT_EQ(first->mIssueNumber, QStringLiteral("12"));
    ASSERT_EQ(first->MatchCount(), 1);
    // The result's own issues are read back as well, not just the series around them.
    EXPECT_EQ(Series(*first, 0)->GetIssueMatchCount(), 1);
    const auto* second = static_cast<const TComicSeriesSearch*>(list.getSearch(1));
    EXPECT_EQ(second->ID(), QStringLiteral("OTHER"));
    // An id that is not a number becomes 0, and the search is loaded all the same.
    EXPECT_EQ(second->mQZSeriesID, 0);
    EXPECT_TRUE(Logged(QStringLiteral("This search is already in the list.")));
    // The series list builds its file name from the name it is given. The issue list on the next
    // line does not: "x" has no effect there.
    EXPECT_EQ(list.GetXmlFileName(), QStringLiteral("series.xml"));
    EXPECT_EQ(TIssueByIDSearchList(LogSink(), nullptr, QStringLiteral("x")).GetXmlFileName(), QStringLiteral("issuesearches.xml"));
    EXPECT_EQ(TIssueSearchList(LogSink(), nullptr).GetXmlFileName(), QStringLiteral("issuesearches2.xml"));

    // Saved and read back: the free-text search keeps its query and id.
    TIssueSearchList issues(LogSink(), nullptr);
    auto* saved = static_cast<TComicIssueSearch*>(issues.AddNew());
    saved->mSearchQuery = QStringLiteral("star pilot 2");
    saved->mQZComicID = 5002;
    std::unique_ptr<TTesselMatch> result = saved->CreateMatch(LogSink());
    saved->AddMatch(result);
    const QString issuesPath = folder.path() + QStringLiteral("/issues.xml");
    ASSERT_TRUE(issues.SaveToXml(issuesPath, error));
    // Read into a new list, so the values checked below can come from nowhere but the file.
    TIssueSearchList reread(LogSink(), nullptr);
    ASSERT_TRUE(reread.LoadFromXml(issuesPath, error));
    ASSERT_EQ(reread.Count(), 1);
    const auto* back = static_cast<const TComicIssueSearch*>(reread.getSearch(0));
    EXPECT_EQ(back->mSearchQuery, QStringLiteral("star pilot 2"));
    EXPECT_EQ(back->mQZComicID, 5002);
}

TEST_F(ComicSearchOnlineTest, DamagedSavedDetailLeavesTheListAsItWas)
{
    const QString path = folder.path() + QStringLiteral("/damaged.xml");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The outer file is well-formed. The damage sits in the saved detail inside the CDATA block,
    // where issue and issuelist are not closed, so it shows up only when that inner text is parsed
    // in turn.
    file.write("<searchlist><search><id>A</id><seriestitle>Star</seriestitle><matchlist><match><retrieved>1</retrieved>"
               "<matchxml><![CDATA[<issuelist><issue>]]></matchxml></match></matchlist></search></searchlist>");
    file.close();
    TSeriesSearchList list(LogSink(), nullptr, QStringLiteral("series"));
    auto* kept = static_cast<TComicSeriesSearch*>(list.AddNew());
    kept->mSeriesTitle = QStringLiteral("Kept");
    QString error;
    EXPECT_FALSE(list.LoadFromXml(path, error));
    EXPECT_FALSE(error.isEmpty());
    ASSERT_EQ(list.Count(), 1);
    // The same object must still be there. A list that was emptied and then refilled with equal
    // searches would not pass.
    EXPECT_EQ(list.getSearch(0), kept);
}

TEST_F(ComicSearchOnlineTest, SameComicByOnlineIdOrByTitleNumberAndVariant)
{
    TSeriesSearchList list(LogSink(), nullptr, QString());
    TSeriesLookupItem* series = SeriesNamed(QStringLiteral("Star Pilot"));
    TSeriesLookupItem* other = SeriesNamed(QStringLiteral("Comet Tales"));
    // Makes a comic from just the fields the duplicate check looks at. The cases below change one
    // of them at a time against the base comic.
    const auto make = [&](const QString& title, TSeriesLookupItem* s, int number, const QString& extension, int comicID) {
        TComic* comic = root->AddComic();
        comic->MainSection()->SetTitle(title);
        comic->MainSection()->SetSeries(s);
        comic->SetIssueNr(number);
        comic->SetIssueExt(extension);
        comic->SetQZComicID(comicID);
        return comic;
    };
    // The base comic has no online id, so the cases in the table are decided by title, series,
    // number and extension.
    TComic* base = make(QStringLiteral("First Flight"), series, 1, QStringLiteral("A"), 0);
    // Each row holds a comic to compare with the base and the expected answer. The last row is the
    // base itself, because a comic must not be reported as its own duplicate.
    struct TCase {
        const char* name;
        TComic* other;
        bool same;
    };
    TComic* withId = make(QStringLiteral("x"), other, 9, QString(), 77);
    const TCase cases[] = {
        {"titles and series names in other case", make(QStringLiteral("FIRST flight"), SeriesNamed(QStringLiteral("star pilot")), 1, QStringLiteral("A"), 0), true},
        {"extension in other case", make(QStringLiteral("First Flight"), series, 1, QStringLiteral("a"), 0), false},
        {"other number", make(QStringLiteral("First Flight"), series, 2, QStringLiteral("A"), 0), false},
        {"other series", make(QStringLiteral("First Flight"), other, 1, QStringLiteral("A"), 0), false},
        {"no series", make(QStringLiteral("First Flight"), nullptr, 1, QStringLiteral("A"), 0), false},
        {"the same object", base, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(list.IsEquivalentToItem(base, c.other), c.same);
    }
    // This comic and withId differ in title, series and number. The shared online id 77 is enough
    // to make them the same.
    TComic* sameId = make(QStringLiteral("y"), series, 1, QString(), 77);
    EXPECT_TRUE(list.IsEquivalentToItem(sameId, withId));
    // Equal to the base in all that the table tests, so the edition set on the next line alone
    // makes the difference.
    TComic* edition = make(QStringLiteral("First Flight"), series, 1, QStringLiteral("A"), 0);
    edition->SetEdition(static_cast<TSortLookupItem*>(root->EditionList()->GetLookupItemByName(QStringLiteral("Gold"))));
    EXPECT_FALSE(list.IsEquivalentToItem(base, edition));
}

// The index of an add run gives the same first equivalent comic as the
// walk of the list, also after comics join the list's end.
TEST_F(ComicSearchOnlineTest, DuplicateIndexAnswersAsTheWalk)
{
    TSeriesSearchList list(LogSink(), nullptr, QString());
    TSeriesLookupItem* series = SeriesNamed(QStringLiteral("Star Pilot"));
    // A reference to the live list. The comic added later shows up in it without the index being
    // built again.
    TDataRefList& shown = root->FilteredItemList();
    std::vector<TComic*> probes;
    // The remainders mix titles, numbers, series and ids so that some comics match and many do
    // not. For example i = 0 and i = 12 both get id 1000, though their titles are "Issue 0" and
    // "Issue 5".
    for (int i = 0; i < 40; ++i) {
        TComic* comic = AddComic(QStringLiteral("Issue %1").arg(i % 7), i % 5, i % 3 == 0 ? 1000 + i % 4 : 0);
        comic->MainSection()->SetSeries(i % 2 ? series : nullptr);
        probes.push_back(comic);
    }
    TEquivalentItemIndex index(shown);
    // Asks both ways about each probe and compares the answers. It is a lambda so that the same
    // check can run again after the list has grown.
    const auto check = [&]() {
        for (TComic* probe : probes) {
            TDataItem* walked = nullptr;
            // Naming the base class calls its version directly, so the plain walk answers even if
            // the series list has a version of its own.
            list.TTesselSearchList::ExistsInList(probe, shown, walked);
            TDataItem* indexed = nullptr;
            // The candidates are just a preselection and may include the probe itself or comics
            // that are not equivalent, hence the full check. The first hit ends the loop, so the
            // candidates must come in list order to give the same comic as the walk.
            for (TDataItem* candidate : index.Candidates(probe))
                if (candidate != probe && list.IsEquivalentToItem(probe, candidate)) {
                    indexed = candidate;
                    break;
                }
            // When no duplicate exists both pointers are null, so this also catches a hit that one
            // of the two ways invents.
            EXPECT_EQ(indexed, walked);
        }
    };
    check();
    // Has the title, number and series of the comic made with i = 3, but no online id. It joins
    // after the index was made, and the second check asks about old and new comics alike.
    TComic* late = AddComic(QStringLiteral("Issue 3"), 3, 0);
    late->MainSection()->SetSeries(series);
    probes.push_back(late);
    check();
}

TEST_F(ComicSearchOnlineTest, AddingTheSameIssueTwiceInOneRunAsksOnce)
{
    // Covers are switched off because the test is about the question asked, not about pictures.
    ComicPrefs->SetDownloadFrontCoverPref(0);
    ComicPrefs->SetDownloadBackCoverPref(0);
    TIssueByIDSearchList list(LogSink(), nullptr);
    auto* search = static_cast<TComicIssueByIDSearch*>(list.AddNew());
    // Both results stand for comic 5001 and both are selected, so the run meets the same issue
    // twice.
    for (int i = 0; i < 2; ++i) {
        std::unique_ptr<TTesselMatch> owned = search->CreateMatch(LogSink());
        static_cast<TIssueMatch*>(owned.get())->mQZComicID = 5001;
        owned->mSelected = true;
        search->AddMatch(owned);
    }
    int asked = 0;
    // Counts the questions about a comic that is already there and answers no, which turns the
    // second copy down.
    search->SetGUICallBack([&asked](TTesselObject*, TGUISignal signal, bool& answer) {
        if (signal == sgAlreadyInCollection)
            ++asked;
        answer = false;
    });
    TDataRefList added(nullptr, nullptr);
    const int before = root->ItemList()->Count();
    list.DoAddToCollection(false, true, csInCollection, &added);
    // The first result goes in without a question, since the collection does not have it yet. The
    // second then finds the comic just added, so the check must see what the same run has put in.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(added.Count(), 1);
    EXPECT_EQ(root->ItemList()->Count(), before + 1);
    auto* comic = static_cast<TComic*>(added.getItem(0));
    EXPECT_EQ(comic->QZComicID(), 5001);
    EXPECT_EQ(comic->MainSection()->Title(), QStringLiteral("First Flight"));
}

TEST_F(ComicSearchOnlineTest, ResultsOfSeveralSearchesBecomeOneTradePaperbackInIssueOrder)
{
    ComicPrefs->SetDownloadFrontCoverPref(0);
    ComicPrefs->SetDownloadBackCoverPref(0);
    TIssueByIDSearchList list(LogSink(), nullptr);
    const TFakeComicSeries& star = FakeComicSeries().front();
    // Index 3 is issue 10 and index 0 is issue 1. The searches thus stand in the wrong order, and
    // the sections checked below can be right only through sorting.
    for (const int issueIndex : {3, 0}) {
        auto* search = static_cast<TComicIssueByIDSearch*>(list.AddNew());
        std::unique_ptr<TTesselMatch> owned = search->CreateMatch(LogSink());
        // Marked as retrieved and given its detail directly, so each result already holds what the
        // paperback is built from.
        owned->mRetrieved = true;
        owned->mXML = FakeComicDetail(star, star.issues[size_t(issueIndex)], fake.BaseUrl());
        search->AddMatch(owned);
    }
    int added = 0;
    // A comparison gives 1 or 0, so the counter rises by one for each sgAdded and ignores the
    // other signals.
    for (TTesselSearch* search : list.Searches())
        search->SetGUICallBack([&added](TTesselObject*, TGUISignal signal, bool&) { added += signal == sgAdded; });
    const int before = root->ItemList()->Count();
    auto* tpb = dynamic_cast<TComic*>(list.AddAsTPB(csWanted, aeNone));
    ASSERT_NE(tpb, nullptr);
    // Two results make one new comic, yet the signal count below is 2: each search is told that
    // its result was added.
    EXPECT_EQ(root->ItemList()->Count(), before + 1);
    EXPECT_TRUE(tpb->IsTPB());
    EXPECT_EQ(tpb->CollectionStatus(), csWanted);
    EXPECT_EQ(added, 2);
    ASSERT_EQ(tpb->ComicSectionList()->Count(), 2);
    EXPECT_EQ(tpb->ComicSectionList()->getItem(0)->IssueNr(), 1);
    EXPECT_EQ(tpb->ComicSectionList()->getItem(1)->IssueNr(), 10);

    TIssueByIDSearchList empty(LogSink(), nullptr);
    // With no searches in the list there is nothing to put together, so null comes back instead of
    // an empty paperback.
    EXPECT_EQ(empty.AddAsTPB(csInCollection, aeNone), nullptr);
}

TEST_F(ComicSearchOnlineTest, ImagesOfANewComicFollowTheRules)
{
    ComicPrefs->SetDownloadFrontCoverPref(0);
    ComicPrefs->SetDownloadBackCoverPref(0);
    TComicIssueByIDSearch search(LogSink());
    // The search needs the series id for its backdrop check, which looks for the series of the
    // collection that has the same id, set further down.
    search.mQZSeriesID = 101;
    TIssueMatch issue(LogSink());
    issue.mPreviewArtUrl = fake.BaseUrl() + QStringLiteral("/covers/p5001.jpg");
    issue.mSeriesBackdropUrl = fake.BaseUrl() + QStringLiteral("/covers/p5002.jpg");
    TComic* comic = AddComic(QStringLiteral("First Flight"), 1);
    TSeriesLookupItem* series = SeriesNamed(QStringLiteral("Star Pilot"));
    series->SetKvxSeriesID(101);
    comic->MainSection()->SetSeries(series);

    // Preview art off: the comic's preview art goes.
    ComicPrefs->SetDownloadPreviewArtPref(0);
    ComicPrefs->SetDownloadBackdropPref(1);
    // An old picture is put in first. Without it the empty value checked after the update would
    // prove nothing.
    comic->SetPreviewArtFile(QStringLiteral("old.jpg"));
    EXPECT_TRUE(search.shouldDownloadSeriesBackdrop());
    search.UpdateImages(comic, &issue);
    EXPECT_TRUE(comic->GetPreviewArtFile().isEmpty());
    // The backdrop is stored on the series and not on the comic, so the other comics of the series
    // share it.
    EXPECT_FALSE(series->Backdrop().isEmpty());
    // The series has its backdrop now: it is not fetched again.
    EXPECT_FALSE(search.shouldDownloadSeriesBackdrop());

    // The same comic and match again, with one preference changed. Now the preview art is fetched,
    // and the file must really exist.
    ComicPrefs->SetDownloadPreviewArtPref(1);
    search.UpdateImages(comic, &issue);
    EXPECT_FALSE(comic->GetPreviewArtFile().isEmpty());
    EXPECT_TRUE(QFile::exists(comic->GetPreviewArtFile()));
}

TEST_F(ComicSearchOnlineTest, RetrievingAnIssueTakesItsSeriesForTheBackdropCheck)
{
    ComicPrefs->SetDownloadBackdropPref(1);
    TSeriesLookupItem* series = SeriesNamed(QStringLiteral("Star Pilot"));
    ASSERT_NE(series, nullptr);
    series->SetKvxSeriesID(101);
    // The series has a backdrop from the start, so a check that knows the series must answer no.
    series->SetBackdrop(QStringLiteral("backdrop.jpg"));
    TIssueMatch issue(LogSink());
    issue.mQZComicID = 5001;
    issue.mQZSeriesID = 101;

    // A fresh search knows no series until it retrieves one of its issues.
    TComicIssueByIDSearch search(LogSink());
    EXPECT_TRUE(search.shouldDownloadSeriesBackdrop());
    // Hands the ids of the match to the search. The answer below turns from true to false because
    // series 101 can now be found with its backdrop.
    search.BeforeRetrieve(&issue);
    EXPECT_EQ(search.mQZComicID, 5001);
    EXPECT_EQ(search.mQZSeriesID, 101);
    EXPECT_FALSE(search.shouldDownloadSeriesBackdrop());

    // The ids taken over from the match have to be in a copy as well, otherwise the copy would ask
    // for the backdrop again.
    std::unique_ptr<TTesselObject> object = search.Copy(true);
    const auto* copy = dynamic_cast<const TComicIssueByIDSearch*>(object.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->mQZComicID, 5001);
    EXPECT_EQ(copy->mQZSeriesID, 101);
}

TEST_F(ComicSearchOnlineTest, ResultMadeFromCriteriaIsASeriesWithOneIssue)
{
    TComicSeriesSearch search(LogSink());
    int calls = 0;
    // The callback lets the caller fill in a result before it is finished. It runs once for the
    // series and once for its issue, and gets a temporary comic with each.
    search.AddCriteriaMatch([&calls](TTesselSearch*, TTesselMatch* match, TDataItem* item) {
        ++calls;
        EXPECT_NE(item, nullptr);
        if (auto* series = dynamic_cast<TSeriesMatch*>(match))
            series->mTitle = QStringLiteral("Own Series");
    });
    EXPECT_EQ(calls, 2);
    ASSERT_EQ(search.MatchCount(), 1);
    const TSeriesMatch* series = Series(search, 0);
    EXPECT_TRUE(series->mRetrieved);
    EXPECT_TRUE(series->mCanExpand);
    ASSERT_EQ(series->GetIssueMatchCount(), 1);
    const TTesselMatch* issue = series->IssueSearch()->getMatch(0);
    EXPECT_TRUE(issue->mRetrieved);
    EXPECT_FALSE(issue->mCanExpand);
    // The id is made up, as no server gave one. It keeps the usual form of series, bar and comic,
    // with the same value on both sides.
    const QStringList halves = issue->ID().split(QLatin1Char('|'));
    ASSERT_EQ(halves.size(), 2);
    EXPECT_EQ(halves[0], halves[1]);
    // The saved detail carries the mark of a detail reply, so it is later read like one from the
    // server. The name set in the callback has to be in it as well.
    EXPECT_TRUE(issue->mXML.contains(QStringLiteral("<script>details</script>")));
    EXPECT_TRUE(issue->mXML.contains(QStringLiteral("Own Series")));
    // The temporary comic was not left in the collection.
    EXPECT_EQ(root->ItemList()->Count(), 0);
}

TEST_F(ComicSearchOnlineTest, ComicAddedWithoutDetailTakesTheSearchedSeries)
{
    TSeriesLookupItem* linked = SeriesNamed(QStringLiteral("Star Pilot"));
    linked->SetKvxSeriesID(101);
    TComicSeriesSearch byId(LogSink());
    byId.mQZSeriesID = 101;
    // The name does not fit the id on purpose. The comic must get the series linked to 101, which
    // shows that the id is tried before the name.
    byId.mSeriesTitle = QStringLiteral("Something Else");
    auto* comic = dynamic_cast<TComic*>(byId.AddAsNewItem());
    ASSERT_NE(comic, nullptr);
    EXPECT_EQ(comic->MainSection()->Series(), linked);

    TComicSeriesSearch byName(LogSink());
    // No series of the collection has this id, so the name decides.
    byName.mQZSeriesID = 999;
    byName.mSeriesTitle = QStringLiteral("Comet Tales");
    comic = dynamic_cast<TComic*>(byName.AddAsNewItem());
    ASSERT_NE(comic, nullptr);
    ASSERT_NE(comic->MainSection()->Series(), nullptr);
    EXPECT_EQ(comic->MainSection()->Series()->DisplayName(), QStringLiteral("Comet Tales"));

    TComicIssueByIDSearch issue(LogSink());
    issue.mQZComicID = 5001;
    // An issue search hands over its comic id and title. Both are on the new comic although no
    // detail was fetched.
    issue.mComicTitle = QStringLiteral("First Flight");
    comic = dynamic_cast<TComic*>(issue.AddAsNewItem());
    ASSERT_NE(comic, nullptr);
    EXPECT_EQ(comic->QZComicID(), 5001);
    EXPECT_EQ(comic->MainSection()->Title(), QStringLiteral("First Flight"));
}

} // namespace
