// Sub-collections in item XML, their copies and updates, and how item XML
// finds the sub-collection it names.
#include "model/XmlValues.h"
#include "model/cData.h"
#include "services/XmlUtils.h"

namespace {

// The integer text of a direct child; -1 when missing or not a number.
int ChildIntegerOrNone(const TXmlElement& element, const QString& tag)
{
    bool ok = false;
    const int value = GetXMLElementText(element, tag, true).trimmed().toInt(&ok);
    return ok ? value : -1;
}

} // namespace

// --- TCollectionObject ---

void TCollectionObject::AddToXMLNode(TXmlElement& element, int)
{
    AddXMLChildElement(element, QStringLiteral("id"), mDbId);
    AddXMLChildElement(element, QStringLiteral("sortid"), mSortId);
    AddXMLChildElement(element, QStringLiteral("displayname"), mDisplayName);
    AddXMLChildElement(element, QStringLiteral("hash"), GetHash());
}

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

void TCollectionObject::Update(TCollectionObject* other)
{
    if (!other || other == this)
        return;
    mSortId = other->mSortId;
    mDisplayName = other->mDisplayName;
    mHash = other->GetHash();
}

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
    if (TCollectionObject* existing = FindByHash(GetXMLElementText(element, QStringLiteral("hash"), true)))
        return existing;
    TCollectionObject* added = AddNew();
    const int dbId = added->Id();
    added->LoadFromXMLNode(element, overwrite);
    added->SetId(dbId);
    return added;
}
