// Decoding a webcam frame: the strip that is read, its grey levels, and
// the barcodes read from generated pictures (EAN-13 and UPC-A with their
// add-ons; blurred, tilted, noisy, off the strip and none).
#include "scanners/cManateeBarcodeScanner.h"

#include "support/BarcodeImages.h"

#include <QPainter>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace ik::test;

namespace {

TEST(BarcodeStrip, A640By480FrameGivesA384By30Strip)
{
    const QRect strip = TMWBarcodeScanner::StripRect(640, 480);
    EXPECT_EQ(strip.topLeft(), QPoint(128, 225));
    EXPECT_EQ(strip.right() + 1, 512);
    EXPECT_EQ(strip.bottom() + 1, 255);
    const QImage frame = BarcodeFrame(QString());
    EXPECT_EQ(TMWBarcodeScanner::GreyStrip(frame, strip).size(), 384 * 30);
    // Halves round to the even neighbour: 0.2 x 645 = 129, 0.8 x 645 = 516.
    EXPECT_EQ(TMWBarcodeScanner::StripRect(645, 481).topLeft(), QPoint(129, 225));
}

TEST(BarcodeStrip, GreyLevels)
{
    EXPECT_EQ(TMWBarcodeScanner::Grey(255, 255, 255), 255);
    EXPECT_EQ(TMWBarcodeScanner::Grey(0, 0, 0), 0);
    EXPECT_EQ(TMWBarcodeScanner::Grey(255, 0, 0), 76);
    EXPECT_EQ(TMWBarcodeScanner::Grey(30, 60, 90, 0), 60);
    EXPECT_EQ(TMWBarcodeScanner::Grey(30, 60, 90, 1), 60);
    EXPECT_THROW(TMWBarcodeScanner::Grey(1, 2, 3, 3), std::invalid_argument);
    QImage red(10, 10, QImage::Format_RGB888);
    red.fill(QColor(255, 0, 0));
    EXPECT_EQ(quint8(TMWBarcodeScanner::GreyStrip(red, QRect(2, 2, 4, 4)).at(0)), 76);
}

TEST(BarcodeDecoding, GeneratedPicturesAreRead)
{
    const QString ean = WithEanCheckDigit(QStringLiteral("978030640615"));
    const QString upc = WithEanCheckDigit(QStringLiteral("76194134189"));
    const QString issn = WithEanCheckDigit(QStringLiteral("977031784700"));
    const auto Lowered = [](const QImage& code, int down) {
        QImage frame(640, 480, QImage::Format_RGB888);
        frame.fill(Qt::white);
        QPainter(&frame).drawImage(0, down, code);
        return frame;
    };
    struct TCase {
        const char* name;
        QImage frame;
        QString expected;
        bool offStrip = false;
    };
    const TCase cases[] = {
        {"EAN-13", BarcodeFrame(ean), ean},
        {"UPC-A", BarcodeFrame(upc), upc},
        {"UPC-A with 5-digit add-on", BarcodeFrame(upc, QStringLiteral("01211")), upc + QStringLiteral("01211")},
        {"UPC-A with 2-digit add-on", BarcodeFrame(upc, QStringLiteral("05")), upc + QStringLiteral("05")},
        {"EAN-13 with 5-digit add-on", BarcodeFrame(ean, QStringLiteral("51299")), ean + QStringLiteral("51299")},
        {"blurred", Blurred(BarcodeFrame(upc, QStringLiteral("01211"))), upc + QStringLiteral("01211")},
        {"tilted", Tilted(BarcodeFrame(ean), 4), ean},
        {"noisy", Noisy(BarcodeFrame(upc), 40), upc},
        {"none", BarcodeFrame(QString()), QString()},
        {"noise only", Noisy(BarcodeFrame(QString()), 120), QString()},
        // Held near the guide but off the strip, a little low or high: read
        // from the taller band around the guide, whole with the add-on.
        {"UPC-A with 5-digit add-on, low", Lowered(BarcodeFrame(upc, QStringLiteral("01211"), 640, 120), 260),
         upc + QStringLiteral("01211"), true},
        {"ISSN with 2-digit add-on, high", Lowered(BarcodeFrame(issn, QStringLiteral("05"), 640, 120), 110),
         issn + QStringLiteral("05"), true},
    };
    const TMWBarcodeScanner scanner;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect area = TMWBarcodeScanner::StripRect(640, 480);
        if (c.offStrip)
            EXPECT_TRUE(TMWBarcodeScanner::Decode(TMWBarcodeScanner::GreyStrip(c.frame, area), area.size()).isEmpty())
                << "the strip alone misses it";
        QString text;
        QRect line;
        QImage strip;
        EXPECT_TRUE(scanner.Scan(c.frame, text, line, &strip));
        EXPECT_EQ(text, c.expected);
        EXPECT_EQ(strip.size(), QSize(384, 30));
        // The scanned line marks the middle of the strip when a code was read.
        EXPECT_EQ(line, c.expected.isEmpty() ? QRect() : QRect(QPoint(128, 239), QPoint(511, 240)));
    }
}

TEST(BarcodeDecoding, AnEmptyFrameIsNoAttempt)
{
    const TMWBarcodeScanner scanner;
    QString text;
    QRect line;
    EXPECT_FALSE(scanner.Scan(QImage(), text, line));
    EXPECT_TRUE(text.isEmpty());
}

} // namespace
