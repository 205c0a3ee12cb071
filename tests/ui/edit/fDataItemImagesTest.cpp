// The cover operations of the item screens: showing (WebP through a JPEG
// copy, unreadable files), scanning with scale-down, dropped files and
// addresses, and the drop option.
#include "ComicEditTestFixtures.h"

#include "services/ImageUtils.h"
#include "support/FakeHttpServer.h"
#include "support/ImageBytes.h"
#include "support/ModalDialogs.h"
#include "ui/common/DialogUtils.h"
#include "ui/edit/fComicSection.h"
#include "ui/edit/fDataItemCoverPanel.h"
#include "ui/edit/fDataItemImages.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QElapsedTimer>
#include <QThread>
#include <QTemporaryDir>
#pragma push_macro("signals")
#undef signals
#include <vips/vips8>
#pragma pop_macro("signals")

using namespace ik::test;

namespace {

// Hands over one fixed picture at once, so a test decides the outcome by what it passes in: a real
// picture scans successfully, a null QImage fails.
class TFakeScanner : public TImageScanner {
public:
    explicit TFakeScanner(QImage picture) : mPicture(std::move(picture)) {}
    bool Acquire(QImage& image, QString& errorText) override
    {
        // A null picture stands for a device that opened but delivered nothing. The image
        // parameter stays untouched, and the cause goes back through errorText.
        if (mPicture.isNull()) {
            errorText = QStringLiteral("no paper");
            return false;
        }
        image = mPicture;
        return true;
    }

private:
    QImage mPicture;
};

// A scanner that reads until it is cancelled, a third done meanwhile; the
// flag it is cancelled by outlives it.
class TEndlessScanner : public TImageScanner {
public:
    explicit TEndlessScanner(std::atomic<bool>& cancelled) : mCancelled(cancelled) {}
    // Blocks the calling thread until Cancel() is called from another one, polling every 5 ms. It
    // has no other way out, so a cancel that never reached the scanner would hang the test instead
    // of passing it by luck.
    bool Acquire(QImage&, QString& errorText) override
    {
        // Stored before the loop, so that a reader on another thread sees 33 while the scan is
        // still blocked. The cancel test waits for exactly this number.
        mProgress.store(33);
        while (!mCancelled.load())
            QThread::msleep(5);
        errorText = QStringLiteral("cancelled");
        return false;
    }
    void Cancel() override { mCancelled.store(true); }
    int Progress() const override { return mProgress.load(); }

private:
    // A reference, so the test can still read the flag after the scanner that set it has been
    // destroyed.
    std::atomic<bool>& mCancelled;
    // Atomic because Acquire() writes it while Progress() may be read from the thread that shows
    // the window.
    std::atomic<int> mProgress{0};
};

// A private SANE configuration that knows only the test backend, scanning
// a colour pattern of width x height millimetres at the resolution. The
// library reads its configuration folder once per process, so every test
// writes its own options into the same folder; each scanner opened after
// that reads them.
void UseSaneTestConfig(int dpi, int width, int height)
{
    // Static, so the folder keeps one path for the whole process and is removed at exit. A folder
    // for each call would vanish while the library still remembered its path.
    static QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    // Has to be set before the library first reads its configuration. Later calls set the same
    // path again.
    qputenv("SANE_CONFIG_DIR", config.path().toLocal8Bit());
    QFile dll(config.filePath(QStringLiteral("dll.conf")));
    // WriteOnly truncates an existing file, so a second call replaces the earlier content instead
    // of adding to it.
    ASSERT_TRUE(dll.open(QIODevice::WriteOnly));
    dll.write("test\n");
    dll.close();
    QFile options(config.filePath(QStringLiteral("test.conf")));
    ASSERT_TRUE(options.open(QIODevice::WriteOnly));
    // The three markers take the resolution, the width and the height in that order.
    // UseSaneTestConfig(762, 80, 100) writes "resolution 762.0", "br_x 80.0" and "br_y 100.0". The
    // file is flushed and closed when the QFile goes out of scope at the end of the function.
    options.write(QStringLiteral("number_of_devices 1\nmode Color\ndepth 8\nhand-scanner false\nthree-pass false\n"
                                 "resolution_min 1.0\nresolution_max 1200.0\nresolution_quant 1.0\nresolution %1.0\n"
                                 "test-picture \"Color pattern\"\ngeometry_min 0.0\ngeometry_max 200.0\n"
                                 "geometry_quant 1.0\ntl_x 0.0\ntl_y 0.0\nbr_x %2.0\nbr_y %3.0\n")
                      .arg(dpi)
                      .arg(width)
                      .arg(height)
                      .toLatin1());
}

// Gives a picture in one flat colour, as the tests compare sizes and not pixels. The fill is
// needed because a new QImage holds uninitialised memory.
QImage Picture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    return picture;
}

