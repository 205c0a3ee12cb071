#include "ui/main/cListSortKeys.h"

#include "model/cDataFields.h"
#include "model/cFieldRefs.h"
#include "services/TextUtils.h"

#include <algorithm>
#include <typeinfo>

namespace {

// Only a plain text field compares its text alone; other field kinds have
// rules of their own and are compared by the field.
bool TextKeyedField(TDataField* field)
{
    return field && typeid(*field) == typeid(TStringDataField);
}

// A pick-list field that holds one entry and compares by it alone (the
// credit field has rules of its own).
TLookupDataField* LookupKeyedField(TDataField* field)
{
    auto* lookup = dynamic_cast<TLookupDataField*>(field);
    if (!lookup || lookup->MaxSize() != 1 || dynamic_cast<TCreditDataField*>(field))
        return nullptr;
    return lookup;
}

// The places of the distinct pick-list entries of one field among the
// items, in the field's order and direction: entries that compare equal
// share a place. The entries are ordered by the list's own sort of one item
// per entry, so every rule of the field's compare (and of the running
// direction) holds as in the full sort.
// representatives holds one item per distinct entry.
std::unordered_map<TLookupItem*, int> LookupPlaces(TLookupDataField* field, int order,
                                                   const std::unordered_map<TLookupItem*, TDataItem*>& representatives)
{
    TDataRefList list(nullptr, nullptr);
    for (const auto& [entry, item] : representatives)
        list.Add(item);
    const TSortKeys keys{TSortKey{field, order}};
    list.Sort(&keys);
    std::unordered_map<TLookupItem*, int> places;
    int place = 0;
    TDataItem* previous = nullptr;
    for (TDataItem* item : list) {
        if (previous && field->Compare(previous, item) != 0)
            ++place;
        places.emplace(item->getValueAsLookupItem(field, true), place);
        previous = item;
    }
    return places;
}

// The text a text field compares: the sort field's value, else its own.
QString CompareText(TStringDataField& field, TDataItem* item)
{
    QString text;
    if (TDataField* sortField = field.SortField())
        text = item->getValueAsString(sortField, true);
    if (text.isEmpty())
        text = item->getValueAsString(&field, true);
    return text;
}

} // namespace

TListSortKeys::TEntry& TListSortKeys::EntryOf(TDataItem* item, const std::vector<TDataField*>& fields,
                                              const std::vector<TLookupDataField*>& lookupFields)
{
    TEntry& entry = mCache.try_emplace(item).first->second;
    std::vector<TLookupItem*> lookups;
    lookups.reserve(lookupFields.size());
    for (TLookupDataField* field : lookupFields)
        lookups.push_back(item->getValueAsLookupItem(field, true));
    if (lookups != entry.lookups) {
        entry.lookups = std::move(lookups);
        entry.rankGeneration = -1;
    }
    // The texts are read again every time: only building the keys is saved.
    std::vector<QString> texts;
    texts.reserve(fields.size());
    for (TDataField* field : fields)
        texts.push_back(CompareText(static_cast<TStringDataField&>(*field), item));
    if (texts != entry.texts) {
        entry.keys.clear();
        for (const QString& text : texts)
            entry.keys.push_back(TextLocaleSortKey(text));
        entry.texts = std::move(texts);
        entry.rankGeneration = -1;
    }
    return entry;
}

bool TListSortKeys::PlacesUnchanged(const std::vector<TPlaces>& places) const
{
    if (places.size() != mLastPlaces.size())
        return false;
    for (std::size_t f = 0; f < places.size(); ++f) {
        // (last place, place now) of every entry, in the last order.
        std::vector<std::pair<int, int>> pairs;
        pairs.reserve(places[f].size());
        for (const auto& [entry, place] : places[f]) {
            const auto last = mLastPlaces[f].find(entry);
            if (last == mLastPlaces[f].end())
                return false;
            pairs.emplace_back(last->second, place);
        }
        std::sort(pairs.begin(), pairs.end());
        for (std::size_t i = 1; i < pairs.size(); ++i) {
            const bool tiedBefore = pairs[i - 1].first == pairs[i].first;
            const bool tiedNow = pairs[i - 1].second == pairs[i].second;
            if (tiedBefore != tiedNow || pairs[i - 1].second > pairs[i].second)
                return false;
        }
    }
    return true;
}

