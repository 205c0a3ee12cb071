// Drags of items onto the folders of the tree or the list, and the commands
// that edit pick lists, their values and the collections from the main
// window.
#include "ui/main/fMain.h"

#include "global/dGlobal.h"
#include "model/cData.h"
#include "model/cFieldRefs.h"
#include "model/cLookupItems.h"
#include "model/cLookupRefLists.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"
#include "ui/edit/fLookupItemBase.h"
#include "ui/edit/fLookupListBase.h"
#include "ui/edit/fPickItemSelectionBase.h"
#include "ui/main/cFolderDrop.h"
#include "ui/main/cMainTreeModel.h"
#include "ui/main/cMainViews.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListView>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QTabBar>
#include <QTreeView>
#include <unordered_map>
#include <unordered_set>

namespace {
// The marker of a drag of collection items inside the window.
const QString kItemsMime = QStringLiteral("application/x-inkvault-items");
// Drops of more items than this show their progress.
constexpr int kDropProgressThreshold = 500;

// Keeps one entry for each preset position, with null for an empty one, so that an index in the
// result still names the same grouping level. Without a preset the result is empty.
std::vector<TDataField*> LevelFields(TDataFieldRefList* preset)
{
    std::vector<TDataField*> fields;
    if (!preset)
        return fields;
    for (int i = 0; i < preset->Count(); ++i)
        fields.push_back(preset->getItem(i) ? preset->getItem(i)->Field() : nullptr);
    return fields;
}

// True for the "none" folder as well, which counts as a valid place to drop on or to come from.
bool IsFolderValue(TDataObject* object)
{
    return dynamic_cast<TLookupItem*>(object) != nullptr;
}

// Leaves out the "none" folder, which has no value of its own to edit.
bool IsRealFolderValue(TDataObject* object)
{
    return IsFolderValue(object) && !dynamic_cast<TLookupItemNone*>(object);
}
} // namespace

// --- Drag and drop wiring ---

bool TfmMain::eventFilter(QObject* watched, QEvent* event)
{
    // Events can arrive while the views do not exist, and then go straight to the base class.
    if (!mViews)
        return TfmMainBaseBook::eventFilter(watched, event);
    // Mouse and drag events of an item view are sent to its viewport, so the watched object is
    // matched against the viewports and led back to the view. The tab bar and the key presses are
    // tested before this, as those events arrive at the widget itself.
    auto viewOf = [this](QObject* object) -> QAbstractItemView* {
        for (QAbstractItemView* view : std::initializer_list<QAbstractItemView*>{
                 mViews->tvMain, mViews->tlMain, mViews->tnView, mViews->tnCoverFlow})
            if (view && view->viewport() == object)
                return view;
        return nullptr;
    };
    if (watched == tcCollection && CollectionTabDragEvent(event))
        return true;
    if (watched == mViews->tnView && event->type() == QEvent::KeyPress &&
        ThumbViewKeyDown(static_cast<QKeyEvent*>(event)))
        return true;
    QAbstractItemView* view = viewOf(watched);
    if (!view)
        return TfmMainBaseBook::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Remembers where a drag could begin; (-1, -1) says that none can. The press is passed on
        // afterwards, so the view still does its own selecting.
        if (mouse->button() == Qt::LeftButton)
            mDragStart = mouse->position().toPoint();
        else
            mDragStart = QPoint(-1, -1);
        if (view == mViews->tnView || view == mViews->tnCoverFlow)
            ThumbViewMouseDown(static_cast<QListView*>(view), mouse->button(), mouse->modifiers(),
                               mouse->position().toPoint());
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The drag starts once the mouse has moved far enough, counted as horizontal plus vertical
        // distance: with a start distance of 10, a move of 6 right and 4 down is enough.
        if ((mouse->buttons() & Qt::LeftButton) && mDragStart.x() >= 0 &&
            (mouse->position().toPoint() - mDragStart).manhattanLength() >= QApplication::startDragDistance()) {
            // Cleared before the drag starts, because the drag runs its own event loop and a
            // further mouse move must not start a second one.
            mDragStart = QPoint(-1, -1);
            StartItemDrag(view);
            return true;
        }
        break;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        auto* tree = qobject_cast<QTreeView*>(view);
        // Drags without the item marker are left to the base class.
        if (!drag->mimeData()->hasFormat(kItemsMime))
            break;
        // The enter event is accepted even where no folder takes the items, since Qt sends no move
        // events to a widget that refused it. From then on each move is accepted or refused by the
        // row it is over.
        if (tree && FolderDragOver(tree, drag->mimeData(), drag->position().toPoint()))
            drag->acceptProposedAction();
        else if (event->type() == QEvent::DragEnter)
            drag->acceptProposedAction(); // the row under the mouse decides on each move
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        auto* tree = qobject_cast<QTreeView*>(view);
        if (!drop->mimeData()->hasFormat(kItemsMime) || !tree)
            break;
        // The Ctrl state holds for this drop alone: ApplyFolderValues reads it further down the
        // call, and it is cleared straight afterwards so that a later call does not inherit it.
        mCtrlDown = drop->modifiers().testFlag(Qt::ControlModifier);
        FolderDragDrop(tree, drop->mimeData(), drop->position().toPoint());
        mCtrlDown = false;
        drop->acceptProposedAction();
        return true;
    }
    default:
        break;
    }
    return TfmMainBaseBook::eventFilter(watched, event);
}

