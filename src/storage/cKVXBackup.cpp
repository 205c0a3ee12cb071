#include "storage/cKVXBackup.h"

#include "storage/cBackgroundCopies.h"

#include "model/cCryptStream.h"
#include "model/cData.h"
#include "platform/xml/XmlDocument.h"
#include "services/ErrorDialog.h"
#include "services/Errors.h"
#include "services/FileUtils.h"
#include "services/Logger.h"
#include "services/MessageDialogs.h"
#include "services/cVellorPrefs.h"
#include "model/cRootItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace {

const QString kBackupList = QStringLiteral("backuplist");
const QString kBackup = QStringLiteral("backup");
const QString kDBGuid = QStringLiteral("dbguid");
const QString kBackupFileName = QStringLiteral("backupfilename");
const QString kItemCount = QStringLiteral("itemcount");
const QString kTimeStamp = QStringLiteral("timestamp");

// "yyyy-mm-dd hh_nn_ss" is always 19 characters.
constexpr qsizetype kStampLength = 19;
// An index of many thousand entries stays far below this.
constexpr qint64 kMaxIndexFileSize = 64 * 1024 * 1024;
// Half a millisecond in days, so that a whole number of days is not lost to rounding.
constexpr double kHalfMillisecond = 0.5 / 86400000.0;

