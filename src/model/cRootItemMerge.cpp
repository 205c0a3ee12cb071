// Merging another collection that was loaded into a second root of the same
// product: its collections, pick lists, user-defined fields and items move
// into this root. What this root keeps of the other is moved, never shared,
// so the other root can be freed afterwards.
#include "model/cLoans.h"
#include "model/cLookupLists.h"
#include "model/cLookupRefLists.h"
#include "model/cPersonLookups.h"
#include "model/cRootItem.h"
#include "model/cUserDefined.h"

#include <QFileInfo>
#include <QMultiHash>
#include <unordered_set>

namespace {

// Both ends of the range count as user-defined. MergeUserDefinedLookupLists relies on this test to
// leave the built-in lists to MergeLookupLists.
bool IsUserDefinedListID(int id)
{
    return id >= kFirstUserDefinedFieldID && id <= kLastUserDefinedFieldID;
}

// The items of a list by their equivalence keys: an item finds its
// equivalent among those that share a key with it, not by asking every item.
class TEquivalentItems {
public:
    // Indexes the items present now and keeps a reference to the list. An item put into the list
    // later has to be passed to Add as well, or keyed lookups will not see it.
    explicit TEquivalentItems(const TDataListBase& items) : mItems(items)
    {
        for (TDataItem* item : items)
            if (item)
                Add(item);
    }

    // Files the item under each of its keys, so one shared key is enough to make it a candidate in
    // Find. Only the pointer is stored; the item must stay alive as long as the index is used.
    void Add(TDataItem* item)
    {
        QStringList keys;
        if (!item->EquivalenceKeys(keys)) {
            mUnkeyed.push_back(item);
            return;
        }
        // A repeated key would put the item into the hash twice, and Find would ask its
        // IsEquivalent twice.
        keys.removeDuplicates();
        for (const QString& key : keys)
            mByKey.insert(key, item);
    }

    // An item of the list that is equivalent to the item (its own
    // IsEquivalent decides, as FindEquivalent asks it); nil when none.
    TDataItem* Find(TDataItem* item) const
    {
        // Without keys there is nothing to look up, so the whole list is searched. That list is
        // the live one, so items added since the index was built are covered too.
        QStringList keys;
        if (!item->EquivalenceKeys(keys))
            return mItems.FindEquivalent(item);
        // A shared key only nominates a candidate; IsEquivalent still has to confirm it, and the
        // first one confirmed is returned.
        for (const QString& key : keys)
            for (auto [it, end] = mByKey.equal_range(key); it != end; ++it)
                if (it.value()->IsEquivalent(item, 0))
                    return it.value();
        // An indexed item without keys can still be equivalent to one that has them, so a miss in
        // the hash is not yet an answer.
        for (TDataItem* candidate : mUnkeyed)
            if (candidate->IsEquivalent(item, 0))
                return candidate;
        return nullptr;
    }

private:
    // Not a copy: the list has to outlive this object.
    const TDataListBase& mItems;
    // A multi-hash, because different items may share a key and one item may stand under several.
    QMultiHash<QString, TDataItem*> mByKey;
    // Items whose class gives no keys; they are asked every time.
    std::vector<TDataItem*> mUnkeyed;
};

} // namespace

void TRootItem::MergeProgress(int count)
{
    if (mMergeProgress)
        mMergeProgress(this, count);
}

// The merge steps use this in two ways: a call with a count of zero or more announces the work
// ahead, and each finished entry then reports -1. With 40 items, PrepareFileImport sends 40 and
// then -1 forty times. Without a callback nothing happens.
void TRootItem::MergeProgressSub(int count)
{
    if (mMergeProgressSub)
        mMergeProgressSub(this, count);
}

// Adds up the entries of every registered list that has a list object, whatever its ID.
// MergeLookupLists announces the source's sum as its amount of work.
int TRootItem::GetDefaultLookupListItemCount()
{
    if (!mMetaInfo)
        return 0;
    int total = 0;
    const TLookupListInfoList& infos = mMetaInfo->LookupListInfoList();
    for (int i = 0; i < infos.Count(); ++i)
        if (TLookupList* list = infos.getItem(i)->List())
            total += list->Count();
    return total;
}

