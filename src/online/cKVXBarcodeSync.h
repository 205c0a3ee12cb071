#pragma once
// One sync run of the phone-app add queue on the caller's copies: the
// queue, the lists that receive removed and added searches, and the
// metadata. The run itself belongs to the phone-scanner client; until it
// exists the program's run changes nothing, and a test (or that client)
// installs the real one through the factory.
#include <QString>
#include <functional>
#include <memory>
#include <atomic>
#include <stdexcept>

class TKVXBarcodeMeta;
class TTesselSearchList;

class TKVXBarcodeSync {
public:
    TKVXBarcodeSync(TTesselSearchList& queue, TTesselSearchList& removed, TTesselSearchList& added,
                    TKVXBarcodeMeta& meta, QString url);
    virtual ~TKVXBarcodeSync() = default;

    // Applies the service's changes to the queue copy, fills the removed and
    // added lists, uploads local changes and advances the metadata. Throws
    // std::runtime_error with the text to show on failure.
    virtual void Sync();
    // Asks the run to stop between steps (any thread).
    virtual void Abort() { mAborted = true; }

    int mUpdated = 0;
    int mSent = 0;

    using TFactory = std::function<std::unique_ptr<TKVXBarcodeSync>(TTesselSearchList& queue, TTesselSearchList& removed,
                                                                    TTesselSearchList& added, TKVXBarcodeMeta& meta,
                                                                    const QString& url)>;
    static void SetFactory(TFactory factory);
    static std::unique_ptr<TKVXBarcodeSync> Create(TTesselSearchList& queue, TTesselSearchList& removed,
                                                   TTesselSearchList& added, TKVXBarcodeMeta& meta, const QString& url);

protected:
    TTesselSearchList& mQueue;
    TTesselSearchList& mRemoved;
    TTesselSearchList& mAdded;
    TKVXBarcodeMeta& mMeta;
    QString mUrl;
    std::atomic<bool> mAborted{false};
};
