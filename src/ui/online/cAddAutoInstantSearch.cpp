#include "ui/online/cAddAutoInstantSearch.h"

#include "online/cComicInstantSearch.h"
#include "online/cInstantSearchThread.h"
#include "services/DpiUtils.h"
#include "services/ImageUtils.h"
#include "services/Logger.h"
#include "ui/common/cAppSkins.h"

#include <QGuiApplication>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QtMath>
#include <algorithm>

namespace {

void Trace(const QString& text)
{
    LogMessage(text, false, kLogTrace, CurrentLogLevel());
}

} // namespace

// --- The cards ---

TcxInstantSearchDataSource::TcxInstantSearchDataSource(TTesselInstantSearch* request, QObject* noticeTarget)
    : mNoticeTarget(noticeTarget)
{
    AssignMatches(request);
}

TcxInstantSearchDataSource::~TcxInstantSearchDataSource()
{
    // Freeing waits for the cover downloads still running.
    const bool busy = qGuiApp != nullptr;
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    mMatches.clear();
    for (const auto& match : mGarbageCan)
        Trace(QStringLiteral("TcxInstantSearchDataSource-take out the trash: free %1").arg(match->Description()));
    mGarbageCan.clear();
    if (busy)
        QGuiApplication::restoreOverrideCursor();
}

void TcxInstantSearchDataSource::AssignMatches(TTesselInstantSearch* request)
{
    ClearResults(true);
    if (!request)
        return;
    TakeOutTheTrash();
    BeginChange();
    mSearchString = request->SearchString();
    for (int i = 0; i < request->GetResultCount(); ++i) {
        const TTesselInstantSearchMatch* result = request->getResult(i);
        Trace(QStringLiteral("TcxInstantSearchDataSource: assign matches - copy match %1").arg(result->Description()));
        std::unique_ptr<TTesselInstantSearchMatch> copy = result->Copy();
        copy->SetNoticeTarget(mNoticeTarget);
        Trace(QStringLiteral("TcxInstantSearchDataSource: assign matches - loadimages %1").arg(result->Description()));
        copy->LoadImages();
        Trace(QStringLiteral("TcxInstantSearchDataSource: assign matches - add %1").arg(result->Description()));
        mMatches.push_back(copy.get());
        mGarbageCan.push_back(std::move(copy));
    }
    EndChange();
}

void TcxInstantSearchDataSource::ClearResults(bool /*refresh*/)
{
    if (mMatches.empty())
        return;
    Trace(QStringLiteral("TcxInstantSearchDataSource: clearmatches %1").arg(mMatches.size()));
    BeginChange();
    for (TTesselInstantSearchMatch* match : mMatches)
        match->ClearImageData();
    mMatches.clear();
    EndChange();
}

void TcxInstantSearchDataSource::TakeOutTheTrash()
{
    // A copy whose download ended is freed at once; freeing one that still
    // loads would wait for its transfer, and typing must never wait.
    std::erase_if(mGarbageCan, [this](const std::unique_ptr<TTesselInstantSearchMatch>& match) {
        return !match->CoverLoading() && std::find(mMatches.begin(), mMatches.end(), match.get()) == mMatches.end();
    });
}

QString TcxInstantSearchDataSource::getSearchStringForIdx(int index) const
{
    const TTesselInstantSearchMatch* match = Match(index);
    return match ? match->SearchString() : QString();
}

QVariant TcxInstantSearchDataSource::RecordValue(int record, int tag) const
{
    const TTesselInstantSearchMatch* match = Match(record);
    if (!match || tag == InstantSearchTag::kCount)
        return QVariant();
    return match->GetValue(tag);
}

TTesselInstantSearchMatch* TcxInstantSearchDataSource::Match(int record) const
{
    if (record < 0 || record >= RecordCount())
        return nullptr;
    return mMatches[static_cast<size_t>(record)];
}

// --- The controller ---

TAddAutoInstantSearch::TAddAutoInstantSearch(QLineEdit* editor, QWidget* popupParent,
                                             TInstantSearchCreateMethod createFunction, const QString& url)
    : TInstantSearchBase(editor, popupParent, TInstantSearchView::CoverCards, kItemHeight, kLabelHeight)
    , mCreateFunction(std::move(createFunction))
    , mUrl(url)
{
    if (GetCurrentDPI() > 96 && Popup())
        Popup()->resize(Popup()->width() + qRound(qSqrt(ScaleByDPI(8))), Popup()->height());
}

TAddAutoInstantSearch::~TAddAutoInstantSearch()
{
    TAddAutoInstantSearch::Abort();
}

TcxInstantSearchDataSource* TAddAutoInstantSearch::Source() const
{
    return static_cast<TcxInstantSearchDataSource*>(DataSource());
}

void TAddAutoInstantSearch::TerminateInstantSearch()
{
    // The running request is of an older text: it is stopped, not awaited,
    // and its reply never comes.
    if (mInstantSearchThread)
        mInstantSearchThread->Abort();
    mInstantSearchThread = nullptr;
    mCurrentID = -1;
}

void TAddAutoInstantSearch::Abort()
{
    TerminateInstantSearch();
}

void TAddAutoInstantSearch::StartInstantSearch(const QString& text)
{
    if (!mCreateFunction)
        return;
    std::unique_ptr<TTesselInstantSearch> request = mCreateFunction();
    if (!request)
        return;
    QString additional;
    if (OnPrepareQueryString)
        OnPrepareQueryString(this, additional);
    const int id = request->InternalID();
    QPointer<TAddAutoInstantSearch> self(this);
    mCurrentID = id;
    mInstantSearchThread = new TInstantSearchThread(
        text, additional,
        [self, id](TTesselInstantSearch* reply) {
            if (self)
                self->ProcessInstantSearch(reply, id);
        },
        std::move(request), mUrl);
    LogMessage(QStringLiteral("[%1] ====>START instantsearch: %2").arg(id).arg(text), false, kLogTrace,
               CurrentLogLevel());
}

