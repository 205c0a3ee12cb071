#pragma once
// What the field chooser does to one preset, without the window: the fields
// a use may offer, the working copy ticked and unticked, the cards in their
// order, the generated name and Save into the preset it was opened with.
#include "filters/cFieldListManager.h"

#include <memory>
#include <vector>

enum class TPresetClass : std::uint8_t { Column, Sort, Group, Prefill };

class TSelectFieldsModel {
public:
    TSelectFieldsModel(TFieldListManager& manager, TListType listType, int use);
    ~TSelectFieldsModel();

    // A copy of the preset under its name; without one, a copy of the use's
    // active preset named "Preset %d" with the first free number.
    void Open(const TDataFieldRefList* preset);
    // The pre-fill variant: the given field ids are offered.
    void OpenPrefill(const TDataFieldRefList* preset, const std::vector<int>& fieldIDs);

    TPresetClass Class() const { return mClass; }
    bool IsSortUse() const;
    int Use() const { return mUse; }
    const QString& WorkingName() const;
    TDataFieldRefList& WorkingCopy() const { return *mDisplayFieldList; }
    const TDataFieldRefList& AllFields() const { return *mAllFieldsList; }
    const TDataFieldRefList& Cards() const { return *mSelectedFieldsList; }
    const std::vector<TDataFieldRef*>& FilteredItems() const { return mFilteredItems; }

    // The caption: the column name, after the loan group and a full stop
    // for loan fields.
    static QString Caption(const TDataField* field);
    bool IsAvailable(const TDataField* field) const;
    bool MayShow(const TDataField* field) const;

    bool IsChecked(const TDataField* field) const;
    void Tick(TDataField* field);
    void Untick(const TDataField* field);
    void RemoveCard(int index);
    // Turns a sort card's direction; nothing for other cards.
    void ToggleDirection(int index);
    // The card goes to `to`, appended when `to` is the last card.
    bool MoveCard(int from, int to);
    // Keeps the available entries whose caption contains the text, over all
    // fields or over the previous result.
    void QuickSearch(const QString& text, bool narrow);

    // The cards' captions joined by " / ".
    QString GeneratedName() const;
    bool NameGenerated() const { return mUse == ftSort || mUse == ftGroup; }
    static bool SaveEnabled(int cardCount, const QString& nameText, bool nameVisible);

    enum class TSaveResult : std::uint8_t { Saved, NameInUse };
    // Writes the cards into the preset the window was opened with (when it
    // is not one of the use's presets, the one of its name; else a new one),
    // under the new name, and makes it the use's choice. A changed name that
    // another preset of the use already has, in any letter case, is refused;
    // the unchanged name never is, even beside a preset whose name differs
    // only in letter case.
    TSaveResult Save(const QString& nameText, TDataFieldRefList** saved = nullptr);

private:
    std::unique_ptr<TDataFieldRefList> NewList() const;
    void AddNewEntry(TDataFieldRefList& list, TDataField* field) const;
    void BuildAvailableFields();
    void BuildCards();
    bool AppliesToListType(const TDataField* field, bool detailsOnly) const;

    TFieldListManager& mManager;
    TListType mListType;
    int mUse;
    TPresetClass mClass = TPresetClass::Column;
    std::vector<int> mFieldIDList;
    std::unique_ptr<TDataFieldRefList> mDisplayFieldList;
    // The preset the window was opened with; nil for a new one.
    const TDataFieldRefList* mOpenedPreset = nullptr;
    std::unique_ptr<TDataFieldRefList> mAllFieldsList;
    std::unique_ptr<TDataFieldRefList> mSelectedFieldsList;
    std::vector<TDataFieldRef*> mFilteredItems;
};
