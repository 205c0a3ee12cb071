#pragma once
// The typed field classes: one object per field of a collection, with its
// fixed numeric id, identifier, names and presentation defaults, and the way
// values of the field compare and appear in generated stylesheets. Values
// themselves are read through the items; a field holds none.
#include "model/FlatIdMap.h"
#include "model/cData.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <unordered_map>
#include <vector>

class TRegistryIniFile;
class TColumnFieldRefList;
class TLookupList;

// How a field conversion treats the two values: copy and move fill an empty
// destination, the override modes replace it, the move modes then clear the
// source, swap exchanges the two.
enum TConvertType : std::uint8_t { cnCopy = 0, cnMove = 1, cnMoveOverride = 2, cnCopyOverride = 3, cnSwap = 4 };

// One column of a pick list: a field id and its width.
struct TPickListColumn {
    int fieldID;
    int width;
};

class TDataField : public TDataItem {
public:
    TDataField(TDataObject* owner, int id, const QString& idString, const QString& defaultName, bool inherit,
               int defaultColumnWidth, int defaultSortOrder, int group, const TListTypeSet& listTypes,
               bool editable);

    bool AllowConversionSource() const { return mAllowConversionSource; }
    void SetAllowConversionSource(bool value) { mAllowConversionSource = value; }
    bool AllowConversionDestination() const { return mAllowConversionDestination; }
    void SetAllowConversionDestination(bool value) { mAllowConversionDestination = value; }
    const QString& DefaultName() const { return mDefaultName; }
    void SetDefaultName(const QString& value) { mDefaultName = value; }
    const QString& IDStringValue() const { return mIDString; }
    const QString& UserName() const { return mUserName; }
    bool Inherit() const { return mInherit; }
    void SetInherit(bool value) { mInherit = value; }
    int DefaultColumnWidth() const { return mDefaultColumnWidth; }
    int DefaultSortOrder() const { return mDefaultSortOrder; }
    const TListTypeSet& ListTypes() const { return mListTypes; }
    void SetListTypes(const TListTypeSet& value) { mListTypes = value; }
    int Group() const { return mGroup; }
    void SetGroup(int value) { mGroup = value; }
    bool IsDynamic() const { return mIsDynamic; }
    void SetIsDynamic(bool value) { mIsDynamic = value; }
    bool Editable() const { return mEditable; }
    int EmptyIntValue() const { return mEmptyIntVal; }
    void SetEmptyIntValue(int value) { mEmptyIntVal = value; }
    bool IsAllField() const { return mIsAllField; }

    // The label: the user's name when set, else the default name.
    QString Label_() const;
    QString PlainName() const { return Label_(); }
    // The label without any "&"; setting it to the default name clears the rename.
    QString name() const;
    void SetName(const QString& value);
    QString CaptionName() const;
    QString ColumnName() const;

    QString GetIDString() override { return mIDString; }

    // The field's kind, asked for every item of a walk: a virtual call costs
    // less than a failing dynamic_cast, which compares type names.
    virtual bool IsLookupKind() const { return false; }
    virtual bool IsCreditKind() const { return false; }
    virtual bool IsDateKind() const { return false; }

    // Negative, 0 or positive; a strict weak order over items. Never raises:
    // a field class without a rule of its own compares the values' texts.
    virtual int Compare(TDataItem* item1, TDataItem* item2);
    virtual QString CreateXSLHeader(TListType listType, const QString& templateType);
    virtual QString CreateXSLBody(TListType listType, const QString& templateType);
    virtual bool AllowExport();
    void AddToXMLNode(TXmlElement& element, int level) override;

    // The user's rename: the value named by the default name in the section
    // "FieldNames" of the settings' registry root.
    void LoadFromRegistry(TRegistryIniFile& registry);
    void SaveToRegistry(TRegistryIniFile& registry) const;

    // Field conversion: moves, copies or swaps this field's value of the
    // item into the destination field, each field class for its own kind
    // of value. A move clears the source only where the destination was
    // written, so no value is lost. Raises EData where a class has no rule.
    virtual void ConvertField(TDataItem* item, TDataField* destination, TConvertType mode);
    // Writes a value that travels as text into the destination; true when
    // the destination was written.
    bool ApplyConvertedValue(TDataItem* item, TDataField* destination, const QString& text, TConvertType mode);
    // The list's entry of the entry's display name, found or added, with the
    // entry's sort name and details where the classes allow; nil for nil.
    static TLookupItem* MatchLookupItem(TLookupList* list, TLookupItem* entry);

protected:
    // The source's text with this field's label line in front, for a
    // long-text destination that adds labels.
    QString WithLabelPrefix(TDataField* destination, const QString& text) const;

