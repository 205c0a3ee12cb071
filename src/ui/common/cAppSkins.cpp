/*
 * Gives the application, its windows and their controls one of three looks, dark, light or system,
 * as the preferences say. A colour table feeds a palette and a style sheet, which go to the
 * application and to each window; a recursive walk then sets colours and marks on the child
 * controls by their type. An event filter does this when a window is shown, and ReapplySkin
 * repeats it after a change of look. The rest loads icons and pictures, with the system look
 * sharing the light files. The look is read from the preferences when needed, so it must be
 * changed there before reapplying.
 */
#include "ui/common/cAppSkins.h"

#include "ui/common/DialogUtils.h"

#include "global/dGlobalBase.h"
#include "services/DpiUtils.h"
#include "services/FileUtils.h"
#include "services/Logger.h"
#include "services/cVellorPrefs.h"
#include "ui/common/cSlidePanel.h"
#include "ui/common/cSizePanel.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>

#include <cmath>

namespace {

// Marks the system's button face in the table.
const QColor kButtonFace;

// One colour per look. An invalid colour in any column means the system's button face, which
// SkinColor fills in at the time of the call.
struct TPaletteRow {
    QColor dark, light, system;
};

QColor Rgb(unsigned value)
{
    // Expects 0xRRGGBB: 0x2BB1E1 gives red 0x2B, green 0xB1 and blue 0xE1. Bits above these are
    // ignored and the colour is opaque.
    return QColor::fromRgb((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

const TPaletteRow& PaletteRow(TSkinColor which)
{
    // The enumerator's value is the row number, without a range check. A new TSkinColor needs its
    // row at the same position, or every later colour shifts by one.
    static const TPaletteRow rows[] = {
        {Rgb(0x1F1F1F), Rgb(0xFFFFFF), kButtonFace},     // Skin
        {Rgb(0x2C2C2C), Rgb(0xFFFFFF), kButtonFace},     // Panel
        {Rgb(0x414141), Rgb(0xFFFFFF), Rgb(0xFFFFFF)},   // Editor
        {Rgb(0x000000), kButtonFace, kButtonFace},       // Border
        {Rgb(0x5C5C5C), Rgb(0xDDDDDD), kButtonFace},     // Splitter
        {Rgb(0x524F4F), Rgb(0xD0D0D0), Rgb(0xD0D0D0)},   // GridLine
        {Rgb(0xBFBFBF), Rgb(0x000000), Rgb(0x000000)},   // Text
        {Rgb(0x7E7E7E), Rgb(0x8A8A8A), Rgb(0x8A8A8A)},   // DisabledText
        {Rgb(0x9D9D9D), Rgb(0x4E4B4B), Rgb(0x4E4B4B)},   // GridListText
        {Rgb(0xFFFFFF), Rgb(0x000000), Rgb(0x000000)},   // MainListText
        {Rgb(0x2BB1E1), Rgb(0x036A90), Rgb(0x036A90)},   // Link
        {Rgb(0x2F2F2F), Rgb(0xF1F1F1), Rgb(0xF1F1F1)},   // Selection
        {Rgb(0x5A5A5A), Rgb(0xFFFFFF), Rgb(0xFFFFFF)},   // ListFocused
        {Rgb(0x505050), Rgb(0xFFFFFF), Rgb(0xFFFFFF)},   // ListSelected
        {Rgb(0x808080), Rgb(0x808080), Rgb(0x808080)},   // ClearField
        {Rgb(0x2C2C2C), Rgb(0xEBEBEB), Rgb(0xEBEBEB)},   // BatchEditDisabled
        {Rgb(0x1D1D1D), Rgb(0xB8B8B8), Rgb(0xB8B8B8)},   // BatchEditDisabledBorder
        {Rgb(0x414141), Rgb(0xFFFFFF), Rgb(0xFFFFFF)},   // BatchEditEnabled
        {Rgb(0x292929), Rgb(0xB8B8B8), Rgb(0xB8B8B8)},   // BatchEditEnabledBorder
        {Rgb(0x997270), Rgb(0xF7DDDB), Rgb(0xF7DDDB)},   // BatchEditEmpty
        {Rgb(0x9A5B58), Rgb(0xE6B4B2), Rgb(0xE6B4B2)},   // BatchEditEmptyBorder
    };
    return rows[static_cast<int>(which)];
}

QColor SystemButtonFace()
{
    // Asks the style, not the application's palette: ApplyToApplication overwrites the latter, so
    // it may hold the colours of another look.
    if (QApplication::instance())
        return QApplication::style()->standardPalette().color(QPalette::Button);
    return Rgb(0xF0F0F0);
}

// One channel of sRGB as linear light.
double LinearChannel(double value)
{
    // The curve is straight near black and a power above it, which keeps 0 at 0 and 1 at 1. A
    // middle value of 0.5 comes out at about 0.21.
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double RelativeLuminance(const QColor& color)
{
    // The weights add up to 1, so black gives 0 and white 1. Green counts most because the eye is
    // most sensitive to it.
    return 0.2126 * LinearChannel(color.redF()) + 0.7152 * LinearChannel(color.greenF())
           + 0.0722 * LinearChannel(color.blueF());
}

// The background moved away from the text's luminance until the text reads on it.
QColor ReadableBehind(QColor background, const QColor& text)
{
    // The direction is fixed once, from the starting colours: light text gets a darker background,
    // dark or equally bright text a lighter one.
    const bool darken = RelativeLuminance(text) > RelativeLuminance(background);
    // Each step changes the colour's brightness by a factor of 1.08. The limit of 40 steps ends
    // the loop for colours that cannot reach the contrast, so the result is the best effort and
    // not a guarantee.
    for (int step = 0; step < 40 && TAppSkins::ContrastRatio(background, text) < TAppSkins::kReadableContrast; ++step)
        background = darken ? background.darker(108) : background.lighter(108);
    return background;
}

QColor StandardPaletteColor(QPalette::ColorGroup group, QPalette::ColorRole role)
{
    // The style exists only with an application object; without one, the group is ignored and any
    // role but Highlight gives white.
    if (QApplication::instance())
        return QApplication::style()->standardPalette().color(group, role);
    return role == QPalette::Highlight ? Rgb(0x308CC6) : Rgb(0xFFFFFF); // no application: a plain blue and white
}

// The system look's selection colour of a colour group, kept readable.
QColor SystemSelection(QPalette::ColorGroup group)
{
    // Only the background is adjusted; the highlighted text keeps the system's colour, so callers
    // can pair this result with the unchanged HighlightedText.
    return ReadableBehind(StandardPaletteColor(group, QPalette::Highlight),
                          StandardPaletteColor(group, QPalette::HighlightedText));
}

void Trace(const QString& text)
{
    LogMessage(text, false, kLogTrace, CurrentLogLevel());
}

QString Css(const QColor& color)
{
    // Gives the "#RRGGBB" form that style sheets understand, for example "#1F1F1F". Transparency
    // is dropped.
    return color.name(QColor::HexRgb).toUpper();
}

void SetRole(QWidget* widget, QPalette::ColorRole role, const QColor& color)
{
    // Starts from the widget's current palette so that roles set earlier survive. Without a colour
    // group, setColor changes the active, inactive and disabled state alike.
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}

void MarkSkinned(QObject* component, const QString& skinName, bool nativeStyle)
{
    // Only records the look in dynamic properties of the object; nothing is drawn or restyled
    // here.
    component->setProperty("skinName", skinName);
    component->setProperty("nativeStyle", nativeStyle);
}

bool KeepsOwnBackground(const QObject* component)
{
    // Goes by object name, so renaming one of these controls in its form would let the skin pass
    // recolour it.
    const QString name = component->objectName();
    return name == QLatin1String("ivPreviewFull") || name == QLatin1String("ivLoadingThumb")
           || name == QLatin1String("tnCoverFlow") || name == QLatin1String("tnCovers");
}

// The two halves of a glyph strip (normal and disabled): the first one, cached
// as a file so a style sheet can name it.
QString FirstGlyphFile(const QString& stripFile)
{
    // Returns the path of the cached picture, or an empty string when any step fails.
    // LoadImageIntoBitmap also returns true for a file it cannot decode, hence the extra test for
    // a null pixmap.
    QPixmap strip;
    if (!TAppSkins::LoadImageIntoBitmap(stripFile, strip) || strip.isNull())
        return {};
    const QString privateFolder = PrivateTempFolder();
    if (privateFolder.isEmpty())
        return {};
    // The name is appended directly, so the private folder has to end with a separator.
    const QString folder = privateFolder + QStringLiteral("skin-glyphs/");
    QDir().mkpath(folder);
    const QString target = folder + QFileInfo(stripFile).fileName();
    // A strip of 32 x 16 pixels yields the left 16 x 16. The target keeps the strip's file name,
    // which already differs between looks, so the dark and light glyphs do not overwrite each
    // other.
    if (!strip.copy(0, 0, strip.width() / 2, strip.height()).save(target, "PNG"))
        return {};
    return target;
}

} // namespace

int TAppSkins::GetSkinType()
{
    // Before the preferences exist, the system look applies.
    return Prefs ? Prefs->SkinType() : kSkinSystem;
}

QString TAppSkins::SkinNameOf(int skinType)
{
    // The system look and any unknown type have no skin name; the empty string stands for "no
    // skin" in the marks set on controls.
    switch (skinType) {
    case kSkinDark:
        return QStringLiteral("KVXDark");
    case kSkinLight:
        return QStringLiteral("KVXLight");
    default:
        return {};
    }
}

QString TAppSkins::GetSkinName()
{
    return SkinNameOf(GetSkinType());
}

QColor TAppSkins::SkinColor(TSkinColor which, int skinType)
{
    const TPaletteRow& row = PaletteRow(which);
    // Any type other than dark or light reads the system column. The button face is looked up on
    // each call and not stored in the table, so it follows a change of the system's style.
    const QColor& color = skinType == kSkinDark ? row.dark : skinType == kSkinLight ? row.light : row.system;
    return color.isValid() ? color : SystemButtonFace();
}

double TAppSkins::ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    // The order of the two colours does not matter. Equal colours give 1 and black on white gives
    // 1.05 / 0.05 = 21, the highest possible value; the 0.05 also keeps the division from failing
    // on black.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor TAppSkins::SelectedRowColor(int skinType)
{
    // Must stay in step with SelectedTextColor: the palette and the style sheet both draw the one
    // on top of the other.
    switch (skinType) {
    case kSkinDark:
        return SkinColor(TSkinColor::ListSelected, skinType);
    case kSkinLight:
        // The light look's list colours are all white: the accent marks the row.
        return AccentColor();
    default:
        return SystemSelection(QPalette::Active);
    }
}

QColor TAppSkins::SelectedTextColor(int skinType)
{
    // White fits both the dark grey and the accent used as row colours. The system look takes its
    // own text colour, against which SystemSelection has tuned the background.
    if (skinType == kSkinDark || skinType == kSkinLight)
        return QColor(Qt::white);
    return StandardPaletteColor(QPalette::Active, QPalette::HighlightedText);
}

QPalette TAppSkins::SkinPalette(int skinType)
{
    // The system look keeps the style's own palette and changes just the selection background for
    // active and inactive windows; the disabled group stays as it is. This path needs a running
    // application, since it asks for its style.
    if (skinType != kSkinDark && skinType != kSkinLight) {
        QPalette palette = QApplication::style()->standardPalette();
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            palette.setColor(group, QPalette::Highlight, SystemSelection(group));
        return palette;
    }
    const auto c = [skinType](TSkinColor which) { return SkinColor(which, skinType); };
    QPalette palette;
    palette.setColor(QPalette::Window, c(TSkinColor::Skin));
    palette.setColor(QPalette::WindowText, c(TSkinColor::Text));
    palette.setColor(QPalette::Base, c(TSkinColor::Editor));
    palette.setColor(QPalette::AlternateBase, c(TSkinColor::Selection));
    palette.setColor(QPalette::Text, c(TSkinColor::Text));
    palette.setColor(QPalette::Button, c(TSkinColor::Panel));
    palette.setColor(QPalette::ButtonText, c(TSkinColor::Text));
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, c(TSkinColor::Panel));
    palette.setColor(QPalette::ToolTipText, c(TSkinColor::Text));
    palette.setColor(QPalette::PlaceholderText, c(TSkinColor::DisabledText));
    palette.setColor(QPalette::Link, c(TSkinColor::Link));
    palette.setColor(QPalette::LinkVisited, c(TSkinColor::Link));
    // Taken from the same two functions as the selection colours in SkinStyleSheet, so views drawn
    // from the palette and views drawn from the sheet show the same selection.
    palette.setColor(QPalette::Highlight, SelectedRowColor(skinType));
    palette.setColor(QPalette::HighlightedText, SelectedTextColor(skinType));
    palette.setColor(QPalette::Light, c(TSkinColor::Splitter));
    palette.setColor(QPalette::Midlight, c(TSkinColor::Splitter));
    palette.setColor(QPalette::Mid, c(TSkinColor::GridLine));
    palette.setColor(QPalette::Dark, c(TSkinColor::Border));
    palette.setColor(QPalette::Shadow, c(TSkinColor::Border));
    // Has to follow the general calls above: those write all colour groups at once and would
    // replace the disabled colours again.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, c(TSkinColor::DisabledText));
    palette.setColor(QPalette::Disabled, QPalette::Base, c(TSkinColor::BatchEditDisabled));
    return palette;
}

QString TAppSkins::SkinStyleSheet(int skinType)
{
    // An empty sheet removes one set earlier, which is how a switch back to the system look
    // restores the native drawing.
    if (skinType != kSkinDark && skinType != kSkinLight)
        return {};
    // Colours are put in as text when the sheet is built. A sheet already set does not follow a
    // later change of look or accent; it has to be built and set again.
    const auto c = [skinType](TSkinColor which) { return Css(SkinColor(which, skinType)); };
    QString css;
    css += QStringLiteral("QLineEdit, QAbstractSpinBox, QComboBox, QPlainTextEdit, QTextEdit { background: %1; "
                          "color: %2; border: 1px solid %3; }\n")
               .arg(c(TSkinColor::Editor), c(TSkinColor::Text), c(TSkinColor::Border));
    // Adds only the text colour; background and border of a disabled editor still come from the
    // rule above.
    css += QStringLiteral("QLineEdit:disabled, QAbstractSpinBox:disabled, QComboBox:disabled { color: %1; }\n")
               .arg(c(TSkinColor::DisabledText));
    css += QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; padding: 3px 12px; "
                          "min-height: 17px; }\n")
               .arg(c(TSkinColor::Panel), c(TSkinColor::Text), c(TSkinColor::Splitter));
    // Hovering changes only the border and pressing only the background, so a button's size stays
    // the same in each state.
    css += QStringLiteral("QPushButton:hover { border-color: %1; }\nQPushButton:pressed { background: %2; }\n")
               .arg(Css(AccentColor()), c(TSkinColor::ListSelected));
    css += QStringLiteral("QPushButton:disabled { color: %1; }\nQPushButton:default { border-color: %2; }\n")
               .arg(c(TSkinColor::DisabledText), Css(AccentColor()));
    // The view's background is the Skin colour here, although the palette's Base is the Editor
    // colour; where both apply, the style sheet wins.
    css += QStringLiteral("QAbstractItemView { background: %1; color: %2; gridline-color: %3; "
                          "selection-background-color: %4; selection-color: %5; }\n")
               .arg(c(TSkinColor::Skin), c(TSkinColor::MainListText), c(TSkinColor::GridLine),
                    Css(SelectedRowColor(skinType)), Css(SelectedTextColor(skinType)));
    css += QStringLiteral("QHeaderView::section { background: %1; color: %2; border: 0; "
                          "border-right: 1px solid %3; padding: 2px; }\n")
               .arg(c(TSkinColor::Panel), c(TSkinColor::Text), c(TSkinColor::GridLine));
    css += QStringLiteral("QSplitter::handle { background: %1; }\n").arg(c(TSkinColor::Splitter));
    css += QStringLiteral("QStatusBar, QToolBar, QMenuBar { background: %1; color: %2; }\n")
               .arg(c(TSkinColor::Panel), c(TSkinColor::Text));
    css += QStringLiteral("QTabBar::tab { background: %1; color: %2; padding: 4px 10px; }\n"
                          "QTabBar::tab:selected { background: %3; }\n")
               .arg(c(TSkinColor::Skin), c(TSkinColor::Text), c(TSkinColor::Panel));
    css += QStringLiteral("QToolTip { background: %1; color: %2; border: 1px solid %3; }\n")
               .arg(c(TSkinColor::Panel), c(TSkinColor::Text), c(TSkinColor::Border));
    return css;
}

void TAppSkins::ApplySkin(QWidget* form)
{
    if (!form)
        return;
    // Read once, so the palette, the sheet and the recorded type agree with each other.
    const int skinType = GetSkinType();
    form->setPalette(SkinPalette(skinType));
    form->setStyleSheet(SkinStyleSheet(skinType));
    // The show filter compares this property with the current look and skips the window while they
    // match. Without it, the whole window would be styled again each time it is shown.
    form->setProperty("skinType", skinType);
    const bool switchOn = skinType != kSkinSystem;
    // Comes after the window's own palette and sheet, and walks through its children only; the
    // window itself gets no marks.
    SetSkin2(form, switchOn, switchOn ? SkinNameOf(skinType) : QString());
}

namespace {

bool TakesSkin(const QWidget* window)
{
    // Only top-level widgets qualify. Menus and tool tips are windows too but appear often and
    // briefly; they take their look from the application's palette and sheet. QTipLabel is a
    // private Qt class, so it can be tested only by its name.
    return window->isWindow() && window->objectName() != QLatin1String("fmSplash")
           && !window->inherits("QMenu") && !window->inherits("QTipLabel");
}

// Skins windows as they are shown, as the look's form event would.
class TSkinController final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter sits on the application and sees every object's events, so the cheap test of
        // the type comes first. It runs before the window handles the event itself, so the look is
        // in place by then.
        if (event->type() == QEvent::Show) {
            auto* window = qobject_cast<QWidget*>(watched);
            // A window never styled has no such property; the invalid value differs from any type,
            // so its first showing applies the look. A window styled under another look is caught
            // the same way.
            if (window && TakesSkin(window)
                && window->property("skinType") != QVariant(TAppSkins::GetSkinType()))
                TAppSkins::ApplySkin(window);
        }
        // The base class returns false, which lets the event go on to the window; returning true
        // would swallow it.
        return QObject::eventFilter(watched, event);
    }
};

void ApplyToApplication()
{
    // Reaches what ApplySkin does not visit, such as menus and tool tips. For the system look the
    // empty sheet clears the former one.
    const int skinType = TAppSkins::GetSkinType();
    QApplication::setPalette(TAppSkins::SkinPalette(skinType));
    qApp->setStyleSheet(TAppSkins::SkinStyleSheet(skinType));
}

} // namespace

