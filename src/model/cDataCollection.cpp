// The main item list and the sub-collections: their lists, item XML,
// copies and updates, and how item XML finds the sub-collection it names.
#include "model/XmlValues.h"
#include "model/cData.h"
#include "model/cCryptStream.h"
#include "model/cLookupLists.h"
#include "model/cRootItem.h"
#include "services/XmlUtils.h"

#include <QUuid>
#include <algorithm>
#include <limits>

namespace {

// The integer text of a direct child; -1 when missing or not a number.
int ChildIntegerOrNone(const TXmlElement& element, const QString& tag)
{
    bool ok = false;
    // Empty text fails toInt as well, so a missing child, "abc" and a stored "-1" all come back as
    // -1, the value this code treats as "not set".
    const int value = GetXMLElementText(element, tag, true).trimmed().toInt(&ok);
    return ok ? value : -1;
}

// Lower case for the letters A-Z only; every other character stays.
QString AsciiLower(const QString& text)
{
    // Adding 32 maps 'A' (65) to 'a' (97). A letter such as 'Ä' is left alone, so two texts that
    // differ in the case of an umlaut stay different.
    QString result = text;
    for (QChar& c : result)
        if (c.unicode() >= u'A' && c.unicode() <= u'Z')
            c = QChar(static_cast<char16_t>(c.unicode() + 32));
    return result;
}

// The hash text of a new sub-collection: a GUID in braces, upper case.
QString NewGuidText()
{
    const QUuid uuid = QUuid::createUuid();
    // A null GUID becomes empty text, which GetHash still sees as "no hash yet" and tries again on
    // its next call.
    return uuid.isNull() ? QString() : uuid.toString(QUuid::WithBraces).toUpper();
}

} // namespace

// --- TCollectionObject ---

void TCollectionObject::AddToXMLNode(TXmlElement& element, int)
{
    AddXMLChildElement(element, QStringLiteral("id"), mDbId);
    AddXMLChildElement(element, QStringLiteral("sortid"), mSortId);
    AddXMLChildElement(element, QStringLiteral("displayname"), mDisplayName);
    // GetHash, not mHash: an object without a hash gets one here and keeps it, so the XML and the
    // object in memory agree.
    AddXMLChildElement(element, QStringLiteral("hash"), GetHash());
}

// Without overwrite, a field is filled from the XML if it is still unset (-1 or empty). With
// overwrite, all four are replaced, and a missing child resets its field to -1 or empty text.
void TCollectionObject::LoadFromXMLNode(const TXmlElement& element, bool overwrite)
{
    if (overwrite || mDbId == -1)
        mDbId = ChildIntegerOrNone(element, QStringLiteral("id"));
    if (overwrite || mSortId == -1)
        mSortId = ChildIntegerOrNone(element, QStringLiteral("sortid"));
    if (overwrite || mDisplayName.isEmpty())
        mDisplayName = GetXMLElementText(element, QStringLiteral("displayname"), true);
    if (overwrite || mHash.isEmpty())
        mHash = GetXMLElementText(element, QStringLiteral("hash"), true);
}

void TCollectionObject::AddToXMLFile(QIODevice& stream, TXMLType, bool)
{
    WriteXMLIntElement(QStringLiteral("id"), mDbId, stream);
    WriteXMLIntElement(QStringLiteral("sortid"), mSortId, stream);
    WriteXMLElement(QStringLiteral("displayname"), mDisplayName, stream);
    WriteXMLElement(QStringLiteral("hash"), GetHash(), stream);
}

// Takes over sort id, name and hash but leaves mDbId alone, so this object keeps its own id.
// GetHash may first create a hash in the other object; both then share it.
void TCollectionObject::Update(TCollectionObject* other)
{
    if (!other || other == this)
        return;
    mSortId = other->mSortId;
    mDisplayName = other->mDisplayName;
    mHash = other->GetHash();
}

// The id and sort id are not carried over. Being const, this method reads mHash directly and
// cannot create a missing hash, unlike CopyFrom, which goes through GetHash.
std::unique_ptr<TCollectionObject> TCollectionObject::Copy(TDataObject* owner, TDataObject* parent,
                                                           bool copyHash) const
{
    auto copy = std::make_unique<TCollectionObject>(owner, parent);
    copy->mDisplayName = mDisplayName;
    if (copyHash)
        copy->mHash = mHash;
    return copy;
}

void TCollectionObject::CopyFrom(TCollectionObject* other, bool copyHash)
{
    if (!other || other == this)
        return;
    mDisplayName = other->mDisplayName;
    if (copyHash)
        mHash = other->GetHash();
}

