// The barcode search against the fake database: one and several series,
// unknown codes, the add-on and ISBN forms, the chosen issue's detail, the
// saved form, the typed fields of an unknown barcode and its report.
#include "ComicSearchFixtures.h"
#include "comic/cComicSection.h"
#include "online/cComicBarcodeSearch.h"
#include "support/FakeComicReleases.h"
#include "support/QStringPrinter.h"

using namespace ik::test;

namespace {

class BarcodeSearchTest : public ComicSearchTest {
protected:
    void SetUp() override
    {
        // The base SetUp starts the fake and opens the collection, and the routes are added to it
        // afterwards.
        ComicSearchTest::SetUp();
        InstallComicSearchRoutes(fake);
        InstallComicReleaseRoutes(fake);
    }
    // Gives the text of the latest request, or an empty one when nothing was sent, so a check on
    // it fails normally instead of reading past the end.
    QString LastRequest() { return fake.Envelopes().empty() ? QString() : fake.Envelopes().back().text; }
    static TBarcodeMatch* Result(const TTesselSearch& search)
    {
        // The issues found are not matches of the search itself: they sit inside its first match.
        // Null means that there is no match or that it has another type.
        return search.MatchCount() > 0 ? dynamic_cast<TBarcodeMatch*>(search.getMatch(0)) : nullptr;
    }
};

TEST_F(BarcodeSearchTest, RepliesGiveOneResultHoldingTheIssuesOfEverySeries)
{
    // What one barcode should give. A null title is not compared, while an empty one is: the
    // result over several series must have no title of its own.
    struct TCase {
        const char* barcode;
        int results;
        int issues;
        TTesselMatchType type;
        bool multiSeries;
        int seriesID;
        const char* title;
    };
    // Whatever the number of issues, there is at most one result. 761941300003 finds five issues
    // in more than one series, so its single result has series id 0. 761941300002 finds three
    // issues of one series and keeps that series' id, 202.
    const TCase cases[] = {
        {"761941300001", 1, 1, ctExact, false, 201, "Harbor Lights"},
        {"761941300002", 1, 3, ctMultiple, false, 202, "Tin Soldiers"},
        {"761941300003", 1, 5, ctMultiple, true, 0, ""},
        {"76194130000400111", 1, 1, ctExact, false, 203, "Paper Moons"},
        {"9781234567897", 1, 1, ctExact, false, 204, nullptr},
        {"000000000000", 0, 0, ctNone, false, -1, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.barcode);
        TComicBarcodeSearch search(LogSink());
        search.SetBarcodeCriteria(QString::fromLatin1(c.barcode));
        // An unknown barcode is no failure: the search still returns true, with no matches and the
        // type ctNone.
        ASSERT_TRUE(search.SearchOnline(false, true));
        EXPECT_EQ(search.SearchType(), 5);
        EXPECT_TRUE(LastRequest().contains(QStringLiteral("<barcode>%1</barcode>").arg(QLatin1String(c.barcode))));
        EXPECT_TRUE(LastRequest().contains(QStringLiteral("<allowmultipleseries>1</allowmultipleseries>")));
        EXPECT_TRUE(LastRequest().contains(QStringLiteral("<shortenbarcodesearch>0</shortenbarcodesearch>")));
        ASSERT_EQ(search.MatchCount(), c.results);
        EXPECT_EQ(search.MatchType(), c.type);
        EXPECT_EQ(search.mIsMultiSeriesResult, c.multiSeries);
        EXPECT_EQ(search.getFilteredMatchCount(siAll), c.results);
        // Without a result there is nothing more to look at in this row.
        if (c.results == 0)
            continue;
        const TBarcodeMatch* result = Result(search);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->GetIssueMatchCount(), c.issues);
        EXPECT_EQ(result->mQZSeriesID, c.seriesID);
        if (c.title) {
            EXPECT_EQ(result->mTitle, QString::fromLatin1(c.title));
        }
        EXPECT_FALSE(result->mAllIssuesShowing);
        EXPECT_TRUE(result->mRetrieved);
        EXPECT_TRUE(result->mXML.startsWith(QLatin1String("<serieslist>")));
    }
}

TEST_F(BarcodeSearchTest, TypedBarcodesLoseTheirBlanks)
{
    TComicBarcodeSearch search(LogSink());
    search.SetBarcodeCriteria(QStringLiteral("7 61941 30000 1"));
    // Blanks are removed wherever they stand, and the second text shows that a tab at the end goes
    // as well.
    EXPECT_EQ(search.GetSearchBarcode(), QStringLiteral("761941300001"));
    search.SetBarcodeCriteria(QStringLiteral("978 1 2345 6789 7\t"));
    EXPECT_EQ(search.GetSearchBarcode(), QStringLiteral("9781234567897"));
}

