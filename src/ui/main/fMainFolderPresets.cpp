// The folder choice of the main window: saved folder presets, one pick-list
// field, or no folders; the folder menu and the folder button that show it,
// and the folder search box's placeholder.
#include "ui/main/fMainBase.h"

#include "filters/cFieldListManager.h"
#include "model/cDataFields.h"
#include "model/cFieldRefs.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"
#include "services/Logger.h"
#include "services/MessageDialogs.h"
#include "services/cVellorPrefs.h"
#include "ui/filters/fManagePresets.h"
#include "ui/main/cMainViews.h"

#include <QAction>
#include <QActionGroup>
#include <QCursor>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QHeaderView>
#include <QTreeView>

namespace {

// For names of presets and fields. Qt menus read a single "&" as the mnemonic mark, so "Rock &
// Roll" becomes "Rock && Roll" and shows with one. The text is taken by value because replace
// changes it in place.
QString MenuCaption(QString text)
{
    // A name with "&" shows it literally.
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The menu creates the action and so owns it, which is how BuildFolderMenu finds it by its parent.
// The group is exclusive by Qt's default: marking one entry unmarks the others in it.
QAction* AddRadio(QMenu* menu, QActionGroup* group, const QString& caption, int tag, bool marked)
{
    QAction* action = menu->addAction(caption);
    action->setData(tag);
    action->setCheckable(true);
    action->setChecked(marked);
    group->addAction(action);
    return action;
}

} // namespace

void TfmMainBase::CreateFolderControls()
{
    pmFolders = new QMenu(this);
    pmFolders->setObjectName(QStringLiteral("pmFolders"));
    subFolders = new QMenu(QStringLiteral("&Folders"), this);
    subFolders->setObjectName(QStringLiteral("subFolders"));
    auto make = [this](const char* name, const QString& caption, const std::function<void()>& run) {
        auto* action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
        addAction(action);
        connect(action, &QAction::triggered, this, run);
        return action;
    };
    acFolderFields = make("acFolderFields", QStringLiteral("&Folder Fields..."), [this] { acFolderFieldsExecute(); });
    acFolderFields->setToolTip(QStringLiteral("Folder Fields"));
    acShowFolders = make("acShowFolders", QStringLiteral("Show Folders"), [this] { acShowFoldersExecute(); });
    acFolders = make("acFolders", QStringLiteral("Folders"), [this] { acFoldersExecute(); });
    // The choice is read when the action is triggered. With -1 or -4 as the choice
    // miFolderSetEditClick returns without doing anything.
    acEditCurrentFolderFields = make("acEditCurrentFolderFields", QStringLiteral("Edit Current Folder Fields"),
                                     [this] { miFolderSetEditClick(mGroupFieldPreset); });
    acClearFolderSearch = make("acClearFolderSearch", QString(), [this] { acClearFolderSearchExecute(); });
    btFolders = new QToolButton(this);
    btFolders->setObjectName(QStringLiteral("btFolders"));
    btFolders->setText(QStringLiteral("No Folders"));
    connect(btFolders, &QToolButton::clicked, this, [this] { btFoldersClick(QCursor::pos()); });
    btManageList = new QToolButton(this);
    btManageList->setObjectName(QStringLiteral("btManageList"));
    btManageList->setToolTip(QStringLiteral("Manage Current Picklist"));
    // A child widget that is not hidden explicitly would appear together with the window, even
    // before a layout has placed it.
    btFolders->hide();
    btManageList->hide();
}

// --- The folder choice --------------------------------------------------------------------

void TfmMainBase::ShowFolderPreset(int choice)
{
    // The choice is one number: 0 and up is an index in the preset list of mTreeType, -1 is no
    // folders and -4 is the single field in mSingleFolderPreset. With three presets 2 is kept,
    // while 3 falls back to -1.
    TFieldListManager* presets = FieldListManager();
    TFieldListList* list = presets ? presets->GetGroupFieldListList(TListType(mTreeType)) : nullptr;
    // A choice the list does not hold means no folders, in the field-list
    // manager and in the stored setting alike.
    if (choice >= 0 && (!list || choice >= list->Count()))
        choice = -1;
    if (choice < -1 && choice != -4)
        choice = -1;
    TDataItem* current = GetCurrentItem();
    // The state is saved just when folders go on or off: from -1 to 2 or from -4 to -1, but not
    // from -4 to 2, where both sides have folders.
    if ((mGroupFieldPreset == -1) != (choice == -1))
        SaveState();
    ShowFolder(choice);
    // Set before the menus are built, as BuildFolderMenu marks its entries by it. For an index
    // that method also takes the position of the manager's active preset instead, so the chosen
    // preset has to be the active one by then.
    mGroupFieldPreset = choice;
    BuildFolderMenu();
    BuildColumnMenu();
    BuildSortMenu();
    BuildFilterMenu();
    ClearState();
    InitTree();
    UpdateListViewColumns(0);
    RefreshCollectionTree();
    RebuildListFromTree();
    RefreshListTree();
    mIgnoreEvents = true;
    RestoreState(current, true, true);
    mIgnoreEvents = false;
    UpdateFolderSearchNullString();
    UpdateInterface();
}

void TfmMainBase::miFolderPresetClick(int choice)
{
    ShowFolderPreset(choice);
}

// Makes the preset active and opens the dialog of acFolderFieldsExecute, which then looks the
// active preset up again to find its position. An index outside the list, -1 and -4 included,
// changes nothing.
void TfmMainBase::miFolderSetEditClick(int index)
{
    TFieldListManager* presets = FieldListManager();
    TFieldListList* list = presets ? presets->GetGroupFieldListList(TListType(mTreeType)) : nullptr;
    if (!list || index < 0 || index >= list->Count())
        return;
    presets->SetActiveFieldList(TListType(mTreeType), ftGroup, list->getFieldList(index));
    acFolderFieldsExecute();
}

void TfmMainBase::miFolderSetRemoveClick(int index)
{
    TFieldListManager* presets = FieldListManager();
    TFieldListList* list = presets ? presets->GetGroupFieldListList(TListType(mTreeType)) : nullptr;
    if (!list || index < 0 || index >= list->Count())
        return;
    TDataFieldRefList* preset = list->getFieldList(index);
    const bool active = presets->GetActiveGroupFields(TListType(mTreeType)) == preset;
    // The manager lets go of the preset before it is freed.
    if (active)
        presets->SetActiveFieldList(TListType(mTreeType), ftGroup, nullptr);
    list->DeleteFieldRefList(preset);
    // Removing the active preset turns folders off. Otherwise the rebuilt menu corrects the index:
    // with four presets and 1 shown, removing 0 leaves three, and BuildFolderMenu finds the active
    // preset at 0.
    if (active || mGroupFieldPreset >= list->Count())
        ShowFolderPreset(-1);
    else
        BuildFolderMenu();
}

void TfmMainBase::acSetFolderExecute(int fieldId)
{
    if (fieldId < 0)
        return;
    mSingleFolderPresetID = fieldId;
    RebuildSingleFolderPreset();
    // -4 stands if the rebuild kept the asked field. If mSingleFolderPresetID holds another id
    // afterwards, folders go off instead of showing a field that was not chosen.
    ShowFolderPreset(mSingleFolderPresetID == fieldId ? -4 : -1);
}

// Sets the numbers alone and draws nothing. acFoldersExecute calls RebuildSingleFolderPreset after
// it so that the preset follows the new id.
void TfmMainBase::SetDefaultFolderChoice()
{
    mSingleFolderPresetID = 10;
    mGroupFieldPreset = -4;
    mLastGroupFieldPreset = -4;
}

// Switches folders off and on. A call with choice 2 keeps 2 in mLastGroupFieldPreset and sets -1;
// the next one goes through acFoldersExecute, which brings 2 back.
void TfmMainBase::acShowFoldersExecute()
{
    if (mGroupFieldPreset == -1) {
        acFoldersExecute();
        return;
    }
    mLastGroupFieldPreset = mGroupFieldPreset;
    ShowFolder(-1);
    mGroupFieldPreset = -1;
    BuildFolderMenu();
    BuildColumnMenu();
    BuildSortMenu();
    BuildFilterMenu();
    RefreshCollectionViews();
    mIgnoreEvents = false;
    UpdateInterface();
}

void TfmMainBase::acFoldersExecute()
{
    if (mLastGroupFieldPreset == -1) {
        // No earlier choice: the default is stored and shown at the next rebuild.
        SetDefaultFolderChoice();
        RebuildSingleFolderPreset();
    }
    // Runs when folders are off and an earlier choice is there to return to. If the default was
    // just set, mGroupFieldPreset is -4 and the block is skipped.
    if (mGroupFieldPreset == -1 && mLastGroupFieldPreset != mGroupFieldPreset) {
        const int remembered = mLastGroupFieldPreset;
        ShowFolder(remembered);
        mGroupFieldPreset = remembered;
        BuildFolderMenu();
        BuildColumnMenu();
        BuildSortMenu();
        BuildFilterMenu();
        RefreshCollectionViews();
        UpdateInterface();
    }
}

bool TfmMainBase::OpenManagePresets()
{
    return TfmManagePresets::OpenForm(TListType(mTreeType), ftGroup, this);
}

void TfmMainBase::acFolderFieldsExecute()
{
    if (OpenManagePresets()) {
        SaveState();
        LockState();
        TFieldListManager* presets = FieldListManager();
        TDataFieldRefList* active = presets ? presets->GetActiveGroupFields(TListType(mTreeType)) : nullptr;
        TFieldListList* list = presets ? presets->GetGroupFieldListList(TListType(mTreeType)) : nullptr;
        mStatsGroupPreset = -1;
        // The preset may stand elsewhere after the dialog, so its position is looked up from the
        // active preset. If it is not found, the earlier choice stays.
        if (const int index = list && active ? list->getFieldListIndex(active) : -1; index >= 0) {
            mGroupFieldPreset = index;
            ShowFolder(index);
        }
        BuildFolderMenu();
        RefreshCollectionViews();
        UnlockState();
        RestoreState(nullptr, true, true);
        CalcStats(mGroupFieldPreset, true, false);
    } else {
        BuildFolderMenu();
    }
    UpdateInterface();
}

// Puts an index choice back in step with the main list's active preset: if that preset now stands
// at 3 the choice becomes 3, and if it is not in the list, -1. The choices -1 and -4 pass
// unchanged. The method itself calls none of the menu builders or view refreshes.
void TfmMainBase::ResyncFolderPreset()
{
    TFieldListManager* presets = FieldListManager();
    if (mGroupFieldPreset >= 0 && presets) {
        TFieldListList* list = presets->GetGroupFieldListList(TListType(kListTypeMain));
        TDataFieldRefList* active = presets->GetActiveGroupFields(TListType(kListTypeMain));
        const int index = list && active ? list->getFieldListIndex(active) : -1;
        mGroupFieldPreset = index >= 0 ? index : -1;
    }
    RebuildSingleFolderPreset();
    ShowFolder(mGroupFieldPreset);
}

// --- The folder menu -------------------------------------------------------------------------

void TfmMainBase::BuildFolderMenu()
{
    // Both menus are emptied and filled with the same entries: the fixed ones and the presets
    // first, then the lookup fields by group, which need a collection root. The marks are set
    // while the entries are made, so a changed choice shows after another call.
    if (!pmFolders || !subFolders)
        return;
    for (QMenu* menu : {pmFolders, subFolders}) {
        for (QAction* action : menu->actions())
            if (action->parent() == menu || action->parent() == nullptr)
                action->deleteLater();
        menu->clear();
        // clear takes out actions but not the action groups, which are children of the menu.
        // Without this step each rebuild would leave its groups behind, those of the field
        // submenus included.
        for (QActionGroup* group : menu->findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly))
            group->deleteLater();
    }
    TFieldListManager* presets = FieldListManager();
    const auto treeType = TListType(mTreeType);
    TFieldListList* list = presets ? presets->GetGroupFieldListList(treeType) : nullptr;
    if (mGroupFieldPreset >= 0 && list && presets) {
        // The active preset may have moved in the list.
        const int index = list->getFieldListIndex(presets->GetActiveGroupFields(treeType));
        if (index >= 0)
            mGroupFieldPreset = index;
    }
    for (QMenu* menu : {pmFolders, subFolders}) {
        // Presets and the fields further down are in separate exclusive groups, so a click in one
        // does not unmark the other; the rebuild in ShowFolderPreset sets the marks right.
        auto* group = new QActionGroup(menu);
        connect(AddRadio(menu, group, LangText(QStringLiteral("IDS_21"), QStringLiteral("No Folders")), -1,
                         mGroupFieldPreset == -1),
                &QAction::triggered, this, [this] { miFolderPresetClick(-1); });
        // A command rather than a choice, so it is built unmarked. A click checks it for the
        // moment, and both ways through acFolderFieldsExecute rebuild the menu, which clears the
        // mark.
        connect(AddRadio(menu, group,
                         LangText(QStringLiteral("strNewFolderPreset"), QStringLiteral("New Folder Preset...")), -3,
                         false),
                &QAction::triggered, this, [this] { acFolderFieldsExecute(); });
        menu->addSection(LangText(QStringLiteral("strFavourites"), QStringLiteral("Favourites")));
        for (int i = 0; list && i < list->Count(); ++i) {
            QAction* entry = AddRadio(menu, group, MenuCaption(list->getFieldList(i)->name()), i, i == mGroupFieldPreset);
            connect(entry, &QAction::triggered, this, [this, i] { miFolderPresetClick(i); });
        }
    }
    UpdateFolderLabel();
    // True if at least one field of the active preset is dynamic. With the choices -1 and -4 it
    // stays false, whatever preset the manager holds as active.
    mTreeHasDynamicGroup = false;
    if (TDataFieldRefList* active = presets ? presets->GetActiveGroupFields(treeType) : nullptr;
        active && mGroupFieldPreset >= 0)
        for (int i = 0; i < active->Count(); ++i)
            if (TDataField* field = active->getItem(i)->Field(); field && field->IsDynamic())
                mTreeHasDynamicGroup = true;
    if (!Root() || !Root()->MetaInfo())
        return;
    TMetaInfo* meta = Root()->MetaInfo();
    const QStringList groups = meta->FieldGroupList();
    TDataFieldList& fields = meta->FieldList();
    for (QMenu* menu : {pmFolders, subFolders}) {
        menu->addSection(LangText(QStringLiteral("strFolders"), QStringLiteral("Folders")));
        auto* group = new QActionGroup(menu);
        for (int g = 0; g < groups.size(); ++g) {
            QMenu* sub = menu->addMenu(groups.at(g));
            bool any = false;
            for (int f = 0; f < fields.Count(); ++f) {
                // Fields that are not lookup fields fail the cast and are left out. A field's
                // group number is its position in FieldGroupList, so g picks the fields of this
                // submenu.
                auto* field = dynamic_cast<TLookupDataField*>(fields.getItem(f));
                if (!field || field->Group() != g)
                    continue;
                const TListTypeSet& types = field->ListTypes();
                // A field is listed if it belongs to the shown list type. One whose set is exactly
                // kListTypeMain is listed for other types too, while one for main and a second
                // type is listed just for those two.
                if (!types.Contains(mListType) && !(types == TListTypeSet{kListTypeMain}))
                    continue;
                const int id = field->Id();
                const bool marked = mGroupFieldPreset == -4 && id == mSingleFolderPresetID;
                connect(AddRadio(sub, group, MenuCaption(field->ColumnName()), id, marked), &QAction::triggered, this,
                        [this, id] { acSetFolderExecute(id); });
                if (marked)
                    sub->menuAction()->setCheckable(true), sub->menuAction()->setChecked(true);
                any = true;
            }
            // A group without fields for this list is hidden.
            sub->menuAction()->setVisible(any);
        }
    }
}

