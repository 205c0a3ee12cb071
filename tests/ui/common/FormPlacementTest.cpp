/*
 * Checks that windows and size panels come back as they were left, with their state kept in a
 * registry hive stored as an ini file. The screen check and the byte record are tested on plain
 * values first, then real widgets are saved, moved away and restored. Each fixture opens its hive
 * in its own temporary directory, so no stored state passes from one test to the next. The
 * two-screen case starts this same program again as a child process, because the screen layout is
 * read when the Qt platform starts.
 */
#include "platform/registry/Registry.h"
#include "ui/common/cFormPlacement.h"
#include "ui/common/cSizePanel.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <QtEndian>
#include <gtest/gtest.h>

#include <memory>

namespace {

const QString kKey = QStringLiteral("\\Software\\KVX\\Comic");

// Right and bottom are the first pixels outside the window, not the last ones inside: 100 to 900
// is 800 wide, and 1920 is still a valid right edge on a screen 1920 wide.
TWindowPlacement Placement(int left, int top, int right, int bottom, int showCmd = kShowNormal)
{
    TWindowPlacement p;
    p.showCmd = showCmd;
    p.left = left;
    p.top = top;
    p.right = right;
    p.bottom = bottom;
    return p;
}

TEST(FormPlacementTest, PlacementIsCheckedAgainstTheScreens)
{
    const QList<QRect> one{QRect(0, 0, 1920, 1080)};
    const QList<QRect> two{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    const QList<QRect> leftOfPrimary{QRect(0, 0, 1920, 1080), QRect(-1280, 0, 1280, 1024)};
    // A window may span screens as long as its corners land on one. From (1500, 100) to (2500,
    // 700) it passes, but with its bottom at 1050 the right part lies over the second screen,
    // which ends at 1024, and it is refused. A maximised placement skips the screen test. The
    // empty list in the last row binds to the reference member and lives as long as the array.
    const struct {
        const char* what;
        TWindowPlacement placement;
        const QList<QRect>& screens;
        bool accepted;
    } cases[] = {
        {"inside", Placement(100, 100, 900, 700), one, true},
        {"ends exactly at the right edge", Placement(1120, 100, 1920, 700), one, true},
        {"fills the screen exactly", Placement(0, 0, 1920, 1080), one, true},
        {"ends two pixels inside", Placement(1118, 100, 1918, 700), one, true},
        {"one pixel beyond the right edge", Placement(1121, 100, 1921, 700), one, false},
        {"one pixel beyond the bottom", Placement(100, 381, 900, 1081), one, false},
        {"starts left of the screen", Placement(-1, 100, 800, 700), one, false},
        {"off every screen", Placement(3000, 3000, 3500, 3500), one, false},
        {"maximised off every screen", Placement(3000, 3000, 3500, 3500, kShowMaximized), one, true},
        {"empty", Placement(100, 100, 100, 500), one, false},
        {"inverted", Placement(900, 700, 100, 100), one, false},
        {"across two screens", Placement(1500, 100, 2500, 700), two, true},
        {"ends at the second screen's edge", Placement(2800, 0, 3200, 1024), two, true},
        {"corner below the shorter screen", Placement(1500, 500, 2500, 1050), two, false},
        {"on a screen left of the primary", Placement(-1200, 10, -200, 500), leftOfPrimary, true},
        {"no screens", Placement(0, 0, 10, 10), {}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TFormPlacement::CheckPlacement(c.placement, c.screens), c.accepted) << c.what;
}

TEST(FormPlacementTest, RecordIsFortyFourLittleEndianBytes)
{
    TWindowPlacement p = Placement(-5, 6, 700, 800, kShowMaximized);
    const QByteArray bytes = p.ToBytes();
    // The record is eleven 32-bit numbers. It opens with its own length, has showCmd at offset 8,
    // and ends with the rectangle, from left at 28 to bottom at 40.
    ASSERT_EQ(bytes.size(), 44);
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData()), 44);
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 8), kShowMaximized);
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 28), -5);
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 40), 800);
    TWindowPlacement back;
    ASSERT_TRUE(TWindowPlacement::FromBytes(bytes, back));
    // The edges turn into a size by plain subtraction: 700 - (-5) = 705 and 800 - 6 = 794.
    EXPECT_EQ(back.NormalRect(), QRect(-5, 6, 705, 794));
    // Both the real size and the length written inside must be 44. One byte too few, one too many,
    // and a full record that claims 40 are all refused.
    EXPECT_FALSE(TWindowPlacement::FromBytes(bytes.left(43), back));
    EXPECT_FALSE(TWindowPlacement::FromBytes(bytes + QByteArray(1, '\0'), back));
    QByteArray wrongLength = bytes;
    qToLittleEndian<qint32>(40, wrongLength.data());
    EXPECT_FALSE(TWindowPlacement::FromBytes(wrongLength, back));
}

