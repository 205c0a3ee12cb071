#pragma once
// What every statistics chart shares, the main window's panel and the
// statistics window alike: how a name is cut, what the grouped rest is
// called, the colours for the look, distinct axis categories and how a
// value is written. One place, so the two never drift apart.
#include <QColor>
#include <QString>
#include <QStringList>

class QChart;
class QChartView;
class QFontMetrics;
class QPoint;

// A label is cut to this many characters, followed by "...".
inline constexpr int kChartLabelLength = 30;

// The shown text of a chart name.
QString ChartLabel(const QString& name);
// The point or slice that gathers the values left out.
QString ChartOtherLabel();

// True in the dark look: the statistics' panels and cards follow it too.
bool ChartDarkLook();

// The chart's background and its texts (title, labels, axis lines) in the
// look chosen now: light text on the dark look's editor colour, dark text
// on the light one.
struct TChartColors {
    QColor background;
    QColor text;
};
TChartColors ChartColors();

// Appends the label to the axis categories. The axis keeps one category per
// text, so a label already there (two names cut alike) gets invisible
// marks: each point keeps its own place and still reads the same.
void AppendChartCategory(QStringList& categories, const QString& label);

// A counted number as it is (up to 12 significant digits); with a currency
// symbol, money with two decimals.
QString ChartValueText(double value, const QString& moneySymbol = {});

// The names under a chart's bars or points as the axis is to draw them:
// flat when each fits its bar's room, else upright, broken at spaces into
// as many lines as the bar's width holds, each line no longer than the
// label room; what still does not fit ends in an ellipsis (the tool tip
// names it whole). The texts are rich text (the chart draws them so),
// escaped, and distinct.
struct TChartCategories {
    QStringList texts;
    int angle = 0;
};
TChartCategories FitChartCategories(const QStringList& labels, const QFontMetrics& metrics, int barRoom,
                                    int labelRoom);

// The length an upright name under the bars may take in a chart view of
// this height: the chart gives its bottom axis at most 0.4 of what its
// title and margins leave, and the axis's padding and tick come off that.
int ChartLabelRoom(const QChart& chart, int viewHeight, const QFontMetrics& metrics);

// The width the chart's bottom axis gives each of count names in a chart
// view of this width.
int ChartBarRoom(const QChart& chart, int viewWidth, int count);

// The category whose name lies under a point of the view (below the plot
// area, between its left and right), of count categories; -1 elsewhere.
int ChartCategoryAt(const QChartView& view, const QPoint& viewPoint, int count);
