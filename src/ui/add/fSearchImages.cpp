/*
 * Searches online for pictures by keyword, shows the matches as thumbnails, previews one in full
 * with optional cropping, and gives the caller the path of a temporary copy. The text box is
 * parsed into the search's keywords, the search runs, and the thumbnails load one after another,
 * the first opening a preview. Searching, previewing and confirming share mBusy, and clicks are
 * handled while they wait, so code after a wait has to check mAborted or mPreviewMatch again.
 * Thumbnail workers must be stopped before the matches are cleared. SetInputs must precede the
 * first show, which starts the work.
 */
#include "ui/add/fSearchImages.h"

#include "global/dGlobalBase.h"
#include "model/cData.h"
#include "model/cRootItem.h"
#include "online/cKVXXML.h"
#include "online/cTesselSearch.h"
#include "services/BackgroundTransfer.h"
#include "services/FileUtils.h"
#include "services/ErrorDialog.h"
#include "services/ImageUtils.h"
#include "services/Logger.h"
#include "services/MessageDialogs.h"
#include "services/cVellorPrefs.h"
#include "services/fProcess.h"
#include "platform/registry/Registry.h"
#include "storage/VipsInclude.h"
#include "storage/cImageTools.h"
#include "ui/common/cFormPlacement.h"
#include "ui/edit/fDataItemImages.h"
#include "ui/add/fAddFromAlmanexBase.h"
#include "ui/add/fDownloadPrefs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QTemporaryFile>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>
#include <glib.h>

namespace {
// Milliseconds a full picture may take, so ten seconds. One value serves all windows;
// SetFullImageTimeOut changes it for the previews started afterwards.
int gFullImageTimeOut = 10000;

// The settings section for the preview width and the ticks of the keyword boxes; FormShow and
// BuildCheckBoxes read what SaveState writes.
const QString kFormSection = QStringLiteral("fmSearchImages");

QString Text(const char* key, const char* english)
{
    return LangText(QString::fromLatin1(key), QString::fromLatin1(english));
}

QString AssetPath(const QString& name)
{
    return GetExeFolder() + QStringLiteral("Assets/") + name;
}

// Goes through a PNG in memory, which loses nothing and spares a conversion for each pixel layout.
// A libvips failure leaves as an exception, which the two loaders below catch.
QImage ToQImage(const vips::VImage& image)
{
    void* buffer = nullptr;
    size_t size = 0;
    image.write_to_buffer(".png", &buffer, &size);
    const QImage picture = QImage::fromData(static_cast<const uchar*>(buffer), int(size), "PNG");
    // The buffer was allocated by libvips with GLib, so g_free must release it. The QImage has
    // decoded its own pixels by then and does not refer to it.
    g_free(buffer);
    return picture;
}

// The file's picture, upright by its camera orientation; null when it
// cannot be read.
QImage LoadUprightPicture(const QString& fileName, QString& errorText)
{
    StartImageLibrary();
    try {
        vips::VImage image = vips::VImage::new_from_file(QFile::encodeName(fileName).constData());
        // Orientation 1 means upright already; higher values stand for a turn or a mirroring that
        // has to be undone.
        if (TExifOrientate::Orientation(image) > 1)
            TExifOrientate::ExifCorrect(image);
        // libvips reads pixels only when they are asked for, so a damaged file may fail here and
        // not on opening. The conversion must stay inside the try.
        return ToQImage(image);
    } catch (const std::exception& error) {
        errorText = QString::fromUtf8(error.what()).trimmed();
        return {};
    }
}

// A thumbnail smaller than its box both ways is enlarged (Lanczos-3) by the
// larger of the two ratios.
QImage LoadThumbPicture(const QString& fileName, const QSize& box, QString& errorText)
{
    StartImageLibrary();
    try {
        vips::VImage image = vips::VImage::new_from_file(QFile::encodeName(fileName).constData());
        const int width = image.width();
        const int height = image.height();
        // In a box of 86 by 120, a picture of 43 by 40 has the ratios 2 and 3 and grows to 129 by
        // 120; the icon is fitted into its size when drawn. One of 90 by 40 is already wider than
        // the box and stays as it is.
        if (width > 0 && height > 0 && width < box.width() && height < box.height())
            ScaleIEBitmap(&image, std::max(double(box.width()) / width, double(box.height()) / height));
        return ToQImage(image);
    } catch (const std::exception& error) {
        errorText = QString::fromUtf8(error.what()).trimmed();
        return {};
    }
}

// Lets the window take clicks (Stop, Close) while it waits for a transfer;
// a process of its own stops the transfer.
class TResponsiveWait {
public:
    // The slot is the window's pointer to the running process, through which a click on Stop finds
    // what to cancel. It is set only while this object lives, so the window must outlive it.
    explicit TResponsiveWait(QObject* owner, TProcess*& slot)
        : mProcess(owner)
        , mSlot(slot)
    {
        mProcess.SetUseProgressForm(false);
        mProcess.InitProcess();
        mSlot = &mProcess;
    }
    ~TResponsiveWait()
    {
        // Cleared before the process ends, so that no click can reach a process that is being
        // closed.
        mSlot = nullptr;
        mProcess.ExitProcess();
    }
    // A copy would leave the slot pointing at the process of another object.
    TResponsiveWait(const TResponsiveWait&) = delete;
    TResponsiveWait& operator=(const TResponsiveWait&) = delete;

private:
    // The scope below takes this process's address. Members are built in order and destroyed in
    // reverse, so the process has to be declared first.
    TProcess mProcess;
    TTransferProcessScope mScope{&mProcess};
    TProcess*& mSlot;
};
} // namespace

// --- TCropImageView ---

