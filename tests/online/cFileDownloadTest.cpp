// Background requests, the file download and the connection check.
#include "OnlineFixtures.h"
#include "online/cFileDownload.h"
#include "platform/http/HttpClient.h"
#include "platform/net/InternetConnection.h"
#include "services/cAsyncHTTPThread.h"
#include "support/EventWait.h"
#include "support/FakeCoverSearch.h"

#include <QFile>
#include <QObject>
#include <QTimer>

namespace ik::test {
namespace {

class BackgroundRequestTest : public OnlineTest {
protected:
    // The base fixture goes first, and the routes are then added to its fake server.
    void SetUp() override
    {
        OnlineTest::SetUp();
        InstallCoverSearchRoutes(fake);
    }
    // Handed to the threads as the context of their callbacks. As a fixture member it outlives the
    // threads, which are locals of the tests.
    QObject context;
};

TEST_F(BackgroundRequestTest, ThreeEmptyRepliesAreThreeTriesAndNoCallback)
{
    for (const char* path : {"/customlabellist.php", "/currencylist.php"}) {
        int callbacks = 0;
        bool ended = false;
        // Counters and thread are new for each path. The end callback is the one sign that the
        // worker gave up, as the reply callback stays silent.
        TAsyncHTTPThread thread(fake.BaseUrl() + QString::fromLatin1(path), nullptr, 100, false, false, 3, &context,
                                [&callbacks](const QString&) { ++callbacks; }, [&ended] { ended = true; });
        ASSERT_TRUE(WaitFor([&] { return ended; }));
        EXPECT_EQ(fake.Hits(path), 3) << path;
        EXPECT_EQ(callbacks, 0) << path;
    }
}

TEST_F(BackgroundRequestTest, AbortDuringATryGivesNoCallback)
{
    fake.ServeBytes("/slowlist.php", "<list/>", "text/xml");
    fake.Fault("/slowlist.php", QString(), {TFault::Slow, 0, QString(), 1500});
    int callbacks = 0;
    {
        TAsyncHTTPThread thread(fake.BaseUrl() + QStringLiteral("/slowlist.php"), nullptr, 100, false, false, 3,
                                &context, [&callbacks](const QString&) { ++callbacks; });
        // Waits until the server has counted the request, so the abort falls into a running try
        // and not before it.
        ASSERT_TRUE(WaitFor([&] { return fake.Hits("/slowlist.php") == 1; }));
        thread.Abort();
        // The limit of 1000 ms is shorter than the 1500 ms the reply is held back. The wait can
        // succeed only if the abort cuts the transfer short.
        EXPECT_TRUE(thread.wait(1000)) << "the transfer did not stop";
    }
    // The condition is never true, so this waits the full 1700 ms. That is longer than the
    // held-back reply, so a late callback or a second try would show up in the counts.
    WaitFor([] { return false; }, 1700);
    EXPECT_EQ(callbacks, 0);
    EXPECT_EQ(fake.Hits("/slowlist.php"), 1);
}

TEST_F(BackgroundRequestTest, AReplyQueuedBeforeTheAbortIsDropped)
{
    fake.ServeBytes("/quicklist.php", "<list/>", "text/xml");
    int callbacks = 0;
    TAsyncHTTPThread thread(fake.BaseUrl() + QStringLiteral("/quicklist.php"), nullptr, 100, false, false, 3,
                            &context, [&callbacks](const QString&) { ++callbacks; });
    // The worker queues the reply; the abort comes before the event loop runs.
    ASSERT_TRUE(thread.wait(5000));
    thread.Abort();
    // Gives the event loop 100 ms to reach the queued reply; without this, 0 callbacks would be no
    // evidence that it was dropped.
    WaitFor([] { return false; }, 100);
    EXPECT_EQ(callbacks, 0);
}

class FileDownloadTest : public OnlineTest {
protected:
    void SetUp() override
    {
        OnlineTest::SetUp();
        // The error box is set for the whole class, not for one download, and this one captures
        // the fixture. TearDown has to take it out before the fixture is destroyed.
        TFileDownload::SetErrorBox([this](const QString&, const QString& text) { boxes << text; });
        target = folder.path() + QStringLiteral("/download.bin");
    }
    void TearDown() override
    {
        TFileDownload::SetErrorBox({});
        OnlineTest::TearDown();
    }
    // DownloadFile returns when the transfer is over, so the tests can check the counters right
    // after Run(). Its result is true for the HTTP failures too; success or failure is told by
    // OnDownloadDone and OnDownloadError.
    void Run(const QString& path)
    {
        download.OnProgress = [this](TFileDownload*, int direction, qint64 bytes, int percent, const QString&) {
            directions << direction;
            lastBytes = bytes;
            lastPercent = percent;
        };
        download.OnDownloadDone = [this](TFileDownload*) { ++done; };
        download.OnDownloadError = [this](TFileDownload*) { ++errors; };
        THttpClient client;
        EXPECT_TRUE(download.DownloadFile(client, fake.BaseUrl() + path, target));
    }
    TFileDownload download;
    QString target;
    QStringList boxes;
    QList<int> directions;
    qint64 lastBytes = 0;
    int lastPercent = 0;
    int done = 0;
    int errors = 0;
};

TEST_F(FileDownloadTest, TheReplyGoesIntoTheFileWithReceivingProgress)
{
    const QByteArray bytes(300000, 'x');
    fake.ServeBytes("/files/big.bin", bytes, "application/octet-stream");
    Run(QStringLiteral("/files/big.bin"));
    EXPECT_EQ(done, 1);
    EXPECT_EQ(errors, 0);
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
    ASSERT_FALSE(directions.isEmpty());
    // The progress callback passes a direction with each report. A plain download must not report
    // direction 2.
    EXPECT_FALSE(directions.contains(2));
    EXPECT_EQ(lastBytes, bytes.size());
    EXPECT_EQ(lastPercent, 100);
}

// An error status gives exactly one OnDownloadError and no file. The box is separate: 404 and 503
// show one, 301 shows none although it counts as an error.
TEST_F(FileDownloadTest, HttpFailuresShowABoxExceptAMoveAndAlwaysReportAnError)
{
    struct TCase {
        int status;
        bool box;
    };
    for (const TCase& c : {TCase{301, false}, TCase{404, true}, TCase{503, true}}) {
        // One download object and one target serve all three cases, so whatever the previous case
        // left is cleared first.
        boxes.clear();
        errors = 0;
        done = 0;
        QFile::remove(target);
        const std::string path = "/files/status" + std::to_string(c.status);
        fake.Fault(path, QString(), {TFault::Status, c.status, QString(), 0});
        Run(QString::fromStdString(path));
        EXPECT_EQ(errors, 1) << c.status;
        EXPECT_EQ(done, 0) << c.status;
        EXPECT_EQ(boxes.size(), c.box ? 1 : 0) << c.status;
        EXPECT_FALSE(QFile::exists(target)) << c.status;
        EXPECT_EQ(download.LastErrorCode(), c.status);
    }
}

TEST_F(FileDownloadTest, AnAbortedDownloadReportsNothing)
{
    fake.ServeBytes("/files/slow.bin", QByteArray(1000, 'y'), "application/octet-stream");
    fake.Fault("/files/slow.bin", QString(), {TFault::Slow, 0, QString(), 1500});
    THttpClient client;
    // The timer can fire only because DownloadFile keeps events running while it blocks. At 200 ms
    // it falls well inside the 1500 ms delay. Run() is not used here, because the timer needs the
    // same client as the download.
    QTimer::singleShot(200, [&client] { TFileDownload::Abort(client); });
    download.OnDownloadDone = [this](TFileDownload*) { ++done; };
    download.OnDownloadError = [this](TFileDownload*) { ++errors; };
    // The result is true for an aborted download as well, so it does not show that a file was
    // written.
    EXPECT_TRUE(download.DownloadFile(client, fake.BaseUrl() + QStringLiteral("/files/slow.bin"), target));
    EXPECT_EQ(done + errors, 0);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_FALSE(QFile::exists(target));
}

TEST(InternetConnectionTest, NotConnectedBeforeInitOrAfterExit)
{
    TInternetConnection connection;
    EXPECT_FALSE(connection.IsConnected());
    // The state between Init and Exit depends on the machine running the test, so it is not
    // checked.
    connection.Init();
    connection.Exit();
    EXPECT_FALSE(connection.IsConnected());
}

} // namespace
} // namespace ik::test
