// The thumbnails and the cover flow: geometry, the picture cache with its
// decoding pool, the marks, the animation and the events of both views.
#include "ui/main/cThumbnailView.h"

#include "model/cData.h"
#include "services/DpiUtils.h"
#include "services/ImageUtils.h"
#include "services/Logger.h"
#include "services/cVellorPrefs.h"
#include "storage/VipsInclude.h"
#include "ui/main/cMainTreeModel.h"
#include "ui/main/cMainViews.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QThreadPool>
#include <QToolTip>
#include <QTreeView>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <cmath>
#include <glib.h>

// --- Rules ---

TThumbGeometry ThumbnailGeometry(int position, double ratio, double dpiScale)
{
    // Height follows a quadratic curve of the slider position, and the other sizes follow from the
    // height. Position 10 gives -1.2281 + 194.68 + 35.544, rounded to 229. At scale 1 and ratio
    // 1.4 the width is then 164, the shadow radius 1 and the row gap 12.
    TThumbGeometry g;
    const double p = position;
    const double raw = std::round(-0.012281 * p * p + 19.468 * p + 35.544);
    g.height = static_cast<int>(std::lround(raw * dpiScale));
    // The ratio is height to width. Zero or a negative ratio is replaced by 1.4, which also avoids
    // a division by zero.
    g.width = static_cast<int>(std::lround(g.height / (ratio > 0 ? ratio : 1.4)));
    g.shadowRadius = g.height / 220;
    g.filter = position >= 3;
    g.rowGap = g.height / 18;
    return g;
}

