#pragma once
// The look-ahead of a long walk over a list's items: before the walk tests
// an item, the items a few places further on are asked to start loading
// what the walk's filters will read of them (TDataItem::PrefetchValue), one
// hop of pointers per step, so that the memory waits of many items overlap
// instead of queuing one after another. Hints only: what the walk finds is
// the same with or without it, and it writes nothing but its own position.
#include <vector>

class TDataField;
class TDataListBase;
class TFilterBase;

// Asks the processor to start loading the cache line of the address; never
// faults, whatever the address.
inline void PrefetchLine(const void* address)
{
    __builtin_prefetch(address);
}

class TItemLookAhead {
public:
    // A walk that starts at item first (a part of the list) passes it.
    explicit TItemLookAhead(const TDataListBase& items, int first = 0);
    // Adds the fields the prepared filter reads; nil adds none.
    void Watch(const TFilterBase* filter);
    // Adds a field the walk reads itself (a sort); nil adds none.
    void Watch(TDataField* field);
    // Call once before testing each item, in list order from the first
    // (the items the walk skips included).
    void Next();
    bool Active() const { return !mFields.empty(); }

    // The items of one block: each step runs on a block of items at a time,
    // one block after the block of the step before. Measured over a
    // generated 100,000-comic collection: 4 and 8 overlap fewer waits, 32
    // gains nothing more.
    static constexpr int kDistance = 16;

private:
    const TDataListBase& mItems;
    std::vector<TDataField*> mFields;
    // For each field the last step worth running: it starts at the first
    // and grows while the items say a later step has more to ask for, so
    // that a field held in the item itself costs one step, not all.
    std::vector<int> mReach;
    int mNext = 0;
};
