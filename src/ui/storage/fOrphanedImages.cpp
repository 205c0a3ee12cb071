/*
 * Finds image files in the configured folders that the open collection does not refer to, and lets
 * the user tick and delete them. Scan lists the files on disk and the images in the database, and
 * the comparison of the two fills mOrphanedImages. That list is the shared state: each entry holds
 * its own tick, and the tree, the thumbnails and the counters are built from it. Rows keep bare
 * pointers to the entries, so RebuildList has to run after the list changes and before the rows
 * are used again. The thumbnails are built late, when their tab is shown and mUpdateImageView is
 * set.
 */
#include "ui/storage/fOrphanedImages.h"

#include "global/dGlobalBase.h"
#include "model/cData.h"
#include "model/cRootItem.h"
#include "services/TextUtils.h"
#include "services/cVellorPrefs.h"
#include "ui/common/DialogUtils.h"
#include "ui/common/cFormPlacement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// On a tree row this role holds the pointer to the orphan; on a thumbnail entry it holds the
// image's path.
constexpr int kOrphanRole = Qt::UserRole + 1;
constexpr int kThumbSize = 120;
const QString kPlacementKey = QStringLiteral("fmOrphanedImages");

QString Text(const char* key, const char* english)
{
    return LangText(QString::fromLatin1(key), QString::fromUtf8(english));
}

// Rows sort by size on the size column, else by folder and then file name,
// each ignoring case in the locale's order.
class TOrphanRow : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override
    {
        // A row outside a tree has no sort column and compares by path.
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        // Compares the byte counts kept as data, not the displayed texts, since as text "10" would
        // come before "9".
        if (column == 1)
            return data(1, Qt::UserRole).toLongLong() < other.data(1, Qt::UserRole).toLongLong();
        const QString mine = text(0);
        const QString theirs = other.text(0);
        // Comparing folders first keeps the files of one folder together: "/a/z.jpg" comes before
        // "/a/b/c.jpg" because "/a" precedes "/a/b", while a comparison of whole paths would put
        // it after.
        const int byFolder = CompareTextLocale(QFileInfo(mine).path(), QFileInfo(theirs).path());
        if (byFolder != 0)
            return byFolder < 0;
        return CompareTextLocale(QFileInfo(mine).fileName(), QFileInfo(theirs).fileName()) < 0;
    }
};

} // namespace

TfmOrphanedImages::TfmOrphanedImages(QWidget* owner, TRootItem& root, TFolders folders)
    : QDialog(owner), mRoot(root), mFolders(std::move(folders))
{
    setObjectName(QStringLiteral("fmOrphanedImages"));
    setWindowTitle(Text("strDeleteOrphanedImages", "Delete Orphaned Images"));
    // The image fields are fetched once; each Scan collects the database's images through this
    // same list.
    mFields = mRoot.GetOrphanedImagesFields();
    BuildControls();
}

TfmOrphanedImages::~TfmOrphanedImages() = default;

// Gives the image, thumbnail and pick list folders in that order. Without preferences all three
// are empty, and Scan then walks no folder at all.
TfmOrphanedImages::TFolders TfmOrphanedImages::FoldersFromSettings()
{
    if (!Prefs)
        return {};
    return {Prefs->ImageBaseFolder(), Prefs->ThumbnailBaseFolder(), Prefs->LookupItemImagesFolder()};
}

// Returns false when no collection is open. Otherwise the result only tells how the dialog was
// closed: true for the Close button, false for Escape, whether or not files were deleted.
bool TfmOrphanedImages::OpenForm(QWidget* owner)
{
    TRootItem* root = CurrentRoot();
    if (!root)
        return false;
    TfmOrphanedImages form(owner, *root, FoldersFromSettings());
    return form.exec() == QDialog::Accepted;
}

