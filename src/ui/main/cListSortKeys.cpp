#include "ui/main/cListSortKeys.h"

#include "model/cDataFields.h"
#include "model/cFieldRefs.h"
#include "model/cItemLookAhead.h"
#include "services/TextUtils.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <array>
#include <latch>
#include <typeinfo>
#include <utility>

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

// The text a text field compares, into text: the sort field's value, else
// its own.
void CompareTextInto(TStringDataField& field, TDataItem* item, QString& text)
{
    text.resize(0);
    if (TDataField* sortField = field.SortField())
        item->ValueTextInto(sortField, true, text);
    if (text.isEmpty())
        item->ValueTextInto(&field, true, text);
}

} // namespace

void TListSortKeys::Invalidate()
{
    mSlots.clear();
    mTexts.clear();
    mTextPool.clear();
    mTextPoolWaste = 0;
    mKeys.clear();
    mPendingKeys.clear();
    mLookups.clear();
    mLastOrder.clear();
    mSignature.clear();
    mKeyedTextFields.clear();
    mKeyedLookupFields.clear();
    mTextCount = 0;
    mLookupCount = 0;
    mRankCount = 0;
    ++mGeneration;
    mWalkOpen = false;
    mTextRanks.clear();
    mTextRanksValid.clear();
    mKeptColumns.clear();
    mOutputItems.clear();
    mOutputSlots.clear();
    mMarksCurrent = false;
    ++mCheck;
}

std::size_t TListSortKeys::SlotOf(TDataItem* item)
{
    const int known = item->SortCacheSlot();
    if (known >= 0 && static_cast<std::size_t>(known) < mSlots.size() && mSlots[static_cast<std::size_t>(known)].item == item)
        return static_cast<std::size_t>(known);
    const std::size_t slot = mSlots.size();
    mSlots.push_back(TSlot{item, item->Id(), 0, -1});
    mTexts.resize(mTexts.size() + mTextCount);
    mKeys.resize(mKeys.size() + mTextCount);
    // A slot without a key has no rank: the ranks of the others stand.
    mTextRanks.resize(mTextRanks.size() + mTextCount, -1);
    mLookups.resize(mLookups.size() + mLookupCount, nullptr);
    item->SetSortCacheSlot(static_cast<int>(slot));
    return slot;
}

void TListSortKeys::Refresh(std::size_t slot, TDataItem* item, const std::vector<TDataField*>& textFields,
                            const std::vector<TLookupDataField*>& lookupFields)
{
    TSlot& entry = mSlots[slot];
    bool changed = false;
    const int id = item->Id();
    if (entry.id != id) {
        entry.id = id;
        changed = true;
    }
    TLookupItem** lookups = mLookups.data() + slot * mLookupCount;
    for (std::size_t f = 0; f < mLookupCount; ++f) {
        TLookupItem* lookup = item->getValueAsLookupItem(lookupFields[f], true);
        if (lookups[f] != lookup) {
            lookups[f] = lookup;
            changed = true;
        }
    }
    // The texts are read again every time: only building the keys is saved.
    for (std::size_t k = 0; k < mTextCount; ++k) {
        QString& text = mTextBuffer;
        CompareTextInto(static_cast<TStringDataField&>(*textFields[k]), item, text);
        const std::size_t index = slot * mTextCount + k;
        TTextRef& known = mTexts[index];
        // A text read before has its key, or has it in mPendingKeys.
        if (known.length >= 0 && KnownText(known) == text)
            continue;
        mKeys[index].reset();
        mTextRanksValid[k] = 0;
        mPendingKeys.push_back(index);
        KeepText(known, text);
        changed = true;
    }
    if (changed)
        entry.rankGeneration = -1;
}

