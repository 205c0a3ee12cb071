// The views' controls, the folder levels, the items of a folder, the
// rebuilds of the folder tree and the list, the cell texts and the node
// mapping.
#include "ui/main/cMainViews.h"

#include "filters/cCondition.h"
#include "filters/cFieldListManager.h"
#include "filters/cFilter.h"
#include "filters/cFilterManager.h"
#include "model/cDataFields.h"
#include "model/cItemLookAhead.h"
#include "model/cLookupItems.h"
#include "model/cLookupLists.h"
#include "model/cRootItem.h"
#include "services/Logger.h"
#include "services/TextUtils.h"
#include "ui/main/cListSortKeys.h"
#include "ui/main/cMainTreeModel.h"
#include "ui/main/cObjectKind.h"

#include <QAction>
#include <QActionGroup>
#include <QCollatorSortKey>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

namespace {

void LogStep(const QString& text)
{
    LogMessage(text, false, kLogTrace, CurrentLogLevel());
}

// The hourglass for the length of a rebuild.
class TWaitCursor {
public:
    // Qt keeps override cursors on a stack, so nested rebuilds may each push one, and the
    // destructor takes back just its own. Without an application object both ends do nothing.
    TWaitCursor()
    {
        if (qApp)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~TWaitCursor()
    {
        if (qApp)
            QApplication::restoreOverrideCursor();
    }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// Sets a flag for a scope and gives back the former value.
class TFlagScope {
public:
    // mSaved reads the flag before the body writes it. Nested scopes therefore unwind to the outer
    // value: a scope opened while the flag is true leaves it true.
    TFlagScope(bool& flag, bool value) : mFlag(flag), mSaved(flag) { mFlag = value; }
    ~TFlagScope() { mFlag = mSaved; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& mFlag;
    bool mSaved;
};

// The field whose values order a text field's values; -1 for none.
int SortFieldIdOf(TDataField* field)
{
    // The cast gives null for a null field as well as for one of another type, so callers test the
    // result for being above zero and need no null check.
    auto* text = dynamic_cast<TStringDataField*>(field);
    return text ? text->SortFieldID() : -1;
}

bool StartsWithDigit(const QString& text)
{
    return !text.isEmpty() && text.at(0).isDigit();
}

bool StartsWithLetter(const QString& text)
{
    return !text.isEmpty() && text.at(0).isLetter();
}

// The image and card views. A change of a large selection repaints the
// whole viewport: the plain view asks its layout for the rectangle of every
// selected item, a hundred thousand of them after a select-all.
class TItemListView final : public QListView {
public:
    using QListView::QListView;

protected:
    QRegion visualRegionForSelection(const QItemSelection& selection) const override
    {
        // The rows of all ranges are added up: ranges of 200 and 100 rows make 300, above the
        // limit, and the viewport's rectangle stands in for 300 rectangles.
        constexpr qsizetype kManyRows = 256;
        qsizetype rows = 0;
        for (const QItemSelectionRange& range : selection)
            rows += range.height();
        return rows > kManyRows ? QRegion(viewport()->rect()) : QListView::visualRegionForSelection(selection);
    }
};

} // namespace

// The collection node's items, collected by the top folders' count.
struct TMainViews::TCountedItems {
    int depth = 0;
    // What the count collected, and the filters it applied.
    bool filled = false;
    // The conditions of the count. TakeCountedItems compares them with those in force later and
    // hands the items out on a full match.
    TRootItem* root = nullptr;
    TFilterBase* activeFilter = nullptr;
    quint8 statuses = 0;
    std::vector<TFilterBase*> chain;
    std::vector<TDataItem*> items;
};

TMainViews::TMainViews(QWidget* parent)
    : QWidget(parent), mCurrentList(std::make_unique<TDataRefList>(nullptr, nullptr)),
      mLookupItemNone(std::make_unique<TLookupItemNone>(nullptr, nullptr)),
      mSortKeys(std::make_unique<TListSortKeys>())
{
    mLookupItemNone->SetRawID(kLookupNoneID);
    mLookupItemNone->SetDisplayName(QStringLiteral("[None]"));
    // The order matters: ConnectEvents uses the controls, models and selection models that
    // CreateControls makes, and CreateControls hands mCurrentList to two models, so the list has
    // to exist before it.
    CreateControls();
    ConnectEvents();
    CreateViewEvents();
}

TMainViews::~TMainViews()
{
    DestroyViewEvents();
    // The models free their data sources; items of this window go after them.
    mTreeModel->ClearDataSource();
    mListModel->ClearDataSource();
    // ClearDataSource starts the freeing on a worker thread and returns, so the destructor waits
    // here; the members are destroyed only after this body.
    TDataSourceFree::WaitForAll();
}

void TMainViews::CreateControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pnSplitter = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(pnSplitter);

    pnTree = new QWidget(pnSplitter);
    auto* treeLayout = new QVBoxLayout(pnTree);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    beFolderSearch = new QLineEdit(pnTree);
    beFolderSearch->setObjectName(QStringLiteral("beFolderSearch"));
    beFolderSearch->setClearButtonEnabled(true);
    treeLayout->addWidget(beFolderSearch);
    tvMain = new QTreeView(pnTree);
    tvMain->setObjectName(QStringLiteral("tvMain"));
    tvMain->setUniformRowHeights(true);
    tvMain->setSelectionMode(QAbstractItemView::SingleSelection);
    treeLayout->addWidget(tvMain);
    mTreeModel = new TMainTreeModel(this);
    mTreeModel->SetColumns({TListColumn{0, QString(), 200, 1}, TListColumn{1, QString(), 50, 1}});
    tvMain->setModel(mTreeModel);
    tvMain->header()->hide();

    auto* right = new QWidget(pnSplitter);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    tcMain = new QTabBar(right);
    tcMain->setObjectName(QStringLiteral("tcMain"));
    for (const char* caption : {"List", "Thumbnails", "Cover Flow", "Cards"})
        tcMain->addTab(tr(caption));
    rightLayout->addWidget(tcMain);
    pnViews = new QStackedWidget(right);
    rightLayout->addWidget(pnViews);

    tlMain = new QTreeView(pnViews);
    tlMain->setObjectName(QStringLiteral("tlMain"));
    tlMain->setUniformRowHeights(true);
    tlMain->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tlMain->setRootIsDecorated(true);
    mListModel = new TMainTreeModel(this);
    tlMain->setModel(mListModel);
    tlMain->header()->setSectionsMovable(true);
    // The top row's absolute index is the scroll bar's value (the state keeps it).
    tlMain->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    tvMain->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    tlMain->header()->setContextMenuPolicy(Qt::CustomContextMenu);
    tlMain->header()->setSortIndicatorShown(true);
    // A click on a column's header sorts by it (a tree view's header takes
    // no clicks unless told).
    tlMain->header()->setSectionsClickable(true);

    mImagesModel = new TCurrentListModel(this);
    mImagesModel->SetList(mCurrentList.get());
    tnView = new TItemListView(pnViews);
    tnView->setObjectName(QStringLiteral("tnView"));
    tnView->setViewMode(QListView::IconMode);
    tnView->setUniformItemSizes(true);
    tnView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tnView->setModel(mImagesModel);
    tnCoverFlow = new TItemListView(pnViews);
    tnCoverFlow->setObjectName(QStringLiteral("tnCoverFlow"));
    tnCoverFlow->setFlow(QListView::LeftToRight);
    tnCoverFlow->setUniformItemSizes(true);
    tnCoverFlow->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tnCoverFlow->setModel(mImagesModel);
    mCardsModel = new TCurrentListModel(this);
    mCardsModel->SetList(mCurrentList.get());
    cxMainCardView = new TItemListView(pnViews);
    cxMainCardView->setObjectName(QStringLiteral("cxMainCardView"));
    cxMainCardView->setViewMode(QListView::IconMode);
    cxMainCardView->setUniformItemSizes(true);
    cxMainCardView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    cxMainCardView->setModel(mCardsModel);
    for (QWidget* view : {static_cast<QWidget*>(tlMain), static_cast<QWidget*>(tnView),
                          static_cast<QWidget*>(tnCoverFlow), static_cast<QWidget*>(cxMainCardView)})
        pnViews->addWidget(view);
    pnSplitter->setStretchFactor(1, 1);

    auto* views = new QActionGroup(this);
    const struct {
        QAction** action;
        const char* name;
        const char* caption;
    } commands[] = {{&acListView, "acListView", "&List"},
                    {&acThumbnailView, "acThumbnailView", "&Thumbnails"},
                    {&acCoverFlow, "acCoverFlow", "Cover &Flow"},
                    {&acCardsView, "acCardsView", "&Cards"}};
    int tab = 0;
    for (const auto& command : commands) {
        *command.action = new QAction(tr(command.caption), this);
        (*command.action)->setObjectName(QString::fromLatin1(command.name));
        (*command.action)->setCheckable(true);
        views->addAction(*command.action);
        // The tab number is captured by value, since the loop goes on counting. A command merely
        // moves the tab; the currentChanged handler does the change of view.
        connect(*command.action, &QAction::triggered, this, [this, tab] { tcMain->setCurrentIndex(tab); });
        ++tab;
    }
    acListView->setChecked(true);
}

void TMainViews::ConnectEvents()
{
    connect(tcMain, &QTabBar::currentChanged, this, [this](int tab) {
        // Setting the tab to the view already shown does nothing, which keeps a programmatic
        // change from running the handlers again. The tab bar reports after the move, so the
        // leaving step is called here, ahead of the change.
        if (tab != mCurrentView) {
            tcMainChanging();
            tcMainChange(tab);
        }
    });
    // Another folder: its items become the current list.
    connect(tvMain->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        // Rebuilds move the current row themselves; with the flag set, such moves do not start
        // another rebuild from inside the first.
        if (mIgnoreEvents)
            return;
        TcxProviderRecordHandle* node = mTreeModel->HandleOf(current);
        if (!node)
            return;
        // The current list is filled first because RefreshListTree resets the image and card
        // models, which read it, and RefreshList then repaints the cells.
        RebuildListFromTree(node, nullptr);
        RefreshListTree(node);
        RefreshList(true);
        if (mHooks.UpdateInterface)
            mHooks.UpdateInterface();
    });
    connect(tlMain, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (TcxProviderRecordHandle* node = mListModel->HandleOf(index)) {
            mExpandItem = node->Item();
            if (mListModel->canFetchMore(index))
                mListModel->fetchMore(index);
            mExpandItem = nullptr;
        }
    });
    connect(tlMain->header(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (pmColumns && !pmColumns->isEmpty())
            pmColumns->popup(tlMain->header()->mapToGlobal(at));
    });
    connect(tvMain, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (mTreeModel->canFetchMore(index))
            mTreeModel->fetchMore(index);
    });
    // Typing in the folder search rebuilds once the typing pauses (a
    // rebuild of a large collection outlasts a keystroke); Enter, and
    // emptying the field, apply at once.
    mFolderSearchTimer = new QTimer(this);
    // Starting a running single-shot timer begins the wait anew, so a run of keystrokes leads to
    // one rebuild after the last of them.
    mFolderSearchTimer->setSingleShot(true);
    mFolderSearchTimer->setInterval(kFolderSearchDelayMs);
    connect(mFolderSearchTimer, &QTimer::timeout, this, [this] { RefreshListAndTree(); });
    connect(beFolderSearch, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty())
            RefreshListAndTree();
        else
            mFolderSearchTimer->start();
    });
    connect(beFolderSearch, &QLineEdit::returnPressed, this, [this] {
        // An idle timer means the text was applied already, so Enter does not rebuild a second
        // time.
        if (mFolderSearchTimer->isActive())
            RefreshListAndTree();
    });
}

