// The edit screens' pick-list editors: combos, check lists, memos, lookup
// trees and credit trees, the value dialogs they open and the list manager.
#include "ui/edit/fLookupEdit.h"

#include "model/cCheckField.h"
#include "model/cCredits.h"
#include "model/cDataFields.h"
#include "model/cLookupItems.h"
#include "model/cLookupLists.h"
#include "model/cLookupRefLists.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"
#include "services/DpiUtils.h"
#include "services/LocalisedTexts.h"
#include "services/cVellorPrefs.h"
#include "ui/common/fShowHint.h"
#include "ui/edit/fComicLookupModel.h"
#include "ui/edit/fDataItemBase.h"
#include "ui/edit/fLookupItemBase.h"
#include "ui/edit/fLookupListBase.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>

#include <algorithm>

// ----- Tree rows -----

void TCreditTreeRow::SetOwned(std::unique_ptr<TDataItem> data)
{
    // A row either owns its item in mData or borrows it in mRef. Setting one side clears the
    // other, so no pointer to the previous item stays behind.
    mData = std::move(data);
    mRef = nullptr;
}

// Destroys an item the row owns before it takes the new pointer, so the data passed in must not be
// that same item. The caller keeps the new item alive for as long as the row refers to it.
void TCreditTreeRow::SetRef(TDataItem* data)
{
    mData.reset();
    mRef = data;
}

std::unique_ptr<TDataItem> TCreditTreeRow::TakeOwned()
{
    // The row goes on showing the item it gives away, now as a borrowed one, so the new owner has
    // to outlive the row's use of it. A row that owns nothing returns null and keeps its mRef.
    if (mData)
        mRef = mData.get();
    return std::move(mData);
}

void TCreditTreeRow::Release()
{
    mData.reset();
    mRef = nullptr;
}

// Reads the item of a row of either kind: a TCreditTreeRow holds it itself, while a plain row
// keeps the pointer as a number in column 0. A plain row that was given nothing yields 0 and
// therefore null.
TDataItem* LookupTreeRowData(QTreeWidgetItem* row)
{
    if (!row)
        return nullptr;
    if (auto* own = dynamic_cast<TCreditTreeRow*>(row))
        return own->Data();
    return reinterpret_cast<TDataItem*>(row->data(0, TfmDataItemBase::kLookupItemRole).value<quintptr>());
}

void SetLookupTreeRowData(QTreeWidgetItem* row, TDataItem* data)
{
    if (!row)
        return;
    if (auto* own = dynamic_cast<TCreditTreeRow*>(row))
        own->SetRef(data);
    else
        row->setData(0, TfmDataItemBase::kLookupItemRole, QVariant::fromValue(reinterpret_cast<quintptr>(data)));
}

// ----- Shared steps -----

