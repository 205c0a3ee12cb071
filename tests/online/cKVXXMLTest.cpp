// The request envelope on the wire as our fake services read it, the
// sender's decoding, both reply readers on every kind of reply, the error
// texts, and that the password's digest never reaches the log or a debug copy.
#include "OnlineFixtures.h"
#include "global/dGlobal.h"
#include "online/OnlineTexts.h"
#include "online/cKVXXML.h"
#include "services/VersionInfo.h"
#include "platform/http/HttpClient.h"
#include "services/Logger.h"
#include "services/PayloadPacking.h"
#include "storage/dBookBase.h"
#include "support/FakeDroppingServer.h"
#include "support/QStringPrinter.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <functional>
#include <set>

using namespace ik::test;

namespace {

// Each test gets a fresh book and a module reading the fixture's own account, so what a test sets
// on account is what the next header carries. Send builds a request as header, data block and
// footer, passes it through TKVXXML's sender and hands back the decoded reply. Tests then look at
// one of two ends: the envelopes that fake recorded, or what the reply readers make of the
// returned text. Handlers installed on TKVXXML are shared by the process, so they must not outlive
// the test that set them.
class KvxTest : public OnlineTest {
protected:
    void SetUp() override
    {
        // The base fixture comes up first and goes down last, so the book and the module live
        // wholly inside it.
        OnlineTest::SetUp();
        book = std::make_unique<TdmBookBase>();
        module = std::make_unique<TdmGlobal>(nullptr);
        // The module gets the address, not a snapshot: tests change the user and password later
        // and expect the next request to show it.
        module->SetAccountStore(&account);
    }
    void TearDown() override
    {
        // A test's handler may capture its local variables by reference. Clearing it here keeps a
        // later test from calling into a stack frame that is gone, even when an assertion ended
        // the test early.
        TKVXXML::SetLinkMessage(nullptr);
        module.reset();
        book.reset();
        OnlineTest::TearDown();
    }
    // One online-database request with a body line; the decoded reply.
    QString Send(const QString& body = QStringLiteral("<query>x</query>"), bool* result = nullptr)
    {
        // The order of the calls below is the document's structure. The header leaves the root
        // element open and the footer closes it, so the data block has to be written between them.
        TKvxXmlStream stream;
        TKVXAlmanexXML::WriteTesselXMLHeaderV2(stream, TKvxTesselAction::caSearch);
        stream.WriteLine(QStringLiteral("<data>"));
        stream.WriteElement(QStringLiteral("lang"), QStringLiteral("en"));
        // The body goes in as a line of markup, so a caller must pass well-formed XML.
        stream.WriteLine(body);
        stream.WriteLine(QStringLiteral("</data>"));
        TKVXAlmanexXML::WriteTesselXMLFooterV2(stream);
        QString response;
        const bool ok = TKVXXML::SendKVXXML(AlmanexUrl(), stream, response, true);
        // The result says nothing about the quality of the reply: RepliesThroughEveryReader
        // expects true even for a dropped connection. Judge a reply by its text.
        if (result)
            *result = ok;
        return response;
    }

