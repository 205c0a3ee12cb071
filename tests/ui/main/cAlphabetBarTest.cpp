// The alphabet bar's buckets, label layout and colours.
#include "ui/main/cAlphabetBar.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {

TEST(AlphabetBar, FirstLettersGoToTheirBuckets)
{
    const struct {
        const char16_t* text;
        int code;
    } cases[] = {{u"Batman", 'B'}, {u"batman", 'B'}, {u"\u00C9clair", 'E'}, {u"\u00E9clair", 'E'},
                 {u"123", TAlphabetBar::kOther}, {u"!Bang", TAlphabetBar::kOther}, {u" space", TAlphabetBar::kOther},
                 {u"\u65E5\u672C", TAlphabetBar::kOther}, {u"", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(TAlphabetBar::FirstLetterCode(QString::fromUtf16(c.text)), c.code)
            << QString::fromUtf16(c.text).toStdString();
}

// The labels always fill the width exactly, with gaps of 2, whatever the
// width: the rounding never adds up along the bar.
TEST(AlphabetBar, TheLabelWidthsAddUpToTheBarsWidth)
{
    for (int width = 300; width <= 2600; width += 7) {
        const auto geometry = TAlphabetBar::LabelGeometry(width);
        // A wrong count ends the test here, because front() and back() below need a filled list.
        ASSERT_EQ(geometry.size(), std::size_t(TAlphabetBar::kLabelCount));
        EXPECT_EQ(geometry.front().left, 0);
        for (std::size_t i = 1; i < geometry.size(); ++i)
            EXPECT_EQ(geometry[i].left, geometry[i - 1].left + geometry[i - 1].width + 2) << width;
        EXPECT_EQ(geometry.back().left + geometry.back().width, width) << width;
        // No label is more than one pixel off its share.
        const double other = (width - (width / 25.0 - 2)) / 27.0 - 2;
        // Starts at 1 because the first label has a share of its own, width / 25 - 2. At a width
        // of 300 that is 10, and the other 27 labels split 290 with their gaps: 290 / 27 - 2 is
        // about 8.74, so 8 and 9 both pass.
        for (std::size_t i = 1; i < geometry.size(); ++i)
            EXPECT_LE(std::abs(geometry[i].width - other), 1.0) << width;
    }
}

TEST(AlphabetBar, ColoursFollowTheSkinAndTheSelection)
{
    using C = TAlphabetBar::TColors;
    // The arguments are present, selected and dark. The same text colour serves a present letter
    // on black and an absent one on white.
    const C darkPresent = TAlphabetBar::ColorsOf(true, false, true);
    EXPECT_EQ(darkPresent.text, QColor(191, 205, 219));
    EXPECT_EQ(darkPresent.background, QColor(0, 0, 0));
    const C lightAbsent = TAlphabetBar::ColorsOf(false, false, false);
    EXPECT_EQ(lightAbsent.text, QColor(191, 205, 219));
    EXPECT_EQ(lightAbsent.background, QColor(255, 255, 255));
    for (const bool dark : {true, false}) {
        // A selected letter looks the same in both skins.
        const C selected = TAlphabetBar::ColorsOf(true, true, dark);
        EXPECT_EQ(selected.text, QColor(255, 255, 255));
        EXPECT_EQ(selected.background, QColor(10, 112, 150));
    }
}

TEST(AlphabetBar, OnlyPresentLettersAndAllTakeClicks)
{
    TAlphabetBar bar;
    bar.resize(900, 22);
    bar.BuildLabels(QStringLiteral("All"));
    // Indexed by character code, so 'B' fills entry 66. kAll takes clicks without an entry here.
    std::array<bool, 128> present{};
    present['B'] = true;
    bar.SetPresent(present);
    bar.Paint();
    EXPECT_TRUE(bar.Label(TAlphabetBar::kAll)->property("clickable").toBool());
    EXPECT_TRUE(bar.Label('B')->property("clickable").toBool());
    EXPECT_FALSE(bar.Label('C')->property("clickable").toBool());
    EXPECT_FALSE(bar.Label(TAlphabetBar::kOther)->property("clickable").toBool());
    // The 26 letters plus kAll and kOther: absent letters keep their label.
    EXPECT_EQ(bar.Labels().size(), 28u);
    EXPECT_EQ(bar.Label('Z')->objectName(), "letter_Z");
}

} // namespace
