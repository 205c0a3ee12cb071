/*
 * Draws a statistics list as a bar, pie or line chart, and a second list as cards with picture,
 * caption and notes. In the chart, ShowStats turns the list into points and Configure chooses the
 * stretch of them that fits the width, kept as mMin and mMax in units of point indexes. Scrolling,
 * panning and resizing move or recompute that window, then Render rebuilds the chart from it. A
 * bar chart runs half a unit past its first and last point, which mOffset carries through the
 * calculations. The card frame reads its pictures up front into a model, and a delegate paints
 * each row from the model's roles.
 */
#include "ui/tools/frStatsChart.h"

#include "model/cData.h"
#include "services/DpiUtils.h"
#include "services/TextUtils.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineSeries>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextDocument>
#include <QHelpEvent>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

const QColor kBarColor(43, 164, 236);

} // namespace

// Both comparisons are multiplied by order, so 1 keeps their direction and -1 reverses it. The
// sort is stable: entries that compare equal stay in their earlier order, and an order of 0 leaves
// the list as it was.
void TChartDataList::Sort(TSortType sortBy, int order)
{
    mOrder = order;
    if (sortBy == stByValue)
        std::stable_sort(mList.begin(), mList.end(), [order](const TChartData& a, const TChartData& b) {
            return order * CompareFloat(a.mValue, b.mValue) < 0;
        });
    else
        std::stable_sort(mList.begin(), mList.end(), [order](const TChartData& a, const TChartData& b) {
            return order * CompareTextLocale(a.mName, b.mName) < 0;
        });
}

// --- Chart frame ---

TfrmStatsChart::TfrmStatsChart(QWidget* parent) : QWidget(parent)
{
    mChart = new QChart;
    mChart->legend()->setAlignment(Qt::AlignBottom);
    mChart->setAnimationOptions(QChart::NoAnimation);
    chChart = new QChartView(mChart, this);
    chChart->setObjectName(QStringLiteral("chChart"));
    chChart->setRenderHint(QPainter::Antialiasing);
    // Mouse and tool tip events of a graphics view arrive at its viewport, so the filter has to
    // sit there and not on the view itself.
    chChart->viewport()->installEventFilter(this);
    sbChart = new QScrollBar(Qt::Horizontal, this);
    sbChart->setObjectName(QStringLiteral("sbChart"));
    sbChart->setFixedHeight(17);
    sbChart->setRange(0, 100);
    sbChart->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(chChart, 1);
    layout->addWidget(sbChart);

    mBarSeries = new QBarSeries;
    mBarSet = new QBarSet(QString());
    mBarSet->setColor(kBarColor);
    mBarSet->setBorderColor(kBarColor);
    // The series owns the bar set from here on, so the destructor deals with the series alone.
    mBarSeries->append(mBarSet);
    mBarSeries->setBarWidth(0.75);
    mBarSeries->setLabelsVisible(true);
    mBarSeries->setLabelsPosition(QAbstractBarSeries::LabelsInsideEnd);
    mBarSeries->setLabelsAngle(-90);
    mPieSeries = new QPieSeries;
    mLineSeries = new QLineSeries;
    QPen linePen(kBarColor);
    linePen.setWidth(3);
    mLineSeries->setPen(linePen);
    mLineSeries->setPointsVisible(true);
    mLineSeries->setMarkerSize(5);
    mLineSeries->setPointLabelsVisible(true);
    mLineSeries->setPointLabelsFormat(QStringLiteral("@yPoint"));
    mAxisX = new QBarCategoryAxis;
    mAxisY = new QValueAxis;
    mAxisX->setGridLineVisible(false);
    mAxisY->setGridLineVisible(false);
    mAxisX->setLabelsAngle(-45);
    QFont axisFont = font();
    axisFont.setBold(true);
    mAxisX->setLabelsFont(axisFont);
    // Series and axes are created once but not yet added to the chart; Render adds the ones the
    // current type needs and takes them off again before the next drawing.
    mBarSeries->setVisible(false);
    mPieSeries->setVisible(false);
    mLineSeries->setVisible(false);

    // The hover index counts from the first bar drawn, not from the first point. With the window
    // starting at 18.5 the first bar is point 19, so index 2 is point 21.
    connect(mBarSeries, &QBarSeries::hovered, this, [this](bool status, int index, QBarSet*) {
        if (status)
            QToolTip::showText(QCursor::pos(), PointTip(static_cast<int>(std::ceil(mMin)) + index), chChart);
    });
    // Slices are appended in the order of the points, so the slice's position is the point's
    // index. A slice that is not found gives -1, for which PointTip returns an empty text.
    connect(mPieSeries, &QPieSeries::hovered, this, [this](QPieSlice* slice, bool state) {
        if (state)
            QToolTip::showText(QCursor::pos(), PointTip(static_cast<int>(mPieSeries->slices().indexOf(slice))),
                               chChart);
    });
    // Render numbers the line's x values from 0 at the first shown point, so the start of the
    // window is added back. Rounding picks the nearest point when the mouse is between two.
    connect(mLineSeries, &QLineSeries::hovered, this, [this](const QPointF& point, bool state) {
        if (state)
            QToolTip::showText(QCursor::pos(),
                               PointTip(static_cast<int>(std::ceil(mMin)) + static_cast<int>(std::lround(point.x()))),
                               chChart);
    });
    // The flag separates the user's scrolling from changes the frame makes to the bar itself.
    // Without it, setting the range or the value would come back here and move the window in the
    // middle of a calculation.
    connect(sbChart, &QScrollBar::valueChanged, this, [this](int value) {
        if (!mUpdatingBar)
            sbChartScroll(value);
    });
    mBarSize = ScaleByDPI(60);
    // Has to come after the axes, the series and the bar set exist, as it colours all of them.
    ApplyColors();
}

