// What the user sees, kept across rebuilds: saving and restoring the view
// state, selecting items in whichever view is shown, the switch between the
// views and the selection service the commands take their items from.
#include "ui/main/cMainViews.h"

#include "filters/cFieldListManager.h"
#include "model/cItemLookAhead.h"
#include "model/cLookupItems.h"
#include "model/cRootItem.h"
#include "services/Logger.h"
#include "ui/main/cMainTreeModel.h"
#include "ui/main/cObjectKind.h"
#include "ui/main/cRowIndex.h"

#include <QAction>
#include <QApplication>
#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTreeView>
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace {

// Keeps what the user sees across rebuilds and carries the selection between the list, image and
// card views. SaveState records item ids, row positions, scroll places and the open folders in
// mState; RestoreState matches that record with the new tree, refills the list and hands over to
// RestoreSelection, which goes by id first and by position second. Rows are made on demand, so
// EnsureRow comes before a row is addressed. The mIgnoreEvents flag is raised while folders are
// rebuilt, and a locked state is neither saved nor restored. Commands take their items from
// GetSelectedItems.
void LogStep(const QString& text)
{
    LogMessage(text, false, kLogTrace, CurrentLogLevel());
}

// Gives -1 for an object that is no item, the same value the saved state uses for nothing.
int ObjectId(TDataObject* object)
{
    TDataItem* item = ItemOf(object);
    return item ? item->Id() : -1;
}

// A walk over many items or rows asks for the memory of the one this far
// ahead: they lie all over the heap, and their loads then overlap instead
// of queuing one after another.
constexpr int kAhead = TItemLookAhead::kDistance;

// An object's first two cache lines: its class and, for an item, its id.
void PrefetchObject(const void* object)
{
    PrefetchLine(object);
    PrefetchLine(static_cast<const char*>(object) + 64);
}

// The rows of a list by item id and by item, mapped once for a whole
// selection: a search of the list per item makes selecting many items
// quadratic.
TRowIndex<int> RowsById(const TDataRefList& list)
{
    const int count = list.Count();
    TRowIndex<int> rows(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (i + kAhead < count)
            PrefetchObject(list.getItem(i + kAhead));
        // Empty entries are passed over, but the row numbers still count them, so they stay valid
        // as indexes into the list.
        if (TDataItem* item = list.getItem(i))
            rows.Add(item->Id(), i);
    }
    return rows;
}

// The pointer itself is the key, so no id is read off the items and no prefetch is needed here.
TRowIndex<const TDataObject*> RowsByItem(const TDataRefList& list)
{
    TRowIndex<const TDataObject*> rows(static_cast<std::size_t>(list.Count()));
    for (int i = 0; i < list.Count(); ++i)
        rows.Add(list.getItem(i), i);
    return rows;
}

// Sorted, distinct rows under the parent as ranges of whole rows: one
// selection, one signal, and ranges the selection model checks quickly.
QItemSelection RowRanges(const QAbstractItemModel* model, const QModelIndex& parent, const std::vector<int>& rows)
{
    QItemSelection selection;
    const int lastColumn = std::max(0, model->columnCount(parent) - 1);
    // Each pass takes one run of consecutive rows: 2, 3, 4, 7 gives the ranges 2 to 4 and 7 to 7.
    // The rows must be sorted and distinct, since a repeated row would end a run early. No rows
    // give an empty selection.
    for (std::size_t first = 0; first < rows.size();) {
        std::size_t last = first;
        while (last + 1 < rows.size() && rows[last + 1] == rows[last] + 1)
            ++last;
        selection.append(QItemSelectionRange(model->index(rows[first], 0, parent),
                                             model->index(rows[last], lastColumn, parent)));
        first = last + 1;
    }
    return selection;
}

// std::unique drops just neighbouring repeats, so the sort has to come first: 7, 3, 7 becomes 3,
// 7.
void SortDistinct(std::vector<int>& rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
}

} // namespace

// --- Small helpers over the two trees ---

TcxProviderRecordHandle* TMainViews::SelectedHandle(QTreeView* view) const
{
    // The top row of the first range, without listing every selected row.
    const auto* model = static_cast<TMainTreeModel*>(view->model());
    // The ranges come in the order the selection model holds them, so with several ranges the
    // result need not be the topmost row on screen.
    for (const QItemSelectionRange& range : view->selectionModel()->selection())
        if (TcxProviderRecordHandle* handle = range.isValid() ? model->HandleOf(range.topLeft()) : nullptr)
            return handle;
    return nullptr;
}

std::vector<TcxProviderRecordHandle*> TMainViews::SelectedHandles(QTreeView* view) const
{
    // Row by row through the ranges (the selection model's own list of
    // selected rows checks each row against every range).
    const auto* model = static_cast<TMainTreeModel*>(view->model());
    const QItemSelection selection = view->selectionModel()->selection();
    std::vector<TcxProviderRecordHandle*> handles;
    // Guards against a row that turns up in more than one range. A single range cannot repeat a
    // row, so the set is left unused then.
    std::unordered_set<const TcxProviderRecordHandle*> seen;
    for (const QItemSelectionRange& range : selection) {
        // Rows at the top level have an invalid parent index, for which no handle is found; the
        // model's root handle stands in for it.
        TcxProviderRecordHandle* parent = range.isValid() ? model->HandleOf(range.parent()) : nullptr;
        if (!parent && range.isValid())
            parent = model->RootHandle();
        for (int row = range.top(); parent && row <= range.bottom(); ++row)
            if (TcxProviderRecordHandle* handle = parent->Items(row))
                if (selection.size() == 1 || seen.insert(handle).second)
                    handles.push_back(handle);
    }
    return handles;
}

// Selects rows given in two forms: as row numbers under one parent, and as handles that may lie
// anywhere. They are grouped by parent because a selection range covers rows of one parent only.
// An empty input clears the selection.
void TMainViews::SelectListRows(TcxProviderRecordHandle* parent, std::vector<int> rows,
                                const std::vector<TcxProviderRecordHandle*>& others, TcxProviderRecordHandle* current)
{
    std::unordered_map<TcxProviderRecordHandle*, std::vector<int>> rowsByParent;
    for (TcxProviderRecordHandle* handle : others)
        rowsByParent[handle->Parent()].push_back(handle->Index());
    // Both forms end up in the same list for a parent, so a row given twice is dropped by
    // SortDistinct.
    if (parent && !rows.empty()) {
        std::vector<int>& under = rowsByParent[parent];
        under.insert(under.end(), rows.begin(), rows.end());
    }
    QItemSelection selection;
    for (auto& [rowsParent, parentRows] : rowsByParent) {
        SortDistinct(parentRows);
        selection += RowRanges(mListModel, mListModel->IndexOf(rowsParent), parentRows);
    }
    // The whole selection is replaced in one call, so views and handlers see one change instead of
    // one per row.
    tlMain->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The current row is set with NoUpdate, which keeps the selection just made.
    if (current)
        tlMain->selectionModel()->setCurrentIndex(mListModel->IndexOf(current), QItemSelectionModel::NoUpdate);
}

