// The main window's quick search: the box on the main bar with its field
// menu, hint and keys, the search itself and the jump to an entry picked in
// the type-ahead popup.
#include "ui/main/fMainBase.h"

#include "filters/cFieldListManager.h"
#include "filters/cFilterManager.h"
#include "model/cDataFields.h"
#include "model/cFieldRefs.h"
#include "model/cLookupItems.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"
#include "model/cUserDefined.h"
#include "services/DpiUtils.h"
#include "services/Logger.h"
#include "services/MessageDialogs.h"
#include "services/UserMessages.h"
#include "services/cComicPrefs.h"
#include "ui/common/DialogUtils.h"
#include "ui/main/cQuickInstantSearch.h"
#include "ui/main/cQuickSearchEdit.h"

#include <QAction>
#include <QActionGroup>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QToolBar>
#include <algorithm>

namespace {

// The item heights of the popup's two card views and the label strip.
constexpr int kCoverCardHeight = 57;
constexpr int kSingleLineCardHeight = 24;
constexpr int kPopupLabelHeight = 30;
constexpr int kDesignTitleWidth = 250;

// Gives -1 for "all fields", which is also the answer while Prefs does not exist. Code that needs
// a real field must test for -1 first.
int StoredQuickSearchField()
{
    return Prefs ? Prefs->QuickSearchFieldID() : -1;
}

// Without Prefs the choice is dropped, and the next read gives -1 again.
void StoreQuickSearchField(int fieldID)
{
    if (Prefs)
        Prefs->SetQuickSearchFieldID(fieldID);
}

// Serves both as the first menu entry and as the field name in the hint, so the two read the same.
QString AllSearchFieldsText()
{
    return LangText(QStringLiteral("strAllSearchFields"), QStringLiteral("All Fields"));
}

// Puts the field name in place of %s: with the built-in English texts, "All Fields" gives "Search
// in All Fields".
QString QuickSearchInText(const QString& fieldName)
{
    return FormatMessageTemplate(LangText(QStringLiteral("strQuickSearchIn"), QStringLiteral("Search in %s")),
                                 {fieldName});
}

} // namespace

// --- The box and the controller --------------------------------------------

