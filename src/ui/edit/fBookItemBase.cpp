/*
 * Adds two tabs to an item editing screen, one for a book's sections and one for its online and
 * local links, and edits them as private copies. ShowItem fills a store with copies and gives each
 * list row the raw address of its copy, so a row and its object have to be added, replaced and
 * removed together. The row order on screen is the real order; the store's order means nothing.
 * Add and edit dialogs run through a callback that hands out a working object in mEditItem and
 * takes it back on Next or OK. UpdateItem finally compares the rows with the item and rewrites the
 * item's lists when they differ.
 */
#include "ui/edit/fBookItemBase.h"

#include "model/cURLItem.h"
#include "services/FileUtils.h"
#include "services/cVellorPrefs.h"
#include "platform/registry/Registry.h"
#include "storage/cBookItem.h"
#include "storage/cSection.h"
#include "ui/edit/fURLItem.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Item data role, on column 0, under which a row keeps the address of its store object.
constexpr int kRowObjectRole = Qt::UserRole + 1;
// What a list's own row drag carries.
const QString kSectionRowsFormat = QStringLiteral("application/x-qabstractitemmodeldatalist");

// The cast is unchecked, so T must be the type the row was filled with: TSection for lvSections,
// TTypedURLItem for the two link lists. A row without an address gives null, since an unset
// variant converts to 0.
template <typename T>
T* RowObject(const QTreeWidgetItem* row)
{
    return row ? reinterpret_cast<T*>(row->data(0, kRowObjectRole).value<quintptr>()) : nullptr;
}

// The row does not own the object. Whoever replaces the object in the store must call this again,
// or the row keeps a dead address.
void SetRowObject(QTreeWidgetItem* row, const void* object)
{
    row->setData(0, kRowObjectRole, QVariant::fromValue(reinterpret_cast<quintptr>(object)));
}

// Releases an owned object from a store by its address.
template <typename T>
std::unique_ptr<T> TakeOwned(std::vector<std::unique_ptr<T>>& store, const T* object)
{
    // A linear search by address, not by content, so two equal sections or links are never mixed
    // up. An object that is not in the store gives null.
    for (auto it = store.begin(); it != store.end(); ++it)
        if (it->get() == object) {
            // The pointer is moved out before the erase, which would otherwise destroy the object
            // together with its slot.
            std::unique_ptr<T> taken = std::move(*it);
            store.erase(it);
            return taken;
        }
    return nullptr;
}

// Copies through the item's own Copy and keeps the result only if it really is a T. On a mismatch
// the copy is freed and null comes back, so callers have to test the result.
template <typename T>
std::unique_ptr<T> CopyAs(TDataItem* item, TDataObject* owner, TDataObject* parent)
{
    std::unique_ptr<TDataItem> copy = item->Copy(owner, parent, true, true);
    if (auto* typed = dynamic_cast<T*>(copy.get())) {
        // Given up only after the cast has succeeded, so exactly one pointer owns the copy on
        // either path.
        copy.release();
        return std::unique_ptr<T>(typed);
    }
    return nullptr;
}

} // namespace

// The screen's own copies of the item's sections and links; the rows of the
// lists point at them.
struct TfmBookItemBase::TRowStore {
    // Moving a row leaves this vector as it is, and an edited section is put at its end. Find an
    // entry by address, never by row index.
    std::vector<std::unique_ptr<TSection>> sections;
    // Online and local links share this one store; which list a link belongs to is told by the row
    // that points at it.
    std::vector<std::unique_ptr<TTypedURLItem>> links;

    // The lists must already be empty when this runs, as their rows would be left with addresses
    // of freed objects.
    void Clear()
    {
        sections.clear();
        links.clear();
    }
};

// The tabs go into pcMain in front of tsUserDefined, so the base constructor must have made both
// before this body runs.
TfmBookItemBase::TfmBookItemBase(QWidget* owner)
    : TfmDataItemBase(owner)
    , mRows(std::make_unique<TRowStore>())
{
    setObjectName(QStringLiteral("fmBookItemBase"));
    CreateControls();
}

TfmBookItemBase::~TfmBookItemBase()
{
    // The rows point into the store: empty the lists first, with no
    // handler of their selection left to run.
    for (QTreeWidget* list : {lvSections, lvLinks, lvMediaLinks})
        if (list)
            list->disconnect(this);
    // The lists are child widgets and are destroyed by the base class, after the member mRows is
    // gone. Emptying them here means no row outlives the object it points at.
    if (lvSections)
        lvSections->clear();
    if (lvLinks)
        lvLinks->clear();
    if (lvMediaLinks)
        lvMediaLinks->clear();
}

// --- Controls ---

void TfmBookItemBase::CreateControls()
{
    // Both builders insert in front of tsUserDefined, so the call order gives the tab order:
    // Sections, Links, then the user-defined tab.
    BuildSectionsTab();
    BuildLinksTab();
    // Has to come last, because it connects the actions and lists that the two builders create.
    ConnectCommands();
}

namespace {

QAction* MakeAction(QObject* parent, const char* name, const QString& caption)
{
    auto* action = new QAction(caption, parent);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

QTreeWidget* MakeList(QWidget* parent, const char* name, const QStringList& columns)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setRootIsDecorated(false);
    // Lets the view measure one row for all of them, which holds only as long as the rows have the
    // same height.
    list->setUniformRowHeights(true);
    list->setHeaderLabels(columns);
    // Qt builds the right-click menu from the actions added to the list, so no menu code is needed
    // here.
    list->setContextMenuPolicy(Qt::ActionsContextMenu);
    return list;
}

} // namespace