std::vector<TCoverFlowCover> CoverFlowLayout(double position, int count, QSize view)
{
    // Gives the rectangles of the covers around a position, which lies between two rows while the
    // flow moves. Painting, hit testing and visualRect all call this with the same position, so a
    // click meets the cover where it is drawn.
    std::vector<TCoverFlowCover> covers;
    if (count <= 0 || view.isEmpty())
        return covers;
    const double boxWidth = view.width() * TCoverFlowView::kWidthShare;
    const double boxHeight = view.height() * TCoverFlowView::kHeightShare;
    const double centreX = view.width() / 2.0;
    const double centreY = view.height() / 2.0;
    // Enough side covers to fill the view at the horizontal distance.
    const int side = static_cast<int>(std::ceil((view.width() / 2.0) / TCoverFlowView::kHorizontalDistance)) + 1;
    // Floor and ceil keep the covers on both sides of a fractional position in the range, which is
    // then clipped to the rows there are.
    const int first = std::max(0, static_cast<int>(std::floor(position)) - side);
    const int last = std::min(count - 1, static_cast<int>(std::ceil(position)) + side);
    std::vector<std::pair<double, TCoverFlowCover>> byDistance;
    for (int row = first; row <= last; ++row) {
        const double offset = row - position;
        const double distance = std::fabs(offset);
        // The current cover at its zoom, the others smaller beside it.
        const double zoom = TCoverFlowView::kCurrentZoom * (distance < 1 ? 1 - 0.3 * distance : 0.7);
        const double width = boxWidth * zoom;
        const double height = boxHeight * zoom;
        double x = centreX;
        // A side cover stands half the current cover's width plus one step per row from the
        // centre. Below distance 1 the offset itself scales that first stretch. Both formulas
        // agree at distance 1, so the movement has no break there.
        if (distance >= 1)
            x += (offset > 0 ? 1 : -1) * (boxWidth * TCoverFlowView::kCurrentZoom / 2 +
                                           TCoverFlowView::kHorizontalDistance * distance);
        else
            x += offset * (boxWidth * TCoverFlowView::kCurrentZoom / 2 + TCoverFlowView::kHorizontalDistance);
        byDistance.push_back({distance, {row, QRectF(x - width / 2, centreY - height / 2, width, height)}});
    }
    // Far covers first, so that nearer ones are drawn over them.
    std::stable_sort(byDistance.begin(), byDistance.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    // The order matters to the callers: the last entry is the nearest cover, which paintEvent
    // takes for the picture size and indexAt tests first.
    covers.reserve(byDistance.size());
    for (const auto& entry : byDistance)
        covers.push_back(entry.second);
    return covers;
}

// --- TThumbImageCache ---

TThumbImageCache::TThumbImageCache(int capacity, int threads, QObject* parent)
    : QObject(parent), mCapacity(std::max(1, capacity)), mPool(std::make_unique<QThreadPool>()),
      mMaxRunning(std::max(1, threads))
{
    // The pool has as many threads as decodes may run at once, so no request waits inside the
    // pool. Waiting requests stay in mQueue, where they can still be dropped.
    mPool->setMaxThreadCount(mMaxRunning);
}

TThumbImageCache::~TThumbImageCache()
{
    // The tasks hold a pointer to this cache, so the pool has to be idle before the members go.
    // Results already posted are discarded when the QObject is destroyed.
    mQueue.clear();
    mPool->waitForDone();
}

void TThumbImageCache::WaitForDecodes()
{
    // A finished thread is not yet a finished request: mRunning falls in Finished, which arrives
    // as a posted event and may start the next decode. So each turn waits for the threads, then
    // delivers the posted results, until nothing runs or waits.
    while (mRunning > 0 || !mQueue.empty()) {
        mPool->waitForDone();
        QCoreApplication::sendPostedEvents(this);
        if (mRunning > 0 && mPool->activeThreadCount() == 0)
            QCoreApplication::processEvents();
    }
}

QImage TThumbImageCache::Decode(const QString& path, QSize size)
{
    // Runs on a pool thread and therefore touches none of the cache's members. Each failure gives
    // a null image, which is stored like a picture, so a bad file is not decoded again at each
    // repaint.
    if (path.isEmpty() || size.isEmpty() || !QFileInfo(path).isFile())
        return {};
    StartImageLibrary();
    // The thumbnail keeps its proportions within the asked width and height. With VIPS_SIZE_DOWN a
    // picture smaller than that keeps its own size and is enlarged later, when it is painted.
    try {
        // Shrink-on-load: a JPEG is decoded at a fraction of its size.
        vips::VImage image = vips::VImage::thumbnail(
            path.toUtf8().constData(), size.width(),
            vips::VImage::option()->set("height", size.height())->set("size", VIPS_SIZE_DOWN));
        // The steps bring the picture to four 8-bit bands, as Format_RGBA8888 needs. The colours
        // come first, so that an opaque alpha band of 255 added to three bands makes four. Another
        // number of bands is refused below.
        if (image.interpretation() != VIPS_INTERPRETATION_sRGB)
            image = image.colourspace(VIPS_INTERPRETATION_sRGB);
        if (image.format() != VIPS_FORMAT_UCHAR)
            image = image.cast(VIPS_FORMAT_UCHAR);
        if (!image.has_alpha())
            image = image.bandjoin_const({255});
        if (image.bands() != 4)
            return {};
        std::size_t bytes = 0;
        void* memory = image.write_to_memory(&bytes);
        const int width = image.width();
        const int height = image.height();
        // QImage reads four bytes per pixel without checking the buffer, so its length is checked
        // first. g_free accepts null, so both failures can share this branch.
        if (!memory || bytes < static_cast<std::size_t>(width) * height * 4) {
            g_free(memory);
            return {};
        }
        // The image uses the buffer without copying it and calls g_free when its last copy goes,
        // so the memory must not be freed here.
        return QImage(static_cast<uchar*>(memory), width, height, width * 4, QImage::Format_RGBA8888, g_free, memory);
    } catch (const vips::VError&) {
        // The library collects its error texts in a shared buffer, which would keep growing with
        // each bad file.
        vips_error_clear();
        return {};
    }
}

// Null means the picture is not there yet: the caller draws a placeholder and paints again on
// ImageReady. An empty path gives the empty image and asks for nothing. The pointer leads into the
// cache and holds until that entry is replaced, evicted or cleared, so it is for use at once.
const QImage* TThumbImageCache::Image(int row, const QString& path, QSize size)
{
    if (path.isEmpty())
        return &mEmpty;
    // An entry of another size counts as a miss, since a path holds one picture at one size.
    if (auto found = mEntries.find(path); found != mEntries.end() && found->second.size == size) {
        // splice moves the node to the front without invalidating iterators, so the one stored in
        // the entry stays good.
        mUse.splice(mUse.begin(), mUse, found->second.use);
        return &found->second.image;
    }
    // A path waits or decodes once at a time, however many repaints ask for it meanwhile.
    if (!mAsked.contains(path)) {
        mAsked.emplace(path, row);
        mQueue.push_back({row, path, size});
        StartNext();
    }
    return nullptr;
}

// Both rows are included. A last row before the first turns the filter in StartNext off, so that
// every request is decoded.
void TThumbImageCache::SetWantedRows(int first, int last)
{
    mFirstWanted = first;
    mLastWanted = last;
}

void TThumbImageCache::StartNext()
{
    while (mRunning < mMaxRunning && !mQueue.empty()) {
        // The latest request first: it is what the user looks at now.
        TRequest request = std::move(mQueue.back());
        mQueue.pop_back();
        if (mLastWanted >= mFirstWanted && (request.row < mFirstWanted || request.row > mLastWanted)) {
            // A dropped request is also forgotten in mAsked. Otherwise the path would count as
            // under way, and its row would stay a placeholder when scrolled back into view.
            mAsked.erase(request.path);
            continue;
        }
        // Counted here and not in the task, so that mRunning is changed on the cache's own thread
        // alone.
        ++mRunning;
        const quint64 generation = mGeneration;
        // The task works on copies of the request and the generation. Its result comes back by a
        // queued call, so Finished runs on the cache's thread and the maps and lists need no lock.
        mPool->start([this, request, generation] {
            const QImage image = Decode(request.path, request.size);
            QMetaObject::invokeMethod(
                this, [this, request, image, generation] { Finished(request.row, request.path, request.size, image, generation); },
                Qt::QueuedConnection);
        });
    }
}

void TThumbImageCache::Finished(int row, const QString& path, QSize size, const QImage& image, quint64 generation)
{
    // The slot is free whether or not the result is still wanted, so this comes before the
    // generation check.
    --mRunning;
    // A result from before the last Clear is dropped. Its path stays in mAsked, because an entry
    // there now belongs to a newer request for the same path.
    if (generation == mGeneration) {
        mAsked.erase(path);
        Put(path, size, image);
        // Emitted after Put, so that a repaint caused by the signal finds the picture.
        emit ImageReady(row);
    }
    StartNext();
}

void TThumbImageCache::Put(const QString& path, QSize size, const QImage& image)
{
    // emplace does not replace an existing key, so an old entry goes first, together with its node
    // in the order of use.
    if (auto found = mEntries.find(path); found != mEntries.end()) {
        mUse.erase(found->second.use);
        mEntries.erase(found);
    }
    mUse.push_front(path);
    mEntries.emplace(path, TEntry{image, size, mUse.begin()});
    // The least recently used path is at the back. The capacity is at least 1, so the entry just
    // added at the front survives.
    while (static_cast<int>(mEntries.size()) > mCapacity) {
        // The key is a reference into the list, so the map entry has to be erased before the node
        // is popped.
        mEntries.erase(mUse.back());
        mUse.pop_back();
    }
}

void TThumbImageCache::Clear()
{
    // Decodes under way cannot be stopped; the new generation makes Finished ignore their results.
    // mRunning is left alone, because each of them still reports back and lowers it.
    ++mGeneration;
    mEntries.clear();
    mUse.clear();
    mQueue.clear();
    mAsked.clear();
}

void TThumbImageCache::Invalidate(const QString& path)
{
    if (auto found = mEntries.find(path); found != mEntries.end()) {
        // The iterator to the list node is held in the entry, so the node goes before the entry.
        mUse.erase(found->second.use);
        mEntries.erase(found);
    }
}

// --- Painting helpers ---

namespace {

QString ThumbPathOf(TDataItem* item)
{
    return item ? item->SafeThumbfilePath() : QString();
}

// The picture inside the cell, kept in proportion; small ones stretched.
QRect FittedRect(const QImage& image, const QRect& box)
{
    if (image.isNull())
        return box;
    QSize size = image.size().scaled(box.size(), Qt::KeepAspectRatio);
    // Centred across the box and standing on its lower edge. bottom() is the last row inside the
    // box, hence the + 1: in a box of height 229 at y 0, a picture 200 high starts at 29 and ends
    // on row 228.
    return QRect(box.x() + (box.width() - size.width()) / 2, box.bottom() - size.height() + 1, size.width(),
                 size.height());
}

} // namespace

// --- TThumbnailDelegate ---

TThumbnailDelegate::TThumbnailDelegate(TMainViews& views, TThumbImageCache& cache, QObject* parent)
    : QStyledItemDelegate(parent), mViews(views), mCache(cache)
{
}

QSize TThumbnailDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // The 4 pixels are the margin of 2 on each side that paint leaves. tbThumbSizeChange sets the
    // grid from the same sum, so the two have to change together.
    return QSize(mGeometry.width + 4, mGeometry.height + 4 + mGeometry.rowGap);
}

void TThumbnailDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!mViews.ListValid())
        return;
    // The cast is unchecked: the delegate fits a view that shows a TCurrentListModel directly, not
    // through a proxy.
    const auto* model = static_cast<const TCurrentListModel*>(index.model());
    TDataItem* item = model->ItemAt(index.row());
    const QRect box = QRect(option.rect.x() + 2, option.rect.y() + 2, mGeometry.width, mGeometry.height);
    const QImage* image = mCache.Image(index.row(), ThumbPathOf(item), QSize(mGeometry.width, mGeometry.height));
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, mGeometry.filter);
    // Without a picture the marks below go around the whole cell.
    QRect imageRect = box;
    if (image && !image->isNull()) {
        imageRect = FittedRect(*image, box);
        painter->drawImage(imageRect, *image);
    } else {
        // The placeholder: an empty frame while loading or without a file.
        painter->setPen(option.palette.color(QPalette::Mid));
        // A rectangle drawn with a thin pen covers one pixel more than its width and height, so it
        // is made one smaller to stay inside the cell.
        painter->drawRect(box.adjusted(0, 0, -1, -1));
    }
    const bool selected = option.state & QStyle::State_Selected;
    // The selection mark takes precedence over the hover tint. Both lay white at 77 of 255, about
    // 30 per cent, over the picture.
    if (selected) {
        QPolygon mark;
        mark << QPoint(imageRect.left() + 2, imageRect.top() + 2) << QPoint(imageRect.right() - 1, imageRect.top() + 2)
             << QPoint(imageRect.right() - 1, imageRect.bottom() - 1)
             << QPoint(imageRect.left() + 2, imageRect.bottom() - 1);
        painter->setPen(QPen(option.palette.color(QPalette::Highlight), 5));
        painter->setBrush(QColor(255, 255, 255, 77));
        painter->drawPolygon(mark);
    } else if (index.row() == mHoverRow) {
        painter->fillRect(imageRect.adjusted(0, 0, 1, 1), QColor(255, 255, 255, 77));
    }
    painter->restore();
}

// --- TCoverFlowView ---