void TMainViews::SetRoot(TRootItem* root)
{
    // The new root is set before InitTree, and what refers to items of the old collection goes:
    // sort keys, current list, saved state, expanded nodes. The views end up empty; a refresh such
    // as RefreshListAndTree fills them.
    mRoot = root;
    mSortKeys->Invalidate();
    mCurrentList->Clear();
    mState.Clear();
    mExpandedNodes.clear();
    InitTree();
}

void TMainViews::SetManagers(TFieldListManager* fieldLists, TFilterManager* filters)
{
    mFieldLists = fieldLists;
    mFilters = filters;
    // The flag is kept apart from the pointers so that null managers count as a choice: Filters()
    // then returns null and not the global manager.
    mManagersSet = true;
}

TFieldListManager* TMainViews::FieldLists() const
{
    return mManagersSet ? mFieldLists : FieldListManager();
}

TFilterManager* TMainViews::Filters() const
{
    return mManagersSet ? mFilters : FilterManager();
}

TDataField* TMainViews::FieldOfID(int id) const
{
    return mRoot && mRoot->MetaInfo() ? mRoot->MetaInfo()->FieldList().getField(id) : nullptr;
}

bool TMainViews::IsMainItem(TDataObject* object) const
{
    if (ObjectKindOf(object) != TObjectKind::Item)
        return false;
    return const_cast<TMainViews*>(this)->GetMainListTypes().Contains(static_cast<TDataItem*>(object)->GetListType());
}

