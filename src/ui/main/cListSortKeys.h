#pragma once
// The sort of the current list by a sort preset, as the list's own sort
// orders it, but with the compare texts of plain text fields turned into
// collation keys once per item and kept between rebuilds: a rebuild after a
// filter change then sorts 100,000 items without building a text per
// comparison. An item's keys are made again when a text it compares changed.
// A single-valued pick-list field (series, publisher) is compared by the
// place of its pick-list entry: the few distinct entries of the list are
// ordered once by the field's own compare, and the items by those places.
// A list whose items all hold a place from the last sort by keys (a subset of
// that list, as after a filter change) is ordered by those places, unless a
// compared value of an item changed or a pick-list entry among them moved:
// every item's texts and entries are read and checked on every sort, and the
// entries' last order is checked against the field's compare, so that no
// change can leave a stale order behind.
// The keys live in slots that the items point to (TDataItem::SortCacheSlot):
// the items of a list are found without a search.
#include "model/cData.h"

#include <QCollator>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

class TItemLookAhead;
class TLookupDataField;
class TLookupItem;
class TSortFieldRefList;

class TListSortKeys {
public:
    void Sort(TDataRefList& list, const TSortFieldRefList* fields);
    // Forgets every key (another collection, changed field names).
    void Invalidate();

    // A walk that collects the items of a list can check each item's
    // compared values as it passes (Walked), while the item is still in the
    // processor's cache; the next Sort by the same fields then reads those
    // items no more. Nothing may change an item between the walk and that
    // Sort: EndWalk, or any Sort, ends the walk.
    void BeginWalk(const TSortFieldRefList* fields);
    void Walked(TDataItem* item);
    void EndWalk() { mWalkOpen = false; }
    // Adds the fields Walked reads to a walk's look-ahead.
    void WatchWalkFields(TItemLookAhead& lookAhead) const;
    bool WalkOpen() const { return mWalkOpen; }
    int CachedCount() const { return static_cast<int>(mSlots.size()); }

private:
    struct TSlot {
        // The item of the slot; compared only, never used after it was freed.
        TDataItem* item = nullptr;
        int id = 0;
        // The item's place in the last list sorted by keys, valid while
        // rankGeneration is the current generation.
        int rank = 0;
        int rankGeneration = -1;
        // The walk that checked the slot last (see Walked).
        int walk = -1;
        // The sort that checked the slot last (see BeginSorted).
        int check = -1;
    };
    // The sort fields as the keys use them.
    struct TPlan {
        std::vector<TDataField*> textFields;
        std::vector<TLookupDataField*> lookupFields;
        std::vector<int> lookupOrders;
        // Per sort field: its index among the text fields (>= 0) or among
        // the pick-list fields (encoded as -1 - index).
        std::vector<int> kinds;
        std::vector<int> orders;
        std::vector<int> signature;
        // False when a field is compared by rules of its own.
        bool keyed = true;
    };
    static TPlan PlanOf(const TSortFieldRefList* fields);
    // Makes the slots fit the plan's fields; a change of fields forgets all.
    void Adopt(const TPlan& plan);
    using TPlaces = std::unordered_map<TLookupItem*, int>;
    // The slot of the item, made when it has none of this cache.
    std::size_t SlotOf(TDataItem* item);
    // Reads the item's compared texts and pick-list entries into its slot;
    // a changed value makes its keys again and drops its rank.
    void Refresh(std::size_t slot, TDataItem* item, const std::vector<TDataField*>& textFields,
                 const std::vector<TLookupDataField*>& lookupFields);
    // True when the entries of each pick-list field among the items keep the
    // order and the ties they had in the last sort by keys, checked with the
    // field's compare. representatives holds one item per entry.
    bool PlacesUnchanged(const std::vector<TLookupDataField*>& lookupFields, const std::vector<int>& orders,
                         const std::vector<std::unordered_map<TLookupItem*, TDataItem*>>& representatives) const;
    // The list in the order of the items' ranks; false when two share one.
    bool OrderByRanks(TDataRefList& list, const std::vector<std::size_t>& rows);
    // True when the main order of the items holds no two neighbours of the
    // sorted rows apart.
    bool MainOrderFlat(const std::vector<std::size_t>& rows, const std::vector<std::size_t>& order) const;

    std::vector<TSlot> mSlots;
    // A compared text, kept in mTextPool: the texts of the slots lie one
    // after the other there, so that checking them on every sort reads
    // memory in order instead of one allocation per text.
    struct TTextRef {
        std::size_t offset = 0;
        qsizetype length = -1; // -1: none read yet
    };
    QStringView KnownText(const TTextRef& ref) const { return {mTextPool.data() + ref.offset, ref.length}; }
    void KeepText(TTextRef& ref, const QString& text);
    // Copies the kept texts anew, in slot order, once most of the pool is
    // texts replaced since.
    void CompactTexts();

