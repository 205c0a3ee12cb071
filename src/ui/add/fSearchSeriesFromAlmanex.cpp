/*
 * Lets the user find one online series by title and hands back a copy the caller owns. A typed
 * title, or the card selected in the type-ahead popup, starts one worker; its result either closes
 * the dialog at once or fills the list, where a click or the keyboard picks a row. mSearchThread
 * doubles as the busy flag, so a second search cannot start before the first has ended or been
 * aborted. Worker and cover callbacks hold a weak reference to mAlive and do nothing once that is
 * gone.
 */
#include "ui/add/fSearchSeriesFromAlmanex.h"

#include "online/cSearchKVXAlmanexThread.h"
#include "services/DpiUtils.h"
#include "ui/common/cFormPlacement.h"
#include "services/cVellorPrefs.h"
#include "ui/add/AddScreenPictures.h"
#include "ui/add/ComicAddTexts.h"
#include "ui/common/cAppSkins.h"
#include "ui/online/cAddAutoInstantSearch.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {
QPointer<TfmSearchSeriesFromAlmanex> gDialog;

// The grey cover of a series whose picture has not come yet.
QByteArray CoverPlaceholder()
{
    // Left in unscaled pixels, because IconFromBytes does the DPI scaling for this picture just as
    // for the loaded covers.
    QPixmap pixmap(40, 60);
    pixmap.fill(QColor(0x88, 0x88, 0x88));
    return PngBytes(pixmap);
}

// Fits the picture into the 40 x 60 cover box without distorting it: at 100% scaling a 200 x 200
// picture becomes 40 x 40. Bytes that do not decode give a null icon, and the row is then painted
// without a cover.
QIcon IconFromBytes(const QByteArray& bytes)
{
    QPixmap pixmap;
    pixmap.loadFromData(bytes);
    return QIcon(pixmap.scaled(ScaleByDPI(40), ScaleByDPI(60), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Qt reports the main key as Return and the keypad key as Enter, so both have to be tested.
bool IsEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// A result row: the cover at the left without margin, the title in bold
// over the publisher and date lines (the item's text, one per line).
class TSeriesRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        // Skin type 0 is the dark look; ShowResults picks its text colour by the same test.
        const bool dark = TAppSkins::GetSkinType() == 0;
        // The view uses one painter for all its rows, so the pen and font set below must not leak
        // into the next row.
        painter->save();
        painter->fillRect(option.rect, selected ? (dark ? QColor(0x4C, 0x44, 0x2F) : QColor(0xED, 0xE7, 0xDB))
                                                : (dark ? QColor(0x30, 0x30, 0x30) : QColor(0xFF, 0xFF, 0xFF)));
        painter->setPen(dark ? QColor(0x55, 0x55, 0x55) : QColor(0xCC, 0xCC, 0xCC));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        int textLeft = option.rect.left() + ScaleByDPI(3);
        const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
        if (!icon.isNull()) {
            // Centred vertically: in the 64 high rows of ShowResults the 60 high cover leaves 2
            // above and 2 below at 100% scaling.
            const QRect cover(option.rect.left(), option.rect.top() + (option.rect.height() - ScaleByDPI(60)) / 2,
                              ScaleByDPI(40), ScaleByDPI(60));
            icon.paint(painter, cover);
            // QRect::right() is the last pixel inside the cover, hence the extra 1. At 100%
            // scaling a cover starting at 0 ends at 39, and the text begins at 43.
            textLeft = cover.right() + 1 + ScaleByDPI(3);
        }
        const QStringList lines = index.data(Qt::DisplayRole).toString().split(QLatin1Char('\n'));
        // The lower bound keeps the width positive in a very narrow list, for the eliding and the
        // text rectangles alike.
        const int width = std::max(10, option.rect.right() - textLeft - ScaleByDPI(3));
        painter->setPen(dark ? QColor(0xFF, 0xFF, 0xFF) : QColor(0x30, 0x30, 0x30));
        QFont caption = option.font;
        caption.setPointSize(9);
        caption.setBold(true);
        painter->setFont(caption);
        const QFontMetrics metrics(caption);
        const QRect captionRect = TfmSearchSeriesFromAlmanex::lbResultsItemCaptionRect(
            QRect(textLeft, option.rect.top(), width, metrics.height()), caption);
        // Only the title is shortened with dots. value(0) gives an empty string rather than
        // failing when there is no line.
        painter->drawText(captionRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                          metrics.elidedText(lines.value(0), Qt::ElideRight, width));
        painter->setFont(option.font);
        // Clears the caption: with its 9 point font that starts at 3 and is 17 high, so it ends at
        // 20, before these lines start at 22 (all at 100% scaling).
        const int notesTop = option.rect.top() + ScaleByDPI(22);
        painter->drawText(QRect(textLeft, notesTop, width, option.rect.bottom() - notesTop),
                          Qt::AlignLeft | Qt::AlignTop, lines.mid(1).join(QLatin1Char('\n')));
        painter->restore();
    }
};
} // namespace