void TfmOrphanedImages::BuildControls()
{
    auto* layout = new QVBoxLayout(this);

    auto* scanRow = new QHBoxLayout;
    cbImageTypes = new QComboBox(this);
    // The Scan button casts the chosen index straight to TOrphanedImageTypes, so these items must
    // stay in the order of that enum.
    cbImageTypes->addItems({Text("strAll", "All"), Text("strCovers", "Covers"),
                            Text("strThumbnails", "Thumbnails"), Text("strPickListImages", "Pick List Images")});
    cbImageTypes->setCurrentIndex(0);
    btScanForImages = new QPushButton(QStringLiteral("Scan for Orphaned Images"), this);
    connect(btScanForImages, &QPushButton::clicked, this, [this] {
        // The tick belonged to the list about to be replaced. Clearing it from code does not emit
        // clicked, so SelectAllClicked does not run here.
        cbSelectAll->setChecked(false);
        Scan(static_cast<TOrphanedImageTypes>(cbImageTypes->currentIndex()));
    });
    scanRow->addWidget(cbImageTypes);
    scanRow->addWidget(btScanForImages);
    scanRow->addStretch();
    layout->addLayout(scanRow);

    // The warning panel: this tool removes whatever the open collection
    // does not name, which is wrong for files another collection uses.
    const QString red = QStringLiteral("color: #c00000; font-weight: bold;");
    for (const QString& line :
         {QStringLiteral("WARNING:"), QStringLiteral("Your configured Images Folder has been scanned for orphaned images:"),
          QStringLiteral("The \"Delete Selected Images\" button will REMOVE all image files that are NOT in the "
                         "CURRENT database:"),
          QStringLiteral("Do NOT use this tool if you have MULTIPLE databases!")}) {
        auto* label = new QLabel(line, this);
        label->setStyleSheet(red);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    laFolders = new QLabel(this);
    laFolders->setWordWrap(true);
    laFolders->setStyleSheet(red);
    layout->addWidget(laFolders);

    tcImages = new QTabWidget(this);
    tlOrphanedImages = new QTreeWidget(this);
    tlOrphanedImages->setColumnCount(2);
    tlOrphanedImages->setHeaderLabels({Text("strColFullPath", "Full Path"), Text("strColFileSize", "FileSize")});
    tlOrphanedImages->setRootIsDecorated(false);
    tlOrphanedImages->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tlOrphanedImages->setSortingEnabled(true);
    tlOrphanedImages->sortByColumn(0, Qt::AscendingOrder);
    tlOrphanedImages->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // This signal comes for changes made by code as well as by the user, which is why the methods
    // that write to rows set mIgnoreEvents first.
    connect(tlOrphanedImages, &QTreeWidget::itemChanged, this, &TfmOrphanedImages::ListItemChanged);
    tnImages = new QListWidget(this);
    tnImages->setViewMode(QListView::IconMode);
    tnImages->setIconSize(QSize(kThumbSize, kThumbSize));
    tnImages->setResizeMode(QListView::Adjust);
    tnImages->setMovement(QListView::Static);
    tcImages->addTab(tlOrphanedImages, QStringLiteral("List"));
    tcImages->addTab(tnImages, QStringLiteral("Images"));
    // Connected after both tabs are added, because adding the first tab already signals a change
    // of the current one.
    connect(tcImages, &QTabWidget::currentChanged, this, &TfmOrphanedImages::TabChanged);
    layout->addWidget(tcImages, 1);

    auto* counters = new QHBoxLayout;
    cbSelectAll = new QCheckBox(QStringLiteral("Select All"), this);
    // Uses clicked rather than toggled, so that only the user's own click changes the ticks of all
    // orphans.
    connect(cbSelectAll, &QCheckBox::clicked, this, &TfmOrphanedImages::SelectAllClicked);
    laDeleteCounter = new QLabel(this);
    laSizeCounter = new QLabel(this);
    counters->addWidget(cbSelectAll);
    counters->addStretch();
    counters->addWidget(laDeleteCounter);
    counters->addWidget(laSizeCounter);
    layout->addLayout(counters);

    auto* buttons = new QHBoxLayout;
    btDelete = new QPushButton(QStringLiteral("Delete Selected Images"), this);
    btDelete->setStyleSheet(QStringLiteral("background-color: #c00000; color: white;"));
    connect(btDelete, &QPushButton::clicked, this, &TfmOrphanedImages::DeleteSelected);
    auto* btHelp = new QPushButton(QStringLiteral("Help"), this);
    connect(btHelp, &QPushButton::clicked, this, [] {
        if (dmGlobal)
            dmGlobal->ShowHelpTopic(QStringLiteral("orphaned-images"), QString());
    });
    auto* btClose = new QPushButton(QStringLiteral("Close"), this);
    // Close accepts the dialog; like Escape, it ends in done, where the placement is saved.
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(btDelete);
    buttons->addStretch();
    buttons->addWidget(btHelp);
    buttons->addWidget(btClose);
    layout->addLayout(buttons);
    resize(760, 560);
}

void TfmOrphanedImages::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window can get more than one show event, for instance when it is hidden and shown again.
    // The placement and the first scan belong to the first one only; a later one would throw away
    // the user's ticks.
    if (mShown)
        return;
    mShown = true;
    TFormPlacement::RestorePlacement(this, kPlacementKey);
    UpdateCounters();
    cbImageTypes->setCurrentIndex(0);
    Scan(TOrphanedImageTypes::oiAll);
}

