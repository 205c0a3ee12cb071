// The batch link dialog, its link grid and the two data sources.
#include "ui/add/fBatchLinkFromAlmanexComic.h"

#include "comic/cComic.h"
#include "comic/cComicLookups.h"
#include "comic/ComicFieldIDs.h"
#include "comic/cComicSection.h"
#include "model/cPartialDate.h"
#include "online/cComicFavourites.h"
#include "online/cComicIssueUpdate.h"
#include "online/cComicSearchLink.h"
#include "services/ImageUtils.h"
#include "services/cVellorPrefs.h"
#include "storage/cBookItemMetaInfo.h"
#include "storage/cBookLookups.h"
#include "storage/cSection.h"
#include "ui/add/fAddFromAlmanexComic.h"
#include "ui/add/fSearchSeriesFromAlmanex.h"
#include "ui/common/cFormPlacement.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QStackedLayout>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>

// Groups a selection of unlinked comics by local series name, looks up each group's issues online
// and lets the user link them one at a time or together. Each group is a search list owned by the
// dialog; the tree shows the lists, and the grid source reads the current one directly, so row
// numbers, list order and display have to be refreshed together. Selecting a series makes its
// searches and runs them; a click in the Link column comes back through a callback to the dialog.
// Linking stores the online ID on the item, adds an entry to the caller's update list and removes
// the search. A series whose last search is removed is dropped, and when no series is left after a
// click the dialog accepts.
TBatchLinkServices& BatchLinkServices()
{
    // The default lambda passes its arguments on in another order, ID before title. The third
    // function starts empty, which makes AcceptAll fall back on the favourites list the dialog
    // loaded. The object is returned by reference, so a caller can replace any of the three
    // functions for later calls.
    static TBatchLinkServices services{
        [](QWidget* owner, const QString& seriesTitle, int seriesID, int issueNr) {
            return ChooseOnlineIssue(owner, seriesID, seriesTitle, issueNr);
        },
        ChooseOnlineSeries, {}};
    return services;
}

namespace {

// A key missing from the table comes back as its own text, so a mistyped key shows up on screen
// rather than as a blank.
QString Text(const char* key)
{
    static const QHash<QString, QString> texts = {
        {QStringLiteral("strTablePlaceholder"), QStringLiteral("No unlinked comics left")},
        {QStringLiteral("strApply"), QStringLiteral("Link %d")},
        {QStringLiteral("strSelectSeries"), QStringLiteral("Choose series")},
        {QStringLiteral("strIssueCount"), QStringLiteral("%d issues")},
        {QStringLiteral("strSelectIssue"), QStringLiteral("Choose issue")},
        {QStringLiteral("IDS_206"), QStringLiteral("Searching ...")},
        {QStringLiteral("strDone"), QStringLiteral("Done")},
    };
    const QString name = QString::fromLatin1(key);
    return texts.value(name, name);
}

// Replaces the first %d by hand: "Link %d" with 3 gives "Link 3". A text without %d is returned
// unchanged.
QString WithCount(const char* key, int count)
{
    QString text = Text(key);
    const qsizetype at = text.indexOf(QLatin1String("%d"));
    return at < 0 ? text : text.replace(at, 2, QString::number(count));
}

} // namespace

// --- Series tree data source ---

class TcxComicSeriesDataSource : public QAbstractTableModel {
public:
    using TCount = std::function<int(const TComicBatchLinkSearchList&)>;
    // The vector is held by reference, so it must outlive this model, and a change to it needs a
    // Refresh. The count comes from a callback because a list's own Count() leaves out items whose
    // searches are not made yet.
    TcxComicSeriesDataSource(const std::vector<std::unique_ptr<TComicBatchLinkSearchList>>& lists, TCount count,
                             QObject* parent)
        : QAbstractTableModel(parent), mLists(lists), mCount(std::move(count))
    {
    }
    // The model is flat: the tree view asks for children of each row too, and the 0 for a valid
    // parent stops it from repeating the list under every series.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(mLists.size()); }
    int columnCount(const QModelIndex&) const override { return 2; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || index.row() >= int(mLists.size()))
            return {};
        const TComicBatchLinkSearchList& list = *mLists[size_t(index.row())];
        return index.column() == 0 ? QVariant(list.mOrigSeriesTitle) : QVariant(QString::number(mCount(list)));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        return section == 0 ? QStringLiteral("Series") : QStringLiteral("Issues");
    }
    // The list changes without row signals, so the whole model is reset. A reset drops the current
    // row and selection of the attached view, which is why the dialog sets the current index again
    // afterwards.
    void Refresh()
    {
        beginResetModel();
        endResetModel();
    }

private:
    const std::vector<std::unique_ptr<TComicBatchLinkSearchList>>& mLists;
    TCount mCount;
};

// --- Link grid data source ---

// The values of the grid by the grid's value columns: 0 and 1 the covers,
// 2 and 3 the buttons' captions, 4 to 9 the texts of the two bands.
class TcxComicMatchesDataSource : public QAbstractTableModel {
public:
    enum { ValueRole = Qt::UserRole + 10 };

