// The comic add screen's result tree: series rows with their issues (or one
// flat list of issues), the two placeholder rows, the issue-number,
// ownership and variant filters, captions and notes per tab, expanding a
// series, checking all its issues, and the series and issue orders.
#include "ui/add/fAddFromAlmanexComic.h"

#include "comic/cComic.h"
#include "services/DpiUtils.h"
#include "services/TextUtils.h"
#include "ui/add/ComicAddTexts.h"
#include "ui/common/cAppSkins.h"

#include <QApplication>
#include <QScrollBar>

namespace {
QString Shorten(const QString& text, int width)
{
    return ShortenToWidth(text, width, 8);
}

// A null match gives null here, since dynamic_cast passes null through, so the helpers built on
// this need no null test of their own.
const TIssueMatch* AsIssue(const TTesselMatch* match)
{
    return dynamic_cast<const TIssueMatch*>(match);
}

const TSeriesMatch* AsSeries(const TTesselMatch* match)
{
    return dynamic_cast<const TSeriesMatch*>(match);
}

// The placeholder is an ordinary TIssueMatch told apart only by its comic ID, so code that checks,
// filters or captions issues has to ask this before treating a match as a real issue.
bool IsShowAll(const TTesselMatch* match)
{
    const TIssueMatch* issue = AsIssue(match);
    return issue && issue->mQZComicID == kShowAllIssuesComicID;
}

// The switch row is likewise a TSeriesMatch with a reserved series ID. Tests for a series match it
// too, which is why the list building and captions sort it out first.
bool IsOneListSwitch(const TTesselMatch* match)
{
    const TSeriesMatch* series = AsSeries(match);
    return series && series->mQZSeriesID == kOneListSeriesID;
}

// The notes are markup: the service's texts go in as text.
QString Plain(const QString& text)
{
    return text.toHtmlEscaped();
}

// With both texts present they are joined by a bar; with one missing the other stands alone, and
// with both missing the line is empty. Each part is escaped before joining so that the bar's own
// markup survives.
QString ReleaseLine(const TIssueMatch* issue)
{
    if (!issue->mReleaseDate.isEmpty() && !issue->mEdition.isEmpty())
        return Plain(issue->mReleaseDate) + QStringLiteral("&nbsp;|&nbsp;") + Plain(issue->mEdition);
    return Plain(issue->mReleaseDate.isEmpty() ? issue->mEdition : issue->mReleaseDate);
}

// Both lines go in as markup, so callers escape plain text first; the icon tag from GetItemIcons
// is passed as it is. The two-argument arg fills both places in one pass, so a "%2" inside the
// first line is not replaced.
QString NotesBody(const QString& line1, const QString& line2)
{
    return QStringLiteral("<body><IND x=\"0\">%1<br/><IND x=\"0\">%2</body>").arg(line1, line2);
}

// Returns a copy of the pointer list, empty for a null series or one without an issue search. The
// matches themselves are not copied and still belong to the series' data.
std::vector<TTesselMatch*> IssuesOf(const TSeriesMatch* series)
{
    return series && series->IssueSearch() ? series->IssueSearch()->Matches() : std::vector<TTesselMatch*>();
}
} // namespace

bool TfmAddFromAlmanexComic::IsPlaceholder(const TTesselMatch* match) const
{
    return IsShowAll(match) || IsOneListSwitch(match);
}

bool TfmAddFromAlmanexComic::IsMultiSeriesResult(const TTesselSearch* search) const
{
    const auto* barcode = dynamic_cast<const TComicBarcodeSearch*>(search);
    return barcode && barcode->mIsMultiSeriesResult;
}

// --- Filters ---

