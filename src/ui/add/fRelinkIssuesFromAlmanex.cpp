// The relink-variant dialog.
#include "ui/add/fRelinkIssuesFromAlmanex.h"

#include "comic/cComic.h"
#include "online/cComicSearchLink.h"
#include "online/cSearchKVXAlmanexThread.h"
#include "platform/http/HttpClient.h"
#include "services/Capitals.h"
#include "services/DpiUtils.h"
#include "services/FileUtils.h"
#include "services/ImageUtils.h"
#include "services/cVellorPrefs.h"
#include "storage/cSection.h"
#include "storage/cBookLookups.h"
#include "ui/common/cFormPlacement.h"

#include <QApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QThread>
#include <QVBoxLayout>

namespace {

// The %s is filled in by QString::replace: with nothing while no row has been selected, later with
// the row's issue number, so that "12B" reads "Relink to Variant: 12B".
const QString kRelinkVariants = QStringLiteral("Relink to Variant: %s");
// The delegate's NotesRole already takes Qt::UserRole + 1, so the match pointer has to use another
// number; with the same one each would overwrite the other in the row.
constexpr int kMatchRole = Qt::UserRole + 2;

// Bytes that Qt cannot decode give a null pixmap, which the row's paint skips, so the caption and
// notes still appear.
QPixmap PixmapOf(const QByteArray& data)
{
    QPixmap pixmap;
    pixmap.loadFromData(data);
    return pixmap;
}

} // namespace

// --- TVariantRowDelegate ---

void TVariantRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The view hands the same painter to one row after another, so the pen and font set here must
    // be undone by the restore at the end.
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    painter->fillRect(option.rect, selected ? QColor(219, 231, 237) : option.palette.base().color());
    const int pictureWidth = ScaleByDPI(80);
    const int pictureHeight = ScaleByDPI(120);
    const QRect picture(option.rect.left(), option.rect.top() + 1, pictureWidth, pictureHeight);
    const QPixmap pixmap = index.data(Qt::DecorationRole).value<QPixmap>();
    if (!pixmap.isNull())
        painter->drawPixmap(picture, pixmap.scaled(picture.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    painter->setPen(QColor(48, 48, 48));
    QFont caption = option.font;
    caption.setPointSize(11);
    caption.setBold(true);
    painter->setFont(caption);
    const int left = picture.right() + ScaleByDPI(6);
    const QRect captionRect(left, option.rect.top() + ScaleByDPI(6), option.rect.right() - left, ScaleByDPI(16));
    painter->drawText(captionRect, Qt::AlignLeft | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
    QFont notes = option.font;
    notes.setPointSize(9);
    painter->setFont(notes);
    // The notes begin where the caption ends: 6 down plus 16 high makes 22. Change one of these
    // and the others must follow.
    const QRect notesRect(left, option.rect.top() + ScaleByDPI(22), option.rect.right() - left,
                          option.rect.height() - ScaleByDPI(22));
    // drawText writes plain text, so the break tag that FillVariantList puts between date and
    // edition has to become a newline here.
    painter->drawText(notesRect, Qt::AlignLeft | Qt::AlignTop,
                      index.data(NotesRole).toString().replace(QStringLiteral("<br/>"), QStringLiteral("\n")));
    painter->restore();
}

QSize TVariantRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // The 120 of the picture plus one pixel above and one below, before scaling; it must grow
    // along with the picture height in paint.
    return {option.rect.width(), ScaleByDPI(122)};
}

// --- TfmRelinkIssuesFromAlmanex ---

bool TfmRelinkIssuesFromAlmanex::OpenForm(QWidget* owner, TComic* comic)
{
    // The comic is held as a plain pointer and must outlive the dialog. exec returns only once
    // done has run, through ApplyVariant's accept or a rejection.
    TfmRelinkIssuesFromAlmanex dialog(owner, comic);
    return dialog.exec() == QDialog::Accepted;
}

TfmRelinkIssuesFromAlmanex::TfmRelinkIssuesFromAlmanex(QWidget* owner, TComic* comic)
    : QDialog(owner), mComic(comic)
{
    setObjectName(QStringLiteral("fmRelinkIssuesFromAlmanex"));
    setWindowTitle(QStringLiteral("Relink Almanex variant"));
    setMinimumSize(360, 460);
    // Kept as bytes and decoded for each new row, which shows it until its own cover has arrived.
    mThumbPlaceHolder = getImageDataString(GetExeFolder() + QStringLiteral("/Assets/AddFromAlmanex/ic_coverplaceholder.png"));

    auto* layout = new QVBoxLayout(this);
    laHint = new QLabel(QStringLiteral("Choose your variant:"), this);
    layout->addWidget(laHint);
    pnContent = new QStackedWidget(this);
    // Page 0 of the stack is this message and page 1 the list. FillVariantList and ListVisible use
    // those numbers, so the order of the two addWidget calls matters.
    auto* none = new QLabel(QStringLiteral("No other variants found"), pnContent);
    none->setAlignment(Qt::AlignCenter);
    pnContent->addWidget(none);
    lbResults = new QListView(pnContent);
    lbResults->setObjectName(QStringLiteral("lbResults"));
    mModel = new QStandardItemModel(lbResults);
    lbResults->setModel(mModel);
    // A view does not take ownership of its delegate; the parent given here is what frees it.
    lbResults->setItemDelegate(new TVariantRowDelegate(lbResults));
    lbResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lbResults->setSelectionMode(QAbstractItemView::SingleSelection);
    lbResults->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The filter lets the dialog see the arrow and Return keys before the list acts on them.
    lbResults->installEventFilter(this);
    pnContent->addWidget(lbResults);
    layout->addWidget(pnContent, 1);
    laStatus = new QLabel(this);
    laStatus->setWordWrap(true);
    laStatus->setStyleSheet(QStringLiteral("color: rgb(200, 0, 0)"));
    layout->addWidget(laStatus);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    btSearch = new QPushButton(QString(kRelinkVariants).replace(QLatin1String("%s"), QString()), this);
    btSearch->setEnabled(false);
    bottom->addWidget(btSearch);
    layout->addLayout(bottom);
    connect(btSearch, &QPushButton::clicked, this, &TfmRelinkIssuesFromAlmanex::ApplyVariant);
    // These connections have to follow setModel, because that call gives the view a new selection
    // model.
    connect(lbResults->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { UpdateRelinkButton(); });
    connect(lbResults->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { UpdateRelinkButton(); });
}

TfmRelinkIssuesFromAlmanex::~TfmRelinkIssuesFromAlmanex()
{
    // A running search is cut loose: it frees itself and delivers nothing.
    if (mSearchThread)
        mSearchThread->Abort({}, false);
    // The cover callbacks write into this dialog's model, so the image threads are called off
    // while the model and the matches can still be reached.
    if (mSearch)
        for (TTesselMatch* match : mSearch->Matches())
            match->AbortImageThread();
    // Override cursors form a stack for the whole application. Closing before the reply came must
    // take ours off, or the wait cursor would stay on every window.
    if (mCursorBusy)
        QApplication::restoreOverrideCursor();
}

void TfmRelinkIssuesFromAlmanex::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (Prefs)
        TFormPlacement::RestorePlacement(this, Prefs->RegistryRoot() + QLatin1Char('/') + objectName());
    // Show events can repeat. A finished or running search is kept, while a show after a search
    // that left no result starts it again.
    if (!mSearch && !mSearchThread)
        StartVariantSearch();
}

void TfmRelinkIssuesFromAlmanex::done(int result)
{
    // Accepting and rejecting both end in done, so one call saves the placement for either, under
    // the key that showEvent reads.
    if (Prefs)
        TFormPlacement::SavePlacement(this, Prefs->RegistryRoot() + QLatin1Char('/') + objectName());
    QDialog::done(result);
}

void TfmRelinkIssuesFromAlmanex::StartVariantSearch()
{
    if (!mComic || mSearchThread)
        return;
    if (!mCursorBusy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        mCursorBusy = true;
    }
    TComicIssueLink search(nullptr);
    // The comic's ids and issue number say which variants to ask for. The id is also what marks
    // the current variant in the reply.
    search.mQZComicID = mComic->QZComicID();
    search.mQZSeriesID = mComic->QZSeriesID();
    search.mIssueNr = mComic->IssueNr();
    if (TSection* story = mComic->MainSection(); story && story->Series())
        search.mSeriesTitle = story->Series()->DisplayName();
    mSearchThread = TSearchKVXAlmanexThread::Start(
        search, [this](std::unique_ptr<TTesselSearch> result) { VariantSearchFinished(std::move(result)); },
        [this](TSearchKVXAlmanexThread* thread) {
            // Compared first, so that the late end of an earlier thread cannot clear the pointer
            // to a newer one.
            if (mSearchThread == thread)
                mSearchThread = nullptr;
        },
        {});
}

