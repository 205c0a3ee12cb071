#include "model/cLookupLists.h"

#include "model/cCryptStream.h"
#include "model/cDataFields.h"
#include "model/cLookupRefLists.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"
#include "services/TextUtils.h"

#include <QCollatorSortKey>
#include <QHash>
#include <QScopeGuard>
#include <algorithm>
#include <utility>
#include <bit>
#include <cstdint>
#include <iterator>
#include <optional>
#include <typeinfo>
#include <unordered_map>

namespace {

const QString kUniqueOpen = QStringLiteral("(\"");
const QString kUniqueClose = QStringLiteral("\")");

TMetaInfo* MetaOf(TRootItem* root)
{
    return root ? root->MetaInfo() : nullptr;
}

} // namespace

QString NormalizeLookupName(const QString& name)
{
    return LowerAsciiLetters(TrimBlanks(name));
}

bool LookupNameMatches(const QString& name, const QString& normalizedKey)
{
    qsizetype begin = 0;
    qsizetype end = name.size();
    while (begin < end && name.at(begin).unicode() <= u' ')
        ++begin;
    while (end > begin && name.at(end - 1).unicode() <= u' ')
        --end;
    if (end - begin != normalizedKey.size())
        return false;
    for (qsizetype i = 0; i < normalizedKey.size(); ++i) {
        char16_t c = name.at(begin + i).unicode();
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + 32);
        if (c != normalizedKey.at(i).unicode())
            return false;
    }
    return true;
}

QString LookupUniqueName(const QString& sortName, const QString& displayName)
{
    return sortName + QStringLiteral(" (\"") + displayName + QStringLiteral("\")");
}

bool SplitLookupUniqueName(const QString& name, QString& displayPart, QString& sortPart)
{
    const qsizetype open = name.indexOf(kUniqueOpen);
    if (open < 0)
        return false;
    const qsizetype close = name.indexOf(kUniqueClose);
    if (close <= open)
        return false;
    const qsizetype displayStart = open + 2;
    displayPart = name.mid(displayStart, std::max<qsizetype>(0, name.size() - 2 - displayStart));
    sortPart = name.left(open);
    return true;
}

void FillLookupEntries(const TDataListBase& items, TLookupListEntries& entries, bool showDisplayNames)
{
    const std::size_t base = entries.size();
    std::size_t i = 0;
    TLookupItem* previous = nullptr;
    for (TDataItem* entry : items) {
        auto* item = AsLookupItem(entry);
        if (!item) {
            entries.push_back({QString(), entry});
        } else if (showDisplayNames) {
            entries.push_back({item->DisplayName(), item});
        } else if (i > 0 && previous && item->GetSortName() == previous->GetSortName()) {
            entries.push_back({LookupUniqueName(item->GetSortName(), item->DisplayName()), item});
            entries[base + i - 1].text = LookupUniqueName(previous->GetSortName(), previous->DisplayName());
        } else {
            entries.push_back({item->GetSortName(), item});
        }
        previous = item;
        ++i;
    }
}

TLookupNameParts LookupNamePartsOf(const QString& name)
{
    TLookupNameParts parts;
    if (!SplitLookupUniqueName(name, parts.display, parts.sort))
        parts.display = name;
    return parts;
}

TLookupNameKeys LookupNameKeysOf(const QString& name)
{
    const TLookupNameParts parts = LookupNamePartsOf(name);
    return {NormalizeLookupName(parts.display), NormalizeLookupName(parts.sort)};
}

TLookupItem* FindLookupItemByNameIn(const TDataListBase& items, const QString& name)
{
    if (name.isEmpty())
        return nullptr;
    const auto [key, sortKey] = LookupNameKeysOf(name);
    for (TDataItem* entry : items) {
        auto* item = AsLookupItem(entry);
        if (!item)
            continue;
        const bool displayMatches = LookupNameMatches(item->DisplayName(), key);
        if (!sortKey.isEmpty()) {
            if (displayMatches && LookupNameMatches(item->GetSortName(), sortKey))
                return item;
        } else if (displayMatches || LookupNameMatches(item->GetSortName(), key)) {
            return item;
        }
    }
    return nullptr;
}

// --- TLookupNameIndex ---

namespace {

// The part of a name its normalised form keeps: blanks and control
// characters at either end dropped.
QStringView TrimmedName(QStringView name)
{
    return TrimmedBlanksView(name);
}

char16_t LowerAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

// The hash of a name's normalised form, made without building it.
std::uint64_t NormalizedNameHash(QStringView name)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const QChar c : TrimmedName(name)) {
        hash ^= LowerAscii(c.unicode());
        hash *= 1099511628211ull;
    }
    return hash;
}

// Whether two names normalise alike.
bool SameNormalizedName(QStringView a, QStringView b)
{
    return SameTextTrimmedView(a, b);
}

bool NormalizesEmpty(QStringView name)
{
    return TrimmedName(name).isEmpty();
}