void TfmOrphanedImages::done(int result)
{
    // Both accept and reject pass through here. The placement is saved while the window is still
    // up, before QDialog::done hides it.
    TFormPlacement::SavePlacement(this, kPlacementKey);
    QDialog::done(result);
}

void TfmOrphanedImages::Scan(TOrphanedImageTypes type)
{
    mCurrentImageType = type;
    // Both controls stay off until the scan has finished, as they act on the lists that are being
    // replaced.
    btScanForImages->setEnabled(false);
    cbSelectAll->setEnabled(false);
    ShowBusyCursor();
    // The rows go first, since they point to entries that are released when mOrphanedImages is
    // cleared further down.
    tlOrphanedImages->clear();
    {
        // The block ends the process and its run before the controls are filled. The run is
        // declared second, so it is destroyed first, while the process it refers to still exists.
        TOrphanedImagesProcess process(this);
        process.SetRelativeBase(mFolders.mImageBaseFolder);
        TProcessRun run(process);
        mImagesList.clear();
        // The chosen type steers the walk through this list of excluded folders; the loop below
        // goes over the same three folders for every type.
        const QStringList excluded = OrphanScanExcludeFolders(type, mFolders.mImageBaseFolder,
                                                              mFolders.mThumbnailBaseFolder,
                                                              mFolders.mLookupItemImagesFolder);
        QStringList scanned;
        for (const QString& folder :
             {mFolders.mImageBaseFolder, mFolders.mThumbnailBaseFolder, mFolders.mLookupItemImagesFolder}) {
            if (folder.isEmpty() || scanned.contains(folder))
                continue; // one folder serving two kinds is walked once
            scanned.append(folder);
            process.ListImagesInFolder(folder, excluded, mImagesList,
                                       TOrphanedImagesProcess::CountFilesInFolder(folder), true);
        }
        // The check above only catches folders with equal names. Where one folder lies inside
        // another, the same path can be listed twice, and only one copy is kept here.
        mImagesList.removeDuplicates();
        mImagesList.sort();
        // The database side is collected afresh on each scan, so images added to the collection
        // since the last one are taken into account.
        mDBImagesList.clear();
        process.ListDBImages(mRoot, mFields, mDBImagesList);
        mOrphanedImages.clear();
        process.DetermineOrphanedImages(mImagesList, mDBImagesList, mOrphanedImages);
    }
    QStringList folderLines;
    for (const QString& folder :
         {mFolders.mImageBaseFolder, mFolders.mThumbnailBaseFolder, mFolders.mLookupItemImagesFolder})
        if (!folder.isEmpty() && !folderLines.contains(folder))
            folderLines.append(folder);
    // Shows each folder once, then the collection's file, so the user can see which database the
    // files were compared with.
    laFolders->setText(folderLines.join(u'\n') + u'\n' + mRoot.FileName());
    RebuildList();
    // Clearing the tree above also cleared its current row, so RebuildList had none to restore and
    // the first row is chosen.
    if (tlOrphanedImages->topLevelItemCount() > 0)
        tlOrphanedImages->setCurrentItem(tlOrphanedImages->topLevelItem(0));
    ShowNormalCursor();
    btScanForImages->setEnabled(true);
    cbSelectAll->setEnabled(!mOrphanedImages.empty());
}

