#pragma once
// Pictures the add screens draw from their assets folder, shared by the
// result list, the pull list badges and the series dialog.
#include <QByteArray>
#include <QColor>
#include <QPixmap>
#include <QSize>
#include <QString>

// A picture file of the add screens' assets at the size asked; our SVG, or a
// PNG of the same name. Null when neither is there.
QPixmap LoadAsset(const QString& baseName, QSize size);

// The picture as PNG bytes, the form rows and matches keep their images in.
QByteArray PngBytes(const QPixmap& pixmap);

// The asset's PNG bytes, or a box of the colour with the symbol when the
// asset is missing, so rows always show something.
QByteArray PlaceholderBytes(const QString& baseName, QSize size, const QColor& colour, const QString& symbol);