std::size_t TMainViews::SelectedRowCount(QTreeView* view) const
{
    // One range (a select-all, a shift-click) is counted without listing it.
    const QItemSelection selection = view->selectionModel()->selection();
    if (selection.size() == 1)
        return selection.front().isValid() ? static_cast<std::size_t>(selection.front().height()) : 0;
    // Several ranges are counted through SelectedHandles, which leaves out repeated rows; adding
    // up their heights could count a row twice.
    return SelectedHandles(view).size();
}

void TMainViews::SelectViewRows(QListView* view, std::vector<int> rows, int currentRow, int topIndex)
{
    auto* model = static_cast<TCurrentListModel*>(view->model());
    SortDistinct(rows);
    // The model makes its rows on demand. After the sort the last entry is the highest row, so
    // making it covers the others too.
    if (!rows.empty())
        model->EnsureRow(rows.back());
    // A current row outside the selection is replaced by the first selected one: row 9 with rows 2
    // and 5 becomes 2. With no rows it becomes -1 and no current row is set. The search relies on
    // the sort above.
    if (!std::binary_search(rows.begin(), rows.end(), currentRow))
        currentRow = rows.empty() ? -1 : rows.front();
    view->selectionModel()->select(RowRanges(model, {}, rows), QItemSelectionModel::ClearAndSelect);
    if (currentRow >= 0)
        view->selectionModel()->setCurrentIndex(model->index(currentRow), QItemSelectionModel::NoUpdate);
    // A valid top index decides the scroll position; otherwise the view scrolls just far enough to
    // show the current row.
    if (topIndex >= 0 && topIndex < mCurrentList->Count()) {
        model->EnsureRow(topIndex);
        view->scrollTo(model->index(topIndex), QAbstractItemView::PositionAtTop);
    } else if (currentRow >= 0) {
        view->scrollTo(model->index(currentRow));
    }
}

int TMainViews::CurrentItemId() const
{
    if (mCurrentView == vList) {
        TcxProviderRecordHandle* handle = mListModel->HandleOf(tlMain->currentIndex());
        // A folder row has no item of the list behind it and gives -1, like no current row at all.
        return handle && IsMainItem(handle->Item()) ? ObjectId(handle->Item()) : -1;
    }
    QListView* view = mCurrentView == vCards ? cxMainCardView : ImageViewShown();
    // In the image and card views a row number is an index into mCurrentList, so it is checked
    // against the count before use.
    const int row = view ? view->currentIndex().row() : -1;
    return row >= 0 && row < mCurrentList->Count() ? mCurrentList->getItem(row)->Id() : -1;
}

void TMainViews::SelectHandle(QTreeView* view, TcxProviderRecordHandle* handle, bool clear)
{
    const auto* model = static_cast<TMainTreeModel*>(view->model());
    const QModelIndex index = model->IndexOf(handle);
    if (!index.isValid())
        return;
    // Without the clear flag the row is added to the selection. WalkStateTree uses that form,
    // while callers that want this row alone pass true.
    auto flags = QItemSelectionModel::Select | QItemSelectionModel::Rows;
    if (clear)
        flags |= QItemSelectionModel::Clear;
    view->selectionModel()->select(index, flags);
    // The row is made current with NoUpdate, since a plain setCurrentIndex on the view could
    // change the selection just made.
    view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    view->scrollTo(index);
}

void TMainViews::ExpandHandle(TcxProviderRecordHandle* handle, bool expand)
{
    TMainTreeModel* model = ModelOf(handle);
    const QModelIndex index = model->IndexOf(handle);
    if (!index.isValid())
        return;
    if (expand) {
        // mExpandItem names the item being opened for the length of the fetch and is nulled right
        // after. The first child is asked for before the view opens the row.
        mExpandItem = handle->Item();
        model->EnsureRow(handle, 0);
        mExpandItem = nullptr;
    }
    ViewOf(model)->setExpanded(index, expand);
}

// The search runs over the node's cached items, not the rows made so far, so it also finds a child
// the view has not fetched; EnsureRow then makes its row. A node without an item, such as the
// invisible top, gives null.
TcxProviderRecordHandle* TMainViews::ChildWithId(TcxProviderRecordHandle* node, int id)
{
    if (!node || !node->Item())
        return nullptr;
    node->FillItemCacheList();
    const TDataRefList* cache = node->CacheList();
    for (int i = 0; cache && i < cache->Count(); ++i)
        if (ObjectId(cache->getItem(i)) == id)
            return ModelOf(node)->EnsureRow(node, i);
    return nullptr;
}

TcxProviderRecordHandle* TMainViews::ChildWithItem(TcxProviderRecordHandle* node, TDataObject* item)
{
    auto* data = dynamic_cast<TDataItem*>(item);
    if (!node || !data)
        return nullptr;
    // A node without an item has no cached items to search, so its existing rows are compared one
    // by one.
    if (!node->Item()) {
        // The invisible top of the list holds the collection root.
        for (int i = 0; i < node->Count(); ++i)
            if (node->Items(i)->Item() == item)
                return node->Items(i);
        return nullptr;
    }
    // The position in the cached items is also the row number under the node, so the row can be
    // made directly from it.
    node->FillItemCacheList();
    const int at = node->CacheList() ? node->CacheList()->IndexOf(data) : -1;
    return at >= 0 ? ModelOf(node)->EnsureRow(node, at) : nullptr;
}

int TMainViews::TopIndex(QAbstractItemView* view) const
{
    if (auto* tree = qobject_cast<QTreeView*>(view))
        // Scrolled per item: the bar's value is the absolute row at the top.
        return tree->model()->rowCount() > 0 ? tree->verticalScrollBar()->value() : -1;
    // The item two pixels inside the corner counts as the top one. The result is -1 when nothing
    // lies at that point.
    const QModelIndex top = view->indexAt(QPoint(2, 2));
    return top.isValid() ? top.row() : -1;
}

void TMainViews::SetTopIndex(QTreeView* view, int index)
{
    // The scroll bar keeps its value within its own range, so an index past the rows made so far
    // scrolls no further than the end.
    view->verticalScrollBar()->setValue(index);
}

// Gives null for the list and the cards, and callers use that as the test for an image view.
QListView* TMainViews::ImageViewShown() const
{
    if (mCurrentView == vThumbnails)
        return tnView;
    if (mCurrentView == vCoverFlow)
        return tnCoverFlow;
    return nullptr;
}