fs::path ToPath(const QString& path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

QString ErrorText(const std::error_code& ec)
{
    return QString::fromLocal8Bit(ec.message().c_str());
}

QString WithSeparator(const QString& folder)
{
    return folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// ".ikv" of "Comics.ikv"; empty for a name without extension.
QString ExtensionOf(const QFileInfo& info)
{
    return info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
}

QString OpenCollectionFileName()
{
    const TRootItem* root = CurrentRoot();
    return root ? root->FileName() : QString();
}

void LogAndReport(const QString& message)
{
    // ShowErrorDialog logs the message as well.
    ShowErrorDialog(message);
}

void AppendTextElement(TXmlElement& parent, const QString& tag, const QString& text)
{
    if (!text.isEmpty())
        parent.AppendChild(tag).AppendText(text);
}

// The whole number of days the stamp lies in the past (negative for a stamp
// in the future).
double AgeInWholeDays(TDateTime stamp, TDateTime now)
{
    return std::floor(now - stamp + kHalfMillisecond);
}

} // namespace

// --- Copies of collection files ---

namespace {

// A file opened from a bare descriptor has no name to ask for its rights.
QFileDevice::Permissions SourcePermissions(const QFile& input)
{
    if (!input.fileName().isEmpty())
        return input.permissions();
    struct stat status {};
    if (::fstat(input.handle(), &status) != 0)
        return QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFileDevice::Permissions rights;
    const std::pair<mode_t, QFileDevice::Permission> bits[] = {
        {S_IRUSR, QFileDevice::ReadOwner}, {S_IWUSR, QFileDevice::WriteOwner}, {S_IXUSR, QFileDevice::ExeOwner},
        {S_IRGRP, QFileDevice::ReadGroup}, {S_IWGRP, QFileDevice::WriteGroup}, {S_IXGRP, QFileDevice::ExeGroup},
        {S_IROTH, QFileDevice::ReadOther}, {S_IWOTH, QFileDevice::WriteOther}, {S_IXOTH, QFileDevice::ExeOther}};
    for (const auto& [bit, permission] : bits)
        if (status.st_mode & bit)
            rights |= permission;
    // Qt reports the owner's rights also as the user's.
    if (status.st_mode & S_IRUSR)
        rights |= QFileDevice::ReadUser;
    if (status.st_mode & S_IWUSR)
        rights |= QFileDevice::WriteUser;
    if (status.st_mode & S_IXUSR)
        rights |= QFileDevice::ExeUser;
    return rights;
}

QString SystemErrorText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

bool WriteAll(int fd, const QByteArray& bytes, QString& error)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A write that takes nothing without an error is a full disk.
            error = SystemErrorText(written < 0 ? errno : ENOSPC);
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

} // namespace


bool CopyFileThroughTemporary(const QString& source, const QString& destination, QString& error)
{
    QFile input(source);
    if (!QFileInfo(source).isFile()) {
        error = QStringLiteral("not a regular file");
        return false;
    }
    if (!input.open(QIODevice::ReadOnly)) {
        error = input.errorString();
        return false;
    }
    return CopyOpenFileThroughTemporary(input, destination, error);
}

bool CopyOpenFileThroughTemporary(QFile& input, const QString& destination, QString& error)
{
    const QFileInfo target(destination);
    QTemporaryFile output(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                          QStringLiteral(".XXXXXX"));
    if (!output.open()) {
        error = output.errorString();
        return false;
    }
    // Written straight to the descriptor, so that a failure gives the
    // system's own reason ("No space left on device", "File too large").
    constexpr qint64 kChunk = 1024 * 1024;
    const int fd = output.handle();
    while (!input.atEnd()) {
        const QByteArray chunk = input.read(kChunk);
        if (chunk.isEmpty() && input.error() != QFileDevice::NoError) {
            error = input.errorString();
            return false;
        }
        if (!WriteAll(fd, chunk, error))
            return false;
    }
    if (::fsync(fd) != 0) {
        error = SystemErrorText(errno);
        return false;
    }
    output.setPermissions(SourcePermissions(input) | QFileDevice::WriteOwner);
    std::error_code ec;
    fs::rename(ToPath(output.fileName()), ToPath(destination), ec);
    if (ec) {
        error = ErrorText(ec);
        return false;
    }
    output.setAutoRemove(false);
    return true;
}

QString StoredCollectionGuid(const QString& path, TRootItem& root)
{
    QFile file;
    QString reason;
    if (!OpenRegularFileForReading(file, path, reason))
        return QString();
    // The header as the load reads it, then the next user-defined field id;
    // the identity follows from the version that brought it on.
    try {
        TCryptReader reader(file);
        const TRootItem::TFileHeader header = root.ReadFileHeader(reader, path);
        if (header.baseVersion < 280)
            return QString();
        reader.ReadInteger();
        reader.DbVersionBase = header.baseVersion;
        reader.DbVersionApp = header.appVersion;
        reader.AppName = root.GetAppStr();
        return reader.ReadStringCrypted();
    } catch (const EAppError&) {
        return QString();
    }
}

// --- One copy ---

QString TKVXBackup::FormatStamp(TDateTime stamp)
{
    return DateTimeOf(stamp).toString(QStringLiteral("yyyy-MM-dd HH_mm_ss"));
}

TDateTime TKVXBackup::ParseStamp(const QString& text)
{
    return ParseStampDateTime(text.trimmed(), QStringLiteral("yyyy-mm-dd"), QStringLiteral("hh_nn_ss"),
                              QStringLiteral("-"), QStringLiteral("_"));
}

QString TKVXBackup::BackupFileNameFor(const QString& backupFolder, const QString& dbPath, TDateTime stamp)
{
    const QFileInfo db(dbPath);
    return QStringLiteral("%1backup of %2 - %3%4")
        .arg(WithSeparator(backupFolder), db.completeBaseName(), FormatStamp(stamp), ExtensionOf(db));
}

TDateTime TKVXBackup::StampFromBackupName(const QString& backupPath, const QString& dbPath)
{
    if (dbPath.isEmpty())
        return kNoDate;
    const QFileInfo db(dbPath);
    const QString name = QFileInfo(backupPath).fileName();
    const QString extension = ExtensionOf(db);
    // Only a copy of exactly this collection: "backup of " in any letter
    // case, then the collection's own name as it is spelt, " - ", the stamp
    // and the collection's extension in any letter case.
    const QString lead = QStringLiteral("backup of ");
    const QString prefix = db.completeBaseName() + QStringLiteral(" - ");
    if (name.size() != lead.size() + prefix.size() + kStampLength + extension.size())
        return kNoDate;
    if (!name.startsWith(lead, Qt::CaseInsensitive) || name.mid(lead.size(), prefix.size()) != prefix)
        return kNoDate;
    if (!name.endsWith(extension, Qt::CaseInsensitive))
        return kNoDate;
    const TDateTime stamp = ParseStamp(name.mid(lead.size() + prefix.size(), kStampLength));
    return stamp > kNoDate ? stamp : kNoDate;
}

std::unique_ptr<TKVXBackup> TKVXBackup::CreateNoBackup(const QString& backupFolder, const QString& dbPath,
                                                       const QString& dbGuid, int itemCount)
{
    std::unique_ptr<TKVXBackup> backup(new TKVXBackup());
    backup->mDBGuid = dbGuid;
    backup->mItemCount = itemCount;
    backup->mBackupFileName = BackupFileNameFor(backupFolder, dbPath, backup->mTimeStamp);
    return backup;
}

std::unique_ptr<TKVXBackup> TKVXBackup::CreateAndBackup(const QString& backupFolder, const QString& dbPath,
                                                        const QString& dbGuid, int itemCount, bool& backedUp)
{
    std::unique_ptr<TKVXBackup> backup = CreateNoBackup(backupFolder, dbPath, dbGuid, itemCount);
    backedUp = backup->MakeBackup(dbPath);
    return backup;
}

std::unique_ptr<TKVXBackup> TKVXBackup::CreateWithFile(const QString& filePath, const QString& dbGuid)
{
    std::unique_ptr<TKVXBackup> backup(new TKVXBackup());
    backup->mBackupFileName = filePath;
    backup->mDBGuid = dbGuid;
    return backup;
}

std::unique_ptr<TKVXBackup> TKVXBackup::LoadFromXMLNode(const TXmlElement& node)
{
    std::unique_ptr<TKVXBackup> backup(new TKVXBackup());
    backup->mDBGuid = node.FirstChildElement(kDBGuid).Text();
    backup->mBackupFileName = node.FirstChildElement(kBackupFileName).Text();
    bool ok = false;
    const int count = node.FirstChildElement(kItemCount).Text().trimmed().toInt(&ok);
    backup->mItemCount = ok ? count : 0;
    // Without a stamp the entry keeps the time of reading; a stamp that does
    // not parse leaves the entry undated.
    if (const TXmlElement stamp = node.FirstChildElement(kTimeStamp))
        backup->mTimeStamp = ParseStamp(stamp.Text());
    return backup;
}

void TKVXBackup::AddToXmlNode(TXmlElement& node) const
{
    AppendTextElement(node, kDBGuid, mDBGuid);
    AppendTextElement(node, kBackupFileName, mBackupFileName);
    AppendTextElement(node, kItemCount, QString::number(mItemCount));
    AppendTextElement(node, kTimeStamp, FormatStamp(mTimeStamp));
}

bool TKVXBackup::MakeBackup(const QString& dbPath) const
{
    if (dbPath.isEmpty() || !QFileInfo(dbPath).isFile())
        return false;
    // A failed copy never stands in the folder under a backup's name.
    QString error;
    if (!CopyFileThroughTemporary(dbPath, mBackupFileName, error))
        throw EAppError(FormatMessageTemplate(QStringLiteral("cannot copy <%s> to <%s>. %s"),
                                              {dbPath, mBackupFileName, error}));
    MakeFileWritable(mBackupFileName);
    return true;
}

bool TKVXBackup::DeleteBackup() const
{
    std::error_code ec;
    const bool deleted = fs::remove(ToPath(mBackupFileName), ec);
    if (ec)
        throw EAppError(FormatMessageTemplate(QStringLiteral("cannot delete <%s>. %s"),
                                              {mBackupFileName, ErrorText(ec)}));
    return deleted;
}

QString TKVXBackup::Restore() const
{
    const QString dbPath = OpenCollectionFileName();
    if (dbPath.isEmpty())
        return QString();
    const QFileInfo db(dbPath);
    const QString target = WithSeparator(db.path()) + db.completeBaseName() + QStringLiteral(" RESTORED") +
                           ExtensionOf(db);
    return CopyFileOrFail(mBackupFileName, target) ? target : QString();
}

void TKVXBackup::TimeStampFromFileName()
{
    const TDateTime stamp = StampFromBackupName(mBackupFileName, OpenCollectionFileName());
    if (stamp > kNoDate)
        mTimeStamp = stamp;
}

// --- All copies ---

TKVXBackupList::TKVXBackupList() = default;

TKVXBackupList::~TKVXBackupList()
{
    // Copies under way enter the index before it is written the last time.
    WaitForBackgroundCopies();
    if (mIndexLoaded)
        SaveIndex();
}

QString TKVXBackupList::GetIndexFileName()
{
    return GetLocalAppDataProductFolder() + QStringLiteral("backups.xml");
}

QString TKVXBackupList::GetBackupFolder() const
{
    const QString configured = Prefs ? Prefs->BackupFolder() : QString();
    if (!configured.isEmpty() && SafeDirectoryExists(configured))
        return WithSeparator(configured);
    const QString fallback = GetDocumentsProductFolder() + QStringLiteral("Backup/");
    if (Prefs) {
        ShowInfoMessage(FormatMessageTemplate(LangText(QStringLiteral("strkShr_LoadFromFile_BackupFolderMissing"),
                                                       QStringLiteral("Backup folder %s not found.\\nUsed %s instead.")),
                                              {configured, fallback}));
    }
    return fallback;
}

TKVXBackup* TKVXBackupList::FindByFileName(const QString& fileName) const
{
    for (const auto& backup : mList)
        if (backup->BackupFileName().compare(fileName, Qt::CaseInsensitive) == 0)
            return backup.get();
    return nullptr;
}

bool TKVXBackupList::Contains(const QString& fileName) const
{
    return FindByFileName(fileName) != nullptr;
}

bool TKVXBackupList::IsBackupOfCurrentDB(const QString& fileName) const
{
    return TKVXBackup::StampFromBackupName(fileName, OpenCollectionFileName()) > kNoDate;
}

void TKVXBackupList::LoadIndex()
{
    mList.clear();
    mIndexLoaded = true;
    const QString indexName = GetIndexFileName();
    QFile file(indexName);
    // A FIFO in the index's place would block the start for good.
    if (!QFileInfo(indexName).isFile() || !file.open(QIODevice::ReadOnly))
        return;
    if (file.size() == 0)
        return;
    TXmlDocument document;
    const bool parsed = file.size() <= kMaxIndexFileSize && document.LoadFromBytes(file.readAll());
    file.close();
    if (!parsed) {
        // Rebuilt from the backup folder; the damaged index is kept aside
        // so that the other collections' entries can still be looked up.
        LogMessage(QStringLiteral("The backup index %1 could not be read (%2); it is kept as %1.damaged")
                       .arg(indexName, document.ErrorText()),
                   false, kLogError, CurrentLogLevel());
        QFile::remove(indexName + QStringLiteral(".damaged"));
        QFile::copy(indexName, indexName + QStringLiteral(".damaged"));
        return;
    }
    const TXmlElement root = document.DocumentElement();
    for (const TXmlElement& node : root.ChildElements(kBackup)) {
        std::unique_ptr<TKVXBackup> backup = TKVXBackup::LoadFromXMLNode(node);
        if (!backup->BackupFileName().isEmpty() && QFileInfo(backup->BackupFileName()).isFile())
            mList.push_back(std::move(backup));
    }
}

void TKVXBackupList::SaveIndex() const
{
    TXmlDocument document;
    TXmlElement root = document.CreateDocumentElement(kBackupList);
    for (const auto& backup : mList) {
        TXmlElement node = root.AppendChild(kBackup);
        backup->AddToXmlNode(node);
    }
    const QString indexName = GetIndexFileName();
    QDir().mkpath(QFileInfo(indexName).path());
    QSaveFile file(indexName);
    const QByteArray bytes = document.ToBytes(true);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        LogAndReport(FormatMessageTemplate(QStringLiteral("cannot write the backup index <%s>. %s"),
                                           {indexName, file.errorString()}));
    }
}

