#pragma once
// The comic main window: the family window with the comic collection root,
// the comic menus, the language, looks and font commands, and the
// user-message entry point.
#include "services/cLangTable.h"
#include "ui/common/cFormTranslator.h"
#include "ui/main/cUpdateList.h"
#include "ui/main/fMainBook.h"

#include <QImage>
#include <QKeySequence>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QListView;
class QMimeData;
class QTreeView;
class TCollectionObject;
class TDataField;
class TDataObject;
class TTesselUpdateList;
class TLoanInfo;
class TLookupItem;
class TLookupList;
class TLookupListInfo;
class TSortFieldRefList;
class TcxProviderRecordHandle;
class TfmFullSizeImage;
class TfmImagesPopup;
struct TImportSettings;
struct TExportSource;
class TMainViews;
class TdmBookBase;

class TfmMain : public TfmMainBaseBook {
    Q_OBJECT
public:
    explicit TfmMain(QWidget* parent = nullptr);
    ~TfmMain() override;

    // Restores a minimised window and brings it to the front.
    void BringToFront();

    // Local changes awaiting synchronisation, counted from item-modified messages.
    int LocalChangeCount() const { return mNrLocalChanges; }

    // Makes a language active in every table and re-texts the bar layer; a
    // language that does not exist makes English active and is stored so.
    void ChangeLanguage(int language);

    TLangTable siLang;

    // --- The views of the open collection ---
    // The folder tree, list, thumbnails, cover flow and cards; the window's
    // view operations reach them through the overrides below.
    TMainViews* Views() const { return mViews; }

    // --- Comic commands, the main menu and their gating ---
    // The height of a comic cover over its width.
    static constexpr double kCoverAspect = 1.4;
    // A barcode as the search takes it: 978 and 979 codes are cleaned as ISBNs.
    QString NormalizeBarcode(const QString& text) const override;
    void acAddByQueryExecute();
    // The online account and the proxy, from the Tools menu until the
    // options dialog holds them.
    void acOnlineAccountExecute();
    void acProxySettingsExecute();
    void acBatchAddExecute();
    void acFindDuplicatesExecute();
    void acExportListProSelectedExecute();
    void acExportListProAllExecute();
    // Marks the current comic read when it was not, else unread; false
    // without a current comic.
    bool ToggleReadCurrentComic();
    // The current comic (a story's comic in the story list) and the
    // number of selected entries of the view in front.
    TDataItem* CurrentComic() const;
    int SelectedEntryCount() const;
    // A command of the window by its name; nil when there is none.
    QAction* Command(const QString& name) const;
    // The menu bar as text, one line per entry (for comparing two builds).
    QStringList MainMenuOutline() const;
    void RebuildMainMenu() { BuildMainMenu(); }
    // The status bar's texts: all comics, and the selection of the comic
    // list (kind 2) or the story list (kind 4).
    QString GetTotalText(int kind) const override;
    QString GetSelectionText(int kind) const override;
    // A chart's title for the field it counts: comics in the comic view,
    // stories in the story view.
    QString GetChartTitle(const QString& fieldName) const;
    void LoadThumbCacheAssets() override;
    // The options; after a change of the local currency, once, the offer to
    // update every comic's value (the change is forgotten either way).
    // True when the options were confirmed.
    bool ShowOptions();
    // Whether the entry may be dragged onto folders, and dropped on the target.
    bool CanDragItem(TDataObject* item) const;
    bool CanDropOnFolder(TDataObject* item, TDataObject* target) const;
    // The read-only gating and the interface update of the commands, now.
    void RefreshCommandStates()
    {
        UpdateReadOnlyCommands();
        UpdateInterface();
    }

protected:
    std::unique_ptr<TRootItem> CreateDatabaseRoot() override;
    void InitFieldListManager() override;
    int DefaultChartField() const override { return 6; }
    void BuildMainMenu() override;
    void ActivateStartLanguage() override;
    void customEvent(QEvent* event) override;
    void FreeDatabaseRoot() override;

