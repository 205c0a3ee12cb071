// The comic window's commands around the online database and the
// collection: merging issues into a trade paperback, key-information and
// value updates with their reports, linking and relinking, missing issues,
// submitting, the cloud collection page, marking a series completed, the
// rating editor, the filter panel's read-it buttons and status moves of
// whole folders.
#include "ui/main/fMain.h"
#include "global/dGlobal.h"
#include "ui/edit/fEditRating.h"
#include "online/cKeyUpdate.h"
#include "online/cValueUpdate.h"
#include "ui/add/fKeyUpdateReport.h"
#include "online/cComicIssueUpdate.h"
#include "ui/add/fBatchLinkFromAlmanexComic.h"
#include "ui/add/fMissingIssues.h"
#include "ui/add/fRelinkIssuesFromAlmanex.h"
#include "ui/add/fValueUpdateReport.h"
#include "ui/main/cOnlineUpdateLists.h"

#include "ui/add/fDownloadPrefs.h"

#include "comic/cComic.h"
#include "comic/cComicRoot.h"
#include "comic/cComicSection.h"
#include "filters/cFilterManager.h"
#include "filters/cValueConditions.h"
#include "model/cData.h"
#include "model/cLoans.h"
#include "model/cLookupItems.h"
#include "model/cPartialDate.h"
#include "services/DateUtils.h"
#include "services/ErrorDialog.h"
#include "services/FileUtils.h"
#include "services/Logger.h"
#include "services/MessageDialogs.h"
#include "services/ProductInfo.h"
#include "services/TextUtils.h"
#include "services/UserMessages.h"
#include "services/cComicPrefs.h"
#include "storage/cBookLookups.h"
#include "ui/common/cKVXRoundedButton.h"
#include "ui/common/cSlidePanel.h"
#include "ui/main/cMainViews.h"
#include "ui/main/cYearRangeSlider.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QLayout>
#include <QSlider>
#include <QCursor>
#include <QToolButton>
#include <cmath>
#include <unordered_set>

namespace {

// Grades above this index have no price-guide value.
constexpr int kHighestValuedGrade = 27;
// A comic with this link id is left out of the unlinked list that FillUpdateList builds, unless
// the caller passes includeAll. An id of 0 has no such effect, so that comic is still offered for
// linking.
constexpr int kNeverOfferLink = -999;
// Field number handed to the filter manager for the read-it choice. The condition it makes must be
// a TBoolCondition, otherwise AddFilterPanelProductFilters adds no read-it filter.
constexpr int kReadItField = 146;

} // namespace

