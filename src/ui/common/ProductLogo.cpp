#include "ui/common/ProductLogo.h"

#include "services/ProductInfo.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>

QPixmap ProductLogoPixmap(const QSize& size)
{
    QPixmap pixmap(size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, size.width(), size.height());
    background.setColorAt(0.0, QColor(0x1E, 0x2A, 0x3A));
    background.setColorAt(1.0, QColor(0x3A, 0x12, 0x2E));
    painter.fillRect(pixmap.rect(), background);

    // A stack of three comic covers as the mark.
    const int h = size.height() * 6 / 10;
    const int w = h * 2 / 3;
    const int top = (size.height() - h) / 2;
    const QColor covers[] = {QColor(0xF2, 0xB1, 0x34), QColor(0xE8, 0x4A, 0x3C), QColor(0xF7, 0xF3, 0xE8)};
    for (int i = 0; i < 3; ++i) {
        painter.setPen(QPen(QColor(0, 0, 0, 90), 2));
        painter.setBrush(covers[i]);
        painter.drawRoundedRect(QRect(40 + i * 18, top + i * 8, w, h), 6, 6);
    }

    QFont font(QStringLiteral("Sans Serif"));
    font.setBold(true);
    font.setPixelSize(size.height() / 5);
    painter.setFont(font);
    painter.setPen(Qt::white);
    const QRect textArea(40 + 2 * 18 + w + 30, 0, size.width(), size.height());
    painter.drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft, ProductInfo::kProductName);
    return pixmap;
}
