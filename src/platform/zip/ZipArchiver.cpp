/*
 * Wraps one libzip archive handle, so an object works on a single archive at a time.
 * CreateArchive() or OpenArchive() sets the handle, the adding and reading methods use it, and
 * CloseArchive() writes the pending changes. Additions wait inside libzip until then: destroying
 * the object or opening another archive first drops them. Failures return false, often with a text
 * in mError.
 */
#include "platform/zip/ZipArchiver.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <zip.h>

namespace {
QString LibzipError(zip_t* archive)
{
    return archive ? QString::fromUtf8(zip_strerror(archive)) : QString();
}

// Refuses absolute paths, colons (drive letters such as "C:x") and ".." as a whole path part.
// Backslashes count as separators too, so "a\..\b" fails while "a..b" passes.
bool IsSafeEntryName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\'))
        || name.contains(QLatin1Char(':')))
        return false;
    const QStringList parts = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    return !parts.contains(QStringLiteral(".."));
}
} // namespace

TZipArchiver::~TZipArchiver()
{
    Discard();
}

void TZipArchiver::Discard()
{
    if (mArchive) {
        zip_discard(mArchive);
        mArchive = nullptr;
    }
}

bool TZipArchiver::CreateArchive(const QString& fileName)
{
    Discard();
    int error = 0;
    mArchive = zip_open(QFile::encodeName(fileName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!mArchive) {
        mError = QStringLiteral("Cannot create archive %1").arg(fileName);
        return false;
    }
    return true;
}

bool TZipArchiver::OpenArchive(const QString& fileName)
{
    Discard();
    int error = 0;
    mArchive = zip_open(QFile::encodeName(fileName).constData(), ZIP_CHECKCONS, &error);
    if (!mArchive) {
        mError = QStringLiteral("Cannot open archive %1").arg(fileName);
        return false;
    }
    return true;
}

bool TZipArchiver::CloseArchive()
{
    if (!mArchive)
        return true;
    // zip_close frees the handle only on success. After a failure it is still ours: the error text
    // is read from it first, then Discard() frees it.
    if (zip_close(mArchive) != 0) {
        mError = LibzipError(mArchive);
        Discard();
        return false;
    }
    mArchive = nullptr;
    return true;
}

// mCompression is read when an entry is added, so a new level applies to later entries and leaves
// earlier ones as they are. Deflate levels run from 1 (fastest) to 9 (smallest); stored entries
// have no level and pass 0.
bool TZipArchiver::SetEntryCompression(qint64 index)
{
    zip_int32_t method = ZIP_CM_DEFLATE;
    zip_uint32_t flags = 6;
    switch (mCompression) {
    case TCompression::None:
        method = ZIP_CM_STORE;
        flags = 0;
        break;
    case TCompression::Fastest:
        flags = 1;
        break;
    case TCompression::Normal:
        break;
    case TCompression::Maximum:
        flags = 9;
        break;
    }
    return zip_set_file_compression(mArchive, zip_uint64_t(index), method, flags) == 0;
}

bool TZipArchiver::AddFile(const QString& sourcePath, const QString& entryName)
{
    QFile file(sourcePath);
    if (!file.open(QIODevice::ReadOnly)) {
        mError = QStringLiteral("Cannot read %1").arg(sourcePath);
        return false;
    }
    return AddBuffer(file.readAll(), entryName);
}

// Ownership moves in steps: the copy belongs to this method until zip_source_buffer takes it (last
// argument 1: free it with the source), and the source belongs to this method until zip_file_add
// succeeds.
bool TZipArchiver::AddBuffer(const QByteArray& data, const QString& entryName)
{
    if (!mArchive || !IsSafeEntryName(entryName)) {
        mError = QStringLiteral("Cannot add %1").arg(entryName);
        return false;
    }
    // libzip reads the bytes when the archive is closed: give it its own copy.
    void* copy = ::malloc(size_t(qMax<qsizetype>(data.size(), 1)));
    // Empty data still asks for one byte, because malloc(0) may return null and would look like a
    // lack of memory.
    if (!copy)
        return false;
    memcpy(copy, data.constData(), size_t(data.size()));
    zip_source_t* source = zip_source_buffer(mArchive, copy, zip_uint64_t(data.size()), 1);
    if (!source) {
        ::free(copy);
        mError = LibzipError(mArchive);
        return false;
    }
    // An entry that already has this name is replaced, not doubled.
    const zip_int64_t index = zip_file_add(mArchive, entryName.toUtf8().constData(), source,
                                           ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        mError = LibzipError(mArchive);
        return false;
    }
    return SetEntryCompression(index);
}

QStringList TZipArchiver::EntryNames() const
{
    QStringList names;
    if (!mArchive)
        return names;
    const zip_int64_t count = zip_get_num_entries(mArchive, 0);
    for (zip_int64_t i = 0; i < count; ++i)
        if (const char* name = zip_get_name(mArchive, zip_uint64_t(i), ZIP_FL_ENC_GUESS))
            names.append(QString::fromUtf8(name));
    return names;
}

bool TZipArchiver::ReadEntry(const QString& entryName, QByteArray& data, qint64 maxBytes) const
{
    data.clear();
    if (!mArchive)
        return false;
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The size is checked before anything is unpacked, so an oversized entry costs no memory. An
    // entry whose size libzip does not know is refused as well.
    if (zip_stat(mArchive, entryName.toUtf8().constData(), ZIP_FL_ENC_GUESS, &stat) != 0
        || !(stat.valid & ZIP_STAT_SIZE) || stat.size > zip_uint64_t(maxBytes)) {
        mError = QStringLiteral("Cannot read entry %1").arg(entryName);
        return false;
    }
    zip_file_t* file = zip_fopen(mArchive, entryName.toUtf8().constData(), ZIP_FL_ENC_GUESS);
    if (!file)
        return false;
    data.resize(qsizetype(stat.size));
    const zip_int64_t read = stat.size ? zip_fread(file, data.data(), stat.size) : 0;
    zip_fclose(file);
    if (read != zip_int64_t(stat.size)) {
        data.clear();
        mError = QStringLiteral("Cannot read entry %1").arg(entryName);
        return false;
    }
    return true;
}

bool TZipArchiver::ExtractAll(const QString& folder) const
{
    const QDir target(folder);
    for (const QString& name : EntryNames()) {
        // Checked before the name is joined to the folder. Entries extracted before a refused one
        // stay on disk.
        if (!IsSafeEntryName(name)) {
            mError = QStringLiteral("Unsafe entry name %1").arg(name);
            return false;
        }
        const QString path = target.filePath(name);
        if (name.endsWith(QLatin1Char('/'))) {
            if (!QDir().mkpath(path))
                return false;
            continue;
        }
        QByteArray data;
        if (!ReadEntry(name, data))
            return false;
        QDir().mkpath(QFileInfo(path).absolutePath());
        // QSaveFile writes to a temporary file and renames it in commit(), so a failed write
        // leaves an existing file as it was.
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit()) {
            mError = QStringLiteral("Cannot write %1").arg(path);
            return false;
        }
    }
    return true;
}
