#pragma once
// Folder walks that see what the desktop's file manager sees: hidden items,
// symbolic links (the desktop's shortcuts) and archives, which the walks
// treat as files. Items are named by item-ID lists relative to the root of
// the file system, the namespace's desktop.
//
// The callers enumerate a folder's items themselves (TShellFolder), ask
// TShell for each item's parsing name and attributes and build absolute
// lists by concatenation. Graphical thread only.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

class QIcon;
class QObject;

// An item-ID list: items, each starting with its 16-bit little-endian byte
// count (the count included) and holding one name in UTF-8, ended by a
// 16-bit zero. A list owns its bytes; the default list is nil.
class TItemIDList {
public:
    TItemIDList() = default;
    explicit TItemIDList(QByteArray bytes) : mBytes(std::move(bytes)) {}

    bool IsNil() const { return mBytes.isNull(); }
    const QByteArray& Bytes() const { return mBytes; }
    QByteArray& Bytes() { return mBytes; }

    // The list of the names, one item each (a name of more than 65,533 bytes gives nil).
    static TItemIDList FromNames(const QStringList& names);
    // The names of the items up to the terminator; a count that runs past
    // the end of the bytes ends the list there.
    QStringList Names() const;

    bool operator==(const TItemIDList& other) const = default;

private:
    QByteArray mBytes;
};
using PItemIDList = TItemIDList;

// The published item attribute flags.
inline constexpr std::uint32_t SFGAO_CANRENAME = 0x00000010;
inline constexpr std::uint32_t SFGAO_LINK = 0x00010000;
inline constexpr std::uint32_t SFGAO_HIDDEN = 0x00080000;
inline constexpr std::uint32_t SFGAO_STREAM = 0x00400000;
inline constexpr std::uint32_t SFGAO_BROWSABLE = 0x08000000;
inline constexpr std::uint32_t SFGAO_FILESYSANCESTOR = 0x10000000;
inline constexpr std::uint32_t SFGAO_FOLDER = 0x20000000;
inline constexpr std::uint32_t SFGAO_FILESYSTEM = 0x40000000;
inline constexpr std::uint32_t SFGAO_HASSUBFOLDER = 0x80000000;

// One folder of the namespace: a folder of the file system ("/" is the desktop).
class TShellFolder {
public:
    explicit TShellFolder(QString path);

    // The folder's full path, without a trailing "/" except for the root.
    const QString& Path() const { return mPath; }

    // The folder's items as one-item lists relative to the folder, in name
    // order; hidden ones (names starting with ".") only when asked for.
    QList<TItemIDList> EnumObjects(bool includeHidden) const;

    // The full path of a list relative to this folder; empty for nil.
    QString PathOf(const TItemIDList& relative) const;

    // The asked attributes that the item has (mask & its attributes); 0
    // when it does not exist.
    std::uint32_t GetAttributesOf(const TItemIDList& relative, std::uint32_t mask) const;

    // A name relative to the folder (or an absolute path below it) as a
    // relative list; nil when it names nothing that exists or lies outside.
    TItemIDList ParseDisplayName(const QString& name) const;

    // The folder named by a relative list; null when that is no folder.
    std::shared_ptr<TShellFolder> BindToObject(const TItemIDList& relative) const;

private:
    QString mPath;
};
using PShellFolder = std::shared_ptr<TShellFolder>;

// The file operations a caller starts.
enum class TShellFileOperation { Delete, Copy, Move, Rename };

// The progress of one running file operation, shown by the window layer.
class TShellProgress {
public:
    virtual ~TShellProgress() = default;
    // After each item; false when the user cancelled.
    virtual bool Step(int done, int total, const QString& currentName) = 0;
};

