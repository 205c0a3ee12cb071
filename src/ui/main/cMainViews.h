#pragma once
// The views of the main window: the folder tree, the list, the thumbnails,
// the cover flow and the cards over the open collection, with the folder
// levels of the folder preset, the filters and the collection-status mask,
// the view state kept across rebuilds, the switch between the views and the
// column and sort presets of the list. The main window owns one and calls
// it; the parts of the window that are not built here (interface update,
// info panel, statistics, context bars) are reached through TMainViewsHooks.
#include "model/cData.h"
#include "ui/main/cMainListDataSource.h"
#include "ui/main/cMainTreeModel.h"
#include "ui/main/cViewState.h"

#include <QModelIndex>
#include <QWidget>
#include <functional>
#include <map>
#include <unordered_set>
#include <memory>
#include <optional>
#include <vector>

class QAbstractItemView;
class QListView;
class QMenu;
class QAction;
class QLineEdit;
class QSplitter;
class QStackedWidget;
class QTabBar;
class QTimer;
class QTreeView;
class TCurrentListModel;
class TDataField;
class TDataFieldRefList;
class TFieldListManager;
class TFilter;
class TFilterBase;
class TFilterManager;
class TListSortKeys;
struct TInterfaceSnapshot;
class TLookupItem;
class TLookupItemNone;
class TLookupList;
class TMainTreeModel;
class TMainListEvents;
class TFolderTreeEvents;
class TCardViewEvents;
class TThumbnailViews;
class TListInPlaceEdit;
class TcxCardViewDataSource;
class TRootItem;
class TSortFieldRefList;

// The calls into the rest of the main window; each may stay empty.
struct TMainViewsHooks {
    std::function<void()> UpdateInterface;
    std::function<void()> UpdateInfoPanel;
    std::function<void()> UpdateSelectionStatus;
    std::function<void()> UpdateStatusBar;
    std::function<void()> SyncChecksFromSelection;
    std::function<void()> RefreshContextBars;
    std::function<void()> RefreshAlphabetBar;
    std::function<void()> RebuildCollectionTabs;
    std::function<void(int groupPreset)> CalcStats;
    std::function<void()> SaveDatabase;
    std::function<void()> InitQuickSearchFields;
    std::function<void()> BuildFolderMenu;
    // The folder preset was edited (the folder command's steps after OK).
    std::function<void()> FolderFieldsChanged;
    // The field names dialog; true on OK.
    std::function<bool()> OpenFieldNames;
    // The quick-search filter in force, nil when none.
    std::function<TFilter*()> QuickSearchFilter;
    // Whether the filters are switched on: the window holds that state alone
    // (its menu tick, key and filter menu); without the hook they are on.
    std::function<bool()> FilterEnabled;

    // ===== The views' events reach the window's commands =====
    std::function<void()> EditItem;
    std::function<void()> RemoveItem;
    std::function<void()> SelectAll;
    // The list's context menu: the folder menu or the item menu.
    std::function<void(bool folder, const QPoint& globalPos)> ShowListMenu;
    std::function<void(TDataObject* folder, const QPoint& globalPos)> ShowTreeFolderMenu;
    // The menu of the thumbnails and the cover flow.
    std::function<void(const QPoint& globalPos)> ShowThumbMenu;
    // Items dropped on a folder: whether the folder takes them, and the drop.
    std::function<bool(TDataObject* folder)> FolderDragOver;
    std::function<void(TDataObject* folder, const QList<int>& ids)> FolderDragDrop;
    std::function<bool(TDataObject* item)> CanDragItem;
    // The folder order of a list of folders (alphabetical or by count).
    std::function<void()> ToggleGroupSortField;
    // The background of the thumbnails (the shelf look).
    std::function<void()> UpdateShelfWallpaper;
    // The thumbnail-size commands follow the slider's ends.
    std::function<void(bool canIncrease, bool canDecrease)> ThumbSizeLimits;
    // A value edited in the list was stored in the item.
    std::function<void(TDataItem* item)> ItemEdited;
};

class TMainViews : public QWidget, public TMainListHost {
    Q_OBJECT
public:
    // View tabs of tcMain.
    enum TView { vList = 0, vThumbnails = 1, vCoverFlow = 2, vCards = 3 };

    explicit TMainViews(QWidget* parent = nullptr);
    ~TMainViews() override;

