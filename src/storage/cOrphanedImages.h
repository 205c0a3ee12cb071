#pragma once
// The search for image files in the program's image folders that the open
// collection no longer refers to, and their removal to the desktop's trash.
// The dialog (ui/storage) drives these two progress processes.
#include "services/fProcess.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

class TRootItem;

// Which folders a scan covers.
enum class TOrphanedImageTypes { oiAll = 0, oiCovers = 1, oiThumnails = 2, oiPickListImages = 3 };

// One image file that nothing refers to.
class TOrphanedImage {
public:
    explicit TOrphanedImage(QString imagePath, bool selected = false)
        : mImagePath(std::move(imagePath)), mSelected(selected)
    {
    }
    const QString& ImagePath() const { return mImagePath; }
    // The file name without its folder.
    QString ImageFile() const;
    bool Selected() const { return mSelected; }
    void SetSelected(bool value) { mSelected = value; }
    // Read from the disk on first use and kept; -1 for a missing file.
    std::int64_t FileSize();
    QString FileSizeStr() { return ShortByteSizeText(FileSize()); }

    // The size in bytes, KB, MB ... with about three significant digits.
    static QString ShortByteSizeText(std::int64_t size);

private:
    QString mImagePath;
    bool mSelected = false;
    std::int64_t mFileSize = 0;
};

using TOrphanedImageList = std::vector<std::unique_ptr<TOrphanedImage>>;

// The folders a scan of the type leaves out: of the image, thumbnail and
// pick-list folders, those of the other kinds that differ (as stored) from
// the scanned kind's own folder.
QStringList OrphanScanExcludeFolders(TOrphanedImageTypes type, const QString& imageFolder,
                                     const QString& thumbnailFolder, const QString& pickListFolder);

// The form in which a found file and a stored path are compared: absolute
// (a relative path taken from the base folder), with links and dot parts
// resolved, so two spellings of one file meet. Compared ignoring case.
QString OrphanCompareKey(const QString& path, const QString& baseFolder);

class TOrphanedImagesProcess : public TProcess {
public:
    using TProcess::TProcess;

    // Plain files directly in the folder (the progress maximum of its walk).
    static int CountFilesInFolder(const QString& folder);
    // Adds the image files under the folder, skipping hidden entries, links
    // and (by their path, ignoring case) the excluded folders.
    void ListImagesInFolder(const QString& baseFolder, const QStringList& excludeFolders, QStringList& imagesList,
                            int filesCount, bool recurse);
    // Adds every image path the collection refers to: the items' values of
    // the fields, the pick-list values' values of the fields and the icons
    // of the root's templates.
    void ListDBImages(TRootItem& root, const std::vector<int>& fields, QStringList& imagesList);
    // Appends an orphan for each found file that no stored path names.
    // Stored relative paths are taken from the relative base (the image
    // folder).
    void DetermineOrphanedImages(const QStringList& imagesList, const QStringList& dbImagesList,
                                 TOrphanedImageList& orphanedImages);

    void SetRelativeBase(const QString& folder) { mRelativeBase = folder; }

private:
    void WalkFolder(const QString& folder, const QStringList& excludeFolders, QStringList& files, bool recurse);

    QString mRelativeBase;
};

class TDeleteImagesProcess : public TProcess {
public:
    using TProcess::TProcess;

    // Moves each selected orphan to the trash; a moved one leaves the list
    // and counts with its size as read before, a failed one stays listed.
    void DeleteOrphanedImages(TOrphanedImageList& orphanedImages, int selectedCount, std::int64_t& totalBytes,
                              int& nrDeleted);
};
