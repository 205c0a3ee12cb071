#pragma once
// Removing pick-list values, and merging values into another value of the
// same list, with every use in the collection cleaned up first: the items
// (with their sections and credits), the loans and the values of the other
// pick lists. A value leaves its list, and is freed, only once nothing of
// the collection refers to it any more, so no item is left pointing at a
// freed value.
#include <functional>
#include <vector>

class TDataRefList;
class TLookupItem;
class TLookupListInfo;
class TRootItem;

// Progress of a clean-up walk: the steps done and their total.
using TLookupEditProgress = std::function<void(int done, int total)>;

// Whether anything of the collection still refers to the value: an item in a
// field of the list (credits included), a loan, or a value of a pick list.
bool LookupValueReferenced(TRootItem& root, const TLookupListInfo& info, TLookupItem* value);

// The list's uses are counted afresh over the whole collection (the values'
// reference counts are left so); only values in use are then looked for item
// by item, so removing many unused values takes one walk. Clears every use of each value (items using it are marked modified and get
// their search strings again; an online-database person's items are also
// marked custom and collected in updateList when given), then takes the
// values out of their list and frees them. Answers the number removed; a
// value still referred to afterwards stays in its list.
int RemoveLookupValues(TRootItem& root, const TLookupListInfo& info, const std::vector<TLookupItem*>& values,
                       TDataRefList* updateList, const TLookupEditProgress& progress = {});

// The value a merge keeps when the user named none: the most used one, the
// first of equally used ones in the given order; nil for an empty selection.
TLookupItem* DefaultMergeTarget(const std::vector<TLookupItem*>& selected);

// Every use of each source becomes a use of the target (a credit or list
// entry that would repeat the target is dropped); the sources then leave the
// list and are freed. Answers the number of sources removed.
int MergeLookupValuesInto(TRootItem& root, const TLookupListInfo& info, TLookupItem* target,
                          const std::vector<TLookupItem*>& sources, TDataRefList* updateList,
                          const TLookupEditProgress& progress = {});
