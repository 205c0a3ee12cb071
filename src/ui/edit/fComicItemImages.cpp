// The comic screen's Covers tab: the four image kinds and the commands that
// fill them (browse, clear, scan, online search, drop, copy, edit), the
// custom-cover flag, the image search hooks, and the custom slab label's
// picture.
#include "ui/edit/fComic.h"

#include "comic/ComicFieldIDs.h"
#include "storage/cBookItemMetaInfo.h"
#include "comic/cComic.h"
#include "comic/cComicRoot.h"
#include "model/ImageSearchParams.h"
#include "model/cKVXCustomLabel.h"
#include "platform/http/HttpClient.h"
#include "services/FileUtils.h"
#include "services/ImageFileNames.h"
#include "services/ImageUtils.h"
#include "services/cVellorPrefs.h"
#include "ui/common/DialogUtils.h"
#include "ui/edit/fComicPages.h"
#include "ui/edit/fComicSection.h"
#include "ui/edit/fDataItemCoverPanel.h"
#include "ui/edit/fURLItem.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QThreadPool>
#include <QTreeWidget>

using namespace BookFieldID;
using namespace ComicFieldID;

namespace {

// Indexed by the Covers tab's position, 0 to 3. ShowCurrentImageTab keeps its list of file members
// in the same order, and the search functions test for 2 (preview art) and 3 (backdrop), so a
// change of order must be made in each place.
constexpr int kImageTabFieldIDs[] = {dfCoverFront, dfCoverBack, dfPreviewArt, dfBackDrop};

// The picture of a custom label: an address is downloaded with the
// worker's own client, a local path read. Runs on a worker thread.
QImage LoadLabelPicture(const QString& address)
{
    // Stays empty when the download brings nothing or the file cannot be opened. Data that is no
    // picture also ends as a null image, so the caller has one failure case to handle.
    QByteArray bytes;
    if (IsURL(address)) {
        THttpClient client;
        bytes = DownloadImageData(client, address);
    } else {
        QFile file(address);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
    }
    return bytes.isEmpty() ? QImage() : QImage::fromData(bytes);
}

} // namespace

// --- The page's image controls ---

void TComicCoversPage::BuildImageCommands()
{
    auto* layout = qobject_cast<QVBoxLayout*>(this->layout());
    // The position is taken before the picture is removed, so that the panel wrapping it can go
    // into the same place. With -1 the panel is appended at the end instead.
    const int pictureRow = layout ? layout->indexOf(imCover) : -1;
    if (layout && pictureRow >= 0)
        layout->removeWidget(imCover);
    pnCover = new TCoverPanel(imCover, this);
    pnCoverSize = NamedWidget(new QLabel(this), "pnCoverSize");
    btAcquire = NamedWidget(new QPushButton(QStringLiteral("Acquire"), this), "btAcquire");
    btSearchCover = NamedWidget(new QPushButton(QStringLiteral("Find Online"), this), "btSearchCover");
    if (layout) {
        layout->insertWidget(pictureRow >= 0 ? pictureRow : layout->count(), pnCover, 1);
        auto* row = new QHBoxLayout;
        row->addWidget(pnCoverSize, 1);
        row->addWidget(btAcquire);
        row->addWidget(btSearchCover);
        // Looked up after the panel is inserted, which puts the size text and the buttons directly
        // below it.
        layout->insertLayout(layout->indexOf(pnCover) + 1, row);
    }
}

// --- The screen's commands ---

