#pragma once
// The product-neutral add screen: the user searches the online database,
// picks results from a two-level result list with covers, previews them
// and adds them to the collection (or, in link mode, returns the one result
// a local item stands for). The product screen derives from it and fills the
// criteria, the search and match classes, the row texts and its rules by
// overriding the virtual operations; the abstract ones are pure.
#include "model/cData.h"
#include "online/cTesselSearch.h"
#include "ui/add/cResultList.h"
#include "ui/add/cResultListItem.h"

#include <QDialog>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <array>
#include <memory>

class QAction;
class QFont;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QTabBar;
class QToolBar;
class QWebSocket;
class QWidget;
class TBarcodeThread;
class TKVXBarcodeMeta;
class TSearchKVXAlmanexThread;
class TWebBrowserControl;

enum TSearchStatus : std::uint8_t {
    acIdle,
    acSearching,
    acCancelling,
    acExpanding,
    acAdding,
    acLoadPreview,
    acProcessingBarcodes,
    acLoading
};
enum TAddMode { aAdd, aLink };

using TSearchFinishedCallback = std::function<void(TTesselSearch* search)>;
using TBarcodeCallback = std::function<void(bool refresh, bool triggerSync)>;

class TfmAddFromAlmanexBase : public QDialog {
    Q_OBJECT
public:
    ~TfmAddFromAlmanexBase() override;

    // The product screen's class-level factory (the base has none).
    using TCreateInstance = std::function<TfmAddFromAlmanexBase*(QWidget* owner)>;
    // Shows the screen modally; the last added item comes back in lastItem,
    // the added items in addedList. False only for modal result 4.
    static bool OpenForm(const TCreateInstance& create, QWidget* owner, TDataItem*& lastItem,
                         TDataRefList* addedList = nullptr);
    // Link mode: searches for the text at once; the chosen result (a copy
    // without ids) comes back in selectedMatch.
    static bool OpenForm(const TCreateInstance& create, QWidget* owner, const QString& searchString,
                         std::unique_ptr<TTesselMatch>& selectedMatch);

    // --- Status and messages ---
    void SetStatus(TSearchStatus status);
    TSearchStatus Status() const { return mStatus; }
    // What the barcode tab searched, one name a search (the scanned codes).
    QStringList BarcodeSearchCodes() const;
    void ShowLogMessage(const QString& message, bool error, int tesselErrorCode);
    void HandleGUISignal(TTesselObject* sender, TGUISignal signal, bool& result);
    bool IsLinkMode() const { return mAddMode == aLink; }
    void SetAddMode(TAddMode mode, const QString& searchString = QString());
    void SetAddedList(TDataRefList* list) { mAddedList = list; }
    void SetAddCollectionStatus(TCollectionStatus status);
    TCollectionStatus AddCollectionStatus() const { return mAddCollectionStatus; }
    TDataItem* LastItem() const { return mLastItem; }
    TAddError LastError() const { return mLastError; }
    std::unique_ptr<TTesselMatch> TakeSelectedMatch() { return std::move(mSelectedMatch); }

    // --- Searching ---
    void btSearchClick();
    void StartSearch(const QString& barcode);
    void CancelSearch();
    TTesselSearch* CurrentSearch() const { return mCurrentSearch; }
    TSearchKVXAlmanexThread* SearchThread() const { return mSearchThread; }
    void HandleCriteriaBoxKeyUp(int key, QLineEdit* box);

    // --- The result list ---
    void RebuildAndShow(bool fresh);
    void RefreshResults();
    void SetupListItem(int row, TResultListItem* node);
    void ShowItemImage(int row, TTesselMatch* match, bool alsoParent);
    void SetItemImage(int row, const QByteArray& bytes, bool alsoParent, bool forced);
    void SetItemChecked(int row, bool checked, bool repaint = true);
    void ToggleChecked(int row);
    void ExpandRow(int row);
    void CollapseRow(int row);
    void SelectResult(int row);
    void ProcessItemCover(const QByteArray& bytes, int row);
    void lbResultsGraphicRightClick(int row);
    void lbResultsItemDraw(int row);
    // A click on a row that stands for an unrecognised barcode.
    void lbResultsRowLeftUp(int row, const QPoint& pos);
    TResultListItem* RowNode(int row) const;
    int RowCount() const;
    TResultListItem* ResultListRoot() const { return mResultListRoot.get(); }
    bool ListInvalid() const { return mListInvalid; }

