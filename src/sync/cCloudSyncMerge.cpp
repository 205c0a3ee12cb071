// Merging the cloud's copy of a comic into the collection's: its collection
// and its loans (see cCloudSync.h).
#include "sync/cCloudSync.h"

#include "model/cLoans.h"
#include "model/cRootItem.h"

#include <QString>
#include <algorithm>
#include <vector>

// Gives the local item the collection that its cloud copy is in, found by hash so that a known
// collection is updated and not added twice. The cloud's default collection counts as no
// collection of its own.
void TCloudSync::MergeCollection(TDataItem* localItem, TDataItem* cloudItem)
{
    TRootItem* root = Root();
    TCollectionObject* cloudCollection = cloudItem ? cloudItem->Collection() : nullptr;
    if (!root || !localItem || !cloudCollection)
        return;
    const QString hash = cloudCollection->GetHash();
    if (!hash.isEmpty() && (!mCloudRoot || cloudCollection != mCloudRoot->DefaultCollection())) {
        TCollectionObject* local = root->CollectionList().FindByHash(hash);
        if (local) {
            local->Update(cloudCollection);
        } else {
            local = root->CollectionList().AddNew();
            local->CopyFrom(cloudCollection, true);
        }
        // Done for a found and a newly added collection alike; the item always points at the local
        // object, never at the cloud's.
        localItem->SetCollection(local);
    } else if (localItem->Collection() && hash == localItem->Collection()->GetHash()) {
        // Reached when the cloud names no particular collection. The item moves to the local
        // default only if its present collection carries the same hash; otherwise it stays where
        // it is.
        localItem->SetCollection(root->DefaultCollection());
    }
}

// Walks both loan lists side by side in the order of their hashes. With a and c here and a and b
// in the cloud, a is updated, b is added and c is removed.
void TCloudSync::MergeLoans(TDataItem* localItem, TDataItem* cloudItem)
{
    if (!localItem || !cloudItem)
        return;
    mStage = cgProcessingLoans;
    const auto sorted = [](TDataItem* item) {
        std::vector<TDataItem*> loans;
        for (int i = 0; i < item->LoanList().Count(); ++i)
            loans.push_back(item->LoanList().getItem(i));
        // The walk below relies on this same lower-case, locale-aware order; another comparison in
        // either place would make it miss pairs.
        std::sort(loans.begin(), loans.end(), [](TDataItem* a, TDataItem* b) {
            return QString::localeAwareCompare(a->TesselHash().toLower(), b->TesselHash().toLower()) < 0;
        });
        return loans;
    };
    // The sorted copies are needed because MergeLoan adds to and removes from the item's own list
    // during the walk.
    const std::vector<TDataItem*> local = sorted(localItem);
    const std::vector<TDataItem*> cloud = sorted(cloudItem);
    std::size_t c = 0;
    for (TDataItem* localLoan : local) {
        const QString key = localLoan->TesselHash().toLower();
        while (c < cloud.size() && QString::localeAwareCompare(cloud[c]->TesselHash().toLower(), key) < 0)
            MergeLoan(localItem, cloudItem, nullptr, cloud[c++]);
        bool matched = false;
        while (c < cloud.size() && cloud[c]->TesselHash().toLower() == key) {
            MergeLoan(localItem, cloudItem, localLoan, cloud[c++]);
            matched = true;
        }
        if (!matched)
            MergeLoan(localItem, cloudItem, localLoan, nullptr);
    }
    // Cloud loans sorted behind the last local one are new here; with no local loans, that is the
    // whole list.
    while (c < cloud.size())
        MergeLoan(localItem, cloudItem, nullptr, cloud[c++]);
}

// Both loans given means update, only the cloud's means add, only the local one means remove.
void TCloudSync::MergeLoan(TDataItem* localItem, TDataItem*, TDataItem* localLoan, TDataItem* cloudLoan)
{
    TRootItem* root = Root();
    if (!root)
        return;
    if (localLoan && cloudLoan) {
        localLoan->Update(cloudLoan, TIDSet());
    } else if (cloudLoan) {
        // The collection's loans by hash, made once per step: a walk of
        // every loan per comic would grow with the square of the collection.
        if (!mHashIndexValid || !mLoanIndexValid) {
            mLoanHashes.clear();
            for (int i = 0; i < root->LoanList().Count(); ++i)
                mLoanHashes.insert(root->LoanList().getItem(i)->TesselHash());
            mLoanIndexValid = true;
        }
        const QString hash = cloudLoan->TesselHash();
        // A loan without a hash could not be recognised at the next merge, and a known hash would
        // put the same loan into the collection twice.
        if (hash.isEmpty() || mLoanHashes.contains(hash))
            return;
        TDataItem* loan = root->LoanList().AddNew();
        if (!loan)
            return;
        loan->CopyFrom(cloudLoan, false, true);
        // Keeps the set current without a new walk, so a second cloud loan with this hash is
        // skipped.
        mLoanHashes.insert(hash);
        // Mended: the loan belongs to its comic too, not only to the list.
        localItem->AddLoan(loan);
    } else if (localLoan) {
        // The comic's reference to its current loan is cleared before the loan leaves the comic's
        // list and then the collection's, so that the comic does not keep pointing at a removed
        // loan.
        if (auto* loan = dynamic_cast<TLoanInfo*>(localLoan))
            if (TDataItem* owner = loan->Item(); owner && owner->LoanInfo() == localLoan)
                owner->SetLoanInfo(nullptr);
        localItem->LoanList().Remove(localLoan);
        root->LoanList().ExtractIf([localLoan](TDataItem* entry) { return entry == localLoan; });
    }
}
