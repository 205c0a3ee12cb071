/*
 * Keeps one collection's items, loans, sub-collections and pick lists together and answers
 * questions that span them: free ids, finds by hash or barcode, check marks, reference counts. The
 * filtered and checked lists refer to items of the main item list, so code here that takes items
 * away empties or trims those two first. Walks over the item list skip empty entries. One root at
 * a time is the current one, and a few methods ask that root rather than their own object. The
 * quick-search index grows in short timed steps, and a search that comes earlier finishes it on
 * the spot.
 */
#include "model/cRootItem.h"
#include "model/CollectionThread.h"
#include "model/cModifyBatch.h"

#include "model/cCredits.h"
#include "model/cLoans.h"
#include "model/cLookupRefLists.h"
#include "model/cPersonLookups.h"
#include "model/cDataFields.h"
#include "model/cFilterBase.h"
#include "model/cItemServices.h"
#include "model/cPrefill.h"
#include "model/cQuickSearchIndex.h"
#include "services/cVellorPrefs.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <sched.h>
#include <algorithm>
#include <limits>
#include <thread>
#include <unordered_set>

namespace {

// Not owned: SetCurrentRoot sets it, and the destructor clears it when the root it points to goes
// away.
TRootItem* gCurrentRoot = nullptr;

// The settings' read-only option; without settings a collection opens writable.
bool AppReadOnlySetting()
{
    return Prefs && Prefs->AppReadOnly();
}

// The file-name part of a path; old files and imports may bring Windows paths.
QString FileNamePart(const QString& path)
{
    // lastIndexOf gives -1 when a separator is missing, so the later of the two wins and a bare
    // name starts at -1 + 1 = 0 and is kept whole. For "C:\data\books.col" the last backslash is
    // at 7, and mid(8) gives "books.col".
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(slash + 1);
}

} // namespace

TRootItem* CurrentRoot()
{
    return gCurrentRoot;
}

// True on the thread the application object belongs to. Without an application object there is no
// thread to compare with, so any caller passes.
bool OnCollectionThread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return !application || QThread::currentThread() == application->thread();
}

// Counts the cores the calling thread may run on, which can be fewer than the machine has when an
// affinity mask limits it. The answer is at least 1, so it can serve as a thread count or a
// divisor.
int UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    // hardware_concurrency may return 0 when the number is unknown, hence the lower bound here
    // too.
    return std::max(1u, std::thread::hardware_concurrency());
}

// Root and next-index source change together, null included, so that neither goes on pointing to a
// root that the other has already left.
void SetCurrentRoot(TRootItem* root)
{
    gCurrentRoot = root;
    SetCurrentNextIndexSource(root);
}

// Neither the item list nor the field registry is made in this initializer list, which is why so
// many methods below test for them. The reference lists, loans and sub-collections do exist from
// the start and are used without a test.
TRootItem::TRootItem(TDataObject* owner, TDataObject* parent)
    : TDataObject(owner, parent),
      mReadOnly(AppReadOnlySetting()),
      mFilteredItemList(std::make_unique<TDataRefList>(this, this)),
      mCheckedItems(std::make_unique<TDataRefList>(this, this)),
      mLoanList(std::make_unique<TLoanList>(this, this)),
      mCollectionList(std::make_unique<TCollectionList>(this, this)),
      mLoanerList(std::make_unique<TLoanerLookupList>(this, this)),
      mDynLetterList(std::make_unique<TSortLookupList>(this, this)),
      mDynCollectionStatusList(std::make_unique<TSortLookupList>(this, this)),
      mAddAutoFields(std::make_unique<TAddAutoFields>())
{
}

namespace {
// A static inside a function is made at its first use, so a source can be set from another file's
// start-up code whatever the order in which the files are initialised.
TActiveFiltersSource& ActiveFiltersSource()
{
    static TActiveFiltersSource source;
    return source;
}
} // namespace

void SetActiveFiltersSource(TActiveFiltersSource source)
{
    ActiveFiltersSource() = std::move(source);
}

