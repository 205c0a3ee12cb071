#pragma once
// The product's picture for the splash and About windows, drawn rather than
// shipped so the two windows need no image files.
#include <QPixmap>
#include <QSize>

QPixmap ProductLogoPixmap(const QSize& size);