bool TfmAddFromAlmanexComic::ShowMatch(const TTesselMatch* match) const
{
    // Series are never filtered out. On the pull list this also raises the stored count to the
    // number of issues at hand: a count of 0 with 3 issues becomes 3, while 5 with 3 issues stays
    // 5. The notes and the grey colour of idle favourites read that count.
    if (auto* series = const_cast<TSeriesMatch*>(AsSeries(match))) {
        if (CurrentTab() == tabPullList)
            series->mIssueCount = std::max(series->mIssueCount, series->GetIssueMatchCount());
        return true;
    }
    const TIssueMatch* issue = AsIssue(match);
    if (!issue)
        return true;
    // The show-all row has no issue number of its own to match, so it is let through while a
    // number filter is set.
    if (mFillterIssueNr != kNoIssueNrFilter && mFillterIssueNr != issue->mIssueNr && !IsShowAll(issue))
        return false;
    const int tab = CurrentTab();
    if (mFilterIssues == siNotOwned && (tab == tabSeries || tab == tabDaily) && !IsShowAll(issue)) {
        // Outside aMissing, the collection check alone decides. In aMissing a linked collection
        // item's status decides instead: only csInCollection and csForSale hide the issue, so one
        // linked to an item of another status stays listed.
        if (mComicAddMode != aMissing) {
            if (issue->AlreadyInCollection())
                return false;
        } else if (issue->mCollectionItem) {
            const TCollectionStatus status = issue->mCollectionItem->CollectionStatus();
            if (status == csInCollection || status == csForSale)
                return false;
        } else if (issue->AlreadyInCollection()) {
            // An issue without a linked item falls back to the collection check in aMissing as
            // well.
            return false;
        }
    }
    if (mFilterVariants == hvHide && (tab == tabSeries || tab == tabPullList || tab == tabDaily) && issue->mIsVariant)
        return false;
    return true;
}

// Only a real issue at the top level starts checked, as in the issue search or the flat list.
// Issues under a series row start unchecked, and so does the show-all row.
bool TfmAddFromAlmanexComic::InitiallyChecked(const TResultListItem* item) const
{
    return item && item->Level() == 0 && AsIssue(item->Match()) && !IsShowAll(item->Match());
}

// Goes by the kind of match, not by the level, so a lone issue at the top of the list counts as a
// child item too.
bool TfmAddFromAlmanexComic::IsChildItem(const TResultListItem* item) const
{
    return item && AsIssue(item->Match());
}

// Placeholders are refused on top of the base rule, because they stand for a command and not for a
// comic that can be added. A null item is left to the base to judge.
bool TfmAddFromAlmanexComic::CanCheckItem(const TResultListItem* item) const
{
    return TfmAddFromAlmanexBase::CanCheckItem(item) && !(item && IsPlaceholder(item->Match()));
}

bool TfmAddFromAlmanexComic::CanExpandMatch(const TTesselMatch* match) const
{
    return PullListSeries(match) != nullptr;
}

// --- Arranging the rows ---

void TfmAddFromAlmanexComic::AddIssueRows(TSeriesMatch* series, TResultListItem* parent, TTesselSearch* search)
{
    // With a parent the issues become its children; without one they go straight under the root at
    // level 0. The parent's own row must already be in the model, because CheckAllIssues expects
    // the children directly after it.
    TResultListModel* model = lbResults->ResultModel();
    for (TTesselMatch* issue : IssuesOf(series)) {
        if (!ShowMatch(issue))
            continue;
        TResultListItem* node = parent ? parent->AddChild(issue, search) : mResultListRoot->AddChild(issue, search);
        const int row = model->AddRow(node);
        SetupListItem(row, node);
        const auto* typed = AsIssue(issue);
        if (!typed || IsShowAll(issue))
            continue;
        // Only top-level issues are marked here. Any node that is checked by now then goes through
        // SetItemChecked, except one with comic ID -1, which keeps its mark but skips that call.
        if (!parent && InitiallyChecked(node))
            node->SetChecked(true);
        if (node->Checked() && typed->mQZComicID != -1)
            SetItemChecked(row, true, false);
    }
}

