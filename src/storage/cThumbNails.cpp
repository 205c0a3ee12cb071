/*
 * Makes small cover pictures with libvips and records their paths on the items. One image takes a
 * fixed path: find the loader, choose a decode scale, resample, turn, pad, stamp the text, encode,
 * then write through a temporary file. For many items a process object queues jobs in a loader,
 * whose worker threads pull them one at a time under a single shared lock while the calling thread
 * polls the counters and moves the progress bar. Workers touch files and the loader's counters but
 * not the items: paths are set on the calling thread after the workers have ended.
 */
#include "storage/cThumbNails.h"

#include "model/cData.h"
#include "model/cRootItem.h"
#include "services/FileUtils.h"
#include "services/cVellorPrefs.h"
#include "services/dLocalisation.h"
#include "services/ImageFileNames.h"
#include "services/ImageUtils.h"
#include "storage/cImageTools.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cmath>
#include <optional>
#include "storage/VipsInclude.h"

using vips::VImage;

namespace {

// Decoding at a reduced scale keeps the picture at least this large.
constexpr int kReducedMinimum = 200;
// Up to this size the fast method lets the JPEG decoder do most of the shrinking and treats its
// output as the source picture.
constexpr int kFastShrinkMaxSize = 200;

// Watermark text box and font.
constexpr int kStartFontSize = 14;
// From 14 the sizes tried downwards are 12, 10, 8 and 6, so the start less the minimum must stay a
// multiple of this step.
constexpr int kFontStep = 2;
// Below this the text is no longer legible: a text that does not fit at it
// is left out. The ceiling only bounds the growing loop.
constexpr int kMinFontSize = 6;
constexpr int kMaxFontSize = 512;
// Out of 255, so the text covers about 64 percent of what lies below it.
constexpr int kWatermarkOpacity = 164;
// Stands in for each colour when no average can be taken; with 128 added to it the text becomes
// grey 143.
constexpr int kUnknownAverage = 15;

// Halves to the even neighbour, as the rest of the program rounds.
int RoundEven(double value)
{
    // Relies on the default rounding mode of the floating-point environment: 2.5 gives 2 and 3.5
    // gives 4.
    return static_cast<int>(std::nearbyint(value));
}

QString Text(const char* key, const char* english)
{
    // Without a language table, or when the table has an empty text for the key, the English text
    // is shown.
    if (const TLangTable* table = SharedLanguageTable()) {
        const QString text = table->GetText(QString::fromLatin1(key));
        if (!text.isEmpty())
            return text;
    }
    return QString::fromUtf8(english);
}

// The progress window of a regeneration: steps, caption and message.
void StartProgress(TProcess& process, int steps)
{
    process.SetMaxValue(steps);
    process.SetCaption(Text("IDS_15", "Thumbnail Generator"));
    process.SetMessage(Text("IDS_21", "Generating thumbnails"));
    process.InitProcess();
}

VipsKernel KernelOf(TThumbMethod method)
{
    switch (method) {
    case TThumbMethod::tmFastNoFilter: return VIPS_KERNEL_NEAREST;
    case TThumbMethod::tmSlowTriangleFilter: return VIPS_KERNEL_LINEAR;
    case TThumbMethod::tmHighQualityFilter: return VIPS_KERNEL_LANCZOS3;
    }
    return VIPS_KERNEL_LANCZOS3;
}

// Both scales are given because the target sides are rounded one by one; a single factor could
// miss the height by a pixel. They are worked out from the picture as decoded now, which may be
// smaller than the file's.
VImage Resample(const VImage& image, int width, int height, VipsKernel kernel)
{
    const double hscale = double(width) / image.width();
    const double vscale = double(height) / image.height();
    return image.resize(hscale, VImage::option()->set("vscale", vscale)->set("kernel", kernel));
}

// The loader's format matches the target's extension, so the source bytes
// are a valid file under the target's name.
bool FormatMatchesExtension(const QString& loader, const QString& target)
{
    const QString ext = QFileInfo(target).suffix().toLower();
    // Loader names are class names such as VipsForeignLoadJpegSource.
    static const std::pair<const char*, QStringList> kFormats[] = {
        {"jpeg", {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("jpe"), QStringLiteral("jfif")}},
        {"png", {QStringLiteral("png")}},
        {"gif", {QStringLiteral("gif")}},
        {"webp", {QStringLiteral("webp")}},
        {"tiff", {QStringLiteral("tif"), QStringLiteral("tiff")}},
    };
    // The first name found in the loader decides alone. A loader outside the table gives false,
    // which makes the caller encode the picture instead of copying the file.
    for (const auto& [prefix, extensions] : kFormats) {
        if (loader.contains(QLatin1String(prefix), Qt::CaseInsensitive))
            return extensions.contains(ext);
    }
    return false;
}

// The largest decoder scale that keeps the picture at least minWidth by minHeight.
int ChooseShrink(int width, int height, int minWidth, int minHeight)
{
    // Tried from the strongest down, with whole-number division. For a minimum of 200 by 200, 1600
    // by 2400 gives 200 by 300 at 8 and is taken; 1500 by 2400 gives 187 at 8, so it gets 4.
    for (const int shrink : {8, 4, 2}) {
        if (width / shrink >= minWidth && height / shrink >= minHeight)
            return shrink;
    }
    return 1;
}

// Eight-bit sRGB, so padding and text colours mean the same in every file.
VImage ToSrgb(VImage image)
{
    // The colour conversion goes first because it scales wider samples down to 0..255; a cast on
    // its own clips them, and a 16-bit picture would turn mostly white.
    if (image.interpretation() != VIPS_INTERPRETATION_sRGB)
        image = image.colourspace(VIPS_INTERPRETATION_sRGB);
    if (image.format() != VIPS_FORMAT_UCHAR)
        image = image.cast(VIPS_FORMAT_UCHAR);
    return image;
}

// Adds transparent rows above the picture, which ends up at the bottom: 150 rows padded to 200
// start at row 50. The alpha channel is needed both for the transparency and because the
// background has four values, one per band. The caller makes sure that the height is larger than
// the picture's.
VImage PadTop(VImage image, int height)
{
    image = ToSrgb(image);
    if (!image.has_alpha())
        image = image.bandjoin_const({255});
    return image.embed(0, height - image.height(), image.width(), height,
                       VImage::option()->set("extend", VIPS_EXTEND_BACKGROUND)->set("background", std::vector<double>{0, 0, 0, 0}));
}

// The image library reads its text as markup: escaped, "&", "<" and ">" are
// drawn as written and no watermark can change the font or colour.
VImage RenderText(const QString& text, int size)
{
    const QByteArray font = QStringLiteral("Times New Roman Bold Italic %1").arg(size).toUtf8();
    const QByteArray utf8 = text.toHtmlEscaped().toUtf8();
    // At 72 dpi a point is one pixel, so font sizes can be compared with the pixel box. The result
    // is a one-band mask of the text's own size. Both byte arrays are named variables because the
    // call reads their raw pointers.
    return VImage::text(utf8.constData(), VImage::option()->set("font", font.constData())->set("dpi", 72));
}

// The largest size in steps of 2 from 14 at which the text fits the box;
// 0 when it does not fit even at the smallest legible size.
int FitFontSize(const QString& text, int boxWidth, int boxHeight)
{
    if (boxWidth <= 0 || boxHeight <= 0)
        return 0;
    const auto fits = [&](int size) {
        const VImage mask = RenderText(text, size);
        return mask.width() <= boxWidth && mask.height() <= boxHeight;
    };
    int size = kStartFontSize;
    if (!fits(size)) {
        // The loop also ends at 6 without having tested it, so the test after it decides between
        // that size and 0.
        while (size > kMinFontSize && !fits(size))
            size -= kFontStep;
        return fits(size) ? size : 0;
    }
    // The next size is tested before it is taken, so the current one is known to fit. The box
    // stops the growth for ordinary texts.
    while (size + kFontStep <= kMaxFontSize && fits(size + kFontStep))
        size += kFontStep;
    return size;
}

// Writes the text into a box at the lower right, half as wide and a tenth as high as the picture.
// At 200 by 300 the box is 100 by 30 and starts at 90, 270. The text colour is derived from the
// average colour under the box, so that it stands out. Blank text returns the picture untouched.
VImage StampWatermark(VImage image, const QString& text)
{
    if (text.trimmed().isEmpty())
        return image;
    // The pixels are read more than once, for the average and for the blending, while a picture
    // opened for sequential access can be read just once from top to bottom. Hence the copy in
    // memory.
    image = ToSrgb(image).copy_memory();
    const int w = image.width(), h = image.height();
    // A picture of five rows or fewer rounds to a box of no height; the average is then skipped
    // and no font size fits.
    const int bw = RoundEven(w * 0.5), bh = RoundEven(h * 0.1);
    const int x0 = RoundEven(w * 0.45), y0 = h - bh;

    std::array<int, 3> average{kUnknownAverage, kUnknownAverage, kUnknownAverage};
    if (bw > 0 && bh > 0 && image.bands() >= 3) {
        const VImage area = image.extract_area(x0, y0, bw, bh);
        for (int band = 0; band < 3; ++band)
            average[std::size_t(band)] = RoundEven(area.extract_band(band).avg());
    }
    // The average as one packed number, red lowest, plus grey 808080 with
    // the carries running into the next colour.
    const std::uint32_t packed = std::uint32_t(average[0]) | std::uint32_t(average[1]) << 8 | std::uint32_t(average[2]) << 16;
    // An average of red 200, green 100, blue 50 packs to 3264C8 and becomes B2E548: red 72, green
    // 229 (one more through the carry), blue 178. A carry out of blue lands above bit 23 and is
    // masked off below.
    const std::uint32_t colour = packed + 0x808080u;
    const std::vector<double> rgb{double(colour & 0xFF), double((colour >> 8) & 0xFF), double((colour >> 16) & 0xFF)};

    const int size = FitFontSize(text, bw, bh);
    if (size <= 0)
        return image;
    const VImage mask = RenderText(text, size);
    // The mask's soft edges are kept: full coverage of 255 becomes 164 and partial coverage
    // shrinks in proportion.
    const VImage alpha = (mask * (kWatermarkOpacity / 255.0)).cast(VIPS_FORMAT_UCHAR);
    // A plain area of the text colour in the mask's size, with the scaled mask as its alpha. It is
    // tagged as sRGB so that the blending reads its bands as colours.
    const VImage overlay = (mask.new_from_image(rgb)).bandjoin(alpha).copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    // Blending returns an alpha channel even for an opaque picture. Remembering this lets such a
    // picture go back to three bands.
    const bool hadAlpha = image.has_alpha();
    VImage stamped = image.composite2(overlay, VIPS_BLEND_MODE_OVER, VImage::option()->set("x", x0)->set("y", y0));
    stamped = stamped.cast(VIPS_FORMAT_UCHAR);
    if (!hadAlpha)
        stamped = stamped.extract_band(0, VImage::option()->set("n", 3));
    return stamped;
}

// The box of the parameters, turned with a picture stored a quarter turned.
struct TBox {
    int width;
    int height;
};

TBox BoxOf(const TThumbParams& params, int orientation)
{
    // A height of -1 means a square box with the size as both sides.
    TBox box{params.Size, params.Height == -1 ? params.Size : params.Height};
    // Orientations 5 to 8 are stored a quarter turned. A box of 200 by 300 is therefore compared
    // with the stored pixels as 300 by 200.
    if (orientation >= 5 && orientation <= 8)
        std::swap(box.width, box.height);
    return box;
}

// The size a picture of w by h is resampled to; nothing when it is kept.
std::optional<TBox> PlanResample(int w, int h, const TBox& box, const TThumbParams& params, bool alwaysResample)
{
    // Without the aspect ratio the box itself is the target, so smaller pictures are enlarged and
    // others may be distorted.
    if (!params.keepAspectRatio && box.width > 0 && box.height > 0)
        return box;
    // A width of -1 switches resampling off when the aspect ratio is kept.
    if (box.width == -1 || !(w > box.width || h > box.height || alwaysResample))
        return std::nullopt; // a smaller picture is not enlarged unless asked
    const double rx = w > 0 ? double(box.width) / w : 0.0;
    const double ry = h > 0 ? double(box.height) / h : 0.0;
    // The smaller ratio wins, so both sides fit. 1000 by 1500 in a box of 200 by 200 has ratios
    // 0.2 and 0.133 and becomes 133 by 200. A strip of 4000 by 5 would round to a height of 0 and
    // gives no target.
    const TBox target = rx <= ry ? TBox{box.width, RoundEven(h * rx)} : TBox{RoundEven(w * ry), box.height};
    if (target.width < 1 || target.height < 1)
        return std::nullopt; // a box of no pixels is no target
    return target;
}

// Resampling, orientation, padding and watermark; true when the pixels
// changed. The resampling is planned on the picture's size as stored
// (sourceWidth by sourceHeight), which a decoder that only sped up the work
// may have shrunk already.
bool ProcessImage(VImage& image, const TThumbParams& params, bool alwaysResample, int sourceWidth, int sourceHeight)
{
    const int orientation = TExifOrientate::Orientation(image);
    const TBox box = BoxOf(params, orientation);
    const int height = box.height;
    bool changed = false;
    // The target comes from the stored size, the scale from the decoded one. A 1000 by 1500 JPEG
    // decoded at half size, 500 by 750, still ends at 133 by 200.
    if (const auto target = PlanResample(sourceWidth, sourceHeight, box, params, alwaysResample)) {
        image = Resample(image, target->width, target->height, KernelOf(params.Method));
        changed = true;
    }

    // 0 and 1 both mean that nothing has to be turned.
    if (orientation != 0 && orientation != 1) {
        image = image.copy_memory(); // turning reads the picture out of order
        TExifOrientate::ExifCorrectOrientation(image, orientation);
        // Header fields may be changed only on a private copy, as picture handles share their
        // data. The tag then says upright, so the pixels are not turned a second time by a later
        // reader.
        image = image.copy();
        image.set(VIPS_META_ORIENTATION, 1);
        changed = true;
    }
    if (image.height() < height) {
        image = PadTop(image, height);
        changed = true;
    }
    // Counts as a change even when no text fitted, so the picture is then encoded rather than
    // copied.
    if (!params.Watermark.isEmpty()) {
        image = StampWatermark(image, params.Watermark);
        changed = true;
    }
    return changed;
}

// The target's extension picks the format. Library errors, such as an extension without a writer,
// leave as exceptions, which GenerateThumb turns into its error text.
QByteArray Encode(VImage image, const QString& target, const TThumbParams& params)
{
    const QString ext = QLatin1Char('.') + QFileInfo(target).suffix().toLower();
    void* buffer = nullptr;
    size_t size = 0;
    // Nothing read from the source (camera data, orientation) is carried over.
    if (ext == QLatin1String(".jpg")) {
        // JPEG has no transparency: transparent parts, the rows added by PadTop among them, become
        // white instead of black.
        if (image.has_alpha())
            image = ToSrgb(image).flatten(VImage::option()->set("background", std::vector<double>{255, 255, 255}));
        image.write_to_buffer(".jpg", &buffer, &size,
                              VImage::option()->set("Q", std::clamp(params.JpegQuality, 1, 100))->set("interlace", true)->set("strip", true));
    } else if (ext == QLatin1String(".png")) {
        image.write_to_buffer(".png", &buffer, &size, VImage::option()->set("strip", true));
    } else {
        image.write_to_buffer(ext.toUtf8().constData(), &buffer, &size, VImage::option()->set("strip", true));
    }
    // The library allocated the buffer and leaves it to the caller, to be released with g_free.
    // The byte array takes its own copy before that happens.
    const std::unique_ptr<void, void (*)(void*)> owned(buffer, g_free);
    return QByteArray(static_cast<const char*>(buffer), static_cast<qsizetype>(size));
}

// QSaveFile writes to a temporary file and puts it in place on commit. Until then an existing
// thumbnail stays as it is, and a failure at any step discards the temporary file.
bool WriteWhole(const QString& path, const QByteArray& data, QString& error)
{
    // The result is not looked at, since a folder that could not be made shows up as a failed open
    // below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

vips::VSource OpenSource(const QString& path)
{
    return vips::VSource::new_from_file(QFile::encodeName(path).constData());
}

} // namespace

QString ThumbnailFolder()
{
    // Without settings the thumbnails go to a folder under the product's documents folder.
    if (Prefs)
        return Prefs->ThumbnailBaseFolder();
    return GetDocumentsProductFolder() + QStringLiteral("Thumbnails/");
}

QString ThumbnailFileName(const QString& sourceImage, const QString& extension)
{
    return MakeHashedFileName(sourceImage, ThumbnailFolder(), extension);
}

std::mutex& ThumbJobLock()
{
    // Constructed once on the first call, even if several threads make it together. All loaders
    // share it, so it should be held briefly and not while a picture is being made.
    static std::mutex lock;
    return lock;
}

// --- TThumbNailGenerator ---

bool TThumbNailGenerator::GenerateThumb(const QString& pInputFilename, const QString& pThumbFilename,
                                        const TThumbParams& pThumbParams, bool pAlwaysResample, QString* errorText)
{
    StartImageLibrary();
    QString error;
    try {
        if (!QFileInfo(pInputFilename).isFile())
            throw std::runtime_error("the file does not exist");
        // The loader is found from the file's content, so a wrong extension on the source does no
        // harm.
        vips::VSource probe = OpenSource(pInputFilename);
        const char* loaderName = vips_foreign_find_load_source(probe.get_source());
        if (!loaderName) {
            // The library collects its messages in a buffer. It is emptied here so that this one
            // does not turn up in the error of a later picture.
            vips_error_clear();
            throw std::runtime_error("not an image in a known format");
        }
        const QString loader = QString::fromLatin1(loaderName);

        const bool isJpeg = loader.contains(QLatin1String("jpeg"), Qt::CaseInsensitive);
        int shrink = 1;
        int sourceWidth = 0, sourceHeight = 0;
        bool reduced = false;
        if (isJpeg) {
            // Opening reads the header alone; the pixels are not decoded, so asking for the size
            // and orientation first costs little.
            const VImage header = VImage::new_from_source(probe, "");
            sourceWidth = header.width();
            sourceHeight = header.height();
            if (pThumbParams.Method == TThumbMethod::tmFastNoFilter && pThumbParams.Size <= kFastShrinkMaxSize) {
                // Here the decoded picture takes the place of the source: its size replaces the
                // header's below, and the file's own bytes no longer qualify for copying.
                shrink = ChooseShrink(sourceWidth, sourceHeight, kReducedMinimum, kReducedMinimum);
                reduced = shrink > 1;
            } else if (const auto target = PlanResample(sourceWidth, sourceHeight,
                                                        BoxOf(pThumbParams, TExifOrientate::Orientation(header)),
                                                        pThumbParams, pAlwaysResample)) {
                // Only for speed: the picture is resampled anyway, and a
                // decoded picture of at least twice the target loses nothing
                // to the filter.
                shrink = ChooseShrink(sourceWidth, sourceHeight, 2 * target->width, 2 * target->height);
            }
        }
        // A truncated file raises an error instead of yielding a partly empty picture. The options
        // belong to the load call, which frees them, so they cannot be used again.
        auto* options = VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL)->set("fail_on", VIPS_FAIL_ON_TRUNCATED);
        if (shrink > 1)
            options->set("shrink", shrink);
        VImage image = VImage::new_from_source(OpenSource(pInputFilename), "", options);
        // Other formats learn their size only now. A JPEG shrunk merely for speed keeps the
        // header's size, so the target planned from it stays the same.
        if (!isJpeg || reduced) {
            sourceWidth = image.width();
            sourceHeight = image.height();
        }

        const bool changed = ProcessImage(image, pThumbParams, pAlwaysResample, sourceWidth, sourceHeight);
        QByteArray output;
        // An untouched picture is copied byte for byte, which avoids a second lossy encoding. A
        // reduced one may not be: 1600 by 1600 decoded to 200 by 200 needs no resampling for a box
        // of 200, yet the file still holds the large picture.
        if (!changed && !reduced && FormatMatchesExtension(loader, pThumbFilename)) {
            QFile source(pInputFilename);
            if (!source.open(QIODevice::ReadOnly))
                throw std::runtime_error(source.errorString().toStdString());
            output = source.readAll();
        } else {
            // The library works lazily, so decoding may first run here. Damage in the pixel data
            // then shows before anything is written.
            output = Encode(image, pThumbFilename, pThumbParams);
        }
        QString writeError;
        if (WriteWhole(pThumbFilename, output, writeError))
            return true;
        error = QStringLiteral("Cannot write the thumbnail <%1>: %2").arg(pThumbFilename, writeError);
    } catch (const vips::VError& e) {
        // Has to be caught ahead of std::exception, its base class. Library messages end in a line
        // break, hence the trimming.
        error = QStringLiteral("Cannot make a thumbnail of <%1>: %2").arg(pInputFilename, QString::fromUtf8(e.what()).trimmed());
    } catch (const std::exception& e) {
        error = QStringLiteral("Cannot make a thumbnail of <%1>: %2").arg(pInputFilename, QString::fromUtf8(e.what()));
    }
    // Reached on failure only; after a success errorText keeps what the caller had in it.
    if (errorText)
        *errorText = error;
    return false;
}

