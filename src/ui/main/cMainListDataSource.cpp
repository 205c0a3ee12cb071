/*
 * Builds the trees of records behind the main list and the folder tree, reads field values for the
 * cards, and frees replaced data sources on other threads. BuildRootRecords makes the root record.
 * After that a view asks a data source for a child or a value, and the record fills its cache list
 * through the window and makes handles up to the index wanted. Handles live in the store of the
 * record they were made under, so the garbage list holds plain pointers and must be emptied before
 * the root goes. A replaced source is handed to TDataSourceFree, whose queue and running count
 * share one mutex.
 */
#include "ui/main/cMainListDataSource.h"

#include "model/cItemLookAhead.h"
#include "model/cLookupItems.h"
#include "model/cRootItem.h"
#include "services/Logger.h"
#include "ui/main/cObjectKind.h"

#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

bool IsLookupItem(TDataObject* object)
{
    return ObjectKindOf(object) == TObjectKind::Folder;
}

bool IsNoneFolder(TDataObject* object)
{
    return IsLookupItem(object) && dynamic_cast<TLookupItemNone*>(object) != nullptr;
}

} // namespace

// --- TRecordStore ---

namespace {

// The first block of a store is small (most records have few children), the
// next ones grow up to a size that keeps one block well under a megabyte.
constexpr std::size_t kFirstBlock = 8;
// At 160 bytes a slot, a block of 4096 records takes 655,360 bytes.
constexpr std::size_t kLargestBlock = 4096;

} // namespace

// Only the slots counted in used hold a record; the rest is raw memory. The records may be of a
// derived class, which the virtual destructor takes care of.
TRecordStore::~TRecordStore()
{
    // Last made, first gone, as a list of owned records frees them.
    for (auto block = mBlocks.rbegin(); block != mBlocks.rend(); ++block)
        for (std::size_t i = block->used; i-- > 0;)
            std::launder(reinterpret_cast<TcxProviderRecordHandle*>(block->memory.get() + i * kSlot))
                ->~TcxProviderRecordHandle();
}

// Asking for 3 gives a block of 8, for 100 one of 100, and for 100,000 one of 4096, with NextSlot
// adding the later blocks. Slots left over in the previous block stay unused, as only the last
// block is ever filled.
void TRecordStore::Reserve(std::size_t more)
{
    if (!mBlocks.empty() && mBlocks.back().size - mBlocks.back().used >= more)
        return;
    const std::size_t size = std::min(std::max(more, kFirstBlock), kLargestBlock);
    mBlocks.push_back(TBlock{std::make_unique_for_overwrite<std::byte[]>(size * kSlot), size, 0});
}

// Does not advance used; Make does that after the constructor has returned. Records never move:
// when mBlocks grows, only the pointers to the blocks are moved.
void* TRecordStore::NextSlot()
{
    if (mBlocks.empty() || mBlocks.back().used == mBlocks.back().size) {
        const std::size_t size = mBlocks.empty() ? kFirstBlock : std::min(mBlocks.back().size * 2, kLargestBlock);
        mBlocks.push_back(TBlock{std::make_unique_for_overwrite<std::byte[]>(size * kSlot), size, 0});
    }
    TBlock& block = mBlocks.back();
    return block.memory.get() + block.used * kSlot;
}

// --- TcxProviderRecordHandle ---

TcxProviderRecordHandle::TcxProviderRecordHandle(TcxProviderRecordHandle* parent, TDataObject* item,
                                                 TMainListHost* main, TcxMainListDataSource* dataSource)
    : FParent(parent), mItem(item), mMain(main), mDataSource(dataSource)
{
    const TObjectKind kind = ObjectKindOf(item);
    if (kind == TObjectKind::Item && main) {
        // Asked now, while the item is at hand: the view asks every row of
        // the list whether it has children, and an item seldom has any.
        FillItemCacheList();
    } else if (kind == TObjectKind::Folder) {
        // The count a parent keeps for this branch goes before the folder's own: with a RefCount
        // of 40 and 3 in the parent's map, the record answers 3.
        mRefCount = static_cast<TLookupItem*>(item)->RefCount();
        if (parent && parent->mRefCounts) {
            const auto found = parent->mRefCounts->find(item);
            if (found != parent->mRefCounts->end())
                mRefCount = found->second;
        }
    }
}

