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
#include "ui/main/ScreenLayouts.h"

#include <QMainWindow>
#include <QPointer>
#include <memory>
#include <vector>

class QSlider;
class QSplitter;
class QStackedWidget;
class QTabBar;
class QThread;
class QTimer;
class QToolBar;
class TAppHotKey;
class TAppKeyboardHook;
class TDataItem;
class TDataRefList;
class TGroupFieldRefList;
class TLookupItemNone;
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
    // Least of the screen-layout switch: puts the layout's sizes on the panels.
    void SwitchLayout(int layoutType, int option);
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
    virtual void BuildFolderPresetMenu() {}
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
    virtual void FreeAutoSync() {}
    virtual void StopAutoSync() {}
    virtual void StartAutosync() {}
    virtual void SetCaption();
    virtual void UpdateReadOnlyCommands();
    virtual void UpdateInterface() {}
    virtual void UpdateStatusBar() {}
    virtual void UpdateInfoPanel() {}
    virtual void RefreshContextBars() {}
    virtual void CalcStats(int /*groupPreset*/, bool /*a*/, bool /*b*/) {}
    virtual void BuildFilterMenu() {}
    virtual void InitQuickSearchFields() {}
    virtual void SelectCollection();
    virtual void RegenerateAllThumbnails() {}
    virtual void RepairOldVersionThumbnails(int /*dbVersionOld*/, int /*appVersionOld*/) {}
    // The Alt+F10 hot key and a key of a keyboard-wedge scanner.
    virtual void HotKeyPressed(int /*id*/) {}
    virtual bool ScannerKey(const THookedKey& /*key*/) { return false; }
    // Before the computer sleeps (true) and after it woke (false).
    virtual void SuspendResume(bool /*suspending*/) {}

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void customEvent(QEvent* event) override;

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
    // Where a never-saved collection goes when nobody can choose a name (the
    // session ends); empty when there is nothing to write. Logs the choice.
    QString SessionEndFileName();
    void SaveFiltersAndPresets();
    void LoadFiltersAndPresets();
    TLayoutArea CurrentLayoutArea() const;
    void ApplyFolderSplit(int treeWidth);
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
};
