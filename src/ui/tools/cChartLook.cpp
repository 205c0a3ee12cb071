#include "ui/tools/cChartLook.h"

#include "model/cData.h"
#include "ui/common/cAppSkins.h"

#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QFontMetrics>
#include <QGraphicsLayout>

#include <algorithm>
#include <cmath>

namespace {

// The words of a label in lines of at most the width, the greedy way; a
// word may also break after a hyphen of its own, and a part longer than
// the width stands alone on its line.
QStringList WrapWords(const QString& label, const QFontMetrics& metrics, int width)
{
    QStringList lines;
    for (const QString& word : label.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        bool wordStart = true;
        for (qsizetype from = 0; from < word.size();) {
            const qsizetype hyphen = word.indexOf(QLatin1Char('-'), from + 1);
            const qsizetype to = hyphen < 0 || hyphen + 1 >= word.size() ? word.size() : hyphen + 1;
            const QString part = word.mid(from, to - from);
            const QString gap = wordStart ? QStringLiteral(" ") : QString();
            const QString joined = lines.isEmpty() ? part : lines.back() + gap + part;
            if (!lines.isEmpty() && metrics.horizontalAdvance(joined) <= width)
                lines.back() = joined;
            else
                lines << part;
            wordStart = false;
            from = to;
        }
    }
    return lines;
}

// A name in at most maxLines lines of the width, broken at spaces (or
// after hyphens); the last line takes the rest, ending in an ellipsis if
// the name goes on past it.
QString UprightLabel(const QString& label, const QFontMetrics& metrics, int maxLines, int width)
{
    QStringList lines = WrapWords(label, metrics, width);
    if (lines.isEmpty())
        return label.toHtmlEscaped();
    while (lines.size() > maxLines) {
        const QString last = lines.takeLast();
        lines.back() += (lines.back().endsWith(QLatin1Char('-')) ? QString() : QStringLiteral(" ")) + last;
    }
    for (QString& line : lines)
        line = metrics.elidedText(line, Qt::ElideRight, width).toHtmlEscaped();
    return lines.join(QStringLiteral("<br>"));
}

// True when every name fits flat in its bar's room.
bool FitsFlat(const QStringList& labels, const QFontMetrics& metrics, int barRoom)
{
    int widest = 0;
    for (const QString& label : labels)
        widest = std::max(widest, metrics.horizontalAdvance(label));
    return widest + metrics.averageCharWidth() <= barRoom;
}

// Puts the names on the axis, flat or upright in lines of the width.
// True when the chart, laid out at once, cuts none of them.
bool ShowCategories(QChart& chart, QBarCategoryAxis& axis, const QStringList& labels, const QFontMetrics& metrics,
                    int lines, int width)
{
    QStringList texts;
    for (const QString& label : labels)
        AppendChartCategory(texts, lines == 0 ? label.toHtmlEscaped() : UprightLabel(label, metrics, lines, width));
    axis.setLabelsAngle(lines == 0 ? 0 : -90);
    // One change of the axis: each change lays its names out again.
    axis.setCategories(texts);
    if (QGraphicsLayout* layout = chart.layout())
        layout->activate();
    return !axis.labelsTruncated();
}

// The most an upright name may take in a chart view of this height: the
// chart gives its bottom axis at most 0.4 of what its title and margins
// leave, and the axis's padding comes off that.
int ChartLabelRoom(const QChart& chart, int viewHeight, const QFontMetrics& metrics)
{
    const int title = chart.title().isEmpty() ? 0 : QFontMetrics(chart.titleFont()).lineSpacing();
    const QMargins margins = chart.margins();
    const int usable = viewHeight - title - margins.top() - margins.bottom();
    return static_cast<int>(0.4 * usable) - metrics.height() / 2;
}

// The width the bottom axis gives each of count names in a chart view of
// this width.
int ChartBarRoom(const QChart& chart, int viewWidth, int count)
{
    // The axis spans the chart less its margins and the layout's frame,
    // in count + 1 ticks, and pads each name on both sides.
    constexpr int kFrame = 20;
    constexpr int kPadding = 2 * 4;
    const QMargins margins = chart.margins();
    return std::max(1, (viewWidth - margins.left() - margins.right() - kFrame) / (std::max(1, count) + 1) - kPadding);
}

} // namespace

