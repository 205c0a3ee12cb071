/*
 * Downloads, checks, converts, scales and stores pictures, using libvips for decoding and encoding
 * and QImage for pictures already in memory. A download passes from the HTTP client through the
 * reply checks and an optional conversion to an atomic file write. libvips decodes lazily, so
 * opening a picture reads its header and damage in the pixels may show up as an exception much
 * later, while encoding. For that reason the public functions wrap the whole chain in one try
 * block and turn failures into empty, null or false results. StartImageLibrary has to run before
 * the first libvips call on each path.
 */
#include "services/ImageUtils.h"

#include "services/FileUtils.h"

#include "platform/http/HttpClient.h"
#include "services/DpiUtils.h"
#include "services/Logger.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <cmath>
#include <cstring>
#include <mutex>

// GLib's headers use "signals" as a field name, which Qt defines as a macro.
#pragma push_macro("signals")
#undef signals
#include <vips/vips8>
#pragma pop_macro("signals")

using vips::VImage;
using vips::VOption;

namespace {
// A reply of at most this many bytes is a server's error text, not an image.
constexpr qsizetype kMaxErrorReplyBytes = 100;

// The client settings a download changes, put back when it ends.
class TClientSettingsGuard {
public:
    // Takes its snapshot at construction, so it must be created before the first setter is called
    // on the client; a later one would save the changed values.
    explicit TClientSettingsGuard(THttpClient& client)
        : mClient(client), mFollow(client.FollowRedirects()), mMaxRedirects(client.MaxRedirects()),
          mTimeOut(client.TimeOut()), mContentType(client.ContentType()), mAccept(client.Accept())
    {
    }
    // Runs on early returns and on exceptions too, so a failed conversion cannot leave a shared
    // client with download settings.
    ~TClientSettingsGuard()
    {
        mClient.SetFollowRedirects(mFollow);
        mClient.SetMaxRedirects(mMaxRedirects);
        mClient.SetTimeOut(mTimeOut);
        mClient.SetContentType(mContentType);
        mClient.SetAccept(mAccept);
    }
    // A copy would restore the settings a second time, possibly over newer ones.
    TClientSettingsGuard(const TClientSettingsGuard&) = delete;
    TClientSettingsGuard& operator=(const TClientSettingsGuard&) = delete;

private:
    // Held by reference: the client must outlive the guard.
    THttpClient& mClient;
    bool mFollow;
    int mMaxRedirects;
    int mTimeOut;
    QString mContentType;
    QString mAccept;
};

// libvips collects its messages in one process-wide buffer that grows until cleared. VError
// already carries its own copy of the text, so clearing first loses nothing and keeps old messages
// out of the next error. Callers that ignore the returned text still call this for the clearing.
QString VipsMessage(const std::exception& error)
{
    vips_error_clear();
    return QString::fromUtf8(error.what()).trimmed();
}

// libvips does not copy the bytes. The array must stay alive and unchanged while the returned
// image, or one derived from it, is in use.
VImage LoadBuffer(const QByteArray& bytes)
{
    return VImage::new_from_buffer(bytes.constData(), size_t(bytes.size()), "");
}

VImage LoadFile(const QString& fileName)
{
    return VImage::new_from_file(QFile::encodeName(fileName).constData());
}

// JPEG has no alpha: transparent parts become white.
VImage WithoutAlpha(const VImage& image)
{
    if (!image.has_alpha())
        return image;
    // One background value per colour band, on the 0 to 255 scale of 8-bit pictures.
    return image.flatten(VImage::option()->set("background", std::vector<double>{255, 255, 255}));
}

// Takes over a block that libvips allocated through GLib: the content is copied into Qt's memory
// and the block released with g_free, the matching call. The pointer is dead afterwards.
QByteArray TakeBuffer(void* data, size_t size)
{
    QByteArray result(static_cast<const char*>(data), qsizetype(size));
    g_free(data);
    return result;
}

// Writes at quality 100 to keep the loss of re-encoding small, and interlaced, which makes a
// progressive JPEG. A lazily opened source is decoded here, so its read errors are thrown from
// this call.
QByteArray EncodeJpeg(const VImage& image)
{
    void* data = nullptr;
    size_t size = 0;
    WithoutAlpha(image).write_to_buffer(".jpg", &data, &size,
                                        VImage::option()->set("Q", 100)->set("interlace", true));
    return TakeBuffer(data, size);
}

// The suffix, dot included, selects the libvips encoder; one that libvips does not know raises
// VError.
QByteArray EncodeAs(const VImage& image, const char* suffix)
{
    void* data = nullptr;
    size_t size = 0;
    image.write_to_buffer(suffix, &data, &size);
    return TakeBuffer(data, size);
}

// Writes through a temporary file beside the target, so a failed store
// leaves an existing file as it was. A missing folder is created.
bool StoreBytes(const QString& fileName, const QByteArray& bytes, QString& errorText)
{
    // The second pass happens only after the first found the folder missing and created it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QSaveFile file(fileName);
        if (file.open(QIODevice::WriteOnly)) {
            // Without a successful commit, QSaveFile's destructor drops the temporary file and the
            // target stays untouched. A write failure is not retried, as a new folder would not
            // cure it.
            if (file.write(bytes) == bytes.size() && file.commit())
                return true;
            errorText = file.errorString();
            return false;
        }
        errorText = file.errorString();
        const QString folder = QFileInfo(fileName).absolutePath();
        // When the folder already exists, opening failed for another reason, such as missing
        // rights, and a retry would fail the same way.
        if (attempt > 0 || QFileInfo::exists(folder) || !QDir().mkpath(folder))
            return false;
    }
    return false;
}