std::vector<int> TMainViews::SelectedRows(const QListView* view) const
{
    std::vector<int> rows;
    for (const QModelIndex& index : view->selectionModel()->selectedIndexes())
        rows.push_back(index.row());
    // The selection model promises no order, so the rows are sorted; callers take the first as the
    // topmost.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// --- Saving the state ---

TMainViews::THandleSet TMainViews::ExpandedHandles(const TMainTreeModel* model) const
{
    // An expanded row is a persistent index of its model, and a model holds
    // few of those: asking the view about each of the persistent indexes
    // spares asking about every fetched row (100,000 after a long scroll).
    THandleSet handles;
    QTreeView* view = ViewOf(model);
    for (const QModelIndex& index : model->PersistentIndexes())
        if (index.isValid() && index.column() == 0 && view->isExpanded(index))
            if (const TcxProviderRecordHandle* handle = model->HandleOf(index))
                handles.insert(handle);
    return handles;
}

// Records a node and goes down into children that are open or lie on the way to the selected row.
// Closed branches without the selection are left out, which keeps the record small. The start node
// gets id -1, because RestoreState pairs it with the root directly and not by id.
void TMainViews::SaveStateNode(TStateNode& state, TcxProviderRecordHandle* node, const TMainTreeModel* model,
                               TcxProviderRecordHandle* selected, int childIndex, bool start,
                               const THandleSet& expanded)
{
    state.mChildIndex = childIndex;
    state.mItemID = start ? -1 : ObjectId(node->Item());
    if (auto* item = dynamic_cast<TDataItem*>(node->Item()))
        state.mCaption = item->TreeDisplayString();
    state.mIsExpanded = expanded.contains(node);
    state.mIsSelected = node == selected;
    state.mTree = model;
    for (TcxProviderRecordHandle* p = selected ? selected->Parent() : nullptr; p; p = p->Parent())
        if (p == node)
            state.mIsAncestorOfSelected = true;
    for (int i = 0; i < node->Count(); ++i) {
        TcxProviderRecordHandle* child = node->Items(i);
        // A closed folder above the selected row is recorded too; without it the chain of ids down
        // to that row would break and WalkStateTree could not reach it.
        bool onPath = child == selected;
        for (TcxProviderRecordHandle* p = selected; p && !onPath; p = p->Parent())
            onPath = p == child;
        // The child's row number is stored with it, so that a neighbour can be chosen if the row
        // is gone later.
        if (expanded.contains(child) || onPath)
            SaveStateNode(*state.AddChild(), child, model, selected, i, false, expanded);
    }
}

// Collects the ids of open rows from the top down, looking below a row just when it is open. The
// list is flat, and ExpandSavedNodes matches the ids at whatever level they turn up.
void TMainViews::CollectExpandedIds(TcxProviderRecordHandle* node, std::vector<int>& ids,
                                    const THandleSet& expanded) const
{
    if (!node || expanded.empty())
        return;
    for (int i = 0; i < node->Count(); ++i) {
        TcxProviderRecordHandle* child = node->Items(i);
        if (expanded.contains(child)) {
            ids.push_back(ObjectId(child->Item()));
            CollectExpandedIds(child, ids, expanded);
        }
    }
}

void TMainViews::SaveState()
{
    // A locked state belongs to an outer operation, such as a tab switch, and must survive calls
    // made in between.
    if (mState.Locked())
        return;
    mState.Clear();
    mScopedSelection.clear();
    mScopedSelectionIds.clear();
    const int count = mCurrentList->Count();
    // A row outside the list gives -1, which RestoreSelection reads as no saved item.
    auto idAt = [this, count](int index) { return index >= 0 && index < count ? mCurrentList->getItem(index)->Id() : -1; };
    if (mCurrentView == vList) {
        const std::vector<TcxProviderRecordHandle*> selected = SelectedHandles(tlMain);
        if (!selected.empty()) {
            // The current row stands for the selection when it is part of it.
            const QModelIndex current = tlMain->currentIndex();
            TcxProviderRecordHandle* first = selected.front();
            if (current.isValid() && tlMain->selectionModel()->isRowSelected(current.row(), current.parent()))
                first = mListModel->HandleOf(current);
            mState.mListIndex = first->Index();
            mState.mListTopIndex = TopIndex(tlMain);
            mState.mListItemID = idAt(mState.mListIndex);
            // Ids are kept for a selection of more than one row. A single row is described by
            // mListItemID and mListIndex, and RestoreSelection tells the two cases apart by
            // whether mSelectedIds is empty.
            if (selected.size() > 1) {
                mState.mSelectedIds.reserve(selected.size());
                // Inside a rebuild scope the item pointers are kept beside the ids, so
                // SelectItemByIds can look the items up without reading ids off the list.
                const bool scoped = InRebuildScope();
                if (scoped)
                    mScopedSelection.reserve(selected.size());
                for (std::size_t i = 0; i < selected.size(); ++i) {
                    // The rows far ahead, and the items of the rows half as far.
                    if (i + kAhead < selected.size())
                        PrefetchObject(selected[i + kAhead]);
                    if (i + kAhead / 2 < selected.size())
                        PrefetchObject(selected[i + kAhead / 2]->Item());
                    if (TDataObject* object = selected[i]->Item(); IsMainItem(object)) {
                        mState.AddID(static_cast<TDataItem*>(object)->Id());
                        if (scoped)
                            mScopedSelection.push_back(object);
                    }
                }
                // SelectItemByIds pairs these ids with the saved pointers index for index, so both
                // lists must be filled in the same order.
                if (scoped)
                    mScopedSelectionIds = mState.mSelectedIds;
            }
        }
    } else {
        QListView* view = mCurrentView == vCards ? cxMainCardView : ImageViewShown();
        const std::vector<int> rows = view ? SelectedRows(view) : std::vector<int>{};
        if (!rows.empty()) {
            const QModelIndex current = view->currentIndex();
            // The current row stands for the selection; when there is none, the topmost selected
            // row takes its place.
            mState.mListIndex = current.isValid() ? current.row() : rows.front();
            mState.mListTopIndex = TopIndex(view);
            mState.mListItemID = idAt(mState.mListIndex);
            if (rows.size() > 1) {
                mState.mSelectedIds.reserve(rows.size());
                for (std::size_t i = 0; i < rows.size(); ++i) {
                    // Rows at or past the end of the list are passed over, both here and when the
                    // id is read.
                    if (i + kAhead < rows.size() && rows[i + kAhead] < count)
                        PrefetchObject(mCurrentList->getItem(rows[i + kAhead]));
                    if (rows[i] < count)
                        mState.AddID(mCurrentList->getItem(rows[i])->Id());
                }
            }
        }
    }
    // The folder shown.
    if (!TreeShowing()) {
        // With the folders inside the list, the selected row may be an item, so the walk goes up
        // past item rows to the folder holding it. The id is stored just for a lookup folder.
        TcxProviderRecordHandle* node = SelectedHandle(tlMain);
        if (node && node != mCollectionRootTreeNode) {
            while (node && IsMainItem(node->Item()))
                node = node->Parent();
            if (node && dynamic_cast<TLookupItem*>(node->Item()))
                mState.mSelectedTreeItemID = ObjectId(node->Item());
        }
    } else {
        TcxProviderRecordHandle* node = SelectedHandle(tvMain);
        // The collection root is stored as -1, and RestoreState turns -1 back into the root.
        mState.mSelectedTreeItemID = node && node != mCollectionRootNode ? ObjectId(node->Item()) : -1;
        mState.mTreeTopIndex = TopIndex(tvMain);
    }
    // The expanded and selected folders.
    QTreeView* folders = TreeShowing() ? tvMain : tlMain;
    TcxProviderRecordHandle* start = TreeShowing() ? mCollectionRootNode : mCollectionRootTreeNode;
    const auto* folderModel = static_cast<TMainTreeModel*>(folders->model());
    if (start)
        SaveStateNode(*mState.mRootNode, start, folderModel, SelectedHandle(folders), 0, true,
                      ExpandedHandles(folderModel));
    // The open rows of the list are kept apart from the folder record, because the list is filled
    // again after the folders are restored and needs its own pass.
    mExpandedNodes.clear();
    CollectExpandedIds(mListModel->RootHandle(), mExpandedNodes, ExpandedHandles(mListModel));
}

// --- Restoring the state ---

bool TMainViews::WalkStateTree(const TStateNode& state, TcxProviderRecordHandle* node, bool select)
{
    if (!node)
        return false;
    // Tells the caller whether something was selected in this branch, including a substitute row.
    bool selectedBelow = false;
    QTreeView* view = ViewOf(ModelOf(node));
    if (select && state.mIsSelected) {
        SelectHandle(view, node, false);
        selectedBelow = true;
    }
    // The root of the record is opened even if it was not saved as open, since the saved branches
    // lie below it.
    if (state.mIsExpanded || &state == mState.mRootNode.get())
        ExpandHandle(node, true);
    for (const auto& child : state.mChildren) {
        if (TcxProviderRecordHandle* found = ChildWithId(node, child->mItemID)) {
            // The recursive call stands left of the || so that it runs even after a selection was
            // made; the other way round, later open branches would stay closed.
            selectedBelow = WalkStateTree(*child, found, select) || selectedBelow;
        } else if (select && child->mIsSelected) {
            // The saved row is gone: the row at its place, or the last.
            const int total = node->getCount();
            if (total > 0) {
                // A saved row 5 among 3 remaining rows becomes row 2, the last one. With no rows
                // left, nothing is selected here.
                const int row = std::clamp(child->mChildIndex, 0, total - 1);
                if (TcxProviderRecordHandle* substitute = ModelOf(node)->EnsureRow(node, row)) {
                    SelectHandle(view, substitute, false);
                    selectedBelow = true;
                }
            }
        }
    }
    return selectedBelow;
}

// Follows an item down the folder levels, opening each folder on the way. The result is the item's
// own row, else the deepest folder reached, or null when not even the first level was found.
TcxProviderRecordHandle* TMainViews::FolderPathOfItem(TcxProviderRecordHandle* start, TDataItem* item, bool rebuild)
{
    if (!start || !item || start->Item() == item)
        return nullptr;
    TDataFieldRefList* preset = GetActiveGroupFields(mTreeType);
    TcxProviderRecordHandle* node = start;
    // GetGroupLevelCount gives 0 when there is no preset, so the null pointer is not used in that
    // case.
    for (int level = 0; level < GetGroupLevelCount(); ++level) {
        TDataField* field = preset->getItem(level)->Field();
        TLookupItem* value = field ? item->getValueAsLookupItem(field, true) : nullptr;
        TcxProviderRecordHandle* child = nullptr;
        // On a rebuild the folder that was selected before is preferred at each level, which
        // matters when an item belongs to more than one folder.
        if (rebuild && mState.mSelectedTreeItemID != -1)
            child = ChildWithId(node, mState.mSelectedTreeItemID);
        if (!child)
            child = ChildWithId(node, value ? value->Id() : kLookupNoneID);
        // A missing level ends the walk, and the search for the item goes on in the folder reached
        // so far.
        if (!child)
            break;
        ExpandHandle(child, true);
        node = child;
    }
    if (TcxProviderRecordHandle* own = ChildWithItem(node, item))
        return own;
    return node == start ? nullptr : node;
}

void TMainViews::ExpandSavedNodes(TcxProviderRecordHandle* node)
{
    if (!node || mExpandedNodes.empty())
        return;
    const std::unordered_set<int> expanded(mExpandedNodes.begin(), mExpandedNodes.end());
    // A lambda cannot call itself by name, so it gets itself as the first argument.
    const auto expandBelow = [this, &expanded](const auto& self, TcxProviderRecordHandle* parent) -> void {
        for (int i = 0; i < parent->Count(); ++i) {
            TcxProviderRecordHandle* child = parent->Items(i);
            if (expanded.contains(ObjectId(child->Item()))) {
                // The row is opened before its children are visited, because opening is what
                // fetches them.
                ExpandHandle(child, true);
                self(self, child);
            }
        }
    };
    expandBelow(expandBelow, node);
}

void TMainViews::RestoreState(TDataItem* item, bool select, bool rebuild)
{
    if (mState.Locked())
        return;
    LogStep(QStringLiteral("RestoreState - Start"));
    // The collection filter is applied again first, so that the folders and the list below are
    // filled from the filtered items.
    if (mRoot && mSelectedCollectionId >= 0)
        if (auto* collection = dynamic_cast<TCollectionObject*>(mRoot->CollectionList().FindByID(mSelectedCollectionId)))
            mRoot->FilterDatabase(collection);
    if (mHooks.RebuildCollectionTabs)
        mHooks.RebuildCollectionTabs();
    const bool ignoreBefore = mIgnoreEvents;
    mIgnoreEvents = true;
    if (TreeShowing()) {
        if (mCollectionRootNode) {
            TcxProviderRecordHandle* node = nullptr;
            // Without an item, or on a rebuild, the saved folders decide what is opened and
            // selected. Otherwise the folder path of the item does, which spares the walk through
            // the record.
            if (!item || rebuild) {
                tvMain->selectionModel()->clear();
                WalkStateTree(*mState.mRootNode, mCollectionRootNode, select);
                TcxProviderRecordHandle* folder = SelectedHandle(tvMain);
                // When the walk selected no folder, the list is filled from the collection root.
                RebuildListFromTree(folder ? folder : mCollectionRootNode, nullptr);
            } else {
                tvMain->selectionModel()->clear();
                node = mState.mSelectedTreeItemID == -1 ? mCollectionRootNode
                                                        : FolderPathOfItem(mCollectionRootNode, item, false);
                if (select) {
                    if (node) {
                        SelectHandle(tvMain, node, true);
                        RebuildListFromTree(node, mCollectionRootNode);
                        // The scroll position is set back just when it fits the present range; a
                        // tree that became shorter keeps the place SelectHandle scrolled to.
                        if (mState.mTreeTopIndex >= 0 && mState.mTreeTopIndex <= tvMain->verticalScrollBar()->maximum())
                            SetTopIndex(tvMain, mState.mTreeTopIndex);
                    } else {
                        RebuildListFromTree(mCollectionRootNode, mCollectionRootNode);
                    }
                }
            }
            RefreshListTree(node);
            ExpandSavedNodes(mListModel->RootHandle());
        }
    } else if (mCollectionRootTreeNode || mListModel->RootHandle()) {
        // From here the folders are rows of the list itself, or there are none, so the folder to
        // show has to be found from the list's own selection.
        tlMain->selectionModel()->clear();
        TcxProviderRecordHandle* listRoot = mListModel->RootHandle();
        TcxProviderRecordHandle* found = item ? FolderPathOfItem(mCollectionRootTreeNode, item, rebuild) : nullptr;
        if (select && found && !rebuild) {
            SelectHandle(tlMain, found, true);
        } else if (mCollectionRootTreeNode && mCollectionRootTreeNode != listRoot) {
            WalkStateTree(*mState.mRootNode, mCollectionRootTreeNode, select);
        }
        // If nothing could be selected, the row at the present scroll position is taken, limited
        // to the last one: top 40 with 12 rows selects row 11.
        if (!SelectedHandle(tlMain) && listRoot && listRoot->Count() > 0) {
            const int top = std::max(0, TopIndex(tlMain));
            SelectHandle(tlMain, listRoot->Items(std::min(top, listRoot->Count() - 1)), true);
        }
        TcxProviderRecordHandle* folder = SelectedHandle(tlMain);
        // Climbs from the selected row to the lookup folder above it, stopping at the collection
        // root or the topmost row.
        while (folder && !dynamic_cast<TLookupItem*>(folder->Item()) && folder->Parent() && folder != mCollectionRootTreeNode)
            folder = folder->Parent();
        if (!folder || !folder->Item())
            folder = mCollectionRootTreeNode ? mCollectionRootTreeNode : listRoot;
        RebuildListFromTree(folder, nullptr);
        RefreshList(false);
        ExpandSavedNodes(listRoot);
    }
    // The flag is put back before the selection is restored, so handlers hear of the final
    // selection unless the caller had them ignored.
    mIgnoreEvents = ignoreBefore;
    RestoreSelection(item, select);
    LogStep(QStringLiteral("RestoreState - End"));
}

void TMainViews::RestoreSelection(TDataItem* item, bool select)
{
    if (select) {
        if (item) {
            RefreshList(false);
            SelectItem(item, mState.mListTopIndex);
        } else {
            if (!mState.mSelectedIds.empty()) {
                RefreshList(false);
                // A saved multiple selection comes back by id, along with the scroll place and the
                // row that was current.
                SelectItemByIds(mState.mSelectedIds, mState.mListTopIndex, mState.mListItemID);
            }
            // With several rows or a folder selected in the list, the selection stands. The
            // single-row path below is for nothing or one item selected, or for another view being
            // shown.
            const std::size_t selected = SelectedRowCount(tlMain);
            if (selected == 0 || (selected == 1 && IsMainItem(SelectedHandle(tlMain)->Item())) ||
                mCurrentView != vList) {
                if (mState.mSelectedIds.size() <= 1 || mCurrentView == vList) {
                    // The id is tried before the saved index, because sorting or filtering may
                    // have moved the item to another row.
                    const int byId = mState.mListItemID >= 0 ? mCurrentList->FindIndexByID(mState.mListItemID) : -1;
                    RefreshList(false);
                    if (byId >= 0) {
                        SelectItem(mCurrentList->getItem(byId), mState.mListTopIndex);
                    } else if (mCurrentList->Count() > 0 && mState.mSelectedIds.empty()) {
                        // A saved index beyond the list selects the last item.
                        const int index = std::clamp(mState.mListIndex, 0, mCurrentList->Count() - 1);
                        SelectByIndex(index, mState.mListTopIndex, nullptr);
                    }
                }
            }
        }
    }
    // The hooks run even when nothing was to be selected, since the list behind the panels may
    // have changed.
    if (mHooks.UpdateInfoPanel)
        mHooks.UpdateInfoPanel();
    if (mHooks.UpdateSelectionStatus)
        mHooks.UpdateSelectionStatus();
    if (mHooks.SyncChecksFromSelection)
        mHooks.SyncChecksFromSelection();
    if (mHooks.RefreshContextBars)
        mHooks.RefreshContextBars();
}

// --- Selecting ---

void TMainViews::SelectItem(TDataItem* item, int topIndex)
{
    // A story stands for its comic.
    TDataObject* object = item;
    // Climbs the owners until an item the list can show is found, and ends with null if there is
    // none.
    while (object && !IsMainItem(object))
        object = object->Owner();
    item = dynamic_cast<TDataItem*>(object);
    int index = item ? mCurrentList->IndexOf(item) : -1;
    if (item && index < 0) {
        // A comic in a list of stories: its first story listed.
        for (int i = 0; i < mCurrentList->Count(); ++i)
            if (TDataItem* entry = mCurrentList->getItem(i); entry && entry->Owner() == item) {
                index = i;
                item = entry;
                break;
            }
    }
    SelectByIndex(index, topIndex, item);
    tlMain->viewport()->update();
}

void TMainViews::SelectByIndex(int index, int topIndex, TDataItem* item)
{
    const int count = mCurrentList->Count();
    // SelectThumbnail adds to the selection without clearing it, so the image view is cleared here
    // first.
    if (QListView* images = ImageViewShown())
        images->clearSelection();
    TcxProviderRecordHandle* listRoot = mListModel->RootHandle();
    const int rows = listRoot ? listRoot->getCount() : 0;
    if (topIndex > 0 && topIndex < rows) {
        // The scroll bar reaches no further than the rows made, so some rows past the wanted top
        // are made as well: top 500 asks for row 600, or for the last row if that comes earlier.
        mListModel->EnsureRow(listRoot, std::min(rows - 1, topIndex + 100));
        SetTopIndex(tlMain, topIndex);
    }
    // An index outside the list is replaced by the top index if that is a valid row other than 0,
    // then by row 0. An empty list gives -1 and nothing is selected.
    if (index < 0 || index >= count)
        index = topIndex >= 1 && topIndex < count ? topIndex : (count > 0 ? 0 : -1);
    if (index == -1)
        return;
    if (QListView* images = ImageViewShown()) {
        SelectThumbnail(images, index);
    } else if (mCurrentView == vCards) {
        // Both the chosen card and the top one must exist in the model, so rows are made up to the
        // larger of the two.
        mCardsModel->EnsureRow(std::max(index, topIndex));
        cxMainCardView->selectionModel()->clear();
        const QModelIndex card = mCardsModel->index(index);
        cxMainCardView->selectionModel()->setCurrentIndex(card, QItemSelectionModel::ClearAndSelect);
        cxMainCardView->scrollTo(card);
    }
    TDataItem* target = item ? item : mCurrentList->getItem(index);
    TcxProviderRecordHandle* selected = SelectedHandle(tlMain);
    // The parent of the present selection is searched first, so an item that is listed in several
    // folders stays in the folder the user was in. After that come the root, the item's folder
    // path and at last the first row.
    TcxProviderRecordHandle* node = selected && selected->Parent() ? ChildWithItem(selected->Parent(), target) : nullptr;
    if (!node)
        node = ChildWithItem(mCollectionRootTreeNode ? mCollectionRootTreeNode : listRoot, target);
    if (!node && FoldersInList())
        node = FolderPathOfItem(mCollectionRootTreeNode, target, false);
    if (!node && listRoot && listRoot->Count() > 0)
        node = listRoot->Items(0);
    if (node) {
        const bool ignoreBefore = mIgnoreEvents;
        // The list follows the selection even while another view is shown, but its selection
        // events are then ignored.
        mIgnoreEvents = mIgnoreEvents || mCurrentView != vList;
        SelectHandle(tlMain, node, true);
        mIgnoreEvents = ignoreBefore;
    }
}

// Selects the rows of the given ids, looking first under the parent of the present selection and
// then anywhere in the list. Ids that are found nowhere are dropped. The image and card views get
// the same selection by row number at the end.
void TMainViews::SelectItemByIds(const std::vector<int>& ids, int topIndex, int currentId)
{
    TcxProviderRecordHandle* listRoot = mListModel->RootHandle();
    TcxProviderRecordHandle* selected = SelectedHandle(tlMain);
    TcxProviderRecordHandle* parent = selected && selected->Parent() ? selected->Parent()
                                                                      : (mCollectionRootTreeNode ? mCollectionRootTreeNode : listRoot);
    // Each id's row in the current list and under the parent, mapped once.
    // Within the rebuild that saved them, the saved items are looked up
    // themselves: their ids need not be read off every item of the list.
    QListView* images = ImageViewShown();
    // The saved pointers serve the list view alone: the image views need the row map by id further
    // down, where the current id is looked up in it.
    const std::vector<const TDataObject*>* saved = images || mCurrentView == vCards ? nullptr : ScopedSelectionOf(ids);
    const TRowIndex<int> listRows = saved ? TRowIndex<int>() : RowsById(*mCurrentList);
    const TRowIndex<const TDataObject*> listItems = saved ? RowsByItem(*mCurrentList) : TRowIndex<const TDataObject*>();
    TRowIndex<const TDataObject*> parentRows;
    // The parent lists the current list itself (a list without folders):
    // an item's row there is its row in the list.
    bool parentListsTheList = false;
    if (parent && parent->Item()) {
        parent->FillItemCacheList();
        const TDataRefList* cache = parent->CacheList();
        // The counts are compared first, so lists of different length are told apart without going
        // through their entries.
        parentListsTheList = cache && cache->Count() == mCurrentList->Count() &&
                             std::equal(cache->begin(), cache->end(), mCurrentList->begin());
        if (cache && !parentListsTheList)
            parentRows = RowsByItem(*cache);
    } else if (parent) {
        // The invisible top of the list: the rows it has.
        for (int i = 0; i < parent->Count(); ++i)
            parentRows.Add(parent->Items(i)->Item(), i);
    }
    std::vector<int> rows;
    // A value of -1 marks an id without a row under the parent; the second loop looks for it
    // elsewhere.
    std::vector<int> rowUnderParent(ids.size(), -1);
    int lastRow = -1;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const int row = saved ? listItems.Row((*saved)[i]) : listRows.Row(ids[i]);
        if (row < 0)
            continue;
        rows.push_back(row);
        rowUnderParent[i] = parentListsTheList ? row : parentRows.Row(mCurrentList->getItem(row));
        lastRow = std::max(lastRow, rowUnderParent[i]);
    }
    // Making the highest row once covers the lower ones, so the second loop can fetch each row by
    // number.
    if (lastRow >= 0 && parent->Item())
        mListModel->EnsureRow(parent, lastRow);
    // Items elsewhere in the list: the first row of the id anywhere, as a
    // search of the list's rows finds it.
    std::unordered_map<int, TcxProviderRecordHandle*> elsewhere;
    bool elsewhereMapped = false;
    const auto mapElsewhere = [&elsewhere](const auto& self, TcxProviderRecordHandle* node) -> void {
        for (int i = 0; node && i < node->Count(); ++i) {
            TcxProviderRecordHandle* child = node->Items(i);
            // try_emplace keeps the first row met for an id, so an item listed in several folders
            // is found in the topmost.
            elsewhere.try_emplace(ObjectId(child->Item()), child);
            self(self, child);
        }
    };
    // The rows under the parent go to the selection as rows, without
    // reading their records.
    std::vector<int> chosen;
    chosen.reserve(ids.size());
    std::vector<TcxProviderRecordHandle*> others;
    TcxProviderRecordHandle* first = nullptr;
    TcxProviderRecordHandle* current = nullptr;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        TcxProviderRecordHandle* node = rowUnderParent[i] >= 0 ? parent->Items(rowUnderParent[i]) : nullptr;
        if (node) {
            chosen.push_back(rowUnderParent[i]);
        } else {
            // The map is built at most once, and just when some id is missing under the parent,
            // because it visits every row made in the list.
            if (!elsewhereMapped)
                mapElsewhere(mapElsewhere, listRoot);
            elsewhereMapped = true;
            const auto found = elsewhere.find(ids[i]);
            node = found == elsewhere.end() ? nullptr : found->second;
            if (!node)
                continue;
            others.push_back(node);
        }
        if (!first)
            first = node;
        if (ids[i] == currentId)
            current = node;
    }
    // When no id was found, the list's first row is selected so that the list does not end up
    // without a selection.
    if (!first && listRoot && listRoot->Count() > 0)
        others.push_back(first = listRoot->Items(0));
    // The row of currentId becomes current; when it is not among the rows found, the first one
    // does.
    SelectListRows(parent, std::move(chosen), others, current ? current : first);
    if (first)
        tlMain->scrollTo(mListModel->IndexOf(first));
    if (topIndex > 0 && listRoot && topIndex < listRoot->Count())
        SetTopIndex(tlMain, topIndex);
    if (images)
        SelectViewRows(images, std::move(rows), currentId >= 0 ? listRows.Row(currentId) : -1, topIndex);
    else if (mCurrentView == vCards)
        SelectCardsByIDs(ids, topIndex, currentId);
}