void TfmBookItemBase::BuildSectionsTab()
{
    tsSection = new QWidget;
    tsSection->setObjectName(QStringLiteral("tsSection"));
    auto* layout = new QVBoxLayout(tsSection);
    auto* bar = new QToolBar(tsSection);
    bar->setObjectName(QStringLiteral("barSections"));
    layout->addWidget(bar);
    lvSections = MakeList(tsSection, "lvSections", {QStringLiteral("Title")});
    lvSections->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout->addWidget(lvSections, 1);
    // The page is created without a parent; the insert gives it to the tab widget, which then owns
    // it. Were tsUserDefined not among the tabs, indexOf would give -1 and the page would be
    // appended.
    pcMain->insertTab(pcMain->indexOf(tsUserDefined), tsSection, QStringLiteral("Sections"));

    acAddSection = MakeAction(this, "acAddSection", QStringLiteral("Add Section"));
    acEditSection = MakeAction(this, "acEditSection", QStringLiteral("Edit Section"));
    acRemoveSection = MakeAction(this, "acRemoveSection", QStringLiteral("Remove Section"));
    acSectionUp = MakeAction(this, "acSectionUp", QStringLiteral("Move Up"));
    acSectionDown = MakeAction(this, "acSectionDown", QStringLiteral("Move Down"));
    // The same action object serves the tool bar and the context menu, so one setEnabled in
    // UpdateInterface changes both.
    for (QAction* action : {acAddSection, acEditSection, acRemoveSection, acSectionUp, acSectionDown}) {
        bar->addAction(action);
        lvSections->addAction(action);
    }
    // Key events reach the list itself while drag events reach its viewport, so the filter is
    // installed on both.
    lvSections->installEventFilter(this);
    // Rows are dragged within the list; the drop is ours (see eventFilter),
    // so a row never lands below another as its child.
    lvSections->setDragEnabled(true);
    lvSections->setAcceptDrops(true);
    lvSections->viewport()->setAcceptDrops(true);
    lvSections->setDragDropMode(QAbstractItemView::InternalMove);
    lvSections->setDropIndicatorShown(true);
    lvSections->viewport()->installEventFilter(this);
}

void TfmBookItemBase::BuildLinksTab()
{
    tsLinks = new QWidget;
    tsLinks->setObjectName(QStringLiteral("tsLinks"));
    auto* layout = new QVBoxLayout(tsLinks);
    auto* online = new QToolBar(QStringLiteral("Online"), tsLinks);
    online->setObjectName(QStringLiteral("barLinks"));
    online->addWidget(new QLabel(QStringLiteral("Online"), online));
    layout->addWidget(online);
    lvLinks = MakeList(tsLinks, "lvLinks", {QStringLiteral("Description"), QStringLiteral("URL")});
    layout->addWidget(lvLinks, 1);
    auto* local = new QToolBar(QStringLiteral("Local"), tsLinks);
    local->setObjectName(QStringLiteral("barMediaLinks"));
    local->addWidget(new QLabel(QStringLiteral("Local"), local));
    layout->addWidget(local);
    // Only this list has a Type column, which is why FillLinkRow must be told which kind of list
    // it fills.
    lvMediaLinks = MakeList(tsLinks, "lvMediaLinks",
                            {QStringLiteral("Description"), QStringLiteral("URL"), QStringLiteral("Type")});
    layout->addWidget(lvMediaLinks, 1);
    pcMain->insertTab(pcMain->indexOf(tsUserDefined), tsLinks, QStringLiteral("Links"));

    acAddURL = MakeAction(this, "acAddURL", QStringLiteral("Add URL"));
    acEditURL = MakeAction(this, "acEditURL", QStringLiteral("Edit URL"));
    acLinkDelete = MakeAction(this, "acLinkDelete", QStringLiteral("Remove URL"));
    acLinkUp = MakeAction(this, "acLinkUp", QStringLiteral("Move Up"));
    acLinkDown = MakeAction(this, "acLinkDown", QStringLiteral("Move Down"));
    acViewLink = MakeAction(this, "acViewLink", QStringLiteral("Open"));
    for (QAction* action : {acAddURL, acEditURL, acLinkDelete, acLinkUp, acLinkDown, acViewLink}) {
        online->addAction(action);
        lvLinks->addAction(action);
    }
    acAddlocalImageFile = MakeAction(this, "acAddlocalImageFile", QStringLiteral("Add Interior Art"));
    acAddLocalFile = MakeAction(this, "acAddLocalFile", QStringLiteral("Add Other File"));
    acEditMediaURL = MakeAction(this, "acEditMediaURL", QStringLiteral("Edit File Link"));
    acMediaLinkDelete = MakeAction(this, "acMediaLinkDelete", QStringLiteral("Remove File Link"));
    acMediaLinkUp = MakeAction(this, "acMediaLinkUp", QStringLiteral("Move Up"));
    acMediaLinkDown = MakeAction(this, "acMediaLinkDown", QStringLiteral("Move Down"));
    acViewMediaLink = MakeAction(this, "acViewMediaLink", QStringLiteral("Open"));
    for (QAction* action : {acAddlocalImageFile, acAddLocalFile, acEditMediaURL, acMediaLinkDelete, acMediaLinkUp,
                            acMediaLinkDown, acViewMediaLink}) {
        local->addAction(action);
        lvMediaLinks->addAction(action);
    }
    // The viewports are not filtered here: the link lists get the Delete and F2 keys but not the
    // row dragging of the section list.
    lvLinks->installEventFilter(this);
    lvMediaLinks->installEventFilter(this);
}

void TfmBookItemBase::ConnectCommands()
{
    // Binds an action to a member function without arguments; the checked flag that triggered
    // carries is dropped.
    const auto on = [this](QAction* action, void (TfmBookItemBase::*handler)()) {
        connect(action, &QAction::triggered, this, handler);
    };
    on(acAddSection, &TfmBookItemBase::acAddSectionExecute);
    on(acEditSection, &TfmBookItemBase::acEditSectionExecute);
    on(acRemoveSection, &TfmBookItemBase::acRemoveSectionExecute);
    on(acSectionUp, &TfmBookItemBase::acSectionUpExecute);
    on(acSectionDown, &TfmBookItemBase::acSectionDownExecute);
    on(acAddURL, &TfmBookItemBase::acAddURLExecute);
    on(acEditURL, &TfmBookItemBase::acEditURLExecute);
    on(acEditMediaURL, &TfmBookItemBase::acEditMediaURLExecute);
    on(acLinkDelete, &TfmBookItemBase::acLinkDeleteExecute);
    on(acMediaLinkDelete, &TfmBookItemBase::acMediaLinkDeleteExecute);
    on(acLinkUp, &TfmBookItemBase::acLinkUpExecute);
    on(acLinkDown, &TfmBookItemBase::acLinkDownExecute);
    on(acMediaLinkUp, &TfmBookItemBase::acMediaLinkUpExecute);
    on(acMediaLinkDown, &TfmBookItemBase::acMediaLinkDownExecute);
    on(acViewLink, &TfmBookItemBase::acViewLinkExecute);
    on(acViewMediaLink, &TfmBookItemBase::acViewMediaLinkExecute);
    on(acAddLocalFile, &TfmBookItemBase::acAddLocalFileExecute);
    on(acAddlocalImageFile, &TfmBookItemBase::AddLocalImageFile);
    connect(lvSections, &QTreeWidget::itemDoubleClicked, this, [this] { acEditSectionExecute(); });
    connect(lvLinks, &QTreeWidget::itemDoubleClicked, this, [this] { acEditURLExecute(); });
    connect(lvMediaLinks, &QTreeWidget::itemDoubleClicked, this, [this] { acEditMediaURLExecute(); });
    // The enabled state of the commands follows from the selection, so each change of it needs a
    // refresh. Setting mIgnoreEvents suppresses this while code changes selections itself.
    for (QTreeWidget* list : {lvSections, lvLinks, lvMediaLinks})
        connect(list, &QTreeWidget::itemSelectionChanged, this, [this] {
            if (!mIgnoreEvents)
                UpdateInterface();
        });
}

