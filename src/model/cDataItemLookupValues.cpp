// The base item's values that are pick-list entries: the user-defined
// person and date fields, the loaner, the generic first letter, credits
// (through the credit list a class answers), and the reference counts and
// merges of pick-list values.
#include "model/cData.h"

#include "model/cCredits.h"
#include "model/cDataFields.h"
#include "model/cFirstLetters.h"
#include "model/cLookupRefLists.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"
#include "model/cUserDefined.h"

#include <QtDebug>
#include <algorithm>

namespace {

using namespace MetaFieldID;

TLookupDataField* LookupFieldOf(TDataField* field)
{
    // The unchecked cast relies on IsLookupKind being true for lookup fields alone. Null comes
    // back for a null field as well, so callers need one test for both cases.
    return field && field->IsLookupKind() ? static_cast<TLookupDataField*>(field) : nullptr;
}

bool IsSingleValueLookup(TDataField* field)
{
    TLookupDataField* lookup = LookupFieldOf(field);
    return lookup && lookup->MaxSize() == 1;
}

bool IsCreditField(TDataField* field)
{
    return field && field->IsCreditKind();
}

bool IsUserDateField(TDataField* field)
{
    // Only dates from the user-defined range count here; a fixed date field is not treated as a
    // pick-list field.
    return field && field->RawID() >= kFirstUserDefinedFieldID && field->IsDateKind();
}

TDataItem* OwnerItem(TDataObject* owner)
{
    // An owner that is not an item gives null, which ends the walk up to inherited values.
    return dynamic_cast<TDataItem*>(owner);
}

// The sort text of a pick-list value: its value of the sort-text field.
QString SortTextOf(TDataItem* item)
{
    return item ? item->getValueAsStringByID(lfSortField, false) : QString();
}

} // namespace

// Sorts the field by its ID: the loaner comes from the loan, the first letter from the letter
// list, and other fixed fields give null. A user-defined field answers from its own value first
// and is computed only when that value is absent or empty.
TLookupItem* TDataItem::getValueAsLookupItem(TDataField* field, bool)
{
    if (!field)
        return nullptr;
    const int id = field->RawID();
    if (id == dfLoaner)
        return LoanInfo() ? LoanInfo()->getValueAsLookupItem(field, true) : nullptr;
    if (id == dfDynGenericFirstLetter)
        return FirstLetterItem();
    if (id < kFirstUserDefinedFieldID)
        return nullptr;
    TUserDefinedValue* value = FindUserValueByID(id);
    if (value && !value->IsEmpty()) {
        // A filled value decides alone. If its field is neither a person nor a date the answer is
        // null, and the computed case below is not tried.
        if (dynamic_cast<TPersonLookupDataField*>(field))
            return dynamic_cast<TLookupItem*>(value->LookupValue());
        if (dynamic_cast<TDateDataField*>(field))
            return YearItemOf(value->getStoredText());
        return nullptr;
    }
    if (!field->IsDynamic())
        return nullptr;
    // A computed field (the pick list of a yes/no field): the item's value
    // of a field that the list serves, by name in that list.
    TMetaInfo* registry = Registry();
    TLookupListInfo* info = registry ? registry->LookupListInfoList().getListInfoFromFieldID(id) : nullptr;
    if (!info || !info->List())
        return nullptr;
    const TUserDefinedValuesList& values = UserValues();
    for (int i = 0; i < values.Count(); ++i) {
        TUserDefinedValue* own = values.getItem(i);
        // A value without a field gets the ID -1 and is passed over by the next test.
        const int ownID = own && own->DataField() ? own->DataField()->RawID() : -1;
        // The list may serve the value's field directly or under its companion ID, which is the
        // field's ID plus kYesNoCompanionOffset.
        if (ownID < 0 || !(info->ServesField(ownID) || info->ServesField(ownID + kYesNoCompanionOffset)))
            continue;
        // The first value whose field the list serves settles the answer, even if the lookup by
        // name yields null; later values are not looked at.
        return info->List()->GetLookupItemByName(own->getStringValue());
    }
    return nullptr;
}