TfrmStatsChart::~TfrmStatsChart()
{
    // The chart frees what it shows; the series and axes it does not show
    // at the moment were handed back to us when they were taken off.
    const QList<QAbstractSeries*> shown = mChart->series();
    // With bars on show, the pie and line series are deleted here and the bar series goes with the
    // chart. Before the first Render nothing is in the chart, so all three are deleted here.
    for (QAbstractSeries* series : std::initializer_list<QAbstractSeries*>{mBarSeries, mPieSeries, mLineSeries})
        if (!shown.contains(series))
            delete series;
    const QList<QAbstractAxis*> axes = mChart->axes();
    for (QAbstractAxis* axis : std::initializer_list<QAbstractAxis*>{mAxisX, mAxisY})
        if (!axes.contains(axis))
            delete axis;
}

QString TfrmStatsChart::Title() const
{
    return mChart->title();
}

void TfrmStatsChart::SetTitle(const QString& title)
{
    mChart->setTitle(title);
}

bool TfrmStatsChart::ScrollBarShown() const
{
    // Asks for the bar's own hidden flag and not isVisible, which is false as long as the window
    // around it is not on screen. Configure needs the answer even before the frame is first shown.
    return !sbChart->isHidden();
}

void TfrmStatsChart::ApplyColors()
{
    const TChartColors colors = ChartColors();
    mChart->setBackgroundBrush(colors.background);
    mChart->setTitleBrush(colors.text);
    QFont title = mChart->titleFont();
    title.setPointSize(12);
    title.setBold(true);
    mChart->setTitleFont(title);
    mChart->legend()->setLabelColor(colors.text);
    mChart->legend()->setBrush(colors.background);
    mChart->legend()->setBackgroundVisible(true);
    mChart->legend()->setPen(Qt::NoPen);
    mAxisX->setLabelsColor(colors.text);
    mAxisX->setLinePenColor(colors.text);
    mAxisY->setLabelsColor(colors.text);
    mAxisY->setLinePenColor(colors.text);
    mBarSeries->setLabelsVisible(true);
    // The values are written inside the bars, on the bar colour, so they do not follow the text
    // colour of the look.
    mBarSet->setLabelColor(Qt::white);
    mLineSeries->setPointLabelsColor(colors.text);
}