TEST_F(BarcodeSearchTest, TheChosenIssueIsFetchedByItsComicId)
{
    TComicBarcodeSearch search(LogSink());
    search.SetBarcodeCriteria(QStringLiteral("761941300003"));
    ASSERT_TRUE(search.SearchOnline(false, true));
    TKvxXmlStream stream;
    QString error;
    // No issue chosen yet: nothing to ask.
    EXPECT_FALSE(search.BuildDetailRequest(stream, error));
    TBarcodeMatch* result = Result(search);
    ASSERT_NE(result, nullptr);
    TTesselMatch* issue = nullptr;
    // The issues are reached through the issue search inside the result. The one wanted is picked
    // by its comic id, so the test does not depend on the order of the reply.
    for (TTesselMatch* candidate : result->IssueSearch()->Matches())
        if (static_cast<TIssueMatch*>(candidate)->mQZComicID == 7102)
            issue = candidate;
    ASSERT_NE(issue, nullptr);
    // Set before the fetch, because the detail request names the currency. The base fixture
    // restores the person's own.
    ComicPrefs->SetLocalCurrency(QStringLiteral("EUR"));
    search.RetrieveMatch(issue, false, false, false, false);
    // Fetching the issue copies its comic and series ids to the search. The result covered several
    // series, so 202 can only come from the chosen issue.
    EXPECT_EQ(search.mQZComicID, 7102);
    EXPECT_EQ(search.mQZSeriesID, 202);
    EXPECT_TRUE(LastRequest().contains(QStringLiteral("<currency>EUR</currency>")));
    EXPECT_TRUE(LastRequest().contains(QStringLiteral("<comicid>7102</comicid>")));
}

TEST_F(BarcodeSearchTest, SavedSearchKeepsItsBarcodeButNoComicId)
{
    TComicBarcodeSearch search(LogSink());
    search.SetBarcodeCriteria(QStringLiteral("761941300003"));
    ASSERT_TRUE(search.SearchOnline(false, true));
    // Sets the ids by hand, as if an issue had been chosen, so the saved form has a comic id it
    // could wrongly bring back.
    search.mQZSeriesID = 202;
    search.mQZComicID = 7103;
    search.mSeriesTitle = QStringLiteral("Tin Soldiers");
    TXmlDocument document;
    TXmlElement element = document.CreateDocumentElement(QStringLiteral("search"));
    search.AddToXmlNode(element);

    TComicBarcodeSearch loaded(LogSink());
    // Reads the element while its document is still alive, with no file in between.
    loaded.LoadFromXMLNode(element);
    EXPECT_EQ(loaded.GetSearchBarcode(), QStringLiteral("761941300003"));
    EXPECT_EQ(loaded.mQZSeriesID, 202);
    EXPECT_EQ(loaded.mSeriesTitle, QStringLiteral("Tin Soldiers"));
    EXPECT_TRUE(loaded.mIsMultiSeriesResult);
    // Only a chosen issue gives the comic id: the series id is none.
    EXPECT_EQ(loaded.mQZComicID, -1);
    TDataItem* item = loaded.AddAsNewItem();
    ASSERT_NE(item, nullptr);
    // The missing id reaches the new comic as -1 as well, so it is not linked to a wrong issue.
    EXPECT_EQ(static_cast<TComic*>(item)->QZComicID(), -1);
}

TEST_F(BarcodeSearchTest, EquivalentOnlyWithTheSameBarcode)
{
    TComicBarcodeSearch a(LogSink());
    TComicBarcodeSearch b(LogSink());
    // Two searches without a barcode are not equivalent, although their barcodes are equal.
    EXPECT_FALSE(a.IsEquivalent(b));
    a.SetBarcodeCriteria(QStringLiteral("761941300001"));
    b.SetBarcodeCriteria(QStringLiteral("761941300002"));
    EXPECT_FALSE(a.IsEquivalent(b));
    b.SetBarcodeCriteria(QStringLiteral("761941300001"));
    EXPECT_TRUE(a.IsEquivalent(b));
    EXPECT_EQ(a.GetImageIndex(), 19);
}