void TfmComic::BuildImageCommands()
{
    // The page's own BuildImageCommands must have run before this, because its buttons and cover
    // panel are connected here.
    TComicCoversPage& page = *mCoversPage;
    const TCoverCommands commands = MakeCoverCommands(this);
    cmdCopyCover = commands.copy;
    cmdEditCover = commands.edit;
    cmdClearCover = commands.clear;
    cmdScannerSettings = commands.scannerSettings;
    miLinkCover = commands.linkDrop;
    miCopyCover = commands.copyDrop;
    pmCovers = commands.menu;
    pmCoverDrop = commands.dropMenu;
    cmdAddTPBIssues = new QAction(QStringLiteral("Add TPB Issues"), this);
    cmdAddTPBIssues->setObjectName(QStringLiteral("cmdAddTPBIssues"));
    lvSections->addAction(cmdAddTPBIssues);
    if (auto* bar = tsSection->findChild<QWidget*>(QStringLiteral("barSections")))
        bar->addAction(cmdAddTPBIssues);

    // Redrawing starts in the page and comes back to the screen through this hook, so the page's
    // file, kind letter and custom-cover box are set by the time the picture is drawn.
    page.mDrawPicture = [this] { ShowCurrentImageTab(); };
    // The page's own tab handler draws through the hook above.
    connect(page.btAcquire, &QPushButton::clicked, this, &TfmComic::btAcquireClick);
    connect(page.btSearchCover, &QPushButton::clicked, this, &TfmComic::btSearchCoverClick);
    connect(cmdCopyCover, &QAction::triggered, this, &TfmComic::cmdCopyCoverClick);
    connect(cmdEditCover, &QAction::triggered, this, &TfmComic::cmdEditCoverClick);
    connect(cmdClearCover, &QAction::triggered, this, &TfmComic::btClearCoverClick);
    connect(cmdScannerSettings, &QAction::triggered, this, &TfmComic::cmdScannerSettingsClick);
    connect(miLinkCover, &QAction::triggered, this, &TfmComic::miLinkCoverClick);
    connect(miCopyCover, &QAction::triggered, this, &TfmComic::miCopyCoverClick);
    connect(cmdAddTPBIssues, &QAction::triggered, this, &TfmComic::cmdAddTPBIssuesClick);
    connect(page.pnCover, &TCoverPanel::dropped, this, &TfmComic::CoverDropped);
    // The point comes in the panel's coordinates, while popup() expects global ones.
    connect(page.pnCover, &TCoverPanel::menuRequested, this,
            [this](const QPoint& point) { pmCovers->popup(mCoversPage->pnCover->mapToGlobal(point)); });
    // Repaints the panel when the Covers tab comes to the front, except while events are being
    // ignored.
    connect(pcMain, &QTabWidget::currentChanged, this, [this] {
        if (pcMain->currentWidget() == tsCovers && !mIgnoreEvents)
            mCoversPage->pnCover->update();
    });
    BuildCustomLabelPicture();
}

// Bundles the controls that the shared cover functions work on. The hint is null as long as the
// page has no cover panel.
TCoverView TfmComic::CoverView() const
{
    TComicCoversPage& page = *mCoversPage;
    return {page.imCover, page.edCoverFile, page.pnCoverSize, page.pnCover ? page.pnCover->Hint() : nullptr};
}

// Goes through the page, not straight to the screen's function of the same name, which would draw
// with the file of the tab just left.
void TfmComic::tcCoversChange()
{
    mCoversPage->ShowCurrentImageTab();
}

void TfmComic::ShowCurrentImageTab()
{
    TComicCoversPage& page = *mCoversPage;
    // Kept before the field changes, since the check box to hide belongs to the tab shown until
    // now.
    const int previousField = mCurrentCoverFieldID;
    const int index = page.tcCovers->currentIndex();
    mCurrentCoverFieldID = index >= 0 && index < 4 ? kImageTabFieldIDs[index] : dfCoverFront;
    // The page has set the file, the kind letter and the custom-cover box.
    // In batch edit only the shown image field has its check box.
    if (IsBatchEdit()) {
        // Hiding comes before showing: when the same tab is redrawn, both names match one box, and
        // this order leaves it visible.
        if (auto* old = findChild<QWidget*>(QStringLiteral("emptycheck_%1").arg(previousField)))
            old->setVisible(false);
        if (auto* now = findChild<QWidget*>(QStringLiteral("emptycheck_%1").arg(mCurrentCoverFieldID)))
            now->setVisible(true);
    }
    // A working copy, because UpdatePics can put another file name into it; comparing it with the
    // page's name afterwards reveals that.
    QString file = page.mCurrentCover;
    UpdatePics(CoverView(), mItem, page.mPostfix, file);
    if (file != page.mCurrentCover) {
        // A WebP file was replaced by its JPEG copy: the tab keeps the copy.
        QString* fields[] = {&page.mCoverFront, &page.mCoverBack, &page.mPreviewArt, &page.mBackDrop};
        // Without this the tab's own member would keep the old name, and switching away and back
        // would bring that one up again.
        if (index >= 0 && index < 4)
            *fields[index] = file;
        page.mCurrentCover = file;
    }
    UpdateInterface();
}

// The common end of the commands that change the picture: the page takes the new name for its
// current tab, then the commands are updated. An empty name clears the tab.
void TfmComic::SetCurrentImageFile(const QString& file)
{
    mCoversPage->SetCurrentImageFile(file);
    UpdateInterface();
}

// Only the name is cleared here; this handler deletes no file.
void TfmComic::btClearCoverClick()
{
    SetCurrentImageFile(QString());
}

