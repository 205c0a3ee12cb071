#include "services/ServiceAddresses.h"

#include "platform/http/HttpClient.h"

#include <array>
#include <mutex>

namespace {
constexpr int kHostCount = 4;

std::array<QString, kHostCount> DefaultBases()
{
    return {QStringLiteral("https://www.kvx-software.example"),
            QStringLiteral("https://manual.kvx-software.example/inkvault"),
            QStringLiteral("https://xml.kvx-software.example"),
            QStringLiteral("https://www.covrprice.example")};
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
