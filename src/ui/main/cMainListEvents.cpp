// The main list's events: painting by skin, the frozen band, header clicks,
// column moves and widths, keys, the check column and item drags.
#include "ui/main/cMainListEvents.h"

#include "filters/cFieldListManager.h"
#include "model/cDataFields.h"
#include "model/cFieldRefs.h"
#include "model/cLookupItems.h"
#include "model/cRootItem.h"
#include "services/Logger.h"
#include "services/cVellorPrefs.h"
#include "ui/common/cAppSkins.h"
#include "ui/main/cMainTreeModel.h"
#include "ui/main/cMainViews.h"
#include "ui/main/cObjectKind.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTreeView>

namespace {

void LogStep(const QString& text)
{
    LogMessage(text, false, kLogTrace, CurrentLogLevel());
}

// The static_cast is only valid because the kind test comes first, so callers can hand in an
// object of another kind and get null back instead of a wrongly typed pointer.
TDataItem* ItemOfObject(TDataObject* object)
{
    return ObjectKindOf(object) == TObjectKind::Item ? static_cast<TDataItem*>(object) : nullptr;
}

} // namespace

// --- Rules ---

std::vector<THeaderSortKey> HeaderClickSort(const std::vector<THeaderSortKey>& custom, std::optional<THeaderSortKey> presetFirst,
                                      int clickedField)
{
    if (custom.size() == 1 && custom.front().fieldId == clickedField)
        return {THeaderSortKey{clickedField, !custom.front().descending}};
    const bool descending = presetFirst && presetFirst->fieldId == clickedField && !presetFirst->descending;
    return {THeaderSortKey{clickedField, descending}};
}

// Keeps the frozen boundary on the same neighbours when an entry crosses it. With lockIdx 2, a
// move from 0 to 4 takes one column out of the band and gives 1; a move from 4 to 1 brings one in
// and gives 3. A move from 4 to 6 stays outside the band and leaves 2.
int AdjustedColumnLockIdx(int lockIdx, int oldPos, int newPos)
{
    if (newPos >= lockIdx && oldPos <= lockIdx)
        return lockIdx - 1;
    if (newPos <= lockIdx && oldPos > lockIdx)
        return lockIdx + 1;
    return lockIdx;
}

// The check column gets no offer because it has no place in the preset that the lock index counts
// in. For the others, band 0 is the frozen band, so only the opposite action is offered.
TFreezeOffer FreezeOfferFor(bool checkColumn, int band)
{
    if (checkColumn)
        return TFreezeOffer::None;
    return band == 0 ? TFreezeOffer::Unfreeze : TFreezeOffer::Freeze;
}

// Status numbers and picture numbers differ for the first three values, so a status can't be used
// as an index directly: 3 maps to 1, while 4 to 6 map to themselves. Any other status gives -1.
int CollectionStatusStateImage(int status)
{
    switch (status) {
    case 1: return 2; // not in collection
    case 2: return 3; // wanted
    case 3: return 1; // in collection
    case 4: return 4; // for sale
    case 5: return 5; // on order
    case 6: return 6; // sold
    default: return -1;
    }
}

// Skin 0 uses a fixed dark set and returns early, so the palette is read only for the other skins.
// Skin 2 differs from the rest here in one field alone, the white text for selected rows. A colour
// added to TListCellColours has to be set in both branches.
TListCellColours ListCellColours(int skinType, const QColor& listText)
{
    TListCellColours c;
    c.text = listText;
    if (skinType == 0) {
        c.inherited = QColor(133, 133, 133);
        c.editableBack = QColor(90, 90, 90);
        c.editableText = Qt::white;
        c.focusedEditableBack = QColor(41, 41, 41);
        c.focusedEditableText = Qt::white;
        c.readOnlyBack = QColor(130, 130, 130);
        c.focusedReadOnlyBack = QColor(148, 148, 148);
        c.frozenBack = QColor(65, 65, 65);
        c.selectedText = listText;
        return c;
    }
    const QPalette palette = QApplication::palette();
    c.inherited = Qt::gray;
    c.editableBack = palette.color(QPalette::Inactive, QPalette::Highlight).lighter(170);
    c.editableText = palette.color(QPalette::Disabled, QPalette::Text);
    c.focusedEditableBack = palette.color(QPalette::Highlight);
    c.focusedEditableText = Qt::white;
    c.readOnlyBack = palette.color(QPalette::Button);
    c.focusedReadOnlyBack = palette.color(QPalette::Highlight);
    c.frozenBack = QColor(243, 243, 243);
    c.selectedText = skinType == 2 ? QColor(Qt::white) : listText;
    return c;
}

// --- TMainListCellDelegate ---

TMainListCellDelegate::TMainListCellDelegate(TMainViews& views, bool frozenBand, QObject* parent)
    : QStyledItemDelegate(parent), mViews(views), mFrozenBand(frozenBand)
{
}

