#include "ui/main/fMain.h"

#include "global/dGlobal.h"
#include "services/BarStrings.h"
#include "services/Capitals.h"
#include "services/FileUtils.h"
#include "services/Logger.h"
#include "services/ProductInfo.h"
#include "services/SortTitle.h"
#include "services/UserMessages.h"
#include "services/cComicPrefs.h"
#include "services/dLocalisation.h"
#include "storage/dBookBase.h"
#include "ui/common/cAppFonts.h"
#include "ui/common/cAppSkins.h"
#include "ui/common/fAbout.h"
#include "ui/main/cMainViews.h"

#include <QAction>
#include <QDir>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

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
    // The global module saves the currency list there too: it goes before
    // the settings, and after it the book module.
    delete mGlobal.data();
    mBookModule.reset();
    FreeGlobalPrefs();
}

void TfmMain::FormCreate()
{
    // A fresh install has no documents folder yet: the log goes there.
    QDir().mkpath(GetDocumentsProductFolder());
    LogMessage(QStringLiteral("============= NEW LOG SESSION %1 ===================").arg(ProductInfo::kProductName),
               true, kLogHeader, CurrentLogLevel());
    // The settings were loaded before this log was started: repeat what they found.
    if (Prefs)
        for (const QString& line : Prefs->LoadProblems())
            LogMessage(line, false, kLogError, CurrentLogLevel());
    for (const QString& line : dmLocalisation().LoadProblems())
        LogMessage(line, false, kLogError, CurrentLogLevel());
    LogMessage(QStringLiteral("MAIN formcreate"), false, kLogTrace, CurrentLogLevel());
    TSortTitle::LoadSortTitleStringList();
    TCapitals::LoadAutocapStringList();
    // The product title once: no application display name is set, which Qt
    // would append to every caption.
    setWindowTitle(ProductInfo::kProductTitle);
    resize(1200, 800);
    mBookModule = std::make_unique<TdmBookBase>();
    SetBookDataModule(mBookModule.get());
    // The global module after the book module, whose condition names its
    // grade names use; then the folders a fresh install lacks.
    mGlobal = new TdmGlobal(this);
    mGlobal->CreateDefaultFolders();
    CreateMenus();
    CreateViews();
    TAppFonts::SetFonts(this);
    siLang.Register(objectName(), &dmLocalisation().siLangDisp);
    mTranslator.Attach(this);
    ChangeLanguage(Prefs ? Prefs->LanguageIndex() : kDesignLanguage);
    SetMainFormTarget(this);
}

void TfmMain::ChangeLanguage(int language)
{
    const int active = ActivateLanguage(dmLocalisation().siLangDisp, language);
    if (Prefs && Prefs->LanguageIndex() != active)
        Prefs->SetLanguageIndex(active);
    TranslateToolbarStrings();
    if (mLanguageMenu)
        FillLanguageMenu();
}

void TfmMain::CreateMenus()
{
    QMenu* fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    fileMenu->setObjectName(QStringLiteral("mnFile"));
    QAction* exitAction = fileMenu->addAction(QStringLiteral("E&xit"));
    exitAction->setObjectName(QStringLiteral("cmdExit"));
    exitAction->setShortcut(QKeySequence::Quit);
    connect(exitAction, &QAction::triggered, this, &QWidget::close);

    mLanguageMenu = menuBar()->addMenu(QStringLiteral("&Language"));
    mLanguageMenu->setObjectName(QStringLiteral("mnLanguage"));
    FillLanguageMenu();

    CreateViewMenu();

    QMenu* helpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
    helpMenu->setObjectName(QStringLiteral("mnHelp"));
    QAction* aboutAction = helpMenu->addAction(QStringLiteral("&About..."));
    aboutAction->setObjectName(QStringLiteral("cmdAbout"));
    connect(aboutAction, &QAction::triggered, this, [this] { TfmAbout::OpenForm(this); });
}

