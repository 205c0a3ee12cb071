// The flat table of rows by key: the first row of a key wins, keys never
// added answer -1, and the table grows past the size it was made for.
#include "ui/main/cRowIndex.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(RowIndex, FindsEachKeysFirstRowAndNothingElse)
{
    TRowIndex<int> rows(4);
    // More keys than announced, ids far apart and close together, and a repeat.
    const std::vector<int> ids = {7, 1 << 20, -3, 0, 8, 9, 1000003, 7, 42, 43, 44, 45, 46, 47, 48, 49, 50};
    for (std::size_t i = 0; i < ids.size(); ++i)
        rows.Add(ids[i], static_cast<int>(i));
    EXPECT_EQ(rows.Row(7), 0) << "the first row of a repeated key";
    EXPECT_EQ(rows.Row(1 << 20), 1);
    EXPECT_EQ(rows.Row(-3), 2);
    EXPECT_EQ(rows.Row(0), 3);
    EXPECT_EQ(rows.Row(50), 16);
    for (int missing : {6, 51, -1, 1 << 21})
        EXPECT_EQ(rows.Row(missing), -1) << missing;
}

TEST(RowIndex, MapsPointers)
{
    std::vector<int> objects(5000);
    TRowIndex<const void*> rows(objects.size());
    for (std::size_t i = 0; i < objects.size(); ++i)
        rows.Add(&objects[i], static_cast<int>(i));
    EXPECT_EQ(rows.Row(&objects[0]), 0);
    EXPECT_EQ(rows.Row(&objects[4999]), 4999);
    const int outside = 0;
    EXPECT_EQ(rows.Row(&outside), -1);
    EXPECT_EQ(rows.Row(nullptr), -1);
}

} // namespace
