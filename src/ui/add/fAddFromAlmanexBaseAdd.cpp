// The add step of the add screen: the collection status, the pre-fill
// decision, queueing copies of the chosen results, running the add engine
// with the screen answering its questions, and what follows an add.
#include "services/MessageDialogs.h"
#include "services/cVellorPrefs.h"
#include "ui/add/AddScreenTexts.h"
#include "ui/add/fAddFromAlmanexBase.h"
#include "ui/common/cAppSkins.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QPushButton>
#include <utility>

namespace {
// Moves the results the user picked into the collection. A click reaches AddButtonClicked, which
// has the previewed match or the checked rows passed to AddMatches; there QueueMatchForAdd copies
// each one into mAddSearchList, and AddQueuedSearches lets the engine work through the copies. The
// engine reports back through HandleGUISignal, which finds the row belonging to a copy by unique
// id and answers the engine's questions. The screen may be closed meanwhile, which is why several
// steps test mClosed before going on. mAddCollectionStatus feeds both the button captions and
// their colours.
std::pair<QColor, QColor> StatusColors(TCollectionStatus status)
{
    switch (status) {
    case csWanted: return {TAppSkins::GetWantedColor(), TAppSkins::GetDisabledWantedColor()};
    case csInCollection: return {TAppSkins::GetInCollectionColor(), TAppSkins::GetDisabledInCollectionColor()};
    case csForSale: return {TAppSkins::GetForSaleColor(), TAppSkins::GetDisabledForSaleColor()};
    case csOnOrder: return {TAppSkins::GetOnOrderColor(), TAppSkins::GetDisabledOnOrderColor()};
    case csSold: return {TAppSkins::GetSoldColor(), TAppSkins::GetDisabledSoldColor()};
    default: return {TAppSkins::GetNotInCollectionColor(), TAppSkins::GetDisabledNotInCollectionColor()};
    }
}
} // namespace

void TfmAddFromAlmanexBase::SetAddCollectionStatus(TCollectionStatus status)
{
    if (status == mAddCollectionStatus)
        return;
    mAddCollectionStatus = status;
    // Entry i stands for the status with value i, so comparing the index with the status leaves
    // one entry ticked. Index 0 is passed over and empty entries are tolerated.
    for (size_t i = 1; i < cmdCollectionStatus.size(); ++i)
        if (cmdCollectionStatus[i])
            cmdCollectionStatus[i]->setChecked(int(i) == int(status));
    UpdateAddButtonCaptions();
    const auto [colour, disabled] = StatusColors(status);
    SetAddButtonColors(colour, disabled);
}

void TfmAddFromAlmanexBase::SetAddButtonColors(const QColor& color, const QColor& disabledColor)
{
    for (QPushButton* button : {btCollectionStatus, btCollectionStatus2, btAddResult, btAddPreview}) {
        // The palette is copied, changed and set back, so roles not named here keep their colours.
        // Setting the text colour without a group makes it white in the disabled state too.
        QPalette palette = button->palette();
        palette.setColor(QPalette::Active, QPalette::Button, color);
        palette.setColor(QPalette::Inactive, QPalette::Button, color);
        palette.setColor(QPalette::Disabled, QPalette::Button, disabledColor);
        palette.setColor(QPalette::ButtonText, Qt::white);
        button->setPalette(palette);
    }
}

QString TfmAddFromAlmanexBase::GetAddCaption() const
{
    return AddTextFormat("strAdd", {StatusName(mAddCollectionStatus)});
}

QString TfmAddFromAlmanexBase::GetAddAllCaption() const
{
    const int count = GetCheckedCount();
    // The plural starts at 2, so 0 and 1 share the singular. Lowering the whole word and raising
    // its first letter turns both ITEMS and items into Items.
    QString word = (count > 1 ? AddText("strItems") : AddText("strItem")).toLower();
    if (!word.isEmpty())
        word[0] = word[0].toUpper();
    return AddTextFormat("strAddChecked", {QString::number(count), word, StatusName(mAddCollectionStatus)});
}