// Runs for each painted cell, so the set is rebuilt only when the skin number or the list text
// colour differs from the one it was made for. The reference points at the delegate's own cache,
// and a later call with other values overwrites what it shows.
const TListCellColours& TMainListCellDelegate::Colours(int skinType) const
{
    const QColor text = TAppSkins::GetMainListTextColor();
    if (skinType != mColoursSkin || text.rgba() != mColoursText) {
        mColours = ListCellColours(skinType, text);
        mColoursSkin = skinType;
        mColoursText = text.rgba();
    }
    return mColours;
}

void TMainListCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Nothing of a list that is being rebuilt: its rows may hold freed items.
    if (!mViews.ListValid())
        return;
    QStyleOptionViewItem opt(option);
    // Without preferences the skin falls back to 1, which takes the palette branch of
    // ListCellColours and leaves the selected text equal to the list text.
    const int skin = Prefs ? Prefs->SkinType() : 1;
    const TListCellColours& colours = Colours(skin);
    const auto* model = static_cast<const TMainTreeModel*>(index.model());
    const auto& columns = model->Columns();
    // The column may be outside the current column set; column then stays null, and every use
    // below tests it, so the cell is still drawn, but without field or edit colours.
    const bool known = index.column() >= 0 && index.column() < static_cast<int>(columns.size());
    const TListColumn* column = known ? &columns[static_cast<std::size_t>(index.column())] : nullptr;
    const bool selected = opt.state & QStyle::State_Selected;
    const bool hasFocus = opt.widget && opt.widget->hasFocus();
    // Selected rows keep the palette's highlighted text unless the skin
    // asks for white: the list text on the highlight is not readable in
    // every look.
    QColor text = !selected ? colours.text
                  : skin == 2 && hasFocus ? colours.selectedText
                                          : opt.palette.color(QPalette::HighlightedText);
    QColor back;
    TcxProviderRecordHandle* handle = model->HandleOf(index);
    TDataItem* item = handle ? ItemOfObject(handle->Item()) : nullptr;
    const bool isFolder = handle && dynamic_cast<TLookupItem*>(handle->Item());
    // The value is read twice, first without inheritance and then with it. An item with an empty
    // own value and an inherited "Blue" turns grey; one with its own "Red" keeps its colour.
    // Folder rows, the check and folder columns and tags of zero or less are left out because no
    // item field stands behind them.
    if (item && !isFolder && column && !column->checkColumn && !column->folderColumn && column->tag > 0 &&
        mViews.Root() && mViews.Root()->MetaInfo()) {
        // An inherited value shows only where the item's own is empty, and
        // only in a field that inherits.
        if (TDataField* field = mViews.Root()->MetaInfo()->FieldList().getField(column->tag);
            field && field->Inherit() && item->getValueAsString(field, false).isEmpty() &&
            !item->getValueAsString(field, true).isEmpty())
            text = colours.inherited;
    }
    const bool currentCell = opt.widget && static_cast<const QAbstractItemView*>(opt.widget)->currentIndex() == index;
    // Edit mode colours replace the selection and frozen looks, and each cell shows whether it can
    // be edited. Both the column and the item must allow it. Only editable cells change the text
    // colour, so an inherited value in a read-only cell stays grey.
    if (mViews.mInEditMode && column) {
        const bool editable = column->editable && item && !isFolder && item->CanEditValue(column->tag);
        if (editable) {
            back = currentCell ? colours.focusedEditableBack : colours.editableBack;
            text = currentCell ? colours.focusedEditableText : colours.editableText;
        } else {
            back = currentCell ? colours.focusedReadOnlyBack : colours.readOnlyBack;
        }
    } else if (column && column->band == 0 && !selected && !currentCell) {
        back = colours.frozenBack;
    }
    // back is a default QColor, and so invalid, unless a branch above chose one; then the normal
    // background is left alone. The fill has to come before the base paint, which draws the text
    // over it.
    if (back.isValid())
        painter->fillRect(opt.rect, back);
    // The base class picks the Text or the HighlightedText role depending on selection. Setting
    // both makes the colour worked out here apply either way. The change is made on a copy of the
    // option, so it doesn't leak into other cells.
    opt.palette.setColor(QPalette::Text, text);
    opt.palette.setColor(QPalette::HighlightedText, text);
    QStyledItemDelegate::paint(painter, opt, index);
}

// --- TMainListEvents ---

