/*
 * Decides whether a newer program is on offer, then checks, stores and starts its installer.
 * FetchLatestVersion downloads the version text and hands it to ParseVersionFile, which compares
 * it with the running program's numbers. The steps after that do not call one another, so the
 * caller keeps the order: VerifyInstallerSignature on the bytes in memory, NewPrivateUpdateFolder,
 * WriteInstaller with those same bytes, StartInstaller. The only state shared between calls is the
 * replacement key behind UpdatePublicKey and SetUpdatePublicKey.
 */
#include "online/cProgramUpdate.h"

#include "platform/http/HttpClient.h"
#include "services/BackgroundTransfer.h"
#include "services/Logger.h"
#include "services/ServiceAddresses.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {
// The public half of the maker's release signing key.
constexpr char kMakerPublicKey[] = "-----BEGIN PUBLIC KEY-----\n"
                                   "MCowBQYDK2VwAyEAebPXdfjwZLVOxLz2bLdhQazO7N+qMA12aryYsmuQYYM=\n"
                                   "-----END PUBLIC KEY-----\n";

// A static inside the function is built on first use, so the key can be set or read during
// start-up whatever the initialization order of other files.
QByteArray& KeyOverride()
{
    static QByteArray key;
    return key;
}

// Dotted numbers compared part by part; missing parts count as 0.
int CompareVersions(const QString& a, const QString& b)
{
    const QStringList left = a.split(QLatin1Char('.'));
    const QStringList right = b.split(QLatin1Char('.'));
    // Runs to the longer of the two, so "1.2" equals "1.2.0". Parts compare as numbers, not text:
    // "1.10" is newer than "1.9" because 10 > 9.
    for (qsizetype i = 0; i < qMax(left.size(), right.size()); ++i) {
        const int l = i < left.size() ? left.at(i).trimmed().toInt() : 0;
        const int r = i < right.size() ? right.at(i).trimmed().toInt() : 0;
        if (l != r)
            return l < r ? -1 : 1;
    }
    return 0;
}

// Needed before CompareVersions, which reads a part that is not a number as 0 and would give "1.x"
// a rank. An empty part, as in "1..2", fails here too.
bool IsVersionText(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QString& part : text.split(QLatin1Char('.'))) {
        bool ok = false;
        part.toInt(&ok);
        if (!ok)
            return false;
    }
    return true;
}

// These deleters let unique_ptr release the OpenSSL objects, so each early return in
// VerifyInstallerSignature frees what was made so far.
struct TKeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct TBioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct TMdFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
} // namespace

QString VersionFileUrl()
{
    return ServiceBase(TServiceHost::MakerSite) + QStringLiteral("/update/inkvault-version.txt");
}

// Three parts, such as "1.2.0", built in the same form that ParseVersionFile compares against.
QString RunningVersionText()
{
    const TVersionNumbers v = ProgramVersion();
    return QStringLiteral("%1.%2.%3").arg(v.major).arg(v.minor).arg(v.release);
}

QString RunningBuildText()
{
    return QString::number(ProgramVersion().build);
}

TLatestVersion ParseVersionFile(const QString& text, const TVersionNumbers& running)
{
    QString version;
    QString build;
    QString status;
    QString installer;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        // The first "=" splits the line, so an address with "=" in its query stays whole. A line
        // without one, or with nothing before it, is skipped.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (line.startsWith(QLatin1Char('#')) || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed().toLower();
        const QString value = line.mid(equals + 1).trimmed();
        // A key given twice keeps its last value, and unknown keys are ignored.
        if (key == QLatin1String("version"))
            version = value;
        else if (key == QLatin1String("build"))
            build = value;
        else if (key == QLatin1String("status"))
            status = value.toLower();
        else if (key == QLatin1String("installer"))
            installer = value;
    }
    TLatestVersion latest;
    // The default result has the status viNotAvailable and empty texts, so callers get no
    // half-filled offer.
    if (!IsVersionText(version) || status != QLatin1String("available"))
        return latest;
    latest.version = version;
    latest.build = build;
    // Only an address the client may fetch is offered.
    latest.installerUrl = THttpClient::IsAllowedUrl(installer) ? installer : QString();
    const QString runningVersion = QStringLiteral("%1.%2.%3").arg(running.major).arg(running.minor).arg(running.release);
    // The build counts only when the versions are equal. With 1.2.0 build 17 running, 1.2.0 build
    // 18 gives viBuildOutdated, while 1.1.9 build 99 gives viAlreadyUptodate. A build that is not
    // a number counts as 0.
    const int byVersion = CompareVersions(version, runningVersion);
    if (byVersion > 0)
        latest.status = viVersionOutdated;
    else if (byVersion == 0 && build.toInt() > running.build)
        latest.status = viBuildOutdated;
    else
        latest.status = viAlreadyUptodate;
    return latest;
}

