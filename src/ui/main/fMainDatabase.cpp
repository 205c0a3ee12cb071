// The File and Maintenance commands that act on the collection file as a
// whole: open, save under a new name, exit, restore a backup, import another
// collection, re-assign the index fields and repair added dates that fell
// into an hour a daylight-saving change skipped.
#include "ui/main/fMainBase.h"
#include "ui/tools/fImportFromOtherDb.h"

#include "filters/cFieldListManager.h"
#include "model/cFieldRefs.h"
#include "model/cRootItem.h"
#include "services/dLocalisation.h"
#include "services/fProcess.h"
#include "ui/main/cListSortKeys.h"
#include "services/DateUtils.h"
#include "services/ErrorDialog.h"
#include "services/FileUtils.h"
#include "services/Logger.h"
#include "services/MessageDialogs.h"
#include "services/cVellorPrefs.h"
#include "storage/cKVXBackup.h"
#include "storage/cLockFile.h"
#include "ui/filters/fSelectKVXFields.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QTimeZone>
#include <unordered_map>

// --- Commands and controls of these parts -------------------------------------------

void TfmMainBase::CreateCollectionCommands()
{
    // Gives each command its object name, which is how other code finds it again: ThumbViewKeyDown
    // looks up acSelectAll with findChild, so a renamed command would stop answering its key
    // without any compile error. The window is the parent and owns the action, and adding the
    // action to the window lets a shortcut work even when no menu holds it.
    auto make = [this](const char* name, const QString& caption, const std::function<void()>& run) {
        auto* action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
        addAction(action);
        connect(action, &QAction::triggered, this, run);
        return action;
    };
    make("acExit", QStringLiteral("E&xit"), [this] { acExitExecute(); })->setToolTip(QStringLiteral("Exit program"));
    acImportOtherCollection = make("acImportOtherCollection", QStringLiteral("Other &Collection..."),
                                   [this] { acImportOtherCollectionExecute(); });
    acAssignIndex = make("acAssignIndex", QStringLiteral("Re-Assign &Index fields..."),
                         [this] { acAssignIndexExecute(); });
    acAssignIndex->setToolTip(QStringLiteral("Re-Assign the Index fields of all items"));
    acNewReassignSortFields = make("acNewReassignSortFields", QStringLiteral("New Sort Field Set"),
                                   [this] { acNewReassignSortFieldsExecute(); });
    acFixAddedDates = make("acFixAddedDates", QStringLiteral("acFixAddedDates"), [this] { acFixAddedDatesExecute(); });
    subRestoreDB = new QMenu(QStringLiteral("Restore Database"), this);
    subRestoreDB->setObjectName(QStringLiteral("subRestoreDB"));
    // The entries are made when the menu is about to open, not here, so they show the backups of
    // the collection that is open at that moment.
    connect(subRestoreDB, &QMenu::aboutToShow, this, [this] { subRestoreDBClick(); });

    acVersionCheck = make("acVersionCheck", QStringLiteral("Check for &Update..."), [this] { acVersionCheckExecute(); });
    make("acSelectAll", QStringLiteral("Select All"), [this] { acSelectAllExecute(); });
    make("acUp", QStringLiteral("Up"), [this] { acUpExecute(); });
    const struct {
        const char* name;
        const char* caption;
        TCollectionStatus status;
    } moves[] = {{"cmdToNotInCollection", "Add to Not In Collection", csNotInCollection},
                 {"cmdToWish", "Add to Wishlist", csWanted},
                 {"cmdToHave", "Add to Collection", csInCollection},
                 {"cmdToForSale", "Add to For Sale", csForSale},
                 {"cmdToOnOrder", "Add to On Order", csOnOrder},
                 {"cmdToSold", "Add to Sold", csSold}};
    for (const auto& move : moves) {
        // Copied so that the lambda holds its own value: moves is a local array and is gone by the
        // time the command runs.
        const TCollectionStatus status = move.status;
        make(move.name, QString::fromLatin1(move.caption), [this, status] { MoveSelectionToStatus(status); });
    }
    make("cmdResetLockFile", QStringLiteral("Reset Lock File"), [this] { cmdResetLockFileClick(); });
    make("cmdDeleteOrphanedImages", QStringLiteral("Delete Orphaned Images"), [this] { cmdDeleteOrphanedImagesClick(); });
    make("cmdRemoveCurrentItem", QStringLiteral("Remove"), [this] { cmdRemoveCurrentItemClick(); });
    make("cmdSortSets", QStringLiteral("Sorting"), [this] { cmdSortSetsClick(); });
    make("cmdSynciPhone", QStringLiteral("iPhone or iPod Touch"), [this] { cmdSynciPhoneClick(); });
    make("acManual", QStringLiteral("&Manual"), [this] { acManualExecute(); });
    make("acGettingStarted", QStringLiteral("&Getting Started"), [this] { acGettingStartedExecute(); });
    make("cmdFindCover", QStringLiteral("Search Cover"), [this] { SearchCover(GetFindCoverCaption()); });
    CreateFolderControls();
    CreateFilterPanel();
}