void TfmMainBase::CreateQuickSearchBox()
{
    // CreateQuickInstantSearch calls this method too, so a second call must do nothing, or the
    // window would get a second box, a second Ctrl+F action and doubled connections.
    if (beQuickSearch)
        return;
    beQuickSearch = new TQuickSearchEdit(this);
    beQuickSearch->setObjectName(QStringLiteral("beQuickSearch"));
    beQuickSearch->setMinimumWidth(ScaleByDPI(220));
    pmQuickSearchFields = new QMenu(this);
    pmQuickSearchFields->setObjectName(QStringLiteral("pmQuickSearchFields"));

    // The window is the parent of each action and so owns it. The object names let the actions be
    // found by name.
    auto makeAction = [this](const char* name, const char* caption, const char* icon) {
        auto* action = new QAction(QString::fromLatin1(caption), this);
        action->setObjectName(QString::fromLatin1(name));
        action->setIcon(QIcon::fromTheme(QString::fromLatin1(icon)));
        return action;
    };
    acQuickSearchDlg = makeAction("acQuickSearchDlg", "&Quick Search...", "edit-find");
    acQuickSearchDlg->setToolTip(QStringLiteral("Search"));
    acQuickSearchDlg->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    // A shortcut works only for an action that belongs to a widget, so without this line Ctrl+F
    // would do nothing until some menu or bar took the action in.
    addAction(acQuickSearchDlg);
    acQuickSearchFields = makeAction("acQuickSearchFields", "Search Fields", "view-list-details");
    acClearQuickSearch = makeAction("acClearQuickSearch", "Clear Quick Search", "edit-clear");
    // The box starts empty. UpdateQuickSearchGUI shows the button as soon as there is text to
    // clear.
    acClearQuickSearch->setVisible(false);
    acDoQuickSearch = makeAction("acDoQuickSearch", "Search", "edit-find");
    // Buttons in their order: field menu left, clear and search right.
    beQuickSearch->addAction(acQuickSearchFields, QLineEdit::LeadingPosition);
    beQuickSearch->addAction(acClearQuickSearch, QLineEdit::TrailingPosition);
    beQuickSearch->addAction(acDoQuickSearch, QLineEdit::TrailingPosition);

    connect(acQuickSearchDlg, &QAction::triggered, this, [this] { acQuickSearchDlgExecute(); });
    connect(acQuickSearchFields, &QAction::triggered, this, [this] { acQuickSearchFieldsExecute(); });
    connect(acClearQuickSearch, &QAction::triggered, this, [this] { acClearQuickSearchExecute(); });
    connect(acDoQuickSearch, &QAction::triggered, this, [this] { acDoQuickSearchExecute(); });
    // The two key hooks are only the setting without a type-ahead controller:
    // CreateQuickInstantSearch takes them off and FreeQuickInstantSearch puts them back. The mouse
    // and focus hooks stay as they are set here.
    beQuickSearch->OnKeyDown = [this](QKeyEvent* event) { beQuickSearchKeyDown(event); };
    beQuickSearch->OnKeyUp = [this](QKeyEvent* event) { beQuickSearchKeyUp(event); };
    beQuickSearch->OnMouseDown = [this](QMouseEvent* event) { beQuickSearchMouseDown(event); };
    beQuickSearch->OnMouseUp = [this](QMouseEvent* event) { beQuickSearchMouseUp(event); };
    beQuickSearch->OnFocusChanged = [this] { PostUserMessage(this, WM_BARCODEDIRECTMODE, 0, 0); };
    connect(beQuickSearch, &QLineEdit::textChanged, this, [this] { UpdateQuickSearchGUI(); });
    // Qt emits editingFinished on Return as well as when the focus leaves the box, so the message
    // is posted in both cases.
    connect(beQuickSearch, &QLineEdit::editingFinished, this,
            [this] { PostUserMessage(this, WM_QUICKSEARCHVALIDATE, 0, 0); });
    // The tool bar becomes the parent of the box. If there is no bar of this name, the box stays a
    // child of the window outside any layout.
    if (QToolBar* bar = Bar(QStringLiteral("Main")))
        bar->addWidget(beQuickSearch);
}

// Can be called repeatedly: the box and the controller are each built once, and a later call only
// sets the active flag again.
void TfmMainBase::CreateQuickInstantSearch()
{
    CreateQuickSearchBox();
    if (!mQuickInstantSearch) {
        mQuickInstantSearch = std::make_unique<TQuickInstantSearch>(beQuickSearch, this);
        mQuickInstantSearch->SwitchView(TInstantSearchView::CoverCards, kCoverCardHeight, kPopupLabelHeight);
        // The controller now hands the box's keys to the window, after its
        // own Up, Down and Return.
        beQuickSearch->OnKeyDown = nullptr;
        beQuickSearch->OnKeyUp = nullptr;
        // The key handlers must hang either on the box or on the controller, not on both, or one
        // Return would run the search twice.
        mQuickInstantSearch->OnEditorKeyDown = [this](QKeyEvent* event) { beQuickSearchKeyDown(event); };
        mQuickInstantSearch->OnEditorKeyUp = [this](QKeyEvent* event) { beQuickSearchKeyUp(event); };
        mQuickInstantSearch->OnEditorChanged = [this] { UpdateQuickSearchGUI(); };
        mQuickInstantSearch->OnViewRecordSelectedByReturn = [this] { InstantSearchResultSelected(); };
        // With the popup open and an entry chosen, the pick jumps to that entry. Otherwise the
        // typed text is searched, just as Return does in beQuickSearchKeyDown.
        mQuickInstantSearch->OnViewRecordSelected = [this] {
            if (mQuickInstantSearch->PopupVisible() && mQuickInstantSearch->getSelectedResult()) {
                InstantSearchResultSelected();
                return;
            }
            mQuickInstantSearch->HideInstantSearchPopup(true);
            beQuickSearch->selectAll();
            DoQuickSearch(beQuickSearch->text());
        };
    }
    mQuickInstantSearchActive = true;
}