TLatestVersion FetchLatestVersion(THttpClient& client, TProcess* process)
{
    const QString url = VersionFileUrl();
    // The lambda may hold url by reference because the call returns only with the finished
    // response.
    const THttpResponse response =
        RunTransferInBackground(client, [&url](THttpClient& worker) { return worker.Get(url); }, process);
    if (!response.Ok()) {
        LogMessage(QStringLiteral("Version check: %1").arg(response.mErrorMessage), false, kLogStep, CurrentLogLevel());
        return {};
    }
    return ParseVersionFile(response.BodyText(), ProgramVersion());
}

QByteArray UpdatePublicKey()
{
    return KeyOverride().isEmpty() ? QByteArray(kMakerPublicKey) : KeyOverride();
}

void SetUpdatePublicKey(const QByteArray& pem)
{
    KeyOverride() = pem;
}

namespace {
// Signer and program must build this text byte for byte alike: one changed line end, or a version
// written "1.2" instead of "1.2.0", makes the signature fail.
QByteArray InstallerStatement(const QByteArray& installer, const QString& version, const QString& build)
{
    return QByteArrayLiteral("inkvault installer\nversion=") + version.toUtf8() + QByteArrayLiteral("\nbuild=")
        + build.toUtf8() + QByteArrayLiteral("\nsha256=")
        + QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex() + '\n';
}
} // namespace

bool VerifyInstallerSignature(const QByteArray& installer, const QString& version, const QString& build,
                              const QByteArray& signature)
{
    if (signature.isEmpty() || installer.isEmpty())
        return false;
    const QByteArray statement = InstallerStatement(installer, version, build);
    const QByteArray pem = UpdatePublicKey();
    // The BIO reads straight from pem's memory without copying it, so pem is declared first and
    // outlives it.
    std::unique_ptr<BIO, TBioFree> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    if (!bio)
        return false;
    std::unique_ptr<EVP_PKEY, TKeyFree> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    std::unique_ptr<EVP_MD_CTX, TMdFree> context(EVP_MD_CTX_new());
    // Only Ed25519 is accepted, so a replacement key of another type fails here instead of being
    // used with its own scheme.
    if (!key || !context || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519)
        return false;
    // The digest argument stays null because Ed25519 hashes the message itself; naming a digest
    // makes the call fail.
    if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // OpenSSL returns 1 for a match, 0 for a mismatch and possibly a negative number for other
    // errors, so the result is compared with 1 and not used as a truth value.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            std::size_t(signature.size()),
                            reinterpret_cast<const unsigned char*>(statement.constData()),
                            std::size_t(statement.size()))
        == 1;
}

QString NewPrivateUpdateFolder()
{
    // mkdtemp makes the folder with a fresh name, mode 0700, or fails.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/inkvault-update-XXXXXX"));
    if (!folder.isValid())
        return {};
    // Otherwise the folder would be deleted when this function returns. From here on, removing it
    // is up to this code on failure and to the caller on success.
    folder.setAutoRemove(false);
    const QFileInfo info(folder.path());
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
        | QFile::WriteOther | QFile::ExeOther;
    if (!info.isDir() || info.isSymLink() || (info.permissions() & others)) {
        QDir(folder.path()).removeRecursively();
        return {};
    }
    return folder.path();
}

QString InstallerFileName(const QString& folder, const QString& appText)
{
    return folder + QLatin1Char('/') + appText + QStringLiteral("setup.run");
}

bool WriteInstaller(const QString& fileName, const QByteArray& bytes, QString& errorText)
{
    QFile file(fileName);
    // NewOnly: never through a file or link that is already there.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        errorText = file.errorString();
        return false;
    }
    // Set while the file is still empty, so the content is never on disk under wider permissions.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Flushing pushes buffered bytes out now, so a full disk shows up as a failure here. A partial
    // file is then removed and cannot be started later.
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        errorText = file.errorString();
        QFile::remove(fileName);
        return false;
    }
    return true;
}

bool StartInstaller(const QString& fileName, QString& errorText)
{
    const QFileInfo info(fileName);
    if (!info.isFile()) {
        errorText = QStringLiteral("The installer is missing.");
        return false;
    }
    // Its own process, with the user's rights: the installer asks for more
    // itself when it needs them.
    QProcess process;
    process.setProgram(info.absoluteFilePath());
    process.setArguments({QStringLiteral("-update")});
    process.setWorkingDirectory(info.absolutePath());
    qint64 pid = 0;
    if (!process.startDetached(&pid)) {
        errorText = process.errorString();
        return false;
    }
    return true;
}