    // The list is borrowed. The dialog must take this source off the grid and drop it before the
    // list is destroyed.
    TcxComicMatchesDataSource(TComicBatchLinkSearchList* list, QObject* parent)
        : QAbstractTableModel(parent), mList(list)
    {
    }
    // Row 0 is the series band and the searches follow, so a list of 12 issues gives 13 rows.
    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() || !mList ? 0 : mList->Count() + 1;
    }
    int columnCount(const QModelIndex&) const override { return TfrmLinkView::kViewColumns; }
    // Nothing goes through the model's roles: the delegate calls Value and ScaledCover directly,
    // because one grid cell shows several values.
    QVariant data(const QModelIndex&, int) const override { return {}; }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        switch (section) {
        case TfrmLinkView::vcYourCover: return QStringLiteral("Your Item");
        case TfrmLinkView::vcMatchCover: return QStringLiteral("Almanex Result");
        case TfrmLinkView::vcLink: return QStringLiteral("Link");
        default: return QString();
        }
    }
    TComicBatchLinkSearchList* List() const { return mList; }
    // Undoes the offset of the series band: row 1 is search 0. Row 0 and a missing list give null.
    TTesselSearch* SearchOfRow(int row) const { return mList && row >= 1 ? mList->getSearch(row - 1) : nullptr; }

    // The value of one grid column for one record.
    QVariant Value(int row, int column) const
    {
        if (!mList)
            return {};
        if (row == 0)
            return SeriesValue(column);
        TTesselSearch* search = SearchOfRow(row);
        if (!search)
            return {};
        TDataItem* item = search->UpdateItem();
        // The cast gives null both when the search has no match and when the match is not an
        // issue, so every odd column below tests it.
        auto* match = dynamic_cast<TIssueMatch*>(search->GetBestMatch());
        switch (column) {
        case 0: return item ? CachedThumb(item) : QVariant();
        case 1:
            if (!match)
                return {};
            // Painting is what asks for a thumbnail, so covers are fetched as their rows come into
            // view. The three tests keep a repaint from starting a second download while one is
            // running, and from asking when the bytes are there or no URL is known.
            if (match->mThumbImageDataString.isEmpty() && !match->ThumbDownloading() && !match->mThumbURL.isEmpty())
                // The match keeps the data; a refresh of its row shows it.
                // Rows move as issues are linked: the whole grid repaints,
                // unless the grid has moved on to another series.
                match->LoadImageFromThread(
                    [self = QPointer<TcxComicMatchesDataSource>(const_cast<TcxComicMatchesDataSource*>(this))](
                        const QByteArray&, int) {
                        // The pointer is null once the dialog has replaced this source, and the
                        // row test keeps index(0, 0) valid.
                        if (self && self->rowCount(QModelIndex()) > 0)
                            emit self->dataChanged(self->index(0, 0),
                                                   self->index(self->rowCount(QModelIndex()) - 1,
                                                               TfrmLinkView::kViewColumns - 1));
                    });
            return match->mThumbImageDataString;
        case 2: return Text("strSelectIssue");
        case 4: return item ? IssueText(item) : QString();
        case 5: return match ? match->GetIssueNrStr() : QString();
        case 6: return item ? DateText(item) : QString();
        case 7: return match ? match->mIssueDate : QString();
        case 8: return item ? item->getValueAsStringByID(BookFieldID::dfTitle, true) : QString();
        case 9: return match ? match->mTitle : QString();
        default: return {};
        }
    }
    void Refresh()
    {
        // Cover entries are keyed by the address of an item or match. A later object could get the
        // address of a removed one, so the entries go with each refresh; the item thumbnails stay,
        // which avoids reading their files again.
        mCovers.clear();
        beginResetModel();
        endResetModel();
    }
    // A cover (value column 0 or 1) scaled to size. Every arriving thumbnail
    // repaints the grid, so a cover is decoded and scaled again only when
    // its bytes or the size change.
    QPixmap ScaledCover(int row, int column, QSize size) const
    {
        const QByteArray bytes = Value(row, column).toByteArray();
        if (bytes.isEmpty())
            return {};
        // The series band has no cover bytes and has returned above, so the owner found here
        // belongs to an issue row. Keying by owner instead of row keeps a cover usable when rows
        // move.
        TTesselSearch* search = SearchOfRow(row);
        const void* owner = !search ? nullptr
            : column == 0          ? static_cast<const void*>(search->UpdateItem())
                                   : static_cast<const void*>(search->GetBestMatch());
        TScaledCover& cover = mCovers[{owner, column}];
        // The cache holds on to the bytes it decoded, so the same data
        // pointer means the same picture.
        if (cover.bytes.constData() != bytes.constData() || cover.bytes.size() != bytes.size() || cover.size != size) {
            QPixmap pixmap;
            pixmap.loadFromData(bytes);
            // Bytes that can't be decoded are stored with a null pixmap, so a broken picture is
            // not decoded again on each repaint.
            cover = {bytes, size,
                     pixmap.isNull() ? QPixmap() : pixmap.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation)};
        }
        return cover.pixmap;
    }

private:
    // QByteArray shares its data, so this copy costs little and keeps the buffer alive; a new
    // picture therefore can't turn up at the same address while the entry exists.
    struct TScaledCover {
        QByteArray bytes;
        QSize size;
        QPixmap pixmap;
    };
    // Values of row 0. The left side shows the original title and publisher, which stay as they
    // were when another online series is chosen; the right side reads mSeriesMatch, which has to
    // be set for any list shown.
    QVariant SeriesValue(int column) const
    {
        const int matched = mList->GetHasMatchCount();
        switch (column) {
        case 2: return WithCount("strApply", matched);
        case 3: return Text("strSelectSeries");
        case 4: return mList->mOrigSeriesTitle;
        case 5: return mList->mSeriesMatch->mTitle;
        case 6: return WithCount("strIssueCount", mList->Count());
        // With nothing matched the label is left empty instead of reading "0 issues", and the
        // delegate then gives its width to the title.
        case 7: return matched > 0 ? WithCount("strIssueCount", matched) : QString();
        case 8: return mList->mOrigPublisherString;
        case 9: return mList->mSeriesMatch->mPublisher;
        default: return {};
        }
    }
    // An empty result is stored as well, so an item without a thumbnail is looked up once for the
    // life of this source.
    QVariant CachedThumb(TDataItem* item) const
    {
        auto it = mThumbs.find(item);
        if (it == mThumbs.end())
            it = mThumbs.insert(item, getImageDataString(item->SafeThumbfilePath()));
        return it.value();
    }
    // Number 12 with extension "A" gives "#12A". An item without a number shows its extension
    // alone, with no "#".
    static QString IssueText(TDataItem* item)
    {
        const int number = item->getValueAsIntegerByID(BookFieldID::dfIssueNr);
        const QString numberText = number == kNoIssueNr ? QString() : QStringLiteral("#%1").arg(number);
        return numberText + item->getValueAsStringByID(ComicFieldID::dfIssueExt, true).trimmed();
    }
    // A date is read from whole comics; a story gives an empty text. Year 2004 with month 3 gives
    // "2004-03", and a month of 0 gives the year alone.
    static QString DateText(TDataItem* item)
    {
        TPartialDate* date = nullptr;
        if (auto* comic = dynamic_cast<TComic*>(item))
            date = &comic->PublicationDate();
        if (!date || !date->Year())
            return {};
        const QString year = date->Year()->GetDisplayString();
        return date->Month() > 0 ? QStringLiteral("%1-%2").arg(year).arg(date->Month(), 2, 10, QLatin1Char('0')) : year;
    }

    TComicBatchLinkSearchList* mList;
    // Both caches are mutable because they are filled while painting, through const methods.
    mutable QHash<TDataItem*, QByteArray> mThumbs;
    mutable QHash<QPair<const void*, int>, TScaledCover> mCovers;
};