// Makes the window's comic commands and then hooks up the views and the filter panel. The object
// names given here are what findChild goes by, so renaming one also means changing the code that
// looks it up.
void TfmMain::CreateComicCommands()
{
    // The window owns each action as its parent. Adding the action to the window as well lets a
    // shortcut work even when no visible menu holds the command.
    auto make = [this](const char* name, const QString& caption, const std::function<void()>& run) {
        auto* action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
        addAction(action);
        connect(action, &QAction::triggered, this, run);
        return action;
    };
    make("cmdMergeIntoTPB", QStringLiteral("Merge into TPB"), [this] { cmdMergeIntoTPBClick(); });
    make("cmdUpdateAllKeyInfo", QStringLiteral("Update Key Info"), [this] { cmdUpdateAllKeyInfoClick(); });
    make("cmdUpdateKeyInfoMulti", QStringLiteral("Update Key Info"), [this] { cmdUpdateKeyInfoMultiClick(); });
    make("cmdUpdateKeyInfo", QStringLiteral("Update Key Info"), [this] { cmdUpdateKeyInfoClick(); });
    make("cmdKeyReport", QStringLiteral("View Last Key Update Report"), [this] { cmdKeyReportClick(); });
    make("cmdUpdateAllComicValues", QStringLiteral("Update Values"), [this] { cmdUpdateAllComicValuesClick(); });
    make("cmdUpdateFromComicValuesMulti", QStringLiteral("Update Values"),
         [this] { cmdUpdateFromComicValuesMultiClick(); });
    make("cmdUpdateFromComicValues", QStringLiteral("Update Value"), [this] { cmdUpdateFromComicValuesClick(); });
    make("cmdValueReport", QStringLiteral("View Last Update Report"), [this] { cmdValueReportClick(); });
    make("cmdLinkOtherVariant", QStringLiteral("Relink Almanex variant"), [this] { cmdLinkOtherVariantClick(); });
    make("cmdBatchLink", QStringLiteral("Batch Link Comics"), [this] { cmdBatchLinkClick(); });
    make("cmdMatchSelectedIssues", QStringLiteral("Link Issue(s)"), [this] { cmdMatchSelectedIssuesClick(); });
    make("cmdFindMissingIssues", QStringLiteral("Find Missing Issues"), [this] { cmdFindMissingIssuesClick(); });
    // This action is kept in a member because UpdateMarkCompletedCaption changes its text, data
    // and visibility for each folder. It starts hidden, as no series folder has been handed over
    // yet.
    cmdMarkCompleted = make("cmdMarkCompleted", QStringLiteral("Mark as Completed"), [this] { cmdMarkCompletedClick(); });
    cmdMarkCompleted->setVisible(false);
    make("acSubmitToQZ", QStringLiteral("Submit to Tessel"), [this] { acSubmitToQZExecute(); });
    make("acUpdateByQuerying", QStringLiteral("Update Comics Automatically..."), [this] { acUpdateByQueryingExecute(); })
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    make("cmdComicDbWebsite", QStringLiteral("KVX Cloud Website"), [this] { cmdComicDbWebsiteClick(); });
    make("cmdSyncTessel", QStringLiteral("Synchronize With Tessel..."), [this] { cmdSyncTesselClick(); });
    // The hooks are set only if the views exist by now, so the views must be created before this
    // method runs.
    if (mViews) {
        beFolderSearch = mViews->beFolderSearch;
        // The views' preset edits reach the window's folder menu and choice.
        mViews->Hooks().BuildFolderMenu = [this] { BuildFolderMenu(); };
        mViews->Hooks().FolderFieldsChanged = [this] {
            BuildFolderMenu();
            UpdateFolderSearchNullString();
        };
    }
    // The book layer's part of the filter panel goes into the panel; its
    // changes apply after the panel's pause like the panel's own.
    if (pnFilterSlide && pnFilterSlide->layout() && pnBookFilter) {
        // Adding the panel to the layout moves it under a new parent. Qt does not show a child
        // added to an already visible parent, hence the explicit show().
        pnFilterSlide->layout()->addWidget(pnBookFilter);
        pnBookFilter->show();
    }
    for (QToolButton* button : {btFilterPanelReadItAll, btFilterPanelReadItYes, btFilterPanelReadItNo})
        connect(button, &QToolButton::clicked, this, [this] {
            // While mIgnoreEvents is set, changes to the controls schedule nothing. Code that sets
            // the controls itself can use it to avoid a needless filter run.
            if (!mIgnoreEvents)
                ScheduleApplyFilterPanel();
        });
    connect(tbYear, &TYearRangeSlider::Changed, this, [this] {
        if (!mIgnoreEvents)
            ScheduleApplyFilterPanel();
    });
}

// The list is emptied first, so a caller gets an empty list, not old entries, when there are no
// views, no collection or no valid list.
void TfmMain::GetSelectedItemsWithChildren(TDataRefList& list)
{
    list.Clear();
    if (mViews && mViews->Root() && mViews->mListValid)
        mViews->GetSelectedItems(list, true, true);
}