// Gives the source's items collections of this root, but leaves the items in the source's list;
// MergeItems moves them. There are three cases: a collection passed in takes all items, a source
// without collections gets one new collection here, and otherwise each source collection gets a
// counterpart here. The source is changed in place.
void TRootItem::PrepareFileImport(TRootItem* source, TCollectionObject* collection)
{
    if (!source || !source->mItemList)
        return;
    TMainDataList& items = *source->mItemList;
    MergeProgressSub(items.Count());
    TCollectionList& ownCollections = *mCollectionList;
    TCollectionList& otherCollections = *source->mCollectionList;
    if (!collection && otherCollections.Count() == 0) {
        // Named after the other file, as a new file's first collection is.
        collection = ownCollections.AddNew();
        if (!source->FileName().isEmpty())
            collection->SetDisplayName(QFileInfo(source->FileName()).fileName());
    }
    // Also taken when the collection was created just above, so a source without collections is
    // handled like a target chosen by the caller.
    if (collection) {
        for (TDataItem* item : items) {
            item->SetCollection(collection);
            MergeProgressSub(-1);
        }
    } else {
        // A new collection that holds nothing yet gives way to the other's.
        if (ownCollections.Count() == 1 && mItemList && mItemList->Count() == 0) {
            TCollectionObject* empty = ownCollections.getItem(0);
            // The active ID must not go on naming a collection that is removed on the next line.
            if (mActiveCollectionId == empty->Id())
                mActiveCollectionId = -1;
            ownCollections.Remove(empty);
        }
        for (int i = 0; i < otherCollections.Count(); ++i) {
            TCollectionObject* theirs = otherCollections.getItem(i);
            TCollectionObject* mine = ownCollections.AddNew();
            mine->CopyFrom(theirs, false);
            // The source collection takes over the ID of its counterpart, which makes the ID the
            // bridge for the item loop below. If the new collection has ID 7, theirs becomes 7
            // too, and an item in theirs finds the new one by looking up 7.
            theirs->SetId(mine->Id());
        }
        for (TDataItem* item : items) {
            // An item that belongs to no collection is left that way.
            if (TCollectionObject* theirs = item->Collection())
                item->SetCollection(ownCollections.FindByID(theirs->Id()));
            MergeProgressSub(-1);
        }
    }
    // The merged items are new to the online services.
    for (TDataItem* item : items) {
        item->SetStoredTesselHash(QString());
        for (TDataItem* loan : item->LoanList())
            if (loan)
                loan->SetStoredTesselHash(QString());
    }
}

// Walks this root's lists and finds each partner by raw ID rather than by position. A list without
// a partner in the source stays as it is.
void TRootItem::MergeLookupLists(TRootItem* source)
{
    if (!source || source == this || !mMetaInfo || !source->mMetaInfo)
        return;
    TLookupListInfoList& infos = mMetaInfo->LookupListInfoList();
    TLookupListInfoList& sourceInfos = source->mMetaInfo->LookupListInfoList();
    MergeProgressSub(source->GetDefaultLookupListItemCount());
    for (int i = 0; i < infos.Count() && i < sourceInfos.Count(); ++i) {
        TLookupListInfo* info = infos.getItem(i);
        // Only built-in lists: user-defined lists merge with their fields.
        if (!info->List() || info->RawID() >= kFirstUserDefinedFieldID)
            continue;
        if (auto* sourceInfo = static_cast<TLookupListInfo*>(sourceInfos.FindByID(info->RawID())))
            info->List()->Merge(sourceInfo, source);
    }
}

// Adds the source's fields that this root lacks. A field counts as present only if label, type and
// list types all match, so two fields with the same label but different types stay separate. A
// match keeps its own definition and default value. With copyIDs the new field is created with the
// source's raw ID, otherwise with -1.
void TRootItem::MergeUserDefinedFields(TRootItem* source, bool copyIDs)
{
    if (!source || source == this || !mMetaInfo || !source->mMetaInfo)
        return;
    TDataList& theirFields = source->mMetaInfo->UserFieldList();
    TDataList& ownFields = mMetaInfo->UserFieldList();
    MergeProgressSub(theirFields.Count());
    for (TDataItem* entry : theirFields) {
        auto* theirs = static_cast<TUserDefinedField*>(entry);
        TDataField* field = theirs ? theirs->DataField() : nullptr;
        if (field && !mMetaInfo->GetUserFieldByLabelAndType(field->Label_(), theirs->TypeString(), field->ListTypes())) {
            std::unique_ptr<TDataField> created = mMetaInfo->CreateDataField(
                field->Label_(), theirs->TypeString(), copyIDs ? field->RawID() : -1, field->ListTypes());
            // The pointer is taken before the move, because the unique_ptr is empty afterwards and
            // the field list owns the field.
            TDataField* raw = created.get();
            mMetaInfo->FieldList().AddDataField(std::move(created));
            auto definition = std::make_unique<TUserDefinedField>(this, this, raw);
            // Read from the created field, not from theirs, since the two differ when the ID was
            // not copied.
            definition->SetRawID(raw->RawID());
            // The count before the insertion is the next free position: with three definitions
            // present the new one gets index 3.
            definition->SetIndex(ownFields.Count());
            definition->SetDefaultValue(theirs->DefaultValue());
            TUserDefinedField* mine = definition.get();
            ownFields.AddOwned(std::move(definition));
            // A yes/no field groups through its computed yes/no companion,
            // which every yes/no field of a collection has.
            if (dynamic_cast<TBooleanDataField*>(raw))
                mMetaInfo->BindUserFieldPickList(*mine);
        }
        MergeProgressSub(-1);
    }
}