// Gives each test a fresh hive and a 300 by 200 window. The window's object name is also the name
// its placement is stored under, so it has to be set before anything is saved or restored.
class PlacementOnScreenTest : public testing::Test {
protected:
    void SetUp() override
    {
        mHive = std::make_unique<TRegistryHive>(mDir.path() + QStringLiteral("/registry.ini"));
        mForm.setObjectName(QStringLiteral("fmTest"));
        mForm.resize(300, 200);
    }

    QRect Screen() const { return QGuiApplication::primaryScreen()->geometry(); }
    // Uses the whole screen geometry, not the available area that the owner test works with.
    QPoint Centred(const QSize& size) const
    {
        return QPoint(Screen().x() + (Screen().width() - size.width()) / 2, Screen().y() + (Screen().height() - size.height()) / 2);
    }

    // Writes a record directly, so a test can store places that a real window could not easily be
    // brought to.
    void Store(const TWindowPlacement& placement)
    {
        TRegistryIniFile(kKey, *mHive).WriteBinaryData(QStringLiteral("WindowPlacement"), mForm.objectName(), placement.ToBytes());
    }

    // Members are destroyed in reverse order, so the hive goes before the directory that holds its
    // file.
    QTemporaryDir mDir;
    std::unique_ptr<TRegistryHive> mHive;
    QWidget mForm;
};

TEST_F(PlacementOnScreenTest, WindowComesBackWhereItWasLeft)
{
    mForm.setGeometry(40, 50, 300, 200);
    TFormPlacement::SavePlacement(&mForm, kKey, *mHive);
    // Moved and resized first, so the check below cannot pass on a restore that does nothing.
    mForm.setGeometry(0, 0, 100, 100);
    EXPECT_TRUE(TFormPlacement::RestorePlacement(&mForm, kKey, *mHive));
    EXPECT_EQ(mForm.geometry(), QRect(40, 50, 300, 200));

    // The value lives in the file, under "<key>\WindowPlacement".
    TRegistryHive reread(mHive->FileName());
    // The first hive is still open, so saving must already have reached the disk. Here the section
    // is part of the key and the section argument is empty, which has to address the same value.
    EXPECT_EQ(TRegistryIniFile(kKey + QStringLiteral("\\WindowPlacement"), reread)
                  .ReadBinaryData(QString(), QStringLiteral("fmTest")).size(), 44);
}

TEST_F(PlacementOnScreenTest, WindowEndingAtTheScreenEdgeStaysWhereItWas)
{
    const QRect screen = Screen();
    // QRect::right() is the last pixel inside, hence the + 1. On a screen 1920 wide starting at 0,
    // right() is 1919 and the window starts at 1919 + 1 - 300 = 1620.
    const QRect atEdge(screen.right() + 1 - 300, screen.bottom() + 1 - 200, 300, 200);
    mForm.setGeometry(atEdge);
    TFormPlacement::SavePlacement(&mForm, kKey, *mHive);
    mForm.move(0, 0);
    EXPECT_TRUE(TFormPlacement::RestorePlacement(&mForm, kKey, *mHive));
    EXPECT_EQ(mForm.geometry(), atEdge);
}

