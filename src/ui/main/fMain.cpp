#include "ui/main/fMain.h"
#include "ui/main/cOnlineUpdateLists.h"
#include "ui/add/fAddFromAlmanexComic.h"

#include "comic/cComicRoot.h"
#include "filters/cFieldListManager.h"
#include "filters/cFilterManager.h"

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
#include "ui/common/cOptionsPage.h"
#include "ui/tools/fOptions.h"
#include "ui/common/cSizePanel.h"
#include "ui/common/fAbout.h"
#include "ui/edit/fDataItemImages.h"
#include "ui/main/cComicMainViews.h"
#include "ui/main/fFullSizeImage.h"
#include "ui/add/fAddFromAlmanexBase.h"
#include "ui/add/fAddAutoFieldSettings.h"
#include "ui/filters/fSelectKVXFields.h"

#include <QAction>
#include <QDir>
#include <QActionGroup>
#include <QLayout>
#include <QMenu>
#include <QStackedWidget>
#include <QTabBar>
#include <QMenuBar>
#include <QToolBar>

namespace {

// The pre-fill settings window is the comic one, and picks its fields in the
// field selection window; installed once for the program's run.
void InstallPrefillSettings()
{
    TfmComicAddAutoFieldSettings::Install();
    TfmAddAutoFieldSettings::SetFieldsDialog([](QWidget* owner, TPrefillFieldRefList* list) {
        TfmSelectKVXFields::OpenForm(list, kListTypeMain, ftPrefill, QString(), owner, false, QString());
    });
}

} // namespace

TfmMain::TfmMain(QWidget* parent)
    : TfmMainBaseBook(parent)
{
    setObjectName(QStringLiteral("fmMain"));
    TSortTitle::LoadSortTitleStringList();
    TCapitals::LoadAutocapStringList();
    // The book layer's module comes first: the global module's grade names
    // use its condition names.
    mBookModule = std::make_unique<TdmBookBase>();
    SetBookDataModule(mBookModule.get());
    resize(1200, 800);
    FormCreate();
    CreateViews();
    ConnectDetailsPage();
    CreateComicCommands();
    CreateRestCommands();
    CreateOptionsCommands();
    CreateContextMenuCommands();
    SetComicItemCaptions();
    BuildMainMenu();
    TAppFonts::SetFonts(this);
    // The language is active since the start; the window's own texts follow it now.
    mTranslator.Attach(this);
    ChangeLanguage(Prefs ? Prefs->LanguageIndex() : kDesignLanguage);
    SetMainFormTarget(this);
    InstallOnlineUpdateServices();
    InstallPrefillSettings();
    // The add screen shows a result's cover in this program's full-size image window.
    TfmAddFromAlmanexBase::SetFullSizeImageViewer(&TfmFullSizeImage::OpenModal);
    InstallComicAddScreen();
    // The screens that offer the options (the add screen, the edit screens'
    // cover commands) open them through the window.
    OptionsPageOpener() = [this](QWidget* owner, const QString& key, const QString& subLevel, const QString& button) {
        return TfmOptions::OpenForm(owner ? owner : this, key, subLevel, button);
    };
    EditImageServices().OpenOptions = [this](QWidget* owner, const QString& key) {
        TfmOptions::OpenForm(owner ? owner : this, key);
    };
}

void TfmMain::ActivateStartLanguage()
{
    for (const QString& line : dmLocalisation().LoadProblems())
        LogMessage(line, false, kLogError, CurrentLogLevel());
    siLang.Register(objectName(), &dmLocalisation().siLangDisp);
    ChangeLanguage(Prefs ? Prefs->LanguageIndex() : kDesignLanguage);
}

TfmMain::~TfmMain()
{
    SetMainFormTarget(nullptr);
    OptionsPageOpener() = nullptr;
    EditImageServices().OpenOptions = nullptr;
    // The word lists go to the user files folder, which the settings name.
    TCapitals::SaveAutocapStringList();
    TSortTitle::SaveSortTitleStringList();
    // Frees the global module, the root and then the settings; the book
    // module goes after them.
    FormDestroy();
    mBookModule.reset();
}

std::unique_ptr<TRootItem> TfmMain::CreateDatabaseRoot()
{
    return std::make_unique<TComicRoot>();
}

void TfmMain::InitFieldListManager()
{
    if (TFieldListManager* presets = FieldListManager(); presets && !presets->Initialized())
        presets->Initialize(TListTypeSet{kListTypeMain, kListTypeSection});
}

void TfmMain::ChangeLanguage(int language)
{
    const int active = ActivateLanguage(dmLocalisation().siLangDisp, language);
    if (Prefs && Prefs->LanguageIndex() != active)
        Prefs->SetLanguageIndex(active);
    TranslateToolbarStrings();
    if (mLanguageMenu)
        FillLanguageMenu();
    if (Root()) {
        UpdateWindowCaption();
        LanguageChangedHook();
    }
}

void TfmMain::SetSkinType(int skinType)
{
    if (Prefs)
        Prefs->SetSkinType(skinType);
    TAppSkins::ReapplySkin();
    SetSkin();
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
    subLanguage = mLanguageMenu;
    BuildLanguageMenu();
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
    TfmMainBase::customEvent(event);
}

