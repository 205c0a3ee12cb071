#pragma once
// The product family's main window: what it creates and owns, the order of
// start-up (create, first show, the deferred layout message, the settings)
// and of shut-down (close question, close, destroy), the collection opened
// at start, saved, replaced and reopened while it runs, and the window's own
// settings and screen layouts in the settings store.
//
// The window is generic over the collection root: a product window derives
// from it, answers CreateDatabaseRoot, calls FormCreate last in its
// constructor and FormDestroy first in its destructor (so the virtual steps
// of both reach the product layer).
#include "services/BackgroundRequest.h"
#include "ui/edit/fDataItemBase.h"
#include "ui/main/ScreenLayouts.h"
#include "ui/main/cAutoSyncThread.h"
#include "ui/main/cDetailsPage.h"
#include "ui/main/cContextBar.h"
#include "ui/main/cStatistics.h"
#include "ui/common/cAppSkins.h"
#include "ui/common/cSizePanel.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QMainWindow>
#include <QPointer>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class QLabel;
class QCheckBox;
class QPushButton;
class QTimeZone;
class QToolButton;
class TAutoSyncThread;
class THttpClient;
class TDataFieldRefList;
class TKVXBackup;
class TKVXRoundedButton;
class TSlidePanel;
class TTesselUpdateList;
class QModelIndex;
class QSlider;
class QSplitter;
class QStackedWidget;
class QTabBar;
class QThread;
class QTimer;
class QMenu;
class QAction;
class QToolBar;
class QKeyEvent;
class QLineEdit;
class QMenu;
class QMouseEvent;
class TAppHotKey;
class TAlphabetBar;
class TCollectionObject;
class TDataField;
class TStatisticsChart;
class QMovie;
class QScrollBar;
class QToolButton;
class TAppKeyboardHook;
class TDataCheckFieldList;
class TDataItem;
class TDetailsBrowser;
class TTemplateList;
class TPhoneScannerClient;
class TiPhoneProcess;
class TScannerFacade;
class TXmlDocument;
class TXsltProcessor;
class TDataRefList;
class TSortFieldRefList;
class TFilter;
class TMainViews;
struct TInterfaceCommands;
struct TMainViewsHooks;
struct TInterfaceSnapshot;
class TGroupFieldRefList;
class TLookupItemNone;
class TQuickInstantSearch;
class TQuickSearchEdit;
class TApplicationEvents;
class TRootItem;
class TSizePanel;
class TSuspendResumeNotification;
class TWebBrowserControl;
class TdmGlobal;
struct THookedKey;

// The chart order of the statistics panel.
enum TChartSortMode { csCount = 0, csName = 1 };

// What the user chose after a failed save on close.
enum class TSaveFailedChoice { Retry, CloseWithoutSaving, Cancel };

class TfmMainBase : public QMainWindow {
    Q_OBJECT
public:
    explicit TfmMainBase(QWidget* parent = nullptr);
    ~TfmMainBase() override;

    // The collection root the window created; every view works on it.
    TRootItem* Root() const { return mRoot.get(); }

    // --- Lifecycle ---
    void FormCreate();
    void FormShow();
    // False when the window must stay open.
    bool FormCloseQuery();
    void FormClose();
    void FormDestroy();
    // Handler of the layout message that FormShow posts once.
    void LayoutInitialize();
    void ApplySettings();
    virtual void InitFileDialogStrings();

    // --- The collection at start and while running ---
    void SetDb();
    // The save's result; true (nothing written) for a read-only collection.
    virtual bool SaveDatabase();
    virtual void NewDatabase();
    // Replaces the open collection by the file; false when the file was
    // refused (the open collection stays open, locked and unchanged) or could
    // not be loaded (the open collection is loaded again).
    bool OpenDatabase(const QString& fileName);
    // The Open command after its dialog, and a file opened from the desktop:
    // a file this program cannot open is refused first, then a never-saved
    // collection gets the close's question before it makes way. False when
    // the file was not opened.
    bool OpenCollectionFile(const QString& fileName);
    // A file a later start handed over: opened as soon as the window is up
    // and no modal window runs (the latest one, when several came meanwhile).
    void OpenHandedOverFile(const QString& fileName);
    // The session is about to end (log-out, shut-down): the collection is
    // saved, a never-saved one under a new name in the documents folder.
    void CommitSessionData();
    // The Save As dialog and the save under the chosen name; true at once for
    // a read-only collection, false when the user cancels or the save fails.
    bool SaveDatabaseAs();
    // The save under a name chosen already (the first collection at start).
    bool SaveDatabaseAs(const QString& fileName);
    // "MyCollection.<ext>" in the folder, or the same name with 1, 2, 3... .
    static QString NewCollectionFileName(const QString& folder, const QString& extension);
    // The collection file among the program's arguments (without the program
    // itself): the first that is no option; null without one.
    static QString FileArgument(const QStringList& arguments);

    // --- Settings and screen layouts ---
    virtual void LoadMainSettings();
    virtual void SaveMainSettings();
    virtual void LoadScreenLayout();
    virtual void SaveScreenLayout();
    virtual int DefaultScreenLayout() const { return 3; }
    // Switches to a layout (the same one again changes nothing); with
    // refresh the folder tree and the list are built again.
    virtual void SwitchLayout(int layoutType, bool refresh);
    // Stores the panel sizes as shown into the current layout's record.
    void StoreCurrentLayout();
    // A window that shows the folder tree beside the list in a split of its
    // own (first the tree) answers it here: the layouts then keep the tree's
    // width from that split, not from the tree panel, which it hides.
    virtual QSplitter* FolderSplitter() const { return nullptr; }

    // --- State the settings and the lifecycle set ---
    int mListType = 2;
    int mTreeType = 2;
    int mGroupSortField = 1005;
    int mGroupColumnWidth = 150;
    int mGroupFieldPreset = -1;
    int mLastGroupFieldPreset = -1;
    int mSingleFolderPresetID = 10;
    int mColumnFieldPreset = -3;
    int mSortFieldPreset = -1;
    int mStatsGroupPreset = -1;
    int mStatsFieldID = -1;
    int mChartType = 1;
    TChartSortMode mChartSortMode = csCount;
    bool mChartView3D = true;
    QString mChartStyle = QStringLiteral("Rainbow");
    int mShelfLookIdx = 1;
    int mCollectionStatusFilterIndex = 0;
    bool mShowEmptyFolders = false;
    bool mShowAlphabetBar = true;
    int mScreenLayoutType = 3;
    TScreenLayouts mScreenLayouts{};
    bool mListValid = false;
    bool mIgnoreEvents = false;
    bool mTreeShowing = true;
    bool mTreeHasDynamicGroup = false;
    int mRightPanelWidth = 0;
    int mFilterSlideWidth = -1;
    int mClickedColumn = -1;
    int mHitColumnIdx = -1;
    int mHoverImage = -1;
    int mCurrentView = 0;
    bool mClosing = false;
    QTimer* mDeferredClose = nullptr;
    bool mActiveFilterEnabled = false;
    int mCurrentAlphabetSelection = 0;
    int mSelectedCollectionId = -1;
    QString mThumbViewDBFilename;

    // Widgets the lifecycle and the settings reach.
    QTabBar* tcMain = nullptr;
    QStackedWidget* pnViews = nullptr;
    QSlider* tbThumbSize = nullptr;
    QWidget* pnParent = nullptr;
    QWidget* pnExplorer = nullptr;
    TSizePanel* pnTree = nullptr;
    TSizePanel* pnInfo = nullptr;
    QWidget* pnList = nullptr;
    QAction* acShowEmptyFolders = nullptr;
    QAction* acShowAlphabetBar = nullptr;
    QAction* acListView = nullptr;
    QAction* acThumbnailView = nullptr;
    QAction* acCoverFlow = nullptr;
    QAction* acCardsView = nullptr;

