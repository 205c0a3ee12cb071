#pragma once
// The pull list of the comic add screen: the releases of a chosen period
// for the favourite series (Pull List), the series of the collection (My
// Series) or all series (Discover); the period box with each period's
// count; the favourites kept in step with the series' pull-list flag; and
// the favourite badges over the series thumbnails. The add screen hosts
// the widget and runs the searches it prepares.
#include "online/cComicFavourites.h"
#include "online/cComicUpdatesSearch.h"
#include "online/cPullListCounters.h"

#include <QDate>
#include <QPixmap>
#include <QWidget>
#include <memory>

class QAction;
class QComboBox;
class QMenu;
class QPushButton;
class TRootItem;

// A series row of the results, leaving out the pull list's one-list switch
// (which is a series match only to sort first); null for anything else.
inline const TSeriesMatch* PullListSeries(const TTesselMatch* match)
{
    const auto* series = dynamic_cast<const TSeriesMatch*>(match);
    return series && series->mQZSeriesID != kOneListSeriesID ? series : nullptr;
}

// What the pull list asks of the screen that hosts it.
class TPullListHost {
public:
    virtual ~TPullListHost() = default;
    // The screen's message line.
    virtual void ShowPullListMessage(const QString& text, bool error) = 0;
    virtual bool PullListIdle() const = 0;
    // The title or barcode tab is current: a new favourite keeps the
    // issues its row shows.
    virtual bool PullListKeepsIssues() const = 0;
    // Cancels a running search, then starts the pull-list search.
    virtual void StartPullListSearch() = 0;
    // Clears the result list and the search lists, loads the current tab's
    // results and rebuilds the list.
    virtual void ReloadPullListResults() = 0;
    // Rebuilds the list from the searches it holds.
    virtual void RefreshPullListResults() = 0;
};

class TPullListTab : public QWidget {
    Q_OBJECT
public:
    enum class TMode { Discover = 0, MySeries = 1, PullList = 2 };

    TPullListTab(TPullListHost& host, QWidget* parent = nullptr);
    ~TPullListTab() override;

    // --- Mode and period ---
    void SetPullListMode(bool mySeries, bool pullListOnly);
    // The stored "Pull List Idx": 0 Discover, 1 My Series, 2 Pull List; any
    // other value presses no button and leaves both fields false.
    void SetModeIndex(int index);
    int ModeIndex() const;
    bool ShowMySeriesOnly() const { return mShowMySeriesOnly; }
    bool ShowPullListOnly() const { return mShowPullListOnly; }
    TPullListPeriod Period() const { return mPullListPeriod; }
    void SetPeriod(TPullListPeriod period) { mPullListPeriod = period; }
    void ChoosePeriod(int index);
    bool OneListMode() const { return mOneListMode; }
    void SetOneListMode(bool value) { mOneListMode = value; }
    void RefreshPullList();
    // Fills the period box with each period's dates and count.
    // The counts come from a worker; the box shows them when they arrive.
    void UpdatePullListPeriods(const QDate& today = QDate::currentDate());
    // True while a counts request of this tab is under way.
    bool CountsPending() const { return mCountsRunning > 0; }
    // The series order of the My Series and Discover modes (the tab's
    // stored "Pull List Sort Field" and "Pull List Sort Order").
    int mSortField = 255;
    int mSortDirection = 1;

    // The search's period, ids and flags for the current mode.
    void SetSearchCriteria(TComicNewReleasesSearch& search) const;

    // --- Favourites ---
    // Loads the favourites and makes them agree with the collection's
    // series flags; a damaged file is reported in the message line.
    void LoadFavourites(TRootItem* root);
    void SaveFavourites();
    TComicFavourite* GetFavouritesSearch() const;
    bool IsFavourite(int seriesID) const;
    void AddFavourite(TTesselMatch* match);
    void RemoveFavourite(TTesselMatch* match);
    void RemoveFavouriteByID(int seriesID);
    void SetSeriesOnPullList(const TTesselMatch* match, bool on);
    TFavouritesList& Favourites() const { return *mFavouritesList; }
    // The two commands for the selected row's match.
    void RefreshFavouriteCommands(const TTesselMatch* selected);

    // --- Badges ---
    // The row's picture with the favourite badge (yes or no) in its top
    // left corner; other rows' pictures unchanged.
    QPixmap AddPullListBadge(const QPixmap& picture, const TTesselMatch* match) const;
    // A favourite's picture with its badge (as PNG); any other unchanged.
    QByteArray WriteImageData(const QByteArray& bytes, const TTesselMatch* match) const;
    // The badge's square: 16 by 16, one pixel in from the picture's corner
    // (both scaled by the screen).
    bool IsOnPullListBadge(const QPoint& position, const QRect& pictureRect) const;
    // The favourites menu at the point, when one of its commands is enabled.
    bool PopupFavourites(const QPoint& globalPosition);

    QComboBox* cbSelectPeriod = nullptr;
    QPushButton* btShowPullList = nullptr;
    QPushButton* btShowMySeries = nullptr;
    QPushButton* btShowAllSeries = nullptr;
    QMenu* pmFavourites = nullptr;
    QAction* cmdAddFavourite = nullptr;
    QAction* cmdRemoveFavourite = nullptr;

    // The selected row's match the two commands act on.
    TTesselMatch* mSelectedMatch = nullptr;

private:
    void UpdateModeButtons();
    void StartCountsFetch();
    void FillPeriods(bool countsArrived);
    void SetSeriesIDOnPullList(int seriesID, bool on);
    std::vector<int> FavouriteIDs() const;
    static QString PeriodName(TPullListPeriod period);
    // The favourite (yes) or not (no) badge at the size asked, kept per kind.
    const QPixmap& Badge(bool favourite, int size) const;

    TPullListHost& mHost;
    std::unique_ptr<TFavouritesList> mFavouritesList;
    std::unique_ptr<TPullListCounters> mPullListCounters;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
    QDate mCountsDay;
    int mCountsRequest = 0;
    int mCountsRunning = 0;
    bool mShowMySeriesOnly = false;
    bool mShowPullListOnly = true;
    TPullListPeriod mPullListPeriod = ppThisWeek;
    bool mOneListMode = false;
    bool mHandlingEvents = true;
    mutable QPixmap mBadges[2];
};