// Handles two kinds of event: row drags on the section list's viewport, and Delete or F2 on any of
// the three lists. The rest goes to the base class.
bool TfmBookItemBase::eventFilter(QObject* watched, QEvent* event)
{
    // The type tests must stay in front of the cast. Drag enter and drag move events derive from
    // QDropEvent, so the cast holds for these three types and no others.
    const bool sectionRows = lvSections && watched == lvSections->viewport()
                             && (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove
                                 || event->type() == QEvent::Drop)
                             && static_cast<QDropEvent*>(event)->mimeData()->hasFormat(kSectionRowsFormat);
    if (sectionRows && event->type() != QEvent::Drop) {
        // Only rows of the list itself are taken.
        static_cast<QDropEvent*>(event)->acceptProposedAction();
        // Returning false lets the list see the event too, so it can go on drawing its drop
        // indicator.
        return false;
    }
    if (sectionRows) {
        auto* drop = static_cast<QDropEvent*>(event);
        const QPoint position = drop->position().toPoint();
        // A drop on the empty space below the last row finds no target and moves nothing, but is
        // still consumed below.
        if (QTreeWidgetItem* target = lvSections->itemAt(position)) {
            // The lower half of a row puts the rows after it.
            const bool below = position.y() > lvSections->visualItemRect(target).center().y();
            // A row 20 pixels high that starts at y = 40 has its centre at 49: a drop at 49 goes
            // above the row, one at 50 below it.
            MoveSectionsTo(lvSections->indexOfTopLevelItem(target), below);
        }
        // The rows have already been moved by hand. With a move action reported back, the list
        // that started the drag would delete its selected rows afterwards.
        drop->setDropAction(Qt::IgnoreAction);
        drop->accept();
        UpdateInterface();
        // Keeps the list's own drop code from running and moving the rows a second time.
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        for (QTreeWidget* list : {lvSections, lvLinks, lvMediaLinks})
            if (watched == list) {
                const int key = static_cast<QKeyEvent*>(event)->key();
                // These two keys are consumed even when no row is selected; other keys reach the
                // base class and the list.
                if (key == Qt::Key_Delete || key == Qt::Key_F2) {
                    ListKeyPressed(list, key);
                    return true;
                }
            }
    }
    return TfmDataItemBase::eventFilter(watched, event);
}

// Delete removes from whichever list has the key, with the media list as the fallback. F2 edits a
// link and does nothing on the section list.
void TfmBookItemBase::ListKeyPressed(QTreeWidget* list, int key)
{
    if (key == Qt::Key_Delete) {
        if (list == lvSections)
            acRemoveSectionExecute();
        else if (list == lvLinks)
            acLinkDeleteExecute();
        else
            acMediaLinkDeleteExecute();
    } else if (key == Qt::Key_F2) {
        if (list == lvLinks)
            acEditURLExecute();
        else if (list == lvMediaLinks)
            acEditMediaURLExecute();
    }
}

// --- Rows ---

int TfmBookItemBase::SectionCount() const
{
    return lvSections->topLevelItemCount();
}

// Gives null for an index outside the list, so callers may pass an index that has run off either
// end.
TSection* TfmBookItemBase::SectionAt(int index) const
{
    return RowObject<TSection>(SectionNode(index));
}

QTreeWidgetItem* TfmBookItemBase::SectionNode(int index) const
{
    return index >= 0 && index < lvSections->topLevelItemCount() ? lvSections->topLevelItem(index) : nullptr;
}

// Counts rows rather than store entries, because the store also holds the local links.
int TfmBookItemBase::LinkCount() const
{
    return lvLinks->topLevelItemCount();
}

// Accepts the -1 that SelectedIndex returns for an empty selection and answers null.
TTypedURLItem* TfmBookItemBase::LinkAt(int index) const
{
    return index >= 0 && index < LinkCount() ? RowObject<TTypedURLItem>(lvLinks->topLevelItem(index)) : nullptr;
}

int TfmBookItemBase::MediaLinkCount() const
{
    return lvMediaLinks->topLevelItemCount();
}

TTypedURLItem* TfmBookItemBase::MediaLinkAt(int index) const
{
    return index >= 0 && index < MediaLinkCount() ? RowObject<TTypedURLItem>(lvMediaLinks->topLevelItem(index))
                                                  : nullptr;
}

// Returns -1 when nothing is selected. The section list allows several selected rows; then one of
// them is taken, which need not be the topmost.
int TfmBookItemBase::SelectedIndex(QTreeWidget* list) const
{
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    if (selected.isEmpty())
        return -1;
    return list->indexOfTopLevelItem(selected.first());
}

// Leaves exactly this row selected, current and in view. An index out of range just clears the
// selection, which happens when a dialog steps past the last row.
void TfmBookItemBase::SelectRow(QTreeWidget* list, int index)
{
    list->clearSelection();
    if (QTreeWidgetItem* row = index >= 0 && index < list->topLevelItemCount() ? list->topLevelItem(index) : nullptr) {
        row->setSelected(true);
        list->setCurrentItem(row);
        list->scrollToItem(row);
    }
}