TCropImageView::TCropImageView(QWidget* parent)
    : QWidget(parent)
{
    // Qt paints the palette's window colour only with this switched on; paintEvent itself draws
    // nothing around the picture.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0x34, 0x34, 0x34)); // 3421236
    setPalette(palette);
    setMinimumSize(200, 200);
}

void TCropImageView::SetPicture(const QImage& picture)
{
    // The movie goes first, because paintEvent prefers a movie to the picture and a mouse press is
    // ignored while one is set.
    SetMovie(nullptr);
    mPicture = picture;
    ClearSelection();
    update();
}

void TCropImageView::SetMovie(QMovie* movie)
{
    // Otherwise frames of the replaced movie would go on repainting this view.
    if (mMovie)
        disconnect(mMovie, nullptr, this, nullptr);
    mMovie = movie;
    if (mMovie)
        connect(mMovie, &QMovie::frameChanged, this, qOverload<>(&QWidget::update));
    update();
}

void TCropImageView::SetSelection(const QRect& selection)
{
    // Selections are kept in pixels of the picture, not of the widget, so they survive a resize.
    // What lies outside the picture is cut off, and a rectangle wholly outside becomes empty.
    mSelection = selection.normalized().intersected(mPicture.rect());
    update();
    emit SelectionChanged();
}

void TCropImageView::ClearSelection()
{
    // The signal goes out only when there was a selection to lose, while the repaint happens
    // either way.
    const bool had = !mSelection.isEmpty();
    mSelection = QRect();
    update();
    if (had)
        emit SelectionChanged();
}

void TCropImageView::CropToSelection()
{
    if (mSelection.isEmpty())
        return;
    // Cuts from the picture at full resolution. The selection refers to the old picture and has to
    // be cleared after the cut.
    mPicture = mPicture.copy(mSelection);
    ClearSelection();
}

QRect TCropImageView::PictureArea() const
{
    if (mPicture.isNull())
        return {};
    // The largest centred fit, which also enlarges small pictures. A picture of 400 by 600 in a
    // view of 300 by 300 becomes 200 by 300, starting 50 from the left.
    const QSize size = mPicture.size().scaled(this->size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

QPoint TCropImageView::ToPicture(const QPoint& point) const
{
    const QRect area = PictureArea();
    if (area.isEmpty())
        return {};
    // In that example the scale is 400 / 200 = 2, so the widget point (100, 30) becomes (100, 60)
    // in the picture. Points beside the picture give coordinates outside it, which the callers
    // clip.
    const double scale = double(mPicture.width()) / area.width();
    return QPoint(int(std::lround((point.x() - area.x()) * scale)), int(std::lround((point.y() - area.y()) * scale)));
}

void TCropImageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // A valid movie is drawn centred at its own size and hides the picture; an invalid one falls
    // through to the picture.
    if (mMovie && mMovie->isValid()) {
        const QPixmap frame = mMovie->currentPixmap();
        painter.drawPixmap((width() - frame.width()) / 2, (height() - frame.height()) / 2, frame);
        return;
    }
    const QRect area = PictureArea();
    if (area.isEmpty())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(area, mPicture);
    if (!mSelection.isEmpty()) {
        // The reverse of the scale in ToPicture, taking the selection from picture pixels back to
        // the widget.
        const double scale = double(area.width()) / mPicture.width();
        const QRect shown(area.x() + int(mSelection.x() * scale), area.y() + int(mSelection.y() * scale),
                          int(mSelection.width() * scale), int(mSelection.height() * scale));
        painter.setPen(QPen(Qt::white, 1, Qt::DashLine));
        painter.drawRect(shown);
    }
}

void TCropImageView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || mPicture.isNull() || mMovie)
        return;
    mDragging = true;
    mDragStart = ToPicture(event->position().toPoint());
    setCursor(Qt::CrossCursor);
    emit SelectionChanging();
}

void TCropImageView::mouseMoveEvent(QMouseEvent* event)
{
    if (!mDragging)
        return;
    // normalized lets the drag go up or to the left of its start. No signal is sent while
    // dragging, so the buttons follow only on release.
    mSelection = QRect(mDragStart, ToPicture(event->position().toPoint())).normalized().intersected(mPicture.rect());
    update();
}

void TCropImageView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!mDragging)
        return;
    // Takes in the release point by the same rule as a move, since no move event need have come
    // for it.
    mouseMoveEvent(event);
    mDragging = false;
    unsetCursor();
    // A rectangle made from one point twice is 1 by 1, so a plain click ends here and counts as no
    // selection. The signal still goes out, because the click may have replaced an earlier
    // selection.
    if (mSelection.width() < 2 || mSelection.height() < 2)
        mSelection = QRect();
    emit SelectionChanged();
}

void TCropImageView::mouseDoubleClickEvent(QMouseEvent*)
{
    emit DoubleClicked();
}

// --- TfmSearchImages ---

void TfmSearchImages::SetFullImageTimeOut(int milliseconds)
{
    gFullImageTimeOut = milliseconds;
}

TfmSearchImages::TfmSearchImages(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("fmSearchImages"));
    FormCreate();
}

TfmSearchImages::~TfmSearchImages()
{
    // Hiding moves the focus, which would read the keyword text of a search
    // that is gone.
    disconnect(edKeywords, nullptr, this, nullptr);
    // The workers go before the matches they download for.
    StopThreads();
    mImageSearch.reset();
}

std::unique_ptr<TfmSearchImages> TfmSearchImages::CreateInstance(QWidget* owner)
{
    return std::make_unique<TfmSearchImages>(owner);
}

