/*
 * Finds the EXIF block in a JPEG's bytes, patches values inside it, and has libjpeg-turbo turn or
 * mirror the compressed picture. Reading goes inward: along the JPEG segments to the block,
 * through its first directory, then through the directory that one points to. The reader records
 * byte positions as well as values, and the two EXIF writers overwrite those bytes without
 * changing the file's length. A quarter turn ends by swapping the stored width and height in the
 * new bytes.
 */
#include "storage/cImageToolsJpeg.h"

#include <turbojpeg.h>

#include <memory>

namespace {

constexpr int kTagOrientation = 0x0112;
constexpr int kTagExifIfd = 0x8769;
constexpr int kTagPixelX = 0xA002;
constexpr int kTagPixelY = 0xA003;
constexpr int kTypeShort = 3;
constexpr int kTypeLong = 4;

// Bounds-checked reads inside the TIFF structure of the EXIF block.
class TTiffReader {
public:
    // Keeps a reference, so the bytes must outlive the reader. Offsets given to the methods count
    // from start.
    TTiffReader(const QByteArray& data, qsizetype start, qsizetype length, bool bigEndian)
        : mData(data), mStart(start), mLength(length), mBigEndian(bigEndian) {}

    // Subtracting on the right avoids overflow for a huge offset; a size beyond the block makes
    // that side negative and fails. In 100 bytes, offset 98 with size 2 passes, offset 99 does
    // not.
    bool Has(qsizetype offset, qsizetype size) const
    {
        return offset >= 0 && size >= 0 && offset <= mLength - size;
    }
    // Does no range check, nor does U32: the caller must have established the range first. The
    // casts keep a byte such as 0xFF from turning negative.
    unsigned U16(qsizetype offset) const
    {
        const auto b0 = static_cast<unsigned char>(mData[mStart + offset]);
        const auto b1 = static_cast<unsigned char>(mData[mStart + offset + 1]);
        return mBigEndian ? (b0 << 8 | b1) : (b1 << 8 | b0);
    }
    std::uint32_t U32(qsizetype offset) const
    {
        const std::uint32_t hi = U16(offset), lo = U16(offset + 2);
        return mBigEndian ? (hi << 16 | lo) : (lo << 16 | hi);
    }
    qsizetype Absolute(qsizetype offset) const { return mStart + offset; }

private:
    const QByteArray& mData;
    qsizetype mStart;
    qsizetype mLength;
    bool mBigEndian;
};

// Calls found(tag, type, entryOffset) for every entry of the directory at
// offset; false when the directory does not fit in the block.
template <typename Found>
bool WalkIfd(const TTiffReader& tiff, qsizetype offset, Found found)
{
    if (!tiff.Has(offset, 2))
        return false;
    const unsigned count = tiff.U16(offset);
    // Checked as a whole before the first call, so a directory that runs past the block yields no
    // entries rather than a partial set.
    if (!tiff.Has(offset + 2, qsizetype(count) * 12))
        return false;
    for (unsigned i = 0; i < count; ++i) {
        // Entries follow the two-byte count, each with tag (2 bytes), type (2), count (4) and
        // value (4). A directory at offset 8 has entries at 10 and 22, with their values at 18 and
        // 30.
        const qsizetype entry = offset + 2 + qsizetype(i) * 12;
        found(int(tiff.U16(entry)), int(tiff.U16(entry + 2)), entry);
    }
    return true;
}

// The TIFF block inside the first "Exif" APP1 segment: start and length.
bool FindExifBlock(const QByteArray& jpeg, qsizetype& start, qsizetype& length)
{
    if (!IsJpegData(jpeg))
        return false;
    qsizetype pos = 2;
    const qsizetype size = jpeg.size();
    while (pos + 4 <= size) {
        if (static_cast<unsigned char>(jpeg[pos]) != 0xFF)
            return false;
        const auto marker = static_cast<unsigned char>(jpeg[pos + 1]);
        if (marker == 0xFF) { // fill byte
            ++pos;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) // picture data or end: no EXIF before it
            return false;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos += 2;
            continue;
        }
        const qsizetype segLength = (static_cast<unsigned char>(jpeg[pos + 2]) << 8) | static_cast<unsigned char>(jpeg[pos + 3]);
        if (segLength < 2 || pos + 2 + segLength > size)
            return false;
        const qsizetype payload = pos + 4;
        // The minimum is the length field (2), the lead (6) and a TIFF header (8); it lets
        // ReadJpegExif read the header without asking Has. An APP1 segment with another lead is
        // passed over.
        if (marker == 0xE1 && segLength >= 2 + 6 + 8 && jpeg.mid(payload, 6) == QByteArray("Exif\0\0", 6)) {
            start = payload + 6;
            length = segLength - 2 - 6;
            return true;
        }
        // The length counts itself but not the marker: from 2 with length 16, the next marker is
        // at 20.
        pos += 2 + segLength;
    }
    return false;
}

} // namespace

