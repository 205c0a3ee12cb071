#include "platform/protect/DataProtection.h"

#include "platform/registry/Registry.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QMutex>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QtEndian>

namespace {

// Layout: version, nonce, cipher text, tag. The cipher is a keyed-hash
// counter-mode stream; the tag covers everything before it.
constexpr char kVersion = 1;
constexpr int kKeySize = 32;
constexpr int kNonceSize = 16;
constexpr int kTagSize = 32;

QMutex gKeyLock;
QString gKeyFile;

QByteArray RandomBytes(int count)
{
    QByteArray bytes(count, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), count / 4);
    return bytes;
}

QByteArray Hmac(const QByteArray& key, const QByteArray& message)
{
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256);
}

// Reads the user's key, making it on first use. Empty when it cannot be kept.
QByteArray UserKey()
{
    QMutexLocker guard(&gKeyLock);
    const QString name = gKeyFile.isEmpty()
        ? QFileInfo(TRegistryHive::DefaultFileName()).absolutePath() + QStringLiteral("/.userkey")
        : gKeyFile;
    QFile existing(name);
    if (existing.open(QIODevice::ReadOnly)) {
        const QByteArray key = existing.readAll();
        if (key.size() == kKeySize)
            return key;
        return {}; // a damaged key file is never replaced: it may still be wanted
    }
    if (existing.exists())
        return {};
    QDir().mkpath(QFileInfo(name).absolutePath());
    const QByteArray key = RandomBytes(kKeySize);
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(key) != key.size() || !file.commit())
        return {};
    QFile::setPermissions(name, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return key;
}

QByteArray KeyStream(const QByteArray& key, const QByteArray& nonce, qsizetype length)
{
    QByteArray stream;
    for (quint32 block = 0; stream.size() < length; ++block) {
        char counter[4];
        qToBigEndian(block, counter);
        stream += Hmac(key, nonce + QByteArray(counter, 4));
    }
    stream.truncate(length);
    return stream;
}

QByteArray Xor(QByteArray data, const QByteArray& stream)
{
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(data[i] ^ stream[i]);
    return data;
}

bool SameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

QString DataProtectionKeyFile()
{
    QMutexLocker guard(&gKeyLock);
    return gKeyFile;
}

void SetDataProtectionKeyFile(const QString& fileName)
{
    QMutexLocker guard(&gKeyLock);
    gKeyFile = fileName;
}

QByteArray ProtectData(const QByteArray& plain)
{
    const QByteArray key = UserKey();
    if (key.isEmpty())
        return {};
    const QByteArray nonce = RandomBytes(kNonceSize);
    const QByteArray encKey = Hmac(key, "encipher");
    const QByteArray macKey = Hmac(key, "authenticate");
    QByteArray result = QByteArray(1, kVersion) + nonce + Xor(plain, KeyStream(encKey, nonce, plain.size()));
    result += Hmac(macKey, result);
    return result;
}

std::optional<QByteArray> UnprotectData(const QByteArray& protectedData)
{
    if (protectedData.size() < 1 + kNonceSize + kTagSize || protectedData.at(0) != kVersion)
        return std::nullopt;
    const QByteArray key = UserKey();
    if (key.isEmpty())
        return std::nullopt;
    const QByteArray macKey = Hmac(key, "authenticate");
    const QByteArray body = protectedData.left(protectedData.size() - kTagSize);
    if (!SameBytes(Hmac(macKey, body), protectedData.right(kTagSize)))
        return std::nullopt;
    const QByteArray nonce = body.mid(1, kNonceSize);
    const QByteArray cipher = body.mid(1 + kNonceSize);
    return Xor(cipher, KeyStream(Hmac(key, "encipher"), nonce, cipher.size()));
}
