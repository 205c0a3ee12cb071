// The comic add screen: its form, tabs, modes, settings, searches, adding
// as a trade paperback, and the openers the other windows call.
#include "ui/add/fAddFromAlmanexComic.h"

#include "comic/cComic.h"
#include "comic/cComicLookups.h"
#include "comic/cComicSection.h"
#include "model/cRootItem.h"
#include "services/ScannerFacade.h"
#include "services/TextUtils.h"
#include "platform/registry/Registry.h"
#include "services/cVellorPrefs.h"
#include "storage/cBookLookups.h"
#include "ui/add/AddScreenPictures.h"
#include "ui/add/AddScreenTexts.h"
#include "ui/add/ComicAddTexts.h"
#include "ui/add/fAddAutoFieldSettings.h"
#include "ui/add/fComicSubmitMissingBarcode.h"
#include "ui/add/fMissingIssues.h"
#include "ui/common/cOptionsPage.h"
#include "ui/edit/fComic.h"
#include "ui/edit/fComicItemServices.h"
#include "ui/online/cAddAutoInstantSearch.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

namespace {
// CreateInstance points this at the screen it has just made. As a QPointer it turns null by itself
// when that screen is destroyed, so no code has to reset it.
QPointer<TfmAddFromAlmanexComic> gInstance;

// The parent may be null: BuildComicForm makes the boxes without one and NewPanel then takes them
// over. The null text is the placeholder that Qt shows while the box is empty.
QLineEdit* NewBox(QWidget* parent, const QString& name, const QString& nullText)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setPlaceholderText(nullText);
    box->setClearButtonEnabled(true);
    return box;
}

// Setting the parent here hands the content to the panel, which from then on deletes it. With null
// content the result is an empty panel that still has its layout.
QWidget* NewPanel(QWidget* parent, const QString& name, QWidget* content)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(name);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content) {
        content->setParent(panel);
        layout->addWidget(content);
    }
    return panel;
}

