#pragma once
// The dialog in which one or several values of a pick list are picked: one
// row (single), ticks (multiple; without ticks the selected row), or a
// pre-filled set of ticks that comes back edited. A new value can be added,
// named after the search text, and one edited from the list's menu.
#include "ui/edit/fPickItemSelectionBase.h"

class QMenu;
class QPushButton;

enum TItemSelectStyle : int { issSingle = 0, issMulti = 1, issPrefill = 2 };

class TfmPickItemSelection;
// The dialog class (this one or a descendant) as OpenForm takes it.
using TPickDialogFormClass = std::unique_ptr<TfmPickItemSelection> (*)(QWidget* owner);

class TfmPickItemSelection : public TfmPickItemSelectionBase {
    Q_OBJECT
public:
    explicit TfmPickItemSelection(QWidget* owner);

    static std::unique_ptr<TfmPickItemSelection> CreateInstance(QWidget* owner);
    // Picks into the caller's list (pre-filled for issPrefill); true on OK.
    // Cancel empties the list and answers false.
    static bool OpenForm(TPickDialogFormClass formClass, QWidget* owner, TLookupListInfo* listInfo,
                         const QString& alternateFieldLabel, TItemSelectStyle style, TDataRefList& selectedItems);

    QWidget* pnButtons = nullptr;
    QToolButton* cmdAddItem = nullptr;
    QWidget* pnSelect = nullptr;
    QPushButton* btSelectItem = nullptr;
    QMenu* pmList = nullptr;
    QAction* cmdEditItem = nullptr;

    // Sets what OpenForm sets (for callers that show the dialog themselves).
    void Setup(TLookupListInfo* listInfo, const QString& alternateFieldLabel, TItemSelectStyle style,
               TDataRefList* selectedItems);
    // Picks the selected row and closes with OK.
    void SelectAndClose();
    void acAddExecute() override;
    // The order of both sorts: ticked first (when on), the sort field, the id.
    int CompareItems(TDataItem* a, TDataItem* b);
    bool IsTicked(TLookupItem* value) const;
    // Ticks or unticks the value of the row.
    void ToggleTick(int row);
    int CheckColIndex() const { return mCheckColIndex; }
    bool SortOnCheck() const { return mSortOnCheck; }
    void QuickSearchEnter() override;

    QVariant CellData(int row, int column, int role) override;
    bool SetCellData(int row, int column, const QVariant& value, int role) override;
    Qt::ItemFlags CellFlags(int row, int column) override;
    QVariant HeaderData(int column, int role) const override;

protected:
    QString GetDefaultNewItemName() override;
    void CreateColumns() override;
    void InitFieldList(TColumnFieldRefList& fieldList) override;
    void UpdateInterface() override;
    bool CanRemoveItems() override { return false; }
    bool CanEditItems() override { return true; }
    void SortValues(TDataRefList& list) override;
    void UpdateSortArrow() override;
    void LoadSettings() override;
    void SaveSettings() override;
    int GetSortFieldIndex() override;
    QString GetSettingsSection() override;
    QString GetAlternateFieldLabel() override;
    void HeaderClicked(int column) override;
    void RowActivated() override;
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    TItemSelectStyle mMultiSelect = issSingle;
    TDataRefList* mSelectedItems = nullptr;
    QString mAlternateFieldLabel;
    int mSelectedItemIndex = -1;
    int mCheckColIndex = -1;
    bool mSortOnCheck = false;

private:
    void RefillKeepingFocus();
    void MoveSelection(int step);
};
