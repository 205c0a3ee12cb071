#pragma once
// What the conditions read of an item beyond the base item's typed value
// readers: the prepared search string and the item's own text searches (the
// comic also asks its stories). Product items answer these through
// TFilterItemValues until the base item carries the same operations; every
// condition reads them through the functions below, the one place that
// changes then.
#include <QString>

class TDataItem;

class TFilterItemValues {
public:
    virtual ~TFilterItemValues() = default;
    // The prepared search string (generated on first use).
    virtual QString FilterSearchString() = 0;
    // Any text or pick-list field, or user-defined text value, holds the text.
    virtual bool FilterContainsText(const QString& text, bool caseSensitive) = 0;
    // The search string holds the text, also after folding both to ASCII.
    virtual bool FilterContainsQuickSearchText(const QString& text, bool caseSensitive) = 0;
    // The search string matches the pattern (a "/i" in it ignores case).
    virtual bool FilterRegExp(const QString& pattern) = 0;
};

QString ItemSearchString(TDataItem* item);
bool ItemContainsText(TDataItem* item, const QString& text, bool caseSensitive);
bool ItemContainsQuickSearchText(TDataItem* item, const QString& text, bool caseSensitive);
bool ItemRegExp(TDataItem* item, const QString& pattern);

// Whether the pattern matches anywhere in a search string: the first "/i"
// is removed and makes the match ignore case; an empty match counts. Matching
// work is bounded (TBoundedRegExp); the last pattern is kept compiled.
bool SearchStringMatches(const QString& subject, const QString& pattern);
// A fresh matching budget for the next walk over the items (the filters'
// Prepare calls it), and the last pattern's complaint (invalid, too slow).
void ResetSearchStringBudget();
QString SearchStringPatternError();
