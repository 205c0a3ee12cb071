#pragma once
// Pictures of EAN-13 and UPC-A barcodes, with or without their 2- or 5-digit
// add-on, drawn as a webcam would see them: dark bars on white in the middle
// of a frame, optionally blurred, tilted or noisy.
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QString>
#include <QTransform>

namespace ik::test {

namespace barcode_detail {

inline const char* const kLeftOdd[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                         "0110001", "0101111", "0111011", "0110111", "0001011"};
inline const char* const kLeftEven[10] = {"0100111", "0110011", "0011011", "0100001", "0011101",
                                          "0111001", "0000101", "0010001", "0001001", "0010111"};
inline const char* const kRight[10] = {"1110010", "1100110", "1101100", "1000010", "1011100",
                                       "1001110", "1010000", "1000100", "1001000", "1110100"};
// Odd (L) or even (G) parity of the six left digits, by the first digit.
inline const char* const kFirstDigitParity[10] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                                  "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};
// The parity of the five add-on digits, by their check value.
inline const char* const kAddOn5Parity[10] = {"GGLLL", "GLGLL", "GLLGL", "GLLLG", "LGGLL",
                                              "LLGGL", "LLLGG", "LGLGL", "LGLLG", "LLGLG"};

inline int Digit(QChar c)
{
    return c.digitValue();
}

} // namespace barcode_detail

// The twelve digits with the EAN-13 check digit (also UPC-A's with a leading 0).
inline QString WithEanCheckDigit(const QString& digits)
{
    int sum = 0;
    const bool fromThree = digits.size() % 2 == 1; // 11 digits (UPC-A): weights 3,1,3...
    for (int i = 0; i < digits.size(); ++i)
        sum += barcode_detail::Digit(digits.at(i)) * ((i % 2 == 0) == fromThree ? 3 : 1);
    return digits + QString::number((10 - sum % 10) % 10);
}

// The modules of the symbol ('1' dark): 13 digits of EAN-13 (12 of UPC-A
// get a leading 0), then the add-on after a gap of nine modules.
inline QByteArray BarcodeModules(const QString& mainDigits, const QString& addOn = QString())
{
    using namespace barcode_detail;
    const QString ean = mainDigits.size() == 12 ? QStringLiteral("0") + mainDigits : mainDigits;
    QByteArray modules = "101";
    const char* parity = kFirstDigitParity[Digit(ean.at(0))];
    for (int i = 1; i <= 6; ++i)
        modules += parity[i - 1] == 'L' ? kLeftOdd[Digit(ean.at(i))] : kLeftEven[Digit(ean.at(i))];
    modules += "01010";
    for (int i = 7; i <= 12; ++i)
        modules += kRight[Digit(ean.at(i))];
    modules += "101";
    if (addOn.isEmpty())
        return modules;
    modules += QByteArray(9, '0');
    QByteArray addOnParity;
    if (addOn.size() == 5) {
        const int check = (3 * (Digit(addOn[0]) + Digit(addOn[2]) + Digit(addOn[4])) + 9 * (Digit(addOn[1]) + Digit(addOn[3]))) % 10;
        addOnParity = kAddOn5Parity[check];
    } else {
        const int value = addOn.toInt() % 4;
        addOnParity = QByteArray(value & 2 ? "G" : "L") + (value & 1 ? "G" : "L");
    }
    modules += "1011";
    for (int i = 0; i < addOn.size(); ++i) {
        if (i > 0)
            modules += "01";
        modules += addOnParity.at(i) == 'L' ? kLeftOdd[Digit(addOn.at(i))] : kLeftEven[Digit(addOn.at(i))];
    }
    return modules;
}

// A frame with the symbol centred, each module `module` pixels wide.
inline QImage BarcodeFrame(const QString& mainDigits, const QString& addOn = QString(), int width = 640,
                           int height = 480, int module = 2)
{
    QImage frame(width, height, QImage::Format_RGB888);
    frame.fill(Qt::white);
    if (mainDigits.isEmpty())
        return frame;
    const QByteArray modules = BarcodeModules(mainDigits, addOn);
    QPainter painter(&frame);
    const int left = (width - int(modules.size()) * module) / 2;
    const int barHeight = height / 3;
    for (int i = 0; i < modules.size(); ++i)
        if (modules.at(i) == '1')
            painter.fillRect(left + i * module, (height - barHeight) / 2, module, barHeight, QColor(20, 20, 20));
    return frame;
}

inline QImage Blurred(const QImage& image)
{
    // A 3-pixel box blur across the bars, as an out-of-focus camera gives.
    QImage out = image.copy();
    for (int y = 0; y < image.height(); ++y) {
        const uchar* in = image.constScanLine(y);
        uchar* line = out.scanLine(y);
        for (int x = 1; x + 1 < image.width(); ++x)
            for (int c = 0; c < 3; ++c)
                line[3 * x + c] = uchar((in[3 * (x - 1) + c] + in[3 * x + c] + in[3 * (x + 1) + c]) / 3);
    }
    return out;
}

inline QImage Tilted(const QImage& image, double degrees)
{
    QImage out(image.size(), image.format());
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(image.width() / 2.0, image.height() / 2.0);
    painter.rotate(degrees);
    painter.translate(-image.width() / 2.0, -image.height() / 2.0);
    painter.drawImage(0, 0, image);
    return out;
}

inline QImage Noisy(const QImage& image, int amount, quint32 seed = 7)
{
    QImage out = image.copy();
    QRandomGenerator random(seed);
    for (int y = 0; y < out.height(); ++y) {
        uchar* line = out.scanLine(y);
        for (int x = 0; x < out.width() * 3; ++x)
            line[x] = uchar(std::clamp(int(line[x]) + int(random.bounded(2 * amount + 1)) - amount, 0, 255));
    }
    return out;
}

} // namespace ik::test
