// The cloud sync's index of the collection's comics by their online hash:
// built once a run, kept current by the sync's own steps, and dropped by a
// hand-over when the person changed the collection since the last one.
#include "sync/cCloudSync.h"

#include "model/cRootItem.h"

void TCloudSync::RunOnCollectionThread(const std::function<void()>& work)
{
    if (IsGuiThread()) {
        work();
        return;
    }
    ::RunOnCollectionThread([&] {
        // The engine's own steps keep the index current; a change of the
        // person's between two steps (an edit, an added or removed comic or
        // loan) drops it.
        if (CollectionStamp() != mHandedBackStamp)
            mHashIndexValid = false;
        work();
        mHandedBackStamp = CollectionStamp();
    });
}

TCloudSync::TCollectionStamp TCloudSync::CollectionStamp() const
{
    TCollectionStamp stamp;
    stamp.root = mRoot;
    if (mRoot) {
        stamp.items = mRoot->ItemList()->MembersVersion();
        stamp.loans = mRoot->LoanList().MembersVersion();
    }
    stamp.changes = ItemChangeCount();
    return stamp;
}

TDataItem* TCloudSync::FindLocalItem(const QString& hash)
{
    if (hash.isEmpty() || !Root())
        return nullptr;
    EnsureHashIndex();
    return mHashIndex.value(hash, nullptr);
}

void TCloudSync::EnsureHashIndex()
{
    TRootItem* root = Root();
    // Built once per run: within a step only the step changes the
    // collection, and keeps the index current; a hand-over drops it when the
    // person changed the collection since the last one.
    if (!root || mHashIndexValid)
        return;
    mLoanIndexValid = false;
    mHashIndex.clear();
    mSharedHashes.clear();
    mHashIndex.reserve(root->ItemList()->Count());
    for (int i = 0; i < root->ItemList()->Count(); ++i)
        IndexLocalItem(root->ItemList()->getItem(i));
    mHashIndexValid = true;
}

void TCloudSync::IndexLocalItem(TDataItem* item)
{
    const QString hash = item->TesselHash();
    TDataItem*& slot = mHashIndex[hash];
    if (slot && slot != item)
        mSharedHashes.insert(hash);
    slot = item;
}

TDataItem* TCloudSync::FindItemLikeWalk(const QString& hash)
{
    TRootItem* root = Root();
    if (!root || mSharedHashes.contains(hash))
        return root ? root->FindItemByHashInList(hash, root->ItemList()) : nullptr;
    return FindLocalItem(hash);
}
