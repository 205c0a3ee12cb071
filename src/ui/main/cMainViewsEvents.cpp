// The views' event handlers are made with the views; the collection-status
// filter and the base card source.
#include "ui/main/cCardView.h"
#include "ui/main/cFolderTreeEvents.h"
#include "ui/main/cListInPlaceEdit.h"
#include "ui/main/cMainListEvents.h"
#include "ui/main/cMainTreeModel.h"
#include "ui/main/cMainViews.h"
#include "ui/main/cThumbnailView.h"

#include "filters/cFieldListManager.h"
#include "model/cFieldRefs.h"
#include "model/cRootItem.h"
#include <QTreeView>
#include "services/Logger.h"

// Makes and tears down the helper objects that handle the views' events, and answers small
// questions about sort presets, checked items and the collection-status filter. The helpers are
// built on a reference to this object and held by raw pointers that DestroyViewEvents deletes,
// while the list model must still exist. Checks go through the root item, and a new filter index
// becomes a mask before list and tree are refreshed.
void TMainViews::CreateViewEvents()
{
    mListEvents = new TMainListEvents(*this);
    mInPlaceEdit = new TListInPlaceEdit(*this);
    mTreeEvents = new TFolderTreeEvents(*this);
    mThumbnails = new TThumbnailViews(*this);
    mCardEvents = new TCardViewEvents(*this);
}

void TMainViews::DestroyViewEvents()
{
    // The helpers go in the reverse order of CreateViewEvents, and each pointer is nulled once its
    // object is deleted.
    delete mCardEvents;
    mCardEvents = nullptr;
    delete mThumbnails;
    mThumbnails = nullptr;
    delete mTreeEvents;
    mTreeEvents = nullptr;
    // The list's painter asks for the editor's owner, and finds none now.
    mListModel->SetEditablePredicate(nullptr);
    delete mInPlaceEdit;
    mInPlaceEdit = nullptr;
    delete mListEvents;
    mListEvents = nullptr;
}

std::unique_ptr<TcxCardViewDataSource> TMainViews::CreateCardDataSource()
{
    return std::make_unique<TcxCardViewDataSource>(CardFieldTags(), mCurrentList.get());
}

TSortFieldRefList* TMainViews::GetActiveSortPreset(TListType listType) const
{
    TFieldListManager* manager = FieldLists();
    return manager ? dynamic_cast<TSortFieldRefList*>(manager->GetActiveSortFields(listType)) : nullptr;
}

int TMainViews::GetCheckedCount() const
{
    return mRoot ? mRoot->CheckedItems().Count() : 0;
}

void TMainViews::CheckAll(bool checked)
{
    if (!mRoot)
        return;
    // Items already in the wanted state are skipped, so CheckItem runs for real changes alone.
    for (TDataItem* item : *mCurrentList)
        if (item && CanCheckListItem(item) && item->Checked() != checked)
            mRoot->CheckItem(item, checked);
    tlMain->viewport()->update();
}

void TMainViews::ClearActiveSortPreset(TListType listType)
{
    if (TFieldListManager* manager = FieldLists())
        manager->SetActiveSortFields(listType, nullptr);
}

void TMainViews::SetCollectionStatusFilter(int index)
{
    mCollectionStatusFilter = CollectionStatusFilterMask(index);
    // The earlier flag is put back at the end, so a call made while events are ignored leaves them
    // ignored.
    const bool wasIgnoring = mIgnoreEvents;
    mIgnoreEvents = true;
    if (mRoot)
        RefreshListAndTree();
    mIgnoreEvents = wasIgnoring;
}