// Record numbers by name hash, several per hash, in one flat table (open
// addressing, linear probing).
class TNameSlots {
public:
    void Insert(std::uint64_t hash, int record)
    {
        if ((mCount + 1) * 2 > mSlots.size())
            Rehash(std::max<std::size_t>(mSlots.size() * 2, 16));
        std::size_t at = Home(hash);
        while (mSlots[at].record >= 0)
            at = Next(at);
        mSlots[at] = TSlot{hash, record};
        ++mCount;
    }

    void Erase(std::uint64_t hash, int record)
    {
        std::size_t hole = Find(hash, record);
        if (hole == kNone)
            return;
        // The entries after the hole that would no longer be found move into it.
        for (std::size_t at = Next(hole); mSlots[at].record >= 0; at = Next(at)) {
            const std::size_t home = Home(mSlots[at].hash);
            if (((at - home) & Mask()) >= ((at - hole) & Mask())) {
                mSlots[hole] = mSlots[at];
                hole = at;
            }
        }
        mSlots[hole] = TSlot{};
        --mCount;
    }

    // The entry of a record that moved to another number.
    void Renumber(std::uint64_t hash, int from, int to)
    {
        if (const std::size_t at = Find(hash, from); at != kNone)
            mSlots[at].record = to;
    }

    template <typename TVisit> void ForEach(std::uint64_t hash, TVisit&& visit) const
    {
        if (mCount == 0)
            return;
        for (std::size_t at = Home(hash); mSlots[at].record >= 0; at = Next(at))
            if (mSlots[at].hash == hash)
                visit(mSlots[at].record);
    }

private:
    struct TSlot {
        std::uint64_t hash = 0;
        int record = -1;
    };
    static constexpr std::size_t kNone = ~std::size_t{0};

    std::size_t Mask() const { return mSlots.size() - 1; }
    std::size_t Next(std::size_t at) const { return (at + 1) & Mask(); }
    std::size_t Home(std::uint64_t hash) const
    {
        return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15ull) >> mShift);
    }
    std::size_t Find(std::uint64_t hash, int record) const
    {
        if (mCount == 0)
            return kNone;
        for (std::size_t at = Home(hash); mSlots[at].record >= 0; at = Next(at))
            if (mSlots[at].record == record)
                return at;
        return kNone;
    }
    void Rehash(std::size_t size)
    {
        std::vector<TSlot> old = std::move(mSlots);
        mSlots.assign(size, TSlot{});
        mShift = 64 - std::countr_zero(size);
        mCount = 0;
        for (const TSlot& slot : old)
            if (slot.record >= 0)
                Insert(slot.hash, slot.record);
    }

    std::vector<TSlot> mSlots;
    int mShift = 64;
    std::size_t mCount = 0;
};

} // namespace

// The values of one list by their normalised display and sort names. It
// answers which values carry a name; which of them comes first is the
// list's order, which the list keeps. Each value's names are kept as they
// were when it was last told of them (shared texts, no copies), and
// compared in their normalised form.
class TLookupNameIndex {
public:
    void Add(TLookupItem* item)
    {
        if (mRecordOf.Contains(item)) {
            Update(item);
            return;
        }
        const int number = static_cast<int>(mRecords.size());
        TRecord& record = mRecords.emplace_back();
        record.item = item;
        record.display = item->DisplayName();
        record.sort = item->GetSortName();
        record.displayHash = NormalizedNameHash(record.display);
        record.sortHash = NormalizedNameHash(record.sort);
        if (const auto stray = mStrayCollation.find(item); stray != mStrayCollation.end()) {
            record.collation = std::move(stray->second);
            mStrayCollation.erase(stray);
        }
        mByDisplay.Insert(record.displayHash, number);
        mBySort.Insert(record.sortHash, number);
        mRecordOf.Set(item, number);
    }

    void Remove(TLookupItem* item)
    {
        mStrayCollation.erase(item);
        const int* found = mRecordOf.Find(item);
        if (!found)
            return;
        const int number = *found;
        mRecordOf.Erase(item);
        TRecord& record = mRecords[static_cast<std::size_t>(number)];
        mByDisplay.Erase(record.displayHash, number);
        mBySort.Erase(record.sortHash, number);
        // The last record takes the freed number.
        const int last = static_cast<int>(mRecords.size()) - 1;
        if (number != last) {
            TRecord& moved = mRecords.back();
            mByDisplay.Renumber(moved.displayHash, last, number);
            mBySort.Renumber(moved.sortHash, last, number);
            mRecordOf.Set(moved.item, number);
            record = std::move(moved);
        }
        mRecords.pop_back();
    }