QString TfrmStatsChart::ValueText(double value) const
{
    return ChartValueText(value, IsMoney() ? mSymbol : QString());
}

QString TfrmStatsChart::PointTip(int index) const
{
    // An index outside the points gives an empty text, and QToolTip takes an empty text as a
    // request to hide the tip.
    if (index < 0 || index >= PointCount())
        return {};
    return QStringLiteral("%1 - %2").arg(PointLabel(index), ValueText(PointValue(index)));
}

// Takes the first limit entries, or the whole list when limit is negative. For pie and line the
// remainder is added up into one last point: values 10, 6, 3 and 1 with a limit of 2 give 10, 6
// and 4. Bars leave the remainder out. It reads mType, so the type must be set before the call.
void TfrmStatsChart::FillPoints(int limit)
{
    mPoints.clear();
    int next = 0;
    for (; next < mStatsList->Count(); ++next) {
        if (limit >= 0 && static_cast<int>(mPoints.size()) >= limit)
            break;
        const TChartData& entry = mStatsList->getItem(next);
        mPoints.push_back({ChartLabel(entry.mName), entry.mValue});
    }
    if (next < mStatsList->Count() && (mType == chrtPie || mType == chrtLine)) {
        double rest = 0;
        for (int i = next; i < mStatsList->Count(); ++i)
            rest += mStatsList->getItem(i).mValue;
        // A remainder that adds up to nothing gets no point of its own.
        if (rest > 0)
            mPoints.push_back({ChartOtherLabel(), rest});
    }
}

void TfrmStatsChart::ShowStats(std::unique_ptr<TChartDataList> list, TChartType type, const QString& title,
                               int limit)
{
    SetTitle(title);
    mStatsList = std::move(list);
    mType = type;
    mPoints.clear();
    // Scrolling and panning are ignored while this is false, so nothing acts on a window that
    // belongs to the previous list.
    mActive = false;
    if (mStatsList && mStatsList->Count() > 0) {
        FillPoints(limit);
        Configure();
    }
    mActive = !mPoints.empty();
    if (!mActive)
        sbChart->hide();
    // Runs for an empty or null list too, as this is what clears the previous chart away.
    Render();
}

// The order matters: mOffset first, as the paging depends on it, then the page size, then a window
// made from that page size. The last ComputePaging trims the window to the points and places the
// thumb.
void TfrmStatsChart::Configure()
{
    if (IsPie()) {
        mOffset = 0;
        SetWindow(0, LargestX());
        sbChart->hide();
        mPageSize = 100;
        mPosition = 0;
    } else {
        mOffset = IsBars() ? 0.5 : 0;
        // Called here for mPointsPerPage; the window it works out from the old limits is replaced
        // on the next line.
        ComputePaging();
        SetWindow(-mOffset, mPointsPerPage + mOffset);
        UpdateScrollBar();
        if (mType == chrtLine && ScrollBarShown()) {
            // Years: the latest ones matter most, so the chart opens on its last page.
            SetWindow(LargestX() + mOffset - (mMax - mMin), LargestX() + mOffset);
            mPosition = 101 - mPageSize;
        }
    }
    ComputePaging();
}

void TfrmStatsChart::SetWindow(double left, double right)
{
    // Only stores the limits; the chart changes when Render next runs.
    mMin = left;
    mMax = right;
}