// The text follows the preset in use: the single field's for -4, the manager's active one for an
// index. An empty preset counts as no folders. A preset named Genre gives "Genre Folders" with the
// fallback texts.
void TfmMainBase::UpdateFolderLabel()
{
    LogStep(QStringLiteral("UpdateFolderLabel"));
    TFieldListManager* presets = FieldListManager();
    TDataFieldRefList* active = nullptr;
    if (mGroupFieldPreset == -4)
        active = mSingleFolderPreset.get();
    else if (mGroupFieldPreset >= 0 && presets)
        active = presets->GetActiveGroupFields(TListType(mTreeType));
    if (!active || active->Count() == 0) {
        if (btFolders)
            btFolders->setText(LangText(QStringLiteral("IDS_21"), QStringLiteral("No Folders")));
        if (btManageList)
            btManageList->setToolTip(
                LangText(QStringLiteral("strLookupListManage"), QStringLiteral("Manage Pick Lists")));
        return;
    }
    if (btFolders)
        btFolders->setText(QStringLiteral("%1 %2").arg(
            active->name(), LangText(QStringLiteral("strFolders"), QStringLiteral("Folders"))));
    // The last field is the deepest folder level, and it names the pick list: with Publisher and
    // Series as levels the tooltip speaks of Series.
    TDataField* last = active->getItem(active->Count() - 1)->Field();
    if (btManageList)
        btManageList->setToolTip(FormatMessageTemplate(
            LangText(QStringLiteral("strManageList"), QStringLiteral("Manage %s List")),
            {last ? last->ColumnName() : QString()}));
}

