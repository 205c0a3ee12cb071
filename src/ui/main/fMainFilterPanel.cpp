// The filter panel beside the lists (collection status, minimum rating and
// the product's own conditions), the one rebuild of folder tree and list
// under the filters in force, and the menu of saved filters.
#include "ui/main/fMainBase.h"

#include "filters/cFilter.h"
#include "filters/cFilterManager.h"
#include "platform/registry/Registry.h"
#include "model/cRootItem.h"
#include "services/FileUtils.h"
#include "services/Logger.h"
#include "services/MessageDialogs.h"
#include "services/cVellorPrefs.h"
#include "ui/common/cAppSkins.h"
#include "ui/common/cKVXRoundedButton.h"
#include "ui/common/cSlidePanel.h"
#include "ui/filters/fFilterTree.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Toggle clicks and opening the panel lead to ApplyFilterPanel at once, while rating changes go
// through a timer first. ApplyFilterPanel builds the panel's filters anew from its controls and
// hands over to ApplyFilters, which rebuilds tree and list; ClearFilterPanel takes the filters
// away and ends in the same rebuild. Choosing a saved filter has its own rebuild in miFilterClick.
// The code shares mIgnoreEvents, which keeps changes made by the program from being handled as
// user input, so each place that sets it puts the former value back.
const QString kFilterPanel = QStringLiteral("FilterPanel");

// A toggle of the status group, "All" down at design time.
TKVXRoundedButton* MakeToggle(QWidget* parent, const char* name, const QString& caption, QButtonGroup* group)
{
    auto* button = new TKVXRoundedButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    button->setCheckable(true);
    group->addButton(button);
    return button;
}

} // namespace

// Turns a status filter index into a bit mask, one bit per status. Indexes 6 and 7 combine two
// statuses each and are the ones the panel's toggles use; 0 and unlisted indexes let every status
// through.
quint8 TfmMainBase::CollectionStatusSet(int index)
{
    auto bit = [](TCollectionStatus status) { return quint8(1u << status); };
    switch (index) {
    case 1: return bit(csInCollection);
    case 2: return bit(csNotInCollection);
    case 3: return bit(csWanted);
    case 4: return bit(csForSale);
    case 5: return bit(csOnOrder);
    case 6: return bit(csInCollection) | bit(csForSale);
    case 7: return bit(csWanted) | bit(csOnOrder);
    case 8: return bit(csSold);
    default: return 0x7F; // all seven statuses
    }
}