bool IsJpegData(const QByteArray& data)
{
    return data.size() >= 3 && static_cast<unsigned char>(data[0]) == 0xFF && static_cast<unsigned char>(data[1]) == 0xD8
        && static_cast<unsigned char>(data[2]) == 0xFF;
}

TJpegExif ReadJpegExif(const QByteArray& jpeg)
{
    TJpegExif result;
    qsizetype start = 0, length = 0;
    if (!FindExifBlock(jpeg, start, length))
        return result;
    const QByteArray order = jpeg.mid(start, 2);
    if (order != "II" && order != "MM")
        return result;
    result.present = true;
    result.bigEndian = order == "MM";
    const TTiffReader tiff(jpeg, start, length, result.bigEndian);
    if (tiff.U16(2) != 42)
        return result;
    qsizetype exifIfd = -1;
    // The answer can be ignored: if the directory does not fit, the positions stay -1.
    WalkIfd(tiff, qsizetype(tiff.U32(4)), [&](int tag, int type, qsizetype entry) {
        if (tag == kTagOrientation && type == kTypeShort) {
            result.orientationPos = tiff.Absolute(entry + 8);
            result.orientation = int(tiff.U16(entry + 8));
        } else if (tag == kTagExifIfd && (type == kTypeLong || type == 13)) {
            exifIfd = qsizetype(tiff.U32(entry + 8));
        }
    });
    // Zero would point back at the TIFF header, so it counts as no directory.
    if (exifIfd > 0) {
        WalkIfd(tiff, exifIfd, [&](int tag, int type, qsizetype entry) {
            if (type != kTypeShort && type != kTypeLong)
                return;
            if (tag == kTagPixelX) {
                result.pixelXPos = tiff.Absolute(entry + 8);
                result.pixelXType = type;
            } else if (tag == kTagPixelY) {
                result.pixelYPos = tiff.Absolute(entry + 8);
                result.pixelYType = type;
            }
        });
    }
    return result;
}

bool WriteJpegOrientation(QByteArray& jpeg, int orientation)
{
    const TJpegExif exif = ReadJpegExif(jpeg);
    if (exif.orientationPos < 0)
        return false;
    // Orientation 6 is stored as 00 06 in an "MM" block and as 06 00 in an "II" block.
    const auto hi = static_cast<char>((orientation >> 8) & 0xFF);
    const auto lo = static_cast<char>(orientation & 0xFF);
    jpeg[exif.orientationPos] = exif.bigEndian ? hi : lo;
    jpeg[exif.orientationPos + 1] = exif.bigEndian ? lo : hi;
    return true;
}

void SwapJpegExifDimensions(QByteArray& jpeg)
{
    const TJpegExif exif = ReadJpegExif(jpeg);
    // With unequal types, each swapped value would be read under the other's type.
    if (exif.pixelXPos < 0 || exif.pixelYPos < 0 || exif.pixelXType != exif.pixelYType)
        return;
    // Both value fields are four bytes wide whatever the type.
    const QByteArray x = jpeg.mid(exif.pixelXPos, 4);
    const QByteArray y = jpeg.mid(exif.pixelYPos, 4);
    // Both values were copied out first, and replacing four bytes by four keeps the second
    // position valid.
    jpeg.replace(exif.pixelXPos, 4, y);
    jpeg.replace(exif.pixelYPos, 4, x);
}

bool TransformJpeg(const QByteArray& jpeg, TJpegTransform transform, QByteArray& result, QString& error)
{
    const std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitTransform(), tjDestroy);
    if (!handle) {
        error = QString::fromUtf8(tjGetErrorStr2(nullptr));
        return false;
    }
    tjtransform operation{};
    switch (transform) {
    case TJpegTransform::MirrorLeftRight: operation.op = TJXOP_HFLIP; break;
    case TJpegTransform::MirrorTopBottom: operation.op = TJXOP_VFLIP; break;
    case TJpegTransform::TurnRight: operation.op = TJXOP_ROT90; break;
    case TJpegTransform::TurnLeft: operation.op = TJXOP_ROT270; break;
    case TJpegTransform::Turn180: operation.op = TJXOP_ROT180; break;
    }
    operation.options = TJXOPT_TRIM;
    unsigned char* output = nullptr;
    unsigned long outputSize = 0;
    const int rc = tjTransform(handle.get(), reinterpret_cast<const unsigned char*>(jpeg.constData()),
                               static_cast<unsigned long>(jpeg.size()), 1, &output, &outputSize, &operation, 0);
    // Takes over the buffer the library allocated before the result is checked, so the error
    // return frees it too.
    const std::unique_ptr<unsigned char, void (*)(unsigned char*)> owned(output, tjFree);
    if (rc != 0 || !output || outputSize == 0) {
        error = QString::fromUtf8(tjGetErrorStr2(handle.get()));
        return false;
    }
    result = QByteArray(reinterpret_cast<const char*>(output), static_cast<qsizetype>(outputSize));
    // Mirrors and the half turn keep width and height as they are.
    if (transform == TJpegTransform::TurnLeft || transform == TJpegTransform::TurnRight)
        SwapJpegExifDimensions(result);
    return true;
}
