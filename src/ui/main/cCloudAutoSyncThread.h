#pragma once
// The background cloud sync: asks the service for its state, tells the main
// window whether the cloud holds changes, and with automatic syncing on runs
// a full exchange when either side changed. Its process is silent (no
// message boxes, one try per request) and hands every change of the
// collection to the graphical thread; the thread itself only talks to the
// service. Covers come down in threads of their own.
#include "ui/main/cAutoSyncThread.h"

#include <QPointer>

#include <atomic>
#include <mutex>
#include <memory>
#include <vector>

class TCloudSync;
class TCloudCoverDownloadThread;
class TRootItem;

class TCloudAutoSyncThread : public TAutoSyncThread {
    Q_OBJECT
public:
    // The process is the thread's from here to its finish.
    TCloudAutoSyncThread(QObject* receiver, std::unique_ptr<TCloudSync> process, TRootItem* root, bool syncChanges,
                         bool fast, bool silent, TStartedCallback started, TFinishedCallback finished);
    ~TCloudAutoSyncThread() override;

    void Abort() override;
    // The main window's flag of changes waiting in the cloud (0 or 1), set
    // with each state check.
    void SetCloudChangesFlag(int* flag) { mCloudChangesFlag = flag; }
    int AutoSyncTime() const { return mAutoSyncTime; }
    int CloudChangesProcessed() const { return mCloudChangesProcessed; }

protected:
    void run() override;

private:
    bool CheckCloudChanges(int& syncStatus);
    void FinishSync();

    std::unique_ptr<TCloudSync> mSyncProcess;
    // Abort (graphical thread) and the end of the run both reach the process.
    std::mutex mProcessLock;
    QPointer<QObject> mWindow;
    TRootItem* mRoot;
    std::vector<std::unique_ptr<TCloudCoverDownloadThread>> mCoverThreads;
    std::atomic<bool> mTerminating{false};
    int mAutoSyncTime = 0;
    int mCloudChangesProcessed = 0;
    int* mCloudChangesFlag = nullptr;
};
