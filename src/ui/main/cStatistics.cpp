/*
 * Turns the reference counts that a pick list's values already hold into chart points. Build
 * gathers the used values in a member buffer, orders it for the bars and copies those out, then
 * orders the same buffer by count for the pie and folds the small tail into one slice.
 */
#include "ui/main/cStatistics.h"

#include "model/cLookupItems.h"
#include "model/cLookupLists.h"
#include "services/TextUtils.h"

#include <algorithm>

void TStatsResult::Clear()
{
    bars.clear();
    pie.clear();
    valueCount = 0;
    total = 0;
}

QString TStatsCounter::Label(const QString& text)
{
    return ChartLabel(text);
}

int TStatsCounter::CeilPercent(std::int64_t count, std::int64_t total)
{
    // Adding total - 1 before the division rounds up: 1 of 50 gives (100 + 49) / 50 = 2, while 1
    // of 49 gives 148 / 49 = 3.
    if (total <= 0 || count <= 0)
        return 0;
    return int((count * 100 + total - 1) / total);
}

QString TStatsCounter::LabelOf(TLookupItem* item, bool sortNameLabels) const
{
    return Label(sortNameLabels ? item->SortName() : item->DisplayString());
}

void TStatsCounter::Build(const TLookupList& list, TStatsOrder order, bool sortNameLabels, const QString& otherLabel,
                          TStatsResult& result)
{
    result.Clear();
    mUsed.clear();
    mUsed.reserve(std::size_t(list.Count()));
    for (TDataItem* entry : list) {
        auto* item = static_cast<TLookupItem*>(entry);
        if (item && item->RefCount() > 0) {
            mUsed.push_back({item, item->RefCount()});
            result.total += item->RefCount();
        }
    }
    result.valueCount = int(mUsed.size());

    // The shared pick list keeps its own order (its name finds rely on it):
    // the used values are ordered here.
    if (order == TStatsOrder::ByName) {
        std::stable_sort(mUsed.begin(), mUsed.end(), [](const TUsed& a, const TUsed& b) {
            return CompareTextLocale(a.item->SortName(), b.item->SortName()) < 0;
        });
    } else {
        std::stable_sort(mUsed.begin(), mUsed.end(), [](const TUsed& a, const TUsed& b) { return a.count > b.count; });
    }
    const std::size_t bars = std::min<std::size_t>(mUsed.size(), kMaxStatsBars);
    result.bars.reserve(bars);
    for (std::size_t i = 0; i < bars; ++i)
        result.bars.push_back({LabelOf(mUsed[i].item, sortNameLabels), mUsed[i].count, mUsed[i].item});

    // The bars are copied out by now, so the buffer may be reordered. Being stable, the sort
    // leaves equal counts in name order.
    if (order == TStatsOrder::ByName)
        std::stable_sort(mUsed.begin(), mUsed.end(), [](const TUsed& a, const TUsed& b) { return a.count > b.count; });
    std::size_t i = 0;
    for (; i < mUsed.size(); ++i) {
        // Counts fall from here on, so the first value at or below the limit ends the slices: of
        // 100 uses, a count of 3 gets a slice and a count of 2 joins the rest.
        if (CeilPercent(mUsed[i].count, result.total) <= kStatsPieMinimumPercent)
            break;
        result.pie.push_back({LabelOf(mUsed[i].item, sortNameLabels), mUsed[i].count, mUsed[i].item});
    }
    std::int64_t rest = 0;
    for (; i < mUsed.size(); ++i)
        rest += mUsed[i].count;
    if (rest > 0)
        result.pie.push_back({otherLabel, rest, nullptr});
}
