#pragma once
// The field registry of one collection: every field with its fixed numeric
// id, the field and pick-list group names, the preset tables a product
// fills and the quick-search table. Field ids are stored in collection files,
// presets and filters, so every id here is a fixed number.
#include "model/cDataFields.h"

#include <QStringList>
#include <memory>
#include <vector>

class TRegistryIniFile;
class TLookupListInfoList;
class TUserDefinedField;

using TIntegerList = std::vector<int>;
using TIntegerListList = std::vector<TIntegerList>;
using TIntegerListListList = std::vector<TIntegerListList>;

struct TQuickSearchField {
    int FieldID = 0;
    int FieldOperator = 0;
    bool ListSuggestions = false;
    bool OneLineCard = false;
};
using TQuickSearchFieldList = std::vector<TQuickSearchField>;

// Ids of the base fields.
namespace MetaFieldID {
inline constexpr int dfID = 1;
inline constexpr int dfIndex = 2;
inline constexpr int dfLoaner = 203;
inline constexpr int dfLoanDate = 204;
inline constexpr int dfDueDate = 205;
inline constexpr int dfIsOverdue = 206;
inline constexpr int dfLoanTitle = 207;
inline constexpr int dfLoanNotes = 208;
inline constexpr int dfReturnDate = 209;
inline constexpr int dfLoanEmail = 214;
inline constexpr int dfLoanAddress = 215;
inline constexpr int dfDynGenericFirstLetter = 217;
inline constexpr int lfRefCount = 1000;
inline constexpr int lfDisplayName = 1001;
inline constexpr int lfSortName = 1005;
inline constexpr int lfURL = 1006;
inline constexpr int lfDeviceID = 1007;
inline constexpr int ufURLDescription = 1009;
inline constexpr int ufURLURL = 1010;
inline constexpr int ufURLURLType = 1011;
inline constexpr int lfLoanEmail = 1012;
inline constexpr int lfLoanAddress = 1013;
inline constexpr int lfItemImagePath = 1014;
inline constexpr int lfItemTemplateImagePath = 1015;
inline constexpr int lfImageURL = 1016;
inline constexpr int lfRole = 1017;
inline constexpr int lfSortField = 1018;
inline constexpr int lfSequence = 1019;
inline constexpr int lfAlmanexId = 1020;
} // namespace MetaFieldID

// The first id of user-defined fields, and the offset of a yes/no field's
// hidden pick-list companion.
inline constexpr int kFirstUserDefinedFieldID = 100000;
inline constexpr int kLastUserDefinedFieldID = 999999;
// The pick-list info of the loaners.
inline constexpr int kLoanerListInfoID = 1000;
inline constexpr int kYesNoCompanionOffset = 900000;

class TMetaInfo : public TDataObject {
public:
    // The owner is the collection root. Builds the base fields; a product's
    // registry builds its own after this constructor (InitLoanFields, then
    // its own fields and presets), as C++ runs the Init of the class under
    // construction.
    explicit TMetaInfo(TDataObject* owner);
    ~TMetaInfo() override;

    TDataFieldList& FieldList() const { return *mFieldList; }
    QStringList& FieldGroupList() { return mFieldGroupList; }
    QStringList& LookupListGroupList() { return mLookupListGroupList; }
    TIntegerListList& DefaultColumnFields() { return mDefaultColumnFields; }
    TIntegerListListList& GroupFieldPresets() { return mGroupFieldPresets; }
    TIntegerList& PrefillFieldPresets() { return mPrefillFieldPresets; }
    TIntegerList& PrefillFields() { return mPrefillFields; }
    TQuickSearchFieldList& QuickSearchFields() { return mQuickSearchFields; }
    int DefaultSortField() const { return mDefaultSortField; }
    void SetDefaultSortField(int value) { mDefaultSortField = value; }
    int DefaultSortDirection() const { return mDefaultSortDirection; }
    TDataList& UserFieldList() const { return *mUserFieldList; }
    // One info per pick list: which list serves which fields.
    TLookupListInfoList& LookupListInfoList() const { return *mLookupListInfoList; }

    QString mDefaultColumnFieldsName;
    QString mDefaultGroupFieldsName;
    int mDefaultSortDirection = 1;
    QString mDefaultSortFieldsName;
    QString mDefaultPrefillFieldsName;

    virtual void InitLoanFields();
    virtual void Init();
    virtual void Localize();
    void LocalizeLoanFields();
    virtual void GetCreditList(TDataRefList& list);
    // The default of the setting "MainGroupFields": pick-list ids separated
    // by single spaces. Every product answers its own.
    virtual QString DefaultMainGroupFields() = 0;
    virtual void AddOldUserDefinedFieldsToFieldList();
    virtual void RemoveOldUserDefinedFieldsFromFieldList();
    virtual int getUserDefinedLookupListGroupIdx();
    virtual int getUserDefinedFieldGroupListIdx();

    // Whether the pick list that serves the field is one of the main group's
    // (the setting "MainGroupFields" of section "fmLookupList").
    bool FieldIsMainGroupField(int fieldID);
    // The id of the pick-list info that serves the field; -1 when none. The
    // base registry knows its loaner list (id 1000, field 203) once the loan
    // fields are built; the pick-list infos answer for every list.
    virtual int getListInfoIDFromFieldID(int fieldID);
    // Takes every user-defined field out of the registry (when the collection
    // is emptied).
    virtual void ClearUserDefinedFields();