void TfmSearchImages::FormCreate()
{
    setWindowTitle(Text("strSearchImagesCaption", "Search Images"));
    setMinimumSize(750, 600);
    mImageSearch = std::make_unique<TImageSearch>(
        [this](const QString& text, bool error, int code) { StatusCallback(text, error, code); });
    // The search reports through StatusCallback, which passes on errors only; this window supplies
    // the ordinary progress texts itself.
    mImageSearch->SetReportContext(this);

    auto* layout = new QVBoxLayout(this);
    auto* toolBar = new QToolBar(this);
    cmdCheckConnection = toolBar->addAction(Text("strCheckConnection", "Check Connection"));
    cmdSettings = toolBar->addAction(Text("strChangeSettings", "Change Settings"));
    cmdHelp = toolBar->addAction(Text("strHelp", "Help"));
    cmdClose = toolBar->addAction(Text("strClose", "Close"));
    layout->addWidget(toolBar);

    mSplitter = new QSplitter(Qt::Horizontal, this);
    auto* left = new QWidget(mSplitter);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    pnSearchTop = new QWidget(left);
    auto* topLayout = new QVBoxLayout(pnSearchTop);
    topLayout->setContentsMargins(0, 0, 0, 0);
    auto* searchRow = new QHBoxLayout();
    edKeywords = new QLineEdit(pnSearchTop);
    QFont font = edKeywords->font();
    font.setPixelSize(16);
    edKeywords->setFont(font);
    btSearch = new QPushButton(pnSearchTop);
    // An auto-default button would also answer Return in the dialog. Return in the keyword box has
    // its own connection below, and a second press would mean Stop.
    btSearch->setAutoDefault(false);
    searchRow->addWidget(edKeywords, 1);
    searchRow->addWidget(btSearch);
    topLayout->addLayout(searchRow);
    pnSearchChecks = new QWidget(pnSearchTop);
    topLayout->addWidget(pnSearchChecks);
    leftLayout->addWidget(pnSearchTop);
    tnSearchImages = new QListWidget(left);
    tnSearchImages->setViewMode(QListView::IconMode);
    tnSearchImages->setResizeMode(QListView::Adjust);
    tnSearchImages->setMovement(QListView::Static);
    tnSearchImages->setSelectionMode(QAbstractItemView::SingleSelection);
    tnSearchImages->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    leftLayout->addWidget(tnSearchImages, 1);
    pnStatus = new QLabel(left);
    leftLayout->addWidget(pnStatus);
    laProvider = new QLabel(left);
    leftLayout->addWidget(laProvider);

    pnPreview = new QWidget(mSplitter);
    pnPreview->setMinimumWidth(300);
    auto* previewLayout = new QVBoxLayout(pnPreview);
    ivPreviewFull = new TCropImageView(pnPreview);
    previewLayout->addWidget(ivPreviewFull, 1);
    laCropHint = new QLabel(Text("strSelectAreaToCrop", "Select area to crop"), pnPreview);
    previewLayout->addWidget(laCropHint);
    auto* buttons = new QHBoxLayout();
    btCrop = new QPushButton(Text("strCrop", "Crop"), pnPreview);
    btCrop->setToolTip(Text("strCropToSelection", "Crop to Selection"));
    btCrop->setAutoDefault(false);
    btOk = new QPushButton(Text("strUseImage", "Use Image"), pnPreview);
    btOk->setAutoDefault(false);
    buttons->addWidget(btCrop);
    buttons->addStretch(1);
    buttons->addWidget(btOk);
    previewLayout->addLayout(buttons);
    mSplitter->addWidget(left);
    mSplitter->addWidget(pnPreview);
    // Extra width goes to the thumbnails on the left, so the preview tends to keep the width the
    // user gave it.
    mSplitter->setStretchFactor(0, 1);
    layout->addWidget(mSplitter, 1);

    tiFullImage = new QTimer(this);
    // One shot for each preview: ShowPreview starts it before the download and stops it
    // afterwards.
    tiFullImage->setSingleShot(true);
    mLoadingMovie = new QMovie(this);

    connect(btSearch, &QPushButton::clicked, this, [this] { btSearchClick(); });
    // While busy the search button means Stop, so Return must not be passed on as a click then.
    connect(edKeywords, &QLineEdit::returnPressed, this, [this] {
        if (!mBusy)
            btSearchClick();
    });
    // Also fires when the focus leaves. Text already read is skipped, because reading it again
    // could set mUserEdited after a search has used that mark up.
    connect(edKeywords, &QLineEdit::editingFinished, this, [this] {
        if (!mBusy && edKeywords->text() != mEditText)
            ReadKeywordText();
    });
    connect(btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
    connect(btCrop, &QPushButton::clicked, this, [this] { btCropClick(); });
    connect(tnSearchImages, &QListWidget::itemClicked, this, [this] { tnSearchImagesClick(); });
    // Acts through the button and only when it is enabled, so a double click cannot confirm a
    // picture that is still loading or failed.
    connect(tnSearchImages, &QListWidget::itemDoubleClicked, this, [this] {
        if (btOk->isEnabled() && !mBusy)
            btOk->click();
    });
    connect(ivPreviewFull, &TCropImageView::SelectionChanged, this, [this] { UpdateButtons(); });
    connect(ivPreviewFull, &TCropImageView::DoubleClicked, this, [this] { btCropClick(); });
    connect(tiFullImage, &QTimer::timeout, this, [this] { tiFullImageTimer(); });
    connect(cmdCheckConnection, &QAction::triggered, this, [this] { cmdCheckConnectionClick(); });
    connect(cmdSettings, &QAction::triggered, this, [this] { cmdSettingsClick(); });
    connect(cmdHelp, &QAction::triggered, this, [this] { cmdHelpClick(); });
    connect(cmdClose, &QAction::triggered, this, [this] { cmdCloseClick(); });
    pnPreview->hide();
    UpdateButtons();
}

void TfmSearchImages::SetInputs(const TKeywordList* keywords, const TImageParamList* params,
                                const TImageParamList* notificationParams, bool notify, double thumbAspectRatio,
                                bool showSearchPanel, const QString& provider)
{
    // The lists are kept as pointers, not copied, so the caller must keep them until the window is
    // gone. The keywords and both parameter lists may be null.
    mKeywords = keywords;
    mParams = params;
    mNotificationParams = notificationParams;
    mNotifyServer = notify;
    mThumbAspectRatio = thumbAspectRatio;
    mShowSearchPanel = showSearchPanel;
    mProvider = provider;
}

bool TfmSearchImages::OpenForm(QWidget* owner, const TKeywordList* keywords, const TImageParamList* params,
                               const TImageParamList* notificationParams, bool notify, const QString& caption,
                               double thumbAspectRatio, bool showSearchPanel, const QString& provider,
                               QString& picturePath, QString& pictureUrl)
{
    std::unique_ptr<TfmSearchImages> form = CreateInstance(owner);
    form->SetInputs(keywords, params, notificationParams, notify, thumbAspectRatio, showSearchPanel, provider);
    if (!caption.isEmpty())
        form->setWindowTitle(caption);
    const int result = form->exec();
    // Both strings are filled only when btOkClick succeeded. The callers below recognise a choice
    // by a path that is not empty and do not look at the return value.
    picturePath = form->mSelectedImagePath;
    pictureUrl = form->mSelectedImageUrl;
    return result != 4;
}

void TfmSearchImages::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Show events repeat, for instance after hiding; only the first may restore the layout and
    // start a search.
    if (mShown)
        return;
    mShown = true;
    // The search runs once the window is on screen.
    QTimer::singleShot(0, this, [this] { FormShow(); });
}

