// The column and sort presets of the list: the columns made from the
// active column preset, the user's order and widths written back into it,
// the sort of the current list, and the commands and menus of both presets.
#include "ui/main/cMainViews.h"

#include "filters/cFieldListManager.h"
#include "model/cDataFields.h"
#include "model/cFieldRefs.h"
#include "model/cRootItem.h"
#include "services/DpiUtils.h"
#include "services/cComicPrefs.h"
#include "services/Logger.h"
#include "ui/filters/fManagePresets.h"
#include "ui/filters/fSelectKVXFields.h"
#include "ui/main/cListSortKeys.h"
#include "ui/main/cMainTreeModel.h"

#include <QAction>
#include <QActionGroup>
#include <QHeaderView>
#include <QMenu>
#include <QTreeView>

namespace {

// Turns the active column preset into the list's columns, writes the user's order and widths back
// into it, picks and applies the sort in force, and runs the dialogs and menus of the presets.
// UpdateListViewColumns builds from the preset alone, so switching a column preset or opening its
// manager calls SaveColumnWidths first, then rebuilds the columns and refreshes list and tree.
// Sort changes pass through ResortKeepingItem, which saves the view state before the rows move and
// restores it afterwards. The field list manager may be absent, so the lookups test it for null.
void LogStep(const QString& text)
{
    LogMessage(text, false, kLogTrace, CurrentLogLevel());
}

constexpr int kDefaultColumnWidth = 100;

} // namespace

// --- Presets in force ---

TDataFieldRefList* TMainViews::GetActiveColumnFields(TListType listType) const
{
    TFieldListManager* manager = FieldLists();
    return manager ? manager->GetActiveColumnFields(listType) : nullptr;
}

TSortFieldRefList* TMainViews::GetQuickSortFields(TListType listType) const
{
    TFieldListManager* manager = FieldLists();
    return manager ? manager->GetQuickSortFields(listType, true) : nullptr;
}

// A quick sort holding at least one field wins over the active preset. An empty quick sort counts
// as none, and the result is null when neither is there, so callers test both the pointer and the
// count.
TSortFieldRefList* TMainViews::GetCurrentSortFields(TListType listType) const
{
    TFieldListManager* manager = FieldLists();
    if (!manager)
        return nullptr;
    if (TSortFieldRefList* quick = manager->GetQuickSortFields(listType, false); quick && quick->Count() > 0)
        return quick;
    return dynamic_cast<TSortFieldRefList*>(manager->GetActiveSortFields(listType));
}

// Gives null without folders, which makes GetGroupLevelCount return 0 and ends the folder walks
// that loop over the levels. With preset -4 but no quick folder list, the active preset is used
// after all.
TDataFieldRefList* TMainViews::GetActiveGroupFields(TListType listType) const
{
    TFieldListManager* manager = FieldLists();
    if (!manager || !HasFolders())
        return nullptr;
    // -4: the single folder field chosen from the folder menu.
    if (mGroupFieldPreset == -4 && manager->QuickGroupFields())
        return manager->QuickGroupFields();
    return manager->GetActiveGroupFields(listType);
}

int TMainViews::GetGroupLevelCount() const
{
    const TDataFieldRefList* preset = GetActiveGroupFields(mTreeType);
    return preset ? preset->Count() : 0;
}

// --- Columns ---