void TfmAddFromAlmanexBase::UpdateAddButtonCaptions()
{
    const QString caption = GetAddCaption();
    const QFontMetrics metrics(btAddPreview->font());
    // The text may use the button's width less 20 pixels, but at least 20: a button 120 wide
    // leaves 100. Shortening comes before the ampersands are doubled, so the extra characters are
    // neither measured nor cut in half.
    QString shown = metrics.elidedText(caption, Qt::ElideRight, std::max(20, btAddPreview->width() - 20));
    // Qt reads a single ampersand in a button text as a shortcut mark; doubled, it shows as
    // itself. The tooltip keeps the full caption.
    shown.replace(QLatin1String("&"), QLatin1String("&&"));
    btAddPreview->setText(shown);
    btAddPreview->setToolTip(caption + QStringLiteral(" (ALT+A)"));
    const QString addAll = GetAddAllCaption();
    if (!addAll.isEmpty()) {
        btAddResult->setText(addAll);
        btAddResult->setToolTip(addAll + QStringLiteral(" (ALT+C)"));
    }
}

void TfmAddFromAlmanexBase::UpdateFooterPanels()
{
    const bool idle = mStatus == acIdle;
    const bool previewFooter = HasPreviewFooter();
    // Link mode shows no add panels at all, so it settles its own panel and leaves before the add
    // buttons are considered.
    if (IsLinkMode()) {
        pnLinkPreview->setVisible(previewFooter);
        btLink->setEnabled(idle);
        pnAddPreview->setVisible(false);
        pnAddResults->setVisible(false);
        return;
    }
    pnLinkPreview->setVisible(false);
    pnAddPreview->setVisible(previewFooter);
    pnAddResults->setVisible(ShowAddAll());
    btAddPreview->setEnabled(previewFooter && idle);
    // isVisibleTo(this) tells whether the panel would show once the screen does, so the result is
    // right even before the screen itself is visible.
    btAddResult->setEnabled(pnAddResults->isVisibleTo(this) && idle);
    const bool statusButtons = ShowCollectionStatusButtons();
    btCollectionStatus->setVisible(statusButtons);
    btCollectionStatus2->setVisible(statusButtons);
    // The status buttons copy the enabled state of the add button beside them, so both add buttons
    // must have been set first.
    btCollectionStatus->setEnabled(btAddPreview->isEnabled());
    btCollectionStatus2->setEnabled(btAddResult->isEnabled());
}

void TfmAddFromAlmanexBase::btAddPreviewClick()
{
    mAddFromPreview = true;
    AddButtonClicked(mAddCollectionStatus);
}

void TfmAddFromAlmanexBase::AddButtonClicked(TCollectionStatus status)
{
    if (mAddFromPreview)
        AddPreviewMatch(status);
    else
        AddCheckedResults(status);
    // Adding can close the screen, and then there is no criteria field left to focus.
    if (!mClosed)
        FocusCriteriaAfterSearch();
}

void TfmAddFromAlmanexBase::AddPreviewMatch(TCollectionStatus status)
{
    std::vector<TTesselMatch*> list;
    // Without a selected match the list stays empty; AddMatches then queues nothing and no item is
    // added.
    if (TTesselMatch* match = GetSelectedMatch())
        list.push_back(match);
    AddMatches(list, status, IsBarcodeTab(), GetForceAdd());
}