// Counts from the last dot of the file name: "Photo.JPG" gives ".jpg" and "a.tar.gz" gives ".gz".
// A name without a suffix gives an empty text, not a lone dot.
QString LowerExtension(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix();
    return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix.toLower();
}

// The extension with its dot exactly as written.
QString ExactExtension(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix();
    return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
}

// The reply when it may be stored; otherwise false with the error text.
bool AcceptImageReply(const THttpResponse& response, QString& errorText)
{
    // A transfer that broke off (no reply, or a time-out after the status
    // line) never counts as an image, however many bytes came.
    const bool success = response.mStatusCode >= 200 && response.mStatusCode <= 299;
    // Status 0 means no reply arrived; a 2xx status with Ok() false means the body was cut short.
    // Other statuses pass on, because their body or status line explains more than the transfer
    // error.
    if (!response.Ok() && (response.mStatusCode == 0 || success)) {
        errorText = response.mErrorMessage;
        return false;
    }
    // Tested before the status, so a short error body wins over the status line: a 404 with a
    // 40-byte text reports that text, while a 404 with a 5000-byte page reports its status line. A
    // 2xx body of exactly 100 bytes is refused as well.
    if (response.mBody.size() <= kMaxErrorReplyBytes) {
        errorText = QString::fromUtf8(response.mBody);
        if (errorText.isEmpty())
            errorText = QStringLiteral("Unknown error");
        return false;
    }
    if (!success) {
        errorText = response.mStatusLine.isEmpty() ? response.mErrorMessage : response.mStatusLine;
        return false;
    }
    const TImageCheckResult check = CheckImageBytes(response.mBody);
    switch (check.verdict) {
    case TImageCheck::Ok:
        return true;
    case TImageCheck::TooLarge:
        errorText = QStringLiteral("The reply declares a picture of %1 x %2 pixels, more than %3 megapixels")
                        .arg(check.size.width())
                        .arg(check.size.height())
                        .arg(kMaxImagePixels / 1'000'000);
        return false;
    case TImageCheck::Damaged:
        errorText = QStringLiteral("The reply is a damaged picture");
        return false;
    case TImageCheck::Unreadable:
        break;
    }
    errorText = QStringLiteral("The reply is not an image");
    return false;
}

// Leaves the redirect settings changed on the client; the caller must hold a TClientSettingsGuard.
THttpResponse GetImage(THttpClient& client, const QString& address)
{
    client.SetFollowRedirects(true);
    client.SetMaxRedirects(3);
    return client.Get(address);
}