// --- TCollectionList ---

TCollectionObject* TCollectionList::FindByHash(const QString& hash) const
{
    // Empty text names no sub-collection; without this check it could match an entry that has no
    // hash yet.
    if (hash.isEmpty())
        return nullptr;
    for (const auto& collection : mList)
        if (collection->StoredHash() == hash)
            return collection.get();
    return nullptr;
}

TCollectionObject* TCollectionList::FindOrAddFromXMLNode(const TXmlElement& element, bool overwrite)
{
    if (element.isNull())
        return nullptr;
    // A known hash returns the existing entry unchanged; the XML is not loaded into it.
    if (TCollectionObject* existing = FindByHash(GetXMLElementText(element, QStringLiteral("hash"), true)))
        return existing;
    TCollectionObject* added = AddNew();
    // The id in the XML comes from another numbering. Loading with overwrite would put it into
    // mDbId, where it could clash with an entry already here, so the id given by AddNew is saved
    // and put back.
    const int dbId = added->Id();
    added->LoadFromXMLNode(element, overwrite);
    added->SetId(dbId);
    return added;
}

// --- TMainDataList ---

void TMainDataList::SetItemIndex(TDataItem* item)
{
    TRootItem* root = MyRoot();
    if (item && root && AutoIncIndexSetting())
        item->SetIndex(root->NextIndex());
}

void TMainDataList::LoadDataListFromXMLNode(const TXmlElement& element, const QString& itemTag, bool overwrite)
{
    // The batch object lives until the function returns or throws, so the whole load runs inside
    // it.
    TRootLookupListsBatch batch(MyRoot());
    TDataList::LoadDataListFromXMLNode(element, itemTag, overwrite);
}

int TMainDataList::InsertOwned(std::unique_ptr<TDataItem>& item, TDataItem* destination)
{
    // Numbering comes before the base insert, so the item already carries its index when it enters
    // the list.
    SetItemIndex(item.get());
    return TDataList::InsertOwned(item, destination);
}

TDataItem* TMainDataList::FindEquivalentItem(TDataItem* item) const
{
    if (!item)
        return nullptr;
    // Compares display strings and returns the first match in list order, ignoring case for A-Z
    // only.
    const QString wanted = AsciiLower(item->DisplayString());
    for (TDataItem* candidate : mList)
        if (candidate && AsciiLower(candidate->DisplayString()) == wanted)
            return candidate;
    return nullptr;
}

// --- TCollectionObject ---

TCollectionObject::TCollectionObject(TDataObject* owner, TDataObject* parent) : TDataObject(owner, parent) {}

// The hash is created on first request and then kept, which is why this method, and the save
// methods that call it, are not const.
QString TCollectionObject::GetHash()
{
    if (mHash.isEmpty())
        mHash = NewGuidText();
    return mHash;
}

void TCollectionObject::SetDefault()
{
    mHash = kDefaultCollectionHash;
}

// LoadFromStream reads in the same order: id, sort id, name, hash. Change both together.
void TCollectionObject::SaveToStream(TCryptWriter& writer)
{
    writer.WriteInteger(static_cast<std::int32_t>(mDbId));
    writer.WriteInteger(static_cast<std::int32_t>(mSortId));
    writer.WriteStringCrypted(mDisplayName);
    writer.WriteStringCrypted(GetHash());
}

void TCollectionObject::LoadFromStream(TCryptReader& reader, int, int)
{
    mDbId = ReadStoredID(reader);
    mSortId = reader.ReadInteger();
    mDisplayName = reader.ReadStringCrypted();
    mHash = reader.ReadStringCrypted();
}

// --- TCollectionList ---

TCollectionList::TCollectionList(TDataObject* owner, TDataObject* parent) : TDataObject(owner, parent) {}

TCollectionList::~TCollectionList() = default;

TCollectionObject* TCollectionList::getItem(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return mList[static_cast<std::size_t>(index)].get();
}

TCollectionObject* TCollectionList::AddNew()
{
    // The highest int is refused because ++mNextID below would overflow.
    if (mNextID == std::numeric_limits<int>::max())
        throw EData(QStringLiteral("No more sub-collections can be added to this collection."));
    auto collection = std::make_unique<TCollectionObject>(mOwner, this);
    collection->SetId(mNextID);
    // Ids count from 0 and names from 1: id 0 gives "Collection 1" with the fallback text. After
    // removals the number can exceed the count, as ids are not handed out again.
    collection->SetDisplayName(QStringLiteral("%1 %2").arg(LangText(QStringLiteral("strCollectionAdd"), QStringLiteral("Collection"))).arg(mNextID + 1));
    collection->SetSortId(Count());
    // Tested before the push_back, so an entry added to an empty list gets the fixed default hash
    // instead of a new GUID.
    if (mList.empty())
        collection->SetDefault();
    mList.push_back(std::move(collection));
    ++mNextID;
    return mList.back().get();
}

