#pragma once
// Conditions: each tests one field of an item. The base holds what all
// share (field, label, list type, comparison identifiers and words, file and
// editor forms, factories); the text conditions follow here, the value,
// alphabet and collection conditions are in cValueConditions.h.
#include "filters/cFilterTreeList.h"
#include "model/XmlValues.h"
#include "model/cData.h"
#include "services/BoundedRegExp.h"

#include <QString>
#include <memory>
#include <span>
#include <vector>

class TXmlElement;
class TDataField;

// The identifiers and the language keys (with English words) of one
// comparison enumeration, in enumeration order.
struct TConditionTypeNames {
    std::span<const char* const> identifiers;
    std::span<const char* const> labelKeys;
    std::span<const char* const> englishLabels;
    // Whether a label is trimmed before it is compared.
    bool trimLabels = false;
};


// A list type outside 0..255 (only an edited filter file can hold one).
class ERangeError : public EAppError {
public:
    using EAppError::EAppError;
};

class TCondition {
public:
    TCondition(int fieldID, const QString& fieldLabel, int listType);
    virtual ~TCondition();
    TCondition(const TCondition&) = delete;
    TCondition& operator=(const TCondition&) = delete;

    static constexpr int kAnyFieldID = -2;

    int FieldID() const { return mFieldID; }
    void SetFieldID(int value) { mFieldID = value; }
    const QString& FieldLabel() const { return mFieldLabel; }
    void SetFieldLabel(const QString& value) { mFieldLabel = value; }
    int ListType() const { return mListType; }
    void SetListType(int value) { mListType = value; }
    const QString& XMLName() const { return mXMLName; }
    QString DisplayString() { return GetDisplayString(); }

    virtual void Prepare() {}
    // Recomputes the label from the open collection; the label stays when
    // the field no longer exists.
    virtual void ResolveStrings();
    virtual bool Pass(TDataItem* item, bool caseSensitive) = 0;
    // The comic for list type 2, else the story.
    virtual bool PassSub(TDataItem* item, TDataItem* subItem, bool caseSensitive);
    virtual QString GetDisplayString() = 0;
    virtual std::unique_ptr<TCondition> CreateNew(int fieldID, const QString& fieldLabel, int listType) const = 0;
    std::unique_ptr<TCondition> Copy() const;
    virtual void AddToXMLNode(TXmlElement& element) const;
    virtual void LoadFromXMLNode(const TXmlElement& element);
    virtual void SetTreeListNodeContent(TFilterTreeRow& row) = 0;
    virtual void SetFromTreeListNode(const TFilterTreeRow& row) = 0;
    // Adds the list type; one outside 0..255 raises ERangeError.
    virtual void GetListTypes(TListTypeSet& set) const;
    virtual void HighlightSearchResults(QString& html, bool caseSensitive);
    // Adds the prepared field whose value Pass reads, for a walk's
    // look-ahead; conditions that read no single bound field add none.
    virtual void AddReadFields(std::vector<TDataField*>& fields) const;
    // Pass only reads the item (see TFilterBase::PassesFromAnyThread).
    virtual bool PassesFromAnyThread() const { return false; }
    // The default comparison of the class and a value read from the text.
    // Float and date conditions raise EConvertError for text that does not
    // parse.
    virtual void InitWithDefaultTypeAndValue(const QString& text) = 0;

    // The comparison as a number, for the classes that have one (-1 else).
    virtual int ConditionTypeValue() const { return -1; }
    virtual void SetConditionTypeValue(int) {}
    virtual const TConditionTypeNames* TypeNames() const { return nullptr; }
    // The type word of the file ("string", ...); empty for the conditions
    // that are never saved.
    virtual QString TypeWord() const { return QString(); }

    // --- Factories ---
    static std::unique_ptr<TCondition> createCondition(const QString& typeWord, int listType);
    static std::unique_ptr<TCondition> createConditionForField(TDataField* field, const QString& fieldLabel,
                                                               int listType);
    static std::unique_ptr<TCondition> createConditionForFieldByID(int fieldID, const QString& fieldLabel,
                                                                   int listType);
    static std::unique_ptr<TCondition> createConditionWithTypeAndValueForField(TDataField* field,
                                                                               const QString& fieldLabel,
                                                                               int listType, const QString& text);

