/*
 * Keeps ordered lists of references to data fields, used as columns, sort keys, folder levels and
 * pre-filled fields, and stores them in the settings registry and in XML. An entry points to a
 * field and may add a width, a direction or a pre-fill value. The base list walks the entries and
 * handles the field ids, while the derived lists read and write the extra data through overridden
 * methods. Stored ids are turned back into fields through the open collection's TMetaInfo, so a
 * collection must be open before a list is loaded or reset. At the end, a sort list is turned into
 * the keys by which a data list is sorted.
 */
#include "model/cFieldRefs.h"

#include "model/cMetaInfo.h"
#include "model/cPrefill.h"
#include "model/cRootItem.h"
#include "platform/registry/Registry.h"
#include "platform/xml/XmlDocument.h"
#include "services/DpiUtils.h"

#include <algorithm>

namespace {

// Registry here means the field definitions of the open collection, not the settings store of type
// TRegistryIniFile. Without an open collection it is null; resets then leave an empty list and
// loads find no fields.
TMetaInfo* OpenCollectionRegistry()
{
    TRootItem* root = CurrentRoot();
    return root ? root->MetaInfo() : nullptr;
}

// Surrounding blanks are accepted, but the whole text must be a number: " 80 " gives 80, while
// "80px" or an empty text gives the default.
int IntAttribute(const TXmlElement& element, const QString& name, int defaultValue)
{
    bool ok = false;
    const int value = element.Attribute(name).trimmed().toInt(&ok);
    return ok ? value : defaultValue;
}

// Entry 2 of section Columns is stored under Columns\2, a subkey of the section that holds the
// count.
QString EntryKey(const QString& section, int index)
{
    return section + QLatin1Char('\\') + QString::number(index);
}

// These names are part of the stored format: Count sits in the section itself, the others in the
// entries' subkeys. Renaming one makes Load miss what was saved before.
const QString kCount = QStringLiteral("Count");
const QString kField = QStringLiteral("Field");
const QString kWidth = QStringLiteral("Width");
const QString kOrder = QStringLiteral("Order");

// The automatic-field maker of the root the field belongs to, else of the
// open collection.
TAddAutoFields* AutoFieldsFor(TDataField* field)
{
    TRootItem* root = field ? field->MyRoot() : nullptr;
    if (!root)
        root = CurrentRoot();
    return root ? root->AddAutoFields() : nullptr;
}

} // namespace

// The field may be null, as CreateNew shows, so code that walks the lists tests Field() before
// using it.
TDataFieldRef::TDataFieldRef(TDataObject* owner, TDataObject* parent, TDataField* field)
    : TDataItem(owner, parent), mDataField(field)
{
}

std::unique_ptr<TDataItem> TDataFieldRef::CreateNew(TDataObject* owner, TDataObject* parent)
{
    return std::make_unique<TDataFieldRef>(owner, parent, nullptr);
}

std::unique_ptr<TDataItem> TDataFieldRef::Copy(TDataObject* owner, TDataObject* parent, bool copyID, bool copyHash)
{
    // The base class builds the object and this level adds its own member. The derived Copy
    // methods go on in the same way, one level at a time, and a result of another type is passed
    // on unchanged.
    std::unique_ptr<TDataItem> result = TDataItem::Copy(owner, parent, copyID, copyHash);
    // The copy refers to the same field object; the field itself is not duplicated.
    if (auto* copy = dynamic_cast<TDataFieldRef*>(result.get()))
        copy->mDataField = mDataField;
    return result;
}

TColumnField::TColumnField(TDataObject* owner, TDataObject* parent, TDataField* field, int columnWidth)
    : TDataFieldRef(owner, parent, field), mColumnWidth(columnWidth)
{
}

std::unique_ptr<TDataItem> TColumnField::CreateNew(TDataObject* owner, TDataObject* parent)
{
    return std::make_unique<TColumnField>(owner, parent, nullptr, 0);
}

std::unique_ptr<TDataItem> TColumnField::Copy(TDataObject* owner, TDataObject* parent, bool copyID, bool copyHash)
{
    // Calls the direct base and not TDataItem, otherwise the copy would lose its field.
    std::unique_ptr<TDataItem> result = TDataFieldRef::Copy(owner, parent, copyID, copyHash);
    if (auto* copy = dynamic_cast<TColumnField*>(result.get()))
        copy->mColumnWidth = mColumnWidth;
    return result;
}