    // Values the index does not hold (a copy that names the list as its
    // owner) are left out.
    void Update(TLookupItem* item)
    {
        const int* found = mRecordOf.Find(item);
        if (!found)
            return;
        const int number = *found;
        TRecord& record = mRecords[static_cast<std::size_t>(number)];
        record.display = item->DisplayName();
        record.sort = item->GetSortName();
        if (const std::uint64_t hash = NormalizedNameHash(record.display); hash != record.displayHash) {
            mByDisplay.Erase(record.displayHash, number);
            mByDisplay.Insert(hash, number);
            record.displayHash = hash;
        }
        if (const std::uint64_t hash = NormalizedNameHash(record.sort); hash != record.sortHash) {
            mBySort.Erase(record.sortHash, number);
            mBySort.Insert(hash, number);
            record.sortHash = hash;
        }
    }

    // Appends the values whose display name normalises as name does and,
    // when sortName does not normalise to nothing, whose sort name
    // normalises as sortName does.
    void WithDisplayName(QStringView name, QStringView sortName, std::vector<TLookupItem*>& out) const
    {
        const bool anySort = NormalizesEmpty(sortName);
        mByDisplay.ForEach(NormalizedNameHash(name), [&](int number) {
            const TRecord& record = mRecords[static_cast<std::size_t>(number)];
            if (SameNormalizedName(record.display, name) && (anySort || SameNormalizedName(record.sort, sortName)))
                out.push_back(record.item);
        });
    }

    void WithSortName(QStringView name, std::vector<TLookupItem*>& out) const
    {
        mBySort.ForEach(NormalizedNameHash(name), [&](int number) {
            const TRecord& record = mRecords[static_cast<std::size_t>(number)];
            if (SameNormalizedName(record.sort, name))
                out.push_back(record.item);
        });
    }

    // The collation key of the text a value sorts by, kept while the text
    // stays the same: a sorted add compares each value's key many times.
    const QCollatorSortKey& CollationKey(const TLookupItem* item, const QString& text)
    {
        if (const QCollatorSortKey* kept = KeptCollationKey(item, text))
            return *kept;
        return KeepCollationKey(item, text, TextLocaleSortKey(text));
    }

    // The kept key when it was made of this text; nil when there is none.
    const QCollatorSortKey* KeptCollationKey(const TLookupItem* item, const QString& text) const
    {
        const std::optional<TCollation>* kept = CollationOf(item);
        return kept && *kept && (*kept)->text == text ? &(*kept)->key : nullptr;
    }

    // Keeps the key made of the text. The keys given out stay where they
    // are until a value joins or leaves the index.
    const QCollatorSortKey& KeepCollationKey(const TLookupItem* item, const QString& text, QCollatorSortKey key)
    {
        std::optional<TCollation>* kept = CollationOf(item);
        if (!kept)
            kept = &mStrayCollation[item];
        kept->emplace(TCollation{text, std::move(key)});
        return (*kept)->key;
    }

private:
    struct TCollation {
        QString text;
        QCollatorSortKey key;
    };
    struct TRecord {
        TLookupItem* item = nullptr;
        QString display;
        QString sort;
        std::uint64_t displayHash = 0;
        std::uint64_t sortHash = 0;
        std::optional<TCollation> collation;
    };

    std::optional<TCollation>* CollationOf(const TLookupItem* item)
    {
        if (const int* number = mRecordOf.Find(item))
            return &mRecords[static_cast<std::size_t>(*number)].collation;
        const auto stray = mStrayCollation.find(item);
        return stray == mStrayCollation.end() ? nullptr : &stray->second;
    }
    const std::optional<TCollation>* CollationOf(const TLookupItem* item) const
    {
        return const_cast<TLookupNameIndex*>(this)->CollationOf(item);
    }

    std::vector<TRecord> mRecords;
    TPointerMap<int> mRecordOf;
    TNameSlots mByDisplay;
    TNameSlots mBySort;
    // The keys of values compared that the index does not hold.
    std::unordered_map<const TLookupItem*, std::optional<TCollation>> mStrayCollation;
};

// What a sorted add compares of a value: nil entries first, then the
// "none" value, then the collation key of the sort text.
struct TLookupSortText {
    TDataItem* entry = nullptr;
    TLookupItem* item = nullptr;
    bool none = false;
    const QCollatorSortKey* key = nullptr;
};

namespace {

int CompareSortTexts(const TLookupSortText& a, const TLookupSortText& b)
{
    if (!a.item || !b.item)
        return a.item ? 1 : (b.item ? -1 : 0);
    if (a.item == b.item)
        return 0;
    if (const int r = a.item->MainItemSort(b.item, 0, 0); r != 0)
        return r;
    if (a.none || b.none)
        return a.none && b.none ? 0 : (a.none ? -1 : 1);
    return a.key->compare(*b.key);
}

} // namespace

// --- TLookupList ---

TLookupList::TLookupList(TDataObject* owner, TDataObject* parent) : TDataList(owner, parent) {}

TLookupList::~TLookupList() = default;

TLookupNameIndex& TLookupList::NameIndex()
{
    if (!mNameIndex) {
        mNameIndex = std::make_unique<TLookupNameIndex>();
        for (TDataItem* entry : mList)
            if (auto* item = AsLookupItem(entry))
                mNameIndex->Add(item);
    }
    return *mNameIndex;
}

