// The remaining commands and events of the main window: reset to defaults,
// random selection, status moves, frozen columns, the commands on the
// current item or the selection, the cloud sync command, the start-up hints,
// the thumbnail views' operations and the toolbar customising.
#include "ui/main/fMain.h"
#include "ui/tools/fCollection.h"
#include "ui/tools/fRepairFilesWizard.h"
#include "ui/tools/fFieldConversionTool.h"
#include "ui/sync/fCloudSyncProcess.h"
#include "global/dGlobalBase.h"
#include "ui/sync/fSyncComicTessel.h"

#include "filters/cFieldListManager.h"
#include "model/cFieldRefs.h"
#include "model/cLookupLists.h"
#include "model/cRootItem.h"
#include "platform/registry/Registry.h"
#include "services/FileUtils.h"
#include "services/MessageDialogs.h"
#include "services/cVellorPrefs.h"
#include "ui/common/cAppFonts.h"
#include "ui/common/fCheckBoxMsg.h"
#include "ui/main/cColumnFreeze.h"
#include "ui/main/cMainTreeModel.h"
#include "ui/main/cMainViews.h"
#include "ui/main/fFullSizeImage.h"
#include "ui/main/fImagesPopup.h"
#include "ui/tools/fUserDefinedFields.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSlider>
#include <QTabBar>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
// Folders sorted by name, or by their item counts.
constexpr int kGroupSortByName = 1005;
// Together with 1005 this is one of the two values that the shown methods compare with or assign
// to mGroupSortField. GetGroupSortDirection tests for this one, while the toggle and the buttons
// test for the name value.
constexpr int kGroupSortByCount = 1000;
// Written to the image views as their ThreadPoolSize property while the multi-threaded viewer
// preference is on; with the preference off the property gets 0.
constexpr int kThumbThreads = 10;

// One row of a command table. The handler type is a parameter, so the table can hold pointers to
// member functions of the window without this type having to name the class.
template <class TCommand>
struct TCommandEntry {
    const char* name;
    const char* caption;
    // For the table below this is a pointer to a TfmMain method without arguments. It needs an
    // object to be called on, which the connected lambda supplies as this.
    TCommand run;
};
} // namespace

// --- Commands of these parts ---