    // --- Setup ---
    // The open collection; nil empties the views. Call InitTree and
    // RefreshListAndTree after it (see the window's collection switch).
    void SetRoot(TRootItem* root);
    TRootItem* Root() const { return mRoot; }
    // The managers of the presets and the filters; the program's own by default.
    void SetManagers(TFieldListManager* fieldLists, TFilterManager* filters);
    TMainViewsHooks& Hooks() { return mHooks; }

    // While one lives, the walk that counts the top folders also collects
    // the items the collection node lists, and the list of that node takes
    // them instead of walking the collection again. Open one around a
    // rebuild during which nothing changes the items.
    class TRebuildScope {
    public:
        explicit TRebuildScope(TMainViews& views);
        ~TRebuildScope();
        TRebuildScope(const TRebuildScope&) = delete;
        TRebuildScope& operator=(const TRebuildScope&) = delete;

    private:
        TMainViews& mViews;
    };

    // --- Folder tree and list building ---
    virtual void InitTree();
    virtual void InitListTree();
    virtual void InitFolderTree();
    void ClearTree(TMainTreeModel* tree);
    virtual void RefreshCollectionTree();
    void RefreshListTree(TcxProviderRecordHandle* node);
    void RebuildListFromTree(TcxProviderRecordHandle* node, TcxProviderRecordHandle* stopNode);
    void RebuildListFromMainItemNode(TcxProviderRecordHandle* node);
    bool FillImagesList(TcxProviderRecordHandle* node, TDataRefList& list);
    bool FillCollectionChildTreeList(TcxProviderRecordHandle* handle, TDataRefList& list) override;
    void FillCollectionChildTreeListFromRoot(TcxProviderRecordHandle* handle, TDataRefList& list) override;
    virtual void ListFolderItems(TDataRefList& list, TFilterBase* folderFilter, TFilterBase* activeFilter);
    virtual void FillFolderLevel(TcxProviderRecordHandle* parentHandle, TDataRefList& list, TFilterBase* folderFilter,
                                 TFilterBase* activeFilter, int level);
    // The folders of a level once their counts are made: the none folder, then
    // the field's values that pass the empty, letter and search rules.
    void AddCountedFolders(TcxProviderRecordHandle* parentHandle, TDataRefList& list, TDataField* field, int level,
                           int noneCount, bool showEmpty, const QString& letter, bool hasLetterAncestor);
    // The filter of the folders on the path from the node up to the root.
    std::unique_ptr<TFilter> FillGroupFilterFromTreeNode(TcxProviderRecordHandle* node);
    bool GetAncestorLetter(TcxProviderRecordHandle* parentHandle, int level, QString& letter);
    bool FolderPassesLetterFilter(const QString& letter, int fieldId, bool hasLetterAncestor, TLookupItem* item);
    virtual bool RequireFolderLevels() { return true; }
    bool CanExpandNode(TcxProviderRecordHandle* node, TDataObject* item, int level, bool checkLevels) override;
    virtual int GetNodeKind(TcxProviderRecordHandle* node);
    virtual TListTypeSet GetMainListTypes() { return TListTypeSet{kListTypeMain}; }
    virtual void SetListType(TListType listType);
    virtual void RefreshList(bool repaint);
    void FillThumbnails();
    QString GetTreeCellText(TcxProviderRecordHandle* handle, int column) override;
    QString GetListCellText(TcxProviderRecordHandle* handle, int column) override;
    bool HasFolders() const override { return mGroupFieldPreset >= 0 || mGroupFieldPreset == -4; }
    bool FoldersInList() const { return !mTreeShowing && HasFolders(); }
    bool GetHotSpotState(TListType listType) const;
    void StoreHotSpotState(TListType listType, bool open);
    // The product's series-letter field (a dynamic level), -1 without one.
    virtual int SeriesLetterFieldID() const { return -1; }
    // Whether the alphabet bar filters the folders of this field.
    virtual bool AlphabetBarAppliesTo(int fieldId) const { return fieldId == mAlphabetFieldID; }

