/*
 * Runs the main window of a collection program from start to exit: it builds the controls, opens
 * the collection root, restores filters and layout, and takes everything down again in a fixed
 * order. FormCreate makes the root, services and controls; the first show runs FormShow, which
 * posts a message that leads to LayoutInitialize and ApplySettings, where the lists and trees are
 * filled. Closing passes through closeEvent, which may wait for nested work, ask about saving, and
 * then store the settings; FormDestroy frees the rest. The collection root, the group preset
 * numbers and the mIgnoreEvents flag are shared by most of these steps. FormCreate must come
 * before the first show, and the global pointers to this window's objects are cleared before those
 * objects go.
 */
#include "ui/main/fMainBase.h"

#include "filters/cFieldListManager.h"
#include "filters/cFilterManager.h"
#include "global/dGlobal.h"
#include "model/cFieldRefs.h"
#include "model/cLookupItems.h"
#include "model/cRootItem.h"
#include "platform/browser/WebBrowserControl.h"
#include "platform/input/AppInput.h"
#include "platform/registry/Registry.h"
#include "platform/power/SuspendResume.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XsltProcessor.h"
#include "services/BackgroundTransfer.h"
#include "services/ScannerFacade.h"
#include "services/FileUtils.h"
#include "services/LocalisedTexts.h"
#include "services/Logger.h"
#include "services/ProductInfo.h"
#include "services/UserMessages.h"
#include "services/VersionInfo.h"
#include "services/cComicPrefs.h"
#include "storage/cBackgroundCopies.h"
#include "storage/cBookItemRoot.h"
#include "storage/cKVXBackup.h"
#include "storage/cLockFile.h"
#include "sync/cCloudSync.h"
#include "ui/common/DialogUtils.h"
#include "ui/common/cSizePanel.h"
#include "ui/main/cDetailsBrowser.h"
#include "model/cTemplate.h"
#include "ui/main/cApplicationEvents.h"
#include "ui/main/cQuickInstantSearch.h"

#include <QTimer>
#include <QActionGroup>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QThread>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// The identifier the Alt+F10 hot key is registered under; HotKeyPressed receives an id when the
// key fires.
constexpr int kHotKeyId = 123;
// The view tab control's tabs: list, thumbnails, cover flow, cards.
constexpr int kViewCount = 4;
} // namespace

namespace {
// The window whose views learn of the cloud's removals.
TfmMainBase* gCloudRemovalWindow = nullptr;
} // namespace

// Construction does no more than name the window and take over the cloud removal handler; the real
// set-up waits for FormCreate. If a second window is made, it replaces both the pointer and the
// handler of the first.
TfmMainBase::TfmMainBase(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("fmMainBase"));
    gCloudRemovalWindow = this;
    SetCloudRemovalHandler([this](TRootItem* root, const std::vector<TDataItem*>& items) {
        RemoveCloudRemovals(root, items);
    });
}

// The handler is removed when this window still holds it, so destroying an older window leaves a
// newer one's handler in place. FormDestroy returns at once if it has run before or if FormCreate
// never ran, which is why the scanner check is repeated here.
TfmMainBase::~TfmMainBase()
{
    if (gCloudRemovalWindow == this) {
        gCloudRemovalWindow = nullptr;
        SetCloudRemovalHandler(nullptr);
    }
    // A product window has run it from its own destructor already.
    FormDestroy();
    // The program's scanners go with this window, also when it was never
    // fully made.
    if (mOwnScanner && GlobalScannerFacade() == mOwnScanner.get())
        SetGlobalScannerFacade(nullptr);
}

// Start-up and shut-down steps go to the log at trace level, so they show how far either one got.
void TfmMainBase::LogStep(const QString& text)
{
    LogMessage(text, false, kLogTrace, CurrentLogLevel());
}

// False before FormCreate and again after FormDestroy has reset the object, as well as when the
// registration itself failed.
bool TfmMainBase::HotKeyRegistered() const
{
    return mHotKey && mHotKey->IsRegistered();
}

bool TfmMainBase::KeyboardHookInstalled() const
{
    return mKeyboardHook && mKeyboardHook->IsInstalled();
}

// --- Creation -------------------------------------------------------------

