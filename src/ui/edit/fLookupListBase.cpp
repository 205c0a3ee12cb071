// The list manager and the manage-list frame.
#include "ui/edit/fLookupListBase.h"

#include "global/dGlobalBase.h"
#include "model/cDataFields.h"
#include "model/cFieldRefs.h"
#include "model/cLookupLists.h"
#include "model/cLookupRefLists.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"
#include "platform/registry/Registry.h"
#include "services/DpiUtils.h"
#include "services/MessageDialogs.h"
#include "services/TextUtils.h"
#include "services/cVellorPrefs.h"
#include "ui/edit/fDataItemBase.h"
#include "ui/edit/fLookupItemBase.h"

#include <QAction>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Registry section under which LoadSettings and SaveSettings both keep the re-sort switch, the
// width of the list trees and the favourite ids.
const QString kSection = QStringLiteral("fmLookupList");

// Takes plain char literals, so call sites stay short; both are read as UTF-8 before LangText gets
// the key and its English text.
QString Text(const char* key, const char* english)
{
    return LangText(QString::fromUtf8(key), QString::fromUtf8(english));
}

} // namespace

// ----- TFieldListWidget -----

TFieldListWidget::TFieldListWidget(QWidget* parent) : QListWidget(parent)
{
    // Rows can be dragged out and dropped in, but the three event handlers below narrow this to
    // drags that come from mPartner.
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// The partner must also have a current row, because dropEvent reads the dragged id from that row.
// A drag within the same list is refused, so rows cannot be reordered by hand.
void TFieldListWidget::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->source() == mPartner && mPartner && mPartner->currentItem())
        event->acceptProposedAction();
    else
        event->ignore();
}

// Repeats the test of dragEnterEvent, since Qt asks again for each move and the base class would
// otherwise apply its own drop rules.
void TFieldListWidget::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->source() == mPartner && mPartner && mPartner->currentItem())
        event->acceptProposedAction();
    else
        event->ignore();
}

// Moves no row itself. It hands the id to mOnDrop, which changes the favourite ids and rebuilds
// both lists through FillFieldTrees.
void TFieldListWidget::dropEvent(QDropEvent* event)
{
    if (event->source() != mPartner || !mPartner || !mPartner->currentItem()) {
        event->ignore();
        return;
    }
    // Copied before the callback runs: FillFieldTrees clears both lists, which deletes the row the
    // id is read from.
    const int listID = mPartner->currentItem()->data(Qt::UserRole).toInt();
    // Reporting a move would make the source list remove its selected row after the drag, and by
    // then that list has already been refilled by mOnDrop.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    if (mOnDrop)
        mOnDrop(listID);
}

// ----- TfmLookupListBase -----

