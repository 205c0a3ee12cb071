#pragma once
// The product's picture for the splash and About windows, drawn rather than
// shipped so the two windows need no image files.
#include <QPixmap>
#include <QRect>
#include <QSize>

QPixmap ProductLogoPixmap(const QSize& size);
// Where the picture draws its mark (the covers) and the product's name:
// windows keep their texts clear of both.
QRect ProductLogoMarkRect(const QSize& size);
QRect ProductLogoNameRect(const QSize& size);