bool TThumbNailGenerator::GenerateThumbForItem(TDataItem* pItem, const QString& pExt, TThumbMethod pThumbMethod)
{
    if (!pItem)
        return false;
    // The item supplies size, ratio and watermark; the method is the caller's choice and replaces
    // the item's own.
    TThumbParams params = pItem->GetThumbParams();
    params.Method = pThumbMethod;
    const QString source = pItem->SafeThumbImage();
    if (source.isEmpty()) {
        pItem->SetThumbFilePath(QString());
        return false;
    }
    const QString thumb = ThumbnailFileName(source, pExt);
    if (!GenerateThumb(source, thumb, params, false))
        return false; // the previous path stays
    pItem->SetThumbFilePath(thumb);
    return true;
}

// --- TThreadedGenerator ---

TThreadedGenerator::TThreadedGenerator(TMTThumbNailLoader* pLoader, int pIndex) : mIndex(pIndex), mLoader(pLoader) {}

void TThreadedGenerator::run()
{
    // The thread ends by freeing its image-library state, which needs the
    // library started even when no job came (covers that do not exist).
    StartImageLibrary();
    QString input, thumb;
    TThumbParams params;
    int job = -1;
    bool jobDone = false;
    try {
        // Each call reports the previous job as done and fetches the next, so the flag is false
        // for the first call. A failed thumbnail counts as done too, but is not marked as written.
        while (mLoader->GetNextThumbJob(mIndex, input, thumb, params, jobDone, &job)) {
            if (mNormalGenerator.GenerateThumb(input, thumb, params, false))
                mLoader->MarkJobWritten(job);
            jobDone = true;
        }
    } catch (...) {
        // The finished count below must be reached whatever happened.
    }
    // Raised while the thread is still running, so a full count does not mean that the threads
    // have ended; WaitForThreads is needed for that.
    mLoader->IncreaseThreadFinished();
    // Frees the library's state of the calling thread, so it must run on this thread and after its
    // last use of the library.
    vips_thread_shutdown();
}

