#pragma once
// The statistics window: counts, money totals, ten charts and two top-ten
// card lists of the comics the main window shows, or of the selection. Every
// figure is computed in one pass over the items before the window shows; it
// changes no data.
#include "ui/tools/frStatsChart.h"

#include <QDialog>

#include <functional>
#include <vector>

class QLabel;
class QScrollArea;
class TComic;
class TDataItem;
class TRootItem;

using TMoney = std::int64_t;

// The counters and totals of the measured comics, each counted in copies.
struct TComicStatsFigures {
    int mComicCount = 0;
    // The comics counted, each once whatever its quantity.
    int mItemCount = 0;
    int mSeriesCount = 0;
    int mSignedCount = 0;
    int mMinorKeyCount = 0;
    int mMajorKeyCount = 0;
    int mTotalCoverPriceCount = 0;
    int mTotalPurchasePriceCount = 0;
    int mTotalSoldPriceCount = 0;
    int mTotalValueCount = 0;
    int mSlabbedCount = 0;
    int mRawCount = 0;
    TMoney mTotalCoverPrice = 0;
    TMoney mTotalPurchasePrice = 0;
    TMoney mTotalSoldPrice = 0;
    TMoney mTotalValue = 0;
    TMoney mTotalSoldPurchasePrice = 0;
    TMoney mTotalValuePurchasePrice = 0;
};

// A money amount (ten-thousandths) as the program writes currency, with two decimals.
QString FormatStatsMoney(TMoney amount);

class TfmStatsBase : public QDialog {
    Q_OBJECT
public:
    using TAddEntries = std::function<void(TDataItem* item, TChartDataList& list)>;
    using TMakeCard = std::function<bool(TDataItem* item, TCardData& card)>;

    TfmStatsBase(QWidget* owner, TRootItem& root);
    ~TfmStatsBase() override;

    // Measures the selection when it holds an item, else what the main
    // window shows; computes everything, then shows the window modally.
    void Prepare(const std::vector<TDataItem*>& selection);

    QScrollArea* sbList = nullptr;
    QWidget* pnGrid = nullptr;
    double GridScaleFactor() const { return mGridScaleFactor; }
    const std::vector<TDataItem*>& ItemList() const { return mItemList; }
    bool MeasuresSelection() const { return mSelection; }

    virtual bool IncludeItem(TDataItem* item);
    virtual bool AllowFormScroll(int wheelDelta);
    // The grid's rows: fixed ones keep their height, share rows get 540.
    void LayoutGrid();

protected:
    struct TGridRow {
        QWidget* control;
        bool fixed;
        int size;
    };

    virtual void CalculateStats() = 0;
    virtual void HideEmptyCharts() {}
    virtual void FillStats() = 0;

    struct TChartRequest {
        TSortType sortBy;
        int order;
        TAddEntries addEntries;
    };
    std::unique_ptr<TChartDataList> BuildChartData(TSortType sortBy, int order, const TAddEntries& addEntries);
    // Every chart's list from one walk over the items, in the order of the requests.
    std::vector<std::unique_ptr<TChartDataList>> BuildChartDataSet(const std::vector<TChartRequest>& requests);
    // The cards of the counted items in the field's order, until limit cards
    // are made (all with a negative limit).
    std::unique_ptr<TCardDataList> BuildCardList(int fieldID, int order, const TMakeCard& makeCard, int limit = -1);
    void AddGridRow(QWidget* control, bool fixed, int size);
    // The page behind the grid: darker grey in the dark look.
    static QColor DarkStatsBackground();

    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    TRootItem& mRoot;
    std::vector<TDataItem*> mItemList;
    std::vector<TGridRow> mRows;

private:
    void FitGrid();
    // Sizes the rows for the width; the grid's least height.
    int SizeRows(int width);

    double mGridScaleFactor = 1;
    bool mSelection = false;
};

class TfmStats : public TfmStatsBase {
    Q_OBJECT
public:
    TfmStats(QWidget* owner, TRootItem& root);

    // Opens the window on the selection (when it holds an item) or on what
    // the main window shows.
    static bool OpenForm(QWidget* owner, TRootItem& root, const std::vector<TDataItem*>& selection);

    bool IncludeItem(TDataItem* item) override;
    bool AllowFormScroll(int wheelDelta) override;

    const TComicStatsFigures& Figures() const { return mFigures; }

    QWidget* pnStats = nullptr;
    QLabel* laStats = nullptr;
    QWidget* pnValueStats = nullptr;
    QLabel* laValueStats = nullptr;
    TfrmStatsChart* frmStatsChartSeries = nullptr;
    TfrmCardsList* frmCardsListRecent = nullptr;
    TfrmCardsList* frmCardsListValueTop = nullptr;
    TfrmStatsChart* frmStatsChartValueSeries = nullptr;
    TfrmStatsChart* frStatsChartSlabbedValue = nullptr;
    TfrmStatsChart* frmStatsChartKey = nullptr;
    TfrmStatsChart* frmStatsChartKeyCategory = nullptr;
    TfrmStatsChart* frmStatsChartPublisher = nullptr;
    TfrmStatsChart* frmStatsChartGrade = nullptr;
    TfrmStatsChart* frmStatsChartReleaseYear = nullptr;
    TfrmStatsChart* frmStatsChartCreator = nullptr;
    TfrmStatsChart* frmStatsChartCharacter = nullptr;

    // The count lines and the money lines as shown.
    QStringList StatsLines() const { return mStatsLines; }
    QStringList ValueLines() const { return mValueLines; }

protected:
    void CalculateStats() override;
    void HideEmptyCharts() override;
    void FillStats() override;

private:
    bool MakeCard(TDataItem* item, TCardData& card, bool valueCard);
    void FillTexts();

    TComicStatsFigures mFigures;
    QStringList mStatsLines;
    QStringList mValueLines;
};
