/*
 * Carries one queue sync from the graphical thread to a worker and back. Start builds the object,
 * whose constructor copies what the worker needs, and then starts it; run syncs the copies and
 * blocks while ApplySyncResult merges them into the screen's lists. The finished signal then calls
 * the terminate handler and deletes the object.
 */
#include "ui/add/cBarcodeThread.h"

#include "online/cKVXBarcodeMeta.h"
#include "online/cKVXBarcodeSync.h"
#include "online/cTesselSearch.h"

#include <algorithm>
#include <exception>

namespace {
// Counts objects from constructor to destructor, so a thread that has finished but is not yet
// deleted still counts.
std::atomic<int> gLive{0};
}

int TBarcodeThread::LiveCount()
{
    return gLive.load();
}

TBarcodeThread* TBarcodeThread::Start(TTesselSearchList& queue, TKVXBarcodeMeta& meta, const QString& url,
                                      TCallback callback, TTerminate onTerminate)
{
    auto* thread = new TBarcodeThread(queue, meta, url, std::move(callback), std::move(onTerminate));
    // With the thread object as context, the handler runs in the thread that called Start, not on
    // the worker. It is connected before start so a quick run cannot finish unnoticed. The pointer
    // must not be used after the terminate handler returns.
    connect(thread, &QThread::finished, thread, [thread] {
        if (thread->mOnTerminate)
            thread->mOnTerminate(thread);
        thread->deleteLater();
    });
    thread->start();
    return thread;
}

TBarcodeThread::TBarcodeThread(TTesselSearchList& queue, TKVXBarcodeMeta& meta, const QString& url, TCallback callback,
                               TTerminate onTerminate)
    : mBarcodeRoot(&queue)
    , mKvxBarcodeMetaRoot(&meta)
    , mKvxBarcodeMeta(meta.Copy())
    , mDeletesAtStart(meta.SyncDeleteList())
    , mBarcodeQueue(queue.CopyList(true))
    , mRemovedQueue(queue.CreateNewList())
    , mAddedQueue(queue.CreateNewList())
    , mSnapshot(queue.TakeCollectionSnapshot())
    , mCallback(std::move(callback))
    , mOnTerminate(std::move(onTerminate))
{
    ++gLive;
    // The copies run on the worker: they must not write to the screen.
    for (TTesselSearch* search : mBarcodeQueue->Searches()) {
        search->setLogCallBack({});
        search->SetGUICallBack({});
        for (TTesselMatch* match : search->Matches())
            match->setLogCallBack({});
    }
    // The scanner works on the copies by reference, so it is made after them and released before
    // them in the destructor.
    mScanner = TKVXBarcodeSync::Create(*mBarcodeQueue, *mRemovedQueue, *mAddedQueue, *mKvxBarcodeMeta, url);
}

TBarcodeThread::~TBarcodeThread()
{
    wait();
    mScanner.reset();
    // Holds searches just when no result was applied; ApplySyncResult empties this list when it
    // hands them over.
    if (mAddedQueue)
        mAddedQueue->ClearAndFree();
    if (mRemovedQueue)
        mRemovedQueue->ClearAndFree();
    --gLive;
}

void TBarcodeThread::run()
{
    const TCollectionSnapshotScope collection(mSnapshot);
    // An exception leaving run would end the program, so each one becomes an error message and the
    // failed flag.
    try {
        mScanner->Sync();
    } catch (const std::exception& error) {
        mErrorMessage = QString::fromUtf8(error.what());
        mFailed.store(true);
    } catch (...) {
        mErrorMessage = QStringLiteral("barcodesync error");
        mFailed.store(true);
    }
    if (mAborted.load())
        return;
    // Blocking keeps the worker off the copies while they are merged. The graphical thread must
    // not wait for this thread meanwhile, or both would hang.
    QMetaObject::invokeMethod(this, [this] { ApplySyncResult(); }, Qt::BlockingQueuedConnection);
}

void TBarcodeThread::ApplySyncResult()
{
    // Tested again because Abort may have come after run's own test, while this call was queued.
    if (mAborted.load() || mFailed.load())
        return;
    for (TTesselSearch* removed : mRemovedQueue->Searches()) {
        if (TTesselSearch* own = mBarcodeRoot->FindSearchByUniqueID(removed->UniqueID()))
            mBarcodeRoot->Remove(own);
    }
    // The added searches move to the screen's queue.
    std::vector<TTesselSearch*> added = mAddedQueue->Searches();
    mAddedQueue->Clear();
    for (auto it = added.rbegin(); it != added.rend(); ++it)
        mBarcodeRoot->AddDuplicate(*it);
    for (TTesselSearch* copy : mBarcodeQueue->Searches()) {
        if (TTesselSearch* own = mBarcodeRoot->FindSearchByUniqueID(copy->UniqueID())) {
            own->SetKVXBarcodeID(copy->KVXBarcodeID());
            own->SetDirty(copy->Dirty());
            own->SetCreated(copy->Created());
        }
    }
    // Ids the screen put on the delete list while the run went on are not
    // the run's to drop.
    QStringList deletes = mKvxBarcodeMeta->SyncDeleteList();
    // Example: the run starts with A and B and settles A, while the screen adds C. The copy holds
    // B, A is skipped as known at the start, C is appended, and the result is B and C.
    for (const QString& id : mKvxBarcodeMetaRoot->SyncDeleteList())
        if (!mDeletesAtStart.contains(id) && !deletes.contains(id))
            deletes.append(id);
    mKvxBarcodeMeta->SyncDeleteList() = deletes;
    mKvxBarcodeMeta->CopyTo(*mKvxBarcodeMetaRoot);
    if (mScanner->mUpdated > 0)
        mBarcodeRoot->SortByCreated();
    if (mCallback)
        mCallback(mScanner->mUpdated > 0, mScanner->mSent > 0,
                  std::max(mKvxBarcodeMetaRoot->USN(), mScanner->mNoticeUSN));
}

void TBarcodeThread::Abort(bool hard)
{
    // Set before the scanner is stopped, so run finds the flag as soon as Sync returns.
    mAborted.store(true);
    mCallback = nullptr;
    if (hard)
        mOnTerminate = nullptr;
    if (mScanner)
        mScanner->Abort();
}
