// The wire side and the engine of the cloud sync (see cCloudSync.h).
#include "sync/cCloudSync.h"

#include "model/cLoans.h"
#include "model/cRootItem.h"
#include "online/cKVXXML.h"
#include "online/cTesselUpdate.h"
#include "platform/http/HttpClient.h"
#include "platform/xml/XmlDocument.h"
#include "services/BackgroundTransfer.h"
#include "services/DateUtils.h"
#include "services/ErrorDialog.h"
#include "services/Logger.h"
#include "services/MessageDialogs.h"
#include "services/PayloadPacking.h"
#include "services/ServiceAddresses.h"
#include "services/cVellorPrefs.h"
#include "storage/cRootItemFile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <libxml/tree.h>
#include <algorithm>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMetaObject>
#include <QStandardPaths>
#include <QThread>
#include <ctime>
#include <exception>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString Text(const char* key, const char* english)
{
    return LangText(QString::fromLatin1(key), QString::fromUtf8(english));
}

// Takes the text by value because replace changes it in place. Each "%s" in it gets the same
// value, so it suits texts with a single place: "Removing %s" with "A 1" gives "Removing A 1".
QString FormatS(QString text, const QString& value)
{
    return text.replace(QLatin1String("%s"), value);
}

void Log(const QString& text, TQZLogLevel level)
{
    LogMessage(text, false, level, CurrentLogLevel());
}

// Blanks around the number are allowed, anything else is not: " 12 " gives 12, while an empty text
// or "12a" gives the fallback. A missing XML element reads as empty text and so takes the fallback
// too.
int ToInt(const QString& text, int fallback = 0)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : fallback;
}

// Where a detail is known, mostly the service's own message, it replaces the general text. Invalid
// XML shows both, with the start of the reply on the second line, and the cancelled, empty and
// generate errors ignore the detail.
QString ErrorText(TKvxCloudSyncError error, const QString& detail)
{
    switch (error) {
    case ceNone:
        return Text("strNoError", "No error");
    case ceCancelled:
        return Text("strcoErrorCancelled", "Cancelled");
    case ceErrorUnknown:
        return detail.isEmpty() ? Text("strcoErrorUnknown", "Unknown error") : detail;
    case ceServerError:
    case ceErrorSendXML:
        return detail.isEmpty() ? Text("strServerError", "The server could not be reached or gave no answer")
                                : detail;
    case ceEmptyXMLError:
        return QStringLiteral("Empty XML Error");
    case ceInvalidXMLError:
        return QStringLiteral("%1\r\n%2").arg(Text("strcoErrorInvalidXML", "Invalid XML received"), detail);
    case ceGenerateXMLError:
        return Text("strcoErrorGenerateXML", "Error generating XML");
    case ceErrorUploadCover:
        return detail.isEmpty() ? Text("strcoErrorUploadCover", "Error uploading cover") : detail;
    case ceErrorDownloadCover:
        return detail.isEmpty() ? Text("strcoErrorDownloadCover", "Error downloading cover") : detail;
    }
    return QString();
}

QString StatusText(TKvxCloudSyncStatus status)
{
    switch (status) {
    case stGetSyncState:
        return QStringLiteral("getting cloud state");
    case stGetChunks:
        return QStringLiteral("getting chunks");
    case stSending:
        return QStringLiteral("sending data");
    default:
        return QString();
    }
}

QString StageText(TKvxCloudSyncStage stage)
{
    // Indexed by the value of the stage, so the order must follow TKvxCloudSyncStage and a new
    // stage needs its text at the same position. The empty first text makes LastErrorStr leave the
    // stage out.
    static const char* const kTexts[] = {"", "creating XML", "sending XML", "receiving response", "parsing response",
                                         "parsing upload response", "parsing cloud XML", "processing cloud changes",
                                         "processing cloud inserts", "processing cloud deletes",
                                         "processing cloud updates", "sending cover data", "processing cloud loans"};
    return QString::fromLatin1(kTexts[stage]);
}

TCloudSyncFactory& EngineFactory()
{
    // Created on first use inside the function, so it can be set from other static initialisers
    // whatever order they run in. RemovalHandler is held the same way.
    static TCloudSyncFactory factory;
    return factory;
}

TCloudRemovalHandler& RemovalHandler()
{
    static TCloudRemovalHandler handler;
    return handler;
}

qint64 NowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// CPU time of the calling thread alone, so waiting for the disk or for other threads does not
// count. One second and 500,000,000 nanoseconds give 1000 + 500 = 1500.
double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

} // namespace

QString CloudSyncUrl()
{
    return ServiceBase(TServiceHost::CloudService) + QStringLiteral("/");
}

void SetCloudRemovalHandler(TCloudRemovalHandler handler)
{
    RemovalHandler() = std::move(handler);
}

// Runs the work where the collection lives and returns only when it is done, so the work may
// capture the caller's locals by reference. On the application's own thread it is called directly,
// because a blocking queued call to the same thread would wait for itself.
void RunOnCollectionThread(const std::function<void()>& work)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        work();
        return;
    }
    // An exception must not pass through Qt's event loop. It is caught on the collection's thread,
    // carried over, and thrown again in the caller, so a try block around the hand-over works as
    // if the call were direct.
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        app,
        [&work, &failure] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure)
        std::rethrow_exception(failure);
}

void SetCloudSyncEngineFactory(TCloudSyncFactory factory)
{
    EngineFactory() = std::move(factory);
}

std::unique_ptr<TCloudSync> CreateCloudSyncEngine(bool silent)
{
    // Null until a factory has been set, so callers must check the result.
    return EngineFactory() ? EngineFactory()(silent) : nullptr;
}

// --- Creation ---

TCloudSync::TCloudSync(bool silent) : mSilent(silent), mXmlDocument(std::make_unique<TXmlDocument>())
{
    // The older sync's log goes with the first cloud process.
    const QString oldLog = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
        + QStringLiteral("/kvxcloudsync.log");
    // Runs with each engine created; where the file is already gone, remove just returns false.
    QFile::remove(oldLog);
}

TCloudSync::~TCloudSync()
{
    Clear();
}

TRootItem* TCloudSync::Root() const
{
    // A root set on the engine comes first. Otherwise this is whatever collection is open at the
    // moment of the call, so it can be null and can differ between two calls.
    return mRoot ? mRoot : CurrentRoot();
}