// What the file operations need from the layers above: the trash routine,
// the confirmation of a deletion and a progress window. Installed once at
// start-up. Without a trash routine deleting to the trash fails; without a
// confirmation the deletion goes ahead; without progress nothing is shown.
struct TShellHost {
    std::function<bool(const QString& path)> moveToTrash;
    std::function<bool(QObject* owner, const QStringList& files, bool toBin)> confirmDelete;
    std::function<std::unique_ptr<TShellProgress>(QObject* owner, TShellFileOperation operation, int total)>
        startProgress;
};
void SetShellHost(TShellHost host);

class TShell {
public:
    TShell() = delete;

    // The process-wide desktop folder (the root of the file system).
    static const PShellFolder& Desktop();

    // --- Names, lists and paths ---
    // The parsing name (full path) when forParsing, else the name as shown;
    // empty when the folder has no such item name.
    static QString GetDisplayName(const PShellFolder& shellFolder, const TItemIDList& pidl, bool forParsing);
    // Nil when parsing fails; a name of 255 or more characters is refused.
    static void ParseDisplayName(const PShellFolder& shellFolder, const QString& pName, TItemIDList& pidl);
    // The item's index in the system image list (ShellImageIcon); -1 when
    // the item does not exist. Both sizes share one index.
    static int GetShellImage(const TItemIDList& pidl, bool large, bool open);
    // The icon behind an index of GetShellImage, in the small (16) or large (32) size.
    static QIcon ShellImageIcon(int index, bool large);
    static QString ShellImageName(int index);

    static TItemIDList NextPIDL(const TItemIDList& idList);
    static int GetPIDLSize(const TItemIDList& idList);
    static TItemIDList CreatePIDL(int size);
    static TItemIDList CopyPIDL(const TItemIDList& idList);
    static void DisposePIDL(TItemIDList& idList);
    static TItemIDList ConcatPIDLs(const TItemIDList& idList1, const TItemIDList& idList2);
    static bool IsSubPIDL(const TItemIDList& pSubPIDL, const TItemIDList& pParentPIDL);
    static TItemIDList GetPIDLFromPath(const QString& pPath);
    static PShellFolder GetShellFolderFromPath(const QString& pPath);

    // --- Attribute tests ---
    // False for an archive (".zip", ".tar", ".rar" in any case): walks treat them as files.
    static bool IsFolder(const PShellFolder& shellFolder, const TItemIDList& id);
    static bool IsHidden(const PShellFolder& shellFolder, const TItemIDList& id);
    static bool IsBrowsable(const PShellFolder& shellFolder, const TItemIDList& id);
    static bool IsShortCut(const PShellFolder& shellFolder, const TItemIDList& id);
    static bool IsCompressedFolder(const PShellFolder& shellFolder, const TItemIDList& id);
    static bool IsFileSystemObject(const PShellFolder& shellFolder, const TItemIDList& id);
    static bool IsOrContainsFileSystemObject(const PShellFolder& shellFolder, const TItemIDList& id);
    static bool HasSubFolder(const PShellFolder& shellFolder, const TItemIDList& id);
    static bool CanBeRenamed(const PShellFolder& shellFolder, const TItemIDList& id);

    // --- File operations: true when every item was done and the user did not cancel ---
    static bool DeleteFiles(QObject* pParentForm, const QStringList& pFiles, bool pToBin, bool pShowConfirmation);
    // Into the destination folder (made when missing); an existing item of
    // the same name is never replaced: that item fails.
    static bool CopyFiles(QObject* pParentForm, const QStringList& pFiles, const QString& pDestFolder);
    static bool MoveFiles(QObject* pParentForm, const QStringList& pFiles, const QString& pDestFolder);
    // pTo without a folder stays in pFrom's folder; an existing pTo is never replaced.
    static bool RenameFile(QObject* pParentForm, const QString& pFrom, const QString& pTo);

    // Each name followed by one NUL: with the text's own end, the double-NUL list.
    static QString FromToStringFromFileList(const QStringList& pFiles);

private:
    static bool HasAttribute(const PShellFolder& shellFolder, const TItemIDList& id, std::uint32_t flag);
};