// Builds one of three layouts: a flat list for an issue search, the switch row plus all issues for
// the pull list in one-list mode, or series rows with their issues below. The search's matches are
// referenced by the rows, so they must outlive them.
void TfmAddFromAlmanexComic::AddSearchToList(TTesselSearch* search)
{
    if (!search)
        return;
    TResultListModel* model = lbResults->ResultModel();
    // Adds a top-level row without asking ShowMatch, so the caller filters first. The row number
    // is returned for callers that go on to check the row.
    const auto addPlain = [&](TTesselMatch* match) {
        TResultListItem* node = mResultListRoot->AddChild(match, search);
        const int row = model->AddRow(node);
        SetupListItem(row, node);
        return row;
    };
    // The issue tab lists issues only.
    if (dynamic_cast<TComicIssueSearch*>(search)) {
        for (TTesselMatch* match : search->Matches()) {
            if (!ShowMatch(match))
                continue;
            match->mListIndex = -1;
            const int row = addPlain(match);
            TResultListItem* node = RowNode(row);
            // A match that is already marked as selected is checked even when it would not start
            // checked by itself.
            if (InitiallyChecked(node) || match->mSelected)
                SetItemChecked(row, true, false);
        }
        return;
    }
    if (CurrentTab() == tabPullList && mOneListMode) {
        // Two passes put the switch row on top wherever it stands among the matches. No series
        // rows are made in this mode, and each issue row carries its series' own issue search
        // instead of the pull-list search.
        for (TTesselMatch* match : search->Matches())
            if (IsOneListSwitch(match))
                addPlain(match);
        for (TTesselMatch* match : search->Matches())
            if (auto* series = dynamic_cast<TSeriesMatch*>(match); series && !IsOneListSwitch(series))
                AddIssueRows(series, nullptr, series->IssueSearch());
        return;
    }
    // The one-list switch heads the pull list.
    for (TTesselMatch* match : search->Matches())
        if (IsOneListSwitch(match)) {
            match->mListIndex = -1;
            addPlain(match);
        }
    for (TTesselMatch* match : search->Matches()) {
        auto* series = dynamic_cast<TSeriesMatch*>(match);
        // For a match that is not a series the cast gave null, which is not the switch, so it
        // passes on to the next test.
        if (IsOneListSwitch(series))
            continue;
        if (!series) {
            // A criteria row or a lone issue of a queue.
            if (ShowMatch(match))
                addPlain(match);
            continue;
        }
        // Done before the issues are counted and listed: AddShowAllIssuesItem stores its
        // placeholder in this same issue list, and one left from an earlier pass would count as an
        // issue.
        series->RemoveRetrieveAllMatch();
        series->mListIndex = -1;
        TResultListItem* seriesRow = nullptr;
        // On a barcode tab a series needs at least two issues to get a row. With a single issue
        // seriesRow stays null, so AddIssueRows puts that issue at the top level, where it starts
        // checked.
        if (ShowMatch(series) && !(IsBarcodeTab() && series->GetIssueMatchCount() < 2)) {
            seriesRow = mResultListRoot->AddChild(series, search);
            SetupListItem(model->AddRow(seriesRow), seriesRow);
        }
        AddIssueRows(series, seriesRow, search);
        // Comes after the issue rows, so that the show-all row is the last child and the child
        // count for the arrow is complete.
        if (seriesRow)
            AddShowAllIssuesItem(seriesRow);
    }
}

void TfmAddFromAlmanexComic::AddShowAllIssuesItem(TResultListItem* seriesRow)
{
    auto* series = dynamic_cast<TSeriesMatch*>(seriesRow ? seriesRow->Match() : nullptr);
    if (!series)
        return;
    // The row is offered only while the series is open and its full issue list has not been
    // retrieved.
    if (series->Expanded() && !series->mRetrieved && series->IssueSearch()) {
        series->RemoveRetrieveAllMatch();
        std::unique_ptr<TTesselMatch> made = series->IssueSearch()->CreateMatch({});
        if (auto* placeholder = dynamic_cast<TIssueMatch*>(made.get())) {
            placeholder->mQZSeriesID = series->mQZSeriesID;
            placeholder->mQZComicID = kShowAllIssuesComicID;
            placeholder->mSeriesTitle = series->mTitle;
            placeholder->mTitle = series->mTitle;
            // The plain pointer is taken before AddMatch, which may take ownership out of the
            // unique_ptr. If the match is not accepted no row is made, so no row points at a match
            // that is about to be freed.
            TTesselMatch* raw = made.get();
            if (series->IssueSearch()->AddMatch(made)) {
                TResultListItem* node = seriesRow->AddChild(raw, seriesRow->Search());
                SetupListItem(lbResults->ResultModel()->AddRow(node), node);
            }
        }
    }
    seriesRow->mRowExpanded = series->Expanded();
    // The arrow is set only when there are children. A series whose issues are all filtered out,
    // and which has no show-all row, gets none here.
    if (seriesRow->ChildCount() > 0)
        seriesRow->mRightPicture = series->Expanded() ? TRightPicture::Collapse : TRightPicture::Expand;
}

// --- Texts ---