void TfmSearchImages::FormShow()
{
    if (Prefs && !Prefs->RegistryRoot().isEmpty())
        TFormPlacement::RestorePlacement(this, Prefs->RegistryRoot());
    if (Prefs) {
        const int previewWidth = Prefs->Ini().ReadInteger(kFormSection, QStringLiteral("PreviewWidth"), 300);
        // In a window 1000 wide with a stored preview of 300, the parts ask for 700 and 300.
        // Neither asks for less than 300, so a narrow stored value cannot squeeze the preview.
        mSplitter->setSizes({qMax(300, width() - previewWidth), qMax(300, previewWidth)});
    }
    // The given keywords go in first so that ReadKeywordText finds their types. BuildCheckBoxes
    // must also come before it, as it writes the text that is read.
    if (mKeywords)
        mImageSearch->KeyWords() = *mKeywords;
    pnSearchTop->setVisible(mShowSearchPanel);
    laProvider->setText(mProvider);
    laProvider->setVisible(!mProvider.isEmpty());
    BuildCheckBoxes();
    ReadKeywordText();
    // Without automatic search the window only opens with the keywords filled in and waits for the
    // button.
    if (Prefs && Prefs->ImageAutoSearch()) {
        RunSearch();
        // RunSearch writes its own text only after a search that returned true. This covers one
        // that returned false without an error, and leaves a cancellation or an error message
        // alone.
        if (mImageSearch->MatchCount() == 0 && !mAborted && !mStatusError)
            SetStatus(mShowSearchPanel ? Text("strNoImagesFound", "No images found.")
                                       : Text("strNoImages", "No images available."));
        ShowThumbnails();
    }
}

void TfmSearchImages::BuildCheckBoxes()
{
    qDeleteAll(mChecks);
    mChecks.clear();
    const int n = mKeywords ? int(mKeywords->size()) : 0;
    if (n == 0)
        return;
    // Four keywords on a strip of 450 make columns 150 wide in two rows. With one or two keywords
    // the columns share the whole width; the 450 stands in while the strip is narrower.
    const int stripWidth = qMax(pnSearchChecks->width(), 450);
    const int columnWidth = int(std::ceil(double(stripWidth) / (n > 2 ? 3 : n)));
    const int rows = int(std::ceil(n / 3.0));
    const int boxHeight = QCheckBox().sizeHint().height();
    // Reckons 8 pixels a character: 150 / 8 rounds up to 19, less 2 leaves 17. A caption of 20 is
    // cut to 17 plus dots, and the tooltip keeps the whole value.
    const int maxChars = int(std::ceil(columnWidth / 8.0)) - 2;
    // OnClickCheck does nothing while the boxes are being made, since it relies on mChecks being
    // complete.
    mIgnoreEvents = true;
    for (int i = 0; i < n; ++i) {
        const TKeyword& keyword = (*mKeywords)[std::size_t(i)];
        auto* box = new QCheckBox(pnSearchChecks);
        const int column = i % 3;
        const int row = i / 3;
        box->setGeometry(2 + column * columnWidth, 3 + row * (boxHeight + 4), columnWidth - 2, boxHeight);
        QString caption = keyword.KeywordValue;
        if (caption.isEmpty()) {
            caption = Text("strNone", "(none)");
            // An empty keyword keeps a disabled box, so that box numbers, keyword indexes and the
            // stored check keys still agree.
            box->setEnabled(false);
        } else if (caption.length() > maxChars) {
            caption = caption.left(qMax(0, maxChars)) + QStringLiteral("...");
        }
        // An "&" in a title is text, not a mnemonic.
        box->setText(QString(caption).replace(QLatin1Char('&'), QStringLiteral("&&")));
        box->setToolTip(keyword.KeywordValue);
        box->setProperty("keywordIndex", i);
        // clicked comes from the user and not from setChecked, which is why the loop restoring the
        // ticks calls OnClickCheck itself.
        connect(box, &QCheckBox::clicked, this, [this, i] { OnClickCheck(i); });
        box->show();
        mChecks.push_back(box);
    }
    const int stripHeight = rows * (boxHeight + 4) + 3;
    // The boxes are placed by hand without a layout, so nothing else would reserve their height.
    pnSearchChecks->setFixedHeight(stripHeight);
    pnSearchTop->setFixedHeight(stripHeight + edKeywords->sizeHint().height() + 5);
    mIgnoreEvents = false;
    // The stored ticks build the keyword text as clicks would.
    edKeywords->clear();
    for (int i = 0; i < n; ++i) {
        const bool checked = Prefs ? Prefs->Ini().ReadBool(kFormSection, QStringLiteral("check%1").arg(i),
                                                           (*mKeywords)[std::size_t(i)].DefaultChecked)
                                   : (*mKeywords)[std::size_t(i)].DefaultChecked;
        mChecks[std::size_t(i)]->setChecked(checked);
        OnClickCheck(i);
    }
    mEditText = edKeywords->text();
}