void TfmMain::AddFilterPanelProductFilters()
{
    TFilterManager* filters = FilterManager();
    if (!filters)
        return;
    // A choice of 0 adds no condition. A choice of 1 asks for comics whose read-it value equals 1,
    // and any other choice, such as 2, asks for 0.
    if (const int readIt = ReadItChoice(); readIt != 0) {
        std::unique_ptr<TCondition> condition = filters->CreateFilterPanelCondition(kReadItField, kListTypeMain);
        // The cast pointer only looks at the condition that the unique_ptr owns. Init has to come
        // before the move, which hands the object to the filter manager; a condition of another
        // type is simply freed at the end of the block.
        if (auto* read = dynamic_cast<TBoolCondition*>(condition.get())) {
            read->Init(bcEqual, readIt == 1 ? 1 : 0);
            filters->CreateFilterPanelFilter(std::move(condition));
        }
    }
    if (tbRating)
        AddBookFilterPanelFilters(*filters, tbRating->value(), tbRating->minimum());
}

void TfmMain::ResetFilterPanelControls()
{
    TfmMainBaseBook::ResetFilterPanelControls();
    ResetBookFilterPanel();
}

// --- Merge into a trade paperback --------------------------------------------------------

void TfmMain::cmdMergeIntoTPBClick()
{
    // Merging needs a writable comic collection and the main list. These checks come before
    // SaveState, so a refused command leaves the saved state as it was.
    auto* root = dynamic_cast<TComicRoot*>(Root());
    if (!root || root->ModeReadOnly() || mListType != kListTypeMain)
        return;
    SaveState();
    TDataRefList selected(nullptr, nullptr);
    GetSelectedItemsWithChildren(selected);
    if (selected.Count() == 0)
        return;
    // One TPB among the selected items refuses the whole merge. The check runs before the question
    // and before any change, so nothing has to be undone.
    for (int i = 0; i < selected.Count(); ++i)
        if (auto* comic = dynamic_cast<TComic*>(selected.getItem(i)); comic && comic->IsTPB()) {
            ShowInfoMessage(LangText(QStringLiteral("strCannotMergeTPBIssues"),
                                     QStringLiteral("A TPB cannot be merged into another TPB.")));
            return;
        }
    if (!AskYesNoQuestion(FormatPlaces(
            LangText(QStringLiteral("strMergeAsTPB"), QStringLiteral("Merge the %d selected comics into one TPB?")),
            {QString::number(selected.Count())})))
        return;
    // Qt stacks override cursors, so this call must be matched by restoreOverrideCursor. Keep
    // early returns out of the steps in between, or the wait cursor stays and the state stays
    // locked.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The saved state names items by id; no later save may walk rows of
    // comics that are gone.
    LockState();
    // The list stays invalid while comics leave the collection and the tree is rebuilt. It turns
    // valid again just before RefreshListTree, when no removed comic is left in the views.
    SetListValid(false);
    TComic* tpb = root->MergeComicsIntoTPB(nullptr, selected);
    // The issues go only once their TPB is in the collection: a merge that
    // made nothing removes nothing.
    if (tpb) {
        // The set is taken after the merge, so only selected items that are still in the
        // collection at that point are removed. Items are matched by pointer, and the TPB itself
        // is left out. With three selected issues still in the list, all three go into merged.
        const std::unordered_set<const TDataItem*> inCollection(root->ItemList()->begin(), root->ItemList()->end());
        std::vector<TDataItem*> merged;
        for (TDataItem* item : selected)
            if (item && item != tpb && inCollection.count(item))
                merged.push_back(item);
        RemoveFromCollection(merged);
    }
    // The current list may still point to the comics just removed, so it is emptied before
    // anything walks it again.
    if (TDataRefList* current = CurrentList())
        current->Clear();
    // The new TPB is settled after the issues have gone and before the save, so the database is
    // written with both steps done.
    if (tpb)
        root->SettleNewTPB(tpb);
    SaveDatabase();
    // The views hold no removed comic once the tree is built again.
    RefreshCollectionTree();
    SetListValid(true);
    RefreshListTree();
    // The lock is lifted before RestoreState, which then selects the new TPB;
    // cmdLinkOtherVariantClick keeps the same order.
    UnlockState();
    RestoreState(tpb, true, false);
    UpdateInterface();
    UpdateWindowCaption();
    QApplication::restoreOverrideCursor();
    if (!tpb)
        return;
    // The merge is already saved at this point. Answering no, or getting no update list, leaves a
    // complete TPB behind.
    if (!AskYesNoQuestion(LangText(QStringLiteral("strUpdateTBP"),
                                   QStringLiteral("Update the new TPB from the online database now?"))))
        return;
    std::unique_ptr<TTesselUpdateList> list = CreateUpdateList();
    if (!list)
        return;
    SaveState();
    TDataRefList only(nullptr, nullptr);
    only.Add(tpb);
    TDataRefList unlinked(nullptr, nullptr);
    // mUpdateList only borrows the list that the local unique_ptr owns. UpdateListLog and
    // ShowUpdateReport reach the running list through it, so it is set before the update starts
    // and cleared before the list is destroyed.
    mUpdateList = list.get();
    // With includeAll set, the TPB is offered for linking even if its id is kNeverOfferLink. A TPB
    // with id 0 adds no update and becomes the one entry in unlinked.
    FillUpdateList(only, &unlinked, *list, true);
    list->SetShowProgress(true, LangText(QStringLiteral("strUpdating"), QStringLiteral("Updating...")));
    list->UpdateCollection();
    // The flag is read now because the list is destroyed before the question about linking, which
    // is not asked after a cancelled update.
    const bool cancelled = list->Cancelled();
    mUpdateList = nullptr;
    list.reset();
    if (unlinked.Count() > 0 && !cancelled &&
        AskYesNoQuestion(LangText(QStringLiteral("strMatchItems"),
                                  QStringLiteral("Some items are not linked to the online database yet. "
                                                 "Would you like to link them now?")))) {
        DeactivateScannerInput();
        // MatchUnlinkedItems ignores this argument, so the state restored afterwards selects the
        // TPB whatever was linked.
        TDataItem* last = tpb;
        MatchUnlinkedItems(unlinked, last);
        ActivateScannerInput();
    }
    RestoreState(tpb, true, false);
    SaveDatabase();
}

