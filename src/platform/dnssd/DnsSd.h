#pragma once
// The system's DNS service discovery library (the DNS-SD compatibility
// library of the local mDNS daemon), loaded at run time by its installed
// name, never from the working folder. Only the calls the phone discovery
// makes are bound; the record query may be missing, as the compatibility
// library does not support it everywhere.
#include <QString>

#include <cstdint>

struct _DNSServiceRef_t;
using DNSServiceRef = _DNSServiceRef_t*;

namespace dnssd {

using TFlags = std::uint32_t;
using TError = std::int32_t;

constexpr TFlags kFlagsAdd = 0x2;
constexpr TError kNoError = 0;
constexpr TError kUnsupported = -65544;

using TBrowseReply = void (*)(DNSServiceRef ref, TFlags flags, std::uint32_t interfaceIndex, TError error,
                              const char* serviceName, const char* regType, const char* replyDomain, void* context);
using TResolveReply = void (*)(DNSServiceRef ref, TFlags flags, std::uint32_t interfaceIndex, TError error,
                               const char* fullName, const char* hostTarget, std::uint16_t portNetworkOrder,
                               std::uint16_t txtLength, const unsigned char* txtRecord, void* context);
using TQueryReply = void (*)(DNSServiceRef ref, TFlags flags, std::uint32_t interfaceIndex, TError error,
                             const char* fullName, std::uint16_t rrType, std::uint16_t rrClass, std::uint16_t rdLength,
                             const void* rdata, std::uint32_t ttl, void* context);

struct TApi {
    TError (*Browse)(DNSServiceRef* ref, TFlags flags, std::uint32_t interfaceIndex, const char* regType,
                     const char* domain, TBrowseReply callback, void* context) = nullptr;
    TError (*Resolve)(DNSServiceRef* ref, TFlags flags, std::uint32_t interfaceIndex, const char* name,
                      const char* regType, const char* domain, TResolveReply callback, void* context) = nullptr;
    // May stay nil: then the caller finds the address another way.
    TError (*QueryRecord)(DNSServiceRef* ref, TFlags flags, std::uint32_t interfaceIndex, const char* fullName,
                          std::uint16_t rrType, std::uint16_t rrClass, TQueryReply callback, void* context) = nullptr;
    int (*RefSockFD)(DNSServiceRef ref) = nullptr;
    TError (*ProcessResult)(DNSServiceRef ref) = nullptr;
    void (*RefDeallocate)(DNSServiceRef ref) = nullptr;
};

// The library's calls, loaded on first use and kept for the rest of the run
// (threads of a discovery may still be inside it when another ends); nil
// when it cannot be loaded. Thread-safe.
const TApi* Library();
// The file loaded: the installed library by default; tests name a fake of
// their own by its absolute path before the first use.
void SetLibraryPath(const QString& path);
QString LoadError();

} // namespace dnssd
