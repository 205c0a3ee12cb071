// Linking local comics online: the batch-link run and its replies, the
// match search, and the variant search with the relink of a comic.
#include "ComicSearchFixtures.h"
#include "comic/cComicSection.h"
#include "model/cPartialDate.h"
#include "online/cComicSearchLink.h"
#include "services/cComicPrefs.h"
#include "storage/cBookLookups.h"
#include "support/FakeBatchLink.h"
#include "support/QStringPrinter.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QThread>
#include <atomic>

using namespace ik::test;

namespace {

// Gives the tests a fake server with both the comic search and the batch-link routes, and an empty
// link list whose series is Star Pilot. A test fills the list, runs FindMatches, and then checks
// both what the fake was asked and what the list kept.
class BatchLinkTest : public ComicSearchTest {
protected:
    // The base set-up has to run first, because the fake server and the log used below come from
    // it.
    void SetUp() override
    {
        ComicSearchTest::SetUp();
        InstallComicSearchRoutes(fake);
        InstallBatchLinkRoutes(fake, options);
        list = std::make_unique<TComicBatchLinkSearchList>(LogSink(), nullptr);
        list->mSeriesTitle = QStringLiteral("Star Pilot");
    }
    // Puts a comic of the Star Pilot series in the collection. The series is looked up by name in
    // the root's series list, so comics made here share the series that the list searches for.
    TComic* SeriesComic(int number, const QString& ext = QString())
    {
        TComic* comic = AddComic(QStringLiteral("Issue"), number);
        comic->SetIssueExt(ext);
        comic->MainSection()->SetSeries(root->SeriesList()->GetLookupItemByName(QStringLiteral("Star Pilot")));
        return comic;
    }
    // The list makes the search, and the comic's number and extension are then copied into it by
    // SetFromUpdateItem. A search's position in the list later serves as its local id in the
    // requests, so the order of calls matters to tests that name ids.
    TComicBatchLinkSearch* AddSearch(TDataItem* item)
    {
        auto* search = static_cast<TComicBatchLinkSearch*>(list->AddNew());
        search->SetFromUpdateItem(item);
        return search;
    }

