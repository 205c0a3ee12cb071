#pragma once
// Cover and item images: downloads over the HTTP client into files and
// memory, JPEG conversion, resizing for upload, image bytes and PNG data,
// picture lists and DPI scaling. Decoding, resampling (always Lanczos-3) and
// encoding run on the image library; Qt's image classes only hold pictures
// that windows show. Formats are told apart by content, never by name.
// JPEG files written here have quality 100 and are progressive.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <memory>

class THttpClient;
namespace vips {
class VImage;
}

enum class TImageFormat { Unknown, JPEG, PNG, GIF, WEBP, BMP, TIFF, Other };
// The MIME type an upload names for the format; empty for a format the services do not take.
QString ImageContentType(TImageFormat format);

// Starts the image library once per process (safe from any thread). Loaders
// the library marks as untrusted stay blocked: downloaded bytes only reach
// the common, well-tested decoders.
void StartImageLibrary();

// The format of image bytes or of a file's content; Unknown when the image
// library recognises neither.
TImageFormat DetectImageFormat(const QByteArray& bytes);
TImageFormat DetectImageFileFormat(const QString& fileName);

// --- Bounds on pictures ---
// The most pixels a picture may declare: 100 megapixels holds a page scanned
// at 1200 dpi, while decoding it takes about 400 MB. A small file can declare
// far more (a 109 KB PNG of 30,000 x 30,000 pixels would take gigabytes), so
// the size is read from the header and checked before any pixel is decoded.
inline constexpr qint64 kMaxImagePixels = 100'000'000;

enum class TImageCheck {
    Ok,
    Unreadable, // missing, or not a picture the image library reads
    TooLarge,   // declares more than kMaxImagePixels
    Damaged,    // the header reads but the picture data is cut short or broken
};
struct TImageCheckResult {
    TImageCheck verdict = TImageCheck::Unreadable;
    QSize size; // as the header declares it; empty when unreadable
    bool Ok() const { return verdict == TImageCheck::Ok; }
};
// The one check of a picture from outside (chosen, dropped, scanned or
// downloaded): the header's size first, then, when within the bound, every
// pixel read through a small shrink-on-load thumbnail so that a truncated
// file shows as damaged. Runs on any thread; may take a second for a large
// picture, so windows run it off the graphical thread.
// With sizeOnly, the header alone is read: Ok or TooLarge for any picture.
TImageCheckResult CheckImageFile(const QString& fileName, bool sizeOnly = false);
TImageCheckResult CheckImageBytes(const QByteArray& bytes, bool sizeOnly = false);

// --- Downloads: never raise; false with an error text on failure ---
// Stores the reply only when it has a 2xx status and passes CheckImageBytes
// (a picture within the bound, not damaged); otherwise an existing file stays
// as it was. A non-JPEG reply for a ".jpg"
// name is stored as JPEG; a non-GIF reply for ".gif" is stored as GIF; any
// other reply is stored unchanged. The folder is created when missing.
bool DownloadImage(THttpClient& client, const QString& address, const QString& fileName, QString& errorText);
// The same checks; the reply is stored unchanged except that a non-JPEG
// reply for a ".jpg" name is converted to JPEG.
bool DownloadImageToFile(THttpClient& client, const QString& address, const QString& fileName, QString& errorText);
// The reply's bytes; empty for an empty address or any failure. The client's
// settings are the caller's again when this returns.
QByteArray DownloadImageData(THttpClient& client, const QString& address);
// Seconds DownloadImageData waits for its reply.
inline constexpr int kImageDataTimeOutSeconds = 60;
// Creates the file's folder with its parents and saves the image in the
// format (Unknown: by the file's extension). False on any failure.
bool SaveImageAfterCreateError(const QString& fileName, const vips::VImage* image,
                               TImageFormat format = TImageFormat::Unknown);

// --- Addresses and names ---
// "http://" or "https://" anywhere in the text (case-sensitive).
bool IsURL(const QString& text);
// ".jpg", ".png", ".gif", ".jpeg" or ".webp", in any case.
bool HasImageExtension(const QString& fileNameOrAddress);
bool IsImageURL(const QString& text);

// --- Conversions and tests ---
// A JPEG copy of a non-JPEG file in the temporary folder (same base name,
// ".jpg"); otherwise, or when the copy fails, the file name itself.
QString ConvertToJpegTemp(const QString& fileName);
// A copy resampled to fit the box (also enlarged), with a unique name in the
// temporary folder and the source's extension; empty when unreadable.
QString ResizeImageToFit(const QString& fileName, int maxWidth, int maxHeight);
// The size ResizeImageToFit gives an image of width x height.
QSize FitImageSize(int width, int height, int maxWidth, int maxHeight);
// The file's bytes; empty (and a log line) when missing or unreadable.
QByteArray getImageDataString(const QString& fileName);
// The file's image resampled by the factor, as PNG bytes; empty when missing.
QByteArray LoadImageAsPNGData(const QString& fileName, double scaleFactor);
// From the header only. A negative height asks only about the width; else
// the image must be wider and taller.
bool IsImageWiderThan(const QString& fileName, int width, int height);
// Resamples in place to round(w * factor) x round(h * factor), halves to even.
void ScaleIEBitmap(vips::VImage* image, double factor);

// --- Picture lists, pictures and colours (graphical thread) ---
// An image list is a list of pictures of one size, as the global module
// keeps its icons.
QByteArray ImageListImageToPNGData(const QList<QImage>& imageList, int index);
// Nothing when the target is missing or the index outside the list.
void CopyImageListImageToImage(const QList<QImage>& imageList, int index, QImage* target);
// The file's picture scaled by the screen's DPI / 96; null when missing or
// unreadable.
std::unique_ptr<QImage> LoadPictureScaled(const QString& fileName);
std::unique_ptr<QImage> GetImageListIconScaled(const QList<QImage>& imageList, int index);
// In place; a failure leaves the picture as it was.
void ScaleGDIPPictureByDPI(QImage& picture);
// Adds the picture and answers its index, -1 (list unchanged) for a null
// picture. A picture without alpha channel takes fuchsia (FF00FF) as its
// transparent colour.
int AddGraphicToImageList(const QImage& graphic, QList<QImage>& imageList);
// "#RRGGBB" in upper-case hexadecimal.
QString ColorToHTML(const QColor& color);
