#pragma once
// References to fields of the registry: the columns of a list view (with
// their widths), the keys of a sort order, the levels of the folder tree and
// the fields pre-filled on new items. A reference list owns its reference
// objects, never the fields. Named reference lists are the presets the
// field-set manager keeps per use.
#include "model/cData.h"

#include <vector>

class TXmlElement;
class TMetaInfo;

class TDataFieldRef : public TDataItem {
public:
    TDataFieldRef(TDataObject* owner, TDataObject* parent, TDataField* field);
    TDataField* Field() const { return mDataField; }

    std::unique_ptr<TDataItem> CreateNew(TDataObject* owner, TDataObject* parent) override;
    std::unique_ptr<TDataItem> Copy(TDataObject* owner, TDataObject* parent, bool copyID, bool copyHash) override;

protected:
    TDataField* mDataField;
};

class TColumnField : public TDataFieldRef {
public:
    TColumnField(TDataObject* owner, TDataObject* parent, TDataField* field, int columnWidth);
    int ColumnWidth() const { return mColumnWidth; }
    int GetColumnWidth() const { return mColumnWidth; }
    void SetColumnWidth(int value) { mColumnWidth = value; }

    std::unique_ptr<TDataItem> CreateNew(TDataObject* owner, TDataObject* parent) override;
    std::unique_ptr<TDataItem> Copy(TDataObject* owner, TDataObject* parent, bool copyID, bool copyHash) override;

private:
    int mColumnWidth;
};

// One key of a sort order: 1 ascending, -1 descending.
class TSortField : public TDataFieldRef {
public:
    TSortField(TDataObject* owner, TDataObject* parent, TDataField* field, int sortOrder);
    int SortOrder() const { return mSortOrder; }
    void SetSortOrder(int value) { mSortOrder = value; }

    std::unique_ptr<TDataItem> CreateNew(TDataObject* owner, TDataObject* parent) override;
    std::unique_ptr<TDataItem> Copy(TDataObject* owner, TDataObject* parent, bool copyID, bool copyHash) override;

private:
    int mSortOrder;
};

// One level of the folder tree.
class TGroupField : public TDataFieldRef {
public:
    using TDataFieldRef::TDataFieldRef;
    std::unique_ptr<TDataItem> CreateNew(TDataObject* owner, TDataObject* parent) override;
};

// A pre-filled field with its value: a text, and for date fields whether
// the current date is used instead.
class TPrefillField : public TDataFieldRef {
public:
    using TDataFieldRef::TDataFieldRef;
    const QString& ValueText() const { return mValueText; }
    void SetValueText(const QString& value) { mValueText = value; }
    bool UseNow() const { return mUseNow; }
    void SetUseNow(bool value) { mUseNow = value; }

    std::unique_ptr<TDataItem> CreateNew(TDataObject* owner, TDataObject* parent) override;
    std::unique_ptr<TDataItem> Copy(TDataObject* owner, TDataObject* parent, bool copyID, bool copyHash) override;

private:
    QString mValueText;
    bool mUseNow = false;
};

class TDataFieldRefList : public TDataList {
public:
    TDataFieldRefList(TDataObject* owner, TDataObject* parent, TListType listType);
    const QString& name() const { return mName; }
    void SetName(const QString& value) { mName = value; }
    TListType ListType() const { return mListType; }
    TDataFieldRef* getItem(int index) const;

    TDataFieldRef* FindDataFieldRefByByField(const TDataField* field) const;
    // Removes and frees the field's entry; nothing when there is none.
    void RemoveByField(const TDataField* field);
    // Appends copies of the other list's entries.
    void AddCopiesOf(const TDataFieldRefList& other);
    // Rebuilds the entries from the registry defaults of the list type.
    virtual void ResetToDefault() = 0;

    // One "column" element per entry, with the field id and the entry's own
    // attributes.
    void AddDataFieldRefListToXMLNode(TXmlElement& element) const;
    // When the element holds at least one "column" element, the list is
    // emptied and refilled with the entries whose field the open collection
    // has.
    void LoadDataFieldRefListFromXMLNode(const TXmlElement& element);

protected:
    virtual void AddEntryAttributes(TDataFieldRef& entry, TXmlElement& column) const;
    // A new entry read from the element; nil when it is not taken.
    virtual std::unique_ptr<TDataFieldRef> ReadEntry(TDataField* field, const TXmlElement& column) = 0;
    // The id of an entry without a readable "id".
    virtual int DefaultEntryID() const { return 1; }
    void AddEntry(std::unique_ptr<TDataFieldRef> entry);

    QString mName;
    TListType mListType;
};

class TColumnFieldRefList : public TDataFieldRefList {
public:
    using TDataFieldRefList::TDataFieldRefList;
    TColumnField* getItem(int index) const;
    // A column of the field with the width; nothing for a nil field.
    TColumnField* AddColumn(TDataField* field, int width);
    void ResetToDefault() override;

protected:
    void AddEntryAttributes(TDataFieldRef& entry, TXmlElement& column) const override;
    std::unique_ptr<TDataFieldRef> ReadEntry(TDataField* field, const TXmlElement& column) override;
};

class TSortFieldRefList : public TDataFieldRefList {
public:
    using TDataFieldRefList::TDataFieldRefList;
    TSortField* getItem(int index) const;
    TSortField* AddSortField(TDataField* field, int order);
    void ResetToDefault() override;

protected:
    void AddEntryAttributes(TDataFieldRef& entry, TXmlElement& column) const override;
    std::unique_ptr<TDataFieldRef> ReadEntry(TDataField* field, const TXmlElement& column) override;
};

class TGroupFieldRefList : public TDataFieldRefList {
public:
    using TDataFieldRefList::TDataFieldRefList;
    TGroupField* getItem(int index) const;
    TGroupField* AddGroupField(TDataField* field);
    void ResetToDefault() override;
    // The name made of the entries' field names joined by " / ".
    void GenerateName();

protected:
    std::unique_ptr<TDataFieldRef> ReadEntry(TDataField* field, const TXmlElement& column) override;
};

class TPrefillFieldRefList : public TDataFieldRefList {
public:
    using TDataFieldRefList::TDataFieldRefList;
    TPrefillField* getItem(int index) const;
    TPrefillField* AddPrefillField(TDataField* field);
    void ResetToDefault() override;

protected:
    void AddEntryAttributes(TDataFieldRef& entry, TXmlElement& column) const override;
    std::unique_ptr<TDataFieldRef> ReadEntry(TDataField* field, const TXmlElement& column) override;
    int DefaultEntryID() const override { return -1; }
};

// The registry defaults of a list type: the registry keeps its per-list-type
// tables indexed by the list type's number.
const std::vector<int>* DefaultColumnFieldIDs(TMetaInfo& metaInfo, TListType listType);
const std::vector<std::vector<int>>* DefaultGroupFieldPresets(TMetaInfo& metaInfo, TListType listType);
