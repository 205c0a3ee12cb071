/*
 * Collects the characters a scanner types and decodes them into a barcode and its code type.
 * AddCatPoop() gathers the capture; DecodeCatPoop() splits it into fields, runs DecodeField() on
 * two of them and then checks or completes the barcode by its type. The capture stays after
 * decoding, so Init() or CleanFurr() has to run before the next scan.
 */
#include "scanners/cCueCatLayer.h"

#include "services/MessageDialogs.h"

#include <algorithm>
#include <cstring>

namespace {

const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-";

quint8 CharValue(char character)
{
    // strchr also finds the closing null of the alphabet, so a null character is sorted out first.
    // 255 marks a character outside the alphabet.
    const char* at = character ? std::strchr(kAlphabet, character) : nullptr;
    return at ? quint8(at - kAlphabet) : quint8(255);
}

bool AllDigits(const QByteArray& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Field n of the capture, counted from 1, after the leading full stop.
QByteArray Field(const QByteArray& capture, int n)
{
    const QList<QByteArray> fields = (capture + '.').split('.');
    return n - 1 < fields.size() ? fields.at(n - 1) : QByteArray();
}

} // namespace

TCueCatLayer::TCueCatLayer()
{
    Init();
}

void TCueCatLayer::Init()
{
    mCatPoop.clear();
    mScannedCode.clear();
    mBarcode.clear();
    mCodeType.clear();
}

bool TCueCatLayer::connect()
{
    return FindUsbDevice(QStringLiteral("<<< CueCat CONNECT >>>"), QStringLiteral("vid_0458&pid_0101"),
                         QStringLiteral("CueCat found"));
}

void TCueCatLayer::AddCatPoop(int character)
{
    if (character >= 32 && character <= 122)
        mCatPoop.append(char(character));
}

// Four characters carry six bits each and give three bytes, each XORed with 67. "C3nZ" has the
// values 28, 55, 13 and 51, which join to 115, 115, 115 and decode to "000".
QByteArray TCueCatLayer::DecodeField(const QByteArray& field)
{
    QByteArray bytes;
    const auto group = [&bytes](const char* chars, int keep) {
        const quint8 c1 = CharValue(chars[0]);
        const quint8 c2 = CharValue(chars[1]);
        const quint8 c3 = chars[2] == '=' ? 0 : CharValue(chars[2]);
        const quint8 c4 = chars[3] == '=' ? 0 : CharValue(chars[3]);
        // One closing '=' leaves two bytes, two leave one.
        if (chars[3] == '=')
            keep = std::min(keep, chars[2] == '=' ? 1 : 2);
        const quint8 out[3] = {quint8((c1 << 2) | (c2 >> 4)), quint8((c2 << 4) | (c3 >> 2)), quint8((c3 << 6) | c4)};
        for (int i = 0; i < keep; ++i)
            bytes.append(char(out[i] ^ 67));
    };
    qsizetype at = 0;
    for (; at + 4 <= field.size(); at += 4)
        group(field.constData() + at, 3);
    const qsizetype rest = field.size() - at;
    // One leftover character holds six bits, too few for a byte, and is dropped. Two give one byte
    // and three give two; the padding does not reach the bytes kept.
    if (rest >= 2) {
        // The device leaves out the end of a short last group.
        QByteArray padded = field.mid(at) + QByteArray(4 - rest, 'C');
        group(padded.constData(), int(rest) - 1);
    }
    return bytes;
}

bool TCueCatLayer::AddISBNCheckDigit(QByteArray& barcode)
{
    if (barcode.size() != 9 && barcode.size() != 12)
        return true;
    if (!AllDigits(barcode))
        return false;
    // Weights run from 10 down to 2. For 030640615 the sum is 130, 130 % 11 is 9 and the digit is
    // 2. The outer % 11 turns 11 into 0, and 10 is written as X.
    if (barcode.size() == 9) {
        int sum = 0;
        for (int i = 1; i <= 9; ++i)
            sum += (barcode.at(i - 1) - '0') * (11 - i);
        const int check = (11 - sum % 11) % 11;
        barcode.append(check == 10 ? 'X' : char('0' + check));
    } else {
        // Weights alternate between 1 and 3. For 978030640615 the sum is 93, so the digit is 7.
        int sum = 0;
        for (int i = 1; i <= 12; ++i)
            sum += (barcode.at(i - 1) - '0') * (i % 2 ? 1 : 3);
        barcode.append(char('0' + (10 - sum % 10) % 10));
    }
    return true;
}

bool TCueCatLayer::DecodeCatPoop(QString& message)
{
    mScannedCode = mCatPoop;
    mBarcode.clear();
    mCodeType.clear();
    bool accepted = false;
    // A full capture looks like .serial.type.barcode. with four full stops; fewer mean that it is
    // incomplete.
    if (mScannedCode.count('.') > 3) {
        QByteArray capture = mScannedCode;
        if (capture.startsWith('.'))
            capture.remove(0, 1);
        mBarcode = DecodeField(Field(capture, 3)).replace(" ", "");
        mCodeType = DecodeField(Field(capture, 2));
        const QByteArray& type = mCodeType;
        // The last 5 or 2 characters are cut off first, leaving the part the check digit belongs
        // to. If 13 digits remain, they pass unchanged.
        if (type == "IB5" || type == "IB2") {
            mBarcode.chop(type == "IB5" ? 5 : 2);
            accepted = AddISBNCheckDigit(mBarcode);
        } else if (type == "IBN") {
            mBarcode.truncate(13);
            accepted = AddISBNCheckDigit(mBarcode);
        } else if (type == "E13") {
            accepted = mBarcode.size() != 12 || AddISBNCheckDigit(mBarcode);
        } else if (type == "UPA" || type == "ITF" || type == "C39") {
            accepted = true;
        } else if (type == "UA5" || type == "UA2") {
            accepted = AllowedCodeType(QString::fromLatin1(type));
        }
    }
    if (!accepted)
        message = FormatMessageTemplate(ScannerText(QStringLiteral("strErrorCueCat"),
                                        QStringLiteral("The barcode %s (%s) could not be read. Please scan it again.")),
                            {QString::fromLatin1(mBarcode), QString::fromLatin1(mCodeType)});
    return accepted;
}
