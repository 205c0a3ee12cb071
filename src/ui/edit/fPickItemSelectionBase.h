#pragma once
// The base of every pick-list window: the values of one pick list in a
// list view with configurable columns, quick search (narrowing while the
// text grows), incremental search by typing, sorting by header click, add,
// edit with Next and Previous, remove with the clean-up of every use,
// select unused and an in-list edit mode. The list is a lazy model over
// the shown values: no object per row. The pick dialog and the list
// manager derive from it and override its virtual steps.
#include "ui/edit/EditItemCallback.h"

#include <QAbstractItemModel>
#include <QDialog>
#include <QStyledItemDelegate>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QTimer;
class QTreeView;
class QToolButton;
class TColumnFieldRefList;
class TDataField;
class TDataItem;
class TDataRefList;
class TLookupItem;
class TLookupList;
class TLookupListInfo;
class TfmPickItemSelectionBase;

// A pick-list window class as the class operations take it.
using TPickListFormClass = std::unique_ptr<TfmPickItemSelectionBase> (*)(QWidget* owner);

// The text an in-list currency cell stores: a leading currency symbol is
// dropped (a minus sign is kept); for a floating-point field a text that is
// no number, and zero, become empty, other numbers their shortest form with
// up to 15 significant digits.
QString ValidateCurrencyText(const QString& text, const QString& currencySymbol, bool floatField);

// One column of the list: a field of the pick list's values (Tag = field
// id), or the pick dialog's tick column (id -1, no field).
struct TPickColumn {
    int fieldID = -1;
    TDataField* field = nullptr;
    QString caption;
    int width = 100;
};

// The rows of the list, read from the window's shown values on demand.
class TPickListModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TPickListModel(TfmPickItemSelectionBase& form);
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // The rows or columns changed as a whole.
    void Reset();
    // Every cell may show something else; the rows stay.
    void Repaint();

private:
    TfmPickItemSelectionBase& mForm;
};

// The cell editors of the in-list edit mode, by the column's field.
class TPickListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TPickListDelegate(TfmPickItemSelectionBase& form);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    TfmPickItemSelectionBase& mForm;
};

class TfmPickItemSelectionBase : public QDialog {
    Q_OBJECT
public:
    explicit TfmPickItemSelectionBase(QWidget* owner);
    ~TfmPickItemSelectionBase() override;

    static std::unique_ptr<TfmPickItemSelectionBase> CreateInstance(QWidget* owner);
    // Shows the window of the class over the list (nil: the remembered one)
    // with the value of the id selected (below 1: none); true when anything
    // was changed.
    static bool OpenForm(TPickListFormClass formClass, QWidget* owner, TLookupListInfo* listInfo,
                         int preselectedID);

    // --- Controls ---
    QWidget* pnCurrentList = nullptr;
    QLabel* laCurrentList = nullptr;
    QLineEdit* beQuickSearch = nullptr;
    QTreeView* tlItemList = nullptr;
    QAction* acAdd = nullptr;
    QAction* acEdit = nullptr;
    QAction* acRemove = nullptr;
    QAction* acSelectUnused = nullptr;
    QAction* acRefresh = nullptr;
    QAction* acDoQuickSearch = nullptr;
    QAction* acClearQuickSearch = nullptr;
    QAction* acToggleEditMode = nullptr;
    // F1: the help topic of the window.
    QAction* acHelp = nullptr;
    QTimer* tiIncrementalSearch = nullptr;
    QTimer* tiEditIncSearch = nullptr;

    // --- Commands ---
    virtual void acAddExecute();
    void acEditExecute();
    void acRemoveExecute();
    void acSelectUnusedExecute();
    void acRefreshExecute();
    void acToggleEditModeExecute();
    // The search box's text changed (typing).
    void QuickSearchTextChanged(const QString& text);
    // Enter in the search box: the whole list is searched.
    virtual void QuickSearchEnter();

    // --- Selection keeping ---
    void SaveSelection();
    void RestoreSelection(TLookupItem* value);
    void RefillAndRestoreSelection(TLookupItem* value);

    // The navigation callback handed to the lookup item dialog.
    void GetEditItem(TGetAction action, TDataItem*& item, bool& nextAllowed, bool& previousAllowed);

    // Quick search: the shown values become those whose search string holds
    // the text (case-insensitive); an empty text shows the whole list.
    virtual void ApplyQuickSearch(const QString& text, bool wholeList);

    // Clears every use of the values and takes them out of the list, with a
    // progress window for long runs.
    void RemoveLookupItems(const std::vector<TLookupItem*>& values);
    // --- Merge and name generation (the list manager's commands) ---
    void MergeSelectedItems(TLookupItem* target);
    void ConfirmMergeSelected();
    void ConfirmMergeSelectedTo(TLookupItem* target);
    void GenerateSortNamesForSelection();
    void GenerateDisplayNamesForSelection();
    // Makes each selected value's name anew, then re-sorts and keeps the selection.
    void RegenerateNamesOfSelection(void (TLookupItem::*generate)());

