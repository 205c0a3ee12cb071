#pragma once
// What a drop of items on a folder does to them: every folder level where
// the folder the items came from and the folder dropped on differ gets the
// target's value (nil for the "none" folder), in place of the source's, or
// beside it when values are added (Ctrl held, multi-value fields).
#include <vector>

class TDataItem;
class TDataField;
class TDataObject;

// A folder path from the deepest folder up to the first level: the folder
// values (pick-list values, or the "none" folder).
using TFolderPath = std::vector<TDataObject*>;

// The field of each folder level, level 1 first.
// Returns the number of items changed (each is marked modified once).
int ApplyFolderValuesTo(const std::vector<TDataItem*>& items, const std::vector<TDataField*>& levelFields,
                        const TFolderPath& sourcePath, const TFolderPath& targetPath, bool add);
