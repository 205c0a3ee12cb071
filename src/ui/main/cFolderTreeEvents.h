#pragma once
// How the folder tree answers the user: folder captions with count bars
// behind them, complete series bold and blue, the keys, the folder menu and
// drops of items on folders; and the collection-status filter's table.
#include <QColor>
#include <QObject>
#include <QStyledItemDelegate>
#include <QString>

class TMainViews;
class TcxProviderRecordHandle;

// --- Rules, free of widgets ---

// The width of a folder's count bar in the bar area: rounded up; none when
// the parent's largest child count is 0.
int CountBarWidth(int areaWidth, int refCount, int maxRefCount);
// The bar colour of a row (by the parity of its index) in a dark or light
// skin, darker when selected.
QColor CountBarColour(int rowIndex, bool dark, bool selected);
// Whether a folder gets a count bar: bars on, caption column, below the top
// level, not the none folder, and a parent whose largest child counts.
bool FolderGetsCountBar(bool barsOn, int column, int level, bool noneFolder, int parentMaxRefCount);
// The image of a node of the folder tree (2 by default, 4 for the root).
int TreeNodeImageIndex(const TcxProviderRecordHandle* handle, bool isRoot);

// The collection-status filter: index 0..8 to the statuses that pass (bit n
// for status n), and the name of its command.
inline constexpr int kCollectionStatusFilterCount = 9;
quint8 CollectionStatusFilterMask(int index);
QString CollectionStatusActionName(int index);
// The command whose image the status submenu shows ("" for index 0, whose
// image is the shared image 81).
QString CollectionStatusCommandName(int index);

// --- The folder tree's painter ---
class TFolderTreeDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TFolderTreeDelegate(TMainViews& views, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Rows tall enough for capital letters with accents ("É", "Å").
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The bar rectangle of a cell, empty when the cell gets none.
    QRect BarRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;

private:
    TMainViews& mViews;
};

// --- The events of tvMain ---
class TFolderTreeEvents : public QObject {
    Q_OBJECT
public:
    explicit TFolderTreeEvents(TMainViews& views);
    // True when the key was handled.
    bool tvMainKeyDown(int key);
    // A right release over the tree: the folder menu for one selected folder.
    void tvMainMouseUp(const QPoint& globalPos);

    static constexpr const char* kItemsMimeType = "application/x-inkvault-items";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TMainViews& mViews;
};