void TfmSearchImages::OnClickCheck(int index)
{
    if (mIgnoreEvents || !mKeywords || index < 0 || index >= int(mChecks.size()))
        return;
    const QString value = (*mKeywords)[std::size_t(index)].KeywordValue;
    if (value.isEmpty())
        return;
    QString text = edKeywords->text();
    if (mChecks[std::size_t(index)]->isChecked()) {
        if (!text.contains(value)) {
            // Keeps the words in keyword order. With "Foo" and "Bar" ticked around an unticked
            // "12", the text is "Foo Bar"; ticking "12" finds "Foo" before it and inserts at 3,
            // giving "Foo 12 Bar".
            int previous = -1;
            for (int j = index - 1; j >= 0; --j)
                if (mChecks[std::size_t(j)]->isChecked()) {
                    previous = j;
                    break;
                }
            const QString before = previous >= 0 ? (*mKeywords)[std::size_t(previous)].KeywordValue : QString();
            if (!before.isEmpty()) {
                // Right after the first occurrence of the value before it.
                const qsizetype found = text.indexOf(before);
                const qsizetype at = qBound<qsizetype>(0, (found >= 0 ? found : -1) + before.length(), text.length());
                text.insert(at, QLatin1Char(' ') + value);
            } else {
                // No ticked keyword stands before this one, so it goes to the front.
                text.prepend(value + QLatin1Char(' '));
            }
        }
    } else if (text.contains(value)) {
        // The value goes together with a neighbouring blank first, so "Foo 12 Bar" becomes "Foo
        // Bar" with one blank; two would be read as an empty word. The last removal catches a
        // value that stands alone.
        text.remove(value + QLatin1Char(' '));
        text.remove(QLatin1Char(' ') + value);
        text.remove(value);
    }
    edKeywords->setText(text.trimmed());
}

QString TfmSearchImages::JoinedKeywordValues() const
{
    QStringList values;
    if (mKeywords)
        for (const TKeyword& keyword : *mKeywords)
            values << keyword.KeywordValue;
    return values.join(QLatin1Char(' '));
}

void TfmSearchImages::ReadKeywordText()
{
    const QString text = edKeywords->text().trimmed();
    // Every blank separates: two in a row give an empty word.
    const QStringList words = text.split(QLatin1Char(' '));
    // The comparison is with all keywords, ticked or not. With "Foo" and "12" given and "12"
    // unticked, "Foo" differs from "Foo 12" and counts as edited.
    mUserEdited = text != JoinedKeywordValues();
    const TKeywordList current = mImageSearch->KeyWords();
    // Ignores case and outer blanks; of several equal keywords the last one is returned. The
    // pointer leads into the list passed in, so that list must stay unchanged while the result is
    // used.
    auto find = [](const TKeywordList& list, const QString& word) -> const TKeyword* {
        const TKeyword* found = nullptr;
        for (const TKeyword& keyword : list)
            if (keyword.KeywordValue.trimmed().compare(word.trimmed(), Qt::CaseInsensitive) == 0)
                found = &keyword;
        return found;
    };
    // A word that was a keyword keeps its type, also after an earlier edit
    // had dropped it from the current list.
    auto lookUp = [&](const QString& word) {
        const TKeyword* known = find(current, word);
        return known || !mKeywords ? known : find(*mKeywords, word);
    };
    // The most words, from the first, that together are a keyword's value:
    // a title of several words stays one keyword.
    auto longestKnown = [&](qsizetype first, const TKeyword*& known) {
        // Tries the longest run first. For "Foo Bar 12" with the keyword "Foo Bar", three words
        // match nothing, two match, and 2 is returned, so reading goes on at "12". Runs holding an
        // empty word are passed over.
        for (qsizetype last = words.size() - 1; last > first; --last) {
            const QStringList run = words.mid(first, last - first + 1);
            if (run.contains(QString()))
                continue;
            if ((known = lookUp(run.join(QLatin1Char(' ')))))
                return last - first + 1;
        }
        known = lookUp(words.at(first));
        return qsizetype(1);
    };
    TKeywordList keywords;
    for (qsizetype i = 0; i < words.size();) {
        const TKeyword* known = nullptr;
        const qsizetype taken = longestKnown(i, known);
        if (known) {
            // The keyword's own spelling is used, not the typed one, so a difference in case does
            // not reach the search.
            keywords.push_back({known->KeywordType, known->KeywordValue, true});
        } else {
            // An unknown word is sent under the general type, by itself, and marks the text as
            // edited by the user.
            keywords.push_back({QStringLiteral("string"), words.at(i), true});
            mUserEdited = true;
        }
        i += taken;
    }
    mImageSearch->KeyWords() = std::move(keywords);
    // Stored untrimmed, as the handlers compare it with the raw text of the box.
    mEditText = edKeywords->text();
}