    // Shared with the route installed in SetUp, so a test can change a field between two runs and
    // the next reply follows it.
    std::shared_ptr<TFakeBatchLinkOptions> options = std::make_shared<TFakeBatchLinkOptions>();
    std::unique_ptr<TComicBatchLinkSearchList> list;
};

TEST_F(BatchLinkTest, ARunSendsEverySearchOnceInBatchesFromTheEndOfTheList)
{
    // 230 is two full batches of 100 and a rest of 30, which covers both the split and a last
    // batch that is not full.
    for (int i = 0; i < 230; ++i)
        AddSearch(SeriesComic(i + 1));
    ASSERT_TRUE(list->FindMatches());

    ASSERT_EQ(options->requests.size(), 3u);
    // Writes the expected local ids counting down: ids(29, 30) gives "29,28,...,0", and ids(229,
    // 100) ends at 130, just above the 129 that starts the second batch. Together the three lists
    // cover 229 to 0 without gap or overlap.
    const auto ids = [](int from, int down) {
        QStringList out;
        for (int i = from; i > from - down; --i)
            out << QString::number(i);
        return out.join(QLatin1Char(','));
    };
    EXPECT_EQ(options->requests[0], ids(229, 100));
    EXPECT_EQ(options->requests[1], ids(129, 100));
    EXPECT_EQ(options->requests[2], ids(29, 30));
    // Progress counts searches, not requests: 230 and not 3.
    EXPECT_EQ(list->ItemsDone(), 230);
    EXPECT_EQ(list->GetHasMatchCount(), 230);
    for (const TTesselSearch* search : list->Searches())
        EXPECT_TRUE(search->Searched());
    // The comic reader reads no score and no link type.
    EXPECT_EQ(list->getSearch(0)->GetBestMatch()->mScore, 0);
    EXPECT_EQ(list->getSearch(0)->MatchType(), ctNone);
    EXPECT_TRUE(fake.Envelopes().back().text.contains(QStringLiteral("<seriestitle>Star Pilot</seriestitle>")));
}

TEST_F(BatchLinkTest, ThresholdsStayWhenAReplyHasNone)
{
    // The same list is run three times. The first reply has no thresholds and the new list has
    // none either, so the sum is 0; the second sets 10, 20 and 30; the third again has none and
    // must not put them back to 0.
    AddSearch(SeriesComic(1));
    options->thresholds = false;
    ASSERT_TRUE(list->FindMatches());
    EXPECT_EQ(list->Low() + list->Medium() + list->High(), 0);

    options->thresholds = true;
    ASSERT_TRUE(list->FindMatches());
    EXPECT_EQ(list->Low(), 10);
    EXPECT_EQ(list->Medium(), 20);
    EXPECT_EQ(list->High(), 30);

    options->thresholds = false;
    ASSERT_TRUE(list->FindMatches());
    EXPECT_EQ(list->Low(), 10);
    EXPECT_EQ(list->Medium(), 20);
    EXPECT_EQ(list->High(), 30);
}

TEST_F(BatchLinkTest, RepliesAreReadWhateverTheirShape)
{
    // One reply shape for each row. The flags steer the fake's reply, while the last two fields
    // are expectations: whether the series match was filled, and how many matches the first search
    // ends with.
    struct TCase {
        const char* name;
        bool seriesResult;
        bool issuesFirst;
        bool unknownID;
        const char* doubleID;
        bool seriesRetrieved;
        int matchesOfFirst;
    };
    const TCase cases[] = {
        {"plain", true, false, false, "", true, 1},
        // The series comes from the series results even when an issue is
        // the first match of the reply.
        {"issues before series", true, true, false, "", true, 1},
        {"no series results", false, false, false, "", false, 1},
        {"unknown local id", true, false, true, "", true, 1},
        {"two matches for one id", true, false, false, "0", true, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new list for each row, since the matches and the series match of the row before would
        // otherwise count in this one.
        list = std::make_unique<TComicBatchLinkSearchList>(LogSink(), nullptr);
        AddSearch(SeriesComic(1));
        AddSearch(SeriesComic(2));
        options->seriesResult = c.seriesResult;
        options->issuesBeforeSeries = c.issuesFirst;
        // The extra match names a local id that no search has. It has to be dropped without
        // disturbing the others, so both searches still end with one match.
        options->unknownLocalID = c.unknownID;
        options->doubleLocalID = QString::fromLatin1(c.doubleID);
        ASSERT_TRUE(list->FindMatches());
        EXPECT_EQ(list->mSeriesMatch->mRetrieved, c.seriesRetrieved);
        // Without series results the series match stays unretrieved, so its id and title are
        // compared just in the other rows.
        if (c.seriesRetrieved) {
            EXPECT_EQ(list->mSeriesMatch->mQZSeriesID, 101);
            EXPECT_EQ(list->mSeriesMatch->mTitle, QStringLiteral("Star Pilot"));
        }
        // In the last row the reply names local id 0 twice, and both matches go to the first
        // search. GetHasMatchCount still gives 2, because it counts searches that have a match and
        // not the matches.
        EXPECT_EQ(list->getSearch(0)->GetMatchCount(), c.matchesOfFirst);
        EXPECT_EQ(list->getSearch(1)->GetMatchCount(), 1);
        EXPECT_EQ(list->GetHasMatchCount(), 2);
    }
}

TEST_F(BatchLinkTest, AnIssueWithoutNumberIsSentWithAnEmptyNumber)
{
    // kNoIssueNr is a marker inside the program. It must leave as empty text, because the server
    // would take the marker's own value for a real issue number.
    TComic* comic = SeriesComic(kNoIssueNr, QStringLiteral("Special"));
    TComicBatchLinkSearch* search = AddSearch(comic);
    EXPECT_TRUE(search->mIssueNr.isEmpty());
    ASSERT_TRUE(list->FindMatches());
    // The expected text includes the line ends and the order of the elements, so it also pins the
    // layout of a search in the request.
    EXPECT_TRUE(fake.Envelopes().back().text.contains(
        QStringLiteral("<localid>0</localid>\r\n<issuenr></issuenr>\r\n<issueext>Special</issueext>")));
}

TEST_F(BatchLinkTest, AServerErrorStopsTheRunAndIsReported)
{
    // 150 searches need two requests. With the error in the first reply, a single envelope proves
    // that the second batch was not sent.
    for (int i = 0; i < 150; ++i)
        AddSearch(SeriesComic(i + 1));
    fake.Fault("/almanex.php", QStringLiteral("batchlink"), {TFault::ErrorEnvelope, 130, QStringLiteral("Busy")});
    EXPECT_FALSE(list->FindMatches());
    EXPECT_EQ(fake.Envelopes().size(), 1u);
    // The server's text reaches the caller through RunError and the user through the log.
    EXPECT_EQ(list->RunError(), QStringLiteral("Busy"));
    EXPECT_TRUE(Logged(QStringLiteral("Busy")));
    EXPECT_EQ(list->GetHasMatchCount(), 0);
}

TEST_F(BatchLinkTest, ACancelEndsTheRunAfterTheCurrentRequest)
{
    // 250 searches make three batches: 249 to 150, 149 to 50, and 49 to 0.
    for (int i = 0; i < 250; ++i)
        AddSearch(SeriesComic(i + 1));
    // The first reply is kept; the cancel comes while the second is asked.
    std::atomic<int> answered{0};
    // Takes the place of the batch-link reply from SetUp. The counter is atomic because the
    // handler raises it while the run waits for the answer on the graphical thread.
    fake.Route("/almanex.php", QStringLiteral("batchlink"), [&](const TDecodedEnvelope&) {
        if (++answered == 2) {
            // As the progress window's button does, on the graphical thread
            // while the request waits.
            QMetaObject::invokeMethod(qApp, [this] { list->CancelProcess(); }, Qt::QueuedConnection);
            // Holds the second reply back long enough for the queued cancel to run first. Without
            // the pause the reply could arrive before the cancel, and a third request might go
            // out.
            QThread::msleep(300);
        }
        // Each reply names local id 249, which belongs to the first batch, so one search has a
        // match whatever becomes of the second reply.
        return FakeOnlineServices::ReplyEnvelope(QStringLiteral(
            "<comicqueryresults><match><localid>249</localid><id>101|7001</id></match></comicqueryresults>"));
    });
    // A cancel is no failure: the run returns true, leaves no error text and logs none.
    EXPECT_TRUE(list->FindMatches());
    EXPECT_EQ(answered.load(), 2);
    EXPECT_TRUE(list->RunError().isEmpty());
    EXPECT_FALSE(Logged(QStringLiteral("error")));
    EXPECT_EQ(list->GetHasMatchCount(), 1);
    // Search 0 belongs to the third batch, which was not asked, so it must stay open for a later
    // run.
    EXPECT_FALSE(list->getSearch(0)->Searched());
}

TEST_F(BatchLinkTest, SearchesSortInIssueOrder)
{
    // Added out of order on purpose. 10 after 2 shows that numbers compare as numbers, since as
    // text "10" would come first, and "2" before "2a" shows that an empty extension leads.
    const std::pair<int, const char*> issues[] = {{10, ""}, {2, "a"}, {2, ""}, {kNoIssueNr, "1b"}};
    for (const auto& [number, ext] : issues)
        AddSearch(SeriesComic(number, QString::fromLatin1(ext)));
    list->SortByIssue();
    QStringList order;
    for (const TTesselSearch* search : list->Searches()) {
        const auto* s = static_cast<const TComicBatchLinkSearch*>(search);
        order << s->mIssueNr + s->mIssueExt;
    }
    // A numberless issue compares its extension against number and extension.
    EXPECT_EQ(order.join(QLatin1Char(' ')), QStringLiteral("1b 2 2a 10"));
}

TEST_F(BatchLinkTest, MatchSearchTextsAndCriteria)
{
    TComicMatchSearch search(LogSink());
    search.mSeriesTitle = QStringLiteral("Star Pilot");
    search.mIssueNr = QStringLiteral("12");
    search.mIssueExt = QStringLiteral("A");
    // The display mode is a preference that outlives this search, so the old value is kept here
    // and put back after the loop.
    const int display = ComicPrefs->IssueDisplayInt();
    const std::pair<TIssueDisplay, const char*> displays[] = {
        {idNormal, "Star Pilot 12A"}, {idSpace, "Star Pilot 12 A"}, {idDash, "Star Pilot 12-A"}, {idSlash, "Star Pilot 12/A"}};
    for (const auto& [mode, text] : displays) {
        ComicPrefs->SetIssueDisplayInt(mode);
        EXPECT_EQ(search.GetDisplayString(), QString::fromUtf8(text));
    }
    ComicPrefs->SetIssueDisplayInt(display);
    search.mIssueNr.clear();
    // Without a number the extension is left out too, although it is still "A". The space after
    // the series title remains.
    EXPECT_EQ(search.GetDisplayString(), QStringLiteral("Star Pilot "));

    TComicMatchSearch other(LogSink());
    other.mTitle = search.mTitle = QStringLiteral("Star Pilot");
    other.mSeriesTitle = search.mSeriesTitle;
    other.mIssueTitle = search.mIssueTitle = QStringLiteral("Landing");
    other.mIssueNr = search.mIssueNr = QStringLiteral("2");
    search.mIssueExt.clear();
    // Everything but the extension is filled in and equal here, yet two searches with empty
    // extensions do not count as the same. Once both have "A" they do.
    EXPECT_FALSE(search.IsEquivalent(other));
    other.mIssueExt = search.mIssueExt = QStringLiteral("A");
    EXPECT_TRUE(search.IsEquivalent(other));

    // A comic without number keeps the number criterion it had.
    search.SetFromUpdateItem(SeriesComic(kNoIssueNr));
    // SetFromUpdateItem skips the number of a numberless comic, so the "2" set above survives,
    // while the series title is there as before.
    EXPECT_EQ(search.mIssueNr, QStringLiteral("2"));
    EXPECT_EQ(search.mSeriesTitle, QStringLiteral("Star Pilot"));
}

TEST_F(BatchLinkTest, MatchSearchCopyKeepsItsOnlineIds)
{
    TComicMatchSearch search(LogSink());
    search.mQZComicID = 77;
    search.mQZSeriesID = 101;
    search.mSeriesTitle = QStringLiteral("Star Pilot");
    search.mIssueNr = QStringLiteral("12");
    // Copy returns the base type. The cast below also proves that the copy is a match search
    // itself and not some base object without the online ids.
    std::unique_ptr<TTesselObject> object = search.Copy(true);
    const auto* copy = dynamic_cast<const TComicMatchSearch*>(object.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->mQZComicID, 77);
    EXPECT_EQ(copy->mQZSeriesID, 101);
    EXPECT_EQ(copy->mSeriesTitle, QStringLiteral("Star Pilot"));
    EXPECT_EQ(copy->mIssueNr, QStringLiteral("12"));
}

TEST_F(BatchLinkTest, MatchSearchStatusTexts)
{
    // A list of its own, never run, so the searched flag and the matches can be set by hand to
    // reach each text in turn.
    TComicBatchLinkSearchList one(LogSink(), nullptr);
    auto* search = static_cast<TComicBatchLinkSearch*>(one.AddNew());
    EXPECT_EQ(search->getStatusString(siAll), QStringLiteral("Not searched yet"));
    search->SetSearched(true);
    EXPECT_EQ(search->getStatusString(siAll), QStringLiteral("0 matches"));
    // The two matches get different ids, 101|1 and 101|2, so that they are two separate results.
    for (int i = 0; i < 2; ++i) {
        std::unique_ptr<TTesselMatch> match = search->CreateMatch(nullptr);
        match->SetID(QStringLiteral("101|%1").arg(i + 1));
        search->AddMatch(match);
    }
    EXPECT_EQ(search->getStatusString(siAll), QStringLiteral("2 matches, none selected"));
    search->getMatch(1)->SetSelected(true);
    EXPECT_EQ(search->getStatusString(siAll), QStringLiteral("2 matches, one selected"));
}

TEST_F(BatchLinkTest, AddingWithANumberThatIsNoWholeNumberGivesAComicWithoutNumber)
{
    TComicMatchSearch search(LogSink());
    search.mSeriesTitle = QStringLiteral("Comet Tales");
    search.mIssueTitle = QStringLiteral("Tail");
    // "12a" cannot be read as a whole number. Adding must neither throw nor take the 12 from its
    // front: the comic gets no number at all, and the rest of the criteria still arrives.
    search.mIssueNr = QStringLiteral("12a");
    search.mQZComicID = 77;
    TDataItem* item = nullptr;
    EXPECT_NO_THROW(item = search.AddAsNewItem());
    auto* comic = dynamic_cast<TComic*>(item);
    ASSERT_NE(comic, nullptr);
    EXPECT_EQ(comic->IssueNr(), kNoIssueNr);
    EXPECT_EQ(comic->QZComicID(), 77);
    EXPECT_EQ(comic->MainSection()->Title(), QStringLiteral("Tail"));
    ASSERT_NE(comic->MainSection()->Series(), nullptr);
    EXPECT_EQ(comic->MainSection()->Series()->DisplayName(), QStringLiteral("Comet Tales"));

    // The criteria's texts are capitalised as any online data is.
    for (const bool apply : {false, true}) {
        // The method is the same in both passes and just this switch changes, so a difference in
        // the title can come from nothing else.
        Prefs->SetApplyCapitalizationToInfoSources(apply);
        Prefs->SetCapitalizationMethod(cpFirstLetterOfEachWord);
        search.mIssueTitle = QStringLiteral("tail of fire");
        auto* made = dynamic_cast<TComic*>(search.AddAsNewItem());
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->MainSection()->Title(), apply ? QStringLiteral("Tail Of Fire") : QStringLiteral("tail of fire"))
            << apply;
    }
}

// --- Variants ---

class IssueLinkTest : public BatchLinkTest {
protected:
    // A comic that already has online ids, as a relink needs. Its number is fixed at 2 and its
    // series id at 101; the variants differ in comic id and extension.
    TComic* LinkedComic(int comicID, const QString& ext)
    {
        TComic* comic = SeriesComic(2, ext);
        comic->SetQZComicID(comicID);
        comic->SetQZSeriesID(101);
        return comic;
    }
    // Fills a variant search from the comic's ids and number and runs it. The result is checked
    // with EXPECT because ASSERT can only be used in functions that return void.
    std::unique_ptr<TComicIssueLink> Variants(TComic* comic)
    {
        auto search = std::make_unique<TComicIssueLink>(LogSink());
        search->mQZComicID = comic->QZComicID();
        search->mQZSeriesID = comic->QZSeriesID();
        search->mIssueNr = comic->IssueNr();
        search->mSeriesTitle = QStringLiteral("Star Pilot");
        EXPECT_TRUE(search->SearchOnline(false, false));
        return search;
    }
};

TEST_F(IssueLinkTest, TheVariantsOfAnIssueComeWithJpegThumbnails)
{
    // The comic is variant B, yet all three variants come back, with A first. The request names
    // the comic's own id and the reply is not limited to it.
    TComic* comic = LinkedComic(9002, QStringLiteral("B"));
    std::unique_ptr<TComicIssueLink> search = Variants(comic);
    EXPECT_TRUE(fake.Envelopes().back().text.contains(QStringLiteral("<comicid>9002</comicid>")));
    ASSERT_EQ(search->GetMatchCount(), 3);
    const auto* first = dynamic_cast<const TIssueLinkMatch*>(search->getMatch(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->mQZComicID, 9001);
    EXPECT_EQ(first->mIssueExt, QStringLiteral("A"));
    EXPECT_EQ(first->mEdition, QStringLiteral("Newsstand"));
    EXPECT_TRUE(first->mThumbURL.endsWith(QStringLiteral("/covers/v9001.jpg")));
}

TEST_F(IssueLinkTest, RelinkingRewritesTheIdentityAndKeepsWhatTheVariantLacks)
{
    // The variant's detail is read under the add rules.
    ComicPrefs->SetAddRule(TComicRuleField::PriceData, 1);
    // The comic starts as variant A with its own price, date and edition. It is then relinked to B
    // and after that to C, so the second step works on the result of the first.
    TComic* comic = LinkedComic(9001, QStringLiteral("A"));
    comic->SetCoverPrice(25000);
    comic->ReleaseDate().SetExactDate(TDateTime(40000));
    comic->SetEdition(static_cast<TSortLookupItem*>(root->EditionList()->GetLookupItemByName(QStringLiteral("Old"))));
    // The date is compared by its display text, taken before the first relink changes anything.
    const QString release = comic->ReleaseDate().DisplayString();
    std::unique_ptr<TComicIssueLink> search = Variants(comic);

    // B has no release date, price or edition.
    auto* b = dynamic_cast<TIssueMatch*>(search->getMatch(1));
    // The variant search brings no full detail. It has to be retrieved before UpdateItemFromMatch
    // can write it to the comic.
    search->RetrieveMatch(b, true, false, false, false);
    ASSERT_TRUE(b->mRetrieved);
    ASSERT_TRUE(UpdateItemFromMatch(*b, *comic));
    EXPECT_EQ(comic->QZComicID(), 9002);
    EXPECT_EQ(comic->IssueExt(), QStringLiteral("B"));
    EXPECT_EQ(comic->ISBN(), QStringLiteral("71487"));
    EXPECT_EQ(comic->CoverPrice(), 25000);
    EXPECT_EQ(comic->ReleaseDate().DisplayString(), release);
    // Unlike price and release date, the edition does not survive when the variant has none: "Old"
    // described variant A and would be wrong for B.
    EXPECT_EQ(comic->Edition(), nullptr);
    EXPECT_EQ(comic->MainSection()->Credits().Count(), 1);

    // C has all three.
    auto* c = dynamic_cast<TIssueMatch*>(search->getMatch(2));
    search->RetrieveMatch(c, true, false, false, false);
    ASSERT_TRUE(UpdateItemFromMatch(*c, *comic));
    EXPECT_EQ(comic->QZComicID(), 9003);
    // The kept price of 25000 gives way as soon as the variant brings one of its own.
    EXPECT_EQ(comic->CoverPrice(), 49900);
    ASSERT_NE(comic->Edition(), nullptr);
    EXPECT_EQ(comic->Edition()->DisplayName(), QStringLiteral("Direct"));
    EXPECT_NE(comic->ReleaseDate().DisplayString(), release);
}

TEST_F(IssueLinkTest, WithoutOnlineComicIdNoDetailIsAsked)
{
    // The search has no comic id set. The writer must return false and leave the stream empty, so
    // that no half-written request can be sent.
    TComicIssueLink search(LogSink());
    TKvxXmlStream stream;
    QString error;
    EXPECT_FALSE(search.WriteDetailBody(stream, error));
    EXPECT_TRUE(stream.Text().isEmpty());
}

} // namespace