void TfmMainBase::FormCreate()
{
    // A second call does nothing. The flag is set before the work starts, so FormDestroy also
    // cleans up a window whose creation stopped half way.
    if (mCreated)
        return;
    mCreated = true;
    // A fresh install has no documents folder yet: the log goes there.
    QDir().mkpath(GetDocumentsProductFolder());
    LogMessage(QStringLiteral("============= NEW LOG SESSION %1 ===================").arg(ProductInfo::kProductName),
               true, kLogHeader, CurrentLogLevel());
    // The settings were loaded before this log was started: repeat what they found.
    if (Prefs)
        for (const QString& line : Prefs->LoadProblems())
            LogMessage(line, false, kLogError, CurrentLogLevel());
    LogStep(QStringLiteral("MAIN formcreate"));
    mClosing = false;
    mRightPanelWidth = 0;
    mFilterSlideWidth = -1;
    mTreeShowing = true;
    mClickedColumn = -1;
    mHitColumnIdx = -1;

    mGlobal = new TdmGlobal(this);
    mScreenLayoutType = 3;

    // A key combination another program holds does not stop the start.
    mHotKey = std::make_unique<TAppHotKey>();
    mHotKey->Register(this, kHotKeyId, QKeySequence(Qt::ALT | Qt::Key_F10), [this](int id) { HotKeyPressed(id); });

    // The root comes before the lists, the lookup item, the controls and the managers, since
    // several of them are built from it or ask it for its list types.
    mRoot = CreateDatabaseRoot();
    // The collection's items reach the program's services (a new cover goes
    // to the cloud from the edit screen) through the root.
    InstallGlobalImageServices(*mRoot);
    // The rest of the program reaches the collection through this global pointer. FreeDatabaseRoot
    // clears it again before the root is deleted.
    SetCurrentRoot(mRoot.get());

    mGlobal->CreateDefaultFolders();
    if (TKVXBackupList* backups = KVXBackupList())
        backups->Init();

    // The application's title; the window's caption follows the collection.
    QApplication::setApplicationName(ProductInfo::kProductName);
    mApplicationTitle = ProductInfo::kProductTitle + QLatin1Char(' ') + GetFullVersionString(true);
    setWindowTitle(ProductInfo::kProductTitle);

    mCurrentList = std::make_unique<TDataRefList>(nullptr, nullptr);
    mSingleFolderPreset = std::make_unique<TGroupFieldRefList>(nullptr, nullptr, TListType(2));
    // The item for "no value" is built on the root, so it has to be released before the root. Its
    // visible name is set later, by InitFileDialogStrings.
    mLookupItemNone = std::make_unique<TLookupItemNone>(mRoot.get(), mRoot.get());
    mLookupItemNone->SetRawID(kLookupNoneID);

    CreateControls();
    CreateItemCommands();
    CreateTimers();
    CreateCollectionCommands();
    InitFileDialogStrings();

    mIgnoreEvents = false;
    mGroupSortField = 1005;
    mListValid = false;
    mListType = 2;
    mTreeType = 2;
    mStatsGroupPreset = -1;
    mStatsFieldID = -1;
    mGroupFieldPreset = -1;
    mChartType = 1;
    mTreeHasDynamicGroup = false;
    mColumnFieldPreset = -3;
    mSortFieldPreset = -1;
    mChartSortMode = csCount;
    mChartView3D = true;

    // Holds one entry for each list type in the set, in rising order of type, and not one for each
    // possible number. A set of types 2 and 5 gives two entries, at index 0 and 1.
    mHotSpotState.clear();
    const TListTypeSet types = mRoot->getListTypeSet();
    for (int type = 0; type < 256; ++type)
        if (types.Contains(type))
            mHotSpotState.push_back(true);

    ActivateStartLanguage();
    SetDb();

    mActiveFilterEnabled = false;
    if (TFilterManager* filters = FilterManager())
        filters->Load();
    // The manager has to know the list types of the root before the saved presets are read into
    // it.
    InitFieldListManager();
    if (TFieldListManager* presets = FieldListManager())
        presets->Load();

    mHoverImage = -1;
    mCurrentView = 0;
    mKeyboardHook = std::make_unique<TAppKeyboardHook>();
    // Each hooked key goes to ScannerKey, and its answer is returned to the hook. The callback
    // holds this window's pointer, so the hook is released in FormDestroy.
    mKeyboardHook->Install([this](const THookedKey& key) { return ScannerKey(key); });

    // Where there is no system bus the notification stays off.
    mSuspendResume = std::make_unique<TSuspendResumeNotification>();
    mSuspendResume->Register([this](bool suspending) { SuspendResume(suspending); });

    CreateQuickInstantSearch();

    // A first choice for the time before the window is shown: the active collection, or else the
    // default one. SelectCollection chooses again in FormShow.
    TCollectionObject* collection = mRoot->ActiveCollection();
    if (!collection)
        collection = mRoot->DefaultCollection();
    mSelectedCollectionId = TCollectionObject::SafeID(collection);
}

