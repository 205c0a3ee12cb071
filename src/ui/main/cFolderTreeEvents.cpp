// The folder tree's painting, keys, menu and drops, and the table of the
// collection-status filter.
#include "ui/main/cFolderTreeEvents.h"

#include "model/cLookupItems.h"
#include "model/cRootItem.h"
#include "services/cVellorPrefs.h"
#include "ui/common/cAppSkins.h"
#include "ui/main/cMainListDataSource.h"
#include "ui/main/cMainTreeModel.h"
#include "ui/main/cMainViews.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QTreeView>
#include <array>

// --- Rules ---

int CountBarWidth(int areaWidth, int refCount, int maxRefCount)
{
    // Also keeps the division below from dividing by zero.
    if (maxRefCount <= 0 || areaWidth <= 0 || refCount <= 0)
        return 0;
    // Widened before multiplying, since width times count can exceed an int.
    const long long scaled = static_cast<long long>(areaWidth) * refCount;
    // Rounds up, so a folder with any items shows at least one pixel: width 100 with 1 of 300
    // gives (100 + 299) / 300 = 1. The result stays within the area as long as refCount is not
    // above maxRefCount.
    return static_cast<int>((scaled + maxRefCount - 1) / maxRefCount);
}

QColor CountBarColour(int rowIndex, bool dark, bool selected)
{
    // Odd rows get the slightly lighter shade in both skins. Selection brightens the bar in the
    // dark skin and darkens it in the light one.
    const bool odd = rowIndex % 2 != 0;
    if (dark) {
        if (odd)
            return selected ? QColor(76, 98, 105) : QColor(66, 83, 89);
        return selected ? QColor(73, 93, 102) : QColor(63, 79, 86);
    }
    if (odd)
        return selected ? QColor(193, 213, 220) : QColor(221, 241, 249);
    return selected ? QColor(180, 200, 208) : QColor(208, 228, 236);
}

bool FolderGetsCountBar(bool barsOn, int column, int level, bool noneFolder, int parentMaxRefCount)
{
    // The last test also guards the caller: BarRect passes 0 when there is no parent, so a true
    // answer means that the parent exists.
    return barsOn && column == 0 && level > 0 && !noneFolder && parentMaxRefCount > 0;
}

int TreeNodeImageIndex(const TcxProviderRecordHandle* handle, bool isRoot)
{
    // The root's image wins even when its handle carries an item.
    if (isRoot)
        return 4;
    if (handle && handle->Item())
        return handle->Item()->ImageIndexNormal();
    return 2;
}

namespace {

// One row of the filter table. A filter's index is its position there, so the order of the rows
// must match the indexes that callers use.
struct TStatusFilterEntry {
    const char* action;
    const char* command;
    quint8 mask;
};

// Bit n stands for collection status n (0 undefined .. 6 sold).
constexpr std::array<TStatusFilterEntry, kCollectionStatusFilterCount> kStatusFilters{{
    {"acCSAll", "", 0x7F},
    {"acCSInCollection", "cmdCSInCollection", 1 << 3},
    {"acCSNotInCollection", "cmdCSNotInCollection", 1 << 1},
    {"acCSWanted", "cmdCSWanted", 1 << 2},
    {"acCSForSale", "cmdCSForSale", 1 << 4},
    {"acCSOnOrder", "cmdCSOnOrder", 1 << 5},
    {"acCSInCollectionForSale", "cmdCSInCollectionForSale", (1 << 3) | (1 << 4)},
    {"acCSNotInCollectionWantedOnOrder", "cmdCSNotInCollectionWanted", (1 << 2) | (1 << 5)},
    {"acCSSold", "cmdCSSold", 1 << 6},
}};

bool ValidIndex(int index)
{
    return index >= 0 && index < kCollectionStatusFilterCount;
}

} // namespace

quint8 CollectionStatusFilterMask(int index)
{
    // An index outside the table falls back to the first entry, which covers all statuses: 0x7F
    // sets bits 0 to 6. A combined mask such as (1 << 3) | (1 << 4) = 24 covers statuses 3 and 4.
    return ValidIndex(index) ? kStatusFilters[static_cast<std::size_t>(index)].mask : kStatusFilters[0].mask;
}

QString CollectionStatusActionName(int index)
{
    return ValidIndex(index) ? QString::fromLatin1(kStatusFilters[static_cast<std::size_t>(index)].action) : QString();
}

QString CollectionStatusCommandName(int index)
{
    return ValidIndex(index) ? QString::fromLatin1(kStatusFilters[static_cast<std::size_t>(index)].command) : QString();
}

// --- TFolderTreeDelegate ---

TFolderTreeDelegate::TFolderTreeDelegate(TMainViews& views, QObject* parent) : QStyledItemDelegate(parent), mViews(views)
{
}

