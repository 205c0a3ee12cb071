// Submissions of items and their covers to the online reference database.
#include "online/cSubmit.h"

#include "comic/cComic.h"
#include "global/dGlobal.h"
#include "model/cData.h"
#include "model/cPartialDate.h"
#include "model/cRootItem.h"
#include "online/OnlineTexts.h"
#include "online/cKVXXML.h"
#include "platform/http/HttpClient.h"
#include "platform/xml/XmlDocument.h"
#include "services/BackgroundTransfer.h"
#include "services/DateUtils.h"
#include "services/ImageUtils.h"
#include "services/Logger.h"
#include "services/PayloadPacking.h"
#include "services/ServiceAddresses.h"
#include "services/VersionInfo.h"
#include "services/cVellorPrefs.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace {
const QByteArray kCrLf = QByteArrayLiteral("\r\n");

// Looks the text up by key; an unknown key gives an empty string. The "%s" in a text is filled in
// by the caller with replace.
QString SubmitText(const char* key)
{
    static const QHash<QString, QString> texts = {
        {QStringLiteral("strSubmissionProgress"), QStringLiteral("Submitting to Almanex")},
        {QStringLiteral("strSubmitting"), QStringLiteral("Submitting %s...")},
        {QStringLiteral("strUploadFailed"), QStringLiteral("Upload Failed")},
        {QStringLiteral("strCoverUploadFailed"), QStringLiteral("%s cover upload failed")},
    };
    return texts.value(QString::fromLatin1(key));
}

// Puts the client's content type back however the upload ends.
class TContentTypeRestore {
public:
    // Reads the type when constructed, so it must be created before the type is changed. It holds
    // the client by reference, and the client must outlive it.
    explicit TContentTypeRestore(THttpClient& client) : mClient(client), mType(client.ContentType()) {}
    ~TContentTypeRestore() { mClient.SetContentType(mType); }
    // Not copyable, since a second object would set the type back a second time at a moment of its
    // own.
    TContentTypeRestore(const TContentTypeRestore&) = delete;
    TContentTypeRestore& operator=(const TContentTypeRestore&) = delete;

private:
    THttpClient& mClient;
    QString mType;
};
} // namespace

TSubmit::TSubmit(QObject* ownerForm) : TProcess(ownerForm) {}

// Cancels the shared client first, the one PostImage sends covers through, then lets the base
// class record the cancel and closes the progress.
void TSubmit::CancelProcess()
{
    TdmGlobalBase::CancelHTTP(&SharedHttpClient());
    TProcess::CancelProcess();
    ExitProcess();
}

// Builds the item in a document of its own, as data, then for example "comiclist", then "comic",
// and copies the text into the stream. A null item leaves the inner element empty.
void TSubmit::WriteItemXml(TDataItem* item, TKvxXmlStream& stream) const
{
    const QString tag = CurrentRoot() ? CurrentRoot()->getXMLItemTag() : QStringLiteral("comic");
    TXmlDocument document;
    TXmlElement data = document.CreateDocumentElement(QStringLiteral("data"));
    TXmlElement element = data.AppendChild(tag + QStringLiteral("list")).AppendChild(tag);
    if (item)
        item->AddToXMLNode(element, 1);
    // The document's text without its declaration.
    QString text = document.ToString(true);
    // The text goes into the middle of a request whose header is already written, and XML allows a
    // declaration only at the very start.
    if (text.startsWith(QLatin1String("<?xml"))) {
        const qsizetype end = text.indexOf(QLatin1String("?>"));
        text = text.mid(end + 2).trimmed();
    }
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (!line.isEmpty())
            stream.WriteLine(line);
}

void TSubmit::SubmitItemList(TDataRefList* list, bool doCoverImages, QString& submitUrl, QString& errorMessage)
{
    std::vector<TDataItem*> items;
    if (list)
        for (TDataItem* item : *list)
            items.push_back(item);
    SubmitItems(items, doCoverImages, submitUrl, errorMessage);
}

bool TSubmit::SubmitItem(TDataItem* item, bool withCoverImages, QString& submitUrl, QString& errorMessage)
{
    return SubmitItems({item}, withCoverImages, submitUrl, errorMessage);
}

