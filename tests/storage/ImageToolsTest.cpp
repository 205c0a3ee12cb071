/*
 * Checks turning and mirroring of image files, by camera tag and by pixels, against the same turns
 * made in memory with libvips. A small marked picture is saved to a temporary folder, often with a
 * chosen tag, changed on disk, then decoded again and compared. Since a changed tag and moved
 * pixels can mean the same picture, the comparison often goes by how the file looks upright.
 * Pictures that are compared must have equal sizes, so sizes are usually asserted first.
 */
#include "ImageFixtures.h"
#include "storage/cImageTools.h"
#include "storage/cImageToolsJpeg.h"

#include <QTemporaryDir>
#include <functional>

using namespace ik::test;
using vips::VImage;

namespace {

// GoogleTest makes a new fixture for each test, so each has its own folder, removed with the
// fixture. File names can be reused without one test seeing another's files.
class ImageToolsTest : public ::testing::Test {
protected:
    QString PathOf(const QString& name) const { return mDir.filePath(name); }
    int TagOf(const QString& path) const { return ReadJpegExif(ReadBytes(path)).orientation; }

    QTemporaryDir mDir;
};

// What the file looks like when shown upright by its camera tag.
VImage Upright(const QString& path)
{
    // Load gives the pixels as stored; the correction then turns the copy in memory, and the file
    // keeps its tag.
    VImage image = Load(path);
    TExifOrientate::ExifCorrect(image);
    return image;
}

struct TTurnCase {
    const char* name;
    // The bool asks for a change of the tag where the file has one; false asks for the pixels to
    // be turned. The result is the orientation the file has afterwards.
    std::int32_t (*operation)(const QString&, bool);
    std::function<VImage(const VImage&)> pixels;
};

const std::vector<TTurnCase>& TurnCases()
{
    // libvips counts angles clockwise, so a turn to the left is 270 degrees. The list is static
    // because a reference to it is returned.
    static const std::vector<TTurnCase> cases{
        {"FlipHorizontal", &TImageTools::FlipHorizontal, [](const VImage& i) { return i.flip(VIPS_DIRECTION_HORIZONTAL); }},
        {"FlipVertical", &TImageTools::FlipVertical, [](const VImage& i) { return i.flip(VIPS_DIRECTION_VERTICAL); }},
        {"RotateLeft", &TImageTools::RotateLeft, [](const VImage& i) { return i.rot(VIPS_ANGLE_D270); }},
        {"RotateRight", &TImageTools::RotateRight, [](const VImage& i) { return i.rot(VIPS_ANGLE_D90); }},
    };
    return cases;
}

} // namespace

TEST_F(ImageToolsTest, CorrectionByOrientationMatchesTheCameraStandard)
{
    // The library's own automatic rotation follows the camera standard; ours
    // must show every one of the eight tags the same way.
    const VImage source = MarkedImage(32, 16);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        VImage ours = source.copy();
        TExifOrientate::ExifCorrectOrientation(ours, orientation);
        VImage tagged = source.copy();
        tagged.set(VIPS_META_ORIENTATION, orientation);
        const VImage reference = tagged.autorot();
        // Tags 5 to 8 swap the sides, so 32 by 16 becomes 16 by 32. A source that is not square
        // makes a missing quarter turn show up here already.
        ASSERT_EQ(ours.width(), reference.width()) << orientation;
        ASSERT_EQ(ours.height(), reference.height()) << orientation;
        EXPECT_EQ(MaxDifference(ours, reference), 0) << "orientation " << orientation;
    }
    VImage unchanged = source.copy();
    // 9 lies just outside the range 1 to 8 and must leave the picture as it is.
    TExifOrientate::ExifCorrectOrientation(unchanged, 9);
    EXPECT_EQ(MaxDifference(unchanged, source), 0);
}

