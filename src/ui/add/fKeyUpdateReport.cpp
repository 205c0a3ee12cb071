/*
 * Runs two dialogs around the key information update: one edits the two options that govern it,
 * the other lists the changed comics with their old and new key levels. The report works on a list
 * owned by the caller. On its first show it may refill an empty list from the saved XML file, then
 * sorts it, builds the rows and counts the totals from those rows. Both dialogs save on the way
 * out through done(), and the report file is tied to one collection by a stored database id.
 */
#include "ui/add/fKeyUpdateReport.h"

#include "comic/ComicFieldIDs.h"
#include "comic/cComic.h"
#include "model/cRootItem.h"
#include "online/cKeyUpdate.h"
#include "platform/registry/Registry.h"
#include "services/cComicPrefs.h"
#include "storage/cBookItemMetaInfo.h"
#include "ui/add/UpdateReportTexts.h"
#include "ui/common/cAppSkins.h"
#include "ui/common/cFormPlacement.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
const QString kPrefsSection = QStringLiteral("fmKeyPrefs");
const QString kReportSection = QStringLiteral("fmKeyUpdateReport");
const QString kGuidValue = QStringLiteral("Value Report Guid");
// One width per report column, in the order of TColumn; LoadSettings indexes it up to
// kColumnCount, so a new column needs a width here.
constexpr int kDesignWidths[] = {200, 60, 44, 44, 200, 200};
const QChar kArrow(0x279E);
} // namespace

// --- Options ---

int TfmKeyPrefs::OpenForm(QWidget* owner)
{
    TfmKeyPrefs form(owner);
    return form.exec();
}

// The combos are left empty here; showEvent fills them from the current settings.
TfmKeyPrefs::TfmKeyPrefs(QWidget* owner) : QDialog(owner)
{
    setObjectName(kPrefsSection);
    setWindowTitle(UpdateReportText("strKeyPrefsCaption"));
    resize(389, 109);
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(UpdateReportText("strDownloadKeyInfo"), this), 0, 0);
    layout->addWidget(new QLabel(UpdateReportText("strOverrideKeyInfo"), this), 1, 0);
    cbDownload = new QComboBox(this);
    cbOverride = new QComboBox(this);
    layout->addWidget(cbDownload, 0, 1);
    layout->addWidget(cbOverride, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btOK = new QPushButton(QStringLiteral("OK"), this);
    btOK->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    layout->addLayout(buttons, 2, 0, 1, 2);
    // The buttons end with 1 and 2 instead of the Accepted and Rejected codes of QDialog; done()
    // saves the options only for 1.
    connect(btOK, &QPushButton::clicked, this, [this] { done(1); });
    connect(btCancel, &QPushButton::clicked, this, [this] { done(2); });
}

// Runs at each show and has no first-time guard, so the combos are cleared first to keep entries
// from piling up. The combo index is the stored number, which fixes the order of the texts.
void TfmKeyPrefs::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    TFormPlacement::RestorePlacement(this, kPrefsSection);
    cbDownload->clear();
    cbDownload->addItems({UpdateReportText("strKeyDownloadNo"), UpdateReportText("strKeyDownloadMajor"),
                          UpdateReportText("strKeyDownloadMajorMinor")});
    cbOverride->clear();
    cbOverride->addItems({UpdateReportText("strKeyOverrideNo"), UpdateReportText("strKeyOverrideReplace"),
                          UpdateReportText("strKeyOverrideReplaceClear")});
    // Keeps a stored number within the three entries: 5 would select index 2 and -1 index 0.
    // DownloadKeyInfo is the same setting as the key row of the add and update rules dialog.
    cbDownload->setCurrentIndex(ComicPrefs ? std::clamp(ComicPrefs->DownloadKeyInfo(), 0, 2) : 1);
    cbOverride->setCurrentIndex(ComicPrefs ? std::clamp(ComicPrefs->OverrideKeyInfo(), 0, 2) : 0);
}

// Only OK stores the two options; the window placement is kept whichever way the dialog closes.
void TfmKeyPrefs::done(int result)
{
    if (result == 1 && ComicPrefs) {
        ComicPrefs->SetDownloadKeyInfo(cbDownload->currentIndex());
        ComicPrefs->SetOverrideKeyInfo(cbOverride->currentIndex());
    }
    TFormPlacement::SavePlacement(this, kPrefsSection);
    QDialog::done(result);
}

// --- Report ---

bool TfmKeyUpdateReport::OpenForm(QWidget* owner, TKeyUpdateList& list, const QString& message)
{
    TfmKeyUpdateReport form(owner, list);
    form.laMessage->setText(message);
    return form.exec() == 1;
}

