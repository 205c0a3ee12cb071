/*
 * Draws the counted values with Qt Charts as a pie or as pages of bars. SetData copies the points
 * and their ids, and FillShown then fills the series of the current kind and empties the other.
 * The kind, the page and the bars per page decide together which points are drawn, and a change to
 * one of them refills the series. Clicks and tool tips go the other way: an index on the page
 * becomes an index into the stored points. Colours have to be applied before the look, because the
 * rims of the slices are derived from their brushes.
 */
#include "ui/main/cStatisticsChart.h"

#include "model/cLookupItems.h"
#include "ui/tools/cChartLook.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGraphicsDropShadowEffect>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPieSeries>
#include <QPieSlice>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolTip>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>

namespace {

struct TPalette {
    const char* name;
    std::initializer_list<QRgb> colors;
};

// The eight palettes of the palette menu, in its order.
const TPalette kPalettes[] = {
    {"Cool", {0x1f77b4, 0x17becf, 0x2ca02c, 0x4f6d7a, 0x56a3a6, 0x3d5a80, 0x98c1d9, 0x6a4c93, 0x0b6e4f, 0x8ecae6}},
    {"Gray Scale", {0x202020, 0x404040, 0x606060, 0x808080, 0x9a9a9a, 0xb4b4b4, 0xcccccc, 0x4c4c4c, 0x707070, 0xa8a8a8}},
    {"Opera", {0x8b0000, 0xdaa520, 0x4b0082, 0x2f4f4f, 0xb22222, 0xffd700, 0x800080, 0x556b2f, 0xcd5c5c, 0x483d8b}},
    {"Pastels", {0xaec6cf, 0xffb347, 0xb39eb5, 0xff6961, 0x77dd77, 0xfdfd96, 0x84b6f4, 0xfdcae1, 0xcfcfc4, 0xc23b22}},
    {"Rainbow", {0xe6194b, 0xf58231, 0xffe119, 0xbfef45, 0x3cb44b, 0x42d4f4, 0x4363d8, 0x911eb4, 0xf032e6, 0xa9a9a9}},
    {"Victorian", {0x5b3a29, 0x8c6d46, 0x3b5249, 0x7a4069, 0xa57548, 0x2e4057, 0x94849b, 0x6b4226, 0x4a6c6f, 0xc9a66b}},
    {"Warm", {0xd62728, 0xff7f0e, 0xffbb78, 0xe377c2, 0x8c564b, 0xbcbd22, 0xf7b6d2, 0xc49c94, 0xff9896, 0xdbdb8d}},
    {"Win. XP", {0x0054e3, 0x3c8d0d, 0xe4a11b, 0xc0392b, 0x7f8c8d, 0x2980b9, 0x8e44ad, 0x16a085, 0xd35400, 0x2c3e50}},
};

// The rest slice has no item and gets -1, which the click handlers take as "names no value".
int IdOf(const TStatsPoint& point)
{
    return point.item ? point.item->Id() : -1;
}

} // namespace