TLookupItem* TLookupList::FirstInListOrder(const std::vector<TLookupItem*>& candidates)
{
    if (candidates.empty())
        return nullptr;
    // One value (found by both names, or alone): no walk.
    if (std::all_of(candidates.begin(), candidates.end(),
                    [first = candidates.front()](TLookupItem* item) { return item == first; }))
        return candidates.front();
    // Values sharing a name: the first of them in list order answers, as a
    // walk of the list from the start would.
    SettleOrder();
    std::vector<const TDataItem*> sorted(candidates.begin(), candidates.end());
    std::sort(sorted.begin(), sorted.end());
    for (TDataItem* entry : mList)
        if (std::binary_search(sorted.begin(), sorted.end(), entry))
            return AsLookupItem(entry);
    return nullptr;
}

void TLookupList::ItemJoined(TDataItem* item)
{
    if (!mNameIndex)
        return;
    if (auto* value = AsLookupItem(item))
        mNameIndex->Add(value);
}

void TLookupList::ItemLeaving(TDataItem* item)
{
    mPending.Erase(item);
    if (!mNameIndex)
        return;
    if (auto* value = AsLookupItem(item))
        mNameIndex->Remove(value);
}

void TLookupList::ItemNamesChanged(TLookupItem* item)
{
    if (mNameIndex && item)
        mNameIndex->Update(item);
}

void TLookupList::ClearAndFree()
{
    mPending.Clear();
    mNameIndex.reset();
    TDataList::ClearAndFree();
}

void TLookupList::Init() {}

void TLookupList::Reset()
{
    ClearAndFree();
    Init();
}

TLookupItem* TLookupList::getItem(int index) const
{
    SettleOrderForRead();
    return AsLookupItem(TDataList::getItem(index));
}

std::vector<TDataItem*>::const_iterator TLookupList::begin() const
{
    SettleOrderForRead();
    return TDataList::begin();
}

std::vector<TDataItem*>::const_iterator TLookupList::end() const
{
    SettleOrderForRead();
    return TDataList::end();
}

TLookupItem* TLookupList::FindByID(int id) const
{
    if (id == -1)
        return nullptr;
    {
        // Also in id order: a search there still reads a value far apart in
        // memory at every step, where the table reads one.
        const std::lock_guard lock(mIdPositionsLock);
        const std::uint32_t* known = mIdPositions.Find(id);
        if (known && *known < mList.size()) {
            TDataItem* item = mList[*known];
            if (item && item->Id() == id)
                return AsLookupItem(item);
        }
    }
    TDataItem* found = TDataList::FindByID(id);
    if (found) {
        // The table missed a value the list holds: it is out of date.
        const std::lock_guard lock(mIdPositionsLock);
        mIdPositions.Clear();
        mIdPositions.Reserve(mList.size());
        // Backwards, so that of equal ids the first in the list is kept, as the walk finds it.
        for (std::size_t i = mList.size(); i-- > 0;)
            if (mList[i])
                mIdPositions.Set(mList[i]->Id(), static_cast<std::uint32_t>(i));
    }
    return AsLookupItem(found);
}

std::unique_ptr<TLookupItem> TLookupList::CreateItem()
{
    return std::make_unique<TLookupItem>(this, this);
}

TDataItem* TLookupList::AddNew()
{
    std::unique_ptr<TLookupItem> item = CreateItem();
    TLookupItem* raw = item.get();
    AddOwned(std::move(item));
    return raw;
}

int TLookupList::AddOwned(std::unique_ptr<TDataItem> item)
{
    // A value that comes any other way finds the batch's values in place,
    // as it would after adds one at a time.
    if (!mAppendingPending)
        SettleOrder();
    const int position = TDataList::AddOwned(std::move(item));
    if (position > 0)
        VoidSortField();
    return position;
}

int TLookupList::InsertOwned(std::unique_ptr<TDataItem>& item, TDataItem* destination)
{
    SettleOrder();
    return TDataList::InsertOwned(item, destination);
}

void TLookupList::Sort(const TSortKeys* keys)
{
    SettleOrder();
    TDataList::Sort(keys);
}

void TLookupList::SortOnField(TDataField* field, int order)
{
    SettleOrder();
    TDataList::SortOnField(field, order);
}

void TLookupList::SaveToStream(TCryptWriter& writer)
{
    SettleOrder();
    TDataList::SaveToStream(writer);
}

TDataField* TLookupList::SortNameField()
{
    TMetaInfo* meta = MetaOf(MyRoot());
    return meta ? meta->FieldList().getField(MetaFieldID::lfSortName) : nullptr;
}

bool TLookupList::IsSortedOnSortName() const
{
    return mCurrentSortFieldID == MetaFieldID::lfSortName && mCurrentSortOrder == 1;
}