void TKVXBackupList::AddUnlistedBackups()
{
    TRootItem* root = CurrentRoot();
    if (!root || root->FileName().isEmpty())
        return;
    const QString folder = GetBackupFolder();
    std::vector<QString> names;
    std::error_code ec;
    if (!fs::is_directory(ToPath(folder), ec))
        return;
    fs::directory_iterator it(ToPath(folder), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        // Plain visible files only: no folders, links or hidden files.
        std::error_code statusError;
        if (!it->is_regular_file(statusError) || it->is_symlink(statusError))
            continue;
        const QString name = QFile::decodeName(it->path().filename().string().c_str());
        if (!name.startsWith(QLatin1Char('.')))
            names.push_back(name);
    }
    if (ec)
        LogAndReport(ErrorText(ec));
    std::sort(names.begin(), names.end());
    for (const QString& name : names) {
        const QString path = WithSeparator(folder) + name;
        if (!IsBackupOfCurrentDB(path) || Contains(path))
            continue;
        // A collection of the same name in another folder names its copies
        // alike; its copies are not this collection's to list or prune.
        const QString stored = StoredCollectionGuid(path, *root);
        if (!stored.isEmpty() && stored != root->DBGuid())
            continue;
        std::unique_ptr<TKVXBackup> backup = TKVXBackup::CreateWithFile(path, root->DBGuid());
        backup->TimeStampFromFileName();
        mList.push_back(std::move(backup));
    }
}