// Builds the panel, its button and the filter menu. InitFilterPanel must come last, because it
// fills the rating label and picks the button's icon, and its handlers read the controls made
// here.
void TfmMainBase::CreateFilterPanel()
{
    pnFilterSlide = new TSlidePanel(pnExplorer);
    pnFilterSlide->setObjectName(QStringLiteral("pnFilterSlide"));
    pnFilterSlide->setFixedWidth(217);
    auto* layout = new QVBoxLayout(pnFilterSlide);
    auto* statuses = new QButtonGroup(pnFilterSlide);
    statuses->setExclusive(true);
    btCollectionStatAll = MakeToggle(pnFilterSlide, "btCollectionStatAll", QStringLiteral("All"), statuses);
    btCollectionStatCollection =
        MakeToggle(pnFilterSlide, "btCollectionStatCollection", QStringLiteral("Collection"), statuses);
    btCollectionStatWishList = MakeToggle(pnFilterSlide, "btCollectionStatWishList", QStringLiteral("Wish List"),
                                          statuses);
    btCollectionStatAll->setChecked(true);
    for (QPushButton* button : {btCollectionStatAll, btCollectionStatCollection, btCollectionStatWishList}) {
        layout->addWidget(button);
        // clicked does not fire on setChecked, so loading or resetting the toggles never applies
        // the panel by itself.
        connect(button, &QPushButton::clicked, this, [this] {
            if (!mIgnoreEvents)
                btFilterPanelClick();
        });
    }
    // The hidden slider holds the rating that SaveFilterPanelSettings stores. Its range must match
    // the star slider's, which copies its value here unchanged.
    tbRating = new QSlider(Qt::Horizontal, pnFilterSlide);
    tbRating->setObjectName(QStringLiteral("tbRating"));
    tbRating->setRange(0, 10);
    tbRating->hide();
    tbRatingStarSlider = new QSlider(Qt::Horizontal, pnFilterSlide);
    tbRatingStarSlider->setObjectName(QStringLiteral("tbRatingStarSlider"));
    tbRatingStarSlider->setRange(0, 10);
    laRatingRange = new QLabel(pnFilterSlide);
    laRatingRange->setObjectName(QStringLiteral("laRatingRange"));
    layout->addWidget(laRatingRange);
    layout->addWidget(tbRatingStarSlider);
    // Unlike clicked, valueChanged also fires when code calls setValue. The copy and the label
    // therefore follow in any case, and only the delayed rebuild depends on mIgnoreEvents.
    connect(tbRatingStarSlider, &QSlider::valueChanged, this, [this](int value) {
        tbRating->setValue(value);
        UpdateRatingRangeLabel();
        if (!mIgnoreEvents)
            ScheduleApplyFilterPanel();
    });
    ckKeepFilterPanelActive = new QCheckBox(QStringLiteral("Keep active"), pnFilterSlide);
    ckKeepFilterPanelActive->setObjectName(QStringLiteral("ckKeepFilterPanelActive"));
    layout->addWidget(ckKeepFilterPanelActive);
    connect(ckKeepFilterPanelActive, &QCheckBox::toggled, this, [this] {
        if (!mIgnoreEvents)
            UpdateFilterPanelButton();
    });
    btClearFilters = new QPushButton(QStringLiteral("Reset Filters"), pnFilterSlide);
    btClearFilters->setObjectName(QStringLiteral("btClearFilters"));
    layout->addWidget(btClearFilters);
    connect(btClearFilters, &QPushButton::clicked, this, [this] { btClearFiltersClick(); });
    layout->addStretch(1);
    // Position 0 puts the panel in front of what the explorer's layout already holds.
    if (auto* explorer = qobject_cast<QBoxLayout*>(pnExplorer->layout()))
        explorer->insertWidget(0, pnFilterSlide);

    btOpenCloseFilterPanel = new QToolButton(this);
    btOpenCloseFilterPanel->setObjectName(QStringLiteral("btOpenCloseFilterPanel"));
    btOpenCloseFilterPanel->hide();
    connect(btOpenCloseFilterPanel, &QToolButton::clicked, this, [this] { btOpenCloseFilterPanelClick(); });

    cmdEditFilter = new QMenu(QStringLiteral("Filters"), this);
    cmdEditFilter->setObjectName(QStringLiteral("cmdEditFilter"));
    InitFilterPanel();
}

// --- Rebuilding under the filters ------------------------------------------------------------

void TfmMainBase::ApplyFilters()
{
    LogStep(QStringLiteral("ApplyFilters START"));
    ++mApplyFiltersCount;
    // Fetched before the rebuild, since InitTree and the calls after it may change what is
    // current.
    TDataItem* current = GetCurrentItem();
    SaveState();
    LockState();
    // Rebuilding changes selections in tree and list, which must not be handled as user input. The
    // former value is restored rather than false, so a caller that had already silenced events
    // stays silenced.
    const bool ignore = std::exchange(mIgnoreEvents, true);
    InitTree();
    RefreshCollectionTree();
    RebuildListFromTree();
    mIgnoreEvents = ignore;
    RefreshListTree();
    UnlockState();
    // The current item stays selected when it still passes.
    RestoreState(current, true, false);
    if (pnChart && pnChart->isVisible())
        CalcStats(mStatsGroupPreset, true, true);
    UpdateInterface();
    UpdateFilterPanelButton();
    LogStep(QStringLiteral("ApplyFilters END"));
}

// The panel's conditions count while it is open, or while it is closed with "Keep active" ticked.
// Without a panel the answer is false.
bool TfmMainBase::FilterPanelInForce() const
{
    return pnFilterSlide &&
           (pnFilterSlide->IsExpanded() || (ckKeepFilterPanelActive && ckKeepFilterPanelActive->isChecked()));
}

// Gives an index for CollectionStatusSet: 6 is in collection or for sale, 7 is wanted or on order,
// and 0 means all statuses.
int TfmMainBase::FilterPanelStatusIndex() const
{
    if (btCollectionStatCollection && btCollectionStatCollection->isChecked())
        return 6;
    if (btCollectionStatWishList && btCollectionStatWishList->isChecked())
        return 7;
    return 0;
}