// Runs the key-up of a box through the screen.
class TKeyUpFilter : public QObject {
public:
    // The parent owns the filter. Both filters made below capture the screen in their callback and
    // also have it as parent, so the callback goes away together with what it points to.
    TKeyUpFilter(QObject* parent, std::function<void(int)> onKeyUp) : QObject(parent), mOnKeyUp(std::move(onKeyUp)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Reacts to the release, when the box already holds the typed character. The result of the
        // QObject version is false, so the event still reaches the box and editing works as usual.
        if (event->type() == QEvent::KeyRelease)
            mOnKeyUp(static_cast<QKeyEvent*>(event)->key());
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(int)> mOnKeyUp;
};

// Qt reports the main Enter key and the one on the keypad with different codes, so both have to be
// tested.
bool IsEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

// --- Creating ---

TfmAddFromAlmanexComic::TfmAddFromAlmanexComic(QWidget* owner) : TfmAddFromAlmanexBase(owner)
{
    setObjectName(QStringLiteral("fmAddFromAlmanexComic"));
    TfmComicAddAutoFieldSettings::Install();
    BuildComicForm();
}

// Creation takes two steps. The constructor builds the widgets, and InitComicForm runs after it,
// when virtual calls already reach the overrides of this class. The caller owns the returned
// screen; the openers below put it in a unique_ptr at once.
TfmAddFromAlmanexComic* TfmAddFromAlmanexComic::CreateInstance(QWidget* owner)
{
    auto* screen = new TfmAddFromAlmanexComic(owner);
    screen->InitComicForm();
    gInstance = screen;
    return screen;
}

// The hook is made on the first call and returned by reference, so a caller can assign to it. It
// starts out empty, which is why RunScreen tests it before the call.
std::function<void(TfmAddFromAlmanexComic&)>& TfmAddFromAlmanexComic::OnOpened()
{
    static std::function<void(TfmAddFromAlmanexComic&)> hook;
    return hook;
}

void TfmAddFromAlmanexComic::InitComicForm()
{
    InitForm();
    // Each list gets a copy of this callback, and the callback points back at the screen. The
    // lists therefore must not outlive the screen, which holds them as unique_ptr members.
    const TLogCallback sink = [this](const QString& m, bool e, int c) { ShowLogMessage(m, e, c); };
    mBarcodeList = std::make_unique<TComicBarcodeSearchList>(sink, this, QStringLiteral("barcodesearches"));
    mAddSearchList = std::make_unique<TIssueByIDSearchList>(sink, this, QStringLiteral("addlist"));
    mIssueSearchList = std::make_unique<TIssueSearchList>(sink, this, QStringLiteral("issueresults"));
    mNewReleasesSearchList = std::make_unique<TNewReleasesSearchList>(sink, this, QStringLiteral("newreleasessearches"));
    mDailyUpdatesSearchList = std::make_unique<TDailyUpdatesSearchList>(sink, this, QStringLiteral("dailyupdatessearches"));
    // A second daily updates list, apart from the shown one. AfterSearchFinished copies each
    // result into it and saves it, and LoadResults fills the shown list from it, so the loop in
    // ClearSearchLists can empty the shown list without losing the kept result.
    mDailyUpdatesLoadList = std::make_unique<TDailyUpdatesSearchList>(sink, this, QStringLiteral("dailyupdates"));

    // 255 equals neither the title order (0) nor the publisher order (1). RefreshButtons then
    // ticks neither menu entry, and LoadResults leaves the loaded series in the order they have.
    SeriesMatchSortField = 255;
    SeriesMatchSortDirection = 1;
    IssueMatchSortField = 2;
    IssueMatchSortDirection = 1;
    // The picture of the show-all and one-list switch rows.
    mAllIssuesPlaceHolderDataString = PlaceholderBytes(QStringLiteral("showallissues-placeholder"),
                                                       QSize(GetImageWidth(), GetImageHeight()),
                                                       QColor(0x51, 0xA3, 0xC8), QStringLiteral("\u2026"));
}

TfmAddFromAlmanexComic::~TfmAddFromAlmanexComic()
{
    // Once closed the issue tab starts empty next time.
    if (mIssueSearchList) {
        mIssueSearchList->ClearAndFree();
        // Saving the emptied list replaces what SaveResults stored under the same name. Without
        // this step LoadResults would bring the old issue results back.
        SaveSearchList(*mIssueSearchList, QStringLiteral("issueresults"));
    }
    // The instant search is created when the screen is first shown, so it can still be null here.
    // It is ended before it is freed, as its callbacks point at this screen.
    if (mInstantSearch)
        mInstantSearch->TerminateInstantSearch();
    mInstantSearch.reset();
}

void TfmAddFromAlmanexComic::BuildComicForm()
{
    // Removing and adding tabs changes the current tab. With the signals on, tab handlers would
    // run while the panels made further down do not exist yet.
    tcSearches->blockSignals(true);
    while (tcSearches->count() > 0)
        tcSearches->removeTab(0);
    // The order of the keys fixes the tab indexes, and these have to agree with tabSeries,
    // tabIssue and the other constants compared with CurrentTab. The series tab must stay first:
    // showEvent hides the tabs from index 1 on to leave it alone on show.
    for (const char* key : {"tabAddSeries", "tabAddIssue", "tabAddByBarcode", "tabPullList", "tabDailyUpdates"})
        tcSearches->addTab(ComicAddText(key));
    tcSearches->setCurrentIndex(0);
    tcSearches->blockSignals(false);

    // An existing layout has to be a box layout, because the static_cast does not check it. If the
    // panel has no layout yet, a horizontal one is made and installed on it.
    auto* criteria = pnSearchCriteria->layout() ? static_cast<QBoxLayout*>(pnSearchCriteria->layout())
                                                : new QHBoxLayout(pnSearchCriteria);
    criteria->setContentsMargins(0, 0, 0, 0);
    cbSeriesTitle = NewBox(nullptr, QStringLiteral("cbSeriesTitle"), ComicAddText("strEnterSeriesTitle"));
    pnAddByTitle = NewPanel(pnSearchCriteria, QStringLiteral("pnAddByTitle"), cbSeriesTitle);
    cbIssue = NewBox(nullptr, QStringLiteral("cbIssue"), ComicAddText("strEnterSeriesAndIssue"));
    pnAddByIssue = NewPanel(pnSearchCriteria, QStringLiteral("pnAddByIssue"), cbIssue);
    edBarcode = NewBox(nullptr, QStringLiteral("edBarcode"), ComicAddText("strEnterBarcode"));
    pnAddByBarcode = NewPanel(pnSearchCriteria, QStringLiteral("pnAddByBarcode"), edBarcode);
    // The host gets its layout before the pull list tab is built on it, and NewPanel then gives it
    // a parent. The tab itself joins the layout last.
    pnPullListHost = new QWidget;
    pnPullListHost->setObjectName(QStringLiteral("pnPullListHost"));
    new QHBoxLayout(pnPullListHost);
    pnPullListHost->layout()->setContentsMargins(0, 0, 0, 0);
    pnPullList = NewPanel(pnSearchCriteria, QStringLiteral("pnPullList"), pnPullListHost);
    mPullListTab = new TPullListTab(*this, pnPullListHost);
    pnPullListHost->layout()->addWidget(mPullListTab);
    // All four panels sit side by side in one layout. ShowCriteriaPanel hides them all and shows
    // at most one, so just the criteria of the current tab take up room.
    for (QWidget* panel : {pnAddByTitle, pnAddByIssue, pnAddByBarcode, pnPullList})
        criteria->addWidget(panel);

    // The idle test makes Enter do nothing here while a search or an add is running. The title box
    // has no filter of this kind; its Enter key arrives through OnEditorKeyUp, set in
    // CreateInstantSearch.
    cbIssue->installEventFilter(new TKeyUpFilter(this, [this](int key) {
        if (IsEnter(key) && mStatus == acIdle)
            ClickSearch();
    }));
    // Unlike the issue box, this one passes on the release of every key, not just Enter, and
    // leaves the choice to HandleCriteriaBoxKeyUp.
    edBarcode->installEventFilter(new TKeyUpFilter(this, [this](int key) { HandleCriteriaBoxKeyUp(key, edBarcode); }));
    // CanSearch depends on whether the box of the current tab holds text, so each of the three
    // boxes refreshes the buttons when its text changes.
    connect(cbIssue, &QLineEdit::textChanged, this, [this] { RefreshButtons(); });
    connect(edBarcode, &QLineEdit::textChanged, this, [this] { RefreshButtons(); });
    connect(cbSeriesTitle, &QLineEdit::textChanged, this, [this] { RefreshButtons(); });

    // The filter bar over the results.
    pnFilters = new QWidget(pnResults);
    pnFilters->setObjectName(QStringLiteral("pnFilters"));
    auto* filters = new QHBoxLayout(pnFilters);
    filters->setContentsMargins(2, 2, 2, 2);
    cbShowVariants = new QCheckBox(QStringLiteral("Variants"), pnFilters);
    cbShowVariants->setObjectName(QStringLiteral("cbShowVariants"));
    pnFilterOwned = new QWidget(pnFilters);
    pnFilterOwned->setObjectName(QStringLiteral("pnFilterOwned"));
    auto* owned = new QHBoxLayout(pnFilterOwned);
    owned->setContentsMargins(0, 0, 0, 0);
    cbShowOwned = new QCheckBox(QStringLiteral("Owned"), pnFilterOwned);
    cbShowOwned->setObjectName(QStringLiteral("cbShowOwned"));
    owned->addWidget(cbShowOwned);
    laIssueFilter = new QLabel(QStringLiteral("Issues:"), pnFilters);
    slSortIssues = new QCheckBox(QStringLiteral("Asc"), pnFilters);
    slSortIssues->setObjectName(QStringLiteral("slSortIssues"));
    slSortIssues->setToolTip(QStringLiteral("Issue Sorting"));
    filters->addWidget(cbShowVariants);
    filters->addWidget(pnFilterOwned);
    filters->addStretch(1);
    filters->addWidget(laIssueFilter);
    filters->addWidget(slSortIssues);
    // Position 0 puts the bar above whatever the results panel already holds. If the panel has no
    // box layout, the bar remains a plain child of it without a managed place.
    if (auto* box = qobject_cast<QBoxLayout*>(pnResults->layout()))
        box->insertWidget(0, pnFilters);
    // Connected to clicked, not toggled: RefreshButtons calls setChecked on these boxes to match
    // the filters, and that sends toggled but not clicked. The sync therefore cannot start a
    // filter change of its own.
    connect(cbShowOwned, &QCheckBox::clicked, this,
            [this](bool checked) { SetIssueFilter(checked ? siAll : siNotOwned); });
    connect(cbShowVariants, &QCheckBox::clicked, this,
            [this](bool checked) { SetVariantFilter(checked ? hvShow : hvHide); });
    // Checked means descending. The order is passed as a direction, -1 for descending and 1 for
    // ascending, the same values the sort menu uses.
    connect(slSortIssues, &QCheckBox::clicked, this, [this](bool on) { SetIssueSortOrder(on ? -1 : 1); });

    // The context menu, in the order the user knows.
    cmdAddAsNewTPB = new QAction(QStringLiteral("Add Selected Result(s) as TPB"), this);
    cmdAddAsNewTPB->setObjectName(QStringLiteral("cmdAddAsNewTPB"));
    connect(cmdAddAsNewTPB, &QAction::triggered, this, [this] { cmdAddAsNewTPBClick(); });
    cmdCheckAll = new QAction(QStringLiteral("Check All Issues"), this);
    connect(cmdCheckAll, &QAction::triggered, this, [this] { CheckAllIssues(true); });
    cmdUncheckAll = new QAction(QStringLiteral("Uncheck All Issues"), this);
    connect(cmdUncheckAll, &QAction::triggered, this, [this] { CheckAllIssues(false); });
    // A context menu may exist already. It is then reused and emptied, so that the entries below
    // define its whole content and order.
    if (!pmRightClick)
        pmRightClick = new QMenu(this);
    pmRightClick->clear();
    pmRightClick->addAction(cmdAddSelected);
    pmRightClick->addAction(cmdAddAsNewTPB);
    pmRightClick->addAction(cmdDeleteResult);
    pmRightClick->addAction(cmdCheckAll);
    pmRightClick->addAction(cmdUncheckAll);
    subFilter = pmRightClick->addMenu(QStringLiteral("Filter"));
    cmdAllIssues = subFilter->addAction(QStringLiteral("All Issues"), this, [this] { SetIssueFilter(siAll); });
    cmdHideOwnedIssues = subFilter->addAction(QStringLiteral("Hide issues I already have"), this,
                                              [this] { SetIssueFilter(siNotOwned); });
    subFilterVariants = pmRightClick->addMenu(QStringLiteral("Filter Variants"));
    cmdShowVatiants = subFilterVariants->addAction(QStringLiteral("Show Variants"), this,
                                                   [this] { SetVariantFilter(hvShow); });
    cmdHideVatiants = subFilterVariants->addAction(QStringLiteral("Hide Variants"), this,
                                                   [this] { SetVariantFilter(hvHide); });
    subSort = pmRightClick->addMenu(QStringLiteral("Sort issues"));
    cmdSortIssuesAscending = subSort->addAction(QStringLiteral("Ascending"), this, [this] { SetIssueSortOrder(1); });
    cmdSortIssuesDescending = subSort->addAction(QStringLiteral("Descending"), this, [this] { SetIssueSortOrder(-1); });
    subSortSeries = pmRightClick->addMenu(QStringLiteral("Sort Series"));
    cmdSortSeriesByTitle = subSortSeries->addAction(QStringLiteral("by Series Title"), this,
                                                    [this] { SetSeriesSortField(0); });
    cmdSortSeriesByPublisher = subSortSeries->addAction(QStringLiteral("by Publisher"), this,
                                                        [this] { SetSeriesSortField(1); });
    // The marks are in no exclusive group, so a click alone could leave both of a pair ticked.
    // RefreshButtons sets every one of them from the current filters and orders.
    for (QAction* mark : {cmdAllIssues, cmdHideOwnedIssues, cmdShowVatiants, cmdHideVatiants, cmdSortIssuesAscending,
                          cmdSortIssuesDescending, cmdSortSeriesByTitle, cmdSortSeriesByPublisher})
        mark->setCheckable(true);

    connect(cmdSettings, &QAction::triggered, this, [this] { cmdSettingsClick(); });

    // The placeholder rows act on the user's click only (after the base took
    // the selection): a row made current by a rebuild must not toggle the
    // one-list switch, whose search would make it current again.
    connect(lbResults, &QAbstractItemView::clicked, this, [this] { lbResultsItemClicked(); }, Qt::QueuedConnection);
}

QObject* TfmAddFromAlmanexComic::CreateInstantSearch()
{
    // Made on the first call and returned unchanged afterwards. The title box must exist by then,
    // since the instant search is attached to it.
    if (!mInstantSearch) {
        mInstantSearch = CreateComicAddInstantSearch(cbSeriesTitle, this);
        mInstantSearch->OnViewRecordSelected = [this] { OnInstantSearchViewSelected(); };
        // Enter in the title box comes in here and starts a search under the same idle condition
        // as in the issue box.
        mInstantSearch->OnEditorKeyUp = [this](QKeyEvent* event) {
            if (IsEnter(event->key()) && mStatus == acIdle)
                ClickSearch();
        };
    }
    return mInstantSearch.get();
}

// --- Openers ---

namespace {
// A null series, or one whose id is 0 or less, is ignored and the screen opens with no series
// chosen. The caller owns the returned screen.
TfmAddFromAlmanexComic* NewScreen(QWidget* owner, TSeriesLookupItem* series)
{
    TfmAddFromAlmanexComic* screen = TfmAddFromAlmanexComic::CreateInstance(owner);
    if (series && series->KvxSeriesID() > 0)
        screen->SetSelectedSeries(series->KvxSeriesID(), series->GetDisplayString());
    return screen;
}

// The hook runs after the opener has set the mode and before exec, which blocks until the screen
// closes. The value returned is the modal result.
int RunScreen(TfmAddFromAlmanexComic& screen)
{
    if (const auto& hook = TfmAddFromAlmanexComic::OnOpened())
        hook(screen);
    return screen.exec();
}

// Link mode, the issues filtered to the number; the modal result.
int RunLinkScreen(TfmAddFromAlmanexComic& screen, int issueNr, std::unique_ptr<TTesselMatch>& selectedMatch)
{
    // Mode and number filter have to be set before the screen runs, because the first showEvent
    // calls StartLinkSearch, which does nothing outside link mode.
    screen.SetAddMode(aLink);
    screen.SetIssueNrFilter(issueNr);
    const int result = RunScreen(screen);
    // Ownership of the match moves to the caller here, while the screen still exists. The openers
    // destroy the screen as soon as they return.
    selectedMatch = screen.TakeSelectedMatch();
    return result;
}
} // namespace

bool TfmAddFromAlmanexComic::OpenForm(QWidget* owner, TSeriesLookupItem* selectedSeries, TComicAddMode mode,
                                      TDataRefList& addedList)
{
    std::unique_ptr<TfmAddFromAlmanexComic> screen(NewScreen(owner, selectedSeries));
    screen->SetComicAddMode(mode);
    // The screen works with the caller's own list through this pointer, so the list has to live
    // until RunScreen returns.
    screen->SetAddedList(&addedList);
    // Only result 4 is reported as false. Every other code, 0 included, gives true, so true alone
    // does not prove that something was added.
    return RunScreen(*screen) != 4;
}

bool TfmAddFromAlmanexComic::OpenForm(QWidget* owner, TSeriesLookupItem* selectedSeries, TComicAddMode mode,
                                      TDataItem*& lastItem)
{
    std::unique_ptr<TfmAddFromAlmanexComic> screen(NewScreen(owner, selectedSeries));
    screen->SetComicAddMode(mode);
    const int result = RunScreen(*screen);
    // Read before the screen is destroyed at the end of this function. The caller's pointer is
    // overwritten whatever the result is, so a value it held before is lost.
    lastItem = screen->LastItem();
    return result != 4;
}

bool TfmAddFromAlmanexComic::OpenForm(QWidget* owner, TSeriesLookupItem* selectedSeries, int issueNr,
                                      std::unique_ptr<TTesselMatch>& selectedMatch)
{
    std::unique_ptr<TfmAddFromAlmanexComic> screen(NewScreen(owner, selectedSeries));
    return RunLinkScreen(*screen, issueNr, selectedMatch) != 4;
}

// The modal result is dropped here, so the returned pointer alone tells the outcome: it is null
// when no match was taken from the screen. An id of 0 or less opens the screen without a chosen
// series.
std::unique_ptr<TTesselMatch> ChooseOnlineIssue(QWidget* owner, int seriesID, const QString& seriesTitle, int issueNr)
{
    std::unique_ptr<TfmAddFromAlmanexComic> screen(TfmAddFromAlmanexComic::CreateInstance(owner));
    if (seriesID > 0)
        screen->SetSelectedSeries(seriesID, seriesTitle);
    std::unique_ptr<TTesselMatch> chosen;
    RunLinkScreen(*screen, issueNr, chosen);
    return chosen;
}

void InstallComicAddScreen()
{
    // The comic edit form and the missing issues window reach this screen through these two
    // function slots, so this has to run before either of them uses its slot.
    ComicFormServices().AddTPBIssues = [](QWidget* owner, TSeriesLookupItem* series, std::vector<TComic*>& added) {
        TDataRefList list(nullptr, nullptr);
        const bool ok = TfmAddFromAlmanexComic::OpenForm(owner, series, aTBP, list);
        // The comics are appended and what the caller's vector already holds stays in it. Items
        // that are not comics are skipped.
        for (int i = 0; i < list.Count(); ++i)
            if (auto* comic = dynamic_cast<TComic*>(list.getItem(i)))
                added.push_back(comic);
        return ok;
    };
    // The caller gets the last item instead of the modal result. If there is none, or it is not a
    // comic, the cast gives null.
    MissingIssuesAddScreen() = [](QWidget* owner, TSeriesLookupItem* series) -> TComic* {
        TDataItem* last = nullptr;
        TfmAddFromAlmanexComic::OpenForm(owner, series, aMissing, last);
        return dynamic_cast<TComic*>(last);
    };
}

// The choice serves one search. SetSearchCriteria prefers it to the typed title, and
// AfterSearchFinished sets the id back to -1 on the series tab. An id below 1 counts as no choice.
void TfmAddFromAlmanexComic::SetSelectedSeries(int seriesID, const QString& title)
{
    mSelectedSeriesID = seriesID;
    mSelectedSeriesTitle = title;
}

// --- Showing and the settings ---

void TfmAddFromAlmanexComic::showEvent(QShowEvent* event)
{
    // Taken before the base handler runs, so that the code after it can still tell the first show
    // from a later one. The instant search is also created before that handler.
    const bool first = !mShown;
    if (first)
        CreateInstantSearch();
    TfmAddFromAlmanexBase::showEvent(event);
    if (!first)
        return;
    // For trade paperback contents and for missing issues the series tab is the only one left
    // visible. RestoreSettings selects it, so the current tab is not one of those hidden here.
    if (mComicAddMode == aTBP || mComicAddMode == aMissing) {
        for (int tab = 1; tab < tcSearches->count(); ++tab)
            tcSearches->setTabVisible(tab, false);
        if (mComicAddMode == aTBP) {
            SetFormCaption(ComicAddText("strAddTPBContents"));
            SetAddCollectionStatus(csInCollection);
        } else {
            // Missing issues are by nature not owned, so the owned ones are filtered out from the
            // start.
            mFilterIssues = siNotOwned;
        }
    }
    mPullListTab->UpdatePullListPeriods();
    StartLinkSearch();
    // A series handed in is searched at once unless scans wait.
    TScannerFacade* scanner = GlobalScannerFacade();
    const bool barcodesWaiting = scanner && !scanner->Barcodes().isEmpty();
    // LoadResults may already have started the search for this series. A running search fails the
    // idle test, and a finished one has reset the series id to -1, so the same series is not
    // searched twice.
    if (CurrentTab() == tabSeries && !barcodesWaiting && mSelectedSeriesID > 0 && mStatus == acIdle)
        StartSearch(QString());
    RefreshButtons();
}

void TfmAddFromAlmanexComic::RestoreSettings()
{
    TfmAddFromAlmanexBase::RestoreSettings();
    if (mComicAddMode == aTBP || mComicAddMode == aMissing) {
        // The base may have restored another tab. Both the flag and the blocked signals keep the
        // forced change to the series tab from acting like a click by the user.
        mIgnoreEvents = true;
        tcSearches->blockSignals(true);
        tcSearches->setCurrentIndex(tabSeries);
        tcSearches->blockSignals(false);
        mIgnoreEvents = false;
    }
    mPullListTab->LoadFavourites(CurrentRoot());
    // Without preferences the pull list keeps the mode, order and period it already has. The
    // favourites are loaded before this test, as they need the root and not the settings.
    if (!Prefs)
        return;
    const QString section = SettingsSection();
    TRegistryIniFile& ini = Prefs->Ini();
    mIgnoreEvents = true;
    // The flag is raised around this call so that restoring the stored mode is not taken for a
    // choice by the user.
    mPullListTab->SetModeIndex(ini.ReadInteger(section, QStringLiteral("Pull List Idx"), 1));
    mIgnoreEvents = false;
    // The pull list's order lives in its tab, which sorts each new result by it.
    mPullListTab->mSortField = ini.ReadInteger(section, QStringLiteral("Pull List Sort Field"), 0);
    mPullListTab->mSortDirection = ini.ReadInteger(section, QStringLiteral("Pull List Sort Order"), 1);
    mDailyUpdatesSortField = ini.ReadInteger(section, QStringLiteral("Daily Updates Sort Field"), 0);
    mDailyUpdatesSortOrder = ini.ReadInteger(section, QStringLiteral("Daily Updates Sort Order"), 1);
    // The stored number is checked before it becomes a period. A value such as -1, or one equal to
    // kPullListPeriodCount, falls back to ppThisWeek instead of turning into an undefined period.
    const int period = ini.ReadInteger(section, QStringLiteral("Pull List Date Range"), ppThisWeek);
    mPullListTab->SetPeriod(period >= 0 && period < kPullListPeriodCount ? TPullListPeriod(period) : ppThisWeek);
}

void TfmAddFromAlmanexComic::SaveSettings()
{
    // Adding TPB contents never changes the tab the screen opens on.
    const QString section = SettingsSection();
    // Read before the base saves, so this is still the earlier value. With 3 stored and contents
    // added on tab 0, the write below puts 3 back and the next normal opening starts on tab 3.
    const int storedTab = Prefs ? Prefs->Ini().ReadInteger(section, QStringLiteral("Active Tab"), 0) : 0;
    TfmAddFromAlmanexBase::SaveSettings();
    if (!Prefs)
        return;
    TRegistryIniFile& ini = Prefs->Ini();
    if (mComicAddMode == aTBP)
        ini.WriteInteger(section, QStringLiteral("Active Tab"), storedTab);
    // This comes after the test for preferences, so without them neither the favourites nor the
    // pull list settings are saved here.
    mPullListTab->SaveFavourites();
    ini.WriteInteger(section, QStringLiteral("Pull List Idx"), mPullListTab->ModeIndex());
    ini.WriteInteger(section, QStringLiteral("Pull List Sort Field"), mPullListTab->mSortField);
    ini.WriteInteger(section, QStringLiteral("Pull List Sort Order"), mPullListTab->mSortDirection);
    ini.WriteInteger(section, QStringLiteral("Daily Updates Sort Field"), mDailyUpdatesSortField);
    ini.WriteInteger(section, QStringLiteral("Daily Updates Sort Order"), mDailyUpdatesSortOrder);
    ini.WriteInteger(section, QStringLiteral("Pull List Date Range"), int(mPullListTab->Period()));
}

// --- Criteria panels and buttons ---

void TfmAddFromAlmanexComic::ShowCriteriaPanel()
{
    // Everything is hidden first and the switch then shows one panel. The daily updates tab has no
    // criteria, so there all four stay hidden.
    for (QWidget* panel : {pnAddByTitle, pnAddByIssue, pnAddByBarcode, pnPullList})
        panel->hide();
    const int tab = CurrentTab();
    btSearch->setVisible(tab != tabPullList);
    btSearch->setText(GetSearchButtonCaption());
    // Sets the order that belongs to the tab. The lines after it override parts of that, so they
    // have to stay below this call.
    ApplyTabSort();
    // The issue order is put back each time the panel changes, so a descending order chosen on one
    // tab does not carry over to the next.
    IssueMatchSortField = 2;
    IssueMatchSortDirection = 1;
    switch (tab) {
    case tabSeries: pnAddByTitle->show(); break;
    case tabIssue: pnAddByIssue->show(); break;
    case tabBarcode:
        // Set after ApplyTabSort, so on the barcode tab this value wins over whatever the tab
        // order gave.
        SeriesMatchSortField = 255;
        pnAddByBarcode->show();
        break;
    case tabPullList: pnPullList->show(); break;
    default: break;
    }
}

QString TfmAddFromAlmanexComic::GetSearchButtonCaption() const
{
    // The refresh caption applies while idle only. In any other state the base picks the caption,
    // on these two tabs as well.
    if (mStatus == acIdle && (CurrentTab() == tabPullList || CurrentTab() == tabDaily))
        return ComicAddText("strRefresh");
    return TfmAddFromAlmanexBase::GetSearchButtonCaption();
}

bool TfmAddFromAlmanexComic::CanSearch() const
{
    // The text is tested as typed, so a single space is enough to allow a search. The pull list
    // and the daily updates need no typed criteria and can be searched at any time.
    switch (CurrentTab()) {
    case tabSeries: return !cbSeriesTitle->text().isEmpty();
    case tabIssue: return !cbIssue->text().isEmpty();
    case tabBarcode: return !edBarcode->text().isEmpty();
    default: return true;
    }
}

bool TfmAddFromAlmanexComic::HasPreviewFooter() const
{
    const TResultListItem* node = GetSelectedResultItem();
    // A row for an unknown barcode has a match but no footer, since there is no online issue
    // behind it to describe.
    return GetSelectedMatch() != nullptr && !(node && IsUnknownBarcodeItem(node));
}

QString TfmAddFromAlmanexComic::GetAddAllCaption() const
{
    // With no rows there is nothing to count, so the caption names just the target status.
    if (RowCount() == 0)
        return AddTextFormat("strAdd", {StatusName(mAddCollectionStatus)});
    if (mComicAddMode == aTBP)
        return ComicAddText("strAddToTPB");
    const int count = GetCheckedCount();
    // The word is lowered as a whole and its first letter raised again, so COMICS and comics both
    // end as Comics. Three checked issues give 3 and the plural; a count of 1 or 0 gives the
    // singular.
    QString word = (count > 1 ? ComicAddText("strComics") : ComicAddText("strComic")).toLower();
    if (!word.isEmpty())
        word[0] = word[0].toUpper();
    return AddTextFormat("strAddChecked", {QString::number(count), word, StatusName(mAddCollectionStatus)});
}

QString TfmAddFromAlmanexComic::GetAddCaption() const
{
    if (mComicAddMode == aTBP)
        return ComicAddText("strAddToTPB");
    return ComicAddTextFormat("strAddThisComic", {StatusName(mAddCollectionStatus)});
}

bool TfmAddFromAlmanexComic::ShowAddAll() const
{
    // The issue tab and the one-list view of the pull list do not offer the add for all checked
    // issues, even when some are checked.
    return GetCheckedCount() > 0 && CurrentTab() != tabIssue && !(CurrentTab() == tabPullList && mOneListMode);
}

bool TfmAddFromAlmanexComic::ShowPrefillSettings(const QPoint& screenPoint)
{
    return TfmComicAddAutoFieldSettings::OpenForm(this, screenPoint, mAddCollectionStatus);
}

void TfmAddFromAlmanexComic::RefreshButtons()
{
    // The base sets the common commands first. The code below then adjusts some of them, such as
    // cmdAddSelected, so the order matters.
    TfmAddFromAlmanexBase::RefreshButtons();
    // The boxes are connected to this method before BuildComicForm has made the commands. Until
    // this action exists, the widgets and menus used below may be missing too.
    if (!cmdAddAsNewTPB)
        return;
    const int tab = CurrentTab();
    const bool idle = mStatus == acIdle;
    cmdAddAsNewTPB->setEnabled(GetSelectedResultCount() > 0 && idle);
    cmdAddAsNewTPB->setVisible(AllowMultiSelect() && tab != tabIssue);
    const TTesselMatch* selected = GetSelectedMatch();
    const auto* issue = dynamic_cast<const TIssueMatch*>(selected);
    // Series rows and issues with the id -1 cannot be added. This comes after the enabling above
    // and overrides it, so a selected row of that kind switches both add commands off.
    if (!selected || dynamic_cast<const TSeriesMatch*>(selected) || (issue && issue->mQZComicID == -1)) {
        cmdAddSelected->setEnabled(false);
        cmdAddAsNewTPB->setEnabled(false);
    }
    // The result tree's filters and orders.
    const bool filtersShown = tab == tabSeries || tab == tabDaily;
    pnFilters->setVisible(filtersShown);
    pnFilterOwned->setVisible(filtersShown);
    // Sorting by series makes sense where rows are grouped by series. On the pull list that is the
    // case unless it shows the pull list only.
    subSortSeries->menuAction()->setVisible(filtersShown || (tab == tabPullList && !mPullListTab->ShowPullListOnly()));
    // These three submenus stay hidden because the filter bar offers the same choices. Their marks
    // are still kept right below.
    subSort->menuAction()->setVisible(false);
    subFilter->menuAction()->setVisible(false);
    subFilterVariants->menuAction()->setVisible(false);
    cmdAllIssues->setChecked(mFilterIssues != siNotOwned);
    cmdHideOwnedIssues->setChecked(mFilterIssues == siNotOwned);
    cmdShowVatiants->setChecked(mFilterVariants == hvShow);
    cmdHideVatiants->setChecked(mFilterVariants == hvHide);
    cmdSortIssuesAscending->setChecked(IssueMatchSortDirection == 1);
    cmdSortIssuesDescending->setChecked(IssueMatchSortDirection != 1);
    cmdSortSeriesByTitle->setChecked(SeriesMatchSortField == 0);
    cmdSortSeriesByPublisher->setChecked(SeriesMatchSortField == 1);
    // The Owned box is ticked for siAll alone, while the menu above marks All Issues for any
    // filter but siNotOwned.
    cbShowOwned->setChecked(mFilterIssues == siAll);
    cbShowVariants->setChecked(mFilterVariants == hvShow);
    slSortIssues->setChecked(IssueMatchSortDirection == -1);
    slSortIssues->setText(IssueMatchSortDirection == -1 ? QStringLiteral("Desc") : QStringLiteral("Asc"));
    // With 10 issues and 3 checked, both commands are offered. With all 10 checked just the
    // uncheck command remains. With none checked both are visible but unchecking is disabled, and
    // a series without children shows neither.
    if (TResultListItem* series = SelectedSeriesRow()) {
        const int children = series->ChildCount();
        const int checked = series->CheckedChilds();
        cmdCheckAll->setEnabled(idle && checked < children);
        cmdCheckAll->setVisible(checked < children);
        cmdUncheckAll->setEnabled(idle && checked > 0);
        cmdUncheckAll->setVisible(checked < children || checked > 0);
    } else {
        cmdCheckAll->setVisible(false);
        cmdUncheckAll->setVisible(false);
    }
    // The favourite commands for a selected series row.
    mPullListTab->RefreshFavouriteCommands(SelectedRowMatch());
}

// --- Lists and searches ---

TTesselSearchList* TfmAddFromAlmanexComic::GetCurrentSearchList() const
{
    // Series and barcode have no case here and use the list the base chooses. The tab decides, so
    // the result changes as soon as the user switches tabs.
    switch (CurrentTab()) {
    case tabIssue: return mIssueSearchList.get();
    case tabDaily: return mDailyUpdatesSearchList.get();
    case tabPullList: return mNewReleasesSearchList.get();
    default: return TfmAddFromAlmanexBase::GetCurrentSearchList();
    }
}

std::unique_ptr<TTesselSearchList> TfmAddFromAlmanexComic::CreateSearchList(const QString& name)
{
    return std::make_unique<TSeriesSearchList>([this](const QString& m, bool e, int c) { ShowLogMessage(m, e, c); },
                                               this, name);
}

void TfmAddFromAlmanexComic::CreateCurrentSearch()
{
    // On the series tab a new search replaces the earlier results and their order. On the other
    // tabs nothing is cleared here before the base creates the search.
    if (CurrentTab() == tabSeries) {
        mSearchList->ClearAndFree();
        mSeriesSortField = 255;
        mSeriesSortOrder = 1;
    }
    TfmAddFromAlmanexBase::CreateCurrentSearch();
}

std::unique_ptr<TTesselSearch> TfmAddFromAlmanexComic::CreateSearchFromCriteria(TTesselSearchList& list)
{
    // A series picked in the open popup is searched by its id instead of by the typed text, which
    // might match several series.
    if (CurrentTab() == tabSeries && mInstantSearch && mInstantSearch->PopupVisible()
        && mInstantSearch->getSelectedMatch()) {
        auto search = std::make_unique<TComicSeriesSearch>(
            [this](const QString& m, bool e, int c) { ShowLogMessage(m, e, c); });
        bool number = false;
        // An id that is not a number becomes 0. SetSearchCriteria takes 0 as no id and falls back
        // to the typed title, so the search still has something to look for.
        const int id = mInstantSearch->getSelectedMatch()->QZID().toInt(&number);
        search->mQZSeriesID = number ? id : 0;
        return search;
    }
    return TfmAddFromAlmanexBase::CreateSearchFromCriteria(list);
}

bool TfmAddFromAlmanexComic::SetSearchCriteria(TTesselSearch* search)
{
    // A search of any other class cannot take these criteria, and false tells the caller that
    // nothing was set.
    auto* comicSearch = dynamic_cast<TComicSearch*>(search);
    if (!comicSearch)
        return false;
    switch (CurrentTab()) {
    case tabSeries:
        if (auto* series = dynamic_cast<TComicSeriesSearch*>(search)) {
            // A series handed in by an opener comes first, then an id already on the search from
            // the popup, and the typed title is used when neither is there.
            if (mSelectedSeriesID >= 1) {
                series->mQZSeriesID = mSelectedSeriesID;
                series->mSeriesTitle = mSelectedSeriesTitle;
                // Blocked so that filling in the title does not look like typing. The text change
                // would otherwise refresh the buttons and reach whatever else listens to the box.
                const QSignalBlocker block(cbSeriesTitle);
                cbSeriesTitle->setText(mSelectedSeriesTitle);
            } else if (series->mQZSeriesID <= 0) {
                series->mSeriesTitle = cbSeriesTitle->text();
            }
        }
        break;
    case tabIssue:
        if (auto* issue = dynamic_cast<TComicIssueSearch*>(search))
            issue->mSearchQuery = cbIssue->text();
        break;
    case tabBarcode: search->SetSearchBarcode(edBarcode->text()); break;
    case tabPullList:
        if (auto* releases = dynamic_cast<TComicNewReleasesSearch*>(search)) {
            // The tab builds its criteria from its own copy of the one-list flag, so the flag has
            // to be passed on before the criteria are filled in.
            mPullListTab->SetOneListMode(mOneListMode);
            mPullListTab->SetSearchCriteria(*releases);
        }
        break;
    default: break;
    }
    return true;
}

void TfmAddFromAlmanexComic::StartPullListSearch()
{
    // A running search is cancelled before the new one starts, so a quick change of period or mode
    // replaces the request instead of being lost.
    if (mStatus == acSearching)
        CancelSearch();
    // A refreshed pull list (new period or mode) leaves one-list mode: the
    // screen's flag follows the tab's, which the refresh cleared.
    mOneListMode = mPullListTab->OneListMode();
    StartSearch(QString());
}

void TfmAddFromAlmanexComic::ReloadPullListResults()
{
    // The rows point at matches that the search lists hold, so the rows have to go before the
    // lists are emptied. On the pull list tab LoadResults then queues a fresh request if the
    // screen is visible and idle.
    ClearResultList();
    ClearSearchLists();
    LoadResults();
    RebuildAndShow(true);
}

bool TfmAddFromAlmanexComic::IsSeriesIdSearch(const TTesselSearch* search) const
{
    // An id above 0 means the search names one series. AfterSearchFinished uses this to decide
    // whether a single match may open by itself.
    const auto* series = dynamic_cast<const TComicSeriesSearch*>(search);
    return series && series->mQZSeriesID > 0;
}

TTesselSearch* TfmAddFromAlmanexComic::FindQueuedSearch(TTesselSearch* search) const
{
    // Repeated scans can be detected on the barcode tab only; elsewhere no search counts as
    // already queued.
    if (!IsBarcodeTab() || !search)
        return nullptr;
    const QString barcode = search->GetSearchBarcode();
    // The search may itself be in the list, so it is left out by its unique id. The first other
    // barcode search with the same barcode is returned.
    for (TTesselSearch* each : mBarcodeList->Searches())
        if (dynamic_cast<TComicBarcodeSearch*>(each) && each->UniqueID() != search->UniqueID()
            && each->GetSearchBarcode() == barcode)
            return each;
    return nullptr;
}

void TfmAddFromAlmanexComic::SearchFinished(std::unique_ptr<TTesselSearch> search)
{
    // Every pull-list result offers the switch between series and one list.
    if (auto* releases = dynamic_cast<TComicNewReleasesSearch*>(search.get())) {
        // The extra row is added before the base takes the search over, since the pointer used
        // here leads into an object that is moved away below.
        std::unique_ptr<TTesselMatch> toggle = releases->CreateMatch({});
        if (auto* series = dynamic_cast<TSeriesMatch*>(toggle.get())) {
            series->mQZSeriesID = kOneListSeriesID;
            // The caption names the view that a click would lead to, not the current one: in
            // one-list mode the row offers the series, otherwise the issues.
            series->mTitle = ComicAddText(mOneListMode ? "strPullListShowSeries" : "strPullListShowIssues");
            releases->AddMatch(toggle);
        }
    }
    TfmAddFromAlmanexBase::SearchFinished(std::move(search));
    // Outside link mode the number filter lasts for one search. In link mode it stays, so that
    // every search of that session shows the wanted number.
    mFillterIssueNr = IsLinkMode() ? mFillterIssueNr : kNoIssueNrFilter;
}

void TfmAddFromAlmanexComic::AfterSearchFinished()
{
    switch (CurrentTab()) {
    // The selected text is replaced by the next input, so one barcode can be scanned after another
    // without clearing the box.
    case tabBarcode: edBarcode->selectAll(); break;
    case tabDaily:
        // The kept list is rebuilt from copies, so both lists own their searches and either can be
        // cleared alone.
        mDailyUpdatesLoadList->ClearAndFree();
        for (TTesselSearch* each : mDailyUpdatesSearchList->Searches())
            if (auto copy = CopySearch(*each))
                mDailyUpdatesLoadList->AddDuplicate(copy.release());
        SaveSearchList(*mDailyUpdatesLoadList, QStringLiteral("dailyupdates"));
        break;
    case tabSeries: {
        TTesselSearch* search = mCurrentSearch;
        // Only a search for one known series opens its result by itself. A title search that
        // happens to find a single series leaves the row closed.
        if (search && (mSelectedSeriesID > 0 || IsSeriesIdSearch(search)) && search->GetMatchCount() == 1) {
            auto* series = dynamic_cast<TSeriesMatch*>(search->getMatch(0));
            // The reply brought the series without issues and they were not fetched before, so
            // they are asked for now, before the row is shown.
            if (series && !series->mRetrieved && series->GetIssueMatchCount() == 0) {
                TTesselMatchRefList retrieve([this](const QString& m, bool e, int c) { ShowLogMessage(m, e, c); },
                                             this);
                retrieve.Add(series);
                TAddError error = aeNone;
                retrieve.RetrieveAll(search, error);
                if (SeriesMatchSortField == 255)
                    series->SortIssueMatches();
                // Whether the row can open follows from the issues that arrived and whether it
                // does open from mRetrieved; the error value has no part in it.
                series->mCanExpand = series->GetIssueMatchCount() > 0;
                series->SetExpanded(series->mRetrieved);
            } else if (series && series->GetIssueMatchCount() > 0) {
                // The reply brought all its issues along: the one series
                // opens, complete.
                series->mRetrieved = true;
                series->mCanExpand = true;
                series->SetExpanded(true);
            }
        }
        // The series handed in is spent, even if the search found nothing or several matches. The
        // next search uses the typed title or the popup again.
        mSelectedSeriesID = -1;
        mSelectedSeriesTitle.clear();
        break;
    }
    default: break;
    }
}

void TfmAddFromAlmanexComic::FocusCriteriaAfterSearch()
{
    QLineEdit* box = nullptr;
    switch (CurrentTab()) {
    case tabSeries: box = cbSeriesTitle; break;
    case tabIssue: box = cbIssue; break;
    case tabBarcode: box = edBarcode; break;
    default: break;
    }
    // The panel around the box can be hidden, and then the focus stays where it is. Selecting the
    // text lets the user type the next search straight over the last one.
    if (box && box->parentWidget()->isVisible()) {
        box->setFocus();
        box->selectAll();
    }
}

void TfmAddFromAlmanexComic::FocusCriteria()
{
    switch (CurrentTab()) {
    case tabSeries: cbSeriesTitle->setFocus(); break;
    case tabIssue: cbIssue->setFocus(); break;
    case tabBarcode: edBarcode->setFocus(); break;
    default: break;
    }
}

void TfmAddFromAlmanexComic::ClearCriteria()
{
    // Each box is blocked while it is cleared, so its text change starts neither a button refresh
    // nor other listeners in the middle of the reset.
    for (QLineEdit* box : {cbSeriesTitle, cbIssue, edBarcode}) {
        const QSignalBlocker block(box);
        box->clear();
    }
    // One-list mode is part of the criteria, so a reset returns the pull list to its view by
    // series.
    mOneListMode = false;
}

void TfmAddFromAlmanexComic::ClearSearchLists()
{
    TfmAddFromAlmanexBase::ClearSearchLists();
    // The null test covers a call made before InitComicForm has created the lists. The kept daily
    // updates are left out on purpose of this loop, since LoadResults fills the shown list from
    // them.
    for (TTesselSearchList* list : {mDailyUpdatesSearchList.get(), mNewReleasesSearchList.get(), mIssueSearchList.get()})
        if (list)
            list->ClearAndFree();
    // The favourite commands' result is gone with its search.
    if (mPullListTab)
        mPullListTab->mSelectedMatch = nullptr;
}

void TfmAddFromAlmanexComic::LoadResults()
{
    switch (CurrentTab()) {
    case tabDaily:
        // The kept result shows without a request; Refresh asks anew.
        if (mDailyUpdatesLoadList->Count() == 0) {
            // The stored list is read while the kept list is still empty. Later visits to the tab
            // use the copy in memory.
            LoadSearchList(*mDailyUpdatesLoadList, QStringLiteral("dailyupdates"), false);
            // Changes older than a month are no news any more.
            for (TTesselSearch* each : mDailyUpdatesLoadList->Searches())
                if (auto* updates = dynamic_cast<TComicUpdatesSearch*>(each))
                    updates->DropOldResults();
        }
        // With nothing kept, the shown list is left as it is. Otherwise it is rebuilt from copies,
        // so changes made to the shown rows do not reach the kept list.
        if (mDailyUpdatesLoadList->Count() > 0) {
            mDailyUpdatesSearchList->ClearAndFree();
            for (TTesselSearch* each : mDailyUpdatesLoadList->Searches())
                if (auto copy = CopySearch(*each))
                    mDailyUpdatesSearchList->AddDuplicate(copy.release());
        }
        break;
    case tabPullList:
        // The pull list is asked anew each time its tab shows.
        if (mStatus == acIdle && isVisible())
            QTimer::singleShot(0, this, [this] {
                // A refresh, so one-list mode ends with it.
                if (CurrentTab() == tabPullList && mStatus == acIdle)
                    mPullListTab->RefreshPullList();
            });
        break;
    case tabBarcode:
        TfmAddFromAlmanexBase::LoadResults();
        // The barcode belongs to the search, so after loading it is handed down to every match,
        // and through a series to the issues inside it as well.
        for (TTesselSearch* search : mBarcodeList->Searches()) {
            const QString barcode = search->GetSearchBarcode();
            for (TTesselMatch* match : search->Matches()) {
                match->SetMatchBarcode(barcode);
                if (auto* series = dynamic_cast<TSeriesMatch*>(match); series && series->IssueSearch())
                    for (TTesselMatch* issue : series->IssueSearch()->Matches())
                        issue->SetMatchBarcode(barcode);
            }
        }
        break;
    case tabIssue: LoadSearchList(*mIssueSearchList, QStringLiteral("issueresults"), false); break;
    default: {
        // Waiting scans take precedence over a series handed in: the stored results are loaded
        // then, and showEvent does not start the series search either.
        TScannerFacade* scanner = GlobalScannerFacade();
        if ((scanner && !scanner->Barcodes().isEmpty()) || mSelectedSeriesID <= 0)
            LoadSearchList(*mSearchList, QStringLiteral("results"), false);
        else
            StartSearch(QString());
        // The order is applied after the list is loaded. The value 255 skips the sort and the
        // series stay as they were stored.
        ApplyTabSort();
        if (SeriesMatchSortField != 255)
            for (TTesselSearch* search : mSearchList->Searches())
                search->SortMatches();
        break;
    }
    }
}

void TfmAddFromAlmanexComic::SaveResults()
{
    // Pull list and daily updates store nothing here: the first is asked anew when its tab shows,
    // and the second was already saved when its search finished.
    switch (CurrentTab()) {
    case tabIssue: SaveSearchList(*mIssueSearchList, QStringLiteral("issueresults")); break;
    case tabPullList:
    case tabDaily: break;
    default: TfmAddFromAlmanexBase::SaveResults(); break;
    }
}

void TfmAddFromAlmanexComic::LoadMatchListFile(bool, TTesselSearchList& list, const TXmlElement& root)
{
    // Older files list matches at the top: a series starts a group, its
    // issues join it, an issue of another series starts one of its own.
    const TLogCallback sink = [this](const QString& m, bool e, int c) { ShowLogMessage(m, e, c); };
    // The groups are plain pointers used for looking back, while the second vector owns the
    // series. Moving a unique_ptr does not move the series itself, so the pointers stay valid.
    std::vector<TSeriesMatch*> groups;
    std::vector<std::unique_ptr<TSeriesMatch>> owned;
    for (const TXmlElement& element : root.ChildElements(QStringLiteral("match"))) {
        const QString id = element.FirstChildElement(QStringLiteral("id")).Text();
        const int bar = id.indexOf(QLatin1Char('|'));
        // An id with text after the bar is an issue, so 12|345 is read as one. Both 12 and 12| are
        // read as a series.
        if (bar >= 0 && bar + 1 < id.size()) {
            auto issue = std::make_unique<TIssueMatch>(sink);
            issue->LoadFromXMLNode(element);
            issue->UpdateFromMatchXML();
            // An issue is compared with the latest group only. Issues of the series 5, 5, 7, 5
            // therefore give three groups, 5, 7 and 5, and the order of the file is kept.
            if (!groups.empty() && groups.back()->mQZSeriesID == issue->mQZSeriesID) {
                groups.back()->AddIssueMatch(std::move(issue));
                continue;
            }
            // The issue stands without its series, so a series is made up from the title,
            // publisher and picture that the issue carries.
            auto series = std::make_unique<TSeriesMatch>(sink);
            series->mQZSeriesID = issue->mQZSeriesID;
            series->mTitle = issue->mSeriesTitle;
            series->mPublisher = issue->mPublisher;
            series->mThumbURL = issue->mThumbURL;
            // The series also gets an XML text holding this one issue, so that its stored form and
            // its issue list agree.
            TXmlDocument document;
            TXmlElement issues = document.CreateDocumentElement(QStringLiteral("issues"));
            TXmlElement each = issues.AppendChild(QStringLiteral("issue"));
            issue->AddToXmlNode(each);
            series->mXML = QString::fromUtf8(document.ToBytes(false));
            // The issue is given away last, as the lines above still read from it. The series is
            // likewise noted in the groups before its ownership moves on.
            series->AddIssueMatch(std::move(issue));
            groups.push_back(series.get());
            owned.push_back(std::move(series));
        } else {
            auto series = std::make_unique<TSeriesMatch>(sink);
            series->LoadFromXMLNode(element);
            series->UpdateFromMatchXML();
            groups.push_back(series.get());
            owned.push_back(std::move(series));
        }
    }
    // Each group gets a search of its own, marked as searched because its result is already there.
    // If the list cannot create a search, that group is left out.
    for (std::unique_ptr<TSeriesMatch>& series : owned) {
        std::unique_ptr<TTesselSearch> search = list.CreateNew();
        if (!search)
            continue;
        search->SetSearched(true);
        // AddMatch takes a reference to a pointer of the base type, to which a pointer to
        // TSeriesMatch does not bind, so the ownership is first moved into a matching variable.
        std::unique_ptr<TTesselMatch> match(series.release());
        search->AddMatch(match);
        list.AddDuplicate(search.release());
    }
}

// --- Adding ---

void TfmAddFromAlmanexComic::AfterQueueMatch(TTesselMatch* copy, TTesselSearch* addSearch)
{
    auto* issue = dynamic_cast<TIssueMatch*>(copy);
    auto* byID = dynamic_cast<TComicIssueByIDSearch*>(addSearch);
    // The two ids are what the issue-by-id search asks with. RetrieveMatchDetails fills the same
    // two fields for its own request.
    if (issue && byID) {
        byID->mQZComicID = issue->mQZComicID;
        byID->mQZSeriesID = issue->mQZSeriesID;
    }
}

bool TfmAddFromAlmanexComic::CanAddMatch(const TTesselMatch* match, const TTesselMatch* previous) const
{
    // Series rows are never added themselves, nor the placeholders.
    const auto* issue = dynamic_cast<const TIssueMatch*>(match);
    return issue && issue->mQZComicID != kShowAllIssuesComicID
        && TfmAddFromAlmanexBase::CanAddMatch(match, previous);
}

void TfmAddFromAlmanexComic::cmdAddAsNewTPBClick()
{
    if (mIgnoreEvents)
        return;
    // AddToCollection and FinishAddToCollection read this flag, so it covers exactly one
    // AddSelectedResults call. It has to be cleared afterwards, or the next normal add would also
    // turn into a trade paperback.
    mAddAsNewTBP = true;
    AddSelectedResults(mAddCollectionStatus);
    mAddAsNewTBP = false;
}

TDataItem* TfmAddFromAlmanexComic::AddToCollection(TCollectionStatus status, bool removeRows, bool forceAdd)
{
    // As a TPB the queued issues become the one new comic, not comics of
    // their own.
    if (mAddAsNewTBP)
        return nullptr;
    return TfmAddFromAlmanexBase::AddToCollection(status, removeRows, forceAdd);
}

TDataItem* TfmAddFromAlmanexComic::FinishAddToCollection(TCollectionStatus status)
{
    TDataItem* result = nullptr;
    if (mAddAsNewTBP) {
        // The whole queue becomes one comic. With an empty queue, or a list of another class, no
        // comic is made and the result stays null.
        if (auto* queue = dynamic_cast<TComicSearchList*>(mAddSearchList.get()); queue && queue->Count() > 0)
            result = queue->AddAsTPB(mAddCollectionStatus, aeNone);
    } else {
        result = TfmAddFromAlmanexBase::FinishAddToCollection(status);
    }
    // A comic of a favourite series puts that series on the pull list.
    for (TTesselSearch* search : mAddSearchList->Searches()) {
        // Any link of this chain can be missing: the search may have no match, the match no
        // collection item, or the comic no section or series. Each step passes null on and such an
        // entry is skipped.
        TTesselMatch* first = search->getMatch(0);
        auto* comic = dynamic_cast<TComic*>(first ? first->mCollectionItem : nullptr);
        TComicSection* main = comic ? comic->MainComicSection() : nullptr;
        auto* series = main ? dynamic_cast<TComicSeriesLookupItem*>(main->Series()) : nullptr;
        if (series && mPullListTab && mPullListTab->IsFavourite(series->KvxSeriesID()))
            series->SetOnPullList(true);
    }
    // The selection is cleared after the add, in the series and in the issues inside them, so the
    // same issues are not still chosen for the next add.
    if (CurrentTab() == tabSeries)
        for (TTesselSearch* search : mSearchList->Searches())
            for (TTesselMatch* match : search->Matches()) {
                match->SetSelected(false);
                if (auto* series = dynamic_cast<TSeriesMatch*>(match); series && series->IssueSearch())
                    for (TTesselMatch* issue : series->IssueSearch()->Matches())
                        issue->SetSelected(false);
            }
    return result;
}

void TfmAddFromAlmanexComic::OpenEditScreen(QWidget* owner, TDataItem* item, int entryMode)
{
    TIDSet clearIDs;
    TfmDataItemBase::OpenForm(TfmDataItemBase::FormClass<TfmComic>(), owner, item, TItemEntryMode(entryMode), nullptr,
                              clearIDs);
}

void TfmAddFromAlmanexComic::RetrieveMatchDetails(TTesselMatch* match)
{
    // Only an issue has a detail of its own; the placeholder rows (ids
    // below 1) have none online.
    auto* issue = dynamic_cast<TIssueMatch*>(match);
    // The set of running fetches stops a second request for the same issue if another preview is
    // asked for before the first has ended.
    if (!issue || issue->mQZComicID <= 0 || mPreviewFetching.contains(issue->UniqueID()))
        return;
    // The issue's detail comes from the issue-by-id request whatever the tab
    // (the tab's own search class asks for series, releases or barcodes).
    mPreviewFetching.insert(issue->UniqueID());
    // Qt keeps override cursors on a stack, so this call needs exactly one restore. The inner
    // block ends the search object before the cursor is restored.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    {
        TComicIssueByIDSearch fetcher([this](const QString& m, bool e, int c) { ShowLogMessage(m, e, c); });
        fetcher.mQZComicID = issue->mQZComicID;
        fetcher.mQZSeriesID = issue->mQZSeriesID;
        fetcher.RetrieveMatch(issue, false, false, true, true);
    }
    QApplication::restoreOverrideCursor();
    mPreviewFetching.remove(issue->UniqueID());
    // On failure the issue is remembered and the preview timer started again, so the preview is
    // drawn once more without a new request.
    if (!issue->mRetrieved) {
        // Not asked again for this row: the next preview shows the blank page.
        mPreviewFailed.insert(issue->UniqueID());
        tiPreview.start();
    }
}