void TMainViews::UpdateListViewColumns(bool clearTree)
{
    LogStep(QStringLiteral("UpdateListViewColumns - Start"));
    if (clearTree)
        ClearTree(mListModel);
    mIgnoreEvents = true;
    // A missing preset, or one of another class, counts as having no fields: the list then gets at
    // most the check column and the folder column.
    auto* preset = dynamic_cast<TColumnFieldRefList*>(GetActiveColumnFields(mListType));
    const int fieldCount = preset ? preset->Count() : 0;
    // A lock index past the preset's end is dropped: index 4 with 3 fields becomes -1, and no
    // column is frozen.
    if (mColumnLockIdx >= fieldCount)
        mColumnLockIdx = -1;
    // The check and folder columns join the frozen band 0 when some field is locked. Otherwise
    // they stay in band 1 with the rest, where the stable sort keeps them in front because they
    // were added first.
    const int lockedBand = mColumnLockIdx >= 0 ? 0 : 1;
    std::vector<TListColumn> columns;
    if (mSelectionMode) {
        TListColumn check;
        check.width = ScaleByDPI(92);
        check.band = lockedBand;
        check.checkColumn = true;
        columns.push_back(check);
    }
    int first = 0;
    if (FoldersInList()) {
        TListColumn folder;
        folder.folderColumn = true;
        folder.width = mGroupColumnWidth;
        folder.band = lockedBand;
        // The folder column takes over the first preset field, so the loop below starts at 1 and
        // the field is not shown twice. Without such a field the column has no caption set here
        // and the loop starts at 0.
        if (fieldCount > 0 && preset->getItem(0)->Field()) {
            TDataField* field = preset->getItem(0)->Field();
            folder.caption = field->ColumnName();
            folder.tag = field->Id();
            folder.editable = field->Editable();
            first = 1;
        }
        columns.push_back(folder);
    }
    for (int i = first; i < fieldCount; ++i) {
        TColumnField* entry = preset->getItem(i);
        TDataField* field = entry ? entry->Field() : nullptr;
        if (!field)
            continue;
        TListColumn column;
        // The lock index is inclusive: with index 1 and four fields, fields 0 and 1 go to band 0,
        // fields 2 and 3 to band 1.
        column.band = i <= mColumnLockIdx ? 0 : 1;
        column.caption = field->ColumnName();
        // A negative width means none was stored, and the default is scaled for the screen. A
        // stored width is used as it is, because SaveColumnWidths takes it from the header in real
        // pixels.
        column.width = entry->ColumnWidth() < 0 ? ScaleByDPI(kDefaultColumnWidth) : entry->ColumnWidth();
        column.tag = field->Id();
        column.editable = field->Editable();
        columns.push_back(column);
    }
    // Frozen columns first; within a band in preset order.
    std::stable_sort(columns.begin(), columns.end(), [](const TListColumn& a, const TListColumn& b) {
        return a.band < b.band;
    });
    mListModel->SetColumns(std::move(columns));
    QHeaderView* header = tlMain->header();
    const auto& made = mListModel->Columns();
    for (int i = 0; i < static_cast<int>(made.size()); ++i) {
        // The user may have dragged sections about. Going from left to right, each section is
        // moved to the place of its own index, and the sections already placed stay put, so
        // afterwards model order and visual order agree.
        header->moveSection(header->visualIndex(i), i);
        header->resizeSection(i, made[static_cast<std::size_t>(i)].width);
        header->setSectionResizeMode(i, made[static_cast<std::size_t>(i)].checkColumn ? QHeaderView::Fixed
                                                                                       : QHeaderView::Interactive);
    }
    UpdateSortArrows();
    LogStep(QStringLiteral("UpdateListViewColumns - End"));
    mIgnoreEvents = false;
}

std::optional<TListColumn> TMainViews::ListColumnAt(int column) const
{
    const auto& columns = mListModel->Columns();
    if (column < 0 || column >= static_cast<int>(columns.size()))
        return std::nullopt;
    return columns[static_cast<std::size_t>(column)];
}

// Columns are compared by kind and tag instead of by index, so a copy taken before a rebuild still
// finds its new place. The result is -1 when the column is gone.
int TMainViews::ListColumnOf(const TListColumn& column) const
{
    const auto& columns = mListModel->Columns();
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        const TListColumn& each = columns[static_cast<std::size_t>(i)];
        if (each.checkColumn == column.checkColumn && each.folderColumn == column.folderColumn &&
            each.tag == column.tag)
            return i;
    }
    return -1;
}

