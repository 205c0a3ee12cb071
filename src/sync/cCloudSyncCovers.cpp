// The cover transfer of the cloud sync: uploads after the service stored an
// item or when the user gives an item a new cover, downloads for items that
// came from the cloud, in threads during an automatic sync.
#include "sync/cCloudSync.h"

#include "model/cRootItem.h"
#include "online/cTesselSearch.h"
#include "online/cKVXXML.h"
#include "platform/http/HttpClient.h"
#include "platform/xml/XmlDocument.h"
#include "services/BackgroundTransfer.h"
#include "services/ImageUtils.h"
#include "services/Logger.h"
#include "services/PayloadPacking.h"
#include "services/TextUtils.h"
#include "services/cVellorPrefs.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMetaObject>
#include <QPointer>
#include <thread>

namespace {

// The value goes into the Content-Type header set in UploadFile and into the part lines written by
// CloudCoverUploadBody. Both have to agree, or the receiver finds no parts in the body.
const QByteArray kBoundary = "---------------------------7cf29e12c04";

QString Text(const char* key, const char* english)
{
    return LangText(QString::fromLatin1(key), QString::fromUtf8(english));
}

// Fills the %s marks from left to right, one for each value. Surplus marks stay in the text and
// surplus values are dropped: "%s of %s" with the single value A gives "A of %s".
QString FormatS(QString text, std::initializer_list<QString> values)
{
    for (const QString& value : values) {
        const qsizetype at = text.indexOf(QLatin1String("%s"));
        if (at < 0)
            break;
        text.replace(at, 2, value);
    }
    return text;
}

void Log(const QString& text, TQZLogLevel level)
{
    LogMessage(text, false, level, CurrentLogLevel());
}

// Empty text, text that is no number and numbers too large for an int all give 0, which the size
// checks below take as no known size in the cloud.
int ToInt(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

// The scaled size when a copy was uploaded, else the file's (-1: missing).
int LocalCoverSize(const QString& fileName, int scaledSize)
{
    // After a scaled upload the cloud holds the smaller copy, so its size is the one to compare
    // and not that of the larger file on disk.
    if (scaledSize > 0)
        return scaledSize;
    const QFileInfo info(fileName);
    return info.exists() ? static_cast<int>(info.size()) : -1;
}

// The tests run from strongest to weakest. Without a local picture nothing goes up, not even on
// force. Then the service's own demand wins, then an item for which the cloud has neither a size
// nor a default cover. Last, a user cover goes up when the sizes differ: local 5002 against cloud
// 5000 counts as equal, local 5000 against cloud 5002 does not.
bool NeedsUpload(const QString& fileName, int scaledSize, bool userCover, int cloudSize, const QString& cloudDefault,
                 bool force)
{
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return false;
    const int local = LocalCoverSize(fileName, scaledSize);
    // Refuses the -1 of a missing file and the 0 of an empty one alike.
    if (local <= 0)
        return false;
    if (force)
        return true;
    if (cloudSize <= 0 && cloudDefault.isEmpty())
        return true;
    // The service may store the file 2 bytes smaller than ours.
    return userCover && (cloudSize <= 0 || (local != cloudSize && local != cloudSize + 2));
}

// A local picture is replaced only when the cloud states a size and that size differs. With 5000
// bytes here, a cloud size of 5000, 5002 or 0 keeps the local file, while 4998 fetches the
// cloud's. Without a usable local file the cloud's cover is fetched whatever its size.
bool NeedsDownload(const QString& cloudCover, int cloudSize, const QString& localFile, int localScaled)
{
    if (cloudCover.isEmpty())
        return false;
    const int local = localFile.isEmpty() ? -1 : LocalCoverSize(localFile, localScaled);
    // The cloud's copy may be 2 bytes larger than ours.
    if (local > 0)
        return !(cloudSize <= 0 || cloudSize == local || cloudSize == local + 2);
    return true;
}

} // namespace

// Multipart form of a cover upload (RFC 7578): the packed request in part
// "q", the picture in part "picturefile".
QByteArray CloudCoverUploadBody(const QByteArray& payload, const QString& fileName, const QString& mimeType,
                                const QByteArray& image)
{
    QByteArray body;
    const QByteArray crlf = "\r\n";
    // Without a packed request the form holds the picture part alone.
    if (!payload.isEmpty()) {
        // The line break in front of the hyphens belongs to the separator and not to the part
        // before it, so the bytes of the payload and the picture stay unchanged.
        body += crlf + "--" + kBoundary + crlf;
        body += "Content-Disposition: form-data; name=\"q\"" + crlf + crlf;
        body += payload;
    }
    QString name = QFileInfo(fileName).fileName();
    // A quotation mark would end the filename value of the header early, so a"b.jpg is sent as
    // a_b.jpg.
    name.replace(QLatin1Char('"'), QLatin1Char('_'));
    body += crlf + "--" + kBoundary + crlf;
    body += "Content-Disposition: form-data; name=\"picturefile\"; filename=\"" + name.toUtf8() + "\"" + crlf;
    body += "Content-Type: " + mimeType.toLatin1() + crlf + crlf;
    body += image;
    // The two hyphens after the boundary close the form; without them the receiver would expect
    // another part.
    body += crlf + "--" + kBoundary + "--" + crlf;
    return body;
}

// Goes through the service's reply to an update batch and matches each entry to a local item by
// its hash. Entries without a local match are passed over, and a reply without the expected list
// changes nothing.
void TCloudSync::ProcessUploadResponse()
{
    mStage = cgParseCloudResponseXML;
    TRootItem* root = Root();
    const TXmlElement meta = GetMetaNode();
    const TXmlElement data = meta ? meta.Parent().FirstChildElement(QStringLiteral("data")) : TXmlElement();
    if (!root || !data)
        return;
    const QString tag = root->getXMLItemTag();
    const TXmlElement list = data.FindElement(tag + QStringLiteral("list"), false);
    if (!list)
        return;
    // Set aside for the end of the method, because every cover reply runs through ReadUpdateCount
    // in UploadCoverFile.
    const int replyCount = mUpdateCount;
    // A cover upload replaces the reply document: what the covers need is
    // read from every entry before the first upload.
    std::vector<std::pair<TDataItem*, TCoverNeeds>> entries;
    for (const TXmlElement& element : list.ChildElements(tag))
        if (TDataItem* item = FindLocalItem(element.FirstChildElement(QStringLiteral("hash")).Text()))
            entries.emplace_back(item, CoverNeedsOf(element));
    // A cancel or an error ends the loop before the next item is touched, so the items not reached
    // keep their dirty mark.
    for (const auto& [item, needs] : entries) {
        if (mCancelled || mLastError != ceNone)
            break;
        // Mended: a comic edited here while its XML was on the wire keeps
        // its mark, so the edit goes up with the next sync.
        const auto written = mWrittenStamps.constFind(item->TesselHash());
        // An item without a recorded stamp keeps its mark too.
        if (written != mWrittenStamps.constEnd() && *written == item->LastModified())
            item->SetDirty(false);
        DoGUIMessage(FormatS(Text("strUpdatesSentToCloud", "Sent to the cloud: %s"), {item->DisplayString()}));
        // Has to follow the decision on the dirty mark: UploadItemCover remembers the mark as it
        // finds it and puts it back after a successful upload.
        UploadItemCovers(item, needs);
    }
    // A cover reply's count is the service's latest; without covers the
    // update's own count stands.
    if (mCoversUploaded == 0)
        mUpdateCount = replyCount;
}

// Copies the values out of the entry, so that nothing refers to the reply document once a cover
// upload has replaced it. Only the exact text 1 sets a needed flag.
TCloudSync::TCoverNeeds TCloudSync::CoverNeedsOf(const TXmlElement& element)
{
    const auto value = [&element](const char* tag) { return element.FirstChildElement(QString::fromLatin1(tag)).Text(); };
    TCoverNeeds needs;
    needs.frontSize = ToInt(value("coverfrontfilesize"));
    needs.frontDefault = value("coverfrontdefault");
    needs.frontNeeded = value("coverfrontneeded") == QLatin1String("1");
    needs.backSize = ToInt(value("coverbackfilesize"));
    needs.backDefault = value("coverbackdefault");
    needs.backNeeded = value("coverbackneeded") == QLatin1String("1");
    return needs;
}

void TCloudSync::UploadItemCovers(TDataItem* item, const TCoverNeeds& needs)
{
    if (NeedsFrontCoverUpload(item, needs.frontSize, needs.frontDefault, needs.frontNeeded))
        UploadItemCover(item, [this](TDataItem* entry) { return UploadFrontCover(entry); });
    // A failed front cover leaves mLastError set, so the back cover is not tried and the loop in
    // ProcessUploadResponse stops as well.
    if (mCancelled || mLastError != ceNone)
        return;
    if (NeedsBackCoverUpload(item, needs.backSize, needs.backDefault, needs.backNeeded))
        UploadItemCover(item, [this](TDataItem* entry) { return UploadBackCover(entry); });
}

bool TCloudSync::NeedsFrontCoverUpload(TDataItem* item, int cloudSize, const QString& cloudDefault, bool force)
{
    return item
        && NeedsUpload(item->FrontImageFile(), item->ScaledFrontCoverSize(), item->ShouldUploadUserFrontCover(),
                       cloudSize, cloudDefault, force);
}

bool TCloudSync::NeedsBackCoverUpload(TDataItem* item, int cloudSize, const QString& cloudDefault, bool force)
{
    return item
        && NeedsUpload(item->BackImageFile(), item->ScaledBackCoverSize(), item->ShouldUploadUserBackCover(),
                       cloudSize, cloudDefault, force);
}

// The frame shared by both covers. The callback does the transfer, while this method looks after
// the dirty mark, the counting and the error text, both during a sync and for a single cover given
// by the user.
void TCloudSync::UploadItemCover(TDataItem* item, const TCloudCoverUploadCallback& upload)
{
    if (!item || !upload)
        return;
    DoProgressSub(0, 1);
    const bool inSync = mStatus == stSending;
    TRootItem* root = Root();
    // Read before the request goes out, as the starting point from which AdvanceUSN judges the one
    // change made here.
    const int before = root ? root->USN() : 0;
    const bool wasDirty = item->Dirty();
    // Taken back only on success. After a failed upload the item stays dirty even if it was clean
    // before, so the next sync takes it up again.
    item->SetDirty(true);
    if (upload(item)) {
        // Mended: a cover leaves the item as dirty as it was (in a sync the
        // reply's reading decided), so that the item's other changes still
        // go up with the next sync.
        item->SetDirty(wasDirty);
        if (inSync) {
            // Counted with the update batch the cover belongs to.
            ++mCoversUploaded;
        } else if (root) {
            // On its own: the USN follows only when the service numbered
            // exactly this change; otherwise the next sync downloads the rest.
            AdvanceUSN(before, 1);
        }
    }
    // Looked at apart from the result, because UploadCoverFile judges by mLastError and may leave
    // a message all the same. The text is cleared so that the next cover does not report it again;
    // mLastError is left as it is.
    if (!mLastErrorMsg.isEmpty()) {
        DoGUIMessage(mLastErrorMsg);
        mErrorList << mLastErrorMsg;
        mLastErrorMsg.clear();
    }
    DoProgressSub(1, 1);
    DoProgressMessageSub(Text("strDone", "Done"));
}

// The scaled size is stored only after a successful upload. A picture sent unscaled stores 0,
// which makes LocalCoverSize fall back to the size of the file.
bool TCloudSync::UploadFrontCover(TDataItem* item)
{
    const QString text = FormatS(Text("strUploadingFrontCover", "Uploading front cover of %s"), {item->DisplayString()});
    DoProgressMessageSub(text);
    DoGUIMessage(text);
    int scaled = 0;
    if (!UploadCoverFile(item->FrontImageFile(), item->TesselHash(), item->DisplayString(), scaled,
                         QStringLiteral("front")))
        return false;
    item->SetScaledFrontCoverSize(scaled);
    return true;
}

// Follows the same rule as the front cover: a failure leaves the stored scaled size alone.
bool TCloudSync::UploadBackCover(TDataItem* item)
{
    const QString text = FormatS(Text("strUploadingBackCover", "Uploading back cover of %s"), {item->DisplayString()});
    DoProgressMessageSub(text);
    DoGUIMessage(text);
    int scaled = 0;
    if (!UploadCoverFile(item->BackImageFile(), item->TesselHash(), item->DisplayString(), scaled,
                         QStringLiteral("back")))
        return false;
    item->SetScaledBackCoverSize(scaled);
    return true;
}

// Builds a request that names the item by hash and the cover by type, sends it with the picture
// through UploadFile and has the reply parsed. The result is what mLastError holds at the end, so
// an error recorded while the reply is parsed also counts as a failed upload.
bool TCloudSync::UploadCoverFile(const QString& fileName, const QString& hash, const QString& displayName,
                                 int& scaledSize, const QString& coverType)
{
    Log(QStringLiteral("Uploading cover: ") + fileName, kLogTrace);
    scaledSize = 0;
    if (!QFileInfo::exists(fileName)) {
        Log(QStringLiteral("file not found: ") + fileName, kLogTrace);
        mLastError = ceErrorUploadCover;
        return false;
    }
    try {
        mStage = cgCreateXML;
        TRootItem* root = Root();
        // The tag shapes the three nested elements: without a collection they are comicinfo,
        // comiclist and comic.
        const QString tag = root ? root->getXMLItemTag() : QStringLiteral("comic");
        TKvxXmlStream stream;
        WriteRequestHeader(stream, TKvxTesselAction::caUploadCover);
        stream.WriteLine(QStringLiteral("<%1info>").arg(tag));
        stream.WriteLine(QStringLiteral("<%1list>").arg(tag));
        stream.WriteLine(QStringLiteral("<%1>").arg(tag));
        stream.WriteElement(QStringLiteral("hash"), hash);
        stream.WriteElement(QStringLiteral("covertype"), coverType);
        stream.WriteLine(QStringLiteral("</%1>").arg(tag));
        stream.WriteLine(QStringLiteral("</%1list>").arg(tag));
        stream.WriteLine(QStringLiteral("</%1info>").arg(tag));
        WriteRequestFooter(stream);
        WriteDebugCopy(QStringLiteral("clouduploadcoversend.xml"), stream.Text());
        const QByteArray payload = ScramblePayload(stream.Text().toUtf8()).toUtf8();
        Log(QStringLiteral("XML: ") + MaskRequestSecrets(stream.Text()), kLogTrace);
        mStage = cgSendCoverData;
        QString reply;
        // The reply has two meanings: after true it is the service's answer and gets parsed, after
        // false it is an error text meant for the user.
        if (UploadFile(fileName, payload, displayName, mErrorList, reply, scaledSize)) {
            ParseResponse(reply);
            ReadUpdateCount();
            // Adds file and item to the message, for example " [a.jpg][Saga]", so that entries in
            // the error list can be told apart.
            if (!mLastErrorMsg.isEmpty())
                mLastErrorMsg += QStringLiteral(" [%1][%2]").arg(fileName, displayName);
        } else {
            mLastError = ceErrorUploadCover;
            mLastErrorMsg = reply;
        }
    } catch (const std::exception& error) {
        // An exception from building, sending or parsing ends here as an ordinary upload error, so
        // callers only have to check the result.
        mLastError = ceErrorUploadCover;
        mLastErrorMsg = FormatS(Text("strErrorUploadingCover", "Error uploading cover %s of %s: %s"),
                                {fileName, displayName, QString::fromUtf8(error.what())});
        Log(QStringLiteral("ERROR: ") + mLastErrorMsg, kLogTrace);
    }
    return mLastError == ceNone;
}

// Sends the picture, or a scaled copy of it, together with the packed request. The size of the
// copy lands in scaledSize, with 0 standing for the original; it is filled in before the sending,
// so it counts only when the method returns true.
bool TCloudSync::UploadFile(const QString& fileName, const QByteArray& payload, const QString& displayName,
                            QStringList& errorList, QString& reply, int& scaledSize)
{
    Log(QStringLiteral("Uploadfile: ") + fileName, kLogTrace);
    const QString failText = Text("strErrorUploadingCover", "Error uploading cover %s of %s: %s");
    if (!QFileInfo::exists(fileName)) {
        reply = FormatS(failText, {fileName, displayName, QStringLiteral("File not found")});
        errorList << reply;
        Log(QStringLiteral("ERROR Uploadfile: ") + reply, kLogTrace);
        return false;
    }
    QImageReader reader(fileName);
    // For a file that Qt cannot read the size is invalid, with both sides at -1. It then skips the
    // scaling, and its empty format is turned down as not supported further below.
    const QSize size = reader.size();
    const QByteArray format = reader.format().toLower();
    scaledSize = 0;
    QString toSend = fileName;
    QString copy;
    // One side over the limit is enough: 1500 by 600 is scaled down, 750 by 750 goes out as it is.
    if (size.width() > 750 || size.height() > 750) {
        copy = ResizeImageToFit(fileName, 750, 750);
        if (copy.isEmpty() || !QFileInfo::exists(copy))
            return false;
        scaledSize = static_cast<int>(QFileInfo(copy).size());
        toSend = copy;
    }
    QString mime;
    if (format == "jpeg" || format == "jpg")
        mime = QStringLiteral("image/jpeg");
    else if (format == "gif")
        mime = QStringLiteral("image/gif");
    else if (format == "png")
        mime = QStringLiteral("image/png");
    // This way out does not reach the removal further down, so it has to delete the copy itself.
    if (mime.isEmpty()) {
        if (!copy.isEmpty())
            QFile::remove(copy);
        reply = QStringLiteral("error#") + FormatS(Text("strImageNotSupported", "The image of %s is not supported"),
                                                   {displayName + QLatin1Char(' ') + fileName});
        return false;
    }
    QFile file(toSend);
    QByteArray image;
    if (file.open(QIODevice::ReadOnly))
        image = file.readAll();
    file.close();
    // The bytes are in memory by now, so the copy can go before the sending and no later outcome
    // has to clean it up. The file is closed first, because Windows does not delete a file that Qt
    // still holds open.
    if (!copy.isEmpty())
        QFile::remove(copy);
    if (!mIpwClient)
        InitHttp();
    // The client is reused for other requests, so its content type is put back at the end of the
    // method. A new return in between would leave later requests marked as forms.
    const QString savedType = mIpwClient->ContentType();
    mIpwClient->SetContentType(QStringLiteral("multipart/form-data; boundary=") + QString::fromLatin1(kBoundary));
    // The form names the user's file even when the bytes come from the scaled copy, whose
    // temporary name is of no use to the service.
    const QByteArray body = CloudCoverUploadBody(payload, toSend == copy ? fileName : toSend, mime, image);
    bool ok = false;
    // This text remains when no branch below replaces it, as after a cancel before the sending or
    // a successful answer with an empty body.
    QString failure = QStringLiteral("Max # retries exceeded");
    // Stores a picture: sent once on a fresh connection, never again on its own.
    THttpResponse response;
    const auto post = [&body](THttpClient& client) { return client.PostOnce(CloudSyncUrl(), body); };
    if (!mCancelled) {
        // On the graphical thread the sending moves to the background so that the window does not
        // freeze; any other thread can simply block. The application object is tested first
        // because its thread is asked for next.
        if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
            response = RunTransferInBackground(*mIpwClient, post);
        else
            response = post(*mIpwClient);
        const QByteArray raw = response.mBody.trimmed();
        if (!response.Ok()) {
            if (response.mErrorCode != 301) {
                failure = QStringLiteral("%1 [Message: %2]").arg(QStringLiteral("ERROR uploading cover file"),
                                                                 response.mErrorMessage);
                // The hand-over is needed because uploads may run off the graphical thread. The
                // lambda reads the local response by reference, so this relies on the call
                // returning only after the work has run.
                if (!mSilent && dmGlobal)
                    RunOnCollectionThread([&] { dmGlobal->ShowConnectionError(response.mErrorCode, response.mStatusLine); });
                DoGUIMessage(failure);
                Log(failure, kLogError);
            }
        } else if (!raw.isEmpty()) {
            Log(QStringLiteral("Uploadfile received: ") + QString::fromUtf8(raw), kLogTrace);
            QString xml;
            QString error;
            // An answer that cannot be unpacked is passed on as received and still counts as sent,
            // which leaves the judgement to the parsing in UploadCoverFile.
            reply = UnpackReply(raw, xml, error) ? xml : QString::fromUtf8(raw);
            WriteDebugCopy(QStringLiteral("clouduploadfileresponse.html"), reply);
            ok = true;
        }
    }
    if (!ok) {
        reply = FormatS(failText, {fileName, displayName, failure});
        TdmGlobalBase::CancelHTTP(mIpwClient.get());
        Log(QStringLiteral("ERROR sending Uploadfile: ") + reply, kLogTrace);
    }
    mIpwClient->SetContentType(savedType);
    return ok;
}

// Passing the scaled size along keeps the user's original: a large file that went up as a 90000
// byte copy is compared by those 90000 bytes, so the smaller copy is not fetched back over it.
bool TCloudSync::NeedsFrontCoverDownload(TDataItem* cloudItem, TDataItem* localItem)
{
    return cloudItem && localItem
        && NeedsDownload(cloudItem->GetUserFrontCoverFile(), cloudItem->UserFrontCoverFileSize(),
                         localItem->FrontImageFile(), localItem->ScaledFrontCoverSize());
}

bool TCloudSync::NeedsBackCoverDownload(TDataItem* cloudItem, TDataItem* localItem)
{
    return cloudItem && localItem
        && NeedsDownload(cloudItem->GetUserBackCoverFile(), cloudItem->UserBackCoverFileSize(),
                         localItem->BackImageFile(), localItem->ScaledBackCoverSize());
}

// Downloads the covers of one numbered change and notes where to resume if one fails. A failure in
// change 120 sets mCoverRetryUSN to 119, and a later one in change 125 leaves it there, since the
// lowest value is kept and -1 means none.
void TCloudSync::DownloadCoversOfChange(TDataItem* cloudItem, TDataItem* localItem, int changeUSN)
{
    // DownloadItemCovers returns nothing, so a grown error list is the sign that a cover failed.
    const qsizetype errors = mErrorList.size();
    // DownloadCover stores this number with each thread it starts. Outside this call it is -1, and
    // SettleCoverThreads sets no retry for covers noted with that value.
    mCoverChangeUSN = changeUSN;
    DownloadItemCovers(cloudItem, localItem);
    mCoverChangeUSN = -1;
    // Mended: a cover that did not come down is retried from its own
    // change, not from where later changes of the chunk moved the USN.
    // Download threads tell theirs at the end of the run.
    const int before = changeUSN - 1;
    if (!mDownloadThreadList && mErrorList.size() > errors && before >= 0)
        mCoverRetryUSN = mCoverRetryUSN < 0 ? before : std::min(mCoverRetryUSN, before);
}

// Settles the threaded downloads in a fixed order: wait for the threads, let their queued
// hand-overs run, then ask which covers arrived. Asking earlier would count covers still in the
// queue as missing. The thread objects must still exist here, because mOwedCovers holds plain
// pointers to them.
void TCloudSync::SettleCoverThreads()
{
    if (mOwedCovers.empty())
        return;
    // A stopped run does not wait: what has not arrived yet is owed.
    if (!mCancelled)
        for (const auto& [thread, usn] : mOwedCovers)
            thread->Wait();
    // The hand-overs were queued before this call, so they have run (on the
    // graphical thread itself they are delivered here).
    RunOnCollectionThread([this] {
        if (QCoreApplication* app = QCoreApplication::instance(); app && IsGuiThread())
            QCoreApplication::sendPostedEvents(app, QEvent::MetaCall);
        for (const auto& [thread, usn] : mOwedCovers) {
            if (thread->Delivered()) {
                mCoversDelivered = true;
            } else if (usn > 0) {
                const QString text = QStringLiteral("A cover of change %1 did not arrive; the next sync fetches it again")
                                         .arg(usn);
                Log(text, kLogError);
                // Keeps the lowest starting point: if the covers of changes 120 and 118 are
                // missing, the value becomes 117 in whichever order they are met.
                mCoverRetryUSN = mCoverRetryUSN < 0 ? usn - 1 : std::min(mCoverRetryUSN, usn - 1);
            }
        }
    });
    // Drops the pointers, so that the owner of the threads may destroy them afterwards.
    mOwedCovers.clear();
}

void TCloudSync::DownloadItemCovers(TDataItem* cloudItem, TDataItem* localItem)
{
    if (!cloudItem || !localItem)
        return;
    // There are three outcomes for each side: a differing cloud cover is fetched, an absent one
    // resets the local flag and scaled size, and one that already matches leaves both as they are.
    if (NeedsFrontCoverDownload(cloudItem, localItem)) {
        localItem->SetShouldUploadUserFrontCover(true);
        // The old scaled size described the previous picture. With 0 the new file is measured by
        // its own size from now on.
        localItem->SetScaledFrontCoverSize(0);
        if (!DownloadCover(cloudItem, localItem, cloudItem->GetUserFrontCoverFile(), true))
            localItem->SetShouldUploadUserFrontCover(false);
    } else if (cloudItem->GetUserFrontCoverFile().isEmpty()) {
        localItem->SetShouldUploadUserFrontCover(false);
        localItem->SetScaledFrontCoverSize(0);
    }
    if (NeedsBackCoverDownload(cloudItem, localItem)) {
        localItem->SetShouldUploadUserBackCover(true);
        localItem->SetScaledBackCoverSize(0);
        if (!DownloadCover(cloudItem, localItem, cloudItem->GetUserBackCoverFile(), false))
            localItem->SetShouldUploadUserBackCover(false);
    } else if (cloudItem->GetUserBackCoverFile().isEmpty()) {
        localItem->SetShouldUploadUserBackCover(false);
        localItem->SetScaledBackCoverSize(0);
    }
}

// Has two ways of working. With a thread list, true means only that the download was started, and
// SettleCoverThreads finds out later whether it arrived. Without one, the cover is fetched here
// and true means it is stored.
bool TCloudSync::DownloadCover(TDataItem* cloudItem, TDataItem* localItem, const QString& url, bool front)
{
    const QString failText = Text("strErrorDownloadingCover", "Error downloading cover %s of %s: %s");
    try {
        if (mDownloadThreadList) {
            // The thread gets the item's id instead of a pointer, as the item may be gone by the
            // time the bytes arrive.
            mDownloadThreadList->push_back(std::make_unique<TCloudCoverDownloadThread>(
                url, front ? mProcessCoverDataFront : mProcessCoverDataBack, localItem->GetID()));
            // Owed until it arrives.
            mOwedCovers.emplace_back(mDownloadThreadList->back().get(), mCoverChangeUSN);
            return true;
        }
        DoProgressSub(0, 1);
        QString error;
        const bool ok = DownloadCoverFile(cloudItem, localItem, url, front, error);
        if (ok)
            localItem->Modify();
        else
            mErrorList << FormatS(failText, {url, cloudItem->DisplayString(), error});
        DoProgressSub(1, 1);
        DoProgressMessageSub(Text("strDone", "Done"));
        return ok;
    } catch (const std::exception& error) {
        // The list entry is what DownloadCoversOfChange looks for, and the false result makes
        // DownloadItemCovers take back the upload flag.
        mErrorList << FormatS(failText, {url, cloudItem->DisplayString(), QString::fromUtf8(error.what())});
        return false;
    }
}

bool TCloudSync::DownloadCoverFile(TDataItem* cloudItem, TDataItem* localItem, const QString& url, bool front,
                                   QString& error)
{
    const QString text = FormatS(front ? Text("strDownloadingCover", "Downloading cover of %s")
                                       : Text("strDownloadingBackCover", "Downloading back cover of %s"),
                                 {cloudItem->DisplayString()});
    DoProgressMessageSub(text);
    DoGUIMessage(text);
    const QString folder = Prefs ? Prefs->ImageBaseFolder() : QString();
    // Item 42 named Saga gets a front cover called Saga42_f plus the extension. The id and the
    // letter keep items of the same name, and the two sides of one item, apart. No separator is
    // added, so the folder has to end with one.
    const QString target = QStringLiteral("%1%2%3_%4%5")
                               .arg(folder, KeepAlphaNumeric(localItem->DisplayString().left(30)))
                               .arg(localItem->GetID())
                               .arg(front ? QStringLiteral("f") : QStringLiteral("b"), ImageExtensionOf(url));
    // On the process's client (its time-out and the proxy), off the
    // graphical thread, where Cancel interrupts it.
    if (mCancelled) {
        error = Text("strcoErrorCancelled", "Cancelled");
        return false;
    }
    if (!mIpwClient)
        InitHttp();
    bool stored = false;
    const TClientWork work = [&](THttpClient& client) { stored = DownloadImage(client, url, target, error); };
    // The flag may already be set by a surrounding step, so the earlier value is restored instead
    // of plain false.
    const bool wasCancellable = mCancelHttp;
    mCancelHttp = true;
    if (IsGuiThread() && QCoreApplication::instance()) {
        // A false result means the work was not carried out. The general text is used only if no
        // more exact error was given.
        if (!RunClientWorkInBackground(*mIpwClient, work, nullptr, [this] { KeepGUIAlive(); }) && error.isEmpty())
            error = QStringLiteral("The connection is busy");
    } else {
        work(*mIpwClient);
    }
    mCancelHttp = wasCancellable;
    if (!stored)
        return false;
    // Reached only once the picture is stored, so a failed download leaves the item pointing at
    // its previous cover. The thumbnail is made from the front cover alone.
    if (front) {
        localItem->SetFrontImageFile(target);
        localItem->CreateThumbnail();
    } else {
        localItem->SetBackImageFile(target);
    }
    return true;
}

// A list switches DownloadCover to threads, null switches it back to direct downloads. The list
// stays with the caller and must keep its thread objects until SettleCoverThreads has run. Growing
// the vector is harmless, since it moves the owning pointers and not the threads.
void TCloudSync::SetCoverDownloadThreads(std::vector<std::unique_ptr<TCloudCoverDownloadThread>>* threads,
                                         TCoverDataCallback front, TCoverDataCallback back)
{
    mDownloadThreadList = threads;
    mProcessCoverDataFront = std::move(front);
    mProcessCoverDataBack = std::move(back);
}

// --- Download threads ---

struct TCloudCoverDownloadThread::Impl {
    // Has to be joined before it is destroyed, because the destructor of a running std::thread
    // ends the program.
    std::thread thread;
    // Shared with the queued hand-over, which may run after the thread
    // object went.
    std::shared_ptr<std::atomic<bool>> delivered = std::make_shared<std::atomic<bool>>(false);
};

// The download starts at once. The thread uses members through this, so the object must outlive
// it, which the wait in the destructor ensures.
TCloudCoverDownloadThread::TCloudCoverDownloadThread(const QString& coverURL,
                                                     TCloudSync::TCoverDataCallback processImageData, int itemID)
    : mItemID(itemID), mImpl(std::make_unique<Impl>())
{
    mImpl->thread = std::thread([this, coverURL, processImageData, delivered = mImpl->delivered] {
        // A client of its own lets several covers load side by side without sharing the connection
        // of the sync.
        THttpClient client;
        const QByteArray bytes = DownloadImageData(client, coverURL);
        QCoreApplication* app = QCoreApplication::instance();
        // The bytes reach the item on the graphical thread, queued: the
        // receiver finds the item again by its id.
        if (app && processImageData && !bytes.isEmpty()) {
            const int id = mItemID;
            // The queued work holds copies and not this, so it can still run after the thread
            // object is destroyed. Empty bytes are never queued, which leaves the cover
            // undelivered and therefore owed.
            QMetaObject::invokeMethod(
                app, [processImageData, bytes, id, delivered] { *delivered = processImageData(bytes, id); },
                Qt::QueuedConnection);
        }
        // Set after the hand-over is queued, so it says that the thread is done and not that the
        // item has its cover.
        mThreadFinished = true;
    });
}

// Blocks until the download has ended, however long that takes.
TCloudCoverDownloadThread::~TCloudCoverDownloadThread()
{
    Wait();
}

bool TCloudCoverDownloadThread::Delivered() const
{
    return mImpl && mImpl->delivered->load();
}

// After the first join the thread is no longer joinable, so the destructor may call this again
// after SettleCoverThreads.
void TCloudCoverDownloadThread::Wait()
{
    if (mImpl && mImpl->thread.joinable())
        mImpl->thread.join();
}

