/*
 * Gathers items into groups of duplicates, either by the texts of a combination of fields or, when
 * no fields are given, by the items' own IsEqual. GroupDuplicates spreads the items over hash
 * buckets and compares within a bucket, while GroupDuplicatesPairwise compares the first remaining
 * item with the rest and needs no key. Both filter through WorkingList, pass the members to
 * AddGroup and order the result at the end. Groups hold plain pointers to the items, which must
 * outlive them.
 */
#include "ui/tools/cDuplicates.h"

#include "comic/cComic.h"
#include "model/cData.h"
#include "model/cDataFields.h"
#include "services/TextUtils.h"

#include <QHash>
#include <algorithm>

namespace {

constexpr int kIndexFieldID = 2;

// A key that two items share whenever they match: with a combination its
// exact texts (each with its length in front, so no text can pass for two),
// otherwise values that every item's equality compares, and the product's own.
QString BucketKey(TDataItem* item, const TDuplicateFields& fields, const TEqualityKey& equalityKey)
{
    // This key may be too coarse but never too fine: unequal items sharing it are told apart later
    // by ItemsMatch, whereas a value that IsEqual ignores would put equal items in different
    // buckets, where they are never compared.
    if (fields.empty()) {
        const QChar separator(0x1f);
        QString key = item->getValueAsStringByID(kIndexFieldID, false) + separator +
                      QString::number(item->CollectionStatus()) + separator + item->ThumbFilePath() + separator +
                      item->FrontImageFile() + separator + item->GetBackImageFile();
        if (equalityKey)
            key += separator + equalityKey(item);
        return key;
    }
    QString key;
    for (TDataField* field : fields) {
        const QString text = item->getValueAsString(field, true);
        // The texts "ab" and "c" give "2:ab1:c", while "a" and "bc" give "1:a2:bc"; joined without
        // lengths both would read "abc".
        key += QString::number(text.size());
        key += QLatin1Char(':');
        key += text;
    }
    return key;
}

bool ItemsMatch(TDataItem* first, TDataItem* other, const TDuplicateFields& fields)
{
    if (fields.empty())
        return first->IsEqual(other);
    for (TDataField* field : fields)
        if (first->getValueAsString(field, true) != other->getValueAsString(field, true))
            return false;
    return true;
}

std::vector<TDataItem*> WorkingList(const std::vector<TDataItem*>& items, const TDuplicateFields& fields)
{
    std::vector<TDataItem*> working;
    working.reserve(items.size());
    for (TDataItem* item : items)
        if (item && (fields.empty() || !HasEmptyDuplicateValue(item, fields)))
            working.push_back(item);
    return working;
}

void AddGroup(TDataItem* first, std::vector<TDataItem*> members, const TDuplicateFields& fields,
              TDuplicateList& result)
{
    // An item without a partner is no duplicate and leaves no group.
    if (members.size() < 2)
        return;
    auto group = std::make_unique<TDuplicate>();
    group->name = fields.empty() ? first->DisplayString() : DuplicateGroupName(first, fields);
    group->items = std::move(members);
    group->SortById();
    result.Add(std::move(group));
}

} // namespace

void TDuplicate::SortById()
{
    // Puts the members in the same order whichever way they were gathered, as the pairwise search
    // collects them from back to front; items with equal ids keep the order they came in.
    std::stable_sort(items.begin(), items.end(), [](TDataItem* a, TDataItem* b) { return a->Id() < b->Id(); });
}

void TDuplicateList::Remove(TDuplicate* group)
{
    // Finds the group by address and destroys it, so the caller's pointer is dead afterwards. An
    // address not in the list changes nothing.
    std::erase_if(mGroups, [group](const std::unique_ptr<TDuplicate>& entry) { return entry.get() == group; });
}

void TDuplicateList::SortByCount()
{
    std::stable_sort(mGroups.begin(), mGroups.end(),
                     [](const std::unique_ptr<TDuplicate>& a, const std::unique_ptr<TDuplicate>& b) {
                         // Largest groups first, equal sizes by name.
                         if (a->Count() != b->Count())
                             return a->Count() > b->Count();
                         return CompareTextLocale(a->name, b->name) < 0;
                     });
}

int TDuplicateList::SurplusCount() const
{
    int surplus = 0;
    // Counts what would go if one item of each group stayed: groups of 3 and 2 give 2 + 1 = 3. The
    // lower bound keeps an emptied group from counting as -1.
    for (const auto& group : mGroups)
        surplus += std::max(0, group->Count() - 1);
    return surplus;
}