TfmLookupListBase::TfmLookupListBase(QWidget* owner) : TfmPickItemSelectionBase(owner)
{
    setObjectName(QStringLiteral("fmLookupList"));
    // The cast is unchecked, so the base constructor has to leave a QVBoxLayout on the form. The
    // insertions below also rely on tlItemList already sitting in it.
    auto* outer = static_cast<QVBoxLayout*>(layout());

    // Both bars above the list: commands on the left, edit mode and Close on the right.
    auto* bars = new QWidget(this);
    auto* barsLayout = new QHBoxLayout(bars);
    barsLayout->setContentsMargins(0, 0, 0, 0);
    auto* left = new QToolBar(bars);
    auto* right = new QToolBar(bars);
    acMergeSelected = new QAction(QStringLiteral("Merge Selected"), this);
    acMergeSelected->setObjectName(QStringLiteral("acMergeSelected"));
    acGenerateDisplayNames = new QAction(QStringLiteral("Generate Display Names"), this);
    acGenerateSortNames = new QAction(QStringLiteral("Generate Sort Names"), this);
    // The actions not created above come from the base class. The two generate commands are left
    // off the bar and appear only in pmList.
    for (QAction* action : {acAdd, acEdit, acRemove, acMergeSelected, acSelectUnused, acRefresh, acHelp})
        left->addAction(action);
    ckAutoResort = new QCheckBox(QStringLiteral("Auto Re-sort"), left);
    ckAutoResort->setObjectName(QStringLiteral("ckAutoResort"));
    // Holds until LoadSettings reads the stored value, and stays in force when there are no Prefs.
    ckAutoResort->setChecked(true);
    left->addWidget(ckAutoResort);
    right->addAction(acToggleEditMode);
    bbClose = new QPushButton(QStringLiteral("Close"), right);
    bbClose->setObjectName(QStringLiteral("bbClose"));
    right->addWidget(bbClose);
    barsLayout->addWidget(left, 1);
    barsLayout->addWidget(right);
    outer->insertWidget(0, bars);
    connect(bbClose, &QPushButton::clicked, this, [this] { accept(); });
    connect(acMergeSelected, &QAction::triggered, this, [this] { ConfirmMergeSelected(); });
    connect(acGenerateDisplayNames, &QAction::triggered, this, [this] { GenerateDisplayNamesForSelection(); });
    connect(acGenerateSortNames, &QAction::triggered, this, [this] { GenerateSortNamesForSelection(); });

    // The list trees at the left of the values, in a splitter.
    pnFields = new QWidget(this);
    pnFields->setObjectName(QStringLiteral("pnFields"));
    auto* fields = new QVBoxLayout(pnFields);
    laFavorites = new QLabel(QStringLiteral("Favorites:"), pnFields);
    cxMainFields = new TFieldListWidget(pnFields);
    cxMainFields->setObjectName(QStringLiteral("cxMainFields"));
    laOtherFields = new QLabel(QStringLiteral("Other Fields:"), pnFields);
    cxFields = new TFieldListWidget(pnFields);
    cxFields->setObjectName(QStringLiteral("cxFields"));
    // Each tree accepts drops only from the other, so a drop on cxMainFields can only mean a new
    // favourite and a drop on cxFields a removed one.
    cxMainFields->mPartner = cxFields;
    cxFields->mPartner = cxMainFields;
    cxMainFields->mOnDrop = [this](int id) { AddFavorite(id); };
    cxFields->mOnDrop = [this](int id) { RemoveFavorite(id); };
    fields->addWidget(laFavorites);
    fields->addWidget(cxMainFields);
    fields->addWidget(laOtherFields);
    fields->addWidget(cxFields, 1);
    for (TFieldListWidget* tree : {cxMainFields, cxFields})
        connect(tree, &QListWidget::currentItemChanged, this, [this, tree](QListWidgetItem* row) {
            // mIgnoreEvents is set while FillFieldTrees clears and refills the trees; without this
            // test the refill would choose lists by itself. A null row means the current row was
            // cleared.
            if (mIgnoreEvents || !row)
                return;
            TFieldListWidget* other = tree == cxMainFields ? cxFields : cxMainFields;
            // The two trees act as one choice, so the other one gives up its selection and its
            // current row. Its signals are blocked meanwhile, because this clearing is not a
            // choice by the user.
            other->blockSignals(true);
            other->clearSelection();
            other->setCurrentItem(nullptr);
            other->blockSignals(false);
            ChooseList(InfoOfRow(row));
        });

    spFields = new QSplitter(Qt::Horizontal, this);
    // The position is noted before the list leaves the layout, so the splitter takes exactly the
    // slot the list had.
    const int listIndex = outer->indexOf(tlItemList);
    outer->removeWidget(tlItemList);
    spFields->addWidget(pnFields);
    spFields->addWidget(tlItemList);
    // Extra width goes to the values; the list trees keep theirs when the window grows.
    spFields->setStretchFactor(1, 1);
    spFields->setHandleWidth(6);
    outer->insertWidget(listIndex, spFields, 1);
    connect(spFields, &QSplitter::splitterMoved, this, [this] {
        // Keeps the trees at least 150 wide and leaves 100 for the values, both scaled. Unscaled,
        // a form 800 wide allows 150 to 700, so a drag to 720 is set back to 700 and 100. A form
        // 200 wide would give a maximum of 100, below the minimum; std::max lifts it to 150, as
        // std::clamp needs a range that is not reversed.
        const int minimum = ScaleByDPI(150);
        const int maximum = std::max(minimum, width() - ScaleByDPI(100));
        const int current = spFields->sizes().value(0);
        if (current < minimum || current > maximum) {
            const int clamped = std::clamp(current, minimum, maximum);
            spFields->setSizes({clamped, std::max(1, width() - clamped)});
        }
    });

    // The status bar: item count and the typed incremental-search text.
    auto* status = new QWidget(this);
    auto* statusLayout = new QHBoxLayout(status);
    pnCount = new QLabel(status);
    pnCount->setObjectName(QStringLiteral("pnCount"));
    pnSearch = new QLabel(status);
    pnSearch->setObjectName(QStringLiteral("pnSearch"));
    statusLayout->addWidget(pnCount);
    statusLayout->addWidget(pnSearch, 1);
    outer->addWidget(status);

    // The list's menu; "Merge Selected To" is rebuilt at each right click.
    pmList = new QMenu(this);
    pmList->addAction(acAdd);
    pmList->addAction(acEdit);
    pmList->addAction(acRemove);
    pmList->addAction(acMergeSelected);
    cmdMergeTo = pmList->addMenu(QStringLiteral("Merge Selected To"));
    cmdMergeTo->setObjectName(QStringLiteral("cmdMergeTo"));
    pmList->addAction(acSelectUnused);
    pmList->addAction(acGenerateDisplayNames);
    pmList->addAction(acGenerateSortNames);
    tlItemList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tlItemList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        BuildMergeToMenu();
        // The position arrives in viewport coordinates, as for any scroll area, so it is mapped
        // from the viewport and not from the tree with its header.
        pmList->popup(tlItemList->viewport()->mapToGlobal(at));
    });
    // Tab goes from the favourites to the other lists and then to the quick search.
    setTabOrder(cxMainFields, cxFields);
    setTabOrder(cxFields, beQuickSearch);
}

