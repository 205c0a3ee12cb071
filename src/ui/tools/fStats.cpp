/*
 * Builds the statistics dialog for comics: a scrolling column of text panels, charts and card
 * lists, made from a selection or, when that is empty, from the filtered items. OpenForm creates
 * the form and Prepare drives it: the base class picks the items, then the comic class sums
 * mFigures, turns the items into chart sums and cards, writes the text lines and hides the value
 * parts that stayed empty. These steps share mItemList, mFigures and the text lines, so their
 * order matters. Later, showing the window or resizing its viewport fits the rows again through
 * FitGrid, without a new calculation.
 */
#include "ui/tools/fStats.h"

#include "comic/cComic.h"
#include "comic/cComicSection.h"
#include "model/cCredits.h"
#include "model/cData.h"
#include "model/cDataFields.h"
#include "model/cLookupItems.h"
#include "model/cLookupRefLists.h"
#include "model/cMetaInfo.h"
#include "model/cPartialDate.h"
#include "model/cPersonLookups.h"
#include "model/cRootItem.h"
#include "services/FormatSettings.h"
#include "services/MessageDialogs.h"
#include "services/TextUtils.h"
#include "storage/cBookLookups.h"
#include "ui/tools/cChartLook.h"
#include "ui/common/cFormPlacement.h"
#include "ui/common/GlobalModuleUi.h"

#include <QHash>
#include <QLabel>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace {

// Least height in pixels of a chart or card list row, used by SizeRows to add up the height of the
// whole grid.
constexpr int kShareRowHeight = 540;
// Ids of fields in the item's meta info: BuildCardList looks its sort field up by id, and MakeCard
// reads display texts by id.
constexpr int kDateAddedField = 216;
constexpr int kValueField = 168;
constexpr int kCovrPriceField = 167;
constexpr int kSeriesField = 10;

QString Text(const char* key, const char* english)
{
    return LangText(QString::fromLatin1(key), QString::fromUtf8(english));
}

// Tells whether an item belongs to the present collection; null gives false, so callers may use
// the item after a true answer. Sold items fail here, which is why CalculateStats sums them in a
// branch of its own.
bool Counted(TDataItem* item)
{
    return item && (item->CollectionStatus() == csInCollection || item->CollectionStatus() == csForSale);
}

// total + price × quantity on the ten-thousandths, to the nearest whole one, halves to even.
TMoney AddMoney(TMoney total, TMoney price, int quantity)
{
    // A price of 12500 (1.25) taken three times on top of a total of 100000 (10.00) gives 137500,
    // that is 13.75.
    return static_cast<TMoney>(std::nearbyint(double(total) + double(price) * double(quantity)));
}

// Each line is a paragraph of its own, so FillTexts can join the lines with nothing between them
// and still get one below the other.
QString Line(const QString& text)
{
    return QStringLiteral("<P align=\"center\">%1</P>").arg(text);
}

// Empty when the comic has no main section or that section has no series. The chart requests leave
// out empty names, so such comics appear in neither series chart and add nothing to the series
// count.
QString SeriesName(TComic* comic)
{
    TComicSection* main = comic->MainComicSection();
    TSeriesLookupItem* series = main ? main->Series() : nullptr;
    return series ? series->DisplayName() : QString();
}

} // namespace

// Writes an amount with the separators, currency text and currency position of the application's
// format settings. With a comma, a point, a dollar sign and currency format 0, 12345678 becomes
// $1,234.57.
QString FormatStatsMoney(TMoney amount)
{
    const TFormatSettings& format = AppFormatSettings();
    const bool negative = amount < 0;
    // Dividing ten-thousandths by 100 leaves cents: 12345678 gives 123456.78, rounded to 123457.
    // The sign is taken off first, so the split into whole and cents below works on a number that
    // is not negative, and it is put back at the end.
    const qint64 cents = static_cast<qint64>(std::llround(std::abs(double(amount)) / 100.0));
    QString whole = QString::number(cents / 100);
    // Goes from the right end to the left, so a separator already inserted does not shift the
    // places still to come. For 1234 the one insertion is at index 1; a number of three digits or
    // fewer gets none.
    for (int i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, format.thousandSeparator);
    // The cents are padded to two digits, so 5 cents are written as 05.
    const QString number = whole + format.decimalSeparator + QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0'));
    QString text;
    // The currency text goes directly after the number (1), before it with a space (2), after it
    // with a space (3) or, for any other setting, directly before it.
    switch (format.currencyFormat) {
    case 1:
        text = number + format.currencyString;
        break;
    case 2:
        text = format.currencyString + QLatin1Char(' ') + number;
        break;
    case 3:
        text = number + QLatin1Char(' ') + format.currencyString;
        break;
    default:
        text = format.currencyString + number;
    }
    // The minus sign goes before everything, the currency text included.
    return negative ? QLatin1Char('-') + text : text;
}

// --- Base ---

