#pragma once
// Automatic backup copies of collection files: each load (and each save under
// a new name) copies the file into the backup folder under a name with the
// collection's name and the time of the copy, and records it in the index
// file backups.xml. Copies older than a set number of days are deleted when
// their collection is next loaded; a copy can be restored beside the
// collection file.
#include "services/DateUtils.h"

#include <QString>
#include <memory>
#include <vector>

class QFile;
class TRootItem;
class TXmlElement;

class TKVXBackup {
public:
    // A new entry stamped now, named by the backup-name rule; copies nothing.
    static std::unique_ptr<TKVXBackup> CreateNoBackup(const QString& backupFolder, const QString& dbPath,
                                                      const QString& dbGuid, int itemCount);
    // CreateNoBackup, then MakeBackup; backedUp tells whether the copy was
    // made. Throws EAppError when the copy fails.
    static std::unique_ptr<TKVXBackup> CreateAndBackup(const QString& backupFolder, const QString& dbPath,
                                                       const QString& dbGuid, int itemCount, bool& backedUp);
    // An entry for an existing file: stamped now, item count not recorded.
    static std::unique_ptr<TKVXBackup> CreateWithFile(const QString& filePath, const QString& dbGuid);
    static std::unique_ptr<TKVXBackup> LoadFromXMLNode(const TXmlElement& node);

    void AddToXmlNode(TXmlElement& node) const;
    // Copies the collection file to the backup name (replacing a file of
    // that name) and makes the copy writable. False when the collection file
    // does not exist; throws EAppError when the copy fails.
    bool MakeBackup(const QString& dbPath) const;
    // True when the copy was deleted, false when it did not exist; throws
    // EAppError when it could not be deleted.
    bool DeleteBackup() const;
    // Copies the backup beside the open collection's file as
    // "<name> RESTORED<extension>"; that name, or empty when the copy failed.
    QString Restore() const;
    // Takes the time stamp from the copy's file name when it carries one.
    void TimeStampFromFileName();

    const QString& BackupFileName() const { return mBackupFileName; }
    // Local time of the copy; kNoDate when it could not be read.
    TDateTime TimeStamp() const { return mTimeStamp; }
    const QString& DBGuid() const { return mDBGuid; }
    // -1 when the count was not recorded.
    int ItemCount() const { return mItemCount; }

    // "backup of <name> - yyyy-mm-dd hh_nn_ss<extension>" in the folder.
    static QString BackupFileNameFor(const QString& backupFolder, const QString& dbPath, TDateTime stamp);
    // The time stamp that a backup file name of the collection carries;
    // kNoDate when the name is not that of a copy of exactly this collection.
    static TDateTime StampFromBackupName(const QString& backupPath, const QString& dbPath);
    static QString FormatStamp(TDateTime stamp);
    static TDateTime ParseStamp(const QString& text);

private:
    TKVXBackup() = default;

    QString mBackupFileName;
    TDateTime mTimeStamp = NowDateTime();
    QString mDBGuid;
    int mItemCount = -1;
};

class TKVXBackupList {
public:
    TKVXBackupList();
    // Saves the index first, once it has been read: a list that never read
    // the index must not write an empty one over it.
    ~TKVXBackupList();
    TKVXBackupList(const TKVXBackupList&) = delete;
    TKVXBackupList& operator=(const TKVXBackupList&) = delete;

    // Reads the index, adopts unlisted copies of the open collection, deletes
    // its copies older than the set number of days and saves the index.
    void Init();
    // Copies the open collection's file when automatic backups are on and it
    // has a file name. True when a copy was made or is under way in the
    // background; a failed copy is logged and reported, never raised.
    bool CreateBackup();
    void InitAndBackup();
    // Appends the entries of one collection, in list order; the list keeps them.
    void ListBackups(const QString& dbGuid, std::vector<TKVXBackup*>& list) const;
    void RestoreBackup(const QString& fileName) const;

    int Count() const { return static_cast<int>(mList.size()); }
    TKVXBackup* Items(int index) const { return mList.at(static_cast<std::size_t>(index)).get(); }

    // Local application-data folder + "backups.xml".
    static QString GetIndexFileName();

private:
    void LoadIndex();
    // Writes the index; a failure is logged and reported, and the previous
    // index stays whole.
    void SaveIndex() const;
    void AddUnlistedBackups();
    void DeleteOldBackups(const QString& dbGuid, int nrDays);
    // Enters a finished copy in the list, or reports why it failed; true
    // when it entered.
    bool AddCopiedBackup(const std::shared_ptr<TKVXBackup>& backup, const QString& dbPath, const QString& error);
    QString GetBackupFolder() const;
    bool IsBackupOfCurrentDB(const QString& fileName) const;
    bool Contains(const QString& fileName) const;
    TKVXBackup* FindByFileName(const QString& fileName) const;

    std::vector<std::unique_ptr<TKVXBackup>> mList;
    bool mIndexLoaded = false;
};

// Copies source over destination through a new hidden file beside the
// destination that takes its name only once it is complete and on disk: a
// copy that fails half-way (a full disk) never stands under the
// destination's name, and the previous destination stays whole. False with
// the system's text; a source that is no regular file is refused.
bool CopyFileThroughTemporary(const QString& source, const QString& destination, QString& error);
// The same from a file already open for reading, from where it stands.
bool CopyOpenFileThroughTemporary(QFile& input, const QString& destination, QString& error);

// The collection's identity (database GUID) that a collection file of the
// root's product names in its header; empty when the file names none (an
// older file) or its header cannot be read.
QString StoredCollectionGuid(const QString& path, TRootItem& root);

// The list for the whole run: made at start, before any window; freeing it
// saves the index.
TKVXBackupList* KVXBackupList();
void CreateGlobalBackupList();
void FreeGlobalBackupList();
