// Replies of the online services come from outside: every reader of them
// must fail cleanly on any bytes, packed or not.
#include "online/cKVXXML.h"
#include "platform/xml/XmlDocument.h"
#include "services/PayloadPacking.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const QByteArray& body : {bytes, PackReply(bytes).toLatin1()}) {
        const QString reply = TKVXXML::DecodeReply(body);
        TXmlDocument document;
        QString error;
        int code = 0;
        TKVXAlmanexXML::ParseXmlV2(reply, document, error, code);
        TKvxTesselError kind = erNone;
        TKVXXML::ParseResult(reply, kind, error, code);
    }
    return 0;
}