namespace {

// TStringDataField::Compare's text: the sort field's, else the field's own.
QString SortValueOf(TStringDataField& field, TLookupItem& item)
{
    TDataField* sortField = field.SortField();
    QString value = sortField ? item.getValueAsString(sortField, true) : QString();
    if (value.isEmpty())
        value = item.getValueAsString(&field, true);
    return value;
}

TLookupSortText SortTextWithoutKey(TDataItem* entry)
{
    TLookupSortText text{entry, AsLookupItem(entry)};
    if (text.item)
        text.none = text.item->RawID() == kLookupNoneID;
    return text;
}

} // namespace

TLookupSortText TLookupList::SortTextOf(TStringDataField& field, TDataItem* entry)
{
    TLookupSortText text = SortTextWithoutKey(entry);
    if (text.item && !text.none)
        text.key = &NameIndex().CollationKey(text.item, SortValueOf(field, *text.item));
    return text;
}

int TLookupList::CompareForSortedAdd(TStringDataField& field, TLookupItem* first, TDataItem* b)
{
    // CompareOnField (field, ascending) step by step, with the text compare
    // of TStringDataField::Compare done on kept collation keys, which order
    // as the collator orders the texts.
    TDataItem* a = first;
    if (!AsLookupItem(b) || a == b)
        return CompareOnField(&field, 1, a, b);
    int r = CompareSortTexts(SortTextOf(field, a), SortTextOf(field, b));
    if (r == 0) {
        // Ids are taken on first use: the value in the list takes its id
        // first, so a new value goes after the values it equals.
        const qint64 idB = b->Id();
        const qint64 idA = a->Id();
        r = idA < idB ? -1 : (idA > idB ? 1 : 0);
    }
    return r;
}

TLookupItem* TLookupList::AddItemByName(const QString& name, bool sort)
{
    if (name.isEmpty())
        return nullptr;
    TDataField* field = sort ? SortNameField() : nullptr;
    // A plain text field orders by the texts' collation, so each value's key
    // is made once and kept; any other field compares as the sort does.
    auto* textField = field && typeid(*field) == typeid(TStringDataField) ? static_cast<TStringDataField*>(field)
                                                                          : nullptr;
    if (textField && mBatchDepth > 0 && (!mPending.Empty() || IsSortedOnSortName())) {
        // In a batch the value waits at the end for its place (SettleOrder).
        // Named before it joins: the name index takes it once, by its name.
        std::unique_ptr<TLookupItem> made = CreateItem();
        TLookupItem* item = made.get();
        item->SetDisplayName(name);
        {
            mAppendingPending = true;
            const auto appended = qScopeGuard([this] { mAppendingPending = false; });
            AddOwned(std::move(made));
        }
        mPending.Set(item, true);
        return item;
    }
    // A list already in sort-name order takes the new value at its place
    // (found by binary search), the order a full sort would give; a full
    // sort on every add made filling a large list quadratic.
    const bool wasSorted = field && IsSortedOnSortName();
    auto* item = AsLookupItem(AddNew());
    item->SetDisplayName(name);
    if (!field)
        return item;
    if (!wasSorted) {
        SortOnField(field, 1);
        return item;
    }
    const auto last = mList.end() - 1;
    TSortDirectionScope direction(1);
    const auto place = std::upper_bound(mList.begin(), last, item, [&](TLookupItem* value, TDataItem* entry) {
        return (textField ? CompareForSortedAdd(*textField, value, entry) : CompareOnField(field, 1, value, entry)) < 0;
    });
    std::rotate(place, last, mList.end());
    mCurrentSortFieldID = field->RawID();
    mCurrentSortOrder = 1;
    return item;
}