// Merges each user-defined list into the list of the matching field here and creates whatever is
// missing on the way: data field, list, definition. It therefore works whether or not
// MergeUserDefinedFields has already added the field.
void TRootItem::MergeUserDefinedLookupLists(TRootItem* source)
{
    if (!source || source == this || !mMetaInfo || !source->mMetaInfo)
        return;
    TMetaInfo& theirMeta = *source->mMetaInfo;
    TLookupListInfoList& theirInfos = theirMeta.LookupListInfoList();
    TLookupListInfoList& ownInfos = mMetaInfo->LookupListInfoList();
    MergeProgressSub(theirInfos.Count());
    for (int i = 0; i < theirInfos.Count(); ++i) {
        TLookupListInfo* theirInfo = theirInfos.getItem(i);
        // The first field that uses the list decides its type. A list without fields yields -1 and
        // is skipped below if no definition is found for it.
        const int firstField = theirInfo->Fields().empty() ? -1 : theirInfo->Fields().front();
        TUserDefinedField* theirDefinition = theirMeta.GetUserFieldByID(firstField);
        // A list that no user-defined field of the other collection uses
        // has no type to merge it as.
        if (!IsUserDefinedListID(theirInfo->RawID()) || !theirInfo->List() || !theirDefinition) {
            MergeProgressSub(-1);
            continue;
        }
        // The main list type stands in when the source's field list does not hold the field.
        TListTypeSet listTypes{kListTypeMain};
        if (TDataField* theirField = theirMeta.FieldList().getField(firstField))
            listTypes = theirField->ListTypes();
        const QString typeString = theirDefinition->TypeString();
        const QString label = theirInfo->Label_();

        // The lookup uses the label of the list, not that of the source's field.
        TUserDefinedField* definition = mMetaInfo->GetUserFieldByLabelAndType(label, typeString, listTypes);
        TDataField* target = definition ? definition->DataField() : nullptr;
        // If the field already has a list, the entries go into that one and no second list is
        // made.
        TLookupListInfo* info = target ? ownInfos.getListInfoFromField(target) : nullptr;
        if (!info) {
            if (!target) {
                std::unique_ptr<TDataField> created = mMetaInfo->CreateDataField(label, typeString, -1, listTypes);
                target = created.get();
                mMetaInfo->FieldList().AddDataField(std::move(created));
            }
            // The list gets an ID of its own, separate from the raw ID of its field; the
            // definition is pointed to it below.
            const int listID = GetNextUserDefinedID();
            info = ownInfos.AddListInfo(std::make_unique<TLookupListInfo>(
                this, listID, target->Label_(), std::make_unique<TPersonLookupList>(this, this), target->RawID(),
                mMetaInfo->getUserDefinedLookupListGroupIdx(), -1));
            if (!definition) {
                auto created = std::make_unique<TUserDefinedField>(this, this, target);
                created->SetRawID(target->RawID());
                created->SetIndex(mMetaInfo->UserFieldList().Count());
                definition = created.get();
                mMetaInfo->UserFieldList().AddOwned(std::move(created));
            }
            definition->SetLookupListID(listID);
        }
        if (info->List())
            info->List()->Merge(theirInfo, source);
        MergeProgressSub(-1);
    }
}

