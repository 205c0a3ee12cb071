/*
 * Builds and renames a collection's built-in fields, keeps the groups and pick-list infos they
 * belong to, and answers queries about them by field id. The constructor runs Init, which fills
 * mFieldList and the group names; InitLoanFields then adds the loan fields, their groups and the
 * loaner pick list. Fields and infos refer to groups by position, so Localize and
 * LocalizeLoanFields rebuild the name lists in the order in which the two Init steps built them.
 * Group lookups go the other way and search by text. User-defined fields share the same lists and
 * are told apart by ids from 100000 up.
 */
#include "model/cMetaInfo.h"

#include "model/cLookupRefLists.h"
#include "model/cPersonLookups.h"
#include "model/cRootItem.h"
#include "platform/registry/Registry.h"
#include "services/cVellorPrefs.h"

using namespace MetaFieldID;

namespace {

// One default name: the field it belongs to, the language key and the English text handed to
// LangText along with it. The same rows serve the first build and a later change of language, so a
// name has to be changed in one place.
struct TNameKey {
    int fieldID;
    const char* key;
    const char* english;
};

// The base fields whose default names are language texts.
constexpr TNameKey kBaseNames[] = {
    {dfIndex, "IDS_54", "Index"},
    {lfRefCount, "IDS_55", "Used"},
    {lfDisplayName, "IDS_56", "Display Name"},
    {lfSortName, "IDS_60", "Sort Name"},
    {lfURL, "IDS_61", "URL"},
    {lfImageURL, "strImageURL", "Image URL"},
    {lfDeviceID, "strDeviceID", "Device ID"},
    {lfLoanEmail, "strLoanEmail", "E-mail"},
    {lfLoanAddress, "strLoanAddress", "Address"},
    {lfRole, "strRole", "Role"},
    {lfItemImagePath, "strItemImagePath", "Image Path"},
    {lfItemTemplateImagePath, "strItemTemplateImagePath", "Template Image Path"},
};

// The two image path rows also stand in kBaseNames with the same keys and texts, so
// LocalizeLoanFields sets those two names a second time to the same result.
constexpr TNameKey kLoanNames[] = {
    {dfLoaner, "strkShr_MetaInfo_Loaner", "Loaned To"},
    {dfLoanDate, "strkShr_MetaInfo_LoanDate", "Loan Date"},
    {dfDueDate, "strkShr_MetaInfo_DueDate", "Due Date"},
    {dfIsOverdue, "strkShr_MetaInfo_IsOverdue", "Overdue"},
    {dfReturnDate, "strkShr_MetaInfo_ReturnDate", "Return Date"},
    {dfLoanNotes, "strkShr_MetaInfo_LoanNotes", "Loan Notes"},
    {dfLoanTitle, "strkShr_MetaInfo_LoanTitle", "Loan Title"},
    {dfLoanEmail, "strkShr_MetaInfo_LoanEmail", "Loaned To E-mail"},
    {dfLoanAddress, "strkShr_MetaInfo_LoanAddress", "Loaned To Address"},
    {lfItemImagePath, "strItemImagePath", "Image Path"},
    {lfItemTemplateImagePath, "strItemTemplateImagePath", "Template Image Path"},
};

// The text is fetched at the moment of the call and not cached, which lets the Localize methods
// use the same rows again.
QString Text(const TNameKey& name)
{
    return LangText(QString::fromLatin1(name.key), QString::fromLatin1(name.english));
}

// A linear search in which the first row with the id wins. An id without a row gives a null
// QString and no error, so a field built through BaseName or LoanName needs a row in the matching
// table or it starts with an empty default name.
QString TextOf(const TNameKey* begin, const TNameKey* end, int fieldID)
{
    for (const TNameKey* n = begin; n != end; ++n)
        if (n->fieldID == fieldID)
            return Text(*n);
    return QString();
}

QString BaseName(int fieldID)
{
    return TextOf(std::begin(kBaseNames), std::end(kBaseNames), fieldID);
}

QString LoanName(int fieldID)
{
    return TextOf(std::begin(kLoanNames), std::end(kLoanNames), fieldID);
}

// Gives -1 when the name is absent, and the later position when a name occurs twice. The cast is
// there because lastIndexOf returns qsizetype in Qt 6.
int LastIndexOf(const QStringList& list, const QString& name)
{
    return static_cast<int>(list.lastIndexOf(name));
}

} // namespace

