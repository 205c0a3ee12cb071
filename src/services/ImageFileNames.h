#pragma once
// The two naming rules for stored images and for files cached per source
// image (thumbnails). Every caller must build these names the same way, or
// existing files are not found again. Safe from any thread.
#include <QString>
#include <cstdint>
#include <optional>

// folder + title part + id + [random tag] + "_" + kind + extension, where the
// title part is the title's first 30 characters reduced to 0-9, A-Z, a-z.
QString BuildImageFileName(const QString& folder, int itemId, const QString& title, const QString& kind,
                           const QString& extension, bool addRandomTag);

// prefix + 32 upper-case hexadecimal digits + suffix: the MD5 digest of the
// source path's volume id (unsigned decimal, left out when unknown or 0)
// followed by the path as given, hashed as UTF-8.
QString MakeHashedFileName(const QString& sourcePath, const QString& prefix, const QString& suffix);

// The id of the file system that holds the path (the nearest existing folder
// is asked for a path that does not exist yet; a relative path is taken from
// the current folder); nothing when it cannot be read.
std::optional<std::uint64_t> VolumeSerialOf(const QString& path);
