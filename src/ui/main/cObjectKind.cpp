#include "ui/main/cObjectKind.h"

#include "model/cLookupItems.h"
#include "model/cRootItem.h"

#include <typeinfo>
#include <utility>
#include <vector>

TObjectKind ObjectKindOf(const TDataObject* object)
{
    if (!object)
        return TObjectKind::None;
    // A list shows objects of a few classes; their answers are kept (a
    // bounded number, the rest are cast each time).
    thread_local std::vector<std::pair<const std::type_info*, TObjectKind>> known;
    const std::type_info* type = &typeid(*object);
    for (const auto& [knownType, kind] : known)
        if (knownType == type)
            return kind;
    TObjectKind kind = TObjectKind::Other;
    if (dynamic_cast<const TRootItem*>(object))
        kind = TObjectKind::Root;
    else if (dynamic_cast<const TLookupItem*>(object))
        kind = TObjectKind::Folder;
    else if (dynamic_cast<const TDataItem*>(object))
        kind = TObjectKind::Item;
    if (known.size() < 32)
        known.emplace_back(type, kind);
    return kind;
}