// Builds the window from the outside in: tabs above, then tree, list and info panel side by side.
// Every widget has a Qt parent, which deletes it, so none is freed by hand. The object names
// matter too, as Bar and BuildMainMenu find their objects by name.
void TfmMainBase::CreateControls()
{
    pnParent = new QWidget(this);
    pnParent->setObjectName(QStringLiteral("pnParent"));
    auto* parentLayout = new QVBoxLayout(pnParent);
    parentLayout->setContentsMargins(0, 0, 0, 0);
    parentLayout->setSpacing(0);

    tcMain = new QTabBar(pnParent);
    tcMain->setObjectName(QStringLiteral("tcMain"));
    // The tabs are added before the signal is connected further down, so the change of current tab
    // that comes with the first one does not call ShowView while pnViews does not exist yet.
    for (const char* caption : {"List", "Thumbnails", "Cover Flow", "Cards"})
        tcMain->addTab(QString::fromLatin1(caption));
    parentLayout->addWidget(tcMain);

    pnExplorer = new QWidget(pnParent);
    pnExplorer->setObjectName(QStringLiteral("pnExplorer"));
    auto* explorerLayout = new QHBoxLayout(pnExplorer);
    explorerLayout->setContentsMargins(0, 0, 0, 0);
    explorerLayout->setSpacing(0);
    pnTree = new TSizePanel(TPanelAlign::alLeft, pnExplorer);
    pnTree->setObjectName(QStringLiteral("pnTree"));
    pnList = new QWidget(pnExplorer);
    pnList->setObjectName(QStringLiteral("pnList"));
    auto* listLayout = new QVBoxLayout(pnList);
    listLayout->setContentsMargins(0, 0, 0, 0);
    pnViews = new QStackedWidget(pnList);
    pnViews->setObjectName(QStringLiteral("pnViews"));
    // One page for each tab, in the same order, so a tab index can be used directly as a page
    // index.
    for (int view = 0; view < kViewCount; ++view)
        pnViews->addWidget(new QWidget(pnViews));
    listLayout->addWidget(pnViews);
    pnInfo = new TSizePanel(TPanelAlign::alRight, pnExplorer);
    pnInfo->setObjectName(QStringLiteral("pnInfo"));
    explorerLayout->addWidget(pnTree);
    // The stretch of 1 gives spare width to the list, while the tree and info panels keep their
    // own.
    explorerLayout->addWidget(pnList, 1);
    explorerLayout->addWidget(pnInfo);
    parentLayout->addWidget(pnExplorer, 1);
    setCentralWidget(pnParent);

    tbThumbSize = new QSlider(Qt::Horizontal, this);
    tbThumbSize->setObjectName(QStringLiteral("tbThumbSize"));
    tbThumbSize->setRange(1, 20);
    tbThumbSize->setValue(10);
    statusBar()->addPermanentWidget(tbThumbSize);

    // An index of -1 means the bar has no current tab and is ignored. While mIgnoreEvents is set,
    // a tab change does not switch the page.
    connect(tcMain, &QTabBar::currentChanged, this, [this](int index) {
        if (!mIgnoreEvents && index >= 0)
            ShowView(index);
    });

    // Makes a checkable action owned by the window. The caller turns the tick off where the
    // caption itself tells the state.
    auto makeAction = [this](const char* name, const char* caption) {
        auto* action = new QAction(QString::fromLatin1(caption), this);
        action->setObjectName(QString::fromLatin1(name));
        action->setCheckable(true);
        return action;
    };
    acShowEmptyFolders = makeAction("acShowEmptyFolders", "Show Empty Folders");
    acShowAlphabetBar = makeAction("acShowAlphabetBar", "Show Alphabet Bar");
    // Its caption says what it does ("Show" or "Hide"): a tick beside "Hide
    // Alphabet Bar" would read as the bar hidden.
    acShowAlphabetBar->setCheckable(false);
    acListView = makeAction("acListView", "List");
    acThumbnailView = makeAction("acThumbnailView", "Thumbnails");
    acCoverFlow = makeAction("acCoverFlow", "Cover Flow");
    acCardsView = makeAction("acCardsView", "Cards");
    // An action group is exclusive by default, so ticking one view clears the tick of the others.
    auto* views = new QActionGroup(this);
    int view = 0;
    for (QAction* action : {acListView, acThumbnailView, acCoverFlow, acCardsView}) {
        views->addAction(action);
        // The index is captured by value, so each action keeps its own number after the loop moves
        // on. The action just moves the tab; the signal of the tab then calls ShowView, and menu
        // and tab bar share one path.
        connect(action, &QAction::triggered, this, [this, view] { tcMain->setCurrentIndex(view); });
        ++view;
    }
    CreateToolBars();
    CreateDetailsControls();
    CreateScannerControls();
    CreateArrangeControls();
}

// The bars by their old names: the main bar, the thumbnail bar and the
// three bars that always start as designed.
void TfmMainBase::CreateToolBars()
{
    // Each bar is a direct child of the window and carries its name as object name, which is what
    // Bar searches for.
    for (const char* name : {"Main", "Thumb", "FieldControl", "ContextBar", "MultipleContextBar"}) {
        auto* bar = new QToolBar(QString::fromLatin1(name), this);
        bar->setObjectName(QString::fromLatin1(name));
        addToolBar(bar);
    }
    // Bar is used without a null check here, which holds because the loop above has just made
    // these bars.
    Bar(QStringLiteral("Thumb"))->addWidget(new QWidget(this));
    for (const char* name : {"FieldControl", "ContextBar", "MultipleContextBar"})
        Bar(QString::fromLatin1(name))->setVisible(false);
}

// Looks among the window's direct children, so a tool bar of the same name inside a panel is not
// found. The result is null for an unknown name.
QToolBar* TfmMainBase::Bar(const QString& oldName) const
{
    return findChild<QToolBar*>(oldName, Qt::FindDirectChildrenOnly);
}

// Builds the texts that depend on the root and the language. The filter has the form "name|*.ext":
// a type name "Books" with the extension "abc" gives "Books|*.abc". Both file dialogs use it, so
// this has to run before either opens.
void TfmMainBase::InitFileDialogStrings()
{
    if (mRoot)
        mSaveDialogFilter = mRoot->GetFileTypeName() + QStringLiteral("|*.") + mRoot->getFileExtension();
    if (mLookupItemNone)
        mLookupItemNone->SetDisplayName(LangText(QStringLiteral("IDS_0"), QStringLiteral("[None]")));
}