std::vector<TFilterBase*> TRootItem::GetActiveFilters()
{
    const TActiveFiltersSource& source = ActiveFiltersSource();
    // With no source set there are no active filters, and the caller gets an empty list.
    return source ? source() : std::vector<TFilterBase*>();
}

// Hands out the root's one index, brought up to date first, or null when there is no item list.
// Later calls and timer steps refresh this same object, so a caller that keeps the pointer sees
// its records change; hits made earlier belong to the layout number they carry.
std::shared_ptr<const TQuickSearchIndex> TRootItem::QuickSearchIndex()
{
    if (!mItemList)
        return nullptr;
    if (!mQuickSearchIndex)
        mQuickSearchIndex = std::make_shared<TQuickSearchIndex>();
    // A search before the idle build is done keeps the records made so far
    // and has every core write the rest while it waits: reading the items
    // one by one on this thread would cost as much as writing them, and the
    // next keystroke would pay it again.
    mQuickSearchIndex->Refresh(*mItemList);
    return mQuickSearchIndex;
}

namespace {
// A step short enough that typing and painting go on beside the build.
constexpr std::chrono::milliseconds kIndexStep{8};
// While the index is current, how often it looks for changes to take in.
constexpr int kIndexWatchMs = 500;
} // namespace

// One slice of the build, true when nothing is left to do. A root without an item list also counts
// as done, which lets the timer fall back to its slow pace.
bool TRootItem::QuickSearchIndexStep(std::chrono::nanoseconds budget)
{
    if (!mItemList)
        return true;
    if (!mQuickSearchIndex)
        mQuickSearchIndex = std::make_shared<TQuickSearchIndex>();
    return mQuickSearchIndex->RefreshStep(*mItemList, budget);
}

// Only looks, and never creates or refreshes the index. Unlike QuickSearchIndexStep it says false
// when there is no item list, as there is then no index to search.
bool TRootItem::QuickSearchIndexCurrent() const
{
    return mItemList && mQuickSearchIndex && mQuickSearchIndex->IsCurrent(*mItemList);
}

// Starts the build after a delay and then keeps the index current for as long as the root lives.
// With a delay of 2000, the first step comes after two seconds, further steps follow at interval 0
// until one reports the index current, and from then on it looks every 500 ms. Timers need an
// event loop, so without an application nothing is started.
void TRootItem::BuildQuickSearchIndexWhenIdle(int delayMs)
{
    if (!QCoreApplication::instance())
        return;
    // Made once; a later call finds the timer and its connection in place and only restarts the
    // wait with the new delay.
    if (!mQuickSearchIndexTimer) {
        mQuickSearchIndexTimer = std::make_unique<QTimer>();
        QTimer* timer = mQuickSearchIndexTimer.get();
        // The timer is also the connection's context object, so destroying it ends the callback.
        // The lambda holds a plain pointer to this root, so the timer must not outlive it.
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer] {
            // Steps follow each other at once while there is work; a current
            // index is only looked at now and then (a cheap test).
            const bool current = QuickSearchIndexStep(kIndexStep);
            timer->setInterval(current ? kIndexWatchMs : 0);
        });
    }
    mQuickSearchIndexTimer->start(std::max(0, delayMs));
}

TRootItem::~TRootItem()
{
    // The timer goes before anything else, because its callback reads the item list and the index
    // of this root.
    mQuickSearchIndexTimer.reset();
    if (gCurrentRoot == this)
        SetCurrentRoot(nullptr);
    // References first, then the items, then what items refer to: loans,
    // the product's pick lists (newest first), sub-collections, the registry.
    mFilteredItemList->Clear();
    mCheckedItems->Clear();
    mItemList.reset();
    mLoanList.reset();
    while (!mProductLists.empty())
        mProductLists.pop_back();
    mLoanerList.reset();
    mDynLetterList.reset();
    mDynCollectionStatusList.reset();
    mCollectionList.reset();
    mMetaInfo.reset();
}

// --- Ids and indices ---