void TLookupList::SettleOrder()
{
    if (mPending.Empty())
        return;
    const TPointerMap<bool> pending = std::exchange(mPending, {});
    TDataField* field = SortNameField();
    auto* textField = field && typeid(*field) == typeid(TStringDataField) ? static_cast<TStringDataField*>(field)
                                                                          : nullptr;
    if (!textField) {
        // The registry changed under the batch: a plain sort, as an add
        // to an unsorted list makes.
        if (field)
            TDataList::SortOnField(field, 1);
        return;
    }
    TSortDirectionScope direction(1);
    std::vector<TLookupSortText> placed;
    std::vector<TLookupSortText> waiting;
    placed.reserve(mList.size() - std::min(mList.size(), pending.Size()));
    waiting.reserve(pending.Size());
    for (TDataItem* entry : mList)
        (pending.Contains(entry) ? waiting : placed).push_back(SortTextOf(*textField, entry));
    // The sort compares keys far more often than there are values: each
    // compare reaches a key through a copy kept side by side with the
    // others rather than through the value's index record.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(placed.size() + waiting.size());
    for (std::vector<TLookupSortText>* texts : {&placed, &waiting})
        for (TLookupSortText& text : *texts)
            if (text.key)
                text.key = &keys.emplace_back(*text.key);
    const auto less = [](const TLookupSortText& a, const TLookupSortText& b) { return CompareSortTexts(a, b) < 0; };
    // Equal sort texts keep the order of adding: the placed values first,
    // then the new ones as they came, as sorted adds one at a time give.
    std::stable_sort(waiting.begin(), waiting.end(), less);
    std::vector<TLookupSortText> all;
    all.reserve(mList.size());
    if (std::is_sorted(placed.begin(), placed.end(), less)) {
        std::merge(placed.begin(), placed.end(), waiting.begin(), waiting.end(), std::back_inserter(all), less);
    } else {
        // A placed value's sort name changed during the batch: every value
        // takes its place again.
        all = std::move(placed);
        all.insert(all.end(), waiting.begin(), waiting.end());
        std::stable_sort(all.begin(), all.end(), less);
    }
    for (std::size_t i = 0; i < all.size(); ++i)
        mList[i] = all[i].entry;
    // Equal sort texts order by id: a run with a new value takes its
    // missing ids in list order, as the compares of adds one at a time do.
    for (std::size_t i = 0; i < all.size();) {
        std::size_t end = i + 1;
        while (end < all.size() && CompareSortTexts(all[i], all[end]) == 0)
            ++end;
        const auto isNew = [&](const TLookupSortText& text) { return pending.Contains(text.entry); };
        if (end - i > 1 && std::any_of(all.begin() + i, all.begin() + end, isNew))
            for (std::size_t k = i; k < end; ++k)
                if (all[k].entry)
                    all[k].entry->Id();
        i = end;
    }
    mCurrentSortFieldID = field->RawID();
    mCurrentSortOrder = 1;
}

void TLookupList::SettleOrderForRead() const
{
    // The pending values are the list's state, not its order: a read sees
    // them in place.
    if (!mPending.Empty())
        const_cast<TLookupList*>(this)->SettleOrder();
}

void TLookupList::BeginBatch()
{
    ++mBatchDepth;
}

void TLookupList::EndBatch()
{
    if (mBatchDepth > 0 && --mBatchDepth == 0)
        SettleOrder();
}

TLookupItem* TLookupList::GetLookupItemByName(const QString& name)
{
    const QString trimmed = TrimBlanks(name);
    if (trimmed.isEmpty())
        return nullptr;
    if (TLookupItem* found = FindLookupItemByName(trimmed))
        return found;
    return AddItemByName(trimmed, true);
}

TLookupItem* TLookupList::GetLookupItemByTesselName(const QString& name)
{
    return GetLookupItemByName(name);
}

TLookupItem* TLookupList::GetLookupItemByUniqueName(const QString& name)
{
    const QString trimmed = TrimBlanks(name);
    if (trimmed.isEmpty())
        return nullptr;
    QString candidate = trimmed;
    int n = 1;
    while (FindLookupItemByName(candidate)) {
        ++n;
        candidate = QStringLiteral("%1 (%2)").arg(trimmed).arg(n);
    }
    return AddItemByName(candidate, true);
}

TLookupItem* TLookupList::GetLookupItemByNames(const QString& displayName, const QString& sortName)
{
    const QString display = TrimBlanks(displayName);
    if (display.isEmpty())
        return nullptr;
    if (TLookupItem* found = FindLookupItemByNames(display, TrimBlanks(sortName)))
        return found;
    return AddItemByName(display, true);
}

TLookupItem* TLookupList::FindLookupItemByName(const QString& name)
{
    if (name.isEmpty())
        return nullptr;
    const TLookupNameParts parts = LookupNamePartsOf(name);
    std::vector<TLookupItem*> candidates;
    const TLookupNameIndex& index = NameIndex();
    index.WithDisplayName(parts.display, parts.sort, candidates);
    if (NormalizesEmpty(parts.sort))
        index.WithSortName(parts.display, candidates);
    return FirstInListOrder(candidates);
}

TLookupItem* TLookupList::FindLookupItemByNames(const QString& displayName, const QString& sortName)
{
    if (displayName.isEmpty())
        return nullptr;
    std::vector<TLookupItem*> candidates;
    NameIndex().WithDisplayName(LookupNamePartsOf(displayName).display, sortName, candidates);
    return FirstInListOrder(candidates);
}

TLookupItem* TLookupList::FindLookupItemByItem(TLookupItem* item)
{
    return item ? FindLookupItemByName(item->DisplayName()) : nullptr;
}

TLookupItem* TLookupList::FindSortName(const QString& sortName)
{
    if (sortName.isEmpty())
        return nullptr;
    SettleOrder();
    const QString target = LowerAsciiLetters(sortName);
    int lo = 0;
    int hi = Count() - 1;
    while (hi >= lo) {
        const int mid = (lo + hi) / 2;
        auto* item = AsLookupItem(mList[static_cast<std::size_t>(mid)]);
        const int order = item ? LowerAsciiLetters(item->GetSortName()).compare(target) : -1;
        if (order == 0)
            return item;
        if (order < 0)
            lo = lo == mid ? mid + 1 : mid;
        else
            hi = hi == mid ? mid - 1 : mid;
    }
    return nullptr;
}