// --- Open, Save As, Exit ----------------------------------------------------------------

void TfmMainBase::acOpenExecute()
{
    QString fileName;
    if (!ExecuteOpenDialog(fileName))
        return;
    // The newly opened collection does not sync until the user switches it on again.
    OpenCollectionFile(fileName);
}

// True for mrYes alone, so any other answer leaves the existing file as it is.
bool TfmMainBase::AskOverwriteFile(const QString& fileName)
{
    return AskYesNo(FormatMessageTemplate(
               LangText(QStringLiteral("IDS_2"), QStringLiteral("File %s already exists, do you want to overwrite it?")),
               {fileName})) == mrYes;
}

void TfmMainBase::acSaveAsExecute()
{
    if (!Root() || Root()->ModeReadOnly())
        return;
    QString fileName;
    if (!ExecuteSaveDialog(fileName))
        return;
    // The question comes only for a name that exists already. A refusal ends the command with
    // nothing written, and no second name is asked for.
    if (SafeFileExists(fileName) && !AskOverwriteFile(fileName)) {
        UpdateWindowCaption();
        return;
    }
    SaveDatabaseAs(fileName);
    UpdateWindowCaption();
}

void TfmMainBase::acExitExecute()
{
    // The close question saves.
    close();
}

// --- Restore Database --------------------------------------------------------------------

void TfmMainBase::subRestoreDBClick()
{
    if (!subRestoreDB)
        return;
    // Clearing comes before the checks, so without a backup list or an open collection the menu is
    // empty instead of showing old entries. QMenu deletes the actions it owns here, and their
    // connections go with them.
    subRestoreDB->clear();
    TKVXBackupList* backups = KVXBackupList();
    if (!backups || !Root())
        return;
    std::vector<TKVXBackup*> list;
    backups->ListBackups(Root()->DBGuid(), list);
    for (const TKVXBackup* backup : list)
        AddRestoreEntry(*backup);
}

// Needs an open collection: Root() is used unchecked, as subRestoreDBClick has tested it. A
// negative item count stands for an unknown one and gives "name (n/a)"; a count of 120 gives the
// name followed by 120 and the plural item name in brackets.
void TfmMainBase::AddRestoreEntry(const TKVXBackup& backup)
{
    const QString name = QFileInfo(backup.BackupFileName()).fileName();
    const QString caption = backup.ItemCount() < 0
                                ? QStringLiteral("%1 (n/a)").arg(name)
                                : QStringLiteral("%1 (%2 %3)").arg(name).arg(backup.ItemCount()).arg(
                                      Root()->GetMainItemPlural());
    QAction* entry = subRestoreDB->addAction(caption);
    entry->setData(backup.BackupFileName());
    // The lambda keeps the path and not the backup, since the click comes after this listing has
    // ended. RestoreBackupCopy finds the backup again by the same path.
    const QString file = backup.BackupFileName();
    connect(entry, &QAction::triggered, this, [this, file] { miRestoreDBMenuClick(file); });
}

// Lists the backups afresh and matches on the full file name. The result is the file to open; an
// empty string stands for no backup list, no collection or no match, and the caller takes it as a
// failure.
QString TfmMainBase::RestoreBackupCopy(const QString& backupFileName)
{
    TKVXBackupList* backups = KVXBackupList();
    if (!backups || !Root())
        return {};
    std::vector<TKVXBackup*> list;
    backups->ListBackups(Root()->DBGuid(), list);
    for (const TKVXBackup* backup : list)
        if (backup->BackupFileName() == backupFileName)
            return backup->Restore();
    return {};
}

bool TfmMainBase::miRestoreDBMenuClick(const QString& backupFileName)
{
    const QString restored = RestoreBackupCopy(backupFileName);
    if (restored.isEmpty()) {
        // Nothing to open: the collection that is open stays open.
        ShowErrorDialog(FormatMessageTemplate(
            LangText(QStringLiteral("strRestoreFailed"), QStringLiteral("The backup %s could not be restored.")),
            {QFileInfo(backupFileName).fileName()}));
        return false;
    }
    return OpenDatabase(restored);
}

// --- Import from another collection -------------------------------------------------------

bool TfmMainBase::ImportOtherCollection(const QString& fileName)
{
    // The Root() test has to come first, because the form takes the collection by reference.
    return Root() && TfmImportFromOtherDb::OpenForm(this, *Root(), fileName);
}

