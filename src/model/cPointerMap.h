#pragma once
// A map from object addresses to small values in one flat table (open
// addressing, linear probing): adding, finding and removing many objects
// costs no heap node per object, which a node-based set pays for each.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

template <typename TValue> class TPointerMap {
public:
    TPointerMap() = default;
    TPointerMap(const TPointerMap&) = default;
    TPointerMap& operator=(const TPointerMap&) = default;
    // A map moved from is empty.
    TPointerMap(TPointerMap&& other) noexcept
        : mSlots(std::move(other.mSlots)), mShift(std::exchange(other.mShift, 64)),
          mCount(std::exchange(other.mCount, 0))
    {
        other.mSlots.clear();
    }
    TPointerMap& operator=(TPointerMap&& other) noexcept
    {
        mSlots = std::move(other.mSlots);
        other.mSlots.clear();
        mShift = std::exchange(other.mShift, 64);
        mCount = std::exchange(other.mCount, 0);
        return *this;
    }

    bool Empty() const { return mCount == 0; }
    std::size_t Size() const { return mCount; }

    // Nil for a key not in the map.
    TValue* Find(const void* key)
    {
        if (mCount == 0)
            return nullptr;
        for (std::size_t at = Home(key);; at = Next(at)) {
            TSlot& slot = mSlots[at];
            if (!slot.key)
                return nullptr;
            if (slot.key == key)
                return &slot.value;
        }
    }
    const TValue* Find(const void* key) const { return const_cast<TPointerMap*>(this)->Find(key); }
    bool Contains(const void* key) const { return Find(key) != nullptr; }

    // Adds the key with the value, or gives an existing key the value.
    void Set(const void* key, TValue value)
    {
        if ((mCount + 1) * 4 > mSlots.size() * 3)
            Rehash(std::max<std::size_t>(mSlots.size() * 2, 16));
        for (std::size_t at = Home(key);; at = Next(at)) {
            TSlot& slot = mSlots[at];
            if (!slot.key) {
                slot = TSlot{key, std::move(value)};
                ++mCount;
                return;
            }
            if (slot.key == key) {
                slot.value = std::move(value);
                return;
            }
        }
    }

    // False when the key was not in the map.
    bool Erase(const void* key)
    {
        if (mCount == 0)
            return false;
        std::size_t hole = Home(key);
        for (;; hole = Next(hole)) {
            if (!mSlots[hole].key)
                return false;
            if (mSlots[hole].key == key)
                break;
        }
        // The keys after the hole that would no longer be found move into it.
        for (std::size_t at = Next(hole); mSlots[at].key; at = Next(at)) {
            const std::size_t home = Home(mSlots[at].key);
            if (((at - home) & Mask()) >= ((at - hole) & Mask())) {
                mSlots[hole] = std::move(mSlots[at]);
                hole = at;
            }
        }
        mSlots[hole] = TSlot{};
        --mCount;
        return true;
    }

    void Clear()
    {
        mSlots.clear();
        mCount = 0;
    }

    // Room for this many keys without growing.
    void Reserve(std::size_t count)
    {
        if (count * 4 > mSlots.size() * 3)
            Rehash(std::bit_ceil(std::max<std::size_t>(count * 4 / 3 + 1, 16)));
    }

private:
    struct TSlot {
        const void* key = nullptr;
        TValue value{};
    };
    std::size_t Mask() const { return mSlots.size() - 1; }
    std::size_t Next(std::size_t at) const { return (at + 1) & Mask(); }
    // Fibonacci hashing: objects spaced alike in memory spread out.
    std::size_t Home(const void* key) const
    {
        return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(key) * 0x9E3779B97F4A7C15ull) >> mShift);
    }
    void Rehash(std::size_t size)
    {
        std::vector<TSlot> old = std::move(mSlots);
        mSlots.assign(size, TSlot{});
        mShift = 64 - std::countr_zero(size);
        mCount = 0;
        for (TSlot& slot : old)
            if (slot.key)
                Set(slot.key, std::move(slot.value));
    }

    std::vector<TSlot> mSlots;
    int mShift = 64;
    std::size_t mCount = 0;
};