// The order is stored as given. The readers below reduce it to 1 or -1, and GetDisplayString marks
// -1 with a tilde.
TSortField::TSortField(TDataObject* owner, TDataObject* parent, TDataField* field, int sortOrder)
    : TDataFieldRef(owner, parent, field), mSortOrder(sortOrder)
{
}

std::unique_ptr<TDataItem> TSortField::CreateNew(TDataObject* owner, TDataObject* parent)
{
    // Starts with order 1, the same value the readers assume when no order is stored.
    return std::make_unique<TSortField>(owner, parent, nullptr, 1);
}

std::unique_ptr<TDataItem> TSortField::Copy(TDataObject* owner, TDataObject* parent, bool copyID, bool copyHash)
{
    std::unique_ptr<TDataItem> result = TDataFieldRef::Copy(owner, parent, copyID, copyHash);
    if (auto* copy = dynamic_cast<TSortField*>(result.get()))
        copy->mSortOrder = mSortOrder;
    return result;
}

std::unique_ptr<TDataItem> TGroupField::CreateNew(TDataObject* owner, TDataObject* parent)
{
    // A folder level adds no data of its own to the field reference; its separate type is what
    // TGroupFieldRefList::getItem casts to.
    return std::make_unique<TGroupField>(owner, parent, nullptr);
}

// --- Pre-fill entries ---

TPrefillField::TPrefillField(TDataObject* owner, TDataObject* parent, TDataField* field)
    : TDataFieldRef(owner, parent, field)
{
    // The maker chooses a holder that suits the field, and the holder carries the pre-fill value.
    // Without a root there is no maker and mFieldData stays empty, which is why the methods below
    // test it.
    if (TAddAutoFields* maker = AutoFieldsFor(field))
        mFieldData = maker->CreateAutoField(field);
}

// Defined in this file, where cPrefill.h is included, so the holder's full type is known when
// mFieldData is destroyed.
TPrefillField::~TPrefillField() = default;

QString TPrefillField::ValueText() const
{
    return mFieldData ? mFieldData->mValue : QString();
}

// Without a holder the value is silently dropped, and ValueText goes on returning an empty text.
void TPrefillField::SetValueText(const QString& value)
{
    if (mFieldData)
        mFieldData->mValue = value;
}

bool TPrefillField::UseNow() const
{
    // Only a date holder knows this setting; for other kinds, or without a holder, the cast gives
    // null and the answer is false.
    const auto* date = dynamic_cast<const TAddAutoDateField*>(mFieldData.get());
    return date && date->mUseNow == kCheckChecked;
}

void TPrefillField::SetUseNow(bool value)
{
    // For an entry that is not a date the call has no effect.
    if (auto* date = dynamic_cast<TAddAutoDateField*>(mFieldData.get()))
        date->mUseNow = value ? kCheckChecked : kCheckUnchecked;
}

std::unique_ptr<TDataItem> TPrefillField::CreateNew(TDataObject* owner, TDataObject* parent)
{
    return std::make_unique<TPrefillField>(owner, parent, nullptr);
}

std::unique_ptr<TDataItem> TPrefillField::Copy(TDataObject* owner, TDataObject* parent, bool copyID, bool copyHash)
{
    std::unique_ptr<TDataItem> result = TDataFieldRef::Copy(owner, parent, copyID, copyHash);
    auto* copy = dynamic_cast<TPrefillField*>(result.get());
    if (copy && mFieldData) {
        // The copy may have been created without a field and so without a holder. One is made for
        // this entry's field first, because the contents can only be copied into an existing
        // holder.
        if (!copy->mFieldData)
            if (TAddAutoFields* maker = AutoFieldsFor(mDataField))
                copy->mFieldData = maker->CreateAutoField(mDataField);
        // The contents are copied rather than the pointer, so a later change to the copy's value
        // does not reach this entry.
        if (copy->mFieldData)
            mFieldData->CopyTo(*copy->mFieldData);
    }
    return result;
}

// --- TDataFieldRefList ---

TDataFieldRefList::TDataFieldRefList(TDataObject* owner, TDataObject* parent, TListType listType)
    : TDataList(owner, parent), mListType(listType)
{
}

TDataFieldRef* TDataFieldRefList::getItem(int index) const
{
    // An item of another type comes back as null, so callers have to test the result even for a
    // valid index.
    return dynamic_cast<TDataFieldRef*>(TDataList::getItem(index));
}

