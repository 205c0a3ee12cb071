#include "filters/cFieldListManager.h"

#include "filters/FilterFiles.h"
#include "model/cMetaInfo.h"
#include "model/cFieldSetRemovers.h"
#include "model/cRootItem.h"
#include "platform/xml/XmlDocument.h"
#include "services/Logger.h"
#include "services/cVellorPrefs.h"

#include <algorithm>

namespace {

TFieldListManager* gFieldListManager = nullptr;

QString NoNamePresetName()
{
    return QStringLiteral("-%1-").arg(LangText(QStringLiteral("strNoName"), QStringLiteral("No Name")));
}

bool IsSortUse(int use)
{
    return use == ftSort || use == ftExportXSLSort || use == ftExportTextSort || use == ftPrintSort
        || use == ftMCESort || use == ftReassignIndexSort;
}

bool IsColumnUse(int use)
{
    return use == ftColumns || use == ftExportXSLColumns || use == ftExportTextColumns || use == ftExportIpodColumns
        || use == ftPrintColumns || use == ftFindDuplicatesColumns;
}

bool AttributeTrue(const TXmlElement& element, const QString& name)
{
    return element.Attribute(name) == QLatin1String("true");
}

} // namespace

TFieldListManager* FieldListManager()
{
    return gFieldListManager;
}

void SetFieldListManager(TFieldListManager* manager)
{
    gFieldListManager = manager;
}

// --- TFieldListList ---

TDataFieldRefList* TFieldListList::getFieldList(int index) const
{
    return index >= 0 && index < Count() ? mFieldLists[static_cast<std::size_t>(index)].get() : nullptr;
}

TDataFieldRefList* TFieldListList::getFieldListByName(const QString& name) const
{
    TDataFieldRefList* found = nullptr;
    for (const auto& preset : mFieldLists)
        if (preset->name().compare(name, Qt::CaseInsensitive) == 0)
            found = preset.get();
    return found;
}

int TFieldListList::getFieldListIndex(const TDataFieldRefList* preset) const
{
    for (int i = 0; i < Count(); ++i)
        if (mFieldLists[static_cast<std::size_t>(i)].get() == preset)
            return i;
    return -1;
}

TDataFieldRefList* TFieldListList::AddFieldRefList(std::unique_ptr<TDataFieldRefList> preset)
{
    TDataFieldRefList* raw = preset.get();
    if (preset)
        mFieldLists.push_back(std::move(preset));
    return raw;
}

std::unique_ptr<TDataFieldRefList> TFieldListList::ExtractFieldRefList(TDataFieldRefList* preset)
{
    const int index = getFieldListIndex(preset);
    if (index < 0)
        return nullptr;
    auto owned = std::move(mFieldLists[static_cast<std::size_t>(index)]);
    mFieldLists.erase(mFieldLists.begin() + index);
    return owned;
}

void TFieldListList::DeleteFieldRefList(TDataFieldRefList* preset)
{
    ExtractFieldRefList(preset);
}

void TFieldListList::Move(int currentIndex, int newIndex)
{
    if (currentIndex < 0 || currentIndex >= Count() || newIndex < 0 || newIndex >= Count())
        return;
    auto moved = std::move(mFieldLists[static_cast<std::size_t>(currentIndex)]);
    mFieldLists.erase(mFieldLists.begin() + currentIndex);
    mFieldLists.insert(mFieldLists.begin() + newIndex, std::move(moved));
}

// --- TFieldListManager: set-up ---

TFieldListManager::TFieldListManager()
    : mUserFieldRemover(
          AddFieldSetRemover([this](TDataField& field, TListType listType) { RemoveField(listType, &field); }))
{
}

TFieldListManager::~TFieldListManager()
{
    RemoveFieldSetRemover(mUserFieldRemover);
}

void TFieldListManager::Initialize(const TListTypeSet& listTypeSet)
{
    mListTypeSet = listTypeSet;
    mListTypeArray.clear();
    for (int t = 0; t < 256; ++t)
        if (listTypeSet.Contains(t))
            mListTypeArray.push_back(static_cast<TListType>(t));
    const std::size_t count = mListTypeArray.size();
    mColumns.clear();
    mSortFields.clear();
    mGroupFields.clear();
    for (std::size_t i = 0; i < count; ++i) {
        mColumns.push_back(std::make_unique<TFieldListList>());
        mSortFields.push_back(std::make_unique<TFieldListList>());
        mGroupFields.push_back(std::make_unique<TFieldListList>());
    }
    mReassignFields = std::make_unique<TFieldListList>();
    mPrefillFields = std::make_unique<TFieldListList>();
    for (auto& choice : mChoices)
        choice.assign(count, nullptr);
    mQuickSortFields.clear();
    mQuickSortFields.resize(count);
    mInitialized = true;
}

