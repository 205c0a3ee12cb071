#include "ui/main/cListSortKeys.h"

#include "model/cDataFields.h"
#include "model/cFieldRefs.h"
#include "services/TextUtils.h"

#include <algorithm>
#include <typeinfo>

namespace {

// Only a plain text field compares its text alone; other field kinds have
// rules of their own and are compared by the field.
bool KeyedField(TDataField* field)
{
    return field && typeid(*field) == typeid(TStringDataField);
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

TListSortKeys::TEntry& TListSortKeys::EntryOf(TDataItem* item, const std::vector<TDataField*>& fields)
{
    TEntry& entry = mCache.try_emplace(item).first->second;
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

void TListSortKeys::Sort(TDataRefList& list, const TSortFieldRefList* fields)
{
    if (!fields)
        return;
    std::vector<TDataField*> keyFields;
    std::vector<int> orders;
    std::vector<int> signature;
    bool keyed = true;
    for (TDataItem* entry : *fields)
        if (auto* sortField = dynamic_cast<TSortField*>(entry); sortField && sortField->Field()) {
            keyed = keyed && KeyedField(sortField->Field());
            keyFields.push_back(sortField->Field());
            orders.push_back(sortField->SortOrder());
            signature.push_back(sortField->Field()->Id());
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
        TEntry& entry = EntryOf(item, keyFields);
        ranked = ranked && entry.rankGeneration == mGeneration;
        rows.push_back(TRow{item, &entry, item->Id()});
    }
    if (ranked) {
        std::sort(rows.begin(), rows.end(), [](const TRow& a, const TRow& b) { return a.entry->rank < b.entry->rank; });
        list.Clear();
        for (const TRow& row : rows)
            list.Add(row.item);
        return;
    }
    // The list sort's order: the product's main order, the fields, then the id.
    std::stable_sort(rows.begin(), rows.end(), [&orders](const TRow& a, const TRow& b) {
        if (a.item == b.item)
            return false;
        int r = a.item->MainItemSort(b.item, 0, 0);
        for (std::size_t i = 0; r == 0 && i < orders.size(); ++i)
            r = a.entry->keys[i].compare(b.entry->keys[i]) * orders[i];
        if (r == 0)
            return a.id < b.id;
        return r < 0;
    });
    ++mGeneration;
    list.Clear();
    int rank = 0;
    for (const TRow& row : rows) {
        row.entry->rank = rank++;
        row.entry->rankGeneration = mGeneration;
        list.Add(row.item);
    }
}
