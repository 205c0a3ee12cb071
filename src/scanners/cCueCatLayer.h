#pragma once
// The CueCat: a keyboard-wedge scanner that types its barcodes in its own
// encoding (serial number, code type and barcode, each a field after a full
// stop). The layer finds the device among the USB devices and decodes what
// it typed.
#include "scanners/cScannerBaseLayer.h"

#include <QByteArray>

class TCueCatLayer : public TScannerBaseLayer {
public:
    TCueCatLayer();

    void Init();
    void CleanFurr() { Init(); }
    // True when the device is plugged in.
    virtual bool connect();
    // One typed character; only codes 32 to 122 are part of a capture.
    void AddCatPoop(int character);
    // Decodes the capture into mBarcode and mCodeType; false with the
    // message to show.
    bool DecodeCatPoop(QString& message);
    // Adds the ISBN-10 or EAN-13 check digit to a barcode of 9 or 12 digits;
    // false (barcode unchanged) when such a barcode holds a non-digit.
    static bool AddISBNCheckDigit(QByteArray& barcode);
    // One field of the device's encoding.
    static QByteArray DecodeField(const QByteArray& field);

    const QByteArray& CatPoop() const { return mCatPoop; }
    const QByteArray& Barcode() const { return mBarcode; }
    const QByteArray& CodeType() const { return mCodeType; }

private:
    QByteArray mCatPoop;
    QByteArray mScannedCode;
    QByteArray mBarcode;
    QByteArray mCodeType;
};