// --- Update lists -----------------------------------------------------------------------------

std::unique_ptr<TTesselUpdateList> TfmMain::NewUpdateList(TUpdateListKind kind)
{
    // The caller owns the list. The kind chosen here later steers FillUpdateList and
    // ShowUpdateReport, and the callback sends the list's messages to UpdateListLog, so the window
    // must outlive the list.
    return std::make_unique<TOnlineUpdateList>(
        kind, this, [this](const QString& message, bool isError, int code) { UpdateListLog(message, isError, code); });
}

std::unique_ptr<TTesselUpdateList> TfmMain::CreateUpdateList()
{
    return NewUpdateList(TUpdateListKind::Comic);
}

// Turns comics into update requests of the list's kind and can gather comics that got no request.
// Items that are not comics are passed over, and neither list is cleared first, so entries already
// there stay.
void TfmMain::FillUpdateList(const TDataRefList& items, TDataRefList* unlinked, TTesselUpdateList& updateList,
                             bool includeAll)
{
    const bool values = updateList.Kind() == TUpdateListKind::Value;
    for (int i = 0; i < items.Count(); ++i) {
        auto* comic = dynamic_cast<TComic*>(items.getItem(i));
        if (!comic)
            continue;
        bool updated = false;
        if (values) {
            // Grades without a price-guide value are never sent.
            if (comic->QZComicID() > 0 && comic->Grade() <= kHighestValuedGrade) {
                TLookupItem* grade = comic->DynGrade();
                // A grade without a lookup item is sent as an empty name. Only cbChecked counts as
                // slabbed; any other state is passed on as false.
                updateList.AddValueUpdate(comic, comic->QZComicID(), grade ? grade->SortName() : QString(),
                                          BoolToTriState(comic->Slabbed() == cbChecked));
                updated = true;
            }
        } else if (comic->QZComicID() > 0) {
            updateList.AddUpdate(comic, comic->QZComicID());
            updated = true;
            if (comic->IsTPB() && comic->ComicSectionList())
                for (TDataItem* story : *comic->ComicSectionList())
                    if (auto* section = dynamic_cast<TComicSection*>(story))
                        updateList.AddUpdate(section, section->QZComicID());
        }
        // A null unlinked list switches the gathering off. Without includeAll, a comic with id 0
        // is added here but one with id -999 is not; with includeAll both are.
        if (!updated && unlinked && (includeAll || comic->QZComicID() != kNeverOfferLink))
            unlinked->Add(comic);
    }
}

