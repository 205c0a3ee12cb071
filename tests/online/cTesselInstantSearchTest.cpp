// Type-ahead suggestions: the request on the wire, the reading of the reply,
// failures, covers and the worker thread, against the fake service.
#include "OnlineFixtures.h"

#include "online/cComicInstantSearch.h"
#include "online/cInstantSearchThread.h"
#include "services/UserMessages.h"
#include "support/EventWait.h"
#include "support/FakeTypeAhead.h"

#include <QElapsedTimer>
#include <thread>

namespace ik::test {
namespace {

// The tests run real requests against a fake suggestion service, which gives canned replies,
// delays or drops chosen by query text, and records the queries it reads. The fake is built on the
// base fixture's HTTP server, so it is made after the base set-up and released before the base
// tear-down.
class InstantSearchTest : public OnlineTest {
protected:
    void SetUp() override
    {
        OnlineTest::SetUp();
        typeAhead = std::make_unique<FakeTypeAhead>(fake);
    }
    void TearDown() override
    {
        // A worker may still be talking to the fake or about to call back, so all of them have to
        // be gone before the service is taken down.
        ASSERT_TRUE(WaitFor([] { return TInstantSearchThread::LiveCount() == 0; }));
        typeAhead.reset();
        OnlineTest::TearDown();
    }
    std::unique_ptr<FakeTypeAhead> typeAhead;
};

// Catches the cover notices posted to the controller.
class TNoticeSink : public QObject {
public:
    // Keeps the number carried by each cover notice and leaves other events to QObject. Posted
    // events are delivered in the thread the sink lives in, so the list needs no lock.
    bool event(QEvent* event) override
    {
        if (event->type() != UserMessageType(WM_INSTANTSEARCHCOVERDOWNLOADFINISHED))
            return QObject::event(event);
        params.push_back(static_cast<int>(static_cast<TUserMessageEvent*>(event)->wParam()));
        return true;
    }
    std::vector<int> params;
};

// What is typed is what the service reads: the query is a URL query value,
// so "&", "#", "+", "?", "%" and letters beyond ASCII arrive unchanged and a
// blank goes out as "%20".
TEST_F(InstantSearchTest, TheTypedTextArrivesAsTyped)
{
    const QStringList typed = {QStringLiteral("spider man"), QStringLiteral("batman & robin"),
                               QStringLiteral("c++"),        QStringLiteral("100%"),
                               QStringLiteral("what?"),      QStringLiteral("#1 a=b"),
                               QStringLiteral("élan 東京")};
    for (const QString& text : typed) {
        TComicInstantSearch request;
        EXPECT_TRUE(request.SearchOnline(InstantSearchUrl(), text, QString())) << text.toStdString();
        ASSERT_FALSE(typeAhead->Queries().empty());
        // This is the query after the service has decoded it; the raw targets below show how it
        // was encoded. Both are needed, since a "+" for a blank could decode to the same text.
        EXPECT_EQ(typeAhead->Queries().back(), text);
    }
    const std::vector<std::string> targets = typeAhead->RawTargets();
    EXPECT_EQ(targets.front(), "/quicksearch.php?query=spider%20man") << "a blank stays %20";
}

TEST_F(InstantSearchTest, TheAdditionalTextFollowsTheTypedText)
{
    TComicInstantSearch request;
    ASSERT_TRUE(request.SearchOnline(InstantSearchUrl(), QStringLiteral("bat"), QStringLiteral("man")));
    // The two texts are joined with nothing between them, so a wanted blank has to be part of one
    // of them.
    EXPECT_EQ(typeAhead->Queries().back(), QStringLiteral("batman"));
    EXPECT_EQ(request.SearchString(), QStringLiteral("bat")) << "the request keeps the typed text alone";
}

TEST_F(InstantSearchTest, SuggestionsAreReadWithTheirFieldsAndPositions)
{
    TComicInstantSearch request;
    ASSERT_TRUE(request.SearchOnline(InstantSearchUrl(), QStringLiteral("batman"), QString()));
    ASSERT_EQ(request.GetResultCount(), 2);
    // Results come back as the base type. The cast holds because a comic search makes comic
    // matches.
    auto* first = static_cast<TComicInstantSearchMatch*>(request.getResult(0));
    EXPECT_EQ(first->QZID(), QStringLiteral("104"));
    EXPECT_EQ(first->mTitle, QStringLiteral("Batman"));
    EXPECT_EQ(first->mPublisher, QStringLiteral("Cowl House"));
    EXPECT_EQ(first->mNrIssues, QStringLiteral("713"));
    EXPECT_EQ(first->mDatePeriod, QStringLiteral("1940 - 2011"));
    EXPECT_EQ(first->CoverURL(), typeAhead->CoverUrl(104));
    EXPECT_EQ(first->MatchIndex(), 0);
    EXPECT_EQ(request.getResult(1)->MatchIndex(), 1);
    // With two results the valid indexes are 0 and 1; one past the end and a negative one both
    // answer null.
    EXPECT_EQ(request.getResult(2), nullptr);
    EXPECT_EQ(request.getResult(-1), nullptr);
    EXPECT_EQ(first->GetValue(TComicInstantSearchMatch::tgDescription).toString(), QStringLiteral("Batman"));
    EXPECT_EQ(first->GetValue(TComicInstantSearchMatch::tgPublisher).toString(), QStringLiteral("Cowl House"));
    EXPECT_EQ(first->GetValue(TComicInstantSearchMatch::tgDatePeriod).toString(), QStringLiteral("1940 - 2011"));
    EXPECT_EQ(first->GetValue(TComicInstantSearchMatch::tgNrIssues).toString(), QStringLiteral("713"));
    // A tag that stands for no field gives an invalid QVariant, which differs from a valid but
    // empty text.
    EXPECT_FALSE(first->GetValue(9).isValid());
    EXPECT_EQ(first->SearchString(), QStringLiteral("Batman"));
}

// Replies the service may send: numbers where texts are expected, missing
// pairs, a reply that is no JSON, one without suggestions, and an element
// that is no object, which ends the reading with what was read.
TEST_F(InstantSearchTest, OddRepliesAreReadAsFarAsTheyGo)
{
    struct TCase {
        const char* name;
        std::string body;
        int count;
    };
    const std::vector<TCase> cases = {{"mixed", kSuggestMixed, 2},
                                      {"not json", kSuggestNotJson, 0},
                                      {"no suggest", kSuggestWithoutSuggest, 0},
                                      {"suggest not an array", R"({"suggest": {"id": 1}})", 0},
                                      {"empty", "", 0}};
    for (const TCase& c : cases) {
        // The case name doubles as the query, so each body is tied to its own request.
        const QString query = QString::fromLatin1(c.name);
        typeAhead->SetBody(query, c.body);
        TComicInstantSearch request;
        // True only says that the transfer worked. A reply that can't be read also answers true,
        // with a count of 0, so callers have to look at the count as well.
        EXPECT_TRUE(request.SearchOnline(InstantSearchUrl(), query, QString())) << c.name;
        EXPECT_EQ(request.GetResultCount(), c.count) << c.name;
    }
    TComicInstantSearch request;
    // Reads the mixed body directly, without a transfer, to look at the fields. Absent pairs
    // become empty texts, and numbers become their digits.
    request.ProcessResults(QByteArray::fromStdString(kSuggestMixed));
    auto* x = static_cast<TComicInstantSearchMatch*>(request.getResult(0));
    EXPECT_EQ(x->QZID(), QStringLiteral("42"));
    EXPECT_EQ(x->mTitle, QStringLiteral("X"));
    EXPECT_EQ(x->mNrIssues, QStringLiteral("12"));
    EXPECT_TRUE(x->mPublisher.isEmpty());
    EXPECT_TRUE(x->mDatePeriod.isEmpty());
    EXPECT_TRUE(x->CoverURL().isEmpty());
    EXPECT_EQ(request.getResult(1)->QZID(), QStringLiteral("7"));

    TComicInstantSearch third;
    third.ProcessResults(R"({"suggest": [{"id": 1}, {"id": 2}, {"id": 3}]})");
    ASSERT_EQ(third.GetResultCount(), 3);
    EXPECT_EQ(third.getResult(2)->MatchIndex(), 2);

    // Numbers as text: whole ones within 64 bits in full, others (beyond
    // 2^63 too, which no cast may reach) in their short form.
    struct TNumber {
        // The first value is 2^53, up to which a double holds each whole number exactly. The
        // second is -2^63, the lowest 64-bit integer. The third, 2^63, is one above the highest,
        // so it falls to the short form with 15 significant digits.
        const char* json;
        const char* text;
    };
    const TNumber numbers[] = {
        {"9007199254740992", "9007199254740992"},
        {"-9223372036854775808", "-9223372036854775808"},
        {"9223372036854775808", "9.22337203685478e+18"},
        {"1e300", "1e+300"},
        {"-1e19", "-1e+19"},
        {"2.5", "2.5"},
    };
    for (const TNumber& n : numbers) {
        TComicInstantSearch search;
        // The number is put in without quotes, so the reader gets a JSON number and has to turn it
        // into text itself.
        search.ProcessResults(QByteArray(R"({"suggest": [{"id": )") + n.json + "}]}");
        ASSERT_EQ(search.GetResultCount(), 1) << n.json;
        EXPECT_EQ(search.getResult(0)->QZID(), QString::fromLatin1(n.text)) << n.json;
    }
}

TEST_F(InstantSearchTest, FailedTransfersAnswerFalseWithoutSuggestions)
{
    // Three ways to fail follow: a dropped request, an error status, and a port where no server
    // answers. Each must answer false, unlike an odd but complete reply.
    typeAhead->SetDrop(QStringLiteral("dropped"));
    TComicInstantSearch dropped;
    EXPECT_FALSE(dropped.SearchOnline(InstantSearchUrl(), QStringLiteral("dropped"), QString()));
    EXPECT_EQ(dropped.GetResultCount(), 0);

    fake.Fault(FakeTypeAhead::kPath, QString(), TFaultRule{TFault::Status, 503, QString(), 0});
    TComicInstantSearch unavailable;
    EXPECT_FALSE(unavailable.SearchOnline(InstantSearchUrl(), QStringLiteral("batman"), QString()));
    EXPECT_EQ(unavailable.GetResultCount(), 0);
    fake.ClearFaults();

    TComicInstantSearch nobody;
    EXPECT_FALSE(nobody.SearchOnline(QStringLiteral("http://127.0.0.1:%1/quicksearch.php")
                                         .arg(FakeHttpServer::UnusedPort()),
                                     QStringLiteral("batman"), QString()));
}

// A cancel from another thread ends a slow request at once, also one whose
// transfer had not started yet.
TEST_F(InstantSearchTest, ACancelInterruptsTheRunningRequest)
{
    // The reply takes 1500 ms and the cancel comes after about 100 ms. The limit of 1000 ms leaves
    // room for a slow machine, yet can't be met by waiting for the reply.
    typeAhead->SetDelay(QStringLiteral("slow"), 1500);
    TComicInstantSearch request;
    QElapsedTimer timer;
    timer.start();
    // SearchOnline blocks this thread, so the cancel has to come from another one. That thread
    // uses the request by reference and is joined while the request still exists.
    std::thread canceller([&request] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        request.CancelSearch();
    });
    EXPECT_FALSE(request.SearchOnline(InstantSearchUrl(), QStringLiteral("slow"), QString()));
    canceller.join();
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_TRUE(request.Cancelled());

