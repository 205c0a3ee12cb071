// The item commands of the main window: add, edit with Next and Previous,
// edit many at once, duplicate and remove.
#include "ui/main/fMainBase.h"

#include "model/cCheckField.h"
#include "model/cLoans.h"
#include "model/cRootItem.h"
#include "platform/input/AppInput.h"
#include "services/MessageDialogs.h"
#include "services/cLangTable.h"
#include "services/dLocalisation.h"
#include "services/UserMessages.h"
#include "services/Logger.h"
#include "services/cVellorPrefs.h"
#include "services/fProcess.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <unordered_set>

namespace {

// The item commands' texts, in the main window's table.
const TLangTable& ItemCommandTexts()
{
    static const TLangDesignText kTexts[] = {
        {"IDS_23", "Are you sure you want to remove%s\"%s\" ?"},
        {"IDS_24", "Are you sure you want to remove the %d selected items ?"},
        {"IDS_25", "This item is loaned. Are you sure you want to remove it?"},
    };
    static TLangTable table;
    static const bool registered = [] {
        AddDesignTexts(table, kTexts);
        table.Register(QStringLiteral("fmMain"), &dmLocalisation().siLangDisp);
        return true;
    }();
    (void)registered;
    return table;
}

QString RemoveOneQuestion(const QString& name)
{
    return FormatMessageTemplate(ItemCommandTexts().GetText(QStringLiteral("IDS_23")), {QStringLiteral("\n"), name});
}

QString RemoveManyQuestion(int count)
{
    return ItemCommandTexts().GetText(QStringLiteral("IDS_24")).replace(QStringLiteral("%d"), QString::number(count));
}

QString RemoveLoanedQuestion()
{
    return ItemCommandTexts().GetText(QStringLiteral("IDS_25"));
}

// Replaces one reference of a list in place; nothing when the old item is not in it.
void ReplaceReference(TDataRefList& list, TDataItem* oldItem, TDataItem* newItem)
{
    const int index = list.IndexOf(oldItem);
    if (index < 0)
        return;
    list.InsertByIndex(index, newItem);
    list.RemoveByIndex(index + 1);
}

// While the window's item screen is open, what the screen takes out of the
// collection (issues merged into a trade paperback) goes as Remove takes it.
class TScreenRemovals {
public:
    explicit TScreenRemovals(TfmMainBase* window)
        : mPrevious(std::exchange(DataItemFormServices().RemoveFromCollection,
                                  [window](TDataItem* item) { window->RemoveFromCollection(item); }))
    {
    }
    ~TScreenRemovals() { DataItemFormServices().RemoveFromCollection = std::move(mPrevious); }
    TScreenRemovals(const TScreenRemovals&) = delete;
    TScreenRemovals& operator=(const TScreenRemovals&) = delete;

private:
    std::function<void(TDataItem*)> mPrevious;
};

} // namespace

// --- Commands ---

void TfmMainBase::CreateItemCommands()
{
    const struct {
        QAction*& action;
        const char* name;
        const char* caption;
        const char* hint;
        QKeySequence keys;
        std::function<void()> run;
    } commands[] = {
        {acAddItem, "acAddItem", "&Add Item...", "Add New Item", QKeySequence(Qt::Key_Insert),
         [this] { acAddItemExecute(); }},
        {acEditItem, "acEditItem", "&Edit Item...", "Edit Selected Item", QKeySequence(Qt::CTRL | Qt::Key_Return),
         [this] { acEditItemExecute(); }},
        {acBatchEdit, "acBatchEdit", "Edit Multiple Items...", "Edit Multiple Items",
         QKeySequence(Qt::SHIFT | Qt::Key_Return), [this] { acBatchEditExecute(); }},
        {acDuplicateItem, "acDuplicateItem", "&Duplicate Item...", "Duplicate Selected Item",
         QKeySequence(Qt::CTRL | Qt::Key_Insert), [this] { acDuplicateItemExecute(); }},
        {acRemoveItem, "acRemoveItem", "&Remove Item(s)...", "Remove Selected Item(s)", QKeySequence(),
         [this] { acRemoveItemExecute(); }},
    };
    for (const auto& command : commands) {
        command.action = new QAction(QString::fromLatin1(command.caption), this);
        command.action->setObjectName(QString::fromLatin1(command.name));
        command.action->setToolTip(QString::fromLatin1(command.hint));
        command.action->setShortcut(command.keys);
        connect(command.action, &QAction::triggered, this, command.run);
        addAction(command.action);
    }
    // Edit Item runs it for a multiple selection.
    acBatchEdit->setVisible(false);
    acToggleEditMode = new QAction(QStringLiteral("Edit Mode"), this);
    acToggleEditMode->setObjectName(QStringLiteral("acToggleEditMode"));
    acToggleEditMode->setCheckable(true);
}

