#pragma once
// The two frames of the statistics window: a chart of named numbers (bars,
// a pie or a line, counts or money) with its title, paging scroll bar and
// tool tips, and a titled list of cards, one per comic, with a picture, a
// caption, an info text and rich-text notes. Each frame is fed once with a
// list that it keeps.
#include "ui/tools/cChartLook.h"

#include <QAbstractListModel>
#include <QColor>
#include <QImage>
#include <QString>
#include <QStyledItemDelegate>
#include <QWidget>

#include <memory>
#include <vector>

class QBarCategoryAxis;
class QBarSeries;
class QBarSet;
class QChart;
class QChartView;
class QLabel;
class QLineSeries;
class QListView;
class QPieSeries;
class QScrollBar;
class QValueAxis;

enum TChartType { chrtBar, chrtPie, chrtLine, chrtBarVal, chrtPieVal };
enum TSortType { stByValue, stByName };

struct TChartData {
    QString mName;
    double mValue = 0;
    QColor mColor;
};

class TChartDataList {
public:
    void Add(const QString& name, double value) { mList.push_back({name, value, {}}); }
    void Add(const TChartData& item) { mList.push_back(item); }
    void Clear() { mList.clear(); }
    int Count() const { return static_cast<int>(mList.size()); }
    const TChartData& getItem(int index) const { return mList.at(static_cast<std::size_t>(index)); }
    // Order 1 ascending, -1 descending; by value numerically, by name in the
    // locale's order without case, digit runs as numbers.
    void Sort(TSortType sortBy, int order);
    int Order() const { return mOrder; }

private:
    std::vector<TChartData> mList;
    int mOrder = 0;
};

struct TCardData {
    QString mCaption;
    QString mInfo;
    QString mNotes;
    QString mGraphicLeftPath;
    QString mBottomRightText;
};

class TCardDataList {
public:
    void Add(TCardData card) { mList.push_back(std::move(card)); }
    void ClearAndFree() { mList.clear(); }
    int Count() const { return static_cast<int>(mList.size()); }
    const TCardData& getItem(int index) const { return mList.at(static_cast<std::size_t>(index)); }

private:
    std::vector<TCardData> mList;
};

class TfrmStatsChart : public QWidget {
    Q_OBJECT
public:
    explicit TfrmStatsChart(QWidget* parent = nullptr);
    ~TfrmStatsChart() override;

    // Shows the list (which the frame keeps) as the kind; at most limit
    // points (all with a negative limit), the count pie and the line adding
    // the rest as "Other".
    void ShowStats(std::unique_ptr<TChartDataList> list, TChartType type, const QString& title, int limit);

    QString Title() const;
    void SetTitle(const QString& title);
    QString CurrencySymbol() const { return mSymbol; }
    void SetCurrencySymbol(const QString& symbol) { mSymbol = symbol; }
    bool IsEmpty() const { return !mStatsList || mStatsList->Count() == 0; }

    // --- What is shown ---
    // -1 when no series is active.
    int ActiveType() const { return mActive ? static_cast<int>(mType) : -1; }
    int PointCount() const { return static_cast<int>(mPoints.size()); }
    QString PointLabel(int index) const { return mPoints.at(static_cast<std::size_t>(index)).label; }
    double PointValue(int index) const { return mPoints.at(static_cast<std::size_t>(index)).value; }
    int PointsPerPage() const { return mPointsPerPage; }
    double WindowMin() const { return mMin; }
    double WindowMax() const { return mMax; }
    int ScrollPageSize() const { return mPageSize; }
    int ScrollPosition() const { return mPosition; }
    bool ScrollBarShown() const;
    QScrollBar* ScrollBar() const { return sbChart; }
    QChartView* View() const { return chChart; }
    // The tool tip of a point: its label and its value.
    QString PointTip(int index) const;
    // Tall enough for the names under the bars at the frame's font.
    QSize minimumSizeHint() const override;

    // The scroll bar moved to a position (0..101 - page size).
    void sbChartScroll(int position);
    // The user panned the window by a number of points.
    void chChartScroll(double points);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TPoint {
        QString label;
        double value;
    };
    bool IsBars() const { return mType == chrtBar || mType == chrtBarVal; }
    bool IsPie() const { return mType == chrtPie || mType == chrtPieVal; }
    bool IsMoney() const { return mType == chrtBarVal || mType == chrtPieVal; }
    double LargestX() const { return mPoints.empty() ? 0 : static_cast<double>(mPoints.size() - 1); }
    void FillPoints(int limit);
    void Configure();
    void ComputePaging();
    void UpdateScrollBar();
    void MoveThumb();
    void SetWindow(double left, double right);
    void Render();
    QFont LabelFont() const;
    int LabelRoomHeight() const;
    void ApplyColors();
    QString ValueText(double value) const;

    QChartView* chChart = nullptr;
    QChart* mChart = nullptr;
    QScrollBar* sbChart = nullptr;
    QBarSeries* mBarSeries = nullptr;
    QBarSet* mBarSet = nullptr;
    QPieSeries* mPieSeries = nullptr;
    QLineSeries* mLineSeries = nullptr;
    QBarCategoryAxis* mAxisX = nullptr;
    QValueAxis* mAxisY = nullptr;

    std::unique_ptr<TChartDataList> mStatsList;
    std::vector<TPoint> mPoints;
    TChartType mType = chrtBar;
    bool mActive = false;
    double mOffset = 0;
    int mBarSize = 60;
    QString mSymbol = QStringLiteral("$");
    int mPointsPerPage = 0;
    double mMin = 0;
    double mMax = 0;
    int mPageSize = 100;
    int mPosition = 0;
    bool mUpdatingBar = false;
    QPoint mPanFrom;
    bool mPanning = false;
    TChartLabelFit mLabelFit;
};

// The rows of a card list.
class TStatsCardListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum TRole { CaptionRole = Qt::UserRole + 1, InfoRole, NotesRole, PictureRole, BottomRightRole };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    void SetCards(std::vector<TCardData> cards, std::vector<QImage> pictures);

private:
    std::vector<TCardData> mCards;
    std::vector<QImage> mPictures;
};

class TStatsCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    int mItemHeight = 93;
    QColor mFill{48, 48, 48};
    QColor mBorder{85, 85, 85};
    QColor mText{Qt::white};
};

class TfrmCardsList : public QWidget {
    Q_OBJECT
public:
    // The design height of a card; pictures are this less 14 high.
    static constexpr int kItemHeight = 93;

    explicit TfrmCardsList(QWidget* parent = nullptr);
    ~TfrmCardsList() override;

    // Shows at most limit cards (all with a negative limit); the frame keeps the list.
    void ShowList(std::unique_ptr<TCardDataList> list, const QString& title, int limit);
    void SetFootNote(const QString& text);
    // True when the list scrolls itself for this wheel turn: its scroll bar
    // shows, the mouse is over the frame and the list can still move that way.
    bool Scrolling(int wheelDelta) const;

    QString Title() const;
    bool IsEmpty() const;
    int ItemCount() const;
    QListView* List() const { return lbItems; }
    TStatsCardListModel* Model() const { return mModel; }
    QLabel* Footer() const { return laFooter; }

private:
    QLabel* laHeader = nullptr;
    QListView* lbItems = nullptr;
    QLabel* laFooter = nullptr;
    TStatsCardListModel* mModel = nullptr;
    TStatsCardDelegate* mDelegate = nullptr;
    std::unique_ptr<TCardDataList> mCardList;
};
