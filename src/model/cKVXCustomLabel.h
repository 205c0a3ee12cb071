#pragma once
// The custom slab labels of grading services, reference data the maker
// publishes: the comic root keeps them in a pick list that the global
// module fills from the downloaded list or its cached file. Labels are not
// stored in the collection file.
#include "model/cLookupLists.h"

class TKVXCustomLabel : public TLookupItem {
public:
    using TLookupItem::TLookupItem;

    qint32 Rank() const { return mRank; }
    void SetRank(qint32 value) { mRank = value; }
    const QString& LabelIdentifier() const { return mLabelIdentifier; }
    void SetLabelIdentifier(const QString& value) { mLabelIdentifier = value; }
    const QString& ImageUrl() const { return mImageUrl; }
    void SetImageUrl(const QString& value) { mImageUrl = value; }

    std::unique_ptr<TDataItem> CreateNew(TDataObject* owner, TDataObject* parent) override;
    // "labelidentifier", "displayname", "rank" and "imageurllarge"; empty
    // texts are left out, the rank is always written.
    void AddToXMLNode(TXmlElement& element, int level) override;
    // Direct children only; a missing or non-numeric rank reads as -1.
    void LoadFromXMLNode(const TXmlElement& element, bool overwrite) override;

    QString mLabelIdentifier;
    qint32 mRank = -1;
    QString mImageUrl;
};

class TKVXCustomLabelList : public TLookupList {
public:
    explicit TKVXCustomLabelList(TDataObject* owner = nullptr, TDataObject* parent = nullptr);

    TKVXCustomLabel* getLabel(int index) const;
    // The first label in list order with exactly that identifier (letter
    // case counts); nil when none.
    TKVXCustomLabel* FindByIndentifier(const QString& identifier) const;

protected:
    std::unique_ptr<TLookupItem> CreateItem() override;
};
