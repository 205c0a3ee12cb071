#pragma once
// User-defined fields and their values as far as the item record, the value
// access by field id and the registry blocks use them: the definition that
// binds a registry field above 99999, the value an item holds for it, the
// item's owning list of values, and the text XML form that travels inside
// the item record.
#include "model/XmlValues.h"
#include "model/cData.h"
#include "model/cFieldSetRemovers.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <utility>
#include <variant>

class TLookupList;

enum TUserFieldType : std::uint8_t {
    ftString = 0,
    ftLookup = 1,
    ftNumber = 2,
    ftFloat = 3,
    ftBool = 4,
    ftDate = 5,
    ftMultiLookup = 6,
};

// The type strings stored in files and XML, in the order of the types.
QString UserFieldTypeString(TUserFieldType type);
// The type of a type string (exact compare); any other text is ftString.
TUserFieldType UserFieldTypeFromString(const QString& typeString);
// The type of a registry field by its class: yes/no, integer, float, lookup
// (single below two values, else multiple), date; anything else text.
TUserFieldType FieldTypeOfField(const TDataField* field);
QString TypeStringOfField(const TDataField* field);

// The localised yes and no of user-defined yes/no values.
QString UserYesText();
QString UserNoText();
// The display text of a date value's stored form "dd-mm-yyyy": empty
// without a year; the year; the month's long name and the year; or the
// whole date in the short date format.
QString PartialDateDisplayText(const QString& storedForm);
// The exact date of a stored form, a missing day or month taken as 1 and a
// missing year as year 1.
TDateTime PartialDateExactDate(const QString& storedForm);

class TUserDefinedField : public TDataItem {
public:
    TUserDefinedField(TDataObject* owner, TDataObject* parent, TDataField* dataField = nullptr);

    TDataField* DataField() const { return mDataField; }
    int LookupListID() const { return mLookupListID; }
    void SetLookupListID(int value) { mLookupListID = value; }
    const QString& DefaultValue() const { return mDefaultValue; }
    void SetDefaultValue(const QString& value) { mDefaultValue = value; }
    QString TypeString() const { return TypeStringOfField(mDataField); }
    TUserFieldType FieldType() const { return FieldTypeOfField(mDataField); }
    // The data field's label; empty without one.
    QString FieldLabel() const;

    // Binds the registry's field of that label, type and list types, or has
    // the registry create it; the id follows the field.
    void LoadByTypeAndLabel(const QString& label, const QString& typeString, int id, int lookupListID,
                            const TListTypeSet& listTypes);
    void ChangeName(const QString& newName);
    // The field leaves the field sets and filters of every list type the new
    // set lacks; it inherits exactly when more than one list type remains.
    void ChangeListTypes(const TListTypeSet& newListTypes);
    // Takes the field (and a yes/no field's computed companion) out of
    // every column, sort and group set and every filter of the list type,
    // through the removers the field-set and filter managers registered.
    void RemoveFromFieldSets(TListType listType);
    // Takes the data field out of the field sets, the year list, the
    // registry and, when asked, frees its own pick list; a yes/no field's
    // companion goes too. The caller then takes the definition out of the
    // registry's user-field list.
    void RemoveDataField(bool removePickList);
    // The field gets a new data field of the new type under a new id, with
    // the same label and list types; a person pick list stays only between
    // the two person types. The caller converts the items' values first,
    // while they still know the old type.
    void ChangeUserDefinedFieldType(TUserFieldType newType);
    // Before the values change into a person type, the field gets the person
    // pick list they will name, so that the names they take are kept.
    void PreparePersonPickList(TUserFieldType newType);

    // The text form (inside a value's XML text) and the element form.
    void AddToXMLFile(QIODevice& stream, TXMLType xmlType, bool idOnly) override;
    void AddToXMLNode(TXmlElement& element, int level) override;
    void LoadFromXMLNode(const TXmlElement& element, bool overwrite) override;

private:
    TDataField* mDataField;
    int mLookupListID = -1;
    QString mDefaultValue;
};

// Persons of a multi-value field stand in the value's reference list; the
// value itself then only says that the list holds it.
struct TUserValueInList {
    bool operator==(const TUserValueInList&) const = default;
};
// Null (no value), text (also the stored form of a date), whole number,
// money (times 10000), yes/no, one pick-list value, or the list.
using TUserValueData =
    std::variant<std::monostate, QString, std::int32_t, TMoney, bool, TDataItem*, TUserValueInList>;

class TUserDefinedValue : public TDataItem {
public:
    TUserDefinedValue(TDataObject* owner, TDataObject* parent, TUserDefinedField* field = nullptr);
    ~TUserDefinedValue() override;

