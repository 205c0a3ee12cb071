#include "model/ItemPool.h"

#include "platform/Sanitizers.h"

#include <array>
#include <cstdint>
#include <atomic>
#include <new>
#include <thread>

#include <sys/mman.h>

namespace {

constexpr bool kPoolOn = !kAddressSanitizer;

// Blocks are multiples of 8 bytes, from slabs aligned as the general heap
// aligns. A type that needs 16-byte alignment has a size that is a multiple
// of 16, so its blocks stay aligned: each class's blocks follow each other
// from the slab's start.
constexpr std::size_t kGranule = 8;
constexpr std::size_t kLargestBlock = 1024;
constexpr std::size_t kClasses = kLargestBlock / kGranule;
constexpr std::size_t kSlabBytes = 256 * 1024;

constexpr std::size_t kHugeSlabBytes = 2 * 1024 * 1024;
// Small slabs first: a small collection keeps a small footprint.
constexpr std::size_t kSmallSlabsPerClass = 16;
std::atomic<bool> gHugeSlabs{true};

// A 2 MB slab on a 2 MB boundary, advised for huge pages; an ordinary
// allocation where the system refuses the mapping.
void* NewHugeSlab()
{
    const std::size_t span = 2 * kHugeSlabBytes;
    void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return ::operator new(kHugeSlabBytes);
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kHugeSlabBytes - 1) & ~(kHugeSlabBytes - 1);
    if (aligned > start)
        munmap(mapped, aligned - start);
    if (const std::uintptr_t end = start + span; end > aligned + kHugeSlabBytes)
        munmap(reinterpret_cast<void*>(aligned + kHugeSlabBytes), end - aligned - kHugeSlabBytes);
    madvise(reinterpret_cast<void*>(aligned), kHugeSlabBytes, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

// Slabs of sizes that have grown large are cut from shared huge slabs: each
// size then leaves at most one small slab part-filled, not a 2 MB one.
class THugeSlabCutter {
public:
    void* Take()
    {
        while (mBusy.test_and_set(std::memory_order_acquire))
            std::this_thread::yield();
        if (mNext == mEnd) {
            mNext = static_cast<char*>(NewHugeSlab());
            mEnd = mNext + kHugeSlabBytes;
        }
        void* slab = mNext;
        mNext += kSlabBytes;
        mBusy.clear(std::memory_order_release);
        return slab;
    }

private:
    std::atomic_flag mBusy = ATOMIC_FLAG_INIT;
    char* mNext = nullptr;
    char* mEnd = nullptr;
};

THugeSlabCutter& HugeSlabs()
{
    static auto* cutter = new THugeSlabCutter();
    return *cutter;
}

struct TFreeBlock {
    TFreeBlock* next;
};

// One size of block. A short spin lock: holders do a few loads and stores,
// and other threads (workers copying items) meet it rarely.
class TSizeClass {
public:
    void* Take(std::size_t blockSize)
    {
        TLock lock(mBusy);
        if (mFree) {
            TFreeBlock* block = mFree;
            mFree = block->next;
            ++mInUse;
            return block;
        }
        if (mSlabNext == mSlabEnd) {
            // The slab's memory is held for the life of the process. A size
            // that has grown large takes its slabs from huge pages: a large
            // collection then costs the system one page fault per 2 MB, not
            // per 4 KB.
            const bool huge = mSlabs >= kSmallSlabsPerClass && gHugeSlabs.load(std::memory_order_relaxed);
            const std::size_t bytes = kSlabBytes;
            mSlabNext = static_cast<char*>(huge ? HugeSlabs().Take() : ::operator new(kSlabBytes));
            mSlabEnd = mSlabNext + (bytes / blockSize) * blockSize;
            ++mSlabs;
            mSlabBytes += bytes;
        }
        ++mInUse;
        void* block = mSlabNext;
        mSlabNext += blockSize;
        return block;
    }
    void Give(void* block) noexcept
    {
        TLock lock(mBusy);
        auto* freed = static_cast<TFreeBlock*>(block);
        freed->next = mFree;
        mFree = freed;
        --mInUse;
    }
    ItemPool::TClassUsage Usage(std::size_t blockSize)
    {
        TLock lock(mBusy);
        return {blockSize, mSlabBytes, mInUse * blockSize};
    }

private:
    class TLock {
    public:
        explicit TLock(std::atomic_flag& flag) : mFlag(flag)
        {
            while (mFlag.test_and_set(std::memory_order_acquire))
                std::this_thread::yield();
        }
        ~TLock() { mFlag.clear(std::memory_order_release); }

    private:
        std::atomic_flag& mFlag;
    };

    std::atomic_flag mBusy = ATOMIC_FLAG_INIT;
    TFreeBlock* mFree = nullptr;
    char* mSlabNext = nullptr;
    char* mSlabEnd = nullptr;
    std::size_t mSlabs = 0;
    std::size_t mSlabBytes = 0;
    std::size_t mInUse = 0;
};

// Never destroyed: objects freed while static objects are torn down still
// return their blocks here.
std::array<TSizeClass, kClasses>& Classes()
{
    static auto* classes = new std::array<TSizeClass, kClasses>();
    return *classes;
}

constexpr std::size_t ClassOf(std::size_t size) { return (size + kGranule - 1) / kGranule - 1; }

} // namespace

namespace ItemPool {

void* Allocate(std::size_t size)
{
    if (!kPoolOn || size == 0 || size > kLargestBlock)
        return ::operator new(size);
    const std::size_t index = ClassOf(size);
    return Classes()[index].Take((index + 1) * kGranule);
}

void Free(void* block, std::size_t size) noexcept
{
    if (!block)
        return;
    if (!kPoolOn || size == 0 || size > kLargestBlock) {
        ::operator delete(block);
        return;
    }
    const std::size_t index = ClassOf(size);
    Classes()[index].Give(block);
}

void SetHugeSlabs(bool on) noexcept
{
    gHugeSlabs.store(on, std::memory_order_relaxed);
}

std::vector<TClassUsage> Usage()
{
    std::vector<TClassUsage> usage;
    for (std::size_t index = 0; index < kClasses; ++index)
        if (TClassUsage one = Classes()[index].Usage((index + 1) * kGranule); one.slabBytes > 0)
            usage.push_back(one);
    return usage;
}

} // namespace ItemPool