// Gathers the matches to add in screen order: the checked rows when checked is true, otherwise the
// selected ones without report rows. Each match appears once, even when several rows carry it.
std::vector<TTesselMatch*> TfmAddFromAlmanexBase::CollectRows(bool checked) const
{
    std::vector<TTesselMatch*> list;
    const std::vector<int> selectedRows = lbResults->SelectedRows();
    const TTesselMatch* previous = nullptr;
    for (int row = 0; row < RowCount(); ++row) {
        const TResultListItem* node = RowNode(row);
        if (!node)
            continue;
        if (!checked && IsReportItem(node))
            continue;
        TTesselMatch* match = checked ? node->Match() : GetItemMatch(node);
        if (match) {
            const bool wanted = checked
                ? node->mRowChecked
                : std::find(selectedRows.begin(), selectedRows.end(), row) != selectedRows.end();
            // A match already in the list is passed over, so two rows with the same match pointer
            // queue it once.
            if (wanted && CanAddMatch(match, previous) && std::find(list.begin(), list.end(), match) == list.end())
                list.push_back(match);
            // This moves on for unwanted rows as well, so a row is judged against the match above
            // it on screen, not the last one taken. With A unchecked and B checked below it, B is
            // compared with A.
            previous = match;
        } else if (node->ChildCount() > 0) {
            // A group row has no match of its own, so its first child's match stands in for it
            // when the next row is judged.
            previous = node->FirstChildMatch();
        }
    }
    return list;
}

void TfmAddFromAlmanexBase::AddCheckedResults(TCollectionStatus status)
{
    const std::vector<TTesselMatch*> list = CollectRows(true);
    AddMatches(list, status, IsBarcodeTab(), GetForceAdd());
    // The rows may be touched only while the screen is still open.
    if (mClosed)
        return;
    // AddMatches has rebuilt the list by now, so this walks the current rows and unticks whatever
    // is still checked.
    for (int row = 0; row < RowCount(); ++row)
        if (RowNode(row)->mRowChecked)
            SetItemChecked(row, false, true);
}

void TfmAddFromAlmanexBase::AddSelectedResults(TCollectionStatus status)
{
    AddMatches(CollectRows(false), status, IsBarcodeTab(), GetForceAdd());
}

bool TfmAddFromAlmanexBase::CanAddMatch(const TTesselMatch* match, const TTesselMatch* previous) const
{
    return !ExcludeFromAdd(match, previous) && !ExcludeGroupFromAdd(match);
}

bool TfmAddFromAlmanexBase::AddMatches(const std::vector<TTesselMatch*>& list, TCollectionStatus status,
                                       bool removeRows, bool forceAdd)
{
    SaveListState(false);
    // The status before the add is put back at the end, whether the add ran or was declined.
    const TSearchStatus previousStatus = mStatus;
    SetStatus(acAdding);
    // A progress window with Cancel: the add's downloads can be stopped.
    mAddSearchList->SetUseProgressForm(true);
    // Answers given for all items belong to one run. HandleGUISignal sets them while the engine
    // works, so they are cleared here before the next run can inherit them.
    mAddSearchList->SetApplyYesToAll(false);
    mAddSearchList->SetApplyNoToAll(false);
    mAddSearchList->SetApplyAddAutoFields(false);
    bool goAhead = true;
    const bool show = Prefs && Prefs->ShowPrefill();
    const bool hidden = Prefs && Prefs->PrefillWhenNotShown();
    if (show || hidden) {
        const QPoint cursor = QCursor::pos();
        // When the prefill settings are shown, the user's answer decides both whether the fields
        // are filled and whether anything is added at all. When they are only applied unseen, the
        // add goes ahead with them; with neither preference set it goes ahead without them.
        const bool apply = show ? ShowPrefillSettings(cursor) : true;
        goAhead = apply;
        mAddSearchList->SetApplyAddAutoFields(apply);
    }
    TDataItem* added = nullptr;
    if (goAhead) {
        for (TTesselMatch* match : list)
            QueueMatchForAdd(match, mAddSearchList.get());
        added = AddQueuedSearches(status, removeRows, forceAdd);
        // The queue holds copies only for this run and is emptied before the list is rebuilt.
        mAddSearchList->ClearAndFree();
        ClearResultList();
        RebuildList(false);
        if (added)
            mLastItem = added;
        // Only a single added item leads to the edit screen. The count is read after ClearAndFree,
        // so clearing the list must leave it standing.
        if (mAddSearchList->AddedItems() == 1)
            EditAddedItem();
    }
    SetStatus(previousStatus);
    RestoreListState(false, true);
    SchedulePreview(GetSelectedMatch());
    TTesselSearchList* current = GetCurrentSearchList();
    // The screen closes itself only after an add that went ahead, and only when the current tab
    // has no searches left; on the barcode tab the removed queue rows can bring that about.
    if (goAhead && CanAutoClose() && current && current->Count() == 0 && Prefs && Prefs->AutoCloseQueryScreen())
        done(QDialog::Accepted);
    return added != nullptr;
}

