// The base of the pick-list windows.
#include "ui/edit/fPickItemSelectionBase.h"

#include "global/dGlobalBase.h"
#include "model/cDataFields.h"
#include "model/cFieldRefs.h"
#include "model/cLookupListEdit.h"
#include "model/cLookupLists.h"
#include "model/cLookupRefLists.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"
#include "platform/registry/Registry.h"
#include "services/DpiUtils.h"
#include "services/Logger.h"
#include "services/MessageDialogs.h"
#include "services/TextUtils.h"
#include "services/cVellorPrefs.h"
#include "services/fProcess.h"
#include "ui/common/cFormPlacement.h"
#include "ui/edit/fLookupItemBase.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <QCollatorSortKey>
#include <algorithm>
#include <typeinfo>
#include <unordered_set>

namespace {

// A removal or merge over more items than this shows a progress window.
constexpr int kProgressThreshold = 2000;

// Empty when no preferences are loaded. LoadSettings and SaveSettings test for that and then leave
// the window's placement alone.
QString PlacementKey()
{
    return Prefs ? Prefs->RegistryRoot() : QString();
}

void LogStep(const char* text)
{
    LogMessage(QString::fromUtf8(text), false, 99, CurrentLogLevel());
}

// The form's own texts (English built in).
QString FormText(const QString& key, const QString& english)
{
    return LangText(key, english);
}

// Keeps the busy cursor for a scope.
class TBusyCursor {
public:
    // Qt keeps override cursors on a stack, so scopes may nest. RegenerateNamesOfSelection holds
    // one while SortFilteredList takes a second, and the wait cursor stays until the outer scope
    // ends.
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor twice for a single set, which would take away the cursor of
    // an enclosing scope.
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

bool IsFloatField(TDataField* field)
{
    return dynamic_cast<TFloatDataField*>(field) != nullptr;
}

// An enumerated field may also pass the integer cast, so it is ruled out here. Otherwise the
// delegate would give it the digits-only editor.
bool IsIntegerField(TDataField* field)
{
    return dynamic_cast<TIntegerDataField*>(field) != nullptr && !dynamic_cast<TEnumeratedDataField*>(field);
}

// Runs a clean-up over the collection, with a progress window when it is long.
void RunWithProgress(QWidget* owner, int steps, const QString& caption,
                     const std::function<void(const TLookupEditProgress&)>& work)
{
    // Below the threshold the work gets an empty progress function, so whatever is passed as work
    // must accept a callback that cannot be called.
    if (steps < kProgressThreshold) {
        work({});
        return;
    }
    TProcess process(owner);
    process.HideCancelButton();
    process.SetCaption(caption);
    process.SetMessage(caption);
    process.SetMaxValue(steps);
    TProcessRun run(process);
    // The total passed by the work is ignored because the maximum was already set from steps. The
    // lambda refers to the local window, so the work must not keep it after returning.
    work([&process](int done, int) { process.UpdateProgressBar(done); });
}

} // namespace

// Strips the sign and the currency symbol, then puts the sign back in front. With symbol "$" and a
// float field, "-$ 12.50" becomes sign "-" and value "12.50", then "-12.50", and comes out as
// "-12.5". For other fields the joined text is returned without a number check.
QString ValidateCurrencyText(const QString& text, const QString& currencySymbol, bool floatField)
{
    QString value = text.trimmed();
    QString sign;
    if (value.startsWith(QLatin1Char('-'))) {
        sign = QStringLiteral("-");
        value = value.mid(1).trimmed();
    }
    // Only a leading currency symbol goes; a minus sign or a digit never does.
    if (!currencySymbol.isEmpty() && value.startsWith(currencySymbol))
        value = value.mid(currencySymbol.size()).trimmed();
    else if (value.size() >= 2 && value.at(0).category() == QChar::Symbol_Currency)
        value = value.mid(1).trimmed();
    // Handles a minus that stood behind the symbol: "$-5" has lost its "$" by now and still starts
    // with "-". If a sign was already taken, a second minus stays in the text, so "--5" does not
    // parse as a number.
    if (value.startsWith(QLatin1Char('-')) && sign.isEmpty()) {
        sign = QStringLiteral("-");
        value = value.mid(1).trimmed();
    }
    value = sign + value;
    if (!floatField)
        return value;
    bool ok = false;
    // The point-decimal form is tried first, so "12.5" means the same under any user locale. The
    // user's own notation, such as a decimal comma, gets its turn when that fails.
    double number = QLocale::c().toDouble(value, &ok);
    if (!ok)
        number = QLocale().toDouble(value, &ok);
    // Zero and unreadable text both come back empty, and CommitCellText stores an empty text as an
    // empty value.
    if (!ok || number == 0.0)
        return QString();
    // Up to 15 significant digits with a decimal point, whatever the user's locale. Trailing zeros
    // go, so "12.50" is stored as "12.5".
    return QString::number(number, 'g', 15);
}

// ----- TPickListModel -----

TPickListModel::TPickListModel(TfmPickItemSelectionBase& form) : QAbstractItemModel(&form), mForm(form) {}

QModelIndex TPickListModel::index(int row, int column, const QModelIndex& parent) const
{
    // The list is flat. A valid parent or a position outside the current rows and columns gives an
    // invalid index, which keeps stale positions away from the form.
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex TPickListModel::parent(const QModelIndex&) const
{
    // Every row is top level, matching the zero counts that rowCount and columnCount return below
    // a valid parent.
    return {};
}

int TPickListModel::rowCount(const QModelIndex& parent) const
{
    // The count is read live from the form's filtered list and nothing is cached here. After that
    // list changes, the view must be told through Reset before it uses row numbers again.
    return parent.isValid() ? 0 : mForm.FilteredCount();
}

int TPickListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(mForm.Columns().size());
}

QVariant TPickListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    return mForm.CellData(index.row(), index.column(), role);
}

// The change signal goes out only if the form accepts the value. The base form's SetCellData
// refuses, and the delegate stores its edits through CommitCellText instead of through here.
bool TPickListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || !mForm.SetCellData(index.row(), index.column(), value, role))
        return false;
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags TPickListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return mForm.CellFlags(index.row(), index.column());
}

QVariant TPickListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    return mForm.HeaderData(section, role);
}

// The rows live in the form, so nothing is moved here; the pair of calls makes the view read
// everything anew. A reset also drops the view's selection and current row, which is why callers
// keep ids with SaveSelection and bring them back with RestoreSelection.
void TPickListModel::Reset()
{
    beginResetModel();
    endResetModel();
}

// Announces changed contents without a reset, so the view keeps its selection and current row. It
// suits changes of text, not changes in the number of rows or columns.
void TPickListModel::Repaint()
{
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    // With no columns the last section would be -1; the lower bound of 0 keeps the range from
    // running backwards.
    emit headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1));
}

// ----- TPickListDelegate -----

TPickListDelegate::TPickListDelegate(TfmPickItemSelectionBase& form) : QStyledItemDelegate(&form), mForm(form) {}

