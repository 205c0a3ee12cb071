/*
 * Filters the collection as the user types and shows the best matches as cards under the search
 * box. StartInstantSearch drives each keystroke: FilterList reads the whole list or narrows the
 * kept candidates, BestResults picks the first few by TResultOrder, and UpdateViewWithResults
 * hands them to the data source and places the popup. The candidates, their text and their field
 * belong together and are replaced or freed as one. Covers load later, from a timer in the data
 * source that each new set of results starts again.
 */
#include "ui/main/cQuickInstantSearch.h"

#include "filters/cFieldListManager.h"
#include "model/cCardCoverBatch.h"
#include "model/cDataFields.h"
#include "model/cFieldRefs.h"
#include "model/cLookupItems.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"
#include "services/DpiUtils.h"
#include "services/Logger.h"
#include "services/TextUtilsFolding.h"
#include "services/cVellorPrefs.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QTimer>
#include <QtMath>
#include <algorithm>

namespace {

void Trace(const QString& text)
{
    LogMessage(text, false, kLogTrace, CurrentLogLevel());
}

constexpr TListType kComicList = 2;

// Whether the piece begins one of the words (split at blanks) of the text.
bool BeginsWord(std::string_view text, std::string_view piece)
{
    // A hit counts only at the start or after a blank. For "man" in "batman man" the hit at 3
    // follows a "t" and the search goes on from 4; the hit at 7 follows the blank.
    bool found = false;
    FindEachOffset(text, piece, [&](std::size_t at) {
        if (at == 0 || text[at - 1] == ' ') {
            found = true;
            return text.size();
        }
        return at + 1;
    });
    return found;
}

bool BeginsWordAsTyped(const QString& text, const QString& piece)
{
    // For "Red Elan" the words start at 0 and 4; the last has no blank after it, so its end is the
    // size, 8, and the next start of 9 ends the loop.
    for (qsizetype start = 0; start <= text.size();) {
        qsizetype end = text.indexOf(QLatin1Char(' '), start);
        if (end < 0)
            end = text.size();
        if (QStringView(text).mid(start, end - start).startsWith(piece, Qt::CaseInsensitive))
            return true;
        start = end + 1;
    }
    return false;
}

bool HasCharacterWithoutPlainForm(const QString& text)
{
    // Read by whole code points, because a character outside the basic plane takes two QChars.
    for (const char32_t codePoint : text.toUcs4())
        if (codePoint >= 128 && codePoint != U'?' && USASCIIForm(codePoint) == "?")
            return true;
    return false;
}

// The order of the cards: pick-list values by use, most used first; items
// by the main list's sort order.
class TResultOrder {
public:
    explicit TResultOrder(TDataField* field)
        : mByUse(dynamic_cast<TLookupDataField*>(field) != nullptr)
    {
        if (mByUse)
            return;
        // Quick-sort fields go before the active sort fields; with neither, mKeys stays empty and
        // Compare is left with MainItemSort and the ids.
        TFieldListManager* presets = FieldListManager();
        TDataFieldRefList* fields = presets ? presets->GetQuickSortFields(kComicList, false) : nullptr;
        if (!fields && presets)
            fields = presets->GetActiveSortFields(kComicList);
        if (fields)
            for (int i = 0; i < fields->Count(); ++i)
                if (auto* entry = dynamic_cast<TSortField*>(fields->getItem(i)); entry && entry->Field())
                    mKeys.push_back(TSortKey{entry->Field(), entry->SortOrder()});
    }

    // Negative when a comes first.
    int Compare(TDataItem* a, TDataItem* b) const
    {
        if (a == b)
            return 0;
        if (mByUse) {
            const auto* valueA = dynamic_cast<TLookupItem*>(a);
            const auto* valueB = dynamic_cast<TLookupItem*>(b);
            const int usesA = valueA ? valueA->RefCount() : 0;
            const int usesB = valueB ? valueB->RefCount() : 0;
            if (usesA != usesB)
                return usesA > usesB ? -1 : 1;
            // Equal use puts the higher id first, the reverse of the tie rule for items below.
            return a->Id() > b->Id() ? -1 : (a->Id() < b->Id() ? 1 : 0);
        }
        int r = a->MainItemSort(b, 0, 0);
        for (std::size_t i = 0; r == 0 && i < mKeys.size(); ++i) {
            TSortDirectionScope direction(mKeys[i].order);
            r = mKeys[i].field->Compare(a, b) * mKeys[i].order;
        }
        // Ids settle what the keys leave equal, so two items with different ids never tie.
        if (r == 0)
            r = a->Id() < b->Id() ? -1 : (a->Id() > b->Id() ? 1 : 0);
        return r;
    }

private:
    bool mByUse = false;
    TSortKeys mKeys;
};

// The first `count` results in order, found in one pass: the cards need
// five, never the whole list sorted.
std::vector<TDataItem*> BestResults(const std::vector<TQuickInstantSearchCandidate>& results,
                                    const TResultOrder& order, std::size_t count)
{
    std::vector<TDataItem*> best;
    // Room for one more than count, as an insert precedes the pop. The count must be at least 1,
    // since best.back() is read when the size equals count.
    best.reserve(count + 1);
    for (const TQuickInstantSearchCandidate& candidate : results) {
        if (best.size() == count && order.Compare(candidate.item, best.back()) >= 0)
            continue;
        // With a count of 2 and uses of 3, 9 and 5, best goes from [3] to [9, 3]; then 5 is put in
        // between and 3 drops off, leaving [9, 5].
        const auto at = std::upper_bound(best.begin(), best.end(), candidate.item,
                                         [&order](TDataItem* a, TDataItem* b) { return order.Compare(a, b) < 0; });
        best.insert(at, candidate.item);
        if (best.size() > count)
            best.pop_back();
    }
    return best;
}

} // namespace