void TfrmStatsChart::ComputePaging()
{
    if (mPoints.empty())
        return;
    // At least 1, so that a frame without a size yet still gives a page of one point.
    const int width = std::max(1, this->width());
    // A bar is wide enough for three lines of its upright name and the
    // axis's padding around them.
    mBarSize = std::max(ScaleByDPI(60), 3 * (QFontMetrics(LabelFont()).lineSpacing() + 2) + 8);
    // A width of 600 with bars of 60 gives 10, plus 1 makes a page of 11 for 30 points. With 5
    // points the page is 6, more than there are, and the limits below cut the window back to the
    // data.
    mPointsPerPage = std::min(PointCount(), static_cast<int>(std::lround(double(width) / mBarSize))) + 1;
    if (IsPie())
        return;
    const double first = -mOffset;
    const double last = LargestX() + mOffset;
    double left = mMin;
    double right = mMax;
    // A line chart holds its right end and moves the left one. If the left end did not move, as
    // when it is already at the first point, the right end takes the change: a window of 0 to 11
    // with a new page of 15 becomes 0 to 15.
    if (mType == chrtLine) {
        const double newLeft = std::max(first, right - mPointsPerPage);
        if (newLeft == left || std::abs(newLeft - left) < 1e-9)
            right = std::min(newLeft + mPointsPerPage, last);
        left = newLeft;
    } else {
        // Bars hold the left end instead. At the end of the list the right end cannot move, so the
        // left one is pulled back: -0.5 to 29.5 in all, a window of 18.5 to 29.5 and a new page of
        // 15 give 14.5 to 29.5.
        const double newRight = std::min(left + mPointsPerPage, last);
        if (std::abs(newRight - right) < 1e-9)
            left = std::max(newRight - mPointsPerPage, first);
        right = newRight;
    }
    SetWindow(left, right);
    UpdateScrollBar();
    MoveThumb();
}

void TfrmStatsChart::UpdateScrollBar()
{
    if (mPoints.empty() || IsPie()) {
        sbChart->hide();
        return;
    }
    // The page as a percentage of the points: 11 of 30 gives 37. Anything above 99 counts as a
    // full page and hides the bar.
    mPageSize = static_cast<int>(std::lround(double(mPointsPerPage) / (LargestX() + 1) * 100));
    if (mPageSize > 99)
        mPageSize = 100;
    const bool shown = mPageSize > 0 && mPageSize <= 99;
    mUpdatingBar = true;
    sbChart->setPageStep(std::max(1, mPageSize));
    // The range ends at 101 less the page size, the same figure that MoveThumb and sbChartScroll
    // use to convert between thumb and window; the three must change together. A page size of 37
    // gives 0 to 64.
    sbChart->setRange(0, std::max(0, 101 - mPageSize));
    mUpdatingBar = false;
    sbChart->setVisible(shown);
}

void TfrmStatsChart::MoveThumb()
{
    // How far the window can travel. It is zero when all points fit, and then there is no position
    // to work out and no division by zero. Otherwise this is the reverse of the formula in
    // sbChartScroll.
    const double span = LargestX() + 2 * mOffset - (mMax - mMin);
    if (span > 0) {
        mPosition = static_cast<int>(std::lround((mMin + mOffset) / span * (101 - mPageSize)));
        mUpdatingBar = true;
        sbChart->setValue(mPosition);
        mUpdatingBar = false;
    }
}

void TfrmStatsChart::sbChartScroll(int position)
{
    // A shown bar means a page size of 99 or less, so the divisor below is at least 2.
    if (!mActive || !ScrollBarShown())
        return;
    const double width = mMax - mMin;
    if (PointCount() >= mPointsPerPage) {
        position = std::min(position, 101 - mPageSize);
        // With LargestX() at 29, bars and a window 11 wide, the travel is 19. Position 64 of 64
        // gives a left end of 18.5 and so a window up to 29.5, the end of the data.
        const double left = (LargestX() + 2 * mOffset - width) * position / (101 - mPageSize) - mOffset;
        SetWindow(left, left + width);
    } else
        SetWindow(-mOffset, -mOffset + width);
    mPosition = position;
    Render();
}

// Moves the window by a number of points, which may be a fraction; a positive number goes towards
// the end. The window keeps its width and stops at either end of the data.
void TfrmStatsChart::chChartScroll(double points)
{
    if (!mActive || IsPie())
        return;
    const double width = mMax - mMin;
    if (PointCount() >= mPointsPerPage) {
        double left = mMin + points;
        left = std::max(left, -mOffset);
        left = std::min(left, LargestX() + mOffset - width);
        SetWindow(left, left + width);
        MoveThumb();
    } else
        SetWindow(-mOffset, -mOffset + width);
    Render();
}