QString TfmAddFromAlmanexComic::GetItemCaption(const TResultListItem* item, int level, int width) const
{
    // The placeholders are answered first because they are also issue and series matches and would
    // otherwise get an ordinary title.
    const TTesselMatch* match = item ? item->Match() : nullptr;
    if (!match)
        return QString();
    if (IsShowAll(match))
        return ComicAddText("strClickShowAllIssues");
    if (IsOneListSwitch(match))
        return ComicAddText(mOneListMode ? "strPullListShowSeries" : "strPullListShowIssues");
    const TIssueMatch* issue = AsIssue(match);
    const TSeriesMatch* series = AsSeries(match);
    if (IsBarcodeTab()) {
        if (issue && level >= 1) {
            const TTesselSearch* parentSearch = item->Parent() ? item->Parent()->Search() : item->Search();
            // Only the title is shortened, to 50 less than the row's width, so that the issue
            // number behind it is kept whole.
            if (IsMultiSeriesResult(parentSearch))
                return QStringLiteral("%1 %2").arg(Shorten(issue->mSeriesTitle, width - 50), issue->GetIssueNrStr());
            return issue->GetIssueNrStr();
        }
        if (series) {
            // A checked child names the whole series row, ahead of the text for several series and
            // the series' own title. UpdateParentImage builds the caption again for this reason.
            if (const TResultListItem* checked = item->FirstCheckedChild())
                if (const TIssueMatch* child = AsIssue(checked->Match()))
                    return QStringLiteral("%1 %2").arg(Shorten(child->mSeriesTitle, width - 50), child->GetIssueNrStr());
            if (IsMultiSeriesResult(item->Search()))
                return Shorten(ComicAddText("strMultipleSeries"), width);
            return Shorten(series->GetDisplayTitle(), width);
        }
        if (IsCriteriaMatch(match))
            return ComicAddText("strBarcodeNotFound");
        return Shorten(match->GetDisplayTitle(), width);
    }
    if (series)
        return Shorten(series->GetDisplayTitle(), width);
    if (issue) {
        // Below a series row the title is already visible in the parent, so the number is enough;
        // a top-level issue needs both.
        if (level >= 1)
            return issue->GetIssueNrStr();
        return QStringLiteral("%1 %2").arg(Shorten(issue->mSeriesTitle, width - 50), issue->GetIssueNrStr());
    }
    return Shorten(match->GetDisplayTitle(), width);
}

// The result is markup and goes into NotesBody unescaped. Any mIsKeyComic value other than 1 or 2
// gives an empty line.
QString TfmAddFromAlmanexComic::GetItemIcons(const TResultListItem* item) const
{
    const TIssueMatch* issue = AsIssue(item ? item->Match() : nullptr);
    if (!issue)
        return QString();
    if (issue->mIsKeyComic == 1)
        return QStringLiteral("<IMG src=\"idx:24\">");
    if (issue->mIsKeyComic == 2)
        return QStringLiteral("<IMG src=\"idx:22\">");
    return QString();
}

QString TfmAddFromAlmanexComic::GetItemNotes(const TResultListItem* item, int level, int) const
{
    const TTesselMatch* match = item ? item->Match() : nullptr;
    if (!match || IsShowAll(match))
        return QStringLiteral("<body></body>");
    const TIssueMatch* issue = AsIssue(match);
    const TSeriesMatch* series = AsSeries(match);
    const int tab = CurrentTab();
    if (tab == tabIssue || (tab == tabPullList && mOneListMode)) {
        if (issue)
            return NotesBody(GetItemIcons(item), ReleaseLine(issue));
        return NotesBody(QString(), QString());
    }
    if (IsBarcodeTab()) {
        if (series) {
            // Falls back to the issues at hand when no positive count is stored.
            const int count = series->mIssueCount > 0 ? series->mIssueCount : series->GetIssueMatchCount();
            const TTesselSearch* search = item->Search();
            return NotesBody(Plain(ComicAddTextFormat("strMultipleBarcodeResults", {QString::number(count)})),
                             Plain(IsBarcodeSearch(search) ? search->GetSearchBarcode() : QString()));
        }
        // A barcode of digits only, such as 12345, gets the report-missing text; 12A45 or an empty
        // barcode gets the hint to try the series tab.
        if (issue && IsCriteriaMatch(issue))
            return NotesBody(Plain(ComicAddText(IsAllDigits(issue->mBarcode) && !issue->mBarcode.isEmpty()
                                                    ? "strAddAlmanexReportMissing"
                                                    : "strTrySeriesTab")),
                             Plain(issue->mBarcode));
        // An issue under a series shows its release line, while a lone one shows its barcode, as
        // there is no series row above to carry it.
        if (issue)
            return NotesBody(GetItemIcons(item), level >= 1 ? ReleaseLine(issue) : Plain(issue->mBarcode));
        return NotesBody(QString(), QString());
    }
    if (series) {
        // A count of 0 leaves just the period; with 12 issues and the period 1990-1995 the line is
        // the text for 12 issues followed by (1990-1995). Escaping happens once, on the finished
        // line.
        QString line2 = series->mDatePeriod;
        if (series->mIssueCount == 1)
            line2 = ComicAddText("strOneIssue") + QStringLiteral(" (%1)").arg(series->mDatePeriod);
        else if (series->mIssueCount > 1)
            line2 = ComicAddTextFormat("strNrIssues", {QString::number(series->mIssueCount)})
                + QStringLiteral(" (%1)").arg(series->mDatePeriod);
        return NotesBody(Plain(series->mPublisher), Plain(line2));
    }
    if (issue)
        return NotesBody(GetItemIcons(item), ReleaseLine(issue));
    return NotesBody(QString(), QString());
}

