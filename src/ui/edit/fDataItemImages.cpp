// The covers of the item screens: showing, choosing, scanning, dropping,
// copying and editing the files behind them, and the image search lists.
#include "ui/edit/fDataItemBase.h"
#include "ui/edit/fDataItemImages.h"

#include <QAction>

#include "global/dGlobalBase.h"
#include "model/ImageSearchParams.h"
#include "model/cRootItem.h"
#include "platform/http/HttpClient.h"
#include "platform/input/AppInput.h"
#include "platform/scan/SaneScanner.h"
#include "services/FileUtils.h"
#include "services/ImageFileNames.h"
#include "services/ImageUtils.h"
#include "services/TextUtils.h"
#include "services/cVellorPrefs.h"
#include "ui/common/DialogUtils.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QProgressDialog>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <cmath>

namespace {

// The pending dropped file and the picture dialog's filter index live as
// long as the program, shared by every screen.
QString gDroppedFile;
int gPicOpenFilterIndex = 1;

// Seconds a dropped image address may take to arrive.
constexpr int kDropDownloadTimeOut = 30;

// Falls back to the temporary folder both without preferences and when the setting is empty, so
// new images have a place to go.
QString ImageBaseFolder()
{
    QString folder = Prefs ? Prefs->ImageBaseFolder() : QString();
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder;
}

// The name a new image of the item gets in the image folder.
QString NewImageName(TDataItem* item, const QString& postfix, const QString& extension)
{
    // A missing item still gets a name, built from id 0 and an empty title.
    const int id = item ? item->Id() : 0;
    const QString title = item ? item->DisplayString() : QString();
    // The folder is made absolute and ends in a slash before the name is built on it.
    return BuildImageFileName(QDir(ImageBaseFolder()).absolutePath() + QLatin1Char('/'), id, title, postfix,
                              extension, true);
}

void ReportError(const QString& text)
{
    // A handler set in EditImageServices replaces the message window. It is looked up at each
    // call, so a handler set later takes effect at once.
    if (const auto& handler = EditImageServices().ErrorMessage)
        handler(text);
    else
        ShowErrorMessage(text);
}

void ReportInfo(const QString& text)
{
    if (const auto& handler = EditImageServices().InfoMessage)
        handler(text);
    else
        ShowInfoMessage(text);
}

bool RunFileDialog(TFileDialogData& dialog, QWidget* owner)
{
    // The dialog data goes both ways: the caller fills in folder and filter, then reads the chosen
    // file and filter index back from the same object.
    if (const auto& handler = EditImageServices().FileDialog)
        return handler(dialog, owner);
    return ExecuteFileDialog(dialog, owner);
}

QString FolderOf(const QString& file)
{
    return QFileInfo(file).absolutePath() + QLatin1Char('/');
}

// Moves the file into place, replacing an older one; false when neither a
// rename nor a copy succeeded.
bool MoveInto(const QString& source, const QString& target)
{
    QDir().mkpath(QFileInfo(target).absolutePath());
    // QFile::rename and QFile::copy both refuse an existing target, so the older file has to go
    // first.
    QFile::remove(target);
    if (QFile::rename(source, target))
        return true;
    if (!QFile::copy(source, target))
        return false;
    // A copy leaves the source behind, so it is deleted to make this a move. The result is true
    // even if that deletion fails, because the target is in place.
    QFile::remove(source);
    return true;
}

// The program's scanners: the SANE device the settings name.
class TSaneImageScanner : public TImageScanner {
public:
    explicit TSaneImageScanner(std::unique_ptr<TSaneScanner> device) : mDevice(std::move(device)) {}
    // ScanWithProgress runs this on its worker thread while it calls Cancel and Progress from the
    // window's thread, so the device has to cope with these calls overlapping.
    bool Acquire(QImage& image, QString& errorText) override { return mDevice->Acquire(image, errorText); }
    void Cancel() override { mDevice->Cancel(); }
    int Progress() const override { return mDevice->Progress(); }

private:
    std::unique_ptr<TSaneScanner> mDevice;
};

std::unique_ptr<TImageScanner> OpenSaneScanner(const QString& source)
{
    std::unique_ptr<TSaneScanner> device = TSaneScanner::Open(source);
    // A source that can't be opened gives null, which AcquireImage reports as a source not found.
    return device ? std::make_unique<TSaneImageScanner>(std::move(device)) : nullptr;
}

// A file the user picked or dropped must be a picture the program can
// read: anything else is refused with a message and changes nothing.
bool AcceptPickedImage(const QString& file)
{
    return AcceptCoverPictureFile(file);
}

} // namespace