// Matches the factory type the base class's OpenForm takes, which is how TfrmManageList gets this
// form opened. The caller owns the result.
std::unique_ptr<TfmPickItemSelectionBase> TfmLookupListBase::CreateInstance(QWidget* owner)
{
    return std::make_unique<TfmLookupListBase>(owner);
}

// The last test refuses an info whose list pointer is null, so a list shown in the trees had an
// actual list behind it when they were filled.
bool TfmLookupListBase::IsManagedList(const TLookupListInfo& info)
{
    return !info.IsDynamic() && info.UserCanEdit() && info.List();
}

// Rows store an id and not a pointer, so the info is searched anew in the current root each time.
// The result is null without a root or when no info has that id, and ChooseList ignores null.
TLookupListInfo* TfmLookupListBase::InfoOfRow(QListWidgetItem* row) const
{
    TRootItem* root = CurrentRoot();
    if (!row || !root || !root->MetaInfo())
        return nullptr;
    const int id = row->data(Qt::UserRole).toInt();
    TLookupListInfoList& infos = root->MetaInfo()->LookupListInfoList();
    for (int i = 0; i < infos.Count(); ++i)
        if (infos.getItem(i)->Id() == id)
            return infos.getItem(i);
    return nullptr;
}

// Rebuilds both trees from the current root and mMainFieldIDs. Favourites appear by label, not in
// the order of mMainFieldIDs. An id that matches no managed list shows no row but stays in the
// vector.
void TfmLookupListBase::FillFieldTrees()
{
    TRootItem* root = CurrentRoot();
    // Clearing and setCurrentItem below both change the current row. With events on, that would
    // run ChooseList, which calls this method again.
    mIgnoreEvents = true;
    cxMainFields->clear();
    cxFields->clear();
    if (root && root->MetaInfo()) {
        std::vector<TLookupListInfo*> favorites;
        std::vector<TLookupListInfo*> others;
        TLookupListInfoList& infos = root->MetaInfo()->LookupListInfoList();
        for (int i = 0; i < infos.Count(); ++i) {
            TLookupListInfo* info = infos.getItem(i);
            if (!IsManagedList(*info))
                continue;
            const bool favorite =
                std::find(mMainFieldIDs.begin(), mMainFieldIDs.end(), info->Id()) != mMainFieldIDs.end();
            (favorite ? favorites : others).push_back(info);
        }
        // Compares by the locale's collation; the stable sort then leaves lists with equal labels
        // in the order of the infos.
        const auto byName = [](TLookupListInfo* a, TLookupListInfo* b) {
            return CompareTextLocale(a->Label_(), b->Label_()) < 0;
        };
        for (auto* group : {&favorites, &others}) {
            std::stable_sort(group->begin(), group->end(), byName);
            TFieldListWidget* tree = group == &favorites ? cxMainFields : cxFields;
            for (TLookupListInfo* info : *group) {
                // Giving the tree as parent appends the row at once and makes the tree its owner.
                auto* row = new QListWidgetItem(info->Label_(), tree);
                row->setData(Qt::UserRole, info->Id());
                // The list whose values are shown is bold and current, in whichever tree it now
                // belongs to.
                if (info == mListInfo) {
                    QFont bold = row->font();
                    bold.setBold(true);
                    row->setFont(bold);
                    tree->setCurrentItem(row);
                }
            }
        }
    }
    // sizeHintForRow gives -1 for an empty list, so the height is kept at 1 or more.
    const int rowHeight = std::max(1, cxMainFields->sizeHintForRow(0));
    // The favourites have no scroll bars, so the tree grows with its rows plus one spare: 4
    // favourites of 18 pixels make 5 * 18 = 90. With none it keeps a scaled height of 40, which
    // leaves a target to drop the first favourite on.
    cxMainFields->setFixedHeight(cxMainFields->count() == 0 ? ScaleByDPI(40)
                                                            : (cxMainFields->count() + 1) * rowHeight);
    mIgnoreEvents = false;
}