// --- Showing and writing back ---

void TfmBookItemBase::ShowItem(TDataItem* item)
{
    TfmDataItemBase::ShowItem(item);
    // The lists are emptied before the store, since their rows point into it.
    lvSections->clear();
    lvLinks->clear();
    lvMediaLinks->clear();
    mRows->Clear();
    // A null item or one that is not a book ends here, with both tabs empty.
    auto* book = dynamic_cast<TBookItem*>(item);
    if (!book)
        return;
    if (TSectionList* sections = book->SectionList()) {
        for (int i = 0; i < sections->Count(); ++i) {
            // The rows show copies made with the book as owner and its section list as parent.
            // Edits therefore stay on the screen until StoreSections writes them.
            std::unique_ptr<TSection> copy = CopyAs<TSection>(sections->getItem(i), book, sections);
            if (!copy)
                continue;
            auto* row = new QTreeWidgetItem(lvSections);
            // The address is read while the local pointer still owns the object. It stays valid
            // afterwards, as neither the move into the vector nor the vector's growth moves the
            // object itself.
            SetRowObject(row, copy.get());
            mRows->sections.push_back(std::move(copy));
            // Called last, when the row has its object and the store owns it.
            UpdateSectionRow(lvSections->indexOfTopLevelItem(row));
        }
    }
    // Running this before the links are added is enough: the new link rows are not selected, and
    // the link commands depend on the selection.
    UpdateInterface();
    TTypedURLList& links = book->Links();
    for (int i = 0; i < links.Count(); ++i) {
        std::unique_ptr<TTypedURLItem> copy = CopyAs<TTypedURLItem>(links.getItem(i), book, &links);
        if (!copy)
            continue;
        // Every type other than kURLTypeURL counts as local. ListOfLink and UpdateAllLinks split
        // the links by the same test, and the three have to agree.
        const bool media = copy->URLType() != kURLTypeURL;
        auto* row = new QTreeWidgetItem(media ? lvMediaLinks : lvLinks);
        FillLinkRow(row, copy.get(), media);
        mRows->links.push_back(std::move(copy));
    }
}

// Sets address and texts together, so it serves both for a new row and for one whose link has been
// replaced.
void TfmBookItemBase::FillLinkRow(QTreeWidgetItem* row, TTypedURLItem* link, bool media)
{
    SetRowObject(row, link);
    row->setText(0, link->Description());
    row->setText(1, link->URL());
    if (media)
        row->setText(2, LinkTypeCaption(link->URLType()));
}

QString TfmBookItemBase::LinkTypeCaption(const QString& urlType) const
{
    return urlType;
}

// With the flag false only the base class writes, and the item's sections and links stay as they
// are.
void TfmBookItemBase::UpdateItem(TDataItem* item, bool updateFromShallowCopies)
{
    TfmDataItemBase::UpdateItem(item, updateFromShallowCopies);
    if (!updateFromShallowCopies)
        return;
    StoreSections(item);
    UpdateAllLinks(item);
}

// Writes the rows to the book only if they differ from its sections in number, order or content,
// so that an untouched list does not mark the book as changed.
void TfmBookItemBase::StoreSections(TDataItem* item)
{
    auto* book = dynamic_cast<TBookItem*>(item);
    TSectionList* sections = book ? book->SectionList() : nullptr;
    if (!sections)
        return;
    // A different count settles it at once and skips the loop: with 3 sections in the item and 2
    // rows, nothing is compared and no index runs past the shorter side.
    bool same = sections->Count() == SectionCount();
    for (int i = 0; same && i < SectionCount(); ++i)
        same = sections->getItem(i)->IsEqual(SectionAt(i));
    if (same)
        return;
    sections->ClearAndFree();
    // The item gets fresh copies, not the screen's objects, so the rows stay valid and editable
    // after the write.
    for (int i = 0; i < SectionCount(); ++i)
        if (std::unique_ptr<TSection> copy = CopyAs<TSection>(SectionAt(i), book, sections))
            sections->AddOwned(std::move(copy));
    book->MembersChanged();
}

void TfmBookItemBase::UpdateAllLinks(TDataItem* item)
{
    auto* book = dynamic_cast<TBookItem*>(item);
    if (!book)
        return;
    TTypedURLList& links = book->Links();
    // The item's own order of online and local links stays when neither
    // list changed, so that an untouched item compares equal.
    std::vector<TTypedURLItem*> online;
    std::vector<TTypedURLItem*> media;
    // Splits the item's links the way ShowItem did, so that each part can be compared with its
    // list row by row.
    for (int i = 0; i < links.Count(); ++i) {
        TTypedURLItem* link = links.getItem(i);
        (link->URLType() == kURLTypeURL ? online : media).push_back(link);
    }
    // The size test comes first because the loop indexes the vector by row number.
    const auto sameAs = [](const std::vector<TTypedURLItem*>& mine, QTreeWidget* list) {
        if (int(mine.size()) != list->topLevelItemCount())
            return false;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (!mine[std::size_t(i)]->IsEqual(RowObject<TTypedURLItem>(list->topLevelItem(i))))
                return false;
        return true;
    };
    // Take an item holding online A, local B, online C. The lists show A, C and B; when both
    // match, the item keeps A, B, C.
    if (sameAs(online, lvLinks) && sameAs(media, lvMediaLinks))
        return;
    links.ClearAndFree();
    // Once either list has changed, both are written, online links first: A, B, C from the example
    // above becomes A, C, B.
    for (QTreeWidget* list : {lvLinks, lvMediaLinks})
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (auto copy = CopyAs<TTypedURLItem>(RowObject<TTypedURLItem>(list->topLevelItem(i)), book, &links))
                links.AddOwned(std::move(copy));
}

// --- Virtual operations ---

TDataItemFormClass TfmBookItemBase::GetSectionFormClass()
{
    // No section dialog is known at this level. The add and edit commands pass this class on to
    // open their dialog, so a screen that has one must override it.
    return {};
}

TDataItemFormClass TfmBookItemBase::GetURLFormClass()
{
    // One dialog class serves online and local links alike.
    return FormClass<TfmBookURLItem>();
}

