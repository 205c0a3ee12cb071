/*
 * Cuts a rectangle out of the frame, turns it into one grey byte a pixel and has ZXing look for an
 * EAN or UPC code in that buffer. Scan drives the steps, first with StripRect and, while the text
 * is still empty, again with BandRect. The helpers are static and hand everything on through
 * arguments and results.
 */
#include "scanners/cManateeBarcodeScanner.h"

#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// Nearest integer, halves to the even neighbour.
int Nearest(double x)
{
    return int(std::nearbyint(x));
}

} // namespace

// A QRect made from two points includes both corners, hence the - 1 at the right and bottom. A 640
// x 480 frame gives columns 128 to 511 and rows 225 to 254. Rows are not clamped: a frame 20 high
// gives -5 to 24, an overhang GreyStrip copes with.
QRect TMWBarcodeScanner::StripRect(int width, int height)
{
    const int left = Nearest(0.2 * width);
    const int right = Nearest(0.8 * width);
    const int middle = Nearest(height / 2.0);
    return QRect(QPoint(left, middle - 15), QPoint(right - 1, middle + 15 - 1));
}

QRect TMWBarcodeScanner::BandRect(int width, int height)
{
    // A band around the guide, much taller than the strip: a code held a
    // little above or below the guide, or tilted, still crosses it.
    const int left = Nearest(0.1 * width);
    const int right = Nearest(0.9 * width);
    const int middle = Nearest(height / 2.0);
    // 480 rows give 96 each way, so rows 144 to 335. The minimum of 15 matters on low frames,
    // where the clamping below then cuts the band to the frame: 20 rows give 0 to 19.
    const int half = std::max(15, Nearest(0.2 * height));
    return QRect(QPoint(left, std::max(0, middle - half)), QPoint(right - 1, std::min(height, middle + half) - 1));
}

int TMWBarcodeScanner::Grey(int red, int green, int blue, int method)
{
    switch (method) {
    case 0: return Nearest((red + green + blue) / 3.0);
    case 1: return Nearest((std::max({red, green, blue}) + std::min({red, green, blue})) / 2.0);
    case 2: return std::clamp(Nearest(0.2989 * red + 0.587 * green + 0.1141 * blue), 0, 255);
    default: throw std::invalid_argument("Unknown Color2Grayscale value");
    }
}

QByteArray TMWBarcodeScanner::GreyStrip(const QImage& frame, const QRect& strip, int method)
{
    const QImage rgb = frame.convertToFormat(QImage::Format_RGB888);
    const QRect inside = strip.intersected(rgb.rect());
    // Zero-filled at full size, so pixels outside the frame stay black and the buffer still
    // matches the size given to Decode.
    QByteArray grey(qsizetype(strip.width()) * strip.height(), char(0));
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const uchar* line = rgb.constScanLine(y);
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const uchar* pixel = line + 3 * x;
            grey[qsizetype(y - strip.top()) * strip.width() + (x - strip.left())] =
                char(Grey(pixel[0], pixel[1], pixel[2], method));
        }
    }
    return grey;
}

QString TMWBarcodeScanner::Decode(const QByteArray& grey, const QSize& size)
{
    if (size.width() <= 0 || size.height() <= 0)
        return QString();
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::EAN13 | ZXing::BarcodeFormat::UPCA | ZXing::BarcodeFormat::EAN8 |
                     ZXing::BarcodeFormat::UPCE);
    hints.setEanAddOnSymbol(ZXing::EanAddOnSymbol::Read);
    hints.setTryHarder(true);
    hints.setTryRotate(false);
    // The view only points into grey: the buffer must hold width x height bytes, rows unpadded,
    // until ReadBarcode returns.
    const ZXing::ImageView view(reinterpret_cast<const uint8_t*>(grey.constData()), size.width(), size.height(),
                                ZXing::ImageFormat::Lum);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    // The add-on follows the main digits without a gap.
    return result.isValid() ? QString::fromStdString(result.text()).remove(QLatin1Char(' ')) : QString();
}

bool TMWBarcodeScanner::Scan(const QImage& frame, QString& barcode, QRect& scannedLine, QImage* strip) const
{
    scannedLine = QRect();
    if (strip)
        *strip = QImage();
    try {
        if (frame.width() <= 0 || frame.height() <= 0)
            return false;
        const QRect area = StripRect(frame.width(), frame.height());
        if (area.width() <= 0 || area.height() <= 0)
            return false;
        const QByteArray grey = GreyStrip(frame, area);
        if (strip) {
            QImage picture(area.size(), QImage::Format_RGB888);
            for (int y = 0; y < area.height(); ++y) {
                uchar* line = picture.scanLine(y);
                for (int x = 0; x < area.width(); ++x)
                    std::fill_n(line + 3 * x, 3, uchar(grey.at(qsizetype(y) * area.width() + x)));
            }
            *strip = picture;
        }
        barcode += Decode(grey, area.size());
        // Expects barcode to come in empty, since text already there would skip the band.
        if (barcode.isEmpty()) {
            // Nothing in the strip: the taller band, within the same frame's time.
            const QRect band = BandRect(frame.width(), frame.height());
            barcode += Decode(GreyStrip(frame, band), band.size());
        }
        if (!barcode.isEmpty()) {
            // Two rows, 239 and 240 of 480, across the strip's width even when the band gave the
            // code.
            const int middle = Nearest(frame.height() / 2.0);
            scannedLine = QRect(QPoint(area.left(), middle - 1), QPoint(area.right(), middle + 1 - 1));
        }
        return true;
    } catch (...) {
        // A frame that fails is simply tried again with the next one.
        return false;
    }
}