// Moves over the items that have no equivalent here; the others stay in the source and count as
// skipped. Take A, B, C with only B known here: A moves out at position 0, B is skipped and
// position becomes 1, then C moves out from position 1. The result is two added and one skipped.
void TRootItem::MergeItems(TRootItem* source)
{
    if (!source || source == this || !source->mItemList || !mItemList)
        return;
    TMainDataList& theirs = *source->mItemList;
    MergeProgressSub(theirs.Count());
    // The counts describe one run. An early return above leaves those of the previous run.
    mLastItemMergeCounts = {};
    TEquivalentItems equivalents(*mItemList);
    int position = 0;
    while (position < theirs.Count()) {
        TDataItem* item = theirs.getItem(position);
        // MergeItem takes the item out, so the position then stays.
        if (!item || equivalents.Find(item)) {
            ++position;
            // An empty entry is stepped over but adds 0 to the count.
            mLastItemMergeCounts.skipped += item != nullptr;
        } else {
            MergeItem(source, item, position);
            // The moved item joins the index, so a second equivalent item within the source is
            // skipped as well.
            equivalents.Add(item);
            ++mLastItemMergeCounts.added;
        }
        MergeProgressSub(-1);
    }
}

// The index is only a hint: it is checked against the item, and the list is searched when it does
// not fit. An item that is not in the source's list is left alone.
void TRootItem::MergeItem(TRootItem* source, TDataItem* item, int itemIndex)
{
    if (!source || !item || !source->mItemList || !mItemList)
        return;
    TMainDataList& theirs = *source->mItemList;
    if (itemIndex < 0 || itemIndex >= theirs.Count() || theirs.getItem(itemIndex) != item)
        itemIndex = theirs.IndexOf(item);
    if (itemIndex < 0)
        return;
    // These three steps run while the source's list still owns the item.
    item->MergeUserDefinedFields(this);
    item->MergeCollection(this);
    item->MergeLoans(source, this);
    std::unique_ptr<TDataItem> moved = theirs.ExtractByIndex(itemIndex);
    // Owner and parent still refer to the source's list, which may be freed after the merge.
    moved->SetOwner(mItemList.get());
    moved->SetParent(mItemList.get());
    // A new id of this collection on first use.
    moved->SetRawID(-1);
    mItemList->AddOwned(std::move(moved));
    // Goes through the raw pointer, because moved gave up its object on the line before. The
    // object itself is the same.
    item->MarkDirtyAndModify();
}

// Pairs the lists by position, unlike MergeLookupLists, so both roots must register their lists in
// the same order. Lists beyond the shorter registry are ignored.
void TRootItem::CopyLookupLists(TRootItem* source)
{
    if (!source || source == this || !mMetaInfo || !source->mMetaInfo)
        return;
    TLookupListInfoList& infos = mMetaInfo->LookupListInfoList();
    TLookupListInfoList& theirInfos = source->mMetaInfo->LookupListInfoList();
    for (int i = 0; i < infos.Count() && i < theirInfos.Count(); ++i) {
        TLookupList* mine = infos.getItem(i)->List();
        TLookupList* theirs = theirInfos.getItem(i)->List();
        if (mine && theirs && mine != theirs)
            mine->AddCopies(theirs, mine, mine, true, true);
    }
}

// Takes the items out of every list of the root, the main list last, because the hashes, the loans
// and the checked state are still read or set through the item pointers before that. With
// recordForSync, each non-empty hash is noted first; items without a hash leave no entry.
void TRootItem::RemoveItems(const std::vector<TDataItem*>& items, bool recordForSync)
{
    // Null entries drop out here, and an item passed twice is held once. The set also makes each
    // test during the list walks a hash lookup.
    std::unordered_set<const TDataItem*> doomed;
    for (TDataItem* item : items)
        if (item)
            doomed.insert(item);
    if (doomed.empty() || !mItemList)
        return;
    // Each list is walked once for all the items; the sync learns of each in order.
    if (recordForSync)
        for (TDataItem* item : items)
            if (item)
                if (const QString hash = item->TesselHash(); !hash.isEmpty())
                    mSyncDeleteList.append(hash);
    const auto isDoomed = [&doomed](TDataItem* entry) { return doomed.count(entry) > 0; };
    // Loans are matched by the item they refer to, not by their own pointer, so they need a test
    // of their own.
    if (auto* loans = dynamic_cast<TLoanList*>(mLoanList.get()))
        loans->ExtractIf([&doomed](TDataItem* entry) {
            auto* loan = dynamic_cast<TLoanInfo*>(entry);
            return loan && doomed.count(loan->Item()) > 0;
        });
    // These lists go before the main one, so that neither keeps a pointer to an item that has left
    // it.
    mFilteredItemList->RemoveIf(isDoomed);
    mCheckedItems->RemoveIf(isDoomed);
    for (const TDataItem* item : doomed)
        const_cast<TDataItem*>(item)->SetChecked(false);
    mItemList->ExtractIf(isDoomed);
}
