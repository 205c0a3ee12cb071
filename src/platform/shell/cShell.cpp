/*
 * Gives a shell-like view of the file system: folders, item ID lists, attributes, icons and file
 * operations. An ID list is a byte string naming the steps from a folder to an item; a
 * TShellFolder turns it into a path and back, and the lists TShell builds from paths start at the
 * desktop, which is "/". The predicates all go through HasAttribute to FileAttributes, which asks
 * the disk anew each time. Copy, move, delete and rename report each item to a TOperationRun,
 * whose progress display, like confirmation and trash, comes from the callbacks set with
 * SetShellHost.
 */
#include "platform/shell/cShell.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>
#include <QtEndian>

#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// An item is a 16-bit little-endian count followed by the name in UTF-8, and the count includes
// its own two bytes. A count of zero ends the list: "ab" is 04 00 61 62 00 00.
constexpr int kCountSize = 2;
// The largest value the 16-bit count can hold, which leaves 65533 bytes for a name.
constexpr int kMaxItemSize = 0xFFFF;
// The longest name the parser takes.
constexpr qsizetype kMaxParseName = 254;

// Starts with default callbacks, so each one that is used must be tested for being set first.
TShellHost& Host()
{
    static TShellHost host;
    return host;
}

fs::path ToPath(const QString& path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

quint16 ItemCount(const QByteArray& bytes, qsizetype at)
{
    // Too few bytes left for a count reads as zero, which callers treat like the terminator; a
    // list cut short therefore ends cleanly.
    if (at + kCountSize > bytes.size())
        return 0;
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

// Bytes of the items before the terminator, stopping at a damaged count.
qsizetype ItemBytes(const QByteArray& bytes)
{
    qsizetype at = 0;
    for (;;) {
        const quint16 count = ItemCount(bytes, at);
        // A count below 2 is the terminator or damage, and accepting 0 would loop forever. A count
        // that runs past the end is refused too, so callers may read every item before the
        // returned offset without further checks.
        if (count < kCountSize || at + count > bytes.size())
            return at;
        at += count;
    }
}

QByteArray Terminator()
{
    return QByteArray(kCountSize, '\0');
}

QString JoinPath(const QString& folder, const QStringList& names)
{
    // No names means the folder itself, without a slash added. The test below keeps "/" from
    // becoming "//name".
    if (names.isEmpty())
        return folder;
    return (folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/')) + names.join(QLatin1Char('/'));
}

bool Exists(const QString& path)
{
    std::error_code ec;
    // symlink_status looks at the link and not its target, so a dangling link exists here and can
    // still be renamed or deleted.
    return fs::exists(fs::symlink_status(ToPath(path), ec));
}

bool IsArchiveName(const QString& name)
{
    // Only the last extension counts: "a.tar" is an archive name, "a.tar.gz" is not.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QString extension = name.mid(dot);
    for (const char* archive : {".zip", ".tar", ".rar"})
        if (extension.compare(QLatin1String(archive), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Stops at the first real directory found. A folder that cannot be read counts as having none, and
// links to directories are left out to match FileAttributes.
bool HasSubDirectory(const QString& path)
{
    std::error_code ec;
    for (fs::directory_iterator it(ToPath(path), fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        std::error_code statusError;
        if (it->is_directory(statusError) && !it->is_symlink(statusError))
            return true;
    }
    return false;
}

// The attributes of one item of the file system. Symbolic links are the
// desktop's shortcuts: never folders, so walks do not follow them round in
// circles. Archives are shown as folders that are also files, as the desktop
// shows compressed folders.
std::uint32_t FileAttributes(const QString& path)
{
    const QFileInfo info(path);
    // QFileInfo::exists follows links, so a dangling link needs the second test to get any
    // attributes.
    if (!info.exists() && !info.isSymLink())
        return 0;
    std::uint32_t attributes = SFGAO_FILESYSTEM;
    if (info.fileName().startsWith(QLatin1Char('.')))
        attributes |= SFGAO_HIDDEN;
    const QString parent = info.absolutePath();
    // Renaming changes the parent's entries, so write access to the parent decides and not that of
    // the item. The root has no parent entry to change.
    if (path != QLatin1String("/") && ::access(QFile::encodeName(parent).constData(), W_OK) == 0)
        attributes |= SFGAO_CANRENAME;
    // Must come before the isDir test, which follows links and would report a link to a directory
    // as a folder. isFile follows as well, so only a link that leads to a regular file gets the
    // stream flag.
    if (info.isSymLink())
        return attributes | SFGAO_LINK | (info.isFile() ? SFGAO_STREAM : 0);
    if (info.isDir()) {
        attributes |= SFGAO_FOLDER | SFGAO_FILESYSANCESTOR;
        if (HasSubDirectory(path))
            attributes |= SFGAO_HASSUBFOLDER;
        return attributes;
    }
    attributes |= SFGAO_STREAM;
    // SFGAO_FOLDER together with SFGAO_STREAM arises only here; IsFolder and IsCompressedFolder
    // rely on that pair to tell archives from directories.
    if (IsArchiveName(info.fileName()))
        attributes |= SFGAO_FOLDER | SFGAO_BROWSABLE;
    return attributes;
}

// The icons of the system image list by name; an index stays valid for the process.
QStringList& ImageNames()
{
    static QStringList names;
    return names;
}

// Names are only ever appended, never removed or reordered; that is what keeps indexes handed out
// earlier valid.
int ImageIndex(const QString& iconName)
{
    QStringList& names = ImageNames();
    qsizetype index = names.indexOf(iconName);
    if (index < 0) {
        names.append(iconName);
        index = names.size() - 1;
    }
    return static_cast<int>(index);
}

QString IconNameOf(const QString& path, bool open)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        return open ? QStringLiteral("folder-open") : QStringLiteral("folder");
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
    return type.iconName();
}

// --- File operations ---

class TOperationRun {
public:
    // Without a startProgress callback, or when it returns null, the run simply counts on and
    // cannot be cancelled.
    TOperationRun(QObject* owner, TShellFileOperation operation, int total)
        : mTotal(total)
    {
        if (Host().startProgress)
            mProgress = Host().startProgress(owner, operation, total);
    }

    // Records one item; false when the user cancelled.
    bool Done(bool succeeded, const QString& name)
    {
        // The item is counted before Step is called, so the display sees 1 of 3 after the first. A
        // failed item spoils the result but does not end the run; only a false from Step does.
        ++mDone;
        mAllSucceeded = mAllSucceeded && succeeded;
        if (mProgress && !mProgress->Step(mDone, mTotal, name)) {
            mCancelled = true;
            return false;
        }
        return true;
    }

    // A cancel on the last item also makes the result false, even though every item was handled.
    bool Result() const { return mAllSucceeded && !mCancelled; }

private:
    std::unique_ptr<TShellProgress> mProgress;
    int mTotal;
    int mDone = 0;
    bool mAllSucceeded = true;
    bool mCancelled = false;
};

// Never overwrites or merges: any existing target, even a dangling link, is a failure. Folders are
// copied with their contents, and links are copied as links.
bool CopyItem(const fs::path& source, const fs::path& target)
{
    std::error_code ec;
    if (fs::exists(fs::symlink_status(target, ec)))
        return false;
    fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    return !ec;
}

bool MoveItem(const fs::path& source, const fs::path& target)
{
    std::error_code ec;
    // rename would silently replace an existing file, so the target is checked first.
    if (fs::exists(fs::symlink_status(target, ec)))
        return false;
    fs::rename(source, target, ec);
    if (!ec)
        return true;
    // Only a move between file systems is worth a copy; any other error, such as missing rights,
    // is final.
    if (ec != std::errc::cross_device_link)
        return false;
    // Another file system: copy, and remove the source only once the copy is whole.
    if (!CopyItem(source, target)) {
        std::error_code ignored;
        // Clears what the broken copy left behind. The target did not exist when checked above, so
        // the remains are taken to be this copy's own.
        fs::remove_all(target, ignored);
        return false;
    }
    fs::remove_all(source, ec);
    // False when the source could not be fully removed, although the copy at the target is
    // complete.
    return !ec;
}

// Shared loop of CopyFiles and MoveFiles; transfer does the work for one item. The destination is
// created with its missing parents, and nothing is transferred when that fails.
bool IntoFolder(QObject* owner, const QStringList& files, const QString& destFolder, TShellFileOperation operation,
                bool (*transfer)(const fs::path&, const fs::path&))
{
    if (files.isEmpty() || destFolder.isEmpty())
        return false;
    std::error_code ec;
    const fs::path dest = ToPath(destFolder);
    fs::create_directories(dest, ec);
    if (ec || !fs::is_directory(dest, ec))
        return false;
    TOperationRun run(owner, operation, static_cast<int>(files.size()));
    for (const QString& file : files) {
        const QFileInfo info(file);
        // A path ending in a slash has an empty file name and counts as failed. The link test lets
        // dangling links be transferred too.
        const bool done = !info.fileName().isEmpty() && (info.exists() || info.isSymLink())
                          && transfer(ToPath(info.absoluteFilePath()), dest / ToPath(info.fileName()));
        if (!run.Done(done, info.fileName()))
            break;
    }
    return run.Result();
}

} // namespace

// --- TItemIDList ---

TItemIDList TItemIDList::FromNames(const QStringList& names)
{
    QByteArray bytes;
    for (const QString& name : names) {
        const QByteArray utf8 = name.toUtf8();
        // One name that does not fit spoils the whole list, since leaving it out would make the
        // list point to another item.
        if (utf8.size() + kCountSize > kMaxItemSize)
            return {};
        char count[kCountSize];
        qToLittleEndian<quint16>(static_cast<quint16>(utf8.size() + kCountSize), count);
        bytes.append(count, kCountSize).append(utf8);
    }
    // No names give a list holding only the terminator, which stands for the folder itself and
    // differs from a nil list.
    return TItemIDList(bytes + Terminator());
}

QStringList TItemIDList::Names() const
{
    QStringList names;
    // ItemBytes has already checked every count up to this offset, so the loop can neither read
    // past the end nor stand still.
    const qsizetype end = ItemBytes(mBytes);
    for (qsizetype at = 0; at < end;) {
        const quint16 count = ItemCount(mBytes, at);
        names.append(QString::fromUtf8(mBytes.constData() + at + kCountSize, count - kCountSize));
        at += count;
    }
    return names;
}

// --- TShellFolder ---

TShellFolder::TShellFolder(QString path)
    : mPath(QDir::cleanPath(path.isEmpty() ? QStringLiteral("/") : path))
{
}

QList<TItemIDList> TShellFolder::EnumObjects(bool includeHidden) const
{
    // QDir::System adds what QDir leaves out by default, such as dangling links, sockets and
    // pipes.
    QDir::Filters filters = QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot;
    if (includeHidden)
        filters |= QDir::Hidden;
    QList<TItemIDList> items;
    for (const QString& name : QDir(mPath).entryList(filters, QDir::Name))
        items.append(TItemIDList::FromNames({name}));
    return items;
}

QString TShellFolder::PathOf(const TItemIDList& relative) const
{
    // Nil gives an empty path, while a list with only a terminator gives this folder's own path.
    if (relative.IsNil())
        return {};
    return JoinPath(mPath, relative.Names());
}

std::uint32_t TShellFolder::GetAttributesOf(const TItemIDList& relative, std::uint32_t mask) const
{
    if (relative.IsNil())
        return 0;
    // The mask is applied to the finished result, so asking for a single flag costs as much as
    // asking for all, including the look for subdirectories.
    return FileAttributes(PathOf(relative)) & mask;
}

TItemIDList TShellFolder::ParseDisplayName(const QString& name) const
{
    if (name.isEmpty() || name.size() > kMaxParseName)
        return {};
    // cleanPath resolves ".." as text, before the test below decides whether the result still lies
    // under this folder.
    const QString full = QDir::cleanPath(QDir::isAbsolutePath(name) ? name : JoinPath(mPath, {name}));
    // The closing slash keeps a sibling out: for "/home/a" the base is "/home/a/", which
    // "/home/ab" does not start with.
    const QString base = mPath == QLatin1String("/") ? mPath : mPath + QLatin1Char('/');
    if (full != mPath && !full.startsWith(base))
        return {};
    if (!Exists(full))
        return {};
    // In "/home", the name "docs/x" becomes "/home/docs/x", and cutting 6 characters leaves the
    // items "docs" and "x". For the folder itself nothing is left, which gives a list with only
    // the terminator.
    return TItemIDList::FromNames(full.mid(base.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts));
}

std::shared_ptr<TShellFolder> TShellFolder::BindToObject(const TItemIDList& relative) const
{
    const QString path = PathOf(relative);
    const QFileInfo info(path);
    // isDir decides here, not the attributes: an archive gives null despite its folder flag, while
    // a link to a directory can be opened.
    if (path.isEmpty() || !info.isDir())
        return nullptr;
    return std::make_shared<TShellFolder>(path);
}

// --- TShell ---

void SetShellHost(TShellHost host)
{
    // Replaces all callbacks at once; those left unset in the new host are gone.
    Host() = std::move(host);
}

const PShellFolder& TShell::Desktop()
{
    static const PShellFolder desktop = std::make_shared<TShellFolder>(QStringLiteral("/"));
    return desktop;
}

QString TShell::GetDisplayName(const PShellFolder& shellFolder, const TItemIDList& pidl, bool forParsing)
{
    if (!shellFolder || pidl.IsNil())
        return {};
    const QString path = shellFolder->PathOf(pidl);
    if (forParsing)
        return path;
    // The short name is the last item. A list without items means the folder itself, so its own
    // name is taken from the path, or "/" for the root.
    const QStringList names = pidl.Names();
    if (!names.isEmpty())
        return names.last();
    return path == QLatin1String("/") ? path : QFileInfo(path).fileName();
}

void TShell::ParseDisplayName(const PShellFolder& shellFolder, const QString& pName, TItemIDList& pidl)
{
    pidl = shellFolder ? shellFolder->ParseDisplayName(pName) : TItemIDList();
}

int TShell::GetShellImage(const TItemIDList& pidl, bool /*large*/, bool open)
{
    // The list is read from the desktop, so it must be a full one and not relative to some other
    // folder.
    const QString path = Desktop()->PathOf(pidl);
    if (path.isEmpty() || !Exists(path))
        return -1;
    return ImageIndex(IconNameOf(path, open));
}

QString TShell::ShellImageName(int index)
{
    const QStringList& names = ImageNames();
    return index >= 0 && index < names.size() ? names.at(index) : QString();
}

QIcon TShell::ShellImageIcon(int index, bool large)
{
    const QString name = ShellImageName(index);
    if (name.isEmpty())
        return {};
    // The inner lookup is the fallback for a theme that lacks the icon; when both are missing the
    // icon is null and is returned as it is.
    QIcon icon = QIcon::fromTheme(name, QIcon::fromTheme(QStringLiteral("text-x-generic")));
    if (icon.isNull())
        return icon;
    const int side = large ? 32 : 16;
    QIcon sized;
    // The result holds just this one pixmap, so asking it for a larger size does not bring in
    // other sizes of the theme.
    sized.addPixmap(icon.pixmap(side, side));
    return sized;
}

TItemIDList TShell::NextPIDL(const TItemIDList& idList)
{
    const quint16 count = ItemCount(idList.Bytes(), 0);
    // At the terminator the count is 0, so stepping through a list ends with a default-constructed
    // one.
    if (idList.IsNil() || count < kCountSize || count > idList.Bytes().size())
        return {};
    return TItemIDList(idList.Bytes().mid(count));
}

int TShell::GetPIDLSize(const TItemIDList& idList)
{
    if (idList.IsNil())
        return 0;
    // Bytes up to and including the terminator, without anything behind it: 6 for a list with the
    // single item "ab".
    return static_cast<int>(ItemBytes(idList.Bytes())) + kCountSize;
}

TItemIDList TShell::CreatePIDL(int size)
{
    if (size < 0)
        return {};
    // All zero bytes, so the first count already reads as the terminator and the list has no
    // items.
    return TItemIDList(QByteArray(size, '\0'));
}

TItemIDList TShell::CopyPIDL(const TItemIDList& idList)
{
    if (idList.IsNil())
        return {};
    // Copies only the sound items and closes them with a new terminator, so a damaged tail is not
    // carried over.
    return TItemIDList(idList.Bytes().left(ItemBytes(idList.Bytes())) + Terminator());
}

void TShell::DisposePIDL(TItemIDList& idList)
{
    idList = TItemIDList();
}

TItemIDList TShell::ConcatPIDLs(const TItemIDList& idList1, const TItemIDList& idList2)
{
    // The first list's terminator has to go, or reading would stop there and never reach the
    // second. A nil list adds nothing; two of them give a list with only the terminator.
    QByteArray bytes = idList1.IsNil() ? QByteArray() : idList1.Bytes().left(ItemBytes(idList1.Bytes()));
    if (!idList2.IsNil())
        bytes.append(idList2.Bytes().left(ItemBytes(idList2.Bytes())));
    return TItemIDList(bytes + Terminator());
}

bool TShell::IsSubPIDL(const TItemIDList& pSubPIDL, const TItemIDList& pParentPIDL)
{
    if (pSubPIDL.IsNil() || pParentPIDL.IsNil())
        return false;
    if (pSubPIDL.Names() == pParentPIDL.Names())
        return true;
    // A byte prefix can match only whole items, because each name is preceded by its length: "ab"
    // starts with count 4 and "abc" with 5. A parent without items contains every list, and equal
    // lists count as contained.
    return pSubPIDL.Bytes().startsWith(pParentPIDL.Bytes().left(ItemBytes(pParentPIDL.Bytes())));
}

TItemIDList TShell::GetPIDLFromPath(const QString& pPath)
{
    if (pPath == QLatin1String("/"))
        return TItemIDList::FromNames({});
    return Desktop()->ParseDisplayName(pPath);
}

// Null when the path cannot be parsed from the desktop (missing or longer than 254 characters) or
// is no directory.
PShellFolder TShell::GetShellFolderFromPath(const QString& pPath)
{
    const TItemIDList pidl = GetPIDLFromPath(pPath);
    if (pidl.IsNil())
        return nullptr;
    return Desktop()->BindToObject(pidl);
}

bool TShell::HasAttribute(const PShellFolder& shellFolder, const TItemIDList& id, std::uint32_t flag)
{
    // A null folder or nil list has no attributes. With several bits in flag, one of them being
    // set is enough.
    return shellFolder && (shellFolder->GetAttributesOf(id, flag) & flag) != 0;
}

bool TShell::IsFolder(const PShellFolder& shellFolder, const TItemIDList& id)
{
    // Archives that the desktop shows as folders are files to our walks; the
    // extension is compared without regard to case ("backup.ZIP" too).
    if (HasAttribute(shellFolder, id, SFGAO_STREAM) && IsArchiveName(GetDisplayName(shellFolder, id, true)))
        return false;
    return HasAttribute(shellFolder, id, SFGAO_FOLDER);
}

bool TShell::IsHidden(const PShellFolder& shellFolder, const TItemIDList& id)
{
    return HasAttribute(shellFolder, id, SFGAO_HIDDEN);
}

bool TShell::IsBrowsable(const PShellFolder& shellFolder, const TItemIDList& id)
{
    return HasAttribute(shellFolder, id, SFGAO_BROWSABLE);
}

bool TShell::IsShortCut(const PShellFolder& shellFolder, const TItemIDList& id)
{
    return HasAttribute(shellFolder, id, SFGAO_LINK);
}

bool TShell::IsCompressedFolder(const PShellFolder& shellFolder, const TItemIDList& id)
{
    // Directories lack the stream flag and plain files the folder flag, so both together mean an
    // archive.
    return HasAttribute(shellFolder, id, SFGAO_FOLDER) && HasAttribute(shellFolder, id, SFGAO_STREAM);
}

bool TShell::IsFileSystemObject(const PShellFolder& shellFolder, const TItemIDList& id)
{
    return HasAttribute(shellFolder, id, SFGAO_FILESYSTEM);
}

bool TShell::IsOrContainsFileSystemObject(const PShellFolder& shellFolder, const TItemIDList& id)
{
    return HasAttribute(shellFolder, id, SFGAO_FILESYSTEM) || HasAttribute(shellFolder, id, SFGAO_FILESYSANCESTOR);
}

bool TShell::HasSubFolder(const PShellFolder& shellFolder, const TItemIDList& id)
{
    return HasAttribute(shellFolder, id, SFGAO_HASSUBFOLDER);
}

bool TShell::CanBeRenamed(const PShellFolder& shellFolder, const TItemIDList& id)
{
    return HasAttribute(shellFolder, id, SFGAO_CANRENAME);
}

bool TShell::DeleteFiles(QObject* pParentForm, const QStringList& pFiles, bool pToBin, bool pShowConfirmation)
{
    if (pFiles.isEmpty())
        return false;
    // A missing trash callback fails the call; the files are not deleted for good instead.
    if (pToBin && !Host().moveToTrash)
        return false;
    // The question is put once for the whole list and before any progress starts. Without a
    // confirmDelete callback it is skipped.
    if (pShowConfirmation && Host().confirmDelete && !Host().confirmDelete(pParentForm, pFiles, pToBin))
        return false;
    TOperationRun run(pParentForm, TShellFileOperation::Delete, static_cast<int>(pFiles.size()));
    for (const QString& file : pFiles) {
        bool done = false;
        // remove_all reports no error for a path that is not there, so this test is what makes a
        // missing file count as failed.
        if (!file.isEmpty() && Exists(file)) {
            if (pToBin) {
                done = Host().moveToTrash(file);
            } else {
                std::error_code ec;
                // Takes a folder with all its contents; a link is removed itself and its target
                // stays.
                fs::remove_all(ToPath(file), ec);
                done = !ec;
            }
        }
        if (!run.Done(done, QFileInfo(file).fileName()))
            break;
    }
    return run.Result();
}

bool TShell::CopyFiles(QObject* pParentForm, const QStringList& pFiles, const QString& pDestFolder)
{
    return IntoFolder(pParentForm, pFiles, pDestFolder, TShellFileOperation::Copy, &CopyItem);
}

bool TShell::MoveFiles(QObject* pParentForm, const QStringList& pFiles, const QString& pDestFolder)
{
    return IntoFolder(pParentForm, pFiles, pDestFolder, TShellFileOperation::Move, &MoveItem);
}

bool TShell::RenameFile(QObject* pParentForm, const QString& pFrom, const QString& pTo)
{
    if (pFrom.isEmpty() || pTo.isEmpty() || !Exists(pFrom))
        return false;
    const QFileInfo from(pFrom);
    // A bare name stays in the folder of the source: "/a/x.txt" to "y.txt" gives "/a/y.txt". With
    // a slash it is taken as a path, so the item may also change folders.
    const QString to = pTo.contains(QLatin1Char('/')) ? pTo : from.absoluteDir().filePath(pTo);
    TOperationRun run(pParentForm, TShellFileOperation::Rename, 1);
    // MoveItem refuses an existing target, so a rename never replaces another file.
    run.Done(MoveItem(ToPath(from.absoluteFilePath()), ToPath(to)), from.fileName());
    return run.Result();
}

// Ends each name with a NUL character, the last one too. The text must be passed on with its
// length, as code that stops at the first NUL would see only the first file. An empty list gives
// an empty text.
QString TShell::FromToStringFromFileList(const QStringList& pFiles)
{
    QString text;
    for (const QString& file : pFiles)
        text += file + QChar(u'\0');
    return text;
}
