#pragma once
// Groups of items that share the values of a field combination, or that are
// equal in every field. A group holds every item that matches the first
// remaining item of the list; groups keep their items by ascending id and
// are ordered by size (largest first), then by name.
//
// The grouping runs in one pass: items are put in buckets by a key that
// every matching pair shares (the combination's texts, or for "all fields"
// values that equality compares), so only items of one bucket
// are ever compared. It gives the same groups in the same order as comparing
// each remaining item with the first one (GroupDuplicatesPairwise, kept for
// the tests and the bench).
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TDataField;
class TDataItem;

struct TDuplicate {
    QString name;
    std::vector<TDataItem*> items;
    int Count() const { return static_cast<int>(items.size()); }
    void SortById();
};

class TDuplicateList {
public:
    QString name;
    int Count() const { return static_cast<int>(mGroups.size()); }
    TDuplicate* Items(int index) const { return mGroups.at(static_cast<std::size_t>(index)).get(); }
    void Add(std::unique_ptr<TDuplicate> group) { mGroups.push_back(std::move(group)); }
    void Remove(TDuplicate* group);
    void ClearAndFree() { mGroups.clear(); }
    // Largest first, then by name (locale order, digit runs as numbers);
    // stable, so equal groups keep the order they were found in.
    void SortByCount();
    // The items of every group but one per group: what "remove all" removes.
    int SurplusCount() const;

private:
    std::vector<std::unique_ptr<TDuplicate>> mGroups;
};

// The fields of a combination; empty means every field (the items' own equality).
using TDuplicateFields = std::vector<TDataField*>;
// Called once per item placed (in a group or alone).
using TDuplicateProgress = std::function<void()>;
// For "all fields": a text that two equal items always share, so that only
// items with the same text are compared.
using TEqualityKey = std::function<QString(TDataItem* item)>;

// The key of comics: values their equality compares one by one.
QString ComicEqualityKey(TDataItem* item);

// The items' texts of the fields, joined by "; ".
QString DuplicateGroupName(TDataItem* item, const TDuplicateFields& fields);
// Whether any field of the combination is empty for the item.
bool HasEmptyDuplicateValue(TDataItem* item, const TDuplicateFields& fields);

// Items with an empty value of the combination are left out first.
void GroupDuplicates(const std::vector<TDataItem*>& items, const TDuplicateFields& fields, TDuplicateList& result,
                     const TDuplicateProgress& progress = {}, const TEqualityKey& equalityKey = {});
void GroupDuplicatesPairwise(const std::vector<TDataItem*>& items, const TDuplicateFields& fields,
                             TDuplicateList& result);
