#include "storage/cRootItemFile.h"

#include "storage/cBackgroundCopies.h"

#include "model/cCryptStream.h"
#include "model/cRootItem.h"
#include "services/DateUtils.h"
#include "services/ErrorDialog.h"
#include "services/FileUtils.h"
#include "services/Logger.h"
#include "services/MessageDialogs.h"
#include "services/cVellorPrefs.h"
#include "storage/cKVXBackup.h"
#include "storage/cLockFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A language text with its English fallback, with "%d" places read as "%s".
QString Template(const char* key, const char* english)
{
    QString text = LangText(QString::fromLatin1(key), QString::fromUtf8(english));
    return text.replace(QLatin1String("%d"), QLatin1String("%s"));
}

QString Formatted(const char* key, const char* english, std::initializer_list<QString> arguments)
{
    return FormatMessageTemplate(Template(key, english), arguments);
}

QString NotARegularFileText(const QString& fileName)
{
    return Formatted("strkShr_LoadFromFile_NotAFile", "The file %s cannot be opened: it is not a regular file.",
                     {fileName});
}

void LogFileStep(const QString& text)
{
    LogMessage(text, false, kLogStep, CurrentLogLevel());
}

QString ErrorText(const std::exception& e)
{
    if (const auto* app = dynamic_cast<const EAppError*>(&e))
        return app->message();
    return QString::fromLocal8Bit(e.what());
}

// The automatic backup list runs at the end of every load attempt.
struct TBackupListAtEnd {
    ~TBackupListAtEnd()
    {
        if (TKVXBackupList* list = KVXBackupList())
            list->InitAndBackup();
    }
};

// The copy of an older file kept before it is saved in the current format.
QString KeepConversionCopy(const QString& fileName, int baseVersion, int appVersion)
{
    if (!Prefs)
        throw EAppError(QStringLiteral("No settings: the original collection could not be kept before converting it."));
    const QString copy = Prefs->CopiedFilename(fileName, baseVersion, appVersion);
    QDir().mkpath(QFileInfo(copy).absolutePath());
    QString error;
    if (!CopyFileThroughTemporary(fileName, copy, error))
        throw EAppError(FormatMessageTemplate(QStringLiteral("cannot copy <%s> to <%s>. %s"), {fileName, copy, error}));
    return copy;
}

// The converted file is written back in the current format after a copy of
// the original was kept; a failed save leaves the original file whole.
void ConvertLoadedFile(TRootItem& root, const QString& fileName, const TRootItem::TLoadResult& versions)
{
    const QString copy = KeepConversionCopy(fileName, versions.baseVersion, versions.appVersion);
    // A read-only collection writes nothing, so nothing was converted to tell of.
    if (!SaveToFile(root, fileName) || root.ModeReadOnly())
        return;
    ShowInfoMessage(Formatted("strkShr_LoadFromFile_Converted",
                              "The collection \"%s\" has been successfully converted from an older version of "
                              "%s.\\nThe original collection has been saved as \"%s\".",
                              {fileName, root.GetProgramName(), copy}));
}

void MakeLoadBackup(const QString& fileName)
{
    if (!Prefs)
        return;
    const QString folder = Prefs->BackupFolder();
    if (!SafeDirectoryExists(folder)) {
        const QString fallback = GetDocumentsProductFolder() + QStringLiteral("Backup/");
        QDir().mkpath(fallback);
        ShowInfoMessage(Formatted("strkShr_LoadFromFile_BackupFolderMissing",
                                  "Backup folder %s not found.\\nUsed %s instead.", {folder, fallback}));
    }
    const QString backup = RecoveryCopyFileName(fileName);
    CopyInBackground(fileName, backup, [backup](const QString& error) {
        if (!error.isEmpty()) {
            ShowInfoMessage(LangText(QStringLiteral("IDS_41"), QStringLiteral("Failed to create backup:")) +
                            QStringLiteral("\r\n") + error);
            return;
        }
        MakeFileWritable(backup);
    });
}