    // A close nobody can answer (the session ends): the questions of the
    // close take their safe answers instead of waiting for the user.
    void SetUnattendedClose(bool value) { mUnattendedClose = value; }

    // The layout message was handled (it is posted once per start).
    int LayoutInitializeCount() const { return mLayoutInitializeCount; }
    bool HotKeyRegistered() const;
    bool KeyboardHookInstalled() const;
    bool QuickInstantSearchActive() const { return mQuickInstantSearchActive; }
    // The details page's browser (none until the details page is built).
    void SetDetailsBrowser(TWebBrowserControl* browser) { mDetailsBrowser = browser; }
    // How long the start waits for the details browser, in milliseconds.
    void SetDetailsBrowserTimeout(int milliseconds) { mDetailsBrowserTimeoutMs = milliseconds; }
    // Cover downloads still running; the close question frees them.
    void AddDownloadCoverThread(QThread* thread);
    int DownloadCoverThreadCount() const { return int(mDownloadCoverThreads.size()); }

    // The toolbars the bar layouts hold, by their old names.
    QToolBar* Bar(const QString& oldName) const;

    // --- Quick search ---
    // The box on the main bar, its field menu and its commands.
    TQuickSearchEdit* beQuickSearch = nullptr;
    QMenu* pmQuickSearchFields = nullptr;
    QAction* acQuickSearchDlg = nullptr;
    QAction* acClearQuickSearch = nullptr;
    QAction* acDoQuickSearch = nullptr;
    QAction* acQuickSearchFields = nullptr;
    // The type-ahead controller; none while the window closes.
    TQuickInstantSearch* QuickInstantSearch() const { return mQuickInstantSearch.get(); }
    // The field menu: all fields, the quick-search fields and the fitting
    // user-defined fields; a stored field that is gone falls back to all.
    virtual void InitQuickSearchFields();
    // Applies the text (empty: removes the quick search) and rebuilds the
    // views. Scanned barcodes come in here too.
    virtual void DoQuickSearch(const QString& text);
    // Sets the quick-search filter only.
    void ApplyQuickSearchFilter(const QString& text, int fieldID);
    // Clears filter and box; the views stay until their next rebuild.
    void ClearQuickSearch();
    void UpdateQuickSearchGUI();
    void UpdateQuickSearchNullString();
    virtual bool QuickSearchSuggestionsEnabled() const;
    // Jumps to the entry picked in the type-ahead popup.
    virtual void InstantSearchResultSelected();
    virtual void miQuickSearchFieldClick(QAction* sender);
    void acDoQuickSearchExecute();
    void acClearQuickSearchExecute();
    void acQuickSearchDlgExecute();
    void acQuickSearchFieldsExecute();
    void beQuickSearchKeyDown(QKeyEvent* event);
    void beQuickSearchKeyUp(QKeyEvent* event);
    void beQuickSearchMouseDown(QMouseEvent* event);
    void beQuickSearchMouseUp(QMouseEvent* event);
    // The search field in force: the chosen one for comics, all fields otherwise.
    int QuickSearchFieldForList() const;
    // A scanned barcode as the quick search takes it; the product may clean it.
    virtual QString NormalizeBarcode(const QString& text) const { return text; }
    // The popup's title and count widths for the field in force.
    int mQuickSearchTitleWidth = 250;
    int mQuickSearchCountWidth = 0;

    // --- Messages, application filter and timers ---
    // Local changes awaiting synchronisation and changes waiting in the cloud.
    int mNrLocalChanges = 0;
    int mNrCloudChanges = 0;
    bool mShowDownloadFromCloudMsg = true;
    // Flags other code sets; the application filter acts on them at the next event.
    bool mDoBlockSync = false;
    bool mNeedsRefresh = false;
    // The timers of the window (see CreateTimers for what each one drives).
    // (tiUpdateInfoPanel and tiScanner belong to the details page and the scanners.)
    QTimer* tiIncrementalSearch = nullptr;
    QTimer* tiEditIncSearch = nullptr;
    QTimer* tiExceptionMask = nullptr;
    QTimer* tiWebBrowserFocus = nullptr;
    QTimer* tiApplyFilterPanel = nullptr;
    QTimer* tiAutoSync = nullptr;
    QTimer* tiFolderFilter = nullptr;
    // The sync command of the File menu; its hint tells whether changes wait.
    QAction* cmdExportTessel = nullptr;
    void UpdateCloudSyncStatus(std::intptr_t wParam, std::intptr_t lParam);
    void UpdateOutOfSync(bool retrieve);
    // Blocks or unblocks the background sync; a block stops a running one.
    virtual void BlockSync(bool block, bool restart);
    bool SyncBlocked() const { return mSyncBlocked; }
    // The application filter's steps, in their order, for one event.
    bool ApplicationEventsMessage(QObject* receiver, QEvent* event);
    // Another window came to the front, or the main window again.
    void ActiveFormChange(QWidget* active);
    int RefreshCount() const { return mRefreshCount; }
    // --- Current item, captions and the state of the commands ---
    // The focused item of the view shown (a comic, or the data item of the
    // chosen folder); nil for none.
    virtual TDataItem* GetCurrentItem() const;
    // The current item, but nil while the list is being rebuilt and in the
    // list view with nothing selected there.
    virtual TDataItem* GetCurrentCollectionItem() const;
    // The item the details page shows (set by the interface update).
    TDataItem* DetailsItem() const { return mDetailsItem; }
    // "<title> - <collection>", marked when the collection is read-only.
    virtual void UpdateWindowCaption();
    // The selection pane and the count label of the multiple-selection bar.
    void UpdateSelectionStatus();
    // The filter pane's text for a filter and a collection-status index.
    QString GetFilterCaption(TFilter* filter, int statusIndex) const;
    QString GetItemNoun(int kind) const;
    virtual QString GetTotalText(int kind) const;
    virtual QString GetSelectionText(int kind) const;
    virtual void UpdateSelectionCountLabel();
    // Index in the current list of the first item whose first sort field
    // starts with the text; -1 for none.
    int FindItemByPrefix(const QString& text) const;
    // The list's check marks follow its selection (selection mode).
    void SyncChecksFromSelection();
    // What the interface update reads, and what it makes of it.
    virtual void FillInterfaceSnapshot(TInterfaceSnapshot& state) const;
    // Puts the states on the window's actions, menus, bars and buttons by
    // their object names; names without an object are skipped.
    void ApplyCommandStates(const TInterfaceCommands& commands);
    // Another folder chosen in the folder tree: its items become the list,
    // and the current comic stays selected when the folder holds it.
    void tvMainFocusedNodeChanged(const QModelIndex& current);
    // The form's keyboard handlers: true when the key was consumed.
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void FormKeyPress();
    // The list column the incremental search looks in (-1 none), chosen by
    // the last key press.
    int IncrementalSearchColumn() const { return mIncSearchColumn; }
    void HideMainMenus();
    void InitTemplateList();
    // The fixed pictures of the thumbnails by file path.
    virtual void LoadThumbCacheAssets();
    void AddThumbCacheImage(const QString& path);
    const QImage* ThumbCacheImage(const QString& path) const;
    int ThumbCacheCount() const { return int(mThumbCache.size()); }
    // Status panes of the window.
    QLabel* pnFilter = nullptr;
    QLabel* pnSelection = nullptr;
    QLabel* laDbTotal = nullptr;
    QLabel* laSelectionCount = nullptr;
    // --- Details page (fMainBaseDetails.cpp) ---
    // Asks for the page after a short wait, so a run of selection changes
    // builds one page. The page shows the item current when it is built: an
    // item named here may have been freed by then (deleted, collection
    // replaced), and while it exists it is the current one.
    void UpdateInfoPanel(TDataItem* item = nullptr);
    // The page of the item (nil: the empty page of the chosen look).
    QString BuildDetailsPage(TDataItem* item, bool formattedOutput, bool inlineScripts, bool isTemplate);
    TTemplateList& DetailsTemplates() const { return *mDetailsTemplates; }
    // Loads the templates of both folders and the chosen one's XSL.
    void InitDetailsTemplates(const QString& standardFolder, const QString& userFolder);
    // The template and look of a template menu entry (template index x 1000
    // + look index); the page follows.
    void SwitchDetailsTemplate(int tag);
    // The browser of the page; made with the first page shown.
    TDetailsBrowser* DetailsBrowser() const { return mDetailsView; }
    // Pages built for the panel since start (not for saving).
    int DetailsPageBuildCount() const { return mDetailsPageBuilds; }
    // The browser's question about a navigation: true lets it go on.
    bool DetailsNavigationRequested(const QUrl& url, TNavigationOrigin origin, bool mainFrame);
    // A file dropped on the page, at the screen point.
    void DetailsFileDropped(const QString& file, const QPoint& screenPoint);
    QTabBar* tcDetails = nullptr;
    QWidget* pnDetailsView = nullptr;
    QWidget* pnChart = nullptr;
    QTimer* tiUpdateInfoPanel = nullptr;
    QMenu* pmDetailsView = nullptr;
    QMenu* subDetailsViewTemplate = nullptr;