int TRootItem::GetNextID()
{
    // The largest integer is never an id (a file holding it is refused), so
    // the count stops there instead of wrapping.
    if (mNextID == std::numeric_limits<int>::max())
        throw EData(QStringLiteral("This collection has no more free item ids."));
    return mNextID++;
}

// Only ever raises the count, so ids already handed out do not come round again. With the next id
// at 10, a value of 7 changes nothing and 25 makes 25 the next id given; a caller that knows the
// highest id in use passes one more than that.
void TRootItem::SetNextID(int value)
{
    if (value > mNextID)
        mNextID = value;
}

void TRootItem::AllocateIndex()
{
    if (AutoIncIndexSetting())
        ++mNextIndex;
}

// Numbers the items 1, 2, 3 and so on in list order. Items that already have the right number are
// left alone and get no new modification stamp.
void TRootItem::AssignIndices()
{
    if (!mItemList)
        return;
    // One time stamp and one dirty notice for the whole collection; of the
    // search strings only the number in front changes.
    TModifyBatch batch(TModifyBatch::TSearchText::Unchanged);
    int index = 0;
    for (TDataItem* item : *mItemList) {
        // Counted before the test for an empty entry, so a number is always the place in the list:
        // with an empty second entry the items get 1 and 3.
        ++index;
        if (!item)
            continue;
        if (item->index() != index) {
            // Read before SetIndex, since RefreshIdentitySearchText needs the text with the old
            // number in it to know what it replaces.
            const QString oldIdentity = item->IdentitySearchText();
            item->Modify();
            item->SetIndex(index);
            item->RefreshIdentitySearchText(oldIdentity);
        }
    }
    // One past the last place: 3 entries give 4, and an empty list gives 1.
    mNextIndex = index + 1;
}

// The last id of the range is still handed out; the count then stands one above it, and the next
// call throws instead of running into ids beyond the range.
int TRootItem::GetNextUserDefinedID()
{
    if (mNextUserDefinedID > kLastUserDefinedFieldID)
        throw EData(QStringLiteral("This collection has no more free ids for user-defined fields."));
    return mNextUserDefinedID++;
}

void TRootItem::SetNextUserDefinedID(int value)
{
    if (value > mNextUserDefinedID && value > kFirstUserDefinedFieldID)
        mNextUserDefinedID = value;
}

// The id is made when first asked for and then stays the same until ClearAndFree empties it. If no
// id could be made the string stays empty, and the next call tries again.
QString TRootItem::DBGuid()
{
    if (mDBGuid.isEmpty()) {
        const QUuid uuid = QUuid::createUuid();
        if (!uuid.isNull())
            mDBGuid = uuid.toString(QUuid::WithBraces).toUpper();
    }
    return mDBGuid;
}

// --- Finding items ---

TDataItem* TRootItem::FindItemByHashInList(const QString& tesselHash, const TDataListBase* itemList)
{
    // Items never synchronised all have an empty hash, so an empty search would return the first
    // of them as if it were a match.
    if (tesselHash.isEmpty() || !itemList)
        return nullptr;
    for (TDataItem* item : *itemList)
        if (item && item->TesselHash() == tesselHash)
            return item;
    return nullptr;
}

// A finder that has been set replaces the walk over the list altogether: when it finds nothing,
// the list is not searched as well. Empty hashes skip the finder and come back as null from the
// list search.
TDataItem* TRootItem::FindItemByHash(const QString& tesselHash)
{
    if (mHashFinder && !tesselHash.isEmpty())
        return mHashFinder(tesselHash);
    return FindItemByHashInList(tesselHash, mItemList.get());
}

TDataItem* TRootItem::FindByBarcode(const QString& barcode)
{
    if (!mItemList)
        return nullptr;
    for (TDataItem* item : *mItemList)
        if (item && item->Barcode() == barcode)
            return item;
    return nullptr;
}

TDataItem* TRootItem::FindByItem(TDataItem* item)
{
    // Items that were never synchronised have no hash and are not one item.
    return item ? FindItemByHash(item->TesselHash()) : nullptr;
}

