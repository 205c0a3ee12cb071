#include "model/cItemLookAhead.h"

#include "model/cData.h"
#include "model/cFilterBase.h"
#include "model/cLookupItems.h"
#include "model/cPartialDate.h"

#include <algorithm>

// --- What the model's values ask for ---

bool TDataItem::PrefetchValue(TDataField*, int)
{
    return false;
}

bool TLookupItem::PrefetchNames(int step) const
{
    if (step == 1) {
        // The first line holds what the virtual name readers need.
        PrefetchLine(this);
        PrefetchLine(&mDisplayName);
    } else if (step == 2) {
        PrefetchLine(mDisplayName.constData());
    }
    return step == 1;
}

bool TSortLookupItem::PrefetchNames(int step) const
{
    if (step == 1)
        PrefetchLine(&mSortName);
    else if (step == 2)
        PrefetchLine(mSortName.constData());
    return TLookupItem::PrefetchNames(step);
}

bool TPartialDate::Prefetch(int step) const
{
    // The year entries are few and shared by many dates: their first line
    // is all that is asked for.
    if (step == 1)
        PrefetchLine(this);
    else if (step == 2 && mYear)
        PrefetchLine(mYear);
    return step == 1;
}

// --- The walk's look-ahead ---

TItemLookAhead::TItemLookAhead(const TDataListBase& items, int first) : mItems(items), mNext(first) {}

void TItemLookAhead::Watch(const TFilterBase* filter)
{
    if (!filter)
        return;
    std::vector<TDataField*> fields;
    filter->AddReadFields(fields);
    for (TDataField* field : fields)
        Watch(field);
}

void TItemLookAhead::Watch(TDataField* field)
{
    if (field && std::find(mFields.begin(), mFields.end(), field) == mFields.end()) {
        mFields.push_back(field);
        mReach.push_back(1);
    }
}

void TItemLookAhead::Next()
{
    const int index = mNext++;
    if (mFields.empty() || index % kDistance != 0)
        return;
    // The list is read afresh each time: a walk may change it on the way.
    const int count = mItems.Count();
    constexpr int kSteps = TDataItem::kValuePrefetchSteps;
    // One block of items per step, the furthest block at step 0 (the items'
    // own first lines, which their virtual calls need), the nearest at the
    // last step. A block's requests go out together, so that their waits
    // (most of them for the address translation of a page not seen
    // recently) overlap.
    for (int step = 0; step <= kSteps; ++step) {
        const int first = index + (kSteps + 1 - step) * kDistance;
        const int last = std::min(count, first + kDistance);
        for (int ahead = first; ahead < last; ++ahead) {
            TDataItem* item = *(mItems.begin() + ahead);
            if (!item)
                continue;
            if (step == 0) {
                PrefetchLine(item);
                continue;
            }
            for (std::size_t f = 0; f < mFields.size(); ++f)
                if (step <= mReach[f] && item->PrefetchValue(mFields[f], step) && step == mReach[f]
                    && step < kSteps)
                    ++mReach[f];
        }
    }
}