namespace {

TLookupItem* AsValue(TDataItem* item)
{
    return item ? item->AsLookupItemOrNull() : nullptr;
}

// Null stands for a bad index as well as for an entry without an item; HasCommandEntry relies on
// the second case.
TLookupItem* ComboEntryItem(const QComboBox* combo, int index)
{
    if (!combo || index < 0 || index >= combo->count())
        return nullptr;
    return reinterpret_cast<TLookupItem*>(
        combo->itemData(index, TfmDataItemBase::kLookupItemRole).value<quintptr>());
}

TLookupItem* CheckRowItem(const QListWidgetItem* row)
{
    return row ? reinterpret_cast<TLookupItem*>(row->data(TfmDataItemBase::kLookupItemRole).value<quintptr>())
               : nullptr;
}

QListWidgetItem* NewCheckRow(const QString& text, TLookupItem* item)
{
    auto* row = new QListWidgetItem(text);
    row->setData(TfmDataItemBase::kLookupItemRole, QVariant::fromValue(reinterpret_cast<quintptr>(item)));
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    // Qt draws a check box only for a list item that has a check state, so the state is set even
    // though the row starts unticked.
    row->setCheckState(Qt::Unchecked);
    return row;
}

// The command entry is known by its place and its missing item, not by its text: it comes first
// and carries a null pointer.
bool HasCommandEntry(const QComboBox* combo)
{
    return combo->count() > 0 && !ComboEntryItem(combo, 0);
}

// Refills the combo from its list: a shared model is refreshed, own entries
// are made again (the command entry stays when it was there).
void RefillCombo(QComboBox* combo, TLookupList* list, int fieldID, bool displayNames)
{
    if (!combo || !list)
        return;
    // A shared model supplies the entries itself, so filling the combo by hand would bypass it;
    // refreshing the model is enough.
    if (auto* model = qobject_cast<TLookupListModel*>(combo->model())) {
        model->Refresh();
        return;
    }
    TLookupListEntries entries;
    if (HasCommandEntry(combo))
        list->ListAllWithCommandItem(entries, fieldID, displayNames, 1);
    else
        list->ListAll(entries, displayNames, 1);
    TfmDataItemBase::FillTcxCombo(combo, entries);
}

// Returns -1 for an empty list, so that the first value added with an id of 0 or more already
// counts as higher. CloseUpInTcxComboWithCommand compares the result before and after the manager
// runs.
int HighestID(const TLookupList* list)
{
    int highest = -1;
    for (TDataItem* item : *list)
        highest = std::max(highest, item->Id());
    return highest;
}

// A value of the list made for a dialog; dropped again unless it is kept.
TLookupItem* NewValue(TLookupList* list, const QString& displayName)
{
    // The value is a member of the list from here on, before the user has confirmed anything. Each
    // caller must therefore pass it to DropValue, or extract it, when it is not to stay.
    TLookupItem* value = AsValue(list->AddNew());
    if (value && !displayName.isEmpty())
        value->SetDisplayName(displayName);
    return value;
}

void DropValue(TLookupList* list, TLookupItem* value)
{
    // Extract hands back ownership and the result is not kept, so the value is destroyed here. The
    // caller's pointer must not be used afterwards.
    if (list && value)
        list->Extract(value);
}

// The cell editor open in the tree, if any.
QWidget* OpenTreeEditor(QTreeWidget* tree)
{
    QWidget* focus = QApplication::focusWidget();
    // An open cell editor is a child of the viewport, so the focus tells whether there is one.
    // Focus on the viewport itself means the tree is active but no cell is being edited.
    if (!tree || !focus || focus == tree->viewport() || !tree->viewport()->isAncestorOf(focus))
        return nullptr;
    return focus;
}

// Falls back to the current row when nothing is selected, so a command still has a row to work on
// after the selection was cleared.
QTreeWidgetItem* FirstSelectedRow(QTreeWidget* tree)
{
    const QList<QTreeWidgetItem*> rows = tree ? tree->selectedItems() : QList<QTreeWidgetItem*>();
    if (!rows.isEmpty())
        return rows.first();
    return tree ? tree->currentItem() : nullptr;
}

QStringList NamesOf(TLookupList* list, bool displayNames)
{
    QStringList names;
    if (!list)
        return names;
    TLookupListEntries entries;
    list->ListAll(entries, displayNames, 1);
    names.reserve(int(entries.size()));
    for (const TLookupListEntry& entry : entries)
        names.append(entry.text);
    return names;
}

QString RoleName(int roleID)
{
    TDataField* field = LookupEdit::FieldOf(roleID);
    return field ? field->name() : QString();
}

// Null when the role has no list, when no value comes back for the name, or when the value is not
// a person.
TPersonLookupItem* PersonOfName(int roleID, const QString& name)
{
    TLookupList* list = LookupEdit::ListOfField(roleID);
    TLookupItem* value = list ? list->GetLookupItemByName(name) : nullptr;
    return value ? value->AsPersonOrNull() : nullptr;
}

// Keeps a wait cursor while it lives.
struct TBusyCursor {
    // Qt keeps override cursors on a stack, so each one set needs its own restore; the destructor
    // does that on every way out of the scope.
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// ----- LookupEdit -----

namespace LookupEdit {

// Null without a current root, without its meta info or for a negative id. Callers pass ids
// unchecked and test the result instead, so -1 may be used freely for "no field".
TDataField* FieldOf(int fieldID)
{
    TRootItem* root = CurrentRoot();
    return root && root->MetaInfo() && fieldID >= 0 ? root->MetaInfo()->FieldList().getField(fieldID) : nullptr;
}

// Goes through FieldOf, so it is null in the same cases. The methods below treat a null list as a
// field that has no pick list.
TLookupList* ListOfField(int fieldID)
{
    TRootItem* root = CurrentRoot();
    TDataField* field = FieldOf(fieldID);
    return root && field ? root->LookupListFromField(field) : nullptr;
}

TLookupListInfo* ListInfoOfField(int fieldID)
{
    TRootItem* root = CurrentRoot();
    return root && root->MetaInfo() ? root->MetaInfo()->LookupListInfoList().getListInfoFromFieldID(fieldID)
                                    : nullptr;
}

// With the English defaults, true and "Genre" give "Add Genre", and false gives "Edit Genre".
QString DialogTitle(bool add, const QString& fieldName)
{
    const QString prefix =
        add ? LangText(QStringLiteral("kAdd"), QStringLiteral("Add")) : LangText(QStringLiteral("kEdit"), QStringLiteral("Edit"));
    return prefix + QLatin1Char(' ') + fieldName;
}

void ShowNewValueTip(QWidget* owner)
{
    // The tip comes up before each new value until the user asks not to see it again. When the
    // form returns false the setting stays as it was.
    if (!Prefs || Prefs->LookupHintShown())
        return;
    bool dontShowAgain = false;
    if (TfmShowHint::OpenForm(owner, dontShowAgain))
        Prefs->SetLookupHintShown(dontShowAgain);
}

bool EditValue(QWidget* owner, TLookupItem* item, TLookupList* list, int fieldID, bool add)
{
    TDataField* field = FieldOf(fieldID);
    if (!item || !list || !field)
        return false;
    // The hook takes over for values that already exist. A value being added goes to the standard
    // form, because the hook is not told that it is new.
    if (!add)
        if (const auto& hook = DataItemFormServices().EditLookupItem)
            return hook(owner, item, fieldID, false);
    return TfmLookupItemBase::OpenForm(LookupItemFormClassForField(field), owner, item, list,
                                       DialogTitle(add, field->name()), add);
}

void NotifyChanged(TLookupList* list, TLookupItem* item)
{
    // The value is already changed when this runs. A standard exception raised while the list
    // handles the change ends here, so callers still go on to refill and select.
    try {
        if (list)
            list->ItemChanged(item);
    } catch (const std::exception&) {
    }
}

namespace {

std::vector<TDataField*> CreditRoles()
{
    std::vector<TDataField*> fields;
    TRootItem* root = CurrentRoot();
    if (!root || !root->MetaInfo())
        return fields;
    // The meta info fills a plain reference list; the entries that are data fields are kept in the
    // order given.
    TDataRefList roles(nullptr, nullptr);
    root->MetaInfo()->GetCreditList(roles);
    for (TDataItem* item : roles)
        if (auto* field = dynamic_cast<TDataField*>(item))
            fields.push_back(field);
    return fields;
}

} // namespace

// Finishes a cell edit so that the row holds what was typed. Callers that read, replace or delete
// rows call this first, since they would otherwise see the old text or pull the row away under its
// editor.
void EndTreeEditing(QTreeWidget* tree)
{
    if (QWidget* editor = OpenTreeEditor(tree)) {
        // Both slots are protected in Qt's item view, so they are called by name, and the direct
        // connection makes them run before the call returns. The commit has to come first: closing
        // the editor alone would lose the text.
        QMetaObject::invokeMethod(tree, "commitData", Qt::DirectConnection, Q_ARG(QWidget*, editor));
        QMetaObject::invokeMethod(tree, "closeEditor", Qt::DirectConnection, Q_ARG(QWidget*, editor),
                                  Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    }
}

// The comparison is exact and case-sensitive, and the first role with the name wins. An empty or
// unknown name gives -1, which CreditTreeEdited stores as the role id.
int RoleIDOfName(const QString& name)
{
    if (name.isEmpty())
        return -1;
    for (TDataField* field : CreditRoles())
        if (field->name() == name)
            return field->Id();
    return -1;
}

QStringList ListCreditRoleNames()
{
    QStringList names;
    for (TDataField* field : CreditRoles())
        names.append(field->name());
    return names;
}

} // namespace LookupEdit

using namespace LookupEdit;

// ----- Combos -----

bool TfmDataItemBase::OpenListManager(QWidget* owner, TLookupListInfo* listInfo, int preselectedID, int fieldID)
{
    // The hook replaces the manager window. It takes a field id, so without one the first field of
    // the list info is used, and the preselected id is not passed on. It reports no result, hence
    // the fixed true, which makes callers refill their controls.
    if (const auto& hook = DataItemFormServices().ManageList) {
        if (fieldID < 0 && listInfo && !listInfo->Fields().empty())
            fieldID = listInfo->Fields().front();
        hook(owner, fieldID);
        return true;
    }
    return TfmPickItemSelectionBase::OpenForm(&TfmLookupListBase::CreateInstance, owner, listInfo, preselectedID);
}

bool TfmDataItemBase::editLookupItemFromTcxCombo(QWidget* owner, QComboBox* combo, int fieldID, bool displayNames)
{
    TLookupList* list = ListOfField(fieldID);
    if (!combo)
        return false;
    const QString text = combo->currentText().trimmed();
    const int index = combo->currentIndex();
    // In an editable combo the current index can still point to an entry while other text is
    // typed. The entry counts only when its text equals the shown text; otherwise the value is
    // looked up by name.
    TLookupItem* item = index >= 0 && combo->itemText(index) == combo->currentText() ? ComboEntryItem(combo, index)
                                                                                       : nullptr;
    if (!item && list)
        item = list->FindLookupItemByName(text);
    // An empty combo names nothing to add.
    if (!item && text.isEmpty())
        return false;
    if (item && DataItemFormServices().EditLookupItem && !list) {
        // A combo of a list the collection does not know: only the hook.
        return DataItemFormServices().EditLookupItem(owner, item, fieldID, displayNames);
    }
    if (!list)
        return false;
    bool added = false;
    // The new value joins the list before the dialog opens, and a cancelled dialog takes it out
    // again. Only a value made here is dropped; an existing one survives the cancel.
    if (!item) {
        ShowNewValueTip(owner);
        item = NewValue(list, text);
        added = true;
    }
    if (!EditValue(owner, item, list, fieldID, added)) {
        if (added)
            DropValue(list, item);
        return false;
    }
    // The order matters: the list learns of the change, the combo is rebuilt from the list, and
    // then the value is selected among the new entries. Selecting earlier would be undone by the
    // refill.
    NotifyChanged(list, item);
    RefillCombo(combo, list, fieldID, displayNames);
    setTcxComboFromLookupItem(combo, item);
    return true;
}

void TfmDataItemBase::addLookupItemFromTcxCombo(QWidget* owner, QComboBox* combo, int fieldID)
{
    TDataField* field = FieldOf(fieldID);
    TLookupList* list = ListOfField(fieldID);
    if (!field || !list)
        return;
    TLookupItem* value = NewValue(list, QString());
    if (!value)
        return;
    // The form has three outcomes: luOk keeps the value, luManage leads on to the list manager,
    // and anything else is a cancel.
    const TLookupReturn result = TfmLookupItemBase::OpenFormManageMode(
        LookupItemFormClassForField(field), owner, value, list, DialogTitle(true, field->name()));
    if (result == luOk) {
        NotifyChanged(list, value);
        RefillCombo(combo, list, fieldID, false);
        setTcxComboFromLookupItem(combo, value);
    } else {
        // The unfinished value goes before the manager opens, so the manager does not list it.
        DropValue(list, value);
        if (result == luManage)
            OpenListManager(owner, ListInfoOfField(fieldID), -1, fieldID);
    }
    if (combo)
        combo->setFocus(Qt::OtherFocusReason);
}

void TfmDataItemBase::OnComboAddButtonClick(QWidget* owner, QWidget* button)
{
    if (!button)
        return;
    // The button and its combo carry the same field id in their "Tag" property; the combo is
    // searched for in the whole window.
    const int fieldID = button->property("Tag").toInt();
    QWidget* form = owner ? owner->window() : button->window();
    addLookupItemFromTcxCombo(owner, findComboForFieldID(form, fieldID), fieldID);
}

void TfmDataItemBase::PreventTcxComboResizingBug(QComboBox* combo)
{
    if (combo && combo->lineEdit()) {
        combo->lineEdit()->deselect();
        combo->lineEdit()->setCursorPosition(combo->lineEdit()->text().length());
    }
}

TDataItem* TfmDataItemBase::getDatabaseItemFromTcxCombo(QComboBox* combo, TDataListBase* /*list*/)
{
    if (!combo || combo->currentText().isEmpty())
        return nullptr;
    // The shown text decides, not the current index, so a typed name counts as well. It must match
    // a whole entry including case, and of two equal entries the first is taken.
    const int index = combo->findText(combo->currentText(), Qt::MatchFixedString | Qt::MatchCaseSensitive);
    return index < 0 ? nullptr
                     : reinterpret_cast<TDataItem*>(combo->itemData(index, kLookupItemRole).value<quintptr>());
}

void TfmDataItemBase::setDatabaseItemFromTcxCombo(QComboBox* combo, TDataItem* item)
{
    if (!combo)
        return;
    // Entries are found by pointer. An item that is not in the combo ends as no selection, and an
    // editable combo is then emptied too, so that no text is left without an item behind it.
    const int index = item ? combo->findData(QVariant::fromValue(reinterpret_cast<quintptr>(item)), kLookupItemRole) : -1;
    combo->setCurrentIndex(index);
    if (index < 0 && combo->isEditable())
        combo->clearEditText();
}

QString TfmDataItemBase::editLookupItemFromStringList(QWidget* owner, const QString& text, QStringList* strings,
                                                      int fieldID, TLookupItem*& item, bool showDisplayNames)
{
    TLookupList* list = ListOfField(fieldID);
    if (!list)
        return text;
    // The item parameter goes both ways: a given item is edited directly, a null one is looked up
    // by the text, and a name that is not found becomes a new value.
    TLookupItem* value = item ? item : list->FindLookupItemByName(text.trimmed());
    const bool adding = !value;
    if (adding) {
        ShowNewValueTip(owner);
        value = NewValue(list, text.trimmed());
    }
    // After a cancel the caller gets its own text back. The item is then null if the value was
    // made here, because DropValue has destroyed it, and otherwise the existing value.
    if (!EditValue(owner, value, list, fieldID, adding)) {
        if (adding) {
            DropValue(list, value);
            value = nullptr;
        }
        item = value;
        return text;
    }
    NotifyChanged(list, value);
    if (strings)
        *strings = NamesOf(list, showDisplayNames);
    item = value;
    return value->SortName();
}

QComboBox* TfmDataItemBase::findComboForFieldID(QObject* component, int fieldID)
{
    if (!component)
        return nullptr;
    // The search goes depth first: a child's whole subtree is searched before its next sibling,
    // and the first match wins. A combo without a "Tag" reads as 0, so ids from 1 up are the ones
    // that identify a combo.
    for (QObject* child : component->children()) {
        if (auto* combo = qobject_cast<QComboBox*>(child); combo && combo->property("Tag").toInt() == fieldID)
            return combo;
        if (QComboBox* inner = findComboForFieldID(child, fieldID))
            return inner;
    }
    return nullptr;
}

void TfmDataItemBase::btLookupListClick()
{
    // The control itself, or the composite editor it is part of, names the field.
    QWidget* control = mPrevActiveControl;
    while (control && control != this && control->property("Tag").toInt() <= 0)
        control = control->parentWidget();
    // The walk above ends at a tagged control, at this form or at null; in the last two cases the
    // id is 0 and the manager opens without a list.
    const int fieldID = control && control != this ? control->property("Tag").toInt() : 0;
    TLookupListInfo* info = fieldID > 0 ? ListInfoOfField(fieldID) : nullptr;
    TDataField* field = FieldOf(fieldID);
    if (!info || !field || field->IsDynamic()) {
        OpenListManager(this, nullptr, -1, -1);
        return;
    }
    // What is preselected depends on the control: the value named by a combo's text, the current
    // row of a tree, or the selected row of a check list, whether ticked or not.
    TLookupItem* preselected = nullptr;
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        if (TLookupList* list = info->List())
            preselected = list->FindLookupItemByName(combo->currentText().trimmed());
    } else if (auto* tree = qobject_cast<QTreeWidget*>(control)) {
        preselected = AsValue(LookupTreeRowData(tree->currentItem()));
    } else if (auto* checkList = qobject_cast<QListWidget*>(control)) {
        const QList<QListWidgetItem*> rows = checkList->selectedItems();
        preselected = rows.isEmpty() ? nullptr : CheckRowItem(rows.first());
    }
    OpenListManager(this, info, preselected ? preselected->Id() : -1, fieldID);
}

void TfmDataItemBase::CloseUpInTcxComboWithCommand(QWidget* owner, QComboBox* combo, int fieldID)
{
    TLookupList* list = ListOfField(fieldID);
    // Runs on each close of the drop-down but acts only when the first entry is current and is the
    // command entry. Any ordinary choice returns here.
    if (!combo || combo->currentIndex() != 0 || !HasCommandEntry(combo))
        return;
    if (!list) {
        // A field without a list of its own: only the manager's hook.
        OpenListManager(owner, nullptr, -1, fieldID);
        setTcxComboFromLookupItem(combo, nullptr);
        return;
    }
    const QString typed = combo->currentText().trimmed();
    // Text that differs from the command's own caption is what the user had typed, and the manager
    // opens on the value of that name.
    TLookupItem* preselected =
        !typed.isEmpty() && typed != combo->itemText(0) ? list->FindLookupItemByName(typed) : nullptr;
    const int preselectedID = preselected ? preselected->Id() : -1;
    // Without this the combo would go on showing the command's caption as if it were a value.
    if (!preselected)
        setTcxComboFromLookupItem(combo, nullptr);
    const int highest = HighestID(list);
    if (OpenListManager(owner, ListInfoOfField(fieldID), preselectedID, fieldID))
        RefillCombo(combo, list, fieldID, false);
    // The manager may have removed or merged the preselected value: found again by id.
    TLookupItem* select = nullptr;
    // A higher top id than before means a value was added, and the newest one is selected: with 41
    // before and 43 after, value 43 is chosen. With no rise the preselected value is taken again
    // by its id, or by its pointer when it has no positive id.
    const int newHighest = HighestID(list);
    if (newHighest > highest)
        select = list->FindByID(newHighest);
    else if (preselectedID > 0)
        select = list->FindByID(preselectedID);
    else if (preselected && list->IndexOf(preselected) >= 0)
        select = preselected;
    setTcxComboFromLookupItem(combo, select);
}

// ----- Check lists -----

void TfmDataItemBase::FillTcxCheckList(QListWidget* checkList, TLookupList* list)
{
    if (!checkList)
        return;
    // The ticks go with the rows, even when the list is null. A caller that needs them has to note
    // them first, as manageLookupListFromTcxChecklist does.
    checkList->clear();
    if (!list)
        return;
    TLookupListEntries entries;
    list->ListAllTcx(entries, false, 1);
    for (const TLookupListEntry& entry : entries)
        checkList->addItem(NewCheckRow(entry.text, AsValue(entry.object)));
}

void TfmDataItemBase::getLookupItemRefListFromTcxCheckList(QListWidget* checkList, TDataRefList* refList,
                                                           int /*roleID*/, bool sort)
{
    if (!checkList || !refList)
        return;
    refList->Clear();
    std::vector<TLookupItem*> checked;
    // Rows without an item are passed over, so the result can hold fewer values than there are
    // ticks.
    for (int i = 0; i < checkList->count(); ++i)
        if (checkList->item(i)->checkState() == Qt::Checked)
            if (TLookupItem* item = CheckRowItem(checkList->item(i)))
                checked.push_back(item);
    // Without sorting the values keep the order of the rows, which is the order
    // setTcxCheckListFromLookupItemRefList gave them.
    if (sort)
        std::stable_sort(checked.begin(), checked.end(),
                         [](TLookupItem* a, TLookupItem* b) { return TLookupItem::CompareItems(a, b) < 0; });
    for (TLookupItem* item : checked)
        refList->Add(item);
}

void TfmDataItemBase::getDataCheckFieldListFromTcxCheckList(QListWidget* checkList, TDataCheckFieldList* checkFields,
                                                            int fieldID)
{
    if (!checkList || !checkFields)
        return;
    // Records a decision for each value: ticked and unticked rows both become entries, while a
    // partly checked row is left out. Rows that are ticked, unticked and partly checked thus give
    // two entries.
    TCheckField* field = checkFields->AddCheckField(fieldID);
    for (int i = 0; i < checkList->count(); ++i) {
        const QListWidgetItem* row = checkList->item(i);
        TLookupItem* item = CheckRowItem(row);
        if (!item || row->checkState() == Qt::PartiallyChecked)
            continue;
        const TCheckBoxState state = row->checkState() == Qt::Checked ? cbChecked : cbUnchecked;
        field->DataCheckList().Add(std::make_unique<TDataCheckItem>(field, field, item, state));
    }
}

void TfmDataItemBase::setTcxCheckListFromLookupItemRefList(QListWidget* checkList, const TDataRefList* refList,
                                                           int /*roleID*/)
{
    if (!checkList)
        return;
    for (int i = 0; i < checkList->count(); ++i)
        checkList->item(i)->setCheckState(Qt::Unchecked);
    if (!refList)
        return;
    // The ticked values lead, in the order given.
    int top = 0;
    // The rows above "top" are already placed. With rows A B C D and the values C, A, first C
    // moves to row 0, then A is found at row 1 and stays, giving C A B D. A value listed twice is
    // not found again, since the search starts below the placed rows, and a value without a row is
    // skipped.
    for (TDataItem* entry : *refList) {
        for (int i = top; i < checkList->count(); ++i) {
            if (CheckRowItem(checkList->item(i)) != entry)
                continue;
            // Taking a row passes its ownership to this code until insertItem gives it back to the
            // list.
            QListWidgetItem* row = checkList->takeItem(i);
            row->setCheckState(Qt::Checked);
            checkList->insertItem(top++, row);
            break;
        }
    }
    checkList->viewport()->update();
}

void TfmDataItemBase::setMixedStateTcxCheckListFromLookupItemRefList(QListWidget* checkList,
                                                                     const TDataRefList* /*refList*/, int /*roleID*/)
{
    if (!checkList)
        return;
    for (int i = 0; i < checkList->count(); ++i) {
        QListWidgetItem* row = checkList->item(i);
        // The extra flag lets the user click through all three states, so a row can return to
        // partly checked. getDataCheckFieldListFromTcxCheckList skips rows in that state.
        row->setFlags(row->flags() | Qt::ItemIsUserTristate);
        row->setCheckState(Qt::PartiallyChecked);
    }
}

void TfmDataItemBase::manageLookupListFromTcxChecklist(QWidget* owner, QListWidget* checkList, int fieldID)
{
    TLookupList* list = ListOfField(fieldID);
    if (!checkList || !list)
        return;
    // By id: the manager may merge or remove the ticked values.
    std::vector<int> ticked;
    for (int i = 0; i < checkList->count(); ++i) {
        QListWidgetItem* row = checkList->item(i);
        if (row->checkState() != Qt::Checked)
            continue;
        // A row that only names its value is found by that name.
        TLookupItem* item = CheckRowItem(row);
        if (!item)
            item = list->FindLookupItemByName(row->text());
        if (item)
            ticked.push_back(item->Id());
    }
    // When the manager returns false the rows and their ticks stay untouched.
    if (!OpenListManager(owner, ListInfoOfField(fieldID), -1, fieldID))
        return;
    FillTcxCheckList(checkList, list);
    TDataRefList keep(nullptr, nullptr);
    // An id that the list no longer finds is left out, and a value that comes up twice is added
    // once. The ids keep the order of the rows, so the ticked values lead in the same order as
    // before.
    for (int id : ticked)
        if (TLookupItem* item = list->FindByID(id); item && keep.IndexOf(item) < 0)
            keep.Add(item);
    setTcxCheckListFromLookupItemRefList(checkList, &keep, fieldID);
}

void TfmDataItemBase::addNewItemToChecklistFromTcxEdit(QListWidget* checkList, QLineEdit* edit, TLookupList* list)
{
    // Blank input does nothing at all: the edit keeps its text and the focus does not move.
    if (!edit || edit->text().trimmed().isEmpty())
        return;
    addNewItemToChecklistFromName(checkList, edit->text(), list);
    edit->clear();
    edit->setFocus(Qt::OtherFocusReason);
}

void TfmDataItemBase::addNewItemToChecklistFromName(QListWidget* checkList, const QString& name, TLookupList* list)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || !list)
        return;
    addNewItemToChecklist(checkList, list->GetLookupItemByName(trimmed));
}

