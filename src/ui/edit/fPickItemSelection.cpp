// The pick dialog.
#include "ui/edit/fPickItemSelection.h"

#include "model/cDataFields.h"
#include "model/cFieldRefs.h"
#include "model/cLookupLists.h"
#include "model/cLookupRefLists.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"
#include "services/Capitals.h"
#include "services/DpiUtils.h"
#include "services/MessageDialogs.h"
#include "services/TextUtils.h"
#include "services/cVellorPrefs.h"
#include "ui/common/cFormPlacement.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Empty without Prefs, which LoadSettings and SaveSettings take as a sign to leave the window
// placement alone.
QString PlacementKey()
{
    return Prefs ? Prefs->RegistryRoot() : QString();
}

QString Text(const char* key, const char* english)
{
    return LangText(QString::fromUtf8(key), QString::fromUtf8(english));
}

} // namespace

// Adds the add button, the large select button and an edit menu to the base form. What depends on
// the list or the selection style waits for FormShow, since Setup runs after construction.
TfmPickItemSelection::TfmPickItemSelection(QWidget* owner) : TfmPickItemSelectionBase(owner)
{
    setObjectName(QStringLiteral("fmPickItemSelection"));
    setWindowTitle(QStringLiteral("Select Item"));
    setMinimumSize(450, 325);
    resize(568, 561);

    pnButtons = new QWidget(pnTop);
    auto* buttons = new QHBoxLayout(pnButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    cmdAddItem = new QToolButton(pnButtons);
    cmdAddItem->setObjectName(QStringLiteral("cmdAddItem"));
    // As the default action, acAdd gives the button its text, enabled state and click, so FormShow
    // only has to rename the action.
    cmdAddItem->setDefaultAction(acAdd);
    cmdAddItem->setToolButtonStyle(Qt::ToolButtonTextOnly);
    buttons->addWidget(cmdAddItem);
    pnTop->layout()->addWidget(pnButtons);

    pnSelect = new QWidget(this);
    auto* select = new QHBoxLayout(pnSelect);
    select->addStretch();
    btSelectItem = new QPushButton(pnSelect);
    btSelectItem->setObjectName(QStringLiteral("btSelectItem"));
    btSelectItem->setMinimumSize(256, 27);
    btSelectItem->setStyleSheet(QStringLiteral("QPushButton { color: white; background: #2a6fdb; border-radius: 4px;"
                                               " font-size: 16px; padding: 2px 12px; }"));
    select->addWidget(btSelectItem);
    layout()->addWidget(pnSelect);
    connect(btSelectItem, &QPushButton::clicked, this, [this] { SelectAndClose(); });

    pmList = new QMenu(this);
    // The menu entry is the base class's own edit action under a second name, not a copy.
    cmdEditItem = acEdit;
    pmList->addAction(cmdEditItem);
    tlItemList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tlItemList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmList->popup(tlItemList->viewport()->mapToGlobal(at)); });
    // The view selects one row even where several values can be picked; multiple picks are kept as
    // ticks in mSelectedItems.
    tlItemList->setSelectionMode(QAbstractItemView::SingleSelection);
    tlItemList->setAllColumnsShowFocus(true);
    setTabOrder(beQuickSearch, tlItemList);
    setTabOrder(tlItemList, btSelectItem);
}

std::unique_ptr<TfmPickItemSelection> TfmPickItemSelection::CreateInstance(QWidget* owner)
{
    return std::make_unique<TfmPickItemSelection>(owner);
}

// Has to run before the dialog is shown, as FormShow, the columns and the sorting read these
// fields. The list of selected items stays the caller's and is changed directly while the dialog
// is open.
void TfmPickItemSelection::Setup(TLookupListInfo* listInfo, const QString& alternateFieldLabel,
                                 TItemSelectStyle style, TDataRefList* selectedItems)
{
    mListInfo = listInfo;
    mModified = false;
    mAlternateFieldLabel = alternateFieldLabel;
    mSelectedItems = selectedItems;
    mMultiSelect = style;
}

