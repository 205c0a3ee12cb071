/*
 * Mirrors and quarter-turns picture files in place, reads their dimensions and brings pictures
 * upright by their EXIF orientation. The four public turning methods meet in Turn, which reads the
 * whole file and picks one of three routes: decoding and re-encoding for anything but JPEG,
 * rewriting the orientation tag, or a lossless JPEG transform. Size queries read the header and
 * swap width and height for tags that include a quarter turn. Upright correction exists twice with
 * the same steps, once on a decoded image and once on JPEG bytes, so a change to one belongs in
 * the other too.
 */
#include "storage/cImageTools.h"

#include "services/FileUtils.h"
#include "services/ImageUtils.h"
#include "storage/cImageToolsJpeg.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <array>
#include "storage/VipsInclude.h"

using vips::VImage;

namespace {

// The order of the values is the row order of kNewTag, since NewTag uses the value as the row
// index.
enum class TTurn { FlipHorizontal, FlipVertical, RotateLeft, RotateRight };

// New orientation tag for old tags 1 to 8, per operation.
constexpr std::array<std::array<int, 8>, 4> kNewTag{{
    {2, 1, 4, 3, 6, 5, 8, 7}, // FlipHorizontal
    {4, 3, 2, 1, 8, 7, 6, 5}, // FlipVertical
    {8, 5, 6, 7, 4, 1, 2, 3}, // RotateLeft
    {6, 7, 8, 5, 2, 3, 4, 1}, // RotateRight
}};

int NewTag(TTurn turn, int oldTag)
{
    // Keeps the column index within 0 to 7; any other tag comes back as it was.
    if (oldTag < 1 || oldTag > 8)
        return oldTag;
    // Tag 6 turned right reads row 3, column 5 and gives 3: a quarter turn plus another makes a
    // half turn.
    return kNewTag[static_cast<std::size_t>(turn)][static_cast<std::size_t>(oldTag - 1)];
}

TJpegTransform JpegTransformOf(TTurn turn)
{
    switch (turn) {
    case TTurn::FlipHorizontal: return TJpegTransform::MirrorLeftRight;
    case TTurn::FlipVertical: return TJpegTransform::MirrorTopBottom;
    case TTurn::RotateLeft: return TJpegTransform::TurnLeft;
    case TTurn::RotateRight: return TJpegTransform::TurnRight;
    }
    return TJpegTransform::MirrorLeftRight;
}

bool ReadFileBytes(const QString& path, QByteArray& data)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    data = file.readAll();
    // readAll returns no status, so a read that broke off shows only in the error state. An empty
    // file still counts as read.
    return file.error() == QFileDevice::NoError;
}

// Rewrites a file in one step: it holds its old or its new bytes, never half.
bool WriteFileBytes(const QString& path, const QByteArray& data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(data);
    // The result of write needs no check of its own: QSaveFile remembers a failed write, and
    // commit then returns false and leaves the old file.
    return file.commit();
}

// Puts the bytes in the file's place through a temporary file in its folder,
// named with the first three characters of the file's extension.
void ReplaceThroughTemporary(const QString& path, const QByteArray& data)
{
    const QFileInfo info(path);
    // For "photo.jpeg" the template is "jpeXXXXXX.tmp", where Qt replaces the X's with a unique
    // part. Using the target's own folder keeps the rename on one volume.
    QTemporaryFile temporary(info.absolutePath() + QLatin1Char('/') + info.suffix().left(3) + QStringLiteral("XXXXXX.tmp"));
    if (!temporary.open())
        return;
    // The flush pushes buffered bytes out, so a full disk shows here, before the target is
    // touched.
    const bool written = temporary.write(data) == data.size() && temporary.flush();
    temporary.close();
    if (!written)
        return;
    RenameFileOrFail(temporary.fileName(), path); // reports a target it cannot replace
    // Auto-removal stays on until the rename is done, so the early return above deletes the
    // half-written temporary file.
    temporary.setAutoRemove(false);
}