void TfmSearchImages::RunSearch()
{
    pnPreview->hide();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    mBusy = true;
    // Reset here and not when stopping, so that after a stop the mark holds until the next search
    // and keeps late thumbnails from continuing the chain.
    mAborted = false;
    UpdateButtons();
    tnSearchImages->clearSelection();
    // The workers hold pointers to the matches, so they must have ended before ClearAndFree below.
    StopThreads();
    tnSearchImages->clear();
    // A preview pointer kept past ClearAndFree would refer to a match that is gone. ShowPreview
    // also compares this pointer after its wait to notice that it was overtaken.
    mPreviewMatch = nullptr;
    mImageSearch->ClearAndFree();
    mImageSearch->Params().clear();
    if (mParams)
        mImageSearch->Params() = *mParams;
    // The mark is used up by one search: repeating it with the same text sends no "useredit".
    if (mUserEdited) {
        mImageSearch->Params().push_back({QStringLiteral("useredit"), QStringLiteral("1")});
        mUserEdited = false;
    }
    SetStatus(Text("strSearching", "Searching..."));
    bool found = false;
    {
        // The inner block ends the wait as soon as the search returns, so mRunningProcess is null
        // again before the window is updated.
        TResponsiveWait wait(this, mRunningProcess);
        found = mImageSearch->SearchOnline(true);
    }
    // Takes away the searching text but leaves an error that was reported during the search.
    if (!mStatusError)
        SetStatus(QString());
    if (!mAborted && found && mImageSearch->MatchCount() == 0)
        SetStatus(Text("strNoImagesFound", "No images found."));
    mBusy = false;
    // Must follow the clearing of mBusy: only when idle does UpdateButtons offer Search again and,
    // after a stop, write the cancelled text.
    UpdateButtons();
    QApplication::restoreOverrideCursor();
}

void TfmSearchImages::ShowThumbnails()
{
    const double r = mThumbAspectRatio;
    // A ratio of 1.4 gives 120 / 1.4, rounded to 86, so the box is 86 by 120. A ratio of 0 would
    // divide by zero and gives a square of 120 instead.
    if (r > 1)
        mThumbBox = QSize(int(std::lround(120 / r)), 120);
    else
        mThumbBox = QSize(120, r != 0 ? int(std::lround(120 / r)) : 120);
    tnSearchImages->setIconSize(mThumbBox);
    // The cell is 16 wider and 40 higher than the picture, which leaves room for the description
    // under it.
    tnSearchImages->setGridSize(mThumbBox + QSize(16, 40));
    tnSearchImages->clear();
    // Only the first thumbnail is started here; each ThumbLoaded starts the next.
    if (mImageSearch->Searched() && mImageSearch->MatchCount() > 0)
        LoadThumb(0);
}

void TfmSearchImages::LoadThumb(int index)
{
    TImageMatch* match = mImageSearch->getMatch(index);
    if (!match)
        return;
    // Each thread object stays in the list until StopThreads has waited for it, even when its work
    // is long done.
    mThreadCleanUp.push_back(std::make_unique<TThumbLoadThread>(
        match, index, [this](TImageMatch* loaded, int i) { ThumbLoaded(loaded, i); }, this));
}

void TfmSearchImages::ThumbLoaded(TImageMatch* match, int index)
{
    // A stop ends the chain here: no item is added and no further thread is started.
    if (mAborted)
        return;
    try {
        auto* item = new QListWidgetItem(match->Description());
        // The item carries the index of its match, which SelectedMatch reads, so the lookup does
        // not depend on the row.
        item->setData(Qt::UserRole, index);
        item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
        const QString file = match->KnownThumbFile();
        if (!file.isEmpty()) {
            QString errorText;
            const QImage picture = LoadThumbPicture(file, mThumbBox, errorText);
            if (picture.isNull())
                SetStatus(FormatMessageTemplate(Text("IDS_146", "Error occurred: %s"), {errorText}), true);
            else
                item->setIcon(QIcon(QPixmap::fromImage(picture)));
        }
        tnSearchImages->insertItem(qMin(index, tnSearchImages->count()), item);
        // The first thumbnail opens its preview unless the user was quicker. ShowPreview returns
        // only after the download, so the second thumbnail waits for it and mAborted has to be
        // tested again below.
        if (index == 0 && tnSearchImages->selectedItems().isEmpty()) {
            item->setSelected(true);
            tnSearchImages->setCurrentItem(item);
            ShowPreview(match);
        }
    } catch (...) {
        // A picture that cannot be shown does not stop the others.
    }
    if (!mAborted && index + 1 < mImageSearch->MatchCount())
        LoadThumb(index + 1);
}

TImageMatch* TfmSearchImages::SelectedMatch() const
{
    const QList<QListWidgetItem*> selected = tnSearchImages->selectedItems();
    if (selected.isEmpty())
        return nullptr;
    return mImageSearch->getMatch(selected.first()->data(Qt::UserRole).toInt());
}

void TfmSearchImages::tnSearchImagesClick()
{
    if (mBusy)
        return;
    if (TImageMatch* match = SelectedMatch())
        ShowPreview(match);
}

