#pragma once
// The lazy records behind the main list, the folder tree and the cards.
// A record handle stands for the collection root, a folder (a pick-list
// value) or an item; its children are computed once into a cache and their
// handles are made only as far as a view asks for them, so a list of
// 100,000 items makes handles for the rows fetched, not for every row.
// The data sources ask the main window (through TMainListHost) which objects
// are a record's children and what a cell shows.
#include "model/cData.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <cstddef>
#include <memory>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

class TcxMainListDataSource;
class TcxProviderRecordHandle;
class TLookupItem;

// What the data sources need of the main window.
class TMainListHost {
public:
    virtual ~TMainListHost() = default;
    // Whether the record may have children (folder levels, the root).
    virtual bool CanExpandNode(TcxProviderRecordHandle* node, TDataObject* item, int level, bool checkLevels) = 0;
    // The children of a folder or of the root into the list; true when any.
    virtual bool FillCollectionChildTreeList(TcxProviderRecordHandle* handle, TDataRefList& list) = 0;
    virtual void FillCollectionChildTreeListFromRoot(TcxProviderRecordHandle* handle, TDataRefList& list) = 0;
    virtual QString GetListCellText(TcxProviderRecordHandle* handle, int column) = 0;
    virtual QString GetTreeCellText(TcxProviderRecordHandle* handle, int column) = 0;
    virtual bool TreeShowing() const = 0;
    virtual bool HasFolders() const = 0;
    virtual bool ListValid() const = 0;
    virtual bool InSelectionMode() const = 0;
    virtual bool CanCheckListItem(TDataObject* item) = 0;
    // The items of the selected folder after the filters, in display order.
    virtual const TDataRefList& CurrentList() const = 0;
    // The folder being expanded now (it fills its cache when counted).
    virtual TDataObject* ExpandItem() const = 0;
};

// The memory of a record's child records: they are made one after another
// in a few large blocks instead of one allocation each, so that making,
// reading and freeing the rows of a long list walks memory in order. Every
// record made here lives until the store goes with its record, detached or
// not: a detached record (the garbage) never outlives the record it was
// made under, and that record lives as long as the whole tree.
class TRecordStore {
public:
    // The room of one record; a record class larger than it is refused at
    // compile time.
    static constexpr std::size_t kSlot = 160;

    TRecordStore() = default;
    ~TRecordStore();
    TRecordStore(const TRecordStore&) = delete;
    TRecordStore& operator=(const TRecordStore&) = delete;

    // Room for this many more records in the block being filled, at least.
    void Reserve(std::size_t more);
    template <typename T, typename... TArgs> T* Make(TArgs&&... args)
    {
        static_assert(sizeof(T) <= kSlot && alignof(T) <= alignof(std::max_align_t));
        void* at = NextSlot();
        T* made = new (at) T(std::forward<TArgs>(args)...);
        // Counted only once made: a throwing constructor leaves no record behind.
        ++mBlocks.back().used;
        return made;
    }

private:
    struct TBlock {
        std::unique_ptr<std::byte[]> memory;
        std::size_t size = 0;
        std::size_t used = 0;
    };
    void* NextSlot();
    std::vector<TBlock> mBlocks;
};

// One record of a tree list.
class TcxProviderRecordHandle {
public:
    TcxProviderRecordHandle(TcxProviderRecordHandle* parent, TDataObject* item, TMainListHost* main,
                            TcxMainListDataSource* dataSource);
    virtual ~TcxProviderRecordHandle();
    TcxProviderRecordHandle(const TcxProviderRecordHandle&) = delete;
    TcxProviderRecordHandle& operator=(const TcxProviderRecordHandle&) = delete;

    // The child handles made so far (Count) and the one at an index.
    int Count() const { return static_cast<int>(FChildList.size()); }
    TcxProviderRecordHandle* Items(int index) const;
    int Index() const { return FIndex; }
    TDataObject* Item() const { return mItem; }
    TcxProviderRecordHandle* Parent() const { return FParent; }
    TMainListHost* Main() const { return mMain; }
    TcxMainListDataSource* DataSource() const { return mDataSource; }
    // Ancestors minus one: -1 without parent.
    int Level() const;
    int RefCount() const { return mRefCount; }
    TDataRefList* CacheList() const { return mCacheList.get(); }
    int CacheListCount() const { return mCacheList ? mCacheList->Count() : 0; }
    std::unordered_map<TDataObject*, int>* RefCountList() const { return mRefCounts.get(); }
    bool DataLoaded() const { return FDataLoaded; }
    void SetDataLoaded(bool value) { FDataLoaded = value; }
    int MaxRefCountChild() const { return mMaxRefCountChild; }
    bool Deletion() const { return FDeletion; }

    virtual bool getOnlyShowFolders() { return false; }
    // The number of children; a collapsed folder answers its item count
    // without computing its children.
    virtual int getCount();
    // Makes the child handles of the cache up to upTo (all by default).
    virtual void GenerateChildRecords(int upTo = -1);
    virtual TcxProviderRecordHandle* AddChild(TDataObject* item);
    virtual QString getValue(int column);

    void FillItemCacheList();
    // The child handle at the index, making handles up to it; nil beyond.
    TcxProviderRecordHandle* getItem(int index);
    void DeleteChildren(bool doNotFree);
    void AddToGarbage();
    void RefreshChildList();
    bool ReassignDataItem(TDataObject* oldItem, TDataObject* newItem);
    void ReassignDataItemChildList(TDataObject* oldItem, TDataObject* newItem);

protected:
    // The children made by AddChild live in mChildStore; FChildList holds
    // those that are children now, in order.
    template <typename T> TcxProviderRecordHandle* MakeChild(TDataObject* item)
    {
        T* child = mChildStore.Make<T>(this, item, mMain, mDataSource);
        child->FIndex = Count();
        FChildList.push_back(child);
        return child;
    }