std::unique_ptr<TSection> TfmBookItemBase::CreateSection()
{
    auto* book = dynamic_cast<TBookItem*>(mItem);
    // The book's section list becomes the parent, or null when the screen shows no book. The
    // section reaches the item only when StoreSections copies its row.
    return std::make_unique<TSection>(book, book ? static_cast<TDataObject*>(book->SectionList()) : nullptr);
}

std::unique_ptr<TTypedURLItem> TfmBookItemBase::CreateURLItem()
{
    auto* book = dynamic_cast<TBookItem*>(mItem);
    return std::make_unique<TTypedURLItem>(mItem, book ? static_cast<TDataObject*>(&book->Links()) : nullptr);
}

// --- Interface ---

void TfmBookItemBase::UpdateInterface()
{
    TfmDataItemBase::UpdateInterface();
    // With 3 rows, row 0 allows only Move Down, row 1 both moves and row 2 only Move Up. With no
    // selection the index is -1 and all four commands are off; Add Section is not touched here.
    const int section = SelectedIndex(lvSections);
    acEditSection->setEnabled(section >= 0);
    acRemoveSection->setEnabled(section >= 0);
    acSectionUp->setEnabled(section > 0);
    acSectionDown->setEnabled(section >= 0 && section < SectionCount() - 1);
    const auto links = [this](QTreeWidget* list, QAction* remove, QAction* open, QAction* edit, QAction* up,
                              QAction* down) {
        const int index = SelectedIndex(list);
        for (QAction* action : {remove, open, edit})
            action->setEnabled(index >= 0);
        up->setEnabled(index > 0);
        down->setEnabled(index >= 0 && index < list->topLevelItemCount() - 1);
    };
    links(lvLinks, acLinkDelete, acViewLink, acEditURL, acLinkUp, acLinkDown);
    links(lvMediaLinks, acMediaLinkDelete, acViewMediaLink, acEditMediaURL, acMediaLinkUp, acMediaLinkDown);
    UpdateStatusBar(QString(), false);
}

// --- Sections ---

void TfmBookItemBase::AddSectionRow(std::unique_ptr<TSection> section)
{
    // The dialog callback passes null when its working object was not a section, and then no row
    // is made.
    if (!section)
        return;
    auto* row = new QTreeWidgetItem(lvSections);
    SetRowObject(row, section.get());
    // The move empties the local pointer, so the row must have received its address before this
    // line.
    mRows->sections.push_back(std::move(section));
    SelectRow(lvSections, SectionCount() - 1);
    UpdateInterface();
    UpdateSectionRow(SectionCount() - 1);
}

void TfmBookItemBase::RemoveSection(int index)
{
    QTreeWidgetItem* row = SectionNode(index);
    if (!row)
        return;
    // Read before the row is deleted, as the row holds the only link to its object.
    const TSection* section = RowObject<TSection>(row);
    // Deleting the item takes it out of the list. This comes before the section is freed, so no
    // row ever points at a dead section.
    delete row;
    // The returned pointer is dropped on purpose; that is what frees the section.
    TakeOwned(mRows->sections, section);
    // The row that moved up into the gap is selected, or the new last one: of 4 rows, removing
    // index 1 selects 1 and removing index 3 selects 2.
    if (SectionCount() > 0)
        SelectRow(lvSections, std::min(index, SectionCount() - 1));
    UpdateInterface();
}

// Answers the add dialog step by step. Each Next stores the finished section as a row and hands
// out an empty one; a later Cancel drops only the section still being edited.
void TfmBookItemBase::GetAddSection(TGetAction action, TDataItem*& item, bool& nextAllowed, bool& previousAllowed)
{
    // Takes ownership from mEditItem only if it is a section. Otherwise the object stays there and
    // null is returned.
    const auto takeEdited = [this] {
        auto* section = dynamic_cast<TSection*>(mEditItem.get());
        if (section)
            mEditItem.release();
        return std::unique_ptr<TSection>(section);
    };
    switch (action) {
    case gaStart:
        mEditItem = CreateSection();
        item = mEditItem.get();
        break;
    case gaNext:
        // The finished section must be taken before the next one is created, because the
        // assignment to mEditItem frees whatever it still holds.
        AddSectionRow(takeEdited());
        mEditItem = CreateSection();
        item = mEditItem.get();
        break;
    case gaOK:
        AddSectionRow(takeEdited());
        // A null item tells the caller that there is nothing more to edit.
        item = nullptr;
        break;
    case gaCancel:
    case gaPrevious:
        mEditItem.reset();
        item = nullptr;
        break;
    }
    // Adding can go on without end, so Next stays allowed. There is no way back, and a Previous is
    // treated as Cancel.
    nextAllowed = true;
    previousAllowed = false;
}

void TfmBookItemBase::GetEditSection(TGetAction action, TDataItem*& item, bool& nextAllowed, bool& previousAllowed)
{
    // The dialog edits a copy of the row's section; Next, Previous and OK
    // put the copy in the row's place, Cancel drops it.
    const auto writeBack = [this] {
        QTreeWidgetItem* row = SectionNode(mEditItemIndex);
        auto* edited = dynamic_cast<TSection*>(mEditItem.get());
        if (!row || !edited)
            return;
        // Released only after both checks. If the row is missing, mEditItem keeps the copy and the
        // step that follows frees it.
        mEditItem.release();
        // The old section is kept alive to the end of this function, so the row's address is still
        // good until the next line replaces it.
        std::unique_ptr<TSection> old = TakeOwned(mRows->sections, RowObject<TSection>(row));
        SetRowObject(row, edited);
        mRows->sections.emplace_back(edited);
        UpdateSectionRow(mEditItemIndex);
    };
    const auto giveOut = [this, &item] {
        TSection* section = SectionAt(mEditItemIndex);
        // The copy takes owner and parent from the section it stands for, so it can replace that
        // section unchanged.
        mEditItem = section ? section->Copy(section->Owner(), section->Paarent(), true, true) : nullptr;
        item = mEditItem.get();
    };
    switch (action) {
    case gaStart:
        giveOut();
        break;
    case gaNext:
    case gaPrevious:
        // Must run before the index changes, since it writes to the row mEditItemIndex names.
        writeBack();
        mEditItemIndex += action == gaNext ? 1 : -1;
        // The index may have left the list. Then nothing is selected, and giveOut finds no section
        // and hands out null.
        if (SectionNode(mEditItemIndex)) {
            SelectRow(lvSections, mEditItemIndex);
            lvSections->setFocus();
        }
        giveOut();
        break;
    case gaOK:
        writeBack();
        // After a successful write back mEditItem is already empty; this frees a copy that could
        // not be placed.
        mEditItem.reset();
        item = nullptr;
        break;
    case gaCancel:
        mEditItem.reset();
        item = nullptr;
        break;
    }
    const int count = SectionCount();
    // Worked out from the index after the step: with 3 rows, index 0 allows only Next, 1 allows
    // both and 2 only Previous.
    nextAllowed = mEditItemIndex < count - 1 && count > 1;
    previousAllowed = mEditItemIndex > 0 && count > 1;
}