class DataItemImagesTest : public ComicEditTest {
protected:
    // Builds the state the tests share: a private folder, captured messages, a filled comic and a
    // live form with its cover widgets. The base fixture goes first because Prefs and the comic
    // data are used right after it.
    void SetUp() override
    {
        ComicEditTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        // Names a subfolder that is not created here. Several tests rely on this: if "images"
        // still does not exist at the end, nothing was copied.
        Prefs->SetImageBaseFolder(folder.filePath(QStringLiteral("images")));
        // Errors are collected instead of shown, so no message box can block a test, and the tests
        // can count the messages and check their wording.
        EditImageServices().ErrorMessage = [this](const QString& text) { errors << text; };
        EditImageServices().InfoMessage = [](const QString&) {};
        // The dropped file is static state of the form class and outlives a single form, so a
        // reference left by an earlier test has to be cleared.
        TfmDataItemBase::SetDroppedFileRef(QString());
        comic = FullComic();
        form = TfmComicSection::CreateInstance(nullptr);
        // form owns the screen, while section is a plain pointer to the same object under its
        // concrete type. It must not be used after form has been reset.
        section = static_cast<TfmComicSection*>(form.get());
        // Bundles the widgets that the cover operations update. They belong to the form, so the
        // view is valid just as long as the form is.
        view = {section->imCover, section->edCoverFile, section->pnCoverSize, section->pnCover->Hint()};
    }
    void TearDown() override
    {
        // The form goes first, while the services and the base fixture it was built on are still
        // there. Assigning a fresh TEditImageServices then drops the lambdas that captured this
        // fixture or a test's local variables, so that none reaches the next test.
        form.reset();
        EditImageServices() = TEditImageServices();
        ComicEditTest::TearDown();
    }
    // Saves in the given format whatever the name says: a name without a suffix still becomes a
    // JPEG. The returned full path can be given directly to the cover operations.
    QString Write(const QString& name, const QImage& picture, const char* format = "JPG")
    {
        const QString path = folder.filePath(name);
        picture.save(path, format);
        return path;
    }

    QTemporaryDir folder;
    QStringList errors;
    TComic* comic = nullptr;
    std::unique_ptr<TfmDataItemBase> form;
    TfmComicSection* section = nullptr;
    TCoverView view;
};

} // namespace

TEST_F(DataItemImagesTest, AWebPCoverIsShownThroughItsJpegCopy)
{
    // Needed before the direct vips call below, which creates the source picture.
    StartImageLibrary();
    const QString webp = folder.filePath(QStringLiteral("cover.webp"));
    // Three bands make a plain colour picture. The unequal sides, 30 and 42, would reveal a
    // swapped width and height in the size label.
    vips::VImage::black(30, 42, vips::VImage::option()->set("bands", 3)).webpsave(webp.toUtf8().constData());
    QString path = webp;
    // The path goes in and out: it enters as the WebP file and comes back as the JPEG copy that is
    // shown in its place.
    section->UpdatePics(view, comic, QStringLiteral("f"), path);
    EXPECT_NE(path, webp);
    EXPECT_TRUE(path.endsWith(QLatin1String(".jpg")));
    EXPECT_TRUE(path.startsWith(folder.filePath(QStringLiteral("images"))));
    // Checks the content as well as the suffix, since a WebP file that was merely renamed would
    // pass the check on ".jpg".
    EXPECT_EQ(DetectImageFileFormat(path), TImageFormat::JPEG);
    EXPECT_EQ(view.sizePanel->text(), QStringLiteral("30 x 42"));
    EXPECT_FALSE(view.image->isHidden());
    EXPECT_TRUE(QFile::exists(webp));
}