void TListSortKeys::KeepText(TTextRef& ref, const QString& text)
{
    if (ref.length > 0)
        mTextPoolWaste += static_cast<std::size_t>(ref.length);
    ref.offset = mTextPool.size();
    ref.length = text.size();
    mTextPool.insert(mTextPool.end(), text.utf16(), text.utf16() + text.size());
}

void TListSortKeys::CompactTexts()
{
    if (mTextPoolWaste < 65536 || mTextPoolWaste < mTextPool.size() / 2)
        return;
    std::vector<char16_t> pool;
    pool.reserve(mTextPool.size() - mTextPoolWaste);
    const auto copy = [&](std::vector<TTextRef>& refs) {
        for (TTextRef& ref : refs) {
            const std::size_t offset = pool.size();
            if (ref.length > 0)
                pool.insert(pool.end(), mTextPool.begin() + static_cast<std::ptrdiff_t>(ref.offset),
                            mTextPool.begin() + static_cast<std::ptrdiff_t>(ref.offset + static_cast<std::size_t>(ref.length)));
            // An empty text points at the new pool too.
            ref.offset = offset;
        }
    };
    copy(mTexts);
    for (TKeptColumn& kept : mKeptColumns)
        copy(kept.texts);
    mTextPool = std::move(pool);
    mTextPoolWaste = 0;
}

bool TListSortKeys::PlacesUnchanged(
    const std::vector<TLookupDataField*>& lookupFields, const std::vector<int>& orders,
    const std::vector<std::unordered_map<TLookupItem*, TDataItem*>>& representatives) const
{
    if (mLastOrder.size() != lookupFields.size())
        return false;
    for (std::size_t f = 0; f < lookupFields.size(); ++f) {
        const auto& present = representatives[f];
        TDataItem* previous = nullptr;
        int previousPlace = 0;
        std::size_t found = 0;
        for (const auto& [lookup, place] : mLastOrder[f]) {
            const auto it = present.find(lookup);
            if (it == present.end())
                continue;
            ++found;
            TDataItem* item = it->second;
            if (previous) {
                // The same tie as before, and no later entry before an earlier
                // one (compared as the list's sort compares, in its direction).
                TSortDirectionScope direction(orders[f]);
                const int now = lookupFields[f]->Compare(previous, item) * orders[f];
                if (place == previousPlace ? now != 0 : now >= 0)
                    return false;
            }
            previous = item;
            previousPlace = place;
        }
        if (found != present.size())
            return false;
    }
    return true;
}

bool TListSortKeys::OrderByRanks(TDataRefList& list, const std::vector<std::size_t>& rows)
{
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<std::size_t> byRank(static_cast<std::size_t>(mRankCount), kNone);
    for (std::size_t slot : rows) {
        std::size_t& place = byRank[static_cast<std::size_t>(mSlots[slot].rank)];
        if (place != kNone)
            return false;
        place = slot;
    }
    list.Clear();
    list.SetCapacity(static_cast<int>(rows.size()));
    mOutputSlots.clear();
    for (std::size_t slot : byRank)
        if (slot != kNone) {
            list.Add(mSlots[slot].item);
            mOutputSlots.push_back(slot);
        }
    KeepOutput(list);
    return true;
}

void TListSortKeys::KeepOutput(const TDataRefList& list)
{
    mOutputItems.assign(list.begin(), list.end());
}