void TMainViews::SelectItems(TDataItem* item, const TDataRefList* list, int topIndex)
{
    // A given list wins over the single item. With neither, the ids stay empty and SelectItemByIds
    // falls back to the first row.
    std::vector<int> ids;
    if (list)
        for (TDataItem* entry : *list)
            ids.push_back(entry->Id());
    else if (item)
        ids.push_back(item->Id());
    SelectItemByIds(ids, topIndex);
}

void TMainViews::SelectThumbnail(QListView* view, int index)
{
    auto* model = static_cast<TCurrentListModel*>(view->model());
    model->EnsureRow(index);
    const QModelIndex image = model->index(index);
    if (!image.isValid())
        return;
    // The image is added to what is already selected; SelectByIndex clears the view beforehand to
    // get a single selection.
    view->selectionModel()->select(image, QItemSelectionModel::Select);
    view->selectionModel()->setCurrentIndex(image, QItemSelectionModel::NoUpdate);
    view->scrollTo(image);
}

void TMainViews::SelectCardsByIDs(const std::vector<int>& ids, int topIndex, int currentId)
{
    const TRowIndex<int> listRows = RowsById(*mCurrentList);
    std::vector<int> rows;
    rows.reserve(ids.size());
    // Ids that are not in the current list are left out. A negative current id passes -1 on, and
    // SelectViewRows then makes the first chosen card current.
    for (int id : ids)
        if (const int row = listRows.Row(id); row >= 0)
            rows.push_back(row);
    SelectViewRows(cxMainCardView, std::move(rows), currentId >= 0 ? listRows.Row(currentId) : -1, topIndex);
}