void TfmBookItemBase::acAddSectionExecute()
{
    // Each DisableShortCuts needs its EnableShortCuts, so no return may be put between the two.
    DisableShortCuts();
    OpenFormCallbackMode(GetSectionFormClass(), this, emAdd,
                         [this](TGetAction a, TDataItem*& i, bool& n, bool& p) { GetAddSection(a, i, n, p); });
    EnableShortCuts();
}

void TfmBookItemBase::acEditSectionExecute()
{
    // With no row selected the first one is edited, so the command works right after the screen
    // opens.
    if (SelectedIndex(lvSections) < 0 && SectionCount() > 0) {
        SelectRow(lvSections, 0);
        lvSections->setFocus();
    }
    const int index = SelectedIndex(lvSections);
    if (index < 0)
        return;
    // Set before the dialog opens, because its first callback reads the index to choose the
    // section.
    mEditItemIndex = index;
    DisableShortCuts();
    OpenFormCallbackMode(GetSectionFormClass(), this, emEdit,
                         [this](TGetAction a, TDataItem*& i, bool& n, bool& p) { GetEditSection(a, i, n, p); });
    EnableShortCuts();
}

void TfmBookItemBase::acRemoveSectionExecute()
{
    const int index = SelectedIndex(lvSections);
    if (index < 0)
        return;
    RemoveSection(index);
    // This flag goes to the shown item at once, whereas the removal itself reaches it only through
    // UpdateItem.
    if (auto* book = dynamic_cast<TBookItem*>(mItem))
        book->SetSectionEdited(true);
}

// Moves the selected rows as a block to just above or below the target, keeping their order. With
// A, B, C, D, A and C selected and a drop below B, the result is B, A, C, D.
void TfmBookItemBase::MoveSectionsTo(int targetIndex, bool below)
{
    // Collected as pointers, in list order, before anything moves, because each removal shifts the
    // indexes.
    std::vector<QTreeWidgetItem*> moving;
    for (int i = 0; i < SectionCount(); ++i)
        if (SectionNode(i)->isSelected())
            moving.push_back(SectionNode(i));
    QTreeWidgetItem* target = SectionNode(targetIndex);
    if (moving.empty() || !target)
        return;
    // The row the block will stand in front of; null, after a drop below the last row, means the
    // end of the list.
    QTreeWidgetItem* before = below ? SectionNode(targetIndex + 1) : target;
    // Rows dropped on themselves stay where they are.
    while (before && before->isSelected())
        before = lvSections->itemBelow(before);
    // Taking a row out does not delete it. Its object address travels with it, so the store needs
    // no change.
    for (QTreeWidgetItem* row : moving)
        lvSections->takeTopLevelItem(lvSections->indexOfTopLevelItem(row));
    // Looked up only now, when the moved rows are out. In the example D was at 3 and is now at 1,
    // so A goes to 1 and C to 2.
    int at = before ? lvSections->indexOfTopLevelItem(before) : SectionCount();
    for (QTreeWidgetItem* row : moving)
        lvSections->insertTopLevelItem(at++, row);
    lvSections->clearSelection();
    // Rows lose their selection when they are taken out, so it is set again.
    for (QTreeWidgetItem* row : moving)
        row->setSelected(true);
    UpdateInterface();
}

void TfmBookItemBase::acSectionUpExecute()
{
    const int index = SelectedIndex(lvSections);
    // Covers both no selection (-1) and the first row (0), whatever the state of the button.
    if (index <= 0)
        return;
    QTreeWidgetItem* row = lvSections->takeTopLevelItem(index);
    lvSections->insertTopLevelItem(index - 1, row);
    FillSectionNode(row);
    SelectRow(lvSections, index - 1);
    lvSections->setFocus();
    UpdateInterface();
}

void TfmBookItemBase::acSectionDownExecute()
{
    const int index = SelectedIndex(lvSections);
    if (index < 0 || index >= SectionCount() - 1)
        return;
    QTreeWidgetItem* row = lvSections->takeTopLevelItem(index);
    // The index counts the list without the row: from A, B, C, D, taking B and inserting at 2
    // gives A, C, B, D.
    lvSections->insertTopLevelItem(index + 1, row);
    FillSectionNode(row);
    SelectRow(lvSections, index + 1);
    lvSections->setFocus();
    UpdateInterface();
}

// --- Links ---

QTreeWidget* TfmBookItemBase::ListOfLink(const TTypedURLItem* link) const
{
    // A null link counts as online; AddURLToListView has already turned null away before it asks.
    return link && link->URLType() != kURLTypeURL ? lvMediaLinks : lvLinks;
}

// The link's type chooses the list, so it has to be set before the call.
void TfmBookItemBase::AddURLToListView(std::unique_ptr<TTypedURLItem> link)
{
    if (!link)
        return;
    QTreeWidget* list = ListOfLink(link.get());
    auto* row = new QTreeWidgetItem(list);
    FillLinkRow(row, link.get(), list == lvMediaLinks);
    mRows->links.push_back(std::move(link));
    SelectRow(list, list->topLevelItemCount() - 1);
    UpdateInterface();
}

// Takes over the link in any case: it replaces the row's old one, or is freed here when the index
// has no row.
void TfmBookItemBase::UpdateURLInListView(QTreeWidget* list, int index, std::unique_ptr<TTypedURLItem> link)
{
    QTreeWidgetItem* row = index >= 0 && index < list->topLevelItemCount() ? list->topLevelItem(index) : nullptr;
    if (!row || !link)
        return;
    // Holding the old link until the end keeps the row's address valid while FillLinkRow puts the
    // new one in.
    std::unique_ptr<TTypedURLItem> old = TakeOwned(mRows->links, RowObject<TTypedURLItem>(row));
    FillLinkRow(row, link.get(), list == lvMediaLinks);
    mRows->links.push_back(std::move(link));
}

