/*
 * Tests downloading, checking, converting and scaling of images against a local HTTP server and
 * temporary folders. Pictures are encoded in memory, then served under a name or written to disk,
 * and the outcome is judged by the stored bytes, the detected format or the size read back. The
 * download tests also look at what a failed call leaves behind: the old target file, the error
 * text and the settings of the shared client. Fixture members are built anew for each test, so
 * replies and files don't carry over.
 */
#include "services/ImageUtils.h"
#include "services/FileUtils.h"

#include "platform/http/HttpClient.h"
#include "support/FakeHttpServer.h"
#include "support/ImageBytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#pragma push_macro("signals")
#undef signals
#include <vips/vips8>
#pragma pop_macro("signals")

#include <mutex>

using ik::test::FakeHttpServer;
using vips::VImage;

namespace {
// Encoded test pictures: a colour gradient so that encoders have work.
QByteArray MakeImage(const char* suffix, int width, int height, bool alpha = false)
{
    // The library has to be started here because the fixture below calls this function from its
    // member initialisers, before SetUp or a test body could do it.
    StartImageLibrary();
    // Band 0 of xyz holds each pixel's x position, which is stretched over the 8-bit range: at
    // width 40 the factor is 6.375, so column 0 gives 0 and column 39 about 248. The max keeps a
    // width of 0 from dividing by zero.
    VImage image = VImage::xyz(width, height)[0].linear(255.0 / std::max(1, width), 0).cast(VIPS_FORMAT_UCHAR);
    image = VImage::bandjoin(std::vector<VImage>{image, image, image});
    if (alpha)
        image = image.bandjoin_const({255});
    void* data = nullptr;
    size_t size = 0;
    image.write_to_buffer(suffix, &data, &size);
    // QByteArray copies the bytes, so the buffer that libvips allocated can be released with
    // g_free right after.
    QByteArray bytes(static_cast<const char*>(data), qsizetype(size));
    g_free(data);
    return bytes;
}

// Throws a vips error if the file can't be read, which fails the calling test.
QSize ImageFileSize(const QString& path)
{
    const VImage image = VImage::new_from_file(QFile::encodeName(path).constData());
    return {image.width(), image.height()};
}

// A file that can't be opened reads as empty, so comparing the result with non-empty bytes also
// catches a missing file.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE needs it; a failed open leaves only this helper, and the
// calling test carries on. The bytes are flushed when the QFile goes out of scope, so they are on
// disk once the call returns.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A server that answers each path with fixed bytes and status, and
// redirects /hop/N to /hop/N-1 down to /hop/0, which is an image.
class ImageServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Handlers run on the server's threads while the test thread fills the map, hence the
        // lock. The pattern takes word characters only, so reply names must not contain a dash or
        // a dot. A name without a reply gets status 500.
        server.server().Get(R"(/reply/(\w+))", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard<std::mutex> guard(lock);
            const auto found = replies.find(request.matches[1].str());
            lastAccept = request.get_header_value("Accept");
            if (found == replies.end()) {
                response.status = 500;
                return;
            }
            response.status = found->second.status;
            response.set_content(found->second.body.toStdString(), found->second.type);
        });
        // The number in the path is the count of redirects still to follow: /hop/3 leads over 2
        // and 1 to the picture at 0.
        server.server().Get(R"(/hop/(\d+))", [this](const httplib::Request& request, httplib::Response& response) {
            const int hop = std::stoi(request.matches[1].str());
            if (hop == 0) {
                response.set_content(png.toStdString(), "image/png");
                return;
            }
            response.set_redirect("/hop/" + std::to_string(hop - 1));
        });
        // Announces twice the picture, sends it once and hangs up.
        server.server().Get("/partial", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(size_t(png.size()) * 2, "image/png",
                                          [this](size_t offset, size_t, httplib::DataSink& sink) {
                                              // The first call, at offset 0, sends the whole
                                              // picture. The next one returns false, which ends
                                              // the transfer with half the announced length
                                              // missing.
                                              if (offset == 0)
                                                  sink.write(png.constData(), size_t(png.size()));
                                              return offset == 0;
                                          });
        });
        base = server.Start();
    }

    // A second call with the same name replaces the first reply. The content type stays image/png
    // unless it is given, whatever the body holds.
    void Reply(const std::string& name, int status, const QByteArray& body, const char* type = "image/png")
    {
        std::lock_guard<std::mutex> guard(lock);
        replies[name] = {status, body, type};
    }
    QString Url(const std::string& name) const { return base + "/reply/" + QString::fromStdString(name); }
    QString Target(const QString& name) const { return dir.filePath(name); }

    struct Canned {
        int status = 200;
        QByteArray body;
        std::string type;
    };
    FakeHttpServer server;
    QString base;
    std::mutex lock;
    std::map<std::string, Canned> replies;
    std::string lastAccept;
    QTemporaryDir dir;
    THttpClient client;
    const QByteArray png = MakeImage(".png", 40, 30);
    const QByteArray jpeg = MakeImage(".jpg", 40, 30);
    // The 200 filler bytes lift the page above the 100-byte limit under which a reply is taken as
    // plain error text, so it has to be refused for another reason.
    const QByteArray htmlPage = QByteArray("<html><head><title>Error</title></head><body>")
        + QByteArray(200, 'x') + "</body></html>";
};

