/*
 * Drives thumbnail making end to end on pictures drawn and saved into a temporary folder for each
 * test. The first half calls the generator directly and reads the written file back, checking
 * size, padding, orientation, format, filter, watermark and failures. The second half runs the
 * same work through a worker pool and through a process that updates the thumbnail paths of data
 * items. In both, results are read only after the call or the wait for the workers has returned.
 * Most expected numbers follow from one shared box of 150 by 210.
 */
#include "ImageFixtures.h"
#include "model/cData.h"
#include "storage/cImageToolsJpeg.h"
#include "storage/cThumbNails.h"

#include <QDir>
#include <QTemporaryDir>

using namespace ik::test;
using vips::VImage;

namespace {

// The box most tests use. A cover of 1000 by 1500 is scaled by the smaller of 150/1000 and
// 210/1500, that is 0.14, to 140 by 210. Changing a value here shifts the expected sizes
// throughout the tests.
TThumbParams ComicParams()
{
    TThumbParams params;
    params.Method = TThumbMethod::tmHighQualityFilter;
    params.Size = 150;
    params.Height = 210;
    return params;
}

// Each test gets a fresh fixture and with it an empty folder, so equal file names in different
// tests never meet.
class ThumbNailsTest : public ::testing::Test {
protected:
    QString PathOf(const QString& name) const { return mDir.filePath(name); }

    // Makes the thumbnail and checks that it was written.
    VImage Thumb(const QString& source, const QString& target, const TThumbParams& params, bool always = false)
    {
        QString error;
        // The check cannot be a fatal assertion, since those need a function returning void. After
        // a failure the file is therefore still loaded, and the error text explains the first
        // message.
        EXPECT_TRUE(TThumbNailGenerator().GenerateThumb(source, target, params, always, &error)) << error.toStdString();
        return Load(target);
    }

    // Holds sources and thumbnails alike and deletes them with the fixture. Pools are local to the
    // test bodies, so they are gone before the folder is.
    QTemporaryDir mDir;
};

bool IsPng(const QByteArray& data)
{
    // The start of the PNG signature. The hex escape ends at the P, which is no hex digit.
    return data.startsWith("\x89PNG");
}

} // namespace

TEST_F(ThumbNailsTest, ComicGeometry)
{
    // The expected size is that of the whole written picture, band included. For 300 by 200 the
    // scale is 0.5, giving 150 by 100; 210 - 100 leaves 110 band rows.
    struct TCase {
        const char* name;
        int width, height, orientation;
        int thumbWidth, thumbHeight;
        int bandRows; // transparent rows on top
    };
    const TCase cases[] = {
        {"portrait cover bounded by its height", 1000, 1500, 0, 140, 210, 0},
        {"small cover is padded, not enlarged", 100, 100, 0, 100, 210, 110},
        {"landscape cover bounded by its width, padded", 300, 200, 0, 150, 210, 110},
        // Stored 2000 by 1500 turned a quarter: the box becomes 210 by 150,
        // 200 by 150 turned upright is 150 by 200, higher than 150: no band.
        {"photo tagged 6, wide stored", 2000, 1500, 6, 150, 200, 0},
        {"photo tagged 6, tall stored", 1500, 1000, 6, 140, 210, 0},
    };
    for (const TCase& c : cases) {
        const QString source = PathOf(QStringLiteral("source.jpg"));
        SaveJpeg(MarkedImage(c.width, c.height), source, c.orientation);
        const QString target = PathOf(QStringLiteral("thumb.png"));
        const VImage thumb = Thumb(source, target, ComicParams());
        EXPECT_TRUE(IsPng(ReadBytes(target))) << c.name;
        EXPECT_EQ(thumb.width(), c.thumbWidth) << c.name;
        EXPECT_EQ(thumb.height(), c.thumbHeight) << c.name;
        if (c.bandRows > 0) {
            // Fatal, because the alpha value is read as the fourth band and would not exist in a
            // picture of three.
            ASSERT_EQ(thumb.bands(), 4) << c.name;
            // The two rows on either side of the edge are read: with a band of 110 rows, row 109
            // must be clear and row 110 opaque.
            EXPECT_EQ(Pixel(thumb, c.thumbWidth / 2, c.bandRows - 1)[3], 0) << c.name << ": band transparent";
            EXPECT_EQ(Pixel(thumb, c.thumbWidth / 2, c.bandRows)[3], 255) << c.name << ": picture at the bottom";
        } else {
            // Without a band nothing is transparent, so no alpha channel may be added.
            EXPECT_FALSE(thumb.has_alpha()) << c.name;
        }
        // Upright: the red quarter is top left of the picture, as the tag shows it.
        VImage upright = Load(source);
        // Turns the loaded source in place, so its corners can be compared with those of the
        // thumbnail.
        TExifOrientate::ExifCorrect(upright);
        // Points two pixels inside the corners are compared for redness, not for exact colour, as
        // JPEG coding and resampling change the values slightly. The band is skipped by adding its
        // rows. A picture turned wrongly would have the red quarter in another corner.
        EXPECT_EQ(IsReddish(Pixel(thumb, 2, c.bandRows + 2)), IsReddish(Pixel(upright, 2, 2))) << c.name;
        EXPECT_EQ(IsReddish(Pixel(thumb, c.thumbWidth - 3, c.thumbHeight - 3)),
                  IsReddish(Pixel(upright, upright.width() - 3, upright.height() - 3)))
            << c.name;
        EXPECT_EQ(ReadJpegExif(ReadBytes(target)).present, false);
    }
}

