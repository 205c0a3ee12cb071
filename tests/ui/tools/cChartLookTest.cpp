// What the statistics panel's chart and the statistics window's charts
// share: cut labels, distinct axis categories, value texts, and colours that
// follow the look.
#include "ui/tools/cChartLook.h"
#include "ui/tools/frStatsChart.h"

#include "services/cVellorPrefs.h"
#include "support/GlobalPrefsScope.h"
#include "ui/common/cAppSkins.h"

#include <QChart>
#include <QChartView>
#include <QSet>
#include <gtest/gtest.h>

namespace ik::test {
namespace {

TEST(ChartLook, LabelsAndValueTexts)
{
    const QString thirty(30, u'x');
    EXPECT_EQ(ChartLabel(thirty), thirty);
    EXPECT_EQ(ChartLabel(thirty + u'y'), thirty + QStringLiteral("..."));
    EXPECT_EQ(ChartLabel(QString()), QString());

    const struct {
        double value;
        const char* symbol;
        const char* text;
    } cases[] = {
        {3, "", "3"}, {2.5, "", "2.5"}, {1234567, "", "1234567"}, {12.5, "$", "$12.50"}, {0, "EUR ", "EUR 0.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChartValueText(c.value, QString::fromLatin1(c.symbol)), QString::fromLatin1(c.text)) << c.value;
}

// Two names cut alike must stay two categories, or their bars would share
// one place on the axis; they still read the same.
TEST(ChartLook, EqualLabelsStayApartAndReadAlike)
{
    const QString cut = ChartLabel(QString(40, u'a'));
    QStringList categories;
    for (int i = 0; i < 3; ++i)
        AppendChartCategory(categories, cut);
    AppendChartCategory(categories, QStringLiteral("b"));
    ASSERT_EQ(categories.size(), 4);
    EXPECT_EQ(QSet<QString>(categories.begin(), categories.end()).size(), 4);
    for (QString label : categories.mid(0, 3))
        EXPECT_EQ(label.remove(QChar(0x200B)), cut);
    EXPECT_EQ(categories.back(), QStringLiteral("b"));
}

TEST(ChartLook, ColoursFollowTheLookInTheWindowsChart)
{
    GlobalPrefsScope prefs;
    for (const int skin : {kSkinDark, kSkinLight}) {
        Prefs->SetSkinType(skin);
        const TChartColors colors = ChartColors();
        EXPECT_EQ(ChartDarkLook(), skin == kSkinDark);
        EXPECT_EQ(colors.background, TAppSkins::SkinColor(TSkinColor::Editor, skin));
        // Readable: light text on the dark look, dark text on the light one.
        if (skin == kSkinDark)
            EXPECT_GT(colors.text.lightness(), colors.background.lightness() + 100);
        else
            EXPECT_LT(colors.text.lightness() + 100, colors.background.lightness());
        TfrmStatsChart frame;
        EXPECT_EQ(frame.View()->chart()->backgroundBrush().color(), colors.background) << skin;
        EXPECT_EQ(frame.View()->chart()->titleBrush().color(), colors.text) << skin;
    }
}

} // namespace
} // namespace ik::test