bool TCloudSync::IsGuiThread() const
{
    QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

// --- Events ---

void TCloudSync::DoGUIMessage(const QString& text)
{
    Log(text, kLogStep);
    if (mOnGUIMessage)
        RunOnCollectionThread([&] { mOnGUIMessage(text); });
}

int TCloudSync::DoURLMessage(const QString& text, const QString& linkCaption, const QString& link, int flags)
{
    if (!mOnURLMessage)
        return -1;
    // Stays -1 when nobody can be asked. The hand-over blocks, so the answer has been written by
    // the time it is returned.
    int answer = -1;
    RunOnCollectionThread([&] {
        answer = mOnURLMessage(Text("strSyncWithCloud", "Sync with KVX Cloud"), text, linkCaption, link, flags);
    });
    return answer;
}

void TCloudSync::DoProgressMessage(const QString& text)
{
    if (mOnProgressMessage)
        RunOnCollectionThread([&] { mOnProgressMessage(text); });
}

void TCloudSync::DoProgressMessageSub(const QString& text)
{
    if (mOnProgressMessageSub)
        RunOnCollectionThread([&] { mOnProgressMessageSub(text); });
}

void TCloudSync::DoProgress(int position, int maximum)
{
    // Kept even without a listener, because StepProgress counts on from these two values and
    // SaveCollection reads the maximum.
    mCurrentProgress = position;
    mMaxValue = maximum;
    if (mOnProgress)
        RunOnCollectionThread([&] { mOnProgress(position, maximum); });
}

void TCloudSync::DoProgressSub(int position, int maximum)
{
    if (mOnProgressSub)
        RunOnCollectionThread([&] { mOnProgressSub(position, maximum); });
}

void TCloudSync::StepProgress()
{
    DoProgress(mCurrentProgress + 1, mMaxValue);
}

void TCloudSync::DoUpdateChangeStatus()
{
    if (mOnUpdateChangeStatus)
        RunOnCollectionThread(
            [&] { mOnUpdateChangeStatus(mLocalUpdatesUp, mLocalDeletesUp, mCloudUpdatesDown, mCloudDeletesDown); });
}

void TCloudSync::ResetCounts()
{
    mLocalUpdatesUp = mLocalDeletesUp = mCloudUpdatesDown = mCloudDeletesDown = 0;
}

void TCloudSync::InitProcess()
{
    // Takes back the cancel flag only. The error stays as it was, and the loops of SyncChanges run
    // only while it is ceNone, so after a cancelled or failed run Init has to come first.
    mCancelled = false;
    DoProgress(0, 0);
}

void TCloudSync::KeepGUIAlive()
{
    // Handles waiting window events in the middle of a sync, so a press on Cancel can arrive here
    // and change the flags. Callers must look at mCancelled again afterwards. Silent runs and
    // worker threads skip it.
    if (!mSilent && IsGuiThread() && QCoreApplication::instance())
        QCoreApplication::processEvents();
}

// --- The wire ---

void TCloudSync::InitHttp()
{
    mIpwClient = std::make_unique<THttpClient>();
    mIpwClient->SetContentType(QStringLiteral("application/x-www-form-urlencoded"));
    mIpwClient->SetReuseSslSession(true);
    // Our own bound on a request, and the user's proxy (the service reached
    // through it like every other online request).
    mIpwClient->SetTimeOut(mTimeOutSeconds);
    if (Prefs)
        Prefs->ProxySettings().InitIpwHttpClient(*mIpwClient);
    mCancelHttp = false;
}

void TCloudSync::FreeHttp()
{
    // SendXML creates a client only when there is none, so a changed proxy or time-out takes
    // effect after the old client has been dropped here.
    mIpwClient.reset();
}

void TCloudSync::WriteRequestHeader(TKvxXmlStream& stream, TKvxTesselAction action)
{
    TKVXCloudXML::WriteTesselXMLHeader(stream, action, true);
    stream.WriteLine(QStringLiteral("<data>"));
}

void TCloudSync::WriteRequestFooter(TKvxXmlStream& stream)
{
    stream.WriteLine(QStringLiteral("</data>"));
    TKVXCloudXML::WriteTesselXMLFooter(stream);
}

// Sends one packed request and leaves the unpacked answer in reply. True means that an answer
// arrived, not that the service agreed: ParseResponse has to judge its content. On failure the
// error becomes ceCancelled or ceErrorSendXML; on success an earlier error is left standing.
bool TCloudSync::SendXML(const TKvxXmlStream& stream, QString& reply, bool singleTry, bool allowCancel)
{
    // Decides whether CancelProcess may interrupt the running request. Uploads pass false, so a
    // cancel lets them finish and the answer can still be booked.
    mCancelHttp = allowCancel;
    mStage = cgSendXML;
    reply.clear();
    bool result = false;
    if (!mIpwClient)
        InitHttp();
    int httpCode = 0;
    QString httpMessage;
    try {
        const QString request = stream.Text();
        WriteDebugCopy(QStringLiteral("cloudsend.xml"), request);
        Log(QStringLiteral("================================ querystring============"), kLogTrace);
        Log(MaskRequestSecrets(request), kLogTrace);
        Log(QStringLiteral("================================= q ===================="), kLogTrace);
        const QByteArray body = PackEnvelopeBody(request);
        // A request that changes the cloud goes out once, on a fresh
        // connection: a lost reply must not store the change twice; the items
        // stay marked and the next sync sends them again.
        const bool changes = stream.ChangesServiceData();
        const int tries = singleTry || changes ? 1 : 5;
        QByteArray raw;
        bool got = false;
        for (int attempt = 1; attempt <= tries && !mCancelled; ++attempt) {
            THttpResponse response;
            const auto post = [this, &body, changes](THttpClient& client) {
                return changes ? client.PostOnce(CloudSyncUrl(), body) : client.Post(CloudSyncUrl(), body);
            };
            // On the window's thread the transfer runs in the background while events are handled,
            // so the window keeps responding. A worker simply waits for the answer itself.
            if (IsGuiThread() && QCoreApplication::instance())
                response = RunTransferInBackground(*mIpwClient, post, nullptr, [this] { KeepGUIAlive(); });
            else
                response = post(*mIpwClient);
            // A good status with an empty body counts as no answer and is tried again, like a
            // failed request. Code 301 is not kept as the error to show.
            if (response.Ok()) {
                raw = response.mBody.trimmed();
                got = !raw.isEmpty();
            } else if (response.mErrorCode != 301 && !mCancelled) {
                httpCode = response.mErrorCode;
                httpMessage = response.mErrorMessage;
            }
            if (got || mCancelled)
                break;
            if (attempt < tries) {
                const QString retry = QStringLiteral("Empty response, retrying...");
                Log(retry, kLogError);
                DoGUIMessage(retry);
            }
        }
        // Both cases leave through the catch below, which looks at mCancelled and not at the
        // message to tell a cancel from a failure.
        if (!got) {
            if (mCancelled)
                throw std::runtime_error("cancelled");
            throw std::runtime_error("Max # retries exceeded");
        }
        mStage = cgReceiveResponse;
        Log(QStringLiteral("=================== answer =============================="), kLogTrace);
        Log(QString::fromUtf8(raw), kLogTrace);
        const QByteArray packed = DecodeBase64(QString::fromLatin1(raw));
        // Decoding serves only as a test here, as UnpackReply works on the raw answer. An answer
        // that is no base64 leaves reply empty but still returns true, and ParseResponse then
        // reports it as empty XML.
        if (!packed.isEmpty()) {
            QString xml;
            QString error;
            if (!UnpackReply(raw, xml, error))
                throw std::runtime_error(error.toStdString());
            // Brings mixed line ends to one form: "a\r\nb" is split into "a\r" and "b" and comes
            // out as "a\r\nb\r\n". A text that already ends in a line feed gains one empty line.
            const QStringList lines = xml.split(QLatin1Char('\n'));
            reply.clear();
            for (const QString& line : lines) {
                QString clean = line;
                if (clean.endsWith(QLatin1Char('\r')))
                    clean.chop(1);
                reply += clean + kCrLf;
            }
        }
        WriteDebugCopy(QStringLiteral("ccloudreceive.xml"), reply);
        Log(QStringLiteral("==================== answer unmangled ==================="), kLogTrace);
        Log(reply, kLogTrace);
        result = true;
    } catch (const std::exception& error) {
        if (mCancelled) {
            mLastError = ceCancelled;
        } else {
            // The reason goes to the log; the person sees the server error.
            mLastError = ceErrorSendXML;
            mLastErrorMsg.clear();
            Log(QString::fromUtf8(error.what()), kLogError);
            // The box appears only when a person is there to read it and the request was a normal
            // one; status checks made with a single try fail without it.
            if (!singleTry && !mSilent && (httpCode > 0 || !httpMessage.isEmpty()) && dmGlobal)
                RunOnCollectionThread([&] { dmGlobal->ShowHttpError(httpCode, httpMessage); });
        }
        if (mIpwClient)
            TdmGlobalBase::CancelHTTP(mIpwClient.get());
    }
    mCancelHttp = false;
    return result;
}

void TCloudSync::ParseResponse(const QString& reply)
{
    mStage = cgParseResponse;
    // Emptied before anything else, so that after an early return GetMetaNode finds nothing
    // instead of the values of the previous answer.
    mXmlDocument->Clear();
    if (mLastError != ceNone && mLastError != ceCancelled)
        return;
    // The starting assumption for an answer that is valid XML but holds no response element: it
    // stays a server error.
    TKvxCloudSyncError error = ceServerError;
    QString detail;
    Log(QStringLiteral("Parsing response: ") + reply, kLogStep);
    if (reply.trimmed().isEmpty()) {
        error = ceEmptyXMLError;
        Log(QStringLiteral("ERROR: empty response"), kLogError);
    } else if (!mXmlDocument->LoadFromString(reply)) {
        Log(QStringLiteral("ERROR: cannot load tessel xml response"), kLogError);
        detail = reply.left(100);
        error = ceInvalidXMLError;
    } else {
        const TXmlElement root = mXmlDocument->DocumentElement();
        const TXmlElement morvane =
            root.TagName() == QLatin1String("morvane") ? root : root.FindElement(QStringLiteral("morvane"), false);
        const TXmlElement response = morvane ? morvane.FirstChildElement(QStringLiteral("response")) : TXmlElement();
        if (response) {
            mReturnCode = ToInt(response.FirstChildElement(QStringLiteral("code")).Text());
            // Keeps a cancel that came in while the answer was under way; otherwise the error is
            // ceNone at this point.
            error = mLastError;
            detail = mLastErrorMsg;
            // Only the exact text "0" means success. A missing iserror element reads as empty text
            // and so counts as an error as well.
            if (response.FirstChildElement(QStringLiteral("iserror")).Text() != QLatin1String("0")) {
                error = ceServerError;
                detail = response.FirstChildElement(QStringLiteral("message")).Text();
                Log(QStringLiteral("ERROR: tessel server error"), kLogError);
            }
        }
    }
    mLastError = error;
    mLastErrorMsg = detail;
}

TXmlElement TCloudSync::GetMetaNode() const
{
    const TXmlElement root = mXmlDocument->DocumentElement();
    if (!root)
        return TXmlElement();
    const TXmlElement morvane =
        root.TagName() == QLatin1String("morvane") ? root : root.FindElement(QStringLiteral("morvane"), false);
    return morvane ? morvane.FirstChildElement(QStringLiteral("meta")) : TXmlElement();
}

void TCloudSync::ReadUpdateCount()
{
    const TXmlElement meta = GetMetaNode();
    // Becomes 0 when the answer has no meta element or no count. AdvanceUSN compares this number
    // with the one expected from our own changes.
    mUpdateCount = meta ? ToInt(meta.FirstChildElement(QStringLiteral("updatecount")).Text()) : 0;
}

// Asks the service for its numbers and compares nothing itself. It returns true only when
// mLastError is ceNone at the end, so an error left from an earlier call also makes it false. A
// user ID of -1 means that the answer named none.
bool TCloudSync::GetSyncState(bool fast, int afterUSN, TCloudSyncState& state, bool singleTry)
{
    state.userID = -1;
    state.updateCount = state.updates = state.deletes = 0;
    mStatus = stGetSyncState;
    mStage = cgCreateXML;
    TKvxXmlStream stream;
    WriteRequestHeader(stream, fast ? TKvxTesselAction::caGetStateFast : TKvxTesselAction::caGetState);
    stream.WriteElement(QStringLiteral("afterusn"), QString::number(afterUSN));
    WriteRequestFooter(stream);
    QString reply;
    SendXML(stream, reply, singleTry, true);
    if (mLastError != ceCancelled && mLastError != ceErrorSendXML) {
        mStage = cgParseResponse;
        ParseResponse(reply);
        if (const TXmlElement meta = GetMetaNode()) {
            const auto value = [&meta](const char* tag) {
                return meta.FirstChildElement(QString::fromLatin1(tag)).Text();
            };
            state.userID = ToInt(meta.FirstChildElement(QStringLiteral("user")).FirstChildElement(QStringLiteral("id")).Text(), -1);
            state.updateCount = ToInt(value("updatecount"));
            state.updates = ToInt(value("updates"));
            TRootItem* root = Root();
            // Removals in the cloud count only for a collection that has synced before; with a USN
            // of 0 or less they are taken as none.
            state.deletes = root && root->USN() > 0 ? ToInt(value("deletes")) : 0;
            state.total = ToInt(value("total"));
            state.clearCount = ToInt(value("clearcount"));
            const QDateTime time = QDateTime::fromString(value("time"), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (time.isValid())
                state.time = time;
            // The service may set the sizes of later requests. A missing or zero value leaves the
            // size in use unchanged.
            if (const int size = ToInt(value("sizechunkdynamic")); size > 0)
                mReceiveChunkCount = size;
            if (const int size = ToInt(value("sizeupdatesdynamic")); size > 0)
                mSendUpdatesChunkCount = size;
            if (const int size = ToInt(value("sizedeletesdynamic")); size > 0)
                mSendDeletesChunkCount = size;
            if (const int size = ToInt(value("sizeautosynctime")); size > 0)
                mAutoSyncTime = size;
        }
    }
    mStatus = stIdle;
    TRootItem* root = Root();
    Log(QStringLiteral("=== Sync State: [userid: %1 DB GUID: %2] [Cloud user ID: %3 Cloud Guid: %4] [CLOUD USN: %5 "
                       "ClearCount: %6] [CLIENT USN: %7 ClearCount: %8]")
            .arg(root ? root->UserID() : -1)
            .arg(root ? root->DBGuid() : QString())
            .arg(state.userID)
            .arg(Prefs ? Prefs->CloudSyncDBGuid() : QString())
            .arg(state.updateCount)
            .arg(state.clearCount)
            .arg(root ? root->USN() : 0)
            .arg(root ? root->ClearCount() : 0),
        kLogStep);
    return mLastError == ceNone;
}

// Asks for the changes after the given USN and returns the highest USN among those delivered, or 0
// when the answer names none. The changes themselves stay in mXmlDocument for ParseChunk. A max of
// 0 or less takes the size the service set.
int TCloudSync::GetChunk(int afterUSN, int max)
{
    mStage = cgCreateXML;
    TKvxXmlStream stream;
    WriteRequestHeader(stream, TKvxTesselAction::caGetChunk);
    stream.WriteElement(QStringLiteral("afterusn"), QString::number(afterUSN));
    stream.WriteElement(QStringLiteral("max"), QString::number(max > 0 ? max : mReceiveChunkCount));
    stream.WriteElement(QStringLiteral("lang"), GetDataLanguage());
    WriteRequestFooter(stream);
    Log(QStringLiteral("GetChunk XML: ") + MaskRequestSecrets(stream.Text()), kLogStep);
    QString reply;
    SendXML(stream, reply, mSilent, true);
    ParseResponse(reply);
    const TXmlElement meta = GetMetaNode();
    const QString high = meta ? meta.FirstChildElement(QStringLiteral("chunkhighusn")).Text() : QString();
    const QString count = meta ? meta.FirstChildElement(QStringLiteral("updatecount")).Text() : QString();
    // A missing count becomes -1 and so stays apart from a real 0; SyncWithChunk accepts an empty
    // chunk only when a count was given.
    mChunkUpdateCount = count.isEmpty() ? -1 : ToInt(count, -1);
    Log(QStringLiteral("=== GetChunk: [CLIENT afterUSN: %1 Max: %2] [CLOUD ChunkHighUSN: %3]")
            .arg(afterUSN)
            .arg(mReceiveChunkCount)
            .arg(high),
        kLogStep);
    return ToInt(high);
}

bool TCloudSync::WriteItemsXML(const QString& wrapper, const std::vector<TDataItem*>& items, TKvxXmlStream& stream)
{
    TRootItem* root = Root();
    const QString tag = root ? root->getXMLItemTag() : QStringLiteral("comic");
    stream.WriteLine(QStringLiteral("<%1>").arg(wrapper));
    stream.WriteLine(QStringLiteral("<%1info>").arg(tag));
    stream.WriteLine(QStringLiteral("<%1list>").arg(tag));
    // The item writers use "." and no grouping whatever the person's locale:
    // they write through the C locale, so the program's own format is never
    // touched and nothing needs putting back when the writing stops early.
    for (TDataItem* item : items) {
        // Leaves the stream without its closing tags. SendUpdates sees the false result and does
        // not send it.
        if (mCancelled)
            return false;
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        item->AddToXMLFile(buffer, xmlTessel, false);
        stream.WriteLine(QStringLiteral("<%1>").arg(tag));
        // The item writers write UTF-16 (little-endian), as the envelope is kept.
        const QByteArray& bytes = buffer.data();
        // Two bytes make one UTF-16 unit, so 20 bytes are read as 10 units.
        QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
        // The writer's own line ends go, since WriteLine adds one; a comic that wrote nothing
        // still gets its pair of tags.
        while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        if (!text.isEmpty())
            stream.WriteLine(text);
        stream.WriteLine(QStringLiteral("</%1>").arg(tag));
    }
    stream.WriteLine(QStringLiteral("</%1list>").arg(tag));
    stream.WriteLine(QStringLiteral("</%1info>").arg(tag));
    stream.WriteLine(QStringLiteral("</%1>").arg(wrapper));
    return true;
}

// Collects and writes the comics in a single hand-over, so none can be changed or removed between
// being chosen and being written. The request itself goes out afterwards, without holding the
// collection. False with no error set means that there was nothing to send, which SendLocalChanges
// tells apart from a failure.
bool TCloudSync::SendUpdates(const QString& wrapper, const TItemCollector& collect)
{
    mStage = cgCreateXML;
    DoProgressSub(0, 0);
    TKvxXmlStream stream;
    bool written = false;
    RunOnCollectionThread([&] {
        const std::vector<TDataItem*> items = collect();
        if (items.empty())
            return;
        try {
            WriteRequestHeader(stream, TKvxTesselAction::caSendUpdates);
            // Holds each comic's time of last change as it was when written, by hash, for this
            // batch only.
            mWrittenStamps.clear();
            for (TDataItem* item : items)
                mWrittenStamps.insert(item->TesselHash(), item->LastModified());
            written = WriteItemsXML(wrapper, items, stream);
            WriteRequestFooter(stream);
        } catch (const std::exception&) {
            mLastError = ceGenerateXMLError;
        }
    });
    if (!written || mLastError == ceGenerateXMLError)
        return false;
    QString reply;
    const bool sent = SendXML(stream, reply, mSilent, false);
    if (sent) {
        ParseResponse(reply);
        ReadUpdateCount();
        RunOnCollectionThread([&] { ProcessUploadResponse(); });
    }
    // A cancel during the upload still counts as sent: the service has stored the changes, so the
    // caller must book them or they would go up a second time.
    return sent && (mLastError == ceNone || mLastError == ceCancelled);
}

// Sends the hashes alone, as the comics no longer exist here. The list of pending removals is not
// touched; SendLocalChanges shortens it once this returns true.
bool TCloudSync::SendDeletes(const QStringList& hashes)
{
    mStage = cgCreateXML;
    TRootItem* root = Root();
    const QString tag = root ? root->getXMLItemTag() : QStringLiteral("comic");
    TKvxXmlStream stream;
    WriteRequestHeader(stream, TKvxTesselAction::caSendDeletes);
    stream.WriteLine(QStringLiteral("<deletes>"));
    stream.WriteLine(QStringLiteral("<%1info>").arg(tag));
    stream.WriteLine(QStringLiteral("<%1list>").arg(tag));
    for (const QString& hash : hashes) {
        if (mCancelled)
            return false;
        stream.WriteLine(QStringLiteral("<%1>").arg(tag));
        stream.WriteElement(QStringLiteral("hash"), hash);
        stream.WriteLine(QStringLiteral("</%1>").arg(tag));
    }
    stream.WriteLine(QStringLiteral("</%1list>").arg(tag));
    stream.WriteLine(QStringLiteral("</%1info>").arg(tag));
    stream.WriteLine(QStringLiteral("</deletes>"));
    WriteRequestFooter(stream);
    QString reply;
    const bool sent = SendXML(stream, reply, mSilent, false);
    if (sent) {
        ParseResponse(reply);
        ReadUpdateCount();
    }
    return sent && (mLastError == ceNone || mLastError == ceCancelled);
}

// Only marks the wish to stop: the loops look at mCancelled between steps and end by themselves. A
// request is broken off only where SendXML was told that it may be.
void TCloudSync::CancelProcess()
{
    mCancelled = true;
    mLastError = ceCancelled;
    // From another thread only the flags: the running step tells the rest.
    if (IsGuiThread())
        DoProgressMessage(Text("strAborting", "Stopping..."));
    if (mCancelHttp && mIpwClient)
        mIpwClient->Interrupt();
}

// Adds where the run stood to the error text. A failure while fetching changes reads as the error
// on the first line and "getting chunks - sending XML" on the second; without a status only the
// stage is shown.
QString TCloudSync::LastErrorStr()
{
    QString text = ErrorText(mLastError, mLastErrorMsg);
    if (mLastError != ceNone) {
        Log(QStringLiteral("ERROR: ") + text, kLogError);
        const QString stage = StageText(mStage);
        if (!stage.isEmpty()) {
            const QString status = StatusText(mStatus);
            text = status.isEmpty() ? QStringLiteral("%1\r\n%2").arg(text, stage)
                                    : QStringLiteral("%1\r\n%2 - %3").arg(text, status, stage);
        }
    }
    return text;
}

// --- Engine ---

void TCloudSync::Clear()
{
    // The lists point to comics owned by the item list of mCloudRoot, so they are emptied before
    // those comics are freed.
    mCloudUpdateList.clear();
    mCloudInsertList.clear();
    mCloudDeleteList.clear();
    mCloudList.clear();
    if (mCloudRoot && mCloudRoot->ItemList())
        mCloudRoot->ItemList()->ClearAndFree();
}

void TCloudSync::Init()
{
    Clear();
    mLastError = ceNone;
    mLastErrorMsg.clear();
    mUserID = -1;
    mClearCount = -1;
    mAutoSyncTime = 0;
    InitProcess();
}

// Compares the collection's stored numbers with the service's and changes nothing. Another account
// is reported only when both IDs are known and the collection has synced before. Another
// collection needs a cloud with changes in it and a remembered GUID that is not this one's. Comics
// without any earlier sync give stOldSync.
TKVXSyncStatus TCloudSync::DetermineSyncStatus(int updateCount, int clearCount, int userID, int totalCloudItems)
{
    TRootItem* root = Root();
    if (!root)
        return stError;
    const int usn = root->USN();
    const bool hasItems = root->ItemList() && root->ItemList()->Count() > 0;
    const QString lastGuid = Prefs ? Prefs->CloudSyncDBGuid() : QString();
    TKVXSyncStatus verdict = stOK;
    if (root->UserID() > 0 && userID > 0 && usn > 0 && userID != root->UserID())
        verdict = stDifferentUser;
    else if ((usn > 0 || hasItems) && updateCount > 0 && !lastGuid.isEmpty() && lastGuid != root->DBGuid())
        verdict = stDifferentDB;
    else if (usn <= 0 && hasItems)
        verdict = stOldSync;
    // Another account whose cloud is empty has nothing to lose, so it is treated as a cleared
    // cloud.
    if (verdict == stDifferentUser && totalCloudItems == 0)
        verdict = stCloudReset;
    // The clear count tells of a cloud emptied since the last sync: a collection with USN 40 and
    // clear count 1 that meets a service at 2 gets stCloudReset.
    if (verdict == stOK && usn > 0 && root->ClearCount() < clearCount)
        verdict = stCloudReset;
    return verdict;
}

void TCloudSync::MarkAllDirty()
{
    TRootItem* root = Root();
    for (int i = 0; root && i < root->ItemList()->Count(); ++i)
        root->ItemList()->getItem(i)->SetDirty(true);
}

void TCloudSync::CollectLocalChanges()
{
    // Holds plain pointers, valid only until the collection changes next. SendLocalChanges
    // therefore turns them into hashes before it sends anything.
    mDirtyList.clear();
    TRootItem* root = Root();
    if (!root)
        return;
    for (int i = 0; i < root->ItemList()->Count(); ++i)
        if (TDataItem* item = root->ItemList()->getItem(i); item->Dirty())
            mDirtyList.push_back(item);
    mLocalUpdatesUp = static_cast<int>(mDirtyList.size());
    mLocalDeletesUp = static_cast<int>(root->SyncDeleteList().size());
}

int TCloudSync::DetermineLocalSyncStatus()
{
    RunOnCollectionThread([this] { CollectLocalChanges(); });
    return mLocalUpdatesUp + mLocalDeletesUp;
}

// Prepares a sync and moves no comics: it asks for the state, settles conflicts with the person,
// and leaves the counts, user ID and update count that SyncChanges works with. With reset set it
// is the second pass after ClearCloud. cloudSyncUserChoice comes back true when both sides hold
// comics and the collection has never synced.
TKVXSyncStatus TCloudSync::Synchronize(bool& cloudSyncUserChoice, bool reset)
{
    DoProgressMessage(QString());
    DoProgressMessageSub(QString());
    cloudSyncUserChoice = false;
    ResetCounts();
    TKVXSyncStatus result = stOK;
    TRootItem* root = Root();
    TCloudSyncState state;
    const bool got = root && GetSyncState(false, root->USN(), state, false);
    if (!got) {
        // Mended: a state that could not be asked is no "in step".
        result = stError;
    } else {
        mCloudUpdatesDown = state.updates;
        mCloudDeletesDown = state.deletes;
        mCloudItemCount = state.total;
        TKVXSyncStatus verdict = DetermineSyncStatus(state.updateCount, state.clearCount, state.userID, state.total);
        // Mended: right after our own reset the cloud is this collection's
        // and empty, whatever the state says of other collections or
        // accounts: it is uploaded whole, without asking again.
        if (reset && mCloudCleared)
            verdict = stCloudReset;
        // Valid for one pass only, so a later sync judges the cloud by its state again.
        mCloudCleared = false;
        // No second question after a reset: the reset does not nest.
        if (reset && (verdict == stDifferentDB || verdict == stDifferentUser))
            return verdict;
        if (verdict == stDifferentDB) {
            const QString text = FormatMessageText(Text(
                "strDifferentDB",
                "This computer last synced another collection with KVX Cloud.\\nClear the cloud and upload this one?"));
            DoGUIMessage(text);
            if (DoURLMessage(text, Text("strMoreInfo", "More info"),
                             QStringLiteral("error-different-database-than-the-one-in-kvx-cloud"), kMsgFlagYesNo)
                == mrYes)
                return ClearCloud(cloudSyncUserChoice);
            return verdict;
        }
        if (verdict == stCloudReset) {
            if (!reset
                && DoURLMessage(Text("strCollectionReset",
                                     "Your cloud collection was cleared. Upload this collection again?"),
                                Text("strMoreInfo", "More info"), QStringLiteral("error-cleared-collection-in-kvx-cloud"),
                                kMsgFlagYesNo)
                       != mrYes)
                return stCloudReset;
            // Makes the collection look as if it had never synced: USN 0, each comic marked to go
            // up, and no removals pending, since an emptied cloud has nothing left to remove.
            RunOnCollectionThread([&] {
                root->SetUSN(0);
                root->SetUserID(state.userID);
                MarkAllDirty();
                root->SyncDeleteList().clear();
                if (reset && Prefs)
                    Prefs->SetCloudSyncDBGuid(root->DBGuid());
            });
            // With the USN now 0, a collection with comics usually comes out as stOldSync, which
            // the step further down turns into a full upload while the cloud's update count is 0.
            verdict = DetermineSyncStatus(state.updateCount, state.clearCount, state.userID, state.total);
            if (verdict == stCloudReset)
                verdict = stOK;
        }
        if (verdict == stDifferentUser) {
            const QString text = FormatMessageText(Text(
                "strDifferentUserAccount",
                "This collection was synced with another KVX Cloud account.\\nClear the cloud and upload it?"));
            DoGUIMessage(text);
            if (DoURLMessage(text, Text("strMoreInfo", "More info"), QStringLiteral("different-kvx-account"),
                             kMsgFlagYesNo)
                == mrYes)
                return ClearCloud(cloudSyncUserChoice);
            return verdict;
        }
        // Comics here and a cloud that has never had a change: there is nothing to reconcile, so
        // the whole collection is marked to go up.
        if (verdict == stOldSync && state.updateCount == 0 && root->ItemList()->Count() > 0) {
            RunOnCollectionThread([&] {
                MarkAllDirty();
                root->SyncDeleteList().clear();
            });
            verdict = stOK;
        }
        mUserID = state.userID;
        mClearCount = state.clearCount;
        mCloudSyncDBGuid = root->DBGuid();
        mLastCloudSyncTime = state.time;
        RunOnCollectionThread([this] { CollectLocalChanges(); });
        // An old sync that meets a filled cloud is not reported as a conflict. A collection with a
        // USN of -1 is dealt with just below, by the person's choice where both sides hold comics.
        result = verdict == stOldSync ? stOK : verdict;
        if (!mCancelled) {
            // A USN of -1 means that the two sides were never joined. If one of them is empty,
            // starting from 0 cannot clash; if both hold comics, the caller has to ask which way
            // to go.
            if (root->USN() == -1) {
                if (state.total == 0 || root->ItemList()->Count() == 0)
                    root->SetUSN(0);
                else
                    cloudSyncUserChoice = true;
            }
            if (!cloudSyncUserChoice) {
                // Changes can be waiting although the counts are 0, so a USN that differs from the
                // service's count is enough to offer a sync.
                DoGUIMessage(TotalChangesCount() != 0 || root->USN() != state.updateCount
                                 ? Text("strClickSyncChanges", "Click Sync Changes to synchronize.")
                                 : Text("strNoChanges", "No changes"));
                DoUpdateChangeStatus();
            }
            mUpdateCount = state.updateCount;
        }
    }
    if (mLastError != ceNone && !mCancelled) {
        const QString text = LastErrorStr();
        if (mLastError == ceErrorUploadCover)
            DoURLMessage(text, Text("strMoreInfo", "More info"), QStringLiteral("error-uploading-cover"), 0);
        else if (!text.isEmpty() && !mSilent)
            ShowErrorDialog(text);
    }
    if (mCancelled) {
        DoProgressMessage(Text("strStopped", "Stopped"));
    } else {
        DoProgress(mMaxValue, mMaxValue);
        DoProgressMessage(Text("strDone", "Done"));
        DoProgressMessageSub(Text("strDone", "Done"));
    }
    return result;
}

int TCloudSync::GetKVXCloudSyncStatus(bool ignoreConnectionError, bool fast, TKVXSyncStatus& syncStatus)
{
    ResetCounts();
    syncStatus = stError;
    // Stays 1 when the state cannot be had or the verdict is not stOK, so a caller that reads only
    // the number does not take a failure for "in step".
    int result = 1;
    TRootItem* root = Root();
    if (!root)
        return result;
    int usn = 0;
    RunOnCollectionThread([&] { usn = root->USN(); });
    TCloudSyncState state;
    if (GetSyncState(fast, usn, state, ignoreConnectionError)) {
        mCloudItemCount = state.total;
        RunOnCollectionThread(
            [&] { syncStatus = DetermineSyncStatus(state.updateCount, state.clearCount, state.userID, state.total); });
        if (syncStatus == stOK) {
            mCloudUpdatesDown = state.updates;
            mCloudDeletesDown = state.deletes;
            mUserID = state.userID;
            mClearCount = state.clearCount;
            RunOnCollectionThread([&] { mCloudSyncDBGuid = root->DBGuid(); });
            mLastCloudSyncTime = state.time;
            mUpdateCount = state.updateCount;
            result = mCloudUpdatesDown + mCloudDeletesDown;
        }
    }
    if (mLastError != ceNone)
        syncStatus = stError;
    return result;
}

int TCloudSync::DetermineCloudSyncStatus(bool ignoreConnectionError, TKVXSyncStatus& syncStatus)
{
    return GetKVXCloudSyncStatus(ignoreConnectionError, false, syncStatus);
}

// Compares the USN with the update count and leaves the number of changes aside. The count is
// renewed only by a verdict of stOK; after another verdict or an error the comparison uses the
// value from before, so syncStatus must be read as well.
bool TCloudSync::DetermineCloudSyncStatusFast(bool ignoreConnectionError, TKVXSyncStatus& syncStatus)
{
    GetKVXCloudSyncStatus(ignoreConnectionError, true, syncStatus);
    int usn = 0;
    RunOnCollectionThread([&] { usn = Root() ? Root()->USN() : 0; });
    return usn < mUpdateCount;
}

void TCloudSync::RemoveLocalItems(const std::vector<TDataItem*>& items)
{
    TRootItem* root = Root();
    if (!root || items.empty())
        return;
    // The index holds pointers to these comics, so their entries go before the comics do.
    for (TDataItem* item : items)
        mHashIndex.remove(item->TesselHash());
    // Not recorded for the sync: the cloud removed them itself.
    if (RemovalHandler())
        RemovalHandler()(root, items);
    else
        root->RemoveItems(items, false);
}

// Begins the bookkeeping for one chunk: the USN of each delivered change is open until
// ChangeApplied closes it. ChangeApplied relies on the set being ordered, with the lowest number
// first.
void TCloudSync::OpenChunkChanges()
{
    mChunkOpen.clear();
    mChunkDoneUSN = -1;
    for (TDataItem* cloud : mCloudList)
        mChunkOpen.insert(cloud->USN());
}

// With the collection at USN 10 and a chunk of 11, 12 and 13, a removal with number 13 comes
// first. 11 is still open, so the limit is 10 and nothing moves. After 11 the USN becomes 11, and
// after 12 nothing is open and it goes to 13, the highest number done.
void TCloudSync::ChangeApplied(int usn)
{
    TRootItem* root = Root();
    if (const auto it = mChunkOpen.find(usn); it != mChunkOpen.end())
        mChunkOpen.erase(it);
    mChunkDoneUSN = std::max(mChunkDoneUSN, usn);
    ++mChangesSinceSave;
    if (!root)
        return;
    // Mended: the changes of a chunk are applied by kind, not in their
    // order; the USN stops before the lowest one still to apply, so a stop
    // or an error never skips a change for good.
    const int safe = mChunkOpen.empty() ? mChunkDoneUSN : *mChunkOpen.begin() - 1;
    // Only ever moves forward here; the deliberate steps back are made in SyncChanges, AdvanceUSN
    // and SendLocalChanges.
    if (safe > root->USN())
        root->SetUSN(safe);
}

void TCloudSync::ReportKeptLocal(TDataItem* local)
{
    DoGUIMessage(FormatS(Text("strKeptLocalVersion", "Kept this computer's version of %s"), local->DisplayString()));
}

// True means that no save failed, not that the file was written: a collection without a file name
// and a save put off for later return true as well. With force the two limits below are skipped.
bool TCloudSync::SaveCollection(bool force)
{
    TRootItem* root = Root();
    if (!root || root->FileName().isEmpty())
        return true;
    // One failed save ends the run: no second attempt, no second box.
    if (mSaveFailed)
        return false;
    // Saved with the USN at most every few seconds during a long exchange
    // and always at its end: the file's USN never runs ahead of its items,
    // so a crash in between only downloads again what was applied since.
    const qint64 now = NowMs();
    // A large collection takes a while to save: the pause between saves
    // grows with it, so saving never takes more than a tenth of the time.
    if (!force && now - mLastSaveMs < std::max<qint64>(mSaveIntervalMs, 10 * mLastSaveDurationMs))
        return true;
    // Each save writes the whole collection: saved after a tenth of the
    // run's changes at the soonest, so a long download saves about ten times
    // whatever the machine's speed, and its cost stays in step with its size.
    if (!force && mChangesSinceSave < mMaxValue / 10)
        return true;
    mChangesSinceSave = 0;
    const double cpuBefore = ThreadCpuMs();
    const bool saved = SaveToFile(*root, root->FileName());
    mSaveCpuMs += ThreadCpuMs() - cpuBefore;
    mLastSaveMs = NowMs();
    mLastSaveDurationMs = mLastSaveMs - now;
    if (!saved) {
        // Mended: the changes applied are not in the file; the run fails.
        mSaveFailed = true;
        mLastError = ceErrorUnknown;
        mLastErrorMsg = Text("strCloudSaveFailed", "The collection could not be saved");
    }
    return saved;
}

// Sent from USN 100 with 5 steps, a batch should leave the service at 105. If it does, nobody else
// changed anything and the collection moves to 105. If the service says 108, three changes are
// foreign, so the USN stays at 100 and they are downloaded.
void TCloudSync::AdvanceUSN(int before, int steps)
{
    TRootItem* root = Root();
    if (!root)
        return;
    if (mUpdateCount == before + steps)
        root->SetUSN(mUpdateCount);
    else
        root->SetUSN(before);
}

// Runs the exchange that Synchronize or a status check prepared: download, upload, and a second
// download if the service is still ahead, followed by a forced save. The download goes first so
// that cloud changes are known before ours are sent. Both sizes may be 0, which takes the sizes
// set by the service. False covers errors and also a cancel, which sets an error of its own.
bool TCloudSync::SyncChanges(int chunkSizeDown, int chunkSizeUp)
{
    mErrorList.clear();
    KeepGUIAlive();
    TRootItem* root = Root();
    if (!root)
        return false;
    int total = 0;
    int startUSN = 0;
    RunOnCollectionThread([&] {
        root->SetUserID(mUserID);
        root->SetClearCount(mClearCount);
        if (Prefs) {
            Prefs->SetCloudSyncDBGuid(mCloudSyncDBGuid);
            Prefs->SetLastCloudSyncTime(ToTDateTime(mLastCloudSyncTime));
        }
        // Comics may have been added or removed since the index was built, so it is made anew when
        // next needed.
        mHashIndexValid = false;
        startUSN = root->USN();
    });
    InitProcess();
    const int firstUSN = startUSN;
    const int localUpAtStart = mLocalUpdatesUp;
    const int localDeletesAtStart = mLocalDeletesUp;
    const int processedAtStart = mCloudChangesProcessed;
    total = TotalChangesCount();
    // With an update count of 120, a USN of 100, 5 changed comics and 2 removals, the bar runs to
    // 27 steps.
    mMaxValue = mUpdateCount + mLocalUpdatesUp + mLocalDeletesUp - startUSN;
    mUpdatedBoxSetList.clear();
    mCoverRetryUSN = -1;
    mOwedCovers.clear();
    mCoversDelivered = false;
    mSaveFailed = false;
    mStatus = stGetChunks;
    mLastSaveMs = NowMs();
    mChangesSinceSave = 0;
    // Fetches chunk after chunk until the USN reaches the service's count. Each pass must either
    // move the USN or set an error, otherwise the loop would ask for the same chunk again.
    const auto download = [&] {
        while (!mCancelled && mLastError == ceNone) {
            int usn = 0;
            RunOnCollectionThread([&] { usn = root->USN(); });
            if (usn >= mUpdateCount)
                break;
            DoProgressMessage(Text("strRetrievingUpdates", "Retrieving updates..."));
            SyncWithChunk(chunkSizeDown);
            RunOnCollectionThread([&] { usn = root->USN(); });
            DoProgress(usn - startUSN, mMaxValue);
            KeepGUIAlive();
        }
    };
    download();
    RunOnCollectionThread([&] {
        // Counted again after the download: comics changed here kept their mark, and the person
        // may have changed more in the meantime.
        startUSN = root->USN();
        mHashIndexValid = false;
        CollectLocalChanges();
    });
    if (mLastError == ceNone && !mCancelled && (mLocalUpdatesUp > 0 || mLocalDeletesUp > 0)) {
        mStatus = stSending;
        SendLocalChanges(chunkSizeUp);
    }
    int usn = 0;
    RunOnCollectionThread([&] { usn = root->USN(); });
    // The upload sets the update count from the service's answers. A USN still below it means that
    // others changed something too, and those changes are fetched now.
    if (mLastError == ceNone && !mCancelled && usn < mUpdateCount) {
        TCloudSyncState state;
        GetSyncState(false, usn, state, mSilent);
        mCloudUpdatesDown = state.updates;
        mCloudDeletesDown = state.deletes;
        mCloudItemCount = state.total;
        DoUpdateChangeStatus();
        mMaxValue = mUpdateCount - startUSN;
        startUSN = usn;
        DoProgress(0, mMaxValue);
        mStatus = stGetChunks;
        download();
    }
    SettleCoverThreads();
    RunOnCollectionThread([&] {
        // Mended: a cover that did not come down is not skipped for good;
        // the next run starts again before its change.
        if (mCoverRetryUSN >= 0 && root->USN() > mCoverRetryUSN)
            root->SetUSN(mCoverRetryUSN);
        // Saved when anything of the collection's sync state moved, and
        // with the covers that came down; before the result is told, so a
        // failed save is a failed run.
        if (root->USN() != firstUSN || mLocalUpdatesUp != localUpAtStart || mLocalDeletesUp != localDeletesAtStart
            || mCloudChangesProcessed != processedAtStart || mCoversDelivered)
            SaveCollection(true);
        mHashIndexValid = false;
    });
    if (mLastError != ceNone && !mCancelled) {
        const QString text = LastErrorStr();
        // A failed save has told the person already, with its reason.
        if (!mSilent && !mSaveFailed)
            ShowErrorDialog(text);
        DoGUIMessage(text);
    } else if (mCancelled) {
        DoProgressMessage(Text("strStopped", "Stopped"));
        DoGUIMessage(Text("strStopped", "Stopped"));
    } else {
        DoProgress(mMaxValue, mMaxValue);
        DoProgressMessage(Text("strDone", "Done"));
        DoGUIMessage(FormatS(Text("strChangesSynchronized", "%s changes synchronized"), QString::number(total)));
    }
    mStatus = stIdle;
    return mLastError == ceNone;
}

// Handles one chunk in three parts: it fetches the answer, sorts it into lists on the collection's
// thread, and applies it there. Requests are kept outside the hand-overs where it runs on a
// worker. The return value is the chunk's highest USN; whether it was applied shows in mLastError
// and in the collection's USN.
int TCloudSync::SyncWithChunk(int max)
{
    TRootItem* root = Root();
    RunOnCollectionThread([&] { Clear(); });
    int usn = 0;
    RunOnCollectionThread([&] { usn = root->USN(); });
    const int high = GetChunk(usn, max);
    if (mLastError != ceNone)
        return high;
    // Applying runs where the collection lives (the hand-overs drop the
    // index of online hashes when the person changed the collection).
    const bool fromWorker = !IsGuiThread();
    bool parsed = false;
    ForgetPrefetched();
    QString pictureFolder;
    RunOnCollectionThread([&] {
        pictureFolder = Prefs && !Prefs->TempImageFolder().isEmpty() ? Prefs->TempImageFolder() : QDir::tempPath();
        if (!mCancelled)
            ParseChunk();
        if (high <= 0) {
            // Mended: a chunk with nothing after our USN is caught up only
            // when the reply names the service's count and the state said no
            // change lies after our number (a hole at the end of the
            // numbering); anything else is an error that changes nothing.
            const bool nothingOwed = mCloudUpdatesDown <= 0 && mCloudDeletesDown <= 0;
            if (mCloudList.empty() && mLastError == ceNone && mChunkUpdateCount >= 0 && nothingOwed) {
                // Taking the larger number keeps the USN from going back, and setting the update
                // count to it ends the download loop, as nothing is left to fetch.
                root->SetUSN(std::max(root->USN(), mChunkUpdateCount));
                mUpdateCount = root->USN();
            } else if (mLastError == ceNone) {
                mLastError = ceErrorUnknown;
            }
            return;
        }
        parsed = !mCancelled;
    });
    if (!parsed)
        return high;
    // Mended: from a worker the online database's answers for the new comics
    // and their pictures are fetched here, not inside the hand-over, where
    // they held the window.
    if (fromWorker)
        PrefetchOnlineUpdates(pictureFolder);
    RunOnCollectionThread([&] {
        if (mCancelled)
            return;
        // The USN may jump to the end of the chunk only if nothing was thrown, no error or cancel
        // came up, and no change is still open.
        const bool applied = ProcessUpdates() >= 0 && mLastError == ceNone && !mCancelled && mChunkOpen.empty();
        // Mended: only a chunk applied whole moves the USN to its high
        // number; a failed or stopped one stays before its first change not
        // applied, so the rest is downloaded again.
        if (applied && high > root->USN())
            root->SetUSN(high);
        SaveCollection(false);
    });
    ForgetPrefetched();
    return high;
}

namespace {
// Gives the XML of one element with its children. libxml2 dumps it as UTF-8 into a buffer of its
// own, so the text is copied out before the buffer is freed.
QString NodeXml(const TXmlElement& element)
{
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlNodeDump(buffer, element.node()->doc, element.node(), 0, 0);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(xmlBufferContent(buffer)));
    xmlBufferFree(buffer);
    return text;
}
} // namespace

// Turns the answer into comics of mCloudRoot and sorts them by what has to be done: remove, update
// a comic found here by hash, or insert. mCloudList holds them all, since OpenChunkChanges needs
// the USN of each. Nothing in the person's collection changes here.
void TCloudSync::ParseChunk()
{
    mStage = cgParseCloudItemXML;
    TRootItem* root = Root();
    if (!root)
        return;
    // Made once and kept for later chunks; Clear frees its comics but leaves the root itself.
    if (!mCloudRoot) {
        mCloudRoot = root->CreateRootItem();
        mCloudRoot->ClearLookupLists();
    }
    const QString tag = root->getXMLItemTag();
    const TXmlElement meta = GetMetaNode();
    const TXmlElement morvane = meta ? meta.Parent() : TXmlElement();
    const TXmlElement data = morvane ? morvane.FirstChildElement(QStringLiteral("data")) : TXmlElement();
    const TXmlElement list = data ? data.FindElement(tag + QStringLiteral("list"), false) : TXmlElement();
    if (!list)
        return;
    for (const TXmlElement& element : list.ChildElements(tag)) {
        QString almanex;
        if (TXmlElement extra = element.FirstChildElement(QStringLiteral("almanexdata"))) {
            // The element is kept as text and cut out before the fields are read, so the comic's
            // reader does not meet it. Unlinking only detaches a libxml2 node, hence the separate
            // free.
            almanex = NodeXml(extra);
            xmlUnlinkNode(extra.node());
            xmlFreeNode(extra.node());
        }
        // AddOwned hands the comic over to the list, so from here on the last entry is used as a
        // plain pointer and must not be deleted.
        TDataItem* item = mCloudRoot->ItemList()->AddOwned(mCloudRoot->CreateDataItem(mCloudRoot->ItemList(),
                                                                                       mCloudRoot->ItemList()))
                              >= 0
            ? mCloudRoot->ItemList()->getItem(mCloudRoot->ItemList()->Count() - 1)
            : nullptr;
        if (!item)
            continue;
        item->LoadTesselFieldsFromXMLNode(element);
        const int deleted = ToInt(element.FirstChildElement(QStringLiteral("deleted")).Text());
        const QString hash = item->TesselHash();
        // Removed here, with the removal still to be sent: the cloud's change is not applied, or
        // the comic would come back. It leaves the counts, and ProcessUpdates closes its USN at
        // once.
        if (root->SyncDeleteList().contains(hash)) {
            if (deleted) {
                if (mCloudDeletesDown > 0)
                    --mCloudDeletesDown;
            } else
                --mCloudUpdatesDown;
            // Kept in the cloud list only so the USN of the chunk is known.
            mCloudList.push_back(item);
            continue;
        }
        mCloudList.push_back(item);
        if (deleted) {
            mCloudDeleteList.push_back(item);
        } else if (FindLocalItem(hash)) {
            mCloudUpdateList.push_back(item);
        } else {
            mCloudInsertList.push_back(item);
            item->SetAlmanexXML(almanex);
        }
        mLastError = ceNone;
    }
}

// Applies the sorted chunk: dropped changes, removals, inserts, then updates. Each change is
// closed with ChangeApplied when it is done, so a stop at any point leaves the USN before the
// first one still open. It returns the number handled, or -1 after an exception, and must run on
// the collection's thread.
int TCloudSync::ProcessUpdates()
{
    TRootItem* root = Root();
    int handled = 0;
    mStage = cgProcessingCloudChanges;
    OpenChunkChanges();
    // A loan taken over finds its comic by hash: through the index, not a
    // walk of every comic per loan.
    EnsureHashIndex();
    root->SetHashFinder([this](const QString& hash) { return FindItemLikeWalk(hash); });
    // Takes the finder off again on each way out, by exception as well, because the lambda refers
    // to this engine and must not stay behind in the collection.
    struct TFinderReset {
        TRootItem* root;
        ~TFinderReset() { root->SetHashFinder(nullptr); }
    } finderReset{root};
    // Dropped changes (removed here, removal still to send) need nothing.
    for (TDataItem* cloud : mCloudList)
        if (root->SyncDeleteList().contains(cloud->TesselHash()))
            ChangeApplied(cloud->USN());
    try {
        mStage = cgProcessingCloudDeletes;
        // The comics are only gathered in the loop and removed together after it, so the pointers
        // found stay valid while it runs.
        std::vector<TDataItem*> removed;
        for (TDataItem* cloud : mCloudDeleteList) {
            if (mCancelled)
                break;
            if (TDataItem* local = FindLocalItem(cloud->TesselHash())) {
                if (local->Dirty()) {
                    // Mended: changed here since the last sync, the comic
                    // stays and goes up again with this sync.
                    ReportKeptLocal(local);
                } else {
                    DoGUIMessage(FormatS(Text("strDeletingFromLocalDB", "Removing %s"), local->DisplayString()));
                    removed.push_back(local);
                    ++mCloudChangesProcessed;
                }
            }
            // Also reached when no such comic exists here, as a removal with nothing to remove is
            // done as well.
            ChangeApplied(cloud->USN());
            if (mCloudDeletesDown > 0)
                --mCloudDeletesDown;
            ++handled;
            DoUpdateChangeStatus();
            StepProgress();
        }
        RemoveLocalItems(removed);
        if (!mCancelled && mLastError == ceNone) {
            mStage = cgProcessingCloudInserts;
            // The cloud comics' pick-list values become the collection's (or
            // are matched with them) before any comic takes them over.
            if (!mCloudInsertList.empty() || !mCloudUpdateList.empty())
                root->MergeLookupLists(mCloudRoot.get());
            for (TDataItem* cloud : mCloudInsertList) {
                if (mCancelled || mLastError != ceNone)
                    break;
                // MergeItem moves the comic itself into the collection, and the online update may
                // then overwrite its fields. The copy keeps the values the cloud sent, and
                // ApplyCloudItem puts them back on top at the end.
                std::unique_ptr<TDataItem> values = cloud->FullCopy(mCloudRoot.get(), mCloudRoot->ItemList());
                const int usn = cloud->USN();
                root->MergeItem(mCloudRoot.get(), cloud, mCloudRoot->ItemList()->IndexOf(cloud));
                TDataItem* item = cloud; // now the collection's
                IndexLocalItem(item);
                item->SetSyncingWithCloud(true);
                std::unique_ptr<TTesselUpdate> update = CreateItemUpdate(item);
                const auto prefetched = mPrefetched.constFind(item->TesselHash());
                // Fetched on the worker and not answered: not asked again here.
                if (prefetched != mPrefetched.constEnd() && prefetched->reply.isEmpty())
                    update.reset();
                if (update && update->UpdateItem()) {
                    DoProgressSub(0, 100);
                    // The data for the new comic comes from the worker's prefetch if there is one,
                    // otherwise from what the chunk delivered; only without either does
                    // UpdateOnline ask the service.
                    if (prefetched != mPrefetched.constEnd()) {
                        update->SetXML(prefetched->reply);
                        update->SetSuccess(true);
                        update->SetFetchedImages(prefetched->images);
                    } else if (!item->AlmanexXML().isEmpty()) {
                        // Delivered with the insert: no request.
                        update->SetXML(item->AlmanexXML());
                        update->SetSuccess(true);
                    }
                    item->SetAlmanexXML(QString());
                    update->SetUpdatedPicklistItems(&mUpdatedPicklistItems);
                    TAddError error = aeNone;
                    update->UpdateOnline(error, false, true);
                    update->ProcessBoxset(item, mUpdatedBoxSetList);
                    DoProgressSub(100, 100);
                    DoProgressMessageSub(Text("strDone", "Done"));
                }
                ApplyCloudItem(item, values.get());
                DownloadCoversOfChange(item, item, usn);
                ItemSynced(item);
                item->SetSyncingWithCloud(false);
                // Comes after the steps that fill in the comic, since a mark left by them would
                // send it straight back to the cloud with the upload.
                item->SetDirty(false);
                IndexLocalItem(item);
                // Keeps the next index above each one in use: a comic with index 41 and a next
                // index of 30 give 42.
                root->SetNextIndex(std::max(item->index() + 1, root->NextIndex()));
                DoGUIMessage(FormatS(Text("strInsertingInLocalDB", "Adding %s"), item->DisplayString()));
                ChangeApplied(usn);
                StepProgress();
                --mCloudUpdatesDown;
                ++handled;
                ++mCloudChangesProcessed;
                DoUpdateChangeStatus();
            }
        }
        if (!mCancelled && mLastError == ceNone) {
            mStage = cgProcessingCloudUpdates;
            for (TDataItem* cloud : mCloudUpdateList) {
                if (mCancelled || mLastError != ceNone)
                    break;
                if (TDataItem* local = FindLocalItem(cloud->TesselHash())) {
                    // The local version stays dirty, so it goes up later in the same run. The
                    // cloud's change still counts as applied below, otherwise the USN would stop
                    // in front of it for good.
                    if (local->Dirty()) {
                        // Changed here since the last sync: ours wins and goes up.
                        TakeOverItemIDs(local, cloud);
                        ReportKeptLocal(local);
                    } else {
                        ApplyCloudItem(local, cloud);
                        DownloadCoversOfChange(cloud, local, cloud->USN());
                        ItemSynced(local);
                        local->SetDirty(false);
                        ++mCloudChangesProcessed;
                    }
                    DoGUIMessage(FormatS(Text("strUpdatingInLocalDB", "Updating %s"), cloud->DisplayString()));
                }
                // After an error the change stays open, which holds the USN below it so that the
                // next run downloads it again.
                if (mLastError == ceNone) {
                    ChangeApplied(cloud->USN());
                    StepProgress();
                    --mCloudUpdatesDown;
                    ++handled;
                    DoUpdateChangeStatus();
                }
            }
        }
    } catch (const std::exception& error) {
        const QString text = QString::fromUtf8(error.what());
        if (mSilent)
            DoGUIMessage(text);
        else
            ShowInfoMessage(text);
        mLastError = ceErrorUnknown;
        mLastErrorMsg = text;
        return -1;
    }
    return handled;
}

// Sends the changed comics first and the pending removals after them, in batches. Each batch is
// booked as soon as the service has answered, so a stop in between loses only what was not sent. A
// failed batch ends its loop, and its comics or hashes remain for the next run.
void TCloudSync::SendLocalChanges(int chunkSize)
{
    TRootItem* root = Root();
    const int itemChunk = chunkSize > 0 ? chunkSize : mSendUpdatesChunkCount;
    const int deleteChunk = chunkSize > 0 ? chunkSize : mSendDeletesChunkCount;
    // Remembers the USN before the first batch after which the service stood elsewhere than
    // expected. 0 means that there was none, so a real USN of 0 is stored as -1.
    int handedBack = 0;
    // Hashes, not pointers: in an automatic sync the person may remove an
    // item between two batches.
    QStringList dirty;
    RunOnCollectionThread([&] {
        for (TDataItem* item : mDirtyList)
            dirty << item->TesselHash();
    });
    for (int start = 0; start < dirty.size() && !mCancelled && mLastError == ceNone; start += itemChunk) {
        const QStringList batchHashes = dirty.mid(start, itemChunk);
        int count = 0;
        int before = 0;
        // Found where they are written: a comic removed in between is not sent.
        const auto collect = [&] {
            // Runs inside the hand-over of SendUpdates. The number found and the USN are taken
            // there too, so they match what is written even if the collection changed since the
            // last batch.
            std::vector<TDataItem*> batch;
            for (const QString& hash : batchHashes)
                if (TDataItem* item = FindLocalItem(hash))
                    batch.push_back(item);
            count = static_cast<int>(batch.size());
            before = root->USN();
            return batch;
        };
        DoProgressMessage(Text("strSendingToCloud", "Sending changes to the cloud..."));
        DoGUIMessage(Text("strSendingToCloud", "Sending changes to the cloud..."));
        mCoversUploaded = 0;
        if (!SendUpdates(QStringLiteral("updates"), collect)) {
            // Each comic of the batch has been removed in the meantime. That is no failure, so the
            // next batch follows.
            if (count == 0 && mLastError == ceNone && !mCancelled)
                continue;
            break;
        }
        RunOnCollectionThread([&] {
            // The service's count is expected to rise by one for each comic and one for each cover
            // uploaded: from 100, three comics and two covers should give 105.
            const int steps = count + mCoversUploaded;
            mLocalUpdatesUp -= count;
            if (mUpdateCount != before + steps && handedBack == 0)
                handedBack = before > 0 ? before : -1;
            AdvanceUSN(before, steps);
            DoUpdateChangeStatus();
        });
        DoProgress(mCurrentProgress + count, mMaxValue);
    }
    QStringList pending;
    RunOnCollectionThread([&] { pending = root->SyncDeleteList(); });
    for (int start = 0; start < pending.size() && !mCancelled && mLastError == ceNone; start += deleteChunk) {
        const QStringList batch = pending.mid(start, deleteChunk);
        int before = 0;
        RunOnCollectionThread([&] { before = root->USN(); });
        DoProgressMessage(Text("strSendingRemovalsToCloud", "Sending removals to the cloud..."));
        DoGUIMessage(Text("strSendingRemovalsToCloud", "Sending removals to the cloud..."));
        if (!SendDeletes(batch))
            break;
        DoGUIMessage(FormatS(Text("strDeletesSentToCloud", "%s removals sent to the cloud"),
                             QString::number(batch.size())));
        RunOnCollectionThread([&] {
            // The hashes leave the list only now that the service has them, so a failed request
            // keeps its removals pending.
            for (const QString& hash : batch) {
                root->SyncDeleteList().removeOne(hash);
                --mLocalDeletesUp;
            }
            if (mUpdateCount != before + batch.size() && handedBack == 0)
                handedBack = before > 0 ? before : -1;
            AdvanceUSN(before, static_cast<int>(batch.size()));
            DoUpdateChangeStatus();
        });
        DoProgress(mCurrentProgress + static_cast<int>(batch.size()), mMaxValue);
    }
    // Where the service moved further than our own changes, everything
    // after the first such point is downloaded again.
    if (handedBack != 0)
        RunOnCollectionThread([&] {
            if (handedBack > 0 && handedBack < root->USN())
                root->SetUSN(handedBack);
            else if (handedBack < 0)
                root->SetUSN(0);
        });
}

// Empties the cloud and then starts Synchronize again in its reset pass, which marks the whole
// collection to go up. It sends no comics itself. mCloudCleared is set only when the service
// confirmed the reset.
TKVXSyncStatus TCloudSync::ClearCloud(bool& cloudSyncUserChoice)
{
    DoGUIMessage(QStringLiteral("Clearing Cloud...."));
    TKvxXmlStream stream;
    WriteRequestHeader(stream, TKvxTesselAction::caReset);
    WriteRequestFooter(stream);
    QString reply;
    mCloudCleared = false;
    if (SendXML(stream, reply, false, true)) {
        ParseResponse(reply);
        mCloudCleared = mLastError == ceNone;
        DoGUIMessage(QStringLiteral("Cloud cleared"));
    }
    // A refusal by the service does not end the run: with mCloudCleared still false, the second
    // pass judges the cloud by the state it gets. Other errors, a cancel included, stop here.
    if (mLastError != ceNone && mLastError != ceServerError)
        return stError;
    // Must be cleared before the second pass, since GetSyncState returns false while an error is
    // set.
    mLastError = ceNone;
    return Synchronize(cloudSyncUserChoice, true);
}

// Sent as the language with each chunk request, and the same whatever language the program is
// shown in.
QString TCloudSync::GetDataLanguage()
{
    return QStringLiteral("en");
}
