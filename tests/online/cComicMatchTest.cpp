// The comic results: reading them from replies and saved lists, their
// display texts and image-search parameters, the in-collection marks and
// the order of series and issues with the placeholder rows.
#include "ComicSearchFixtures.h"
#include "comic/cComicSection.h"
#include "support/QStringPrinter.h"

#include <QLocale>

using namespace ik::test;

namespace {

// The caller owns the document, so it can stay alive for as long as the returned element is in
// use. A text that does not parse is recorded as a failure, but the function still returns
// whatever element the document has.
TXmlElement Parse(TXmlDocument& document, const QString& text)
{
    EXPECT_TRUE(document.LoadFromString(text)) << document.ErrorText().toStdString();
    return document.DocumentElement();
}

// The document is gone on return. What the tests check afterwards is therefore what
// LoadExtraMatchFields stored in the issue itself.
std::unique_ptr<TIssueMatch> IssueFrom(const QString& xml)
{
    TXmlDocument document;
    auto issue = std::make_unique<TIssueMatch>(TLogCallback());
    issue->LoadExtraMatchFields(Parse(document, xml));
    return issue;
}

// Sets just the three values that sorting and the placeholder rows need, without going through
// XML. Other fields keep their defaults.
std::unique_ptr<TIssueMatch> Issue(int comicID, int number, const QString& extension = QString())
{
    auto issue = std::make_unique<TIssueMatch>(TLogCallback());
    issue->mQZComicID = comicID;
    issue->mIssueNr = number;
    issue->mIssueExt = extension;
    return issue;
}

class ComicMatchTest : public ComicSearchTest {
protected:
    void SetUp() override
    {
        ComicSearchTest::SetUp();
        // The expected cover dates contain English month names such as "March 2012". With a fixed
        // locale they do not depend on the machine that runs the test.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override
    {
        QLocale::setDefault(QLocale::c());
        ComicSearchTest::TearDown();
    }
};

TEST_F(ComicMatchTest, IssueIdsNumbersAndDatesAreReadAsTheReplyGivesThem)
{
    struct TCase {
        const char* name;
        QString xml;
        int seriesID;
        int comicID;
        QString numberText;
        QString date;
    };
    // The id holds the series and the comic parted by a bar: 123|4567 gives 123 and 4567, and 123
    // alone leaves the comic id at -1 unless an element beside it supplies one. A month of 0 or 13
    // leaves the bare year, and a year of 0 leaves no date even with a valid month.
    const TCase cases[] = {
        {"series and comic id", QStringLiteral("<issue><id>123|4567</id><issuenr>12</issuenr><issueext> A </issueext>"
                                              "<issuedate><year>2012</year><month>3</month></issuedate></issue>"),
         123, 4567, QStringLiteral("#12A"), QStringLiteral("March 2012")},
        {"series id alone, no comic id", QStringLiteral("<issue><id>123</id><issuedate><year>2012</year><month>13</month></issuedate></issue>"),
         123, -1, QString(), QStringLiteral("2012")},
        {"series id alone, comic id beside it",
         QStringLiteral("<issue><id>123</id><qzcomicid>77</qzcomicid><issuedate><year>2012</year><month>0</month></issuedate></issue>"),
         123, 77, QString(), QStringLiteral("2012")},
        {"ids that are no numbers", QStringLiteral("<issue><id>x|y</id><qzseriesid>9</qzseriesid><issuedate><year>0</year><month>3</month></issuedate></issue>"),
         9, -1, QString(), QString()},
        {"no number, an extension", QStringLiteral("<issue><id>1|2</id><issueext>Annual</issueext></issue>"), 1, 2,
         QStringLiteral("Annual"), QString()},
        {"the match block wins", QStringLiteral("<issue><match><id>5|6</id><matchissuenr>7</matchissuenr>"
                                               "<matchissueext>B</matchissueext></match><issuenr>1</issuenr></issue>"),
         5, 6, QStringLiteral("#7B"), QString()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto issue = IssueFrom(c.xml);
        EXPECT_EQ(issue->mQZSeriesID, c.seriesID);
        EXPECT_EQ(issue->mQZComicID, c.comicID);
        // The extension is trimmed and joined to the number, so 12 and " A " give "#12A". Without
        // a number there is no hash sign, just the extension.
        EXPECT_EQ(issue->GetIssueNrStr(), c.numberText);
        EXPECT_EQ(issue->mIssueDate, c.date);
    }
    // With only an extension the display title joins series and extension with a space and has no
    // number sign.
    auto annual = IssueFrom(QStringLiteral("<issue><id>1|2</id><issueext>Annual</issueext></issue>"));
    annual->mSeriesTitle = QStringLiteral("Star Pilot");
    EXPECT_EQ(annual->GetDisplayTitle(), QStringLiteral("Star Pilot Annual"));
}

TEST_F(ComicMatchTest, IssueFlagsTextsAndImageParameters)
{
    // The reply spreads its values over the match block and the elements beside it. The title and
    // barcode come from the block, the series name and the cover flags from outside it, and all
    // must arrive in one result.
    const auto issue = IssueFrom(QStringLiteral(
        "<issue><match><id>10|20</id><barcode>7612</barcode><issuetitle>Night</issuetitle><publishername>North</publishername>"
        "<barcodematch>true</barcodematch></match><series><displayname>Star Pilot</displayname></series>"
        "<issuenr>4</issuenr><issuedate><year>2011</year><month>4</month></issuedate>"
        "<releasedate><date>2011-04-06</date></releasedate><issuefront>Yes</issuefront><issueback>Yes</issueback>"
        "<wraparoundcover boolvalue=\"1\">1</wraparoundcover><isvariant boolvalue=\"1\">1</isvariant>"
        "<iskeycomic listid=\"2\">Major</iskeycomic><nrcredits>5</nrcredits><issueformat>Comic</issueformat></issue>"));
    EXPECT_EQ(issue->mSeriesTitle, QStringLiteral("Star Pilot"));
    EXPECT_EQ(issue->mTitle, QStringLiteral("Night"));
    EXPECT_EQ(issue->mReleaseDate, QStringLiteral("2011-04-06"));
    EXPECT_TRUE(issue->mSelected);
    EXPECT_TRUE(issue->mWrapAroundCover);
    EXPECT_TRUE(issue->mIsVariant);
    EXPECT_EQ(issue->mIsKeyComic, 2);
    EXPECT_EQ(issue->mNrCredits, 5);
    EXPECT_EQ(issue->GetCoverStatus(), QStringLiteral("strCoverBoth"));
    EXPECT_EQ(issue->GetMatchBarcode(), QStringLiteral("7612"));

    TKeywordList keywords;
    // The date read from the reply is overwritten with another form. The year keyword must still
    // be the bare 2011, so the month is not passed on to the search.
    issue->mIssueDate = QStringLiteral("2011-04");
    issue->getKeywords(keywords);
    // An assertion that ends the test, because the lines below index the list and would read past
    // its end if it were shorter.
    ASSERT_EQ(keywords.size(), 4U);
    EXPECT_EQ(keywords[0].KeywordValue, QStringLiteral("Star Pilot"));
    EXPECT_EQ(keywords[1].KeywordValue, QStringLiteral("4"));
    EXPECT_EQ(keywords[2].KeywordValue, QStringLiteral("2011"));
    EXPECT_EQ(keywords[3].KeywordType, QStringLiteral("title"));
    EXPECT_FALSE(keywords[3].DefaultChecked);

    TImageParamList params;
    issue->getNotificationParams(params);
    ASSERT_EQ(params.size(), 6U);
    // The comic id comes first and the series id second, the reverse of their order in the reply's
    // 10|20.
    EXPECT_EQ(params[0].ParamValue, QStringLiteral("20"));
    EXPECT_EQ(params[1].ParamValue, QStringLiteral("10"));
    EXPECT_EQ(params[2].ParamValue, QStringLiteral("7612"));
    EXPECT_EQ(params[4].ParamValue, QStringLiteral("4"));

    struct TCovers {
        bool front, back, preview;
        const char* key;
    };
    // Preview art stands in for a missing front cover: alone it has its own text, and together
    // with a back cover it gives the text for both.
    for (const TCovers& c : {TCovers{false, false, false, "strCoverNone"}, TCovers{true, false, false, "strCoverFront"},
                             TCovers{false, false, true, "strPreviewArt"}, TCovers{false, true, false, "strCoverBack"},
                             TCovers{false, true, true, "strCoverBoth"}}) {
        // One issue serves all rounds, so the three flags are set each time and nothing from the
        // reply or the round before remains.
        issue->mHasFrontCover = c.front;
        issue->mHasBackCover = c.back;
        issue->mHasPreview = c.preview;
        EXPECT_EQ(issue->GetCoverStatus(), QString::fromLatin1(c.key));
    }
}

// A saved result comes back whole, its cover date included.
TEST_F(ComicMatchTest, SavedIssueResultKeepsItsFlagsAndCoverDate)
{
    const auto issue = IssueFrom(QStringLiteral(
        "<issue><id>10|20</id><issuenr>4</issuenr><issueext>B</issueext><issuedate><year>2012</year><month>3</month></issuedate>"
        "<wraparoundcover boolvalue=\"1\">1</wraparoundcover><isvariant boolvalue=\"1\">1</isvariant>"
        "<iskeycomic listid=\"1\">Minor</iskeycomic><previewart>Yes</previewart></issue>"));
    // Set by hand, since the reply only says that there is preview art and gives no address for
    // it.
    issue->mPreviewArtUrl = QStringLiteral("http://127.0.0.1/p.jpg");
    TXmlDocument document;
    TXmlElement element = document.CreateDocumentElement(QStringLiteral("match"));
    issue->AddToXmlNode(element);

    TXmlDocument reread;
    TIssueMatch back{TLogCallback()};
    // The saved node is turned into text and parsed by a second document. This tests what a file
    // would hold, including its escaping, and not only the tree in memory.
    back.LoadFromXMLNode(Parse(reread, document.ToString(false)));
    EXPECT_EQ(back.mQZSeriesID, 10);
    EXPECT_EQ(back.mQZComicID, 20);
    EXPECT_EQ(back.GetIssueNrStr(), QStringLiteral("#4B"));
    // The date is saved and read back as the finished display text, with the month still in it.
    EXPECT_EQ(back.mIssueDate, QStringLiteral("March 2012"));
    EXPECT_TRUE(back.mWrapAroundCover);
    EXPECT_TRUE(back.mIsVariant);
    EXPECT_EQ(back.mIsKeyComic, 1);
    EXPECT_TRUE(back.mHasPreview);
    EXPECT_EQ(back.mPreviewArtUrl, issue->mPreviewArtUrl);
}

TEST_F(ComicMatchTest, SeriesReplyGivesItsIssuesAndAnEmptyListOnePlaceholder)
{
    TXmlDocument document;
    TSeriesMatch series{TLogCallback()};
    // The title is escaped twice. The XML parser turns it into "Star &amp; Pilot", and the reader
    // has to decode it once more to reach "Star & Pilot".
    series.LoadExtraMatchFields(Parse(document, QStringLiteral(
        "<match><title>Star &amp;amp; Pilot</title><publisher>North</publisher><qzseriesid>101</qzseriesid>"
        "<issue_count>x</issue_count><issuelist><issue><id>101|1</id><issuenr>1</issuenr></issue>"
        "<issue><id>101|2</id><issuenr>2</issuenr></issue></issuelist></match>")));
    EXPECT_EQ(series.mTitle, QStringLiteral("Star & Pilot"));
    EXPECT_EQ(series.mPublisher, QStringLiteral("North"));
    EXPECT_EQ(series.mQZSeriesID, 101);
    // A count that is no number becomes 0 even though two issues follow, so the count is not taken
    // from the length of the list.
    EXPECT_EQ(series.mIssueCount, 0);
    ASSERT_EQ(series.GetIssueMatchCount(), 2);
    const auto* first = static_cast<const TIssueMatch*>(series.IssueSearch()->getMatch(0));
    // The issue elements have neither a series title nor a publisher. Both are handed down from
    // the series, with the title already decoded.
    EXPECT_EQ(first->mSeriesTitle, QStringLiteral("Star & Pilot"));
    EXPECT_EQ(first->mPublisher, QStringLiteral("North"));
    // A summary: its detail is fetched when it is added.
    EXPECT_FALSE(first->mRetrieved);
    EXPECT_TRUE(first->mXML.startsWith(QStringLiteral("<issue>"))) << first->mXML.toStdString();

    TXmlDocument emptyDocument;
    TSeriesMatch empty{TLogCallback()};
    // An empty issue list still gives one row. Its empty mXML sets it apart from a real issue, so
    // code that counts rows must not take the number for the number of issues.
    empty.LoadExtraMatchFields(Parse(emptyDocument, QStringLiteral("<match><series_id>7</series_id><issuelist/></match>")));
    ASSERT_EQ(empty.GetIssueMatchCount(), 1);
    EXPECT_TRUE(empty.IssueSearch()->getMatch(0)->mXML.isEmpty());
}

TEST_F(ComicMatchTest, SavedSeriesResultReadsItsIssuesFromTheSavedDetail)
{
    TXmlDocument document;
    TSeriesMatch series{TLogCallback()};
    series.LoadExtraMatchFields(Parse(document, QStringLiteral(
        "<match><title>Star Pilot</title><series_id>101</series_id><issuelist><issue><id>101|1</id></issue>"
        "<issue><id>101|2</id></issue></issuelist></match>")));
    // The issues read above have no numbers, while this detail has them. An issue number of 2
    // after reading back can thus only come from the saved detail.
    series.mXML = QStringLiteral("<issuelist><issue><id>101|1</id><issuenr>1</issuenr></issue>"
                                 "<issue><id>101|2</id><issuenr>2</issuenr></issue></issuelist>");
    series.mRetrieved = true;
    series.mAllIssuesShowing = true;
    TXmlDocument saved;
    TXmlElement element = saved.CreateDocumentElement(QStringLiteral("match"));
    series.AddToXmlNode(element);

    TXmlDocument reread;
    TSeriesMatch back{TLogCallback()};
    back.LoadFromXMLNode(Parse(reread, saved.ToString(false)));
    EXPECT_EQ(back.mTitle, QStringLiteral("Star Pilot"));
    EXPECT_TRUE(back.mAllIssuesShowing);
    ASSERT_EQ(back.GetIssueMatchCount(), 2);
    EXPECT_EQ(static_cast<const TIssueMatch*>(back.IssueSearch()->getMatch(1))->mIssueNr, 2);

    // A damaged saved detail is an error the list load reports.
    TXmlDocument damaged;
    TSeriesMatch broken{TLogCallback()};
    // The broken XML sits in a CDATA section, so the outer document parses well and the error
    // arises only when the saved detail is read. The retrieved flag is set as in the good case
    // above.
    EXPECT_THROW(broken.LoadFromXMLNode(Parse(damaged, QStringLiteral(
                     "<match><retrieved>1</retrieved><matchxml><![CDATA[<issuelist><issue>]]></matchxml></match>"))),
                 std::runtime_error);
}

TEST_F(ComicMatchTest, InCollectionMarksFollowTheCollectionWalk)
{
    // The collection holds one comic with 5001 and two with 5002. For a doubled id the mark goes
    // to the later comic, so the order in which they are added matters here.
    TComic* wanted = AddComic(QStringLiteral("Star Pilot"), 1, 5001, csWanted);
    wanted->SetQZSeriesID(101);
    AddComic(QStringLiteral("Star Pilot"), 2, 5002, csNotInCollection);
    TComic* later = AddComic(QStringLiteral("Star Pilot"), 2, 5002, csNotInCollection);
    // A TPB whose story carries the online id of the issue it holds.
    TComic* tpb = AddComic(QStringLiteral("Collected"), kNoIssueNr, 0, csInCollection);
    auto* story = static_cast<TComicSection*>(tpb->ComicSectionList()->AddNew());
    // The result for 5003 points to the TPB and takes its status, not to the story that has the
    // id.
    story->SetQZComicID(5003);

    // The entries for 5002 and 5004 have the same status, but only the first has an item. The
    // status alone therefore does not tell whether the comic was found.
    const struct {
        int comicID;
        TComic* item;
        TCollectionStatus status;
    } expected[] = {{5001, wanted, csWanted}, {5002, later, csNotInCollection}, {5003, tpb, csInCollection},
                    {5004, nullptr, csNotInCollection}};
    for (const bool withIndex : {false, true}) {
        SCOPED_TRACE(withIndex ? "index" : "walk");
        // The scope is made in the second round only and lasts until that round ends. Marks must
        // come out the same with and without it, and each is also compared with the plain walk.
        std::unique_ptr<TCollectionMarkScope> scope = withIndex ? std::make_unique<TCollectionMarkScope>() : nullptr;
        for (const auto& e : expected) {
            const auto issue = IssueFrom(QStringLiteral("<issue><id>101|%1</id></issue>").arg(e.comicID));
            EXPECT_EQ(issue->mCollectionItem, e.item) << e.comicID;
            EXPECT_EQ(issue->mAlreadyInCollectionStatus, e.status) << e.comicID;
            EXPECT_EQ(ComicInCollectionByWalk(root.get(), e.comicID), e.item);
        }
        TXmlDocument document;
        TSeriesMatch owned{TLogCallback()};
        // The series id 101 was set on the wanted comic above, so a series counts as being in the
        // collection even when that comic is only wanted.
        owned.LoadExtraMatchFields(Parse(document, QStringLiteral("<match><series_id>101</series_id></match>")));
        EXPECT_TRUE(owned.AlreadyInCollection());
        TXmlDocument other;
        TSeriesMatch notOwned{TLogCallback()};
        notOwned.LoadExtraMatchFields(Parse(other, QStringLiteral("<match><series_id>102</series_id></match>")));
        EXPECT_FALSE(notOwned.AlreadyInCollection());
    }
}

TEST_F(ComicMatchTest, IssuesSortByNumberWithTheShowAllRowLastBothWays)
{
    TComicIssueByIDSearch search{TLogCallback()};
    std::unique_ptr<TTesselMatch> issues[] = {Issue(4, 10), Issue(kShowAllIssuesComicID, kNoIssueNr), Issue(3, 2, QStringLiteral("A")),
                                              Issue(1, 1), Issue(2, 2)};
    for (auto& issue : issues)
        search.AddMatch(issue);
    // Reads the matches afresh at each call, so it shows the order after the latest sort. The
    // placeholder is recognised by its special comic id and shown as "all".
    const auto order = [&search]() {
        QStringList texts;
        for (const TTesselMatch* match : search.Matches()) {
            const auto* issue = static_cast<const TIssueMatch*>(match);
            texts << (issue->mQZComicID == kShowAllIssuesComicID ? QStringLiteral("all") : issue->GetIssueNrStr());
        }
        return texts.join(QLatin1Char(' '));
    };
    IssueMatchSortField = 2;
    // Equal numbers are ordered by extension, with none before "A": #2 comes before #2A. Direction
    // -1 turns both parts round, while the placeholder stays at the end.
    IssueMatchSortDirection = 1;
    search.SortMatches();
    EXPECT_EQ(order(), QStringLiteral("#1 #2 #2A #10 all"));
    IssueMatchSortDirection = -1;
    search.SortMatches();
    EXPECT_EQ(order(), QStringLiteral("#10 #2A #2 #1 all"));
    // Fields without an order fall back to the comic id, whatever the direction.
    IssueMatchSortField = 4;
    search.SortMatches();
    EXPECT_EQ(order(), QStringLiteral("#1 #2 #2A #10 all"));
}

TEST_F(ComicMatchTest, SeriesSortWithTheOneListRowFirstBothWays)
{
    TComicSeriesSearch search{TLogCallback()};
    // "Atlas" and "atlas" differ only in case and count as equal titles, which brings out how ties
    // are settled. The row with kOneListSeriesID shows as -345 in the expected orders, and its
    // title and publisher would put it last if it were sorted like the others.
    const struct {
        int id;
        const char* title;
        const char* publisher;
        int issues;
    } rows[] = {{12, "comet", "b", 0}, {kOneListSeriesID, "zz", "z", 0}, {11, "Atlas", "b", 5}, {13, "Bolt", "a", 2},
                {10, "atlas", "b", 1}};
    for (const auto& row : rows) {
        std::unique_ptr<TTesselMatch> match = std::make_unique<TSeriesMatch>(TLogCallback());
        // The list takes the base pointer, so the fields are filled through this second pointer
        // before the match is handed over.
        auto* series = static_cast<TSeriesMatch*>(match.get());
        series->mQZSeriesID = row.id;
        series->mTitle = QString::fromLatin1(row.title);
        series->mPublisher = QString::fromLatin1(row.publisher);
        series->mIssueCount = row.issues;
        search.AddMatch(match);
    }
    const auto order = [&search]() {
        QStringList ids;
        for (const TTesselMatch* match : search.Matches())
            ids << QString::number(static_cast<const TSeriesMatch*>(match)->mQZSeriesID);
        return ids.join(QLatin1Char(' '));
    };
    struct TCase {
        int field;
        int direction;
        const char* expected;
    };
    // The cases build on each other, because one search is sorted again and again. The publisher
    // case expects 11 before 10 as the case before it left them so; moving or removing a case can
    // change what the next one should give.
    const TCase cases[] = {
        {255, 1, "-345 12 11 13 10"}, // no order: the reply's, the switch row first
        {0, 1, "-345 10 11 13 12"},   // titles, equal titles by series id
        {0, -1, "-345 12 13 11 10"},
        {1, 1, "-345 13 11 10 12"},   // publisher, then title; equal titles keep their places
        {2, -1, "-345 11 13 10 12"},  // most issues first
        {3, 1, "-345 10 11 13 12"},   // with issues first, then title
        {3, -1, "-345 12 13 11 10"},
    };
    for (const TCase& c : cases) {
        // The trace number joins both values: field 2 with direction -1 shows as 19, and field 255
        // with direction 1 as 2551.
        SCOPED_TRACE(c.field * 10 + c.direction);
        SeriesMatchSortField = std::uint8_t(c.field);
        SeriesMatchSortDirection = c.direction;
        search.SortMatches();
        EXPECT_EQ(order(), QString::fromLatin1(c.expected));
    }
}

TEST_F(ComicMatchTest, NewFrontCoverIsWrittenIntoTheDetail)
{
    TIssueMatch issue{TLogCallback()};
    issue.mXML = QStringLiteral("<comic><title>x</title><qzcomicid>5</qzcomicid></comic>");
    // The detail has no cover yet, so the element is put in before qzcomicid. The ampersand in the
    // address has to be escaped, or the detail could no longer be parsed, which the load below
    // checks.
    issue.setFrontCover(QStringLiteral("/tmp/f.jpg"), QStringLiteral("http://127.0.0.1/c.jpg?a=1&b=2"));
    EXPECT_EQ(issue.mXML, QStringLiteral("<comic><title>x</title><coverfront>http://127.0.0.1/c.jpg?a=1&amp;b=2</coverfront>"
                                         "<qzcomicid>5</qzcomicid></comic>"));
    TXmlDocument document;
    EXPECT_TRUE(document.LoadFromString(issue.mXML));
    // A second call puts the new address in the same place, directly before qzcomicid. The local
    // path goes into mFrontCoverFile and does not enter the XML.
    issue.setFrontCover(QStringLiteral("/tmp/g.jpg"), QStringLiteral("http://127.0.0.1/g.jpg"));
    EXPECT_TRUE(issue.mXML.contains(QStringLiteral("<coverfront>http://127.0.0.1/g.jpg</coverfront><qzcomicid>")));
    EXPECT_EQ(issue.mFrontCoverFile, QStringLiteral("/tmp/g.jpg"));
    EXPECT_EQ(issue.GetFrontCoverUrl(), QStringLiteral("http://127.0.0.1/g.jpg"));
}

TEST_F(ComicMatchTest, CopiesKeepEveryFieldAndTheIssues)
{
    TXmlDocument document;
    TSeriesMatch series{TLogCallback()};
    series.LoadExtraMatchFields(Parse(document, QStringLiteral(
        "<match><title>Star Pilot</title><series_id>101</series_id><issue_count>4</issue_count>"
        "<issuelist><issue><id>101|1</id><issuenr>1</issuenr><isvariant boolvalue=\"1\">1</isvariant></issue></issuelist></match>")));
    // The copy comes back as the base type, and the cast with its null check proves that it is
    // still a series result.
    const std::unique_ptr<TTesselObject> copy = series.Copy(true);
    const auto* back = dynamic_cast<const TSeriesMatch*>(copy.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->mTitle, QStringLiteral("Star Pilot"));
    EXPECT_EQ(back->mIssueCount, 4);
    ASSERT_EQ(back->GetIssueMatchCount(), 1);
    // The copy must have an issue search of its own. Sharing one would let a change to the
    // original's issues, like those below, show up in the copy.
    EXPECT_NE(back->IssueSearch(), series.IssueSearch());
    const auto* issue = static_cast<const TIssueMatch*>(back->IssueSearch()->getMatch(0));
    EXPECT_TRUE(issue->mIsVariant);
    EXPECT_EQ(issue->mIssueNr, 1);

    std::unique_ptr<TTesselMatch> placeholder = Issue(kShowAllIssuesComicID, kNoIssueNr);
    // The row is handed over with std::move, so the local pointer is empty afterwards and the
    // series owns it.
    series.AddIssueMatch(std::move(placeholder));
    EXPECT_EQ(series.GetIssueMatchCount(), 2);
    // Only the row with the show-all id goes. The count falls from 2 back to 1 and the real issue
    // stays.
    series.RemoveRetrieveAllMatch();
    EXPECT_EQ(series.GetIssueMatchCount(), 1);
}

} // namespace
