// The statistics frames: limits and "Other", cut labels, paging of long bar
// and line charts with their scroll bar, the empty chart, and the card
// list's limit and pictures.
#include "ui/tools/frStatsChart.h"

#include "services/DpiUtils.h"
#include "support/GlobalPrefsScope.h"

#include <QAbstractAxis>
#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {

// Values fall by one from first, so the insertion order is also the descending order of values and
// point i can be expected to carry "Name i".
std::unique_ptr<TChartDataList> Numbers(int count, double first = 1000)
{
    auto list = std::make_unique<TChartDataList>();
    for (int i = 0; i < count; ++i)
        list->Add(QStringLiteral("Name %1").arg(i), first - i);
    return list;
}

// A frame of a width in design pixels (60 of them per bar).
std::unique_ptr<TfrmStatsChart> Frame(int barsWide)
{
    auto frame = std::make_unique<TfrmStatsChart>();
    // One bar's width is scaled first and multiplied afterwards, which makes the frame an exact
    // multiple of the scaled bar width at any DPI.
    frame->resize(ScaleByDPI(60) * barsWide, 300);
    return frame;
}

TEST(StatsChartFrame, LimitsAndTheOtherPoint)
{
    // Declared ahead of the frames here and in the other frame tests: locals are destroyed in
    // reverse order, so the scope outlives each frame built under it.
    GlobalPrefsScope prefs;
    auto bars = Frame(10);
    // With 200 names and a limit of 150, the last point is index 149 and the other 50 add no point
    // of their own.
    bars->ShowStats(Numbers(200), chrtBar, QStringLiteral("Bars"), 150);
    EXPECT_EQ(bars->PointCount(), 150) << "bars leave the rest out";
    EXPECT_EQ(bars->PointLabel(149), QStringLiteral("Name 149"));
    EXPECT_EQ(bars->Title(), QStringLiteral("Bars"));

    auto pie = Frame(10);
    // The values are 50, 49, 48, 47 and 46. The limit keeps the first three, and the remaining two
    // are summed into a fourth point worth 93.
    pie->ShowStats(Numbers(5, 50), chrtPie, QStringLiteral("Pie"), 3);
    ASSERT_EQ(pie->PointCount(), 4);
    EXPECT_EQ(pie->PointLabel(3), QStringLiteral("Other"));
    EXPECT_DOUBLE_EQ(pie->PointValue(3), 47 + 46);
    EXPECT_FALSE(pie->ScrollBarShown());

    auto exact = Frame(10);
    exact->ShowStats(Numbers(3), chrtPie, QString(), 3);
    EXPECT_EQ(exact->PointCount(), 3) << "nothing left for Other";

    auto moneyPie = Frame(10);
    moneyPie->ShowStats(Numbers(5), chrtPieVal, QString(), 2);
    EXPECT_EQ(moneyPie->PointCount(), 2) << "the money pie has no Other";
}

TEST(StatsChartFrame, LongNamesAreCutAfterThirtyCharacters)
{
    GlobalPrefsScope prefs;
    auto list = std::make_unique<TChartDataList>();
    // Exactly thirty characters is the boundary: this name stays as it is, while the same name
    // with one more character loses that character and gains three dots.
    const QString thirty(30, QLatin1Char('a'));
    list->Add(thirty + QLatin1Char('b'), 2);
    list->Add(thirty, 1);
    auto frame = Frame(10);
    frame->ShowStats(std::move(list), chrtBar, QString(), 150);
    EXPECT_EQ(frame->PointLabel(0), thirty + QStringLiteral("..."));
    EXPECT_EQ(frame->PointLabel(1), thirty);
    EXPECT_EQ(frame->PointTip(1), thirty + QStringLiteral(" - 1"));
}

