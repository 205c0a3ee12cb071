/*
 * Holds, for each field of a batch change, rows that pair a pick-list entry with a check-box
 * state. TCheckField owns a TDataCheckList, which keeps its rows in an inner TDataList, and
 * TDataCheckFieldList finds or adds these fields by id.
 */
#include "model/cCheckField.h"

TDataCheckItem::TDataCheckItem(TDataObject* owner, TDataObject* parent, TDataItem* dataItem, TCheckBoxState state)
    : TDataItem(owner, parent), mDataItem(dataItem), mCheckState(state)
{
}

TDataCheckList::TDataCheckList(TDataObject* owner, TDataObject* parent)
    : TDataObject(owner, parent), mDataList(std::make_unique<TDataList>(this, this))
{
}

TDataCheckItem* TDataCheckList::getItem(int index) const
{
    // The cast relies on Add, which takes only TDataCheckItem rows.
    return static_cast<TDataCheckItem*>(mDataList->getItem(index));
}

TCheckBoxState TDataCheckList::getItemState(int index) const
{
    if (index < 0 || index >= Count())
        return cbGrayed;
    return getItem(index)->CheckState();
}

int TDataCheckList::Add(std::unique_ptr<TDataCheckItem> row)
{
    return mDataList->AddOwned(std::move(row));
}

std::unique_ptr<TDataItem> TDataCheckList::Remove(TDataCheckItem* row)
{
    // Ownership goes back to the caller; dropping the result frees the row.
    return mDataList->Extract(row);
}

TCheckField::TCheckField(TDataObject* owner, TDataObject* parent, int fieldID)
    : TDataItem(owner, parent), mDataCheckList(std::make_unique<TDataCheckList>(this, this))
{
    mID = fieldID;
}

TCheckField* TDataCheckFieldList::CheckFieldByID(int fieldID) const
{
    TCheckField* found = nullptr;
    for (TDataItem* item : *this)
        if (item && item->RawID() == fieldID)
            found = static_cast<TCheckField*>(item);
    return found;
}

TCheckField* TDataCheckFieldList::AddCheckField(int fieldID)
{
    auto field = std::make_unique<TCheckField>(this, this, fieldID);
    // Taken before the move below empties the unique_ptr; the list owns the field afterwards.
    TCheckField* raw = field.get();
    AddOwned(std::move(field));
    return raw;
}