TEST_F(ThumbNailsTest, UnchangedImageIsCopiedOnlyIntoItsOwnFormat)
{
    // Bytes after the end of the picture survive a copy, never an encoding.
    const QByteArray trailer("trailing bytes");
    const QString png = PathOf(QStringLiteral("exact.png"));
    SavePng(MarkedImage(150, 210), png);
    // The source fills the box exactly, so no scaling is called for. The extra bytes follow the
    // end of the PNG data and do not hinder decoding.
    WriteBytes(png, ReadBytes(png) + trailer);
    Thumb(png, PathOf(QStringLiteral("t1.png")), ComicParams());
    EXPECT_EQ(ReadBytes(PathOf(QStringLiteral("t1.png"))), ReadBytes(png));

    // A JPEG of the exact size under a ".png" name must really become a PNG.
    const QString jpeg = PathOf(QStringLiteral("exact.jpg"));
    SaveJpeg(MarkedImage(150, 210), jpeg);
    WriteBytes(jpeg, ReadBytes(jpeg) + trailer);
    const VImage fromJpeg = Thumb(jpeg, PathOf(QStringLiteral("t2.png")), ComicParams());
    EXPECT_TRUE(IsPng(ReadBytes(PathOf(QStringLiteral("t2.png")))));
    // The signature shows the new format; the lost trailer shows that the picture was encoded and
    // not copied and renamed.
    EXPECT_FALSE(ReadBytes(PathOf(QStringLiteral("t2.png"))).endsWith(trailer));
    EXPECT_EQ(fromJpeg.width(), 150);
    Thumb(jpeg, PathOf(QStringLiteral("t3.jpg")), ComicParams());
    EXPECT_EQ(ReadBytes(PathOf(QStringLiteral("t3.jpg"))), ReadBytes(jpeg));
    // And a PNG under a ".jpg" name becomes a JPEG.
    Thumb(png, PathOf(QStringLiteral("t4.jpg")), ComicParams());
    EXPECT_TRUE(IsJpegData(ReadBytes(PathOf(QStringLiteral("t4.jpg")))));
    EXPECT_FALSE(ReadBytes(PathOf(QStringLiteral("t4.jpg"))).endsWith(trailer));
}

TEST_F(ThumbNailsTest, StretchAndForcedEnlargement)
{
    const QString source = PathOf(QStringLiteral("small.png"));
    SavePng(MarkedImage(100, 50), source);
    TThumbParams stretch = ComicParams();
    // Without proportions to keep, 100 by 50 is pulled to the full 150 by 210 and needs no
    // padding.
    stretch.keepAspectRatio = false;
    VImage thumb = Thumb(source, PathOf(QStringLiteral("s.png")), stretch);
    EXPECT_EQ(thumb.width(), 150);
    EXPECT_EQ(thumb.height(), 210);

    // Forced: enlarged to the box width (proportions kept), then padded.
    thumb = Thumb(source, PathOf(QStringLiteral("f.png")), ComicParams(), true);
    EXPECT_EQ(thumb.width(), 150);
    EXPECT_EQ(thumb.height(), 210);
    // The scale is 150/100, so the picture becomes 150 by 75 and sits at the bottom. Row 135 is
    // its first row and row 134 the last of the band.
    EXPECT_EQ(Pixel(thumb, 75, 210 - 75)[3], 255);
    EXPECT_EQ(Pixel(thumb, 75, 210 - 75 - 1)[3], 0);

    // No size: nothing resampled; the height of -1 follows the size.
    TThumbParams none = ComicParams();
    none.Size = -1;
    none.Height = -1;
    thumb = Thumb(source, PathOf(QStringLiteral("n.png")), none);
    EXPECT_EQ(thumb.width(), 100);
    EXPECT_EQ(thumb.height(), 50);
}

