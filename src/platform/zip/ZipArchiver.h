#pragma once
// A zip archiver on libzip: create or open an archive, add files and
// buffers, read entries back. Entry names are checked before extraction so
// no entry can leave the target folder.
#include <QByteArray>
#include <QString>
#include <QStringList>

struct zip;

class TZipArchiver {
public:
    enum class TCompression { None, Fastest, Normal, Maximum };

    TZipArchiver() = default;
    ~TZipArchiver();
    TZipArchiver(const TZipArchiver&) = delete;
    TZipArchiver& operator=(const TZipArchiver&) = delete;

    void SetCompressionLevel(TCompression level) { mCompression = level; }
    TCompression CompressionLevel() const { return mCompression; }

    // Creates a new archive (replacing a file of that name when written) or opens one.
    bool CreateArchive(const QString& fileName);
    bool OpenArchive(const QString& fileName);
    // Writes what was added; false when the archive could not be written.
    bool CloseArchive();
    bool IsOpen() const { return mArchive != nullptr; }

    bool AddFile(const QString& sourcePath, const QString& entryName);
    bool AddBuffer(const QByteArray& data, const QString& entryName);
    QStringList EntryNames() const;
    // False when missing or larger than maxBytes.
    bool ReadEntry(const QString& entryName, QByteArray& data, qint64 maxBytes = qint64(256) * 1024 * 1024) const;
    // Extracts every entry below the folder; false at the first failure or an
    // entry whose name would leave it.
    bool ExtractAll(const QString& folder) const;

    QString ErrorText() const { return mError; }

private:
    bool SetEntryCompression(qint64 index);
    void Discard();

    zip* mArchive = nullptr;
    TCompression mCompression = TCompression::Normal;
    mutable QString mError;
};
