#pragma once
// The custom slab labels of grading services, reference data the maker
// publishes: the comic root keeps them in an owning list that the global
// module fills from the downloaded list or its cached file.
#include "model/cData.h"

class TKVXCustomLabel : public TDataItem {
public:
    using TDataItem::TDataItem;

    std::unique_ptr<TDataItem> CreateNew(TDataObject* owner, TDataObject* parent) override;
    QString GetDisplayString() override { return mDisplayName; }
    // "labelidentifier", "displayname", "rank" and "imageurllarge"; empty
    // texts are left out, the rank is always written.
    void AddToXMLNode(TXmlElement& element, int level) override;
    // Direct children only; a missing or non-numeric rank reads as -1.
    void LoadFromXMLNode(const TXmlElement& element, bool overwrite) override;

    QString mLabelIdentifier;
    QString mDisplayName;
    qint32 mRank = -1;
    QString mImageUrl;
};

class TKVXCustomLabelList : public TDataList {
public:
    explicit TKVXCustomLabelList(TDataObject* owner = nullptr, TDataObject* parent = nullptr);

    TDataItem* AddNew() override;
    TKVXCustomLabel* getLabel(int index) const;
};