// --- The query ---

std::string TQuickInstantSearchQuery::Fold(const QString& text)
{
    std::string folded;
    folded.reserve(static_cast<std::size_t>(text.size()));
    AppendFoldedLower(text, folded);
    return folded;
}

TQuickInstantSearchQuery::TQuickInstantSearchQuery(const QString& query)
{
    for (const QString& piece : query.split(QLatin1Char(' '))) {
        // An empty piece matches every text.
        if (piece.isEmpty())
            continue;
        mPieces.push_back(TPiece{piece, Fold(piece), HasCharacterWithoutPlainForm(piece)});
    }
}

bool TQuickInstantSearchQuery::Matches(const QString& text, std::string_view folded) const
{
    // Each piece is looked for on its own, so word order does not matter: "man spi" matches
    // "Spider Man".
    for (const TPiece& piece : mPieces) {
        // A prefix as typed (ignoring case) is a prefix of the folded forms
        // too, so the folded test alone decides for every other piece.
        const bool found = piece.asTypedOnly ? BeginsWordAsTyped(text, piece.text) : BeginsWord(folded, piece.folded);
        if (!found)
            return false;
    }
    // Also reached with no pieces at all, so an empty or blank query matches every text.
    return true;
}

// --- The cards ---

TcxQuickInstantSearchDataSource::TcxQuickInstantSearchDataSource()
    : mCoverTimer(new QTimer(this))
{
    mCoverTimer->setSingleShot(true);
    mCoverTimer->setInterval(kCoverDelayMs);
    connect(mCoverTimer, &QTimer::timeout, this, [this] { LoadCovers(); });
}

void TcxQuickInstantSearchDataSource::AssignResults(const std::vector<TDataItem*>* results, const QString& searchText)
{
    if (!results) {
        ClearResults(true);
        return;
    }
    BeginChange();
    // mLoaded stays as it is, so LoadCovers can skip cards that are shown again.
    mResults.clear();
    mSearchString = searchText;
    for (std::size_t i = 0; i < results->size() && i < static_cast<std::size_t>(kMaxCards); ++i)
        mResults.push_back((*results)[i]);
    EndChange();
    // Starting a running timer begins its delay anew, so covers wait until 120 ms after the latest
    // results.
    mCoverTimer->start();
}

void TcxQuickInstantSearchDataSource::LoadCovers()
{
    // A direct call may come before the timeout; the stop keeps the timer from calling again for
    // the same cards.
    mCoverTimer->stop();
    // The cards of pick-list values find their covers from one walk of the
    // collection, not one walk each.
    const TCardCoverBatch batch;
    for (TDataItem* item : mResults) {
        // A card that stays from the keystroke before keeps its cover.
        if (std::find(mLoaded.begin(), mLoaded.end(), item) != mLoaded.end())
            continue;
        item->LoadQuickSearchCardImage();
        mLoaded.push_back(item);
    }
}

bool TcxQuickInstantSearchDataSource::CoversPending() const
{
    return mCoverTimer->isActive();
}

void TcxQuickInstantSearchDataSource::ClearResults(bool /*refresh*/)
{
    // Done even without cards, so no pending load or remembered cover outlives the clearing.
    mCoverTimer->stop();
    mLoaded.clear();
    if (mResults.empty())
        return;
    BeginChange();
    mResults.clear();
    EndChange();
}

TDataItem* TcxQuickInstantSearchDataSource::Item(int record) const
{
    if (record < 0 || record >= RecordCount())
        return nullptr;
    return mResults[static_cast<std::size_t>(record)];
}

