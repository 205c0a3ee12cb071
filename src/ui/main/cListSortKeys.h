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
// pick-list entry among them moved.
#include "model/cData.h"

#include <QCollator>
#include <optional>
#include <unordered_map>
#include <vector>

class TLookupDataField;
class TLookupItem;
class TSortFieldRefList;

class TListSortKeys {
public:
    void Sort(TDataRefList& list, const TSortFieldRefList* fields);
    // Forgets every key (another collection, changed field names).
    void Invalidate()
    {
        mCache.clear();
        mLastPlaces.clear();
        ++mGeneration;
    }
    int CachedCount() const { return static_cast<int>(mCache.size()); }

private:
    struct TEntry {
        // The compared texts the keys were made from.
        std::vector<QString> texts;
        std::vector<QCollatorSortKey> keys;
        // The pick-list entries of the pick-list fields, in field order.
        std::vector<TLookupItem*> lookups;
        // The item's place in the last list sorted by keys, valid while
        // rankGeneration is the current generation.
        int rank = 0;
        int rankGeneration = -1;
    };
    using TPlaces = std::unordered_map<TLookupItem*, int>;
    // True when the entries' places among the current items keep the order
    // they had in the last sort by keys (no entry renamed since).
    bool PlacesUnchanged(const std::vector<TPlaces>& places) const;
    TEntry& EntryOf(TDataItem* item, const std::vector<TDataField*>& textFields,
                    const std::vector<TLookupDataField*>& lookupFields);

    std::unordered_map<TDataItem*, TEntry> mCache;
    std::vector<int> mSignature;
    // The places of each pick-list field's entries in the last sort by keys.
    std::vector<TPlaces> mLastPlaces;
    // Another generation begins whenever a list was sorted by its keys, so
    // that ranks from different sorts are never mixed.
    int mGeneration = 0;
};
