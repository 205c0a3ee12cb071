// The item pool: blocks of every size stay apart while held, a freed block
// serves the next object of its size, and threads that allocate and free
// at once (workers copying items while the graphical thread frees others)
// never hand one block out twice.
#include "model/ItemPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {

struct TBlock {
    unsigned char* bytes;
    std::size_t size;
};

// Fills each block with its own byte, then finds every fill intact.
void FillAndCheck(const std::vector<TBlock>& blocks)
{
    for (std::size_t i = 0; i < blocks.size(); ++i)
        std::memset(blocks[i].bytes, static_cast<int>(i % 251), blocks[i].size);
    for (std::size_t i = 0; i < blocks.size(); ++i)
        for (std::size_t b = 0; b < blocks[i].size; ++b)
            ASSERT_EQ(blocks[i].bytes[b], i % 251) << "block " << i << " of " << blocks[i].size << " bytes overlaps";
}

} // namespace

TEST(ItemPoolTest, BlocksOfEverySizeStayApartAndAligned)
{
    std::vector<TBlock> blocks;
    for (std::size_t size : {1, 8, 24, 32, 48, 120, 128, 416, 720, 1024, 1025, 5000})
        for (int n = 0; n < 3000; ++n)
            blocks.push_back({static_cast<unsigned char*>(ItemPool::Allocate(size)), size});
    for (const TBlock& block : blocks) {
        // Types that need 16-byte alignment have sizes that are multiples of 16.
        const std::size_t alignment = block.size % 16 == 0 ? 16 : 8;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.bytes) % alignment, 0u) << block.size;
    }
    FillAndCheck(blocks);
    for (const TBlock& block : blocks)
        ItemPool::Free(block.bytes, block.size);
}

TEST(ItemPoolTest, AFreedBlockServesTheNextObjectOfItsSize)
{
    void* first = ItemPool::Allocate(120);
    ItemPool::Free(first, 120);
    void* again = ItemPool::Allocate(120);
    // Under the address sanitizer the pool hands everything to the heap.
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(again, first);
#endif
    ItemPool::Free(again, 120);
    ItemPool::Free(nullptr, 120);
}

TEST(ItemPoolTest, ThreadsAllocatingAndFreeingAtOnceNeverShareABlock)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    std::vector<std::vector<TBlock>> kept(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &kept] {
            std::vector<TBlock> live;
            for (int round = 0; round < kRounds; ++round) {
                const std::size_t size = 8 * static_cast<std::size_t>(1 + (round * 7 + t) % 20);
                auto* bytes = static_cast<unsigned char*>(ItemPool::Allocate(size));
                std::memset(bytes, t + 1, size);
                live.push_back({bytes, size});
                // Frees half of what it made, oldest first, as it goes.
                if (round % 2 == 1) {
                    const TBlock old = live[live.size() / 3];
                    for (std::size_t b = 0; b < old.size; ++b)
                        ASSERT_EQ(old.bytes[b], t + 1) << "another thread wrote into this thread's block";
                    ItemPool::Free(old.bytes, old.size);
                    live.erase(live.begin() + static_cast<std::ptrdiff_t>(live.size() / 3));
                }
            }
            kept[static_cast<std::size_t>(t)] = std::move(live);
        });
    for (std::thread& thread : threads)
        thread.join();
    std::vector<TBlock> all;
    for (const auto& blocks : kept)
        all.insert(all.end(), blocks.begin(), blocks.end());
    FillAndCheck(all);
    for (const TBlock& block : all)
        ItemPool::Free(block.bytes, block.size);
}

#if !defined(__SANITIZE_ADDRESS__)
// Sizes that grow past their first slabs, taken turn about as a load takes
// them: each leaves at most one small slab part-filled (a part-filled huge
// page per size would hold megabytes no object uses), and the blocks stay
// apart across the slabs cut from one huge page.
TEST(ItemPoolTest, LargeSizesLeaveAtMostOneSmallSlabPartFilled)
{
    // Sizes no other test of this program allocates, so that no freed
    // block of another test is counted here.
    const std::size_t sizes[] = {1000, 584, 904};
    constexpr std::size_t kEach = 9000;
    std::vector<TBlock> blocks;
    for (std::size_t n = 0; n < kEach; ++n)
        for (std::size_t size : sizes)
            blocks.push_back({static_cast<unsigned char*>(ItemPool::Allocate(size)), size});
    for (const ItemPool::TClassUsage& usage : ItemPool::Usage()) {
        if (std::find(std::begin(sizes), std::end(sizes), usage.blockSize) == std::end(sizes))
            continue;
        SCOPED_TRACE(usage.blockSize);
        constexpr std::size_t kSmallSlab = 256 * 1024;
        EXPECT_GE(usage.usedBytes, kEach * usage.blockSize);
        EXPECT_GT(usage.slabBytes, 4u << 20) << "the size has grown past its first slabs";
        // Besides the slab being filled, each slab's end too short for a block.
        const std::size_t slabEnds = usage.slabBytes / kSmallSlab * usage.blockSize;
        EXPECT_LT(usage.slabBytes - usage.usedBytes, kSmallSlab + slabEnds) << "at most one small slab part-filled";
    }
    FillAndCheck(blocks);
    for (const TBlock& block : blocks)
        ItemPool::Free(block.bytes, block.size);
}
#endif
