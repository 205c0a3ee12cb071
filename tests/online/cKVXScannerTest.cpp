// The phone-app scanner client: its socket messages, the direct and queue
// modes it switches the app to, its address and client identification,
// the reply check, and the token and sign-in QR requests.
#include "OnlineFixtures.h"
#include "online/cKVXBarcodeMeta.h"
#include "online/cKVXScanner.h"
#include "platform/http/HttpClient.h"
#include "services/ErrorDialog.h"
#include "services/FileUtils.h"
#include "services/Logger.h"
#include "support/FakeAddScreen.h"
#include "support/FakeScannerServices.h"
#include "support/QStringPrinter.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTest>

using namespace ik::test;

namespace {

// Connects the scanner client to a fake socket and records what comes out of it: barcodes, buddy
// counts and error boxes. ConnectClient brings the client into direct mode with callbacks that
// fill these lists, and Deliver sends one message and waits for a list to grow. The work runs
// through the Qt event loop, so the tests wait for a result instead of checking at once. The
// token, the error handler and the socket address are shared by the whole process, so TearDown
// resets them.
class PhoneScannerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Error messages go into a list instead of a box, so a test can show that none was raised.
        SetErrorDialogHandler([this](const QString& message) { errors << message; });
        // The space and the slash in the token must be encoded in the address, which the first
        // test checks.
        ProgramAccount().SetKvxScannerAccessToken(QStringLiteral("tok en/1"));
        base = socket.Start();
        ASSERT_TRUE(SetAddQueueSocketBase(base));
    }
    void TearDown() override
    {
        // The lists the callbacks write to are declared after the client and so are destroyed
        // before it. Disconnecting here takes the callbacks away while the lists still exist.
        client.Disconnect();
        SetErrorDialogHandler({});
        ProgramAccount().SetKvxScannerAccessToken(QString());
        ResetAddQueueSocketBase();
    }
    // A client connected in direct mode, with counting callbacks.
    void ConnectClient()
    {
        client.Connect([this] { barcodes << client.ScannedBarcode(); }, [this] { buddyCalls.push_back(client.BuddyCount()); });
        ASSERT_TRUE(QTest::qWaitFor([this] { return client.IsConnected(); }, 5000));
        // The client sends its switch to direct mode on connecting; waiting for it gives the tests
        // a known first message to count from.
        ASSERT_TRUE(socket.WaitForReceived(1));
    }
    // Returns as soon as a barcode, a buddy call or an error has arrived, or after one second. A
    // message that rightly changes nothing uses up the full second, which is why the result of the
    // wait is ignored.
    void Deliver(const QString& text)
    {
        const int before = int(barcodes.size() + buddyCalls.size() + errors.size());
        socket.Send(text);
        (void)QTest::qWaitFor([&] { return int(barcodes.size() + buddyCalls.size() + errors.size()) > before; }, 1000);
    }

    GlobalPrefsScope prefs;
    FakeQueueSocket socket;
    QString base;
    TKVXScanner client;
    QStringList barcodes;
    std::vector<int> buddyCalls;
    QStringList errors;
};

TEST_F(PhoneScannerTest, ConnectOpensTheSocketWithTheTokenAndSwitchesTheAppToDirectMode)
{
    ConnectClient();
    ASSERT_EQ(socket.openedAddresses.size(), 1u);
    const QString address = socket.openedAddresses.front();
    // The token "tok en/1" appears as "tok%20en%2F1", and the client text after it uses %20 for
    // its spaces too.
    EXPECT_TRUE(address.startsWith(base + QStringLiteral("?accesstoken=tok%20en%2F1&client=windows%20comic%20"))) << address.toStdString();
    EXPECT_FALSE(address.contains(QLatin1Char(' ')));
    EXPECT_EQ(socket.received.front(), QStringLiteral("{\"command\":\"switchmode\",\"mode\":\"direct\",\"queue\":\"comic\"}"));
    // Connecting again only hands over the callbacks and says "direct" again.
    client.Connect([this] { barcodes << QStringLiteral("second:") + client.ScannedBarcode(); }, {});
    ASSERT_TRUE(socket.WaitForReceived(2));
    // The second Connect reuses the open socket; just the mode message is sent again.
    EXPECT_EQ(socket.openedAddresses.size(), 1u);
    EXPECT_TRUE(socket.received.back().contains(QStringLiteral("\"direct\"")));
    Deliver(QStringLiteral("{\"barcode\":\"123\"}"));
    // The prefix shows that the new callback replaced the first; had both run, a plain "123" would
    // be in the list too.
    EXPECT_EQ(barcodes, QStringList({QStringLiteral("second:123")}));
}