// Left edge and width are kept, while the height passed in is discarded. A 9 point font at 100%
// scaling gives a height of 17. The font must be sized in points, because pointSizeF() is -1 for
// one sized in pixels.
QRect TfmSearchSeriesFromAlmanex::lbResultsItemCaptionRect(const QRect& rect, const QFont& captionFont)
{
    QRect caption = rect;
    caption.moveTop(rect.top() + ScaleByDPI(3));
    caption.setHeight(ScaleByDPI(qRound(captionFont.pointSizeF()) + 8));
    return caption;
}

TfmSearchSeriesFromAlmanex::TfmSearchSeriesFromAlmanex(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("fmSearchSeriesFromAlmanex"));
    setWindowTitle(ComicAddText("strSearchSeries"));
    setMinimumSize(400, 500);
    resize(400, 500);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    cbSearch = new QLineEdit(this);
    cbSearch->setObjectName(QStringLiteral("cbSearch"));
    cbSearch->setPlaceholderText(ComicAddText("strEnterSeriesTitle"));
    btSearch = new QPushButton(ComicAddText("strSearchSeriesButton"), this);
    btSearch->setObjectName(QStringLiteral("btSearch"));
    top->addWidget(cbSearch, 1);
    top->addWidget(btSearch);
    layout->addLayout(top);
    laContent = new QLabel(ComicAddText("strSearch"), this);
    laContent->setAlignment(Qt::AlignCenter);
    layout->addWidget(laContent, 1);
    lbResults = new QListWidget(this);
    lbResults->setObjectName(QStringLiteral("lbResults"));
    lbResults->setIconSize(QSize(ScaleByDPI(40), ScaleByDPI(60)));
    lbResults->setItemDelegate(new TSeriesRowDelegate(lbResults));
    // The hint label and the list share the same place in the layout; the list stays hidden until
    // ShowResults swaps the two.
    lbResults->hide();
    layout->addWidget(lbResults, 1);
    pnInstantSearchPopup = new QWidget(this);
    pnInstantSearchPopup->hide();
    mThumbPlaceHolder = CoverPlaceholder();

    connect(btSearch, &QPushButton::clicked, this, [this] { StartSeriesSearch(); });
    cbSearch->installEventFilter(this);
    lbResults->installEventFilter(this);
    connect(lbResults, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { ChooseRow(lbResults->row(item)); });

    mInstantSearch = CreateComicAddInstantSearch(cbSearch, this);
    mInstantSearch->OnViewRecordSelected = [this] { StartSeriesSearch(); };
    // click() does nothing on a disabled button, and the button is disabled while a search runs,
    // so an Enter arriving here during a search has no effect.
    mInstantSearch->OnEditorKeyUp = [this](QKeyEvent* event) {
        if (IsEnter(event->key()))
            btSearch->click();
    };
}

TfmSearchSeriesFromAlmanex::~TfmSearchSeriesFromAlmanex()
{
    *mAlive = false;
    // A late result must not reach a dialog that is gone.
    if (mSearchThread)
        mSearchThread->Abort({}, false);
    mSearchThread = nullptr;
    // Covers may still be loading for the listed matches; their loaders are stopped before the
    // matches are deleted with mSeriesSearch.
    if (mSeriesSearch)
        for (TTesselMatch* match : mSeriesSearch->Matches())
            match->AbortImageThread();
    if (mInstantSearch)
        mInstantSearch->TerminateInstantSearch();
    // Released while the edit it was created for still exists: child widgets are deleted later, in
    // the base class destructor.
    mInstantSearch.reset();
}

std::function<void(TfmSearchSeriesFromAlmanex&)>& TfmSearchSeriesFromAlmanex::OnOpened()
{
    // One hook for all dialogs, returned by reference so that a caller installs it by assignment.
    // OpenForm skips it while it is empty.
    static std::function<void(TfmSearchSeriesFromAlmanex&)> hook;
    return hook;
}

bool TfmSearchSeriesFromAlmanex::OpenForm(QWidget* owner, std::unique_ptr<TSeriesMatch>& seriesMatch)
{
    auto dialog = std::make_unique<TfmSearchSeriesFromAlmanex>(owner);
    gDialog = dialog.get();
    if (const auto& hook = OnOpened())
        hook(*dialog);
    const int result = dialog->exec();
    // Must be taken before the dialog is destroyed at the end of this function. After a cancel it
    // is null, which also replaces whatever the caller passed in.
    seriesMatch = dialog->TakeSeriesMatch();
    // Acceptance alone is not enough: ChooseResult also accepts when the copy turns out not to be
    // a TSeriesMatch and nothing was stored.
    return result == QDialog::Accepted && seriesMatch != nullptr;
}

