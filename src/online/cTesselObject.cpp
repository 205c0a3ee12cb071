// The base of every online lookup object: identity, callbacks, error state,
// requests with the packed envelope and image downloads.
#include "online/cTesselSearch.h"

#include "model/cRootItem.h"
#include "online/OnlineTexts.h"
#include "platform/http/HttpClient.h"
#include "services/BackgroundTransfer.h"
#include "services/ImageUtils.h"
#include "services/Logger.h"
#include "services/PayloadPacking.h"
#include "services/cComicPrefs.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QUrl>
#include <atomic>
#include <filesystem>
#include <system_error>

namespace {
const QString kCrLf = QStringLiteral("\r\n");

// Replaces every "%s" in the text; an empty value just takes the marker out.
QString FormatS(QString text, const QString& value)
{
    return text.replace(QLatin1String("%s"), value);
}

// Keeps ASCII letters and digits only, for use in file names: "Blue Moon #7" gives "BlueMoon7". A
// text with none of them gives an empty result.
QString AlphaNumericOnly(const QString& text)
{
    QString result;
    for (const QChar c : text)
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('a') && c <= QLatin1Char('z')))
            result += c;
    return result;
}

// Case-insensitive, runs of digits by their value.
int CompareNatural(const QString& a, const QString& b)
{
    // Both texts are walked in step, a whole run of digits counting as one unit. "a2" sorts before
    // "a10": the "a" is equal, then "2" is shorter than "10".
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            qsizetype ei = i;
            qsizetype ej = j;
            while (ei < a.size() && a.at(ei).isDigit())
                ++ei;
            while (ej < b.size() && b.at(ej).isDigit())
                ++ej;
            QString da = a.mid(i, ei - i);
            QString db = b.mid(j, ej - j);
            // Leading zeros are dropped but one digit always stays, so "007" equals "7" and "000"
            // becomes "0".
            while (da.size() > 1 && da.startsWith(QLatin1Char('0')))
                da.remove(0, 1);
            while (db.size() > 1 && db.startsWith(QLatin1Char('0')))
                db.remove(0, 1);
            // Without leading zeros the longer run is the bigger number, and equal lengths compare
            // as text. Nothing is converted to an integer, so long runs cannot overflow.
            if (da.size() != db.size())
                return da.size() < db.size() ? -1 : 1;
            if (const int c = da.compare(db); c != 0)
                return c < 0 ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        const QChar ca = a.at(i).toLower();
        const QChar cb = b.at(j).toLower();
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    // One text is a prefix of the other here; the longer one sorts last.
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}
} // namespace

// The extension of an image address: a known image type only, never a
// part of the path or query; ".jpg" when the address names none.
QString ImageExtensionOf(const QString& address)
{
    static const QStringList kKnown = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                       QStringLiteral("gif"), QStringLiteral("bmp"),  QStringLiteral("webp"),
                                       QStringLiteral("tif"), QStringLiteral("tiff")};
    // Taking only the path drops the query: "cover.PNG?size=2" gives ".png", while
    // "image.php?f=a.png" gives ".jpg" because "php" is not in the list.
    const QString path = QUrl(address).path();
    const QString suffix = QFileInfo(path).suffix().toLower();
    return kKnown.contains(suffix) ? QLatin1Char('.') + suffix : QStringLiteral(".jpg");
}