// Chooses the editor by the column's field, testing lookup, date, memo and integer in that order
// and leaving the rest to Qt's default. setEditorData and setModelData recognise the editor by its
// widget class, so a new kind of editor needs a branch in both of them.
QWidget* TPickListDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const
{
    const auto& columns = mForm.Columns();
    if (index.column() < 0 || index.column() >= int(columns.size()))
        return nullptr;
    TDataField* field = columns[std::size_t(index.column())].field;
    if (field && field->IsLookupKind()) {
        auto* combo = new QComboBox(parent);
        // Editable, so a name that is not in the list yet can be typed. setModelData reads the
        // text, not the chosen entry.
        combo->setEditable(true);
        TRootItem* root = CurrentRoot();
        if (TLookupList* list = root ? root->LookupListFromField(field) : nullptr) {
            const bool personField = dynamic_cast<TPersonLookupDataField*>(field) != nullptr;
            // Sort names are offered in one case: a person field with the preference for sort
            // names switched on. Other lookup fields, and a window without preferences, get
            // display names.
            const bool displayNames = !personField || !Prefs || !Prefs->ShowPersonLookupSortNames();
            TLookupListEntries entries;
            list->ListAll(entries, displayNames, 1);
            // The blank first entry lets the user clear the cell, because CommitCellText takes an
            // empty text as an empty value.
            combo->addItem(QString());
            for (const TLookupListEntry& entry : entries)
                combo->addItem(entry.text);
        }
        return combo;
    }
    if (field && field->IsDateKind()) {
        auto* edit = new QDateEdit(parent);
        edit->setCalendarPopup(true);
        return edit;
    }
    // The cast of a null field gives null, so a column without a field passes through this test
    // and the integer test to the default editor.
    if (dynamic_cast<TMemoDataField*>(field))
        return new QPlainTextEdit(parent);
    if (IsIntegerField(field)) {
        auto* edit = new QLineEdit(parent);
        // An empty text is an empty value, never an error.
        edit->setValidator(new QIntValidator(-2147483647, 2147483647, edit));
        return edit;
    }
    // CellData hands out text for the edit role, so Qt's default editor here is a line edit, which
    // the QLineEdit branches below also serve.
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void TPickListDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        combo->setCurrentText(text);
        return;
    }
    if (auto* date = qobject_cast<QDateEdit*>(editor)) {
        // The locale's short format comes first because setModelData writes dates that way; ISO
        // text is the second attempt.
        QDate value = QLocale().toDate(text, QLocale::ShortFormat);
        if (!value.isValid())
            value = QDate::fromString(text, Qt::ISODate);
        // A bare year opens on its first day, so "1987" becomes 1 January 1987. Other text that is
        // no date, including an empty cell, opens the calendar at today.
        if (!value.isValid())
            value = text.size() == 4 && text.toInt() > 0 ? QDate(text.toInt(), 1, 1) : QDate::currentDate();
        date->setDate(value);
        return;
    }
    if (auto* memo = qobject_cast<QPlainTextEdit*>(editor)) {
        memo->setPlainText(text);
        return;
    }
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        line->setText(text);
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

// Turns the editor's content into text and gives it to the form, bypassing the model's setData. An
// editor of an unlisted class would leave the text empty, and that would clear the value.
void TPickListDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const
{
    QString text;
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        text = combo->currentText();
    else if (auto* date = qobject_cast<QDateEdit*>(editor))
        text = QLocale().toString(date->date(), QLocale::ShortFormat);
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(editor))
        text = memo->toPlainText();
    else if (auto* line = qobject_cast<QLineEdit*>(editor))
        text = line->text();
    mForm.CommitCellText(index.row(), index.column(), text);
}

// ----- TfmPickItemSelectionBase -----

TfmPickItemSelectionBase::TfmPickItemSelectionBase(QWidget* owner)
    : QDialog(owner),
      mFilteredItems(std::make_unique<TDataRefList>(nullptr, nullptr)),
      mUpdateList(std::make_unique<TDataRefList>(nullptr, nullptr)),
      mSortedAll(std::make_unique<TDataRefList>(nullptr, nullptr))
{
    setObjectName(QStringLiteral("fmPickItemSelectionBase"));
    setWindowTitle(FormText(QStringLiteral("strManageLookupLists"), QStringLiteral("Manage Lookup Lists")));
    setMinimumSize(800, 325);
    // Only the widgets are built here. Settings, list and columns wait for FormShow, after
    // OpenForm has set mListInfo and the preselected id.
    CreateControls();
}

TfmPickItemSelectionBase::~TfmPickItemSelectionBase()
{
    // The list must stop reading the rows before the window's parts go.
    hide();
    // The tree and the model are Qt children, deleted by the base class after members such as
    // mFilteredItems are gone. Detaching the model first means no late repaint asks for rows from
    // a destroyed list.
    tlItemList->setModel(nullptr);
}

// The factory that OpenForm uses when the caller names no form class.
std::unique_ptr<TfmPickItemSelectionBase> TfmPickItemSelectionBase::CreateInstance(QWidget* owner)
{
    return std::make_unique<TfmPickItemSelectionBase>(owner);
}

// Creates the window, runs it modally and reports whether something was changed in it. A null
// listInfo is allowed: LoadSettings then takes the list used last, or the first one.
bool TfmPickItemSelectionBase::OpenForm(TPickListFormClass formClass, QWidget* owner, TLookupListInfo* listInfo,
                                        int preselectedID)
{
    std::unique_ptr<TfmPickItemSelectionBase> form = (formClass ? formClass : &CreateInstance)(owner);
    form->mListInfo = listInfo;
    form->mModified = false;
    // These fields must be set before exec, since the first show inside it runs FormShow, which
    // reads them. The -1 stands for no preselection, and FormShow skips ids below 1.
    form->mPreSelectedIDs = {preselectedID >= 1 ? preselectedID : -1};
    form->exec();
    return form->mModified;
}

