#pragma once
// References to fields of the registry: the columns of a list view (with
// their widths). A reference list owns its reference objects, never the
// fields.
#include "model/cData.h"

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

class TDataFieldRefList : public TDataList {
public:
    TDataFieldRefList(TDataObject* owner, TDataObject* parent, TListType listType);
    const QString& name() const { return mName; }
    void SetName(const QString& value) { mName = value; }
    TListType ListType() const { return mListType; }
    TDataFieldRef* getItem(int index) const;

private:
    QString mName;
    TListType mListType;
};

class TColumnFieldRefList : public TDataFieldRefList {
public:
    using TDataFieldRefList::TDataFieldRefList;
    TColumnField* getItem(int index) const;
    // A column of the field with the width; nothing for a nil field.
    TColumnField* AddColumn(TDataField* field, int width);
};
