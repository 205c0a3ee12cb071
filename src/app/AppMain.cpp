#include "app/AppMain.h"

#include "app/TerminationSignals.h"
#include "app/cInstanceChecker.h"
#include "filters/cFieldListManager.h"
#include "filters/cFilterManager.h"
#include "platform/shell/cShell.h"
#include "global/dGlobalBase.h"
#include "online/cAccountCredentials.h"
#include "platform/registry/Registry.h"
#include "services/ErrorDialog.h"
#include "services/ServiceAddresses.h"
#include "services/MessageDialogs.h"
#include "services/ProductInfo.h"
#include "services/cComicPrefs.h"
#include "storage/cBackgroundCopies.h"
#include "storage/cKVXBackup.h"
#include "ui/common/GlobalModuleUi.h"
#include "ui/common/ShellOperationWindows.h"
#include "ui/common/cAppSkins.h"
#include "ui/common/fSplash.h"
#include "ui/common/fURLMessage.h"
#include "ui/main/fMain.h"
#include "ui/online/fAccountSignIn.h"
#include "ui/add/fSearchImages.h"
#include "ui/add/cBarcodeThread.h"
#include "online/cInstantSearchThread.h"
#include "online/cSearchKVXAlmanexThread.h"
#include "online/cSubmit.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QThread>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QSessionManager>
#include <QTimer>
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

// A termination signal may arrive while a modal window runs its own event
// loop inside the main one. Closing the main window from in there would free
// it, and the modal window it owns, under that loop's feet. Instead every
// modal window is rejected and every loop told to end; the main window closes
// once the main loop has returned.
void EndAllEventLoops()
{
    for (int guard = 0; guard < 64; ++guard) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            break;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        if (QApplication::activeModalWidget() == modal)
            break; // it refused to close; the loops still end below
    }
    QCoreApplication::exit(0);
}
// Lets the backup copies of the loaded collection go once the main window
// has painted its first screen, or after a while should it never paint
// (started minimised): until then they would take processor time from it.
class TCopiesAfterFirstPaint : public QObject {
public:
    static constexpr int kLatestMs = 3000;

    explicit TCopiesAfterFirstPaint(QWidget* window) : QObject(window)
    {
        window->installEventFilter(this);
        QTimer::singleShot(kLatestMs, this, &TCopiesAfterFirstPaint::Release);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched == parent()) {
            // After the paint has been put on the screen.
            QTimer::singleShot(0, this, &TCopiesAfterFirstPaint::Release);
            watched->removeEventFilter(this);
        }
        return false;
    }

private:
    void Release()
    {
        ReleaseBackgroundCopies();
        deleteLater();
    }
};

} // namespace

int RunProgram(QApplication& app)
{
    // The settings come first: everything after reads them. The main window
    // frees (and so saves) them when it is destroyed.
    CreateGlobalPrefs();
    if (!TInstanceChecker::RegisterInstance(ProductInfo::kProductTitle)) {
        // The running instance owns the settings file: this one writes nothing.
        // A file opened from the desktop is opened there.
        AbandonGlobalPrefs();
        TInstanceChecker::BringToFront(ProductInfo::kProductTitle,
                                       TfmMainBase::FileArgument(QCoreApplication::arguments().mid(1)));
        return 0;
    }

    QApplication::setApplicationName(ProductInfo::kProductName);
    // No application display name: Qt would append it to every window's
    // caption, and the main window's caption already names the product.
    QApplication::setOrganizationName(ProductInfo::kMakerFolder);
    QApplication::setQuitOnLastWindowClosed(true);
    InstallErrorDialog();
    CreateGlobalBackupList();
    // The window of a large collection shows while its backup copies are made.
    SetBackgroundCopiesEnabled(true);
    InstallGlobalDialogs();
    // The online client: local fake services when the environment names
    // them (loopback only), the account of the last run, its dialogs.
    ApplyServiceBaseFromEnvironment();
    ProgramAccount().LoadFromRegistry(Prefs->Ini());
    InstallOnlineDialogs();
    InstallComicSubmissions();
    // The edit screens reach the cover-image search window through their seam.
    InstallImageSearchWindow();
    // The filter and field-set managers live for the whole run; the main
    // window loads and saves their files.
    auto filterManager = std::make_unique<TFilterManager>();
    SetFilterManager(filterManager.get());
    auto fieldListManager = std::make_unique<TFieldListManager>();
    SetFieldListManager(fieldListManager.get());

    // Later starts ask for the main window; before it exists there is nothing
    // to raise, and it comes to the front by itself once shown. A file they
    // hand over meanwhile waits for the window.
    QPointer<TfmMain> mainForm;
    QString handedOverFile;
    bool closeRequested = false;
    InstallTerminationHandler([&closeRequested] {
        closeRequested = true;
        EndAllEventLoops();
    });
    TInstanceChecker::Listen(ProductInfo::kProductTitle,
                             [&mainForm, &handedOverFile](const TInstanceChecker::TRequest& request) {
                                 if (!mainForm) {
                                     if (!request.filePath.isEmpty())
                                         handedOverFile = request.filePath;
                                     return;
                                 }
                                 mainForm->BringToFront();
                                 mainForm->OpenHandedOverFile(request.filePath);
                             });

    // The copies made of the collection as it is read wait for the first screen.
    HoldBackgroundCopies();
    {
        auto splash = std::make_unique<TfmSplash>();
        splash->show();
        app.processEvents();
        mainForm = new TfmMain();
        if (dmGlobal)
            dmGlobal->SetAccountStore(&ProgramAccount());
        mainForm->setAttribute(Qt::WA_DeleteOnClose);
        splash->hide();
    }
    new TCopiesAfterFirstPaint(mainForm);
    mainForm->show();
    mainForm->OpenHandedOverFile(handedOverFile);
    // The session manager asks for the work to be saved before the session
    // ends; the close that may follow finds it saved.
#ifndef QT_NO_SESSIONMANAGER
    QObject::connect(&app, &QGuiApplication::commitDataRequest, mainForm.data(),
                     [&mainForm](QSessionManager&) {
                         if (mainForm)
                             mainForm->CommitSessionData();
                     });
#endif
    if (closeRequested)
        QMetaObject::invokeMethod(&app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);

    // Loops above this one are modal windows' (a close waits for them).
    TfmMainBase::SetMainLoopLevel(1);
    const int result = app.exec();
    TfmMainBase::SetMainLoopLevel(0);
    // Every modal loop has unwound: closing now runs the main window's own
    // close handling as a close from the menu would.
    if (mainForm && mainForm->isVisible()) {
        // After a termination signal nobody answers the close's questions.
        mainForm->SetUnattendedClose(closeRequested);
        mainForm->close();
    }
    // Destroying the main window saves the settings; make sure it happens
    // before the process ends, whatever closed the loop.
    delete mainForm.data();
    WaitForOnlineWorkers();
    SetFieldListManager(nullptr);
    fieldListManager.reset();
    SetFilterManager(nullptr);
    filterManager.reset();
    FreeGlobalBackupList();
    SetBackgroundCopiesEnabled(false);
    SetErrorDialogHandler(nullptr);
    SetInfoMessageHandler(nullptr);
    SetYesNoHandler(nullptr);
    SetShellHost({});
    TInstanceChecker::Release();
    // Last: a signal while the window closes still ends its loops in order.
    RemoveTerminationHandler();
    return result;
}