VImage ApplyTurn(const VImage& image, TTurn turn)
{
    switch (turn) {
    case TTurn::FlipHorizontal: return image.flip(VIPS_DIRECTION_HORIZONTAL);
    case TTurn::FlipVertical: return image.flip(VIPS_DIRECTION_VERTICAL);
    // libvips counts angles clockwise, so 270 degrees is a quarter turn to the left.
    case TTurn::RotateLeft: return image.rot(VIPS_ANGLE_D270);
    case TTurn::RotateRight: return image.rot(VIPS_ANGLE_D90);
    }
    return image;
}

// Decodes, turns and writes back in the format the file's extension names;
// nothing is written when decoding or encoding fails.
void TurnPixels(const QString& path, const QByteArray& data, TTurn turn)
{
    try {
        // The image refers to the bytes of data without copying them, and pixels may be decoded
        // only while writing, so data must outlive it. Failing on truncation stops a cut-off
        // picture from being written back with its missing part filled in.
        VImage image = VImage::new_from_buffer(data.constData(), static_cast<size_t>(data.size()), "",
                                               VImage::option()->set("fail_on", VIPS_FAIL_ON_TRUNCATED));
        image = ApplyTurn(image, turn);
        void* buffer = nullptr;
        size_t size = 0;
        const QByteArray suffix = ("." + QFileInfo(path).suffix()).toUtf8();
        image.write_to_buffer(suffix.constData(), &buffer, &size);
        // libvips hands over the encoded buffer, which must be released with g_free.
        const std::unique_ptr<void, void (*)(void*)> owned(buffer, g_free);
        WriteFileBytes(path, QByteArray(static_cast<const char*>(buffer), static_cast<qsizetype>(size)));
    } catch (const vips::VError&) {
        // An unreadable picture or a format that cannot be written: file unchanged.
    }
}

// Returns the file's orientation tag after a turn by tag, or the old tag if that write failed. All
// other routes return 1, also when the file cannot be read. byTag matters only for JPEG data,
// recognised by content and not by extension.
std::int32_t Turn(const QString& path, bool byTag, TTurn turn)
{
    StartImageLibrary();
    QByteArray data;
    if (!ReadFileBytes(path, data))
        return 1;
    if (!IsJpegData(data)) {
        TurnPixels(path, data, turn);
        return 1;
    }
    if (byTag) {
        const TJpegExif exif = ReadJpegExif(data);
        // Only a file that holds an orientation tag can be turned by the tag
        // alone; any other is turned losslessly below.
        if (exif.orientationPos >= 0) {
            const int tag = NewTag(turn, exif.orientation);
            WriteJpegOrientation(data, tag);
            return WriteFileBytes(path, data) ? tag : exif.orientation;
        }
    }
    QByteArray turned;
    QString error;
    if (TransformJpeg(data, JpegTransformOf(turn), turned, error))
        ReplaceThroughTemporary(path, turned);
    return 1;
}

// Opens the file for its header only; no pixels are decoded.
bool ReadHeader(const QString& path, int& width, int& height, int& orientation)
{
    StartImageLibrary();
    if (!QFileInfo(path).isFile())
        return false;
    try {
        const VImage image = VImage::new_from_source(vips::VSource::new_from_file(QFile::encodeName(path).constData()), "");
        width = image.width();
        height = image.height();
        orientation = TExifOrientate::Orientation(image);
        return true;
    } catch (const vips::VError&) {
        return false;
    }
}

// Tags 5 to 8 include a quarter turn, so the shown picture has its sides swapped: 4000 by 3000
// stored with tag 6 is shown 3000 wide and 4000 high.
bool IsQuarterTurned(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

} // namespace

std::int32_t TImageTools::FlipHorizontal(const QString& pInputFilename, bool pDoEXIFFlip)
{
    return Turn(pInputFilename, pDoEXIFFlip, TTurn::FlipHorizontal);
}

std::int32_t TImageTools::FlipVertical(const QString& pInputFilename, bool pDoEXIFFlip)
{
    return Turn(pInputFilename, pDoEXIFFlip, TTurn::FlipVertical);
}