    // Per slot: the compared texts and their keys (mTextCount each), the
    // pick-list entries of the pick-list fields (mLookupCount each).
    std::vector<TTextRef> mTexts;
    std::vector<char16_t> mTextPool;
    std::size_t mTextPoolWaste = 0;
    // The compared text of the item being checked; reused, so that checking
    // a text formatted on demand allocates nothing.
    QString mTextBuffer;
    std::vector<std::optional<QCollatorSortKey>> mKeys;
    // The places in mKeys of texts read since the last sort, whose keys are
    // made all at once (MakePendingKeys).
    std::vector<std::size_t> mPendingKeys;
    void MakePendingKeys();
    std::vector<TLookupItem*> mLookups;
    std::size_t mTextCount = 0;
    std::size_t mLookupCount = 0;
    std::vector<int> mSignature;
    // The fields the slots hold texts and keys (mTexts, mKeys) and entries
    // (mLookups) of, in the order of their columns there.
    std::vector<TDataField*> mKeyedTextFields;
    std::vector<TDataField*> mKeyedLookupFields;
    // Per pick-list field: the entries in the order of their places in the
    // last sort by keys, with those places.
    std::vector<std::vector<std::pair<TLookupItem*, int>>> mLastOrder;
    // Another generation begins whenever a list was sorted by its keys, so
    // that ranks from different sorts are never mixed.
    int mGeneration = 0;
    // The ranks handed out by the last sort by keys.
    int mRankCount = 0;
    // The walk in progress (BeginWalk) and its plan.
    int mWalk = 0;
    bool mWalkOpen = false;
    TPlan mWalkPlan;
    // The items the walk checked, in its order, and their slots: a list
    // made by the walk is mapped to its slots without reading its items
    // again (they lie all over the heap).
    std::vector<TDataItem*> mWalkedItems;
    std::vector<std::size_t> mWalkedSlots;

    // --- Ranks of the keys and values kept while others are sorted on ---
public:
    // A sort whose values stand until the scope ends: nothing may change an
    // item meanwhile (a header click: the list sorted, then rebuilt from the
    // same items). A walk inside it reads no value the sort read just now.
    void BeginSorted() { mSortedOpen = true; }
    void EndSorted()
    {
        mSortedOpen = false;
        mMarksCurrent = false;
    }

private:
    // Per slot and text field (as mKeys): the place of the key among the
    // keys of all slots of the field, equal keys sharing one; valid while
    // mTextRanksValid holds for the field (any new key of it voids them).
    std::vector<int> mTextRanks;
    std::vector<char> mTextRanksValid;
    // The ranks of text field k, made over all slots when the rows are most
    // of them; false when they are not worth making (a small part of the list).
    bool EnsureTextRanks(std::size_t k, std::size_t rows);
    // The fields dropped from the sort keep their texts and keys here (a
    // header click on another column and back needs no key made again);
    // a text changed meanwhile is found by the check every sort makes.
    struct TKeptColumn {
        TDataField* field = nullptr;
        std::vector<TTextRef> texts;
        std::vector<std::optional<QCollatorSortKey>> keys;
        std::vector<int> ranks;
        bool ranksValid = false;
    };
    std::vector<TKeptColumn> mKeptColumns;
    // Text field k's column out of the slots (whole when it is the only one).
    TKeptColumn TakeColumn(std::size_t k);
    // Few: each holds a key per item (some megabytes at 100,000 items).
    static constexpr std::size_t kKeptColumns = 2;
    // The order of the rows by integer places per sort field, then the id.
    void OrderByPlaces(const std::vector<std::size_t>& rows, const std::vector<int>& rowPlaces, std::size_t fields,
                       std::vector<std::size_t>& order) const;
    // The sort that stands (BeginSorted); a slot's check is the sort that read it.
    bool mSortedOpen = false;
    // The slots marked with mCheck hold the values the last sort read, and
    // no other sort came between.
    bool mMarksCurrent = false;
    int mCheck = 0;
    std::vector<int> mCheckedSignature;
    // True when the slot's values were read by the standing sort of these fields.
    bool Checked(std::size_t slot, const std::vector<int>& signature) const;
    // The list the last sort by keys gave, and the slots of its items.
    std::vector<TDataItem*> mOutputItems;
    std::vector<std::size_t> mOutputSlots;
    void KeepOutput(const TDataRefList& list);
};
