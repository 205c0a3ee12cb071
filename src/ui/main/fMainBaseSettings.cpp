// The main window's own values in the settings store: section "fmMain" and
// "fmStats", the seven screen layouts, the window placement and the
// toolbar layouts under "Bars".
#include "ui/main/fMainBase.h"

#include "filters/cFieldListManager.h"
#include "model/cDataFields.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"
#include "platform/registry/Registry.h"
#include "services/SortTitle.h"
#include "services/cComicPrefs.h"
#include "ui/common/cFormPlacement.h"
#include "ui/common/cSizePanel.h"

#include <QActionGroup>
#include <QSlider>
#include <QSplitter>
#include <QTabBar>
#include <QToolBar>

namespace {

// These strings are the stored section and value names: change one and the values users have
// already saved are no longer found, so the defaults come back.
const QString kMain = QStringLiteral("fmMain");
const QString kStats = QStringLiteral("fmStats");
const QString kBarDefault = QStringLiteral("Bars\\BarDefault");
const QString kBarUser = QStringLiteral("Bars\\Bar");
const QString kBarReadOnly = QStringLiteral("Bars\\ReadOnlyBar");
const QString kBarLayoutValue = QStringLiteral("Layout");
// Bars that live in dock rows of their own and always start as designed.
const char* const kDesignedBars[] = {"FieldControl", "ContextBar", "MultipleContextBar"};
// Both the lowest preset accepted and the fallback. Values from -4 to -1 pass whatever the list
// holds; only 0 and up are checked against its count.
constexpr int kLowestGroupPreset = -4;

// Unlike a clamp, a value outside the bounds gives the fallback, not the nearest bound: 9 held to
// 0..8 with fallback 0 gives 0, not 8.
int InRange(int value, int lowest, int highest, int fallback)
{
    return value >= lowest && value <= highest ? value : fallback;
}

// Also false when there is no root or no meta info. Callers that would drop a stored ID therefore
// check for meta info first, so that an ID is not lost just because there was no field list to
// look it up in.
bool IsField(TRootItem* root, int fieldID)
{
    return root && root->MetaInfo() && root->MetaInfo()->FieldList().getField(fieldID);
}

} // namespace

QString TfmMainBase::BarSection(bool readOnly) const
{
    // Read-only mode has a section of its own, so a layout saved there does not overwrite the one
    // used for editing.
    return readOnly ? kBarReadOnly : kBarUser;
}

// A panel that does not exist counts as size 0.
TLayoutArea TfmMainBase::CurrentLayoutArea() const
{
    return {pnExplorer ? pnExplorer->width() : 0, pnExplorer ? pnExplorer->height() : 0,
            pnParent ? pnParent->height() : 0};
}

