#include "services/ImageFileNames.h"

#include "services/TextUtils.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <sys/statvfs.h>

namespace {

constexpr qsizetype kTitleChars = 30;
constexpr int kRandomTagLength = 4;

// Walks up from the path to the first entry that exists, so a file that is
// about to be made still lands on its folder's volume.
QString NearestExisting(const QString& path)
{
    QString current = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    while (!current.isEmpty() && !QFileInfo::exists(current)) {
        const QString parent = QFileInfo(current).path();
        if (parent == current)
            return QString();
        current = parent;
    }
    return current;
}

} // namespace

QString BuildImageFileName(const QString& folder, int itemId, const QString& title, const QString& kind,
                           const QString& extension, bool addRandomTag)
{
    const QString titlePart = KeepAlphaNumeric(title.left(kTitleChars));
    const QString tag = addRandomTag ? RandomTag(kRandomTagLength) : QString();
    return folder + titlePart + QString::number(itemId) + tag + QLatin1Char('_') + kind + extension;
}

std::optional<std::uint64_t> VolumeSerialOf(const QString& path)
{
    // A drive-letter or network path from another system names no volume here.
    if (path.isEmpty() || path.startsWith(QLatin1String("\\\\"))
        || (path.size() >= 2 && path.at(1) == QLatin1Char(':')))
        return std::nullopt;
    const QString existing = NearestExisting(path);
    if (existing.isEmpty())
        return std::nullopt;
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(existing).constData(), &info) != 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(info.f_fsid);
}

QString MakeHashedFileName(const QString& sourcePath, const QString& prefix, const QString& suffix)
{
    QString key;
    if (const auto serial = VolumeSerialOf(sourcePath); serial && *serial != 0)
        key = QString::number(*serial);
    key += sourcePath;
    // UTF-8, not 7-bit text: paths that differ only in accented letters must
    // not share one cache file.
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Md5);
    return prefix + QString::fromLatin1(digest.toHex().toUpper()) + suffix;
}
