// The registry's user-defined fields and the three registry blocks of the
// collection file (field renames, user-defined pick lists, user-defined
// fields).
#include "model/cMetaInfo.h"

#include "model/cCryptStream.h"
#include "model/cLookupRefLists.h"
#include "model/cRootItem.h"
#include "model/cUserDefined.h"
#include "services/Logger.h"
#include "services/TextUtils.h"

#include <algorithm>

namespace {

// These names go into the error texts, and ReadBlock searches for them there, so the marker checks
// and ReadBlock must be given the same constant for a block.
const QString kRenamesBlock = QStringLiteral("field renames");
const QString kPickListsBlock = QStringLiteral("user-defined pick lists");
const QString kUserFieldsBlock = QStringLiteral("user-defined fields");

// Reads one block; a read error inside it says which block is damaged.
template <typename TRead> void ReadBlock(const QString& blockName, TRead&& read)
{
    // Only EReadError is caught; other exceptions, such as EData, pass through unchanged.
    try {
        read();
    } catch (const EReadError& e) {
        // A message that already names the block is passed on as it is, so the explanation is not
        // wrapped around itself.
        if (e.message().contains(blockName))
            throw;
        // Both texts go into one arg call, which replaces the two markers in one pass. With two
        // chained calls, a "%2" inside the first text would be taken for a marker.
        throw EReadError(QStringLiteral("The collection file is damaged in the block of %1: %2")
                             .arg(blockName, e.message()));
    }
}

void LogBlock(const QString& text)
{
    LogMessage(text, false, kLogTrace, CurrentLogLevel());
}

// Leading and trailing characters up to and including the blank.
QString TrimmedValue(const QString& text)
{
    return TrimBlanks(text);
}

} // namespace

// The first bound is 100000 + 900000 = 1000000. An id of 100005 is kept and the counter is given
// 100006; an id of -1 is replaced by a fresh one; 1000005, a yes/no companion, skips the whole
// block and leaves the counter alone. The result is not yet in the field list, so the caller has
// to add it.
std::unique_ptr<TDataField> TMetaInfo::CreateDataField(const QString& name, const QString& typeString, int id,
                                                       const TListTypeSet& listTypes)
{
    TRootItem* root = MyRoot();
    if (id < kFirstUserDefinedFieldID + kYesNoCompanionOffset) {
        if (id >= kFirstUserDefinedFieldID) {
            // Without a root a valid id is still accepted; there is just no counter to move. A
            // fresh id, in contrast, cannot be had without one, hence the exception in the other
            // branch.
            if (root)
                root->SetNextUserDefinedID(id + 1);
        } else {
            if (!root)
                throw EData(QStringLiteral("A user-defined field needs an open collection."));
            id = root->GetNextUserDefinedID();
        }
    }
    const QString idString = QStringLiteral("dfUserField%1").arg(id);
    const bool inherit = !listTypes.IsEmpty();
    const int group = getUserDefinedFieldGroupListIdx();
    TDataFieldList* owner = mFieldList.get();
    std::unique_ptr<TDataField> field;
    if (typeString == QLatin1String("integer")) {
        field = std::make_unique<TIntegerDataField>(owner, id, idString, name, inherit, 50, 1, group, listTypes, true);
    } else if (typeString == QLatin1String("float")) {
        field = std::make_unique<TFloatDataField>(owner, id, idString, name, inherit, 100, 1, group, listTypes, true);
    } else if (typeString == QLatin1String("bool")) {
        field = std::make_unique<TBooleanDataField>(owner, id, idString, name, inherit, 100, 1, group, listTypes, -1,
                                                    true);
    } else if (typeString == QLatin1String("lookup") || typeString == QLatin1String("multilookup")) {
        // Both person types share one class and differ in two arguments: "lookup" passes ftSingle
        // and 1, "multilookup" passes ftMultiple and -1.
        const bool single = typeString == QLatin1String("lookup");
        field = std::make_unique<TPersonLookupDataField>(owner, id, idString, name, inherit, 100, 1, group, listTypes,
                                                         -1, single ? ftSingle : ftMultiple, single ? 1 : -1, true);
    } else if (typeString == QLatin1String("date")) {
        field = std::make_unique<TDateDataField>(owner, id, idString, name, inherit, 100, 1, group, listTypes, true);
        // The year pick list learns the id before the field itself is in the field list, so the
        // caller must go on to add the field it receives.
        AddFieldToYearPickList(id);
    } else {
        // A type string that none of the tests above knows ends up here as a text field and raises
        // no error.
        field = std::make_unique<TStringDataField>(owner, id, idString, name, inherit, 150, 1, group, listTypes, -1,
                                                   true);
    }
    return field;
}

