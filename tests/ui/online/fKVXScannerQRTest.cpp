// The phone app's sign-in window against the fake account service and
// scanner socket: it shows at once and loads its pictures and token after,
// only "closelogin" makes the new token the account's, the pictures' covers
// follow the clicks, and closing while a picture loads neither waits nor
// loads it.
#include "online/cAccountCredentials.h"
#include "online/cKVXBarcodeMeta.h"
#include "platform/registry/Registry.h"
#include "services/cVellorPrefs.h"
#include "services/ServiceAddresses.h"
#include "support/FakeAddScreen.h"
#include "support/FakeScannerServices.h"
#include "support/GlobalPrefsScope.h"
#include "support/ImageBytes.h"
#include "support/QStringPrinter.h"
#include "ui/online/fKVXScannerQR.h"

#include <QTest>
#include <QWebSocket>
#include <gtest/gtest.h>

#include <functional>

using namespace ik::test;

namespace {

class ScannerQRTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        service->downloadQr = QString::fromLatin1(QtPicture("PNG", 40, 40, Qt::black).toBase64());
        service->loginQr = QString::fromLatin1(QtPicture("PNG", 40, 40, Qt::blue).toBase64());
        InstallScannerRoutes(fake, service);
        ASSERT_TRUE(SetAllServiceBasesToLoopback(fake.Start()));
        ASSERT_TRUE(SetAddQueueSocketBase(socket.Start()));
        ProgramAccount().SetKvxScannerAccessToken(QStringLiteral("old-token"));
    }
    void TearDown() override
    {
        window.reset();
        ProgramAccount().SetKvxScannerAccessToken(QString());
        ProgramAccount().SetUser(QString());
        ProgramAccount().SetPass(QString());
        fake.Stop();
        ResetServiceBases();
    }
    // The token a new run of the program reads from the settings file.
    static QString TokenOnDisk()
    {
        TRegistryHive hive(TRegistryHive::DefaultFileName());
        TRegistryIniFile ini(Prefs->Ini().RootKey(), hive);
        TOnlineAccountCredentials account;
        account.LoadFromRegistry(ini);
        return account.GetKvxScannerAccessToken();
    }
    void SignIn()
    {
        ProgramAccount().SetUser(service->user);
        ProgramAccount().SetPass(service->password);
    }
    void Show()
    {
        window = std::make_unique<TfmKVXScannerQR>(nullptr, QStringLiteral("comic"));
        window->show();
        window->resize(694, 421);
    }
    void ClickOn(const char* name)
    {
        auto* view = window->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(view, nullptr);
        QTest::mouseClick(view, Qt::LeftButton, {}, view->rect().center());
    }

    GlobalPrefsScope prefs;
    FakeOnlineServices fake;
    FakeQueueSocket socket;
    std::shared_ptr<TFakeScannerService> service = std::make_shared<TFakeScannerService>();
    std::unique_ptr<TfmKVXScannerQR> window;
};

TEST_F(ScannerQRTest, TheAppsSignInStoresTheNewTokenAndOtherMessagesAreIgnored)
{
    SignIn();
    service->token = QStringLiteral("new-token");
    Show();
    EXPECT_TRUE(window->isVisible()) << "the window shows before anything is fetched";
    ASSERT_TRUE(QTest::qWaitFor([this] { return window->DownloadLoaded() && window->LogInLoaded(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([this] { return socket.Connected(); }, 10000));
    ASSERT_FALSE(socket.openedAddresses.empty());
    EXPECT_TRUE(socket.openedAddresses.front().contains(QStringLiteral("accesstoken=new-token")));
    // The sign-in QR was asked for this product's queue.
    bool asked = false;
    for (const auto& request : service->Requests())
        asked = asked || (request.action == QLatin1String("createloginqr")
                          && request.body.value(QStringLiteral("queue")).toString() == QLatin1String("comic"));
    EXPECT_TRUE(asked);

    for (const char* other : {R"({"command":"switchmode"})", R"({"buddies":1})", "not json", R"(["closelogin"])"})
        socket.Send(QString::fromLatin1(other));
    QTest::qWait(100);
    EXPECT_TRUE(window->isVisible());
    socket.SendCloseLogin();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window->isVisible(); }, 5000));
    EXPECT_TRUE(window->Activated());
    EXPECT_EQ(ProgramAccount().GetKvxScannerAccessToken(), QStringLiteral("new-token"));
    // The next run reads it from the settings file: the phone stays linked.
    EXPECT_EQ(TokenOnDisk(), QStringLiteral("new-token"));
}

