/*
 * Shows removals, additions and updates as rows of one tree and lets the person decide which are
 * carried out. The decision is kept in the items themselves, as their Marked flag, so the caller's
 * lists carry it after the dialog closes. Rows run through the delete, insert and update lists in
 * turn, with mInsertsIdx and mUpdatesIdx as borders. A click on a row marks one item and refreshes
 * the counts; a click on a group box marks a whole list and rebuilds the tree. The derived form
 * supplies columns and texts.
 */
#include "ui/sync/fMobileReport.h"

#include "comic/cComic.h"
#include "model/cData.h"
#include "platform/registry/Registry.h"
#include "services/FileUtils.h"
#include "services/TextUtils.h"
#include "services/cVellorPrefs.h"
#include "ui/common/cFormPlacement.h"
#include "ui/common/GlobalModuleUi.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Both strings are read as Latin-1, so the English text must not hold characters outside that set.
QString Text(const char* key, const char* english)
{
    return LangText(QString::fromLatin1(key), QString::fromLatin1(english));
}

const QColor kRemovalColour(Qt::red);
const QColor kAdditionColour(0, 128, 0);
const QColor kUpdateColour(248, 149, 23);

} // namespace

// The lists are kept as pointers and their items are marked in place. Each list may be null and
// then counts as empty.
TfmMobileReport::TfmMobileReport(QWidget* owner, TDataListBase* insertList, TDataListBase* deleteList,
                                 TDataListBase* updateList, bool toTessel)
    : QDialog(owner)
    , mInsertList(insertList)
    , mDeleteList(deleteList)
    , mUpdateList(updateList)
    , mToTessel(toTessel)
{
    setWindowTitle(QStringLiteral("Detected Changes on Tessel"));
    setMinimumSize(475, 335);
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    laListCaption = new QLabel(QStringLiteral("Intended Actions"), this);
    left->addWidget(laListCaption);
    lvChanges = new QTreeWidget(this);
    lvChanges->setObjectName(QStringLiteral("lvChanges"));
    lvChanges->setRootIsDecorated(false);
    lvChanges->setSortingEnabled(false);
    lvChanges->setHeaderLabels({QString()});
    left->addWidget(lvChanges, 1);
    pnStatusHint = new QLabel(QStringLiteral("Intended changes are shown. Check or uncheck the changes that you would like to be processed."), this);
    pnStatusHint->setWordWrap(true);
    left->addWidget(pnStatusHint);
    layout->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    btOk = new QPushButton(QStringLiteral("Synchronize"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btHelp = new QPushButton(QStringLiteral("Help"), this);
    btHelp->setObjectName(QStringLiteral("btHelp"));
    ConnectHelp(this, btHelp, QStringLiteral("tesselsync"));
    right->addWidget(btOk);
    right->addWidget(btCancel);
    right->addWidget(btHelp);
    // The references to the member pointers let one helper create and store each pair of check box
    // and count label.
    const auto group = [this, right](QCheckBox*& box, QLabel*& label, const char* name, const QString& caption) {
        box = new QCheckBox(caption, this);
        box->setObjectName(QString::fromLatin1(name));
        box->setChecked(true);
        label = new QLabel(this);
        right->addWidget(box);
        right->addWidget(label);
    };
    group(cbDeletions, laDeletions, "cbDeletions", QStringLiteral("Removals:"));
    group(cbAdditions, laAdditions, "cbAdditions", QStringLiteral("Additions:"));
    group(cbUpdates, laUpdates, "cbUpdates", QStringLiteral("Updates:"));
    btShowLog = new QPushButton(QStringLiteral("Show Hints Updates"), this);
    btShowLog->setVisible(false);
    right->addWidget(btShowLog);
    right->addStretch();
    layout->addLayout(right);

    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    // The sync log opens with the desktop's viewer, never through a command line.
    connect(btShowLog, &QPushButton::clicked, this, [] {
        const QString log = GetLocalAppDataProductFolder() + QStringLiteral("kvxcloudsync.log");
        if (SafeFileExists(log))
            OpenDocument(log);
    });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    // clicked comes only from the person's action, while toggled would also answer the setChecked
    // calls in UpdateCounts and mark whole lists.
    connect(cbDeletions, &QCheckBox::clicked, this, [this](bool on) { GroupClicked(mDeleteList, on); });
    connect(cbAdditions, &QCheckBox::clicked, this, [this](bool on) { GroupClicked(mInsertList, on); });
    connect(cbUpdates, &QCheckBox::clicked, this, [this](bool on) { GroupClicked(mUpdateList, on); });
    // itemChanged also fires for changes made by code, which is why Rebuild raises mIgnoreEvents.
    connect(lvChanges, &QTreeWidget::itemChanged, this, &TfmMobileReport::RowChanged);
}

// Maps a row to its item and kind: 0 removal, 1 addition, 2 update. With 2 removals and 3
// additions the borders are 2 and 5, so row 1 is removal 1, row 4 is addition 2 and row 6 is
// update 1. A row past the last update gives null with kind 2.
TDataItem* TfmMobileReport::RowItem(int row, int* changeType) const
{
    const auto at = [](TDataListBase* list, int index) -> TDataItem* {
        return list && index >= 0 && index < list->Count() ? list->getItem(index) : nullptr;
    };
    int type = 2;
    TDataItem* item = nullptr;
    if (row < mInsertsIdx) {
        type = 0;
        item = at(mDeleteList, row);
    } else if (row < mUpdatesIdx) {
        type = 1;
        item = at(mInsertList, row - mInsertsIdx);
    } else {
        item = at(mUpdateList, row - mUpdatesIdx);
    }
    if (changeType)
        *changeType = type;
    return item;
}

void TfmMobileReport::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (mShown)
        return;
    mShown = true;
    // Must come first: it creates the columns whose widths LoadSettings restores and whose number
    // Rebuild reads, and it sorts the lists before rows are numbered.
    PrepareShow();
    btShowLog->setVisible(false);
    LoadSettings();
    // Set after PrepareShow, which may write this button's text too; the text set here is the one
    // that stays.
    btOk->setText(Text("strDownloadFromTessel", "Download"));
    laListCaption->setText(Text("strCaptionChangesFromTessel", "Changes to download"));
    if (mToTessel) {
        btOk->setText(Text("strUploadToTessel", "Export"));
        laListCaption->setText(Text("strCaptionChangesToTessel", "Changes to send"));
    }
    pnStatusHint->setText(Text("strStatusHint", "Intended changes are shown. Check or uncheck the changes that you would like to be processed."));
    // The borders are worked out once, so the lists must keep their length while the dialog is
    // open.
    mInsertsIdx = mDeleteList ? mDeleteList->Count() : 0;
    mUpdatesIdx = mInsertsIdx + (mInsertList ? mInsertList->Count() : 0);
    Rebuild();
}

void TfmMobileReport::Rebuild()
{
    // Setting flags, check states and texts raises itemChanged; without the flag, RowChanged would
    // treat each of those as a click by the person.
    mIgnoreEvents = true;
    lvChanges->clear();
    const int rows = mUpdatesIdx + (mUpdateList ? mUpdateList->Count() : 0);
    const int columns = lvChanges->columnCount();
    for (int row = 0; row < rows; ++row) {
        int type = 0;
        TDataItem* item = RowItem(row, &type);
        auto* node = new QTreeWidgetItem(lvChanges);
        node->setFlags(node->flags() | Qt::ItemIsUserCheckable);
        node->setCheckState(0, item && item->Marked() ? Qt::Checked : Qt::Unchecked);
        // The node carries its row number, from which RowChanged finds the item again.
        node->setData(0, Qt::UserRole, row);
        const QColor colour = type == 0 ? kRemovalColour : type == 1 ? kAdditionColour : kUpdateColour;
        // Column 0 holds only the check box, so texts and colours start at column 1.
        for (int column = 1; column < columns; ++column) {
            node->setText(column, GetChangeText(row, column));
            node->setForeground(column, colour);
        }
    }
    // The flag is a plain bool, not a counter, and UpdateCounts clears it at its end. Changes to
    // the tree must therefore be finished before that call.
    mIgnoreEvents = false;
    UpdateCounts();
}

void TfmMobileReport::UpdateCounts()
{
    mIgnoreEvents = true;
    const auto count = [](TDataListBase* list, QCheckBox* box, QLabel* label) {
        const int all = list ? list->Count() : 0;
        const int marked = list ? list->MarkedCount() : 0;
        // The box is checked only if the whole list is marked: 3 of 5 leaves it off beside "3 out
        // of 5". An empty list compares 0 with 0 and shows as checked.
        box->setChecked(marked == all);
        label->setText(FillNumbers(Text("strNrItems", "%d out of %d"), {marked, all}));
    };
    count(mDeleteList, cbDeletions, laDeletions);
    count(mInsertList, cbAdditions, laAdditions);
    count(mUpdateList, cbUpdates, laUpdates);
    mIgnoreEvents = false;
}

void TfmMobileReport::GroupClicked(TDataListBase* list, bool checked)
{
    if (mIgnoreEvents || !list)
        return;
    mChanged = true;
    for (int i = 0; i < list->Count(); ++i)
        if (TDataItem* item = list->getItem(i))
            item->SetMarked(checked);
    // The marks were changed behind the tree's back; rebuilding brings the row check boxes and the
    // counts in line with them.
    Rebuild();
}

void TfmMobileReport::RowChanged(QTreeWidgetItem* node, int column)
{
    if (mIgnoreEvents || column != 0)
        return;
    if (TDataItem* item = RowItem(node->data(0, Qt::UserRole).toInt()))
        item->SetMarked(node->checkState(0) == Qt::Checked);
    // Only the counts are refreshed. A rebuild here would delete the very node whose signal is
    // being handled.
    UpdateCounts();
}

void TfmMobileReport::LoadSettings()
{
    if (!Prefs)
        return;
    TFormPlacement::RestorePlacement(this, Prefs->RegistryRoot() + QLatin1Char('/') + objectName());
    TFormPlacement::RestoreColumnWidths(lvChanges, objectName(), QStringLiteral("ChangesCol%1Width"));
}

void TfmMobileReport::SaveSettings()
{
    if (!Prefs)
        return;
    // The width pattern and the placement path must match those in LoadSettings; both depend on
    // the object name.
    TFormPlacement::SaveColumnWidths(lvChanges, objectName(), QStringLiteral("ChangesCol%1Width"));
    TFormPlacement::SavePlacement(this, Prefs->RegistryRoot() + QLatin1Char('/') + objectName());
}

// Placement and column widths are saved after Cancel as well.
void TfmMobileReport::done(int result)
{
    SaveSettings();
    QDialog::done(result);
}

// --- The comic form ---

bool TfmComiciPhoneReport::OpenForm(TDataListBase* insertList, TDataListBase* deleteList, TDataListBase* updateList,
                                    bool toTessel, bool& changed, QWidget* owner)
{
    TfmComiciPhoneReport form(owner, insertList, deleteList, updateList, toTessel);
    // The name has to be set before exec(), since the first show and done() build their settings
    // keys from it.
    form.setObjectName(QStringLiteral("fmComiciPhoneReport"));
    const bool ok = form.exec() == QDialog::Accepted;
    changed = form.Changed();
    return ok;
}

// The caption order here fixes the column numbers that GetChangeText answers for.
void TfmComiciPhoneReport::PrepareShow()
{
    lvChanges->setHeaderLabels({QString(), Text("strColAction", "Action"), Text("strColTitle", "Title"),
                                Text("strColIssue", "Issue"), Text("strColYear", "Year"),
                                Text("strColPublisher", "Publisher")});
    // Starting widths, one per caption; LoadSettings runs afterwards and can replace them with
    // saved ones.
    const int widths[] = {30, 100, 100, 50, 50, 100};
    for (int column = 0; column < 6; ++column)
        lvChanges->setColumnWidth(column, widths[column]);
    // A row is found by its position in its list, so sorting belongs here, before the tree is
    // built. A later sort would leave rows pointing at other items.
    for (TDataListBase* list : {mInsertList, mDeleteList, mUpdateList})
        if (list)
            list->SortCustomList([](TDataItem* a, TDataItem* b) {
                return CompareTextLocale(a->getValueAsStringByID(3, true), b->getValueAsStringByID(3, true));
            });
    btOk->setText(QStringLiteral("Export"));
}

QString TfmComiciPhoneReport::GetChangeText(int row, int column) const
{
    int type = 0;
    TDataItem* item = RowItem(row, &type);
    if (!item)
        return column == 1 ? Text("strNothingUpload", "Nothing to send") : QString();
    switch (column) {
    case 1:
        return type == 0 ? Text("strRemove", "Remove") : type == 1 ? Text("strAdd", "Add") : Text("strUpdate", "Update");
    case 2: {
        const QString series = item->getValueAsStringByID(10, true);
        // Field 10 fills the Title column, and field 3 stands in when it is empty.
        return series.isEmpty() ? item->getValueAsStringByID(3, true) : series;
    }
    case 3:
        // A comic gives its issue through its own method; any other kind of item falls back to
        // field 112.
        if (auto* comic = dynamic_cast<TComic*>(item))
            return comic->Issue();
        return item->getValueAsStringByID(112, true);
    case 4:
        return item->getValueAsStringByID(59, true);
    case 5:
        return item->getValueAsStringByID(13, true);
    default:
        return QString();
    }
}

int TfmComiciPhoneReport::GetChangeImageIndex(int changeType) const
{
    // The kind's number doubles as the image number, so the images must follow RowItem's order:
    // removal, addition, update.
    return changeType;
}
