#pragma once
// What the conditions read of an item beyond its typed value readers: the
// prepared search string and the item's own text searches (a comic also asks
// its stories). Every condition reads them through these functions.
#include "services/BoundedRegExp.h"

#include <QString>

class TDataItem;

QString ItemSearchString(TDataItem* item);
bool ItemContainsText(TDataItem* item, const QString& text, bool caseSensitive);
bool ItemContainsQuickSearchText(TDataItem* item, const QString& text, bool caseSensitive);
bool ItemRegExp(TDataItem* item, const QString& pattern);