// Sends the items one after another, each followed by its covers. A failed item does not stop the
// rest, and submitUrl ends up with the address from the last item that was accepted.
bool TSubmit::SubmitItems(const std::vector<TDataItem*>& items, bool withCoverImages, QString& submitUrl,
                          QString& errorMessage)
{
    submitUrl.clear();
    errorMessage.clear();
    SetCaption(SubmitText("strSubmissionProgress"));
    InitProcess();
    SetMaxValue(int(items.size()));
    // Several items share one group id, which goes into each request's header; a single item is
    // sent with an empty one.
    const QString group = items.size() > 1 ? GenerateGroupGuid() : QString();
    bool result = false;
    TTransferProcessScope transfers(this);
    for (TDataItem* item : items) {
        SetMessage(SubmitText("strSubmitting").replace(QLatin1String("%s"), item ? item->GetDisplayString() : QString()));
        // The message lets the progress window handle a Cancel first.
        if (Stopped())
            break;
        // An empty id means the item was not accepted. Covers are sent only after a real id,
        // because the upload request names the submission it belongs to.
        const QString submissionID = SubmitOne(item, group, submitUrl, errorMessage);
        if (!submissionID.isEmpty()) {
            result = true;
            if (withCoverImages && item) {
                const bool front = UploadCover(item->GetFrontImageFile(), QStringLiteral("front"), submissionID, errorMessage);
                const bool back = UploadCover(item->GetBackImageFile(), QStringLiteral("back"), submissionID, errorMessage);
                result = front && back;
            }
        }
        StepProgress();
    }
    ExitProcess();
    return result;
}

// Posts one item and returns the submission id from the reply, or an empty string with
// errorMessage set. submitUrl and the submission date change only on success.
QString TSubmit::SubmitOne(TDataItem* item, const QString& group, QString& submitUrl, QString& errorMessage)
{
    TKvxXmlStream stream;
    TKVXSubmitXML::WriteTesselXMLHeader(stream, TKvxSubmitAction::saSumbit, group);
    WriteItemXml(item, stream);
    TKVXSubmitXML::WriteTesselXMLFooter(stream);
    QString reply;
    if (!TKVXXML::SendKVXXML(SubmitUrl(), stream, reply, true, this)) {
        errorMessage = SubmitText("strUploadFailed");
        return QString();
    }
    TKvxTesselError error = erNone;
    int code = 0;
    QString parseError;
    const std::unique_ptr<TXmlDocument> data = TKVXXML::ParseResult(reply, error, parseError, code);
    // A reply that could not be parsed gives a null element here, so the id stays empty and the
    // failure path below handles it.
    const TXmlElement root = data ? data->DocumentElement() : TXmlElement();
    const QString submissionID = root.isNull() ? QString() : root.FirstChildElement(QStringLiteral("id")).Text().trimmed();
    // Only a reply with a submission id is a submission: an error reply (or
    // one without an id) leaves the item unmarked and opens no page.
    if (submissionID.isEmpty()) {
        errorMessage = parseError.isEmpty() ? SubmitText("strUploadFailed") : parseError;
        return QString();
    }
    // The group's page comes first because it covers the whole batch; a reply without one falls
    // back to the item's own page.
    const QString groupUrl = root.FirstChildElement(QStringLiteral("groupUrl")).Text().trimmed();
    submitUrl = groupUrl.isEmpty() ? root.FirstChildElement(QStringLiteral("url")).Text().trimmed() : groupUrl;
    SetSubmissionDate(item);
    return submissionID;
}

// Sends one cover for an accepted submission. The small XML request made here names the submission
// and the side, and PostImage packs it together with the image.
bool TSubmit::UploadCover(const QString& fileName, const QString& type, const QString& submissionID,
                          QString& errorMessage)
{
    // An item without this cover ends here with false and leaves errorMessage as it was.
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return false;
    TKvxXmlStream stream;
    TKVXSubmitXML::WriteTesselXMLHeader(stream, TKvxSubmitAction::saUpload, QString());
    stream.WriteLine(QStringLiteral("<data>"));
    stream.WriteElement(QStringLiteral("id"), submissionID);
    stream.WriteElement(QStringLiteral("covertype"), type);
    stream.WriteLine(QStringLiteral("</data>"));
    TKVXSubmitXML::WriteTesselXMLFooter(stream);
    QString reply;
    if (!PostImage(fileName, stream, reply)) {
        // PostImage leaves the reply null when it sent nothing, so a message appears only for an
        // upload that was tried and failed.
        if (!reply.isNull())
            errorMessage = SubmitText("strCoverUploadFailed").replace(QLatin1String("%s"), type);
        return false;
    }
    TKvxTesselError error = erNone;
    int code = 0;
    QString parseError;
    TKVXXML::ParseResult(reply, error, parseError, code);
    // The transfer itself succeeded, but the server can still report an error inside its reply.
    // Its own text is then passed on.
    if (error == erServerError) {
        errorMessage = parseError;
        return false;
    }
    return true;
}

// Lays out the multipart body by hand: part "q" with the packed request, part "image" with the
// file's bytes, then the closing boundary. Line ends must be CR LF, and the empty line after each
// part's headers marks where its content begins.
QByteArray TSubmit::BuildUploadBody(const QByteArray& packedRequest, const QString& fileName,
                                    const QString& contentType, const QByteArray& image)
{
    // Must be the same boundary that PostImage puts in the Content-Type header, or the receiver
    // cannot find the parts.
    const QByteArray boundary = UploadBoundary().toLatin1();
    QByteArray body;
    body += kCrLf + "--" + boundary + kCrLf;
    body += "Content-Disposition: form-data; name=\"q\"" + kCrLf + kCrLf;
    body += packedRequest;
    body += kCrLf + "--" + boundary + kCrLf;
    // Only the file's name is sent, without its folder.
    body += "Content-Disposition: form-data; name=\"image\"; filename=\"" + QFileInfo(fileName).fileName().toUtf8()
        + "\"" + kCrLf;
    body += "Content-Type: " + contentType.toLatin1() + kCrLf + kCrLf;
    body += image;
    // One line end: it belongs to the boundary, so the image part holds the
    // file's bytes and nothing more.
    body += kCrLf + "--" + boundary + "--" + kCrLf;
    return body;
}

