#include "app/AppMain.h"

#include "app/TerminationSignals.h"
#include "app/cInstanceChecker.h"
#include "services/ErrorDialog.h"
#include "services/MessageDialogs.h"
#include "services/ProductInfo.h"
#include "services/cComicPrefs.h"
#include "storage/cKVXBackup.h"
#include "ui/common/GlobalModuleUi.h"
#include "ui/common/fSplash.h"
#include "ui/main/fMain.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <memory>

namespace {
void InstallErrorDialog()
{
    SetErrorDialogHandler([](const QString& message) {
        QMessageBox::critical(QApplication::activeWindow(), ProductInfo::kProductName, message);
    });
    SetInfoMessageHandler([](const QString& text) {
        QMessageBox::information(QApplication::activeWindow(), ProductInfo::kProductName, text);
    });
    SetYesNoHandler([](const QString& text) {
        const auto answer = QMessageBox::question(QApplication::activeWindow(), ProductInfo::kProductName, text,
                                                  QMessageBox::Yes | QMessageBox::No);
        return answer == QMessageBox::Yes ? mrYes : mrNo;
    });
}
} // namespace

int RunProgram(QApplication& app)
{
    // The settings come first: everything after reads them. The main window
    // frees (and so saves) them when it is destroyed.
    CreateGlobalPrefs();
    if (!TInstanceChecker::RegisterInstance(ProductInfo::kProductTitle)) {
        // The running instance owns the settings file: this one writes nothing.
        AbandonGlobalPrefs();
        TInstanceChecker::BringToFront(ProductInfo::kProductTitle);
        return 0;
    }

    QApplication::setApplicationName(ProductInfo::kProductName);
    QApplication::setApplicationDisplayName(ProductInfo::kProductTitle);
    QApplication::setOrganizationName(ProductInfo::kMakerFolder);
    QApplication::setQuitOnLastWindowClosed(true);
    InstallErrorDialog();
    CreateGlobalBackupList();
    InstallGlobalDialogs();

    // Later starts ask for the main window; before it exists there is nothing
    // to raise, and it comes to the front by itself once shown.
    QPointer<TfmMain> mainForm;
    bool closeRequested = false;
    InstallTerminationHandler([&mainForm, &closeRequested] {
        closeRequested = true;
        if (mainForm)
            mainForm->close();
    });
    TInstanceChecker::Listen(ProductInfo::kProductTitle, [&mainForm](const QString&) {
        if (mainForm)
            mainForm->BringToFront();
    });

    {
        auto splash = std::make_unique<TfmSplash>();
        splash->show();
        app.processEvents();
        mainForm = new TfmMain();
        mainForm->setAttribute(Qt::WA_DeleteOnClose);
        splash->hide();
    }
    mainForm->show();
    if (closeRequested)
        QMetaObject::invokeMethod(mainForm.data(), &QWidget::close, Qt::QueuedConnection);

    const int result = app.exec();
    // Destroying the main window saves the settings; make sure it happens
    // before the process ends, whatever closed the loop.
    delete mainForm.data();
    FreeGlobalBackupList();
    SetErrorDialogHandler(nullptr);
    SetInfoMessageHandler(nullptr);
    SetYesNoHandler(nullptr);
    TInstanceChecker::Release();
    return result;
}