void TfmMainBase::AddItemCommandsMenu()
{
    if (!acAddItem || findChild<QMenu*>(QStringLiteral("mnEdit")))
        return;
    QMenu* editMenu = menuBar()->addMenu(QStringLiteral("&Edit"));
    editMenu->setObjectName(QStringLiteral("mnEdit"));
    for (QAction* action : {acAddItem, acEditItem, acBatchEdit, acDuplicateItem, acRemoveItem})
        editMenu->addAction(action);
}

bool TfmMainBase::InEditMode() const
{
    return acToggleEditMode && acToggleEditMode->isChecked();
}

void TfmMainBase::SetInEditMode(bool value)
{
    if (acToggleEditMode)
        acToggleEditMode->setChecked(value);
}

bool TfmMainBase::InSelectionMode() const
{
    return Prefs && Prefs->MainSelectionMode() && !InEditMode();
}

// --- What the commands ask of the views (base answers) ---

TDataRefList* TfmMainBase::CurrentList() const
{
    return mCurrentList.get();
}

void TfmMainBase::GetSelectedItems(TDataRefList& list, bool /*mainOnly*/)
{
    list.Clear();
    if (TDataItem* item = GetCurrentItem())
        list.Add(item);
}

bool TfmMainBase::OpenItemForm(QWidget* owner, TDataItem* item, TItemEntryMode entryMode,
                               TDataCheckFieldList* checkFields, TIDSet& clearIDs)
{
    const TScreenRemovals removals(this);
    return TfmDataItemBase::OpenForm(GetItemFormClass(), owner, item, entryMode, checkFields, clearIDs);
}

bool TfmMainBase::ConfirmItemRemoval(const QString& question)
{
    return AskYesNo(question) == mrYes;
}

bool TfmMainBase::ConfirmLoanedItemRemoval(TDataItem* /*item*/)
{
    return AskYesNo(RemoveLoanedQuestion()) == mrYes;
}

void TfmMainBase::GetEditableItems(TDataRefList& list)
{
    list.Clear();
    if (TDataRefList* current = CurrentList())
        for (TDataItem* item : *current)
            if (item && item->IsEditable())
                list.Add(item);
}

// --- Add ---

void TfmMainBase::acAddItemExecute()
{
    TRootItem* root = Root();
    if (!root)
        return;
    BlockSync(true, false);
    CheckDemoDatabase();
    root = Root();
    TMainDataList* items = root->ItemList();
    TDataItem* item = items->AddNew();
    if (!item) {
        BlockSync(false, true);
        return;
    }
    item->SetDefaults();
    SaveState();
    items->SetItemIndex(item);

    DeactivateScannerInput();
    TIDSet clearIDs;
    bool saved = false;
    try {
        saved = OpenItemForm(this, item, emAdd, nullptr, clearIDs);
    } catch (...) {
        // The new item goes with the failed screen.
        items->Extract(item);
        ActivateScannerInput();
        BlockSync(false, true);
        throw;
    }
    if (saved) {
        item->CreateThumbnail();
        root->AllocateIndex();
        item->MarkDirtyAndModify();
        CurrentList()->Clear();
        SaveDatabase();
        RefreshCollectionTree();
        RefreshListTree();
        RestoreState(item, true, false);
        UpdateWindowCaption();
    } else {
        // A cancelled add leaves no trace.
        root->FilteredItemList().Remove(item);
        root->CheckItem(item, false);
        items->Extract(item);
    }
    ActivateScannerInput();
    UpdateInterface();
    ShowSyncHint();
    BlockSync(false, true);
}

// --- Edit ---

void TfmMainBase::acEditItemExecute()
{
    if (GetSelectedCount() < 2)
        EditItem(GetCurrentCollectionItem());
    else
        acBatchEditExecute();
}