// Needs a non-null picture, since the scale is found by dividing by its width and height. The
// result is always RGBA8888, whatever format came in.
QImage ResampleQImage(const QImage& picture, double factor)
{
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    // libvips reads this memory in place, so rgba must live until the pixels are written out
    // below. Four bytes per pixel leave no padding at the row ends, which matches the packed
    // layout libvips expects.
    const VImage source = VImage::new_from_memory(const_cast<uchar*>(rgba.constBits()), size_t(rgba.sizeInBytes()),
                                                  rgba.width(), rgba.height(), 4, VIPS_FORMAT_UCHAR);
    // Each side is rounded on its own and kept at 1 or more, then turned back into its own scale.
    // For 15 x 10 at 1.25 the sides are 18.75 and 12.5, rounded to 19 and 12 (halves go to the
    // even number), so the scales are 19/15 and 12/10.
    const int width = std::max(1, int(std::nearbyint(rgba.width() * factor)));
    const int height = std::max(1, int(std::nearbyint(rgba.height() * factor)));
    const VImage scaled = source.copy_memory().resize(
        double(width) / rgba.width(),
        VImage::option()->set("vscale", double(height) / rgba.height())->set("kernel", VIPS_KERNEL_LANCZOS3));
    size_t size = 0;
    void* data = scaled.write_to_memory(&size);
    QImage result(scaled.width(), scaled.height(), QImage::Format_RGBA8888);
    for (int y = 0; y < result.height(); ++y)
        memcpy(result.scanLine(y), static_cast<const uchar*>(data) + size_t(y) * size_t(result.width()) * 4,
               size_t(result.width()) * 4);
    g_free(data);
    return result;
}
} // namespace

namespace {

// JPEG decodes at an eighth of its size (shrink on load): every entropy
// byte is still read, so truncation still shows, at a fraction of the work.
VOption* FullReadOptions(bool jpeg)
{
    // Truncation becomes an error instead of a warning. Sequential access fits a single pass from
    // top to bottom and avoids holding the whole decoded picture. The libvips call that receives
    // the options also deletes them, so a fresh set is needed for each open.
    VOption* options = VImage::option()
                           ->set("fail_on", VIPS_FAIL_ON_TRUNCATED)
                           ->set("access", VIPS_ACCESS_SEQUENTIAL);
    if (jpeg)
        options->set("shrink", 8);
    return options;
}

// Needs four readable bytes: 00 00 01 02 gives 258. The casts come before the shifts because a
// byte of 0x80 or more, promoted to int, would reach the sign bit.
quint32 BigEndian32(const uchar* at)
{
    return (quint32(at[0]) << 24) | (quint32(at[1]) << 16) | (quint32(at[2]) << 8) | quint32(at[3]);
}

// The JPEG's segments and scans lead to its end marker (EOI). A file cut
// short ends inside a segment or a scan's data; a decoder only warns then.
bool JpegReachesEnd(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype size = bytes.size();
    // A start marker and an end marker alone take four bytes.
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    qsizetype i = 2;
    // These markers have no length field after them. Reading one would take picture data for a
    // length and lose the track.
    const auto isStandalone = [](uchar marker) { return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8); };
    while (i + 1 < size) {
        // For FF FF the step is one byte, as the second FF may itself begin a marker.
        if (data[i] != 0xFF || data[i + 1] == 0xFF) {
            ++i; // fill bytes or stray data between segments
            continue;
        }
        const uchar marker = data[i + 1];
        // Bytes after the end marker do not matter.
        if (marker == 0xD9)
            return true;
        if (marker == 0x00 || isStandalone(marker)) {
            i += 2;
            continue;
        }
        if (i + 3 >= size)
            return false;
        // The length counts its own two bytes but not the marker's two: FF E0 00 10 has length 16
        // and moves i by 18. Anything below 2 cannot be a real length.
        const qsizetype length = (qsizetype(data[i + 2]) << 8) | data[i + 3];
        if (length < 2)
            return false;
        // May step past the end of the data. Both loops then stop and the result is false, which
        // is how a cut inside a segment is noticed.
        i += 2 + length;
        // Only a scan header (0xDA) is followed by compressed data without a length. The outer
        // loop resumes at the marker after it, so progressive files with several scans are
        // followed to the end.
        if (marker != 0xDA)
            continue;
        // A scan's data runs to the next marker that is neither a stuffed
        // 0xFF nor a restart marker.
        while (i + 1 < size
               && !(data[i] == 0xFF && data[i + 1] != 0x00 && data[i + 1] != 0xFF
                    && !(data[i + 1] >= 0xD0 && data[i + 1] <= 0xD7)))
            ++i;
    }
    return false;
}