    // --- Barcode scanners (fMainBaseScanner.cpp) ---
    // The scanner facade and the phone app's client the window uses (not
    // owned; nil for none). The window makes a keyboard-wedge facade of its
    // own when none is set.
    void SetScannerFacade(TScannerFacade* scanner) { mScanner = scanner; }
    TScannerFacade* ScannerFacade() const { return mScanner; }
    void SetPhoneScannerClient(TPhoneScannerClient* client) { mPhoneScanner = client; }
    TPhoneScannerClient* PhoneScannerClient() const { return mPhoneScanner; }
    virtual void ActivateScannerInput();
    virtual void DeactivateScannerInput();
    // The facade's callback: the barcodes it holds.
    virtual void ScannerBarcodesReceived();
    void PhoneScannerBarcodeReceived();
    void PhoneScannerBuddiesChanged();
    // Connects the phone app straight to the quick search while the box
    // has the focus, else lets it queue its scans.
    virtual void BarcodeDirectMode(bool quickSearchFocused);
    void UpdateScannerCommand();
    bool DetectScanner(bool report);
    // The scanner kind's name ("None", "Flic", ... "Multiple").
    static QString ScannerTypeName(int type);
    QAction* cmdFindScanner = nullptr;
    // The phone-scanner button of the main bar: opens the app's sign-in window.
    QAction* btKVXScanner = nullptr;
    void btKVXScannerClick();
    QTimer* tiScanner = nullptr;

protected:
    // --- Product layer ---
    // Creates the product's collection root (the base stores it as the
    // program's current root).
    virtual std::unique_ptr<TRootItem> CreateDatabaseRoot() = 0;
    // Frees the root and clears the current-root pointer.
    virtual void FreeDatabaseRoot();
    virtual void InitFieldListManager();
    // The chart's field when none is stored.
    virtual int DefaultChartField() const { return -1; }
    // The main menu of the product (File, View... ); the base builds File.
    virtual void BuildMainMenu();
    // Makes the language of the settings active (a missing one falls back
    // to the first), before the collection is opened.
    virtual void ActivateStartLanguage() {}
    virtual bool IsDemoDatabase() const;
    // The collection file the program was started with: the first argument
    // that is no option; null without one.
    virtual QString StartFileArgument() const;

    // --- Questions (overridden by tests) ---
    // IDS_1 with Yes, No and Cancel: mrYes, mrNo or mrCancel.
    virtual int AskSaveNeverSavedCollection();
    // The save dialog: true with a file name when the user confirmed.
    virtual bool ExecuteSaveDialog(QString& fileName);
    virtual bool ExecuteOpenDialog(QString& fileName);
    virtual TSaveFailedChoice AskSaveFailedOnClose();
    // The question after a load whether to make the thumbnails anew.
    virtual bool AskGenerateThumbnails();

    // --- Folder tree, list and view state (built with the views) ---
    virtual void InitTree() {}
    virtual void ClearTree() {}
    virtual void RefreshCollectionTree() {}
    // Whether RefreshCollectionTree ends with the view state restored (the
    // list built again), so that a restore right after it would only build
    // the same list a second time.
    virtual bool CollectionTreeRefreshRestoresState() const { return false; }
    virtual void UpdateListViewColumns(int /*option*/) {}
    virtual void RebuildListFromTree() {}
    virtual void RefreshListTree() {}
    virtual void RefreshList() {}
    virtual void SaveState() {}
    virtual void RestoreState(TDataItem* /*item*/, bool /*select*/, bool /*rebuild*/) {}
    virtual void ClearState() {}
    virtual void LockState() {}
    virtual void UnlockState() {}
    virtual void SelectItem(TDataItem* /*item*/) {}
    virtual TDataItem* FirstListItem() const { return nullptr; }
    // How many items the main list holds now (for the log).
    virtual int ListItemCount() const { return 0; }
    virtual void ShowView(int view);
    virtual void BuildFolderPresetMenu() { BuildFolderMenu(); }
    // The single-field folder preset: its one field is mSingleFolderPresetID.
    void RebuildSingleFolderPreset();
    // Makes a folder choice active in the field-list manager (-4 the
    // single-field preset, -1 none, >= 0 a folder preset by index).
    virtual void ShowFolder(int choice);
    virtual void BuildColumnMenu() {}
    virtual void BuildSortMenu() {}
    virtual void SaveColumnWidths() {}
    virtual void SetCollectionStatusFilter(int index, bool store);

    // --- Later parts of the window (least forms) ---
    virtual void CreateQuickInstantSearch();
    virtual void FreeQuickInstantSearch();
    virtual void CleanupDownloadCoverThreads(bool all);
    virtual void FreeAutoSync();
    virtual void StopAutoSync();
    // A slow, silent start (after commands that changed the collection).
    virtual void StartAutosync();
    virtual void SetCaption();
    virtual void UpdateReadOnlyCommands();
    virtual void UpdateInterface();
    virtual void UpdateStatusBar();
    virtual void RefreshContextBars();
    virtual void CalcStats(int groupPreset, bool keepChartType, bool force);
    virtual void BuildFilterMenu();
    virtual void SelectCollection();
    virtual void RegenerateAllThumbnails() {}
    virtual void RepairOldVersionThumbnails(int /*dbVersionOld*/, int /*appVersionOld*/) {}
    // The Alt+F10 hot key and a key of a keyboard-wedge scanner.
    // (fMainBaseScanner.cpp)
    virtual void HotKeyPressed(int id);
    virtual bool ScannerKey(const THookedKey& key);
    // Before the computer sleeps (true) and after it woke (false).
    virtual void SuspendResume(bool suspending);

