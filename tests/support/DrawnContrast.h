#pragma once
// How readable a row of a list or tree is as it was drawn: the contrast of
// its text against its background, taken from the picture of the view.
#include "ui/common/cAppSkins.h"

#include <QAbstractItemView>
#include <QHash>
#include <QImage>

namespace ik::test {

// In the area, the background is the commonest colour and the text the
// colour of most contrast to it (the full-coverage pixels of the letters).
// 1 when the area holds only one colour.
inline double DrawnTextContrast(const QImage& picture, const QRect& area)
{
    const QRect inside = area.intersected(picture.rect());
    QHash<QRgb, int> counts;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[picture.pixel(x, y) | 0xFF000000u];
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    double best = 1.0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, TAppSkins::ContrastRatio(QColor::fromRgb(background), QColor::fromRgb(it.key())));
    return best;
}

// The row of the index as the view draws it now.
inline double DrawnRowContrast(QAbstractItemView* view, const QModelIndex& index)
{
    const QImage picture = view->viewport()->grab().toImage();
    return DrawnTextContrast(picture, view->visualRect(index));
}

} // namespace ik::test
