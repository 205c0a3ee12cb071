// The main window's interface update: which item is current, the state of
// the commands (worked out in cInterfaceState and put on the actions here),
// the caption, the status panes, the form's key handlers and the fixed
// thumbnail pictures.
#include "ui/main/fMainBase.h"

#include "filters/cFilter.h"
#include "filters/cFilterManager.h"
#include "model/cDataFields.h"
#include "model/cFieldRefs.h"
#include "model/cRootItem.h"
#include "model/cTemplate.h"
#include "services/FileUtils.h"
#include "services/Logger.h"
#include "services/ProductInfo.h"
#include "services/cComicPrefs.h"
#include "ui/common/cAppSkins.h"
#include "ui/main/cInterfaceState.h"
#include "ui/main/cMainTreeModel.h"
#include "ui/main/cMainViews.h"

#include <QAbstractButton>
#include <QAction>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QListView>
#include <QTreeView>

namespace {

// The orange of an active filter (red 234, green 115, blue 22).
const QColor kActiveFilterColor(234, 115, 22);

// Each field of the state is optional, and one that is unset leaves that property of the action
// alone. A state with only enabled set to false greys the action and keeps its caption, visibility
// and check mark.
void ApplyToAction(QAction* action, const TCommandState& state)
{
    if (state.enabled)
        action->setEnabled(*state.enabled);
    if (state.visible)
        action->setVisible(*state.visible);
    // Setting the check mark this way emits toggled but not triggered, so putting a state on an
    // action does not run a command connected to triggered.
    if (state.checked && action->isCheckable())
        action->setChecked(*state.checked);
    if (state.caption)
        action->setText(*state.caption);
}

// The widget side of ApplyToAction, with the same rule that an unset field changes nothing. Check
// mark and caption apply only to buttons; for another kind of widget they are ignored.
void ApplyToWidget(QWidget* widget, const TCommandState& state)
{
    // A menu is shown and used through its entry in the bar above it.
    if (auto* menu = qobject_cast<QMenu*>(widget)) {
        ApplyToAction(menu->menuAction(), state);
        if (state.enabled)
            menu->setEnabled(*state.enabled);
        // Going on would call setVisible on the menu itself, which would pop it up on the screen
        // as a window of its own.
        return;
    }
    if (state.enabled)
        widget->setEnabled(*state.enabled);
    if (state.visible)
        widget->setVisible(*state.visible);
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        if (state.checked && button->isCheckable())
            button->setChecked(*state.checked);
        if (state.caption)
            button->setText(*state.caption);
    }
}

} // namespace

// --- Current item ---------------------------------------------------------

TDataItem* TfmMainBase::GetCurrentItem() const
{
    const TMainViews* views = MainViews();
    return views && views->Root() ? views->GetCurrentItem() : nullptr;
}

// Asked separately from GetCurrentItem: FillInterfaceSnapshot takes hasItem and the link, status
// and loan values from this one, and only hasCurrent from the other. Null without views or without
// a root in them.
TDataItem* TfmMainBase::GetCurrentCollectionItem() const
{
    const TMainViews* views = MainViews();
    return views && views->Root() ? views->GetCurrentCollectionItem() : nullptr;
}

// Gives -1 when there are no views or they have no root, so a caller must test the result before
// using it as an index.
int TfmMainBase::FindItemByPrefix(const QString& text) const
{
    const TMainViews* views = MainViews();
    return views && views->Root() ? views->FindItemByPrefix(text) : -1;
}

void TfmMainBase::SyncChecksFromSelection()
{
    TMainViews* views = MainViews();
    // In edit mode the check marks stay as they are, even if the views are in selection mode.
    if (!views || !views->Root() || !views->InSelectionMode() || InEditMode())
        return;
    // Asked afresh: an item the details page showed may be gone since.
    views->SyncChecksFromSelection(GetCurrentItem());
}

// --- Interface update -----------------------------------------------------

QString TfmMainBase::FormText(const QString& /*key*/, const QString& english) const
{
    return english;
}

