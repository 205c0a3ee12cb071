// The older whole-list sync reads the service's reply with every comic of
// the person's account: any bytes must give a clean error or a list, and the
// comparison with the open collection must cope with whatever the list holds.
// The first byte picks the direction of the comparison, the rest is the reply.
#include "FuzzComicSession.h"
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
    using TTesselExportProcess::LoadTesselItems;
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
    const bool up = (data[0] & 1) != 0;
    const QString reply = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    TFuzzedSync process(nullptr);
    process.ProcessReply(reply);
    process.LoadTesselItems();
    process.DetermineUpdates(up);
    return 0;
}
