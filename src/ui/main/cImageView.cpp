/*
 * Draws one picture centred in a widget, zooms it with the wheel, reads pictures upright, and
 * works out window sizes and status texts for them. SetImage stores the picture and resets the
 * zoom; the wheel changes just the zoom factor, and paintEvent derives the target rectangle afresh
 * from picture size, view size, stretch flag and zoom. The free functions share no state with the
 * widget.
 */
#include "ui/main/cImageView.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QImageReader>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

TImageView::TImageView(QWidget* parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
}

void TImageView::SetImage(const QImage& image)
{
    mImage = image;
    mZoom = 1.0;
    update();
}

void TImageView::SetStretch(bool stretch)
{
    mStretch = stretch;
    update();
}

void TImageView::paintEvent(QPaintEvent*)
{
    if (mImage.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QSize target = mImage.size();
    // Fitting comes first and the zoom multiplies its result: a 400x200 picture stretched into an
    // 800x800 view becomes 800x400, and at zoom 1.1 it is drawn 880x440 with its left edge at -40.
    if (mStretch || target.width() > width() || target.height() > height())
        target = target.scaled(size(), Qt::KeepAspectRatio);
    target = QSize(int(std::lround(target.width() * mZoom)), int(std::lround(target.height() * mZoom)));
    const QRect rect((width() - target.width()) / 2, (height() - target.height()) / 2, target.width(),
                     target.height());
    painter.drawImage(rect, mImage);
}

void TImageView::wheelEvent(QWheelEvent* event)
{
    if (mImage.isNull())
        return;
    const double step = event->angleDelta().y() > 0 ? 1.1 : 1 / 1.1;
    mZoom = std::clamp(mZoom * step, 0.1, 10.0);
    update();
    event->accept();
}

QImage ReadImageUpright(const QString& fileName, QString* errorText)
{
    QImageReader reader(fileName);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull() && errorText)
        *errorText = reader.errorString();
    return image;
}

QImage ReadImageUpright(const QByteArray& data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    return reader.read();
}

QSize FitWindowToPicture(QSize picture, int statusHeight, QSize screen, int extraWidth)
{
    const int w = picture.width();
    const int h = picture.height();
    // Height is tested first, so it wins when both sides are too large: 1000x2000 on a 1920x1080
    // screen gives 540x1080. The h > 0 test keeps the division valid.
    if (screen.height() < h + statusHeight && h > 0)
        return {int(std::lround(double(w) * screen.height() / h)), screen.height()};
    if (screen.width() < w + extraWidth && w > 0)
        return {screen.width(), int(std::lround(double(h) * screen.width() / w))};
    return {w + extraWidth, h + statusHeight};
}

QString ImageStatusText(const QString& path, QSize size, const QFontMetrics& metrics, int width)
{
    const QString suffix = QStringLiteral(" (%1x%2)").arg(size.width()).arg(size.height());
    // The size suffix is never shortened; the path gets the room left over, at least 0.
    const int room = std::max(0, width - metrics.horizontalAdvance(suffix));
    return metrics.elidedText(path, Qt::ElideMiddle, room) + suffix;
}
