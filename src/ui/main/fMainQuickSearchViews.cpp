// What the comic window's views answer to the quick search, the timers and the switch between comics and stories.
#include "ui/main/fMain.h"

#include "model/cData.h"
#include "ui/main/cMainTreeModel.h"
#include "ui/main/cMainViews.h"

#include <QListView>
#include <QTreeView>

const TDataRefList* TfmMain::MainListItems() const
{
    return mViews ? mViews->mCurrentList.get() : nullptr;
}

// The folder of the value in the folder tree when it is shown, else among
// the folders of the list; the top level is fetched first.
bool TfmMain::SelectFolderOfValue(int id)
{
    if (!mViews || !mViews->Root())
        return false;
    QTreeView* view = mViews->TreeShowing() ? mViews->tvMain : mViews->tlMain;
    auto* model = static_cast<TMainTreeModel*>(view->model());
    if (!model)
        return false;
    const QModelIndex top = model->index(0, 0);
    for (const QModelIndex& parent : {QModelIndex(), top})
        while (model->canFetchMore(parent))
            model->fetchMore(parent);
    TcxProviderRecordHandle* node = mViews->FindNodeByID(model->RootHandle(), id);
    const QModelIndex index = node ? model->IndexOf(node) : QModelIndex();
    if (!index.isValid())
        return false;
    view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->scrollTo(index);
    return true;
}

QWidget* TfmMain::ViewControl(int tab) const
{
    if (!mViews)
        return nullptr;
    switch (tab) {
    case 0:
        return mViews->tlMain;
    case 1:
        return mViews->tnView;
    case 2:
        return mViews->tnCoverFlow;
    case 3:
        return mViews->cxMainCardView;
    default:
        return nullptr;
    }
}

// The views list comics or stories with the presets of that list type.
void TfmMain::ApplyTreeType()
{
    if (!mViews)
        return;
    mViews->mTreeType = TListType(mTreeType);
    mViews->SetListType(TListType(mListType));
}
