// The comic's images: the paths of the comic and its stories, and which of
// the user's covers are worth uploading.
#include "ComicFixtures.h"
#include "comic/cComicSection.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ik::test;
using namespace BookFieldID;

namespace {

// Picture writes real image files into a temporary folder, because the upload decision depends on
// a width read from disk. The path test uses names alone and needs no files.
class ComicImagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCurrentRoot(&root);
        ASSERT_TRUE(folder.isValid());
    }
    void TearDown() override { SetCurrentRoot(nullptr); }

    QString Picture(const QString& name, int width)
    {
        const QString path = folder.filePath(name);
        QImage image(width, 900, QImage::Format_RGB32);
        // A new QImage holds uninitialised pixels, so it is filled before saving.
        image.fill(Qt::white);
        // A non-fatal check, since a fatal assertion cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    TComicTexts texts;
    TComicFileRoot root;
    QTemporaryDir folder;
};

TEST_F(ComicImagesTest, ImagePathsOfTheComicThenOfItsStories)
{
    TComic* comic = root.AddComic();
    comic->SetFrontImageFile(QStringLiteral("/covers/front.jpg"));
    comic->SetBackImageFile(QStringLiteral("/covers/back.jpg"));
    auto* story = static_cast<TComicSection*>(comic->ComicSectionList()->AddNew());
    story->SetFrontCover(QStringLiteral("/covers/story.jpg"));
    comic->ComicSectionList()->AddNew(); // a story without a cover adds nothing

    QStringList paths;
    // The two ids ask for the comic's front and back, and the story's cover follows them.
    comic->GetImagePaths({dfCoverFront, dfCoverBack}, paths);
    EXPECT_EQ(paths, QStringList({"/covers/front.jpg", "/covers/back.jpg", "/covers/story.jpg"}));
}

TEST_F(ComicImagesTest, UserCoversWiderThan420AreWorthUploading)
{
    struct TCase {
        QString front;
        QString back;
        bool frontFlag;
        bool backFlag;
    };
    // The limit itself is excluded: 420 is not flagged, nor is 400 or a file that does not exist,
    // while 600 is.
    const TCase cases[] = {
        {Picture("wide.png", 600), Picture("narrow.png", 400), true, false},
        {Picture("edge.png", 420), folder.filePath("missing.png"), false, false},
    };
    for (const TCase& c : cases) {
        TComic* comic = root.AddComic();
        comic->SetFrontImageFile(c.front);
        comic->SetBackImageFile(c.back);
        comic->SetShouldUploadUserBackCover(true); // a flag set before is decided anew
        // Reset after the setters, so that the dirty state checked below comes from the two
        // flagging calls.
        comic->SetDirty(false);
        comic->FlagUserFrontCover();
        comic->FlagUserBackCover();
        EXPECT_EQ(comic->ShouldUploadUserFrontCover(), c.frontFlag) << c.front.toStdString();
        EXPECT_EQ(comic->ShouldUploadUserBackCover(), c.backFlag) << c.back.toStdString();
        EXPECT_EQ(comic->Dirty(), c.frontFlag || c.backFlag);
    }
}

// Unlike the single flagging calls, the root's pass does not reconsider a flag that is already on.
// The back cover is 400 wide and would lose its flag if it were decided anew.
TEST_F(ComicImagesTest, AutoFlaggingDecidesOnlyTheFlagsThatAreOff)
{
    TComic* comic = root.AddComic();
    comic->SetFrontImageFile(Picture("wide.png", 600));
    comic->SetBackImageFile(Picture("narrow.png", 400));
    comic->SetShouldUploadUserBackCover(true); // the user's choice stays
    comic->SetDirty(false);
    root.DoAutoFlagCovers(nullptr);
    EXPECT_TRUE(comic->ShouldUploadUserFrontCover());
    EXPECT_TRUE(comic->ShouldUploadUserBackCover());
    // The front flag went from off to on during the pass, which is what makes the comic dirty
    // again.
    EXPECT_TRUE(comic->Dirty());
}

} // namespace
