#pragma once
// The program's three looks: dark, light and the system's own. The skin
// manager answers which look is in force (the setting "Skin Type": 0 dark,
// 1 light, 2 system), gives every screen the colours of the look, applies
// the look to whole windows (a palette and a style sheet, then the settings
// per kind of control) and loads the look's image assets, named
// "<base>-darkskin.png" in the dark look and "<base>-lightskin.png" in the
// two others. User-interface thread only.
#include <QColor>
#include <QList>
#include <QPixmap>
#include <QString>

class QAbstractButton;
class QAbstractSpinBox;
class QLabel;
class QObject;
class QPalette;
class QSlider;
class QWidget;

inline constexpr int kSkinDark = 0;
inline constexpr int kSkinLight = 1;
inline constexpr int kSkinSystem = 2;

// The look's colours, one row of the palette table each.
enum class TSkinColor {
    Skin, Panel, Editor, Border, Splitter, GridLine, Text, DisabledText, GridListText, MainListText, Link,
    Selection, ListFocused, ListSelected, ClearField, BatchEditDisabled, BatchEditDisabledBorder,
    BatchEditEnabled, BatchEditEnabledBorder, BatchEditEmpty, BatchEditEmptyBorder
};

// The images of one list, cut from a strip of images side by side.
struct TImageList {
    int width = 16;
    int height = 16;
    QList<QPixmap> images;
};

class TAppSkins {
public:
    TAppSkins() = delete;

    // The fixed colours.
    static QColor AccentColor() { return QColor(0x0A, 0x70, 0x96); }

    // Read from the settings on every call; the system look without settings.
    static int GetSkinType();
    // "KVXDark", "KVXLight", or empty for the system look.
    static QString GetSkinName();
    static QString SkinNameOf(int skinType);

    // A colour of the palette table in a given look; "button face" is the
    // system palette's button colour.
    static QColor SkinColor(TSkinColor which, int skinType);

    // The colours of the current look.
    static QColor GetSkinColor() { return SkinColor(TSkinColor::Skin, GetSkinType()); }
    static QColor GetPanelColor() { return SkinColor(TSkinColor::Panel, GetSkinType()); }
    static QColor GetEditorColor() { return SkinColor(TSkinColor::Editor, GetSkinType()); }
    static QColor GetBorderColor() { return SkinColor(TSkinColor::Border, GetSkinType()); }
    static QColor GetSplitterColor() { return SkinColor(TSkinColor::Splitter, GetSkinType()); }
    static QColor GetGridLineColor() { return SkinColor(TSkinColor::GridLine, GetSkinType()); }
    static QColor GetTextColor() { return SkinColor(TSkinColor::Text, GetSkinType()); }
    static QColor GetDisabledTextColor() { return SkinColor(TSkinColor::DisabledText, GetSkinType()); }
    static QColor GetGridListTextColor() { return SkinColor(TSkinColor::GridListText, GetSkinType()); }
    static QColor GetMainListTextColor() { return SkinColor(TSkinColor::MainListText, GetSkinType()); }
    static QColor GetLinkColor() { return SkinColor(TSkinColor::Link, GetSkinType()); }
    static QColor GetSelectionColor() { return SkinColor(TSkinColor::Selection, GetSkinType()); }
    static QColor GetListFocusedColor() { return SkinColor(TSkinColor::ListFocused, GetSkinType()); }
    static QColor GetListSelectedColor() { return SkinColor(TSkinColor::ListSelected, GetSkinType()); }
    static QColor GetClearFieldColor() { return SkinColor(TSkinColor::ClearField, GetSkinType()); }
    static QColor GetBatchEditDisabledColor() { return SkinColor(TSkinColor::BatchEditDisabled, GetSkinType()); }
    static QColor GetBatchEditDisabledBorderColor() { return SkinColor(TSkinColor::BatchEditDisabledBorder, GetSkinType()); }
    static QColor GetBatchEditEnabledColor() { return SkinColor(TSkinColor::BatchEditEnabled, GetSkinType()); }
    static QColor GetBatchEditEnabledBorderColor() { return SkinColor(TSkinColor::BatchEditEnabledBorder, GetSkinType()); }
    static QColor GetBatchEditEmptyColor() { return SkinColor(TSkinColor::BatchEditEmpty, GetSkinType()); }
    static QColor GetBatchEditEmptyBorderColor() { return SkinColor(TSkinColor::BatchEditEmptyBorder, GetSkinType()); }