TcxProviderRecordHandle* TMainViews::FindChildNodeByID(TcxProviderRecordHandle* node, int id)
{
    // Steps down through rows that hold a root item, so that the search covers the first level of
    // real folders. Deeper levels are not searched; FindNodeByID does that.
    while (node && node->Count() > 0 && dynamic_cast<TRootItem*>(node->Items(0)->Item()))
        node = node->Items(0);
    for (int i = 0; node && i < node->Count(); ++i)
        if (ObjectId(node->Items(i)->Item()) == id)
            return node->Items(i);
    return nullptr;
}

// Searches depth first and returns the first match, so a branch is finished before its next
// sibling is tried. Rows that have not been made yet are not found.
TcxProviderRecordHandle* TMainViews::FindNodeByID(TcxProviderRecordHandle* node, int id)
{
    if (!node)
        return nullptr;
    for (int i = 0; i < node->Count(); ++i) {
        TcxProviderRecordHandle* child = node->Items(i);
        if (ObjectId(child->Item()) == id)
            return child;
        if (TcxProviderRecordHandle* below = FindNodeByID(child, id))
            return below;
    }
    return nullptr;
}

// Tries the parent's own children first. With firstIfMissing, a parent that has rows then gives
// its first row, and the search of the whole tree is reached just when that does not apply.
TcxProviderRecordHandle* TMainViews::FindNodeOfItem(TMainTreeModel* tree, TcxProviderRecordHandle* parent,
                                                    TDataItem* item, bool firstIfMissing)
{
    if (TcxProviderRecordHandle* own = ChildWithItem(parent, item))
        return own;
    if (firstIfMissing && parent && parent->getCount() > 0)
        return ModelOf(parent)->EnsureRow(parent, 0);
    return item && tree ? FindNodeByID(tree->RootHandle(), item->Id()) : nullptr;
}

