/*
 * Checks the dark, light and system looks: the colour table, asset names, the properties and
 * palettes put on widgets, the contrast of list rows and the cutting of icon strips. The skin type
 * in Prefs is the shared state that most calls read. Changing it does not restyle a widget by
 * itself; ApplySkin does that for one form, ReapplySkin for windows already shown, and the
 * installed controller for a window when it is shown. The icon tests write their own strips into a
 * temporary folder.
 */
#include "ui/common/cAppSkins.h"
#include "ui/common/cSlidePanel.h"

#include "support/DrawnContrast.h"
#include "support/GlobalPrefsScope.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStyle>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTreeView>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

class AppSkinsTest : public testing::Test {
protected:
    void UseSkin(int type) { Prefs->SetSkinType(type); }

    ik::test::GlobalPrefsScope mPrefs;
};

TEST_F(AppSkinsTest, PaletteTablePerLook)
{
    // Read from the style and not from QApplication::palette(), because an applied skin changes
    // the application palette.
    const QColor face = QApplication::style()->standardPalette().color(QPalette::Button);
    const struct {
        TSkinColor which;
        const char* dark;
        const char* light;
        // A null in the light column means the button face too, as in the Border row.
        const char* system; // null: the system's button face
    } rows[] = {
        {TSkinColor::Skin, "#1f1f1f", "#ffffff", nullptr},
        {TSkinColor::Panel, "#2c2c2c", "#ffffff", nullptr},
        {TSkinColor::Editor, "#414141", "#ffffff", "#ffffff"},
        {TSkinColor::Border, "#000000", nullptr, nullptr},
        {TSkinColor::Splitter, "#5c5c5c", "#dddddd", nullptr},
        {TSkinColor::GridLine, "#524f4f", "#d0d0d0", "#d0d0d0"},
        {TSkinColor::Text, "#bfbfbf", "#000000", "#000000"},
        {TSkinColor::DisabledText, "#7e7e7e", "#8a8a8a", "#8a8a8a"},
        {TSkinColor::GridListText, "#9d9d9d", "#4e4b4b", "#4e4b4b"},
        {TSkinColor::MainListText, "#ffffff", "#000000", "#000000"},
        {TSkinColor::Link, "#2bb1e1", "#036a90", "#036a90"},
        {TSkinColor::Selection, "#2f2f2f", "#f1f1f1", "#f1f1f1"},
        {TSkinColor::ListFocused, "#5a5a5a", "#ffffff", "#ffffff"},
        {TSkinColor::ListSelected, "#505050", "#ffffff", "#ffffff"},
        {TSkinColor::ClearField, "#808080", "#808080", "#808080"},
        {TSkinColor::BatchEditDisabled, "#2c2c2c", "#ebebeb", "#ebebeb"},
        {TSkinColor::BatchEditDisabledBorder, "#1d1d1d", "#b8b8b8", "#b8b8b8"},
        {TSkinColor::BatchEditEnabled, "#414141", "#ffffff", "#ffffff"},
        {TSkinColor::BatchEditEnabledBorder, "#292929", "#b8b8b8", "#b8b8b8"},
        {TSkinColor::BatchEditEmpty, "#997270", "#f7dddb", "#f7dddb"},
        {TSkinColor::BatchEditEmptyBorder, "#9a5b58", "#e6b4b2", "#e6b4b2"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.which));
        // Turns a null table entry into the system's button face and anything else into the colour
        // it spells.
        const auto expected = [&face](const char* hex) { return hex ? QColor(QString::fromLatin1(hex)) : face; };
        EXPECT_EQ(TAppSkins::SkinColor(row.which, kSkinDark), expected(row.dark));
        EXPECT_EQ(TAppSkins::SkinColor(row.which, kSkinLight), expected(row.light));
        EXPECT_EQ(TAppSkins::SkinColor(row.which, kSkinSystem), expected(row.system));
    }

    // The getters follow the setting on every call.
    UseSkin(kSkinDark);
    EXPECT_EQ(TAppSkins::GetLinkColor(), QColor(0x2B, 0xB1, 0xE1));
    EXPECT_EQ(TAppSkins::SkinPalette(kSkinDark).color(QPalette::Window), QColor(0x1F, 0x1F, 0x1F));
    UseSkin(kSkinLight);
    EXPECT_EQ(TAppSkins::GetLinkColor(), QColor(0x03, 0x6A, 0x90));
    EXPECT_EQ(TAppSkins::SkinPalette(kSkinLight).color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_TRUE(TAppSkins::SkinStyleSheet(kSkinSystem).isEmpty());
    EXPECT_EQ(TAppSkins::GetWantedColor(), QColor(0xF2, 0x9F, 0x39));
    EXPECT_EQ(TAppSkins::GetDisabledSoldColor(), QColor(0x6B, 0x28, 0x25));
}

