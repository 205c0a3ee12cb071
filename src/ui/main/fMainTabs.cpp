// The collection tabs: one tab per collection of the open file, the lists
// filtered to the selected tab's collection, a tab menu (edit, remove,
// manage), a new-tab button, tabs dragged into another order, and the
// "Move to other collection" menu for the selected comics.
#include "ui/main/fMainBase.h"
#include "ui/tools/fCollection.h"

#include "filters/cFilterManager.h"
#include "model/cData.h"
#include "model/cRootItem.h"
#include "services/MessageDialogs.h"
#include "services/cComicPrefs.h"

#include <QAction>
#include <QBoxLayout>
#include <QInputDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QTabBar>
#include <QToolButton>

namespace {
// Builds the strip of collection tabs with its menus, and carries a choice of collection through
// to the filter and the lists. A released mouse button reaches tcCollectionMouseUp by an event
// filter and a queued call; a newly chosen tab then goes to SwitchCollection, which sets the
// filter, refreshes, and rebuilds tabs and move menu last. Tabs carry their collection's id as tab
// data, so handlers look collections up by id, not by tab index. SetCollectionFilter sets
// mSelectedCollectionId and the root's active id together, and mEditCollection holds the
// collection the tab menu acts on.
constexpr int kCollectionField = 218;

// Watches the tab bar for the release of a mouse button.
class TTabMouseWatcher : public QObject {
public:
    TTabMouseWatcher(QObject* parent, std::function<void(Qt::MouseButton, const QPoint&)> onRelease)
        : QObject(parent), mOnRelease(std::move(onRelease))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // The tab bar ends its own drag first: the tabs may be built
            // anew only after it.
            const Qt::MouseButton button = mouse->button();
            // Button and position are copied out here because the event object no longer exists
            // when the queued call runs.
            const QPoint position = mouse->position().toPoint();
            // The watcher is the context object of the queued call, so a call still waiting is
            // dropped if the watcher is destroyed first.
            QMetaObject::invokeMethod(
                this, [this, button, position] { mOnRelease(button, position); }, Qt::QueuedConnection);
        }
        // The base filter returns false, so the tab bar still receives the release and can finish
        // its drag.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(Qt::MouseButton, const QPoint&)> mOnRelease;
};
} // namespace

// Creates the controls once, without any tabs: the strip stays hidden until BuildCollectionTabs
// fills and shows it. The handlers connected here read mEditCollection, which a right click sets
// before the menu opens.
void TfmMainBase::CreateCollectionTabs()
{
    auto* strip = new QWidget(pnParent);
    strip->setObjectName(QStringLiteral("pnCollectionTabs"));
    auto* layout = new QHBoxLayout(strip);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    tcCollection = new QTabBar(strip);
    tcCollection->setObjectName(QStringLiteral("tcCollection"));
    tcCollection->setMovable(true);
    tcCollection->setExpanding(false);
    tcCollection->setDrawBase(false);
    // The selected collection's caption is bold.
    tcCollection->setStyleSheet(QStringLiteral("QTabBar::tab:selected { font-weight: bold; }"));
    btNewCollectionTab = new QToolButton(strip);
    btNewCollectionTab->setObjectName(QStringLiteral("btNewCollectionTab"));
    btNewCollectionTab->setText(QStringLiteral("+"));
    btNewCollectionTab->setAutoRaise(true);
    layout->addWidget(tcCollection);
    layout->addWidget(btNewCollectionTab);
    layout->addStretch(1);
    strip->hide();
    // Index 0 puts the strip ahead of what the panel's layout already holds. Without a box layout
    // it stays an unplaced child of pnParent.
    if (auto* parentLayout = qobject_cast<QBoxLayout*>(pnParent->layout()))
        parentLayout->insertWidget(0, strip);
    connect(btNewCollectionTab, &QToolButton::clicked, this, [this] { tcCollectionNewTabButtonClick(); });
    // The list follows each step of a drag; the tabs are built anew once it ends.
    connect(tcCollection, &QTabBar::tabMoved, this, [this](int from, int to) {
        if (!mIgnoreEvents && Root())
            Root()->CollectionList().Move(from, to);
    });
    tcCollection->installEventFilter(new TTabMouseWatcher(
        this, [this](Qt::MouseButton button, const QPoint& position) { tcCollectionMouseUp(button, position); }));

    pnCollectionBar = new QMenu(this);
    pnCollectionBar->setObjectName(QStringLiteral("pnCollectionBar"));
    cmdEditCollection = pnCollectionBar->addAction(QStringLiteral("Edit Collection"));
    cmdEditCollection->setObjectName(QStringLiteral("cmdEditCollection"));
    cmdRemoveCollection = pnCollectionBar->addAction(QStringLiteral("Remove Collection"));
    cmdRemoveCollection->setObjectName(QStringLiteral("cmdRemoveCollection"));
    pnCollectionBar->addSeparator();
    cmdManageCollections = pnCollectionBar->addAction(QStringLiteral("Manage Collections"));
    cmdManageCollections->setObjectName(QStringLiteral("cmdManageCollections"));
    connect(cmdEditCollection, &QAction::triggered, this, [this] {
        // The collection is saved and the tabs rebuilt only when the dialog reports success.
        // mEditCollection is cleared either way, so the pointer does not outlive the command.
        if (mEditCollection && OpenCollectionDialog(LangText(QStringLiteral("strCollectionEdit"),
                                                             QStringLiteral("Edit Collection")),
                                                    mEditCollection)) {
            SaveDatabase();
            RefreshCollectionTabs();
        }
        mEditCollection = nullptr;
    });
    connect(cmdRemoveCollection, &QAction::triggered, this, [this] { cmdRemoveCollectionClick(); });
    // A new or renamed collection shows in the tabs and the move menu at once.
    connect(cmdManageCollections, &QAction::triggered, this, [this] {
        if (OpenManageCollections())
            RefreshCollectionTabs();
    });
    // One menu of that name: the menu bar and the item menu find it by name,
    // and a second one would stay empty there.
    cmdChangeCollection = findChild<QMenu*>(QStringLiteral("cmdChangeCollection"));
    if (!cmdChangeCollection) {
        cmdChangeCollection = new QMenu(QStringLiteral("Move to other collection"), this);
        cmdChangeCollection->setObjectName(QStringLiteral("cmdChangeCollection"));
    }
}

