#pragma once
// Reads an EAN or UPC barcode (with its 2- or 5-digit add-on) from a thin
// strip across the middle of a webcam frame, and when that gives nothing
// from a taller band around the guide: the area is turned into grey levels
// and handed to the decoder.
#include <QImage>
#include <QRect>
#include <QString>

class TMWBarcodeScanner {
public:
    TMWBarcodeScanner() = default;
    virtual ~TMWBarcodeScanner() = default;
    TMWBarcodeScanner(const TMWBarcodeScanner&) = delete;
    TMWBarcodeScanner& operator=(const TMWBarcodeScanner&) = delete;

    bool Initialized() const { return true; }
    // One attempt on the frame: the digits found are appended to the text
    // (main digits, then the add-on's); the scanned line is set when a code
    // was read. True when the attempt ran, whether or not it found a code.
    // Runs on the reader's decoding thread: it keeps no state of its own.
    virtual bool Scan(const QImage& frame, QString& barcode, QRect& scannedLine, QImage* strip = nullptr) const;

    // The strip of a frame: the middle 60 % of its width, 30 rows around
    // its middle.
    static QRect StripRect(int width, int height);
    // The taller band around the guide, tried when the strip gives nothing.
    static QRect BandRect(int width, int height);
    // Grey levels of the strip, one byte a pixel, row by row.
    static QByteArray GreyStrip(const QImage& frame, const QRect& strip, int method = 2);
    static int Grey(int red, int green, int blue, int method = 2);
    // The product code in the grey picture (add-on without a gap); empty when none.
    static QString Decode(const QByteArray& grey, const QSize& size);
};