TEST_F(PlacementOnScreenTest, WindowOffEveryScreenComesBackCentred)
{
    const QRect screen = Screen();
    Store(Placement(screen.right() + 500, 10, screen.right() + 800, 210));
    // The answer tells whether a record could be read, not whether its position was used: it is
    // true here although the window is centred instead.
    EXPECT_TRUE(TFormPlacement::RestorePlacement(&mForm, kKey, *mHive));
    EXPECT_EQ(mForm.pos(), Centred(mForm.size()));
    EXPECT_EQ(mForm.size(), QSize(300, 200));
}

TEST_F(PlacementOnScreenTest, UnreadableOrMissingPlacementCentresTheWindow)
{
    // The three ways to have no usable record: no value at all, 40 bytes instead of 44, and a
    // string where binary data is expected.
    const std::function<void(TRegistryIniFile&)> stores[] = {
        [](TRegistryIniFile&) {},
        [](TRegistryIniFile& ini) { ini.WriteBinaryData(QStringLiteral("WindowPlacement"), QStringLiteral("fmTest"), QByteArray(40, '\0')); },
        [](TRegistryIniFile& ini) { ini.WriteString(QStringLiteral("WindowPlacement"), QStringLiteral("fmTest"), QStringLiteral("x")); },
    };
    for (const auto& store : stores) {
        // Removes what the previous case stored, so each case starts from an empty key.
        mHive->DeleteKey(kKey);
        TRegistryIniFile ini(kKey, *mHive);
        store(ini);
        mForm.move(3, 4);
        EXPECT_FALSE(TFormPlacement::RestorePlacement(&mForm, kKey, *mHive));
        EXPECT_EQ(mForm.pos(), Centred(mForm.size()));
    }
}

TEST_F(PlacementOnScreenTest, FixedSizeDialogTakesOnlyThePosition)
{
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("fmTest"));
    dialog.setFixedSize(250, 150);
    // The record is 400 by 300, but the dialog keeps its fixed 250 by 150 and takes only the
    // corner at (30, 40).
    Store(Placement(30, 40, 430, 340));
    EXPECT_TRUE(TFormPlacement::RestorePlacement(&dialog, kKey, *mHive));
    EXPECT_EQ(dialog.geometry(), QRect(30, 40, 250, 150));
}

TEST_F(PlacementOnScreenTest, MaximisedPlacementIsAppliedWithoutTheScreenCheck)
{
    const QRect screen = Screen();
    // The stored rectangle begins 2000 pixels beyond the right edge. It would be useless once the
    // window leaves the maximised state, so the normal geometry has to be brought onto the screen
    // as well.
    Store(Placement(screen.right() + 2000, 0, screen.right() + 2400, 300, kShowMaximized));
    EXPECT_TRUE(TFormPlacement::RestorePlacement(&mForm, kKey, *mHive));
    EXPECT_TRUE(mForm.windowState().testFlag(Qt::WindowMaximized));
    // Restored later, it comes back on the primary screen.
    EXPECT_TRUE(screen.contains(mForm.normalGeometry()));
}

TEST_F(PlacementOnScreenTest, CenteringWithinTheOwner)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget owner;
    QWidget form;
    form.resize(200, 100);
    form.move(11, 12);
    // A hidden owner has no place to centre on: the window stays.
    TFormPlacement::CenterWithinOwner(&form, &owner);
    EXPECT_EQ(form.pos(), QPoint(11, 12));
    TFormPlacement::CenterWithinOwner(&form, nullptr);
    EXPECT_EQ(form.pos(), QPoint(11, 12));

    owner.setGeometry(screen.x() + 100, screen.y() + 80, 600, 400);
    owner.show();
    ASSERT_TRUE(owner.isVisible());
    // In the first row the form is centred: 100 + (600 - 200) / 2 = 300 and 80 + (400 - 100) / 2 =
    // 230. In the second the same sum gives -500 + 200 = -300 from the screen's left edge, so x is
    // pulled back to that edge. In the third both coordinates are pulled back until the form ends
    // at the bottom right corner.
    const struct {
        const char* name;
        QRect owner;
        QPoint expected;
    } cases[] = {
        {"inside the screen", QRect(screen.x() + 100, screen.y() + 80, 600, 400),
         QPoint(screen.x() + 300, screen.y() + 230)},
        {"owner past the left edge", QRect(screen.x() - 500, screen.y() + 80, 600, 400),
         QPoint(screen.x(), screen.y() + 230)},
        {"owner past the bottom right", QRect(screen.right() - 100, screen.bottom() - 50, 600, 400),
         QPoint(screen.right() + 1 - 200, screen.bottom() + 1 - 100)},
    };
    for (const auto& c : cases) {
        owner.setGeometry(c.owner);
        TFormPlacement::CenterWithinOwner(&form, &owner);
        EXPECT_EQ(form.pos(), c.expected) << c.name;
    }
}