void TfmComic::btAcquireClick()
{
    TComicCoversPage& page = *mCoversPage;
    // Disabled while the picture is being acquired, so that a second click cannot start another
    // run on top of it.
    page.btAcquire->setEnabled(false);
    ShowAcquirePlaceHolder(CoverView());
    QString file = page.mCurrentCover;
    // AcquireImage works on a copy of the name. If it reports no success, the tab is redrawn with
    // its old picture, which replaces the placeholder put up above.
    if (AcquireImage(CoverView(), mItem, page.mPostfix, file))
        SetCurrentImageFile(file);
    else
        ShowCurrentImageTab();
    page.btAcquire->setEnabled(true);
    UpdateInterface();
}

void TfmComic::btSearchCoverClick()
{
    TComicCoversPage& page = *mCoversPage;
    const int tab = page.tcCovers->currentIndex();
    // The front and back cover tabs, 0 and 1, keep this general caption.
    QString caption = LangText(QStringLiteral("strFindImage"), QStringLiteral("Find Image Online"));
    if (tab == 2)
        caption = LangText(QStringLiteral("strFindPreviewArt"), QStringLiteral("Find Preview Art Online"));
    else if (tab == 3)
        caption = LangText(QStringLiteral("strFindBackdrop"), QStringLiteral("Find Backdrop Online"));
    // The search result goes straight into StoreFoundImage, and an empty name coming back leaves
    // the tab as it was. The second search argument is true only for the front cover.
    const QString stored = StoreFoundImage(SearchImagesOnline(caption, tab == 0), mItem, page.mPostfix);
    if (!stored.isEmpty())
        SetCurrentImageFile(stored);
}

void TfmComic::cmdCopyCoverClick()
{
    // The picture on screen serves as the test for having something to copy: with none loaded or
    // the label hidden, the clipboard is left alone.
    const QPixmap picture = mCoversPage->imCover->pixmap();
    if (picture.isNull() || !mCoversPage->imCover->isVisible())
        return;
    // The full picture, not the one scaled to the view.
    QImage full;
    const QString file = mCoversPage->mCurrentCover;
    // The lambda fills a local variable by reference and the next line reads it, so this call must
    // not return before the work is finished.
    RunOffGraphicalThread([&] { full = LoadCoverPicture(file); });
    // If the file cannot be loaded, the scaled picture on the screen is copied instead.
    QApplication::clipboard()->setImage(full.isNull() ? picture.toImage() : full);
}

void TfmComic::cmdEditCoverClick()
{
    if (!mCoversPage->mCurrentCover.isEmpty())
        EditImage(mCoversPage->mCurrentCover);
}

void TfmComic::cmdScannerSettingsClick()
{
    // The service is a function that may not be set; in that case only the interface update is
    // done.
    if (const auto& open = EditImageServices().OpenOptions)
        open(this, QStringLiteral("imageScanning"));
    UpdateInterface();
}

// The dropped file is remembered first, because the link and copy handlers take no argument and
// the prompt passes DroppedFileRef() on. When asked, the user's choice in the drop menu reaches
// the same two handlers through their actions.
void TfmComic::CoverDropped(const QString& text, const QPoint& point)
{
    SetDroppedFileRef(HandleCoverDrop(text));
    switch (GetCoverDropOption()) {
    case daCopyAndLink: miCopyCoverClick(); break;
    case daLink: miLinkCoverClick(); break;
    case daPrompt: DropImageFile(mCoversPage->pnCover, DroppedFileRef(), pmCoverDrop, point); break;
    }
}

void TfmComic::miLinkCoverClick()
{
    // A copy, so that a failed link leaves the page's file name untouched; miCopyCoverClick does
    // the same.
    QString file = mCoversPage->mCurrentCover;
    if (LinkDroppedFileTcx(CoverView(), mItem, mCoversPage->mPostfix, file))
        SetCurrentImageFile(file);
}

void TfmComic::miCopyCoverClick()
{
    QString file = mCoversPage->mCurrentCover;
    if (CopyDroppedFileTcx(CoverView(), mItem, mCoversPage->mPostfix, file))
        SetCurrentImageFile(file);
}

// --- Image search hooks ---

void TfmComic::AddImageSearchKeywords(std::vector<TKeyword>& list)
{
    // Extra words are added only for the backdrop tab.
    if (mCoversPage->tcCovers->currentIndex() != 3)
        return;
    for (const char* value : {"comic", "wallpaper"})
        list.push_back({QStringLiteral("string"), QString::fromLatin1(value), true});
}