TStatisticsChart::TStatisticsChart(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    mChart = new QChart();
    mChart->legend()->hide();
    mChart->setMargins(QMargins(4, 4, 4, 8));
    mPieSeries = new QPieSeries(mChart);
    mPieSeries->setObjectName(QStringLiteral("Series2"));
    mBarSeries = new QBarSeries(mChart);
    mBarSeries->setObjectName(QStringLiteral("Series3"));
    mBarSet = new QBarSet(QString(), mBarSeries);
    mBarSeries->append(mBarSet);
    // The series and the axes have to belong to the chart before an axis can be attached to a
    // series, so attachAxis comes after both addSeries and addAxis.
    mChart->addSeries(mPieSeries);
    mChart->addSeries(mBarSeries);
    mCategories = new QBarCategoryAxis(mChart);
    mValues = new QValueAxis(mChart);
    mValues->setLabelFormat(QStringLiteral("%d"));
    mChart->addAxis(mCategories, Qt::AlignBottom);
    mChart->addAxis(mValues, Qt::AlignLeft);
    mBarSeries->attachAxis(mCategories);
    mBarSeries->attachAxis(mValues);
    mView = new QChartView(mChart, this);
    mView->setObjectName(QStringLiteral("chMain"));
    mView->setRenderHint(QPainter::Antialiasing);
    // Tool tip events reach the viewport of the graphics view, not this widget, so the filter is
    // installed there.
    mView->viewport()->installEventFilter(this);
    mScroll = new QScrollBar(Qt::Horizontal, this);
    mScroll->setObjectName(QStringLiteral("sbChart"));
    // The scroll bar counts from 1 so that its value is the page number ShowPage takes.
    mScroll->setMinimum(1);
    mScroll->hide();
    layout->addWidget(mView, 1);
    layout->addWidget(mScroll);

    connect(mScroll, &QScrollBar::valueChanged, this, [this](int value) { ShowPage(value); });
    connect(mPieSeries, &QPieSeries::clicked, this, [this](QPieSlice* slice) {
        // FillPie appends one slice per point in order, so a slice's place in the series is also
        // its index in mPie and mPieIds.
        ClickPieSlice(int(mPieSeries->slices().indexOf(slice)));
    });
    connect(mBarSeries, &QBarSeries::clicked, this, [this](int index, QBarSet*) { ClickBar(index); });
    mColors = PaletteColors(QStringLiteral("Rainbow"));
    // This fills the series and sets up the scroll bar, so it has to come last, when every widget,
    // axis and colour exists.
    SetChartKind(ckPie);
}

// Empties the data and both series but keeps the kind, the colours and the bars per page, so new
// data is shown in the same manner.
void TStatisticsChart::Clear()
{
    mBars.clear();
    mPie.clear();
    mBarIds.clear();
    mPieIds.clear();
    mPieSeries->clear();
    mBarSet->remove(0, int(mBarSet->count()));
    mCategories->clear();
    mPage = 1;
}

void TStatisticsChart::SetData(const TStatsResult& result)
{
    Clear();
    mBars = result.bars;
    mPie = result.pie;
    // The id lists run parallel to the point lists, index by index. They have to be read here,
    // while the items are still at hand.
    mBarIds.reserve(mBars.size());
    for (const TStatsPoint& point : mBars)
        mBarIds.push_back(IdOf(point));
    for (const TStatsPoint& point : mPie)
        mPieIds.push_back(IdOf(point));
    // The chart keeps the ids only: the values may go with a later change.
    for (TStatsPoint& point : mBars)
        point.item = nullptr;
    for (TStatsPoint& point : mPie)
        point.item = nullptr;
    // Only the series shown is filled: the other follows when it is shown.
    FillShown();
    // The page count depends on the new bars, so the scroll bar is set after they are stored.
    UpdateScrollBar();
}

void TStatisticsChart::FillShown()
{
    if (mKind == ckPie) {
        FillPie();
        mBarSet->remove(0, int(mBarSet->count()));
        mCategories->clear();
    } else {
        mPieSeries->clear();
        FillBarPage();
    }
}

void TStatisticsChart::SetTitle(const QString& title)
{
    mChart->setTitle(title);
}

QString TStatisticsChart::Title() const
{
    return mChart->title();
}

void TStatisticsChart::SetChartKind(int kind)
{
    // A kind other than ckBar counts as the pie.
    mKind = kind == ckBar ? ckBar : ckPie;
    mPieSeries->setVisible(mKind == ckPie);
    mBarSeries->setVisible(mKind == ckBar);
    mCategories->setVisible(mKind == ckBar);
    mValues->setVisible(mKind == ckBar);
    // The pie has no pages. Bars shown after it start on one page until a page size is set again,
    // by a caller or, with width paging on, by a resize or font change.
    if (mKind == ckPie)
        mPointsPerPage = 0;
    mPage = 1;
    FillShown();
    UpdateScrollBar();
}

void TStatisticsChart::SetPointsPerPage(int points)
{
    // A negative size becomes 0, which means no paging. The page goes back to 1 because the old
    // number would stand for other bars under the new size.
    mPointsPerPage = std::max(0, points);
    mPage = 1;
    if (mKind == ckBar)
        FillBarPage();
    UpdateScrollBar();
}

