/*
 * Checks that the rounded button picks its caption colour from the enabled, pressed and hot flags,
 * and that painting it stores the colour of its current state as the font colour.
 */
#include "ui/common/cKVXRoundedButton.h"

#include <gtest/gtest.h>

namespace {

TEST(RoundedButtonTest, CaptionColourFollowsTheState)
{
    TKVXRoundedButton button;
    EXPECT_EQ(button.FontColour(), QColor(0xFF, 0xFA, 0xFA));
    const struct {
        bool enabled, pressed, hot;
        QColor colour;
    } cases[] = {
        {true, false, false, QColor(0x61, 0x61, 0x61)},
        {true, false, true, QColor(0x32, 0x33, 0x32)},
        {true, true, true, QColor(0xFF, 0xFA, 0xFA)},
        {false, true, true, QColor(0x80, 0x80, 0x80)},
        {false, false, false, QColor(0x80, 0x80, 0x80)},
    };
    // Disabled outranks pressed and hot, and pressed outranks hot.
    for (const auto& c : cases)
        EXPECT_EQ(button.CaptionColour(c.enabled, c.pressed, c.hot), c.colour);

    button.setEnabled(false);
    button.resize(80, 24);
    // grab() paints the button without showing it, which updates FontColour.
    button.grab();
    EXPECT_EQ(button.FontColour(), QColor(0x80, 0x80, 0x80));
}

} // namespace