TcxProviderRecordHandle::~TcxProviderRecordHandle()
{
    // Only empties the list of children. The child records are destroyed afterwards with
    // mChildStore, the last member to go.
    DeleteChildren(false);
}

// Looks among the handles already made and makes none; getItem is the one that makes them.
TcxProviderRecordHandle* TcxProviderRecordHandle::Items(int index) const
{
    return index >= 0 && index < Count() ? FChildList[static_cast<std::size_t>(index)] : nullptr;
}

int TcxProviderRecordHandle::Level() const
{
    // A record without parent gets -1, its children 0 and their children 1.
    int level = -1;
    for (const TcxProviderRecordHandle* p = FParent; p; p = p->FParent)
        ++level;
    return level;
}

int TcxProviderRecordHandle::getCount()
{
    // A record without an item is the invisible one above the collection root, which counts as its
    // one child.
    if (!mItem)
        return 1;
    // Asked for every row of the list by its layout: an item known to have
    // no children answers at once.
    if (!mMain || mChildless)
        return 0;
    if (!mMain->CanExpandNode(this, mItem, Level(), getOnlyShowFolders()))
        return 0;
    if (!mCacheList) {
        TDataObject* expanding = mMain->ExpandItem();
        // A folder fills its cache here only while it is being expanded, or while a none folder
        // is. Other folders answer with the stored count, so showing a collapsed folder does not
        // compute its children.
        if (!IsLookupItem(mItem) || mItem == expanding || IsNoneFolder(expanding))
            FillItemCacheList();
        else
            return mRefCount;
    }
    return CacheListCount();
}

// Runs once per record: a filled cache or the childless flag ends later calls at once, until
// RefreshChildList clears both.
void TcxProviderRecordHandle::FillItemCacheList()
{
    if (mCacheList || mChildless || !mMain)
        return;
    const TObjectKind kind = ObjectKindOf(mItem);
    if (kind == TObjectKind::Item) {
        // The view asks every row of the list whether it has children; an
        // item seldom has any, and then keeps no list of them.
        TDataRefList children(nullptr, nullptr);
        mItem->FillChildList(children);
        mChildless = children.Count() == 0;
        if (!mChildless) {
            mCacheList = std::make_unique<TDataRefList>(nullptr, nullptr);
            mCacheList->AddList(&children);
        }
        return;
    }
    mCacheList = std::make_unique<TDataRefList>(nullptr, nullptr);
    // Made before the window is called, which can reach it through RefCountList; the constructors
    // of the child records look up their counts in it.
    mRefCounts = std::make_unique<std::unordered_map<TDataObject*, int>>();
    if (kind == TObjectKind::Root) {
        // With the tree showing, the main list's root holds the items of the selected folder;
        // otherwise it holds what the window fills in for the root.
        if (mMain->TreeShowing() && !getOnlyShowFolders())
            mCacheList->AddList(&mMain->CurrentList());
        else
            mMain->FillCollectionChildTreeListFromRoot(this, *mCacheList);
    } else if (kind == TObjectKind::Folder) {
        mMain->FillCollectionChildTreeList(this, *mCacheList);
    } else if (mItem) {
        mItem->FillChildList(*mCacheList);
    }
}

