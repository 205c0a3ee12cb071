#pragma once
// The collection's quick-search index: every item's searched texts folded
// to lowered US-ASCII, one after another in a single buffer, so that a quick
// search over all fields is one scan of contiguous bytes rather than a visit
// to each item, its strings and its stories. Records carry the item's search
// stamp; a record whose item has moved on is never read, and that item is
// asked itself until the next refresh.
#include <QStringView>

#include <chrono>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TDataItem;
class TDataListBase;

// Writes one item's record. Pieces are closed by a zero byte, so no match
// reaches from one piece into the next.
class TQuickSearchRecordWriter {
public:
    // An item's search text that a worker made for the record and did not
    // keep, by its hash: the graphical thread then takes it in as if the
    // text had been built there (see TDataItem::SearchTextBuilt).
    struct TTextRead {
        TDataItem* item;
        std::size_t hash;
    };

    explicit TQuickSearchRecordWriter(std::string& text, std::vector<TTextRead>* textsRead = nullptr)
        : mText(text), mTextsRead(textsRead)
    {
    }

    // The text folded as a case-insensitive quick search folds it.
    void AppendFolded(QStringView text);
    // Bytes already in folded form.
    void AppendPlain(std::string_view bytes) { mText.append(bytes); }
    void EndPiece() { mText.push_back('\0'); }
    void NoteTextRead(TDataItem& item, std::size_t hash)
    {
        if (mTextsRead)
            mTextsRead->push_back({&item, hash});
    }

private:
    std::string& mText;
    std::vector<TTextRead>* mTextsRead;
};

// Which records of one layout of the index hold a query.
struct TQuickSearchHits {
    std::vector<std::uint8_t> marks;
    std::uint64_t layout = 0;
};

class TQuickSearchIndex {
public:
    // Whether a folded query can be answered from records. Items join their
    // texts with separators that begin with a backslash; a query without a
    // backslash or a zero byte never reaches over such a join or a record's
    // end, so records need not repeat the joined texts.
    static bool CanSearch(std::string_view foldedQuery);

    // Brings the index up to date with the items: new and changed items get
    // new records, records of items no longer there are dropped. Nothing is
    // done when no searched text and no list changed since the last refresh.
    void Refresh(const TDataListBase& items);
    // The same work spread over idle time: one step reads the items from
    // where the last one stopped for about the given time. True once the
    // index is current with the items, so that a search builds nothing. A
    // change between two steps starts the walk over, where records already
    // made are only checked again.
    bool RefreshStep(const TDataListBase& items, std::chrono::nanoseconds budget);
    // Whether a search would find nothing to build.
    bool IsCurrent(const TDataListBase& items) const;
    // Marks the records that hold the folded query (not empty). Large
    // indexes are scanned on a few threads.
    void Search(std::string_view foldedQuery, TQuickSearchHits& hits) const;
    // 1 or 0 from the item's current record in these hits; -1 when the item
    // has no current record there (it must be asked itself).
    int Answer(const TDataItem& item, const TQuickSearchHits& hits) const;

    std::size_t TextSize() const { return mTextSize; }
    std::size_t DeadBytes() const { return mDeadBytes; }

private:
    // Where a record's text lies: offsets into the segments one after
    // another. A record lies in one segment.
    struct TRecord {
        TDataItem* item = nullptr; // nil once dead
        std::uint64_t stamp = 0;
        std::size_t begin = 0;
        std::size_t end = 0;
    };

    // The items of a walk that need new records, written together.
    class TBatch;
    // One item of a walk: its current record is marked seen, or it joins
    // the batch of items that get new ones.
    void VisitItem(TDataItem* item, std::vector<std::uint8_t>& seen, TBatch& batch);
    // Writes the batch's records on worker threads while this one waits,
    // then adds them in the batch's order; an item a worker cannot write
    // is written here.
    void WriteBatch(TBatch& batch, std::vector<std::uint8_t>& seen);
    // The end of a walk over every item.
    void FinishWalk(const TDataListBase& items, const std::vector<std::uint8_t>& seen);
    void AppendRecord(TDataItem& item);
    // Takes the text as a segment of its own, after the others; its offset.
    std::size_t AdoptSegment(std::string&& text);
    // The segment a record's text written here goes to.
    std::string& SegmentToWrite();
    std::size_t SegmentOf(std::size_t offset) const;
    void DropUnseen(const std::vector<std::uint8_t>& seen);
    // Copies the live records into a new buffer; record numbers change.
    void Compact();
    void SearchRange(std::string_view foldedQuery, std::size_t firstRecord, std::size_t endRecord,
                     std::vector<std::uint8_t>& marks) const;
    // The record of each live item by its address, so that while nothing has
    // changed an answer needs no read of the item itself (a walk over a large
    // collection is bound by those reads).
    void MapItems();
    int MappedRecord(const TDataItem* item) const;

    // The records' texts in segments: those the workers wrote are kept as
    // they wrote them rather than copied into one buffer (which would also
    // take fresh memory, page by page, on this thread).
    std::vector<std::string> mSegments;
    std::vector<std::size_t> mSegmentStarts;
    std::size_t mTextSize = 0;
    std::vector<TRecord> mRecords;
    std::size_t mDeadBytes = 0;
    std::uint64_t mRefreshedAt = 0;
    std::size_t mItemCount = 0;
    bool mBuilt = false;
    std::uint64_t mLayout = 1;
    std::vector<const TDataItem*> mSlotItems;
    std::vector<std::uint32_t> mSlotRecords;
    std::size_t mSlotShift = 64;

    // The walk of RefreshStep under way, and what it had seen at its last step.
    bool mWalking = false;
    int mWalkNext = 0;
    std::vector<std::uint8_t> mWalkSeen;
    std::uint64_t mWalkStamp = 0;
    int mWalkCount = 0;
};
