// The card view: the comic cards' values, the card painter with its grade
// line, and the keys and wheel of the view.
#include "ui/main/cCardView.h"

#include "comic/ComicTables.h"
#include "comic/cComic.h"
#include "comic/cComicValue.h"
#include "model/cLookupItems.h"
#include "model/cPartialDate.h"
#include "services/DpiUtils.h"
#include "services/Logger.h"
#include "services/cComicPrefs.h"
#include "ui/main/cMainTreeModel.h"
#include "ui/main/cMainViews.h"
#include "ui/main/cThumbnailView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QTreeView>
#include <QWheelEvent>
#include <cmath>

// --- Rules ---

QString CardIssueText(const QString& issue)
{
    // An empty issue stays empty instead of showing a lone "#".
    return issue.isEmpty() ? QString() : QStringLiteral("#%1").arg(issue);
}

// Day 5, month 3, year 2020 gives "Mar 05, 2020" with English month names; day 0 gives "Mar 2020".
// Without a valid month or year there is no text at all, even if a day is set.
QString CardReleaseDateText(int day, int month, int year, const TFormatSettings& settings)
{
    if (month < 1 || month > 12 || year <= 0)
        return {};
    // A list of month names that is too short falls back to the C locale, so the index never runs
    // past its end.
    const QString monthName = month <= settings.shortMonthNames.size()
                                  ? settings.shortMonthNames.at(month - 1)
                                  : QLocale::c().monthName(month, QLocale::ShortFormat);
    if (day > 0)
        return QStringLiteral("%1 %2, %3").arg(monthName).arg(day, 2, 10, QLatin1Char('0')).arg(year);
    return QStringLiteral("%1 %2").arg(monthName).arg(year);
}

// The money is held in ten-thousandths: 12345678 is 1234.5678. With two decimals, comma and point
// as separators, "$" as currency and format 0 the result is "$1,234.57". The digits are made from
// the absolute amount so that a minus sign cannot disturb the grouping.
QString FormatCurrencyText(std::int64_t money, int decimals, const TFormatSettings& settings)
{
    const double amount = static_cast<double>(money) / 10000.0;
    QString digits = QString::number(std::fabs(amount), 'f', decimals);
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    QString whole = point >= 0 ? digits.left(point) : digits;
    // Works from the right, so an insertion never shifts the places still to come: "1234567" gets
    // its separator at 4, then at 1. The condition i > 0 keeps "123" from starting with a
    // separator.
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, settings.thousandSeparator);
    QString number = point >= 0 ? whole + settings.decimalSeparator + digits.mid(point + 1) : whole;
    if (amount < 0)
        number.prepend(QLatin1Char('-'));
    switch (settings.currencyFormat) {
    case 1: return number + settings.currencyString;
    case 2: return settings.currencyString + QLatin1Char(' ') + number;
    case 3: return number + QLatin1Char(' ') + settings.currencyString;
    default: return settings.currencyString + number;
    }
}

// The first rule that applies wins: an own value, then the grade limit, then the market value,
// then a dash for a comic that has a market id but no value. The own value therefore shows even
// for grades above 27.
QString CardValueText(const TCardValueInput& input, const TFormatSettings& settings)
{
    if (input.ownValue > 0)
        return QStringLiteral("%1 [P]").arg(FormatCurrencyText(input.ownValue, 2, settings));
    if (input.grade > 27)
        return {};
    if (input.marketValue > 0) {
        // A market value for another grade is shown with that grade and a star, such as "9.4
        // $25*". A matching one is just "$25", or "$25*" when stale; trimming removes the space
        // that the empty grade text leaves in front.
        const QString gradeText = input.marketMatchesGrade ? QString() : input.marketGradeText;
        const QString mark = !input.marketMatchesGrade || input.marketStale ? QStringLiteral("*") : QString();
        return QStringLiteral("%1 %2%3").arg(gradeText, FormatCurrencyText(input.marketValue, 0, settings), mark).trimmed();
    }
    return input.hasMarketId ? QStringLiteral("-") : QString();
}

