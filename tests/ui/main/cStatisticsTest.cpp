// The numbers of the statistics panel: bars, pie slices and the slice of
// the small rest, over a pick list whose values hold their counts.
#include "model/cLookupItems.h"
#include "model/cLookupLists.h"
#include "ui/main/cStatistics.h"
#include "ui/main/cStatisticsChart.h"
#include "support/ChartLabels.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>

#include <gtest/gtest.h>
#include <numeric>

namespace {

// A pick list of named values with the counts given.
class TCountedList {
public:
    explicit TCountedList(const std::vector<std::pair<QString, int>>& values)
    {
        for (const auto& [name, count] : values)
            mList.AddItemByName(name, true)->SetRefCount(count);
    }
    explicit TCountedList(int values, const std::function<int(int)>& countOf)
    {
        for (int i = 0; i < values; ++i)
            mList.AddItemByName(QStringLiteral("Value %1").arg(i, 4, 10, QLatin1Char('0')), true)
                ->SetRefCount(countOf(i));
    }
    TStatsResult Build(TStatsOrder order = TStatsOrder::ByCount)
    {
        TStatsResult result;
        mCounter.Build(mList, order, false, QStringLiteral("Other"), result);
        return result;
    }

private:
    TSortLookupList mList{nullptr, nullptr};
    TStatsCounter mCounter;
};

std::int64_t Sum(const std::vector<TStatsPoint>& points)
{
    return std::accumulate(points.begin(), points.end(), std::int64_t(0),
                           [](std::int64_t sum, const TStatsPoint& point) { return sum + point.count; });
}

QStringList Labels(const std::vector<TStatsPoint>& points)
{
    QStringList labels;
    for (const TStatsPoint& point : points)
        labels << point.label;
    return labels;
}

TEST(Statistics, UnusedValuesAreLeftOutAndTheBarsFollowTheOrder)
{
    TCountedList list({{"Batman", 5}, {"Aquaman", 1}, {"Zatanna", 9}, {"Unused", 0}, {"Catwoman", 5}});
    const TStatsResult byCount = list.Build();
    EXPECT_EQ(byCount.valueCount, 4);
    EXPECT_EQ(byCount.total, 20);
    // Equal counts keep the list's (name) order.
    EXPECT_EQ(Labels(byCount.bars), (QStringList{"Zatanna", "Batman", "Catwoman", "Aquaman"}));
    const TStatsResult byName = list.Build(TStatsOrder::ByName);
    EXPECT_EQ(Labels(byName.bars), (QStringList{"Aquaman", "Batman", "Catwoman", "Zatanna"}));
    // The pie is by count in either order.
    EXPECT_EQ(Labels(byName.pie), Labels(byCount.pie));
}

TEST(Statistics, TwoHundredValuesGive149BarsWhileThePieSumsThemAll)
{
    TCountedList list(200, [](int i) { return 200 - i; });
    const TStatsResult result = list.Build();
    EXPECT_EQ(result.valueCount, 200);
    EXPECT_EQ(result.bars.size(), std::size_t(kMaxStatsBars));
    EXPECT_EQ(result.bars.front().count, 200);
    EXPECT_EQ(Sum(result.pie), result.total);
    EXPECT_EQ(result.total, 200 * 201 / 2);
    // Every value is at most 1 per cent of all: one slice of the rest.
    ASSERT_EQ(result.pie.size(), 1u);
    EXPECT_EQ(result.pie[0].label, "Other");
    EXPECT_EQ(result.pie[0].item, nullptr);
}

// Shares are rounded up to whole per cent: above 2 per cent gets a slice,
// the first value of 2 per cent or less and all after it share one.
TEST(Statistics, TheSmallRestSharesOneSlice)
{
    const struct {
        std::vector<std::pair<QString, int>> values;
        QStringList slices;
    } cases[] = {
        // 201 of 1000: 21 %, 3 of 100: 3 %, then 2 % -> rest.
        {{{"A", 60}, {"B", 30}, {"C", 3}, {"D", 2}, {"E", 2}, {"F", 2}, {"G", 1}}, {"A", "B", "C", "Other"}},
        // 2.01 % rounds up to 3 %: still its own slice.
        {{{"A", 9799}, {"B", 201}}, {"A", "B"}},
        // exactly 2 %: the rest.
        {{{"A", 98}, {"B", 2}}, {"A", "Other"}},
        // one value: the whole pie.
        {{{"Only", 7}}, {"Only"}},
    };
    for (const auto& c : cases) {
        TCountedList list(c.values);
        const TStatsResult result = list.Build();
        EXPECT_EQ(Labels(result.pie), c.slices);
        EXPECT_EQ(Sum(result.pie), result.total);
    }
}

TEST(Statistics, EmptyListHasNoBarsAndNoPie)
{
    TCountedList list({{"A", 0}});
    const TStatsResult result = list.Build();
    EXPECT_TRUE(result.bars.empty());
    EXPECT_TRUE(result.pie.empty());
    EXPECT_EQ(result.total, 0);
}

TEST(Statistics, LongLabelsAreCutTo30CharactersAndDots)
{
    EXPECT_EQ(TStatsCounter::Label(QString(30, QLatin1Char('x'))), QString(30, QLatin1Char('x')));
    EXPECT_EQ(TStatsCounter::Label(QString(31, QLatin1Char('x'))), QString(30, QLatin1Char('x')) + "...");
    EXPECT_EQ(TStatsCounter::CeilPercent(1, 3), 34);
    EXPECT_EQ(TStatsCounter::CeilPercent(2, 100), 2);
    EXPECT_EQ(TStatsCounter::CeilPercent(0, 0), 0);
}

// The panel's bars name their categories as the statistics window does:
// two values cut to the same label keep a bar each.
TEST(Statistics, ThePanelKeepsABarForEachOfTwoValuesCutAlike)
{
    const QString name(35, QLatin1Char('n'));
    TCountedList list({{name + "1", 5}, {name + "2", 3}});
    const TStatsResult result = list.Build();
    ASSERT_EQ(result.bars.size(), 2u);
    ASSERT_EQ(result.bars[0].label, result.bars[1].label);

    TStatisticsChart chart;
    chart.resize(600, 400);
    chart.show();
    chart.SetChartKind(TStatisticsChart::ckBar);
    chart.SetData(result);
    const QList<QAbstractAxis*> axes = chart.Chart()->axes(Qt::Horizontal);
    ASSERT_EQ(axes.size(), 1);
    const QStringList categories = static_cast<QBarCategoryAxis*>(axes.front())->categories();
    ASSERT_EQ(categories.size(), 2);
    EXPECT_NE(categories[0], categories[1]) << "a category each";
    const auto read = [](const QString& category) {
        return ik::test::ReadChartText(QTextDocumentFragment::fromHtml(category).toPlainText()).toStdString();
    };
    EXPECT_EQ(read(categories[0]), read(categories[1])) << "and they read the same";
    EXPECT_TRUE(read(categories[0]).starts_with("nnnnnnnn")) << read(categories[0]);
    EXPECT_EQ(chart.BarSet()->count(), 2);
}

} // namespace