void TfmDataItemBase::addNewItemToChecklist(QListWidget* checkList, TLookupItem* item)
{
    if (!checkList || !item)
        return;
    int index = -1;
    // A row matches by its item or by its text, so a row that merely names the value is found too.
    // The match is moved to the top and ticked instead of being added a second time.
    for (int i = 0; i < checkList->count() && index < 0; ++i)
        if (CheckRowItem(checkList->item(i)) == item || checkList->item(i)->text() == item->DisplayName())
            index = i;
    QListWidgetItem* row = index >= 0 ? checkList->takeItem(index) : NewCheckRow(item->SortName(), item);
    row->setCheckState(Qt::Checked);
    checkList->insertItem(0, row);
    checkList->scrollToItem(row);
}

namespace {

// The state of the one long-item tip of all check lists.
struct TCheckListTip {
    QPointer<QListWidget> list;
    int row = -1;
    QTimer* timer = nullptr;
};

TCheckListTip& CheckListTip()
{
    // One tip serves all check lists, as only one can be under the mouse. The timer is made on
    // first use, belongs to the application object, and hides the tip after two seconds.
    static TCheckListTip tip;
    if (!tip.timer) {
        tip.timer = new QTimer(qApp);
        tip.timer->setSingleShot(true);
        tip.timer->setInterval(2000);
        QObject::connect(tip.timer, &QTimer::timeout, [] { QToolTip::hideText(); });
    }
    return tip;
}

} // namespace

