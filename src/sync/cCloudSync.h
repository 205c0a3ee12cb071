#pragma once
// The two-way cloud sync: the wire side (envelope, tries, replies, errors),
// the engine that keeps the open collection and the user's cloud copy in
// step by update sequence numbers (USN), and the cover transfer beside it.
//
// Threads: the process runs on its holder's thread (the dialog's graphical
// thread or the auto-sync worker). Requests go out on a worker in either
// case; everything that reads or changes the collection (collecting local
// changes, writing an upload, applying a chunk, an upload's reply, saving)
// runs on the graphical thread, handed over by a blocking call when the
// holder is a worker.
#include "global/dGlobalBase.h"
#include "model/cData.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

class THttpClient;
class TXmlDocument;
class TXmlElement;
class TKvxXmlStream;
class TRootItem;
class TTesselUpdate;
class TCloudCoverDownloadThread;
enum class TKvxTesselAction;

enum TKvxCloudSyncError {
    ceNone, ceCancelled, ceErrorUnknown, ceServerError, ceEmptyXMLError, ceInvalidXMLError, ceErrorSendXML,
    ceGenerateXMLError, ceErrorUploadCover, ceErrorDownloadCover
};
enum TKvxCloudSyncStatus { stIdle, stGetSyncState, stGetChunks, stSending };
enum TKvxCloudSyncStage {
    cgIdle, cgCreateXML, cgSendXML, cgReceiveResponse, cgParseResponse, cgParseCloudResponseXML,
    cgParseCloudItemXML, cgProcessingCloudChanges, cgProcessingCloudInserts, cgProcessingCloudDeletes,
    cgProcessingCloudUpdates, cgSendCoverData, cgProcessingLoans
};
// The verdict of a state check.
enum TKVXSyncStatus { stOK, stDifferentDB, stCloudReset, stDifferentUser, stOldSync, stError };

// The address every cloud sync request is posted to: the root path of the
// cloud host.
QString CloudSyncUrl();

// Takes comics the cloud removed out of the collection, which frees them.
// The program's main window installs its own, which first takes them out of
// its lists and views; without one they only leave the collection.
using TCloudRemovalHandler = std::function<void(TRootItem* root, const std::vector<TDataItem*>& items)>;
void SetCloudRemovalHandler(TCloudRemovalHandler handler);

// Runs the function on the graphical thread and waits for it; at once when
// already there (or when there is no application object).
void RunOnCollectionThread(const std::function<void()>& work);

// What one state request answered.
struct TCloudSyncState {
    int userID = -1;
    int updateCount = 0;
    int updates = 0;
    int deletes = 0;
    int total = 0;
    int clearCount = 0;
    QDateTime time;
};

// The engine. It is also the global module's cover-upload process
// (TCloudSyncProcess of dGlobalBase.h), so every holder gets one class.
class TCloudSync : public TCloudSyncProcess {
public:
    using TMessageEvent = std::function<void(const QString& text)>;
    using TProgressEvent = std::function<void(int position, int maximum)>;
    using TStatusEvent = std::function<void(int localUp, int localDeletesUp, int cloudDown, int cloudDeletesDown)>;
    // caption, text, link caption, link, flags; answers a modal result.
    using TURLMessageEvent = std::function<int(const QString&, const QString&, const QString&, const QString&, int)>;
    // Receives a downloaded cover's bytes for the item with the id; true
    // when the cover was stored with its item.
    using TCoverDataCallback = std::function<bool(const QByteArray& bytes, int itemId)>;

    explicit TCloudSync(bool silent);
    ~TCloudSync() override;

    // --- Events (all optional) ---
    TMessageEvent mOnProgressMessage, mOnProgressMessageSub, mOnGUIMessage;
    TProgressEvent mOnProgress, mOnProgressSub;
    TStatusEvent mOnUpdateChangeStatus;
    TURLMessageEvent mOnURLMessage;