// Continues after the handles already made: with 20 made, 100,000 cached and upTo 51, it makes
// those at index 20 to 50. The handles therefore always match the cache from its start, without
// gaps.
void TcxProviderRecordHandle::GenerateChildRecords(int upTo)
{
    if (!mItem)
        return;
    FillItemCacheList();
    const int total = CacheListCount();
    const int target = upTo < 0 ? total : std::min(upTo, total);
    if (Count() >= target)
        return;
    FChildList.reserve(static_cast<std::size_t>(target));
    mChildStore.Reserve(static_cast<std::size_t>(target - Count()));
    for (int i = Count(); i < target; ++i) {
        // A new row reads its item: the items further on start loading
        // meanwhile (they lie all over the heap).
        if (i + TItemLookAhead::kDistance < target)
            PrefetchLine(mCacheList->getItem(i + TItemLookAhead::kDistance));
        TDataItem* entry = mCacheList->getItem(i);
        AddChild(entry);
        if (IsLookupItem(entry) && !IsNoneFolder(entry)) {
            // Covers only the folders whose handles have been made so far, and leaves out none
            // folders.
            const int count = FChildList.back()->mRefCount;
            mMaxRefCountChild = std::max(mMaxRefCountChild, count);
        }
    }
}

// Virtual so that a derived record makes children of its own class and the whole tree stays of one
// kind.
TcxProviderRecordHandle* TcxProviderRecordHandle::AddChild(TDataObject* item)
{
    return MakeChild<TcxProviderRecordHandle>(item);
}

QString TcxProviderRecordHandle::getValue(int column)
{
    return mMain ? mMain->GetListCellText(this, column) : QString();
}

TcxProviderRecordHandle* TcxProviderRecordHandle::getItem(int index)
{
    if (index < 0)
        return nullptr;
    // upTo is a count, hence index + 1. An index beyond the cache makes what there is, and Items
    // then returns null.
    if (index >= Count())
        GenerateChildRecords(index + 1);
    return Items(index);
}

bool TcxProviderRecordHandle::Detach(TcxProviderRecordHandle* child)
{
    const auto found = std::find(FChildList.begin(), FChildList.end(), child);
    if (found == FChildList.end())
        return false;
    FChildList.erase(found);
    // Closes the gap in the numbering: when index 1 of four leaves, the old 2 and 3 become 1 and
    // 2.
    for (std::size_t i = 0; i < FChildList.size(); ++i)
        FChildList[i]->FIndex = static_cast<int>(i);
    return true;
}

void TcxProviderRecordHandle::DeleteChildren(bool doNotFree)
{
    FDeletion = true;
    // The flag is cleared and the list left empty also when a step fails.
    struct TReset {
        TcxProviderRecordHandle* self;
        ~TReset()
        {
            self->FChildList.clear();
            self->FDeletion = false;
        }
    } reset{this};
    if (doNotFree) {
        // AddToGarbage takes the child out of this very list, so the loop takes the front one
        // until none is left; an iterator would become invalid.
        while (!FChildList.empty()) {
            FChildList.front()->FDeletion = true;
            FChildList.front()->AddToGarbage();
        }
    }
    // Else the children just leave the list: their store frees them with
    // this record.
}

void TcxProviderRecordHandle::AddToGarbage()
{
    // Must come before FParent is cleared, as the parent is needed to leave its list. A record
    // that is no longer in a list is not handed to the data source again.
    const bool detached = FParent && FParent->Detach(this);
    FParent = nullptr;
    FIndex = -1;
    // A view may still hold this record. Without item and window it answers with an empty text and
    // does not reach for objects that may be gone.
    mItem = nullptr;
    mMain = nullptr;
    while (!FChildList.empty())
        FChildList.front()->AddToGarbage();
    if (detached && mDataSource)
        mDataSource->AddToGarbage(this);
}

void TcxProviderRecordHandle::RefreshChildList()
{
    mRefCounts.reset();
    mCacheList.reset();
    mChildless = false;
    for (auto& child : FChildList)
        child->RefreshChildList();
    // The old handles go to the garbage and keep their memory, since a view may still refer to
    // them. The new ones are made for the whole cache at once, not row by row.
    DeleteChildren(true);
    GenerateChildRecords();
}