// The place is worked out from the bands, not from the header, so dragged sections play no part.
// It counts on the frozen columns coming first, as UpdateListViewColumns sorts them: for bands 0,
// 0, 1, 1 the third column gets 0 + 2 = 2.
int TMainViews::ColumnAtVisualPosition(int position) const
{
    const auto& columns = mListModel->Columns();
    int bandZeroSeen = 0;
    int inBandZero = 0;
    int inBandOne = 0;
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        const int visual = columns[static_cast<std::size_t>(i)].band == 0 ? inBandZero++ : inBandOne++ + bandZeroSeen;
        if (columns[static_cast<std::size_t>(i)].band == 0)
            ++bandZeroSeen;
        if (visual == position)
            return i;
    }
    return -1;
}

void TMainViews::SaveColumnWidths()
{
    auto* preset = dynamic_cast<TColumnFieldRefList*>(GetActiveColumnFields(mListType));
    if (!preset)
        return;
    // The first field and its width are read before the preset is cleared, since its entries
    // cannot be asked afterwards.
    TDataField* firstField = preset->Count() > 0 && preset->getItem(0) ? preset->getItem(0)->Field() : nullptr;
    const int firstWidth = firstField && preset->getItem(0)->ColumnWidth() >= 0 ? preset->getItem(0)->ColumnWidth()
                                                                               : ScaleByDPI(kDefaultColumnWidth);
    preset->ClearAndFree();
    const bool foldersInList = FoldersInList();
    // The folder column shows the first field, so that field goes back to the front of the preset.
    // It keeps its old stored width, because the column on screen is sized from mGroupColumnWidth.
    // The place checked is 1 when the check column stands before it, else 0.
    if (foldersInList && firstField && ColumnAtVisualPosition(mSelectionMode ? 1 : 0) >= 0)
        preset->AddColumn(firstField, firstWidth);
    const QHeaderView* header = tlMain->header();
    const auto& columns = mListModel->Columns();
    // The leading check and folder columns are passed over: start is 2 with both, 1 with one of
    // them and 0 with neither.
    const int start = (foldersInList ? 1 : 0) + (mSelectionMode ? 1 : 0);
    // Walking by visual position stores the order the user sees: if the header shows logical
    // columns 2, 0, 1, the preset receives their fields in that order.
    for (int position = start; position < header->count(); ++position) {
        const int logical = header->logicalIndex(position);
        if (logical < 0 || logical >= static_cast<int>(columns.size()))
            continue;
        const TListColumn& column = columns[static_cast<std::size_t>(logical)];
        // Only columns that name a field are stored: the check and folder
        // columns, or a tag the registry lacks, would become empty entries.
        TDataField* field = column.checkColumn || column.folderColumn ? nullptr : FieldOfID(column.tag);
        if (field)
            preset->AddColumn(field, header->sectionSize(logical));
    }
}

// --- Sorting ---

