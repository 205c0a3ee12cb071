#pragma once
// The root's two file operations: loading a collection file (with the lock
// file, the conversion of older files, the backup copy and the recovery of a
// damaged file) and saving it (into a temporary file beside the collection
// that replaces the old file only once it is complete and on disk).
#include <QString>

class TRootItem;

// Loads the file into the root. makeBackup asks for the backup copy after a
// good load. The out values are the file's versions and whether thumbnails
// should be offered. True also after a damaged file was recovered as far as
// it could be (the root then has no file name); false when nothing was
// loaded (the root is then empty). Every failure was shown to the user.
bool LoadFromFile(TRootItem& root, const QString& fileName, bool makeBackup, int& dbVersionOld,
                  int& dbVersionAppOld, bool& generateThumbs);

// The recovery copy that a good load leaves of the file, offered when the
// file is later found damaged: "Backup of <name> (<tag>)<extension>" in the
// backup folder, the tag taken from the collection's own folder so that
// collections of the same file name in different folders never share one.
// Empty for an empty name or without settings.
QString RecoveryCopyFileName(const QString& fileName);
// Reads only the start of the file, as the load would: false with the
// message the load would show when the file is missing, cannot be read, or
// is no collection file this program opens (random bytes, another product, a
// newer or a too old file). Changes neither the root nor any lock, so a
// caller can refuse a file before it lets go of the open collection.
bool CheckCollectionFile(TRootItem& root, const QString& fileName, QString& message);

// Loads another collection file for a merge: LoadFromFile without a backup
// copy, except that a damaged file is refused (the error shown, the root
// emptied) instead of recovered, so a merge never takes in part of a file.
bool LoadFromFileForMerge(TRootItem& root, const QString& fileName);

// Saves the root to the file. True when the file now holds the collection, or
// when the collection is read-only and nothing was to be written. False after
// any failure, which was shown to the user; the previous file is then whole
// and the root's file name and time stamp are unchanged.
bool SaveToFile(TRootItem& root, const QString& fileName);

// Saving under a new name: the save, then the lock registration moves from
// the old name to the new one and the first backup copy of the new file is
// made. False when the save failed (nothing else is done then).
bool SaveToNewFile(TRootItem& root, const QString& fileName);