QString MetaGroupMainText()
{
    return LangText(QStringLiteral("strkShr_MetaInfoGroup_Main"), QStringLiteral("Main"));
}

QString MetaGroupUserDefinedText()
{
    return LangText(QStringLiteral("strMetaInfoGroupUserDefined"), QStringLiteral("User Defined"));
}

QString MetaGroupLoanText()
{
    return LangText(QStringLiteral("strkShr_MetaInfoGroup_Loan"), QStringLiteral("Loan"));
}

QString MetaGroupPersonalText()
{
    return LangText(QStringLiteral("strkShr_MetaInfoGroup_Personal"), QStringLiteral("Personal"));
}

// The three lists are created before the body runs, as Init adds fields through mFieldList at
// once. The field list and the info list get the collection root as owner, while the user field
// list gets this registry.
TMetaInfo::TMetaInfo(TDataObject* owner)
    : TDataObject(owner, owner),
      mFieldList(std::make_unique<TDataFieldList>(owner, owner)),
      mLookupListInfoList(std::make_unique<TLookupListInfoList>(owner, owner)),
      mUserFieldList(std::make_unique<TDataList>(this, this))
{
    TMetaInfo::Init();
}

// Defined here and not in the header because unique_ptr needs the complete type to delete its
// object, and the header only forward-declares TLookupListInfoList.
TMetaInfo::~TMetaInfo() = default;

void TMetaInfo::Init()
{
    // The order of these two appends fixes the positions: Main becomes 0, which the constant below
    // relies on, and User Defined becomes 1. Fields that belong to no group get -1.
    mFieldGroupList.append(MetaGroupMainText());
    mFieldGroupList.append(MetaGroupUserDefinedText());
    const int main = 0;
    const int none = -1;
    const TListTypeSet lookup{kListTypeLookup};
    const TListTypeSet mainItems{kListTypeMain};
    const TListTypeSet noLists;

    AddField<TIntegerDataField>(dfIndex, QStringLiteral("dfIndex"), BaseName(dfIndex), false, 50, 1, main, mainItems, true);
    AddField<TIntegerDataField>(lfRefCount, QStringLiteral("lfRefCount"), BaseName(lfRefCount), false, 20, 1, none, lookup, false);
    AddField<TStringDataField>(lfDisplayName, QStringLiteral("lfDisplayName"), BaseName(lfDisplayName), false, 150, 1, none, lookup, -1, true);
    // This is the one text field here that names a second field, lfSortField, in the place where
    // the others pass -1. That companion is registered on the next line with no list types.
    AddField<TStringDataField>(lfSortName, QStringLiteral("lfSortName"), BaseName(lfSortName), false, 150, 1, none, lookup, lfSortField, true);
    AddField<TStringDataField>(lfSortField, QStringLiteral("lfSortField"), QStringLiteral("lfSortField"), false, 100, 1, none, noLists, -1, false);
    AddField<TStringDataField>(lfURL, QStringLiteral("lfURL"), BaseName(lfURL), false, 100, 1, none, lookup, -1, true);
    AddField<TStringDataField>(lfImageURL, QStringLiteral("lfImageURL"), BaseName(lfImageURL), false, 100, 1, none, lookup, -1, true);
    AddField<TStringDataField>(lfDeviceID, QStringLiteral("lfDeviceID"), BaseName(lfDeviceID), false, 100, 1, none, lookup, -1, false);
    AddField<TStringDataField>(lfRole, QStringLiteral("lfRole"), BaseName(lfRole), false, 100, 1, none, lookup, -1, true);
    AddField<TStringDataField>(lfSequence, QStringLiteral("lfSequence"), QStringLiteral("sequence"), false, 100, 1, none, lookup, -1, true);
    AddField<TIntegerDataField>(lfAlmanexId, QStringLiteral("lfAlmanexId"), QStringLiteral("almanex id"), false, 20, 1, none, lookup, false);
    AddField<TStringDataField>(ufURLDescription, QStringLiteral("ufURLDescription"), QStringLiteral("Description"), false, 150, 1, none, noLists, -1, false);
    AddField<TStringDataField>(ufURLURL, QStringLiteral("ufURLURL"), QStringLiteral("URL"), false, 150, 1, none, noLists, -1, false);
    AddField<TStringDataField>(ufURLURLType, QStringLiteral("ufURLURLType"), QStringLiteral("Type"), false, 150, 1, none, noLists, -1, false);
    AddField<TStringDataField>(lfLoanEmail, QStringLiteral("lfLoanEmail"), BaseName(lfLoanEmail), false, 100, 1, none, lookup, -1, true);
    AddField<TStringDataField>(lfLoanAddress, QStringLiteral("lfLoanAddress"), BaseName(lfLoanAddress), false, 100, 1, none, lookup, -1, true);
    AddField<TStringDataField>(lfItemImagePath, QStringLiteral("lfItemImagePath"), BaseName(lfItemImagePath), false, 150, 1, none, noLists, -1, false);
    AddField<TStringDataField>(lfItemTemplateImagePath, QStringLiteral("lfItemTemplateImagePath"), BaseName(lfItemTemplateImagePath), false, 150, 1, none, noLists, -1, false);
    // AddField hands the object to the field list and returns a plain pointer, so the dynamic flag
    // can still be set after the list has taken ownership.
    auto* firstLetter = AddField<TLookupDataField>(dfDynGenericFirstLetter, QStringLiteral("dfDynGenericFirstLetter"), QStringLiteral("First letter"), false, 100, 1, none, noLists, -1, ftSingle, 1, false);
    firstLetter->SetIsDynamic(true);

    // Pick lists start with the Main group alone. User Defined follows in InitLoanFields, and
    // until then getUserDefinedLookupListGroupIdx answers -1.
    mLookupListGroupList.append(MetaGroupMainText());
}