// Unlike the button's tooltip this takes the first level's field. A choice without a usable name
// clears the placeholder, so no text of an earlier choice stays.
void TfmMainBase::UpdateFolderSearchNullString()
{
    if (!beFolderSearch)
        return;
    QString name;
    TFieldListManager* presets = FieldListManager();
    if (mGroupFieldPreset >= 0 && presets) {
        TDataFieldRefList* active = presets->GetActiveGroupFields(TListType(mTreeType));
        if (active && active->Count() > 0 && active->getItem(0)->Field())
            name = active->getItem(0)->Field()->ColumnName();
    } else if (mGroupFieldPreset == -4 && mSingleFolderPreset->Count() > 0) {
        name = mSingleFolderPreset->name();
    }
    beFolderSearch->setPlaceholderText(
        name.isEmpty() ? QString()
                       : FormatMessageTemplate(LangText(QStringLiteral("strFolderSearch"), QStringLiteral("Search %s")),
                                               {name}));
}

void TfmMainBase::acClearFolderSearchExecute()
{
    if (tiFolderFilter)
        tiFolderFilter->stop();
    if (beFolderSearch)
        beFolderSearch->clear();
    RefreshCollectionTree();
}

void TfmMainBase::AdjustFolderTreeColumns()
{
    TMainViews* views = MainViews();
    QTreeView* tree = views ? views->tvMain : nullptr;
    QAbstractItemModel* model = tree ? tree->model() : nullptr;
    if (!model || model->columnCount() < 2)
        return;
    // The count column is as wide as the widest count of the top folders
    // (below the collection's row), the names take the rest.
    const QFontMetrics metrics(tree->font());
    int widest = 0;
    const QModelIndex top = model->index(0, 0);
    for (int row = 0; row < model->rowCount(top); ++row)
        widest = std::max(widest, metrics.horizontalAdvance(model->index(row, 1, top).data().toString()));
    // With a widest count of 40 pixels and a minimum section of 30 the count column gets 55, and
    // in a viewport of 300 the names get 245. In an empty model nothing is measured and the
    // minimum counts.
    const int countWidth = std::max(widest, tree->header()->minimumSectionSize()) + 15;
    tree->setColumnWidth(1, countWidth);
    tree->setColumnWidth(0, std::max(0, tree->viewport()->width() - countWidth));
}

bool TfmMainBase::RootHasFolderLevels() const
{
    return Root() && HasFolders();
}

void TfmMainBase::pnFoldersClick(const QPoint& globalPos)
{
    if (pmFolders)
        pmFolders->popup(globalPos);
}

// The tree is refreshed before the list, which is built from it. mIgnoreEvents gets back the value
// it had, so a caller that had events off keeps them off. RestoreState comes last, after the lock
// is released.
void TfmMainBase::RefreshCollectionViews()
{
    SaveState();
    LockState();
    const bool ignore = std::exchange(mIgnoreEvents, true);
    InitTree();
    RefreshCollectionTree();
    RebuildListFromTree();
    RefreshListTree();
    mIgnoreEvents = ignore;
    UnlockState();
    RestoreState(nullptr, true, true);
}