void TfmDataItemBase::TcxCheckListBoxToolTip(QListWidget* checkList, const QPoint& pos)
{
    if (!checkList)
        return;
    TCheckListTip& tip = CheckListTip();
    QListWidgetItem* item = checkList->itemAt(pos);
    const int row = item ? checkList->row(item) : -1;
    // Leaving the row, the list or the items ends the tip at once. Clearing the stored row lets
    // the same row show its tip again when the mouse returns to it.
    if (!item || row != tip.row || checkList != tip.list) {
        tip.timer->stop();
        QToolTip::hideText();
        tip.row = -1;
    }
    if (!item)
        return;
    const int textWidth = checkList->fontMetrics().horizontalAdvance(item->text());
    // The two allowances are taken off the list's width: unscaled, a list 200 wide shows the tip
    // for text wider than 156. A row that already had its tip is passed over, so the tip does not
    // come back after the timeout while the mouse stays there.
    if (textWidth <= checkList->width() - ScaleByDPI(24) - ScaleByDPI(20) || row == tip.row)
        return;
    tip.list = checkList;
    tip.row = row;
    QToolTip::showText(checkList->viewport()->mapToGlobal(pos), item->text(), checkList);
    tip.timer->start();
}

namespace {

class TCheckListTipFilter : public QObject {
public:
    // The list is the filter's parent, so the filter is deleted with it and its pointer cannot
    // outlast the list.
    explicit TCheckListTipFilter(QListWidget* list) : QObject(list), mList(list) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseMove)
            TfmDataItemBase::TcxCheckListBoxToolTip(mList, static_cast<QMouseEvent*>(event)->position().toPoint());
        // The event is only watched; returning false lets the list handle the move as usual.
        return false;
    }