// --- TMTThumbNailLoader ---

TMTThumbNailLoader::TMTThumbNailLoader(int pThreadPoolSize) : mThreadPoolSize(std::max(0, pThreadPoolSize))
{
    // Used when no parameters are set before the start.
    mThumbParams.Size = 200;
    mThumbParams.dropShadow = false;
}

TMTThumbNailLoader::~TMTThumbNailLoader()
{
    // Workers keep a plain pointer to this loader, so they must have ended before its members go.
    // Cancelling first limits the wait to the jobs in hand.
    Cancel();
    WaitForThreads();
}

void TMTThumbNailLoader::Start()
{
    // A run still going would take jobs of the new one: end it first.
    Cancel();
    WaitForThreads();
    {
        const std::lock_guard guard(ThumbJobLock());
        mNextToDoIndex = 0;
        mCountDone = 0;
        mThreadFinished = 0;
        mWritten.assign(static_cast<std::size_t>(mInputFilenames.size()), false);
    }
    // A QThread may be destroyed only after it has finished, which the wait above ensures.
    mThreadList.clear();
    for (int i = 0; i < mThreadPoolSize; ++i)
        mThreadList.push_back(std::make_unique<TThreadedGenerator>(this, i));
    for (const auto& thread : mThreadList)
        thread->start(QThread::LowPriority);
}