void TStatisticsChart::SetWidthPaging(bool on)
{
    mWidthPaging = on;
    SetPointsPerPage(on ? PointsForWidth(mView->width()) : 0);
}

int TStatisticsChart::PointsForWidth(int width) const
{
    // Room for three lines of an upright name and the axis's padding.
    const int threeLines = 3 * (QFontMetrics(font()).lineSpacing() + 2) + 16;
    // With a line spacing of 16 a bar needs 3 * 18 + 16 = 70 pixels, so a width of 700 takes 10
    // bars. From a spacing of 9 down the 50 pixels decide. The result is at least 1, since 0 would
    // switch paging off.
    return std::max(1, width / std::max(50, threeLines));
}

void TStatisticsChart::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A new page size returns to page 1, so it is set just when the number of bars that fit has
    // changed. Otherwise the page stays and its names are fitted anew.
    if (mWidthPaging && mKind == ckBar && PointsForWidth(mView->width()) != mPointsPerPage)
        SetPointsPerPage(PointsForWidth(mView->width()));
    else
        FitBarLabels();
}

int TStatisticsChart::PageCount() const
{
    if (mKind != ckBar || mPointsPerPage <= 0 || mBars.empty())
        return 1;
    // Rounds up so that a partly filled last page counts: 149 bars at 20 a page give (149 + 19) /
    // 20 = 8 pages.
    return int((mBars.size() + std::size_t(mPointsPerPage) - 1) / std::size_t(mPointsPerPage));
}

void TStatisticsChart::ShowPage(int page)
{
    page = std::clamp(page, 1, PageCount());
    // The page shown already is not filled again, unless its bars are missing.
    if (page == mPage && mBarSet->count() > 0)
        return;
    mPage = page;
    if (mKind == ckBar)
        FillBarPage();
}

void TStatisticsChart::UpdateScrollBar()
{
    const int maximum = PageCount();
    // Changing the maximum or the value would otherwise call ShowPage through valueChanged. The
    // callers here have put mPage back to 1 before, so the bar's value and the page agree.
    const QSignalBlocker block(mScroll);
    mScroll->setMaximum(maximum);
    mScroll->setPageStep(maximum / 5 + 1);
    mScroll->setValue(1);
    mScroll->setVisible(maximum > 1);
}

void TStatisticsChart::FillPie()
{
    mPieSeries->clear();
    for (const TStatsPoint& point : mPie) {
        // The chart draws its texts as rich text: a name is shown as written.
        QPieSlice* slice = mPieSeries->append(point.label.toHtmlEscaped(), double(point.count));
        slice->setLabelVisible(true);
    }
    // New slices come with colours of the chart's own, so the palette is applied first and the
    // rims are then worked out from it.
    ApplyColors();
    ApplyLook();
}

void TStatisticsChart::FillBarPage()
{
    mBarSet->remove(0, int(mBarSet->count()));
    mCategories->clear();
    const auto [first, last] = ShownBars();
    QList<qreal> values;
    std::int64_t highest = 0;
    for (std::size_t i = first; i < last; ++i) {
        values << qreal(mBars[i].count);
        highest = std::max(highest, mBars[i].count);
    }
    mBarSet->append(values);
    // The axis is scaled to the highest bar of this page, not of all pages. The lower bound of 1
    // keeps the range from being empty when there are no bars.
    mValues->setRange(0, double(std::max<std::int64_t>(highest, 1)));
    FitBarLabels();
    ApplyColors();
}

// The range is half open and clipped to the bars there are: with 45 bars at 20 a page, page 3
// gives {40, 45}. A page beyond the end gives an empty range.
std::pair<std::size_t, std::size_t> TStatisticsChart::ShownBars() const
{
    if (mPointsPerPage <= 0)
        return {0, mBars.size()};
    const std::size_t first = std::min(mBars.size(), std::size_t(mPage - 1) * std::size_t(mPointsPerPage));
    return {first, std::min(mBars.size(), first + std::size_t(mPointsPerPage))};
}