private:
    QListWidget* mList;
};

} // namespace

void InstallCheckListToolTip(QListWidget* checkList)
{
    if (!checkList)
        return;
    checkList->setMouseTracking(true);
    // Mouse moves arrive at the viewport, and without tracking only while a button is held down.
    // The filter sits there too, so its positions fit itemAt.
    checkList->viewport()->setMouseTracking(true);
    checkList->viewport()->installEventFilter(new TCheckListTipFilter(checkList));
}

// ----- Memos -----

void TfmDataItemBase::setTcxMemoFromFromLookupItemRefList(QPlainTextEdit* memo, const TDataRefList* refList)
{
    if (!memo)
        return;
    QStringList lines;
    if (refList)
        for (TDataItem* entry : *refList)
            if (TLookupItem* item = AsValue(entry))
                lines.append(item->DisplayName());
    memo->setPlainText(lines.join(QLatin1Char('\n')));
}

void TfmDataItemBase::getLookupItemRefListFromTcxMemo(QPlainTextEdit* memo, TDataRefList* refList, int fieldID)
{
    TLookupList* list = ListOfField(fieldID);
    if (!memo || !refList || !list)
        return;
    refList->Clear();
    std::vector<TLookupItem*> values;
    for (const QString& line : memo->toPlainText().split(QLatin1Char('\n'))) {
        const QString name = line.trimmed();
        if (name.isEmpty())
            continue;
        // Each line is one name. Two lines that lead to the same value count once, and blank lines
        // are skipped.
        TLookupItem* item = list->GetLookupItemByName(name);
        if (item && std::find(values.begin(), values.end(), item) == values.end())
            values.push_back(item);
    }
    // The values are stored in the order of CompareItems, so the order of the lines in the memo is
    // not kept.
    std::stable_sort(values.begin(), values.end(),
                     [](TLookupItem* a, TLookupItem* b) { return TLookupItem::CompareItems(a, b) < 0; });
    for (TLookupItem* item : values)
        refList->Add(item);
}