TEST(StatsChartFrame, PagingAndScrollBar)
{
    GlobalPrefsScope prefs;
    // Three bars in a wide frame fit on one page.
    auto few = Frame(20);
    few->ShowStats(Numbers(3), chrtBar, QString(), 150);
    EXPECT_EQ(few->PointsPerPage(), 4);
    EXPECT_EQ(few->ScrollPageSize(), 100);
    EXPECT_FALSE(few->ScrollBarShown());
    // A bar is centred on its index, so the window starts half a category before bar 0. The line
    // chart below starts at 0 instead.
    EXPECT_DOUBLE_EQ(few->WindowMin(), -0.5);

    // Sixty years in a narrow frame: the line opens on its last page.
    auto years = Frame(5);
    auto list = std::make_unique<TChartDataList>();
    for (int year = 1961; year <= 2020; ++year)
        list->Add(QString::number(year), year % 7 + 1);
    // The limit of -1 sets no cap, so all sixty years become points, with indexes 0 to 59.
    years->ShowStats(std::move(list), chrtLine, QString(), -1);
    ASSERT_EQ(years->PointCount(), 60);
    EXPECT_EQ(years->PointsPerPage(), 6);
    EXPECT_TRUE(years->ScrollBarShown());
    // The window ends on the last index, 59, and starts one page of 6 earlier, at 53.
    EXPECT_DOUBLE_EQ(years->WindowMax(), 59);
    EXPECT_DOUBLE_EQ(years->WindowMin(), 53);
    // Position plus page size comes to 101, so the thumb's last unit is 100. A page size of 10,
    // for example, would put the position at 91.
    EXPECT_EQ(years->ScrollPosition(), 101 - years->ScrollPageSize()) << "thumb at the right end";

    // Scrolling to the start shows the first page, keeping the page's width.
    years->sbChartScroll(0);
    EXPECT_DOUBLE_EQ(years->WindowMin(), 0);
    EXPECT_DOUBLE_EQ(years->WindowMax(), 6);
    // Panning past the start stays inside the data.
    years->chChartScroll(-10);
    EXPECT_DOUBLE_EQ(years->WindowMin(), 0);
}

TEST(StatsChartFrame, AnEmptyListShowsNoSeries)
{
    GlobalPrefsScope prefs;
    auto frame = Frame(10);
    frame->ShowStats(std::make_unique<TChartDataList>(), chrtBar, QStringLiteral("Empty"), 150);
    EXPECT_TRUE(frame->IsEmpty());
    // No chart type is active without data, although a bar chart was asked for; -1 stands for that
    // state.
    EXPECT_EQ(frame->ActiveType(), -1);
    EXPECT_FALSE(frame->ScrollBarShown());
}

TEST(StatsChartFrame, SortByNameComparesDigitRunsAsNumbers)
{
    TChartDataList list;
    // A plain text comparison would put 850 after 2001, because 8 is greater than 2. Comparing the
    // digit runs as numbers puts it first, and the letters follow the digits.
    for (const char* name : {"1999", "850", "2001", "b", "A"})
        list.Add(QString::fromLatin1(name), 1);
    list.Sort(stByName, 1);
    QStringList names;
    for (int i = 0; i < list.Count(); ++i)
        names << list.getItem(i).mName;
    EXPECT_EQ(names.join(u','), QStringLiteral("850,1999,2001,A,b"));
    // The second argument is the direction: 1 sorts upwards and -1 downwards, so the last name of
    // the previous order comes first.
    list.Sort(stByName, -1);
    EXPECT_EQ(list.getItem(0).mName, QStringLiteral("b"));
}

