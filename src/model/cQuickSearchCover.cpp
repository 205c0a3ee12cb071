/*
 * Fetches the job from the item, runs it on the thread and queues HandOver to store the bytes in
 * the item and call the notice.
 */
#include "model/cQuickSearchCover.h"

#include <QMetaObject>

TQuickSearchCoverLoadThread::TQuickSearchCoverLoadThread(TDataItem* item, TQuickSearchCoverLoadedMethod method)
    : mItem(item), mProcessMethod(std::move(method))
{
    // Must come before start(), as run() reads mJob without a lock.
    if (mItem)
        mJob = mItem->LoadQuickSearchCoverImageData();
    start();
}

TQuickSearchCoverLoadThread::~TQuickSearchCoverLoadThread()
{
    Abort();
    // run() uses members of this object, so it must have ended before they are destroyed.
    wait();
    if (mItem)
        mItem->AbortQuickSearchCoverLoad();
}

void TQuickSearchCoverLoadThread::Abort()
{
    if (mAborted.exchange(true))
        return;
    mProcessMethod = nullptr;
    if (mItem)
        mItem->CancelQuickSearchCoverLoad();
}

void TQuickSearchCoverLoadThread::run()
{
    if (mJob)
        mData = mJob(mAborted);
    if (mAborted.load())
        return;
    QMetaObject::invokeMethod(&mReceiver, [this] { HandOver(); }, Qt::QueuedConnection);
}

void TQuickSearchCoverLoadThread::HandOver()
{
    // The thread has finished (it posts this as its last step); wait() only
    // makes that certain before its result is read.
    wait();
    if (mAborted.load() || mProcessed)
        return;
    mProcessed = true;
    // Empty data counts as failure, yet it is still handed over and the notice still comes.
    mSuccess = !mData.isEmpty();
    if (mItem) {
        mItem->SetQuickSearchCoverImageDataString(mData);
        mItem->SetLoadingQuickSearchCover(false);
    }
    if (mProcessMethod)
        mProcessMethod();
}
