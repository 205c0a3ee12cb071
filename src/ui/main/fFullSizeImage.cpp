/*
 * Shows one picture with a status line and, unless the other mode is on, sizes the window to it.
 * SetFilename leads to ShowFile, which reads a file at once but hands a web address to a worker
 * thread, whose bytes come back to DownloadDone through a call queued on the main thread.
 * mFilename decides what still counts: a result for another address is dropped, and hiding the
 * window empties the name. One download thread is held at a time, and it is waited for before its
 * object is freed.
 */
#include "ui/main/fFullSizeImage.h"

#include "platform/http/HttpClient.h"
#include "services/FileUtils.h"
#include "services/ImageUtils.h"
#include "services/MessageDialogs.h"
#include "platform/registry/Registry.h"
#include "services/cVellorPrefs.h"
#include "ui/common/cAppFonts.h"
#include "ui/common/cFormPlacement.h"
#include "ui/main/cImageView.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QHideEvent>
#include <QResizeEvent>
#include <QShowEvent>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QStatusBar>
#include <QThread>
#include <QVBoxLayout>

namespace {
const QString kSection = QStringLiteral("fmFullSizeImage");
const QString kSizePictureToWindow = QStringLiteral("Size Picture to Window");
constexpr int kDownloadTimeOutSeconds = 60;
} // namespace

TfmFullSizeImage::TfmFullSizeImage(QWidget* owner)
    : QDialog(owner, Qt::Tool)
{
    setObjectName(QStringLiteral("fmFullSizeImage"));
    setWindowTitle(tr("Image"));
    resize(342, 474);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ivFullSize = new TImageView(this);
    layout->addWidget(ivFullSize, 1);
    sbMain = new QStatusBar(this);
    sbMain->setSizeGripEnabled(true);
    pnStatus = new QLabel(sbMain);
    sbMain->addWidget(pnStatus, 1);
    layout->addWidget(sbMain);

    pmImage = new QMenu(this);
    auto* modes = new QActionGroup(this);
    pmmiWinToPic = pmImage->addAction(tr("Auto-size Window to Picture"));
    pmmiPicToWin = pmImage->addAction(tr("Auto-size Picture to Window"));
    for (QAction* mode : {pmmiWinToPic, pmmiPicToWin}) {
        mode->setCheckable(true);
        modes->addAction(mode);
    }
    pmmiWinToPic->setChecked(true);
    pmImage->addSeparator();
    acResizeWindowToPicture = pmImage->addAction(tr("Size Window To Picture"));
    acResizeWindowToPicture->setShortcut(Qt::Key_F5);
    acClose = pmImage->addAction(tr("Close"));
    acClose->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_F4), QKeySequence(Qt::Key_Escape)});
    // Added to the window as well, so the shortcuts work while the popup menu is closed.
    addActions({acResizeWindowToPicture, acClose});
    connect(pmmiWinToPic, &QAction::triggered, this, &TfmFullSizeImage::pmmiWinToPicClick);
    connect(pmmiPicToWin, &QAction::triggered, this, &TfmFullSizeImage::pmmiPicToWinClick);
    connect(acResizeWindowToPicture, &QAction::triggered, this, &TfmFullSizeImage::acResizeWindowToPictureExecute);
    connect(acClose, &QAction::triggered, this, &TfmFullSizeImage::acCloseExecute);
    FormCreate();
}

TfmFullSizeImage::~TfmFullSizeImage()
{
    // Destroying a QThread that still runs aborts the program, so the worker must have ended
    // first.
    StopDownload();
}

void TfmFullSizeImage::OpenModal(QWidget* owner, const QString& fileOrAddress, const QString& caption)
{
    TfmFullSizeImage window(owner);
    if (!caption.isEmpty())
        window.setWindowTitle(caption);
    // Loading starts before the window is shown; FormShow then leaves a running download alone.
    window.SetFilename(fileOrAddress);
    window.exec();
}

void TfmFullSizeImage::FormCreate()
{
    TAppFonts::SetFonts(this);
    mFilename.clear();
}

void TfmFullSizeImage::SetFilename(const QString& fileName)
{
    mFilename = fileName;
    ShowFile();
}

bool TfmFullSizeImage::Downloading() const
{
    // A thread that has finished but is not yet freed by DownloadDone no longer counts.
    return mDownload && mDownload->isRunning();
}

void TfmFullSizeImage::ShowFile()
{
    // Ends the download of the former name, so two never run side by side.
    StopDownload();
    if (mFilename.isEmpty()) {
        ivFullSize->Clear();
        pnStatus->clear();
        return;
    }
    // The details page names a person's photo by its address.
    if (IsURL(mFilename) && !SafeFileExists(mFilename)) {
        ivFullSize->Clear();
        pnStatus->setText(mFilename);
        StartDownload(mFilename);
        return;
    }
    const QImage image = SafeFileExists(mFilename) ? ReadImageUpright(mFilename) : QImage();
    if (image.isNull()) {
        // The message still needs the name after the member is emptied, hence the copy.
        const QString missing = mFilename;
        mFilename.clear();
        ivFullSize->Clear();
        pnStatus->clear();
        ShowMissingFileMessage(missing);
        return;
    }
    ivFullSize->SetImage(image);
    if (!mSizePictureToWindow)
        acResizeWindowToPictureExecute();
    UpdateStatus();
}