    // Declared before the module, which keeps a pointer to it, so it is destroyed after the
    // module.
    TOnlineAccountCredentials account;
    std::unique_ptr<TdmBookBase> book;
    std::unique_ptr<TdmGlobal> module;
};

QString Digest(const QString& password)
{
    return PasswordDigest(password);
}

TEST_F(KvxTest, OnlineDatabaseHeaderArrivesLineForLine)
{
    // nameLine is the whole expected line, escaped by hand, so that a mistake in the writer's
    // escaping cannot also hide in the expectation.
    struct Case {
        QString user;
        QString password;
        QString nameLine;
    };
    // Markup characters become named entities, while "#" and the euro sign become decimal
    // references: U+20AC is 8364, hence "&#8364;". The character U+0001 has no place in XML 1.0
    // and turns into a blank.
    const std::vector<Case> cases = {
        {QString(), QString(), QStringLiteral("<name></name>")},
        {QStringLiteral("Tom & <Jerry>"), QStringLiteral("pw"), QStringLiteral("<name>Tom &amp; &lt;Jerry&gt;</name>")},
        {QStringLiteral("a\"b#c\u20AC\x01"), QStringLiteral("p"), QStringLiteral("<name>a&quot;b&#35;c&#8364; </name>")},
        // Beyond the Basic Multilingual Plane, kept as it is.
        {QStringLiteral("\U0001D518ser"), QStringLiteral("p"), QStringLiteral("<name>\U0001D518ser</name>")},
    };
    for (const Case& c : cases) {
        account.SetUser(c.user);
        account.SetPass(c.password);
        // The fake keeps the envelopes of earlier rounds, so the count is taken before sending.
        // Exactly one more afterwards shows that the request was neither lost nor repeated.
        const int before = int(fake.Envelopes().size());
        Send();
        // A local object, not a temporary, because e below refers to its last element.
        const auto envelopes = fake.Envelopes();
        ASSERT_EQ(int(envelopes.size()), before + 1);
        const TDecodedEnvelope& e = envelopes.back();
        ASSERT_TRUE(e.decoded) << e.error.toStdString();
        // Read at run time, so the expectation follows the program's version without an edit here.
        const TVersionNumbers v = ProgramVersion();
        // Comparing the complete list pins the order and also catches an extra or missing line,
        // which a search for single elements would let through.
        const std::vector<QString> expected = {
            QStringLiteral("<meta>"),
            QStringLiteral("<application>comic</application>"),
            QStringLiteral("<appversion>%1.%2.%3</appversion>").arg(v.major).arg(v.minor).arg(v.build),
            QStringLiteral("<os>windows</os>"),
            QStringLiteral("<user>"),
            c.nameLine,
            QStringLiteral("<password>%1</password>").arg(Digest(c.password)),
            QStringLiteral("</user>"),
            QStringLiteral("<action>search</action>"),
            QStringLiteral("<revision>6</revision>"),
            QStringLiteral("</meta>"),
        };
        EXPECT_EQ(e.metaLines, expected) << c.user.toStdString();
        // Control characters travel as blanks.
        EXPECT_EQ(e.user, QString(c.user).replace(QChar(1), QLatin1Char(' ')));
        // Together with the check of the ending, this shows that lines are separated by CR LF and
        // that the root element opened by the header is closed by the footer.
        EXPECT_TRUE(e.text.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<morvane>\r\n")));
        EXPECT_TRUE(e.text.endsWith(QStringLiteral("</data>\r\n</morvane>\r\n")));
        EXPECT_EQ(e.lang, QStringLiteral("en"));
    }
    // The digest of no bytes for an empty password.
    EXPECT_EQ(Digest(QString()), QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
}

TEST_F(KvxTest, CloudAndSubmissionHeadersAndTheStreamBytes)
{
    account.SetUser(QStringLiteral("u"));
    account.SetPass(QStringLiteral("p"));
    TOnlineTestRoot root;
    // A 5 differs from the 6 that the online-database header carries, so the cloud header's
    // revision can be seen to come from the root. Its almanexdatarevision stays 6 and the
    // submission header's revision stays 1.
    root.SetTesselRevision(5);
    const TVersionNumbers v = ProgramVersion();
    const QString version = QStringLiteral("%1.%2.%3").arg(v.major).arg(v.minor).arg(v.build);
    const QString user = QStringLiteral("<user>\r\n<name>u</name>\r\n<password>%1</password>\r\n</user>\r\n").arg(Digest("p"));
    // The numbers in the pattern choose the argument, not their position: %2 stands first but
    // takes the application name, and %1 takes the version.
    const QString start = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<morvane>\r\n<meta>\r\n"
                                         "<application>%2</application>\r\n<appversion>%1</appversion>\r\n")
                              .arg(version, root.GetAppStr().toLower());

    TKvxXmlStream cloud;
    TKVXCloudXML::WriteTesselXMLHeader(cloud, TKvxTesselAction::caSearchImages, true);
    TKVXCloudXML::WriteTesselXMLFooter(cloud);
    // The cloud header has a dataset version and a platform where the other headers have the os
    // element. The footer follows directly, so there is no data block between the two closing
    // tags.
    EXPECT_EQ(cloud.Text(), start + QStringLiteral("<datasetversion>12</datasetversion>\r\n<platform>W</platform>\r\n") + user
                                + QStringLiteral("<action>searchimages</action>\r\n<revision>5</revision>\r\n"
                                                 "<almanexdatarevision>6</almanexdatarevision>\r\n</meta>\r\n</morvane>\r\n"));

    TKvxXmlStream submit;
    TKVXSubmitXML::WriteTesselXMLHeader(submit, TKvxSubmitAction::saUpload, QStringLiteral("covers"));
    // No footer is written here, so the expected text stops after the meta block with the root
    // element still open.
    EXPECT_EQ(submit.Text(), start + QStringLiteral("<os>windows</os>\r\n") + user
                                 + QStringLiteral("<action>upload</action>\r\n<revision>1</revision>\r\n"
                                                  "<group>covers</group>\r\n</meta>\r\n"));
    TKvxXmlStream noGroup;
    TKVXSubmitXML::WriteTesselXMLHeader(noGroup, TKvxSubmitAction::saSumbit, QString());
    // An empty group leaves the element out altogether; it is not written as an empty element.
    EXPECT_FALSE(noGroup.Text().contains(QLatin1String("<group>")));
    EXPECT_TRUE(noGroup.Text().contains(QLatin1String("<action>submit</action>")));

    // The stream holds UTF-16 little-endian code units without a mark.
    TKvxXmlStream small;
    small.WriteLine(QStringLiteral("a\u20AC"));
    // Four code units give eight bytes: 61 00 for "a", AC 20 for the euro sign, then 0D 00 and 0A
    // 00. The length must be given, since the literal contains zero bytes and would otherwise end
    // at the first one.
    EXPECT_EQ(small.Bytes(), QByteArray("a\0\xAC\x20\r\0\n\0", 8));
}

// The body is "q=" and the packed text as it stands: the service reads it
// raw, so Base64's "+", "/" and "=" must not be encoded or turned to blanks.
TEST_F(KvxTest, TheBodyIsQAndThePackedTextAsWritten)
{
    // The lengths vary the fill and the random letters the text, so that
    // every one of the three characters shows up.
    std::set<char> seen;
    // Stops as soon as the three characters have been seen. The limit of 60 rounds ends the loop
    // if one of them never appears, and the count after it then fails.
    for (int i = 0; i < 60 && seen.size() < 3; ++i) {
        // The run of question marks grows by seven a round, so the text to pack has a new length
        // each time. The character outside the basic plane checks that surrogate pairs survive the
        // packing.
        Send(QStringLiteral("<query>%1 \U0001F600 ~~~~ %2</query>").arg(i).arg(QString(i * 7, QLatin1Char('?'))));
        const TDecodedEnvelope e = fake.Envelopes().back();
        ASSERT_TRUE(e.decoded) << e.error.toStdString() << " q=" << e.rawQ;
        EXPECT_TRUE(e.text.contains(QStringLiteral("\U0001F600")));
        for (const char c : {'+', '/', '='})
            if (e.rawQ.find(c) != std::string::npos)
                seen.insert(c);
        // A percent sign is not in the Base64 alphabet, so finding one would mean that something
        // had URL-encoded the body.
        EXPECT_EQ(e.rawQ.find('%'), std::string::npos) << e.rawQ;
    }
    EXPECT_EQ(seen.size(), 3u);

    // The same through an online object's sender, and what the service
    // makes of bodies written the old ways.
    TOnlineTestRoot root;
    fake.Reply("/almanex.php", QStringLiteral("search"), MatchListReply({{QStringLiteral("1"), QStringLiteral("One")}}));
    // The query itself holds the three characters, so they are tested inside the packed text as
    // well as in its Base64 form.
    TTestSearch search({}, QStringLiteral("query + with / and = signs"));
    ASSERT_TRUE(search.SearchOnline(false, false));
    const TDecodedEnvelope viaObject = fake.Envelopes().back();
    ASSERT_TRUE(viaObject.decoded) << viaObject.error.toStdString();
    EXPECT_TRUE(viaObject.text.contains(QLatin1String("<query>query + with / and = signs</query>")));

    QByteArray packed;
    // Packing the same text gives different output from call to call, so it is repeated until a
    // "+" turns up. Without one the blank-for-plus case below would change nothing and the body
    // would stay readable.
    for (int i = 0; i < 200 && !packed.contains('+'); ++i)
        packed = ScramblePayload(QByteArrayLiteral("<morvane><meta><action>search</action></meta></morvane>")).toLatin1();
    ASSERT_TRUE(packed.contains('+'));
    // readable is whether the fake service can unpack the body. The two altered forms must fail,
    // which shows that the fake is strict enough for the checks above to mean something.
    struct Case {
        const char* name;
        QByteArray body;
        bool readable;
    } cases[] = {
        {"as written", "q=" + packed, true},
        {"percent-encoded", "q=" + QUrl::toPercentEncoding(QString::fromLatin1(packed)), false},
        {"plus read as a blank", "q=" + QByteArray(packed).replace('+', ' '), false},
    };
    THttpClient client;
    client.SetContentType(QStringLiteral("application/x-www-form-urlencoded"));
    // The same texts as the query of a GET (the cover-image search).
    fake.RouteGetEnvelopes("/envelope-get");
    for (const Case& c : cases) {
        ASSERT_TRUE(client.Post(AlmanexUrl(), c.body).Ok()) << c.name;
        EXPECT_EQ(fake.Envelopes().back().decoded, c.readable) << c.name;
        // A copy, because the case is const and the POST body must stay as it was sent.
        QByteArray query = c.body;
        query.replace(' ', "%20"); // a blank cannot travel in an address
        client.Get(fake.BaseUrl() + QStringLiteral("/envelope-get?") + QString::fromLatin1(query));
        // Checked before the decoding result: if the GET had left no envelope, back() would still
        // be the one from the POST and the next check could pass on it.
        EXPECT_EQ(fake.Envelopes().back().path, "/envelope-get") << c.name;
        EXPECT_EQ(fake.Envelopes().back().decoded, c.readable) << c.name << " (query)";
    }
    EXPECT_EQ(PackEnvelopeBody(QStringLiteral("x")).left(2), QByteArray("q="));
}

// The service stores a report and the connection breaks before its reply:
// the client must not send the report again on a new connection.
TEST_F(KvxTest, RequestsThatChangeDataAreNeverSentTwice)
{
    // The three actions named here match the three headers in the table. The search action that
    // Send uses is not among them, so it is answered normally and can leave a connection open.
    FakeDroppingServer dropping({"missingbarcode", "update", "submit"});
    ASSERT_TRUE(SetAllServiceBasesToLoopback(dropping.Start()));
    // The header is a function because three different classes write it; the rest of the request
    // is the same for the three cases.
    struct Case {
        const char* name;
        std::function<void(TKvxXmlStream&)> header;
    } cases[] = {
        {"missing barcode",
         [](TKvxXmlStream& s) { TKVXAlmanexXML::WriteTesselXMLHeaderV2(s, TKvxTesselAction::caMissingBarcode); }},
        {"sync changes", [](TKvxXmlStream& s) { TKVXCloudXML::WriteTesselXMLHeader(s, TKvxTesselAction::caSendUpdates, true); }},
        {"submission", [](TKvxXmlStream& s) { TKVXSubmitXML::WriteTesselXMLHeader(s, TKvxSubmitAction::saSumbit, QString()); }},
    };
    // Running total across the cases. The server should have stored 1, 2 and then 3 reports; a
    // single resend in the first case would already make it 2.
    int stored = 0;
    for (const Case& c : cases) {
        // An ordinary request first leaves an open connection to reuse.
        Send();
        TKvxXmlStream stream;
        c.header(stream);
        stream.WriteLine(QStringLiteral("<data><barcode>1</barcode></data>"));
        TKVXAlmanexXML::WriteTesselXMLFooterV2(stream);
        QString response;
        TKVXXML::SendKVXXML(AlmanexUrl(), stream, response, true);
        EXPECT_EQ(dropping.Stored(), ++stored) << c.name;
        TXmlDocument document;
        QString error;
        int code = 0;
        // The sender returns text even when the reply was lost, so the reader has to be the one
        // that refuses it.
        EXPECT_FALSE(TKVXAlmanexXML::ParseXmlV2(response, document, error, code)) << c.name << ": a lost reply is no success";
    }
    // Asking requests still share a connection.
    EXPECT_LT(dropping.Connections(), int(dropping.Actions().size()));
}

// Every kind of reply through the sender and both readers.
TEST_F(KvxTest, RepliesThroughEveryReader)
{
    const QString unexpected =
        QStringLiteral("Unexpected response. Please try again. Contact Morvane support if problem persists.");
    const QString empty = QStringLiteral("Empty response. Please try again. Contact Morvane support if problem persists.");
    // The two readers are judged separately because they disagree. A reply without a response
    // element, or without the error flag, passes ParseXmlV2 but is a server error to ParseResult.
    struct Case {
        const char* name;
        TFaultRule fault;
        bool usable;           // ParseXmlV2
        QString errorContains; // its error text
        int code;
        TKvxTesselError kind;  // ParseResult
        bool hasData = false;
    };
    // Transport failures, HTTP error statuses and a truncated body all end as the empty-reply
    // error. Pages that are not packed keep their text, so the user can see what the server said.
    const std::vector<Case> cases = {
        {"plain", {}, true, QString(), 0, erNone},
        {"error 103", {TFault::ErrorEnvelope, 103, QStringLiteral("bad action")}, false, QStringLiteral("bad action"), 103, erServerError},
        {"error 104", {TFault::ErrorEnvelope, 104, QStringLiteral("login <failed>")}, false, QStringLiteral("login <failed>"), 104, erServerError},
        {"error 7", {TFault::ErrorEnvelope, 7, QStringLiteral("other")}, false, QStringLiteral("other"), 7, erServerError},
        {"no response", {TFault::NoResponse}, true, QString(), 0, erServerError},
        {"no iserror", {TFault::NoIsError, 12, QStringLiteral("m")}, true, QString(), 12, erServerError},
        {"malformed", {TFault::MalformedXml}, false, unexpected, 0, erInvalidXMLError},
        {"html page", {TFault::HtmlPage}, false, QStringLiteral("<html><body>"), 0, erServerError},
        {"mysql page", {TFault::MysqlPage}, false, QStringLiteral("mysql_connect"), 0, erServerError},
        {"declared utf-16", {TFault::WrongEncoding, 0, QStringLiteral("<data><x>\u00E9\U0001D518</x></data>")}, true, QString(), 0, erNone, true},
        {"empty", {TFault::EmptyBody}, false, empty, 0, erEmptyXMLError},
        {"404", {TFault::Status, 404}, false, empty, 0, erEmptyXMLError},
        {"500", {TFault::Status, 500}, false, empty, 0, erEmptyXMLError},
        {"503", {TFault::Status, 503}, false, empty, 0, erEmptyXMLError},
        {"301", {TFault::Status, 301}, false, empty, 0, erEmptyXMLError},
        {"dropped", {TFault::Drop}, false, empty, 0, erEmptyXMLError},
        {"truncated", {TFault::Truncated}, false, empty, 0, erEmptyXMLError},
    };
    fake.Reply("/almanex.php", "search", FakeOnlineServices::ReplyEnvelope(QStringLiteral("<results/>")));
    // An unusual value, so that the check in the loop can tell whether sending changed the shared
    // client's setting.
    SharedHttpClient().SetTimeOut(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Faults from the previous case must go first, or they could answer in place of the one
        // set next.
        fake.ClearFaults();
        fake.Fault("/almanex.php", "search", c.fault);
        bool sent = false;
        const QString reply = Send(QStringLiteral("<query>x</query>"), &sent);
        EXPECT_TRUE(sent);
        EXPECT_EQ(SharedHttpClient().TimeOut(), 7);
        TXmlDocument document;
        QString error;
        // Starts at -1 so that an expected 0 shows the reader really set the code.
        int code = -1;
        EXPECT_EQ(TKVXAlmanexXML::ParseXmlV2(reply, document, error, code), c.usable);
        // Every string contains the empty string, so a case without an expected text has to demand
        // an empty error instead.
        EXPECT_TRUE(c.errorContains.isEmpty() ? error.isEmpty() : error.contains(c.errorContains)) << error.toStdString();
        EXPECT_EQ(code, c.code);
        TKvxTesselError kind = erNone;
        QString message;
        int resultCode = -1;
        // No data does not imply an error: the plain reply carries only a results element, giving
        // erNone and a null pointer.
        const auto data = TKVXXML::ParseResult(reply, kind, message, resultCode);
        EXPECT_EQ(kind, c.kind);
        // Data only from a reply that is no error.
        EXPECT_EQ(data != nullptr, c.hasData);
        if (data) {
            // The text must survive although the declaration names another encoding than the one
            // the reply was sent in.
            EXPECT_EQ(data->DocumentElement().Text(), QStringLiteral("\u00E9\U0001D518"));
        }
    }
}

TEST_F(KvxTest, SlowReplyPastTheTimeOutAndAnUnreachableHost)
{
    // The object's own client with a short time-out, as a worker gives it.
    THttpClient client;
    // Must stay shorter than the delay of the Slow fault below, or the search would succeed.
    client.SetTimeOut(1);
    TTestSearch search(LogSink(), QStringLiteral("slow"));
    // Using a separate client leaves the shared one's time-out alone. It is declared before the
    // search, so it outlives it.
    search.SetHttp(&client);
    fake.Fault("/almanex.php", "search", {TFault::Slow, 0, QString(), 2500});
    // A good match list is ready behind the delay, so the failure and the zero matches can only
    // come from the time-out.
    fake.Reply("/almanex.php", "search", MatchListReply({{"1", "One"}}));
    EXPECT_FALSE(search.SearchOnline(false, true));
    EXPECT_EQ(search.MatchCount(), 0);
    EXPECT_EQ(search.HttpErrorCode(), HttpError::kTimedOut);

    // Nothing listens on an unused port, so the connection is refused at once rather than timing
    // out.
    ASSERT_TRUE(SetServiceBase(TServiceHost::XmlService,
                               QStringLiteral("http://127.0.0.1:%1").arg(FakeHttpServer::UnusedPort())));
    TTestSearch refused(LogSink(), QStringLiteral("x"));
    EXPECT_FALSE(refused.SearchOnline(false, true));
    // A refused connection reads as the firewall hint.
    EXPECT_TRUE(Logged(OnlineText("IDS_139")) || refused.HttpErrorCode() == HttpError::kConnectionRefused);
}

TEST_F(KvxTest, SyntheticErrorReplyEscapesTheRawText)
{
    // Text that is not a packed reply is wrapped in an error envelope. Its markup must be escaped
    // there, or the stray tags and "&" would break the XML; the reader then returns the original
    // text.
    const QString reply = TKVXXML::DecodeReply("<b>oops</b> & more");
    TXmlDocument document;
    QString error;
    int code = 0;
    EXPECT_FALSE(TKVXAlmanexXML::ParseXmlV2(reply, document, error, code));
    EXPECT_EQ(error, QStringLiteral("<b>oops</b> & more"));
    // Blanks and line ends alone count as no reply, so no error envelope is built around them.
    EXPECT_TRUE(TKVXXML::DecodeReply("  \r\n").isEmpty());
    // A decoded reply ends with CR LF.
    EXPECT_TRUE(TKVXXML::DecodeReply(PackReply("<a/>\n<b/>").toLatin1()).endsWith(QStringLiteral("<b/>\r\n")));
}

TEST_F(KvxTest, ErrorMessagesByServerCode)
{
    // Keeps the arguments of one call, including the link's action, so that the test can follow
    // the link later.
    struct Shown {
        QString caption;
        QString text;
        QString link;
        std::function<void()> onLink;
    };
    std::vector<Shown> shown;
    TKVXXML::SetLinkMessage([&shown](QObject*, const QString& caption, const QString& text, const QString& link,
                                     const std::function<void()>& onLink) { shown.push_back({caption, text, link, onLink}); });
    int dialogs = 0;
    TOnlineAccountCredentials::SetSignInDialog([&dialogs](QObject*, TOnlineAccountCredentials&) {
        ++dialogs;
        return false;
    });
    // None of these may bring up a message: zero, a negative code, and two codes from 200 upwards.
    for (const int code : {0, -5, 200, 350})
        TKVXXML::TesselErrorMessage(nullptr, QStringLiteral("m"), code);
    EXPECT_TRUE(shown.empty());
    // The order of these three calls fixes the indices used below: 0 for code 103, 1 for 104 and 2
    // for a code without a text of its own.
    TKVXXML::TesselErrorMessage(nullptr, QStringLiteral("m"), 103);
    TKVXXML::TesselErrorMessage(nullptr, QStringLiteral("m"), 104);
    TKVXXML::TesselErrorMessage(nullptr, QStringLiteral("server says"), 42);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text, OnlineText("strInvalidActionMsg"));
    EXPECT_EQ(shown[1].caption, OnlineText("strLoginFailed"));
    EXPECT_EQ(shown[1].link, OnlineText("strLoginFailedUrl"));
    // Stands for a click on the link. After a failed login it must lead to the sign-in dialog,
    // which the counter records.
    shown[1].onLink();
    EXPECT_EQ(dialogs, 1);
    // With no fixed text for code 42, the server's message serves as both caption and text.
    EXPECT_EQ(shown[2].caption, QStringLiteral("server says"));
    EXPECT_EQ(shown[2].text, QStringLiteral("server says"));
    // The handler refers to the local counter, and TearDown clears only the link message, so it
    // has to be removed here.
    TOnlineAccountCredentials::SetSignInDialog(nullptr);

    // The variant that returns the text follows the same rule: fixed texts for 103 and 104, the
    // server's own message otherwise.
    EXPECT_EQ(TKVXXML::GetTesselErrorMessage(QStringLiteral("m"), 103), OnlineText("strInvalidActionMsg"));
    EXPECT_EQ(TKVXXML::GetTesselErrorMessage(QStringLiteral("m"), 104), OnlineText("strLoginFailedMsg"));
    EXPECT_EQ(TKVXXML::GetTesselErrorMessage(QStringLiteral("m"), 5), QStringLiteral("m"));
}

TEST_F(KvxTest, ThePasswordDigestNeverReachesTheLogOrADebugCopy)
{
    const QString password = QStringLiteral("s3cret-pass");
    account.SetUser(QStringLiteral("reader"));
    account.SetPass(password);
    // The closing slash matters, because file names are appended to this directly.
    const QString debugFolder = folder.path() + QStringLiteral("/debug/");
    Prefs->SetWriteDebugFiles(true);
    Prefs->SetDebugFilesFolder(debugFolder);
    SetCurrentLogLevel(99);
    // The log's folder may not exist yet in a fresh test folder.
    QDir().mkpath(QFileInfo(LogFilePath()).absolutePath());
    fake.Reply("/almanex.php", "search", MatchListReply({{"1", "One"}}));
    fake.Reply("/almanex.php", "detail", DetailReply(QStringLiteral("One")));
    // Goes through the plain sender, while the search below goes through an online object. Both
    // paths write their own debug copies, so both must be run.
    Send();
    TOnlineTestRoot root;
    TTestSearch search(LogSink(), QStringLiteral("q"));
    ASSERT_TRUE(search.SearchOnline(false, true));
    search.RetrieveMatch(search.getMatch(0), true, true, false, true);
    // Logging and debug files are switched off before the files are read, so that nothing is added
    // during the checks.
    SetCurrentLogLevel(-1);
    Prefs->SetWriteDebugFiles(false);

    const QString digest = Digest(password);
    QStringList files{LogFilePath()};
    for (QDirIterator it(debugFolder, QDir::Files); it.hasNext();)
        files << it.next();
    // Keeps the loop below from passing merely because few or no files were written.
    EXPECT_GE(files.size(), 4); // the log and kvxsend, kvxreceive, searchsend, searchresult
    for (const QString& path : files) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        // Hex digits may be written in either case, so the comparison ignores it.
        EXPECT_FALSE(text.contains(digest, Qt::CaseInsensitive)) << path.toStdString();
        EXPECT_FALSE(text.contains(password)) << path.toStdString();
        // Nor the packed request that carries it.
        EXPECT_FALSE(text.contains(QString::fromStdString(fake.Envelopes().front().rawQ).left(40))) << path.toStdString();
    }
    // Without the copy of the sent request, the search for the digest would have proved nothing
    // about it.
    EXPECT_TRUE(QFile::exists(debugFolder + QStringLiteral("kvxsend.xml")));
}

} // namespace
