/*
 * Reads and sets one dimension of the frame, chosen by its alignment; a panel with any other
 * alignment reports 0 and ignores a new size. Closing saves that dimension before setting it to 0,
 * and restoring puts it back.
 */
#include "ui/common/cSizePanel.h"

#include <algorithm>

TSizePanel::TSizePanel(TPanelAlign align, QWidget* parent)
    : QFrame(parent), mAlign(align)
{
}

int TSizePanel::PanelSize() const
{
    if (SizesByHeight())
        return height();
    if (SizesByWidth())
        return width();
    return 0;
}

void TSizePanel::SetPanelSize(int size)
{
    size = std::max(size, 0);
    // A fixed size along the sizing direction: the parent's layout gives the rest.
    if (SizesByHeight()) {
        setFixedHeight(size);
        resize(width(), size);
    } else if (SizesByWidth()) {
        setFixedWidth(size);
        resize(size, height());
    }
}

void TSizePanel::CloseHotSpot()
{
    // A second close would store 0 as the open size.
    if (mClosed)
        return;
    mOpenSize = PanelSize();
    mClosed = true;
    SetPanelSize(0);
}

void TSizePanel::RestoreHotSpot()
{
    if (!mClosed)
        return;
    mClosed = false;
    SetPanelSize(mOpenSize);
}

void TSizePanel::ResetHotSpot()
{
    mClosed = false;
    mOpenSize = PanelSize();
}