bool TfmAddFromAlmanexComic::wbPreviewBeforeNavigate2(const QUrl& address, bool userInitiated)
{
    if (address.toString() != QLatin1String("http://front.html/"))
        return TfmAddFromAlmanexBase::wbPreviewBeforeNavigate2(address, userInitiated);
    // An issue shown without a cover of its own still has its preview art.
    if (TTesselMatch* match = GetSelectedMatch()) {
        // The cover file comes first, then the cover address, and for an issue with neither the
        // preview art. If all are empty, no picture opens.
        QString picture = match->mFrontCoverFile.isEmpty() ? match->mFrontCoverUrl : match->mFrontCoverFile;
        if (const auto* issue = dynamic_cast<const TIssueMatch*>(match); picture.isEmpty() && issue)
            picture = issue->mPreviewArtUrl;
        if (!picture.isEmpty())
            ShowFullSizeImage(picture, match);
    }
    // The cover click ends here with false, whether or not a picture was found, and is not passed
    // to the base.
    return false;
}

void TfmAddFromAlmanexComic::cmdSettingsClick()
{
    // If the options page reports false, nothing is refreshed and the current results stay as they
    // are.
    if (!OpenOptionsPage(this, QStringLiteral("addUpdate"), QStringLiteral("AddUpdate")))
        return;
    // The pull list asks again in its mode: the options may have changed
    // what it shows (manga in Discover).
    if (CurrentTab() == tabPullList)
        mPullListTab->SetPullListMode(mPullListTab->ShowMySeriesOnly(), mPullListTab->ShowPullListOnly());
    RefreshButtons();
}