namespace {

// The cells of the grid: covers, the two text bands (the first bold with a
// right-aligned label), and the drawn buttons of the Link band.
class TLinkCellDelegate : public QStyledItemDelegate {
public:
    explicit TLinkCellDelegate(TfrmLinkView* view) : QStyledItemDelegate(view), mView(view) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        auto* source = mView->DataSource();
        if (!source)
            return;
        const int row = index.row();
        // The cases below change font, pen, brush and render hints, so each of them must leave by
        // break and reach the restore at the end; a return would carry those settings into the
        // next cell.
        painter->save();
        painter->fillRect(option.rect, option.palette.base());
        switch (index.column()) {
        case TfrmLinkView::vcYourCover:
        case TfrmLinkView::vcMatchCover: {
            // Taking 4 off the size matches the 2 pixel margin used on each side when the pixmap
            // is drawn.
            const QPixmap pixmap = source->ScaledCover(row, index.column() == TfrmLinkView::vcYourCover ? 0 : 1,
                                                       option.rect.size() - QSize(4, 4));
            if (!pixmap.isNull())
                painter->drawPixmap(option.rect.adjusted(2, 2, -2, -2), pixmap);
            break;
        }
        case TfrmLinkView::vcYourText:
        case TfrmLinkView::vcMatchText: {
            // The start column picks the side: from 4 the cell reads 4, 6 and 8 for the item, from
            // 5 it reads 5, 7 and 9 for the match. The +2 value is the right-hand label and the +4
            // value the lower line.
            const int first = index.column() == TfrmLinkView::vcYourText ? 4 : 5;
            // In a cell 72 pixels high each band gets 32: the upper one loses 4 at the top and 36
            // below, the lower one 36 above and 4 at the bottom.
            const QRect top = option.rect.adjusted(4, 4, -4, -option.rect.height() / 2);
            const QRect bottom = option.rect.adjusted(4, option.rect.height() / 2, -4, -4);
            QFont bold = option.font;
            bold.setBold(true);
            // The count keeps its own width; the title, measured in the bold
            // font it is drawn in, takes what is left.
            const QFont countFont = row == 0 ? bold : option.font;
            const QString count = source->Value(row, first + 2).toString();
            // The 8 pixels keep the title off the label. With a label 48 wide in a band of 200,
            // the title is elided at 144; without a label it gets the full 200.
            const int countWidth = count.isEmpty() ? 0 : QFontMetrics(countFont).horizontalAdvance(count) + 8;
            // A narrow column can be smaller than the label, and a negative width must not reach
            // the rectangle or the eliding.
            const int titleWidth = std::max(0, top.width() - countWidth);
            painter->setFont(bold);
            painter->drawText(QRect(top.left(), top.top(), titleWidth, top.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              QFontMetrics(bold).elidedText(source->Value(row, first).toString(), Qt::ElideRight,
                                                            titleWidth));
            painter->setFont(countFont);
            painter->drawText(top, Qt::AlignRight | Qt::AlignVCenter, count);
            painter->setFont(option.font);
            painter->drawText(bottom, Qt::AlignLeft | Qt::AlignVCenter,
                              option.fontMetrics.elidedText(source->Value(row, first + 4).toString(), Qt::ElideRight,
                                                            bottom.width()));
            break;
        }
        case TfrmLinkView::vcLink: {
            // The upper half is rounded down and the lower one takes the odd pixel: 73 becomes 36
            // and 37. The mouse handling in TfrmLinkView splits the cell by the same division, so
            // change both together.
            const QRect topHalf(option.rect.left(), option.rect.top(), option.rect.width(), option.rect.height() / 2);
            const QRect bottomHalf(option.rect.left(), topHalf.bottom() + 1, option.rect.width(),
                                   option.rect.height() - topHalf.height());
            DrawBorder(painter, topHalf, option);
            DrawBorder(painter, bottomHalf, option);
            TComicBatchLinkSearchList* list = source->List();
            if (row == 0) {
                // Without matches there is nothing to accept, so the upper half stays blank, while
                // choosing another series remains possible.
                if (list->GetHasMatchCount() > 0)
                    DrawButton(painter, topHalf, source->Value(0, 2).toString(), row, TfrmLinkView::btTop,
                               QColor(40, 120, 60));
                DrawButton(painter, bottomHalf, source->Value(0, 3).toString(), row, TfrmLinkView::btBottom,
                           QColor(60, 90, 140));
            } else if (TTesselSearch* search = source->SearchOfRow(row); search && search->Searched()) {
                // The button appears once the search has run, even if it found nothing, so the
                // user can still pick the issue by hand.
                DrawButton(painter, topHalf, source->Value(row, 2).toString(), row, TfrmLinkView::btTop,
                           QColor(60, 90, 140));
            }
            break;
        }
        default:
            break;
        }
        painter->restore();
    }
    // Room for four text lines plus 12 pixels, for example 72 at a font height of 15. The grid's
    // default row height uses the same formula with the view's own font.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return {option.rect.width(), 4 * option.fontMetrics.height() + 12};
    }

private:
    static void DrawBorder(QPainter* painter, const QRect& rect, const QStyleOptionViewItem& option)
    {
        painter->fillRect(rect, option.palette.base());
        painter->setPen(option.palette.mid().color());
        // A one pixel pen draws the right and bottom edges just outside the rectangle, so it is
        // shrunk by one to keep the border within the cell.
        painter->drawRect(rect.adjusted(0, 0, -1, -1));
    }
    void DrawButton(QPainter* painter, const QRect& rect, const QString& text, int row, TfrmLinkView::TButton button,
                    QColor colour) const
    {
        const bool held = mView->HeldRow() == row && mView->HeldButton() == button;
        // The inset is for looks: the whole half cell reacts to the mouse, not just the coloured
        // face.
        const QRect face = rect.adjusted(6, 4, -6, -4);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(held ? colour.darker(140) : colour);
        painter->drawRoundedRect(face, 4, 4);
        QFont font = painter->font();
        font.setPointSize(9);
        painter->setFont(font);
        painter->setPen(Qt::white);
        painter->drawText(face, Qt::AlignCenter, text);
    }
    TfrmLinkView* mView;
};

