/*
 * Holds an editable copy of the user-defined fields and carries the changes back into the
 * registry. Load fills the copy, the editing methods change nothing but the copy and its flags,
 * and Plan compares it with the registry to list deletions, list-type changes and type changes.
 * LostValues counts what a plan would cost, and Apply carries it out on the items first and the
 * fields second. A plan points into the copy and is good for one Apply, which erases the deleted
 * definitions.
 */
#include "ui/tools/cUserFieldDefinitions.h"

#include "model/cDataFields.h"
#include "model/cLookupRefLists.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"
#include "services/fProcess.h"

#include <algorithm>
#include <array>

namespace {

// Bit n of the entry of an old type: a change to type n may lose data.
constexpr std::array<std::uint8_t, 7> kDataLoss = {0x3C, 0x3C, 0x30, 0x34, 0x20, 0x5E, 0x3E};

// A missing field or data field gives the empty set, so callers can compare without checking for
// null.
TListTypeSet ListTypesOf(const TUserDefinedField* field)
{
    return field && field->DataField() ? field->DataField()->ListTypes() : TListTypeSet();
}

} // namespace

bool TypeChangeLosesData(TUserFieldType from, TUserFieldType to)
{
    // Also keeps both values within the table: the old type picks the entry and the new type the
    // bit to test.
    if (from > ftMultiLookup || to > ftMultiLookup)
        return false;
    return (kDataLoss[from] >> to) & 1;
}

QString UserFieldTypeName(TUserFieldType type)
{
    static const char* const kNames[] = {"string", "lookup", "integer", "float", "bool", "date", "multilookup"};
    return type <= ftMultiLookup ? QString::fromLatin1(kNames[type]) : QString();
}

int ListTypeCount(const TListTypeSet& listTypes)
{
    // Counts by asking for each possible member from 0 to 255.
    int count = 0;
    for (int type = 0; type < 256; ++type)
        count += listTypes.Contains(type) ? 1 : 0;
    return count;
}

void TUserFieldDefinitions::Load(TMetaInfo& registry)
{
    mDefinitions.clear();
    // Sorted before copying, because the position in this list becomes the definition's index.
    registry.SortUserFieldList();
    int position = 0;
    for (TDataItem* item : registry.UserFieldList()) {
        auto* field = static_cast<TUserDefinedField*>(item);
        auto definition = std::make_unique<TDefinition>(field);
        definition->mIndex = position++;
        definition->mCaption = field->FieldLabel();
        definition->mFieldType = field->FieldType();
        definition->mListTypes = ListTypesOf(field);
        definition->mDefaultValue = field->DefaultValue();
        // The data field's id serves as key where there is one; otherwise the key comes from the
        // same descending counter that Add uses, so such keys do not repeat among themselves.
        definition->mKey = field->DataField() ? field->DataField()->RawID() : mNextNewKey--;
        mDefinitions.push_back(std::move(definition));
    }
}

TUserFieldDefinitions::TDefinition* TUserFieldDefinitions::Find(int key) const
{
    for (const auto& definition : mDefinitions)
        if (definition->mKey == key)
            return definition.get();
    return nullptr;
}

bool TUserFieldDefinitions::ComesBefore(const TDefinition& a, const TDefinition& b)
{
    // Fields used by more list types come first, then those that include the main list, and only
    // then does the index decide. A field with two list types and index 5 therefore precedes one
    // with a single list type and index 0.
    const int countA = ListTypeCount(a.mListTypes);
    const int countB = ListTypeCount(b.mListTypes);
    if (countA != countB)
        return countA > countB;
    const bool mainA = a.mListTypes.Contains(kListTypeMain);
    const bool mainB = b.mListTypes.Contains(kListTypeMain);
    if (mainA != mainB)
        return mainA;
    return a.mIndex < b.mIndex;
}

std::vector<TUserFieldDefinitions::TDefinition*> TUserFieldDefinitions::Sorted() const
{
    std::vector<TDefinition*> sorted;
    for (const auto& definition : mDefinitions)
        if (!definition->mDeleted)
            sorted.push_back(definition.get());
    // Stable, so definitions that tie in all three criteria stay in the order in which they are
    // stored. The pointers returned are still owned by mDefinitions.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TDefinition* a, const TDefinition* b) { return ComesBefore(*a, *b); });
    return sorted;
}