void TListSortKeys::MakePendingKeys()
{
    if (mPendingKeys.empty())
        return;
    // Each key reads its kept text and writes its own place only: the keys
    // are made on several threads, each with a collator of its own.
    const auto makeKeys = [this](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const std::size_t index = mPendingKeys[i];
            const TTextRef& known = mTexts[index];
            mKeys[index].emplace(TextLocaleSortKey(QString::fromRawData(
                reinterpret_cast<const QChar*>(mTextPool.data() + known.offset), known.length)));
        }
    };
    const std::size_t count = mPendingKeys.size();
    constexpr std::size_t kKeysPerTask = 4096;
    static QThreadPool pool;
    const auto tasks = std::min<std::size_t>((count + kKeysPerTask - 1) / kKeysPerTask,
                                             static_cast<std::size_t>(std::max(QThread::idealThreadCount(), 1)));
    if (tasks <= 1) {
        makeKeys(0, count);
    } else {
        // The calling thread makes the first share and waits for the others.
        std::latch done(static_cast<std::ptrdiff_t>(tasks - 1));
        const std::size_t share = (count + tasks - 1) / tasks;
        for (std::size_t t = 1; t < tasks; ++t)
            pool.start([&, t] {
                makeKeys(t * share, std::min(count, (t + 1) * share));
                done.count_down();
            });
        makeKeys(0, std::min(count, share));
        done.wait();
    }
    mPendingKeys.clear();
}

bool TListSortKeys::Checked(std::size_t slot, const std::vector<int>& signature) const
{
    return mSortedOpen && mMarksCurrent && mSlots[slot].check == mCheck && signature == mCheckedSignature;
}

bool TListSortKeys::EnsureTextRanks(std::size_t k, std::size_t rows)
{
    if (mTextRanksValid[k])
        return true;
    std::vector<std::size_t> keyed;
    keyed.reserve(mSlots.size());
    for (std::size_t slot = 0; slot < mSlots.size(); ++slot)
        if (mKeys[slot * mTextCount + k])
            keyed.push_back(slot);
    // Ranking every key for a small part of the list costs more than it saves.
    if (rows * 2 < keyed.size())
        return false;
    const auto key = [&](std::size_t slot) -> const QCollatorSortKey& { return *mKeys[slot * mTextCount + k]; };
    std::sort(keyed.begin(), keyed.end(), [&](std::size_t a, std::size_t b) { return key(a).compare(key(b)) < 0; });
    int rank = -1;
    for (std::size_t n = 0; n < keyed.size(); ++n) {
        if (n == 0 || key(keyed[n - 1]).compare(key(keyed[n])) != 0)
            ++rank;
        mTextRanks[keyed[n] * mTextCount + k] = rank;
    }
    mTextRanksValid[k] = 1;
    return true;
}

void TListSortKeys::OrderByPlaces(const std::vector<std::size_t>& rows, const std::vector<int>& rowPlaces,
                                  std::size_t fields, std::vector<std::size_t>& order) const
{
    // Order-keeping unsigned forms of the places and ids, and the row last,
    // so that equal rows keep the list's order as the stable sort did.
    const auto bits = [](int value) { return static_cast<std::uint32_t>(value) ^ 0x80000000u; };
    if (fields == 1) {
        struct TEntry {
            std::uint64_t key;
            std::size_t row;
        };
        std::vector<TEntry> entries(rows.size());
        for (std::size_t r = 0; r < rows.size(); ++r)
            entries[r] = {(std::uint64_t{bits(rowPlaces[r])} << 32) | bits(mSlots[rows[r]].id), r};
        if (entries.size() < 1024) {
            std::sort(entries.begin(), entries.end(),
                      [](const TEntry& a, const TEntry& b) { return a.key != b.key ? a.key < b.key : a.row < b.row; });
        } else {
            // A byte of the key at a time from the lowest, each pass stable, so
            // that equal keys stay in row order; a byte all keys share is skipped.
            std::vector<TEntry> sorted(entries.size());
            for (int shift = 0; shift < 64; shift += 8) {
                std::array<std::size_t, 256> starts{};
                for (const TEntry& entry : entries)
                    ++starts[(entry.key >> shift) & 0xFF];
                if (std::find(starts.begin(), starts.end(), entries.size()) != starts.end())
                    continue;
                std::size_t start = 0;
                for (std::size_t& count : starts)
                    start += std::exchange(count, start);
                for (const TEntry& entry : entries)
                    sorted[starts[(entry.key >> shift) & 0xFF]++] = entry;
                entries.swap(sorted);
            }
        }
        for (std::size_t r = 0; r < rows.size(); ++r)
            order[r] = entries[r].row;
        return;
    }
    std::vector<int> ids(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        ids[r] = mSlots[rows[r]].id;
        order[r] = r;
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const int* pa = rowPlaces.data() + a * fields;
        const int* pb = rowPlaces.data() + b * fields;
        for (std::size_t i = 0; i < fields; ++i)
            if (pa[i] != pb[i])
                return pa[i] < pb[i];
        return ids[a] < ids[b];
    });
}