    // --- View state, selection and views ---
    void SaveState();
    void RestoreState(TDataItem* item, bool select, bool rebuild);
    // The last steps of RestoreState: the saved item or items selected again
    // in the view shown, over the rows as they are.
    void RestoreSelection(TDataItem* item, bool select);
    void LockState() { mState.SetLocked(true); }
    void UnlockState() { mState.SetLocked(false); }
    void SelectItem(TDataItem* item, int topIndex = -1);
    // Selects the items of the ids in one step; the item of currentId
    // becomes the current one when it is among them, else the first.
    void SelectItemByIds(const std::vector<int>& ids, int topIndex = -1, int currentId = -1);
    void SelectItems(TDataItem* item, const TDataRefList* list, int topIndex = -1);
    void SelectThumbnail(QListView* view, int index);
    void SelectCardsByIDs(const std::vector<int>& ids, int topIndex, int currentId = -1);
    TcxProviderRecordHandle* FindChildNodeByID(TcxProviderRecordHandle* node, int id);
    TcxProviderRecordHandle* FindNodeByID(TcxProviderRecordHandle* node, int id);
    TcxProviderRecordHandle* FindNodeOfItem(TMainTreeModel* tree, TcxProviderRecordHandle* parent, TDataItem* item,
                                            bool firstIfMissing);
    virtual TDataItem* MatchItemID(TDataItem* item, int id);
    virtual void ShowView(int view);
    void tcMainChanging();
    void tcMainChange(int tab);
    void GetSelectedItems(TDataRefList& list, bool mainOnly, bool includeChildren);
    // Selects every item of the view shown, rows not yet loaded included:
    // in the list every item row below the folders (from the collection
    // root when the list shows the folders, else below the list's top).
    void SelectAllItems();
    // Every path to select all (keys, menu, the check header): the window's
    // command when it has one, else every item of the view shown.
    void SelectAll();
    void AddSelectedImages(TDataRefList& list, QListView* view);
    void CollectSelectedNodes(TcxProviderRecordHandle* node, std::vector<TcxProviderRecordHandle*>& nodes,
                              bool descend);
    int GetSelectedCount() const;

    // --- Node mapping, filters in force and refresh ---
    TDataObject* GetDataObjectFromNode(const QModelIndex& node) const;
    TcxProviderRecordHandle* getRecordHandleFromNode(const QModelIndex& node) const;
    TFilter* CurrentFilter() const;
    virtual TFilter* getActiveFilter() const;
    // The window's filter switch (on when no window asks).
    bool FilterEnabled() const { return !mHooks.FilterEnabled || mHooks.FilterEnabled(); }
    void RefreshListAndTree();
    virtual void DoRefresh();

    // --- Current item, interface state and incremental search ---
    // The item the commands of one item work on: the comic selected in the
    // view shown, else the data item of the chosen folder; nil for none.
    TDataItem* GetCurrentItem() const;
    // GetCurrentItem, but nil while the list is rebuilt and in the list view
    // with nothing selected there.
    TDataItem* GetCurrentCollectionItem() const;
    // The index in the current list of the first item whose first sort
    // field starts with the text (case-insensitive); -1 for none.
    int FindItemByPrefix(const QString& text) const;
    // The views' part of the interface update's snapshot.
    void FillInterfaceSnapshot(TInterfaceSnapshot& state) const;
    // The kind of the first selected node of the folder tree when shown,
    // else of the list (2 when nothing is selected); for a folder the label
    // of its level's field when that level is in the preset.
    int SelectionNodeKind(QString* folderLabel) const;
    // The list's check marks follow its selection; with nothing selected
    // only the item of the details page is checked.
    void SyncChecksFromSelection(TDataItem* detailsItem);

    // --- Column and sort presets ---
    TDataFieldRefList* GetActiveColumnFields(TListType listType) const;
    TSortFieldRefList* GetCurrentSortFields(TListType listType) const;
    TSortFieldRefList* GetQuickSortFields(TListType listType) const;
    TDataFieldRefList* GetActiveGroupFields(TListType listType) const;
    int GetGroupLevelCount() const;
    void UpdateListViewColumns(bool clearTree);
    void SaveColumnWidths();
    // The list column at a visual position (bands counted), -1 for none.
    int ColumnAtVisualPosition(int position) const;
    void UpdateSortArrows();
    void SortList();
    void ApplySortPreset();
    void EditFieldSet(TDataFieldRefList* preset, int use);
    void EditFieldSetByIndex(int index, int use);
    void EditCurrentFieldSet(int use);
    void RemoveFieldSet(int index, int use);
    QAction* MakeMenuButton(QMenu* menu, int tag, const QString& caption, bool asRadioButton, bool marked,
                            const std::function<void()>& onClick);
    virtual void BuildColumnMenu();
    virtual void BuildSortMenu();
    void miColumnPresetClick(int index);
    virtual void miSortOrderPresetClick(int index);
    virtual void miColumnSetEditClick(int index) { EditFieldSetByIndex(index, 0); }
    virtual void miColumnSetRemoveClick(int index) { RemoveFieldSet(index, 0); }
    virtual void miSortSetEditClick(int index) { EditFieldSetByIndex(index, 1); }
    virtual void miSortSetRemoveClick(int index) { RemoveFieldSet(index, 1); }
    void acColumnFieldsExecute();
    virtual void acSortFieldsExecute();
    void acEditCurrentColumnFieldsExecute() { EditCurrentFieldSet(0); }
    void acEditCurrentSortFieldsExecute() { EditCurrentFieldSet(1); }
    void acEditCurrentFolderFieldsExecute() { EditCurrentFieldSet(2); }
    void acFieldNamesExecute();

