#pragma once
// The rows of a list by a key (an item's id, or the item), in one flat
// table: a selection of many items finds each row at once, without a search
// of the list per item and without a heap node per row.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

template <typename TKey> class TRowIndex {
public:
    explicit TRowIndex(std::size_t expected = 0) { Resize(std::bit_ceil(std::max<std::size_t>(expected * 2, 16))); }

    // The first row added for a key is the one kept, as a search from the
    // top of the list finds it.
    void Add(TKey key, int row)
    {
        if ((mCount + 1) * 2 > mSlots.size())
            Grow();
        for (std::size_t at = Slot(key);; at = (at + 1) & Mask()) {
            TSlot& slot = mSlots[at];
            if (slot.row < 0) {
                slot = TSlot{key, row};
                ++mCount;
                return;
            }
            if (slot.key == key)
                return;
        }
    }
    // -1 for a key not added.
    int Row(TKey key) const
    {
        for (std::size_t at = Slot(key);; at = (at + 1) & Mask()) {
            const TSlot& slot = mSlots[at];
            if (slot.row < 0)
                return -1;
            if (slot.key == key)
                return slot.row;
        }
    }

private:
    struct TSlot {
        TKey key{};
        int row = -1;
    };
    static std::uint64_t Bits(int key) { return static_cast<std::uint32_t>(key); }
    static std::uint64_t Bits(const void* key) { return reinterpret_cast<std::uintptr_t>(key); }
    std::size_t Mask() const { return mSlots.size() - 1; }
    // Fibonacci hashing: ids in a row and pointers spaced alike spread out.
    std::size_t Slot(TKey key) const
    {
        return static_cast<std::size_t>((Bits(key) * 0x9E3779B97F4A7C15ull) >> mShift);
    }
    void Resize(std::size_t size)
    {
        mSlots.assign(size, TSlot{});
        mShift = 64 - std::countr_zero(size);
        mCount = 0;
    }
    void Grow()
    {
        std::vector<TSlot> old = std::move(mSlots);
        Resize(old.size() * 2);
        for (const TSlot& slot : old)
            if (slot.row >= 0)
                Add(slot.key, slot.row);
    }

    std::vector<TSlot> mSlots;
    int mShift = 0;
    std::size_t mCount = 0;
};