// Returns a null rectangle when the row gets no bar, which paint takes as the sign to leave the
// row to the standard drawing.
QRect TFolderTreeDelegate::BarRect(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The cast is unchecked: the tree must show a TMainTreeModel directly, with no proxy model
    // between.
    const auto* model = static_cast<const TMainTreeModel*>(index.model());
    TcxProviderRecordHandle* handle = model->HandleOf(index);
    if (!handle || !handle->Item())
        return {};
    TcxProviderRecordHandle* parent = handle->Parent();
    auto* folder = dynamic_cast<TDataItem*>(handle->Item());
    // The "none" folder is known either by its type or by its reserved id, so both are tested.
    const bool none = dynamic_cast<TLookupItemNone*>(handle->Item()) != nullptr ||
                      (folder && folder->Id() == kLookupNoneID);
    const bool barsOn = Prefs && Prefs->ShowBarChartFolderPanel();
    // Level 0 is the collection node; its children are the top folders.
    const int level = index.parent().isValid() ? 1 : 0;
    if (!FolderGetsCountBar(barsOn, index.column(), level, none, parent ? parent->MaxRefCountChild() : 0))
        return {};
    // The margins come off before scaling: a row 104 wide leaves 100, and 25 items against a
    // largest sibling of 50 give a bar of 50.
    QRect bar = option.rect.adjusted(2, 2, -2, 0);
    // With no items the width is 0 but the height remains, so the rectangle is not null and paint
    // still draws the caption in its own way.
    bar.setWidth(CountBarWidth(bar.width(), handle->RefCount(), parent->MaxRefCountChild()));
    return bar;
}

QSize TFolderTreeDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Measured in bold because paint uses bold for complete series; rows then have room for either
    // weight.
    QFont bold = option.font;
    bold.setBold(true);
    // The accents of capitals reach above the font's ascent in some fonts.
    const int tallest = QFontMetrics(bold).boundingRect(QStringLiteral("\u00C9\u00C5\u00CAgjy")).height();
    size.setHeight(std::max(size.height(), tallest + 4));
    return size;
}

void TFolderTreeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Works on a copy, because the font and palette are changed for this row only.
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    // Without settings the skin counts as 1; below, 0 selects the dark bar colours and 2 the white
    // selected text.
    const int skin = Prefs ? Prefs->SkinType() : 1;
    const bool selected = opt.state & QStyle::State_Selected;
    const bool focused = opt.widget && opt.widget->hasFocus();
    // A selected row keeps the palette's highlighted text (white in the
    // light skin with white selected text): the list text colour on the
    // highlight is not readable in every look.
    QColor text = selected ? opt.palette.color(QPalette::HighlightedText) : TAppSkins::GetMainListTextColor();
    if (selected && focused && skin == 2)
        text = Qt::white;
    const auto* model = static_cast<const TMainTreeModel*>(index.model());
    TcxProviderRecordHandle* handle = model->HandleOf(index);
    const bool complete = handle && mViews.IsCompleteSeriesFolder(handle->Item());
    if (complete)
        opt.font.setBold(true);
    const QRect bar = BarRect(opt, index);
    if (bar.isNull()) {
        // The tree draws the caption itself; a complete series in blue.
        if (complete && !selected)
            text = QColor(37, 147, 192);
        // The style picks one of these two roles depending on selection, so both get the colour
        // chosen above.
        opt.palette.setColor(QPalette::Text, text);
        opt.palette.setColor(QPalette::HighlightedText, text);
        QStyledItemDelegate::paint(painter, opt, index);
        return;
    }
    // The font and pen set below would otherwise carry over to what is painted next with the same
    // painter.
    painter->save();
    // Back to front: the row's background, the bar, then the caption over both. Another order
    // would cover the bar or the text.
    painter->fillRect(opt.rect, selected ? opt.palette.color(QPalette::Highlight) : opt.palette.color(QPalette::Base));
    painter->fillRect(bar, CountBarColour(index.row(), skin == 0, selected));
    painter->setFont(opt.font);
    painter->setPen(text);
    // The whole height of the row: a rectangle lowered by the bar's margin
    // clipped the accents of capitals.
    const QRect textRect = opt.rect.adjusted(2, 0, 0, 0);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                      opt.fontMetrics.elidedText(opt.text, Qt::ElideRight, textRect.width()));
    painter->restore();
}

// --- TFolderTreeEvents ---

TFolderTreeEvents::TFolderTreeEvents(TMainViews& views) : QObject(&views), mViews(views)
{
    // The tree widget must exist before this object is built. It becomes the delegate's parent
    // because setItemDelegate takes no ownership.
    QTreeView* tree = mViews.tvMain;
    tree->setItemDelegate(new TFolderTreeDelegate(mViews, tree));
    // Two filters are needed: key presses arrive at the tree itself, mouse and drag events at its
    // viewport.
    tree->installEventFilter(this);
    tree->viewport()->installEventFilter(this);
    tree->setAcceptDrops(true);
    tree->viewport()->setAcceptDrops(true);
}