    // --- Host answers for the data sources ---
    // The folder tree is shown with folders in it.
    bool TreeShowing() const override { return mTreeShowing && HasFolders(); }
    bool ListValid() const override { return mListValid; }
    bool InSelectionMode() const override { return mSelectionMode; }
    bool CanCheckListItem(TDataObject* item) override;
    const TDataRefList& CurrentList() const override { return *mCurrentList; }
    TDataObject* ExpandItem() const override { return mExpandItem; }

    // --- Controls (the window lays them out and shows them) ---
    QTabBar* tcMain = nullptr;
    QSplitter* pnSplitter = nullptr;
    QWidget* pnTree = nullptr;
    QLineEdit* beFolderSearch = nullptr;
    // The pause in typing after which the folder search applies.
    static constexpr int kFolderSearchDelayMs = 200;
    QTreeView* tvMain = nullptr;
    QStackedWidget* pnViews = nullptr;
    QTreeView* tlMain = nullptr;
    QListView* tnView = nullptr;
    QListView* tnCoverFlow = nullptr;
    QListView* cxMainCardView = nullptr;
    TMainTreeModel* TreeModel() const { return mTreeModel; }
    TMainTreeModel* ListModel() const { return mListModel; }
    // The list's column at an index (none past the columns), and the index
    // of the column showing the same field (-1 when none shows it).
    std::optional<TListColumn> ListColumnAt(int column) const;
    int ListColumnOf(const TListColumn& column) const;
    TCurrentListModel* ImagesModel() const { return mImagesModel; }
    TCurrentListModel* CardsModel() const { return mCardsModel; }
    // The view commands; the window puts them in its menus and bars.
    QAction* acListView = nullptr;
    QAction* acThumbnailView = nullptr;
    QAction* acCoverFlow = nullptr;
    QAction* acCardsView = nullptr;
    // Bar menus of the columns and the sort order and their popups.
    QMenu* cmdColumns = nullptr;
    QMenu* pmColumns = nullptr;
    QMenu* cmdSortOrder = nullptr;
    QMenu* pmSort = nullptr;