// Has to run after Init, since its groups go behind those already there. Straight after Init the
// field groups become Main 0, User Defined 1, Loan 2, and the pick-list groups Main 0, Personal 1,
// User Defined 2.
void TMetaInfo::InitLoanFields()
{
    mFieldGroupList.append(MetaGroupLoanText());
    // Taken from the size after the append, so the position is right even if further groups were
    // added before this call.
    const int loan = static_cast<int>(mFieldGroupList.size()) - 1;
    const TListTypeSet mainItems{kListTypeMain};
    const TListTypeSet noLists;

    AddField<TLoanerLookupDataField>(dfLoaner, QStringLiteral("dfLoaner"), LoanName(dfLoaner), true, 150, 1, loan, mainItems, -1, ftSingle, 1, false);
    AddField<TDateDataField>(dfLoanDate, QStringLiteral("dfLoanDate"), LoanName(dfLoanDate), true, 100, 1, loan, mainItems, false);
    AddField<TDateDataField>(dfDueDate, QStringLiteral("dfDueDate"), LoanName(dfDueDate), true, 100, 1, loan, mainItems, false);
    AddField<TBooleanDataField>(dfIsOverdue, QStringLiteral("dfIsOverdue"), LoanName(dfIsOverdue), false, 50, 1, loan, mainItems, -1, false);
    // The return date is the one loan field registered without a list type; the others belong to
    // the main items.
    AddField<TDateDataField>(dfReturnDate, QStringLiteral("dfReturnDate"), LoanName(dfReturnDate), true, 100, 1, loan, noLists, false);
    AddField<TStringDataField>(dfLoanNotes, QStringLiteral("dfLoanNotes"), LoanName(dfLoanNotes), false, 100, 1, loan, mainItems, -1, false);
    AddField<TStringDataField>(dfLoanEmail, QStringLiteral("dfLoanEmail"), LoanName(dfLoanEmail), false, 100, 1, loan, mainItems, -1, false);
    AddField<TStringDataField>(dfLoanAddress, QStringLiteral("dfLoanAddress"), LoanName(dfLoanAddress), false, 100, 1, loan, mainItems, -1, false);
    AddField<TStringDataField>(dfLoanTitle, QStringLiteral("dfLoanTitle"), LoanName(dfLoanTitle), true, 100, 1, loan, mainItems, -1, false);

    mLookupListGroupList.append(MetaGroupPersonalText());
    const int personal = static_cast<int>(mLookupListGroupList.size()) - 1;
    // An owner that is not a TRootItem still gets the loaner info, but with a null list.
    auto* root = dynamic_cast<TRootItem*>(mOwner);
    mLookupListInfoList->AddListInfo(std::make_unique<TLookupListInfo>(
        mOwner, kLoanerListInfoID, LoanName(dfLoaner), root ? root->LoanerList() : nullptr, dfLoaner, personal, -1));
    mLookupListGroupList.append(MetaGroupUserDefinedText());
}

