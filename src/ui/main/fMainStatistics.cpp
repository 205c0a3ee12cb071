// The statistics panel: how many comics of the view use each value of one
// pick-list field, as a pie of the largest shares or as paged bars; the
// menus of the counted field and of the colour palettes; a click on a value
// selects its folder.
#include "ui/main/fMainBase.h"

#include "filters/cFieldListManager.h"
#include "filters/cFilter.h"
#include "filters/cFilterManager.h"
#include "model/cData.h"
#include "model/cDataFields.h"
#include "model/cFieldRefs.h"
#include "model/cLookupItems.h"
#include "model/cLookupLists.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"
#include "global/dGlobal.h"
#include "services/Logger.h"
#include "services/cComicPrefs.h"
#include "ui/main/cMainViews.h"
#include "ui/main/cStatisticsChart.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Name of the property that marks the action of the palette in use. SetChartStyle writes it.
const QString kPaletteMark = QStringLiteral("paletteMark");
} // namespace

// Builds the chart, its actions and its menus together. CalcStats and UpdateStats test only chMain
// and then use the actions unchecked, so these must be created wherever the chart is. The palette
// menu comes last because SetChartStyle does nothing until both the menu and the chart exist.
void TfmMainBase::CreateStatisticsControls()
{
    auto* layout = new QVBoxLayout(pnChart);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    btLockToCurrentView = new QToolButton(pnChart);
    btLockToCurrentView->setObjectName(QStringLiteral("btLockToCurrentView"));
    btLockToCurrentView->setCheckable(true);
    btLockToCurrentView->setText(QStringLiteral("Follow folders"));
    connect(btLockToCurrentView, &QToolButton::clicked, this, [this] { btLockToCurrentViewClick(); });
    chMain = new TStatisticsChart(pnChart);
    layout->addWidget(btLockToCurrentView, 0, Qt::AlignRight);
    layout->addWidget(chMain, 1);
    connect(chMain, &TStatisticsChart::ValueClicked, this, [this](int id, const QString&) { chMainClickSeries(id); });

    pmStatsFolders = new QMenu(this);
    pmStatsFolders->setObjectName(QStringLiteral("pmStatsFolders"));
    subStatsFolders = new QMenu(QStringLiteral("Statistics Field"), this);
    subStatsFolders->setObjectName(QStringLiteral("subStatsFolders"));
    subChartStyles = new QMenu(QStringLiteral("Colours"), this);
    subChartStyles->setObjectName(QStringLiteral("subChartStyles"));
    const auto make = [this](const char* name, const char* caption, bool checkable) {
        auto* action = new QAction(QString::fromLatin1(caption), this);
        action->setObjectName(QString::fromLatin1(name));
        action->setCheckable(checkable);
        return action;
    };
    acPieChart = make("acPieChart", "Pie Chart", true);
    acBarChart = make("acBarChart", "Bar Chart", true);
    acOrderCount = make("acOrderCount", "Order by Count", true);
    acOrderName = make("acOrderName", "Order by Name", true);
    acView3D = make("acView3D", "3D", true);
    // The chart commands' least: the chart type, the order and the 3D look.
    connect(acPieChart, &QAction::triggered, this, [this] {
        mChartType = 0;
        UpdateStats();
    });
    connect(acBarChart, &QAction::triggered, this, [this] {
        mChartType = 1;
        UpdateStats();
    });
    // A new order needs the result built again, although the field stays the same. Hence force,
    // without which CalcStats would return early, and keepChartType, so that re-sorting does not
    // switch between pie and bars.
    connect(acOrderCount, &QAction::triggered, this, [this] {
        mChartSortMode = csCount;
        CalcStats(mStatsGroupPreset, true, true);
    });
    connect(acOrderName, &QAction::triggered, this, [this] {
        mChartSortMode = csName;
        CalcStats(mStatsGroupPreset, true, true);
    });
    connect(acView3D, &QAction::triggered, this, [this](bool on) {
        mChartView3D = on;
        UpdateStats();
    });
    QMenu* chartMenu = new QMenu(this);
    chartMenu->setObjectName(QStringLiteral("pmChart"));
    chartMenu->addMenu(subStatsFolders);
    chartMenu->addSeparator();
    for (QAction* action : {acPieChart, acBarChart})
        chartMenu->addAction(action);
    chartMenu->addSeparator();
    for (QAction* action : {acOrderCount, acOrderName})
        chartMenu->addAction(action);
    chartMenu->addSeparator();
    chartMenu->addAction(acView3D);
    chartMenu->addMenu(subChartStyles);
    QAction* help = chartMenu->addAction(QStringLiteral("Stats Help"));
    help->setObjectName(QStringLiteral("cmdStatsHelp"));
    connect(help, &QAction::triggered, this, [this] {
        if (mGlobal)
            mGlobal->ShowHelpTopic(QStringLiteral("statistics"), QString());
    });
    chMain->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives relative to the chart, while a popup needs screen coordinates.
    connect(chMain, &QWidget::customContextMenuRequested, this,
            [this, chartMenu](const QPoint& position) { chartMenu->popup(chMain->mapToGlobal(position)); });
    BuildChartStyleMenu();
}