    // --- Comparison identifiers and words of an enumeration ---
    static QString getConditionTypeIdentifier(const TConditionTypeNames& names, int type);
    static int getConditionTypeByIdentifier(const TConditionTypeNames& names, const QString& text);
    static QString getConditionTypeLabel(const TConditionTypeNames& names, int type);
    static int getConditionType(const TConditionTypeNames& names, const QString& label);

protected:
    // Copies the class's own values into a new instance of the class.
    virtual void CopyValuesTo(TCondition& target) const;
    // The tested field in the open collection; nil when it does not exist.
    TDataField* Field() const;
    // The comparison word of the condition.
    QString ComparisonWord() const;
    // The object a condition looks at: the comic for list type 2, else the story.
    static QString TextOf(const QString& key, const char* english);

    int mFieldID;
    QString mFieldLabel;
    int mListType;
    QString mXMLName = QStringLiteral("condition");
};

// --- Text conditions ---

enum TStringConditionType : std::uint8_t {
    scEqual, scNotEqual, scContains, scLess, scMore, scStartsWith, scEndsWith, scRegExp
};

class TStringCondition : public TCondition {
public:
    TStringCondition(int fieldID, const QString& fieldLabel, int listType);
    // The any-field condition of the quick search.
    static std::unique_ptr<TStringCondition> CreateAnywhereField(int listType, TStringConditionType type);

    TStringConditionType ConditionType() const { return mType; }
    void SetConditionType(TStringConditionType value) { mType = value; }
    const QString& StringValue() const { return mStringValue; }
    void SetStringValue(const QString& value) { mStringValue = value; }
    void Init(TStringConditionType type, const QString& value);
    bool IsAnywhereCondition() const { return mFieldID == kAnyFieldID; }
    // The last regular expression's complaint (invalid or too slow); empty
    // when it matched normally.
    QString RegExpError() const;

    void Prepare() override;
    void ResolveStrings() override;
    bool Pass(TDataItem* item, bool caseSensitive) override;
    QString GetDisplayString() override;
    std::unique_ptr<TCondition> CreateNew(int fieldID, const QString& fieldLabel, int listType) const override;
    void AddToXMLNode(TXmlElement& element) const override;
    void LoadFromXMLNode(const TXmlElement& element) override;
    void SetTreeListNodeContent(TFilterTreeRow& row) override;
    void SetFromTreeListNode(const TFilterTreeRow& row) override;
    void HighlightSearchResults(QString& html, bool caseSensitive) override;
    void InitWithDefaultTypeAndValue(const QString& text) override;
    int ConditionTypeValue() const override { return mType; }
    void SetConditionTypeValue(int value) override { mType = static_cast<TStringConditionType>(value); }
    const TConditionTypeNames* TypeNames() const override;
    QString TypeWord() const override { return QStringLiteral("string"); }
    static const TConditionTypeNames& Names();

protected:
    void CopyValuesTo(TCondition& target) const override;

private:
    bool RegExpMatches(const QString& value, QString pattern, bool caseSensitive);

    TStringConditionType mType = scEqual;
    QString mStringValue;
    // The compiled pattern of the last test, kept while the pattern and its
    // case rule stay the same.
    std::unique_ptr<TBoundedRegExp> mRegExp;
};

enum TISBNConditionType : std::uint8_t {
    isbncEqual, isbncNotEqual, isbncContains, isbncLess, isbncMore, isbncStartsWith, isbncEndsWith, isbncRegExp
};

class TISBNCondition : public TCondition {
public:
    TISBNCondition(int fieldID, const QString& fieldLabel, int listType);

    TISBNConditionType ConditionType() const { return mType; }
    void SetConditionType(TISBNConditionType value) { mType = value; }
    const QString& ISBN() const { return mISBN; }
    void SetISBN(const QString& value) { mISBN = value; }
    void Init(TISBNConditionType type, const QString& value);

