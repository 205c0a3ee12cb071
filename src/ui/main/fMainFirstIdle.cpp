// The work that waits until the window is first idle (loan reminder, the
// periodic update question, the first background sync), the "Check for
// Update" command, and the window's side of the background cloud sync: its
// timer, when a sync thread may start, stopping and blocking it while other
// windows are in front, and the thread's callbacks.
//
// The sync's states: idle (no thread; the timer follows the setting),
// blocked (no start, timer off), running (a thread, timer off) and stopping
// (the thread is aborted and waited for). There is never more than one
// sync thread.
#include "ui/main/fMainBase.h"

#include "model/cData.h"
#include "model/cRootItem.h"
#include "services/DateUtils.h"
#include "services/ImageFileNames.h"
#include "services/ImageUtils.h"
#include "services/Logger.h"
#include "services/MessageDialogs.h"
#include "services/ProductInfo.h"
#include "services/cVellorPrefs.h"
#include "ui/main/cAutoSyncThread.h"
#include "ui/main/cCloudAutoSyncThread.h"
#include "sync/cCloudSync.h"
#include "online/cAccountCredentials.h"
#include "global/dGlobalBase.h"
#include "online/cKVXXML.h"
#include "online/cProgramUpdate.h"
#include "platform/http/HttpClient.h"
#include "services/cProxySettings.h"
#include "ui/add/fVersionCheck.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <memory>
#include <algorithm>
#include <cmath>

// --- First idle ------------------------------------------------------------------

void TfmMainBase::OnFirstIdle()
{
    // Waits for an idle moment with this window in front; runs once.
    if (mFirstIdleDone || mClosing)
        return;
    if (!IsActiveMainForm()) {
        QTimer::singleShot(250, this, &TfmMainBase::OnFirstIdle);
        return;
    }
    mFirstIdleDone = true;
    DoFirstIdle();
}

bool TfmMainBase::UpdateCheckDue(TDateTime now, TDateTime lastCheck, int nrDays)
{
    if (nrDays == -1)
        return false;
    // Whole days today against the moment of the last check.
    return std::floor(now) - lastCheck >= nrDays;
}

void TfmMainBase::DoFirstIdle()
{
    CheckOverdueLoans();
    if (Prefs && UpdateCheckDue(NowDateTime(), Prefs->LastUpdateCheck(), Prefs->NrDaysBetweenupdateChecks())) {
        Prefs->SetLastUpdateCheck(NowDateTime());
        StartIdleVersionCheck();
    }
    if (Prefs && Prefs->RunCount() == 1)
        FirstIdleHook();
    StartAutosync(false, true);
}

void TfmMainBase::acVersionCheckExecute()
{
    if (OpenVersionCheck(false) == 3) {
        SaveDatabase();
        close();
    }
}

int TfmMainBase::OpenVersionCheck(bool outdated)
{
    return TfmVersionCheck::OpenForm(this, QString(), QString(), outdated ? viVersionOutdated : viNotAvailable);
}

void TfmMainBase::StartIdleVersionCheck()
{
    if (mVersionCheck.Running())
        return;
    // Its own connection: the shared one belongs to the graphical thread.
    auto status = std::make_shared<std::atomic<int>>(viNotAvailable);
    mVersionCheck.Start(
        this, [status](THttpClient& client) { status->store(FetchLatestVersion(client).status); },
        [this, status] {
            const int found = status->load();
            if (mClosing || (found != viVersionOutdated && found != viBuildOutdated))
                return;
            if (AskYesNoQuestion(FormatMessageTemplate(
                    LangText(QStringLiteral("IDS_30"),
                             QStringLiteral("A newer version of %s is available, would you like more info about this?")),
                    {QStringLiteral("Inkvault")}))
                && OpenVersionCheck(true) == 3) {
                // The installer runs: the collection is saved and the program ends.
                SaveDatabase();
                close();
            }
        });
}

void TfmMainBase::EndIdleVersionCheck()
{
    mVersionCheck.Stop();
}

bool TfmMainBase::NewerVersionAvailable() const
{
    const TVersionStatus status = FetchLatestVersion(SharedHttpClient()).status;
    return status == viVersionOutdated || status == viBuildOutdated;
}

// --- Starting, stopping and blocking the sync --------------------------------------

bool TfmMainBase::IsActiveMainForm() const
{
    return QApplication::activeWindow() == this;
}

std::unique_ptr<TAutoSyncThread> TfmMainBase::CreateAutoSyncThread(bool syncChanges, bool fast, bool silent)
{
    std::unique_ptr<TCloudSync> process = CreateCloudSyncEngine(true);
    if (!process || !mRoot) {
        LogStep(QStringLiteral("StartAutosync: no cloud sync process"));
        return nullptr;
    }
    auto thread = std::make_unique<TCloudAutoSyncThread>(
        this, std::move(process), mRoot.get(), syncChanges, fast, silent, [this] { AutoSyncStarted(); },
        [this](bool changed, int time) { AutoSyncFinished(changed, time); });
    thread->SetCloudChangesFlag(&mNrCloudChanges);
    return thread;
}