void TfmMain::CreateRestCommands()
{
    // The first column becomes the action's object name, and later code finds the actions by that
    // name: acSelectRandom, acLockChartView, acSaveAsXML and acSaveAsHTML are looked up further
    // down in this method. Renaming a row therefore means changing the lookups too, because a
    // failed lookup is skipped silently.
    const TCommandEntry<void (TfmMain::*)()> commands[] = {
        {"cmdManageCollections", "Manage Collections", &TfmMain::acManageCollectionsExecute},
        {"acEditLookupLists", "Edit &Lists...", &TfmMain::acEditLookupListsExecute},
        {"cmdEditLookupItemFromTree", "Edit &Lookup Item...", &TfmMain::acEditLookupItemFromTreeExecute},
        {"cmdEditLookupItemFromList", "Edit &Lookup Item...", &TfmMain::acEditLookupItemFromListExecute},
        {"cmdManageLookupListFromTree", "Manage Lookup List From Tree...", &TfmMain::acManageLookupListFromTreeExecute},
        {"cmdManageLookupListFromList", "Manage Lookup List From List...", &TfmMain::acManageLookupListFromListExecute},
        {"acLoanItem", "&Loan Item", &TfmMain::acLoanItemExecute},
        {"acReturnItem", "&Return Item", &TfmMain::acReturnItemExecute},
        {"acLoanList", "&Manage Loans", &TfmMain::acLoanListExecute},
        {"acPieChart", "Pie Chart", &TfmMain::acPieChartExecute},
        {"acBarChart", "Bar Chart", &TfmMain::acBarChartExecute},
        {"acOrderCount", "Order by Count", &TfmMain::acOrderCountExecute},
        {"acOrderName", "Order by Name", &TfmMain::acOrderNameExecute},
        {"acView3D", "View 3D On/Off", &TfmMain::acView3DExecute},
        {"acLockChartView", "Lock", &TfmMain::acLockChartViewExecute},
        {"cmdStatistics", "S&tatistics", &TfmMain::acStatsExecute},
        {"acPrefs", "&Options...", &TfmMain::acPrefsExecute},
        {"acPrefillSettings", "Pre-fill Settings", &TfmMain::acPrefillSettingsExecute},
        {"cmdCustomerSupport", "Customer &Support", &TfmMain::acSupportExecute},
        {"cmdMorvaneWebsite", "Morvane Website", &TfmMain::acWebMorvaneHomeExecute},
        {"acWebAffiliate", "Affiliate", &TfmMain::acWebAffiliateExecute},
        {"acConvertCurrency", "Convert Currency...", &TfmMain::acConvertCurrencyExecute},
        {"acSaveAsXML", "Save as X&ML...", &TfmMain::acSaveAsXMLExecute},
        {"acSaveAsHTML", "Save as &HTML...", &TfmMain::acSaveAsHTMLExecute},
        {"acExportAscii", "&Text...", &TfmMain::acExportAsciiExecute},
        {"acExportXSL", "&HTML...", &TfmMain::acExportXSLExecute},
        {"acExportXML", "&XML...", &TfmMain::acExportXMLExecute},
        {"acExportIPod", "&iPod Notes...", &TfmMain::acExportIPodExecute},
        {"cmdSynciPhone", "i&Phone or iPod Touch", &TfmMain::acExportPhoneExecute},
        {"cmdPrint", "&Print...", &TfmMain::acPrintDetailsReportExecute},
        {"cmdImportFromText", "Text", &TfmMain::cmdImportFromTextClick},
        {"cmdImportFromXML", "XML...", &TfmMain::cmdImportFromXMLClick},
        {"cmdPrintStats", "Print", &TfmMain::cmdPrintStatsClick},
        {"cmdResetToDefaults", "Reset to Defaults", &TfmMain::acResetToDefaultsExecute},
        {"acSelectRandom", "Select Random", &TfmMain::acSelectRandomExecute},
        {"cmdFreezeColumn", "Freeze Column", &TfmMain::cmdFreezeColumnClick},
        {"cmdUnfreezeColumn", "Unfreeze Column", &TfmMain::cmdUnfreezeColumnClick},
        {"cmdEditCurrentItem", "Edit", &TfmMain::cmdEditCurrentItemClick},
        {"cmdCurrentItemDuplicate", "Duplicate", &TfmMain::cmdCurrentItemDuplicateClick},
        {"cmdUnlinkCurrentItem", "Unlink", &TfmMain::cmdUnlinkCurrentItemClick},
        {"cmdUnMatchIssues", "Unlink Issue(s)", &TfmMain::cmdUnMatchIssuesClick},
        {"cmdConvertFields", "Transfer Field Data", &TfmMain::cmdConvertFieldsClick},
        {"cmdUserDefinedFields", "User Defined Fields", &TfmMain::cmdUserDefinedFieldsClick},
        {"acRepairFiles", "Update Image Links...", &TfmMain::acRepairFilesExecute},
        {"cmdAutoFlagCovers", "Auto Mark Custom Images", &TfmMain::acFlagCoverProcessExecute},
        {"btManageList", "Manage Current Picklist", &TfmMain::btManageListClick},
        {"cmdEditCollection", "Edit Collection", &TfmMain::cmdEditCollectionClick},
        {"cmdContextBarClose", "Hide Action Bar", &TfmMain::cmdContextBarCloseClick},
        {"cmdCustomizeToolbar", "Customize", &TfmMain::acCustomizeToolbarExecute},
        {"acThumbSizeDecrease", "Smaller Thumbnails", &TfmMain::acThumbSizeDecreaseExecute},
        {"acThumbSizeIncrease", "Larger Thumbnails", &TfmMain::acThumbSizeIncreaseExecute},
        {"imCloseNewUserPanel", "Close", &TfmMain::imCloseNewUserPanelClick},
    };
    // Rows are handled in table order, and a name already taken by an action is passed over, so
    // calling this again adds no second copy of a command.
    for (const auto& command : commands) {
        const QString name = QString::fromLatin1(command.name);
        // A command another part of the window made already stays its own.
        if (findChild<QAction*>(name))
            continue;
        auto* action = new QAction(QString::fromLatin1(command.caption), this);
        action->setObjectName(name);
        addAction(action);
        // The member pointer is copied out of the row because the lambda outlives this method,
        // whereas the table is a local array that is gone once the method returns.
        auto run = command.run;
        connect(action, &QAction::triggered, this, [this, run] { (this->*run)(); });
    }
    // The action is looked up by name instead of being taken from the loop, so the shortcut also
    // reaches one that another part of the window made first.
    if (QAction* random = findChild<QAction*>(QStringLiteral("acSelectRandom")))
        random->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    if (QAction* lock = findChild<QAction*>(QStringLiteral("acLockChartView"))) {
        lock->setCheckable(true);
        lock->setToolTip(tr("Lock stats view"));
        // Without preferences the lock starts as off. The member is set before the button so that
        // the check mark and the picture both follow the same value.
        mLockChartView = Prefs && Prefs->LockChartView();
        // Setting the check mark from code emits toggled but not triggered, so the lock command
        // does not run while the window is being set up.
        lock->setChecked(mLockChartView);
        // The picture number follows the state at start-up: 232 when the view is locked, 233 when
        // it is not.
        lock->setProperty("ImageIndex", mLockChartView ? 232 : 233);
    }
    // The status moves of the current item.
    const struct {
        const char* name;
        const char* caption;
        // Held as a plain int and cast back to TCollectionStatus in MoveCurrentItemToStatus, so a
        // row may hold only values of that enumeration.
        int status;
    } moves[] = {{"cmdCurrentItemNotInCollection", "Move To Not In Collection", csNotInCollection},
                 {"cmdCurrentItemToWishList", "Move to Wish List", csWanted},
                 {"cmdCurrentItemToCollection", "Move to Collection", csInCollection},
                 {"cmdCurrentItemToForSale", "Move to For Sale", csForSale},
                 {"cmdCurrentItemOnOrder", "Move To On Order", csOnOrder}};
    for (const auto& move : moves) {
        if (findChild<QAction*>(QString::fromLatin1(move.name)))
            continue;
        auto* action = new QAction(QString::fromLatin1(move.caption), this);
        action->setObjectName(QString::fromLatin1(move.name));
        // A copy for the lambda, since the row it comes from lives in a local array that ends with
        // this method.
        const int status = move.status;
        connect(action, &QAction::triggered, this, [this, status] { MoveCurrentItemToStatus(status); });
    }
    // The collection-status filter, one entry per choice of statuses.
    const char* const statusFilters[][2] = {{"acCSAll", "All"},
                                            {"acCSInCollection", "In Collection"},
                                            {"acCSNotInCollection", "Not In Collection"},
                                            {"acCSWanted", "On Wish List"},
                                            {"acCSForSale", "For Sale"},
                                            {"acCSOnOrder", "On Order"},
                                            {"acCSInCollectionForSale", "In Collection or For Sale"},
                                            {"acCSNotInCollectionWantedOnOrder", "Wish List"},
                                            {"acCSSold", "Sold"}};
    // A menu that already carries this name is reused and filled below; a new one is made only
    // when the window has none.
    auto* statusMenu = findChild<QMenu*>(QStringLiteral("subCollectionStatus"));
    if (!statusMenu) {
        statusMenu = new QMenu(tr("In Collection Status"), this);
        statusMenu->setObjectName(QStringLiteral("subCollectionStatus"));
    }
    // Both conditions guard against filling twice: the menu must have no entries yet, and the
    // first filter action must not exist elsewhere in the window.
    if (statusMenu->isEmpty() && !findChild<QAction*>(QStringLiteral("acCSAll"))) {
        // An action group is exclusive by default, so choosing one status filter clears the check
        // mark of the previous one.
        auto* statusGroup = new QActionGroup(this);
        // The position in the table is the filter's identity: it is compared with
        // mCollectionStatusFilterIndex and passed to the click handler. Wish list, for example, is
        // row 3, so inserting a row above it would make the same saved index select another
        // filter. New choices belong at the end.
        for (int index = 0; index < int(std::size(statusFilters)); ++index) {
            auto* action = new QAction(tr(statusFilters[index][1]), this);
            action->setObjectName(QString::fromLatin1(statusFilters[index][0]));
            action->setCheckable(true);
            action->setChecked(index == mCollectionStatusFilterIndex);
            statusGroup->addAction(action);
            statusMenu->addAction(action);
            connect(action, &QAction::triggered, this, [this, index] { CollectionStatusFilterClick(index); });
        }
    }
    // The menu that asks what to do with a dropped cover.
    pmFrontCoverDrop = new QMenu(this);
    pmFrontCoverDrop->setObjectName(QStringLiteral("pmFrontCoverDrop"));
    QAction* link = pmFrontCoverDrop->addAction(tr("Link to dropped file"));
    link->setObjectName(QStringLiteral("miLinkFrontCover"));
    connect(link, &QAction::triggered, this, &TfmMain::miLinkFrontCoverClick);
    QAction* copy = pmFrontCoverDrop->addAction(tr("Copy dropped file to default image folder, then link"));
    copy->setObjectName(QStringLiteral("miCopyFrontCover"));
    connect(copy, &QAction::triggered, this, &TfmMain::miCopyFrontCoverClick);

    // The folder sort buttons, where the folder panel has them.
    for (const char* name : {"cxSortAZ", "cxSortRefCount"})
        if (auto* button = findChild<QAbstractButton*>(QString::fromLatin1(name)))
            connect(button, &QAbstractButton::clicked, this, &TfmMain::cxSortAZClick);
    // The details page's menu saves the page too.
    if (pmDetailsView)
        for (const char* name : {"acSaveAsXML", "acSaveAsHTML"})
            if (QAction* save = findChild<QAction*>(QString::fromLatin1(name)))
                pmDetailsView->addAction(save);
    // All that follows works on the views. The actions and menus above are already complete at
    // this point, so they exist even when the window has no views.
    if (!mViews)
        return;
    // Drags start in the list, the folder tree and the image views; drops
    // land on the folders of the tree and the list.
    for (QAbstractItemView* view : std::initializer_list<QAbstractItemView*>{mViews->tvMain, mViews->tlMain,
                                                                            mViews->tnView, mViews->tnCoverFlow})
        if (view)
            view->viewport()->installEventFilter(this);
    // Only the folder tree and the list take drops; the two image views get the event filter above
    // but are not made drop targets here.
    for (QTreeView* tree : {mViews->tvMain, mViews->tlMain})
        if (tree)
            tree->viewport()->setAcceptDrops(true);
    // Comics dropped on a collection tab move to that collection.
    if (tcCollection) {
        tcCollection->setAcceptDrops(true);
        // The tab bar is filtered itself, not through a viewport, because it is a plain widget and
        // receives its drag and drop events directly.
        tcCollection->installEventFilter(this);
    }
    if (mViews->tnView) {
        // The viewport filter above sees the mouse and drag events. Key presses go to the view
        // that has the focus, so the view needs the filter as well.
        mViews->tnView->installEventFilter(this);
        // The shelf picture is a background brush made for one scroll position, so it has to be
        // made again whenever the scroll bar moves, or the boards would stand still behind the
        // moving thumbnails.
        connect(mViews->tnView->verticalScrollBar(), &QScrollBar::valueChanged, this,
                [this] { UpdateShelfWallpaper(); });
    }
}

