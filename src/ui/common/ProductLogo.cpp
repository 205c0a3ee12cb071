/*
 * Paints the product picture at a requested size: a diagonal gradient, three overlapping covers
 * and the product name. The painting and the two rectangle functions share the same geometry
 * helpers, so the reported areas follow the drawing when a constant changes. Cover and font sizes
 * scale with the picture's height, while the left margin and the steps stay fixed in pixels.
 */
#include "ui/common/ProductLogo.h"

#include "services/ProductInfo.h"

#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>

namespace {
// The covers' geometry: three of h by w, each 18 to the right and 8 lower.
int CoverHeight(const QSize& size) { return size.height() * 6 / 10; }
// Integer division rounds down; a picture 200 high gets covers 120 high and 80 wide.
int CoverWidth(const QSize& size) { return CoverHeight(size) * 2 / 3; }
// Centres the first cover, not the stack: at height 200 it starts at 40, and the third ends at 40
// + 16 + 120 = 176.
int CoverTop(const QSize& size) { return (size.height() - CoverHeight(size)) / 2; }
constexpr int kCoverLeft = 40;
constexpr int kCoverStepX = 18;
constexpr int kCoverStepY = 8;

QFont NameFont(const QSize& size)
{
    QFont font(QStringLiteral("Sans Serif"));
    font.setBold(true);
    font.setPixelSize(size.height() / 5);
    return font;
}
// The name starts 30 pixels right of the last cover, at 40 + 36 + 80 + 30 = 186 for a height of
// 200.
int NameLeft(const QSize& size) { return kCoverLeft + 2 * kCoverStepX + CoverWidth(size) + 30; }
} // namespace

QRect ProductLogoMarkRect(const QSize& size)
{
    // The pen of 2 reaches one pixel past each cover.
    return QRect(kCoverLeft - 1, CoverTop(size) - 1, 2 * kCoverStepX + CoverWidth(size) + 2,
                 2 * kCoverStepY + CoverHeight(size) + 2);
}

QRect ProductLogoNameRect(const QSize& size)
{
    const QFontMetrics metrics(NameFont(size));
    const QRect text = metrics.boundingRect(ProductInfo::kProductName);
    return QRect(NameLeft(size), (size.height() - metrics.height()) / 2, text.width(), metrics.height());
}

QPixmap ProductLogoPixmap(const QSize& size)
{
    // A new pixmap's content is undefined until the gradient fills all of it.
    QPixmap pixmap(size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, size.width(), size.height());
    background.setColorAt(0.0, QColor(0x1E, 0x2A, 0x3A));
    background.setColorAt(1.0, QColor(0x3A, 0x12, 0x2E));
    painter.fillRect(pixmap.rect(), background);

    // A stack of three comic covers as the mark.
    const int h = CoverHeight(size);
    const int w = CoverWidth(size);
    const int top = CoverTop(size);
    const QColor covers[] = {QColor(0xF2, 0xB1, 0x34), QColor(0xE8, 0x4A, 0x3C), QColor(0xF7, 0xF3, 0xE8)};
    for (int i = 0; i < 3; ++i) {
        painter.setPen(QPen(QColor(0, 0, 0, 90), 2));
        painter.setBrush(covers[i]);
        painter.drawRoundedRect(QRect(kCoverLeft + i * kCoverStepX, top + i * kCoverStepY, w, h), 6, 6);
    }

    painter.setFont(NameFont(size));
    painter.setPen(Qt::white);
    // This area runs past the right edge, which is harmless for left-aligned text: only its left
    // edge and height place the name.
    const QRect textArea(NameLeft(size), 0, size.width(), size.height());
    painter.drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft, ProductInfo::kProductName);
    return pixmap;
}