void TListSortKeys::Sort(TDataRefList& list, const TSortFieldRefList* fields)
{
    if (!fields)
        return;
    // Per sort field: its index among the text fields (>= 0) or among the
    // pick-list fields (encoded as -1 - index).
    std::vector<TDataField*> textFields;
    std::vector<TLookupDataField*> lookupFields;
    std::vector<int> kinds;
    std::vector<int> orders;
    std::vector<int> signature;
    bool keyed = true;
    for (TDataItem* entry : *fields)
        if (auto* sortField = dynamic_cast<TSortField*>(entry); sortField && sortField->Field()) {
            TDataField* field = sortField->Field();
            if (TextKeyedField(field)) {
                kinds.push_back(static_cast<int>(textFields.size()));
                textFields.push_back(field);
            } else if (TLookupDataField* lookup = LookupKeyedField(field)) {
                kinds.push_back(-1 - static_cast<int>(lookupFields.size()));
                lookupFields.push_back(lookup);
            } else {
                keyed = false;
            }
            orders.push_back(sortField->SortOrder());
            signature.push_back(field->Id());
            signature.push_back(sortField->SortOrder());
        }
    for (TDataItem* item : list)
        keyed = keyed && item && item->GetListType() != kListTypeLookup;
    if (!keyed) {
        list.Sort(fields);
        return;
    }
    if (signature != mSignature) {
        Invalidate();
        mSignature = signature;
    }
    // Entries of freed items are harmless (the texts are checked) but are
    // dropped before they outgrow the collection.
    if (mCache.size() > 4 * static_cast<std::size_t>(list.Count()) + 200000)
        Invalidate();
    struct TRow {
        TDataItem* item;
        TEntry* entry;
        int id;
    };
    std::vector<TRow> rows;
    rows.reserve(static_cast<std::size_t>(list.Count()));
    bool ranked = true;
    for (TDataItem* item : list) {
        TEntry& entry = EntryOf(item, textFields, lookupFields);
        ranked = ranked && entry.rankGeneration == mGeneration;
        rows.push_back(TRow{item, &entry, item->Id()});
    }
    // The places of each pick-list field's entries among these items.
    const std::size_t lookupCount = lookupFields.size();
    std::vector<TPlaces> fieldPlaces;
    for (std::size_t f = 0; f < lookupCount; ++f) {
        const int order = orders[static_cast<std::size_t>(
            std::find(kinds.begin(), kinds.end(), -1 - static_cast<int>(f)) - kinds.begin())];
        std::unordered_map<TLookupItem*, TDataItem*> representatives;
        for (const TRow& row : rows)
            representatives.try_emplace(row.entry->lookups[f], row.item);
        fieldPlaces.push_back(LookupPlaces(lookupFields[f], order, representatives));
    }
    if (ranked && PlacesUnchanged(fieldPlaces)) {
        std::sort(rows.begin(), rows.end(), [](const TRow& a, const TRow& b) { return a.entry->rank < b.entry->rank; });
        list.Clear();
        for (const TRow& row : rows)
            list.Add(row.item);
        return;
    }
    std::vector<int> places(rows.size() * lookupCount);
    for (std::size_t f = 0; f < lookupCount; ++f)
        for (std::size_t r = 0; r < rows.size(); ++r)
            places[r * lookupCount + f] = fieldPlaces[f].at(rows[r].entry->lookups[f]);
    std::vector<std::size_t> order(rows.size());
    for (std::size_t r = 0; r < order.size(); ++r)
        order[r] = r;
    // The list sort's order: the product's main order, the fields, then the id.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t ia, std::size_t ib) {
        const TRow& a = rows[ia];
        const TRow& b = rows[ib];
        if (a.item == b.item)
            return false;
        int r = a.item->MainItemSort(b.item, 0, 0);
        for (std::size_t i = 0; r == 0 && i < kinds.size(); ++i) {
            const int slot = kinds[i];
            if (slot >= 0) {
                const auto k = static_cast<std::size_t>(slot);
                r = a.entry->keys[k].compare(b.entry->keys[k]) * orders[i];
            } else {
                const auto f = static_cast<std::size_t>(-1 - slot);
                // The places already run in the field's direction.
                r = places[ia * lookupCount + f] - places[ib * lookupCount + f];
            }
        }
        if (r == 0)
            return a.id < b.id;
        return r < 0;
    });
    ++mGeneration;
    mLastPlaces = std::move(fieldPlaces);
    list.Clear();
    int rank = 0;
    for (std::size_t r : order) {
        const TRow& row = rows[r];
        row.entry->rank = rank++;
        row.entry->rankGeneration = mGeneration;
        list.Add(row.item);
    }
}
