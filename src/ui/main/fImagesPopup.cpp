/*
 * Shows a list of pictures in a tool window, with a strip of thumbnails beside the chosen one.
 * InitAndShow filters the paths into mImageList and fills the slide show in the same order, so one
 * index serves the strip, the decoded images and the list. A change of picture, by thumbnail or
 * arrow key, ends in slTemplateImagesKeyUp, which renews the status line and may resize the
 * window. Two flags, mSizePictureToWindow and mNoStretch, make up the three display modes;
 * ApplyModes carries them to the view and the menu, and they are kept in the preferences.
 */
#include "ui/main/fImagesPopup.h"

#include "model/cData.h"
#include "services/DpiUtils.h"
#include "services/FileUtils.h"
#include "services/MessageDialogs.h"
#include "platform/registry/Registry.h"
#include "services/cVellorPrefs.h"
#include "ui/common/cAppFonts.h"
#include "ui/common/cAppSkins.h"
#include "ui/common/cFormPlacement.h"
#include "ui/main/cImageView.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {
const QString kSection = QStringLiteral("fmImagesPopup");
const QString kSizePictureToWindow = QStringLiteral("Size Picture to Window");
const QString kNoStretch = QStringLiteral("No Stretch");
constexpr int kMarginPixels = 20;
} // namespace

// --- TListImage ---

int TListImage::Width()
{
    ReadSize();
    return mWidth;
}

int TListImage::Height()
{
    ReadSize();
    return mHeight;
}

void TListImage::ReadSize()
{
    if (mSizeRead)
        return;
    // Set before the attempt, so a file whose size cannot be read is tried once and keeps its
    // initial values.
    mSizeRead = true;
    QImageReader reader(mFilePath);
    reader.setAutoTransform(true);
    // A photo stored as 4000 x 3000 with a quarter turn ends up as 3000 x 4000. Qt's value for 270
    // degrees contains the bit for 90, so the test below covers turns to either side.
    QSize size = reader.size();
    // The reader gives the stored size; a turned picture swaps its sides.
    if (size.isValid() && reader.transformation().testFlag(QImageIOHandler::TransformationRotate90))
        size.transpose();
    if (size.isValid()) {
        mWidth = size.width();
        mHeight = size.height();
    }
}

// --- TSlideShow ---

TSlideShow::TSlideShow(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    mStrip = new QListWidget(this);
    mStrip->setViewMode(QListView::ListMode);
    mStrip->setIconSize(QSize(kThumbSize, kThumbSize));
    mStrip->setFixedWidth(StripWidth());
    mStrip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mView = new TImageView(this);
    layout->addWidget(mStrip);
    layout->addWidget(mView, 1);
    // Runs when the strip changes its row by itself, as on a click. The index is updated before
    // ThumbClicked goes out, so a receiver already reads the new one.
    connect(mStrip, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0 || row == mIndex)
            return;
        SetItemIndex(row);
        emit ThumbClicked(row);
    });
}

int TSlideShow::StripWidth() const
{
    return kThumbSize + 12;
}

void TSlideShow::Clear()
{
    mImages.clear();
    mIndex = -1;
    // Emptying the strip can change its current row, which must not be taken for a choice of
    // picture.
    const QSignalBlocker blocker(mStrip);
    mStrip->clear();
    mView->Clear();
}

bool TSlideShow::AddItem(const QString& filePath, QString& errorText)
{
    QImage image = ReadImageUpright(filePath, &errorText);
    // Given the strip as parent, the item is appended to it and owned by it.
    auto* item = new QListWidgetItem(mStrip);
    item->setToolTip(filePath);
    item->setData(Qt::UserRole, filePath);
    if (!image.isNull())
        item->setIcon(QIcon(QPixmap::fromImage(
            image.scaled(kThumbSize, kThumbSize, Qt::KeepAspectRatio, Qt::SmoothTransformation))));
    // Stored even when null, so the rows of the strip and the images stay in step: if the second
    // of three files fails, the third still has index 2.
    mImages.push_back(std::move(image));
    return !mImages.back().isNull();
}

void TSlideShow::SetItemIndex(int index)
{
    // An index out of range changes nothing, which lets callers step past either end without a
    // check.
    if (index < 0 || index >= Count())
        return;
    mIndex = index;
    mView->SetImage(mImages[std::size_t(index)]);
    // A row set from code sends no ThumbClicked, so the caller has to update the status line and
    // the window size itself.
    const QSignalBlocker blocker(mStrip);
    mStrip->setCurrentRow(index);
}

