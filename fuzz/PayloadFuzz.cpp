// Web-service replies and packed requests come from outside: unpacking any
// bytes must fail cleanly, and packing must round-trip what it is given.
#include "services/PayloadPacking.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString xml;
    QString error;
    QByteArray unpacked;

    // The body as a server sends it, and the same bytes past the Base64 step.
    UnpackReply(bytes, xml, error);
    UnpackReply(EncodeBase64(bytes).toLatin1(), xml, error);
    RawInflate(bytes, unpacked, error);
    UnscramblePayload(QString::fromLatin1(bytes), unpacked, error);

    if (!RawInflate(RawDeflate(bytes), unpacked, error) || unpacked != bytes)
        std::abort();
    return 0;
}