    // --- What the list model reads ---
    int FilteredCount() const;
    TLookupItem* FilteredItem(int row) const;
    const std::vector<TPickColumn>& Columns() const { return mColumns; }
    virtual QVariant CellData(int row, int column, int role);
    virtual bool SetCellData(int row, int column, const QVariant& value, int role);
    virtual Qt::ItemFlags CellFlags(int row, int column);
    virtual QVariant HeaderData(int column, int role) const;
    // Writes an edited cell into its value (in-list edit mode).
    void CommitCellText(int row, int column, const QString& text);
    bool CanEditCell(int row, int column);

    // --- State ---
    bool Modified() const { return mModified; }
    bool InEditMode() const;
    // A cell editor of the list is open.
    bool CellEditorOpen() const;
    TLookupListInfo* ListInfo() const { return mListInfo; }
    TLookupList* LookupList() const { return mLookupList; }
    TDataRefList& FilteredItems() const { return *mFilteredItems; }
    TDataField* SortField() const { return mSortField; }
    int SortOrder() const { return mSortOrder; }
    const QString& CurrentFilterString() const { return mCurrentFilterString; }
    // The selected values in row order.
    std::vector<TLookupItem*> SelectedValues() const;
    int SelectedRow() const;
    // Selects exactly these rows (the first is focused).
    void SelectRows(const std::vector<int>& rows);
    TLookupItem* LastEditedItem() const { return mLastEditedItem; }
    void SetListInfo(TLookupListInfo* info) { mListInfo = info; }

protected:
    // --- The virtual steps, in the base's order ---
    virtual QString GetDefaultNewItemName();
    virtual void FillItemList();
    virtual void InitItemNode(int row, TLookupItem* value);
    virtual void CreateColumns();
    virtual void InitFieldList(TColumnFieldRefList& fieldList);
    virtual void UpdateInterface();
    virtual bool GetAutoResort();
    virtual bool CanRemoveItems();
    virtual bool CanEditItems();
    virtual void SortFilteredList();
    virtual void Sort();
    virtual void UpdateSortArrow();
    virtual void SetIncrementalSearchText(const QString& text);
    virtual void AppendIncrementalSearchText(const QString& text);
    virtual void ShowItemCount(int count);
    virtual void LoadSettings();
    virtual void SaveSettings();
    virtual void SaveColumnWidths();
    virtual void LoadColumnWidths();
    virtual int GetSortFieldIndex();
    virtual QString GetSettingsSection();
    virtual QString GetAlternateFieldLabel();
    virtual void InitLookupList();
    // A click on the header of the column.
    virtual void HeaderClicked(int column);
    // Enter or a double click on a row outside edit mode.
    virtual void RowActivated();

    // The show sequence: settings, list, columns, recount, search, fill.
    virtual void FormShow();
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The list's name as captions show it.
    QString ListCaptionName();
    // Rebuilds the columns from mFieldList.
    void BuildColumnsFromFieldList();
    int ColumnOfField(int fieldID) const;
    // The row of the value among the shown ones; -1 when not shown.
    int RowOf(TLookupItem* value) const;
    void FocusRow(int row, bool scroll);
    // Sorts a list of values with the window's order.
    virtual void SortValues(TDataRefList& list);
    // The whole list in the window's order, kept between searches so that a
    // keystroke filters an ordered list instead of sorting its result; made
    // again after anything that may change the order or the values.
    const TDataRefList& SortedAll();
    void InvalidateSortedAll();

    TLookupListInfo* mListInfo = nullptr;
    TLookupList* mLookupList = nullptr;
    std::unique_ptr<TColumnFieldRefList> mFieldList;
    std::unique_ptr<TDataRefList> mFilteredItems;
    std::unique_ptr<TDataRefList> mUpdateList;
    std::unique_ptr<TDataRefList> mSortedAll;
    bool mSortedAllValid = false;
    std::vector<TPickColumn> mColumns;
    bool mModified = false;
    TDataField* mSortField = nullptr;
    int mSortOrder = 1;
    bool mIgnoreEvents = false;
    QString mCurrentFilterString;
    std::vector<int> mPreSelectedIDs;
    std::vector<int> mSelectedIds;
    int mListTopIndex = -1;
    TLookupItem* mEditItem = nullptr;
    TLookupItem* mLastEditedItem = nullptr;
    int mEditItemIndex = -1;
    bool mWasItemEdited = false;
    bool mShown = false;
    QString mIncrementalText;
    TPickListModel* mModel = nullptr;
    QWidget* pnTop = nullptr;
    QToolButton* btDoQuickSearch = nullptr;
    QToolButton* btClearQuickSearch = nullptr;

private:
    void CreateControls();
    void IncrementalSearchKey(const QString& text);
    void IncrementalSearchTimeout();
};
