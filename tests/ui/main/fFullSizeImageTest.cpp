// The image viewers: windows fitted to the picture within the screen, the
// full-size window given a file or a web address, and the images popup's
// choice of files.
#include "support/EventWait.h"
#include "support/FakeHttpServer.h"
#include "ui/main/cImageView.h"
#include "ui/main/fFullSizeImage.h"
#include "ui/main/fImagesPopup.h"

#include <QBuffer>
#include <QImage>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTransform>
#include <gtest/gtest.h>

namespace ik::test {
namespace {

// Tests the picture windows from the size calculation up to whole windows working on files and on
// a local web server. The two subclasses turn the message boxes into lists of texts, so a failure
// can be checked and no box holds up the run. Pictures are made on the spot in known sizes, which
// the tests then find again in the image, the status text or the window size. Downloads finish
// later, so those checks wait for a state of the window instead of reading it at once.
TEST(ImageViewers, TheWindowFollowsThePictureWithinTheScreen)
{
    const QSize screen(1000, 800);
    struct TCase {
        const char* name;
        QSize picture;
        int extra;
        QSize expected;
    };
    // A picture that fits gets the 20 of the status bar added: 300 + 20 = 320. One that is too
    // high is scaled by its own height, 1000 * 800 / 1600 = 500, and one that is too wide by its
    // own width, 500 * 1000 / 2000 = 250. With the strip, 980 + 70 exceeds 1000, so the height
    // becomes 300 * 1000 / 980 = 306. At 3000 x 2000 the height decides alone: 3000 * 800 / 2000 =
    // 1200.
    const std::vector<TCase> cases = {
        {"fits", {400, 300}, 0, {400, 320}},
        {"taller than the screen", {1000, 1600}, 0, {500, 800}},
        {"wider than the screen", {2000, 500}, 0, {1000, 250}},
        {"larger both ways: the height rules first", {3000, 2000}, 0, {1200, 800}},
        {"the strip beside the picture", {400, 300}, 70, {470, 320}},
        {"the strip makes it too wide", {980, 300}, 70, {1000, 306}},
        {"no picture", {0, 0}, 70, {70, 20}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FitWindowToPicture(c.picture, 20, screen, c.extra), c.expected) << c.name;
}

// The full-size window; its message is recorded.
class TTestFullSizeImage : public TfmFullSizeImage {
public:
    QStringList missing;

protected:
    // Takes the place of the message, which would otherwise wait for somebody to close it.
    void ShowMissingFileMessage(const QString& fileName) override { missing << fileName; }
};

// The format is passed on its own and not taken from the name. The path comes back even if saving
// failed, which is reported as a test failure here.
QString SavePicture(const QTemporaryDir& dir, const QString& name, QSize size, const char* format = "PNG")
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(picture.save(path, format));
    return path;
}

TEST(ImageViewers, TheFullSizeWindowShowsAFileOrSaysItIsMissing)
{
    QTemporaryDir dir;
    const QString path = SavePicture(dir, QStringLiteral("cover.png"), {120, 90});
    TTestFullSizeImage window;
    window.show();
    window.SetFilename(path);
    EXPECT_EQ(window.ivFullSize->Image().size(), QSize(120, 90));
    EXPECT_TRUE(window.pnStatus->text().endsWith(QStringLiteral(" (120x90)")));
    // Only the width equals the picture's; the height has the status bar in it too.
    EXPECT_EQ(window.size().width(), 120) << "the window follows the picture";

    window.SetFilename(dir.filePath(QStringLiteral("gone.png")));
    EXPECT_EQ(window.missing, QStringList{dir.filePath(QStringLiteral("gone.png"))});
    // A missing file also clears what the window showed before, both the name and the picture.
    EXPECT_TRUE(window.Filename().isEmpty());
    EXPECT_TRUE(window.ivFullSize->Image().isNull());
}

TEST(ImageViewers, APictureIsShownUprightByItsOrientation)
{
    // A JPEG 40 wide and 20 high whose tag says: turn it a quarter.
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::green);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "JPEG"));
    // APP1 Exif segment with one IFD entry: orientation (0x0112) = 6.
    const QByteArray exif = QByteArray::fromHex("FFE10022457869660000" // marker, length 34, "Exif\0\0"
                                                "4D4D002A00000008"     // big-endian TIFF header
                                                "0001"                 // one entry
                                                "011200030000000100060000"
                                                "00000000");
    // The first two bytes of a JPEG are its start marker; the segment has to follow directly after
    // them.
    jpeg.insert(2, exif);
    // A quarter turn swaps the sides, 40 x 20 becoming 20 x 40.
    EXPECT_EQ(ReadImageUpright(jpeg).size(), QSize(20, 40));
}