TTesselMatch* TfmAddFromAlmanexComic::GetSelectedMatch() const
{
    TTesselMatch* match = TfmAddFromAlmanexBase::GetSelectedMatch();
    // A series row is not a match of its own. Other tabs give null for it; on the barcode tab it
    // stands for its first checked issue, or for null when none is checked. A null match is
    // returned as it is.
    if (!dynamic_cast<TSeriesMatch*>(match))
        return match;
    if (!IsBarcodeTab())
        return nullptr;
    const TResultListItem* node = GetSelectedResultItem();
    const TResultListItem* checked = node ? node->FirstCheckedChild() : nullptr;
    return checked ? checked->Match() : nullptr;
}

// --- Link mode ---

void TfmAddFromAlmanexComic::StartLinkSearch()
{
    if (!IsLinkMode())
        return;
    tcSearches->setTabText(tabSeries, ComicAddText("strLinkSeries"));
    tcSearches->setTabText(tabIssue, ComicAddText("strLinkIssue"));
    tcSearches->setTabText(tabBarcode, ComicAddText("strLinkByBarcode"));
    // The signals stay on here, unlike in RestoreSettings, so the change to the series tab runs
    // the usual tab handling.
    if (CurrentTab() != tabSeries)
        tcSearches->setCurrentIndex(tabSeries);
}