    // --- The wire ---
    void InitHttp();
    void FreeHttp();
    bool HasHttp() const { return mIpwClient != nullptr; }
    void WriteRequestHeader(TKvxXmlStream& stream, TKvxTesselAction action);
    void WriteRequestFooter(TKvxXmlStream& stream);
    bool SendXML(const TKvxXmlStream& stream, QString& reply, bool singleTry, bool allowCancel);
    void ParseResponse(const QString& reply);
    bool GetSyncState(bool fast, int afterUSN, TCloudSyncState& state, bool singleTry);
    int GetChunk(int afterUSN, int max);
    // The items are taken by the call in the hand-over that writes them:
    // from a worker the person may remove a comic between two hand-overs.
    using TItemCollector = std::function<std::vector<TDataItem*>()>;
    bool SendUpdates(const QString& wrapper, const TItemCollector& collect);
    bool SendDeletes(const QStringList& hashes);
    bool WriteItemsXML(const QString& wrapper, const std::vector<TDataItem*>& items, TKvxXmlStream& stream);
    void CancelProcess();
    QString LastErrorStr();

    // --- The engine ---
    void Init();
    TKVXSyncStatus Synchronize(bool& cloudSyncUserChoice, bool reset);
    bool SyncChanges(int chunkSizeDown, int chunkSizeUp);
    TKVXSyncStatus ClearCloud(bool& cloudSyncUserChoice);
    TKVXSyncStatus DetermineSyncStatus(int updateCount, int clearCount, int userID, int totalCloudItems);
    int DetermineLocalSyncStatus();
    int GetKVXCloudSyncStatus(bool ignoreConnectionError, bool fast, TKVXSyncStatus& syncStatus);
    int DetermineCloudSyncStatus(bool ignoreConnectionError, TKVXSyncStatus& syncStatus);
    bool DetermineCloudSyncStatusFast(bool ignoreConnectionError, TKVXSyncStatus& syncStatus);
    int TotalChangesCount() const { return mLocalUpdatesUp + mLocalDeletesUp + mCloudUpdatesDown + mCloudDeletesDown; }
    void KeepGUIAlive();

    // --- Covers ---
    void UploadItemCover(TDataItem* item, const TCloudCoverUploadCallback& upload) override;
    bool UploadFrontCover(TDataItem* item) override;
    bool UploadBackCover(TDataItem* item);
    bool UploadCoverFile(const QString& fileName, const QString& hash, const QString& displayName, int& scaledSize,
                         const QString& coverType);
    bool UploadFile(const QString& fileName, const QByteArray& payload, const QString& displayName,
                    QStringList& errorList, QString& reply, int& scaledSize);
    bool NeedsFrontCoverUpload(TDataItem* item, int cloudSize, const QString& cloudDefault, bool force);
    bool NeedsBackCoverUpload(TDataItem* item, int cloudSize, const QString& cloudDefault, bool force);
    virtual bool NeedsFrontCoverDownload(TDataItem* cloudItem, TDataItem* localItem);
    virtual bool NeedsBackCoverDownload(TDataItem* cloudItem, TDataItem* localItem);
    virtual void DownloadItemCovers(TDataItem* cloudItem, TDataItem* localItem);
    // DownloadItemCovers for a change being applied; a cover that did not
    // come down makes this run end before the change, so the next run
    // downloads it again.
    void DownloadCoversOfChange(TDataItem* cloudItem, TDataItem* localItem, int changeUSN);
    // What the service's reply says of one comic's covers.
    struct TCoverNeeds {
        int frontSize = 0;
        QString frontDefault;
        bool frontNeeded = false;
        int backSize = 0;
        QString backDefault;
        bool backNeeded = false;
    };
    static TCoverNeeds CoverNeedsOf(const TXmlElement& element);
    virtual void UploadItemCovers(TDataItem* item, const TCoverNeeds& needs);
    // In an automatic sync the holder hands these over: downloads then run
    // in threads whose bytes reach the callbacks on the graphical thread.
    void SetCoverDownloadThreads(std::vector<std::unique_ptr<TCloudCoverDownloadThread>>* threads,
                                 TCoverDataCallback front, TCoverDataCallback back);

    // --- The product's part ---
    virtual std::unique_ptr<TTesselUpdate> CreateItemUpdate(TDataItem* item) = 0;
    virtual void TakeOverItemIDs(TDataItem* localItem, TDataItem* cloudItem) = 0;
    virtual void ApplyCloudItem(TDataItem* localItem, TDataItem* cloudItem) = 0;
    virtual QString GetDataLanguage();
    virtual void ItemSynced(TDataItem*) {}
    void MergeCollection(TDataItem* localItem, TDataItem* cloudItem);
    void MergeLoans(TDataItem* localItem, TDataItem* cloudItem);
    void MergeLoan(TDataItem* localItem, TDataItem* cloudItem, TDataItem* localLoan, TDataItem* cloudLoan);