// Undoes CreateQuickInstantSearch but keeps the box, which goes on working as a plain search
// field. The other methods test mQuickInstantSearch before they use it, so they need no change of
// mode.
void TfmMainBase::FreeQuickInstantSearch()
{
    mQuickInstantSearch.reset();
    mQuickInstantSearchActive = false;
    // Without the controller the box hands its keys to the window itself.
    if (beQuickSearch) {
        beQuickSearch->OnKeyDown = [this](QKeyEvent* event) { beQuickSearchKeyDown(event); };
        beQuickSearch->OnKeyUp = [this](QKeyEvent* event) { beQuickSearchKeyUp(event); };
    }
}

// --- The field menu, the hint and the box state -----------------------------

void TfmMainBase::InitQuickSearchFields()
{
    // Builds the menu anew on each call: all fields first, then the quick search fields of the
    // meta info, then the user-defined ones. Labels and user fields depend on mListType, so a menu
    // built for one list type does not fit another.
    LogStep(QStringLiteral("TfmMainBase InitQuickSearchFields"));
    if (!pmQuickSearchFields)
        return;
    for (QAction* action : pmQuickSearchFields->actions()) {
        pmQuickSearchFields->removeAction(action);
        delete action;
    }
    // The radio group of an earlier run is a child of the menu and outlives its actions, so it has
    // to be deleted separately or one more would pile up with each rebuild.
    for (QActionGroup* group : pmQuickSearchFields->findChildren<QActionGroup*>())
        delete group;
    auto* radio = new QActionGroup(pmQuickSearchFields);
    const int chosen = StoredQuickSearchField();
    bool chosenOffered = false;
    // Each entry carries its field ID as data, which miQuickSearchFieldClick reads back. Checking
    // an entry here emits no triggered signal, so building the menu starts no search.
    auto addEntry = [&](const QString& caption, int fieldID) {
        auto* action = new QAction(caption, pmQuickSearchFields);
        action->setCheckable(true);
        action->setData(fieldID);
        action->setChecked(fieldID == chosen);
        chosenOffered = chosenOffered || fieldID == chosen;
        radio->addAction(action);
        pmQuickSearchFields->addAction(action);
        connect(action, &QAction::triggered, this, [this, action] { miQuickSearchFieldClick(action); });
        return action;
    };
    // The ID -1 is the same value StoredQuickSearchField gives for "all fields", so this entry
    // counts as offered when nothing else was chosen.
    QAction* all = addEntry(AllSearchFieldsText(), -1);

    TMetaInfo* meta = Root() ? Root()->MetaInfo() : nullptr;
    if (meta) {
        // The separator waits for the first field that really exists. If none of the listed IDs is
        // found, none is added.
        bool first = true;
        for (const TQuickSearchField& quick : meta->QuickSearchFields()) {
            TDataField* field = meta->FieldList().getField(quick.FieldID);
            if (!field)
                continue;
            if (first)
                pmQuickSearchFields->addSeparator();
            first = false;
            addEntry(TFilterList::GetLabelForField(field, mListType, false), quick.FieldID);
        }
        // User-defined text and pick-list fields of the list shown, by name.
        std::vector<TDataField*> userFields;
        for (int i = 0; i < meta->UserFieldList().Count(); ++i) {
            auto* user = dynamic_cast<TUserDefinedField*>(meta->UserFieldList().getItem(i));
            TDataField* field = user ? user->DataField() : nullptr;
            if (field && field->ListTypes().Contains(mListType) && dynamic_cast<TStringDataField*>(field))
                userFields.push_back(field);
        }
        // Names are compared without regard to case. Fields whose names compare equal keep the
        // order of the user field list.
        std::stable_sort(userFields.begin(), userFields.end(), [](TDataField* a, TDataField* b) {
            return QString::localeAwareCompare(a->ColumnName().toLower(), b->ColumnName().toLower()) < 0;
        });
        for (TDataField* field : userFields)
            addEntry(TFilterList::GetLabelForField(field, mListType, false), field->Id());
    }
    // A stored field that is no longer offered falls back to all fields.
    if (!chosenOffered) {
        // Menu and preference change together. If field 120 is stored but no entry has that ID,
        // "All Fields" is checked and -1 is stored, so the next search does not use 120.
        all->setChecked(true);
        StoreQuickSearchField(-1);
    }
    // Comes last because the fallback above may have changed the stored field that the hint names.
    UpdateQuickSearchNullString();
    LogStep(QStringLiteral("TfmMainBase InitQuickSearchFields - DONE"));
}