bool TfmMainBase::SyncAccountSignedIn() const
{
    // Signed in earlier in this run with the account now stored: the
    // background sync never asks the account service itself.
    TAccountCredentials* store = dmGlobal ? dmGlobal->AccountStore() : nullptr;
    auto* online = dynamic_cast<TOnlineAccountCredentials*>(store);
    return online && online->HasAccount() && online->LastSignedInUser() == online->GetUser();
}

int TfmMainBase::DetermineLocalSyncStatus()
{
    // A short-lived process counts the changes marked in the collection.
    std::unique_ptr<TCloudSync> process = mRoot ? CreateCloudSyncEngine(true) : nullptr;
    if (!process)
        return mNrLocalChanges;
    process->SetRoot(mRoot.get());
    return process->DetermineLocalSyncStatus();
}

void TfmMainBase::StopSyncTimer()
{
    if (tiAutoSync)
        tiAutoSync->stop();
}

void TfmMainBase::FollowAutoSyncSetting()
{
    if (!tiAutoSync)
        return;
    if (Prefs && Prefs->AutoSync() && !SyncBlocked()) {
        if (!tiAutoSync->isActive())
            tiAutoSync->start();
    } else {
        tiAutoSync->stop();
    }
}

void TfmMainBase::StartAutosync()
{
    StartAutosync(false, true);
}

void TfmMainBase::StartAutosync(bool fast, bool silent)
{
    if (mAutoSyncStopping)
        return;
    LogStep(QStringLiteral("StartAutosync: start"));
    StopSyncTimer();
    LogStep(QStringLiteral("StartAutosync: clean"));
    CleanupDownloadCoverThreads(false);
    // Threads whose run ended are let go here, never inside their own callback.
    std::erase_if(mEndedSyncThreads, [](const std::unique_ptr<TAutoSyncThread>& thread) {
        return thread->isFinished();
    });
    mFocusedSyncControl = nullptr;
    if (!mAutoSyncThread && SyncAccountSignedIn() && !SyncBlocked()) {
        LogStep(QStringLiteral("StartAutosync: go"));
        if (!SyncBlocked() && !mAutoSyncThread && IsActiveMainForm() && (fast || !InEditMode())) {
            LogStep(QStringLiteral("StartAutosync: activecontrol"));
            mFocusedSyncControl = QApplication::focusWidget();
            LogStep(QStringLiteral("StartAutosync: start thread"));
            mAutoSyncThread = CreateAutoSyncThread(Prefs && Prefs->AutoSync(), fast, silent);
            if (mAutoSyncThread) {
                PrepareSyncProcess(*mAutoSyncThread);
                mAutoSyncThread->start();
            }
        }
    }
    LogStep(QStringLiteral("StartAutosync: timer"));
    // No timer while a sync runs: its end sets it again.
    if (!mAutoSyncThread)
        FollowAutoSyncSetting();
    LogStep(QStringLiteral("StartAutosync: finish"));
}

void TfmMainBase::StopAutoSync()
{
    if (mAutoSyncStopping)
        return;
    LogStep(QStringLiteral("StopAutoSync-start"));
    StopSyncTimer();
    LogStep(QStringLiteral("StopAutoSync-free"));
    FreeAutoSync();
    FollowAutoSyncSetting();
    LogStep(QStringLiteral("StopAutoSync-update"));
    LogStep(QStringLiteral("StopAutoSync-finish"));
}

void TfmMainBase::FreeAutoSync()
{
    LogStep(QStringLiteral("FreeAutoSync-start"));
    if (mAutoSyncThread && !mAutoSyncStopping) {
        mAutoSyncStopping = true;
        LogStep(QStringLiteral("FreeAutoSync-go"));
        if (mAutoSyncThread->isRunning() && !mAutoSyncThread->Aborted()) {
            LogStep(QStringLiteral("FreeAutoSync-start abort"));
            LogStep(QStringLiteral("FreeAutoSync-abort"));
            mAutoSyncThread->Abort();
        }
        // The thread may be waiting for one of its callbacks on this thread:
        // they are let through while it ends (an aborted run changes nothing).
        while (!mAutoSyncThread->wait(10))
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        mAutoSyncStopping = false;
    }
    mAutoSyncThread.reset();
    for (auto& ended : mEndedSyncThreads)
        while (!ended->wait(10))
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    mEndedSyncThreads.clear();
    LogStep(QStringLiteral("FreeAutoSync-end"));
}

void TfmMainBase::BlockSync(bool block, bool restart)
{
    LogStep(QStringLiteral("BlockSync-start"));
    mSyncBlocked = block;
    if (block) {
        LogStep(QStringLiteral("BlockSync-stop"));
        StopAutoSync();
    } else if (restart && !mAutoSyncThread) {
        LogStep(QStringLiteral("BlockSync-startauto"));
        StartAutosync(true, true);
    }
    if (tiAutoSync) {
        if (!block && Prefs && Prefs->AutoSync() && !mAutoSyncThread) {
            if (!tiAutoSync->isActive())
                tiAutoSync->start();
        } else {
            tiAutoSync->stop();
        }
    }
    LogStep(QStringLiteral("BlockSync-finish"));
}