// Applies the panel as its controls stand now. Nothing is rebuilt while the panel is not in force,
// but a pending timer is stopped even then.
void TfmMainBase::ApplyFilterPanel()
{
    // This run covers the changes the timer was waiting for; left running, it would rebuild
    // everything a second time.
    if (tiApplyFilterPanel)
        tiApplyFilterPanel->stop();
    if (!FilterPanelInForce())
        return;
    // The old conditions go first, or each run would add its own to those of the run before.
    if (TFilterManager* filters = FilterManager())
        filters->ClearFilterPanelFilters();
    AddFilterPanelProductFilters();
    // Stops a running sync and waits for its thread, so that no sync works on the collection
    // during the rebuild. The closing call passes restart as false: only the timer follows the
    // setting again, and no sync starts at once.
    BlockSync(true, false);
    AddProductFilterConditions();
    // ApplyFilters makes the same save, lock, unlock and restore calls inside this pair, so the
    // two sets must stay nested.
    SaveState();
    LockState();
    UpdateRatingRangeLabel();
    SetCollectionStatusFilter(FilterPanelStatusIndex(), false);
    ApplyFilters();
    UnlockState();
    RestoreState(nullptr, true, false);
    BlockSync(false, false);
}

void TfmMainBase::ScheduleApplyFilterPanel()
{
    // A burst of changes applies once, half a second after the last one.
    if (tiApplyFilterPanel)
        tiApplyFilterPanel->start();
}

void TfmMainBase::btFilterPanelClick()
{
    ApplyFilterPanel();
}

// Falls back to the window's own status index and drops the panel's conditions. The controls are
// left as they stand, so opening the panel again applies the same toggles.
void TfmMainBase::ClearFilterPanel()
{
    SetCollectionStatusFilter(mCollectionStatusFilterIndex, true);
    if (TFilterManager* filters = FilterManager())
        filters->ClearFilterPanelFilters();
    ApplyFilters();
}

// Callers set mIgnoreEvents first, because moving the star slider to 0 would otherwise schedule a
// rebuild.
void TfmMainBase::ResetFilterPanelControls()
{
    // In an exclusive group, ticking "All" is what releases the other toggle; unticking that one
    // directly has no effect.
    if (btCollectionStatAll)
        btCollectionStatAll->setChecked(true);
    if (tbRating)
        tbRating->setValue(0);
    if (tbRatingStarSlider)
        tbRatingStarSlider->setValue(0);
    UpdateRatingRangeLabel();
}

void TfmMainBase::btClearFiltersClick()
{
    const bool ignore = std::exchange(mIgnoreEvents, true);
    ResetFilterPanelControls();
    mIgnoreEvents = ignore;
    // An earlier slider move may still be waiting; ClearFilterPanel rebuilds right away, so that
    // run is no longer needed.
    if (tiApplyFilterPanel)
        tiApplyFilterPanel->stop();
    ClearFilterPanel();
}

void TfmMainBase::InitFilterPanel()
{
    if (!pnFilterSlide)
        return;
    // The path joins the folder and "Assets" without a slash, so it relies on GetExeFolder()
    // ending in one.
    pnFilterSlide->Init(psCollapsed, cdLeft, true,
                        QStringLiteral("%1Assets/Filterpanel/background.jpg").arg(GetExeFolder()), nullptr);
    connect(pnFilterSlide, &TSlidePanel::OnPanelExpanded, this, [this] {
        if (!mIgnoreEvents)
            ApplyFilterPanel();
    });
    connect(pnFilterSlide, &TSlidePanel::OnPanelCollapsed, this, [this] {
        // Closing without "Keep active" takes the panel's filters away.
        if (mIgnoreEvents)
            return;
        if (!ckKeepFilterPanelActive->isChecked())
            ClearFilterPanel();
        else
            UpdateFilterPanelButton();
    });
    // The width is noted before the slide begins, as the movement can change the room the right
    // panel has.
    connect(pnFilterSlide, &TSlidePanel::OnPanelBeginCollapse, this, [this] { RememberRightPanelWidth(); });
    connect(pnFilterSlide, &TSlidePanel::OnPanelBeginExpand, this, [this] { RememberRightPanelWidth(); });
    UpdateRatingRangeLabel();
    UpdateFilterPanelButton();
}

void TfmMainBase::LoadFilterPanelSettings()
{
    if (!Prefs || !pnFilterSlide)
        return;
    TRegistryIniFile& ini = Prefs->Ini();
    const bool ignore = std::exchange(mIgnoreEvents, true);
    ckKeepFilterPanelActive->setChecked(ini.ReadBool(kFilterPanel, QStringLiteral("KeepFiltersActive"), false));
    // The registry holds 0, 1 or 2, not the filter indexes 0, 6 and 7. An unknown number falls
    // back to "All".
    switch (ini.ReadInteger(kFilterPanel, QStringLiteral("CollectionStatus"), 0)) {
    case 1: btCollectionStatCollection->setChecked(true); break;
    case 2: btCollectionStatWishList->setChecked(true); break;
    default: btCollectionStatAll->setChecked(true); break;
    }
    // A stored value outside 0 to 10 is brought into range by the sliders, so 15 becomes 10.
    const int rating = ini.ReadInteger(kFilterPanel, QStringLiteral("MyRating"), 0);
    tbRating->setValue(rating);
    tbRatingStarSlider->setValue(rating);
    // "Active" records whether the panel was open. The expand handler applies nothing while
    // mIgnoreEvents is set, which is why the run is scheduled explicitly.
    if (ini.ReadBool(kFilterPanel, QStringLiteral("Active"), false) && !pnFilterSlide->IsExpanded()) {
        mFilterSlideWidth = 0;
        pnFilterSlide->Collapse();
        // Applied once the rest of the settings (the product's part of the
        // panel among them) are read too.
        ScheduleApplyFilterPanel();
    }
    mIgnoreEvents = ignore;
    UpdateRatingRangeLabel();
}