// An id already present is not added twice. The change lives in memory until SaveSettings writes
// it.
void TfmLookupListBase::AddFavorite(int listID)
{
    if (std::find(mMainFieldIDs.begin(), mMainFieldIDs.end(), listID) == mMainFieldIDs.end())
        mMainFieldIDs.push_back(listID);
    FillFieldTrees();
}

// Removes every occurrence, so an id that was stored twice in the settings goes completely. An
// unknown id changes nothing.
void TfmLookupListBase::RemoveFavorite(int listID)
{
    mMainFieldIDs.erase(std::remove(mMainFieldIDs.begin(), mMainFieldIDs.end(), listID), mMainFieldIDs.end());
    FillFieldTrees();
}

// Choosing the list already shown does nothing, which spares a full reload. Otherwise fields,
// columns, counts, sort field, filter and rows are rebuilt in that order, each step working on the
// new mListInfo.
void TfmLookupListBase::ChooseList(TLookupListInfo* info)
{
    if (!info || info == mListInfo)
        return;
    // Has to run while mListInfo and the columns still belong to the list being left.
    SaveColumnWidths();
    mListInfo = info;
    InitLookupList();
    InitFieldList(*mFieldList);
    CreateColumns();
    // The counts are brought up to date before sorting and filling; BuildMergeToMenu also shows
    // RefCount beside each name.
    if (TRootItem* root = CurrentRoot())
        root->RefreshLookupListRefCount(mListInfo, false);
    GetSortFieldIndex();
    ApplyQuickSearch(beQuickSearch->text(), true);
    FillItemList();
    FocusRow(0, true);
    // Moves the bold, current row to the new list. mIgnoreEvents keeps this from choosing again.
    FillFieldTrees();
    UpdateInterface();
}

// Gives each selected value an entry as merge target. A value named Jazz with a count of 12 reads
// "Jazz (12)".
void TfmLookupListBase::BuildMergeToMenu()
{
    cmdMergeTo->clear();
    for (TLookupItem* value : SelectedValues()) {
        QAction* entry =
            cmdMergeTo->addAction(QStringLiteral("%1 (%2)").arg(value->DisplayName()).arg(value->RefCount()));
        // The entry holds a bare pointer to the value, which is good only while the value exists.
        // That is why the menu is rebuilt before each popup and not kept.
        connect(entry, &QAction::triggered, this, [this, value] { ConfirmMergeSelectedTo(value); });
    }
}

void TfmLookupListBase::FormShow()
{
    TfmPickItemSelectionBase::FormShow();
    const QString hint = Text("strDragDropHint", "Drag a list to or from the favourites to change them");
    laFavorites->setToolTip(hint);
    laOtherFields->setToolTip(hint);
    FillFieldTrees();
    // The label's own width plus a scaled 15 leaves room beside the text.
    ckAutoResort->setMinimumWidth(ckAutoResort->fontMetrics().horizontalAdvance(ckAutoResort->text())
                                  + ScaleByDPI(15));
    UpdateInterface();
}