void TfmMain::SetComicItemCaptions()
{
    // Ins adds by online query; adding by hand moves to Shift+Ins, so that
    // no key stands for two commands.
    const struct {
        QAction* action;
        const char* caption;
        QKeySequence keys;
        bool setKeys;
    } captions[] = {
        {acAddItem, "&Add One Comic Manually...", QKeySequence(Qt::SHIFT | Qt::Key_Insert), true},
        {acEditItem, "&Edit One Comic...", {}, false},
        {acBatchEdit, "Edit Multiple Comics...", {}, false},
        {acDuplicateItem, "&Duplicate Comic...", {}, false},
        {acRemoveItem, "&Remove Comic(s)...", {}, false},
        {Command(QStringLiteral("acLoanItem")), "Loan Comic", {}, false},
        {Command(QStringLiteral("acReturnItem")), "Return Comic", {}, false},
    };
    for (const auto& entry : captions) {
        if (!entry.action)
            continue;
        entry.action->setText(QString::fromLatin1(entry.caption));
        if (entry.setKeys)
            entry.action->setShortcut(entry.keys);
    }
}

// --- The views of the open collection ---

void TfmMain::CreateViews()
{
    // The views bring their own view tabs and folder tree: they take the
    // list panel's place.
    mViews = new TComicMainViews(pnList);
    mViews->setObjectName(QStringLiteral("pnMainViews"));
    mViews->SetManagers(FieldListManager(), FilterManager());
    pnList->layout()->addWidget(mViews);
    pnViews->hide();
    tcMain->hide();
    pnTree->hide();
    // The main menu places the two menus in its View menu.
    mViews->cmdColumns = new QMenu(QStringLiteral("&Columns"), menuBar());
    mViews->cmdColumns->setObjectName(QStringLiteral("cmdColumns"));
    mViews->cmdSortOrder = new QMenu(QStringLiteral("&Sort Order"), menuBar());
    mViews->cmdSortOrder->setObjectName(QStringLiteral("cmdSortOrder"));
    mViews->pmColumns = new QMenu(this);
    mViews->pmSort = new QMenu(this);
    mViews->BuildColumnMenu();
    mViews->BuildSortMenu();
    ConnectViewHooks();
    ConnectViewEvents();
    // The view the views show is the one the settings store.
    connect(mViews->tcMain, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0 && !mIgnoreEvents)
            tcMain->setCurrentIndex(index);
    });
}

void TfmMain::PassSettingsToViews()
{
    mViews->mGroupFieldPreset = mGroupFieldPreset;
    mViews->mGroupSortField = mGroupSortField;
    mViews->mGroupColumnWidth = mGroupColumnWidth;
    mViews->mShowEmptyFolders = mShowEmptyFolders;
    mViews->mTreeShowing = mTreeShowing;
    mViews->mReadOnly = Root() && Root()->ModeReadOnly();
    mViews->mSelectedCollectionId = mSelectedCollectionId;
    mViews->mCollectionStatusFilter = CollectionStatusFilter();
}

void TfmMain::FreeDatabaseRoot()
{
    // The views let go of the items before they are freed.
    if (mViews)
        mViews->SetRoot(nullptr);
    TfmMainBase::FreeDatabaseRoot();
}

void TfmMain::InitTree()
{
    if (mViews && mViews->Root())
        mViews->InitTree();
}

void TfmMain::ClearTree()
{
    if (mViews)
        mViews->SetRoot(nullptr);
}

void TfmMain::RefreshCollectionTree()
{
    if (!mViews)
        return;
    PassSettingsToViews();
    if (mViews->Root() != Root())
        mViews->SetRoot(Root());
    mViews->RefreshListAndTree();
}

int TfmMain::ListItemCount() const
{
    return mViews && mViews->mCurrentList ? mViews->mCurrentList->Count() : 0;
}

TDataItem* TfmMain::FirstListItem() const
{
    return mViews && mViews->mCurrentList && mViews->mCurrentList->Count() > 0 ? mViews->mCurrentList->getItem(0)
                                                                               : nullptr;
}

void TfmMain::ClearState()
{
    if (mViews)
        mViews->mState.Clear();
}

void TfmMain::UpdateListViewColumns(int option)
{
    if (mViews)
        mViews->UpdateListViewColumns(option != 0);
}

void TfmMain::RefreshList()
{
    if (mViews && mViews->Root())
        mViews->RefreshList(true);
}

void TfmMain::SaveState()
{
    if (mViews && mViews->Root())
        mViews->SaveState();
}

void TfmMain::RestoreState(TDataItem* item, bool select, bool rebuild)
{
    if (mViews && mViews->Root())
        mViews->RestoreState(item, select, rebuild);
}

void TfmMain::LockState()
{
    if (mViews)
        mViews->LockState();
}

void TfmMain::UnlockState()
{
    if (mViews)
        mViews->UnlockState();
}

void TfmMain::SelectItem(TDataItem* item)
{
    if (mViews && mViews->Root() && item)
        mViews->SelectItem(item);
}

void TfmMain::ShowView(int view)
{
    TfmMainBase::ShowView(view);
    if (mViews && mViews->tcMain->currentIndex() != mCurrentView)
        mViews->tcMain->setCurrentIndex(mCurrentView);
}

void TfmMain::BuildColumnMenu()
{
    if (mViews && mViews->Root())
        mViews->BuildColumnMenu();
}

void TfmMain::BuildSortMenu()
{
    if (mViews && mViews->Root())
        mViews->BuildSortMenu();
}

QString TfmMain::FormText(const QString& key, const QString& english) const
{
    const QString text = siLang.GetText(key);
    return text.isEmpty() ? english : text;
}

QSplitter* TfmMain::FolderSplitter() const
{
    return mViews ? mViews->pnSplitter : nullptr;
}

void TfmMain::SaveColumnWidths()
{
    if (mViews && mViews->Root())
        mViews->SaveColumnWidths();
}