// --- The thread's callbacks ----------------------------------------------------------

void TfmMainBase::AutoSyncStarted()
{
    if (pnAutoSync) {
        pnAutoSync->setText(QStringLiteral("        ") +
                            LangText(QStringLiteral("strAutoSyncing"), QStringLiteral("Syncing with the cloud...")));
        pnAutoSync->show();
    }
    if (ivLoadingThumb)
        ivLoadingThumb->show();
}

void TfmMainBase::AutoSyncFinished(bool localDBChanged, int autoSyncTime)
{
    LogStep(QStringLiteral("AutoSyncFinished: start"));
    if (mAutoSyncThread && !mAutoSyncThread->Aborted()) {
        StopSyncTimer();
        if (ivLoadingThumb)
            ivLoadingThumb->hide();
        if (pnAutoSync)
            pnAutoSync->clear();
        LogStep(QStringLiteral("AutoSyncFinished: 0"));
        UpdateStatusBar();
        LogStep(QStringLiteral("AutoSyncFinished: 1"));
        QWidget* focus = mFocusedSyncControl;
        if (focus && focus->isVisible() && focus->isEnabled())
            focus->setFocus();
        else if (isVisible())
            setFocus();
        // This runs inside the thread's own call: the thread is kept until
        // its run has ended and freed later.
        mEndedSyncThreads.push_back(std::move(mAutoSyncThread));
        LogStep(QStringLiteral("AutoSyncFinished: 2"));
        mFocusedSyncControl = nullptr;
        // A server's interval beyond a day is taken as a day: the
        // milliseconds must fit the timer.
        if (autoSyncTime > 0 && tiAutoSync)
            tiAutoSync->setInterval(std::min(autoSyncTime, kMaxAutoSyncSeconds) * 1000);
        FollowAutoSyncSetting();
        mNeedsRefresh = localDBChanged;
        if (tiAutoSync && tiAutoSync->isActive())
            SelectCollection();
    }
    LogStep(QStringLiteral("AutoSyncFinished: finished"));
}

void TfmMainBase::PrepareSyncProcess(TAutoSyncThread& thread)
{
    // The cover threads call from their own thread: each delivery waits
    // until the window has attached the bytes.
    auto deliver = [this](bool front) {
        return [this, front](const QByteArray& bytes, int id) {
            bool stored = false;
            auto attach = [this, front, bytes, id, &stored] { stored = WriteDownloadedCover(bytes, id, front); };
            if (QThread::currentThread() == this->thread())
                attach();
            else
                QMetaObject::invokeMethod(this, attach, Qt::BlockingQueuedConnection);
            return stored;
        };
    };
    thread.SetCoverCallbacks(deliver(true), deliver(false));
}

bool TfmMainBase::FrontCoverDownloaded(const QByteArray& bytes, int itemId)
{
    return WriteDownloadedCover(bytes, itemId, true);
}

bool TfmMainBase::BackCoverDownloaded(const QByteArray& bytes, int itemId)
{
    return WriteDownloadedCover(bytes, itemId, false);
}

bool TfmMainBase::WriteDownloadedCover(const QByteArray& bytes, int itemId, bool front)
{
    TDataItem* item = Root() && Root()->ItemList() ? Root()->ItemList()->FindByID(itemId) : nullptr;
    if (!item)
        return false;
    if (bytes.isEmpty()) {
        // Nothing came: the cover the item has stays, only the upload flag
        // goes; the cover is still owed.
        if (front)
            item->SetShouldUploadUserFrontCover(false);
        else
            item->SetShouldUploadUserBackCover(false);
        return false;
    }
    // A reply declaring a giant picture is refused from its header, before
    // the thumbnail would decode it here; the item keeps the cover it had.
    if (const TImageCheckResult check = CheckImageBytes(bytes, true); check.verdict == TImageCheck::TooLarge) {
        LogMessage(QStringLiteral("The downloaded cover of item %1 declares %2 x %3 pixels and is not stored")
                       .arg(itemId)
                       .arg(check.size.width())
                       .arg(check.size.height()),
                   false, kLogError, CurrentLogLevel());
        return false;
    }
    const QString folder = Prefs ? Prefs->ImageBaseFolder() : QString();
    const QString fileName = BuildImageFileName(folder, item->Id(), item->DisplayString(),
                                                front ? QStringLiteral("f") : QStringLiteral("b"),
                                                QStringLiteral(".jpg"), true);
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
        // The item keeps the cover it had: a name without its bytes would
        // point at nothing.
        LogMessage(QStringLiteral("Writing the downloaded cover %1 failed: %2").arg(fileName, file.errorString()),
                   false, kLogError, CurrentLogLevel());
        file.close();
        QFile::remove(fileName);
        return false;
    }
    file.close();
    if (front) {
        item->SetFrontImageFile(fileName);
        item->CreateThumbnail();
    } else {
        item->SetBackImageFile(fileName);
    }
    // Mended: the comic counts as modified, so the cover's name is saved
    // with the collection; it came from the cloud, so the cloud's mark stays
    // as it was.
    const bool dirty = item->Dirty();
    item->Modify();
    item->SetDirty(dirty);
    return true;
}