// A picture bomb and a cut-off picture are refused before they are stored;
// an existing file stays as it was.
TEST_F(ImageServer, OversizedAndDamagedRepliesAreRefused)
{
    // 30000 x 30000 is 900 million pixels, about 900 MB even at one byte each, yet the reply
    // itself must stay below 200 KB. Its transfer size therefore gives no hint of the danger.
    const QByteArray bomb = ik::test::DeclaredSizePng(30000, 30000);
    ASSERT_LT(bomb.size(), 200 * 1024);
    Reply("bomb", 200, bomb);
    Reply("cut", 200, ik::test::Truncated(MakeImage(".jpg", 400, 300)), "image/jpeg");
    const QString target = Target(QStringLiteral("cover.jpg"));
    WriteFile(target, jpeg);
    // Both download functions run against the same target, and the old bytes are compared after
    // both, so a write by either one shows.
    for (const std::string name : {"bomb", "cut"}) {
        QString errorText;
        EXPECT_FALSE(DownloadImage(client, Url(name), target, errorText)) << name;
        EXPECT_FALSE(DownloadImageToFile(client, Url(name), target, errorText)) << name;
        EXPECT_EQ(ReadFile(target), jpeg) << name;
        if (name == "bomb")
            EXPECT_TRUE(errorText.contains(QStringLiteral("30000 x 30000"))) << errorText.toStdString();
        else
            EXPECT_TRUE(errorText.contains(QStringLiteral("damaged"))) << errorText.toStdString();
    }
}

// The size comes from the header and is reported even when the picture is refused: the cut files
// are Damaged but still give 400 x 300. Only data without a readable header has the default,
// invalid QSize.
TEST(ImageCheck, HeaderSizeFirstThenEveryPixel)
{
    QTemporaryDir dir;
    const QByteArray jpeg = MakeImage(".jpg", 400, 300);
    const struct {
        const char* name;
        QByteArray bytes;
        TImageCheck verdict;
        QSize size;
    } cases[] = {
        {"good.jpg", jpeg, TImageCheck::Ok, {400, 300}},
        {"good.png", MakeImage(".png", 40, 30, true), TImageCheck::Ok, {40, 30}},
        {"bomb.png", ik::test::DeclaredSizePng(30000, 30000), TImageCheck::TooLarge, {30000, 30000}},
        // Just above the bound by one row; the bound itself is allowed.
        {"tall.png", ik::test::DeclaredSizePng(10000, 10001), TImageCheck::TooLarge, {10000, 10001}},
        {"cut.jpg", ik::test::Truncated(jpeg), TImageCheck::Damaged, {400, 300}},
        {"cut.png", ik::test::Truncated(MakeImage(".png", 400, 300), 0.6), TImageCheck::Damaged, {400, 300}},
        {"note.jpg", QByteArray("not a picture at all, only words"), TImageCheck::Unreadable, {}},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        WriteFile(path, c.bytes);
        // The file and the memory variant must agree on the verdict and on the size for each case.
        for (const TImageCheckResult& result : {CheckImageFile(path), CheckImageBytes(c.bytes)}) {
            EXPECT_EQ(result.verdict, c.verdict) << c.name;
            EXPECT_EQ(result.size, c.size) << c.name;
        }
    }
    // A missing file and empty data are ordinary Unreadable results, not exceptions.
    EXPECT_EQ(CheckImageFile(dir.filePath(QStringLiteral("missing.jpg"))).verdict, TImageCheck::Unreadable);
    EXPECT_EQ(CheckImageBytes({}).verdict, TImageCheck::Unreadable);
}