    // The view operations of the window, carried out by the views.
    void InitTree() override;
    void ClearTree() override;
    void RefreshCollectionTree() override;
    bool CollectionTreeRefreshRestoresState() const override { return mViews != nullptr; }
    void RefreshList() override;
    void SaveState() override;
    void RestoreState(TDataItem* item, bool select, bool rebuild) override;
    void LockState() override;
    void UnlockState() override;
    void SelectItem(TDataItem* item) override;
    int ListItemCount() const override;
    TDataItem* FirstListItem() const override;
    void ClearState() override;
    void UpdateListViewColumns(int option) override;
    void ShowView(int view) override;
    void BuildColumnMenu() override;
    void BuildSortMenu() override;
    void SaveColumnWidths() override;
    QSplitter* FolderSplitter() const override;

    // What the quick search and the timers ask of the views.
    const TDataRefList* MainListItems() const override;
    bool SelectFolderOfValue(int id) override;
    QWidget* ViewControl(int tab) const override;
    void ApplyTreeType() override;
    void UpdateReadOnlyCommands() override;
    void UpdateInterface() override;
    void SearchBarcodeOnline() override;
    // Comics print UPC codes with add-ons; the column and sort menus follow
    // the view the settings chose.
    void ProductFormShow() override;
    // The page's read toggle and missing-issues links reach the comic commands.
    void RunDetailsAction(const TDetailsNavigation& navigation, const QString& imageSource) override;
    // The screens these commands open; tests answer in their place.
    // The add screen: the comics it added, in order; false when cancelled.
    virtual bool OpenAddScreen(TDataItem* series, std::vector<TDataItem*>& added);
    // The batch form on the prepared comic: the ticked and unticked issue
    // numbers and whether unticked issues are created too.
    virtual bool OpenComicBatch(TDataItem* comic, std::vector<int>& ticked, std::vector<int>& unticked,
                                bool& createUnticked);
    // The duplicates window: true when it removed or merged comics.
    virtual bool OpenFindDuplicates();
    // The options screen: true on OK.
    virtual bool OpenOptionsScreen();
    // Updates the market values of the comics from the online price guide.
    virtual void UpdateMarketValues(const TDataRefList& comics);
    virtual bool ExecuteExportDialog(QString& fileName);
    // Whether the online account has a user name.
    virtual bool HasOnlineUserName() const;
    // The interface update reaches the views and the form's texts.
    TMainViews* MainViews() const override { return mViews; }
    QString FormText(const QString& key, const QString& english) const override;

    // --- What the item commands ask of the views (fMainItems.cpp) ---
    TDataItemFormClass GetItemFormClass() override;
    void GetSelectedItems(TDataRefList& list, bool mainOnly) override;
    int GetSelectedCount() const override;
    TDataRefList* CurrentList() const override;
    bool ListShowsMainItems() const override;
    void SetListValid(bool valid) override;
    bool ReassignDataItem(TDataItem* oldItem, TDataItem* newItem) override;
    TDataItem* FocusedListItem() const override;
    void CollapseFocusedMainRow() override;
    // --- Details page and barcodes of the comic window (fMainDetails.cpp) ---
    // A barcode beginning 978 or 979 is an ISBN: only its digits and X count.
    // The add screen on the barcodes to look up online.
    virtual void OpenAddScreen(const QStringList& barcodes);

private:
    void FillLanguageMenu();
    void ExportListPro(const TDataRefList& comics);
    // The action of a menu entry: the named command, or a new one that
    // stays disabled until its command exists.
    QAction* MenuCommand(const QString& name, const QString& caption, const QKeySequence& keys = {});
    QMenu* SubMenu(const QString& name, const QString& title);
    // The skin and font-size commands (made once).
    void CreateLookCommands();
    void SetSkinType(int skinType);
    // After a change of the list size: the fonts again, then a repaint.
    void FontSizeChanged();
    void CreateViews();
    // The comic captions and keys of the family window's item commands.
    void SetComicItemCaptions();
    // The commands only the context menus lead to, made before the menus.
    void CreateContextMenuCommands();
    // The views' context menus, filled again with every build of the main menu.
    void BuildContextMenus();
    // The window's folder settings as the views use them.
    void PassSettingsToViews();
    void ConnectDetailsPage();