int TDataFieldRefList::AddDataFieldRef(std::unique_ptr<TDataFieldRef> entry)
{
    // A null entry is refused with -1; otherwise the result of AddOwned is passed on.
    return entry ? AddOwned(std::move(entry)) : -1;
}

int TDataFieldRefList::FindIndexByField(const TDataField* field) const
{
    // Entries without a field can be in the list. Without this test a null argument would match
    // the first of them.
    if (!field)
        return -1;
    for (int i = 0; i < Count(); ++i)
        if (const TDataFieldRef* entry = getItem(i); entry && entry->Field() == field)
            return i;
    return -1;
}

TDataFieldRef* TDataFieldRefList::FindDataFieldRefByByField(const TDataField* field) const
{
    const int index = FindIndexByField(field);
    return index < 0 ? nullptr : getItem(index);
}

void TDataFieldRefList::RemoveByField(const TDataField* field)
{
    // Removes the first match only; if the field is listed twice, the second entry stays.
    if (TDataFieldRef* entry = FindDataFieldRefByByField(field))
        Extract(entry);
}

void TDataFieldRefList::AddCopiesOf(const TDataFieldRefList& other)
{
    // The pointers are copied out first, so adding a list to itself does not walk a container that
    // grows meanwhile.
    const std::vector<TDataItem*> sources(other.begin(), other.end());
    for (TDataItem* item : sources)
        AddOwned(item->Copy(nullptr, nullptr, false, false));
}

void TDataFieldRefList::AddEntry(std::unique_ptr<TDataFieldRef> entry)
{
    // A reader may return null to turn down a stored entry, as TPrefillFieldRefList::ReadEntry
    // does; such an entry is skipped here.
    if (entry)
        AddOwned(std::move(entry));
}

// Null when no collection is open. Callers that load entries treat a null field as an entry to
// leave out.
TDataField* TDataFieldRefList::RegistryField(int id) const
{
    TMetaInfo* registry = OpenCollectionRegistry();
    return registry ? registry->FieldList().getField(id) : nullptr;
}

QString TDataFieldRefList::GetDisplayString()
{
    // Entries without a field are passed over, so the text can show fewer names than Count()
    // gives.
    QStringList names;
    for (TDataItem* item : *this)
        if (auto* entry = dynamic_cast<TDataFieldRef*>(item); entry && entry->Field())
            names << entry->Field()->name();
    return names.join(QStringLiteral("; "));
}

void TDataFieldRefList::Load(TRegistryIniFile& registry, const QString& section)
{
    // The list is emptied before the count is known, so a missing section also removes the earlier
    // entries. The list's type then decides whether the defaults take their place.
    ClearAndFree();
    const int count = registry.ReadInteger(section, kCount, 0);
    if (count <= 0) {
        if (DefaultsForEmptySection())
            ResetToDefault();
        return;
    }
    for (int i = 0; i < count; ++i) {
        const QString key = EntryKey(section, i);
        // Fields removed since (user-defined ones) are dropped; the rest keep their order.
        if (TDataField* field = RegistryField(registry.ReadInteger(key, kField, 1)))
            AddEntry(ReadRegistryEntry(field, registry, key));
    }
}

void TDataFieldRefList::Save(TRegistryIniFile& registry, const QString& section)
{
    int index = 0;
    for (TDataItem* item : *this) {
        auto* entry = dynamic_cast<TDataFieldRef*>(item);
        // The index advances for items without a field as well, so the subkeys run from 0 to
        // Count() - 1 without a gap, as Load expects.
        const QString key = EntryKey(section, index++);
        registry.WriteInteger(key, kField, entry && entry->Field() ? entry->Field()->RawID() : -1);
        if (entry)
            WriteRegistryEntry(*entry, registry, key);
    }
    // Keys of a longer earlier list stay behind; the count leaves them unread.
    registry.WriteInteger(section, kCount, Count());
}

// The base list has no extra data to store; the column, sort and pre-fill lists override this.
void TDataFieldRefList::AddEntryAttributes(TDataFieldRef&, TXmlElement&) const
{
}

void TDataFieldRefList::AddDataFieldRefListToXMLNode(TXmlElement& element) const
{
    for (TDataItem* item : *this) {
        auto* entry = dynamic_cast<TDataFieldRef*>(item);
        // Unlike Save, which writes -1 in this case, the XML form leaves out entries that have no
        // field.
        if (!entry || !entry->Field())
            continue;
        TXmlElement column = element.AppendChild(QStringLiteral("column"));
        column.SetAttribute(QStringLiteral("id"), QString::number(entry->Field()->RawID()));
        AddEntryAttributes(*entry, column);
    }
}

