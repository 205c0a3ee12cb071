// The cover-image search: request, reply, pictures, the thumbnail worker,
// the notification; and the update check's version file and signatures.
#include "OnlineFixtures.h"
#include "global/dGlobal.h"
#include "online/cImageSearch.h"
#include "storage/dBookBase.h"
#include "online/cProgramUpdate.h"
#include "services/ImageUtils.h"
#include "services/Logger.h"
#include "support/EventWait.h"
#include "support/FakeCoverSearch.h"
#include "support/QStringPrinter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace ik::test {
namespace {

class ImageSearchTest : public OnlineTest {
protected:
    // The search is created last, after the book, the module with its account and the test root.
    // TearDown releases them in reverse, so nothing the search may use goes before it.
    void SetUp() override
    {
        OnlineTest::SetUp();
        InstallCoverSearchRoutes(fake, 1500);
        book = std::make_unique<TdmBookBase>();
        module = std::make_unique<TdmGlobal>(nullptr);
        account.SetUser(QStringLiteral("reader"));
        account.SetPass(QStringLiteral("secret"));
        module->SetAccountStore(&account);
        root = std::make_unique<TOnlineTestRoot>();
        search = std::make_unique<TImageSearch>(LogSink());
        // The title has its flag off, yet the request test finds it in the envelope as well. Its
        // ampersand and quotes are there to show the escaping in the XML.
        search->KeyWords() = {{QStringLiteral("series"), QStringLiteral("Alpha"), true},
                              {QStringLiteral("issue"), QStringLiteral("12"), true},
                              {QStringLiteral("title"), QStringLiteral("Beta & \"Story\""), false}};
        search->Params() = {{QStringLiteral("kvxcomicid"), QStringLiteral("4711")}};
    }
    void TearDown() override
    {
        // Released by hand because the members would otherwise live until the fixture's
        // destructor, after the base class has been torn down.
        search.reset();
        root.reset();
        module.reset();
        book.reset();
        OnlineTest::TearDown();
    }
    // Later envelopes overwrite earlier ones, so the newest request to the path wins. With no such
    // request a default envelope comes back; the tests therefore assert "decoded" before reading
    // the rest.
    TDecodedEnvelope LastEnvelope(const std::string& path)
    {
        TDecodedEnvelope last;
        for (const TDecodedEnvelope& envelope : fake.Envelopes())
            if (envelope.path == path)
                last = envelope;
        return last;
    }
    // Returns null for an unknown id. The pointer refers to a match held by the search, so it must
    // not be used after ClearAndFree().
    TImageMatch* MatchById(const QString& id) const
    {
        for (int i = 0; i < search->MatchCount(); ++i)
            if (search->getMatch(i)->ID() == id)
                return search->getMatch(i);
        return nullptr;
    }
    TOnlineAccountCredentials account;
    std::unique_ptr<TdmBookBase> book;
    std::unique_ptr<TdmGlobal> module;
    std::unique_ptr<TOnlineTestRoot> root;
    std::unique_ptr<TImageSearch> search;
};

TEST_F(ImageSearchTest, TheRequestIsAnEnvelopeGetWithThePackedTextAsWrittenAndNeverLogged)
{
    // The log level is raised for the search, so that the check for secrets covers the most
    // detailed logging. The old log file is removed first, so that what is read later comes from
    // this request.
    SetCurrentLogLevel(99);
    QDir().mkpath(QFileInfo(LogFilePath()).absolutePath());
    QFile::remove(LogFilePath());
    ASSERT_TRUE(search->SearchOnline(true));
    SetCurrentLogLevel(-1);

    const TDecodedEnvelope envelope = LastEnvelope(cover::kSearchPath);
    // Read from the query as sent: an encoded or altered packed text fails.
    ASSERT_TRUE(envelope.decoded) << qPrintable(envelope.error);
    // A percent sign would mean that the packed text was percent-encoded on its way into the
    // query.
    EXPECT_EQ(envelope.rawQ.find('%'), std::string::npos);
    EXPECT_EQ(envelope.action, QStringLiteral("searchimages"));
    EXPECT_EQ(envelope.user, QStringLiteral("reader"));
    EXPECT_TRUE(envelope.text.contains(QLatin1String("<maxresults>40</maxresults>")));
    EXPECT_TRUE(envelope.text.contains(QLatin1String("<kvxcomicid>4711</kvxcomicid>")));
    EXPECT_TRUE(envelope.text.contains(QLatin1String("<keyword type=\"series\">Alpha</keyword>")));
    // Beta & "Story" has to arrive as Beta &amp; &quot;Story&quot;, or the request would not be
    // well-formed XML.
    EXPECT_TRUE(envelope.text.contains(QLatin1String("<keyword type=\"title\">Beta &amp; &quot;Story&quot;</keyword>")));
    // Keywords keep the order in which they were set. If the issue were absent, indexOf would give
    // -1 and the comparison would fail too.
    EXPECT_GT(envelope.text.indexOf(QLatin1String("<keyword type=\"issue\">")),
              envelope.text.indexOf(QLatin1String("<keyword type=\"series\">")));

    QFile log(LogFilePath());
    const QByteArray logged = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    // The first 40 characters are enough to recognise the packed text. It is looked for as sent
    // and percent-encoded, since a logged address could hold either form; the password is looked
    // for by itself.
    EXPECT_FALSE(logged.contains(QByteArray::fromStdString(envelope.rawQ).left(40)));
    EXPECT_FALSE(logged.contains(QByteArray::fromStdString(envelope.rawQ).toPercentEncoding().left(40)));
    EXPECT_FALSE(logged.contains(envelope.password.toLatin1()));
}

TEST_F(ImageSearchTest, TheReplyGivesOneMatchPerIdAndAnIdToEachWithout)
{
    ASSERT_TRUE(search->SearchOnline(true));
    // a1 twice (one kept), two without id (both kept), upper.
    ASSERT_EQ(search->MatchCount(), 4);
    TImageMatch* alpha = MatchById(QStringLiteral("a1"));
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->Description(), QStringLiteral("Alpha & Beta"));
    EXPECT_EQ(alpha->ThumbUrl(), fake.BaseUrl() + QStringLiteral("/covers/a1-thumb.jpg?size=s"));
    EXPECT_EQ(alpha->Width(), 400);
    EXPECT_EQ(alpha->Height(), 600);
    // The matches keep the order of the reply: a1 is at 0, the two without an id at 1 and 2. Their
    // ids are generated and must differ, or the second would be dropped as a duplicate.
    const QString generatedA = search->getMatch(1)->ID();
    const QString generatedB = search->getMatch(2)->ID();
    EXPECT_FALSE(generatedA.isEmpty());
    EXPECT_NE(generatedA, generatedB);
    // A size not given in the reply reads as 0, so callers must not take the width for granted.
    EXPECT_EQ(search->getMatch(1)->Width(), 0);
    // A search selects nothing by itself: the selected match is null and its index -1.
    EXPECT_EQ(search->GetSelectedMatch(), nullptr);
    EXPECT_EQ(search->GetSelectedMatchIdx(), -1);
}