void TSlideShow::SetStretch(bool stretch)
{
    mView->SetStretch(stretch);
}

void TSlideShow::SetBackground(const QImage& background)
{
    QPalette palette = mView->palette();
    // Without an image the button brush already in the palette is put back, so the look stays as
    // it was.
    palette.setBrush(QPalette::Button, background.isNull() ? palette.button() : QBrush(background));
    mView->setPalette(palette);
}

// --- TfmImagesPopup ---

TfmImagesPopup::TfmImagesPopup(QWidget* owner)
    : QWidget(owner, Qt::Tool)
{
    setObjectName(QStringLiteral("fmImagesPopup"));
    setWindowTitle(tr("Image"));
    setMinimumSize(150, 200);
    resize(237, 296);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    slTemplateImages = new TSlideShow(this);
    layout->addWidget(slTemplateImages, 1);
    sbMain = new QStatusBar(this);
    pnStatus = new QLabel(sbMain);
    sbMain->addWidget(pnStatus, 1);
    layout->addWidget(sbMain);

    pmImage = new QMenu(this);
    auto* modes = new QActionGroup(this);
    pmmiWinToPic = pmImage->addAction(tr("Auto-size Window to Picture"));
    pmmiPicToWin = pmImage->addAction(tr("Auto-size Picture to Window"));
    pmmiPicToWinNoStretch = pmImage->addAction(tr("Auto-size Picture to Window without stretching"));
    for (QAction* mode : {pmmiWinToPic, pmmiPicToWin, pmmiPicToWinNoStretch}) {
        mode->setCheckable(true);
        modes->addAction(mode);
    }
    pmmiWinToPic->setChecked(true);
    pmImage->addSeparator();
    pmmiSizeWindowToPic = pmImage->addAction(tr("Size Window to Picture"));
    pmmiSizeWindowToPic->setShortcut(Qt::Key_F5);
    // Added to the window too, so F5 works while the popup menu is closed.
    addAction(pmmiSizeWindowToPic);
    connect(pmmiWinToPic, &QAction::triggered, this, &TfmImagesPopup::pmmiWinToPicClick);
    connect(pmmiPicToWin, &QAction::triggered, this, &TfmImagesPopup::pmmiPicToWinClick);
    connect(pmmiPicToWinNoStretch, &QAction::triggered, this, &TfmImagesPopup::pmmiPicToWinNoStretchClick);
    connect(pmmiSizeWindowToPic, &QAction::triggered, this, &TfmImagesPopup::pmmiSizeWindowToPicClick);
    connect(slTemplateImages, &TSlideShow::ThumbClicked, this, &TfmImagesPopup::slTemplateImagesThumbClick);
    // Comes last because ApplyModes needs the slide show and the menu actions to exist.
    FormCreate();
}

TfmImagesPopup::~TfmImagesPopup()
{
    FormDestroy();
}

void TfmImagesPopup::FormCreate()
{
    TAppFonts::SetFonts(this);
    mImageList.clear();
    resize(ScaleByDPI(width()), ScaleByDPI(height()));
    // The modes hold from the first picture on, before the first show.
    if (Prefs) {
        // InitAndShow decides by this flag whether to size the window before show() leads to
        // FormShow, so reading it there alone would be too late.
        mSizePictureToWindow = Prefs->Ini().ReadBool(kSection, kSizePictureToWindow, false);
        mNoStretch = Prefs->Ini().ReadBool(kSection, kNoStretch, false);
    }
    ApplyModes();
}

void TfmImagesPopup::FormDestroy()
{
    mImageList.clear();
}

bool TfmImagesPopup::IsPopupImageFile(const QString& fileName)
{
    static const QStringList extensions = {QStringLiteral("jpg"),  QStringLiteral("png"), QStringLiteral("gif"),
                                           QStringLiteral("jpeg"), QStringLiteral("bmp"), QStringLiteral("tiff"),
                                           QStringLiteral("tif")};
    // The suffix is the part after the last dot, in lower case: cover.scan.JPG gives jpg and
    // passes, while a name without a dot gives an empty suffix and fails.
    return extensions.contains(QFileInfo(fileName).suffix().toLower());
}

