#pragma once
// The rows of the edit screens' lookup trees and what the pick-list editors
// share: a tree row that owns its credit, the dialog of one value for a
// field, and the list manager of a field's list.
#include <QString>
#include <QStringList>
#include <QTreeWidgetItem>
#include <memory>

class QTreeWidget;
class QWidget;
class TDataItem;
class TDataField;
class TLookupItem;
class TLookupList;
class TLookupListInfo;
class TRootItem;

// A row of a credits tree: it owns the credit it shows; a plain lookup tree
// row refers to its value without owning it.
class TCreditTreeRow : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    TDataItem* Data() const { return mData ? mData.get() : mRef; }
    // Takes the object (owned) and drops the previous one.
    void SetOwned(std::unique_ptr<TDataItem> data);
    void SetRef(TDataItem* data);
    // Frees an owned object.
    void Release();
    // Hands an owned object back (nil for a referred one); the row keeps
    // referring to it.
    std::unique_ptr<TDataItem> TakeOwned();

private:
    std::unique_ptr<TDataItem> mData;
    TDataItem* mRef = nullptr;
};

// Shows the long-item tip of the check list on mouse moves (the filter is
// the list's child).
void InstallCheckListToolTip(class QListWidget* checkList);

// The data of a tree row: a credit row's object, else the value in
// kLookupItemRole of column 0.
TDataItem* LookupTreeRowData(QTreeWidgetItem* row);
void SetLookupTreeRowData(QTreeWidgetItem* row, TDataItem* data);

namespace LookupEdit {
// The open collection's field of the id; nil when none.
TDataField* FieldOf(int fieldID);
TLookupList* ListOfField(int fieldID);
TLookupListInfo* ListInfoOfField(int fieldID);
// "Edit"/"Add", a blank and the field's name.
QString DialogTitle(bool add, const QString& fieldName);
// The one-time tip before a new value's first dialog (until the user
// chooses not to see it again).
void ShowNewValueTip(QWidget* owner);
// The credit-role field of that name (-1: none) and the names of all roles.
int RoleIDOfName(const QString& name);
QStringList ListCreditRoleNames();
// Commits and closes a cell editor open in the tree.
void EndTreeEditing(QTreeWidget* tree);
// The value's own dialog for the field; true on OK.
bool EditValue(QWidget* owner, TLookupItem* item, TLookupList* list, int fieldID, bool add);
// Tells the list that the value changed; its objections are not the
// user's concern here.
void NotifyChanged(TLookupList* list, TLookupItem* item);
} // namespace LookupEdit
