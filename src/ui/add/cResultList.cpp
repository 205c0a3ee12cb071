#include "ui/add/cResultList.h"

#include "ui/add/cResultListItem.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

int TResultListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(mRows.size());
}

QVariant TResultListModel::data(const QModelIndex& index, int role) const
{
    const TResultListItem* node = Node(index.row());
    if (!node)
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return node->mCaption;
    if (role == Qt::ToolTipRole)
        return node->mNotes;
    return {};
}

void TResultListModel::SetRows(std::vector<TResultListItem*> rows)
{
    beginResetModel();
    mRows = std::move(rows);
    for (size_t i = 0; i < mRows.size(); ++i)
        mRows[i]->mRow = int(i);
    endResetModel();
}

int TResultListModel::AddRow(TResultListItem* node)
{
    const int row = int(mRows.size());
    beginInsertRows(QModelIndex(), row, row);
    mRows.push_back(node);
    node->mRow = row;
    endInsertRows();
    return row;
}

TResultListItem* TResultListModel::Node(int row) const
{
    return row >= 0 && row < int(mRows.size()) ? mRows[size_t(row)] : nullptr;
}

void TResultListModel::RowChanged(int row)
{
    if (Node(row))
        emit dataChanged(index(row), index(row));
}

void TResultListModel::AllChanged()
{
    if (!mRows.empty())
        emit dataChanged(index(0), index(int(mRows.size()) - 1));
}

TResultListDelegate::TResultListDelegate(const TResultListLook& look, QObject* parent)
    : QStyledItemDelegate(parent)
    , mLook(look)
{
}

QSize TResultListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return {option.rect.width(), mLook.rowHeight};
}

void TResultListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const TResultListModel*>(index.model());
    TResultListItem* node = model ? model->Node(index.row()) : nullptr;
    if (!node)
        return;
    ++mPaintCount;
    if (mOnDraw)
        mOnDraw(index.row());
    painter->save();
    const QRect r = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    painter->fillRect(r, selected ? mLook.selectedBackground : mLook.background);
    painter->setPen(mLook.border);
    painter->drawLine(r.bottomLeft(), r.bottomRight());

    const int indent = node->Level() >= 1 ? 30 : 0;
    const QRect cover(r.left() + indent, r.top() + (r.height() - mLook.imageHeight) / 2, mLook.imageWidth,
                      mLook.imageHeight);
    // Decoded here: only rows that are drawn pay for their picture.
    const bool decode = !node->CoverPending() || !mCanDecode || mCanDecode();
    const QPixmap& picture = decode ? node->Cover() : (node->mCover.isNull() ? mLook.placeholder : node->mCover);
    if (!picture.isNull())
        painter->drawPixmap(cover, picture);

    const QPixmap* right = nullptr;
    switch (node->mRightPicture) {
    case TRightPicture::Expand: right = node->mRightHighlight ? &mLook.expandHighlight : &mLook.expand; break;
    case TRightPicture::Collapse: right = node->mRightHighlight ? &mLook.collapseHighlight : &mLook.collapse; break;
    case TRightPicture::Checked: right = &mLook.checked; break;
    case TRightPicture::Unchecked: right = &mLook.unchecked; break;
    case TRightPicture::None: break;
    }
    const QRect rightRect(r.right() - mLook.imageWidth, cover.top(), mLook.imageWidth, mLook.imageHeight);
    if (right && !right->isNull())
        painter->drawPixmap(rightRect, *right);

    const int textLeft = cover.right() + 6;
    const int textWidth = std::max(10, rightRect.left() - textLeft - 4);
    QFont font = option.font;
    QColor captionColor = mCaptionColor ? mCaptionColor(node) : mLook.text;
    if (mCaptionFont) {
        mCaptionFont(font, captionColor, node);
    } else {
        font.setPointSize(8);
        font.setBold(node->Level() == 0);
    }
    painter->setFont(font);
    painter->setPen(captionColor);
    const QFontMetrics captionMetrics(font);
    QRect captionRect(textLeft, r.top() + 3, textWidth, captionMetrics.height());
    if (mCaptionRect)
        captionRect = mCaptionRect(captionRect, font);
    painter->drawText(captionRect, Qt::AlignLeft | Qt::AlignTop,
                      captionMetrics.elidedText(node->mCaption, Qt::ElideRight, captionRect.width()));
    // The notes keep the list's size and start at the screen's notes top,
    // never over the caption's text (the caption's rectangle may reach
    // further down).
    QFont notesFont = option.font;
    notesFont.setPointSize(8);
    painter->setFont(notesFont);
    painter->setPen(mNotesColor ? mNotesColor(node) : mLook.text);
    const int notesTop = std::max(r.top() + mLook.notesTop, captionRect.top() + captionMetrics.height());
    painter->drawText(QRect(textLeft, notesTop, textWidth, std::max(0, r.bottom() - 3 - notesTop)),
                      Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, node->mNotes);
    painter->restore();
}

