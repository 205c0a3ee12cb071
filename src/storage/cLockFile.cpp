#include "storage/cLockFile.h"

#include "platform/xml/XmlDocument.h"
#include "services/FileUtils.h"
#include "services/MessageDialogs.h"
#include "services/VersionInfo.h"
#include "services/cVellorPrefs.h"
#include "model/cRootItem.h"

#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <fcntl.h>
#include <libxml/tree.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const QString kLockInfo = QStringLiteral("lockinfo");
const QString kWritable = QStringLiteral("writable");
const QString kReadOnly = QStringLiteral("readonly");
const QString kClient = QStringLiteral("client");
const QString kPcName = QStringLiteral("pcname");
const QString kUserName = QStringLiteral("username");

// A lock file is a few lines; anything much larger is not one of ours.
constexpr qint64 kMaxLockFileSize = 1024 * 1024;

// The waits after the first and the second failed attempt to open the lock file.
constexpr int kRetryWaitsMs[] = {500, 1000};
constexpr int kOpenAttempts = 3;

QString LockText(const char* key)
{
    struct Entry { const char* key; const char* english; };
    static const Entry kTexts[] = {
        {"strLockFileOpenError",
         "The lock file of this collection is in use and could not be opened. Please try again in a moment."},
        {"strLockFileCreateError",
         "The lock file of this collection could not be created or written, so others cannot see that you "
         "have it open."},
        {"strLockFileReadError", "The lock file of this collection could not be read."},
        {"strLockFileUntrusted",
         "The lock file of this collection is a link, a special file or a file this program did not make, "
         "so it is left alone. The collection is opened read-only."},
        {"strLockOtherWritable",
         "This collection is already open for editing by user %s on computer %s. It is opened read-only."},
        {"strRemoveLck",
         "Remove the lock file? Answer Yes only when you are sure that nobody else has the collection open."},
    };
    for (const Entry& e : kTexts)
        if (qstrcmp(e.key, key) == 0)
            return LangText(QString::fromLatin1(e.key), QString::fromUtf8(e.english));
    return QString();
}

void RemoveElement(TXmlElement& element)
{
    if (xmlNode* node = element.node()) {
        xmlUnlinkNode(node);
        xmlFreeNode(node);
        element = TXmlElement();
    }
}

TXmlElement FirstChildOrNew(TXmlElement& parent, const QString& tag)
{
    TXmlElement child = parent.FirstChildElement(tag);
    return child ? child : parent.AppendChild(tag);
}

TXmlElement FindLockInfo(const TXmlDocument& document)
{
    const TXmlElement root = document.DocumentElement();
    if (!root || root.TagName() == kLockInfo)
        return root;
    return root.FindElement(kLockInfo, false);
}