// Comics dragged onto a collection's tab move to that collection; the
// collection shown takes nothing (they are in it already).
bool TfmMain::CollectionTabDragEvent(QEvent* event)
{
    // Returns true when the event has been dealt with, also when the drop was refused. False sends
    // events of other kinds and drags without the item marker on through eventFilter.
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    auto* drag = static_cast<QDropEvent*>(event);
    if (!drag->mimeData()->hasFormat(kItemsMime) || !Root())
        return false;
    // A read-only collection yields no target, so each move and drop over the tabs is refused by
    // the same test that refuses the collection shown.
    TCollectionObject* target = Root()->ModeReadOnly() ? nullptr : CollectionOfTabAt(drag->position().toPoint());
    const bool takes = target && target->Id() != Root()->ActiveCollectionId();
    if (type == QEvent::DragEnter) {
        // The tab under the mouse decides on each move.
        drag->acceptProposedAction();
        return true;
    }
    if (!takes) {
        drag->ignore();
        return true;
    }
    drag->acceptProposedAction();
    if (type == QEvent::Drop) {
        std::vector<TDataItem*> items = DroppedItems(drag->mimeData());
        std::erase_if(items, [](TDataItem* item) { return item == nullptr; });
        // Queued: the drag ends before the question opens.
        QMetaObject::invokeMethod(
            this, [this, items, id = target->Id()] {
                // Runs later from the event loop, so the open collection is tested again and the
                // target is looked up by its id instead of through the earlier pointer.
                if (Root())
                    MoveItemsToCollection(items, Root()->CollectionList().FindByID(id));
            },
            Qt::QueuedConnection);
    }
    return true;
}

bool TfmMain::ThumbViewKeyDown(QKeyEvent* event)
{
    // Answers true even when the command is missing or disabled, so the key is used up and the
    // view does not act on it as well.
    auto run = [this](const char* name) {
        if (QAction* action = findChild<QAction*>(QString::fromLatin1(name)); action && action->isEnabled())
            action->trigger();
        return true;
    };
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return run("acEditItem");
    case Qt::Key_Delete:
        return run("acRemoveItem");
    case Qt::Key_A:
        // A plain A returns false and stays with the view, which can use it for its search by
        // typing.
        return event->modifiers().testFlag(Qt::ControlModifier) && run("acSelectAll");
    case Qt::Key_Backspace: {
        // One level up in the list: the parent of the selected row.
        QTreeView* list = mViews->tlMain;
        // A row at the top has an invalid parent, and then the key does nothing but still counts
        // as handled.
        const QModelIndex parent = list ? list->currentIndex().parent() : QModelIndex();
        if (parent.isValid())
            list->selectionModel()->setCurrentIndex(parent,
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return true;
    }
    default:
        return false;
    }
}

