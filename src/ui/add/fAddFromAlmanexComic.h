#pragma once
// The comic add screen: five search tabs (series, issue, barcode, pull
// list, daily updates), results as series with their issues, ownership,
// variant and issue-number filters, adding several issues as one trade
// paperback, and a link mode that hands back the one issue the user chose.
#include "online/cComicBarcodeSearch.h"
#include "online/cComicFavourites.h"
#include "online/cComicUpdatesSearch.h"
#include "ui/add/fAddFromAlmanexBase.h"
#include "ui/add/fPullListTab.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;
class QToolButton;
class TAddAutoInstantSearch;
class TSeriesLookupItem;

enum TComicAddMode { aComics, aTBP, aMissing };
enum THideVariants { hvShow, hvHide };

// The issue-number filter's "none".
inline constexpr int kNoIssueNrFilter = int(0x80000001);

class TfmAddFromAlmanexComic : public TfmAddFromAlmanexBase, public TPullListHost {
    Q_OBJECT
public:
    enum TTab { tabSeries = 0, tabIssue = 1, tabBarcode = 2, tabPullList = 3, tabDaily = 4 };

    // Adds comics; the added ones are appended to addedList.
    static bool OpenForm(QWidget* owner, TSeriesLookupItem* selectedSeries, TComicAddMode mode,
                         TDataRefList& addedList);
    // Adds comics; lastItem receives the last one added (null when none).
    static bool OpenForm(QWidget* owner, TSeriesLookupItem* selectedSeries, TComicAddMode mode, TDataItem*& lastItem);
    // Link mode: the series is searched at once, its issues filtered to the
    // number (kNoIssueNrFilter: all); selectedMatch receives the chosen one.
    static bool OpenForm(QWidget* owner, TSeriesLookupItem* selectedSeries, int issueNr,
                         std::unique_ptr<TTesselMatch>& selectedMatch);
    static TfmAddFromAlmanexComic* CreateInstance(QWidget* owner);
    // Runs with every screen the openers made, before it is shown (tests
    // drive the modal screen from here).
    static std::function<void(TfmAddFromAlmanexComic& screen)>& OnOpened();

    ~TfmAddFromAlmanexComic() override;

    void SetComicAddMode(TComicAddMode mode) { mComicAddMode = mode; }
    TComicAddMode ComicAddMode() const { return mComicAddMode; }
    // The series the title tab searches next (id above 0).
    void SetSelectedSeries(int seriesID, const QString& title);
    void SetIssueNrFilter(int issueNr) { mFillterIssueNr = issueNr; }

    // Commands of the result list.
    void cmdAddAsNewTPBClick();
    void CheckAllIssues(bool checked);
    void SetIssueFilter(TShowItems value);
    void SetVariantFilter(THideVariants value);
    void SetIssueSortOrder(int order);
    void SetSeriesSortField(int field);
    TShowItems IssueFilter() const { return mFilterIssues; }
    bool OneListMode() const { return mOneListMode; }
    void SetOneListMode(bool value) { mOneListMode = value; }

    TPullListTab* PullListTab() const { return mPullListTab; }

    // --- The pull-list tab's host ---
    void ShowPullListMessage(const QString& text, bool error) override { ShowLogMessage(text, error, 0); }
    bool PullListIdle() const override { return mStatus == acIdle; }
    bool PullListKeepsIssues() const override { return CurrentTab() == tabSeries || CurrentTab() == tabBarcode; }
    void StartPullListSearch() override;
    void ReloadPullListResults() override;
    void RefreshPullListResults() override { RefreshResults(); }
    TAddAutoInstantSearch* InstantSearch() const { return mInstantSearch.get(); }

    // Controls of the comic screen.
    QWidget* pnAddByTitle = nullptr;
    QLineEdit* cbSeriesTitle = nullptr;
    QWidget* pnAddByIssue = nullptr;
    QLineEdit* cbIssue = nullptr;
    QWidget* pnAddByBarcode = nullptr;
    QLineEdit* edBarcode = nullptr;
    QWidget* pnPullList = nullptr;
    // Where the pull-list tab's own widget goes.
    QWidget* pnPullListHost = nullptr;
    QWidget* pnFilters = nullptr;
    QWidget* pnFilterOwned = nullptr;
    QCheckBox* cbShowVariants = nullptr;
    QCheckBox* cbShowOwned = nullptr;
    QLabel* laIssueFilter = nullptr;
    QCheckBox* slSortIssues = nullptr;
    QAction* cmdAddAsNewTPB = nullptr;
    QAction* cmdCheckAll = nullptr;
    QAction* cmdUncheckAll = nullptr;
    QMenu* subFilter = nullptr;
    QAction* cmdAllIssues = nullptr;
    QAction* cmdHideOwnedIssues = nullptr;
    QMenu* subFilterVariants = nullptr;
    QAction* cmdShowVatiants = nullptr;
    QAction* cmdHideVatiants = nullptr;
    QMenu* subSort = nullptr;
    QAction* cmdSortIssuesAscending = nullptr;
    QAction* cmdSortIssuesDescending = nullptr;
    QMenu* subSortSeries = nullptr;
    QAction* cmdSortSeriesByTitle = nullptr;
    QAction* cmdSortSeriesByPublisher = nullptr;