    // --- State of the views ---
    std::unique_ptr<TDataRefList> mCurrentList;
    quint8 mCollectionStatusFilter = 0xFF;
    int mGroupFieldPreset = -1;
    int mGroupSortField = 1005;
    int mGroupColumnWidth = 200;
    TListType mListType = kListTypeMain;
    TListType mTreeType = kListTypeMain;
    bool mTreeShowing = true;
    bool mIgnoreEvents = false;
    bool mListValid = true;
    bool mShowEmptyFolders = false;
    bool mSelectionMode = false;
    bool mShowSortNamesInTree = false;
    bool mReadOnly = false;
    // The alphabet bar: the chosen letter (index 0 none) and its field.
    int mCurrentAlphabetSelection = 0;
    QString mAlphabetLetter;
    int mAlphabetFieldID = -1;
    TDataObject* mExpandItem = nullptr;
    TState mState;
    std::vector<int> mExpandedNodes;
    int mCurrentView = vList;
    int mColumnFieldPreset = -3;
    int mSortFieldPreset = -3;
    int mColumnLockIdx = -1;
    int mSelectedCollectionId = -1;
    std::unique_ptr<TLookupItemNone> mLookupItemNone;
    // The window's copies of the collection-root nodes of both trees.
    TcxProviderRecordHandle* mCollectionRootNode = nullptr;
    TcxProviderRecordHandle* mCollectionRootTreeNode = nullptr;

protected:
    // The preset dialogs; tests put stand-ins in their place.
    virtual bool OpenManagePresets(TListType listType, int use);
    virtual bool OpenSelectFields(TDataFieldRefList* preset, int use, const QString& confirmation);
    // What a product's own folder fill uses.
    TFilterManager* Filters() const;
    void SortFolders(std::vector<TLookupItem*>& folders, TDataField* field, TLookupList* list) const;
    TDataItem* NoneFolderCopy(TcxProviderRecordHandle* parentHandle, int count);

private:
    // One preset use's bar menu and popup menu.
    struct TPresetMenus {
        QMenu* bar;
        QMenu* popup;
        int use;
        int& marked;
        QString editCaption;
        QString newCaption;
        std::function<void()> edit;
        std::function<void()> manage;
        std::function<void(int)> pick;
    };
    void BuildPresetMenus(const TPresetMenus& menus);
    // The sort order changed: sort again and show the same item.
    void ResortKeepingItem();
    void CreateControls();
    void ConnectEvents();
    TFieldListManager* FieldLists() const;
    TDataField* FieldOfID(int id) const;
    int LevelOffset(const TMainTreeModel* tree) const;
    // A handle's model (the folder tree's or the list's).
    TMainTreeModel* ModelOf(const TcxProviderRecordHandle* handle) const;
    QTreeView* ViewOf(const TMainTreeModel* model) const;
    TcxProviderRecordHandle* SelectedHandle(QTreeView* view) const;
    std::vector<TcxProviderRecordHandle*> SelectedHandles(QTreeView* view) const;
    // Selects the rows of the parent and the other handles of the list in
    // one selection of row ranges, and makes current the current row.
    void SelectListRows(TcxProviderRecordHandle* parent, std::vector<int> rows,
                        const std::vector<TcxProviderRecordHandle*>& others, TcxProviderRecordHandle* current);
    // The number of selected rows of a tree.
    std::size_t SelectedRowCount(QTreeView* view) const;
    // Selects the rows of an image or card view in one selection; the
    // current row becomes current (the first when -1), and the view shows
    // the top row at its top when there is one, else the current row.
    void SelectViewRows(QListView* view, std::vector<int> rows, int currentRow, int topIndex);
    // The id of the current item of the view shown, -1 for none.
    int CurrentItemId() const;
    void SelectHandle(QTreeView* view, TcxProviderRecordHandle* handle, bool clear);
    void ExpandHandle(TcxProviderRecordHandle* handle, bool expand);
    // The handles of the model's rows that its view shows expanded.
    using THandleSet = std::unordered_set<const TcxProviderRecordHandle*>;
    THandleSet ExpandedHandles(const TMainTreeModel* model) const;
    void SaveStateNode(TStateNode& state, TcxProviderRecordHandle* node, const TMainTreeModel* model,
                       TcxProviderRecordHandle* selected, int childIndex, bool start, const THandleSet& expanded);
    bool WalkStateTree(const TStateNode& state, TcxProviderRecordHandle* node, bool select);
    TcxProviderRecordHandle* FolderPathOfItem(TcxProviderRecordHandle* start, TDataItem* item, bool rebuild);
    void ExpandSavedNodes(TcxProviderRecordHandle* node);
    void CollectNodes(TcxProviderRecordHandle* node, std::vector<TcxProviderRecordHandle*>& nodes,
                      std::unordered_set<TcxProviderRecordHandle*>& seen, bool descend);
    void CollectExpandedIds(TcxProviderRecordHandle* node, std::vector<int>& ids, const THandleSet& expanded) const;
    // The item rows below the node, its folders loaded and walked: rows
    // directly under the list's top as row numbers, the others as handles.
    void CollectItemRows(TcxProviderRecordHandle* node, std::vector<int>& topRows,
                         std::vector<TcxProviderRecordHandle*>& others);
    void SelectByIndex(int index, int topIndex, TDataItem* item);
    int TopIndex(QAbstractItemView* view) const;
    void SetTopIndex(QTreeView* view, int index);
    bool IsMainItem(TDataObject* object) const;
    void MakeCurrentListModels();
    std::vector<int> SelectedRows(const QListView* view) const;
    // The child of the node holding the object of the id, or the object,
    // fetched into the node's model; nil when none.
    TcxProviderRecordHandle* ChildWithId(TcxProviderRecordHandle* node, int id);
    TcxProviderRecordHandle* ChildWithItem(TcxProviderRecordHandle* node, TDataObject* item);
    QListView* ImageViewShown() const;