// Choosing another field searches the text in the box again at once, while choosing the current
// one only keeps its check mark. Hint and suggestions are brought up to date in both cases.
void TfmMainBase::miQuickSearchFieldClick(QAction* sender)
{
    if (sender && sender->data().toInt() != StoredQuickSearchField()) {
        for (QAction* action : pmQuickSearchFields->actions())
            action->setChecked(false);
        sender->setChecked(true);
        // Must come before DoQuickSearch, which reads the stored field through
        // QuickSearchFieldForList and would otherwise search the old one.
        StoreQuickSearchField(sender->data().toInt());
        DoQuickSearch(beQuickSearch ? beQuickSearch->text() : QString());
    } else if (sender) {
        // The menu's radio group may have unchecked nothing; keep it pressed.
        sender->setChecked(true);
    }
    UpdateQuickSearchNullString();
    if (mQuickInstantSearch)
        mQuickInstantSearch->Activate(QuickSearchSuggestionsEnabled());
}

// Searching all fields always offers suggestions. A single field does so only if the meta info
// lists it, and without a root item the answer for it is no.
bool TfmMainBase::QuickSearchSuggestionsEnabled() const
{
    const int fieldID = StoredQuickSearchField();
    if (fieldID == -1)
        return true;
    TMetaInfo* meta = Root() ? Root()->MetaInfo() : nullptr;
    return meta && meta->ListSuggestionsForQuickSearchField(fieldID);
}

// The chosen field counts for the main list only. Other list types search all fields, whatever is
// stored.
int TfmMainBase::QuickSearchFieldForList() const
{
    return mListType == kListTypeMain ? StoredQuickSearchField() : -1;
}

void TfmMainBase::UpdateQuickSearchNullString()
{
    // Besides the hint, this sets the card view of the popup and the widths of its count and title
    // columns. It therefore has to run after each change of the stored field.
    LogStep(QStringLiteral("TfmMainBase UpdateQuickSearchNullString - Start"));
    QString hint = QuickSearchInText(AllSearchFieldsText());
    TMetaInfo* meta = Root() ? Root()->MetaInfo() : nullptr;
    const int chosen = StoredQuickSearchField();
    // Two IDs are kept apart from here on: chosen is what the user picked, fieldID is what the
    // popup works with. A choice of -1 becomes the root's field for any search, and stays -1 only
    // when there is no root.
    const int fieldID = chosen >= 0 || !Root() ? chosen : Root()->GetQuickSearchAnyFieldID();
    TDataField* field = meta ? meta->FieldList().getField(fieldID) : nullptr;
    if (mQuickInstantSearch) {
        if (meta && meta->IsOneLineCardQuickSearchField(fieldID))
            mQuickInstantSearch->SwitchView(TInstantSearchView::SingleLine, kSingleLineCardHeight, kPopupLabelHeight);
        else
            mQuickInstantSearch->SwitchView(TInstantSearchView::CoverCards, kCoverCardHeight, kPopupLabelHeight);
    }
    // The count column of pick-list cards takes room from the title.
    mQuickSearchCountWidth = dynamic_cast<TLookupDataField*>(field) ? ScaleByDPI(30) : 0;
    // If ScaleByDPI leaves the numbers unchanged, a pick-list field gives a count width of 30 and
    // a title width of 250 - 22 = 228. Any other field gives 0 and 250.
    mQuickSearchTitleWidth = kDesignTitleWidth - (mQuickSearchCountWidth > 0 ? ScaleByDPI(22) : 0);
    // The hint goes by chosen, not by fieldID, so that "all fields" is not shown under the name of
    // the field that stands in for it.
    TDataField* chosenField = meta && chosen >= 0 ? meta->FieldList().getField(chosen) : nullptr;
    if (chosenField && mListType == kListTypeMain) {
        hint = QuickSearchInText(TFilterList::GetLabelForField(chosenField, mListType, false));
        LogStep(QStringLiteral("TfmMainBase UpdateQuickSearchNullString - set NullString: %1").arg(hint));
    }
    if (beQuickSearch)
        beQuickSearch->setPlaceholderText(hint);
    LogStep(QStringLiteral("TfmMainBase UpdateQuickSearchNullString - DONE"));
}

