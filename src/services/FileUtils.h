#pragma once
// Standard folders, file tests, file operations and small path rules.
// Folder texts end with a separator; none of these routines creates a folder.
#include "platform/files/RegularFile.h"

#include <QDateTime>
#include <QString>

class QIODevice;
#include <QUrl>
#include <cstdint>

class QFile;

// --- Folders (cached on first use, safe from any thread) ---
QString GetExeFolder();
QString GetDocumentsFolder();
QString GetDocumentsProductFolder();
QString GetLocalAppDataProductFolder();
QString GetTemplatesFolder();
// This run's own folder for temporary files, with "/": made on first use with
// mode 0700 under $XDG_RUNTIME_DIR (else the temporary folder) under a fresh
// name, so no other local user can put a link or read what is written there;
// removed with its content when the program ends. Empty when it cannot be made.
QString PrivateTempFolder();

// --- Path rules ---
QString GetLongPath(const QString& path);
bool IsAbsolutePath(const QString& path);
// An empty base leaves the path as it is: it never lands under "/".
QString MakeAbsolutePath(const QString& path, const QString& baseFolder);
// Collapses a run of backslashes after a drive and adds the closing
// separator; an empty text stays empty.
QString FixDrivePath(const QString& path);
int GetPathDriveType(const QString& path);
QString GetVolumeName(const QString& path);
QString PathToFileURL(const QString& path);
bool IsBitSet(int bitIndex, std::uint32_t value);
QString SanitizeFileName(const QString& text);
// A name made from outside or user text that is always one plain file name:
// SanitizeFileName's replacements, control characters replaced, "." and ".."
// (and names of dots only) made safe, and at most 255 bytes of UTF-8. A
// suffix is kept whole: whole characters of the text are cut to make room.
QString SafeFileName(const QString& text, const QString& suffix = QString());

// Drive types as GetPathDriveType answers them.
enum TDriveType : int {
    dtUnknown = 0, dtNoRootDir = 1, dtRemovable = 2, dtFixed = 3,
    dtRemote = 4, dtCdRom = 5, dtRamDisk = 6
};

// --- File tests: never throw ---
bool SafeFileExists(const QString& path);
// Why a write to the device failed: its own error text, or the system's for
// errno taken just after the failed call when the device gives none ("Unknown
// error", as a full disk leaves some of them).
QString DeviceErrorReason(const QIODevice& device, int savedErrno);
bool SafeFileExistsMsg(const QString& path, QString& errorText);
bool SafeDirectoryExists(const QString& path);
// Whether two paths name one file: the same device and inode, so that a
// hard link, a symbolic link or another spelling of the path all count.
// False when either cannot be read.
bool IsSameFile(const QString& a, const QString& b);
std::int32_t GetFileSize32(const QString& path);
std::int64_t GetFileSize64(const QString& path);
// Last-write and creation times at 2-second resolution; invalid when the
// file does not exist or is a folder.
QDateTime GetFileModifiedDate(const QString& path);
QDateTime GetFileCreatedDate(const QString& path);

// --- File operations ---
// Puts source in destination's place. Throws EAppError on every failure,
// also when the old destination could be kept; the destination then still
// holds its old content.
void RenameFileOrFail(const QString& source, const QString& destination);
// Copies over an existing destination; false (after the error dialog) on failure.
bool CopyFileOrFail(const QString& source, const QString& destination);
// Moves the file (or folder) into the user's trash, "Trash" in the XDG data
// folder (made when missing), with its record of origin; false on any
// failure, and the file then stays where it was.
bool DeleteToRecycleBin(const QString& path);
// Removes everything inside the folder, keeps the folder itself.
void DeleteFolderContents(const QString& folder);
void MakeFileWritable(const QString& path);
bool IsFileReadOnly(const QString& path);

// Hands an http, https or mailto address, or an existing local document or
// folder, to the desktop's handler. Never starts a program. False when the
// target was refused or could not be opened.
bool OpenDocument(const QString& fileOrAddress);
// The address OpenDocument would hand over; empty when it refuses the text.
QUrl DesktopOpenTarget(const QString& fileOrAddress);
// A web page the program may hand to the desktop: only http and https
// addresses with a host.
bool IsWebAddress(const QString& address);
// The same as a target to open; empty when refused.
QUrl WebLinkTarget(const QString& address);
// Media links: only an existing file or folder, never a program or a
// desktop launcher, never an address; empty when refused.
QUrl MediaLinkTarget(const QString& path);
// The same rule as OpenDocument; parameters, working folder and elevation have
// no meaning for a document, so a call with parameters is refused.
bool ShellExecuteFile(const QString& file, const QString& parameters,
                      const QString& workingFolder, int showCommand, bool runAsAdministrator);
// Starts a program from a command line (split into program and arguments, no
// shell); waits for its end when wait is set. Failures are not reported.
void ExecuteAndWait(const QString& commandLine, bool wait);