void TfmMainBase::EditItem(TDataItem* item)
{
    BeginViewsUpdate();
    BlockSync(true, false);
    DeactivateScannerInput();
    mEditItem = item;
    if (item && Root()) {
        mEditItemList = std::make_unique<TDataRefList>(nullptr, nullptr);
        if (ListShowsMainItems())
            GetEditableItems(*mEditItemList);
        if (mEditItemList->IndexOf(item) < 0) {
            mEditItemList->Clear();
            mEditItemList->Add(item);
        }
        mEditItemIndex = mEditItemList->IndexOf(item);
        mWasItemEdited = false;
        mLastEditedItem = nullptr;

        TDataItem* reselect = item;
        if (mCurrentView == 0)
            if (TDataItem* focused = FocusedListItem())
                reselect = focused;
        SaveState();
        CollapseFocusedMainRow();

        const TScreenRemovals removals(this);
        TfmDataItemBase::OpenFormCallbackMode(
            GetItemFormClass(), this, emEdit,
            [this](TGetAction action, TDataItem*& shown, bool& next, bool& previous) {
                GetEditItem(action, shown, next, previous);
            });
        // A screen left by an error gives its working copy up here.
        mEditItemCopy.reset();

        if (mWasItemEdited) {
            SaveDatabase();
            // Rows that showed parts of a replaced item (its stories) went
            // with it: the state saved before the edit stands, and the
            // rebuild reads none of those rows.
            const bool rowsFreed = !mListValid;
            if (rowsFreed) {
                CurrentList()->Clear();
                RebuildListFromTree();
                LockState();
            }
            RefreshCollectionTree();
            RefreshListTree();
            if (rowsFreed)
                UnlockState();
            reselect = mLastEditedItem;
            AfterEditRefresh();
        }
        RestoreState(reselect, true, Prefs && Prefs->AfterEditStayInFolder());
        SetListValid(true);
        update();
        UpdateInterface();
        mEditItemList.reset();
    }
    mEditItem = nullptr;
    ActivateScannerInput();
    BlockSync(false, true);
    EndViewsUpdate();
}

void TfmMainBase::GetEditItem(TGetAction action, TDataItem*& item, bool& nextAllowed, bool& previousAllowed)
{
    TRootItem* root = Root();
    const auto giveOutCopy = [this, root, &item] {
        mEditItemCopy = mEditItem ? mEditItem->Copy(root, root->ItemList(), true, true) : nullptr;
        item = mEditItemCopy.get();
    };
    switch (action) {
    case gaStart:
        mWasItemEdited = false;
        giveOutCopy();
        mLastEditedItem = nullptr;
        break;
    case gaNext:
    case gaPrevious:
        CommitEditedCopy();
        mEditItemIndex += action == gaNext ? 1 : -1;
        mLastEditedItem = mEditItem;
        mEditItem = mEditItemList && mEditItemIndex >= 0 && mEditItemIndex < mEditItemList->Count()
                        ? mEditItemList->getItem(mEditItemIndex) : nullptr;
        // An invalid list may hold freed items: nothing is selected in it.
        if (mListValid)
            SelectItem(mEditItem);
        giveOutCopy();
        break;
    case gaOK:
        CommitEditedCopy();
        mLastEditedItem = mEditItem;
        item = nullptr;
        SetListValid(false);
        break;
    case gaCancel:
        // The screen's changes of the item shown are dropped.
        mEditItemCopy.reset();
        mLastEditedItem = mEditItem;
        item = nullptr;
        break;
    }
    UpdateInfoPanel();
    const int count = mEditItemList ? mEditItemList->Count() : 0;
    nextAllowed = mEditItemIndex < count - 1 && count > 1;
    previousAllowed = mEditItemIndex > 0 && count > 1;
}

