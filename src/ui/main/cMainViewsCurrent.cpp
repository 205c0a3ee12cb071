// Which item is current in the views, the views' part of the window's
// interface state, the list's check marks in selection mode and the
// incremental search of the list.
#include "ui/main/cMainViews.h"

#include "filters/cFieldListManager.h"
#include "model/cDataFields.h"
#include "model/cFieldRefs.h"
#include "model/cItemLookAhead.h"
#include "model/cLookupItems.h"
#include "model/cRootItem.h"
#include "ui/main/cInterfaceState.h"
#include "ui/main/cMainTreeModel.h"
#include "ui/main/cObjectKind.h"

#include <QListView>
#include <QTreeView>
#include <algorithm>
#include <typeinfo>

namespace {

// Calls the function with each selected node of the tree, range by range
// (no list of a large selection is built), until it answers false.
template <class TFunction>
void ForEachSelectedHandle(const QTreeView* view, TFunction function)
{
    const auto* model = static_cast<const TMainTreeModel*>(view->model());
    const QItemSelection selection = view->selectionModel()->selection();
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid())
            continue;
        TcxProviderRecordHandle* parent = model->HandleOf(range.parent());
        if (!parent)
            parent = model->RootHandle();
        for (int row = range.top(); parent && row <= range.bottom() && row < parent->Count(); ++row)
            if (TcxProviderRecordHandle* handle = parent->Items(row); handle && !function(handle))
                return;
    }
}

// Calls the function with the object and kind of each selected row of the
// tree until it answers false. A select-all of a large list is read from
// the rows' item lists with the items further on loading meanwhile: the
// objects lie all over the heap, and each waited for in turn would cost
// more than everything else the interface update does.
template <class TFunction>
void ForEachSelectedObject(const QTreeView* view, TFunction function)
{
    const auto* model = static_cast<const TMainTreeModel*>(view->model());
    const QItemSelection selection = view->selectionModel()->selection();
    // Rows of one list are mostly of one class: its kind is asked once.
    const std::type_info* lastType = nullptr;
    TObjectKind lastKind = TObjectKind::None;
    const auto kindOf = [&](TDataObject* object) {
        if (!object)
            return TObjectKind::None;
        if (const std::type_info* type = &typeid(*object); type != lastType) {
            lastType = type;
            lastKind = ObjectKindOf(object);
        }
        return lastKind;
    };
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid())
            continue;
        TcxProviderRecordHandle* parent = model->HandleOf(range.parent());
        if (!parent)
            parent = model->RootHandle();
        if (!parent)
            continue;
        const int bottom = std::min(range.bottom(), parent->Count() - 1);
        const TDataRefList* cache = parent->CacheList();
        // Row i shows item i of the parent's list (checked on the first row).
        const bool fromCache = cache && bottom < cache->Count() && range.top() <= bottom &&
                               parent->Items(range.top())->Item() == cache->getItem(range.top());
        for (int row = range.top(); row <= bottom; ++row) {
            TDataObject* object = nullptr;
            if (fromCache) {
                if (row + TItemLookAhead::kDistance <= bottom)
                    PrefetchLine(cache->getItem(row + TItemLookAhead::kDistance));
                object = cache->getItem(row);
            } else if (TcxProviderRecordHandle* handle = parent->Items(row)) {
                object = handle->Item();
            }
            if (!function(object, kindOf(object)))
                return;
        }
    }
}

// The row of the view's selected record: the current one when it is
// selected, else the first selected; -1 for none.
int SelectedRow(const QListView* view)
{
    const QItemSelectionModel* selection = view->selectionModel();
    const QModelIndex current = view->currentIndex();
    if (current.isValid() && selection->isSelected(current))
        return current.row();
    for (const QItemSelectionRange& range : selection->selection())
        if (range.isValid())
            return range.top();
    return -1;
}

// The text a field of the item is searched by: its sort value when the
// field has one and it is not empty, else its value.
QString SearchText(TDataItem* item, TDataField* field, int sortFieldId)
{
    if (sortFieldId > 0)
        if (QString sortText = item->getValueAsStringByID(sortFieldId, false); !sortText.isEmpty())
            return sortText;
    return item->getValueAsString(field, false);
}

} // namespace