TEST_F(ImageServer, ShortRepliesAreErrorTextsAndNeverStored)
{
    // A valid picture padded to 101 bytes is stored; 100 bytes are not.
    QByteArray image101 = MakeImage(".gif", 2, 2);
    // The padding length below is 101 minus the size and must be positive. Zero bytes after the
    // end of the GIF leave its signature intact, which the format check confirms.
    ASSERT_LT(image101.size(), 101);
    image101.append(QByteArray(101 - image101.size(), '\0'));
    ASSERT_EQ(DetectImageFormat(image101), TImageFormat::GIF);

    // Each reply has status 200, so length alone separates these cases. The refused body itself
    // becomes the error text; an empty one is replaced by "Unknown error".
    const struct {
        const char* name;
        QByteArray body;
        bool stored;
        QString error;
    } cases[] = {
        {"empty", QByteArray(), false, QStringLiteral("Unknown error")},
        {"notfound", QByteArray("Not found"), false, QStringLiteral("Not found")},
        {"hundred", QByteArray(100, 'e'), false, QString(100, QLatin1Char('e'))},
        {"image101", image101, true, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reply(c.name, 200, c.body);
        const QString target = Target(QString::fromLatin1(c.name) + ".gif");
        QString error;
        EXPECT_EQ(DownloadImage(client, Url(c.name), target, error), c.stored);
        EXPECT_EQ(QFile::exists(target), c.stored);
        if (!c.stored) {
            EXPECT_EQ(error, c.error);
        }

        QString errorToFile;
        // A second target name is needed, or the file stored by the first function would satisfy
        // the check on the second.
        const QString target2 = Target(QString::fromLatin1(c.name) + "-2.gif");
        EXPECT_EQ(DownloadImageToFile(client, Url(c.name), target2, errorToFile), c.stored);
        EXPECT_EQ(QFile::exists(target2), c.stored);
    }
}

TEST_F(ImageServer, FormatRulesByTargetExtension)
{
    // Both replies go out as image/png, so the JPEG bytes arrive under a content type that doesn't
    // match them.
    Reply("png", 200, png);
    Reply("jpeg", 200, jpeg);
    QString error;

    // A PNG for ".jpg" becomes a JPEG of the same size.
    ASSERT_TRUE(DownloadImage(client, Url("png"), Target("a.jpg"), error)) << error.toStdString();
    EXPECT_EQ(DetectImageFileFormat(Target("a.jpg")), TImageFormat::JPEG);
    EXPECT_EQ(ImageFileSize(Target("a.jpg")), QSize(40, 30));
    // The loader sets this field for progressive files, and get_int throws if it is absent, so a
    // baseline JPEG would fail here too.
    const VImage written = VImage::new_from_file(QFile::encodeName(Target("a.jpg")).constData());
    EXPECT_EQ(written.get_int("interlaced"), 1); // progressive
    // A JPEG for ".png" is stored unchanged, wrong extension and all.
    ASSERT_TRUE(DownloadImage(client, Url("jpeg"), Target("b.png"), error));
    EXPECT_EQ(ReadFile(Target("b.png")), jpeg);
    // A PNG for ".gif" becomes a GIF.
    ASSERT_TRUE(DownloadImage(client, Url("png"), Target("c.gif"), error)) << error.toStdString();
    EXPECT_EQ(DetectImageFileFormat(Target("c.gif")), TImageFormat::GIF);
    // The extension is compared exactly: ".JPG" keeps the PNG bytes.
    ASSERT_TRUE(DownloadImage(client, Url("png"), Target("d.JPG"), error));
    EXPECT_EQ(ReadFile(Target("d.JPG")), png);

    // The file variant converts only for ".jpg" and leaves GIF targets alone.
    ASSERT_TRUE(DownloadImageToFile(client, Url("png"), Target("e.jpg"), error));
    EXPECT_EQ(DetectImageFileFormat(Target("e.jpg")), TImageFormat::JPEG);
    ASSERT_TRUE(DownloadImageToFile(client, Url("png"), Target("f.gif"), error));
    EXPECT_EQ(ReadFile(Target("f.gif")), png);
}

TEST_F(ImageServer, ErrorPagesNeverReplaceAnExistingFile)
{
    Reply("missing", 404, htmlPage, "text/html");
    Reply("htmlok", 200, htmlPage, "text/html");
    // FF D8 FF is how a JPEG starts. With 303 bytes, status 200 and a matching content type, this
    // reply passes the simple checks and fails only when it is decoded.
    Reply("badimage", 200, QByteArray("\xFF\xD8\xFF") + QByteArray(300, 'z'), "image/jpeg");
    for (const char* name : {"missing", "htmlok", "badimage"}) {
        SCOPED_TRACE(name);
        const QString target = Target(QString::fromLatin1(name) + ".jpg");
        // The old file is a valid picture that differs from each reply, so replacing, emptying or
        // deleting it would be noticed.
        WriteFile(target, jpeg);
        QString error;
        EXPECT_FALSE(DownloadImage(client, Url(name), target, error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(ReadFile(target), jpeg);
        error.clear();
        EXPECT_FALSE(DownloadImageToFile(client, Url(name), target, error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(ReadFile(target), jpeg);
    }
    // A transfer that broke off is no image, although its start decodes.
    const QString partial = Target("partial.png");
    // The old content is a JPEG under a .png name on purpose: had the half transfer been stored,
    // PNG bytes would stand here instead.
    WriteFile(partial, jpeg);
    QString error;
    EXPECT_FALSE(DownloadImage(client, base + "/partial", partial, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadFile(partial), jpeg);

    // The return value was covered in the loop above; this call is about the message, which must
    // name the HTTP status.
    DownloadImage(client, Url("missing"), Target("x.jpg"), error);
    EXPECT_TRUE(error.contains("404")) << error.toStdString();
}

// The limit of three belongs to the download, not to the client, whose own limit of 10 would let
// /hop/4 through. From /hop/4 three redirects reach only /hop/1, which redirects again, so the
// download fails. The settings are compared after that failing call, which shows they are put back
// on the error path as well.
TEST_F(ImageServer, RedirectsAtMostThreeAndTheClientIsLeftAsItWas)
{
    client.SetTimeOut(7);
    client.SetMaxRedirects(10);
    QString error;
    EXPECT_TRUE(DownloadImage(client, base + "/hop/3", Target("three.png"), error)) << error.toStdString();
    EXPECT_EQ(ReadFile(Target("three.png")), png);
    EXPECT_FALSE(DownloadImage(client, base + "/hop/4", Target("four.png"), error));
    EXPECT_FALSE(QFile::exists(Target("four.png")));
    EXPECT_FALSE(client.FollowRedirects());
    EXPECT_EQ(client.MaxRedirects(), 10);
    EXPECT_EQ(client.TimeOut(), 7);
}

TEST_F(ImageServer, FolderIsCreatedOnDemand)
{
    Reply("png", 200, png);
    // Two folder levels are missing here, so creating just the last one would not be enough.
    const QString target = Target("new/deeper/cover.png");
    QString error;
    ASSERT_TRUE(DownloadImage(client, Url("png"), target, error)) << error.toStdString();
    EXPECT_EQ(ReadFile(target), png);
    ASSERT_TRUE(DownloadImageToFile(client, Url("png"), Target("other/cover.png"), error));
    EXPECT_EQ(ReadFile(Target("other/cover.png")), png);
}

TEST_F(ImageServer, ImageDataUsesItsOwnSettingsForOneCall)
{
    // An empty address returns at once; the server's request list proves that nothing was sent.
    EXPECT_TRUE(DownloadImageData(client, QString()).isEmpty());
    EXPECT_TRUE(server.Requests().empty());

    Reply("jpeg", 200, jpeg, "image/jpeg");
    Reply("missing", 404, htmlPage, "text/html");
    client.SetTimeOut(5);
    client.SetContentType("application/xml");
    // The call asks for image/jpeg through the Accept header, but only for its own request: at the
    // end Accept is empty again, and the timeout and content type are those set above.
    EXPECT_EQ(DownloadImageData(client, Url("jpeg")), jpeg);
    EXPECT_EQ(lastAccept, "image/jpeg");
    // The 404 page has a body, yet the caller gets empty data, so an error page can't be mistaken
    // for a picture.
    EXPECT_TRUE(DownloadImageData(client, Url("missing")).isEmpty());
    EXPECT_EQ(client.TimeOut(), 5);
    EXPECT_EQ(client.ContentType(), QStringLiteral("application/xml"));
    EXPECT_TRUE(client.Accept().isEmpty());
}

class ImageFiles : public ::testing::Test {
protected:
    // Returns the full path, so that a test can create a file and pass it on in one expression.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        WriteFile(path, bytes);
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(ImageFiles, ResizeToFitGeometry)
{
    // The smaller of the two ratios decides, so both sides fit. For 640 x 480 in 200 x 300 the
    // ratios are 0.3125 and 0.625; the first gives 200 x 150. A picture that already matches its
    // box keeps its size.
    const struct {
        int width, height, boxWidth, boxHeight;
        QSize expected;
    } cases[] = {
        {1000, 500, 500, 500, {500, 250}},
        {100, 50, 500, 500, {500, 250}}, // enlarged to fit as well
        {500, 1000, 500, 500, {250, 500}},
        {300, 200, 300, 200, {300, 200}},
        {1001, 500, 100, 100, {100, 50}}, // 49.95 rounds to 50
        {640, 480, 200, 300, {200, 150}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitImageSize(c.width, c.height, c.boxWidth, c.boxHeight), c.expected)
            << c.width << "x" << c.height;

    const QString large = Write("large.png", MakeImage(".png", 1000, 500));
    const QString small = Write("small.jpg", MakeImage(".jpg", 100, 50));
    const QString resizedLarge = ResizeImageToFit(large, 500, 500);
    const QString resizedSmall = ResizeImageToFit(small, 500, 500);
    ASSERT_FALSE(resizedLarge.isEmpty());
    ASSERT_FALSE(resizedSmall.isEmpty());
    EXPECT_EQ(ImageFileSize(resizedLarge), QSize(500, 250));
    EXPECT_EQ(ImageFileSize(resizedSmall), QSize(500, 250));
    EXPECT_TRUE(resizedLarge.endsWith(".png"));
    EXPECT_EQ(DetectImageFileFormat(resizedSmall), TImageFormat::JPEG);
    EXPECT_NE(resizedLarge, ResizeImageToFit(large, 500, 500)); // a unique name each time
    // A file that can't be decoded gives an empty path; callers have to test for that before using
    // the result.
    EXPECT_TRUE(ResizeImageToFit(Write("broken.png", "not an image"), 500, 500).isEmpty());
    QFile::remove(resizedLarge);
    QFile::remove(resizedSmall);
}

// Both sides end in a half, but only the width tells the rules apart: 2.5 goes to the even 2,
// where rounding up would give 3, while 3.5 becomes 4 either way.
TEST_F(ImageFiles, ScaleRoundsHalvesToEven)
{
    StartImageLibrary();
    VImage image = VImage::black(5, 7);
    ScaleIEBitmap(&image, 0.5); // 2.5 x 3.5
    EXPECT_EQ(image.width(), 2);
    EXPECT_EQ(image.height(), 4);
    // A null image is accepted and does nothing.
    ScaleIEBitmap(nullptr, 2.0);

    // 20 x 10 at 1.5 gives 30 x 15. The source has an alpha band so that the test can see it
    // survive the scaling and the encoding.
    const QString file = Write("icon.png", MakeImage(".png", 20, 10, true));
    const QImage scaled = QImage::fromData(LoadImageAsPNGData(file, 1.5), "PNG");
    EXPECT_EQ(scaled.size(), QSize(30, 15));
    EXPECT_TRUE(scaled.hasAlphaChannel());
    EXPECT_TRUE(LoadImageAsPNGData(dir.filePath("none.png"), 1.0).isEmpty());
}

TEST_F(ImageFiles, WiderThanAndJpegConversion)
{
    const QString wide = Write("wide.jpg", MakeImage(".jpg", 600, 900));
    const QString narrow = Write("narrow.jpg", MakeImage(".jpg", 400, 900));
    // With -1 the width alone decides. Otherwise both bounds must be exceeded, not just reached:
    // the picture is 900 high, so 800 passes and 900 doesn't. A file that can't be read counts as
    // not wider.
    EXPECT_TRUE(IsImageWiderThan(wide, 420, -1));
    EXPECT_FALSE(IsImageWiderThan(narrow, 420, -1));
    EXPECT_TRUE(IsImageWiderThan(wide, 420, 800));
    EXPECT_FALSE(IsImageWiderThan(wide, 420, 900));
    EXPECT_FALSE(IsImageWiderThan(dir.filePath("none.jpg"), 1, -1));

    // A JPEG stays itself; a PNG gets a JPEG copy in this run's private
    // temporary folder (its name follows the PNG's, so never the shared one).
    EXPECT_EQ(ConvertToJpegTemp(wide), wide);
    const QString pngFile = Write("cover-for-convert.png", MakeImage(".png", 30, 20, true));
    const QString converted = ConvertToJpegTemp(pngFile);
    EXPECT_EQ(converted, PrivateTempFolder() + "cover-for-convert.jpg");
    EXPECT_EQ(DetectImageFileFormat(converted), TImageFormat::JPEG);
    // The copy lies in the private temporary folder, not in the fixture's folder, so it isn't
    // cleaned up along with the fixture.
    QFile::remove(converted);
    const QString missing = dir.filePath("none.png");
    // On failure the input path comes back, for a missing file as for a broken one. A caller
    // therefore can't take a non-empty result as proof that it holds a JPEG.
    EXPECT_EQ(ConvertToJpegTemp(missing), missing);
    const QString broken = Write("broken.png", "not an image at all");
    EXPECT_EQ(ConvertToJpegTemp(broken), broken);

    EXPECT_EQ(getImageDataString(wide), ReadFile(wide));
    EXPECT_TRUE(getImageDataString(dir.filePath("none.jpg")).isEmpty());

    StartImageLibrary();
    // Three bands make it an RGB picture; black gives a single band by default.
    const VImage image = VImage::black(8, 8, VImage::option()->set("bands", 3));
    EXPECT_TRUE(SaveImageAfterCreateError(dir.filePath("made/by/save.jpg"), &image));
    EXPECT_EQ(DetectImageFileFormat(dir.filePath("made/by/save.jpg")), TImageFormat::JPEG);
    // An explicit format wins over the extension, so a GIF ends up under a .png name. Missing
    // folders are created on the way, and a null image is refused with false.
    EXPECT_TRUE(SaveImageAfterCreateError(dir.filePath("made/as.png"), &image, TImageFormat::GIF));
    EXPECT_EQ(DetectImageFileFormat(dir.filePath("made/as.png")), TImageFormat::GIF);
    EXPECT_FALSE(SaveImageAfterCreateError(dir.filePath("x.jpg"), nullptr));
}

} // namespace

// Extensions are compared without regard to case and need their dot, so a bare "jpg" isn't one.
// IsURL finds the scheme anywhere in the text but only in lower case. IsImageURL wants both, which
// is why a local path with an image extension fails.
TEST(ImageNames, AddressesAndExtensions)
{
    EXPECT_TRUE(HasImageExtension("COVER.JPG"));
    EXPECT_TRUE(HasImageExtension("a.webp"));
    EXPECT_TRUE(HasImageExtension("https://x.test/c/a.jpeg"));
    EXPECT_FALSE(HasImageExtension("a.bmp"));
    EXPECT_FALSE(HasImageExtension("jpg"));
    EXPECT_TRUE(IsURL("see http://x.test"));
    EXPECT_FALSE(IsURL("HTTP://x.test"));
    EXPECT_TRUE(IsImageURL("https://x.test/a.png"));
    EXPECT_FALSE(IsImageURL("C:/covers/a.png"));
}

TEST(ImagePictures, ListsColoursAndPng)
{
    EXPECT_EQ(ColorToHTML(QColor(255, 0, 0)), "#FF0000");
    // Each channel takes two hex digits, so 10 has to come out as "0A" and not as "A".
    EXPECT_EQ(ColorToHTML(QColor(10, 0, 255)), "#0A00FF");

    QList<QImage> list;
    // The return value is the index of the new entry; a null picture gives -1 and leaves the list
    // alone.
    EXPECT_EQ(AddGraphicToImageList(QImage(), list), -1);
    EXPECT_TRUE(list.isEmpty());
    // RGB32 has no alpha channel, which is what makes the fuchsia mask apply. The blue pixel
    // checks that other colours stay opaque.
    QImage bitmap(4, 4, QImage::Format_RGB32);
    bitmap.fill(QColor(0xFF, 0x00, 0xFF));
    bitmap.setPixelColor(0, 0, Qt::blue);
    ASSERT_EQ(AddGraphicToImageList(bitmap, list), 0);
    EXPECT_EQ(qAlpha(list[0].pixel(1, 1)), 0); // fuchsia is the mask
    EXPECT_EQ(qAlpha(list[0].pixel(0, 0)), 255);
    QImage png(4, 4, QImage::Format_ARGB32);
    png.fill(QColor(0xFF, 0x00, 0xFF, 128));
    ASSERT_EQ(AddGraphicToImageList(png, list), 1);
    EXPECT_EQ(qAlpha(list[1].pixel(1, 1)), 128); // alpha kept, no mask

    // The list holds two pictures, so index 2 is the first one past the end.
    EXPECT_TRUE(ImageListImageToPNGData(list, 2).isEmpty());
    EXPECT_TRUE(ImageListImageToPNGData(list, -1).isEmpty());
    const QImage back = QImage::fromData(ImageListImageToPNGData(list, 0), "PNG");
    EXPECT_EQ(back.size(), QSize(4, 4));
    EXPECT_EQ(qAlpha(back.pixel(1, 1)), 0);
    QImage target;
    // An index out of range leaves the target untouched, here still null. A null target, further
    // down, is accepted as well.
    CopyImageListImageToImage(list, 5, &target);
    EXPECT_TRUE(target.isNull());
    CopyImageListImageToImage(list, 1, &target);
    EXPECT_EQ(target.size(), QSize(4, 4));
    CopyImageListImageToImage(list, 1, nullptr);

    // Without a screen the DPI is 96: scaling keeps the size.
    std::unique_ptr<QImage> icon = GetImageListIconScaled(list, 0);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->size(), QSize(4, 4));
    EXPECT_FALSE(GetImageListIconScaled(list, 9));
    EXPECT_FALSE(LoadPictureScaled("/no/such/picture.png"));
}