TMainListEvents::TMainListEvents(TMainViews& views) : QObject(&views), mViews(views)
{
    QTreeView* list = mViews.tlMain;
    list->setItemDelegate(new TMainListCellDelegate(mViews, false, list));
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);
    list->header()->viewport()->installEventFilter(this);

    // The frozen band lies over the list's left edge: the same rows, the
    // same selection, scrolled with it.
    mFrozen = new QTreeView(list);
    mFrozen->setObjectName(QStringLiteral("tlMainFrozen"));
    mFrozen->setSelectionMode(list->selectionMode());
    mFrozen->setUniformRowHeights(true);
    // With per-item scrolling the bar's value counts rows, so copying a value from one view to the
    // other shows the same top row. This holds only while the list scrolls by the same unit.
    mFrozen->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    mFrozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mFrozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The band never takes the keyboard focus, so keys keep going to the list, where the event
    // filter looks for them.
    mFrozen->setFocusPolicy(Qt::NoFocus);
    mFrozen->setFrameShape(QFrame::NoFrame);
    mFrozen->setItemDelegate(new TMainListCellDelegate(mViews, true, mFrozen));
    mFrozen->header()->setSectionsMovable(false);
    // The frozen band's header lies over the list's: its clicks sort too.
    mFrozen->header()->setSectionsClickable(true);
    mFrozen->viewport()->installEventFilter(this);
    mFrozen->hide();
    // The bars and the expand signals are tied in both directions without looping: setValue with
    // an unchanged value emits nothing, and expanding an expanded row does nothing, so the echo
    // ends after one round.
    connect(list->verticalScrollBar(), &QScrollBar::valueChanged, mFrozen->verticalScrollBar(), &QScrollBar::setValue);
    connect(mFrozen->verticalScrollBar(), &QScrollBar::valueChanged, list->verticalScrollBar(), &QScrollBar::setValue);
    connect(list, &QTreeView::expanded, mFrozen, &QTreeView::expand);
    connect(list, &QTreeView::collapsed, mFrozen, &QTreeView::collapse);
    connect(mFrozen, &QTreeView::expanded, list, &QTreeView::expand);
    connect(mFrozen, &QTreeView::collapsed, list, &QTreeView::collapse);
    connect(list->model(), &QAbstractItemModel::modelReset, this, [this] { UpdateBands(); });
    connect(list->model(), &QAbstractItemModel::headerDataChanged, this, [this] { UpdateBands(); });

    QHeaderView* header = list->header();
    // Qt reports a header click on release and none after a column move.
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) { tlMainColumnHeaderClick(column); });
    connect(header, &QHeaderView::sectionMoved, this,
            [this](int column, int oldVisual, int newVisual) { tlMainColumnPosChanged(column, oldVisual, newVisual); });
    connect(header, &QHeaderView::sectionResized, this,
            [this](int column, int, int newWidth) { tlMainColumnSizeChanged(column, newWidth); });
    connect(list, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) { tlMainDblClick(index); });
    connect(list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { tlMainFocusedNodeChanged(current); });
    connect(mFrozen, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) { tlMainDblClick(index); });
    connect(mFrozen->header(), &QHeaderView::sectionClicked, this, [this](int column) { tlMainColumnHeaderClick(column); });

    cmdFreezeColumn = new QAction(tr("Freeze Column"), this);
    cmdFreezeColumn->setObjectName(QStringLiteral("cmdFreezeColumn"));
    cmdUnfreezeColumn = new QAction(tr("Unfreeze Column"), this);
    cmdUnfreezeColumn->setObjectName(QStringLiteral("cmdUnfreezeColumn"));
    for (QAction* action : {cmdFreezeColumn, cmdUnfreezeColumn}) {
        action->setVisible(false);
        action->setEnabled(false);
    }
    connect(cmdFreezeColumn, &QAction::triggered, this, [this] { FreezeHeaderColumn(); });
    connect(cmdUnfreezeColumn, &QAction::triggered, this, [this] { UnfreezeHeaderColumn(); });
    // contains() keeps the two actions and their separator from being added again at each request.
    // They start hidden and disabled; tlMainHeaderRightPress decides which one can be seen for the
    // column under the mouse.
    connect(header, &QWidget::customContextMenuRequested, this, [this] {
        if (QMenu* menu = mViews.pmColumns) {
            if (!menu->actions().contains(cmdFreezeColumn)) {
                menu->addSeparator();
                menu->addAction(cmdFreezeColumn);
                menu->addAction(cmdUnfreezeColumn);
            }
        }
    });
}

bool TMainListEvents::InEditMode() const
{
    return mViews.mInEditMode;
}

// Brings the band in line with the columns and the lock index. It runs after each model reset or
// header change and after RebuildColumns. A column counts as frozen only if it is in band 0 and
// the lock index is not negative, so -1 switches the whole band off even if columns still report
// band 0.
void TMainListEvents::UpdateBands()
{
    QTreeView* list = mViews.tlMain;
    const auto& columns = mViews.ListModel()->Columns();
    bool anyFrozen = false;
    for (const TListColumn& column : columns)
        anyFrozen = anyFrozen || (column.band == 0 && mViews.mColumnLockIdx >= 0);
    // The second view shows the rows only while there is a frozen band: a
    // view over the rows fetches them, and one is enough.
    if (anyFrozen && mFrozen->model() != list->model()) {
        mFrozen->setModel(list->model());
        // This must follow setModel, which gives the view a selection model of its own. Sharing
        // the list's afterwards makes a click in either view change one selection and one current
        // row, so the currentChanged connection made on the list covers the band too.
        mFrozen->setSelectionModel(list->selectionModel());
    } else if (!anyFrozen && mFrozen->model() == list->model()) {
        mFrozen->hide();
        mFrozen->setModel(nullptr);
    }
    if (!anyFrozen)
        return;
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        const bool frozen = columns[static_cast<std::size_t>(i)].band == 0 && mViews.mColumnLockIdx >= 0;
        // Both views use the same model and the same logical column numbers. The band hides the
        // columns that are not frozen rather than renumbering them, so a column index from its
        // header can go straight to the shared handlers.
        mFrozen->setColumnHidden(i, !frozen);
        mFrozen->header()->resizeSection(i, list->header()->sectionSize(i));
    }
    // Showing comes before the geometry update, because UpdateFrozenGeometry returns at once for a
    // hidden band.
    mFrozen->setVisible(true);
    mFrozen->setRootIsDecorated(list->rootIsDecorated());
    UpdateFrozenGeometry();
}