TEST(ImageViewers, TheFullSizeWindowDownloadsAnAddress)
{
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
    FakeHttpServer server;
    // The handler keeps a reference to the picture's bytes, so they are declared before the server
    // and outlive it.
    server.server().Get("/photo.png", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(png.toStdString(), "image/png");
    });
    // The address ends like a picture but the content is none, so the window must judge by the
    // bytes received.
    server.server().Get("/page.png", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<html>not a picture</html>", "text/html");
    });
    const QString base = server.Start();

    TTestFullSizeImage window;
    window.show();
    window.SetFilename(base + QStringLiteral("/photo.png"));
    EXPECT_TRUE(window.ivFullSize->Image().isNull()) << "the download runs off the graphical thread";
    // Both conditions are needed: the download must be over and its picture must have arrived in
    // the view.
    ASSERT_TRUE(WaitFor([&] { return !window.Downloading() && !window.ivFullSize->Image().isNull(); }));
    EXPECT_EQ(window.ivFullSize->Image().size(), QSize(64, 48));
    EXPECT_TRUE(window.missing.isEmpty());

    window.SetFilename(base + QStringLiteral("/page.png"));
    ASSERT_TRUE(WaitFor([&] { return !window.missing.isEmpty(); }));
    EXPECT_EQ(window.missing, QStringList{base + QStringLiteral("/page.png")});
    // The photo shown before must not stay under the address that failed.
    EXPECT_TRUE(window.ivFullSize->Image().isNull());

    // Closed while a download runs: the window goes without waiting for a reply.
    server.server().Get("/slow.png", [](const httplib::Request&, httplib::Response& response) {
        // Long enough for the window to be destroyed while its request is still open. Nothing is
        // expected afterwards; the test passes if destroying it does no harm.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        response.set_content("x", "image/png");
    });
    auto closing = std::make_unique<TTestFullSizeImage>();
    closing->SetFilename(base + QStringLiteral("/slow.png"));
    closing.reset();
}

// The popup; its error messages are recorded.
class TTestImagesPopup : public TfmImagesPopup {
public:
    QStringList errors;

protected:
    void ShowError(const QString& text) override { errors << text; }
};

TEST(ImageViewers, ThePopupShowsThePicturesAndTheSelectedOneFirst)
{
    QTemporaryDir dir;
    const QString first = SavePicture(dir, QStringLiteral("a.png"), {30, 40});
    const QString upper = SavePicture(dir, QStringLiteral("B.JPG"), {50, 60}, "JPEG");
    const QString other = SavePicture(dir, QStringLiteral("c.png"), {10, 10});
    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    // Opening for writing creates an empty file, so the text file exists and is left out for its
    // kind, not for being absent.
    QFile(text).open(QIODevice::WriteOnly);
    const QString missing = dir.filePath(QStringLiteral("missing.png"));

    TTestImagesPopup popup;
    // Names compared without case; upper-case extensions count; what is no
    // picture or is missing is left out.
    QString selected = upper;
    // Only the case of the name changes; the list must keep the spelling it was given.
    selected.replace(QStringLiteral("B.JPG"), QStringLiteral("b.jpg"));
    popup.InitAndShow(QStringLiteral("Batman #1"), {first, text, upper, missing}, selected);
    EXPECT_EQ(popup.windowTitle(), QStringLiteral("Batman #1"));
    EXPECT_EQ(popup.ImagePaths(), (QStringList{first, upper}));
    // The index counts the pictures that are left: the selected file was third in the list passed
    // in and is second after the text file is dropped.
    EXPECT_EQ(popup.SelectedIndex(), 1);
    EXPECT_EQ(popup.slTemplateImages->ItemIndex(), 1);
    EXPECT_TRUE(popup.errors.isEmpty());

    // A picture not in the list is added at the end and shown first.
    popup.InitAndShow(QStringLiteral("Batman #1"), {first, upper}, other);
    // The popup is used again, so this also shows that a new call replaces the earlier list.
    EXPECT_EQ(popup.ImagePaths(), (QStringList{first, upper, other}));
    EXPECT_EQ(popup.slTemplateImages->ItemIndex(), 2);
    EXPECT_TRUE(popup.pnStatus->text().endsWith(QStringLiteral(" (10x10)")));

    // A selected file that is listed but missing: the message, the others shown.
    popup.InitAndShow(QStringLiteral("Batman #1"), {first, missing}, missing);
    EXPECT_EQ(popup.errors.size(), 1);
    EXPECT_EQ(popup.ImagePaths(), QStringList{first});
    // With the selected file gone, the first picture left is shown.
    EXPECT_EQ(popup.slTemplateImages->ItemIndex(), 0);
}

TEST(ImageViewers, SwitchingToWindowFollowsPictureResizesAtOnce)
{
    QTemporaryDir dir;
    const QString path = SavePicture(dir, QStringLiteral("a.png"), {200, 100});
    TTestImagesPopup popup;
    popup.InitAndShow(QStringLiteral("x"), {path}, path);
    popup.pmmiPicToWinClick();
    // The picture follows the window at this point, so the size of 600 stays until the mode is
    // switched back.
    popup.resize(600, 600);
    EXPECT_TRUE(popup.SizePictureToWindow());
    popup.pmmiWinToPicClick();
    EXPECT_FALSE(popup.SizePictureToWindow());
    // The picture is 200 wide; the strip beside it adds to that, so only an upper bound is
    // checked.
    EXPECT_LT(popup.width(), 600);
    EXPECT_TRUE(popup.pmmiWinToPic->isChecked());
}

} // namespace
} // namespace ik::test
