/*
 * Loads the service discovery library once and hands out a table of its functions. The first call
 * of Library makes the only attempt; its outcome stays in globals guarded by one lock, so later
 * calls repeat the same answer, failure included.
 */
#include "platform/dnssd/DnsSd.h"

#include <QLibrary>

#include <mutex>

namespace dnssd {
namespace {

std::mutex gLock;
QString gPath = QStringLiteral("libdns_sd.so.1");
QString gError;
bool gTried = false;
TApi gApi;
QLibrary* gLibrary = nullptr;

template <typename TFunction> bool Bind(QLibrary& library, const char* name, TFunction& function)
{
    function = reinterpret_cast<TFunction>(library.resolve(name));
    return function != nullptr;
}

} // namespace

void SetLibraryPath(const QString& path)
{
    const std::lock_guard<std::mutex> guard(gLock);
    // After the attempt a new path would have no effect, so it is ignored.
    if (!gTried)
        gPath = path;
}

QString LoadError()
{
    const std::lock_guard<std::mutex> guard(gLock);
    return gError;
}

const TApi* Library()
{
    const std::lock_guard<std::mutex> guard(gLock);
    if (!gTried) {
        gTried = true;
        // A bare name is looked up in the system's library folders only; a
        // path (tests) is taken as it is.
        auto* library = new QLibrary(gPath);
        // Filled locally, so gApi never holds a half-bound table.
        TApi api;
        const bool bound = library->load() && Bind(*library, "DNSServiceBrowse", api.Browse)
                           && Bind(*library, "DNSServiceResolve", api.Resolve)
                           && Bind(*library, "DNSServiceRefSockFD", api.RefSockFD)
                           && Bind(*library, "DNSServiceProcessResult", api.ProcessResult)
                           && Bind(*library, "DNSServiceRefDeallocate", api.RefDeallocate);
        if (bound) {
            // The result is ignored: a missing export leaves this pointer null and the library
            // still usable.
            Bind(*library, "DNSServiceQueryRecord", api.QueryRecord);
            gApi = api;
            gLibrary = library;
        } else {
            gError = library->errorString();
            delete library;
        }
    }
    return gLibrary ? &gApi : nullptr;
}

} // namespace dnssd