// Has the collection recount how often each value of the field is used, within the statuses and
// the filter now in force. The counts themselves are left in the collection's lookup lists, where
// CalcStats reads them. Without a collection or a field it returns 0 and counts nothing.
int TfmMainBase::CountStatsField(TDataField* field)
{
    TRootItem* root = Root();
    if (!root || !field)
        return 0;
    TByteSet statuses;
    // Each bit stands for one status: a mask of 0x05 includes statuses 0 and 2. Without views the
    // mask is 0xFF, so all eight count.
    const quint8 mask = MainViews() ? MainViews()->mCollectionStatusFilter : 0xFF;
    for (int s = 0; s < 8; ++s)
        if (mask & (1u << s))
            statuses.Include(s);
    TFilterManager* filters = FilterManager();
    TFilter* active = nullptr;
    if (mActiveFilterEnabled && filters)
        active = filters->QuickSearchFilter() ? filters->QuickSearchFilter() : filters->ActiveMainFilter();
    int none = 0;
    root->RefreshLookupFieldRefCount(field, nullptr, active, statuses, false, none);
    return none;
}

QString TfmMainBase::GetChartTitle(const QString& fieldName) const
{
    QString pattern = LangText(QStringLiteral("strChartTitle"), QStringLiteral("Items by %s"));
    return pattern.replace(QStringLiteral("%s"), fieldName);
}

// Chooses the field to count, counts it and fills the chart. A groupPreset from 0 names a field
// list of the current tree type, -4 means the single-folder preset, and other negative values keep
// the current field. From a list only its first field counts. keepChartType prevents the choice
// between pie and bars, and force recounts even if the field is the same.
void TfmMainBase::CalcStats(int groupPreset, bool keepChartType, bool force)
{
    TFieldListManager* presets = FieldListManager();
    TRootItem* root = Root();
    if (!presets || !root || !root->MetaInfo() || !chMain)
        return;
    LogStep(QStringLiteral("CalcStats - START"));
    const auto treeType = static_cast<TListType>(mTreeType);
    TDataField* field = nullptr;
    int fieldID = -1;
    const bool locked = Prefs && Prefs->LockChartView();
    // A locked chart stays with its field whatever folder is chosen, so an unforced call ends at
    // the comparison below. If no field has been chosen yet, the default one is taken.
    if ((groupPreset < 0 && groupPreset != -4) || locked) {
        fieldID = mStatsFieldID >= 1 ? mStatsFieldID : DefaultChartField();
        field = root->MetaInfo()->FieldList().getField(fieldID);
    } else if (groupPreset == -4) {
        if (mSingleFolderPreset && mSingleFolderPreset->Count() > 0)
            field = mSingleFolderPreset->getItem(0)->Field();
        fieldID = field ? field->GetID() : -1;
    } else {
        TFieldListList* list = presets->GetGroupFieldListList(treeType);
        // A preset beyond the end of the list, or an empty one, leaves field null and the id at
        // -1. The chart is then emptied, not left with old values.
        TDataFieldRefList* preset = list && groupPreset < list->Count() ? list->getFieldList(groupPreset) : nullptr;
        if (preset && preset->Count() > 0)
            field = preset->getItem(0)->Field();
        fieldID = field ? field->GetID() : -1;
    }
    // Saves the recount when another folder leads to the same field. This return comes before the
    // busy cursor is set, so nothing has to be undone.
    if (fieldID == mStatsFieldID && !force) {
        LogStep(QStringLiteral("CalcStats - END"));
        return;
    }
    // Must be stored before the menu is built, because BuildStatsGroupMenu checks the action whose
    // id equals it.
    mStatsFieldID = fieldID;
    mStatsGroupPreset = groupPreset;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    BuildStatsGroupMenu();
    chMain->Clear();
    // Cleared here because only a lookup field fills it again. Any other field gives an empty
    // chart without a title.
    mStatsResult.Clear();
    QString fieldName;
    if (field && field->IsLookupKind()) {
        // The count has to come before Build, which takes its numbers from the lookup list just
        // refreshed. The number returned is not needed.
        CountStatsField(field);
        ++mStatsCountRuns;
        // Sort names apply to person fields only, and only if the preference asks for them.
        const bool sortNames = dynamic_cast<TPersonLookupDataField*>(field) && Prefs &&
                               Prefs->ShowPersonLookupSortNames();
        if (TLookupList* values = root->LookupListFromField(field))
            mStatsCounter.Build(*values, mChartSortMode == csName ? TStatsOrder::ByName : TStatsOrder::ByCount,
                                sortNames, ChartOtherLabel(),
                                mStatsResult);
        fieldName = field->name();
    }
    if (!keepChartType && !locked)
        mChartType = mStatsResult.valueCount > 10 ? 1 : 0;
    // Kind and paging first: the data then fills only the series shown.
    chMain->SetChartKind(mChartType);
    chMain->SetWidthPaging(mChartType == 1);
    chMain->SetData(mStatsResult);
    chMain->SetTitle(fieldName.isEmpty() ? QString() : GetChartTitle(fieldName));
    acPieChart->setChecked(mChartType == 0);
    acBarChart->setChecked(mChartType == 1);
    acOrderCount->setChecked(mChartSortMode == csCount);
    acOrderName->setChecked(mChartSortMode == csName);
    chMain->SetView3D(mChartView3D);
    UpdateChartScrollBar();
    QApplication::restoreOverrideCursor();
    LogStep(QStringLiteral("CalcStats - END"));
}