// Undoes the cast made in RebuildList. The pointer is good only as long as the entry stays in
// mOrphanedImages; a null row gives null.
TOrphanedImage* TfmOrphanedImages::OrphanOfRow(const QTreeWidgetItem* row) const
{
    return row ? static_cast<TOrphanedImage*>(row->data(0, kOrphanRole).value<void*>()) : nullptr;
}

void TfmOrphanedImages::RebuildList()
{
    // Remembers the current row by its path, because the row objects themselves are deleted and
    // made anew.
    const QString focused = tlOrphanedImages->currentItem() ? tlOrphanedImages->currentItem()->text(0) : QString();
    // The new rows are already in the tree when their texts and ticks are set, so each of those
    // calls would otherwise reach ListItemChanged.
    mIgnoreEvents = true;
    // With sorting left on, rows could be moved while they are still half filled; this way the
    // tree is sorted once, after the loop.
    tlOrphanedImages->setSortingEnabled(false);
    tlOrphanedImages->clear();
    QTreeWidgetItem* focusRow = nullptr;
    for (const auto& orphan : mOrphanedImages) {
        auto* row = new TOrphanRow(tlOrphanedImages);
        row->setText(0, orphan->ImagePath());
        row->setText(1, orphan->FileSizeStr());
        // The plain byte count is what TOrphanRow compares on the size column.
        row->setData(1, Qt::UserRole, static_cast<qlonglong>(orphan->FileSize()));
        row->setData(0, kOrphanRole, QVariant::fromValue(static_cast<void*>(orphan.get())));
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, orphan->Selected() ? Qt::Checked : Qt::Unchecked);
        if (orphan->ImagePath() == focused)
            focusRow = row;
    }
    tlOrphanedImages->setSortingEnabled(true); // keeps the column and order chosen
    if (focusRow)
        tlOrphanedImages->setCurrentItem(focusRow);
    mIgnoreEvents = false;
    UpdateCounters();
    // The thumbnails no longer match the list. They are rebuilt at once only if their tab is open;
    // otherwise TabChanged does it later, which spares reading every image file for a view nobody
    // looks at.
    mUpdateImageView = true;
    if (tcImages->currentWidget() == tnImages)
        RebuildImageView();
}

void TfmOrphanedImages::RebuildImageView()
{
    tnImages->clear();
    // Walks the tree rather than mOrphanedImages, so the thumbnails take the order in which the
    // rows are sorted at this moment.
    for (int i = 0; i < tlOrphanedImages->topLevelItemCount(); ++i) {
        const TOrphanedImage* orphan = OrphanOfRow(tlOrphanedImages->topLevelItem(i));
        if (!orphan)
            continue;
        QImageReader reader(orphan->ImagePath());
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        // Setting the size before reading lets the reader deliver a small picture: 1200x800 fits
        // the 120 square as 120x80. If the size can't be told from the file, the image is read at
        // its own size.
        if (size.isValid())
            reader.setScaledSize(size.scaled(kThumbSize, kThumbSize, Qt::KeepAspectRatio));
        // An image that can't be read still gets an entry, with its file name and an empty icon,
        // so the number of entries stays equal to the number of rows.
        auto* entry = new QListWidgetItem(QIcon(QPixmap::fromImage(reader.read())), orphan->ImageFile(), tnImages);
        entry->setData(kOrphanRole, orphan->ImagePath());
    }
    mUpdateImageView = false;
}

// Carries the current position over from the tab just left to the one just opened, by row number.
void TfmOrphanedImages::TabChanged(int index)
{
    if (tcImages->widget(index) == tnImages) {
        if (mUpdateImageView)
            RebuildImageView();
        // Without a current row the index is -1, which becomes 0, the first entry; the test below
        // covers an empty view.
        const int row = std::max(0, tlOrphanedImages->indexOfTopLevelItem(tlOrphanedImages->currentItem()));
        if (row < tnImages->count())
            tnImages->setCurrentRow(row);
    } else {
        const int row = std::max(0, tnImages->currentRow());
        if (row < tlOrphanedImages->topLevelItemCount()) {
            tlOrphanedImages->setCurrentItem(tlOrphanedImages->topLevelItem(row));
            tlOrphanedImages->scrollToItem(tlOrphanedImages->currentItem());
        }
    }
}