// Grade "9.4" and value "$25" give "9.4 | $25". Without a grade the result is "- | $25", or "|
// $25" when slabbed, because PaintGradeLine draws a symbol in the place of the dash. A value of
// "-" alone is not given a second dash.
QString ComposeGradeLine(const QString& gradeText, const QString& valueText, bool slabbed)
{
    if (valueText.isEmpty())
        return gradeText;
    if (!gradeText.isEmpty())
        return QStringLiteral("%1 | %2").arg(gradeText, valueText);
    if (slabbed)
        return QStringLiteral("| %1").arg(valueText);
    return valueText == QLatin1String("-") ? valueText : QStringLiteral("- | %1").arg(valueText);
}

// One copy is the normal case and shows nothing, while 0 does show, as "Qty: 0".
QString CardQuantityText(int quantity)
{
    // Below 0 is "not set" (an item read without a quantity): nothing to show.
    return quantity == 1 || quantity < 0 ? QString() : QStringLiteral("Qty: %1").arg(quantity);
}

// One notch is a delta of 120 and moves by one row of cards: from top 12 with 4 cards per row, 120
// leads to 8 and -120 to 16. The result stays between 0 and the last record, and is 0 for an empty
// list.
int CardTopAfterWheel(int top, int delta, int cardsPerRow, int recordCount)
{
    const int notches = static_cast<int>(std::lround(delta / 120.0));
    const int next = top - notches * std::max(1, cardsPerRow);
    return std::clamp(next, 0, std::max(0, recordCount - 1));
}

// A grade of 0 or below counts as none. The short name is used only when the preferences exist and
// ask for it; otherwise the text comes from the grade's lookup item, if there is one.
QString ComicGradeText(TComic* comic)
{
    if (!comic || comic->Grade() <= 0)
        return {};
    if (ComicPrefs && ComicPrefs->ShowLetterGradesForRawComics())
        return GradeShortName(comic->Grade());
    TLookupItem* grade = comic->DynGrade();
    return grade ? grade->SortName() : QString();
}

QString ComicValueText(TComic* comic, const TFormatSettings& settings)
{
    if (!comic)
        return {};
    // The comic's values are copied into a plain input so that the display rule in CardValueText
    // does not depend on a comic.
    TCardValueInput input;
    input.ownValue = comic->CurrentPrice();
    input.grade = comic->Grade();
    TComicValue& market = comic->CovrPrice();
    input.marketValue = market.Value();
    input.marketMatchesGrade = market.IsMatch();
    input.marketStale = market.Stale();
    input.marketGradeText = market.Grade();
    input.hasMarketId = market.CovrPriceId() > 0;
    return CardValueText(input, settings);
}

// --- TcxComicCardViewDataSource ---

QVariant TcxComicCardViewDataSource::GetValue(int recordIndex, int itemIndex)
{
    auto* comic = dynamic_cast<TComic*>(GetDataItem(recordIndex));
    const int tag = GetCardViewItem(itemIndex);
    // Rows that hold no comic and card items without a field tag are left to the base class.
    if (!comic || tag < 0)
        return TcxCardViewDataSource::GetValue(recordIndex, itemIndex);
    if (tag == 112)
        return CardIssueText(comic->getValueAsStringByID(112, true));
    if (tag == 141) {
        const TPartialDate& date = comic->ReleaseDate();
        // A missing year, or one whose text is not a number, becomes 0, and CardReleaseDateText
        // then returns an empty text.
        const int year = date.Year() ? date.Year()->DisplayString().toInt() : 0;
        return CardReleaseDateText(date.Day(), date.Month(), year, AppFormatSettings());
    }
    return TcxCardViewDataSource::GetValue(recordIndex, itemIndex);
}

std::vector<int> CardFieldTags()
{
    // Of these tags, 112 and 141 are the ones GetValue formats itself.
    return {213, 10, 112, 141, 155, 210};
}

// --- TCardDelegate ---

TCardDelegate::TCardDelegate(TMainViews& views, QObject* parent) : QStyledItemDelegate(parent), mViews(views) {}

// The sums are 285 by 97 before scaling. The view's grid is derived from this size, so a change
// here also changes how many cards fit in a row.
QSize TCardDelegate::CardSize()
{
    // Thumbnail column 58, title 137 and the date column 78, with borders.
    return QSize(ScaleByDPI(58 + 137 + 78 + 12), ScaleByDPI(67 + 16 + 14));
}

QSize TCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return CardSize();
}

void TCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The checks that can leave early stand before the painter is saved, so each save has its
    // restore.
    if (!mViews.ListValid())
        return;
    TCardViewEvents* events = mViews.CardEvents();
    TcxCardViewDataSource* source = events ? events->DataSource() : nullptr;
    if (!source)
        return;
    const int row = index.row();
    painter->save();
    const QRect card = option.rect.adjusted(1, 1, -1, -1);
    // Cards are white whatever the skin; the selection shows as the border.
    painter->fillRect(card, Qt::white);
    const bool selected = option.state & QStyle::State_Selected;
    const bool active = option.state & QStyle::State_Active;
    // The selection border is orange while the view is active and light grey otherwise. An
    // unselected card gets a white border, which does not show on the white card.
    painter->setPen(QPen(selected ? (active ? QColor(222, 142, 29) : QColor(Qt::lightGray)) : QColor(Qt::white), 2));
    painter->drawRect(card.adjusted(1, 1, -1, -1));

    const int s = ScaleByDPI(1);
    const QRect thumb(card.x() + 4 * s, card.y() + 4 * s, 58 * s, 67 * s);
    TDataItem* item = source->GetDataItem(row);
    if (item && events->Covers()) {
        // There may be no image yet. The cache's ImageReady signal repaints the viewport, and the
        // cover is drawn on that later pass.
        const QImage* image = events->Covers()->Image(row, item->SafeThumbfilePath(), thumb.size());
        if (image && !image->isNull()) {
            // Fits the cover into the box without distorting it: 200 by 100 in a box of 58 by 67
            // becomes 58 by 29, placed at the top left.
            const QSize fitted = image->size().scaled(thumb.size(), Qt::KeepAspectRatio);
            painter->drawImage(QRect(thumb.topLeft(), fitted), *image);
        }
    }
    const QColor blue(6, 106, 144);
    QFont title(QStringLiteral("Tahoma"));
    title.setPixelSize(13 * s);
    painter->setFont(title);
    painter->setPen(blue);
    // The rectangles build on one another: the title starts at the thumbnail, the issue number
    // takes what is left to the right of the title, and the date hangs below the issue. Changing
    // one moves those after it.
    const QRect titleRect(thumb.right() + 6 * s, card.y() + 4 * s, 137 * s, 34 * s);
    painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                      source->GetValue(row, ciTitle).toString());
    QFont issue = title;
    issue.setPixelSize(15 * s);
    issue.setBold(true);
    painter->setFont(issue);
    const QRect issueRect(titleRect.right() + 2 * s, card.y() + 4 * s, card.right() - titleRect.right() - 6 * s, 20 * s);
    painter->drawText(issueRect, Qt::AlignRight | Qt::AlignTop, source->GetValue(row, ciIssueNr).toString());
    QFont small(QStringLiteral("Tahoma"));
    small.setPixelSize(11 * s);
    painter->setFont(small);
    painter->setPen(Qt::black);
    const QRect dateRect(issueRect.x(), issueRect.bottom(), issueRect.width(), 34 * s);
    painter->drawText(dateRect, Qt::AlignRight | Qt::AlignVCenter, source->GetValue(row, ciReleaseDate).toString());
    // The status value is the encoded image itself, not a name or number. Bytes that cannot be
    // decoded draw nothing.
    const QByteArray status = source->GetValue(row, ciCollectionStatus).toByteArray();
    const QRect statusRect(card.right() - 20 * s, card.bottom() - 20 * s, 18 * s, 18 * s);
    if (!status.isEmpty()) {
        QImage icon;
        if (icon.loadFromData(status))
            painter->drawImage(statusRect, icon);
    }
    // The line starts 6 units right of the thumbnail and ends 2 units before the status icon, so
    // the two do not overlap as long as the text fits.
    PaintGradeLine(painter, QRect(thumb.right() + 6 * s, card.bottom() - 20 * s, statusRect.x() - thumb.right() - 8 * s, 16 * s),
                   row);
    painter->restore();
}

