/*
 * Runs one cloud sync on a worker thread and reports its end to the window. The run prepares
 * covers and HTTP, compares the cloud and the local side, exchanges changes if allowed, then
 * always ends in FinishSync, which gives up the process and notifies. Abort may come from another
 * thread at any moment, so the process pointer is taken away under a lock and a terminating flag
 * is tested between steps.
 */
#include "ui/main/cCloudAutoSyncThread.h"

#include "model/cRootItem.h"
#include "services/Logger.h"
#include "services/UserMessages.h"
#include "sync/cCloudSync.h"

#include <QPointer>

TCloudAutoSyncThread::TCloudAutoSyncThread(QObject* receiver, std::unique_ptr<TCloudSync> process, TRootItem* root,
                                           bool syncChanges, bool fast, bool silent, TStartedCallback started,
                                           TFinishedCallback finished)
    : TAutoSyncThread(receiver, syncChanges, fast, silent, std::move(started), std::move(finished)),
      mSyncProcess(std::move(process)),
      mWindow(receiver),
      mRoot(root)
{
    if (mSyncProcess) {
        mSyncProcess->mSilent = true;
        mSyncProcess->SetRoot(root);
    }
}

// The wait must come before any member goes, since run still uses them; the cover threads are
// dropped only once run can no longer add to them.
TCloudAutoSyncThread::~TCloudAutoSyncThread()
{
    Abort();
    wait();
    mCoverThreads.clear();
}

// The flag is raised before the lock is taken, so run skips its next step even while Abort waits.
// After FinishSync has moved the process out, the pointer is null here and nothing is cancelled.
void TCloudAutoSyncThread::Abort()
{
    mTerminating = true;
    TAutoSyncThread::Abort();
    std::lock_guard<std::mutex> guard(mProcessLock);
    if (mSyncProcess && !mSyncProcess->mCancelled)
        mSyncProcess->CancelProcess();
}

bool TCloudAutoSyncThread::CheckCloudChanges(int& syncStatus)
{
    bool changed = false;
    syncStatus = stError;
    if (mTerminating || !mSyncProcess)
        return false;
    TKVXSyncStatus status = stError;
    if (Fast())
        changed = mSyncProcess->DetermineCloudSyncStatusFast(true, status);
    else
        changed = mSyncProcess->DetermineCloudSyncStatus(true, status) > 0;
    syncStatus = status;
    // A state that could not be determined counts as no change, so a failed request never starts
    // an exchange.
    if (status != stOK)
        changed = false;
    if (!mTerminating && status == stOK) {
        mAutoSyncTime = mSyncProcess->mAutoSyncTime;
        const int flag = changed ? 1 : 0;
        int* target = mCloudChangesFlag;
        const int items = mSyncProcess->mCloudItemCount;
        RunOnCollectionThread([target, flag] {
            if (target)
                *target = flag;
        });
        PostToMainForm(WM_UPDATECLOUDSYNCSTATUS, Silent() ? 2 : 1, items);
    }
    int count = 0;
    // count is captured by reference and read straight afterwards, so this needs the call to
    // return only after the lambda has run.
    RunOnCollectionThread([this, &count] { count = mRoot && mRoot->ItemList() ? mRoot->ItemList()->Count() : 0; });
    // An empty collection never syncs here: the window offers the download.
    return changed && count > 0;
}

void TCloudAutoSyncThread::run()
{
    try {
        if (mSyncProcess) {
            // Covers come down in threads whose bytes reach the window's
            // receivers on the graphical thread, while the window lives.
            const QPointer<QObject> window = mWindow;
            const auto guarded = [window](const TCoverCallback& callback) -> TCloudSync::TCoverDataCallback {
                if (!callback)
                    return {};
                return [callback, window](const QByteArray& bytes, int id) {
                    return window && callback(bytes, id);
                };
            };
            mSyncProcess->SetCoverDownloadThreads(&mCoverThreads, guarded(FrontCoverCallback()),
                                                  guarded(BackCoverCallback()));
            mSyncProcess->InitHttp();
        }
        int status = stError;
        const bool cloudChanged = CheckCloudChanges(status);
        const bool localChanged = !mTerminating && mSyncProcess && mSyncProcess->DetermineLocalSyncStatus() > 0;
        // The cloud's status must be stOK even when only the local side changed.
        if (SyncChanges() && (cloudChanged || localChanged) && status == stOK && !mTerminating && mSyncProcess) {
            NotifyStarted();
            mSyncProcess->SyncChanges(10, 1);
            mCloudChangesProcessed = mSyncProcess->mCloudChangesProcessed;
            // Checked again so that the window's flag and item count show the state after the
            // exchange.
            CheckCloudChanges(status);
        }
        if (mSyncProcess)
            mSyncProcess->FreeHttp();
    } catch (const std::exception& error) {
        LogMessage(QStringLiteral("Auto sync: ") + QString::fromUtf8(error.what()), false, kLogError,
                   CurrentLogLevel());
    } catch (...) {
        LogMessage(QStringLiteral("Auto sync: failed"), false, kLogError, CurrentLogLevel());
    }
    // Mended: whatever happened above, the process goes and the window
    // hears the end, so the next automatic sync can start.
    FinishSync();
}

void TCloudAutoSyncThread::FinishSync()
{
    if (mSyncProcess) {
        // Read before the process is destroyed; a time of 0 keeps the one from the last check.
        if (mSyncProcess->mAutoSyncTime > 0)
            mAutoSyncTime = mSyncProcess->mAutoSyncTime;
        // Freed on the graphical thread, where its collection lives.
        std::unique_ptr<TCloudSync> process;
        {
            std::lock_guard<std::mutex> guard(mProcessLock);
            process = std::move(mSyncProcess);
        }
        RunOnCollectionThread([&process] { process.reset(); });
    }
    // An exchange that processed no cloud changes reports false here.
    NotifyFinished(mCloudChangesProcessed > 0, mAutoSyncTime);
}