TCoverFlowView::TCoverFlowView(QWidget* parent) : QListView(parent)
{
    setFlow(QListView::LeftToRight);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The scroll bar stands for the row in the middle, one step per cover, not for pixels.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette dark = palette();
    dark.setColor(QPalette::Base, Qt::black);
    setPalette(dark);
    mAnimation = new QVariantAnimation(this);
    mAnimation->setDuration(250);
    mAnimation->setEasingCurve(QEasingCurve::OutCubic);
    // The animation moves mPosition through the fractions between two rows, and each value
    // repaints the covers there.
    connect(mAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        mPosition = value.toDouble();
        viewport()->update();
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Dragging the bar makes its row the current one, and currentChanged then lets the flow
        // follow. Values that match the position already, or that come while the flow moves, are
        // ignored.
        if (value != qRound(mPosition) && model() && !mAnimation->state())
            setCurrentIndex(model()->index(std::min(value, RowCount() - 1), 0));
    });
}

TCoverFlowView::~TCoverFlowView() = default;

void TCoverFlowView::SetCovers(TMainViews* views, TThumbImageCache* cache)
{
    mViews = views;
    mCache = cache;
    connect(cache, &TThumbImageCache::ImageReady, viewport(), qOverload<>(&QWidget::update));
    // Drops the row's scaled copy so that the new picture is scaled at the next paint. update()
    // just schedules that paint, so it does not matter that its connection is made first.
    connect(cache, &TThumbImageCache::ImageReady, this, [this](int row) { mScaled.erase(row); });
}

int TCoverFlowView::RowCount() const
{
    return model() ? model()->rowCount() : 0;
}

bool TCoverFlowView::Animating() const
{
    return mAnimation->state() == QAbstractAnimation::Running;
}

void TCoverFlowView::FlowTo(int row, bool animated)
{
    if (RowCount() == 0)
        return;
    row = std::clamp(row, 0, RowCount() - 1);
    // Stopping leaves mPosition where it is, so a new target during a movement is approached from
    // the place reached, without a jump.
    mAnimation->stop();
    // A hidden view has nothing to animate and goes to the row at once.
    if (!animated || !isVisible()) {
        mPosition = row;
        viewport()->update();
    } else {
        mAnimation->setStartValue(mPosition);
        mAnimation->setEndValue(static_cast<double>(row));
        mAnimation->start();
    }
    // With its signal on, the bar would set the current index again from here.
    QSignalBlocker block(horizontalScrollBar());
    horizontalScrollBar()->setValue(row);
}

void TCoverFlowView::doItemsLayout()
{
    // The covers are placed by the flow's own geometry; no layout of every row.
    QAbstractItemView::doItemsLayout();
}

void TCoverFlowView::reset()
{
    // Other items stand at the same rows now.
    mScaled.clear();
    // Rows start at 0, so -1 matches no position and the next paint starts a new set of scaled
    // copies.
    mScaledPosition = -1;
    QListView::reset();
}

void TCoverFlowView::rowsInserted(const QModelIndex&, int, int)
{
    // The scaled copies are kept by row number, and rows that come in can shift the items under
    // those numbers. The scroll range is taken anew from the row count as well.
    mScaled.clear();
    updateGeometries();
    viewport()->update();
}

void TCoverFlowView::updateGeometries()
{
    // A shorter range can move the bar's value, which would otherwise change the current item.
    QSignalBlocker block(horizontalScrollBar());
    horizontalScrollBar()->setRange(0, std::max(0, RowCount() - 1));
    horizontalScrollBar()->setPageStep(1);
    QAbstractItemView::updateGeometries();
}

void TCoverFlowView::resizeEvent(QResizeEvent* event)
{
    QAbstractItemView::resizeEvent(event);
    updateGeometries();
}

QModelIndex TCoverFlowView::indexAt(const QPoint& point) const
{
    const auto covers = CoverFlowLayout(mPosition, RowCount(), viewport()->size());
    // Covers overlap and the nearest is drawn last, so searching from the back finds the one on
    // top.
    for (auto cover = covers.rbegin(); cover != covers.rend(); ++cover)
        if (cover->rect.contains(point))
            return model()->index(cover->row, 0);
    return {};
}

QRect TCoverFlowView::visualRect(const QModelIndex& index) const
{
    if (!index.isValid())
        return {};
    for (const auto& cover : CoverFlowLayout(mPosition, RowCount(), viewport()->size()))
        if (cover.row == index.row())
            return cover.rect.toAlignedRect();
    // A row too far from the current cover has no place in the layout and gets an empty rectangle.
    return {};
}

void TCoverFlowView::scrollTo(const QModelIndex& index, ScrollHint)
{
    // The hint is not used, since the flow brings the row to the middle in each case.
    if (index.isValid())
        FlowTo(index.row());
}

void TCoverFlowView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QAbstractItemView::currentChanged(current, previous);
    if (current.isValid())
        FlowTo(current.row());
}

