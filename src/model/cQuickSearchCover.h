#pragma once
// The thread that loads the cover of one quick-search card. It runs the
// item's job, which holds its own copies of what it reads, and hands the
// result back on the graphical thread; it never touches the item from its
// own thread. Destroying it (the item does so before it goes) aborts it and
// waits for its end, and a result not yet handed over is dropped with it.
#include "model/cData.h"

#include <QObject>
#include <QThread>
#include <atomic>
#include <functional>

class TQuickSearchCoverLoadThread : public QThread {
public:
    // Called on the graphical thread once the cover is handed over.
    using TQuickSearchCoverLoadedMethod = std::function<void()>;

    // Made on the graphical thread; starts at once.
    TQuickSearchCoverLoadThread(TDataItem* item, TQuickSearchCoverLoadedMethod method);
    // Aborts, waits for the end, and lets the item stop its transfer.
    ~TQuickSearchCoverLoadThread() override;

    // Graphical thread: no result and no notice follow; the job may stop early.
    void Abort();
    bool Aborted() const { return mAborted.load(); }
    bool Success() const { return mSuccess; }
    bool Processed() const { return mProcessed; }

protected:
    void run() override;

private:
    // On the graphical thread: the result goes to the item, then the notice.
    void HandOver();

    TDataItem* mItem;
    TDataItem::TQuickSearchCoverJob mJob;
    TQuickSearchCoverLoadedMethod mProcessMethod;
    std::atomic<bool> mAborted{false};
    bool mProcessed = false;
    bool mSuccess = false;
    QByteArray mData;
    // Lives on the graphical thread; a hand-over still queued when the
    // thread object goes is dropped with it.
    QObject mReceiver;
};