TEST_F(ThumbNailsTest, EachFilterResamplesItsOwnWay)
{
    // A one-pixel checkerboard: the nearest pixel keeps pure black and white,
    // the triangle and Lanczos filters blend, each differently.
    StartImageLibrary();
    // Band 0 holds each pixel's column and band 1 its row, so the parity of their sum gives the
    // checkerboard: 0 or 255 after the multiplication.
    const VImage xy = VImage::xyz(301, 301);
    const VImage checker = (((xy[0] + xy[1]) % 2) * 255).cast(VIPS_FORMAT_UCHAR);
    const QString source = PathOf(QStringLiteral("checker.png"));
    SavePng(checker, source);
    // Filled in the order of the loop: index 0 is no filter, 1 the triangle and 2 the high-quality
    // filter.
    std::vector<VImage> results;
    for (const TThumbMethod method :
         {TThumbMethod::tmFastNoFilter, TThumbMethod::tmSlowTriangleFilter, TThumbMethod::tmHighQualityFilter}) {
        TThumbParams params;
        params.Method = method;
        params.Size = 100;
        // Each method writes a file of its own, so no result is overwritten while the pictures are
        // still being compared.
        results.push_back(Thumb(source, PathOf(QStringLiteral("k%1.png").arg(int(method))), params));
        EXPECT_EQ(results.back().width(), 100);
    }
    const VImage& nearest = results[0];
    // A comparison in libvips yields 255 where it holds and 0 elsewhere. An average of exactly 0
    // thus means that not one pixel lies between black and white.
    const double greys = ((nearest > 0) & (nearest < 255)).avg();
    EXPECT_EQ(greys, 0) << "no filter: only the source's two values";
    EXPECT_GT(((results[1] > 0) & (results[1] < 255)).avg(), 0);
    // Both filters blend, so greys alone would not tell them apart; a difference somewhere shows
    // that the method really picks the filter.
    EXPECT_GT(MaxDifference(results[1], results[2]), 0);
}

TEST_F(ThumbNailsTest, FastThumbsOfLargeJpegsAreDecodedReduced)
{
    // Without a size nothing is resampled, yet 1600 by 1600 decoded at an
    // eighth is 200 by 200, and that reduced picture is written.
    const QString source = PathOf(QStringLiteral("large.jpg"));
    SaveJpeg(MarkedImage(1600, 1600), source);
    // The method is left at its default here; only the later part asks for the high-quality
    // filter.
    TThumbParams params;
    params.Size = -1;
    const QString target = PathOf(QStringLiteral("large_t.jpg"));
    const VImage thumb = Thumb(source, target, params);
    EXPECT_EQ(thumb.width(), 200);
    EXPECT_EQ(thumb.height(), 200);
    EXPECT_TRUE(IsReddish(Pixel(thumb, 10, 10)));
    // The written JPEG is progressive (SOF2) and carries no camera data.
    const QByteArray bytes = ReadBytes(target);
    // The length is given explicitly for a pair of raw bytes. In compressed JPEG data a byte FF is
    // followed by 00 or a restart marker, so the pair cannot arise by chance there.
    EXPECT_TRUE(bytes.contains(QByteArray("\xFF\xC2", 2)));
    EXPECT_FALSE(ReadJpegExif(bytes).present);

    // The high-quality filter decodes at full size and resamples it.
    params.Method = TThumbMethod::tmHighQualityFilter;
    params.Size = 150;
    EXPECT_EQ(Thumb(source, target, params).width(), 150);
}