// Hashes the time, four random letters and a counter into 32 upper-case hexadecimal digits. The
// counter is atomic, so threads may ask for ids at the same time.
QString GenerateUniqueID()
{
    static std::atomic<quint64> counter{0};
    QString seed = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
    for (int i = 0; i < 4; ++i)
        seed += QChar(char16_t('A' + QRandomGenerator::global()->bounded(26)));
    // Two ids made in the same millisecond with the same letters must
    // still differ.
    seed += QString::number(counter.fetch_add(1));
    return QString::fromLatin1(QCryptographicHash::hash(seed.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
}

// Names the item element in the documents built and searched here. Without a root item, or with an
// empty tag from it, "comic" is used.
QString CollectionItemTag()
{
    TRootItem* root = CurrentRoot();
    const QString tag = root ? root->getXMLItemTag() : QString();
    return tag.isEmpty() ? QStringLiteral("comic") : tag;
}

// --- TTesselObject ---

TTesselObject::TTesselObject(TLogCallback logCallback)
    : mLogCallback(std::move(logCallback))
    , mUniqueID(GenerateUniqueID())
    , mIpwClient(&SharedHttpClient())
{
    // The id starts as a generated one, separate from mUniqueID, so it is filled even if no
    // service id ever arrives.
    SetID(GenerateUniqueID());
}

TTesselObject::~TTesselObject() = default;

// An empty id or "0" is ignored and the present id stays; callers can pass on what a reply held
// without checking it.
void TTesselObject::SetID(const QString& id)
{
    if (id.isEmpty() || id == QLatin1String("0"))
        return;
    mID = id;
}

QString TTesselObject::GetDownloadText(QChar kind) const
{
    if (kind == QLatin1Char('b'))
        return OnlineText("IDS_201");
    if (kind == QLatin1Char('d'))
        return OnlineText("strDownloadBackdrop");
    if (kind == QLatin1Char('f'))
        return OnlineText("IDS_198");
    return OnlineText("strDownloadImage");
}

// Replaces the packed reply by its text. If unpacking fails, the error is reported and the reply
// is either left as it is (database failure) or replaced by a small "msg" document.
void TTesselObject::DecodeResponse(QString& reply)
{
    if (reply.isEmpty())
        return;
    QString text;
    QString errorText;
    // Characters beyond the Basic Multilingual Plane are kept: they are
    // valid XML and real names use them.
    if (UnpackReply(reply.toUtf8(), text, errorText)) {
        reply = text;
        return;
    }
    if (reply.contains(QLatin1String("mysql"))) {
        Error(OnlineText("strCouldNotConnectToDB"), 0);
        return;
    }
    const QString excerpt = UnpackedReplyExcerpt(reply);
    Error(excerpt, 0);
    reply = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + kCrLf + QStringLiteral("<msg>")
        + EscapeKvxValue(excerpt) + QStringLiteral("</msg>");
}

// CreateNew supplies an object of the subclass, with ids from its own constructor; these stay
// unless copyIDs is set.
std::unique_ptr<TTesselObject> TTesselObject::Copy(bool copyIDs) const
{
    std::unique_ptr<TTesselObject> copy = CreateNew(mLogCallback);
    CopyStateTo(*copy, copyIDs);
    return copy;
}

void TTesselObject::CopyStateTo(TTesselObject& copy, bool copyIDs) const
{
    copy.mName = mName;
    copy.mLastSearchError = mLastSearchError;
    copy.mLastError = mLastError;
    copy.mLastErrorCode = mLastErrorCode;
    copy.mLastMessage = mLastMessage;
    copy.mLogCallback = mLogCallback;
    copy.mGUICallback = mGUICallback;
    // The document is held by a shared pointer, so both objects then work on the same one: a
    // change made through either shows in both.
    copy.mXmlDocument = mXmlDocument;
    copy.mMainNode = mMainNode;
    copy.mExpanded = mExpanded;
    if (copyIDs) {
        copy.mID = mID;
        copy.mUniqueID = mUniqueID;
    }
}

int TTesselObject::Compare(const TTesselObject& other) const
{
    return CompareNatural(mUniqueID, other.mUniqueID);
}

// The base class wants no images. DownloadCovers and CoversRetrieved ask these methods, so nothing
// is fetched until a subclass overrides them.
bool TTesselObject::shouldDownloadFrontCover(TDataItem*) const
{
    return false;
}

bool TTesselObject::shouldDownloadBackCover(TDataItem*) const
{
    return false;
}

bool TTesselObject::shouldDownloadBackdrop(TDataItem*) const
{
    return false;
}

void TTesselObject::FinalizeItem(TDataItem*) {}

void TTesselObject::ModifyResultXmlDocument(TXmlDocument&) {}

// Tells the callback and keeps the error for later queries. The log gets the text as passed in,
// even where the user is shown a replacement.
void TTesselObject::Error(const QString& text, int code)
{
    QString reported = text;
    int reportedCode = code;
    // A text with "10061" anywhere in it is reported as the IDS_139 message, with code 0 in place
    // of the given code.
    if (text.contains(QLatin1String("10061"))) {
        reported = OnlineText("IDS_139");
        reportedCode = 0;
    }
    if (mLogCallback)
        mLogCallback(reported, true, reportedCode);
    mLastError = reported;
    mLastMessage = reported;
    mLastErrorCode = reportedCode;
    LogMessage(text, false, kLogError, CurrentLogLevel());
}

QString TTesselObject::GetDataLang() const
{
    return QStringLiteral("en");
}

// Null goes back to the shared client, so the requests below can use mIpwClient without a check.
void TTesselObject::SetHttp(THttpClient* client)
{
    mIpwClient = client ? client : &SharedHttpClient();
}

// Without a callback, or with one that leaves the result alone, the answer is false.
bool TTesselObject::GUICallBack(TTesselObject* sender, TGUISignal signal)
{
    bool result = false;
    if (mGUICallback)
        mGUICallback(sender, signal, result);
    return result;
}

void TTesselObject::Abort()
{
    // The flag is set in either case; only the transfer of the shared client is broken off here.
    mAborted = true;
    // A worker's own client is interrupted by the worker's owner.
    if (mIpwClient == &SharedHttpClient())
        mIpwClient->Interrupt();
}

// Sets the last message but not the last error, so progress texts do not look like failures. An
// empty text is ignored.
void TTesselObject::Log(const QString& text)
{
    if (text.isEmpty())
        return;
    if (mLogCallback)
        mLogCallback(text, false, 0);
    mLastMessage = text;
    LogMessage(text, false, kLogTrace, CurrentLogLevel());
}

void TTesselObject::ClearLastError()
{
    mLastError.clear();
    mLastErrorCode = 0;
    mLastMessage.clear();
}

// --- Requests ---

bool TTesselObject::SendHttpRequest(const QString& address, const QByteArray& body, bool post, QStringList& lines,
                                    bool once)
{
    // False means that nothing was sent because the client is in use; lines is left untouched
    // then.
    if (IsClientBusy(*mIpwClient))
        return false;
    // The body carries the password digest in packed form: it is never
    // logged or copied.
    THttpResponse response;
    // With an empty address or body no transfer takes place, yet the method goes on and returns
    // true with no lines.
    if (!address.isEmpty() && !body.isEmpty()) {
        // For a GET, the body becomes the query part of the address. The "once" choice below
        // matters for posts only.
        const QString url = post ? address : QStringLiteral("%1?%2").arg(address, QString::fromLatin1(body));
        response = RunTransferInBackground(*mIpwClient, [&url, &body, post, once](THttpClient& client) {
            if (!post)
                return client.Get(url);
            return once ? client.PostOnce(url, body) : client.Post(url, body);
        });
        // A failed transfer does not end the method: whatever arrived is still decoded and the
        // result is true. The code is only ever set here, not cleared, so a caller that needs this
        // request's outcome has to zero it first, as PostXmlRequest does.
        if (!response.Ok())
            mHttpErrorCode = response.mErrorCode;
    }
    QString reply = QString::fromUtf8(response.mBody).trimmed();
    if (!reply.isEmpty())
        DecodeResponse(reply);
    // Splitting an empty text yields one empty line, hence the clearing below: no reply means no
    // lines.
    lines = reply.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    if (reply.isEmpty())
        lines.clear();
    WriteDebugCopy(QStringLiteral("searchresult.xml"), lines.join(kCrLf));
    LogMessage(reply, false, kLogTrace, CurrentLogLevel());
    // If the client gives no status number, it is read from the status line.
    mStatusCode = response.mStatusCode ? response.mStatusCode : StatusCodeFromLine(response.mStatusLine);
    return true;
}

bool TTesselObject::PostXmlRequest(const QString& address, const TKvxXmlStream& stream, QString& reply,
                                   bool acceptAnyStatus)
{
    const QString request = stream.Text();
    WriteDebugCopy(QStringLiteral("searchsend.xml"), request);
    mStatusCode = 0;
    // Set aside and zeroed so that a failure of this request can be told from an earlier one.
    // After success the earlier code is put back; after a failure the new one stays.
    const int previousError = mHttpErrorCode;
    mHttpErrorCode = 0;
    QStringList lines;
    // A stream that changes data at the service is sent with PostOnce, others with Post.
    const bool sent = SendHttpRequest(address, PackEnvelopeBody(request), true, lines, stream.ChangesServiceData());
    reply = lines.join(kCrLf);
    // A transfer that broke off after its status line is no reply.
    const bool failed = !sent || mHttpErrorCode != 0;
    if (!failed)
        mHttpErrorCode = previousError;
    // With acceptAnyStatus the result is true even when nothing was sent, so such a caller has to
    // judge the reply itself.
    return acceptAnyStatus || (mStatusCode == 200 && !failed);
}

bool TTesselObject::ParseReply(const QString& reply, TXmlDocument& document, QString& errorText, int& code)
{
    if (!TKVXAlmanexXML::ParseXmlV2(reply, document, errorText, code))
        return false;
    const TXmlElement root = document.DocumentElement();
    // A "msg" root is well-formed XML but carries no data: it is what DecodeResponse puts in place
    // of a reply it cannot unpack.
    if (root && root.TagName() == QLatin1String("msg")) {
        errorText =
            QStringLiteral("Unexpected response. Please try again. Contact Morvane support if problem persists.");
        code = 0;
        return false;
    }
    return true;
}

void TTesselObject::CreateXmlDocument()
{
    FreeXmlDocument();
    mXmlDocument = std::make_shared<TXmlDocument>();
}

// Leaves an empty skeleton, with the tag "comic" comicinfo, comiclist, comic, and mMainNode at the
// innermost element, ready to be filled. An existing document is cleared and used again, so nodes
// taken from it earlier are no longer valid.
void TTesselObject::InitInfoNode()
{
    if (!mXmlDocument)
        CreateXmlDocument();
    mXmlDocument->Clear();
    const QString tag = CollectionItemTag();
    mInfoNode = mXmlDocument->CreateDocumentElement(tag + QStringLiteral("info"));
    TXmlElement list = mInfoNode.AppendChild(tag + QStringLiteral("list"));
    mMainNode = list.AppendChild(tag);
}

// The node handles point into the document, so they are dropped before it is released. A copy that
// shares the document keeps it alive.
void TTesselObject::FreeXmlDocument()
{
    mInfoNode = TXmlElement();
    mMainNode = TXmlElement();
    mXmlDocument.reset();
}

// --- Images ---

bool TTesselObject::DownloadCover(const QString& address, QString& file)
{
    QString errorText;
    bool ok = false;
    const bool ran = RunClientWorkInBackground(*mIpwClient, [&](THttpClient& client) {
        ok = DownloadImage(client, address, file, errorText);
    });
    // If the work did not run at all, ok is still false and only the reason for the log is filled
    // in.
    if (!ran)
        errorText = QStringLiteral("the connection is busy");
    if (!ok)
        LogMessage(QStringLiteral("Downloading cover FAILED: %1 %2").arg(address, errorText), false, kLogError,
                   CurrentLogLevel());
    return ok;
}

QString NewTempImageFile(const QString& extension)
{
    QString folder = Prefs ? Prefs->TempImageFolder() : QString();
    if (folder.isEmpty())
        folder = QDir::tempPath() + QLatin1Char('/');
    QDir().mkpath(folder);
    TRootItem* root = CurrentRoot();
    const QString prefix = root ? root->getFileExtension() : QStringLiteral("ikv");
    // Opening creates the file and puts unique characters in place of the X's, which reserves the
    // name against other callers.
    QTemporaryFile file(folder + prefix + QStringLiteral("XXXXXX") + extension);
    // The empty file has to outlive this object to hold the name; deleting it is then up to the
    // caller. An empty result means it could not be created.
    file.setAutoRemove(false);
    if (!file.open())
        return {};
    const QString name = file.fileName();
    file.close();
    return name;
}

bool TTesselObject::DownloadToTempFile(const QString& address, QString& file)
{
    // False also when the file is already there, which is no failure: DownloadCovers therefore
    // checks for the file as well.
    if (address.isEmpty() || (!file.isEmpty() && QFile::exists(file)))
        return false;
    const QString name = NewTempImageFile(ImageExtensionOf(address));
    if (name.isEmpty())
        return false;
    QString target = name;
    if (!DownloadCover(address, target)) {
        // The reserved file is empty and would be left behind after a failed download.
        QFile::remove(name);
        return false;
    }
    // The download may change the target name; the reserved file is then not the picture and is
    // removed.
    if (target != name)
        QFile::remove(name);
    file = target;
    return true;
}

bool TTesselObject::DownloadCovers(QString& frontUrl, QString& backUrl, QString& frontFile, QString& backFile)
{
    bool ok = true;
    // Front and back are handled independently: a failed front cover makes the result false but
    // the back cover is still tried.
    if (!frontUrl.isEmpty() && shouldDownloadFrontCover(nullptr)) {
        Log(OnlineText("IDS_198"));
        if (DownloadToTempFile(frontUrl, frontFile) || QFile::exists(frontFile)) {
            Log(OnlineText("IDS_199"));
        } else {
            Error(OnlineText("IDS_200"), 0);
            ok = false;
        }
    }
    if (!backUrl.isEmpty() && shouldDownloadBackCover(nullptr)) {
        Log(OnlineText("IDS_201"));
        if (DownloadToTempFile(backUrl, backFile) || QFile::exists(backFile)) {
            Log(OnlineText("IDS_202"));
        } else {
            Error(OnlineText("IDS_203"), 0);
            ok = false;
        }
    }
    return ok;
}

bool TTesselObject::DownloadImageForItem(TDataItem* item, const QString& address, QString& file, QChar kind)
{
    if (!item)
        return false;
    QString folder = Prefs ? Prefs->ImageBaseFolder() : QString();
    if (folder.isEmpty())
        folder = QDir::tempPath() + QLatin1Char('/');
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // Cut to 30 characters before the filter, so the name part is at most that long and often
    // shorter.
    const QString base = AlphaNumericOnly(item->GetDisplayString().left(30));
    // Applies only when a picture is needed and not on disk yet. Once file is set to the fetched
    // copy, the code below takes the copying branch; an address missing from the map is an error,
    // not a reason to download.
    if (mFetchedImages && !address.isEmpty() && !(!file.isEmpty() && QFile::exists(file))) {
        // Fetched beforehand: only copied here, never asked for again.
        const QString fetched = mFetchedImages->value(address);
        if (fetched.isEmpty() || !QFile::exists(fetched)) {
            Error(FormatS(OnlineText("strDownloadImageFailed"), QString()), -1);
            return false;
        }
        file = fetched;
    }
    // A file already on disk keeps its own (known) extension.
    const QString extensionSource = (address.isEmpty() || (!file.isEmpty() && QFile::exists(file))) ? file : address;
    const QString target = QStringLiteral("%1%2%3_%4%5")
                               .arg(folder, base)
                               .arg(item->GetID())
                               .arg(kind)
                               .arg(ImageExtensionOf(extensionSource));
    QDir().mkpath(folder);
    if (address.isEmpty() || (!file.isEmpty() && QFile::exists(file))) {
        if (file.isEmpty())
            return false;
        // If the file already is the target there is nothing to copy, and the method just reports
        // success.
        if (QFileInfo(file).absoluteFilePath() != QFileInfo(target).absoluteFilePath()) {
            // Copied beside the target first: a picture already there stays
            // until the new one is complete.
            const QString part = target + QStringLiteral(".part");
            // QFile::copy refuses to overwrite, so a ".part" left from an earlier try has to go
            // first.
            QFile::remove(part);
            const bool copied = QFile::copy(file, part);
            std::error_code renameError;
            // This rename replaces an existing target, which QFile::rename would refuse. The error
            // code form reports a failure without an exception.
            if (copied)
                std::filesystem::rename(QFile::encodeName(part).toStdString(), QFile::encodeName(target).toStdString(),
                                        renameError);
            if (!copied || renameError) {
                QFile::remove(part);
                Error(QStringLiteral("Cannot copy %1 to %2").arg(file, target), -1);
                return false;
            }
        }
        file = target;
        return true;
    }
    Log(GetDownloadText(kind));
    // A working copy, because the download may change the name; the caller's file is set only on
    // success.
    QString downloaded = target;
    if (DownloadCover(address, downloaded)) {
        file = downloaded;
        Log(FormatS(OnlineText("strDownloadImageCompleted"), QString()));
        return true;
    }
    Error(FormatS(OnlineText("strDownloadImageFailed"), QString()), -1);
    return false;
}
