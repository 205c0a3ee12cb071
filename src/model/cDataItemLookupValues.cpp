// The base item's values that are pick-list entries: the user-defined
// person and date fields, the loaner, the generic first letter, and the
// reference counts and merges of pick-list values.
#include "model/cData.h"

#include "model/cDataFields.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"
#include "model/cUserDefined.h"

TLookupItem* TDataItem::getValueAsLookupItem(TDataField*, bool)
{
    return nullptr;
}

void TDataItem::setValueAsLookupItem(TDataField*, TLookupItem*, TLookupItem*, TCreditAction) {}

void TDataItem::clearAllValuesForLookupItem(TDataField*, TLookupItem*) {}

bool TDataItem::LookupItemUsed(TDataField*, TLookupItem*, bool, bool)
{
    return false;
}

void TDataItem::UpdateValueAsLookupItem(TDataField*, TLookupItem*, TLookupItem*) {}

void TDataItem::AddLookupRefCount(TDataField*, bool, bool, bool, int&) {}

QString TDataItem::getValueAsSortedString(TDataField* field)
{
    return getValueAsString(field, true);
}

void TDataItem::setLookupItemValueFromStringByID(int, const QString&) {}

void TDataItem::MarkCustomLists(TDataField*) {}

TPartialDate* TDataItem::getOwnerValueAsPartialDate(TDataField* field, TPartialDate* value)
{
    TDataItem* owner = dynamic_cast<TDataItem*>(mOwner);
    if (!value && field && field->Inherit() && owner)
        return owner->getValueAsPartialDate(field);
    return value;
}

TCreditList* TDataItem::getOwnerValueAsCreditList(TDataField* field, TCreditList* value)
{
    TDataItem* owner = dynamic_cast<TDataItem*>(mOwner);
    if (!value && field && field->Inherit() && owner)
        return owner->getValueAsCreditList(field, true);
    return value;
}

QString TDataItem::FirstLetterText()
{
    return QString();
}

TLookupItem* TDataItem::FirstLetterItem()
{
    return nullptr;
}

QString TDataItem::FirstLetterName()
{
    return QString();
}

void TDataItem::CopyObsoletePickList(TDataField*, TDataField*) {}