// No value means the base class's colour applies. The count tested here is the one ShowMatch
// raises, so a favourite with issues at hand is not greyed; a series ID of 0 or less is left out.
std::optional<QColor> TfmAddFromAlmanexComic::IdleFavouriteColor(const TTesselMatch* match) const
{
    // A favourite without releases in the period is listed in grey.
    const TSeriesMatch* series = AsSeries(match);
    if (CurrentTab() == tabPullList && series && series->mIssueCount < 1 && series->mQZSeriesID > 0)
        return TAppSkins::GetSkinType() == 0 ? QColor(0xBB, 0xBB, 0xBB) : QColor(0x77, 0x77, 0x77);
    return std::nullopt;
}

QColor TfmAddFromAlmanexComic::GetCaptionColor(const TTesselMatch* match) const
{
    return IdleFavouriteColor(match).value_or(TfmAddFromAlmanexBase::GetCaptionColor(match));
}

QColor TfmAddFromAlmanexComic::GetNotesColor(const TTesselMatch* match) const
{
    return IdleFavouriteColor(match).value_or(TfmAddFromAlmanexBase::GetNotesColor(match));
}

int TfmAddFromAlmanexComic::GetNotesTop() const
{
    // About 22 pixels under the caption's top at 11 points.
    return ScaleByDPI(22);
}

// Keeps a barcode series row in step with its checked children: the caption follows the first
// checked one, and the notes are built again for the same width.
void TfmAddFromAlmanexComic::UpdateParentImage(TResultListItem* parent)
{
    if (!IsBarcodeTab() || !parent)
        return;
    TfmAddFromAlmanexBase::UpdateParentImage(parent);
    const int width = lbResults->viewport()->width() - GetImageWidth() - 20;
    parent->mCaption = GetItemCaption(parent, parent->Level(), width);
    parent->mNotes = GetItemNotes(parent, parent->Level(), width);
    // With nothing checked, the image data is emptied on both the row and its match, so that
    // neither keeps the data of a child no longer checked.
    if (parent->CheckedChilds() == 0) {
        parent->mImageDataString.clear();
        if (parent->Match())
            parent->Match()->mThumbImageDataString.clear();
    }
}

// Finds the barcode search behind a row. A row that carries it returns it directly; otherwise,
// while the barcode list is current, the list is walked for the series whose issue search the row
// carries. Null means there is none.
TTesselSearch* TfmAddFromAlmanexComic::GetItemSearch(const TResultListItem* item) const
{
    if (!item)
        return nullptr;
    if (IsBarcodeSearch(item->Search()))
        return item->Search();
    if (GetCurrentSearchList() != mBarcodeList.get())
        return nullptr;
    for (TTesselSearch* search : mBarcodeList->Searches())
        for (TTesselMatch* match : search->Matches())
            if (auto* series = dynamic_cast<TSeriesMatch*>(match); series && series->IssueSearch() == item->Search())
                return search;
    return nullptr;
}

// --- Expanding and clicking ---

