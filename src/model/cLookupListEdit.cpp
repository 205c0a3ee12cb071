// Removing and merging pick-list values over the whole collection.
#include "model/cLookupListEdit.h"

#include "model/cCredits.h"
#include "model/cDataFields.h"
#include "model/cLookupLists.h"
#include "model/cLookupRefLists.h"
#include "model/cMetaInfo.h"
#include "model/cPersonLookups.h"
#include "model/cRootItem.h"
#include "services/Logger.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace {

std::vector<TDataField*> FieldsOf(TRootItem& root, const TLookupListInfo& info)
{
    std::vector<TDataField*> fields;
    for (int fieldID : info.Fields())
        if (TDataField* field = root.MetaInfo()->FieldList().getField(fieldID))
            fields.push_back(field);
    return fields;
}

// The lists whose members may hold values of the list's fields: every pick
// list of the registry and the loans. A list counts only when its first
// member has the field at all.
std::vector<TDataListBase*> HolderLists(TRootItem& root)
{
    std::vector<TDataListBase*> lists;
    TLookupListInfoList& infos = root.MetaInfo()->LookupListInfoList();
    for (int i = 0; i < infos.Count(); ++i)
        if (TLookupList* list = infos.getItem(i)->List())
            lists.push_back(list);
    lists.push_back(&root.LoanList());
    return lists;
}

bool ListHoldsField(TDataListBase& list, TDataField* field)
{
    return list.Count() > 0 && list.getItem(0) && list.getItem(0)->hasValueAsLookupItem(field);
}

bool MemberHolds(TDataItem* member, TDataField* field, TLookupItem* value)
{
    if (member->getValueAsLookupItem(field, false) == value)
        return true;
    TDataRefList* refs = member->getValueAsLookupItemRefList(field, false);
    return refs && refs->IndexOf(value) >= 0;
}

// Drops the credits of the field's role with the person; products whose
// items keep credits in their sections do that in removeCredit themselves.
void RemoveCredits(TDataItem* item, TDataField* field, TLookupItem* person)
{
    item->removeCredit(field, person);
    if (TCreditList* credits = item->getValueAsCreditList(field, false)) {
        const int role = field->RawID();
        credits->ExtractIf([role, person](TDataItem* entry) {
            auto* credit = dynamic_cast<TCreditItem*>(entry);
            return credit && credit->RoleID() == role && static_cast<TLookupItem*>(credit->Person()) == person;
        });
    }
}

// Clears the value from one collection item; true when the item used it.
bool ClearFromItem(TDataItem* item, const std::vector<TDataField*>& fields, TLookupItem* value)
{
    if (!item->LookupItemUsedInAny(fields, value, true, false))
        return false;
    item->Modify();
    for (TDataField* field : fields) {
        if (field->IsCreditKind())
            RemoveCredits(item, field, value);
        else
            item->clearAllValuesForLookupItem(field, value);
    }
    item->GenerateSearchString();
    return true;
}

// Other pick lists and the loans lose the value; the items using a changed
// value of another list are marked modified.
void ClearFromHolders(TRootItem& root, const std::vector<TDataField*>& fields, TLookupItem* value)
{
    for (TDataListBase* list : HolderLists(root))
        for (TDataField* field : fields) {
            if (!ListHoldsField(*list, field))
                continue;
            auto* lookupList = dynamic_cast<TLookupList*>(list);
            for (TDataItem* member : *list) {
                if (!member || !MemberHolds(member, field, value))
                    continue;
                member->clearAllValuesForLookupItem(field, value);
                if (member->getValueAsLookupItem(field, false) == value)
                    member->setValueAsLookupItem(field, nullptr, value, caReplace);
                if (lookupList)
                    root.LookupItemModified(lookupList, AsLookupItem(member));
            }
        }
}

bool HeldByLists(TRootItem& root, const std::vector<TDataField*>& fields, TLookupItem* value)
{
    for (TDataListBase* list : HolderLists(root))
        for (TDataField* field : fields) {
            if (!ListHoldsField(*list, field))
                continue;
            for (TDataItem* member : *list)
                if (member && member != value && MemberHolds(member, field, value))
                    return true;
        }
    return false;
}

// The doomed values a holder member refers to in the field.
std::vector<TLookupItem*> HeldValues(TDataItem* member, TDataField* field,
                                     const std::unordered_set<const TDataItem*>& doomed)
{
    std::vector<TLookupItem*> held;
    if (TLookupItem* single = member->getValueAsLookupItem(field, false); single && doomed.count(single))
        held.push_back(single);
    if (TDataRefList* refs = member->getValueAsLookupItemRefList(field, false))
        for (TDataItem* entry : *refs)
            if (entry && doomed.count(entry))
                if (TLookupItem* value = AsLookupItem(entry); value && (held.empty() || value != held.front()))
                    held.push_back(value);
    return held;
}