TUserFieldDefinitions::TDefinition& TUserFieldDefinitions::Add(TUserFieldType type, TListTypeSet listTypes)
{
    // A field has to belong to at least one list type; without a choice it goes to the main list.
    if (listTypes.IsEmpty())
        listTypes = TListTypeSet{kListTypeMain};
    // Starting from the size covers removed definitions, whose index is -1. With indexes 0, 1, 2
    // the new one gets 3, and it still gets 3 after all three are removed; an empty list gives 0.
    int highest = static_cast<int>(mDefinitions.size()) - 1;
    for (const auto& definition : mDefinitions)
        highest = std::max(highest, definition->mIndex);
    auto definition = std::make_unique<TDefinition>(nullptr);
    definition->mAdded = true;
    definition->mIndex = highest + 1;
    definition->mFieldType = type;
    definition->mListTypes = listTypes;
    definition->mKey = mNextNewKey--;
    mDefinitions.push_back(std::move(definition));
    // The reference stays valid when more definitions are added, since the vector moves the owning
    // pointers and not the definitions.
    return *mDefinitions.back();
}

bool TUserFieldDefinitions::NameTaken(const TDefinition& definition, const QString& name) const
{
    // Compares exactly, including case. A removed definition still counts, so its name stays taken
    // until Apply erases it.
    for (const auto& other : mDefinitions)
        if (other.get() != &definition && other->mCaption == name)
            return true;
    return false;
}

bool TUserFieldDefinitions::Rename(TDefinition& definition, const QString& name)
{
    if (NameTaken(definition, name))
        return false;
    // The flag is worked out before the caption is overwritten, and once set it stays set even if
    // the old name is entered again.
    definition.mModified = definition.mModified || name != definition.mCaption;
    definition.mCaption = name;
    return true;
}

bool TUserFieldDefinitions::TypeChangeWarns(const TDefinition& definition, TUserFieldType newType)
{
    // An added field has no stored values yet, so its type can change without a warning.
    return !definition.mAdded && newType != definition.mFieldType &&
           TypeChangeLosesData(definition.mFieldType, newType);
}

void TUserFieldDefinitions::ChangeType(TDefinition& definition, TUserFieldType newType)
{
    if (newType == definition.mFieldType)
        return;
    definition.mFieldType = newType;
    definition.mModified = true;
}

void TUserFieldDefinitions::SetDefault(TDefinition& definition, const QString& storedValue)
{
    definition.mModified = definition.mModified || storedValue != definition.mDefaultValue;
    definition.mDefaultValue = storedValue;
}

void TUserFieldDefinitions::SetListTypes(TDefinition& definition, const TListTypeSet& listTypes)
{
    // An empty set is ignored, which keeps the rule that a definition has at least one list type.
    if (listTypes.IsEmpty() || listTypes == definition.mListTypes)
        return;
    definition.mListTypes = listTypes;
    definition.mModified = true;
}

void TUserFieldDefinitions::Remove(TDefinition& definition)
{
    // Only marked here: Plan still needs the entry to find the field to delete, and Apply erases
    // it at the end.
    definition.mDeleted = true;
    definition.mIndex = -1;
}

void TUserFieldDefinitions::Renumber(const std::vector<TDefinition*>& order)
{
    // The position in the given order becomes the index; definitions not in it, such as removed
    // ones, keep theirs.
    for (size_t i = 0; i < order.size(); ++i)
        order[i]->mIndex = static_cast<int>(i);
}

bool TUserFieldDefinitions::AnyChange() const
{
    return std::any_of(mDefinitions.begin(), mDefinitions.end(), [](const auto& definition) {
        return definition->mAdded || definition->mModified || definition->mDeleted;
    });
}

TUserFieldDefinitions::TPlan TUserFieldDefinitions::Plan(const TMetaInfo& registry) const
{
    TPlan plan;
    for (const auto& owned : mDefinitions) {
        TDefinition* definition = owned.get();
        if (definition->mDeleted) {
            // A field added and removed in this editor leaves no trace.
            if (definition->mField && registry.UserFieldList().IndexOf(definition->mField) >= 0)
                plan.deleted.push_back(definition);
            continue;
        }
        // A new definition has no values to lose or convert; Apply creates its field without help
        // from the plan.
        if (!definition->mField)
            continue;
        if (!(definition->mListTypes == ListTypesOf(definition->mField))) {
            plan.listTypeChanges.push_back(definition);
            if (ListTypeCount(definition->mListTypes) == 1)
                ++plan.dataLosingChanges;
        }
        // Compared with the field's own type and not by the modified flag, so a type changed and
        // then changed back does not enter the plan. A field can be in both change lists and then
        // may add to the count of losing changes twice.
        const TUserFieldType current = definition->mField->FieldType();
        if (definition->mFieldType != current) {
            plan.typeChanges.push_back(definition);
            if (TypeChangeLosesData(current, definition->mFieldType))
                ++plan.dataLosingChanges;
        }
    }
    return plan;
}

