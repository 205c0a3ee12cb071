#include "ui/tools/cChartLook.h"

#include "model/cData.h"
#include "ui/common/cAppSkins.h"

#include <QChart>
#include <QChartView>
#include <QFontMetrics>

#include <algorithm>
#include <cmath>

namespace {

// The words of a label in lines of at most the width, the greedy way; a
// word longer than the width stands alone on its line.
QStringList WrapWords(const QString& label, const QFontMetrics& metrics, int width)
{
    QStringList lines;
    for (const QString& word : label.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString joined = lines.isEmpty() ? word : lines.back() + QLatin1Char(' ') + word;
        if (!lines.isEmpty() && metrics.horizontalAdvance(joined) <= width)
            lines.back() = joined;
        else
            lines << word;
    }
    return lines;
}

QString UprightLabel(const QString& label, const QFontMetrics& metrics, int maxLines, int width)
{
    QStringList lines = WrapWords(label, metrics, width);
    if (lines.isEmpty())
        return label.toHtmlEscaped();
    while (lines.size() > maxLines) {
        const QString last = lines.takeLast();
        lines.back() += QLatin1Char(' ') + last;
    }
    for (QString& line : lines)
        line = metrics.elidedText(line, Qt::ElideRight, width).toHtmlEscaped();
    return lines.join(QStringLiteral("<br>"));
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

TChartCategories FitChartCategories(const QStringList& labels, const QFontMetrics& metrics, int barRoom,
                                    int labelRoom)
{
    TChartCategories result;
    int widest = 0;
    for (const QString& label : labels)
        widest = std::max(widest, metrics.horizontalAdvance(label));
    const bool flat = widest + metrics.averageCharWidth() <= barRoom;
    result.angle = flat ? 0 : -90;
    // A line of rich text takes a pixel or two more than the font's spacing.
    const int maxLines = std::max(1, barRoom / (metrics.lineSpacing() + 2));
    const int width = std::max(metrics.averageCharWidth() * 3, labelRoom);
    for (const QString& label : labels)
        AppendChartCategory(result.texts, flat ? label.toHtmlEscaped() : UprightLabel(label, metrics, maxLines, width));
    return result;
}

int ChartLabelRoom(const QChart& chart, int viewHeight, const QFontMetrics& metrics)
{
    const int title = chart.title().isEmpty() ? 0 : QFontMetrics(chart.titleFont()).lineSpacing();
    const QMargins margins = chart.margins();
    // The layout's own frame around the margins, and the axis's padding,
    // line and tick below the plot.
    constexpr int kFrame = 20;
    const int usable = viewHeight - title - margins.top() - margins.bottom() - kFrame;
    return static_cast<int>(0.4 * usable) - metrics.lineSpacing();
}

int ChartBarRoom(const QChart& chart, int viewWidth, int count)
{
    // The axis spans the chart less its margins and the layout's frame,
    // in count + 1 ticks, and pads each name on both sides.
    constexpr int kFrame = 20;
    constexpr int kPadding = 2 * 4;
    const QMargins margins = chart.margins();
    return std::max(1, (viewWidth - margins.left() - margins.right() - kFrame) / (std::max(1, count) + 1) - kPadding);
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