// Runs the base part first, then sets the commands this form adds.
void TfmLookupListBase::UpdateInterface()
{
    TfmPickItemSelectionBase::UpdateInterface();
    // The action is null until the constructor body has created it; an earlier call ends with the
    // base part.
    if (!acMergeSelected)
        return;
    // Counts the rows left by the filter, not the selected ones: with a single row showing, both
    // merge commands are off.
    const bool several = FilteredCount() > 1;
    acMergeSelected->setEnabled(several);
    cmdMergeTo->setEnabled(several);
    TRootItem* root = CurrentRoot();
    // The first field of the list decides. Without a root, list or fields the pointer is null, the
    // cast below gives null as well, and the display name command is hidden.
    TDataField* first = root && root->MetaInfo() && mListInfo && !mListInfo->Fields().empty()
                          ? root->MetaInfo()->FieldList().getField(mListInfo->Fields().front())
                          : nullptr;
    auto* sortField = dynamic_cast<TSortLookupDataField*>(first);
    acGenerateDisplayNames->setVisible(sortField && sortField->GenerateDisplayName());
}

bool TfmLookupListBase::GetAutoResort()
{
    return ckAutoResort->isChecked();
}

void TfmLookupListBase::SetIncrementalSearchText(const QString& text)
{
    pnSearch->setText(text);
}

void TfmLookupListBase::AppendIncrementalSearchText(const QString& text)
{
    pnSearch->setText(pnSearch->text() + text);
}

void TfmLookupListBase::ShowItemCount(int count)
{
    pnCount->setText(FormatMessageTemplate(Text("IDS_1", "%s items"), {QString::number(count)}));
}

// The root's default favourites serve twice: as they are when there are no Prefs, and as the
// fallback handed to ReadString.
void TfmLookupListBase::LoadSettings()
{
    TfmPickItemSelectionBase::LoadSettings();
    TRootItem* root = CurrentRoot();
    const QString defaults = root && root->MetaInfo() ? root->MetaInfo()->DefaultMainGroupFields() : QString();
    QString favorites = defaults;
    if (Prefs) {
        const TRegistryIniFile& ini = Prefs->Ini();
        ckAutoResort->setChecked(ini.ReadBool(kSection, QStringLiteral("AutoResort"), true));
        const int width = ini.ReadInteger(kSection, QStringLiteral("Fields Width"), pnFields->width());
        // The second size is at least 1, even when the stored width exceeds the form's.
        spFields->setSizes({width, std::max(1, this->width() - width)});
        favorites = ini.ReadString(kSection, QStringLiteral("MainGroupFields"), defaults);
    }
    // Replaces what was there, so loading twice does not double the ids. The text "12 7 x" gives
    // 12, 7 and 0; repeated spaces give no entries.
    mMainFieldIDs.clear();
    // An entry that is no number counts as 0 (and names no list).
    for (const QString& part : favorites.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        mMainFieldIDs.push_back(part.toInt());
}

// Writes the same three settings that LoadSettings reads; the ids are joined with the space it
// splits on.
void TfmLookupListBase::SaveSettings()
{
    TfmPickItemSelectionBase::SaveSettings();
    if (!Prefs)
        return;
    TRegistryIniFile& ini = Prefs->Ini();
    ini.WriteBool(kSection, QStringLiteral("AutoResort"), ckAutoResort->isChecked());
    ini.WriteInteger(kSection, QStringLiteral("Fields Width"), spFields->sizes().value(0));
    QStringList ids;
    // Drops the zeros that unreadable entries became on loading: 12, 7 and 0 are written as "12
    // 7".
    for (int id : mMainFieldIDs)
        if (id > 0)
            ids.append(QString::number(id));
    ini.WriteString(kSection, QStringLiteral("MainGroupFields"), ids.join(QLatin1Char(' ')));
}

// ----- TfrmManageList -----

void AddNewItemToChecklistFromName(QListWidget* checklist, const QString& name)
{
    if (!checklist || name.isEmpty())
        return;
    // The new row goes where the locale's collation puts it among the rest.
    int at = 0;
    // Relies on the rows being in collation order already. An equal name is passed over, so adding
    // Oak to Ash, Oak, Pine gives index 2, after the first Oak; duplicates are not refused.
    while (at < checklist->count() && CompareTextLocale(checklist->item(at)->text(), name) <= 0)
        ++at;
    auto* row = new QListWidgetItem(name);
    // Flags and tick are set before the row joins the list, so the list sends no itemChanged for
    // them.
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    row->setCheckState(Qt::Checked);
    checklist->insertItem(at, row);
    checklist->scrollToItem(row);
}

TfrmManageList::TfrmManageList(QWidget* owner) : QWidget(owner)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    btAdd = new QToolButton(this);
    btAdd->setObjectName(QStringLiteral("btAdd"));
    btAdd->setText(QStringLiteral("+"));
    btAdd->setFixedSize(20, 20);
    btAdd->setAutoRaise(true);
    btAdd->setCursor(Qt::PointingHandCursor);
    layout->addWidget(btAdd);
    layout->addStretch();
    connect(btAdd, &QToolButton::clicked, this, [this] { btAddClick(); });
}

