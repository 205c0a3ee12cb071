// Searches against the fake database: match lists, exact matches, details
// with covers, the saved list file, and the small rules of matches.
#include "OnlineFixtures.h"
#include "online/OnlineTexts.h"
#include "support/FileBytes.h"
#include "support/ImageBytes.h"
#include "support/QStringPrinter.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>

using namespace ik::test;

namespace {

// Runs single searches and saved lists against the fake database. Most tests build a TTestSearch
// with LogSink(), prepare the reply of the fake, call one operation and then compare the matches,
// the log and the requests the fake received. root supplies the collection items whose title and
// raw id go into the names of stored covers.
class SearchTest : public OnlineTest {
protected:
    TOnlineTestRoot root;
};

TEST_F(SearchTest, MatchListTakesTheListedResultsOnly)
{
    // The second result carries its detail, with a match block of its own
    // inside: that block is part of the detail, not a third result.
    const QString body = QStringLiteral(
        "<matches>"
        "<match><id>11</id><description>Star &amp;amp; Pilot \U0001D518</description></match>"
        "<match><id>12</id><description>Two</description>"
        "<comicinfo><comiclist><comic><match><id>99</id><description>inner</description></match>"
        "<coverfront>%1/f.jpg</coverfront><coverback>%1/b.jpg</coverback><title>Two</title></comic></comiclist></comicinfo>"
        "</match></matches>").arg(fake.BaseUrl());
    fake.Reply("/almanex.php", "search", FakeOnlineServices::ReplyEnvelope(body));
    int searchedSignals = 0;
    TTestSearch search(LogSink(), QStringLiteral("star"));
    // The counter is declared before search and so outlives it, which the capture by reference
    // needs.
    search.SetGUICallBack([&searchedSignals](TTesselObject*, TGUISignal signal, bool&) {
        searchedSignals += signal == sgSearched ? 1 : 0;
    });
    ASSERT_TRUE(search.SearchOnline(false, true));
    EXPECT_EQ(searchedSignals, 1);
    // A reply with a match list gives ctMultiple. The next test gets ctExact from a reply that is
    // itself a detail.
    EXPECT_EQ(search.MatchType(), ctMultiple);
    ASSERT_EQ(search.MatchCount(), 2);
    EXPECT_EQ(search.getMatch(0)->ID(), QStringLiteral("11"));
    // The ampersand is escaped twice in the body, so a single decoding would still leave an
    // entity. The plain character shows that the description is decoded once more. The letter
    // after Pilot lies outside the basic plane and takes two QChars, which must stay together.
    EXPECT_EQ(search.getMatch(0)->mDescription, QStringLiteral("Star & Pilot \U0001D518"));
    // The first result had only an id and a description, so its detail is still to be fetched. The
    // second brought its detail along and counts as retrieved without another request.
    EXPECT_FALSE(search.getMatch(0)->mRetrieved);
    const TTesselMatch* second = search.getMatch(1);
    EXPECT_EQ(second->ID(), QStringLiteral("12"));
    EXPECT_TRUE(second->mRetrieved);
    EXPECT_EQ(second->mFrontCoverUrl, fake.BaseUrl() + QStringLiteral("/f.jpg"));
    // mXML holds the detail from its comicinfo element on, without the match element around it.
    EXPECT_TRUE(second->mXML.startsWith(QStringLiteral("<comicinfo>")));
    EXPECT_TRUE(Logged(QStringLiteral("2 results found.")));
    // The request carried the body and the language.
    const TDecodedEnvelope e = fake.Envelopes().back();
    EXPECT_EQ(e.action, QStringLiteral("search"));
    EXPECT_EQ(e.lang, QStringLiteral("en"));
    EXPECT_TRUE(e.text.contains(QStringLiteral("<query>star</query>")));
}

TEST_F(SearchTest, ExactMatchIsSelectedRetrievedAndItsCoversFetchedOnce)
{
    fake.ServeBytes("/f.jpg", JpegBytes(), "image/jpeg");
    // The search action is answered with a detail instead of a match list, which is what makes the
    // match exact.
    fake.Reply("/almanex.php", "search",
               DetailReply(QStringLiteral("Star Pilot"),
                           QStringLiteral("<coverfront>%1/f.jpg</coverfront>").arg(fake.BaseUrl())));
    TTestSearch search(LogSink(), QStringLiteral("star"));
    // Must be set before SearchOnline, because the cover is fetched as part of the search.
    search.mWantCovers = true;
    ASSERT_TRUE(search.SearchOnline(false, true));
    EXPECT_EQ(search.MatchType(), ctExact);
    ASSERT_EQ(search.MatchCount(), 1);
    const TTesselMatch* match = search.getMatch(0);
    EXPECT_TRUE(match->mSelected);
    EXPECT_TRUE(match->mRetrieved);
    EXPECT_TRUE(match->mXML.contains(QStringLiteral("<script>details</script>")));
    EXPECT_TRUE(QFile::exists(match->mFrontCoverFile));
    // The ikt prefix marks temporary covers: ClearTempFolder removes unused files with it and
    // leaves other names alone.
    EXPECT_TRUE(match->mFrontCoverFile.startsWith(Prefs->TempImageFolder() + QStringLiteral("ikt")));
    EXPECT_TRUE(match->mFrontCoverFile.endsWith(QStringLiteral(".jpg")));
    // The single search goes through selecting and retrieving the match, yet the cover is
    // requested only once.
    EXPECT_EQ(fake.Hits("/f.jpg"), 1);
    EXPECT_TRUE(Logged(QStringLiteral("1 result found: Star Pilot")));
}

TEST_F(SearchTest, FailedSearchesChangeNothingAndSayWhy)
{
    struct Case {
        const char* name;
        TFaultRule fault;
        QString logged;
    };
    // The expected texts come from different places. An error envelope passes on its own message,
    // an HTML page is quoted, and the other failures get a text of the program.
    const std::vector<Case> cases = {
        {"server error", {TFault::ErrorEnvelope, 7, QStringLiteral("Database busy")}, QStringLiteral("Database busy")},
        {"html page", {TFault::HtmlPage}, QStringLiteral("Service unavailable")},
        {"mysql page", {TFault::MysqlPage}, OnlineText("strCouldNotConnectToDB")},
        {"malformed", {TFault::MalformedXml}, QStringLiteral("Unexpected response")},
        // A failed transfer is said in words, its code after them.
        {"404", {TFault::Status, 404}, QStringLiteral("The online database answered with an error (status 404). Error: 404")},
        {"dropped", {TFault::Drop}, QStringLiteral("The online database could not be reached (")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log and the faults outlast a case. An old message could satisfy Logged, and an old
        // fault could answer in place of the new one.
        log.clear();
        fake.ClearFaults();
        fake.Fault("/almanex.php", "search", c.fault);
        TTestSearch search(LogSink(), QStringLiteral("q"));
        EXPECT_FALSE(search.SearchOnline(false, true));
        EXPECT_EQ(search.MatchCount(), 0);
        EXPECT_EQ(search.LastSearchError(), aeSearchError);
        EXPECT_TRUE(Logged(c.logged)) << c.logged.toStdString();
        // No half-read document stays behind, whether the transfer, the envelope or the XML
        // failed.
        EXPECT_EQ(search.XmlDocument(), nullptr);
    }
    // A body that cannot be written sends nothing.
    const size_t before = fake.Envelopes().size();
    TTestSearch empty(LogSink(), QString());
    EXPECT_FALSE(empty.SearchOnline(false, true));
    // The envelope count stays the same, so the empty query was refused before anything was sent.
    EXPECT_EQ(fake.Envelopes().size(), before);
    EXPECT_TRUE(Logged(QStringLiteral("Nothing to search for")));
}

TEST_F(SearchTest, RetrieveMatchLoadsTheDetailAndReportsAFailedOne)
{
    fake.Reply("/almanex.php", "search", MatchListReply({{"5", "Five"}, {"6", "Six"}}));
    // The route answers by id, so one search can have a match that succeeds and one that fails.
    fake.Route("/almanex.php", "detail", [](const TDecodedEnvelope& e) {
        return e.text.contains(QStringLiteral("<id>5</id>"))
            ? DetailReply(QStringLiteral("Five"))
            : FakeOnlineServices::ReplyEnvelope(QString(), true, 9, QStringLiteral("No such item"));
    });
    TTestSearch search(LogSink(), QStringLiteral("q"));
    ASSERT_TRUE(search.SearchOnline(false, true));
    search.RetrieveMatch(search.getMatch(0), true, true, false, true);
    EXPECT_TRUE(search.getMatch(0)->mRetrieved);
    EXPECT_TRUE(search.getMatch(0)->mXML.contains(QStringLiteral("<title>Five</title>")));
    EXPECT_TRUE(Logged(QStringLiteral("Details retrieved")));
    search.RetrieveMatch(search.getMatch(1), true, true, false, true);
    // A failed retrieval shows in three places: the match stays unretrieved, the search holds
    // aeSearchError and the server's message is in the log.
    EXPECT_FALSE(search.getMatch(1)->mRetrieved);
    EXPECT_EQ(search.LastSearchError(), aeSearchError);
    EXPECT_TRUE(Logged(QStringLiteral("No such item")));
}

TEST_F(SearchTest, CoverFileNamesTakeOnlyAKnownImageExtension)
{
    fake.ServeBytes("/cover.php", JpegBytes(), "image/jpeg");
    TTestSearch search(LogSink(), QStringLiteral("q"));
    QString file;
    // The query names a path: none of it may reach the file name.
    ASSERT_TRUE(search.DownloadToTempFile(fake.BaseUrl() + QStringLiteral("/cover.php?f=/../../x.sh"), file));
    // TempImageFolder() ends in a slash, as file names are appended to it directly. absolutePath()
    // therefore gives the folder itself and not its parent, and equal paths mean that the file
    // lies directly in it.
    EXPECT_EQ(QFileInfo(file).absolutePath() + QLatin1Char('/'), QFileInfo(Prefs->TempImageFolder()).absolutePath() + QLatin1Char('/'));
    // The address ends in x.sh and its path in .php. Neither is a known image extension, so the
    // file is named .jpg.
    EXPECT_TRUE(file.endsWith(QStringLiteral(".jpg")));

    TOnlineTestItem* item = root.Add(QStringLiteral("Star Pilot: Year One #1"));
    item->SetRawID(12);
    // The bytes are JPEG but the address says .png. The stored name below follows the address, not
    // the content.
    fake.ServeBytes("/img/front.png", JpegBytes(), "image/jpeg");
    // The third argument works both ways: on entry it may name a file to copy, on return it names
    // the stored cover. Empty, as here, it leaves only the download.
    QString target;
    ASSERT_TRUE(search.DownloadImageForItem(item, fake.BaseUrl() + QStringLiteral("/img/front.png"), target, QLatin1Char('f')));
    // The title loses its spaces, colon and number sign and becomes StarPilotYearOne1. The raw id
    // 12 follows, then an underscore, the letter passed in and the extension, hence
    // StarPilotYearOne112_f.png.
    EXPECT_EQ(target, Prefs->ImageBaseFolder() + QStringLiteral("StarPilotYearOne112_f.png"));
    // A file on disk is copied to the item's name instead of fetched again.
    QString copied = file;
    ASSERT_TRUE(search.DownloadImageForItem(item, fake.BaseUrl() + QStringLiteral("/missing.jpg"), copied, QLatin1Char('b')));
    EXPECT_EQ(copied, Prefs->ImageBaseFolder() + QStringLiteral("StarPilotYearOne112_b.jpg"));
    // No hit on the address shows that the cover came from the local file.
    EXPECT_EQ(fake.Hits("/missing.jpg"), 0);
    // A picture already under the item's name stays when the new one
    // cannot be had, by copy or by download.
    const QByteArray before = ReadFile(copied);
    // With nothing in before, the comparison at the end would also accept a file that had been
    // emptied.
    ASSERT_FALSE(before.isEmpty());
    // Nothing is ever written to this path, and the call below passes no address either, so there
    // is nothing to copy or to download.
    QString gone = folder.path() + QStringLiteral("/gone.jpg");
    EXPECT_FALSE(search.DownloadImageForItem(item, QString(), gone, QLatin1Char('b')));
    QString failed;
    EXPECT_FALSE(search.DownloadImageForItem(item, fake.BaseUrl() + QStringLiteral("/missing.jpg"), failed, QLatin1Char('b')));
    EXPECT_EQ(ReadFile(copied), before);
}

// A cover address answering with a 30,000 x 30,000 PNG of a few kilobytes
// (named .jpg, so it would be converted) is refused before any decoding:
// no file is stored.
TEST_F(SearchTest, ACoverDeclaringAGiantPictureIsNotStored)
{
    // At four bytes a pixel this picture would need about 3.6 GB once decoded, so its size has to
    // be judged from the declared dimensions.
    fake.ServeBytes("/img/huge.jpg", DeclaredSizePng(30000, 30000), "image/jpeg");
    TTestSearch search(LogSink(), QStringLiteral("q"));
    TOnlineTestItem* item = root.Add(QStringLiteral("Star Pilot #2"));
    item->SetRawID(13);
    QString target;
    EXPECT_FALSE(search.DownloadImageForItem(item, fake.BaseUrl() + QStringLiteral("/img/huge.jpg"), target,
                                             QLatin1Char('f')));
    // The caller gets no path for a cover that was not stored.
    EXPECT_TRUE(target.isEmpty());
    // The name that would have been used: StarPilot2 from the title, then the raw id 13.
    EXPECT_FALSE(QFile::exists(Prefs->ImageBaseFolder() + QStringLiteral("StarPilot213_f.jpg")));
}

TEST_F(SearchTest, SavedListRoundTrip)
{
    TTestSearchList list(LogSink());
    // A search without matches does not survive the round trip: two searches go into the list, but
    // the loaded one counts 1.
    auto* unsearched = static_cast<TTestSearch*>(list.AddNew());
    unsearched->mQuery = QStringLiteral("nothing yet");
    auto* search = static_cast<TTestSearch*>(list.AddNew());
    search->SetKVXBarcodeID(41);
    search->SetCreated(1000);
    // Both XML texts are hard to store. The first holds CDATA sections of its own, and the second
    // has the characters that end a CDATA section and a CRLF, which an XML parser would turn into
    // a plain LF unless it was written specially. The id 0 is refused by SetID, so the first match
    // keeps its generated one.
    for (const auto& [id, description, xml] :
         {std::tuple{QStringLiteral("0"), QStringLiteral("A & B"), QStringLiteral("<x><![CDATA[a]]]]><![CDATA[>b]]></x>")},
          std::tuple{QStringLiteral("7"), QStringLiteral("\U0001D518 two"), QStringLiteral("text ]]> end\r\nline")}}) {
        std::unique_ptr<TTesselMatch> match = search->CreateMatch({});
        match->SetID(id);
        match->mDescription = description;
        match->mXML = xml;
        match->mScore = 3;
        match->mSelected = true;
        search->AddMatch(match);
    }
    const QString path = folder.path() + QStringLiteral("/list.xml");
    QString error;
    ASSERT_TRUE(list.SaveToXml(path, error)) << error.toStdString();

    TTestSearchList loaded(LogSink());
    ASSERT_TRUE(loaded.LoadFromXml(path, error));
    ASSERT_EQ(loaded.Count(), 1);
    const TTesselSearch* back = loaded.getSearch(0);
    EXPECT_EQ(back->KVXBarcodeID(), 41);
    // A search whose barcode id was in the file loads clean; the end of this test shows the
    // opposite.
    EXPECT_FALSE(back->Dirty());
    EXPECT_EQ(back->Created(), 1000);
    ASSERT_EQ(back->MatchCount(), 2);
    EXPECT_NE(back->getMatch(0)->ID(), QStringLiteral("0")); // keeps its generated id
    EXPECT_EQ(back->getMatch(0)->mDescription, QStringLiteral("A & B"));
    EXPECT_EQ(back->getMatch(0)->mXML, search->getMatch(0)->mXML);
    EXPECT_EQ(back->getMatch(1)->mXML, QStringLiteral("text ]]> end\r\nline"));
    EXPECT_EQ(back->getMatch(1)->mDescription, QStringLiteral("\U0001D518 two"));
    EXPECT_TRUE(back->getMatch(1)->mSelected);
    EXPECT_EQ(back->getMatch(1)->mScore, 3);

    EXPECT_EQ(loaded.FindByKVXBarcodeID(41), back);
    // A search without a barcode id carries -1, so these two values mean no id and must not find
    // anything.
    for (const int id : {0, -1})
        EXPECT_EQ(loaded.FindByKVXBarcodeID(id), nullptr);
    // A saved search without kvxbarcodeid loads dirty, with -1.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(file.readAll());
    file.close();
    // The element is cut from the text by its exact spelling, which leaves the rest of the file as
    // it was saved.
    text.remove(QStringLiteral("<kvxbarcodeid>41</kvxbarcodeid>"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
    file.close();
    TTestSearchList noBarcode(LogSink());
    ASSERT_TRUE(noBarcode.LoadFromXml(path, error));
    EXPECT_TRUE(noBarcode.getSearch(0)->Dirty());
    EXPECT_EQ(noBarcode.getSearch(0)->KVXBarcodeID(), -1);
}

TEST_F(SearchTest, DamagedListFileIsKeptAsideWithAClearMessage)
{
    const QString path = folder.path() + QStringLiteral("/broken.xml");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The text breaks off inside an element, so it cannot be parsed as XML.
    file.write("<searchlist><search><name>half");
    file.close();
    TTestSearchList list(LogSink());
    // One search is in the list beforehand, so the count afterwards shows that a failed load
    // leaves the contents alone.
    list.AddNew();
    QString error;
    EXPECT_FALSE(list.LoadFromXml(path, error));
    EXPECT_EQ(list.Count(), 1);
    EXPECT_TRUE(error.contains(QStringLiteral("broken.xml.damaged"))) << error.toStdString();
    // The damaged file is moved and not copied: the old name is free again, and the message gives
    // the new one.
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(QFile::exists(path + QStringLiteral(".damaged")));
    // A missing file is no error and changes nothing.
    EXPECT_TRUE(list.LoadFromXml(folder.path() + QStringLiteral("/none.xml"), error));
    EXPECT_EQ(list.Count(), 1);
}

TEST_F(SearchTest, SortByCreatedAndClearTempFolder)
{
    TTestSearchList list(LogSink());
    for (const qint64 created : {5, 30, 10})
        list.AddNew()->SetCreated(created);
    // Sorts the newest first: 5, 30, 10 becomes 30, 10, 5.
    list.SortByCreated();
    EXPECT_EQ(list.getSearch(0)->Created(), 30);
    EXPECT_EQ(list.getSearch(2)->Created(), 5);

    const QString temp = Prefs->TempImageFolder();
    // The folder may not exist yet, and opening a file for writing does not create it.
    QDir().mkpath(temp);
    for (const char* name : {"iktKEEP.jpg", "iktGONE.jpg", "other.jpg"}) {
        QFile f(temp + QString::fromLatin1(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Only the saved list's text decides, not the matches in memory.
    QFile saved(GetLocalDataFolder() + list.GetXmlFileName());
    ASSERT_TRUE(saved.open(QIODevice::WriteOnly));
    // The saved path starts with x/ and not with the temp folder, so a file is kept by its name
    // alone.
    saved.write("<searchlist><frontcoverfile>x/iktKEEP.jpg</frontcoverfile></searchlist>");
    saved.close();
    list.ClearTempFolder();
    EXPECT_TRUE(QFile::exists(temp + QStringLiteral("iktKEEP.jpg")));
    EXPECT_FALSE(QFile::exists(temp + QStringLiteral("iktGONE.jpg")));
    EXPECT_TRUE(QFile::exists(temp + QStringLiteral("other.jpg")));
    // This file lies in the local data folder and not in a folder of this test, so it is removed
    // by hand.
    QFile::remove(saved.fileName());
}

TEST_F(SearchTest, SmallRulesOfMatchesAndSearches)
{
    TTestSearch search(LogSink(), QStringLiteral("q"));
    // The best match: highest score, the earlier on a tie, none below 0.
    for (const int score : {-3, 4, 9, 9, 2}) {
        std::unique_ptr<TTesselMatch> match = search.CreateMatch({});
        match->mScore = score;
        search.AddMatch(match);
    }
    search.CalculateBestMatch();
    // The scores sit at indexes 0 to 4. The two nines are at 2 and 3, and the earlier one wins.
    EXPECT_EQ(search.GetBestMatch(), search.getMatch(2));
    // An id of "0" or empty leaves the old one.
    TTesselMatch* match = search.getMatch(0);
    const QString id = match->ID();
    match->SetID(QStringLiteral("0"));
    match->SetID(QString());
    EXPECT_EQ(match->ID(), id);
    // A match already in the list (same unique id) is refused and freed.
    std::unique_ptr<TTesselObject> copyObject = match->Copy(true);
    // Copy gives a pointer to the base type, while AddMatch wants one to a match. release() hands
    // the object over without deleting it, and the cast holds because a match was copied.
    std::unique_ptr<TTesselMatch> copy(static_cast<TTesselMatch*>(copyObject.release()));
    EXPECT_FALSE(search.AddMatch(copy));
    EXPECT_EQ(copy, nullptr);
    // Once removed (or the list cleared), the same unique id is taken again.
    {
        TTesselMatch* last = search.getMatch(4);
        // The copy has to be made before RemoveMatch, while last is still in the list.
        std::unique_ptr<TTesselObject> again = last->Copy(true);
        std::unique_ptr<TTesselMatch> back(static_cast<TTesselMatch*>(again.release()));
        search.RemoveMatch(last);
        EXPECT_EQ(search.FindMatch(back.get()), nullptr);
        EXPECT_TRUE(search.AddMatch(back));
        EXPECT_EQ(search.MatchCount(), 5);
    }
    // Equal data in two objects: each exists for the other.
    TTesselMatchRefList refs({}, nullptr);
    std::unique_ptr<TTesselObject> twinObject = match->Copy(true);
    auto* twin = static_cast<TTesselMatch*>(twinObject.get());
    refs.Add(match);
    // Exists looks for another object with equal data, so a match that is alone in the list does
    // not find itself.
    EXPECT_FALSE(refs.Exists(match));
    refs.Add(twin);
    EXPECT_TRUE(refs.Exists(match));
    EXPECT_TRUE(refs.Exists(twin));
    // A match block in a detail reply is not read as item data.
    TXmlDocument document;
    ASSERT_TRUE(document.LoadFromString(QStringLiteral("<comicinfo><comiclist><comic><match><id>1</id></match><title>T</title></comic></comiclist></comicinfo>")));
    // The match block must go before the reply is read as an item, or its id and description could
    // be taken for item data.
    search.ModifyResultXmlDocument(document);
    EXPECT_FALSE(document.ToString(false).contains(QStringLiteral("<match>")));
    // The ownership filter counts only in GetShownMatchCount.
    search.getMatch(1)->mAlreadyInCollectionStatus = csInCollection;
    // One of the five matches is marked as owned, so only that one is shown.
    EXPECT_EQ(search.GetShownMatchCount(siOwned), 1);
    EXPECT_EQ(search.getFilteredMatchCount(siOwned), search.getFilteredMatchCount(siAll));
    // A copy of a search holds copies of its matches.
    std::unique_ptr<TTesselObject> searchCopy = search.Copy(true);
    EXPECT_EQ(static_cast<TTesselSearch*>(searchCopy.get())->MatchCount(), search.MatchCount());
    // The copied search has its own match objects, so changing one search leaves the other alone.
    EXPECT_NE(static_cast<TTesselSearch*>(searchCopy.get())->getMatch(0), search.getMatch(0));
    // Keywords: the description as a title.
    TKeywordList keywords;
    match->mDescription = QStringLiteral("Star");
    match->getKeywords(keywords);
    // An ASSERT, because the lines below index the first keyword.
    ASSERT_EQ(keywords.size(), 1u);
    EXPECT_EQ(keywords[0].KeywordType, QStringLiteral("title"));
    EXPECT_TRUE(keywords[0].DefaultChecked);
    EXPECT_TRUE(TKeyword{}.DefaultChecked);
}

TEST_F(SearchTest, RetrieveAllSkipsNoneAndRetrievedMatches)
{
    fake.Reply("/almanex.php", "detail", DetailReply(QStringLiteral("D")));
    TTestSearch search(LogSink(), QStringLiteral("q"));
    TTesselMatchRefList list(LogSink(), nullptr);
    for (const char* id : {"[None]", "1", "2"}) {
        std::unique_ptr<TTesselMatch> match = search.CreateMatch({});
        match->SetID(QString::fromLatin1(id));
        // The reference list only borrows the match, and it must be filled first: AddMatch empties
        // the unique_ptr, and get() would then return null.
        list.Add(match.get());
        search.AddMatch(match);
    }
    search.getMatch(2)->mRetrieved = true;
    // Starts with an error so that aeNone afterwards must have been written by RetrieveAll.
    TAddError error = aeSearchError;
    list.RetrieveAll(&search, error);
    EXPECT_EQ(error, aeNone);
    EXPECT_FALSE(search.getMatch(0)->mRetrieved);
    EXPECT_TRUE(search.getMatch(1)->mRetrieved);
    // One request for three matches: the one with the id [None] has nothing to fetch, the last is
    // already retrieved, and only id 1 is asked for.
    EXPECT_EQ(fake.Envelopes().size(), 1u);
}

} // namespace
