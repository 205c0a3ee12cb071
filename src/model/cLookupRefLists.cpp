/*
 * Holds the values of multi-value fields as ordered lists of pointers into a pick list, and tells
 * which pick list serves a field. A reference list gets its pick list through the collection root,
 * has it find or add values by name when reading XML and find them by id when reading a stream or
 * credits, and then adds the pointers it gets. An id that is not found is dropped, so a pick list
 * must be filled before the reference lists that name its ids are read. Changes to the fields of a
 * list info move a shared epoch on, and an info list whose index is of another epoch builds it
 * again on the next look-up.
 */
#include "model/cLookupRefLists.h"

#include "model/XmlValues.h"
#include "model/cCredits.h"
#include "model/cCryptStream.h"
#include "model/cDataFields.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"
#include "platform/xml/XmlDocument.h"
#include "services/TextUtils.h"
#include "services/XmlUtils.h"

#include <algorithm>
#include <atomic>
#include <limits>

namespace {

QString DisplayNameOf(const TXmlElement& element)
{
    return GetXMLElementText(element, QStringLiteral("displayname"), true);
}

// The texts joined by "; ".
QString JoinWithSemicolons(const QStringList& parts)
{
    return parts.join(QStringLiteral("; "));
}

} // namespace

// --- TLookupItemRefList ---

TLookupItemRefList::TLookupItemRefList(TDataObject* owner, TDataObject* parent, int lookupFieldID)
    : TDataRefList(owner, parent), mLookupFieldID(lookupFieldID)
{
}

TLookupItem* TLookupItemRefList::getItem(int index) const
{
    return AsLookupItem(TDataRefList::getItem(index));
}

void TLookupItemRefList::setItem(int index, TLookupItem* item)
{
    // Must come before the cast below, which would turn a negative index into a huge position.
    CheckIndex(index);
    mList[static_cast<std::size_t>(index)] = item;
    // The new value may not fit the order the list was sorted in.
    VoidSortField();
}

TLookupItem* TLookupItemRefList::FindFirst() const
{
    return mList.empty() ? nullptr : AsLookupItem(mList.front());
}

int TLookupItemRefList::Add(TDataItem* item)
{
    if (!item)
        return -1;
    return TDataRefList::Add(item);
}

// An item with three values raises three use counts and leaves noValueCount alone, so the use
// counts of a collection can add up to more than its items.
void TLookupItemRefList::IncRefCount(int& noValueCount)
{
    if (mList.empty()) {
        ++noValueCount;
        return;
    }
    for (TDataItem* entry : mList)
        if (auto* item = AsLookupItem(entry))
            item->IncRefCount();
}

// Nil stands for "no value": true for an empty list, false for one with values. An empty list
// answers false for a real value.
bool TLookupItemRefList::LookupItemUsed(TLookupItem* item) const
{
    if (mList.empty())
        return item == nullptr;
    return item && IndexOf(item) >= 0;
}

// With a MaxSize of 3 the list is full from its third value on. Without a root, a registry or a
// lookup field for the id, the limit is the largest int.
bool TLookupItemRefList::IsFull()
{
    TRootItem* root = MyRoot();
    TDataField* field = root && root->MetaInfo() ? root->MetaInfo()->FieldList().getField(mLookupFieldID) : nullptr;
    auto* lookupField = dynamic_cast<TLookupDataField*>(field);
    const int maxSize = lookupField ? lookupField->MaxSize() : std::numeric_limits<int>::max();
    return Count() >= maxSize;
}

// From the values A, B: caAdd of C gives A, B, C, and caAdd of nil with old value B gives A.
// caReplace of A by C takes A out and then adds C, so C does not inherit A's place. caReplace by C
// with no old value named keeps A and B and adds C.
void TLookupItemRefList::setValueAsLookupItem(TLookupItem* newItem, TLookupItem* oldItem, TCreditAction action)
{
    switch (action) {
    case caAdd:
        if (newItem)
            Add(newItem);
        else if (oldItem && IndexOf(oldItem) >= 0)
            Remove(oldItem);
        break;
    case caReplace:
        // Replacing one value by nothing takes only that value away; the
        // whole list goes only when no value was named.
        if (oldItem && IndexOf(oldItem) >= 0)
            Remove(oldItem);
        // An old value that was named but is not in the list ends here with nothing changed when
        // there is no new value; it must not lead to the Clear.
        if (newItem)
            Add(newItem);
        else if (!oldItem)
            Clear();
        break;
    case caClear:
        Clear();
        break;
    }
}