// Other pick lists and the loans lose the values, each list walked once for
// all of them; the items using a changed value of another list are marked
// modified.
void ClearFromHolders(TRootItem& root, const std::vector<TDataField*>& fields,
                      const std::unordered_set<const TDataItem*>& doomed)
{
    for (TDataListBase* list : HolderLists(root))
        for (TDataField* field : fields) {
            if (!ListHoldsField(*list, field))
                continue;
            auto* lookupList = dynamic_cast<TLookupList*>(list);
            for (TDataItem* member : *list) {
                if (!member)
                    continue;
                const std::vector<TLookupItem*> held = HeldValues(member, field, doomed);
                for (TLookupItem* value : held) {
                    member->clearAllValuesForLookupItem(field, value);
                    if (member->getValueAsLookupItem(field, false) == value)
                        member->setValueAsLookupItem(field, nullptr, value, caReplace);
                }
                if (!held.empty() && lookupList)
                    root.LookupItemModified(lookupList, AsLookupItem(member));
            }
        }
}

// The doomed values a pick list or a loan still refers to (a value's own
// fields do not count).
std::unordered_set<const TLookupItem*> HeldByLists(TRootItem& root, const std::vector<TDataField*>& fields,
                                                   const std::unordered_set<const TDataItem*>& doomed)
{
    std::unordered_set<const TLookupItem*> held;
    for (TDataListBase* list : HolderLists(root))
        for (TDataField* field : fields) {
            if (!ListHoldsField(*list, field))
                continue;
            for (TDataItem* member : *list)
                if (member)
                    for (TLookupItem* value : HeldValues(member, field, doomed))
                        if (value != member)
                            held.insert(value);
        }
    return held;
}

// Whether one of the items (those that used the value before the clean-up)
// or a pick list or loan still refers to it.
bool StillReferenced(TRootItem& root, const std::vector<TDataField*>& fields, TLookupItem* value,
                     const std::vector<TDataItem*>& usedItems)
{
    for (TDataItem* item : usedItems)
        if (item->LookupItemUsedInAny(fields, value, true, false))
            return true;
    return HeldByLists(root, fields, value);
}

// Takes the value out of its list and frees it, unless something still
// refers to it (then it stays, and the log says so).
bool FreeWhenUnreferenced(TRootItem& root, const TLookupListInfo& info, const std::vector<TDataField*>& fields,
                          TLookupItem* value, const std::vector<TDataItem*>& usedItems)
{
    if (StillReferenced(root, fields, value, usedItems)) {
        LogMessage(QStringLiteral("Pick-list value \"%1\" is still in use and stays in its list")
                       .arg(value->DisplayName()),
                   false, kLogError, CurrentLogLevel());
        return false;
    }
    info.List()->Extract(value);
    return true;
}

// One walk over the items per value, reported as steps of the whole run.
struct TProgressSteps {
    const TLookupEditProgress& progress;
    int total;
    int done = 0;
    void Step()
    {
        ++done;
        if (progress && (done % 256 == 0 || done == total))
            progress(done, total);
    }
};

} // namespace

bool LookupValueReferenced(TRootItem& root, const TLookupListInfo& info, TLookupItem* value)
{
    if (!value || !info.List())
        return false;
    if (root.LookupItemUsed(info.List(), value))
        return true;
    return HeldByLists(root, FieldsOf(root, info), value);
}

