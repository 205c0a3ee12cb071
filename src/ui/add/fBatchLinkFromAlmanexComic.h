#pragma once
// "Link Comics with Almanex": the unlinked comics (and stories) the user
// selected, grouped by local series; each series is asked online when it is
// first shown, every local issue is shown beside its proposed online issue,
// and the user accepts all proposals of a series, chooses the issue of one
// row, or chooses another online series for the whole group. Linking writes
// the online id at once and queues one detail update in the caller's list.
#include <QDialog>
#include <QHash>
#include <QStyledItemDelegate>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QLabel;
class QTableView;
class QTreeView;
class TComicBatchLinkSearchList;
class TComicBatchUpdateList;
class TDataItem;
class TDataRefList;
class TFavouritesList;
class TSeriesMatch;
class TTesselMatch;
class TTesselSearch;
class TcxComicMatchesDataSource;
class TcxComicSeriesDataSource;

// The comic add screen in link mode for one online series and issue number
// (none: kNoIssueNr): the match the user picked, or nil.
using TBatchLinkChooseIssue = std::function<std::unique_ptr<TTesselMatch>(
    QWidget* owner, const QString& seriesTitle, int seriesID, int issueNr)>;
// The Search Series dialog: the chosen series, or nil.
using TBatchLinkChooseSeries = std::function<std::unique_ptr<TSeriesMatch>(QWidget* owner)>;
// Whether the online series is one of the user's favourites (pull list).
using TBatchLinkIsFavourite = std::function<bool(int seriesID)>;

struct TBatchLinkServices {
    TBatchLinkChooseIssue chooseIssue;
    TBatchLinkChooseSeries chooseSeries;
    TBatchLinkIsFavourite isFavourite;
};
// The add screen, the Search Series dialog and the loaded favourites by
// default; tests set their own.
TBatchLinkServices& BatchLinkServices();

// The link grid: a table view whose rows are the series row and one row per
// issue, drawn by a delegate (covers, two text bands, drawn buttons) under
// band headers; a click on a button cell is reported at mouse-up.
class TfrmLinkView : public QWidget {
    Q_OBJECT
public:
    enum TViewColumn { vcYourCover, vcYourText, vcMatchCover, vcMatchText, vcLink, kViewColumns };
    // Which of the two buttons of the Link band was clicked.
    enum TButton { btTop, btBottom };
    using TClickCallback = std::function<void(int row, TButton button)>;

    explicit TfrmLinkView(QWidget* parent);

    QTableView* Grid() const { return mGrid; }
    void SetDataSource(TcxComicMatchesDataSource* source);
    TcxComicMatchesDataSource* DataSource() const { return mSource; }
    void SetPlaceHolderText(const QString& text);
    QString PlaceHolderText() const { return mPlaceHolder; }
    void SetClickCallback(TClickCallback callback) { mClickCallback = std::move(callback); }
    void DataChanged();
    void BeginUpdate();
    void EndUpdate();
    bool Locked() const { return mLockInt > 0; }
    // The button cell held under the mouse (row -1: none).
    int HeldRow() const { return mHeldRow; }
    TButton HeldButton() const { return mHeldButton; }
    // A click as the mouse gives it, for the row's button.
    void Click(int row, TButton button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTableView* mGrid = nullptr;
    QLabel* mEmpty = nullptr;
    TcxComicMatchesDataSource* mSource = nullptr;
    QString mPlaceHolder = QStringLiteral("No unlinked items left");
    TClickCallback mClickCallback;
    int mLockInt = 0;
    int mHeldRow = -1;
    TButton mHeldButton = btTop;
};

class TfmBatchLinkFromAlmanexComic : public QDialog {
    Q_OBJECT
public:
    // True when closed with OK, which happens only when every series was
    // linked; lastItem gets the item linked last by accepting all.
    static bool OpenForm(QWidget* owner, const TDataRefList& selectedItems, TComicBatchUpdateList& updateList,
                         TDataItem*& lastItem);

    TfmBatchLinkFromAlmanexComic(QWidget* owner, const TDataRefList& selectedItems, TComicBatchUpdateList* updateList);
    ~TfmBatchLinkFromAlmanexComic() override;

    // Groups the selection into one list per local series (one pass).
    void BuildSeriesLists();
    void ShowSeries(int index);
    void FindMatchesForCurrentList(bool force);
    // The handler of a click on a button of the grid.
    void CellClicked(int row, TfrmLinkView::TButton button);
    void AcceptAll();

    const std::vector<std::unique_ptr<TComicBatchLinkSearchList>>& SeriesLists() const { return mSeriesList; }
    TComicBatchLinkSearchList* CurrentList() const { return mCurrentSearchList; }
    // The issues of a series: its searches, or the items waiting for them.
    int IssueCount(const TComicBatchLinkSearchList& list) const;
    int CurrentIndex() const;
    QTreeView* SeriesTree() const { return tlSeries; }
    TfrmLinkView* LinkView() const { return frmLinkView; }
    QLabel* StatusLabel() const { return pnStatus; }
    bool StatusIsError() const { return mStatusError; }
    TDataItem* LastItem() const { return mLastItem; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    bool ChooseIssue(TTesselMatch* bestMatch, TTesselSearch* search);
    bool ChooseSeries();
    void LinkMatch(TTesselMatch* match, TTesselSearch* search);
    void RefreshAfterLink();
    void CloseWhenDone();
    void SetStatus(const QString& text, bool error);
    TComicBatchLinkSearchList* NewList(const QString& seriesName, TDataItem* seriesItem);
    void LoadFavourites();
    // The series' searches, made from its items when it is first shown.
    void MakeSearches(TComicBatchLinkSearchList& list);

    const TDataRefList& mSelectedItems;
    TComicBatchUpdateList* mUpdateList = nullptr;
    std::vector<std::unique_ptr<TComicBatchLinkSearchList>> mSeriesList;
    TComicBatchLinkSearchList* mCurrentSearchList = nullptr;
    std::unique_ptr<TcxComicMatchesDataSource> mMatchesSource;
    TcxComicSeriesDataSource* mSeriesSource = nullptr;
    TDataItem* mLastItem = nullptr;
    std::unique_ptr<TFavouritesList> mFavouritesList;
    std::map<const TComicBatchLinkSearchList*, std::vector<TDataItem*>> mPendingItems;
    bool mIgnoreEvents = false;
    bool mStatusError = false;
    bool mShown = false;
    QTreeView* tlSeries = nullptr;
    TfrmLinkView* frmLinkView = nullptr;
    QLabel* pnStatus = nullptr;
};
