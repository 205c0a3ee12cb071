#pragma once
// The thumbnails and the cover flow: the current list as cover pictures.
// Pictures are decoded off the graphical thread, scaled on load, only for
// the items on screen and near it, and kept in a least-recently-used cache
// per view; the selection and hover marks are painted over them.
#include <QImage>
#include <QListView>
#include <QObject>
#include <QStyledItemDelegate>
#include <deque>
#include <list>
#include <memory>
#include <unordered_map>

class QThreadPool;
class QVariantAnimation;
class TMainViews;
class TDataItem;

// --- Rules, free of widgets ---

struct TThumbGeometry {
    int width = 0;
    int height = 0;
    // Smooth scaling; off for the smallest sizes.
    bool filter = true;
    int shadowRadius = 0;
    // The gap under each row of thumbnails.
    int rowGap = 0;
};
// The thumbnails at slider position 1..20, for the cover's height over its
// width and the screen's DPI over 96.
TThumbGeometry ThumbnailGeometry(int position, double ratio, double dpiScale);
// Whether a collection file of this version gets the thumbnail repair. A
// version of 0 is none read (a damaged file recovered as far as it went):
// nothing says its thumbnails are old.
inline constexpr int kThumbRepairVersion = 290;
inline bool NeedsThumbRepair(int fileVersion)
{
    return fileVersion > 0 && fileVersion < kThumbRepairVersion;
}
// The rectangles of the cover flow: the covers around the current position
// (fractional while it moves) in a view of the size. Each entry: the row and
// its rectangle, back to front, the current cover last.
struct TCoverFlowCover {
    int row;
    QRectF rect;
};
std::vector<TCoverFlowCover> CoverFlowLayout(double position, int count, QSize view);

// --- Pictures, decoded on a pool of threads ---
class TThumbImageCache : public QObject {
    Q_OBJECT
public:
    // capacity pictures are kept; threads decode at most at once.
    TThumbImageCache(int capacity, int threads, QObject* parent = nullptr);
    ~TThumbImageCache() override;

    // The picture of the file at the size, or nil while it is decoded (it
    // is asked for then; ImageReady tells when it came). A file that does
    // not exist answers an empty picture at once.
    const QImage* Image(int row, const QString& path, QSize size);
    // The rows on screen and near it; requests for other rows are dropped.
    void SetWantedRows(int first, int last);
    // Forgets every picture (a new list, another size, new files).
    void Clear();
    // Forgets the one file's picture (its thumbnail was made again).
    void Invalidate(const QString& path);
    int Count() const { return static_cast<int>(mEntries.size()); }
    int Capacity() const { return mCapacity; }
    int Queued() const { return static_cast<int>(mQueue.size()); }
    int Running() const { return mRunning; }
    // Decodes the file scaled to fit the size (never enlarged); null when
    // missing or unreadable. Any thread.
    static QImage Decode(const QString& path, QSize size);
    // Blocks until every decode under way is done (tests, benchmarks).
    void WaitForDecodes();

signals:
    void ImageReady(int row);

private:
    struct TRequest {
        int row;
        QString path;
        QSize size;
    };
    struct TEntry {
        QImage image;
        QSize size;
        std::list<QString>::iterator use;
    };
    void StartNext();
    void Finished(int row, const QString& path, QSize size, const QImage& image, quint64 generation);
    void Put(const QString& path, QSize size, const QImage& image);

    int mCapacity;
    std::unique_ptr<QThreadPool> mPool;
    int mRunning = 0;
    int mMaxRunning;
    std::list<QString> mUse; // most recent first
    std::unordered_map<QString, TEntry> mEntries;
    std::deque<TRequest> mQueue;
    std::unordered_map<QString, int> mAsked;
    int mFirstWanted = 0;
    int mLastWanted = -1;
    quint64 mGeneration = 0;
    QImage mEmpty;
};

