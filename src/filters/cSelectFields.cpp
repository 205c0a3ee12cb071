/*
 * Edits one preset as a working copy and writes it back only in Save. Opening fills the working
 * copy, then builds the fields on offer, the search result over them, and the cards, which are
 * copies of the working entries that may be shown. Later edits must reach both the working copy
 * and the cards: the cards are rebuilt from the working copy, while Save writes the cards. The
 * search result holds plain pointers into the list of offered fields, so it has to be rebuilt
 * whenever that list is.
 */
#include "filters/cSelectFields.h"

#include "model/cDataFields.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"
#include "services/MessageDialogs.h"
#include "services/TextUtils.h"

#include <algorithm>

namespace {

constexpr int kFirstVirtualFieldID = 1000000;

bool IsSortUseValue(int use)
{
    return use == ftSort || use == ftExportXSLSort || use == ftExportTextSort || use == ftPrintSort ||
           use == ftReassignIndexSort || use == ftMCESort;
}

// The class follows from the list type the manager made for the use, not from the use number. A
// null list or a type not tested here counts as Column.
TPresetClass ClassOf(const TDataFieldRefList* list)
{
    if (dynamic_cast<const TSortFieldRefList*>(list))
        return TPresetClass::Sort;
    if (dynamic_cast<const TGroupFieldRefList*>(list))
        return TPresetClass::Group;
    if (dynamic_cast<const TPrefillFieldRefList*>(list))
        return TPresetClass::Prefill;
    return TPresetClass::Column;
}

// True only when main is the field's sole list type; a field for main and one more list gives
// false.
bool OnlyMainListType(const TDataField* field)
{
    TListTypeSet main;
    main.Include(kListTypeMain);
    return field->ListTypes() == main;
}

} // namespace

TSelectFieldsModel::TSelectFieldsModel(TFieldListManager& manager, TListType listType, int use)
    : mManager(manager), mListType(listType), mUse(use)
{
    mDisplayFieldList = NewList();
    mAllFieldsList = NewList();
    mSelectedFieldsList = NewList();
    // Read from the list just made, so it must stay after NewList; the filters and
    // BuildAvailableFields branch on it.
    mClass = ClassOf(mDisplayFieldList.get());
}

TSelectFieldsModel::~TSelectFieldsModel() = default;

// Falls back to a column list when the manager has none for this use, so the three list members
// can be used without a null test.
std::unique_ptr<TDataFieldRefList> TSelectFieldsModel::NewList() const
{
    std::unique_ptr<TDataFieldRefList> list = TFieldListManager::NewFieldList(mListType, mUse);
    return list ? std::move(list) : std::make_unique<TColumnFieldRefList>(nullptr, nullptr, mListType);
}

bool TSelectFieldsModel::IsSortUse() const
{
    return IsSortUseValue(mUse);
}

// The reference belongs to the working copy, which Open and OpenPrefill replace; copy the name if
// it must outlive such a call.
const QString& TSelectFieldsModel::WorkingName() const
{
    return mDisplayFieldList->name();
}

void TSelectFieldsModel::Open(const TDataFieldRefList* preset)
{
    mDisplayFieldList = NewList();
    mOpenedPreset = preset;
    if (preset) {
        mDisplayFieldList->SetName(preset->name());
        mDisplayFieldList->AddCopiesOf(*preset);
    } else {
        TFieldListList* presets = mManager.GetFieldListList(mListType, mUse);
        if (const TDataFieldRefList* active = mManager.GetActiveFieldList(mListType, mUse))
            mDisplayFieldList->AddCopiesOf(*active);
        // The use's first preset stands in when the active one is missing or has no entries.
        if (mDisplayFieldList->Count() == 0 && presets && presets->Count() > 0)
            mDisplayFieldList->AddCopiesOf(*presets->getFieldList(0));
        // Takes the first gap: with "Preset 1" and "Preset 3" present, the loop stops at 2.
        // Without a preset list it stays at 1.
        int number = 1;
        while (presets && presets->getFieldListByName(QStringLiteral("Preset %1").arg(number)))
            ++number;
        mDisplayFieldList->SetName(QStringLiteral("Preset %1").arg(number));
    }
    // The order matters: replacing the offered list leaves the old search result pointing at freed
    // entries, and the unnarrowed search with an empty text refills it from the new list.
    BuildAvailableFields();
    QuickSearch(QString(), false);
    BuildCards();
}

