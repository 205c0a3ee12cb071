/*
 * Finds services on the local network in three nested stages: a browse loop receives
 * announcements, each announcement starts a thread that resolves it, and each resolved host is
 * asked for its IPv4 address. The stages share one TState, held by shared pointer so that it lives
 * as long as the last thread using it, with one mutex over the service list, the thread list and
 * the debug sink. A loop ends by silence, by an error or by the stop flag. Call init first, then
 * set a type or domain, then Start; Stop is needed before a second Start.
 */
#include "sync/cBonjour.h"

#include "platform/dnssd/DnsSd.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QMetaObject>
#include <QRegularExpression>

#include <chrono>
#include <sys/select.h>

int TBonjourBrowser::sWaitMs = 5000;

namespace {

bool IsRunChar(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

// For a record holding byte 9 and "type=iPad", the key "type" is matched before the "=" at
// position 4 and the result is "iPad". The value stops at the first character that is no letter or
// digit, so "version=2.1" gives "2". The first entry with the key decides, even when its value is
// empty.
QString BonjourTxtValue(const QByteArray& txt, const char* key)
{
    // The record is a run of strings, each after its length byte, each
    // "key=value"; keys compare without case. A string that runs past the
    // record's end ends it.
    const QByteArray wanted = QByteArray(key).toLower();
    qsizetype at = 0;
    while (at < txt.size()) {
        // Read as unsigned, since a length of 128 or more would turn negative in a signed char and
        // move the position backwards.
        const qsizetype length = static_cast<unsigned char>(txt[at]);
        const qsizetype start = at + 1;
        if (start + length > txt.size())
            break;
        const QByteArray entry = txt.mid(start, length);
        at = start + length;
        const qsizetype equals = entry.indexOf('=');
        // Skips entries without "=" as well as those that begin with it, which have no key to
        // compare.
        if (equals <= 0 || entry.left(equals).toLower() != wanted)
            continue;
        qsizetype end = equals + 1;
        while (end < entry.size() && IsRunChar(entry[end]))
            ++end;
        return QString::fromLatin1(entry.mid(equals + 1, end - equals - 1));
    }
    return QString();
}

QString TBonjourService::ServiceType() const
{
    return BonjourTxtValue(mTxt, "type");
}

QString TBonjourService::ServiceDevice() const
{
    const QString device = BonjourTxtValue(mTxt, "device");
    return device.isEmpty() ? QStringLiteral("iPhone") : device;
}

int TBonjourService::ServiceVersion() const
{
    bool ok = false;
    const int version = BonjourTxtValue(mTxt, "version").toInt(&ok);
    // The value holds letters and digits only, so a text such as "2b" fails to convert and counts
    // as 0, the same as a missing entry.
    return ok ? version : 0;
}

// What the browser and its queries share: the services, the threads of the
// queries, the stop flag and the debug sink.
struct TBonjourBrowser::TState {
    mutable std::mutex lock;
    std::vector<TBonjourService> services;
    std::vector<std::thread> queries;
    std::atomic<bool> stop{false};
    // Queries started and not yet finished. BrowseReply raises it before it creates the thread and
    // the thread lowers it as its last step, so the browser's thread cannot see 0 between an
    // announcement and the start of its query.
    std::atomic<int> busy{0};
    std::atomic<bool> browsing{false};
    QPointer<QObject> receiver;
    std::function<void(const QString&)> debug;

    void Log(const QString& line)
    {
        // The sink and its target are copied under the lock and used after it is released. The
        // mutex is not recursive, so a caller that already holds it must not call Log. Without a
        // receiver the line is dropped.
        std::function<void(const QString&)> sink;
        QPointer<QObject> target;
        {
            const std::lock_guard<std::mutex> guard(lock);
            sink = debug;
            target = receiver;
        }
        if (sink && target)
            QMetaObject::invokeMethod(target, [sink, line] { sink(line); }, Qt::QueuedConnection);
    }

    // Waits on the reference's socket and hands what arrives to its
    // callbacks, until the stop flag or the silence of the wait time.
    void Loop(const dnssd::TApi& api, DNSServiceRef ref)
    {
        const int fd = api.RefSockFD(ref);
        if (fd < 0)
            return;
        auto lastEvent = std::chrono::steady_clock::now();
        while (!stop.load()) {
            // Short slices, so that a stop ends the loop at once.
            fd_set read;
            // select overwrites the set, and on Linux the time slice too, so both are built anew
            // on each pass.
            FD_ZERO(&read);
            FD_SET(fd, &read);
            timeval slice{0, 100 * 1000};
            const int result = ::select(fd + 1, &read, nullptr, nullptr, &slice);
            if (result < 0) {
                if (errno == EINTR)
                    continue;
                Log(QStringLiteral("Error!"));
                break;
            }
            if (result == 0) {
                if (std::chrono::steady_clock::now() - lastEvent >= std::chrono::milliseconds(TBonjourBrowser::sWaitMs))
                    break;
                continue;
            }
            // Taken before ProcessResult, so the time its callbacks use counts as silence.
            // ResolveReply runs a whole loop of its own in there; once that has waited out
            // sWaitMs, the outer loop ends at its first empty slice.
            lastEvent = std::chrono::steady_clock::now();
            const dnssd::TError error = api.ProcessResult(ref);
            if (error != dnssd::kNoError) {
                Log(QStringLiteral("Error DNSServiceProcessResult: %1").arg(error));
                break;
            }
        }
    }
};

namespace {

struct TQueryContext {
    std::shared_ptr<TBonjourBrowser::TState> state;
    const dnssd::TApi* api = nullptr;
    qsizetype index = -1; // of the service being resolved
};

void AddressReply(DNSServiceRef, dnssd::TFlags, std::uint32_t, dnssd::TError error, const char*, std::uint16_t,
                  std::uint16_t, std::uint16_t length, const void* data, std::uint32_t, void* context)
{
    auto* query = static_cast<TQueryContext*>(context);
    if (error != dnssd::kNoError || length < 4 || !data)
        return;
    const auto* bytes = static_cast<const unsigned char*>(data);
    const QByteArray ip = QStringLiteral("%1.%2.%3.%4").arg(bytes[0]).arg(bytes[1]).arg(bytes[2]).arg(bytes[3]).toLatin1();
    QByteArray host;
    {
        const std::lock_guard<std::mutex> guard(query->state->lock);
        // The index is -1 until ResolveReply has added the service, and it is checked again under
        // the lock because init may have emptied the list since.
        if (query->index < 0 || query->index >= qsizetype(query->state->services.size()))
            return;
        query->state->services[query->index].mIP = ip;
        host = query->state->services[query->index].mHost;
    }
    query->state->Log(QString::fromUtf8(host) + QStringLiteral(" -> ") + QString::fromLatin1(ip));
}

// Without the record query (the compatibility library may lack it), the
// system resolver, which knows mDNS names through its NSS module.
QByteArray ResolveHostName(const QByteArray& host)
{
    const QHostInfo info = QHostInfo::fromName(QString::fromUtf8(host));
    for (const QHostAddress& address : info.addresses())
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            return address.toString().toLatin1();
    return QByteArray();
}

void ResolveReply(DNSServiceRef, dnssd::TFlags, std::uint32_t interfaceIndex, dnssd::TError error,
                  const char* fullName, const char* hostTarget, std::uint16_t portNetworkOrder, std::uint16_t txtLength,
                  const unsigned char* txt, void* context)
{
    auto* query = static_cast<TQueryContext*>(context);
    if (error != dnssd::kNoError)
        return;
    TBonjourService service;
    service.mName = fullName ? QByteArray(fullName) : QByteArray();
    service.mHost = hostTarget ? QByteArray(hostTarget) : QByteArray();
    // The port arrives in network byte order and its two bytes are swapped. Port 8080 is 0x1F90
    // and reads as 0x901F on a little-endian machine; 0x1F moves up, 0x90 moves down, and the
    // result is 8080 again.
    service.mPort = int(((portNetworkOrder & 0xFF) << 8) | (portNetworkOrder >> 8));
    if (txtLength > 0 && txt) {
        service.mTxt = QByteArray(reinterpret_cast<const char*>(txt), txtLength);
        static const QRegularExpression address(QStringLiteral("([0-9]{1,3}\\.?){4}"));
        const QRegularExpressionMatch match = address.match(QString::fromLatin1(service.mTxt));
        if (match.hasMatch())
            service.mIP = match.captured(0).toLatin1();
    }
    {
        const std::lock_guard<std::mutex> guard(query->state->lock);
        query->state->services.push_back(service);
        // AddressReply and the fallback below write the address into the service through this
        // index, so it must be set before the address is asked for.
        query->index = qsizetype(query->state->services.size()) - 1;
    }
    // The host's A record overrides an address from the TXT record.
    const dnssd::TApi& api = *query->api;
    DNSServiceRef ref = nullptr;
    // The two ones ask for record type A, an IPv4 address, in the internet class. Without the
    // QueryRecord entry the call counts as unsupported and the host name goes to the system
    // resolver instead.
    const dnssd::TError started =
        api.QueryRecord ? api.QueryRecord(&ref, 0, interfaceIndex, hostTarget, 1, 1, AddressReply, query)
                        : dnssd::kUnsupported;
    if (started == dnssd::kNoError && ref) {
        // This loop runs inside the callback of the resolve loop, on the same thread. It goes on
        // after the address has arrived, so a query stays busy for at least the wait time unless
        // it is stopped or fails.
        query->state->Loop(api, ref);
        api.RefDeallocate(ref);
        return;
    }
    if (ref)
        api.RefDeallocate(ref);
    query->state->Log(QStringLiteral("DNSServiceQueryRecord Error: %1").arg(started));
    const QByteArray ip = ResolveHostName(service.mHost);
    if (!ip.isEmpty()) {
        const std::lock_guard<std::mutex> guard(query->state->lock);
        query->state->services[query->index].mIP = ip;
    }
}

void RunQuery(std::shared_ptr<TBonjourBrowser::TState> state, const dnssd::TApi* api, QByteArray name,
              QByteArray type, QByteArray domain, std::uint32_t interfaceIndex)
{
    TQueryContext context{state, api, -1};
    DNSServiceRef ref = nullptr;
    const dnssd::TError error =
        api->Resolve(&ref, 0, interfaceIndex, name.constData(), type.constData(), domain.constData(), ResolveReply,
                     &context);
    if (error != dnssd::kNoError || !ref) {
        state->Log(QStringLiteral("DNSServiceResolve Error: %1").arg(error));
    } else {
        state->Loop(*api, ref);
        state->Log(QStringLiteral("TBonjourQuery ended"));
    }
    if (ref)
        api->RefDeallocate(ref);
    --state->busy;
}

struct TBrowseContext {
    std::shared_ptr<TBonjourBrowser::TState> state;
    const dnssd::TApi* api = nullptr;
};

// Declared ahead because the two call each other: BrowseLoop passes BrowseReply as its callback,
// and BrowseReply starts a new BrowseLoop for a service type it learns of.
void BrowseLoop(const std::shared_ptr<TBonjourBrowser::TState>& state, const dnssd::TApi* api,
                const QByteArray& type, const QByteArray& domain);

void BrowseReply(DNSServiceRef, dnssd::TFlags flags, std::uint32_t interfaceIndex, dnssd::TError error,
                 const char* serviceName, const char* regType, const char* replyDomain, void* context)
{
    auto* browse = static_cast<TBrowseContext*>(context);
    if (error != dnssd::kNoError)
        return;
    const QByteArray name = serviceName ? serviceName : "";
    const QByteArray type = regType ? regType : "";
    const QByteArray domain = replyDomain ? replyDomain : "";
    if (!(flags & dnssd::kFlagsAdd)) {
        browse->state->Log(QStringLiteral("Remove Service: %1 %2 %3")
                               .arg(QString::fromUtf8(name), QString::fromUtf8(type), QString::fromUtf8(domain)));
        return;
    }
    // Logged before the guard below is taken, as Log locks the same mutex and would block for good
    // under it.
    browse->state->Log(QStringLiteral("newBonjourQuery"));
    ++browse->state->busy;
    const std::lock_guard<std::mutex> guard(browse->state->lock);
    // The meta query answers with a type instead of a service. For the name "_http", the type
    // "_tcp.local." and the domain ".", the parts are "_tcp" and "local"; the last becomes the
    // domain "local." and the rest joins the name as "_http._tcp.", which is then browsed for.
    if (domain == ".") {
        // A service type, the answer to the meta query: browse for it.
        QList<QByteArray> parts = type.split('.');
        if (!parts.isEmpty() && parts.last().isEmpty())
            parts.removeLast();
        const QByteArray foundDomain = parts.isEmpty() ? QByteArray() : parts.takeLast() + '.';
        const QByteArray foundType = name + '.' + parts.join('.') + '.';
        auto state = browse->state;
        const dnssd::TApi* api = browse->api;
        browse->state->queries.emplace_back([state, api, foundType, foundDomain] {
            BrowseLoop(state, api, foundType, foundDomain);
            --state->busy;
        });
        return;
    }
    browse->state->queries.emplace_back(RunQuery, browse->state, browse->api, name, type, domain, interfaceIndex);
}

void BrowseLoop(const std::shared_ptr<TBonjourBrowser::TState>& state, const dnssd::TApi* api,
                const QByteArray& type, const QByteArray& domain)
{
    // May live on the stack, because the callback that uses it runs from ProcessResult inside
    // Loop, and Loop has returned before this function ends.
    TBrowseContext context{state, api};
    DNSServiceRef ref = nullptr;
    const dnssd::TError error = api->Browse(&ref, 0, 0, type.constData(),
                                            domain.isEmpty() ? nullptr : domain.constData(), BrowseReply, &context);
    if (error != dnssd::kNoError || !ref) {
        state->Log(QStringLiteral("Failed to start browsing. Errorcode: %1").arg(error));
    } else {
        state->Log(QStringLiteral("Starting to browse for services"));
        state->Loop(*api, ref);
        state->Log(QStringLiteral("TBonjourBrowser stopped for: ") + QString::fromUtf8(type));
    }
    if (ref)
        api->RefDeallocate(ref);
}

} // namespace

TBonjourBrowser::TBonjourBrowser()
    : mState(std::make_shared<TState>())
{
}

TBonjourBrowser::~TBonjourBrowser()
{
    Stop();
}

bool TBonjourBrowser::init()
{
    // Puts back the meta query and the empty domain, so SetServiceType and SetServiceDomain take
    // effect only when called after init. Start itself does not empty the list of services.
    mServiceType = "_services._dns-sd._udp";
    mServiceDomain.clear();
    {
        const std::lock_guard<std::mutex> guard(mState->lock);
        mState->services.clear();
    }
    return dnssd::Library() != nullptr;
}

void TBonjourBrowser::Start(QObject* receiver, std::function<void()> ended)
{
    const dnssd::TApi* api = dnssd::Library();
    // A thread that has finished by itself stays joinable until it is joined, so after any run
    // Stop must come before the next Start, which otherwise returns without calling ended.
    if (!api || mThread.joinable())
        return;
    {
        const std::lock_guard<std::mutex> guard(mState->lock);
        mState->receiver = receiver;
    }
    mState->stop = false;
    mState->browsing = true;
    auto state = mState;
    QPointer<QObject> target(receiver);
    mThread = std::thread([state, api, type = mServiceType, domain = mServiceDomain, target, ended] {
        BrowseLoop(state, api, type, domain);
        // The services are complete once their queries have ended too.
        while (state->busy.load() > 0 && !state->stop.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        state->Log(QStringLiteral("TBonjourBrowser ended"));
        // Lowered before ended is queued, so the handler no longer finds the browse loop marked as
        // running.
        state->browsing = false;
        if (target && ended)
            QMetaObject::invokeMethod(target, ended, Qt::QueuedConnection);
    });
}

void TBonjourBrowser::Stop()
{
    mState->stop = true;
    if (mThread.joinable())
        mThread.join();
    // The threads are moved out under the lock but joined without it: a query that is still ending
    // takes the same lock to log or to store its service, and joining it with the lock held would
    // never finish.
    std::vector<std::thread> queries;
    {
        const std::lock_guard<std::mutex> guard(mState->lock);
        queries.swap(mState->queries);
    }
    for (std::thread& query : queries)
        if (query.joinable())
            query.join();
}

bool TBonjourBrowser::Running() const
{
    return mState->browsing.load() || mState->busy.load() > 0;
}

std::vector<TBonjourService> TBonjourBrowser::Services() const
{
    const std::lock_guard<std::mutex> guard(mState->lock);
    return mState->services;
}

void TBonjourBrowser::setDebugOutput(std::function<void(const QString&)> sink)
{
    const std::lock_guard<std::mutex> guard(mState->lock);
    mState->debug = std::move(sink);
}