// Adds to what the caller's list already holds: it is neither cleared first nor checked for items
// that are there already.
void TRootItem::FindListByBarcode(const QString& barcode, TDataRefList* itemList)
{
    if (!itemList || !mItemList)
        return;
    for (TDataItem* item : *mItemList)
        if (item && item->Barcode() == barcode)
            itemList->Add(item);
}

bool TRootItem::IsInSyncDeleteList(TDataItem* item)
{
    if (!item)
        return false;
    const QString hash = item->TesselHash();
    return !hash.isEmpty() && mSyncDeleteList.contains(hash);
}

// --- Check marks ---

void TRootItem::CheckItem(TDataItem* item, bool checked)
{
    // The item's own mark and its place in the checked list are set together here. The IndexOf
    // test keeps an item that is checked twice from being listed twice.
    if (!item)
        return;
    if (checked) {
        if (mCheckedItems->IndexOf(item) < 0)
            mCheckedItems->Add(item);
    } else if (mCheckedItems->Count() > 0) {
        mCheckedItems->Remove(item);
    }
    item->SetChecked(checked);
}

void TRootItem::SetAllItemsChecked(bool checked)
{
    // CheckItem item by item looks each one up in the checked list: quadratic
    // for a large collection. The same result in one pass.
    if (!checked) {
        mCheckedItems->Clear();
        for (TDataItem* item : *mFilteredItemList)
            if (item)
                item->SetChecked(false);
        return;
    }
    // Starts with what is already checked, so earlier marks outside the filter stay listed. insert
    // reports true only for an item not yet in the set, so each newly checked item is added once.
    std::unordered_set<const TDataItem*> present(mCheckedItems->begin(), mCheckedItems->end());
    for (TDataItem* item : *mFilteredItemList) {
        if (!item)
            continue;
        item->SetChecked(true);
        if (present.insert(item).second)
            mCheckedItems->Add(item);
    }
}

void TRootItem::UncheckItems()
{
    // The marks are taken off while the list still tells which items carry them; after Clear that
    // would be lost.
    for (TDataItem* item : *mCheckedItems)
        if (item)
            item->SetChecked(false);
    mCheckedItems->Clear();
}

// --- Sub-collections ---

void TRootItem::InitCollectionList()
{
    // Makes sure there is at least one sub-collection. One made here takes its name from the file,
    // while existing ones are left untouched.
    if (mCollectionList->Count() > 0)
        return;
    TCollectionObject* collection = mCollectionList->AddNew();
    if (!mFileName.isEmpty())
        collection->SetDisplayName(FileNamePart(mFileName));
}

// Makes a sub-collection the active one and fills the filtered list anew with its items. The id is
// stored even when there is no item list, so ActiveCollection answers for it all the same.
void TRootItem::FilterDatabase(TCollectionObject* collection)
{
    if (!collection || mCollectionList->Count() == 0)
        return;
    mActiveCollectionId = collection->Id();
    mFilteredItemList->Clear();
    if (!mItemList)
        return;
    for (TDataItem* item : *mItemList)
        if (item && item->Collection() && item->Collection()->Id() == mActiveCollectionId)
            mFilteredItemList->Add(item);
}