    // --- Adding ---
    void AddButtonClicked(TCollectionStatus status);
    bool AddMatches(const std::vector<TTesselMatch*>& list, TCollectionStatus status, bool removeRows, bool forceAdd);
    TDataItem* AddQueuedSearches(TCollectionStatus status, bool removeRows, bool forceAdd);
    void btLinkClick();
    QMenu* StatusMenu() const { return pmAdd; }

    // --- Preview ---
    void SchedulePreview(TTesselMatch* match);
    void ShowPreview(TTesselMatch* match);
    // True when the browser may go to the address (the rendered page).
    virtual bool wbPreviewBeforeNavigate2(const QUrl& address, bool userInitiated);
    void PreviewTimerFired();
    int PreviewIdx() const { return mPreviewIdx; }
    // Detail requests of the preview still running (tests wait for 0).
    static int DetailFetchesRunning();

    // --- State files ---
    void LoadSearchList(TTesselSearchList& list, const QString& name, bool splitByBarcode);
    void SaveSearchList(const TTesselSearchList& list, const QString& name);
    static QString StateFilePath(const QString& name);

    // --- Barcodes and the phone queue ---
    void ProcessBarcodes();
    void SearchBarcode(const QString& barcode);
    void EndProcessBarcodes();
    bool ProcessingBarcodes() const { return mProcessingBarcodes; }
    void HotKeyPressed();
    // A keyboard-wedge key seen by the application filter; true when taken.
    bool HandleWedgeKey(int key, const QString& text);
    void LoadBarcodeQueue();
    void SaveBarcodeQueue();
    bool IsQueueOwner() const;
    void StartBarcodeSync();
    void AbortBarcodeSync(bool hard);
    void BarcodeSyncDone(bool refresh, bool triggerSync, int noticeUsn);
    void BarcodeThreadTerminated(TBarcodeThread* thread);
    void OpenQueueSocket();
    // Tells the other computers on the queue that it reached that number.
    void SendSyncCommand(int usn);
    void SendSwitchMode(const QString& mode);
    void ipwWebSocketDataIn(const QString& text);
    void ShowBuddyState(int count);
    void DeleteSelectedResults();
    void ConfirmRemoveResults(const std::vector<TResultListItem*>& items);
    void RemoveResultItems(const std::vector<TResultListItem*>& items, bool withSiblings);
    QString QueueSocketAddress() const;
    TKVXBarcodeMeta& BarcodeMeta() const { return *mKvxBarcodeMeta; }
    TBarcodeThread* BarcodeThread() const { return mBarcodeThread; }
    QWebSocket* WebSocket() const { return ipwWebSocket; }
    int ScannerImageIndex() const { return mScannerImageIndex; }

    // --- Windows of other layers, set by the program at start ---
    // The full-size image window (owner, file or address, caption).
    using TFullSizeImageViewer = std::function<void(QWidget* owner, const QString& fileOrUrl, const QString& caption)>;
    static void SetFullSizeImageViewer(TFullSizeImageViewer viewer);
    // The cover-image search for a result: true with the chosen file and
    // its address.
    using TCoverSearchDialog = std::function<bool(QWidget* owner, TTesselMatch& match, QString& file, QString& url)>;
    static void SetCoverSearchDialog(TCoverSearchDialog dialog);

    // --- Controls the behaviour relies on ---
    QTabBar* tcSearches = nullptr;
    QWidget* pnSearchCriteria = nullptr;
    QPushButton* btSearch = nullptr;
    QSplitter* spMain = nullptr;
    QWidget* pnResults = nullptr;
    TResultListView* lbResults = nullptr;
    TResultListDelegate* mDelegate = nullptr;
    QWidget* pnPreview = nullptr;
    QWidget* wbPreviewWidget = nullptr;
    TWebBrowserControl* wbPreview = nullptr;
    QWidget* pnAddPreview = nullptr;
    QPushButton* btAddPreview = nullptr;
    QPushButton* btCollectionStatus = nullptr;
    QWidget* pnLinkPreview = nullptr;
    QPushButton* btLink = nullptr;
    QWidget* pnAddResults = nullptr;
    QPushButton* btAddResult = nullptr;
    QPushButton* btCollectionStatus2 = nullptr;
    QLabel* laMessages = nullptr;
    QToolBar* tbAddFromAlmanex = nullptr;
    QAction* cmdKVXScanner = nullptr;
    QAction* cmdMenu = nullptr;
    QAction* cmdFindScanner = nullptr;
    QAction* cmdWebcam = nullptr;
    QAction* cmdSettings = nullptr;
    QAction* cmdDeleteResult = nullptr;
    QAction* cmdAddSelected = nullptr;
    std::array<QAction*, 7> cmdCollectionStatus{}; // by TCollectionStatus, 1 to 6
    QMenu* pmAdd = nullptr;
    QMenu* pmPreview = nullptr;
    QMenu* pmRightClick = nullptr;
    // Where the type-ahead popup of the criteria box lives (its controller
    // is made by CreateInstantSearch's owner).
    QWidget* pnInstantSearchPopup = nullptr;
    QTimer tiScanner;
    QTimer tiPreview;
    QTimer tiScrolling;

