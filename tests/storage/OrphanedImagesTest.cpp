// The orphaned-images search: which found files count as referenced, the
// walk over the image folders and the move of the chosen ones to the trash.
#include "model/ModelFixtures.h"
#include "storage/cOrphanedImages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {

// Creates missing parent folders first, so nested paths such as sub/deep.gif can be given
// directly. The content is filler and no picture, so the tests can tell images from other files
// only by their names. A failed assertion leaves just this helper; the calling test runs on,
// marked as failed.
void Touch(const QString& path, int bytes = 10)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(bytes, 'x'));
}

// Reduces the list to its paths in the same order; the entries stay owned by the list.
QStringList OrphanPaths(const TOrphanedImageList& orphans)
{
    QStringList paths;
    for (const auto& orphan : orphans)
        paths.append(orphan->ImagePath());
    return paths;
}

// A root whose items store one image path each (in the title field).
struct TImageRoot : TTestRoot {
    void Refer(const QString& path) { AddItem(path); }
};

} // namespace

TEST(OrphanedImagesCompare, OtherSpellingsOfAReferencedFileAreNoOrphans)
{
    QTemporaryDir dir;
    const QString images = dir.filePath(QStringLiteral("images"));
    const QString cover = images + QStringLiteral("/cover.jpg");
    Touch(cover);
    const QString link = dir.filePath(QStringLiteral("linked"));
    // On Unix this is a symbolic link to the folder, so the one cover can be reached under two
    // folder names.
    ASSERT_TRUE(QFile::link(images, link));

    struct TCase {
        const char* name;
        QString stored;
        bool orphan;
    };
    const TCase cases[] = {
        {"same path", cover, false},
        {"relative to the image folder", QStringLiteral("cover.jpg"), false},
        {"with dot parts", images + QStringLiteral("/../images/./cover.jpg"), false},
        {"through a linked folder", link + QStringLiteral("/cover.jpg"), false},
        {"in another case", images + QStringLiteral("/COVER.JPG"), false},
        {"another file", images + QStringLiteral("/other.jpg"), true},
        {"the same name elsewhere", dir.filePath(QStringLiteral("cover.jpg")), true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TOrphanedImagesProcess process(nullptr);
        // The base, given with its closing slash, lets the bare stored name cover.jpg stand for
        // images/cover.jpg.
        process.SetRelativeBase(images + u'/');
        TOrphanedImageList orphans;
        process.DetermineOrphanedImages({cover}, {c.stored}, orphans);
        // One file is found per case, so the list holds one entry if the stored path names another
        // file and none if it names this one.
        EXPECT_EQ(orphans.size(), c.orphan ? 1u : 0u);
    }

    // A file found through the link matches its stored real path too.
    TOrphanedImagesProcess process(nullptr);
    TOrphanedImageList orphans;
    // The roles are swapped: the linked spelling is found and the direct one is stored. Both are
    // absolute, so no relative base is set.
    process.DetermineOrphanedImages({link + QStringLiteral("/cover.jpg")}, {cover}, orphans);
    EXPECT_TRUE(orphans.empty());
}

TEST(OrphanedImagesScan, ListsOnlyUnreferencedImagesOfTheChosenFolders)
{
    QTemporaryDir dir;
    const QString images = dir.filePath(QStringLiteral("images/"));
    const QString thumbs = images + QStringLiteral("thumbs/");
    const QString pick = dir.filePath(QStringLiteral("pick/"));
    Touch(images + QStringLiteral("cover.jpg"));
    Touch(images + QStringLiteral("old.png"));
    Touch(images + QStringLiteral("new.webp"));
    Touch(images + QStringLiteral("notes.txt"));
    // Neither this dot file nor notes.txt turns up in an expected list below, though both lie in a
    // walked folder.
    Touch(images + QStringLiteral(".hidden.jpg"));
    Touch(images + QStringLiteral("sub/deep.gif"));
    Touch(thumbs + QStringLiteral("t1.jpg"));
    Touch(thumbs + QStringLiteral("t2.jpg"));
    Touch(pick + QStringLiteral("marvel16.png"));

    TImageRoot root;
    root.Refer(images + QStringLiteral("cover.jpg"));
    root.Refer(thumbs + QStringLiteral("t1.jpg"));
    const std::vector<int> fields{kTitleFieldID};

    const auto scan = [&](TOrphanedImageTypes type) {
        TOrphanedImagesProcess process(nullptr);
        process.SetRelativeBase(images);
        const QStringList excluded = OrphanScanExcludeFolders(type, images, thumbs, pick);
        QStringList found;
        // The three folders are walked for every type; the excluded list alone narrows the search.
        // With oiThumnails the image folder is excluded, yet the thumbnail folder inside it is
        // still listed, as it is walked in its own right.
        for (const QString& folder : {images, thumbs, pick})
            process.ListImagesInFolder(folder, excluded, found, TOrphanedImagesProcess::CountFilesInFolder(folder),
                                       true);
        // The walk goes into subfolders, so with nothing excluded a thumbnail can be met below the
        // image folder and again in its own folder. Each path must count once, or the names
        // compared below would repeat.
        found.removeDuplicates();
        QStringList stored;
        process.ListDBImages(root, fields, stored);
        TOrphanedImageList orphans;
        process.DetermineOrphanedImages(found, stored, orphans);
        QStringList names;
        for (const QString& path : OrphanPaths(orphans))
            names.append(QFileInfo(path).fileName());
        // Sorted, so that the order in which the folders yield their entries does not matter.
        names.sort();
        return names;
    };

    // The thumbnail folder inside the image folder is skipped for covers.
    EXPECT_EQ(scan(TOrphanedImageTypes::oiCovers),
              (QStringList{"deep.gif", "new.webp", "old.png"}));
    // Nine files were made; without the text file, the dot file and the two referenced ones, five
    // are left.
    EXPECT_EQ(scan(TOrphanedImageTypes::oiAll),
              (QStringList{"deep.gif", "marvel16.png", "new.webp", "old.png", "t2.jpg"}));
    EXPECT_EQ(scan(TOrphanedImageTypes::oiThumnails), (QStringList{"t2.jpg"}));
    EXPECT_EQ(scan(TOrphanedImageTypes::oiPickListImages), (QStringList{"marvel16.png"}));
}

TEST(OrphanedImagesScan, ExcludedFoldersByType)
{
    const QString a = QStringLiteral("/i/"), t = QStringLiteral("/t/"), p = QStringLiteral("/p/");
    EXPECT_TRUE(OrphanScanExcludeFolders(TOrphanedImageTypes::oiAll, a, t, p).isEmpty());
    EXPECT_EQ(OrphanScanExcludeFolders(TOrphanedImageTypes::oiCovers, a, t, p), (QStringList{t, p}));
    // The result keeps the argument order, with the folder of the scanned kind taken out.
    EXPECT_EQ(OrphanScanExcludeFolders(TOrphanedImageTypes::oiThumnails, a, t, p), (QStringList{a, p}));
    // A folder shared with the scanned kind is never left out.
    EXPECT_EQ(OrphanScanExcludeFolders(TOrphanedImageTypes::oiPickListImages, a, t, a), (QStringList{t}));
}

TEST(OrphanedImagesDelete, MovesSelectedFilesAndKeepsFailures)
{
    QTemporaryDir dir;
    const QString keep = dir.filePath(QStringLiteral("keep.jpg"));
    const QString gone = dir.filePath(QStringLiteral("gone.jpg"));
    // The two sizes differ, so the byte total below also shows which file was counted.
    Touch(keep, 100);
    Touch(gone, 2048);
    TOrphanedImageList orphans;
    orphans.push_back(std::make_unique<TOrphanedImage>(keep));
    orphans.push_back(std::make_unique<TOrphanedImage>(gone, true));
    // Never created on disk, so moving it must fail although it is selected.
    orphans.push_back(std::make_unique<TOrphanedImage>(dir.filePath(QStringLiteral("missing.jpg")), true));

    TDeleteImagesProcess process(nullptr);
    // Values that no run can report, which shows that the call sets both results.
    std::int64_t bytes = -1;
    int deleted = -1;
    process.DeleteOrphanedImages(orphans, 2, bytes, deleted);

    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(bytes, 2048);
    EXPECT_FALSE(QFile::exists(gone));
    EXPECT_TRUE(QFile::exists(keep));
    // The unselected and the failed one stay listed, the failed one selected.
    ASSERT_EQ(orphans.size(), 2u);
    EXPECT_EQ(orphans[0]->ImagePath(), keep);
    // The failed entry was third and has moved up to index 1, as the moved file's entry left the
    // list.
    EXPECT_TRUE(orphans[1]->Selected());
}

TEST(OrphanedImagesDelete, ShortByteSizeTexts)
{
    EXPECT_EQ(TOrphanedImage::ShortByteSizeText(0), QStringLiteral("0 bytes"));
    EXPECT_EQ(TOrphanedImage::ShortByteSizeText(1023), QStringLiteral("1023 bytes"));
    // 1536 / 1024 is 1.5. From KB upwards three digits are shown, so the decimals shrink as the
    // number grows: 1.50, 50.5, 300.
    EXPECT_EQ(TOrphanedImage::ShortByteSizeText(1536), QStringLiteral("1.50 KB"));
    EXPECT_EQ(TOrphanedImage::ShortByteSizeText(50 * 1024 + 512), QStringLiteral("50.5 KB"));
    EXPECT_EQ(TOrphanedImage::ShortByteSizeText(300ll * 1024 * 1024), QStringLiteral("300 MB"));
}