void TfmSearchImages::ShowPreview(TImageMatch* match)
{
    if (mBusy || !match)
        return;
    // Set before anything waits, so that clicks on other thumbnails are ignored and the search
    // button acts as Stop.
    mBusy = true;
    mPreviewMatch = match;
    pnPreview->show();
    mErrorPreview = false;
    mTimedOut = false;
    UpdateButtons();
    mLoadingMovie->stop();
    mLoadingMovie->setFileName(AssetPath(QStringLiteral("searchimages-loading.gif")));
    mLoadingMovie->setCacheMode(QMovie::CacheAll);
    ivPreviewFull->SetMovie(mLoadingMovie);
    mLoadingMovie->start();
    // Started before the wait, during which the timer's event is handled and can cancel the
    // download.
    tiFullImage->start(gFullImageTimeOut);
    SetStatus(Text("strDownloadingImage", "Downloading image..."));
    // An earlier timeout or Stop may have cancelled this match; picking it again has to be a fresh
    // attempt.
    match->ResetCancel();
    QString file;
    {
        TResponsiveWait wait(this, mRunningProcess);
        file = match->FullFile();
    }
    tiFullImage->stop();
    mLoadingMovie->stop();
    // The window may have been closed or searched again meanwhile.
    if (mPreviewMatch != match) {
        mBusy = false;
        UpdateButtons();
        return;
    }
    if (file.isEmpty()) {
        // The placeholder is a loadable picture, so only this mark keeps the Use Image button
        // disabled for it.
        mErrorPreview = true;
        file = AssetPath(QStringLiteral("placeholder_large_txt_image_not_found-one.png"));
    }
    QString errorText;
    const QImage picture = LoadUprightPicture(file, errorText);
    ivPreviewFull->SetPicture(picture);
    // The crop area belongs to the picture shown before and must not be reported for the new one.
    mCropRect = QRect();
    if (picture.isNull()) {
        mErrorPreview = true;
        SetStatus(FormatMessageTemplate(Text("IDS_146", "Error occurred: %s"), {errorText}), true);
    } else if (!mTimedOut && !mErrorPreview) {
        // Cleared only after success, so that the timeout or error text stays readable.
        SetStatus(QString());
    }
    mBusy = false;
    UpdateButtons();
}

void TfmSearchImages::tiFullImageTimer()
{
    tiFullImage->stop();
    // Runs inside the wait of ShowPreview, whose call to FullFile is still open. Cancelling makes
    // that call give up, and the rest of ShowPreview then deals with the result.
    if (mPreviewMatch)
        mPreviewMatch->Cancel();
    mTimedOut = true;
    // Stays set even if a file arrives after all, so a picture that came too late is shown at most
    // and cannot be used.
    mErrorPreview = true;
    mBusy = false;
    SetStatus(Text("strTimedOut", "The picture did not arrive in time."), true);
    UpdateButtons();
}

void TfmSearchImages::StopThreads()
{
    for (auto& thread : mThreadCleanUp) {
        if (!thread->Aborted())
            thread->Abort();
        // Blocks until the worker has returned. Only then may its object and the match it used be
        // destroyed.
        thread->wait();
    }
    mThreadCleanUp.clear();
}

void TfmSearchImages::btSearchClick()
{
    // While busy the button means Stop. The search or preview is still waiting further up the call
    // stack, so this only asks it to end and leaves mBusy for that call to clear.
    if (mBusy) {
        mImageSearch->CancelSearch();
        if (mRunningProcess)
            mRunningProcess->CancelProcess();
        if (TImageMatch* match = mPreviewMatch)
            match->Cancel();
        mAborted = true;
        tnSearchImages->clearSelection();
        StopThreads();
        UpdateButtons();
        return;
    }
    tnSearchImages->clearSelection();
    StopThreads();
    // Text changed while the window was busy was passed over by the box's own handler, so it is
    // read here before the search.
    if (edKeywords->text() != mEditText)
        ReadKeywordText();
    RunSearch();
    ShowThumbnails();
}

void TfmSearchImages::UpdateButtons()
{
    btSearch->setText(mBusy ? Text("strStopSearch", "Stop") : Text("strStartSearch", "Search"));
    // Usable means idle, loaded without error or timeout, and still holding a picture. A new
    // search clears mPreviewMatch and so disables the button.
    btOk->setEnabled(!mBusy && !mErrorPreview && mPreviewMatch && !ivPreviewFull->Picture().isNull());
    btCrop->setEnabled(ivPreviewFull->HasSelection());
    if (mAborted && !mBusy)
        SetStatus(Text("strCancelled", "Cancelled"));
}

void TfmSearchImages::btCropClick()
{
    if (!ivPreviewFull->HasSelection())
        return;
    // Read before the crop, because CropToSelection clears the selection.
    const QRect selection = ivPreviewFull->Selection();
    mCropRect = selection;
    ivPreviewFull->CropToSelection();
    UpdateButtons();
}

void TfmSearchImages::btOkClick()
{
    if (mBusy)
        return;
    // A selection that was drawn but not applied would otherwise be lost without a word; refusing
    // uses the whole picture shown.
    if (ivPreviewFull->HasSelection()
        && AskYesNo(Text("strCropArea", "Crop the picture to the selected area first?")) == mrYes)
        btCropClick();
    TImageMatch* match = mPreviewMatch;
    const QString full = match ? match->KnownFullFile() : QString();
    if (full.isEmpty())
        return;
    mBusy = true;
    const bool jpeg = full.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive)
        || full.endsWith(QLatin1String(".jpeg"), Qt::CaseInsensitive);
    // The picture as shown, upright and perhaps cropped, replaces the download, because the
    // download is what gets copied below. JPEG is written at quality 100 to lose little; -1 leaves
    // other formats at Qt's default. A failure is only logged and the copy is still tried.
    if (!ivPreviewFull->Picture().save(full, nullptr, jpeg ? 100 : -1))
        LogMessage(QStringLiteral("The chosen picture could not be saved over its download"), false, kLogError,
                   CurrentLogLevel());
    if (mNotifyServer) {
        TImageParamList params = mNotificationParams ? *mNotificationParams : TImageParamList();
        if (mNotificationParams) {
            params.push_back({QStringLiteral("imageurl"), match->FullUrl()});
            // Left, top, right and bottom, the right and bottom edges
            // outside the area; all 0 when not cropped.
            const QRect& crop = mCropRect;
            // A crop at 10, 20 of 100 by 50 is sent as "10, 20, 110, 70". QRect's own right and
            // bottom would give 109 and 69, so the edges are added up here.
            params.push_back({QStringLiteral("croparea"), QStringLiteral("%1, %2, %3, %4")
                                                              .arg(crop.left())
                                                              .arg(crop.top())
                                                              .arg(crop.isNull() ? 0 : crop.left() + crop.width())
                                                              .arg(crop.isNull() ? 0 : crop.top() + crop.height())});
        }
        TResponsiveWait wait(this, mRunningProcess);
        mImageSearch->NotifyServer(tnSearchImages->currentRow(), params);
    }
    // The copy keeps the download's suffix, so its format can still be told from the name.
    const QString result = NewTempImageFile(QLatin1Char('.') + QFileInfo(full).suffix());
    // QFile::copy refuses to overwrite, so a file already standing under the new name has to go
    // first.
    QFile::remove(result);
    if (result.isEmpty() || !QFile::copy(full, result)) {
        ShowErrorDialog(QStringLiteral("cannot copy <%1> to <%2>. %3").arg(full, result, QString()));
        // The window stays open with nothing chosen, and the user can try again or take another
        // picture.
        mBusy = false;
        return;
    }
    mSelectedImagePath = result;
    mSelectedImageUrl = match->FullUrl();
    mBusy = false;
    // Must come before done, which hides the window: the preview width is stored only while the
    // preview is visible. reject, which saves too, is not called on this path.
    SaveState();
    done(1);
}