// The order matters: placement and bars are restored first, and the screen layouts load near the
// end because LoadScreenLayout measures the panels as they stand at that moment.
void TfmMainBase::LoadMainSettings()
{
    if (!Prefs)
        return;
    TRegistryIniFile& ini = Prefs->Ini();
    const QString placementKey = Prefs->RegistryRoot();
    if (!TFormPlacement::RestorePlacement(this, placementKey))
        setWindowState(windowState() | Qt::WindowMaximized);
    LoadBarLayout();
    BuildMainMenu();

    // Every value is held to its range: a damaged or hand-edited store
    // must not reach the views as an index they cannot show.
    SetCollectionStatusFilter(InRange(ini.ReadInteger(kMain, QStringLiteral("CollectionStatusFilter"), 0), 0, 8, 0),
                              true);
    mCurrentView = InRange(ini.ReadInteger(kMain, QStringLiteral("PageControlTabIndex"), 0), 0, 3, 0);
    // The flag is up only while the tab is set by code. ShowView is then called outright, since
    // setting a tab that is already current emits no change signal.
    mIgnoreEvents = true;
    tcMain->setCurrentIndex(mCurrentView);
    mIgnoreEvents = false;
    ShowView(mCurrentView);
    // A size out of range lands on the nearer end of the slider, not on the default 10.
    tbThumbSize->setValue(std::clamp(ini.ReadInteger(kMain, QStringLiteral("ThumbnailSize"), 10), tbThumbSize->minimum(),
                                     tbThumbSize->maximum()));
    // The order must match the tab indexes 0 to 3. The clamp also covers -1, the current index of
    // a bar without tabs.
    QAction* viewActions[] = {acListView, acThumbnailView, acCoverFlow, acCardsView};
    viewActions[std::clamp(tcMain->currentIndex(), 0, 3)]->setChecked(true);

    mGroupSortField = ini.ReadInteger(kMain, QStringLiteral("GroupSortField"), 1005);
    mGroupColumnWidth = std::max(0, ini.ReadInteger(kMain, QStringLiteral("GroupColumnWidth"), 150));
    int groupPreset = ini.ReadInteger(kMain, QStringLiteral("GroupFieldPreset"), kLowestGroupPreset);
    // -1 means that no list could be asked; the upper bound is then not checked and the stored
    // preset stays. With a count of 3, presets 0 to 2 pass and 3 falls back to -4.
    int presetCount = -1;
    if (TFieldListManager* presets = FieldListManager())
        if (TFieldListList* list = presets->GetGroupFieldListList(TListType(mTreeType)))
            presetCount = list->Count();
    if (groupPreset < kLowestGroupPreset || (presetCount >= 0 && groupPreset >= presetCount))
        groupPreset = kLowestGroupPreset;
    mGroupFieldPreset = groupPreset;
    mLastGroupFieldPreset = groupPreset;
    mSingleFolderPresetID = ini.ReadInteger(kMain, QStringLiteral("SingleFolderPresetID"), 10);
    if (Root() && Root()->MetaInfo() && !IsField(Root(), mSingleFolderPresetID))
        mSingleFolderPresetID = 10;
    mShowEmptyFolders = ini.ReadBool(kMain, QStringLiteral("Show Empty Folders"), false);
    acShowEmptyFolders->setChecked(mShowEmptyFolders);
    mShowAlphabetBar = ini.ReadBool(kMain, QStringLiteral("Show Alphabet Bar"), true);

    mChartSortMode = TChartSortMode(InRange(ini.ReadInteger(kMain, QStringLiteral("ChartSortOrder"), 0), 0, 1, 0));
    mChartType = InRange(ini.ReadInteger(kMain, QStringLiteral("ChartType"), 0), 0, 1, 0);
    mStatsFieldID = ini.ReadInteger(kMain, QStringLiteral("ChartField"), DefaultChartField());
    // The default field is accepted without a lookup; any other must be in the field list when
    // there is one.
    if (mStatsFieldID != DefaultChartField() && Root() && Root()->MetaInfo() && !IsField(Root(), mStatsFieldID))
        mStatsFieldID = DefaultChartField();
    mChartStyle = ini.ReadString(kStats, QStringLiteral("Style"), QStringLiteral("Rainbow"));
    mChartView3D = ini.ReadBool(kStats, QStringLiteral("View 3D"), true);
    mShelfLookIdx = InRange(ini.ReadInteger(kMain, QStringLiteral("ShelfIdx"), 1), 0, 7, 0);
    tbThumbSize->setEnabled(tcMain->currentIndex() == 1);
    if (TRootItem* root = Root()) {
        // The root's own field is the default, so a missing value changes nothing. An ID that the
        // field list does not know is ignored and the root keeps its field.
        const int letterField = ini.ReadInteger(kMain, QStringLiteral("Alphabet Bar Field"), root->FirstLetterFieldID());
        if (!root->MetaInfo() || IsField(root, letterField))
            root->SetFirstLetterFieldID(letterField);
    }
    LoadScreenLayout();
    LoadFilterPanelSettings();
}

void TfmMainBase::SaveMainSettings()
{
    if (!Prefs)
        return;
    TRegistryIniFile& ini = Prefs->Ini();
    ini.WriteInteger(kMain, QStringLiteral("PageControlTabIndex"), tcMain->currentIndex());
    ini.WriteInteger(kMain, QStringLiteral("ThumbnailSize"), tbThumbSize->value());
    ini.WriteInteger(kMain, QStringLiteral("GroupSortField"), mGroupSortField);
    ini.WriteInteger(kMain, QStringLiteral("GroupColumnWidth"), mGroupColumnWidth);
    ini.WriteInteger(kMain, QStringLiteral("GroupFieldPreset"), mGroupFieldPreset);
    ini.WriteInteger(kMain, QStringLiteral("SingleFolderPresetID"), mSingleFolderPresetID);
    ini.WriteInteger(kMain, QStringLiteral("CollectionStatusFilter"), mCollectionStatusFilterIndex);
    ini.WriteBool(kMain, QStringLiteral("Show Empty Folders"), acShowEmptyFolders->isChecked());
    ini.WriteBool(kMain, QStringLiteral("Show Alphabet Bar"), mShowAlphabetBar);
    ini.WriteInteger(kMain, QStringLiteral("ChartSortOrder"), int(mChartSortMode));
    ini.WriteInteger(kMain, QStringLiteral("ChartType"), mChartType);
    ini.WriteInteger(kMain, QStringLiteral("ChartField"), mStatsFieldID);
    ini.WriteString(kStats, QStringLiteral("Style"), mChartStyle);
    ini.WriteBool(kStats, QStringLiteral("View 3D"), mChartView3D);
    ini.WriteInteger(kMain, QStringLiteral("ShelfIdx"), mShelfLookIdx);
    // Without a root nothing is written, and the field stored earlier stays.
    if (Root())
        ini.WriteInteger(kMain, QStringLiteral("Alphabet Bar Field"), Root()->FirstLetterFieldID());
    SaveScreenLayout();
    SaveFilterPanelSettings();
    TSortTitle::SaveSortTitleStringList();
    TFormPlacement::SavePlacement(this, Prefs->RegistryRoot());
    SaveBarLayout();
}