int RemoveLookupValues(TRootItem& root, const TLookupListInfo& info, const std::vector<TLookupItem*>& values,
                       TDataRefList* updateList, const TLookupEditProgress& progress)
{
    if (!info.List() || !root.MetaInfo())
        return 0;
    const std::vector<TDataField*> fields = FieldsOf(root, info);
    TMainDataList* items = root.ItemList();
    // The values to remove, each once, in the order given.
    const std::unordered_set<const TDataItem*> listed(info.List()->begin(), info.List()->end());
    std::vector<TLookupItem*> doomed;
    std::unordered_set<const TDataItem*> doomedSet;
    for (TLookupItem* value : values)
        if (value && listed.count(value) && doomedSet.insert(value).second)
            doomed.push_back(value);
    if (doomed.empty())
        return 0;
    // One walk over the items finds every use of every value: each item's
    // uses are counted as the pick-list windows count them, and a value whose
    // count rises is used by that item. (Asking each item about each value
    // walked the collection once per value.)
    std::unordered_map<const TLookupItem*, std::vector<TDataItem*>> usedItems;
    std::vector<std::pair<TDataItem*, TLookupItem*>> uses;
    if (items) {
        info.List()->InitRefCount();
        std::vector<int> seen(doomed.size(), 0);
        TProgressSteps steps{progress, items->Count()};
        for (TDataItem* item : *items) {
            steps.Step();
            if (!item)
                continue;
            int none = 0;
            item->AddLookupRefCounts(fields, true, false, false, none);
            for (std::size_t i = 0; i < doomed.size(); ++i)
                if (const int count = doomed[i]->RefCount(); count != seen[i]) {
                    seen[i] = count;
                    uses.emplace_back(item, doomed[i]);
                }
        }
    }
    // An online person's items become the user's own before the value goes
    // (an item's own fields; its stories follow it).
    std::unordered_set<const TDataItem*> listedForUpdate;
    if (updateList)
        listedForUpdate.insert(updateList->begin(), updateList->end());
    for (const auto& [item, value] : uses) {
        if (!dynamic_cast<TAlmanexPersonLookupItem*>(value))
            continue;
        for (TDataField* field : fields)
            if (item->LookupItemUsed(field, value, false, true)) {
                if (updateList && listedForUpdate.insert(item).second)
                    updateList->Add(item);
                item->MarkCustomLists(field);
            }
    }
    for (const auto& [item, value] : uses)
        if (ClearFromItem(item, fields, value))
            usedItems[value].push_back(item);
    ClearFromHolders(root, fields, doomedSet);
    const std::unordered_set<const TLookupItem*> held = HeldByLists(root, fields, doomedSet);
    // Takes the values out of their list in one pass and frees them, unless
    // something still refers to one (then it stays, and the log says so).
    std::unordered_set<const TDataItem*> freed;
    for (TLookupItem* value : doomed) {
        const auto users = usedItems.find(value);
        const bool stillUsed = held.count(value)
            || (users != usedItems.end()
                && std::any_of(users->second.begin(), users->second.end(), [&](TDataItem* item) {
                       return item->LookupItemUsedInAny(fields, value, true, false);
                   }));
        if (stillUsed)
            LogMessage(QStringLiteral("Pick-list value \"%1\" is still in use and stays in its list")
                           .arg(value->DisplayName()),
                       false, kLogError, CurrentLogLevel());
        else
            freed.insert(value);
    }
    info.List()->ExtractIf([&freed](TDataItem* entry) { return freed.count(entry) > 0; });
    // The walk above counted the values' uses its own way: the values left
    // get their counts as the windows show them.
    root.RefreshLookupListRefCount(const_cast<TLookupListInfo*>(&info), false);
    return int(freed.size());
}

TLookupItem* DefaultMergeTarget(const std::vector<TLookupItem*>& selected)
{
    TLookupItem* target = nullptr;
    for (TLookupItem* value : selected)
        if (value && (!target || value->RefCount() > target->RefCount()))
            target = value;
    return target;
}

int MergeLookupValuesInto(TRootItem& root, const TLookupListInfo& info, TLookupItem* target,
                          const std::vector<TLookupItem*>& sources, TDataRefList* updateList,
                          const TLookupEditProgress& progress)
{
    if (!target || !info.List() || !root.MetaInfo())
        return 0;
    const std::vector<TDataField*> fields = FieldsOf(root, info);
    TMainDataList* items = root.ItemList();
    TProgressSteps steps{progress, int(sources.size()) * (items ? items->Count() : 0)};
    int removed = 0;
    for (TLookupItem* source : sources) {
        if (!source || source == target || info.List()->IndexOf(source) < 0)
            continue;
        std::vector<TDataItem*> usedItems;
        // Every item is asked: the use count is a display count that filtered
        // recounts overwrite, so a value counted 0 may still be in use.
        if (items) {
            if (source->DiffCustom(target))
                root.LookupItemCustom(info.List(), source, updateList, false);
            for (TDataItem* item : *items) {
                if (item) {
                    if (item->LookupItemUsedInAny(fields, source, true, false)) {
                        item->Modify();
                        for (TDataField* field : fields)
                            item->UpdateValueAsLookupItem(field, source, target);
                        item->GenerateSearchString();
                        usedItems.push_back(item);
                    }
                }
                steps.Step();
            }
        }
        for (TDataListBase* list : HolderLists(root))
            for (TDataField* field : fields)
                if (ListHoldsField(*list, field))
                    list->UpdateValueAsLookupItem(field, source, target);
        // Whatever still names the source (a use the walk above could not
        // move) loses it, so that it can be freed.
        ClearFromHolders(root, fields, source);
        if (FreeWhenUnreferenced(root, info, fields, source, usedItems))
            ++removed;
    }
    if (progress)
        progress(steps.total, steps.total);
    return removed;
}