// The PNG's chunks lead to its IEND chunk.
bool PngReachesEnd(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype size = bytes.size();
    // Skips the eight-byte signature.
    qsizetype i = 8;
    while (i + 8 <= size) {
        const qsizetype length = BigEndian32(data + i);
        // A chunk is 4 bytes of length, 4 of type, the data and 4 of checksum. A header chunk with
        // 13 data bytes moves i from 8 to 33. The test comes before the type is compared, so an
        // IEND chunk cut short also counts as incomplete.
        if (length > size || i + 12 + length > size)
            return false;
        if (memcmp(data + i + 4, "IEND", 4) == 0)
            return true;
        i += 12 + length;
    }
    return false;
}

// Reads the header of the opened picture, then, within the bound, checks
// that JPEG and PNG data is complete and reads every pixel with truncation
// as an error.
template <class Open, class Bytes>
TImageCheckResult CheckOpened(Open open, Bytes bytes, bool sizeOnly)
{
    // Comes before the callbacks, which call libvips directly.
    StartImageLibrary();
    TImageCheckResult result;
    QByteArray loader;
    try {
        const VImage header = open(nullptr);
        result.size = QSize(header.width(), header.height());
        // get_string throws when the field is absent, and that would reject a picture whose header
        // was read correctly.
        if (vips_image_get_typeof(header.get_image(), VIPS_META_LOADER) != 0)
            loader = QByteArray(header.get_string(VIPS_META_LOADER));
    } catch (const std::exception& error) {
        VipsMessage(error);
        return result;
    }
    if (result.size.isEmpty())
        return result;
    // Multiplied in 64 bits: 50000 x 50000 is 2.5 billion and does not fit an int. The test uses
    // the declared size, before any pixel is decoded, so a tiny file cannot demand huge memory.
    if (qint64(result.size.width()) * result.size.height() > kMaxImagePixels) {
        result.verdict = TImageCheck::TooLarge;
        return result;
    }
    if (sizeOnly) {
        result.verdict = TImageCheck::Ok;
        return result;
    }
    const bool jpeg = loader.startsWith("jpegload");
    // The prefix also matches variants such as "jpegload_buffer". bytes() is called for JPEG and
    // PNG alone, so other files are not read into memory as a whole.
    if ((jpeg && !JpegReachesEnd(bytes())) || (loader.startsWith("pngload") && !PngReachesEnd(bytes()))) {
        result.verdict = TImageCheck::Damaged;
        return result;
    }
    try {
        // The average is thrown away; computing it forces every pixel through the decoder, which
        // opening alone would not do.
        open(FullReadOptions(jpeg)).avg();
        result.verdict = TImageCheck::Ok;
    } catch (const std::exception& error) {
        VipsMessage(error);
        result.verdict = TImageCheck::Damaged;
    }
    return result;
}

} // namespace

TImageCheckResult CheckImageFile(const QString& fileName, bool sizeOnly)
{
    if (!QFileInfo(fileName).isFile())
        return {};
    // Kept in a variable because the callback passes its raw pointer to libvips on both opens.
    const QByteArray name = QFile::encodeName(fileName);
    return CheckOpened([&name](VOption* options) { return VImage::new_from_file(name.constData(), options); },
                       [&fileName] {
                           // A file that can no longer be opened yields no bytes, which the end
                           // checks treat as incomplete.
                           QFile file(fileName);
                           return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
                       },
                       sizeOnly);
}

TImageCheckResult CheckImageBytes(const QByteArray& bytes, bool sizeOnly)
{
    if (bytes.isEmpty())
        return {};
    return CheckOpened(
        [&bytes](VOption* options) {
            return VImage::new_from_buffer(bytes.constData(), size_t(bytes.size()), "", options);
        },
        [&bytes] { return bytes; }, sizeOnly);
}