// Gives the preset manager its list types once. Later calls do nothing, and without a manager or a
// root the step is left for another call.
void TfmMainBase::InitFieldListManager()
{
    if (TFieldListManager* presets = FieldListManager(); presets && mRoot && !presets->Initialized())
        presets->Initialize(mRoot->getListTypeSet());
}

void TfmMainBase::BuildMainMenu()
{
    // The File menu itself marks the work as done, so a second call adds no second set of
    // commands.
    if (findChild<QMenu*>(QStringLiteral("mnFile")))
        return;
    QMenu* fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    fileMenu->setObjectName(QStringLiteral("mnFile"));
    // The table is local, but connect keeps a copy of each function, so the commands still work
    // after this method returns.
    const struct {
        const char* name;
        const char* caption;
        QKeySequence keys;
        std::function<void()> run;
    } commands[] = {
        {"acNew", "&New", QKeySequence::New, [this] { NewDatabase(); }},
        {"acOpen", "&Open...", QKeySequence::Open,
         [this] { acOpenExecute(); }},
        {"acSave", "&Save", QKeySequence::Save, [this] { SaveDatabase(); }},
        {"acSaveAs", "Save &As...", QKeySequence::SaveAs, [this] { acSaveAsExecute(); }},
        {"acReopen", "&Reopen", QKeySequence(), [this] {
             // A collection that was never saved has no file to read again, so the command then
             // does nothing.
             if (mRoot && !mRoot->FileName().isEmpty())
                 OpenDatabase(mRoot->FileName());
         }}};
    for (const auto& command : commands) {
        QAction* action = fileMenu->addAction(QString::fromLatin1(command.caption));
        action->setObjectName(QString::fromLatin1(command.name));
        action->setShortcut(command.keys);
        connect(action, &QAction::triggered, this, command.run);
    }
    fileMenu->addSeparator();
    QAction* exitAction = fileMenu->addAction(QStringLiteral("E&xit"));
    exitAction->setObjectName(QStringLiteral("cmdExit"));
    exitAction->setShortcut(QKeySequence::Quit);
    // Exit takes the same way as the window's close button, through closeEvent, and therefore gets
    // the same save questions.
    connect(exitAction, &QAction::triggered, this, &QWidget::close);
    AddItemCommandsMenu();
}

// False when there is no root and when the root is not a TBookItemRoot. SaveOnClose relies on it
// to leave the demo collection unwritten.
bool TfmMainBase::IsDemoDatabase() const
{
    auto* book = dynamic_cast<TBookItemRoot*>(mRoot.get());
    return book && book->GetIsDemoDB();
}

// --- First show and the layout message ------------------------------------

void TfmMainBase::showEvent(QShowEvent* event)
{
    // A show before FormCreate has run does not use up the first show: mShown stays false, and the
    // next show starts FormShow.
    QMainWindow::showEvent(event);
    if (!mShown && mCreated)
        FormShow();
}

void TfmMainBase::FormShow()
{
    if (mShown)
        return;
    mShown = true;
    SelectCollection();
    mChartType = 0;
    WaitForDetailsBrowser();
    UpdateReadOnlyCommands();
    // The scanner starts by itself when the setting asks for it and a scanner object exists.
    // Activate gets true as long as the settings hold no detected scanner, and false afterwards.
    if (Prefs && Prefs->AutoActivateScanner() && mScanner) {
        LogStep(QStringLiteral("FormShow: activate scanner"));
        mScanner->Activate(!Prefs->ScannerDetected());
        UpdateScannerCommand();
        LogStep(QStringLiteral("FormShow: activate scanner DONE"));
    }
    ProductFormShow();
    SetSkin();
    // Posted and not called, so the layout is made from the event loop after the show has
    // returned. It is posted after the wait for the browser, whose event processing therefore
    // cannot deliver it early.
    PostUserMessage(this, WM_LAYOUTINITIALIZE, 0, 0);
    // The first idle moment after the layout: reminders, update check, first sync.
    QTimer::singleShot(0, this, &TfmMainBase::OnFirstIdle);
}

// The details page starts on an empty page. The wait is bounded and lets no
// user input or posted message run start-up a second time.
void TfmMainBase::WaitForDetailsBrowser()
{
    LogStep(QStringLiteral("FormShow: wbdetails navigate about:blank START"));
    if (mDetailsBrowser) {
        mDetailsBrowser->SetControlVisible(false);
        mDetailsBrowser->Navigate(QUrl(QStringLiteral("about:blank")));
        // A page that never becomes ready costs at most about this time and one error line in the
        // log; the start then goes on without it.
        const QDeadlineTimer deadline(mDetailsBrowserTimeoutMs);
        while (mDetailsBrowser->ReadyState() < TWebBrowserControl::rsInteractive && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents, 20);
        if (mDetailsBrowser->ReadyState() < TWebBrowserControl::rsInteractive)
            LogMessage(QStringLiteral("FormShow: wbdetails did not become ready in time"), false, kLogError,
                       CurrentLogLevel());
    }
    LogStep(QStringLiteral("FormShow: wbdetails navigate about:blank DONE"));
}

