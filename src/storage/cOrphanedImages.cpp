/*
 * Finds image files on disk that no stored path refers to, and moves the selected ones to the
 * recycle bin. ListImagesInFolder gathers the files found and ListDBImages the paths the
 * collection holds; DetermineOrphanedImages turns both lists into compare keys and walks them side
 * by side, adding an orphan for a file without a counterpart. Relative paths are resolved against
 * mRelativeBase, so it has to be set before that comparison. The resulting list then feeds
 * DeleteOrphanedImages, which shrinks it as files go. The long loops report progress and check
 * Stopped(), so a stop leaves partial results behind.
 */
#include "storage/cOrphanedImages.h"

#include "model/cData.h"
#include "model/cLookupLists.h"
#include "model/cLookupRefLists.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"
#include "services/ErrorDialog.h"
#include "services/FileUtils.h"
#include "services/ImageUtils.h"
#include "services/Logger.h"
#include "services/MessageDialogs.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace {

// Adds the slash only when it is absent, so "/img" and "/img/" come out equal when folders are
// compared. An empty name becomes "/".
QString WithSeparator(const QString& folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

QString Text(const char* key, const char* english)
{
    return LangText(QString::fromLatin1(key), QString::fromUtf8(english));
}

} // namespace

// ----- TOrphanedImage -----

QString TOrphanedImage::ImageFile() const
{
    return QFileInfo(mImagePath).fileName();
}

// Zero in mFileSize means "not read yet". A missing file is remembered as -1 and not looked up
// again, while an empty file is looked up at each call because its size is also 0.
std::int64_t TOrphanedImage::FileSize()
{
    if (mFileSize == 0) {
        const QFileInfo info(mImagePath);
        mFileSize = info.exists() ? info.size() : -1;
    }
    return mFileSize;
}

// Divides by 1024 until the value drops below 1024, then gives fewer decimals the larger it is:
// 1536 becomes 1.50 KB, and 150000 (146.48...) becomes 146 KB. Negative sizes come out as plain
// bytes.
QString TOrphanedImage::ShortByteSizeText(std::int64_t size)
{
    if (size < 1024)
        return QStringLiteral("%1 bytes").arg(size);
    static const char* const units[] = {"KB", "MB", "GB", "TB", "PB"};
    double value = static_cast<double>(size) / 1024.0;
    int unit = 0;
    // The bound of 4 keeps the index inside the five units; anything larger stays in PB with a
    // value of 1024 or more.
    while (value >= 1024.0 && unit < 4) {
        value /= 1024.0;
        ++unit;
    }
    const int decimals = value < 10 ? 2 : value < 100 ? 1 : 0;
    return QStringLiteral("%1 %2").arg(value, 0, 'f', decimals).arg(QLatin1String(units[unit]));
}

// ----- Folders and compare keys -----

QStringList OrphanScanExcludeFolders(TOrphanedImageTypes type, const QString& imageFolder,
                                     const QString& thumbnailFolder, const QString& pickListFolder)
{
    QStringList excluded;
    // A folder shared with the scanned kind must not be listed: WalkFolder tests its starting
    // folder too and would return at once with nothing found. With covers and thumbnails both in
    // "/img", a cover scan excludes only a differing pick-list folder.
    const auto leaveOut = [&excluded](const QString& own, const QString& other) {
        if (other != own)
            excluded.append(other);
    };
    switch (type) {
    case TOrphanedImageTypes::oiCovers:
        leaveOut(imageFolder, thumbnailFolder);
        leaveOut(imageFolder, pickListFolder);
        break;
    case TOrphanedImageTypes::oiThumnails:
        leaveOut(thumbnailFolder, imageFolder);
        leaveOut(thumbnailFolder, pickListFolder);
        break;
    case TOrphanedImageTypes::oiPickListImages:
        leaveOut(pickListFolder, imageFolder);
        leaveOut(pickListFolder, thumbnailFolder);
        break;
    case TOrphanedImageTypes::oiAll:
        break;
    }
    return excluded;
}