// --- Reset to defaults ---

bool TfmMain::ConfirmResetToDefaults()
{
    // Only an explicit Yes counts as consent; any other way of leaving the question keeps the
    // settings.
    return AskYesNo(FormText(QStringLiteral("IDS_41"),
                             QStringLiteral("Are you sure you want to reset ALL settings to their default values?"))) ==
           mrYes;
}

// Works in a fixed order: rescue the designed toolbar layout, erase and reload the preferences,
// then rebuild menus, column and sort presets, layout and fonts from the fresh values. Rebuilding
// any of these before the reload would bring back the old settings.
void TfmMain::acResetToDefaultsExecute()
{
    if (!ConfirmResetToDefaults() || !Prefs)
        return;
    // The toolbars as designed, kept at start, survive the erase.
    const QString barDefault = QStringLiteral("Bars\\BarDefault");
    // Section and key are used twice, for reading before the erase and for writing afterwards, and
    // must be the same both times.
    const QString barLayout = QStringLiteral("Layout");
    const QByteArray designedBars = Prefs->Ini().ReadBinaryData(barDefault, barLayout);
    // Everything the program stored goes; the defaults come back.
    Prefs->Ini().EraseSection(QString());
    // The defaults are written first, then read into the preferences object, and only then does
    // the window load its own members from it. Each step takes its input from the one before.
    Prefs->ResetIni();
    Prefs->Reload();
    LoadMainSettings();
    // An empty value means that no designed layout was stored, so nothing is restored or written.
    // Otherwise the layout is applied and put back into the store, which keeps it available for
    // the next reset.
    if (!designedBars.isEmpty()) {
        restoreState(designedBars);
        Prefs->Ini().WriteBinaryData(barDefault, barLayout, designedBars);
    }
    SetDefaultFolderChoice();
    ApplySettings();
    EnsureMainMenuBar();
    BuildMainMenu();
    BuildFolderPresetMenu();
    BuildColumnMenu();
    BuildSortMenu();
    InitQuickSearchFields();
    // Goes through the numbers 0 to 255 and acts on those contained in the set of main list types,
    // so a list type added to that set is reset without a change here.
    if (mViews && Root())
        for (int type = 0; type < 256; ++type) {
            if (!mViews->GetMainListTypes().Contains(type))
                continue;
            const auto listType = TListType(type);
            // Either preset may be missing for a list type, so each is checked by itself; a type
            // without a sort preset still gets its columns reset.
            if (TDataFieldRefList* columns = mViews->GetActiveColumnFields(listType))
                columns->ResetToDefault();
            if (TSortFieldRefList* sort = mViews->GetCurrentSortFields(listType))
                sort->ResetToDefault();
        }
    // Comes after the presets were reset, because the visible columns are built from them. The
    // tree refresh and the sort preset then work with the new columns.
    UpdateListViewColumns(true);
    RefreshCollectionTree();
    if (mViews)
        mViews->ApplySortPreset();
    LoadScreenLayout();
    mScreenLayoutType = 255;
    SwitchLayout(DefaultScreenLayout(), true);
    BuildFilterMenu();
    // The font defaults are restored first and then applied to the window; the template refresh
    // that follows draws the details with the new fonts.
    TAppFonts::ResetToDefaults();
    TAppFonts::SetFonts(this);
    acRefreshTemplateExecute();
    UpdateInterface();
}

// --- Random selection ---

int TfmMain::RandomIndex(int count, int current, const std::function<int(int)>& draw)
{
    // Draws a position that differs from the current one. An empty list gives -1, and a list of
    // one gives its only position even when that is the current one. The draw function must return
    // 0 to count - 1.
    if (count <= 0)
        return -1;
    int index = draw(count);
    // Repeats the draw until it leaves the current position. With count 5 and current 2, the draws
    // 2, 2, 4 give 4. The test for at least two entries keeps a single-item list from looping
    // forever, and a current of -1 matches no valid draw, so the first one stands.
    while (index == current && count >= 2)
        index = draw(count);
    return index;
}