TEST_F(AppSkinsTest, NamesAndAssetsFollowTheSkinType)
{
    // The system look has an empty skin name but shares the light asset, so a name and an asset
    // suffix cannot be derived from one another.
    const struct {
        int type;
        const char* name;
        const char* asset;
    } cases[] = {
        {kSkinDark, "KVXDark", "/a/toolbar-darkskin.png"},
        {kSkinLight, "KVXLight", "/a/toolbar-lightskin.png"},
        {kSkinSystem, "", "/a/toolbar-lightskin.png"},
    };
    for (const auto& c : cases) {
        UseSkin(c.type);
        EXPECT_EQ(TAppSkins::GetSkinType(), c.type);
        EXPECT_EQ(TAppSkins::GetSkinName(), QString::fromLatin1(c.name));
        EXPECT_EQ(TAppSkins::SkinAssetName(QStringLiteral("/a/toolbar")), QString::fromLatin1(c.asset));
    }

    // The system look keeps plain spin buttons; a skin's slider gets its track colours.
    QSpinBox spin;
    // The loop above ended on kSkinSystem. The style sheet set here makes the empty result proof
    // that SetSpinEditorSkin clears an earlier one.
    spin.setStyleSheet(QStringLiteral("QSpinBox { color: red; }"));
    TAppSkins::SetSpinEditorSkin(&spin);
    EXPECT_TRUE(spin.styleSheet().isEmpty());
    QSlider slider;
    QWidget stars;
    UseSkin(kSkinDark);
    TAppSkins::SetRatingSliderSkin(&slider, &stars);
    EXPECT_TRUE(slider.styleSheet().contains(QStringLiteral("#FFFFFF")));
    EXPECT_TRUE(slider.styleSheet().contains(QStringLiteral("#0A7096")));
    EXPECT_TRUE(stars.property("darkStars").toBool());
    UseSkin(kSkinLight);
    // The same two widgets are skinned again, so values from the dark look must be replaced: the
    // track colour changes and darkStars goes back to false.
    TAppSkins::SetRatingSliderSkin(&slider, &stars);
    EXPECT_TRUE(slider.styleSheet().contains(QStringLiteral("#B7B7B7")));
    EXPECT_FALSE(stars.property("darkStars").toBool());
}

TEST_F(AppSkinsTest, SkinWalkSparesSlidePanelsTabStylesAndPictureViews)
{
    UseSkin(kSkinDark);
    QWidget form;
    auto* panel = new TSlidePanel(&form);
    // The walk colours the slide panel itself but stops there, so this child must not even have a
    // skinName property.
    auto* inPanel = new QPushButton(QStringLiteral("inside"), panel);
    auto* label = new QLabel(QStringLiteral("outside"), &form);
    auto* slanted = new QTabBar(&form);
    // A tab style set beforehand has to survive both looks, whereas the bar without one becomes
    // "Skin" and later "UltraFlat".
    slanted->setProperty("tabStyle", QStringLiteral("Slanted"));
    auto* tabs = new QTabBar(&form);
    auto* covers = new QListView(&form);
    // This object name is what exempts the view; the unnamed QListView below gets the skin name
    // and grid line colour.
    covers->setObjectName(QStringLiteral("tnCovers"));
    auto* list = new QListView(&form);
    auto* button = new QPushButton(&form);

    TAppSkins::ApplySkin(&form);

    EXPECT_EQ(panel->palette().color(QPalette::Window), QColor(0x2C, 0x2C, 0x2C));
    EXPECT_FALSE(inPanel->property("skinName").isValid());
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0xBF, 0xBF, 0xBF));
    EXPECT_EQ(slanted->property("tabStyle").toString(), QStringLiteral("Slanted"));
    EXPECT_EQ(tabs->property("tabStyle").toString(), QStringLiteral("Skin"));
    EXPECT_FALSE(covers->property("skinName").isValid());
    EXPECT_EQ(list->property("skinName").toString(), QStringLiteral("KVXDark"));
    EXPECT_EQ(list->property("gridLineColor").value<QColor>(), QColor(0x52, 0x4F, 0x4F));
    EXPECT_FALSE(button->property("nativeStyle").toBool());

    // Skinning the same form again shows that the system look undoes the dark one: the button
    // returns to native style with an empty skin name, and the form's style sheet is emptied.
    UseSkin(kSkinSystem);
    TAppSkins::ApplySkin(&form);
    EXPECT_EQ(tabs->property("tabStyle").toString(), QStringLiteral("UltraFlat"));
    EXPECT_EQ(slanted->property("tabStyle").toString(), QStringLiteral("Slanted"));
    EXPECT_TRUE(button->property("nativeStyle").toBool());
    EXPECT_EQ(button->property("skinName").toString(), QString());
    EXPECT_TRUE(form.styleSheet().isEmpty());
}