void TAppSkins::InstallSkinController()
{
    // The controller belongs to the application and dies with it; the QPointer then turns null, so
    // it never dangles. While it is set, further calls do nothing and a second filter is never
    // installed.
    static QPointer<TSkinController> controller;
    if (!qApp || controller)
        return;
    // Done before the filter is installed, so windows shown later start from the application's
    // palette and sheet.
    ApplyToApplication();
    controller = new TSkinController(qApp);
    qApp->installEventFilter(controller);
}

void TAppSkins::ReapplySkin()
{
    if (!qApp)
        return;
    ApplyToApplication();
    // Includes hidden windows, which are thus ready before they are next shown. Unlike the show
    // filter, this styles a window even if its recorded type already matches.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (TakesSkin(window))
            ApplySkin(window);
}

void TAppSkins::SetSkin2(QObject* pComponent, bool pSwitchOn, const QString& pSkinName)
{
    // The panel is styled by its owner's pass; what it owns keeps its own look.
    if (!pComponent || qobject_cast<TSlidePanel*>(pComponent))
        return;
    // Each child is styled before its own children. A slide panel still gets its colours from
    // SetComponentSkin as a child, but the recursion stops at it, so its contents are left alone.
    const QObjectList children = pComponent->children();
    for (QObject* child : children) {
        SetComponentSkin(child, pSwitchOn, pSkinName);
        SetSkin2(child, pSwitchOn, pSkinName);
    }
}

