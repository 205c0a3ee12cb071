// The window's side of the views' events: the collection-status filter,
// thumbnail regeneration and repair, edit mode of the list, and the
// commands the views' keys and menus reach.
#include "ui/main/fMain.h"

#include "model/cRootItem.h"
#include "services/Logger.h"
#include "services/MessageDialogs.h"
#include "services/cVellorPrefs.h"
#include "storage/cThumbNails.h"
#include "ui/main/cFolderTreeEvents.h"
#include "ui/main/cListInPlaceEdit.h"
#include "ui/main/cMainViews.h"
#include "ui/main/cThumbnailView.h"

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QMenu>
#include <QSlider>
#include <QTreeView>

// Wires the views' hooks, the size slider and the edit mode action to this window. The hooks
// capture this, and mViews, tbThumbSize and acToggleEditMode are used unchecked, so build them
// first. Run it once: a second run would double the connections and add another regenerate action.
void TfmMain::ConnectViewEvents()
{
    TMainViewsHooks& hooks = mViews->Hooks();
    hooks.EditItem = [this] { acEditItemExecute(); };
    hooks.RemoveItem = [this] { acRemoveItemExecute(); };
    // The enabled command goes first, so whatever is attached to it runs too. Without it, or while
    // it is disabled, the views select their items directly.
    hooks.SelectAll = [this] {
        if (QAction* selectAll = Command(QStringLiteral("acSelectAll")); selectAll && selectAll->isEnabled())
            selectAll->trigger();
        else
            mViews->SelectAllItems();
    };
    hooks.CanDragItem = [this](TDataObject* item) { return !InEditMode() && CanDragItem(item); };
    hooks.FolderDragOver = [this](TDataObject* folder) {
        // The dragged items are the selection; its first item stands for them.
        return CanDropOnFolder(GetCurrentItem(), folder);
    };
    hooks.ShowListMenu = [this](bool folder, const QPoint& at) {
        const QString name = folder ? QStringLiteral("pmListLookupItem") : QStringLiteral("pmListListItem");
        // The caption follows the item under the list's current index. A node that is not a
        // TDataItem reaches UpdateMarkCompletedCaption as null through the dynamic_cast.
        if (folder)
            UpdateMarkCompletedCaption(
                dynamic_cast<TDataItem*>(mViews->GetDataObjectFromNode(mViews->tlMain->currentIndex())));
        if (auto* menu = findChild<QMenu*>(name))
            menu->popup(at);
    };
    hooks.ShowTreeFolderMenu = [this](TDataObject* folder, const QPoint& at) {
        // The right click may have just selected the folder: its commands
        // follow before the menu shows.
        UpdateInterface();
        UpdateMarkCompletedCaption(dynamic_cast<TDataItem*>(folder));
        if (auto* menu = findChild<QMenu*>(QStringLiteral("pmTreeLookupItem")))
            menu->popup(at);
    };
    hooks.ShowThumbMenu = [this](const QPoint& at) {
        if (auto* menu = findChild<QMenu*>(QStringLiteral("pmThumbView")))
            menu->popup(at);
    };
    hooks.ToggleGroupSortField = [this] {
        ToggleGroupSortField();
        // The views keep their own copy of the field, so it is copied after each toggle. Without
        // this they would go on grouping by the old one.
        mViews->mGroupSortField = mGroupSortField;
    };
    hooks.UpdateShelfWallpaper = [this] { UpdateShelfWallpaper(); };
    // A value edited in the list: the commands and the counts follow it.
    hooks.ItemEdited = [this](TDataItem*) {
        UpdateInterface();
        UpdateStatusBar();
    };
    hooks.ThumbSizeLimits = [this](bool canIncrease, bool canDecrease) {
        if (QAction* increase = Command(QStringLiteral("acThumbSizeIncrease")))
            increase->setEnabled(canIncrease);
        if (QAction* decrease = Command(QStringLiteral("acThumbSizeDecrease")))
            decrease->setEnabled(canDecrease);
    };
    connect(tbThumbSize, &QSlider::valueChanged, this, [this](int position) {
        if (TThumbnailViews* thumbnails = mViews->Thumbnails())
            thumbnails->tbThumbSizeChange(position);
    });
    // valueChanged fires only on a change, so the slider's present position is handed over once
    // here. Otherwise the thumbnails would not know it until the first move.
    if (TThumbnailViews* thumbnails = mViews->Thumbnails())
        thumbnails->tbThumbSizeChange(tbThumbSize->value());
    // triggered is not emitted by setChecked, so code that merely sets the check mark does not
    // start ApplyEditMode.
    connect(acToggleEditMode, &QAction::triggered, this, [this] { ApplyEditMode(); });
    auto* regenerate = new QAction(tr("Regenerate Thumbnails"), this);
    regenerate->setObjectName(QStringLiteral("acThumbRegenerate"));
    connect(regenerate, &QAction::triggered, this, [this] { acThumbRegenerateExecute(); });
    addAction(regenerate);
}

