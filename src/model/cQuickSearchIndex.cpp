#include "model/cQuickSearchIndex.h"

#include "model/CollectionThread.h"
#include "model/cData.h"
#include "services/TextUtilsFolding.h"

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {
// Below this a second thread costs more than it saves.
constexpr std::size_t kTwoThreadBytes = 4u << 20;
// The threads a large index is scanned on: a scan soon waits on memory.
constexpr std::size_t kSearchParts = 4;
// Dead records are copied out once they are this many bytes and a quarter
// of the buffer: a scan reads them all.
constexpr std::size_t kCompactBytes = 1u << 20;
// The size of a segment of the text written on this thread.
constexpr std::size_t kSegmentBytes = 1u << 20;
// Items a worker writes at a time, into a buffer of their own.
constexpr std::size_t kChunkItems = 64;
// The first batch of an idle step.
constexpr std::size_t kFirstStepItems = 32;
// Chunks of one batch of an idle step for each worker: a few milliseconds of work.
constexpr std::size_t kStepChunksPerWorker = 2;
// Workers of an idle step: nobody waits for it, and a few cores write a
// record for less processor time each than all of them do.
constexpr int kIdleWorkers = 4;
// Workers beyond this many gain little: writing records waits on memory.
constexpr int kMostWorkers = 16;

// Each round of workers has its own number (see
// TDataItem::PrepareQuickSearchRecordFromWorker).
std::uint64_t NextWorkerRound()
{
    static std::uint64_t round = 0;
    return ++round;
}

// The threads that write records, kept between batches: starting threads
// for each batch costs more than a short batch's work (each new thread also
// touches fresh memory for its allocations). Made once and never destroyed,
// so that no idle thread of it ends while the program's statics go.
QThreadPool& RecordThreads()
{
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(std::max(1, std::min(UsableCores(), kMostWorkers) - 1));
        return made;
    }();
    return *pool;
}

// Runs work(0) .. work(count - 1), each once, on up to `workers` threads,
// this one among them, and returns when all are done. A helper thread that
// starts only once this one has run out of work does nothing, so that no
// wait hangs on threads the pool could not start.
template <typename Work> void RunOnWorkers(std::size_t count, int workers, const Work& work)
{
    std::atomic<std::size_t> next{0};
    const auto take = [&] {
        for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1))
            work(i);
    };
    struct TShared {
        std::mutex lock;
        std::condition_variable idle;
        int active = 0;
        bool closed = false;
    };
    // Outlives this call for a helper that starts after it.
    const auto shared = std::make_shared<TShared>();
    const std::size_t helpers =
        std::min<std::size_t>(count, static_cast<std::size_t>(std::max(1, workers))) - 1;
    for (std::size_t h = 0; h < helpers; ++h)
        RecordThreads().start([shared, &take] {
            {
                const std::lock_guard guard(shared->lock);
                if (shared->closed)
                    return;
                ++shared->active;
            }
            take();
            const std::lock_guard guard(shared->lock);
            --shared->active;
            shared->idle.notify_all();
        });
    take();
    std::unique_lock guard(shared->lock);
    shared->closed = true;
    shared->idle.wait(guard, [&] { return shared->active == 0; });
}

int RecordWorkers(bool waitedFor)
{
    return std::min(UsableCores(), waitedFor ? kMostWorkers : kIdleWorkers);
}
} // namespace

class TQuickSearchIndex::TBatch {
public:
    struct TPending {
        TDataItem* item = nullptr;
        std::size_t chunk = 0;
        std::size_t begin = 0;
        std::size_t end = 0;
        // Its texts read, in its chunk's list.
        std::size_t firstRead = 0;
        std::size_t endRead = 0;
        bool written = false;
    };

    // A batch a search waits for has every core write it.
    TBatch(std::size_t limit, bool waitedFor) : mLimit(limit), mWorkers(RecordWorkers(waitedFor)) {}
    int Workers() const { return mWorkers; }
    bool Full() const { return mPending.size() >= mLimit; }
    void SetLimit(std::size_t limit) { mLimit = limit; }
    bool Empty() const { return mPending.empty(); }
    void Add(TDataItem* item) { mPending.push_back({item}); }
    void Clear() { mPending.clear(); }

    // On the workers: each chunk of items into its own buffer.
    void Write()
    {
        const std::uint64_t round = NextWorkerRound();
        for (TPending& pending : mPending)
            pending.item->PrepareQuickSearchRecordFromWorker(round);
        const std::size_t chunks = (mPending.size() + kChunkItems - 1) / kChunkItems;
        mTexts.resize(std::max(mTexts.size(), chunks));
        mTextsRead.resize(std::max(mTextsRead.size(), chunks));
        RunOnWorkers(chunks, mWorkers, [this](std::size_t chunk) { WriteChunk(chunk); });
    }
    std::string TakeText(std::size_t chunk) { return std::move(mTexts[chunk]); }