TEST_F(DataItemImagesTest, MissingAndDamagedFilesLeaveAnEmptyViewWithAMessage)
{
    const QString damaged = folder.filePath(QStringLiteral("damaged.jpg"));
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The first three bytes are those of a real JPEG, so a look at the start of the file takes it
    // for one. The damage shows when the picture is decoded.
    file.write("\xFF\xD8\xFF not a picture at all");
    file.close();
    struct TCase {
        QString path;
        QString size;
    } cases[] = {{damaged, EditImageTexts::ImageLoadError()},
                 {folder.filePath(QStringLiteral("gone.jpg")), EditImageTexts::ImageFileNotFound()},
                 {QString(), QString()}};
    for (const TCase& each : cases) {
        // Works on a copy because UpdatePics may change its argument. The comparison below then
        // proves that a failed load leaves the path alone.
        QString path = each.path;
        section->UpdatePics(view, comic, QStringLiteral("f"), path);
        EXPECT_EQ(path, each.path);
        EXPECT_TRUE(view.image->isHidden()) << each.path.toStdString();
        EXPECT_EQ(view.sizePanel->text(), each.size);
        EXPECT_EQ(view.coverPanel->text(), EditImageTexts::DropHint());
    }
}

TEST_F(DataItemImagesTest, AScanHigherThanTheLimitIsStoredAtTheLimit)
{
    Prefs->SetImageScannerSource(QStringLiteral("test:0"));
    Prefs->SetAutoScaleDown(true);
    Prefs->SetScaleDownLimit(1000);
    QString opened;
    EditImageServices().OpenScanner = [&opened](const QString& source) {
        opened = source;
        // 3000 pixels high against a limit of 1000 gives a factor of one third, so 2100 x 3000
        // becomes 700 x 1000 and the proportions are kept.
        return std::make_unique<TFakeScanner>(Picture(2100, 3000));
    };
    QString path;
    // Success has two results: path receives the stored file, and the comic's front image is set
    // to the same file. Both are checked below.
    ASSERT_TRUE(section->AcquireImage(view, comic, QStringLiteral("f"), path));
    EXPECT_EQ(opened, QStringLiteral("test:0"));
    const QImage stored(path);
    EXPECT_EQ(stored.height(), 1000);
    EXPECT_EQ(stored.width(), 700);
    EXPECT_EQ(comic->FrontImageFile(), path);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(DataItemImagesTest, ScanFailuresNameTheirCauseAndChangeNothing)
{
    Prefs->SetImageScannerSource(QStringLiteral("test:0"));
    const QString before = comic->FrontImageFile();
    struct TCase {
        std::function<std::unique_ptr<TImageScanner>(const QString&)> open;
        // Just the end of the message is compared, because the text before it is not part of what
        // this test fixes.
        QString ending;
    } cases[] = {
        {[](const QString&) { return std::unique_ptr<TImageScanner>(); }, QStringLiteral(" Source not found.")},
        {[](const QString&) { return std::make_unique<TFakeScanner>(QImage()); }, QStringLiteral(" Acquire failed.")},
        {[](const QString&) -> std::unique_ptr<TImageScanner> { throw std::runtime_error("driver"); },
         EditImageTexts::ImageVerifyScanner()},
    };
    for (const TCase& each : cases) {
        // Cleared for each case, so that the count of one below means one message per failure and
        // not a running total.
        errors.clear();
        EditImageServices().OpenScanner = each.open;
        QString path = QStringLiteral("kept");
        EXPECT_FALSE(section->AcquireImage(view, comic, QStringLiteral("f"), path));
        EXPECT_EQ(path, QStringLiteral("kept"));
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors.first().endsWith(each.ending)) << errors.first().toStdString();
    }
    EXPECT_EQ(comic->FrontImageFile(), before);
}

TEST_F(DataItemImagesTest, ADroppedImageAddressIsDownloadedIntoTheTemporaryFolder)
{
    FakeHttpServer server;
    QByteArray jpeg;
    {
        // The inner block ends the buffer's life once the picture is encoded, so the handler below
        // serves finished bytes.
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        Picture(20, 30).save(&buffer, "JPG");
    }
    server.server().Get("/covers/a.jpg", [&jpeg](const httplib::Request&, httplib::Response& response) {
        response.set_content(jpeg.toStdString(), "image/jpeg");
    });
    // The address ends in .jpg but the answer is HTML, so the name alone would accept it. Refusing
    // it takes a look at what was received.
    server.server().Get("/covers/page.jpg", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<html>not an image</html>", "text/html");
    });
    const QString base = server.Start();
    const QString local = TfmDataItemBase::HandleCoverDrop(base + QStringLiteral("/covers/a.jpg"));
    EXPECT_TRUE(local.startsWith(QDir::tempPath()));
    EXPECT_EQ(QImage(local).size(), QSize(20, 30));
    // The download lies in the system's temporary folder, outside the fixture's own one, so
    // nothing else here would clean it up.
    QFile::remove(local);
    // Only real images are kept: anything else leaves the address as it was.
    const QString page = base + QStringLiteral("/covers/page.jpg");
    EXPECT_EQ(TfmDataItemBase::HandleCoverDrop(page), page);
    // A trailing character code 0 is cut off.
    EXPECT_EQ(TfmDataItemBase::HandleCoverDrop(QStringLiteral("/x/y.png") + QChar(0)), QStringLiteral("/x/y.png"));
}

