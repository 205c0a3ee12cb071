/*
 * Finds the program's folders, applies rules to path texts and does file work through Qt,
 * std::filesystem and direct system calls. Where content has to be copied, it is staged beside the
 * target under a ".~copy" name and renamed into place, so the target is not left half written.
 * Depending on the routine, a failure reaches the caller as an empty or false answer, an EAppError
 * or the error dialog. OpenDocument gets its target from DesktopOpenTarget, which turns a text
 * into a URL or refuses it with an empty one.
 */
#include "services/FileUtils.h"

#include "services/ErrorDialog.h"
#include "services/Errors.h"
#include "services/Logger.h"
#include "services/MessageDialogs.h"
#include "services/ProductInfo.h"
#include "services/dLocalisation.h"

#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QMutex>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Callers append names by plain concatenation, so the text must end in a separator: "C:\data"
// becomes "C:\data\", while a mixed "C:\data/x" gets "/". An empty text becomes "/", the root, so
// callers that may hold one must test first.
QString WithTrailingSeparator(const QString& folder)
{
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder;
    // Windows-style texts (from old files and imports) keep their own separator.
    const bool backslashes = folder.contains(QLatin1Char('\\')) && !folder.contains(QLatin1Char('/'));
    return folder + (backslashes ? QLatin1Char('\\') : QLatin1Char('/'));
}

QString SystemErrorText(const std::error_code& ec)
{
    return QString::fromLocal8Bit(ec.message().c_str());
}

fs::path ToPath(const QString& path)
{
    return fs::path(path.toStdString());
}

QString SharedText(const char* key)
{
    return dmLocalisation().siLangGeneric.GetText(QString::fromLatin1(key));
}

// Moves a file, copying across file systems when a plain rename cannot.
// An existing target is replaced atomically where the file system allows it.
bool MoveFile(const QString& from, const QString& to, std::error_code& ec)
{
    ec.clear();
    fs::rename(ToPath(from), ToPath(to), ec);
    if (!ec)
        return true;
    // Only a rename across file systems goes on to the copy; other errors go back to the caller
    // unchanged.
    if (ec != std::errc::cross_device_link)
        return false;
    // Another file system: copy beside the target first, then rename it into place.
    const fs::path staging = ToPath(to + QStringLiteral(".~copy"));
    // A copy can fail half-way, on a full disk for example. The staging name keeps the old target
    // whole until the final rename, which stays within one file system.
    fs::copy_file(ToPath(from), staging, fs::copy_options::overwrite_existing, ec);
    if (!ec)
        fs::rename(staging, ToPath(to), ec);
    if (ec) {
        // The clean-up has its own code so that ec still tells why the copy or rename failed.
        std::error_code ignored;
        fs::remove(staging, ignored);
        return false;
    }
    fs::remove(ToPath(from), ec);
    ec.clear(); // the move landed; a source left behind is not a failure
    return true;
}

// Gives even seconds without milliseconds, as DOS file times have them: 12:30:47.9 becomes
// 12:30:46. The time zone is carried over so that the moment does not shift.
QDateTime ToDosResolution(const QDateTime& value)
{
    if (!value.isValid())
        return {};
    const QTime t = value.time();
    return QDateTime(value.date(), QTime(t.hour(), t.minute(), t.second() - t.second() % 2), value.timeZone());
}

// The user's trash: "Trash" in the data folder of the XDG rules, never a
// folder relative to the current one.
QString UserTrashFolder()
{
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME would put the trash under whatever folder is current, so it counts
    // as not set.
    if (data.isEmpty() || !QDir::isAbsolutePath(data))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(data) + QStringLiteral("/Trash");
}

} // namespace

// --- Folders ---

QString GetExeFolder()
{
    static const QString folder = [] {
        std::error_code ec;
        // This link names the running binary whatever the current folder or the command that
        // started it. The static is initialised once, even when several threads call.
        const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        const QString file = ec ? QString() : QString::fromStdString(exe.string());
        return WithTrailingSeparator(QFileInfo(GetLongPath(file)).absolutePath());
    }();
    return folder;
}