// Searches the definitions and not the field list. RetireUserField leaves the definitions alone,
// so a retired field can still be found here while its definition exists.
TUserDefinedField* TMetaInfo::GetUserFieldByID(int fieldID) const
{
    for (TDataItem* item : *mUserFieldList) {
        auto* definition = static_cast<TUserDefinedField*>(item);
        if (definition && definition->DataField() && definition->DataField()->RawID() == fieldID)
            return definition;
    }
    return nullptr;
}

TUserDefinedField* TMetaInfo::GetUserFieldByLabelAndType(const QString& label, const QString& typeString,
                                                         const TListTypeSet& listTypes) const
{
    const QString wanted = TrimmedValue(label);
    for (TDataItem* item : *mUserFieldList) {
        auto* definition = static_cast<TUserDefinedField*>(item);
        TDataField* field = definition ? definition->DataField() : nullptr;
        // All four conditions must hold, and the first match in list order is returned. Two fields
        // may therefore share a label as long as their type or list types differ.
        if (field && TrimmedValue(field->Label_()) == wanted && definition->TypeString() == typeString &&
            field->ListTypes() == listTypes && field->RawID() >= kFirstUserDefinedFieldID)
            return definition;
    }
    return nullptr;
}

void TMetaInfo::SortUserFieldList()
{
    // Compares instead of subtracting, which could overflow for distant values. A null entry
    // counts as index 0.
    mUserFieldList->SortCustomList([](TDataItem* a, TDataItem* b) {
        const int ia = a ? a->index() : 0;
        const int ib = b ? b->index() : 0;
        return ia < ib ? -1 : (ia > ib ? 1 : 0);
    });
}

TUserDefinedField* TMetaInfo::AddUserField(const QString& label, const QString& typeString, int id,
                                           int lookupListID, const TListTypeSet& listTypes)
{
    TRootItem* root = MyRoot();
    auto definition = std::make_unique<TUserDefinedField>(root, root);
    definition->LoadByTypeAndLabel(label, typeString, id, lookupListID, listTypes);
    // Set before the definition joins the list, so the index counts from 0: with two definitions
    // present the new one gets 2.
    definition->SetIndex(mUserFieldList->Count());
    TUserDefinedField* raw = definition.get();
    // The definition keeps the root as owner; the user field list frees it.
    mUserFieldList->AddOwned(std::move(definition));
    return raw;
}

TUserDefinedField* TMetaInfo::CreateUserFieldForValue(const QString& label, const QString& typeString,
                                                      const TListTypeSet& listTypes)
{
    TRootItem* root = MyRoot();
    // The id -1 asks for a fresh one, which makes an open collection a precondition:
    // CreateDataField throws EData without a root.
    std::unique_ptr<TDataField> created = CreateDataField(label, typeString, -1, listTypes);
    TDataField* field = created.get();
    // The plain pointer was taken before this move, as the unique_ptr is empty afterwards. The
    // field list owns the object from here on, and the definition merely refers to it.
    mFieldList->AddDataField(std::move(created));
    auto definition = std::make_unique<TUserDefinedField>(root, root, field);
    TUserDefinedField* raw = definition.get();
    mUserFieldList->AddOwned(std::move(definition));
    // Here the list has already grown, so the index is the new count: with two definitions present
    // before, this one gets 3.
    raw->SetIndex(mUserFieldList->Count());
    // The binding needs the field's label and id, so it comes after the field and its definition
    // are in place.
    if (dynamic_cast<TPersonLookupDataField*>(field))
        BindUserFieldPickList(*raw);
    return raw;
}

TUserDefinedField* TMetaInfo::AddUserFieldFromXML(const TXmlElement& element, bool overwrite)
{
    TRootItem* root = MyRoot();
    auto definition = std::make_unique<TUserDefinedField>(root, root);
    definition->LoadFromXMLNode(element, overwrite);
    // Comes after the load, so the position in this registry decides and not an index the load may
    // have set. There is no search for an equal field here; that is left to the caller.
    definition->SetIndex(mUserFieldList->Count());
    TUserDefinedField* raw = definition.get();
    // The definition keeps the root as owner; the user field list frees it.
    mUserFieldList->AddOwned(std::move(definition));
    return raw;
}

// --- Block 1: the user's field renames ---