// Turns the verdict of a check into the message for the user, and gives an empty string when the
// picture is fine.
QString PictureCheckError(const TImageCheckResult& check, const QString& fileName)
{
    const QString name = QDir::toNativeSeparators(fileName);
    switch (check.verdict) {
    case TImageCheck::Ok:
        return {};
    case TImageCheck::TooLarge:
        // The four values fill the four %s of the text in this order, so a changed text must keep
        // it. The limit is divided as an integer: 2'500'000 pixels would show as 2 megapixels.
        return FormatMessageTemplate(EditImageTexts::PictureTooLarge(),
                                     {name, QString::number(check.size.width()), QString::number(check.size.height()),
                                      QString::number(kMaxImagePixels / 1'000'000)});
    case TImageCheck::Damaged:
        return FormatMessageTemplate(EditImageTexts::PictureDamaged(), {name});
    case TImageCheck::Unreadable:
        // Leaves the switch for the shared return below, which says that the file is no picture.
        break;
    }
    return FormatMessageTemplate(EditImageTexts::NotAnImage(), {name});
}

bool AcceptCoverPictureFile(const QString& fileName)
{
    TImageCheckResult check;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // The lambda writes to a local by reference and the result is read on the next lines, so this
    // call must not return before the check has finished.
    RunOffGraphicalThread([&] { check = CheckImageFile(fileName); });
    // Qt stacks override cursors, so each one set needs its own restore. It happens before the
    // error is reported, so the message doesn't appear under a busy cursor.
    QApplication::restoreOverrideCursor();
    if (check.Ok())
        return true;
    ReportError(PictureCheckError(check, fileName));
    return false;
}

TEditImageServices& EditImageServices()
{
    // One instance made on first use and shared by all callers. It is handed out as a changeable
    // reference, so handlers can be put in; an empty handler means the built-in behaviour.
    static TEditImageServices services;
    return services;
}

namespace EditImageTexts {
// The texts are functions rather than constants, so LangText is asked anew at each use and not
// once at program start.
QString Scanning() { return LangText(QStringLiteral("strScanning"), QStringLiteral("Scanning...")); }
QString CancelScan() { return LangText(QStringLiteral("strCancel"), QStringLiteral("Cancel")); }
QString ImageLoadError()
{
    return LangText(QStringLiteral("strImageLoadError"), QStringLiteral("Error loading image"));
}
QString ImageFileNotFound()
{
    return LangText(QStringLiteral("strImageFileNotFound"), QStringLiteral("Image file not found"));
}
QString ImageErrorScanning()
{
    return LangText(QStringLiteral("strImageErrorScanning"), QStringLiteral("Error while scanning image."));
}
// Reported when scanning throws. ImageErrorScanning covers the other failures: no source, no
// picture, or a picture that could not be saved.
QString ImageVerifyScanner()
{
    return LangText(QStringLiteral("strImageVerifyTWAIN"),
                    QStringLiteral("Error while scanning. Please check that your scanner is connected and working."));
}
QString ImageEditingNotFound()
{
    // The %s takes the editor path from the settings, which is empty when none has been set.
    return LangText(QStringLiteral("strImageEditingNotFound"),
                    QStringLiteral("The image editing program \"%s\" was not found. Please check the settings."));
}
QString CoverUploadSuccess()
{
    return LangText(QStringLiteral("strCoverUploadSuccess"), QStringLiteral("The cover was uploaded."));
}
QString NotAnImage()
{
    return LangText(QStringLiteral("strNotAnImage"),
                    QStringLiteral("The file \"%s\" is not a picture that can be read. The cover was not changed."));
}
QString PictureTooLarge()
{
    return LangText(QStringLiteral("strPictureTooLarge"),
                    QStringLiteral("The picture \"%s\" is %s x %s pixels, more than the %s megapixels a picture may "
                                   "have. The cover was not changed."));
}
QString PictureDamaged()
{
    return LangText(QStringLiteral("strPictureDamaged"),
                    QStringLiteral("The picture \"%s\" is damaged: its data is cut short or broken. The cover was "
                                   "not changed."));
}
QString DropHint()
{
    return QStringLiteral("Drag and drop image here.\nYou can also drag images onto the Details View in the main screen.");
}
} // namespace EditImageTexts