    // The collection the process works on (the program's open one unless set).
    void SetRoot(TRootItem* root) { mRoot = root; }
    TRootItem* Root() const;
    // Seconds a request waits for its reply (applied by InitHttp).
    void SetTimeOut(int seconds) { mTimeOutSeconds = seconds; }
    // How often the collection is saved during a long download, at most.
    void SetSaveInterval(int milliseconds) { mSaveIntervalMs = milliseconds; }

    // --- State, readable by holders and tests ---
    bool mSilent;
    std::atomic<bool> mCancelled{false};
    std::atomic<bool> mCancelHttp{false};
    TKvxCloudSyncStatus mStatus = stIdle;
    TKvxCloudSyncStage mStage = cgIdle;
    TKvxCloudSyncError mLastError = ceNone;
    QString mLastErrorMsg;
    int mReturnCode = 0;
    int mUpdateCount = 0;
    int mReceiveChunkCount = 10;
    int mSendUpdatesChunkCount = 1;
    int mSendDeletesChunkCount = 10;
    int mAutoSyncTime = 0;
    int mLocalUpdatesUp = 0, mLocalDeletesUp = 0, mCloudUpdatesDown = 0, mCloudDeletesDown = 0;
    int mUserID = -1;
    int mClearCount = -1;
    QString mCloudSyncDBGuid;
    QDateTime mLastCloudSyncTime;
    int mCloudItemCount = 0;
    int mCurrentProgress = 0, mMaxValue = 0;
    // Cloud changes applied to the collection in this process's life.
    int mCloudChangesProcessed = 0;

protected:
    void DoGUIMessage(const QString& text);
    int DoURLMessage(const QString& text, const QString& linkCaption, const QString& link, int flags);
    void DoProgressMessage(const QString& text);
    void DoProgressMessageSub(const QString& text);
    void DoProgress(int position, int maximum);
    void DoProgressSub(int position, int maximum);
    void StepProgress();
    void DoUpdateChangeStatus();
    void ResetCounts();
    void InitProcess();
    TXmlElement GetMetaNode() const;
    void ReadUpdateCount();
    void Clear();
    int SyncWithChunk(int max);
    void ParseChunk();
    int ProcessUpdates();
    void SendLocalChanges(int chunkSize);
    void CollectLocalChanges();
    void ProcessUploadResponse();
    bool DownloadCover(TDataItem* cloudItem, TDataItem* localItem, const QString& url, bool front);
    bool DownloadCoverFile(TDataItem* cloudItem, TDataItem* localItem, const QString& url, bool front,
                           QString& error);
    // False when the collection could not be written (the run then fails).
    bool SaveCollection(bool force);
    TDataItem* FindLocalItem(const QString& hash);
    void EnsureHashIndex();
    void IndexLocalItem(TDataItem* item);
    // The collection's look-up by hash through the index while a chunk is applied.
    TDataItem* FindItemLikeWalk(const QString& hash);
    void RemoveLocalItems(const std::vector<TDataItem*>& items);
    // The chunk's changes not applied yet: the USN never passes the lowest.
    void OpenChunkChanges();
    void ChangeApplied(int usn);
    // The online database's answers for the chunk's new comics and the
    // pictures they bring, fetched on the worker before the chunk is handed
    // over, so that the hand-over only copies (an empty reply: no answer).
    struct TPrefetchedUpdate {
        QString reply;
        // Address -> a file of the run's private folder.
        QHash<QString, QString> images;
    };
    void PrefetchOnlineUpdates(const QString& pictureFolder);
    QHash<QString, QString> FetchPictures(TTesselUpdate& update, const QString& reply, const QString& pictureFolder);
    void ForgetPrefetched();
    QHash<QString, TPrefetchedUpdate> mPrefetched;
    // Every picture of the chunk that arrived, by address.
    QHash<QString, QString> mPrefetchedFiles;
    std::unique_ptr<QTemporaryDir> mPrefetchFolder;
    int mPrefetchedPictures = 0;
    // Names a comic whose change here won over the cloud's.
    void ReportKeptLocal(TDataItem* local);
    // Waits for this run's cover threads; a cover that did not arrive is
    // owed, and the USN goes back before its change.
    void SettleCoverThreads();
    void MarkAllDirty();
    // The USN after a change the service numbered: the service's count when
    // it agrees with ours, else where it was (a download fetches the rest).
    void AdvanceUSN(int before, int steps);
    bool IsGuiThread() const;
    // A hand-over to the graphical thread (at once when there). From a
    // worker the person may have changed the collection since the last one:
    // only then is the index of online hashes made again, so a run builds it
    // once while the collection stays as it was. Member calls of the
    // engine's own code come here.
    void RunOnCollectionThread(const std::function<void()>& work);
    struct TCollectionStamp {
        const TRootItem* root = nullptr;
        std::uint64_t items = 0;
        std::uint64_t loans = 0;
        std::uint64_t changes = 0;
        bool operator==(const TCollectionStamp&) const = default;
    };
    TCollectionStamp CollectionStamp() const;
    TCollectionStamp mHandedBackStamp;