// Band headers: twice the usual height, bold captions from 6 pixels in, and
// a line 2 pixels above the bottom. "Your Item" spans the item's cover and
// text, "Almanex Result" the match's.
class TBandHeader : public QHeaderView {
public:
    explicit TBandHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) { setFixedHeight(22); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(viewport());
        painter.fillRect(viewport()->rect(), palette().window());
        QFont bold = font();
        bold.setBold(true);
        painter.setFont(bold);
        // Takes its edges from the sections' present positions, so a caption follows resizing and
        // scrolling. It needs the first section to lie left of the last, as the columns do in
        // their normal order.
        const auto band = [&](int first, int last, const QString& caption) {
            const int left = sectionViewportPosition(first);
            const int right = sectionViewportPosition(last) + sectionSize(last);
            const QRect rect(left + 6, 0, right - left - 6, height() - 3);
            painter.setPen(palette().text().color());
            painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, caption);
            painter.setPen(palette().mid().color());
            painter.drawLine(left, height() - 2, right - 1, height() - 2);
        };
        band(TfrmLinkView::vcYourCover, TfrmLinkView::vcYourText, QStringLiteral("Your Item"));
        band(TfrmLinkView::vcMatchCover, TfrmLinkView::vcMatchText, QStringLiteral("Almanex Result"));
        band(TfrmLinkView::vcLink, TfrmLinkView::vcLink, QStringLiteral("Link"));
    }
};

} // namespace

// --- TfrmLinkView ---

TfrmLinkView::TfrmLinkView(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QStackedLayout(this);
    mGrid = new QTableView(this);
    mGrid->setObjectName(QStringLiteral("cxGrid"));
    mGrid->setHorizontalHeader(new TBandHeader(mGrid));
    mGrid->verticalHeader()->hide();
    mGrid->setShowGrid(false);
    mGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mGrid->setSelectionMode(QAbstractItemView::NoSelection);
    mGrid->setFocusPolicy(Qt::NoFocus);
    mGrid->setItemDelegate(new TLinkCellDelegate(this));
    mGrid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Rows get a fixed default height because the table does not ask the delegate's sizeHint
    // unless told to resize to contents.
    mGrid->verticalHeader()->setDefaultSectionSize(4 * fontMetrics().height() + 12);
    // An item view gets its mouse events on the viewport, so a filter on the table itself would
    // miss the clicks.
    mGrid->viewport()->installEventFilter(this);
    mEmpty = new QLabel(mPlaceHolder, this);
    mEmpty->setAlignment(Qt::AlignCenter);
    layout->addWidget(mGrid);
    layout->addWidget(mEmpty);
    layout->setCurrentWidget(mEmpty);
}

// The source stays the caller's property. Call this with the new source, or null, before
// destroying the old one; null brings up the placeholder.
void TfrmLinkView::SetDataSource(TcxComicMatchesDataSource* source)
{
    BeginUpdate();
    // A row held under the old source means nothing in the new one, and leaving it set would make
    // eventFilter refuse further presses.
    mHeldRow = -1;
    mSource = source;
    mGrid->setModel(source);
    if (source) {
        QHeaderView* header = mGrid->horizontalHeader();
        // Resize modes belong to single sections, which exist once a model with columns is set, so
        // this has to follow setModel.
        header->setSectionResizeMode(vcYourCover, QHeaderView::Fixed);
        header->setSectionResizeMode(vcMatchCover, QHeaderView::Fixed);
        header->setSectionResizeMode(vcLink, QHeaderView::Fixed);
        // The two text columns share what the fixed 75, 75 and 120 leave: in a viewport of 810
        // pixels that is 270 each.
        header->setSectionResizeMode(vcYourText, QHeaderView::Stretch);
        header->setSectionResizeMode(vcMatchText, QHeaderView::Stretch);
        header->resizeSection(vcYourCover, 75);
        header->resizeSection(vcMatchCover, 75);
        header->resizeSection(vcLink, 120);
    }
    EndUpdate();
    // The cast relies on the constructor having installed a QStackedLayout as this widget's
    // layout.
    static_cast<QStackedLayout*>(layout())->setCurrentWidget(source ? static_cast<QWidget*>(mGrid) : mEmpty);
}