bool TfmAddFromAlmanexComic::ExpandResultItem(int row)
{
    TResultListItem* node = RowNode(row);
    if (!node || IsBarcodeTab())
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // While the status is acLoading, item clicks and the filter setters do nothing, as they
    // require acIdle. The status and the wait cursor are both restored at the end, so there must
    // be no early return in between.
    const TSearchStatus previous = mStatus;
    mStatus = acLoading;
    RefreshButtons();
    bool answer = false;
    auto* series = dynamic_cast<TSeriesMatch*>(node->Match());
    auto* search = dynamic_cast<TComicSeriesSearch*>(node->Search());
    if (series) {
        if (search) {
            // Issues are fetched only when none are present and none were retrieved before;
            // opening a series again uses what it has.
            if (!series->mRetrieved && series->GetIssueMatchCount() == 0) {
                TTesselMatchRefList retrieve([this](const QString& m, bool e, int c) { ShowLogMessage(m, e, c); },
                                             this);
                retrieve.Add(series);
                TAddError error = aeNone;
                retrieve.RetrieveAll(search, error);
                // On these tabs the flag is cleared again after fetching, so that
                // AddShowAllIssuesItem still offers the show-all row, which leads to the series
                // tab.
                if (CurrentTab() == tabPullList || CurrentTab() == tabDaily)
                    series->mRetrieved = false;
            }
            search->mShowAllIssues = false;
            if (SeriesMatchSortField == 255)
                series->SortIssueMatches();
        }
        const bool hasIssues = series->GetIssueMatchCount() > 0;
        if (CurrentTab() == tabSeries) {
            series->mCanExpand = hasIssues;
            // On the series tab the row opens only if the retrieval succeeded in setting the flag,
            // whether or not it brought any issues.
            series->SetExpanded(series->mRetrieved);
            answer = series->mRetrieved;
        } else {
            // Elsewhere a series also opens when it has no issues but is not marked as retrieved.
            // A favourite without releases thus opens with only its show-all row.
            answer = hasIssues || !series->mRetrieved;
            series->mCanExpand = answer;
            series->SetExpanded(answer);
        }
    }
    // An expanding run already under way keeps its status, so opening one row does not end it; any
    // other status becomes acIdle.
    mStatus = previous == acExpanding ? acExpanding : acIdle;
    RefreshButtons();
    QApplication::restoreOverrideCursor();
    return answer;
}

void TfmAddFromAlmanexComic::lbResultsItemClicked()
{
    if (mIgnoreEvents || mStatus != acIdle)
        return;
    TResultListItem* node = GetSelectedResultItem();
    TTesselMatch* match = node ? node->Match() : nullptr;
    if (IsShowAll(match)) {
        auto* series = dynamic_cast<TSeriesMatch*>(node->Parent() ? node->Parent()->Match() : nullptr);
        if (series && node->Parent()->Search() && !series->mRetrieved) {
            // Set before the branch below, so that the ID and title are in place when the search
            // starts or the tab changes.
            mSelectedSeriesID = series->mQZSeriesID;
            mSelectedSeriesTitle = series->mTitle;
            if (CurrentTab() == tabSeries)
                StartSearch(QString());
            else
                tcSearches->setCurrentIndex(tabSeries);
            lbResults->verticalScrollBar()->setValue(0);
        }
    } else if (IsOneListSwitch(match)) {
        // Flipped before the search runs again, because the row layout, the switch's caption and
        // the notes all depend on it.
        mOneListMode = !mOneListMode;
        ClickSearch();
    }
}

// --- Checking all issues ---

TResultListItem* TfmAddFromAlmanexComic::SelectedSeriesRow() const
{
    // One step up is enough, since the tree has only series and their issues. A lone issue at the
    // top level has no series row and gives null.
    TResultListItem* node = GetSelectedResultItem();
    if (node && node->Level() >= 1)
        node = node->Parent();
    return node && AsSeries(node->Match()) ? node : nullptr;
}

void TfmAddFromAlmanexComic::CheckAllIssues(bool checked)
{
    TResultListItem* series = SelectedSeriesRow();
    if (series && ShowCheckBoxes()) {
        lbResults->setUpdatesEnabled(false);
        // Relies on the children standing directly below their series. With the series at row 4
        // and three issues, rows 5 to 7 are set and row 8, which has another parent, ends the
        // loop.
        for (int row = series->mRow + 1; row < RowCount(); ++row) {
            TResultListItem* node = RowNode(row);
            if (node->Parent() != series)
                break;
            if (!IsShowAll(node->Match()))
                SetItemChecked(row, checked, false);
        }
        lbResults->setUpdatesEnabled(true);
        // One refresh for the whole model replaces a repaint per row while updates are off.
        lbResults->ResultModel()->AllChanged();
    }
    RefreshButtons();
}

// --- Filters and orders ---