void TRootItem::RemoveCollection(TCollectionObject* collection)
{
    if (!collection || mCollectionList->IndexOf(collection) < 0)
        return;
    // Asked before the id is reset below.
    const bool wasActive = collection->Id() == mActiveCollectionId;
    if (wasActive) {
        // Before any item goes, so that no reference outlives its item.
        mActiveCollectionId = -1;
        mFilteredItemList->Clear();
    }
    if (mItemList) {
        // One pass over each list: a collection may hold most of 100,000 items.
        const auto inCollection = [collection](TDataItem* item) { return item && item->Collection() == collection; };
        std::unordered_set<TDataItem*> loans;
        // This pass only gathers hashes and loans and takes off check marks; no list loses an
        // entry until it has ended.
        for (int i = mItemList->Count() - 1; i >= 0; --i) {
            TDataItem* item = mItemList->getItem(i);
            if (!inCollection(item))
                continue;
            // An item never synchronised has nothing to delete online.
            const QString hash = item->TesselHash();
            if (!hash.isEmpty())
                mSyncDeleteList.append(hash);
            // The item's loan history goes with it.
            for (TDataItem* loan : item->LoanList())
                loans.insert(loan);
            item->SetChecked(false);
        }
        // The references go before the items they point to. The test reads each item's
        // sub-collection, so these calls must also come before the sub-collection itself is
        // removed at the end.
        mCheckedItems->RemoveIf(inCollection);
        mFilteredItemList->RemoveIf(inCollection);
        mLoanList->ExtractIf([&loans](TDataItem* loan) { return loans.count(loan) > 0; });
        mItemList->ExtractIf(inCollection);
    }
    mCollectionList->Remove(collection);
    // A root is not left without a sub-collection: removing the last one puts a new one in its
    // place.
    if (mCollectionList->Count() == 0)
        mCollectionList->AddNew();
}

void TRootItem::MergeCollections(TCollectionObject* current, TCollectionObject* target)
{
    if (mCollectionList->Count() < 2 || !current || !target || current == target ||
        mCollectionList->IndexOf(current) < 0 || mCollectionList->IndexOf(target) < 0)
        return;
    // The items move to the target before their old sub-collection is removed, so none is left
    // pointing to it.
    if (mItemList)
        for (TDataItem* item : *mItemList)
            if (item && item->Collection() == current)
                item->SetCollection(target);
    // No sub-collection is active after this until FilterDatabase picks one; the filtered list
    // keeps its entries.
    if (current->Id() == mActiveCollectionId)
        mActiveCollectionId = -1;
    mCollectionList->Remove(current);
}

// Counts in the current root's list, not this object's, and compares sub-collections by address.
// Without a current root or an item list the answer is 0.
int TRootItem::GetItemCount(TCollectionObject* collection)
{
    TRootItem* root = CurrentRoot();
    if (!root || !root->mItemList)
        return 0;
    int count = 0;
    for (TDataItem* item : *root->mItemList)
        if (item && item->Collection() == collection)
            ++count;
    return count;
}

// The first sub-collection in the list. Asking for it on an empty list adds one, so this call can
// change the collection.
TCollectionObject* TRootItem::DefaultCollection()
{
    if (mCollectionList->Count() == 0)
        return mCollectionList->AddNew();
    return mCollectionList->getItem(0);
}

TCollectionObject* TRootItem::ActiveCollection()
{
    return mCollectionList->FindByID(mActiveCollectionId);
}

// --- Virtual operations ---

QString TRootItem::GetDisplayString()
{
    if (mFileName.isEmpty())
        return LangText(QStringLiteral("strkNoFileName"), QStringLiteral("[New Collection]"));
    return FileNamePart(mFileName);
}

void TRootItem::Init()
{
    if (mMetaInfo)
        InitLookupLists();
}

void TRootItem::InitStrings() {}

// Needs the registry to be there, which Init tests before it calls; the other walks over the pick
// lists test for themselves.
void TRootItem::InitLookupLists()
{
    TLookupListInfoList& infos = mMetaInfo->LookupListInfoList();
    for (int i = 0; i < infos.Count(); ++i)
        if (TLookupList* list = infos.getItem(i)->List())
            list->Init();
}

void TRootItem::ResetLookupLists()
{
    if (!mMetaInfo)
        return;
    TLookupListInfoList& infos = mMetaInfo->LookupListInfoList();
    for (int i = 0; i < infos.Count(); ++i)
        if (TLookupList* list = infos.getItem(i)->List())
            list->Reset();
}

void TRootItem::ClearLookupLists()
{
    if (!mMetaInfo)
        return;
    TLookupListInfoList& infos = mMetaInfo->LookupListInfoList();
    for (int i = 0; i < infos.Count(); ++i)
        if (TLookupList* list = infos.getItem(i)->List())
            list->ClearAndFree();
}