void TfmFullSizeImage::StartDownload(const QString& address)
{
    // The flag outlives the window: the worker may still read it after a close.
    mStop = std::make_shared<std::atomic<bool>>(false);
    // Becomes null when the window is destroyed, which the queued call checks before it uses the
    // window.
    QPointer<TfmFullSizeImage> self(this);
    auto stop = mStop;
    mDownload.reset(QThread::create([self, stop, address] {
        THttpClient client;
        client.SetTimeOut(kDownloadTimeOutSeconds);
        client.SetFollowRedirects(true);
        client.SetStopFlag(stop.get());
        QByteArray data = DownloadImageData(client, address);
        if (stop->load())
            return;
        // Widgets may be touched on the main thread only, so the result is posted to its event
        // loop. With qApp as the context, the worker can queue the call without using the window.
        QMetaObject::invokeMethod(
            qApp,
            [self, address, data] {
                if (self)
                    self->DownloadDone(address, data);
            },
            Qt::QueuedConnection);
    }));
    mDownload->start();
}

void TfmFullSizeImage::StopDownload()
{
    if (!mDownload)
        return;
    // The flag goes up before the wait, which blocks the caller until the worker has returned. A
    // result that was queued already still arrives later, and DownloadDone compares its address.
    if (mStop)
        mStop->store(true);
    mDownload->wait();
    mDownload.reset();
}

void TfmFullSizeImage::DownloadDone(const QString& address, const QByteArray& data)
{
    if (address != mFilename)
        return; // another picture was asked for meanwhile
    if (mDownload) {
        // The worker posts this call from inside its own function, so its thread may still be
        // ending; it has to be finished before the object is freed.
        mDownload->wait();
        mDownload.reset();
    }
    const QImage image = ReadImageUpright(data);
    if (image.isNull()) {
        // Emptied before the signal, so a receiver of DownloadFinished(false) finds no file name.
        mFilename.clear();
        ivFullSize->Clear();
        pnStatus->clear();
        ShowMissingFileMessage(address);
        emit DownloadFinished(false);
        return;
    }
    ivFullSize->SetImage(image);
    if (!mSizePictureToWindow)
        acResizeWindowToPictureExecute();
    UpdateStatus();
    emit DownloadFinished(true);
}

void TfmFullSizeImage::ShowMissingFileMessage(const QString& fileName)
{
    ShowInfoMessage(tr("Image file %1 cannot be found; please verify its file path and name.").arg(fileName));
}

void TfmFullSizeImage::UpdateStatus()
{
    if (mFilename.isEmpty() || ivFullSize->Image().isNull()) {
        pnStatus->clear();
        return;
    }
    // On a very narrow bar the width left for the text stops at 0: a bar of 20 pixels would
    // otherwise give 20 - 24 = -4.
    pnStatus->setText(ImageStatusText(mFilename, ivFullSize->Image().size(), pnStatus->fontMetrics(),
                                      std::max(0, sbMain->width() - 24)));
}

void TfmFullSizeImage::acResizeWindowToPictureExecute()
{
    const QImage& image = ivFullSize->Image();
    if (image.isNull())
        return;
    QScreen* current = screen() ? screen() : QGuiApplication::primaryScreen();
    const QSize area = current ? current->availableSize() : QSize(1024, 768);
    // The status bar's height is passed along because the bar shares the window with the picture.
    // The resize also brings the status text up to date through resizeEvent.
    resize(FitWindowToPicture(image.size(), sbMain->sizeHint().height(), area));
}

void TfmFullSizeImage::acCloseExecute()
{
    close();
}

void TfmFullSizeImage::pmmiWinToPicClick()
{
    mSizePictureToWindow = false;
    pmmiWinToPic->setChecked(true);
    // Showing the name again is what resizes the window; a file is read anew and an address is
    // downloaded again.
    ShowFile();
}

void TfmFullSizeImage::pmmiPicToWinClick()
{
    // Nothing is reloaded: the window keeps its present size, and later pictures no longer change
    // it.
    mSizePictureToWindow = true;
    pmmiPicToWin->setChecked(true);
}

void TfmFullSizeImage::FormShow()
{
    // Comes before ShowFile, which may size the window to the picture; restored afterwards, the
    // old size would undo that.
    TFormPlacement::RestorePlacement(this, kSection);
    if (Prefs)
        mSizePictureToWindow = Prefs->Ini().ReadBool(kSection, kSizePictureToWindow, false);
    (mSizePictureToWindow ? pmmiPicToWin : pmmiWinToPic)->setChecked(true);
    // ShowFile would stop a download that SetFilename began before the show and start it over.
    if (!Downloading())
        ShowFile();
}

void TfmFullSizeImage::FormClose()
{
    TFormPlacement::SavePlacement(this, kSection);
    if (Prefs)
        Prefs->Ini().WriteBool(kSection, kSizePictureToWindow, mSizePictureToWindow);
}

void TfmFullSizeImage::FormHide()
{
    StopDownload();
    // With the name empty, a download result that arrives late matches nothing and is dropped.
    mFilename.clear();
    ivFullSize->Clear();
    pnStatus->clear();
}

void TfmFullSizeImage::FormResize()
{
    UpdateStatus();
}

void TfmFullSizeImage::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, as when a minimised window is restored;
    // the picture is still there then and needs no reload.
    if (!event->spontaneous())
        FormShow();
}

void TfmFullSizeImage::closeEvent(QCloseEvent* event)
{
    // Saved before the base class handles the close, while the window still has its placement on
    // the screen.
    FormClose();
    QDialog::closeEvent(event);
}

void TfmFullSizeImage::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // Minimising can send a spontaneous hide, which must neither drop the picture nor stop a
    // download.
    if (!event->spontaneous())
        FormHide();
}

void TfmFullSizeImage::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

void TfmFullSizeImage::contextMenuEvent(QContextMenuEvent* event)
{
    pmImage->popup(event->globalPos());
}