// Looks at a TPB and at its stories separately, so the target can hold sections as well as comics.
// A TPB with id 40 whose stories have ids 0 and 12 adds only the first story. The target is added
// to, not cleared.
void TfmMain::CollectUnlinkedItems(const TDataRefList& items, TDataRefList* target)
{
    if (!target)
        return;
    for (int i = 0; i < items.Count(); ++i) {
        auto* comic = dynamic_cast<TComic*>(items.getItem(i));
        if (!comic)
            continue;
        if (comic->QZComicID() < 1)
            target->Add(comic);
        if (comic->IsTPB() && comic->ComicSectionList())
            for (TDataItem* story : *comic->ComicSectionList())
                if (auto* section = dynamic_cast<TComicSection*>(story); section && section->QZComicID() < 1)
                    target->Add(section);
    }
}

// Picks the report by the kind of the running list. A value list with no changed values, or
// without its report flag, shows nothing. A key list with no updated items falls back to the plain
// text of the base class, as does a call with no running list.
void TfmMain::ShowUpdateReport(const QString& text)
{
    TTesselUpdateList* list = mUpdateList;
    if (list && list->Kind() == TUpdateListKind::Value && list->mUseUpdateValuesReport &&
        list->UpdatedValueCount() > 0) {
        OpenValueReport(*list);
    } else if (list && list->Kind() == TUpdateListKind::Key && list->UpdatedItems() > 0) {
        OpenKeyReport(*list);
    } else if (!list || list->Kind() != TUpdateListKind::Value) {
        TfmMainBaseBook::ShowUpdateReport(text);
    }
}

void TfmMain::MatchUnlinkedItems(const TDataRefList& items, TDataItem*& /*selectItem*/)
{
    std::unique_ptr<TTesselUpdateList> list = NewUpdateList(TUpdateListKind::Batch);
    if (!list)
        return;
    // This can be called while another list is running, so the outer pointer is kept and put back
    // at the end. There must be no return in between: mUpdateList would then point to the
    // destroyed local list.
    TTesselUpdateList* const outer = std::exchange(mUpdateList, list.get());
    list->SetShowProgress(true, LangText(QStringLiteral("strUpdating"), QStringLiteral("Updating...")));
    // The dialog works on this list, and its update count afterwards decides whether an update is
    // offered.
    OpenBatchLink(items, *list);
    // The order of the tests matters: with nothing to update no question appears, and the download
    // settings open only after a yes. Cancelling the settings also skips the update.
    if (list->UpdateCount() > 0 &&
        AskYesNoQuestion(FormatPlaces(
            LangText(QStringLiteral("strBatchLinkMessage"), QStringLiteral("Update the %d linked comics now?")),
            {QString::number(list->UpdateCount())})) &&
        ConfirmDownloadSettings()) {
        list->UpdateCollection();
        ReportUpdateResult(*list);
    }
    mUpdateList = outer;
}

bool TfmMain::OpenDownloadSettings()
{
    // Updates only: the add column belongs to the options dialog.
    return TfmDownloadPrefs::OpenForm(this, true, false) == 1;
}

void TfmMain::RunUpdateCommand()
{
    TDataRefList items(nullptr, nullptr);
    GetItemsForUpdate(items);
    UpdateItems(items, NewUpdateList(TUpdateListKind::Batch), true);
}

void TfmMain::acUpdateByQueryingExecute()
{
    RunUpdateFromOnline();
}

// --- Key information and values ----------------------------------------------------------------

bool TfmMain::OpenKeyPrefs()
{
    return TfmKeyPrefs::OpenForm(this) == 1;
}