// Stops descending at a record that matches, because its children may just have been made anew.
// The other branches are still searched, as the same item can stand under several folders.
bool TcxProviderRecordHandle::ReassignDataItem(TDataObject* oldItem, TDataObject* newItem)
{
    if (mItem && mItem == oldItem) {
        mItem = newItem;
        if (dynamic_cast<TDataItem*>(newItem))
            RefreshChildList();
        if (FParent)
            FParent->ReassignDataItemChildList(oldItem, newItem);
        return true;
    }
    bool result = false;
    // The call stands left of the || so that each child is visited even after one has matched. A
    // matching child changes this record's cache list but not FChildList, so the loop stays valid.
    for (auto& child : FChildList)
        result = child->ReassignDataItem(oldItem, newItem) || result;
    return result;
}

void TcxProviderRecordHandle::ReassignDataItemChildList(TDataObject* oldItem, TDataObject* newItem)
{
    auto* oldData = dynamic_cast<TDataItem*>(oldItem);
    auto* newData = dynamic_cast<TDataItem*>(newItem);
    if (!mItem || !mCacheList || !oldData || !newData)
        return;
    const int at = mCacheList->IndexOf(oldData);
    if (at < 0)
        return;
    // Inserted before the old one is removed, so the new item takes over its place: A, B, C with B
    // replaced by X becomes A, X, B, C and then A, X, C.
    mCacheList->InsertByIndex(at, newData);
    mCacheList->Remove(oldData);
}

// --- TcxTvMainProviderRecordHandle ---

void TcxTvMainProviderRecordHandle::GenerateChildRecords(int upTo)
{
    // The root's folders come from the window's folder fill, never from the current list.
    if (dynamic_cast<TRootItem*>(mItem) && !mCacheList && mMain) {
        // With the cache filled here, FillItemCacheList returns at once when the base class calls
        // it, and only the handles remain to be made.
        mCacheList = std::make_unique<TDataRefList>(nullptr, nullptr);
        mRefCounts = std::make_unique<std::unordered_map<TDataObject*, int>>();
        mMain->FillCollectionChildTreeListFromRoot(this, *mCacheList);
    }
    TcxProviderRecordHandle::GenerateChildRecords(upTo);
}

TcxProviderRecordHandle* TcxTvMainProviderRecordHandle::AddChild(TDataObject* item)
{
    return MakeChild<TcxTvMainProviderRecordHandle>(item);
}

QString TcxTvMainProviderRecordHandle::getValue(int column)
{
    return mMain ? mMain->GetTreeCellText(this, column) : QString();
}

// --- TcxMainListDataSource ---

TcxMainListDataSource::TcxMainListDataSource(TMainListHost* main, TDataObject* root) : mMain(main), mRoot(root) {}

TcxMainListDataSource::~TcxMainListDataSource()
{
    EmptyGarbage();
    // Reset here because mOwnedItems is declared later and would be destroyed before the records
    // that may refer to its folders.
    FRootHandle.reset();
}

void TcxMainListDataSource::EmptyGarbage()
{
    // Drops pointers only; the records themselves are freed with the stores they were made in.
    mGarbage.clear();
}

void TcxMainListDataSource::BuildRootRecords()
{
    EmptyGarbage();
    FRootHandle.reset();
    if (!mRoot || !mMain)
        return;
    TcxProviderRecordHandle* rootHandle = nullptr;
    // Without the tree but with folders, the collection root is shown as a row of its own, so it
    // goes under a record without item. Otherwise it is the top record and its children are the
    // first rows.
    if (!mMain->TreeShowing() && mMain->HasFolders()) {
        FRootHandle = std::make_unique<TcxProviderRecordHandle>(nullptr, nullptr, mMain, this);
        rootHandle = FRootHandle->AddChild(mRoot);
    } else {
        FRootHandle = std::make_unique<TcxProviderRecordHandle>(nullptr, mRoot, mMain, this);
        rootHandle = FRootHandle.get();
    }
    // The cache only: the rows' handles are made as the view fetches them.
    rootHandle->FillItemCacheList();
    rootHandle->SetDataLoaded(true);
}