// Redoes the names alone and leaves the bar values as they are, which is all a resize or font
// change needs when the page size stays the same.
void TStatisticsChart::FitBarLabels()
{
    if (mKind != ckBar)
        return;
    const auto [first, last] = ShownBars();
    QStringList labels;
    for (std::size_t i = first; i < last; ++i)
        labels << mBars[i].label;
    // The names follow the window's font, as the rest of its texts do.
    SetChartCategories(*mChart, mView->size(), *mCategories, labels, font(), mLabelFit);
}

bool TStatisticsChart::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mView->viewport() && event->type() == QEvent::ToolTip && mKind == ckBar) {
        // A name cut short under its bar is read whole in its tool tip.
        auto* help = static_cast<QHelpEvent*>(event);
        const auto [first, last] = ShownBars();
        // The index counts from the first bar of the page, so that bar's own index is added to
        // find the point. A negative index means no bar is there, and the event goes on its way.
        const int index = ChartCategoryAt(*mView, help->pos(), int(last - first));
        if (index >= 0) {
            const TStatsPoint& bar = mBars[first + std::size_t(index)];
            QToolTip::showText(help->globalPos(), QStringLiteral("%1 - %2").arg(bar.label).arg(bar.count), mView);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TStatisticsChart::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::FontChange)
        return;
    // The line spacing of the font enters PointsForWidth, so a new font can change how many bars
    // fit just as a new width can.
    if (mWidthPaging && mKind == ckBar && PointsForWidth(mView->width()) != mPointsPerPage)
        SetPointsPerPage(PointsForWidth(mView->width()));
    else
        FitBarLabels();
}

void TStatisticsChart::ApplyColors()
{
    if (mColors.isEmpty())
        return;
    const QList<QPieSlice*> slices = mPieSeries->slices();
    // The colours repeat when there are more slices than colours: with ten colours, slice 10 takes
    // colour 0 again. The check for an empty list above also keeps this from dividing by zero. The
    // bars share the first colour.
    for (int i = 0; i < slices.size(); ++i)
        slices[i]->setBrush(mColors[i % mColors.size()]);
    mBarSet->setColor(mColors.first());
}

void TStatisticsChart::ApplyLook()
{
    // Qt Charts draws flat: the raised look is a shadow under the plot and
    // a pie drawn as a slightly thicker ring with a darker rim.
    mChart->setDropShadowEnabled(mView3D);
    // Each rim is taken from its slice's brush, so this has to run again after each change of
    // colours. darker(150) divides the brightness by 1.5.
    for (QPieSlice* slice : mPieSeries->slices()) {
        slice->setBorderWidth(mView3D ? 2 : 1);
        slice->setBorderColor(mView3D ? slice->brush().color().darker(150) : QColor(Qt::white));
    }
    mPieSeries->setPieSize(mView3D ? 0.72 : 0.7);
}

void TStatisticsChart::SetView3D(bool on)
{
    mView3D = on;
    ApplyLook();
}

QStringList TStatisticsChart::PaletteNames()
{
    QStringList names;
    for (const TPalette& palette : kPalettes)
        names << QString::fromLatin1(palette.name);
    return names;
}

QList<QColor> TStatisticsChart::PaletteColors(const QString& name)
{
    QList<QColor> colors;
    for (const TPalette& palette : kPalettes)
        if (QString::fromLatin1(palette.name).compare(name, Qt::CaseInsensitive) == 0) {
            colors.clear();
            // QColor built from a QRgb ignores the alpha byte, so the six-digit values of the
            // table give opaque colours. A name that matches no palette leaves the list empty, and
            // SetPaletteName takes that as unknown.
            for (const QRgb rgb : palette.colors)
                colors << QColor(rgb);
        }
    return colors;
}

bool TStatisticsChart::SetPaletteName(const QString& name)
{
    const QList<QColor> colors = PaletteColors(name);
    if (colors.isEmpty())
        return false;
    mColors = colors;
    ApplyColors();
    ApplyLook();
    return true;
}