    // --- User-defined fields (their definitions live in UserFieldList) ---
    // The field object of a user-defined field, owned by the caller until it
    // joins the field list. An id of 100000..999999 is kept and the root's
    // counter moves past it; a smaller one is replaced by the counter's next
    // id; 1000000 and up (yes/no companions) is kept as it is.
    std::unique_ptr<TDataField> CreateDataField(const QString& name, const QString& typeString, int id,
                                                const TListTypeSet& listTypes);
    TUserDefinedField* GetUserFieldByID(int fieldID) const;
    // Label compared trimmed and case-sensitive, type string exactly, list
    // types as a set; only fields above 99999.
    TUserDefinedField* GetUserFieldByLabelAndType(const QString& label, const QString& typeString,
                                                  const TListTypeSet& listTypes) const;
    void SortUserFieldList();
    // A new definition (owned by the user field list) bound to its field,
    // with the next index.
    TUserDefinedField* AddUserField(const QString& label, const QString& typeString, int id, int lookupListID,
                                    const TListTypeSet& listTypes);
    TUserDefinedField* AddUserFieldFromXML(const TXmlElement& definition, bool overwrite);
    // The field an item's new value asks for: the field object with a fresh
    // id, its definition with the new count as index, and for a person field
    // its own pick list.
    TUserDefinedField* CreateUserFieldForValue(const QString& label, const QString& typeString,
                                               const TListTypeSet& listTypes);
    // The pick list a person or yes/no field gets when its definition binds.
    virtual void BindUserFieldPickList(TUserDefinedField& definition);
    // A new person pick list of the user-defined lookup group serving the field.
    TLookupListInfo* AddUserPersonPickList(TDataField& field);
    // Takes a user-defined field out of the field list; it is kept until the
    // registry goes, as presets and filters may still name it.
    void RetireUserField(int fieldID);

    // The three registry blocks of the collection file: the user's field
    // renames, the user-defined pick lists and the user-defined fields. A
    // missing block marker is a read error that names the block.
    virtual void SaveUserDefsToStream(TCryptWriter& writer);
    virtual void LoadUserDefsFromStream(TCryptReader& reader, int baseVersion, int appVersion);
    virtual void SaveUserDefinedLookupListsToStream(TCryptWriter& writer);
    virtual void LoadUserDefinedLookupListsFromStream(TCryptReader& reader, int baseVersion, int appVersion);
    virtual void SaveUserDefinedFieldsToStream(TCryptWriter& writer);
    virtual void LoadUserDefinedFieldsFromStream(TCryptReader& reader, int baseVersion, int appVersion);

    int AddIDField();
    void AddIDGroup();
    int getFieldGroupListIdx(const QString& groupName) const;

    TQuickSearchField getQuickSearchFieldByID(int fieldID);
    bool ListSuggestionsForQuickSearchField(int fieldID);
    int OperatorForQuickSearchField(int fieldID);
    bool IsOneLineCardQuickSearchField(int fieldID);

    void LoadFromRegistry(TRegistryIniFile& registry);
    void SaveToRegistry(TRegistryIniFile& registry);

    // The registry is never stored as one object: its parts go to the
    // collection file as blocks.
    void SaveToStream(TCryptWriter&) override {}
    void LoadFromStream(TCryptReader&, int, int) override {}
    void AddToXMLNode(TXmlElement&, int) override {}
    void LoadFromXMLNode(const TXmlElement&, bool) override {}
    void AddToXMLFile(QIODevice&, TXMLType, bool) override {}
    void AddDetailsToTree(TTreeList&, TTreeNode*) override {}

protected:
    template <typename TField, typename... TArgs> TField* AddField(TArgs&&... args)
    {
        auto field = std::make_unique<TField>(mFieldList.get(), std::forward<TArgs>(args)...);
        TField* raw = field.get();
        mFieldList->AddDataField(std::move(field));
        return raw;
    }
    void SetFieldName(int fieldID, const QString& key, const QString& english);
    // A user-defined date field joins the fields of the year pick list.
    void AddFieldToYearPickList(int fieldID);

    std::unique_ptr<TDataFieldList> mFieldList;
    std::unique_ptr<TLookupListInfoList> mLookupListInfoList;
    QStringList mFieldGroupList;
    QStringList mLookupListGroupList;
    TIntegerListList mDefaultColumnFields;
    TIntegerListListList mGroupFieldPresets;
    int mDefaultSortField = 0;
    TIntegerList mPrefillFieldPresets;
    TIntegerList mPrefillFields;
    TQuickSearchFieldList mQuickSearchFields;
    std::unique_ptr<TDataList> mUserFieldList;
    // User-defined fields taken out of the field list; kept until the
    // registry goes, as column, sort and filter entries may still name them.
    std::vector<std::unique_ptr<TDataItem>> mRetiredFields;
};

// Texts of the registry's language keys (English fallbacks where the
// program carries them).
QString MetaGroupMainText();
QString MetaGroupUserDefinedText();
QString MetaGroupLoanText();
QString MetaGroupPersonalText();