TEST_F(DataItemImagesTest, DroppedFilesAreLinkedOrCopiedOnce)
{
    const QString dropped = Write(QStringLiteral("drop.jpg"), Picture(10, 14));
    QString path;
    // Without a dropped file there is nothing to link, and the call reports false.
    EXPECT_FALSE(section->LinkDroppedFileTcx(view, comic, QStringLiteral("f"), path));
    TfmDataItemBase::SetDroppedFileRef(dropped);
    ASSERT_TRUE(section->CopyDroppedFileTcx(view, comic, QStringLiteral("f"), path));
    EXPECT_NE(path, dropped);
    EXPECT_TRUE(path.startsWith(folder.filePath(QStringLiteral("images"))));
    EXPECT_TRUE(QFile::exists(path));
    // A successful copy uses up the reference, so the same drop cannot be applied twice. That is
    // why it is set again before the link below.
    EXPECT_TRUE(TfmDataItemBase::DroppedFileRef().isEmpty());
    TfmDataItemBase::SetDroppedFileRef(dropped);
    ASSERT_TRUE(section->LinkDroppedFileTcx(view, comic, QStringLiteral("f"), path));
    // Linking keeps the dropped file where it is. Path still held the copy from the step before,
    // so this also shows that the old value is replaced.
    EXPECT_EQ(path, dropped);
}

TEST_F(DataItemImagesTest, WebPDropsAreAlwaysCopied)
{
    // With "prompt" as the stored preference, a result of daCopyAndLink can come from nothing but
    // the file's name.
    Prefs->SetCoverDropAction(daPrompt);
    struct TCase {
        const char* file;
        TCoverDropAction expected;
    } cases[] = {{"a.webp", daCopyAndLink}, {"a.WEBP", daPrompt}, {"a.jpg", daPrompt}};
    for (const TCase& each : cases) {
        TfmDataItemBase::SetDroppedFileRef(QString::fromLatin1(each.file));
        EXPECT_EQ(TfmDataItemBase::GetCoverDropOption(), each.expected) << each.file;
    }
}

TEST_F(DataItemImagesTest, TheImageEditorGetsTheFileAsOneArgument)
{
    // The blank and the semicolon would split this name if it were joined into a command line or
    // passed through a shell. As a single list element it arrives whole.
    const QString cover = Write(QStringLiteral("my cover; rm -rf.jpg"), Picture(4, 4));
    QString program;
    QStringList arguments;
    // Records the call instead of starting a process, and returns true as a successful start
    // would.
    EditImageServices().StartProgram = [&](const QString& p, const QStringList& a, const QString&) {
        program = p;
        arguments = a;
        return true;
    };
    // No such file exists, so nothing may be started, and the message has to name the missing
    // editor.
    Prefs->SetImageEditor(folder.filePath(QStringLiteral("missing-editor")));
    section->EditImage(cover);
    EXPECT_TRUE(program.isEmpty());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(QStringLiteral("missing-editor")));
    // The editor just has to exist as a file. Nothing runs it, so a one-pixel picture will do.
    const QString editor = Write(QStringLiteral("editor"), Picture(1, 1));
    Prefs->SetImageEditor(editor);
    section->EditImage(cover);
    EXPECT_EQ(program, editor);
    EXPECT_EQ(arguments, QStringList{cover});
}