void TKVXBackupList::DeleteOldBackups(const QString& dbGuid, int nrDays)
{
    const TDateTime now = NowDateTime();
    for (auto it = mList.begin(); it != mList.end();) {
        const TKVXBackup& backup = **it;
        // A copy that cannot be dated is not known to be old: it stays.
        const bool old = backup.DBGuid() == dbGuid && backup.TimeStamp() > kNoDate &&
                         AgeInWholeDays(backup.TimeStamp(), now) > nrDays;
        bool deleted = false;
        if (old) {
            try {
                deleted = backup.DeleteBackup();
            } catch (const EAppError& error) {
                // The copy and its entry stay; the load goes on.
                LogAndReport(error.message());
            }
        }
        it = deleted ? mList.erase(it) : it + 1;
    }
    SaveIndex();
}

void TKVXBackupList::Init()
{
    LoadIndex();
    AddUnlistedBackups();
    if (TRootItem* root = CurrentRoot())
        DeleteOldBackups(root->DBGuid(), Prefs ? Prefs->BackupNrDays() : 7);
    SaveIndex();
}

bool TKVXBackupList::CreateBackup()
{
    TRootItem* root = CurrentRoot();
    const bool autoBackup = !Prefs || Prefs->AutoBackup();
    if (!autoBackup || !root || root->FileName().isEmpty())
        return false;
    // The index is read before it is first written, so no entry is lost.
    if (!mIndexLoaded)
        LoadIndex();
    const QString dbPath = root->FileName();
    if (!QFileInfo(dbPath).isFile()) {
        SaveIndex();
        return false;
    }
    const int itemCount = root->ItemList() ? root->ItemList()->Count() : 0;
    std::shared_ptr<TKVXBackup> backup =
        TKVXBackup::CreateNoBackup(GetBackupFolder(), dbPath, root->DBGuid(), itemCount);
    // The entry joins the list once its copy stands complete; the list
    // waits for copies under way before it goes.
    return CopyInBackground(dbPath, backup->BackupFileName(),
                            [this, backup, dbPath](const QString& error) { AddCopiedBackup(backup, dbPath, error); });
}