void TMetaInfo::SaveUserDefsToStream(TCryptWriter& writer)
{
    writer.WriteListBegin();
    for (TDataItem* item : *mFieldList) {
        auto* field = static_cast<TDataField*>(item);
        // Fields without a name of the user's own are left out, so the block holds just the
        // renames. The loader fills the gap by resetting names to their defaults first.
        if (!field || field->UserName().isEmpty())
            continue;
        writer.WriteInteger(static_cast<std::int32_t>(field->RawID()));
        writer.WriteStringCrypted(field->Label_());
    }
    writer.WriteListEnd();
}

void TMetaInfo::LoadUserDefsFromStream(TCryptReader& reader, int, int)
{
    // The reset comes before reading because the block lists only renamed fields; without it a
    // name from before the load would stay on a field the file does not mention.
    for (TDataItem* item : *mFieldList)
        if (auto* field = static_cast<TDataField*>(item))
            field->SetName(field->DefaultName());
    ReadBlock(kRenamesBlock, [&] {
        ReadBlockBegin(reader, kRenamesBlock);
        while (!reader.EndOfList()) {
            const int id = reader.ReadInteger();
            // Read even if the field turns out to be unknown. The name has to leave the stream, or
            // the next id would be read from the middle of this record.
            const QString name = reader.ReadStringCrypted();
            if (TDataField* field = mFieldList->getField(id))
                field->SetName(name);
        }
        ReadBlockEnd(reader, kRenamesBlock);
    });
}

// --- Block 2: the user-defined pick lists ---

void TMetaInfo::SaveUserDefinedLookupListsToStream(TCryptWriter& writer)
{
    writer.WriteListBegin();
    for (int i = 0; i < mLookupListInfoList->Count(); ++i) {
        TLookupListInfo* info = mLookupListInfoList->getItem(i);
        // Dynamic infos are skipped because BindUserFieldPickList builds the yes/no lists anew. An
        // info must also have a list and a first field that still exists, since that field's id is
        // part of the record.
        if (!info || info->RawID() < kFirstUserDefinedFieldID || info->IsDynamic() || info->Fields().empty() ||
            !info->List() || !mFieldList->getField(info->Fields().front()))
            continue;
        writer.WriteInteger(static_cast<std::int32_t>(info->RawID()));
        // Just the first field is stored. This is why BindUserFieldPickList puts the definition's
        // own field at the front.
        writer.WriteInteger(static_cast<std::int32_t>(info->Fields().front()));
        writer.WriteStringCrypted(info->DefaultName());
        // The entries come last in the record, after id, field and name. The loader reads the four
        // parts in this same order, so a change here needs its counterpart there.
        info->List()->SaveToStream(writer);
    }
    writer.WriteListEnd();
}

void TMetaInfo::LoadUserDefinedLookupListsFromStream(TCryptReader& reader, int baseVersion, int appVersion)
{
    LogBlock(QStringLiteral("LoadUserDefinedLookupListsFromStream - Start"));
    TRootItem* root = MyRoot();
    // The root becomes the owner of the lists read below and keeps the id counter, so there is no
    // way to go on without it.
    if (!root)
        throw EData(QStringLiteral("User-defined pick lists need an open collection."));
    ReadBlock(kPickListsBlock, [&] {
        ReadBlockBegin(reader, kPickListsBlock);
        while (!reader.EndOfList()) {
            const int id = reader.ReadInteger();
            const int fieldID = reader.ReadInteger();
            const QString name = reader.ReadStringCrypted();
            auto list = std::make_unique<TPersonLookupList>(root, root);
            // Taken before the list is moved into its info, because the entries are read into it
            // afterwards through this pointer.
            TLookupList* raw = list.get();
            // The info keeps the stored id, and through that id BindUserFieldPickList finds it
            // again as a definition's LookupListID.
            mLookupListInfoList->AddListInfo(std::make_unique<TLookupListInfo>(
                root, id, name, std::move(list), fieldID, getUserDefinedLookupListGroupIdx(), -1));
            // Fresh ids must never repeat a stored list's id.
            if (id >= kFirstUserDefinedFieldID && id < kFirstUserDefinedFieldID + kYesNoCompanionOffset)
                root->SetNextUserDefinedID(id + 1);
            raw->LoadFromStream(reader, baseVersion, appVersion);
        }
        ReadBlockEnd(reader, kPickListsBlock);
    });
    LogBlock(QStringLiteral("LoadUserDefinedLookupListsFromStream - End"));
}