// May be called from any function and thread: the first call does the work and simultaneous
// callers wait for it. Later calls cost almost nothing.
void StartImageLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        VIPS_INIT("inkvault");
        // Switches off the operations libvips marks as untrusted. It must follow the
        // initialisation, which registers the operations to be switched.
        vips_block_untrusted_set(TRUE);
    });
}

// Goes by content, not by name. Unknown means that no loader recognises the bytes; Other means
// that one does, but for a format without its own value here.
TImageFormat DetectImageFormat(const QByteArray& bytes)
{
    StartImageLibrary();
    if (bytes.isEmpty())
        return TImageFormat::Unknown;
    const char* loader = vips_foreign_find_load_buffer(bytes.constData(), size_t(bytes.size()));
    if (!loader) {
        // This C function reports through the error buffer instead of throwing, so the text is
        // cleared by hand.
        vips_error_clear();
        return TImageFormat::Unknown;
    }
    // The loader's name ("VipsForeignLoadJpegBuffer" and the like) tells the format.
    const QByteArray name = QByteArray(loader).toLower();
    if (name.contains("jpeg"))
        return TImageFormat::JPEG;
    if (name.contains("png"))
        return TImageFormat::PNG;
    if (name.contains("gif"))
        return TImageFormat::GIF;
    if (name.contains("webp"))
        return TImageFormat::WEBP;
    if (name.contains("tiff"))
        return TImageFormat::TIFF;
    if (name.contains("bmp"))
        return TImageFormat::BMP;
    return TImageFormat::Other;
}

TImageFormat DetectImageFileFormat(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return TImageFormat::Unknown;
    // Every loader decides from the first few hundred bytes.
    return DetectImageFormat(file.read(4096));
}

namespace {
// Fetches an image and stores it; GIF targets get GIF content only when
// asked. The bytes are converted before they are stored, so the file never
// holds a half-finished state.
bool DownloadAndStore(THttpClient& client, const QString& address, const QString& fileName, bool convertToGif,
                      QString& errorText)
{
    StartImageLibrary();
    try {
        // Declared inside the try block, so the client is restored before a handler runs.
        const TClientSettingsGuard guard(client);
        const THttpResponse response = GetImage(client, address);
        if (!AcceptImageReply(response, errorText))
            return false;
        const QString extension = ExactExtension(fileName);
        const TImageFormat format = DetectImageFormat(response.mBody);
        QByteArray bytes = response.mBody;
        // Bytes already in the target's format are stored untouched, which avoids a second lossy
        // encoding. A PNG reply for "a.jpg" is re-encoded; for "a.webp" it is stored as received.
        // The comparison is case-sensitive.
        if (format != TImageFormat::JPEG && extension == QLatin1String(".jpg"))
            bytes = EncodeJpeg(LoadBuffer(response.mBody));
        else if (convertToGif && format != TImageFormat::GIF && extension == QLatin1String(".gif"))
            bytes = EncodeAs(LoadBuffer(response.mBody), ".gif");
        return StoreBytes(fileName, bytes, errorText);
    } catch (const vips::VError& error) {
        // Only libvips errors go through VipsMessage, as others leave nothing in its buffer.
        errorText = VipsMessage(error);
    } catch (const std::exception& error) {
        errorText = QString::fromUtf8(error.what());
    }
    return false;
}
} // namespace

bool DownloadImage(THttpClient& client, const QString& address, const QString& fileName, QString& errorText)
{
    return DownloadAndStore(client, address, fileName, true, errorText);
}

// Differs from DownloadImage for .gif targets alone: a PNG reply keeps its PNG content under the
// .gif name. Conversion for .jpg targets still applies.
bool DownloadImageToFile(THttpClient& client, const QString& address, const QString& fileName, QString& errorText)
{
    return DownloadAndStore(client, address, fileName, false, errorText);
}

// Returns the body without checking that it is a picture. An empty result stands for an empty
// address, a failed request or an empty reply.
QByteArray DownloadImageData(THttpClient& client, const QString& address)
{
    if (address.isEmpty())
        return {};
    // Must precede the three setters below.
    const TClientSettingsGuard guard(client);
    client.SetContentType(QStringLiteral("image/jpeg"));
    client.SetAccept(QStringLiteral("image/jpeg"));
    client.SetTimeOut(kImageDataTimeOutSeconds);
    const THttpResponse response = client.Get(address);
    if (!response.Ok())
        return {};
    return response.mBody;
}