    // --- Details page: the product's and the later parts' answers ---
    virtual void TimedUpdateInfoPanel();
    // The quick search to mark in the page when it is the filter in force.
    virtual TFilter* QuickSearchHighlightFilter() const { return nullptr; }
    // A command a pseudo-address of the page asks for.
    virtual void RunDetailsAction(const TDetailsNavigation& navigation, const QString& imageSource);
    // Hands a document, folder or web address to the desktop; false when refused.
    virtual bool OpenDetailsDocument(const QString& target);
    virtual void ShowImagesPopup(TDataItem* /*item*/, const QString& /*file*/) {}
    virtual void ShowFullSizeImage(const QString& /*file*/, const QString& /*caption*/) {}
    virtual void EditRating(TDataItem* /*item*/) {}
    virtual void SearchCoverOnline(TDataItem* /*item*/) {}
    // The cover-drop handling (copy, link or ask).
    virtual void DropFrontCover(const QString& /*file*/, const QPoint& /*screenPoint*/, bool /*downloaded*/) {}
    // Shows the statistics tab (recounted when asked).
    virtual void ShowStatistics(bool recount);
    // Makes the browser of the page (a test may give a browser of its own).
    virtual TDetailsBrowser* CreateDetailsBrowser(QWidget* parent);

    // --- Barcode scanners: the product's and the later parts' answers ---
    // The add screen with the facade's barcodes (the product's).
    virtual void SearchBarcodeOnline() {}
    // The barcode into the quick-search box, then the quick search.
    virtual void SearchScannedBarcode(const QString& /*barcode*/) {}
    virtual void Beep();
    // The texts of a failed wedge scan and of the scanner questions.
    virtual void ShowScannerError(const QString& text);
    virtual bool AskFindScanner();
    virtual void ShowScannerInfo(const QString& text);
    virtual bool AskAutoActivateScanner(const QString& text);

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // A close while online work or a modal window's loop runs under this
    // window is put off: that work is cancelled, the modal windows are
    // rejected, and the close is made again once their loops have returned.
    bool DeferCloseWhileBusy();
public:
    // The level of the program's main event loop (1 while it runs; 0, the
    // default, where none runs): a loop above it is a modal window's.
    static void SetMainLoopLevel(int level);

protected:
    void keyPressEvent(QKeyEvent* event) override;

    // --- Views, texts and hooks of the interface update ---
    // The views of a product window; nil in a window without them.
    virtual TMainViews* MainViews() const { return nullptr; }
    // A text of the form's own language table; the English one without it.
    virtual QString FormText(const QString& key, const QString& english) const;
    // Connects the views' selection and hooks to the interface update; a
    // product window calls it once its views exist.
    void ConnectViewHooks();
    // An interface update after the events of a selection change are done.
    void ScheduleInterfaceUpdate();
    // Empty here and in the product layers.
    virtual void LanguageChangedHook() {}
    virtual void FirstIdleHook() {}
    void customEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

    // --- Quick search: what the views answer ---
    // The items of the main list as shown (sorted), nil without views.
    virtual const TDataRefList* MainListItems() const { return nullptr; }
    // Selects the folder of the pick-list value's id in the visible tree;
    // false when there is none.
    virtual bool SelectFolderOfValue(int /*id*/) { return false; }
    // The control of a view tab (list, thumbnails, cover flow, cards).
    virtual QWidget* ViewControl(int /*tab*/) const { return nullptr; }
    // Rebuilds folder tree and list for the quick search, in its order.
    virtual void RebuildForQuickSearch();
    // Refreshes the alphabet bar after a quick search.
    virtual void RefreshAlphabetBar();

    // --- Messages and timers: the later parts they reach ---
    virtual void MainListDataSourceChanged() {}
    // Ends the typed prefix of list and tree. Their own search already
    // starts afresh after the platform's typing interval.
    virtual void ResetIncrementalSearch() {}
    // True when the list's in-place editor took the reset (the timer stops).
    virtual bool ResetEditIncrementalSearch() { return false; }
    virtual void ApplyFilterPanel();
    virtual void WebBrowserFocusCheck() {}
    // The details page's widget (its children get the page's keys).
    virtual QWidget* DetailsPageWidget() const { return nullptr; }
    virtual void ShowDetailsMenu(const QPoint& /*globalPos*/) {}
    virtual void RefreshTemplate() {}
    virtual bool IsAutoSyncRunning() const { return mAutoSyncThread != nullptr; }
    // Save state, rebuild, statistics, interface, restore.
    virtual void DoRefresh();
    // Counts the local changes a sync would send.
    virtual int DetermineLocalSyncStatus();
    // The download question after a first sync; true on Yes.
    virtual bool AskDownloadFromCloud(const QString& text);
    virtual void RunCloudSync() {}
    // Whether a window in front pauses the background sync.
    virtual bool PausesSyncWhenActive(QWidget* window) const;

    // Writes a step of the lifecycle to the log at trace level.
    static void LogStep(const QString& text);

private:
    void CreateControls();
    void CreateToolBars();
    void StoreDesignedBars();
    void LoadBarLayout();
    void SaveBarLayout();
    void WaitForDetailsBrowser();
    // Saves the open collection, asking after a failure; false when the user
    // cancelled the close.
    bool SaveOnClose(const QString& newFileName);
    void CloseOwnLockFile();
    // False when the user keeps the open collection (a never-saved one
    // whose question was cancelled, or whose save was not done).
    bool MayReplaceCollection();
    // False, with the reason shown and logged, for a file the load would refuse.
    bool IsOpenableCollectionFile(const QString& fileName);
    void OpenPendingHandedOverFile();
    void CreateDetailsControls();
    void EnsureDetailsBrowser();
    // From memory, or from a file when the engine takes no page that large.
    void ShowPageInBrowser(const QString& page);
    void ShowDetailsTab();
    void FillDetailsTemplateMenu(QMenu* menu);
    void LoadDetailsStylesheet();
    void SetDetailsUserAgent();
    void CreateScannerControls();
    void StartWedgeScan();
    bool WedgeScanKey(const THookedKey& key);
    // Where a never-saved collection goes when nobody can choose a name (the
    // session ends); empty when there is nothing to write. Logs the choice.
    QString SessionEndFileName();
    void SaveFiltersAndPresets();
    void LoadFiltersAndPresets();
    TLayoutArea CurrentLayoutArea() const;
    QString BarSection(bool readOnly) const;

    std::unique_ptr<TRootItem> mRoot;
    QPointer<TdmGlobal> mGlobal;
    std::unique_ptr<TDataRefList> mCurrentList;
    std::unique_ptr<TGroupFieldRefList> mSingleFolderPreset;
    std::unique_ptr<TLookupItemNone> mLookupItemNone;
    std::vector<bool> mHotSpotState;
    std::unique_ptr<TAppHotKey> mHotKey;
    std::unique_ptr<TAppKeyboardHook> mKeyboardHook;
    std::unique_ptr<TSuspendResumeNotification> mSuspendResume;
    std::vector<QPointer<QThread>> mDownloadCoverThreads;
    TWebBrowserControl* mDetailsBrowser = nullptr;
    int mDetailsBrowserTimeoutMs = 10000;
    bool mQuickInstantSearchActive = false;
    bool mCreated = false;
    bool mShown = false;
    bool mLayoutInitialized = false;
    bool mDestroyed = false;
    int mLayoutInitializeCount = 0;
    QString mSaveDialogFilter;
    QString mApplicationTitle;
    bool mUnattendedClose = false;
    QString mHandedOverFile;
    QTimer* mHandOverRetry = nullptr;
    // Quick search and the message map.
    void CreateQuickSearchBox();
    void CreateTimers();
    bool HandleUserMessage(QEvent* event);
    void QuickSearchValidate();
    std::unique_ptr<TQuickInstantSearch> mQuickInstantSearch;
    std::unique_ptr<TApplicationEvents> mApplicationEvents;
    bool mSyncBlocked = false;
    int mRefreshCount = 0;
    bool mRefreshQueued = false;