TLookupListInfo* TMetaInfo::AddUserPersonPickList(TDataField& field)
{
    TRootItem* root = MyRoot();
    if (!root)
        throw EData(QStringLiteral("User-defined pick lists need an open collection."));
    // Lists and fields draw their ids from the same counter, so a new list does not get the id of
    // a new field.
    const int listID = root->GetNextUserDefinedID();
    return mLookupListInfoList->AddListInfo(std::make_unique<TLookupListInfo>(
        root, listID, field.Label_(), std::make_unique<TPersonLookupList>(root, root), field.RawID(),
        getUserDefinedLookupListGroupIdx(), -1));
}

// Gives a person field its pick list and a yes/no field its computed companion; other types are
// left as they are. A second call finds what the first one made and adds nothing new.
void TMetaInfo::BindUserFieldPickList(TUserDefinedField& definition)
{
    TDataField* field = definition.DataField();
    TRootItem* root = MyRoot();
    if (!field || !root)
        return;
    const int fieldID = field->RawID();
    if (dynamic_cast<TPersonLookupDataField*>(field)) {
        TLookupListInfo* info = nullptr;
        // The search goes from the most definite to the least: the list the definition names, then
        // a list that already serves the field, and last a new one. Ids below 1 are taken as no
        // list named.
        if (definition.LookupListID() >= 1)
            info = static_cast<TLookupListInfo*>(mLookupListInfoList->FindByID(definition.LookupListID()));
        if (!info)
            info = mLookupListInfoList->getListInfoFromFieldID(fieldID);
        if (!info)
            info = AddUserPersonPickList(*field);
        // Written back in each case, since the list found may not be the one the definition named.
        definition.SetLookupListID(info->RawID());
        // The info's first field becomes the definition's field.
        if (info->Fields().empty() || info->Fields().front() != fieldID) {
            // A copy, as the info's own list is emptied and refilled. With fields 100001, 100003,
            // 100007 and the definition's field 100003, all three are removed, 100003 is added,
            // then the loop starts at the second old entry, skips 100003 and adds 100007. The
            // former first field, 100001, is replaced and does not come back.
            const std::vector<int> fields = info->Fields();
            for (int other : fields)
                info->RemoveField(other);
            info->AddField(fieldID);
            for (std::size_t i = 1; i < fields.size(); ++i)
                if (fields[i] != fieldID)
                    info->AddField(fields[i]);
        }
        return;
    }
    if (dynamic_cast<TBooleanDataField*>(field)) {
        // A computed pick list of yes and no, so that the field groups and
        // filters like a pick-list field.
        const int companionID = fieldID + kYesNoCompanionOffset;
        // For field 100003 the companion is 1000003. This lies above the range CreateDataField
        // counts, so the id is kept and the counter does not move.
        TDataField* companion = mFieldList->getField(companionID);
        if (!companion) {
            std::unique_ptr<TDataField> created =
                CreateDataField(field->Label_(), QStringLiteral("lookup"), companionID, field->ListTypes());
            // The flag is set while the field is still held here, before the field list takes it
            // over.
            created->SetIsDynamic(true);
            companion = created.get();
            mFieldList->AddDataField(std::move(created));
        }
        // The definition points to the companion even when the pick list exists already, so this
        // stands before the early return.
        definition.SetLookupListID(companionID);
        // Keeps a repeated binding from adding a second yes/no list under the same id.
        if (mLookupListInfoList->FindByID(companionID))
            return;
        auto list = std::make_unique<TLookupList>(root, root);
        list->AddItemByName(UserYesText(), false);
        list->AddItemByName(UserNoText(), false);
        auto info = std::make_unique<TLookupListInfo>(root, companionID, companion->Label_(), std::move(list),
                                                      companionID, getUserDefinedLookupListGroupIdx(), -1);
        // The flag also keeps this list out of the collection file, because
        // SaveUserDefinedLookupListsToStream passes over dynamic infos.
        info->SetIsDynamic(true);
        mLookupListInfoList->AddListInfo(std::move(info));
    }
}

// Built-in ids are refused, and an unknown id simply extracts nothing. The definition, the pick
// list and the companion of a yes/no field stay where they are; a caller that wants them gone has
// to remove them itself.
void TMetaInfo::RetireUserField(int fieldID)
{
    if (fieldID < kFirstUserDefinedFieldID)
        return;
    for (auto& field : mFieldList->ExtractIf([fieldID](TDataItem* item) { return item && item->RawID() == fieldID; }))
        mRetiredFields.push_back(std::move(field));
}

void TMetaInfo::AddFieldToYearPickList(int fieldID)
{
    // Without an open collection there is no year list to extend, and the call does nothing.
    TRootItem* root = MyRoot();
    if (root)
        mLookupListInfoList->AddField(root->GetYearID(), fieldID);
}