    std::unique_ptr<THttpClient> mIpwClient;
    std::unique_ptr<TXmlDocument> mXmlDocument;
    TRootItem* mRoot = nullptr;
    std::unique_ptr<TRootItem> mCloudRoot;
    std::vector<TDataItem*> mCloudList;
    std::vector<TDataItem*> mCloudUpdateList, mCloudInsertList, mCloudDeleteList;
    std::vector<TDataItem*> mDirtyList;
    std::vector<TDataItem*> mUpdatedBoxSetList;
    std::vector<TDataItem*> mUpdatedPicklistItems;
    QHash<QString, TDataItem*> mHashIndex;
    bool mHashIndexValid = false;
    // Hashes more than one comic holds: looked up by the walk, which finds the first.
    QSet<QString> mSharedHashes;
    QSet<QString> mLoanHashes;
    bool mLoanIndexValid = false;
    std::vector<std::unique_ptr<TCloudCoverDownloadThread>>* mDownloadThreadList = nullptr;
    TCoverDataCallback mProcessCoverDataFront, mProcessCoverDataBack;
    qint64 mLastSaveMs = 0;
    int mSaveIntervalMs = 3000;
    qint64 mLastSaveDurationMs = 0;
    int mChangesSinceSave = 0;
    int mTimeOutSeconds = 90;
    // The chunk's update count, when its reply named one.
    int mChunkUpdateCount = -1;
    // Covers uploaded while an update reply was read (each numbered too).
    int mCoversUploaded = 0;
    // Where the USN goes back to at the end of a run whose cover download
    // failed (-1: nowhere).
    int mCoverRetryUSN = -1;
    std::multiset<int> mChunkOpen;
    int mChunkDoneUSN = -1;
    // The last-modified stamps of the items of the update in flight, by hash:
    // an item edited after its XML was written stays marked.
    QHash<QString, TDateTime> mWrittenStamps;
    // This run's cover threads, with the USN of the change each belongs to.
    std::vector<std::pair<TCloudCoverDownloadThread*, int>> mOwedCovers;
    int mCoverChangeUSN = -1;
    bool mCoversDelivered = false;
    bool mSaveFailed = false;
    // The reset request of ClearCloud was answered without an error.
    bool mCloudCleared = false;
};

// One cover download of an automatic sync: fetches the address on its own
// thread and hands the bytes to the receiver by a queued call on the
// graphical thread, where the item is found again by its id.
class TCloudCoverDownloadThread {
public:
    TCloudCoverDownloadThread(const QString& coverURL, TCloudSync::TCoverDataCallback processImageData, int itemID);
    ~TCloudCoverDownloadThread();
    bool Finished() const { return mThreadFinished.load(); }
    // The cover reached its item (read after the hand-over ran).
    bool Delivered() const;
    int ItemID() const { return mItemID; }
    // Waits for the fetch (not for the hand-over).
    void Wait();

private:
    int mItemID;
    std::atomic<bool> mThreadFinished{false};
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

// The product's factory for the processes every holder makes.
using TCloudSyncFactory = std::function<std::unique_ptr<TCloudSync>(bool silent)>;
void SetCloudSyncEngineFactory(TCloudSyncFactory factory);
std::unique_ptr<TCloudSync> CreateCloudSyncEngine(bool silent);