// Detaches each pick list from the registry and destroys those that the root owns, either as the
// loaner list or among the product's lists.
void TRootItem::FreeLookupLists()
{
    if (!mMetaInfo)
        return;
    TLookupListInfoList& infos = mMetaInfo->LookupListInfoList();
    for (int i = 0; i < infos.Count(); ++i) {
        TLookupListInfo* info = infos.getItem(i);
        TLookupList* list = info->List();
        // The registry lets go before the owner deletes the list, so it never holds a pointer to a
        // deleted one. From here on the pointer is only compared, not followed.
        info->ReleaseList();
        if (!list)
            continue;
        if (list == mLoanerList.get())
            mLoanerList.reset();
        std::erase_if(mProductLists, [list](const std::unique_ptr<TDataObject>& owned) { return owned.get() == list; });
    }
}

TLookupList* TRootItem::LookupListFromFieldID(int fieldID)
{
    // This list belongs to the root and not to the registry, so it is found even when no registry
    // has been set.
    if (fieldID == MetaFieldID::dfDynGenericFirstLetter)
        return mDynLetterList.get();
    if (!mMetaInfo)
        return nullptr;
    TLookupListInfo* info = mMetaInfo->LookupListInfoList().getListInfoFromFieldID(fieldID);
    return info ? info->List() : nullptr;
}

TLookupList* TRootItem::LookupListFromField(TDataField* field)
{
    return field ? LookupListFromFieldID(field->RawID()) : nullptr;
}

// Finds the items that use a person, adds them to updateItems if given, and marks their custom
// lists for each field concerned. Entries that are not Almanex persons are ignored.
void TRootItem::LookupItemCustom(TLookupList* list, TLookupItem* item, TDataRefList* updateItems, bool unlink)
{
    auto* person = dynamic_cast<TAlmanexPersonLookupItem*>(item);
    if (!person)
        return;
    // Done before the tests below, so the link is removed even when the list is unknown or there
    // are no items to walk.
    if (unlink)
        person->SetAlmanexId(-1);
    TLookupListInfo* info = list && mMetaInfo ? mMetaInfo->LookupListInfoList().getListInfoFromList(list) : nullptr;
    if (!info || !mItemList)
        return;
    std::vector<TDataField*> fields;
    for (int fieldID : info->Fields())
        if (TDataField* field = mMetaInfo->FieldList().getField(fieldID))
            fields.push_back(field);
    // Item by item, all fields at once (an item's values are read while at hand).
    for (TDataItem* entry : *mItemList) {
        // Most items do not use the person: one look through all fields first.
        if (!entry || !entry->LookupItemUsedInAny(fields, person, false, true))
            continue;
        // An item that holds the person in two fields is added to updateItems once but has
        // MarkCustomLists called for both fields. The IndexOf test further down also respects
        // items the caller had put in the list before.
        bool listed = false;
        for (TDataField* field : fields) {
            if (!entry->LookupItemUsed(field, person, false, true))
                continue;
            if (updateItems && !listed && updateItems->IndexOf(entry) < 0)
                updateItems->Add(entry);
            listed = true;
            entry->MarkCustomLists(field);
        }
    }
}

// Counts anew how often the entries of a pick list are used. The result is the no-value count that
// the items add up through the reference they are handed, not the number of uses.
int TRootItem::RefreshLookupListRefCount(TLookupListInfo* listInfo, bool exclude)
{
    if (!listInfo || !listInfo->List() || !mMetaInfo)
        return 0;
    // Back to the start before counting, otherwise a second refresh would add to the first one's
    // counts.
    listInfo->List()->InitRefCount();
    int noValueCount = 0;
    std::vector<TDataField*> fields;
    for (int fieldID : listInfo->Fields()) {
        TDataField* field = mMetaInfo->FieldList().getField(fieldID);
        if (field && !field->IsAllField())
            fields.push_back(field);
    }
    // Item by item, all fields at once: an item's values are read while they
    // are at hand instead of once per field over the whole collection.
    if (mItemList)
        for (TDataItem* item : *mItemList)
            if (item)
                item->AddLookupRefCounts(fields, true, false, exclude, noValueCount);
    RefreshLookupListRefCountForLookupLists(listInfo);
    return noValueCount;
}