// Runs on each text change and after keys and clicks in the box, so it only switches buttons and
// suggestions and starts no search.
void TfmMainBase::UpdateQuickSearchGUI()
{
    LogStep(QStringLiteral("TfmMainBase UpdateQuickSearchGUI - Start"));
    if (beQuickSearch) {
        acClearQuickSearch->setVisible(!beQuickSearch->text().isEmpty());
        // Outside the main list the stored field is ignored, see QuickSearchFieldForList, so the
        // field menu is hidden there.
        acQuickSearchFields->setVisible(mListType == kListTypeMain);
    }
    if (mQuickInstantSearch)
        mQuickInstantSearch->Activate(mListType == kListTypeMain && QuickSearchSuggestionsEnabled());
    LogStep(QStringLiteral("TfmMainBase UpdateQuickSearchGUI - DONE"));
}

// --- The search --------------------------------------------------------------

void TfmMainBase::ApplyQuickSearchFilter(const QString& text, int fieldID)
{
    // Only sets the filter. The lists show it after RebuildForQuickSearch, which both callers run
    // next.
    TFilterManager* filters = FilterManager();
    if (!filters)
        return;
    // The quick search takes the place of the active main filter, so the two do not narrow the
    // list together.
    filters->SetActiveMainFilter(nullptr);
    filters->SetQuickSearch(mTreeType, text, fieldID);
    mActiveFilterEnabled = true;
    BuildFilterMenu();
}

// Takes away the filter and the text but, unlike DoQuickSearch, does not rebuild the views.
void TfmMainBase::ClearQuickSearch()
{
    LogStep(QStringLiteral("TfmMainBase ClearQuickSearch"));
    if (TFilterManager* filters = FilterManager())
        filters->ClearQuickSearch();
    if (beQuickSearch)
        beQuickSearch->clear();
    // Clearing a box that is already empty emits no textChanged, so the update is called here as
    // well.
    UpdateQuickSearchGUI();
    LogStep(QStringLiteral("TfmMainBase ClearQuickSearch - DONE"));
}

// Saving, locking and restoring the view state is left to the caller.
void TfmMainBase::RebuildForQuickSearch()
{
    LogStep(QStringLiteral("DoQuickSearch - InitFolderTree"));
    LogStep(QStringLiteral("DoQuickSearch - InitListTree"));
    InitTree();
    LogStep(QStringLiteral("DoQuickSearch - UpdateListViewColumns"));
    RefreshCollectionTree();
    RefreshListTree();
}