// The recovery copy made from this very collection: its own copy, unless
// that names another collection; else a copy under the name that all
// folders once shared, but only when it names this collection.
QString FindRecoveryCopy(TRootItem& root, const QString& fileName)
{
    if (!Prefs)
        return QString();
    const QString guid = StoredCollectionGuid(fileName, root);
    const QString own = RecoveryCopyFileName(fileName);
    if (QFileInfo(own).isFile()) {
        const QString ownGuid = StoredCollectionGuid(own, root);
        if (guid.isEmpty() || ownGuid.isEmpty() || ownGuid == guid)
            return own;
    }
    const QString shared = Prefs->BackupFilename(fileName);
    if (!guid.isEmpty() && QFileInfo(shared).isFile() && StoredCollectionGuid(shared, root) == guid)
        return shared;
    return QString();
}

// What can be kept of a damaged file: the items read stay, or the user takes
// the automatic backup instead. Either way the root has no file name, so the
// damaged file is never saved over.
void RecoverFromReadError(TRootItem& root, const QString& fileName, const EDataRead& error, int& dbVersionOld,
                          int& dbVersionAppOld, bool& generateThumbs)
{
    LogMessage(QStringLiteral("Reading %1 failed: %2").arg(fileName, error.message()), false, kLogError,
               CurrentLogLevel());
    const QString backup = FindRecoveryCopy(root, fileName);
    const bool hasBackup = !backup.isEmpty();
    CloseLockFile(root, fileName);
    const QString count = QString::number(root.ItemList() ? root.ItemList()->Count() : 0);
    if (hasBackup) {
        const QString stamp = QLocale().toString(QFileInfo(backup).lastModified(), QLocale::ShortFormat);
        const QString question =
            Formatted("strkShr_LoadFromFile_Backup",
                      "Error reading from file %s.\\n%d items can be recovered from the corrupted file.\\nWould you "
                      "like to restore the automatic backup of this file created on %s ?",
                      {fileName, count, stamp});
        if (AskYesNo(question + QStringLiteral("\r\n\r\n") + error.message()) == mrYes) {
            LoadFromFile(root, backup, false, dbVersionOld, dbVersionAppOld, generateThumbs);
            // The backup's own registration goes: the root no longer names it.
            CloseLockFile(root, backup);
        }
    } else {
        ShowErrorDialog(Formatted("strkShr_LoadFromFile_Corrupted",
                                  "Error reading from file %s.\\n%d items have been recovered from the corrupted "
                                  "file.\\nChoose \"File | Save\" from the menu to save the %d remaining items as a "
                                  "new file.",
                                  {fileName, count, count}) +
                        QStringLiteral("\r\n\r\n") + error.message());
    }
    root.SetFileName(QString());
}

void FailLoad(TRootItem& root, const QString& fileName, const QString& message)
{
    LogMessage(QStringLiteral("Loading %1 failed: %2").arg(fileName, message), false, kLogError, CurrentLogLevel());
    root.SetFileName(QString());
    ShowErrorDialog(message);
    CloseLockFile(root, fileName);
    root.ClearAndFree();
}

// What a load does with a damaged file.
enum class TDamagedFile { Recover, Refuse };

bool LoadCollectionFile(TRootItem& root, const QString& fileName, bool makeBackup, int& dbVersionOld,
                        int& dbVersionAppOld, bool& generateThumbs, TDamagedFile damaged);

} // namespace

