#pragma once
// The chart of the statistics panel: a pie of the largest shares or the
// bars of the values, paged by the scroll bar under it when more bars are
// counted than fit. A click on a slice or a bar names the counted value.
#include "ui/main/cStatistics.h"
#include "ui/tools/cChartLook.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QStringList>
#include <QWidget>
#include <algorithm>
#include <utility>

class QBarSeries;
class QBarSet;
class QBarCategoryAxis;
class QChart;
class QChartView;
class QPieSeries;
class QPieSlice;
class QScrollBar;
class QValueAxis;

class TStatisticsChart : public QWidget {
    Q_OBJECT
public:
    enum TChartKind { ckPie = 0, ckBar = 1 };

    explicit TStatisticsChart(QWidget* parent = nullptr);

    // The counted values; the bars start at the first page.
    void SetData(const TStatsResult& result);
    void Clear();
    void SetTitle(const QString& title);
    QString Title() const;
    // Shows the pie or the bars.
    void SetChartKind(int kind);
    int ChartKind() const { return mKind; }
    // Bars shown at a time; 0 shows all on one page.
    void SetPointsPerPage(int points);
    // With paging on, a page holds as many bars as the width takes (one per
    // 50 pixels, wider where three lines of names need more),
    // measured again whenever the chart is resized.
    void SetWidthPaging(bool on);
    int PointsForWidth(int width) const;
    int PointsPerPage() const { return mPointsPerPage; }
    // Pages of bars (1 for the pie or without paging).
    int PageCount() const;
    // 1 is the first page.
    void ShowPage(int page);
    int Page() const { return mPage; }
    // The three-dimensional look: shadows on the plot and a raised pie.
    void SetView3D(bool on);
    bool View3D() const { return mView3D; }
    // A palette by its name, ignoring case; false (colours unchanged) when
    // there is none of that name.
    bool SetPaletteName(const QString& name);
    static QStringList PaletteNames();
    static QList<QColor> PaletteColors(const QString& name);
    void SetBackgroundImage(const QPixmap& picture);
    void SetBackgroundColor(const QColor& color);
    void SetTextColor(const QColor& color);
    // The chart as printed: white under black title, labels and axis lines,
    // whatever the look shows on screen; the screen colours stay as they were.
    QImage PrintImage();

    // What is shown, for the panel's owner and the tests.
    const std::vector<TStatsPoint>& Bars() const { return mBars; }
    const std::vector<TStatsPoint>& PieSlices() const { return mPie; }
    QPieSeries* PieSeries() const { return mPieSeries; }
    QBarSeries* BarSeries() const { return mBarSeries; }
    QBarSet* BarSet() const { return mBarSet; }
    QChart* Chart() const { return mChart; }
    QChartView* View() const { return mView; }
    QScrollBar* ScrollBar() const { return mScroll; }
    // Scroll bar: maximum the page count, large step a fifth of it plus 1,
    // shown only with more than one page, at the first page.
    void UpdateScrollBar();

    // A click on the slice or the bar at the index of the page shown.
    void ClickPieSlice(int index);
    void ClickBar(int indexOnPage);

signals:
    // The counted value's id (a slice of the rest names none).
    void ValueClicked(int valueId, const QString& label);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillShown();
    void FillPie();
    void FillBarPage();
    // The first bar of the page shown and the one after its last.
    std::pair<std::size_t, std::size_t> ShownBars() const;
    // The names under the bars shown, fitted to the chart's size and font.
    void FitBarLabels();
    void ApplyColors();
    void ApplyLook();

    QChartView* mView = nullptr;
    QChart* mChart = nullptr;
    QPieSeries* mPieSeries = nullptr;
    QBarSeries* mBarSeries = nullptr;
    QBarSet* mBarSet = nullptr;
    QBarCategoryAxis* mCategories = nullptr;
    QValueAxis* mValues = nullptr;
    QScrollBar* mScroll = nullptr;
    std::vector<TStatsPoint> mBars;
    std::vector<TStatsPoint> mPie;
    std::vector<int> mBarIds;
    std::vector<int> mPieIds;
    QList<QColor> mColors;
    int mKind = ckPie;
    int mPointsPerPage = 0;
    int mPage = 1;
    bool mView3D = false;
    bool mWidthPaging = false;
    TChartLabelFit mLabelFit;
};
