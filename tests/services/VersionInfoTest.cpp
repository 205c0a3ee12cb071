/*
 * Pins down how four version numbers become text, how Windows versions map to codes, and what the
 * machine, user and unique id routines return. Pure conversions get literal numbers, mostly from
 * tables. The routines that report the program's own version are instead compared with those
 * conversions applied to the numbers they return, so a new release needs no edit here.
 */
#include "services/VersionInfo.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(VersionTexts, FormsOfOneVersion)
{
    // A zero third number is left out, so both flag values give the same full text. The short form
    // joins the second and last numbers, "7.3".
    const TVersionNumbers v23703{23, 7, 0, 3};
    QString build;
    EXPECT_EQ(ShortVersionOf(v23703), "7.3");
    EXPECT_EQ(AppVersionOf(v23703, true, build), "23.7");
    EXPECT_EQ(build, "3");
    EXPECT_EQ(FullVersionStringOf(v23703, true), "23.7.3");
    EXPECT_EQ(FullVersionStringOf(v23703, false), "23.7.3");
    EXPECT_EQ(VersionForServicesOf(v23703), "23.7.3");

    const TVersionNumbers v237215{23, 7, 2, 15};
    EXPECT_EQ(AppVersionOf(v237215, true, build), "23.7.2");
    EXPECT_EQ(AppVersionOf(v237215, false, build), "23.7");
    EXPECT_EQ(build, "15");
    EXPECT_EQ(FullVersionStringOf(v237215, true), "23.7.2.15");
    EXPECT_EQ(FullVersionStringOf(v237215, false), "23.7.15");
    EXPECT_EQ(VersionForServicesOf(v237215), "23.7.15");
}

TEST(VersionTexts, TheProgramsOwnVersion)
{
    int major = -1, minor = -1, release = -1, build = -1;
    QString letter;
    GetVersionNumbers(major, minor, release, build, letter);
    EXPECT_EQ(letter, "W");
    const TVersionNumbers v{major, minor, release, build};
    EXPECT_EQ(GetShortVersion(), ShortVersionOf(v));
    EXPECT_EQ(GetFullVersionString(true), FullVersionStringOf(v, true));
    QString version, platform;
    GetVersionAndPlatform(version, platform);
    EXPECT_EQ(version, VersionForServicesOf(v));
    EXPECT_EQ(platform, "windows");
}

TEST(VersionTexts, FormatBuildVersion)
{
    // A part that is absent counts as 0, but one that is present and empty stays empty: "23..4"
    // gives "23. build 4". A fourth part is ignored.
    struct Case { QString dotted; QString text; };
    const std::vector<Case> cases = {
        {"23.7.3", "23.7 build 3"}, {"23", "23.0 build 0"}, {"", ".0 build 0"},
        {"23.7.3.9", "23.7 build 3"}, {"23..4", "23. build 4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatBuildVersion(c.dotted), c.text) << c.dotted.toStdString();
}

TEST(SystemIdentity, WindowsVersionCodes)
{
    // An unlisted combination gives -1, whether the platform is unknown (3, 10, 0) or just the
    // version is (2, 7, 0). The minor number matters even within one major: 3.51 is 2, but 3.50 is
    // -1.
    struct Case { int platform, major, minor, code; };
    const std::vector<Case> cases = {
        {1, 4, 0, 0},  {1, 4, 10, 1}, {1, 4, 90, 1}, {2, 3, 51, 2}, {2, 3, 50, -1}, {2, 4, 0, 3},
        {2, 5, 0, 4},  {2, 5, 1, 5},  {2, 5, 2, 5},  {2, 6, 0, 6},  {2, 6, 1, 7},  {2, 6, 2, 8},
        {2, 6, 3, 8},  {2, 10, 0, 10}, {2, 7, 0, -1}, {3, 10, 0, -1}, {0, 5, 1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowsVersionCodeOf(c.platform, c.major, c.minor), c.code)
            << c.platform << "." << c.major << "." << c.minor;
    EXPECT_GT(GetWindowsVersionCode(), 5); // the newer dialogs
}

TEST(SystemIdentity, NamesAndUniqueIds)
{
    EXPECT_LE(GetComputerNameStr().size(), 260);
    EXPECT_FALSE(GetUserNameStr().isEmpty());
    const QRegularExpression guid("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$");
    QSet<QString> ids;
    // The argument is the same each time, so the ids must differ by themselves. The set drops
    // duplicates, so a size of 100 proves that no id repeated.
    for (int i = 0; i < 100; ++i) {
        const QString id = CreateUniqueID("seed");
        EXPECT_TRUE(guid.match(id).hasMatch()) << id.toStdString();
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 100);
}

} // namespace
