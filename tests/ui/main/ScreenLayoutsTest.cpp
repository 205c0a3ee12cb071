/*
 * Checks that the panel sizes and flags of the screen layouts survive a save to the settings store
 * and a load from it, and what a load yields when little or nothing is stored. Every load gets the
 * same fixed area, so sizes missing from the store come out as known numbers derived from it. The
 * tests differ in what the store holds beforehand: saved layouts, nothing, or a few values under
 * pnTree and pnInfo.
 */
#include "platform/registry/Registry.h"
#include "ui/main/ScreenLayouts.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ScreenLayoutStore : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Members are built in declaration order: the hive needs the folder's path and the ini file
    // needs the hive.
    TRegistryHive hive{dir.filePath(QStringLiteral("registry.ini"))};
    TRegistryIniFile ini{QStringLiteral("\\Software\\KVX\\Comic"), hive};
    const TLayoutArea area{1000, 600, 700};
};

TEST_F(ScreenLayoutStore, AllSevenLayoutsRoundTrip)
{
    TScreenLayouts layouts;
    for (int type = 0; type < kScreenLayoutCount; ++type) {
        const int n = (type + 1) * 10;
        // Layout 0 gets sizes 11 to 16 and layout 6 gets 71 to 76, so a size landing in another
        // field or layout breaks the comparison. The fourth value must stay type >= 5, since the
        // load sets it by layout and not from a stored value.
        layouts[std::size_t(type)] = {n + 1, n + 2, type % 2 == 0, type >= 5, n + 3, n + 4, type % 3 == 0,
                                      n + 5, n + 6, type % 2 == 1};
    }
    SaveScreenLayouts(ini, layouts);
    EXPECT_EQ(LoadScreenLayouts(ini, area), layouts);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("fmMain\\Layout\\ClassicNoTree"), QStringLiteral("pnListWidth"), 0), 76);
    EXPECT_FALSE(ini.ValueExists(ScreenLayoutSection(5), QStringLiteral("withoutTree")));
}

TEST_F(ScreenLayoutStore, FirstReadingTakesEachLayoutsDefaults)
{
    const TScreenLayouts layouts = LoadScreenLayouts(ini, area);
    // Full-height tree: a fifth of the explorer's width.
    EXPECT_EQ(layouts[3].treeWidth, 200);
    EXPECT_EQ(layouts[3].treeHeight, 600);
    EXPECT_EQ(layouts[3].infoHeight, 300);
    EXPECT_EQ(layouts[3].listHeight, 300);
    EXPECT_EQ(layouts[3].infoWidth, 2 * 370);
    EXPECT_EQ(layouts[0].infoWidth, 650);
    EXPECT_EQ(layouts[0].treeWidth, 150);
    EXPECT_EQ(layouts[1].treeHeight, 200);
    EXPECT_EQ(layouts[2].infoHeight, 400);
    EXPECT_EQ(layouts[4].treeHeight, 350);
    EXPECT_EQ(layouts[5].listWidth, 500);
    EXPECT_EQ(layouts[6].infoHeight, 300);
    for (int type = 0; type < kScreenLayoutCount; ++type)
        EXPECT_EQ(layouts[std::size_t(type)].withoutTree, type >= 5) << type;
}

TEST_F(ScreenLayoutStore, OlderPanelSectionsFeedLayoutsThreeAndSixOnly)
{
    ini.WriteInteger(QStringLiteral("fmMain\\pnTree"), QStringLiteral("Width"), 321);
    ini.WriteBool(QStringLiteral("fmMain\\pnInfo"), QStringLiteral("Closed"), true);
    // Of the area's height of 600, these 100 leave 500 for the list.
    ini.WriteInteger(QStringLiteral("fmMain\\pnInfo"), QStringLiteral("Height"), 100);
    const TScreenLayouts layouts = LoadScreenLayouts(ini, area);
    EXPECT_EQ(layouts[3].treeWidth, 321);
    EXPECT_EQ(layouts[6].treeWidth, 321);
    EXPECT_TRUE(layouts[3].infoClosed);
    EXPECT_EQ(layouts[3].listHeight, 500) << "the list takes what the info panel leaves";
    EXPECT_EQ(layouts[5].treeWidth, 500);
    EXPECT_FALSE(layouts[0].infoClosed);
    SaveScreenLayouts(ini, layouts);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("fmMain\\pnTree"), QStringLiteral("Width"), 0), 321);
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("fmMain\\pnList"), QStringLiteral("Width"))) << "never written";
}

} // namespace
