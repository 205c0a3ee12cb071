/*
 * Works out where a column's field moves in the preset when it is frozen or unfrozen, and prepares
 * the shelf picture behind the thumbnails. The moves are plain arithmetic on positions, with the
 * check column taken out because it holds no field.
 */
#include "ui/main/cColumnFreeze.h"

#include <QImage>
#include <QPainter>

std::optional<TColumnMove> FreezeColumnMove(int columnInBand, int band0Count, bool selectionMode, int fieldCount)
{
    const int check = selectionMode ? 1 : 0;
    // With nothing frozen the check column scrolls too (band 1).
    const int checkInBand0 = band0Count > 0 ? check : 0;
    const int checkInBand1 = check - checkInBand0;
    // With the check column and two fields frozen (band0Count 3), column 1 of the scrolling band
    // is field 1 + 3 - 1 = 3 and moves to index 2.
    const int from = columnInBand - checkInBand1 + band0Count - checkInBand0;
    if (from < 0 || from >= fieldCount || columnInBand < checkInBand1)
        return std::nullopt;
    const int frozenFields = band0Count - checkInBand0;
    TColumnMove move{from, frozenFields};
    if (move.to > fieldCount - 1)
        move.to = -1;
    return move;
}

std::optional<TColumnMove> UnfreezeColumnMove(int columnInBand, int band0Count, bool selectionMode, int fieldCount)
{
    const int check = selectionMode && band0Count > 0 ? 1 : 0;
    const int from = columnInBand - check;
    if (from < 0 || from >= fieldCount)
        return std::nullopt;
    const int frozenFields = band0Count - check;
    // With fields 0 and 1 frozen, unfreezing field 0 gives index 1: once it is removed, one frozen
    // field remains before it.
    TColumnMove move{from, frozenFields - 1};
    // After its removal the field goes first among the scrolling fields.
    if (frozenFields <= 0 || fieldCount < frozenFields || move.to > fieldCount - 1)
        move.to = -1;
    return move;
}

QImage ShelfWallpaper(const QImage& shelf, int scrollPosition)
{
    if (shelf.isNull() || shelf.height() <= 0)
        return shelf;
    // The second modulo keeps the cut in range for negative positions: at height 100, -30 gives
    // 70.
    const int cut = ((scrollPosition % shelf.height()) + shelf.height()) % shelf.height();
    if (cut == 0)
        return shelf;
    QImage wallpaper(shelf.size(), shelf.format());
    QPainter painter(&wallpaper);
    // A new QImage holds uninitialised pixels, so the parts are copied over them, alpha included,
    // instead of blended.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // The part below the cut goes to the top, the part above it below.
    painter.drawImage(QPoint(0, 0), shelf, QRect(0, cut, shelf.width(), shelf.height() - cut));
    painter.drawImage(QPoint(0, shelf.height() - cut), shelf, QRect(0, 0, shelf.width(), cut));
    return wallpaper;
}

QImage ScaleShelf(const QImage& shelf, int thumbWidth, int thumbHeight)
{
    if (shelf.isNull() || thumbWidth <= 0 || thumbHeight <= 0)
        return shelf;
    // A shelf 300 wide with 100 by 150 thumbnails becomes 450 wide; the 64-bit product avoids
    // overflow.
    const int width = int(qint64(shelf.width()) * thumbHeight / thumbWidth);
    return shelf.scaled(std::max(1, width), thumbHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