// Returns false when the settings dialog is cancelled or the warning is declined. The warning
// needs both values: 0 for download together with 2 for override. A download setting of 1 with
// override 2 passes without a question.
bool TfmMain::ConfirmKeyInfoSettings()
{
    if (!OpenKeyPrefs())
        return false;
    // Settings that download nothing but replace and clear would only clear.
    if (ComicPrefs && ComicPrefs->DownloadKeyInfo() == 0 && ComicPrefs->OverrideKeyInfo() == 2)
        return AskYesNoQuestion(LangText(QStringLiteral("strClearWarining"),
                                         QStringLiteral("These settings only clear the key information of the "
                                                        "comics. Continue?")));
    return true;
}

// Callers pass either a list or a single item, and a given list takes precedence. The settings are
// confirmed before the update list is made, so cancelling them changes nothing.
void TfmMain::RunKeyInfoUpdate(const TDataRefList* items, TDataItem* single)
{
    if (!ConfirmKeyInfoSettings())
        return;
    std::unique_ptr<TTesselUpdateList> list = NewUpdateList(TUpdateListKind::Key);
    if (!list)
        return;
    if (items)
        UpdateItems(*items, std::move(list), false);
    else
        UpdateItem(single, std::move(list), false);
}

void TfmMain::RunValueUpdate(const TDataRefList* items, TDataItem* single)
{
    std::unique_ptr<TTesselUpdateList> list = NewUpdateList(TUpdateListKind::Value);
    if (!list)
        return;
    // ShowUpdateReport opens the value report only for lists with this flag, so it must be set
    // before ownership of the list moves on.
    list->mUseUpdateValuesReport = true;
    if (items)
        UpdateItems(*items, std::move(list), false);
    else
        UpdateItem(single, std::move(list), false);
}

void TfmMain::cmdUpdateAllKeyInfoClick()
{
    // The command works on the filtered item list, not on the whole ItemList().
    if (Root())
        RunKeyInfoUpdate(&Root()->FilteredItemList(), nullptr);
}

void TfmMain::cmdUpdateKeyInfoMultiClick()
{
    TDataRefList items(nullptr, nullptr);
    GetItemsForUpdate(items);
    RunKeyInfoUpdate(&items, nullptr);
}

void TfmMain::cmdUpdateKeyInfoClick()
{
    if (TDataItem* comic = CurrentComic())
        RunKeyInfoUpdate(nullptr, comic);
}

void TfmMain::cmdUpdateAllComicValuesClick()
{
    if (Root())
        RunValueUpdate(&Root()->FilteredItemList(), nullptr);
}

void TfmMain::cmdUpdateFromComicValuesMultiClick()
{
    TDataRefList items(nullptr, nullptr);
    GetItemsForUpdate(items);
    RunValueUpdate(&items, nullptr);
}

void TfmMain::cmdUpdateFromComicValuesClick()
{
    if (TDataItem* comic = CurrentComic())
        RunValueUpdate(nullptr, comic);
}

// Opens nothing, without a message, when the list is not a TOnlineUpdateList or carries no value
// updates. OpenKeyReport does the same for key updates.
void TfmMain::OpenValueReport(TTesselUpdateList& list)
{
    auto* online = dynamic_cast<TOnlineUpdateList*>(&list);
    if (TValueUpdateList* values = online ? online->Values() : nullptr)
        TfmValueUpdateReport::OpenForm(this, *values, QString());
}

void TfmMain::OpenKeyReport(TTesselUpdateList& list)
{
    auto* online = dynamic_cast<TOnlineUpdateList*>(&list);
    if (TKeyUpdateList* keys = online ? online->Keys() : nullptr)
        TfmKeyUpdateReport::OpenForm(this, *keys, QString());
}

void TfmMain::cmdValueReportClick()
{
    // The report reads the last stored result; the list only carries it.
    if (std::unique_ptr<TTesselUpdateList> list = NewUpdateList(TUpdateListKind::Value))
        OpenValueReport(*list);
}

void TfmMain::cmdKeyReportClick()
{
    if (std::unique_ptr<TTesselUpdateList> list = NewUpdateList(TUpdateListKind::Key))
        OpenKeyReport(*list);
}