TLookupItem* TDataItem::YearItemOf(const QString& storedDate)
{
    int year = 0, month = 0, day = 0;
    DecodeDashedDate(storedDate, year, month, day);
    TRootItem* root = MyRoot();
    auto* years = root ? dynamic_cast<TLookupList*>(root->GetYearList()) : nullptr;
    // A date without a known year has the year 0 and so no year item. A date in 1998 is looked up
    // under the name "1998".
    if (year <= 0 || !years)
        return nullptr;
    return years->GetLookupItemByName(QString::number(year));
}

// Changes one pick-list value. What happens to the old item depends on the kind of field: a single
// value is overwritten, a date keeps its day and month, and a list gives up the old item only
// under caReplace.
void TDataItem::setValueAsLookupItem(TDataField* field, TLookupItem* newItem, TLookupItem* oldItem,
                                     TCreditAction action)
{
    if (!field)
        return;
    const int id = field->RawID();
    if (id == dfLoaner) {
        // A null new item is ignored here, so the loaner of a loan cannot be emptied by this
        // route.
        if (LoanInfo() && newItem)
            LoanInfo()->setValueAsLookupItem(field, newItem, oldItem, action);
        return;
    }
    // Fixed fields have no user value to write to; the call is logged and the item stays as it
    // was.
    if (id < kFirstUserDefinedFieldID) {
        qDebug().noquote() << QStringLiteral("Invalid field \"%1\" in setValueAsLookupItem").arg(field->name());
        return;
    }
    TUserDefinedValue* value = UserValueForField(id);
    if (!value)
        return;
    switch (value->Field()->FieldType()) {
    case ftLookup:
        // Emptying first means that a null new item leaves the field without a value.
        value->SetValue(std::monostate{});
        if (newItem)
            value->SetValue(static_cast<TDataItem*>(newItem));
        break;
    case ftDate:
        // Only the year is exchanged, and an empty date stays empty. With day 7 and month 3, the
        // year item "1998" gives "07-03-1998", while a null item or a name that is no number gives
        // "07-03-0000".
        if (!value->IsEmpty()) {
            int year = 0, month = 0, day = 0;
            DecodeDashedDate(value->getStoredText(), year, month, day);
            bool ok = false;
            const int newYear = newItem ? newItem->DisplayName().trimmed().toInt(&ok) : 0;
            value->SetValue(QString::asprintf("%.2d-%.2d-%.4d", day, month, ok ? newYear : 0));
        }
        break;
    default: {
        TDataRefList& list = value->getMultiValueAsRefList();
        // With any other action the old item stays and the new one joins it. The test before
        // adding keeps an item from being listed twice.
        if (action == caReplace && oldItem)
            list.Remove(oldItem);
        if (newItem && list.IndexOf(newItem) < 0)
            list.Add(newItem);
        break;
    }
    }
}

void TDataItem::clearAllValuesForLookupItem(TDataField* field, TLookupItem* item)
{
    if (!field || !item)
        return;
    // Every occurrence goes, not just the first, and only the item's own list is touched because
    // inheritance is switched off.
    if (TDataRefList* list = getValueAsLookupItemRefList(field, false))
        list->RemoveIf([item](TDataItem* entry) { return entry == item; });
    // The value is emptied only if it is this very item, so another value in the field survives.
    if (IsSingleValueLookup(field) && getValueAsLookupItem(field, false) == item)
        setValueAsLookupItem(field, nullptr, item, caReplace);
}

