#include "services/ServiceAddresses.h"

#include "platform/http/HttpClient.h"

#include <QUrl>

#include <array>
#include <mutex>

namespace {
constexpr int kHostCount = kServiceHostCount;

std::array<QString, kHostCount> DefaultBases()
{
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
std::array<QString, kHostCount>& Bases()
{
    static std::array<QString, kHostCount> bases = DefaultBases();
    return bases;
}
} // namespace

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
}

namespace {
bool IsLoopbackBase(const QString& base)
{
    const QUrl url(base);
    const QString host = url.host();
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
        && (host == QLatin1String("127.0.0.1") || host == QLatin1String("::1") || host == QLatin1String("localhost"));
}
} // namespace

bool SetAllServiceBasesToLoopback(const QString& base)
{
    if (!IsLoopbackBase(base) || !THttpClient::IsAllowedUrl(base))
        return false;
    for (int i = 0; i < kHostCount; ++i)
        SetServiceBase(static_cast<TServiceHost>(i), base);
    return true;
}

bool ApplyServiceBaseFromEnvironment()
{
    const QString base = qEnvironmentVariable(kServiceBaseEnvironment);
    return !base.isEmpty() && SetAllServiceBasesToLoopback(base);
}
