#pragma once
// What a chart draws for the names under its bars, measured against the
// room it draws them in: each name must be drawn as it was given to the
// axis (the chart cuts a name it has no room for), below the plot, inside
// the chart and the view, and readable against the chart's background.
#include "support/DrawnContrast.h"

#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QStringList>
#include <QTextDocumentFragment>
#include <vector>

namespace ik::test {

// A drawn name as a person reads it: the line breaks are spaces, the
// invisible marks that keep two names apart are left out.
inline QString ReadChartText(QString text)
{
    text.remove(QChar(0x200B));
    text.replace(QChar::LineSeparator, QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.simplified();
}

struct TDrawnChartName {
    QString given; // the axis's category, as read
    QRectF rect;   // where it is drawn, in the view's scene
};

// The names of the chart's bottom category axis as drawn; the faults go
// into the list, one sentence each.
inline std::vector<TDrawnChartName> DrawnChartNames(const QChartView& view, QStringList& faults)
{
    std::vector<TDrawnChartName> names;
    QChart* chart = view.chart();
    QBarCategoryAxis* axis = nullptr;
    for (QAbstractAxis* candidate : chart->axes(Qt::Horizontal))
        if (candidate->isVisible())
            axis = qobject_cast<QBarCategoryAxis*>(candidate);
    if (!axis || !view.isVisible())
        return names;
    std::vector<QGraphicsTextItem*> drawn;
    for (QGraphicsItem* item : view.scene()->items())
        if (auto* text = dynamic_cast<QGraphicsTextItem*>(item); text && text->isVisible())
            drawn.push_back(text);
    const QRectF plot = chart->mapRectToScene(chart->plotArea());
    const QRectF whole = chart->mapRectToScene(chart->rect());
    const QRectF seen = view.mapToScene(view.viewport()->rect()).boundingRect();
    for (const QString& category : axis->categories()) {
        const QString given = ReadChartText(QTextDocumentFragment::fromHtml(category).toPlainText());
        auto match = std::find_if(drawn.begin(), drawn.end(), [&](QGraphicsTextItem* text) {
            return ReadChartText(text->toPlainText()) == given;
        });
        if (match == drawn.end()) {
            QStringList under;
            for (QGraphicsTextItem* text : drawn)
                if (text->sceneBoundingRect().top() >= plot.bottom() - 1)
                    under << ReadChartText(text->toPlainText());
            faults << QStringLiteral("\"%1\" is not drawn whole (drawn under the plot: %2)")
                          .arg(given, under.join(QStringLiteral(" | ")));
            continue;
        }
        const QRectF rect = (*match)->sceneBoundingRect();
        drawn.erase(match);
        if (rect.top() < plot.bottom() - 1)
            faults << QStringLiteral("\"%1\" reaches into the plot").arg(given);
        if (!whole.contains(rect) || !seen.contains(rect))
            faults << QStringLiteral("\"%1\" leaves the chart").arg(given);
        names.push_back({given, rect});
    }
    return names;
}

// The lowest contrast of a drawn name against what lies around it.
inline double LowestChartNameContrast(QChartView& view, const std::vector<TDrawnChartName>& names)
{
    const QImage picture = view.viewport()->grab().toImage();
    double lowest = 100;
    for (const TDrawnChartName& name : names)
        lowest = std::min(lowest, DrawnTextContrast(picture, view.mapFromScene(name.rect).boundingRect()));
    return lowest;
}

} // namespace ik::test
