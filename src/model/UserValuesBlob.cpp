#include "model/UserValuesBlob.h"

#include "model/cCryptStream.h"
#include "services/PayloadPacking.h"

#include <QByteArray>
#include <atomic>
#include <cstring>
#include <zlib.h>

namespace {

constexpr int kZlibHeaderSize = 2;
constexpr int kChecksumSize = 4;

std::atomic<quint64> gCompressions{0};

// The zlib stream of the current form: header, raw deflate data and the
// Adler-32 checksum of the inflated bytes, of which the last byte may be
// missing (it is not stored when the count of bytes is odd).
bool InflateZlibWithoutLastByte(const QByteArray& stream, QByteArray& output, QString& errorText)
{
    if (stream.size() < kZlibHeaderSize) {
        errorText = QStringLiteral("The compressed values have no header.");
        return false;
    }
    const auto cmf = static_cast<quint8>(stream.at(0));
    const auto flg = static_cast<quint8>(stream.at(1));
    const bool deflate = (cmf & 0x0F) == Z_DEFLATED && (cmf >> 4) <= 7;
    if (!deflate || (cmf * 256 + flg) % 31 != 0 || (flg & 0x20) != 0) {
        errorText = QStringLiteral("The compressed values have no valid header.");
        return false;
    }
    qsizetype consumed = 0;
    if (!RawInflatePrefix(stream.mid(kZlibHeaderSize), output, consumed, errorText, kMaxUserValuesXmlBytes))
        return false;
    const QByteArray trailer = stream.mid(kZlibHeaderSize + consumed);
    if (trailer.size() < kChecksumSize - 1 || trailer.size() > kChecksumSize) {
        output.clear();
        errorText = QStringLiteral("The checksum of the compressed values is missing.");
        return false;
    }
    const uLong adler = adler32(adler32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(output.constData()),
                                static_cast<uInt>(output.size()));
    for (qsizetype i = 0; i < trailer.size(); ++i) {
        const auto expected = static_cast<quint8>((adler >> (8 * (kChecksumSize - 1 - i))) & 0xFF);
        if (static_cast<quint8>(trailer.at(i)) != expected) {
            output.clear();
            errorText = QStringLiteral("The checksum of the compressed values does not match.");
            return false;
        }
    }
    return true;
}

// One compressor per thread, reset between inputs: starting one allocates
// about 256 KB, and a save compresses one small text per item. A reset
// compressor writes the same bytes as a new one.
class TThreadDeflater {
public:
    ~TThreadDeflater()
    {
        if (mReady)
            deflateEnd(&mStream);
    }
    z_stream* Fresh()
    {
        if (mReady)
            return deflateReset(&mStream) == Z_OK ? &mStream : nullptr;
        mStream = z_stream{};
        mReady = deflateInit(&mStream, Z_DEFAULT_COMPRESSION) == Z_OK;
        return mReady ? &mStream : nullptr;
    }

private:
    z_stream mStream{};
    bool mReady = false;
};

// The zlib stream of the bytes, as compress2 at the default level writes it.
QByteArray ZlibCompress(const QByteArray& bytes)
{
    thread_local TThreadDeflater deflater;
    z_stream* zs = deflater.Fresh();
    if (!zs)
        return QByteArray();
    const uLong bound = deflateBound(zs, static_cast<uLong>(bytes.size()));
    QByteArray out(static_cast<qsizetype>(bound), Qt::Uninitialized);
    zs->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    zs->avail_in = static_cast<uInt>(bytes.size());
    zs->next_out = reinterpret_cast<Bytef*>(out.data());
    zs->avail_out = static_cast<uInt>(bound);
    if (deflate(zs, Z_FINISH) != Z_STREAM_END)
        return QByteArray();
    out.truncate(static_cast<qsizetype>(zs->total_out));
    return out;
}

} // namespace

QString PackUserValuesBlob(const QString& xmlText)
{
    QByteArray utf16(xmlText.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < xmlText.size(); ++i) {
        const char16_t c = xmlText.at(i).unicode();
        utf16[2 * i] = static_cast<char>(c & 0xFF);
        utf16[2 * i + 1] = static_cast<char>(c >> 8);
    }
    return PackUserValuesUtf16(utf16);
}

QString PackUserValuesUtf16(const QByteArray& utf16)
{
    // Whole characters only, as the text form has them.
    const qsizetype size = utf16.size() & ~qsizetype(1);
    if (size == 0)
        return QString();
    gCompressions.fetch_add(1, std::memory_order_relaxed);
    const QByteArray compressed = ZlibCompress(utf16.size() == size ? utf16 : utf16.left(size));
    // Two bytes a character; an odd last byte is not kept.
    QString blob(compressed.size() / 2, Qt::Uninitialized);
    for (qsizetype n = 0; n < blob.size(); ++n) {
        const auto low = static_cast<quint8>(compressed.at(2 * n));
        const auto high = static_cast<quint8>(compressed.at(2 * n + 1));
        blob[n] = QChar(static_cast<char16_t>(low | (high << 8)));
    }
    return blob;
}

quint64 UserValuesCompressionCount()
{
    return gCompressions.load(std::memory_order_relaxed);
}

bool UnpackUserValuesBlob(const QString& blob, int baseVersion, QString& xmlText, QString& errorText)
{
    xmlText.clear();
    if (blob.isEmpty())
        return true;
    QByteArray inflated;
    if (baseVersion >= 300) {
        // Each character holds two bytes of the stream, the low one first;
        // the inflated bytes are UTF-16 with the low byte first.
        QByteArray stream(blob.size() * 2, Qt::Uninitialized);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        std::memcpy(stream.data(), blob.utf16(), static_cast<std::size_t>(stream.size()));
#else
        for (qsizetype n = 0; n < blob.size(); ++n) {
            const char16_t c = blob.at(n).unicode();
            stream[2 * n] = static_cast<char>(c & 0xFF);
            stream[2 * n + 1] = static_cast<char>(c >> 8);
        }
#endif
        if (!InflateZlibWithoutLastByte(stream, inflated, errorText))
            return false;
        if (inflated.size() % 2 != 0) {
            errorText = QStringLiteral("The values are not UTF-16 text.");
            return false;
        }
        xmlText.resize(inflated.size() / 2);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        std::memcpy(xmlText.data(), inflated.constData(), static_cast<std::size_t>(inflated.size()));
#else
        char16_t* units = reinterpret_cast<char16_t*>(xmlText.data());
        for (qsizetype i = 0; i < xmlText.size(); ++i) {
            const auto low = static_cast<quint8>(inflated.at(2 * i));
            const auto high = static_cast<quint8>(inflated.at(2 * i + 1));
            units[i] = static_cast<char16_t>(low | (high << 8));
        }
#endif
        return true;
    }
    qsizetype consumed = 0;
    if (!RawInflatePrefix(EncodeAnsi(blob), inflated, consumed, errorText, kMaxUserValuesXmlBytes))
        return false;
    xmlText = baseVersion >= 270 ? QString::fromUtf8(inflated) : DecodeAnsi(inflated);
    return true;
}