bool TLookupItemRefList::IsEqual(TLookupItemRefList* other, int length)
{
    // The walk below goes one way only, so without the count check the list A would equal the list
    // A, B.
    if (!other || Count() != other->Count())
        return false;
    for (TDataItem* mine : mList) {
        auto* item = AsLookupItem(mine);
        const bool found = std::any_of(other->mList.begin(), other->mList.end(), [item, length](TDataItem* theirs) {
            return item && item->IsEquivalent(theirs, length);
        });
        if (!found)
            return false;
    }
    return true;
}

// Compares pointers, so a value of another collection with the same names does not count as equal.
// A nil list is unequal even to an empty one.
bool TLookupItemRefList::IsEqualOrdered(const TLookupItemRefList* other) const
{
    return other && mList == other->mList;
}

QString TLookupItemRefList::DisplayAll()
{
    QStringList parts;
    for (TDataItem* entry : mList)
        if (entry)
            parts.append(entry->DisplayString());
    return JoinWithSemicolons(parts);
}

// Each value gives two parts in turn, its display name and its sort name, so two values give four
// parts.
QString TLookupItemRefList::DisplayFull()
{
    QStringList parts;
    for (TDataItem* entry : mList)
        if (auto* item = AsLookupItem(entry)) {
            parts.append(item->DisplayName());
            parts.append(item->GetSortName());
        }
    return JoinWithSemicolons(parts);
}

TLookupItem* TLookupItemRefList::FindLookupItemByName(const QString& name) const
{
    return FindLookupItemByNameIn(*this, name);
}

void TLookupItemRefList::ListAll(TLookupListEntries& entries, bool showDisplayNames, int order)
{
    TRootItem* root = MyRoot();
    // The sort works on this list itself, not on a copy: the field's own order of values changes
    // along with the entries. Without a root, registry or sort-name field the present order is
    // listed.
    if (TDataField* field =
            root && root->MetaInfo() ? root->MetaInfo()->FieldList().getField(MetaFieldID::lfSortName) : nullptr)
        SortOnField(field, order);
    entries.clear();
    FillLookupEntries(*this, entries, showDisplayNames);
}

// Asked of the root on each call and not kept, so no pointer to a pick list is held here that
// could outlive it. Callers must expect nil.
TLookupList* TLookupItemRefList::LookupList()
{
    TRootItem* root = MyRoot();
    return root ? root->LookupListFromFieldID(mLookupFieldID) : nullptr;
}

void TLookupItemRefList::LoadLookupItemRefListFromXMLNode(const TXmlElement& element, const QString& itemTag,
                                                          bool overwrite)
{
    if (!overwrite && Count() > 0)
        return;
    // Comes before the search for children, so with overwrite an element that has none of them
    // leaves the field empty.
    if (overwrite)
        Clear();
    const std::vector<TXmlElement> children = element.ElementsByTagName(itemTag);
    if (children.empty())
        return;
    TLookupList* list = LookupList();
    if (!list)
        return;
    TRootItem* root = MyRoot();
    const bool openCollection = root && root == CurrentRoot();
    for (const TXmlElement& child : children) {
        // Adds the value to the pick list when its name is new there; a blank name gives nil and
        // the child is skipped.
        TLookupItem* item = list->GetLookupItemByName(HTMLDecode(TrimBlanks(DisplayNameOf(child))));
        if (!item)
            continue;
        // The value is shared by all items that refer to it, and the load below can change it. The
        // copy keeps its earlier state for the comparison at the end of the round. It is taken
        // after the get, so a value that was merely added does not count as modified by that
        // alone.
        const std::unique_ptr<TDataItem> before = item->Copy(item->Owner(), item->Paarent(), true, true);
        item->LoadFromXMLNode(child, overwrite);
        // A name that occurs twice in the XML is loaded twice into its value but referred to once.
        if (IndexOf(item) < 0)
            Add(item);
        // Only the currently open collection is told of modified values; loads into other
        // collections skip this.
        if (openCollection && !before->IsEquivalent(item, 0))
            root->LookupItemModified(list, item);
    }
}