// Runs in a child process on two virtual screens (see the next test).
TEST(TwoScreenChild, PlacementOnTheSecondScreen)
{
    // The parent test sets this variable. In an ordinary run it is absent, and the test steps
    // aside because the layout it needs is not there.
    if (qEnvironmentVariableIsEmpty("IK_TWO_SCREEN_CHILD"))
        GTEST_SKIP() << "runs only as the child of PlacementOnTwoVirtualScreens";
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2);
    const QRect second = screens.at(1)->geometry();
    // The coordinates below are written for exactly this layout, so going on with another one
    // would only produce misleading failures.
    ASSERT_EQ(second, QRect(1920, 0, 1280, 1024));
    QTemporaryDir dir;
    TRegistryHive hive(dir.path() + QStringLiteral("/registry.ini"));
    QWidget form;
    form.setObjectName(QStringLiteral("fmTwo"));

    // On the second screen, ending exactly at its right edge: kept.
    const QRect atEdge(second.right() + 1 - 400, 100, 400, 300);
    form.setGeometry(atEdge);
    TFormPlacement::SavePlacement(&form, kKey, hive);
    form.move(0, 0);
    EXPECT_TRUE(TFormPlacement::RestorePlacement(&form, kKey, hive));
    EXPECT_EQ(form.geometry(), atEdge);

    // Across both screens: kept.
    const QRect across(1700, 200, 500, 300);
    // The window covers x from 1700 to 2200 and so crosses the border at 1920, while its height
    // lies within both screens.
    form.setGeometry(across);
    TFormPlacement::SavePlacement(&form, kKey, hive);
    form.move(0, 0);
    TFormPlacement::RestorePlacement(&form, kKey, hive);
    EXPECT_EQ(form.geometry(), across);

    // Below the shorter second screen: back on the primary screen, centred
    // with the size it has.
    TRegistryIniFile(kKey, hive).WriteBinaryData(QStringLiteral("WindowPlacement"), QStringLiteral("fmTwo"),
                                                  Placement(2000, 900, 2400, 1100).ToBytes());
    EXPECT_TRUE(TFormPlacement::RestorePlacement(&form, kKey, hive));
    const QRect primary = QGuiApplication::primaryScreen()->geometry();
    // The record is 400 by 200, but the form keeps the 500 by 300 of the step before. On the
    // primary screen that puts it at (1920 - 500) / 2 = 710 and (1080 - 300) / 2 = 390.
    EXPECT_EQ(form.geometry(), QRect(primary.x() + (primary.width() - 500) / 2, primary.y() + (primary.height() - 300) / 2, 500, 300));
}