QString GetDocumentsFolder()
{
    static const QString folder = [] {
        const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        return docs.isEmpty() ? QStringLiteral("/") : WithTrailingSeparator(docs);
    }();
    return folder;
}

QString GetDocumentsProductFolder()
{
    static const QString folder = GetDocumentsFolder() + ProductInfo::kProductFolder + QLatin1Char('/');
    return folder;
}

QString GetLocalAppDataProductFolder()
{
    static const QString folder = [] {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        const QString base = data.isEmpty() ? QStringLiteral("/") : WithTrailingSeparator(data);
        return base + ProductInfo::kMakerFolder + QLatin1Char('/') + ProductInfo::kProductFolder + QLatin1Char('/');
    }();
    return folder;
}

QString GetTemplatesFolder()
{
    return GetExeFolder() + QStringLiteral("Templates/");
}

// --- Path rules ---

QString GetLongPath(const QString& path)
{
    if (path.isEmpty())
        return path;
    // canonicalFilePath resolves links and "..", but is empty for a path that does not exist. Such
    // a path comes back untouched, so the result need not be canonical.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

bool IsAbsolutePath(const QString& path)
{
    if (path.indexOf(QLatin1String(":\\")) == 1 || path.indexOf(QLatin1String(":/")) == 1)
        return true;
    return path.startsWith(QLatin1String("\\\\")) || path.startsWith(QLatin1Char('/'));
}

QString MakeAbsolutePath(const QString& path, const QString& baseFolder)
{
    if (path.isEmpty())
        return QString();
    if (IsAbsolutePath(path))
        return path;
    return FixDrivePath(baseFolder) + path;
}

QString FixDrivePath(const QString& path)
{
    // An empty folder text names no folder; a separator alone would be the root.
    if (path.isEmpty())
        return path;
    // The lookbehind keeps the drive out of the match, so "C:\\temp" becomes "C:\temp\". The
    // leading pair in "\\server" has no drive before it and stays.
    static const QRegularExpression kDriveRun(QStringLiteral("(?<=^[A-Za-z]\\:)\\\\{2,}"));
    QString result = path;
    result.replace(kDriveRun, QStringLiteral("\\"));
    return WithTrailingSeparator(result);
}

int GetPathDriveType(const QString& path)
{
    if (path.startsWith(QLatin1String("\\\\")))
        return dtRemote;
    if (path.startsWith(QLatin1Char('/'))) {
        const QStorageInfo storage(path);
        if (!storage.isValid())
            return dtNoRootDir;
        // Only the types listed here are told apart. Any other valid file system, that of a USB
        // stick included, answers dtFixed, and dtRemovable is never returned.
        const QByteArray type = storage.fileSystemType();
        if (type.startsWith("nfs") || type == "cifs" || type == "smb3" || type.startsWith("fuse.sshfs"))
            return dtRemote;
        if (type == "tmpfs" || type == "ramfs")
            return dtRamDisk;
        if (type == "iso9660" || type == "udf")
            return dtCdRom;
        return dtFixed;
    }
    if (path.size() < 2 || path.at(1) != QLatin1Char(':'))
        return dtUnknown;
    // A drive letter has no root on this platform.
    return dtNoRootDir;
}

QString GetVolumeName(const QString& path)
{
    if (path.startsWith(QLatin1String("\\\\"))) {
        const QString rest = path.mid(2);
        qsizetype seen = 0;
        for (qsizetype i = 0; i < rest.size(); ++i) {
            // The second backslash ends the share name: "\\server\share\dir" gives "server\share".
            // With fewer backslashes the whole remainder is the name.
            if (rest.at(i) == QLatin1Char('\\') && ++seen == 2)
                return rest.left(i);
        }
        return rest;
    }
    if (path.startsWith(QLatin1Char('/'))) {
        const QStorageInfo storage(path);
        return storage.isValid() ? storage.name() : QString();
    }
    return QString(); // drive letters have no volume here
}

QString PathToFileURL(const QString& path)
{
    QString converted = path;
    converted.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (converted.startsWith(QLatin1Char('/')))
        return QStringLiteral("file://") + converted;
    return QStringLiteral("file:///") + converted;
}

bool IsBitSet(int bitIndex, std::uint32_t value)
{
    // Shifting a 32-bit value by a negative count or by 32 and more is undefined in C++, so such
    // bits count as not set.
    if (bitIndex < 0 || bitIndex > 31)
        return false;
    return (value >> bitIndex) & 1u;
}

QString SanitizeFileName(const QString& text)
{
    static const QString kForbidden = QStringLiteral("\"#*/:<>?\\|");
    QString result = text;
    for (QChar& c : result) {
        if (kForbidden.contains(c))
            c = QLatin1Char('_');
    }
    // Replacement is one for one, so "a/b:c" gives "a_b_c". This cut counts UTF-16 units, not
    // bytes; SafeFileName is the routine that keeps to the byte limit.
    return result.left(260);
}

namespace {

// SanitizeFileName's replacements, with control characters replaced too.
QString PlainNameChars(const QString& text)
{
    QString result = SanitizeFileName(text);
    for (QChar& c : result)
        if (c.unicode() < 32 || c.unicode() == 127)
            c = QLatin1Char('_');
    return result;
}

// Cuts whole characters off the end until the UTF-8 text fits in the bytes.
void CutToBytes(QString& text, qsizetype bytes)
{
    // A character outside the basic plane takes two UTF-16 units. Dropping only the low one would
    // leave half a character, which has no valid UTF-8 form.
    while (!text.isEmpty() && text.toUtf8().size() > bytes)
        text.chop(text.size() >= 2 && text.at(text.size() - 1).isLowSurrogate() ? 2 : 1);
}

} // namespace

QString SafeFileName(const QString& text, const QString& suffix)
{
    QString base = PlainNameChars(text);
    QString tail = PlainNameChars(suffix);
    const QString whole = base + tail;
    // The dots are counted over text and suffix together, because "." with the suffix "." would
    // form "..", the parent folder; it becomes "_..". An empty name becomes "_".
    if (whole.isEmpty() || whole.count(QLatin1Char('.')) == whole.size())
        base.prepend(QLatin1Char('_'));
    // File systems count bytes: the suffix stays whole, the base gives way.
    constexpr qsizetype kMaxNameBytes = 255;
    // The suffix may take 254 bytes at most, which leaves the base at least one. With ".pdf" the
    // base may fill 251 bytes, or 125 letters of two bytes each.
    CutToBytes(tail, kMaxNameBytes - 1);
    CutToBytes(base, kMaxNameBytes - tail.toUtf8().size());
    return base + tail;
}

// --- File tests ---

namespace {

// $XDG_RUNTIME_DIR when it is this user's own private folder.
QString PrivateTempBase()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat st {};
    // lstat does not follow links, so a symbolic link fails the folder test. Group and others must
    // have no rights at all: mode 0700 passes, 0750 falls back to the temporary folder.
    if (!runtime.isEmpty() && ::lstat(runtime.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == ::geteuid() && (st.st_mode & 077) == 0)
        return QFile::decodeName(runtime);
    return QDir::tempPath();
}

} // namespace

QString DeviceErrorReason(const QIODevice& device, int savedErrno)
{
    const QString own = device.errorString();
    if (!own.isEmpty() && own != QLatin1String("Unknown error"))
        return own;
    if (savedErrno != 0)
        return QString::fromLocal8Bit(std::strerror(savedErrno));
    return own;
}

QString PrivateTempFolder()
{
    // Destroyed (and so removed) at the program's end.
    static std::unique_ptr<QTemporaryDir> folder;
    static QMutex lock;
    QMutexLocker guard(&lock);
    // This also covers a folder deleted while the program runs and an earlier failed attempt. The
    // replacement has another name, so callers should ask again and not keep the path. The lock
    // stops two threads from making one each.
    if (!folder || !folder->isValid() || !QFileInfo(folder->path()).isDir()) {
        folder = std::make_unique<QTemporaryDir>(PrivateTempBase() + QStringLiteral("/inkvault-XXXXXX"));
        if (!folder->isValid())
            return {};
    }
    return folder->path() + QLatin1Char('/');
}

bool SafeFileExists(const QString& path)
{
    // The test follows symbolic links: a link to a file counts, a dangling one does not.
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

bool IsSameFile(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    struct stat first {};
    struct stat second {};
    if (::stat(QFile::encodeName(a).constData(), &first) != 0 ||
        ::stat(QFile::encodeName(b).constData(), &second) != 0)
        return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool SafeFileExistsMsg(const QString& path, QString& errorText)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        if (!S_ISDIR(st.st_mode))
            return true;
        // stat succeeded here, so errno holds no reason; the folder case supplies its own. The
        // error text is written only when the answer is false.
        errorText = QString::fromLocal8Bit(std::strerror(EISDIR));
        return false;
    }
    errorText = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

bool SafeDirectoryExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

std::int64_t GetFileSize64(const QString& path)
{
    const QFileInfo info(path);
    // -1 marks a missing file, so that 0 can stand for an empty one; a folder also answers 0.
    if (!info.exists())
        return -1;
    return info.isDir() ? 0 : info.size();
}

std::int32_t GetFileSize32(const QString& path)
{
    const std::int64_t size = GetFileSize64(path);
    if (size < 0)
        return -1;
    // Keeps the low 32 bits: 3 GiB answers -1073741824 and 4 GiB plus 5 bytes answers 5. Use
    // GetFileSize64 where files can reach 2 GiB.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(size & 0xFFFFFFFFu));
}

QDateTime GetFileModifiedDate(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return {};
    return ToDosResolution(info.lastModified());
}

QDateTime GetFileCreatedDate(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return {};
    const QDateTime born = info.birthTime();
    // Not every file system records a birth time. The metadata change time then stands in, and a
    // later chmod moves it.
    return ToDosResolution(born.isValid() ? born : info.metadataChangeTime());
}

// --- File operations ---

bool IsFileReadOnly(const QString& path)
{
    // The owner's write bit plays the part of the read-only attribute; it is
    // read from the mode so the answer is the same for every user, root too.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return (st.st_mode & S_IWUSR) == 0;
}

void RenameFileOrFail(const QString& source, const QString& destination)
{
    const QString renameError = QStringLiteral("cannot rename file: <%s> to <%s>. %s");
    std::error_code ec;
    if (SafeFileExists(destination)) {
        // rename(2) asks for write permission on the folder, not on the file it replaces, so a
        // read-only destination must be refused here.
        if (IsFileReadOnly(destination))
            throw EAppError(FormatMessageTemplate(SharedText("IDS_11"), {destination}));
        // rename(2) replaces the destination in one step: it holds either its
        // old or its new content, never nothing.
        if (!MoveFile(source, destination, ec))
            throw EAppError(FormatMessageTemplate(renameError, {source, destination, SystemErrorText(ec)}));
        return;
    }
    // Tested first to give the localised message. When a destination exists, a missing source is
    // reported with the system's text from MoveFile instead.
    if (!QFileInfo::exists(source))
        throw EAppError(FormatMessageTemplate(SharedText("IDS_12"), {source}));
    if (!MoveFile(source, destination, ec))
        throw EAppError(FormatMessageTemplate(renameError, {source, destination, SystemErrorText(ec)}));
}

bool CopyFileOrFail(const QString& source, const QString& destination)
{
    std::error_code ec;
    const fs::path staging = ToPath(destination + QStringLiteral(".~copy"));
    // isFile is false for a missing source and for a folder alike, so both are reported as "no
    // such file".
    if (QFileInfo(source).isFile()) {
        fs::copy_file(ToPath(source), staging, fs::copy_options::overwrite_existing, ec);
        if (!ec)
            fs::rename(staging, ToPath(destination), ec);
    } else {
        ec = std::make_error_code(std::errc::no_such_file_or_directory);
    }
    if (!ec)
        return true;
    std::error_code ignored;
    fs::remove(staging, ignored);
    ShowErrorDialog(FormatMessageTemplate(QStringLiteral("cannot copy <%s> to <%s>. %s"),
                                          {source, destination, SystemErrorText(ec)}));
    return false;
}

bool DeleteToRecycleBin(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo source(path);
    // exists follows links, so a dangling link needs the second test to be accepted.
    if (!source.exists() && !source.isSymLink())
        return false;
    const QString trash = UserTrashFolder();
    const QString files = trash + QStringLiteral("/files/");
    const QString info = trash + QStringLiteral("/info/");
    const bool fresh = !QFileInfo::exists(trash);
    std::error_code ec;
    fs::create_directories(ToPath(files), ec);
    if (!ec)
        fs::create_directories(ToPath(info), ec);
    if (ec)
        return false;
    // Only a trash folder made just now is closed to other users; an existing one keeps its mode.
    if (fresh)
        fs::permissions(ToPath(trash), fs::perms::owner_all, fs::perm_options::replace, ec);

    // Unlike the canonical path, the absolute path keeps a final symbolic link, so the record
    // names the link and not what it points to.
    const QString absolute = source.absoluteFilePath();
    // Desktops read this record to restore the file. The path is percent-encoded with its slashes
    // kept, so "/a b" becomes "/a%20b"; the local time is cut to 19 characters,
    // yyyy-MM-ddTHH:mm:ss.
    const QByteArray record = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(absolute, "/")
                              + "\nDeletionDate="
                              + QDateTime::currentDateTime().toString(Qt::ISODate).left(19).toUtf8() + "\n";
    // The names tried are "a.txt", "a.txt.2" and so on up to "a.txt.999"; then the call gives up.
    for (int n = 1; n < 1000; ++n) {
        const QString name = n == 1 ? source.fileName() : QStringLiteral("%1.%2").arg(source.fileName()).arg(n);
        // The record is made first and exclusively: it reserves the name.
        const QByteArray recordPath = QFile::encodeName(info + name + QStringLiteral(".trashinfo"));
        const int fd = ::open(recordPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            // A taken name only means trying the next number. Other errors, such as a missing
            // permission, would come back for every name, so they end the attempt.
            if (errno == EEXIST)
                continue;
            return false;
        }
        const bool written = ::write(fd, record.constData(), record.size()) == record.size();
        ::close(fd);
        const QString target = files + name;
        std::error_code probe;
        // symlink_status counts a dangling link as taken too. A file lying there without a record
        // is not overwritten: the new record is withdrawn and the next number tried.
        if (written && !fs::exists(fs::symlink_status(ToPath(target), probe))) {
            // If the move fails, the record must go as well, or the trash would list a file that
            // never left its place.
            if (MoveFile(absolute, target, ec))
                return true;
            ::unlink(recordPath.constData());
            return false;
        }
        ::unlink(recordPath.constData());
        if (!written)
            return false;
    }
    return false;
}

void DeleteFolderContents(const QString& folder)
{
    // QDir takes an empty path as the current folder, whose contents would then be removed.
    if (folder.isEmpty())
        return;
    const QDir dir(folder);
    if (!dir.exists())
        return;
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        std::error_code ec;
        // isDir follows links, so a link to a folder is sorted out here and only the link is
        // removed. Errors are dropped entry by entry, so one stubborn item does not stop the rest.
        if (entry.isDir() && !entry.isSymLink())
            fs::remove_all(ToPath(entry.absoluteFilePath()), ec);
        else
            fs::remove(ToPath(entry.absoluteFilePath()), ec);
    }
}

void MakeFileWritable(const QString& path)
{
    if (!SafeFileExists(path) || !IsFileReadOnly(path))
        return;
    std::error_code ec;
    // Adds the owner's write bit and leaves the others alone: 0444 becomes 0644.
    fs::permissions(ToPath(path), fs::perms::owner_write, fs::perm_options::add, ec);
    if (ec)
        ShowErrorDialog(
            FormatMessageTemplate(QStringLiteral("cannot make file writable <%s>. %s"), {path, SystemErrorText(ec)}));
}

QUrl DesktopOpenTarget(const QString& fileOrAddress)
{
    const QString text = fileOrAddress.trimmed();
    static const QRegularExpression kScheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    const QRegularExpressionMatch scheme = kScheme.match(text);
    // A one-letter "scheme" is a drive letter, not an address.
    if (scheme.hasMatch() && scheme.captured(1).size() > 1) {
        const QString name = scheme.captured(1).toLower();
        if (name == QLatin1String("http") || name == QLatin1String("https") || name == QLatin1String("mailto")) {
            // Strict mode rejects an address with a raw space, for example, where the default mode
            // would repair it.
            const QUrl url(text, QUrl::StrictMode);
            return url.isValid() ? url : QUrl();
        }
        // Other schemes are refused before the disk is looked at, so an existing file
        // "notes:1.txt" is accepted only as a path such as "./notes:1.txt".
        if (name != QLatin1String("file"))
            return {};
    }
    const QString localPath = text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)
                                  ? QUrl(text).toLocalFile() : text;
    const QFileInfo info(localPath);
    if (localPath.isEmpty() || !info.exists())
        return {};
    // On a folder the execute bit means permission to enter, so folders skip this test. A file
    // that carries it, or a launcher, could start a program when opened.
    if (!info.isDir()) {
        if (info.isExecutable() || info.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0)
            return {};
    }
    return QUrl::fromLocalFile(info.absoluteFilePath());
}