    TMainViews* mViews = nullptr;
    std::unique_ptr<TdmBookBase> mBookModule;
    QMenu* mLanguageMenu = nullptr;
    // After siLang: it leaves the table's handlers before the table goes.
    TFormTranslator mTranslator{siLang};

    // ===== Comic commands of the online updates, merge, rating and status
    // (fMainComicCommands.cpp) =====
public:
    QAction* cmdMarkCompleted = nullptr;
    void cmdMergeIntoTPBClick();
    void cmdUpdateAllKeyInfoClick();
    void cmdUpdateKeyInfoMultiClick();
    void cmdUpdateKeyInfoClick();
    void cmdKeyReportClick();
    void cmdUpdateAllComicValuesClick();
    void cmdUpdateFromComicValuesMultiClick();
    void cmdUpdateFromComicValuesClick();
    void cmdValueReportClick();
    void cmdLinkOtherVariantClick();
    void cmdFindMissingIssuesClick();
    void cmdMarkCompletedClick();
    // The command's caption and data for a folder item (a series or not).
    void UpdateMarkCompletedCaption(TDataItem* folderItem);
    void acSubmitToQZExecute();
    void acUpdateByQueryingExecute();
    void cmdComicDbWebsiteClick();
    // The rating editor of the current comic.
    void EditRating(TDataItem* item) override;
    // An update list's log line: errors go red into the filter pane and to the user.
    void UpdateListLog(const QString& message, bool isError, int errorCode);
    std::unique_ptr<TTesselUpdateList> CreateUpdateList();
    void FillUpdateList(const TDataRefList& items, TDataRefList* unlinked, TTesselUpdateList& updateList,
                        bool includeAll) override;
    void ShowUpdateReport(const QString& text) override;
    void MatchUnlinkedItems(const TDataRefList& items, TDataItem*& selectItem) override;
    virtual void CollectUnlinkedItems(const TDataRefList& items, TDataRefList* target);
    // The key-info settings before a key-info update; false stops it.
    bool ConfirmKeyInfoSettings();

protected:
    // The online layer's lists and windows; tests answer in their place.
    virtual std::unique_ptr<TTesselUpdateList> NewUpdateList(TUpdateListKind kind);
    virtual bool OpenKeyPrefs();
    virtual void OpenValueReport(TTesselUpdateList& list);
    virtual void OpenKeyReport(TTesselUpdateList& list);
    virtual void OpenBatchLink(const TDataRefList& items, TTesselUpdateList& list);
    virtual bool OpenRelinkIssues(TDataItem* comic);
    virtual TDataItem* OpenMissingIssues();
    virtual void SubmitListToAlmanex(const TDataRefList& comics);
    // The online account's user name; empty when none is stored.
    virtual QString OnlineUserName() const;
    // The new rating, or the old one when the editor was cancelled.
    virtual int OpenEditRating(TDataItem* comic, int rating);
    bool OpenDownloadSettings() override;
    void RunUpdateCommand() override;
    void GetSelectedItemsWithChildren(TDataRefList& list) override;
    // The read-it buttons (a condition on the read-it field) and the book
    // layer's rating and year range.
    void AddFilterPanelProductFilters() override;
    void ResetFilterPanelControls() override;

private:
    void CreateComicCommands();
    // Saves, then builds tree and list again from the collection.
    void SaveAndRebuildViews();
    void RunKeyInfoUpdate(const TDataRefList* items, TDataItem* single);
    void RunValueUpdate(const TDataRefList* items, TDataItem* single);
    // ===== End of the comic commands =====
    // ===== Folder drops, pick lists, loans, details-page, export/import/print
    // and other commands, image viewers (fMainDrops.cpp, fMainLoans.cpp,
    // fMainOutput.cpp, fMainOther.cpp) =====
public:
    // Makes these commands (before the menus are built) and connects the
    // views' drags and drops.
    void CreateRestCommands();
    // Field Names and the hooks its follow-up calls.
    void CreateOptionsCommands();