    // The element path of the field's value for the list type, from the root.
    QString XmlTag(TListType listType);
    // The two items' texts of this field (with inheritance), locale-aware
    // and without regard to case.
    int CompareValueTexts(TDataItem* item1, TDataItem* item2);

    bool mAllowConversionSource = true;
    bool mAllowConversionDestination = true;
    QString mDefaultName;
    QString mIDString;
    QString mUserName;
    bool mInherit;
    int mDefaultColumnWidth;
    int mDefaultSortOrder;
    TListTypeSet mListTypes;
    int mGroup;
    bool mIsDynamic = false;
    bool mEditable;
    int mEmptyIntVal = -1;
    bool mIsAllField = false;
};

class TStringDataField : public TDataField {
public:
    void ConvertField(TDataItem* item, TDataField* destination, TConvertType mode) override;
    TStringDataField(TDataObject* owner, int id, const QString& idString, const QString& defaultName, bool inherit,
                     int defaultColumnWidth, int defaultSortOrder, int group, const TListTypeSet& listTypes,
                     int sortFieldID, bool editable);

    int SortFieldID() const { return mSortFieldID; }
    // The field whose value orders this one; looked up once, nil for -1 or
    // an id the registry does not hold (looked up again next time).
    TDataField* SortField();
    bool MemoEdit() const { return mMemoEdit; }
    void SetMemoEdit(bool value) { mMemoEdit = value; }

    int Compare(TDataItem* item1, TDataItem* item2) override;
    QString CreateXSLBody(TListType listType, const QString& templateType) override;

protected:
    int mSortFieldID;
    TDataField* mSortField = nullptr;
    bool mMemoEdit = false;
};

class TMemoDataField : public TStringDataField {
public:
    TMemoDataField(TDataObject* owner, int id, const QString& idString, const QString& defaultName, bool inherit,
                   int defaultColumnWidth, int defaultSortOrder, int group, const TListTypeSet& listTypes,
                   int sortFieldID, bool editable, bool addLabelConvert);
    bool AddLabelConvert() const { return mAddLabelConvert; }

private:
    bool mAddLabelConvert;
};

class TBooleanDataField : public TStringDataField {
public:
    void ConvertField(TDataItem* item, TDataField* destination, TConvertType mode) override;
    using TStringDataField::TStringDataField;
};

class TFileReferenceDataField : public TStringDataField {
public:
    using TStringDataField::TStringDataField;
    QString CreateXSLBody(TListType listType, const QString& templateType) override;
};

class TDescriptiveURLDataField : public TStringDataField {
public:
    // The link-with-description field takes no part in conversions.
    void ConvertField(TDataItem*, TDataField*, TConvertType) override {}
    TDescriptiveURLDataField(TDataObject* owner, int id, const QString& idString, const QString& defaultName,
                             bool inherit, int defaultColumnWidth, int defaultSortOrder, int group,
                             const TListTypeSet& listTypes, int sortFieldID, bool editable);
    QString CreateXSLBody(TListType listType, const QString& templateType) override;
};

// A field whose values are pick-list entries: one (maximum size 1) or a list.
class TLookupDataField : public TStringDataField {
public:
    void ConvertField(TDataItem* item, TDataField* destination, TConvertType mode) override;
    TLookupDataField(TDataObject* owner, int id, const QString& idString, const QString& defaultName, bool inherit,
                     int defaultColumnWidth, int defaultSortOrder, int group, const TListTypeSet& listTypes,
                     int sortFieldID, TFilterType filterType, int maxSize, bool editable);
    ~TLookupDataField() override;

    bool IsLookupKind() const override { return true; }
    TFilterType FilterType() const { return mFilterType; }
    int MaxSize() const { return mMaxSize; }
    const QString& SearchActionType() const { return mSearchActionType; }
    const QString& SearchURL() const { return mSearchURL; }