// --- Linking, missing issues, submitting --------------------------------------------------------

void TfmMain::OpenBatchLink(const TDataRefList& items, TTesselUpdateList& list)
{
    auto* online = dynamic_cast<TOnlineUpdateList*>(&list);
    // Only a list whose online part is a TComicBatchUpdateList can open the dialog, which is why
    // MatchUnlinkedItems asks for the Batch kind. Other lists return without a message.
    auto* batch = online ? dynamic_cast<TComicBatchUpdateList*>(&online->Online()) : nullptr;
    if (!batch)
        return;
    TDataItem* last = nullptr;
    TfmBatchLinkFromAlmanexComic::OpenForm(this, items, *batch, last);
}

bool TfmMain::OpenRelinkIssues(TDataItem* comic)
{
    auto* linked = dynamic_cast<TComic*>(comic);
    // A null item or one that is not a comic gives false without opening the dialog.
    return linked && TfmRelinkIssuesFromAlmanex::OpenForm(this, linked);
}

void TfmMain::cmdLinkOtherVariantClick()
{
    auto* comic = dynamic_cast<TComic*>(CurrentComic());
    if (!comic)
        return;
    SaveState();
    // The state is locked so that rebuilding the views cannot replace what was just saved.
    // Unlocking and restoring also run after a cancelled dialog, so every path past this point
    // gives the lock back.
    LockState();
    if (OpenRelinkIssues(comic)) {
        SaveAndRebuildViews();
    }
    UnlockState();
    RestoreState(comic, true, false);
}

TDataItem* TfmMain::OpenMissingIssues()
{
    TDataItem* added = nullptr;
    TfmMissingIssues::OpenForm(this, added);
    return added;
}

void TfmMain::cmdFindMissingIssuesClick()
{
    CheckDemoDatabase();
    DeactivateScannerInput();
    SaveState();
    // A null result means no comic was added, and the save and the refreshes are skipped. Scanner
    // input, the interface, the sync hint and the autosync below are handled either way.
    if (TDataItem* added = OpenMissingIssues()) {
        // The thumbnail is made before the save and the refreshes, so both already find it.
        added->CreateThumbnail();
        SaveDatabase();
        RefreshList();
        RefreshListTree();
        RestoreState(added, true, false);
        UpdateWindowCaption();
    }
    ActivateScannerInput();
    UpdateInterface();
    ShowSyncHint();
    StartAutosync(true, true);
}

void TfmMain::SubmitListToAlmanex(const TDataRefList& comics)
{
    if (!dmGlobal || comics.Count() == 0)
        return;
    // The submission works on its own list; the selection stays the window's.
    TDataRefList list(nullptr, nullptr);
    for (int i = 0; i < comics.Count(); ++i)
        list.Add(comics.getItem(i));
    dmGlobal->SubmitListToAlmanex(&list, this);
}

void TfmMain::acSubmitToQZExecute()
{
    if (mListType != kListTypeMain)
        return;
    TDataRefList comics(nullptr, nullptr);
    GetSelectedItems(comics, true);
    SubmitListToAlmanex(comics);
}

void TfmMain::cmdComicDbWebsiteClick()
{
    const QString user = OnlineUserName();
    // Without a user name the home page opens unchanged. A user "AnnB" gives the home page
    // followed by "cloud/annb/comics", with the whole address in lower case. The home page
    // constant has to end in a slash, since none is added here.
    const QString address = user.isEmpty()
                                ? ProductInfo::kHomePageUrl
                                : (ProductInfo::kHomePageUrl + QStringLiteral("cloud/") + user + QStringLiteral("/comics"))
                                      .toLower();
    OpenDocument(address);
}

// --- Series completed --------------------------------------------------------------------------