QString OrphanCompareKey(const QString& path, const QString& baseFolder)
{
    // With base "/img", the path "sub/../A.JPG" ends as "/img/a.jpg" if no links are involved. The
    // canonical path is empty when the file does not exist, which leads to the fallback below.
    const QFileInfo info(MakeAbsolutePath(path, baseFolder));
    QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty()) {
        // A stored path whose file is not there as written (another case on
        // a case-sensitive disk): resolve its folder, keep its name.
        const QString folder = info.absoluteDir().canonicalPath();
        canonical = folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath())
                                     : WithSeparator(folder) + info.fileName();
    }
    // Folding comes last, since the disk lookups above need the real spelling. The key therefore
    // serves for comparing only and may not open the file on a case-sensitive disk.
    return canonical.toCaseFolded();
}

// ----- Scan -----

int TOrphanedImagesProcess::CountFilesInFolder(const QString& folder)
{
    // Subfolders are not entered, and a folder that does not exist gives 0.
    return static_cast<int>(
        QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size());
}

void TOrphanedImagesProcess::ListImagesInFolder(const QString& baseFolder, const QStringList& excludeFolders,
                                                QStringList& imagesList, int filesCount, bool recurse)
{
    SetMaxValue(filesCount);
    SetCurrent(0);
    SetCaption(Text("strScanImages", "Scanning for images"));
    QStringList files;
    // All files are collected first and filtered by extension afterwards, so progress counts other
    // files as well. After a stop, the images met so far are still added.
    WalkFolder(baseFolder, excludeFolders, files, recurse);
    for (const QString& file : files)
        if (HasImageExtension(file))
            imagesList.append(file);
}

// Depth-first walk. The exclusion test comes first and applies at every level, so an excluded
// folder drops out with its whole subtree. A missing folder is passed over silently; an unreadable
// one is reported, and the walk goes on with its siblings.
void TOrphanedImagesProcess::WalkFolder(const QString& folder, const QStringList& excludeFolders, QStringList& files,
                                        bool recurse)
{
    const QString own = WithSeparator(folder);
    for (const QString& excluded : excludeFolders)
        if (own.compare(WithSeparator(excluded), Qt::CaseInsensitive) == 0)
            return;
    const QDir dir(folder);
    if (!dir.exists())
        return;
    if (!QFileInfo(folder).isReadable()) {
        ShowErrorDialog(QStringLiteral("%1: %2").arg(folder, Text("strFolderNotReadable", "the folder cannot be read")));
        return;
    }
    SetMessage(FormatMessageTemplate(Text("strScanningFolder", "Scanning folder %s"), {folder}));
    // Files come before subfolders, so a folder's own files are all listed before the walk
    // descends.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name | QDir::DirsLast);
    for (const QFileInfo& entry : entries) {
        if (Stopped())
            return;
        // Must precede the isDir() test, which follows links: a link to a parent folder would
        // otherwise send the recursion round in circles.
        if (entry.isSymLink())
            continue; // a link is no image of ours, only a pointer to one
        if (entry.isDir()) {
            if (recurse)
                WalkFolder(entry.filePath(), excludeFolders, files, recurse);
            continue;
        }
        files.append(entry.filePath());
        StepProgress();
    }
}

// A stop returns with an incomplete list. Images missing from it would look orphaned, so the list
// must not be used for a comparison after that.
void TOrphanedImagesProcess::ListDBImages(TRootItem& root, const std::vector<int>& fields, QStringList& imagesList)
{
    TMainDataList* items = root.ItemList();
    TLookupListInfoList& infos = root.MetaInfo()->LookupListInfoList();
    int pickListItems = 0;
    for (int i = 0; i < infos.Count(); ++i)
        if (TLookupList* list = infos.getItem(i)->List())
            pickListItems += list->Count();
    // One step per item, but one per field for each pick-list value: 100 items, 30 values and 2
    // fields make 160.
    SetMaxValue((items ? items->Count() : 0) + pickListItems * static_cast<int>(fields.size()));
    SetCurrent(0);
    SetCaption(Text("strScanDBImages", "Scanning the collection for images"));
    SetMessage(Text("strScanning", "Scanning..."));
    if (items)
        for (TDataItem* item : *items) {
            if (Stopped())
                return;
            if (item)
                item->GetImagePaths(fields, imagesList);
            StepProgress();
        }
    for (int i = 0; i < infos.Count(); ++i) {
        TLookupList* list = infos.getItem(i)->List();
        if (!list)
            continue;
        for (int j = 0; j < list->Count(); ++j)
            for (int fieldID : fields) {
                if (Stopped())
                    return;
                const QString path = list->getItem(j)->getValueAsStringByID(fieldID, true);
                if (!path.isEmpty())
                    imagesList.append(path);
                StepProgress();
            }
    }
    root.GetTemplateIconImagePaths(imagesList, imagesList);
}