TResultListView::TResultListView(QWidget* parent) : QListView(parent), mModel(new TResultListModel(this))
{
    setModel(mModel);
    setMouseTracking(true);
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
}

int TResultListView::CurrentRow() const
{
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

std::vector<int> TResultListView::SelectedRows() const
{
    std::vector<int> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TResultListView::SelectRow(int row, bool clearOthers)
{
    if (row < 0 || row >= mModel->Count()) {
        if (clearOthers)
            clearSelection();
        return;
    }
    const QModelIndex index = mModel->index(row);
    selectionModel()->setCurrentIndex(index, clearOthers ? QItemSelectionModel::ClearAndSelect
                                                          : QItemSelectionModel::Select);
}

int TResultListView::TopRow() const
{
    const QModelIndex index = indexAt(QPoint(2, 2));
    return index.isValid() ? index.row() : (mModel->Count() > 0 ? 0 : -1);
}

int TResultListView::BottomRow() const
{
    const QModelIndex index = indexAt(QPoint(2, viewport()->height() - 2));
    return index.isValid() ? index.row() : mModel->Count() - 1;
}

QRect TResultListView::CoverRect(int row) const
{
    const TResultListItem* node = mModel->Node(row);
    const QRect r = visualRect(mModel->index(row));
    const int indent = node && node->Level() >= 1 ? 30 : 0;
    return {r.left() + indent, r.top(), ImageWidth(), r.height()};
}

QRect TResultListView::RightGraphicRect(int row) const
{
    const QRect r = visualRect(mModel->index(row));
    return {r.right() - ImageWidth(), r.top(), ImageWidth(), r.height()};
}

int TResultListView::ImageWidth() const
{
    return mLook ? mLook->imageWidth : TResultListLook().imageWidth;
}

void TResultListView::keyPressEvent(QKeyEvent* event)
{
    if (mOnKey && mOnKey(event))
        return;
    QListView::keyPressEvent(event);
}

void TResultListView::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier && mOnGraphicClick) {
        const QPoint pos = event->position().toPoint();
        const bool onCover = CoverRect(index.row()).contains(pos);
        const bool onRight = RightGraphicRect(index.row()).contains(pos);
        if ((onCover || onRight) && mOnGraphicClick(index.row(), onCover, onRight, pos))
            return;
    }
    QListView::mousePressEvent(event);
}

void TResultListView::mouseMoveEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    const int row = index.isValid() ? index.row() : -1;
    if (row != mHoverRow) {
        if (mHoverRow >= 0 && mOnLeave)
            mOnLeave();
        mHoverRow = row;
        if (row >= 0 && mOnEnterRow)
            mOnEnterRow(row);
    }
    QListView::mouseMoveEvent(event);
}

void TResultListView::mouseReleaseEvent(QMouseEvent* event)
{
    QListView::mouseReleaseEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier && mOnRowLeftUp)
        mOnRowLeftUp(index.row(), event->position().toPoint());
}

void TResultListView::leaveEvent(QEvent* event)
{
    if (mHoverRow >= 0 && mOnLeave)
        mOnLeave();
    mHoverRow = -1;
    QListView::leaveEvent(event);
}

void TResultListView::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    if (mOnScrolled)
        mOnScrolled();
}

void TResultListView::contextMenuEvent(QContextMenuEvent* event)
{
    if (mOnContextMenu)
        mOnContextMenu(event->globalPos());
}