TDataItem* TMainViews::GetCurrentItem() const
{
    // An invalid list's rows may stand for freed items.
    if (!mCurrentList || !mListValid)
        return nullptr;
    TDataObject* folder = nullptr;
    TDataObject* candidate = nullptr;
    TcxProviderRecordHandle* listNode = SelectedHandle(tlMain);
    if (TreeShowing()) {
        TcxProviderRecordHandle* treeNode = SelectedHandle(tvMain);
        folder = treeNode ? treeNode->Item() : nullptr;
        candidate = listNode ? listNode->Item() : nullptr;
    } else {
        folder = listNode ? listNode->Item() : nullptr;
        ForEachSelectedHandle(tlMain, [this, &candidate](TcxProviderRecordHandle* handle) {
            if (!IsMainItem(handle->Item()))
                return true;
            candidate = handle->Item();
            return false;
        });
    }

    // The image and card views name the item themselves.
    TDataItem* result = nullptr;
    const auto itemAt = [this](int row) {
        return row >= 0 && row < mCurrentList->Count() ? mCurrentList->getItem(row) : nullptr;
    };
    if (QListView* images = ImageViewShown()) {
        candidate = itemAt(SelectedRow(images));
    } else if (mCurrentView == vCards) {
        result = itemAt(SelectedRow(cxMainCardView));
        candidate = result;
    }

    if (!folder)
        return result;
    if (mListType != 0 && mListType != kListTypeLookup && candidate)
        return ObjectKindOf(candidate) == TObjectKind::Folder ? nullptr : ItemOf(candidate);
    return ObjectKindOf(folder) == TObjectKind::Item ? static_cast<TDataItem*>(folder) : nullptr;
}

TDataItem* TMainViews::GetCurrentCollectionItem() const
{
    if (!mListValid)
        return nullptr;
    if (mCurrentView == vList && !SelectedHandle(tlMain))
        return nullptr;
    return GetCurrentItem();
}

int TMainViews::FindItemByPrefix(const QString& text) const
{
    if (!mListValid || !mCurrentList)
        return -1;
    const auto matches = [&text](const QString& value) { return value.startsWith(text, Qt::CaseInsensitive); };
    if (mListType == kListTypeLookup) {
        for (int i = 0; i < mCurrentList->Count(); ++i)
            if (auto* lookup = dynamic_cast<TLookupItem*>(mCurrentList->getItem(i)); lookup && matches(lookup->SortName()))
                return i;
        return -1;
    }
    TSortFieldRefList* sortFields = GetCurrentSortFields(mListType);
    TDataFieldRef* first = sortFields && sortFields->Count() > 0 ? sortFields->getItem(0) : nullptr;
    TDataField* field = first ? first->Field() : nullptr;
    if (!field)
        return -1;
    const auto* textField = dynamic_cast<TStringDataField*>(field);
    const int sortFieldId = textField ? textField->SortFieldID() : -1;
    for (int i = 0; i < mCurrentList->Count(); ++i)
        if (TDataItem* item = mCurrentList->getItem(i); item && matches(SearchText(item, field, sortFieldId)))
            return i;
    return -1;
}

int TMainViews::SelectionNodeKind(QString* folderLabel) const
{
    QTreeView* view = TreeShowing() ? tvMain : tlMain;
    TcxProviderRecordHandle* node = SelectedHandle(view);
    if (!node)
        return 2;
    const int kind = const_cast<TMainViews*>(this)->GetNodeKind(node);
    if (kind == 1 && folderLabel) {
        folderLabel->clear();
        // The level of the list's selected node names the folder field.
        TcxProviderRecordHandle* listNode = SelectedHandle(tlMain);
        const TDataFieldRefList* preset = GetActiveGroupFields(mTreeType);
        const int level = listNode ? listNode->Level() - LevelOffset(mListModel) : -1;
        if (preset && level >= 0 && level < preset->Count())
            if (TDataField* field = preset->getItem(level)->Field())
                *folderLabel = field->Label_();
    }
    return kind;
}