// ----- Lookup trees -----

void TfmDataItemBase::setTreeFromLookupItemRefList(QTreeWidget* tree, const TDataRefList* refList)
{
    if (!tree)
        return;
    tree->clear();
    if (!refList)
        return;
    for (TDataItem* entry : *refList) {
        TLookupItem* item = AsValue(entry);
        if (!item)
            continue;
        auto* row = new TCreditTreeRow(tree);
        // The row borrows the value, which stays the property of its list; deleting the row does
        // not touch it.
        row->SetRef(item);
        row->setText(0, item->SortName());
        // Tree rows are not editable in Qt unless this flag is added.
        row->setFlags(row->flags() | Qt::ItemIsEditable);
    }
}

void TfmDataItemBase::getLookupItemRefListFromTree(QTreeWidget* tree, TDataRefList* refList, TLookupList* list)
{
    if (!tree || !refList)
        return;
    EndTreeEditing(tree);
    refList->Clear();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = tree->topLevelItem(i);
        const QString text = row->text(0).trimmed();
        if (text.isEmpty())
            continue;
        TLookupItem* item = AsValue(LookupTreeRowData(row));
        // The row's item counts only while the text is still its sort name. If the row of "Horror"
        // is retyped as "Crime", the value is taken from the list by the name "Crime". Without a
        // list the row's item is kept whatever the text says.
        if ((!item || row->text(0) != item->SortName()) && list)
            item = list->GetLookupItemByName(text);
        if (item)
            refList->Add(item);
    }
}

void TfmDataItemBase::DoAddItemToLookupTree(QTreeWidget* tree)
{
    if (!tree)
        return;
    EndTreeEditing(tree);
    // The row starts without text or item and opens for typing at once. If it is left blank,
    // getLookupItemRefListFromTree skips it.
    auto* row = new TCreditTreeRow(tree);
    row->setFlags(row->flags() | Qt::ItemIsEditable);
    tree->setCurrentItem(row, 0);
    tree->editItem(row, 0);
}

void TfmDataItemBase::DoDeleteItemFromLookupTree(QTreeWidget* tree)
{
    if (!tree)
        return;
    // Deleting a row object also removes it from its tree, and an item it owns goes with it.
    qDeleteAll(tree->selectedItems());
}

void TfmDataItemBase::DoDeleteItemFromTree(QTreeWidget* tree)
{
    if (!tree)
        return;
    EndTreeEditing(tree);
    if (auto* row = dynamic_cast<TCreditTreeRow*>(FirstSelectedRow(tree)))
        row->Release();
    qDeleteAll(tree->selectedItems());
}

QTreeWidgetItem* TfmDataItemBase::DoAddItemToTree(QTreeWidget* tree)
{
    if (!tree)
        return nullptr;
    EndTreeEditing(tree);
    auto* row = new TCreditTreeRow(tree, QStringList{QString(), QString()});
    row->setFlags(row->flags() | Qt::ItemIsEditable);
    // The old selection has to go first: FirstSelectedRow would otherwise hand an older row to the
    // commands that follow.
    tree->clearSelection();
    row->setSelected(true);
    tree->setCurrentItem(row, 0);
    tree->setFocus(Qt::OtherFocusReason);
    tree->editItem(row, 0);
    return row;
}

bool TfmDataItemBase::DoLookupTreeKeyDown(QTreeWidget* tree, int& key, Qt::KeyboardModifiers /*shift*/,
                                          bool release)
{
    // While a cell is being edited, Insert and Delete belong to its editor, so they are left alone
    // here.
    if (!tree || OpenTreeEditor(tree))
        return false;
    if (key == Qt::Key_Insert) {
        DoAddItemToTree(tree);
        // A key of 0 together with the result true tells the caller that the key has been used up.
        key = 0;
        return true;
    }
    if (key == Qt::Key_Delete) {
        if (release)
            DoDeleteItemFromTree(tree);
        else
            DoDeleteItemFromLookupTree(tree);
        key = 0;
        return true;
    }
    return false;
}

namespace {

void MoveSelectedRow(QTreeWidget* tree, int step)
{
    QTreeWidgetItem* row = FirstSelectedRow(tree);
    if (!row)
        return;
    const int from = tree->indexOfTopLevelItem(row);
    const int to = from + step;
    // The first row cannot go up and the last cannot go down. A row that is not at the top level
    // has index -1 and stays where it is.
    if (from < 0 || to < 0 || to >= tree->topLevelItemCount())
        return;
    tree->takeTopLevelItem(from);
    // The same row object goes back in, so its texts and its item are kept. The selection is then
    // set again, which lets repeated moves carry on with this row.
    tree->insertTopLevelItem(to, row);
    tree->clearSelection();
    row->setSelected(true);
    tree->setCurrentItem(row);
}

} // namespace