TEST_F(AppSkinsTest, WindowsTakeTheLookWhenShownButTheSplashDoesNot)
{
    UseSkin(kSkinDark);
    // Has to come before the show() calls, since the look is put on a window as it is shown.
    TAppSkins::InstallSkinController();
    QWidget dialog;
    QWidget splash;
    // The splash is recognised by its object name and must stay without a skinType property, both
    // when shown and after ReapplySkin.
    splash.setObjectName(QStringLiteral("fmSplash"));
    dialog.show();
    splash.show();
    EXPECT_EQ(dialog.property("skinType"), QVariant(kSkinDark));
    EXPECT_EQ(dialog.palette().color(QPalette::Window), QColor(0x1F, 0x1F, 0x1F));
    EXPECT_FALSE(splash.property("skinType").isValid());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0x1F, 0x1F, 0x1F));

    UseSkin(kSkinLight);
    // The dialog is already visible, so no show event will bring the new look; it has to be
    // applied explicitly.
    TAppSkins::ReapplySkin();
    EXPECT_EQ(dialog.property("skinType"), QVariant(kSkinLight));
    EXPECT_EQ(dialog.palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_FALSE(splash.property("skinType").isValid());
}

TEST_F(AppSkinsTest, SelectedRowsAreReadableInEveryLook)
{
    TAppSkins::InstallSkinController();
    for (const int look : {kSkinDark, kSkinLight, kSkinSystem}) {
        SCOPED_TRACE(look);
        UseSkin(look);
        TAppSkins::ReapplySkin();
        // Contrast is tested at three levels: the colours as computed, the palette built from
        // them, and further down the pixels drawn.
        EXPECT_GE(TAppSkins::ContrastRatio(TAppSkins::SelectedTextColor(look), TAppSkins::SelectedRowColor(look)),
                  TAppSkins::kReadableContrast);
        const QPalette palette = TAppSkins::SkinPalette(look);
        // Inactive counts as well, because a list in a window without focus draws its selection
        // from that group.
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            EXPECT_GE(TAppSkins::ContrastRatio(palette.color(group, QPalette::HighlightedText),
                                               palette.color(group, QPalette::Highlight)),
                      TAppSkins::kReadableContrast)
                << "colour group " << group;

        // As drawn: the style sheet of the look decides over the palette.
        QWidget form;
        auto* view = new QTreeView(&form);
        view->setObjectName(QStringLiteral("tlMain"));
        // Declared after the form, so it is destroyed before the view; Qt's item views let go of a
        // model that is destroyed.
        QStandardItemModel model;
        for (const char* text : {"Invincible Universe", "Mighty Guardian Annual"})
            model.appendRow(new QStandardItem(QString::fromLatin1(text)));
        view->setModel(&model);
        (new QVBoxLayout(&form))->addWidget(view);
        form.resize(320, 200);
        form.show();
        const QModelIndex first = model.index(0, 0);
        // Row 0 is selected and row 1 is not, so one drawing yields both kinds of row for
        // comparison.
        view->selectionModel()->select(first, QItemSelectionModel::Select);
        EXPECT_GE(ik::test::DrawnRowContrast(view, first), TAppSkins::kReadableContrast) << "selected row";
        EXPECT_GE(ik::test::DrawnRowContrast(view, model.index(1, 0)), TAppSkins::kReadableContrast) << "plain row";
    }
    // The look also reaches the application palette, so the system look is put back for tests that
    // follow.
    UseSkin(kSkinSystem);
    TAppSkins::ReapplySkin();
}