    // Interface update and status panes.
    void CreateStatusPanes();
    TDataItem* mDetailsItem = nullptr;
    std::vector<std::pair<QString, QImage>> mThumbCache;
    int mIncSearchColumn = -1;
    bool mInterfaceUpdatePending = false;

    // ===== Item commands (fMainBaseItems.cpp) =====
    // Add, edit (stepping through the list), edit many at once, duplicate
    // and remove the collection's items. Each command saves the collection
    // once and rebuilds the views with the affected item selected.
public:
    QAction* acAddItem = nullptr;
    QAction* acEditItem = nullptr;
    QAction* acBatchEdit = nullptr;
    QAction* acDuplicateItem = nullptr;
    QAction* acRemoveItem = nullptr;
    QAction* acToggleEditMode = nullptr;

    void acAddItemExecute();
    virtual void acEditItemExecute();
    void acBatchEditExecute();
    void acDuplicateItemExecute();
    virtual void acRemoveItemExecute();
    // One edit cycle for the item (nil: only the bracketing steps).
    void EditItem(TDataItem* item);
    void DuplicateItem(TDataItem* item);
    void BatchEditItems(const TDataRefList& items);
    void RemoveItems(const TDataRefList& items);
    // Takes the item out of the collection, its lists and loans and frees it;
    // the cloud learns of the removal at the next sync.
    // After comics left the collection: the lists and views built again, the
    // state put back and sync unblocked.
    void EndListRebuild();
    // The same without touching the sync's blocking.
    void RebuildListViews();
    void RemoveFromCollection(TDataItem* item);
    // The items leave every list of the collection in one pass over each;
    // recorded for the sync unless the cloud removed them itself.
    void RemoveFromCollection(const std::vector<TDataItem*>& items, bool recordForSync = true);
    // Comics the cloud removed (a sync, on this thread): out of the views
    // before they are freed, then the views built again.
    void RemoveCloudRemovals(TRootItem* root, const std::vector<TDataItem*>& items);
    // The callback of the edit cycle (see TGetEditItemCallback).
    virtual void GetEditItem(TGetAction action, TDataItem*& item, bool& nextAllowed, bool& previousAllowed);
    // Every editable item of the current list, in list order.
    void GetEditableItems(TDataRefList& list);
    // The working copy takes the place of the item it was copied from.
    void CommitEditedCopy();
    bool InEditMode() const;
    void SetInEditMode(bool value);
    bool InSelectionMode() const;
    // The item the edit cycle re-selects at its end.
    TDataItem* LastEditedItem() const { return mLastEditedItem; }

protected:
    // The screen of the product's items; nil opens nothing.
    virtual TDataItemFormClass GetItemFormClass() { return {}; }
    virtual bool OpenItemForm(QWidget* owner, TDataItem* item, TItemEntryMode entryMode,
                              TDataCheckFieldList* checkFields, TIDSet& clearIDs);
    // What the commands need of the views; the product window answers them.
    virtual void GetSelectedItems(TDataRefList& list, bool mainOnly);
    virtual int GetSelectedCount() const { return 0; }
    // The items the list shows now, and whether they are main items (not stories).
    virtual TDataRefList* CurrentList() const;
    virtual bool ListShowsMainItems() const { return mListType == kListTypeMain; }
    // False while the current list may hold freed items: the views then
    // draw nothing from it.
    virtual void SetListValid(bool valid) { mListValid = valid; }
    virtual bool ReassignDataItem(TDataItem* /*oldItem*/, TDataItem* /*newItem*/) { return true; }
    // The focused row of the list view: its item (nil for a folder or none),
    // and the collapse of the main item's row it belongs to.
    virtual TDataItem* FocusedListItem() const { return nullptr; }
    virtual void CollapseFocusedMainRow() {}
    virtual void BeginViewsUpdate() {}
    virtual void EndViewsUpdate() {}
    virtual void RefreshItemImages(TDataItem* /*item*/) {}
    virtual void AfterEditRefresh() {}
    // The example collection's offer to start a collection of one's own.
    virtual void CheckDemoDatabase() {}
    // The product's steps once the window is first shown.
    virtual void ProductFormShow() {}
    virtual void ShowSyncHint() {}
    // The Yes/No questions of removing; true on Yes.
    virtual bool ConfirmItemRemoval(const QString& question);
    virtual bool ConfirmLoanedItemRemoval(TDataItem* item);
    // Applies the batch template to each item under a progress window.
    virtual void ApplyBatchTemplate(const TDataRefList& items, TDataItem* templateItem, const TIDSet& clearIDs,
                                    TDataCheckFieldList* checkFields);

private:
    void CreateItemCommands();
    void AddItemCommandsMenu();

    TDataItem* mEditItem = nullptr;
    std::unique_ptr<TDataItem> mEditItemCopy;
    TDataItem* mLastEditedItem = nullptr;
    int mEditItemIndex = -1;
    std::unique_ptr<TDataRefList> mEditItemList;
    bool mWasItemEdited = false;
    // ===== End of the item commands =====
    // Details page.
    // The program's template list (not owned).
    TTemplateList* mDetailsTemplates = nullptr;
    std::unique_ptr<TXmlDocument> mDetailsDocument;
    std::unique_ptr<TXsltProcessor> mDetailsProcessor;
    QString mDetailsStylesheetFile;
    TDetailsBrowser* mDetailsView = nullptr;
    // Only compared, never followed: the item may be gone.
    const TDataItem* mLastSelected = nullptr;
    bool mIgnoreStatsChange = false;
    int mDetailsPageBuilds = 0;

    // Barcode scanners.
    std::unique_ptr<TScannerFacade> mOwnScanner;
    TScannerFacade* mScanner = nullptr;
    TPhoneScannerClient* mPhoneScanner = nullptr;
    // The phone client's connection the quick search made (-1: none).
    int mPhoneConnection = -1;
    // The phone client the window made when the program had none.
    std::unique_ptr<TPhoneScannerClient> mOwnPhoneScanner;
    // The last key the keyboard hook saw (Alt, then F10, starts a scan).
    int mLastHookKey = 0;

    // ===== Collection commands (fMainDatabase.cpp, fMainFolderPresets.cpp,
    // fMainFilterPanel.cpp, fMainFirstIdle.cpp, fMainSelection.cpp,
    // fMainOnlineUpdates.cpp) =====
public:
    // --- Database commands ---
    QAction* acImportOtherCollection = nullptr;
    QAction* acAssignIndex = nullptr;
    QAction* acNewReassignSortFields = nullptr;
    QAction* acFixAddedDates = nullptr;
    QMenu* subRestoreDB = nullptr;
    void acOpenExecute();
    // Does nothing for a read-only collection; asks before overwriting a file.
    void acSaveAsExecute();
    void acExitExecute();
    void acImportOtherCollectionExecute();
    void acAssignIndexExecute();
    void acNewReassignSortFieldsExecute();
    void miReassignSortFieldMenuItemClick(int index);
    void acFixAddedDatesExecute();
    // Fills the Restore Database menu with the open collection's backups.
    void subRestoreDBClick();
    // Opens the restored copy of the backup; the open file stays as it is.
    bool miRestoreDBMenuClick(const QString& backupFileName);
    // Numbers the main items 1..n in the re-assign sort order, then saves.
    void ReassignIndices();
    // A local date and time in the hour a daylight-saving change skips,
    // moved on by that gap's length; any other time unchanged.
    static TDateTime FixSkippedLocalTime(TDateTime value, const QTimeZone& zone);
    // How many dates acFixAddedDatesExecute moved last time.
    int FixedAddedDateCount() const { return mFixedAddedDates; }