void TfmSearchImages::cmdCheckConnectionClick()
{
    if (!dmGlobal)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString message;
    dmGlobal->CheckConnection(message, this);
    // The normal cursor is back before the message opens, so the user does not face a wait cursor
    // over it.
    QApplication::restoreOverrideCursor();
    if (!message.isEmpty())
        ShowInfoMessage(message);
}

void TfmSearchImages::cmdSettingsClick()
{
    // The rules that say which pictures an add or update takes.
    TfmDownloadPrefs::OpenForm(this, true, true);
}

void TfmSearchImages::cmdHelpClick()
{
    if (dmGlobal)
        dmGlobal->ShowHelpTopic(QStringLiteral("find-cover"), QString());
}

void TfmSearchImages::cmdCloseClick()
{
    reject();
}

void TfmSearchImages::reject()
{
    // A running search or preview stops first; the window closes when it
    // has returned.
    if (mBusy) {
        btSearchClick();
        // The retry comes from the event loop, which lets the waiting call unwind. If that call is
        // still busy by then, the stop is asked for again.
        QTimer::singleShot(0, this, [this] { reject(); });
        return;
    }
    SaveState();
    QDialog::reject();
}

void TfmSearchImages::closeEvent(QCloseEvent* event)
{
    if (mBusy) {
        // Accepting the event would hide the window while a search or preview is still running in
        // it.
        event->ignore();
        reject();
        return;
    }
    // For a visible dialog Qt's handler calls reject, so closing by the title bar saves the state
    // as well.
    QDialog::closeEvent(event);
}

void TfmSearchImages::SaveState()
{
    if (!Prefs)
        return;
    if (!Prefs->RegistryRoot().isEmpty())
        TFormPlacement::SavePlacement(this, Prefs->RegistryRoot());
    // A hidden preview has no width the user chose, so the stored one is kept.
    if (pnPreview->isVisible())
        Prefs->Ini().WriteInteger(kFormSection, QStringLiteral("PreviewWidth"), pnPreview->width());
    // Stored by position and not by keyword, so the ticks carry over to the next window whatever
    // its keywords are.
    for (std::size_t i = 0; i < mChecks.size(); ++i)
        Prefs->Ini().WriteBool(kFormSection, QStringLiteral("check%1").arg(i), mChecks[i]->isChecked());
}

QString TfmSearchImages::StatusText() const
{
    return pnStatus->text();
}

void TfmSearchImages::SetStatus(const QString& text, bool error, int code)
{
    // An error without text does not count as one, so it neither colours the line nor stops
    // RunSearch from clearing it.
    mStatusError = error && !text.isEmpty();
    pnStatus->setStyleSheet(mStatusError ? QStringLiteral("color: red;") : QString());
    pnStatus->setText(error ? TKVXXML::GetTesselErrorMessage(text, code) : text);
    if (error)
        TKVXXML::TesselErrorMessage(this, text, code);
    // Shows the text before the caller goes on to work that may block. User input is held back, so
    // no click can start something in the middle of the caller.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfmSearchImages::StatusCallback(const QString& text, bool error, int code)
{
    if (error)
        SetStatus(text, true, code);
}

// --- Openers ---

void InstallImageSearchWindow()
{
    // The image editor gets only the path; an empty one means nothing was chosen, and the address
    // is dropped.
    EditImageServices().SearchImages = [](QWidget* owner, const TImageSearchRequest& request) {
        QString path;
        QString url;
        TfmSearchImages::OpenForm(owner, request.keywords, request.searchParams, request.notificationParams,
                                  request.notify, request.caption, request.aspectRatio, request.showKeywordArea,
                                  request.poweredBy, path, url);
        return path;
    };
    // The add screen's "find another cover" of a result.
    TfmAddFromAlmanexBase::SetCoverSearchDialog([](QWidget* owner, TTesselMatch& match, QString& file, QString& url) {
        // Success is judged by the path alone, as an address without a file is of no use here.
        file = SearchCoverForMatch(owner, match, url);
        return !file.isEmpty();
    });
}

QString SearchCoverForMatch(QWidget* owner, const TTesselMatch& match, QString& pictureUrl)
{
    // The window keeps pointers to these three lists. That holds because OpenForm returns only
    // after the window has closed and been destroyed.
    TKeywordList keywords;
    TImageParamList params;
    TImageParamList notificationParams;
    match.getKeywords(keywords);
    match.getImageSearchParams(params);
    match.getNotificationParams(notificationParams);
    QString path;
    TfmSearchImages::OpenForm(owner, &keywords, &params, &notificationParams, true,
                              Text("strFindCoverTitle", "Find Cover"), 1.4, true, QString(), path, pictureUrl);
    return path;
}