// Finds the position of the current item in whichever view is showing, lets RandomIndex pick
// another, and selects that item in the way the view requires.
void TfmMain::acSelectRandomExecute()
{
    if (!mViews || !mViews->mCurrentList)
        return;
    const TDataRefList& list = *mViews->mCurrentList;
    int current = -1;
    switch (mViews->mCurrentView) {
    case TMainViews::vList:
        // The list view may show folders and other rows between the items, so its position is
        // found by looking up the focused item and not by taking a row number.
        if (TDataItem* focused = FocusedListItem())
            current = list.IndexOf(focused);
        break;
    case TMainViews::vThumbnails:
        // In the image views the row number is used directly as the position in the current list.
        // An invalid index reports row -1, which fits the meaning of no current item.
        current = mViews->tnView ? mViews->tnView->currentIndex().row() : -1;
        break;
    case TMainViews::vCoverFlow:
        current = mViews->tnCoverFlow ? mViews->tnCoverFlow->currentIndex().row() : -1;
        break;
    default:
        if (mViews->cxMainCardView && mViews->cxMainCardView->selectionModel()) {
            QModelIndexList rows = mViews->cxMainCardView->selectionModel()->selectedRows();
            if (!rows.isEmpty())
                current = std::min_element(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) {
                              return a.row() < b.row();
                          })->row();
        }
        break;
    }
    // Seeded from the system: each run picks differently.
    const int index = RandomIndex(list.Count(), current, [](int count) {
        // The upper bound is exclusive: for a count of 5 this gives 0 to 4, as RandomIndex
        // requires.
        return int(QRandomGenerator::global()->bounded(count));
    });
    if (index < 0)
        return;
    TDataItem* item = list.getItem(index);
    if (mViews->mCurrentView == TMainViews::vList) {
        // With the folder tree showing, the present state is saved first, and without it the saved
        // state is cleared. RestoreState then runs on that basis with the chosen item as its
        // target.
        if (mViews->TreeShowing())
            SaveState();
        else
            ClearState();
        RestoreState(item, true, false);
        if (mViews->tlMain)
            mViews->tlMain->scrollTo(mViews->tlMain->currentIndex());
    } else {
        mViews->SelectItem(item, -1);
        if (mViews->mCurrentView == TMainViews::vThumbnails)
            UpdateShelfWallpaper();
    }
    UpdateInterface();
}

// --- Status moves and the status filter ---

void TfmMain::CollectionStatusFilterClick(int index)
{
    // The filter has to be in place before the statistics are calculated and the view is
    // refreshed, since both should reflect the new choice of statuses.
    SetCollectionStatusFilter(index, true);
    CalcStats(mGroupFieldPreset, true, true);
    DoRefresh();
    UpdateInterface();
}

// Shared by the five move commands, which differ only in the status they pass. A read-only
// collection is left untouched, and a change is saved at once, before the lists are refreshed.
void TfmMain::MoveCurrentItemToStatus(int status)
{
    TDataItem* item = GetCurrentCollectionItem();
    if (!item || !Root() || Root()->ModeReadOnly())
        return;
    item->SetCollectionStatus(TCollectionStatus(status));
    SaveDatabase();
    DoRefresh();
    UpdateInterface();
}

// --- Frozen columns ---

int TfmMain::ColumnLockIdx() const
{
    return mViews ? mViews->mColumnLockIdx : -1;
}

namespace {
// The columns of band 0 and the band and in-band position of a column.
struct TColumnBands {
    // The defaults describe a column that was not found: inBand stays at -1, which both column
    // commands test before doing anything.
    int band0Count = 0;
    int band = 1;
    int inBand = -1;
};

// Translates a column number of the whole list into a band and a position within that band. Band 0
// holds the frozen columns, band 1 the scrolling ones.
TColumnBands BandsOf(const TMainTreeModel* model, int column)
{
    TColumnBands bands;
    if (!model)
        return bands;
    const auto& columns = model->Columns();
    // Counted before the column number is checked, so the number of band 0 columns is right even
    // when the column is out of range.
    for (const TListColumn& entry : columns)
        if (entry.band == 0)
            ++bands.band0Count;
    if (column < 0 || column >= int(columns.size()))
        return bands;
    bands.band = columns[std::size_t(column)].band;
    // The columns are ordered by band, band 0 first.
    bands.inBand = bands.band == 0 ? column : column - bands.band0Count;
    return bands;
}

// Moves one field within a column preset. The unique pointer owns the field between the two steps,
// and move.from must be a valid position, because it is not checked here.
void MoveField(TDataFieldRefList& preset, const TColumnMove& move)
{
    std::unique_ptr<TDataItem> field = preset.ExtractByIndex(move.from);
    // The target counts positions after the field was taken out. Moving B from 1 to 3 in A B C D E
    // first leaves A C D E, then gives A C D B E. A target of 4 equals the remaining count, so B
    // goes to the end; a negative target does the same.
    if (move.to < 0 || move.to >= preset.Count())
        preset.AddOwned(std::move(field));
    else
        preset.InsertOwnedByIndex(move.to, std::move(field));
}
} // namespace

// Moves the column last hit by the mouse from the scrolling band to the frozen one. The field
// order and the lock index describe the same split, so they are changed together and only after a
// move has been found.
void TfmMain::cmdFreezeColumnClick()
{
    TDataFieldRefList* preset = mViews ? mViews->GetActiveColumnFields(TListType(mListType)) : nullptr;
    const TColumnBands bands = BandsOf(mViews ? mViews->ListModel() : nullptr, mHitColumn);
    if (!preset || bands.band != 1 || bands.inBand < 0)
        return;
    // The shown columns and the preset's fields need not have the same numbering, so the position
    // in the band, the band 0 count, the selection mode and the field count are turned into preset
    // positions here. No result means the column stays where it is.
    const auto move = FreezeColumnMove(bands.inBand, bands.band0Count, mViews->mSelectionMode, preset->Count());
    if (!move)
        return;
    MoveField(*preset, *move);
    mViews->mColumnLockIdx += 1;
    // Stored in the preferences right after the change, so that the saved number of locked columns
    // keeps up with the field order in the preset.
    if (Prefs)
        Prefs->SetColumnLockIdx(mViews->mColumnLockIdx);
    // The columns are rebuilt from the changed preset first; the tree is then refreshed to fit
    // them.
    UpdateListViewColumns(false);
    RefreshCollectionTree();
}

