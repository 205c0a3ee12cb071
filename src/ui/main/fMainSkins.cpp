// The main window's look: the three skins reaching the chart background,
// the busy animation, the icon sets, the card and list colours and the
// thumbnail background; the font-size commands; the shelf wallpaper of the
// thumbnail view.
#include "ui/main/fMainBase.h"

#include "services/Logger.h"
#include "services/cComicPrefs.h"
#include "ui/common/cAppFonts.h"
#include "ui/main/cAlphabetBar.h"
#include "ui/main/cStatisticsChart.h"
#include "ui/tools/cChartLook.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFile>
#include <QListView>
#include <QMenu>
#include <QMovie>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

namespace {

// One row of the shelf menu: the key and the English text go to LangText for the caption, and file
// is the picture's name in the shelf folder. A null file means a look without wallpaper.
struct TShelfLook {
    const char* key;
    const char* english;
    const char* file;
};

// A row's position is its identity: the menu actions carry it as data and mShelfLookIdx holds it.
// Moving a row therefore changes which look a held index means. Row 0 has to stay the one without
// a picture.
const TShelfLook kShelfLooks[] = {
    {"strShelfClassic", "Classic", nullptr},
    {"strShelfWoodLight", "Wood (light)", "wood-shelf.bmp"},
    {"strShelfWoodDark", "Wood (dark)", "wood-dark-shelf.bmp"},
    {"strShelfGlass", "Glass", "glass-shelf.bmp"},
    {"strShelfMetal", "Metal", "metal-shelf.bmp"},
    {"strShelfCarbon", "Carbon", "carbon-shelf.bmp"},
    {"strShelfWhite", "White", "white-shelf.bmp"},
    {"strShelfConcrete", "Concrete", "concrete-shelf.bmp"},
};
// Must equal the number of rows above. The menu loop and the range tests rely on it, so a larger
// value would read past the table and a smaller one would hide the last looks.
constexpr int kShelfLookCount = 8;


// A view's background colour as a style sheet of its own.
void SetViewBackground(QWidget* view, const QColor& color)
{
    // ViewControl gives null when there is no such view, so callers may pass its result straight
    // in.
    if (!view)
        return;
    // The colour goes through a changed copy of the view's own palette, which leaves its other
    // colours as they are. The property repeats the colour as text.
    QPalette palette = view->palette();
    palette.setColor(QPalette::Base, color);
    palette.setColor(QPalette::Window, color);
    view->setPalette(palette);
    view->setProperty("skinBackground", color.name());
}

} // namespace

// Index 3 gives the assets folder followed by "Shelfs/glass-shelf.bmp". Index 0, which has no
// file, and any index outside the table give an empty string. Whether the file exists is for the
// caller to test.
QString TfmMainBase::ShelfLookFile(int index)
{
    if (index <= 0 || index >= kShelfLookCount)
        return {};
    return TAppSkins::AssetsFolder() + QStringLiteral("Shelfs/") + QLatin1String(kShelfLooks[index].file);
}

// The order counts in all three skin commands: the preference is written first, then the skin is
// applied to the application, and only then does SetSkin fetch colours and pictures for this
// window.
void TfmMainBase::cmdSkinKVXDarkClick()
{
    if (Prefs)
        Prefs->SetSkinType(kSkinDark);
    TAppSkins::ReapplySkin();
    SetSkin();
}

void TfmMainBase::cmdSkinKVXLightClick()
{
    if (Prefs)
        Prefs->SetSkinType(kSkinLight);
    TAppSkins::ReapplySkin();
    SetSkin();
}

// The system skin has no branch of its own in SetSkin: all that is not the dark skin takes the
// light pictures.
void TfmMainBase::cmdSkinNoneClick()
{
    if (Prefs)
        Prefs->SetSkinType(kSkinSystem);
    TAppSkins::ReapplySkin();
    SetSkin();
}