void TLookupItemRefList::LoadTesselLookupItemRefListFromXML(const TXmlElement& element, const QString& itemTag)
{
    // Values already in the field win over those of the online service: nothing is read unless the
    // list is empty.
    if (Count() > 0)
        return;
    TLookupList* list = LookupList();
    if (!list)
        return;
    for (const TXmlElement& child : element.ElementsByTagName(itemTag)) {
        TLookupItem* item = list->GetLookupItemByTesselName(HTMLDecode(TrimBlanks(DisplayNameOf(child))));
        if (!item)
            continue;
        item->LoadTesselFieldsFromXMLNode(child);
        Add(item);
    }
}

// Adds to the list and takes nothing away: A, B merged with B, C gives A, B, C.
void TLookupItemRefList::MergeFromXMLNode(const TXmlElement& element, const QString& itemTag)
{
    TLookupList* list = LookupList();
    if (!list)
        return;
    for (const TXmlElement& child : element.ElementsByTagName(itemTag)) {
        TLookupItem* item = list->GetLookupItemByName(DisplayNameOf(child));
        // The test comes before the load, so the XML leaves the fields of a value that is already
        // referred to here as they are.
        if (!item || IndexOf(item) >= 0)
            continue;
        item->LoadFromXMLNode(child, false);
        Add(item);
    }
}

void TLookupItemRefList::LoadFromCreditList(const TCreditList* credits)
{
    // Missing credits give a nil pick list too, so the one test below covers both cases.
    TLookupList* list = credits ? LookupList() : nullptr;
    if (!list)
        return;
    for (TDataItem* entry : *credits) {
        // The cast is unchecked and relies on a credit list holding nothing but credit items; a
        // nil entry stays nil and is skipped.
        auto* credit = static_cast<TCreditItem*>(entry);
        if (!credit || !credit->Person())
            continue;
        if (TLookupItem* value = list->FindByID(credit->Person()->Id()))
            Add(value);
    }
}

int TLookupItemRefList::CompareLists(TLookupItemRefList* a, TLookupItemRefList* b)
{
    // Two missing lists are equal: answering -1 for both made the order
    // inconsistent, which no sort may be given.
    if (!a && !b)
        return 0;
    if (!a)
        return -1;
    if (!b)
        return 1;
    int result = 0;
    // Runs to the end of the longer list and compares nil for a position the shorter one lacks.
    // For A, B against A the first round gives 0 and the second compares B with nil, which
    // decides. Two empty lists never enter the loop and are equal, while a nil list comes before
    // an empty one.
    for (int i = 0; result == 0 && (i < a->Count() || i < b->Count()); ++i) {
        TLookupItem* itemA = i < a->Count() ? a->getItem(i) : nullptr;
        TLookupItem* itemB = i < b->Count() ? b->getItem(i) : nullptr;
        result = TLookupItem::CompareItems(itemA, itemB);
    }
    return result;
}

void TLookupItemRefList::SaveToStream(TCryptWriter& writer)
{
    writer.WriteListBegin();
    // Nil entries are left out, so the values after them move up when the list is read again.
    for (TDataItem* item : mList)
        if (item)
            writer.WriteInteger(static_cast<std::int32_t>(item->Id()));
    writer.WriteListEnd();
}

void TLookupItemRefList::LoadFromStream(TCryptReader& reader, int, int)
{
    reader.ReadListBegin();
    TLookupList* list = LookupList();
    while (!reader.EndOfList()) {
        // The id is read even when there is no pick list, since the reader has to move past it to
        // reach the list end. Stored ids 4, 9, 12 with 9 gone give the values 4 and 12.
        const int id = reader.ReadInteger();
        // A value that is gone drops out of the list.
        if (TLookupItem* item = list ? list->FindByID(id) : nullptr)
            Add(item);
    }
    reader.ReadListEnd();
}