QString RecoveryCopyFileName(const QString& fileName)
{
    const QString shared = Prefs ? Prefs->BackupFilename(fileName) : QString();
    if (shared.isEmpty())
        return QString();
    const QFileInfo collection(fileName);
    const QString folder = collection.absolutePath();
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QByteArray tag =
        QCryptographicHash::hash((canonical.isEmpty() ? folder : canonical).toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(8);
    const QString extension = collection.suffix().isEmpty() ? QString() : QLatin1Char('.') + collection.suffix();
    return QFileInfo(shared).path() + QStringLiteral("/Backup of ") + collection.completeBaseName() +
           QStringLiteral(" (") + QString::fromLatin1(tag) + QLatin1Char(')') + extension;
}

bool LoadFromFile(TRootItem& root, const QString& fileName, bool makeBackup, int& dbVersionOld,
                  int& dbVersionAppOld, bool& generateThumbs)
{
    return LoadCollectionFile(root, fileName, makeBackup, dbVersionOld, dbVersionAppOld, generateThumbs,
                              TDamagedFile::Recover);
}

bool CheckCollectionFile(TRootItem& root, const QString& fileName, QString& message)
{
    if (!SafeFileExists(fileName)) {
        message = Formatted("IDS_40", "File %s not found.", {fileName});
        return false;
    }
    // A FIFO, socket or device is refused before anything waits on it.
    if (!QFileInfo(fileName).isFile()) {
        message = NotARegularFileText(fileName);
        return false;
    }
    QFile file;
    QString reason;
    if (!OpenRegularFileForReading(file, fileName, reason)) {
        message = reason == QLatin1String("not a regular file")
                      ? NotARegularFileText(fileName)
                      : Formatted("strkShr_LoadFromFile_NotFound", "The file \"%s\" was not found", {fileName});
        return false;
    }
    try {
        TCryptReader reader(file);
        root.CheckFileHeader(reader, fileName);
        return true;
    } catch (const std::exception& e) {
        message = ErrorText(e);
        return false;
    }
}

bool LoadFromFileForMerge(TRootItem& root, const QString& fileName)
{
    int baseVersion = 0;
    int appVersion = 0;
    bool generateThumbs = false;
    return LoadCollectionFile(root, fileName, false, baseVersion, appVersion, generateThumbs, TDamagedFile::Refuse);
}

namespace {

bool LoadCollectionFile(TRootItem& root, const QString& fileName, bool makeBackup, int& dbVersionOld,
                        int& dbVersionAppOld, bool& generateThumbs, TDamagedFile damaged)
{
    dbVersionOld = 0;
    dbVersionAppOld = 0;
    generateThumbs = false;
    root.ClearAndFree();
    if (!SafeFileExists(fileName)) {
        // An empty name is a new collection, not an error.
        if (!fileName.isEmpty())
            ShowErrorDialog(Formatted("IDS_40", "File %s not found.", {fileName}));
        return false;
    }
    // A FIFO or device would block the program for good on opening it.
    if (!QFileInfo(fileName).isFile()) {
        ShowErrorDialog(NotARegularFileText(fileName));
        return false;
    }
    // Copies of the collection loaded before are read, adopted and pruned
    // below: they must stand complete first.
    WaitForBackgroundCopies();
    if (!OpenLockFile(root, fileName)) {
        generateThumbs = false;
        return false;
    }
    TBackupListAtEnd backupsAtEnd;
    LogFileStep(QStringLiteral("Load collection file %1").arg(fileName));
    try {
        root.SetTimeStamp(ToTDateTime(QFileInfo(fileName).lastModified()));
        TRootItem::TLoadResult versions;
        {
            // Opened without waiting: the path may have become a FIFO since the test above.
            QFile file;
            QString reason;
            if (!OpenRegularFileForReading(file, fileName, reason)) {
                ShowInfoMessage(reason == QLatin1String("not a regular file")
                                    ? NotARegularFileText(fileName)
                                    : Formatted("strkShr_LoadFromFile_NotFound", "The file \"%s\" was not found",
                                                {fileName}));
                CloseLockFile(root, fileName);
                root.ClearAndFree();
                return false;
            }
            root.SetFileName(fileName);
            TCryptReader reader(file);
            root.LoadRootFromStream(reader, versions);
        }
        dbVersionOld = versions.baseVersion;
        dbVersionAppOld = versions.appVersion;
        generateThumbs = versions.generateThumbs;
        TRootItem* current = CurrentRoot();
        if (versions.converted && current && current->GetAppStr() == root.GetAppStr())
            ConvertLoadedFile(root, fileName, versions);
        if (makeBackup)
            MakeLoadBackup(fileName);
        return true;
    } catch (const EDataRead& e) {
        if (damaged == TDamagedFile::Refuse) {
            FailLoad(root, fileName,
                     Formatted("strkShr_MergeFromFile_Damaged",
                               "The collection file %s is damaged and was not imported. Nothing was changed.",
                               {fileName}) +
                         QStringLiteral("\r\n\r\n") + e.message());
            return false;
        }
        RecoverFromReadError(root, fileName, e, dbVersionOld, dbVersionAppOld, generateThumbs);
        return true;
    } catch (const std::exception& e) {
        FailLoad(root, fileName, ErrorText(e));
        return false;
    }
}

} // namespace

namespace {

// The rename that replaced the file is on disk only once its folder is.
void SyncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Writes the whole collection into a temporary file beside the target, puts
// it on disk and then in the target's place in one rename.
void WriteCollectionFile(TRootItem& root, const QString& fileName)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EDataWrite(QStringLiteral("Write Error: %1").arg(file.errorString()));
    {
        TCryptWriter writer(file);
        if (!root.SaveRootToStream(writer))
            throw EDataWrite(QStringLiteral("Error writing to file stream"));
        try {
            writer.FlushBuffer();
        } catch (const EWriteError&) {
            throw EDataWrite(QStringLiteral("Write Error: %1").arg(file.errorString()));
        }
    }
    if (!file.flush() || ::fsync(file.handle()) != 0)
        throw EDataWrite(QStringLiteral("Write Error: %1").arg(file.errorString()));
    if (!file.commit())
        throw EDataWrite(QStringLiteral("Write Error: %1").arg(file.errorString()));
    SyncFolder(QFileInfo(fileName).absolutePath());
}

} // namespace

