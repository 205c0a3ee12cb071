/*
 * Works on the items that are not hidden, gathered afresh for each request; an index passed in for
 * scrolling counts in that list, not in rows. Measurements first force any pending layout, then
 * read Qt's item rectangles and scroll bar. Header, footer and filter heights are scaled from 96
 * DPI before they enter the sums.
 */
#include "ui/common/cKVXAdvSmoothListBox.h"

#include <QScrollBar>
#include <cmath>

TKVXAdvSmoothListBox::TKVXAdvSmoothListBox(QWidget* owner)
    : QListWidget(owner)
{
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
}

QList<QListWidgetItem*> TKVXAdvSmoothListBox::DisplayedItems() const
{
    QList<QListWidgetItem*> items;
    for (int i = 0; i < count(); ++i)
        if (!item(i)->isHidden())
            items.append(item(i));
    return items;
}

int TKVXAdvSmoothListBox::Scaled(int designHeight) const
{
    // A design height of 40 at 120 DPI gives 40 * 120 / 96 = 50 pixels.
    return static_cast<int>(std::lround(designHeight * logicalDpiY() / 96.0));
}

int TKVXAdvSmoothListBox::KVXGetFullHeight() const
{
    // With a layout still pending, the scroll bar's maximum would be out of date.
    const_cast<TKVXAdvSmoothListBox*>(this)->doItemsLayout();
    return std::max(0, verticalScrollBar()->maximum());
}

int TKVXAdvSmoothListBox::KVXGetItemHeight() const
{
    const QList<QListWidgetItem*> items = DisplayedItems();
    if (items.isEmpty())
        return 0;
    const_cast<TKVXAdvSmoothListBox*>(this)->doItemsLayout();
    return visualItemRect(items.last()).height();
}

void TKVXAdvSmoothListBox::KVXScrollInView(int ItemIndex)
{
    const QList<QListWidgetItem*> items = DisplayedItems();
    if (ItemIndex >= 0 && ItemIndex < items.size()) {
        doItemsLayout();
        const int header = Scaled(mHeaderHeight);
        const int footer = Scaled(mFooterHeight);
        const int filter = Scaled(mFilterHeight);
        const int sectionOffset = mShowSections ? visualItemRect(items.first()).height() : 0;
        const int position = verticalScrollBar()->value();
        const QRect shown = visualItemRect(items.at(ItemIndex));
        // Item rectangles in content coordinates, as the list lays them out.
        const int top = shown.top() + position;
        const int bottom = shown.bottom() + 1 + position;
        const int listHeight = viewport()->height();
        int newPosition = position;
        // With a view of 300, footer 20, border 2, position 0 and an item from 400 to 430, 300 -
        // 20 - 30 = 250 is below 400, so the new position is 20 + 430 + 2 - 300 = 152.
        if (listHeight - footer - shown.height() < top - position)
            newPosition = footer + bottom + mBorderAllowance - listHeight;
        else if (top < header + position + filter)
            newPosition = mBorderAllowance + top - header - sectionOffset - filter;
        // The scroll bar clamps a position outside its range.
        verticalScrollBar()->setValue(newPosition);
    }
    viewport()->update();
}