std::int32_t TImageTools::RotateLeft(const QString& pInputFilename, bool pDoEXIFRotate)
{
    return Turn(pInputFilename, pDoEXIFRotate, TTurn::RotateLeft);
}

std::int32_t TImageTools::RotateRight(const QString& pInputFilename, bool pDoEXIFRotate)
{
    return Turn(pInputFilename, pDoEXIFRotate, TTurn::RotateRight);
}

// A file whose header cannot be read gives 1.
std::int32_t TImageTools::GetImageHeight(const QString& pInputFilename, bool pCompensateForEXIF)
{
    int width = 0, height = 0, orientation = 0;
    if (!ReadHeader(pInputFilename, width, height, orientation))
        return 1;
    return pCompensateForEXIF && IsQuarterTurned(orientation) ? width : height;
}

std::int32_t TImageTools::GetImageWidth(const QString& pInputFilename, bool pCompensateForEXIF)
{
    int width = 0, height = 0, orientation = 0;
    if (!ReadHeader(pInputFilename, width, height, orientation))
        return 1;
    return pCompensateForEXIF && IsQuarterTurned(orientation) ? height : width;
}

// Gives 0 when the image has no orientation; checking for the field first keeps vips from
// recording an error for its absence.
int TExifOrientate::Orientation(const VImage& image)
{
    if (vips_image_get_typeof(image.get_image(), VIPS_META_ORIENTATION) == 0)
        return 0;
    int value = 0;
    if (vips_image_get_int(image.get_image(), VIPS_META_ORIENTATION, &value) != 0)
        return 0;
    return value;
}

void TExifOrientate::ExifCorrect(VImage& image)
{
    const int orientation = Orientation(image);
    if (orientation != 0)
        ExifCorrectOrientation(image, orientation);
}

// The mirror must come before the rotation. With tag 5 the top left corner goes to the bottom left
// and then back to the top left; in reverse order it would end at the bottom right, which is the
// result for tag 7. Tag 1 and values outside 1 to 8 change nothing.
void TExifOrientate::ExifCorrectOrientation(VImage& image, int pEXIF_Orientation)
{
    const int o = pEXIF_Orientation;
    if (o == 4 || o == 5 || o == 7)
        image = image.flip(VIPS_DIRECTION_VERTICAL);
    if (o == 2)
        image = image.flip(VIPS_DIRECTION_HORIZONTAL);
    if (o == 3)
        image = image.rot(VIPS_ANGLE_D180);
    else if (o == 5 || o == 6)
        image = image.rot(VIPS_ANGLE_D90);
    else if (o == 7 || o == 8)
        image = image.rot(VIPS_ANGLE_D270);
}

void TExifOrientate::ExifPutTopUpLossless(const QString& pInputFilename)
{
    QByteArray data;
    if (!ReadFileBytes(pInputFilename, data) || !IsJpegData(data))
        return;
    const TJpegExif exif = ReadJpegExif(data);
    if (exif.orientationPos < 0)
        return;
    const int o = exif.orientation;
    // Already upright, so the file is not rewritten.
    if (o == 1)
        return;
    std::vector<TJpegTransform> steps;
    if (o == 2)
        steps.push_back(TJpegTransform::MirrorLeftRight);
    if (o == 4 || o == 5 || o == 7)
        steps.push_back(TJpegTransform::MirrorTopBottom);
    if (o == 3)
        steps.push_back(TJpegTransform::Turn180);
    else if (o == 5 || o == 6)
        steps.push_back(TJpegTransform::TurnRight);
    else if (o == 7 || o == 8)
        steps.push_back(TJpegTransform::TurnLeft);
    // All steps run in memory and the file is replaced once, so a failed
    // step leaves the file as it was.
    QString error;
    for (const TJpegTransform step : steps) {
        QByteArray turned;
        // The result goes to a separate buffer, which becomes the input of the next step only
        // after success.
        if (!TransformJpeg(data, step, turned, error))
            return;
        data = std::move(turned);
    }
    // The pixels are upright now; with the old tag left in place, viewers would turn them a second
    // time.
    WriteJpegOrientation(data, 1);
    ReplaceThroughTemporary(pInputFilename, data);
}