// Gathers what CalcInterface needs into one plain state. The order matters: the window's own
// values go in first, the views may then overwrite them, and the current collection item's values
// come last and win.
void TfmMainBase::FillInterfaceSnapshot(TInterfaceSnapshot& state) const
{
    TDataItem* item = GetCurrentCollectionItem();
    state.hasItem = item != nullptr;
    state.hasCurrent = GetCurrentItem() != nullptr;
    // Without a root this is false, while UpdateReadOnlyCommands counts a missing root as
    // read-only.
    state.readOnly = mRoot && mRoot->ModeReadOnly();
    state.forcedReadOnly = mRoot && mRoot->ForcedReadOnly();
    state.listType = mListType;
    state.view = mCurrentView;
    state.collectionCount = mRoot ? mRoot->CollectionList().Count() : 0;
    state.treeShowing = mTreeShowing;
    state.treeHasDynamicGroup = mTreeHasDynamicGroup;
    state.filterEnabled = mActiveFilterEnabled;
    state.skinType = TAppSkins::GetSkinType();
    state.inEditMode = InEditMode();
    if (const TMainViews* views = MainViews(); views && views->Root())
        views->FillInterfaceSnapshot(state);
    // Without an item these four fields keep what they held before, so hasItem has to be looked at
    // first.
    if (item) {
        state.linked = item->IsLinked();
        state.isMain = item->GetListType() == kListTypeMain;
        state.status = item->CollectionStatus();
        state.loaned = item->LoanInfo() != nullptr;
    }
    TInterfaceTexts& texts = state.texts;
    // The text already in the field is passed as the English fallback and then replaced by the
    // answer. FormText as defined here returns that fallback, so the defaults of TInterfaceTexts
    // stand unless another text is supplied.
    const auto text = [this](const char* key, QString& value) { value = FormText(QString::fromLatin1(key), value); };
    text("IDS_3", texts.viewSelectedPhotos);
    text("IDS_4", texts.regenerateThumbnails);
    text("IDS_5", texts.viewPhoto);
    text("IDS_6", texts.regenerateThumbnail);
    text("IDS_7", texts.viewPhotos);
    text("IDS_8", texts.editNamedLookupItem);
    text("IDS_9", texts.editLookupItem);
    text("IDS_10", texts.manageNamedListMenu);
    text("IDS_11", texts.manageLookupList);
    text("IDS_12", texts.manageNamedList);
    texts.editing = LangText(QStringLiteral("strEditing"), texts.editing);
    texts.editInList = LangText(QStringLiteral("strEditInList"), texts.editInList);
}

void TfmMainBase::UpdateInterface()
{
    LogStep(QStringLiteral("UpdateInterface START"));
    // Cleared first, so a direct call also settles a queued one: the timer of
    // ScheduleInterfaceUpdate then finds false and returns. That skips its UpdateSelectionStatus
    // too, so a caller that changed the selection has to call it itself, as
    // tvMainFocusedNodeChanged does.
    mInterfaceUpdatePending = false;
    // Set again on each update and before UpdateInfoPanel below, so that the details page does not
    // work from an item of an earlier selection.
    mDetailsItem = GetCurrentItem();
    TInterfaceSnapshot state;
    FillInterfaceSnapshot(state);
    TInterfaceCommands commands = CalcInterface(state);
    // The views show or hide their own folder tree with its hot spot.
    if (MainViews())
        commands.commands.erase(QStringLiteral("pnTree"));
    ApplyCommandStates(commands);
    // The details page follows; the refresh waits until the changes stop.
    UpdateInfoPanel();
    LogStep(QStringLiteral("UpdateInterface DONE"));
}

void TfmMainBase::UpdateReadOnlyCommands()
{
    // No root counts as read-only, so the editing commands are not offered for a collection that
    // is not there.
    const bool readOnly = !mRoot || mRoot->ModeReadOnly();
    // Painting is held back while the states are applied, so the window repaints once and not
    // after each changed command. The menus are rebuilt after painting is on again.
    setUpdatesEnabled(false);
    ApplyCommandStates(CalcReadOnlyCommands(readOnly, Prefs && Prefs->AppReadOnly()));
    setUpdatesEnabled(true);
    BuildFolderPresetMenu();
    BuildColumnMenu();
    BuildSortMenu();
    BuildFilterMenu();
}

void TfmMainBase::ApplyCommandStates(const TInterfaceCommands& commands)
{
    // One walk over the window's objects; the names the states give are
    // looked up in the map.
    const auto& states = commands.commands;
    // The search goes through all levels below the window. Objects that share a name all get the
    // same state, and a name in the map that no object carries has no effect, so a misspelt name
    // fails silently.
    for (QObject* object : findChildren<QObject*>()) {
        const QString name = object->objectName();
        if (name.isEmpty())
            continue;
        const auto it = states.find(name);
        if (it == states.end())
            continue;
        // An action is not a widget, so the two branches never overlap. An object that is neither,
        // such as a timer, is passed over even if its name is in the map.
        if (auto* action = qobject_cast<QAction*>(object))
            ApplyToAction(action, it->second);
        else if (auto* widget = qobject_cast<QWidget*>(object))
            ApplyToWidget(widget, it->second);
    }
}