QUrl WebLinkTarget(const QString& address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // The host test refuses addresses such as "http:page", which name no server.
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    return url;
}

bool IsWebAddress(const QString& address)
{
    return WebLinkTarget(address).isValid();
}

QUrl MediaLinkTarget(const QString& path)
{
    const QUrl url = DesktopOpenTarget(path);
    // DesktopOpenTarget also accepts web and mail addresses; these are filtered out here.
    return url.isLocalFile() ? url : QUrl();
}

bool OpenDocument(const QString& fileOrAddress)
{
    if (fileOrAddress.isEmpty())
        return false;
    const QUrl target = DesktopOpenTarget(fileOrAddress);
    if (!target.isValid() || target.isEmpty()) {
        LogMessage(QStringLiteral("OpenDocument: refused <%1>").arg(fileOrAddress), false, kLogError, CurrentLogLevel());
        return false;
    }
    return QDesktopServices::openUrl(target);
}

bool ShellExecuteFile(const QString& file, const QString& parameters,
                      const QString& /*workingFolder*/, int /*showCommand*/, bool /*runAsAdministrator*/)
{
    if (!parameters.isEmpty()) {
        LogMessage(QStringLiteral("ShellExecuteFile: refused <%1> with parameters").arg(file), false, kLogError, CurrentLogLevel());
        return false;
    }
    return OpenDocument(file);
}

void ExecuteAndWait(const QString& commandLine, bool wait)
{
    // Double quotes group words: viewer "/tmp/a b.txt" gives the program and one argument. A blank
    // line has no parts and starts nothing.
    QStringList parts = QProcess::splitCommand(commandLine);
    if (parts.isEmpty())
        return;
    const QString program = parts.takeFirst();
    if (!wait) {
        QProcess::startDetached(program, parts);
        return;
    }
    QProcess process;
    process.start(program, parts);
    // -1 lifts the default limit of 30 seconds. The calling thread is blocked until the program
    // ends, so on the graphical thread the windows stand still meanwhile.
    if (process.waitForStarted())
        process.waitForFinished(-1);
}