void TfmMainBase::LoadScreenLayout()
{
    if (!Prefs)
        return;
    const TRegistryIniFile& ini = Prefs->Ini();
    const int type = ini.ReadInteger(kMain, QStringLiteral("Screen Layout"), DefaultScreenLayout());
    // An unknown layout number gives the default layout.
    mScreenLayoutType = IsValidScreenLayout(type) ? type : DefaultScreenLayout();
    mScreenLayouts = LoadScreenLayouts(ini, CurrentLayoutArea());
}

void TfmMainBase::SaveScreenLayout()
{
    if (!Prefs)
        return;
    // Must come before mScreenLayouts is written out below.
    StoreCurrentLayout();
    TRegistryIniFile& ini = Prefs->Ini();
    if (IsValidScreenLayout(mScreenLayoutType))
        ini.WriteInteger(kMain, QStringLiteral("Screen Layout"), mScreenLayoutType);
    SaveScreenLayouts(ini, mScreenLayouts);
}

// --- Toolbar layouts ------------------------------------------------------

void TfmMainBase::StoreDesignedBars()
{
    // Needs Prefs, which LoadMainSettings has checked. This must run before a user layout is
    // restored, or that layout would be recorded as the designed one.
    TRegistryIniFile& ini = Prefs->Ini();
    ini.WriteBinaryData(kBarDefault, kBarLayoutValue, saveState());
    // Each bar gets a subsection, such as Bars\BarDefault\ContextBar. isVisibleTo gives the bar's
    // own setting even while the window is still hidden, when isVisible would be false for them
    // all.
    for (QToolBar* bar : findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly))
        ini.WriteBool(kBarDefault + QLatin1Char('\\') + bar->objectName(), QStringLiteral("Visible"),
                      bar->isVisibleTo(this));
}

void TfmMainBase::LoadBarLayout()
{
    StoreDesignedBars();
    TRegistryIniFile& ini = Prefs->Ini();
    const bool readOnly = Root() && Root()->ModeReadOnly();
    // Empty means that nothing was saved for this mode; the bars then stay as they are.
    const QByteArray user = ini.ReadBinaryData(BarSection(readOnly), kBarLayoutValue);
    // A damaged user layout starts with the designed bars.
    if (!user.isEmpty() && !restoreState(user))
        restoreState(ini.ReadBinaryData(kBarDefault, kBarLayoutValue));
    // Shown whatever the restored layout says.
    if (QToolBar* thumb = Bar(QStringLiteral("Thumb")))
        thumb->setVisible(true);
    // The restored layout may have changed these bars, so their visibility is set again from the
    // values StoreDesignedBars wrote. A bar without such a value stays hidden.
    for (const char* name : kDesignedBars) {
        QToolBar* bar = Bar(QString::fromLatin1(name));
        if (!bar)
            continue;
        bar->setVisible(false);
        bar->setVisible(ini.ReadBool(kBarDefault + QLatin1Char('\\') + QLatin1String(name), QStringLiteral("Visible"),
                                     false));
    }
}

void TfmMainBase::SaveBarLayout()
{
    // The section is chosen as in LoadBarLayout, so each mode reads back its own layout. Prefs
    // must exist here too.
    const bool readOnly = Root() && Root()->ModeReadOnly();
    Prefs->Ini().WriteBinaryData(BarSection(readOnly), kBarLayoutValue, saveState());
}
