#pragma once
// A batch of type-ahead cards starting their covers. A pick-list value's
// card finds its cover by reading the collection's items that hold it; while
// a batch is open those items come from one walk of the collection (made at
// the first card that asks), not from a walk per card. The batch lives only
// while the cards start their loads on the graphical thread, so nothing can
// change the collection under it.
#include <memory>
#include <vector>

class TDataField;
class TDataItem;
class TDataListBase;
class TLookupItem;

class TCardCoverBatch {
public:
    // Opens a batch; one opened inside another leaves the outer one's index.
    TCardCoverBatch();
    ~TCardCoverBatch();
    TCardCoverBatch(const TCardCoverBatch&) = delete;
    TCardCoverBatch& operator=(const TCardCoverBatch&) = delete;

    // The items of the list whose value of the field (not inherited) is the
    // value, in list order; null when no batch is open (the caller walks).
    static const std::vector<TDataItem*>* ItemsOf(TDataListBase& list, TDataField* field, const TLookupItem* value);

    struct TIndex;

private:
    bool mOuter = false;
};