void TfmComic::AddImageSearchParams(std::vector<TImageParam>& list)
{
    // Front and back covers add no parameter; only preview art and backdrops name their image
    // type.
    const int tab = mCoversPage->tcCovers->currentIndex();
    if (tab == 2)
        list.push_back({QStringLiteral("imagetype"), QStringLiteral("previewart")});
    else if (tab == 3)
        list.push_back({QStringLiteral("imagetype"), QStringLiteral("backdrop")});
}

// --- Dialog classes of the Contents and Links tabs ---

TDataItemFormClass TfmComic::GetSectionFormClass()
{
    return FormClass<TfmComicSection>();
}

TDataItemFormClass TfmComic::GetURLFormClass()
{
    return FormClass<TfmComicURLItem>();
}

// --- Custom slab label picture ---

void TfmComic::BuildCustomLabelPicture()
{
    QComboBox* combo = mValuePage->cbCustomLabel;
    pnCustomLabel = NamedWidget(new QLabel(mValuePage), "pnCustomLabel");
    imCustomLabel = NamedWidget(new QLabel(mValuePage), "imCustomLabel");
    // The fixed height is also the height ShowCustomLabelPicture scales to, so the row does not
    // grow with the picture.
    imCustomLabel->setFixedHeight(48);
    imCustomLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    imCustomLabel->setVisible(false);
    auto* holder = new QWidget(mValuePage);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(pnCustomLabel, 1);
    row->addWidget(imCustomLabel);
    // Looks for the form layout that holds the combo and inserts the picture row right under it.
    // getWidgetPosition sets the row to -1 in a layout without the combo, and the search goes on.
    for (QFormLayout* form : mValuePage->findChildren<QFormLayout*>()) {
        int at = -1;
        QFormLayout::ItemRole role;
        form->getWidgetPosition(combo, &at, &role);
        if (at >= 0) {
            form->insertRow(at + 1, QString(), holder);
            break;
        }
    }
    connect(combo, &QComboBox::currentIndexChanged, this, [this] {
        if (!mIgnoreEvents)
            cbCustomLabelPropertiesChange();
    });
}

// Shows the loading text, then gets the picture of the chosen label on a worker thread. Each path
// ends in ShowCustomLabelPicture, which also removes the loading text.
void TfmComic::cbCustomLabelPropertiesChange()
{
    pnCustomLabel->setText(LangText(QStringLiteral("strLoading"), QStringLiteral("Loading...")));
    imCustomLabel->setVisible(false);
    auto* label = dynamic_cast<TKVXCustomLabel*>(mValuePage->fCustomLabel.Value(false));
    const QString address = label ? label->ImageUrl() : QString();
    // Raised before the address is checked, so that choosing a label without a picture also
    // outdates a load still running. If label A starts as 1 and label B as 2, a late picture for A
    // arrives with 1 and is ignored.
    const int generation = ++mLabelGeneration;
    if (address.isEmpty()) {
        ShowCustomLabelPicture(generation, QImage());
        return;
    }
    // The picture arrives by a queued call on the graphical thread; a
    // result for a closed screen or an older choice is dropped.
    QPointer<TfmComic> guard(this);
    // The worker gets the address by value and only copies the guard. The guard is tested in the
    // queued call, on the thread that destroys the screen, so the screen cannot vanish between
    // test and use.
    QThreadPool::globalInstance()->start([guard, address, generation] {
        const QImage picture = LoadLabelPicture(address);
        QMetaObject::invokeMethod(
            qApp,
            [guard, picture, generation] {
                if (guard)
                    guard->ShowCustomLabelPicture(generation, picture);
            },
            Qt::QueuedConnection);
    });
}

void TfmComic::ShowCustomLabelPicture(int generation, const QImage& picture)
{
    // Leaves the loading text in place too, since the newer request is still to answer or has
    // already cleared it.
    if (generation != mLabelGeneration)
        return;
    if (picture.isNull()) {
        imCustomLabel->clear();
        imCustomLabel->setVisible(false);
    } else {
        // The width follows in proportion: a picture of 600 by 200 becomes 144 by 48.
        imCustomLabel->setPixmap(QPixmap::fromImage(
            picture.scaledToHeight(imCustomLabel->height(), Qt::SmoothTransformation)));
        imCustomLabel->setVisible(true);
    }
    pnCustomLabel->clear();
}

// Visibility is asked relative to the value page, so the picture is also returned while another
// tab is in front; isVisible() would be false then. A hidden or absent picture gives a null image.
QImage TfmComic::CustomLabelPicture() const
{
    const QPixmap picture = imCustomLabel ? imCustomLabel->pixmap() : QPixmap();
    return imCustomLabel && imCustomLabel->isVisibleTo(mValuePage) ? picture.toImage() : QImage();
}