TcxProviderRecordHandle* TcxMainListDataSource::GetChildRecordHandle(TcxProviderRecordHandle* parent, int index)
{
    if (!parent)
        return nullptr;
    // Filling the cache first makes getCount below answer with the real number of children rather
    // than a collapsed folder's stored count.
    if (!parent->DataLoaded()) {
        parent->FillItemCacheList();
        parent->SetDataLoaded(true);
    }
    return index < parent->getCount() ? parent->getItem(index) : nullptr;
}

QVariant TcxMainListDataSource::GetValue(TcxProviderRecordHandle* handle, int column)
{
    if (!mMain || !handle || !mMain->ListValid())
        return {};
    // In selection mode the first column carries the check state as a bool; a row that cannot be
    // checked gets an empty text instead.
    if (!IsFolderTree() && mMain->InSelectionMode() && column == 0) {
        auto* item = dynamic_cast<TDataItem*>(handle->Item());
        if (!item || !mMain->CanCheckListItem(item))
            return QString();
        return item->Checked();
    }
    return handle->getValue(column);
}

void TcxMainListDataSource::AddToGarbage(TcxProviderRecordHandle* handle)
{
    if (handle && std::find(mGarbage.begin(), mGarbage.end(), handle) == mGarbage.end())
        mGarbage.push_back(handle);
}

bool TcxMainListDataSource::ReassignDataItem(TDataObject* oldItem, TDataObject* newItem)
{
    return FRootHandle && FRootHandle->ReassignDataItem(oldItem, newItem);
}

TDataItem* TcxMainListDataSource::AdoptNoneFolder(std::unique_ptr<TDataItem> folder)
{
    // The returned pointer stays valid while the vector grows, as only the owning pointers move.
    // It lasts until the source goes or TakeOwnedItems passes the folder on.
    mOwnedItems.push_back(std::move(folder));
    return mOwnedItems.back().get();
}

// --- TcxTvMainDataSource ---

void TcxTvMainDataSource::BuildRootRecords()
{
    EmptyGarbage();
    FRootHandle.reset();
    if (!mRoot || !mMain)
        return;
    FRootHandle = std::make_unique<TcxTvMainProviderRecordHandle>(nullptr, nullptr, mMain, this);
    FRootHandle->SetDataLoaded(true);
    if (mMain->TreeShowing()) {
        TcxProviderRecordHandle* rootHandle = FRootHandle->AddChild(mRoot);
        // Unlike the main list, the tree makes the handles of the top folders right away.
        rootHandle->GenerateChildRecords();
        rootHandle->SetDataLoaded(true);
    }
}

// --- TcxCardViewDataSource ---

TcxCardViewDataSource::TcxCardViewDataSource(std::vector<int> cardFields, const TDataRefList* list)
    : mCardFields(std::move(cardFields)), mList(list)
{
}

TDataItem* TcxCardViewDataSource::GetDataItem(int index) const
{
    return mList && index >= 0 && index < mList->Count() ? mList->getItem(index) : nullptr;
}

// Returns -1 for a position outside the card fields, which GetValue answers with an empty value.
int TcxCardViewDataSource::GetCardViewItem(int index) const
{
    return index >= 0 && index < static_cast<int>(mCardFields.size()) ? mCardFields[static_cast<std::size_t>(index)]
                                                                       : -1;
}

QVariant TcxCardViewDataSource::GetValue(int recordIndex, int itemIndex)
{
    TDataItem* item = GetDataItem(recordIndex);
    const int tag = GetCardViewItem(itemIndex);
    if (!item || tag < 0)
        return {};
    if (tag == 210)
        return sStatusIcon ? sStatusIcon(item->CollectionStatus()) : QByteArray();
    if (tag == 213) {
        // Stays empty when the file cannot be opened. The file is read anew on each call.
        QByteArray bytes;
        QFile file(item->SafeThumbfilePath());
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
        LogMessage(QStringLiteral("TcxCardViewDataSource.GetValue - return byte Count: %1").arg(bytes.size()), false,
                   kLogTrace, CurrentLogLevel());
        return bytes;
    }
    return item->getValueAsStringByID(tag, true);
}