// HandleUserMessage is asked first, then the layout message is matched, and whatever is left goes
// to Qt's own handling.
void TfmMainBase::customEvent(QEvent* event)
{
    if (HandleUserMessage(event))
        return;
    if (event->type() == UserMessageType(WM_LAYOUTINITIALIZE)) {
        LayoutInitialize();
        return;
    }
    QMainWindow::customEvent(event);
}

// Does the first full layout once, however often the message arrives. The settings are loaded
// first because the layout, the shelf look and the group preset are taken from members after that.
void TfmMainBase::LayoutInitialize()
{
    if (mLayoutInitialized)
        return;
    mLayoutInitialized = true;
    ++mLayoutInitializeCount;
    LoadMainSettings();
    // The wanted layout is set aside and the member is emptied, so SwitchLayout does not start out
    // from the very layout it is asked for.
    const int layout = mScreenLayoutType;
    mScreenLayoutType = kNoScreenLayout;
    SwitchLayout(layout, 0);
    // A closed panel has no useful width to remember, so mRightPanelWidth then keeps the value it
    // had.
    if (pnInfo && !pnInfo->HotSpotClosed())
        mRightPanelWidth = pnInfo->HotSpotPosition();
    // Shelf looks 0..7; anything else is the classic look.
    if (mShelfLookIdx < 0 || mShelfLookIdx > 7)
        mShelfLookIdx = 0;
    ApplySettings();
    InitArrangement();
    CalcStats(mGroupFieldPreset, false, true);
    InitQuickSearchFields();
    RefreshContextBars();
    UpdateInterface();
    UpdateInfoPanel();
    // The first screen is complete: what the user sees, for the log.
    LogStep(QStringLiteral("LayoutInitialize: DONE, %1 of %2 items in the list")
                .arg(ListItemCount())
                .arg(Root() ? Root()->ItemList()->Count() : 0));
}

// Brings the window in line with the loaded settings: first the presets and menus, then the trees
// and the list, and last the tab and the selection. The later steps read what the earlier ones
// set, so the order matters.
void TfmMainBase::ApplySettings()
{
    LogStep(QStringLiteral("ApplySettings: START"));
    TFieldListManager* presets = FieldListManager();
    // The stored number is replaced by the position of the preset that is active now. Negative
    // numbers are special choices and not positions, so they are left alone.
    if (mGroupFieldPreset >= 0 && presets) {
        TFieldListList* list = presets->GetGroupFieldListList(TListType(2));
        TDataFieldRefList* active = presets->GetActiveGroupFields(TListType(2));
        if (list && active)
            mGroupFieldPreset = list->getFieldListIndex(active);
    }
    // This has to come before ShowFolder, because it can turn the choice -4 into -1 when the
    // single field no longer exists.
    RebuildSingleFolderPreset();
    ShowFolder(mGroupFieldPreset);
    BuildFolderPresetMenu();
    BuildColumnMenu();
    BuildSortMenu();
    BuildFilterMenu();
    InitQuickSearchFields();
    SetCaption();
    InitTree();
    ClearState();
    ClearTree();
    RefreshCollectionTree();
    RebuildListFromTree();
    // Tab changes are ignored while the trees and the list are rebuilt. The flag is cleared before
    // the stored tab is set, or else that change would not reach ShowView.
    mIgnoreEvents = true;
    RefreshListTree();
    // A refresh that restored the state has built the list of every comic
    // already; building it twice doubled this part of the start.
    if (!CollectionTreeRefreshRestoresState())
        RestoreState(nullptr, true, true);
    mIgnoreEvents = false;
    // With four tabs, a stored 3 opens the cards, while 4 or -1 opens the list.
    int tab = 0;
    if (Prefs)
        tab = Prefs->Ini().ReadInteger(QStringLiteral("fmMain"), QStringLiteral("PageControlTabIndex"), 0);
    // A tab the control does not have shows the list.
    tcMain->setCurrentIndex(tab >= 0 && tab < kViewCount ? tab : 0);
    if (TDataItem* first = FirstListItem(); first && Prefs && Prefs->AutoSelectFirstItem())
        SelectItem(first);
    UpdateInterface();
    LogStep(QStringLiteral("ApplySettings: DONE"));
}

// Makes the preset that groups by one field, chosen by mSingleFolderPresetID. The old content goes
// first in every case. With no such field, a current choice of -4 falls back to -1, no folders, so
// that ShowFolder is not sent to an empty preset; other choices stay as they are.
void TfmMainBase::RebuildSingleFolderPreset()
{
    mSingleFolderPreset->ClearAndFree();
    TDataField* field = Root() && Root()->MetaInfo() && mSingleFolderPresetID >= 0
                            ? Root()->MetaInfo()->FieldList().getField(mSingleFolderPresetID)
                            : nullptr;
    if (!field) {
        if (mGroupFieldPreset == -4) {
            mSingleFolderPresetID = -1;
            mGroupFieldPreset = -1;
        }
        return;
    }
    mSingleFolderPreset->AddGroupField(field);
    mSingleFolderPreset->SetName(field->ColumnName());
}