QStringList TfmImagesPopup::ImagePaths() const
{
    QStringList paths;
    for (const auto& image : mImageList)
        paths << image->FilePath();
    return paths;
}

void TfmImagesPopup::InitAndShow(const QString& caption, const QStringList& fileNames,
                                 const QString& selectedFileName)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setWindowTitle(caption);
    mImageList.clear();
    mSelectedIdx = -1;
    QString failedFile;
    for (const QString& path : fileNames) {
        // An empty selection matches no path. If the selected path is usable and listed twice, the
        // later entry is the one selected.
        const bool selected = !selectedFileName.isEmpty() && path.compare(selectedFileName, Qt::CaseInsensitive) == 0;
        if (SafeFileExists(path) && IsPopupImageFile(path)) {
            // The size before the push is the index the picture will get, and files left out do
            // not count: with a.jpg, a missing b.jpg and the selected c.jpg it is 1.
            if (selected)
                mSelectedIdx = int(mImageList.size());
            mImageList.push_back(std::make_unique<TListImage>(path));
        } else if (selected) {
            failedFile = path;
        }
    }
    // The wait cursor is taken back before a message can appear.
    QApplication::restoreOverrideCursor();
    // A selected file that was listed but is unusable is reported. One that was not listed is
    // added at the end if it is usable, and one already found needs nothing more.
    if (!failedFile.isEmpty()) {
        ShowError(FormatMessageTemplate(
            LangText(QStringLiteral("strImageError"), QStringLiteral("The image %s could not be shown.")),
            {failedFile}));
    } else if (mSelectedIdx < 0 && SafeFileExists(selectedFileName) && IsPopupImageFile(selectedFileName)) {
        mSelectedIdx = int(mImageList.size());
        mImageList.push_back(std::make_unique<TListImage>(selectedFileName));
    }

    // The dark look shows its panel background behind the pictures.
    QImage background;
    if (TAppSkins::GetSkinType() == 0)
        background.load(GetExeFolder() + QStringLiteral("Assets/Filterpanel/background.jpg"));
    slTemplateImages->SetBackground(background);
    // The pictures of an earlier call go first, since the new ones must start at index 0 to match
    // mImageList.
    slTemplateImages->Clear();
    for (const auto& image : mImageList) {
        QString error;
        // A picture that fails to load is reported but keeps its place in both lists, so
        // mSelectedIdx stays right.
        if (!slTemplateImages->AddItem(image->FilePath(), error))
            ShowError(error);
    }
    const bool validIndex = mSelectedIdx >= 0 && mSelectedIdx < slTemplateImages->Count();
    // Falls back to the first picture when nothing was selected or the selected file was unusable.
    slTemplateImages->SetItemIndex(validIndex ? mSelectedIdx : 0);
    if (!mSizePictureToWindow)
        pmmiSizeWindowToPicClick();
    // Showing a hidden window runs FormShow through showEvent. A window already visible gets no
    // new show event and is only brought to the front.
    show();
    raise();
    // Done after the show, because the text is fitted to the width of the status bar.
    UpdateStatus();
}

void TfmImagesPopup::ShowError(const QString& text)
{
    ShowInfoMessage(text);
}

void TfmImagesPopup::UpdateStatus()
{
    const int index = slTemplateImages->ItemIndex();
    if (index < 0 || index >= int(mImageList.size())) {
        pnStatus->clear();
        return;
    }
    TListImage& image = *mImageList[std::size_t(index)];
    // The size comes from the list entry, which reads it from the file on first use and then keeps
    // it.
    pnStatus->setText(ImageStatusText(image.FilePath(), QSize(image.Width(), image.Height()),
                                      pnStatus->fontMetrics(), std::max(0, sbMain->width() - 24)));
}

void TfmImagesPopup::pmmiSizeWindowToPicClick()
{
    const int index = slTemplateImages->ItemIndex();
    // Stays 0 x 0 when no picture is selected, and the window is then sized from that.
    QSize picture(0, 0);
    if (index >= 0 && index < int(mImageList.size()))
        picture = QSize(mImageList[std::size_t(index)]->Width(), mImageList[std::size_t(index)]->Height());
    QScreen* current = screen() ? screen() : QGuiApplication::primaryScreen();
    const QSize area = current ? current->availableSize() : QSize(1024, 768);
    // Room the window needs beyond the picture and the status bar; the margin grows with the
    // screen's DPI.
    const int extra = slTemplateImages->ThumbnailHeight() + ScaleByDPI(kMarginPixels);
    resize(FitWindowToPicture(picture, sbMain->sizeHint().height(), area, extra));
}