void TSelectFieldsModel::OpenPrefill(const TDataFieldRefList* preset, const std::vector<int>& fieldIDs)
{
    // Stored before BuildAvailableFields, which reads the ids. Unlike Open, a null preset here
    // leaves the working copy without entries taken from elsewhere.
    mFieldIDList = fieldIDs;
    mDisplayFieldList = NewList();
    mOpenedPreset = preset;
    if (preset) {
        mDisplayFieldList->SetName(preset->name());
        mDisplayFieldList->AddCopiesOf(*preset);
    }
    BuildAvailableFields();
    QuickSearch(QString(), false);
    BuildCards();
}

QString TSelectFieldsModel::Caption(const TDataField* field)
{
    if (!field)
        return QString();
    TRootItem* root = CurrentRoot();
    if (root && root->MetaInfo()) {
        const QStringList& groups = root->MetaInfo()->FieldGroupList();
        const QString loanGroup = root->GetLoanGroupname();
        // The range test guards the lookup in the group list, and the test for an empty loan group
        // keeps a group with an empty name from matching it. With loan group "Loan", column "Due"
        // becomes "Loan.Due".
        if (field->Group() >= 0 && field->Group() < groups.size() && !loanGroup.isEmpty() &&
            groups.at(field->Group()) == loanGroup)
            return loanGroup + QLatin1Char('.') + field->ColumnName();
    }
    return field->ColumnName();
}

// A field made for the main list alone can also serve other lists. With detailsOnly it does so
// just for the details list type of the current root; without it, for whichever list type this
// model has.
bool TSelectFieldsModel::AppliesToListType(const TDataField* field, bool detailsOnly) const
{
    if (field->ListTypes().Contains(mListType))
        return true;
    if (!OnlyMainListType(field))
        return false;
    if (!detailsOnly)
        return true;
    TRootItem* root = CurrentRoot();
    return root && mListType == root->GetDetailsListtype();
}

// Decides what is offered, and is stricter than MayShow: a main-only field is offered in the
// details list but not in other lists. Group presets take lookup fields only, and pre-fill takes
// the given ids plus user-defined fields of this list type.
bool TSelectFieldsModel::IsAvailable(const TDataField* field) const
{
    if (!field || field->Group() == -1)
        return false;
    switch (mClass) {
    case TPresetClass::Column:
    case TPresetClass::Sort:
        return field->RawID() < kFirstVirtualFieldID && AppliesToListType(field, true);
    case TPresetClass::Group:
        return dynamic_cast<const TLookupDataField*>(field) && AppliesToListType(field, true);
    case TPresetClass::Prefill:
        if (std::find(mFieldIDList.begin(), mFieldIDList.end(), field->RawID()) != mFieldIDList.end())
            return true;
        return field->RawID() >= kFirstUserDefinedFieldID && field->RawID() <= kLastUserDefinedFieldID &&
               field->ListTypes().Contains(mListType);
    }
    return false;
}

// Decides which entries already in a preset become cards. It passes detailsOnly as false, so a
// main-only field stays visible in a list where IsAvailable would no longer offer it. Entries
// refused here remain in the working copy and are put back by Save.
bool TSelectFieldsModel::MayShow(const TDataField* field) const
{
    if (!field || field->Group() == -1)
        return false;
    switch (mClass) {
    case TPresetClass::Column:
    case TPresetClass::Sort:
        return field->RawID() < kFirstVirtualFieldID && AppliesToListType(field, false);
    case TPresetClass::Group:
        return dynamic_cast<const TLookupDataField*>(field) && AppliesToListType(field, false);
    case TPresetClass::Prefill:
        return true;
    }
    return false;
}

// The list's own type picks the kind of entry, and the field supplies the starting width or sort
// order. The field must not be null.
void TSelectFieldsModel::AddNewEntry(TDataFieldRefList& list, TDataField* field) const
{
    if (auto* columns = dynamic_cast<TColumnFieldRefList*>(&list))
        columns->AddColumn(field, field->DefaultColumnWidth());
    else if (auto* sort = dynamic_cast<TSortFieldRefList*>(&list))
        sort->AddSortField(field, field->DefaultSortOrder());
    else if (auto* group = dynamic_cast<TGroupFieldRefList*>(&list))
        group->AddGroupField(field);
    else if (auto* prefill = dynamic_cast<TPrefillFieldRefList*>(&list))
        prefill->AddPrefillField(field);
}