void TfrmStatsChart::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A pie shows all its points at any size, so only bars and lines need a new page.
    if (mActive && !IsPie()) {
        ComputePaging();
        Render();
    }
}

bool TfrmStatsChart::eventFilter(QObject* watched, QEvent* event)
{
    // Dragging with the left button pans long bar and line charts.
    if (watched == chChart->viewport() && mActive && !IsPie()) {
        if (event->type() == QEvent::ToolTip) {
            // A name cut short under its bar is read whole in its tool tip.
            auto* help = static_cast<QHelpEvent*>(event);
            const int first = std::max(0, static_cast<int>(std::ceil(mMin - 1e-9)));
            const int shown = std::min(PointCount() - 1, static_cast<int>(std::floor(mMax + 1e-9))) - first + 1;
            // The category found is counted among those on the axis, so the first shown index is
            // added to reach the point. A negative result means no name is under the mouse, and
            // the event goes on as usual.
            const int index = ChartCategoryAt(*chChart, help->pos(), shown);
            if (index >= 0) {
                QToolTip::showText(help->globalPos(), PointTip(first + index), chChart);
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                mPanning = true;
                mPanFrom = mouse->position().toPoint();
            }
        } else if (event->type() == QEvent::MouseMove && mPanning) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const int dx = mouse->position().toPoint().x() - mPanFrom.x();
            // Waits until the mouse has gone half a bar before redrawing. The start point is left
            // alone until then, so small moves add up.
            if (std::abs(dx) >= mBarSize / 2) {
                // Dragging to the left shows later points, hence the sign: 45 pixels to the left
                // with bars of 60 moves the window 0.75 points on.
                chChartScroll(-double(dx) / mBarSize);
                mPanFrom = mouse->position().toPoint();
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            mPanning = false;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The smallest height at which the names still have room. Dividing by 0.4 makes the name room 40
// percent of that part: at 7 pixels a character and 15 a line, 141 becomes 352. Title, margins and
// scroll bar are added whether or not the bar is showing.
int TfrmStatsChart::LabelRoomHeight() const
{
    // Room under the bars for a name of this many average characters in a line.
    constexpr int kLineCharacters = 18;
    const QFontMetrics metrics(LabelFont());
    const int title = QFontMetrics(mChart->titleFont()).lineSpacing();
    const QMargins margins = mChart->margins();
    return static_cast<int>((kLineCharacters * metrics.averageCharWidth() + metrics.lineSpacing()) / 0.4) + title +
           margins.top() + margins.bottom() + 20 + sbChart->height();
}

QSize TfrmStatsChart::minimumSizeHint() const
{
    const QSize own = QWidget::minimumSizeHint();
    const QMargins margins = contentsMargins();
    return {own.width(), std::max(own.height(), LabelRoomHeight() + margins.top() + margins.bottom())};
}

QFont TfrmStatsChart::LabelFont() const
{
    QFont bold = font();
    bold.setBold(true);
    return bold;
}

// Builds the chart anew from the points and the window. The series and axes are taken off, not
// deleted, since removing them returns them to this frame, and the same objects are emptied and
// used again.
void TfrmStatsChart::Render()
{
    for (QAbstractSeries* series : mChart->series())
        mChart->removeSeries(series);
    for (QAbstractAxis* axis : mChart->axes())
        mChart->removeAxis(axis);
    mBarSet->remove(0, mBarSet->count());
    mPieSeries->clear();
    mLineSeries->clear();
    mAxisX->clear();
    if (!mActive) {
        mChart->legend()->hide();
        return;
    }
    if (IsPie()) {
        for (const TPoint& point : mPoints)
            // The chart draws its texts as rich text: a name is shown as written.
            mPieSeries->append(point.label.toHtmlEscaped(), point.value);
        for (QPieSlice* slice : mPieSeries->slices()) {
            slice->setBorderWidth(3);
            slice->setBorderColor(ChartColors().background);
        }
        mPieSeries->setVisible(true);
        mChart->addSeries(mPieSeries);
        mChart->legend()->show();
        mChart->setMargins(QMargins(5, 5, 5, 5));
        return;
    }
    mChart->legend()->hide();
    mChart->setMargins(QMargins(10, 5, 10, 5));
    // Only points that lie wholly in the window's limits are drawn: 18.5 to 29.5 gives 19 to 29.
    // The tiny allowance keeps a point whose limit came out a hair off after a division. The tool
    // tip code in eventFilter repeats this calculation and must stay the same.
    const int first = std::max(0, static_cast<int>(std::ceil(mMin - 1e-9)));
    const int last = std::min(PointCount() - 1, static_cast<int>(std::floor(mMax + 1e-9)));
    QStringList categories;
    double top = 0;
    for (int i = first; i <= last; ++i) {
        categories << mPoints[static_cast<std::size_t>(i)].label;
        top = std::max(top, mPoints[static_cast<std::size_t>(i)].value);
    }
    // A tenth of headroom above the highest shown value, so 50 gives a scale to 55. The scale
    // follows the window as it moves. When no value is above zero it ends at 1, as a range from 0
    // to 0 could not be drawn.
    mAxisY->setRange(0, top > 0 ? top * 1.1 : 1);
    if (IsBars()) {
        for (int i = first; i <= last; ++i)
            mBarSet->append(mPoints[static_cast<std::size_t>(i)].value);
        mBarSeries->setLabelsFormat(IsMoney() ? mSymbol + QStringLiteral("@value") : QStringLiteral("@value"));
        mBarSeries->setVisible(true);
        mChart->addSeries(mBarSeries);
        mChart->addAxis(mAxisX, Qt::AlignBottom);
        mChart->addAxis(mAxisY, Qt::AlignLeft);
        // An axis can be attached only when both it and the series are already in the chart, so
        // the adding comes first.
        mBarSeries->attachAxis(mAxisX);
        mBarSeries->attachAxis(mAxisY);
        // Counts are written on the bars; money shows its scale.
        mAxisY->setVisible(IsMoney());
        mAxisY->setLabelFormat(IsMoney() ? mSymbol + QStringLiteral("%.2f") : QStringLiteral("%d"));
    } else {
        for (int i = first; i <= last; ++i)
            mLineSeries->append(i - first, mPoints[static_cast<std::size_t>(i)].value);
        mLineSeries->setVisible(true);
        mChart->addSeries(mLineSeries);
        mChart->addAxis(mAxisX, Qt::AlignBottom);
        mChart->addAxis(mAxisY, Qt::AlignLeft);
        mLineSeries->attachAxis(mAxisX);
        mLineSeries->attachAxis(mAxisY);
        mAxisY->setVisible(true);
        mAxisY->setLabelFormat(QStringLiteral("%d"));
    }
    // The names go on the axis once it is in the chart, fitted to it.
    SetChartCategories(*mChart, chChart->size(), *mAxisX, categories, LabelFont(), mLabelFit);
}

// --- Card list ---

int TStatsCardListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a card has no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(mCards.size());
}

QVariant TStatsCardListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TCardData& card = mCards[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case CaptionRole:
        return card.mCaption;
    case InfoRole:
        return card.mInfo;
    case NotesRole:
        return card.mNotes;
    case BottomRightRole:
        return card.mBottomRightText;
    case PictureRole:
        // Read by the row that was checked against the cards, so the two vectors must have the
        // same length.
        return mPictures[static_cast<std::size_t>(index.row())];
    default:
        return {};
    }
}

// Expects one picture for each card in the same order, with a null image for a card without one.
// The reset makes attached views drop what they knew of the old rows.
void TStatsCardListModel::SetCards(std::vector<TCardData> cards, std::vector<QImage> pictures)
{
    beginResetModel();
    mCards = std::move(cards);
    mPictures = std::move(pictures);
    endResetModel();
}

void TStatsCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // An outline one pixel wide is drawn on the far side of the right and bottom edges, so the
    // rectangle is made one smaller to stay within the row.
    const QRect card = option.rect.adjusted(0, 0, -1, -1);
    painter->setPen(mBorder);
    painter->setBrush(mFill);
    painter->drawRect(card);
    int left = card.left() + 8;
    const QImage picture = index.data(TStatsCardListModel::PictureRole).value<QImage>();
    if (!picture.isNull()) {
        const QRect target(left, card.top() + (card.height() - picture.height()) / 2, picture.width(),
                           picture.height());
        painter->drawImage(target, picture);
        // The texts start beside the picture; without one they start at the card's left margin.
        left = target.right() + 8;
    }
    QFont captionFont = option.font;
    captionFont.setPointSize(11);
    captionFont.setBold(true);
    QFont infoFont = option.font;
    infoFont.setPointSize(15);
    infoFont.setBold(true);
    const QString info = index.data(TStatsCardListModel::InfoRole).toString();
    // Worked out before the caption, which gives up this width and is shortened with dots so that
    // it does not run under the info text.
    const int infoWidth = info.isEmpty() ? 0 : QFontMetrics(infoFont).horizontalAdvance(info) + 10;
    const QRect captionRect(left + 2, card.top() + 5, card.right() - left - infoWidth - 3 - 2,
                            QFontMetrics(captionFont).height());
    painter->setPen(mText);
    painter->setFont(captionFont);
    painter->drawText(captionRect, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(captionFont)
                          .elidedText(index.data(TStatsCardListModel::CaptionRole).toString(), Qt::ElideRight,
                                      captionRect.width()));
    if (!info.isEmpty()) {
        painter->setFont(infoFont);
        painter->drawText(QRect(card.right() - infoWidth, card.top() + 5, infoWidth - 5, captionRect.height() + 8),
                          Qt::AlignRight | Qt::AlignVCenter, info);
    }
    // The notes are rich text; the publisher picture references of the
    // stored notes name no file here and are left out.
    QString notes = index.data(TStatsCardListModel::NotesRole).toString();
    notes.remove(QRegularExpression(QStringLiteral("<img[^>]*>")));
    if (!notes.trimmed().isEmpty()) {
        QTextDocument document;
        QFont notesFont = option.font;
        notesFont.setPointSize(9);
        document.setDefaultFont(notesFont);
        // The style sheet has an effect only on text set after it, so it must come before setHtml.
        document.setDefaultStyleSheet(QStringLiteral("body { color: %1; }").arg(mText.name()));
        document.setHtml(notes);
        document.setTextWidth(card.right() - left - 4);
        painter->translate(left, captionRect.bottom() + 7);
        // The rectangle cuts off notes that are longer than the card is high.
        document.drawContents(painter, QRectF(0, 0, card.right() - left - 4, card.bottom() - captionRect.bottom() - 8));
        // Moves the origin back, as the text at the bottom right is placed in the row's own
        // coordinates.
        painter->translate(-left, -(captionRect.bottom() + 7));
    }
    const QString bottomRight = index.data(TStatsCardListModel::BottomRightRole).toString();
    if (!bottomRight.isEmpty()) {
        painter->setFont(option.font);
        painter->setPen(Qt::white);
        painter->drawText(QRect(card.left(), card.top(), card.width() - 5, card.height() - 5),
                          Qt::AlignRight | Qt::AlignBottom, bottomRight);
    }
    painter->restore();
}

