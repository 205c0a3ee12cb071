/*
 * Pins the byte order of the text: the integer's low byte is red and comes first.
 */
#include "services/cColorUtil.h"

#include <gtest/gtest.h>

TEST(ColorUtil, HexTextIsRedGreenBlue)
{
    EXPECT_EQ(TColorUtil::TColorToHex(0x8000FF), "FF0080"); // red 255, green 0, blue 128
    EXPECT_EQ(TColorUtil::TColorToHex(0x000000), "000000");
    EXPECT_EQ(TColorUtil::TColorToHex(0x0A0B0C), "0C0B0A");
}