void TAppSkins::SetComponentSkin(QObject* pComponent, bool pSwitchOn, const QString& pSkinName)
{
    // Layouts, actions and other objects that are not widgets drop out here; SetSkin2 still walks
    // through their children.
    auto* widget = qobject_cast<QWidget*>(pComponent);
    if (!widget)
        return;
    // The colours follow the preferences, while pSwitchOn and pSkinName decide only the marks. A
    // caller passing values of its own must keep them in line with the current look.
    const int skinType = GetSkinType();
    const auto c = [skinType](TSkinColor which) { return SkinColor(which, skinType); };
    const QColor window = c(TSkinColor::Skin);
    const QColor text = c(TSkinColor::Text);
    const QColor panel = c(TSkinColor::Panel);

    // The first matching branch wins, so the order matters: named exceptions come first, and
    // special types stand before the general frame test at the end.
    if (KeepsOwnBackground(widget)) {
        // Picture views keep the background they were designed with.
    } else if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
        // Bars designed with slanted tabs keep that style and are marked as native; any other bar
        // has its tabStyle overwritten with the one for the look.
        if (tabs->property("tabStyle").toString() == QLatin1String("Slanted")) {
            SetRole(tabs, QPalette::ButtonText, text);
            MarkSkinned(tabs, QString(), true);
        } else {
            tabs->setProperty("tabStyle", pSwitchOn ? QStringLiteral("Skin") : QStringLiteral("UltraFlat"));
            MarkSkinned(tabs, pSkinName, false);
        }
        SetRole(tabs, QPalette::Window, window);
    } else if (qobject_cast<QTabWidget*>(widget)) {
        // Page controls keep their own settings.
    } else if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
        // The grid colour is left as a property for whatever draws the lines; the colour of the
        // cells comes from the style sheet.
        view->setProperty("gridLineColor", c(TSkinColor::GridLine));
        SetRole(view, QPalette::Window, c(TSkinColor::GridLine));
        MarkSkinned(view, pSkinName, !pSwitchOn);
    } else if (qobject_cast<QToolBar*>(widget) || qobject_cast<QMenuBar*>(widget)) {
        widget->setProperty("fadeDisabledImages", !pSwitchOn);
        MarkSkinned(widget, pSwitchOn ? pSkinName : QString(), !pSwitchOn);
    } else if (qobject_cast<QPushButton*>(widget) || qobject_cast<QStatusBar*>(widget)) {
        MarkSkinned(widget, pSkinName, !pSwitchOn);
    } else if (qobject_cast<QLineEdit*>(widget)) {
        MarkSkinned(widget, pSkinName, !pSwitchOn);
    } else if (qobject_cast<QGroupBox*>(widget)) {
        MarkSkinned(widget, pSkinName, !pSwitchOn);
        // Lets the parent's background show through the box instead of a filled rectangle.
        widget->setAutoFillBackground(false);
    } else if (qobject_cast<QCheckBox*>(widget)) {
        widget->setProperty("skinName", pSkinName);
    } else if (auto* splitter = qobject_cast<QSplitter*>(widget)) {
        SetRole(splitter, QPalette::Window, c(TSkinColor::Splitter));
        splitter->setProperty("hotSpotColor", AccentColor());
    } else if (qobject_cast<TSizePanel*>(widget)) {
        SetRole(widget, QPalette::Window, c(TSkinColor::Splitter));
        widget->setProperty("hotSpotColor", AccentColor());
    } else if (qobject_cast<QComboBox*>(widget)) {
        // These colours are set for the system look too, so that a switch back from dark does not
        // leave dark editors behind.
        SetRole(widget, QPalette::Base, c(TSkinColor::Editor));
        SetRole(widget, QPalette::Text, text);
    } else if (qobject_cast<QAbstractSpinBox*>(widget)) {
        SetRole(widget, QPalette::Base, c(TSkinColor::Editor));
        SetRole(widget, QPalette::Text, text);
    } else if (qobject_cast<QProgressBar*>(widget)) {
        SetRole(widget, QPalette::Base, window);
        SetRole(widget, QPalette::Text, Qt::white);
    } else if (qobject_cast<QCalendarWidget*>(widget)) {
        SetRole(widget, QPalette::Base, window);
        SetRole(widget, QPalette::Text, text);
    } else if (qobject_cast<QLabel*>(widget)) {
        SetRole(widget, QPalette::WindowText, text);
    } else if (qobject_cast<TSlidePanel*>(widget) || widget->metaObject() == &QFrame::staticMetaObject) {
        // Panels take the panel colour and draw their own background.
        SetRole(widget, QPalette::Window, panel);
        // A plain child widget does not paint its Window colour by itself; without this flag the
        // panel colour would stay invisible. The exact comparison of meta objects leaves out frame
        // subclasses that declare their own, such as labels and splitters.
        widget->setAutoFillBackground(true);
    }
    widget->update();
}

