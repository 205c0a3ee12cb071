/*
 * Keeps the base address of each service host and of the queue socket in memory, starting from
 * built-in defaults, and hands out copies under one lock. The setters check an address before
 * storing it, so a refused one leaves the old value in force. The loopback switch sends one base
 * through those same setters for all hosts and derives the socket address from it; the environment
 * variable is another way into that switch.
 */
#include "services/ServiceAddresses.h"

#include "platform/http/HttpClient.h"

#include <QUrl>

#include <array>
#include <mutex>

namespace {
constexpr int kHostCount = kServiceHostCount;

std::array<QString, kHostCount> DefaultBases()
{
    // In the order of TServiceHost, whose values index this array: a new host needs its entry at
    // the matching position and a larger kServiceHostCount.
    return {QStringLiteral("https://www.kvx-software.example"),
            QStringLiteral("https://manual.kvx-software.example/inkvault"),
            QStringLiteral("https://xml.kvx-software.example"),
            QStringLiteral("https://www.covrprice.example"),
            QStringLiteral("https://cloud.kvx-software.example"),
            QStringLiteral("https://submit.kvx-software.example"),
            QStringLiteral("https://account.kvx-software.example"),
            QStringLiteral("https://lookup.kvx-software.example")};
}

std::mutex gLock;
// Hands out a reference, so the caller must hold gLock for as long as it uses it.
std::array<QString, kHostCount>& Bases()
{
    static std::array<QString, kHostCount> bases = DefaultBases();
    return bases;
}

const QString kDefaultSocketBase = QStringLiteral("wss://queue.inkvault.app/v1/socket");
QString& SocketBase()
{
    static QString base = kDefaultSocketBase;
    return base;
}

bool IsLoopbackHost(const QString& host)
{
    // QUrl::host() gives an IPv6 address without its brackets, so "::1" also covers "[::1]".
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("::1") || host == QLatin1String("localhost");
}
} // namespace

QString QueueSocketBase()
{
    std::lock_guard<std::mutex> guard(gLock);
    return SocketBase();
}

bool IsAllowedSocketUrl(const QString& address)
{
    const QUrl url(address);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("wss") || (scheme == QLatin1String("ws") && IsLoopbackHost(url.host()));
}

void ResetQueueSocketBase()
{
    std::lock_guard<std::mutex> guard(gLock);
    SocketBase() = kDefaultSocketBase;
}

bool SetQueueSocketBase(const QString& base)
{
    if (!IsAllowedSocketUrl(base))
        return false;
    std::lock_guard<std::mutex> guard(gLock);
    SocketBase() = base;
    return true;
}

QString ServiceBase(TServiceHost host)
{
    std::lock_guard<std::mutex> guard(gLock);
    return Bases()[static_cast<size_t>(host)];
}

bool SetServiceBase(TServiceHost host, const QString& base)
{
    if (!THttpClient::IsAllowedUrl(base))
        return false;
    QString trimmed = base;
    while (trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    std::lock_guard<std::mutex> guard(gLock);
    Bases()[static_cast<size_t>(host)] = trimmed;
    return true;
}

void ResetServiceBases()
{
    std::lock_guard<std::mutex> guard(gLock);
    Bases() = DefaultBases();
    SocketBase() = kDefaultSocketBase;
}

namespace {
bool IsLoopbackBase(const QString& base)
{
    const QUrl url(base);
    const QString host = url.host();
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
        && IsLoopbackHost(host);
}
} // namespace

bool SetAllServiceBasesToLoopback(const QString& base)
{
    // Both tests come before the first change: the loop below ignores what SetServiceBase returns,
    // so a base refused there would go unnoticed.
    if (!IsLoopbackBase(base) || !THttpClient::IsAllowedUrl(base))
        return false;
    // gLock must not be held here: each setter locks it itself, and std::mutex is not recursive.
    for (int i = 0; i < kHostCount; ++i)
        SetServiceBase(static_cast<TServiceHost>(i), base);
    QUrl socket(base);
    socket.setScheme(socket.scheme() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
    QString path = socket.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    socket.setPath(path + QUrl(kDefaultSocketBase).path());
    SetQueueSocketBase(socket.toString());
    return true;
}

bool ApplyServiceBaseFromEnvironment()
{
    const QString base = qEnvironmentVariable(kServiceBaseEnvironment);
    return !base.isEmpty() && SetAllServiceBasesToLoopback(base);
}