void TfmRelinkIssuesFromAlmanex::VariantSearchFinished(std::unique_ptr<TTesselSearch> search)
{
    // The thread ends after handing its result over: its end must not reach
    // a dialog that may be gone by then.
    if (mSearchThread)
        mSearchThread->Abort({}, false);
    mSearchThread = nullptr;
    mSearch.reset(dynamic_cast<TComicIssueLink*>(search.release()));
    FillVariantList();
    // A visible list means that mSearch is set, since rows are made only from its matches; the
    // loop can therefore read its id without a test.
    if (ListVisible()) {
        int current = 0;
        // This runs after FillVariantList has selected by issue extension, and replaces that
        // choice: the row with the linked id wins, and without such a row the first one is
        // selected.
        for (int row = 0; row < mModel->rowCount(); ++row)
            if (MatchOfRow(row) && MatchOfRow(row)->mQZComicID == mSearch->mQZComicID) {
                current = row;
                break;
            }
        SelectRow(current);
        lbResults->setFocus();
    } else if (mSearch && !mSearch->LastError().isEmpty()) {
        laStatus->setText(mSearch->LastError());
    }
    if (mCursorBusy) {
        QApplication::restoreOverrideCursor();
        mCursorBusy = false;
    }
}

void TfmRelinkIssuesFromAlmanex::FillVariantList()
{
    mModel->clear();
    int remembered = -1;
    if (mSearch) {
        for (int i = 0; i < mSearch->GetMatchCount(); ++i) {
            auto* match = dynamic_cast<TIssueMatch*>(mSearch->getMatch(i));
            if (!match)
                continue;
            match->mListIndex = i;
            auto* row = new QStandardItem(match->GetIssueNrStr());
            // The row holds a bare pointer into mSearch. Replacing mSearch must be followed by
            // rebuilding the rows, as VariantSearchFinished does.
            row->setData(QVariant::fromValue(static_cast<void*>(match)), kMatchRole);
            row->setData(QStringLiteral("%1<br/>%2")
                             .arg(TCapitals::Capitalize(match->mIssueDate, cpFirstLetterOnly), match->mEdition),
                         TVariantRowDelegate::NotesRole);
            row->setData(PixmapOf(mThumbPlaceHolder), Qt::DecorationRole);
            mModel->appendRow(row);
            // Later rows overwrite earlier ones, so of several variants with the comic's extension
            // the last is remembered.
            if (mComic && match->mIssueExt == mComic->IssueExt())
                remembered = mModel->rowCount() - 1;
            // The cover arrives on the graphical thread by the match's index.
            match->LoadImageFromThread([this](const QByteArray& bytes, int listIndex) {
                // An index outside the rows is ignored, and empty bytes from a failed load leave
                // the placeholder standing.
                if (listIndex >= 0 && listIndex < mModel->rowCount() && !bytes.isEmpty())
                    mModel->item(listIndex)->setData(PixmapOf(bytes), Qt::DecorationRole);
            });
        }
    }
    pnContent->setCurrentIndex(mModel->rowCount() > 0 ? 1 : 0);
    if (remembered >= 0) {
        SelectRow(remembered);
        lbResults->scrollTo(mModel->index(remembered, 0));
    }
}

bool TfmRelinkIssuesFromAlmanex::ListVisible() const
{
    return pnContent->currentIndex() == 1;
}

TIssueMatch* TfmRelinkIssuesFromAlmanex::MatchOfRow(int row) const
{
    // Callers may pass SelectedRow straight in: its -1 for no selection comes back as null.
    if (row < 0 || row >= mModel->rowCount())
        return nullptr;
    // The pointer was stored as a TIssueMatch turned into void, so it must be cast back to exactly
    // that type; a cast to a base class could give a wrong address.
    return static_cast<TIssueMatch*>(mModel->item(row)->data(kMatchRole).value<void*>());
}