void TAppSkins::SetRatingSliderSkin(QSlider* pRatingSlider, QWidget* tbRatingStars)
{
    // The system look uses the same track and stars as the light one.
    const bool dark = GetSkinType() == kSkinDark;
    if (pRatingSlider) {
        // The sub-page is the part up to the thumb and shows the chosen rating in the accent
        // colour. The rules cover horizontal sliders only.
        const QString track = dark ? QStringLiteral("#FFFFFF") : QStringLiteral("#B7B7B7");
        QString css = QStringLiteral("QSlider::groove:horizontal { background: %1; height: 4px; }\n"
                                     "QSlider::sub-page:horizontal { background: %2; height: 4px; }\n")
                          .arg(track, Css(AccentColor()));
        pRatingSlider->setStyleSheet(css);
        // On screens above 96 DPI the thumb loses its pictures and is drawn 14 pixels wide.
        if (GetCurrentDPI() > kDesignDPI)
            ResetTrackBarThumb(pRatingSlider);
    }
    // The star control draws the on and off stars of the look, cached by the global data module.
    if (tbRatingStars) {
        tbRatingStars->setProperty("darkStars", dark);
        // Without the global data module the star control keeps the pictures it has; just the
        // darkStars property changes.
        if (dmGlobal) {
            const QPair<QImage, QImage> stars = dmGlobal->CachedRatingStars(dark);
            tbRatingStars->setProperty("starOn", stars.first);
            tbRatingStars->setProperty("starOff", stars.second);
        }
        tbRatingStars->update();
    }
}