void TfmAddFromAlmanexBase::EditAddedItem()
{
    if (!Prefs || !Prefs->EditAfterAdd() || !mLastItem)
        return;
    // The scanner stays away from this screen while the edit screen is open.
    UnregisterScanner();
    OpenEditScreen(this, mLastItem, 1);
    RegisterScannerHotKey();
}

// Gives each match a search of its own in the queue, so the queue's Count() is the number of items
// to add. HandleGUISignal relies on that when it chooses between a plain question and one for all
// items.
void TfmAddFromAlmanexBase::QueueMatchForAdd(TTesselMatch* match, TTesselSearchList* addList)
{
    if (!match || !addList)
        return;
    TTesselSearch* search = addList->AddNew();
    if (!search)
        return;
    // The callback captures this screen, so the screen must outlive the queued searches or they
    // must be cleared first.
    search->SetGUICallBack([this](TTesselObject* sender, TGUISignal signal, bool& result) {
        HandleGUISignal(sender, signal, result);
    });
    std::unique_ptr<TTesselObject> copy = match->Copy(true);
    // Copy returns the base type. The cast is checked while copy still owns the object, so a
    // failed cast frees it; only then does ownership pass to the typed pointer.
    auto* typed = dynamic_cast<TTesselMatch*>(copy.get());
    if (!typed)
        return;
    copy.release();
    std::unique_ptr<TTesselMatch> owned(typed);
    // AddMatch gets the owning pointer by reference and may empty it, so the plain pointer is kept
    // for AfterQueueMatch.
    TTesselMatch* raw = owned.get();
    if (search->AddMatch(owned))
        AfterQueueMatch(raw, search);
}

TDataItem* TfmAddFromAlmanexBase::AddQueuedSearches(TCollectionStatus status, bool removeRows, bool forceAdd)
{
    // An empty queue counts as no error and shows no message.
    if (mAddSearchList->Count() == 0) {
        mLastError = aeNone;
        return nullptr;
    }
    TDataItem* item = AddToCollection(status, removeRows, forceAdd);
    if (mClosed)
        return item;
    TDataItem* finished = FinishAddToCollection(status);
    const TAddError outcome = mAddSearchList->GetLastError();
    mError = outcome != aeNone;
    switch (outcome) {
    case aeNone:
        ShowLogMessage(AddTextFormat("strItemsAdded", {QString::number(mAddSearchList->AddedItems())}), false, 0);
        break;
    case aeAlreadyExists: ShowLogMessage(AddText("strAlreadyInCollection"), true, 0); break;
    case aeNoResults: ShowLogMessage(AddText("IDS_223"), true, 0); break;
    default: break;
    }
    mLastError = outcome;
    // FinishAddToCollection returns null here, so the item from the engine run is what the caller
    // gets.
    return finished ? finished : item;
}

TDataItem* TfmAddFromAlmanexBase::AddToCollection(TCollectionStatus status, bool removeRows, bool forceAdd)
{
    // The flag stands only for the length of the engine run, during which each sgAdded signal asks
    // whether the added queue row should go.
    mDeleteSuccessfulMatch = removeRows;
    // Each added queue row is taken out as it goes; the service hears of
    // them all in one sync afterwards rather than one restarted sync each.
    mHoldBarcodeSync = true;
    TDataItem* item = mAddSearchList->DoAddToCollection(forceAdd, false, status, mAddedList);
    mHoldBarcodeSync = false;
    mDeleteSuccessfulMatch = false;
    // The exchange reads the held flag and clears it in one step, so a sync held back during the
    // run starts once and is not repeated by the next add.
    if (std::exchange(mBarcodeSyncHeld, false))
        StartBarcodeSync();
    return item;
}