void TfmBookItemBase::RemoveLinkFromListView(QTreeWidget* list)
{
    const int index = SelectedIndex(list);
    if (index < 0)
        return;
    // A row taken out of the list belongs to the caller, hence the delete below once its address
    // has been read.
    QTreeWidgetItem* row = list->takeTopLevelItem(index);
    const auto* link = RowObject<TTypedURLItem>(row);
    delete row;
    TakeOwned(mRows->links, link);
    if (list->topLevelItemCount() > 0)
        SelectRow(list, std::min(index, list->topLevelItemCount() - 1));
    UpdateInterface();
}

void TfmBookItemBase::LinksUp(QTreeWidget* list)
{
    const int index = SelectedIndex(list);
    if (index <= 0)
        return;
    // Both index values are fixed beforehand, so it does not matter which argument is evaluated
    // first.
    list->insertTopLevelItem(index - 1, list->takeTopLevelItem(index));
    SelectRow(list, index - 1);
    UpdateInterface();
}

void TfmBookItemBase::LinksDown(QTreeWidget* list)
{
    const int index = SelectedIndex(list);
    if (index < 0 || index >= list->topLevelItemCount() - 1)
        return;
    list->insertTopLevelItem(index + 1, list->takeTopLevelItem(index));
    SelectRow(list, index + 1);
    UpdateInterface();
}

// Prepares the working link for the add dialog. The clipboard is used only for the first link of a
// run, so Next does not offer the same address again.
void TfmBookItemBase::NewAddURL(bool fromClipboard)
{
    std::unique_ptr<TTypedURLItem> link = CreateURLItem();
    link->SetURLType(kURLTypeURL);
    if (fromClipboard) {
        const QString text = QApplication::clipboard()->text().trimmed();
        // Other clipboard text is ignored, and the dialog then starts with an empty address.
        if (IsWebAddress(text))
            link->SetURL(text);
    }
    mEditItem = std::move(link);
}

void TfmBookItemBase::GetAddURL(TGetAction action, TDataItem*& item, bool& nextAllowed, bool& previousAllowed)
{
    const auto takeEdited = [this] {
        auto* link = dynamic_cast<TTypedURLItem*>(mEditItem.get());
        if (link)
            mEditItem.release();
        return std::unique_ptr<TTypedURLItem>(link);
    };
    switch (action) {
    case gaStart:
        NewAddURL(true);
        item = mEditItem.get();
        break;
    case gaNext:
        // Must come before NewAddURL, which overwrites mEditItem.
        AddURLToListView(takeEdited());
        NewAddURL(false);
        item = mEditItem.get();
        break;
    case gaOK:
        AddURLToListView(takeEdited());
        item = nullptr;
        break;
    case gaCancel:
    case gaPrevious:
        mEditItem.reset();
        item = nullptr;
        break;
    }
    nextAllowed = true;
    previousAllowed = false;
}

// The edit callback for both link lists. It works on a copy: Next, Previous and OK put the copy in
// the row's place, and Cancel discards it.
void TfmBookItemBase::GetEditLinkOf(QTreeWidget* list, bool media, TGetAction action, TDataItem*& item,
                                    bool& nextAllowed, bool& previousAllowed)
{
    const auto linkAt = [this, media](int index) { return media ? MediaLinkAt(index) : LinkAt(index); };
    const auto writeBack = [this, list] {
        auto* edited = dynamic_cast<TTypedURLItem*>(mEditItem.get());
        if (!edited)
            return;
        mEditItem.release();
        // The index still names the row just edited, as it is changed only after this call.
        UpdateURLInListView(list, mEditItemIndex, std::unique_ptr<TTypedURLItem>(edited));
    };
    const auto giveOut = [this, &item, &linkAt] {
        TTypedURLItem* link = linkAt(mEditItemIndex);
        mEditItem = link ? link->Copy(link->Owner(), link->Paarent(), true, true) : nullptr;
        item = mEditItem.get();
    };
    switch (action) {
    case gaStart:
        giveOut();
        break;
    case gaNext:
    case gaPrevious:
        writeBack();
        mEditItemIndex += action == gaNext ? 1 : -1;
        // A step beyond the list clears the selection, and giveOut then hands out null.
        SelectRow(list, mEditItemIndex);
        giveOut();
        break;
    case gaOK:
        writeBack();
        mEditItem.reset();
        item = nullptr;
        break;
    case gaCancel:
        mEditItem.reset();
        item = nullptr;
        break;
    }
    const int count = list->topLevelItemCount();
    nextAllowed = mEditItemIndex < count - 1 && count > 1;
    previousAllowed = mEditItemIndex > 0 && count > 1;
}

void TfmBookItemBase::GetEditURL(TGetAction action, TDataItem*& item, bool& nextAllowed, bool& previousAllowed)
{
    GetEditLinkOf(lvLinks, false, action, item, nextAllowed, previousAllowed);
}

void TfmBookItemBase::GetEditMediaURL(TGetAction action, TDataItem*& item, bool& nextAllowed, bool& previousAllowed)
{
    GetEditLinkOf(lvMediaLinks, true, action, item, nextAllowed, previousAllowed);
}

void TfmBookItemBase::EditLink(QTreeWidget* list, bool media)
{
    if (SelectedIndex(list) < 0 && list->topLevelItemCount() > 0)
        SelectRow(list, 0);
    const int index = SelectedIndex(list);
    if (index < 0)
        return;
    // The callback reads this index from its first call on, so it is set before the dialog opens.
    mEditItemIndex = index;
    DisableShortCuts();
    OpenFormCallbackMode(GetURLFormClass(), this, emEdit,
                         [this, list, media](TGetAction a, TDataItem*& i, bool& n, bool& p) {
                             // The list and its kind are captured by value, as the callback must
                             // not depend on this function's arguments.
                             GetEditLinkOf(list, media, a, i, n, p);
                         });
    EnableShortCuts();
}