void TfrmLinkView::SetPlaceHolderText(const QString& text)
{
    mPlaceHolder = text;
    mEmpty->setText(text);
}

// Call this after the list behind the source has been sorted, shortened or searched; the held row
// goes because its number may now stand for another issue.
void TfrmLinkView::DataChanged()
{
    mHeldRow = -1;
    if (mSource)
        mSource->Refresh();
}

// Calls nest: a click handler may hold the lock while ShowSeries takes it again, so the count goes
// 1, 2, 1, 0 and the grid comes back at the last step alone. Every BeginUpdate needs its own
// EndUpdate, on early returns as well.
void TfrmLinkView::BeginUpdate()
{
    if (mLockInt++ == 0) {
        setEnabled(false);
        mGrid->setUpdatesEnabled(false);
    }
}

void TfrmLinkView::EndUpdate()
{
    // A surplus EndUpdate is ignored, so the count can't drop below zero and spoil the next lock.
    if (mLockInt > 0 && --mLockInt == 0) {
        mGrid->setUpdatesEnabled(true);
        setEnabled(true);
        mGrid->viewport()->update();
    }
}

void TfrmLinkView::Click(int row, TButton button)
{
    if (Locked())
        return;
    // Set again here so that a click made by code also draws the button as pressed while the
    // callback runs.
    mHeldRow = row;
    mHeldButton = button;
    if (mClickCallback)
        mClickCallback(row, button);
    // The callback may have removed rows or changed the source, so nothing about the old row is
    // used after it; the repaint shows the button released.
    mHeldRow = -1;
    mGrid->viewport()->update();
}

bool TfrmLinkView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != mGrid->viewport())
        return QWidget::eventFilter(watched, event);
    // A press is refused while another button is held, which covers the time a callback is still
    // running with its row set.
    if (event->type() == QEvent::MouseButtonPress && !Locked() && mHeldRow < 0) {
        const QPoint position = static_cast<QMouseEvent*>(event)->position().toPoint();
        const QModelIndex index = mGrid->indexAt(position);
        if (index.isValid() && index.column() == vcLink) {
            const QRect cell = mGrid->visualRect(index);
            mHeldRow = index.row();
            // In a cell from y 100 with a height of 72, a press at 135 is the upper button and one
            // at 136 the lower.
            mHeldButton = position.y() < cell.top() + cell.height() / 2 ? btTop : btBottom;
            mGrid->viewport()->update(cell);
        }
        // Consuming the press keeps the table from starting its own handling of it, in the other
        // columns too.
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease && !Locked()) {
        const int row = mHeldRow;
        // The press chose row and button. A release without such a press, as after one on a cover,
        // does nothing.
        if (row >= 0)
            Click(row, mHeldButton);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// --- TfmBatchLinkFromAlmanexComic ---

bool TfmBatchLinkFromAlmanexComic::OpenForm(QWidget* owner, const TDataRefList& selectedItems,
                                            TComicBatchUpdateList& updateList, TDataItem*& lastItem)
{
    TfmBatchLinkFromAlmanexComic dialog(owner, selectedItems, &updateList);
    const bool result = dialog.exec() == QDialog::Accepted;
    lastItem = dialog.LastItem();
    return result;
}

// Builds the widgets alone; the lists and the first search wait for showEvent, so creating the
// dialog starts no search.
TfmBatchLinkFromAlmanexComic::TfmBatchLinkFromAlmanexComic(QWidget* owner, const TDataRefList& selectedItems,
                                                           TComicBatchUpdateList* updateList)
    : QDialog(owner), mSelectedItems(selectedItems), mUpdateList(updateList)
{
    setObjectName(QStringLiteral("fmBatchLinkFromAlmanexComic"));
    setWindowTitle(QStringLiteral("Link Comics with Almanex"));
    setMinimumSize(800, 600);
    auto* layout = new QVBoxLayout(this);
    auto* splitter = new QSplitter(this);
    tlSeries = new QTreeView(splitter);
    tlSeries->setObjectName(QStringLiteral("tlSeries"));
    tlSeries->setRootIsDecorated(false);
    tlSeries->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tlSeries->setSelectionBehavior(QAbstractItemView::SelectRows);
    tlSeries->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tlSeries->setTextElideMode(Qt::ElideRight);
    tlSeries->setUniformRowHeights(true);
    tlSeries->setMinimumWidth(225);
    frmLinkView = new TfrmLinkView(splitter);
    splitter->addWidget(tlSeries);
    splitter->addWidget(frmLinkView);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);
    auto* bottom = new QHBoxLayout;
    pnStatus = new QLabel(this);
    pnStatus->setObjectName(QStringLiteral("pnStatus"));
    bottom->addWidget(pnStatus, 1);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    // Close rejects, which leaves the links already made in place.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(close);
    layout->addLayout(bottom);
    mSeriesSource = new TcxComicSeriesDataSource(
        mSeriesList, [this](const TComicBatchLinkSearchList& list) { return IssueCount(list); }, this);
    frmLinkView->SetClickCallback([this](int row, TfrmLinkView::TButton button) { CellClicked(row, button); });
}

// The lists and the grid source are members and die before the child widgets do. Detaching both
// views first keeps them from reading a destroyed model or list.
TfmBatchLinkFromAlmanexComic::~TfmBatchLinkFromAlmanexComic()
{
    frmLinkView->SetDataSource(nullptr);
    tlSeries->setModel(nullptr);
}