// Finding nothing is not an error: that keyword gives true, no matches and no error in the log.
// The limit keyword gives false, and its message "Limit" and code 102 reach the log.
TEST_F(ImageSearchTest, ErrorsOfTheReplyAreReportedWithoutMatches)
{
    struct TCase {
        QString keyword;
        bool result;
        QString message;
        int code;
    };
    for (const TCase& c : {TCase{cover::kLimitKeyword, false, QStringLiteral("Limit"), 102},
                           TCase{cover::kNothingKeyword, true, QString(), 0}}) {
        // The log and the matches are emptied for each case, so that the last log entry and the
        // count belong to this search.
        log.clear();
        search->ClearAndFree();
        search->KeyWords() = {{QStringLiteral("string"), c.keyword, true}};
        EXPECT_EQ(search->SearchOnline(true), c.result) << qPrintable(c.keyword);
        EXPECT_EQ(search->MatchCount(), 0) << qPrintable(c.keyword);
        // The emptiness test comes first because back() on an empty log is undefined.
        const bool reported = !log.empty() && log.back().error;
        EXPECT_EQ(reported, !c.result) << qPrintable(c.keyword);
        if (reported) {
            EXPECT_EQ(log.back().message, c.message);
            EXPECT_EQ(log.back().code, c.code);
        }
    }
    // A reply that is not XML.
    fake.Fault(cover::kSearchPath, QStringLiteral("searchimages"), {TFault::MalformedXml, 0, QString(), 0});
    log.clear();
    EXPECT_FALSE(search->SearchOnline(true));
    ASSERT_FALSE(log.empty());
    EXPECT_TRUE(log.back().error);
}