TDataItem* TMainViews::MatchItemID(TDataItem* item, int id)
{
    return item && item->Id() == id ? item : nullptr;
}

// --- Views ---

void TMainViews::ShowView(int view)
{
    // The clamp keeps the number usable as an index into the four actions below.
    view = std::clamp(view, 0, 3);
    pnViews->setCurrentIndex(view);
    // Without the blocker, setting the tab from code would emit the tab bar's change signal as if
    // the user had switched.
    const QSignalBlocker block(tcMain);
    tcMain->setCurrentIndex(view);
    if (cmdColumns)
        cmdColumns->menuAction()->setVisible(view == vList);
    QAction* const actions[] = {acListView, acThumbnailView, acCoverFlow, acCardsView};
    actions[view]->setChecked(true);
}

void TMainViews::tcMainChanging()
{
    LogStep(QStringLiteral("tcMainChanging"));
    SaveState();
    // The lock keeps the state of the view being left until tcMainChange unlocks it; a save made
    // in between would record the wrong view.
    LockState();
}

void TMainViews::tcMainChange(int tab)
{
    LogStep(QStringLiteral("tcMainChange"));
    tab = std::clamp(tab, 0, 3);
    // The selection of the view that was shown goes over to the new one.
    // The cards are only refreshed below and take it here; every other
    // view gets it from RestoreState below, which selects the saved items
    // in the view shown anew (anything carried here first would be replaced).
    if (tab == vCards && mCurrentView != vCards) {
        TDataRefList carried(nullptr, nullptr);
        GetSelectedItems(carried, true, false);
        // The current item and the selection are read according to mCurrentView, so both must be
        // taken before it is switched.
        const int currentId = CurrentItemId();
        std::vector<int> ids;
        ids.reserve(static_cast<std::size_t>(carried.Count()));
        for (TDataItem* item : carried)
            ids.push_back(item->Id());
        mCurrentView = tab;
        // The card model is reset before the cards are selected, because a reset drops the
        // selection.
        mCardsModel->Reset();
        SelectCardsByIDs(ids, -1, currentId);
    }
    ShowView(tab);
    mCurrentView = tab;
    if (mHooks.RefreshAlphabetBar)
        mHooks.RefreshAlphabetBar();
    // The state is unlocked before the calls below, since RestoreState returns at once while it is
    // locked.
    UnlockState();
    if (tab == vCards)
        RefreshList(false);
    else if (mRoot && mListValid)
        // A switch changes nothing the list holds: the saved selection is
        // selected again in the view shown, and the list is not filled
        // again (which outlasts the switch in a large collection).
        RestoreSelection(nullptr, true);
    else
        RestoreState(nullptr, true, true);
    if (mHooks.UpdateInterface)
        mHooks.UpdateInterface();
    if (mHooks.UpdateSelectionStatus)
        mHooks.UpdateSelectionStatus();
    if (QWidget* focus = pnViews->currentWidget(); focus && focus->isVisible())
        focus->setFocus();
}

