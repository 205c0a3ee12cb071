/*
 * Groups a collection's items by the pick-list value they hold in one field, so repeated ItemsOf
 * calls share one walk. The outermost TCardCoverBatch opens the batch and drops the index at its
 * end; the first ItemsOf call builds it. The shared state has no lock and belongs to one thread.
 */
#include "model/cCardCoverBatch.h"

#include "model/cData.h"
#include "model/cItemLookAhead.h"

#include <unordered_map>

struct TCardCoverBatch::TIndex {
    TDataListBase* list = nullptr;
    TDataField* field = nullptr;
    std::unordered_map<const TLookupItem*, std::vector<TDataItem*>> items;
};

namespace {

// The open batch's index (graphical thread only).
std::unique_ptr<TCardCoverBatch::TIndex>& OpenIndex()
{
    static std::unique_ptr<TCardCoverBatch::TIndex> index;
    return index;
}

bool gBatchOpen = false;

} // namespace

TCardCoverBatch::TCardCoverBatch()
    : mOuter(!gBatchOpen)
{
    gBatchOpen = true;
}

TCardCoverBatch::~TCardCoverBatch()
{
    if (!mOuter)
        return;
    OpenIndex().reset();
    gBatchOpen = false;
}

const std::vector<TDataItem*>* TCardCoverBatch::ItemsOf(TDataListBase& list, TDataField* field,
                                                      const TLookupItem* value)
{
    if (!gBatchOpen || !field)
        return nullptr;
    std::unique_ptr<TIndex>& index = OpenIndex();
    // Only one list and field are kept at a time. Another pair replaces the index, so vectors
    // returned earlier are then gone.
    if (!index || index->list != &list || index->field != field) {
        index = std::make_unique<TIndex>();
        index->list = &list;
        index->field = field;
        TItemLookAhead lookAhead(list);
        lookAhead.Watch(field);
        for (TDataItem* item : list) {
            lookAhead.Next();
            if (item)
                if (TLookupItem* held = item->getValueAsLookupItem(field, false))
                    index->items[held].push_back(item);
        }
    }
    static const std::vector<TDataItem*> none;
    const auto found = index->items.find(value);
    // A value without items gives an empty vector, because null tells the caller to walk.
    return found != index->items.end() ? &found->second : &none;
}