    // Counts for tests and traces: previews rendered.
    int mPreviewRenderCount = 0;
    TTesselMatch* mLastPreviewMatch = nullptr;

protected:
    explicit TfmAddFromAlmanexBase(QWidget* owner);
    // The second half of creation: the lists (their classes come from the
    // product) and the state. Called by the product's factory.
    void InitForm();

    // --- Virtual operations, in table order ---
    virtual void OnInstantSearchViewSelected();
    virtual void OnInstantSearchEditorChanged();
    virtual void OnInstantSearchSelectedByReturn() {}
    virtual void OnInstantSearchPrepareQueryString(QString& /*additional*/) {}
    virtual void btAddPreviewClick();
    virtual void ShowCriteriaPanel() = 0;
    virtual int GetTitleTabIndex() const = 0;
    virtual int GetBarcodeTabIndex() const = 0;
    virtual bool ResetOnTabChange() const { return true; }
    virtual void SelectBarcodeTab();
    virtual void RefreshButtons();
    virtual bool ShowPrefillSettings(const QPoint& screenPoint) = 0;
    virtual void LocalizeCoverLinks(TTesselMatch* match, QString& xml);
    virtual const class TTemplate* GetPreviewTemplate(TTesselMatch* match) const;
    virtual void UpdateAddButtonCaptions();
    virtual void UpdateFooterPanels();
    virtual QString GetAddAllCaption() const;
    virtual QString GetAddCaption() const;
    virtual QString GetSearchButtonCaption() const;
    virtual bool CanSearch() const { return true; }
    virtual bool HasPreviewFooter() const { return GetSelectedMatch() != nullptr; }
    virtual void ApplySkinColors();
    virtual void SetFormCaption(const QString& text);
    virtual bool HandleAltKey(QChar character);
    virtual bool AllowContextMenu() const { return IsBarcodeTab() && !IsLinkMode(); }
    virtual void RestoreSettings();
    virtual void SaveSettings();
    virtual void LoadMatchListFile(bool splitByBarcode, TTesselSearchList& list, const TXmlElement& root);
    virtual void LoadResults();
    virtual void SaveResults();
    virtual bool LoadResultsOnShow() const { return CurrentTab() != GetTitleTabIndex(); }
    virtual QString GetBarcodeListName() const { return QStringLiteral("barcoderesults"); }
    virtual QString GetBarcodeMetaName() const { return QStringLiteral("barcodesyncmeta"); }
    virtual QString GetQueueName() const;
    virtual QString GetQueueSyncUrl() const;
    virtual bool AllowMultiSelect() const { return IsBarcodeTab(); }
    virtual bool IsQueueResultItem(const TResultListItem* item) const;
    virtual bool IsBarcodeTab() const { return CurrentTab() == GetBarcodeTabIndex(); }
    virtual bool ShowAddAll() const { return GetCheckedCount() > 1 && IsBarcodeTab(); }
    virtual bool CanAutoClose() const { return IsBarcodeTab(); }
    virtual void SaveListState(bool lock);
    virtual void RestoreListState(bool force, bool keepScroll);
    virtual TTesselSearchList* GetCurrentSearchList() const;
    virtual void CreateCurrentSearch();
    virtual bool GetForceAdd() const { return false; }
    virtual void AfterQueueMatch(TTesselMatch* /*copy*/, TTesselSearch* /*addSearch*/) {}
    virtual TResultListItem* GetSelectedResultItem() const;
    virtual TTesselMatch* GetItemMatch(const TResultListItem* item) const;
    virtual TTesselMatch* GetSelectedMatch() const;
    virtual TTesselMatch* GetPreviewMatch() const;
    virtual int GetSearchMatchCount(const TTesselSearch* search) const;
    virtual void AfterSearchFinished() = 0;
    virtual void FocusCriteriaAfterSearch() = 0;
    virtual void ActivateAfterSearch();
    virtual bool SetSearchCriteria(TTesselSearch* search) = 0;
    virtual TTesselSearch* FindQueuedSearch(TTesselSearch* /*search*/) const { return nullptr; }
    virtual void SearchFinished(std::unique_ptr<TTesselSearch> search);
    virtual void SearchAborted(std::unique_ptr<TTesselSearch> search);
    virtual void RetrieveMatchDetails(TTesselMatch* match);
    // Fetches the match's detail (and front cover, for the preview) on a
    // worker with its own client, on a copy; the result reaches the live
    // match through FinishMatchDetails.
    void StartDetailFetch(const TTesselMatch& match, std::unique_ptr<TTesselSearch> fetcher);
    virtual bool AllowCriteriaMatch() const { return true; }
    virtual void AddCriteriaMatch(TTesselSearch* search);
    virtual void SetItemFromCriteria(TTesselSearch* search, TTesselMatch* match, TDataItem* item) = 0;
    virtual bool HandleUnknownBarcode() { return false; }
    virtual bool IsUnknownBarcodeItem(const TResultListItem*) const { return false; }
    virtual bool IsReportMatch(const TTesselMatch*) const { return false; }
    virtual bool IsReportItem(const TResultListItem*) const { return false; }
    virtual bool IsUnknownBarcodeSearch(const TTesselSearch*) const { return false; }
    virtual bool IsCriteriaMatch(const TTesselMatch* match) const = 0;
    virtual void OpenEditScreen(QWidget* owner, TDataItem* item, int entryMode) = 0;
    virtual void QueueMatchForAdd(TTesselMatch* match, TTesselSearchList* addList);
    virtual void AddCheckedResults(TCollectionStatus status);
    virtual void AddSelectedResults(TCollectionStatus status);
    virtual TDataItem* AddToCollection(TCollectionStatus status, bool removeRows, bool forceAdd);
    virtual TDataItem* FinishAddToCollection(TCollectionStatus status);
    virtual std::unique_ptr<TTesselSearchList> CreateSearchList(const QString& name) = 0;
    virtual bool ExcludeFromAdd(const TTesselMatch* match, const TTesselMatch* previous) const = 0;
    virtual bool ExcludeGroupFromAdd(const TTesselMatch*) const { return false; }
    virtual int GetSelectedResultCount() const;
    virtual bool CanAddMatch(const TTesselMatch* match, const TTesselMatch* previous) const;
    virtual bool HideExpandButton() const = 0;
    virtual bool CanExpandMatch(const TTesselMatch*) const { return !HideExpandButton(); }
    virtual bool IsInCollection(const TTesselMatch* match) const;
    virtual QString GetMatchTitle(const TTesselMatch* match) const;
    virtual QString GetItemCaption(const TResultListItem* item, int level, int width) const = 0;
    virtual QString GetItemNotes(const TResultListItem* item, int level, int width) const = 0;
    virtual QString GetItemIcons(const TResultListItem* item) const = 0;
    virtual bool ShowMatch(const TTesselMatch*) const { return true; }
    virtual bool InitiallyChecked(const TResultListItem* item) const { return item && item->Level() == 0; }
    virtual bool IsChildItem(const TResultListItem* item) const;
    virtual bool KeepResultsOnSearch() const { return IsBarcodeTab(); }
    virtual bool SortQueueByCreated() const { return IsBarcodeTab(); }
    virtual bool SelectLastAfterSearch() const { return false; }
    virtual QColor GetNotesColor(const TTesselMatch* match) const;
    virtual QColor GetCaptionColor(const TTesselMatch* match) const;
    virtual void ClearResultList();
    virtual void ClearSearchLists();
    virtual void ClearCriteria() = 0;
    virtual void FocusCriteria() = 0;
    virtual bool ClearListBeforeSearch() const { return true; }
    virtual void SortResults();
    virtual TTesselMatch* FindMatchInList(const TTesselMatch* match, const std::vector<TTesselMatch*>& list) const;
    virtual TResultListItem* FindResultItem(const TTesselMatch* match) const;
    virtual bool GetDeleteSuccessfulMatch() const { return mDeleteSuccessfulMatch; }
    virtual void CopyInCollectionStatus(TResultListItem* item, const TTesselMatch* match);
    // The bytes a row's picture is made from; the product may compose them
    // with a badge for the row's result.
    virtual QByteArray WriteImageData(const TResultListItem* node, const QByteArray& bytes) const;
    virtual void DecorateItemImage(int row);
    virtual int GetNotesTop() const { return 32; }
    virtual int GetImageWidth() const { return 36; }
    virtual int GetImageHeight() const { return 54; }
    virtual int GetResultPanelWidth() const { return 325; }
    virtual bool ExpandResultItem(int row) = 0;
    virtual bool ShowCheckBoxes() const { return IsBarcodeTab(); }
    virtual bool CanCheckItem(const TResultListItem* item) const;
    virtual void UpdateParentImage(TResultListItem* parent);
    virtual bool UseCheckedChildImage() const { return false; }
    virtual int GetCheckedCount() const;
    virtual bool CheckBoxesOnTopLevel() const { return false; }
    virtual void AddSearchToList(TTesselSearch* search) = 0;
    virtual void RebuildList(bool fresh);
    virtual int GetSortField() const { return -1; }
    virtual void SelectFirstResult();
    virtual TTesselSearch* GetItemSearch(const TResultListItem* item) const { return item ? item->Search() : nullptr; }
    // The criteria box that hosts the type-ahead popup; none in the base.
    virtual QLineEdit* GetCriteriaEditor() const { return nullptr; }
    // The type-ahead request object's owner makes it; none in the base.
    virtual QObject* CreateInstantSearch() { return nullptr; }
    virtual std::unique_ptr<TTesselSearch> CreateSearchFromCriteria(TTesselSearchList& list);
    virtual bool IsSeriesIdSearch(const TTesselSearch*) const { return false; }
    virtual void ClickSearch();
    virtual void SetAddButtonColors(const QColor& color, const QColor& disabledColor);
    virtual void StartLinkSearch();
    virtual QLineEdit* GetLinkEditor() const = 0;
    virtual bool ShowCollectionStatusButtons() const { return true; }