TfmStatsBase::TfmStatsBase(QWidget* owner, TRootItem& root) : QDialog(owner), mRoot(root)
{
    // This name is also the key under which showEvent restores the window's placement and done
    // saves it; a change would leave placements already saved under the old name unused.
    setObjectName(QStringLiteral("fmStats"));
    setWindowTitle(Text("strStatistics", "Statistics"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    setMinimumSize(1024, 768);
    ConnectHelp(this, nullptr, QStringLiteral("database_totals"));
    sbList = new QScrollArea(this);
    sbList->setObjectName(QStringLiteral("sbList"));
    // The grid's size is set by LayoutGrid and FitGrid. If the scroll area resized its widget
    // itself, the height worked out from the rows would be lost.
    sbList->setWidgetResizable(false);
    // FitGrid keeps the grid as wide as the viewport, so there is nothing to scroll sideways.
    sbList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pnGrid = new QWidget;
    pnGrid->setObjectName(QStringLiteral("pnGrid"));
    auto* grid = new QVBoxLayout(pnGrid);
    grid->setContentsMargins(5, 0, 5, 5);
    grid->setSpacing(0);
    // The scroll area owns pnGrid from here on, and through it the rows that AddGridRow puts
    // there.
    sbList->setWidget(pnGrid);
    // Resize events of the viewport reach eventFilter this way, which then fits the grid to the
    // new width.
    sbList->viewport()->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sbList);
    QPalette palette = sbList->palette();
    palette.setColor(QPalette::Window, DarkStatsBackground());
    sbList->setPalette(palette);
    sbList->setAutoFillBackground(true);
    // The viewport covers the inside of the scroll area and paints its own background, so it needs
    // the same palette and the fill switched on.
    sbList->viewport()->setPalette(palette);
    sbList->viewport()->setAutoFillBackground(true);
    resize(1024, 768);
}

TfmStatsBase::~TfmStatsBase() = default;

QColor TfmStatsBase::DarkStatsBackground()
{
    const bool dark = ChartDarkLook();
    return dark ? QColor(31, 31, 31) : QColor(0xF4, 0xF4, 0xF4);
}

// Does all the work between construction and showing. It calls methods that TfmStats overrides, so
// it cannot move into the base constructor, where the overrides are not yet in force. The figures
// come first because FillStats puts the slabbed and raw counts into chart names; hiding follows
// filling because it asks what is empty; the layout comes last because hidden rows take no height.
void TfmStatsBase::Prepare(const std::vector<TDataItem*>& selection)
{
    // An empty selection stands for no selection: the list is then a copy of the root's filtered
    // items, and the window keeps its general title.
    mSelection = !selection.empty();
    if (mSelection)
        mItemList = selection;
    else
        mItemList.assign(mRoot.FilteredItemList().begin(), mRoot.FilteredItemList().end());
    CalculateStats();
    FillStats();
    HideEmptyCharts();
    LayoutGrid();
    if (mSelection)
        setWindowTitle(FillNumbers(Text("strSelected", "Statistics of %d selected items"),
                                   {static_cast<qlonglong>(mItemList.size())}));
}

// Decides which items BuildChartDataSet passes to the chart requests. BuildCardList does not ask
// it but uses Counted directly, so a stricter override narrows the charts and not the card lists.
bool TfmStatsBase::IncludeItem(TDataItem* item)
{
    return Counted(item);
}

// Asked by eventFilter when the wheel turns over a watched widget other than the page's viewport.
// True moves the page; false leaves the event to that widget.
bool TfmStatsBase::AllowFormScroll(int)
{
    return true;
}

// Rows appear in the order of these calls. For a fixed row, size is the least height and the
// layout gives it no stretch; for the others SizeRows does not use size, and they share the
// remaining height equally. The control becomes a child of pnGrid, which deletes it.
void TfmStatsBase::AddGridRow(QWidget* control, bool fixed, int size)
{
    control->setParent(pnGrid);
    // Every frame keeps 15 pixels free at its right and below it.
    auto* layout = static_cast<QVBoxLayout*>(pnGrid->layout());
    control->setContentsMargins(0, 0, 15, 15);
    layout->addWidget(control, fixed ? 0 : 1);
    mRows.push_back({control, fixed, size});
}

// Sets the height rules of every row for the given width and returns the height the grid needs.
// The sum starts at 5 for the grid's bottom margin. For example, a panel designed for 105 pixels
// whose text needs 130, plus one chart that asks for no more than 540, gives 5 + 130 + 540 = 675.
int TfmStatsBase::SizeRows(int width)
{
    // A text panel is as tall as its text at this width (a larger font or a
    // narrower window takes more lines), never below its designed height.
    int height = 5;
    auto* layout = static_cast<QVBoxLayout*>(pnGrid->layout());
    for (const TGridRow& row : mRows) {
        const int index = layout->indexOf(row.control);
        // A hidden row adds no height and loses its stretch, so it draws no share of the spare
        // room. The stretch comes back below when the row is visible at a later call.
        if (row.control->isHidden()) {
            layout->setStretch(index, 0);
            continue;
        }
        if (row.fixed) {
            // The word-wrapped label makes the panel's layout answer with a height for a width; a
            // row without such a layout falls back to its size hint.
            QLayout* own = row.control->layout();
            const int needed = own && own->hasHeightForWidth() ? own->totalHeightForWidth(width)
                                                               : row.control->sizeHint().height();
            const int rowHeight = std::max(row.size, needed);
            row.control->setFixedHeight(rowHeight);
            height += rowHeight;
        } else {
            // The height is not fixed here: the layout divides what the fixed rows leave, and the
            // minimum of 0 puts no explicit lower limit on the row.
            row.control->setMinimumHeight(0);
            layout->setStretch(index, 1);
            // A chart at a large font asks for more, to write its names whole.
            height += std::max(kShareRowHeight, row.control->minimumSizeHint().height());
        }
    }
    return height;
}

// Gives the grid its first size and records its proportions for FitGrid. It runs before the window
// is shown, when the viewport may not have its final width, so the width is taken as at least the
// minimum window width less 20, which is 1004.
void TfmStatsBase::LayoutGrid()
{
    const int width = std::max(1, std::max(sbList->viewport()->width(), minimumWidth() - 20));
    const int height = SizeRows(width);
    pnGrid->resize(width, height);
    mGridScaleFactor = double(height) / double(width);
}

// Fits the grid to the present viewport width. The height grows with the width by the recorded
// factor but never falls below what the rows need: with a factor of 6, a width of 1200 gives 7200,
// unless SizeRows asks for more.
void TfmStatsBase::FitGrid()
{
    const int width = std::max(1, sbList->viewport()->width());
    const int needed = SizeRows(width);
    pnGrid->resize(width, std::max(needed, static_cast<int>(std::lround(width * mGridScaleFactor))));
}

// The placement is restored first, so that the grid is fitted to the size the window really gets.
// The page then starts at its top.
void TfmStatsBase::showEvent(QShowEvent* event)
{
    TFormPlacement::RestorePlacement(this, objectName());
    QDialog::showEvent(event);
    FitGrid();
    sbList->verticalScrollBar()->setValue(0);
}

// The placement is saved before the base class closes the dialog, while the window still has the
// position and size the user gave it.
void TfmStatsBase::done(int result)
{
    TFormPlacement::SavePlacement(this, objectName());
    QDialog::done(result);
}

// Handles two things: a resize of the page's viewport, which fits the grid and then goes on as
// usual, and the wheel over a widget watched by a derived class. The wheel over the viewport
// itself is left to the scroll area.
bool TfmStatsBase::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == sbList->viewport() && event->type() == QEvent::Resize)
        FitGrid();
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const int delta = wheel->angleDelta().y();
        // A card list under the mouse scrolls itself while it can; otherwise the page scrolls.
        if (watched != sbList->viewport()) {
            // A positive delta means the wheel was turned away from the user, so it is subtracted
            // to move the page up. The usual notch of 120 moves the page by 120 pixels; the scroll
            // bar keeps the value within its range.
            if (AllowFormScroll(delta))
                sbList->verticalScrollBar()->setValue(sbList->verticalScrollBar()->value() - delta);
            else
                return false;
            // The event ends here once the page has moved; otherwise the list would get it as
            // well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Shortcut for a single chart. The set has one list for each request, so the first element exists.
std::unique_ptr<TChartDataList> TfmStatsBase::BuildChartData(TSortType sortBy, int order,
                                                             const TAddEntries& addEntries)
{
    std::vector<std::unique_ptr<TChartDataList>> lists = BuildChartDataSet({{sortBy, order, addEntries}});
    return std::move(lists.front());
}

// Returns one list for each request, in the same order, so callers can find a list by the index of
// its request. Entries are added up by their exact name, not by the object behind it: two people
// with the same display name end up in one sum. Entries A 2, B 1 and A 3 give A 5 and B 1.
std::vector<std::unique_ptr<TChartDataList>> TfmStatsBase::BuildChartDataSet(const std::vector<TChartRequest>& requests)
{
    // One walk over the items for every chart: each request sums its own names.
    struct TSums {
        // The hash finds a name quickly but has no defined order; the name list keeps the order of
        // first appearance, so the lists are filled the same way at each run before they are
        // sorted.
        QHash<QString, double> sums;
        QStringList names;
    };
    std::vector<TSums> sums(requests.size());
    // One scratch list serves all items and requests. It must be cleared before each callback, or
    // the entries of the call before would be added again.
    TChartDataList entries;
    for (TDataItem* item : mItemList) {
        if (!IncludeItem(item))
            continue;
        for (std::size_t r = 0; r < requests.size(); ++r) {
            // A request without a callback is skipped here but still gets an empty list below,
            // which keeps the indexes of the other lists right.
            if (!requests[r].addEntries)
                continue;
            entries.Clear();
            requests[r].addEntries(item, entries);
            for (int i = 0; i < entries.Count(); ++i) {
                const TChartData& entry = entries.getItem(i);
                auto found = sums[r].sums.find(entry.mName);
                if (found == sums[r].sums.end()) {
                    sums[r].sums.insert(entry.mName, entry.mValue);
                    sums[r].names << entry.mName;
                } else
                    found.value() += entry.mValue;
            }
        }
    }
    std::vector<std::unique_ptr<TChartDataList>> result;
    for (std::size_t r = 0; r < requests.size(); ++r) {
        auto list = std::make_unique<TChartDataList>();
        for (const QString& name : sums[r].names)
            list->Add(name, sums[r].sums.value(name));
        list->Sort(requests[r].sortBy, requests[r].order);
        result.push_back(std::move(list));
    }
    return result;
}

// Walks the counted items in sorted order and lets makeCard turn each into a card until there are
// limit cards or no items left. An item that makeCard refuses does not count towards the limit. A
// negative limit means all items, 0 gives an empty list, and so does a missing makeCard.
std::unique_ptr<TCardDataList> TfmStatsBase::BuildCardList(int fieldID, int order, const TMakeCard& makeCard, int limit)
{
    auto result = std::make_unique<TCardDataList>();
    if (!makeCard)
        return result;
    std::vector<TDataItem*> counted;
    for (TDataItem* item : mItemList)
        if (Counted(item))
            counted.push_back(item);
    TDataField* field = mRoot.MetaInfo() ? mRoot.MetaInfo()->FieldList().getField(fieldID) : nullptr;
    // By the field in the order, equal values by id; only the first ones
    // are put in order while they give enough cards.
    const auto before = [field, order](TDataItem* a, TDataItem* b) {
        // An order of -1 turns the field comparison round, but equal values still go by rising id.
        // When the field is not found, everything compares equal and the id alone decides.
        const int byField = field ? order * field->Compare(a, b) : 0;
        return byField != 0 ? byField < 0 : a->Id() < b->Id();
    };
    std::size_t sorted = 0;
    std::size_t next = 0;
    while (next < counted.size() && (limit < 0 || result->Count() < limit)) {
        // Sorts the next batch only when the walk has used up the last one. With 100 items and a
        // limit of 10, the first 40 are put in order; if these give only 7 cards, places 40 to 79
        // are filled from the remaining 60. This equals a full sort, because each batch takes the
        // first ones of all that are left.
        if (next == sorted) {
            // The batch is four times the limit and at least 16, so a limit of 3 sorts 16 items
            // and not 12. With no limit everything is sorted at once.
            const std::size_t more = limit < 0 ? counted.size() : std::max<std::size_t>(4 * limit, 16);
            const std::size_t end = std::min(counted.size(), sorted + more);
            std::partial_sort(counted.begin() + static_cast<std::ptrdiff_t>(sorted),
                              counted.begin() + static_cast<std::ptrdiff_t>(end), counted.end(), before);
            sorted = end;
        }
        TCardData card;
        if (makeCard(counted[next++], card))
            result->Add(std::move(card));
    }
    return result;
}

// --- Comics ---

TfmStats::TfmStats(QWidget* owner, TRootItem& root) : TfmStatsBase(owner, root)
{
    const QColor panel(44, 44, 44);
    const bool dark = ChartDarkLook();
    const QColor text = dark ? QColor(Qt::white) : QColor(0x30, 0x30, 0x30);
    // Makes a panel with one centred label. The word wrap matters for the layout: through it the
    // panel's height depends on its width, which SizeRows measures.
    const auto textPanel = [&](QWidget*& pn, QLabel*& label, const char* name) {
        pn = new QWidget;
        pn->setObjectName(QString::fromLatin1(name));
        pn->setAutoFillBackground(true);
        QPalette palette = pn->palette();
        palette.setColor(QPalette::Window, dark ? panel : QColor(Qt::white));
        palette.setColor(QPalette::WindowText, text);
        pn->setPalette(palette);
        label = new QLabel(pn);
        label->setTextFormat(Qt::RichText);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        QFont font = label->font();
        font.setPointSize(13);
        label->setFont(font);
        auto* layout = new QVBoxLayout(pn);
        layout->addWidget(label);
    };
    // Charts, card lists and panels are created without a parent; the AddGridRow calls below give
    // them one.
    const auto chart = [](const char* name) {
        auto* frame = new TfrmStatsChart;
        frame->setObjectName(QString::fromLatin1(name));
        return frame;
    };
    const auto cards = [](const char* name) {
        auto* frame = new TfrmCardsList;
        frame->setObjectName(QString::fromLatin1(name));
        return frame;
    };
    textPanel(pnStats, laStats, "pnStats");
    laStats->setObjectName(QStringLiteral("laStats"));
    frmStatsChartSeries = chart("frmStatsChartSeries");
    frmCardsListRecent = cards("frmCardsListRecent");
    textPanel(pnValueStats, laValueStats, "pnValueStats");
    laValueStats->setObjectName(QStringLiteral("laValueStats"));
    frmCardsListValueTop = cards("frmCardsListValueTop");
    frmStatsChartValueSeries = chart("frmStatsChartValueSeries");
    frStatsChartSlabbedValue = chart("frStatsChartSlabbedValue");
    frmStatsChartKey = chart("frmStatsChartKey");
    frmStatsChartKeyCategory = chart("frmStatsChartKeyCategory");
    frmStatsChartPublisher = chart("frmStatsChartPublisher");
    frmStatsChartGrade = chart("frmStatsChartGrade");
    frmStatsChartReleaseYear = chart("frmStatsChartReleaseYear");
    frmStatsChartCreator = chart("frmStatsChartCreator");
    frmStatsChartCharacter = chart("frmStatsChartCharacter");
    // The order of these calls is the order on the page, whatever the order of creation above. The
    // two text panels are fixed rows with least heights of 105 and 143.
    AddGridRow(pnStats, true, 105);
    AddGridRow(frmStatsChartSeries, false, 0);
    AddGridRow(frmCardsListRecent, false, 0);
    AddGridRow(pnValueStats, true, 143);
    AddGridRow(frmCardsListValueTop, false, 0);
    AddGridRow(frmStatsChartValueSeries, false, 0);
    AddGridRow(frStatsChartSlabbedValue, false, 0);
    AddGridRow(frmStatsChartKey, false, 0);
    AddGridRow(frmStatsChartKeyCategory, false, 0);
    AddGridRow(frmStatsChartPublisher, false, 0);
    AddGridRow(frmStatsChartGrade, false, 0);
    AddGridRow(frmStatsChartReleaseYear, false, 0);
    AddGridRow(frmStatsChartCreator, false, 0);
    AddGridRow(frmStatsChartCharacter, false, 0);
    // The wheel events over the two lists arrive at their viewports, so the filter must be
    // installed there for eventFilter to choose between the list and the page.
    for (TfrmCardsList* list : {frmCardsListRecent, frmCardsListValueTop})
        list->List()->viewport()->installEventFilter(this);
}

// Leaves out comics with a quantity of 0 as well, which would otherwise add names with a sum of 0
// to the charts.
bool TfmStats::IncludeItem(TDataItem* item)
{
    auto* comic = dynamic_cast<TComic*>(item);
    return TfmStatsBase::IncludeItem(item) && comic && comic->Quantity() > 0;
}

// Both lists are asked, whichever one the mouse is over; if either reports that it scrolls for
// this delta, the page stays where it is.
bool TfmStats::AllowFormScroll(int wheelDelta)
{
    return !(frmCardsListRecent->Scrolling(wheelDelta) || frmCardsListValueTop->Scrolling(wheelDelta));
}

// Sums all figures in one walk, starting from zero. Prices and copies are weighted by quantity,
// and a price of 0 adds to neither the total nor the number of comics it is based on. mSeriesCount
// stays 0 here until FillStats sets it from the series chart.
void TfmStats::CalculateStats()
{
    mFigures = TComicStatsFigures{};
    TComicStatsFigures& f = mFigures;
    for (TDataItem* item : mItemList) {
        auto* comic = dynamic_cast<TComic*>(item);
        if (!comic)
            continue;
        const int quantity = comic->Quantity();
        if (Counted(comic)) {
            // Copies and comics are counted apart: one comic with a quantity of 3 adds 3 here and
            // 1 to mItemCount. FillTexts compares the two to choose its wording.
            f.mComicCount += quantity;
            ++f.mItemCount;
            if (comic->CoverPrice() > 0) {
                f.mTotalCoverPriceCount += quantity;
                f.mTotalCoverPrice = AddMoney(f.mTotalCoverPrice, comic->CoverPrice(), quantity);
            }
            if (comic->PurchasePrice() > 0) {
                f.mTotalPurchasePriceCount += quantity;
                f.mTotalPurchasePrice = AddMoney(f.mTotalPurchasePrice, comic->PurchasePrice(), quantity);
            }
            const TMoney value = comic->Value();
            if (value > 0) {
                f.mTotalValueCount += quantity;
                f.mTotalValue = AddMoney(f.mTotalValue, value, quantity);
                // Sums what was paid only for comics that have a value, so that the two amounts in
                // the value line speak of the same comics. A comic bought for 5.00 without a value
                // adds to the total purchase price but not here.
                if (comic->PurchasePrice() > 0)
                    f.mTotalValuePurchasePrice = AddMoney(f.mTotalValuePurchasePrice, comic->PurchasePrice(), quantity);
            }
            if (const TPersonLookupItemRefList* signers = comic->SignedByIfAny(); signers && signers->Count() > 0)
                f.mSignedCount += quantity;
            if (comic->KeyComic() == 1)
                f.mMinorKeyCount += quantity;
            else if (comic->KeyComic() == 2)
                f.mMajorKeyCount += quantity;
            // Any state other than checked counts as raw, so the slabbed and raw counts together
            // make up mComicCount.
            if (comic->Slabbed() == cbChecked)
                f.mSlabbedCount += quantity;
            else
                f.mRawCount += quantity;
        }
        // Outside the branch above, because a sold comic is not counted there. Its purchase price
        // goes only into the sold figures and does not raise the collection's purchase total.
        if (comic->SoldPrice() > 0 && comic->CollectionStatus() == csSold) {
            f.mTotalSoldPriceCount += quantity;
            f.mTotalSoldPrice = AddMoney(f.mTotalSoldPrice, comic->SoldPrice(), quantity);
            if (comic->PurchasePrice() > 0)
                f.mTotalSoldPurchasePrice = AddMoney(f.mTotalSoldPurchasePrice, comic->PurchasePrice(), quantity);
        }
    }
}

// Fills one card for BuildCardList; false makes that method go on to the next item. Value cards
// need a value above 0, so the list of the most valuable comics may hold fewer than its limit or
// be empty.
bool TfmStats::MakeCard(TDataItem* item, TCardData& card, bool valueCard)
{
    auto* comic = dynamic_cast<TComic*>(item);
    if (!comic || (valueCard && comic->Value() <= 0))
        return false;
    card.mGraphicLeftPath = comic->SafeThumbfilePath();
    card.mCaption = comic->getValueAsStringByID(kSeriesField, true);
    const QString issue = comic->Issue();
    if (!issue.isEmpty())
        card.mInfo = QStringLiteral("#%1").arg(issue);
    TLookupItem* publisher = comic->Publisher();
    if (!valueCard) {
        // The notes are markup, so the publisher's name is escaped before it goes in; an ampersand
        // or an angle bracket would otherwise be read as part of the markup.
        card.mNotes = publisher ? QStringLiteral("<body><p indent=\"1\"><img src=\"idx:%1\">&nbsp;%2</p></body>")
                                      .arg(publisher->GetImageIndexNormal())
                                      .arg(publisher->DisplayName().toHtmlEscaped())
                                : QStringLiteral(" ");
        return true;
    }
    const QString value = comic->getValueAsStringByID(kCovrPriceField, true).toHtmlEscaped();
    // Name, colour and value go in with one arg call, which fills its places in a single pass.
    // With separate calls, a name containing a percent sign and a digit could be taken for a place
    // and swallow the next text.
    if (publisher)
        card.mNotes = QStringLiteral("<body><p indent=\"1\"><img src=\"idx:%1\">&nbsp;%2</p><br/><b><span "
                                     "style=\"background-color:%3; font-size:10pt\">&nbsp;%4&nbsp;</span></b></p></body>")
                          .arg(publisher->GetImageIndexNormal())
                          .arg(publisher->DisplayName().toHtmlEscaped(), QStringLiteral("#6e6e6e"), value);
    else
        card.mNotes = QStringLiteral("<body><br/><br/><b><span style=\"background-color:%1; font-size:10pt\">&nbsp;%2&nbsp;</span></b>"
                                     "</p></body>")
                          .arg(QStringLiteral("#6e6e6e"), value);
    return true;
}

// Fills every chart and card list, then the texts. All charts are gathered in one walk over the
// items; the cards need a sorted order and are built separately.
void TfmStats::FillStats()
{
    const auto quantity = [](TComic* comic) { return double(comic->Quantity()); };
    // Wraps a callback for comics into one for any item. The callback is captured by value,
    // because the parameter is gone once perComic returns.
    const auto perComic = [](std::function<void(TComic*, TChartDataList&)> add) {
        return [add](TDataItem* item, TChartDataList& list) {
            if (auto* comic = dynamic_cast<TComic*>(item))
                add(comic, list);
        };
    };
    // Adds the comic's quantity for each credit, without removing duplicates: a person listed
    // twice on a comic with a quantity of 2 gets 4.
    const auto credits = [quantity](const TCreditList& list, TComic* comic, TChartDataList& entries) {
        for (int i = 0; i < list.Count(); ++i) {
            TCreditItem* credit = list.getItem(i);
            if (credit && credit->Person())
                entries.Add(credit->Person()->DisplayName(), quantity(comic));
        }
    };
    // These two texts serve as the names of the pie's parts, so the counts in them must be final
    // before the requests run.
    const QString slabbed = FillNumbers(Text("strSlabbedCount", "(%d slabbed)"), {mFigures.mSlabbedCount});
    const QString raw = FillNumbers(Text("strRawCount", "(%d raw)"), {mFigures.mRawCount});
    // Indexes into the lists returned for the requests below. Both must stay in the same order; a
    // request added or moved without its constant would put data into the wrong chart.
    enum { kSeries, kKeyCategory, kKey, kPublisher, kGrade, kYear, kCreator, kCharacter, kValueSeries, kSlabbed };
    const std::vector<TChartRequest> requests = {
        {stByValue, -1, perComic([&](TComic* comic, TChartDataList& list) {
             const QString name = SeriesName(comic);
             if (!name.isEmpty())
                 list.Add(name, quantity(comic));
         })},
        {stByValue, -1, perComic([&](TComic* comic, TChartDataList& list) {
             // A comic adds its full quantity to each of its categories, so the bars together can
             // exceed the number of comics.
             if (const TSortLookupItemRefList* categories = comic->KeyCategoryIfAny())
                 for (int i = 0; i < categories->Count(); ++i)
                     if (TLookupItem* category = categories->getItem(i))
                         list.Add(category->DisplayName(), quantity(comic));
         })},
        {stByValue, -1, perComic([&](TComic* comic, TChartDataList& list) {
             if (TLookupItem* key = comic->DynKeyComic())
                 list.Add(key->DisplayName(), quantity(comic));
         })},
        {stByValue, -1, perComic([&](TComic* comic, TChartDataList& list) {
             if (TLookupItem* publisher = comic->Publisher())
                 list.Add(publisher->DisplayName(), quantity(comic));
         })},
        {stByValue, -1, perComic([&](TComic* comic, TChartDataList& list) {
             if (TLookupItem* grade = comic->DynGrade())
                 list.Add(grade->DisplayName(), quantity(comic));
         })},
        {stByName, 1, perComic([&](TComic* comic, TChartDataList& list) {
             if (TDataItem* year = comic->ReleaseDate().Year())
                 list.Add(year->DisplayString(), quantity(comic));
         })},
        {stByValue, -1, perComic([&](TComic* comic, TChartDataList& list) {
             if (TComicSection* main = comic->MainComicSection())
                 credits(main->Credits(), comic, list);
         })},
        {stByValue, -1, perComic([&](TComic* comic, TChartDataList& list) {
             if (TComicSection* main = comic->MainComicSection())
                 credits(main->Characters(), comic, list);
         })},
        {stByValue, -1, perComic([&](TComic* comic, TChartDataList& list) {
             const QString name = SeriesName(comic);
             // The chart works in whole currency units, hence the division: a value of 125000 with
             // a quantity of 2 gives 25.0.
             if (!name.isEmpty() && comic->Value() > 0)
                 list.Add(name, double(comic->Value()) * comic->Quantity() / 10000.0);
         })},
        {stByValue, -1, perComic([&](TComic* comic, TChartDataList& list) {
             if (comic->Value() > 0)
                 list.Add(comic->Slabbed() == cbChecked ? slabbed : raw,
                          double(comic->Value()) * comic->Quantity() / 10000.0);
         })},
    };
    std::vector<std::unique_ptr<TChartDataList>> lists = BuildChartDataSet(requests);

    // Every distinct series counts, not only those drawn.
    mFigures.mSeriesCount = lists[kSeries]->Count();
    // The lists are handed over by move, so the series count above has to be read before this
    // call.
    frmStatsChartSeries->ShowStats(std::move(lists[kSeries]), chrtBar, Text("strComicsBySeries", "Comics by Series"),
                                   150);
    frmCardsListRecent->ShowList(BuildCardList(
                                     kDateAddedField, -1,
                                     [this](TDataItem* item, TCardData& card) { return MakeCard(item, card, false); }, 10),
                                 Text("strMostRecent", "Most recent additions"), 10);
    frmStatsChartKeyCategory->ShowStats(std::move(lists[kKeyCategory]), chrtBar,
                                        Text("strComicsByKeyCategory", "Comics by Key Category"), 150);
    frmStatsChartKey->ShowStats(std::move(lists[kKey]), chrtPie, Text("strKeyComics", "Key Comics"), 3);
    frmStatsChartPublisher->ShowStats(std::move(lists[kPublisher]), chrtBar,
                                      Text("strComicsByPublisher", "Comics by Publisher"), 150);
    frmStatsChartGrade->ShowStats(std::move(lists[kGrade]), chrtBar, Text("strComicsByGrade", "Comics by Grade"), 150);
    frmStatsChartReleaseYear->ShowStats(std::move(lists[kYear]), chrtLine,
                                        Text("strComicsByReleaseYear", "Comics by Release Year"), -1);
    frmStatsChartCreator->ShowStats(std::move(lists[kCreator]), chrtBar,
                                    Text("strComicsByCreator", "Comics by Creator"), 150);
    frmStatsChartCharacter->ShowStats(std::move(lists[kCharacter]), chrtBar,
                                      Text("strComicsByCharacter", "Comics by Character"), 150);
    const QString symbol = AppFormatSettings().currencyString;
    frmStatsChartValueSeries->SetCurrencySymbol(symbol);
    frmStatsChartValueSeries->ShowStats(std::move(lists[kValueSeries]), chrtBarVal,
                                        Text("strValueBySeries", "Value by Series"), 150);
    // Uses the same limit of 10 for building and showing. Comics without a value are refused by
    // MakeCard and do not use up places.
    frmCardsListValueTop->ShowList(BuildCardList(
                                       kValueField, -1,
                                       [this](TDataItem* item, TCardData& card) { return MakeCard(item, card, true); }, 10),
                                   Text("strTopValuable", "Top 10 most valuable comics"), 10);
    frStatsChartSlabbedValue->SetCurrencySymbol(symbol);
    frStatsChartSlabbedValue->ShowStats(std::move(lists[kSlabbed]), chrtPieVal,
                                        Text("strValueRawSlabbed", "Value: Raw / Slabbed"), 2);
    // Must come last, since the first text line contains the series count set above.
    FillTexts();
}

// Writes the figures into the two text panels. The lines are also kept in members; HideEmptyCharts
// uses the value lines to decide whether the second panel is shown.
void TfmStats::FillTexts()
{
    const TComicStatsFigures& f = mFigures;
    mStatsLines.clear();
    // The count is of copies (each comic's quantity): where that differs
    // from the number of comics the list shows, both are said.
    if (f.mItemCount != f.mComicCount)
        mStatsLines << Line(QStringLiteral("<B>%1</B> copies of <B>%2</B> comics in <B>%3</B> series")
                                .arg(f.mComicCount)
                                .arg(f.mItemCount)
                                .arg(f.mSeriesCount));
    else
        mStatsLines << Line(QStringLiteral("<B>%1</B> comics in <B>%2</B> series").arg(f.mComicCount).arg(f.mSeriesCount));
    // The key line is left out when there are no key comics, and a kind with no copies is not
    // named. With 2 major and 1 minor it reads 3 key comics (2 major / 1 minor).
    const int keys = f.mMajorKeyCount + f.mMinorKeyCount;
    if (keys > 0) {
        QString key = QStringLiteral("<B>%1</B> key comics").arg(keys);
        if (f.mMajorKeyCount >= 1 && f.mMinorKeyCount >= 1)
            key = QStringLiteral("%1 (%2 major / %3 minor)").arg(key).arg(f.mMajorKeyCount).arg(f.mMinorKeyCount);
        else if (f.mMajorKeyCount >= 1)
            key = QStringLiteral("%1 (%2 major)").arg(key).arg(f.mMajorKeyCount);
        else
            key = QStringLiteral("%1 (%2 minor)").arg(key).arg(f.mMinorKeyCount);
        mStatsLines << Line(key);
    }
    // Unlike the key line, this one is written even when the count is 0.
    mStatsLines << Line(QStringLiteral("<B>%1</B> signed comics").arg(f.mSignedCount));
    laStats->setText(mStatsLines.join(QString()));

    mValueLines.clear();
    // Each amount gets a line only when its total is above 0; with none of them the list stays
    // empty. The paid part is added only when a purchase price is known for some of the valued
    // comics.
    if (f.mTotalValue > 0) {
        if (f.mTotalValuePurchasePrice > 0)
            mValueLines << Line(QStringLiteral("Total Value: <B>%1</B> based on <B>%2</B> comics (paid %3)")
                                    .arg(FormatStatsMoney(f.mTotalValue))
                                    .arg(f.mTotalValueCount)
                                    .arg(FormatStatsMoney(f.mTotalValuePurchasePrice)));
        else
            mValueLines << Line(QStringLiteral("Total Value: <B>%1</B> based on <B>%2</B> comics")
                                    .arg(FormatStatsMoney(f.mTotalValue))
                                    .arg(f.mTotalValueCount));
    }
    if (f.mTotalPurchasePrice > 0)
        mValueLines << Line(QStringLiteral("Purchase price: <B>%1</B> based on <B>%2</B> comics")
                                .arg(FormatStatsMoney(f.mTotalPurchasePrice))
                                .arg(f.mTotalPurchasePriceCount));
    if (f.mTotalCoverPrice > 0)
        mValueLines << Line(QStringLiteral("Cover price: <B>%1</B> based on <B>%2</B> comics")
                                .arg(FormatStatsMoney(f.mTotalCoverPrice))
                                .arg(f.mTotalCoverPriceCount));
    if (f.mTotalSoldPrice > 0) {
        if (f.mTotalSoldPurchasePrice > 0)
            mValueLines << Line(QStringLiteral("Sold price: <B>%1</B> based on <B>%2</B> comics (paid %3)")
                                    .arg(FormatStatsMoney(f.mTotalSoldPrice))
                                    .arg(f.mTotalSoldPriceCount)
                                    .arg(FormatStatsMoney(f.mTotalSoldPurchasePrice)));
        else
            mValueLines << Line(QStringLiteral("Sold price: <B>%1</B> based on <B>%2</B> comics")
                                    .arg(FormatStatsMoney(f.mTotalSoldPrice))
                                    .arg(f.mTotalSoldPriceCount));
    }
    laValueStats->setText(mValueLines.join(QString()));
}

// Hides the parts about value when they have nothing to show; the charts that count comics are not
// touched. It must run after FillStats, which fills the frames and mValueLines.
void TfmStats::HideEmptyCharts()
{
    frmCardsListValueTop->setVisible(!frmCardsListValueTop->IsEmpty());
    frmStatsChartValueSeries->setVisible(!frmStatsChartValueSeries->IsEmpty());
    frStatsChartSlabbedValue->setVisible(!frStatsChartSlabbedValue->IsEmpty());
    pnValueStats->setVisible(!mValueLines.isEmpty());
}

// Runs the dialog modally and returns true however it was closed. The form lives on the stack, so
// it and its widgets are gone when this returns.
bool TfmStats::OpenForm(QWidget* owner, TRootItem& root, const std::vector<TDataItem*>& selection)
{
    TfmStats form(owner, root);
    form.Prepare(selection);
    form.exec();
    return true;
}