TEST_F(ImageSearchTest, DownloadedPicturesTakeTheirAddressExtensionOnlyWhenItIsKnown)
{
    ASSERT_TRUE(search->SearchOnline(true));
    struct TCase {
        QString id;
        bool full;
        QString suffix;
        TImageFormat format;
    };
    // Generated ids are not known beforehand, so they are read from this search's matches before
    // the table is built.
    const QString noIdPng = search->getMatch(1)->ID();
    const QString noIdGif = search->getMatch(2)->ID();
    // The suffix is compared with regard to case, so for "upper" a file ending in JPG would fail.
    // That match is tried with both its full picture and its thumbnail.
    for (const TCase& c : {TCase{QStringLiteral("a1"), false, QStringLiteral("jpg"), TImageFormat::JPEG},
                           TCase{noIdPng, true, QStringLiteral("png"), TImageFormat::PNG},
                           TCase{noIdGif, true, QStringLiteral("gif"), TImageFormat::GIF},
                           TCase{QStringLiteral("upper"), true, QStringLiteral("jpg"), TImageFormat::JPEG},
                           TCase{QStringLiteral("upper"), false, QStringLiteral("jpg"), TImageFormat::JPEG}}) {
        TImageMatch* match = MatchById(c.id);
        ASSERT_NE(match, nullptr);
        const QString file = c.full ? match->FullFile() : match->ThumbFile();
        ASSERT_FALSE(file.isEmpty()) << qPrintable(c.id);
        EXPECT_EQ(QFileInfo(file).suffix(), c.suffix) << qPrintable(c.id);
        // Each download lands in the temporary image folder under a name starting with "ikt".
        EXPECT_TRUE(file.startsWith(Prefs->TempImageFolder())) << qPrintable(file);
        EXPECT_TRUE(QFileInfo(file).fileName().startsWith(QLatin1String("ikt"))) << qPrintable(file);
        // The format is checked apart from the suffix, so a right name on the wrong picture does
        // not pass.
        EXPECT_EQ(DetectImageFileFormat(file), c.format) << qPrintable(c.id);
    }
}

TEST_F(ImageSearchTest, TheFullPictureIsDownloadedOnceAndGoesWithItsMatch)
{
    ASSERT_TRUE(search->SearchOnline(true));
    TImageMatch* alpha = MatchById(QStringLiteral("a1"));
    const QString first = alpha->FullFile();
    // The second call must return the path of the first without a new request: one hit at the
    // server and a DownloadCount() of 1.
    const QString second = alpha->FullFile();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(first, second);
    EXPECT_EQ(fake.Hits("/covers/a1.jpg"), 1);
    EXPECT_EQ(alpha->DownloadCount(), 1);
    const QString thumb = alpha->ThumbFile();
    // Frees the matches, and alpha with them. The two paths were copied into strings before, so
    // the files can still be looked for; both must have gone with their match.
    search->ClearAndFree();
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_FALSE(QFile::exists(thumb));
}