// --- The selection service ---

void TMainViews::AddSelectedImages(TDataRefList& list, QListView* view)
{
    // A row past the end of the list is left out, as it has no item.
    for (int row : SelectedRows(view))
        if (row < mCurrentList->Count())
            list.Add(mCurrentList->getItem(row));
}

// Adds a node and, if wanted, what lies below it, parents before children. The seen set lets each
// node in once, so a selected folder and a selected item inside it do not give that item twice.
void TMainViews::CollectNodes(TcxProviderRecordHandle* node, std::vector<TcxProviderRecordHandle*>& nodes,
                              std::unordered_set<TcxProviderRecordHandle*>& seen, bool descend)
{
    if (!node || node == mListModel->RootHandle() || !seen.insert(node).second)
        return;
    nodes.push_back(node);
    if (!node->Item() || !descend || IsMainItem(node->Item()))
        return;
    // A folder gives everything below it.
    mExpandItem = node->Item();
    // The rows of a folder are made up to the last cached item first; otherwise just those the
    // view had fetched would be collected.
    if (node->getCount() > 0)
        mListModel->EnsureRow(node, node->CacheListCount() - 1);
    mExpandItem = nullptr;
    for (int i = 0; i < node->Count(); ++i)
        CollectNodes(node->Items(i), nodes, seen, true);
}