    // Declared first: destroyed last, after every member that refers to a child.
    TRecordStore mChildStore;
    std::vector<TcxProviderRecordHandle*> FChildList;
    bool FDataLoaded = false;
    bool FDeletion = false;
    TcxProviderRecordHandle* FParent = nullptr;
    int FIndex = -1;
    TDataObject* mItem = nullptr;
    TMainListHost* mMain = nullptr;
    TcxMainListDataSource* mDataSource = nullptr;
    int mRefCount = -1;
    int mMaxRefCountChild = 0;
    std::unique_ptr<TDataRefList> mCacheList;
    // An item whose child list came out empty: no cache list is kept.
    bool mChildless = false;
    std::unique_ptr<std::unordered_map<TDataObject*, int>> mRefCounts;

private:
    // Takes the child out of the list (it stays in the store); false when it is no child.
    bool Detach(TcxProviderRecordHandle* child);
};

// A record of the folder tree.
class TcxTvMainProviderRecordHandle : public TcxProviderRecordHandle {
public:
    using TcxProviderRecordHandle::TcxProviderRecordHandle;
    bool getOnlyShowFolders() override { return true; }
    void GenerateChildRecords(int upTo = -1) override;
    TcxProviderRecordHandle* AddChild(TDataObject* item) override;
    QString getValue(int column) override;
};

// The data source of the main list.
class TcxMainListDataSource {
public:
    explicit TcxMainListDataSource(TMainListHost* main, TDataObject* root);
    virtual ~TcxMainListDataSource();
    TcxMainListDataSource(const TcxMainListDataSource&) = delete;
    TcxMainListDataSource& operator=(const TcxMainListDataSource&) = delete;

    // Two-step construction: the virtual root building runs after the object exists.
    template <typename T> static std::unique_ptr<T> Create(TMainListHost* main, TDataObject* root)
    {
        auto source = std::make_unique<T>(main, root);
        source->BuildRootRecords();
        return source;
    }

    TMainListHost* Main() const { return mMain; }
    TcxProviderRecordHandle* RootHandle() const { return FRootHandle.get(); }
    int GetChildCount(TcxProviderRecordHandle* handle) const { return handle ? handle->getCount() : 0; }
    TcxProviderRecordHandle* GetChildRecordHandle(TcxProviderRecordHandle* parent, int index);
    QVariant GetValue(TcxProviderRecordHandle* handle, int column);
    // Records taken out of the tree that a view may still refer to; they
    // live in the stores of the records they were made under.
    void AddToGarbage(TcxProviderRecordHandle* handle);
    int GarbageCount() const { return static_cast<int>(mGarbage.size()); }
    virtual bool ReassignDataItem(TDataObject* oldItem, TDataObject* newItem);
    // The "[None]" folders of this source: the window makes them, the
    // source keeps them as long as its records may show them.
    TDataItem* AdoptNoneFolder(std::unique_ptr<TDataItem> folder);
    // Hands them back before the source is freed on another thread, so
    // that items are destroyed on the graphical thread only.
    std::vector<std::unique_ptr<TDataItem>> TakeOwnedItems() { return std::move(mOwnedItems); }
    virtual bool IsFolderTree() const { return false; }
    // Run once by Create; again only to start afresh.
    virtual void BuildRootRecords();

protected:
    void EmptyGarbage();

    std::unique_ptr<TcxProviderRecordHandle> FRootHandle;
    std::vector<TcxProviderRecordHandle*> mGarbage;
    TMainListHost* mMain;
    TDataObject* mRoot;
    std::vector<std::unique_ptr<TDataItem>> mOwnedItems;
};

// The data source of the folder tree.
class TcxTvMainDataSource : public TcxMainListDataSource {
public:
    using TcxMainListDataSource::TcxMainListDataSource;
    bool ReassignDataItem(TDataObject*, TDataObject*) override { return false; }
    bool IsFolderTree() const override { return true; }
    void BuildRootRecords() override;
};

// The flat data source of the card view over the current list.
class TcxCardViewDataSource {
public:
    // The card fields are field ids (a card field's tag).
    TcxCardViewDataSource(std::vector<int> cardFields, const TDataRefList* list);
    virtual ~TcxCardViewDataSource() = default;
    int GetRecordCount() const { return mList ? mList->Count() : 0; }
    TDataItem* GetDataItem(int index) const;
    int GetCardViewItem(int index) const;
    // Tag 210: the collection-status icon bytes; 213: the thumbnail file's
    // bytes; any other tag: the value's text with inheritance.
    virtual QVariant GetValue(int recordIndex, int itemIndex);
    // The icon of a collection status; the global module installs it.
    using TStatusIconSource = QByteArray (*)(int status);
    static void SetStatusIconSource(TStatusIconSource source) { sStatusIcon = source; }

private:
    static inline TStatusIconSource sStatusIcon = nullptr;
    std::vector<int> mCardFields;
    const TDataRefList* mList;
};

// Frees a replaced data source away from the graphical thread, once that
// thread is back in its event loop (not while it rebuilds). The source must
// be detached from every view and have handed back its items.
class TDataSourceFree {
public:
    static void Start(std::unique_ptr<TcxMainListDataSource> dataSource);
    // Starts what waits for the event loop and blocks until every freeing
    // handed over so far has ended (tests, shut-down).
    static void WaitForAll();
    // The sources handed over whose freeing waits for the event loop.
    static int PendingCount();
};

// The order of pick-list values by use: larger count first, equal counts
// by sort name, then by id; 0 only for the same object.
int CompareLookupItemRefCounts(TLookupItem* item1, TLookupItem* item2);
