#include "model/cQuickSearchIndex.h"

#include "model/cData.h"
#include "services/TextUtilsFolding.h"

#include <system_error>
#include <thread>

namespace {
// Below this a second thread costs more than it saves.
constexpr std::size_t kTwoThreadBytes = 4u << 20;
// Dead records are copied out once they are this many bytes and a quarter
// of the buffer: a scan reads them all.
constexpr std::size_t kCompactBytes = 1u << 20;
} // namespace

void TQuickSearchRecordWriter::AppendFolded(QStringView text)
{
    AppendFoldedLower(text, mText);
}

bool TQuickSearchIndex::CanSearch(std::string_view foldedQuery)
{
    return !foldedQuery.empty() && foldedQuery.find('\\') == std::string_view::npos &&
           foldedQuery.find('\0') == std::string_view::npos;
}

bool TQuickSearchIndex::IsCurrent(const TDataListBase& items) const
{
    return mBuilt && mRefreshedAt == CurrentSearchStamp() && mItemCount == static_cast<std::size_t>(items.Count());
}

void TQuickSearchIndex::Refresh(const TDataListBase& items)
{
    mWalking = false;
    if (IsCurrent(items))
        return;
    std::vector<std::uint8_t> seen(mRecords.size(), 0);
    for (TDataItem* item : items)
        VisitItem(item, seen);
    FinishWalk(items, seen);
}

bool TQuickSearchIndex::RefreshStep(const TDataListBase& items, std::chrono::nanoseconds budget)
{
    if (IsCurrent(items)) {
        mWalking = false;
        return true;
    }
    // Items may have changed, come or gone since the last step: the walk
    // starts over, so that its end never takes a gone item for seen.
    if (!mWalking || mWalkStamp != CurrentSearchStamp() || mWalkCount != items.Count()) {
        mWalking = true;
        mWalkNext = 0;
        mWalkSeen.assign(mRecords.size(), 0);
    }
    const auto start = std::chrono::steady_clock::now();
    const int count = items.Count();
    while (mWalkNext < count) {
        VisitItem(items.getItem(mWalkNext++), mWalkSeen);
        if (mWalkNext % 32 == 0 && std::chrono::steady_clock::now() - start >= budget)
            break;
    }
    if (mWalkNext >= count) {
        mWalking = false;
        FinishWalk(items, mWalkSeen);
        mWalkSeen = std::vector<std::uint8_t>();
        return true;
    }
    // The buffer grows to its expected size at once: doubling a buffer of
    // tens of megabytes in one step would stall the program for as long.
    const std::size_t expected = mText.size() / static_cast<std::size_t>(mWalkNext) * static_cast<std::size_t>(count);
    if (mText.capacity() < expected)
        mText.reserve(expected + expected / 4);
    mWalkStamp = CurrentSearchStamp();
    mWalkCount = count;
    return false;
}

void TQuickSearchIndex::VisitItem(TDataItem* item, std::vector<std::uint8_t>& seen)
{
    if (!item)
        return;
    const int record = item->QuickSearchRecord();
    const bool current = record >= 0 && static_cast<std::size_t>(record) < mRecords.size() &&
                         mRecords[static_cast<std::size_t>(record)].item == item &&
                         mRecords[static_cast<std::size_t>(record)].stamp == item->SearchStamp();
    if (current && !seen[static_cast<std::size_t>(record)]) {
        seen[static_cast<std::size_t>(record)] = 1;
        return;
    }
    AppendRecord(*item);
    seen.resize(mRecords.size(), 1);
}

void TQuickSearchIndex::FinishWalk(const TDataListBase& items, const std::vector<std::uint8_t>& seen)
{
    DropUnseen(seen);
    if (mDeadBytes > kCompactBytes && mDeadBytes > mText.size() / 4)
        Compact();
    MapItems();
    // Building records makes search strings, which moves the epoch on.
    mRefreshedAt = CurrentSearchStamp();
    mItemCount = static_cast<std::size_t>(items.Count());
    mBuilt = true;
}

void TQuickSearchIndex::AppendRecord(TDataItem& item)
{
    const std::size_t begin = mText.size();
    TQuickSearchRecordWriter writer(mText);
    if (!item.AppendQuickSearchRecord(writer)) {
        mText.resize(begin);
        item.SetQuickSearchRecord(-1);
        return;
    }
    writer.EndPiece();
    // The stamp after the record is written: writing it may have built the
    // item's search strings.
    mRecords.push_back({&item, item.SearchStamp(), begin, mText.size()});
    item.SetQuickSearchRecord(static_cast<int>(mRecords.size()) - 1);
}

void TQuickSearchIndex::DropUnseen(const std::vector<std::uint8_t>& seen)
{
    for (std::size_t r = 0; r < mRecords.size(); ++r) {
        TRecord& record = mRecords[r];
        if (record.item && !seen[r]) {
            // The item may be gone: its pointer is never followed again.
            record.item = nullptr;
            mDeadBytes += record.end - record.begin;
        }
    }
}

