// A DNS-SD library of our own with the entry points the phone discovery
// binds, announcing the fake phones a test configures. Each reference owns
// a pipe: a byte in it means callbacks are waiting for ProcessResult.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>
#include <unistd.h>

// Answers browse, resolve and address queries from a list of phones held in memory. Each start
// call creates a reference with its kind, callback and context, and puts one byte in its pipe so
// that the descriptor is readable at once. The caller waits on that descriptor and then calls
// DNSServiceProcessResult, which takes the byte and runs the callback on the calling thread for
// each matching phone. The phone list and the query switch are shared under gLock; a reference
// belongs to its caller until DNSServiceRefDeallocate.
struct _DNSServiceRef_t {
    int pipe[2] = {-1, -1};
    int kind = 0; // 1 browse, 2 resolve, 3 query
    // Three reply types share this untyped field, and kind alone tells which one to cast back to.
    // The two must be set as a pair.
    void* callback = nullptr;
    void* context = nullptr;
    // What a phone is matched against: the instance name for a resolve, the host name for a query.
    // It stays empty for a browse.
    std::string name;
    std::uint32_t interfaceIndex = 0;
};
using DNSServiceRef = _DNSServiceRef_t*;

namespace {

struct Phone {
    std::string instance; // "Kim's Phone"
    std::string host;     // "kims-phone.local."
    int port = 0;
    std::string txt;      // "key=value,key=value"
    std::string ip;       // the A record; empty: none
};

std::mutex gLock;
std::vector<Phone> gPhones;
bool gQuerySupported = true;

// Keeps empty parts, so fields hold their positions: "a||b" gives three parts, and an empty text
// gives one empty part.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    for (const char c : text) {
        if (c == separator) {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

DNSServiceRef NewRef(int kind, void* callback, void* context)
{
    auto* ref = new _DNSServiceRef_t;
    if (::pipe(ref->pipe) != 0) {
        delete ref;
        return nullptr;
    }
    ref->kind = kind;
    ref->callback = callback;
    ref->context = context;
    // One byte means one round of callbacks per reference. The pipe blocks and its write end stays
    // open, so a second DNSServiceProcessResult on the same reference would wait in read.
    const char byte = 1;
    (void)::write(ref->pipe[1], &byte, 1);
    return ref;
}

std::string EscapedInstance(const std::string& instance)
{
    std::string escaped;
    // A space becomes a backslash and its decimal code, as in DNS names: "Kim's Phone" turns into
    // "Kim's\032Phone".
    for (const char c : instance)
        escaped += c == ' ' ? std::string("\\032") : std::string(1, c);
    return escaped;
}

} // namespace

using BrowseReply = void (*)(DNSServiceRef, std::uint32_t, std::uint32_t, std::int32_t, const char*, const char*,
                             const char*, void*);
using ResolveReply = void (*)(DNSServiceRef, std::uint32_t, std::uint32_t, std::int32_t, const char*, const char*,
                              std::uint16_t, std::uint16_t, const unsigned char*, void*);
using QueryReply = void (*)(DNSServiceRef, std::uint32_t, std::uint32_t, std::int32_t, const char*, std::uint16_t,
                            std::uint16_t, std::uint16_t, const void*, std::uint32_t, void*);

extern "C" {

// "instance|host|port|txt|ip;..." and whether the record query answers.
void FakeDnsSdConfigure(const char* phones, int querySupported)
{
    const std::lock_guard<std::mutex> guard(gLock);
    // Each call replaces the whole list, and a null text leaves it empty.
    gPhones.clear();
    gQuerySupported = querySupported != 0;
    for (const std::string& entry : Split(phones ? phones : "", ';')) {
        if (entry.empty())
            continue;
        const std::vector<std::string> fields = Split(entry, '|');
        // A phone without an address still needs its last separator: "Kim|kim.local.|80||" has
        // five fields, the last two empty.
        if (fields.size() < 5)
            continue;
        gPhones.push_back({fields[0], fields[1], std::atoi(fields[2].c_str()), fields[3], fields[4]});
    }
}

std::int32_t DNSServiceBrowse(DNSServiceRef* ref, std::uint32_t flags, std::uint32_t, const char* type, const char*,
                              BrowseReply callback, void* context)
{
    if (flags != 0 || !type)
        return -65543; // bad flags: the real library takes only 0
    *ref = NewRef(1, reinterpret_cast<void*>(callback), context);
    return *ref ? 0 : -65539;
}

std::int32_t DNSServiceResolve(DNSServiceRef* ref, std::uint32_t flags, std::uint32_t interfaceIndex, const char* name,
                               const char*, const char*, ResolveReply callback, void* context)
{
    if (flags != 0)
        return -65543;
    *ref = NewRef(2, reinterpret_cast<void*>(callback), context);
    // The name can be stored after NewRef has written the byte, since the caller gets to use the
    // reference only after this function returns.
    if (*ref) {
        (*ref)->name = name;
        (*ref)->interfaceIndex = interfaceIndex;
    }
    return *ref ? 0 : -65539;
}

std::int32_t DNSServiceQueryRecord(DNSServiceRef* ref, std::uint32_t flags, std::uint32_t, const char* fullName,
                                   std::uint16_t, std::uint16_t, QueryReply callback, void* context)
{
    {
        // Checked first and under a lock of its own block, so an unsupported query returns before
        // a reference is made.
        const std::lock_guard<std::mutex> guard(gLock);
        if (!gQuerySupported)
            return -65544;
    }
    if (flags != 0)
        return -65543;
    *ref = NewRef(3, reinterpret_cast<void*>(callback), context);
    if (*ref)
        (*ref)->name = fullName;
    return *ref ? 0 : -65539;
}

int DNSServiceRefSockFD(DNSServiceRef ref)
{
    // The descriptor stays the property of the reference: callers wait on it, but leave reading
    // and closing to the functions below.
    return ref ? ref->pipe[0] : -1;
}

std::int32_t DNSServiceProcessResult(DNSServiceRef ref)
{
    char byte = 0;
    if (!ref || ::read(ref->pipe[0], &byte, 1) != 1)
        return -65541;
    std::vector<Phone> phones;
    {
        const std::lock_guard<std::mutex> guard(gLock);
        // Works on a copy so that the lock is free during the callbacks. One that starts
        // DNSServiceQueryRecord takes gLock itself and would deadlock otherwise.
        phones = gPhones;
    }
    // The reference is read again for each phone, so a callback must not deallocate it.
    for (const Phone& phone : phones) {
        const std::string escaped = EscapedInstance(phone.instance);
        // A browse reports the plain instance name, and a resolve compares with that same form;
        // the escaped form goes only into the full name.
        if (ref->kind == 1) {
            reinterpret_cast<BrowseReply>(ref->callback)(ref, 0x2, 1, 0, phone.instance.c_str(), "_morvane._tcp.",
                                                         "local.", ref->context);
        } else if (ref->kind == 2 && ref->name == phone.instance) {
            std::string txt;
            for (const std::string& item : Split(phone.txt, ',')) {
                if (item.empty())
                    continue;
                // TXT data is a run of items, each led by a length byte: "key=value" becomes 9 and
                // its nine characters. One byte limits an item to 255.
                txt += char(item.size());
                txt += item;
            }
            const std::string fullName = escaped + "._morvane._tcp.local.";
            // The reply carries the port in network byte order, which on a little-endian machine
            // means swapped bytes: 8080 is 0x1F90 and is passed as 0x901F.
            const std::uint16_t port = std::uint16_t(((phone.port & 0xFF) << 8) | ((phone.port >> 8) & 0xFF));
            reinterpret_cast<ResolveReply>(ref->callback)(ref, 0, ref->interfaceIndex, 0, fullName.c_str(),
                                                          phone.host.c_str(), port, std::uint16_t(txt.size()),
                                                          reinterpret_cast<const unsigned char*>(txt.data()),
                                                          ref->context);
        } else if (ref->kind == 3 && ref->name == phone.host && !phone.ip.empty()) {
            unsigned char address[4] = {0, 0, 0, 0};
            const std::vector<std::string> parts = Split(phone.ip, '.');
            for (size_t i = 0; i < 4 && i < parts.size(); ++i)
                address[i] = static_cast<unsigned char>(std::atoi(parts[i].c_str()));
            reinterpret_cast<QueryReply>(ref->callback)(ref, 0, 0, 0, phone.host.c_str(), 1, 1, 4, address, 120,
                                                        ref->context);
        }
    }
    // Also the result when no phone matched; the caller notices that only by the callback not
    // having run.
    return 0;
}

void DNSServiceRefDeallocate(DNSServiceRef ref)
{
    if (!ref)
        return;
    ::close(ref->pipe[0]);
    ::close(ref->pipe[1]);
    delete ref;
}

} // extern "C"