// The looks and the size of the main lists.
void TfmMain::CreateViewMenu()
{
    QMenu* skinMenu = menuBar()->addMenu(QStringLiteral("S&kin"));
    skinMenu->setObjectName(QStringLiteral("mnSkin"));
    auto* looks = new QActionGroup(skinMenu);
    const struct {
        const char* name;
        const char* caption;
        int skinType;
    } skins[] = {{"cmdSkinKVXDark", "Dark", kSkinDark},
                 {"cmdSkinKVXLight", "Light", kSkinLight},
                 {"cmdSkinNone", "System", kSkinSystem}};
    for (const auto& skin : skins) {
        QAction* action = skinMenu->addAction(QString::fromLatin1(skin.caption));
        action->setObjectName(QString::fromLatin1(skin.name));
        action->setCheckable(true);
        action->setChecked(TAppSkins::GetSkinType() == skin.skinType);
        looks->addAction(action);
        const int skinType = skin.skinType;
        connect(action, &QAction::triggered, this, [this, skinType] { SetSkinType(skinType); });
    }

    QMenu* fontMenu = menuBar()->addMenu(QStringLiteral("F&ont"));
    fontMenu->setObjectName(QStringLiteral("mnFont"));
    const struct {
        const char* name;
        const char* caption;
        QKeySequence keys;
        void (*step)();
    } sizes[] = {{"cmdLargerFont", "Larger Font (Ctrl++)", QKeySequence(Qt::CTRL | Qt::Key_Plus), &TAppFonts::IncreaseFontSize},
                 {"cmdSmallerFont", "Smaller Font (Ctrl+-)", QKeySequence(Qt::CTRL | Qt::Key_Minus), &TAppFonts::DecreaseFontSize},
                 {"cmdResetFontSize", "Reset Font Size(Ctrl+0)", QKeySequence(Qt::CTRL | Qt::Key_0), &TAppFonts::ResetFontSize}};
    for (const auto& size : sizes) {
        QAction* action = fontMenu->addAction(QString::fromLatin1(size.caption));
        action->setObjectName(QString::fromLatin1(size.name));
        action->setShortcut(size.keys);
        auto* step = size.step;
        connect(action, &QAction::triggered, this, [this, step] {
            step();
            FontSizeChanged();
        });
    }
}

void TfmMain::SetSkinType(int skinType)
{
    if (Prefs)
        Prefs->SetSkinType(skinType);
    TAppSkins::ReapplySkin();
}

void TfmMain::FontSizeChanged()
{
    TAppFonts::SetFonts(this);
    for (QToolBar* bar : findChildren<QToolBar*>())
        bar->update();
}

// One command per language of the dispatcher, the active one checked, and
// "Refresh", which applies the chosen language again.
void TfmMain::FillLanguageMenu()
{
    const TLangDispatcher& dispatcher = dmLocalisation().siLangDisp;
    // The language commands are the unnamed ones; a triggered one may still
    // be running, so it goes later.
    for (QAction* action : mLanguageMenu->actions())
        if (action->objectName().isEmpty()) {
            mLanguageMenu->removeAction(action);
            action->deleteLater();
        }
    QAction* first = mLanguageMenu->actions().value(0);
    for (int language = 1; language <= dispatcher.LanguageCount(); ++language) {
        auto* action = new QAction(dispatcher.LanguageName(language), mLanguageMenu);
        action->setCheckable(true);
        action->setChecked(language == dispatcher.ActiveLanguage());
        connect(action, &QAction::triggered, this, [this, language] { ChangeLanguage(language); });
        mLanguageMenu->insertAction(first, action);
    }
    if (!first) {
        mLanguageMenu->addSeparator()->setObjectName(QStringLiteral("mnLanguageSeparator"));
        QAction* refresh = mLanguageMenu->addAction(QStringLiteral("&Refresh"));
        refresh->setObjectName(QStringLiteral("cmdLanguageRefresh"));
        connect(refresh, &QAction::triggered, this, [this] { ChangeLanguage(Prefs ? Prefs->LanguageIndex() : kDesignLanguage); });
    }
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

// --- The views of the open collection ---

void TfmMain::CreateViews()
{
    mViews = new TMainViews(this);
    mViews->setObjectName(QStringLiteral("pnMainViews"));
    setCentralWidget(mViews);
    auto* viewMenu = new QMenu(QStringLiteral("&View"), this);
    viewMenu->setObjectName(QStringLiteral("mnView"));
    QMenu* helpMenu = menuBar()->findChild<QMenu*>(QStringLiteral("mnHelp"));
    menuBar()->insertMenu(helpMenu ? helpMenu->menuAction() : nullptr, viewMenu);
    for (QAction* action : {mViews->acListView, mViews->acThumbnailView, mViews->acCoverFlow, mViews->acCardsView})
        viewMenu->addAction(action);
    viewMenu->addSeparator();
    mViews->cmdColumns = viewMenu->addMenu(QStringLiteral("&Columns"));
    mViews->cmdColumns->setObjectName(QStringLiteral("cmdColumns"));
    mViews->cmdSortOrder = viewMenu->addMenu(QStringLiteral("&Sort Order"));
    mViews->cmdSortOrder->setObjectName(QStringLiteral("cmdSortOrder"));
    mViews->pmColumns = new QMenu(this);
    mViews->pmSort = new QMenu(this);
    mViews->BuildColumnMenu();
    mViews->BuildSortMenu();
}