void TDataFieldRefList::LoadDataFieldRefListFromXMLNode(const TXmlElement& element)
{
    const std::vector<TXmlElement> columns = element.ElementsByTagName(QStringLiteral("column"));
    // An element without columns leaves the current list as it is, whereas Load empties the list
    // even if nothing is stored.
    if (columns.empty())
        return;
    ClearAndFree();
    // An id that is missing or unreadable falls back to DefaultEntryID(). Ids that lead to no
    // field are skipped and the rest keep their order.
    for (const TXmlElement& column : columns)
        if (TDataField* field = RegistryField(IntAttribute(column, QStringLiteral("id"), DefaultEntryID())))
            AddEntry(ReadEntry(field, column));
}

// --- Columns ---

TColumnField* TColumnFieldRefList::getItem(int index) const
{
    return dynamic_cast<TColumnField*>(TDataList::getItem(index));
}

TColumnField* TColumnFieldRefList::AddColumn(TDataField* field, int width)
{
    if (!field)
        return nullptr;
    auto column = std::make_unique<TColumnField>(mOwner, this, field, width);
    // The pointer is taken before the ownership passes to the list. The caller may use it as long
    // as the entry stays there, but must not delete it.
    TColumnField* raw = column.get();
    AddOwned(std::move(column));
    return raw;
}

void TColumnFieldRefList::ResetToDefault()
{
    ClearAndFree();
    TMetaInfo* registry = OpenCollectionRegistry();
    if (!registry)
        return;
    // Null if the table has no row for this list type; the list then stays empty. Ids without a
    // field are skipped.
    if (const std::vector<int>* ids = DefaultColumnFieldIDs(*registry, mListType))
        for (int id : *ids)
            if (TDataField* field = registry->FieldList().getField(id))
                AddColumn(field, field->DefaultColumnWidth());
    // A name that is already set survives the reset; only a nameless list takes the default name.
    if (mName.isEmpty())
        mName = registry->mDefaultColumnFieldsName;
}

// The cast is unchecked, so the entries of this list have to be TColumnField objects, as AddColumn
// and the two readers create them.
void TColumnFieldRefList::AddEntryAttributes(TDataFieldRef& entry, TXmlElement& column) const
{
    // Widths are stored at 96 dots per inch and scaled to the screen on reading.
    const auto& columnEntry = static_cast<TColumnField&>(entry);
    // A column 150 pixels wide on a 144 dpi screen is therefore stored as 100.
    column.SetAttribute(QStringLiteral("width"), QString::number(UnscaleByDPI(columnEntry.ColumnWidth())));
}

std::unique_ptr<TDataFieldRef> TColumnFieldRefList::ReadEntry(TDataField* field, const TXmlElement& column)
{
    // The default of 100 is also a width at 96 dots per inch, so it is scaled in the same way as a
    // stored one.
    const int width = ScaleByDPI(IntAttribute(column, QStringLiteral("width"), 100));
    return std::make_unique<TColumnField>(mOwner, this, field, width);
}

std::unique_ptr<TDataFieldRef> TColumnFieldRefList::ReadRegistryEntry(TDataField* field, TRegistryIniFile& registry,
                                                                      const QString& key)
{
    // Registry widths are read and written without scaling, in contrast to the XML form. Both
    // sides have to stay alike, or the columns would change size with every save and load.
    return std::make_unique<TColumnField>(mOwner, this, field, registry.ReadInteger(key, kWidth, 100));
}

void TColumnFieldRefList::WriteRegistryEntry(TDataFieldRef& entry, TRegistryIniFile& registry, const QString& key)
{
    registry.WriteInteger(key, kWidth, static_cast<TColumnField&>(entry).ColumnWidth());
}

// --- Sort keys ---

TSortField* TSortFieldRefList::getItem(int index) const
{
    return dynamic_cast<TSortField*>(TDataList::getItem(index));
}

TSortField* TSortFieldRefList::AddSortField(TDataField* field, int order)
{
    if (!field)
        return nullptr;
    auto entry = std::make_unique<TSortField>(mOwner, this, field, order);
    TSortField* raw = entry.get();
    AddOwned(std::move(entry));
    return raw;
}