bool SaveImageAfterCreateError(const QString& fileName, const vips::VImage* image, TImageFormat format)
{
    if (!image || fileName.isEmpty())
        return false;
    StartImageLibrary();
    const QString folder = QFileInfo(fileName).absolutePath();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return false;
    try {
        QByteArray bytes;
        switch (format) {
        case TImageFormat::JPEG:
            bytes = EncodeJpeg(*image);
            break;
        case TImageFormat::PNG:
            bytes = EncodeAs(*image, ".png");
            break;
        case TImageFormat::GIF:
            bytes = EncodeAs(*image, ".gif");
            break;
        case TImageFormat::WEBP:
            bytes = EncodeAs(*image, ".webp");
            break;
        case TImageFormat::TIFF:
            bytes = EncodeAs(*image, ".tif");
            break;
        // Without a named format the file extension decides. JPEG extensions go through EncodeJpeg
        // so that transparency is flattened to white there too.
        default: {
            const QString extension = LowerExtension(fileName);
            bytes = extension == QLatin1String(".jpg") || extension == QLatin1String(".jpeg")
                ? EncodeJpeg(*image)
                : EncodeAs(*image, extension.toUtf8().constData());
        }
        }
        QString errorText;
        return StoreBytes(fileName, bytes, errorText);
    } catch (const std::exception& error) {
        VipsMessage(error);
        return false;
    }
}

// Finds the scheme anywhere in the text, in lower case only, so a sentence containing an address
// counts as well.
bool IsURL(const QString& text)
{
    return text.contains(QLatin1String("http://")) || text.contains(QLatin1String("https://"));
}

// The part after the last dot must match entirely: "a.JPG" does, "a.jpg?x=1" does not.
bool HasImageExtension(const QString& fileNameOrAddress)
{
    static const QStringList kExtensions = {QStringLiteral(".jpg"), QStringLiteral(".png"), QStringLiteral(".gif"),
                                            QStringLiteral(".jpeg"), QStringLiteral(".webp")};
    return kExtensions.contains(LowerExtension(fileNameOrAddress));
}

bool IsImageURL(const QString& text)
{
    return IsURL(text) && HasImageExtension(text);
}

// Falls back to the given path on every failure, so the caller always gets a name to go on with
// and must not assume that it is a JPEG.
QString ConvertToJpegTemp(const QString& fileName)
{
    if (!QFileInfo::exists(fileName) || DetectImageFileFormat(fileName) == TImageFormat::JPEG)
        return fileName;
    // The name follows the dropped file's: in this run's private folder, so it
    // cannot meet another user's link.
    const QString tempFolder = PrivateTempFolder();
    if (tempFolder.isEmpty())
        return fileName;
    // Only the last suffix is replaced: "a.b.png" becomes "a.b.jpg". Sources with the same base
    // name share a target, and the later one replaces the earlier.
    const QString target = QDir(tempFolder).filePath(QFileInfo(fileName).completeBaseName() + QStringLiteral(".jpg"));
    try {
        QString errorText;
        if (StoreBytes(target, EncodeJpeg(LoadFile(fileName)), errorText))
            return target;
    } catch (const std::exception& error) {
        VipsMessage(error);
    }
    return fileName;
}

// Divides both sides by the larger ratio, so the tighter limit is met and the proportions stay.
// 4000 x 3000 into 800 x 800 has ratios 5 and 3.75 and gives 800 x 600; 400 x 300 is enlarged to
// the same size. Both limits must be above zero.
QSize FitImageSize(int width, int height, int maxWidth, int maxHeight)
{
    const double ratioWidth = double(width) / maxWidth;
    const double ratioHeight = double(height) / maxHeight;
    const double ratio = ratioWidth > ratioHeight ? ratioWidth : ratioHeight;
    return {int(std::nearbyint(width / ratio)), int(std::nearbyint(height / ratio))};
}