// --- Barcodes ---

bool TfmAddFromAlmanexComic::IsBarcodeSearch(const TTesselSearch* search) const
{
    // A null search gives false, because dynamic_cast passes null through. IsUnknownBarcodeSearch
    // relies on that and needs no null test of its own.
    return dynamic_cast<const TComicBarcodeSearch*>(search) != nullptr;
}

void TfmAddFromAlmanexComic::AddCriteriaMatch(TTesselSearch* search)
{
    if (!search)
        return;
    search->AddCriteriaMatch(
        [this](TTesselSearch* s, TTesselMatch* m, TDataItem* item) { SetItemFromCriteria(s, m, item); });
}

void TfmAddFromAlmanexComic::SetItemFromCriteria(TTesselSearch* search, TTesselMatch* match, TDataItem* item)
{
    if (!IsBarcodeTab() || !search)
        return;
    // Text in the box wins over the barcode of the search, which is used when the box is empty.
    const QString barcode = edBarcode->text().isEmpty() ? search->GetSearchBarcode() : edBarcode->text();
    // On the comic the barcode is stored in the ISBN field, and on the issue match in its own
    // barcode field.
    if (auto* comic = dynamic_cast<TComic*>(item))
        comic->SetISBN(barcode);
    if (auto* issue = dynamic_cast<TIssueMatch*>(match))
        issue->mBarcode = barcode;
}

