// The sync services' replies come from outside: the older whole-list sync's
// reply with every comic of the person's account (read and compared with the
// open collection in either direction) and the cloud sync's state and chunk
// replies (their meta counts and the chunk's comics, sorted into updates,
// inserts and deletions). Any bytes must give a clean error or a list. The
// first byte picks the reader, the rest is the reply.
#include "FuzzComicSession.h"
#include "services/PayloadPacking.h"
#include "sync/cComicCloudSync.h"
#include "sync/cComicTesselXmlProcess.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

TComicRoot* gComics = nullptr;

// The run's reading steps, without the request before them.
class TFuzzedSync : public TComicTesselExportProcess {
public:
    using TComicTesselExportProcess::TComicTesselExportProcess;
    using TTesselExportProcess::ReadWholeListReply;
};

// The cloud sync's reading of a reply, without the request before it: the
// response and meta elements, the update count and the chunk's comics.
class TFuzzedCloudSync : public TComicCloudSyncProcess {
public:
    TFuzzedCloudSync() : TComicCloudSyncProcess(true) {}
    void Read(const QString& reply)
    {
        ParseResponse(reply);
        ReadUpdateCount();
        ParseChunk();
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The open collection the list is compared with: a few generated comics.
    gComics = ik::fuzz::StartComicSession(argc, argv, [] { return GenerateComicCollection(8, 7601); }, true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    switch (data[0] % 3) {
    case 0:
    case 1: {
        // The list is read as it is unpacked: the bytes go in packed as the
        // service sends them, so the fuzzer steers the XML, not the packing.
        TFuzzedSync process(nullptr);
        process.ReadWholeListReply(PackReply(bytes).toLatin1());
        process.DetermineUpdates(data[0] % 3 == 1);
        break;
    }
    default: {
        TFuzzedCloudSync cloud;
        cloud.Read(QString::fromUtf8(bytes));
        break;
    }
    }
    return 0;
}