int TFieldListManager::Position(TListType listType) const
{
    const auto found = std::find(mListTypeArray.begin(), mListTypeArray.end(), listType);
    return found == mListTypeArray.end() ? -1 : static_cast<int>(found - mListTypeArray.begin());
}

QString TFieldListManager::FilePrefix(TListType listType)
{
    return listType == kListTypeMain ? QStringLiteral("item") : QStringLiteral("details%1").arg(listType);
}

// --- Preset lists ---

TFieldListList* TFieldListManager::GetColumnFieldListList(TListType listType) const
{
    const int position = Position(listType);
    return position < 0 ? nullptr : mColumns[static_cast<std::size_t>(position)].get();
}

TFieldListList* TFieldListManager::GetSortFieldListList(TListType listType) const
{
    const int position = Position(listType);
    return position < 0 ? nullptr : mSortFields[static_cast<std::size_t>(position)].get();
}

TFieldListList* TFieldListManager::GetGroupFieldListList(TListType listType) const
{
    const int position = Position(listType);
    return position < 0 ? nullptr : mGroupFields[static_cast<std::size_t>(position)].get();
}

TFieldListList* TFieldListManager::GetFieldListList(TListType listType, int use) const
{
    if (use == ftReassignIndexSort)
        return mReassignFields.get();
    if (use == ftPrefill)
        return mPrefillFields.get();
    if (use == ftGroup)
        return GetGroupFieldListList(listType);
    if (IsSortUse(use))
        return GetSortFieldListList(listType);
    if (IsColumnUse(use))
        return GetColumnFieldListList(listType);
    return nullptr;
}

std::unique_ptr<TDataFieldRefList> TFieldListManager::NewFieldList(TListType listType, int use)
{
    if (use == ftGroup)
        return std::make_unique<TGroupFieldRefList>(nullptr, nullptr, listType);
    if (use == ftPrefill)
        return std::make_unique<TPrefillFieldRefList>(nullptr, nullptr, listType);
    if (IsSortUse(use))
        return std::make_unique<TSortFieldRefList>(nullptr, nullptr, listType);
    if (IsColumnUse(use))
        return std::make_unique<TColumnFieldRefList>(nullptr, nullptr, listType);
    return nullptr;
}

TDataFieldRefList* TFieldListManager::AddNewFieldList(TListType listType, int use)
{
    TFieldListList* presets = GetFieldListList(listType, use);
    if (!presets)
        return nullptr;
    std::unique_ptr<TDataFieldRefList> preset = NewFieldList(listType, use);
    if (!preset)
        return nullptr;
    const QString word = LangText(QStringLiteral("strPreset"), QStringLiteral("Preset"));
    int number = 1;
    while (presets->getFieldListByName(QStringLiteral("%1 %2").arg(word).arg(number)))
        ++number;
    preset->SetName(QStringLiteral("%1 %2").arg(word).arg(number));
    preset->ResetToDefault();
    return presets->AddFieldRefList(std::move(preset));
}

void TFieldListManager::ReplaceChoices(const TDataFieldRefList* preset, TDataFieldRefList* replacement)
{
    if (!preset)
        return;
    for (auto& choice : mChoices)
        for (auto& reference : choice)
            if (reference == preset)
                reference = replacement;
}

void TFieldListManager::DeleteFieldRefList(TFieldListList* presetList, TDataFieldRefList* preset)
{
    if (!presetList || !preset)
        return;
    TDataFieldRefList* replacement = nullptr;
    for (int i = 0; i < presetList->Count() && !replacement; ++i)
        if (presetList->getFieldList(i) != preset)
            replacement = presetList->getFieldList(i);
    // Every use re-points, the second sort order included, so no choice
    // outlives the preset.
    ReplaceChoices(preset, replacement);
    presetList->DeleteFieldRefList(preset);
}

// --- Active choices ---

