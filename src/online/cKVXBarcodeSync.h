#pragma once
// One sync run of the phone-app add queue on the caller's copies: the
// queue, the lists that receive removed and added searches, and the
// metadata. It learns the service's state, takes over a clear made on the
// service, downloads the changes after the last known update sequence
// number in chunks, and uploads barcodes added and deleted here. Made on
// the graphical thread, run on a worker with an HTTP client of its own. A
// test may install another run through the factory.
#include "online/cKVXScanner.h"

#include <QJsonObject>
#include <QString>
#include <functional>
#include <memory>
#include <atomic>
#include <optional>
#include <stdexcept>
#include <vector>

class THttpClient;
class TKVXBarcodeMeta;
class TTesselSearch;
class TTesselSearchList;

class TKVXBarcodeSync {
public:
    TKVXBarcodeSync(TTesselSearchList& queue, TTesselSearchList& removed, TTesselSearchList& added,
                    TKVXBarcodeMeta& meta, QString url);
    virtual ~TKVXBarcodeSync();

    // Applies the service's changes to the queue copy, fills the removed and
    // added lists, uploads local changes and advances the metadata. Throws
    // std::runtime_error with the text to show on failure.
    virtual void Sync();
    // Asks the run to stop between steps (any thread).
    virtual void Abort() { mAborted = true; }

    int mUpdated = 0;
    int mSent = 0;
    // The update sequence number the queue's sync notice carries: the
    // service's number after this run's own changes (the local one when it
    // sent none).
    int mNoticeUSN = 0;

    using TFactory = std::function<std::unique_ptr<TKVXBarcodeSync>(TTesselSearchList& queue, TTesselSearchList& removed,
                                                                    TTesselSearchList& added, TKVXBarcodeMeta& meta,
                                                                    const QString& url)>;
    static void SetFactory(TFactory factory);
    static std::unique_ptr<TKVXBarcodeSync> Create(TTesselSearchList& queue, TTesselSearchList& removed,
                                                   TTesselSearchList& added, TKVXBarcodeMeta& meta, const QString& url);

    // The service's replies as a run reads them, apart from the network so
    // that they can be tried with any bytes.
    struct TSyncState {
        // Each a non-negative number: 0 when missing or not a number.
        int serverTime = 0;
        int fullSyncBefore = 0;
        int updateCount = 0;
        int sizeChunkDynamic = 0;
        int clearCount = 0;
    };
    struct TBarcodeChange {
        int id = 0; // always above 0: other entries are left out
        bool deleted = false;
        std::optional<int> usn;           // none: the local number stays
        std::optional<QString> barcode;   // none when not a text
        std::optional<qint64> created;    // none when missing or out of range
    };
    struct TSyncChunk {
        int chunkHighUsn = -1;
        bool hasBarcodes = false; // "barcodes" is a list
        std::vector<TBarcodeChange> changes;
    };
    static TSyncState ReadSyncState(const QJsonObject& reply);
    static TSyncChunk ReadSyncChunk(const QJsonObject& reply);

protected:
    TTesselSearchList& mQueue;
    TTesselSearchList& mRemoved;
    TTesselSearchList& mAdded;
    TKVXBarcodeMeta& mMeta;
    QString mUrl;
    std::atomic<bool> mAborted{false};

private:
    struct TReply;
    // One action posted with the meta object first; no reply (code -1)
    // after Abort. Throws the service's error (a reply not ok with a code).
    TReply Request(const QString& action, const KVXScanner::TJsonMembers& members);
    void ApplyClear(int serverClearCount);
    // False when the chunk did not move the sequence number on.
    bool DownloadChunk();
    void UploadAdditions();
    void UploadDeletions();
    void LearnNoticeUSN();
    // Looks a barcode new on the service up online; an unknown one gets a
    // match of its own so the queue still shows it.
    void LookUp(TTesselSearch& search);

    std::unique_ptr<THttpClient> mIpwClient;
    // Taken on the graphical thread when the run is made.
    KVXScanner::TJsonMembers mMetaObject;
    QString mToken;
    int mServerTime = 0;
    int mFullSyncBefore = 0;
    int mUpdateCount = 0;
    int mSizeChunkDynamic = 0;
    int mClearCount = 0;
};