    std::vector<TPending>& Pending() { return mPending; }
    const std::vector<TQuickSearchRecordWriter::TTextRead>& TextsRead(std::size_t chunk) const
    {
        return mTextsRead[chunk];
    }

private:
    void WriteChunk(std::size_t chunk)
    {
        std::string& text = mTexts[chunk];
        std::vector<TQuickSearchRecordWriter::TTextRead>& textsRead = mTextsRead[chunk];
        text.clear();
        textsRead.clear();
        const std::size_t last = std::min(mPending.size(), (chunk + 1) * kChunkItems);
        for (std::size_t i = chunk * kChunkItems; i < last; ++i) {
            TPending& pending = mPending[i];
            pending.chunk = chunk;
            pending.begin = text.size();
            pending.firstRead = textsRead.size();
            TQuickSearchRecordWriter writer(text, &textsRead);
            try {
                pending.written = pending.item->AppendQuickSearchRecordFromWorker(writer);
            } catch (...) {
                // Written on the graphical thread instead, where a fault is seen.
                pending.written = false;
            }
            if (!pending.written) {
                text.resize(pending.begin);
                textsRead.resize(pending.firstRead);
                continue;
            }
            writer.EndPiece();
            pending.end = text.size();
            pending.endRead = textsRead.size();
        }
        // The chunk's text is kept as the index's: no room left over.
        if (text.capacity() > text.size() + text.size() / 8)
            text.shrink_to_fit();
    }

    std::size_t mLimit;
    int mWorkers;
    std::vector<TPending> mPending;
    std::vector<std::string> mTexts;
    std::vector<std::vector<TQuickSearchRecordWriter::TTextRead>> mTextsRead;
};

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
    // One batch: a search waits for all of it, on every core.
    TBatch batch(static_cast<std::size_t>(items.Count()), true);
    for (TDataItem* item : items)
        VisitItem(item, seen, batch);
    WriteBatch(batch, seen);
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
    // A small batch first, so that a step over its budget is short; then
    // batches that keep every worker busy for a few milliseconds.
    TBatch batch(kFirstStepItems, false);
    while (mWalkNext < count) {
        VisitItem(items.getItem(mWalkNext++), mWalkSeen, batch);
        if (batch.Full()) {
            WriteBatch(batch, mWalkSeen);
            if (std::chrono::steady_clock::now() - start >= budget)
                break;
            batch.SetLimit(kChunkItems * kStepChunksPerWorker * static_cast<std::size_t>(batch.Workers()));
        } else if (mWalkNext % 1024 == 0 && std::chrono::steady_clock::now() - start >= budget) {
            break;
        }
    }
    WriteBatch(batch, mWalkSeen);
    if (mWalkNext >= count) {
        mWalking = false;
        FinishWalk(items, mWalkSeen);
        mWalkSeen = std::vector<std::uint8_t>();
        return true;
    }
    mWalkStamp = CurrentSearchStamp();
    mWalkCount = count;
    return false;
}

void TQuickSearchIndex::VisitItem(TDataItem* item, std::vector<std::uint8_t>& seen, TBatch& batch)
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
    batch.Add(item);
}

void TQuickSearchIndex::WriteBatch(TBatch& batch, std::vector<std::uint8_t>& seen)
{
    if (batch.Empty())
        return;
    batch.Write();
    // Each chunk's text becomes a segment of its own, its records in order;
    // then its items the workers left are written here, after it, so that
    // records stay in the order of their texts.
    std::vector<TDataItem*> left;
    std::vector<TBatch::TPending>& pending = batch.Pending();
    for (std::size_t first = 0; first < pending.size(); first += kChunkItems) {
        const std::size_t last = std::min(pending.size(), first + kChunkItems);
        const std::size_t chunk = first / kChunkItems;
        const std::size_t chunkStart = AdoptSegment(batch.TakeText(chunk));
        const auto& textsRead = batch.TextsRead(chunk);
        left.clear();
        for (std::size_t i = first; i < last; ++i) {
            const TBatch::TPending& one = pending[i];
            if (!one.written) {
                left.push_back(one.item);
                continue;
            }
            // The texts the worker made are taken in as the record's writing
            // here would have built them: the stamp moves on only for a text
            // that differs from the one last built.
            for (std::size_t r = one.firstRead; r < one.endRead; ++r)
                textsRead[r].item->SearchTextBuilt(textsRead[r].hash);
            mRecords.push_back({one.item, one.item->SearchStamp(), chunkStart + one.begin, chunkStart + one.end});
            one.item->SetQuickSearchRecord(static_cast<int>(mRecords.size()) - 1);
        }
        for (TDataItem* item : left)
            AppendRecord(*item);
    }
    seen.resize(mRecords.size(), 1);
    batch.Clear();
}

void TQuickSearchIndex::FinishWalk(const TDataListBase& items, const std::vector<std::uint8_t>& seen)
{
    DropUnseen(seen);
    if (mDeadBytes > kCompactBytes && mDeadBytes > mTextSize / 4)
        Compact();
    MapItems();
    // Building records makes search strings, which moves the epoch on.
    mRefreshedAt = CurrentSearchStamp();
    mItemCount = static_cast<std::size_t>(items.Count());
    mBuilt = true;
}

