// Transfers of the graphical thread run on a worker: the event loop keeps
// running while a slow reply is awaited, and a stop of the running process
// interrupts the transfer. Service bases are pointed at loopback only.
#include "OnlineFixtures.h"
#include "services/BackgroundTransfer.h"

#include <QElapsedTimer>
#include <QTimer>

using namespace ik::test;

namespace {

using BackgroundTransferTest = OnlineTest;

TEST_F(BackgroundTransferTest, TheEventLoopRunsWhileAReplyIsAwaited)
{
    fake.Reply("/almanex.php", "search", MatchListReply({{"1", "One"}}));
    fake.Fault("/almanex.php", "search", {TFault::Slow, 0, QString(), 800});
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(50);
    TTestSearch search(LogSink(), QStringLiteral("q"));
    ASSERT_TRUE(search.SearchOnline(false, true));
    EXPECT_EQ(search.MatchCount(), 1);
    // A blocked thread would have seen no tick at all.
    EXPECT_GE(ticks, 5);
}

TEST_F(BackgroundTransferTest, StoppingTheProcessInterruptsTheTransfer)
{
    fake.Reply("/almanex.php", "search", MatchListReply({{"1", "One"}}));
    fake.Fault("/almanex.php", "search", {TFault::Slow, 0, QString(), 3000});
    TTestSearchList list(LogSink());
    auto* search = static_cast<TTestSearch*>(list.AddNew());
    search->mQuery = QStringLiteral("q");
    // The user presses Cancel a moment after the search started.
    QTimer::singleShot(200, [&list] { list.CancelProcess(); });
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_FALSE(list.Search(false, false, true));
    EXPECT_LT(elapsed.elapsed(), 2500);
    EXPECT_EQ(search->MatchCount(), 0);
    EXPECT_TRUE(list.Cancelled());
    EXPECT_TRUE(Logged(QStringLiteral("Stopped")));
}

TEST_F(BackgroundTransferTest, ASecondRequestOnABusyClientIsRefused)
{
    fake.Reply("/almanex.php", "search", MatchListReply({{"1", "One"}}));
    fake.Fault("/almanex.php", "search", {TFault::Slow, 0, QString(), 600});
    TTestSearch first(LogSink(), QStringLiteral("first"));
    TTestSearch second(LogSink(), QStringLiteral("second"));
    bool secondResult = true;
    // A timer starts another request while the first one waits.
    QTimer::singleShot(100, [&] { secondResult = second.SearchOnline(false, true); });
    EXPECT_TRUE(first.SearchOnline(false, true));
    EXPECT_FALSE(secondResult);
    EXPECT_EQ(fake.Envelopes().size(), 1u);
}

TEST(ServiceBases, OnlyLoopbackReplacesEveryHost)
{
    const QString before = ServiceBase(TServiceHost::AccountService);
    EXPECT_FALSE(SetAllServiceBasesToLoopback(QStringLiteral("http://example.com:8080")));
    EXPECT_FALSE(SetAllServiceBasesToLoopback(QStringLiteral("https://192.168.1.5")));
    EXPECT_EQ(ServiceBase(TServiceHost::AccountService), before);
    ASSERT_TRUE(SetAllServiceBasesToLoopback(QStringLiteral("http://127.0.0.1:5555/")));
    for (int host = 0; host < kServiceHostCount; ++host)
        EXPECT_EQ(ServiceBase(static_cast<TServiceHost>(host)), QStringLiteral("http://127.0.0.1:5555"));
    qputenv(kServiceBaseEnvironment, "http://evil.example");
    EXPECT_FALSE(ApplyServiceBaseFromEnvironment());
    qputenv(kServiceBaseEnvironment, "http://localhost:7");
    EXPECT_TRUE(ApplyServiceBaseFromEnvironment());
    EXPECT_EQ(ServiceBase(TServiceHost::CloudService), QStringLiteral("http://localhost:7"));
    qunsetenv(kServiceBaseEnvironment);
    ResetServiceBases();
    EXPECT_EQ(ServiceBase(TServiceHost::AccountService), before);
}

} // namespace
