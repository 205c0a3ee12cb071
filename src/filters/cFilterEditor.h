#pragma once
// The saved-filter side of the filter editor, without the window: the copy
// being edited, committing it into the saved filter it was opened from, new,
// duplicated, renamed and removed filters, and Cancel, which puts the saved
// filters back as they were when the editor opened. The saved filter is held
// as the object itself, not by name: a filter file may hold names that differ
// only in letter case.
#include "filters/cFilterManager.h"

#include <QStringList>
#include <array>
#include <memory>
#include <utility>
#include <vector>

// One entry of the field drop-down: its text and its code (list type times
// 10000000 plus the field id; -2 for any field).
struct TFilterFieldEntry {
    QString text;
    int code = -1;
};

// What the editor's commands may do for the current rows.
struct TFilterEditorCommands {
    bool addCondition = false;
    bool removeCondition = false;
    bool groupConditions = false;
    bool nestNOT = false;
    // Remove Filter, Rename Filter and the case-sensitivity box.
    bool filterCommands = false;
};

// Which cells of the focused row may be edited and focused, and with which
// editor the first one is edited.
struct TFilterCellAccess {
    std::array<bool, 3> editable{};
    std::array<bool, 3> focusable{};
    bool operatorEditor = false;
};

// The editor of a condition's value cell.
enum class TFilterValueEditor : std::uint8_t { Default, Text, MRU, Spin, Mask, Date };

// The rows the user selected in the condition tree, in tree order.
using TFilterTreeRows = std::vector<const TFilterTreeRow*>;

class TFilterEditorModel {
public:
    // Edits a copy of the active filter of the kind, else of the first one.
    explicit TFilterEditorModel(TFilterList& filters, TFilterKind kind = fiMain);
    ~TFilterEditorModel();

    TFilter* EditFilter() const { return mEditFilter.get(); }
    // The saved filter the edit filter was opened from; nil without one or
    // once it left the list.
    TFilter* SavedEditFilter() const;
    // A copy of the saved filter becomes the edit filter.
    void ShowFilter(const TFilter* saved);
    // The saved filter the edit filter was opened from takes a copy of it.
    void Commit();
    TFilter* NewFilter();
    TFilter* DuplicateFilter();
    // Refused (false) when another saved filter has the trimmed name in any
    // letter case; both the saved filter and the edit filter get it.
    bool RenameFilter(const QString& newName);
    // Removes the saved filter of the edit filter and shows the one at its
    // place (or the last); a new filter when none is left.
    void RemoveFilter();
    // OK: commit and make the edited filter the active one of the kind.
    void Accept();
    // Cancel: the saved filters and the active filters as at the start.
    void Cancel();

    // --- The condition tree of the edit filter ---

    void SetListTypeSet(const TListTypeSet& set) { mListTypeSet = set; }
    // The entries of the field drop-down, sorted by text: any field first,
    // then every usable field of each list type of the set.
    std::vector<TFilterFieldEntry> FieldEntries() const;
    // The code of a drop-down text; -1 for a text no entry has.
    static int CodeOfFieldText(const std::vector<TFilterFieldEntry>& entries, const QString& text);
    // "[", "NOT", "NOT[" or "]" in the first cell.
    static bool IsBracketRow(const TFilterTreeRow& row);
    // The node a click on the row focuses; nil for bracket rows and rows
    // with rows below them.
    static TFilterNode* FocusableNode(const TFilterTreeRow& row);
    // The nodes that grouping and inverting act on.
    static TFilterNodeRefs SelectedNodes(const TFilterTreeRows& rows);

    TFilterEditorCommands Commands(const TFilterTreeRows& selected, const TFilterNode* focused,
                                   bool filterRowSelected) const;
    static TFilterCellAccess CellAccess(const TFilterTreeRow* firstSelected, const TFilterNode* focused);

    // A condition on the default filter field, the last child of the focused
    // operator, else of the first selected row's parent, else of the root.
    TFilterNode* AddCondition(TFilterNode* focused, const TFilterTreeRow* firstSelected);
    // Deletes the node and every group it leaves empty, the root excepted.
    bool RemoveCondition(TFilterNode* node);
    void GroupConditions(const TFilterTreeRows& selected);
    void NestNOT(const TFilterTreeRows& selected);
    // The row's cells were edited: the node reads them back. A new field in
    // the first cell of a condition row makes a new condition, which keeps
    // comparison and value only when it is of the same class.
    void CellEdited(const TFilterTreeRow& row, int column, const std::vector<TFilterFieldEntry>& entries);

    // The comparison words of the condition's class in enumeration order;
    // empty for a condition on any field.
    static QStringList ComparisonLabels(const TCondition* condition);
    // The choices of the value drop-down: text and value.
    static std::vector<std::pair<QString, int>> ValueItems(const TCondition* condition);
    static TFilterValueEditor ValueEditorFor(const TCondition* condition);

private:
    TFilterList& mFilters;
    TFilterKind mKind;
    std::unique_ptr<TFilter> mEditFilter;
    // The saved filter of the edit filter (an entry of mFilters).
    const TFilter* mSavedFilter = nullptr;
    std::vector<std::unique_ptr<TFilter>> mSnapshot;
    int mActiveMainIndex = -1;
    int mActiveMCEIndex = -1;
    bool mClosed = false;
    TListTypeSet mListTypeSet;
};