// --- TSortLookupItemRefList, TPersonLookupItemRefList ---

TSortLookupItem* TSortLookupItemRefList::getItem(int index) const
{
    return dynamic_cast<TSortLookupItem*>(TLookupItemRefList::getItem(index));
}

TPersonLookupItem* TPersonLookupItemRefList::getItem(int index) const
{
    return dynamic_cast<TPersonLookupItem*>(TLookupItemRefList::getItem(index));
}

// The order of persons matters here, and the length is not used: the test is for the same value
// objects, not for equivalent names.
bool TPersonLookupItemRefList::IsEqual(TLookupItemRefList* other, int)
{
    return IsEqualOrdered(other);
}

void TPersonLookupItemRefList::CopyTo(TDataRefList* list)
{
    if (list)
        list->AddList(this);
}

QString TPersonLookupItemRefList::GenerateSearchString()
{
    QString result;
    for (TDataItem* entry : mList)
        if (auto* item = AsLookupItem(entry))
            result += item->GetSortName() + item->DisplayName();
    return result;
}

// --- TLookupListInfo ---

TLookupListInfo::TLookupListInfo(TDataObject* owner, int id, const QString& defaultName, TLookupList* lookupList,
                                 int firstFieldID, int groupID, int releaseVersion)
    : TDataItem(owner, owner),
      mDefaultName(defaultName),
      mLookupList(lookupList),
      mFields{firstFieldID},
      mGroupID(groupID),
      mReleaseVersion(releaseVersion)
{
    mID = id;
}

TLookupListInfo::TLookupListInfo(TDataObject* owner, int id, const QString& defaultName,
                                 std::unique_ptr<TLookupList> lookupList, int firstFieldID, int groupID,
                                 int releaseVersion)
    : TLookupListInfo(owner, id, defaultName, lookupList.get(), firstFieldID, groupID, releaseVersion)
{
    // The move keeps the list at its address, so the pointer already taken by the other
    // constructor stays valid and both members refer to one list.
    mOwnedList = std::move(lookupList);
}

TLookupListInfo::~TLookupListInfo() = default;

void TLookupListInfo::ReleaseList()
{
    // Cleared before the owned list is destroyed, so List() never hands out a list that is being
    // freed. For a list owned elsewhere the reset does nothing.
    mLookupList = nullptr;
    mOwnedList.reset();
}