// The counterpart of LoadFilterPanelSettings: index 6 is written as 1, 7 as 2 and the rest as 0.
// Both mappings must change together.
void TfmMainBase::SaveFilterPanelSettings()
{
    if (!Prefs || !pnFilterSlide)
        return;
    TRegistryIniFile& ini = Prefs->Ini();
    ini.WriteBool(kFilterPanel, QStringLiteral("KeepFiltersActive"), ckKeepFilterPanelActive->isChecked());
    const int status = FilterPanelStatusIndex();
    ini.WriteInteger(kFilterPanel, QStringLiteral("CollectionStatus"), status == 6 ? 1 : status == 7 ? 2 : 0);
    ini.WriteInteger(kFilterPanel, QStringLiteral("MyRating"), tbRating->value());
    ini.WriteBool(kFilterPanel, QStringLiteral("Active"), pnFilterSlide->IsExpanded());
}

void TfmMainBase::UpdateRatingRangeLabel()
{
    if (!laRatingRange || !tbRatingStarSlider)
        return;
    // The lowest position means no minimum. With the default texts, 0 shows "Any rating" and 7
    // shows "Min. 7 stars".
    if (tbRatingStarSlider->value() > tbRatingStarSlider->minimum())
        laRatingRange->setText(FormatPlaces(
            LangText(QStringLiteral("strFilterMyRatingRangeLabel"), QStringLiteral("Min. %d stars")),
            {QString::number(tbRatingStarSlider->value())}));
    else
        laRatingRange->setText(LangText(QStringLiteral("strAnyRating"), QStringLiteral("Any rating")));
}

void TfmMainBase::UpdateFilterPanelButton()
{
    LogStep(QStringLiteral("UpdateFilterPanelButton START"));
    if (!pnFilterSlide)
        return;
    const TFilterManager* filters = FilterManager();
    // A panel in force without conditions does not count as active; it takes a status toggle other
    // than "All" or at least one panel filter.
    const bool active = FilterPanelInForce() &&
                        (FilterPanelStatusIndex() != 0 || (filters && filters->FilterPanelCount() > 0));
    // The name tells what a click will do, so a closed panel gets -OPEN. Dark skin, closed and
    // filtering gives QFPanel-darkskin-OPEN-ACTIVEFILTER.png. Passing all values in one arg call
    // keeps a percent sign in the folder from being taken as a place to fill.
    const QString path = QStringLiteral("%1/Assets/Icons/QFPanel%2%3%4.png")
                             .arg(QDir(GetExeFolder()).absolutePath(),
                                  TAppSkins::GetSkinName() == QStringLiteral("KVXDark") ? QStringLiteral("-darkskin")
                                                                                         : QStringLiteral("-lightskin"),
                                  pnFilterSlide->IsExpanded() ? QStringLiteral("-CLOSE") : QStringLiteral("-OPEN"),
                                  active ? QStringLiteral("-ACTIVEFILTER") : QString());
    LogStep(QStringLiteral("UpdateFilterPanelButton %1").arg(path));
    mFilterPanelIcon = path;
    // A missing icon leaves the one the button has.
    if (btOpenCloseFilterPanel && QFileInfo::exists(path))
        btOpenCloseFilterPanel->setIcon(QIcon(path));
}

void TfmMainBase::RememberRightPanelWidth()
{
    // isHidden is true only for a panel hidden explicitly, so pnInfo also counts while its window
    // is not shown yet. If neither panel qualifies, the last width stays.
    if (pnInfo && !pnInfo->isHidden() && pnInfo->width() > 0)
        mRightPanelWidth = pnInfo->width();
    else if (pnTree && pnTree->isVisible())
        mRightPanelWidth = pnTree->width();
}

void TfmMainBase::btOpenCloseFilterPanelClick()
{
    StopAutoSync();
    if (pnFilterSlide)
        pnFilterSlide->Collapse();
}