void TStatisticsChart::SetBackgroundImage(const QPixmap& picture)
{
    if (picture.isNull())
        return;
    mChart->setBackgroundBrush(QBrush(picture));
}

void TStatisticsChart::SetBackgroundColor(const QColor& color)
{
    mChart->setBackgroundBrush(color);
    // Without its own background the plot area lets the chart's colour show through, so the whole
    // chart has one colour.
    mChart->setPlotAreaBackgroundVisible(false);
}

void TStatisticsChart::SetTextColor(const QColor& color)
{
    mChart->setTitleBrush(color);
    mCategories->setLabelsColor(color);
    mValues->setLabelsColor(color);
    // A label colour belongs to each slice, not to the series, so it is set on the slices that are
    // in the series now.
    for (QPieSlice* slice : mPieSeries->slices())
        slice->setLabelColor(color);
}

QImage TStatisticsChart::PrintImage()
{
    // Everything that the calls below recolour is saved first and put back after the grab. A
    // colour added to SetBackgroundColor or SetTextColor has to be saved and restored here too.
    const QBrush background = mChart->backgroundBrush();
    const QBrush viewBackground = mView->backgroundBrush();
    const bool plotBackground = mChart->isPlotAreaBackgroundVisible();
    const QBrush title = mChart->titleBrush();
    const QColor categoryLabels = mCategories->labelsColor();
    const QColor valueLabels = mValues->labelsColor();
    const QPen categoryLine = mCategories->linePen();
    const QPen valueLine = mValues->linePen();
    QList<QColor> sliceLabels;
    for (QPieSlice* slice : mPieSeries->slices())
        sliceLabels << slice->labelColor();

    SetBackgroundColor(Qt::white);
    // The view shows around the chart's rounded corners.
    mView->setBackgroundBrush(Qt::white);
    SetTextColor(Qt::black);
    for (QAbstractAxis* axis : {static_cast<QAbstractAxis*>(mCategories), static_cast<QAbstractAxis*>(mValues)}) {
        // The pen is copied and just its colour changed, so the line keeps its width and style.
        QPen line = axis->linePen();
        line.setColor(Qt::black);
        axis->setLinePen(line);
    }
    // grab() renders the view at once, so the screen colours can be put back straight after it.
    const QImage image = mView->grab().toImage();

    mChart->setBackgroundBrush(background);
    mView->setBackgroundBrush(viewBackground);
    mChart->setPlotAreaBackgroundVisible(plotBackground);
    mChart->setTitleBrush(title);
    mCategories->setLabelsColor(categoryLabels);
    mValues->setLabelsColor(valueLabels);
    mCategories->setLinePen(categoryLine);
    mValues->setLinePen(valueLine);
    const QList<QPieSlice*> slices = mPieSeries->slices();
    // No series is refilled between saving and restoring, so each index still means the same
    // slice.
    for (int i = 0; i < slices.size() && i < sliceLabels.size(); ++i)
        slices[i]->setLabelColor(sliceLabels[i]);
    return image;
}

void TStatisticsChart::ClickPieSlice(int index)
{
    // An index of -1 comes from a slice that is no longer in the series, and an id below 0 from
    // the rest slice. Neither emits the signal.
    if (index < 0 || std::size_t(index) >= mPie.size() || mPieIds[std::size_t(index)] < 0)
        return;
    emit ValueClicked(mPieIds[std::size_t(index)], mPie[std::size_t(index)].label);
}

void TStatisticsChart::ClickBar(int indexOnPage)
{
    // Turns the bar's place on the page into its place among all bars: bar 4 on page 3 at 20 a
    // page is 2 * 20 + 4 = 44.
    const std::size_t first = mPointsPerPage > 0 ? std::size_t(mPage - 1) * std::size_t(mPointsPerPage) : 0;
    // A negative index would wrap to a huge unsigned number, so it counts as 0 here and is turned
    // away by the next check.
    const std::size_t index = first + std::size_t(std::max(indexOnPage, 0));
    if (indexOnPage < 0 || index >= mBars.size() || mBarIds[index] < 0)
        return;
    emit ValueClicked(mBarIds[index], mBars[index].label);
}
