#include "ui/main/fMain.h"

#include "services/Capitals.h"
#include "services/Logger.h"
#include "services/ProductInfo.h"
#include "services/SortTitle.h"
#include "services/UserMessages.h"
#include "services/VersionInfo.h"
#include "services/cComicPrefs.h"
#include "ui/common/fAbout.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>

TfmMain::TfmMain(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("fmMain"));
    FormCreate();
}

TfmMain::~TfmMain()
{
    SetMainFormTarget(nullptr);
    // The word lists go to the user files folder, which the settings name.
    TSortTitle::SaveSortTitleStringList();
    TCapitals::SaveAutocapStringList();
    FreeGlobalPrefs();
}

void TfmMain::FormCreate()
{
    LogMessage(QStringLiteral("============= NEW LOG SESSION %1 ===================").arg(ProductInfo::kProductName),
               true, kLogHeader, CurrentLogLevel());
    // The settings were loaded before this log was started: repeat what they found.
    if (Prefs)
        for (const QString& line : Prefs->LoadProblems())
            LogMessage(line, false, kLogError, CurrentLogLevel());
    LogMessage(QStringLiteral("MAIN formcreate"), false, kLogTrace, CurrentLogLevel());
    TSortTitle::LoadSortTitleStringList();
    TCapitals::LoadAutocapStringList();
    setWindowTitle(ProductInfo::kProductTitle);
    QApplication::setApplicationDisplayName(ProductInfo::kProductTitle + QLatin1Char(' ') + GetFullVersionString(true));
    resize(1200, 800);
    CreateMenus();
    SetMainFormTarget(this);
}

void TfmMain::CreateMenus()
{
    QMenu* fileMenu = menuBar()->addMenu(tr("&File"));
    QAction* exitAction = fileMenu->addAction(tr("E&xit"));
    exitAction->setObjectName(QStringLiteral("cmdExit"));
    exitAction->setShortcut(QKeySequence::Quit);
    connect(exitAction, &QAction::triggered, this, &QWidget::close);

    QMenu* helpMenu = menuBar()->addMenu(tr("&Help"));
    QAction* aboutAction = helpMenu->addAction(tr("&About..."));
    aboutAction->setObjectName(QStringLiteral("cmdAbout"));
    connect(aboutAction, &QAction::triggered, this, [this] { TfmAbout::OpenForm(this); });
}

void TfmMain::BringToFront()
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void TfmMain::customEvent(QEvent* event)
{
    if (event->type() == UserMessageType(WM_UPDATECLOUDSYNCSTATUS)) {
        ++mLocalChangeCount;
        return;
    }
    QMainWindow::customEvent(event);
}