    // --- Preview link and settings ---
    // The preview's front-cover link shows the selected issue's cover (its
    // file, else its address, else its preview art) full size.
    bool wbPreviewBeforeNavigate2(const QUrl& address, bool userInitiated) override;
    // The options on the add and update page; afterwards the pull list
    // follows what was changed there.
    void cmdSettingsClick();

protected:
    explicit TfmAddFromAlmanexComic(QWidget* owner);
    // The second half of creation: the base's lists, then the comic ones.
    void InitComicForm();
    void BuildComicForm();

    // --- Base operations ---
    void ShowCriteriaPanel() override;
    int GetTitleTabIndex() const override { return tabSeries; }
    int GetBarcodeTabIndex() const override { return tabBarcode; }
    void RefreshButtons() override;
    bool ShowPrefillSettings(const QPoint& screenPoint) override;
    QString GetAddAllCaption() const override;
    QString GetAddCaption() const override;
    QString GetSearchButtonCaption() const override;
    bool CanSearch() const override;
    bool HasPreviewFooter() const override;
    bool AllowContextMenu() const override { return !IsLinkMode(); }
    void RestoreSettings() override;
    void SaveSettings() override;
    void LoadMatchListFile(bool splitByBarcode, TTesselSearchList& list, const TXmlElement& root) override;
    void LoadResults() override;
    void SaveResults() override;
    bool AllowMultiSelect() const override { return true; }
    bool ShowAddAll() const override;
    TTesselSearchList* GetCurrentSearchList() const override;
    void CreateCurrentSearch() override;
    bool GetForceAdd() const override { return mComicAddMode == aTBP; }
    void AfterQueueMatch(TTesselMatch* copy, TTesselSearch* addSearch) override;
    TTesselMatch* GetSelectedMatch() const override;
    void AfterSearchFinished() override;
    void FocusCriteriaAfterSearch() override;
    bool SetSearchCriteria(TTesselSearch* search) override;
    TTesselSearch* FindQueuedSearch(TTesselSearch* search) const override;
    void SearchFinished(std::unique_ptr<TTesselSearch> search) override;
    void RetrieveMatchDetails(TTesselMatch* match) override;
    bool AllowCriteriaMatch() const override { return IsBarcodeTab(); }
    void AddCriteriaMatch(TTesselSearch* search) override;
    void SetItemFromCriteria(TTesselSearch* search, TTesselMatch* match, TDataItem* item) override;
    bool HandleUnknownBarcode() override;
    bool IsUnknownBarcodeItem(const TResultListItem* item) const override;
    bool IsUnknownBarcodeSearch(const TTesselSearch* search) const override;
    bool IsCriteriaMatch(const TTesselMatch* match) const override;
    void OpenEditScreen(QWidget* owner, TDataItem* item, int entryMode) override;
    TDataItem* AddToCollection(TCollectionStatus status, bool removeRows, bool forceAdd) override;
    TDataItem* FinishAddToCollection(TCollectionStatus status) override;
    std::unique_ptr<TTesselSearchList> CreateSearchList(const QString& name) override;
    bool ExcludeFromAdd(const TTesselMatch*, const TTesselMatch*) const override { return false; }
    bool CanAddMatch(const TTesselMatch* match, const TTesselMatch* previous) const override;
    bool HideExpandButton() const override { return false; }
    bool CanExpandMatch(const TTesselMatch* match) const override;
    QString GetItemCaption(const TResultListItem* item, int level, int width) const override;
    QString GetItemNotes(const TResultListItem* item, int level, int width) const override;
    QString GetItemIcons(const TResultListItem* item) const override;
    bool ShowMatch(const TTesselMatch* match) const override;
    bool InitiallyChecked(const TResultListItem* item) const override;
    bool IsChildItem(const TResultListItem* item) const override;
    QColor GetNotesColor(const TTesselMatch* match) const override;
    // The grey of a favourite without releases in the period; none for other rows.
    std::optional<QColor> IdleFavouriteColor(const TTesselMatch* match) const;
    QColor GetCaptionColor(const TTesselMatch* match) const override;
    int GetNotesTop() const override;
    bool ExpandResultItem(int row) override;
    bool ShowCheckBoxes() const override { return true; }
    bool CanCheckItem(const TResultListItem* item) const override;
    void UpdateParentImage(TResultListItem* parent) override;
    bool UseCheckedChildImage() const override { return IsBarcodeTab(); }
    void AddSearchToList(TTesselSearch* search) override;
    int GetSortField() const override { return std::int8_t(SeriesMatchSortField); }
    TTesselSearch* GetItemSearch(const TResultListItem* item) const override;
    void ClearSearchLists() override;
    void ClearCriteria() override;
    void FocusCriteria() override;
    // Every tab shows only its latest search, except the barcode queue.
    bool ClearListBeforeSearch() const override { return !IsBarcodeTab(); }
    QLineEdit* GetCriteriaEditor() const override { return cbSeriesTitle; }
    QObject* CreateInstantSearch() override;
    std::unique_ptr<TTesselSearch> CreateSearchFromCriteria(TTesselSearchList& list) override;
    bool IsSeriesIdSearch(const TTesselSearch* search) const override;
    void StartLinkSearch() override;
    QLineEdit* GetLinkEditor() const override { return cbSeriesTitle; }
    bool ShowCollectionStatusButtons() const override { return mComicAddMode != aTBP; }
    bool LoadResultsOnShow() const override { return CurrentTab() != GetTitleTabIndex(); }