void TAddAutoInstantSearch::ProcessInstantSearch(TTesselInstantSearch* request, int threadID)
{
    if (!request) {
        // A thread ended: forget it when it is the current one.
        if (threadID == mCurrentID) {
            mInstantSearchThread = nullptr;
            mCurrentID = -1;
        }
        return;
    }
    if (!Active())
        return;
    const int id = request->InternalID();
    const int count = request->GetResultCount();
    LogMessage(QStringLiteral("[%1] ProcessInstantSearch: internal %1 <--> thread %2").arg(id).arg(mCurrentID), false,
               kLogTrace, CurrentLogLevel());
    const QString text = Editor() ? Editor()->text() : QString();
    // Only the newest request's reply, for the text still in the box.
    if (id != mCurrentID || text.isEmpty() || request->SearchString() != text)
        return;
    if (count <= 0) {
        if (Source())
            Source()->ClearResults(true);
        HideInstantSearchPopup(false);
        return;
    }
    ClearFocusedRecord();
    if (Source())
        Source()->AssignMatches(request);
    else
        SetDataSource(std::make_unique<TcxInstantSearchDataSource>(request, this));

    QLineEdit* editor = Editor();
    QWidget* parent = PopupParent();
    if (!editor || !parent)
        return;
    const QPoint corner = parent->mapFromGlobal(editor->mapToGlobal(QPoint(0, 0)));
    int height = ScaleByDPI(count * ItemHeight()) + ScaleByDPI(LabelHeight());
    if (GetCurrentDPI() > 96)
        height += qRound(qSqrt(ScaleByDPI(140)));
    const int width = PopupWidthSetting() > 0 ? PopupWidthSetting() : editor->width();
    ShowPopupAt(QPoint(corner.x(), corner.y() + editor->height()), width, height,
                height - ScaleByDPI(LabelHeight()));
    LogMessage(QStringLiteral("[%1] <==== END Instantsearch - ProcessInstantSearch").arg(id), false, kLogTrace,
               CurrentLogLevel());
}

TTesselInstantSearchMatch* TAddAutoInstantSearch::getSelectedMatch() const
{
    return Source() ? Source()->Match(SelectedCardIdx()) : nullptr;
}

namespace {
// The count picture of the skin ("dark" or "light"), scaled by the screen;
// read once per skin.
const QImage& CountPicture(bool dark)
{
    static QImage pictures[2];
    static bool loaded[2] = {false, false};
    const int which = dark ? 0 : 1;
    if (!loaded[which]) {
        loaded[which] = true;
        const QString base = TAppSkins::AssetsFolder() + QStringLiteral("quickinstantsearch_count-")
            + (dark ? QStringLiteral("dark") : QStringLiteral("light"));
        for (const QString& ext : {QStringLiteral(".png"), QStringLiteral(".svg")}) {
            if (!QFile::exists(base + ext))
                continue;
            if (std::unique_ptr<QImage> picture = LoadPictureScaled(base + ext); picture && !picture->isNull()) {
                pictures[which] = *picture;
                break;
            }
        }
    }
    return pictures[which];
}
} // namespace

void TAddAutoInstantSearch::cxInstantSearchPopupLayoutViewItemCountCustomDrawCell(QPainter& painter,
                                                                                  const QRect& cell, int record,
                                                                                  bool selected) const
{
    const TcxInstantSearchDataSource* source = Source();
    if (!source || record < 0 || record >= source->RecordCount())
        return;
    painter.fillRect(cell, selected ? TAppSkins::GetSelectionColor() : TAppSkins::GetEditorColor());
    const auto* match = dynamic_cast<const TComicInstantSearchMatch*>(source->Match(record));
    if (!match || match->mNrIssues.isEmpty())
        return;
    const bool dark = TAppSkins::GetSkinType() == 0;
    const QImage& picture = CountPicture(dark);
    if (!picture.isNull()) {
        painter.drawImage(QPoint(cell.left() + ScaleByDPI(1), cell.top() + ScaleByDPI(3)), picture);
    } else {
        // Without the picture a plain bubble keeps the count readable.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(dark ? QColor(0x55, 0x55, 0x55) : QColor(0xDD, 0xDD, 0xDD));
        painter.drawRoundedRect(QRect(cell.left() + ScaleByDPI(1), cell.top() + ScaleByDPI(3),
                                      cell.width() - ScaleByDPI(2), ScaleByDPI(30)),
                                ScaleByDPI(4), ScaleByDPI(4));
    }
    painter.setPen(dark ? QColor(Qt::white) : TAppSkins::GetTextColor());
    painter.drawText(cell.translated(0, -ScaleByDPI(8)), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
                     match->mNrIssues);
}

std::unique_ptr<TAddAutoInstantSearch> CreateComicAddInstantSearch(QLineEdit* box, QWidget* form, const QString& url)
{
    auto controller = std::make_unique<TAddAutoInstantSearch>(
        box, form, [] { return std::make_unique<TComicInstantSearch>(); }, url);
    controller->SetPopupWidth(ScaleByDPI(292));
    // One painter for the Count cell of every screen that hosts these cards.
    TAddAutoInstantSearch* raw = controller.get();
    controller->OnDrawCountCell = [raw](QPainter& painter, const QRect& cell, int record, bool selected) {
        raw->cxInstantSearchPopupLayoutViewItemCountCustomDrawCell(painter, cell, record, selected);
    };
    return controller;
}
