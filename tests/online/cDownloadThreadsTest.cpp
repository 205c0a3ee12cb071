// The image download threads and the JSON look-up thread against the fake
// services: tries, aborts, delivery on the graphical thread.
#include "OnlineFixtures.h"
#include "online/cAlmanexLookupSearchThread.h"
#include "online/cImageDownloadThread.h"
#include "support/EventWait.h"
#include "support/ImageBytes.h"
#include "support/QStringPrinter.h"

#include <QJsonArray>
#include <QPointer>

using namespace ik::test;

namespace {

using ThreadTest = OnlineTest;

// Delivery crosses threads: the worker fetches the bytes, and the callback runs once this thread's
// event loop gets its turn inside WaitFor.
TEST_F(ThreadTest, ThumbnailArrivesOnTheGraphicalThread)
{
    fake.ServeBytes("/t.jpg", QByteArray("JPEGDATA"), "image/jpeg");
    QByteArray received;
    bool onGui = false;
    // The callback writes to locals by reference. They are declared before the thread, so they are
    // destroyed after it. The third argument, the abort callback, is left empty here.
    TThumbDownloadThread thread(
        fake.BaseUrl() + QStringLiteral("/t.jpg"),
        [&](const QByteArray& bytes, QObject*) {
            received = bytes;
            // Taken inside the callback, because what matters is the thread that delivers, not the
            // one that downloads.
            onGui = QThread::currentThread() == qApp->thread();
        },
        {});
    ASSERT_TRUE(WaitFor([&] { return !received.isEmpty(); }));
    EXPECT_EQ(received, QByteArray("JPEGDATA"));
    EXPECT_TRUE(onGui);
    EXPECT_EQ(thread.Tries(), 1);
}

// A cover address answering with a small file that declares 30,000 x 30,000
// pixels: refused on the worker, nothing reaches the window, no retry.
TEST_F(ThreadTest, APictureDeclaringGiantSizeNeverArrives)
{
    fake.ServeBytes("/bomb.png", DeclaredSizePng(30000, 30000), "image/png");
    int delivered = 0;
    TCoverDownloadThread thread(fake.BaseUrl() + QStringLiteral("/bomb.png"),
                                [&](const QByteArray&, QObject*) { ++delivered; });
    // wait() blocks this thread without running its events, so a delivery would still sit in the
    // queue afterwards. processEvents() lets it run; without that call a count of 0 would prove
    // nothing.
    ASSERT_TRUE(thread.wait(10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(fake.Hits("/bomb.png"), 1);
}

TEST_F(ThreadTest, FailedDownloadsAreTriedThreeTimesThenNothingArrives)
{
    int delivered = 0;
    // No route is served for this address, so each request fails.
    TCoverDownloadThread thread(fake.BaseUrl() + QStringLiteral("/missing.jpg"),
                                [&](const QByteArray&, QObject*) { ++delivered; });
    ASSERT_TRUE(thread.wait(10000));
    QCoreApplication::processEvents();
    // Tries() is the worker's own count and Hits() the server's. Both must be 3, so every try
    // really went out as a request.
    EXPECT_EQ(thread.Tries(), 3);
    EXPECT_EQ(fake.Hits("/missing.jpg"), 3);
    EXPECT_EQ(delivered, 0);

    // An empty address: no request, no callback.
    TCoverDownloadThread none(QString(), [&](const QByteArray&, QObject*) { ++delivered; });
    ASSERT_TRUE(none.wait(5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(none.Tries(), 0);
    // The counter is shared with the first thread, so 0 covers both downloads.
    EXPECT_EQ(delivered, 0);
}

TEST_F(ThreadTest, AbortTellsTheAbortCallbackAndDeliversNothing)
{
    fake.ServeBytes("/slow.jpg", QByteArray("X"), "image/jpeg");
    // The reply is held back 1500 ms. The abort comes after about 100 ms, well inside the first
    // transfer, which is why Tries() stays at 1 below.
    fake.Fault("/slow.jpg", QString(), {TFault::Slow, 0, QString(), 1500});
    int delivered = 0;
    int aborted = 0;
    TThumbDownloadThread thread(
        fake.BaseUrl() + QStringLiteral("/slow.jpg"), [&](const QByteArray&, QObject*) { ++delivered; },
        [&] { ++aborted; });
    QThread::msleep(100);
    thread.Abort();
    // Checked straight after Abort() with no events processed: the abort callback runs inside the
    // call itself, on the caller's thread.
    EXPECT_EQ(aborted, 1);
    ASSERT_TRUE(thread.wait(5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(thread.Tries(), 1);
    // Also after the transfer ended.
    thread.Abort();
    // The abort callback is not a one-time signal: each Abort() runs it again, even when the
    // worker has already finished. Code hooked to it must bear repeated calls.
    EXPECT_EQ(aborted, 2);
}

TEST_F(ThreadTest, MatchThumbnailIsKeptAndHandedToTheList)
{
    fake.ServeBytes("/thumb.jpg", QByteArray("THUMB"), "image/jpeg");
    TTestMatch match{TLogCallback()};
    match.mThumbURL = fake.BaseUrl() + QStringLiteral("/thumb.jpg");
    match.mListIndex = 4;
    // -1 stands for "nothing handed over yet". The match's own list index is 4, so seeing 4 shows
    // that the callback got mListIndex and not a default.
    int index = -1;
    match.LoadImageFromThread([&](const QByteArray&, int listIndex) { index = listIndex; });
    // Checked before any waiting: the flag is up as soon as the load has started, and down again
    // by the time the callback has reported.
    EXPECT_TRUE(match.ThumbDownloading());
    ASSERT_TRUE(WaitFor([&] { return index == 4; }));
    EXPECT_FALSE(match.ThumbDownloading());
    EXPECT_EQ(match.mThumbImageDataString, QByteArray("THUMB"));
    // Bytes at hand are handed over at once, without a request.
    index = -1;
    // The index is tested without WaitFor, so with the bytes already in mThumbImageDataString the
    // callback must run before LoadImageFromThread returns. The hit count stays at 1.
    match.LoadImageFromThread([&](const QByteArray&, int listIndex) { index = listIndex; });
    EXPECT_EQ(index, 4);
    EXPECT_EQ(fake.Hits("/thumb.jpg"), 1);
}

class LookupTest : public OnlineTest {
protected:
    // What the callback saw. "called" separates a look-up that never reported from one that
    // reported without a response, since both leave hadResponse false.
    struct Result {
        bool called = false;
        bool hadResponse = false;
        int code = 0;
        QString message;
        QJsonObject response;
    };
    // Starts a look-up and waits for its end callback.
    Result Run(const QString& path, bool abort = false)
    {
        Result result;
        bool ended = false;
        // U+1D518 lies beyond the BMP: two UTF-16 units in the QString (D835 DD18), four bytes in
        // UTF-8 (F0 9D 94 98). Code handling single units would break it.
        QJsonObject request{{QStringLiteral("name"), QStringLiteral("Stan \U0001D518")}};
        auto* thread = new TAlmanexLookupSearchThread(
            request, fake.BaseUrl() + path,
            [&result](const QJsonObject* response, int code, const QString& message) {
                result.called = true;
                result.hadResponse = response != nullptr;
                // The object is copied, so the result does not depend on the pointer once the
                // callback has returned.
                if (response)
                    result.response = *response;
                result.code = code;
                result.message = message;
            },
            [&ended] { ended = true; });
        if (abort)
            thread->Abort();
        EXPECT_TRUE(WaitFor([&] { return ended; }, 10000));
        // Runs the pending deferred deletes now, so that the finished thread is gone before the
        // next look-up or the end of the test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return result;
    }
};

TEST_F(LookupTest, RepliesAndErrorsReachTheCallback)
{
    fake.ServeJson("/people.json", [](const std::string&) {
        return std::string(R"({"response":{"isError":false},"results":[{"name":"Stan"}]})");
    });
    fake.ServeJson("/error.json", [](const std::string&) {
        return std::string(R"({"response":{"isError":true,"code":404,"message":"No such person"}})");
    });
    fake.ServeJson("/garbage.json", [](const std::string&) { return std::string("<html>not json</html>"); });
    fake.ServeJson("/empty.json", [](const std::string&) { return std::string(); });

    const Result ok = Run(QStringLiteral("/people.json"));
    EXPECT_TRUE(ok.called);
    EXPECT_TRUE(ok.hadResponse);
    // -1 is the code when the reply carries no error.
    EXPECT_EQ(ok.code, -1);
    EXPECT_EQ(ok.response.value(QStringLiteral("results")).toArray().size(), 1);
    // The request went as JSON, characters beyond the BMP kept.
    EXPECT_NE(fake.JsonBodies().front().find("Stan \xF0\x9D\x94\x98"), std::string::npos);

    // An error reported in the JSON still hands over the response object; code and message are
    // taken from its "response" part.
    const Result error = Run(QStringLiteral("/error.json"));
    EXPECT_TRUE(error.hadResponse);
    EXPECT_EQ(error.code, 404);
    EXPECT_EQ(error.message, QStringLiteral("No such person"));

    const Result garbage = Run(QStringLiteral("/garbage.json"));
    EXPECT_TRUE(garbage.called);
    EXPECT_FALSE(garbage.hadResponse);
    EXPECT_FALSE(garbage.message.isEmpty());

    // An empty body gives the same code -1 as a success, so callers have to look at the response
    // pointer to tell the two apart.
    const Result empty = Run(QStringLiteral("/empty.json"));
    EXPECT_TRUE(empty.called);
    EXPECT_FALSE(empty.hadResponse);
    EXPECT_EQ(empty.code, -1);

    // No route exists here, so the 404 is the HTTP status, passed through the same code parameter
    // as the 404 read from the JSON above.
    const Result missing = Run(QStringLiteral("/nothing.json"));
    EXPECT_EQ(missing.code, 404);
}

TEST_F(LookupTest, AbortedLookUpNeverCallsBack)
{
    fake.ServeJson("/slow.json", [](const std::string&) { return std::string(R"({"response":{"isError":false}})"); });
    fake.Fault("/slow.json", QString(), {TFault::Slow, 0, QString(), 800});
    // Run() still expects the end callback. An aborted look-up therefore reports its end, but not
    // a result.
    const Result result = Run(QStringLiteral("/slow.json"), true);
    EXPECT_FALSE(result.called);
}

} // namespace