bool TListSortKeys::MainOrderFlat(const std::vector<std::size_t>& rows, const std::vector<std::size_t>& order) const
{
    for (std::size_t r = 1; r < order.size(); ++r) {
        // The items lie all over the heap: the ones further on start loading.
        if (r + TItemLookAhead::kDistance < order.size())
            PrefetchLine(mSlots[rows[order[r + TItemLookAhead::kDistance]]].item);
        TDataItem* previous = mSlots[rows[order[r - 1]]].item;
        TDataItem* item = mSlots[rows[order[r]]].item;
        if (previous != item && previous->MainItemSort(item, 0, 0) != 0)
            return false;
    }
    return true;
}

TListSortKeys::TPlan TListSortKeys::PlanOf(const TSortFieldRefList* fields)
{
    TPlan plan;
    for (TDataItem* entry : *fields)
        if (auto* sortField = dynamic_cast<TSortField*>(entry); sortField && sortField->Field()) {
            TDataField* field = sortField->Field();
            if (TextKeyedField(field)) {
                plan.kinds.push_back(static_cast<int>(plan.textFields.size()));
                plan.textFields.push_back(field);
            } else if (TLookupDataField* lookup = LookupKeyedField(field)) {
                plan.kinds.push_back(-1 - static_cast<int>(plan.lookupFields.size()));
                plan.lookupFields.push_back(lookup);
                plan.lookupOrders.push_back(sortField->SortOrder());
            } else {
                plan.keyed = false;
            }
            plan.orders.push_back(sortField->SortOrder());
            plan.signature.push_back(field->Id());
            plan.signature.push_back(sortField->SortOrder());
        }
    return plan;
}

