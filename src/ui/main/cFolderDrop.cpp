/*
 * Compares the source and target folder paths level by level and writes each differing value into
 * that level's field of the dropped items.
 */
#include "ui/main/cFolderDrop.h"

#include "model/cData.h"
#include "model/cLookupItems.h"

#include <unordered_set>

namespace {
// The value a folder stands for: nil for the "none" folder and for anything
// that is not a pick-list value.
TLookupItem* FolderValue(TDataObject* folder)
{
    // Null stands for "no value", so two folders without a value count as equal and their level is
    // skipped.
    if (!folder || dynamic_cast<TLookupItemNone*>(folder))
        return nullptr;
    return dynamic_cast<TLookupItem*>(folder);
}
} // namespace

int ApplyFolderValuesTo(const std::vector<TDataItem*>& items, const std::vector<TDataField*>& levelFields,
                        const TFolderPath& sourcePath, const TFolderPath& targetPath, bool add)
{
    // A set, so an item changed on several levels is modified and counted once.
    std::unordered_set<TDataItem*> changed;
    const int length = int(sourcePath.size());
    for (int p = 0; p < length && p < int(targetPath.size()); ++p) {
        TLookupItem* oldValue = FolderValue(sourcePath[std::size_t(p)]);
        TLookupItem* newValue = FolderValue(targetPath[std::size_t(p)]);
        if (oldValue == newValue)
            continue;
        // Paths start at the deepest folder, fields at level 1: with three levels, p = 0 uses
        // field 2 and p = 2 uses field 0.
        const int fieldIndex = length - p - 1;
        if (fieldIndex < 0 || fieldIndex >= int(levelFields.size()) || !levelFields[std::size_t(fieldIndex)])
            continue;
        TDataField* field = levelFields[std::size_t(fieldIndex)];
        for (TDataItem* item : items) {
            if (!item || item->LookupItemUsed(field, newValue, false, true))
                continue;
            item->setValueAsLookupItem(field, newValue, oldValue, add ? caAdd : caReplace);
            changed.insert(item);
        }
    }
    for (TDataItem* item : changed)
        item->Modify();
    return int(changed.size());
}
