/*
 * Carries the web proxy settings between the registry, memory and an HTTP client. Loading turns
 * the stored text into fields and saving turns it back, while a client is handed a copy, so later
 * changes to the fields do not reach it by themselves. The password is plain text in memory;
 * protection and Base64 apply only to its stored form.
 */
#include "services/cProxySettings.h"

#include "platform/http/HttpClient.h"
#include "platform/protect/DataProtection.h"
#include "platform/registry/Registry.h"
#include "services/Logger.h"

namespace {
const QString kSection = QStringLiteral("Proxy");
const QString kProtectedPassword = QStringLiteral("ProtectedPassword");
const QString kPlainPassword = QStringLiteral("Password");
} // namespace

namespace {
// A value of another type gives the default, with a log line.
QString ReadText(const TRegistryIniFile& ini, const QString& name, const QString& defaultValue)
{
    try {
        return ini.ReadString(kSection, name, defaultValue);
    } catch (const ERegistryError& error) {
        LogMessage(QStringLiteral("Settings: %1 - default used").arg(error.message()), false, kLogError, CurrentLogLevel());
        return defaultValue;
    }
}
} // namespace

void TProxySettings::LoadFromRegistry(const TRegistryIniFile& ini)
{
    mServer = ReadText(ini, QStringLiteral("Server"), QString());
    if (mServer.isEmpty())
        return;
    mPort = ReadText(ini, QStringLiteral("Port"), QStringLiteral("8080"));
    mUserID = ReadText(ini, QStringLiteral("UserID"), QString());
    if (ini.ValueExists(kSection, kProtectedPassword)) {
        const QByteArray stored = QByteArray::fromBase64(ReadText(ini, kProtectedPassword, QString()).toLatin1());
        // An empty stored value means that no password was set, so it counts as success and skips
        // UnprotectData. Only a failed unprotect takes the branch that logs.
        const auto plain = stored.isEmpty() ? std::optional<QByteArray>(QByteArray()) : UnprotectData(stored);
        if (plain) {
            mPassword = QString::fromUtf8(*plain);
        } else {
            mPassword.clear();
            LogMessage(QStringLiteral("Proxy password cannot be read for this user; it is left empty"), false, kLogError,
                       CurrentLogLevel());
        }
    } else {
        mPassword = ReadText(ini, kPlainPassword, QString());
    }
}

void TProxySettings::SaveToRegistry(TRegistryIniFile& ini) const
{
    ini.WriteString(kSection, QStringLiteral("Server"), mServer);
    ini.WriteString(kSection, QStringLiteral("Port"), mPort);
    ini.WriteString(kSection, QStringLiteral("UserID"), mUserID);
    const QByteArray protectedPassword = mPassword.isEmpty() ? QByteArray() : ProtectData(mPassword.toUtf8());
    if (!mPassword.isEmpty() && protectedPassword.isEmpty())
        LogMessage(QStringLiteral("Proxy password cannot be protected; it is not stored"), false, kLogError,
                   CurrentLogLevel());
    // Written even when empty, so a cleared password or a failed protection replaces the earlier
    // stored one. Because the key then exists, the next load takes the protected branch.
    ini.WriteString(kSection, kProtectedPassword, QString::fromLatin1(protectedPassword.toBase64()));
    ini.DeleteKey(kSection, kPlainPassword);
}

void TProxySettings::InitIpwHttpClient(THttpClient& client) const
{
    if (mServer.isEmpty())
        return;
    bool isNumber = false;
    const int port = mPort.trimmed().toInt(&isNumber);
    THttpProxy proxy;
    proxy.mServer = mServer;
    // The port goes out as clean digits: " 3128 " becomes "3128", while an empty text or "abc"
    // becomes "80".
    proxy.mPort = QString::number(isNumber ? port : 80);
    proxy.mUserID = mUserID;
    proxy.mPassword = mPassword;
    client.SetProxy(proxy);
}