void TMetaInfo::SetFieldName(int fieldID, const QString& key, const QString& english)
{
    // An id that is not in the field list is skipped, so a name table may list fields this
    // registry has not built.
    if (TDataField* field = mFieldList->getField(fieldID))
        field->SetDefaultName(LangText(key, english));
}

void TMetaInfo::Localize()
{
    for (const TNameKey& name : kBaseNames)
        SetFieldName(name.fieldID, QString::fromLatin1(name.key), QString::fromLatin1(name.english));
    // Clearing also drops groups added after Init, such as Loan and Internal. Fields hold
    // positions and not names, so whoever localizes must append those groups again in their first
    // order; otherwise the positions point at the wrong name or past the end.
    mFieldGroupList.clear();
    mFieldGroupList.append(MetaGroupMainText());
    mFieldGroupList.append(MetaGroupUserDefinedText());
    mLookupListGroupList.clear();
    mLookupListGroupList.append(MetaGroupMainText());
}

// Expects Localize to have reset both group lists just before. Called on its own it would append
// Loan, Personal and User Defined a second time.
void TMetaInfo::LocalizeLoanFields()
{
    for (const TNameKey& name : kLoanNames)
        SetFieldName(name.fieldID, QString::fromLatin1(name.key), QString::fromLatin1(name.english));
    mFieldGroupList.append(MetaGroupLoanText());
    mLookupListGroupList.append(MetaGroupPersonalText());
    if (TLookupListInfo* loaners = mLookupListInfoList->getListInfoFromFieldID(dfLoaner))
        loaners->SetDefaultName(LoanName(dfLoaner));
    mLookupListGroupList.append(MetaGroupUserDefinedText());
}

int TMetaInfo::AddIDField()
{
    // The group goes in first so that its position can be read from the size: 2 straight after
    // Init, 3 when the loan fields were built before. That position is also the return value, for
    // further fields of the group.
    AddIDGroup();
    const int group = static_cast<int>(mFieldGroupList.size()) - 1;
    AddField<TIntegerDataField>(dfID, QStringLiteral("dfID"), LangText(QStringLiteral("IDS_53"), QStringLiteral("ID")), false, 50, 1, group, TListTypeSet{kListTypeMain}, false);
    return group;
}

// Adds just the name, so it can be called again after Localize has cleared the groups without
// registering a second dfID field.
void TMetaInfo::AddIDGroup()
{
    mFieldGroupList.append(LangText(QStringLiteral("IDS_52"), QStringLiteral("Internal")));
}

// Selects by runtime type, so classes derived from TCreditDataField count too. The caller's list
// is not emptied first.
void TMetaInfo::GetCreditList(TDataRefList& list)
{
    for (TDataItem* item : *mFieldList)
        if (dynamic_cast<TCreditDataField*>(item))
            list.Add(item);
}

bool TMetaInfo::FieldIsMainGroupField(int fieldID)
{
    // The setting holds pick-list ids, not field ids, so the field is translated first. For
    // dfLoaner, field 203 becomes list 1000, and a setting of "12 1000" gives true.
    const int listID = getListInfoIDFromFieldID(fieldID);
    // Without this exit a piece "-1" in the setting would match a field that has no pick list.
    if (listID < 0)
        return false;
    const QString setting = Prefs ? Prefs->Ini().ReadString(QStringLiteral("fmLookupList"),
                                                            QStringLiteral("MainGroupFields"), DefaultMainGroupFields())
                                  : DefaultMainGroupFields();
    // A piece that is not a number counts as 0.
    for (const QString& piece : setting.split(QLatin1Char(' ')))
        if (piece.toInt() == listID)
            return true;
    return false;
}