class SkinIconsTest : public AppSkinsTest {
protected:
    // Writes a strip of 16 by 16 images side by side and returns its path. The centre pixel of
    // image i is (200, 10 * i, 0), which tells the images apart: image 2 has its mark at x = 40
    // with a green value of 20. With valid set to false the image count is ignored.
    QString Strip(const char* name, int images, bool valid = true)
    {
        const QString path = mDir.filePath(QString::fromLatin1(name));
        if (!valid) {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            // Begins with the PNG signature, so the file is recognised as a picture but fails to
            // decode.
            file.write("\x89PNG\r\n\x1a\n this is no picture");
            return path;
        }
        // RGB32 carries no alpha, so any transparency found after loading must come from masking
        // the background colour.
        QImage strip(16 * images, 16, QImage::Format_RGB32);
        strip.fill(QColor(0x12, 0x12, 0x12));
        for (int i = 0; i < images; ++i)
            strip.setPixel(i * 16 + 8, 8, qRgb(200, 10 * i, 0));
        EXPECT_TRUE(strip.save(path, "PNG"));
        return path;
    }

    QTemporaryDir mDir;
};

TEST_F(SkinIconsTest, StripsAreCutIntoImagesWithTheMaskColourClear)
{
    TImageList list;
    ASSERT_TRUE(TAppSkins::ReloadToolBarIcons(Strip("tools-lightskin.png", 3), list));
    ASSERT_EQ(list.images.size(), 3);
    // The strip is 48 pixels wide, giving three images. Index 1 must show its own mark with green
    // 10, and its corner, which has the fill colour, must be clear.
    const QImage second = list.images.at(1).toImage();
    EXPECT_EQ(qAlpha(second.pixel(0, 0)), 0);
    EXPECT_EQ(second.pixel(8, 8), qRgb(200, 10, 0));
}

TEST_F(SkinIconsTest, AStripThatCannotBeReadKeepsTheOldIcons)
{
    UseSkin(kSkinDark);
    TImageList list;
    ASSERT_TRUE(TAppSkins::ReloadToolBarIcons(Strip("old.png", 2), list));

    // SetSkinIcons receives the base path "tools" and adds the suffix of the look, so under the
    // dark skin it meets this undecodable file.
    Strip("tools-darkskin.png", 0, false);
    EXPECT_FALSE(TAppSkins::SetSkinIcons(mDir.filePath(QStringLiteral("tools")), list, nullptr));
    EXPECT_EQ(list.images.size(), 2);

    // A missing strip of the look: false, the list unchanged.
    Strip("other-lightskin.png", 4);
    // The look is still dark and just the light strip exists: there is no falling back to the
    // other look's file.
    EXPECT_FALSE(TAppSkins::SetSkinIcons(mDir.filePath(QStringLiteral("other")), list, nullptr));
    EXPECT_EQ(list.images.size(), 2);
    UseSkin(kSkinSystem);
    EXPECT_TRUE(TAppSkins::SetSkinIcons(mDir.filePath(QStringLiteral("other")), list, nullptr));
    // Four and not six: a successful load replaces the two old images instead of adding to them.
    EXPECT_EQ(list.images.size(), 4);

    QPixmap bitmap(5, 5);
    // A file that exists but cannot be decoded still returns true and leaves the bitmap at 5 by 5;
    // a missing file is what returns false.
    EXPECT_TRUE(TAppSkins::LoadImageIntoBitmap(Strip("broken.png", 0, false), bitmap));
    EXPECT_EQ(bitmap.size(), QSize(5, 5));
    EXPECT_FALSE(TAppSkins::LoadImageIntoBitmap(mDir.filePath(QStringLiteral("missing.png")), bitmap));
}

} // namespace