// Tells whether the field shows the given item. For single values and plain lists a null item asks
// whether the field is empty. AddLookupRefCount takes the same branches, so a change to one must
// be made in the other, or the counts will not match the items found.
bool TDataItem::LookupItemUsed(TDataField* field, TLookupItem* item, bool recurse, bool inherit)
{
    if (!field)
        return false;
    const int id = field->RawID();
    if (id == dfLoaner) {
        // The whole loan list is searched, not just the current loan that getValueAsLookupItem
        // looks at.
        const TDataRefList* loans = LoanListIfAny();
        if (!loans)
            return false;
        for (TDataItem* loan : *loans)
            if (loan && loan->getValueAsLookupItem(field, false) == item)
                return true;
        return false;
    }
    // The letter is compared as text with the sort name of the letter item, so a null item is
    // never a match here.
    if (id == dfDynGenericFirstLetter)
        return item && getValueAsString(field, true) == TLookupItem::SafeSortName(item);
    // A date field uses the year item of its date like a single value.
    if ((IsSingleValueLookup(field) && !IsCreditField(field)) || IsUserDateField(field))
        return getValueAsLookupItem(field, inherit) == item;
    if (!LookupFieldOf(field))
        return false;
    if (IsCreditField(field)) {
        TCreditList* credits = getValueAsCreditList(field, false);
        // Credits for this role settle the question; without any, the search goes on to the owner
        // below.
        if (credits && !credits->IsLookupFieldEmpty(id))
            return credits->FindCreditItem(id, item) != nullptr;
    } else {
        TDataRefList* list = getValueAsLookupItemRefList(field, inherit);
        // An own list with entries hides the owner's values completely; the two are not merged.
        if (list && list->Count() > 0)
            return list->IndexOf(item) >= 0;
    }
    // Without an own value the owner answers.
    TDataItem* owner = OwnerItem(mOwner);
    if (inherit && owner)
        return owner->LookupItemUsed(field, item, recurse, inherit);
    // No value was found on the way up, so only the question for "no value" is answered with yes.
    return item == nullptr;
}

// Puts newItem in the place of oldItem in this item's own values, as a merge of pick-list values
// needs. A null newItem takes the old one out. Inherited values are left for the owner's own
// update.
void TDataItem::UpdateValueAsLookupItem(TDataField* field, TLookupItem* oldItem, TLookupItem* newItem)
{
    TLookupDataField* lookup = LookupFieldOf(field);
    // A null old item must stop here: it would equal an empty single value, and the new item would
    // be written into fields that had none.
    if (!lookup || !oldItem || oldItem == newItem)
        return;
    if (IsCreditField(field)) {
        if (TCreditList* credits = getValueAsCreditList(field, false))
            credits->ReplacePerson(field->RawID(), oldItem, newItem);
        return;
    }
    if (lookup->MaxSize() == 1) {
        if (getValueAsLookupItem(field, false) == oldItem)
            setValueAsLookupItem(field, newItem, oldItem, caReplace);
        return;
    }
    TDataRefList* list = getValueAsLookupItemRefList(field, false);
    if (!list || list->IndexOf(oldItem) < 0)
        return;
    // If the new item is already listed, the old one is just removed, so merging A into B turns
    // the list A, B into B and not B, B.
    if (!newItem || list->IndexOf(newItem) >= 0) {
        list->RemoveIf([oldItem](TDataItem* entry) { return entry == oldItem; });
        return;
    }
    for (int i = 0; i < list->Count(); ++i) {
        if (list->getItem(i) != oldItem)
            continue;
        // Removing and inserting at the same index keeps the order and the length, so the loop
        // index stays valid: A, B, C with B replaced by D becomes A, D, C.
        list->RemoveByIndex(i);
        list->InsertByIndex(i, newItem);
    }
}

