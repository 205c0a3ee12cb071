#pragma once
// The phone-app add queue's sync worker: runs one sync on copies of the
// screen's queue and metadata, and applies the outcome to the screen's own
// lists on the graphical thread while it waits. A terminated (aborted or
// failed) run applies nothing; a hard abort also cuts the terminate handler,
// so nothing reaches a closed screen. The thread frees itself.
#include <QStringList>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

class TKVXBarcodeMeta;
class TKVXBarcodeSync;
class TTesselSearchList;
class TCollectionSnapshot;

class TBarcodeThread : public QThread {
    Q_OBJECT
public:
    // triggerSync: the run sent changes; the notice to the other computers
    // then carries noticeUsn.
    using TCallback = std::function<void(bool refresh, bool triggerSync, int noticeUsn)>;
    using TTerminate = std::function<void(TBarcodeThread* thread)>;

    static TBarcodeThread* Start(TTesselSearchList& queue, TKVXBarcodeMeta& meta, const QString& url,
                                 TCallback callback, TTerminate onTerminate);

    // Graphical thread only.
    void Abort(bool hard);
    bool Aborted() const { return mAborted.load(); }
    QString ErrorMessage() const { return mErrorMessage; }
    static int LiveCount();

protected:
    void run() override;

private:
    TBarcodeThread(TTesselSearchList& queue, TKVXBarcodeMeta& meta, const QString& url, TCallback callback,
                   TTerminate onTerminate);
    ~TBarcodeThread() override;
    void ApplySyncResult();

    TTesselSearchList* mBarcodeRoot;
    TKVXBarcodeMeta* mKvxBarcodeMetaRoot;
    std::unique_ptr<TKVXBarcodeMeta> mKvxBarcodeMeta;
    // The delete list as the run took it: ids that left it were settled by
    // the run, others the screen added meanwhile stay.
    QStringList mDeletesAtStart;
    std::unique_ptr<TTesselSearchList> mBarcodeQueue;
    std::unique_ptr<TTesselSearchList> mRemovedQueue;
    std::unique_ptr<TTesselSearchList> mAddedQueue;
    std::unique_ptr<TKVXBarcodeSync> mScanner;
    // What the queue's results need of the collection, taken at the start.
    std::shared_ptr<const TCollectionSnapshot> mSnapshot;
    TCallback mCallback;
    TTerminate mOnTerminate;
    QString mErrorMessage;
    std::atomic<bool> mAborted{false};
    std::atomic<bool> mFailed{false};
};