QImage LoadCoverPicture(const QString& fileName)
{
    // An empty name, a missing file and a failed check all give a null image, which is how
    // UpdatePics recognises an error. The check comes before the decoding, so a refused picture is
    // never loaded in full here.
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile() || !CheckImageFile(fileName).Ok())
        return {};
    // The file is decoded by way of PNG data, so QImage itself only ever has to read PNG here,
    // whatever format the file has.
    const QByteArray png = LoadImageAsPNGData(fileName, 1.0);
    return png.isEmpty() ? QImage() : QImage::fromData(png, "PNG");
}

QImage ScaleDownToHeight(const QImage& picture, int limit)
{
    // Pictures are only ever made smaller, and a limit of zero or less turns scaling off.
    if (picture.isNull() || limit <= 0 || picture.height() <= limit)
        return picture;
    // Keeps the proportions: 3000 x 4000 with a limit of 1000 becomes 750 x 1000. Multiplying as
    // double keeps large sizes from overflowing an int.
    const int width = int(std::lround(double(picture.width()) * limit / picture.height()));
    // A very narrow picture could round to no width at all: 1 x 5000 with a limit of 1000 gives
    // 0.2, rounded to 0, so at least one pixel is kept. The ratio is ignored because the width
    // above already respects it.
    return picture.scaled(std::max(1, width), limit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool SaveCoverJpeg(const QImage& picture, const QString& fileName)
{
    // mkpath also succeeds when the folder exists, so only a folder that can't be made stops the
    // save.
    if (picture.isNull() || fileName.isEmpty() || !QDir().mkpath(QFileInfo(fileName).absolutePath()))
        return false;
    QImageWriter writer(fileName, "jpeg");
    writer.setQuality(100);
    writer.setProgressiveScanWrite(true);
    return writer.write(picture);
}

// --- Showing ---

void TfmDataItemBase::UpdatePics(const TCoverView& view, TDataItem* item, const QString& postfix, QString& filePath)
{
    // Each control of the view may be null and is tested before use. The label is hidden as well
    // as cleared, because it shares a cell with the hint in TCoverPanel and would otherwise lie
    // over it.
    const auto showNothing = [&view](const QString& sizeText) {
        if (view.image) {
            view.image->clear();
            view.image->setVisible(false);
        }
        if (view.sizePanel)
            view.sizePanel->setText(sizeText);
        if (view.coverPanel)
            view.coverPanel->setText(EditImageTexts::DropHint());
    };
    if (!filePath.isEmpty() && QFileInfo(filePath).isFile()) {
        // Reading a picture may take long: the window keeps painting meanwhile.
        if (DetectImageFileFormat(filePath) == TImageFormat::WEBP) {
            // The rest of the program shows JPEG files: the cover becomes a
            // JPEG copy in the image folder.
            QString converted;
            // The worker gets its own copy of the path, since filePath belongs to the caller and
            // the window stays alive while the work runs.
            const QString source = filePath;
            RunOffGraphicalThread([&] {
                // A file that fails the check is handed back unchanged, so the comparison below
                // skips the move and loading it then shows the error text.
                converted = CheckImageFile(source).Ok() ? ConvertToJpegTemp(source) : source;
            });
            if (converted != filePath) {
                const QString target = NewImageName(item, postfix, QStringLiteral(".jpg"));
                // The path changes only once the JPEG is in place. If the move fails, filePath
                // keeps naming the WebP file and that one is shown.
                if (MoveInto(converted, target))
                    filePath = target;
            }
        }
        QImage picture;
        // Taken after the WebP step, so the JPEG copy is loaded if one was made.
        const QString shown = filePath;
        RunOffGraphicalThread([&] { picture = LoadCoverPicture(shown); });
        if (picture.isNull()) {
            showNothing(EditImageTexts::ImageLoadError());
        } else {
            if (view.image) {
                // A label without a size yet gets 200 x 260, the panel's minimum size. The picture
                // is fitted into the box with its proportions kept: 1000 x 1500 becomes 173 x 260.
                // Smaller pictures are enlarged.
                const QSize box = view.image->size().isEmpty() ? QSize(200, 260) : view.image->size();
                view.image->setPixmap(
                    QPixmap::fromImage(picture.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
                view.image->setVisible(true);
            }
            // The size shown is that of the loaded picture, not of the scaled one on the label.
            if (view.sizePanel)
                view.sizePanel->setText(QStringLiteral("%1 x %2").arg(picture.width()).arg(picture.height()));
            if (view.coverPanel)
                view.coverPanel->clear();
        }
    } else {
        // An empty path is the normal state of an item without a cover and shows no message; only
        // a path whose file is missing does.
        showNothing(filePath.isEmpty() ? QString() : EditImageTexts::ImageFileNotFound());
    }
    if (view.fileEdit) {
        // Leaves 8 pixels for the edges and never goes below 20, so a field that is not laid out
        // yet still gets a positive width: 210 gives 202, 10 gives 20.
        const int width = std::max(20, view.fileEdit->contentsRect().width() - 8);
        // The field holds a shortened path, fit for display only. The full one is in the tool tip
        // and in filePath, so the path must not be read back from here.
        view.fileEdit->setText(view.fileEdit->fontMetrics().elidedText(filePath, Qt::ElideMiddle, width));
        view.fileEdit->setToolTip(filePath);
    }
    if (view.coverPanel)
        view.coverPanel->setForegroundRole(QPalette::WindowText);
}

// --- Choosing ---

bool TfmDataItemBase::BrowseCoverFileTcx2(const TCoverView& view, TDataItem* item, const QString& postfix,
                                          QString& filePath)
{
    TFileDialogData dialog;
    dialog.mTitle = LangText(QStringLiteral("strSelectPicture"), QStringLiteral("Select Picture"));
    dialog.mInitialDir = Prefs ? Prefs->CurrentImageFolder() : QString();
    dialog.mFilter = PictureDialogFilter();
    dialog.mFilterIndex = GetPicOpenFilterIndex();
    // Cancelling leaves the cover, the remembered folder and the filter as they were.
    if (!RunFileDialog(dialog, this) || dialog.mFileName.isEmpty())
        return false;
    // Folder and filter are remembered before the picture is checked, so the next dialog opens
    // there even if this file is refused.
    if (Prefs)
        Prefs->SetCurrentImageFolder(FolderOf(dialog.mFileName));
    SetPicOpenFilterIndex(dialog.mFilterIndex);
    if (!AcceptPickedImage(dialog.mFileName))
        return false;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    filePath = dialog.mFileName;
    // filePath is passed by reference and may come back changed: a WebP file picked here ends up
    // as the path of its JPEG copy.
    UpdatePics(view, item, postfix, filePath);
    QApplication::restoreOverrideCursor();
    return true;
}

QString TfmDataItemBase::PictureDialogFilter()
{
    // Captions and patterns alternate, separated by bars. The remembered filter index counts these
    // pairs, so moving one changes what a stored index selects.
    return QStringLiteral(
        "All images (*.bmp,*.gif,*.jpg,*.jpeg,*.png,*.tiff,*.tif,*.webp)|*.bmp;*.gif;*.jpg;*.jpeg;*.png;*.tiff;*.tif;"
        "*.webp|Bitmaps (*.bmp)|*.bmp|GIF files (*.gif)|*.gif|JPEG files (*.jpg,*.jpeg)|*.jpg;*.jpeg|PNG files "
        "(*.png)|*.png|TIFF files (*.tif)|*.tiff;*.tif|WebP (*.webp)|*.webp");
}

QString TfmDataItemBase::FileDialogFilterStringForImages()
{
    // Unlike PictureDialogFilter, this list offers PCX and leaves out WebP.
    return QStringLiteral(
        "All images (*.bmp;*.gif;*.jpg, *.jpeg, *.png, *.pcx, *.tif, *.tiff)|*.bmp;*.gif;*.jpg;*.jpeg;*.png;*.pcx;"
        "*.tif;*.tiff|Bitmaps (*.bmp)|*.bmp|GIF files (*.gif)|*.gif|JPEG files (*.jpg, *.jpeg)|*.jpg;*.jpeg|PNG "
        "files (*.png)|*.png|TIFF files (*.tif, *.tiff)|*.tif;*.tiff");
}

QString TfmDataItemBase::FileDialogFilterStringForVideo()
{
    return QStringLiteral(
               "All Formats "
               "(*.avi;*.mov;*.qt;*.mpg;*.mpeg;*.mp2;*.mp3;*.mp4;*.wma;*.wmv;*.rm;*.ra;*.ram;*.vob;*.ifo;*.mkv;)|*."
               "avi;*.mov;*.qt;*.mpg;*.mpeg;*.mp2;*.mp3;*.mp4;*.wma;*.wmv;*.rm;*.ra;*.ram;*.vob;*.ifo;*.mkv;|")
           + QStringLiteral("AVI (*.avi)|*.avi|QT (*.mov;*.qt;)|*.mov;*.qt;|MPEG "
                            "(*.mpg;*.mpeg;*.mp2;*.mp3;*.mp4;)|*.mpg;*.mpeg;*.mp2;*.mp3;*.mp4;|Windows Media "
                            "(*.wma;*.wmv;)|*.wma;*.wmv;|Real (*.rm;*.ra;*.ram;)|")
           + QStringLiteral("*.rm;*.ra;*.ram;|DVD (*.vob;*.ifo)|*.vob;*.ifo;|Matroska (*.mkv)|*.mkv;|All Files "
                            "(*.*)|*.*");
}

void TfmDataItemBase::SetPicOpenFilterIndex(int index)
{
    gPicOpenFilterIndex = index;
}

int TfmDataItemBase::GetPicOpenFilterIndex()
{
    return gPicOpenFilterIndex;
}

// --- Scanning ---

void TfmDataItemBase::ShowAcquirePlaceHolder(const TCoverView& view)
{
    // Changes only what is shown, not the path of the cover. The scanning text stays until
    // UpdatePics puts a picture or the drop hint in its place.
    if (view.image) {
        view.image->clear();
        view.image->setVisible(false);
    }
    if (view.sizePanel)
        view.sizePanel->clear();
    if (view.coverPanel)
        view.coverPanel->setText(EditImageTexts::Scanning());
}

namespace {

// Failed means that the scanner reported an error or gave no picture, Raised that it threw an
// exception. AcquireImage reports these two with different texts and stays silent on Cancelled.
enum class TScanOutcome { Scanned, Failed, Cancelled, Raised };

// Runs the scan on a worker thread under a modal progress window whose
// Cancel stops it; the windows keep painting meanwhile.
TScanOutcome ScanWithProgress(QWidget* owner, TImageScanner& scanner, QImage& picture)
{
    QProgressDialog progress(EditImageTexts::Scanning(), EditImageTexts::CancelScan(), 0, 100, owner);
    progress.setObjectName(QStringLiteral("fmScanProgress"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    // Without these two settings the window would reset and close itself on reaching 100 percent,
    // although the worker may still be busy.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    // Read and written only on the window's thread, so it needs no atomic, unlike the two flags
    // that the worker sets. It also limits the call to the scanner to one.
    bool cancelled = false;
    QObject::connect(&progress, &QProgressDialog::canceled, &progress, [&] {
        if (!cancelled) {
            cancelled = true;
            scanner.Cancel();
        }
    });

    std::atomic<bool> ok{false};
    std::atomic<bool> raised{false};
    // Filled by the worker without a lock. That works only because it is not read until wait() has
    // returned.
    QImage scanned;
    QEventLoop loop;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        // An exception that left the thread function would end the program, so it is turned into a
        // flag that is read after the thread has finished.
        try {
            QString errorText;
            ok.store(scanner.Acquire(scanned, errorText));
        } catch (const std::exception&) {
            raised.store(true);
        }
    }));
    // The queued connection matters for a very quick scan: quit has no effect on a loop that is
    // not running yet, but a queued call waits until exec() handles it.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, &progress, [&] {
        const int percent = scanner.Progress();
        // A negative value means that the progress is unknown. The range 0 to 0 makes the bar show
        // plain activity, and the next real percentage restores the normal range.
        if (percent < 0) {
            progress.setRange(0, 0);
        } else {
            progress.setRange(0, 100);
            progress.setValue(percent);
        }
    });
    worker->start();
    poll.start();
    progress.show();
    // Runs until the thread has finished. Cancel does not end this loop; it only asks the scanner
    // to stop, and the wait goes on until Acquire returns.
    loop.exec();
    // The worker uses locals of this function by reference, so the thread must be completely over
    // before any of them goes away.
    worker->wait();
    poll.stop();
    progress.hide();
    // Tested first, so a cancelled scan counts as cancelled even if it also failed, threw or still
    // delivered a picture.
    if (cancelled)
        return TScanOutcome::Cancelled;
    if (raised.load())
        return TScanOutcome::Raised;
    // A scanner that reports success but hands over a null picture has failed too. In these cases
    // the caller's picture stays untouched.
    if (!ok.load() || scanned.isNull())
        return TScanOutcome::Failed;
    picture = scanned;
    return TScanOutcome::Scanned;
}

} // namespace

bool TfmDataItemBase::AcquireImage(const TCoverView& /*view*/, TDataItem* item, const QString& postfix,
                                   QString& filePath)
{
    try {
        const QString source = Prefs ? Prefs->ImageScannerSource() : QString();
        const auto& open = EditImageServices().OpenScanner;
        std::unique_ptr<TImageScanner> scanner;
        // The scanner stays null both when the settings name no source and when the source can't
        // be opened, so one message below serves both.
        if (!source.isEmpty())
            scanner = open ? open(source) : OpenSaneScanner(source);
        if (!scanner) {
            ReportError(EditImageTexts::ImageErrorScanning() + QStringLiteral(" Source not found."));
            return false;
        }
        QImage picture;
        switch (ScanWithProgress(this, *scanner, picture)) {
        case TScanOutcome::Scanned:
            break;
        case TScanOutcome::Cancelled:
            // The user's own choice: the cover stays as it was, nothing to report.
            return false;
        case TScanOutcome::Raised:
            ReportError(EditImageTexts::ImageVerifyScanner());
            return false;
        case TScanOutcome::Failed:
            ReportError(EditImageTexts::ImageErrorScanning() + QStringLiteral(" Acquire failed."));
            return false;
        }
        // Scaling comes before saving, so the file itself has the reduced size. ScaleDownToHeight
        // leaves a picture within the limit alone.
        if (Prefs && Prefs->AutoScaleDown())
            picture = ScaleDownToHeight(picture, Prefs->ScaleDownLimit());
        const QString target = NewImageName(item, postfix, QStringLiteral(".jpg"));
        if (!SaveCoverJpeg(picture, target)) {
            ReportError(EditImageTexts::ImageErrorScanning() + QStringLiteral(" Acquire failed."));
            return false;
        }
        // Item and path change only after the file has been written, so a failed scan leaves the
        // old cover in place. Nothing is drawn here; the new picture appears once UpdatePics is
        // called with the path.
        if (item)
            item->SetFrontImageFile(target);
        filePath = target;
        return true;
    } catch (const std::exception&) {
        // Covers exceptions on this thread, such as one from opening the source. Those thrown
        // during the scan arrive as Raised instead.
        ReportError(EditImageTexts::ImageVerifyScanner());
        return false;
    }
}

// --- Image editor ---

void TfmDataItemBase::EditImage(const QString& coverFile)
{
    const QString editor = Prefs ? Prefs->ImageEditor() : QString();
    // The setting must be the plain path of an existing file; a command with arguments after it
    // would not pass this test.
    if (editor.isEmpty() || !QFileInfo(editor).isFile()) {
        ReportError(FormatMessageTemplate(EditImageTexts::ImageEditingNotFound(), {editor}));
        return;
    }
    // The file goes to the program as one argument: no shell ever reads it.
    const QString folder = QFileInfo(coverFile).absolutePath();
    // The editor starts in the folder of the cover and runs on its own: nothing here waits for it
    // or reloads the picture afterwards.
    if (const auto& start = EditImageServices().StartProgram)
        start(editor, {coverFile}, folder);
    else
        QProcess::startDetached(editor, {coverFile}, folder);
}

// --- Dropping ---

QString TfmDataItemBase::HandleCoverDrop(const QString& dropText)
{
    QString text = dropText;
    const QString tempFolder = QDir::tempPath();
    // An image dragged out of a browser's cache.
    if (!tempFolder.isEmpty() && text.contains(tempFolder))
        text = ConvertToJpegTemp(text);
    // A closing null character would become part of the path or address and spoil the tests below,
    // so one is cut off.
    if (text.endsWith(QChar(0)))
        text.chop(1);
    // Local paths and plain text go back as they are; only the address of an image is downloaded.
    if (!IsImageURL(text) || tempFolder.isEmpty())
        return text;
    // The ending comes from the path part alone, so a query does not get into it:
    // /covers/a.PNG?size=2 gives png. Without an ending, jpg is assumed.
    QString extension = QFileInfo(QUrl(text).path()).suffix().toLower();
    if (extension.isEmpty())
        extension = QStringLiteral("jpg");
    // Qt replaces the six X with random characters and creates the file, which reserves a unique
    // name for the download.
    QTemporaryFile temp(QDir(tempFolder).filePath(QStringLiteral("ikv_XXXXXX.") + extension));
    // The path is returned to the caller, so the file has to outlive this object.
    temp.setAutoRemove(false);
    if (!temp.open())
        return text;
    const QString target = temp.fileName();
    // Closed before the download, which opens the file again by its name.
    temp.close();
    THttpClient ownClient;
    THttpClient& client = dmGlobal ? dmGlobal->ipwHTTP() : ownClient;
    // The client may be the one shared by the program, so its own time limit is put back after the
    // download, whether that worked or not.
    const int oldTimeOut = client.TimeOut();
    client.SetTimeOut(kDropDownloadTimeOut);
    QString errorText;
    const bool ok = DownloadImageToFile(client, text, target, errorText);
    client.SetTimeOut(oldTimeOut);
    // An empty file counts as a failed download. The reserved file is then deleted and the caller
    // gets the address back instead of a path.
    if (ok && QFileInfo(target).size() > 0)
        return target;
    QFile::remove(target);
    return text;
}

void TfmDataItemBase::SetDroppedFileRef(const QString& path)
{
    gDroppedFile = path;
}

QString TfmDataItemBase::DroppedFileRef()
{
    return gDroppedFile;
}

void TfmDataItemBase::DropImageFile(QWidget* panel, const QString& filePath, QMenu* popupMenu, const QPoint& point)
{
    if (filePath.isEmpty())
        return;
    // popup() returns before the user has chosen, so the path has to be kept beyond this call for
    // LinkDroppedFileTcx or CopyDroppedFileTcx to pick up.
    SetDroppedFileRef(filePath);
    // The point is relative to the panel, while a menu is placed in screen coordinates.
    if (popupMenu && panel)
        popupMenu->popup(panel->mapToGlobal(point));
}

bool TfmDataItemBase::LinkDroppedFileTcx(const TCoverView& view, TDataItem* item, const QString& postfix,
                                         QString& filePath)
{
    if (gDroppedFile.isEmpty())
        return false;
    // A refused file is also forgotten, so a second command can't bring it up again.
    if (!AcceptPickedImage(gDroppedFile)) {
        gDroppedFile.clear();
        return false;
    }
    // The drop is linked where it lies, without a copy. UpdatePics may still move the path on to a
    // JPEG copy if the file is WebP.
    filePath = gDroppedFile;
    UpdatePics(view, item, postfix, filePath);
    gDroppedFile.clear();
    return true;
}

bool TfmDataItemBase::CopyDroppedFileTcx(const TCoverView& view, TDataItem* item, const QString& postfix,
                                         QString& filePath)
{
    if (gDroppedFile.isEmpty())
        return false;
    if (!AcceptPickedImage(gDroppedFile)) {
        gDroppedFile.clear();
        return false;
    }
    // Only the part after the last dot is taken, in its own case: front.old.PNG gives .PNG.
    const QString extension = QLatin1Char('.') + QFileInfo(gDroppedFile).suffix();
    QString target = NewImageName(item, postfix, extension);
    QDir().mkpath(QFileInfo(target).absolutePath());
    // A failed copy leaves both the cover path and the pending drop as they were.
    if (!CopyFileOrFail(gDroppedFile, target))
        return false;
    // Must run before filePath is set: for a WebP file it changes target to the JPEG copy, and
    // that is the path to keep.
    UpdatePics(view, item, postfix, target);
    filePath = target;
    gDroppedFile.clear();
    return true;
}

TCoverDropAction TfmDataItemBase::GetCoverDropOption()
{
    // WebP files are always copied: the copy becomes a JPEG.
    if (gDroppedFile.endsWith(QLatin1String(".webp"), Qt::CaseSensitive))
        return daCopyAndLink;
    // Without preferences the file is copied, so the cover doesn't depend on the dropped file
    // staying where it is.
    return Prefs ? Prefs->CoverDropAction() : daCopyAndLink;
}

// --- Online ---

void TfmDataItemBase::CollectImageSearchLists(std::vector<TKeyword>& keywords,
                                              std::vector<TImageParam>& notificationParams,
                                              std::vector<TImageParam>& searchParams)
{
    if (!mItem)
        return;
    // The search uses what the screen shows: the controls go into a copy.
    TRootItem* root = mItem->MyRoot();
    // An item without a root is copied with its own owner and parent instead of the root and its
    // list.
    TDataObject* owner = root ? static_cast<TDataObject*>(root) : mItem->Owner();
    TDataObject* parent = root ? static_cast<TDataObject*>(root->ItemList()) : mItem->Paarent();
    std::unique_ptr<TDataItem> copy = mItem->Copy(owner, parent, true, true);
    // Writes the controls into the copy, so unsaved input reaches the search while mItem keeps its
    // values. The copy is deleted at the end of this method.
    UpdateItem(copy.get(), false);
    // Each of the three lists is filled in two steps: first from the copy, then by the screen's
    // own method, which receives what is already there.
    copy->getKeywords(keywords);
    AddImageSearchKeywords(keywords);
    copy->getNotificationParams(notificationParams);
    AddImageSearchNotificationParams(notificationParams);
    copy->getImageSearchParams(searchParams);
    AddImageSearchParams(searchParams);
}

bool TfmDataItemBase::UploadFrontCover(const QString& file)
{
    if (!mItem)
        return false;
    // The upload is a method of the item, so the given file is set as its front cover for the time
    // of the call. The former path comes back at the end, on success and on failure alike.
    const QString kept = mItem->FrontImageFile();
    mItem->SetFrontImageFile(file);
    DisableForm();
    QString errorText;
    const bool ok = mItem->UploadCoverToTessel(this, errorText);
    if (ok) {
        ReportInfo(EditImageTexts::CoverUploadSuccess());
        // The upload works on mItem alone, so its scaled cover size is passed on to the old item
        // and to the stored item with the same hash, which would otherwise keep their former
        // sizes.
        if (mOldItem)
            mOldItem->SetScaledFrontCoverSize(mItem->ScaledFrontCoverSize());
        if (TRootItem* root = mItem->MyRoot())
            if (TDataItem* stored = root->FindItemByHash(mItem->TesselHash()))
                stored->SetScaledFrontCoverSize(mItem->ScaledFrontCoverSize());
    } else if (!errorText.isEmpty()) {
        ReportError(errorText);
    }
    // Pairs with DisableForm above and is reached on both outcomes, so a failed upload does not
    // leave the form locked.
    EnableForm();
    mItem->SetFrontImageFile(kept);
    return ok;
}

// --- Hot key ---

void TfmDataItemBase::ReleaseHotKey()
{
    // The object itself is kept, so RegisterHotKeyAgain can use it once more.
    if (mHotKey && mHotkeyRegistered)
        mHotKey->Unregister();
    mHotkeyRegistered = false;
}

bool TfmDataItemBase::RegisterHotKeyAgain()
{
    if (!mHotKey)
        mHotKey = std::make_unique<TAppHotKey>();
    // Binds Alt+F10 to HotKeyPressed. The result is stored because ReleaseHotKey unregisters only
    // what was really registered.
    mHotkeyRegistered =
        mHotKey->Register(this, 124, QKeySequence(Qt::ALT | Qt::Key_F10), [this](int) { HotKeyPressed(); });
    return mHotkeyRegistered;
}

// --- Online search results ---

QString TfmDataItemBase::StoreFoundImage(const QString& downloaded, TDataItem* item, const QString& postfix)
{
    if (downloaded.isEmpty() || !QFileInfo(downloaded).isFile())
        return QString();
    const QString target = NewImageName(item, postfix, QLatin1Char('.') + QFileInfo(downloaded).suffix());
    QDir().mkpath(QFileInfo(target).absolutePath());
    // The copy counts only if the target is really there afterwards.
    const bool copied = CopyFileOrFail(downloaded, target) && QFileInfo(target).isFile();
    // The download is used up either way, even when the copy failed, so the caller must go on with
    // the returned path; an empty one means that nothing was stored.
    QFile::remove(downloaded);
    return copied ? target : QString();
}

TCoverCommands MakeCoverCommands(QWidget* owner)
{
    // The owner widget is the parent of the actions and menus and deletes them. The object names
    // allow them to be found by name.
    const auto action = [owner](const char* name, const QString& caption) {
        auto* made = new QAction(caption, owner);
        made->setObjectName(QString::fromLatin1(name));
        return made;
    };
    TCoverCommands commands{};
    commands.copy = action("cmdCopyCover", QStringLiteral("Copy"));
    commands.edit = action("cmdEditCover", QStringLiteral("Edit"));
    commands.clear = action("cmdClearCover", QStringLiteral("Clear"));
    commands.scannerSettings = action("cmdScannerSettings", QStringLiteral("Settings"));
    commands.linkDrop = action("miLinkCover", QStringLiteral("Link to dropped file"));
    commands.copyDrop = action("miCopyCover", QStringLiteral("Copy dropped file to default image folder, then link"));
    commands.menu = new QMenu(owner);
    commands.menu->setObjectName(QStringLiteral("pmCovers"));
    // Adding an action to a menu does not hand over ownership. Nothing is connected here, so the
    // commands do nothing until the caller attaches them.
    commands.menu->addActions({commands.copy, commands.edit, commands.clear, commands.scannerSettings});
    commands.dropMenu = new QMenu(owner);
    commands.dropMenu->setObjectName(QStringLiteral("pmCoverDrop"));
    // Kept apart from the cover menu because these two commands need a pending dropped file.
    commands.dropMenu->addActions({commands.linkDrop, commands.copyDrop});
    return commands;
}