void TfmBatchLinkFromAlmanexComic::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Show events come again whenever the dialog is shown anew, while lists, model and connections
    // must be set up once.
    if (mShown)
        return;
    mShown = true;
    if (Prefs)
        TFormPlacement::RestorePlacement(this, Prefs->RegistryRoot() + QLatin1Char('/') + objectName());
    LoadFavourites();
    BuildSeriesLists();
    tlSeries->setModel(mSeriesSource);
    tlSeries->header()->resizeSection(0, 164);
    tlSeries->resizeColumnToContents(1);
    frmLinkView->SetPlaceHolderText(Text("strTablePlaceholder"));
    // setModel gives the view a new selection model, so the connection has to come after it. The
    // lists are already built by then, so a row number is also an index into mSeriesList.
    connect(tlSeries->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    ShowSeries(current.row());
            });
    // Making the first row current runs ShowSeries through the connection above, so the first
    // search starts from here.
    if (!mSeriesList.empty())
        tlSeries->setCurrentIndex(mSeriesSource->index(0, 0));
}

void TfmBatchLinkFromAlmanexComic::LoadFavourites()
{
    mFavouritesList = std::make_unique<TFavouritesList>(
        [this](const QString& message, bool error, int) { SetStatus(message, error); }, this,
        QStringLiteral("favourites"));
    QString errorText;
    if (!mFavouritesList->LoadFromXml(mFavouritesList->GetXmlFilePath(), errorText)) {
        // The dialog goes on; linked series then never go on the pull list.
        SetStatus(QStringLiteral("The favourites could not be loaded: ") + errorText, true);
        // AcceptAll tests this pointer before asking for a favourite, so a null list simply means
        // no.
        mFavouritesList.reset();
    }
}

// accept and reject both end here, so the placement is saved whichever way the dialog closes.
void TfmBatchLinkFromAlmanexComic::done(int result)
{
    if (Prefs)
        TFormPlacement::SavePlacement(this, Prefs->RegistryRoot() + QLatin1Char('/') + objectName());
    QDialog::done(result);
}

TComicBatchLinkSearchList* TfmBatchLinkFromAlmanexComic::NewList(const QString& seriesName, TDataItem* seriesItem)
{
    auto list = std::make_unique<TComicBatchLinkSearchList>(
        [this](const QString& message, bool error, int) { SetStatus(message, error); }, this);
    // The original title labels the row and stays, while mSeriesTitle is the one ChooseSeries
    // replaces for a new search. The two publisher fields are split the same way.
    list->mOrigSeriesTitle = seriesName;
    list->mSeriesTitle = seriesName;
    if (auto* series = dynamic_cast<TSeriesLookupItem*>(seriesItem)) {
        list->mOrigPublisherString = series->QuickSearchCardBottomString();
        list->mSeriesId = series->KvxSeriesID();
    }
    list->mPublisherString = list->mOrigPublisherString;
    list->SetUseProgressForm(true);
    list->SetCancelOnEscape(true);
    // The vector owns the list through a pointer, so its address stays the same as the vector
    // grows. The pending items and mCurrentSearchList depend on that.
    mSeriesList.push_back(std::move(list));
    return mSeriesList.back().get();
}

void TfmBatchLinkFromAlmanexComic::BuildSeriesLists()
{
    // One pass over the selection; the lists are found by the exact series
    // name, so thousands of comics cost one look-up each.
    QHash<QString, TComicBatchLinkSearchList*> byName;
    QSet<TDataItem*> added;
    const auto add = [&](TDataItem* item, TSection* story) {
        TSeriesLookupItem* series = story ? story->Series() : nullptr;
        // Items without a series can't be grouped and are left out. The set works on the item's
        // address, so a story that is selected itself and also reached through its collection is
        // added once.
        if (!series || added.contains(item))
            return;
        added.insert(item);
        const QString name = series->DisplayName();
        // A new name gives a null entry held by reference, so the assignment below fills the map.
        // The first item of a name supplies the publisher and series ID for the whole group.
        TComicBatchLinkSearchList*& list = byName[name];
        if (!list)
            list = NewList(name, series);
        // The searches are made when the series is first shown.
        mPendingItems[list].push_back(item);
    };
    for (int i = 0; i < mSelectedItems.Count(); ++i) {
        TDataItem* item = mSelectedItems.getItem(i);
        // An unlinked story on its own, as an update run hands it over.
        if (auto* section = dynamic_cast<TComicSection*>(item)) {
            if (section->QZComicID() < 1)
                add(section, section);
            continue;
        }
        auto* comic = dynamic_cast<TComic*>(item);
        if (!comic || comic->IsLinked())
            continue;
        add(comic, comic->MainSection());
        // A collection is entered by its own main story, and its stories are entered one by one,
        // each under its own series, so one comic can contribute to several lists.
        if (comic->IsTPB() && comic->ComicSectionList())
            for (TDataItem* story : *comic->ComicSectionList())
                if (auto* section = dynamic_cast<TComicSection*>(story))
                    add(section, section);
    }
}

// Turns the waiting items into searches in the order they were selected. A second call finds no
// entry and does nothing.
void TfmBatchLinkFromAlmanexComic::MakeSearches(TComicBatchLinkSearchList& list)
{
    const auto it = mPendingItems.find(&list);
    if (it == mPendingItems.end())
        return;
    for (TDataItem* item : it->second)
        list.AddNew()->SetFromUpdateItem(item);
    // IssueCount adds the waiting items to the searches, so leaving the entry would count each
    // issue twice.
    mPendingItems.erase(it);
}

// A series of 40 comics not shown yet gives 0 + 40, after MakeSearches 40 + 0, and after three
// links 37, so the tree's number is right at each stage.
int TfmBatchLinkFromAlmanexComic::IssueCount(const TComicBatchLinkSearchList& list) const
{
    const auto it = mPendingItems.find(&list);
    return list.Count() + (it == mPendingItems.end() ? 0 : int(it->second.size()));
}

int TfmBatchLinkFromAlmanexComic::CurrentIndex() const
{
    for (size_t i = 0; i < mSeriesList.size(); ++i)
        if (mSeriesList[i].get() == mCurrentSearchList)
            return int(i);
    return -1;
}