QString ResizeImageToFit(const QString& fileName, int maxWidth, int maxHeight)
{
    if (maxWidth <= 0 || maxHeight <= 0)
        return {};
    StartImageLibrary();
    try {
        const VImage image = LoadFile(fileName);
        const QSize size = FitImageSize(image.width(), image.height(), maxWidth, maxHeight);
        const VImage resized = image.resize(double(size.width()) / image.width(),
                                            VImage::option()
                                                ->set("vscale", double(size.height()) / image.height())
                                                ->set("kernel", VIPS_KERNEL_LANCZOS3));
        const QString extension = ExactExtension(fileName);
        QTemporaryFile target(QDir(QDir::tempPath()).filePath(QStringLiteral("kvxresize_XXXXXX") + extension));
        // The file has to outlive this object, since its name is the result. Deleting it is left
        // to the caller.
        target.setAutoRemove(false);
        if (!target.open())
            return {};
        const QString lower = extension.toLower();
        // A source without an extension is written as PNG.
        const QByteArray bytes = lower == QLatin1String(".jpg") || lower == QLatin1String(".jpeg")
            ? EncodeJpeg(resized)
            : EncodeAs(resized, lower.isEmpty() ? ".png" : lower.toUtf8().constData());
        if (target.write(bytes) != bytes.size()) {
            // With automatic removal off, a partly written file must be deleted explicitly.
            target.remove();
            return {};
        }
        return target.fileName();
    } catch (const std::exception& error) {
        VipsMessage(error);
        return {};
    }
}

// Returns the raw file content without decoding. An empty file and a failed read look the same to
// the caller; failures to open are told apart only in the log.
QByteArray getImageDataString(const QString& fileName)
{
    QFile file(fileName);
    if (!file.exists()) {
        LogMessage(QStringLiteral("getImageDataString - ERROR occurred trying to open file"), false, kLogError,
                   CurrentLogLevel());
        file.open(QIODevice::ReadOnly); // for the system's message
        LogMessage(QStringLiteral("getImageDataString - ERROR: %1").arg(file.errorString()), false, kLogError,
                   CurrentLogLevel());
        return {};
    }
    if (!file.open(QIODevice::ReadOnly)) {
        LogMessage(QStringLiteral("getImageDataString - ERROR occurred copying from FileStream"), false, kLogError,
                   CurrentLogLevel());
        LogMessage(QStringLiteral("getImageDataString - ERROR: %1").arg(file.errorString()), false, kLogError,
                   CurrentLogLevel());
        return {};
    }
    return file.readAll();
}

QByteArray LoadImageAsPNGData(const QString& fileName, double scaleFactor)
{
    if (!QFileInfo::exists(fileName))
        return {};
    StartImageLibrary();
    try {
        VImage image = LoadFile(fileName);
        // This only sets up the resize. Decoding happens while the PNG is written, so both steps
        // belong inside the try block.
        ScaleIEBitmap(&image, scaleFactor);
        return EncodeAs(image, ".png");
    } catch (const std::exception& error) {
        VipsMessage(error);
        return {};
    }
}

// Both comparisons are strict: a picture 800 wide is not wider than 800. A negative height means
// that the width alone decides.
bool IsImageWiderThan(const QString& fileName, int width, int height)
{
    if (!QFileInfo::exists(fileName))
        return false;
    StartImageLibrary();
    try {
        // Opening reads the header only; no pixel is decoded.
        const VImage image = LoadFile(fileName);
        if (height < 0)
            return image.width() > width;
        return image.width() > width && image.height() > height;
    } catch (const std::exception& error) {
        VipsMessage(error);
        return false;
    }
}

// Replaces the caller's image handle. libvips errors are not caught here, so the caller needs its
// own handler.
void ScaleIEBitmap(vips::VImage* image, double factor)
{
    if (!image)
        return;
    const int width = std::max(1, int(std::nearbyint(image->width() * factor)));
    const int height = std::max(1, int(std::nearbyint(image->height() * factor)));
    // Skips a resampling pass that would change no dimension, as with a factor of 1.
    if (width == image->width() && height == image->height())
        return;
    *image = image->resize(double(width) / image->width(),
                           VImage::option()
                               ->set("vscale", double(height) / image->height())
                               ->set("kernel", VIPS_KERNEL_LANCZOS3));
}

