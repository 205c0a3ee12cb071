#pragma once
// The abstract filter the collection root and the item walks test items
// with; the filters themselves live in the filters library above the model.
#include <vector>

class TDataItem;
class TDataField;
class TByteSet;

class TFilterBase {
public:
    virtual ~TFilterBase() = default;
    // Before a run of tests (binds pick-list values).
    virtual void Prepare() = 0;
    // Recomputes the texts of the conditions (labels).
    virtual void ResolveStrings() = 0;
    // Tests a main item.
    virtual bool Pass(TDataItem* item) = 0;
    // Tests a main item together with one of its sections.
    virtual bool PassSub(TDataItem* item, TDataItem* subItem) = 0;
    // The list types the filter's conditions look at (sections among them);
    // a filter without conditions leaves the set as it was given.
    virtual void GetListTypes(TByteSet& set) const { (void)set; }
    // Adds the fields of a main item the prepared filter reads, for a walk's
    // look-ahead (TItemLookAhead); a filter that cannot tell adds none, and
    // walks over it get no look-ahead.
    virtual void AddReadFields(std::vector<TDataField*>& fields) const { (void)fields; }
    // True when the prepared filter's Pass only reads the item, so that
    // several threads may test items at once; a filter that cannot tell
    // answers false.
    virtual bool PassesFromAnyThread() const { return false; }
};