// The difference between a record's level and its depth below the collection. With folders the
// collection is a row at level 0, so nothing is corrected. In a list without folders the first
// rows stand at level 0 though they lie one step below the collection; 0 - (-1) = 1 gives them the
// same depth as a top folder in the tree.
int TMainViews::LevelOffset(const TMainTreeModel* tree) const
{
    return tree == mTreeModel || FoldersInList() ? 0 : -1;
}

TMainTreeModel* TMainViews::ModelOf(const TcxProviderRecordHandle* handle) const
{
    if (!handle)
        return nullptr;
    // A handle whose source is not the tree's is taken to belong to the list, also when it has no
    // source.
    return handle->DataSource() && handle->DataSource() == mTreeModel->DataSource() ? mTreeModel : mListModel;
}

QTreeView* TMainViews::ViewOf(const TMainTreeModel* model) const
{
    return model == mTreeModel ? tvMain : tlMain;
}

bool TMainViews::GetHotSpotState(TListType listType) const
{
    const auto found = mHotSpotState.find(listType);
    return found == mHotSpotState.end() || found->second;
}

void TMainViews::StoreHotSpotState(TListType listType, bool open)
{
    mHotSpotState[listType] = open;
}

// --- Building ---

void TMainViews::InitTree()
{
    LogStep(QStringLiteral("InitTree - Start"));
    mCurrentList->Clear();
    InitFolderTree();
    InitListTree();
    UpdateListViewColumns(false);
    LogStep(QStringLiteral("InitTree - End"));
}

void TMainViews::InitListTree()
{
    LogStep(QStringLiteral("InitListTree - Start"));
    TWaitCursor wait;
    ClearTree(mListModel);
    mCollectionRootTreeNode = nullptr;
    mIgnoreEvents = false;
    LogStep(QStringLiteral("InitListTree - End"));
}

void TMainViews::InitFolderTree()
{
    LogStep(QStringLiteral("InitFolderTree - Start"));
    TWaitCursor wait;
    {
        TFlagScope ignore(mIgnoreEvents, true);
        ClearTree(mTreeModel);
    }
    mCollectionRootNode = nullptr;
    tvMain->header()->setMinimumSectionSize(40);
    LogStep(QStringLiteral("InitFolderTree - End"));
}

void TMainViews::ClearTree(TMainTreeModel* tree)
{
    LogStep(QStringLiteral("ClearTree - Start"));
    // The collection node points into the records about to be freed, so it is cleared before they
    // go.
    if (tree == mTreeModel)
        mCollectionRootNode = nullptr;
    else
        mCollectionRootTreeNode = nullptr;
    tree->ClearDataSource();
    LogStep(QStringLiteral("ClearTree - End"));
}

void TMainViews::RefreshCollectionTree()
{
    LogStep(QStringLiteral("RefreshCollectionTree - Start"));
    if (!mRoot)
        return;
    const bool wasOpen = GetHotSpotState(mTreeType);
    TFlagScope ignore(mIgnoreEvents, true);
    TWaitCursor wait;
    ClearTree(mTreeModel);
    if (mTreeShowing && HasFolders()) {
        TDataFieldRefList* preset = GetActiveGroupFields(mTreeType);
        TDataField* first = preset && preset->Count() > 0 ? preset->getItem(0)->Field() : nullptr;
        beFolderSearch->setPlaceholderText(
            tr("Search %1").arg(mGroupFieldPreset == -4 && preset ? preset->name() : (first ? first->Label_() : QString())));
        if (CanExpandNode(nullptr, mRoot, 0, true)) {
            LogStep(QStringLiteral("tvMain.FullRefresh - start"));
            mTreeModel->SetDataSource(TcxMainListDataSource::Create<TcxTvMainDataSource>(this, mRoot));
            LogStep(QStringLiteral("tvMain.FullRefresh - done"));
        }
        TcxProviderRecordHandle* top = mTreeModel->RootHandle();
        mCollectionRootNode = top ? top->Items(0) : nullptr;
        if (mCollectionRootNode) {
            mTreeModel->EnsureRow(top, 0);
            // Expanding runs the expanded handler, which fetches the first batch of folders even
            // though mIgnoreEvents is set. The loop below measures the rows made so far, not
            // folders fetched later.
            tvMain->expand(mTreeModel->IndexOf(mCollectionRootNode));
            // The count column as wide as its widest text.
            int widest = 0;
            const QFontMetrics metrics(tvMain->font());
            for (int i = 0; i < mCollectionRootNode->Count(); ++i)
                widest = std::max(widest, metrics.horizontalAdvance(GetTreeCellText(mCollectionRootNode->Items(i), 1)));
            tvMain->header()->setStretchLastSection(false);
            // With a viewport of 300 pixels and a widest count of 40, the count column gets 55 and
            // the caption column the remaining 245. The last section must not stretch, or the
            // header would override this width.
            tvMain->header()->resizeSection(1, std::max(widest + 15, tvMain->header()->minimumSectionSize()));
            tvMain->header()->resizeSection(0, std::max(0, tvMain->viewport()->width() - widest - 15));
        }
    }
    pnTree->setVisible(mTreeShowing && HasFolders() && wasOpen);
    // mIgnoreEvents is still set, so choosing the collection does not fill the list; that is left
    // to the caller.
    if (mTreeShowing && HasFolders() && mCollectionRootNode)
        tvMain->setCurrentIndex(mTreeModel->IndexOf(mCollectionRootNode));
}

