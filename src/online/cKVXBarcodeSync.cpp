#include "online/cKVXBarcodeSync.h"

#include "online/cAccountCredentials.h"
#include "online/cKVXBarcodeMeta.h"
#include "online/cKVXScanner.h"
#include "online/cTesselSearch.h"
#include "model/CollectionThread.h"
#include "platform/http/HttpClient.h"
#include "services/DateUtils.h"
#include "services/Logger.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonValue>
#include <algorithm>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace {
std::mutex gFactoryLock;
TKVXBarcodeSync::TFactory& Factory()
{
    static TKVXBarcodeSync::TFactory factory;
    return factory;
}

// An integer member; none when missing, not a number or beyond the int range.
std::optional<int> OptionalIntMember(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number < -2147483648.0 || number > 2147483647.0)
        return std::nullopt;
    return int(number);
}

// An integer member; the fallback when missing or not a number.
int IntMember(const QJsonObject& object, const QString& key, int fallback)
{
    return OptionalIntMember(object, key).value_or(fallback);
}

// A state member: 0 when missing or negative.
int StateMember(const QJsonObject& object, const QString& key)
{
    return std::max(0, IntMember(object, key, 0));
}
} // namespace

struct TKVXBarcodeSync::TReply {
    KVXScanner::TReplyCheck check;
    QJsonObject object;
};

TKVXBarcodeSync::TKVXBarcodeSync(TTesselSearchList& queue, TTesselSearchList& removed, TTesselSearchList& added,
                                 TKVXBarcodeMeta& meta, QString url)
    : mQueue(queue)
    , mRemoved(removed)
    , mAdded(added)
    , mMeta(meta)
    , mUrl(std::move(url))
    , mIpwClient(std::make_unique<THttpClient>())
    , mMetaObject(KVXScanner::MetaObject())
{
    mIpwClient->SetReuseSslSession(true);
    // Abort also cuts a request that is running.
    mIpwClient->SetStopFlag(&mAborted);
}

TKVXBarcodeSync::~TKVXBarcodeSync() = default;

TKVXBarcodeSync::TReply TKVXBarcodeSync::Request(const QString& action, const KVXScanner::TJsonMembers& members)
{
    TReply reply;
    if (mAborted.load())
        return reply;
    KVXScanner::TJsonMembers body;
    body.Add(QStringLiteral("meta"), mMetaObject).Append(members);
    const std::optional<QJsonObject> object =
        KVXScanner::PostJsonObject(*mIpwClient, QStringLiteral("%1/%2").arg(mUrl, action), body);
    reply.check = KVXScanner::CheckReply(object);
    if (object)
        reply.object = *object;
    // A reply that names its error stops the run; no reply skips the step.
    if (!reply.check.ok && reply.check.code >= 0)
        throw std::runtime_error(
            QStringLiteral("barcodesync error: %1 (%2)").arg(reply.check.message).arg(reply.check.code).toStdString());
    return reply;
}

void TKVXBarcodeSync::Sync()
{
    mToken = ProgramAccount().GetKvxScannerAccessToken();
    if (mToken.isEmpty())
        return;
    mIpwClient->SetExtraHeaders({QStringLiteral("Authorization: %1").arg(mToken)});

    const TReply state = Request(QStringLiteral("syncstate"), KVXScanner::TJsonMembers());
    if (state.check.ok) {
        const TSyncState read = ReadSyncState(state.object);
        mServerTime = read.serverTime;
        mFullSyncBefore = read.fullSyncBefore;
        mUpdateCount = read.updateCount;
        mSizeChunkDynamic = read.sizeChunkDynamic;
        mClearCount = read.clearCount;
    }
    if (mServerTime <= 0)
        return;
    ApplyClear(mClearCount);
    if (mUpdateCount > 0)
        while (mMeta.USN() < mUpdateCount && !mAborted.load())
            if (!DownloadChunk())
                break;
    UploadAdditions();
    UploadDeletions();
    LearnNoticeUSN();
}

void TKVXBarcodeSync::LearnNoticeUSN()
{
    mNoticeUSN = mMeta.USN();
    if (mSent == 0)
        return;
    // Our own changes come back in the next chunk, so the local number stays
    // below them; the other computers are told the number the service has
    // reached with them, else they would not fetch them.
    mNoticeUSN = std::max(mMeta.USN(), mUpdateCount) + mSent;
    // The run's changes are made: an error here only leaves the estimate.
    try {
        const TReply state = Request(QStringLiteral("syncstate"), KVXScanner::TJsonMembers());
        if (state.check.ok)
            mNoticeUSN = std::max(mMeta.USN(), ReadSyncState(state.object).updateCount);
    } catch (const std::exception& error) {
        LogMessage(QStringLiteral("Phone queue: %1").arg(QString::fromUtf8(error.what())), false, kLogError,
                   CurrentLogLevel());
    }
}

