#pragma once
// The filter editor: the saved filters on the right (new, duplicate,
// rename, remove, drag into another order), the condition tree of the one
// being edited on the left with its commands, and the whole filter as text
// below. OK makes the edited filter the active one; Cancel puts the saved
// filters back as they were.
#include "filters/cFilterEditor.h"
#include "ui/common/cAppSkins.h"

#include <QDialog>
#include <memory>

class QAction;
class QCheckBox;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

class TfmFilterTree : public QDialog {
    Q_OBJECT
public:
    TfmFilterTree(TFilterList& filters, const TListTypeSet& listTypeSet, TFilterKind filterType,
                  QWidget* owner = nullptr);
    ~TfmFilterTree() override;

    // The modal result (Accepted or Rejected).
    static int OpenForm(QWidget* owner, const TListTypeSet& listTypeSet, TFilterKind filterType);
    static std::unique_ptr<TfmFilterTree> CreateInstance(TFilterList& filters, const TListTypeSet& listTypeSet,
                                                         TFilterKind filterType, QWidget* owner);

    TFilterEditorModel& Model() { return mModel; }
    QTreeWidget* ConditionTree() const { return mTree; }
    QListWidget* SavedFilters() const { return mFilterList; }
    QPlainTextEdit* FilterString() const { return mFilterString; }
    QCheckBox* CaseSensitiveBox() const { return mCaseSensitive; }
    QPushButton* OkButton() const { return mOkButton; }
    QPushButton* CancelButton() const { return mCancelButton; }
    QAction* AddConditionCommand() const { return mAddCondition; }
    QAction* RemoveConditionCommand() const { return mRemoveCondition; }
    QAction* NestNOTCommand() const { return mNestNOT; }
    QAction* GroupConditionsCommand() const { return mGroupConditions; }
    QAction* NewFilterCommand() const { return mNewFilter; }
    QAction* DuplicateFilterCommand() const { return mDuplicateFilter; }
    QAction* RenameFilterCommand() const { return mRenameFilter; }
    QAction* RemoveFilterCommand() const { return mRemoveFilter; }
    TFilterNode* FocusedNode() const { return mFocusedFilterNode; }
    // The tree item of a node's own row (its first row); nil when not shown.
    QTreeWidgetItem* ItemOfNode(const TFilterNode* node) const;
    const TFilterTreeRow* RowOf(const QTreeWidgetItem* item) const;
    const std::vector<TFilterFieldEntry>& FieldEntries() const { return mFieldEntries; }

    // A click on a condition row: its node becomes the focused one.
    void ClickRow(QTreeWidgetItem* item);
    // The editor's text arrived in a cell of the focused row.
    void CellEdited(QTreeWidgetItem* item, int column);
    // A saved filter dropped on another row.
    void DropFilter(int from, int to);
    void UpdateCommands();

    // What the cell delegate asks about the focused row.
    TFilterCellAccess CellAccessOf(const QTreeWidgetItem* item) const;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildBars(QWidget* treePanel, QWidget* listPanel);
    void LoadIcons();
    void RestoreSettings();
    void SaveSettings();
    void FillFilterList();
    void SelectEditFilterRow();
    void ShowEditFilter();
    // Widens the comparison column to its longest text.
    void FitComparisonColumn();
    void ForgetRows();
    void PaintRow(QTreeWidgetItem* item, const TFilterTreeRow& row, int level);
    void AddRows(const TFilterTreeRow& row, QTreeWidgetItem* parent, int level);
    TFilterTreeRows SelectedRows() const;
    void FilterRowChanged(QListWidgetItem* current);
    void FilterNameEdited(QListWidgetItem* item);
    void EditFilterName();

    void cmdAddConditionClick();
    void cmdRemoveConditionClick();
    void cmdGroupConditionsClick();
    void cmdNestNOTClick();
    void cmdNewFilterClick();
    void cmdDuplicateFilterClick();
    void cmdRenameFilterClick();
    void cmdRemoveFilterClick();
    void btOkClick();

    TFilterList& mFilters;
    TFilterEditorModel mModel;
    TFilterTreeList mRows;
    std::vector<TFilterFieldEntry> mFieldEntries;
    TFilterNode* mFocusedFilterNode = nullptr;
    bool mIgnoreEvents = false;
    bool mShown = false;
    bool mAccepted = false;
    TImageList mSmallImages;
    TImageList mLargeImages;

    QSplitter* mSplitter = nullptr;
    QTreeWidget* mTree = nullptr;
    QListWidget* mFilterList = nullptr;
    QPlainTextEdit* mFilterString = nullptr;
    QCheckBox* mCaseSensitive = nullptr;
    QPushButton* mOkButton = nullptr;
    QPushButton* mCancelButton = nullptr;
    QPushButton* mHelpButton = nullptr;
    QMenu* mPopup = nullptr;
    QAction* mAddCondition = nullptr;
    QAction* mRemoveCondition = nullptr;
    QAction* mNestNOT = nullptr;
    QAction* mGroupConditions = nullptr;
    QAction* mNewFilter = nullptr;
    QAction* mDuplicateFilter = nullptr;
    QAction* mRenameFilter = nullptr;
    QAction* mRemoveFilter = nullptr;
};