void TLookupList::ItemChanged(TLookupItem* item)
{
    if (!item)
        return;
    if (IndexOf(item) < 0)
        throw EData(QStringLiteral("TLookupList.ItemChanged : item not found in list"));
    if (TDataField* field = SortNameField())
        SortOnField(field, 1);
}

void TLookupList::ListAll(TLookupListEntries& entries, bool showDisplayNames, int order)
{
    if (TDataField* field = SortNameField())
        SortOnField(field, order);
    entries.clear();
    FillLookupEntries(*this, entries, showDisplayNames);
}

void TLookupList::ListAllWithCommandItem(TLookupListEntries& entries, int fieldID, bool showDisplayNames, int order)
{
    if (TDataField* sortField = SortNameField())
        SortOnField(sortField, order);
    entries.clear();
    TRootItem* current = CurrentRoot();
    TDataField* field = current && current->MetaInfo() ? current->MetaInfo()->FieldList().getField(fieldID) : nullptr;
    QString text = LangText(QStringLiteral("strLookupListAdd"), QStringLiteral("Add new %s..."));
    text.replace(QStringLiteral("%s"), field ? field->name() : QString());
    entries.push_back({QStringLiteral("_[") + text + QStringLiteral("]_"), nullptr});
    FillLookupEntries(*this, entries, showDisplayNames);
}

void TLookupList::ListAllTcx(TLookupListEntries& entries, bool showDisplayNames, int order)
{
    ListAll(entries, showDisplayNames, order);
}

void TLookupList::InitRefCount()
{
    for (TDataItem* entry : mList)
        if (auto* item = AsLookupItem(entry))
            item->SetRefCount(0);
}

void TLookupList::IncSubFieldRefCounts(TDataField* field)
{
    int unused = 0;
    for (TDataItem* item : mList)
        if (item)
            item->AddLookupRefCount(field, true, false, false, unused);
}

QString TLookupList::BlockName()
{
    TMetaInfo* meta = MetaOf(MyRoot());
    TLookupListInfo* info = meta ? meta->LookupListInfoList().getListInfoFromList(this) : nullptr;
    return info ? info->name() : QStringLiteral("pick list");
}

void TLookupList::LoadListFrame(TCryptReader& reader, const std::function<void(TLookupItem&)>& readRecord)
{
    const QString block = BlockName();
    ReadBlockBegin(reader, block);
    while (!reader.EndOfList()) {
        auto* item = AsLookupItem(AddNew());
        readRecord(*item);
        item->GenerateSearchString();
    }
    ReadBlockEnd(reader, block);
    mList.shrink_to_fit();
    FixDuplicateIDs();
}

void TLookupList::LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion)
{
    ClearAndFree();
    LoadListFrame(reader, [&](TLookupItem& item) { item.LoadFromStream(reader, baseVersion, appVersion); });
}

void TLookupList::Merge(TLookupListInfo* sourceInfo, TRootItem* sourceRoot)
{
    TLookupList* source = sourceInfo ? sourceInfo->List() : nullptr;
    if (!source || source == this || !sourceRoot)
        return;
    // Values still in their blobs name these by the ids the move renews.
    if (sourceRoot->ItemList())
        TDataItem::ReadWaitingUserValues(*sourceRoot->ItemList());
    TMetaInfo* sourceMeta = sourceRoot->MetaInfo();
    TRootItem* current = CurrentRoot();
    TLookupItemMap matched;
    int i = 0;
    while (i < source->Count()) {
        TLookupItem* oldItem = source->getItem(i);
        if (TLookupItem* newItem = FindLookupItemByItem(oldItem)) {
            newItem->Update(oldItem, TIDSet());
            matched.emplace(oldItem, newItem);
            ++i;
        } else {
            // The value moves here and gets a new id of this collection when
            // its id is next read.
            std::unique_ptr<TDataItem> moved = source->ExtractByIndex(i);
            moved->SetRawID(-1);
            moved->SetOwner(this);
            moved->SetParent(this);
            AddOwned(std::move(moved));
        }
        if (current && current->OnMergeProgressSub())
            current->OnMergeProgressSub()(this, -1);
    }
    RepointMergedValues(*sourceInfo, *sourceRoot, matched);
    TMetaInfo* ownMeta = MetaOf(MyRoot());
    TLookupListInfo* ownInfo = ownMeta ? ownMeta->LookupListInfoList().getListInfoFromList(this) : nullptr;
    if (!ownInfo || !sourceRoot->ItemList())
        return;
    for (int fieldID : sourceInfo->Fields()) {
        TDataField* field = sourceMeta ? sourceMeta->FieldList().getField(fieldID) : nullptr;
        for (TDataItem* item : *sourceRoot->ItemList())
            if (item)
                item->UpdateYearList(field, ownInfo);
    }
}