void TSortFieldRefList::ResetToDefault()
{
    ClearAndFree();
    TMetaInfo* registry = OpenCollectionRegistry();
    if (!registry)
        return;
    // AddSortField ignores a null field, so a default id that leads to no field leaves the list
    // empty.
    AddSortField(registry->FieldList().getField(registry->DefaultSortField()), registry->DefaultSortDirection());
    if (mName.isEmpty())
        mName = registry->mDefaultSortFieldsName;
}

QString TSortFieldRefList::GetDisplayString()
{
    QStringList names;
    for (TDataItem* item : *this)
        if (auto* entry = dynamic_cast<TSortField*>(item); entry && entry->Field())
            names << (entry->SortOrder() == -1 ? QStringLiteral("~") : QString()) + entry->Field()->name();
    return names.join(QStringLiteral("; "));
}

void TSortFieldRefList::GenerateName()
{
    // Overwrites an existing name, unlike ResetToDefault, which only fills an empty one.
    mName = GetDisplayString();
}

void TSortFieldRefList::AddEntryAttributes(TDataFieldRef& entry, TXmlElement& column) const
{
    column.SetAttribute(QStringLiteral("order"), QString::number(static_cast<TSortField&>(entry).SortOrder()));
}

std::unique_ptr<TDataFieldRef> TSortFieldRefList::ReadEntry(TDataField* field, const TXmlElement& column)
{
    // Reduces a stored number to a direction: -5 becomes -1, while 0, 7 or an unreadable text
    // becomes 1.
    const int order = IntAttribute(column, QStringLiteral("order"), 1) < 0 ? -1 : 1;
    return std::make_unique<TSortField>(mOwner, this, field, order);
}

std::unique_ptr<TDataFieldRef> TSortFieldRefList::ReadRegistryEntry(TDataField* field, TRegistryIniFile& registry,
                                                                    const QString& key)
{
    // The same reduction as for XML, so both sources give entries whose order is 1 or -1.
    const int order = registry.ReadInteger(key, kOrder, 1) < 0 ? -1 : 1;
    return std::make_unique<TSortField>(mOwner, this, field, order);
}

void TSortFieldRefList::WriteRegistryEntry(TDataFieldRef& entry, TRegistryIniFile& registry, const QString& key)
{
    registry.WriteInteger(key, kOrder, static_cast<TSortField&>(entry).SortOrder());
}

// --- Folder levels ---

TGroupField* TGroupFieldRefList::getItem(int index) const
{
    return dynamic_cast<TGroupField*>(TDataList::getItem(index));
}

TGroupField* TGroupFieldRefList::AddGroupField(TDataField* field)
{
    if (!field)
        return nullptr;
    auto entry = std::make_unique<TGroupField>(mOwner, this, field);
    TGroupField* raw = entry.get();
    AddOwned(std::move(entry));
    return raw;
}

void TGroupFieldRefList::ResetToDefault()
{
    ClearAndFree();
    TMetaInfo* registry = OpenCollectionRegistry();
    if (!registry)
        return;
    // Null when the list type has no row. With fewer than three presets the list stays empty as
    // well, though it may still receive the default name below.
    const std::vector<std::vector<int>>* presets = DefaultGroupFieldPresets(*registry, mListType);
    // The registry names its first folder preset the default only once it offers a choice of three.
    if (presets && presets->size() >= 3)
        for (int id : presets->front())
            AddGroupField(registry->FieldList().getField(id));
    if (mName.isEmpty())
        mName = registry->mDefaultGroupFieldsName;
}

void TGroupFieldRefList::GenerateName()
{
    QStringList names;
    for (TDataItem* item : *this)
        if (auto* entry = dynamic_cast<TDataFieldRef*>(item); entry && entry->Field())
            names << entry->Field()->name();
    // Uses a slash where GetDisplayString uses a semicolon: the levels Genre and Year give "Genre
    // / Year".
    mName = names.join(QStringLiteral(" / "));
}

void TGroupFieldRefList::AddCopies(const TDataFieldRefList& other)
{
    const std::vector<TDataItem*> sources(other.begin(), other.end());
    // Differs from AddCopiesOf in making this list the owner and parent of the copies and in
    // asking for the hash to be copied. The pointers are again gathered first, so other may be
    // this list.
    for (TDataItem* item : sources)
        AddOwned(item->Copy(this, this, false, true));
}

std::unique_ptr<TDataFieldRef> TGroupFieldRefList::ReadEntry(TDataField* field, const TXmlElement&)
{
    // The element is not looked at, because the id already resolved by the caller is all a folder
    // level stores.
    return std::make_unique<TGroupField>(mOwner, this, field);
}