// Runs the search for the given text from start to end. An empty text drops the quick search and
// the active main filter and so shows the list without either. The text in the box is not touched.
void TfmMainBase::DoQuickSearch(const QString& text)
{
    LogStep(QStringLiteral("DoQuickSearch - start"));
    if (TFilterManager* filters = FilterManager()) {
        filters->ClearQuickSearch();
        filters->SetActiveMainFilter(nullptr);
    }
    if (!text.isEmpty())
        ApplyQuickSearchFilter(text, QuickSearchFieldForList());
    // The views keep the current item and the rest of their state.
    SaveState();
    // The order matters: the state is saved before the trees are rebuilt, events are ignored only
    // during the rebuild, and the lock is released before RestoreState runs.
    LockState();
    mIgnoreEvents = true;
    RebuildForQuickSearch();
    mIgnoreEvents = false;
    LogStep(QStringLiteral("DoQuickSearch - RestoreState"));
    UnlockState();
    RestoreState(nullptr, true, true);
    LogStep(QStringLiteral("DoQuickSearch - UpdateInterface"));
    UpdateInterface();
    LogStep(QStringLiteral("DoQuickSearch - end"));
    RefreshAlphabetBar();
}

// --- Commands and box events ---------------------------------------------------

void TfmMainBase::acDoQuickSearchExecute()
{
    DoQuickSearch(beQuickSearch ? beQuickSearch->text() : QString());
}

// Empties the box and also searches for nothing, because clearing the text alone would leave the
// filtered list on screen.
void TfmMainBase::acClearQuickSearchExecute()
{
    if (beQuickSearch)
        beQuickSearch->clear();
    DoQuickSearch(QString());
    UpdateQuickSearchGUI();
    UpdateInterface();
}

void TfmMainBase::acQuickSearchDlgExecute()
{
    if (!beQuickSearch)
        return;
    // No search runs here, so the list stays as it is until the next one is started.
    beQuickSearch->clear();
    UpdateQuickSearchGUI();
    if (beQuickSearch->isVisible() && beQuickSearch->isEnabled())
        beQuickSearch->setFocus(Qt::ShortcutFocusReason);
}

void TfmMainBase::acQuickSearchFieldsExecute()
{
    if (mQuickInstantSearch)
        mQuickInstantSearch->HideInstantSearchPopup(false);
    // The popup call returns at once. The choice arrives later through miQuickSearchFieldClick.
    if (pmQuickSearchFields)
        pmQuickSearchFields->popup(QCursor::pos());
}

// Covers Return and the Enter key of the number pad. The text is selected so that the next typing
// replaces it.
void TfmMainBase::beQuickSearchKeyDown(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        beQuickSearch->selectAll();
        DoQuickSearch(beQuickSearch->text());
        return;
    }
    UpdateQuickSearchGUI();
}

void TfmMainBase::beQuickSearchKeyUp(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        ClearQuickSearch();
        return;
    }
    UpdateQuickSearchGUI();
}

void TfmMainBase::beQuickSearchMouseDown(QMouseEvent* event)
{
    // Clicks on the buttons at either end are theirs.
    const int x = qRound(event->position().x());
    // With unscaled numbers and a box 220 wide, clicks at x from 43 to 198 go to the controller.
    if (mQuickInstantSearch && x > ScaleByDPI(42) && x < beQuickSearch->width() - ScaleByDPI(21))
        mQuickInstantSearch->OnTextEditorMouseDown(event);
}

void TfmMainBase::beQuickSearchMouseUp(QMouseEvent* /*event*/)
{
    UpdateQuickSearchGUI();
}

void TfmMainBase::QuickSearchValidate()
{
    // The hint shows again in an emptied box.
    if (beQuickSearch && !mClosing && beQuickSearch->text().isEmpty())
        beQuickSearch->clear();
}

// --- The pick in the type-ahead popup -------------------------------------------

