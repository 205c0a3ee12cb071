#pragma once
// The floor of opening a collection file: reading it whole and inflating
// its compressed value blocks, which no load can do without.
#include <QFile>
#include <QString>
#include <cstring>
#include <vector>
#include <zlib.h>

struct TInflateFloor {
    qint64 bytes = 0;    // the file's size
    qint64 blobs = 0;    // compressed blocks found
    qint64 inflated = 0; // their bytes once inflated
};

// A value blob in the file is a length (one- or two-byte integer tag) and
// then its characters, whose bytes are the zlib stream; a default-level
// stream begins with 78 9C. The length found before a candidate header is
// its size in characters; a candidate that does not inflate is no blob.
// The error is set when the file cannot be read.
inline TInflateFloor ReadAndInflate(const QString& fileName, QString& error)
{
    TInflateFloor floor;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return floor;
    }
    const QByteArray bytes = file.readAll();
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    floor.bytes = size;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        error = QStringLiteral("zlib");
        return floor;
    }
    std::vector<unsigned char> output(1 << 20);
    for (qsizetype p = 3; p + 1 < size;) {
        const auto* hit = static_cast<const unsigned char*>(std::memchr(data + p, 0x78, static_cast<size_t>(size - p)));
        if (!hit)
            break;
        p = hit - data;
        if (p + 1 >= size || data[p + 1] != 0x9C) {
            ++p;
            continue;
        }
        qsizetype characters = 0;
        if (data[p - 2] == 2)
            characters = static_cast<signed char>(data[p - 1]);
        else if (data[p - 3] == 3)
            characters = static_cast<qint16>(data[p - 2] | (data[p - 1] << 8));
        const qsizetype length = 2 * characters;
        if (length <= 2 || p + length > size) {
            ++p;
            continue;
        }
        inflateReset(&stream);
        stream.next_in = const_cast<unsigned char*>(data + p);
        stream.avail_in = static_cast<uInt>(length);
        int result = Z_OK;
        qint64 produced = 0;
        do {
            stream.next_out = output.data();
            stream.avail_out = static_cast<uInt>(output.size());
            result = inflate(&stream, Z_NO_FLUSH);
            produced += static_cast<qint64>(output.size() - stream.avail_out);
        } while (result == Z_OK && stream.avail_in > 0);
        // The last byte of the checksum may be missing: running out of input
        // then is the blob's end.
        if ((result == Z_STREAM_END || result == Z_BUF_ERROR || result == Z_OK) && produced > 0) {
            ++floor.blobs;
            floor.inflated += produced;
            p += length;
            continue;
        }
        ++p;
    }
    inflateEnd(&stream);
    return floor;
}
