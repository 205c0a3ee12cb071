#pragma once
// The market value of a comic for one grade from the outside price
// service, the list that holds several, and the field class of the value
// columns.
#include "model/cDataFields.h"

#include <cstdint>

class TComicValue : public TDataItem {
public:
    TComicValue(TDataObject* owner, TDataObject* parent);

    int CovrPriceId() const { return mCovrPriceId; }
    void SetCovrPriceId(int value) { mCovrPriceId = value; }
    const QString& Grade() const { return mGrade; }
    void SetGrade(const QString& value) { mGrade = value; }
    bool Slabbed() const { return mSlabbed; }
    void SetSlabbed(bool value) { mSlabbed = value; }
    // Money times 10000; 0 means none.
    std::int64_t Value() const { return mValue; }
    void SetValue(std::int64_t value) { mValue = value; }
    bool Stale() const { return mStale; }
    void SetStale(bool value) { mStale = value; }

    // The price page: by the service's id, else by the owning comic's online
    // id; empty when neither is known.
    QString Url();
    // Whether the value's grade is the owning comic's grade number or bucket.
    bool IsMatch();
    void Clear();
    bool IsEmpty() const;

    // After the data item record: id (from application version 2304), grade,
    // value, and slabbed and stale (from 2301).
    void SaveToStream(TCryptWriter& writer) override;
    void LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion) override;
    void AddToXMLNode(TXmlElement& element, int level) override;
    void LoadFromXMLNode(const TXmlElement& element, bool overwrite) override;
    // Only for the cloud's XML type.
    void AddToXMLFile(QIODevice& stream, TXMLType xmlType, bool idOnly) override;
    std::unique_ptr<TDataItem> CreateNew(TDataObject* owner, TDataObject* parent) override;
    std::unique_ptr<TDataItem> Copy(TDataObject* owner, TDataObject* parent, bool copyID, bool copyHash) override;
    void CopyFrom(TDataItem* source, bool copyID, bool copyHash) override;
    void Update(TDataItem* source, const TIDSet& clearIDs) override;
    QString getValueAsString(TDataField* field, bool inherit) override;
    bool IsEqual(TDataItem* other) override;

    // From the cloud's element.
    virtual void LoadTesselFieldsFromXMLNode(const TXmlElement& element);
    // From the online reference database's detail element (its "value" child).
    void LoadFromXMLAlmanex(const TXmlElement& element);

private:
    void CopyValueFields(const TComicValue& source);
    static bool IsValueField(int fieldID);
    // The pick-list text of one of the five value fields.
    QString FieldText(int fieldID) const;

    QString mGrade;
    std::int64_t mValue = 0;
    qint32 mCovrPriceId = 0;
    bool mSlabbed = false;
    bool mStale = false;
};

class TComicValueList : public TDataList {
public:
    using TDataList::TDataList;
    TDataItem* AddNew() override;
    TComicValue* getValue(int index) const;
};

// The value columns 167, 168 and 169: compared by their numbers and never
// exported.
class TCovrPriceField : public TDataField {
public:
    using TDataField::TDataField;
    int Compare(TDataItem* item1, TDataItem* item2) override;
    // Derived values: never converted to another field.
    void ConvertField(TDataItem*, TDataField*, TConvertType) override {}
    bool AllowExport() override;
};

// Money as text in the program's currency format with the given decimals.
QString ComicCurrencyText(std::int64_t amount, int decimals);
// Money as a plain number in the program's number format, two decimals.
QString ComicAmountText(std::int64_t amount);