void TfmDataItemBase::MoveSelectedRowUp(QTreeWidget* tree)
{
    if (tree)
        MoveSelectedRow(tree, -1);
}

void TfmDataItemBase::MoveSelectedRowDown(QTreeWidget* tree)
{
    if (tree)
        MoveSelectedRow(tree, 1);
}

void TfmDataItemBase::clearTree(QTreeWidget* tree)
{
    if (!tree)
        return;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (auto* row = dynamic_cast<TCreditTreeRow*>(tree->topLevelItem(i)))
            row->Release();
    tree->clear();
}

void TfmDataItemBase::LookupTreeMRUClick(QWidget* owner, QTreeWidget* tree, QStringList* recent, int fieldID,
                                         bool showDisplayNames)
{
    if (!tree)
        return;
    EndTreeEditing(tree);
    QTreeWidgetItem* row = FirstSelectedRow(tree);
    if (!row)
        return;
    // The edit may replace the item or leave it null, so the text and the pointer are written back
    // together below. After a cancel the text is the old one.
    TLookupItem* item = AsValue(LookupTreeRowData(row));
    const QString result = editLookupItemFromStringList(owner, row->text(0), recent, fieldID, item, showDisplayNames);
    row->setText(0, result);
    SetLookupTreeRowData(row, item);
}

// ----- Credit trees -----

void TfmDataItemBase::InitCreditTree(QTreeWidget* tree)
{
    if (!tree)
        return;
    tree->setColumnCount(2);
    tree->setHeaderLabels({LangText(QStringLiteral("IDS_8"), QStringLiteral("Role")),
                           LangText(QStringLiteral("IDS_9"), QStringLiteral("Name"))});
    tree->setColumnWidth(0, ScaleByDPI(80));
    tree->setRootIsDecorated(false);
}

void TfmDataItemBase::InitCastTree(QTreeWidget* tree)
{
    if (!tree)
        return;
    tree->setColumnCount(2);
    tree->setHeaderLabels({LangText(QStringLiteral("strActor"), QStringLiteral("Actor")),
                           LangText(QStringLiteral("strCharacter"), QStringLiteral("Character"))});
    tree->setRootIsDecorated(false);
}

void TfmDataItemBase::InitRoleMenu(QMenu* menu, int creditGroup, const std::function<void(int roleID)>& onClick)
{
    TRootItem* root = CurrentRoot();
    if (!menu || !root || !root->MetaInfo())
        return;
    // Clearing first lets the menu be built again for another group without entries piling up.
    menu->clear();
    TDataRefList roles(nullptr, nullptr);
    root->MetaInfo()->GetCreditList(roles);
    for (TDataItem* item : roles) {
        auto* field = dynamic_cast<TCreditDataField*>(item);
        if (!field || field->CreditGroup() != creditGroup)
            continue;
        QAction* action = menu->addAction(field->Label_());
        action->setData(field->Id());
        const int roleID = field->Id();
        // The handler runs long after this loop has ended, so it holds its own copies of the id
        // and of the callback.
        QObject::connect(action, &QAction::triggered, menu, [onClick, roleID] {
            if (onClick)
                onClick(roleID);
        });
    }
}

void TfmDataItemBase::setTreeFromCreditList(QTreeWidget* tree, TCreditList* credits)
{
    if (!tree)
        return;
    clearTree(tree);
    if (!credits)
        return;
    for (int i = 0; i < credits->Count(); ++i) {
        TCreditItem* credit = credits->getItem(i);
        auto* row = new TCreditTreeRow(tree);
        // Each row owns a copy, so edits in the tree leave the credit list alone until
        // getCreditListFromTree writes them back.
        row->SetOwned(credit->Copy(nullptr, nullptr, true, true));
        row->setText(0, RoleName(credit->RoleID()));
        row->setText(1, TLookupItem::SafeSortName(credit->Person()));
        row->setFlags(row->flags() | Qt::ItemIsEditable);
    }
}

QTreeWidgetItem* TfmDataItemBase::DoAddItemToCreditTree(QTreeWidget* tree, int roleID)
{
    if (!tree)
        return nullptr;
    EndTreeEditing(tree);
    // The new credit has a role but no person. The row is neither selected nor opened for editing
    // here; the caller gets it back for that. As long as its name is empty, getCreditListFromTree
    // leaves it out.
    auto credit = std::make_unique<TCreditItem>(nullptr, nullptr);
    credit->SetRoleID(roleID);
    auto* row = new TCreditTreeRow(tree, QStringList{RoleName(roleID), QString()});
    row->SetOwned(std::move(credit));
    row->setFlags(row->flags() | Qt::ItemIsEditable);
    return row;
}

void TfmDataItemBase::CreditTreeEdited(QTreeWidget* tree, int column)
{
    // Only the name column changes the credit; an edit of the role text is not taken over here.
    if (!tree || column != 1)
        return;
    auto* row = dynamic_cast<TCreditTreeRow*>(FirstSelectedRow(tree));
    if (!row)
        return;
    TCreditItem* credit = row->Data() ? row->Data()->AsCreditOrNull() : nullptr;
    // A row added without a credit, as DoAddItemToTree does, gets one now, with the role found
    // from the text in column 0. The raw pointer stays valid after the move, because the row now
    // owns the object.
    if (!credit) {
        auto made = std::make_unique<TCreditItem>(nullptr, nullptr);
        made->SetRoleID(LookupEdit::RoleIDOfName(row->text(0)));
        credit = made.get();
        row->SetOwned(std::move(made));
    }
    const QString name = row->text(1).trimmed();
    // Emptying the name removes the person from the credit but keeps its role.
    credit->SetPerson(name.isEmpty() ? nullptr : PersonOfName(credit->RoleID(), name));
}

void TfmDataItemBase::FillCreditsMRU(QTreeWidget* tree, QStringList* recent)
{
    if (!tree || !recent)
        return;
    TBusyCursor busy;
    TDataItem* data = LookupTreeRowData(FirstSelectedRow(tree));
    // The names offered depend on the role of the selected row, so the list is made again for each
    // row. A row without a credit offers none.
    TCreditItem* credit = data ? data->AsCreditOrNull() : nullptr;
    *recent = credit ? NamesOf(ListOfField(credit->RoleID()), false) : QStringList();
}