TEST_F(ImageToolsTest, TurningByTagShowsTheSameAsTurningThePixels)
{
    // For each operation and each old tag: the new tag must make the file
    // look exactly as if its upright picture had been turned.
    const VImage source = MarkedImage(32, 16);
    for (const TTurnCase& turn : TurnCases()) {
        for (int tag = 1; tag <= 8; ++tag) {
            const QString path = PathOf(QStringLiteral("tag.jpg"));
            SaveJpeg(source, path, tag);
            const QByteArray before = ReadBytes(path);
            // Must be worked out before the operation, which changes the same file.
            const VImage expected = turn.pixels(Upright(path));
            const int result = turn.operation(path, true);
            EXPECT_EQ(result, TagOf(path)) << turn.name << " tag " << tag;
            // An equal length shows that the tag was overwritten in place and the picture was not
            // encoded again.
            EXPECT_EQ(ReadBytes(path).size(), before.size()) << "only the tag changes";
            const VImage shown = Upright(path);
            ASSERT_EQ(shown.width(), expected.width()) << turn.name << " tag " << tag;
            EXPECT_EQ(MaxDifference(shown, expected), 0) << turn.name << " tag " << tag;
        }
    }
}

TEST_F(ImageToolsTest, RotateRightByTagOrLosslessly)
{
    const QString path = PathOf(QStringLiteral("cover.jpg"));
    SaveJpeg(MarkedImage(64, 48), path, 1);
    // Tag 6 means "show turned a quarter clockwise", so an upright file with tag 1 becomes 6 when
    // turned right.
    EXPECT_EQ(TImageTools::RotateRight(path, true), 6);
    EXPECT_EQ(TagOf(path), 6);
    EXPECT_EQ(Load(path).width(), 64) << "pixels stay";

    SaveJpeg(MarkedImage(64, 48), path, 1);
    // Now the pixels move, so the tag stays 1; setting 6 as well would turn the picture twice.
    EXPECT_EQ(TImageTools::RotateRight(path, false), 1);
    const VImage turned = Load(path);
    EXPECT_EQ(turned.width(), 48);
    EXPECT_EQ(turned.height(), 64);
    // The red part was 32 by 24 at the top left. Turned right, it covers x 24 to 47 and y 0 to 31,
    // so the point (40, 5) lies well inside it.
    EXPECT_TRUE(IsReddish(Pixel(turned, 40, 5))) << "red quarter now top right";
    EXPECT_EQ(TagOf(path), 1) << "markers kept";
    EXPECT_EQ(ReadJpegExif(ReadBytes(path)).present, true);
    // No temporary file is left beside the image.
    EXPECT_EQ(QDir(mDir.path()).entryList(QDir::Files).size(), 1);
}

TEST_F(ImageToolsTest, LosslessTurnsRoundTripExactly)
{
    // Block-aligned size: four quarter turns, or two mirrors, give back the
    // very same decoded pixels (no re-encoding happened).
    const QString path = PathOf(QStringLiteral("round.jpg"));
    // Both sides are multiples of 16, so the picture holds whole blocks only. Partial blocks at an
    // edge cannot be moved without loss, and the comparison with 0 would then fail. No orientation
    // is passed, so the file has no tag to change.
    SaveJpeg(MarkedImage(64, 48), path);
    const VImage original = Load(path);
    for (int i = 0; i < 4; ++i)
        TImageTools::RotateLeft(path, false);
    EXPECT_EQ(MaxDifference(Load(path), original), 0);
    TImageTools::FlipHorizontal(path, false);
    TImageTools::FlipHorizontal(path, false);
    TImageTools::FlipVertical(path, true); // no tag in this file: lossless as well
    TImageTools::FlipVertical(path, true);
    EXPECT_EQ(MaxDifference(Load(path), original), 0);
}

TEST_F(ImageToolsTest, OtherFormatsAreTurnedByTheirPixels)
{
    const QString path = PathOf(QStringLiteral("cover.png"));
    SavePng(MarkedImage(40, 20), path);
    // A PNG is turned by its pixels even when the tag is asked for, hence the result 1.
    EXPECT_EQ(TImageTools::FlipHorizontal(path, true), 1);
    EXPECT_TRUE(ReadBytes(path).startsWith("\x89PNG")) << "rewritten as PNG";
    const VImage mirrored = Load(path);
    // The red part moves from x 0 to 19 over to x 20 to 39, so (35, 2) is red and (2, 2) is not.
    EXPECT_TRUE(IsReddish(Pixel(mirrored, 35, 2)));
    EXPECT_FALSE(IsReddish(Pixel(mirrored, 2, 2)));

    EXPECT_EQ(TImageTools::RotateRight(path, false), 1);
    EXPECT_EQ(Load(path).width(), 20);
}