// Builds the widgets, actions and connections once. The widgets, actions and timers are children
// of the window or of its panels, so Qt deletes them with it.
void TfmPickItemSelectionBase::CreateControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pnTop = new QWidget(this);
    auto* top = new QHBoxLayout(pnTop);
    pnCurrentList = new QWidget(pnTop);
    pnCurrentList->setObjectName(QStringLiteral("pnCurrentList"));
    auto* current = new QHBoxLayout(pnCurrentList);
    current->setContentsMargins(0, 0, 0, 0);
    laCurrentList = new QLabel(pnCurrentList);
    QFont bold = laCurrentList->font();
    bold.setBold(true);
    laCurrentList->setFont(bold);
    current->addWidget(laCurrentList, 1);
    beQuickSearch = new QLineEdit(pnCurrentList);
    beQuickSearch->setObjectName(QStringLiteral("beQuickSearch"));
    beQuickSearch->setClearButtonEnabled(false);
    btDoQuickSearch = new QToolButton(pnCurrentList);
    btClearQuickSearch = new QToolButton(pnCurrentList);
    current->addWidget(btDoQuickSearch);
    current->addWidget(beQuickSearch);
    current->addWidget(btClearQuickSearch);
    top->addWidget(pnCurrentList, 1);
    layout->addWidget(pnTop);

    tlItemList = new QTreeView(this);
    tlItemList->setObjectName(QStringLiteral("tlItemList"));
    tlItemList->setRootIsDecorated(false);
    // Lets the view take the height of one row for the rest instead of measuring each of them,
    // which matters for long lists. It holds only while no row is taller than the others.
    tlItemList->setUniformRowHeights(true);
    tlItemList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tlItemList->setSelectionBehavior(QAbstractItemView::SelectRows);
    tlItemList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The view must not sort by itself. Header clicks go to HeaderClicked, which reorders the
    // form's own lists, and the model then shows them in that order.
    tlItemList->setSortingEnabled(false);
    tlItemList->setTextElideMode(Qt::ElideRight);
    tlItemList->header()->setSectionsMovable(false);
    tlItemList->header()->setSectionsClickable(true);
    mModel = new TPickListModel(*this);
    // The selection model comes into being with this call, so the connection to currentRowChanged
    // further down has to stay behind it.
    tlItemList->setModel(mModel);
    tlItemList->setItemDelegate(new TPickListDelegate(*this));
    // The form sees the keys of the list and of the search box before the widgets do; eventFilter
    // tells the two apart by the watched object.
    tlItemList->installEventFilter(this);
    beQuickSearch->installEventFilter(this);
    layout->addWidget(tlItemList, 1);

    // Makes an action owned by the window. Adding it to the window is what makes its shortcut
    // work, and the context limits that shortcut to the window and its child widgets.
    const auto action = [this](const QString& name, const QString& text, const QKeySequence& key = {}) {
        auto* made = new QAction(text, this);
        made->setObjectName(name);
        if (!key.isEmpty()) {
            made->setShortcut(key);
            made->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        addAction(made);
        return made;
    };
    acAdd = action(QStringLiteral("acAdd"), QStringLiteral("Add Item"), QKeySequence(Qt::Key_Insert));
    acEdit = action(QStringLiteral("acEdit"), QStringLiteral("Edit Item"));
    acRemove = action(QStringLiteral("acRemove"), QStringLiteral("Remove Selected Items"));
    acSelectUnused = action(QStringLiteral("acSelectUnused"), QStringLiteral("Select Unused"));
    acRefresh = action(QStringLiteral("acRefresh"), QStringLiteral("&Refresh"), QKeySequence(Qt::Key_F5));
    acDoQuickSearch = action(QStringLiteral("acDoQuickSearch"), QStringLiteral("Do Quick Search"));
    acClearQuickSearch = action(QStringLiteral("acClearQuickSearch"), QStringLiteral("Clear Quick Search"));
    acToggleEditMode = action(QStringLiteral("acToggleEditMode"), QStringLiteral("Edit in List"));
    // The check mark is the edit mode itself: InEditMode reads it and no other flag exists. Qt
    // flips it before triggered is sent, so acToggleEditModeExecute already sees the new state.
    acToggleEditMode->setCheckable(true);
    acHelp = action(QStringLiteral("acHelp"), QStringLiteral("Help"), QKeySequence(Qt::Key_F1));
    connect(acHelp, &QAction::triggered, this, [] {
        if (dmGlobal)
            dmGlobal->ShowHelpTopic(QStringLiteral("Lookup_Lists_reference"), QString());
    });
    btDoQuickSearch->setDefaultAction(acDoQuickSearch);
    btClearQuickSearch->setDefaultAction(acClearQuickSearch);
    acClearQuickSearch->setVisible(false);

    connect(acAdd, &QAction::triggered, this, [this] { acAddExecute(); });
    connect(acEdit, &QAction::triggered, this, [this] { acEditExecute(); });
    connect(acRemove, &QAction::triggered, this, [this] { acRemoveExecute(); });
    connect(acSelectUnused, &QAction::triggered, this, [this] { acSelectUnusedExecute(); });
    connect(acRefresh, &QAction::triggered, this, [this] { acRefreshExecute(); });
    connect(acToggleEditMode, &QAction::triggered, this, [this] { acToggleEditModeExecute(); });
    // An explicit search goes through the whole list, not just the rows still shown, so items that
    // match since the last filtering come back.
    connect(acDoQuickSearch, &QAction::triggered, this, [this] {
        SaveSelection();
        ApplyQuickSearch(beQuickSearch->text(), true);
        RefillAndRestoreSelection(nullptr);
    });
    // Clearing the box sends textChanged with an empty text, and QuickSearchTextChanged then shows
    // the full list again.
    connect(acClearQuickSearch, &QAction::triggered, this, [this] { beQuickSearch->clear(); });
    connect(beQuickSearch, &QLineEdit::textChanged, this, [this](const QString& text) { QuickSearchTextChanged(text); });
    connect(tlItemList->header(), &QHeaderView::sectionClicked, this, [this](int column) { HeaderClicked(column); });
    // In edit mode a double click opens the cell editor, so the item's own window must not open as
    // well.
    connect(tlItemList, &QTreeView::doubleClicked, this, [this] {
        if (!InEditMode())
            RowActivated();
    });
    // A refill moves the current row while the list is half prepared; mIgnoreEvents keeps those
    // moves from updating the window.
    connect(tlItemList->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!mIgnoreEvents)
            UpdateInterface();
    });

    // Each key pressed in the list restarts this single shot, so the typed search text is
    // forgotten one second after the last key.
    tiIncrementalSearch = new QTimer(this);
    tiIncrementalSearch->setInterval(1000);
    tiIncrementalSearch->setSingleShot(true);
    connect(tiIncrementalSearch, &QTimer::timeout, this, [this] { IncrementalSearchTimeout(); });
    tiEditIncSearch = new QTimer(this);
    tiEditIncSearch->setInterval(1000);
    tiEditIncSearch->setSingleShot(true);
    connect(tiEditIncSearch, &QTimer::timeout, this, [this] { SetIncrementalSearchText(QString()); });

    setTabOrder(beQuickSearch, tlItemList);
}

// --- The virtual steps ---

QString TfmPickItemSelectionBase::GetDefaultNewItemName()
{
    // acAddExecute gives this to a new item as its display name; the base window starts with a
    // blank one.
    return QString();
}

// Makes the view read mFilteredItems again, prepares each row and puts the focus on the first. The
// former selection is lost, so callers save it beforehand and restore it afterwards.
void TfmPickItemSelectionBase::FillItemList()
{
    // A plain flag, not a counter. It is off when this method returns, even if a caller had
    // switched it on.
    mIgnoreEvents = true;
    mModel->Reset();
    for (int row = 0; row < FilteredCount(); ++row)
        InitItemNode(row, FilteredItem(row));
    if (FilteredCount() > 0)
        FocusRow(0, false);
    mIgnoreEvents = false;
}

// A hook that FillItemList calls once per row after the reset. The base window has nothing to
// prepare.
void TfmPickItemSelectionBase::InitItemNode(int, TLookupItem*) {}

void TfmPickItemSelectionBase::CreateColumns()
{
    // The columns must exist before their widths are loaded, because LoadColumnWidths goes through
    // mColumns and resets the model so that the header gets its sections.
    BuildColumnsFromFieldList();
    LoadColumnWidths();
}

void TfmPickItemSelectionBase::BuildColumnsFromFieldList()
{
    // Entries without a column or a field are skipped, so a position in mColumns can differ from
    // the one in mFieldList. Header sections and model columns count by mColumns.
    mColumns.clear();
    if (mFieldList)
        for (int i = 0; i < mFieldList->Count(); ++i) {
            TColumnField* column = mFieldList->getItem(i);
            if (!column || !column->Field())
                continue;
            mColumns.push_back({column->Field()->RawID(), column->Field(), column->Field()->name(),
                                column->GetColumnWidth()});
        }
}

// Takes the columns from the lookup field that comes first among the list's fields, copying field
// and width into the window's own list. If the list, the root or that field is missing, fieldList
// stays empty and the window has no columns.
void TfmPickItemSelectionBase::InitFieldList(TColumnFieldRefList& fieldList)
{
    fieldList.ClearAndFree();
    TRootItem* root = CurrentRoot();
    if (!mListInfo || mListInfo->Fields().empty() || !root || !root->MetaInfo())
        return;
    auto* first = dynamic_cast<TLookupDataField*>(root->MetaInfo()->FieldList().getField(mListInfo->Fields().front()));
    if (!first)
        return;
    TColumnFieldRefList& source = first->getFieldList();
    for (int i = 0; i < source.Count(); ++i)
        if (TColumnField* column = source.getItem(i))
            fieldList.AddColumn(column->Field(), column->GetColumnWidth());
}

void TfmPickItemSelectionBase::UpdateInterface()
{
    // Depends on rows being shown, not on a selection; acRemoveExecute itself returns when nothing
    // is selected.
    acRemove->setEnabled(FilteredCount() > 0);
    if (mLookupList)
        ShowItemCount(FilteredCount());
    laCurrentList->setText(QStringLiteral("  ")
                           + FormatMessageTemplate(FormText(QStringLiteral("IDS_2"), QStringLiteral(" List: ")),
                                                   {ListCaptionName()}));
    // The clear action and its button appear only while there is text to clear.
    // QuickSearchTextChanged sets the same two at once while typing.
    const bool searching = !beQuickSearch->text().isEmpty();
    acClearQuickSearch->setVisible(searching);
    btClearQuickSearch->setVisible(searching);
}

bool TfmPickItemSelectionBase::GetAutoResort()
{
    // With false, edited or renamed items keep their place until the next sort or refresh. A
    // window that returns true has acEditExecute and RegenerateNamesOfSelection sort the rows
    // afterwards.
    return false;
}

bool TfmPickItemSelectionBase::CanRemoveItems()
{
    // Asked by acRemoveExecute before anything else, so a window that returns false blocks the
    // Delete key as well as the action.
    return true;
}

bool TfmPickItemSelectionBase::CanEditItems()
{
    // Asked by acEditExecute, which also serves Enter and the double click.
    return true;
}