// --- Collection-status filter ---

void TfmMain::SetCollectionStatusFilter(int index, bool store)
{
    // An index out of range falls back to filter 0. With a count of 5, for example, both -1 and 5
    // become 0.
    if (index < 0 || index >= kCollectionStatusFilterCount)
        index = 0;
    TfmMainBase::SetCollectionStatusFilter(index, store);
    // Each action is set, not just the new one, so the previous filter loses its check mark.
    for (int i = 0; i < kCollectionStatusFilterCount; ++i)
        if (QAction* action = Command(CollectionStatusActionName(i)))
            action->setChecked(i == index);
    if (auto* submenu = findChild<QMenu*>(QStringLiteral("subCollectionStatus"))) {
        QAction* command = Command(CollectionStatusCommandName(index));
        submenu->setIcon(command ? command->icon() : QIcon());
    }
    // The filter can be set before the views exist; the base class has then taken the index
    // already. The counts are refreshed after the views have filtered, as they depend on it.
    if (mViews) {
        mViews->SetCollectionStatusFilter(index);
        UpdateStatusBar();
    }
}

// --- Thumbnails ---

bool TfmMain::AskRegenerateQualityThumbs()
{
    return AskYesNo(LangText(QStringLiteral("strRegenerateQualityThumbs"),
                             QStringLiteral("The thumbnails of this collection can be made again in a better "
                                            "quality. Regenerate all thumbnails now?"))) == mrYes;
}

void TfmMain::RunThumbProcess(TDataRefList& items)
{
    TThumbProcess process(this);
    process.DoProcess(&items, QStringLiteral(".png"), TThumbMethod::tmHighQualityFilter);
}

// Works on the root's whole item list, whatever is selected. The items are first gathered in a
// list of their own, and null entries are left out.
void TfmMain::RegenerateAllThumbnails()
{
    TRootItem* root = Root();
    if (!root || !root->ItemList())
        return;
    TDataRefList items(nullptr, nullptr);
    for (int i = 0; i < root->ItemList()->Count(); ++i)
        if (TDataItem* item = root->ItemList()->getItem(i))
            items.Add(item);
    RunThumbProcess(items);
    // Every picture is read from its file again when next shown.
    if (mViews && mViews->Thumbnails())
        mViews->Thumbnails()->ReloadAll();
}

void TfmMain::RepairOldVersionThumbnails(int dbVersionOld, int /*appVersionOld*/)
{
    LogStep(QStringLiteral("DoV15_3_3ThumbRepairAction"));
    if (!NeedsThumbRepair(dbVersionOld))
        return;
    // Counts the questions asked, so it rises even when the answer is no. It stays put when
    // NeedsThumbRepair rules the repair out.
    ++mThumbRepairQuestions;
    if (!AskRegenerateQualityThumbs())
        return;
    LogStep(QStringLiteral("DoV15_3_3ThumbRepairAction - Do Repair"));
    if (!Root() || !Root()->ItemList() || Root()->ItemList()->Count() == 0)
        return;
    LogStep(QStringLiteral("DoV15_3_3ThumbRepairAction - Thumbs to repair. Start repairing."));
    RegenerateAllThumbnails();
    LogStep(QStringLiteral("DoV15_3_3ThumbRepairAction - End repair."));
}