int TfmRelinkIssuesFromAlmanex::SelectedRow() const
{
    const QModelIndexList rows = lbResults->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

void TfmRelinkIssuesFromAlmanex::SelectRow(int row)
{
    // Out-of-range rows are dropped here, which is why HandleListKey may compute row 0 or -1 for
    // an empty list.
    if (row < 0 || row >= mModel->rowCount())
        return;
    lbResults->selectionModel()->setCurrentIndex(mModel->index(row, 0), QItemSelectionModel::ClearAndSelect);
    lbResults->scrollTo(mModel->index(row, 0));
    // Selecting the row that is already selected emits no signal, so the button is brought up to
    // date directly.
    UpdateRelinkButton();
}

void TfmRelinkIssuesFromAlmanex::UpdateRelinkButton()
{
    const TIssueMatch* match = MatchOfRow(SelectedRow());
    if (!match || !mSearch) {
        btSearch->setEnabled(false);
        return;
    }
    btSearch->setText(QString(kRelinkVariants).replace(QLatin1String("%s"), match->GetIssueNrStr()));
    // The variant the comic is linked to already cannot be chosen, so the button is enabled only
    // for another id.
    btSearch->setEnabled(match->mQZComicID != mSearch->mQZComicID);
}

bool TfmRelinkIssuesFromAlmanex::eventFilter(QObject* watched, QEvent* event)
{
    // Both press and release of these four keys are swallowed. A press that got through would move
    // the list as well, or let Return reach the dialog's default button.
    if (watched == lbResults && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The list moves on key-up, by its own rule.
            if (event->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(event)->isAutoRepeat())
                HandleListKey(key);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfmRelinkIssuesFromAlmanex::HandleListKey(int key)
{
    const int count = mModel->rowCount();
    const int selected = SelectedRow();
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        ApplyVariant();
        break;
    case Qt::Key_Up:
        // Stops at the top: from row 3 to row 2, from row 0 or no selection to row 0.
        SelectRow(count < 2 || selected < 1 ? 0 : selected - 1);
        break;
    case Qt::Key_Down:
        // With five rows, no selection goes to row 4, row 2 goes to 3, and row 4 stays.
        SelectRow(selected < 0 ? count - 1 : std::min(selected + 1, count - 1));
        break;
    default:
        break;
    }
}

void TfmRelinkIssuesFromAlmanex::RetrieveOffThread(TIssueMatch* match)
{
    // The client lives only for this call. It must outlast the worker, and the search has to let
    // go of it before the function returns.
    auto client = std::make_unique<THttpClient>();
    client->SetContentType(QStringLiteral("application/x-www-form-urlencoded"));
    TComicIssueLink* search = mSearch.get();
    search->SetHttp(client.get());
    QEventLoop loop;
    std::unique_ptr<QThread> worker(QThread::create([search, match] {
        search->RetrieveMatch(match, true, false, false, false);
    }));
    // The loop belongs to this thread, so the quit is queued and still arrives if the worker ends
    // before exec begins. Connecting after start could miss it.
    connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    // The worker uses the match and the search while this loop runs. With the dialog disabled, no
    // second relink can start on them.
    setEnabled(false);
    worker->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The finished signal comes shortly before the thread has really ended, and a QThread must not
    // be destroyed while it runs.
    worker->wait();
    setEnabled(true);
    search->SetHttp(nullptr);
}

void TfmRelinkIssuesFromAlmanex::ApplyVariant()
{
    TIssueMatch* match = MatchOfRow(SelectedRow());
    if (!match || !mSearch || !mComic)
        return;
    laStatus->clear();
    RetrieveOffThread(match);
    // The comic is rewritten only from a retrieved detail: when the fetch failed, the left side
    // already decides and UpdateItemFromMatch is not called.
    if (!match->mRetrieved || !UpdateItemFromMatch(*match, *mComic)) {
        // Nothing changed: say why and let the user try again or close.
        const QString reason = mSearch->LastError().isEmpty() ? match->LastError() : mSearch->LastError();
        // A reason such as "timeout" ends the sentence as ": timeout"; without one it ends in a
        // full stop.
        laStatus->setText(QStringLiteral("The details of this variant could not be fetched%1")
                              .arg(reason.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + reason));
        return;
    }
    // Marked before accept, because accept makes OpenForm return true, which promises a modified
    // comic.
    mComic->Modify();
    accept();
}