void TKVXBarcodeSync::ApplyClear(int serverClearCount)
{
    const int local = mMeta.ClearCount();
    if (local < 0) {
        mMeta.SetClearCount(serverClearCount);
        return;
    }
    if (local >= serverClearCount)
        return;
    // The service's queue was emptied since the last run: what it knew goes,
    // what was never sent stays and is inserted below.
    mUpdated = int(mQueue.Searches().size());
    const std::vector<TTesselSearch*> searches = mQueue.Searches();
    for (auto it = searches.rbegin(); it != searches.rend(); ++it) {
        if ((*it)->KVXBarcodeID() < 0)
            continue;
        mQueue.RemoveFromList(*it);
        mRemoved.AddDuplicate(*it);
    }
    mMeta.SyncDeleteList().clear();
    mMeta.SetUSN(0);
    mMeta.SetClearCount(serverClearCount);
}

TKVXBarcodeSync::TSyncState TKVXBarcodeSync::ReadSyncState(const QJsonObject& reply)
{
    TSyncState state;
    state.serverTime = StateMember(reply, QStringLiteral("servertime"));
    state.fullSyncBefore = StateMember(reply, QStringLiteral("fullsyncbefore"));
    state.updateCount = StateMember(reply, QStringLiteral("updatecount"));
    state.sizeChunkDynamic = StateMember(reply, QStringLiteral("sizechunkdynamic"));
    state.clearCount = StateMember(reply, QStringLiteral("clearcount"));
    return state;
}

TKVXBarcodeSync::TSyncChunk TKVXBarcodeSync::ReadSyncChunk(const QJsonObject& reply)
{
    TSyncChunk chunk;
    chunk.chunkHighUsn = IntMember(reply, QStringLiteral("chunkhighusn"), -1);
    const QJsonValue barcodes = reply.value(QStringLiteral("barcodes"));
    chunk.hasBarcodes = barcodes.isArray();
    if (!chunk.hasBarcodes)
        return chunk;
    for (const QJsonValue& value : barcodes.toArray()) {
        const QJsonObject element = value.toObject();
        TBarcodeChange change;
        change.id = IntMember(element, QStringLiteral("id"), -1);
        if (change.id <= 0)
            continue;
        change.deleted = element.value(QStringLiteral("deleted")).toBool(false);
        change.usn = OptionalIntMember(element, QStringLiteral("usn"));
        if (const QJsonValue barcode = element.value(QStringLiteral("barcode")); barcode.isString())
            change.barcode = barcode.toString();
        // A time beyond what 64 bits hold is no time (the cast would be undefined).
        if (const QJsonValue created = element.value(QStringLiteral("datecreated")); created.isDouble()) {
            const double seconds = created.toDouble();
            if (seconds >= -9.2e18 && seconds <= 9.2e18)
                change.created = qint64(seconds);
        }
        chunk.changes.push_back(std::move(change));
    }
    return chunk;
}

bool TKVXBarcodeSync::DownloadChunk()
{
    const int before = mMeta.USN();
    KVXScanner::TJsonMembers members;
    members.Add(QStringLiteral("afterusn"), before).Add(QStringLiteral("max"), mSizeChunkDynamic);
    const TReply reply = Request(QStringLiteral("syncchunk"), members);
    const TSyncChunk chunk = ReadSyncChunk(reply.object);
    const int chunkHighUsn = chunk.chunkHighUsn;
    if (reply.check.ok && chunkHighUsn > 0 && chunk.hasBarcodes) {
        for (const TBarcodeChange& change : chunk.changes) {
            if (mAborted.load())
                break;
            const int id = change.id;
            const int usn = change.usn.value_or(mMeta.USN());
            TTesselSearch* found = mQueue.FindByKVXBarcodeID(id);
            if (change.deleted) {
                if (found) {
                    mQueue.RemoveFromList(found);
                    mRemoved.AddDuplicate(found);
                }
                mMeta.SyncDeleteList().removeAll(QString::number(id));
                mMeta.SetUSN(usn);
            } else if (found) {
                if (change.barcode)
                    found->SetSearchBarcode(*change.barcode);
                mMeta.SetUSN(usn);
            } else if (mMeta.SyncDeleteList().contains(QString::number(id))) {
                // Removed here and its delete not sent yet (it goes below):
                // the entry is not taken back nor looked up again.
                mMeta.SetUSN(usn);
                continue;
            } else {
                std::unique_ptr<TTesselSearch> search = mAdded.CreateNew();
                if (!search)
                    continue;
                search->SetSearchBarcode(change.barcode.value_or(QString()));
                search->SetKVXBarcodeID(id);
                search->SetCreated(change.created.value_or(GetUnixTimeUTC()));
                if (mAborted.load())
                    break;
                LookUp(*search);
                mAdded.AddDuplicate(search.release());
                mMeta.SetUSN(usn);
            }
            ++mUpdated;
        }
        // A chunk left unfinished is asked for again from where it stopped.
        if (!mAborted.load() && mMeta.USN() < chunkHighUsn)
            mMeta.SetUSN(chunkHighUsn);
    }
    // A chunk that did not move on ends the run; the next run asks again.
    return mMeta.USN() != before;
}