    // --- Folder drops and pick lists (fMainDrops.cpp) ---
    bool IsLookupItemSelectedInList() const;
    bool IsLookupItemSelectedInThumb() const;
    // Whether a drag from the source control may drop on the row at the point.
    bool FolderDragOver(QTreeView* tree, const QMimeData* data, const QPoint& pos);
    // The dragged items travel in the drag's data by their ids: a drop
    // gives the folder values to exactly those.
    void FolderDragDrop(QTreeView* tree, const QMimeData* data, const QPoint& pos);
    // The data of a drag of the selected items of the source control; nil
    // when nothing there can be dragged.
    QMimeData* ItemDragData(QWidget* source) const;
    // The items of the ids a drag's data carries, in their order.
    std::vector<TDataItem*> DroppedItems(const QMimeData* data) const;
    // A drag of comics over or onto a collection tab; true when handled.
    bool CollectionTabDragEvent(QEvent* event);
    TDataItem* FirstDroppedItem(const QMimeData* data) const;
    // The items that may go onto the target get the target row's folder values.
    void AssignFolderValues(const std::vector<TDataItem*>& items, TDataObject* target, const QModelIndex& targetRow);
    // Paths from the deepest folder upwards; see ApplyFolderValuesTo.
    void ApplyFolderValues(const std::vector<TDataItem*>& items, const std::vector<TDataObject*>& sourcePath,
                           const std::vector<TDataObject*>& targetPath);
    virtual void DropOnNonFolder(const std::vector<TDataItem*>& /*items*/, TDataObject* /*target*/) {}
    void acEditLookupListsExecute();
    void acEditLookupItemFromTreeExecute();
    void acEditLookupItemFromListExecute();
    // The caption of the dialog that edits a folder's value of the field.
    QString EditValueCaption(TDataField* field) const;
    virtual void acManageLookupListFromTreeExecute();
    void acManageLookupListFromListExecute();
    void miManageListClick(QAction* sender);
    void acManageCollectionsExecute();
    // Ctrl was held when the drop happened: multi-value fields gain the value.
    bool mCtrlDown = false;

    // --- Loans, side chart, details page and other commands (fMainLoans.cpp) ---
    void acLoanItemExecute();
    void acReturnItemExecute();
    void acLoanListExecute();
    void acPieChartExecute();
    void acBarChartExecute();
    void acOrderCountExecute();
    void acOrderNameExecute();
    void miStatsMenuClick(QAction* sender);
    void acView3DExecute();
    void acLockChartViewExecute();
    void acStatsExecute();
    void acPrefsExecute();
    void acPrefillSettingsExecute();
    void acSupportExecute();
    void acWebMorvaneHomeExecute();
    void acWebAffiliateExecute();
    void acConvertCurrencyExecute();
    void acSaveAsXMLExecute();
    void acSaveAsHTMLExecute();
    void acRefreshTemplateExecute();
    void acCopyTextExecute();
    void FrontCoverDrop(const QString& fileName, const QPoint& screenPoint, bool forceCopy);
    void miLinkFrontCoverClick();
    void miCopyFrontCoverClick();
    void ShowImagesPopup(TDataItem* item, const QString& file) override;
    void ShowFullSizeImage(const QString& file, const QString& caption) override;
    void DropFrontCover(const QString& file, const QPoint& screenPoint, bool downloaded) override;
    void RefreshTemplate() override { acRefreshTemplateExecute(); }
    // The file of a dropped cover until it is linked or copied.
    QString mDroppedFileRef;
    bool mLockChartView = false;
    QMenu* pmFrontCoverDrop = nullptr;
    TfmFullSizeImage* FullSizeImage();
    TfmImagesPopup* ImagesPopup();
    // The maker's web site.
    static QString MakerHomeAddress();