bool SaveToFile(TRootItem& root, const QString& fileName)
{
    if (root.ModeReadOnly())
        return true;
    LogFileStep(QStringLiteral("Save collection file %1").arg(fileName));
    try {
        WriteCollectionFile(root, fileName);
        root.SetFileName(fileName);
        root.SetTimeStamp(NowDateTime());
        return true;
    } catch (const EDataWrite& e) {
        LogMessage(QStringLiteral("Saving %1 failed: %2").arg(fileName, e.message()), false, kLogError,
                   CurrentLogLevel());
        // Failed, whatever the message suggests: the caller must not take
        // the collection for saved.
        ShowErrorDialog(Formatted("IDS_42",
                                  "Error writing to file %s.%sThis is probably caused by a diskspace problem.%sChoose "
                                  "\"File | Save As\" from the menu to save your data to a different location.",
                                  {fileName, QStringLiteral("\r\n"), QStringLiteral("\r\n")}) +
                        QStringLiteral("\r\n\r\n") + e.message());
        return false;
    } catch (const std::exception& e) {
        LogMessage(QStringLiteral("Saving %1 failed: %2").arg(fileName, ErrorText(e)), false, kLogError,
                   CurrentLogLevel());
        ShowErrorDialog(ErrorText(e));
        return false;
    }
}

bool SaveToNewFile(TRootItem& root, const QString& fileName)
{
    if (root.ModeReadOnly())
        return SaveToFile(root, fileName);
    const QString oldName = root.FileName();
    if (!SaveToFile(root, fileName))
        return false;
    if (oldName != fileName) {
        CloseLockFile(root, oldName);
        OpenLockFile(root, fileName);
        if (TKVXBackupList* list = KVXBackupList())
            list->CreateBackup();
    }
    return true;
}