void TMainViews::RefreshListTree(TcxProviderRecordHandle* node)
{
    LogStep(QStringLiteral("RefreshListTree - Start"));
    if (!mRoot) {
        LogStep(QStringLiteral("RefreshListTree - End"));
        return;
    }
    {
        TFlagScope ignore(mIgnoreEvents, true);
        TWaitCursor wait;
        const bool treeShown = mTreeShowing && HasFolders();
        const bool rebuild = treeShown || !node || CanExpandNode(node, node->Item(), node->Level(), false);
        if (rebuild) {
            ClearTree(mListModel);
            LogStep(QStringLiteral("tlMain.FullRefresh - start"));
            mListModel->SetDataSource(TcxMainListDataSource::Create<TcxMainListDataSource>(this, mRoot));
            LogStep(QStringLiteral("tlMain.FullRefresh - Done"));
            TcxProviderRecordHandle* top = mListModel->RootHandle();
            // With folders the collection is the first row under the hidden root; without them the
            // hidden root is itself the collection and its items are the top rows.
            mCollectionRootTreeNode = FoldersInList() && top ? top->Items(0) : top;
        }
    }
    // The first screen of rows, and the folder level when folders are in the list.
    if (TcxProviderRecordHandle* top = mListModel->RootHandle()) {
        mListModel->EnsureRow(top, 0);
        if (mCollectionRootTreeNode && mCollectionRootTreeNode != top) {
            mListModel->EnsureRow(mCollectionRootTreeNode, 0);
            tlMain->expand(mListModel->IndexOf(mCollectionRootTreeNode));
        }
    }
    // Cards and images show the new current list.
    mImagesModel->Reset();
    mCardsModel->Reset();
    if (mHooks.RefreshContextBars)
        mHooks.RefreshContextBars();
    if (mHooks.RefreshAlphabetBar)
        mHooks.RefreshAlphabetBar();
    LogStep(QStringLiteral("RefreshListTree - End"));
}

void TMainViews::RebuildListFromTree(TcxProviderRecordHandle* node, TcxProviderRecordHandle* stopNode)
{
    LogStep(QStringLiteral("RebuildListFromTree - Start"));
    // While this is false GetListCellText returns empty text, so a repaint in the middle of the
    // fill shows no cells from a half-made list.
    mListValid = false;
    mCurrentList->Clear();
    if (node) {
        TWaitCursor wait;
        // From an item's row the climb goes up to the folder or collection it lies in, since that
        // decides the contents of the list. It ends early at stopNode, and a node without such an
        // ancestor becomes null and leaves the list empty. With list type 0 the node is taken as
        // it is.
        if (mListType != 0)
            while (node && node != stopNode && !dynamic_cast<TLookupItem*>(node->Item()) &&
                   !dynamic_cast<TRootItem*>(node->Item()))
                node = node->Parent();
        // ListFolderItems sorts by the fields of mTreeType, so its order is final when the list
        // type is the same. A list made from a main item's row did not go through it and is sorted
        // below.
        const bool sortedByFill = node && !IsMainItem(node->Item()) && mListType == mTreeType;
        if (node)
            FillImagesList(node, *mCurrentList);
        // The folder fill sorted on the same preset already.
        if (!sortedByFill)
            SortList();
    }
    mListValid = true;
    LogStep(QStringLiteral("RebuildListFromTree - End"));
}

void TMainViews::RebuildListFromMainItemNode(TcxProviderRecordHandle* node)
{
    LogStep(QStringLiteral("RebuildListFromMainItemNode - Start"));
    TWaitCursor wait;
    mCurrentList->Clear();
    // Lists the node together with its siblings, from the parent's cache list and as far as the
    // parent's records are made. Under list type 0, or for anything but a main item, the list
    // stays empty.
    if (node && mListType != 0 && IsMainItem(node->Item()) && node->Parent()) {
        TcxProviderRecordHandle* parent = node->Parent();
        parent->FillItemCacheList();
        for (int i = 0; i < parent->Count() && i < parent->CacheListCount(); ++i)
            mCurrentList->Add(parent->CacheList()->getItem(i));
        SortList();
    }
    LogStep(QStringLiteral("RebuildListFromMainItemNode - End"));
}

bool TMainViews::FillImagesList(TcxProviderRecordHandle* node, TDataRefList& list)
{
    LogStep(QStringLiteral("FillImagesList - Start"));
    TFilter* active = getActiveFilter();
    // With folder levels the root's cache list would contain folders instead of items, hence the
    // test of the level count. The copy saves a second walk over the collection and its sort.
    if (node && dynamic_cast<TRootItem*>(node->Item()) && node->CacheList() && !node->getOnlyShowFolders() &&
        !TreeShowing() && GetGroupLevelCount() == 0) {
        // The list's root record listed the same filtered items just now.
        list.AddList(node->CacheList());
    } else if (node && dynamic_cast<TRootItem*>(node->Item())) {
        ListFolderItems(list, nullptr, active);
    } else if (node && dynamic_cast<TLookupItem*>(node->Item())) {
        std::unique_ptr<TFilter> folder = FillGroupFilterFromTreeNode(node);
        ListFolderItems(list, folder.get(), active);
    } else if (node) {
        if (auto* item = dynamic_cast<TDataItem*>(node->Item()))
            list.Add(item);
    }
    LogStep(QStringLiteral("FillImagesList - End"));
    return list.Count() > 0;
}

bool TMainViews::FillCollectionChildTreeList(TcxProviderRecordHandle* handle, TDataRefList& list)
{
    if (!handle || !handle->Item())
        return false;
    LogStep(QStringLiteral("FillCollectionChildTreeList: %1").arg(handle->Item()->DisplayString()));
    TDataObject* data = handle->Item();
    if (dynamic_cast<TRootItem*>(data)) {
        FillCollectionChildTreeListFromRoot(handle, list);
    } else if (dynamic_cast<TLookupItem*>(data)) {
        std::unique_ptr<TFilter> folder = FillGroupFilterFromTreeNode(handle);
        // Depth counts from the collection, so a folder at depth 1 of a two-level preset is filled
        // with folders of the preset's second field (index 1), and one at depth 2 with items.
        const int level = handle->Level() - LevelOffset(ModelOf(handle));
        if (level >= GetGroupLevelCount())
            ListFolderItems(list, folder.get(), getActiveFilter());
        else
            FillFolderLevel(handle, list, folder.get(), getActiveFilter(), level);
    } else {
        data->AddDetailsToList(list);
    }
    return list.Count() > 0;
}

void TMainViews::FillCollectionChildTreeListFromRoot(TcxProviderRecordHandle* handle, TDataRefList& list)
{
    LogStep(QStringLiteral("FillCollectionChildTreeListFromRoot"));
    if (GetGroupLevelCount() > 0)
        FillFolderLevel(handle, list, nullptr, getActiveFilter(), 0);
    else
        ListFolderItems(list, nullptr, getActiveFilter());
}