    // --- Folder presets and the folder menu ---
    QMenu* pmFolders = nullptr;
    QMenu* subFolders = nullptr;
    QAction* acFolderFields = nullptr;
    QAction* acShowFolders = nullptr;
    QAction* acFolders = nullptr;
    QAction* acEditCurrentFolderFields = nullptr;
    QAction* acClearFolderSearch = nullptr;
    QToolButton* btFolders = nullptr;
    QToolButton* btManageList = nullptr;
    QLineEdit* beFolderSearch = nullptr;
    void ShowFolderPreset(int choice);
    virtual void BuildFolderMenu();
    virtual void UpdateFolderLabel();
    void ResyncFolderPreset();
    void UpdateFolderSearchNullString();
    void AdjustFolderTreeColumns();
    bool RootHasFolderLevels() const;
    virtual void acFolderFieldsExecute();
    virtual void acShowFoldersExecute();
    void acFoldersExecute();
    void acClearFolderSearchExecute();
    virtual void miFolderPresetClick(int choice);
    virtual void miFolderSetEditClick(int index);
    virtual void miFolderSetRemoveClick(int index);
    void acSetFolderExecute(int fieldId);
    virtual void SetDefaultFolderChoice();
    void pnFoldersClick(const QPoint& globalPos);
    // The single-field preset (one field, named after it).
    TGroupFieldRefList* SingleFolderPreset() const { return mSingleFolderPreset.get(); }

    // --- Filter panel and the filter menu ---
    TSlidePanel* pnFilterSlide = nullptr;
    TKVXRoundedButton* btCollectionStatAll = nullptr;
    TKVXRoundedButton* btCollectionStatCollection = nullptr;
    TKVXRoundedButton* btCollectionStatWishList = nullptr;
    QSlider* tbRating = nullptr;
    QSlider* tbRatingStarSlider = nullptr;
    QLabel* laRatingRange = nullptr;
    QCheckBox* ckKeepFilterPanelActive = nullptr;
    QPushButton* btClearFilters = nullptr;
    QToolButton* btOpenCloseFilterPanel = nullptr;
    QMenu* cmdEditFilter = nullptr;
    QString FilterPanelIconPath() const { return mFilterPanelIcon; }
    virtual void ApplyFilters();
    virtual void ScheduleApplyFilterPanel();
    virtual void ClearFilterPanel();
    virtual void InitFilterPanel();
    virtual void ResetFilterPanelControls();
    virtual void LoadFilterPanelSettings();
    virtual void SaveFilterPanelSettings();
    virtual void UpdateRatingRangeLabel();
    virtual void AddProductFilterConditions() {}
    void UpdateFilterPanelButton();
    void RememberRightPanelWidth();
    void btFilterPanelClick();
    void btClearFiltersClick();
    void btOpenCloseFilterPanelClick();
    void btFoldersClick(const QPoint& globalPos);
    // The filter panel's filters count (open, or kept active).
    bool FilterPanelInForce() const;
    // The status index of the panel's buttons: 0 All, 6 Collection, 7 Wish List.
    int FilterPanelStatusIndex() const;
    // The statuses a status-filter index admits, one bit per status.
    static quint8 CollectionStatusSet(int index);
    quint8 CollectionStatusFilter() const { return mCollectionStatusFilter; }
    void miFilterClick(int tag);
    int ApplyFiltersCount() const { return mApplyFiltersCount; }

    // --- First idle, version check and the background sync ---
    QLabel* pnAutoSync = nullptr;
    QLabel* ivLoadingThumb = nullptr;
    QAction* acVersionCheck = nullptr;
    void OnFirstIdle();
    virtual void DoFirstIdle();
    void acVersionCheckExecute();
    // Whether the periodic update check is due today.
    static bool UpdateCheckDue(TDateTime now, TDateTime lastCheck, int nrDays);
    void StartAutosync(bool fast, bool silent);
    bool IsAutoSyncStopping() const { return mAutoSyncStopping; }
    TAutoSyncThread* AutoSyncThread() const { return mAutoSyncThread.get(); }
    QWidget* FocusedSyncControl() const { return mFocusedSyncControl; }
    void AutoSyncStarted();
    void AutoSyncFinished(bool localDBChanged, int autoSyncTime);
    virtual void PrepareSyncProcess(TAutoSyncThread& thread);
    std::vector<QPointer<QThread>>& GetDownloadCoverThreadList() { return mDownloadCoverThreads; }
    // Write the cover; false when writing failed (the item keeps its old one).
    bool FrontCoverDownloaded(const QByteArray& bytes, int itemId);
    bool BackCoverDownloaded(const QByteArray& bytes, int itemId);
    // The longest timer interval a server's sync time may set, in seconds.
    static constexpr int kMaxAutoSyncSeconds = 24 * 60 * 60;

    // --- Selection, cover search and other commands ---
    void acSelectAllExecute();
    virtual void ActivateSelection();
    virtual bool ShowSelectedItem();
    virtual bool GoUp();
    void acUpExecute() { GoUp(); }
    virtual void EditSelection();
    virtual bool IsCheckColumnHit() const { return false; }
    bool HasFolders() const { return mGroupFieldPreset >= 0 || mGroupFieldPreset == -4; }
    virtual QString GetFindCoverCaption() const;
    void SearchCover(const QString& caption);
    void RepairThumbnails();
    // Every selected main item (folders give the items below) gets the status.
    void MoveSelectionToStatus(TCollectionStatus status);
    void cmdToNotInCollectionClick() { MoveSelectionToStatus(csNotInCollection); }
    void cmdToWishClick() { MoveSelectionToStatus(csWanted); }
    void cmdToHaveClick() { MoveSelectionToStatus(csInCollection); }
    void cmdToForSaleClick() { MoveSelectionToStatus(csForSale); }
    void cmdToOnOrderClick() { MoveSelectionToStatus(csOnOrder); }
    void cmdToSoldClick() { MoveSelectionToStatus(csSold); }
    void cmdResetLockFileClick();
    void cmdRefreshLanguageClick();
    void cmdRemoveCurrentItemClick();
    void cmdDeleteOrphanedImagesClick();
    void cmdSortSetsClick();
    void cmdSynciPhoneClick();
    void acManualExecute();
    void acGettingStartedExecute();
    void UpdateCountToolbarWidth();
    void pnTreeResize();
    // Index in the list of the first selected item; -1 when nothing is selected.
    int IndexOfFirstSelected(const TDataRefList& list);
    void btContextMoreClick();
    void btMultipleContextMoreClick();
    void btQuickSearchFieldsMouseUp(const QPoint& globalPos);
    // The side panels' size rules.
    void pnTreeConstrainedResize();
    void pnInfoResize();
    void pnInfoHotSpotClick();
    void pnMultipleContextResize();

    // The pattern's "%d" and "%s" places filled left to right.
    static QString FormatPlaces(const QString& pattern, const QStringList& values);

