/*
 * Turns picture files from the skin's assets folder into pixmaps and PNG bytes. A null pixmap from
 * the loader is the signal that makes the placeholder path draw a coloured box instead.
 */
#include "ui/add/AddScreenPictures.h"

#include "ui/common/cAppSkins.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

QPixmap LoadAsset(const QString& baseName, QSize size)
{
    const QString folder = TAppSkins::AssetsFolder() + QStringLiteral("AddFromAlmanex/");
    // SVG is tried before PNG; a file that is recognised but fails to decode also falls through to
    // the next extension.
    for (const QString& ext : {QStringLiteral(".svg"), QStringLiteral(".png")}) {
        QImageReader reader(folder + baseName + ext);
        if (!reader.canRead())
            continue;
        reader.setScaledSize(size);
        const QImage image = reader.read();
        if (!image.isNull())
            return QPixmap::fromImage(image);
    }
    return {};
}

QByteArray PngBytes(const QPixmap& pixmap)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    pixmap.save(&buffer, "PNG");
    return bytes;
}

QByteArray PlaceholderBytes(const QString& baseName, QSize size, const QColor& colour, const QString& symbol)
{
    QPixmap pixmap = LoadAsset(baseName, size);
    if (pixmap.isNull()) {
        pixmap = QPixmap(size);
        pixmap.fill(colour);
        // The painter must end with this block, before PngBytes reads the pixmap.
        QPainter painter(&pixmap);
        painter.setPen(Qt::white);
        painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, symbol);
    }
    return PngBytes(pixmap);
}
