/*
 * Seals small pieces of data with AES-256-GCM under a key kept in a file. ProtectData gets the key
 * from UserKey, which makes the file on first use, draws a nonce and packs what Seal returns;
 * UnprotectData checks size and version, cuts the packet into the same parts and hands them to
 * Open. The key file's name and the making of the key are guarded by gKeyLock. Data sealed under a
 * key file that is lost or replaced can no longer be opened.
 */
#include "platform/protect/DataProtection.h"

#include "platform/registry/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>

#include <memory>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {

// Layout: version, nonce, cipher text, tag: AES-256-GCM from OpenSSL, which
// both enciphers and authenticates.
constexpr char kVersion = 2;
constexpr int kKeySize = 32;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;

QMutex gKeyLock;
QString gKeyFile;

QByteArray RandomBytes(int count)
{
    QByteArray bytes(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), count) != 1)
        return {};
    return bytes;
}

// Reads the user's key, making it on first use. Empty when it cannot be kept.
QByteArray UserKey()
{
    // Held until the key is stored, so two threads on first use cannot each make a key of their
    // own.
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
    // The file is there but cannot be opened; a new key in its place would make everything sealed
    // before unreadable.
    if (existing.exists())
        return {};
    QDir().mkpath(QFileInfo(name).absolutePath());
    const QByteArray key = RandomBytes(kKeySize);
    if (key.isEmpty())
        return {};
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // Narrowed before the key is written, so its bytes never lie in a file that others may read.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(key) != key.size() || !file.commit())
        return {};
    QFile::setPermissions(name, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return key;
}

// Frees the context on each early return of Seal and Open.
struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

const unsigned char* Bytes(const QByteArray& data)
{
    return reinterpret_cast<const unsigned char*>(data.constData());
}

// The cipher text is as long as the plain data; the tag comes back separately, and an empty plain
// still gets one.
std::optional<QByteArray> Seal(const QByteArray& key, const QByteArray& nonce, const QByteArray& plain, QByteArray& tag)
{
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, Bytes(key), Bytes(nonce)) != 1)
        return std::nullopt;
    QByteArray cipher(plain.size(), '\0');
    int written = 0;
    if (!plain.isEmpty()
        && EVP_EncryptUpdate(context.get(), reinterpret_cast<unsigned char*>(cipher.data()), &written,
                             Bytes(plain), static_cast<int>(plain.size())) != 1)
        return std::nullopt;
    int last = 0;
    // GCM has no last block to write; the buffer only gives the call a place to point to.
    unsigned char end[16];
    if (EVP_EncryptFinal_ex(context.get(), end, &last) != 1)
        return std::nullopt;
    tag.resize(kTagSize);
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag.data()) != 1)
        return std::nullopt;
    return cipher;
}

// The tag is taken by value because OpenSSL wants a writable pointer to it.
std::optional<QByteArray> Open(const QByteArray& key, const QByteArray& nonce, const QByteArray& cipher, QByteArray tag)
{
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, Bytes(key), Bytes(nonce)) != 1)
        return std::nullopt;
    QByteArray plain(cipher.size(), '\0');
    int written = 0;
    if (!cipher.isEmpty()
        && EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(plain.data()), &written,
                             Bytes(cipher), static_cast<int>(cipher.size())) != 1)
        return std::nullopt;
    // The tag must be set before the final call, which compares it; until that succeeds the plain
    // data is not given out.
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1)
        return std::nullopt;
    int last = 0;
    unsigned char end[16];
    if (EVP_DecryptFinal_ex(context.get(), end, &last) != 1)
        return std::nullopt; // changed, or not this user's key
    return plain;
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
    // Drawn anew for each call: GCM loses its protection when a nonce is used twice with one key.
    const QByteArray nonce = RandomBytes(kNonceSize);
    if (key.isEmpty() || nonce.isEmpty())
        return {};
    QByteArray tag;
    const std::optional<QByteArray> cipher = Seal(key, nonce, plain, tag);
    if (!cipher)
        return {};
    return QByteArray(1, kVersion) + nonce + *cipher + tag;
}

std::optional<QByteArray> UnprotectData(const QByteArray& protectedData)
{
    // The shortest valid form is 1 + 12 + 16 = 29 bytes, an empty plain text.
    if (protectedData.size() < 1 + kNonceSize + kTagSize || protectedData.at(0) != kVersion)
        return std::nullopt;
    const QByteArray key = UserKey();
    if (key.isEmpty())
        return std::nullopt;
    const QByteArray nonce = protectedData.mid(1, kNonceSize);
    // Of 34 bytes, for example, the cipher text is the 34 - 1 - 12 - 16 = 5 bytes from offset 13.
    const QByteArray cipher = protectedData.mid(1 + kNonceSize, protectedData.size() - 1 - kNonceSize - kTagSize);
    return Open(key, nonce, cipher, protectedData.right(kTagSize));
}