TEST_F(DataItemImagesTest, ScansComeFromTheSaneDeviceTheSettingsName)
{
    // The scanner library's test backend cancels its reader thread at random
    // points, which now and then leaves the loader's lock held and hangs the
    // next thread start of the process; until scans run in a process of their
    // own this runs only when asked for.
    if (!qEnvironmentVariableIsSet("INKVAULT_SANE_TESTS"))
        GTEST_SKIP() << "set INKVAULT_SANE_TESTS=1 to scan through the library's test backend";
    // 80 x 100 mm at 762 dpi: a colour scan 3,000 pixels high.
    UseSaneTestConfig(762, 80, 100);
    Prefs->SetAutoScaleDown(true);
    Prefs->SetScaleDownLimit(1000);

    Prefs->SetImageScannerSource(QStringLiteral("test:0"));
    QString path;
    const bool scanned = section->AcquireImage(view, comic, QStringLiteral("f"), path);
    // No scanner is faked in this test, so the settings' source name reaches the real lookup,
    // which has to report an unknown backend as not found.
    Prefs->SetImageScannerSource(QStringLiteral("nosuchbackend:0"));
    QString unchanged = QStringLiteral("kept");
    const bool unknown = section->AcquireImage(view, comic, QStringLiteral("f"), unchanged);

    // Both scans have finished before the first ASSERT, so a failure here does not keep the second
    // one from running.
    ASSERT_TRUE(scanned) << errors.join(QLatin1Char('|')).toStdString();
    const QImage stored(path);
    EXPECT_EQ(stored.height(), 1000);
    EXPECT_EQ(stored.width(), 800);
    EXPECT_FALSE(unknown);
    EXPECT_EQ(unchanged, QStringLiteral("kept"));
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors.last().endsWith(QStringLiteral(" Source not found.")));
}