void TListSortKeys::Adopt(const TPlan& plan)
{
    if (plan.signature == mSignature)
        return;
    MakePendingKeys();
    // Another order or other fields: the ranks are void, but the slots and
    // the keys of the text fields still compared stay (only a new field's
    // keys are made), as do the pick-list entries read.
    ++mGeneration;
    mRankCount = 0;
    mLastOrder.clear();
    mWalkOpen = false;
    mSignature = plan.signature;
    std::vector<TDataField*> textFields(plan.textFields.begin(), plan.textFields.end());
    std::vector<TDataField*> lookupFields(plan.lookupFields.begin(), plan.lookupFields.end());
    const std::size_t slotCount = mSlots.size();
    const std::size_t width = textFields.size();
    // The columns of the new fields: kept from the last sort, kept aside
    // before (slots made since have no text yet), or new and empty.
    std::vector<TKeptColumn> columns(width);
    std::vector<TKeptColumn> dropped;
    for (std::size_t k = 0; k < mKeyedTextFields.size(); ++k) {
        TKeptColumn column = TakeColumn(k);
        const auto it = std::find(textFields.begin(), textFields.end(), column.field);
        if (it == textFields.end())
            dropped.push_back(std::move(column));
        else
            columns[static_cast<std::size_t>(it - textFields.begin())] = std::move(column);
    }
    for (std::size_t to = 0; to < width; ++to) {
        TKeptColumn& column = columns[to];
        if (!column.field) {
            const auto kept = std::find_if(mKeptColumns.begin(), mKeptColumns.end(),
                                           [&](const TKeptColumn& aside) { return aside.field == textFields[to]; });
            if (kept != mKeptColumns.end()) {
                column = std::move(*kept);
                mKeptColumns.erase(kept);
            }
            column.field = textFields[to];
        }
        column.texts.resize(slotCount);
        column.keys.resize(slotCount);
        column.ranks.resize(slotCount, -1);
    }
    for (TKeptColumn& column : dropped)
        mKeptColumns.push_back(std::move(column));
    // The oldest beyond the few kept give their texts up.
    while (mKeptColumns.size() > kKeptColumns) {
        for (const TTextRef& known : mKeptColumns.front().texts)
            mTextPoolWaste += static_cast<std::size_t>(std::max<qsizetype>(known.length, 0));
        mKeptColumns.erase(mKeptColumns.begin());
    }
    std::vector<char> ranksValid(width, 0);
    for (std::size_t to = 0; to < width; ++to)
        ranksValid[to] = columns[to].ranksValid ? 1 : 0;
    std::vector<TTextRef> texts;
    std::vector<std::optional<QCollatorSortKey>> keys;
    std::vector<int> ranks;
    if (width == 1) {
        // One field (a header click): its column is the slots' at once.
        texts = std::move(columns[0].texts);
        keys = std::move(columns[0].keys);
        ranks = std::move(columns[0].ranks);
    } else {
        texts.resize(slotCount * width);
        keys.resize(slotCount * width);
        ranks.resize(slotCount * width, -1);
        for (std::size_t to = 0; to < width; ++to)
            for (std::size_t slot = 0; slot < slotCount; ++slot) {
                texts[slot * width + to] = columns[to].texts[slot];
                keys[slot * width + to] = std::move(columns[to].keys[slot]);
                ranks[slot * width + to] = columns[to].ranks[slot];
            }
    }
    std::vector<TLookupItem*> lookups(slotCount * lookupFields.size(), nullptr);
    for (std::size_t f = 0; f < mKeyedLookupFields.size(); ++f) {
        const auto it = std::find(lookupFields.begin(), lookupFields.end(), mKeyedLookupFields[f]);
        if (it == lookupFields.end())
            continue;
        const auto to = static_cast<std::size_t>(it - lookupFields.begin());
        for (std::size_t slot = 0; slot < slotCount; ++slot)
            lookups[slot * lookupFields.size() + to] = mLookups[slot * mLookupCount + f];
    }
    mTexts = std::move(texts);
    mKeys = std::move(keys);
    mTextRanks = std::move(ranks);
    mTextRanksValid = std::move(ranksValid);
    mLookups = std::move(lookups);
    mKeyedTextFields = std::move(textFields);
    mKeyedLookupFields = std::move(lookupFields);
    mTextCount = mKeyedTextFields.size();
    mLookupCount = mKeyedLookupFields.size();
}

TListSortKeys::TKeptColumn TListSortKeys::TakeColumn(std::size_t k)
{
    TKeptColumn column;
    column.field = mKeyedTextFields[k];
    column.ranksValid = mTextRanksValid[k] != 0;
    if (mTextCount == 1) {
        column.texts = std::move(mTexts);
        column.keys = std::move(mKeys);
        column.ranks = std::move(mTextRanks);
        return column;
    }
    const std::size_t slotCount = mSlots.size();
    column.texts.resize(slotCount);
    column.keys.resize(slotCount);
    column.ranks.resize(slotCount);
    for (std::size_t slot = 0; slot < slotCount; ++slot) {
        column.texts[slot] = mTexts[slot * mTextCount + k];
        column.keys[slot] = std::move(mKeys[slot * mTextCount + k]);
        column.ranks[slot] = mTextRanks[slot * mTextCount + k];
    }
    return column;
}

void TListSortKeys::BeginWalk(const TSortFieldRefList* fields)
{
    mWalkOpen = false;
    if (!fields)
        return;
    TPlan plan = PlanOf(fields);
    if (!plan.keyed || plan.signature.empty())
        return;
    Adopt(plan);
    mWalkPlan = std::move(plan);
    ++mWalk;
    mWalkOpen = true;
    mWalkedItems.clear();
    mWalkedSlots.clear();
}