void TfmMainBase::ScheduleInterfaceUpdate()
{
    // A selection changes in several steps (a rebuild, a select-all): the
    // commands follow once, when the events of the change are done.
    if (mInterfaceUpdatePending)
        return;
    mInterfaceUpdatePending = true;
    // A zero timer runs once control is back in the event loop. With the window as its context,
    // the call is dropped if the window is destroyed before then.
    QTimer::singleShot(0, this, [this] {
        // The flag may have been cleared by a direct UpdateInterface in the meantime, and a
        // closing window is no longer updated.
        if (!mInterfaceUpdatePending || mClosing)
            return;
        UpdateInterface();
        UpdateSelectionStatus();
    });
}

// Has to run once, after the views have their models. The connections belong to the selection
// models present now, so a model set later would bring a new selection model without them, and a
// second call would make each handler run twice.
void TfmMainBase::ConnectViewHooks()
{
    TMainViews* views = MainViews();
    if (!views)
        return;
    TMainViewsHooks& hooks = views->Hooks();
    hooks.UpdateInterface = [this] { UpdateInterface(); };
    hooks.UpdateStatusBar = [this] { UpdateStatusBar(); };
    hooks.UpdateSelectionStatus = [this] { UpdateSelectionStatus(); };
    hooks.SyncChecksFromSelection = [this] { SyncChecksFromSelection(); };
    ConnectArrangeHooks(hooks);
    // Shared by the four list views. The check marks follow at once, while the commands wait for
    // the queued update. Either ignore flag, the window's or the views', silences it.
    const auto selectionChanged = [this, views] {
        if (mIgnoreEvents || views->mIgnoreEvents)
            return;
        SyncChecksFromSelection();
        ScheduleInterfaceUpdate();
    };
    // The window takes over the folder change from the views: it keeps the
    // current comic and the check marks (nothing else listens to it there).
    QObject::disconnect(views->tvMain->selectionModel(), SIGNAL(currentChanged(QModelIndex, QModelIndex)), views,
                        nullptr);
    connect(views->tvMain->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { tvMainFocusedNodeChanged(current); });
    for (QAbstractItemView* view : std::initializer_list<QAbstractItemView*>{
             views->tlMain, views->tnView, views->tnCoverFlow, views->cxMainCardView})
        connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, selectionChanged);
}

// Shows the chosen folder in the list. It rebuilds the list and selects a comic with the views'
// events muted, then updates commands and status once at the end.
void TfmMainBase::tvMainFocusedNodeChanged(const QModelIndex& current)
{
    TMainViews* views = MainViews();
    if (!views || !views->Root() || mIgnoreEvents || views->mIgnoreEvents)
        return;
    TcxProviderRecordHandle* node = views->TreeModel()->HandleOf(current);
    if (!node)
        return;
    // The check marks are cleared for the whole collection, not just for the folder being left,
    // and before the list is rebuilt.
    views->Root()->SetAllItemsChecked(false);
    LogStep(QStringLiteral("tvMainFocusedNodeChanged"));
    views->RebuildListFromTree(node, nullptr);
    TDataItem* remembered = nullptr;
    {
        // The list still shows the folder it showed: its comic is the one to keep.
        const bool ignoring = views->mIgnoreEvents;
        // Without this, refreshing and selecting below would run the selectionChanged handler on a
        // half-built list.
        views->mIgnoreEvents = true;
        // Has to be read before RefreshListTree and RefreshList, which replace the rows that the
        // current item is taken from.
        remembered = GetCurrentItem();
        views->RefreshListTree(node);
        const TDataRefList& list = *views->mCurrentList;
        views->RefreshList(true);
        // The remembered comic is selected again if the new folder holds it, otherwise the first
        // entry is. Going from a folder with A, B and C, with B current, to one with B and D
        // selects B; going to one with only D selects D. An empty list, or the preference switched
        // off, selects nothing here.
        if (list.Count() > 0 && Prefs && Prefs->AutoSelectFirstItem())
            views->SelectItem(remembered && list.IndexOf(remembered) >= 0 ? remembered : list.getItem(0));
        // The earlier value is put back rather than false, so a caller that had already muted the
        // events keeps them muted.
        views->mIgnoreEvents = ignoring;
    }
    // The muted selection queued no update, so it is made here directly.
    UpdateInterface();
    UpdateSelectionStatus();
}