void TKVXBarcodeSync::LookUp(TTesselSearch& search)
{
    if (mAborted.load())
        return;
    // The look-up goes to the online database: the scanner token stays here.
    const QStringList headers = mIpwClient->ExtraHeaders();
    const QString contentType = mIpwClient->ContentType();
    mIpwClient->SetExtraHeaders({});
    mIpwClient->SetContentType(QStringLiteral("application/x-www-form-urlencoded"));
    search.SetHttp(mIpwClient.get());
    search.SearchOnline(true, false);
    search.SetHttp(nullptr);
    mIpwClient->SetExtraHeaders(headers);
    mIpwClient->SetContentType(contentType);
    if (search.GetMatchCount() > 0 || mAborted.load())
        return;
    const auto addMatch = [&search] {
        search.AddCriteriaMatch([](TTesselSearch* owner, TTesselMatch* match, TDataItem* item) {
            match->SetMatchBarcode(owner->GetSearchBarcode());
            // The match's item takes the search's values (the barcode among them).
            owner->UpdateFromSearch(item);
        });
    };
    // The match's item is made by the open collection's item list, which
    // only the graphical thread changes; the worker waits for it there.
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || OnCollectionThread())
        addMatch();
    else
        QMetaObject::invokeMethod(application, addMatch, Qt::BlockingQueuedConnection);
}

void TKVXBarcodeSync::UploadAdditions()
{
    const std::vector<TTesselSearch*> searches = mQueue.Searches();
    for (TTesselSearch* search : searches) {
        if (!search->Dirty())
            continue;
        if (search->KVXBarcodeID() >= 0)
            throw std::runtime_error("barcodesync error: trying to update");
        KVXScanner::TJsonMembers members;
        members.Add(QStringLiteral("barcode"), search->GetSearchBarcode());
        const TReply reply = Request(QStringLiteral("insert"), members);
        if (!reply.check.ok)
            continue;
        // The sequence number is the service's to give: the insert comes
        // back in the next chunk and is known there by its id.
        search->SetKVXBarcodeID(IntMember(reply.object, QStringLiteral("id"), search->KVXBarcodeID()));
        search->SetDirty(false);
        ++mSent;
    }
}

void TKVXBarcodeSync::UploadDeletions()
{
    QStringList& deletes = mMeta.SyncDeleteList();
    for (qsizetype i = deletes.size() - 1; i >= 0; --i) {
        if (i >= deletes.size())
            continue;
        bool isNumber = false;
        const int id = deletes.at(i).trimmed().toInt(&isNumber);
        if (!isNumber) {
            LogMessage(QStringLiteral("Phone queue: the delete entry \"%1\" is no id and is dropped").arg(deletes.at(i)),
                       false, kLogError, CurrentLogLevel());
            deletes.removeAt(i);
            continue;
        }
        KVXScanner::TJsonMembers members;
        members.Add(QStringLiteral("id"), id);
        const TReply reply = Request(QStringLiteral("delete"), members);
        if (!reply.check.ok)
            continue;
        if (id >= 0)
            ++mSent;
        deletes.removeAt(i);
    }
}

void TKVXBarcodeSync::SetFactory(TFactory factory)
{
    std::lock_guard<std::mutex> guard(gFactoryLock);
    Factory() = std::move(factory);
}

std::unique_ptr<TKVXBarcodeSync> TKVXBarcodeSync::Create(TTesselSearchList& queue, TTesselSearchList& removed,
                                                         TTesselSearchList& added, TKVXBarcodeMeta& meta,
                                                         const QString& url)
{
    TFactory factory;
    {
        std::lock_guard<std::mutex> guard(gFactoryLock);
        factory = Factory();
    }
    if (factory)
        if (auto run = factory(queue, removed, added, meta, url))
            return run;
    return std::make_unique<TKVXBarcodeSync>(queue, removed, added, meta, url);
}