// Brings everything this window draws itself in line with the current skin: chart, animation,
// icons, cards, lists, thumbnails and context bars. It reads the skin from TAppSkins and changes
// no preference, so it can be called again at any time after the skin is set.
void TfmMainBase::SetSkin()
{
    LogStep(QStringLiteral("SetSkin START"));
    ++mSetSkinCount;
    const int skin = TAppSkins::GetSkinType();
    const bool dark = skin == kSkinDark;
    const QString assets = TAppSkins::AssetsFolder();
    LogStep(QStringLiteral("SetSkin statsbg"));
    // A missing or unreadable picture keeps the one shown before.
    TAppSkins::LoadImageIntoBitmap(assets + (dark ? QStringLiteral("statsbg-darkskin.png")
                                                  : QStringLiteral("statsbg-lightskin.png")),
                                   mChartBackground);
    if (chMain) {
        // Without the look's picture the chart takes the look's panel colour.
        const TChartColors colors = ChartColors();
        // The picture is null only if none has ever been loaded, since a failed load leaves the
        // earlier one in place.
        if (mChartBackground.isNull())
            chMain->SetBackgroundColor(colors.background);
        else
            chMain->SetBackgroundImage(mChartBackground);
        chMain->SetTextColor(colors.text);
    }
    const QString animation = assets + (dark ? QStringLiteral("sync-load-darkskin.gif")
                                             : QStringLiteral("sync-load-lightskin.gif"));
    if (QFile::exists(animation)) {
        auto* movie = new QMovie(animation, QByteArray(), this);
        // The new movie is tested before the old one is deleted, so a missing or unreadable file
        // leaves the earlier animation in use.
        if (movie->isValid()) {
            delete mLoadingMovie;
            mLoadingMovie = movie;
        } else {
            delete movie;
        }
    }
    LogStep(QStringLiteral("SetSkin toolbaricons 16x16"));
    TAppSkins::SetSkinIcons(QStringLiteral("Main-toolbaricons-16x16"), mSmallIcons, nullptr);
    LogStep(QStringLiteral("SetSkin toolbaricons 24x24"));
    TAppSkins::SetSkinIcons(QStringLiteral("Main-toolbaricons-24x24"), mLargeIcons, this);
    LogStep(QStringLiteral("SetSkin listtab icons"));
    TAppSkins::SetSkinIcons(QStringLiteral("Main-listtabs-icons"), mListTabIcons, nullptr);
    LogStep(QStringLiteral("SetSkin statstab icons"));
    TAppSkins::SetSkinIcons(QStringLiteral("Main-statstabs-icons"), mDetailsTabIcons, nullptr);
    LogStep(QStringLiteral("SetSkin collectiontab icons"));
    TAppSkins::SetSkinIcons(QStringLiteral("tab-icons"), mCollectionTabIcons, nullptr);
    LogStep(QStringLiteral("SetSkin card skin"));
    ApplyCardStyles();
    // The skin controller gives every window the look when it is shown and
    // after a change of the skin (TAppSkins::ReapplySkin).
    LogStep(QStringLiteral("SetSkin dxSkinController skin"));
    LogStep(QStringLiteral("SetSkin paintalphabetbar"));
    // A bar without labels is not painted here.
    if (pnAlphabetBar && pnAlphabetBar->HasLabels()) {
        pnAlphabetBar->SetDarkSkin(dark);
        pnAlphabetBar->Paint();
    }
    LogStep(QStringLiteral("SetSkin updateinfopanel"));
    UpdateInfoPanel();
    ApplyListStyles();
    // The thumbnails sit on a dark grey in the dark skin, on the button face otherwise.
    const QColor thumbBack = dark ? QColor(0x2C, 0x2C, 0x2C) : TAppSkins::SkinColor(TSkinColor::Skin, kSkinSystem);
    SetViewBackground(ViewControl(1), thumbBack);
    // Tab 1 holds the thumbnails. The list is refreshed only when they are the view on show, which
    // spares the other views the work.
    if (tcMain && tcMain->currentIndex() == 1)
        RefreshList();
    // Loaded into a local pixmap first, so that mMorePicture changes only after a successful load.
    QPixmap more;
    if (TAppSkins::LoadImageIntoBitmap(TAppSkins::IconsFolder() + TAppSkins::SkinAssetName(QStringLiteral("context-more")),
                                       more))
        mMorePicture = more;
    for (QToolButton* button : {btMultipleContextMore, btContextMore})
        if (button) {
            // Without any picture the buttons keep the icon they have, but still take the skin's
            // colour.
            if (!mMorePicture.isNull())
                button->setIcon(QIcon(mMorePicture));
            QPalette palette = button->palette();
            palette.setColor(QPalette::Button, TAppSkins::GetSkinColor());
            button->setPalette(palette);
        }
    // The bars are updated after their buttons have the new icon and colour.
    UpdateContextBar(true);
    UpdateMultipleContextBar(true);
    UpdateStatusBar();
    LogStep(QStringLiteral("SetSkin END"));
}

// The card view gets its colours as named properties in text form, such as "#000000" for the dark
// border. Setting a dynamic property does not repaint a widget, so update() at the end is needed.
void TfmMainBase::ApplyCardStyles()
{
    const bool dark = TAppSkins::GetSkinType() == kSkinDark;
    const QColor title = dark ? QColor(0x26, 0x8A, 0xB0) : QColor(0x06, 0x6A, 0x90);
    const QColor border = dark ? QColor(Qt::black) : QColor(Qt::white);
    const QColor background = dark ? QColor(Qt::black) : QColor(0x00, 0x80, 0xA5);
    QWidget* cards = ViewControl(3);
    if (!cards)
        return;
    SetViewBackground(cards, background);
    cards->setProperty("cardColour", TAppSkins::GetSkinColor().name());
    cards->setProperty("cardText", TAppSkins::GetTextColor().name());
    cards->setProperty("cardTitle", title.name());
    cards->setProperty("cardBorder", border.name());
    cards->update();
}