QString DuplicateGroupName(TDataItem* item, const TDuplicateFields& fields)
{
    QStringList texts;
    for (TDataField* field : fields)
        texts << item->getValueAsString(field, true);
    return texts.join(QStringLiteral("; "));
}

bool HasEmptyDuplicateValue(TDataItem* item, const TDuplicateFields& fields)
{
    for (TDataField* field : fields)
        if (item->getValueAsString(field, true).isEmpty())
            return true;
    return false;
}

QString ComicEqualityKey(TDataItem* item)
{
    auto* comic = dynamic_cast<TComic*>(item);
    if (!comic)
        return {};
    const QChar separator(0x1f);
    // The publisher enters by its address, so the key holds only within this run and must not be
    // stored.
    return QString::number(comic->IssueNr()) + separator + comic->IssueExt() + separator + comic->ISBN() + separator +
           QString::number(comic->Quantity()) + separator + QString::number(comic->QZComicID()) + separator +
           QString::number(comic->Grade()) + separator + QString::number(comic->KeyComic()) + separator +
           QString::number(comic->CoverPrice()) + separator + QString::number(comic->PurchasePrice()) + separator +
           QString::number(comic->SoldPrice()) + separator + comic->CoverFront() + separator +
           QString::number(reinterpret_cast<quintptr>(comic->Publisher()));
}

void GroupDuplicates(const std::vector<TDataItem*>& items, const TDuplicateFields& fields, TDuplicateList& result,
                     const TDuplicateProgress& progress, const TEqualityKey& equalityKey)
{
    const std::vector<TDataItem*> working = WorkingList(items, fields);
    // The positions of each bucket, in list order.
    QHash<QString, std::vector<int>> buckets;
    // Points into the hash's values. Adding a key can move them, so the addresses are taken in a
    // second pass, when all buckets are filled, and the hash must stay unchanged from then on.
    std::vector<const std::vector<int>*> bucketOf(working.size(), nullptr);
    for (int i = 0; i < static_cast<int>(working.size()); ++i)
        buckets[BucketKey(working[static_cast<std::size_t>(i)], fields, equalityKey)].push_back(i);
    for (auto it = buckets.cbegin(); it != buckets.cend(); ++it)
        for (int position : it.value())
            bucketOf[static_cast<std::size_t>(position)] = &it.value();

    // Every item before the current one is placed already, so the current
    // unplaced item is the first remaining one, as in the pairwise rule.
    std::vector<bool> placed(working.size(), false);
    for (std::size_t i = 0; i < working.size(); ++i) {
        if (placed[i])
            continue;
        TDataItem* first = working[i];
        std::vector<TDataItem*> members;
        // Say a bucket holds positions 0, 3 and 5, and item 0 equals 3 but not 5: the first group
        // takes 0 and 3, and 5 stays unplaced until the outer loop reaches it and starts a group
        // of its own.
        for (int position : *bucketOf[i]) {
            const auto index = static_cast<std::size_t>(position);
            if (index < i || placed[index])
                continue;
            // With a combination the key is the whole rule; the items' equality is checked.
            if (index == i || !fields.empty() || ItemsMatch(first, working[index], fields)) {
                // The first item is placed here too, so progress runs once for each item of the
                // working list, including those that end up alone.
                placed[index] = true;
                members.push_back(working[index]);
                if (progress)
                    progress();
            }
        }
        AddGroup(first, std::move(members), fields, result);
    }
    result.SortByCount();
}

void GroupDuplicatesPairwise(const std::vector<TDataItem*>& items, const TDuplicateFields& fields,
                             TDuplicateList& result)
{
    std::vector<TDataItem*> working = WorkingList(items, fields);
    while (!working.empty()) {
        TDataItem* first = working.front();
        std::vector<TDataItem*> members;
        // Going backwards keeps the positions still to be visited valid after an erase. The first
        // item sits at 0 and is therefore removed last.
        for (int i = static_cast<int>(working.size()) - 1; i >= 0; --i) {
            TDataItem* other = working[static_cast<std::size_t>(i)];
            // Taking the first item without a comparison makes the list shrink on each round, so
            // the outer loop ends whatever IsEqual says of an item and itself.
            if (other == first || ItemsMatch(first, other, fields)) {
                members.push_back(other);
                working.erase(working.begin() + i);
            }
        }
        AddGroup(first, std::move(members), fields, result);
    }
    result.SortByCount();
}