QString TfmKeyUpdateReport::ReportFilePath()
{
    return UserFilesPath(QStringLiteral("keyupdatereport.xml"));
}

TfmKeyUpdateReport::TfmKeyUpdateReport(QWidget* owner, TKeyUpdateList& list) : QDialog(owner), mUpdateList(list)
{
    setObjectName(kReportSection);
    setWindowTitle(UpdateReportText("strUpdatedKeyInfo"));
    resize(784, 500);
    auto* layout = new QVBoxLayout(this);
    laMessage = new QLabel(this);
    layout->addWidget(laMessage);
    tlKeyReport = new QTreeWidget(this);
    tlKeyReport->setColumnCount(kColumnCount);
    tlKeyReport->setRootIsDecorated(false);
    tlKeyReport->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Rows stay in the order that mUpdateList.Sort() gave them; a click on a header does not
    // reorder them.
    tlKeyReport->setSortingEnabled(false);
    tlKeyReport->header()->setSectionsMovable(false);
    tlKeyReport->setIconSize(QSize(20, 20));
    tlKeyReport->setWordWrap(true);
    layout->addWidget(tlKeyReport, 1);

    auto* footer = new QHBoxLayout;
    auto* major = new QLabel(this);
    // Level 2 stands for a major key and level 1 for a minor one, the same numbers ShowKeyTotals
    // counts.
    major->setPixmap(KeyLevelIcon(2).pixmap(20, 20));
    auto* minor = new QLabel(this);
    minor->setPixmap(KeyLevelIcon(1).pixmap(20, 20));
    laMajorUpdated = new QLabel(this);
    laMinorUpdated = new QLabel(this);
    footer->addStretch();
    footer->addWidget(major);
    footer->addWidget(new QLabel(UpdateReportText("strTotalMajor"), this));
    footer->addWidget(laMajorUpdated);
    footer->addSpacing(24);
    footer->addWidget(minor);
    footer->addWidget(new QLabel(UpdateReportText("strTotalMinor"), this));
    footer->addWidget(laMinorUpdated);
    footer->addStretch();
    btOk = new QPushButton(QStringLiteral("OK"), this);
    footer->addWidget(btOk);
    layout->addLayout(footer);
    connect(btOk, &QPushButton::clicked, this, [this] { done(1); });
}

// The steps depend on each other: LoadSettings may fill the list, Sort orders it, FillReport turns
// it into rows and ShowKeyTotals counts those rows. The guard keeps a later show event from
// reloading and rebuilding all this.
void TfmKeyUpdateReport::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (mShown)
        return;
    mShown = true;
    QTreeWidgetItem* header = tlKeyReport->headerItem();
    header->setText(tlSeriesColumn, CollectionFieldLabel(BookFieldID::dfSeries, QStringLiteral("Series")));
    header->setText(tlIssueColumn, CollectionFieldLabel(ComicFieldID::dfIssue, QStringLiteral("Issue")));
    header->setText(tlOldKeyColumn, QString());
    header->setText(tlNewKeyColumn, QString());
    header->setText(tlKeyCategoryColumn, UpdateReportText("strCategory"));
    header->setText(tlKeyReasonColumn, UpdateReportText("strKeyReason"));
    LoadSettings();
    mUpdateList.Sort();
    FillReport();
    ShowKeyTotals();
    if (tlKeyReport->topLevelItemCount() > 0)
        tlKeyReport->scrollToItem(tlKeyReport->topLevelItem(0));
    laMessage->setText(UpdateReportText("strUpdated").replace(QLatin1String("%d"), QString::number(mUpdateList.UpdatedItems())));
}

// Restores placement and column widths, then decides whether the last saved report may be shown. A
// list that already has entries comes from a run just made and is left alone.
void TfmKeyUpdateReport::LoadSettings()
{
    TFormPlacement::RestorePlacement(this, kReportSection);
    for (int column = 0; column < kColumnCount; ++column)
        tlKeyReport->setColumnWidth(
            column, Prefs ? Prefs->Ini().ReadInteger(kReportSection, QStringLiteral("tlcol%1width").arg(column),
                                                     kDesignWidths[column])
                          : kDesignWidths[column]);
    TRootItem* root = CurrentRoot();
    if (mUpdateList.Count() > 0 || !root || !Prefs)
        return;
    // The saved report is used only if its id equals that of the open collection; a report on
    // another collection would name comics that do not belong to this one.
    const QString saved = Prefs->Ini().ReadString(kReportSection, kGuidValue, QString());
    if (saved.isEmpty() || saved != root->DBGuid())
        return;
    mUpdateList.LoadFromXml(ReportFilePath());
    // Done after loading and before showEvent reads UpdatedItems() for the message.
    mUpdateList.SetUpdatedItems();
}