// --- Caption and status panes ---------------------------------------------

void TfmMainBase::UpdateWindowCaption()
{
    if (!mRoot)
        return;
    setWindowTitle(WindowCaption(ProductInfo::kProductTitle, mRoot->DisplayString(), mRoot->ModeReadOnly()));
}

void TfmMainBase::CreateStatusPanes()
{
    // The first label doubles as the mark that the panes exist. Every method that writes to a pane
    // calls this first, so the order in which they are called does not matter.
    if (laDbTotal)
        return;
    const auto makeLabel = [this](const char* name, QWidget* parent) {
        auto* label = new QLabel(parent);
        label->setObjectName(QString::fromLatin1(name));
        return label;
    };
    laDbTotal = makeLabel("laDbTotal", statusBar());
    pnFilter = makeLabel("pnFilter", statusBar());
    pnSelection = makeLabel("pnSelection", statusBar());
    statusBar()->addWidget(laDbTotal);
    // The stretch of 1 gives the filter pane the spare width, and the panes on either side take
    // only what their texts need.
    statusBar()->addWidget(pnFilter, 1);
    statusBar()->addWidget(pnSelection);
    // The window is the first parent, and the tool bar takes the label over if there is one.
    // Without that bar the label still exists, so UpdateSelectionCountLabel can set its text
    // unchecked.
    laSelectionCount = makeLabel("laSelectionCount", this);
    if (QToolBar* bar = Bar(QStringLiteral("MultipleContextBar")))
        bar->addWidget(laSelectionCount);
}

QString TfmMainBase::GetItemNoun(int kind) const
{
    switch (kind) {
    case 0:
        return QStringLiteral("Object");
    case 1: {
        QString label;
        // SelectionNodeKind is called here only for the label it writes through the pointer; its
        // result is not used. An empty label falls back to Group.
        if (const TMainViews* views = MainViews(); views && views->Root())
            views->SelectionNodeKind(&label);
        return label.isEmpty() ? QStringLiteral("Group") : label;
    }
    default:
        return FormText(QStringLiteral("IDS_13"), QStringLiteral("Item"));
    }
}

QString TfmMainBase::GetTotalText(int kind) const
{
    // Counts the filtered list, so the total shown drops when a filter is active.
    const int count = mRoot ? mRoot->FilteredItemList().Count() : 0;
    return TotalText(FormText(QStringLiteral("IDS_14"), QStringLiteral("%1 %2 items")), count, GetItemNoun(kind));
}

QString TfmMainBase::GetSelectionText(int kind) const
{
    const TMainViews* views = MainViews();
    const int total = views && views->mCurrentList ? views->mCurrentList->Count() : 0;
    // The views are asked for the selection only if the list has entries, so an empty or missing
    // list gives zero of zero.
    const int selected = total > 0 && views ? views->GetSelectedCount() : 0;
    return SelectionText(FormText(QStringLiteral("IDS_15"), QStringLiteral("%1 of %2 %3 items")), selected, total,
                         GetItemNoun(kind));
}

void TfmMainBase::UpdateSelectionCountLabel()
{
    CreateStatusPanes();
    const TMainViews* views = MainViews();
    const int selected = views && views->Root() ? views->GetSelectedCount() : 0;
    laSelectionCount->setText(LangText(QStringLiteral("strBarSelectionCount"), QStringLiteral("%1 selected")).arg(selected));
}

void TfmMainBase::UpdateSelectionStatus()
{
    CreateStatusPanes();
    const TMainViews* views = MainViews();
    // Without a root the kind is 2, which GetItemNoun answers with its default noun.
    const int kind = views && views->Root() ? views->SelectionNodeKind(nullptr) : 2;
    pnSelection->setText(FormText(QStringLiteral("IDS_16"), QStringLiteral("Selected:")) + QLatin1Char(' ') +
                         GetSelectionText(kind));
    UpdateSelectionCountLabel();
}

