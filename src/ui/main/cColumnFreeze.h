#pragma once
// Freezing a list column moves its field to the end of the frozen fields of
// the column preset; unfreezing moves it to the start of the scrolling ones.
// Positions count the list's columns by band (0 frozen, 1 scrolling); in
// selection mode the check column is one of them and holds no field.
#include <optional>

struct TColumnMove {
    int from = 0;
    // The field goes before the field at this index after its removal; -1 appends.
    int to = -1;
};

// columnInBand: the column's position within its band; band0Count: the
// columns of band 0 (the check column included); fieldCount: the preset's fields.
std::optional<TColumnMove> FreezeColumnMove(int columnInBand, int band0Count, bool selectionMode, int fieldCount);
std::optional<TColumnMove> UnfreezeColumnMove(int columnInBand, int band0Count, bool selectionMode, int fieldCount);

// The shelf picture as the wallpaper of a view scrolled to the position: cut
// at (position mod height) and the two parts swapped, so the shelves move
// with the thumbnails.
class QImage;
QImage ShelfWallpaper(const QImage& shelf, int scrollPosition);
// The shelf picture scaled to the thumbnail height (width in proportion of
// the thumbnail's height to its width).
QImage ScaleShelf(const QImage& shelf, int thumbWidth, int thumbHeight);