// The choice is either a position in the preset list or a special negative number, where -4 takes
// the single-field preset. A position past the end changes nothing: with three presets, 3 leaves
// the active one in place.
void TfmMainBase::ShowFolder(int choice)
{
    TFieldListManager* presets = FieldListManager();
    if (!presets)
        return;
    // The quick preset is dropped for every choice, so a single-field grouping does not outlast
    // the switch to another one.
    presets->ClearQuickGroupFieldList();
    const auto treeType = static_cast<TListType>(mTreeType);
    // No folders (-1) and no change (-2) leave the presets; the chart
    // follows every choice.
    if (choice == -4) {
        presets->SetQuickGroupFieldList(mSingleFolderPreset.get(), treeType);
    } else if (choice >= 0) {
        TFieldListList* list = presets->GetGroupFieldListList(treeType);
        if (list && choice < list->Count())
            presets->SetActiveFieldList(treeType, ftGroup, list->getFieldList(choice));
    }
    ShowFolderChart(choice);
}

void TfmMainBase::ShowView(int view)
{
    // Numbers outside the range go to the nearest view: -1 becomes 0 and 9 becomes 3.
    mCurrentView = std::clamp(view, 0, kViewCount - 1);
    if (pnViews)
        pnViews->setCurrentIndex(mCurrentView);
}

// With store false the filter takes effect but the remembered index stays, so a temporary filter
// does not replace the user's choice.
void TfmMainBase::SetCollectionStatusFilter(int index, bool store)
{
    if (store)
        mCollectionStatusFilterIndex = index;
    mCollectionStatusFilter = CollectionStatusSet(index);
}

// --- Shut-down ------------------------------------------------------------

void TfmMainBase::closeEvent(QCloseEvent* event)
{
    // Nested work is checked before any question is asked. An ignored event leaves the window
    // open; when the close was put off, the timer closes it later.
    if (DeferCloseWhileBusy()) {
        event->ignore();
        return;
    }
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

namespace {
// The depth of event loops that counts as normal. With a main loop at level 1, an open modal
// dialog raises the level to 2, and 2 > 1 means nested work.
int gMainLoopLevel = 0;

bool RunningUnderNestedWork()
{
    // A modal window's loop or a transfer's wait above the main loop still
    // has this window's children on its stack.
    return GraphicalTransferWaits() > 0 || QThread::currentThread()->loopLevel() > gMainLoopLevel;
}

// Works down from the topmost modal window. It ends when none is left, when one refuses to close,
// or after 64 rounds, so a chain of new dialogs cannot hold it forever.
void RejectModalWindows()
{
    for (int guard = 0; guard < 64; ++guard) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        if (QApplication::activeModalWidget() == modal)
            return; // it refused; the retry asks again
    }
}
} // namespace

// Has to be set to the level of the main loop before a close. With the starting value 0, the main
// loop itself would count as nested work and the close would keep waiting.
void TfmMainBase::SetMainLoopLevel(int level)
{
    gMainLoopLevel = level;
}

// Returns true when the close has to wait. The timer then interrupts transfers and rejects dialogs
// every 20 ms until the stack has unwound, and calls close() again, which starts closeEvent
// afresh. One timer serves repeated close requests.
bool TfmMainBase::DeferCloseWhileBusy()
{
    if (!RunningUnderNestedWork())
        return false;
    if (!mDeferredClose) {
        mDeferredClose = new QTimer(this);
        mDeferredClose->setInterval(20);
        connect(mDeferredClose, &QTimer::timeout, this, [this] {
            InterruptAllTransfers();
            RejectModalWindows();
            if (RunningUnderNestedWork())
                return;
            // The timer stops before close() because the close may open a save question of its
            // own. A further tick would reject that dialog before the user could answer.
            mDeferredClose->stop();
            close();
        });
    }
    LogStep(QStringLiteral("TfmMainBase - close put off until the running work has ended"));
    InterruptAllTransfers();
    RejectModalWindows();
    mDeferredClose->start();
    return true;
}

// Decides whether the window may close, and saves on the way. An empty newFileName after the
// questions means either that the collection has a file already or that the user does not want
// one. Without a file and a new name, nothing is written.
bool TfmMainBase::FormCloseQuery()
{
    mClosing = true;
    const bool named = mRoot && !mRoot->FileName().isEmpty();
    // The question comes first: a cancelled close leaves everything running.
    QString newFileName;
    if (!named && mRoot && mUnattendedClose) {
        // Nobody can pick a file name while the session ends: the work is
        // kept under a new name in the documents folder.
        newFileName = SessionEndFileName();
    } else if (!named && mRoot) {
        switch (AskSaveNeverSavedCollection()) {
        case mrCancel:
            return false;
        case mrYes:
            // A read-only collection gets no file dialog and closes unsaved. Cancelling the dialog
            // cancels the close as well.
            if (!mRoot->ModeReadOnly() && !ExecuteSaveDialog(newFileName))
                return false;
            break;
        default:
            break;
        }
    }
    FreeQuickInstantSearch();
    // This waits for the cover threads to end, so none of them is still running during the save.
    CleanupDownloadCoverThreads(true);
    FreeAutoSync();
    if (!mRoot)
        return true;
    if (named || !newFileName.isEmpty()) {
        if (!SaveOnClose(newFileName)) {
            // Put back what the close stopped; the cover downloads are gone.
            CreateQuickInstantSearch();
            StartAutosync();
            return false;
        }
        // Reached when the close goes ahead. A cancelled close returns earlier and keeps its lock
        // registration.
        CloseOwnLockFile();
        return true;
    }
    return true;
}

