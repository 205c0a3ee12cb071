/*
 * Carries the start and finish notices of a sync run to the receiver's thread and waits until each
 * callback returns. A notice without a callback or receiver is dropped. The abort flag is atomic
 * because one thread sets it while another reads it.
 */
#include "ui/main/cAutoSyncThread.h"

#include <QMetaObject>
#include <utility>

TAutoSyncThread::TAutoSyncThread(QObject* receiver, bool syncChanges, bool fast, bool silent,
                                 TStartedCallback started, TFinishedCallback finished)
    : mReceiver(receiver),
      mSyncChanges(syncChanges),
      mFast(fast),
      mSilent(silent),
      mStarted(std::move(started)),
      mFinished(std::move(finished))
{
}

TAutoSyncThread::~TAutoSyncThread()
{
    Abort();
    wait();
}

void TAutoSyncThread::Abort()
{
    mAborted.store(true);
    // This only asks: the run has to look at the flag or the interruption request itself.
    requestInterruption();
}

void TAutoSyncThread::SetCoverCallbacks(TCoverCallback front, TCoverCallback back)
{
    mFront = std::move(front);
    mBack = std::move(back);
}

void TAutoSyncThread::NotifyStarted()
{
    if (!mStarted || !mReceiver)
        return;
    // A blocking queued call to one's own thread would deadlock, so here the callback is called
    // directly.
    if (QThread::currentThread() == mReceiver->thread()) {
        mStarted();
        return;
    }
    QMetaObject::invokeMethod(mReceiver, [this] { mStarted(); }, Qt::BlockingQueuedConnection);
}

void TAutoSyncThread::NotifyFinished(bool localDBChanged, int autoSyncTime)
{
    if (!mFinished || !mReceiver)
        return;
    if (QThread::currentThread() == mReceiver->thread()) {
        mFinished(localDBChanged, autoSyncTime);
        return;
    }
    QMetaObject::invokeMethod(
        mReceiver, [this, localDBChanged, autoSyncTime] { mFinished(localDBChanged, autoSyncTime); },
        Qt::BlockingQueuedConnection);
}