QByteArray ImageListImageToPNGData(const QList<QImage>& imageList, int index)
{
    if (index < 0 || index >= imageList.size())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    imageList.at(index).convertToFormat(QImage::Format_ARGB32).save(&buffer, "PNG");
    return bytes;
}

// Going through PNG gives the target pixels of its own, unconnected to the list entry. A bad index
// leaves the target as it was.
void CopyImageListImageToImage(const QList<QImage>& imageList, int index, QImage* target)
{
    if (!target || index < 0 || index >= imageList.size())
        return;
    *target = QImage::fromData(ImageListImageToPNGData(imageList, index), "PNG");
}

// The factor is the current DPI over the design DPI: at twice the design value a 16 x 16 picture
// comes back as 32 x 32.
std::unique_ptr<QImage> LoadPictureScaled(const QString& fileName)
{
    if (!QFileInfo::exists(fileName))
        return nullptr;
    const QByteArray png = LoadImageAsPNGData(fileName, double(GetCurrentDPI()) / kDesignDPI);
    if (png.isEmpty())
        return nullptr;
    auto picture = std::make_unique<QImage>(QImage::fromData(png, "PNG"));
    if (picture->isNull())
        return nullptr;
    return picture;
}

std::unique_ptr<QImage> GetImageListIconScaled(const QList<QImage>& imageList, int index)
{
    // The null test protects the divisions in ResampleQImage.
    if (index < 0 || index >= imageList.size() || imageList.at(index).isNull())
        return nullptr;
    StartImageLibrary();
    try {
        return std::make_unique<QImage>(ResampleQImage(imageList.at(index), double(GetCurrentDPI()) / kDesignDPI));
    } catch (const std::exception& error) {
        VipsMessage(error);
        return nullptr;
    }
}

void ScaleGDIPPictureByDPI(QImage& picture)
{
    if (picture.isNull())
        return;
    StartImageLibrary();
    try {
        // The assignment happens only after resampling has succeeded, so an error leaves the
        // picture at its old size.
        picture = ResampleQImage(picture, double(GetCurrentDPI()) / kDesignDPI);
    } catch (const std::exception& error) {
        VipsMessage(error);
    }
}

// Returns the new entry's index, or -1 for a null picture. Entries are appended, so earlier
// indexes stay valid.
int AddGraphicToImageList(const QImage& graphic, QList<QImage>& imageList)
{
    if (graphic.isNull())
        return -1;
    QImage entry = graphic.convertToFormat(QImage::Format_ARGB32);
    // Pictures with an alpha channel are left out, as fuchsia in them is a real colour. The match
    // ignores the alpha byte and is exact: 255, 0, 255 becomes transparent, 254, 0, 255 stays.
    if (!graphic.hasAlphaChannel()) {
        // Bitmaps mark their transparent parts with fuchsia.
        const QRgb mask = qRgb(0xFF, 0x00, 0xFF);
        for (int y = 0; y < entry.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(entry.scanLine(y));
            for (int x = 0; x < entry.width(); ++x)
                if ((line[x] & 0x00FFFFFF) == (mask & 0x00FFFFFF))
                    line[x] = qRgba(0, 0, 0, 0);
        }
    }
    imageList.append(entry);
    return int(imageList.size()) - 1;
}

// Each channel is padded to two digits, so 255, 0, 10 gives "#FF000A". Alpha is dropped.
QString ColorToHTML(const QColor& color)
{
    return QStringLiteral("#%1%2%3")
        .arg(color.red(), 2, 16, QLatin1Char('0'))
        .arg(color.green(), 2, 16, QLatin1Char('0'))
        .arg(color.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

// Formats other than these three give a null text, which the caller has to handle.
QString ImageContentType(TImageFormat format)
{
    switch (format) {
    case TImageFormat::JPEG:
        return QStringLiteral("image/jpeg");
    case TImageFormat::GIF:
        return QStringLiteral("image/gif");
    case TImageFormat::PNG:
        return QStringLiteral("image/png");
    default:
        return QString();
    }
}