    // Collection-status colours, the same in every look.
    static QColor GetInCollectionColor() { return QColor(0x51, 0xA3, 0xC8); }
    static QColor GetDisabledInCollectionColor() { return QColor(0x34, 0x83, 0xA5); }
    static QColor GetWantedColor() { return QColor(0xF2, 0x9F, 0x39); }
    static QColor GetDisabledWantedColor() { return QColor(0xDD, 0x81, 0x0F); }
    static QColor GetForSaleColor() { return QColor(0x41, 0x72, 0x31); }
    static QColor GetDisabledForSaleColor() { return QColor(0x28, 0x46, 0x1E); }
    static QColor GetOnOrderColor() { return QColor(0x2C, 0x61, 0x7C); }
    static QColor GetDisabledOnOrderColor() { return QColor(0x1C, 0x3C, 0x4D); }
    static QColor GetSoldColor() { return QColor(0x9A, 0x3A, 0x36); }
    static QColor GetDisabledSoldColor() { return QColor(0x6B, 0x28, 0x25); }
    static QColor GetNotInCollectionColor() { return QColor(0xA8, 0xA8, 0xA8); }
    static QColor GetDisabledNotInCollectionColor() { return QColor(0x88, 0x88, 0x88); }

    // Selected rows of lists and trees: white text on the look's selection
    // colour. The system look keeps the style's colours, its selection
    // darkened (or lightened) as far as its text needs to stay readable.
    static QColor SelectedRowColor(int skinType);
    static QColor SelectedTextColor(int skinType);
    // The contrast of two colours by their relative luminance, 1 to 21;
    // text needs at least kReadableContrast against its background.
    static double ContrastRatio(const QColor& a, const QColor& b);
    static constexpr double kReadableContrast = 4.5;

    // The whole-window palette and style sheet of a look (the system look:
    // the style's standard palette, its selection kept readable, and no
    // style sheet).
    static QPalette SkinPalette(int skinType);
    static QString SkinStyleSheet(int skinType);

    // Gives a window the current look: palette, style sheet, then SetSkin2
    // on everything it owns. Windows call it when they are created.
    static void ApplySkin(QWidget* form);

    // The skin controller: the application's palette and style sheet follow
    // the look, and every window but the splash window takes the look when
    // it is first shown (or shown again after the look changed). Called once
    // at start-up.
    static void InstallSkinController();
    // After a change of "Skin Type": the application and every open window.
    static void ReapplySkin();

    // Applies the look to everything pComponent owns, depth first, in
    // ownership order; a sliding panel's own components are not visited.
    static void SetSkin2(QObject* pComponent, bool pSwitchOn, const QString& pSkinName);
    // Styles one component by its kind. Each styled control carries the
    // properties "skinName" and "nativeStyle" as the look left them.
    static void SetComponentSkin(QObject* pComponent, bool pSwitchOn, const QString& pSkinName);

    // The slider's track and completed part in the look's colours; the star
    // control gets the look's star pictures as the properties "starOn" and
    // "starOff" (and "darkStars").
    static void SetRatingSliderSkin(QSlider* pRatingSlider, QWidget* tbRatingStars);
    static void SetSpinEditorSkin(QAbstractSpinBox* pSpinEditor);
    static void SetButtonColors(const QColor& pNormalColor, const QColor& pDisabledColor, const QColor& pTextColor,
                                const QColor& pDisabledTextColor, QAbstractButton* pButton);

    // "<base>-darkskin.png" in the dark look, "<base>-lightskin.png" otherwise.
    static QString SkinAssetName(const QString& baseName);
    static QString SkinAssetName(const QString& baseName, int skinType);
    // The program's folders of skin assets, each ending with "/".
    static QString IconsFolder();
    static QString AssetsFolder();

    // Reloads the list from the look's strip of base pFileName; false and
    // the list unchanged when the strip is missing. The bar host's toolbars
    // are repainted in either case (pBarManager may be null).
    static bool SetSkinIcons(const QString& pFileName, TImageList& pImageList, QWidget* pBarManager);
    // Fills the list from one PNG strip; the colour #121212 is transparent.
    // A strip that cannot be decoded leaves the list as it was: false.
    static bool ReloadToolBarIcons(const QString& pFileName, TImageList& pImageList);
    static void RepaintBarmanager(QWidget* pBarManager);
    static bool ReloadButtonIcon(const QString& pFileName, QAbstractButton* pButton);
    // True when the file existed; a file that cannot be decoded leaves the
    // target as it was (logged).
    static bool LoadImageIntoBitmap(const QString& pFilePath, QPixmap& pBitmap);
    static bool LoadImageIntoGlyph(const QString& pFilePath, QAbstractButton* pGlyph);
    static void LoadTMSPicture(QLabel* pPicture, const QString& pFileName);
    static bool LoadImage(const QString& pFilePath, QLabel* pImage);
};