// True when the open descriptor is still the file at the path: another
// instance may have deleted the lock file while this one waited for it.
bool IsFileAtPath(int fd, const QByteArray& path)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::stat(path.constData(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

QByteArray FolderOf(const QByteArray& path)
{
    return QFile::encodeName(QFileInfo(QFile::decodeName(path)).absolutePath());
}

// Every user who may write the collection's folder may take the lock file
// over once its holder is gone: a lock file this user owns gets the folder's
// group (where this user is in it) and the write bits of the folder's group
// and others, whatever the umask of its creator was.
void ShareWithFolderWriters(int fd, const struct stat& file, const QByteArray& path)
{
    struct stat folder {};
    if (file.st_uid != ::geteuid() || ::stat(FolderOf(path).constData(), &folder) != 0)
        return;
    mode_t bits = 0;
    if (folder.st_mode & S_IWGRP) {
        bits |= S_IRGRP | S_IWGRP;
        // Refused when this user is not in that group; the bits still serve
        // a shared group of the file.
        if (file.st_gid != folder.st_gid) {
            [[maybe_unused]] const int changed = ::fchown(fd, static_cast<uid_t>(-1), folder.st_gid);
        }
    }
    if (folder.st_mode & S_IWOTH)
        bits |= S_IROTH | S_IWOTH;
    const mode_t mode = file.st_mode & 07777;
    if ((mode | bits) != mode)
        ::fchmod(fd, mode | bits);
}

// True when users other than this one may add, rename or remove names in
// the lock file's folder (the shared folder the lock file exists for).
bool FolderIsShared(const QByteArray& path)
{
    struct stat folder {};
    if (::stat(FolderOf(path).constData(), &folder) != 0)
        return true;
    return folder.st_uid != ::geteuid() || (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// A regular file with one name: no FIFO or device (never blocked on), and no
// second name of a file that lives elsewhere.
bool IsPlainFile(const struct stat& st)
{
    return S_ISREG(st.st_mode) && st.st_nlink == 1;
}

// Opens the lock file for reading and writing without waiting on it and
// without following a link. A missing one is made here (O_EXCL, so a name
// others put in its place at the same moment is never taken as ours). Gives
// -1 with errno ELOOP for a link, ENODEV for a file of another kind or with a
// second name.
int OpenLockFileDescriptor(const QByteArray& path)
{
    constexpr int kFlags = O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW;
    for (int tries = 0; tries < 5; ++tries) {
        int fd = ::open(path.constData(), kFlags);
        if (fd < 0 && errno == ENOENT) {
            fd = ::open(path.constData(), kFlags | O_CREAT | O_EXCL, 0666);
            if (fd < 0 && errno == EEXIST)
                continue;
        }
        if (fd < 0)
            return -1;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !IsPlainFile(st)) {
            ::close(fd);
            errno = ENODEV;
            return -1;
        }
        return fd;
    }
    errno = EEXIST;
    return -1;
}

// True when the content may be replaced: an empty file or a lock document.
// In a folder only this user writes, any file of this user's at the path is
// taken as its lock file, a damaged one included, and rebuilt.
bool HoldsLockDocument(const QByteArray& bytes)
{
    if (bytes.trimmed().isEmpty())
        return true;
    TXmlDocument document;
    return document.LoadFromBytes(bytes) && FindLockInfo(document);
}

} // namespace

// The lock file while it is held: an open descriptor with an exclusive lock,
// which every instance of the program takes before it reads or writes.
class TLockFile::TLockStream {
public:
    explicit TLockStream(int fd) : mFd(fd) {}
    ~TLockStream() { ::close(mFd); }
    TLockStream(const TLockStream&) = delete;
    TLockStream& operator=(const TLockStream&) = delete;

    enum class TOpen { Held, Busy, Unusable, Untrusted };

    // Opens the file at the path (creating it when missing) and locks it.
    // Busy when another instance holds it; Unusable when this user cannot
    // write it; Untrusted when it is a link, no regular file, a file with a
    // second name, or (in a shared folder, or another user's) a file that
    // holds something else than a lock document: none of these is ever
    // written, and no waiting changes them.
    static std::unique_ptr<TLockStream> TryOpen(const QByteArray& path, TOpen& outcome)
    {
        outcome = TOpen::Unusable;
        // A lock file deleted and made anew by others while this one waited
        // is opened once more, so the lock is always taken on the file that
        // stands at the path.
        for (int tries = 0; tries < 5; ++tries) {
            const int fd = OpenLockFileDescriptor(path);
            if (fd < 0) {
                if (errno == ELOOP || errno == ENODEV)
                    outcome = TOpen::Untrusted;
                return nullptr;
            }
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                ::close(fd);
                outcome = TOpen::Busy;
                return nullptr;
            }
            if (IsFileAtPath(fd, path)) {
                auto stream = std::make_unique<TLockStream>(fd);
                if (!stream->MayBeRewritten(path)) {
                    outcome = TOpen::Untrusted;
                    return nullptr;
                }
                stream->ShareWithFolder(path);
                outcome = TOpen::Held;
                return stream;
            }
            ::close(fd);
        }
        outcome = TOpen::Busy;
        return nullptr;
    }

    // This user's file in a folder only this user writes is this user's lock
    // file whatever it holds; otherwise it must hold a lock document (or
    // nothing yet), so no file put or renamed there by others is overwritten.
    bool MayBeRewritten(const QByteArray& path) const
    {
        struct stat st {};
        if (::fstat(mFd, &st) != 0 || !IsPlainFile(st))
            return false;
        if (st.st_uid == ::geteuid() && !FolderIsShared(path))
            return true;
        QByteArray bytes;
        return ReadAll(bytes) && HoldsLockDocument(bytes);
    }

    // Only a lock file found fit to rewrite gets the folder's sharing bits.
    void ShareWithFolder(const QByteArray& path) const
    {
        struct stat st {};
        if (::fstat(mFd, &st) == 0)
            ShareWithFolderWriters(mFd, st, path);
    }

    // The whole content; false when it cannot be read or is too large.
    bool ReadAll(QByteArray& bytes) const
    {
        bytes.clear();
        struct stat st {};
        if (::fstat(mFd, &st) != 0 || st.st_size > kMaxLockFileSize)
            return false;
        bytes.resize(static_cast<qsizetype>(st.st_size));
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::pread(mFd, bytes.data() + done, static_cast<size_t>(bytes.size() - done), done);
            if (n < 0)
                return false;
            if (n == 0)
                break;
            done += n;
        }
        bytes.truncate(done);
        return true;
    }

    // Replaces the content.
    bool WriteAll(const QByteArray& bytes) const
    {
        if (::ftruncate(mFd, 0) != 0)
            return false;
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::pwrite(mFd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done), done);
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }

private:
    int mFd;
};

TLockClient TLockClient::Current()
{
    return TLockClient{GetComputerNameStr(), GetUserNameStr()};
}

TLockFile::TLockFile(TLockClient client) : mClient(std::move(client)) {}

TLockFile::~TLockFile() = default;

QString TLockFile::GetLockFileName(const QString& databaseFilePath)
{
    const QFileInfo info(databaseFilePath);
    QString extension = info.suffix();
    if (TRootItem* root = CurrentRoot())
        extension = root->getFileExtension();
    QString stem = databaseFilePath;
    if (!info.suffix().isEmpty())
        stem.chop(info.suffix().size() + 1);
    return stem + QLatin1Char('.') + extension + QStringLiteral("lck");
}

bool TLockFile::OpenLockStream(const QString& databaseFilePath, bool& openError, bool& untrusted)
{
    openError = false;
    untrusted = false;
    CloseLockStream();
    const QString lockName = GetLockFileName(databaseFilePath);
    const QByteArray nativeName = QFile::encodeName(lockName);
    struct stat st {};
    if (::lstat(nativeName.constData(), &st) == 0 && S_ISREG(st.st_mode) && IsFileReadOnly(lockName))
        return false;
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        TLockStream::TOpen outcome = TLockStream::TOpen::Busy;
        mFileStream = TLockStream::TryOpen(nativeName, outcome);
        if (mFileStream)
            return true;
        if (outcome == TLockStream::TOpen::Untrusted) {
            untrusted = true;
            return false;
        }
        // Not ours to write (another user's file, or no file at all): as
        // a read-only lock file, so the user is asked whether to remove it.
        if (outcome == TLockStream::TOpen::Unusable)
            return false;
        if (attempt < kOpenAttempts - 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(kRetryWaitsMs[attempt]));
    }
    openError = true;
    return false;
}

void TLockFile::CloseLockStream()
{
    mFileStream.reset();
}

bool TLockFile::ReadDocument(TXmlDocument& document)
{
    document.Clear();
    QByteArray bytes;
    if (!mFileStream->ReadAll(bytes))
        return false;
    if (bytes.trimmed().isEmpty())
        return true;
    return document.LoadFromBytes(bytes);
}

bool TLockFile::WriteDocument(const TXmlDocument& document)
{
    return mFileStream->WriteAll(document.ToBytes(true));
}

QString TLockFile::UserNameOf(const TXmlElement& client) const
{
    const QString name = client.Attribute(kUserName);
    return name.isEmpty() ? mClient.userName : name;
}

bool TLockFile::IsOwnEntry(const TXmlElement& client) const
{
    return client.Attribute(kPcName) == mClient.pcName && UserNameOf(client) == mClient.userName;
}

void TLockFile::AddClient(TXmlElement& parent) const
{
    TXmlElement client = parent.AppendChild(kClient);
    client.SetAttribute(kPcName, mClient.pcName);
    client.SetAttribute(kUserName, mClient.userName);
}