TEST_F(BarcodeSearchTest, TypedFieldsMakeTheComicOfAnUnknownBarcode)
{
    struct TCase {
        const char* issueNr;
        int month;
        int year;
        int expectedNr;
        int expectedMonth; // -1: no cover date
    };
    // "12a" is not a whole number and gives issue number 0. A cover date needs both parts: the
    // second row lacks the month and the third the year, so both expect none.
    const TCase cases[] = {{"12", 4, 2015, 12, 4}, {"7", 0, 2015, 7, -1}, {"12a", 4, 0, 0, -1}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.issueNr);
        TComicBarcodeSearch search(LogSink());
        search.SetBarcodeCriteria(QStringLiteral("555000111222"));
        search.mSeriesTitle = QStringLiteral("Lantern Street");
        search.mIssueNr = QString::fromLatin1(c.issueNr);
        search.mIssueExt = QStringLiteral("B");
        search.mVariantDescription = QStringLiteral("Sketch Cover");
        search.mPublicationMonth = c.month;
        search.mPublicationYear = c.year;
        auto* comic = dynamic_cast<TComic*>(search.AddAsNewItem());
        ASSERT_NE(comic, nullptr);
        // The barcode of the search ends up in the comic's ISBN field.
        EXPECT_EQ(comic->ISBN(), QStringLiteral("555000111222"));
        EXPECT_EQ(comic->IssueNr(), c.expectedNr);
        EXPECT_EQ(comic->IssueExt(), QStringLiteral("B"));
        ASSERT_NE(comic->MainSection()->Series(), nullptr);
        EXPECT_EQ(comic->MainSection()->Series()->DisplayName(), QStringLiteral("Lantern Street"));
        ASSERT_NE(comic->Edition(), nullptr);
        EXPECT_EQ(comic->Edition()->DisplayName(), QStringLiteral("Sketch Cover"));
        if (c.expectedMonth < 0) {
            EXPECT_TRUE(comic->PublicationDate().IsEmpty());
        } else {
            EXPECT_EQ(comic->PublicationDate().Month(), c.expectedMonth);
            // Only month and year are typed, so the day stays 0.
            EXPECT_EQ(comic->PublicationDate().Day(), 0);
            ASSERT_NE(comic->PublicationDate().Year(), nullptr);
            EXPECT_EQ(comic->PublicationDate().Year()->GetDisplayString(), QStringLiteral("2015"));
        }
    }
}

TEST_F(BarcodeSearchTest, MissingBarcodeReportTakesTheIdsOfCode201)
{
    // Shared between the route, which records the reports, and the test, which counts them at the
    // end.
    auto received = std::make_shared<TFakeReleaseLog>();
    InstallMissingBarcodeRoute(fake, received);
    struct TCase {
        const char* seriesID;
        int series;
        int comic;
    };
    // With series id 88 the search ends up with series 88 and comic 456. With no series id it gets
    // series 123 and comic 0, so the ids are taken from the reply and not from what was typed.
    for (const TCase& c : {TCase{"88", 88, 456}, TCase{"", 123, 0}}) {
        SCOPED_TRACE(c.seriesID);
        TComicBarcodeSearch search(LogSink());
        search.SetBarcodeCriteria(QStringLiteral("555000111222"));
        search.mCoverURL = QStringLiteral("https://example.invalid/c.jpg");
        TMissingBarcodeReport report;
        report.seriesID = QString::fromLatin1(c.seriesID);
        report.seriesTitle = QStringLiteral("Lantern Street");
        report.issueNr = QStringLiteral("3");
        report.coverMonth = QStringLiteral("4");
        report.coverYear = QStringLiteral("2015");
        QString error;
        EXPECT_TRUE(ReportMissingBarcode(search, report, error)) << error.toStdString();
        EXPECT_EQ(search.mQZSeriesID, c.series);
        EXPECT_EQ(search.mQZComicID, c.comic);
        const QString sent = fake.Envelopes().back().text;
        EXPECT_EQ(fake.Envelopes().back().action, QStringLiteral("missingbarcode"));
        EXPECT_TRUE(sent.contains(QStringLiteral("<barcode>555000111222</barcode>")));
        EXPECT_TRUE(sent.contains(QStringLiteral("<imageurl>https://example.invalid/c.jpg</imageurl>")));
        EXPECT_TRUE(sent.contains(QStringLiteral("<coverdatemonth>4</coverdatemonth>")));
    }
    // One report was recorded for each of the two cases.
    EXPECT_EQ(received->missingBarcodes.size(), 2u);

    // Without an issue number nothing is sent; a failed report says so.
    const size_t sent = fake.Envelopes().size();
    TComicBarcodeSearch search(LogSink());
    search.SetBarcodeCriteria(QStringLiteral("555000111222"));
    TMissingBarcodeReport incomplete;
    incomplete.seriesTitle = QStringLiteral("Lantern Street");
    QString error;
    // A report without an issue number returns true although no request is made, so the result
    // alone does not tell that something was sent. The envelope count does.
    EXPECT_TRUE(ReportMissingBarcode(search, incomplete, error));
    EXPECT_EQ(fake.Envelopes().size(), sent);
    fake.Fault("/almanex.php", QStringLiteral("missingbarcode"), {TFault::ErrorEnvelope, 500, QStringLiteral("Service down"), 0});
    // With the issue number the same report is complete, so this time the request goes out and
    // meets the fault.
    incomplete.issueNr = QStringLiteral("3");
    EXPECT_FALSE(ReportMissingBarcode(search, incomplete, error));
    EXPECT_EQ(error, QStringLiteral("Service down"));
    // A failed report leaves the search's comic id as it was, and the message of the service is
    // handed back in error.
    EXPECT_EQ(search.mQZComicID, -1);
}

} // namespace