bool TRootItem::HasOverdueLoans() const
{
    return std::any_of(mLoanList->begin(), mLoanList->end(), [](TDataItem* entry) {
        auto* loan = dynamic_cast<TLoanInfo*>(entry);
        return loan && loan->isOverdue();
    });
}

// The kind of field in the current root's registry decides which credit is made. An unknown id, a
// field of another kind or a missing current root gives null, so callers must test the result.
std::unique_ptr<TCreditItem> TRootItem::CreateCredititemForField(TDataObject* owner, TDataObject* parent, int fieldID)
{
    TRootItem* open = CurrentRoot();
    TDataField* field = open && open->mMetaInfo ? open->mMetaInfo->FieldList().getField(fieldID) : nullptr;
    // The Almanex test comes first, so a field that passes both casts gets the Almanex credit.
    std::unique_ptr<TCreditItem> credit;
    if (dynamic_cast<TAlmanexCreditDataField*>(field))
        credit = std::make_unique<TAlmanexCredit>(owner, parent);
    else if (dynamic_cast<TCreditDataField*>(field))
        credit = std::make_unique<TCreditItem>(owner, parent);
    if (credit)
        credit->SetRoleID(fieldID);
    return credit;
}

std::vector<TCamBarcodeType> TRootItem::GetWebCamReaderBarcodeTypes()
{
    return {TCamBarcodeType::btAll};
}

void TRootItem::LoadLookupListImages() {}

void TRootItem::LoadRootExtensionsFromStream(TCryptReader&, int, int) {}

// Writes nothing, just as LoadRootExtensionsFromStream reads nothing. The two must stay a pair:
// extra data written by one and not read by the other would shift all that follows in the stream.
void TRootItem::SaveRootExtensionsToStream(TCryptWriter&) {}

void TRootItem::FinalizeDbConversion(int, int) {}

void TRootItem::LoadKVXFields() {}

// Returns the root to the state of a new collection while the object itself lives on, with its
// lists emptied rather than destroyed.
void TRootItem::ClearAndFree()
{
    mFileName.clear();
    // Set directly, because SetNextID only raises the count and would ignore a lower value; the
    // same holds for the user-defined ids at the end.
    mNextID = 0;
    mNextIndex = 1;
    // These two refer to items, so they are emptied before the item list frees them.
    mFilteredItemList->Clear();
    mCheckedItems->Clear();
    if (mItemList)
        mItemList->ClearAndFree();
    mLoanList->ClearAndFree();
    mDynLetterList->ClearAndFree();
    mCollectionList->ClearAndFree();
    if (mMetaInfo)
        mMetaInfo->ClearUserDefinedFields();
    ResetLookupLists();
    mReadOnly = AppReadOnlySetting();
    mForcedReadOnly = false;
    mTesselRevision = 1;
    mUSN = 0;
    mUserID = -1;
    mClearCount = 0;
    // An empty id makes the next DBGuid call create a new one, so the next collection does not
    // carry on under the old id.
    mDBGuid.clear();
    mSyncDeleteList.clear();
    mNextUserDefinedID = kFirstUserDefinedFieldID;
}

QString TRootItem::GetAppStr()
{
    return QStringLiteral("Object");
}

int TRootItem::GetAppDbVersion()
{
    return 100;
}

QString TRootItem::GetProgramName()
{
    return QStringLiteral("Object Vellor");
}

int TRootItem::GetiPhoneAppVersion()
{
    return 0;
}

QString TRootItem::GetFileTypeName()
{
    // Built from getFileExtension, so name and extension cannot drift apart; with "col" the text
    // is "Collections (*.col)".
    return QStringLiteral("Collections (*.%1)").arg(getFileExtension());
}

QString TRootItem::GetFileTypeDescription()
{
    return QStringLiteral("Object Collection");
}

QString TRootItem::GetMainGroupname()
{
    return QString();
}