void TfmBookItemBase::acAddURLExecute()
{
    DisableShortCuts();
    OpenFormCallbackMode(GetURLFormClass(), this, emAdd,
                         [this](TGetAction a, TDataItem*& i, bool& n, bool& p) { GetAddURL(a, i, n, p); });
    EnableShortCuts();
}

void TfmBookItemBase::acEditURLExecute()
{
    EditLink(lvLinks, false);
}

void TfmBookItemBase::acEditMediaURLExecute()
{
    EditLink(lvMediaLinks, true);
}

void TfmBookItemBase::acLinkDeleteExecute()
{
    RemoveLinkFromListView(lvLinks);
}

void TfmBookItemBase::acMediaLinkDeleteExecute()
{
    RemoveLinkFromListView(lvMediaLinks);
}

void TfmBookItemBase::acLinkUpExecute()
{
    LinksUp(lvLinks);
}

void TfmBookItemBase::acLinkDownExecute()
{
    LinksDown(lvLinks);
}

void TfmBookItemBase::acMediaLinkUpExecute()
{
    LinksUp(lvMediaLinks);
}

void TfmBookItemBase::acMediaLinkDownExecute()
{
    LinksDown(lvMediaLinks);
}

bool TfmBookItemBase::OpenLinkTarget(const QString& target, bool local)
{
    const QString text = target.trimmed();
    if (local) {
        // A local link opens an existing file or folder, never a program
        // and never an address.
        const QUrl url = DesktopOpenTarget(text);
        // OpenDocument is reached only if the target resolves to a local file address; an empty or
        // invalid address gives false here.
        return url.isLocalFile() && OpenDocument(text);
    }
    return IsWebAddress(text) && OpenDocument(text);
}

void TfmBookItemBase::acViewLinkExecute()
{
    // With no selection the index is -1, LinkAt gives null and nothing is opened.
    if (TTypedURLItem* link = LinkAt(SelectedIndex(lvLinks)))
        OpenLinkTarget(link->URL(), false);
}

void TfmBookItemBase::acViewMediaLinkExecute()
{
    if (TTypedURLItem* link = MediaLinkAt(SelectedIndex(lvMediaLinks)))
        OpenLinkTarget(link->URL(), true);
}

void TfmBookItemBase::AddLocalFiles(const QStringList& files)
{
    for (const QString& file : files) {
        std::unique_ptr<TTypedURLItem> link = CreateURLItem();
        link->SetURL(file);
        link->SetURLType(kURLTypeOther);
        // The file name without its folder serves as the description: media/maps/north.png becomes
        // north.png.
        link->SetDescription(QFileInfo(file).fileName());
        AddURLToListView(std::move(link));
    }
}

void TfmBookItemBase::acAddLocalFileExecute()
{
    const QString folder = Prefs ? Prefs->CurrentMediaFolder() : QString();
    const QStringList files =
        QFileDialog::getOpenFileNames(this, QString(), folder, QStringLiteral("All Files (*)"));
    // Cancelling the dialog gives an empty list. This return also protects files.last() further
    // down.
    if (files.isEmpty())
        return;
    // Override cursors form a stack, so this one needs the matching restore after the files are
    // added.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    AddLocalFiles(files);
    QApplication::restoreOverrideCursor();
    // Remembers the folder of the last chosen file, with a closing slash, as the start folder for
    // next time: /art/a.png gives /art/.
    if (Prefs)
        Prefs->SetCurrentMediaFolder(QFileInfo(files.last()).absolutePath() + QLatin1Char('/'));
}

void TfmBookItemBase::DropOnLinks(const QString& url, const QString& title)
{
    if (url.trimmed().isEmpty())
        return;
    std::unique_ptr<TTypedURLItem> link = CreateURLItem();
    link->SetURL(url.trimmed());
    // The type is fixed rather than worked out, so a link dropped here lands in the online list.
    link->SetURLType(kURLTypeURL);
    link->SetDescription(title);
    AddURLToListView(std::move(link));
}

void TfmBookItemBase::DropOnMediaLinks(const QString& text)
{
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Skipping empty parts is not enough for text with CR LF line ends: a blank line arrives
        // as a lone CR, which only the trim removes.
        if (line.trimmed().isEmpty())
            continue;
        std::unique_ptr<TTypedURLItem> link = CreateURLItem();
        link->SetURL(line.trimmed());
        // Called after the address is set and before the row is added, because the resulting type
        // decides the list.
        link->DetermineURLType();
        AddURLToListView(std::move(link));
    }
}

// --- Settings ---

void TfmBookItemBase::LoadSettings()
{
    TfmDataItemBase::LoadSettings();
    if (!Prefs)
        return;
    TRegistryIniFile registry(Prefs->RegistryRoot());
    const auto load = [&registry](QTreeWidget* list, const QString& pattern, bool sections) {
        for (int column = 0; column < list->columnCount(); ++column) {
            // The current width is the default, so a column without a stored value keeps its size.
            // The pattern gives names such as LinksCol0Width.
            int width = registry.ReadInteger(QStringLiteral("fmBook"), pattern.arg(column), list->columnWidth(column));
            // Only the section list replaces a negative stored width, by 100.
            if (sections && width < 0)
                width = 100;
            list->setColumnWidth(column, width);
        }
    };
    // The value names must match those in SaveSettings, or the stored widths are not found again.
    load(lvLinks, QStringLiteral("LinksCol%1Width"), false);
    load(lvMediaLinks, QStringLiteral("MediaLinksCol%1Width"), false);
    load(lvSections, QStringLiteral("SectionsCol%1Width"), true);
}

void TfmBookItemBase::SaveSettings()
{
    // No early return here, unlike in LoadSettings: the base class must save its own settings even
    // without Prefs.
    if (Prefs) {
        TRegistryIniFile registry(Prefs->RegistryRoot());
        const auto save = [&registry](QTreeWidget* list, const QString& pattern) {
            for (int column = 0; column < list->columnCount(); ++column)
                registry.WriteInteger(QStringLiteral("fmBook"), pattern.arg(column), list->columnWidth(column));
        };
        save(lvLinks, QStringLiteral("LinksCol%1Width"));
        save(lvMediaLinks, QStringLiteral("MediaLinksCol%1Width"));
        save(lvSections, QStringLiteral("SectionsCol%1Width"));
    }
    TfmDataItemBase::SaveSettings();
}