    // --- How a row is painted ---
    // The caption's font and colour: the result's status colour, size 8,
    // bold at the top level.
    virtual void SetCaptionFont(QFont& font, QColor& color, const TTesselMatch* match, int level) const;
    // Where the caption goes within the row, given the list's own place for
    // it and the caption's font.
    virtual QRect lbResultsItemCaptionRect(const QRect& rect, const QFont& captionFont) const;
    // A left click on a row's picture; true when handled. The base takes
    // the remove badge of queue rows.
    virtual bool lbResultsGraphicLeftClick(int row, const QPoint& pos);
    // The rectangle the row's picture is drawn in.
    QRect ItemPictureRect(int row) const;

    // --- Seams of this program (platform in place of the original calls) ---
    // The preview browser; the landed WebEngine view unless replaced.
    virtual QWidget* CreatePreviewBrowser(QWidget* parent);
    // Renders the detail XML with the template, or shows the blank page.
    virtual void RenderPreview(const QString& xml);
    // Opens an address the user clicked in the system browser.
    virtual void OpenExternalLink(const QUrl& address);
    virtual void ShowFullSizeImage(const QString& fileOrUrl, TTesselMatch* match);
    virtual void FindCover();
    // A Yes/No question (mrYes or mrNo), or the same with a "for all" box.
    virtual int AskQuestion(const QString& text);
    virtual int AskQuestionForAll(const QString& caption, const QString& text, const QString& checkCaption,
                                  bool& forAll);
    // The server-error dialog and the HTTP error dialog.
    virtual void ShowServerError(const QString& message, int code);
    virtual void ShowHttpError(int code, const QString& message);
    // The sound after a run of scanned barcodes (the system beep).
    virtual void PlayBarcodeSound();
    // The list of the collection status's display names.
    QString StatusName(TCollectionStatus status) const;
    // The settings section of the form.
    QString SettingsSection() const;
    // Files of the screen's saved lists.
    TTesselSearchList* SearchList() const { return mSearchList.get(); }
    TTesselSearchList* BarcodeList() const { return mBarcodeList.get(); }
    TTesselSearchList* AddSearchList() const { return mAddSearchList.get(); }
    int CurrentTab() const;

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