bool TMTThumbNailLoader::GetNextThumbJob(int /*pIndex*/, QString& pInputFilename, QString& pThumbFilename,
                                         TThumbParams& theThumbParams, bool pIsJobDone, int* pJobIndex)
{
    // Counting and handing out happen under one lock, so two workers cannot get the same index.
    // The lists themselves are also filled without the lock and must stay unchanged during a run.
    const std::lock_guard guard(ThumbJobLock());
    // Done before the check for remaining jobs; otherwise a worker's last job, reported by the
    // call that returns false, would not be counted.
    if (pIsJobDone)
        ++mCountDone;
    const int jobs = static_cast<int>(std::min(mInputFilenames.size(), mThumbFilenames.size()));
    if (mNextToDoIndex >= jobs)
        return false;
    pInputFilename = mInputFilenames.at(mNextToDoIndex);
    pThumbFilename = mThumbFilenames.at(mNextToDoIndex);
    theThumbParams = mThumbParams;
    mLastInputFilename = pInputFilename;
    if (pJobIndex)
        *pJobIndex = mNextToDoIndex;
    ++mNextToDoIndex;
    return true;
}

void TMTThumbNailLoader::MarkJobWritten(int pJobIndex)
{
    // Needed even though workers mark different jobs: a vector of bool packs its flags into shared
    // words, so neighbouring writes could undo each other.
    const std::lock_guard guard(ThumbJobLock());
    if (pJobIndex >= 0 && std::size_t(pJobIndex) < mWritten.size())
        mWritten[std::size_t(pJobIndex)] = true;
}