    TUserDefinedField* Field() const { return mField; }
    void SetField(TUserDefinedField* field) { mField = field; }
    TDataField* DataField() const { return mField ? mField->DataField() : nullptr; }
    bool Clear() const { return mClear; }
    void SetClear(bool value) { mClear = value; }

    // The value, after taking over the reference list of a multi-value field.
    const TUserValueData& Value();
    void SetValue(const TUserValueData& value);
    // Null or an empty text.
    bool IsEmpty();

    void SetValueFromString(const QString& text);
    void SetValueForType(const QString& text, TUserFieldType type);
    // Finds or makes the collection's definition first when the value has none.
    void setValueForField(const QString& text, const QString& label, const QString& typeString,
                          const TListTypeSet& listTypes);
    QString getStringValue();
    // The persons of a multi-value field, made on demand.
    TDataRefList& getMultiValueAsRefList();
    void ClearValue();
    // Converts the value for the field's new type (null stays null).
    void ChangeUserDefinedFieldType(TUserFieldType newType);
    // Whether the value is still there after a change to the new type.
    bool SurvivesTypeChange(TUserFieldType newType);

    // The value by kind; the empty value of the kind when it holds another.
    int IntegerValue();
    double FloatValue();
    TDataItem* LookupValue();

    std::unique_ptr<TDataItem> CreateNew(TDataObject* owner, TDataObject* parent) override;
    std::unique_ptr<TDataItem> Copy(TDataObject* owner, TDataObject* parent, bool copyID, bool copyHash) override;
    void CopyFrom(TDataItem* source, bool copyID, bool copyHash) override;
    bool IsEqual(TDataItem* other) override;
    void AddToXMLFile(QIODevice& stream, TXMLType xmlType, bool idOnly) override;
    void AddToXMLNode(TXmlElement& element, int level) override;
    void LoadFromXMLNode(const TXmlElement& element, bool overwrite) override;
    // The start tag carries the field id for a user-defined value.
    static void AddElementToXMLFile(const QString& tag, TDataItem* item, QIODevice& stream, TXMLType xmlType,
                                    bool idOnly);

    // The stored form of a date value; empty for other kinds.
    QString getStoredText();

private:
    // What joins the value with the pick lists of person fields.
    static QString PersonName(TDataItem* person);
    // The text a type change reads the value from.
    QString ConversionText(TUserFieldType newType);
    // The pick list that serves the value's field; nil when none does.
    TLookupList* PersonList();
    // The person of that name in the field's pick list, added when missing;
    // without a pick list the value stays as it was.
    void SetPersonByName(const QString& name, bool multiple);
    void LoadPersonsFromXML(const TXmlElement& values);
    // True when the element's "id" names a person of the field's pick list.
    bool LoadPersonByIDFromXML(const TXmlElement& valueElement);
    void AddPersonTreeForms(TXmlElement& element, bool multiple);

    TUserDefinedField* mField;
    TUserValueData mValue;
    bool mClear = false;
    std::unique_ptr<TDataRefList> mMultiValueList;
};

// An item's values, one per user-defined field that has a value.
class TUserDefinedValuesList : public TDataList {
public:
    using TDataList::TDataList;

    TUserDefinedValue* getItem(int index) const;
    TDataItem* AddNew() override;
    std::unique_ptr<TUserDefinedValue> CreateNew();
    // An element of a field the list holds a value of updates that value in
    // place; any other element appends a new value unless an equal one is
    // already there.
    void LoadDataListFromXMLNode(const TXmlElement& element, const QString& itemTag, bool overwrite) override;
    bool ContainsEqualValue(TUserDefinedValue* value);

    // The XML text (UTF-16LE bytes) the item's packed blob holds, known by
    // its hash and size: while the values still give that text, a save
    // writes the blob as it is instead of compressing it again.
    void RememberPackedXml(const QByteArray& xml);
    bool MatchesPackedXml(const QByteArray& xml) const;
    void ForgetPackedXml() { mPackedXmlSize = -1; }
    // Set when the save's first walk brought the item's blob up to date;
    // the item's record takes it (and clears it) when it writes the blob.
    void SetPackedForSave() { mPackedForSave = true; }
    bool TakePackedForSave() { return std::exchange(mPackedForSave, false); }

private:
    // The list's value of the field an element's definition names; nil when
    // the collection or the list has none.
    TUserDefinedValue* ValueOfElementField(const TXmlElement& element);

    std::size_t mPackedXmlHash = 0;
    qsizetype mPackedXmlSize = -1;
    bool mPackedForSave = false;
};

// User-defined values in the order of their fields' indices: the order in
// which they are compared and written, whatever order they were set in.
void SortUserValuesByFieldIndex(TDataListBase& values);