void TfmMainBase::ApplyListStyles()
{
    const bool dark = TAppSkins::GetSkinType() == kSkinDark;
    const QColor text = dark ? QColor(Qt::white) : TAppSkins::GetTextColor();
    const QColor background = TAppSkins::GetEditorColor();
    // These are the list and the cover flow. The thumbnails and the cards are coloured elsewhere,
    // in SetSkin and ApplyCardStyles.
    for (int view : {0, 2}) {
        QWidget* control = ViewControl(view);
        if (!control)
            continue;
        QPalette palette = control->palette();
        palette.setColor(QPalette::Text, text);
        palette.setColor(QPalette::Base, background);
        control->setPalette(palette);
    }
}

// Shared end of the font-size commands: they change the size in TAppFonts, and this hands it to
// the window. The toolbars and the alphabet bar are told to redraw separately.
void TfmMainBase::ApplyFonts()
{
    TAppFonts::SetFonts(this);
    for (QToolBar* bar : findChildren<QToolBar*>())
        bar->update();
    if (pnAlphabetBar)
        pnAlphabetBar->Paint();
    // Pending events caused by the new fonts are handled before the template is refreshed. User
    // input is held back, so no click can start another command in between.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    RefreshTemplate();
}

void TfmMainBase::cmdDecreaseFontSizeClick()
{
    TAppFonts::DecreaseFontSize();
    ApplyFonts();
}

void TfmMainBase::cmdResetFontSizeClick()
{
    TAppFonts::ResetFontSize();
    ApplyFonts();
}

// Can be called repeatedly: it reuses the menu it finds by member or by name, creates one only if
// there is none, and fills it afresh from the table. Actions are added in table order, which
// ApplyShelfLook needs when it looks one up by position.
void TfmMainBase::BuildShelfLookMenu()
{
    if (!subShelfLooks)
        subShelfLooks = findChild<QMenu*>(QStringLiteral("subShelfLooks"));
    if (!subShelfLooks) {
        subShelfLooks = new QMenu(this);
        subShelfLooks->setObjectName(QStringLiteral("subShelfLooks"));
    }
    subShelfLooks->clear();
    auto* group = new QActionGroup(subShelfLooks);
    for (int index = 0; index < kShelfLookCount; ++index) {
        const QString name = LangText(QLatin1String(kShelfLooks[index].key), QLatin1String(kShelfLooks[index].english));
        QAction* action = subShelfLooks->addAction(name);
        action->setToolTip(name);
        action->setCheckable(true);
        action->setData(index);
        action->setChecked(index == mShelfLookIdx);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, index] { SetShelfLook(index); });
    }
    // An index outside the table checks no action, but the title still needs a text, so it falls
    // back to row 0.
    const int shown = mShelfLookIdx >= 0 && mShelfLookIdx < kShelfLookCount ? mShelfLookIdx : 0;
    subShelfLooks->setTitle(LangText(QLatin1String(kShelfLooks[shown].key), QLatin1String(kShelfLooks[shown].english)));
}

// For a choice made by the user. The state is saved before the list is refreshed and restored
// after it. The wallpaper has to be in place before the refresh.
void TfmMainBase::SetShelfLook(int index)
{
    SaveState();
    ApplyShelfLook(index);
    RefreshList();
    RestoreState(nullptr, true, false);
    UpdateInterface();
}

// The wallpaper and the menu alone: at the start the views were built just
// before, and building them a second time cost as much as the first.
void TfmMainBase::ApplyShelfLook(int index)
{
    // An unknown index, say 12, becomes the plain look instead of an error, so the rest of the
    // method can use the table freely.
    if (index < 0 || index >= kShelfLookCount)
        index = 0;
    if (subShelfLooks)
        for (QAction* action : subShelfLooks->actions())
            action->setChecked(action->data().toInt() == index);
    auto* thumbs = qobject_cast<QListView*>(ViewControl(1));
    if (index == 0) {
        mThumbBitmap = QPixmap();
    } else {
        // The drawn texture stands in for a missing bitmap; a missing
        // picture keeps the wallpaper shown before.
        const QString bitmap = ShelfLookFile(index);
        // Only the part after the last dot is replaced, so "glass-shelf.bmp" becomes
        // "glass-shelf.svg" and the folder part of the path stays whole.
        const QString drawn = bitmap.left(bitmap.lastIndexOf(QLatin1Char('.'))) + QStringLiteral(".svg");
        TAppSkins::LoadImageIntoBitmap(QFile::exists(bitmap) ? bitmap : drawn, mThumbBitmap);
    }
    mThumbHeight = 0;
    mShelfLookIdx = index;
    if (thumbs) {
        thumbs->setSpacing(5);
        QPalette palette = thumbs->palette();
        if (mThumbBitmap.isNull())
            palette.setBrush(QPalette::Base, palette.color(QPalette::Base));
        else
            palette.setBrush(QPalette::Base, QBrush(mThumbBitmap));
        thumbs->setPalette(palette);
        thumbs->setProperty("shelfLook", index);
        thumbs->setProperty("softShadow", true);
    }
    // value() gives null for a position the menu does not have, as in a menu not yet filled, and
    // the title is then empty.
    if (subShelfLooks)
        subShelfLooks->setTitle(subShelfLooks->actions().value(index) ? subShelfLooks->actions().value(index)->text()
                                                                      : QString());
}
