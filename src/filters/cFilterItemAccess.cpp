#include "filters/cFilterItemAccess.h"

#include "model/cData.h"
#include "services/BoundedRegExp.h"

#include <memory>

namespace {

// The last search-string pattern, compiled; items are tested one after
// another with the same pattern.
thread_local std::unique_ptr<TBoundedRegExp> gLastSearchPattern;

TFilterItemValues* ValuesOf(TDataItem* item)
{
    return dynamic_cast<TFilterItemValues*>(item);
}

} // namespace

QString ItemSearchString(TDataItem* item)
{
    TFilterItemValues* values = ValuesOf(item);
    return values ? values->FilterSearchString() : QString();
}

bool ItemContainsText(TDataItem* item, const QString& text, bool caseSensitive)
{
    TFilterItemValues* values = ValuesOf(item);
    return values && values->FilterContainsText(text, caseSensitive);
}

bool ItemContainsQuickSearchText(TDataItem* item, const QString& text, bool caseSensitive)
{
    TFilterItemValues* values = ValuesOf(item);
    return values && values->FilterContainsQuickSearchText(text, caseSensitive);
}

bool ItemRegExp(TDataItem* item, const QString& pattern)
{
    TFilterItemValues* values = ValuesOf(item);
    return values && values->FilterRegExp(pattern);
}

bool SearchStringMatches(const QString& subject, const QString& pattern)
{
    QString body = pattern;
    const qsizetype flag = body.indexOf(QLatin1String("/i"));
    const bool ignoreCase = flag >= 0;
    if (ignoreCase)
        body.remove(flag, 2);
    auto& last = gLastSearchPattern;
    if (!last || last->Pattern() != body || last->IgnoreCase() != ignoreCase)
        last = std::make_unique<TBoundedRegExp>(body, ignoreCase, false);
    return last->Matches(subject);
}

void ResetSearchStringBudget()
{
    if (gLastSearchPattern)
        gLastSearchPattern->ResetBudget();
}

QString SearchStringPatternError()
{
    return gLastSearchPattern ? gLastSearchPattern->ErrorText() : QString();
}