void TfmMain::StartItemDrag(QWidget* source)
{
    if (!Root() || Root()->ModeReadOnly())
        return;
    // No data means nothing is selected or the first item may not be dragged; the drag object is
    // created only after that is known.
    QMimeData* mime = ItemDragData(source);
    if (!mime)
        return;
    auto* drag = new QDrag(source);
    drag->setMimeData(mime);
    // Blocks until the mouse is released. The resulting action is not looked at, because the drop
    // handlers make the changes themselves; a move is merely the action proposed by default.
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

// Writes the items as their ids, separated by commas, such as "12,7,30", and DroppedItems turns
// them back into items. Only the first item is tested here, as each one is checked again when it
// is dropped. The caller takes over the returned object.
QMimeData* TfmMain::ItemDragData(QWidget* source) const
{
    const std::vector<TDataItem*> items = DraggedItems(source);
    if (items.empty() || !CanDragItem(items.front()))
        return nullptr;
    QByteArray ids;
    // Room for six digits and a comma per item; longer ids merely make the array grow.
    ids.reserve(qsizetype(items.size()) * 7);
    for (TDataItem* item : items) {
        if (!ids.isEmpty())
            ids += ',';
        ids += QByteArray::number(item->Id());
    }
    auto* mime = new QMimeData;
    mime->setData(kItemsMime, ids);
    return mime;
}

// Gives the items in the order of the dragged ids, each one once. Ids that match nothing are
// dropped, so "5,9,5" gives just item 5 when there is no item 9.
std::vector<TDataItem*> TfmMain::DroppedItems(const QMimeData* data) const
{
    std::vector<TDataItem*> items;
    if (!data || !Root() || !mViews)
        return items;
    std::vector<int> ids;
    // Text that is not a number is passed over. Empty data splits into one empty piece, which
    // fails in the same way and leaves no ids.
    for (const QByteArray& text : data->data(kItemsMime).split(','))
        if (bool ok = false; text.toInt(&ok), ok)
            ids.push_back(text.toInt());
    if (ids.empty())
        return items;
    // The listed entries first (stories in the contents view), then the
    // collection's comics.
    std::unordered_map<int, TDataItem*> byId;
    byId.reserve(ids.size());
    // The null entries mark the ids that are wanted, so each list needs one pass however many
    // items were dragged.
    for (int id : ids)
        byId.emplace(id, nullptr);
    const auto take = [&byId](TDataItem* item) {
        if (!item)
            return;
        // The first match is kept, so an entry of the current list wins over an item of the
        // collection with the same id.
        if (auto found = byId.find(item->Id()); found != byId.end() && !found->second)
            found->second = item;
    };
    if (const TDataRefList* listed = mViews->mCurrentList.get())
        for (TDataItem* item : *listed)
            take(item);
    for (TDataItem* item : *Root()->ItemList())
        take(item);
    std::unordered_set<TDataItem*> seen;
    items.reserve(ids.size());
    for (int id : ids)
        if (TDataItem* item = byId[id]; item && seen.insert(item).second)
            items.push_back(item);
    return items;
}

// Gives the row that stands for the whole selection, or null when nothing is selected. The folder
// commands and the drop code take their level and value from it.
TcxProviderRecordHandle* TfmMain::FirstSelectedHandle(QTreeView* tree) const
{
    if (!mViews || !tree || !tree->selectionModel())
        return nullptr;
    QModelIndexList rows = tree->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return nullptr;
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) {
        return a.parent() == b.parent() ? a.row() < b.row() : a.internalId() < b.internalId();
    });
    // The current row is preferred, but only if it is selected: a row can be current without being
    // selected, for example after a Ctrl-click that took it out of the selection.
    return mViews->getRecordHandleFromNode(tree->currentIndex().isValid() &&
                                                   tree->selectionModel()->isSelected(tree->currentIndex())
                                               ? tree->currentIndex()
                                               : rows.front());
}

int TfmMain::TreeLevelOffset(const QTreeView* tree) const
{
    // The folder tree counts from the collection node; the list does so only
    // while it shows the folders itself.
    if (!mViews || tree == mViews->tvMain)
        return 0;
    // Callers subtract this from a row's level. In a list without folders a row at level 0 thus
    // has depth 1, the same as a level 1 row in the folder tree.
    return mViews->FoldersInList() ? 0 : -1;
}