    // --- Updating items from the online database ---
    // The update list of the run in progress; nil between runs.
    TTesselUpdateList* mUpdateList = nullptr;
    virtual void RunUpdateFromOnline();
    bool ConfirmDownloadSettings();
    void GetItemsForUpdate(TDataRefList& list);
    void UpdateItem(TDataItem* item, std::unique_ptr<TTesselUpdateList> updateList, bool matchUnlinked);
    void UpdateItems(const TDataRefList& items, std::unique_ptr<TTesselUpdateList> updateList, bool matchUnlinked);
    virtual void FillUpdateList(const TDataRefList& items, TDataRefList* unlinked, TTesselUpdateList& updateList,
                                bool includeAll);
    virtual void MatchUnlinkedItems(const TDataRefList& items, TDataItem*& selectItem);
    virtual void ShowUpdateReport(const QString& text);
    QString FormatItemsUpdated() const;
    void ReportUpdateResult(TTesselUpdateList& updateList);
    virtual void UnlinkItems(const TDataRefList& list);

protected:
    // --- The windows and questions of these commands (tests answer them) ---
    void CreateCollectionCommands();
    virtual bool AskOverwriteFile(const QString& fileName);
    virtual bool AskContinue();
    virtual bool AskYesNoQuestion(const QString& text);
    virtual bool ImportOtherCollection(const QString& fileName);
    virtual bool OpenSelectFields(TDataFieldRefList* preset, const QString& extraTitle, bool titleFlag);
    virtual bool OpenManagePresets();
    virtual int OpenFilterEditor();
    virtual int OpenVersionCheck(bool outdated);
    // Asks the version source whether a newer version or build exists.
    virtual bool NewerVersionAvailable() const;
    // The first idle's check: the version source is asked on a worker, so
    // input never waits for it; the question follows when the answer is in.
    virtual void StartIdleVersionCheck();
    void EndIdleVersionCheck();
    virtual void CheckOverdueLoans() {}
    // The restore's copy beside the collection: its name, empty on failure.
    virtual QString RestoreBackupCopy(const QString& backupFileName);
    virtual QString OpenImageSearch(TDataItem* item, const QString& caption);
    virtual bool OpenOrphanedImages();
    virtual void OpenPhoneExport(const TDataRefList* items);
    // The change report of a phone update: false when closed without OK.
    bool ReportPhoneExport(TiPhoneProcess& process, bool& goingOn, bool& force);
    virtual void ShowHelpTopic(const QString& topic);
    virtual bool OpenDownloadSettings() { return true; }
    virtual void RunUpdateCommand() {}
    // The background sync's thread; nil where no sync is built in.
    virtual std::unique_ptr<TAutoSyncThread> CreateAutoSyncThread(bool syncChanges, bool fast, bool silent);
    virtual bool SyncAccountSignedIn() const;
    // The main window is the active window (the sync starts only then).
    virtual bool IsActiveMainForm() const;
    virtual void GetSelectedItemsWithChildren(TDataRefList& list) { GetSelectedItems(list, true); }
    // The product's filter-panel conditions (the comic read-it buttons).
    virtual void AddFilterPanelProductFilters() {}
    // Folder tree and list built again, the view state kept.
    void RefreshCollectionViews();

private:
    void CreateFolderControls();
    void CreateFilterPanel();
    void AddRestoreEntry(const TKVXBackup& backup);
    bool WriteDownloadedCover(const QByteArray& bytes, int itemId, bool front);
    void StopSyncTimer();
    void FollowAutoSyncSetting();
    std::unique_ptr<TAutoSyncThread> mAutoSyncThread;
    // Threads whose finish callback dropped them: freed once they have ended.
    std::vector<std::unique_ptr<TAutoSyncThread>> mEndedSyncThreads;
    QPointer<QWidget> mFocusedSyncControl;
    bool mAutoSyncStopping = false;
    bool mFirstIdleDone = false;
    TBackgroundRequest mVersionCheck;
    quint8 mCollectionStatusFilter = 0x7F;
    int mFixedAddedDates = 0;
    int mApplyFiltersCount = 0;
    QString mFilterPanelIcon;
    // ===== End of the collection commands =====
    // ===== Arranging the window: panel layouts (fMainLayouts.cpp), view
    // commands, alphabet and context bars, language (fMainViews.cpp),
    // statistics (fMainStatistics.cpp), looks (fMainSkins.cpp) and
    // collection tabs (fMainTabs.cpp) =====
public:
    // The three arranged panels.
    enum TLayoutPanel { lpTree = 0, lpInfo = 1, lpList = 2 };
    // Arranges the panels for the layout; the image index of its command
    // (-1 outside 0..6).
    virtual int ReOrganizePanels(int type);
    // Stores the panel sizes as shown into the current layout's record.
    virtual void SaveLayoutSizes();
    void ApplyLayoutSizes(int type);
    void ApplyPanelSize(int width, int height, bool closed, TLayoutPanel panel);
    // Width and height of a panel; a collapsed panel answers its open size
    // along its sizing direction.
    QSize GetPanelSize(TLayoutPanel panel) const;
    TPanelAlign PanelAlign(TLayoutPanel panel) const { return mPanelAlign[panel]; }
    bool PanelClosed(TLayoutPanel panel) const;
    // Collapses a panel (keeping its open size) or opens it at that size.
    void SetPanelClosed(TLayoutPanel panel, bool closed);
    QWidget* LayoutPanelWidget(TLayoutPanel panel) const;
    // The splitter holding the panel and the one holding the other two.
    QSplitter* ParentSplitter() const { return mParentSplit; }
    QSplitter* BottomSplitter() const;
    // The filter panel's slide beside the bottom panels: its begin and end
    // of collapsing and expanding (the slide's width when it happens).
    void FilterSlideBeginCollapse(int slideWidth);
    void FilterSlideBeginExpand();
    void FilterSlideCollapsed();
    void FilterSlideExpanded(int slideWidth);
    // The layout commands (type order) and the layout menu.
    QAction* LayoutCommand(int type) const;
    QMenu* pmLayout = nullptr;
    QToolButton* btLayout = nullptr;
    int LayoutImageIndex() const { return mLayoutImage; }
    // The layout's picture, drawn from its arrangement.
    static QIcon LayoutIcon(int type);

    // --- Views, filter switch, empty folders ---
    void acListViewExecute() { SwitchViewTab(0); }
    void acThumbnailViewExecute() { SwitchViewTab(1); }
    void acCoverFlowExecute() { SwitchViewTab(2); }
    void acCardsViewExecute() { SwitchViewTab(3); }
    void SwitchViewTab(int tab);
    void acEnableFilterExecute();
    void acShowEmptyFoldersExecute();
    QAction* acEnableFilter = nullptr;
    QAction* acResetToolbar = nullptr;

    // --- Alphabet bar ---
    TAlphabetBar* pnAlphabetBar = nullptr;
    QMenu* pmAlphabetBarMenu = nullptr;
    void BuildAlphabetBar();
    void UpdateAlphabetBar();
    void SetAlphabetBarVisible(bool visible);
    void LayoutAlphabetBar();
    virtual bool IsFirstLetterField(int fieldID) const;
    void acShowAlphabetBarExecute();
    // A letter of the bar (0 all, 35 "#", 65..90 'A'..'Z') was clicked.
    virtual void OnAlphabetLetterClick(int code);

