/*
 * Forwards text lookups to an item and answers an empty string or false when the item is null, so
 * callers need no null check of their own.
 */
#include "filters/cFilterItemAccess.h"

#include "model/cData.h"

QString ItemSearchString(TDataItem* item)
{
    return item ? item->getSearchString() : QString();
}

bool ItemContainsText(TDataItem* item, const QString& text, bool caseSensitive)
{
    return item && item->ContainsText(text, caseSensitive);
}

bool ItemContainsQuickSearchText(TDataItem* item, const QString& text, bool caseSensitive)
{
    return item && item->ContainsQuickSearchText(text, caseSensitive);
}

bool ItemRegExp(TDataItem* item, const QString& pattern)
{
    return item && item->RegExp(pattern);
}