// Appends the item's own values to the vector without clearing it or dropping repeats, so calls
// for several fields can gather into one vector.
void TDataItem::CollectLookupItems(TDataField* field, std::vector<TLookupItem*>& values)
{
    TLookupDataField* lookup = LookupFieldOf(field);
    if (!lookup)
        return;
    if (IsCreditField(field)) {
        if (TCreditList* credits = getValueAsCreditList(field, false))
            for (TDataItem* entry : *credits) {
                auto* credit = static_cast<TCreditItem*>(entry);
                // One credit list holds the people of several roles; the role must equal the
                // field's ID for an entry to belong to this field.
                if (credit && credit->RoleID() == field->RawID() && credit->Person())
                    values.push_back(credit->Person());
            }
        return;
    }
    if (lookup->MaxSize() == 1) {
        if (TLookupItem* value = getValueAsLookupItem(field, false))
            values.push_back(value);
        return;
    }
    if (TDataRefList* list = getValueAsLookupItemRefList(field, false))
        for (TDataItem* entry : *list)
            if (auto* value = dynamic_cast<TLookupItem*>(entry))
                values.push_back(value);
}

void TDataItem::ReplaceLookupItems(TDataField* field, const TLookupItemMap& map)
{
    if (!field || map.empty())
        return;
    // The values are copied out first, because the updates below add to and remove from the very
    // lists they came from.
    std::vector<TLookupItem*> values;
    CollectLookupItems(field, values);
    // Each value found at the start is mapped once and chains are not followed. With A mapped to B
    // and B to C, an item that holds only A ends with B.
    for (TLookupItem* value : values)
        if (const auto found = map.find(value); found != map.end())
            UpdateValueAsLookupItem(field, value, found->second);
}

// Raises the reference count of each value the field shows. If it shows none, counter goes up
// instead, so counter gathers the number of items without a value. The flags recurse and exclude
// have no effect here beyond being handed on.
void TDataItem::AddLookupRefCount(TDataField* field, bool recurse, bool inherit, bool exclude, int& counter)
{
    if (!field)
        return;
    const int id = field->RawID();
    if (id == dfLoaner) {
        // Each loan counts, so two loans to one loaner raise its count by two, but an item without
        // any loaner adds just one to counter.
        bool counted = false;
        if (const TDataRefList* loans = LoanListIfAny())
            for (TDataItem* loan : *loans)
                if (TLookupItem* loaner = loan ? loan->getValueAsLookupItem(field, false) : nullptr) {
                    loaner->IncRefCount();
                    counted = true;
                }
        if (!counted)
            ++counter;
        return;
    }
    if (id == dfDynGenericFirstLetter) {
        // Each item counts for the letter it shows, so that the letter
        // list's counts add up to the items under each letter.
        if (TLookupItem* letter = FirstLetterItem())
            letter->IncRefCount();
        else
            ++counter;
        return;
    }
    if ((IsSingleValueLookup(field) && !IsCreditField(field)) || IsUserDateField(field)) {
        if (TLookupItem* value = getValueAsLookupItem(field, inherit))
            value->IncRefCount();
        else
            ++counter;
        return;
    }
    if (!LookupFieldOf(field))
        return;
    if (IsCreditField(field)) {
        TCreditList* credits = getValueAsCreditList(field, false);
        if (credits && !credits->IsLookupFieldEmpty(id)) {
            // The credit list gets counter as well and does the counting for this role by itself.
            credits->IncRefCount(id, counter);
            return;
        }
    } else {
        TDataRefList* list = getValueAsLookupItemRefList(field, inherit);
        if (list && list->Count() > 0) {
            for (TDataItem* entry : *list)
                if (auto* value = dynamic_cast<TLookupItem*>(entry))
                    value->IncRefCount();
            return;
        }
    }
    // The owner counts in this item's name, once for each item that inherits. Three items without
    // a value below an owner that holds X raise X by three; if the owner has none either, counter
    // rises by three.
    TDataItem* owner = OwnerItem(mOwner);
    if (inherit && owner)
        owner->AddLookupRefCount(field, recurse, inherit, exclude, counter);
    else
        ++counter;
}