bool TMTThumbNailLoader::JobWritten(int pJobIndex) const
{
    const std::lock_guard guard(ThumbJobLock());
    return pJobIndex >= 0 && std::size_t(pJobIndex) < mWritten.size() && mWritten[std::size_t(pJobIndex)];
}

int TMTThumbNailLoader::GetProgress() const
{
    const std::lock_guard guard(ThumbJobLock());
    // Includes failed jobs; JobWritten tells which ones produced a file.
    return mCountDone;
}

QString TMTThumbNailLoader::GetLastRequestedFilename() const
{
    const std::lock_guard guard(ThumbJobLock());
    return mLastInputFilename;
}

void TMTThumbNailLoader::IncreaseThreadFinished()
{
    const std::lock_guard guard(ThumbJobLock());
    ++mThreadFinished;
}

void TMTThumbNailLoader::Cancel()
{
    const std::lock_guard guard(ThumbJobLock());
    // With the index at the end of the list the next request gets no job. A thumbnail already
    // being made is still finished and marked.
    mNextToDoIndex = static_cast<int>(mInputFilenames.size());
}

bool TMTThumbNailLoader::HasLiveThreads() const
{
    const std::lock_guard guard(ThumbJobLock());
    // Compares with the pool size, so before the first Start a pool that is not empty counts as
    // live.
    return mThreadFinished < mThreadPoolSize;
}

