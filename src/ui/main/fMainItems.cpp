// What the item commands of the comic main window ask of its views.
#include "ui/main/fMain.h"

#include "ui/edit/fComic.h"

#include "ui/main/cMainListDataSource.h"
#include "ui/main/cMainTreeModel.h"
#include "ui/main/cMainViews.h"

#include <QItemSelectionModel>
#include <QListView>
#include <QTreeView>

namespace {

bool IsMainItem(TDataObject* object)
{
    auto* item = dynamic_cast<TDataItem*>(object);
    return item && item->GetListType() == kListTypeMain;
}

} // namespace

// Comics are added and edited on the comic screen.
TDataItemFormClass TfmMain::GetItemFormClass()
{
    return TfmDataItemBase::FormClass<TfmComic>();
}

// The list is cleared first, so without views, a root or a valid list the caller gets an empty
// one, not its old contents.
void TfmMain::GetSelectedItems(TDataRefList& list, bool mainOnly)
{
    list.Clear();
    if (mViews && mViews->Root() && mViews->mListValid)
        mViews->GetSelectedItems(list, mainOnly, false);
}

int TfmMain::GetSelectedCount() const
{
    return mViews && mViews->Root() ? mViews->GetSelectedCount() : 0;
}

// The views keep ownership of their list; the base window's list is the fallback while they have
// none.
TDataRefList* TfmMain::CurrentList() const
{
    return mViews && mViews->mCurrentList ? mViews->mCurrentList.get() : TfmMainBase::CurrentList();
}

bool TfmMain::ListShowsMainItems() const
{
    return mViews ? mViews->mListType == kListTypeMain : TfmMainBase::ListShowsMainItems();
}

void TfmMain::SetListValid(bool valid)
{
    TfmMainBase::SetListValid(valid);
    if (!mViews)
        return;
    // GetSelectedItems and FocusedListItem read this flag of the views, so it is set before the
    // views are asked to draw.
    mViews->mListValid = valid;
    // Views that drew from an invalid list draw again from the valid one.
    if (valid)
        for (QWidget* view : {static_cast<QWidget*>(mViews->tlMain), static_cast<QWidget*>(mViews->tnView),
                              static_cast<QWidget*>(mViews->tnCoverFlow),
                              static_cast<QWidget*>(mViews->cxMainCardView)})
            if (view)
                view->update();
}

// No list or no data source counts as success, since there is nothing in which the old item could
// be replaced.
bool TfmMain::ReassignDataItem(TDataItem* oldItem, TDataItem* newItem)
{
    TMainTreeModel* list = mViews ? mViews->ListModel() : nullptr;
    return !list || !list->DataSource() || list->DataSource()->ReassignDataItem(oldItem, newItem);
}

TDataItem* TfmMain::FocusedListItem() const
{
    if (!mViews || !mViews->Root() || !mViews->mListValid)
        return nullptr;
    // A row whose object is not a data item gives null through the cast.
    return dynamic_cast<TDataItem*>(mViews->GetDataObjectFromNode(mViews->tlMain->currentIndex()));
}

void TfmMain::CollapseFocusedMainRow()
{
    if (!mViews || !mViews->Root())
        return;
    // Climbs from the focused row to the nearest main item: with the focus two levels below a
    // comic, the comic's row closes. A row without an object ends the climb with nothing
    // collapsed.
    for (QModelIndex index = mViews->tlMain->currentIndex(); index.isValid(); index = index.parent()) {
        TDataObject* object = mViews->GetDataObjectFromNode(index);
        if (!object)
            return;
        if (IsMainItem(object)) {
            mViews->tlMain->collapse(index);
            return;
        }
    }
}