// The reverse of cmdFreezeColumnClick: it accepts only a column of band 0 and lowers the lock
// index by one. A change to the way one of them updates the preset, the index or the preferences
// belongs in both.
void TfmMain::cmdUnfreezeColumnClick()
{
    TDataFieldRefList* preset = mViews ? mViews->GetActiveColumnFields(TListType(mListType)) : nullptr;
    const TColumnBands bands = BandsOf(mViews ? mViews->ListModel() : nullptr, mHitColumn);
    if (!preset || bands.band != 0 || bands.inBand < 0)
        return;
    const auto move = UnfreezeColumnMove(bands.inBand, bands.band0Count, mViews->mSelectionMode, preset->Count());
    if (!move)
        return;
    MoveField(*preset, *move);
    mViews->mColumnLockIdx -= 1;
    if (Prefs)
        Prefs->SetColumnLockIdx(mViews->mColumnLockIdx);
    UpdateListViewColumns(false);
    RefreshCollectionTree();
}

// --- Commands on the current item or the selection ---

void TfmMain::cmdEditCurrentItemClick()
{
    if (TDataItem* item = GetCurrentItem())
        EditItem(item);
}

void TfmMain::cmdCurrentItemDuplicateClick()
{
    if (TDataItem* item = GetCurrentCollectionItem())
        DuplicateItem(item);
}

void TfmMain::cmdUnlinkCurrentItemClick()
{
    if (TDataItem* item = GetCurrentCollectionItem())
        item->Unlink();
    UpdateInterface();
}

void TfmMain::cmdUnMatchIssuesClick()
{
    // Unlinking the selection is offered for the main list only; with any other list type the
    // command ends before it reads the selection.
    if (mListType != kListTypeMain)
        return;
    TDataRefList selected(nullptr, nullptr);
    GetSelectedItems(selected, true);
    for (TDataItem* item : selected)
        item->Unlink();
    ShowInfoMessage(FormatMessageTemplate(
        LangText(QStringLiteral("strIssuesUnmatched"), QStringLiteral("%s issue(s) unlinked.")),
        {QString::number(selected.Count())}));
    UpdateInterface();
}

// Hands the dialog a vector of item pointers copied from the list. The items themselves are not
// copied, so edits made in the dialog reach the collection directly.
bool TfmMain::OpenFieldConversion(const TDataRefList& items)
{
    if (!Root())
        return false;
    return TfmFieldConversionToolComic::OpenForm(this, *Root(), std::vector<TDataItem*>(items.begin(), items.end()));
}

void TfmMain::cmdConvertFieldsClick()
{
    // Must come first: this may replace the example collection with a new one, and a state or
    // selection taken earlier would then refer to items of the old collection.
    CheckDemoDatabase();
    SaveState();
    TDataRefList selected(nullptr, nullptr);
    GetSelectedItems(selected, true);
    // Saving, refreshing and restoring happen only when the dialog reports success. The automatic
    // sync below is started in either case.
    if (OpenFieldConversion(selected)) {
        SaveDatabase();
        RefreshCollectionTree();
        RestoreState(nullptr, true, false);
    }
    StartAutosync();
}

bool TfmMain::OpenUserDefinedFields()
{
    return TfmUserDefinedFields::OpenForm(this, TListTypeSet{kListTypeMain, kListTypeSection});
}

void TfmMain::cmdUserDefinedFieldsClick()
{
    SaveState();
    // Paired with the unlock at the end. There is no return in between, and one added there would
    // leave the state locked.
    LockState();
    if (OpenUserDefinedFields() && Root()) {
        TMetaInfo* meta = Root()->MetaInfo();
        // The dialog can delete the very field by which the folders are grouped. The stored id
        // then finds nothing, so it is reset to -1 and the folder preset is rebuilt before the
        // tree is built again.
        if (meta && !meta->FieldList().FindFieldByID(mSingleFolderPresetID)) {
            mSingleFolderPresetID = -1;
            RebuildSingleFolderPreset();
            ShowFolder(mGroupFieldPreset);
        }
        SaveDatabase();
        InitTree();
        UpdateListViewColumns(false);
        RefreshCollectionTree();
        // The user's fields can be searched too, so the field menu of the quick search is filled
        // again after they changed.
        InitQuickSearchFields();
    }
    // Runs after a cancelled dialog as well. The state is unlocked first and restored second, the
    // opposite of the order at the start.
    UnlockState();
    RestoreState(nullptr, true, false);
}

bool TfmMain::OpenRepairFiles()
{
    return Root() && TfmRepairFilesWizardComic::OpenForm(this, *Root());
}

void TfmMain::acRepairFilesExecute()
{
    if (!OpenRepairFiles())
        return;
    SaveDatabase();
    RefreshCollectionTree();
}

void TfmMain::acFlagCoverProcessExecute()
{
    // Without a collection the question is not even asked, because the first condition already
    // ends the test.
    if (!Root() || AskYesNo(LangText(QStringLiteral("strConfirmAutoCoverFlag"),
                                     QStringLiteral("Mark the covers that differ from the online ones as your own?"))) !=
                       mrYes)
        return;
    Root()->DoAutoFlagCovers(this);
    SaveDatabase();
    RefreshCollectionTree();
}

void TfmMain::btManageListClick()
{
    TDataFieldRefList* preset = mViews ? mViews->GetActiveGroupFields(TListType(mTreeType)) : nullptr;
    if (!preset || preset->Count() == 0)
        return;
    // Takes the last field of the folder preset, which is the innermost grouping level: with three
    // fields that is the one at index 2. The check for an empty preset above keeps the index from
    // becoming -1.
    ManageLookupListOfField(preset->getItem(preset->Count() - 1)->Field());
    StartAutosync();
}

bool TfmMain::OpenEditCollection(TCollectionObject* collection)
{
    return OpenCollectionDialog(LangText(QStringLiteral("strCollectionEdit"), QStringLiteral("Edit Collection")),
                                collection);
}

void TfmMain::cmdEditCollectionClick()
{
    if (!mEditCollection)
        return;
    if (OpenEditCollection(mEditCollection)) {
        // The hook is optional and may not have been set, so it is tested before it is called. The
        // tabs are rebuilt because the name shown on them may have been edited.
        if (mViews && mViews->Hooks().RebuildCollectionTabs)
            mViews->Hooks().RebuildCollectionTabs();
        SaveDatabase();
    }
    // The pointer serves for one command only. Clearing it after a cancel too keeps a later call
    // from editing a collection that was chosen earlier.
    mEditCollection = nullptr;
}

void TfmMain::cmdContextBarCloseClick()
{
    if (Prefs)
        Prefs->SetShowContextBar(false);
    // Uses the full condition for showing the bar. As the preference was just switched off, and
    // missing preferences also count as off, the result here is a hidden bar.
    if (auto* bar = findChild<QWidget*>(QStringLiteral("pnContext")))
        bar->setVisible(GetCurrentItem() && Prefs && Prefs->ShowContextBar());
}