std::unique_ptr<TFilter> TMainViews::FillGroupFilterFromTreeNode(TcxProviderRecordHandle* node)
{
    LogStep(QStringLiteral("FillGroupFilterFromTreeNode"));
    auto filter = std::make_unique<TFilter>();
    TDataFieldRefList* preset = GetActiveGroupFields(mTreeType);
    const int offset = LevelOffset(ModelOf(node));
    // Walks from the node to the top and adds one equality condition for each folder that has a
    // field in the preset. In the tree a folder at level 2 uses preset field 1 and its parent at
    // level 1 uses field 0; the collection is no lookup item and is skipped.
    for (TcxProviderRecordHandle* p = node; p; p = p->Parent()) {
        auto* folder = dynamic_cast<TLookupItem*>(p->Item());
        if (!folder || !preset)
            continue;
        const int level = p->Level() - offset - 1;
        if (level < 0 || level >= preset->Count())
            continue;
        TDataField* field = preset->getItem(level)->Field();
        if (!field)
            continue;
        auto condition = std::make_unique<TLookupCondition>(field->Id(), field->Label_(), mTreeType);
        condition->SetConditionType(lcEqual);
        condition->SetLookupItemID(folder->Id());
        filter->RootNode()->AddChildNode(std::make_unique<TLeafNode>(std::move(condition)));
    }
    return filter;
}

namespace {

// Collects the items a count counts, and checks their sort values while
// they are at hand.
class TCountedItemCollector final : public TCountedItemVisitor {
public:
    TCountedItemCollector(std::vector<TDataItem*>& items, TListSortKeys& keys) : mItems(items), mKeys(keys) {}
    void Counted(TDataItem* item) override
    {
        mItems.push_back(item);
        mKeys.Walked(item);
    }
    void WatchFrom(TItemLookAhead& lookAhead) override { mKeys.WatchWalkFields(lookAhead); }

private:
    std::vector<TDataItem*>& mItems;
    TListSortKeys& mKeys;
};

} // namespace

TMainViews::TRebuildScope::TRebuildScope(TMainViews& views) : mViews(views)
{
    // An inner scope joins the outer one's items, so several refreshes inside one rebuild share
    // them, and the last scope to close throws them away.
    if (!mViews.mCountedItems)
        mViews.mCountedItems = std::make_unique<TCountedItems>();
    ++mViews.mCountedItems->depth;
}

TMainViews::TRebuildScope::~TRebuildScope()
{
    if (--mViews.mCountedItems->depth > 0)
        return;
    // Nothing read in this rebuild is trusted after it.
    mViews.mCountedItems.reset();
    mViews.mSortKeys->EndWalk();
    mViews.mScopedSelection.clear();
    mViews.mScopedSelectionIds.clear();
}

bool TMainViews::InRebuildScope() const
{
    return mCountedItems && mCountedItems->depth > 0;
}

const std::vector<const TDataObject*>* TMainViews::ScopedSelectionOf(const std::vector<int>& ids) const
{
    // The ids must match in order as well as in value. The pointer leads into a member that is
    // cleared when the outermost scope closes, so it must not be kept beyond that.
    if (!InRebuildScope() || ids.empty() || ids != mScopedSelectionIds)
        return nullptr;
    return &mScopedSelection;
}

std::vector<TFilterBase*> TMainViews::ListChainFilters() const
{
    return Filters() ? Filters()->ChainFilters() : std::vector<TFilterBase*>{};
}

bool TMainViews::TakeCountedItems(TDataRefList& list, TFilterBase* activeFilter)
{
    TCountedItems* counted = mCountedItems.get();
    if (!counted || !counted->filled)
        return false;
    // The items are handed out once. The mark is taken away before the comparison, so a request
    // under other conditions uses them up too and the next one walks the collection.
    counted->filled = false;
    if (counted->root != mRoot || counted->activeFilter != activeFilter ||
        counted->statuses != mCollectionStatusFilter || counted->chain != ListChainFilters())
        return false;
    list.SetCapacity(list.Count() + static_cast<int>(counted->items.size()));
    for (TDataItem* item : counted->items)
        list.Add(item);
    counted->items.clear();
    return true;
}

void TMainViews::ListFolderItems(TDataRefList& list, TFilterBase* folderFilter, TFilterBase* activeFilter)
{
    if (!mRoot || !mRoot->ItemList())
        return;
    TSortFieldRefList* sort = GetCurrentSortFields(mTreeType);
    const bool sorted = sort && sort->Count() > 0;
    // A folder's filter narrows the list, so counted items of the whole collection do not fit and
    // are not even asked for. When they are taken, FillFolderLevel began the walk of the sort keys
    // already, and Sort can follow directly.
    if (folderFilter || !TakeCountedItems(list, activeFilter)) {
        // The walk checks the sort values of the items it lists while they
        // are at hand; the sort right after it reads them no more.
        if (sorted)
            mSortKeys->BeginWalk(sort);
        WalkFolderItems(list, folderFilter, activeFilter);
    }
    if (sorted)
        mSortKeys->Sort(list, sort);
}

void TMainViews::WalkFolderItems(TDataRefList& list, TFilterBase* folderFilter, TFilterBase* activeFilter)
{
    std::unique_ptr<TFilterChain> chain = Filters() ? Filters()->getFilterChain() : std::make_unique<TFilterChain>();
    if (folderFilter)
        chain->AddFilter(folderFilter);
    // The filters are prepared before the loop, and then the look-ahead learns what the chain, the
    // active filter and the sort keys will read; both must be in place before the first Next.
    chain->Prepare();
    if (activeFilter)
        activeFilter->Prepare();
    const bool anyChain = chain->Count() > 0;
    list.SetCapacity(list.Count() + mRoot->ItemList()->Count());
    TItemLookAhead lookAhead(*mRoot->ItemList());
    chain->WatchFrom(lookAhead);
    lookAhead.Watch(activeFilter);
    mSortKeys->WatchWalkFields(lookAhead);
    for (TDataItem* item : *mRoot->ItemList()) {
        // This comes before the tests that skip an item, because the look-ahead has to advance in
        // step with the loop, also past null entries.
        lookAhead.Next();
        if (!item || (anyChain && !chain->PassFilters(item, nullptr)))
            continue;
        if (activeFilter && !TRootItem::PassFilter(activeFilter, item, nullptr))
            continue;
        const int status = item->CollectionStatus();
        // Each status is one bit of the mask: a filter of 5 (binary 101) lets statuses 0 and 2
        // through. A status above 7 has no bit in it and is left out.
        if (status > 7 || !(mCollectionStatusFilter & (1u << status)))
            continue;
        list.Add(item);
        mSortKeys->Walked(item);
    }
}

