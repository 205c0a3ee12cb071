#include "services/cProxySettings.h"

#include "platform/protect/DataProtection.h"
#include "platform/registry/Registry.h"
#include "services/Logger.h"

namespace {
const QString kSection = QStringLiteral("Proxy");
const QString kProtectedPassword = QStringLiteral("ProtectedPassword");
const QString kPlainPassword = QStringLiteral("Password");
} // namespace

void TProxySettings::LoadFromRegistry(const TRegistryIniFile& ini)
{
    mServer = ini.ReadString(kSection, QStringLiteral("Server"), QString());
    if (mServer.isEmpty())
        return;
    mPort = ini.ReadString(kSection, QStringLiteral("Port"), QStringLiteral("8080"));
    mUserID = ini.ReadString(kSection, QStringLiteral("UserID"), QString());
    if (ini.ValueExists(kSection, kProtectedPassword)) {
        const QByteArray stored = QByteArray::fromBase64(ini.ReadString(kSection, kProtectedPassword, QString()).toLatin1());
        const auto plain = stored.isEmpty() ? std::optional<QByteArray>(QByteArray()) : UnprotectData(stored);
        if (plain) {
            mPassword = QString::fromUtf8(*plain);
        } else {
            mPassword.clear();
            LogMessage(QStringLiteral("Proxy password cannot be read for this user; it is left empty"), false, kLogError,
                       CurrentLogLevel());
        }
    } else {
        mPassword = ini.ReadString(kSection, kPlainPassword, QString());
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
    ini.WriteString(kSection, kProtectedPassword, QString::fromLatin1(protectedPassword.toBase64()));
    ini.DeleteKey(kSection, kPlainPassword);
}