void TfmAddFromAlmanexComic::SetIssueFilter(TShowItems value)
{
    // Outside acIdle the new value is dropped, not kept for later; the buttons are refreshed in
    // both cases. ShowMatch applies the filter when the rows are built again.
    if (mStatus == acIdle) {
        mFilterIssues = value;
        RefreshResults();
    }
    RefreshButtons();
}

void TfmAddFromAlmanexComic::SetVariantFilter(THideVariants value)
{
    if (mStatus == acIdle) {
        mFilterVariants = value;
        RefreshResults();
    }
    RefreshButtons();
}

void TfmAddFromAlmanexComic::SetIssueSortOrder(int order)
{
    // SortIssueMatches takes no arguments, so the field and direction have to be set before the
    // loop. Every series in the current list is sorted, whether its row is open or not.
    IssueMatchSortField = 2;
    IssueMatchSortDirection = order;
    if (TTesselSearchList* list = GetCurrentSearchList())
        for (TTesselSearch* search : list->Searches())
            for (TTesselMatch* match : search->Matches())
                if (auto* series = dynamic_cast<TSeriesMatch*>(match))
                    series->SortIssueMatches();
    RefreshResults();
    RefreshButtons();
}

// Tabs without an order of their own report field 255, ascending by sign 1, and StoreTabSort
// ignores them, so a choice made there is not remembered.
std::pair<int, int> TfmAddFromAlmanexComic::GetTabSort() const
{
    switch (CurrentTab()) {
    case tabSeries: return {mSeriesSortField, mSeriesSortOrder};
    case tabPullList: return {mPullListTab->mSortField, mPullListTab->mSortDirection};
    case tabDaily: return {mDailyUpdatesSortField, mDailyUpdatesSortOrder};
    default: return {255, 1};
    }
}

void TfmAddFromAlmanexComic::StoreTabSort(int field, int order)
{
    switch (CurrentTab()) {
    case tabSeries:
        mSeriesSortField = field;
        mSeriesSortOrder = order;
        break;
    case tabPullList:
        mPullListTab->mSortField = field;
        mPullListTab->mSortDirection = order;
        break;
    case tabDaily:
        mDailyUpdatesSortField = field;
        mDailyUpdatesSortOrder = order;
        break;
    default: break;
    }
}

// Copies the current tab's remembered order into the values used for sorting. The field is
// narrowed to 8 bits, which still holds 255.
void TfmAddFromAlmanexComic::ApplyTabSort()
{
    const auto [field, order] = GetTabSort();
    SeriesMatchSortField = std::uint8_t(field);
    SeriesMatchSortDirection = order;
}

void TfmAddFromAlmanexComic::SetSeriesSortField(int field)
{
    const auto [current, order] = GetTabSort();
    // Choosing the same field again flips the sign, 1 to -1 and back, and another field starts at
    // 1. On a tab that stores nothing the current field stays 255, so choosing field 2 twice gives
    // 1 both times.
    const int newOrder = current == field ? -order : 1;
    SeriesMatchSortField = std::uint8_t(field);
    SeriesMatchSortDirection = newOrder;
    StoreTabSort(field, newOrder);
    RefreshResults();
    RefreshButtons();
}

// --- Caption font and place ---

void TfmAddFromAlmanexComic::SetCaptionFont(QFont& font, QColor& color, const TTesselMatch* match, int level) const
{
    // The base runs first, so the show-all row keeps the base's font while other rows have weight
    // and size replaced.
    TfmAddFromAlmanexBase::SetCaptionFont(font, color, match, level);
    if (IsShowAll(match))
        return;
    font.setBold(true);
    font.setPointSize(level == 0 ? 10 : 11);
}

// An 11-point font gives 14.67, rounded to 15 pixels, so the height is 23 before scaling. A font
// set in pixels reports a point size of -1, and its pixel size is used instead. Left edge and
// width stay those of the given rectangle.
QRect TfmAddFromAlmanexComic::lbResultsItemCaptionRect(const QRect& rect, const QFont& captionFont) const
{
    // The font's pixel height at 96 DPI plus 8, scaled once for the screen.
    const int pixels = captionFont.pointSize() > 0 ? qRound(captionFont.pointSizeF() * 96.0 / 72.0)
                                                   : captionFont.pixelSize();
    QRect caption = rect;
    caption.moveTop(rect.top() + ScaleByDPI(3));
    caption.setHeight(ScaleByDPI(pixels + 8));
    return caption;
}