// Sorts the given list in place by mSortField and mSortOrder. Without a sort field the list keeps
// the order it has.
void TfmPickItemSelectionBase::SortValues(TDataRefList& list)
{
    if (!mSortField)
        return;
    // The exact type is compared, so classes derived from the string field take the general way
    // with their own comparison. The cast to TStringDataField below relies on this test.
    if (typeid(*mSortField) != typeid(TStringDataField)) {
        list.RefreshCacheFields(mSortField);
        list.SortOnField(mSortField, mSortOrder);
        return;
    }
    // A text column (the names): each value's collation key once, instead
    // of building both texts again in every comparison of the sort. The
    // keys order exactly as the field's own comparison does.
    TDataField* textOf = static_cast<TStringDataField*>(mSortField)->SortField();
    struct TKeyed {
        QCollatorSortKey key;
        TDataItem* item;
    };
    std::vector<TKeyed> keyed;
    keyed.reserve(std::size_t(list.Count()));
    for (TDataItem* item : list) {
        QString text = textOf ? item->getValueAsString(textOf, true) : QString();
        // An item without a text in the sort field is ordered by the column's own text, so it
        // lands among the others instead of gathering with the empty ones.
        if (text.isEmpty())
            text = item->getValueAsString(mSortField, true);
        keyed.push_back({TextLocaleSortKey(text), item});
    }
    const int order = mSortOrder;
    // Descending order swaps the comparison instead of reversing the result. Items with equal keys
    // therefore keep their relative order in both directions: equal names that stood as first and
    // second stay that way.
    std::stable_sort(keyed.begin(), keyed.end(), [order](const TKeyed& a, const TKeyed& b) {
        const int result = a.key.compare(b.key);
        return order < 0 ? result > 0 : result < 0;
    });
    // The list is refilled with the same pointers that keyed holds, so emptying it must not delete
    // the items. This method suits reference lists such as mFilteredItems and mSortedAll.
    list.Clear();
    for (const TKeyed& entry : keyed)
        list.Add(entry.item);
}

// The whole lookup list in the window's order, built on first use and kept until
// InvalidateSortedAll. It spares a full sort each time the quick search goes back to the whole
// list. Without a lookup list it is empty.
const TDataRefList& TfmPickItemSelectionBase::SortedAll()
{
    if (!mSortedAllValid) {
        mSortedAll->Clear();
        if (mLookupList)
            mSortedAll->AddList(mLookupList);
        SortValues(*mSortedAll);
        mSortedAllValid = true;
    }
    return *mSortedAll;
}

// Must run whenever the lookup list, an item's texts, the sort field or the direction change, or
// SortedAll would go on giving the old order. Emptying the list at once also means it holds no
// pointers to items that are about to be removed.
void TfmPickItemSelectionBase::InvalidateSortedAll()
{
    mSortedAllValid = false;
    mSortedAll->Clear();
}

// Sorts the shown rows and leaves the order of the lookup list itself alone, unlike Sort. The view
// is not told; callers follow with RefillAndRestoreSelection.
void TfmPickItemSelectionBase::SortFilteredList()
{
    LogStep("TfmPickItemSelectionBase SortFilteredList - Start");
    InvalidateSortedAll();
    {
        TBusyCursor busy;
        SortValues(*mFilteredItems);
        UpdateSortArrow();
    }
    LogStep("TfmPickItemSelectionBase SortFilteredList - End");
}

// Sorts the lookup list itself as well as the shown rows, so a new order chosen at the header also
// holds for the list behind the window.
void TfmPickItemSelectionBase::Sort()
{
    LogStep("TfmPickItemSelectionBase Sort - Start");
    InvalidateSortedAll();
    {
        TBusyCursor busy;
        if (mLookupList && mSortField) {
            // The cached field values are refreshed before sorting, in the same order as in
            // SortValues, so that the sort does not compare outdated ones.
            mLookupList->RefreshCacheFields(mSortField);
            mLookupList->SortOnField(mSortField, mSortOrder);
        }
        SortValues(*mFilteredItems);
        UpdateSortArrow();
    }
    LogStep("TfmPickItemSelectionBase Sort - End");
}