    TRootItem* mRoot = nullptr;
    TFieldListManager* mFieldLists = nullptr;
    TFilterManager* mFilters = nullptr;
    bool mManagersSet = false;
    TMainViewsHooks mHooks;
    QTimer* mFolderSearchTimer = nullptr;
    TMainTreeModel* mTreeModel = nullptr;
    TMainTreeModel* mListModel = nullptr;
    TCurrentListModel* mImagesModel = nullptr;
    TCurrentListModel* mCardsModel = nullptr;
    std::map<TListType, bool> mHotSpotState;
    std::unique_ptr<TListSortKeys> mSortKeys;
    // The collection node's items from the top folders' count (see
    // TRebuildScope).
    struct TCountedItems;
    std::unique_ptr<TCountedItems> mCountedItems;
    // The items the count collected, when they are what the collection node
    // lists with these filters now; added to list, and handed out once.
    bool TakeCountedItems(TDataRefList& list, TFilterBase* activeFilter);
    // The items that pass the filter chain, the folder and active filters
    // and the status mask, in collection order.
    void WalkFolderItems(TDataRefList& list, TFilterBase* folderFilter, TFilterBase* activeFilter);
    // The chain of filters the lists apply, and whether the collection's
    // counts apply the same one.
    std::vector<TFilterBase*> ListChainFilters() const;
    bool InRebuildScope() const;
    // The selected items whose ids SaveState saved during a rebuild scope,
    // in the order of those ids: the restore of the same rebuild finds their
    // rows by the items, without reading the id of every item of the list
    // again. Items do not change within the scope; the list goes with it.
    std::vector<const TDataObject*> mScopedSelection;
    std::vector<int> mScopedSelectionIds;
    // The saved items of the ids when they are what the scope saved; nil else.
    const std::vector<const TDataObject*>* ScopedSelectionOf(const std::vector<int>& ids) const;

    // ===== Events of the views (cMainListEvents, cFolderTreeEvents,
    // cListInPlaceEdit, cCardView, cThumbnailView) =====
public:
    TMainListEvents* ListEvents() const { return mListEvents; }
    TFolderTreeEvents* TreeEvents() const { return mTreeEvents; }
    TListInPlaceEdit* InPlaceEdit() const { return mInPlaceEdit; }
    TCardViewEvents* CardEvents() const { return mCardEvents; }
    TThumbnailViews* Thumbnails() const { return mThumbnails; }
    // The status mask of the filter index (0..8), then the list and tree again.
    void SetCollectionStatusFilter(int index);
    // Whether a folder of the tree is a series marked complete (the product's).
    virtual bool IsCompleteSeriesFolder(TDataObject* /*folder*/) const { return false; }
    // The card fields' values; the product's cards answer their own.
    virtual std::unique_ptr<TcxCardViewDataSource> CreateCardDataSource();
    // The height of a cover over its width (thumbnails and cards).
    virtual double ThumbRatio() const { return 1.4; }
    // In-place editing of the list is on (the window's edit mode).
    bool mInEditMode = false;
    // The header column clicked last, -1 for none.
    int mClickedColumn = -1;
    // The sort preset chosen for the list type (not the list's own sort).
    TSortFieldRefList* GetActiveSortPreset(TListType listType) const;
    // The items of the collection that carry a check mark.
    int GetCheckedCount() const;
    // Sets or clears the check mark of every listed item.
    void CheckAll(bool checked);
    // The list's own sort replaces the preset: no preset is active then.
    void ClearActiveSortPreset(TListType listType);
    // The sort values SortList read stand until EndSortedList: the rebuild
    // right after a header click reads none of them again. Nothing may
    // change an item meanwhile.
    void BeginSortedList();
    void EndSortedList();

private:
    void CreateViewEvents();
    // First in the destructor: the handlers go before the views they watch.
    void DestroyViewEvents();
    TMainListEvents* mListEvents = nullptr;
    TFolderTreeEvents* mTreeEvents = nullptr;
    TListInPlaceEdit* mInPlaceEdit = nullptr;
    TCardViewEvents* mCardEvents = nullptr;
    TThumbnailViews* mThumbnails = nullptr;
};