void TQuickSearchIndex::AppendRecord(TDataItem& item)
{
    std::string& segment = SegmentToWrite();
    const std::size_t local = segment.size();
    const std::size_t begin = mTextSize;
    TQuickSearchRecordWriter writer(segment);
    if (!item.AppendQuickSearchRecord(writer)) {
        segment.resize(local);
        item.SetQuickSearchRecord(-1);
        return;
    }
    writer.EndPiece();
    mTextSize += segment.size() - local;
    // The stamp after the record is written: writing it may have built the
    // item's search strings.
    mRecords.push_back({&item, item.SearchStamp(), begin, mTextSize});
    item.SetQuickSearchRecord(static_cast<int>(mRecords.size()) - 1);
}

std::size_t TQuickSearchIndex::AdoptSegment(std::string&& text)
{
    const std::size_t start = mTextSize;
    mTextSize += text.size();
    mSegmentStarts.push_back(start);
    mSegments.push_back(std::move(text));
    return start;
}

std::string& TQuickSearchIndex::SegmentToWrite()
{
    // Segments written here stay small: doubling a buffer of tens of
    // megabytes in one step would stall the program for as long.
    if (mSegments.empty() || mSegments.back().size() >= kSegmentBytes) {
        mSegmentStarts.push_back(mTextSize);
        mSegments.emplace_back().reserve(kSegmentBytes + kSegmentBytes / 4);
    }
    return mSegments.back();
}

std::size_t TQuickSearchIndex::SegmentOf(std::size_t offset) const
{
    return static_cast<std::size_t>(std::upper_bound(mSegmentStarts.begin(), mSegmentStarts.end(), offset) -
                                    mSegmentStarts.begin()) -
           1;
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
    std::vector<std::string> segments;
    std::vector<std::size_t> starts;
    std::size_t size = 0;
    std::vector<TRecord> records;
    records.reserve(mRecords.size());
    for (const TRecord& record : mRecords) {
        if (!record.item)
            continue;
        if (segments.empty() || segments.back().size() >= kSegmentBytes) {
            starts.push_back(size);
            segments.emplace_back().reserve(kSegmentBytes + kSegmentBytes / 4);
        }
        const std::size_t segment = SegmentOf(record.begin);
        const std::size_t begin = size;
        segments.back().append(mSegments[segment], record.begin - mSegmentStarts[segment], record.end - record.begin);
        size += record.end - record.begin;
        records.push_back({record.item, record.stamp, begin, size});
        record.item->SetQuickSearchRecord(static_cast<int>(records.size()) - 1);
    }
    mSegments.swap(segments);
    mSegmentStarts.swap(starts);
    mTextSize = size;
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
    const std::size_t parts =
        mTextSize < kTwoThreadBytes ? 1 : std::min<std::size_t>(kSearchParts, static_cast<std::size_t>(UsableCores()));
    if (parts < 2) {
        SearchRange(foldedQuery, 0, mRecords.size(), hits.marks);
        return;
    }
    // Parts of about as many bytes each on threads of their own; each
    // thread writes only the marks of its own records.
    std::vector<std::size_t> bounds{0};
    for (std::size_t part = 1; part < parts; ++part)
        bounds.push_back(static_cast<std::size_t>(
            std::partition_point(mRecords.begin() + static_cast<std::ptrdiff_t>(bounds.back()), mRecords.end(),
                                 [limit = mTextSize / parts * part](const TRecord& record) {
                                     return record.begin < limit;
                                 }) -
            mRecords.begin()));
    bounds.push_back(mRecords.size());
    RunOnWorkers(parts, static_cast<int>(parts), [&](std::size_t part) {
        SearchRange(foldedQuery, bounds[part], bounds[part + 1], hits.marks);
    });
}

void TQuickSearchIndex::SearchRange(std::string_view foldedQuery, std::size_t firstRecord, std::size_t endRecord,
                                    std::vector<std::uint8_t>& marks) const
{
    if (firstRecord >= endRecord)
        return;
    const std::size_t textEnd = mRecords[endRecord - 1].end;
    std::size_t record = firstRecord;
    // Each segment the records lie in, from the first record's text to the
    // last one's; no record reaches over a segment's end.
    for (std::size_t at = mRecords[firstRecord].begin, segment = SegmentOf(at); at < textEnd; ++segment) {
        const std::size_t start = mSegmentStarts[segment];
        const std::size_t end = std::min(textEnd, start + mSegments[segment].size());
        if (end <= at)
            continue;
        const std::string_view text(mSegments[segment].data() + (at - start), end - at);
        const std::size_t base = at;
        FindEachOffset(text, foldedQuery, [&](std::size_t found) {
            const std::size_t offset = base + found;
            // Offsets come in order, so the record only ever moves forward.
            while (record + 1 < endRecord && mRecords[record + 1].begin <= offset)
                ++record;
            marks[record] = 1;
            // One hit is enough for a record: go on at the next one.
            return mRecords[record].end - base;
        });
        at = end;
    }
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
