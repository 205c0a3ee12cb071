#include "filters/cManagePresets.h"

#include <algorithm>

TManagePresetsModel::TManagePresetsModel(TFieldListManager& manager, TListType listType, int use)
    : mManager(manager), mListType(listType), mUse(use)
{
}

TDataFieldRefList* TManagePresetsModel::Preset(int index) const
{
    return index >= 0 && index < Count() ? mPresetsList[static_cast<std::size_t>(index)] : nullptr;
}

void TManagePresetsModel::Fill()
{
    mPresetsList.clear();
    TFieldListList* presets = Presets();
    if (!presets)
        return;
    for (int i = 0; i < presets->Count(); ++i) {
        TDataFieldRefList* preset = presets->getFieldList(i);
        if (std::find(mDeletedList.begin(), mDeletedList.end(), preset) == mDeletedList.end())
            mPresetsList.push_back(preset);
    }
    if (mPresetsList.empty())
        if (TDataFieldRefList* fresh = mManager.AddNewFieldList(mListType, mUse))
            mPresetsList.push_back(fresh);
}

bool TManagePresetsModel::Remove(int index)
{
    TDataFieldRefList* preset = Preset(index);
    if (!preset)
        return false;
    mPresetsList.erase(mPresetsList.begin() + index);
    mDeletedList.push_back(preset);
    Fill();
    return true;
}

bool TManagePresetsModel::Move(int from, int to)
{
    if (!Preset(from) || !Preset(to) || from == to)
        return false;
    TDataFieldRefList* moved = mPresetsList[static_cast<std::size_t>(from)];
    mPresetsList.erase(mPresetsList.begin() + from);
    if (to >= Count())
        mPresetsList.push_back(moved);
    else
        mPresetsList.insert(mPresetsList.begin() + to, moved);
    return true;
}

void TManagePresetsModel::Save()
{
    TFieldListList* presets = Presets();
    if (!presets)
        return;
    // Take every preset out with its ownership, then put the shown ones back
    // in the new order; the removed ones are freed through the manager so no
    // choice is left pointing at them.
    std::vector<std::unique_ptr<TDataFieldRefList>> owned;
    while (presets->Count() > 0)
        owned.push_back(presets->ExtractFieldRefList(presets->getFieldList(0)));
    for (TDataFieldRefList* preset : mPresetsList)
        for (auto& holder : owned)
            if (holder.get() == preset)
                presets->AddFieldRefList(std::move(holder));
    for (auto& holder : owned)
        if (holder) {
            // Back in at the end so the manager re-points its choices and
            // frees it.
            TDataFieldRefList* removed = presets->AddFieldRefList(std::move(holder));
            mManager.DeleteFieldRefList(presets, removed);
        }
    mDeletedList.clear();
}
