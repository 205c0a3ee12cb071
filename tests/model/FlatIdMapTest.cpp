// The flat id map behind the registries' look-ups by field id: it answers
// as an ordered map would, through growth, replacements and the one id that
// is its free-slot marker.
#include "model/FlatIdMap.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>

TEST(FlatIdMapTest, AnswersAsAMapThroughGrowthReplacementsAndFirstWins)
{
    TFlatIdMap<int> map;
    std::map<int, int> expected;
    EXPECT_EQ(map.Find(5), nullptr);
    EXPECT_TRUE(map.Empty());
    // Ids crowd into neighbouring slots, include negative ones and the marker.
    const auto idOf = [](int n) { return n == 17 ? INT_MIN : (n % 2 ? -1 : 1) * n * 1024; };
    for (int n = 0; n < 3000; ++n) {
        map.Add(idOf(n), n);
        expected.emplace(idOf(n), n);
    }
    for (int n = 0; n < 3000; n += 3) {
        map.Add(idOf(n), -n); // a second add keeps the first value
        map.Set(idOf(n + 1), n + 100000);
        expected[idOf(n + 1)] = n + 100000;
    }
    for (const auto& [id, value] : expected) {
        const int* found = map.Find(id);
        ASSERT_NE(found, nullptr) << id;
        EXPECT_EQ(*found, value) << id;
    }
    EXPECT_EQ(map.Find(7), nullptr);
    EXPECT_EQ(map.Find(INT_MAX), nullptr);
    map.Clear();
    EXPECT_TRUE(map.Empty());
    EXPECT_EQ(map.Find(0), nullptr);
    EXPECT_EQ(map.Find(INT_MIN), nullptr);
    map.Reserve(100);
    map.Set(INT_MIN, 4);
    EXPECT_FALSE(map.Empty());
    ASSERT_NE(map.Find(INT_MIN), nullptr);
    EXPECT_EQ(*map.Find(INT_MIN), 4);
}