QVariant TcxQuickInstantSearchDataSource::RecordValue(int record, int tag) const
{
    TDataItem* item = Item(record);
    if (!item)
        return QVariant();
    switch (tag) {
    case InstantSearchTag::kCover:
        return item->QuickSearchCoverImageDataString();
    case InstantSearchTag::kTitle:
        return item->QuickSearchCardTitleString();
    case InstantSearchTag::kBottom:
        return item->QuickSearchCardBottomString();
    case InstantSearchTag::kCount:
        if (const auto* value = dynamic_cast<TLookupItem*>(item))
            return QString::number(value->RefCount());
        return QVariant();
    default:
        return QVariant();
    }
}

// --- The controller ---

TQuickInstantSearch::TQuickInstantSearch(QLineEdit* editor, QWidget* popupParent, int itemHeight, int labelHeight)
    : TInstantSearchBase(editor, popupParent, TInstantSearchView::CoverCards, itemHeight, labelHeight)
{
    // The window hands the controller its clicks and the box's presses.
    SetWatchApplicationClicks(false);
    SetHookEditorMouse(false);
}

TQuickInstantSearch::~TQuickInstantSearch() = default;

TcxQuickInstantSearchDataSource* TQuickInstantSearch::Source() const
{
    // The cast is unchecked and relies on UpdateViewWithResults, which puts in a source of this
    // class; null stays null.
    return static_cast<TcxQuickInstantSearchDataSource*>(DataSource());
}

void TQuickInstantSearch::FreeMatchList()
{
    // Without mMatchList the next FilterList reads the whole list and sets the field again.
    mMatchList.reset();
    mMatchListText.clear();
    mMatchListField = nullptr;
}

void TQuickInstantSearch::TerminateInstantSearch()
{
    Trace(QStringLiteral("TcxQuickInstantSearchDataSource TerminateInstantSearch"));
    // FilterList tests the flag before each item, and StartInstantSearch clears it on entry, so
    // this stops a pass under way but not a later one.
    mTerminated = true;
}

void TQuickInstantSearch::AssignView()
{
    TInstantSearchBase::AssignView();
    FreeMatchList();
    mCountedField = nullptr;
}

void TQuickInstantSearch::Abort()
{
    Trace(QStringLiteral("TcxQuickInstantSearchDataSource Abort"));
}

void TQuickInstantSearch::HideInstantSearchPopup(bool restore)
{
    if (PopupVisible()) {
        ClearView();
        FreeMatchList();
    }
    // Cleared even when no popup was visible, so the next full pass counts the uses again.
    mCountedField = nullptr;
    TInstantSearchBase::HideInstantSearchPopup(restore);
}

void TQuickInstantSearch::ShowInstantSearchPopup()
{
    if (mShowing || PopupVisible()) {
        TInstantSearchBase::ShowInstantSearchPopup();
        return;
    }
    // While the restart below runs, a nested call finds this set and goes straight to the base
    // instead of searching again.
    mShowing = true;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    if (Editor() && !Editor()->text().isEmpty())
        RestartInstantSearch(Editor()->text());
    // The cards are made again; a text that finds nothing any more shows none.
    if (DataSource() && DataSource()->RecordCount() > 0)
        TInstantSearchBase::ShowInstantSearchPopup();
    QGuiApplication::restoreOverrideCursor();
    mShowing = false;
}

void TQuickInstantSearch::StartInstantSearch(const QString& text)
{
    mTerminated = false;
    Trace(QStringLiteral("TcxQuickInstantSearchDataSource StartInstantSearch: %1").arg(text));
    // A text that goes on from the candidates' text narrows them; any other
    // (shorter, or changed before its end) starts over from the whole list.
    if (mMatchList && (mMatchListText.isEmpty() || !text.startsWith(mMatchListText)))
        FreeMatchList();
    auto results = std::make_unique<std::vector<TQuickInstantSearchCandidate>>();
    FilterList(text, *results);
    if (mTerminated) {
        // The pass stopped half-way: its candidates are not whole.
        FreeMatchList();
        return;
    }
    // The order is built after FilterList, which sets mMatchListField on a full pass. The items
    // are picked before results is moved away.
    const std::vector<TDataItem*> shown =
        BestResults(*results, TResultOrder(mMatchListField), TcxQuickInstantSearchDataSource::kMaxCards);
    // Narrowing loses nothing, because a text that fails "sp" also fails "spi". A step back from
    // "spi" to "sp" starts over instead.
    mMatchList = std::move(results);
    mMatchListText = text;
    UpdateViewWithResults(text, shown);
    if (shown.empty()) {
        if (Source())
            Source()->ClearResults(true);
        // A visible popup takes the candidates with it. Without one the empty list stays, so
        // adding letters narrows nothing and costs no full pass.
        HideInstantSearchPopup(false);
    }
}