// --- Block 3: the user-defined fields ---

void TMetaInfo::SaveUserDefinedFieldsToStream(TCryptWriter& writer)
{
    // The index itself is not written; the order of the records stands in for it. AddUserField
    // numbers by arrival, so definitions with the indexes 1, 2 and 5 come back into an empty
    // registry as 0, 1 and 2. The sort also reorders the live list.
    SortUserFieldList();
    writer.WriteListBegin();
    for (TDataItem* item : *mUserFieldList) {
        auto* definition = static_cast<TUserDefinedField*>(item);
        TDataField* field = definition ? definition->DataField() : nullptr;
        if (!field)
            continue;
        // The record runs field id, list id, label, type, default value, then a nested list of
        // list types. LoadUserDefinedFieldsFromStream depends on this exact order.
        writer.WriteInteger(static_cast<std::int32_t>(field->RawID()));
        writer.WriteInteger(static_cast<std::int32_t>(definition->LookupListID()));
        writer.WriteStringCrypted(TrimmedValue(field->Label_()));
        writer.WriteStringCrypted(TrimmedValue(definition->TypeString()));
        writer.WriteStringCrypted(TrimmedValue(definition->DefaultValue()));
        writer.WriteListBegin();
        // The set is written member by member in rising order. The bounds 0 to 255 match the mask
        // 0xFF with which the loader takes the numbers in.
        for (int listType = 0; listType < 256; ++listType)
            if (field->ListTypes().Contains(listType))
                writer.WriteInteger(static_cast<std::int32_t>(listType));
        writer.WriteListEnd();
    }
    writer.WriteListEnd();
}

void TMetaInfo::LoadUserDefinedFieldsFromStream(TCryptReader& reader, int baseVersion, int)
{
    LogBlock(QStringLiteral("LoadUserDefinedFieldsFromStream - Start"));
    TRootItem* root = MyRoot();
    if (!root)
        throw EData(QStringLiteral("User-defined fields need an open collection."));
    ReadBlock(kUserFieldsBlock, [&] {
        ReadBlockBegin(reader, kUserFieldsBlock);
        while (!reader.EndOfList()) {
            int fieldID = reader.ReadInteger();
            int lookupListID = reader.ReadInteger();
            const QString label = TrimmedValue(reader.ReadStringCrypted());
            const QString type = TrimmedValue(reader.ReadStringCrypted());
            // Files with a base version below 250 have no default value in the record. Reading one
            // there would swallow the start of the list types and put the rest of the block out of
            // step.
            const QString defaultValue = baseVersion >= 250 ? TrimmedValue(reader.ReadStringCrypted()) : QString();
            TListTypeSet listTypes;
            // The list types form a block of their own inside the record, so an end of list met
            // here closes the inner list and not the outer one.
            ReadBlockBegin(reader, kUserFieldsBlock);
            while (!reader.EndOfList())
                listTypes.Include(reader.ReadInteger() & 0xFF);
            ReadBlockEnd(reader, kUserFieldsBlock);
            // The test comes after the whole record has been read, so skipping it leaves the
            // reader at the start of the next one. It also comes before fresh ids are drawn, so a
            // duplicate uses none up.
            if (GetUserFieldByLabelAndType(label, type, listTypes))
                continue; // the collection has that field already
            // An old or damaged record's ids below 100000 get fresh ones, the
            // pick list's first.
            if (lookupListID < kFirstUserDefinedFieldID)
                lookupListID = root->GetNextUserDefinedID();
            else if (lookupListID < kFirstUserDefinedFieldID + kYesNoCompanionOffset)
                root->SetNextUserDefinedID(lookupListID + 1); // no fresh id may repeat it
            // Follows the treatment of the list id on purpose of order: with field 57 and list
            // 100020 the counter is first given 100021, so the fresh field id cannot fall on
            // 100020. A list id from 1000000 up, a yes/no companion, matches neither branch above
            // and stays as read.
            if (fieldID < kFirstUserDefinedFieldID)
                fieldID = root->GetNextUserDefinedID();
            TUserDefinedField* definition = AddUserField(label, type, fieldID, lookupListID, listTypes);
            // AddUserField has no parameter for the default value, so it is set on the finished
            // definition; for older files it is the empty string.
            definition->SetDefaultValue(defaultValue);
        }
        ReadBlockEnd(reader, kUserFieldsBlock);
    });
    LogBlock(QStringLiteral("LoadUserDefinedFieldsFromStream - End"));
}