TEST_F(ScannerQRTest, ClosingBeforeTheSignInKeepsThePreviousToken)
{
    SignIn();
    service->token = QStringLiteral("new-token");
    const QString stored = TokenOnDisk();
    Show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return socket.Connected(); }, 10000));
    window->close();
    EXPECT_EQ(ProgramAccount().GetKvxScannerAccessToken(), QStringLiteral("old-token"));
    EXPECT_EQ(TokenOnDisk(), stored);
}

TEST_F(ScannerQRTest, ClicksUncoverOneCodeAtATimeAndNothingWhenSignedOut)
{
    SignIn();
    Show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return window->DownloadLoaded() && window->LogInLoaded(); }, 10000));
    EXPECT_FALSE(window->Covered(window->imQRDownload));
    EXPECT_TRUE(window->Covered(window->imQRLogIn));
    ClickOn("imQRLogIn");
    EXPECT_FALSE(window->Covered(window->imQRLogIn));
    EXPECT_TRUE(window->Covered(window->imQRDownload));
    ClickOn("imQRDownload");
    EXPECT_FALSE(window->Covered(window->imQRDownload));
    EXPECT_TRUE(window->Covered(window->imQRLogIn));
    window.reset();

    // Signed out: no sign-in code, no socket, and clicks change nothing.
    ProgramAccount().SetPass(QString());
    const std::size_t requestsBefore = service->Requests().size();
    Show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return window->DownloadLoaded() && window->PendingTasks() == 0; }, 10000));
    EXPECT_TRUE(window->CoverText(window->imQRLogIn).contains(QStringLiteral("Sign in")));
    ClickOn("imQRLogIn");
    ClickOn("imQRDownload");
    EXPECT_TRUE(window->Covered(window->imQRLogIn));
    EXPECT_FALSE(window->Covered(window->imQRDownload));
    EXPECT_EQ(service->Requests().size(), requestsBefore) << "nothing is asked of the account without a password";
    EXPECT_EQ(window->Socket(), nullptr);
}

// A download picture that does not come leaves no blank pane: its cover
// says why.
TEST_F(ScannerQRTest, AMissingDownloadPictureSaysWhy)
{
    const struct {
        const char* name;
        std::function<void()> breakIt;
        const char* said;
    } cases[] = {
        {"no picture in the reply", [this] { service->downloadQr.clear(); }, "the service sent no picture"},
        {"no service", [this] { fake.Stop(); }, "connection refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.breakIt();
        Show();
        // The download picture is shown uncovered at first; it ends covered
        // when it does not come.
        EXPECT_TRUE(QTest::qWaitFor(
            [this] { return window->DownloadLoaded() || window->Covered(window->imQRDownload); }, 15000));
        EXPECT_FALSE(window->DownloadLoaded());
        const QString text = window->CoverText(window->imQRDownload);
        EXPECT_TRUE(text.contains(QStringLiteral("could not be loaded"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.said))) << text.toStdString();
        window.reset();
    }
}

TEST_F(ScannerQRTest, ClosingWhileTheSignInCodeLoadsNeitherWaitsNorLoadsIt)
{
    SignIn();
    service->loginQrDelayMs = 1500;
    Show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return window->DownloadLoaded(); }, 10000));
    EXPECT_FALSE(window->LogInLoaded());
    window->close();
    window.reset();
    // Events of the late reply reach no window.
    QTest::qWait(1800);
    SUCCEED();
}

} // namespace