void TMainViews::UpdateSortArrows()
{
    LogStep(QStringLiteral("UpdateSortArrows"));
    TSortFieldRefList* sort = GetCurrentSortFields(mListType);
    QHeaderView* header = tlMain->header();
    TSortField* first = sort && sort->Count() > 0 ? sort->getItem(0) : nullptr;
    const auto& columns = mListModel->Columns();
    // Without a first sort field the loop body does not run and the arrow is cleared below. The
    // folder column can match too, as it carries the tag of the field it shows; the check column
    // is left out.
    for (int i = 0; first && first->Field() && i < static_cast<int>(columns.size()); ++i)
        if (!columns[static_cast<std::size_t>(i)].checkColumn && columns[static_cast<std::size_t>(i)].tag == first->Field()->Id()) {
            // A sort order of -1 means descending, and other values are shown as ascending.
            const bool descending = first->SortOrder() == -1;
            header->setSortIndicator(i, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
            mListModel->SetSortColumn(i, descending);
            return;
        }
    // Section -1 takes the arrow off the header, and the model is told the same so that both
    // agree.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    mListModel->SetSortColumn(-1, false);
}

// A lookup list is sorted on the single field in mGroupSortField. Other lists use the sort from
// GetCurrentSortFields, and list type 0, or a list with no sort fields, keeps its order.
void TMainViews::SortList()
{
    LogStep(QStringLiteral("SortList - Start"));
    if (mListType == kListTypeLookup) {
        TDataField* field = FieldOfID(mGroupSortField);
        // Whether this is the year list is judged by the first item's parent, so an empty list
        // counts as not being it.
        const bool yearList = mRoot && mCurrentList->Count() > 0 &&
                              mCurrentList->getItem(0)->Paarent() == mRoot->GetYearList();
        // The order passed is 1 just for the sort name outside the year list. The year list gets
        // -1 even for that field, as do the other fields.
        const int order = mGroupSortField == MetaFieldID::lfSortName && !yearList ? 1 : -1;
        if (field)
            mCurrentList->SortOnField(field, order);
    } else if (mListType != 0) {
        if (TSortFieldRefList* sort = GetCurrentSortFields(mListType); sort && sort->Count() > 0)
            mSortKeys->Sort(*mCurrentList, sort);
    }
    LogStep(QStringLiteral("SortList - End"));
}

void TMainViews::BeginSortedList()
{
    mSortKeys->BeginSorted();
}

void TMainViews::EndSortedList()
{
    mSortKeys->EndSorted();
}

void TMainViews::ResortKeepingItem()
{
    TDataItem* current = nullptr;
    // The comma expression fills the list before its count is tested. The item is fetched before
    // anything is sorted, because the selected rows no longer tell which item it was once the rows
    // move.
    if (TDataRefList selected(nullptr, nullptr); (GetSelectedItems(selected, true, false), selected.Count() > 0))
        current = selected.getItem(0);
    // The state has to be saved while the old order is still on screen. RestoreState at the end
    // reads it, and its rebuild argument makes it go by the saved folders.
    SaveState();
    UpdateSortArrows();
    SortList();
    RefreshList(true);
    SelectItem(current);
    RefreshCollectionTree();
    RefreshListTree(mCollectionRootNode);
    RestoreState(current, true, true);
}

void TMainViews::ApplySortPreset()
{
    ResortKeepingItem();
    BuildSortMenu();
    if (mHooks.UpdateInterface)
        mHooks.UpdateInterface();
}

// --- Editing presets ---

bool TMainViews::OpenManagePresets(TListType listType, int use)
{
    return TfmManagePresets::OpenForm(listType, use, window());
}

bool TMainViews::OpenSelectFields(TDataFieldRefList* preset, int use, const QString& confirmation)
{
    return TfmSelectKVXFields::OpenForm(preset, mListType, use, QString(), window(), true, confirmation);
}

void TMainViews::acColumnFieldsExecute()
{
    if (mListType == 0 || mListType == kListTypeLookup)
        return;
    SaveColumnWidths();
    if (OpenManagePresets(mListType, ftColumns)) {
        // The value -3 matches no menu index. BuildPresetMenus replaces it with the active
        // preset's own index when that preset is in the list; otherwise no entry is marked.
        mColumnFieldPreset = -3;
        UpdateListViewColumns(false);
        RefreshListAndTree();
    }
    // The menu is built again after a cancelled dialog as well.
    BuildColumnMenu();
}

void TMainViews::acSortFieldsExecute()
{
    if (mListType == 0 || mListType == kListTypeLookup)
        return;
    if (OpenManagePresets(mListType, ftSort)) {
        ResortKeepingItem();
        if (mHooks.UpdateInterface)
            mHooks.UpdateInterface();
    }
    BuildSortMenu();
}

void TMainViews::EditFieldSet(TDataFieldRefList* preset, int use)
{
    TFieldListManager* manager = FieldLists();
    // The quick folder list is not a stored preset, so the dialog gets a text asking whether to
    // save it. Other presets are opened with an empty text.
    const bool singleFolder = manager && preset == manager->QuickGroupFields() && use == ftGroup;
    const QString confirmation =
        singleFolder ? LangText(QStringLiteral("strSavePresetConfirm"), tr("Save this folder field as a preset?"))
                     : QString();
    // After an accepted dialog each use refreshes what depends on it: columns need new headers and
    // rows, a sort needs a new order, and folder fields are left to the hook. UpdateInterface runs
    // after a cancel too.
    if (OpenSelectFields(preset, use, confirmation)) {
        if (use == ftColumns) {
            UpdateListViewColumns(false);
            RefreshListAndTree();
        } else if (use == ftSort) {
            ResortKeepingItem();
        } else if (use == ftGroup && mHooks.FolderFieldsChanged) {
            mHooks.FolderFieldsChanged();
        }
    }
    if (mHooks.UpdateInterface)
        mHooks.UpdateInterface();
}

void TMainViews::EditFieldSetByIndex(int index, int use)
{
    TFieldListManager* manager = FieldLists();
    TFieldListList* presets = manager ? manager->GetFieldListList(mListType, use) : nullptr;
    if (presets && index >= 0 && index < presets->Count())
        EditFieldSet(presets->getFieldList(index), use);
}

void TMainViews::EditCurrentFieldSet(int use)
{
    TFieldListManager* manager = FieldLists();
    TDataFieldRefList* active = nullptr;
    // Folder presets belong to the tree type and come from GetActiveGroupFields, which knows the
    // quick folder list; the other uses are looked up by list type.
    if (manager)
        active = use == ftGroup ? GetActiveGroupFields(mTreeType) : manager->GetActiveFieldList(mListType, use);
    if (active) {
        EditFieldSet(active, use);
        return;
    }
    // No preset in force: the manager of this use, not always the sort manager.
    if (use == ftColumns)
        acColumnFieldsExecute();
    else if (use == ftSort)
        acSortFieldsExecute();
    else if (mListType != 0 && OpenManagePresets(mTreeType, use) && use == ftGroup && mHooks.FolderFieldsChanged)
        mHooks.FolderFieldsChanged();
}

void TMainViews::RemoveFieldSet(int index, int use)
{
    TFieldListManager* manager = FieldLists();
    TFieldListList* presets = manager ? manager->GetFieldListList(mListType, use) : nullptr;
    if (!presets || index < 0 || index >= presets->Count())
        return;
    TDataFieldRefList* preset = presets->getFieldList(index);
    // This must be asked before the deletion, when the pointer still belongs to the list.
    const bool wasActive = manager->GetActiveFieldList(mListType, use) == preset;
    // The value -999 means the removed preset was not active. For the active one the choice moves
    // to its neighbour: removing index 2 of 4 gives 1, removing index 0 of 4 gives 0, and removing
    // the sole preset gives -1.
    int newIndex = -999;
    if (wasActive) {
        newIndex = -1;
        if (presets->Count() > 1)
            newIndex = std::max(0, index - 1);
    }
    manager->DeleteFieldRefList(presets, preset);
    // An emptied list gets a new preset at once, so that index 0 exists for the columns and sort
    // code that follows.
    if (presets->Count() == 0)
        manager->AddNewFieldList(mListType, use);
    if (use == ftColumns || use == ftSort) {
        // Both -1 and -999 become 0 here, because columns and sort need a real index for
        // getFieldList.
        if (newIndex < 0 || newIndex >= presets->Count())
            newIndex = 0;
        manager->SetActiveFieldList(mListType, use, presets->getFieldList(newIndex));
    }
    if (use == ftColumns) {
        mColumnFieldPreset = newIndex;
        UpdateListViewColumns(false);
        RefreshListAndTree();
        BuildColumnMenu();
    } else if (use == ftSort) {
        mSortFieldPreset = newIndex;
        ApplySortPreset();
        BuildSortMenu();
    } else if (use == ftGroup && newIndex >= -1 && newIndex < presets->Count()) {
        // A folder preset that was not active does not get here, since -999 fails the test. With
        // -1 the index is recorded but no preset is set in the manager.
        mGroupFieldPreset = newIndex;
        if (newIndex >= 0)
            manager->SetActiveGroupFields(mTreeType, presets->getFieldList(newIndex));
        if (mHooks.FolderFieldsChanged)
            mHooks.FolderFieldsChanged();
    }
}

// --- Menus ---

QAction* TMainViews::MakeMenuButton(QMenu* menu, int tag, const QString& caption, bool asRadioButton, bool marked,
                                    const std::function<void()>& onClick)
{
    QAction* action = menu->addAction(caption);
    action->setData(tag);
    if (asRadioButton) {
        action->setCheckable(true);
        action->setChecked(marked);
    }
    // With this object as the context, Qt drops the connection when the object is destroyed, so
    // the handler cannot run on it later.
    if (onClick)
        connect(action, &QAction::triggered, this, onClick);
    return action;
}

namespace {

// A preset name as a menu caption: "&" shows literally.
QString MenuCaption(const QString& name)
{
    QString caption = name;
    caption.replace(QStringLiteral("&"), QStringLiteral("&&"));
    return caption;
}

} // namespace

void TMainViews::BuildPresetMenus(const TPresetMenus& menus)
{
    // The menus are emptied before the presets are looked up, so without a manager they end up
    // empty instead of showing old entries.
    for (QMenu* menu : {menus.bar, menus.popup})
        if (menu)
            menu->clear();
    TFieldListManager* manager = FieldLists();
    TFieldListList* presets = manager ? manager->GetFieldListList(mListType, menus.use) : nullptr;
    TDataFieldRefList* active = manager ? manager->GetActiveFieldList(mListType, menus.use) : nullptr;
    // The manager's active preset decides which entry is marked. The index passed in stays in use
    // just when the active preset is missing or not in this list.
    if (presets && active && presets->getFieldListIndex(active) >= 0)
        menus.marked = presets->getFieldListIndex(active);
    if (!presets)
        return;
    for (QMenu* menu : {menus.bar, menus.popup}) {
        if (!menu)
            continue;
        QAction* edit = MakeMenuButton(menu, -1, menus.editCaption, false, false, menus.edit);
        edit->setEnabled(active != nullptr);
        QFont bold = edit->font();
        bold.setBold(true);
        edit->setFont(bold);
        MakeMenuButton(menu, -2, menus.newCaption, false, false, menus.manage);
        menu->addSection(LangText(QStringLiteral("strFavourites"), tr("Favourites")));
        // The group makes the presets exclusive, so marking one unmarks the others. The bar and
        // the popup have separate actions and therefore a group each.
        auto* group = new QActionGroup(menu);
        // The pick callback is copied into the handler because the menus argument is a temporary
        // of the caller and is gone by the time the user clicks.
        for (int i = 0; i < presets->Count(); ++i)
            group->addAction(MakeMenuButton(menu, i, MenuCaption(presets->getFieldList(i)->name()), true,
                                            i == menus.marked, [pick = menus.pick, i] { pick(i); }));
    }
}

void TMainViews::BuildColumnMenu()
{
    // The braces fill TPresetMenus by position, so the values must follow the order of its fields.
    BuildPresetMenus({cmdColumns, pmColumns, ftColumns, mColumnFieldPreset,
                      LangText(QStringLiteral("strEditCurrentColumnPreset"), tr("Edit Current Columns...")),
                      LangText(QStringLiteral("strNewColumnPreset"), tr("New Column Preset...")),
                      [this] { acEditCurrentColumnFieldsExecute(); }, [this] { acColumnFieldsExecute(); },
                      [this](int index) { miColumnPresetClick(index); }});
}

void TMainViews::BuildSortMenu()
{
    BuildPresetMenus({cmdSortOrder, pmSort, ftSort, mSortFieldPreset,
                      LangText(QStringLiteral("strEditCurrentSortPreset"), tr("Edit Current Sort Order...")),
                      LangText(QStringLiteral("strNewSortPreset"), tr("New Sort Preset...")),
                      [this] { acEditCurrentSortFieldsExecute(); }, [this] { acSortFieldsExecute(); },
                      [this](int index) { miSortOrderPresetClick(index); }});
}

namespace {

// The preset named "default" of the list, made from the defaults when missing.
TDataFieldRefList* DefaultPresetOf(TFieldListManager& manager, TFieldListList& presets, TListType listType, int use)
{
    if (TDataFieldRefList* found = presets.getFieldListByName(QStringLiteral("default")))
        return found;
    TDataFieldRefList* made = manager.AddNewFieldList(listType, use);
    if (made) {
        made->SetName(QStringLiteral("default"));
        made->ResetToDefault();
    }
    return made;
}

} // namespace

void TMainViews::miColumnPresetClick(int index)
{
    // The widths are written into the active preset, so this must come before another one is made
    // active; afterwards the old columns would overwrite the new preset.
    SaveColumnWidths();
    TFieldListManager* manager = FieldLists();
    TFieldListList* presets = manager ? manager->GetColumnFieldListList(mListType) : nullptr;
    if (!presets)
        return;
    // Index -1 asks for the preset named "default", which is made when missing. Another index
    // outside the list leaves the active preset as it is.
    if (index == -1) {
        if (TDataFieldRefList* fresh = DefaultPresetOf(*manager, *presets, mListType, ftColumns))
            manager->SetActiveColumnFields(mListType, fresh);
    } else if (index >= 0 && index < presets->Count()) {
        manager->SetActiveColumnFields(mListType, presets->getFieldList(index));
    }
    mColumnFieldPreset = index;
    UpdateListViewColumns(false);
    RefreshListAndTree();
    BuildColumnMenu();
}

void TMainViews::miSortOrderPresetClick(int index)
{
    TFieldListManager* manager = FieldLists();
    TFieldListList* presets = manager ? manager->GetSortFieldListList(mListType) : nullptr;
    if (!presets)
        return;
    if (index == -1) {
        if (TDataFieldRefList* fresh = DefaultPresetOf(*manager, *presets, mListType, ftSort))
            manager->SetActiveSortFields(mListType, fresh);
    } else if (index >= 0 && index < presets->Count()) {
        manager->SetActiveSortFields(mListType, presets->getFieldList(index));
    }
    mSortFieldPreset = index;
    ApplySortPreset();
    BuildSortMenu();
}

void TMainViews::acFieldNamesExecute()
{
    // The widths are stored before the dialog opens, because accepting it rebuilds the columns
    // from the preset.
    SaveColumnWidths();
    if (!mHooks.OpenFieldNames || !mHooks.OpenFieldNames())
        return;
    UpdateListViewColumns(false);
    RefreshListAndTree();
    // Field names also appear in the folder, column and sort menus and in the quick search, so
    // these are built again once the names have changed.
    if (mHooks.BuildFolderMenu)
        mHooks.BuildFolderMenu();
    BuildColumnMenu();
    BuildSortMenu();
    if (mHooks.InitQuickSearchFields)
        mHooks.InitQuickSearchFields();
    if (mHooks.SaveDatabase)
        mHooks.SaveDatabase();
    // The names also go to the settings, where a new collection finds them.
    if (mRoot && mRoot->MetaInfo() && Prefs)
        mRoot->MetaInfo()->SaveToRegistry(Prefs->Ini());
    DoRefresh();
}