QString TfmMainBase::GetFilterCaption(TFilter* filter, int statusIndex) const
{
    TFilterCaptionParts parts;
    parts.prefix = FormText(QStringLiteral("IDS_18"), parts.prefix);
    parts.none = FormText(QStringLiteral("IDS_19"), parts.none);
    // A filter without a name of its own is shown by its display string. Without a filter the part
    // keeps its default.
    if (filter)
        parts.filter = filter->Name().isEmpty() ? filter->DisplayString() : filter->Name();
    // An index whose key is empty adds no status to the caption.
    if (const QString key = CollectionStatusFilterKey(statusIndex); !key.isEmpty())
        parts.status = LangText(key, CollectionStatusFilterEnglish(statusIndex));
    if (const TMainViews* views = MainViews();
        views && views->mCurrentAlphabetSelection > 0 && !views->mAlphabetLetter.isEmpty()) {
        TDataField* field = mRoot && mRoot->MetaInfo()
                                ? mRoot->MetaInfo()->FieldList().getField(mRoot->FirstLetterFieldID())
                                : nullptr;
        // Both values go in with one call, so a percent sign followed by a digit in the field's
        // label is not taken for a placeholder. The label Series and the letter B give "Series
        // starts with B". If the field is not found, its place stays empty.
        parts.letter = LangText(QStringLiteral("strFirstLetterFilter"), QStringLiteral("%1 starts with %2"))
                           .arg(field ? field->Label_() : QString(), views->mAlphabetLetter);
    }
    if (const TFilterManager* filters = FilterManager())
        parts.panel = filters->getFilterPanelCaption();
    return FilterCaption(parts);
}

void TfmMainBase::UpdateStatusBar()
{
    CreateStatusPanes();
    laDbTotal->setText(GetTotalText(2));
    UpdateSelectionStatus();
    const int statusIndex = mCollectionStatusFilterIndex;
    const TMainViews* views = MainViews();
    TFilter* filter = views && views->Root() ? views->getActiveFilter() : nullptr;
    QString caption = GetFilterCaption(filter, statusIndex);
    const TFilterManager* filters = FilterManager();
    // Any one of the four sources is enough. With no filter, no letter and no panel filter but
    // status index 2, the caption still turns bold and orange.
    const bool filtered = filter || (filters && filters->AlphabetFilter()) || statusIndex > 0 ||
                          (filters && filters->FilterPanelCount() > 0);
    QPalette palette = pnFilter->palette();
    // The normal colour is set explicitly, because the pane keeps its palette and would otherwise
    // stay orange after the filter is gone.
    palette.setColor(QPalette::WindowText, filtered ? kActiveFilterColor : TAppSkins::GetTextColor());
    pnFilter->setPalette(palette);
    QFont font = pnFilter->font();
    font.setBold(filtered);
    pnFilter->setFont(font);
    // Added after the colour and weight are decided, so read-only mode alone does not make the
    // pane look filtered.
    if (mRoot && mRoot->ModeReadOnly())
        caption = QStringLiteral("%1 (%2)").arg(caption, kReadOnlyText);
    pnFilter->setText(caption);
}

// --- Keyboard -------------------------------------------------------------

void TfmMainBase::keyPressEvent(QKeyEvent* event)
{
    if (FormKeyDown(event->key(), event->modifiers())) {
        event->accept();
        return;
    }
    // Keys such as Enter, Escape and Backspace carry control characters as text and do not start a
    // search. A printable key does, and is still passed on to the base class.
    if (!event->text().isEmpty() && event->text().at(0).isPrint())
        FormKeyPress();
    QMainWindow::keyPressEvent(event);
}

// Returns true when the key is used up. That holds even if no matching action is found or the
// action is disabled.
bool TfmMainBase::FormKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    const auto trigger = [this](std::initializer_list<const char*> names) {
        // Only the first name that exists is triggered; the second is a substitute. A disabled
        // first action therefore does nothing and does not lead on to the second.
        for (const char* name : names)
            if (auto* action = findChild<QAction*>(QString::fromLatin1(name))) {
                action->trigger();
                return;
            }
    };
    if ((modifiers & Qt::ControlModifier) && !(modifiers & Qt::ShiftModifier)) {
        // The keypad's keys come with the keypad modifier and the same key codes.
        switch (key) {
        case Qt::Key_0:
            trigger({"cmdResetFontSize"});
            return true;
        case Qt::Key_Plus:
            trigger({"cmdIncreaseFontSize", "cmdLargerFont"});
            return true;
        case Qt::Key_Minus:
            trigger({"cmdDecreaseFontSize", "cmdSmallerFont"});
            return true;
        default:
            return false;
        }
    }
    // Ctrl+F2 has already left through the default case above, so the test for Ctrl here stops
    // Ctrl+Shift+F2. F2 with Shift or Alt alone toggles edit mode.
    if (key == Qt::Key_F2 && !(modifiers & Qt::ControlModifier)) {
        trigger({"acToggleEditMode"});
        return true;
    }
    return false;
}