void TSelectFieldsModel::BuildAvailableFields()
{
    // Replaced before the root is tested, so without a root or its meta info nothing is offered.
    mAllFieldsList = NewList();
    TRootItem* root = CurrentRoot();
    if (!root || !root->MetaInfo())
        return;
    TDataFieldList& fields = root->MetaInfo()->FieldList();
    std::vector<TDataField*> chosen;
    if (mClass == TPresetClass::Prefill) {
        // The given ids first, in their order, then the user-defined fields.
        for (int id : mFieldIDList)
            if (TDataField* field = fields.getField(id); field && field->Group() != -1)
                chosen.push_back(field);
        // Same user-defined test as in IsAvailable; the search through the chosen fields keeps one
        // that was also given by id from appearing twice.
        for (int i = 0; i < fields.Count(); ++i) {
            TDataField* field = fields.getItem(i);
            if (field->Group() != -1 && field->RawID() >= kFirstUserDefinedFieldID &&
                field->RawID() <= kLastUserDefinedFieldID && field->ListTypes().Contains(mListType) &&
                std::find(chosen.begin(), chosen.end(), field) == chosen.end())
                chosen.push_back(field);
        }
    } else {
        for (int i = 0; i < fields.Count(); ++i)
            if (TDataField* field = fields.getItem(i); IsAvailable(field))
                chosen.push_back(field);
    }
    // Sorts by the caption the user sees, so loan fields stand together under their prefix. Being
    // stable, it leaves fields with equal captions in the order gathered above.
    std::stable_sort(chosen.begin(), chosen.end(), [](const TDataField* a, const TDataField* b) {
        return CompareTextLocale(Caption(a), Caption(b)) < 0;
    });
    for (TDataField* field : chosen)
        AddNewEntry(*mAllFieldsList, field);
}

// The cards are separate copies, so a change made to a card alone is lost at the next rebuild.
// Pointers to earlier cards end here.
void TSelectFieldsModel::BuildCards()
{
    mSelectedFieldsList = NewList();
    for (int i = 0; i < mDisplayFieldList->Count(); ++i) {
        TDataFieldRef* entry = mDisplayFieldList->getItem(i);
        if (MayShow(entry->Field()))
            mSelectedFieldsList->AddOwned(entry->Copy(nullptr, nullptr, false, false));
    }
}

// Looks in the working copy, not the cards, so an entry that MayShow hides still counts as ticked
// and Tick won't add it again.
bool TSelectFieldsModel::IsChecked(const TDataField* field) const
{
    return mDisplayFieldList->FindDataFieldRefByByField(field) != nullptr;
}

void TSelectFieldsModel::Tick(TDataField* field)
{
    if (!field || IsChecked(field))
        return;
    AddNewEntry(*mDisplayFieldList, field);
    BuildCards();
}

void TSelectFieldsModel::Untick(const TDataField* field)
{
    mDisplayFieldList->RemoveByField(field);
    BuildCards();
}

void TSelectFieldsModel::RemoveCard(int index)
{
    // Goes by the field because hidden entries can make a card's index differ from its index in
    // the working copy.
    if (index >= 0 && index < mSelectedFieldsList->Count())
        Untick(mSelectedFieldsList->getItem(index)->Field());
}

void TSelectFieldsModel::ToggleDirection(int index)
{
    if (index < 0 || index >= mSelectedFieldsList->Count())
        return;
    auto* card = dynamic_cast<TSortField*>(mSelectedFieldsList->getItem(index));
    if (!card)
        return;
    // Negation swaps the two directions, 1 to -1 and back. The working entry gets the same value
    // below; otherwise the next BuildCards would bring the old direction back.
    card->SetSortOrder(-card->SortOrder());
    if (auto* entry = dynamic_cast<TSortField*>(mDisplayFieldList->FindDataFieldRefByByField(card->Field())))
        entry->SetSortOrder(card->SortOrder());
}