// Applies the chart type, the 3D look and the check marks to the data already in the chart. It
// neither counts nor sorts, so a change of field or order has to go through CalcStats.
void TfmMainBase::UpdateStats()
{
    if (!chMain)
        return;
    LogStep(QStringLiteral("UpdateStats - START"));
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // The earlier value is put back at the end, so a caller that already ignores events is not
    // disturbed.
    const bool ignore = mIgnoreEvents;
    mIgnoreEvents = true;
    chMain->SetChartKind(mChartType);
    chMain->SetWidthPaging(mChartType == 1);
    acBarChart->setChecked(mChartType == 1);
    acPieChart->setChecked(mChartType == 0);
    chMain->SetView3D(mChartView3D);
    acView3D->setChecked(mChartView3D);
    acOrderCount->setChecked(mChartSortMode == csCount);
    acOrderName->setChecked(mChartSortMode == csName);
    mIgnoreEvents = ignore;
    UpdateChartScrollBar();
    QApplication::restoreOverrideCursor();
    LogStep(QStringLiteral("UpdateStats - END"));
}

void TfmMainBase::UpdateChartScrollBar()
{
    if (chMain)
        chMain->UpdateScrollBar();
}

// Builds one submenu for each field group and hangs the same submenus into both the folder menu
// and the chart menu. It runs on every recount, so the check mark follows the field in use.
void TfmMainBase::BuildStatsGroupMenu()
{
    TRootItem* root = Root();
    if (!pmStatsFolders || !root || !root->MetaInfo())
        return;
    pmStatsFolders->clear();
    subStatsFolders->clear();
    // The submenus belong to the window, so clearing the two menus does not delete them, and they
    // are found by their shared name. deleteLater is needed because a click in one of them leads
    // here through miStatsMenuClick, while its action is still at work.
    for (QMenu* old : findChildren<QMenu*>(QStringLiteral("statsGroup"), Qt::FindDirectChildrenOnly))
        old->deleteLater();
    TMetaInfo& meta = *root->MetaInfo();
    const QStringList& groups = meta.FieldGroupList();
    const QString mainGroup = LangText(QStringLiteral("strkShr_MetaInfoGroup_Main"), MetaGroupMainText());
    const int userGroup = meta.getUserDefinedFieldGroupListIdx();
    // One group spans all submenus, so only one field can be checked across the whole menu.
    auto* buttons = new QActionGroup(pmStatsFolders);
    for (int group = 0; group < groups.size(); ++group) {
        QString caption = groups[group];
        // The user's own title replaces the caption only. The fields are still matched by the
        // group's index.
        if (group == userGroup && Prefs && !Prefs->UserDefinedTitle().isEmpty())
            caption = Prefs->UserDefinedTitle();
        auto* sub = new QMenu(caption, this);
        sub->setObjectName(QStringLiteral("statsGroup"));
        const auto addField = [&](TDataField* field) {
            auto* action = sub->addAction(field->name());
            action->setToolTip(field->name());
            action->setCheckable(true);
            action->setChecked(field->GetID() == mStatsFieldID);
            action->setData(field->GetID());
            buttons->addAction(action);
            // The handler keeps the id and not the field pointer.
            const int id = field->GetID();
            connect(action, &QAction::triggered, this, [this, id] { miStatsMenuClick(id); });
        };
        const TDataFieldList& fields = meta.FieldList();
        for (int i = 0; i < fields.Count(); ++i) {
            TDataField* field = fields.getItem(i);
            // Only lookup fields can be counted by value. Dynamic ones are left out as well.
            if (!field || field->IsDynamic() || !field->IsLookupKind())
                continue;
            if (field->Group() == group && field->ListTypes().Contains(mTreeType))
                addField(field);
        }
        // The rating field is added to the main group by its id, without the tests made in the
        // loop above.
        if (groups[group] == mainGroup)
            if (TDataField* rating = meta.FieldList().getField(root->getRatingField()))
                addField(rating);
        // A group without fields for this tree type stays in the menus but is hidden.
        pmStatsFolders->addMenu(sub)->setVisible(!sub->isEmpty());
        subStatsFolders->addMenu(sub)->setVisible(!sub->isEmpty());
    }
}

