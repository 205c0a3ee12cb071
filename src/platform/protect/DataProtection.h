#pragma once
// Small secrets kept for the current user only, in place of the platform's
// per-user data protection. A random key of the user's own, in a file that
// only the user may read (beside the registry file), enciphers and
// authenticates the data (AES-256-GCM), so a copied settings file gives the
// secret away to no one.
#include <QByteArray>
#include <QString>
#include <optional>

// The enciphered form; empty when no key could be made or kept.
QByteArray ProtectData(const QByteArray& plain);
// The plain data; nothing when the data was not protected with this user's
// key or was changed since.
std::optional<QByteArray> UnprotectData(const QByteArray& protectedData);

// The key file; tests point it elsewhere.
QString DataProtectionKeyFile();
void SetDataProtectionKeyFile(const QString& fileName);