// Sends one message per case and checks which callback ran. A barcode takes precedence, so the
// buddy count in the same message is ignored, while an empty barcode lets the count through.
// Negative counts, values of the wrong type and text that is no JSON object have no effect.
TEST_F(PhoneScannerTest, MessagesDeliverBarcodesBeforeBuddiesAndAnythingElseChangesNothing)
{
    ConnectClient();
    struct TCase {
        const char* message;
        const char* barcode; // the callback's barcode, or null
        // The mark for "no call" is -2 because -1 is a count the client itself reports when it
        // disconnects.
        int buddies;         // the count reported, or -2 for no call
    };
    const TCase cases[] = {
        {R"({"barcode":"9780306406157","buddies":2})", "9780306406157", -2},
        {R"({"buddies":0})", nullptr, 0},
        {R"({"buddies":-3})", nullptr, -2},
        {R"({"buddies":"4"})", nullptr, -2},
        {R"({"barcode":"","buddies":3})", nullptr, 3},
        {R"({"barcode":5})", nullptr, -2},
        {R"(["barcode","123"])", nullptr, -2},
        {"plain text", nullptr, -2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.message);
        barcodes.clear();
        buddyCalls.clear();
        errors.clear();
        // The count carries over from case to case, so it is compared with its value before the
        // message and not with a fixed number.
        const int buddiesBefore = client.BuddyCount();
        Deliver(QString::fromUtf8(c.message));
        if (c.barcode) {
            EXPECT_EQ(barcodes, QStringList({QString::fromLatin1(c.barcode)}));
            EXPECT_EQ(client.BuddyCount(), buddiesBefore) << "a barcode leaves the count alone";
        } else {
            EXPECT_TRUE(barcodes.isEmpty());
        }
        if (c.buddies >= 0) {
            ASSERT_EQ(buddyCalls.size(), 1u);
            EXPECT_EQ(buddyCalls.front(), c.buddies);
        } else {
            EXPECT_TRUE(buddyCalls.empty());
        }
        EXPECT_TRUE(errors.isEmpty()) << "never a box";
    }
    client.ClearBarcode();
    EXPECT_TRUE(client.ScannedBarcode().isEmpty());
}

// Messages that are no JSON object open no box: the first of a connection
// is logged, the others not, and a new connection logs again. A message
// beyond the bound is not taken: the connection closes and no callback runs.
TEST_F(PhoneScannerTest, UnexpectedMessagesAreLoggedOnceAConnectionAndHugeOnesAreRefused)
{
    // The folder must exist for the log to be written, and removing an old log makes the count
    // start at zero.
    QDir().mkpath(GetDocumentsProductFolder());
    QFile::remove(LogFilePath());
    // The level applies to the whole process, so the old one is kept and put back at the end.
    const TQZLogLevel savedLevel = CurrentLogLevel();
    SetCurrentLogLevel(kLogError);
    // Counts the log lines for unexpected messages; a log that does not exist yet counts as 0.
    const auto unexpectedLines = [] {
        QFile log(LogFilePath());
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()).count(QStringLiteral("Unexpected Message"))
                                             : 0;
    };
    ConnectClient();
    for (int i = 0; i < 50; ++i)
        socket.Send(i % 2 ? QStringLiteral("plain text") : QStringLiteral("[1,2]"));
    // Messages arrive in the order they were sent, so once this count is reported the fifty before
    // it have been handled.
    Deliver(QStringLiteral("{\"buddies\":1}"));
    EXPECT_TRUE(errors.isEmpty());
    // Fifty unexpected messages of two kinds leave a single line in the log.
    EXPECT_EQ(unexpectedLines(), 1);
    client.Disconnect();
    // The second connection starts after the first is really closed, so the next line belongs to
    // the new one.
    ASSERT_TRUE(QTest::qWaitFor([this] { return socket.Closed() == 1; }, 5000));
    ConnectClient();
    Deliver(QStringLiteral("still no json"));
    Deliver(QStringLiteral("nor this"));
    EXPECT_EQ(unexpectedLines(), 2) << "once again on the new connection";

    barcodes.clear();
    // The digits alone fill the bound, and the JSON around them adds 14 characters, so the message
    // is just over it.
    const QString huge = QStringLiteral("{\"barcode\":\"%1\"}").arg(QString(int(KVXScanner::kMaxSocketMessageBytes), QLatin1Char('7')));
    socket.Send(huge);
    // The sign that the message was refused is the closed connection, not an error or a callback.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !client.IsConnected(); }, 5000));
    EXPECT_TRUE(barcodes.isEmpty());
    EXPECT_TRUE(errors.isEmpty());
    SetCurrentLogLevel(savedLevel);
}