void TfmBatchLinkFromAlmanexComic::ShowSeries(int index)
{
    // Refreshing the tree sets the current row again and may lead back here for the same series.
    // Returning then keeps that from starting the search anew.
    if (index < 0 || index >= int(mSeriesList.size()) || mSeriesList[size_t(index)].get() == mCurrentSearchList)
        return;
    frmLinkView->BeginUpdate();
    mCurrentSearchList = mSeriesList[size_t(index)].get();
    MakeSearches(*mCurrentSearchList);
    auto source = std::make_unique<TcxComicMatchesDataSource>(mCurrentSearchList, nullptr);
    // The grid must move to the new source first; the assignment on the next line destroys the old
    // one.
    frmLinkView->SetDataSource(source.get());
    mMatchesSource = std::move(source);
    FindMatchesForCurrentList(false);
    frmLinkView->EndUpdate();
}

// Without force a list whose searches have all run is just shown again, so going back to a series
// costs no new search. Force is for a newly chosen series.
void TfmBatchLinkFromAlmanexComic::FindMatchesForCurrentList(bool force)
{
    TComicBatchLinkSearchList* list = mCurrentSearchList;
    if (!list)
        return;
    // The count test is needed because all_of is true for an empty range.
    if (!force && list->Count() > 0 &&
        std::all_of(list->Searches().begin(), list->Searches().end(),
                    [](const TTesselSearch* search) { return search->Searched(); })) {
        frmLinkView->DataChanged();
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SetStatus(Text("IDS_206"), false);
    // A cancelled run still counts as success here: the results so far are sorted and shown, and
    // the status says how many issues were asked. A failed run keeps its order and shows its
    // error.
    if (list->FindMatches()) {
        list->SortByIssue();
        SetStatus(list->Cancelled() ? QStringLiteral("Stopped; %1 of %2 issues were asked.")
                                          .arg(list->ItemsDone())
                                          .arg(list->Count())
                                    : Text("strDone"),
                  false);
    } else {
        // The run of this series stopped; the others are untouched.
        SetStatus(QStringLiteral("The search for \"%1\" stopped: %2").arg(list->mOrigSeriesTitle, list->RunError()),
                  true);
    }
    frmLinkView->DataChanged();
    mSeriesSource->Refresh();
    // The refresh has cleared the tree's current row, so the row of this list is looked up and
    // selected again.
    if (const int index = CurrentIndex(); index >= 0)
        tlSeries->selectionModel()->setCurrentIndex(mSeriesSource->index(index, 0),
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Override cursors stack, so each one set must be taken off; a return added between the two
    // would leave the wait cursor on.
    QApplication::restoreOverrideCursor();
}

void TfmBatchLinkFromAlmanexComic::SetStatus(const QString& text, bool error)
{
    mStatusError = error;
    pnStatus->setStyleSheet(error ? QStringLiteral("color: rgb(200, 0, 0)") : QString());
    pnStatus->setText(text);
}

void TfmBatchLinkFromAlmanexComic::CellClicked(int row, TfrmLinkView::TButton button)
{
    // The choosers and the progress form can let further events in while a click is being handled.
    // The flag drops clicks that arrive then, since they could remove the list in use.
    if (mIgnoreEvents)
        return;
    mIgnoreEvents = true;
    TComicBatchLinkSearchList* list = mCurrentSearchList;
    // Row 0 is the series band, so the last valid row equals Count() and not Count() - 1.
    if (list && row >= 0 && row <= list->Count()) {
        if (row == 0 && button == TfrmLinkView::btTop) {
            AcceptAll();
        } else if (row == 0) {
            frmLinkView->BeginUpdate();
            // A cancelled choice changes nothing, so no new search is run.
            if (ChooseSeries())
                FindMatchesForCurrentList(true);
            frmLinkView->EndUpdate();
        } else if (button == TfrmLinkView::btTop) {
            TTesselSearch* search = list->getSearch(row - 1);
            frmLinkView->BeginUpdate();
            // ChooseIssue replaces the matches of the search, so the best match is asked for again
            // afterwards; the pointer handed in may no longer be valid.
            if (ChooseIssue(search->GetBestMatch(), search) && search->GetBestMatch()) {
                // Link before removing: LinkMatch reads the item, the match and the ID from the
                // search, which is not used once it is off the list.
                LinkMatch(search->GetBestMatch(), search);
                list->Remove(search);
                RefreshAfterLink();
            }
            frmLinkView->EndUpdate();
        }
    }
    mIgnoreEvents = false;
    // Comes after the grid is unlocked and the flag cleared, so the dialog closes in its normal
    // state.
    CloseWhenDone();
}

void TfmBatchLinkFromAlmanexComic::AcceptAll()
{
    TComicBatchLinkSearchList* list = mCurrentSearchList;
    if (!list)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    frmLinkView->BeginUpdate();
    TDataItem* firstItem = nullptr;
    // Runs backwards so that removing a search does not shift those still to be visited. Issues
    // without a match stay in the list.
    for (int i = list->Count() - 1; i >= 0; --i) {
        TTesselSearch* search = list->getSearch(i);
        // Set on each pass, matched or not, so the loop ends with the item at the top of the list.
        // It stands for the group when the local series is updated below.
        firstItem = search->UpdateItem();
        if (TTesselMatch* match = search->GetBestMatch()) {
            LinkMatch(match, search);
            mLastItem = search->UpdateItem();
            list->Remove(search);
        }
    }
    // The local series takes the online series once, when it has none.
    TSection* story = nullptr;
    if (auto* comic = dynamic_cast<TComic*>(firstItem))
        story = comic->MainSection();
    else
        story = dynamic_cast<TSection*>(firstItem);
    // An ID the local series already has is kept, and without a positive online ID nothing is
    // written.
    if (auto* series = story ? dynamic_cast<TComicSeriesLookupItem*>(story->Series()) : nullptr;
        series && series->KvxSeriesID() <= 0 && list->mSeriesMatch->mQZSeriesID > 0) {
        series->SetKvxSeriesID(list->mSeriesMatch->mQZSeriesID);
        const TBatchLinkIsFavourite& favourite = BatchLinkServices().isFavourite;
        const int id = series->KvxSeriesID();
        // A favourite test supplied through the services takes precedence, and the loaded list is
        // asked when there is none. A series that is not a favourite keeps its pull list state.
        if (favourite ? favourite(id) : mFavouritesList && mFavouritesList->GetFavourite(id))
            series->SetOnPullList(true);
    }
    // This may destroy the list, so it has to follow the last use of list above.
    RefreshAfterLink();
    frmLinkView->EndUpdate();
    QApplication::restoreOverrideCursor();
}

// Writes the online ID to the item at once and records the same ID for the caller's update run.
// With no update list, no search or a match that is not an issue, the item is left untouched.
void TfmBatchLinkFromAlmanexComic::LinkMatch(TTesselMatch* match, TTesselSearch* search)
{
    auto* issue = dynamic_cast<TIssueMatch*>(match);
    if (!mUpdateList || !issue || !search)
        return;
    TDataItem* item = search->UpdateItem();
    if (auto* comic = dynamic_cast<TComic*>(item))
        comic->SetQZComicID(issue->mQZComicID);
    else if (auto* section = dynamic_cast<TComicSection*>(item))
        section->SetQZComicID(issue->mQZComicID);
    auto* update = dynamic_cast<TComicIssueUpdate*>(mUpdateList->AddNew());
    if (!update)
        return;
    update->SetUpdateItem(item);
    update->SetQZComicID(issue->mQZComicID);
    // A match whose details were not retrieved is still recorded with its ID, but without success
    // and without XML.
    update->SetSuccess(issue->mRetrieved);
    if (issue->mRetrieved)
        update->SetXML(issue->mXML);
    update->SetID(search->ID());
}

// Call this after searches have been removed from the current list. If some remain, both views are
// refreshed; if none do, the series is dropped and its neighbour is shown.
void TfmBatchLinkFromAlmanexComic::RefreshAfterLink()
{
    if (!mCurrentSearchList)
        return;
    if (mCurrentSearchList->Count() > 0) {
        frmLinkView->DataChanged();
        mSeriesSource->Refresh();
        tlSeries->selectionModel()->setCurrentIndex(mSeriesSource->index(CurrentIndex(), 0),
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return;
    }
    // Taken first, because CurrentIndex finds the list through mCurrentSearchList, which is
    // cleared below.
    const int index = CurrentIndex();
    // Everything that points at the list is let go before the erase destroys it: the grid, then
    // its source, then the current pointer.
    frmLinkView->SetDataSource(nullptr);
    mMatchesSource.reset();
    mCurrentSearchList = nullptr;
    {
        // With its signals blocked, the selection model can't report a row change and start
        // ShowSeries while the list and the tree are being brought back in step.
        const QSignalBlocker blocker(tlSeries->selectionModel());
        mSeriesList.erase(mSeriesList.begin() + index);
        mSeriesSource->Refresh();
    }
    // The next series, which now sits at the same place.
    if (index < int(mSeriesList.size()))
        tlSeries->setCurrentIndex(mSeriesSource->index(index, 0));
    else if (!mSeriesList.empty())
        tlSeries->setCurrentIndex(mSeriesSource->index(int(mSeriesList.size()) - 1, 0));
}

// Lets the user pick an issue and makes it the search's one match. A cancelled pick returns before
// the reset, so the earlier matches survive.
bool TfmBatchLinkFromAlmanexComic::ChooseIssue(TTesselMatch* bestMatch, TTesselSearch* search)
{
    const TBatchLinkChooseIssue& choose = BatchLinkServices().chooseIssue;
    if (!mCurrentSearchList || !choose || !search)
        return false;
    const auto* best = dynamic_cast<TIssueMatch*>(bestMatch);
    const TSeriesMatch& series = *mCurrentSearchList->mSeriesMatch;
    // The online series found by the search comes first; if it has no title or no positive ID, the
    // value the list searches with is used, each checked on its own.
    const QString title = series.mTitle.isEmpty() ? mCurrentSearchList->mSeriesTitle : series.mTitle;
    const int seriesID = series.mQZSeriesID > 0 ? series.mQZSeriesID : mCurrentSearchList->mSeriesId;
    std::unique_ptr<TTesselMatch> picked = choose(this, title, seriesID, best ? best->mIssueNr : kNoIssueNr);
    if (!picked)
        return false;
    search->ResetAndClearMatches();
    if (!search->AddMatch(picked))
        return false;
    // Marks the pick as a finished search, so that showing the series again does not replace it
    // with a new result.
    search->SetSearched(true);
    return true;
}

// Changes what the list will search for and clears the old matches, but runs no search; the caller
// has to follow a true result with a forced FindMatchesForCurrentList.
bool TfmBatchLinkFromAlmanexComic::ChooseSeries()
{
    const TBatchLinkChooseSeries& choose = BatchLinkServices().chooseSeries;
    if (!choose)
        return false;
    std::unique_ptr<TSeriesMatch> series = choose(this);
    if (!series || !mCurrentSearchList)
        return false;
    mCurrentSearchList->ResetAndClearMatches(false);
    mCurrentSearchList->mSeriesTitle = series->mTitle;
    mCurrentSearchList->mSeriesId = series->mQZSeriesID;
    mCurrentSearchList->mPublisherString = series->mPublisher;
    return true;
}

void TfmBatchLinkFromAlmanexComic::CloseWhenDone()
{
    // The lists are also empty before the first show, since showEvent builds them; mShown keeps
    // that state from counting as finished.
    if (mShown && mSeriesList.empty())
        accept();
}