void TMTThumbNailLoader::WaitForThreads()
{
    // Must not hold the job lock: the workers need it to fetch jobs and to report their end, and
    // would wait for it forever.
    for (const auto& thread : mThreadList)
        thread->wait();
}

// --- TThumbProcess ---

void TThumbProcess::DoProcess(TDataRefList* pList, const QString& pExt, TThumbMethod pThumbMethod)
{
    TMTThumbNailLoader loader(kPoolSize);
    // Runs parallel to the loader's two lists: entry j is the item whose files stand at index j.
    std::vector<TDataItem*> jobItems;
    TThumbParams params;
    const int count = pList ? pList->GetCount() : 0;
    for (int i = 0; i < count; ++i) {
        TDataItem* item = pList->getItem(i);
        if (!item)
            continue;
        const QString source = item->SafeThumbImage();
        if (source.isEmpty() || !SafeFileExists(source)) {
            item->SetThumbFilePath(QString());
            continue;
        }
        loader.InputFilenames().append(source);
        loader.ThumbFilenames().append(ThumbnailFileName(source, pExt));
        jobItems.push_back(item);
        // A loader has one set of parameters, so those of the last queued item serve the whole
        // run.
        params = item->GetThumbParams();
    }
    const int jobs = static_cast<int>(jobItems.size());
    StartProgress(*this, jobs);
    params.Method = pThumbMethod;
    loader.SetThumbParams(params);
    loader.Start();
    UpdateProgressBar(0);
    // The check for live threads matters when a worker leaves through an exception: its job is not
    // counted, and the progress alone might not reach the total.
    while (!Cancelled() && loader.HasLiveThreads() && loader.GetProgress() < jobs) {
        QThread::msleep(kPollMilliseconds);
        UpdateProgressBar(loader.GetProgress());
    }
    if (Cancelled())
        loader.Cancel();
    loader.WaitForThreads();
    // Only a written file gets its path: a failed or cancelled job leaves
    // the item as it was.
    for (int j = 0; j < jobs; ++j) {
        if (loader.JobWritten(j))
            jobItems[std::size_t(j)]->SetThumbFilePath(loader.ThumbFilenames().at(j));
    }
    ExitProcess();
}

