#pragma once
// Pictures as the bytes of a file, as a service sends them or a disk holds them.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QtEndian>
#include <zlib.h>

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

// A small PNG whose header declares width x height RGB pixels, with a few
// rows of data: what a picture bomb looks like (a 109 KB file declaring
// 30,000 x 30,000 pixels is gigabytes once decoded).
inline QByteArray DeclaredSizePng(quint32 width, quint32 height, int rows = 4)
{
    const auto chunk = [](const char* type, const QByteArray& data) {
        QByteArray body = QByteArray(type, 4) + data;
        QByteArray out(4, 0);
        qToBigEndian<quint32>(quint32(data.size()), out.data());
        out += body;
        QByteArray crc(4, 0);
        qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))),
                              crc.data());
        return out + crc;
    };
    QByteArray header(13, 0);
    qToBigEndian<quint32>(width, header.data());
    qToBigEndian<quint32>(height, header.data() + 4);
    header[8] = 8; // bits per sample
    header[9] = 2; // RGB
    // Rows of zeros, each with its filter byte; qCompress puts a length before the zlib stream.
    const QByteArray pixels(qsizetype(rows) * (1 + qsizetype(width) * 3), 0);
    const QByteArray data = qCompress(pixels, 9).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", data) + chunk("IEND", {});
}

// The first part of the bytes, as a transfer or a copy broken off.
inline QByteArray Truncated(const QByteArray& bytes, double part = 0.5)
{
    return bytes.left(qsizetype(double(bytes.size()) * part));
}

} // namespace ik::test