QString ChartLabel(const QString& name)
{
    return name.size() > kChartLabelLength ? name.left(kChartLabelLength) + QStringLiteral("...") : name;
}

QString ChartOtherLabel()
{
    return LangText(QStringLiteral("strOther"), QStringLiteral("Other"));
}

bool ChartDarkLook()
{
    return TAppSkins::GetSkinType() == kSkinDark;
}

TChartColors ChartColors()
{
    return {TAppSkins::GetEditorColor(), TAppSkins::GetTextColor()};
}

void AppendChartCategory(QStringList& categories, const QString& label)
{
    QString distinct = label;
    while (categories.contains(distinct))
        distinct += QChar(0x200B);
    categories << distinct;
}

QString ChartValueText(double value, const QString& moneySymbol)
{
    if (!moneySymbol.isEmpty())
        return moneySymbol + QString::number(value, 'f', 2);
    return QString::number(value, 'g', 12);
}

void SetChartCategories(QChart& chart, const QSize& viewSize, QBarCategoryAxis& axis, const QStringList& labels,
                        const QFont& font, TChartLabelFit& last)
{
    axis.setLabelsFont(font);
    const QFontMetrics metrics(font);
    // The view sizes its chart only when it is shown: the names are fitted
    // to the size it will have.
    chart.resize(viewSize);
    const int room = ChartBarRoom(chart, viewSize.width(), int(labels.size()));
    if (FitsFlat(labels, metrics, room) && ShowCategories(chart, axis, labels, metrics, 0, 0))
        return;
    const bool same = last.size == viewSize && last.font == font.key() && last.count == labels.size();
    if (same && last.lines > 0 && ShowCategories(chart, axis, labels, metrics, last.lines, last.width))
        return;
    last = {viewSize, font.key(), int(labels.size()), 0, 0};
    // Upright: as many lines as the bar's width holds (a line of rich text
    // takes a pixel or two more than the font's spacing), one less while
    // even short lines are cut; then the longest lines the chart takes
    // whole, between a few characters and the most its axis may have.
    const int shortest = metrics.averageCharWidth() * 4;
    const int longest = std::max(shortest, ChartLabelRoom(chart, viewSize.height(), metrics));
    int lines = std::max(1, room / (metrics.lineSpacing() + 2));
    while (lines > 1 && !ShowCategories(chart, axis, labels, metrics, lines, shortest))
        --lines;
    last.lines = lines;
    last.width = longest;
    if (ShowCategories(chart, axis, labels, metrics, lines, longest))
        return;
    int fits = shortest;
    int cut = longest;
    while (cut - fits > metrics.averageCharWidth()) {
        const int middle = (fits + cut) / 2;
        (ShowCategories(chart, axis, labels, metrics, lines, middle) ? fits : cut) = middle;
    }
    last.width = fits;
    ShowCategories(chart, axis, labels, metrics, lines, fits);
}

int ChartCategoryAt(const QChartView& view, const QPoint& viewPoint, int count)
{
    const QChart* chart = view.chart();
    if (!chart || count <= 0)
        return -1;
    const QPointF at = chart->mapFromScene(view.mapToScene(viewPoint));
    const QRectF plot = chart->plotArea();
    if (at.y() <= plot.bottom() || at.x() < plot.left() || at.x() >= plot.right() || plot.width() <= 0)
        return -1;
    return std::clamp(static_cast<int>(std::floor((at.x() - plot.left()) / plot.width() * count)), 0, count - 1);
}