void TfmMainBase::CommitEditedCopy()
{
    TRootItem* root = Root();
    TDataItem* oldItem = mEditItem;
    if (!root || !oldItem || !mEditItemCopy)
        return;
    TMainDataList* items = root->ItemList();
    const int index = items->IndexOf(oldItem);
    if (index < 0) {
        // Only an item of the collection's list is replaced; anything else
        // (a story) would end up in the list of comics.
        LogMessage(QStringLiteral("TfmMainBase.CommitEditedCopy - the edited item is not in the collection"), true,
                   kLogError, CurrentLogLevel());
        mEditItemCopy.reset();
        return;
    }
    TDataItem* copy = mEditItemCopy.get();

    if (auto* loans = dynamic_cast<TLoanList*>(&root->LoanList()))
        loans->EditHistory(oldItem, copy);
    copy->SetLoanInfo(oldItem->LoanInfo());

    SetListValid(false);
    std::unique_ptr<TDataItem> oldOwned = items->Extract(oldItem);
    items->InsertOwnedByIndex(index, std::move(mEditItemCopy));

    // Every list of references that held the old item now holds the copy.
    const bool listShowsItems = ListShowsMainItems();
    if (listShowsItems)
        if (TDataRefList* current = CurrentList())
            ReplaceReference(*current, oldItem, copy);
    ReplaceReference(root->FilteredItemList(), oldItem, copy);
    if (oldItem->Checked() || root->CheckedItems().IndexOf(oldItem) >= 0) {
        root->CheckItem(oldItem, false);
        root->CheckItem(copy, true);
    }
    if (mEditItemList)
        ReplaceReference(*mEditItemList, oldItem, copy);

    // A new thumbnail only when the picture it shows changed or is missing:
    // a step through unchanged items decodes no cover.
    if (copy->GetFrontImageFile() != oldItem->GetFrontImageFile() || copy->ThumbFilePath().isEmpty()
        || !QFileInfo::exists(copy->ThumbFilePath()))
        copy->CreateThumbnail();
    mWasItemEdited = true;
    if (!ReassignDataItem(oldItem, copy))
        LogMessage(QStringLiteral("TfmMainBase.GetEditItem - ReassignDataItem returned false"), true, kLogError,
                   CurrentLogLevel());
    // The story list still holds the old item's stories, which go with it:
    // it stays invalid until it is rebuilt at the end of the edit cycle.
    if (listShowsItems)
        SetListValid(true);
    RefreshItemImages(copy);
    mEditItem = copy;
    oldOwned.reset();
}

// --- Edit Multiple Items ---

void TfmMainBase::acBatchEditExecute()
{
    CheckDemoDatabase();
    TDataRefList list(nullptr, nullptr);
    GetSelectedItems(list, true);
    if (list.Count() > 0)
        BatchEditItems(list);
    StartAutosync();
}

void TfmMainBase::BatchEditItems(const TDataRefList& items)
{
    TRootItem* root = Root();
    if (!root)
        return;
    // The template is never part of the collection; it keeps its root for
    // the values its screen picks.
    TMainDataList* itemList = root->ItemList();
    std::unique_ptr<TDataItem> templateItem = itemList->Extract(itemList->AddNew());
    if (!templateItem)
        return;
    templateItem->SetOwner(root);
    templateItem->SetParent(itemList);
    SaveState();
    auto checkFields = std::make_unique<TDataCheckFieldList>(nullptr, nullptr);
    TIDSet clearIDs;
    if (OpenItemForm(this, templateItem.get(), emBatchEdit, checkFields.get(), clearIDs)) {
        ApplyBatchTemplate(items, templateItem.get(), clearIDs, checkFields.get());
        SaveDatabase();
        RefreshCollectionTree();
        RefreshListTree();
        RestoreState(nullptr, true, true);
        UpdateInterface();
        UpdateWindowCaption();
    }
    update();
}

void TfmMainBase::ApplyBatchTemplate(const TDataRefList& items, TDataItem* templateItem, const TIDSet& clearIDs,
                                     TDataCheckFieldList* checkFields)
{
    TProcess process(this);
    process.SetCaption(DataItemFormTexts::BatchEditCaption());
    process.SetMaxValue(items.Count());
    // Half-applied changes would leave the collection between two states.
    process.HideCancelButton();
    TProcessRun run(process);
    const int count = items.Count();
    // The bar moves by whole percents: no event processing per item.
    const int step = std::max(1, count / 100);
    for (int i = 0; i < count; ++i) {
        TDataItem* item = items.getItem(i);
        if (item && item->IsEditable()) {
            item->Update(templateItem, clearIDs);
            item->UpdateCheckFields(templateItem, checkFields);
            item->Modify();
        }
        if ((i + 1) % step == 0)
            process.UpdateProgressBar(i + 1);
    }
}

// --- Duplicate ---

void TfmMainBase::acDuplicateItemExecute()
{
    DuplicateItem(GetCurrentItem());
}