    // --- Export, import and print (fMainOutput.cpp) ---
    void acExportAsciiExecute();
    void acExportXSLExecute();
    void acExportXMLExecute();
    void acExportIPodExecute();
    void acExportPhoneExecute();
    void acPrintDetailsReportExecute();
    void cmdImportFromTextClick();
    void cmdImportFromXMLClick();
    void cmdPrintStatsClick();
    // The selection an export or print command hands over; nil for none
    // (the dialog then offers all items).
    std::unique_ptr<TDataRefList> ExportSelection(bool alwaysMainOnly) const;
    // What the export dialogs are opened with.
    TExportSource ExportSource(TDataRefList* selection) const;
    // The comics the XML import replaced, freed once the lists are rebuilt.
    std::vector<std::unique_ptr<TDataItem>> mImportReplaced;
    TSortFieldRefList* CurrentSortFieldList(int listType) const override;

    // --- Other events and commands (fMainOther.cpp) ---
    void acResetToDefaultsExecute();
    void acSelectRandomExecute();
    // The index a random selection picks: below count, never current when
    // there are two or more.
    static int RandomIndex(int count, int current, const std::function<int(int)>& draw);
    void MoveCurrentItemToStatus(int status);
    // A collection-status filter entry: 0 all ... 8 sold.
    void CollectionStatusFilterClick(int index);
    void cmdFreezeColumnClick();
    void cmdUnfreezeColumnClick();
    void cmdEditCurrentItemClick();
    void cmdCurrentItemDuplicateClick();
    void cmdUnlinkCurrentItemClick();
    void cmdUnMatchIssuesClick();
    void cmdConvertFieldsClick();
    void cmdUserDefinedFieldsClick();
    void acRepairFilesExecute();
    void acFlagCoverProcessExecute();
    void btManageListClick();
    void cmdEditCollectionClick();
    void cmdContextBarCloseClick();
    void cmdIncreaseFontSizeClick();
    void acCustomizeToolbarExecute();
    void acThumbSizeDecreaseExecute();
    void acThumbSizeIncreaseExecute();
    void imCloseNewUserPanelClick();
    void cmdExportTesselClick();
    void RunCloudSync() override { cmdExportTesselClick(); }
    // The older whole-list sync with the online collection service.
    void cmdSyncTesselClick();
    void CheckDemoDatabase() override;
    void CheckOverdueLoans() override;
    void ShowSyncHint() override;
    void RefreshItemThumb(TDataItem* item);
    void RefreshItemImages(TDataItem* item) override;
    void SetThumbImage(QListView* view, int index, const QString& file);
    void ThumbViewMouseDown(QListView* view, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                            const QPoint& pos);
    void UpdateThumbThreadPool();
    void UpdateShelfWallpaper();
    void UpdateStateImages();
    // Folders by name (1005) or by count (1000); the buttons follow.
    void ToggleGroupSortField();
    // Either folder sort button: the other order, and the views rebuilt.
    void cxSortAZClick();
    void UpdateGroupSortButtons();
    // -1 (descending) when folders sort by count or for the year list, else 1.
    int GetGroupSortDirection(const TLookupList* list) const;
    virtual void EnsureMainMenuBar();
    // The column-lock index after a freeze or unfreeze.
    int ColumnLockIdx() const;
    // The shelf picture (the family window's, as the shelf look loaded it)
    // scaled to the thumbnails for the wallpaper.
    QImage mScaledThumbBitmap;
    int mThumbWidth = 0;
    int mThumbBottomGap = 0;
    // The list column the header menu was opened on.
    int mHitColumn = -1;
    // The collection tab being edited.
    TCollectionObject* mEditCollection = nullptr;

protected:
    // --- The dialogs of these commands (tests answer in their place) ---
    virtual bool OpenLookupListManager(TLookupListInfo* listInfo);
    virtual bool OpenLookupItemDialog(TDataField* field, TLookupItem* value, const QString& caption);
    bool OpenManageCollections() override;
    virtual bool OpenLoanForm(TLoanInfo* loan, int entryMode, bool returning);
    virtual bool OpenLoanManager(bool sortByDate);
    virtual bool OpenStatistics(const TDataRefList& selection);
    virtual bool OpenConvertCurrency();
    virtual bool ExecuteSaveDetailsDialog(const QString& extension, const QString& filter, QString& fileName);
    virtual void OpenUrl(const QString& address);
    virtual void ShowCoverDropMenu(const QPoint& screenPoint);
    virtual bool OpenExportDialog(const QString& kind, TDataRefList* selection);
    // An export window with presets of its own: the presets it manages may be
    // the list's, so the list's columns as shown (order, widths) go into the
    // list's preset first and the list is built again from it afterwards.
    void OpenPresetExportDialog(const QString& kind, TDataRefList* selection);
    // The iPod Notes export of the selection (or of what the window shows).
    bool OpenIPodExport(TDataRefList* selection);
    virtual bool OpenPrintDialog(TDataRefList* selection);
    virtual void PrintItems(TDataRefList* selection);
    // The default printer's name; empty when none is installed.
    virtual QString DefaultPrinterName() const;
    // The text import's dialog: the settings it filled; false when cancelled.
    virtual bool OpenTextImport(TImportSettings& settings);
    virtual bool OpenXmlImport();
    virtual bool RunPrintPreview(const QImage& chart);
    virtual bool ConfirmResetToDefaults();
    virtual int AskCheckBoxMessage(const QString& caption, const QString& text, const QString& checkBox, int flags,
                                   bool& checked, const QString& buttonText);
    virtual bool IsSignedIn() const;
    virtual bool OpenCloudSync();
    virtual bool OpenTesselSync();
    virtual bool OpenFieldConversion(const TDataRefList& items);
    virtual bool OpenUserDefinedFields();
    virtual bool OpenRepairFiles();
    virtual bool OpenEditCollection(TCollectionObject* collection);
    virtual void OpenCustomizeToolbars();

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void StartItemDrag(QWidget* source);
    // Enter opens, Delete removes, Ctrl+A selects all in the thumbnails.
    bool ThumbViewKeyDown(QKeyEvent* event);
    TcxProviderRecordHandle* FirstSelectedHandle(QTreeView* tree) const;
    int TreeLevelOffset(const QTreeView* tree) const;
    std::vector<TDataItem*> DraggedItems(QWidget* source) const;
    void ManageLookupListOfField(TDataField* field);
    // The items a loan command works on: lent (returning) or not.
    std::vector<TDataItem*> LoanCommandItems(bool lent) const;
    QPoint mDragStart;
    QPointer<TfmFullSizeImage> mFullSizeImage;
    QPointer<TfmImagesPopup> mImagesPopup;
    // ===== End of these commands =====
    // ===== The views' events on the window (fMainViewsEvents.cpp) =====
public:
    void SetCollectionStatusFilter(int index, bool store) override;
    void RegenerateAllThumbnails() override;
    void RepairOldVersionThumbnails(int dbVersionOld, int appVersionOld) override;
    // The selected comics' thumbnails made again, the view state kept.
    void acThumbRegenerateExecute();
    // Switches in-place editing of the list on or off; leaving it saves.
    void acToggleEditModeExecute();
    // How often the repair question was asked (tests).
    int ThumbRepairQuestionCount() const { return mThumbRepairQuestions; }

protected:
    // The repair question for older collections; true on Yes.
    virtual bool AskRegenerateQualityThumbs();
    // Makes the items' thumbnails under the progress window (tests count).
    virtual void RunThumbProcess(TDataRefList& items);

private:
    void ConnectViewEvents();
    // The steps of a switch of edit mode once the action shows the new mode.
    void ApplyEditMode();
    // Whether the list showed its check column when edit mode began.
    bool mSelectionModeBeforeEdit = false;
    int mThumbRepairQuestions = 0;
    // ===== End of these events =====
    // ===== Batch link of the selection (fMainBatchLink.cpp) =====
public:
    // Links the selected unlinked comics series by series, then offers to
    // fetch their details.
    void cmdBatchLinkClick();
    void cmdMatchSelectedIssuesClick();
    // The items' unlinked comics go through the batch link dialog.
    void LinkItems(TDataRefList& items);
};