    TComicInstantSearch early;
    // The cancel is remembered: a search started afterwards fails at once instead of clearing it.
    early.CancelSearch();
    // Counted here because the slow request above may already have been recorded.
    const std::size_t before = typeAhead->Queries().size();
    EXPECT_FALSE(early.SearchOnline(InstantSearchUrl(), QStringLiteral("batman"), QString()));
    EXPECT_EQ(typeAhead->Queries().size(), before) << "nothing was sent";
}

TEST_F(InstantSearchTest, RequestsAreNumberedByACounter)
{
    TComicInstantSearch a;
    TComicInstantSearch b;
    TComicInstantSearch c;
    // Only the differences are checked, as the counter's start depends on the requests made before
    // this test.
    EXPECT_EQ(b.InternalID(), a.InternalID() + 1);
    EXPECT_EQ(c.InternalID(), b.InternalID() + 1);
}

// A copy fetches its cover and tells its target with its index plus one;
// one without an index tells 0.
TEST_F(InstantSearchTest, ACopyFetchesItsCoverAndPostsItsIndex)
{
    TComicInstantSearch request;
    ASSERT_TRUE(request.SearchOnline(InstantSearchUrl(), QStringLiteral("spider"), QString()));
    ASSERT_EQ(request.GetResultCount(), 2);
    TNoticeSink sink;
    // The copy is of the comic type and takes over the title and the index, so it can be used
    // apart from the request's own list.
    std::unique_ptr<TTesselInstantSearchMatch> second = request.getResult(1)->Copy();
    EXPECT_EQ(second->MatchIndex(), 1);
    EXPECT_EQ(static_cast<TComicInstantSearchMatch*>(second.get())->mTitle, QStringLiteral("The Amazing Spider-Man"));
    second->SetNoticeTarget(&sink);
    second->LoadImages();
    ASSERT_TRUE(WaitFor([&] { return !sink.params.empty(); }));
    // Index 1 is posted as 2. Adding one keeps 0 free for a match that has no place in a list, as
    // the loose one below.
    EXPECT_EQ(sink.params.front(), 2);
    EXPECT_FALSE(second->CoverImageDataString().isEmpty());
    EXPECT_EQ(second->GetValue(TComicInstantSearchMatch::tgCover).toByteArray(), second->CoverImageDataString());
    // Drops the picture data only after the cover field has been compared with it.
    second->ClearImageData();
    EXPECT_TRUE(second->CoverImageDataString().isEmpty());

    TComicInstantSearchMatch loose;
    loose.SetCoverURL(typeAhead->CoverUrl(101));
    loose.SetNoticeTarget(&sink);
    loose.LoadImages();
    // The sink still holds the first notice, so the loose match's notice is the second.
    ASSERT_TRUE(WaitFor([&] { return sink.params.size() == 2; }));
    EXPECT_EQ(sink.params.back(), 0);
}

// Freeing a copy while its cover is still on the way stops the download.
TEST_F(InstantSearchTest, FreeingACopyStopsItsCoverDownload)
{
    // The cover is held back for 3000 ms, so the download is sure to be running when the match
    // goes out of scope.
    fake.Fault("/typeahead/covers/101.jpg", QString(), TFaultRule{TFault::Slow, 0, QString(), 3000});
    TNoticeSink sink;
    QElapsedTimer timer;
    timer.start();
    {
        // The inner block is what frees the match, in the middle of its download.
        TComicInstantSearchMatch match;
        match.SetCoverURL(typeAhead->CoverUrl(101));
        match.SetNoticeTarget(&sink);
        match.LoadImages();
        EXPECT_TRUE(match.CoverLoading());
    }
    // Delivers whatever was posted up to here; without it the list would be empty even if a notice
    // were waiting.
    QCoreApplication::processEvents();
    EXPECT_TRUE(sink.params.empty());
    fake.ClearFaults();
}

// The worker hands over the finished request, then null when it ends; an
// aborted one hands over nothing.
TEST_F(InstantSearchTest, TheWorkerDeliversTheReplyThenItsEnd)
{
    // A null request is noted as -1, which can't be mistaken for a reply without suggestions,
    // noted as 0.
    std::vector<int> calls;
    new TInstantSearchThread(
        QStringLiteral("batman"), QString(),
        [&calls](TTesselInstantSearch* request) { calls.push_back(request ? request->GetResultCount() : -1); },
        std::make_unique<TComicInstantSearch>());
    ASSERT_TRUE(WaitFor([&] { return calls.size() == 2; }));
    // The two suggestions for "batman" come first, then the end.
    EXPECT_EQ(calls, (std::vector<int>{2, -1}));

    typeAhead->SetDelay(QStringLiteral("slow"), 1500);
    std::vector<int> aborted;
    QElapsedTimer timer;
    timer.start();
    // The pointer is kept only to abort the worker, which happens at once, whether or not its
    // transfer has begun.
    auto* thread = new TInstantSearchThread(
        QStringLiteral("slow"), QString(),
        [&aborted](TTesselInstantSearch* request) { aborted.push_back(request ? 1 : 0); },
        std::make_unique<TComicInstantSearch>());
    thread->Abort();
    // An aborted worker makes no call, so its end can only be seen from the live count. Waiting
    // for it also keeps the list alive for as long as the callback might use it.
    ASSERT_TRUE(WaitFor([] { return TInstantSearchThread::LiveCount() == 0; }));
    EXPECT_LT(timer.elapsed(), 1000) << "the abort interrupts the transfer";
    EXPECT_TRUE(aborted.empty());

    // A failed request ends with null alone.
    typeAhead->SetDrop(QStringLiteral("dropped"));
    std::vector<int> failed;
    new TInstantSearchThread(
        QStringLiteral("dropped"), QString(),
        [&failed](TTesselInstantSearch* request) { failed.push_back(request ? 1 : 0); },
        std::make_unique<TComicInstantSearch>());
    // Waiting for the worker to be gone, not just for the first call, makes sure that a second
    // call would be seen. Here 0 stands for null, so one entry means that the end was told once
    // and no request was handed over.
    ASSERT_TRUE(WaitFor([&] { return !failed.empty() && TInstantSearchThread::LiveCount() == 0; }));
    EXPECT_EQ(failed, std::vector<int>{0});
}

} // namespace
} // namespace ik::test
