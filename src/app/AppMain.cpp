#include "app/AppMain.h"

#include "app/ProgramServices.h"
#include "app/TerminationSignals.h"
#include "app/WebEngineSandbox.h"
#include "app/cInstanceChecker.h"
#include "services/ProductInfo.h"
#include "services/Logger.h"
#include "ui/edit/fDataItemBase.h"
#include "services/cComicPrefs.h"
#include "storage/cBackgroundCopies.h"
#include "ui/common/fSplash.h"
#include "ui/main/fMain.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSessionManager>
#include <QTimer>
#include <memory>

namespace {

// A termination signal may arrive while a modal window runs its own event
// loop inside the main one. Closing the main window from in there would free
// it, and the modal window it owns, under that loop's feet. Instead every
// modal window is rejected (an item screen keeps its changes, as nobody is
// there to answer its question) and every loop told to end; the main window
// closes once the main loop has returned.
void EndAllEventLoops()
{
    for (int guard = 0; guard < 64; ++guard) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            break;
        if (auto* screen = qobject_cast<TfmDataItemBase*>(modal))
            screen->EndUnattended(); // keeps what the person typed
        else if (auto* dialog = qobject_cast<QDialog*>(modal))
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
    auto services = std::make_unique<TProgramServices>();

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
        mainForm = CreateMainWindow();
        splash->hide();
    }
    new TCopiesAfterFirstPaint(mainForm);
    // The window has started the session's log.
    if (const QString note = WebEngineSandboxNote(); !note.isEmpty())
        LogMessage(note, false, kLogHeader, CurrentLogLevel());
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

    const int result = app.exec();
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
    services.reset();
    TInstanceChecker::Release();
    // Last: a signal while the window closes still ends its loops in order.
    RemoveTerminationHandler();
    return result;
}