TEST_F(ImageSearchTest, AFailedDownloadLeavesNoFileAndIsTriedAgain)
{
    ASSERT_TRUE(search->SearchOnline(true));
    TImageMatch* alpha = MatchById(QStringLiteral("a1"));
    // The server answers this one picture with 404, while the search above has already succeeded.
    // The log is then cleared, so the error found in it comes from the download.
    fake.Fault("/covers/a1.jpg", QString(), {TFault::Status, 404, QString(), 0});
    log.clear();
    EXPECT_TRUE(alpha->FullFile().isEmpty());
    ASSERT_FALSE(log.empty());
    EXPECT_TRUE(log.back().error);
    // No thumbnail was fetched in this test, so the folder must be quite empty; even a
    // half-written file would show.
    EXPECT_TRUE(QDir(Prefs->TempImageFolder()).entryList(QDir::Files).isEmpty());
    fake.ClearFaults();
    // The failure is not remembered: an empty path means "try again next time". The second request
    // brings the hits to 2, the failed one included.
    EXPECT_FALSE(alpha->FullFile().isEmpty());
    EXPECT_EQ(fake.Hits("/covers/a1.jpg"), 2);
}

TEST_F(ImageSearchTest, ThumbnailWorkersCallBackOnceUnlessAborted)
{
    ASSERT_TRUE(search->SearchOnline(true));
    QObject context;
    std::vector<int> delivered;
    // Both workers share this method and tell themselves apart by the index, so the list shows
    // which of them called back.
    auto method = [&delivered](TImageMatch*, int index) { delivered.push_back(index); };
    TThumbLoadThread loaded(search->getMatch(0), 0, method, &context);
    // The call is queued to this thread and runs while WaitFor handles events. By then the match
    // knows its thumbnail file.
    ASSERT_TRUE(WaitFor([&] { return delivered.size() == 1; }));
    EXPECT_TRUE(loaded.Processed());
    EXPECT_FALSE(search->getMatch(0)->KnownThumbFile().isEmpty());

    // Aborted after its download but before the queued call ran.
    TThumbLoadThread aborted(search->getMatch(1), 1, method, &context);
    // wait() runs no events here, so when the worker has ended its call is still queued. The abort
    // has to stop that call, not the download.
    ASSERT_TRUE(aborted.wait(5000));
    aborted.Abort();
    WaitFor([] { return false; }, 100);
    // Still just the 0 of the first worker; a call from the aborted one would have added a 1.
    EXPECT_EQ(delivered, std::vector<int>{0});
}

// SetUp gave the search three keywords, but the notification sends an empty keywords element and
// just the parameters passed in.
TEST_F(ImageSearchTest, TheNotificationCarriesItsParametersAfterEmptyKeywords)
{
    search->NotifyServer(0, {{QStringLiteral("kvxcomicid"), QStringLiteral("4711")},
                             {QStringLiteral("imageurl"), QStringLiteral("https://example.invalid/a?b=1&c=2")},
                             {QStringLiteral("croparea"), QStringLiteral("1, 2, 30, 40")}});
    const TDecodedEnvelope envelope = LastEnvelope(cover::kNotifyPath);
    ASSERT_TRUE(envelope.decoded) << qPrintable(envelope.error);
    EXPECT_EQ(envelope.action, QStringLiteral("imagelink"));
    const qsizetype keywords = envelope.text.indexOf(QLatin1String("<keywords/>"));
    // The order must be data, keywords, parameters. Without the keywords element its index would
    // be -1, which is greater than no other index, so the check fails in that case too.
    EXPECT_GT(keywords, envelope.text.indexOf(QLatin1String("<data>")));
    EXPECT_GT(envelope.text.indexOf(QLatin1String("<imageurl>https://example.invalid/a?b=1&amp;c=2</imageurl>")),
              keywords);
    EXPECT_TRUE(envelope.text.contains(QLatin1String("<croparea>1, 2, 30, 40</croparea>")));
}