std::unique_ptr<TSeriesMatch> ChooseOnlineSeries(QWidget* owner)
{
    std::unique_ptr<TSeriesMatch> match;
    TfmSearchSeriesFromAlmanex::OpenForm(owner, match);
    return match;
}

void TfmSearchSeriesFromAlmanex::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (Prefs)
        TFormPlacement::RestorePlacement(this, Prefs->RegistryRoot() + QLatin1Char('/') + objectName());
    cbSearch->setFocus();
}

// Accepting and rejecting both end here, so the placement is saved and a running search is stopped
// whichever way the dialog closes.
void TfmSearchSeriesFromAlmanex::done(int result)
{
    if (Prefs)
        TFormPlacement::SavePlacement(this, Prefs->RegistryRoot() + QLatin1Char('/') + objectName());
    if (mSearchThread) {
        mSearchThread->Abort({}, false);
        mSearchThread = nullptr;
    }
    QDialog::done(result);
}

bool TfmSearchSeriesFromAlmanex::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (watched == lbResults)
            lbResultsKeyUp(key);
    } else if (event->type() == QEvent::KeyPress && watched == lbResults) {
        // The list moves on the key's release.
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Swallowed so that the list's own navigation does not move on the press as well, which
        // would make two steps per key stroke.
        if (key == Qt::Key_Up || key == Qt::Key_Down)
            return true;
    } else if (event->type() == QEvent::KeyPress && watched == cbSearch) {
        // While the popup is open, Enter is left to the type-ahead, where it can mean the selected
        // card instead of the typed text.
        if (IsEnter(static_cast<QKeyEvent*>(event)->key()) && !(mInstantSearch && mInstantSearch->PopupVisible())) {
            StartSeriesSearch();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfmSearchSeriesFromAlmanex::StartSeriesSearch()
{
    if (cbSearch->text().isEmpty() || mSearchThread)
        return;
    TComicSeriesSearch search({});
    TTesselInstantSearchMatch* card = mInstantSearch && mInstantSearch->PopupVisible()
        ? mInstantSearch->getSelectedMatch()
        : nullptr;
    // The search carries either the card's id or the typed title, never both. An id that is not a
    // number becomes 0.
    if (card) {
        bool number = false;
        const int id = card->QZID().toInt(&number);
        search.mQZSeriesID = number ? id : 0;
    } else {
        search.mSeriesTitle = cbSearch->text();
    }
    // The type-ahead stays inactive during the search, so no popup opens over the results;
    // ShowResults activates it again.
    if (mInstantSearch) {
        mInstantSearch->HideInstantSearchPopup(false);
        mInstantSearch->Activate(false);
    }
    btSearch->setEnabled(false);
    std::weak_ptr<bool> alive = mAlive;
    mSearchThread = TSearchKVXAlmanexThread::Start(
        search,
        [this, alive](std::unique_ptr<TTesselSearch> copy) {
            if (!alive.expired())
                SeriesSearchFinished(std::move(copy));
        },
        [this, alive](TSearchKVXAlmanexThread* thread) {
            // The comparison matters: after an abort mSearchThread is null or may already point to
            // a newer worker, which the end of an older one must not clear.
            if (!alive.expired() && mSearchThread == thread)
                mSearchThread = nullptr;
        },
        {});
}

void TfmSearchSeriesFromAlmanex::SeriesSearchFinished(std::unique_ptr<TTesselSearch> copy)
{
    mSearchThread = nullptr;
    // The old matches are about to be deleted, and their covers were meant for row numbers of the
    // old list.
    if (mSeriesSearch)
        for (TTesselMatch* match : mSeriesSearch->Matches())
            match->AbortImageThread();
    // Ownership moves only if the cast succeeds. Otherwise copy deletes the object itself,
    // mSeriesSearch becomes null and the list shows just the not-found row.
    auto* typed = dynamic_cast<TComicSeriesSearch*>(copy.get());
    if (typed)
        copy.release();
    mSeriesSearch.reset(typed);
    btSearch->setEnabled(true);
    // A card chosen in the popup names one series: it is the answer.
    if (mSeriesSearch && mSeriesSearch->mQZSeriesID > 0 && mSeriesSearch->GetMatchCount() == 1) {
        ChooseResult(dynamic_cast<TSeriesMatch*>(mSeriesSearch->getMatch(0)));
        return;
    }
    ShowResults();
    lbResults->setFocus();
}

void TfmSearchSeriesFromAlmanex::ShowResults()
{
    lbResults->setUpdatesEnabled(false);
    lbResults->clear();
    const QColor text = TAppSkins::GetSkinType() == 0 ? QColor(0xFF, 0xFF, 0xFF) : QColor(0x30, 0x30, 0x30);
    // Decoded once: every row starts with the same picture.
    const QIcon placeholder = IconFromBytes(mThumbPlaceHolder);
    int index = 0;
    if (mSeriesSearch)
        for (TTesselMatch* match : mSeriesSearch->Matches()) {
            auto* series = dynamic_cast<TSeriesMatch*>(match);
            if (!series)
                continue;
            series->mListIndex = index++;
            auto* row = new QListWidgetItem(lbResults);
            row->setText(series->mTitle + QLatin1Char('\n') + series->mPublisher + QLatin1Char('\n')
                         + series->mDatePeriod);
            // ChooseRow reads this number back to find the match; -1 marks the row without one.
            row->setData(Qt::UserRole, series->mListIndex);
            row->setForeground(text);
            row->setSizeHint(QSize(0, ScaleByDPI(64)));
            row->setIcon(placeholder);
            // The callback keeps the row number and not the item, because clear() deletes the
            // items while a cover may still be on its way.
            const int rowIndex = lbResults->row(row);
            std::weak_ptr<bool> alive = mAlive;
            series->LoadImageFromThread([this, alive, rowIndex](const QByteArray& bytes, int) {
                if (!alive.expired())
                    ResultCoverLoaded(bytes, rowIndex);
            });
        }
    // A search without a series id gets this row even below real hits, so the user can still take
    // the typed title.
    if (!mSeriesSearch || mSeriesSearch->mQZSeriesID <= 0) {
        auto* row = new QListWidgetItem(lbResults);
        row->setText(ComicAddText("strNotFound") + QLatin1Char('\n') + cbSearch->text());
        row->setData(Qt::UserRole, -1);
        row->setForeground(text);
        row->setSizeHint(QSize(0, ScaleByDPI(64)));
    }
    laContent->hide();
    lbResults->show();
    lbResults->setUpdatesEnabled(true);
    if (mInstantSearch)
        mInstantSearch->Activate(true);
    if (lbResults->count() > 0)
        lbResults->scrollToItem(lbResults->item(0));
}

// A row number out of range or empty bytes change nothing, and the row keeps its placeholder.
void TfmSearchSeriesFromAlmanex::ResultCoverLoaded(const QByteArray& bytes, int row)
{
    if (row < 0 || row >= lbResults->count() || bytes.isEmpty())
        return;
    lbResults->item(row)->setIcon(IconFromBytes(bytes));
}

void TfmSearchSeriesFromAlmanex::ChooseRow(int row)
{
    QListWidgetItem* item = lbResults->item(row);
    if (!item)
        return;
    // The not-found row carries -1, which leaves match null and makes ChooseResult build a series
    // from the typed title.
    const int index = item->data(Qt::UserRole).toInt();
    const TSeriesMatch* match = nullptr;
    if (index >= 0 && mSeriesSearch && index < mSeriesSearch->GetMatchCount())
        match = dynamic_cast<const TSeriesMatch*>(mSeriesSearch->getMatch(index));
    ChooseResult(match);
}

void TfmSearchSeriesFromAlmanex::ChooseResult(const TSeriesMatch* match)
{
    if (match) {
        // The search owns the match and goes with the dialog, so the caller gets a copy that
        // outlives both.
        std::unique_ptr<TTesselObject> copy = match->Copy(false);
        if (auto* typed = dynamic_cast<TSeriesMatch*>(copy.get())) {
            copy.release();
            mSeriesMatch.reset(typed);
        }
    } else {
        // The typed title as a series the online database lacks.
        mSeriesMatch = std::make_unique<TSeriesMatch>(TLogCallback{});
        mSeriesMatch->mTitle = cbSearch->text();
        mSeriesMatch->mQZSeriesID = 0;
    }
    accept();
}

// With three rows, Up goes from row 2 to 1 and stays on 0, and Down stays on 2. With no current
// row, Up selects the first row and Down the last.
void TfmSearchSeriesFromAlmanex::lbResultsKeyUp(int key)
{
    const int count = lbResults->count();
    const int current = lbResults->currentRow();
    if (IsEnter(key)) {
        if (current >= 0)
            ChooseRow(current);
    } else if (key == Qt::Key_Up) {
        lbResults->setCurrentRow(count >= 2 && current > 0 ? current - 1 : 0);
    } else if (key == Qt::Key_Down) {
        lbResults->setCurrentRow(current < 0 || current + 1 >= count ? count - 1 : current + 1);
    }
}