void TAppSkins::SetSpinEditorSkin(QAbstractSpinBox* pSpinEditor)
{
    if (!pSpinEditor)
        return;
    // Cleared before the test for the system look, so that switching back to it removes the arrows
    // of the former look.
    pSpinEditor->setStyleSheet(QString());
    const int skinType = GetSkinType();
    if (skinType == kSkinSystem)
        return;
    // Each arrow stands alone: if its strip is missing or cannot be cached, its rule is left out,
    // and the other one still applies.
    const QString up = FirstGlyphFile(SkinAssetName(IconsFolder() + QStringLiteral("spineditor-up"), skinType));
    const QString down = FirstGlyphFile(SkinAssetName(IconsFolder() + QStringLiteral("spineditor-down"), skinType));
    QString css;
    if (!up.isEmpty())
        css += QStringLiteral("QAbstractSpinBox::up-arrow { image: url(%1); }\n").arg(up);
    if (!down.isEmpty())
        css += QStringLiteral("QAbstractSpinBox::down-arrow { image: url(%1); }\n").arg(down);
    pSpinEditor->setStyleSheet(css);
}

void TAppSkins::SetButtonColors(const QColor& pNormalColor, const QColor& pDisabledColor, const QColor& pTextColor,
                                const QColor& pDisabledTextColor, QAbstractButton* pButton)
{
    if (!pButton)
        return;
    // The empty skin name keeps the button from being marked with the current look. A later skin
    // pass sets the marks of a push button again but leaves this style sheet in place.
    MarkSkinned(pButton, QString(), false);
    // Hover repeats the normal background, so it does not change under the mouse. The disabled
    // rule stands last because rules of equal weight are decided by order.
    pButton->setStyleSheet(QStringLiteral("QAbstractButton { background: %1; color: %2; }\n"
                                          "QAbstractButton:hover { background: %1; }\n"
                                          "QAbstractButton:disabled { background: %3; color: %4; }\n")
                               .arg(Css(pNormalColor), Css(pTextColor), Css(pDisabledColor), Css(pDisabledTextColor)));
}