int TFieldListManager::ChoiceOfUse(int use)
{
    switch (use) {
    case ftColumns: return chColumns;
    case ftSort: return chSort;
    case ftGroup: return chGroup;
    case ftExportXSLColumns: return chExportXSLColumns;
    case ftExportTextColumns: return chExportTextColumns;
    case ftExportIpodColumns: return chExportIPodColumns;
    case ftPrintColumns: return chPrintColumns;
    case ftExportXSLSort: return chExportXSLSort;
    case ftExportTextSort: return chExportTextSort;
    case ftPrintSort: return chPrintSort;
    case ftMCESort: return chMCESort;
    case ftFindDuplicatesColumns: return chDuplicatesColumns;
    default: return -1;
    }
}

TDataFieldRefList* TFieldListManager::Choice(int choice, TListType listType) const
{
    const int position = Position(listType);
    if (position < 0 || choice < 0)
        return nullptr;
    return mChoices[static_cast<std::size_t>(choice)][static_cast<std::size_t>(position)];
}

void TFieldListManager::SetChoice(int choice, TListType listType, TDataFieldRefList* preset)
{
    const int position = Position(listType);
    if (position >= 0 && choice >= 0)
        mChoices[static_cast<std::size_t>(choice)][static_cast<std::size_t>(position)] = preset;
}

void TFieldListManager::SetActiveFieldList(TListType listType, int use, TDataFieldRefList* preset)
{
    switch (use) {
    case ftSort: SetActiveSortFields(listType, preset); break;
    case ftGroup: SetActiveGroupFields(listType, preset); break;
    case ftMCESort: SetMCESortFields(listType, preset); break;
    case ftReassignIndexSort: SetReassignIndexSortFields(listType, preset); break;
    case ftPrefill: break;
    default: SetChoice(ChoiceOfUse(use), listType, preset); break;
    }
}

TDataFieldRefList* TFieldListManager::GetActiveFieldList(TListType listType, int use) const
{
    switch (use) {
    case ftGroup: return GetActiveGroupFields(listType);
    case ftReassignIndexSort: return listType == kListTypeMain ? GetReassignIndexSortFields(listType) : nullptr;
    case ftPrefill: return listType == kListTypeMain ? GetPreffilFields() : nullptr;
    case ftMCESort: return GetMCESortFields(listType);
    default: return Choice(ChoiceOfUse(use), listType);
    }
}

TDataFieldRefList* TFieldListManager::GetActiveColumnFields(TListType t) const { return Choice(chColumns, t); }
TDataFieldRefList* TFieldListManager::GetActiveSortFields(TListType t) const { return Choice(chSort, t); }
TDataFieldRefList* TFieldListManager::GetExportXSLColumnFields(TListType t) const { return Choice(chExportXSLColumns, t); }
TDataFieldRefList* TFieldListManager::GetExportXSLSortFields(TListType t) const { return Choice(chExportXSLSort, t); }
TDataFieldRefList* TFieldListManager::GetExportTextColumnFields(TListType t) const { return Choice(chExportTextColumns, t); }
TDataFieldRefList* TFieldListManager::GetExportTextSortFields(TListType t) const { return Choice(chExportTextSort, t); }
TDataFieldRefList* TFieldListManager::GetExportIPodColumnFields(TListType t) const { return Choice(chExportIPodColumns, t); }
TDataFieldRefList* TFieldListManager::GetPrintColumnFields(TListType t) const { return Choice(chPrintColumns, t); }
TDataFieldRefList* TFieldListManager::GetPrintSortFields(TListType t) const { return Choice(chPrintSort, t); }
TDataFieldRefList* TFieldListManager::GetFindDuplicatesolumnFields(TListType t) const { return Choice(chDuplicatesColumns, t); }

TDataFieldRefList* TFieldListManager::GetActiveGroupFields(TListType listType) const
{
    if (mQuickGroupFields)
        return mQuickGroupFields.get();
    return Choice(chGroup, listType);
}

TDataFieldRefList* TFieldListManager::GetMCESortFields(TListType listType) const
{
    return listType == kListTypeMain ? Choice(chMCESort, listType) : nullptr;
}

TDataFieldRefList* TFieldListManager::GetReassignIndexSortFields(TListType) const
{
    return mReassignFields ? mReassignFields->getFieldList(0) : nullptr;
}

TDataFieldRefList* TFieldListManager::GetPreffilFields() const
{
    return mPrefillFields ? mPrefillFields->getFieldList(0) : nullptr;
}

