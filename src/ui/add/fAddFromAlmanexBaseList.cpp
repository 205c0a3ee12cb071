// The add screen's result list: rebuilding it from the searches, rows and
// their pictures, checking, expanding, keeping the selection across
// rebuilds by the results' unique ids, and covers loaded lazily.
#include "services/Logger.h"
#include "ui/add/AddScreenPictures.h"
#include "ui/add/AddScreenTexts.h"
#include "ui/add/fAddFromAlmanexBase.h"
#include "ui/common/cAppSkins.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

namespace {
// Turns the matches of the current search list into rows and keeps rows, matches and selection in
// step. RebuildList throws the node tree away and fills a new one, so node pointers and row
// numbers do not survive it; what must last is kept as unique ids by SaveListState and looked up
// again by RestoreListState. Covers follow their own path: drawing a row asks for the bytes,
// ProcessItemCover checks that the row still stands, and SetItemImage stores them. mListInvalid,
// mStateLocked and mIgnoreEvents keep drawing, saving and selection events from interfering while
// rows are exchanged.
void Trace(const QString& text, TQZLogLevel level = kLogTrace)
{
    LogMessage(text, false, level, CurrentLogLevel());
}

// Painted in place of a missing picture file, so rows always show something.
QPixmap DrawnPicture(QSize size, const QString& symbol, const QColor& colour)
{
    QPixmap pixmap(size);
    // A new pixmap has undefined contents, so it is cleared before the symbol is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(colour);
    QFont font = painter.font();
    // The symbol is half as tall as the picture is wide: a 14 pixel mark gets a 7 pixel font.
    font.setPixelSize(size.width() / 2);
    painter.setFont(font);
    painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, symbol);
    return pixmap;
}
} // namespace

void TfmAddFromAlmanexBase::LoadPictures()
{
    // The suffix picks the file for the skin, so with skin type 0 the name expand becomes
    // expand-darkskin. A picture that fails to load is replaced by a drawn symbol in the text
    // colour.
    const QString skin = TAppSkins::GetSkinType() == 0 ? QStringLiteral("-darkskin") : QStringLiteral("-lightskin");
    const QSize size(GetImageWidth(), GetImageHeight());
    const auto load = [&](const char* name, const QString& symbol) {
        QPixmap pixmap = LoadAsset(QString::fromLatin1(name) + skin, size);
        return pixmap.isNull() ? DrawnPicture(size, symbol, mLook.text) : pixmap;
    };
    mLook.expand = load("expand", QStringLiteral("\u25B8"));
    mLook.collapse = load("collapse", QStringLiteral("\u25BE"));
    mLook.expandHighlight = load("expand-highlight", QStringLiteral("\u25B6"));
    mLook.collapseHighlight = load("collapse-highlight", QStringLiteral("\u25BC"));
    mLook.checked = load("checkbox-checked", QStringLiteral("\u2611"));
    mLook.unchecked = load("checkbox-unchecked", QStringLiteral("\u2610"));
    // Placeholders are kept as encoded bytes because they travel the same way as downloaded
    // covers, through SetItemImage.
    mThumbPlaceHolderDataString = PlaceholderBytes(QStringLiteral("ic_coverplaceholder"), size, QColor(0x88, 0x88, 0x88), QString());
    mLook.placeholder.loadFromData(mThumbPlaceHolderDataString);
    // The key-issue marks the notes name: 22 a major key, 24 a minor one.
    const QSize mark(14, 14);
    mLook.notePictures[22] = DrawnPicture(mark, QStringLiteral("\u2605"), QColor(0xE0, 0xA0, 0x00));
    mLook.notePictures[24] = DrawnPicture(mark, QStringLiteral("\u2606"), QColor(0xE0, 0xA0, 0x00));
    mAddAnywayPlaceHolderDataString = PlaceholderBytes(QStringLiteral("addanyway-placeholder"), size, QColor(0x51, 0xA3, 0xC8), QStringLiteral("+"));
    mReportToAlmanexPlaceHolderDataString = PlaceholderBytes(QStringLiteral("reportalmanex-placeholder"), size, QColor(0xF2, 0x9F, 0x39), QStringLiteral("!"));
}

TResultListItem* TfmAddFromAlmanexBase::RowNode(int row) const
{
    return lbResults->ResultModel()->Node(row);
}