void TLockFile::CheckWritableClient(TXmlElement& writable, bool& readOnlyWanted, bool& addAsWriter, QString& message)
{
    std::vector<TXmlElement> clients = writable.ChildElements(kClient);
    if (clients.empty())
        return;
    TXmlElement& first = clients.front();
    const QString firstUser = UserNameOf(first);
    if (firstUser != mClient.userName && !readOnlyWanted) {
        message = FormatMessageTemplate(LockText("strLockOtherWritable"), {firstUser, first.Attribute(kPcName)});
        readOnlyWanted = true;
        mForcedReadOnly = true;
    } else if (IsOwnEntry(first)) {
        // Only this client's own entry, left by a crash or an open that
        // is now read-only: another user's live writer on this computer
        // stays listed, so later writers are still warned of it.
        if (readOnlyWanted)
            RemoveElement(first);
        addAsWriter = false;
    }
    // This client's own entry may also stand behind another writer of the
    // same user (left by a crash); it is taken as this client's entry, so
    // the client is never listed twice.
    for (std::size_t i = 1; i < clients.size(); ++i) {
        if (!IsOwnEntry(clients[i]))
            continue;
        if (readOnlyWanted || !addAsWriter)
            RemoveElement(clients[i]);
        else
            addAsWriter = false;
    }
}

void TLockFile::CheckReadOnlyClients(TXmlElement& readOnly, bool readOnlyWanted, bool& addAsReader) const
{
    for (TXmlElement client : readOnly.ChildElements(kClient)) {
        if (!IsOwnEntry(client))
            continue;
        if (!readOnlyWanted)
            RemoveElement(client);
        addAsReader = false;
    }
}

bool TLockFile::RegisterWithLockFile(const QString& databaseFilePath, bool writable, QString& message,
                                     bool& isOpenError)
{
    message.clear();
    isOpenError = false;
    if (databaseFilePath.isEmpty())
        return false;
    bool readOnlyWanted = !writable;
    bool addAsReader = true;
    bool addAsWriter = true;
    mForcedReadOnly = false;
    mUntrusted = false;
    mModeReadOnly = readOnlyWanted;

    bool openError = false;
    bool untrusted = false;
    if (!OpenLockStream(databaseFilePath, openError, untrusted)) {
        if (untrusted) {
            // Left as it is, and nobody is told through it that this client
            // writes: so this client only reads.
            message = LockText("strLockFileUntrusted");
            mUntrusted = true;
            mModeReadOnly = true;
            return true;
        }
        if (openError) {
            message = LockText("strLockFileOpenError");
            isOpenError = true;
            return false;
        }
        // Opens in the wanted mode without a lock file.
        message = LockText("strLockFileCreateError");
        return true;
    }

    TXmlDocument document;
    if (!ReadDocument(document)) {
        document.Clear();
        message = LockText("strLockFileReadError");
    }
    TXmlElement lockInfo = document.DocumentElement() ? FindLockInfo(document)
                                                      : document.CreateDocumentElement(kLockInfo);
    // A document of another kind is written back as it was.
    if (lockInfo) {
        if (TXmlElement writers = lockInfo.FirstChildElement(kWritable))
            CheckWritableClient(writers, readOnlyWanted, addAsWriter, message);
        if (TXmlElement readers = lockInfo.FirstChildElement(kReadOnly))
            CheckReadOnlyClients(readers, readOnlyWanted, addAsReader);
        if (readOnlyWanted && addAsReader) {
            TXmlElement readers = FirstChildOrNew(lockInfo, kReadOnly);
            AddClient(readers);
        }
        if (!readOnlyWanted && addAsWriter) {
            TXmlElement writers = FirstChildOrNew(lockInfo, kWritable);
            AddClient(writers);
        }
    }
    const bool written = WriteDocument(document);
    CloseLockStream();
    if (!written && message.isEmpty())
        message = LockText("strLockFileCreateError");
    mModeReadOnly = readOnlyWanted;
    return true;
}