// The width is the sum of the list's section sizes for the frozen columns: sections of 24 and 150
// give a band of 174. The height spans the header as well as the rows, so the band's header lies
// level with the list's. The list's horizontal scroll plays no part, which is what keeps the band
// in place.
void TMainListEvents::UpdateFrozenGeometry()
{
    if (!mFrozen->isVisible())
        return;
    QTreeView* list = mViews.tlMain;
    const auto& columns = mViews.ListModel()->Columns();
    int width = 0;
    for (int i = 0; i < static_cast<int>(columns.size()); ++i)
        if (!mFrozen->isColumnHidden(i))
            width += list->header()->sectionSize(i);
    mFrozen->setGeometry(list->frameWidth(), list->frameWidth(), width,
                         list->viewport()->height() + list->header()->height());
    mFrozen->verticalScrollBar()->setValue(list->verticalScrollBar()->value());
}

// Turns a logical list column into its position in the active column preset, by way of the field
// its tag names. The two differ as soon as there is a check column or a moved column. The result
// is -1 for a bad column, the check column, or when the preset, root or field is missing, and
// callers take that as nothing to do.
int TMainListEvents::PresetIndexOf(int column) const
{
    const auto& columns = mViews.ListModel()->Columns();
    if (column < 0 || column >= static_cast<int>(columns.size()))
        return -1;
    const TListColumn& info = columns[static_cast<std::size_t>(column)];
    if (info.checkColumn)
        return -1;
    auto* preset = mViews.GetActiveColumnFields(mViews.mListType);
    TDataField* field = mViews.Root() && mViews.Root()->MetaInfo()
                            ? mViews.Root()->MetaInfo()->FieldList().getField(info.tag)
                            : nullptr;
    return preset && field ? preset->FindIndexByField(field) : -1;
}