void TfmMainBase::InstantSearchResultSelected()
{
    // Shows what was picked in the popup, which is either a comic or a value of a pick-list field.
    // A comic is made the current item. For a value, the first comic using it is looked up, then
    // the value's folder is opened if the folders are grouped by that field first, or else the
    // list is filtered by the value's name.
    if (!mQuickInstantSearch || !Root())
        return;
    // ShowNormalCursor at the end is the counterpart. An early return added in between would leave
    // the busy cursor on.
    ShowBusyCursor();
    SaveState();
    // Fetched before the box is cleared, because clearing it reaches the controller through
    // UpdateQuickSearchGUI.
    TDataObject* result = mQuickInstantSearch->getSelectedResult();
    // An entry of another collection tab makes that tab the chosen one.
    if (auto* resultItem = dynamic_cast<TDataItem*>(result); resultItem && !dynamic_cast<TLookupItem*>(result))
        if (TCollectionObject* collection = resultItem->Collection())
            mSelectedCollectionId = TCollectionObject::SafeID(collection);
    ClearQuickSearch();
    // Rebuilds the views without quick search and main filter, so that the lookup below does not
    // go through a list narrowed by the previous search.
    DoQuickSearch(QString());

    TFieldListManager* presets = FieldListManager();
    TDataFieldRefList* folderFields = presets ? presets->GetActiveGroupFields(kListTypeMain) : nullptr;
    const int chosen = StoredQuickSearchField();
    const int fieldID = chosen == -1 ? Root()->GetQuickSearchAnyFieldID() : chosen;
    TDataField* field = Root()->MetaInfo() ? Root()->MetaInfo()->FieldList().getField(fieldID) : nullptr;

    auto* value = dynamic_cast<TLookupItem*>(result);
    TDataItem* item = nullptr;
    // Needed only when a value was picked. If the field is not known, no comic matches and item
    // stays null.
    auto usesValue = [&](TDataItem* candidate) {
        return candidate && field && candidate->LookupItemUsed(field, value, false, false);
    };
    if (value) {
        // The first comic in the list's order that carries the value.
        if (const TDataRefList* shown = MainListItems())
            for (int i = 0; i < shown->Count() && !item; ++i)
                if (usesValue(shown->getItem(i)))
                    item = shown->getItem(i);
        // Reached with work to do only if the shown list held no match, since the loop stops as
        // soon as item is set. It then goes through all items of the root.
        for (int i = 0; i < Root()->ItemList()->Count() && !item; ++i)
            if (usesValue(Root()->ItemList()->getItem(i)))
                item = Root()->ItemList()->getItem(i);
    } else {
        item = dynamic_cast<TDataItem*>(result);
    }
    ClearQuickSearch();

    // When the first folder level is the value's own field, its folder already gathers the comics,
    // so no filter is set. A field on a deeper folder level does not count.
    const bool firstFolderField = value && fieldID >= 0 && folderFields && folderFields->Count() > 0 &&
                                  folderFields->getItem(0)->Field() == field;
    if (firstFolderField) {
        RebuildForQuickSearch();
        // If the folders hold none for this value, the comic found above is made current instead.
        if (!SelectFolderOfValue(value->Id()))
            RestoreState(item, true, false);
    } else {
        if (value && item) {
            // Filters by the value's display name in the field used for the lookup, not by what
            // the user had typed.
            ApplyQuickSearchFilter(value->DisplayName(), fieldID);
            RebuildForQuickSearch();
            if (const TDataRefList* shown = MainListItems(); shown && shown->IndexOf(item) >= 0) {
                SelectFolderOfValue(value->Id());
                // Saves the state again now that the folder is chosen, so that RestoreState below
                // does not go back to the one from before.
                SaveState();
            }
        }
        // Also the whole path for a comic picked directly. For a value that no comic uses, item is
        // null here.
        RestoreState(item, true, false);
    }
    mQuickInstantSearch->HideInstantSearchPopup(false);
    // The controller is reset last, after the picked result has been used.
    mQuickInstantSearch->Reset();
    // Moves the focus from the box to the current view, so that the next keys act on the list.
    if (QWidget* control = ViewControl(mCurrentView); control && control->isVisible() && control->isEnabled())
        control->setFocus(Qt::OtherFocusReason);
    ShowNormalCursor();
}