int TUserFieldDefinitions::LostValues(TRootItem& root, const TPlan& plan)
{
    TMainDataList* items = root.ItemList();
    if (!items)
        return 0;
    // Deleted fields are asked about with this empty set, meaning that no list type remains.
    // List-type changes pass their new set instead, and type changes pass the new type with no
    // set.
    const TListTypeSet none;
    int lost = 0;
    for (TDataItem* item : *items) {
        // The field pointer needs no check in these loops, because Plan lists only definitions
        // that have one. That holds before Apply, which clears it for deleted fields, so the count
        // must be taken first.
        for (TDefinition* definition : plan.deleted)
            lost += item->LostUserValues(definition->mField->DataField()->RawID(), 0, &none);
        for (TDefinition* definition : plan.listTypeChanges)
            lost += item->LostUserValues(definition->mField->DataField()->RawID(), 0, &definition->mListTypes);
        for (TDefinition* definition : plan.typeChanges)
            lost += item->LostUserValues(definition->mField->DataField()->RawID(), definition->mFieldType, nullptr);
    }
    return lost;
}

void TUserFieldDefinitions::Apply(TRootItem& root, const TPlan& plan, TProcess* progress)
{
    TMetaInfo* registry = root.MetaInfo();
    if (!registry)
        return;
    // Values first, while the fields still know their old types.
    TDataRefList deleted(nullptr, nullptr);
    // Collected once, so that each item drops the values of all deleted fields in a single call.
    for (TDefinition* definition : plan.deleted)
        deleted.Add(definition->mField);
    // The pick list a value changing into a person type names must be there
    // before the value changes, or the names are not kept.
    for (TDefinition* definition : plan.typeChanges)
        definition->mField->PreparePersonPickList(definition->mFieldType);
    if (TMainDataList* items = root.ItemList()) {
        if (progress)
            progress->SetMaxValue(items->Count());
        int done = 0;
        for (TDataItem* item : *items) {
            if (deleted.Count() > 0)
                item->RemoveUserDefinedValues(deleted);
            for (TDefinition* definition : plan.listTypeChanges)
                item->ChangeListType(definition->mListTypes, definition->mField->DataField()->RawID());
            for (TDefinition* definition : plan.typeChanges)
                item->ChangeFieldType(definition->mFieldType, definition->mField->DataField()->RawID());
            if (progress)
                progress->UpdateProgressBar(++done);
        }
    }
    // Only after the items have dropped their values is the field itself taken out of the
    // registry. The pointer is cleared since the definition must not use the field any more.
    for (TDefinition* definition : plan.deleted) {
        definition->mField->RemoveDataField(true);
        registry->UserFieldList().Extract(definition->mField);
        definition->mField = nullptr;
    }
    // Must follow the loop over the items, which converts the values while the field still reports
    // its old type.
    for (TDefinition* definition : plan.typeChanges)
        definition->mField->ChangeUserDefinedFieldType(definition->mFieldType);
    for (TDefinition* definition : plan.listTypeChanges)
        definition->mField->ChangeListTypes(definition->mListTypes);
    for (const auto& owned : mDefinitions) {
        TDefinition* definition = owned.get();
        if (definition->mDeleted)
            continue;
        const QString name = definition->mCaption.trimmed();
        if (!definition->mField) {
            // Creates the field for an added definition. Clearing the added flag afterwards makes
            // a later edit count as a change to an existing field.
            definition->mField = registry->AddUserField(name, UserFieldTypeString(definition->mFieldType), -1, -1,
                                                        definition->mListTypes);
            definition->mAdded = false;
        } else if (definition->mField->FieldLabel() != name) {
            definition->mField->ChangeName(name);
            // A yes/no field's pick-list companion carries its name.
            if (TDataField* field = definition->mField->DataField())
                if (TDataField* companion = registry->FieldList().getField(field->RawID() + kYesNoCompanionOffset))
                    companion->SetDefaultName(name);
        }
        // From here on new and existing fields are treated alike; the default comes after the type
        // change, so it meets the field in its new type.
        definition->mField->SetDefaultValue(definition->mDefaultValue);
        definition->mField->SetIndex(definition->mIndex);
        registry->BindUserFieldPickList(*definition->mField);
        definition->mModified = false;
    }
    // Ends the life of the deleted definitions, so pointers to them from Sorted, Find or the plan
    // must not be used afterwards. With the other flags cleared above, AnyChange now answers
    // false.
    std::erase_if(mDefinitions, [](const auto& definition) { return definition->mDeleted; });
    // Comes last, when each remaining field has received its new index.
    registry->SortUserFieldList();
}