void TMainViews::CollectSelectedNodes(TcxProviderRecordHandle* node, std::vector<TcxProviderRecordHandle*>& nodes,
                                      bool descend)
{
    // The set starts with the nodes already collected, so repeated calls into the same list add no
    // node twice.
    std::unordered_set<TcxProviderRecordHandle*> seen(nodes.begin(), nodes.end());
    CollectNodes(node, nodes, seen, descend);
}

// Gathers the item rows below a node in the two forms SelectListRows takes: numbers for rows at
// the top of the list and handles for deeper ones. Folders are walked through but not collected
// themselves.
void TMainViews::CollectItemRows(TcxProviderRecordHandle* node, std::vector<int>& topRows,
                                 std::vector<TcxProviderRecordHandle*>& others)
{
    if (!node)
        return;
    // Every row of the node is made, not only those the view fetched.
    mExpandItem = node->Item();
    const int count = node->getCount();
    if (count > 0)
        mListModel->EnsureRow(node, count - 1);
    mExpandItem = nullptr;
    const bool top = node == mListModel->RootHandle();
    for (int i = 0; i < node->Count(); ++i) {
        TcxProviderRecordHandle* child = node->Items(i);
        if (!child)
            continue;
        if (IsMainItem(child->Item())) {
            if (top)
                topRows.push_back(i);
            else
                others.push_back(child);
        } else if (child->Item()) {
            CollectItemRows(child, topRows, others);
        }
    }
}

void TMainViews::SelectAll()
{
    if (mHooks.SelectAll)
        mHooks.SelectAll();
    else
        SelectAllItems();
}

void TMainViews::SelectAllItems()
{
    if (mCurrentView != vList) {
        QListView* view = mCurrentView == vCards ? cxMainCardView : ImageViewShown();
        if (!view || mCurrentList->Count() == 0)
            return;
        // A view selects just the rows its model has, so the last row is made before everything is
        // selected.
        static_cast<TCurrentListModel*>(view->model())->EnsureRow(mCurrentList->Count() - 1);
        view->selectAll();
        return;
    }
    TcxProviderRecordHandle* listRoot = mListModel->RootHandle();
    if (!listRoot)
        return;
    SaveState();
    std::vector<int> rows;
    std::vector<TcxProviderRecordHandle*> others;
    // With folders in the list the walk starts at the collection root, and the rows found are then
    // handles rather than top-level numbers.
    CollectItemRows(FoldersInList() && mCollectionRootTreeNode ? mCollectionRootTreeNode : listRoot, rows, others);
    if (rows.empty() && others.empty())
        return;
    // The current row stays current when it is among them.
    TcxProviderRecordHandle* current = mListModel->HandleOf(tlMain->currentIndex());
    // A folder row or no row cannot stay current, so the first item collected takes over; one of
    // the two lists is known to be filled here.
    if (!current || !IsMainItem(current->Item()))
        current = !rows.empty() ? listRoot->Items(rows.front()) : others.front();
    SelectListRows(listRoot, std::move(rows), others, current);
}

// Appends the selected items to the list without clearing it. The image and card views show items
// alone, so mainOnly and includeChildren have no effect there.
void TMainViews::GetSelectedItems(TDataRefList& list, bool mainOnly, bool includeChildren)
{
    if (QListView* images = ImageViewShown()) {
        AddSelectedImages(list, images);
        return;
    }
    if (mCurrentView == vCards) {
        AddSelectedImages(list, cxMainCardView);
        return;
    }
    std::vector<TcxProviderRecordHandle*> nodes = SelectedHandles(tlMain);
    if (includeChildren) {
        std::unordered_set<TcxProviderRecordHandle*> seen;
        // The selected nodes are moved aside so that nodes can be filled anew with each one and
        // what lies below it.
        std::vector<TcxProviderRecordHandle*> selected = std::move(nodes);
        nodes.clear();
        for (TcxProviderRecordHandle* node : selected)
            CollectNodes(node, nodes, seen, true);
    } else {
        // The selected rows are distinct already; only the top is no row.
        std::erase(nodes, mListModel->RootHandle());
    }
    // Room for the new items is set aside once; filtered rows leave some of it unused.
    list.SetCapacity(list.Count() + static_cast<int>(nodes.size()));
    for (TcxProviderRecordHandle* node : nodes)
        if (TDataItem* item = ItemOf(node->Item()); item && (!mainOnly || IsMainItem(item)))
            list.Add(item);
}

int TMainViews::GetSelectedCount() const
{
    switch (mCurrentView) {
    // In the list this counts selected rows, so a selected folder counts as one, whatever it
    // holds.
    case vList: return static_cast<int>(SelectedRowCount(tlMain));
    case vThumbnails: return static_cast<int>(tnView->selectionModel()->selectedIndexes().size());
    case vCoverFlow: return static_cast<int>(tnCoverFlow->selectionModel()->selectedIndexes().size());
    case vCards: return static_cast<int>(cxMainCardView->selectionModel()->selectedIndexes().size());
    default: return 0;
    }
}
