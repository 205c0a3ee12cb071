#pragma once
// Which kind of object a row of the views shows, answered once per class:
// a cast per row compares class names up the class tree, and a selection
// of a large list asks about every row.
#include "model/cData.h"

enum class TObjectKind { None, Item, Folder, Root, Other };

TObjectKind ObjectKindOf(const TDataObject* object);

// The object as an item (a folder is one too); nil for the root and others.
inline TDataItem* ItemOf(TDataObject* object)
{
    const TObjectKind kind = ObjectKindOf(object);
    return kind == TObjectKind::Item || kind == TObjectKind::Folder ? static_cast<TDataItem*>(object) : nullptr;
}