QString TAppSkins::SkinAssetName(const QString& baseName, int skinType)
{
    // Takes a path without extension: "spineditor-up" becomes "spineditor-up-darkskin.png" for the
    // dark look and "spineditor-up-lightskin.png" for the light and system looks.
    return baseName + (skinType == kSkinDark ? QStringLiteral("-darkskin.png") : QStringLiteral("-lightskin.png"));
}

QString TAppSkins::SkinAssetName(const QString& baseName)
{
    return SkinAssetName(baseName, GetSkinType());
}

QString TAppSkins::IconsFolder()
{
    // Ends with a slash so that callers can append a file name; GetExeFolder in turn has to end
    // with a separator.
    return GetExeFolder() + QStringLiteral("Assets/Icons/");
}

QString TAppSkins::AssetsFolder()
{
    return GetExeFolder() + QStringLiteral("Assets/");
}

bool TAppSkins::SetSkinIcons(const QString& pFileName, TImageList& pImageList, QWidget* pBarManager)
{
    Trace(QStringLiteral("SetSkinIcons %1").arg(pFileName));
    // pFileName is the base name without the look's suffix. If the strip is missing or cannot be
    // used, the list keeps its former icons, and the bars are repainted all the same.
    const QString strip = SkinAssetName(pFileName);
    const bool result = SafeFileExists(strip) && ReloadToolBarIcons(strip, pImageList);
    if (pBarManager)
        RepaintBarmanager(pBarManager);
    return result;
}

