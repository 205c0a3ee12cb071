#pragma once
// Pictures as the bytes of a file, as a service sends them or a disk holds them.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

namespace ik::test {

// The image written in the format ("JPEG", "PNG", "BMP").
inline QByteArray EncodedImage(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A picture of one colour.
inline QByteArray QtPicture(const char* format, int width, int height, const QColor& colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return EncodedImage(image, format);
}

} // namespace ik::test