QModelIndex TCoverFlowView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
{
    const int row = currentIndex().isValid() ? currentIndex().row() : 0;
    auto* list = qobject_cast<TCurrentListModel*>(model());
    switch (cursorAction) {
    case MoveLeft:
    case MovePrevious:
    case MoveUp:
        return model()->index(std::max(0, row - 1), 0);
    case MoveRight:
    case MoveNext:
    case MoveDown:
        // The row is asked of the list before the limit below is taken. Otherwise the cursor would
        // stop at the last row fetched so far, though the list has more.
        if (list)
            list->EnsureRow(row + 1);
        return model()->index(std::min(RowCount() - 1, row + 1), 0);
    case MoveHome:
        return model()->index(0, 0);
    case MoveEnd:
        // The rest of the rows is fetched first, so that End reaches the last item and not the
        // last one fetched.
        while (model()->canFetchMore({}))
            model()->fetchMore({});
        return model()->index(RowCount() - 1, 0);
    case MovePageUp:
        return model()->index(std::max(0, row - 10), 0);
    case MovePageDown:
        if (list)
            list->EnsureRow(row + 10);
        return model()->index(std::min(RowCount() - 1, row + 10), 0);
    }
    return currentIndex();
}

void TCoverFlowView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags)
{
    // One cover is selected, the topmost at the centre of the rectangle, so dragging a rectangle
    // does not collect several.
    const QModelIndex index = indexAt(rect.center());
    if (index.isValid())
        selectionModel()->select(index, flags);
}

void TCoverFlowView::wheelEvent(QWheelEvent* event)
{
    // A wheel notch is 120 units, and sideways movement counts when there is none up or down.
    // Smaller movements divide to 0 and are passed on to the parent.
    const int notches = event->angleDelta().y() != 0 ? event->angleDelta().y() / 120 : event->angleDelta().x() / 120;
    if (notches == 0 || RowCount() == 0) {
        event->ignore();
        return;
    }
    // Turning the wheel up goes back: one notch up at position 7 leads to row 6. It counts from
    // the position shown, which during a movement differs from the current row.
    const int row = std::clamp(qRound(mPosition) - notches, 0, RowCount() - 1);
    if (auto* list = qobject_cast<TCurrentListModel*>(model()))
        list->EnsureRow(row);
    setCurrentIndex(model()->index(row, 0));
    event->accept();
}

void TCoverFlowView::keyPressEvent(QKeyEvent* event)
{
    // Goes past QListView, so that keys are handled by the base class and by this view's own
    // moveCursor.
    QAbstractItemView::keyPressEvent(event);
}

QString TCoverFlowView::BottomText(int) const
{
    // The window's fill gives its covers no bottom text.
    return {};
}

void TCoverFlowView::PaintText(int posY, QPainter& painter) const
{
    const int current = currentIndex().isValid() ? currentIndex().row() : -1;
    if (current < 0 || current >= RowCount())
        return;
    const QString text = BottomText(current);
    if (text.isEmpty())
        return;
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(18);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // posY is the top of the text, while drawText takes the baseline, so the ascent is added.
    painter.drawText(QPoint(5, posY + painter.fontMetrics().ascent()), text);
}

void TCoverFlowView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), Qt::black);
    if (!mViews || !mViews->ListValid() || !mCache || RowCount() == 0)
        return;
    auto* list = qobject_cast<TCurrentListModel*>(model());
    const auto covers = CoverFlowLayout(mPosition, RowCount(), viewport()->size());
    if (covers.empty())
        return;
    // The pictures are asked at the size of the current cover's box.
    const QSize box = covers.back().rect.size().toSize();
    // The covers come ordered by distance, so their lowest and highest rows have to be searched
    // for.
    int first = covers.front().row, last = covers.front().row;
    for (const auto& cover : covers) {
        first = std::min(first, cover.row);
        last = std::max(last, cover.row);
    }
    // Set before the pictures are asked for, so that waiting requests for covers already passed
    // are dropped.
    mCache->SetWantedRows(first, last);
    // While the flow moves every frame scales the covers anew: plainly, so
    // that a frame stays short. At rest each cover is scaled smoothly once
    // and then only copied.
    const bool moving = Animating();
    // The scaled copies fit one position and one view size; a change of either makes them useless.
    if (moving || mScaledPosition != mPosition || mScaledSize != viewport()->size()) {
        mScaled.clear();
        mScaledPosition = mPosition;
        mScaledSize = viewport()->size();
    }
    const QItemSelectionModel* selection = selectionModel();
    for (const auto& cover : covers) {
        TDataItem* item = list ? list->ItemAt(cover.row) : nullptr;
        const QImage* image = mCache->Image(cover.row, ThumbPathOf(item), box);
        QRectF target = cover.rect;
        if (image && !image->isNull()) {
            // As with the thumbnails, the picture keeps its proportions, is centred and stands on
            // the lower edge of its box.
            const QSizeF fitted = QSizeF(image->size()).scaled(target.size(), Qt::KeepAspectRatio);
            target = QRectF(target.center().x() - fitted.width() / 2, target.bottom() - fitted.height(),
                            fitted.width(), fitted.height());
            if (moving) {
                painter.drawImage(target, *image);
            } else {
                // A row met for the first time gets a null image here, whose size differs from the
                // target, so it is scaled once and reused by later paints.
                QImage& scaled = mScaled[cover.row];
                if (scaled.size() != target.size().toSize())
                    scaled = image->scaled(target.size().toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                painter.drawImage(target.topLeft(), scaled);
            }
        } else {
            painter.setPen(QColor(60, 60, 60));
            painter.drawRect(target);
        }
        // Drawn around the target, which is the fitted picture when there is one and the whole box
        // otherwise.
        if (selection && selection->isSelected(model()->index(cover.row, 0))) {
            painter.setPen(QPen(palette().color(QPalette::Highlight), 3));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(target);
        }
    }
    PaintText(10, painter);
}