// --- The update check's version file and signatures ---

TEST(VersionFileTest, StatusFollowsTheFileAgainstTheRunningProgram)
{
    // The running program is 2.3.1, build 40; every case below is judged against it.
    const TVersionNumbers running{2, 3, 1, 40};
    const QString installer = QStringLiteral("https://updates.example.invalid/setup.run");
    struct TCase {
        QString text;
        TVersionStatus status;
        bool address;
    };
    const auto file = [&installer](const QString& version, const QString& build, const QString& status) {
        // The comment line and the spaces around the first equals sign are intended: the parser
        // has to skip the one and trim the other.
        return QStringLiteral("# comment\nversion = %1\nbuild=%2\nstatus=%3\ninstaller=%4\n")
            .arg(version, build, status, installer);
    };
    // The version decides first and the build only between equal versions: 2.4.0 build 1 is newer,
    // 2.2.9 build 99 is not. Parts compare as numbers, so 2.10 beats 2.3.1 because 10 > 3,
    // although as text it would sort lower. The word "Available" counts in either case. The ftp
    // address is dropped while the version still counts as newer.
    for (const TCase& c : {TCase{file("2.4.0", "1", "available"), viVersionOutdated, true},
                           TCase{file("2.3.1", "41", "available"), viBuildOutdated, true},
                           TCase{file("2.3.1", "40", "available"), viAlreadyUptodate, true},
                           TCase{file("2.2.9", "99", "available"), viAlreadyUptodate, true},
                           TCase{file("2.10", "1", "Available"), viVersionOutdated, true},
                           TCase{file("2.4.0", "1", "withdrawn"), viNotAvailable, false},
                           TCase{file("two", "1", "available"), viNotAvailable, false},
                           TCase{QStringLiteral("<html>not found</html>"), viNotAvailable, false},
                           TCase{QStringLiteral("version=3.0\nstatus=available\ninstaller=ftp://x/y"),
                                 viVersionOutdated, false}}) {
        const TLatestVersion latest = ParseVersionFile(c.text, running);
        EXPECT_EQ(latest.status, c.status) << qPrintable(c.text);
        EXPECT_EQ(!latest.installerUrl.isEmpty(), c.address) << qPrintable(c.text);
    }
}

TEST(InstallerSignatureTest, OnlyTheKeysSignatureOfTheSameBytesVerifies)
{
    QTemporaryDir folder;
    const QString installer = folder.path() + QStringLiteral("/setup.run");
    const QByteArray bytes = TestInstaller(folder.path() + QStringLiteral("/marker"));
    QFile file(installer);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closed before verifying, so that the buffered bytes are on disk when the file is read by its
    // path.
    file.close();
    TestSigningKey key;
    TestSigningKey other;
    // The built-in key is the maker's: a test key's signature fails there.
    EXPECT_FALSE(VerifyInstallerSignature(installer, key.Sign(bytes)));
    // From here on the test key's public half is the one checked against, so the same call that
    // failed above succeeds.
    SetUpdatePublicKey(key.PublicPem());
    EXPECT_TRUE(VerifyInstallerSignature(installer, key.Sign(bytes)));
    // Each of the next checks changes one thing: a signature over one byte more, another key, an
    // empty signature, a file that does not exist. All of them must give false.
    EXPECT_FALSE(VerifyInstallerSignature(installer, key.Sign(bytes + "x")));
    EXPECT_FALSE(VerifyInstallerSignature(installer, other.Sign(bytes)));
    EXPECT_FALSE(VerifyInstallerSignature(installer, QByteArray()));
    EXPECT_FALSE(VerifyInstallerSignature(folder.path() + QStringLiteral("/missing"), key.Sign(bytes)));
    // The key is set for the whole program, not for this test, so it is taken out again before
    // other tests run.
    SetUpdatePublicKey({});
}

} // namespace
} // namespace ik::test