TDataItem* TfmAddFromAlmanexBase::FinishAddToCollection(TCollectionStatus status)
{
    for (TTesselSearch* search : mAddSearchList->Searches()) {
        // The first match is enough, because QueueMatchForAdd puts a single match into each
        // search.
        TTesselMatch* match = search->getMatch(0);
        if (match && match->mCollectionItem)
            match->mCollectionItem->SetCollectionStatus(status);
    }
    return nullptr;
}

void TfmAddFromAlmanexBase::CopyInCollectionStatus(TResultListItem* item, const TTesselMatch* match)
{
    // The engine works on a copy, so what it learned about the collection has to be carried back
    // to the row's own match. Differing ids leave the row as it was.
    if (item && item->Match() && match && item->Match()->UniqueID() == match->UniqueID()) {
        item->Match()->mAlreadyInCollectionStatus = match->mAlreadyInCollectionStatus;
        item->Match()->mCollectionItem = match->mCollectionItem;
    }
}

void TfmAddFromAlmanexBase::HandleGUISignal(TTesselObject* sender, TGUISignal signal, bool& result)
{
    // Signals that ask nothing let the engine go on; the two questions below turn this to false
    // until the user says yes.
    result = true;
    const bool ignoring = mIgnoreEvents;
    switch (signal) {
    case sgAdded: {
        auto* search = dynamic_cast<TTesselSearch*>(sender);
        if (!search)
            break;
        bool rebuild = false;
        for (TTesselMatch* match : search->Matches()) {
            TResultListItem* node = FindResultItem(match);
            if (!node)
                continue;
            CopyInCollectionStatus(node, match);
            if (IsQueueResultItem(node) && GetDeleteSuccessfulMatch()) {
                ShowPreview(nullptr);
                // Marking the tree invalid before the row goes makes lbResultsItemDraw skip its
                // nodes, so no cover is fetched for a row being removed.
                if (mResultListRoot)
                    mResultListRoot->SetListInvalid();
                RemoveResultItems({node}, true);
                rebuild = true;
                break;
            }
        }
        // The rebuild waits until the loop is left, since it replaces the very rows the loop looks
        // up.
        if (rebuild)
            RebuildList(false);
        // Lets the screen repaint during a long run while clicks and keys wait, so the user cannot
        // start a second add inside this one.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        break;
    }
    case sgAlreadyInCollection:
    case sgMoveToCollection: {
        auto* match = dynamic_cast<TTesselMatch*>(sender);
        if (!match || !mAddSearchList)
            break;
        result = false;
        const bool move = signal == sgMoveToCollection;
        const QString text = move
            ? AddTextFormat("strMoveToCollection", {match->GetDisplayTitle(), StatusName(match->mAlreadyInCollectionStatus),
                                                    StatusName(mAddCollectionStatus)})
            : AddTextFormat("strAddAlreadyInCollection", {match->GetDisplayTitle()});
        // With one item queued a plain question is enough; with more, the user can let the answer
        // stand for the rest. Answering no with the box ticked sets only the no-to-all flag, and
        // yes sets only its counterpart.
        if (mAddSearchList->Count() == 1) {
            result = AskQuestion(text) == mrYes;
        } else {
            bool forAll = false;
            const QString caption = move ? AddText("strMoveToCollectionTitle") : AddText("strAlreadyInCollectionTitle");
            const QString check = move ? AddTextFormat("strDoMoveForAllItems", {StatusName(mAddCollectionStatus)})
                                       : AddText("strDoForAllItems");
            const int answer = AskQuestionForAll(caption, text, check, forAll);
            result = answer == mrYes;
            if (result)
                mAddSearchList->SetApplyYesToAll(forAll);
            else
                mAddSearchList->SetApplyNoToAll(forAll);
        }
        break;
    }
    default: break;
    }
    mIgnoreEvents = ignoring;
    if (!mClosed)
        lbResults->viewport()->update();
}