// Saves the open collection on close. A failed save asks the user: retry,
// close without saving, or cancel the close; unsaved work is never dropped
// because a save failed.
bool TfmMainBase::SaveOnClose(const QString& newFileName)
{
    // Each Retry runs the whole save again, to the same name. The loop ends with a successful save
    // or another answer.
    for (;;) {
        // Stays true for a demo collection without a new name, which is then treated as done
        // without writing anything.
        bool saved = true;
        if (!newFileName.isEmpty())
            saved = SaveDatabaseAs(newFileName);
        else if (!IsDemoDatabase())
            saved = SaveDatabase();
        if (saved)
            return true;
        // With nobody there to answer, a question would hold up the end of the session. The
        // failure is logged and the close goes on.
        if (mUnattendedClose) {
            LogMessage(QStringLiteral("The collection could not be saved while the session ended"), false, kLogError,
                       CurrentLogLevel());
            return true;
        }
        switch (AskSaveFailedOnClose()) {
        case TSaveFailedChoice::Retry:
            continue;
        case TSaveFailedChoice::CloseWithoutSaving:
            return true;
        case TSaveFailedChoice::Cancel:
            return false;
        }
    }
}

// The lock registration released on exit is the one of the open collection,
// whatever the settings name as the current file.
void TfmMainBase::CloseOwnLockFile()
{
    if (mRoot && !mRoot->FileName().isEmpty())
        CloseLockFile(*mRoot, mRoot->FileName());
}

void TfmMainBase::FormClose()
{
    LogStep(QStringLiteral("TfmMainBase - formclose"));
    mClosing = true;
    // The widths are stored before the list is marked as not valid and events are switched off.
    SaveColumnWidths();
    mListValid = false;
    mIgnoreEvents = true;
    // The settings are saved with this bar visible, whichever view was open at the time.
    if (QToolBar* thumb = Bar(QStringLiteral("Thumb")))
        thumb->setVisible(true);
    SaveMainSettings();
    LogStep(QStringLiteral("TfmMainBase - formclose - free scanner"));
    LogStep(QStringLiteral("TfmMainBase - formclose - done"));
}

// Frees what FormCreate and later steps made, once. The order runs from what calls into the
// window, through what still writes settings, to the root and at last the settings themselves.
void TfmMainBase::FormDestroy()
{
    if (mDestroyed || !mCreated)
        return;
    mDestroyed = true;
    LogStep(QStringLiteral("TfmMainBase - formdestroy"));
    // The phone client goes with the window that made it; the app goes back
    // to its queue.
    if (mOwnPhoneScanner) {
        // The global pointer is cleared before the object goes, and just when it still points to
        // this one, so a client set by somebody else stays in use.
        if (GlobalPhoneScanner() == mOwnPhoneScanner.get())
            SetGlobalPhoneScanner(nullptr);
        if (mPhoneScanner == mOwnPhoneScanner.get())
            mPhoneScanner = nullptr;
        mOwnPhoneScanner.reset();
    }
    // A background sync ends before anything it reaches goes.
    TfmMainBase::FreeAutoSync();
    EndIdleVersionCheck();
    // Backup copies still under way report through the settings and enter
    // the collection's backup index: both must still be there.
    WaitForBackgroundCopies();
    // No event reaches the window through the application filter from here on.
    mApplicationEvents.reset();
    // The callbacks of these three hold this window's pointer. They are removed before the objects
    // those callbacks would use.
    mSuspendResume.reset();
    mHotKey.reset();
    mKeyboardHook.reset();
    // The program's scanners go with the window that made them.
    if (mOwnScanner && GlobalScannerFacade() == mOwnScanner.get())
        SetGlobalScannerFacade(nullptr);
    // The page's browser goes first: its questions reach this window.
    delete mDetailsView;
    mDetailsView = nullptr;
    LogStep(QStringLiteral("TfmMainBase - formdestroy - templates - savesettings"));
    // Templates, filters and presets are saved while the root and the settings still exist; both
    // are released further down.
    if (mDetailsTemplates)
        mDetailsTemplates->SaveSettings();
    SaveFiltersAndPresets();
    mCurrentList.reset();
    mSingleFolderPreset.reset();
    mLookupItemNone.reset();
    // The module is a child of the window and would otherwise last until Qt deletes the children,
    // after the root has gone.
    delete mGlobal.data();
    LogStep(QStringLiteral("TfmMainBase - formdestroy - clear thumbcache"));
    LogStep(QStringLiteral("TfmMainBase - formdestroy - clear thumb view background"));
    LogStep(QStringLiteral("TfmMainBase - finalize root"));
    // The root goes after the lists and the lookup item that were made for it.
    FreeDatabaseRoot();
    LogStep(QStringLiteral("TfmMainBase - free updatelist"));
    // Logs "TfmMainBase - free prefs" and writes the settings.
    FreeGlobalPrefs();
}

// The global pointer is cleared first, so nobody can reach a deleted root through it. If another
// root has become the current one, it stays.
void TfmMainBase::FreeDatabaseRoot()
{
    if (CurrentRoot() == mRoot.get())
        SetCurrentRoot(nullptr);
    mRoot.reset();
}