QString TRootItem::GetLoanGroupname()
{
    return MetaGroupLoanText();
}

int TRootItem::GetDetailsListtype()
{
    return -1;
}

QString TRootItem::getFileExtension()
{
    return QStringLiteral("col");
}

void TRootItem::AddMetaDataToXMLNode(TXmlElement& element)
{
    if (mMetaInfo)
        mMetaInfo->FieldList().AddRefListToXMLNode(element, QStringLiteral("field"), 0);
}

QString TRootItem::getXMLItemTag()
{
    return QStringLiteral("item");
}

// A slash stands for nesting: 214 gives the email inside the loanedto element that 203 names. An
// id without a name throws, so a field cannot be written under an empty tag.
QString TRootItem::getXMLTagName(int fieldID, TListType)
{
    switch (fieldID) {
    case 1: return QStringLiteral("id");
    case 2: return QStringLiteral("index");
    case 203: return QStringLiteral("loan/loanedto");
    case 204: return QStringLiteral("loan/loandate");
    case 205: return QStringLiteral("loan/duedate");
    case 206: return QStringLiteral("loan/overdue");
    case 207: return QStringLiteral("loan/loantitle");
    case 208: return QStringLiteral("loan/loannotes");
    case 209: return QStringLiteral("loan/returndate");
    case 210: return QStringLiteral("collectionstatus");
    case 212: return QStringLiteral("lastmodified");
    case 213: return QStringLiteral("thumbfilepath");
    case 214: return QStringLiteral("loan/loanedto/email");
    case 215: return QStringLiteral("loan/loanedto/address");
    case 216: return QStringLiteral("dateadded");
    case 219: return QStringLiteral("shoulduploadfrontcover");
    case 220: return QStringLiteral("shoulduploadbackcover");
    case 221: return QStringLiteral("dyncollectionstatus");
    default: break;
    }
    // User-defined fields share one tag, so the tag alone does not tell them apart. An id in that
    // range that the registry does not know falls through to the exception.
    if (fieldID >= kFirstUserDefinedFieldID && mMetaInfo && mMetaInfo->FieldList().getField(fieldID))
        return QStringLiteral("userdefinedvalues/userdefinedvalue");
    throw EData(QStringLiteral("Field id %1 has no XML tagname.").arg(fieldID));
}

QString TRootItem::getListTypeName(TListType)
{
    return QStringLiteral("item");
}

TListTypeSet TRootItem::getListTypeSet()
{
    return TListTypeSet{kListTypeMain};
}

bool TRootItem::IsValidBarcode(const QString&)
{
    return true;
}

// A missing filter or item lets everything through. With a sub-item the filter judges the pair,
// otherwise the item alone.
bool TRootItem::PassFilter(TFilterBase* filter, TDataItem* item, TDataItem* subItem)
{
    if (!filter || !item)
        return true;
    return subItem ? filter->PassSub(item, subItem) : filter->Pass(item);
}

// --- Pre-fill, quick search and the services of the layers above ---

void TRootItem::SetAddAutoFields(std::unique_ptr<TAddAutoFields> value)
{
    // The former object is destroyed here, so pointers to it must not be kept across this call.
    mAddAutoFields = std::move(value);
}

void TRootItem::SetImageServices(std::unique_ptr<TItemImageServices> services)
{
    mImageServices = std::move(services);
}

// A quick search on a single lookup field runs over that field's pick list; any other case, such
// as no settings, a field id below 0 or a field without a list, uses the filtered items. The pick
// list comes from the current root, but the filtered list is this object's own.
TDataListBase* TRootItem::GetQuickSearchList()
{
    TRootItem* current = CurrentRoot();
    const int fieldID = Prefs ? Prefs->QuickSearchFieldID() : -1;
    if (current && fieldID >= 0 && current->MetaInfo()) {
        TDataField* field = current->MetaInfo()->FieldList().getField(fieldID);
        if (dynamic_cast<TLookupDataField*>(field))
            if (TLookupList* list = current->LookupListFromField(field))
                return list;
    }
    return mFilteredItemList.get();
}