namespace {

// Moved on by every change of which info serves which field, so that every
// info list builds its index of them again (0: never built).
std::atomic<std::uint64_t> gListInfoFieldsEpoch{1};

// The counter is shared by the info lists of all collections, so a change in one makes the others
// build their indexes again too. Relaxed order is enough because no other data is published
// through the counter.
void ListInfoFieldsChanged()
{
    gListInfoFieldsEpoch.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

std::uint64_t ListInfoFieldsEpoch()
{
    return gListInfoFieldsEpoch.load(std::memory_order_relaxed);
}

void TLookupListInfo::AddField(int fieldID)
{
    // Goes to the end, because Label_ takes its text from the first field and that one has to stay
    // in front.
    mFields.push_back(fieldID);
    ListInfoFieldsChanged();
}

void TLookupListInfo::RemoveField(int fieldID)
{
    const auto it = std::find(mFields.begin(), mFields.end(), fieldID);
    if (it != mFields.end())
        mFields.erase(it);
    // Moves the epoch on even when the field was not there, which costs no more than building the
    // indexes once more.
    ListInfoFieldsChanged();
}

bool TLookupListInfo::ServesField(int fieldID) const
{
    return std::find(mFields.begin(), mFields.end(), fieldID) != mFields.end();
}

bool TLookupListInfo::HasDynamicField()
{
    TRootItem* root = MyRoot();
    if (!root || !root->MetaInfo())
        return false;
    for (int fieldID : mFields)
        if (TDataField* field = root->MetaInfo()->FieldList().getField(fieldID); field && field->IsDynamic())
            return true;
    return false;
}

// The default name also serves when no field is left or the registry does not know the first one.
QString TLookupListInfo::Label_()
{
    if (mFieldsAsLabel && !mFields.empty()) {
        TRootItem* root = MyRoot();
        if (TDataField* field = root && root->MetaInfo() ? root->MetaInfo()->FieldList().getField(mFields.front())
                                                         : nullptr)
            return field->Label_();
    }
    return mDefaultName;
}

// The ampersands that mark access keys are removed: "&Format" gives "Format".
QString TLookupListInfo::name()
{
    return Label_().remove(QLatin1Char('&'));
}

QString TLookupListInfo::CaptionName()
{
    return EscapeAmpersands(Label_(), true);
}

// --- TLookupListInfoList ---

TLookupListInfo* TLookupListInfoList::getItem(int index) const
{
    return dynamic_cast<TLookupListInfo*>(TDataList::getItem(index));
}

TLookupListInfo* TLookupListInfoList::getListInfoFromFieldID(int fieldID) const
{
    const std::uint64_t epoch = gListInfoFieldsEpoch.load(std::memory_order_relaxed);
    // The index starts at epoch 0 and the counter at 1, so the first look-up builds it. An
    // AddField then moves the counter to 2, and the next look-up, finding 1 stored, builds it
    // again; look-ups in between cost one search of the map.
    if (mByFieldIDEpoch != epoch) {
        mByFieldID.Clear();
        // The first info serving a field wins, as a scan in order finds it.
        for (TDataItem* entry : mList)
            if (auto* info = dynamic_cast<TLookupListInfo*>(entry))
                for (int id : info->Fields())
                    mByFieldID.Add(id, info);
        mByFieldIDEpoch = epoch;
    }
    TLookupListInfo* const* found = mByFieldID.Find(fieldID);
    return found ? *found : nullptr;
}

void TLookupListInfoList::ItemJoined(TDataItem* item)
{
    TDataList::ItemJoined(item);
    ListInfoFieldsChanged();
}

void TLookupListInfoList::ItemLeaving(TDataItem* item)
{
    mByFieldID.Clear(); // no pointer to a leaving info stays behind
    // The counter starts at 1 and only rises, so 0 matches no epoch and the next look-up has to
    // build the index.
    mByFieldIDEpoch = 0;
    TDataList::ItemLeaving(item);
}

void TLookupListInfoList::ClearAndFree()
{
    // Emptied before the infos are freed, whether or not the base class reports each of them as
    // leaving.
    mByFieldID.Clear();
    mByFieldIDEpoch = 0;
    TDataList::ClearAndFree();
}

TLookupListInfo* TLookupListInfoList::getListInfoFromField(const TDataField* field) const
{
    return field ? getListInfoFromFieldID(field->RawID()) : nullptr;
}

TLookupListInfo* TLookupListInfoList::getListInfoFromList(const TLookupList* list) const
{
    // An info whose list was released holds nil, so without this test a nil list would match it.
    if (!list)
        return nullptr;
    for (TDataItem* entry : mList)
        if (auto* info = dynamic_cast<TLookupListInfo*>(entry); info && info->List() == list)
            return info;
    return nullptr;
}

bool TLookupListInfoList::AddField(int existingFieldID, int newFieldID)
{
    TLookupListInfo* info = getListInfoFromFieldID(existingFieldID);
    if (!info)
        return false;
    // Also moves the epoch on, so the next look-up of the new field sees it. If an earlier info
    // already serves that field, the earlier one still wins.
    info->AddField(newFieldID);
    return true;
}

TLookupListInfo* TLookupListInfoList::AddListInfo(std::unique_ptr<TLookupListInfo> info)
{
    // Taken before the move empties the pointer. The list owns the info from then on, and the
    // caller gets it only to use.
    TLookupListInfo* raw = info.get();
    AddOwned(std::move(info));
    return raw;
}