void TFieldListManager::SetActiveColumnFields(TListType t, TDataFieldRefList* p) { SetChoice(chColumns, t, p); }
void TFieldListManager::SetExportXSLColumnFields(TListType t, TDataFieldRefList* p) { SetChoice(chExportXSLColumns, t, p); }
void TFieldListManager::SetExportXSLSortFields(TListType t, TDataFieldRefList* p) { SetChoice(chExportXSLSort, t, p); }
void TFieldListManager::SetExportTextColumnFields(TListType t, TDataFieldRefList* p) { SetChoice(chExportTextColumns, t, p); }
void TFieldListManager::SetExportTextSortFields(TListType t, TDataFieldRefList* p) { SetChoice(chExportTextSort, t, p); }
void TFieldListManager::SetExportIPodColumnFields(TListType t, TDataFieldRefList* p) { SetChoice(chExportIPodColumns, t, p); }
void TFieldListManager::SetPrintColumnFields(TListType t, TDataFieldRefList* p) { SetChoice(chPrintColumns, t, p); }
void TFieldListManager::SetPrintSortFields(TListType t, TDataFieldRefList* p) { SetChoice(chPrintSort, t, p); }
void TFieldListManager::SetFindDuplicatesColumnFields(TListType t, TDataFieldRefList* p) { SetChoice(chDuplicatesColumns, t, p); }
void TFieldListManager::SetReassignIndexSortFields(TListType, TDataFieldRefList*) {}

void TFieldListManager::SetMCESortFields(TListType listType, TDataFieldRefList* preset)
{
    if (listType == kListTypeMain)
        SetChoice(chMCESort, listType, preset);
}

void TFieldListManager::SetActiveSortFields(TListType listType, TDataFieldRefList* preset)
{
    SetChoice(chSort, listType, preset);
    // Choosing a preset ends a header-click sort.
    const int position = Position(listType);
    if (preset && position >= 0)
        mQuickSortFields[static_cast<std::size_t>(position)].reset();
}

void TFieldListManager::SetActiveGroupFields(TListType listType, TDataFieldRefList* preset)
{
    if (mQuickGroupFields)
        SetQuickGroupFieldList(preset, listType);
    else
        SetChoice(chGroup, listType, preset);
}

// --- Quick lists ---

TSortFieldRefList* TFieldListManager::GetQuickSortFields(TListType listType, bool create)
{
    const int position = Position(listType);
    if (position < 0)
        return nullptr;
    auto& quick = mQuickSortFields[static_cast<std::size_t>(position)];
    if (!quick && create)
        quick = std::make_unique<TSortFieldRefList>(nullptr, nullptr, listType);
    return quick.get();
}

TGroupFieldRefList* TFieldListManager::SetQuickGroupFieldList(TDataFieldRefList* preset, TListType listType)
{
    if (!mQuickGroupFields)
        mQuickGroupFields = std::make_unique<TGroupFieldRefList>(nullptr, nullptr, listType);
    else
        mQuickGroupFields->ClearAndFree();
    if (preset)
        mQuickGroupFields->AddCopiesOf(*preset);
    return mQuickGroupFields.get();
}

void TFieldListManager::ClearQuickGroupFieldList()
{
    mQuickGroupFields.reset();
}

void TFieldListManager::RemoveField(TListType listType, const TDataField* field)
{
    if (!field)
        return;
    for (TFieldListList* presets :
         {GetColumnFieldListList(listType), GetSortFieldListList(listType), GetGroupFieldListList(listType)})
        for (int i = 0; presets && i < presets->Count(); ++i)
            presets->getFieldList(i)->RemoveByField(field);
    if (TSortFieldRefList* quick = GetQuickSortFields(listType, false); quick && quick->FindDataFieldRefByByField(field))
        quick->ClearAndFree();
    if (mQuickGroupFields && mQuickGroupFields->FindDataFieldRefByByField(field))
        ClearQuickGroupFieldList();
}

// --- Menu ---