QSize TStatsCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // The same size for each row, which the list's uniform item sizes depend on.
    return QSize(200, mItemHeight);
}

TfrmCardsList::TfrmCardsList(QWidget* parent) : QWidget(parent)
{
    const bool dark = ChartDarkLook();
    laHeader = new QLabel(this);
    laHeader->setObjectName(QStringLiteral("laHeader"));
    laHeader->setFixedHeight(35);
    QFont headerFont = laHeader->font();
    headerFont.setPointSize(12);
    headerFont.setBold(true);
    laHeader->setFont(headerFont);
    lbItems = new QListView(this);
    lbItems->setObjectName(QStringLiteral("lbItems"));
    lbItems->setSpacing(3);
    lbItems->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    lbItems->setUniformItemSizes(true);
    lbItems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    laFooter = new QLabel(this);
    laFooter->setObjectName(QStringLiteral("laFooter"));
    laFooter->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    laFooter->setFixedHeight(ScaleByDPI(8));
    mModel = new TStatsCardListModel(this);
    // A view does not take ownership of its delegate or model, so both get a parent that frees
    // them.
    mDelegate = new TStatsCardDelegate(lbItems);
    mDelegate->mItemHeight = ScaleByDPI(kItemHeight);
    // Only the light look sets colours here; in the dark look the delegate keeps the ones it was
    // created with.
    if (!dark) {
        mDelegate->mFill = QColor(0xF2, 0xF2, 0xF2);
        mDelegate->mBorder = QColor(0xCC, 0xCC, 0xCC);
        mDelegate->mText = QColor(0x30, 0x30, 0x30);
    }
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, dark ? QColor(Qt::white) : QColor(0x30, 0x30, 0x30));
    palette.setColor(QPalette::Base, dark ? QColor(44, 44, 44) : QColor(Qt::white));
    laHeader->setPalette(palette);
    laFooter->setPalette(palette);
    lbItems->setPalette(palette);
    lbItems->setItemDelegate(mDelegate);
    lbItems->setModel(mModel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(laHeader);
    layout->addWidget(lbItems, 1);
    layout->addWidget(laFooter);
}