    void Prepare() override;
    bool Pass(TDataItem* item, bool caseSensitive) override;
    QString GetDisplayString() override;
    std::unique_ptr<TCondition> CreateNew(int fieldID, const QString& fieldLabel, int listType) const override;
    void AddToXMLNode(TXmlElement& element) const override;
    void LoadFromXMLNode(const TXmlElement& element) override;
    void SetTreeListNodeContent(TFilterTreeRow& row) override;
    void SetFromTreeListNode(const TFilterTreeRow& row) override;
    void InitWithDefaultTypeAndValue(const QString& text) override;
    int ConditionTypeValue() const override { return mType; }
    void SetConditionTypeValue(int value) override { mType = static_cast<TISBNConditionType>(value); }
    const TConditionTypeNames* TypeNames() const override;
    QString TypeWord() const override { return QStringLiteral("isbn"); }
    static const TConditionTypeNames& Names();

protected:
    void CopyValuesTo(TCondition& target) const override;

private:
    TISBNConditionType mType = isbncEqual;
    QString mISBN;
    std::unique_ptr<TBoundedRegExp> mRegExp;
};

enum TLookupConditionType : std::uint8_t {
    lcEqual, lcNotEqual, lcContains, lcLess, lcMore, lcStartsWith, lcEndsWith, lcRegExp
};

class TLookupItem;

// A condition on a pick-list field: a chosen pick-list value (by id, bound
// again in Prepare) or the text of the values.
class TLookupCondition : public TCondition {
public:
    TLookupCondition(int fieldID, const QString& fieldLabel, int listType);

    TLookupConditionType ConditionType() const { return mType; }
    void SetConditionType(TLookupConditionType value) { mType = value; }
    const QString& StringValue() const { return mStringValue; }
    void SetStringValue(const QString& value) { mStringValue = value; }
    int LookupItemID() const { return mLookupItemID; }
    // With a field: the id and the value of that id in the field's pick list,
    // whose sort name (its display name when it has none) becomes the text
    // when it exists.
    void SetLookupItemID(int id);
    TLookupItem* LookupItem() const { return mLookupItem; }
    void Init(TLookupConditionType type, const QString& value);

    void Prepare() override;
    bool Pass(TDataItem* item, bool caseSensitive) override;
    void AddReadFields(std::vector<TDataField*>& fields) const override;
    QString GetDisplayString() override;
    std::unique_ptr<TCondition> CreateNew(int fieldID, const QString& fieldLabel, int listType) const override;
    void AddToXMLNode(TXmlElement& element) const override;
    void LoadFromXMLNode(const TXmlElement& element) override;
    void SetTreeListNodeContent(TFilterTreeRow& row) override;
    void SetFromTreeListNode(const TFilterTreeRow& row) override;
    void InitWithDefaultTypeAndValue(const QString& text) override;
    int ConditionTypeValue() const override { return mType; }
    void SetConditionTypeValue(int value) override { mType = static_cast<TLookupConditionType>(value); }
    const TConditionTypeNames* TypeNames() const override;
    QString TypeWord() const override { return QStringLiteral("lookup"); }
    static const TConditionTypeNames& Names();

protected:
    void CopyValuesTo(TCondition& target) const override;

private:
    bool PassValue(TLookupItem* value, bool caseSensitive);

    TLookupConditionType mType = lcEqual;
    QString mStringValue;
    int mLookupItemID = -1;
    // Bound in Prepare (and when the id is set): the registry's field and
    // the chosen value, both owned by the open collection.
    TLookupItem* mLookupItem = nullptr;
    TDataField* mDataField = nullptr;
    // Whether mKindField holds one pick-list value: worked out once per bound
    // field rather than by a type check for every item.
    TDataField* mKindField = nullptr;
    bool mSingleLookup = false;
    std::unique_ptr<TBoundedRegExp> mRegExp;
};

// The display string of an empty or filled text condition.
QString TextConditionDisplay(const QString& label, const QString& word, const QString& value, bool equalType,
                             bool notEqualType);
// Lower-cases the letters A to Z only.
QString LowerAZ(const QString& text);