namespace {
// What an import of another collection file did, for the person who asked.
QString ImportedCollectionSummary(TRootItem& root, const TRootItem::TItemMergeCounts& counts)
{
    // The singular serves for 1 alone and 0 takes the plural: with the names Comic and Comics,
    // counts of 1 and 0 read "1 comic" and "0 comics".
    const auto items = [&root](int count) {
        return QString::number(count) + QLatin1Char(' ') +
               (count == 1 ? root.GetMainItemName() : root.GetMainItemPlural()).toLower();
    };
    return FormatMessageTemplate(LangText(QStringLiteral("strImportOtherCollectionDone"),
                                          QStringLiteral("%s added; %s skipped, as they are in the collection already.")),
                                 {items(counts.added), items(counts.skipped)});
}
} // namespace

void TfmMainBase::acImportOtherCollectionExecute()
{
    if (!Root() || Root()->ModeReadOnly())
        return;
    QString fileName;
    if (!ExecuteOpenDialog(fileName))
        return;
    // The list stays marked invalid while the import may be changing it, and is made valid again
    // below on both outcomes, before the views refresh. A return added in between would leave it
    // invalid.
    SetListValid(false);
    const bool imported = ImportOtherCollection(fileName);
    // A cancelled or failed import selects and saves nothing, while the refresh further down runs
    // either way.
    if (imported) {
        SelectCollection();
        SaveDatabase();
    }
    SetListValid(true);
    RefreshCollectionViews();
    UpdateWindowCaption();
    // The name is that of the other collection, not of the open one, and the call is made
    // whichever way the import ended.
    CloseLockFile(*Root(), fileName);
    if (imported)
        ShowInfoMessage(ImportedCollectionSummary(*Root(), Root()->LastItemMergeCounts()));
}

// --- Re-assign the index fields -------------------------------------------------------------

bool TfmMainBase::OpenSelectFields(TDataFieldRefList* preset, const QString& extraTitle, bool titleFlag)
{
    return TfmSelectKVXFields::OpenForm(preset, TListType(kListTypeMain), ftReassignIndexSort, extraTitle, this,
                                        titleFlag, QString());
}

void TfmMainBase::acAssignIndexExecute()
{
    TFieldListManager* presets = FieldListManager();
    // Without a preset the command ends before the dialog opens. The fields are not handed on to
    // ReassignIndices, which asks the manager for the preset itself.
    TDataFieldRefList* preset = presets ? presets->GetReassignIndexSortFields(TListType(kListTypeMain)) : nullptr;
    if (!preset)
        return;
    if (OpenSelectFields(preset, LangText(QStringLiteral("IDS_28"), QStringLiteral(" for Index sequence")), false))
        ReassignIndices();
}

void TfmMainBase::acNewReassignSortFieldsExecute()
{
    // A null preset is what sets this command apart from acAssignIndexExecute, which opens the
    // existing one.
    if (OpenSelectFields(nullptr, QString(), true))
        ReassignIndices();
}

void TfmMainBase::miReassignSortFieldMenuItemClick(int index)
{
    TFieldListManager* presets = FieldListManager();
    TFieldListList* list = presets ? presets->GetFieldListList(TListType(kListTypeMain), ftReassignIndexSort) : nullptr;
    if (!list || index < 0 || index >= list->Count())
        return;
    if (auto* sort = dynamic_cast<TSortFieldRefList*>(list->getFieldList(index))) {
        // The chosen set is made active before the re-numbering, because ReassignIndices takes no
        // fields and reads them back from the manager. The other way round it would not know of
        // this choice.
        presets->SetActiveFieldList(TListType(kListTypeMain), ftReassignIndexSort, sort);
        ReassignIndices();
    }
}

namespace {

// The collection in the preset's order, as its own sort by those fields
// orders it, with each item's compared values read once instead of on
// every comparison.
void SortItemsForReassign(TDataListBase& items, const TSortFieldRefList* fields)
{
    // A working list of the same items: it is sorted first, and the collection's own list is then
    // brought into its order.
    TDataRefList sorted(nullptr, nullptr);
    sorted.SetCapacity(items.Count());
    for (TDataItem* item : items) {
        // A list with an empty entry cannot go through the item lookup below, so the list's own,
        // slower sort does the whole job.
        if (!item) {
            items.Sort(fields);
            return;
        }
        sorted.Add(item);
    }
    TListSortKeys keys;
    keys.Sort(sorted, fields);
    // The items moved to their places by exchanges: a sort by place would
    // look each item up on every comparison.
    std::unordered_map<TDataItem*, int> places;
    // Holds where each item stands in the collection's list at present, so finding the item wanted
    // at a place takes one lookup instead of a search.
    places.reserve(static_cast<std::size_t>(items.Count()));
    int position = 0;
    for (TDataItem* item : items)
        places.emplace(item, position++);
    for (int i = 0; i < sorted.Count(); ++i) {
        TDataItem* wanted = sorted.getItem(i);
        const int at = places.at(wanted);
        if (at == i)
            continue;
        // The displaced item is recorded before the exchange, while it still stands at i. With A B
        // C to become C A B, place 0 wants C from 2: A is noted at 2 and the list becomes C B A.
        // Place 1 then wants A from 2, which gives C A B, and place 2 is right already.
        places[items.getItem(i)] = at;
        places[wanted] = i;
        items.Exchange(i, at);
    }
    // Checks the order in one pass and forgets the list's sort field, as
    // every sort does.
    for (int i = 0; i < sorted.Count(); ++i)
        places[sorted.getItem(i)] = i;
    items.SortCustomList([&places](TDataItem* a, TDataItem* b) { return places.at(a) - places.at(b); });
}

} // namespace