void TLookupList::RepointMergedValues(TLookupListInfo& sourceInfo, TRootItem& sourceRoot, const TLookupItemMap& matched)
{
    if (matched.empty())
        return;
    TMetaInfo* sourceMeta = sourceRoot.MetaInfo();
    TMetaInfo* currentMeta = MetaOf(CurrentRoot());
    // One walk per field over the items and the pick lists of both
    // collections, whatever the number of matched values.
    for (int fieldID : sourceInfo.Fields()) {
        TDataField* field = sourceMeta ? sourceMeta->FieldList().getField(fieldID) : nullptr;
        if (!field)
            continue;
        if (sourceRoot.ItemList())
            for (TDataItem* item : *sourceRoot.ItemList())
                if (item)
                    item->ReplaceLookupItems(field, matched);
        if (!currentMeta)
            continue;
        TLookupListInfoList& infos = currentMeta->LookupListInfoList();
        for (int j = 0; j < infos.Count(); ++j) {
            if (TLookupList* list = infos.getItem(j)->List())
                list->ReplaceLookupItems(field, matched);
            if (sourceMeta && j < sourceMeta->LookupListInfoList().Count())
                if (TLookupList* list = sourceMeta->LookupListInfoList().getItem(j)->List())
                    list->ReplaceLookupItems(field, matched);
        }
    }
}

// --- TSortLookupList ---

std::unique_ptr<TLookupItem> TSortLookupList::CreateItem()
{
    return std::make_unique<TSortLookupItem>(this, this);
}

TSortLookupItem* TSortLookupList::getItem(int index) const
{
    return dynamic_cast<TSortLookupItem*>(TLookupList::getItem(index));
}

TSortLookupItem* TSortLookupList::GetLookupItemByName(const QString& name)
{
    return dynamic_cast<TSortLookupItem*>(TLookupList::GetLookupItemByName(name));
}

void TSortLookupList::LoadFromLookupListStream(TCryptReader& reader, int baseVersion, int appVersion)
{
    ClearAndFree();
    LoadListFrame(reader, [&](TLookupItem& item) {
        static_cast<TSortLookupItem&>(item).LoadItemFromStream(reader, baseVersion, appVersion);
    });
}

// --- TURLLookupList ---

std::unique_ptr<TLookupItem> TURLLookupList::CreateItem()
{
    return std::make_unique<TURLLookupItem>(this, this);
}

TURLLookupItem* TURLLookupList::getItem(int index) const
{
    return dynamic_cast<TURLLookupItem*>(TLookupList::getItem(index));
}

TURLLookupItem* TURLLookupList::GetLookupItemByName(const QString& name)
{
    return dynamic_cast<TURLLookupItem*>(TLookupList::GetLookupItemByName(name));
}

void TURLLookupList::LoadFromSortLookupListStream(TCryptReader& reader, int baseVersion, int appVersion)
{
    ClearAndFree();
    LoadListFrame(reader, [&](TLookupItem& item) {
        static_cast<TURLLookupItem&>(item).LoadSortItemFromStream(reader, baseVersion, appVersion);
    });
}

// --- TPersonLookupList ---

std::unique_ptr<TLookupItem> TPersonLookupList::CreateItem()
{
    return std::make_unique<TPersonLookupItem>(this, this);
}

TPersonLookupItem* TPersonLookupList::getItem(int index) const
{
    return dynamic_cast<TPersonLookupItem*>(TLookupList::getItem(index));
}

TPersonLookupItem* TPersonLookupList::GetLookupItemByName(const QString& name)
{
    return dynamic_cast<TPersonLookupItem*>(TLookupList::GetLookupItemByName(name));
}

// --- TYearLookupList ---

void TYearLookupList::Init()
{
    for (int year = kFirstInitialYear; year <= kLastInitialYear; ++year)
        AddItemByName(QString::number(year), true);
}

// --- Batches ---

TLookupListBatch::TLookupListBatch(TLookupList* list) : mList(list)
{
    if (mList)
        mList->BeginBatch();
}

TLookupListBatch::~TLookupListBatch()
{
    End();
}

void TLookupListBatch::End()
{
    if (TLookupList* list = std::exchange(mList, nullptr))
        list->EndBatch();
}

TRootLookupListsBatch::TRootLookupListsBatch(TRootItem* root)
{
    TMetaInfo* meta = MetaOf(root);
    if (!meta)
        return;
    TLookupListInfoList& infos = meta->LookupListInfoList();
    for (int i = 0; i < infos.Count(); ++i) {
        TLookupList* list = infos.getItem(i)->List();
        if (list && std::find(mLists.begin(), mLists.end(), list) == mLists.end()) {
            list->BeginBatch();
            mLists.push_back(list);
        }
    }
}

TRootLookupListsBatch::~TRootLookupListsBatch()
{
    End();
}

void TRootLookupListsBatch::End()
{
    std::vector<TLookupList*> lists;
    lists.swap(mLists);
    for (TLookupList* list : lists)
        list->EndBatch();
}