TfrmCardsList::~TfrmCardsList() = default;

QString TfrmCardsList::Title() const
{
    return laHeader->text();
}

bool TfrmCardsList::IsEmpty() const
{
    return mModel->rowCount() == 0;
}

int TfrmCardsList::ItemCount() const
{
    return mModel->rowCount();
}

// Shows the first limit cards, or all of them when limit is negative. A null list empties the view
// but still sets the title.
void TfrmCardsList::ShowList(std::unique_ptr<TCardDataList> list, const QString& title, int limit)
{
    laHeader->setText(title);
    mCardList = std::move(list);
    std::vector<TCardData> cards;
    std::vector<QImage> pictures;
    const int pictureHeight = kItemHeight - 14;
    for (int i = 0; mCardList && i < mCardList->Count(); ++i) {
        if (limit >= 0 && static_cast<int>(cards.size()) >= limit)
            break;
        const TCardData& card = mCardList->getItem(i);
        QImage picture;
        if (!card.mGraphicLeftPath.isEmpty() && QFileInfo(card.mGraphicLeftPath).isFile()) {
            QImageReader reader(card.mGraphicLeftPath);
            reader.setAutoTransform(true);
            const QSize size = reader.size();
            if (size.width() > 0 && size.height() > 0) {
                // The proportions kept; a picture is read at the size it is shown.
                reader.setScaledSize(QSize(size.width() * pictureHeight / size.height(), pictureHeight));
                picture = reader.read();
            }
        }
        cards.push_back(card);
        // Added even when it is null, because the model finds pictures by row; a missing or
        // unreadable file leaves its card without a picture.
        pictures.push_back(picture);
    }
    lbItems->setUpdatesEnabled(false);
    mModel->SetCards(std::move(cards), std::move(pictures));
    lbItems->setUpdatesEnabled(true);
}

void TfrmCardsList::SetFootNote(const QString& text)
{
    // Without a text the footer shrinks to a narrow strip below the list.
    laFooter->setFixedHeight(ScaleByDPI(text.isEmpty() ? 8 : 28));
    laFooter->setText(text);
}

// Tells whether the list can still use a turn of the wheel: the mouse must be over the frame and
// the bar not yet at its end in that direction. A positive delta means upwards, so it looks for
// room above.
bool TfrmCardsList::Scrolling(int wheelDelta) const
{
    const QScrollBar* bar = lbItems->verticalScrollBar();
    if (!bar || !bar->isVisible() || !rect().contains(mapFromGlobal(QCursor::pos())))
        return false;
    return wheelDelta > 0 ? bar->value() > bar->minimum() : bar->value() < bar->maximum();
}