bool TMainViews::GetAncestorLetter(TcxProviderRecordHandle* parentHandle, int level, QString& letter)
{
    letter.clear();
    if (level < 1)
        return false;
    TDataFieldRefList* preset = GetActiveGroupFields(mTreeType);
    TcxProviderRecordHandle* ancestor = parentHandle;
    // parentHandle is the folder one level up, so level and ancestor step together: for level 2, k
    // = 1 goes with the parent and k = 0 with the grandparent.
    for (int k = level - 1; k >= 0 && ancestor; --k, ancestor = ancestor->Parent()) {
        TDataField* field = preset && k < preset->Count() ? preset->getItem(k)->Field() : nullptr;
        if (field && field->Id() == SeriesLetterFieldID()) {
            if (auto* folder = dynamic_cast<TLookupItem*>(ancestor->Item()))
                letter = folder->SortName();
            // True means the letter field is among the ancestors, even if letter stays empty; an
            // empty letter then excludes nothing.
            return true;
        }
    }
    return false;
}

bool TMainViews::FolderPassesLetterFilter(const QString& letter, int fieldId, bool hasLetterAncestor,
                                          TLookupItem* item)
{
    const QString value = item ? item->getValueAsStringByID(MetaFieldID::lfSortField, false) : QString();
    // The letter above restricts just the field that first letters are taken from. Under "0-9" a
    // sort value of "24" passes and "Alien" does not; under "-..-" values that begin with a letter
    // fail; another letter must equal the first character whatever its case.
    if (hasLetterAncestor && mRoot && mRoot->GetFieldIDForFirstLetter() == fieldId && !letter.isEmpty()) {
        if (value.isEmpty())
            return false;
        if (letter == QStringLiteral("0-9")) {
            if (!StartsWithDigit(value))
                return false;
        } else if (letter == QStringLiteral("-..-")) {
            if (StartsWithLetter(value))
                return false;
        } else if (value.at(0).toUpper() != letter.at(0).toUpper()) {
            return false;
        }
    }
    // The alphabet bar is a second test on the folders that passed the first. "#" takes what does
    // not begin with A to Z after upper-casing, so "7" and "É" both pass, while an empty value
    // fails.
    if (AlphabetBarAppliesTo(fieldId) && mCurrentAlphabetSelection > 0 && !mAlphabetLetter.isEmpty()) {
        if (value.isEmpty())
            return false;
        const QChar first = value.at(0).toUpper();
        if (mAlphabetLetter == QStringLiteral("#"))
            return first < u'A' || first > u'Z';
        return first == mAlphabetLetter.at(0).toUpper();
    }
    return true;
}

