#pragma once
// What a CueCat types for a barcode, written from the device's encoding:
// ".serial.type.barcode." with each field's bytes exclusive-or 67 and three
// bytes written as four characters of six bits.
#include <QByteArray>

namespace ik::test {

inline QByteArray CueCatField(const QByteArray& text)
{
    static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-";
    QByteArray out;
    for (qsizetype at = 0; at < text.size(); at += 3) {
        const QByteArray chunk = text.mid(at, 3);
        quint8 b[3] = {0, 0, 0};
        for (int i = 0; i < chunk.size(); ++i)
            b[i] = quint8(chunk.at(i)) ^ 67;
        const int values[4] = {b[0] >> 2, ((b[0] & 3) << 4) | (b[1] >> 4), ((b[1] & 15) << 2) | (b[2] >> 6), b[2] & 63};
        // A short last group leaves out the characters it does not need.
        for (int i = 0; i <= int(chunk.size()); ++i)
            out += kAlphabet[values[i]];
    }
    return out;
}

inline QByteArray CueCatCapture(const QByteArray& type, const QByteArray& barcode)
{
    return "." + CueCatField("000000000001") + "." + CueCatField(type) + "." + CueCatField(barcode) + ".";
}

} // namespace ik::test