// The menu is built anew for each click, and popup returns without waiting for a choice.
void TfmMainBase::btFoldersClick(const QPoint& globalPos)
{
    StopAutoSync();
    BuildFolderMenu();
    if (pmFolders)
        pmFolders->popup(globalPos);
}

// --- The menu of saved filters ----------------------------------------------------------------

void TfmMainBase::BuildFilterMenu()
{
    if (!cmdEditFilter)
        return;
    for (QAction* action : cmdEditFilter->actions())
        action->deleteLater();
    cmdEditFilter->clear();
    QAction* custom = cmdEditFilter->addAction(LangText(QStringLiteral("strFiltersCustom"), QStringLiteral("Custom...")));
    // The data follows the tags of miFilterClick: 0 opens the editor, and list position i is
    // stored as i + 1.
    custom->setData(0);
    connect(custom, &QAction::triggered, this, [this] { miFilterClick(0); });
    TFilterManager* filters = FilterManager();
    TFilterList* list = filters ? filters->FilterList() : nullptr;
    if (!list)
        return;
    // Stays null while filters are switched off, so no entry is ticked even if the list still has
    // an active filter.
    TFilter* current = mActiveFilterEnabled ? filters->ActiveMainFilter() : nullptr;
    for (int i = 0; i < list->Count(); ++i) {
        TFilter* filter = list->getFilter(i);
        if (i == 0)
            cmdEditFilter->addSeparator();
        QString caption = filter->Name();
        // Menus read a single & as a shortcut mark, so "Art & Science" becomes "Art && Science".
        // Only the copy in caption changes, not the filter's name.
        QAction* entry = cmdEditFilter->addAction(caption.replace(QLatin1Char('&'), QStringLiteral("&&")));
        entry->setData(i + 1);
        entry->setCheckable(true);
        entry->setChecked(current && current->Name() == filter->Name());
        // Unticking the filter in force switches the filters off.
        connect(entry, &QAction::triggered, this, [this, i](bool ticked) {
            // Qt flips the tick before it emits triggered, so false means the entry was ticked
            // until now. Without acEnableFilter there is nothing to switch off, and the click
            // selects the filter again.
            if (ticked || !acEnableFilter) {
                miFilterClick(i + 1);
                return;
            }
            acEnableFilter->setChecked(false);
            // setChecked does not emit triggered, so the command is run by hand.
            acEnableFilterExecute();
        });
    }
}

int TfmMainBase::OpenFilterEditor()
{
    return TfmFilterTree::OpenForm(this, Root() ? Root()->getListTypeSet() : TListTypeSet{}, fiMain);
}

// Tags count from 1: with three filters, tag 3 takes getFilter(2), while 4 or a negative tag
// returns before anything is rebuilt.
void TfmMainBase::miFilterClick(int tag)
{
    TFilterManager* filters = FilterManager();
    TFilterList* list = filters ? filters->FilterList() : nullptr;
    if (!list)
        return;
    if (tag > 0 && tag <= list->Count()) {
        list->SetActiveMainFilter(list->getFilter(tag - 1));
        if (QAction* enable = findChild<QAction*>(QStringLiteral("acEnableFilter"))) {
            // The action must be checkable before the tick can show.
            enable->setCheckable(true);
            enable->setChecked(true);
        }
        mActiveFilterEnabled = true;
        ClearQuickSearch();
    } else if (tag == 0) {
        // Kept from before the editor opens, because a cancelled editor must leave the filter on
        // or off as it was. It still goes off if no active filter is left afterwards.
        const bool wasEnabled = mActiveFilterEnabled;
        if (OpenFilterEditor() == QDialog::Accepted) {
            mActiveFilterEnabled = filters->ActiveMainFilter() != nullptr;
            ClearQuickSearch();
        } else {
            mActiveFilterEnabled = wasEnabled && filters->ActiveMainFilter() != nullptr;
        }
    } else {
        return;
    }
    // The rebuild also follows a cancelled editor. Unlike in ApplyFilters, no current item is
    // handed to RestoreState.
    SaveState();
    LockState();
    const bool ignore = std::exchange(mIgnoreEvents, true);
    InitTree();
    RefreshCollectionTree();
    RebuildListFromTree();
    RefreshListTree();
    mIgnoreEvents = ignore;
    UnlockState();
    RestoreState(nullptr, true, true);
    UpdateInterface();
    // The entries do not untick each other, so the menu is rebuilt to move the tick to the filter
    // now active.
    BuildFilterMenu();
    UpdateStatusBar();
    CalcStats(mGroupFieldPreset, false, true);
}