void TQuickSearchIndex::Compact()
{
    std::string text;
    text.reserve(mText.size() - mDeadBytes);
    std::vector<TRecord> records;
    records.reserve(mRecords.size());
    for (const TRecord& record : mRecords) {
        if (!record.item)
            continue;
        const std::size_t begin = text.size();
        text.append(mText, record.begin, record.end - record.begin);
        records.push_back({record.item, record.stamp, begin, text.size()});
        record.item->SetQuickSearchRecord(static_cast<int>(records.size()) - 1);
    }
    mText.swap(text);
    mRecords.swap(records);
    mDeadBytes = 0;
    ++mLayout;
}

void TQuickSearchIndex::Search(std::string_view foldedQuery, TQuickSearchHits& hits) const
{
    hits.layout = mLayout;
    hits.marks.assign(mRecords.size(), 0);
    if (foldedQuery.empty() || mRecords.empty())
        return;
    if (mText.size() < kTwoThreadBytes || std::thread::hardware_concurrency() < 2) {
        SearchRange(foldedQuery, 0, mRecords.size(), hits.marks);
        return;
    }
    // The second half of the records on a thread of its own; each thread
    // writes only the marks of its own records.
    const std::size_t middle = static_cast<std::size_t>(
        std::partition_point(mRecords.begin(), mRecords.end(),
                             [half = mText.size() / 2](const TRecord& record) { return record.begin < half; }) -
        mRecords.begin());
    std::thread second;
    try {
        second = std::thread([&] { SearchRange(foldedQuery, middle, mRecords.size(), hits.marks); });
    } catch (const std::system_error&) {
        // No thread to be had: this one reads both halves.
        SearchRange(foldedQuery, middle, mRecords.size(), hits.marks);
    }
    SearchRange(foldedQuery, 0, middle, hits.marks);
    if (second.joinable())
        second.join();
}

void TQuickSearchIndex::SearchRange(std::string_view foldedQuery, std::size_t firstRecord, std::size_t endRecord,
                                    std::vector<std::uint8_t>& marks) const
{
    if (firstRecord >= endRecord)
        return;
    const std::size_t textBegin = mRecords[firstRecord].begin;
    const std::size_t textEnd = mRecords[endRecord - 1].end;
    const std::string_view text = std::string_view(mText).substr(textBegin, textEnd - textBegin);
    std::size_t record = firstRecord;
    FindEachOffset(text, foldedQuery, [&](std::size_t at) {
        const std::size_t offset = textBegin + at;
        // Offsets come in order, so the record only ever moves forward.
        while (record + 1 < endRecord && mRecords[record + 1].begin <= offset)
            ++record;
        marks[record] = 1;
        // One hit is enough for a record: go on at the next one.
        return mRecords[record].end - textBegin;
    });
}

void TQuickSearchIndex::MapItems()
{
    std::size_t live = 0;
    for (const TRecord& record : mRecords)
        live += record.item ? 1 : 0;
    std::size_t bits = 4;
    while ((std::size_t(1) << bits) < 2 * live)
        ++bits;
    mSlotShift = 64 - bits;
    mSlotItems.assign(std::size_t(1) << bits, nullptr);
    mSlotRecords.assign(std::size_t(1) << bits, 0);
    const std::size_t mask = (std::size_t(1) << bits) - 1;
    for (std::size_t r = 0; r < mRecords.size(); ++r) {
        const TDataItem* item = mRecords[r].item;
        if (!item)
            continue;
        std::size_t slot = (reinterpret_cast<std::uintptr_t>(item) * 0x9E3779B97F4A7C15ull) >> mSlotShift;
        while (mSlotItems[slot])
            slot = (slot + 1) & mask;
        mSlotItems[slot] = item;
        mSlotRecords[slot] = static_cast<std::uint32_t>(r);
    }
}

int TQuickSearchIndex::MappedRecord(const TDataItem* item) const
{
    if (mSlotItems.empty())
        return -1;
    const std::size_t mask = mSlotItems.size() - 1;
    for (std::size_t slot = (reinterpret_cast<std::uintptr_t>(item) * 0x9E3779B97F4A7C15ull) >> mSlotShift;;
         slot = (slot + 1) & mask) {
        if (mSlotItems[slot] == item)
            return static_cast<int>(mSlotRecords[slot]);
        if (!mSlotItems[slot])
            return -1;
    }
}

int TQuickSearchIndex::Answer(const TDataItem& item, const TQuickSearchHits& hits) const
{
    if (hits.layout != mLayout)
        return -1;
    if (mRefreshedAt == CurrentSearchStamp()) {
        // Nothing searched has changed since the refresh, so every record is
        // current and the item's own stamp need not be read.
        const int record = MappedRecord(&item);
        return record < 0 || static_cast<std::size_t>(record) >= hits.marks.size()
                   ? -1
                   : hits.marks[static_cast<std::size_t>(record)];
    }
    const int record = item.QuickSearchRecord();
    if (record < 0 || static_cast<std::size_t>(record) >= hits.marks.size())
        return -1;
    const TRecord& own = mRecords[static_cast<std::size_t>(record)];
    if (own.item != &item || own.stamp != item.SearchStamp())
        return -1;
    return hits.marks[static_cast<std::size_t>(record)];
}