void TFieldListManager::InitFieldSetMenu(TFieldSetMenu* menu, TListType listType, int use,
                                         const std::function<void(int tag)>& menuItemClick,
                                         const std::function<void()>& manageItemClick,
                                         int selectedImageIndex) const
{
    if (!menu)
        return;
    menu->items.clear();
    TFieldListList* presets = GetFieldListList(listType, use);
    if (!presets)
        return;
    TFieldSetMenuItem manage;
    manage.caption = LangText(QStringLiteral("strManagePresets"), QStringLiteral("Manage Presets..."));
    manage.tag = -3;
    manage.onClick = manageItemClick;
    menu->items.push_back(std::move(manage));
    const TDataFieldRefList* active = GetActiveFieldList(listType, use);
    for (int i = 0; i < presets->Count(); ++i) {
        TDataFieldRefList* preset = presets->getFieldList(i);
        TFieldSetMenuItem item;
        // Menus read a single "&" as an accelerator: doubled, the name shows unchanged.
        item.caption = QString(preset->name()).replace(QLatin1Char('&'), QStringLiteral("&&"));
        item.tag = i;
        item.groupIndex = 3;
        item.imageIndex = preset == active ? selectedImageIndex : -1;
        item.beginGroup = i == 0;
        item.onClick = [menuItemClick, i] {
            if (menuItemClick)
                menuItemClick(i);
        };
        menu->items.push_back(std::move(item));
    }
}

// --- Files ---

std::unique_ptr<TDataFieldRefList> TFieldListManager::DefaultPreset(TListType listType, int use) const
{
    std::unique_ptr<TDataFieldRefList> preset = NewFieldList(listType, use);
    preset->SetName(NoNamePresetName());
    preset->ResetToDefault();
    return preset;
}

void TFieldListManager::Load()
{
    LoadFromFolder(Prefs ? Prefs->UserFilesFolder() : QString());
}

void TFieldListManager::Save()
{
    SaveToFolder(Prefs ? Prefs->UserFilesFolder() : QString());
}

void TFieldListManager::LoadFromFolder(const QString& folder)
{
    if (!mInitialized)
        return;
    for (int position = 0; position < static_cast<int>(mListTypeArray.size()); ++position)
        LoadListType(folder, position);

    ReadFile(folder + QStringLiteral("reassign.xml"), QStringLiteral("sortfields"), *mReassignFields, kListTypeMain);
    if (mReassignFields->Count() == 0) {
        auto preset = NewFieldList(kListTypeMain, ftReassignIndexSort);
        preset->SetName(QStringLiteral("reassignindexfields"));
        preset->ResetToDefault();
        mReassignFields->AddFieldRefList(std::move(preset));
    }
    ReadFile(folder + QStringLiteral("prefill.xml"), QStringLiteral("prefillfields"), *mPrefillFields, kListTypeMain);
    if (mPrefillFields->Count() == 0) {
        auto preset = NewFieldList(kListTypeMain, ftPrefill);
        preset->ResetToDefault();
        mPrefillFields->AddFieldRefList(std::move(preset));
    }
}

void TFieldListManager::LoadListType(const QString& folder, int position)
{
    const TListType listType = mListTypeArray[static_cast<std::size_t>(position)];
    const QString prefix = folder + FilePrefix(listType);
    static constexpr int kColumnChoices[] = {chColumns, chExportXSLColumns, chExportTextColumns,
                                             chPrintColumns, chExportIPodColumns, chDuplicatesColumns};
    static constexpr int kSortChoices[] = {chExportXSLSort, chExportTextSort, chPrintSort};

    for (int choice : kColumnChoices)
        SetChoice(choice, listType, nullptr);
    TFieldListList& columns = *mColumns[static_cast<std::size_t>(position)];
    ReadFile(prefix + QStringLiteral("columns.xml"), QStringLiteral("columnfields"), columns, listType);
    if (columns.Count() == 0) {
        TDataFieldRefList* preset = columns.AddFieldRefList(DefaultPreset(listType, ftColumns));
        for (int choice : kColumnChoices)
            SetChoice(choice, listType, preset);
    }
    for (int choice : kColumnChoices)
        if (!Choice(choice, listType))
            SetChoice(choice, listType, columns.getFieldList(0));

    TFieldListList& sorts = *mSortFields[static_cast<std::size_t>(position)];
    ReadFile(prefix + QStringLiteral("sort.xml"), QStringLiteral("sortfields"), sorts, listType);
    if (sorts.Count() == 0) {
        TDataFieldRefList* preset = sorts.AddFieldRefList(DefaultPreset(listType, ftSort));
        SetChoice(chSort, listType, preset);
        for (int choice : kSortChoices)
            SetChoice(choice, listType, preset);
        if (listType == kListTypeMain)
            SetChoice(chMCESort, listType, preset);
    }
    if (!Choice(chSort, listType))
        SetChoice(chSort, listType, sorts.getFieldList(0));
    if (mQuickSortFields[static_cast<std::size_t>(position)])
        SetChoice(chSort, listType, nullptr);
    for (int choice : kSortChoices)
        if (!Choice(choice, listType))
            SetChoice(choice, listType, sorts.getFieldList(0));

    TFieldListList& groups = *mGroupFields[static_cast<std::size_t>(position)];
    ReadFile(prefix + QStringLiteral("group.xml"), QStringLiteral("groupfields"), groups, listType);
    if (groups.Count() == 0) {
        std::unique_ptr<TDataFieldRefList> preset = NewFieldList(listType, ftGroup);
        preset->ResetToDefault();
        preset->SetName(QString());
        if (preset->Count() > 0)
            SetChoice(chGroup, listType, groups.AddFieldRefList(std::move(preset)));
    }
    for (int i = 0; i < groups.Count(); ++i)
        if (auto* group = dynamic_cast<TGroupFieldRefList*>(groups.getFieldList(i)); group && group->name().isEmpty())
            group->GenerateName();
}

