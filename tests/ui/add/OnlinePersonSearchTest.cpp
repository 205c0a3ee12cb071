// The pick lists' online person look-up on the online client's look-up
// thread, against a fake search service on 127.0.0.1: replies and errors,
// the reply-size cap, and an abort that hands nothing to the caller while
// the next look-up still answers.
#include "ui/add/OnlinePersonSearch.h"

#include "online/cAlmanexLookupSearchThread.h"
#include "support/EventWait.h"
#include "support/FakePersonSearchServer.h"

#include <gtest/gtest.h>

using namespace ik::test;

namespace {

class OnlinePersonSearchTest : public ::testing::Test {
protected:
    struct TReply {
        bool called = false;
        bool hasResponse = false;
        int code = 0;
        QString message;
        bool ended = false;
    };
    std::unique_ptr<TPersonSearch> Start(const QString& text, TReply& reply)
    {
        return StartPersonSearch(
            QJsonObject{{QStringLiteral("q"), text}}, server.Url(),
            [&reply](const QJsonObject* response, int code, const QString& message) {
                reply.called = true;
                reply.hasResponse = response != nullptr;
                reply.code = code;
                reply.message = message;
            },
            [&reply] { reply.ended = true; });
    }
    void SetUp() override { InstallOnlinePersonSearch(); }
    void TearDown() override { PersonSearchFactory() = {}; }

    FakePersonSearchServer server;
};

TEST_F(OnlinePersonSearchTest, RepliesErrorsAndTheSizeCap)
{
    server.SetAnswer(QStringLiteral("ok"), {{FakePersonSearchServer::Person(1, "A")}, 0, QString(), false, false, 0});
    server.SetAnswer(QStringLiteral("error"), {{}, 404, QStringLiteral("Nothing"), false, false, 0});
    server.SetAnswer(QStringLiteral("broken"), {{}, 0, QString(), true, false, 0});
    const QString huge(int(TAlmanexLookupSearchThread::kMaxReplyBytes) + 1, QLatin1Char('x'));
    server.SetAnswer(QStringLiteral("huge"), {{FakePersonSearchServer::Person(2, huge)}, 0, QString(), false, false, 0});
    const struct {
        const char* text;
        bool hasResponse;
        int code;
        const char* message;
    } cases[] = {{"ok", true, -1, ""},
                 {"error", true, 404, "Nothing"},
                 {"broken", false, -1, "The reply of the look-up is not readable."},
                 {"huge", false, -1, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TReply reply;
        const std::unique_ptr<TPersonSearch> search = Start(QString::fromUtf8(c.text), reply);
        ASSERT_NE(search, nullptr);
        ASSERT_TRUE(WaitFor([&] { return reply.ended; }, 10000));
        EXPECT_TRUE(reply.called);
        EXPECT_EQ(reply.hasResponse, c.hasResponse);
        EXPECT_EQ(reply.code, c.code);
        EXPECT_EQ(reply.message, QString::fromUtf8(c.message));
    }
}

// The pick list aborts the running look-up and starts the next one at once:
// nothing of the aborted one reaches it, not even its end (which would drop
// the new look-up), and the new one answers.
TEST_F(OnlinePersonSearchTest, AnAbortedLookUpReportsNothingAndTheNextAnswers)
{
    server.SetAnswer(QStringLiteral("slow"), {{FakePersonSearchServer::Person(1, "Slow")}, 0, QString(), false, false, 600});
    server.SetAnswer(QStringLiteral("next"), {{FakePersonSearchServer::Person(2, "Next")}, 0, QString(), false, false, 0});
    TReply aborted;
    std::unique_ptr<TPersonSearch> first = Start(QStringLiteral("slow"), aborted);
    first->Abort();
    first.reset();
    TReply next;
    const std::unique_ptr<TPersonSearch> second = Start(QStringLiteral("next"), next);
    ASSERT_TRUE(WaitFor([&] { return next.ended; }));
    EXPECT_TRUE(next.hasResponse);
    WaitFor([] { return false; }, 800);
    EXPECT_FALSE(aborted.called);
    EXPECT_FALSE(aborted.ended);

    // Without the program's look-up installed no look-up starts.
    PersonSearchFactory() = {};
    TReply none;
    EXPECT_EQ(Start(QStringLiteral("next"), none), nullptr);
}

} // namespace