void TListSortKeys::WatchWalkFields(TItemLookAhead& lookAhead) const
{
    // Values the standing sort read are not read again.
    if (!mWalkOpen || (mSortedOpen && mMarksCurrent && mWalkPlan.signature == mCheckedSignature))
        return;
    for (TDataField* field : mWalkPlan.textFields)
        lookAhead.Watch(field);
    for (TLookupDataField* field : mWalkPlan.lookupFields)
        lookAhead.Watch(field);
}

void TListSortKeys::Walked(TDataItem* item)
{
    if (!mWalkOpen || !item || item->GetListType() == kListTypeLookup)
        return;
    const std::size_t slot = SlotOf(item);
    if (!Checked(slot, mWalkPlan.signature))
        Refresh(slot, item, mWalkPlan.textFields, mWalkPlan.lookupFields);
    mSlots[slot].walk = mWalk;
    mWalkedItems.push_back(item);
    mWalkedSlots.push_back(slot);
}

void TListSortKeys::Sort(TDataRefList& list, const TSortFieldRefList* fields)
{
    // Whatever follows, the values read by a walk are not trusted after it,
    // nor those of the last sort but inside a standing sort (BeginSorted).
    const bool walked = std::exchange(mWalkOpen, false);
    const bool marksStand = std::exchange(mMarksCurrent, false) && mSortedOpen;
    if (!fields)
        return;
    const TPlan plan = PlanOf(fields);
    const std::vector<TDataField*>& textFields = plan.textFields;
    const std::vector<TLookupDataField*>& lookupFields = plan.lookupFields;
    const std::vector<int>& lookupOrders = plan.lookupOrders;
    const std::vector<int>& kinds = plan.kinds;
    const std::vector<int>& orders = plan.orders;
    const bool useWalk = walked && plan.signature == mSignature;
    // The list is the walk's items in its order: the walk read their
    // classes and slotCount (an item of a pick list it did not take).
    const bool listWalked = useWalk && static_cast<std::size_t>(list.Count()) == mWalkedItems.size() &&
                            std::equal(list.begin(), list.end(), mWalkedItems.begin());
    // A list of pick-list entries sorts by the list's own rules: its first
    // item tells here, every other one in the loop below, while it is at hand.
    bool keyed = plan.keyed;
    if (keyed && !listWalked && list.Count() > 0)
        keyed = list.getItem(0) && list.getItem(0)->GetListType() != kListTypeLookup;
    if (!keyed) {
        list.Sort(fields);
        return;
    }
    // Slots of freed items are harmless (an item is checked before its slot
    // is used) but are dropped before they outgrow the collection.
    const bool keepSlots = mSlots.size() <= 4 * static_cast<std::size_t>(list.Count()) + 200000;
    if (!keepSlots)
        Invalidate();
    Adopt(plan);
    // Inside a standing sort by the same fields, the values it read stand.
    const bool stand = marksStand && plan.signature == mCheckedSignature;
    if (!stand) {
        ++mCheck;
        mCheckedSignature = plan.signature;
    }
    mMarksCurrent = stand;
    const std::vector<std::size_t>* walkedSlots = listWalked && keepSlots ? &mWalkedSlots : nullptr;
    CompactTexts();
    std::vector<std::size_t> rows;
    rows.reserve(static_cast<std::size_t>(list.Count()));
    bool ranked = mRankCount > 0;
    // The compared values of the items further on start loading meanwhile,
    // unless a walk read them just now.
    TItemLookAhead lookAhead(list);
    if (!useWalk) {
        for (TDataField* field : textFields)
            lookAhead.Watch(field);
        for (TLookupDataField* field : lookupFields)
            lookAhead.Watch(field);
    }
    // Set when every item was asked its main order against the first.
    TDataItem* mainReference = nullptr;
    bool mainFlat = !walkedSlots;
    if (walkedSlots) {
        // Every slot was checked by the walk: no item is read.
        for (const std::size_t slot : *walkedSlots) {
            mSlots[slot].check = mCheck;
            ranked = ranked && mSlots[slot].rankGeneration == mGeneration;
            rows.push_back(slot);
        }
    } else {
        // The list as the last sort left it (the list of the last rebuild):
        // its slots are known without asking the items.
        const bool lastOutput = static_cast<std::size_t>(list.Count()) == mOutputItems.size() &&
                                mOutputSlots.size() == mOutputItems.size() &&
                                std::equal(list.begin(), list.end(), mOutputItems.begin());
        std::size_t at = 0;
        for (TDataItem* item : list) {
            lookAhead.Next();
            if (!item || item->GetListType() == kListTypeLookup) {
                mMarksCurrent = false;
                list.Sort(fields);
                return;
            }
            // The slots lie in another order than the list: the ones further
            // on start loading.
            if (lastOutput && at + TItemLookAhead::kDistance < mOutputSlots.size()) {
                const std::size_t ahead = mOutputSlots[at + TItemLookAhead::kDistance];
                if (ahead < mSlots.size()) {
                    PrefetchLine(&mSlots[ahead]);
                    if (mLookupCount > 0)
                        PrefetchLine(&mLookups[ahead * mLookupCount]);
                    if (mTextCount > 0)
                        PrefetchLine(&mTexts[ahead * mTextCount]);
                }
            }
            std::size_t slot = lastOutput ? mOutputSlots[at] : 0;
            if (!lastOutput || slot >= mSlots.size() || mSlots[slot].item != item)
                slot = SlotOf(item);
            ++at;
            // The main order of each item against the first one, while the
            // item is at hand: all equal, no two items are apart in it.
            if (!mainReference)
                mainReference = item;
            else if (mainFlat && item != mainReference && mainReference->MainItemSort(item, 0, 0) != 0)
                mainFlat = false;
            if ((!useWalk || mSlots[slot].walk != mWalk) && !Checked(slot, plan.signature))
                Refresh(slot, item, textFields, lookupFields);
            mSlots[slot].check = mCheck;
            ranked = ranked && mSlots[slot].rankGeneration == mGeneration;
            rows.push_back(slot);
        }
    }
    // Every row's values are read now or stand: they are the marked ones.
    mMarksCurrent = true;
    MakePendingKeys();
    // One item per distinct pick-list entry of each field.
    std::vector<std::unordered_map<TLookupItem*, TDataItem*>> representatives(mLookupCount);
    for (std::size_t f = 0; f < mLookupCount; ++f)
        for (std::size_t slot : rows)
            representatives[f].try_emplace(mLookups[slot * mLookupCount + f], mSlots[slot].item);
    if (ranked && PlacesUnchanged(lookupFields, lookupOrders, representatives) && OrderByRanks(list, rows))
        return;

    // The places of each pick-list field's entries among these items.
    std::vector<TPlaces> fieldPlaces;
    for (std::size_t f = 0; f < mLookupCount; ++f)
        fieldPlaces.push_back(LookupPlaces(lookupFields[f], lookupOrders[f], representatives[f]));
    std::vector<int> places(rows.size() * mLookupCount);
    for (std::size_t f = 0; f < mLookupCount; ++f)
        for (std::size_t r = 0; r < rows.size(); ++r)
            places[r * mLookupCount + f] = fieldPlaces[f].at(mLookups[rows[r] * mLookupCount + f]);
    std::vector<std::size_t> order(rows.size());
    const auto fromListOrder = [&order] {
        for (std::size_t r = 0; r < order.size(); ++r)
            order[r] = r;
    };
    // The list sort's order: the product's main order, the fields, then the id.
    const auto before = [&](std::size_t ia, std::size_t ib, bool withMain) {
        const TSlot& a = mSlots[rows[ia]];
        const TSlot& b = mSlots[rows[ib]];
        if (a.item == b.item)
            return false;
        int r = withMain ? a.item->MainItemSort(b.item, 0, 0) : 0;
        for (std::size_t i = 0; r == 0 && i < kinds.size(); ++i) {
            const int kind = kinds[i];
            if (kind >= 0) {
                const auto k = static_cast<std::size_t>(kind);
                r = mKeys[rows[ia] * mTextCount + k]->compare(*mKeys[rows[ib] * mTextCount + k]) * orders[i];
            } else {
                const auto f = static_cast<std::size_t>(-1 - kind);
                // The places already run in the field's direction.
                r = places[ia * mLookupCount + f] - places[ib * mLookupCount + f];
            }
        }
        if (r == 0)
            return a.id < b.id;
        return r < 0;
    };
    // The main order is asked of the items themselves, far apart on the heap:
    // asking it in every comparison cost most of the sort. Sorted without it,
    // the list is already in the full order when the main order holds no two
    // neighbours apart (it is a weak order, so then it holds no two apart).
    // Without it the keys are integer places per field: a text's rank among
    // the keys of its field, a pick-list entry's place.
    std::vector<int> rowPlaces(rows.size() * kinds.size());
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const int kind = kinds[i];
        if (kind < 0) {
            const auto f = static_cast<std::size_t>(-1 - kind);
            for (std::size_t r = 0; r < rows.size(); ++r)
                rowPlaces[r * kinds.size() + i] = places[r * mLookupCount + f];
            continue;
        }
        const auto k = static_cast<std::size_t>(kind);
        if (EnsureTextRanks(k, rows.size())) {
            for (std::size_t r = 0; r < rows.size(); ++r)
                rowPlaces[r * kinds.size() + i] = mTextRanks[rows[r] * mTextCount + k] * orders[i];
        } else {
            // A small part of the list: its own keys ranked among themselves.
            std::vector<std::size_t> byKey(rows.size());
            for (std::size_t r = 0; r < rows.size(); ++r)
                byKey[r] = r;
            const auto key = [&](std::size_t r) -> const QCollatorSortKey& { return *mKeys[rows[r] * mTextCount + k]; };
            std::sort(byKey.begin(), byKey.end(),
                      [&](std::size_t a, std::size_t b) { return key(a).compare(key(b)) < 0; });
            int rank = -1;
            for (std::size_t n = 0; n < byKey.size(); ++n) {
                if (n == 0 || key(byKey[n - 1]).compare(key(byKey[n])) != 0)
                    ++rank;
                rowPlaces[byKey[n] * kinds.size() + i] = rank * orders[i];
            }
        }
    }
    OrderByPlaces(rows, rowPlaces, kinds.size(), order);
    if (!mainFlat && !MainOrderFlat(rows, order)) {
        fromListOrder();
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t ia, std::size_t ib) { return before(ia, ib, true); });
    }
    ++mGeneration;
    mLastOrder.assign(mLookupCount, {});
    for (std::size_t f = 0; f < mLookupCount; ++f) {
        mLastOrder[f].assign(fieldPlaces[f].begin(), fieldPlaces[f].end());
        std::sort(mLastOrder[f].begin(), mLastOrder[f].end(),
                  [](const auto& a, const auto& b) { return a.second < b.second; });
    }
    list.Clear();
    mOutputSlots.clear();
    int rank = 0;
    for (std::size_t r : order) {
        TSlot& entry = mSlots[rows[r]];
        entry.rank = rank++;
        entry.rankGeneration = mGeneration;
        list.Add(entry.item);
        mOutputSlots.push_back(rows[r]);
    }
    mRankCount = rank;
    KeepOutput(list);
}