void TFieldListManager::ReadFile(const QString& fileName, const QString& elementName, TFieldListList& presets,
                                 TListType listType)
{
    QString text;
    if (!ReadXmlTextFile(fileName, text) || text.isEmpty())
        return;
    TXmlDocument document;
    if (!document.LoadFromString(text)) {
        // A damaged file is kept aside for the user, and the list keeps what
        // it holds (the defaults when it is empty).
        const QString kept = KeepDamagedFile(fileName);
        LogMessage(QStringLiteral("Preset file %1 %2; the defaults apply; the file is kept as %3")
                       .arg(fileName, XmlFileProblem(document), kept),
                   false, kLogError, CurrentLogLevel());
        return;
    }
    // The presets are freed: no choice may keep referring to them.
    for (int i = 0; i < presets.Count(); ++i)
        ReplaceChoices(presets.getFieldList(i), nullptr);
    presets.Clear();

    const int position = Position(listType);
    // The quick sort in force is the file's: one it does not hold ends.
    if (position >= 0 && elementName == QLatin1String("sortfields") && &presets != mReassignFields.get())
        mQuickSortFields[static_cast<std::size_t>(position)].reset();
    const TXmlElement root = document.DocumentElement();
    for (const TXmlElement& element : root.ElementsByTagName(elementName)) {
        std::unique_ptr<TDataFieldRefList> preset;
        if (elementName == QLatin1String("columnfields"))
            preset = NewFieldList(listType, ftColumns);
        else if (elementName == QLatin1String("groupfields"))
            preset = NewFieldList(listType, ftGroup);
        else if (elementName == QLatin1String("prefillfields"))
            preset = NewFieldList(listType, ftPrefill);
        else
            preset = NewFieldList(listType, ftSort);
        preset->SetName(element.FirstChildElement(QStringLiteral("name")).Text().trimmed());
        preset->LoadDataFieldRefListFromXMLNode(element);
        if (preset->Count() == 0)
            continue;
        if (AttributeTrue(element, QStringLiteral("quicksort"))) {
            if (position >= 0 && elementName == QLatin1String("sortfields") && &presets != mReassignFields.get())
                mQuickSortFields[static_cast<std::size_t>(position)].reset(
                    static_cast<TSortFieldRefList*>(preset.release()));
            continue;
        }
        TDataFieldRefList* added = presets.AddFieldRefList(std::move(preset));
        const bool columnsFile = elementName == QLatin1String("columnfields");
        const bool sortFile = elementName == QLatin1String("sortfields") && &presets != mReassignFields.get();
        if (AttributeTrue(element, QStringLiteral("activemain"))) {
            if (columnsFile)
                SetChoice(chColumns, listType, added);
            else if (sortFile)
                SetChoice(chSort, listType, added);
            else if (elementName == QLatin1String("groupfields"))
                SetChoice(chGroup, listType, added);
        }
        if (columnsFile || sortFile) {
            if (AttributeTrue(element, QStringLiteral("activeexportxsl")))
                SetChoice(columnsFile ? chExportXSLColumns : chExportXSLSort, listType, added);
            if (AttributeTrue(element, QStringLiteral("activeexporttext")))
                SetChoice(columnsFile ? chExportTextColumns : chExportTextSort, listType, added);
            if (AttributeTrue(element, QStringLiteral("activeprint")))
                SetChoice(columnsFile ? chPrintColumns : chPrintSort, listType, added);
        }
        if (columnsFile) {
            if (AttributeTrue(element, QStringLiteral("activeexportipod")))
                SetChoice(chExportIPodColumns, listType, added);
            if (AttributeTrue(element, QStringLiteral("activefindduplicates")))
                SetChoice(chDuplicatesColumns, listType, added);
        }
    }
}