    // Single values by their pick-list values, lists value by value.
    int Compare(TDataItem* item1, TDataItem* item2) override;
    QString CreateXSLBody(TListType listType, const QString& templateType) override;
    // The columns of the field's pick list, filled on first demand.
    TColumnFieldRefList& getFieldList();
    // Empties the column list and adds the columns of the field's kind.
    virtual void InitFieldList();
    // The element inside a pick-list value that stylesheets show.
    virtual QString GetXSLValueTag();
    // Appends the columns of the pick-list selection dialog.
    virtual void getPickItemSelectionFieldList(TColumnFieldRefList& list);

protected:
    // The pick-list columns of the field's kind, in order.
    virtual std::vector<TPickListColumn> PickListColumns();
    // The column list emptied and filled from the registry of the root.
    void FillFieldList(TRootItem* root);

    TFilterType mFilterType;
    int mMaxSize;
    QString mSearchActionType;
    QString mSearchURL;
    std::unique_ptr<TColumnFieldRefList> mFieldList;
};

class TSortLookupDataField : public TLookupDataField {
public:
    using TLookupDataField::TLookupDataField;
    bool GenerateDisplayName() const { return mGenerateDisplayName; }
    void SetGenerateDisplayName(bool value) { mGenerateDisplayName = value; }
    QString GetXSLValueTag() override;

private:
    bool mGenerateDisplayName = false;
};

class TURLLookupDataField : public TSortLookupDataField {
public:
    using TSortLookupDataField::TSortLookupDataField;
    QString CreateXSLBody(TListType listType, const QString& templateType) override;

protected:
    std::vector<TPickListColumn> PickListColumns() override;
};

class TStorageDeviceDataField : public TSortLookupDataField {
public:
    using TSortLookupDataField::TSortLookupDataField;
    QString CreateXSLBody(TListType listType, const QString& templateType) override;

protected:
    std::vector<TPickListColumn> PickListColumns() override;
};

class TPersonLookupDataField : public TURLLookupDataField {
public:
    using TURLLookupDataField::TURLLookupDataField;
    void getPickItemSelectionFieldList(TColumnFieldRefList& list) override;

protected:
    std::vector<TPickListColumn> PickListColumns() override;
};

class TImagePersonLookupDataField : public TPersonLookupDataField {
public:
    using TPersonLookupDataField::TPersonLookupDataField;

protected:
    std::vector<TPickListColumn> PickListColumns() override;
};

class TLoanerLookupDataField : public TPersonLookupDataField {
public:
    using TPersonLookupDataField::TPersonLookupDataField;

protected:
    std::vector<TPickListColumn> PickListColumns() override;
};

class TCreditDataField : public TPersonLookupDataField {
public:
    void ConvertField(TDataItem* item, TDataField* destination, TConvertType mode) override;
    TCreditDataField(TDataObject* owner, int id, const QString& idString, const QString& defaultName, bool inherit,
                     int defaultColumnWidth, int defaultSortOrder, int group, const TListTypeSet& listTypes,
                     int creditGroup, int sortFieldID, TFilterType filterType, int maxSize, bool editable,
                     bool isAllField);
    int CreditGroup() const { return mCreditGroup; }
    bool IsCreditKind() const override { return true; }

    // Credits order by their persons, which the credit classes supply.
    int Compare(TDataItem* item1, TDataItem* item2) override;
    QString CreateXSLBody(TListType listType, const QString& templateType) override;

private:
    int mCreditGroup;
};

class TImageCreditDataField : public TCreditDataField {
public:
    using TCreditDataField::TCreditDataField;

protected:
    std::vector<TPickListColumn> PickListColumns() override;
};

// A credit role of the online reference database: its pick list also
// searches the database (search action type and address of the suggestions)
// and may show what each person is known for.
class TAlmanexCreditDataField : public TImageCreditDataField {
public:
    // The credit-role field's arguments, then the search settings and
    // whether the person pick list shows the known-for column.
    TAlmanexCreditDataField(TDataObject* owner, int id, const QString& idString, const QString& defaultName,
                            bool inherit, int defaultColumnWidth, int defaultSortOrder, int group,
                            const TListTypeSet& listTypes, int creditGroup, int sortFieldID, TFilterType filterType,
                            int maxSize, bool editable, bool isAllField, const QString& searchActionType,
                            const QString& searchURL, bool showKnownFor)
        : TImageCreditDataField(owner, id, idString, defaultName, inherit, defaultColumnWidth, defaultSortOrder,
                                group, listTypes, creditGroup, sortFieldID, filterType, maxSize, editable, isAllField),
          mShowKnownFor(showKnownFor)
    {
        mSearchActionType = searchActionType;
        mSearchURL = searchURL;
    }
    bool ShowKnownFor() const { return mShowKnownFor; }
    // The field ids of the columns the online person pick list shows ahead
    // of its known-for and match columns.
    virtual QList<int> GetAlmanexAddColumns() const { return {1001}; } // the display name
    QList<int> AlmanexAddColumns() const { return GetAlmanexAddColumns(); }

private:
    bool mShowKnownFor;
};