void TOrphanedImagesProcess::DetermineOrphanedImages(const QStringList& imagesList, const QStringList& dbImagesList,
                                                     TOrphanedImageList& orphanedImages)
{
    SetMaxValue(static_cast<int>(imagesList.size() + dbImagesList.size()));
    SetCurrent(0);
    SetCaption(Text("strDetermineOrphanedImages", "Determining orphaned images"));
    SetMessage(Text("strScanning", "Scanning..."));

    // Both sides in one comparable form, sorted the same way, so the walk
    // below meets every stored spelling of a found file.
    using TKeyed = std::pair<QString, QString>; // compare key, path as given
    const auto keyed = [this](const QStringList& paths) {
        std::vector<TKeyed> result;
        result.reserve(static_cast<std::size_t>(paths.size()));
        // The given path travels with its key, because messages and the orphan need the real name.
        // Pairs sort by key first, which the walk below relies on.
        for (const QString& path : paths)
            result.emplace_back(OrphanCompareKey(path, mRelativeBase), path);
        std::sort(result.begin(), result.end());
        return result;
    };
    const std::vector<TKeyed> found = keyed(imagesList);
    const std::vector<TKeyed> stored = keyed(dbImagesList);

    std::size_t j = 0;
    for (const TKeyed& file : found) {
        if (Stopped())
            return;
        // Stored keys below this file's key cannot match a later file either, as both sides
        // ascend, so j never moves back. With found a, b, d and stored a, c: a matches, b meets c
        // and is an orphan, d passes c, reaches the end and is an orphan.
        while (j < stored.size() && stored[j].first < file.first) {
            ++j;
            StepProgress();
        }
        if (j < stored.size())
            LogMessage(QStringLiteral("Comparing \"%1\" --- \"%2\"").arg(stored[j].second, file.second), false,
                       kLogTrace, CurrentLogLevel());
        if (j < stored.size() && stored[j].first == file.first) {
            const QString matched = stored[j].first;
            while (j < stored.size() && stored[j].first == matched)
                ++j;
        } else if (!Stopped()) {
            // Takes the path as found, not the folded key, so that the later deletion names the
            // actual file. The orphan starts unselected.
            orphanedImages.push_back(std::make_unique<TOrphanedImage>(file.second));
            LogMessage(QStringLiteral("Orphaned image found: \"%1\"").arg(file.second), false, kLogTrace,
                       CurrentLogLevel());
        }
        StepProgress();
    }
}

// ----- Delete -----

void TDeleteImagesProcess::DeleteOrphanedImages(TOrphanedImageList& orphanedImages, int /*selectedCount*/,
                                                std::int64_t& totalBytes, int& nrDeleted)
{
    totalBytes = 0;
    nrDeleted = 0;
    SetMaxValue(static_cast<int>(orphanedImages.size()));
    SetCurrent(0);
    SetCaption(Text("strDeletingOrphanedImages", "Deleting orphaned images"));
    SetMessage(Text("strDeleting", "Deleting..."));
    // The iterator advances inside the body, since erasing already yields the next element.
    for (auto it = orphanedImages.begin(); it != orphanedImages.end();) {
        if (Stopped())
            return;
        TOrphanedImage& orphan = **it;
        // Unselected entries count as steps too, because the maximum is the length of the whole
        // list.
        StepProgress();
        if (!orphan.Selected()) {
            ++it;
            continue;
        }
        // Read before the file is moved; a first lookup afterwards would find no file and give -1.
        const std::int64_t size = orphan.FileSize();
        if (DeleteToRecycleBin(orphan.ImagePath())) {
            // A size of -1 must not reduce the total, so it counts as 0.
            totalBytes += std::max<std::int64_t>(size, 0);
            ++nrDeleted;
            // Erasing destroys the object that orphan refers to, so nothing may use it from here
            // on.
            it = orphanedImages.erase(it);
        } else {
            ++it;
        }
    }
}