// False with a null reply when nothing was sent (the image is not one to
// send); false with an empty reply when the post failed.
bool TSubmit::PostImage(const QString& fileName, const TKvxXmlStream& request, QString& reply)
{
    // Null and empty differ here: every return before the post leaves the reply null, which
    // UploadCover reads as "nothing sent".
    reply = QString();
    // The type comes from the detected format; a file with no known image type is not sent.
    const QString contentType = ImageContentType(DetectImageFileFormat(fileName));
    if (contentType.isEmpty())
        return false;
    QString source = fileName;
    QString scaledCopy;
    const QSize size = QImageReader(fileName).size();
    const int limit = MaxImageWidthHeight();
    // One side over the limit is enough to scale. With a limit of 1000, an image of 800 by 1200 is
    // scaled to fit 1000 by 1000, while 1000 by 1000 goes out as it is.
    if (size.width() > limit || size.height() > limit) {
        scaledCopy = ResizeImageToFit(fileName, limit, limit);
        if (scaledCopy.isEmpty())
            return false;
        source = scaledCopy;
    }
    QFile file(source);
    const bool read = file.open(QIODevice::ReadOnly);
    const QByteArray image = read ? file.readAll() : QByteArray();
    file.close();
    // The scaled copy is temporary and its bytes are already in memory, so it is removed before
    // the read result is checked and does not stay behind on failure. The user's own file is never
    // removed.
    if (!scaledCopy.isEmpty())
        QFile::remove(scaledCopy);
    if (!read)
        return false;

    THttpClient& client = SharedHttpClient();
    if (Prefs)
        Prefs->ProxySettings().InitIpwHttpClient(client);
    // Created before the type is changed, so each return below puts the old type back on the
    // client, which other requests share.
    TContentTypeRestore restore(client);
    client.SetContentType(QStringLiteral("multipart/form-data; boundary=") + UploadBoundary());
    WriteDebugCopy(QStringLiteral("uploadfilesend.txt"), request.Text());
    const QByteArray packed = ScramblePayload(request.Text().toUtf8()).toUtf8();
    // The original file name is passed even when a scaled copy was read, so the temporary name
    // does not reach the server.
    const QByteArray body = BuildUploadBody(packed, fileName, contentType, image);
    const QString url = UploadFileUrl();
    const THttpResponse response = RunTransferInBackground(
        client, [&url, &body](THttpClient& worker) { return worker.PostOnce(url, body); }, this);
    // Empty but not null: from here on something was sent, and a failure is reported to the user.
    reply = QStringLiteral("");
    if (!response.Ok() || response.mStatusCode != 200) {
        LogMessage(QStringLiteral("Cover upload failed: %1").arg(response.mErrorMessage), false, kLogError,
                   CurrentLogLevel());
        return false;
    }
    // A blank body is not decoded; the reply then stays empty and the upload still counts as sent.
    if (!response.mBody.trimmed().isEmpty())
        reply = TKVXXML::DecodeReply(response.mBody);
    WriteDebugCopy(QStringLiteral("uploadfilereceive.xml"), reply);
    return true;
}

// --- TSubmitComic ---

QString TSubmitComic::UploadFileUrl() const
{
    return ServiceBase(TServiceHost::SubmitService) + QStringLiteral("/api/comics/upload");
}

QString TSubmitComic::SubmitUrl() const
{
    return ServiceBase(TServiceHost::SubmitService) + QStringLiteral("/api/comics/submit");
}

void TSubmitComic::SetSubmissionDate(TDataItem* item)
{
    // An item that is not a TComic, or a null one, is left alone. Otherwise today's date is stored
    // and the comic is marked as changed.
    if (auto* comic = dynamic_cast<TComic*>(item)) {
        comic->SubmissionDate().SetExactDate(ToTDateTime(QDate::currentDate()));
        comic->MarkDirtyAndModify();
    }
}

QString TSubmitComic::GenerateGroupGuid() const
{
    return CreateUniqueID(QString());
}

// Registers how a submission process is made, so code that asks TdmGlobal for one needs no
// knowledge of TSubmitComic. It must run before the first submission is requested.
void InstallComicSubmissions()
{
    TdmGlobal::SetSubmitFactory([](QObject* ownerForm) -> std::unique_ptr<TSubmitProcess> {
        return std::make_unique<TSubmitComic>(ownerForm);
    });
}