std::vector<TDataItem*> TfmMain::DraggedItems(QWidget* source) const
{
    std::vector<TDataItem*> items;
    if (!mViews || !source)
        return items;
    if (source == mViews->tnView || source == mViews->tnCoverFlow) {
        const auto* view = static_cast<QListView*>(source);
        const TDataRefList* list = mViews->mCurrentList.get();
        if (!view->selectionModel() || !list)
            return items;
        QModelIndexList rows = view->selectionModel()->selectedRows();
        // The selection does not promise its rows in display order, so they are sorted to make the
        // drag follow the order on screen.
        std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
        // A row number is an index into the current list, and the range check covers a selection
        // that reaches past the end of that list.
        for (const QModelIndex& row : rows)
            if (row.row() >= 0 && row.row() < list->Count())
                items.push_back(list->getItem(row.row()));
        return items;
    }
    auto* tree = qobject_cast<QTreeView*>(source);
    if (!tree || !tree->selectionModel() || !tree->selectionModel()->hasSelection())
        return items;
    TDataRefList selected(nullptr, nullptr);
    mViews->GetSelectedItems(selected, false, true);
    items.assign(selected.begin(), selected.end());
    return items;
}

// --- Drop rules ---

bool TfmMain::FolderDragOver(QTreeView* tree, const QMimeData* data, const QPoint& pos)
{
    if (!mViews || !tree || !Root() || Root()->ModeReadOnly())
        return false;
    const QModelIndex row = tree->indexAt(pos);
    if (!row.isValid())
        return false;
    TDataObject* target = mViews->GetDataObjectFromNode(row);
    // The first dragged item stands for them all (each is checked at the drop).
    TDataItem* dragged = FirstDroppedItem(data);
    // An item is not a target for itself, even where the folder rule would allow the pair.
    return dragged && dragged != target && CanDropOnFolder(dragged, target);
}

// Searches in the same order as DroppedItems, so both settle on the same item for an id, but stops
// at the first hit and builds no map. An unreadable first id gives null, without trying the next
// one.
TDataItem* TfmMain::FirstDroppedItem(const QMimeData* data) const
{
    if (!data || !Root() || !mViews)
        return nullptr;
    const QByteArray ids = data->data(kItemsMime);
    bool ok = false;
    // Takes the text before the first comma, so "12,7" gives 12; a single id has no comma and is
    // read whole.
    const int id = ids.left(ids.indexOf(',') < 0 ? ids.size() : ids.indexOf(',')).toInt(&ok);
    if (!ok)
        return nullptr;
    if (const TDataRefList* listed = mViews->mCurrentList.get())
        for (TDataItem* item : *listed)
            if (item && item->Id() == id)
                return item;
    for (TDataItem* item : *Root()->ItemList())
        if (item && item->Id() == id)
            return item;
    return nullptr;
}

// Tests the collection and the row again instead of relying on the drag events, since entering the
// view is accepted before any folder has been asked.
void TfmMain::FolderDragDrop(QTreeView* tree, const QMimeData* data, const QPoint& pos)
{
    if (!mViews || !tree || !Root() || Root()->ModeReadOnly())
        return;
    const QModelIndex row = tree->indexAt(pos);
    if (!row.isValid())
        return;
    SaveState();
    TDataObject* target = mViews->GetDataObjectFromNode(row);
    const std::vector<TDataItem*> items = DroppedItems(data);
    AssignFolderValues(items, target, row);
    if (TcxProviderRecordHandle* first = FirstSelectedHandle(tree))
        if (auto* model = qobject_cast<TMainTreeModel*>(tree->model()))
            tree->setCurrentIndex(model->IndexOf(first));
    RestoreState(dynamic_cast<TDataItem*>(target), true, false);
}

