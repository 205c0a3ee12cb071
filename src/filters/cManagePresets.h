#pragma once
// What the preset manager window does to one use's presets, without the
// window: the shown order, removals held back until Save, and the default
// preset that appears when every preset was removed.
#include "filters/cFieldListManager.h"

#include <vector>

class TManagePresetsModel {
public:
    TManagePresetsModel(TFieldListManager& manager, TListType listType, int use);

    TListType ListType() const { return mListType; }
    int Use() const { return mUse; }
    TFieldListList* Presets() const { return mManager.GetFieldListList(mListType, mUse); }
    // The presets shown, in the user's order.
    const std::vector<TDataFieldRefList*>& Shown() const { return mPresetsList; }
    int Count() const { return static_cast<int>(mPresetsList.size()); }
    TDataFieldRefList* Preset(int index) const;

    // The shown presets become the preset list's, less the removed ones;
    // an emptied list gets a new default preset at once.
    void Fill();
    // Holds the preset back until Save; an index outside the cards is ignored.
    bool Remove(int index);
    // The preset at `from` goes to `to`, or to the end when `to` is the last.
    bool Move(int from, int to);
    // The preset list takes the shown order; each removed preset hands its
    // choices to the first preset of the new order and is freed.
    void Save();

private:
    TFieldListManager& mManager;
    TListType mListType;
    int mUse;
    std::vector<TDataFieldRefList*> mPresetsList;
    std::vector<TDataFieldRefList*> mDeletedList;
};
