#pragma once
// Integer ids to small values (pointers, positions) in one flat table: open
// addressing with linear probing. A find reads one slot, where a node-based
// map divides by a prime, reads a bucket and then a node far apart in
// memory. The registries' look-ups by field id run for every credit and
// value a collection file holds.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

template <typename V> class TFlatIdMap {
public:
    void Clear()
    {
        mSlots.clear();
        mCount = 0;
        mHasMarkerKey = false;
    }
    bool Empty() const { return mCount == 0 && !mHasMarkerKey; }
    // Room for the count without growing.
    void Reserve(std::size_t count)
    {
        std::size_t capacity = 16;
        while (capacity * 3 < count * 4 + 4)
            capacity *= 2;
        if (capacity > mSlots.size())
            Rehash(capacity);
    }
    // Adds the id or gives it the new value.
    void Set(int id, V value) { Put(id, value, true); }
    // Adds the id unless it is there: the first value of an id stays.
    void Add(int id, V value) { Put(id, value, false); }
    // Nil for an id not in the map.
    const V* Find(int id) const
    {
        if (id == kEmpty)
            return mHasMarkerKey ? &mMarkerValue : nullptr;
        if (mCount == 0)
            return nullptr;
        const std::size_t mask = mSlots.size() - 1;
        for (std::size_t at = Home(id, mask);; at = (at + 1) & mask) {
            const TSlot& slot = mSlots[at];
            if (slot.id == id)
                return &slot.value;
            if (slot.id == kEmpty)
                return nullptr;
        }
    }

private:
    // The marker of a free slot; an id equal to it is kept aside.
    static constexpr int kEmpty = INT_MIN;
    struct TSlot {
        int id = kEmpty;
        V value{};
    };
    static std::size_t Home(int id, std::size_t mask)
    {
        return static_cast<std::size_t>(static_cast<std::uint32_t>(id) * 0x9E3779B1u) & mask;
    }
    void Put(int id, V value, bool replace)
    {
        if (id == kEmpty) {
            if (replace || !mHasMarkerKey)
                mMarkerValue = value;
            mHasMarkerKey = true;
            return;
        }
        if ((mCount + 1) * 4 > mSlots.size() * 3)
            Rehash(std::max<std::size_t>(mSlots.size() * 2, 16));
        const std::size_t mask = mSlots.size() - 1;
        for (std::size_t at = Home(id, mask);; at = (at + 1) & mask) {
            TSlot& slot = mSlots[at];
            if (slot.id == kEmpty) {
                slot = TSlot{id, value};
                ++mCount;
                return;
            }
            if (slot.id == id) {
                if (replace)
                    slot.value = value;
                return;
            }
        }
    }
    void Rehash(std::size_t capacity)
    {
        std::vector<TSlot> old = std::exchange(mSlots, std::vector<TSlot>(capacity));
        mCount = 0;
        for (const TSlot& slot : old)
            if (slot.id != kEmpty)
                Put(slot.id, slot.value, true);
    }

    std::vector<TSlot> mSlots;
    std::size_t mCount = 0;
    bool mHasMarkerKey = false;
    V mMarkerValue{};
};