void TMainListEvents::tlMainColumnHeaderClick(int column)
{
    LogStep(QStringLiteral("tlMainColumnHeaderClick"));
    // mMoving covers the column rebuild and mIgnoreEvents covers list rebuilds; clicks and signals
    // arriving during either are dropped so that a rebuild can't start another.
    if (mMoving || mViews.mIgnoreEvents)
        return;
    mViews.mClickedColumn = column;
    const auto& columns = mViews.ListModel()->Columns();
    if (column < 0 || column >= static_cast<int>(columns.size()))
        return;
    const TListColumn info = columns[static_cast<std::size_t>(column)];
    if (info.checkColumn) {
        // All rows, or back to the focused row alone.
        mCheckHeaderAll = !mCheckHeaderAll;
        if (mCheckHeaderAll) {
            mViews.SelectAll();
        } else {
            const QModelIndex current = mViews.tlMain->currentIndex();
            mViews.tlMain->selectionModel()->select(current, QItemSelectionModel::ClearAndSelect |
                                                                 QItemSelectionModel::Rows);
        }
        mViews.mClickedColumn = -1;
        return;
    }
    LogStep(QStringLiteral("tlMainColumnHeaderClick - Start"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool wasIgnoring = mViews.mIgnoreEvents;
    // Rebuilding changes the current row and may resize columns, and those signals come back to
    // the handlers here. The flag makes them return early. It is put back near the end, after the
    // hooks have run.
    mViews.mIgnoreEvents = true;
    // Taken before the sort and the rebuild, so that RestoreState can be told which item to return
    // to.
    TDataItem* current = mViews.GetCurrentItem();
    // The column clicked stays where it was: the rebuild would scroll back to
    // the first column.
    const int scrolledTo = mViews.tlMain->horizontalScrollBar()->value();
    // In the lookup list any column's click, the check column aside, only switches the group sort
    // between 1005 and 1000. The column's own field is not used, and the hook, if set, takes over
    // the switch entirely.
    if (mViews.mListType == kListTypeLookup) {
        if (mViews.Hooks().ToggleGroupSortField)
            mViews.Hooks().ToggleGroupSortField();
        else
            mViews.mGroupSortField = mViews.mGroupSortField == 1005 ? 1000 : 1005;
    } else if (info.tag > 0) {
        TDataField* field = mViews.Root() && mViews.Root()->MetaInfo()
                                ? mViews.Root()->MetaInfo()->FieldList().getField(info.tag)
                                : nullptr;
        TSortFieldRefList* quick = mViews.GetQuickSortFields(mViews.mListType);
        if (field && quick) {
            // The custom keys and the preset's first key are copied to plain values here because
            // both sources are cleared below. Sort order -1 means descending, and the same code is
            // written back by AddSortField.
            std::vector<THeaderSortKey> custom;
            for (int i = 0; i < quick->Count(); ++i)
                if (TSortField* key = quick->getItem(i); key && key->Field())
                    custom.push_back({key->Field()->Id(), key->SortOrder() == -1});
            std::optional<THeaderSortKey> presetFirst;
            if (TSortFieldRefList* active = mViews.GetActiveSortPreset(mViews.mListType);
                active && active->Count() > 0 && active->getItem(0)->Field())
                presetFirst = THeaderSortKey{active->getItem(0)->Field()->Id(), active->getItem(0)->SortOrder() == -1};
            const std::vector<THeaderSortKey> keys = HeaderClickSort(custom, presetFirst, field->Id());
            quick->ClearAndFree();
            // HeaderClickSort returns keys for the clicked field only, so passing that one field
            // for each key is right. If it ever returned other fields, they would have to be
            // looked up by their id here.
            for (const THeaderSortKey& key : keys)
                quick->AddSortField(field, key.descending ? -1 : 1);
            mViews.ClearActiveSortPreset(mViews.mListType);
            mViews.mSortFieldPreset = -1;
            mViews.BuildSortMenu();
        }
    }
    mViews.UpdateSortArrows();
    mViews.SortList();
    {
        // The items stay as sorted until the list is rebuilt from them.
        mViews.BeginSortedList();
        // The guard ends the sorted list on every way out of this block, which keeps the begin and
        // end calls paired even if a return is added later.
        const auto ended = qScopeGuard([this] { mViews.EndSortedList(); });
        mViews.SaveState();
        if (!mViews.TreeShowing())
            mViews.RefreshCollectionTree();
        mViews.RefreshListTree(mViews.mCollectionRootNode);
        mViews.RefreshList(true);
        mViews.RestoreState(current, true, true);
    }
    mViews.tlMain->horizontalScrollBar()->setValue(scrolledTo);
    QApplication::restoreOverrideCursor();
    if (mViews.Hooks().UpdateInterface)
        mViews.Hooks().UpdateInterface();
    mViews.mIgnoreEvents = wasIgnoring;
    mViews.mClickedColumn = -1;
    LogStep(QStringLiteral("tlMainColumnHeaderClick - End"));
}

// Only notes the move; the preset is changed in ApplyColumnMove. Several moves in a row are folded
// into one: the first sets the start and each later one only the end, so 2 to 3 followed by 3 to 5
// is kept as 2 to 5.
void TMainListEvents::tlMainColumnPosChanged(int column, int oldVisual, int newVisual)
{
    if (mMoving || mViews.mIgnoreEvents)
        return;
    LogStep(QStringLiteral("tlMainColumnPosChanged - Start"));
    mViews.mClickedColumn = -1;
    // The preset follows on the release of the mouse (tlMainMouseUp).
    if (mDragColumn < 0)
        mDragFromVisual = oldVisual;
    mDragColumn = column;
    mDragToVisual = newVisual;
    LogStep(QStringLiteral("tlMainColumnPosChanged - End"));
}

void TMainListEvents::ApplyColumnMove()
{
    const int column = mDragColumn;
    const int oldVisual = mDragFromVisual;
    const int newVisual = mDragToVisual;
    // Cleared before the checks, so a move that is turned down below doesn't linger and get mixed
    // up with the next one.
    mDragColumn = -1;
    if (column < 0)
        return;
    auto* preset = dynamic_cast<TColumnFieldRefList*>(mViews.GetActiveColumnFields(mViews.mListType));
    const int oldPos = PresetIndexOf(column);
    if (!preset || oldPos < 0 || oldVisual == newVisual)
        return;
    // The preset holds no check column: its positions start after it.
    int newPos = newVisual - (mViews.InSelectionMode() ? 1 : 0);
    // The upper bound can't fall below zero here: oldPos was found in the preset, so it holds at
    // least one entry.
    newPos = std::clamp(newPos, 0, preset->Count() - 1);
    // The entry walks to its new place; the others keep their order.
    for (int i = oldPos; i < newPos; ++i)
        preset->Exchange(i, i + 1);
    for (int i = oldPos; i > newPos; --i)
        preset->Exchange(i, i - 1);
    // The lock index counts preset positions, so it is adjusted with oldPos and newPos and not
    // with the visual ones, which include the check column. With nothing frozen it stays negative.
    if (mViews.mColumnLockIdx >= 0)
        SetLockIdx(AdjustedColumnLockIdx(mViews.mColumnLockIdx, oldPos, newPos));
    RebuildColumns();
}

// Changes the view's value and the stored preference together; going through here keeps them from
// drifting apart. The screen changes only when RebuildColumns runs afterwards.
void TMainListEvents::SetLockIdx(int lockIdx)
{
    mViews.mColumnLockIdx = lockIdx;
    if (Prefs)
        Prefs->SetColumnLockIdx(lockIdx);
}

void TMainListEvents::RebuildColumns()
{
    // Creating the columns anew can make the header report moves and sizes. mMoving stops those
    // from being taken for the user's and written to the preset. It must be set before the first
    // step and cleared after UpdateBands, as that resizes sections too.
    mMoving = true;
    mViews.SaveState();
    mViews.LockState();
    mViews.UpdateListViewColumns(false);
    mViews.RefreshListAndTree();
    mViews.UnlockState();
    mViews.RestoreState(nullptr, true, true);
    UpdateBands();
    mMoving = false;
}

void TMainListEvents::tlMainColumnSizeChanged(int column, int newWidth)
{
    if (mMoving || mViews.mIgnoreEvents)
        return;
    const auto& columns = mViews.ListModel()->Columns();
    if (column < 0 || column >= static_cast<int>(columns.size()))
        return;
    const TListColumn& info = columns[static_cast<std::size_t>(column)];
    // The band follows before the early returns below, so a frozen check or folder column is
    // resized in it as well. Sizes pass from the list to the band only.
    if (mFrozen->isVisible()) {
        mFrozen->header()->resizeSection(column, newWidth);
        UpdateFrozenGeometry();
    }
    if (info.checkColumn)
        return;
    // The folder column's width is kept in the view, apart from the preset, which stores the
    // widths of field columns.
    if (info.folderColumn) {
        mViews.mGroupColumnWidth = newWidth;
        return;
    }
    auto* preset = dynamic_cast<TColumnFieldRefList*>(mViews.GetActiveColumnFields(mViews.mListType));
    const int index = PresetIndexOf(column);
    if (preset && index >= 0)
        preset->getItem(index)->SetColumnWidth(newWidth);
}

void TMainListEvents::tlMainDblClick(const QModelIndex& index)
{
    if (!index.isValid() || InEditMode())
        return;
    TDataObject* object = mViews.GetDataObjectFromNode(index);
    if (dynamic_cast<TLookupItem*>(object)) {
        // Child rows hang from column 0 in a tree view, so the index is moved there whichever cell
        // was hit.
        mViews.tlMain->expand(index.siblingAtColumn(0));
        return;
    }
    if (mViews.GetSelectedCount() > 0 && mViews.Hooks().EditItem)
        mViews.Hooks().EditItem();
}

// True means the key is used up and the list won't see it. Handled keys return true even when they
// do nothing, such as Backspace on a top-level row or Enter with no selection. In edit mode
// everything but Ctrl+A goes on to the view.
bool TMainListEvents::tlMainKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    QTreeView* list = mViews.tlMain;
    // Ctrl+A takes every item in edit mode too: the list's own select-all
    // would take only the rows loaded so far.
    if (key == Qt::Key_A && (modifiers & Qt::ControlModifier)) {
        mViews.SelectAll();
        return true;
    }
    if (InEditMode())
        return false;
    QAbstractItemModel* model = list->model();
    switch (key) {
    case Qt::Key_Backspace: {
        const QModelIndex parent = list->currentIndex().parent();
        if (!parent.isValid())
            return true;
        list->selectionModel()->setCurrentIndex(parent, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (mViews.GetSelectedCount() > 0 && mViews.Hooks().EditItem)
            mViews.Hooks().EditItem();
        return true;
    case Qt::Key_End:
    case Qt::Key_Home: {
        if (key == Qt::Key_End)
            while (model->canFetchMore({}))
                model->fetchMore({});
        const int rows = model->rowCount();
        if (rows == 0)
            return true;
        const QModelIndex target = model->index(key == Qt::Key_End ? rows - 1 : 0, 0);
        list->selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        list->scrollTo(target);
        return true;
    }
    case Qt::Key_Delete:
        if (mViews.Hooks().RemoveItem)
            mViews.Hooks().RemoveItem();
        return true;
    default:
        return false;
    }
}

void TMainListEvents::tlMainHeaderRightPress(int column)
{
    for (QAction* action : {cmdFreezeColumn, cmdUnfreezeColumn}) {
        action->setVisible(false);
        action->setEnabled(false);
    }
    // Stored even when the press was beside all columns. The index is then -1, PresetIndexOf
    // rejects it, and a freeze or unfreeze does nothing.
    mHeaderColumn = column;
    const auto& columns = mViews.ListModel()->Columns();
    if (column < 0 || column >= static_cast<int>(columns.size()))
        return;
    const TListColumn& info = columns[static_cast<std::size_t>(column)];
    const bool frozen = info.band == 0 && mViews.mColumnLockIdx >= 0;
    const TFreezeOffer offer = FreezeOfferFor(info.checkColumn, frozen ? 0 : 1);
    QAction* shown = offer == TFreezeOffer::Freeze ? cmdFreezeColumn
                     : offer == TFreezeOffer::Unfreeze ? cmdUnfreezeColumn
                                                        : nullptr;
    if (shown) {
        shown->setVisible(true);
        shown->setEnabled(true);
    }
}

void TMainListEvents::FreezeHeaderColumn()
{
    const int index = PresetIndexOf(mHeaderColumn);
    if (index < 0)
        return;
    SetLockIdx(index);
    RebuildColumns();
}

void TMainListEvents::UnfreezeHeaderColumn()
{
    const int index = PresetIndexOf(mHeaderColumn);
    if (index < 0)
        return;
    // The lock index is the last frozen preset position, so unfreezing a column also releases
    // those to its right in the band. With 0 to 3 frozen, unfreezing 2 leaves 1 as the last;
    // unfreezing 0 gives -1, which means no band.
    SetLockIdx(index - 1);
    RebuildColumns();
}

// False only for a valid cell of the check column in selection mode. The event filter and
// CheckColumnClick use that answer to tell a click on the mark from a click on the row.
bool TMainListEvents::tlMainCanFocusNode(const QModelIndex& index) const
{
    if (mViews.mIgnoreEvents)
        return true;
    const auto& columns = mViews.ListModel()->Columns();
    const bool onCheck = mViews.InSelectionMode() && index.isValid() && index.column() < static_cast<int>(columns.size()) &&
                         columns[static_cast<std::size_t>(index.column())].checkColumn;
    return !onCheck;
}

bool TMainListEvents::CheckColumnClick(const QModelIndex& index)
{
    if (tlMainCanFocusNode(index) || !mViews.Root())
        return false;
    TDataItem* item = ItemOfObject(mViews.GetDataObjectFromNode(index));
    if (item && mViews.CanCheckListItem(item)) {
        const bool wasIgnoring = mViews.mIgnoreEvents;
        mViews.mIgnoreEvents = true;
        mViews.Root()->CheckItem(item, !item->Checked());
        mViews.mIgnoreEvents = wasIgnoring;
        mViews.tlMain->viewport()->update();
        if (mViews.Hooks().UpdateSelectionStatus)
            mViews.Hooks().UpdateSelectionStatus();
    }
    // The click counts as handled even when the item may not be checked, so the event filter stops
    // it and the row isn't selected in its place.
    return true;
}

void TMainListEvents::tlMainFocusedNodeChanged(const QModelIndex& current)
{
    if (mViews.mIgnoreEvents || !current.isValid() || !mViews.ListValid())
        return;
    LogStep(QStringLiteral("tlMainFocusedNodeChanged - start"));
    // A pending drag, edit mode or a list without folders skips the rebuild. mDragNode matters
    // because rebuilding during a press on a selected row would change the rows under a drag about
    // to start.
    if (!mDragNode && !InEditMode() && mViews.FoldersInList()) {
        TcxProviderRecordHandle* node = mViews.ListModel()->HandleOf(current.siblingAtColumn(0));
        TDataObject* object = node ? node->Item() : nullptr;
        if (dynamic_cast<TLookupItem*>(object))
            mViews.RebuildListFromTree(node, nullptr);
        else if (ItemOfObject(object))
            mViews.RebuildListFromMainItemNode(node);
        const bool wasIgnoring = mViews.mIgnoreEvents;
        mViews.mIgnoreEvents = true;
        mViews.RefreshList(false);
        mViews.mIgnoreEvents = wasIgnoring;
    }
    if (mViews.Hooks().UpdateInterface)
        mViews.Hooks().UpdateInterface();
    LogStep(QStringLiteral("tlMainFocusedNodeChanged - End"));
}

TMainListEvents::TNodeImages TMainListEvents::tlMainGetNodeImageIndex(const QModelIndex& index) const
{
    TNodeImages images;
    TcxProviderRecordHandle* handle = mViews.ListValid() ? mViews.ListModel()->HandleOf(index) : nullptr;
    TDataObject* object = handle ? handle->Item() : nullptr;
    if (!object)
        return images;
    // The root is tested before the general item cast, so it gets the fixed picture 4 and no state
    // picture. The collection status is added only for real items, not for lookup folders.
    if (dynamic_cast<TRootItem*>(object)) {
        images.normal = images.selected = 4;
        return images;
    }
    auto* item = dynamic_cast<TDataItem*>(object);
    if (!item)
        return images;
    images.normal = item->ImageIndexNormal();
    images.selected = item->ImageIndexSelected();
    if (Prefs && Prefs->ShowInCollectionIndicator() && ItemOfObject(object) && !dynamic_cast<TLookupItem*>(object))
        images.state = CollectionStatusStateImage(item->CollectionStatus());
    return images;
}

// Ends a press that may have become a drag. Without a drag, the pressed row becomes the only
// selected one, unless Ctrl was held, when the selection is left as the view made it. IndexOf may
// find no row if the list has changed since, and the selection then stays.
void TMainListEvents::tlMainEndDrag(bool dragged)
{
    QTreeView* list = mViews.tlMain;
    list->setUpdatesEnabled(false);
    if (!dragged && mDragNode && !mCtrlDown) {
        const QModelIndex index = mViews.ListModel()->IndexOf(mDragNode);
        if (index.isValid())
            list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    mDragNode = nullptr;
    list->setUpdatesEnabled(true);
}

void TMainListEvents::StartDrag()
{
    TDataItem* item = mDragNode ? ItemOfObject(mDragNode->Item()) : nullptr;
    // Cleared before exec, which doesn't return until the drop or cancel, so that no mouse event
    // handled meanwhile sees a drag still pending.
    mDragNode = nullptr;
    if (!item)
        return;
    TDataRefList selected(nullptr, nullptr);
    mViews.GetSelectedItems(selected, true, false);
    QStringList ids;
    // The whole selection is dragged, not just the pressed row. Its ids travel as comma-separated
    // text, for example 12,57,103, and a drop target has to split them the same way.
    for (int i = 0; i < selected.Count(); ++i)
        ids << QString::number(selected.getItem(i)->Id());
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("application/x-inkvault-items"), ids.join(QLatin1Char(',')).toLatin1());
    auto* drag = new QDrag(mViews.tlMain);
    drag->setMimeData(mime);
    drag->exec(Qt::MoveAction | Qt::CopyAction);
    tlMainEndDrag(true);
}

bool TMainListEvents::eventFilter(QObject* watched, QEvent* event)
{
    QTreeView* list = mViews.tlMain;
    if (!mFrozen)
        return false; // still being made
    if (watched == list && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        return tlMainKeyDown(key->key(), key->modifiers());
    }
    if (watched == list && event->type() == QEvent::Resize)
        UpdateFrozenGeometry();
    if (watched == list->header()->viewport() && event->type() == QEvent::MouseButtonRelease) {
        if (mDragColumn >= 0)
            QMetaObject::invokeMethod(this, [this] { ApplyColumnMove(); }, Qt::QueuedConnection);
        return false;
    }
    if (watched == list->header()->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton)
            tlMainHeaderRightPress(list->header()->logicalIndexAt(mouse->position().toPoint()));
        return false;
    }
    const bool onRows = watched == list->viewport() || watched == mFrozen->viewport();
    if (!onRows)
        return false;
    auto* view = watched == list->viewport() ? list : mFrozen;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = view->indexAt(mouse->position().toPoint());
        mCtrlDown = mouse->modifiers() & Qt::ControlModifier;
        mDragNode = nullptr;
        if (mouse->button() == Qt::LeftButton && mViews.InSelectionMode() && !tlMainCanFocusNode(index))
            return true; // the release toggles the mark
        // Only a press on an already selected row can start an item drag; a press elsewhere leaves
        // mDragNode null and the view selects as usual. Without a CanDragItem hook any object may
        // be dragged.
        if (mouse->button() == Qt::LeftButton && !InEditMode() && index.isValid() &&
            view->selectionModel()->isRowSelected(index.row(), index.parent())) {
            TcxProviderRecordHandle* handle = mViews.ListModel()->HandleOf(index);
            TDataObject* object = handle ? handle->Item() : nullptr;
            const bool mayDrag = object && (!mViews.Hooks().CanDragItem || mViews.Hooks().CanDragItem(object));
            if (mayDrag) {
                mDragNode = handle;
                mPressPos = mouse->position().toPoint();
            }
        }
        return false;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = view->indexAt(mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton && mViews.InSelectionMode() && CheckColumnClick(index))
            return true;
        // A press on a selected row that did not become a drag picks that row alone.
        if (mDragNode && mouse->button() == Qt::LeftButton)
            tlMainEndDrag(false);
        mDragNode = nullptr;
        if (mouse->button() == Qt::RightButton && index.isValid()) {
            // A right click on an unselected row selects it first, so the menu applies to what was
            // clicked. On a selected row the selection is kept, and the menu can act on several
            // items.
            if (!view->selectionModel()->isRowSelected(index.row(), index.parent()))
                view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                                   QItemSelectionModel::Rows);
            if (mViews.Hooks().ShowListMenu)
                mViews.Hooks().ShowListMenu(dynamic_cast<TLookupItem*>(mViews.GetDataObjectFromNode(index)) != nullptr,
                                            mouse->globalPosition().toPoint());
        }
        return false;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mDragNode && (mouse->buttons() & Qt::LeftButton) &&
            (mouse->position().toPoint() - mPressPos).manhattanLength() >= kDragDistance) {
            StartDrag();
            return true;
        }
        // Rows are dragged by this filter, never by a rubber band of the view.
        return mDragNode != nullptr;
    }
    default:
        return false;
    }
}