TEST(StatsCardsFrame, LimitPicturesAndFootNote)
{
    GlobalPrefsScope prefs;
    // The folder and its files are deleted when this object goes out of scope, so it has to be
    // declared before the frame that reads the picture.
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("cover.png"));
    QImage(200, 300, QImage::Format_RGB32).save(picture);
    // Only card 0 points to a file that exists. The others name a file that is never written,
    // which lets row 1 show that an unreadable picture gives a null image while its caption stays.
    const auto cards = [&](int count) {
        auto list = std::make_unique<TCardDataList>();
        for (int i = 0; i < count; ++i)
            list->Add({QStringLiteral("Comic %1").arg(i), QStringLiteral("#%1").arg(i), QStringLiteral(" "),
                       i == 0 ? picture : folder.filePath(QStringLiteral("missing.jpg")), QString()});
        return list;
    };
    TfrmCardsList frame;
    frame.ShowList(cards(5), QStringLiteral("Most recent additions"), 10);
    EXPECT_EQ(frame.ItemCount(), 5);
    EXPECT_EQ(frame.Title(), QStringLiteral("Most recent additions"));
    const QImage shown = frame.Model()->index(0).data(TStatsCardListModel::PictureRole).value<QImage>();
    EXPECT_EQ(shown.height(), TfrmCardsList::kItemHeight - 14);
    // The source is 200 by 300 and the height decides the scale. A height of 90, for example,
    // would give a width of 60; the integer division drops any fraction.
    EXPECT_EQ(shown.width(), 200 * (TfrmCardsList::kItemHeight - 14) / 300) << "proportions kept";
    EXPECT_TRUE(frame.Model()->index(1).data(TStatsCardListModel::PictureRole).value<QImage>().isNull());
    EXPECT_EQ(frame.Model()->index(1).data(TStatsCardListModel::CaptionRole).toString(), QStringLiteral("Comic 1"));

    // The same frame is filled again, so the count also shows that a new list replaces the five
    // earlier cards: 10 of the 15 remain.
    frame.ShowList(cards(15), QStringLiteral("Top"), 10);
    EXPECT_EQ(frame.ItemCount(), 10);
    frame.ShowList(std::make_unique<TCardDataList>(), QStringLiteral("Top"), 10);
    EXPECT_TRUE(frame.IsEmpty());

    // The footer's maximum height follows the note: an empty text shrinks it to a narrow strip
    // again.
    frame.SetFootNote(QStringLiteral("Values by the price service"));
    EXPECT_EQ(frame.Footer()->maximumHeight(), ScaleByDPI(28));
    frame.SetFootNote(QString());
    EXPECT_EQ(frame.Footer()->maximumHeight(), ScaleByDPI(8));
}

} // namespace

namespace {

// Names of the length a series has, up to the thirty characters the chart keeps.
std::unique_ptr<TChartDataList> LongNames(int count)
{
    // The fixed part has 26 characters, so one or two digits make 27 or 28. That stays below the
    // thirty-character cut, and any shortening seen later comes from the axis.
    auto list = std::make_unique<TChartDataList>();
    for (int i = 0; i < count; ++i)
        list->Add(QStringLiteral("The Amazing Harbor Lights %1").arg(i), 100 - i);
    return list;
}

std::unique_ptr<TChartDataList> Years(int count)
{
    auto list = std::make_unique<TChartDataList>();
    for (int i = 0; i < count; ++i)
        list->Add(QString::number(1990 + i), 10 + i);
    return list;
}

// Returns the first horizontal axis, which the chart still owns, or null when the view is not
// found by its object name or the chart has no such axis. The emptiness check must precede
// front().
QAbstractAxis* CategoryAxis(TfrmStatsChart& frame)
{
    auto* view = frame.findChild<QChartView*>(QStringLiteral("chChart"));
    if (!view || view->chart()->axes(Qt::Horizontal).isEmpty())
        return nullptr;
    return view->chart()->axes(Qt::Horizontal).front();
}

// The names under the bars and the line points are written whole, turned
// upright when they do not fit beside each other, and lie flat when they do
// (years).
TEST(StatsChartFrame, TheNamesUnderTheBarsAreWrittenWhole)
{
    GlobalPrefsScope prefs;
    struct TCase {
        const char* name;
        TChartType type;
        bool longNames;
        bool upright;
    };
    // The line chart gets the same long names as the bars, while the four-digit years cover the
    // case where labels fit side by side.
    const TCase cases[] = {
        {"bars, long names", chrtBar, true, true},
        {"line, long names", chrtLine, true, true},
        {"bars, years", chrtBar, false, false},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.name);
        auto frame = Frame(10);
        frame->resize(frame->width(), 420);
        frame->show();
        frame->ShowStats(test.longNames ? LongNames(12) : Years(8), test.type, QString(), 150);
        // The axis settles its labels during layout and painting, so the frame must be shown and
        // its pending events handled before truncation and angle can be read.
        QCoreApplication::processEvents();
        QAbstractAxis* axis = CategoryAxis(*frame);
        ASSERT_NE(axis, nullptr);
        EXPECT_FALSE(axis->labelsTruncated())
            << static_cast<QBarCategoryAxis*>(axis)->categories().join(QStringLiteral(" / ")).toStdString();
        // Any angle other than zero counts as upright, so the test does not depend on which way
        // the text is turned.
        EXPECT_EQ(axis->labelsAngle() != 0, test.upright) << axis->labelsAngle();
    }
}

} // namespace