// --- TDataSourceFree ---

namespace {

// Guards gFreeRunning, gFreePending and gFreeQueued.
std::mutex gFreeMutex;
std::condition_variable gFreeDone;
int gFreeRunning = 0;
// Sources handed over while the graphical thread rebuilds; their freeing
// starts when that thread is back in its event loop. A freeing thread that
// ran during the rebuild would compete with it for the allocator: freeing
// the records of a list scrolled to its end (100,000) slowed the rebuild
// that replaced them by as much as it took.
std::vector<std::unique_ptr<TcxMainListDataSource>> gFreePending;
bool gFreeQueued = false;

void FreeOnThread(std::unique_ptr<TcxMainListDataSource> dataSource)
{
    {
        const std::lock_guard lock(gFreeMutex);
        // Counted before the thread starts, so that a WaitForAll called right afterwards already
        // waits for it.
        ++gFreeRunning;
    }
    std::thread([source = std::move(dataSource)]() mutable {
        // Freed before the mutex is taken: a long freeing blocks nobody, and the count drops only
        // when the source is really gone.
        source.reset();
        const std::lock_guard lock(gFreeMutex);
        --gFreeRunning;
        gFreeDone.notify_all();
    }).detach();
}

void StartPendingFrees()
{
    std::vector<std::unique_ptr<TcxMainListDataSource>> pending;
    {
        const std::lock_guard lock(gFreeMutex);
        // The list is swapped out and the lock released before the threads start, because
        // FreeOnThread locks the same mutex and would deadlock.
        pending.swap(gFreePending);
        gFreeQueued = false;
    }
    for (auto& source : pending)
        FreeOnThread(std::move(source));
}

} // namespace

void TDataSourceFree::Start(std::unique_ptr<TcxMainListDataSource> dataSource)
{
    if (!dataSource)
        return;
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application there is no event loop to wait for, so the freeing starts at once.
    if (!app) {
        FreeOnThread(std::move(dataSource));
        return;
    }
    bool queue = false;
    {
        const std::lock_guard lock(gFreeMutex);
        gFreePending.push_back(std::move(dataSource));
        // Only the first source of a burst queues the call: three handed over during one rebuild
        // are all started by a single event.
        queue = !std::exchange(gFreeQueued, true);
    }
    if (queue)
        QMetaObject::invokeMethod(app, &StartPendingFrees, Qt::QueuedConnection);
}

void TDataSourceFree::WaitForAll()
{
    // Does not wait for the event loop, which may not run again. A call still queued then finds
    // the list empty and does nothing.
    StartPendingFrees();
    std::unique_lock lock(gFreeMutex);
    gFreeDone.wait(lock, [] { return gFreeRunning == 0; });
}

int TDataSourceFree::PendingCount()
{
    const std::lock_guard lock(gFreeMutex);
    // Sources already being freed on a thread are not included.
    return static_cast<int>(gFreePending.size());
}

// --- Order of pick-list values by use ---

int CompareLookupItemRefCounts(TLookupItem* item1, TLookupItem* item2)
{
    if (item1 == item2)
        return 0;
    // A null sorts before any value.
    if (!item1 || !item2)
        return item1 ? 1 : -1;
    // A count of 12 comes before one of 5, so the more used value gives -1.
    if (item1->RefCount() != item2->RefCount())
        return item1->RefCount() > item2->RefCount() ? -1 : 1;
    const int byName = TLookupItem::SafeSortName(item1).compare(TLookupItem::SafeSortName(item2), Qt::CaseInsensitive);
    if (byName != 0)
        return byName < 0 ? -1 : 1;
    return item1->Id() < item2->Id() ? -1 : (item1->Id() > item2->Id() ? 1 : 0);
}