// Regenerates the selected items only. The view state is saved before the work and restored on the
// first item; with nothing selected the method ends before any thumbnail is touched.
void TfmMain::acThumbRegenerateExecute()
{
    if (!mViews)
        return;
    mViews->SaveState();
    TDataRefList items(nullptr, nullptr);
    mViews->GetSelectedItems(items, true, false);
    if (items.Count() == 0)
        return;
    RunThumbProcess(items);
    // Just the regenerated items are refreshed here, while RegenerateAllThumbnails reloads every
    // picture.
    for (int i = 0; i < items.Count(); ++i)
        if (mViews->Thumbnails())
            mViews->Thumbnails()->RefreshItemThumb(items.getItem(i));
    mViews->SelectItems(items.getItem(0), &items);
    mViews->RestoreState(items.getItem(0), true, false);
}

// --- Edit mode ---

void TfmMain::acToggleEditModeExecute()
{
    // The flag is flipped first because ApplyEditMode reads it and never changes it.
    SetInEditMode(!InEditMode());
    ApplyEditMode();
}

// Brings sync, columns, list and selection in line with the current InEditMode(). The order
// matters: the focused item and field are noted before the rebuilds, and put back after them.
void TfmMain::ApplyEditMode()
{
    const bool editing = InEditMode();
    LogStep(QStringLiteral("acToggleEditModeExecute"));
    // No sync may replace items while their values are being edited.
    BlockSync(editing, !editing && Prefs && Prefs->AutoSync());
    if (!mViews)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TDataItem* focused = GetCurrentItem();
    // Entering edit mode keeps the cell the person was on: its field, since
    // the check column comes and goes and the columns shift with it.
    const std::optional<TListColumn> focusedColumn = mViews->ListColumnAt(mViews->tlMain->currentIndex().column());
    // Example: with the check column showing, entering stores true and hides it, and leaving sets
    // it back to true. If it was hidden, false is stored and leaving skips this block.
    if (Prefs && Prefs->MainSelectionMode() && (editing || mSelectionModeBeforeEdit)) {
        // The check column goes in edit mode and comes back after it only
        // when it showed before: the list looks as it did.
        if (editing)
            mSelectionModeBeforeEdit = mViews->mSelectionMode;
        mViews->mSelectionMode = editing ? false : mSelectionModeBeforeEdit;
        mViews->UpdateListViewColumns(false);
        mViews->RefreshListAndTree();
    }
    mViews->InPlaceEdit()->SetEditMode(editing);
    mViews->SaveState();
    // The database is written on leaving only. Entering edit mode has nothing to save yet.
    if (!editing) {
        mViews->tlMain->setCurrentIndex(mViews->tlMain->currentIndex().siblingAtColumn(0));
        SaveDatabase();
    }
    SetListValid(false);
    mViews->RefreshListAndTree();
    SetListValid(true);
    // The last argument is true unless the preference to stay in the folder is set; missing
    // preferences count as not set.
    mViews->RestoreState(focused, true, !(Prefs && Prefs->AfterEditStayInFolder()));
    // The field is looked up again because its number may have changed: one at column 3 behind the
    // check column is at 2 once that column is gone. -1 means there is no cell to return to, and
    // column 0 needs no move.
    const int column = editing && focusedColumn ? mViews->ListColumnOf(*focusedColumn) : -1;
    if (column > 0) {
        const QModelIndex row = mViews->tlMain->currentIndex();
        if (row.isValid())
            mViews->tlMain->selectionModel()->setCurrentIndex(row.siblingAtColumn(column),
                                                            QItemSelectionModel::ClearAndSelect);
    }
    mViews->tlMain->viewport()->update();
    UpdateInterface();
    // Qt stacks override cursors, so each set needs its restore. The only early return comes
    // before the cursor is set.
    QApplication::restoreOverrideCursor();
    // Automatic sync starts again only here, after the edits are saved and the lists rebuilt.
    if (!editing)
        StartAutosync();
}