TEST_F(PhoneScannerTest, DisconnectHandsTheAppBackToTheQueueAndClearsTheCallbacks)
{
    // Closed: nothing is sent, no buddy call, the callbacks still go.
    client.Connect([this] { barcodes << client.ScannedBarcode(); }, [this] { buddyCalls.push_back(-9); });
    client.Disconnect();
    // Runs the event loop for a moment, so that a connection or callback still under way would
    // show up.
    QTest::qWait(50);
    EXPECT_TRUE(buddyCalls.empty());
    EXPECT_TRUE(socket.received.empty());

    ConnectClient();
    Deliver(QStringLiteral("{\"buddies\":2}"));
    ASSERT_EQ(client.BuddyCount(), 2);
    buddyCalls.clear();
    // The order matters here: the queue-mode message must go out before the socket closes, or the
    // app would stay in direct mode.
    client.Disconnect();
    ASSERT_TRUE(socket.WaitForReceived(2));
    EXPECT_EQ(socket.received.back(), QStringLiteral("{\"command\":\"switchmode\",\"mode\":\"queue\",\"queue\":\"comic\"}"));
    // One call with -1 tells the screen that the count is unknown now; the 2 reported earlier was
    // cleared from the list above.
    EXPECT_EQ(buddyCalls, std::vector<int>({-1}));
    EXPECT_EQ(client.BuddyCount(), -1);
    EXPECT_TRUE(QTest::qWaitFor([this] { return socket.Closed() == 1; }, 5000));
    // The callbacks are gone: a late barcode reaches nobody.
    socket.SendBarcode(QStringLiteral("late"));
    // Gives a wrongly kept callback time to run before the list is checked.
    QTest::qWait(50);
    EXPECT_TRUE(barcodes.isEmpty());
}

TEST_F(PhoneScannerTest, WithoutATokenOrOnAPlainRemoteSocketNothingOpens)
{
    ProgramAccount().SetKvxScannerAccessToken(QString());
    client.Connect([] {}, {});
    QTest::qWait(50);
    // Without a token the client does not even begin to connect, so there is no attempt to wait
    // for.
    EXPECT_FALSE(client.IsConnecting());
    EXPECT_TRUE(socket.openedAddresses.empty());
    // A plain socket beyond loopback would carry the token in the clear.
    ProgramAccount().SetKvxScannerAccessToken(QStringLiteral("tok"));
    EXPECT_FALSE(SetAddQueueSocketBase(QStringLiteral("ws://queue.example.org/socket")));
    EXPECT_FALSE(IsAllowedSocketUrl(QStringLiteral("ws://queue.example.org/socket?accesstoken=tok")));
}

TEST(PhoneScannerTexts, TheClientTextIsEncodedWithPercentTwentyAndTheReplyCheckHasDefaults)
{
    const QString client = KVXScanner::KVXScannerVersionString();
    EXPECT_TRUE(client.startsWith(QStringLiteral("windows%20comic%20"))) << client.toStdString();
    EXPECT_FALSE(client.contains(QLatin1Char(' ')));
    EXPECT_FALSE(client.contains(QLatin1Char('+')));
    // The tilde is encoded too, which QUrl's own percent encoding would leave as it is, and the
    // accented letter becomes its two UTF-8 bytes.
    EXPECT_EQ(KVXScanner::UrlEncode(QStringLiteral("a b+c/é~_.-")), QStringLiteral("a%20b%2Bc%2F%C3%A9%7E_.-"));

    // One reply with the result expected from the check. Without an "iserror" member a reply
    // counts as failed, and a missing code reads as -1. A success also gives -1, even where the
    // reply holds -5.
    struct TCase {
        const char* reply; // null: no reply
        bool ok;
        int code;
        const char* message;
    };
    const TCase cases[] = {
        {nullptr, false, -1, ""},
        {R"({"data":1})", false, -1, ""},
        {R"({"response":{"iserror":false,"message":"fine"}})", true, -1, "fine"},
        {R"({"response":{"iserror":true,"code":0,"message":"bad"}})", false, 0, "bad"},
        {R"({"response":{"iserror":false,"code":-5}})", true, -1, ""},
        {R"({"response":{"code":12}})", false, 12, ""},
    };
    for (const TCase& c : cases) {
        std::optional<QJsonObject> reply;
        // Without this assignment the optional stays empty, which is how a request that got no
        // reply is passed on.
        if (c.reply)
            reply = QJsonDocument::fromJson(c.reply).object();
        const KVXScanner::TReplyCheck check = KVXScanner::CheckReply(reply);
        EXPECT_EQ(check.ok, c.ok) << (c.reply ? c.reply : "none");
        EXPECT_EQ(check.code, c.code) << (c.reply ? c.reply : "none");
        EXPECT_EQ(check.message, QString::fromLatin1(c.message));
    }
}