bool TSelectFieldsModel::MoveCard(int from, int to)
{
    const int count = mSelectedFieldsList->Count();
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return false;
    TDataField* field = mSelectedFieldsList->getItem(from)->Field();
    // `to` counts positions after the entry was taken out. With four cards, moving 1 to 3 leaves
    // three, so 3 is past the end and the entry is appended; moving 0 to 1 in A, B, C gives B, A,
    // C.
    auto moveIn = [to](TDataFieldRefList& list, int index) {
        std::unique_ptr<TDataItem> entry = list.ExtractByIndex(index);
        if (to >= list.Count())
            list.AddOwned(std::move(entry));
        else
            list.InsertOwnedByIndex(to, std::move(entry));
    };
    moveIn(*mSelectedFieldsList, from);
    // The working copy is reordered as well, since the next Tick or Untick rebuilds the cards from
    // it. The entry is found by field, as its index there may differ from `from`.
    for (int i = 0; i < mDisplayFieldList->Count(); ++i)
        if (mDisplayFieldList->getItem(i)->Field() == field) {
            moveIn(*mDisplayFieldList, i);
            break;
        }
    return true;
}

// Narrowing only ever drops entries, so it suits a text that extends the last one: "da" then
// "dat". Going back to "da" needs a search over all fields. An empty text keeps the whole source.
void TSelectFieldsModel::QuickSearch(const QString& text, bool narrow)
{
    const QString search = text.toLower();
    std::vector<TDataFieldRef*> source;
    if (narrow) {
        source = mFilteredItems;
    } else {
        for (int i = 0; i < mAllFieldsList->Count(); ++i)
            source.push_back(mAllFieldsList->getItem(i));
    }
    mFilteredItems.clear();
    for (TDataFieldRef* entry : source)
        if (search.isEmpty() || Caption(entry->Field()).toLower().contains(search))
            mFilteredItems.push_back(entry);
}

// Joins plain column names rather than Caption texts, so loan fields appear without their group.
// Fields need no null test, because MayShow lets no entry without a field become a card.
QString TSelectFieldsModel::GeneratedName() const
{
    QStringList names;
    for (int i = 0; i < mSelectedFieldsList->Count(); ++i)
        names << mSelectedFieldsList->getItem(i)->Field()->ColumnName();
    return names.join(QStringLiteral(" / "));
}

bool TSelectFieldsModel::SaveEnabled(int cardCount, const QString& nameText, bool nameVisible)
{
    return cardCount > 0 && (!nameText.isEmpty() || !nameVisible);
}

TSelectFieldsModel::TSaveResult TSelectFieldsModel::Save(const QString& nameText, TDataFieldRefList** saved)
{
    const QString newName = nameText.isEmpty() ? mDisplayFieldList->name() : nameText;
    TFieldListList* presets = mManager.GetFieldListList(mListType, mUse);
    // Reports Saved although nothing is written; `saved` is left untouched here, so a caller
    // should set it beforehand.
    if (!presets)
        return TSaveResult::Saved;
    // The opened preset itself: a preset file may hold names that differ
    // only in letter case, so its name may lead to the other one.
    const int opened = mOpenedPreset ? presets->getFieldListIndex(mOpenedPreset) : -1;
    TDataFieldRefList* target =
        opened >= 0 ? presets->getFieldList(opened) : presets->getFieldListByName(mDisplayFieldList->name());
    // Two presets of one use under one name could not be told apart in the
    // menus or found again by name; a name kept as it was stays.
    const bool renamed = !target || newName != target->name();
    // Runs before anything is changed, so a refused name leaves the presets as they were. For a
    // new preset target is null, and its name is checked against them all.
    for (int i = 0; renamed && i < presets->Count(); ++i) {
        TDataFieldRefList* other = presets->getFieldList(i);
        if (other != target && other->name().compare(newName, Qt::CaseInsensitive) == 0)
            return TSaveResult::NameInUse;
    }
    if (!target)
        target = mManager.AddNewFieldList(mListType, mUse);
    if (!target)
        return TSaveResult::Saved;
    target->SetName(newName);
    // The old entries can go, because the cards and the working copy hold their own copies.
    target->ClearAndFree();
    // Cards come first in their shown order; entries that had no card are added behind them,
    // whatever their earlier place.
    target->AddCopiesOf(*mSelectedFieldsList);
    // Entries the window could not show stay in the preset rather than
    // being lost on Save.
    for (int i = 0; i < mDisplayFieldList->Count(); ++i) {
        TDataFieldRef* entry = mDisplayFieldList->getItem(i);
        if (!MayShow(entry->Field()))
            target->AddOwned(entry->Copy(nullptr, nullptr, false, false));
    }
    mManager.SetActiveFieldList(mListType, mUse, target);
    if (saved)
        *saved = target;
    return TSaveResult::Saved;
}