bool TAppSkins::ReloadToolBarIcons(const QString& pFileName, TImageList& pImageList)
{
    Trace(QStringLiteral("ReloadToolBarIcons %1").arg(pFileName));
    Trace(QStringLiteral("imagestripPNG load"));
    QImageReader reader(pFileName, "PNG");
    QImage strip = reader.read();
    // A strip that cannot be decoded must not leave the bars without icons.
    if (strip.isNull()) {
        LogMessage(QStringLiteral("ReloadToolBarIcons: cannot read %1: %2").arg(pFileName, reader.errorString()),
                   false, kLogError, CurrentLogLevel());
        return false;
    }
    Trace(QStringLiteral("imagelist addmasked"));
    // The loop below treats each row as 32-bit pixels, which holds only after this conversion,
    // whatever format the file had.
    strip = strip.convertToFormat(QImage::Format_ARGB32);
    const QRgb mask = qRgb(0x12, 0x12, 0x12);
    for (int y = 0; y < strip.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(strip.scanLine(y));
        // The alpha byte is left out of the comparison, so pixels of the mask colour count at any
        // opacity. They become fully transparent; a pixel even one shade off stays visible.
        for (int x = 0; x < strip.width(); ++x)
            if ((line[x] & 0x00FFFFFF) == (mask & 0x00FFFFFF))
                line[x] = 0;
    }
    // Without a set width the icons are taken as square: a strip of 160 x 16 pixels gives ten
    // icons. A remainder narrower than one icon is dropped, so 170 pixels also give ten.
    const int width = pImageList.width > 0 ? pImageList.width : strip.height();
    QList<QPixmap> images;
    for (int x = 0; x + width <= strip.width(); x += width)
        images.append(QPixmap::fromImage(strip.copy(x, 0, width, strip.height())));
    // Happens when the strip is narrower than one icon. The list is replaced only after this test,
    // so a failure leaves it as it was.
    if (images.isEmpty())
        return false;
    pImageList.images = images;
    pImageList.height = strip.height();
    return true;
}