// --- The thumbnail view's painter ---
class TThumbnailDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TThumbnailDelegate(TMainViews& views, TThumbImageCache& cache, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void SetGeometry(const TThumbGeometry& geometry) { mGeometry = geometry; }
    const TThumbGeometry& Geometry() const { return mGeometry; }
    int HoverRow() const { return mHoverRow; }
    void SetHoverRow(int row) { mHoverRow = row; }

private:
    TMainViews& mViews;
    TThumbImageCache& mCache;
    TThumbGeometry mGeometry;
    int mHoverRow = -1;
};

// --- The cover flow ---
class TCoverFlowView : public QListView {
    Q_OBJECT
public:
    explicit TCoverFlowView(QWidget* parent = nullptr);
    ~TCoverFlowView() override;
    void SetCovers(TMainViews* views, TThumbImageCache* cache);
    // The animated position (a row, fractional while it moves).
    double Position() const { return mPosition; }
    // Moves to the row with the animation (at once when not animated).
    void FlowTo(int row, bool animated = true);
    bool Animating() const;
    // The caption of the current cover (the item's bottom text; the
    // window's fill gives none).
    QString BottomText(int row) const;
    // Draws the caption at (5, posY) when there is a current cover.
    void PaintText(int posY, QPainter& painter) const;
    // Horizontal distance between side covers and the share of the view a
    // cover's box takes.
    static constexpr int kHorizontalDistance = 60;
    static constexpr double kWidthShare = 0.30;
    static constexpr double kHeightShare = 0.90;
    static constexpr double kCurrentZoom = 0.90;

    QModelIndex indexAt(const QPoint& point) const override;
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void doItemsLayout() override;
    void reset() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override { return 0; }
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) override;
    QRegion visualRegionForSelection(const QItemSelection&) const override { return QRegion(viewport()->rect()); }
    void updateGeometries() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int RowCount() const;
    TMainViews* mViews = nullptr;
    TThumbImageCache* mCache = nullptr;
    double mPosition = 0;
    QVariantAnimation* mAnimation = nullptr;
    // The covers at rest, scaled to their places (see paintEvent).
    std::unordered_map<int, QImage> mScaled;
    double mScaledPosition = -1;
    QSize mScaledSize;
};

// --- The thumbnail view and cover flow events ---
class TThumbnailViews : public QObject {
    Q_OBJECT
public:
    explicit TThumbnailViews(TMainViews& views);
    ~TThumbnailViews() override;

    TThumbImageCache& ThumbCache() { return *mThumbCache; }
    TThumbImageCache& CoverCache() { return *mCoverCache; }
    TThumbnailDelegate* Delegate() const { return mDelegate; }
    TCoverFlowView* CoverFlow() const { return mCoverFlow; }

    // The slider's range and the position last applied.
    static constexpr int kMinSize = 1;
    static constexpr int kMaxSize = 20;
    int LastThumbSizePosition() const { return mLastThumbSizePosition; }
    void tbThumbSizeChange(int position);
    // Ctrl+wheel changes the size (true: handled); the wheel alone scrolls.
    bool tnViewMouseWheel(int delta, Qt::KeyboardModifiers modifiers);
    void tnViewMouseMove(const QPoint& viewportPos);
    // A right press on an image that is not selected selects it alone.
    void ThumbViewMouseDown(QAbstractItemView* view, const QPoint& viewportPos, Qt::MouseButton button,
                            Qt::KeyboardModifiers modifiers, const QPoint& globalPos);
    bool tnCoverFlowKeyDown(int key);
    // The item's thumbnail file was made again: its picture is read anew.
    void RefreshItemThumb(TDataItem* item);
    // Every picture is read anew (after a regeneration of many).
    void ReloadAll();
    // The sizes the slider may still go to.
    bool CanIncrease() const { return mLastThumbSizePosition < kMaxSize; }
    bool CanDecrease() const { return mLastThumbSizePosition > kMinSize; }
    // The rows on screen and a screen more each way.
    void UpdateWantedRows();
    // Every row of the current list in the picture views' model.
    void FetchAllRows();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TMainViews& mViews;
    std::unique_ptr<TThumbImageCache> mThumbCache;
    std::unique_ptr<TThumbImageCache> mCoverCache;
    TThumbnailDelegate* mDelegate = nullptr;
    TCoverFlowView* mCoverFlow = nullptr;
    int mLastThumbSizePosition = 0;
};
