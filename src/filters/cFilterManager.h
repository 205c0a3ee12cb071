#pragma once
// The filter manager holds every filter the program applies: the saved
// filters with the active ones, the quick-search filter, the alphabet and
// collection filters and the filter-panel filters. It hands out filter
// chains for walks over the items and supplies field labels.
#include "filters/cFilter.h"

#include <QString>
#include <memory>
#include <vector>

class TDataField;
class TItemLookAhead;

enum TFilterKind : std::uint8_t { fiMain = 0, fiMCE = 1 };

// An ordered list of filters that must all pass; it owns none of them.
class TFilterChain {
public:
    void AddFilter(TFilterBase* filter);
    void RemoveFilter(TFilterBase* filter);
    int Count() const { return static_cast<int>(mFilters.size()); }
    void ResolveStrings();
    void Prepare();
    void GetListTypes(TListTypeSet& set) const;
    // Every filter passes, in chain order, stopping at the first that fails;
    // PassSub with a sub-item, else Pass. An empty chain passes.
    bool PassFilters(TDataItem* item, TDataItem* subItem) const;
    // Lets the look-ahead of a walk over main items watch every member.
    void WatchFrom(TItemLookAhead& lookAhead) const;

private:
    std::vector<TFilterBase*> mFilters;
};

// The saved filters in the user's order, with the active ones.
class TFilterList {
public:
    TFilterList();
    ~TFilterList();
    TFilterList(const TFilterList&) = delete;
    TFilterList& operator=(const TFilterList&) = delete;

    int Count() const { return static_cast<int>(mFilters.size()); }
    // Raises EListError for an index out of range.
    TFilter* getFilter(int index) const;
    int IndexOf(const TFilter* filter) const;
    TFilter* AddFilter(std::unique_ptr<TFilter> filter);
    TFilter* AddNewFilter();
    TFilter* FindFilter(const QString& name) const;
    void SetFilter(int index, const TFilter* filter);
    void DeleteFilter(TFilter* filter);
    void Move(int currentIndex, int newIndex);
    TFilter* ActiveMainFilter() const { return mActiveMainFilter; }
    TFilter* ActiveMCEFilter() const { return mActiveMCEFilter; }
    // Only filters of the list take a role; nil clears it.
    void SetActiveMainFilter(TFilter* filter);
    void SetActiveMCEFilter(TFilter* filter);
    void setActiveMainFilterByIdx(int index);
    void setActiveMCEFilterByIdx(int index);
    void ResolveFilterStrings();
    void ClearAndFree();
    // A user-defined field is deleted: its conditions leave every filter.
    void RemoveConditionsOnField(const TDataField* field);

    // The filter file. Save reports whether the file was written. Load
    // leaves the list as it was when the file cannot be parsed (the error
    // text says why) and skips a filter whose list types are out of range.
    bool Save(const QString& fileName) const;
    bool Load(const QString& fileName, QString* errorText = nullptr);

    static QString ListTypeToPrefix(int listType);
    static QString GetLabelForField(TDataField* field, int listType, bool addLevel);

private:
    std::vector<std::unique_ptr<TFilter>> mFilters;
    TFilter* mActiveMainFilter = nullptr;
    TFilter* mActiveMCEFilter = nullptr;
};

class TFilterManager {
public:
    TFilterManager();
    ~TFilterManager();
    TFilterManager(const TFilterManager&) = delete;
    TFilterManager& operator=(const TFilterManager&) = delete;

    TFilterList* FilterList() const { return mFilterList.get(); }
    TFilter* ActiveMainFilter() const { return mFilterList ? mFilterList->ActiveMainFilter() : nullptr; }
    void SetActiveMainFilter(TFilter* filter);
    TFilter* ActiveMCEFilter() const { return mFilterList ? mFilterList->ActiveMCEFilter() : nullptr; }
    void SetActiveMCEFilter(TFilter* filter);
    TFilter* QuickSearchFilter() const { return mQuickSearchFilter.get(); }
    TFilter* AlphabetFilter() const { return mAlphabetFilter.get(); }
    TFilter* CollectionFilter() const { return mCollectionFilter.get(); }
    int FilterPanelCount() const { return static_cast<int>(mFilterPanel.size()); }
    TFilter* FilterPanel(int index) const { return mFilterPanel.at(static_cast<std::size_t>(index)).get(); }

    // filters.xml of the user files folder of the settings.
    void Load();
    void Save();
    void LoadFromFolder(const QString& folder);
    void SaveToFolder(const QString& folder);

    TFilter* getActiveFilter(TFilterKind kind) const;
    void setActiveFilter(TFilterKind kind, TFilter* filter);
    void setActiveFilterByIdx(int index, TFilterKind kind);

    // A quick search over all fields (fieldID < 0) or one field. Never
    // raises: text that a number or date field cannot read, or a field no
    // condition class fits, gives a filter that matches nothing.
    void SetQuickSearch(int listType, const QString& text, int fieldID);
    void ClearQuickSearch() { mQuickSearchFilter.reset(); }
    // Why a "matches:" quick search finds nothing (an invalid or too slow
    // pattern); empty otherwise. Read after a walk over the items.
    QString QuickSearchMessage() const;
    void SetISBNQuickSearch(int listType, const QString& isbn, int fieldID, const QString& fieldLabel);
    void CreateAlphabetFilter(int listType, const QString& letter, int fieldID);
    void ClearAlphabetFilter() { mAlphabetFilter.reset(); }
    void CreateCollectionFilter(int listType, int collectionId, int fieldID);
    void ClearCollectionFilter() { mCollectionFilter.reset(); }
    void ResolveFilterStrings();

    void AddFilterPanelFilter(std::unique_ptr<TFilter> filter);
    // Takes the filter out of the panel and hands it back (nil when absent).
    std::unique_ptr<TFilter> RemoveFilterPanelFilter(TFilter* filter);
    void ClearFilterPanelFilters() { mFilterPanel.clear(); }
    std::unique_ptr<TCondition> CreateFilterPanelCondition(int fieldID, int listType) const;
    std::unique_ptr<TCondition> CreateFilterPanelConditionByType(const QString& typeWord, int fieldID,
                                                                 int listType) const;
    TFilter* CreateFilterPanelFilter(std::unique_ptr<TCondition> condition);
    TFilter* CreateFilterPanelOperatorFilter(std::unique_ptr<TCondition> condition1,
                                             std::unique_ptr<TCondition> condition2, TOperatorType operatorType);
    QString getFilterPanelCaption() const;

    // The collection filter, the alphabet filter and the panel filters, in
    // this order; the caller owns the chain, never the filters.
    std::unique_ptr<TFilterChain> getFilterChain() const;
    // The chain's members in its order: collection, alphabet, filter panel.
    std::vector<TFilterBase*> ChainFilters() const;

private:
    // A user-defined field leaving a list type leaves the saved filters and
    // the quick search of that type; a quick search left empty is cleared.
    void RemoveUserField(TDataField& field, TListType listType);
    int mUserFieldRemover = 0;
    std::unique_ptr<TFilterList> mFilterList;
    std::unique_ptr<TFilter> mQuickSearchFilter;
    std::unique_ptr<TFilter> mAlphabetFilter;
    std::unique_ptr<TFilter> mCollectionFilter;
    std::vector<std::unique_ptr<TFilter>> mFilterPanel;
};

// The program's filter manager; null outside the program's run.
TFilterManager* FilterManager();
void SetFilterManager(TFilterManager* manager);