void TDataItem::AddLookupRefCounts(const std::vector<TDataField*>& fields, bool recurse, bool inherit, bool exclude,
                                   int& counter)
{
    // All fields share one counter, so an item that is empty in two of three fields adds two to
    // it.
    for (TDataField* field : fields)
        AddLookupRefCount(field, recurse, inherit, exclude, counter);
}

bool TDataItem::LookupItemUsedInAny(const std::vector<TDataField*>& fields, TLookupItem* item, bool recurse,
                                    bool inherit)
{
    // Stops at the first field that matches; an empty list of fields gives false.
    return std::any_of(fields.begin(), fields.end(),
                       [&](TDataField* field) { return LookupItemUsed(field, item, recurse, inherit); });
}

QString TDataItem::getValueAsSortedString(TDataField* field)
{
    if (!field)
        return QString();
    if (LookupFieldOf(field))
        return TLookupItem::SafeSortName(getValueAsLookupItem(field, true));
    if (auto* text = dynamic_cast<TStringDataField*>(field))
        if (TDataField* sortField = text->SortField()) {
            const QString sorted = getValueAsString(sortField, true);
            if (!sorted.isEmpty())
                return sorted;
        }
    return getValueAsString(field, true);
}

void TDataItem::setLookupItemValueFromStringByID(int fieldID, const QString& name)
{
    TDataField* field = FieldOfID(fieldID);
    TRootItem* root = MyRoot();
    TLookupList* list = field && root ? root->LookupListFromField(field) : nullptr;
    if (!list)
        return;
    // If the name yields no item, the null is passed on, which empties a single lookup value.
    TLookupItem* newItem = list->GetLookupItemByName(name);
    setValueAsLookupItem(field, newItem, getValueAsLookupItem(field, true), caReplace);
}

void TDataItem::MarkCustomLists(TDataField* field)
{
    if (!dynamic_cast<TAlmanexCreditDataField*>(field))
        return;
    // The list is fetched without inheritance, so an item that merely shows its owner's credits
    // does not mark the owner's list as custom.
    if (auto* credits = dynamic_cast<TAlmanexCreditList*>(getValueAsCreditList(field, false)))
        credits->SetCustom(cbChecked);
}

// Meant to be called with the item's own value: a value that is there comes back unchanged, and
// only for null, on a field that inherits, is the owner asked.
TPartialDate* TDataItem::getOwnerValueAsPartialDate(TDataField* field, TPartialDate* value)
{
    TDataItem* owner = OwnerItem(mOwner);
    if (!value && field && field->Inherit() && owner)
        return owner->getValueAsPartialDate(field);
    return value;
}

TCreditList* TDataItem::getOwnerValueAsCreditList(TDataField* field, TCreditList* value)
{
    TDataItem* owner = OwnerItem(mOwner);
    // The true in the call below lets the owner look further up in turn, so a value can come from
    // several levels above.
    if (!value && field && field->Inherit() && owner)
        return owner->getValueAsCreditList(field, true);
    return value;
}

// Works out the letter text from the field the root has chosen; an ID of 0 or less means that none
// is chosen and gives an empty text. FirstLetterItem depends on this to find the letter entry.
QString TDataItem::FirstLetterText()
{
    TRootItem* root = MyRoot();
    TDataField* field = root && root->FirstLetterFieldID() > 0 ? FieldOfID(root->FirstLetterFieldID()) : nullptr;
    if (!field)
        return QString();
    TLookupItem* value = nullptr;
    // True says only that the field is of this kind; the value itself may still be null and then
    // has no letter.
    if (FirstLetterValue(field, value))
        return value ? FirstLetterOfText(FirstLetterTextOfValue(field, value)) : QString();
    if (LookupFieldOf(field) && !IsSingleValueLookup(field)) {
        // Several values: the first characters of all of them, joined.
        QString letters;
        // Order and repeats follow the list: two values under A and then one under B give "AAB".
        if (TDataRefList* list = getValueAsLookupItemRefList(field, true))
            for (TDataItem* entry : *list)
                letters += FirstLetterCharacter(SortTextOf(entry));
        return letters;
    }
    if (IsSingleValueLookup(field)) {
        // The item's own sort text of the value.
        auto* sorted = dynamic_cast<TStringDataField*>(field);
        // FirstLetterValue turns away a single value whose field has a sort field, so that such a
        // field is read here through the sort text kept on the item.
        TDataField* sortField = sorted ? sorted->SortField() : nullptr;
        return FirstLetterOfText(sortField ? getValueAsString(sortField, true)
                                           : SortTextOf(getValueAsLookupItem(field, true)));
    }
    const bool title = field->RawID() == root->GetTitleFieldID();
    return FirstLetterOfText(getValueAsString(field, !title));
}

