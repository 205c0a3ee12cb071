// The account store: its values, its persistence (secrets only enciphered),
// the token in the value stream, the sign-in against the fake account
// service; and the proxy as it reaches an HTTP client.
#include "OnlineFixtures.h"
#include "model/cCryptStream.h"
#include "platform/http/HttpClient.h"
#include "platform/protect/DataProtection.h"
#include "platform/registry/Registry.h"
#include "services/cProxySettings.h"
#include "support/QStringPrinter.h"

#include <QBuffer>
#include <QFile>

using namespace ik::test;

namespace {

// Keeps the key for data protection in the test's temporary folder, so that no test reads or
// creates a key elsewhere. The base SetUp runs first, and TearDown restores the default path
// before the base cleans up.
class AccountTest : public OnlineTest {
protected:
    void SetUp() override
    {
        OnlineTest::SetUp();
        SetDataProtectionKeyFile(folder.path() + QStringLiteral("/key"));
    }
    void TearDown() override
    {
        SetDataProtectionKeyFile(QString());
        OnlineTest::TearDown();
    }
};

TEST_F(AccountTest, ValuesArePersistedWithTheSecretsEnciphered)
{
    const QString file = folder.path() + QStringLiteral("/registry.ini");
    {
        // The inner block ends the life of the first hive and account, so what is read afterwards
        // can only come from the file.
        TRegistryHive hive(file);
        TRegistryIniFile ini(QStringLiteral("Software/Test"), hive);
        TOnlineAccountCredentials account;
        EXPECT_FALSE(account.HasAccount());
        account.SetUser(QStringLiteral("reader"));
        account.SetPass(QStringLiteral("pa55-word"));
        account.SetKvxScannerAccessToken(QStringLiteral("token-123"));
        EXPECT_TRUE(account.HasAccount());
        account.SaveToRegistry(ini);
        // Flush puts the values on disk. Without it the file opened below might not hold them yet.
        ASSERT_TRUE(hive.Flush());
    }
    QFile stored(file);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const QByteArray text = stored.readAll();
    // The user name is stored readable. Finding it also proves that the account was written to
    // this file, which gives the two negative checks their meaning.
    EXPECT_TRUE(text.contains("reader"));
    EXPECT_FALSE(text.contains("pa55-word"));
    EXPECT_FALSE(text.contains("token-123"));

    TRegistryHive hive(file);
    TRegistryIniFile ini(QStringLiteral("Software/Test"), hive);
    TOnlineAccountCredentials loaded;
    loaded.LoadFromRegistry(ini);
    EXPECT_EQ(loaded.GetUser(), QStringLiteral("reader"));
    EXPECT_EQ(loaded.GetPass(), QStringLiteral("pa55-word"));
    EXPECT_EQ(loaded.GetKvxScannerAccessToken(), QStringLiteral("token-123"));

    // Another user's key cannot read them: they come back empty.
    SetDataProtectionKeyFile(folder.path() + QStringLiteral("/otherkey"));
    TOnlineAccountCredentials foreign;
    foreign.LoadFromRegistry(ini);
    // The user name still loads since it was never enciphered. Only the password depends on the
    // key, and it comes back empty instead of as garbled text.
    EXPECT_EQ(foreign.GetUser(), QStringLiteral("reader"));
    EXPECT_TRUE(foreign.GetPass().isEmpty());
}

TEST_F(AccountTest, TokenTravelsScrambledInTheValueStream)
{
    // An empty token, a plain ASCII one, and one with an accented letter and a character that
    // takes two UTF-16 units, so a scrambling that mishandles either would show.
    for (const QString& token : {QString(), QStringLiteral("abc-DEF_123.xyz"), QStringLiteral("\u00E9\U0001D518 ~")}) {
        TOnlineAccountCredentials account;
        account.SetKvxScannerAccessToken(token);
        QByteArray bytes;
        {
            // The writer and its buffer are gone before the bytes are examined and read back.
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            TCryptWriter writer(buffer);
            account.SaveScannerAccessTokenToStream(writer);
        }
        // An empty text is contained in any byte array, so the check would fail for the empty
        // token. The other two are longer than three units and are checked.
        if (token.size() > 3) {
            EXPECT_FALSE(bytes.contains(token.toUtf8()));
        }
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        TCryptReader reader(buffer);
        reader.DbVersionBase = 340; // a current collection file
        reader.DbVersionApp = 2341;
        reader.AppName = QStringLiteral("Comic");
        TOnlineAccountCredentials loaded;
        loaded.LoadScannerAccessTokenFromStream(reader);
        EXPECT_EQ(loaded.GetKvxScannerAccessToken(), token);
        // Scrambling is its own inverse: applying it twice gives the token back.
        EXPECT_EQ(ScrambleLegacyString(ScrambleLegacyString(token)), token);
    }
}

TEST_F(AccountTest, SignInAgainstTheAccountService)
{
    fake.SetAccount(QStringLiteral("reader"), QStringLiteral("right"));
    TOnlineAccountCredentials account;
    account.SetUser(QStringLiteral("reader"));
    account.SetPass(QStringLiteral("wrong"));
    EXPECT_FALSE(account.SignIn());
    // A refused sign-in leaves an error text and no signed-in user. The success below has to clear
    // that error again.
    EXPECT_FALSE(account.LastSignInError().isEmpty());
    EXPECT_TRUE(account.LastSignedInUser().isEmpty());
    account.SetPass(QStringLiteral("right"));
    EXPECT_TRUE(account.SignIn());
    EXPECT_TRUE(account.LastSignInError().isEmpty());
    EXPECT_EQ(account.LastSignedInUser(), QStringLiteral("reader"));
    const TDecodedEnvelope e = fake.Envelopes().back();
    EXPECT_EQ(e.path, "/signin.php");
    EXPECT_EQ(e.action, QStringLiteral("signin"));
    // The request carries the digest of the password, not the password as typed.
    EXPECT_EQ(e.password, PasswordDigest(QStringLiteral("right")));

    // A service that is down: a clear failure, no hang.
    fake.Fault("/signin.php", QString(), {TFault::HtmlPage});
    // The password is still the right one here, so the failure comes from the HTML page sent in
    // place of a proper reply.
    EXPECT_FALSE(account.SignIn());
    EXPECT_FALSE(account.LastSignInError().isEmpty());
}

TEST_F(AccountTest, ProxyReachesTheClientOnlyWithAServer)
{
    struct Case {
        QString server;
        QString port;
        QString expectedServer;
        QString expectedPort;
    };
    // An empty server leaves the client's earlier proxy alone, even with a port given. With a
    // server, a port that is empty or not a number, such as "eighty", becomes 80.
    const std::vector<Case> cases = {
        {QString(), QStringLiteral("3128"), QStringLiteral("earlier"), QStringLiteral("1")},
        {QStringLiteral("proxy.example"), QStringLiteral("3128"), QStringLiteral("proxy.example"), QStringLiteral("3128")},
        {QStringLiteral("proxy.example"), QStringLiteral("eighty"), QStringLiteral("proxy.example"), QStringLiteral("80")},
        {QStringLiteral("proxy.example"), QString(), QStringLiteral("proxy.example"), QStringLiteral("80")},
    };
    for (const Case& c : cases) {
        THttpClient client;
        // A recognisable proxy is set first, so "left alone" can be told apart from "cleared".
        client.SetProxy({QStringLiteral("earlier"), QStringLiteral("1"), QString(), QString()});
        TProxySettings proxy;
        proxy.mServer = c.server;
        proxy.mPort = c.port;
        proxy.mUserID = QStringLiteral("u");
        proxy.mPassword = QStringLiteral("p");
        proxy.InitIpwHttpClient(client);
        EXPECT_EQ(client.Proxy().mServer, c.expectedServer);
        EXPECT_EQ(client.Proxy().mPort, c.expectedPort);
        // Without a server the user and password are not passed on either, so they are only
        // checked for the other rows.
        if (!c.server.isEmpty()) {
            EXPECT_EQ(client.Proxy().mUserID, QStringLiteral("u"));
            EXPECT_EQ(client.Proxy().mPassword, QStringLiteral("p"));
        }
    }
}

} // namespace
