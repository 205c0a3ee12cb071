#pragma once
// Pick lists: all values of one kind (publishers, formats, persons, years)
// of a collection. A list owns its values and is the only place where a new
// value is made when a name is typed, imported or downloaded: the find
// operations decide whether a name is an existing value, the get operations
// add it when it is not. Each list is described by a list info of the field
// registry (cLookupRefLists.h); the collection root holds the lists.
#include "model/cLookupItems.h"

#include "model/FlatIdMap.h"
#include "model/cPointerMap.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

class TLookupListInfo;
class TLookupNameIndex;
class TStringDataField;
struct TLookupSortText;

// One entry of a listing: the text shown and the value it stands for (nil
// for the command entry that adds a new value).
struct TLookupListEntry {
    QString text;
    TDataItem* object = nullptr;
};
using TLookupListEntries = std::vector<TLookupListEntry>;

// Names of pick-list values: leading and trailing blanks (and control
// characters) dropped, A-Z lowered; other letters keep their case.
QString NormalizeLookupName(const QString& name);
// Whether the name normalises to the key (a normalised name), without
// building the normalised text: finds over reference lists walk them.
bool LookupNameMatches(const QString& name, const QString& normalizedKey);
// "sort name (\"display name\")": the form listings give values whose sort
// names collide, and that the name finds parse back.
QString LookupUniqueName(const QString& sortName, const QString& displayName);
// The display and sort parts of a name in that form; false when it is not.
bool SplitLookupUniqueName(const QString& name, QString& displayPart, QString& sortPart);
// The parts a name is found by, as written: its display part, and the sort
// part only for a name in the unique-name form.
struct TLookupNameParts {
    QString display;
    QString sort;
};
TLookupNameParts LookupNamePartsOf(const QString& name);
// The same parts normalised.
struct TLookupNameKeys {
    QString display;
    QString sort;
};
TLookupNameKeys LookupNameKeysOf(const QString& name);
// The first value in the items' order whose display or sort name is the name
// (both parts must match for a name in the unique-name form); nil for an
// empty name.
TLookupItem* FindLookupItemByNameIn(const TDataListBase& items, const QString& name);
// Fills the entries from the items in their order: display names, or sort
// names with colliding ones in the unique-name form.
void FillLookupEntries(const TDataListBase& items, TLookupListEntries& entries, bool showDisplayNames);

class TLookupList : public TDataList {
public:
    TLookupList(TDataObject* owner, TDataObject* parent);
    ~TLookupList() override;

    // Adds the list's fixed initial values; the base list has none.
    virtual void Init();
    // Empties the list and adds its initial values again.
    void Reset();

    // Reads of the order through the list itself come after the values
    // added in a batch have taken their places.
    TLookupItem* getItem(int index) const;
    std::vector<TDataItem*>::const_iterator begin() const;
    std::vector<TDataItem*>::const_iterator end() const;
    TLookupItem* FindByID(int id) const;

    // Sorted adds while a batch is open append the new values; they take
    // their places all at once when the outermost batch ends, or before the
    // list's own reads of its order (see TLookupListBatch).
    void BeginBatch();
    void EndBatch();

    // A new value named name (not trimmed); with sort the list stays in
    // sort-name order. Nil for an empty name.
    virtual TLookupItem* AddItemByName(const QString& name, bool sort);
    // Finds the value of the trimmed name, else adds it. Nil for a blank name.
    TLookupItem* GetLookupItemByName(const QString& name) override;
    // The name the online collection service gives a value.
    virtual TLookupItem* GetLookupItemByTesselName(const QString& name);
    // Always a new value, numbered "name (2)", "name (3)" ... when taken.
    TLookupItem* GetLookupItemByUniqueName(const QString& name);
    TLookupItem* GetLookupItemByNames(const QString& displayName, const QString& sortName);
    // The first value in list order whose display or sort name is the name
    // (both parts must match for a name in the unique-name form).
    virtual TLookupItem* FindLookupItemByName(const QString& name);
    virtual TLookupItem* FindLookupItemByNames(const QString& displayName, const QString& sortName);
    virtual TLookupItem* FindLookupItemByItem(TLookupItem* item);
    // Binary search by sort name; the list must be sorted by sort name.
    TLookupItem* FindSortName(const QString& sortName);
    // After a value's names changed: the list is sorted by sort name again.
    // Raises EData for a value that is not in the list.
    virtual void ItemChanged(TLookupItem* item);

    // The values sorted by sort name in the given order (1 or -1), as entries.
    void ListAll(TLookupListEntries& entries, bool showDisplayNames, int order);
    // The same after one first command entry "_[" add text "]_" (nil object).
    void ListAllWithCommandItem(TLookupListEntries& entries, int fieldID, bool showDisplayNames, int order);
    // The entries of a check-list box: the same texts and values.
    void ListAllTcx(TLookupListEntries& entries, bool showDisplayNames, int order);

    void InitRefCount();
    // Counts the uses of values that this list's values refer to themselves.
    void IncSubFieldRefCounts(TDataField* field);
    // Joins the list of another loaded collection's list info into this one.
    virtual void Merge(TLookupListInfo* sourceInfo, TRootItem* sourceRoot);