// Runs the dialog modally and returns whether it was accepted. selectedItems is both input, the
// values ticked at the start, and output.
bool TfmPickItemSelection::OpenForm(TPickDialogFormClass formClass, QWidget* owner, TLookupListInfo* listInfo,
                                    const QString& alternateFieldLabel, TItemSelectStyle style,
                                    TDataRefList& selectedItems)
{
    // A null form class means the plain dialog of this class.
    std::unique_ptr<TfmPickItemSelection> form = (formClass ? formClass : &CreateInstance)(owner);
    form->Setup(listInfo, alternateFieldLabel, style, &selectedItems);
    const bool ok = form->exec() == QDialog::Accepted;
    // Runs after a cancel as well, and while the form still exists.
    form->SaveSelection();
    // The form holds a pointer to selectedItems, so it is destroyed before that list is cleared.
    form.reset();
    if (!ok)
        selectedItems.Clear();
    return ok;
}

void TfmPickItemSelection::FormShow()
{
    TfmPickItemSelectionBase::FormShow();
    // In the styles other than issSingle cells are selected one by one and not as whole rows.
    const bool cells = mMultiSelect != issSingle;
    tlItemList->setSelectionBehavior(cells ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
    // The alternate label wins over the list's name; with neither, the name is empty.
    const QString name = mAlternateFieldLabel.isEmpty() && mListInfo ? mListInfo->name() : mAlternateFieldLabel;
    setWindowTitle(FormatMessageTemplate(Text("strSelectField", "Select %s"), {name}));
    const QString addCaption = FormatMessageTemplate(Text("strAddNew", "Add New %s"), {name});
    acAdd->setText(addCaption);
    // The panel is widened to the translated caption plus scaled margins, since the caption's
    // length changes with the list's name and the language.
    pnButtons->setMinimumWidth(cmdAddItem->fontMetrics().horizontalAdvance(addCaption) + ScaleByDPI(25)
                               + ScaleByDPI(24));
    acEdit->setText(FormatMessageTemplate(Text("strModifyThis", "Edit %s"), {name}));
    UpdateInterface();
}

// What was typed in the quick search is offered as the new value's name, capitalized by the user's
// preference, or with each word's first letter raised when there are no Prefs. An empty search
// offers no name.
QString TfmPickItemSelection::GetDefaultNewItemName()
{
    const QString text = beQuickSearch->text();
    if (text.isEmpty())
        return QString();
    const int method = Prefs ? Prefs->CapitalizationMethod() : int(cpFirstLetterOfEachWord);
    return TCapitals::Capitalize(text, TCapitalization(method));
}

// Fills the list from scratch. The columns are those the first field of the list proposes; a
// missing root, or a first field that is no TLookupDataField, leaves it empty.
void TfmPickItemSelection::InitFieldList(TColumnFieldRefList& fieldList)
{
    fieldList.ClearAndFree();
    TRootItem* root = CurrentRoot();
    if (!mListInfo || mListInfo->Fields().empty() || !root || !root->MetaInfo())
        return;
    if (auto* first =
            dynamic_cast<TLookupDataField*>(root->MetaInfo()->FieldList().getField(mListInfo->Fields().front())))
        first->getPickItemSelectionFieldList(fieldList);
}

void TfmPickItemSelection::CreateColumns()
{
    TfmPickItemSelectionBase::CreateColumns();
    // Cleared first, so that a style without ticks never treats column 0 as the tick column.
    mCheckColIndex = -1;
    if (mMultiSelect == issMulti || mMultiSelect == issPrefill) {
        // The tick column goes in front and moves the others one to the right: widths 200 and 80
        // become 20, 200 and 80. Its field is null, so code that reads a column's field has to
        // test it.
        mColumns.insert(mColumns.begin(), TPickColumn{-1, nullptr, QString(), 20});
        mCheckColIndex = 0;
        // The index is set before the reset, as the cell and header methods tell the tick column
        // by it. The widths are then applied again to the shifted sections.
        mModel->Reset();
        for (int i = 0; i < int(mColumns.size()); ++i)
            tlItemList->header()->resizeSection(i, mColumns[std::size_t(i)].width);
    }
}

// Being in the caller's list is the tick; no separate flag is kept that could differ from it.
bool TfmPickItemSelection::IsTicked(TLookupItem* value) const
{
    return mSelectedItems && value && mSelectedItems->IndexOf(value) >= 0;
}

QVariant TfmPickItemSelection::CellData(int row, int column, int role)
{
    if (column == mCheckColIndex && mCheckColIndex >= 0) {
        if (role == Qt::CheckStateRole)
            return IsTicked(FilteredItem(row)) ? Qt::Checked : Qt::Unchecked;
        // Other roles get nothing, so the cell shows only its box.
        return {};
    }
    return TfmPickItemSelectionBase::CellData(row, column, role);
}

// The value sent by the view is ignored, as each accepted edit simply flips the tick. Other
// columns are refused, and so are changes while mIgnoreEvents is set.
bool TfmPickItemSelection::SetCellData(int row, int column, const QVariant&, int role)
{
    if (column != mCheckColIndex || mCheckColIndex < 0 || role != Qt::CheckStateRole || mIgnoreEvents)
        return false;
    ToggleTick(row);
    return true;
}

Qt::ItemFlags TfmPickItemSelection::CellFlags(int row, int column)
{
    if (column == mCheckColIndex && mCheckColIndex >= 0)
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
    Qt::ItemFlags flags = TfmPickItemSelectionBase::CellFlags(row, column);
    // Values cannot be edited in the list while ticks are shown.
    if (mCheckColIndex >= 0)
        flags &= ~Qt::ItemIsEditable;
    return flags;
}

QVariant TfmPickItemSelection::HeaderData(int column, int role) const
{
    if (column == mCheckColIndex && mCheckColIndex >= 0)
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    return TfmPickItemSelectionBase::HeaderData(column, role);
}

// Changes the caller's list at once, not on closing; OpenForm undoes this after a cancel by
// emptying the list.
void TfmPickItemSelection::ToggleTick(int row)
{
    TLookupItem* value = FilteredItem(row);
    if (!value || !mSelectedItems)
        return;
    // Ticks decide the order while ticked values sort first.
    InvalidateSortedAll();
    if (mSelectedItems->IndexOf(value) >= 0)
        mSelectedItems->Remove(value);
    else
        mSelectedItems->Add(value);
    // The refill may move the row just ticked, because ticked values can sort first.
    RefillKeepingFocus();
    UpdateInterface();
}

// Restores positions, not values: after ticking row 5, the focus is on row 5 again, whichever
// value stands there now. The user can so work down the list without being carried along by a
// moved row.
void TfmPickItemSelection::RefillKeepingFocus()
{
    // Both rows are read before the refill replaces the contents. A row that no longer exists
    // afterwards is not restored: with 5 rows left, row 5 is past the end.
    const QModelIndex focused = tlItemList->currentIndex();
    const int top = tlItemList->indexAt(QPoint(1, 1)).row();
    FillItemList();
    if (top >= 0 && top < FilteredCount())
        tlItemList->scrollTo(mModel->index(top, 0), QAbstractItemView::PositionAtTop);
    if (focused.isValid() && focused.row() < FilteredCount())
        FocusRow(focused.row(), false);
}

// Compares by tick if mSortOnCheck is set, then by the sort field, then by id. With mSortOrder 1,
// a ticked value against an unticked one gives -1 and comes first; with -1 it gives 1 and comes
// last.
int TfmPickItemSelection::CompareItems(TDataItem* a, TDataItem* b)
{
    int result = 0;
    if (mSortOnCheck) {
        const bool tickedA = IsTicked(AsLookupItem(a));
        const bool tickedB = IsTicked(AsLookupItem(b));
        if (tickedA && !tickedB)
            result = -mSortOrder;
        else if (!tickedA && tickedB)
            result = mSortOrder;
    }
    if (result == 0 && mSortField)
        result = mSortField->Compare(a, b) * mSortOrder;
    // The id settles ties, so values with equal names keep one fixed order between sorts.
    if (result == 0)
        result = CompareInt(a->Id(), b->Id()) * mSortOrder;
    return result;
}

void TfmPickItemSelection::SortValues(TDataRefList& list)
{
    // Done once for the whole list, ahead of the comparisons by this field.
    if (mSortField)
        list.RefreshCacheFields(mSortField);
    list.SortCustomList([this](TDataItem* a, TDataItem* b) { return CompareItems(a, b); });
}

// While sorting by tick the arrow belongs on the tick column, which has no field and so is handled
// here, not in the base.
void TfmPickItemSelection::UpdateSortArrow()
{
    if (mSortOnCheck && mCheckColIndex >= 0) {
        tlItemList->header()->setSortIndicatorShown(true);
        tlItemList->header()->setSortIndicator(mCheckColIndex,
                                               mSortOrder == 1 ? Qt::AscendingOrder : Qt::DescendingOrder);
        return;
    }
    TfmPickItemSelectionBase::UpdateSortArrow();
}

// A prefill restores only the window placement and skips the base's settings, because
// GetSortFieldIndex fixes its sorting.
void TfmPickItemSelection::LoadSettings()
{
    if (mMultiSelect != issPrefill) {
        TfmPickItemSelectionBase::LoadSettings();
        return;
    }
    if (!PlacementKey().isEmpty())
        TFormPlacement::RestorePlacement(this, PlacementKey());
}

void TfmPickItemSelection::SaveSettings()
{
    if (mMultiSelect != issPrefill) {
        TfmPickItemSelectionBase::SaveSettings();
        return;
    }
    // Column widths are kept for a prefill too, although the rest of the base's settings is not.
    SaveColumnWidths();
    if (!PlacementKey().isEmpty())
        TFormPlacement::SavePlacement(this, PlacementKey());
}

// A prefill always opens with the ticked values on top. Within both groups it sorts by field 1005
// if that has a column, otherwise by 1001, and the column returned is the one of that same field.
int TfmPickItemSelection::GetSortFieldIndex()
{
    if (mMultiSelect != issPrefill)
        return TfmPickItemSelectionBase::GetSortFieldIndex();
    mSortOnCheck = true;
    mSortOrder = 1;
    TRootItem* root = CurrentRoot();
    const int fieldID = ColumnOfField(1005) >= 0 ? 1005 : 1001;
    mSortField = root && root->MetaInfo() ? root->MetaInfo()->FieldList().getField(fieldID) : nullptr;
    return ColumnOfField(fieldID);
}

QString TfmPickItemSelection::GetSettingsSection()
{
    return QStringLiteral("fmPickItemSelection");
}

QString TfmPickItemSelection::GetAlternateFieldLabel()
{
    return mAlternateFieldLabel;
}

void TfmPickItemSelection::HeaderClicked(int column)
{
    TRootItem* root = CurrentRoot();
    if (column == mCheckColIndex && mCheckColIndex >= 0) {
        // Clicking the tick header again turns the order round. The first click starts with ticked
        // values on top and uses the same second field as GetSortFieldIndex.
        if (mSortOnCheck) {
            mSortOrder = -mSortOrder;
        } else {
            mSortOnCheck = true;
            mSortOrder = 1;
            const int fieldID = ColumnOfField(1005) >= 0 ? 1005 : 1001;
            mSortField = root && root->MetaInfo() ? root->MetaInfo()->FieldList().getField(fieldID) : nullptr;
        }
    } else {
        // Clicks outside the columns, or on one without a field, leave the sorting as it is.
        if (column < 0 || column >= int(mColumns.size()) || !mColumns[std::size_t(column)].field)
            return;
        TDataField* field = mColumns[std::size_t(column)].field;
        // A second click on the same field reverses it. Coming from the tick sort, the first click
        // only leaves that sort and starts upwards.
        if (field == mSortField && !mSortOnCheck) {
            mSortOrder = -mSortOrder;
        } else {
            mSortField = field;
            mSortOrder = 1;
            mSortOnCheck = false;
        }
    }
    // Saved before sorting, because the rows change places and the selection is put back after the
    // refill.
    SaveSelection();
    Sort();
    RefillAndRestoreSelection(nullptr);
}

void TfmPickItemSelection::UpdateInterface()
{
    TfmPickItemSelectionBase::UpdateInterface();
    // Null until the constructor body has made the button; an earlier call ends with the base
    // part.
    if (!btSelectItem)
        return;
    const int ticks = mSelectedItems ? mSelectedItems->Count() : 0;
    const int row = SelectedRow();
    QString caption;
    // With issMulti and no ticks the last branch applies, and the button names the selected row
    // that SelectAndClose would then take. A prefill shows its count even at 0.
    if (mMultiSelect == issMulti && ticks > 0) {
        caption = ticks == 1 ? Text("strAddOneItem", "Add 1 Item")
                             : FormatMessageTemplate(Text("strAddItems", "Add %s Items"), {QString::number(ticks)});
    } else if (mMultiSelect == issPrefill) {
        caption = ticks == 1 ? Text("strSelectOneItem", "Select 1 Item")
                             : FormatMessageTemplate(Text("strSelectItems", "Select %s Items"),
                                                     {QString::number(ticks)});
    } else {
        TLookupItem* value = FilteredItem(row);
        const QString name = value ? value->DisplayName() : (mListInfo ? mListInfo->name() : QString());
        caption = FormatMessageTemplate(Text("strSelectItem", "Select \"%s\""), {name});
        // A long name is cut with an ellipsis to the button's width less a scaled 30; the lower
        // bound of 10 keeps the width positive.
        caption = btSelectItem->fontMetrics().elidedText(caption, Qt::ElideRight,
                                                         std::max(10, btSelectItem->width() - ScaleByDPI(30)));
    }
    btSelectItem->setText(caption);
    // A single pick needs a selected row. The other styles accept ticks or a row, so 3 ticks keep
    // the button in place even when the filter leaves no rows.
    const bool enabled = mMultiSelect == issSingle ? row >= 0 : (ticks > 0 || row >= 0);
    btSelectItem->setEnabled(enabled);
    btSelectItem->setVisible(enabled);
}

void TfmPickItemSelection::SelectAndClose()
{
    const int row = SelectedRow();
    TLookupItem* value = FilteredItem(row);
    if (!value && !(mMultiSelect == issPrefill || (mSelectedItems && mSelectedItems->Count() > 0)))
        return;
    mSelectedItemIndex = row;
    if (mSelectedItems) {
        if (mMultiSelect == issSingle) {
            mSelectedItems->Clear();
            mSelectedItems->Add(value);
        } else if (mMultiSelect == issMulti && mSelectedItems->Count() == 0 && value) {
            // Without ticks the selected row counts as the one pick. A prefill adds nothing here,
            // so it can be confirmed with no values at all.
            mSelectedItems->Add(value);
        }
    }
    accept();
}

// Once something is ticked, activating a row no longer closes the dialog, so a stray double click
// cannot end a multiple choice.
void TfmPickItemSelection::RowActivated()
{
    if (mMultiSelect == issSingle || !mSelectedItems || mSelectedItems->Count() == 0)
        SelectAndClose();
}

void TfmPickItemSelection::QuickSearchEnter()
{
    TfmPickItemSelectionBase::QuickSearchEnter();
    if (tlItemList->currentIndex().isValid() && FilteredCount() > 0)
        FocusRow(0, true);
    if (SelectedRow() >= 0)
        SelectAndClose();
}

// Moves by step without wrapping: on the last of 10 rows, row 9, a step of 1 stays put. With no
// row selected, either direction starts at row 0. The focus goes to the list, which handles the
// arrow keys after that.
void TfmPickItemSelection::MoveSelection(int step)
{
    if (FilteredCount() == 0)
        return;
    const int row = SelectedRow();
    if (row < 0)
        FocusRow(0, true);
    else if (row + step >= 0 && row + step < FilteredCount())
        FocusRow(row + step, true);
    tlItemList->setFocus();
}

// Up and Down in the quick search move through the list without leaving the keyboard. Returning
// true ends the handling of that key release.
bool TfmPickItemSelection::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == beQuickSearch && event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
            MoveSelection(key->key() == Qt::Key_Down ? 1 : -1);
            return true;
        }
    }
    return TfmPickItemSelectionBase::eventFilter(watched, event);
}

// Lets the base run the whole add, then turns the new value into a pick.
void TfmPickItemSelection::acAddExecute()
{
    const int before = mLookupList ? mLookupList->Count() : 0;
    TfmPickItemSelectionBase::acAddExecute();
    // The higher count is what proves an add, for instance 12 before and 13 after. mLastEditedItem
    // alone would not, as it could still name a value from an earlier edit.
    TLookupItem* added = mLookupList && mLookupList->Count() > before ? mLastEditedItem : nullptr;
    if (added && mSelectedItems)
        mSelectedItems->Add(added);
    if (mMultiSelect == issSingle) {
        // The new value is the pick; a cancelled add picks nothing.
        if (mSelectedItems && !added)
            mSelectedItems->Clear();
        // The dialog closes as accepted even after a cancelled add, so OpenForm returns true with
        // an empty list in that case.
        accept();
        return;
    }
    // The list is refilled first, since the new value has a row to focus only afterwards.
    RefillKeepingFocus();
    if (added)
        FocusRow(RowOf(added), true);
    UpdateInterface();
}