// Draws from left to right: the framed grade and value, the key mark, then the quantity. Each part
// drawn moves the rectangle on, so a part that is absent leaves no gap.
void TCardDelegate::PaintGradeLine(QPainter* painter, QRect rect, int row) const
{
    if (row < 0 || row >= mViews.mCurrentList->Count())
        return;
    auto* comic = dynamic_cast<TComic*>(mViews.mCurrentList->getItem(row));
    if (!comic)
        return;
    const int s = ScaleByDPI(1);
    const bool slabbed = comic->Slabbed() == cbChecked;
    const QString line = ComposeGradeLine(ComicGradeText(comic), ComicValueText(comic, AppFormatSettings()), slabbed);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11 * s);
    painter->setFont(font);
    painter->setPen(Qt::black);
    // The width is measured before anything is drawn because the frame comes first. At scale 1 a
    // slabbed comic with a text 60 wide gives 18 + 60 = 78, and the frame is 6 wider, 84.
    int framed = slabbed ? 18 * s : 0;
    if (!line.isEmpty())
        framed += painter->fontMetrics().horizontalAdvance(line);
    rect.translate(3 * s, 2 * s);
    if (framed > 0) {
        // The frame's pen and brush must not carry over to the texts that follow, which are drawn
        // in black.
        painter->save();
        painter->setPen(QColor(81, 163, 200));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRect(rect.left(), rect.top() - 2 * s, framed + 6 * s, rect.height()), 5, 5);
        painter->restore();
        rect.translate(3 * s, 0);
        if (slabbed) {
            painter->drawText(QRect(rect.left(), rect.top(), 16 * s, rect.height() - 2 * s), Qt::AlignCenter,
                              QStringLiteral("\u25A3"));
            rect.translate(18 * s, 0);
        }
        painter->drawText(rect, Qt::AlignLeft | Qt::AlignTop, line);
        // The extra 7 units clear the rest of the frame: in the example with a text of 60 the
        // frame ends at 84 from its left edge and the next part starts at 3 + 18 + 60 + 7 = 88.
        rect.translate(painter->fontMetrics().horizontalAdvance(line) + 7 * s, 0);
    }
    // A value of 1 draws the filled star, a higher one the outlined star, and 0 or below none.
    if (comic->KeyComic() >= 1) {
        painter->drawText(rect, Qt::AlignLeft | Qt::AlignTop,
                          comic->KeyComic() == 1 ? QStringLiteral("\u2605") : QStringLiteral("\u2606"));
        rect.translate(20 * s, 0);
    }
    if (const QString quantity = CardQuantityText(comic->Quantity()); !quantity.isEmpty())
        painter->drawText(rect, Qt::AlignLeft | Qt::AlignTop, quantity);
}

// --- TCardViewEvents ---

TCardViewEvents::TCardViewEvents(TMainViews& views)
    : QObject(&views), mViews(views), mCovers(std::make_unique<TThumbImageCache>(300, 2))
{
    QListView* view = mViews.cxMainCardView;
    // Rows of cards as a wrapped list: no object per card (see the thumbnails).
    view->setViewMode(QListView::ListMode);
    view->setFlow(QListView::LeftToRight);
    view->setWrapping(true);
    view->setUniformItemSizes(true);
    view->setItemDelegate(new TCardDelegate(mViews, view));
    // The grid is 2 pixels larger than the card each way. GetCardGridMetrics reads this size back
    // to work out the rows and columns.
    view->setGridSize(TCardDelegate::CardSize() + QSize(2, 2));
    view->setResizeMode(QListView::Adjust);
    view->setMovement(QListView::Static);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    QPalette back = view->palette();
    back.setColor(QPalette::Base, QColor(0, 128, 165));
    view->setPalette(back);
    // Two filters are needed because wheel and mouse events arrive at the viewport, while key
    // presses arrive at the view.
    view->viewport()->installEventFilter(this);
    view->installEventFilter(this);
    connect(mCovers.get(), &TThumbImageCache::ImageReady, view->viewport(), qOverload<>(&QWidget::update));
    // A reset can change which item a row stands for, so the data source is made anew and the
    // covers are dropped with it.
    connect(mViews.CardsModel(), &QAbstractItemModel::modelReset, this, [this] { ResetDataSource(); });
    connect(view, &QAbstractItemView::doubleClicked, this, [this] {
        if (mViews.cxMainCardView->selectionModel()->hasSelection() && mViews.Hooks().EditItem)
            mViews.Hooks().EditItem();
    });
    // Gives the delegate a data source before the first model reset; without one it paints
    // nothing.
    ResetDataSource();
}

TCardViewEvents::~TCardViewEvents() = default;

void TCardViewEvents::ResetDataSource()
{
    mDataSource = mViews.CreateCardDataSource();
    mCovers->Clear();
}