void TfmMainBase::RefreshCollectionTabs()
{
    BuildCollectionTabs();
    BuildMoveToCollectionMenu();
}

// Rebuilds the tabs from the collection list. With a single collection the strip shows only if the
// preference asks for it; with two or more it shows whatever the preference says.
void TfmMainBase::BuildCollectionTabs()
{
    TRootItem* root = Root();
    if (!tcCollection || !root)
        return;
    QWidget* strip = tcCollection->parentWidget();
    TCollectionList& collections = root->CollectionList();
    const bool show = collections.Count() > 1 || (Prefs && Prefs->ShowCollectionTabs());
    if (!show) {
        // The tabs keep what they held.
        strip->hide();
        return;
    }
    // The old value is put back at the end instead of false, so a caller that already ignores
    // events keeps doing so after the rebuild.
    const bool ignore = mIgnoreEvents;
    mIgnoreEvents = true;
    {
        // Removing and adding tabs changes the current index, and the blocker keeps the tab bar
        // from signalling those steps as if the user had made them.
        const QSignalBlocker block(tcCollection);
        while (tcCollection->count() > 0)
            tcCollection->removeTab(0);
        // Sorting comes before the loop so that tab order and list order agree: tabMoved passes
        // tab indexes straight to the list's Move.
        collections.Sort();
        // Removing needs at least two collections, so the last one cannot be removed from this
        // menu.
        cmdRemoveCollection->setEnabled(collections.Count() >= 2);
        int selected = -1;
        const QIcon tabIcon = mCollectionTabIcons.images.size() > 1 ? QIcon(mCollectionTabIcons.images[1]) : QIcon();
        for (int i = 0; i < collections.Count(); ++i) {
            TCollectionObject* collection = collections.getItem(i);
            const int index = tcCollection->addTab(tabIcon, collection->DisplayName());
            tcCollection->setTabData(index, collection->Id());
            // The tab to select is found by the root's active id, so that id must be up to date
            // before a rebuild. If no collection matches, the tab bar keeps its own choice.
            if (collection->Id() == root->ActiveCollectionId())
                selected = index;
        }
        if (selected >= 0)
            tcCollection->setCurrentIndex(selected);
        if (!mCollectionTabIcons.images.isEmpty())
            btNewCollectionTab->setIcon(QIcon(mCollectionTabIcons.images[0]));
    }
    mIgnoreEvents = ignore;
    strip->show();
}