int TMetaInfo::getListInfoIDFromFieldID(int fieldID)
{
    const TLookupListInfo* info = mLookupListInfoList->getListInfoFromFieldID(fieldID);
    return info ? info->RawID() : -1;
}

// Every id from 100000 up is taken, with no upper bound, so the companions of yes/no fields at
// 1000000 and above go as well.
void TMetaInfo::ClearUserDefinedFields()
{
    // The pick lists of user-defined fields go with their infos; built-in
    // pick lists serve only built-in fields again.
    mLookupListInfoList->ExtractIf(
        [](TDataItem* info) { return info && info->RawID() >= kFirstUserDefinedFieldID; });
    for (int i = 0; i < mLookupListInfoList->Count(); ++i) {
        TLookupListInfo* info = mLookupListInfoList->getItem(i);
        // A copy, because RemoveField changes the info's own list while the loop runs.
        const std::vector<int> fields = info ? info->Fields() : std::vector<int>();
        for (int fieldID : fields)
            if (fieldID >= kFirstUserDefinedFieldID)
                info->RemoveField(fieldID);
    }
    // The fields are moved to mRetiredFields and not destroyed, so the definitions freed in the
    // last step do not outlive the field objects they refer to.
    for (auto& field : mFieldList->ExtractIf(
             [](TDataItem* item) { return item && item->RawID() >= kFirstUserDefinedFieldID; }))
        mRetiredFields.push_back(std::move(field));
    mUserFieldList->ClearAndFree();
}

void TMetaInfo::AddOldUserDefinedFieldsToFieldList() {}

void TMetaInfo::RemoveOldUserDefinedFieldsFromFieldList() {}

int TMetaInfo::getFieldGroupListIdx(const QString& groupName) const
{
    return LastIndexOf(mFieldGroupList, groupName);
}

// Searches for the text as LangText gives it now. If the group list still holds names from another
// language the answer is -1, so Localize has to come first.
int TMetaInfo::getUserDefinedFieldGroupListIdx()
{
    return getFieldGroupListIdx(MetaGroupUserDefinedText());
}

int TMetaInfo::getUserDefinedLookupListGroupIdx()
{
    return LastIndexOf(mLookupListGroupList, MetaGroupUserDefinedText());
}

TQuickSearchField TMetaInfo::getQuickSearchFieldByID(int fieldID)
{
    // The table of the open collection, where there is one.
    TRootItem* current = CurrentRoot();
    TMetaInfo* registry = current && current->MetaInfo() ? current->MetaInfo() : this;
    TQuickSearchField result;
    result.FieldID = fieldID;
    // The loop runs to the end, so the last of several rows for one id wins. Without a row the
    // result keeps the asked id, operator 0 and both flags false.
    for (const TQuickSearchField& row : registry->mQuickSearchFields)
        if (row.FieldID == fieldID)
            result = row;
    return result;
}

bool TMetaInfo::ListSuggestionsForQuickSearchField(int fieldID)
{
    if (fieldID < kFirstUserDefinedFieldID)
        return getQuickSearchFieldByID(fieldID).ListSuggestions;
    // A user-defined field's data field sits in the field list.
    return dynamic_cast<TLookupDataField*>(mFieldList->getField(fieldID)) != nullptr;
}

int TMetaInfo::OperatorForQuickSearchField(int fieldID)
{
    // Ids above 99999 are the user-defined ones and have no row to consult: 100000 gives 2, while
    // 99999 goes to the table.
    return fieldID > 99999 ? 2 : getQuickSearchFieldByID(fieldID).FieldOperator;
}

bool TMetaInfo::IsOneLineCardQuickSearchField(int fieldID)
{
    return fieldID > 99999 ? true : getQuickSearchFieldByID(fieldID).OneLineCard;
}

void TMetaInfo::LoadFromRegistry(TRegistryIniFile& registry)
{
    // Covers what is in the field list at this moment, user-defined fields included; retired
    // fields are no longer reached. SaveToRegistry walks the same list.
    for (TDataItem* item : *mFieldList)
        static_cast<TDataField*>(item)->LoadFromRegistry(registry);
}

void TMetaInfo::SaveToRegistry(TRegistryIniFile& registry)
{
    for (TDataItem* item : *mFieldList)
        static_cast<TDataField*>(item)->SaveToRegistry(registry);
}