void TfmDataItemBase::CreditTreeMRUClick(QWidget* owner, QTreeWidget* tree, QStringList* recent)
{
    if (!tree)
        return;
    EndTreeEditing(tree);
    QTreeWidgetItem* row = FirstSelectedRow(tree);
    TDataItem* data = LookupTreeRowData(row);
    TCreditItem* credit = data ? data->AsCreditOrNull() : nullptr;
    if (!credit)
        return;
    TLookupItem* person = credit->Person();
    // The role id doubles as the field id, so the edit runs on the pick list of that role. The
    // person variable comes back as the chosen value or null.
    const QString result =
        editLookupItemFromStringList(owner, row->text(1), recent, credit->RoleID(), person, false);
    credit->SetPerson(person ? person->AsPersonOrNull() : nullptr);
    row->setText(0, RoleName(credit->RoleID()));
    row->setText(1, result);
    // Refilled after a cancel as well, so the names match the list in either case.
    FillCreditsMRU(tree, recent);
}

bool TfmDataItemBase::DoCreditTreeKeyDown(QTreeWidget* tree, QMenu* menu, int& key, Qt::KeyboardModifiers shift,
                                          bool release)
{
    if (!tree || OpenTreeEditor(tree))
        return false;
    if (key == Qt::Key_Insert) {
        // A credit needs its role first, so Insert opens the role menu instead of adding a blank
        // row as in the other trees.
        if (menu)
            menu->popup(QCursor::pos());
        key = 0;
        return true;
    }
    if (key == Qt::Key_Delete)
        return DoLookupTreeKeyDown(tree, key, shift, release);
    return false;
}

void TfmDataItemBase::getCreditListFromTree(QTreeWidget* tree, TCreditList* credits)
{
    if (!tree || !credits)
        return;
    // Only the credits the list held are freed: the list is filled again.
    credits->ClearAndFree();
    EndTreeEditing(tree);
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = tree->topLevelItem(i);
        TDataItem* data = LookupTreeRowData(row);
        TCreditItem* credit = data ? data->AsCreditOrNull() : nullptr;
        // Rows without a role text or without a credit are skipped, and so are rows with a blank
        // name further down; the order of the rest is kept.
        if (row->text(0).isEmpty() || !credit)
            continue;
        const QString name = row->text(1).trimmed();
        if (name.isEmpty())
            continue;
        // The list receives a copy, so the tree keeps its own credits and can be edited and read
        // again.
        std::unique_ptr<TDataItem> copy = credit->Copy(nullptr, nullptr, true, true);
        TCreditItem* copied = copy->AsCreditOrNull();
        // A typed name may not have reached the credit yet; the person is then looked up by the
        // name through the role's list. A person already set is kept.
        if (!copied->Person())
            copied->SetPerson(PersonOfName(copied->RoleID(), name));
        // A full list ends the loop, so the remaining rows are not stored.
        if (credits->IsFull())
            break;
        credits->AddOwned(std::move(copy));
    }
}

void TfmDataItemBase::PersonLookupTreeMRUClick(QWidget* owner, QTreeWidget* tree, QStringList* recent, int fieldID,
                                               bool showDisplayNames)
{
    if (!tree)
        return;
    EndTreeEditing(tree);
    QTreeWidgetItem* row = FirstSelectedRow(tree);
    TLookupList* list = ListOfField(fieldID);
    if (!row || !list)
        return;
    // The texts are read before anything changes the row: column 0 is the display name and column
    // 3 the sort name. Columns 1 and 2 only help to tell whether the row holds anything.
    const QString name = row->text(0), text1 = row->text(1), text2 = row->text(2), sortName = row->text(3);
    TLookupItem* person = AsValue(LookupTreeRowData(row));
    if (!name.isEmpty() || !text1.isEmpty() || !text2.isEmpty() || !sortName.isEmpty()) {
        const auto applyNames = [&](TLookupItem* target) {
            // The display name is the typed name if there is one, otherwise the sort name, and it
            // is generated only when both are empty.
            target->SetSortName(sortName);
            if (!name.isEmpty())
                target->SetDisplayName(name);
            else if (!sortName.isEmpty())
                target->SetDisplayName(sortName);
            else
                target->GenerateDisplayname();
        };
        if (person) {
            applyNames(person);
        } else {
            person = NewValue(list, QString());
            applyNames(person);
            // An equivalent person already in the list is taken instead.
            std::unique_ptr<TDataItem> made = list->Extract(person);
            // The new person is out of the list during the search, so it cannot be found as its
            // own equivalent. If another one is found, the new person is destroyed at the end of
            // this block; otherwise it goes back into the list.
            if (TLookupItem* existing = AsValue(list->FindEquivalent(made.get()))) {
                person = existing;
                applyNames(existing);
            } else {
                list->AddOwned(std::move(made));
            }
        }
    }
    const QString result = editLookupItemFromStringList(owner, sortName, recent, fieldID, person, showDisplayNames);
    // The row is rewritten from the person the edit left behind, including its id in column 4.
    // With no person the id cell is emptied.
    SetLookupTreeRowData(row, person);
    row->setText(0, TLookupItem::SafeName(person));
    row->setText(3, result);
    row->setText(4, person ? QString::number(person->Id()) : QString());
    if (tree->columnCount() > 5)
        row->setText(5, QString());
    if (recent)
        *recent = NamesOf(list, showDisplayNames);
}

// ----- Collection status -----

namespace {

// Gives the order of the combo's entries. Filling, reading and setting all go through this table,
// so a change of order here keeps the three in step.
constexpr TCollectionStatus kStatusOrder[] = {csInCollection, csForSale, csWanted,
                                              csOnOrder,      csSold,    csNotInCollection};

} // namespace

void TfmDataItemBase::InitCollectionStatusLookup(QComboBox* combo)
{
    if (!combo)
        return;
    combo->clear();
    for (TCollectionStatus status : kStatusOrder)
        combo->addItem(CollectionStatusName(status));
}

TCollectionStatus TfmDataItemBase::GetCollectionStatusFromLookup(QComboBox* combo)
{
    const int index = combo ? combo->currentIndex() : -1;
    // No selection, or an index beyond the table, gives csUndefined. The index has a meaning only
    // in a combo filled by InitCollectionStatusLookup: entry 2, for instance, is csWanted.
    return index >= 0 && index < int(std::size(kStatusOrder)) ? kStatusOrder[index] : csUndefined;
}

void TfmDataItemBase::SetCollectionStatusFromLookup(QComboBox* combo, TCollectionStatus status)
{
    if (!combo)
        return;
    const auto* found = std::find(std::begin(kStatusOrder), std::end(kStatusOrder), status);
    // A status that is not in the table, such as csUndefined, selects the first entry, so reading
    // the combo afterwards gives csInCollection.
    combo->setCurrentIndex(found == std::end(kStatusOrder) ? 0 : int(found - std::begin(kStatusOrder)));
}