// Refills the menu with the collections other than the active one, since moving comics to where
// they are shown already would do nothing useful. It has to run again whenever the active
// collection changes.
void TfmMainBase::BuildMoveToCollectionMenu()
{
    TRootItem* root = Root();
    if (!cmdChangeCollection || !root)
        return;
    for (QAction* action : cmdChangeCollection->actions()) {
        cmdChangeCollection->removeAction(action);
        // Deletion waits for the event loop, so an entry whose own handler leads back here is not
        // destroyed in the middle of its signal.
        action->deleteLater();
    }
    TCollectionList& collections = root->CollectionList();
    for (int i = 0; i < collections.Count(); ++i) {
        TCollectionObject* collection = collections.getItem(i);
        if (collection->Id() == root->ActiveCollectionId())
            continue;
        auto* button = new QAction(collection->DisplayName(), cmdChangeCollection);
        button->setData(collection->Id());
        connect(button, &QAction::triggered, this, [this, button] { MoveSelectionToCollection(button); });
        cmdChangeCollection->addAction(button);
    }
}

// Turns the triggered entry into a target collection by the id in its data. An empty selection
// returns before anything is saved; an id that is not found goes on as a null target.
void TfmMainBase::MoveSelectionToCollection(QAction* button)
{
    TRootItem* root = Root();
    if (!root)
        return;
    TDataRefList selected(nullptr, nullptr);
    GetSelectedItems(selected, true);
    if (selected.Count() == 0)
        return;
    TCollectionObject* target =
        button && button->data().isValid() ? root->CollectionList().FindByID(button->data().toInt()) : nullptr;
    MoveItemsToCollection(std::vector<TDataItem*>(selected.begin(), selected.end()), target);
}

// Returns true only when there is a target and the user agrees. A null target or a refusal moves
// nothing, while missing root or empty items return before the save and refresh.
bool TfmMainBase::MoveItemsToCollection(const std::vector<TDataItem*>& items, TCollectionObject* target)
{
    TRootItem* root = Root();
    if (!root || items.empty())
        return false;
    bool moved = false;
    if (target) {
        const int count = int(items.size());
        // The question agrees in number: one item takes the singular name, and zero cannot occur
        // here because empty lists have returned above.
        const QString word = (count == 1 ? root->GetMainItemName() : root->GetMainItemPlural()).toLower();
        const QString question =
            FormatMessageTemplate(LangText(QStringLiteral("strConfirmCollecionMove"),
                                           QStringLiteral("Move %s %s to the collection \"%s\"?")),
                                  {QString::number(count), word, target->DisplayName()});
        if (ConfirmCollectionMove(question)) {
            for (TDataItem* item : items)
                item->SetCollection(target);
            moved = true;
        }
    }
    // Saved and refreshed either way (a refused move changes nothing).
    SaveDatabase();
    DoRefresh();
    return moved;
}

// The position is in the tab bar's own coordinates. Beside the tabs tabAt gives -1, which becomes
// a null result.
TCollectionObject* TfmMainBase::CollectionOfTabAt(const QPoint& position) const
{
    TRootItem* root = Root();
    if (!tcCollection || !root)
        return nullptr;
    const int tab = tcCollection->tabAt(position);
    return tab < 0 ? nullptr : root->CollectionList().FindByID(tcCollection->tabData(tab).toInt());
}

// Old state and the current list are cleared first, so nothing of the previous collection is
// carried into the refresh. An id that is not found is allowed: SetCollectionFilter then falls
// back to another collection.
void TfmMainBase::SwitchCollection(int collectionId)
{
    ClearState();
    if (TDataRefList* list = CurrentList())
        list->Clear();
    // One rebuild, with the new collection's filter in force.
    SetCollectionFilter(collectionId);
    DoRefresh();
    RefreshCollectionTabs();
}

// Picks the collection by id, then the active one, then the default one. If all three are missing
// it returns with the selection and the filter unchanged.
void TfmMainBase::SetCollectionFilter(int collectionId)
{
    TRootItem* root = Root();
    if (!root)
        return;
    TCollectionObject* collection = root->CollectionList().FindByID(collectionId);
    if (!collection)
        collection = root->ActiveCollection();
    if (!collection)
        collection = root->DefaultCollection();
    if (!collection)
        return;
    // The id is taken from the collection found and not from the argument, so after a fallback the
    // stored selection names the collection really in use.
    mSelectedCollectionId = collection->Id();
    // The tabs and the move menu follow the collection shown.
    root->SetActiveCollectionId(mSelectedCollectionId);
    if (TFilterManager* filters = FilterManager())
        filters->CreateCollectionFilter(mListType, mSelectedCollectionId, kCollectionField);
}