// Works out which folder values the items leave and which they get, as two paths that run from the
// deepest level upwards, and hands both to ApplyFolderValues. A target that is not a folder value
// takes the other route, through DropOnNonFolder.
void TfmMain::AssignFolderValues(const std::vector<TDataItem*>& items, TDataObject* target,
                                 const QModelIndex& targetRow)
{
    if (items.empty() || !mViews)
        return;
    // Every dropped item is checked: a mixed selection (folders, stories)
    // must not give values to what the rule refuses.
    std::vector<TDataItem*> accepted;
    accepted.reserve(items.size());
    for (TDataItem* item : items)
        if (item && CanDropOnFolder(item, target))
            accepted.push_back(item);
    if (accepted.empty())
        return;
    if (!IsFolderValue(target)) {
        DropOnNonFolder(accepted, target);
        return;
    }
    // The row's model tells which tree was dropped on, and with it which level offset applies to
    // the target.
    auto* targetTree = targetRow.model() == mViews->TreeModel() ? mViews->tvMain : mViews->tlMain;
    TcxProviderRecordHandle* targetHandle = mViews->getRecordHandleFromNode(targetRow);
    if (!targetHandle)
        return;
    const int targetOffset = TreeLevelOffset(targetTree);
    const int targetDepth = targetHandle->Level() - targetOffset;
    std::vector<TDataObject*> targetPath;
    // Climbs from the target to the top and leaves out what lies above depth 1, such as the
    // collection node. For a series folder inside a publisher folder the path is the series, then
    // the publisher.
    for (TcxProviderRecordHandle* node = targetHandle; node; node = node->Parent())
        if (node->Level() - targetOffset >= 1 && IsFolderValue(node->Item()))
            targetPath.push_back(node->Item());

    // The place the items come from is read from the tree that is showing, which need not be the
    // one they were dropped on.
    QTreeView* sourceTree = mViews->TreeShowing() ? mViews->tvMain : mViews->tlMain;
    const int sourceOffset = TreeLevelOffset(sourceTree);
    std::vector<TDataObject*> sourcePath;
    if (TcxProviderRecordHandle* sourceHandle = FirstSelectedHandle(sourceTree)) {
        const int sourceDepth = sourceHandle->Level() - sourceOffset;
        // A source that is less deep than the target is filled up with "none" values first, which
        // keeps the levels in step. From a publisher at depth 1 to a series at depth 2, the source
        // path is none, then the old publisher, against the new series, then the new publisher.
        for (int level = sourceDepth; level < targetDepth; ++level)
            sourcePath.push_back(mViews->mLookupItemNone.get());
        for (TcxProviderRecordHandle* node = sourceHandle; node; node = node->Parent()) {
            const int depth = node->Level() - sourceOffset;
            // Levels deeper than the target are left out, so a drop on a publisher touches no
            // series value. A selected comic is no folder value and is passed over too, while its
            // parent folders count.
            if (depth >= 1 && depth <= targetDepth && IsFolderValue(node->Item()))
                sourcePath.push_back(node->Item());
        }
    } else {
        // Nothing selected to come from: the items leave no folder.
        sourcePath.assign(targetPath.size(), mViews->mLookupItemNone.get());
    }
    ApplyFolderValues(accepted, sourcePath, targetPath);
}