bool TKVXBackupList::AddCopiedBackup(const std::shared_ptr<TKVXBackup>& backup, const QString& dbPath,
                                     const QString& error)
{
    if (!error.isEmpty()) {
        // A copy that could not be made never turns a good load into a
        // failed one: it is logged and reported, and the load goes on.
        LogAndReport(FormatMessageTemplate(QStringLiteral("cannot copy <%s> to <%s>. %s"),
                                           {dbPath, backup->BackupFileName(), error}));
        SaveIndex();
        return false;
    }
    MakeFileWritable(backup->BackupFileName());
    // A second copy within the same second replaced the first file: one
    // entry per file.
    std::erase_if(mList, [&](const auto& listed) { return listed->BackupFileName() == backup->BackupFileName(); });
    mList.push_back(std::make_unique<TKVXBackup>(*backup));
    SaveIndex();
    return true;
}

void TKVXBackupList::InitAndBackup()
{
    Init();
    CreateBackup();
}

void TKVXBackupList::ListBackups(const QString& dbGuid, std::vector<TKVXBackup*>& list) const
{
    // A copy under way is listed once it stands complete.
    WaitForBackgroundCopies();
    for (const auto& backup : mList)
        if (backup->DBGuid() == dbGuid)
            list.push_back(backup.get());
}

void TKVXBackupList::RestoreBackup(const QString& fileName) const
{
    if (const TKVXBackup* backup = FindByFileName(fileName))
        backup->Restore();
}

// --- The list of the run ---

namespace {
// Never destroyed: a list still held when the process ends (a library that
// called exit()) must not write its index then, as the folder names it
// reads may already be gone. The orderly end frees it through
// FreeGlobalBackupList.
std::unique_ptr<TKVXBackupList>& BackupListHolder()
{
    static auto* holder = new std::unique_ptr<TKVXBackupList>;
    return *holder;
}
} // namespace

TKVXBackupList* KVXBackupList()
{
    return BackupListHolder().get();
}

void CreateGlobalBackupList()
{
    BackupListHolder() = std::make_unique<TKVXBackupList>();
}

void FreeGlobalBackupList()
{
    BackupListHolder().reset();
}
