#pragma once
// Marks many items changed in one go (a status move, a re-numbering of the
// whole collection): while a batch is open on this thread, every Modify
// stamps the time read once when the batch opened, and the cloud-sync notice
// that items turned dirty is posted once when the batch closes instead of
// once per item. A batch for a change the search text does not hold skips
// the search-text rebuild of each Modify.
#include "services/DateUtils.h"

class TDataItem;

class TModifyBatch {
public:
    enum class TSearchText { Rebuild, Unchanged };
    explicit TModifyBatch(TSearchText searchText = TSearchText::Rebuild);
    // A batch inside another with the outer one's time stamp: a job that
    // marks some of its items without building their search texts (items
    // that build them on first use) and others with.
    TModifyBatch(TSearchText searchText, const TModifyBatch& timeOf);
    ~TModifyBatch();
    TModifyBatch(const TModifyBatch&) = delete;
    TModifyBatch& operator=(const TModifyBatch&) = delete;

    // The batch open on this thread, if any.
    static TModifyBatch* Current();

    TDateTime Now() const { return mNow; }
    bool RebuildsSearchText() const { return mSearchText == TSearchText::Rebuild; }
    void ItemTurnedDirty() { mTurnedDirty = true; }

private:
    TModifyBatch* mOuter;
    TDateTime mNow;
    TSearchText mSearchText;
    bool mTurnedDirty = false;
};