void TfmImagesPopup::ApplyModes()
{
    // Stretching is off only when both flags are set. mNoStretch on its own has no effect, and the
    // menu then marks the window-to-picture mode.
    slTemplateImages->SetStretch(!(mSizePictureToWindow && mNoStretch));
    QAction* checked = !mSizePictureToWindow ? pmmiWinToPic : (mNoStretch ? pmmiPicToWinNoStretch : pmmiPicToWin);
    checked->setChecked(true);
}

void TfmImagesPopup::pmmiWinToPicClick()
{
    mSizePictureToWindow = false;
    mNoStretch = false;
    ApplyModes();
    // Applies the mode to the present picture at once instead of waiting for the next one to be
    // chosen.
    pmmiSizeWindowToPicClick();
}

void TfmImagesPopup::pmmiPicToWinClick()
{
    mSizePictureToWindow = true;
    mNoStretch = false;
    ApplyModes();
}

void TfmImagesPopup::pmmiPicToWinNoStretchClick()
{
    // Both flags are needed, since ApplyModes looks at mNoStretch only when the picture follows
    // the window.
    mSizePictureToWindow = true;
    mNoStretch = true;
    ApplyModes();
}

void TfmImagesPopup::slTemplateImagesKeyUp()
{
    // Follows a change of picture by arrow key or thumbnail. The index must be set by then, as
    // both calls read it from the slide show.
    UpdateStatus();
    if (!mSizePictureToWindow)
        pmmiSizeWindowToPicClick();
}

void TfmImagesPopup::slTemplateImagesThumbClick(int)
{
    slTemplateImagesKeyUp();
}

void TfmImagesPopup::FormShow()
{
    TFormPlacement::RestorePlacement(this, kSection);
    // Read anew for a show, so the modes last stored by FormClose replace those held in memory.
    if (Prefs) {
        mSizePictureToWindow = Prefs->Ini().ReadBool(kSection, kSizePictureToWindow, false);
        mNoStretch = Prefs->Ini().ReadBool(kSection, kNoStretch, false);
    }
    QPalette palette = slTemplateImages->Strip()->palette();
    palette.setColor(QPalette::Base, TAppSkins::GetSkinColor());
    slTemplateImages->Strip()->setPalette(palette);
    // Has to follow the reading above, or the view and the menu would keep showing the former
    // modes.
    ApplyModes();
}

void TfmImagesPopup::FormClose()
{
    // Called from closeEvent before the base class handles the event, so the placement is taken
    // while the window is still open.
    TFormPlacement::SavePlacement(this, kSection);
    if (Prefs) {
        Prefs->Ini().WriteBool(kSection, kSizePictureToWindow, mSizePictureToWindow);
        Prefs->Ini().WriteBool(kSection, kNoStretch, mNoStretch);
    }
}

void TfmImagesPopup::FormResize()
{
    UpdateStatus();
}

void TfmImagesPopup::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Restoring a minimised window sends a spontaneous event; placement and modes are left alone
    // then.
    if (!event->spontaneous())
        FormShow();
}

void TfmImagesPopup::closeEvent(QCloseEvent* event)
{
    FormClose();
    QWidget::closeEvent(event);
}

void TfmImagesPopup::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

void TfmImagesPopup::keyReleaseEvent(QKeyEvent* event)
{
    // The selection does not wrap around: with three pictures, a step from 0 to -1 or from 2 to 3
    // is refused by SetItemIndex and the picture stays.
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        slTemplateImages->SetItemIndex(slTemplateImages->ItemIndex() - 1);
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        slTemplateImages->SetItemIndex(slTemplateImages->ItemIndex() + 1);
        break;
    default:
        // Other keys go to the base class and return early, so they neither renew the status line
        // nor resize the window.
        QWidget::keyReleaseEvent(event);
        return;
    }
    // Needed here because SetItemIndex does not emit ThumbClicked, which brings the same update
    // after a click.
    slTemplateImagesKeyUp();
}

void TfmImagesPopup::contextMenuEvent(QContextMenuEvent* event)
{
    pmImage->popup(event->globalPos());
}