TEST_F(ThumbNailsTest, WatermarkIsStampedInTheBottomBox)
{
    const QString source = PathOf(QStringLiteral("grey.png"));
    SavePng(FlatImage(300, 420, {100, 100, 100}), source);
    TThumbParams params = ComicParams();
    // The box equals the source size, so nothing is resampled and the background stays at exactly
    // 100.
    params.Size = 300;
    params.Height = 420;
    params.Watermark = QStringLiteral("WWWWWWWWWWW");
    const VImage thumb = Thumb(source, PathOf(QStringLiteral("w.png")), params);
    ASSERT_EQ(thumb.width(), 300);
    // Text colour: average 100 plus 128 is 228, drawn at opacity 164 of 255.
    const VImage box = thumb.extract_area(135, 378, 150, 42);
    // A fully covered pixel is 100 + 128 * 164 / 255, about 182. Hence the limit of 180: it is
    // passed only where the text covers a pixel almost completely. The upper limit is the text
    // colour itself.
    EXPECT_GT(box.max(), 180);
    EXPECT_LE(box.max(), 228);
    // These two areas lie above and to the left of the box. A maximum of exactly 100 means that no
    // text pixel strayed into them.
    EXPECT_EQ(thumb.extract_area(0, 0, 300, 370).max(), 100) << "nothing outside the box";
    EXPECT_EQ(thumb.extract_area(0, 0, 130, 420).max(), 100);
}