    // --- Fields ---
    QString mFormCaption;
    bool mStateLocked = false;
    bool mError = false;
    QString mErrorMessage;
    int mErrorCode = 0;
    TAddError mLastError = aeNone;
    bool mHotKeyRegistered = false;
    QByteArray mThumbPlaceHolderDataString;
    QByteArray mAddAnywayPlaceHolderDataString;
    QByteArray mReportToAlmanexPlaceHolderDataString;
    bool mScrolling = false;
    TSearchKVXAlmanexThread* mSearchThread = nullptr;
    TBarcodeThread* mBarcodeThread = nullptr;
    bool mListInvalid = false;
    bool mIgnoreEvents = false;
    TDataItem* mLastItem = nullptr;
    bool mAddFromPreview = false;
    std::unique_ptr<TTesselSearchList> mSearchList;
    std::unique_ptr<TTesselSearchList> mBarcodeList;
    TTesselSearch* mCurrentSearch = nullptr;
    std::unique_ptr<TTesselSearchList> mAddSearchList;
    int mPrevPage = -1;
    std::unique_ptr<TResultListItem> mResultListRoot;
    int mCurrentSelectedResultIdx = -1;
    int mSavedResultIdx = -1;
    int mTopItemIdx = -1;
    int mBottomItemIdx = -1;
    QString mCurrentSelectedMatchID;
    QString mTopItemID;
    QString mBottomItemID;
    int mItemMouseOverIdx = -1;
    int mPreviewIdx = -1;
    TCollectionStatus mAddCollectionStatus = csInCollection;
    TSearchStatus mStatus = acIdle;
    TSearchStatus mPrevStatus = acIdle;
    bool mDeleteSuccessfulMatch = false;
    bool mProcessingBarcodes = false;
    std::array<QString, 7> mCollectionStatusNames;
    QString mSearchString;
    std::unique_ptr<TTesselMatch> mSelectedMatch;
    TAddMode mAddMode = aAdd;
    TDataRefList* mAddedList = nullptr;
    std::unique_ptr<TKVXBarcodeMeta> mKvxBarcodeMeta;
    TResultListLook mLook;
    QWebSocket* ipwWebSocket = nullptr;
    int mScannerImageIndex = 0;
    bool mShown = false;
    bool mClosed = false;
    // Results whose detail is on its way, and those whose detail failed.
    QSet<QString> mPreviewFetching;
    QSet<QString> mPreviewFailed;
    // During an add, queue rows taken out ask for one sync at its end.
    bool mHoldBarcodeSync = false;
    bool mBarcodeSyncHeld = false;
    // Asked for while a sync ran: another follows it.
    bool mBarcodeSyncAgain = false;

private:
    void BuildForm();
    void LoadPictures();
    void tcSearchesChanging(int newIndex);
    void tcSearchesChanged(int index);
    void lbResultsItemSelected();
    void lbResultsMouseEnter(int row);
    void lbResultsMouseLeave();
    bool lbResultsKeyDown(QKeyEvent* event);
    void SetScrolling(bool on);
    void EnableScannerCallback();
    void RegisterScannerHotKey();
    // Find Scanner as the main window has it: asks, looks for a scanner and
    // tells what it found; the screen then takes the scanner's barcodes.
    void FindScannerClick();
    void UnregisterScanner();
    void ProcessNextBarcode();
    void ProcessPhoneBarcode();
    void AddPreviewMatch(TCollectionStatus status);
    void PreviewTemplateOnClick(int tag);
    void FillPreviewMenu();
    std::vector<TTesselMatch*> CollectRows(bool checked) const;
    void ShowPopupAtButton(QPushButton* button);
    void FormDestroy();
    void FinishMatchDetails(TTesselMatch& copy, TTesselSearch& fetcher);

    bool DropRunningSearch();

    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
    class TAppHotKey* mHotKey = nullptr;
    class TAppKeyboardHook* mWedgeHook = nullptr;
    int mLastTab = 0;

    // The edit screen for the item just added, when the settings ask for it.
    void EditAddedItem();
    // The hit area of a queue row's remove badge.
    QRect RemoveBadgeRect(int row) const;
};