void TfmMain::UpdateMarkCompletedCaption(TDataItem* folderItem)
{
    if (!cmdMarkCompleted)
        return;
    // The cast also gives null for a null folder, so "no folder" and "not a series" both hide the
    // command.
    auto* series = dynamic_cast<TSeriesLookupItem*>(folderItem);
    if (!series) {
        cmdMarkCompleted->setVisible(false);
        // The stored pointer is dropped along with the visibility, so the hidden command keeps no
        // reference to an earlier series.
        cmdMarkCompleted->setData(QVariant());
        return;
    }
    cmdMarkCompleted->setText(series->Complete()
                                  ? LangText(QStringLiteral("strUnmarkCompleted"), QStringLiteral("Unmark as Completed"))
                                  : LangText(QStringLiteral("strMarkCompleted"), QStringLiteral("Mark as Completed")));
    cmdMarkCompleted->setData(QVariant::fromValue(static_cast<void*>(series)));
    cmdMarkCompleted->setVisible(true);
}

void TfmMain::cmdMarkCompletedClick()
{
    if (!cmdMarkCompleted || !Root())
        return;
    auto* item = static_cast<TDataItem*>(cmdMarkCompleted->data().value<void*>());
    auto* root = dynamic_cast<TComicRoot*>(Root());
    auto* series = dynamic_cast<TSeriesLookupItem*>(item);
    // The stored folder item must still be one of the collection's series.
    if (!series || !root || !root->SeriesList() || root->SeriesList()->IndexOf(series) < 0)
        return;
    series->SetComplete(!series->Complete());
    root->LookupItemModifiedSingle(root->SeriesList(), series);
    RefreshCollectionViews();
    // The caption names the next action, so it must be renewed after the switch: a series just
    // marked as completed now shows "Unmark as Completed".
    UpdateMarkCompletedCaption(series);
}

// --- Rating editor and the log of update lists -------------------------------------------------

int TfmMain::OpenEditRating(TDataItem* /*comic*/, int rating)
{
    // The pop-up opens where the person clicked; cancelled, the rating stays.
    int edited = rating;
    return TfmEditRating::OpenForm(this, QCursor::pos(), edited) ? edited : rating;
}

void TfmMain::EditRating(TDataItem* item)
{
    auto* comic = dynamic_cast<TComic*>(item ? item : CurrentComic());
    // A null item stands for the current comic. The rating belongs to the main section, so a comic
    // without one cannot be rated, nor can any comic in a read-only collection.
    if (!comic || !comic->MainComicSection() || !Root() || Root()->ModeReadOnly())
        return;
    TComicSection* section = comic->MainComicSection();
    const int rating = OpenEditRating(comic, section->MyRating());
    if (rating != section->MyRating())
        section->SetMyRating(rating);
    // Only a real rating marks a comic read.
    if (rating > 0 && ComicPrefs && ComicPrefs->SetReadItFromRating() && comic->ReadTimes() == 0) {
        comic->SetReadTimes(1);
        // A reading date already present is kept. The floor drops the fraction of the current time
        // value, so 45000.75 is stored as 45000.
        if (ComicPrefs->SetReadWhenFromReadIt() && comic->ReadingDate().IsEmpty())
            comic->ReadingDate().SetExactDate(std::floor(NowDateTime()));
    }
    comic->Modify();
    UpdateInterface();
}

void TfmMain::UpdateListLog(const QString& message, bool isError, int errorCode)
{
    if (pnFilter) {
        QPalette palette = pnFilter->palette();
        // The colour is set on every message, so the first normal message after an error takes the
        // red away again.
        palette.setColor(QPalette::WindowText, isError ? QColor(Qt::red) : QApplication::palette().color(QPalette::WindowText));
        pnFilter->setPalette(palette);
        if (isError) {
            // The panel shows the general text with the code, such as "Online service error 404"
            // for code 404. The dialog prefers the message itself and uses the general text only
            // when the message is empty.
            const QString text = FormatMessageTemplate(
                LangText(QStringLiteral("strOnlineError"), QStringLiteral("Online service error %s")),
                {QString::number(errorCode)});
            pnFilter->setText(text);
            ShowErrorDialog(message.isEmpty() ? text : message);
        }
    }
    // Messages can also come from a list that was never made the running one, so the pointer is
    // tested first.
    if (mUpdateList)
        mUpdateList->SetMessage(message);
}
