#pragma once
// The card view: each comic of the current list as a white card with its
// cover, series title, issue number, status icon, release date and a line
// with grade, value, key mark and quantity; one row of cards per wheel notch.
#include "services/FormatSettings.h"
#include "ui/main/cMainListDataSource.h"

#include <QObject>
#include <QStyledItemDelegate>
#include <memory>

class QListView;
class TComic;
class TMainViews;
class TThumbImageCache;

// --- Rules, free of widgets ---

// "#<issue>", or empty for no issue.
QString CardIssueText(const QString& issue);
// "mmm dd, yyyy" with day, month and year; "mmm yyyy" with month and year;
// empty otherwise (a year alone too).
QString CardReleaseDateText(int day, int month, int year, const TFormatSettings& settings);
// Money (times 10000) as currency with the decimals and the program's signs.
QString FormatCurrencyText(std::int64_t money, int decimals, const TFormatSettings& settings);
// What the value part of the grade line is made from.
struct TCardValueInput {
    std::int64_t ownValue = -10000;  // the comic's own current value; above 0 when set
    int grade = 0;                   // 0 none, 1..27 numeric, 28.. the other kinds
    std::int64_t marketValue = 0;    // the price guide's value; above 0 when known
    bool marketMatchesGrade = true;
    bool marketStale = false;
    QString marketGradeText;
    bool hasMarketId = false;
};
QString CardValueText(const TCardValueInput& input, const TFormatSettings& settings);
// The line of grade and value text (see the card's grade cell).
QString ComposeGradeLine(const QString& gradeText, const QString& valueText, bool slabbed);
// "Qty: n" for any quantity but 1; nothing for one not set (below 0).
QString CardQuantityText(int quantity);
// The top card after a wheel turn of delta (120 a notch): one row a notch.
int CardTopAfterWheel(int top, int delta, int cardsPerRow, int recordCount);
// The texts a comic's grade line shows.
QString ComicGradeText(TComic* comic);
QString ComicValueText(TComic* comic, const TFormatSettings& settings);

// The comic cards' values: the issue number as "#n", the release date by
// its parts; every other field as the base source gives it.
class TcxComicCardViewDataSource : public TcxCardViewDataSource {
public:
    using TcxCardViewDataSource::TcxCardViewDataSource;
    QVariant GetValue(int recordIndex, int itemIndex) override;
};

// The card fields by their place on the card.
enum TCardItem { ciThumb, ciTitle, ciIssueNr, ciReleaseDate, ciGrade, ciCollectionStatus, ciCount };
// The tags of the card items, in that order.
std::vector<int> CardFieldTags();

class TCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TCardDelegate(TMainViews& views, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    static QSize CardSize();

private:
    void PaintGradeLine(QPainter* painter, QRect rect, int row) const;
    TMainViews& mViews;
};

class TCardViewEvents : public QObject {
    Q_OBJECT
public:
    explicit TCardViewEvents(TMainViews& views);
    ~TCardViewEvents() override;
    // Cards per row and rows per page (at least one card per row).
    void GetCardGridMetrics(int& cardsPerRow, int& rowsPerPage) const;
    void cxMainCardViewMouseWheel(int delta);
    bool cxMainCardViewKeyDown(int key, Qt::KeyboardModifiers modifiers);
    int TopRecordIndex() const;
    void SetTopRecordIndex(int index);
    TcxCardViewDataSource* DataSource() const { return mDataSource.get(); }
    TThumbImageCache* Covers() const { return mCovers.get(); }
    // The source over the current list again (after a fill).
    void ResetDataSource();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TMainViews& mViews;
    std::unique_ptr<TcxCardViewDataSource> mDataSource;
    std::unique_ptr<TThumbImageCache> mCovers;
};