    void LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion) override;
    void SaveToStream(TCryptWriter& writer) override;
    using TDataList::Sort;
    void Sort(const TSortKeys* keys) override;
    void SortOnField(TDataField* field, int order) override;
    TDataItem* AddNew() override;
    // Appending puts a value after the sorted ones: the list no longer
    // counts as sorted.
    int AddOwned(std::unique_ptr<TDataItem> item) override;
    int InsertOwned(std::unique_ptr<TDataItem>& item, TDataItem* destination) override;
    void ClearAndFree() override;
    // A value of this list says its display or sort name changed, so that
    // the name finds see the new names.
    void ItemNamesChanged(TLookupItem* item);

protected:
    void ItemJoined(TDataItem* item) override;
    void ItemLeaving(TDataItem* item) override;
    // A new value of the list's class, owned by the list.
    virtual std::unique_ptr<TLookupItem> CreateItem();
    // The list's name for messages about its block in the collection file.
    QString BlockName();
    // Reads the list frame with the given record reader for each value.
    void LoadListFrame(TCryptReader& reader, const std::function<void(TLookupItem&)>& readRecord);
    TDataField* SortNameField();
    bool IsSortedOnSortName() const;

private:
    // The values by their normalised names, made on the first find and kept
    // current from then on; a find costs a look-up, not a walk of the list.
    TLookupNameIndex& NameIndex();
    // What a sorted add compares of a value: its sort text's collation key.
    TLookupSortText SortTextOf(TStringDataField& field, TDataItem* entry);
    // The order CompareOnField (field, 1) gives, faster for a list that
    // keeps its values' collation keys. Of two values with equal sort texts
    // the one in the list takes its id first, so the new one goes after it.
    int CompareForSortedAdd(TStringDataField& field, TLookupItem* first, TDataItem* b);
    // The values added in the batch take their places: the order the same
    // adds one at a time would have given.
    void SettleOrder();
    void SettleOrderForRead() const;
    // The first of the candidates in list order (nil for none).
    TLookupItem* FirstInListOrder(const std::vector<TLookupItem*>& candidates);
    // The other collection's items and both collections' pick lists take
    // the values here in place of the matched values of the other list.
    void RepointMergedValues(TLookupListInfo& sourceInfo, TRootItem& sourceRoot, const TLookupItemMap& matched);

    std::unique_ptr<TLookupNameIndex> mNameIndex;
    // The position of each id's first value, as last seen: a load resolves
    // every stored reference by id, and a list in name order would be walked
    // for each. A position is trusted only while its value still has the id;
    // a find that the walk answers instead brings the table up to date.
    // Finds may come from several threads, hence the lock.
    mutable std::mutex mIdPositionsLock;
    mutable TFlatIdMap<std::uint32_t> mIdPositions;
    int mBatchDepth = 0;
    // Values appended by sorted adds of a batch that still await their places.
    TPointerMap<bool> mPending;
    bool mAppendingPending = false;
};

// Opens a batch on the list for its lifetime (nil: nothing). The list's own
// reads, finds, sorts, listings and saving see it sorted; the base list's
// walks and indexes (through TDataListBase) do not, so open one only where
// none of those runs until it ends. The list must outlive it.
class TLookupListBatch {
public:
    explicit TLookupListBatch(TLookupList* list);
    ~TLookupListBatch();
    TLookupListBatch(const TLookupListBatch&) = delete;
    TLookupListBatch& operator=(const TLookupListBatch&) = delete;
    // Ends the batch before the scope does; again does nothing.
    void End();

private:
    TLookupList* mList;
};

// A batch on every pick list of the collection's field registry, for the
// operations that add many values at once (imports, merges, XML reading).
class TRootLookupListsBatch {
public:
    explicit TRootLookupListsBatch(TRootItem* root);
    ~TRootLookupListsBatch();
    TRootLookupListsBatch(const TRootLookupListsBatch&) = delete;
    TRootLookupListsBatch& operator=(const TRootLookupListsBatch&) = delete;
    void End();

private:
    std::vector<TLookupList*> mLists;
};

class TSortLookupList : public TLookupList {
public:
    using TLookupList::TLookupList;
    TSortLookupItem* getItem(int index) const;
    TSortLookupItem* GetLookupItemByName(const QString& name) override;
    // A list stored with plain lookup items, read into sort lookup items.
    void LoadFromLookupListStream(TCryptReader& reader, int baseVersion, int appVersion);

protected:
    std::unique_ptr<TLookupItem> CreateItem() override;
};

class TURLLookupList : public TLookupList {
public:
    using TLookupList::TLookupList;
    TURLLookupItem* getItem(int index) const;
    TURLLookupItem* GetLookupItemByName(const QString& name) override;
    // A list stored with sort lookup items, read into URL lookup items.
    void LoadFromSortLookupListStream(TCryptReader& reader, int baseVersion, int appVersion);

protected:
    std::unique_ptr<TLookupItem> CreateItem() override;
};

class TPersonLookupList : public TLookupList {
public:
    using TLookupList::TLookupList;
    TPersonLookupItem* getItem(int index) const;
    TPersonLookupItem* GetLookupItemByName(const QString& name) override;

protected:
    std::unique_ptr<TLookupItem> CreateItem() override;
};

// The years that partial dates refer to: 1950 to 2051 from the start.
class TYearLookupList : public TLookupList {
public:
    using TLookupList::TLookupList;
    void Init() override;
};

inline constexpr int kFirstInitialYear = 1950;
inline constexpr int kLastInitialYear = 2051;
