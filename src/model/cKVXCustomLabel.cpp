/*
 * Writes slab labels as XML child elements, reads them back, and finds one in its pick list by
 * identifier. Writing and reading use the same four element names, so a name changed on one side
 * must change on the other.
 */
#include "model/cKVXCustomLabel.h"

#include "model/XmlValues.h"
#include "platform/xml/XmlDocument.h"

std::unique_ptr<TDataItem> TKVXCustomLabel::CreateNew(TDataObject* owner, TDataObject* parent)
{
    return std::make_unique<TKVXCustomLabel>(owner, parent);
}

void TKVXCustomLabel::AddToXMLNode(TXmlElement& element, int)
{
    AddXMLChildElement(element, QStringLiteral("labelidentifier"), mLabelIdentifier);
    AddXMLChildElement(element, QStringLiteral("displayname"), mDisplayName);
    AddXMLChildElement(element, QStringLiteral("rank"), mRank);
    AddXMLChildElement(element, QStringLiteral("imageurllarge"), mImageUrl);
}

// The base class reader is not called and the overwrite flag is not asked: the four fields are
// replaced whatever the label held before.
void TKVXCustomLabel::LoadFromXMLNode(const TXmlElement& element, bool)
{
    mLabelIdentifier = GetXMLElementText(element, QStringLiteral("labelidentifier"), true);
    mDisplayName = GetXMLElementText(element, QStringLiteral("displayname"), true);
    bool ok = false;
    const int rank = GetXMLElementText(element, QStringLiteral("rank"), true).trimmed().toInt(&ok);
    mRank = ok ? rank : -1;
    mImageUrl = GetXMLElementText(element, QStringLiteral("imageurllarge"), true);
}

TKVXCustomLabelList::TKVXCustomLabelList(TDataObject* owner, TDataObject* parent)
    : TLookupList(owner, parent)
{
}

// The unchecked cast relies on CreateItem below, which makes nothing but TKVXCustomLabel.
TKVXCustomLabel* TKVXCustomLabelList::getLabel(int index) const
{
    return static_cast<TKVXCustomLabel*>(getItem(index));
}

TKVXCustomLabel* TKVXCustomLabelList::FindByIndentifier(const QString& identifier) const
{
    // A plain scan from the front, so of two labels with one identifier the earlier wins.
    for (int i = 0; i < Count(); ++i)
        if (TKVXCustomLabel* label = getLabel(i); label->mLabelIdentifier == identifier)
            return label;
    return nullptr;
}

std::unique_ptr<TLookupItem> TKVXCustomLabelList::CreateItem()
{
    return std::make_unique<TKVXCustomLabel>(this, this);
}