// Filters the database by the selected collection with the same fallbacks as SetCollectionFilter,
// but leaves the stored ids alone. With no collection at all FilterDatabase still runs, with null.
void TfmMainBase::ApplyCollectionFilter()
{
    TRootItem* root = Root();
    if (!root)
        return;
    TCollectionObject* collection = root->CollectionList().FindByID(mSelectedCollectionId);
    if (!collection)
        collection = root->ActiveCollection() ? root->ActiveCollection() : root->DefaultCollection();
    root->FilterDatabase(collection);
}

void TfmMainBase::tcCollectionMouseUp(Qt::MouseButton button, const QPoint& position)
{
    if (mIgnoreEvents || !Root())
        return;
    if (button == Qt::RightButton) {
        // Sync stays blocked while the menu is open: exec returns only once the menu has closed,
        // and the second call then lifts the block, also when the click hit no tab.
        BlockSync(true, false);
        const int tab = tcCollection->tabAt(position);
        if (tab >= 0) {
            mEditCollection = Root()->CollectionList().FindByID(tcCollection->tabData(tab).toInt());
            PopupCollectionMenu(tcCollection->mapToGlobal(position));
        }
        BlockSync(false, false);
        return;
    }
    // The drag may have reordered the tabs: they are built anew from the list.
    const int current = tcCollection->currentIndex();
    // Pressing a tab has already made it current, so the release compares its id with the selected
    // one. A different id switches; the same id, as after dragging the selected tab, needs only
    // the rebuild.
    const int id = current >= 0 ? tcCollection->tabData(current).toInt() : -1;
    if (current >= 0 && id != mSelectedCollectionId)
        SwitchCollection(id);
    else
        RefreshCollectionTabs();
}

void TfmMainBase::tcCollectionNewTabButtonClick()
{
    TRootItem* root = Root();
    if (!root)
        return;
    // The count tells whether the dialog really added something. Going from 3 to 4, the new
    // collection is taken from index 3, before SwitchCollection rebuilds the tabs and sorts the
    // list.
    const int before = root->CollectionList().Count();
    if (!OpenCollectionDialog(LangText(QStringLiteral("strCollectionAdd"), QStringLiteral("Add Collection")), nullptr))
        return;
    TCollectionList& collections = root->CollectionList();
    if (collections.Count() <= before)
        return;
    SwitchCollection(collections.getItem(collections.Count() - 1)->Id());
    SaveDatabase();
}

// Both ends must be valid list indexes, otherwise the move is skipped. The tabs are rebuilt in
// either case, so they show the list's order again.
void TfmMainBase::tcCollectionTabEndDrag(int from, int to)
{
    if (Root() && from >= 0 && to >= 0 && from < Root()->CollectionList().Count() &&
        to < Root()->CollectionList().Count())
        Root()->CollectionList().Move(from, to);
    RefreshCollectionTabs();
}

void TfmMainBase::cmdRemoveCollectionClick()
{
    if (mEditCollection && OpenCollectionRemoveDialog(mEditCollection)) {
        // The pointer is dropped before the switch, because the collection it names has just been
        // removed. The -1 lets SetCollectionFilter settle on a remaining collection.
        mEditCollection = nullptr;
        SwitchCollection(-1);
        SaveDatabase();
    }
    mEditCollection = nullptr;
}

// --- Stand-ins for the collection dialogs --------------------------------------------

bool TfmMainBase::OpenCollectionDialog(const QString& title, TCollectionObject* collection)
{
    // The root is tested first because the form takes it by reference. A null collection is what
    // the new-tab button passes to add one.
    return Root() && TfmCollection::OpenForm(this, *Root(), title, collection);
}

bool TfmMainBase::OpenCollectionRemoveDialog(TCollectionObject* collection)
{
    // The comics leave as every removed comic does: the window's own lists lose them too.
    return Root() && TfmCollectionRemove::OpenForm(this, *Root(), collection,
                                                   [this](const std::vector<TDataItem*>& items) {
                                                       RemoveFromCollection(items);
                                                   });
}

bool TfmMainBase::OpenManageCollections()
{
    // The form hands back the comics to take out, and the window removes them itself so that its
    // own lists are updated as well.
    return Root() && TfmManageCollections::OpenForm(this, *Root(), [this](const std::vector<TDataItem*>& items) {
               RemoveFromCollection(items);
           });
}

bool TfmMainBase::ConfirmCollectionMove(const QString& question)
{
    return AskYesNo(question) == mrYes;
}

void TfmMainBase::PopupCollectionMenu(const QPoint& globalPos)
{
    pnCollectionBar->exec(globalPos);
}