bool TfmAddFromAlmanexComic::IsCriteriaMatch(const TTesselMatch* match) const
{
    const auto* issue = dynamic_cast<const TIssueMatch*>(match);
    // Both ids have to be below 1. An issue that still has a real series id is not counted as made
    // from the criteria.
    return issue && issue->mQZComicID < 1 && issue->mQZSeriesID < 1;
}

bool TfmAddFromAlmanexComic::IsUnknownBarcodeItem(const TResultListItem* item) const
{
    if (!IsBarcodeTab() || !item)
        return false;
    const auto* issue = dynamic_cast<const TIssueMatch*>(item->Match());
    // The id must be exactly -1 and the barcode must consist of digits, so a row that carries
    // other text is not treated as an unknown barcode.
    return issue && issue->mQZComicID == -1 && !issue->mBarcode.isEmpty() && IsAllDigits(issue->mBarcode);
}

bool TfmAddFromAlmanexComic::IsUnknownBarcodeSearch(const TTesselSearch* search) const
{
    // The search has to be finished: one that still waits has no matches either, but says nothing
    // about its barcode.
    return IsBarcodeSearch(search) && search->Searched() && search->GetMatchCount() == 0
        && !search->GetSearchBarcode().isEmpty();
}

TComicUnknownBarcodeHandler& ComicUnknownBarcodeHandler()
{
    // The default opens the submit window. The handler is returned by reference, so another
    // function can take its place, and HandleUnknownBarcode also copes with an empty one.
    static TComicUnknownBarcodeHandler handler = [](QWidget* owner, TComicBarcodeSearch& search,
                                                    std::function<void(const QString&)> reportFailed) {
        return TfmComicSubmitMissingBarcode::OpenForm(owner, search, std::move(reportFailed));
    };
    return handler;
}