// --- TThumbnailViews ---

TThumbnailViews::TThumbnailViews(TMainViews& views) : QObject(&views), mViews(views)
{
    // Without preferences one decoding thread is used. With the option on it is half the
    // processor's threads but at least 2: 8 give 4.
    const bool multi = Prefs && Prefs->MultiThreadedThumbnailViewer();
    const int threads = multi ? std::max(2, QThread::idealThreadCount() / 2) : 1;
    // Each view has its own cache because an entry holds one size per path. In a shared one the
    // two views would keep replacing each other's pictures.
    mThumbCache = std::make_unique<TThumbImageCache>(300, threads);
    mCoverCache = std::make_unique<TThumbImageCache>(50, threads);

    QListView* view = mViews.tnView;
    // A wrapped list rather than the icon mode: the icon mode keeps an
    // object per item and lays all of them out again whenever rows come in,
    // which held the thread longer the further the list was scrolled.
    view->setViewMode(QListView::ListMode);
    view->setFlow(QListView::LeftToRight);
    view->setWrapping(true);
    view->setUniformItemSizes(true);
    view->setResizeMode(QListView::Adjust);
    view->setMovement(QListView::Static);
    // Without tracking, mouse moves arrive just while a button is held, and the hover mark would
    // not follow the pointer.
    view->setMouseTracking(true);
    view->setSpacing(0);
    mDelegate = new TThumbnailDelegate(mViews, *mThumbCache, view);
    view->setItemDelegate(mDelegate);
    // Mouse and wheel events come to the viewport, resizes are watched on the view itself, so the
    // filter is installed on both.
    view->viewport()->installEventFilter(this);
    view->installEventFilter(this);
    connect(mThumbCache.get(), &TThumbImageCache::ImageReady, this, [this](int row) {
        QListView* thumbs = mViews.tnView;
        // The picture may arrive after the list has become shorter, so the row is checked before
        // its cell is repainted.
        if (QAbstractItemModel* model = thumbs->model(); model && row < model->rowCount())
            thumbs->viewport()->update(thumbs->visualRect(model->index(row, 0)));
    });
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        UpdateWantedRows();
        // The shelf look follows the rows (tnViewViewChange).
        if (mViews.Hooks().UpdateShelfWallpaper)
            mViews.Hooks().UpdateShelfWallpaper();
    });
    connect(mViews.ImagesModel(), &QAbstractItemModel::modelReset, this, [this] {
        mThumbCache->Clear();
        mCoverCache->Clear();
        // The hovered row number belongs to another item after a reset.
        mDelegate->SetHoverRow(-1);
        // This is connected before the cover flow is made, so it may still be null here.
        if (mCoverFlow)
            mCoverFlow->FlowTo(0, false);
        // All rows at once, after the views took the reset: the wrapped list
        // lays every row out again whenever rows come in, so rows fetched
        // batch by batch while scrolling cost a relayout each.
        // Only for a picture view in front: every rebuild resets the model.
        if (mViews.mCurrentView == TMainViews::vThumbnails || mViews.mCurrentView == TMainViews::vCoverFlow)
            QMetaObject::invokeMethod(this, [this] { FetchAllRows(); }, Qt::QueuedConnection);
    });

    // The cover flow takes the place of the plain view the views made.
    QListView* old = mViews.tnCoverFlow;
    mCoverFlow = new TCoverFlowView(mViews.pnViews);
    mCoverFlow->setObjectName(QStringLiteral("tnCoverFlow"));
    mCoverFlow->setModel(mViews.ImagesModel());
    mCoverFlow->SetCovers(&mViews, mCoverCache.get());
    mCoverFlow->viewport()->installEventFilter(this);
    mCoverFlow->installEventFilter(this);
    // The new view is inserted at the old one's index before the old one is removed, so the page
    // numbers of the stack stay the same.
    const int place = mViews.pnViews->indexOf(old);
    mViews.pnViews->insertWidget(place, mCoverFlow);
    mViews.pnViews->removeWidget(old);
    // The shared pointer is moved to the new view before the old one is deleted, so it does not
    // point at a deleted widget.
    mViews.tnCoverFlow = mCoverFlow;
    delete old;

    tbThumbSizeChange(10);
}

TThumbnailViews::~TThumbnailViews() = default;

void TThumbnailViews::FetchAllRows()
{
    // The call was queued, and the user may have gone to another view in the meantime; fetching
    // every row would then be wasted.
    if (mViews.mCurrentView != TMainViews::vThumbnails && mViews.mCurrentView != TMainViews::vCoverFlow)
        return;
    TCurrentListModel* model = mViews.ImagesModel();
    if (model->canFetchMore({}))
        model->EnsureRow(mViews.mCurrentList->Count() - 1);
    UpdateWantedRows();
}