// Ownership passes to the caller, and mNextID stays as it is. A null or foreign pointer makes
// IndexOf return -1 and ends in the exception.
std::unique_ptr<TCollectionObject> TCollectionList::Remove(TCollectionObject* collection)
{
    const int position = IndexOf(collection);
    if (position < 0)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(position));
    std::unique_ptr<TCollectionObject> removed = std::move(mList[static_cast<std::size_t>(position)]);
    mList.erase(mList.begin() + position);
    // Closes the gap: with sort ids 0, 1, 2, 3, removing position 1 turns the last two into 1 and
    // 2. This counts on the list being in sort id order.
    for (std::size_t i = static_cast<std::size_t>(position); i < mList.size(); ++i)
        mList[i]->SetSortId(mList[i]->SortId() - 1);
    return removed;
}

void TCollectionList::Sort()
{
    std::sort(mList.begin(), mList.end(), [](const auto& a, const auto& b) {
        if (a->SortId() != b->SortId())
            return a->SortId() < b->SortId();
        // Case-insensitive for ASCII letters, ordinal otherwise.
        return AsciiLower(a->DisplayName()) < AsciiLower(b->DisplayName());
    });
    // Turns gaps and ties into a plain sequence: sort ids 2, 5, 5 become 0, 1, 2.
    RenumberSortIds();
}

void TCollectionList::RenumberSortIds()
{
    for (std::size_t i = 0; i < mList.size(); ++i)
        mList[i]->SetSortId(static_cast<int>(i));
}

void TCollectionList::Move(int currentIndex, int newIndex)
{
    // Sorting comes first, so both indexes refer to positions in sorted order.
    Sort();
    if (currentIndex < 0 || currentIndex >= Count() || newIndex < 0 || newIndex >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(currentIndex));
    auto moving = std::move(mList[static_cast<std::size_t>(currentIndex)]);
    mList.erase(mList.begin() + currentIndex);
    // newIndex is the final position, counted after the erase: moving 0 to 2 in A B C D gives B C
    // A D. The highest allowed value equals the shortened size and appends at the end.
    mList.insert(mList.begin() + newIndex, std::move(moving));
    // Calling Sort here instead would undo the move, because the sort ids still hold the old
    // order.
    RenumberSortIds();
}

TCollectionObject* TCollectionList::FindByID(int dbId) const
{
    // -1 means "no id", so it must not find an entry whose id is unset.
    if (dbId == -1)
        return nullptr;
    for (const auto& collection : mList)
        if (collection->Id() == dbId)
            return collection.get();
    return nullptr;
}

int TCollectionList::IndexOf(const TCollectionObject* collection) const
{
    // Compares addresses, not contents; a copy with the same hash is not found.
    for (std::size_t i = 0; i < mList.size(); ++i)
        if (mList[i].get() == collection)
            return static_cast<int>(i);
    return -1;
}

QStringList TCollectionList::ListAll() const
{
    QStringList names;
    for (const auto& collection : mList)
        names.append(collection->DisplayName());
    return names;
}

void TCollectionList::ClearAndFree()
{
    // Numbering restarts, so the next AddNew gives id 0. Pointers handed out earlier are invalid
    // after the clear.
    mNextID = 0;
    mList.clear();
}

void TCollectionList::SaveToStream(TCryptWriter& writer)
{
    // mNextID is not written; LoadFromStream works it out from the ids.
    writer.WriteListBegin();
    for (const auto& collection : mList)
        collection->SaveToStream(writer);
    writer.WriteListEnd();
}

void TCollectionList::LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion)
{
    reader.ReadListBegin();
    while (!reader.EndOfList()) {
        auto collection = std::make_unique<TCollectionObject>(mOwner, this);
        collection->LoadFromStream(reader, baseVersion, appVersion);
        // Keeps mNextID above the loaded ids, so AddNew cannot repeat one: ids 0, 4, 2 leave it at
        // 5. Entries already in the list stay, and loaded ones are appended in stream order.
        if (collection->Id() >= mNextID)
            mNextID = collection->Id() + 1;
        mList.push_back(std::move(collection));
    }
    reader.ReadListEnd();
    mList.shrink_to_fit();
}