TEST(FormPlacementTest, PlacementOnTwoVirtualScreens)
{
    QTemporaryDir dir;
    const QString config = dir.path() + QStringLiteral("/screens.json");
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"screens": [
        {"name": "Primary", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "Second", "x": 1920, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    // Closing writes out the buffered text; the child reads the file as it starts.
    file.close();

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    env.insert(QStringLiteral("IK_TWO_SCREEN_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    // Puts the child's error output in the same text, so a failure message here shows all of it.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=TwoScreenChild.*")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    // The exit code alone is not enough, because a skipped test also ends with 0. The output must
    // therefore name one passed test and no skipped one.
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("SKIPPED"))) << output.toStdString();
}

// Gives each test a hive, an ini on top of it and a parent of 600 by 400. The parent's size
// matters, as it limits the sizes that are restored.
class SizePanelTest : public testing::Test {
protected:
    void SetUp() override
    {
        mHive = std::make_unique<TRegistryHive>(mDir.path() + QStringLiteral("/registry.ini"));
        mIni = std::make_unique<TRegistryIniFile>(kKey, *mHive);
        mParent.resize(600, 400);
    }

    TSizePanel* Panel(TPanelAlign align, const char* name)
    {
        // The parent widget owns the panel and deletes it, so tests never free one. Two panels may
        // share a name, which lets a second one read what the first one saved.
        auto* panel = new TSizePanel(align, &mParent);
        panel->setObjectName(QString::fromLatin1(name));
        return panel;
    }

    QTemporaryDir mDir;
    std::unique_ptr<TRegistryHive> mHive;
    std::unique_ptr<TRegistryIniFile> mIni;
    QWidget mParent;
};

TEST_F(SizePanelTest, CollapsedPanelKeepsItsOpenSize)
{
    TSizePanel* left = Panel(TPanelAlign::alLeft, "pnLeft");
    left->SetPanelSize(220);
    left->CloseHotSpot();
    EXPECT_EQ(left->PanelSize(), 0);
    // A closed panel measures 0, so the size it had when open is written instead, next to the
    // Closed flag. A left panel stores only its width.
    SaveSizePanel(*mIni, QStringLiteral("fmMain"), left);
    EXPECT_EQ(mIni->ReadInteger(QStringLiteral("fmMain\\pnLeft"), QStringLiteral("Width"), 0), 220);
    EXPECT_TRUE(mIni->ReadBool(QStringLiteral("fmMain\\pnLeft"), QStringLiteral("Closed"), false));
    EXPECT_FALSE(mIni->ValueExists(QStringLiteral("fmMain\\pnLeft"), QStringLiteral("Height")));

    TSizePanel* again = Panel(TPanelAlign::alLeft, "pnLeft");
    // A size unlike both the stored 220 and the default 100, so the result shows where the value
    // came from.
    again->SetPanelSize(50);
    RestoreSizePanel(*mIni, QStringLiteral("fmMain"), again, 100, 100);
    EXPECT_TRUE(again->HotSpotClosed());
    EXPECT_EQ(again->HotSpotPosition(), 220);
    again->RestoreHotSpot();
    EXPECT_EQ(again->PanelSize(), 220);
}

TEST_F(SizePanelTest, StoredSizesAreLimitedAndDefaulted)
{
    mIni->WriteInteger(QStringLiteral("fmMain\\pnTop"), QStringLiteral("Height"), 900);
    TSizePanel* top = Panel(TPanelAlign::alTop, "pnTop");
    RestoreSizePanel(*mIni, QStringLiteral("fmMain"), top, 10, 10);
    // The stored 900 is cut to the parent's height of 400.
    EXPECT_EQ(top->PanelSize(), 400);
    EXPECT_FALSE(top->HotSpotClosed());

    TSizePanel* bottom = Panel(TPanelAlign::alBottom, "pnBottom");
    // Nothing is stored for this panel, so the default applies. A bottom panel takes the last
    // argument, the height of 75, and not the width of 10.
    RestoreSizePanel(*mIni, QStringLiteral("fmMain"), bottom, 10, 75);
    EXPECT_EQ(bottom->PanelSize(), 75);

    // A panel that fills the rest cannot be closed, so a stored Closed flag is ignored on restore
    // and overwritten with false on save.
    mIni->WriteBool(QStringLiteral("fmMain\\pnFill"), QStringLiteral("Closed"), true);
    TSizePanel* fill = Panel(TPanelAlign::alClient, "pnFill");
    RestoreSizePanel(*mIni, QStringLiteral("fmMain"), fill, 10, 10);
    EXPECT_FALSE(fill->HotSpotClosed());
    SaveSizePanel(*mIni, QStringLiteral("fmMain"), fill);
    // The default is true, so reading false proves that the value was really written.
    EXPECT_FALSE(mIni->ReadBool(QStringLiteral("fmMain\\pnFill"), QStringLiteral("Closed"), true));
}

} // namespace