    // --- Context bars ---
    QWidget* pnContext = nullptr;
    QToolBar* bcContext = nullptr;
    QToolButton* btContextMore = nullptr;
    QMenu* pmContextMore = nullptr;
    QWidget* pnMultipleContext = nullptr;
    QToolBar* bcMultipleContext = nullptr;
    QToolButton* btMultipleContextMore = nullptr;
    QMenu* pmMultipleContextMore = nullptr;
    virtual void FillCurrentItemBar();
    virtual void FillMultipleSelectionBar();
    virtual void UpdateCurrentItemButtons();
    virtual void UpdateContextBar(bool relayout);
    virtual void UpdateMultipleContextBar(bool relayout);
    // Keeps on the bar what fits beside the used width, the rest in the
    // more menu; the more button shows when the menu has entries.
    void FitBarIntoPanel(QToolBar* bar, QMenu* moreMenu);
    void AddBarButton(QToolBar* bar, QAction* button);
    bool SetBarButtonShown(QToolBar* bar, QAction* button, bool shown);
    void acResetToolbarExecute();

    // --- Language ---
    void BuildLanguageMenu();
    virtual void SetLanguage(int index);
    QMenu* subLanguage = nullptr;

    // --- Card view and thumbnail hooks ---
    void UpdateCardScrollBar();
    void GetCardGridMetrics(int& cardsPerRow, int& rowsPerPage) const;
    QScrollBar* sbCards = nullptr;
    int mCardScrollPos = 0;
    virtual int ThumbHeightForSliderPosition() const;
    virtual int ThumbRowGap() const;
    virtual void LoadCapitalisationWords() {}
    virtual void LoadSortTitleWords();
    virtual void ListRefreshedHook() {}
    virtual bool CanRefreshDetails() const { return true; }

    // --- Statistics panel ---
    TStatisticsChart* chMain = nullptr;
    QMenu* pmStatsFolders = nullptr;
    QMenu* subStatsFolders = nullptr;
    QMenu* subChartStyles = nullptr;
    QAction* acPieChart = nullptr;
    QAction* acBarChart = nullptr;
    QAction* acOrderCount = nullptr;
    QAction* acOrderName = nullptr;
    QAction* acView3D = nullptr;
    QToolButton* btLockToCurrentView = nullptr;
    void UpdateStats();
    virtual int CountStatsField(TDataField* field);
    virtual QString GetChartTitle(const QString& fieldName) const;
    virtual void BuildStatsGroupMenu();
    void BuildChartStyleMenu();
    void SetChartStyle(const QString& name);
    void UpdateChartScrollBar();
    // A value of the chart was clicked: its folder is selected.
    void chMainClickSeries(int valueId);
    void btLockToCurrentViewClick();
    void miStatsMenuClick(int fieldID);
    // What the last count found (for the chart's owner and the tests).
    const TStatsResult& StatsResult() const { return mStatsResult; }
    int StatsCountRuns() const { return mStatsCountRuns; }
    // The chart's part of a folder choice.
    void ShowFolderChart(int choice);

    // --- Skins, fonts and shelf looks ---
    virtual void SetSkin();
    virtual void ApplyCardStyles();
    virtual void ApplyListStyles();
    virtual void ApplyFonts();
    void cmdSkinKVXDarkClick();
    void cmdSkinKVXLightClick();
    void cmdSkinNoneClick();
    void cmdDecreaseFontSizeClick();
    void cmdResetFontSizeClick();
    void BuildShelfLookMenu();
    void SetShelfLook(int index);
    static QString ShelfLookFile(int index);
    QMenu* subShelfLooks = nullptr;
    // The shelf wallpaper as loaded and the thumbnail height it was scaled for.
    QPixmap mThumbBitmap;
    int mThumbHeight = 0;
    QPixmap mChartBackground;
    QMovie* mLoadingMovie = nullptr;
    TImageList mSmallIcons, mLargeIcons, mListTabIcons, mDetailsTabIcons, mCollectionTabIcons;
    QPixmap mMorePicture;
    int SetSkinCount() const { return mSetSkinCount; }

    // A shelf look without rebuilding the views (the start builds them anyway).
    void ApplyShelfLook(int index);

    // --- Collection tabs ---
    QTabBar* tcCollection = nullptr;
    QToolButton* btNewCollectionTab = nullptr;
    QMenu* pnCollectionBar = nullptr;
    QMenu* cmdChangeCollection = nullptr;
    QAction* cmdEditCollection = nullptr;
    QAction* cmdRemoveCollection = nullptr;
    QAction* cmdManageCollections = nullptr;
    TCollectionObject* mEditCollection = nullptr;
    void RefreshCollectionTabs();
    void BuildCollectionTabs();
    void BuildMoveToCollectionMenu();
    void SwitchCollection(int collectionId);
    void SetCollectionFilter(int collectionId);
    void ApplyCollectionFilter();
    void MoveSelectionToCollection(QAction* button);
    // Asks, then gives the items to the collection; true when they moved.
    bool MoveItemsToCollection(const std::vector<TDataItem*>& items, TCollectionObject* target);
    // The collection of the tab at a point of the tab bar, if any.
    TCollectionObject* CollectionOfTabAt(const QPoint& position) const;
    void tcCollectionMouseUp(Qt::MouseButton button, const QPoint& position);
    void tcCollectionNewTabButtonClick();
    void tcCollectionTabEndDrag(int from, int to);
    void cmdRemoveCollectionClick();

protected:
    // The collection dialogs (tests answer in their place): add a
    // collection (true when one was added at the end of the list), remove
    // one, edit one, manage them all.
    virtual bool OpenCollectionDialog(const QString& title, TCollectionObject* collection);
    virtual bool OpenCollectionRemoveDialog(TCollectionObject* collection);
    // True when the collections were changed.
    virtual bool OpenManageCollections();
    virtual bool ConfirmCollectionMove(const QString& question);
    virtual void PopupCollectionMenu(const QPoint& globalPos);
    // The folder of a pick-list value in the visible tree.
    virtual bool SelectStatsFolder(int valueId) { return SelectFolderOfValue(valueId); }

private:
    void CreateArrangeControls();
    // The arrangement the loaded settings ask for (layout initialisation).
    void InitArrangement();
    void ConnectArrangeHooks(TMainViewsHooks& hooks);
    void CreateLayoutControls();
    void CreateViewCommands();
    void CreateContextBars();
    void CreateStatisticsControls();
    void CreateCollectionTabs();
    void PlacePanel(QSplitter* splitter, QWidget* panel, bool first);
    void SetSplitSize(TLayoutPanel panel, int size);
    void TrackSplitter(QSplitter* splitter);
    void PaintContextPanels();
    QSplitter* mParentSplit = nullptr;
    QSplitter* mOwnBottomSplit = nullptr;
    QWidget* mLayoutTree = nullptr;
    QWidget* mLayoutList = nullptr;
    TPanelAlign mPanelAlign[3] = {TPanelAlign::alLeft, TPanelAlign::alRight, TPanelAlign::alClient};
    bool mPanelClosed[3] = {false, false, false};
    int mPanelOpenSize[3] = {0, 0, 0};
    int mLayoutImage = -1;
    QAction* mLayoutCommands[kScreenLayoutCount] = {};
    TStatsCounter mStatsCounter;
    TStatsResult mStatsResult;
    TContextBarFitter mCurrentBarFit;
    TContextBarFitter mMultipleBarFit;
    int mStatsCountRuns = 0;
    int mSetSkinCount = 0;
    bool mArranging = false;
    // ===== The sort order in force, for the export and print dialogs =====
public:
    // The current sort fields of the list type in the main window; nil
    // without views.
    virtual TSortFieldRefList* CurrentSortFieldList(int /*listType*/) const { return nullptr; }
    // "<folder><base>.<extension>", or the same with 1, 2, 3... while taken.
    static QString NumberedCollectionFileName(const QString& folder, const QString& base, const QString& extension);
};
