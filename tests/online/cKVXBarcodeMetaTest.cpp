// The phone-queue sync metadata: its file with and without a phone-scanner
// token, copies, a damaged file, the comma text of the delete list, the
// masked token in addresses and the socket address rule.
#include "OnlineFixtures.h"
#include "online/cKVXBarcodeMeta.h"

#include <QFile>
#include <QUrl>
#include <utility>

using namespace ik::test;

namespace {

// Checks the metadata the add queue's sync keeps between runs, by saving it through one object and
// reading it back through another, and by writing incomplete and damaged files by hand. The
// account's user and token, the file and the socket address outlive a single object, so SetUp
// removes the file and signs in, and TearDown puts the account and the address back. The last
// tests work without the file: they cover the comma text, the masking of tokens and the rule for
// socket addresses.
class BarcodeMetaTest : public OnlineTest {
protected:
    void SetUp() override
    {
        OnlineTest::SetUp();
        // This object is made just to learn the path; a file left by an earlier test would
        // otherwise still be there to load.
        QFile::remove(TKVXBarcodeMeta(QStringLiteral("metatest")).FilePath());
        ProgramAccount().SetUser(QStringLiteral("reader"));
        ProgramAccount().SetKvxScannerAccessToken(QStringLiteral("secret-token"));
    }
    void TearDown() override
    {
        ProgramAccount().SetKvxScannerAccessToken(QString());
        ProgramAccount().SetUser(QString());
        ResetAddQueueSocketBase();
        OnlineTest::TearDown();
    }
    // A file that can't be opened gives an empty array, so a missing file and an empty one look
    // the same to the caller.
    static QByteArray FileText(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(BarcodeMetaTest, TheFileKeepsTheValuesOnlyWhileATokenExists)
{
    TKVXBarcodeMeta meta(QStringLiteral("metatest"));
    // The space and the quote show whether entries come back from the file whole, neither split
    // nor stripped.
    meta.SyncDeleteList() << QStringLiteral("12") << QStringLiteral("a b") << QStringLiteral("q\"x");
    meta.SetClearCount(3);
    meta.SetUSN(41);
    ASSERT_TRUE(meta.SaveSyncMeta());
    // A second object starts without the values set above, so what it reports must have come from
    // the file.
    TKVXBarcodeMeta read(QStringLiteral("metatest"));
    QString error;
    ASSERT_TRUE(read.LoadSyncMeta(error));
    EXPECT_EQ(read.User(), QStringLiteral("reader"));
    EXPECT_EQ(read.SyncDeleteList(), meta.SyncDeleteList());
    EXPECT_EQ(read.ClearCount(), 3);
    EXPECT_EQ(read.USN(), 41);
    // A copy leaves the user behind.
    EXPECT_TRUE(read.Copy()->User().isEmpty());
    EXPECT_EQ(read.Copy()->USN(), 41);

    // Without a token the save still reports success, but a new object then loads the defaults:
    // clear count -1, sequence number 0 and no deletes.
    ProgramAccount().SetKvxScannerAccessToken(QString());
    ASSERT_TRUE(meta.SaveSyncMeta());
    TKVXBarcodeMeta empty(QStringLiteral("metatest"));
    ASSERT_TRUE(empty.LoadSyncMeta(error));
    EXPECT_EQ(empty.ClearCount(), -1);
    EXPECT_EQ(empty.USN(), 0);
    EXPECT_TRUE(empty.SyncDeleteList().isEmpty());
}

TEST_F(BarcodeMetaTest, MissingPartsReadAsTheirDefaults)
{
    TKVXBarcodeMeta meta(QStringLiteral("metatest"));
    ASSERT_TRUE(meta.SaveSyncMeta());
    // An empty delete list writes no element at all, so the loader has to cope with its absence.
    EXPECT_FALSE(FileText(meta.FilePath()).contains("deletelist"));
    QFile file(meta.FilePath());
    // WriteOnly truncates, so nothing of the file saved above remains beside the hand-written
    // text.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<meta><usn>17</usn><clearcount>x</clearcount></meta>");
    file.close();
    QString error;
    ASSERT_TRUE(meta.LoadSyncMeta(error));
    EXPECT_EQ(meta.USN(), 17);
    // The text "x" is no number and reads as -1, the same value as a missing count, while the
    // valid 17 beside it is still taken.
    EXPECT_EQ(meta.ClearCount(), -1);
    EXPECT_TRUE(meta.SyncDeleteList().isEmpty());
}

TEST_F(BarcodeMetaTest, ADamagedFileIsKeptAsideWithAMessage)
{
    TKVXBarcodeMeta meta(QStringLiteral("metatest"));
    // The 5 in memory differs from the 9 in the file, which shows below that a failed load takes
    // over nothing.
    meta.SetUSN(5);
    QFile file(meta.FilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The root element is never closed, so the text breaks off after a complete usn element.
    file.write("<meta><usn>9</usn>");
    file.close();
    QString error;
    EXPECT_FALSE(meta.LoadSyncMeta(error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(meta.USN(), 5);
    EXPECT_FALSE(QFile::exists(meta.FilePath()));
    EXPECT_EQ(FileText(meta.FilePath() + QStringLiteral(".damaged")), QByteArray("<meta><usn>9</usn>"));
}

TEST_F(BarcodeMetaTest, CommaTextRoundTrips)
{
    const QStringList cases[] = {{}, {QStringLiteral("1")}, {QStringLiteral("1"), QStringLiteral("22")},
                                 {QStringLiteral("a,b"), QStringLiteral("c d"), QStringLiteral("say \"hi\"")}};
    for (const QStringList& list : cases)
        EXPECT_EQ(FromCommaText(ToCommaText(list)), list) << qPrintable(ToCommaText(list));
    // A space outside quotes separates entries just as a comma does, so "1 2,3" gives three. An
    // entry such as "c d" must therefore be quoted when written, or it would come back as two.
    EXPECT_EQ(FromCommaText(QStringLiteral("1 2,3")), QStringList({"1", "2", "3"}));
}

TEST_F(BarcodeMetaTest, TheTokenIsMaskedAndPlainSocketsOnlyGoToLoopback)
{
    // The value is replaced by five stars up to the next "&"; the parameters after it stay
    // readable.
    EXPECT_EQ(MaskAccessToken(QStringLiteral("wss://q.example/s?accesstoken=abc123&client=x")),
              QStringLiteral("wss://q.example/s?accesstoken=*****&client=x"));
    EXPECT_FALSE(MaskAccessToken(QStringLiteral("ws://h/?token=zz9")).contains(QLatin1String("zz9")));
    EXPECT_TRUE(SetAddQueueSocketBase(QStringLiteral("ws://127.0.0.1:4000/socket")));
    EXPECT_TRUE(SetAddQueueSocketBase(QStringLiteral("wss://queue.example.org/socket")));
    // The same host was accepted one line earlier with the secure scheme; unencrypted, it is
    // refused.
    EXPECT_FALSE(SetAddQueueSocketBase(QStringLiteral("ws://queue.example.org/socket")));
    EXPECT_FALSE(SetAddQueueSocketBase(QStringLiteral("http://127.0.0.1/")));
    // Refused addresses leave the setting alone: the last accepted one still stands after two
    // failures.
    EXPECT_EQ(AddQueueSocketBase(), QStringLiteral("wss://queue.example.org/socket"));

    // What may be connected to, whatever set the address.
    for (const auto& [address, allowed] : {std::pair{"wss://queue.example.org/s?accesstoken=a", true},
                                           std::pair{"ws://localhost:81/s", true},
                                           std::pair{"ws://[::1]:81/s", true},
                                           std::pair{"ws://queue.example.org/s?accesstoken=a", false},
                                           std::pair{"ws://127.0.0.1.example.org/s", false},
                                           std::pair{"wss:///s", false},
                                           std::pair{"https://queue.example.org/s", false}})
        EXPECT_EQ(IsAllowedSocketUrl(QString::fromLatin1(address)), allowed) << address;
}

// The loopback switch that points every service at local fakes takes the
// queue socket along (plain ws there), and the reset brings back the
// built-in secure address.
TEST_F(BarcodeMetaTest, TheLoopbackSwitchMovesTheQueueSocketToo)
{
    // Nothing in this test throws the switch, so it relies on the base fixture having done so in
    // SetUp.
    const QUrl base(ServiceBase(TServiceHost::CloudService));
    const QUrl socket(AddQueueSocketBase());
    EXPECT_EQ(socket.scheme(), QStringLiteral("ws"));
    EXPECT_EQ(socket.host(), base.host());
    EXPECT_EQ(socket.port(), base.port());
    EXPECT_EQ(socket.path(), QStringLiteral("/v1/socket"));
    ResetServiceBases();
    EXPECT_EQ(AddQueueSocketBase(), QStringLiteral("wss://queue.inkvault.app/v1/socket"));
    // A remote host is refused as a whole, and the socket address stays at its built-in value.
    EXPECT_FALSE(SetAllServiceBasesToLoopback(QStringLiteral("http://queue.example.org:80")));
    EXPECT_EQ(AddQueueSocketBase(), QStringLiteral("wss://queue.inkvault.app/v1/socket"));
}

} // namespace