std::unique_ptr<TDataFieldRef> TGroupFieldRefList::ReadRegistryEntry(TDataField* field, TRegistryIniFile&,
                                                                     const QString&)
{
    return std::make_unique<TGroupField>(mOwner, this, field);
}

// --- Pre-filled fields ---

TPrefillField* TPrefillFieldRefList::getItem(int index) const
{
    return dynamic_cast<TPrefillField*>(TDataList::getItem(index));
}

TPrefillField* TPrefillFieldRefList::AddPrefillField(TDataField* field)
{
    if (!field)
        return nullptr;
    // The constructor already asks for the holder, so the caller can set a value on the returned
    // entry at once if a holder could be made.
    auto entry = std::make_unique<TPrefillField>(mOwner, this, field);
    TPrefillField* raw = entry.get();
    AddOwned(std::move(entry));
    return raw;
}

TPrefillField* TPrefillFieldRefList::FindPrefillFieldByFieldID(int fieldID) const
{
    // Compares ids rather than field pointers, so a caller needs no field object. The first match
    // wins.
    for (TDataItem* item : *this)
        if (auto* entry = dynamic_cast<TPrefillField*>(item); entry && entry->Field() &&
                                                              entry->Field()->RawID() == fieldID)
            return entry;
    return nullptr;
}

void TPrefillFieldRefList::ResetToDefault()
{
    ClearAndFree();
    TMetaInfo* registry = OpenCollectionRegistry();
    if (!registry)
        return;
    // Presets whose id leads to no field are dropped by AddPrefillField. The new entries get no
    // value here beyond what their holders start with.
    for (int id : registry->PrefillFieldPresets())
        AddPrefillField(registry->FieldList().getField(id));
    if (mName.isEmpty())
        mName = registry->mDefaultPrefillFieldsName;
}

void TPrefillFieldRefList::AddEntryAttributes(TDataFieldRef& entry, TXmlElement& column) const
{
    // The holder writes its own data next to the id. Without one the column carries just the id.
    if (TAddAutoField* holder = static_cast<TPrefillField&>(entry).FieldData())
        holder->AddToXmlNode(column);
}

std::unique_ptr<TDataFieldRef> TPrefillFieldRefList::ReadEntry(TDataField* field, const TXmlElement& column)
{
    // Only fields that may be pre-filled: the registry's list, or user-defined ones.
    TMetaInfo* registry = OpenCollectionRegistry();
    const int id = field->RawID();
    // An id of 100000 passes by its number alone and needs no open collection; 99999 or less must
    // appear in the registry's list.
    const bool allowed = id > 99999 || (registry && std::find(registry->PrefillFields().begin(),
                                                              registry->PrefillFields().end(),
                                                              id) != registry->PrefillFields().end());
    // AddEntry skips the null, so the remaining columns are still loaded.
    if (!allowed)
        return nullptr;
    auto entry = std::make_unique<TPrefillField>(mOwner, this, field);
    // The holder was made by the constructor just above and has to exist before its stored data
    // can be read into it.
    if (TAddAutoField* holder = entry->FieldData())
        holder->LoadFromXmlNode(column);
    return entry;
}

// --- Registry defaults ---

const std::vector<int>* DefaultColumnFieldIDs(TMetaInfo& metaInfo, TListType listType)
{
    const auto& table = metaInfo.DefaultColumnFields();
    // The result points into the registry's table, so the caller must not free it. A list type
    // beyond the end of the table gives null instead of an access out of range.
    return listType < table.size() ? &table[listType] : nullptr;
}

const std::vector<std::vector<int>>* DefaultGroupFieldPresets(TMetaInfo& metaInfo, TListType listType)
{
    const auto& table = metaInfo.GroupFieldPresets();
    // The same bounds rule as for the columns; here a row holds several presets, each a list of
    // field ids.
    return listType < table.size() ? &table[listType] : nullptr;
}

// --- Sorting a list by a sort-field list ---

void TDataListBase::Sort(const TSortFieldRefList* fields)
{
    // Without a sort list the present order is kept.
    if (!fields)
        return;
    TSortKeys keys;
    for (TDataItem* item : *fields)
        if (auto* entry = dynamic_cast<TSortField*>(item); entry && entry->Field())
            keys.push_back(TSortKey{entry->Field(), entry->SortOrder()});
    Sort(&keys);
}