TEST_F(DataItemImagesTest, PickedOrDroppedFilesThatAreNoPicturesAreRefusedWithAMessage)
{
    // The suffix promises a picture and the content is plain text, so the refusal has to come from
    // reading the file.
    const QString text = folder.filePath(QStringLiteral("notes.jpg"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("just some words, not a picture");
    file.close();
    // Answers the file dialog at once as if the person had picked this file.
    EditImageServices().FileDialog = [&text](TFileDialogData& dialog, QWidget*) {
        dialog.mFileName = text;
        return true;
    };
    QString path = QStringLiteral("/old/cover.jpg");
    EXPECT_FALSE(section->BrowseCoverFileTcx2(view, comic, QStringLiteral("f"), path));
    EXPECT_EQ(path, QStringLiteral("/old/cover.jpg"));
    for (bool copy : {false, true}) {
        // Set again for each round, so that linking and copying both start from the same dropped
        // file.
        TfmDataItemBase::SetDroppedFileRef(text);
        EXPECT_FALSE(copy ? section->CopyDroppedFileTcx(view, comic, QStringLiteral("f"), path)
                          : section->LinkDroppedFileTcx(view, comic, QStringLiteral("f"), path));
        EXPECT_EQ(path, QStringLiteral("/old/cover.jpg"));
    }
    // One message from browsing and two from the drops, link and copy.
    ASSERT_EQ(errors.size(), 3);
    for (const QString& error : errors)
        EXPECT_TRUE(error.contains(QStringLiteral("notes.jpg"))) << error.toStdString();
    EXPECT_FALSE(QDir(folder.filePath(QStringLiteral("images"))).exists());
}

// A scan runs on a worker under a progress window; the window's Cancel
// stops the scanner and leaves the cover as it was, without an error.
TEST_F(DataItemImagesTest, CancellingAScanStopsTheScannerAndKeepsTheCover)
{
    Prefs->SetImageScannerSource(QStringLiteral("test:0"));
    const QString before = comic->FrontImageFile();
    std::atomic<bool> cancelled{false};
    int opened = 0;
    EditImageServices().OpenScanner = [&cancelled, &opened](const QString&) {
        ++opened;
        return std::make_unique<TEndlessScanner>(cancelled);
    };
    int shownPercent = -1;
    // Registered before the scan starts, because the click on Acquire further down does not return
    // until the scan has ended.
    WhenModal<QProgressDialog>([&shownPercent](QProgressDialog* progress) {
        // The window follows the scan's progress while it runs.
        QElapsedTimer clock;
        clock.start();
        // This callback occupies the window's thread, so it has to process events itself or the
        // progress value would never change. The limit of five seconds turns a stuck value into a
        // failed check instead of a hang.
        while (progress->value() != 33 && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        shownPercent = progress->value();
        QPushButton* cancel = progress->findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        cancel->click();
    });
    const QString kept = Write(QStringLiteral("kept.jpg"), Picture(10, 14));
    // Gives the screen a cover to lose, so the tooltip check after the cancel means something.
    section->SetCoverFile(kept);
    // The person's way: the screen's Acquire button.
    section->btAcquire->setEnabled(true);
    section->btAcquire->click();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(cancelled.load());
    // Confirms that the wait ended because the progress arrived, not because the time ran out.
    EXPECT_EQ(shownPercent, 33);
    EXPECT_EQ(section->edCoverFile->toolTip(), kept) << "the screen shows the cover it had";
    EXPECT_EQ(comic->FrontImageFile(), before);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(QDir(folder.filePath(QStringLiteral("images"))).exists());
}

// A picture declaring more pixels than the bound, and a JPEG cut short, are
// refused by name whether picked or dropped, and nothing is copied.
TEST_F(DataItemImagesTest, OversizedAndTruncatedPicturesAreRefusedByName)
{
    const QString bomb = folder.filePath(QStringLiteral("bomb.png"));
    const QString cut = folder.filePath(QStringLiteral("cut.jpg"));
    // Each file is closed at the end of its round, so both are complete on disk before the cases
    // below read them.
    for (const auto& [path, bytes] : {std::pair{bomb, DeclaredSizePng(30000, 30000)},
                                      std::pair{cut, Truncated(EncodedImage(Picture(400, 300), "JPG"))}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const struct {
        QString file;
        // The message has to state the reason too: 30000 x 30000 is 900 million pixels, so the
        // declared size is given, while the shortened JPEG is called damaged.
        QString words;
    } cases[] = {{bomb, QStringLiteral("30000 x 30000 pixels")}, {cut, QStringLiteral("is damaged")}};
    for (const auto& each : cases) {
        errors.clear();
        EditImageServices().FileDialog = [&each](TFileDialogData& dialog, QWidget*) {
            dialog.mFileName = each.file;
            return true;
        };
        QString path = QStringLiteral("/old/cover.jpg");
        EXPECT_FALSE(section->BrowseCoverFileTcx2(view, comic, QStringLiteral("f"), path));
        for (bool copy : {false, true}) {
            TfmDataItemBase::SetDroppedFileRef(each.file);
            EXPECT_FALSE(copy ? section->CopyDroppedFileTcx(view, comic, QStringLiteral("f"), path)
                              : section->LinkDroppedFileTcx(view, comic, QStringLiteral("f"), path));
        }
        // Checked after browsing, linking and copying have all been refused, so none of the three
        // may have touched the path.
        EXPECT_EQ(path, QStringLiteral("/old/cover.jpg"));
        ASSERT_EQ(errors.size(), 3);
        for (const QString& error : errors) {
            EXPECT_TRUE(error.contains(QFileInfo(each.file).fileName())) << error.toStdString();
            EXPECT_TRUE(error.contains(each.words)) << error.toStdString();
        }
        // A cover already linked to such a file shows the load error, not a frozen window.
        QString shown = each.file;
        section->UpdatePics(view, comic, QStringLiteral("f"), shown);
        EXPECT_EQ(view.sizePanel->text(), EditImageTexts::ImageLoadError());
    }
    EXPECT_FALSE(QDir(folder.filePath(QStringLiteral("images"))).exists());
}

// Through the library's test backend: Cancel in the progress window stops
// the device's scan (a large one, still running) and keeps the cover. Run
// only when asked for, as above: a cancel is exactly when the backend stops
// its reader thread, and now and then the library's unloading then waits for
// the loader lock forever (about one run in six here).
TEST_F(DataItemImagesTest, CancellingASaneScanStopsTheDevice)
{
    if (!qEnvironmentVariableIsSet("INKVAULT_SANE_TESTS"))
        GTEST_SKIP() << "set INKVAULT_SANE_TESTS=1 to scan through the library's test backend";
    // 200 x 200 mm at 1200 dpi: about 270 MB to read, far more than the wait below.
    UseSaneTestConfig(1200, 200, 200);
    Prefs->SetImageScannerSource(QStringLiteral("test:0"));
    const QString before = comic->FrontImageFile();
    int seen = 0;
    WhenModal<QProgressDialog>([&seen](QProgressDialog* progress) {
        QElapsedTimer clock;
        clock.start();
        // The real device reports no fixed number, so any value above zero shows that the scan is
        // under way. Ten seconds is the most it waits.
        while (progress->value() <= 0 && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        seen = progress->value();
        progress->findChild<QPushButton*>()->click();
    });
    QString path = QStringLiteral("kept");
    const bool scanned = section->AcquireImage(view, comic, QStringLiteral("f"), path);
    EXPECT_FALSE(scanned);
    EXPECT_GT(seen, 0);
    // A value below 100 shows that Cancel was clicked in the middle of the scan and not after it
    // had finished.
    EXPECT_LT(seen, 100) << "cancelled while it ran";
    EXPECT_EQ(path, QStringLiteral("kept"));
    EXPECT_EQ(comic->FrontImageFile(), before);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('|')).toStdString();
}