void TQuickInstantSearch::FilterList(const QString& text, std::vector<TQuickInstantSearchCandidate>& results)
{
    TRootItem* root = CurrentRoot();
    if (!root)
        return;
    const TQuickInstantSearchQuery query(text);
    if (!mMatchList) {
        int fieldID = Prefs ? Prefs->QuickSearchFieldID() : -1;
        if (fieldID == -1)
            fieldID = root->GetQuickSearchAnyFieldID();
        TDataField* field = root->MetaInfo() ? root->MetaInfo()->FieldList().getField(fieldID) : nullptr;
        mMatchListField = field;
        const bool lookup = dynamic_cast<TLookupDataField*>(field) != nullptr;
        // The uses are counted once while the popup shows: nothing changes
        // them while the user types.
        if (lookup && mCountedField != field) {
            // Must run before the loop, which skips values by RefCount(), and before the ordering
            // by use.
            TRootItem::RefreshLookupFieldRefCount(field);
            mCountedField = field;
        }
        ++mFullPasses;
        // The whole list: each text is folded once and kept for the keystrokes after.
        TDataListBase* list = root->QuickSearchList();
        if (!list)
            return;
        // Results keep the list's order here; BestResults sorts out which come first.
        for (TDataItem* item : *list) {
            if (mTerminated)
                return;
            if (!item)
                continue;
            if (auto* value = item->AsLookupItemOrNull(); value && value->RefCount() <= 0)
                continue;
            TQuickInstantSearchCandidate candidate{item, item->QuickInstantSearchString(), {}};
            candidate.folded = TQuickInstantSearchQuery::Fold(candidate.text);
            if (query.Matches(candidate))
                results.push_back(std::move(candidate));
        }
        return;
    }
    for (TQuickInstantSearchCandidate& candidate : *mMatchList) {
        if (mTerminated)
            return;
        // The match is moved out of mMatchList, so the old list is spent after this pass, also
        // when it stops early; StartInstantSearch then replaces or frees it.
        if (query.Matches(candidate))
            results.push_back(std::move(candidate));
    }
}

void TQuickInstantSearch::UpdateViewWithResults(const QString& text, const std::vector<TDataItem*>& shown)
{
    Trace(QStringLiteral("TcxQuickInstantSearchDataSource UpdateViewWithResults - start"));
    const int n = std::min<int>(static_cast<int>(shown.size()), TcxQuickInstantSearchDataSource::kMaxCards);
    QLineEdit* editor = Editor();
    if (!editor || editor->text().isEmpty() || n <= 0)
        return;
    ClearFocusedRecord();
    if (Source())
        Source()->AssignResults(&shown, text);
    else {
        auto source = std::make_unique<TcxQuickInstantSearchDataSource>();
        source->AssignResults(&shown, text);
        SetDataSource(std::move(source));
    }
    QWidget* parent = PopupParent();
    if (!parent)
        return;
    const QPoint corner = parent->mapFromGlobal(editor->mapToGlobal(QPoint(0, 0)));
    // As wide as its texts need (never narrower than the setting), within
    // the window: its right edge stays on the box's.
    const int right = corner.x() + editor->width();
    // With the box at x 600 and 200 wide, right is 800. Given a small setting, a content width of
    // 350 makes a popup from 450 to 800; one of 900 is cut to 800 and starts at 0.
    const int width = std::min(std::max({PopupWidthSetting(), editor->width(), ContentWidth(text)}), std::max(right, editor->width()));
    // Five cards of 57 and a label of 30 make 315 before scaling; ShowPopupAt gets the whole
    // height and then the part without the label.
    int height = ScaleByDPI(n * ItemHeight()) + ScaleByDPI(LabelHeight());
    if (GetCurrentDPI() > 96)
        height += qRound(qSqrt(ScaleByDPI(260)));
    // The popup's right edge lines up with the box's.
    ShowPopupAt(QPoint(corner.x() + editor->width() - width, corner.y() + editor->height()), width, height,
                height - ScaleByDPI(LabelHeight()));
    Trace(QStringLiteral("TcxQuickInstantSearchDataSource UpdateViewWithResults - done"));
}

TDataObject* TQuickInstantSearch::getSelectedResult() const
{
    // The index is tested against the present cards, so one beyond them gives null.
    const int selected = SelectedCardIdx();
    if (!Source() || selected < 0 || selected >= Source()->RecordCount())
        return nullptr;
    return Source()->Item(selected);
}