void TThumbnailViews::UpdateWantedRows()
{
    QListView* view = mViews.tnView;
    QAbstractItemModel* model = view->model();
    if (!model || model->rowCount() == 0)
        return;
    const QRect area = view->viewport()->rect();
    QModelIndex top = view->indexAt(area.topLeft() + QPoint(1, 1));
    QModelIndex bottom = view->indexAt(QPoint(area.right() - 1, area.bottom() - 1));
    const int first = top.isValid() ? top.row() : 0;
    // The lower right corner is empty when the last line is not full or the cells leave a strip at
    // the edge. Then 200 rows after the first are taken instead.
    const int last = bottom.isValid() ? bottom.row() : std::min(model->rowCount() - 1, first + 200);
    // With rows 40 to 59 on screen a page is 20 rows, so 20 to 79 are wanted. The upper end may
    // lie past the last row, since it serves as a limit for requests alone.
    const int page = std::max(1, last - first + 1);
    // The screen and one more each way: what scrolling shows next.
    mThumbCache->SetWantedRows(std::max(0, first - page), last + page);
}

void TThumbnailViews::tbThumbSizeChange(int position)
{
    position = std::clamp(position, kMinSize, kMaxSize);
    if (position == mLastThumbSizePosition)
        return;
    QListView* view = mViews.tnView;
    const QModelIndexList selected = view->selectionModel() ? view->selectionModel()->selectedIndexes() : QModelIndexList{};
    // Remembered so that a selected item is still in view once the cells have another size.
    const QModelIndex first = selected.isEmpty() ? QModelIndex() : selected.front();
    // Keeps the view from painting with the new cells and the old layout while the steps below
    // run.
    view->setUpdatesEnabled(false);
    // Scaling 1000 gives the factor to three decimals: 1500 means 1.5.
    const double dpiScale = ScaleByDPI(1000) / 1000.0;
    const TThumbGeometry geometry = ThumbnailGeometry(position, mViews.ThumbRatio(), dpiScale);
    mDelegate->SetGeometry(geometry);
    view->setGridSize(QSize(geometry.width + 4, geometry.height + 4 + geometry.rowGap));
    view->setIconSize(QSize(geometry.width, geometry.height));
    // The pictures have the old size. Clearing also forgets the requests under way, which would
    // otherwise keep the same paths from being asked at the new size.
    mThumbCache->Clear();
    // Laid out now rather than later, because visualRect below has to give the new places.
    view->doItemsLayout();
    if (first.isValid() && !view->viewport()->rect().contains(view->visualRect(first)))
        view->scrollTo(first, QAbstractItemView::PositionAtTop);
    mLastThumbSizePosition = position;
    if (mViews.Hooks().ThumbSizeLimits)
        mViews.Hooks().ThumbSizeLimits(CanIncrease(), CanDecrease());
    if (mViews.Hooks().UpdateShelfWallpaper)
        mViews.Hooks().UpdateShelfWallpaper();
    view->setUpdatesEnabled(true);
    UpdateWantedRows();
    view->viewport()->update();
}

bool TThumbnailViews::tnViewMouseWheel(int delta, Qt::KeyboardModifiers modifiers)
{
    // Without Ctrl the event goes on and the list scrolls. With it, each event changes the size by
    // one step, however large its delta, and is used up so that the list stays where it is.
    if (!(modifiers & Qt::ControlModifier) || delta == 0)
        return false;
    tbThumbSizeChange(mLastThumbSizePosition + (delta > 0 ? 1 : -1));
    return true;
}

void TThumbnailViews::tnViewMouseMove(const QPoint& viewportPos)
{
    QListView* view = mViews.tnView;
    const QModelIndex index = view->indexAt(viewportPos);
    const int old = mDelegate->HoverRow();
    const bool selected = index.isValid() && view->selectionModel()->isSelected(index);
    // A selected cell counts as not hovered: its own mark takes precedence, and it shows no tool
    // tip of its own.
    const int row = index.isValid() && !selected ? index.row() : -1;
    // Most moves stay within one cell, and stopping here saves the repaints and the tool tip
    // change.
    if (row == old)
        return;
    mDelegate->SetHoverRow(row);
    QAbstractItemModel* model = view->model();
    // The row hovered before may lie past the end if the list has become shorter since.
    if (old >= 0 && old < model->rowCount())
        view->viewport()->update(view->visualRect(model->index(old, 0)));
    if (row >= 0) {
        view->viewport()->update(view->visualRect(index));
        auto* list = static_cast<TCurrentListModel*>(model);
        TDataItem* item = list->ItemAt(row);
        view->setToolTip(item ? item->DisplayString() : QString());
    } else {
        view->setToolTip(QString());
        QToolTip::hideText();
    }
}