void TfmMainBase::DuplicateItem(TDataItem* item)
{
    TRootItem* root = Root();
    // Only the collection's own items are copied into its list.
    if (!item || !root || root->ItemList()->IndexOf(item) < 0)
        return;
    SaveState();
    TMainDataList* items = root->ItemList();
    std::unique_ptr<TDataItem> copy = item->Copy(root, items, false, false);
    // The copy is no longer tied to an online entry, nor to the original's loans.
    copy->Unlink();
    copy->LoanList().Clear();
    copy->SetLoanInfo(nullptr);
    items->SetItemIndex(copy.get());
    TDataItem* added = copy.get();
    items->AddOwned(std::move(copy));
    root->AllocateIndex();
    SaveDatabase();
    RefreshCollectionTree();
    RefreshListTree();
    RestoreState(added, true, true);
    UpdateInterface();
    UpdateInfoPanel();
    UpdateWindowCaption();
}

// --- Remove ---

void TfmMainBase::acRemoveItemExecute()
{
    TDataRefList list(nullptr, nullptr);
    if (ListShowsMainItems())
        GetSelectedItems(list, true);
    if (list.Count() == 0)
        if (TDataItem* current = GetCurrentItem())
            list.Add(current);
    RemoveItems(list);
}

void TfmMainBase::RemoveItems(const TDataRefList& items)
{
    TRootItem* root = Root();
    // Nothing to remove asks nothing.
    if (!root || items.Count() == 0)
        return;
    BlockSync(true, false);
    const QString question =
        items.Count() == 1 ? RemoveOneQuestion(items.getItem(0)->DisplayString()) : RemoveManyQuestion(items.Count());
    if (Prefs && Prefs->ConfirmItemRemoval() && !ConfirmItemRemoval(question)) {
        BlockSync(false, false);
        return;
    }
    SaveState();
    // The saved state names items by id; no later save may walk rows of
    // comics that are gone.
    LockState();
    SetListValid(false);
    TMainDataList* itemList = root->ItemList();
    // One look-up table for the whole pass: removing many comics stays
    // linear in the collection, never a search per comic.
    const std::unordered_set<const TDataItem*> inCollection(itemList->begin(), itemList->end());
    std::vector<TDataItem*> doomed;
    std::unordered_set<const TDataItem*> taken;
    for (TDataItem* item : items) {
        if (!item || !inCollection.count(item) || !taken.insert(item).second)
            continue;
        if (item->LoanInfo() && !ConfirmLoanedItemRemoval(item))
            continue;
        doomed.push_back(item);
    }
    RemoveFromCollection(doomed);
    CurrentList()->Clear();
    SaveDatabase();
    EndListRebuild();
}

void TfmMainBase::EndListRebuild()
{
    RebuildListViews();
    BlockSync(false, false);
}

void TfmMainBase::RebuildListViews()
{
    RefreshCollectionTree();
    SetListValid(true);
    RefreshListTree();
    UnlockState();
    RestoreState(nullptr, true, true);
    UpdateInterface();
    UpdateInfoPanel();
    UpdateWindowCaption();
}

void TfmMainBase::RemoveCloudRemovals(TRootItem* root, const std::vector<TDataItem*>& items)
{
    if (!root || root != Root()) {
        if (root)
            root->RemoveItems(items, false);
        return;
    }
    // As a removal of the person's own, but not recorded for the sync, and
    // with the sync's blocking left as it is (the sync itself runs).
    SaveState();
    LockState();
    SetListValid(false);
    RemoveFromCollection(items, false);
    if (TDataRefList* current = CurrentList())
        current->Clear();
    RebuildListViews();
}

void TfmMainBase::RemoveFromCollection(TDataItem* item)
{
    RemoveFromCollection(std::vector<TDataItem*>{item});
}

void TfmMainBase::RemoveFromCollection(const std::vector<TDataItem*>& items, bool recordForSync)
{
    TRootItem* root = Root();
    std::unordered_set<const TDataItem*> doomed;
    for (TDataItem* item : items)
        if (item)
            doomed.insert(item);
    if (!root || doomed.empty())
        return;
    const auto isDoomed = [&doomed](TDataItem* entry) { return doomed.count(entry) > 0; };
    if (TDataRefList* current = CurrentList())
        current->RemoveIf(isDoomed);
    // The collection's own steps (loans, lists, the sync's removal list).
    root->RemoveItems(items, recordForSync);
    // Each removed comic is one local change for the sync status.
    for (std::size_t i = 0; recordForSync && i < doomed.size(); ++i)
        PostToMainForm(WM_UPDATECLOUDSYNCSTATUS);
}