    void showEvent(QShowEvent* event) override;

    // --- The result tree ---
    void AddShowAllIssuesItem(TResultListItem* seriesRow);
    void AddIssueRows(TSeriesMatch* series, TResultListItem* parent, TTesselSearch* search);
    void lbResultsItemClicked();
    // The series row of the selected row (itself, or its parent).
    TResultListItem* SelectedSeriesRow() const;
    std::pair<int, int> GetTabSort() const;
    void StoreTabSort(int field, int order);
    void ApplyTabSort();
    bool IsBarcodeSearch(const TTesselSearch* search) const;
    bool IsMultiSeriesResult(const TTesselSearch* search) const;
    bool IsPlaceholder(const TTesselMatch* match) const;

    // --- Fields ---
    std::unique_ptr<TTesselSearchList> mIssueSearchList;
    std::unique_ptr<TTesselSearchList> mDailyUpdatesLoadList;
    std::unique_ptr<TTesselSearchList> mDailyUpdatesSearchList;
    std::unique_ptr<TTesselSearchList> mNewReleasesSearchList;
    TPullListTab* mPullListTab = nullptr;
    std::unique_ptr<TAddAutoInstantSearch> mInstantSearch;
    TShowItems mFilterIssues = siAll;
    THideVariants mFilterVariants = hvShow;
    int mSelectedSeriesID = -1;
    QString mSelectedSeriesTitle;
    QByteArray mAllIssuesPlaceHolderDataString;
    TComicAddMode mComicAddMode = aComics;
    bool mAddAsNewTBP = false;
    int mSeriesSortField = 255;
    int mSeriesSortOrder = 1;
    int mDailyUpdatesSortField = 0;
    int mDailyUpdatesSortOrder = 1;
    int mFillterIssueNr = kNoIssueNrFilter;
    bool mOneListMode = false;
    // Return picked a type-ahead card: the key's release starts no second search.
    bool mCardPickedByReturn = false;

    // --- Row fonts, pictures and the favourites on the rows ---
    void SetCaptionFont(QFont& font, QColor& color, const TTesselMatch* match, int level) const override;
    QRect lbResultsItemCaptionRect(const QRect& rect, const QFont& captionFont) const override;
    // A favourite series' picture carries the pull-list badge.
    QByteArray WriteImageData(const TResultListItem* node, const QByteArray& bytes) const override;
    // A hovered series row shows whether it is a favourite (and a queue row
    // its remove badge first).
    void DecorateItemImage(int row) override;
    // A click on a series row's badge offers the favourite commands.
    bool lbResultsGraphicLeftClick(int row, const QPoint& pos) override;
    // The selected row's own result, a series row's too.
    TTesselMatch* SelectedRowMatch() const;
};

// The batch link dialog's "choose issue": the comic add screen in link mode
// for the online series (id above 0; else the title tab starts empty),
// issues filtered to the number (kNoIssueNrFilter: all). The chosen issue,
// or null when the user chose none.
std::unique_ptr<TTesselMatch> ChooseOnlineIssue(QWidget* owner, int seriesID, const QString& seriesTitle,
                                                int issueNr);

// The "Unrecognized Barcode" dialog for a barcode search that found
// nothing; true when closed with OK (the search then holds what the user
// typed and, when the report gave one, the online comic id). The dialog
// unless a test replaces it.
// A failed missing-barcode report is told through reportFailed.
using TComicUnknownBarcodeHandler = std::function<bool(QWidget* owner, TComicBarcodeSearch& search,
                                                       std::function<void(const QString& message)> reportFailed)>;
TComicUnknownBarcodeHandler& ComicUnknownBarcodeHandler();

// Makes the comic add screen the one the main window, the comic edit
// screen and the missing-issues report open.
void InstallComicAddScreen();