// Both counts are at least 1, even in a viewport smaller than a card. A viewport 900 wide with a
// grid of 287 holds 3 cards per row. The divisors are kept at 1 or more as well.
void TCardViewEvents::GetCardGridMetrics(int& cardsPerRow, int& rowsPerPage) const
{
    const QListView* view = mViews.cxMainCardView;
    const QSize grid = view->gridSize().isValid() ? view->gridSize() : TCardDelegate::CardSize();
    cardsPerRow = std::max(1, view->viewport()->width() / std::max(1, grid.width()));
    rowsPerPage = std::max(1, view->viewport()->height() / std::max(1, grid.height()));
}

int TCardViewEvents::TopRecordIndex() const
{
    const QListView* view = mViews.cxMainCardView;
    // The point lies just inside the corner of the viewport. If no card is there, as in an empty
    // view, the answer is 0.
    const QModelIndex top = view->indexAt(QPoint(2, 2));
    return top.isValid() ? top.row() : 0;
}

void TCardViewEvents::SetTopRecordIndex(int index)
{
    QListView* view = mViews.cxMainCardView;
    auto* model = mViews.CardsModel();
    // Called before the row count is read, so that rows it adds already count in the range check.
    // An index still outside the model is ignored.
    model->EnsureRow(index);
    if (index >= 0 && index < model->rowCount())
        view->scrollTo(model->index(index, 0), QAbstractItemView::PositionAtTop);
}

void TCardViewEvents::cxMainCardViewMouseWheel(int delta)
{
    int perRow = 1, rows = 1;
    GetCardGridMetrics(perRow, rows);
    // The limit is the number of records in the current list, not the model's row count;
    // SetTopRecordIndex asks the model for the row.
    SetTopRecordIndex(CardTopAfterWheel(TopRecordIndex(), delta, perRow, mViews.mCurrentList->Count()));
}

// Returns true when the key is used up and must not reach the view. Return, Delete and Backspace
// are used up even when there is nothing to act on.
bool TCardViewEvents::cxMainCardViewKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    QListView* view = mViews.cxMainCardView;
    switch (key) {
    case Qt::Key_Backspace: {
        QTreeView* list = mViews.tlMain;
        // Moves to the parent folder in the tree, not within the cards. At the top level there is
        // no valid parent and the selection stays.
        const QModelIndex parent = list->currentIndex().parent();
        if (parent.isValid())
            list->selectionModel()->setCurrentIndex(parent, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (view->selectionModel()->hasSelection() && mViews.Hooks().EditItem)
            mViews.Hooks().EditItem();
        return true;
    case Qt::Key_Delete:
        if (mViews.Hooks().RemoveItem)
            mViews.Hooks().RemoveItem();
        return true;
    case Qt::Key_A:
        if (modifiers & Qt::ControlModifier) {
            mViews.SelectAll();
            return true;
        }
        // A plain A goes on to the view, which has its own handling of typed letters.
        return false;
    default:
        return false;
    }
}

bool TCardViewEvents::eventFilter(QObject* watched, QEvent* event)
{
    QListView* view = mViews.cxMainCardView;
    if (watched == view->viewport() && event->type() == QEvent::Wheel) {
        cxMainCardViewMouseWheel(static_cast<QWheelEvent*>(event)->angleDelta().y());
        // Consuming the event keeps the view from scrolling a second time by its own rule.
        return true;
    }
    if (watched == view->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Presses of the other buttons go on to the view, which handles selection itself.
        if (mouse->button() != Qt::RightButton)
            return false;
        // The menu acts on the card under the mouse: it alone is selected
        // unless it already belongs to the selection.
        const QModelIndex index = view->indexAt(mouse->position().toPoint());
        // With Shift or Ctrl held, or on a card already selected, the selection stays as it is, so
        // the menu can act on several cards.
        if (index.isValid() && !view->selectionModel()->isSelected(index) &&
            !(mouse->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)))
            view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        view->setFocus();
        if (mViews.Hooks().ShowThumbMenu)
            mViews.Hooks().ShowThumbMenu(mouse->globalPosition().toPoint());
        // The press ends here even without a menu hook, so the view cannot change the selection
        // afterwards.
        return true;
    }
    if (watched == view && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        return cxMainCardViewKeyDown(key->key(), key->modifiers());
    }
    return false;
}