void TfmMainBase::ReassignIndices()
{
    if (!Root() || !Root()->ItemList())
        return;
    TFieldListManager* presets = FieldListManager();
    {
        TProcess process(this);
        process.SetCaption(LangText(QStringLiteral("strUpdating"), QStringLiteral("Updating...")));
        // Half a re-numbering would leave two items with one number.
        process.HideCancelButton();
        TProcessRun run(process);
        // The sort decides the numbers, as AssignIndices runs after it on the same list. Without a
        // sort preset the items keep their present order and are numbered all the same.
        if (auto* sort = dynamic_cast<TSortFieldRefList*>(
                presets ? presets->GetReassignIndexSortFields(TListType(kListTypeMain)) : nullptr))
            SortItemsForReassign(*Root()->ItemList(), sort);
        Root()->AssignIndices();
    }
    // The block above has ended, so the run and then the process are destroyed before the save and
    // the refresh begin.
    SaveDatabase();
    DoRefresh();
}

// --- Added dates in a skipped hour -------------------------------------------------------------

TDateTime TfmMainBase::FixSkippedLocalTime(TDateTime value, const QTimeZone& zone)
{
    // Values that are no usable date, and the "no date" value itself, come back exactly as they
    // were; the caller relies on that when it compares.
    if (!zone.isValid() || !IsPossibleDate(value) || value == kNoDate)
        return value;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDateTime(value, year, month, day, hour, minute, second, msec);
    // The wall-clock reading, counted as if it were UTC, so it compares
    // with the transitions' local readings without any zone rules.
    const QDateTime wall(QDate(year, month, day), QTime(hour, minute, second, msec), QTimeZone::utc());
    if (!wall.isValid())
        return value;
    // The reading is treated as UTC and so is off by the zone's offset, which is less than a day.
    // Two days on each side are enough to take in the transition that matters.
    const QDateTime from = wall.addDays(-2);
    const QDateTime to = wall.addDays(2);
    for (const QTimeZone::OffsetData& transition : zone.transitions(from, to)) {
        // The offset one second before the change is the one the old clock ran on, and the
        // difference to the new one is the length of the gap.
        const int before = zone.offsetFromUtc(transition.atUtc.addSecs(-1));
        const int after = transition.offsetFromUtc;
        if (after <= before)
            continue; // clocks go back: no hour is skipped
        const QDateTime gapStart = transition.atUtc.addSecs(before);
        const int gap = after - before;
        // The gap includes its start and excludes its end. With offsets of 3600 and 7200 seconds
        // and a change at 01:00 UTC, it runs from 02:00 to 03:00: 02:30 becomes 03:30, and 03:00
        // stays. A moved value lies past the gap, so a second run leaves it alone.
        if (wall >= gapStart && wall < gapStart.addSecs(gap))
            return value + gap / 86400.0;
    }
    return value;
}

bool TfmMainBase::AskContinue()
{
    return AskYesNo(LangText(QStringLiteral("strContinue"), QStringLiteral("Continue?"))) == mrYes;
}

void TfmMainBase::acFixAddedDatesExecute()
{
    if (!Root() || !Root()->ItemList() || !AskContinue())
        return;
    const QTimeZone zone = QTimeZone::systemTimeZone();
    mFixedAddedDates = 0;
    for (TDataItem* item : *Root()->ItemList()) {
        if (!item)
            continue;
        // An exact comparison is enough here, since a date outside a gap is returned without any
        // arithmetic on it.
        const TDateTime fixed = FixSkippedLocalTime(item->DateAdded(), zone);
        if (fixed != item->DateAdded()) {
            // A repair of the stored value, not a change by the user.
            item->SetDateAdded(fixed);
            ++mFixedAddedDates;
        }
    }
    SaveDatabase();
    RefreshCollectionViews();
}
