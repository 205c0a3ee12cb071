#pragma once
// Conditions on typed values (integer, float, date, enumerated, yes/no) and
// the two conditions only the filter manager makes: the first letter of the
// alphabet bar and the collection tab.
#include "filters/cCondition.h"

#include <utility>
#include <vector>

enum TIntegerConditionType : std::uint8_t { icEqual, icNotEqual, icLess, icLessEqual, icGreater, icGreaterEqual };
enum TFloatConditionType : std::uint8_t { fcEqual, fcNotEqual, fcLess, fcLessEqual, fcGreater, fcGreaterEqual };
enum TDateConditionType : std::uint8_t { dcEqual, dcNotEqual, dcLess, dcLessEqual, dcGreater, dcGreaterEqual };
enum TEnumConditionType : std::uint8_t { ecEqual, ecNotEqual };
enum TBoolConditionType : std::uint8_t { bcEqual, bcNotEqual };
enum TBoolConditionValue : std::uint8_t { bvYesOrNo, bvYes, bvNo };

// The date a date condition holds when its value was left empty, and the
// date an item gives for an empty date.
inline constexpr TDateTime kEmptyConditionDate = -1;
inline constexpr TDateTime kEmptyItemDate = -693593;

// What the five value conditions share: a comparison number and the rule
// that a condition on a field the collection no longer has passes.
class TValueCondition : public TCondition {
public:
    using TCondition::TCondition;
    int ConditionTypeValue() const override { return mType; }
    void SetConditionTypeValue(int value) override { mType = value; }
    void SetTreeListNodeContent(TFilterTreeRow& row) override;
    void SetFromTreeListNode(const TFilterTreeRow& row) override;
    QString GetDisplayString() override;
    void Prepare() override;
    bool Pass(TDataItem* item, bool caseSensitive) override;
    void AddReadFields(std::vector<TDataField*>& fields) const override;

protected:
    void CopyValuesTo(TCondition& target) const override;
    // The value's text in display strings and editor rows.
    virtual QString ValueText() const = 0;
    virtual void SetValueFromCell(const QString& text) = 0;
    virtual bool PassField(TDataItem* item, TDataField* field) = 0;
    // The label cell when the label is empty; only the integer condition stores it.
    virtual QString EmptyLabelCell();

    int mType = 0;
    // The registry's field, found once per walk in Prepare: finding it again
    // for every item scans the whole registry.
    TDataField* mPreparedField = nullptr;
};

class TIntegerCondition : public TValueCondition {
public:
    TIntegerCondition(int fieldID, const QString& fieldLabel, int listType);
    TIntegerConditionType ConditionType() const { return static_cast<TIntegerConditionType>(mType); }
    int Integer1() const { return mInteger1; }
    void Init(TIntegerConditionType type, int value);

    std::unique_ptr<TCondition> CreateNew(int fieldID, const QString& fieldLabel, int listType) const override;
    void AddToXMLNode(TXmlElement& element) const override;
    void LoadFromXMLNode(const TXmlElement& element) override;
    void InitWithDefaultTypeAndValue(const QString& text) override;
    const TConditionTypeNames* TypeNames() const override;
    QString TypeWord() const override { return QStringLiteral("integer"); }

protected:
    void CopyValuesTo(TCondition& target) const override;
    QString ValueText() const override { return QString::number(mInteger1); }
    void SetValueFromCell(const QString& text) override;
    bool PassField(TDataItem* item, TDataField* field) override;
    QString EmptyLabelCell() override;

    int mInteger1 = 0;
};

class TFloatCondition : public TValueCondition {
public:
    TFloatCondition(int fieldID, const QString& fieldLabel, int listType);
    TFloatConditionType ConditionType() const { return static_cast<TFloatConditionType>(mType); }
    double Float1() const { return mFloat1; }
    void Init(TFloatConditionType type, double value);

    std::unique_ptr<TCondition> CreateNew(int fieldID, const QString& fieldLabel, int listType) const override;
    void AddToXMLNode(TXmlElement& element) const override;
    void LoadFromXMLNode(const TXmlElement& element) override;
    void InitWithDefaultTypeAndValue(const QString& text) override;
    const TConditionTypeNames* TypeNames() const override;
    QString TypeWord() const override { return QStringLiteral("float"); }

protected:
    void CopyValuesTo(TCondition& target) const override;
    QString ValueText() const override;
    void SetValueFromCell(const QString& text) override;
    bool PassField(TDataItem* item, TDataField* field) override;

private:
    double mFloat1 = 0;
};

class TDateCondition : public TValueCondition {
public:
    TDateCondition(int fieldID, const QString& fieldLabel, int listType);
    TDateConditionType ConditionType() const { return static_cast<TDateConditionType>(mType); }
    TDateTime Date1() const { return mDate1; }
    void Init(TDateConditionType type, TDateTime value);