// Finds the letter entry in one of two ways: directly from a single pick-list value, or from the
// text that FirstLetterText builds. Null means no letter, and AddLookupRefCount then counts the
// item among those without a value.
TLookupItem* TDataItem::FirstLetterItem()
{
    TRootItem* root = MyRoot();
    if (!root || !root->DynLetterList())
        return nullptr;
    TLookupList& letters = *root->DynLetterList();
    TDataField* field = root->FirstLetterFieldID() > 0 ? FieldOfID(root->FirstLetterFieldID()) : nullptr;
    TLookupItem* value = nullptr;
    if (field && FirstLetterValue(field, value)) {
        if (!value)
            return nullptr;
        // The letter text is handed over as a function, so it need not be worked out before the
        // call. It must give the same letter as FirstLetterText does for this value, or an item's
        // text and its entry would differ.
        return TFirstLetterLookupScope::LetterItemOfValue(letters, field, value, [this, field, value] {
            return FirstLetterOfText(FirstLetterTextOfValue(field, value));
        });
    }
    const QString letter = FirstLetterText();
    if (letter.isEmpty())
        return nullptr;
    return TFirstLetterLookupScope::LetterItem(letters, letter);
}

// The result tells whether the letter depends on the value alone, not whether there is a value. On
// false the value is left untouched, so callers set it to null beforehand.
bool TDataItem::FirstLetterValue(TDataField* field, TLookupItem*& value)
{
    // A value without a sort field of the item's own gives its letter
    // through its own sort text.
    TLookupDataField* lookup = LookupFieldOf(field);
    // With a sort field, two items could hold the same value and yet sort under different letters,
    // so the value could not stand for the letter.
    if (!lookup || lookup->MaxSize() != 1 || lookup->SortField())
        return false;
    value = getValueAsLookupItem(field, true);
    return true;
}

QString TDataItem::FirstLetterTextOfValue(TDataField*, TLookupItem* value)
{
    // The text depends on nothing but the value, which is what lets a letter be found by value for
    // many items.
    return SortTextOf(value);
}

QString TDataItem::FirstLetterName()
{
    return TLookupItem::SafeName(FirstLetterItem());
}

// Carries the names of an old pick list over to a person list. Only an empty target is filled, so
// a second call after a successful copy does nothing and entries already there are not mixed with
// old ones.
void TDataItem::CopyObsoletePickList(TDataField* oldField, TDataField* newField)
{
    TRootItem* root = MyRoot();
    if (!root || !dynamic_cast<TPersonLookupDataField*>(newField))
        return;
    TLookupList* oldList = root->LookupListFromField(oldField);
    TLookupList* newList = root->LookupListFromField(newField);
    if (!oldList || !newList || oldList == newList || newList->Count() > 0)
        return;
    for (int i = 0; i < oldList->Count(); ++i) {
        // Only the display and sort names are carried over. Values that point to entries of the
        // old list are not redirected here.
        TLookupItem* item = oldList->getItem(i);
        if (item)
            newList->GetLookupItemByNames(item->DisplayName(), item->SortName());
    }
}