void TFieldListManager::SaveToFolder(const QString& folder)
{
    if (!mInitialized)
        return;
    for (TListType listType : mListTypeArray) {
        const QString prefix = folder + FilePrefix(listType);
        WriteFile(prefix + QStringLiteral("columns.xml"), QStringLiteral("columnfieldslist"),
                  QStringLiteral("columnfields"), *GetColumnFieldListList(listType), listType,
                  {chColumns, chExportXSLColumns, chExportTextColumns, chPrintColumns, chExportIPodColumns,
                   chDuplicatesColumns});
        WriteFile(prefix + QStringLiteral("sort.xml"), QStringLiteral("sortfieldlists"), QStringLiteral("sortfields"),
                  *GetSortFieldListList(listType), listType, {chSort, chExportXSLSort, chExportTextSort, chPrintSort});
        WriteFile(prefix + QStringLiteral("group.xml"), QStringLiteral("groupfieldlists"),
                  QStringLiteral("groupfields"), *GetGroupFieldListList(listType), listType, {chGroup});
    }
    WriteFile(folder + QStringLiteral("reassign.xml"), QStringLiteral("sortfieldlists"), QStringLiteral("sortfields"),
              *mReassignFields, kListTypeMain, {});
    WriteFile(folder + QStringLiteral("prefill.xml"), QStringLiteral("prefillfieldlists"),
              QStringLiteral("prefillfields"), *mPrefillFields, kListTypeMain, {});
}

void TFieldListManager::WriteFile(const QString& fileName, const QString& rootName, const QString& elementName,
                                  const TFieldListList& presets, TListType listType,
                                  const std::vector<int>& choices) const
{
    if (presets.Count() == 0)
        return;
    // The attribute of each choice, in the order of the choices passed.
    auto attributeOf = [](int choice) -> QString {
        switch (choice) {
        case chColumns:
        case chSort:
        case chGroup: return QStringLiteral("activemain");
        case chExportXSLColumns:
        case chExportXSLSort: return QStringLiteral("activeexportxsl");
        case chExportTextColumns:
        case chExportTextSort: return QStringLiteral("activeexporttext");
        case chPrintColumns:
        case chPrintSort: return QStringLiteral("activeprint");
        case chExportIPodColumns: return QStringLiteral("activeexportipod");
        case chDuplicatesColumns: return QStringLiteral("activefindduplicates");
        default: return QString();
        }
    };
    TXmlDocument document;
    TXmlElement root = document.CreateDocumentElement(rootName);
    auto writePreset = [&](const TDataFieldRefList& preset) {
        TXmlElement element = root.AppendChild(elementName);
        for (int choice : choices)
            if (Choice(choice, listType) == &preset)
                element.SetAttribute(attributeOf(choice), QStringLiteral("true"));
        if (!preset.name().isEmpty())
            element.AppendChild(QStringLiteral("name")).AppendText(preset.name());
        preset.AddDataFieldRefListToXMLNode(element);
        return element;
    };
    for (int i = 0; i < presets.Count(); ++i)
        writePreset(*presets.getFieldList(i));
    const int position = Position(listType);
    if (elementName == QLatin1String("sortfields") && &presets != mReassignFields.get() && position >= 0)
        if (const auto& quick = mQuickSortFields[static_cast<std::size_t>(position)]) {
            TXmlElement element = root.AppendChild(elementName);
            element.SetAttribute(QStringLiteral("quicksort"), QStringLiteral("true"));
            quick->AddDataFieldRefListToXMLNode(element);
        }
    WriteXmlFileWithBOM(fileName, document);
}

void InstallPrefillSetSource(TRootItem& root)
{
    root.SetPrefillSetSource([]() -> TPrefillFieldRefList* {
        TFieldListManager* manager = FieldListManager();
        return manager ? dynamic_cast<TPrefillFieldRefList*>(manager->GetPreffilFields()) : nullptr;
    });
}