void TfmPickItemSelectionBase::UpdateSortArrow()
{
    // The sort field need not be among the columns; the arrow is then hidden rather than left on a
    // column that does not set the order.
    const int column = mSortField ? ColumnOfField(mSortField->RawID()) : -1;
    QHeaderView* header = tlItemList->header();
    header->setSortIndicatorShown(column >= 0);
    if (column >= 0)
        header->setSortIndicator(column, mSortOrder == 1 ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// This and the next two are empty hooks. The search text itself is kept in mIncrementalText, so
// the search in the list works without them.
void TfmPickItemSelectionBase::SetIncrementalSearchText(const QString&) {}

void TfmPickItemSelectionBase::AppendIncrementalSearchText(const QString&) {}

void TfmPickItemSelectionBase::ShowItemCount(int) {}

QString TfmPickItemSelectionBase::GetSettingsSection()
{
    // Names the section for the last list, the sorting and, as a prefix, the column widths.
    // Windows that return the same name share these settings.
    return QStringLiteral("fmLookupList");
}

QString TfmPickItemSelectionBase::GetAlternateFieldLabel()
{
    return QString();
}

// Restores placement, sorting and list. The list is settled in steps: the one given to OpenForm
// wins, then the saved ListID, then the first list of the root.
void TfmPickItemSelectionBase::LoadSettings()
{
    if (!PlacementKey().isEmpty())
        TFormPlacement::RestorePlacement(this, PlacementKey());
    TRootItem* root = CurrentRoot();
    const QString section = GetSettingsSection();
    int sortFieldID = 1005;
    if (Prefs) {
        const TRegistryIniFile& ini = Prefs->Ini();
        // The order must be exactly 1 or -1, since HeaderClicked flips it by negation and
        // UpdateSortArrow compares it with 1. A stored 0 becomes 1, and a stored -5 becomes -1.
        mSortOrder = ini.ReadInteger(section, QStringLiteral("Sort Order"), 1) < 0 ? -1 : 1;
        sortFieldID = ini.ReadInteger(section, QStringLiteral("Sort Field"), 1005);
        if (!mListInfo && root && root->MetaInfo()) {
            const int listID = ini.ReadInteger(section, QStringLiteral("ListID"), -1);
            TLookupListInfoList& infos = root->MetaInfo()->LookupListInfoList();
            for (int i = 0; i < infos.Count() && !mListInfo; ++i)
                if (infos.getItem(i)->Id() == listID)
                    mListInfo = infos.getItem(i);
        }
    }
    if (!mListInfo && root && root->MetaInfo() && root->MetaInfo()->LookupListInfoList().Count() > 0)
        mListInfo = root->MetaInfo()->LookupListInfoList().getItem(0);
    // May stay null without a root or its meta information. SortValues then leaves the order alone
    // and UpdateSortArrow hides the arrow.
    mSortField = root && root->MetaInfo() ? root->MetaInfo()->FieldList().getField(sortFieldID) : nullptr;
}

void TfmPickItemSelectionBase::SaveSettings()
{
    SaveColumnWidths();
    if (Prefs) {
        TRegistryIniFile& ini = Prefs->Ini();
        const QString section = GetSettingsSection();
        if (mListInfo)
            ini.WriteInteger(section, QStringLiteral("ListID"), mListInfo->Id());
        ini.WriteInteger(section, QStringLiteral("Sort Order"), mSortOrder);
        ini.WriteInteger(section, QStringLiteral("Sort Field"), mSortField ? mSortField->RawID() : 1005);
    }
    if (!PlacementKey().isEmpty())
        TFormPlacement::SavePlacement(this, PlacementKey());
}

void TfmPickItemSelectionBase::SaveColumnWidths()
{
    // Without a list there is no name for the key, and widths of different lists must not be
    // mixed.
    if (!Prefs || !mListInfo)
        return;
    TRegistryIniFile& ini = Prefs->Ini();
    // The widths are kept per list by its name and per column by the field's id, so they survive a
    // changed column order. They are stored without the screen scaling and scaled again on
    // loading.
    const QString key = GetSettingsSection() + QStringLiteral("\\Columns\\") + mListInfo->name();
    for (int i = 0; i < int(mColumns.size()); ++i)
        if (mColumns[std::size_t(i)].field)
            ini.WriteInteger(key, mColumns[std::size_t(i)].field->IDStringValue(),
                             UnscaleByDPI(tlItemList->header()->sectionSize(i)));
}

void TfmPickItemSelectionBase::LoadColumnWidths()
{
    const QString key = mListInfo ? GetSettingsSection() + QStringLiteral("\\Columns\\") + mListInfo->name()
                                  : QString();
    // The column's own width from the field list serves as the default when nothing is stored, and
    // it is scaled in the same way.
    for (TPickColumn& column : mColumns)
        if (column.field && Prefs && mListInfo)
            column.width = ScaleByDPI(Prefs->Ini().ReadInteger(key, column.field->IDStringValue(), column.width));
    // The reset gives the header its sections for the new columns. resizeSection has nothing to
    // act on before that.
    mModel->Reset();
    for (int i = 0; i < int(mColumns.size()); ++i)
        tlItemList->header()->resizeSection(i, mColumns[std::size_t(i)].width);
}

// Makes sure that the window sorts by a visible column: if the current field has none, mSortField
// falls back to field 1005. FormShow calls it for this effect and does not use the result.
int TfmPickItemSelectionBase::GetSortFieldIndex()
{
    const int index = mSortField ? ColumnOfField(mSortField->RawID()) : -1;
    if (index < 0) {
        TRootItem* root = CurrentRoot();
        mSortField = root && root->MetaInfo() ? root->MetaInfo()->FieldList().getField(1005) : nullptr;
    }
    return index;
}

void TfmPickItemSelectionBase::InitLookupList()
{
    // The sorted copy belongs to the previous list and has to go before mLookupList points to
    // another one.
    InvalidateSortedAll();
    mLookupList = mListInfo ? mListInfo->List() : nullptr;
}

// --- Showing ---

void TfmPickItemSelectionBase::showEvent(QShowEvent* event)
{
    // FormShow loads everything and belongs to the first show alone. Showing the window again
    // after hiding it keeps its list, search and selection.
    if (!mShown) {
        mShown = true;
        FormShow();
    }
    QDialog::showEvent(event);
}

// The order matters: the settings choose the list, the list determines the lookup items and the
// columns, the sort field is checked against those columns, and only then does the filter fill the
// rows that FillItemList shows.
void TfmPickItemSelectionBase::FormShow()
{
    LoadSettings();
    InitLookupList();
    if (!mFieldList)
        mFieldList = std::make_unique<TColumnFieldRefList>(nullptr, nullptr, kListTypeLookup);
    InitFieldList(*mFieldList);
    // The reference counts are brought up to date on opening because acSelectUnusedExecute and the
    // question before removing depend on them.
    if (TRootItem* root = CurrentRoot(); root && mListInfo)
        root->RefreshLookupListRefCount(mListInfo, false);
    CreateColumns();
    GetSortFieldIndex();
    ApplyQuickSearch(QString(), true);
    FillItemList();
    if (!mPreSelectedIDs.empty() && mPreSelectedIDs.front() > 0)
        tlItemList->setFocus();
    // The preselected ids take the place of a saved selection, so RestoreSelection can select and
    // scroll to them. With none above 0 the first row gets the focus.
    mSelectedIds.clear();
    for (int id : mPreSelectedIDs)
        if (id > 0)
            mSelectedIds.push_back(id);
    RestoreSelection(nullptr);
}

// OK, Cancel and closing the window all end here in a QDialog, so the settings are saved whichever
// way the user leaves.
void TfmPickItemSelectionBase::done(int result)
{
    SaveSettings();
    QDialog::done(result);
}

QString TfmPickItemSelectionBase::ListCaptionName()
{
    const QString alternate = GetAlternateFieldLabel();
    if (!alternate.isEmpty())
        return alternate;
    return mListInfo ? mListInfo->CaptionName() : QString();
}

int TfmPickItemSelectionBase::ColumnOfField(int fieldID) const
{
    for (int i = 0; i < int(mColumns.size()); ++i)
        if (mColumns[std::size_t(i)].fieldID == fieldID)
            return i;
    return -1;
}

// --- Rows and cells ---

bool TfmPickItemSelectionBase::CellEditorOpen() const
{
    // An open cell editor is a child of the tree and holds the focus, while the tree itself has it
    // when no cell is being edited.
    QWidget* focus = QApplication::focusWidget();
    return focus && focus != tlItemList && tlItemList->isAncestorOf(focus);
}

int TfmPickItemSelectionBase::FilteredCount() const
{
    return mFilteredItems->Count();
}

// Null stands for a row outside the list as well as for an entry that is no lookup item, so
// callers have one check for both. GetEditItem can step past either end because of it.
TLookupItem* TfmPickItemSelectionBase::FilteredItem(int row) const
{
    if (row < 0 || row >= FilteredCount())
        return nullptr;
    return AsLookupItem(mFilteredItems->getItem(row));
}

int TfmPickItemSelectionBase::RowOf(TLookupItem* value) const
{
    return value ? mFilteredItems->IndexOf(value) : -1;
}

// Display, edit and tooltip share one text, so the editor starts with what the cell shows and a
// cut-off text can be read in the tooltip. A column with a negative field id shows an empty text.
QVariant TfmPickItemSelectionBase::CellData(int row, int column, int role)
{
    TLookupItem* value = FilteredItem(row);
    if (!value || column < 0 || column >= int(mColumns.size()))
        return {};
    const TPickColumn& info = mColumns[std::size_t(column)];
    if (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::ToolTipRole)
        return info.fieldID >= 0 ? value->getValueAsStringByID(info.fieldID, true) : QString();
    return {};
}

bool TfmPickItemSelectionBase::SetCellData(int, int, const QVariant&, int)
{
    // Refuses every value, so the model's setData reports false; text typed in a cell is stored by
    // CommitCellText.
    return false;
}

Qt::ItemFlags TfmPickItemSelectionBase::CellFlags(int row, int column)
{
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (CanEditCell(row, column))
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant TfmPickItemSelectionBase::HeaderData(int column, int role) const
{
    if (column < 0 || column >= int(mColumns.size()))
        return {};
    if (role == Qt::DisplayRole)
        return mColumns[std::size_t(column)].caption;
    return {};
}

bool TfmPickItemSelectionBase::InEditMode() const
{
    return acToggleEditMode->isChecked();
}

// Decides whether a cell accepts an editor: edit mode must be on, the position valid, and the item
// itself must allow changes to that field.
bool TfmPickItemSelectionBase::CanEditCell(int row, int column)
{
    TLookupItem* value = FilteredItem(row);
    if (!InEditMode() || !value || column < 0 || column >= int(mColumns.size()))
        return false;
    return mColumns[std::size_t(column)].fieldID >= 0 && value->CanEditValue(mColumns[std::size_t(column)].fieldID);
}

// Stores the text typed in a cell and tells the root only if the item really changed. Leaving the
// editor without a change does not mark the window as modified. In a float column "$ 12.50" is
// stored as "12.5" if "$" is the locale's symbol.
void TfmPickItemSelectionBase::CommitCellText(int row, int column, const QString& entered)
{
    TLookupItem* value = FilteredItem(row);
    if (!value || column < 0 || column >= int(mColumns.size()))
        return;
    TDataField* field = mColumns[std::size_t(column)].field;
    if (!field)
        return;
    QString text = entered;
    if (IsFloatField(field))
        text = ValidateCurrencyText(text, QLocale().currencySymbol(), true);
    InvalidateSortedAll();
    // A copy of the item from before the change, against which the result is compared. It must be
    // taken before the first setValueFromStringForField.
    std::unique_ptr<TDataItem> before = value->Copy(nullptr, nullptr, true, true);
    if (text.isEmpty())
        value->setValueFromStringForField(field, QString());
    else if (text != value->getValueAsStringByID(field->RawID(), false))
        value->setValueFromStringForField(field, text);
    // Equivalence is asked in both directions, since one item may cover the other without the
    // reverse being true. The field's plain text is compared too, which catches a change that both
    // of these let pass.
    if (!value->IsEquivalent(before.get(), 0) || !before->IsEquivalent(value, 0)
        || before->getValueAsStringByID(field->RawID(), false) != value->getValueAsStringByID(field->RawID(), false)) {
        TBusyCursor busy;
        if (TRootItem* root = CurrentRoot(); root && mLookupList)
            root->LookupItemModified(mLookupList, value);
        mModified = true;
    }
}

// The selected items from top to bottom. Qt lists selected rows in no fixed order, hence the sort.
// selectedRows counts rows selected across all columns, so single cells picked in edit mode may
// give an empty result.
std::vector<TLookupItem*> TfmPickItemSelectionBase::SelectedValues() const
{
    QModelIndexList rows = tlItemList->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::vector<TLookupItem*> values;
    for (const QModelIndex& index : rows)
        if (TLookupItem* value = FilteredItem(index.row()))
            values.push_back(value);
    return values;
}

// The topmost selected row, or -1 without one. acEditExecute starts with this row when several are
// selected.
int TfmPickItemSelectionBase::SelectedRow() const
{
    QModelIndexList rows = tlItemList->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return -1;
    int first = rows.front().row();
    for (const QModelIndex& index : rows)
        first = std::min(first, index.row());
    return first;
}

// Replaces the selection by the given rows in one step, so the view gets one change instead of one
// per row. Rows outside the list are passed over.
void TfmPickItemSelectionBase::SelectRows(const std::vector<int>& rows)
{
    QItemSelection selection;
    for (int row : rows)
        if (row >= 0 && row < FilteredCount())
            selection.select(mModel->index(row, 0), mModel->index(row, std::max(0, mModel->columnCount() - 1)));
    tlItemList->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The first given row becomes current. NoUpdate is needed here, because moving the current row
    // with another flag would change the selection just made.
    if (!rows.empty() && rows.front() >= 0 && rows.front() < FilteredCount())
        tlItemList->selectionModel()->setCurrentIndex(mModel->index(rows.front(), 0), QItemSelectionModel::NoUpdate);
}

// Makes one row current and the sole selected one. Invalid rows are ignored, so callers may ask
// for row 0 of an empty list.
void TfmPickItemSelectionBase::FocusRow(int row, bool scroll)
{
    if (row < 0 || row >= FilteredCount())
        return;
    const QModelIndex index = mModel->index(row, 0);
    tlItemList->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect
                                                             | QItemSelectionModel::Rows);
    if (scroll)
        tlItemList->scrollTo(index);
}

// --- Selection keeping ---

void TfmPickItemSelectionBase::SaveSelection()
{
    mSelectedIds.clear();
    mListTopIndex = -1;
    if (FilteredCount() == 0)
        return;
    const std::vector<TLookupItem*> selected = SelectedValues();
    if (selected.empty())
        return;
    // The row at the view's upper left corner is the first visible one; RestoreSelection scrolls
    // it back to the top.
    mListTopIndex = tlItemList->indexAt(QPoint(1, 1)).row();
    for (TLookupItem* value : selected)
        mSelectedIds.push_back(value->Id());
}

// Selects the given item, or without one the rows saved by SaveSelection. An item that is no
// longer shown is replaced by the former top row, and by the first row if that is gone too.
void TfmPickItemSelectionBase::RestoreSelection(TLookupItem* value)
{
    if (mListTopIndex >= 0 && mListTopIndex < FilteredCount())
        tlItemList->scrollTo(mModel->index(mListTopIndex, 0), QAbstractItemView::PositionAtTop);
    if (value) {
        const int row = RowOf(value);
        if (row >= 0)
            FocusRow(row, true);
        else if (mListTopIndex >= 0 && mListTopIndex < FilteredCount())
            FocusRow(mListTopIndex, true);
        else
            FocusRow(0, true);
    } else {
        // Ids that are not shown any more are left out. If 4, 7 and 9 were saved and 7 was
        // removed, the rows of 4 and 9 are selected; if none is left, the first row gets the
        // focus.
        std::vector<int> rows;
        for (int id : mSelectedIds) {
            const int row = mFilteredItems->FindIndexByID(id);
            if (row >= 0)
                rows.push_back(row);
        }
        if (rows.empty()) {
            FocusRow(0, false);
        } else {
            SelectRows(rows);
            tlItemList->scrollTo(mModel->index(rows.front(), 0));
        }
    }
    tlItemList->viewport()->update();
    UpdateInterface();
}

void TfmPickItemSelectionBase::RefillAndRestoreSelection(TLookupItem* value)
{
    // The refill drops the selection, so the two steps belong together. SaveSelection has to come
    // before the change that made the refill necessary.
    FillItemList();
    RestoreSelection(value);
}

// --- Quick and incremental search ---

void TfmPickItemSelectionBase::ApplyQuickSearch(const QString& text, bool wholeList)
{
    LogStep("TfmPickItemSelectionBase SortFilteredList - Start");
    // Both sources are in the window's order, and filtering keeps it.
    if (text.isEmpty()) {
        // An empty search shows everything. The entries are copied, so later removals from the
        // shown rows leave the sorted copy untouched.
        const TDataRefList& all = SortedAll();
        mFilteredItems->Clear();
        mFilteredItems->AddList(&all);
    } else {
        std::vector<TDataItem*> candidates;
        if (wholeList) {
            const TDataRefList& all = SortedAll();
            candidates.assign(all.begin(), all.end());
        } else {
            candidates.assign(mFilteredItems->begin(), mFilteredItems->end());
        }
        // Cleared only now, because the candidates may have come from this very list.
        mFilteredItems->Clear();
        for (TDataItem* candidate : candidates) {
            TLookupItem* value = AsLookupItem(candidate);
            if (!value)
                continue;
            // The display name, then the sort name: a hit in either counts.
            if (value->DisplayName().contains(text, Qt::CaseInsensitive)
                || value->GetSortName().contains(text, Qt::CaseInsensitive))
                mFilteredItems->Add(value);
        }
    }
    UpdateSortArrow();
    LogStep("TfmPickItemSelectionBase SortFilteredList - End");
    UpdateInterface();
    // Kept for the next change of the text: QuickSearchTextChanged compares with it to decide
    // whether searching the shown rows is enough.
    mCurrentFilterString = text;
}

void TfmPickItemSelectionBase::QuickSearchTextChanged(const QString& text)
{
    // acAddExecute empties the box with this flag on, as it has already filtered the list and
    // refills it itself.
    if (mIgnoreEvents)
        return;
    LogStep("TfmPickItemSelectionBase beQuickSearchKeyUp - Start");
    const bool searching = !text.isEmpty();
    acClearQuickSearch->setVisible(searching);
    btClearQuickSearch->setVisible(searching);
    SaveSelection();
    // Narrowing while the text grows; a shorter text searches everything again.
    const bool wholeList = text.size() < mCurrentFilterString.size() || text.size() <= 1
                        || !text.startsWith(mCurrentFilterString, Qt::CaseInsensitive);
    // Going from "an" to "ann" filters just the shown rows, because whatever contains "ann" also
    // contains "an". Going back to "an", or on to "bo", needs the whole list, since rows hidden
    // before may match now.
    ApplyQuickSearch(text, wholeList);
    RefillAndRestoreSelection(nullptr);
    LogStep("TfmPickItemSelectionBase beQuickSearchKeyUp - end");
}

void TfmPickItemSelectionBase::QuickSearchEnter()
{
    // With the text selected, the next typed character replaces it and starts a new search.
    beQuickSearch->selectAll();
    SaveSelection();
    ApplyQuickSearch(beQuickSearch->text(), true);
    RefillAndRestoreSelection(nullptr);
}

// Adds a typed character and goes to the first row whose text starts with what was typed so far.
// "s" and then "m" within a second look for "sm". Without a match the focus stays where it is, but
// the character is kept.
void TfmPickItemSelectionBase::IncrementalSearchKey(const QString& text)
{
    AppendIncrementalSearchText(text);
    mIncrementalText += text;
    // The search looks in the sorted column, or in the first column if there is no sort field or
    // it has no column.
    const int column = mSortField ? std::max(0, ColumnOfField(mSortField->RawID())) : 0;
    for (int row = 0; row < FilteredCount(); ++row)
        if (CellData(row, column, Qt::DisplayRole).toString().startsWith(mIncrementalText, Qt::CaseInsensitive)) {
            FocusRow(row, true);
            break;
        }
    if (InEditMode())
        tiEditIncSearch->start();
}

void TfmPickItemSelectionBase::IncrementalSearchTimeout()
{
    SetIncrementalSearchText(QString());
    mIncrementalText.clear();
    tiIncrementalSearch->stop();
}

bool TfmPickItemSelectionBase::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == beQuickSearch) {
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            QuickSearchEnter();
            return true;
        }
        return QDialog::eventFilter(watched, event);
    }
    // While a cell editor is open the keys belong to it; otherwise Delete in a text would remove
    // items from the list.
    if (watched == tlItemList && !CellEditorOpen()) {
        tiIncrementalSearch->start();
        if (key->key() == Qt::Key_Delete) {
            acRemoveExecute();
            return true;
        }
        // In edit mode Enter is left to the tree, because opening the item's window is meant for
        // the normal mode.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !InEditMode()) {
            RowActivated();
            return true;
        }
        const QString text = key->text();
        // Takes single characters from space to "~" typed without Ctrl or Alt. Arrow keys carry no
        // text and so reach the tree, as do letters outside ASCII.
        if (text.size() == 1 && text.at(0).unicode() >= 32 && text.at(0).unicode() <= 126
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && !InEditMode()) {
            IncrementalSearchKey(text);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// --- Sorting ---

void TfmPickItemSelectionBase::HeaderClicked(int column)
{
    if (column < 0 || column >= int(mColumns.size()) || !mColumns[std::size_t(column)].field)
        return;
    TDataField* field = mColumns[std::size_t(column)].field;
    if (field == mSortField) {
        // A second click on the same header turns 1 into -1 and back; a different column starts
        // ascending.
        mSortOrder = -mSortOrder;
    } else {
        mSortField = field;
        mSortOrder = 1;
    }
    // Before the sort, because the view's selected row numbers still refer to the old order of
    // mFilteredItems.
    SaveSelection();
    Sort();
    RefillAndRestoreSelection(nullptr);
}

// Sorts the rows already shown and draws them again, with the current search left as it is.
void TfmPickItemSelectionBase::acRefreshExecute()
{
    SaveSelection();
    SortFilteredList();
    RefillAndRestoreSelection(nullptr);
}

// --- In-list edit mode ---

void TfmPickItemSelectionBase::acToggleEditModeExecute()
{
    TBusyCursor busy;
    if (CellEditorOpen())
        tlItemList->setCurrentIndex(tlItemList->currentIndex()); // commits the open editor
    const bool editing = InEditMode();
    // The triggers are off outside edit mode, so double click and Enter remain free for opening
    // the item's window.
    tlItemList->setEditTriggers(editing ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                              | QAbstractItemView::SelectedClicked
                                        : QAbstractItemView::NoEditTriggers);
    tlItemList->setSelectionBehavior(editing ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
    // The focused item is looked up before the refill, which loses the current row, so that it can
    // be focused again in the other mode.
    const QModelIndex focused = tlItemList->currentIndex();
    TLookupItem* value = focused.isValid() ? FilteredItem(focused.row()) : nullptr;
    SaveSelection();
    FillItemList();
    RefillAndRestoreSelection(value);
    UpdateInterface();
}

// --- Add, edit, remove ---

void TfmPickItemSelectionBase::acAddExecute()
{
    if (!mLookupList || !mListInfo)
        return;
    TRootItem* root = CurrentRoot();
    TDataField* first = root && root->MetaInfo() && !mListInfo->Fields().empty()
                          ? root->MetaInfo()->FieldList().getField(mListInfo->Fields().front())
                          : nullptr;
    // The new item joins the lookup list before its window opens, so cancelling has to take it out
    // again in the branch below.
    auto* value = AsLookupItem(mLookupList->AddNew());
    if (!value)
        return;
    value->SetDisplayName(GetDefaultNewItemName());
    const QString caption = FormText(QStringLiteral("IDS_3"), QStringLiteral("Add ")).trimmed() + QLatin1Char(' ')
                          + ListCaptionName();
    InvalidateSortedAll();
    if (TfmLookupItemBase::OpenForm(LookupItemFormClassForField(first), this, value, mLookupList, caption, true)) {
        mLookupList->ItemChanged(value);
        SaveSelection();
        // The search is dropped so that the new item is visible even if it would not match the
        // text. The box is emptied with events ignored, since its signal would filter and refill a
        // second time.
        ApplyQuickSearch(QString(), true);
        mIgnoreEvents = true;
        beQuickSearch->clear();
        mIgnoreEvents = false;
        RefillAndRestoreSelection(value);
        mModified = true;
        UpdateInterface();
        mLastEditedItem = value;
    } else {
        SaveSelection();
        // Cancelled: the item must leave the shown rows and the lookup list before the filter
        // rebuilds the rows from that list.
        mFilteredItems->Remove(value);
        mLookupList->Extract(value);
        ApplyQuickSearch(QString(), true);
        mIgnoreEvents = true;
        beQuickSearch->clear();
        mIgnoreEvents = false;
        RefillAndRestoreSelection(nullptr);
        mLastEditedItem = nullptr;
    }
}

// Enter and a double click in the list both arrive here when the window is not in edit mode.
void TfmPickItemSelectionBase::RowActivated()
{
    acEditExecute();
}

// Opens the item window on the topmost selected row and lets it move through the rows by calling
// GetEditItem. mEditItemIndex and mEditItem carry the position between those calls, and
// mWasItemEdited tells afterwards whether a refill is due.
void TfmPickItemSelectionBase::acEditExecute()
{
    if (!CanEditItems() || !mLookupList || !mListInfo)
        return;
    const int row = SelectedRow();
    if (row < 0)
        return;
    mEditItemIndex = row;
    mEditItem = FilteredItem(row);
    SaveSelection();
    TRootItem* root = CurrentRoot();
    TDataField* first = root && root->MetaInfo() && !mListInfo->Fields().empty()
                          ? root->MetaInfo()->FieldList().getField(mListInfo->Fields().front())
                          : nullptr;
    const QString caption = FormText(QStringLiteral("IDS_4"), QStringLiteral("Edit ")).trimmed()
                          + QLatin1Char(' ') + ListCaptionName();
    TfmLookupItemBase::OpenFormCallbackMode(
        LookupItemFormClassForField(first), this,
        [this](TGetAction action, TDataItem*& item, bool& next, bool& previous) {
            GetEditItem(action, item, next, previous);
        },
        mLookupList, caption);
    InvalidateSortedAll();
    // Set by GetEditItem when the user pressed OK or moved to a neighbour. After a plain cancel
    // the rows are left as they are.
    if (mWasItemEdited) {
        if (GetAutoResort())
            SortFilteredList();
        RefillAndRestoreSelection(mLastEditedItem);
        mModified = true;
    }
}

// Answers the item window's requests for what to show next. A null item tells it that there is
// nothing more to edit. The two flags are worked out after each action from the new position.
void TfmPickItemSelectionBase::GetEditItem(TGetAction action, TDataItem*& item, bool& nextAllowed,
                                           bool& previousAllowed)
{
    switch (action) {
    case gaStart:
        mWasItemEdited = false;
        item = mEditItem;
        mLastEditedItem = nullptr;
        break;
    case gaNext:
    case gaPrevious:
        // Moving on counts as an edit of the item being left, and mLastEditedItem is set to it
        // before the index moves.
        mWasItemEdited = true;
        mLastEditedItem = mEditItem;
        mEditItemIndex += action == gaNext ? 1 : -1;
        mEditItem = FilteredItem(mEditItemIndex);
        FocusRow(mEditItemIndex, true);
        item = mEditItem;
        break;
    case gaOK:
        mWasItemEdited = true;
        mLastEditedItem = mEditItem;
        item = nullptr;
        break;
    // mWasItemEdited is not reset, so items changed before by moving to a neighbour still lead to
    // a refill after a cancel.
    case gaCancel:
        mLastEditedItem = mEditItem;
        item = nullptr;
        break;
    }
    const int count = FilteredCount();
    // With three rows, index 0 allows next but not previous, index 1 allows both, and index 2 only
    // previous. A single row allows neither.
    nextAllowed = mEditItemIndex < count - 1 && count > 1;
    previousAllowed = mEditItemIndex > 0 && count > 1;
}

void TfmPickItemSelectionBase::acRemoveExecute()
{
    if (!CanRemoveItems())
        return;
    SaveSelection();
    const std::vector<TLookupItem*> selected = SelectedValues();
    if (selected.empty())
        return;
    QModelIndexList rows = tlItemList->selectionModel()->selectedRows();
    int lastRow = -1;
    for (const QModelIndex& index : rows)
        lastRow = std::max(lastRow, index.row());
    int references = 0;
    for (TLookupItem* value : selected)
        references += value->RefCount();
    // The question appears only if at least one of the selected items is referred to; unused items
    // go without asking.
    const bool confirmed =
        references <= 0
        || AskYesNo(FormatMessageTemplate(
               FormText(QStringLiteral("strClearValues"),
                        QStringLiteral("The selected values are in use. Remove them from every %s that uses them?")),
               {mListInfo ? mListInfo->Label_() : QString()}))
               == mrYes;
    if (confirmed) {
        const int before = FilteredCount();
        RemoveLookupItems(selected);
        // Measured by the shown rows and not by the selection, because an item that stays in its
        // list is shown again.
        const int removed = before - FilteredCount();
        FillItemList();
        // Puts the focus next to the gap. If rows 2, 3 and 5 go, 5 - 3 gives row 2, which now
        // holds the former row 4. If only row 0 goes, the result is -1 and RestoreSelection
        // focuses the first row.
        const int row = std::min(lastRow - removed, FilteredCount() - 1);
        if (row >= 0)
            FocusRow(row, true);
        else
            RestoreSelection(nullptr);
    }
    UpdateInterface();
    mModified = true;
}

// Takes the values out of the shown rows, lets RemoveLookupValues clean the collection and the
// list, and puts back those that stayed. Without a root or a list nothing happens.
void TfmPickItemSelectionBase::RemoveLookupItems(const std::vector<TLookupItem*>& values)
{
    TRootItem* root = CurrentRoot();
    if (!root || !mListInfo)
        return;
    TBusyCursor busy;
    // The clean-up walks the collection once, however many values go.
    const int steps = root->ItemList()->Count();
    InvalidateSortedAll();
    // One pass over the shown values for all of them, not a search per value.
    const std::unordered_set<const TDataItem*> doomed(values.begin(), values.end());
    mFilteredItems->RemoveIf([&doomed](TDataItem* entry) { return doomed.count(entry) > 0; });
    RunWithProgress(this, steps, LangText(QStringLiteral("strUpdating"), QStringLiteral("Updating")),
                    [&](const TLookupEditProgress& progress) {
                        RemoveLookupValues(*root, *mListInfo, values, mUpdateList.get(), progress);
                    });
    // A value that stayed in its list (still referred to) is shown again.
    const std::unordered_set<const TDataItem*> listed(mLookupList->begin(), mLookupList->end());
    // Guards against a value that occurs twice in the input: insert reports true only the first
    // time, so it is shown again once. Such values are added at the end and find their place with
    // the next sort.
    std::unordered_set<const TDataItem*> shownAgain;
    for (TLookupItem* value : values)
        if (listed.count(value) && shownAgain.insert(value).second)
            mFilteredItems->Add(value);
    // This program has no update process for changed online persons.
    mUpdateList->Clear();
}

// Selects the shown items without references. The counts are those of the last refresh, and rows
// hidden by the quick search are not considered.
void TfmPickItemSelectionBase::acSelectUnusedExecute()
{
    TBusyCursor busy;
    std::vector<int> rows;
    for (int row = 0; row < FilteredCount(); ++row)
        if (FilteredItem(row)->RefCount() == 0)
            rows.push_back(row);
    tlItemList->selectionModel()->clearSelection();
    // Without an unused item the selection is simply empty and no message appears.
    if (!rows.empty()) {
        SelectRows(rows);
        tlItemList->scrollTo(mModel->index(rows.front(), 0));
        ShowInfoMessage(FormatMessageTemplate(
            FormText(QStringLiteral("IDS_9"),
                     QStringLiteral("Found and selected %s unused items. Use \"Remove Selected Items (Del)\" to "
                                    "remove them from the list.")),
            {QString::number(rows.size())}));
    }
    UpdateInterface();
}

// --- Merge and name generation ---

void TfmPickItemSelectionBase::ConfirmMergeSelected()
{
    // A merge needs at least two items, one to stay and one to go into it.
    const std::vector<TLookupItem*> selected = SelectedValues();
    if (selected.size() < 2)
        return;
    if (AskYesNo(FormatMessageTemplate(FormText(QStringLiteral("IDS_10"),
                                                QStringLiteral("Merge the %s selected items into one?")),
                                       {QString::number(selected.size())}))
        == mrYes)
        MergeSelectedItems(nullptr);
}

void TfmPickItemSelectionBase::ConfirmMergeSelectedTo(TLookupItem* target)
{
    const std::vector<TLookupItem*> selected = SelectedValues();
    if (selected.size() < 2)
        return;
    if (AskYesNo(FormatMessageTemplate(FormText(QStringLiteral("IDS_10"),
                                                QStringLiteral("Merge the %s selected items into one?")),
                                       {QString::number(selected.size())}))
        == mrYes)
        MergeSelectedItems(target);
}

// Merges the selected items into target, or into the one DefaultMergeTarget chooses when it is
// null. The target stays in the list and the others are taken out of the shown rows.
void TfmPickItemSelectionBase::MergeSelectedItems(TLookupItem* target)
{
    SaveSelection();
    const std::vector<TLookupItem*> selected = SelectedValues();
    if (!target)
        target = DefaultMergeTarget(selected);
    TRootItem* root = CurrentRoot();
    if (!target || !root || !mListInfo)
        return;
    {
        TBusyCursor busy;
        std::vector<TLookupItem*> sources;
        int steps = 0;
        for (TLookupItem* value : selected)
            if (value != target) {
                sources.push_back(value);
                // The work is estimated as one pass over the collection for each source in use.
                // Two used sources in a collection of 1500 items make 3000 steps, which is above
                // the threshold and brings up the progress window.
                if (value->RefCount() > 0)
                    steps += root->ItemList()->Count();
            }
        InvalidateSortedAll();
        // The sources leave the shown rows before the merge takes them over, so the view's list
        // does not refer to them afterwards.
        for (TLookupItem* value : sources)
            mFilteredItems->Remove(value);
        RunWithProgress(this, steps, LangText(QStringLiteral("strUpdating"), QStringLiteral("Updating")),
                        [&](const TLookupEditProgress& progress) {
                            MergeLookupValuesInto(*root, *mListInfo, target, sources, mUpdateList.get(), progress);
                        });
        mUpdateList->Clear();
        // The target has taken over the references of its sources, so the counts are determined
        // anew.
        root->RefreshLookupListRefCount(mListInfo, false);
        ApplyQuickSearch(beQuickSearch->text(), true);
    }
    // If the target does not match the current search text it is not shown, and the focus goes to
    // the former top row instead.
    RefillAndRestoreSelection(target);
    UpdateInterface();
    mModified = true;
}

void TfmPickItemSelectionBase::GenerateSortNamesForSelection()
{
    RegenerateNamesOfSelection(&TLookupItem::GenerateSortName);
}

void TfmPickItemSelectionBase::GenerateDisplayNamesForSelection()
{
    RegenerateNamesOfSelection(&TLookupItem::GenerateDisplayname);
}

// Shared by both name generators; the method to run on each selected item comes in as a member
// pointer.
void TfmPickItemSelectionBase::RegenerateNamesOfSelection(void (TLookupItem::*generate)())
{
    const std::vector<TLookupItem*> selected = SelectedValues();
    if (selected.empty())
        return;
    SaveSelection();
    {
        TBusyCursor busy;
        TRootItem* root = CurrentRoot();
        InvalidateSortedAll();
        for (TLookupItem* value : selected) {
            (value->*generate)();
            // The root is told about each item after its name has changed, just as CommitCellText
            // does after an edit in the list.
            if (root && mLookupList)
                root->LookupItemModified(mLookupList, value);
        }
        // New names may change the order, but the rows are sorted again only if the window asks
        // for it. The refill follows in either case so that the new texts appear.
        if (GetAutoResort())
            SortFilteredList();
        RefillAndRestoreSelection(nullptr);
    }
    mModified = true;
    UpdateInterface();
}