// Asks the fake service for the scanner token and the sign-in QR with the user name and password
// of the program's account. The service records the requests, so the tests check both the returned
// text and what was sent.
class ScannerAccessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The routes are installed before Start, as the fake needs them in place when it begins to
        // answer.
        InstallScannerRoutes(fake, service);
        ASSERT_TRUE(SetAllServiceBasesToLoopback(fake.Start()));
    }
    void TearDown() override
    {
        // The account is shared by the whole process, so the name and password must not reach the
        // next test.
        ProgramAccount().SetUser(QString());
        ProgramAccount().SetPass(QString());
        fake.Stop();
        ResetServiceBases();
    }
    GlobalPrefsScope prefs;
    FakeOnlineServices fake;
    std::shared_ptr<TFakeScannerService> service = std::make_shared<TFakeScannerService>();
    THttpClient http;
};

TEST_F(ScannerAccessTest, TheTokenRequestSendsTheAccountAndReturnsTheTokenOnlyOnSuccess)
{
    // No user name or password: nothing is sent.
    EXPECT_TRUE(TKVXScannerAccess::DoAccessTokenRequest(http, true).isEmpty());
    EXPECT_TRUE(service->Requests().empty());

    ProgramAccount().SetUser(QStringLiteral("reader"));
    ProgramAccount().SetPass(QStringLiteral("secret"));
    // The service has no token for this account yet, so the outcome depends on whether the request
    // asks for one to be created.
    service->tokenExists = false;
    EXPECT_TRUE(TKVXScannerAccess::DoAccessTokenRequest(http, false).isEmpty()) << "no token and none to be made";
    EXPECT_EQ(TKVXScannerAccess::DoAccessTokenRequest(http, true), QStringLiteral("phone-token"));
    const auto requests = service->Requests();
    // The call without an account sent nothing, so these are the two calls made since: first
    // create 0, then create 1.
    ASSERT_EQ(requests.size(), 2u);
    const QJsonObject body = requests.back().body;
    EXPECT_EQ(body.value(QStringLiteral("username")).toString(), QStringLiteral("reader"));
    EXPECT_EQ(body.value(QStringLiteral("password")).toString(), QStringLiteral("secret"));
    // The flag has to be a number: toInt gives 0 for a JSON true, so a boolean would fail here.
    EXPECT_EQ(body.value(QStringLiteral("create")).toInt(), 1);
    EXPECT_EQ(requests.front().body.value(QStringLiteral("create")).toInt(), 0);
    const QJsonObject meta = body.value(QStringLiteral("meta")).toObject();
    EXPECT_EQ(meta.value(QStringLiteral("os")).toString(), QStringLiteral("windows"));
    EXPECT_EQ(meta.value(QStringLiteral("app")).toString(), QStringLiteral("comic"));
    // Two dots mean a version of three parts.
    EXPECT_EQ(meta.value(QStringLiteral("version")).toString().count(QLatin1Char('.')), 2);
    EXPECT_TRUE(http.ContentType().isEmpty()) << "the client's content type is put back";

    // The members in the order the service reads them.
    EXPECT_EQ(TFakeScannerService::MemberOrder(requests.back().raw),
              QStringList({QStringLiteral("meta"), QStringLiteral("username"), QStringLiteral("password"),
                           QStringLiteral("create")}));
    EXPECT_EQ(TFakeScannerService::MemberOrder(requests.back().raw, QStringLiteral("meta")),
              QStringList({QStringLiteral("version"), QStringLiteral("os"), QStringLiteral("app")}));

    // A refused sign-in gives an empty token, the same result as no account or no token.
    ProgramAccount().SetPass(QStringLiteral("wrong"));
    EXPECT_TRUE(TKVXScannerAccess::DoAccessTokenRequest(http, true).isEmpty());
}

TEST_F(ScannerAccessTest, TheSignInQrComesBackTrimmedWithTheQueueName)
{
    ProgramAccount().SetUser(QStringLiteral("reader"));
    ProgramAccount().SetPass(QStringLiteral("secret"));
    service->loginQr = QStringLiteral("iVBORw0KGgo=");
    EXPECT_EQ(TKVXScannerAccess::AccessLoginQRRequest(http, QStringLiteral("comic")), QStringLiteral("iVBORw0KGgo="));
    ASSERT_FALSE(service->Requests().empty());
    EXPECT_EQ(service->Requests().back().body.value(QStringLiteral("queue")).toString(), QStringLiteral("comic"));
    EXPECT_EQ(TFakeScannerService::MemberOrder(service->Requests().back().raw),
              QStringList({QStringLiteral("meta"), QStringLiteral("username"), QStringLiteral("password"),
                           QStringLiteral("queue")}));
    // With the service gone there is no reply at all, and the caller gets an empty text and not an
    // exception.
    fake.Stop();
    EXPECT_TRUE(TKVXScannerAccess::AccessLoginQRRequest(http, QStringLiteral("comic")).isEmpty());
}

} // namespace
