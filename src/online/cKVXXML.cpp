/*
 * Builds the XML requests for the web services, packs and posts them, and turns the replies back
 * into text or XML. A header writer opens the morvane and meta elements and marks the stream when
 * its action changes data; the caller then adds its own elements and ends with the matching
 * footer. SendKVXXML makes the body from the stream, posts it through PostEnvelope and passes the
 * result to DecodeReply. A failed transfer ends as an empty text and an unreadable body as an XML
 * error reply, and both reply readers report either one as an error. Account, preferences and HTTP
 * client come from global objects that may be absent.
 */
#include "online/cKVXXML.h"
#include "services/fProcess.h"

#include "global/dGlobalBase.h"
#include "online/OnlineTexts.h"
#include "platform/http/HttpClient.h"
#include "platform/xml/XmlDocument.h"
#include "services/BackgroundTransfer.h"
#include "services/DebugCopies.h"
#include "services/FileUtils.h"
#include "services/Logger.h"
#include "services/PayloadPacking.h"
#include "services/ServiceAddresses.h"
#include "services/VersionInfo.h"
#include "services/cComicPrefs.h"
#include "model/cRootItem.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>
#include <libxml/tree.h>

#include <exception>
#include <mutex>

namespace {
const QString kCrLf = QStringLiteral("\r\n");

void Trace(const QString& text)
{
    LogMessage(text, false, kLogTrace, CurrentLogLevel());
}
void LogError(const QString& text)
{
    LogMessage(text, false, kLogError, CurrentLogLevel());
}

// Lower-cased for the "application" element; without a root item the word is "comic", so a header
// can be written before a collection is open.
QString AppWord()
{
    TRootItem* root = CurrentRoot();
    return (root ? root->GetAppStr() : QStringLiteral("Comic")).toLower();
}

QString AppVersionText()
{
    const TVersionNumbers v = ProgramVersion();
    return QStringLiteral("%1.%2.%3").arg(v.major).arg(v.minor).arg(v.build);
}

// A copy of the account's values: the store may change between requests,
// never in the middle of one.
void AccountValues(QString& user, QString& pass)
{
    // Without a data module or an account store both values come out empty, and the header is
    // still written with them.
    TAccountCredentials* store = dmGlobal ? dmGlobal->AccountStore() : nullptr;
    user = store ? store->GetUser() : QString();
    pass = store ? store->GetPass() : QString();
}

// The password leaves here as its digest, never as plain text.
void WriteUser(TKvxXmlStream& stream, const QString& user, const QString& pass)
{
    stream.WriteLine(QStringLiteral("<user>"));
    stream.WriteElement(QStringLiteral("name"), user);
    stream.WriteElement(QStringLiteral("password"), PasswordDigest(pass));
    stream.WriteLine(QStringLiteral("</user>"));
}

// Leaves morvane and meta open: the header writer that calls this closes meta after its own
// elements, and the footer writer closes morvane.
void WriteMetaStart(TKvxXmlStream& stream)
{
    stream.WriteLine(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"));
    stream.WriteLine(QStringLiteral("<morvane>"));
    stream.WriteLine(QStringLiteral("<meta>"));
    stream.WriteElement(QStringLiteral("application"), AppWord());
    stream.WriteElement(QStringLiteral("appversion"), AppVersionText());
}

// The holder is created on first use, so SetLinkMessage can be called at any point of start-up.
// Until then the function is empty, which TesselErrorMessage tests before calling it.
TKVXXML::TLinkMessage& LinkMessage()
{
    static TKVXXML::TLinkMessage dialog;
    return dialog;
}

// The copy of an element as the document element of a new document.
std::unique_ptr<TXmlDocument> CopyElement(const TXmlElement& element)
{
    xmlBufferPtr buffer = xmlBufferCreate();
    if (!buffer)
        return nullptr;
    // Level 0 and format 0 dump the element without added indentation, so its text content stays
    // as it came.
    xmlNodeDump(buffer, element.node()->doc, element.node(), 0, 0);
    // The byte array takes its own copy, which is why the libxml2 buffer can be freed on the next
    // line.
    const QByteArray bytes(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    xmlBufferFree(buffer);
    auto document = std::make_unique<TXmlDocument>();
    if (!document->LoadFromBytes(bytes))
        return nullptr;
    return document;
}
} // namespace

QString ActionWord(TKvxTesselAction action)
{
    // Indexed by the enum's numeric value, so the words must stand in exactly the order of
    // TKvxTesselAction: caInit is 0 and gives "init", caGetChunk is 3 and gives "getsyncchunk". An
    // action inserted in the enum needs its word at the same place here, or the later actions send
    // the wrong word.
    static const char* const kWords[] = {"init",
                                         "getsyncstate",
                                         "getfastsyncstate",
                                         "getsyncchunk",
                                         "update",
                                         "delete",
                                         "uploadcover",
                                         "searchimages",
                                         "imagelink",
                                         "missingbarcode",
                                         "search",
                                         "detail",
                                         "dailyupdates",
                                         "updatesdetails",
                                         "searchmatch",
                                         "seriessuggestion",
                                         "batchdetail",
                                         "searchissue",
                                         "missingissues",
                                         "reset",
                                         "batchlink",
                                         "keyinformation",
                                         "covrpricevalues",
                                         "issuelink",
                                         "seriesreleasesintimeperiod",
                                         "issuereleasesintimeperiod",
                                         "comicreleasecountintimeperiod",
                                         "signin"};
    return QString::fromLatin1(kWords[static_cast<int>(action)]);
}

// The header writers store this answer in the stream, and PostEnvelope picks PostOnce or Post by
// it. A new action that stores something must be added to the cases, because the default treats it
// as a mere question.
bool ChangesServiceData(TKvxTesselAction action)
{
    switch (action) {
    case TKvxTesselAction::caSendUpdates:
    case TKvxTesselAction::caSendDeletes:
    case TKvxTesselAction::caUploadCover:
    case TKvxTesselAction::caMissingBarcode:
    case TKvxTesselAction::caReset:
        return true;
    default:
        return false;
    }
}

QString SubmitActionWord(TKvxSubmitAction action)
{
    return action == TKvxSubmitAction::saSumbit ? QStringLiteral("submit") : QStringLiteral("upload");
}

// --- Stream and helpers ---

void TKvxXmlStream::WriteLine(const QString& line)
{
    // While packing, the line goes to the packer first and reaches mText only when the text is
    // kept; otherwise Text() stays empty for the whole request.
    if (mPacker) {
        mPacker->Append(line.toUtf8());
        mPacker->Append("\r\n");
        if (!mKeepText)
            return;
    }
    mText += line;
    mText += kCrLf;
}

// Adds no line end of its own, so text without a closing CR LF would run into the next line
// written.
void TKvxXmlStream::Append(const QString& text)
{
    if (mPacker) {
        mPacker->Append(text.toUtf8());
        if (!mKeepText)
            return;
    }
    mText += text;
}

// Only what is written after this call reaches the packer; lines already in mText would be missing
// from the body. A body left from an earlier packing is dropped.
void TKvxXmlStream::PackAsWritten(bool keepText)
{
    mPacker = std::make_shared<TPayloadPacker>(QByteArray("q="));
    mKeepText = keepText;
    mPackedBody.clear();
}

// Must come after the footer and before sending: PackedBody is empty until now, and anything
// written later goes to mText alone. A second call finds no packer and keeps the finished body.
void TKvxXmlStream::FinishPacking()
{
    if (!mPacker)
        return;
    mPackedBody = mPacker->Finish();
    mPacker.reset();
}

void TKvxXmlStream::WriteElement(const QString& name, const QString& value)
{
    // The two-argument form of arg fills both places in one pass, so a value that itself contains
    // "%1" is written as it is instead of being replaced by the name.
    WriteLine(QStringLiteral("<%1>%2</%1>").arg(name, EscapeKvxValue(value)));
}

// Writes the low byte of each UTF-16 unit first: "<" (U+003C) becomes 3C 00 and the euro sign
// (U+20AC) becomes AC 20. No byte order mark is added.
QByteArray TKvxXmlStream::Bytes() const
{
    QByteArray bytes;
    bytes.reserve(mText.size() * 2);
    for (const QChar c : mText) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// Works in one pass over the source, so the "&" of a reference just written is not escaped again.
// "A&B #1" becomes "A&amp;B &#35;1". A value that is already escaped would be escaped a second
// time, so callers pass plain text.
QString EscapeKvxValue(const QString& value)
{
    QString result;
    result.reserve(value.size());
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        // XML 1.0 does not allow these control characters even as references, so a single one
        // would make the whole request unreadable.
        if (u < 32 && u != 9 && u != 10 && u != 13)
            result += QLatin1Char(' ');
        else if (u == '&')
            result += QLatin1String("&amp;");
        else if (u == '<')
            result += QLatin1String("&lt;");
        else if (u == '>')
            result += QLatin1String("&gt;");
        else if (u == '"')
            result += QLatin1String("&quot;");
        else if (u == '#')
            result += QLatin1String("&#35;");
        else if (u == 0x20AC)
            result += QLatin1String("&#8364;");
        else
            result += c;
    }
    return result;
}

QString PasswordDigest(const QString& password)
{
    return QString::fromLatin1(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
}

// Looks up the stored account at the time of the call and hands over the digest, which is the form
// the request carries, and the plain password too in case it occurs elsewhere in the text.
QString MaskRequestSecrets(const QString& text)
{
    QString user;
    QString pass;
    AccountValues(user, pass);
    QStringList secrets{PasswordDigest(pass)};
    if (!pass.isEmpty())
        secrets << pass;
    return MaskDebugCopySecrets(text, secrets);
}

// Has the same shape as a server's error, with iserror 1, so ParseResult and ParseXmlErrorV2 both
// read it as one. Its code 0 lies outside the range TesselErrorMessage shows, so the caller has to
// present the message itself.
QString SyntheticErrorReply(const QString& message)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><morvane><response><iserror>1</iserror>"
                          "<code>0</code><message>")
        + EscapeKvxValue(message) + QStringLiteral("</message></response></morvane>");
}

THttpClient& SharedHttpClient()
{
    if (dmGlobal)
        return dmGlobal->ipwHTTP();
    // Created only when a request is sent without the data module, and then kept until the process
    // ends.
    static THttpClient own;
    return own;
}

// The result ends with a slash, since WriteDebugCopy simply appends the file name. A setting of
// blanks counts as empty.
QString DebugCopyFolder()
{
    QString folder = Prefs ? Prefs->DebugFilesFolder() : QString();
    if (folder.trimmed().isEmpty())
        folder = GetLocalAppDataProductFolder();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// A negative level takes no trace lines, whatever the value of kLogTrace.
bool TraceOn()
{
    const TQZLogLevel level = CurrentLogLevel();
    return level >= 0 && kLogTrace <= level;
}

bool DebugCopiesOn()
{
    return Prefs && Prefs->WriteDebugFiles();
}

void WriteDebugCopy(const QString& fileName, const QString& text)
{
    if (!DebugCopiesOn())
        return;
    const QString folder = DebugCopyFolder();
    QDir().mkpath(folder);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a write that
    // fails leaves the previous copy intact. The failure is logged and the request goes on.
    QSaveFile file(folder + fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(MaskRequestSecrets(text).toUtf8()) < 0 || !file.commit())
        LogError(QStringLiteral("Debug copy %1 could not be written").arg(fileName));
}

// The count is taken after trimming: a page of 5000 characters gives its first 200 followed by
// "... [5000 characters]", while one of 200 or fewer is shown whole.
QString UnpackedReplyExcerpt(const QString& raw)
{
    constexpr qsizetype kExcerpt = 200;
    const QString text = raw.trimmed();
    if (text.size() <= kExcerpt)
        return text;
    return text.left(kExcerpt) + QStringLiteral("... [%1 characters]").arg(text.size());
}

// Packs a finished text in one go, for streams that were not packed as they were written;
// PackAsWritten starts its packer with the same "q=".
QByteArray PackEnvelopeBody(const QString& request)
{
    // The services read the body as written, so the packed text's "+", "/"
    // and "=" travel as they are.
    return "q=" + ScramblePayload(request.toUtf8()).toLatin1();
}

QString AlmanexUrl()
{
    return ServiceBase(TServiceHost::XmlService) + QStringLiteral("/almanex.php");
}

// --- Header writers ---

void TKVXAlmanexXML::WriteTesselXMLHeaderV2(TKvxXmlStream& stream, TKvxTesselAction action)
{
    QString user;
    QString pass;
    AccountValues(user, pass);
    WriteTesselXMLHeaderV2(stream, action, user, pass);
}

// The shorter overload ends here with the stored account; sign-in data that is not stored yet can
// be passed directly.
void TKVXAlmanexXML::WriteTesselXMLHeaderV2(TKvxXmlStream& stream, TKvxTesselAction action, const QString& user,
                                            const QString& pass)
{
    stream.SetChangesServiceData(ChangesServiceData(action));
    WriteMetaStart(stream);
    stream.WriteElement(QStringLiteral("os"), QStringLiteral("windows"));
    WriteUser(stream, user, pass);
    stream.WriteElement(QStringLiteral("action"), ActionWord(action));
    stream.WriteElement(QStringLiteral("revision"), QStringLiteral("6"));
    stream.WriteLine(QStringLiteral("</meta>"));
}

void TKVXAlmanexXML::WriteTesselXMLFooterV2(TKvxXmlStream& stream)
{
    stream.WriteLine(QStringLiteral("</morvane>"));
}

// Without includeUser the user element is left out altogether, not written empty.
void TKVXCloudXML::WriteTesselXMLHeader(TKvxXmlStream& stream, TKvxTesselAction action, bool includeUser)
{
    stream.SetChangesServiceData(ChangesServiceData(action));
    WriteMetaStart(stream);
    stream.WriteElement(QStringLiteral("datasetversion"), QStringLiteral("12"));
    stream.WriteElement(QStringLiteral("platform"), QStringLiteral("W"));
    if (includeUser) {
        QString user;
        QString pass;
        AccountValues(user, pass);
        WriteUser(stream, user, pass);
    }
    stream.WriteElement(QStringLiteral("action"), ActionWord(action));
    // The revision is the open collection's own, or 0 when there is no root item.
    TRootItem* root = CurrentRoot();
    stream.WriteElement(QStringLiteral("revision"), QString::number(root ? root->TesselRevision() : 0));
    stream.WriteElement(QStringLiteral("almanexdatarevision"), QStringLiteral("6"));
    stream.WriteLine(QStringLiteral("</meta>"));
}

void TKVXCloudXML::WriteTesselXMLFooter(TKvxXmlStream& stream)
{
    stream.WriteLine(QStringLiteral("</morvane>"));
}

void TKVXSubmitXML::WriteTesselXMLHeader(TKvxXmlStream& stream, TKvxSubmitAction action, const QString& group)
{
    // Every submission stores something.
    stream.SetChangesServiceData(true);
    WriteMetaStart(stream);
    stream.WriteElement(QStringLiteral("os"), QStringLiteral("windows"));
    QString user;
    QString pass;
    AccountValues(user, pass);
    WriteUser(stream, user, pass);
    stream.WriteElement(QStringLiteral("action"), SubmitActionWord(action));
    stream.WriteElement(QStringLiteral("revision"), QStringLiteral("1"));
    // WriteElement would write an empty group as an empty element; this test leaves the element
    // out instead.
    if (!group.isEmpty())
        stream.WriteElement(QStringLiteral("group"), group);
    stream.WriteLine(QStringLiteral("</meta>"));
}

void TKVXSubmitXML::WriteTesselXMLFooter(TKvxXmlStream& stream)
{
    stream.WriteLine(QStringLiteral("</morvane>"));
}

// --- Sending ---

void TKVXXML::SetLinkMessage(TLinkMessage dialog)
{
    LinkMessage() = std::move(dialog);
}

// A blank body gives an empty text, which the readers report as an empty response. A body that
// cannot be unpacked becomes an error reply: the size message when it was too large, otherwise the
// start of the raw body, which may be a server's error page.
QString TKVXXML::DecodeReply(const QByteArray& body, qsizetype maxReply)
{
    if (body.trimmed().isEmpty())
        return QString();
    QString text;
    QString errorText;
    if (!UnpackReply(body, text, errorText, maxReply))
        return SyntheticErrorReply(IsOversizedReplyError(errorText)
                                       ? errorText
                                       : UnpackedReplyExcerpt(QString::fromUtf8(body)));
    // Lines joined with CR LF, so a decoded reply ends with CR LF.
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    // Text that ends in a line break leaves one empty item after the split, and joining it would
    // add a blank line. "a\nb\r\n" splits into "a", "b" and "", and comes out as "a\r\nb\r\n";
    // blank lines before the end are kept.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join(kCrLf) + kCrLf;
}

namespace {
// The client's time-out is the caller's again however the call ends.
class TTimeOutRestore {
public:
    explicit TTimeOutRestore(THttpClient& client) : mClient(client), mSaved(client.TimeOut()) {}
    // Runs when the scope is left by an exception too, so the shared client does not keep the
    // envelope's time-out for other requests.
    ~TTimeOutRestore() { mClient.SetTimeOut(mSaved); }
    TTimeOutRestore(const TTimeOutRestore&) = delete;
    TTimeOutRestore& operator=(const TTimeOutRestore&) = delete;

private:
    THttpClient& mClient;
    int mSaved;
};

const QString kSeparator = QStringLiteral("========================================================");
} // namespace

// The proxy settings are applied before each send, so a change in the preferences holds from the
// next request on. Without preferences the client is used as it stands.
bool TKVXXML::SendKVXXML(const QString& url, const TKvxXmlStream& stream, QString& response,
                         bool suppressConnectionError, TProcess* process, qsizetype maxReply)
{
    THttpClient& client = SharedHttpClient();
    if (Prefs)
        Prefs->ProxySettings().InitIpwHttpClient(client);
    return SendKVXXMLWith(client, url, stream, response, suppressConnectionError, process, maxReply);
}

namespace {
// Posts an envelope body with the envelope's time-out and content type; the
// reply's body, empty after a failed transfer (logged, and shown unless
// suppressed or stopped).
QByteArray PostEnvelope(THttpClient& client, const QString& url, const QByteArray& body, bool once,
                        bool suppressConnectionError, TProcess* process)
{
    THttpResponse reply;
    {
        // The inner block ends right after the transfer, so the old time-out is back before any
        // error is shown or logged.
        TTimeOutRestore restore(client);
        client.SetTimeOut(TKVXXML::kRequestTimeOut);
        client.SetContentType(QStringLiteral("application/x-www-form-urlencoded"));
        reply = RunTransferInBackground(
            client,
            [&url, &body, once](THttpClient& worker) { return once ? worker.PostOnce(url, body) : worker.Post(url, body); },
            process);
    }
    if (!reply.Ok()) {
        const QString text = QStringLiteral("Error sending data [Message: %1][Code: %2]")
                                 .arg(reply.mErrorMessage)
                                 .arg(reply.mErrorCode);
        // A transfer the person stopped is no connection error: the
        // caller tells the cancel.
        const bool stopped = process && process->Stopped();
        if (!suppressConnectionError && !stopped && dmGlobal)
            dmGlobal->ShowConnectionError(reply.mErrorCode, reply.mStatusLine);
        LogError(text);
        // A failed transfer may still carry a body, such as an error page; cleared, it cannot be
        // decoded as a reply.
        reply.mBody.clear();
    } else if (reply.mBody.trimmed().isEmpty()) {
        LogError(QStringLiteral("Empty response"));
    }
    Trace(QStringLiteral("=================== answer =============================="));
    // A whole list's reply is hundreds of megabytes: its text only for a log that takes it.
    if (TraceOn())
        Trace(QString::fromUtf8(reply.mBody));
    // A member of a local object is not moved on return by itself; without std::move a reply of
    // hundreds of megabytes would be copied.
    return std::move(reply.mBody);
}

// The request as it is traced and copied: the body, packed as it was
// written or now.
QByteArray EnvelopeBody(const TKvxXmlStream& stream)
{
    // Empty when the stream was packed without keeping its text, in which case the debug copy and
    // the trace hold no request either.
    const QString& request = stream.Text();
    WriteDebugCopy(QStringLiteral("kvxsend.xml"), request);
    Trace(QStringLiteral("================================ querystring============"));
    if (TraceOn())
        Trace(MaskRequestSecrets(request));
    Trace(QStringLiteral("================================= q ===================="));
    Trace(kSeparator);
    // A stream packed as it was written must have had FinishPacking called by now, because its
    // body is taken as it is.
    return stream.Packing() ? stream.PackedBody() : PackEnvelopeBody(request);
}
} // namespace

// A true result says only that no exception occurred, so the response still has to go through one
// of the readers. After a failed transfer it is empty, and ParseResult then gives erEmptyXMLError.
bool TKVXXML::SendKVXXMLWith(THttpClient& client, const QString& url, const TKvxXmlStream& stream,
                             QString& response, bool suppressConnectionError, TProcess* process, qsizetype maxReply)
{
    try {
        response.clear();
        const QByteArray body = PostEnvelope(client, url, EnvelopeBody(stream), stream.ChangesServiceData(),
                                             suppressConnectionError, process);
        response = DecodeReply(body, maxReply);
        WriteDebugCopy(QStringLiteral("kvxreceive.xml"), response);
        Trace(QStringLiteral("==================== answer unmangled ==================="));
        Trace(response);
        Trace(kSeparator);
        return true;
    } catch (const std::exception& error) {
        // The exception's text is put into the translated message and wrapped as an error reply,
        // so a caller that reads only the response still learns what happened.
        const QString message = OnlineText("IDS_146").replace(QLatin1String("%s"), QString::fromUtf8(error.what()));
        response = SyntheticErrorReply(message);
        LogError(message);
        TdmGlobalBase::CancelHTTP(&client);
        return false;
    }
}

// Differs from SendKVXXML in leaving the body packed: no decoding, no copy of the reply and no
// error reply. After an exception the body is empty and the result false; after a failed transfer
// it is empty and the result true.
bool TKVXXML::SendKVXXMLRaw(const QString& url, const TKvxXmlStream& stream, QByteArray& body,
                            bool suppressConnectionError, TProcess* process)
{
    THttpClient& client = SharedHttpClient();
    try {
        if (Prefs)
            Prefs->ProxySettings().InitIpwHttpClient(client);
        body = PostEnvelope(client, url, EnvelopeBody(stream), stream.ChangesServiceData(), suppressConnectionError,
                            process);
        return true;
    } catch (const std::exception& error) {
        const QString message = OnlineText("IDS_146").replace(QLatin1String("%s"), QString::fromUtf8(error.what()));
        body.clear();
        LogError(message);
        TdmGlobalBase::CancelHTTP(&client);
        return false;
    }
}

// --- Reply readers ---

bool TKVXAlmanexXML::ParseXmlErrorV2(const TXmlDocument& document, QString& errorText, int& code)
{
    // The morvane element may be the document element itself or lie below it.
    const TXmlElement root = document.DocumentElement();
    TXmlElement morvane;
    if (root && root.TagName() == QLatin1String("morvane"))
        morvane = root;
    else if (root)
        morvane = root.FindElement(QStringLiteral("morvane"), false);
    const TXmlElement answer = morvane ? morvane.FirstChildElement(QStringLiteral("response")) : TXmlElement();
    if (!answer)
        return false;
    const QString isError = answer.FirstChildElement(QStringLiteral("iserror")).Text();
    bool isNumber = false;
    const int value = answer.FirstChildElement(QStringLiteral("code")).Text().trimmed().toInt(&isNumber);
    // Set for a successful reply as well. A code that is no number counts as 0, and without a
    // response element the caller's value is left alone, which is why ParseXmlV2 sets it to 0
    // first.
    code = isNumber ? value : 0;
    // Only an exact "1" marks an error here, and a reply without a response element passes as
    // good. ParseResult is stricter: there, anything but "0" is an error.
    if (isError == QLatin1String("1")) {
        errorText = answer.FirstChildElement(QStringLiteral("message")).Text();
        return true;
    }
    return false;
}

bool TKVXAlmanexXML::ParseXmlV2(const QString& reply, TXmlDocument& document, QString& errorText, int& code)
{
    errorText.clear();
    code = 0;
    if (reply.isEmpty()) {
        errorText = QStringLiteral("Empty response. Please try again. Contact Morvane support if problem persists.");
        return false;
    }
    document.Clear();
    // Read as the text it was decoded to: an encoding declaration in the
    // reply does not apply to it any more.
    if (!document.LoadFromString(reply)) {
        errorText =
            QStringLiteral("Unexpected response. Please try again. Contact Morvane support if problem persists.");
        return false;
    }
    return !ParseXmlErrorV2(document, errorText, code);
}

// Error and result have to be looked at together: a good reply without a data element gives erNone
// and no document. A reply with iserror 1 and code 104 gives erServerError, code 104, the server's
// message and no document.
std::unique_ptr<TXmlDocument> TKVXXML::ParseResult(const QString& reply, TKvxTesselError& error,
                                                   QString& errorMessage, int& code)
{
    // The starting value stands for a reply that loads but has no response element; only an
    // iserror of "0" turns it into erNone.
    error = erServerError;
    code = 0;
    errorMessage.clear();
    LogMessage(QStringLiteral("Parsing response: ") + reply, false, kLogStep, CurrentLogLevel());
    TXmlDocument document;
    if (reply.isEmpty()) {
        error = erEmptyXMLError;
        LogError(QStringLiteral("ERROR: empty response"));
        return nullptr;
    }
    if (!document.LoadFromString(reply)) {
        LogError(QStringLiteral("ERROR: cannot load kvx xml response"));
        // The start of the reply is the only hint at what came instead of XML, cut to 100
        // characters to stay readable.
        errorMessage = reply.size() > 100 ? reply.left(100) : reply;
        error = erInvalidXMLError;
        return nullptr;
    }
    const TXmlElement root = document.DocumentElement();
    const TXmlElement morvane = root && root.TagName() == QLatin1String("morvane")
        ? root
        : (root ? root.FindElement(QStringLiteral("morvane"), false) : TXmlElement());
    const TXmlElement answer = morvane ? morvane.FirstChildElement(QStringLiteral("response")) : TXmlElement();
    if (answer) {
        bool isNumber = false;
        const int value = answer.FirstChildElement(QStringLiteral("code")).Text().trimmed().toInt(&isNumber);
        code = isNumber ? value : 0;
        if (answer.FirstChildElement(QStringLiteral("iserror")).Text() != QLatin1String("0")) {
            error = erServerError;
            errorMessage = answer.FirstChildElement(QStringLiteral("message")).Text();
            LogError(QStringLiteral("ERROR: kvx server error"));
        } else {
            error = erNone;
        }
    }
    // An error reply hands out no data: callers act on data alone.
    if (error != erNone)
        return nullptr;
    // The data element is sought directly under the document element, beside the response and not
    // inside it.
    const TXmlElement data = root ? root.FirstChildElement(QStringLiteral("data")) : TXmlElement();
    // The parsed document is local and ends with this call, so the element is handed out as a copy
    // that the caller owns.
    return data ? CopyElement(data) : nullptr;
}

// Codes 103 and 104 get the program's own translated text; for other codes the server's message is
// passed through.
QString TKVXXML::GetTesselErrorMessage(const QString& message, int code)
{
    if (code == 103)
        return OnlineText("strInvalidActionMsg");
    if (code == 104)
        return OnlineText("strLoginFailedMsg");
    return message;
}

void TKVXXML::TesselErrorMessage(QObject* owner, const QString& message, int code)
{
    // Code 0, which the readers give for a missing or unreadable number and for the program's own
    // error replies, shows nothing.
    if (code < 1 || code > 199)
        return;
    QString caption = message;
    QString text = message;
    QString linkCaption = OnlineText("strInvalidActionUrl");
    // The data module is tested when the link is followed, not now, since the dialog may call this
    // later.
    std::function<void()> onLink = [] {
        if (dmGlobal)
            dmGlobal->ShowHelpTopic(QStringLiteral("online-services"), QString());
    };
    if (code == 103) {
        caption = OnlineText("strInvalidAction");
        text = OnlineText("strInvalidActionMsg");
    } else if (code == 104) {
        caption = OnlineText("strLoginFailed");
        text = OnlineText("strLoginFailedMsg");
        linkCaption = OnlineText("strLoginFailedUrl");
        // Holds the plain owner pointer, so the owner must still exist when the person follows the
        // link.
        onLink = [owner] {
            if (dmGlobal && dmGlobal->AccountStore())
                dmGlobal->AccountStore()->ShowSignInDialog(owner);
        };
    }
    if (LinkMessage())
        LinkMessage()(owner, caption, text, linkCaption, onLink);
    else
        LogError(caption + QStringLiteral(": ") + text);
}