// Takes both paths deepest level first, as AssignFolderValues builds them. The state is saved and
// locked before the values change, and unlocked before it is restored after the tree has been
// refreshed.
void TfmMain::ApplyFolderValues(const std::vector<TDataItem*>& items, const std::vector<TDataObject*>& sourcePath,
                                const std::vector<TDataObject*>& targetPath)
{
    TDataFieldRefList* preset = mViews ? mViews->GetActiveGroupFields(TListType(mTreeType)) : nullptr;
    if (!preset || items.empty() || !items.front())
        return;
    SaveState();
    LockState();
    std::unique_ptr<QProgressDialog> progress;
    // Exactly 500 items still go without a progress window; 501 show one, provided the main window
    // is visible.
    if (int(items.size()) > kDropProgressThreshold && isVisible()) {
        // The empty button text leaves out the cancel button, so the update cannot be stopped
        // halfway, and the range from 0 to 0 shows a busy bar without steps.
        progress = std::make_unique<QProgressDialog>(tr("Updating comics..."), QString(), 0, 0, this);
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(0);
        progress->show();
        // Lets the dialog paint before the loop keeps the thread busy. User input is held back, so
        // no click can start another command in between.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    ApplyFolderValuesTo(items, LevelFields(preset), sourcePath, targetPath, mCtrlDown);
    progress.reset();
    SaveDatabase();
    RefreshCollectionTree();
    UnlockState();
    RestoreState(nullptr, true, true);
}

// --- Pick-list commands ---

bool TfmMain::OpenLookupListManager(TLookupListInfo* listInfo)
{
    return TfmPickItemSelectionBase::OpenForm(&TfmLookupListBase::CreateInstance, this, listInfo, 0);
}

bool TfmMain::OpenLookupItemDialog(TDataField* field, TLookupItem* value, const QString& caption)
{
    TLookupList* list = Root() ? Root()->LookupListFromField(field) : nullptr;
    // The form is chosen by the field. The list is null when no collection is open.
    return TfmLookupItemBase::OpenForm(LookupItemFormClassForField(field), this, value, list, caption, false);
}

void TfmMain::acEditLookupListsExecute()
{
    // Scanner input is off for as long as the dialog is open and comes back on whether or not it
    // was confirmed, so a return added between the two calls would leave it off.
    DeactivateScannerInput();
    if (OpenLookupListManager(nullptr)) {
        SaveDatabase();
        RefreshCollectionTree();
        AfterEditRefresh();
        UpdateInterface();
    }
    ActivateScannerInput();
}

QString TfmMain::EditValueCaption(TDataField* field) const
{
    // "Edit Series", two words.
    return FormText(QStringLiteral("IDS_26"), QStringLiteral("Edit")) + QLatin1Char(' ') + field->CaptionName();
}

void TfmMain::acEditLookupItemFromTreeExecute()
{
    if (!mViews)
        return;
    TcxProviderRecordHandle* handle = FirstSelectedHandle(mViews->tvMain);
    TDataFieldRefList* preset = mViews->GetActiveGroupFields(TListType(mTreeType));
    // This test also makes the cast to TLookupItem below valid, because a comic or a "none" folder
    // ends the command here.
    if (!handle || !preset || !IsRealFolderValue(handle->Item()))
        return;
    // Level 0 of the folder tree is the collection node, so a folder at level 1 belongs to the
    // first grouping field, at index 0.
    const int index = handle->Level() - 1;
    if (index < 0 || index >= preset->Count())
        return;
    TDataField* field = preset->getItem(index)->Field();
    DeactivateScannerInput();
    if (OpenLookupItemDialog(field, static_cast<TLookupItem*>(handle->Item()),
                             EditValueCaption(field))) {
        SaveDatabase();
        RefreshCollectionTree();
    }
    ActivateScannerInput();
}

void TfmMain::acEditLookupItemFromListExecute()
{
    // The selection test has already made sure that the row holds a real folder value, which the
    // cast further down depends on.
    if (!mViews || mViews->mCurrentView != TMainViews::vList || !IsLookupItemSelectedInList())
        return;
    TcxProviderRecordHandle* handle = FirstSelectedHandle(mViews->tlMain);
    TDataFieldRefList* preset = mViews->GetActiveGroupFields(TListType(mTreeType));
    if (!handle || !preset)
        return;
    const int offset = TreeLevelOffset(mViews->tlMain);
    const int index = handle->Level() - 2 * offset - 1;
    if (index < 0 || index >= preset->Count())
        return;
    TDataField* field = preset->getItem(index)->Field();
    DeactivateScannerInput();
    if (OpenLookupItemDialog(field, static_cast<TLookupItem*>(handle->Item()),
                             EditValueCaption(field))) {
        RefreshCollectionTree();
        SaveDatabase();
    }
    ActivateScannerInput();
}

void TfmMain::ManageLookupListOfField(TDataField* field)
{
    TMetaInfo* meta = Root() ? Root()->MetaInfo() : nullptr;
    // A field without a list leaves this null, and the manager then opens with no list given, as
    // it does for acEditLookupListsExecute.
    TLookupListInfo* info = meta && field ? meta->LookupListInfoList().getListInfoFromField(field) : nullptr;
    DeactivateScannerInput();
    if (OpenLookupListManager(info)) {
        SaveDatabase();
        RefreshCollectionTree();
    }
    ActivateScannerInput();
}

void TfmMain::acManageLookupListFromTreeExecute()
{
    if (!mViews)
        return;
    TDataFieldRefList* preset = mViews->GetActiveGroupFields(TListType(mTreeType));
    TcxProviderRecordHandle* handle = FirstSelectedHandle(mViews->tvMain);
    // The row's value is not tested, unlike in the edit command: the level alone decides the
    // field, so the list can be managed from a "none" folder too.
    if (!preset || !handle)
        return;
    const int index = handle->Level() - 1;
    if (index < 0 || index >= preset->Count())
        return;
    ManageLookupListOfField(preset->getItem(index)->Field());
}

void TfmMain::acManageLookupListFromListExecute()
{
    // A folder selected in the thumbnails is enough to get in, but the level is still read from
    // the row selected in the list view.
    if (!mViews || !(IsLookupItemSelectedInList() || IsLookupItemSelectedInThumb()))
        return;
    TDataFieldRefList* preset = mViews->GetActiveGroupFields(TListType(mTreeType));
    TcxProviderRecordHandle* handle = FirstSelectedHandle(mViews->tlMain);
    if (!preset || !handle)
        return;
    const int offset = TreeLevelOffset(mViews->tlMain);
    const int depth = handle->Level() - offset;
    const int index = depth - offset - 1;
    if (index < 0 || index >= preset->Count())
        return;
    ManageLookupListOfField(preset->getItem(index)->Field());
}

void TfmMain::miManageListClick(QAction* sender)
{
    TMetaInfo* meta = Root() ? Root()->MetaInfo() : nullptr;
    if (!sender || !meta)
        return;
    // The menu entry must carry its list's index as data: toInt gives 0 for anything that is not a
    // number, and that would open the first list.
    const int index = sender->data().toInt();
    TLookupListInfoList& infos = meta->LookupListInfoList();
    if (index < 0 || index >= infos.Count())
        return;
    DeactivateScannerInput();
    if (OpenLookupListManager(infos.getItem(index))) {
        SaveDatabase();
        RefreshCollectionTree();
    }
    ActivateScannerInput();
    StartAutosync();
}

bool TfmMain::OpenManageCollections()
{
    return TfmMainBase::OpenManageCollections();
}

void TfmMain::acManageCollectionsExecute()
{
    if (!OpenManageCollections())
        return;
    // The hook may be unset, and calling an empty std::function would throw.
    if (mViews && mViews->Hooks().RebuildCollectionTabs)
        mViews->Hooks().RebuildCollectionTabs();
    SaveDatabase();
}

bool TfmMain::IsLookupItemSelectedInList() const
{
    if (!mViews)
        return false;
    TcxProviderRecordHandle* handle = FirstSelectedHandle(mViews->tlMain);
    if (!handle || !IsRealFolderValue(handle->Item()))
        return false;
    const int depth = handle->Level() - TreeLevelOffset(mViews->tlMain);
    // With two grouping levels, depths 1 and 2 are folders and depth 3 is a comic, which is
    // refused.
    return depth > 0 && depth <= mViews->GetGroupLevelCount();
}

bool TfmMain::IsLookupItemSelectedInThumb() const
{
    if (!mViews || mListType != 1)
        return false;
    QListView* view = mViews->mCurrentView == TMainViews::vThumbnails  ? mViews->tnView
                      : mViews->mCurrentView == TMainViews::vCoverFlow ? mViews->tnCoverFlow
                                                                       : nullptr;
    if (!view || !view->selectionModel() || !view->selectionModel()->hasSelection() || !mViews->mCurrentList)
        return false;
    const int index = view->currentIndex().row();
    // The thumbnail's row is used as an index into the current list, so the range is checked
    // before the entry is read. A "none" folder is refused, as it is in the list.
    if (index < 0 || index >= mViews->mCurrentList->Count() ||
        dynamic_cast<TLookupItemNone*>(mViews->mCurrentList->getItem(index)))
        return false;
    TcxProviderRecordHandle* handle = FirstSelectedHandle(mViews->tlMain);
    // Strictly less, so that at least one more folder level lies below the row selected in the
    // list: with two levels a row at depth 1 passes and one at depth 2 does not.
    return handle && handle->Level() - TreeLevelOffset(mViews->tlMain) < mViews->GetGroupLevelCount();
}