int TfmAddFromAlmanexBase::RowCount() const
{
    return lbResults->ResultModel()->Count();
}

void TfmAddFromAlmanexBase::ClearResultList()
{
    // The model goes first, since its rows point to nodes in the tree that the root owns.
    lbResults->ResultModel()->Clear();
    mResultListRoot.reset();
}

void TfmAddFromAlmanexBase::ClearSearchLists()
{
    if (mSearchList)
        mSearchList->ClearAndFree();
    if (mBarcodeList)
        mBarcodeList->ClearAndFree();
    // The current search may belong to a list just freed, so the pointer is dropped with them.
    mCurrentSearch = nullptr;
}

void TfmAddFromAlmanexBase::SortResults()
{
    if (TTesselSearchList* list = GetCurrentSearchList()) {
        // Two levels are sorted: the searches among themselves, then the matches inside each
        // search.
        list->Sort();
        for (TTesselSearch* search : list->Searches())
            search->SortMatches();
    }
}

// Builds the rows anew from the current search list. With fresh set, the earlier selection and
// scroll position are not brought back.
void TfmAddFromAlmanexBase::RebuildList(bool fresh)
{
    Trace(QStringLiteral("TfmAddFromAlmanexBase.RebuildList"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // This does nothing when a caller has already saved and locked the state, as RefreshResults
    // and ExpandRow do before they empty the list.
    SaveListState(false);
    // The old nodes are marked invalid and the preview timer is stopped, so neither a late draw
    // nor a due preview works on rows about to vanish.
    if (mResultListRoot)
        mResultListRoot->SetListInvalid();
    tiPreview.stop();
    mListInvalid = true;
    lbResults->setUpdatesEnabled(false);
    ClearResultList();
    // The root carries -1, which puts it below the real rows: a test such as Parent()->Level() >=
    // 0 is how the code tells a true parent from the root.
    mResultListRoot = std::make_unique<TResultListItem>(nullptr, nullptr, -1);
    // A negative sort field leaves the searches and matches in the order they already have.
    if (GetSortField() >= 0)
        SortResults();
    if (TTesselSearchList* list = GetCurrentSearchList())
        for (TTesselSearch* search : list->Searches())
            AddSearchToList(search);
    // Child rows of closed parents stay hidden.
    for (int row = 0; row < RowCount(); ++row) {
        TResultListItem* node = RowNode(row);
        // A row at level 1 or deeper is hidden while its parent is closed. Rows hanging directly
        // from the root have no such parent and depend on mHidden alone.
        const bool closedParent = node->Level() >= 1 && node->Parent() && node->Parent()->Level() >= 0
            && !node->Parent()->Expanded();
        lbResults->setRowHidden(row, node->mHidden || closedParent);
    }
    lbResults->setUpdatesEnabled(true);
    mListInvalid = false;
    // While the state is locked this call returns at once, and the caller that locked it restores
    // it later.
    if (!fresh)
        RestoreListState(false, true);
    pnAddResults->setVisible(ShowAddAll());
    QApplication::restoreOverrideCursor();
    SchedulePreview(GetSelectedMatch());
}

void TfmAddFromAlmanexBase::RebuildAndShow(bool fresh)
{
    const bool ignoring = mIgnoreEvents;
    // Selection changes during the rebuild are not the user's doing, so they are ignored and the
    // preview and buttons are brought up to date once afterwards.
    mIgnoreEvents = true;
    RebuildList(fresh);
    mIgnoreEvents = ignoring;
    SchedulePreview(GetSelectedMatch());
    RefreshButtons();
}

void TfmAddFromAlmanexBase::RefreshResults()
{
    // The state is saved with a lock because the list is emptied before the rebuild; without it,
    // the save inside RebuildList would overwrite the selection with that of an empty list.
    SaveListState(true);
    ClearResultList();
    RebuildAndShow(false);
    // The forced restore gets past the lock and releases it.
    RestoreListState(true, true);
    SchedulePreview(GetSelectedMatch());
}

// Prepares a node for its row: links node and match to the row number, chooses the picture on the
// right, and fills in texts and cover. A node without a match only gets its row number.
void TfmAddFromAlmanexBase::SetupListItem(int row, TResultListItem* node)
{
    if (!node)
        return;
    node->mRow = row;
    TTesselMatch* match = node->Match();
    if (!match)
        return;
    match->mListIndex = row;
    node->mRowExpanded = false;
    if (node->Level() == 1) {
        if (IsChildItem(node) && CanCheckItem(node)) {
            node->mRightPicture = TRightPicture::Unchecked;
            UpdateParentImage(node->Parent());
        }
        // An expanded match opens the match of its parent row as well, so the child is not left
        // hidden under a closed parent.
        if (match->Expanded() && node->Parent() && node->Parent()->Match())
            node->Parent()->Match()->SetExpanded(true);
        if (TResultListItem* parent = node->Parent(); parent && parent->Level() == 0)
            parent->mRightPicture = parent->Expanded() ? TRightPicture::Collapse : TRightPicture::Expand;
    } else if (node->Level() == 0) {
        // Where the top level has checkboxes they take the place of the arrow; the arrow appears
        // only on a match that can be expanded.
        if (CheckBoxesOnTopLevel() && CanCheckItem(node))
            node->mRightPicture = TRightPicture::Unchecked;
        else if (CanExpandMatch(match))
            node->mRightPicture = match->Expanded() ? TRightPicture::Collapse : TRightPicture::Expand;
    }
    // Room for text is the viewport less the child indent, two picture widths and 20 pixels. With
    // a viewport of 400 and pictures 40 wide, a top row gets 300 and a child row 270.
    const int textWidth = lbResults->viewport()->width() - (node->Level() >= 1 ? 30 : 0) - 2 * GetImageWidth() - 20;
    node->mWidth = lbResults->viewport()->width();
    node->mCaption = GetItemCaption(node, node->Level(), textWidth);
    node->mNotes = GetItemNotes(node, node->Level(), textWidth);
    ShowItemImage(row, match, false);
    // RebuildList and ExpandRow both respect mHidden, so this row stays out of sight in link mode
    // even when its parent is opened.
    if (IsLinkMode() && IsCriteriaMatch(match))
        node->mHidden = true;
}

void TfmAddFromAlmanexBase::ShowItemImage(int row, TTesselMatch* match, bool alsoParent)
{
    // The match's own cover comes first, then the placeholder for a report row, then the one for a
    // criteria row, and last the general one. A null match gets the general one.
    QByteArray bytes = match ? match->mThumbImageDataString : QByteArray();
    if (bytes.isEmpty()) {
        if (match && IsReportMatch(match))
            bytes = mReportToAlmanexPlaceHolderDataString;
        else if (match && IsCriteriaMatch(match))
            bytes = mAddAnywayPlaceHolderDataString;
        else
            bytes = mThumbPlaceHolderDataString;
    }
    SetItemImage(row, bytes, alsoParent, false);
}

void TfmAddFromAlmanexBase::SetItemImage(int row, const QByteArray& bytes, bool alsoParent, bool forced)
{
    TResultListItem* node = RowNode(row);
    if (!node)
        return;
    // Without force, only a node that has no picture yet is filled, so a placeholder cannot push
    // out a loaded cover. Empty bytes change nothing.
    if (!bytes.isEmpty() && (node->mImageDataString.isEmpty() || forced)) {
        node->SetCoverBytes(WriteImageData(node, bytes));
        lbResults->ResultModel()->RowChanged(row);
    }
    // A group row borrows the cover of a checked child, or of any child when there are no
    // checkboxes. The call on the parent is forced, because the parent already has a picture, and
    // passes alsoParent as false, so it stops after one level.
    if ((node->Checked() || !ShowCheckBoxes()) && alsoParent && IsChildItem(node) && node->Parent())
        SetItemImage(node->Parent()->mRow, bytes, false, true);
}

bool TfmAddFromAlmanexBase::IsChildItem(const TResultListItem* item) const
{
    // A child in this sense sits under a group row, that is, a real parent without a match. A row
    // whose parent has its own match does not count, and neither does one directly under the root.
    return item && item->Parent() && item->Parent()->Level() >= 0 && item->Parent()->Match() == nullptr;
}

bool TfmAddFromAlmanexBase::CanCheckItem(const TResultListItem* item) const
{
    return item && ShowCheckBoxes() && !IsReportItem(item) && !(item->Match() && IsCriteriaMatch(item->Match()))
        && !IsLinkMode();
}

void TfmAddFromAlmanexBase::UpdateParentImage(TResultListItem* parent)
{
    // A negative row means the parent has no place in the list, so there is nothing to show yet.
    if (!parent || parent->mRow < 0)
        return;
    TResultListItem* child = parent->FirstChild();
    if (!child)
        return;
    parent->mImageDataString = child->mImageDataString;
    ShowItemImage(parent->mRow, child->Match(), true);
    // What a group row previews can depend on its children, so the preview is renewed if that row
    // is the current one.
    if (parent->mRow == lbResults->CurrentRow())
        SchedulePreview(GetSelectedMatch());
}

// Keeps the row's check mark, its picture and the node's own checked state together, so checking
// goes through here. Pass repaint as false when changing many rows and refresh once afterwards, as
// ToggleChecked does.
void TfmAddFromAlmanexBase::SetItemChecked(int row, bool checked, bool repaint)
{
    TResultListItem* node = RowNode(row);
    if (!node)
        return;
    node->mRowChecked = checked;
    if (node->Level() == 1 || CheckBoxesOnTopLevel())
        node->mRightPicture = checked ? TRightPicture::Checked : TRightPicture::Unchecked;
    node->SetChecked(checked);
    if (IsChildItem(node))
        UpdateParentImage(node->Parent());
    if (repaint) {
        lbResults->ResultModel()->RowChanged(row);
        RefreshButtons();
    }
}

void TfmAddFromAlmanexBase::ToggleChecked(int row)
{
    TResultListItem* node = RowNode(row);
    if (!node)
        return;
    const bool state = !node->mRowChecked;
    const std::vector<int> selected = lbResults->SelectedRows();
    // A click inside the selection gives all selected rows the clicked row's new state, rather
    // than flipping each. If 2, 4 and 5 are selected, 4 is checked and 2 is clicked, all three end
    // up checked.
    if (std::find(selected.begin(), selected.end(), row) != selected.end()) {
        for (int each : selected)
            SetItemChecked(each, state, false);
    } else {
        SetItemChecked(row, state, false);
    }
    lbResults->ResultModel()->AllChanged();
    RefreshButtons();
}

int TfmAddFromAlmanexBase::GetCheckedCount() const
{
    if (!mResultListRoot)
        return 0;
    // Checked rows are counted on two levels, under the root and under each of its children. One
    // checked top row plus groups with 2 and 1 checked rows gives 1 + 2 + 1 = 4.
    int count = mResultListRoot->CheckedChilds();
    for (const auto& child : mResultListRoot->Children())
        count += child->CheckedChilds();
    return count;
}

void TfmAddFromAlmanexBase::lbResultsGraphicRightClick(int row)
{
    TResultListItem* node = RowNode(row);
    if (!node)
        return;
    const bool ignoring = mIgnoreEvents;
    mIgnoreEvents = true;
    bool schedule = true;
    // The picture on the right is a checkbox on level 1 or wherever the top level has checkboxes,
    // and an expand arrow otherwise; the click follows the same split.
    if (node->Level() == 1 || CheckBoxesOnTopLevel()) {
        const bool child = IsChildItem(node);
        if ((child && (ShowCheckBoxes() || CheckBoxesOnTopLevel())) || (!child && CheckBoxesOnTopLevel())) {
            ToggleChecked(row);
            // Checking leaves the selection where it was; UpdateParentImage already schedules a
            // preview if the current row is the group affected.
            schedule = false;
        }
    } else if (node->Level() == 0) {
        // Either flag counts as open, since a row can be opened by a rebuild or by ExpandRow
        // revealing rows that were there already.
        if (node->Expanded() || node->mRowExpanded)
            CollapseRow(row);
        else
            ExpandRow(row);
    }
    mIgnoreEvents = ignoring;
    RefreshButtons();
    if (schedule)
        SchedulePreview(GetSelectedMatch());
}

void TfmAddFromAlmanexBase::ExpandRow(int row)
{
    TResultListItem* node = RowNode(row);
    if (!node || !node->InternalMatch())
        return;
    SetStatus(acExpanding);
    // The state is locked because the branch below may empty the list before rebuilding it.
    SaveListState(true);
    // Set before any rebuild, because SetupListItem reads it to choose the arrow.
    node->InternalMatch()->SetExpanded(true);
    if (ExpandResultItem(row)) {
        // The node belongs to the tree freed here, so it must not be used after this point.
        ClearResultList();
        RebuildAndShow(false);
    } else {
        node->mRightPicture = TRightPicture::Collapse;
        node->mRowExpanded = true;
        // The rows below with a higher level are this row's descendants; the loop ends at the
        // first row on the same level or above. Rows marked hidden for their own reasons stay
        // hidden.
        for (int r = row + 1; r < RowCount() && RowNode(r)->Level() > node->Level(); ++r)
            lbResults->setRowHidden(r, RowNode(r)->mHidden);
        lbResults->ResultModel()->RowChanged(row);
    }
    RestoreListState(true, true);
    SetStatus(acIdle);
}

void TfmAddFromAlmanexBase::CollapseRow(int row)
{
    TResultListItem* node = RowNode(row);
    if (!node)
        return;
    node->mRightPicture = TRightPicture::Expand;
    node->mRowExpanded = false;
    const int selected = lbResults->CurrentRow();
    bool selectParent = false;
    for (int r = row + 1; r < RowCount() && RowNode(r)->Level() > node->Level(); ++r) {
        lbResults->setRowHidden(r, true);
        // A hidden row must not stay current, so the selection moves up to the closed row. Closing
        // row 3 over rows 4 to 6 with row 5 current selects row 3.
        selectParent = selectParent || r == selected;
    }
    if (selectParent)
        SelectResult(row);
    if (TTesselMatch* match = node->InternalMatch())
        match->SetExpanded(false);
    lbResults->ResultModel()->RowChanged(row);
}

void TfmAddFromAlmanexBase::SelectResult(int row)
{
    lbResults->SelectRow(row);
    mCurrentSelectedResultIdx = row;
    SchedulePreview(GetSelectedMatch());
    RefreshButtons();
}

void TfmAddFromAlmanexBase::SelectFirstResult()
{
    lbResults->SelectRow(0);
    // An empty list leaves -1, the value for no selection.
    mCurrentSelectedResultIdx = RowCount() > 0 ? 0 : -1;
}

void TfmAddFromAlmanexBase::lbResultsItemSelected()
{
    // The index is recorded even while events are ignored; only the preview and the button refresh
    // are held back.
    mCurrentSelectedResultIdx = lbResults->CurrentRow();
    if (mIgnoreEvents)
        return;
    SchedulePreview(GetSelectedMatch());
    RefreshButtons();
}

TResultListItem* TfmAddFromAlmanexBase::GetSelectedResultItem() const
{
    return RowNode(lbResults->CurrentRow());
}

TTesselMatch* TfmAddFromAlmanexBase::GetItemMatch(const TResultListItem* item) const
{
    return item ? item->Match() : nullptr;
}

TTesselMatch* TfmAddFromAlmanexBase::GetSelectedMatch() const
{
    const TResultListItem* node = GetSelectedResultItem();
    // The node is asked for its selected match and not for Match(), which is null on a group row.
    return node ? node->SelectedMatch() : nullptr;
}

int TfmAddFromAlmanexBase::GetSearchMatchCount(const TTesselSearch* search) const
{
    return search ? search->GetMatchCount() : 0;
}

int TfmAddFromAlmanexBase::GetSelectedResultCount() const
{
    int count = 0;
    // Report rows can be selected but are not results, so they are left out of the count.
    for (int row : lbResults->SelectedRows())
        if (!IsReportItem(RowNode(row)))
            ++count;
    return count;
}

TTesselMatch* TfmAddFromAlmanexBase::FindMatchInList(const TTesselMatch* match, const std::vector<TTesselMatch*>& list) const
{
    for (TTesselMatch* each : list)
        if (match && each && each->UniqueID() == match->UniqueID())
            return each;
    return nullptr;
}

TResultListItem* TfmAddFromAlmanexBase::FindResultItem(const TTesselMatch* match) const
{
    if (!match)
        return nullptr;
    for (int row = 0; row < RowCount(); ++row) {
        TResultListItem* node = RowNode(row);
        // The first row with the id wins. Comparing pointers would fail for matches from the add
        // queue, which are copies.
        if (node->Match() && node->Match()->UniqueID() == match->UniqueID())
            return node;
    }
    return nullptr;
}

bool TfmAddFromAlmanexBase::IsInCollection(const TTesselMatch* match) const
{
    return match && match->AlreadyInCollection();
}

QString TfmAddFromAlmanexBase::GetMatchTitle(const TTesselMatch* match) const
{
    return match ? match->GetTitle() : QString();
}

QColor TfmAddFromAlmanexBase::GetNotesColor(const TTesselMatch*) const
{
    return mLook.text;
}

QByteArray TfmAddFromAlmanexBase::WriteImageData(const TResultListItem*, const QByteArray& bytes) const
{
    // The bytes pass through unchanged on their way to SetCoverBytes.
    return bytes;
}

void TfmAddFromAlmanexBase::SetCaptionFont(QFont& font, QColor& color, const TTesselMatch* match, int level) const
{
    color = GetCaptionColor(match);
    font.setPointSize(8);
    // Top rows are bold, which sets them apart from the children below.
    font.setBold(level == 0);
}

QRect TfmAddFromAlmanexBase::lbResultsItemCaptionRect(const QRect& rect, const QFont&) const
{
    return rect;
}

QRect TfmAddFromAlmanexBase::ItemPictureRect(int row) const
{
    const TResultListItem* node = RowNode(row);
    const QRect r = lbResults->visualRect(lbResults->ResultModel()->index(row));
    const int indent = node && node->Level() >= 1 ? 30 : 0;
    // The picture is centred in the row's height: a row 60 high with a picture 40 high starts it
    // 10 pixels down. The indent of 30 must agree with the one SetupListItem takes off the text
    // width.
    return {r.left() + indent, r.top() + (r.height() - mLook.imageHeight) / 2, mLook.imageWidth, mLook.imageHeight};
}

QRect TfmAddFromAlmanexBase::RemoveBadgeRect(int row) const
{
    // Where the hovered cover shows its remove badge.
    const QRect cover = lbResults->CoverRect(row);
    // QRect::right() is the last pixel inside, so a cover 40 wide starting at 0 gives 39 and a
    // click area from 26 to 38. That takes in the 12 pixel badge painted by DecorateItemImage.
    return {cover.right() - 13, cover.bottom() - 13, 13, 13};
}

bool TfmAddFromAlmanexBase::lbResultsGraphicLeftClick(int row, const QPoint& pos)
{
    if (!IsBarcodeTab())
        return false;
    // False hands the click back for normal handling; true means the badge has used it up.
    if (!RemoveBadgeRect(row).contains(pos))
        return false;
    if (TResultListItem* node = RowNode(row))
        ConfirmRemoveResults({node});
    return true;
}

QColor TfmAddFromAlmanexBase::GetCaptionColor(const TTesselMatch* match) const
{
    // Only matches known to be in the collection take a status colour; the rest, and statuses
    // without a valid colour, use the normal text colour.
    if (!match || !IsInCollection(match) || match->mAlreadyInCollectionStatus == csNotInCollection)
        return mLook.text;
    const QColor color = CollectionStatusColor(match->mAlreadyInCollectionStatus);
    return color.isValid() ? color : mLook.text;
}

bool TfmAddFromAlmanexBase::IsQueueResultItem(const TResultListItem* item) const
{
    return item && item != mResultListRoot.get() && IsBarcodeTab();
}

// --- Lazy covers ---

void TfmAddFromAlmanexBase::lbResultsItemDraw(int row)
{
    // Nothing is fetched while the list scrolls or is being rebuilt, so rows that merely pass by
    // cost no download.
    if (mScrolling || mListInvalid)
        return;
    TResultListItem* node = RowNode(row);
    if (!node || node->ListInvalid())
        return;
    TResultListItem* source = node;
    // A group row can show the cover of its first checked child, and then it is that child's match
    // whose cover is loaded.
    if (UseCheckedChildImage())
        if (TResultListItem* checked = node->FirstCheckedChild())
            source = checked;
    TTesselMatch* match = source->InternalMatch();
    if (!match)
        return;
    // A download can finish after the screen is gone. The weak pointer lets the callback notice
    // this before it touches the screen.
    std::weak_ptr<bool> alive = mAlive;
    if (match->mThumbImageDataString.isEmpty()) {
        // Drawing happens often, so a match without an address or with a download under way is
        // left alone.
        if (match->mThumbURL.isEmpty() || match->ThumbDownloading())
            return;
        source->LoadImageData([this, alive, node](const QByteArray& bytes, int) {
            // The row is found again by the node: a rebuild may have moved it.
            if (!alive.expired())
                ProcessItemCover(bytes, node->mRow);
        });
    } else if (!node->mGraphicLoadedWithCover) {
        ProcessItemCover(match->mThumbImageDataString, row);
    }
}

void TfmAddFromAlmanexBase::ProcessItemCover(const QByteArray& bytes, int row)
{
    // Bytes can arrive late, when the list is being rebuilt or has become shorter, so the row is
    // checked again before use.
    if (mListInvalid || row < 0 || row >= RowCount())
        return;
    Trace(QStringLiteral("Process Item Cover: %1").arg(row));
    TResultListItem* node = RowNode(row);
    if (!node || node->ListInvalid() || mScrolling)
        return;
    // Forced, because the node usually holds a placeholder by now, which an unforced call would
    // keep.
    SetItemImage(row, bytes, UseCheckedChildImage(), true);
    // Set only once the cover is in place. A call that returned early leaves it unset, so a later
    // draw tries again.
    node->mGraphicLoadedWithCover = true;
}

void TfmAddFromAlmanexBase::SetScrolling(bool on)
{
    mScrolling = on;
    // Starting a running timer restarts it, so each new scroll step extends the wait.
    if (on)
        tiScrolling.start();
}

// --- Hover ---

void TfmAddFromAlmanexBase::lbResultsMouseEnter(int row)
{
    // The row left behind is restored first, since only one row at a time is remembered as
    // hovered.
    lbResultsMouseLeave();
    mItemMouseOverIdx = row;
    DecorateItemImage(row);
    TResultListItem* node = RowNode(row);
    if (node && node->Level() == 0 && !CheckBoxesOnTopLevel()
        && (node->mRightPicture == TRightPicture::Expand || node->mRightPicture == TRightPicture::Collapse)) {
        node->mRightHighlight = true;
        lbResults->ResultModel()->RowChanged(row);
    }
}

void TfmAddFromAlmanexBase::lbResultsMouseLeave()
{
    if (mItemMouseOverIdx < 0)
        return;
    if (TResultListItem* node = RowNode(mItemMouseOverIdx)) {
        node->mRightHighlight = false;
        // Despite its name, mBadgeShown holds the cover as it was without the badge. Putting it
        // back removes the badge, and the null pixmap then says there is nothing left to restore.
        if (!node->mBadgeShown.isNull()) {
            node->mCover = node->mBadgeShown;
            node->mBadgeShown = QPixmap();
        }
        lbResults->ResultModel()->RowChanged(mItemMouseOverIdx);
    }
    mItemMouseOverIdx = -1;
}

void TfmAddFromAlmanexBase::DecorateItemImage(int row)
{
    TResultListItem* node = RowNode(row);
    if (!node || !IsBarcodeTab() || !node->Match() || IsReportMatch(node->Match()) || !IsQueueResultItem(node))
        return;
    // Without a cover there is nothing to paint on, and a null pixmap kept aside could not be told
    // from none.
    if (node->Cover().isNull())
        return;
    // The remove badge over the cover's bottom-right corner while hovered.
    node->mBadgeShown = node->Cover();
    // Pixmaps share their data until one is painted on, so drawing here leaves the cover kept
    // aside unmarked.
    QPixmap decorated = node->Cover();
    QPainter painter(&decorated);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect badge(decorated.width() - 13, decorated.height() - 13, 12, 12);
    painter.setBrush(QColor(0xC0, 0x30, 0x30));
    painter.setPen(Qt::white);
    painter.drawEllipse(badge);
    painter.drawLine(badge.left() + 3, badge.center().y(), badge.right() - 3, badge.center().y());
    // Painting must end before the pixmap is handed on, since a pixmap should not be copied while
    // a painter is active on it.
    painter.end();
    node->mCover = decorated;
    lbResults->ResultModel()->RowChanged(row);
}

// --- Keyboard ---

bool TfmAddFromAlmanexBase::lbResultsKeyDown(QKeyEvent* event)
{
    // Delete works with or without multiple selection, whereas selecting everything below needs
    // it. True tells the caller that the key has been dealt with.
    if (event->key() == Qt::Key_Delete) {
        DeleteSelectedResults();
        return true;
    }
    if (!AllowMultiSelect() || (event->modifiers() & Qt::AltModifier))
        return false;
    if (event->key() == Qt::Key_A && (event->modifiers() & Qt::ControlModifier)) {
        lbResults->selectAll();
        RefreshButtons();
        return true;
    }
    return false;
}

// --- List state ---

void TfmAddFromAlmanexBase::SaveListState(bool lock)
{
    // A locked state belongs to an outer step that will restore it, so later saves leave it
    // untouched.
    if (mStateLocked)
        return;
    mStateLocked = lock;
    // The old values are wiped first, so an empty list or no current row leaves -1 and an empty
    // id. A group row is remembered by its index alone, as it has no match to take an id from.
    mSavedResultIdx = -1;
    mCurrentSelectedMatchID.clear();
    const int row = lbResults->CurrentRow();
    if (row >= 0 && row < RowCount()) {
        mCurrentSelectedResultIdx = mSavedResultIdx = row;
        const TTesselMatch* match = RowNode(row)->Match();
        mCurrentSelectedMatchID = match ? match->UniqueID() : QString();
    }
    const auto idOf = [this](int r) {
        const TResultListItem* node = RowNode(r);
        return node && node->Match() ? node->Match()->UniqueID() : QString();
    };
    mTopItemIdx = lbResults->TopRow();
    mTopItemID = idOf(mTopItemIdx);
    mBottomItemIdx = lbResults->BottomRow();
    mBottomItemID = idOf(mBottomItemIdx);
}

void TfmAddFromAlmanexBase::RestoreListState(bool force, bool keepScroll)
{
    // Only a forced call gets past the lock, which leaves the restoring to the step that set it.
    if (!force && mStateLocked)
        return;
    Trace(QStringLiteral("TfmAddFromAlmanexBase.RestoreState START"), kLogStep);
    int selected = -1;
    int top = -1;
    int bottom = -1;
    for (int row = 0; row < RowCount(); ++row) {
        const TTesselMatch* match = RowNode(row)->Match();
        if (!match)
            continue;
        const QString id = match->UniqueID();
        // The first row with the saved id is selected, while the top and bottom marks take the
        // last row with theirs.
        if (!mCurrentSelectedMatchID.isEmpty() && id == mCurrentSelectedMatchID && selected < 0)
            selected = row;
        if (!mTopItemID.isEmpty() && id == mTopItemID)
            top = row;
        if (!mBottomItemID.isEmpty() && id == mBottomItemID)
            bottom = row;
    }
    // If the saved match is gone, its old position is used, held within the list: with 5 rows
    // left, a saved row 2 stays 2, a saved row 7 becomes 4, and no saved row gives 0. An empty
    // list leaves -1.
    if (selected < 0) {
        if (mSavedResultIdx >= 0 && mSavedResultIdx < RowCount())
            selected = mSavedResultIdx;
        else if (RowCount() > 0)
            selected = mSavedResultIdx >= RowCount() ? RowCount() - 1 : 0;
    }
    const bool ignoring = mIgnoreEvents;
    // Selecting from code must not set off a preview or a button refresh as a click would.
    mIgnoreEvents = true;
    lbResults->SelectRow(selected);
    mIgnoreEvents = ignoring;
    mCurrentSelectedResultIdx = selected;
    if (keepScroll) {
        // The bottom row is brought into view first and the top row second, so the top position
        // wins if the two cannot both be met.
        if (bottom >= 0)
            lbResults->scrollTo(lbResults->ResultModel()->index(bottom));
        if (top >= 0)
            lbResults->scrollTo(lbResults->ResultModel()->index(top), QAbstractItemView::PositionAtTop);
    } else if (selected >= 0) {
        lbResults->scrollTo(lbResults->ResultModel()->index(selected));
    }
    // The lock ends here, so the next save takes a new state.
    mStateLocked = false;
    Trace(QStringLiteral("TfmAddFromAlmanexBase.RestoreState END"), kLogStep);
}

TTesselSearchList* TfmAddFromAlmanexBase::GetCurrentSearchList() const
{
    // Either list may not exist yet, so callers have to expect null.
    return IsBarcodeTab() ? mBarcodeList.get() : mSearchList.get();
}
