#pragma once
// The editor of one multi-value pick-list field on the edit screens
// (credits, characters, signed by, tags): one row per value with a column
// per configured field of the value, values added through the field's pick
// dialog (or a credit role's), removed by click or Delete, reordered by
// dragging, sorted by a header click and edited in place. The screen fills
// the grid from the item's list and collects the rows back when it saves;
// the grid never writes the item itself.
#include "model/cCheckField.h"

#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QWidget>
#include <memory>
#include <vector>

class QLabel;
class QMenu;
class QToolButton;
class TDataField;
class TDataItem;
class TDataListBase;
class TDataRefList;
class TLookupList;
class TCreditList;
class TfrmLookupGrid;

// The grid's tree: drops move rows by the frame's rules.
class TLookupGridTree : public QTreeWidget {
    Q_OBJECT
public:
    TLookupGridTree(TfrmLookupGrid& frame, QWidget* parent);

protected:
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;

private:
    TfrmLookupGrid& mFrame;
};

// The in-cell editors and the row-handle and remove icons.
class TLookupGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TLookupGridDelegate(TfrmLookupGrid& frame);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TfrmLookupGrid& mFrame;
};

class TfrmLookupGrid : public QWidget {
    Q_OBJECT
public:
    explicit TfrmLookupGrid(QWidget* owner);
    ~TfrmLookupGrid() override;

    // Field ids the grid treats specially.
    static constexpr int kIDField = 1;
    static constexpr int kDisplayNameField = 1001;
    static constexpr int kSortNameField = 1005;
    static constexpr int kRoleField = 1017;

    // --- Controls ---
    QWidget* pnTop = nullptr;
    QLabel* laLabel = nullptr;
    QToolButton* btAdd = nullptr;
    QWidget* pnCustom = nullptr;
    QToolButton* btAlmanex = nullptr;
    QToolButton* btCustom = nullptr;
    QWidget* pnBottom = nullptr;
    TLookupGridTree* cxTreeItems = nullptr;
    QWidget* pnBottomGap = nullptr;
    QMenu* pmItem = nullptr;
    QAction* miModifyFieldItem = nullptr;
    QAction* miManagePickList = nullptr;
    QMenu* pmCredits = nullptr;

    // Configures the grid once, when the screen is shown.
    // The rows' credits, copied, in the place of the list's; the list is
    // left alone when it already holds the same roles and persons in order.
    void WriteCreditList(TCreditList& credits);
    void Init(QWidget* form, int fieldID, const std::vector<int>& columnIDs, TDataItem* editItem, bool canReorder,
              bool canSort, const std::vector<int>& defaultColumnWidths, const std::vector<bool>& columnsEditable,
              const QString& alternateLabel, const QString& alternateButtonLabel, int bottomGap, bool multiSelect,
              bool showRoleCombo, int customWidth);
    // One row per entry, in list order (credit rows hold copies of the credits).
    void setTreeFromPersonLookupItemRefList(const TDataListBase& list, bool resetGrid);
    // The rows' objects in row order: credits re-resolve their persons (by
    // id, else by name, created when missing); rows with an empty name are
    // dropped. Credit objects stay owned by their rows.
    void getPersonLookupItemRefListFromTree(TDataRefList& list, TLookupList* lookupList);
    // Writes the collected rows of a plain pick-list grid into the item's
    // list when they differ from it (names not in the list are looked up
    // only, or made when lookupList is given).
    void WriteToRefList(TDataRefList& items, TLookupList* lookupList);
    // The values of these names, each once; a name the list lacks is a
    // row of its own until the rows are collected with the list (so that a
    // cancelled screen adds nothing to the pick list).
    void AddLookupItemByString(const QStringList& strings);
    void Enable();
    void Disable();
    bool IsGridEnabled() const { return mEnabled; }
    void ShowCustomToggle();
    TCheckBoxState Custom() const;
    void SetCustom(TCheckBoxState value);
    void LoadSettings();
    void SaveSettings();
    void SetValuesForNode(QTreeWidgetItem* row);
    QTreeWidget* Tree() const { return cxTreeItems; }
    // The item the screen shows now (asked whether it is linked online).
    void SetEditItem(TDataItem* item) { mEditItem = item; }

    // --- Commands ---
    void AddFromPickList();
    void AddRowForItem(TDataItem* item);
    void RemoveSelectedRows();
    void EditSelectedItem(bool modify);
    void RebuildRows(TDataItem* keepSelected);
    void HeaderClick(int column);
    void FitColumns(int changedColumn);
    void PrepareLookupCombo(int fieldID, TDataItem* object);
    void EditComboLookupItem();
    // False (after telling the user) when the name is another value's.
    bool DisplayColumnValidate(TDataItem* object, const QString& text);
    void ApplyEditedCell(QTreeWidgetItem* row, int column, const QString& text);
    void NotifyLookupItemModified(TDataItem* object);
    void BuildCreditRoleMenu();
    // Drag and drop: whether a row may be dropped on the target row (-1:
    // below the rows), and the move itself.
    bool CanDropOn(int targetRow) const;
    void MoveRowOnto(int targetRow);

    // --- State ---
    int FieldID() const { return mFieldID; }
    int CurrentCreditID() const { return mCurrentCreditID; }
    void SetCurrentCreditID(int id) { mCurrentCreditID = id; }
    bool IsCreditGrid() const;
    int RowCount() const { return cxTreeItems->topLevelItemCount(); }
    TDataItem* RowObject(int row) const;
    // The column of the field's data (-1: none); the remove and id columns.
    int ColumnOfField(int fieldID) const;
    int RemoveColumn() const { return cxTreeItems->columnCount() - 2; }
    int IdColumn() const { return cxTreeItems->columnCount() - 1; }
    bool ColumnEditable(int column) const;
    int ColumnTag(int column) const;
    const QStringList& ComboItems() const { return mComboItems; }
    int CurrentLookupMRU() const { return mCurrentLookupMRU; }
    QString SettingsSection() const;
    // Starts a cell edit: keeps a full copy of the row's object.
    void BeginCellEdit(QTreeWidgetItem* row);

signals:
    void OnChange();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct TColumn {
        int tag = 0;
        TDataField* field = nullptr;
        bool editable = false;
    };
    QTreeWidgetItem* AppendRow(TDataItem* object, std::unique_ptr<TDataItem> owned);
    TDataField* GridField() const;
    TLookupList* ListServingObject(TDataItem* object) const;
    void RestoreOnce();
    void SetIconColumnsVisible(bool visible);
    void Changed();

    QWidget* mForm = nullptr;
    int mFieldID = -1;
    int mCurrentCreditID = -1;
    int mCurrentLookupMRU = -1;
    bool mReorder = false;
    TDataItem* mEditItem = nullptr;
    std::unique_ptr<TDataItem> mEditLookupItem;
    int mRowHeight = 21;
    std::vector<int> mDefaultColumnWidths;
    bool mIgnoreSizeChange = false;
    bool mColumnSizesModified = false;
    bool mNeedsRestore = true;
    TDataField* mSortField = nullptr;
    int mSortOrder = 1;
    bool mCanSort = false;
    bool mIncludeCreditRoles = false;
    bool mMultiSelect = false;
    bool mEnabled = true;
    bool mInitialised = false;
    std::vector<TColumn> mColumns;
    QStringList mComboItems;
    // The role combo drops down at once on its next activation.
    bool mDropDownRoleCombo = false;
    friend class TLookupGridDelegate;
};
