#pragma once
// The numbers behind the statistics panel: how many comics of the view use
// each value of one pick list, as bars (at most kMaxStatsBars, in the chosen
// order) and as pie slices (the values above two per cent of all uses,
// largest first, the rest in one slice). One walk over the values; the
// buffers are kept between counts, so a recount allocates no memory per
// value.
#include "ui/tools/cChartLook.h"

#include <QString>
#include <cstdint>
#include <vector>

class TLookupItem;
class TLookupList;

// The bar chart stays readable with this many bars at most.
inline constexpr int kMaxStatsBars = 149;
// Labels longer than this are cut and end with "..." (as every chart cuts them).
inline constexpr int kStatsLabelLength = kChartLabelLength;
// A pie slice needs more than this share (per cent, rounded up).
inline constexpr int kStatsPieMinimumPercent = 2;

struct TStatsPoint {
    QString label;
    std::int64_t count = 0;
    // The counted value; nil for the slice of the small rest.
    TLookupItem* item = nullptr;
};

struct TStatsResult {
    std::vector<TStatsPoint> bars;
    std::vector<TStatsPoint> pie;
    // Values with a count above 0, and the sum of their counts.
    int valueCount = 0;
    std::int64_t total = 0;

    void Clear();
};

// Orders of the values: by count (largest first) or by sort name.
enum class TStatsOrder { ByCount, ByName };

class TStatsCounter {
public:
    // Reads the counts the pick list's values hold now (the caller counted
    // them first). Person values are labelled by their sort names when
    // sortNameLabels is set.
    void Build(const TLookupList& list, TStatsOrder order, bool sortNameLabels, const QString& otherLabel,
               TStatsResult& result);

    // The label of a value: the text cut to kStatsLabelLength characters
    // followed by "..." when longer.
    static QString Label(const QString& text);
    // The smallest whole percentage not below count / total.
    static int CeilPercent(std::int64_t count, std::int64_t total);

private:
    struct TUsed {
        TLookupItem* item;
        int count;
    };
    QString LabelOf(TLookupItem* item, bool sortNameLabels) const;
    std::vector<TUsed> mUsed;
};