TEST_F(ImageToolsTest, DamagedOrMissingFilesAreLeftAlone)
{
    const QString jpeg = PathOf(QStringLiteral("broken.jpg"));
    // The first bytes are those of a real JPEG, so the file passes for one by its start and fails
    // only when its content is read.
    const QByteArray broken = QByteArray("\xFF\xD8\xFF\xE0") + QByteArray(200, '\x11');
    WriteBytes(jpeg, broken);
    const QString png = PathOf(QStringLiteral("broken.png"));
    WriteBytes(png, QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(50, '\0'));
    for (auto operation : {&TImageTools::FlipHorizontal, &TImageTools::RotateLeft}) {
        // A failure returns 1, the same as a finished pixel turn, so the result alone does not
        // tell them apart. That is why the files themselves are compared below.
        EXPECT_EQ(operation(jpeg, false), 1);
        EXPECT_EQ(operation(png, false), 1);
        EXPECT_EQ(operation(PathOf(QStringLiteral("missing.jpg")), true), 1);
    }
    EXPECT_EQ(ReadBytes(jpeg), broken);
    // 8 bytes of signature and 50 zeros: the file has kept its length.
    EXPECT_EQ(ReadBytes(png).size(), 58);
    EXPECT_FALSE(QFile::exists(PathOf(QStringLiteral("missing.jpg"))));
}

TEST_F(ImageToolsTest, HeaderSizesCompensateForQuarterTurns)
{
    const QString photo = PathOf(QStringLiteral("photo.jpg"));
    SaveJpeg(MarkedImage(300, 400), photo, 6);
    // Tag 6 is a quarter turn, so with compensation the stored 300 by 400 is reported as 400 by
    // 300.
    EXPECT_EQ(TImageTools::GetImageWidth(photo, true), 400);
    EXPECT_EQ(TImageTools::GetImageWidth(photo, false), 300);
    EXPECT_EQ(TImageTools::GetImageHeight(photo, true), 300);
    EXPECT_EQ(TImageTools::GetImageHeight(photo, false), 400);

    const QString upright = PathOf(QStringLiteral("upright.jpg"));
    SaveJpeg(MarkedImage(300, 400), upright, 3);
    // Tag 3 is a half turn, which does not swap the sides.
    EXPECT_EQ(TImageTools::GetImageWidth(upright, true), 300);

    // A file that cannot be read gives 1 as its size, not 0.
    EXPECT_EQ(TImageTools::GetImageWidth(PathOf(QStringLiteral("none.jpg")), true), 1);
    EXPECT_EQ(TImageTools::GetImageHeight(PathOf(QStringLiteral("none.jpg")), false), 1);
}

TEST_F(ImageToolsTest, PutTopUpLosslessMakesTheFileUpright)
{
    const VImage source = MarkedImage(64, 48);
    for (int tag = 1; tag <= 8; ++tag) {
        const QString path = PathOf(QStringLiteral("topup.jpg"));
        SaveJpeg(source, path, tag);
        const VImage expected = Upright(path);
        TExifOrientate::ExifPutTopUpLossless(path);
        // The tag must go back to 1 together with the turned pixels, or a viewer would turn the
        // picture a second time. For the same reason the file is read below with Load and not with
        // Upright: its stored pixels must already be upright.
        EXPECT_EQ(TagOf(path), 1) << tag;
        const VImage now = Load(path);
        ASSERT_EQ(now.width(), expected.width()) << tag;
        // Lossless turns of the coded blocks decode within rounding of a
        // turned decoded picture.
        EXPECT_LE(MaxDifference(now, expected), 8) << tag;
    }
}
