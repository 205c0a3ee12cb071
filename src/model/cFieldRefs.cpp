#include "model/cFieldRefs.h"

TDataFieldRef::TDataFieldRef(TDataObject* owner, TDataObject* parent, TDataField* field)
    : TDataItem(owner, parent), mDataField(field)
{
}

std::unique_ptr<TDataItem> TDataFieldRef::CreateNew(TDataObject* owner, TDataObject* parent)
{
    return std::make_unique<TDataFieldRef>(owner, parent, nullptr);
}

std::unique_ptr<TDataItem> TDataFieldRef::Copy(TDataObject* owner, TDataObject* parent, bool copyID, bool copyHash)
{
    std::unique_ptr<TDataItem> result = TDataItem::Copy(owner, parent, copyID, copyHash);
    if (auto* copy = dynamic_cast<TDataFieldRef*>(result.get()))
        copy->mDataField = mDataField;
    return result;
}

TColumnField::TColumnField(TDataObject* owner, TDataObject* parent, TDataField* field, int columnWidth)
    : TDataFieldRef(owner, parent, field), mColumnWidth(columnWidth)
{
}

std::unique_ptr<TDataItem> TColumnField::CreateNew(TDataObject* owner, TDataObject* parent)
{
    return std::make_unique<TColumnField>(owner, parent, nullptr, 0);
}

std::unique_ptr<TDataItem> TColumnField::Copy(TDataObject* owner, TDataObject* parent, bool copyID, bool copyHash)
{
    std::unique_ptr<TDataItem> result = TDataFieldRef::Copy(owner, parent, copyID, copyHash);
    if (auto* copy = dynamic_cast<TColumnField*>(result.get()))
        copy->mColumnWidth = mColumnWidth;
    return result;
}

TDataFieldRefList::TDataFieldRefList(TDataObject* owner, TDataObject* parent, TListType listType)
    : TDataList(owner, parent), mListType(listType)
{
}

TDataFieldRef* TDataFieldRefList::getItem(int index) const
{
    return dynamic_cast<TDataFieldRef*>(TDataList::getItem(index));
}

TColumnField* TColumnFieldRefList::getItem(int index) const
{
    return dynamic_cast<TColumnField*>(TDataList::getItem(index));
}

TColumnField* TColumnFieldRefList::AddColumn(TDataField* field, int width)
{
    if (!field)
        return nullptr;
    auto column = std::make_unique<TColumnField>(mOwner, this, field, width);
    TColumnField* raw = column.get();
    AddOwned(std::move(column));
    return raw;
}