void TfmMainBase::miStatsMenuClick(int fieldID)
{
    // A chosen field holds until another folder choice or field is chosen.
    mStatsFieldID = fieldID;
    // -5 is neither a preset nor the single-folder value, so CalcStats takes the id just stored.
    // Force is needed because that id now equals the current one. The chart type is chosen anew to
    // suit the number of values.
    CalcStats(-5, false, true);
}

void TfmMainBase::BuildChartStyleMenu()
{
    if (!subChartStyles)
        return;
    subChartStyles->clear();
    auto* group = new QActionGroup(subChartStyles);
    int tag = 0;
    for (const QString& name : TStatisticsChart::PaletteNames()) {
        QAction* action = subChartStyles->addAction(name);
        action->setToolTip(name);
        action->setCheckable(true);
        action->setData(tag++);
        action->setChecked(name == mChartStyle);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, name] {
            // The name is kept in the member so that a later rebuild of the menu restores it.
            mChartStyle = name;
            SetChartStyle(name);
        });
    }
    // Passes the palette to the chart as well, so a rebuilt menu and the chart agree.
    SetChartStyle(mChartStyle);
}

void TfmMainBase::SetChartStyle(const QString& name)
{
    if (!subChartStyles || !chMain)
        return;
    for (QAction* action : subChartStyles->actions()) {
        // Case is ignored, so a stored name that differs only in case still marks its action.
        const bool marked = action->text().compare(name, Qt::CaseInsensitive) == 0;
        action->setProperty(kPaletteMark.toUtf8().constData(), marked);
        action->setChecked(marked);
    }
    chMain->SetPaletteName(name);
}

void TfmMainBase::chMainClickSeries(int valueId)
{
    // The value's own folder, found by its id: its shortened label could
    // begin another folder's text, or none at all.
    if (valueId < 0 || !mTreeShowing)
        return;
    SelectStatsFolder(valueId);
}

// The preference decides, not the button: a click has already toggled the checkable button, and
// setChecked() brings it in line with the stored value. It does not emit clicked, so this handler
// is not called again.
void TfmMainBase::btLockToCurrentViewClick()
{
    if (!Prefs)
        return;
    Prefs->SetAutoSwitchStats(!Prefs->AutoSwitchStats());
    btLockToCurrentView->setChecked(Prefs->AutoSwitchStats());
    btLockToCurrentView->update();
}

// Reacts to the choice made for a folder. -2 changes nothing, and -1 hides the chart and shows the
// details. Other values go to CalcStats as the preset.
void TfmMainBase::ShowFolderChart(int choice)
{
    if (choice == -2)
        return;
    if (choice == -1)
        mStatsGroupPreset = -1;
    if (!pnChart || !pnDetailsView)
        return;
    if (choice == -1) {
        pnChart->hide();
        pnDetailsView->setVisible(true);
        return;
    }
    const bool autoSwitch = Prefs && Prefs->AutoSwitchStats();
    // The chart stays only if it was already visible and the automatic switch is on; this never
    // opens it. The details panel takes the opposite state, so one of the two is shown and the
    // other hidden.
    pnChart->setVisible(autoSwitch && pnChart->isVisible());
    pnDetailsView->setVisible(pnChart->isHidden());
    const bool ignore = mIgnoreEvents;
    mIgnoreEvents = true;
    // Also called when the chart has just been hidden, so its data matches the folder once it is
    // shown. Without force, a choice that leads to the same field costs no recount.
    CalcStats(choice, false, false);
    mIgnoreEvents = ignore;
}