    std::unique_ptr<TCondition> CreateNew(int fieldID, const QString& fieldLabel, int listType) const override;
    void AddToXMLNode(TXmlElement& element) const override;
    void LoadFromXMLNode(const TXmlElement& element) override;
    void InitWithDefaultTypeAndValue(const QString& text) override;
    const TConditionTypeNames* TypeNames() const override;
    QString TypeWord() const override { return QStringLiteral("date"); }
    void SetTreeListNodeContent(TFilterTreeRow& row) override;

protected:
    void CopyValuesTo(TCondition& target) const override;
    QString ValueText() const override;
    void SetValueFromCell(const QString& text) override;
    bool PassField(TDataItem* item, TDataField* field) override;

private:
    TDateTime mDate1;
};

class TEnumCondition : public TValueCondition {
public:
    TEnumCondition(int fieldID, const QString& fieldLabel, int listType);
    TEnumConditionType ConditionType() const { return static_cast<TEnumConditionType>(mType); }
    int Integer1() const { return mInteger1; }
    void Init(TEnumConditionType type, int value);

    std::unique_ptr<TCondition> CreateNew(int fieldID, const QString& fieldLabel, int listType) const override;
    void AddToXMLNode(TXmlElement& element) const override;
    void LoadFromXMLNode(const TXmlElement& element) override;
    void InitWithDefaultTypeAndValue(const QString& text) override;
    const TConditionTypeNames* TypeNames() const override;
    QString TypeWord() const override { return QStringLiteral("enum"); }

protected:
    void CopyValuesTo(TCondition& target) const override;
    QString ValueText() const override;
    void SetValueFromCell(const QString& text) override;
    bool PassField(TDataItem* item, TDataField* field) override;

private:
    int mInteger1 = 0;
};

class TBoolCondition : public TValueCondition {
public:
    TBoolCondition(int fieldID, const QString& fieldLabel, int listType);
    TBoolConditionType ConditionType() const { return static_cast<TBoolConditionType>(mType); }
    int Bool1() const { return mBool1; }
    void Init(TBoolConditionType type, int state);
    // "Yes" gives 1, "No" 0 (translated, any case); other text leaves the value.
    void setValueFromString(const QString& text);
    // The translated "Yes" (1) and "No" (2), for the editor's value choice.
    static std::vector<std::pair<QString, int>> ListAllValues();
    static QString getConditionValueAsString(TBoolConditionValue value);

    std::unique_ptr<TCondition> CreateNew(int fieldID, const QString& fieldLabel, int listType) const override;
    void AddToXMLNode(TXmlElement& element) const override;
    void LoadFromXMLNode(const TXmlElement& element) override;
    void InitWithDefaultTypeAndValue(const QString& text) override;
    const TConditionTypeNames* TypeNames() const override;
    QString TypeWord() const override { return QStringLiteral("bool"); }

protected:
    void CopyValuesTo(TCondition& target) const override;
    QString ValueText() const override;
    void SetValueFromCell(const QString& text) override;
    bool PassField(TDataItem* item, TDataField* field) override;

private:
    int mBool1 = 2;
};

class TAlphabetCondition : public TCondition {
public:
    TAlphabetCondition(int fieldID, const QString& fieldLabel, int listType);
    const QString& Letter() const { return mLetter; }
    void Init(const QString& letter) { mLetter = letter; }

    bool Pass(TDataItem* item, bool caseSensitive) override;
    QString GetDisplayString() override;
    std::unique_ptr<TCondition> CreateNew(int fieldID, const QString& fieldLabel, int listType) const override;
    void AddToXMLNode(TXmlElement& element) const override;
    void LoadFromXMLNode(const TXmlElement& element) override;
    void SetTreeListNodeContent(TFilterTreeRow&) override {}
    void SetFromTreeListNode(const TFilterTreeRow&) override {}
    void InitWithDefaultTypeAndValue(const QString& text) override { mLetter = text; }

protected:
    void CopyValuesTo(TCondition& target) const override;

private:
    QString mLetter;
};

class TCollectionCondition : public TCondition {
public:
    TCollectionCondition(int fieldID, const QString& fieldLabel, int listType);
    int CollectionId() const { return mCollectionId; }
    void Init(int collectionId) { mCollectionId = collectionId; }

    bool Pass(TDataItem* item, bool caseSensitive) override;
    QString GetDisplayString() override { return QString(); }
    std::unique_ptr<TCondition> CreateNew(int fieldID, const QString& fieldLabel, int listType) const override;
    void SetTreeListNodeContent(TFilterTreeRow&) override {}
    void SetFromTreeListNode(const TFilterTreeRow&) override {}
    void InitWithDefaultTypeAndValue(const QString& text) override { mCollectionId = text.toInt(); }
    bool PassesFromAnyThread() const override { return true; }

protected:
    void CopyValuesTo(TCondition& target) const override;

private:
    int mCollectionId = 0;
};

// A float in the user's number format, and back (false when it is none).
QString FloatToUserText(double value);
bool UserTextToFloat(const QString& text, double& value);