void TThumbnailViews::ThumbViewMouseDown(QAbstractItemView* view, const QPoint& viewportPos, Qt::MouseButton button,
                                         Qt::KeyboardModifiers modifiers, const QPoint& globalPos)
{
    const QModelIndex index = view->indexAt(viewportPos);
    // Read before the selection changes, because both the right-click rule and the updates below
    // depend on the state before the press.
    const bool wasSelected = index.isValid() && view->selectionModel()->isSelected(index);
    // A right click on an unselected item selects it alone. On a selected one the whole selection
    // stays, so that the menu can act on all of it. With Shift or Ctrl held the selection is left
    // as it is.
    if (button == Qt::RightButton && !(modifiers & (Qt::ShiftModifier | Qt::ControlModifier)) && index.isValid() &&
        !wasSelected)
        view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    view->setFocus();
    if (!wasSelected) {
        if (mViews.Hooks().UpdateInterface)
            mViews.Hooks().UpdateInterface();
        if (mViews.Hooks().UpdateSelectionStatus)
            mViews.Hooks().UpdateSelectionStatus();
    }
    // The menu comes last, when the selection and the interface already match the clicked item.
    if (button == Qt::RightButton && mViews.Hooks().ShowThumbMenu)
        mViews.Hooks().ShowThumbMenu(globalPos);
}

// True means the key is used up and the view does not see it; that holds even when there is no
// parent to go to or nothing selected to edit.
bool TThumbnailViews::tnCoverFlowKeyDown(int key)
{
    switch (key) {
    case Qt::Key_Backspace: {
        QTreeView* list = mViews.tlMain;
        const QModelIndex parent = list->currentIndex().parent();
        // Going up works through the main tree: its current row moves to the parent, while a
        // top-level row stays.
        if (parent.isValid())
            list->selectionModel()->setCurrentIndex(parent,
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (mCoverFlow->selectionModel()->hasSelection() && mViews.Hooks().EditItem)
            mViews.Hooks().EditItem();
        return true;
    case Qt::Key_Delete:
        if (mViews.Hooks().RemoveItem)
            mViews.Hooks().RemoveItem();
        return true;
    default:
        return false;
    }
}

void TThumbnailViews::RefreshItemThumb(TDataItem* item)
{
    if (!item)
        return;
    const QString path = item->SafeThumbfilePath();
    // The picture file may have changed under the same path, so the stored copies go from both
    // caches and the repaints below ask for it again.
    mThumbCache->Invalidate(path);
    mCoverCache->Invalidate(path);
    const int row = mViews.mCurrentList->IndexOf(item);
    QListView* view = mViews.tnView;
    // The item may be missing from the list, or stand at a row the model has not fetched yet.
    if (row >= 0 && row < view->model()->rowCount())
        view->viewport()->update(view->visualRect(view->model()->index(row, 0)));
    mCoverFlow->viewport()->update();
}

void TThumbnailViews::ReloadAll()
{
    // The caches are emptied before the repaints, which then request the visible pictures from
    // their files again.
    mThumbCache->Clear();
    mCoverCache->Clear();
    mViews.tnView->viewport()->update();
    mCoverFlow->viewport()->update();
}

bool TThumbnailViews::eventFilter(QObject* watched, QEvent* event)
{
    QListView* thumbs = mViews.tnView;
    const bool thumbViewport = watched == thumbs->viewport();
    const bool flowViewport = watched == mCoverFlow->viewport();
    switch (event->type()) {
    case QEvent::Wheel:
        if (thumbViewport) {
            auto* wheel = static_cast<QWheelEvent*>(event);
            // The result decides whether the list scrolls too: true for a change of size, false
            // for plain scrolling.
            return tnViewMouseWheel(wheel->angleDelta().y(), wheel->modifiers());
        }
        return false;
    case QEvent::MouseMove:
        if (thumbViewport)
            tnViewMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
        return false;
    case QEvent::Leave:
        // A point outside every cell clears the hover mark and the tool tip when the pointer
        // leaves.
        if (thumbViewport)
            tnViewMouseMove(QPoint(-1, -1));
        return false;
    case QEvent::MouseButtonPress:
        if (thumbViewport || flowViewport) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // The right button is handled here and used up, so that the view's own press handling
            // does not change a multiple selection before the menu opens. Other buttons go on to
            // the view.
            if (mouse->button() == Qt::RightButton) {
                ThumbViewMouseDown(thumbViewport ? static_cast<QAbstractItemView*>(thumbs) : mCoverFlow,
                                   mouse->position().toPoint(), mouse->button(), mouse->modifiers(),
                                   mouse->globalPosition().toPoint());
                return true;
            }
        }
        return false;
    case QEvent::MouseButtonDblClick:
        // A double click with nothing selected is left to the view. Otherwise it edits and is used
        // up, so the view does not act on it as well.
        if ((thumbViewport && thumbs->selectionModel()->hasSelection()) ||
            (flowViewport && mCoverFlow->selectionModel()->hasSelection())) {
            if (mViews.Hooks().EditItem)
                mViews.Hooks().EditItem();
            return true;
        }
        return false;
    case QEvent::KeyPress:
        if (watched == mCoverFlow)
            return tnCoverFlowKeyDown(static_cast<QKeyEvent*>(event)->key());
        return false;
    case QEvent::Resize:
        // A new size shows more or fewer rows without scrolling, so the wanted rows are worked out
        // again.
        if (watched == thumbs)
            UpdateWantedRows();
        return false;
    default:
        return false;
    }
}