void TThumbProcess::DoProcessSingleThreaded(TDataRefList* pList, const QString& pExt, TThumbMethod pThumbMethod)
{
    const int count = pList ? pList->GetCount() : 0;
    StartProgress(*this, count);
    TThumbNailGenerator generator;
    for (int i = 0; i < count && !Cancelled(); ++i) {
        if (TDataItem* item = pList->getItem(i))
            generator.GenerateThumbForItem(item, pExt, pThumbMethod);
        // Empty entries and failures advance the bar as well, so it reaches the list's count
        // unless the run is cancelled. Cancelling takes effect between two items.
        UpdateProgressBar(i + 1);
    }
    ExitProcess();
}

// --- Image services of items ---

bool TStorageImageServices::CreateThumbnail(TDataItem* item, const QString& extension, TThumbMethod method)
{
    TThumbNailGenerator generator;
    return generator.GenerateThumbForItem(item, extension, method);
}

bool TStorageImageServices::UploadCover(TDataItem*, QObject*, QString& errorText)
{
    errorText = LangText(QStringLiteral("strNoCoverUpload"), QStringLiteral("Covers cannot be uploaded here."));
    return false;
}

void InstallStorageImageServices(TRootItem& root)
{
    root.SetImageServices(std::make_unique<TStorageImageServices>());
}
