#include "sync/cComicCloudSync.h"
#include "app/ProgramServices.h"

#include "filters/cFieldListManager.h"
#include "filters/cFilterManager.h"
#include "global/dGlobalBase.h"
#include "online/cAccountCredentials.h"
#include "online/cInstantSearchThread.h"
#include "online/cSearchKVXAlmanexThread.h"
#include "online/cSubmit.h"
#include "platform/shell/cShell.h"
#include "services/ErrorDialog.h"
#include "services/MessageDialogs.h"
#include "services/ProductInfo.h"
#include "services/ServiceAddresses.h"
#include "services/cComicPrefs.h"
#include "storage/cBackgroundCopies.h"
#include "storage/cKVXBackup.h"
#include "ui/add/OnlinePersonSearch.h"
#include "ui/add/cBarcodeThread.h"
#include "ui/add/fSearchImages.h"
#include "ui/common/GlobalModuleUi.h"
#include "ui/common/ShellOperationWindows.h"
#include "ui/common/cAppSkins.h"
#include "ui/common/fURLMessage.h"
#include "ui/main/fMain.h"
#include "ui/online/fAccountSignIn.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMessageBox>
#include <QThread>
#include <memory>

namespace {

// Online workers that the closed windows aborted free themselves through the
// event loop; let them go before the settings and modules they read do.
void WaitForOnlineWorkers()
{
    const auto running = [] {
        return TInstantSearchThread::LiveCount() + TSearchKVXAlmanexThread::LiveCount() + TBarcodeThread::LiveCount();
    };
    QElapsedTimer waited;
    waited.start();
    while (running() > 0 && waited.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(5);
    }
}

void InstallErrorDialog()
{
    SetErrorDialogHandler([](const QString& message) {
        // Message dialogs are captioned with the application's title.
        QMessageBox::critical(QApplication::activeWindow(), ProductInfo::kProductTitle, message);
    });
    InstallMessageDialogs();
    InstallShellOperationWindows();
    TAppSkins::InstallSkinController();
}

} // namespace

struct TProgramServices::TManagers {
    TFilterManager filters;
    TFieldListManager fieldLists;
};

TProgramServices::TProgramServices()
{
    InstallErrorDialog();
    CreateGlobalBackupList();
    // The window of a large collection shows while its backup copies are made.
    SetBackgroundCopiesEnabled(true);
    InstallGlobalDialogs();
    // The online client: local fake services when the environment names
    // them (loopback only), the account of the last run, its dialogs.
    ApplyServiceBaseFromEnvironment();
    if (Prefs)
        ProgramAccount().LoadFromRegistry(Prefs->Ini());
    InstallOnlineDialogs();
    InstallComicSubmissions();
    // The cloud sync process every holder makes (dialog, background sync,
    // the cover upload of the edit screens).
    RegisterComicCloudSync();
    // The edit screens reach the cover-image search window through their seam,
    // and the pick lists' online person look-up through theirs.
    InstallImageSearchWindow();
    InstallOnlinePersonSearch();
    // The filter and field-set managers live for the whole run; the main
    // window loads and saves their files.
    mManagers = std::make_unique<TManagers>();
    SetFilterManager(&mManagers->filters);
    SetFieldListManager(&mManagers->fieldLists);
}

TProgramServices::~TProgramServices()
{
    WaitForOnlineWorkers();
    SetFieldListManager(nullptr);
    SetFilterManager(nullptr);
    mManagers.reset();
    FreeGlobalBackupList();
    SetBackgroundCopiesEnabled(false);
    SetErrorDialogHandler(nullptr);
    SetInfoMessageHandler(nullptr);
    SetYesNoHandler(nullptr);
    SetShellHost({});
}

TfmMain* CreateMainWindow()
{
    auto* window = new TfmMain();
    if (dmGlobal)
        dmGlobal->SetAccountStore(&ProgramAccount());
    window->setAttribute(Qt::WA_DeleteOnClose);
    return window;
}
