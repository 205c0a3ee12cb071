#pragma once
// What every statistics chart shares, the main window's panel and the
// statistics window alike: how a name is cut, what the grouped rest is
// called, the colours for the look, distinct axis categories and how a
// value is written. One place, so the two never drift apart.
#include <QColor>
#include <QSize>
#include <QString>
#include <QStringList>

class QBarCategoryAxis;
class QChart;
class QChartView;
class QFont;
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

// Puts the names on the chart's bottom category axis in the font, as the
// axis can draw them in a chart view of this size: flat when each fits its
// bar's room, else upright, broken at spaces into as many lines as the
// bar's width holds, each no longer than the axis's share of the chart
// (what still does not fit ends in an ellipsis, and a tool tip names it
// whole). The chart lays itself out at once, so what it would still cut
// is seen, and the lines are made shorter until it cuts nothing. The names
// are plain text; the axis gets them escaped and distinct.
// The chart keeps what the last fitting found: the room the axis gives
// depends on the chart's size and font and the number of names, not on the
// names, so the next page of names tries it first.
struct TChartLabelFit {
    QSize size;
    QString font;
    int count = -1;
    int lines = 0;
    int width = 0;
};
void SetChartCategories(QChart& chart, const QSize& viewSize, QBarCategoryAxis& axis, const QStringList& labels,
                        const QFont& font, TChartLabelFit& last);

// The category whose name lies under a point of the view (below the plot
// area, between its left and right), of count categories; -1 elsewhere.
int ChartCategoryAt(const QChartView& view, const QPoint& viewPoint, int count);