void TfmMainBase::SaveFiltersAndPresets()
{
    if (TFilterManager* filters = FilterManager())
        filters->Save();
    if (TFieldListManager* presets = FieldListManager())
        presets->Save();
}

void TfmMainBase::LoadFiltersAndPresets()
{
    if (TFieldListManager* presets = FieldListManager())
        presets->Load();
    if (TFilterManager* filters = FilterManager())
        filters->Load();
}

// --- Later parts of the window, in their least form -----------------------

void TfmMainBase::AddDownloadCoverThread(QThread* thread)
{
    // The list holds guarded pointers: an entry turns null when its thread object is deleted
    // elsewhere. The list does not own the threads.
    mDownloadCoverThreads.emplace_back(thread);
}

// With all false, just ended and deleted threads are dropped and running ones stay. With true,
// running threads are stopped too, and the call blocks until each has ended, with no time limit.
void TfmMainBase::CleanupDownloadCoverThreads(bool all)
{
    std::erase_if(mDownloadCoverThreads, [all](const QPointer<QThread>& thread) {
        if (!thread)
            return true;
        if (!all && thread->isRunning())
            return false;
        // The interruption request reaches code that polls for it, and quit ends a thread's event
        // loop. For a thread that has finished, wait returns at once.
        thread->requestInterruption();
        thread->quit();
        thread->wait();
        return true;
    });
}

void TfmMainBase::SetCaption()
{
    UpdateWindowCaption();
}

// Tries the collection with ID -1 first, then the active one, then the default one. The collection
// filter is created from the result, so the ID has to be set before it.
void TfmMainBase::SelectCollection()
{
    if (!mRoot)
        return;
    TCollectionObject* collection = mRoot->CollectionList().FindByID(-1);
    if (!collection)
        collection = mRoot->ActiveCollection();
    if (!collection)
        collection = mRoot->DefaultCollection();
    mSelectedCollectionId = TCollectionObject::SafeID(collection);
    if (TFilterManager* filters = FilterManager())
        filters->CreateCollectionFilter(mListType, mSelectedCollectionId, 218);
}

// --- Questions ------------------------------------------------------------

int TfmMainBase::AskSaveNeverSavedCollection()
{
    return MessageBoxYesNoCancel(LangText(QStringLiteral("IDS_1"), QStringLiteral("This collection has not been saved "
                                                                                 "yet. Do you want to save it now?")),
                                 MB_ICONQUESTION);
}

// Writes to fileName just when the user confirms a name; on cancel or an empty name the caller's
// text is unchanged. The dialog starts in the data folder and suggests the current file name
// without its path.
bool TfmMainBase::ExecuteSaveDialog(QString& fileName)
{
    TFileDialogData dialog;
    dialog.mSave = true;
    dialog.mFilter = mSaveDialogFilter;
    dialog.mDefaultExt = mRoot ? mRoot->getFileExtension() : QString();
    dialog.mInitialDir = Prefs ? Prefs->DataFolder() : QString();
    dialog.mFileName = mRoot ? QFileInfo(mRoot->FileName()).fileName() : QString();
    if (!ExecuteFileDialog(dialog, this) || dialog.mFileName.isEmpty())
        return false;
    fileName = dialog.mFileName;
    return true;
}

// Works like the save dialog, with the same filter, but suggests no name and adds no default
// extension.
bool TfmMainBase::ExecuteOpenDialog(QString& fileName)
{
    TFileDialogData dialog;
    dialog.mFilter = mSaveDialogFilter;
    dialog.mInitialDir = Prefs ? Prefs->DataFolder() : QString();
    if (!ExecuteFileDialog(dialog, this) || dialog.mFileName.isEmpty())
        return false;
    fileName = dialog.mFileName;
    return true;
}

TSaveFailedChoice TfmMainBase::AskSaveFailedOnClose()
{
    QMessageBox box(QMessageBox::Warning, ProductInfo::kProductTitle,
                    LangText(QStringLiteral("strSaveFailedOnClose"),
                             QStringLiteral("The collection could not be saved. Your changes are not lost yet.")),
                    QMessageBox::NoButton, this);
    QPushButton* retry = box.addButton(LangText(QStringLiteral("strRetry"), QStringLiteral("&Retry")),
                                       QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(
        LangText(QStringLiteral("strCloseWithoutSaving"), QStringLiteral("Close &without saving")),
        QMessageBox::DestructiveRole);
    box.addButton(QMessageBox::Cancel);
    // Enter chooses Retry, so a hasty key press does not throw work away.
    box.setDefaultButton(retry);
    box.exec();
    if (box.clickedButton() == retry)
        return TSaveFailedChoice::Retry;
    if (box.clickedButton() == discard)
        return TSaveFailedChoice::CloseWithoutSaving;
    // Closing the box with Escape also ends here, so anything but a clear choice keeps the
    // collection open.
    return TSaveFailedChoice::Cancel;
}

bool TfmMainBase::AskGenerateThumbnails()
{
    // Any answer other than mrYes counts as no.
    return AskYesNo(FormatMessageText(SharedText(u"strkShr_GenerateThumbnails"))) == mrYes;
}