bool TfmAddFromAlmanexComic::HandleUnknownBarcode()
{
    auto* search = dynamic_cast<TComicBarcodeSearch*>(mCurrentSearch);
    // A title on the search means the barcode is already known, and there is nothing to ask the
    // user.
    if (!search || !search->mTitle.isEmpty())
        return false;
    const TComicUnknownBarcodeHandler& handler = ComicUnknownBarcodeHandler();
    // A failed report is told in the message line; the add goes on.
    const auto reportFailed = [this](const QString& message) { ShowLogMessage(message, true, 0); };
    // The tests run from left to right, so the handler is called only if there is one. The id is
    // looked at last, because the handler works on the search and can fill it in.
    if (!handler || !handler(this, *search, reportFailed) || search->mQZComicID <= 0)
        return false;
    // The earlier status is kept and put back at the end, so the screen returns to the state it
    // was in, whether or not an item was added.
    const TSearchStatus previous = mStatus;
    SetStatus(acAdding);
    TDataItem* added = search->AddAsNewItem();
    if (added) {
        mLastItem = added;
        // The upload mark is set only for an item that really has a front cover.
        if (!added->GetFrontCover().isEmpty())
            added->SetShouldUploadUserFrontCover(true);
        added->SetDefaults();
        // The online id goes to the main section after the defaults are set, so they cannot
        // overwrite it. A comic without a main section is added without the id.
        if (auto* comic = dynamic_cast<TComic*>(added); comic && comic->MainComicSection())
            comic->MainComicSection()->SetQZComicID(search->mQZComicID);
        ShowLogMessage(AddTextFormat("strItemsAdded", {QStringLiteral("1")}), false, 0);
    }
    SetStatus(previous);
    return added != nullptr;
}