void TMainViews::SortFolders(std::vector<TLookupItem*>& folders, TDataField* field, TLookupList* list) const
{
    const bool yearList = mRoot && list && static_cast<TDataObject*>(list) == mRoot->GetYearList();
    const int ownSortField = SortFieldIdOf(field);
    // A field's own sort field replaces the chosen one except when folders go by count.
    const int sortFieldId = ownSortField > 0 && mGroupSortField != MetaFieldID::lfRefCount ? ownSortField
                                                                                          : mGroupSortField;
    // Sorting by name runs upward and by anything else downward, but the year list runs downward
    // even by name: "2021" before "1999".
    const bool descending = mGroupSortField != MetaFieldID::lfSortName || yearList;
    if (sortFieldId == MetaFieldID::lfRefCount) {
        // Count descending, then by name: a strict weak order.
        std::stable_sort(folders.begin(), folders.end(),
                         [](TLookupItem* a, TLookupItem* b) { return CompareLookupItemRefCounts(a, b) < 0; });
        return;
    }
    // Names collate as the pick lists do ("Éditions" among the E).
    std::vector<std::pair<QCollatorSortKey, TLookupItem*>> keyed;
    // One collation key per folder is made ahead of the sort, so a comparison does not build keys
    // again. The sort works on pairs and the order is copied back below.
    keyed.reserve(folders.size());
    for (TLookupItem* folder : folders) {
        const QString key = sortFieldId == MetaFieldID::lfSortName ? TLookupItem::SafeSortName(folder)
                                                                   : folder->getValueAsStringByID(sortFieldId, false);
        keyed.emplace_back(TextLocaleSortKey(key), folder);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [descending](const auto& a, const auto& b) {
        const int byKey = a.first.compare(b.first);
        // Descending tests for greater, not for "not less", so equal keys compare as equal both
        // ways, as a strict weak order demands, and the stable sort keeps their list order.
        return descending ? byKey > 0 : byKey < 0;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        folders[i] = keyed[i].second;
}

TDataItem* TMainViews::NoneFolderCopy(TcxProviderRecordHandle* parentHandle, int count)
{
    // Each level has its own count of items without a value, so one shared none item could not
    // hold them all. The copy passes to the parent's data source, which owns it from then on;
    // without a source it is destroyed here and the result is null.
    auto none = std::make_unique<TLookupItemNone>(nullptr, nullptr);
    none->SetRawID(kLookupNoneID);
    none->SetDisplayName(mLookupItemNone->DisplayName());
    none->SetRefCount(count);
    TcxMainListDataSource* source = parentHandle ? parentHandle->DataSource() : nullptr;
    return source ? source->AdoptNoneFolder(std::move(none)) : nullptr;
}

void TMainViews::FillFolderLevel(TcxProviderRecordHandle* parentHandle, TDataRefList& list, TFilterBase* folderFilter,
                                 TFilterBase* activeFilter, int level)
{
    bool showEmpty = mShowEmptyFolders;
    int noneCount = 0;
    TDataFieldRefList* preset = GetActiveGroupFields(mTreeType);
    if (!mRoot || !preset || level < 0 || level >= preset->Count())
        return;
    QString letter;
    const bool hasLetterAncestor = GetAncestorLetter(parentHandle, level, letter);
    TDataField* field = preset->getItem(level)->Field();
    TByteSet statuses;
    for (int s = 0; s < 8; ++s)
        if (mCollectionStatusFilter & (1u << s))
            statuses.Include(s);
    // The top level counts the items the collection node lists: collect
    // them on the way when the counts apply the lists' filters.
    std::optional<TCountedItemCollector> collector;
    // Null outside a TRebuildScope, below the top level and under a folder filter, because in
    // those cases the counted items are not the collection's whole list or nobody would pick them
    // up.
    TCountedItems* counted = level == 0 && !folderFilter ? mCountedItems.get() : nullptr;
    if (counted) {
        counted->filled = false;
        counted->items.clear();
        counted->chain = ListChainFilters();
        // The count applies the root's active filters while the lists apply the manager's chain;
        // unless both are the same filters in the same order, the counted items could differ from
        // the list's, and none are collected.
        if (counted->chain == mRoot->GetActiveFilters()) {
            counted->items.reserve(static_cast<std::size_t>(mRoot->ItemList() ? mRoot->ItemList()->Count() : 0));
            mSortKeys->BeginWalk(GetCurrentSortFields(mTreeType));
            collector.emplace(counted->items, *mSortKeys);
        }
    }
    // Leaves the counts in the folders themselves and the number of items without a value in
    // noneCount. AddCountedFolders has to read them before another level is counted, which would
    // overwrite them.
    mRoot->RefreshLookupFieldRefCount(field, folderFilter, activeFilter, statuses, false, noneCount,
                                      collector ? &*collector : nullptr);
    if (collector) {
        // Items are handed on when the collector reports whole items; otherwise what it gathered
        // is thrown away and the walk of the sort keys is ended.
        counted->filled = collector->mWholeItems;
        counted->root = mRoot;
        counted->activeFilter = activeFilter;
        counted->statuses = mCollectionStatusFilter;
        if (!counted->filled) {
            counted->items.clear();
            mSortKeys->EndWalk();
        }
    }
    AddCountedFolders(parentHandle, list, field, level, noneCount, showEmpty, letter, hasLetterAncestor);
}

void TMainViews::AddCountedFolders(TcxProviderRecordHandle* parentHandle, TDataRefList& list, TDataField* field,
                                   int level, int noneCount, bool showEmpty, const QString& letter,
                                   bool hasLetterAncestor)
{
    TLookupList* lookups = mRoot->LookupListFromField(field);
    std::vector<TLookupItem*> folders;
    if (lookups) {
        folders.reserve(static_cast<std::size_t>(lookups->Count()));
        for (int i = 0; i < lookups->Count(); ++i)
            if (TLookupItem* folder = lookups->getItem(i))
                folders.push_back(folder);
        SortFolders(folders, field, lookups);
    }
    // Dynamic folders (letters, grades, statuses) exist only through their items.
    if (field && field->IsDynamic())
        showEmpty = false;
    // The same lookup item can be a folder under several parents with different counts, so the
    // number is kept per parent as well as in the folder.
    auto* counts = parentHandle ? parentHandle->RefCountList() : nullptr;
    // Items without a value sit in the none folder.
    if (showEmpty || noneCount > 0) {
        if (TDataItem* none = NoneFolderCopy(parentHandle, noneCount)) {
            list.Add(none);
            if (counts)
                (*counts)[none] = noneCount;
        }
    }
    const QString search = beFolderSearch ? beFolderSearch->text() : QString();
    for (TLookupItem* folder : folders) {
        if (!(showEmpty || folder->RefCount() > 0))
            continue;
        if (!FolderPassesLetterFilter(letter, field ? field->Id() : -1, hasLetterAncestor, folder))
            continue;
        // The search looks at the top level alone, so subfolders of a match stay complete. It
        // ignores case: "com" finds "Comedy". The none folder was added above and is not searched.
        if (level == 0 && !search.isEmpty() && !folder->TreeDisplayString().contains(search, Qt::CaseInsensitive))
            continue;
        list.Add(folder);
        if (counts)
            (*counts)[folder] = folder->RefCount();
    }
}

bool TMainViews::CanExpandNode(TcxProviderRecordHandle* node, TDataObject* item, int level, bool checkLevels)
{
    if (!node && !item)
        return false;
    if (!item && node)
        item = node->Item();
    if (!checkLevels)
        return true;
    const int offset = LevelOffset(node ? ModelOf(node) : mTreeModel);
    // With two folder levels in the tree, a folder at level 1 passes (1 < 2) and one at level 2
    // does not, since what lies below it are items.
    if (dynamic_cast<TLookupItem*>(item) && level - offset < GetGroupLevelCount())
        return true;
    // The collection passes at its own level, which equals the offset: 0 in the tree, -1 in a list
    // without folders.
    return level == offset || (dynamic_cast<TRootItem*>(item) && GetGroupLevelCount() > 0);
}

int TMainViews::GetNodeKind(TcxProviderRecordHandle* node)
{
    if (!node || !dynamic_cast<TLookupItem*>(node->Item()))
        return 0;
    const int level = node->Level() - LevelOffset(ModelOf(node));
    // 0 is no folder, 1 a folder that holds folders, 2 a folder of the lowest level, which holds
    // items.
    return level < GetGroupLevelCount() ? 1 : 2;
}

void TMainViews::SetListType(TListType listType)
{
    if (listType != mListType) {
        // The widths on screen belong to the old list type, so they are saved before mListType
        // changes and before the columns are rebuilt.
        SaveColumnWidths();
        mListType = listType;
        UpdateListViewColumns(false);
        TcxProviderRecordHandle* root = mListModel->RootHandle();
        // Closed is stored in one case: the list has rows, the folder pane is visible and this
        // type was closed before. Otherwise the type is stored as open.
        StoreHotSpotState(listType, !(root && root->Count() > 0 && pnTree->isVisible() && !GetHotSpotState(listType)));
    } else if (listType == kListTypeLookup) {
        UpdateListViewColumns(false);
    }
    BuildColumnMenu();
    BuildSortMenu();
}

void TMainViews::RefreshList(bool repaint)
{
    LogStep(QStringLiteral("RefreshList"));
    {
        TFlagScope ignore(mIgnoreEvents, true);
        if (mCurrentView == vThumbnails || mCurrentView == vCoverFlow) {
            FillThumbnails();
        } else if (mCurrentView == vCards) {
            // Reset drops the selection, the current row and the scroll position, so they are read
            // first and put back after.
            const int top = TopIndex(cxMainCardView);
            const int current = cxMainCardView->currentIndex().row();
            std::vector<int> selected = SelectedRows(cxMainCardView);
            mCardsModel->Reset();
            // The list may be shorter now: with 10 items left, a remembered row 12 goes, while row
            // 9 stays.
            std::erase_if(selected, [this](int row) { return row >= mCurrentList->Count(); });
            SelectViewRows(cxMainCardView, std::move(selected), current, top);
        }
    }
    if (repaint) {
        mListModel->RefreshAll();
        tlMain->viewport()->update();
    }
    if (mHooks.UpdateStatusBar)
        mHooks.UpdateStatusBar();
}

void TMainViews::FillThumbnails()
{
    TWaitCursor wait;
    LogStep(QStringLiteral("Start thumbnail fill"));
    QListView* view = mCurrentView == vCoverFlow ? tnCoverFlow : tnView;
    view->clearSelection();
    mImagesModel->Reset();
    LogStep(QStringLiteral("End thumbnail fill"));
    if (mImagesModel->rowCount() > 0 && view == tnView)
        view->scrollTo(mImagesModel->index(0));
}

QString TMainViews::GetTreeCellText(TcxProviderRecordHandle* handle, int column)
{
    if (!handle || !handle->Item())
        return {};
    TDataObject* data = handle->Item();
    if (auto* root = dynamic_cast<TRootItem*>(data)) {
        if (column != 0)
            return {};
        const QString name = root->DisplayString();
        TCollectionObject* active = root->CollectionList().Count() > 1 ? root->ActiveCollection() : nullptr;
        return active ? QStringLiteral("%1 - %2").arg(name, active->DisplayString()) : name;
    }
    // A count of 0 is shown as "0"; a negative one leaves the cell blank.
    if (column == 1)
        return handle->RefCount() >= 0 ? QString::number(handle->RefCount()) : QString();
    return column == 0 ? data->TreeDisplayString() : QString();
}

QString TMainViews::GetListCellText(TcxProviderRecordHandle* handle, int column)
{
    if (!mListValid || !handle || !handle->Item())
        return {};
    const auto& columns = mListModel->Columns();
    if (column < 0 || column >= static_cast<int>(columns.size()))
        return {};
    const TListColumn& info = columns[static_cast<std::size_t>(column)];
    TDataObject* data = handle->Item();
    QString text;
    if (dynamic_cast<TRootItem*>(data)) {
        if (column == 0 || info.folderColumn)
            text = tr("Collection - %1").arg(data->DisplayString());
    } else if (auto* folder = dynamic_cast<TLookupItem*>(data)) {
        if (info.folderColumn) {
            text = folder->TreeDisplayString();
            if (handle->RefCount() > 0)
                text += QStringLiteral(" (%1)").arg(handle->RefCount());
        }
    } else if (auto* item = dynamic_cast<TDataItem*>(data)) {
        TDataField* field = FieldOfID(info.tag);
        if (field) {
            // The sort name comes first when it is asked for and the field has one; an empty sort
            // name falls through to the plain value, so the cell is not left blank for that
            // reason.
            if (mShowSortNamesInTree && SortFieldIdOf(field) > 0)
                text = item->getValueAsStringByID(SortFieldIdOf(field), true);
            if (text.isEmpty())
                text = item->getValueAsString(field, true);
        }
    }
    // Rows have one uniform height, so a line break in a value becomes a space.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    return text;
}

bool TMainViews::CanCheckListItem(TDataObject* item)
{
    return IsMainItem(item);
}

// --- Node mapping and filters in force ---

TDataObject* TMainViews::GetDataObjectFromNode(const QModelIndex& node) const
{
    TcxProviderRecordHandle* handle = getRecordHandleFromNode(node);
    return handle ? handle->Item() : nullptr;
}

TcxProviderRecordHandle* TMainViews::getRecordHandleFromNode(const QModelIndex& node) const
{
    if (!node.isValid())
        return nullptr;
    // An index from another kind of model, such as the image views' flat one, has no record and
    // gives null.
    const auto* model = qobject_cast<const TMainTreeModel*>(node.model());
    if (!model)
        return nullptr;
    // The record is looked up again through its parent and row, and not taken from the index. A
    // top row has an invalid parent, which stands for the root record.
    TcxProviderRecordHandle* parent = model->HandleOf(node.parent());
    if (!parent)
        parent = model->RootHandle();
    if (!parent || node.row() >= parent->Count()) {
        LogMessage(QStringLiteral("ERROR: fmMainBase - getRecordHandleFromNode pNode.Index >= theParentHandle.Count"),
                   false, kLogError, CurrentLogLevel());
        return nullptr;
    }
    return parent->Items(node.row());
}

TFilter* TMainViews::CurrentFilter() const
{
    // The first filter found wins: the window's quick search, then the manager's, then a main
    // filter that has nodes. FilterEnabled is not asked, so the result can be non-null while
    // getActiveFilter returns null.
    if (TFilter* quick = mHooks.QuickSearchFilter ? mHooks.QuickSearchFilter() : nullptr)
        return quick;
    if (TFilterManager* filters = Filters()) {
        if (TFilter* quick = filters->QuickSearchFilter())
            return quick;
        TFilter* main = filters->ActiveMainFilter();
        if (main && main->RootNode() && main->RootNode()->Nodes().GetCount() > 0)
            return main;
    }
    return nullptr;
}

TFilter* TMainViews::getActiveFilter() const
{
    if (!FilterEnabled())
        return nullptr;
    if (TFilter* quick = mHooks.QuickSearchFilter ? mHooks.QuickSearchFilter() : nullptr)
        return quick;
    TFilterManager* filters = Filters();
    if (!filters)
        return nullptr;
    // A main filter is returned here even without nodes, unlike in CurrentFilter.
    return filters->QuickSearchFilter() ? filters->QuickSearchFilter() : filters->ActiveMainFilter();
}

void TMainViews::RefreshListAndTree()
{
    LogStep(QStringLiteral("RefreshListAndTree-start"));
    // The rebuild applies the folder search as it stands.
    mFolderSearchTimer->stop();
    // The scope spans both rebuilds, so items collected while the tree's folders are counted can
    // fill the collection's list without a second walk.
    TRebuildScope scope(*this);
    SaveState();
    LogStep(QStringLiteral("RefreshListAndTree-RefreshCollectionTree"));
    // The tree comes first because the list is then built from mCollectionRootNode, which this
    // call makes anew.
    RefreshCollectionTree();
    LogStep(QStringLiteral("RefreshListAndTree-RefreshListTree"));
    RefreshListTree(mCollectionRootNode);
    LogStep(QStringLiteral("RefreshListAndTree-RestoreState"));
    RestoreState(nullptr, true, true);
    LogStep(QStringLiteral("RefreshListAndTree-end"));
}

void TMainViews::DoRefresh()
{
    SaveState();
    RefreshListAndTree();
    LogStep(QStringLiteral("DoRefresh-CalcStats"));
    // The rebuild scope closed with RefreshListAndTree, so the statistics are worked out without
    // its collected items. The state is restored once more after both hooks have run.
    if (mHooks.CalcStats)
        mHooks.CalcStats(mGroupFieldPreset);
    if (mHooks.UpdateInterface)
        mHooks.UpdateInterface();
    RestoreState(nullptr, true, true);
    LogStep(QStringLiteral("DoRefresh-end"));
}