void TMainViews::FillInterfaceSnapshot(TInterfaceSnapshot& state) const
{
    state.listType = mListType;
    state.view = mCurrentView;
    state.selectedCount = GetSelectedCount();

    // One pass over the list's selection: only main items, any pick-list value.
    bool allMain = true;
    bool anyLookup = false;
    bool anySelected = false;
    const TListTypeSet mainTypes = const_cast<TMainViews*>(this)->GetMainListTypes();
    ForEachSelectedObject(tlMain, [&](TDataObject* object, TObjectKind kind) {
        anySelected = true;
        anyLookup = anyLookup || kind == TObjectKind::Folder;
        allMain = allMain && kind == TObjectKind::Item &&
                  mainTypes.Contains(static_cast<TDataItem*>(object)->GetListType());
        return allMain || !anyLookup;
    });
    state.allItems = mCurrentView != vList || !anySelected || allMain;
    state.lookupSelectedInList = anyLookup;
    if (QListView* images = ImageViewShown()) {
        const int row = SelectedRow(images);
        state.lookupSelectedInThumbs = row >= 0 && row < mCurrentList->Count() &&
                                       ObjectKindOf(mCurrentList->getItem(row)) == TObjectKind::Folder;
    }
    if (TcxProviderRecordHandle* listNode = SelectedHandle(tlMain)) {
        state.listHasSelectedNode = true;
        state.listNodeLevel = listNode->Level() - LevelOffset(mListModel);
    }

    // The folder tree, or the list when the tree is hidden.
    QTreeView* tree = TreeShowing() ? tvMain : tlMain;
    if (SelectedRowCount(tree) == 1) {
        TcxProviderRecordHandle* node = SelectedHandle(tree);
        const TObjectKind kind = ObjectKindOf(node ? node->Item() : nullptr);
        state.treeSingleSelection = node != nullptr;
        state.treeNodeIsRoot = kind == TObjectKind::Root;
        state.treeNodeIsLookup = kind == TObjectKind::Folder;
        state.treeNodeLevel = node ? node->Level() - LevelOffset(ModelOf(node)) : 0;
    }

    state.foldersInUse = HasFolders();
    if (const TDataFieldRefList* preset = GetActiveGroupFields(mTreeType)) {
        state.hasFolderPreset = true;
        for (int i = 0; i < preset->Count(); ++i) {
            TDataField* field = preset->getItem(i)->Field();
            const bool dynamic = field && field->IsDynamic();
            state.folderLevels.push_back({field ? field->Label_() : QString(), dynamic});
            state.treeHasDynamicGroup = state.treeHasDynamicGroup || dynamic;
        }
    }
    // The collection node and the folders made under it so far.
    const TMainTreeModel* folders = TreeShowing() ? mTreeModel : mListModel;
    if (TcxProviderRecordHandle* top = folders->RootHandle()) {
        state.folderNodeCount = top->Count();
        if (top->Count() > 0 && top->Items(0))
            state.folderNodeCount += top->Items(0)->Count();
    }
    state.treeShowing = mTreeShowing;
    state.treeHasContent = mCollectionRootNode && mTreeModel->hasChildren(mTreeModel->IndexOf(mCollectionRootNode));
    state.filterExists = CurrentFilter() != nullptr;
    state.filterEnabled = FilterEnabled();
    state.coverFlowHasImages = mImagesModel->rowCount() > 0;
}

void TMainViews::SyncChecksFromSelection(TDataItem* detailsItem)
{
    if (!mRoot)
        return;
    // After all marks are cleared each selected item is added once: the
    // root's own check (a look-up per item) would be quadratic for a
    // select-all.
    TDataRefList& checked = mRoot->CheckedItems();
    // The marks of items outside the filtered list go too.
    for (TDataItem* item : checked)
        if (item)
            item->SetChecked(false);
    mRoot->SetAllItemsChecked(false);
    bool anySelected = false;
    ForEachSelectedHandle(tlMain, [&](TcxProviderRecordHandle* handle) {
        anySelected = true;
        TDataItem* item = ItemOf(handle->Item());
        if (item && handle != mListModel->RootHandle() && !item->Checked() && CanCheckListItem(item)) {
            item->SetChecked(true);
            checked.Add(item);
        }
        return true;
    });
    if (!anySelected) {
        if (detailsItem && CanCheckListItem(detailsItem))
            mRoot->CheckItem(detailsItem, true);
        // The focused row becomes the selection its mark stands for.
        if (const QModelIndex focused = tlMain->currentIndex(); focused.isValid())
            tlMain->selectionModel()->select(focused, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    mListModel->RefreshAll();
    tlMain->viewport()->update();
}
