#pragma once
// The check lists of a batch change of multi-value fields: per field, the
// pick-list entries to take out (unchecked) or put in (checked). They are
// filled by the edit screens and applied by TDataItem::UpdateCheckFields;
// they are never stored.
#include "model/cData.h"

// Check-box states: unchecked, checked, grayed (leave as it is).
enum TCheckBoxState : std::uint8_t { cbUnchecked = 0, cbChecked = 1, cbGrayed = 2 };

// One row: a pick-list entry (not owned) and its state.
class TDataCheckItem : public TDataItem {
public:
    TDataCheckItem(TDataObject* owner, TDataObject* parent, TDataItem* dataItem, TCheckBoxState state);
    TDataItem* DataItem() const { return mDataItem; }
    TCheckBoxState CheckState() const { return mCheckState; }

private:
    TDataItem* mDataItem;
    TCheckBoxState mCheckState;
};

// The rows of one field; owns them.
class TDataCheckList : public TDataObject {
public:
    TDataCheckList(TDataObject* owner, TDataObject* parent);

    int Count() const { return mDataList->Count(); }
    TDataCheckItem* getItem(int index) const;
    // The row's state; grayed for an index outside the rows.
    TCheckBoxState getItemState(int index) const;
    int Add(std::unique_ptr<TDataCheckItem> row);
    std::unique_ptr<TDataItem> Remove(TDataCheckItem* row);

    // Check lists are never stored.
    void SaveToStream(TCryptWriter&) override {}
    void LoadFromStream(TCryptReader&, int, int) override {}
    void AddToXMLNode(TXmlElement&, int) override {}
    void LoadFromXMLNode(const TXmlElement&, bool) override {}
    void AddToXMLFile(QIODevice&, TXMLType, bool) override {}

private:
    std::unique_ptr<TDataList> mDataList;
};

// One multi-value field (its id is the field id) and its rows.
class TCheckField : public TDataItem {
public:
    TCheckField(TDataObject* owner, TDataObject* parent, int fieldID);
    TDataCheckList& DataCheckList() const { return *mDataCheckList; }

private:
    std::unique_ptr<TDataCheckList> mDataCheckList;
};

// The check fields of one batch change; owns them.
class TDataCheckFieldList : public TDataList {
public:
    using TDataList::TDataList;
    // The last entry with that field id; nil when none.
    TCheckField* CheckFieldByID(int fieldID) const;
    TCheckField* AddCheckField(int fieldID);
};