void TfmMain::cmdIncreaseFontSizeClick()
{
    // The font commands of the window already apply the size everywhere.
    if (QAction* larger = findChild<QAction*>(QStringLiteral("cmdLargerFont")))
        larger->trigger();
    acRefreshTemplateExecute();
}

void TfmMain::acThumbSizeDecreaseExecute()
{
    // A Qt slider limits its value to its own range, so a step beyond the smallest size changes
    // nothing and needs no check here.
    if (tbThumbSize)
        tbThumbSize->setValue(tbThumbSize->value() - 1);
}

void TfmMain::acThumbSizeIncreaseExecute()
{
    if (tbThumbSize)
        tbThumbSize->setValue(tbThumbSize->value() + 1);
}

void TfmMain::imCloseNewUserPanelClick()
{
    if (Prefs)
        Prefs->SetHideNewUserPanel(true);
    if (auto* panel = findChild<QWidget*>(QStringLiteral("pnNewUser")))
        panel->hide();
}

// --- Toolbar customising ---

void TfmMain::OpenCustomizeToolbars()
{
    // Shows the toolbars on the left and the commands of the chosen one on the right, both with
    // check boxes. Changes are collected in a table of flags and reach the toolbars only after OK,
    // so Cancel needs nothing undone.
    QDialog dialog(this);
    dialog.setWindowTitle(tr("Customize"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* lists = new QHBoxLayout;
    auto* bars = new QListWidget(&dialog);
    auto* commands = new QListWidget(&dialog);
    lists->addWidget(bars);
    lists->addWidget(commands, 1);
    layout->addWidget(new QLabel(tr("Toolbars and their commands:"), &dialog));
    layout->addLayout(lists);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    // The choices are kept per toolbar and applied on OK only.
    const QList<QToolBar*> toolBars = findChildren<QToolBar*>();
    // Indexed by toolbar and then by action, in the order of toolBars and of each toolbar's
    // actions. The two list widgets keep that same order, so a row number can serve as an index
    // throughout.
    std::vector<std::vector<bool>> shown(std::size_t(toolBars.size()));
    for (int b = 0; b < toolBars.size(); ++b) {
        auto* entry = new QListWidgetItem(toolBars[b]->windowTitle().isEmpty() ? toolBars[b]->objectName()
                                                                               : toolBars[b]->windowTitle(),
                                          bars);
        entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
        // Asks whether the bar would be visible if the window were, so a bar counts as shown even
        // while the window itself is hidden.
        entry->setCheckState(toolBars[b]->isVisibleTo(this) ? Qt::Checked : Qt::Unchecked);
        for (QAction* action : toolBars[b]->actions())
            shown[std::size_t(b)].push_back(action->isVisible());
    }
    int currentBar = -1;
    // Copies the check marks on the right into the flags of the toolbar they belong to. It does
    // nothing while no toolbar has been chosen.
    auto storeCommands = [&] {
        if (currentBar < 0)
            return;
        for (int i = 0; i < commands->count(); ++i)
            shown[std::size_t(currentBar)][std::size_t(i)] = commands->item(i)->checkState() == Qt::Checked;
    };
    connect(bars, &QListWidget::currentRowChanged, &dialog, [&](int row) {
        // The marks of the previous toolbar have to be stored before the list is cleared and
        // currentBar changes; otherwise they would be lost or written to the wrong toolbar.
        storeCommands();
        commands->clear();
        currentBar = row;
        if (row < 0)
            return;
        const QList<QAction*> actions = toolBars[row]->actions();
        for (int i = 0; i < actions.size(); ++i) {
            // Separators get a row as well. Leaving them out would shift the rows after them, and
            // row and action numbers would no longer agree.
            const QString text = actions[i]->isSeparator() ? QStringLiteral("----") : actions[i]->text();
            // Works on a copy of the caption, because remove changes the string in place. The
            // shortcut marker is dropped, so "&Print..." is listed as "Print...".
            auto* entry = new QListWidgetItem(QString(text).remove(QLatin1Char('&')), commands);
            entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
            entry->setCheckState(shown[std::size_t(row)][std::size_t(i)] ? Qt::Checked : Qt::Unchecked);
        }
    });
    // Choosing the first row fires the handler connected above, which fills the command list. The
    // connection therefore has to exist before this call.
    if (!toolBars.isEmpty())
        bars->setCurrentRow(0);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The handler stores marks only when another toolbar is chosen, so those of the toolbar on
    // display at the time of OK still have to be collected here.
    storeCommands();
    for (int b = 0; b < toolBars.size(); ++b) {
        toolBars[b]->setVisible(bars->item(b)->checkState() == Qt::Checked);
        const QList<QAction*> actions = toolBars[b]->actions();
        for (int i = 0; i < actions.size(); ++i)
            actions[i]->setVisible(shown[std::size_t(b)][std::size_t(i)]);
    }
}

void TfmMain::acCustomizeToolbarExecute()
{
    OpenCustomizeToolbars();
}

void TfmMain::EnsureMainMenuBar()
{
    // The main menu is the window's menu bar; it is built when it is empty.
    if (menuBar()->actions().isEmpty())
        BuildMainMenu();
    menuBar()->setVisible(true);
}

// --- Cloud sync command ---

QString TfmMain::OnlineUserName() const
{
    // Both the global module and its account store may be absent; either case gives an empty name,
    // which IsSignedIn treats as not signed in.
    TAccountCredentials* store = dmGlobal ? dmGlobal->AccountStore() : nullptr;
    return store ? store->GetUser() : QString();
}

bool TfmMain::HasOnlineUserName() const
{
    return !OnlineUserName().isEmpty();
}

bool TfmMain::IsSignedIn() const
{
    // Being signed in means here that the account store holds a user name; no connection is made
    // to find out.
    return HasOnlineUserName();
}

bool TfmMain::OpenCloudSync()
{
    return TfmCloudSyncProcess::OpenForm(this);
}

void TfmMain::cmdExportTesselClick()
{
    // Blocks the sync for the whole command, including the two branches that only show a message.
    // The matching call at the end must be reached on each path, so a return should not be added
    // in between.
    BlockSync(true, false);
    if (IsDemoDatabase()) {
        ShowInfoMessage(LangText(QStringLiteral("strCloudSyncDemoDB"),
                                 QStringLiteral("The example collection cannot be synchronised. Start a collection "
                                                "of your own first.")));
    } else if (!IsSignedIn()) {
        ShowInfoMessage(LangText(QStringLiteral("strCloudSyncNotLoggedIn"),
                                 QStringLiteral("Please sign in to your online account first (Tools > Online Account).")));
    } else {
        // The state is saved before the dialog because the refresh afterwards rebuilds the tree;
        // restoring brings the user back to the earlier place. The refresh does not depend on the
        // dialog's result.
        SaveState();
        OpenCloudSync();
        RefreshCollectionTree();
        RestoreState(nullptr, true, false);
        StartAutosync();
    }
    BlockSync(false, false);
}

// --- Older online-collection sync command ---

bool TfmMain::OpenTesselSync()
{
    // The lists show the collection while the dialog is open; a download may
    // remove comics, so from just before it no row is drawn from them, and
    // the views are built again afterwards.
    return TfmSyncComicTessel::OpenForm(mListType, this, [this] {
        // The list is marked invalid before its entries are removed, so that nothing relies on it
        // while it is being emptied.
        SetListValid(false);
        if (TDataRefList* current = CurrentList())
            current->Clear();
    });
}

void TfmMain::cmdSyncTesselClick()
{
    if (!Root())
        return;
    BlockSync(true, false);
    SaveState();
    LockState();
    OpenTesselSync();
    // Follows the dialog whatever its result, because the callback may already have invalidated
    // and emptied the list that the views show.
    EndListRebuild();
}

// --- Start-up hints and guards ---

void TfmMain::CheckDemoDatabase()
{
    if (!IsDemoDatabase() || !Root())
        return;
    const QString br = QStringLiteral("\n");
    // The text has five placeholders, each filled with a line break, so a translation can decide
    // where its paragraphs end.
    const QString question = FormatMessageTemplate(
        FormText(QStringLiteral("IDS_39"),
                 QStringLiteral("You are working in the example collection.%s%sAnything you add now goes into the "
                                "example.%s%sStart a new, empty collection of your own now?%s")),
        {br, br, br, br, br});
    if (AskYesNo(question) != mrYes)
        return;
    NewDatabase();
    // Checked again because NewDatabase replaces the collection, and the lines below use the new
    // root item.
    if (!Root())
        return;
    // Numbered like the first collection: an existing file is never named again.
    const QString base = FormText(QStringLiteral("IDS_40"), QStringLiteral("My Collection."));
    const QString fileName = NumberedCollectionFileName(GetDocumentsProductFolder(),
                                                        base.endsWith(QLatin1Char('.')) ? base.chopped(1) : base,
                                                        Root()->getFileExtension());
    Root()->SetFileName(fileName);
    if (Prefs) {
        // The preferences get the new name and its folder as well, so that they point to the new
        // collection and no longer to the example.
        Prefs->SetCurrentDatabaseFilename(fileName);
        Prefs->SetDataFolder(QFileInfo(fileName).absolutePath());
    }
}

// The state of the check box comes back through checked, separately from the button that is
// returned. Callers can thus act on the box even when the question was declined.
int TfmMain::AskCheckBoxMessage(const QString& caption, const QString& text, const QString& checkBox, int flags,
                                bool& checked, const QString& buttonText)
{
    return TfmCheckBoxMsg::OpenForm(this, caption, text, checkBox, flags, false, checked, buttonText);
}

void TfmMain::CheckOverdueLoans()
{
    // The question appears only when there is something overdue and the user has not switched the
    // notice off. A missing collection or missing preferences end the check first.
    if (!Root() || !Prefs || !Root()->HasOverdueLoans() || !Prefs->ShowOverdueLoans())
        return;
    bool dontNotify = false;
    const int answer = AskCheckBoxMessage(
        LangText(QStringLiteral("strOverdueLoansCaption"), QStringLiteral("Overdue Loans")),
        LangText(QStringLiteral("strOverdueLoans"), QStringLiteral("Some loans are overdue. Open the loan manager now?")),
        LangText(QStringLiteral("strDoNotNotifyOverdueLoans"), QStringLiteral("Do not notify me of overdue loans")),
        kMsgFlagYesNo, dontNotify, QString());
    if (answer == mrYes)
        OpenLoanManager(true);
    // Stored whatever the answer was, so ticking the box and choosing No also stops the notice in
    // future.
    Prefs->SetShowOverdueLoans(!dontNotify);
}

void TfmMain::ShowSyncHint()
{
    TRootItem* root = Root();
    // The hint needs at least five comics, a USN of 0 and a preference that still allows it: four
    // comics give no hint, five with a USN of 0 do.
    if (!root || !Prefs || !root->ItemList() || root->ItemList()->Count() <= 4 || root->USN() != 0 ||
        !Prefs->ShowSyncOnboardingPopup())
        return;
    bool dontNotify = false;
    const int answer = AskCheckBoxMessage(
        LangText(QStringLiteral("strSyncHintHeader"), QStringLiteral("Keep your collection safe")),
        FormatMessageTemplate(LangText(QStringLiteral("strSyncHintCaption"),
                                       QStringLiteral("Your collection holds %s comics. Synchronise it with the "
                                                      "cloud to keep a copy online?")),
                              {QString::number(root->ItemList()->Count())}),
        LangText(QStringLiteral("strSyncHintDoNotNotify"), QStringLiteral("Do not show this again")),
        kMsgFlagOkCancel, dontNotify, LangText(QStringLiteral("strSyncHintButton"), QStringLiteral("Synchronise")));
    // Goes through the normal command and not straight to the dialog, so its checks for the
    // example collection and for the account apply here too.
    if (answer == mrOk)
        cmdExportTesselClick();
    Prefs->SetShowSyncOnboardingPopup(!dontNotify);
}

// --- Thumbnail views ---

void TfmMain::RefreshItemThumb(TDataItem* item)
{
    // Only the thumbnail view is served; RefreshItemImages also handles the cover flow and the
    // info panel.
    if (!mViews || mViews->mCurrentView != TMainViews::vThumbnails || !mViews->mCurrentList || !mViews->tnView)
        return;
    const int index = mViews->mCurrentList->IndexOf(item);
    // The position comes from the list but is used in the model, so it is checked against the
    // model's row count as well. An item that is not in the list gives a negative position and is
    // ignored.
    if (index >= 0 && index < mViews->tnView->model()->rowCount())
        SetThumbImage(mViews->tnView, index, item->SafeThumbfilePath());
}

void TfmMain::RefreshItemImages(TDataItem* item)
{
    if (!mViews || !mViews->mCurrentList)
        return;
    // No image view is chosen while the list or the cards are showing. The picture step is then
    // skipped, but the info panel is still updated.
    QListView* view = mViews->mCurrentView == TMainViews::vThumbnails  ? mViews->tnView
                      : mViews->mCurrentView == TMainViews::vCoverFlow ? mViews->tnCoverFlow
                                                                       : nullptr;
    const int index = mViews->mCurrentList->IndexOf(item);
    if (view && index >= 0 && index < view->model()->rowCount()) {
        view->clearSelection();
        SetThumbImage(view, index, item->SafeThumbfilePath());
    }
    UpdateInfoPanel(item);
}

void TfmMain::SetThumbImage(QListView* view, int index, const QString& file)
{
    if (!view || !view->model() || index < 0 || index >= view->model()->rowCount())
        return;
    const QModelIndex row = view->model()->index(index, 0);
    // The view draws an item's thumbnail file: a visible image loads now,
    // the others when they are scrolled into view.
    view->setProperty("LastThumbFile", file);
    // Repaints the one row, and only if it lies at least partly inside the visible area and the
    // view is not holding back its updates.
    if (view->updatesEnabled() && view->viewport()->rect().intersects(view->visualRect(row)))
        view->update(row);
}

void TfmMain::ThumbViewMouseDown(QListView* view, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                                 const QPoint& pos)
{
    if (!view || !view->selectionModel())
        return;
    const QModelIndex index = view->indexAt(pos);
    // Remembered before anything changes, because the selection below would make the clicked item
    // look as if it had been selected all along.
    const bool wasSelected = index.isValid() && view->selectionModel()->isSelected(index);
    // A plain right click on an unselected item selects it alone, so a context menu refers to that
    // item. On an item already selected, the whole selection stays, which keeps a menu for several
    // items possible.
    if (index.isValid() && button == Qt::RightButton &&
        !(modifiers & (Qt::ShiftModifier | Qt::ControlModifier)) && !wasSelected)
        view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    if (view->focusPolicy() != Qt::NoFocus)
        view->setFocus();
    // Also true for a click on empty space, where there is no valid index. A click on a selected
    // item skips both updates.
    if (!wasSelected) {
        UpdateInterface();
        UpdateSelectionStatus();
    }
}

void TfmMain::UpdateThumbThreadPool()
{
    const int threads = Prefs && Prefs->MultiThreadedThumbnailViewer() ? kThumbThreads : 0;
    if (!mViews)
        return;
    for (QListView* view : {mViews->tnView, mViews->tnCoverFlow})
        if (view)
            view->setProperty("ThreadPoolSize", threads);
}

void TfmMain::UpdateShelfWallpaper()
{
    QListView* view = mViews ? mViews->tnView : nullptr;
    if (!view)
        return;
    view->setProperty("BottomGap", mThumbBottomGap);
    if (mShelfLookIdx <= 0 || mThumbBitmap.isNull()) {
        // No shelf: the boards of an earlier look go with it.
        QPalette palette = view->viewport()->palette();
        // The brush is replaced only if it is a texture, that is, a shelf set by an earlier call.
        // A background without one is left alone, which saves a needless palette change.
        if (palette.brush(QPalette::Base).style() == Qt::TexturePattern) {
            palette.setBrush(QPalette::Base, view->palette().brush(QPalette::Base));
            view->viewport()->setPalette(palette);
        }
        return;
    }
    // A view without a grid size reports an invalid one; the icon size then serves as the cell
    // size.
    const QSize grid = view->gridSize().isValid() ? view->gridSize() : view->iconSize();
    // Scaling is done only when the cell height has changed or no scaled picture exists, so
    // scrolling reuses the last one. Code that puts another picture into mThumbBitmap has to clear
    // mScaledThumbBitmap, since a new picture at the same height is not noticed here.
    if (grid.height() != mThumbHeight || mScaledThumbBitmap.isNull()) {
        mThumbWidth = grid.width();
        mThumbHeight = grid.height();
        mScaledThumbBitmap = ScaleShelf(mThumbBitmap.toImage(), mThumbWidth, mThumbHeight);
    }
    QPalette palette = view->viewport()->palette();
    // The scroll position goes into the picture because the brush fills the viewport, which does
    // not move with its contents.
    palette.setBrush(QPalette::Base, QBrush(ShelfWallpaper(mScaledThumbBitmap, view->verticalScrollBar()->value())));
    view->viewport()->setPalette(palette);
}

void TfmMain::UpdateStateImages()
{
    const bool show = Prefs && Prefs->ShowInCollectionIndicator();
    if (!mViews)
        return;
    for (QTreeView* tree : {mViews->tlMain, mViews->tvMain})
        if (tree) {
            tree->setProperty("ShowStateImages", show);
            // Setting a dynamic property does not repaint anything by itself, so the visible rows
            // are redrawn explicitly.
            tree->viewport()->update();
        }
}

void TfmMain::ToggleGroupSortField()
{
    // Any value other than the name order, including one not set by this code, changes to the name
    // order.
    mGroupSortField = mGroupSortField == kGroupSortByName ? kGroupSortByCount : kGroupSortByName;
    UpdateGroupSortButtons();
}

// Both sort buttons are connected to this slot, so a click on either one switches to the other
// order. The wait cursor and the sync block each have their counterpart below and surround the
// refresh.
void TfmMain::cxSortAZClick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    BlockSync(true, false);
    ToggleGroupSortField();
    RefreshCollectionTree();
    QApplication::restoreOverrideCursor();
    UpdateInterface();
    BlockSync(false, false);
}

void TfmMain::UpdateGroupSortButtons()
{
    const bool byName = mGroupSortField == kGroupSortByName;
    // A button and an action may share the same object name, so both kinds are looked up and
    // either may be missing. Setting the check mark from code does not emit clicked, so
    // cxSortAZClick is not called again from here.
    for (const auto& [name, pressed] : {std::pair{QStringLiteral("cxSortAZ"), byName},
                                        std::pair{QStringLiteral("cxSortRefCount"), !byName}}) {
        if (auto* button = findChild<QAbstractButton*>(name)) {
            button->setCheckable(true);
            button->setChecked(pressed);
        }
        if (auto* action = findChild<QAction*>(name)) {
            action->setCheckable(true);
            action->setChecked(pressed);
        }
    }
}

int TfmMain::GetGroupSortDirection(const TLookupList* list) const
{
    // The cast brings both pointers to the same type for the comparison; only the identity of the
    // list matters, not its contents.
    const bool yearList = list && Root() && static_cast<const TDataList*>(list) == Root()->GetYearList();
    // Gives -1 when sorting by count and 1 when sorting by name, except that the year list gets -1
    // in both cases, so its folders run the opposite way to those of other lists sorted by name.
    return mGroupSortField == kGroupSortByCount || yearList ? -1 : 1;
}
