#pragma once
// A background sync thread for tests: its run reports its start, waits until
// the test lets it finish or the window aborts it, and reports its end with
// the outcome the test set. Each thread made is counted.
#include "ui/main/cAutoSyncThread.h"

#include <QMutex>
#include <QWaitCondition>
#include <atomic>

namespace ik::test {

class TFakeAutoSyncThread : public TAutoSyncThread {
public:
    using TAutoSyncThread::TAutoSyncThread;
    ~TFakeAutoSyncThread() override
    {
        Release(false, 0);
        wait();
    }

    // Lets the run end with these results.
    void Release(bool localDBChanged, int autoSyncTime)
    {
        QMutexLocker lock(&mMutex);
        mChanged = localDBChanged;
        mTime = autoSyncTime;
        mReleased = true;
        mWake.wakeAll();
    }
    void Abort() override
    {
        TAutoSyncThread::Abort();
        QMutexLocker lock(&mMutex);
        mWake.wakeAll();
    }
    std::atomic<bool> started{false};

protected:
    void run() override
    {
        NotifyStarted();
        started = true;
        {
            QMutexLocker lock(&mMutex);
            while (!mReleased && !Aborted())
                mWake.wait(&mMutex, 50);
        }
        // An aborted run still reports its end, as the real thread does.
        NotifyFinished(mChanged, mTime);
    }

private:
    QMutex mMutex;
    QWaitCondition mWake;
    bool mReleased = false;
    bool mChanged = false;
    int mTime = 0;
};

} // namespace ik::test