// Keeps bare pointers and owns none of them, so the form, check list and pick list have to outlive
// their use here. Call it once: a second call with another check list would leave the event filter
// on the first.
void TfrmManageList::Init(QWidget* form, QListWidget* checklist, int fieldID, TLookupList* list)
{
    mForm = form;
    mChecklist = checklist;
    mFieldID = fieldID;
    mList = list;
    TRootItem* root = CurrentRoot();
    // The field only supplies the name in the tooltip; when it cannot be found the name is left
    // empty.
    TDataField* field = root && root->MetaInfo() ? root->MetaInfo()->FieldList().getField(fieldID) : nullptr;
    btAdd->setToolTip(FormatMessageTemplate(Text("strLookupListAdd", "Add a new value to %s"),
                                            {field ? field->name() : QString()}));
    setFixedWidth(btAdd->width());
    if (checklist) {
        checklist->installEventFilter(this);
        checklist->setProperty("Tag", fieldID);
    }
}

void TfrmManageList::SetEnabled(bool enabled)
{
    setEnabled(enabled);
    btAdd->setEnabled(enabled);
}

// Insert pressed in the check list works like the add button. Returning true keeps the key from
// the check list; all other events go on as usual.
bool TfrmManageList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mChecklist && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Insert) {
        btAddClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The value is created in the pick list first and edited there; any result but luOk takes it out
// again. Before Init, mFieldID is -1 and mList null, so a click does nothing.
void TfrmManageList::btAddClick()
{
    TRootItem* root = CurrentRoot();
    TDataField* field = root && root->MetaInfo() && mFieldID >= 0 ? root->MetaInfo()->FieldList().getField(mFieldID)
                                                                  : nullptr;
    if (!field || !mList)
        return;
    auto* value = AsLookupItem(mList->AddNew());
    if (!value)
        return;
    const QString caption = LangText(QStringLiteral("kAdd"), QStringLiteral("Add")) + QLatin1Char(' ') + field->name();
    const TLookupReturn result =
        TfmLookupItemBase::OpenFormManageMode(LookupItemFormClassForField(field), mForm, value, mList, caption);
    if (result == luOk) {
        // The list is told of the edited value before its row is added to the check list.
        mList->ItemChanged(value);
        TfmDataItemBase::addNewItemToChecklist(mChecklist, value);
    } else {
        // The unfinished value leaves the list before the manager opens, so it cannot show up
        // there as an entry.
        mList->Extract(value);
        if (result == luManage)
            btListClick();
    }
    // Runs after a cancelled dialog too: the focus returns to the check list and the screen's
    // handler is called whatever the result was.
    if (mChecklist) {
        mChecklist->setFocus();
        if (mOnCheckListChanged)
            mOnCheckListChanged(mChecklist);
    }
}

// With both a check list and a known list info, the manager is opened by way of the check list.
// Otherwise it is opened directly, and info may then be null.
void TfrmManageList::btListClick()
{
    TRootItem* root = CurrentRoot();
    TLookupListInfo* info =
        root && root->MetaInfo() ? root->MetaInfo()->LookupListInfoList().getListInfoFromList(mList) : nullptr;
    // The check list follows what the manager added, renamed, merged or removed.
    if (mChecklist && info) {
        TfmDataItemBase::manageLookupListFromTcxChecklist(mForm, mChecklist, mFieldID);
        return;
    }
    TfmPickItemSelectionBase::OpenForm(&TfmLookupListBase::CreateInstance, mForm, info, -1);
}