void TfmOrphanedImages::ListItemChanged(QTreeWidgetItem* row, int column)
{
    if (mIgnoreEvents || column != 0)
        return;
    TOrphanedImage* orphan = OrphanOfRow(row);
    if (!orphan)
        return;
    const bool checked = row->checkState(0) == Qt::Checked;
    // The tick is stored in the orphan itself, which is what the counters and the deletion read;
    // the check box only displays it.
    orphan->SetSelected(checked);
    // A check on a row of a multi-row selection checks the whole selection.
    const QList<QTreeWidgetItem*> selected = tlOrphanedImages->selectedItems();
    // With three rows selected, a tick on one of them ticks all three, and clearing one clears all
    // three. A tick on a row outside the selection changes that row alone.
    if (row->isSelected() && selected.size() > 1) {
        // Without this, every check state set in the loop would call this method again and start
        // the same loop anew.
        mIgnoreEvents = true;
        for (QTreeWidgetItem* other : selected)
            if (TOrphanedImage* otherOrphan = OrphanOfRow(other)) {
                otherOrphan->SetSelected(checked);
                other->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
            }
        mIgnoreEvents = false;
    }
    UpdateCounters();
}

void TfmOrphanedImages::SelectAllClicked(bool checked)
{
    for (const auto& orphan : mOrphanedImages)
        orphan->SetSelected(checked);
    // Setting the flags first and then rebuilding brings the check boxes, the counters and the
    // thumbnails in line in one go, instead of handling a change for each row.
    RebuildList();
}

void TfmOrphanedImages::UpdateCounters()
{
    int selected = 0;
    std::int64_t selectedSize = 0;
    std::int64_t totalSize = 0;
    for (const auto& orphan : mOrphanedImages) {
        // A negative size counts as zero. Orphans of 300, -1 and 500 bytes with the first two
        // ticked show 2 out of 3, and 300 out of 800 bytes.
        const std::int64_t size = std::max<std::int64_t>(orphan->FileSize(), 0);
        totalSize += size;
        if (orphan->Selected()) {
            ++selected;
            selectedSize += size;
        }
    }
    laDeleteCounter->setText(FillNumbers(Text("strDeleteCounter", "%d out of %d"),
                                         {selected, static_cast<qlonglong>(mOrphanedImages.size())}));
    laSizeCounter->setText(FormatMessageTemplate(Text("strSizeCounter", "%s out of %s"),
                                                 {TOrphanedImage::ShortByteSizeText(selectedSize),
                                                  TOrphanedImage::ShortByteSizeText(totalSize)}));
}

void TfmOrphanedImages::DeleteSelected()
{
    int selected = 0;
    // Counts the entries' own flags, not the selected rows: a highlighted row without a tick is
    // not deleted.
    for (const auto& orphan : mOrphanedImages)
        if (orphan->Selected())
            ++selected;
    if (selected == 0) {
        ShowInfoMessage(Text("strNoImagesSelected", "No images were selected."));
        return;
    }
    const QString question =
        FormatMessageText(FillNumbers(Text("strDeleteFiles", "Move the %d selected files to the trash?"), {selected}));
    // Anything but a clear yes, including closing the question, leaves the files alone.
    if (AskYesNo(question) != mrYes)
        return;
    std::int64_t totalBytes = 0;
    int nrDeleted = 0;
    {
        TDeleteImagesProcess process(this);
        TProcessRun run(process);
        // The process reports back through the last two arguments. The closing message uses these,
        // not the number ticked, so the two can differ.
        process.DeleteOrphanedImages(mOrphanedImages, selected, totalBytes, nrDeleted);
    }
    // Comes before the message, so that the rows are made anew from the list as the process left
    // it while the user reads the result.
    RebuildList();
    ShowInfoMessage(FormatMessageTemplate(
        FillNumbers(Text("strFilesDeleted", "%d files (%s) were moved to the trash."), {nrDeleted}),
        {TOrphanedImage::ShortByteSizeText(totalBytes)}));
    mUpdateImageView = true;
}
