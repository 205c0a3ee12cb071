#pragma once
// The saved-filter side of the filter editor, without the window: the copy
// being edited, committing it by name, new, duplicated, renamed and removed
// filters, and Cancel, which puts the saved filters back as they were when
// the editor opened.
#include "filters/cFilterManager.h"

#include <memory>
#include <vector>

class TFilterEditorModel {
public:
    explicit TFilterEditorModel(TFilterList& filters);
    ~TFilterEditorModel();

    TFilter* EditFilter() const { return mEditFilter.get(); }
    // The saved filter named like the edit filter; nil without one.
    TFilter* SavedEditFilter() const;
    // A copy of the saved filter becomes the edit filter.
    void ShowFilter(const TFilter* saved);
    // The saved filter of the edit filter's name takes a copy of it.
    void Commit();
    TFilter* NewFilter();
    TFilter* DuplicateFilter();
    // Refused (false) when another saved filter has the trimmed name in any
    // letter case; both the saved filter and the edit filter get it.
    bool RenameFilter(const QString& newName);
    // Removes the saved filter of the edit filter and shows the one at its
    // place (or the last); a new filter when none is left.
    void RemoveFilter();
    // OK: commit and make the edited filter the active main filter.
    void Accept();
    // Cancel: the saved filters and the active filters as at the start.
    void Cancel();

private:
    TFilterList& mFilters;
    std::unique_ptr<TFilter> mEditFilter;
    std::vector<std::unique_ptr<TFilter>> mSnapshot;
    int mActiveMainIndex = -1;
    int mActiveMCEIndex = -1;
};