void TAppSkins::RepaintBarmanager(QWidget* pBarManager)
{
    if (!pBarManager)
        return;
    for (QToolBar* bar : pBarManager->findChildren<QToolBar*>())
        bar->update();
    // findChildren does not return the widget itself, so a tool bar passed directly is handled
    // here.
    if (auto* bar = qobject_cast<QToolBar*>(pBarManager))
        bar->update();
    // update() only schedules the painting; this carries it out at once. Other waiting events are
    // handled too, so their code may run before this call returns, and callers must be in a
    // consistent state.
    QCoreApplication::processEvents();
}

bool TAppSkins::LoadImageIntoBitmap(const QString& pFilePath, QPixmap& pBitmap)
{
    Trace(QStringLiteral("ReloadButtonIcon %1").arg(pFilePath));
    // The result tells whether the file exists, not whether it was read. For a file that cannot be
    // decoded, pBitmap keeps its content and the result is still true, so callers that need a
    // picture test for null.
    if (!SafeFileExists(pFilePath))
        return false;
    // By its contents: the drawn shelf textures are SVG files, the strips PNG.
    QPixmap loaded;
    if (loaded.load(pFilePath))
        pBitmap = loaded;
    else
        LogMessage(QStringLiteral("cannot read picture %1").arg(pFilePath), false, kLogError, CurrentLogLevel());
    return true;
}

bool TAppSkins::LoadImageIntoGlyph(const QString& pFilePath, QAbstractButton* pGlyph)
{
    QPixmap glyph;
    if (!LoadImageIntoBitmap(pFilePath, glyph))
        return false;
    // The icon size follows the picture, since a button would otherwise scale a larger one down to
    // its default size. An undecodable file leaves the old icon.
    if (pGlyph && !glyph.isNull()) {
        pGlyph->setIcon(QIcon(glyph));
        pGlyph->setIconSize(glyph.size());
    }
    return true;
}

bool TAppSkins::ReloadButtonIcon(const QString& pFileName, QAbstractButton* pButton)
{
    return LoadImageIntoGlyph(pFileName, pButton);
}

void TAppSkins::LoadTMSPicture(QLabel* pPicture, const QString& pFileName)
{
    if (!pPicture)
        return;
    // Takes a base name and adds the suffix of the current look. The label keeps its former
    // picture if the file is missing or unreadable.
    const QString file = SkinAssetName(pFileName);
    QPixmap picture;
    if (SafeFileExists(file) && picture.load(file))
        pPicture->setPixmap(picture);
}

bool TAppSkins::LoadImage(const QString& pFilePath, QLabel* pImage)
{
    // Takes the full file name, whatever the look, and returns true only if the label really
    // received the picture, which is stricter than LoadImageIntoBitmap.
    if (!pImage || !SafeFileExists(pFilePath))
        return false;
    QPixmap picture;
    if (!picture.load(pFilePath))
        return false;
    pImage->setPixmap(picture);
    return true;
}