// Prepares the search by typing in the list: it picks the column to search and starts the timers.
// It acts only while the list has the keyboard focus.
void TfmMainBase::FormKeyPress()
{
    TMainViews* views = MainViews();
    if (!views || !views->tlMain->hasFocus())
        return;
    if (!InEditMode()) {
        const bool foldersInList = views->FoldersInList();
        // A column is counted for the check marks in selection mode and one for the folders: both
        // give 1, one of them gives 0, neither gives -1. Without folders the value is also where
        // the look for the sort column begins, so -1 makes it start at column 0.
        int column = views->InSelectionMode() ? (foldersInList ? 1 : 0) : (foldersInList ? 0 : -1);
        if (!foldersInList) {
            const TSortFieldRefList* sort = views->GetCurrentSortFields(views->mListType);
            const TDataFieldRef* first = sort && sort->Count() > 0 ? sort->getItem(0) : nullptr;
            const int sortId = first && first->Field() ? first->Field()->Id() : -1;
            const QAbstractItemModel* model = views->tlMain->model();
            // Looks for the column whose header carries the id of the first sort field. In
            // selection mode without folders it starts at column 1; if the id is 12 and column 3
            // carries 12, the search uses column 3. With no match, or no sort field, the column
            // chosen above stays.
            for (int c = column + 1; sortId >= 0 && c < model->columnCount(); ++c)
                if (model->headerData(c, Qt::Horizontal, Qt::UserRole).toInt() == sortId) {
                    column = c;
                    break;
                }
        }
        mIncSearchColumn = column;
    } else if (auto* timer = findChild<QTimer*>(QStringLiteral("tiEditIncSearch"))) {
        timer->start();
    }
    // Starting a running timer begins its interval again, so each key puts the timeout off until
    // typing pauses. In edit mode this one runs beside the edit timer, and mIncSearchColumn keeps
    // its last value.
    if (auto* timer = findChild<QTimer*>(QStringLiteral("tiIncrementalSearch")))
        timer->start();
}

// --- Menus, templates and the fixed thumbnail pictures --------------------

void TfmMainBase::HideMainMenus()
{
    // The search includes submenus, so an open submenu is closed as well as the menu it belongs
    // to.
    for (QMenu* menu : menuBar()->findChildren<QMenu*>())
        if (menu->isVisible())
            menu->close();
}

void TfmMainBase::InitTemplateList()
{
    // Choices made since the last load survive the reload; descriptions
    // follow the interface language and new user templates join.
    if (!mDetailsTemplates)
        return;
    mDetailsTemplates->SaveSettings();
    InitDetailsTemplates(GetTemplatesFolder(), Prefs ? Prefs->UserTemplatesFolder() : QString());
    UpdateInfoPanel();
}

void TfmMainBase::LoadThumbCacheAssets()
{
    // The full path built here is also the key of the picture, so ThumbCacheImage has to be asked
    // with exactly the same string.
    for (const char* name : {"nothumb.png", "folder.png", "mainitem.png"})
        AddThumbCacheImage(GetExeFolder() + QStringLiteral("Assets/") + QString::fromLatin1(name));
}

void TfmMainBase::AddThumbCacheImage(const QString& path)
{
    // A missing file is passed over without a log entry, whereas one that exists but cannot be
    // read is logged.
    if (!QFileInfo::exists(path))
        return;
    QImage image(path);
    // A file that is no picture is left out rather than cached empty.
    if (image.isNull()) {
        LogMessage(QStringLiteral("AddThumbCacheImage: cannot read %1").arg(path), false, kLogError,
                   CurrentLogLevel());
        return;
    }
    mThumbCache.emplace_back(path, std::move(image));
}

// Compares whole paths, with upper and lower case distinct, and gives the first match if a path
// was added twice. The pointer leads into the cache itself and is not the caller's to delete. Null
// means the picture was missing or unreadable when it was loaded, or was never added.
const QImage* TfmMainBase::ThumbCacheImage(const QString& path) const
{
    for (const auto& [file, image] : mThumbCache)
        if (file == path)
            return &image;
    return nullptr;
}