bool TLockFile::UnregisterWithLockFile(const QString& databaseFilePath)
{
    if (databaseFilePath.isEmpty())
        return false;
    mForcedReadOnly = false;
    bool openError = false;
    bool untrusted = false;
    const bool opened = OpenLockStream(databaseFilePath, openError, untrusted);
    TXmlDocument document;
    if (opened && !ReadDocument(document))
        document.Clear();

    int remaining = 0;
    if (TXmlElement lockInfo = FindLockInfo(document)) {
        // Only this client's own entries go, wherever they stand: another
        // user's entry on the same computer stays.
        for (const QString& tag : {kWritable, kReadOnly}) {
            TXmlElement section = lockInfo.FirstChildElement(tag);
            if (!section)
                continue;
            for (TXmlElement client : section.ChildElements(kClient))
                if (IsOwnEntry(client))
                    RemoveElement(client);
            remaining += static_cast<int>(section.ChildElements(kClient).size());
        }
    }

    if (remaining == 0) {
        // Deleted while still held, so an instance waiting for the file finds
        // it gone and starts a new one. A file that could not be opened (held
        // by others, or marked read-only) is left alone: deleting it would
        // drop the registrations another instance is writing.
        if (opened)
            QFile::remove(GetLockFileName(databaseFilePath));
        CloseLockStream();
    } else {
        WriteDocument(document);
        CloseLockStream();
    }
    return opened;
}

void TLockFile::Remove(const QString& databaseFilePath) const
{
    if (!databaseFilePath.isEmpty())
        QFile::remove(GetLockFileName(databaseFilePath));
}

// --- The root's side ---

namespace {

// One file by device and inode (a hard link included), or by its path
// while the file is not there.
bool NamesSameFile(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    if (IsSameFile(a, b))
        return true;
    const QFileInfo first(a);
    const QFileInfo second(b);
    return !first.exists() && first.absoluteFilePath() == second.absoluteFilePath();
}

// Every root of this program is the same client (computer and user), so a
// second root on the open collection's file (a merge loads it into one)
// shares the open collection's entry: it must not take that entry with it
// when it leaves, failed or not.
bool IsTheOpenCollectionsFile(const TRootItem& root, const QString& fileName)
{
    const TRootItem* open = CurrentRoot();
    return open && open != &root && !open->LockedFileName().isEmpty() && NamesSameFile(open->LockedFileName(), fileName);
}

} // namespace

bool OpenLockFile(TRootItem& root, const QString& fileName)
{
    root.SetModeReadOnly(false);
    root.SetForcedReadOnly(false);
    if (fileName.isEmpty())
        return true;
    const bool writable = !(Prefs && Prefs->AppReadOnly());
    TLockFile lock;
    QString message;
    bool isOpenError = false;
    bool result = lock.RegisterWithLockFile(fileName, writable, message, isOpenError);
    if (!message.isEmpty()) {
        if (isOpenError || lock.Untrusted()) {
            ShowInfoMessage(message);
        } else if (AskYesNo(FormatMessageTemplate(QStringLiteral("%s\r\n%s"), {message, LockText("strRemoveLck")})) ==
                   mrYes) {
            lock.Remove(fileName);
            result = lock.RegisterWithLockFile(fileName, writable, message, isOpenError);
            if (!result)
                ShowInfoMessage(message);
        }
    }
    root.SetModeReadOnly(lock.ReadOnlyMode());
    root.SetForcedReadOnly(lock.ForcedReadOnly());
    root.SetLockedFileName(result ? fileName : QString());
    return result;
}

void CloseLockFile(TRootItem& root, const QString& fileName)
{
    if (fileName.isEmpty())
        return;
    if (NamesSameFile(root.LockedFileName(), fileName))
        root.SetLockedFileName(QString());
    if (IsTheOpenCollectionsFile(root, fileName)) {
        root.SetForcedReadOnly(false);
        return;
    }
    TLockFile lock;
    lock.UnregisterWithLockFile(fileName);
    root.SetForcedReadOnly(lock.ForcedReadOnly());
}

void ResetLockFile(TRootItem& root, const QString& fileName)
{
    TLockFile().Remove(fileName);
    OpenLockFile(root, fileName);
}