// An empty list leaves the earlier report file and its id untouched, so opening and closing an
// empty report does not lose the last one.
void TfmKeyUpdateReport::SaveSettings()
{
    TFormPlacement::SavePlacement(this, kReportSection);
    if (!Prefs)
        return;
    for (int column = 0; column < kColumnCount; ++column)
        Prefs->Ini().WriteInteger(kReportSection, QStringLiteral("tlcol%1width").arg(column),
                                  tlKeyReport->columnWidth(column));
    TRootItem* root = CurrentRoot();
    // The id is written only after the file was saved successfully, so that a failed save does not
    // assign this collection's id to an older file.
    if (mUpdateList.Count() > 0 && root && mUpdateList.SaveToXml(ReportFilePath()))
        Prefs->Ini().WriteString(kReportSection, kGuidValue, root->DBGuid());
}

// OK, Escape and the close button all end here, and the widths are read while the tree still
// exists.
void TfmKeyUpdateReport::done(int result)
{
    SaveSettings();
    QDialog::done(result);
}

// Builds one row for each entry that was updated, still has its comic and has both key levels
// known; a negative level skips the entry. The casts rely on the list holding only TKeyUpdate
// objects. Skipped entries are missing from the totals as well, since those are counted from the
// rows.
void TfmKeyUpdateReport::FillReport()
{
    tlKeyReport->clear();
    const QColor changed = TAppSkins::GetInCollectionColor();
    TReportIconCache icons;
    for (TTesselUpdate* entry : mUpdateList.Updates()) {
        auto* update = static_cast<TKeyUpdate*>(entry);
        TComic* comic = update->Comic();
        if (!update->Updated() || !comic || update->OldKeyComic() < 0 || update->KeyComic() < 0)
            continue;
        auto* row = new QTreeWidgetItem(tlKeyReport);
        row->setText(tlSeriesColumn, comic->getValueAsStringByID(BookFieldID::dfSeries, false));
        row->setText(tlIssueColumn, comic->getValueAsStringByID(ComicFieldID::dfIssue, false));
        row->setIcon(tlOldKeyColumn, icons.KeyLevel(update->OldKeyComic()));
        row->setIcon(tlNewKeyColumn, icons.KeyLevel(update->KeyComic()));
        row->setText(tlKeyCategoryColumn, update->KeyCategory());
        row->setText(tlKeyReasonColumn, update->KeyComicReason());
        // The levels are kept as numbers beside their icons, because ShowKeyTotals cannot read a
        // level back from an icon.
        row->setData(tlOldKeyColumn, Qt::UserRole, update->OldKeyComic());
        row->setData(tlNewKeyColumn, Qt::UserRole, update->KeyComic());
        // Only the category and reason texts are coloured when they differ from the old ones; a
        // changed level shows in its two icons.
        if (update->KeyCategory() != update->OldKeyCategory())
            row->setForeground(tlKeyCategoryColumn, changed);
        if (update->KeyComicReason() != update->OldKeyComicReason())
            row->setForeground(tlKeyReasonColumn, changed);
        if (const QIcon status = icons.Status(comic->CollectionStatus()); !status.isNull())
            row->setIcon(tlSeriesColumn, status);
    }
}

// Compares the cell's text colour with the current skin's colour, so it holds for rows filled
// under that same skin. A row number outside the list gives false.
bool TfmKeyUpdateReport::CellMarkedChanged(int row, int column) const
{
    QTreeWidgetItem* item = tlKeyReport->topLevelItem(row);
    return item && item->foreground(column).color() == TAppSkins::GetInCollectionColor();
}

// Counts how many listed comics were at each level before and after. For one comic going from 0 to
// 1 and another from 1 to 2, minor reads 1 before and 1 after, while major reads 0 before and 1
// after.
void TfmKeyUpdateReport::ShowKeyTotals()
{
    int oldMinor = 0, newMinor = 0, oldMajor = 0, newMajor = 0;
    for (int i = 0; i < tlKeyReport->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = tlKeyReport->topLevelItem(i);
        const int before = row->data(tlOldKeyColumn, Qt::UserRole).toInt();
        const int after = row->data(tlNewKeyColumn, Qt::UserRole).toInt();
        // The comparison adds 1 when true and 0 when false; level 0 therefore counts in neither
        // total.
        oldMinor += before == 1;
        newMinor += after == 1;
        oldMajor += before == 2;
        newMajor += after == 2;
    }
    laMinorUpdated->setText(QStringLiteral("%1 %2 %3").arg(oldMinor).arg(kArrow).arg(newMinor));
    laMajorUpdated->setText(QStringLiteral("%1 %2 %3").arg(oldMajor).arg(kArrow).arg(newMajor));
}
