// The flat address map: every mix of adds, overwrites and removals answers
// as a node-based map does, also when keys crowd into neighbouring slots and
// removals must move the keys behind them.
#include "model/cPointerMap.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <unordered_map>
#include <vector>

TEST(PointerMapTest, AnswersAsANodeMapThroughAddsAndRemovals)
{
    // Keys spaced as objects of one size are, over a range small enough
    // that the same keys come back after removal.
    std::vector<char> objects(64 * 3000);
    const auto key = [&](int n) { return static_cast<const void*>(&objects[static_cast<std::size_t>(n) * 64]); };
    for (const int range : {12, 300, 3000}) {
        SCOPED_TRACE(range);
        TPointerMap<int> map;
        std::unordered_map<const void*, int> expected;
        QRandomGenerator random(static_cast<quint32>(range));
        for (int step = 0; step < 20000; ++step) {
            const void* k = key(random.bounded(range));
            if (random.bounded(3) == 0) {
                EXPECT_EQ(map.Erase(k), expected.erase(k) > 0);
            } else {
                map.Set(k, step);
                expected[k] = step;
            }
            ASSERT_EQ(map.Size(), expected.size());
        }
        for (int n = 0; n < range; ++n) {
            const auto found = expected.find(key(n));
            const int* value = map.Find(key(n));
            ASSERT_EQ(value != nullptr, found != expected.end()) << n;
            if (value) {
                EXPECT_EQ(*value, found->second) << n;
            }
        }
        // A map moved from is empty and usable.
        TPointerMap<int> moved = std::move(map);
        EXPECT_EQ(moved.Size(), expected.size());
        EXPECT_TRUE(map.Empty()); // NOLINT(bugprone-use-after-move)
        EXPECT_EQ(map.Find(key(0)), nullptr);
        map.Set(key(0), 7);
        EXPECT_EQ(*map.Find(key(0)), 7);
        moved.Clear();
        EXPECT_FALSE(moved.Contains(key(0)));
    }
}