// The comic's characters: online credits whose persons are characters.
class TAlmanexCharacterLookupDataField : public TAlmanexCreditDataField {
public:
    using TAlmanexCreditDataField::TAlmanexCreditDataField;
    QList<int> GetAlmanexAddColumns() const override { return {2004, 2007}; }

protected:
    // Sort name, name, real name, web address, uses, id.
    std::vector<TPickListColumn> PickListColumns() override;
};

class TSeriesLookupDataField : public TSortLookupDataField {
public:
    using TSortLookupDataField::TSortLookupDataField;
    // The columns come from the open collection's registry.
    void InitFieldList() override;

protected:
    // Sort name, name, issue count, frequency, complete, web address,
    // backdrop, uses, id.
    std::vector<TPickListColumn> PickListColumns() override;
};

class TIntegerDataField : public TDataField {
public:
    void ConvertField(TDataItem* item, TDataField* destination, TConvertType mode) override;
    using TDataField::TDataField;
    int Compare(TDataItem* item1, TDataItem* item2) override;
};

class TEnumeratedDataField : public TIntegerDataField {
public:
    TEnumeratedDataField(TDataObject* owner, int id, const QString& idString, const QString& defaultName,
                         bool inherit, int defaultColumnWidth, int defaultSortOrder, int group,
                         const TListTypeSet& listTypes, const QStringList& descriptions, bool editable);
    int DescriptionCount() const { return static_cast<int>(mDescriptions.size()); }
    // Raises EListError for an index outside the texts.
    QString getDescription(int index) const;
    void UpdateDescriptions(const QStringList& descriptions) { mDescriptions = descriptions; }

private:
    QStringList mDescriptions;
};

class TDateDataField : public TDataField {
public:
    void ConvertField(TDataItem* item, TDataField* destination, TConvertType mode) override;
    using TDataField::TDataField;
    bool IsDateKind() const override { return true; }
    int Compare(TDataItem* item1, TDataItem* item2) override;
    QString CreateXSLBody(TListType listType, const QString& templateType) override;
};

class TFloatDataField : public TDataField {
public:
    void ConvertField(TDataItem* item, TDataField* destination, TConvertType mode) override;
    using TDataField::TDataField;
    int Compare(TDataItem* item1, TDataItem* item2) override;
};

// Every field of a registry, in order; owns the field objects.
class TDataFieldList : public TDataList {
public:
    using TDataList::TDataList;

    TDataField* getItem(int index) const;
    TDataField* getField(int id) const;
    TDataField* FindFieldByID(int id) const { return getField(id); }
    TDataField* FindFieldByIDString(const QString& idString) const;
    TDataField* FindFieldByName(const QString& name) const;
    // Takes ownership; returns the position.
    virtual int AddDataField(std::unique_ptr<TDataField> field);
    TDataItem* AddNew() override { return nullptr; }
    // One child per field with an id below 1000 or above 99999.
    void AddRefListToXMLNode(TXmlElement& element, const QString& childTag, int level) override;
    // Only fields belong in a field list.
    int AddOwned(std::unique_ptr<TDataItem> item) override;
    void ClearAndFree() override;

protected:
    void ItemJoined(TDataItem* item) override;
    void ItemLeaving(TDataItem* item) override;

private:
    // The fields by id, built on the first look-up after the members
    // changed: every credit, value and filter asks for its field by id. A
    // field's id may still change while it is a member, so a hit is checked
    // and a miss asks the list itself. Like all collection data it is read
    // on the graphical thread.
    TDataField* IndexedField(int id) const;
    mutable TFlatIdMap<TDataField*> mByID;
    mutable bool mByIDValid = false;
};

// Compares two dates as equal when they fall in the same millisecond.
int CompareDateTimes(TDateTime a, TDateTime b);