// True means the key is used up and the tree's own handling does not run.
bool TFolderTreeEvents::tvMainKeyDown(int key)
{
    QTreeView* tree = mViews.tvMain;
    QAbstractItemModel* model = tree->model();
    // In an empty tree the four navigation keys are still used up, though there is nothing to move
    // to.
    if (model->rowCount() == 0)
        return key == Qt::Key_End || key == Qt::Key_Home || key == Qt::Key_Left || key == Qt::Key_Right;
    switch (key) {
    case Qt::Key_End:
    case Qt::Key_Home: {
        // Home takes the first top node. End starts at the last top node and goes to the last
        // child for as long as the node is expanded, so children of collapsed nodes are not
        // reached.
        QModelIndex target = model->index(key == Qt::Key_Home ? 0 : model->rowCount() - 1, 0);
        // The last node shown: down through the expanded nodes.
        while (key == Qt::Key_End && tree->isExpanded(target) && model->rowCount(target) > 0)
            target = model->index(model->rowCount(target) - 1, 0, target);
        tree->setCurrentIndex(target);
        tree->scrollTo(target);
        return true;
    }
    case Qt::Key_Left:
        // The key counts as handled even when the node is already collapsed, so Left does not move
        // on to the parent as it does in a plain QTreeView.
        tree->collapse(tree->currentIndex());
        return true;
    case Qt::Key_Right:
        tree->expand(tree->currentIndex());
        return true;
    default:
        return false;
    }
}

void TFolderTreeEvents::tvMainMouseUp(const QPoint& globalPos)
{
    QTreeView* tree = mViews.tvMain;
    const QModelIndexList selected = tree->selectionModel()->selectedRows();
    // The menu is for one folder: no selection or several selected rows show nothing.
    if (selected.size() != 1)
        return;
    TDataObject* object = mViews.GetDataObjectFromNode(selected.front());
    auto* folder = dynamic_cast<TLookupItem*>(object);
    // Nodes that are not pick-list values, and the "none" folder in either form, have no menu.
    if (!folder || dynamic_cast<TLookupItemNone*>(folder) || folder->Id() == kLookupNoneID)
        return;
    if (mViews.Hooks().ShowTreeFolderMenu)
        mViews.Hooks().ShowTreeFolderMenu(folder, globalPos);
}

bool TFolderTreeEvents::eventFilter(QObject* watched, QEvent* event)
{
    QTreeView* tree = mViews.tvMain;
    // Keys that tvMainKeyDown does not handle go on to the tree.
    if (watched == tree && event->type() == QEvent::KeyPress)
        return tvMainKeyDown(static_cast<QKeyEvent*>(event)->key());
    if (watched != tree->viewport())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            const QModelIndex index = tree->indexAt(mouse->position().toPoint());
            // The node under the pointer becomes current first, because tvMainMouseUp works on the
            // selection. A click on empty space leaves the selection as it was.
            if (index.isValid())
                tree->setCurrentIndex(index);
            tvMainMouseUp(mouse->globalPosition().toPoint());
        }
        // The tree still gets the release for its own mouse handling.
        return false;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        const QModelIndex index = tree->indexAt(drag->position().toPoint());
        TDataObject* target = index.isValid() ? mViews.GetDataObjectFromNode(index) : nullptr;
        // Accepted only over a node, for data in the program's own item format, and when the
        // window's hook agrees to this target. Without a hook no drag is accepted.
        const bool accept = target && drag->mimeData()->hasFormat(QString::fromLatin1(kItemsMimeType)) &&
                            mViews.Hooks().FolderDragOver && mViews.Hooks().FolderDragOver(target);
        if (accept)
            drag->acceptProposedAction();
        else
            drag->ignore();
        // Used up in either case, so the tree's own drag handling does not change the answer.
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QModelIndex index = tree->indexAt(drop->position().toPoint());
        TDataObject* target = index.isValid() ? mViews.GetDataObjectFromNode(index) : nullptr;
        if (target && mViews.Hooks().FolderDragDrop) {
            QList<int> ids;
            // The data holds item ids as decimal text separated by commas. Parts that are not
            // numbers are skipped: "3,,x,8" gives 3 and 8.
            for (const QByteArray& id : drop->mimeData()->data(QString::fromLatin1(kItemsMimeType)).split(','))
                if (bool ok = false; id.toInt(&ok), ok)
                    ids << id.toInt();
            mViews.Hooks().FolderDragDrop(target, ids);
            drop->acceptProposedAction();
        }
        return true;
    }
    default:
        return false;
    }
}
