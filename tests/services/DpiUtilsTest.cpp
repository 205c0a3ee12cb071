#include "services/DpiUtils.h"
#include "services/Errors.h"

#include <gtest/gtest.h>

TEST(DpiUtils, ScalingTable)
{
    const struct {
        int dpi;
        int value;
        int scaled;
        int unscaled;
        int extra;
    } cases[] = {
        {96, 10, 10, 10, 0},
        {96, 7, 7, 7, 0},
        {120, 10, 13, 8, 2},  // 12.5 rounds away from zero; 2.5 extra rounds to even
        {120, 35, 44, 28, 9}, // 8.75 extra rounds to 9
        {144, 10, 15, 7, 5},
        {144, 5, 8, 4, 2},    // extra 2.5 rounds to even
        {144, 15, 23, 10, 8},
        {144, 16, 24, 11, 8}, // 10.67 unscaled rounds up
        {144, -10, -15, -6, -5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScaleByDPI(c.value, c.dpi), c.scaled) << c.dpi << " " << c.value;
        EXPECT_EQ(UnscaleByDPI(c.value, c.dpi), c.unscaled) << c.dpi << " " << c.value;
        EXPECT_EQ(DPIExtra(c.value, c.dpi), c.extra) << c.dpi << " " << c.value;
    }
    EXPECT_THROW(DPIExtra(2000000000, 960), EAppError);
}