TEST_F(ThumbNailsTest, WatermarksAreDrawnAsWrittenEvenWithMarkupCharacters)
{
    const QString source = PathOf(QStringLiteral("grey.png"));
    SavePng(FlatImage(300, 420, {100, 100, 100}), source);
    TThumbParams params = ComicParams();
    params.Size = 300;
    params.Height = 420;
    int n = 0;
    // Changes the watermark in the shared parameters and numbers the target, so the two pictures
    // of a pair are separate files.
    const auto stamp = [&](const QString& text) {
        params.Watermark = text;
        return Thumb(source, PathOf(QStringLiteral("w%1.png").arg(++n)), params);
    };
    // Each pair would draw the same picture if the first text were read as
    // markup: bold in a bold face, an entity as its character.
    const struct {
        const char* text;
        const char* asMarkupWouldShow;
    } cases[] = {
        {"Tom & Jerry", nullptr},
        {"a < 5", nullptr},
        {"5 > 3 \"quoted\" 'it'", nullptr},
        {"<b>Sale</b>", "Sale"},
        {"&amp;", "&"},
        {"<span foreground=\"red\">x</span>", "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const VImage thumb = stamp(QString::fromUtf8(c.text));
        ASSERT_EQ(thumb.width(), 300);
        EXPECT_GT(thumb.extract_area(135, 378, 150, 42).max(), 180) << "text drawn in the box";
        EXPECT_EQ(thumb.extract_area(0, 0, 300, 370).max(), 100) << "nothing outside the box";
        if (c.asMarkupWouldShow) {
            // If the tags were read as markup, both texts would give the same picture and the
            // largest difference would be 0.
            EXPECT_GT(MaxDifference(thumb, stamp(QString::fromUtf8(c.asMarkupWouldShow))), 0)
                << "the brackets and entities are drawn, not read as markup";
        }
    }
}

TEST_F(ThumbNailsTest, WatermarkTooLargeForTheBoxEnds)
{
    // The box of a 20 by 20 picture is 10 by 2 pixels: no legible size fits,
    // so no text is drawn and the thumbnail is still written.
    const QString source = PathOf(QStringLiteral("tiny.png"));
    SavePng(FlatImage(20, 20, {50, 60, 70}), source);
    TThumbParams params;
    params.Size = 20;
    params.Watermark = QStringLiteral("A long watermark text");
    const VImage thumb = Thumb(source, PathOf(QStringLiteral("tiny_t.png")), params);
    EXPECT_EQ(thumb.width(), 20);
    // 70 is the brightest channel of the flat colour, so lighter text anywhere in the picture
    // would raise the maximum.
    EXPECT_EQ(thumb.max(), 70);
    // A blank text stamps nothing.
    params.Watermark = QStringLiteral("   ");
    EXPECT_EQ(Thumb(source, PathOf(QStringLiteral("blank.png")), params).max(), 70);
}

TEST_F(ThumbNailsTest, DamagedImagesGiveAnErrorAndNoFile)
{
    const QString whole = PathOf(QStringLiteral("whole.jpg"));
    SaveJpeg(MarkedImage(1000, 1500), whole);
    const QByteArray bytes = ReadBytes(whole);
    struct TCase {
        const char* name;
        QByteArray content;
    };
    // The cases stop at different depths: half the picture data, bytes with no known format, no
    // bytes at all, and a beginning cut off after 600 bytes.
    const TCase cases[] = {
        {"truncated JPEG", bytes.left(bytes.size() / 2)},
        {"garbage", QByteArray(5000, '\x42')},
        {"empty", QByteArray()},
        {"JPEG header only", bytes.left(600)},
    };
    for (const TCase& c : cases) {
        const QString source = PathOf(QStringLiteral("damaged.jpg"));
        WriteBytes(source, c.content);
        const QString target = PathOf(QStringLiteral("damaged_t.png"));
        QString error;
        EXPECT_FALSE(TThumbNailGenerator().GenerateThumb(source, target, ComicParams(), false, &error)) << c.name;
        // The message must name the source file, so that a user can tell which picture failed.
        EXPECT_TRUE(error.contains(source)) << c.name << ": " << error.toStdString();
        // The same target name serves all the cases, so a file left by one would also show up in
        // the next.
        EXPECT_FALSE(QFile::exists(target)) << c.name;
    }
    // A thumbnail already there stays as it was.
    const QString target = PathOf(QStringLiteral("kept.png"));
    WriteBytes(target, "old");
    // The damaged file still holds the last case, the 600 bytes. The second call covers a source
    // that does not exist. Neither passes an error text, which is optional.
    EXPECT_FALSE(TThumbNailGenerator().GenerateThumb(PathOf(QStringLiteral("damaged.jpg")), target, ComicParams(), false));
    EXPECT_FALSE(TThumbNailGenerator().GenerateThumb(PathOf(QStringLiteral("nothing.jpg")), target, ComicParams(), false));
    EXPECT_EQ(ReadBytes(target), "old");
    // No temporary file is left in the folder.
    EXPECT_TRUE(QDir(mDir.path()).entryList({QStringLiteral("*.png*")}, QDir::Files).contains(QStringLiteral("kept.png")));
    // The pattern also matches names with something added after .png. The count of one leaves room
    // for the kept thumbnail only.
    EXPECT_EQ(QDir(mDir.path()).entryList({QStringLiteral("*.png*")}, QDir::Files).size(), 1);
}

// --- The worker pool and the regeneration of many items ---

namespace {

// An item whose front image is a plain path.
class TImageItem : public TDataItem {
public:
    // The item belongs to no list or root, so tests can place it on the stack and hand out plain
    // pointers to it.
    TImageItem() : TDataItem(nullptr, nullptr) {}
    // Stays a null string unless a test sets it, which stands for an item without an image.
    QString mFront;
    QString GetFrontImageFile() override { return mFront; }
    TThumbParams GetThumbParams() override { return ComicParams(); }
};

// The cast is unchecked: it holds only while the progress form of a process in these tests is the
// windowless one.
TProcessWindowless& Form(TProcess& process)
{
    return static_cast<TProcessWindowless&>(process.ProgressForm());
}

class ThumbPoolTest : public ThumbNailsTest {
protected:
    // Count covers of one size under distinct names.
    QStringList MakeCovers(int count, int width = 300, int height = 420)
    {
        const QString first = PathOf(QStringLiteral("cover0.jpg"));
        // The picture is encoded once and then copied, which keeps hundreds of covers cheap. The
        // names differ, so every cover gets a thumbnail file of its own.
        SaveJpeg(MarkedImage(width, height), first);
        QStringList paths{first};
        for (int i = 1; i < count; ++i) {
            paths << PathOf(QStringLiteral("cover%1.jpg").arg(i));
            QFile::copy(first, paths.back());
        }
        return paths;
    }
    void Fill(TMTThumbNailLoader& loader, const QStringList& sources)
    {
        // Both lists must grow in step, as the entries at one index form one job: cover0.jpg goes
        // to cover0.jpg.thumb.png.
        for (const QString& source : sources) {
            loader.InputFilenames() << source;
            loader.ThumbFilenames() << source + QStringLiteral(".thumb.png");
        }
        loader.SetThumbParams(ComicParams());
    }
    int ThumbsWritten() const
    {
        // Counts by the suffix that the fill step appends, so the covers in the same folder are
        // left out.
        return int(QDir(mDir.path()).entryList({QStringLiteral("*.thumb.png")}, QDir::Files).size());
    }
};

} // namespace

TEST_F(ThumbPoolTest, FiveThreadsWriteEveryThumbnail)
{
    QStringList sources = MakeCovers(40);
    // Placed among the good jobs, it makes 41 and shows that a failure does not stop those behind
    // it.
    sources.insert(7, PathOf(QStringLiteral("missing.jpg")));
    TMTThumbNailLoader loader(5);
    EXPECT_EQ(loader.ThumbParams().Size, 200) << "default parameters";
    Fill(loader, sources);
    loader.Start();
    // Needed before any result is read: until the workers have ended, progress and files may still
    // change.
    loader.WaitForThreads();
    EXPECT_FALSE(loader.HasLiveThreads());
    EXPECT_EQ(loader.GetProgress(), 41) << "a failed job counts as done";
    EXPECT_EQ(ThumbsWritten(), 40);
    for (int i = 0; i < sources.size(); ++i)
        EXPECT_EQ(loader.JobWritten(i), i != 7) << i;
    EXPECT_FALSE(loader.GetLastRequestedFilename().isEmpty());
    EXPECT_EQ(Load(loader.ThumbFilenames().at(0)).height(), 210);

    // A second run of the same loader does all the jobs again.
    loader.Start();
    loader.WaitForThreads();
    // Again 41 and not 82, so starting resets the count of the run before.
    EXPECT_EQ(loader.GetProgress(), 41);
}

// Workers that find no job still end their image-library state: the library
// must be started for that, also when no picture was ever read.
TEST_F(ThumbPoolTest, APoolWithNothingToDoEndsCleanly)
{
    TMTThumbNailLoader loader(5);
    loader.Start();
    loader.WaitForThreads();
    EXPECT_FALSE(loader.HasLiveThreads());
    EXPECT_EQ(loader.GetProgress(), 0);
}

TEST_F(ThumbPoolTest, CancelStopsHandingOutJobs)
{
    // Many large covers, so that the cancellation arrives long before the work could be finished.
    const QStringList sources = MakeCovers(300, 1000, 1500);
    TMTThumbNailLoader loader(5);
    Fill(loader, sources);
    loader.Start();
    // Waits until some jobs are done; otherwise the pool might be cancelled before it had written
    // anything.
    while (loader.GetProgress() < 3)
        QThread::msleep(1);
    loader.Cancel();
    loader.WaitForThreads();
    // Read after the wait, so jobs that were running at the cancellation are included. All sources
    // are good, hence each finished job has left one file.
    const int done = loader.GetProgress();
    EXPECT_LT(done, 300);
    EXPECT_EQ(ThumbsWritten(), done) << "running jobs finish; no new one starts";
    EXPECT_FALSE(loader.HasLiveThreads());
}

TEST_F(ThumbPoolTest, DestroyingARunningPoolWaitsForItsWorkers)
{
    const QStringList sources = MakeCovers(200, 1000, 1500);
    {
        TMTThumbNailLoader loader(5);
        Fill(loader, sources);
        loader.Start();
    } // freed at once: its workers must not outlive it
    // Taken directly after the destructor. A worker that outlived it would write within the pause
    // below and raise the second count.
    const int written = ThumbsWritten();
    QThread::msleep(200);
    EXPECT_EQ(ThumbsWritten(), written) << "no worker still writes";
    // The destructor may wait for running jobs but must not work through the rest of the queue.
    EXPECT_LT(written, 200);
}

TEST_F(ThumbPoolTest, ItemThumbnailPathsFollowWrittenFiles)
{
    const QStringList covers = MakeCovers(3);
    const QString damaged = PathOf(QStringLiteral("damaged.jpg"));
    WriteBytes(damaged, QByteArray(3000, 'x'));

    // One item for each outcome: a good image, none, a path to no file, and a file that cannot be
    // decoded. Distinct old paths show afterwards which were replaced, cleared or kept.
    TImageItem good, noImage, missing, broken;
    good.mFront = covers[0];
    good.SetThumbFilePath(QStringLiteral("old-good"));
    noImage.SetThumbFilePath(QStringLiteral("old-none"));
    missing.mFront = PathOf(QStringLiteral("gone.jpg"));
    missing.SetThumbFilePath(QStringLiteral("old-missing"));
    broken.mFront = damaged;
    broken.SetThumbFilePath(QStringLiteral("old-broken"));
    // The items live on the stack, so the list only refers to them; being declared later, it is
    // destroyed before them.
    TDataRefList list(nullptr, nullptr);
    for (TDataItem* item : std::initializer_list<TDataItem*>{&good, &noImage, &missing, &broken})
        list.Add(item);

    TThumbProcess process(nullptr);
    process.DoProcess(&list, QStringLiteral(".png"), TThumbMethod::tmHighQualityFilter);
    // The good and the damaged file exist and become jobs. The other two items get none, and their
    // old paths are cleared, as checked below.
    EXPECT_EQ(process.MaxValue(), 2) << "jobs only for existing images";
    EXPECT_EQ(Form(process).Caption(), QStringLiteral("Thumbnail Generator"));
    EXPECT_EQ(Form(process).Message(), QStringLiteral("Generating thumbnails"));
    EXPECT_FALSE(process.Running());
    EXPECT_FALSE(Form(process).WindowVisible());
    EXPECT_EQ(good.ThumbFilePath(), ThumbnailFileName(covers[0], QStringLiteral(".png")));
    EXPECT_TRUE(QFile::exists(good.ThumbFilePath()));
    EXPECT_TRUE(good.ThumbFilePath().startsWith(ThumbnailFolder()));
    EXPECT_EQ(noImage.ThumbFilePath(), QString());
    EXPECT_EQ(missing.ThumbFilePath(), QString());
    EXPECT_EQ(broken.ThumbFilePath(), QStringLiteral("old-broken")) << "a failed job keeps the previous path";

    // One item at a time: the same rules.
    good.SetThumbFilePath(QString());
    missing.SetThumbFilePath(QStringLiteral("old-missing"));
    TThumbProcess single(nullptr);
    std::vector<int> shown;
    single.SetUseProgressForm(false);
    single.OnProgressChange = [&](TProcess*, int percentage) { shown.push_back(percentage); };
    single.DoProcessSingleThreaded(&list, QStringLiteral(".jpg"), TThumbMethod::tmFastNoFilter);
    EXPECT_EQ(single.MaxValue(), 4);
    // One step per item, whatever its outcome: four items give 25 percent each. The pool run above
    // counted only its two jobs.
    EXPECT_EQ(shown, (std::vector<int>{25, 50, 75, 100}));
    EXPECT_EQ(good.ThumbFilePath(), ThumbnailFileName(covers[0], QStringLiteral(".jpg")));
    // Here an image that is not on disk keeps its old path, whereas the pool run cleared it.
    EXPECT_EQ(missing.ThumbFilePath(), QStringLiteral("old-missing"));
    EXPECT_EQ(noImage.ThumbFilePath(), QString());
}

TEST_F(ThumbPoolTest, CancelledRegenerationKeepsPathsOfJobsNotRun)
{
    const QStringList covers = MakeCovers(60, 1000, 1500);
    // These pointers own the items while the list refers to them, so they are declared first and
    // freed last.
    std::vector<std::unique_ptr<TImageItem>> items;
    TDataRefList list(nullptr, nullptr);
    for (const QString& cover : covers) {
        items.push_back(std::make_unique<TImageItem>());
        items.back()->mFront = cover;
        items.back()->SetThumbFilePath(QStringLiteral("previous"));
        list.Add(items.back().get());
    }
    TThumbProcess process(nullptr);
    process.SetUseProgressForm(false);
    // The user cancels as the first progress is shown.
    process.OnProgressChange = [](TProcess* sender, int) { sender->CancelProcess(); };
    process.DoProcess(&list, QStringLiteral(".png"), TThumbMethod::tmHighQualityFilter);
    int updated = 0;
    for (const auto& item : items) {
        // A changed path means that the job ran, and its file must then exist. How many got that
        // far depends on timing, so only fewer than 60 is demanded.
        if (item->ThumbFilePath() != QStringLiteral("previous")) {
            EXPECT_TRUE(QFile::exists(item->ThumbFilePath()));
            ++updated;
        }
    }
    EXPECT_LT(updated, 60);
    EXPECT_TRUE(process.Cancelled());
    EXPECT_FALSE(process.Running());
}
