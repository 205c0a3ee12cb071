/*
 * Tests a data item against a stored value: whole numbers, decimals, dates, enumerated and yes/no
 * values, plus letters and the item's collection. For the value conditions, Prepare looks the
 * field up once, Pass hands it to the PassField of the concrete type, and the comparison type, a
 * plain number, selects the test. Type and value also pass through filter tree rows and copies,
 * and the values through XML, so a new value member needs a place in each of those routes as well
 * as in PassField.
 */
#include "filters/cValueConditions.h"

#include "filters/FilterFiles.h"
#include "filters/cFilterItemAccess.h"
#include "model/cDataFields.h"
#include "platform/xml/XmlDocument.h"
#include "services/DateUtils.h"
#include "services/FormatSettings.h"
#include "services/TextUtils.h"

#include <cmath>

namespace {

// The positions follow the cases of Compare: "icLess" is at 2, and case 2 tests x < v. Ids, keys
// and words are parallel too, so position 3 is "icLessEqual", "strFFLessThanOrEquals" and "is less
// than or equal to". Reorder one and the others must follow.
constexpr const char* kIntegerIds[] = {"icEqual", "icNotEqual", "icLess", "icLessEqual", "icGreater", "icGreaterEqual"};
constexpr const char* kFloatIds[] = {"fcEqual", "fcNotEqual", "fcLess", "fcLessEqual", "fcGreater", "fcGreaterEqual"};
constexpr const char* kDateIds[] = {"dcEqual", "dcNotEqual", "dcLess", "dcLessEqual", "dcGreater", "dcGreaterEqual"};
constexpr const char* kEnumIds[] = {"ecEqual", "ecNotEqual"};
constexpr const char* kBoolIds[] = {"bcEqual", "bcNotEqual"};
constexpr const char* kNumberKeys[] = {"strFFEquals", "strFFNotEquals", "strFFLessThan",
                                       "strFFLessThanOrEquals", "strFFGreaterThan", "strFFGreaterThanOrEquals"};
constexpr const char* kNumberWords[] = {"equals", "does not equal", "is less than",
                                        "is less than or equal to", "is greater than", "is greater than or equal to"};
// Dates have their own keys and words, before and after instead of less and greater, in the same
// six positions.
constexpr const char* kDateKeys[] = {"strFFEquals", "strFFNotEquals", "strFFBefore",
                                     "strFFBeforeOrEquals", "strFFAfter", "strFFAfterOrEquals"};
constexpr const char* kDateWords[] = {"equals", "does not equal", "is before",
                                      "is before or equal to", "is after", "is after or equal to"};

const TConditionTypeNames kIntegerNames{kIntegerIds, kNumberKeys, kNumberWords};
const TConditionTypeNames kFloatNames{kFloatIds, kNumberKeys, kNumberWords};
const TConditionTypeNames kDateNames{kDateIds, kDateKeys, kDateWords};
// Only equality makes sense for enumerated and yes/no values, so the spans take just the first two
// keys and words. Equals and not equals must therefore stay at the front of the shared arrays.
const TConditionTypeNames kEnumNames{kEnumIds, std::span(kNumberKeys, 2), std::span(kNumberWords, 2)};
const TConditionTypeNames kBoolNames{kBoolIds, std::span(kNumberKeys, 2), std::span(kNumberWords, 2)};

QString YesText()
{
    return LangText(QStringLiteral("IDS_82"), QStringLiteral("Yes"));
}

QString NoText()
{
    return LangText(QStringLiteral("IDS_83"), QStringLiteral("No"));
}

// The six comparisons of the ordered values; a type outside them passes.
template <typename T> bool Compare(int type, const T& x, const T& v)
{
    switch (type) {
    case 0: return x == v;
    case 1: return x != v;
    case 2: return x < v;
    case 3: return x <= v;
    case 4: return x > v;
    case 5: return x >= v;
    default: return true;
    }
}

// Spaces around the number are allowed, so " 42 " gives 42. Empty text, "12.5" and a number too
// large for int all give 0, which can't be told apart from a typed 0.
int IntegerOrZero(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

QString ChildText(const TXmlElement& element, const char* tag)
{
    return element.FirstChildElement(QString::fromLatin1(tag)).Text();
}

} // namespace

QString FloatToUserText(double value)
{
    QString text = QString::number(value, 'g', 15);
    return text.replace(QLatin1Char('.'), AppFormatSettings().decimalSeparator);
}

bool UserTextToFloat(const QString& text, double& value)
{
    return TryTextToFloat(text, AppFormatSettings().decimalSeparator, value);
}

// --- TValueCondition ---

void TValueCondition::Prepare()
{
    mPreparedField = Field();
}

// A condition whose field can't be found lets everything through, even a null item. Once there is
// a field, a null item fails before PassField is reached, so the PassField methods can use the
// item untested.
bool TValueCondition::Pass(TDataItem* item, bool)
{
    TDataField* field = mPreparedField ? mPreparedField : Field();
    if (!field)
        return true;
    return item && PassField(item, field);
}

// Reports the field only after Prepare has found one; before that nothing is added.
void TValueCondition::AddReadFields(std::vector<TDataField*>& fields) const
{
    if (mPreparedField)
        fields.push_back(mPreparedField);
}

// The cast is unchecked: the target must be of the same concrete class as this condition, such as
// one made by its CreateNew. Subclasses with a value call this first and then copy the value
// themselves.
void TValueCondition::CopyValuesTo(TCondition& target) const
{
    static_cast<TValueCondition&>(target).mType = mType;
}

QString TValueCondition::GetDisplayString()
{
    return mFieldLabel + QLatin1Char(' ') + ComparisonWord() + QLatin1Char(' ') + ValueText();
}

QString TValueCondition::EmptyLabelCell()
{
    TDataField* field = Field();
    return field ? field->name() : QString();
}

// The cells are label, comparison and value, in the order SetFromTreeListNode relies on. Without a
// field the row is left as it was.
void TValueCondition::SetTreeListNodeContent(TFilterTreeRow& row)
{
    if (!Field())
        return;
    row.mTexts = {mFieldLabel.isEmpty() ? EmptyLabelCell() : mFieldLabel, ComparisonWord(), ValueText()};
}

// The row must have at least three cells. The label in cell 0 is not read back, and without type
// names the comparison stays unchanged.
void TValueCondition::SetFromTreeListNode(const TFilterTreeRow& row)
{
    if (const TConditionTypeNames* names = TypeNames())
        mType = getConditionType(*names, row.mTexts[1]);
    SetValueFromCell(row.mTexts[2]);
}

// --- Integer ---

TIntegerCondition::TIntegerCondition(int fieldID, const QString& fieldLabel, int listType)
    : TValueCondition(fieldID, fieldLabel, listType)
{
    mXMLName = QStringLiteral("integercondition");
}

const TConditionTypeNames* TIntegerCondition::TypeNames() const { return &kIntegerNames; }

void TIntegerCondition::Init(TIntegerConditionType type, int value)
{
    mType = type;
    mInteger1 = value;
}

// Text that is no whole number gives 0 here, whereas the decimal and date conditions throw for
// text they can't read.
void TIntegerCondition::InitWithDefaultTypeAndValue(const QString& text)
{
    Init(icEqual, IntegerOrZero(text));
}

std::unique_ptr<TCondition> TIntegerCondition::CreateNew(int fieldID, const QString& fieldLabel, int listType) const
{
    return std::make_unique<TIntegerCondition>(fieldID, fieldLabel, listType);
}

void TIntegerCondition::CopyValuesTo(TCondition& target) const
{
    TValueCondition::CopyValuesTo(target);
    static_cast<TIntegerCondition&>(target).mInteger1 = mInteger1;
}

void TIntegerCondition::SetValueFromCell(const QString& text)
{
    mInteger1 = IntegerOrZero(text);
}

bool TIntegerCondition::PassField(TDataItem* item, TDataField* field)
{
    return Compare(mType, item->getValueAsInteger(field), mInteger1);
}

// Whole numbers take the label from what ResolveStrings leaves in mFieldLabel, instead of the
// field name used by the base class.
QString TIntegerCondition::EmptyLabelCell()
{
    ResolveStrings();
    return mFieldLabel;
}

void TIntegerCondition::AddToXMLNode(TXmlElement& element) const
{
    TCondition::AddToXMLNode(element);
    element.AppendChild(QStringLiteral("integer1")).AppendText(QString::number(mInteger1));
}

// An empty or unreadable "integer1" loads as 0 rather than failing the whole filter.
void TIntegerCondition::LoadFromXMLNode(const TXmlElement& element)
{
    TCondition::LoadFromXMLNode(element);
    mInteger1 = IntegerOrZero(ChildText(element, "integer1"));
}

// --- Float ---

TFloatCondition::TFloatCondition(int fieldID, const QString& fieldLabel, int listType)
    : TValueCondition(fieldID, fieldLabel, listType)
{
    mXMLName = QStringLiteral("floatcondition");
}

const TConditionTypeNames* TFloatCondition::TypeNames() const { return &kFloatNames; }

void TFloatCondition::Init(TFloatConditionType type, double value)
{
    mType = type;
    mFloat1 = value;
}

// Throws before Init is reached, so bad text leaves the type and value as they were.
void TFloatCondition::InitWithDefaultTypeAndValue(const QString& text)
{
    double value = 0;
    if (!UserTextToFloat(text, value))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    Init(fcEqual, value);
}

std::unique_ptr<TCondition> TFloatCondition::CreateNew(int fieldID, const QString& fieldLabel, int listType) const
{
    return std::make_unique<TFloatCondition>(fieldID, fieldLabel, listType);
}

void TFloatCondition::CopyValuesTo(TCondition& target) const
{
    TValueCondition::CopyValuesTo(target);
    static_cast<TFloatCondition&>(target).mFloat1 = mFloat1;
}

QString TFloatCondition::ValueText() const
{
    return FloatToUserText(mFloat1);
}

void TFloatCondition::SetValueFromCell(const QString& text)
{
    // Either separator reads as the user's decimal separator.
    QString normalized = text;
    const QChar separator = AppFormatSettings().decimalSeparator;
    // Replaces the first full stop and the first comma: where the separator is a comma, "2.5"
    // becomes "2,5" and reads as two and a half.
    if (const qsizetype dot = normalized.indexOf(QLatin1Char('.')); dot >= 0)
        normalized[dot] = separator;
    if (const qsizetype comma = normalized.indexOf(QLatin1Char(',')); comma >= 0)
        normalized[comma] = separator;
    double value = 0;
    // Empty or unreadable text sets 0 instead of throwing as InitWithDefaultTypeAndValue does, and
    // the previous value is not kept.
    mFloat1 = !normalized.isEmpty() && UserTextToFloat(normalized, value) ? value : 0;
}

bool TFloatCondition::PassField(TDataItem* item, TDataField* field)
{
    return Compare(mType, item->getValueAsFloat(field), mFloat1);
}

void TFloatCondition::AddToXMLNode(TXmlElement& element) const
{
    TCondition::AddToXMLNode(element);
    // The file is shared across locales: the number in the invariant format.
    element.AppendChild(QStringLiteral("float1"))
        .AppendText(QString::number(mFloat1, 'g', QLocale::FloatingPointShortest));
}

void TFloatCondition::LoadFromXMLNode(const TXmlElement& element)
{
    TCondition::LoadFromXMLNode(element);
    const QString text = ChildText(element, "float1").trimmed();
    double value = 0;
    // Files of older versions hold the number in the user's format.
    if (!TryTextToFloat(text, QLatin1Char('.'), value) && !UserTextToFloat(text, value))
        value = 0;
    mFloat1 = value;
}

// --- Date ---

TDateCondition::TDateCondition(int fieldID, const QString& fieldLabel, int listType)
    : TValueCondition(fieldID, fieldLabel, listType), mDate1(std::trunc(NowDateTime()))
{
    mXMLName = QStringLiteral("datecondition");
}

const TConditionTypeNames* TDateCondition::TypeNames() const { return &kDateNames; }

void TDateCondition::Init(TDateConditionType type, TDateTime value)
{
    mType = type;
    mDate1 = value;
}

// Reads the user's own date format and throws when that fails, before either member has changed.
void TDateCondition::InitWithDefaultTypeAndValue(const QString& text)
{
    TDateTime value = 0;
    if (!TryStrToDate(text, AppFormatSettings(), value))
        throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(text));
    Init(dcEqual, value);
}

std::unique_ptr<TCondition> TDateCondition::CreateNew(int fieldID, const QString& fieldLabel, int listType) const
{
    return std::make_unique<TDateCondition>(fieldID, fieldLabel, listType);
}

void TDateCondition::CopyValuesTo(TCondition& target) const
{
    TValueCondition::CopyValuesTo(target);
    static_cast<TDateCondition&>(target).mDate1 = mDate1;
}

// The marker for an empty date must be tested before formatting, or it would be printed as an
// ordinary date.
QString TDateCondition::ValueText() const
{
    if (mDate1 == kEmptyConditionDate)
        return LangText(QStringLiteral("strFFEmpty"), QStringLiteral("(empty)"));
    return FormatDateTimeWith(AppFormatSettings().shortDateFormat, mDate1, AppFormatSettings());
}

void TDateCondition::SetTreeListNodeContent(TFilterTreeRow& row)
{
    TValueCondition::SetTreeListNodeContent(row);
    // The base leaves the row alone when there is no field, so cell 2 may not exist; the test is
    // repeated before writing to it.
    if (!Field())
        return;
    const TFormatSettings& settings = AppFormatSettings();
    // The cell is blank here instead of showing the "(empty)" of ValueText, because
    // SetValueFromCell takes blank text as the empty date.
    if (mDate1 == kEmptyConditionDate)
        row.mTexts[2].clear();
    else if (mDate1 != std::trunc(mDate1))
        row.mTexts[2] = FormatDateTimeWith(settings.shortDateFormat + QLatin1Char(' ') + settings.longTimeFormat,
                                           mDate1, settings);
    else
        row.mTexts[2] = FormatDateTimeWith(settings.shortDateFormat, mDate1, settings);
}

void TDateCondition::SetValueFromCell(const QString& text)
{
    // Clearing the cell is a choice of its own, the empty date, and not an error that keeps the
    // old value.
    if (text.trimmed().isEmpty()) {
        mDate1 = kEmptyConditionDate;
        return;
    }
    // Month and day names become their numbers, so that the user's date
    // format can read them.
    const TFormatSettings& settings = AppFormatSettings();
    QString normalized = text;
    // Each name found is replaced once by its place in the list, counted from 1 and padded to two
    // digits: "Mar" at index 2 turns "05 Mar 2020" into "05 03 2020". Empty names are skipped,
    // since an empty string would be found at position 0.
    auto replaceFirst = [&normalized](const QStringList& names) {
        for (int i = 0; i < names.size(); ++i) {
            const qsizetype at = names[i].isEmpty() ? -1 : normalized.indexOf(names[i]);
            if (at >= 0)
                normalized.replace(at, names[i].size(), QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0')));
        }
    };
    replaceFirst(settings.shortMonthNames);
    replaceFirst(settings.longMonthNames);
    replaceFirst(settings.shortDayNames);
    replaceFirst(settings.longDayNames);
    TDateTime value = 0;
    // Text that still can't be read keeps the earlier date, unlike the decimal cell, which falls
    // back to 0.
    if (TryStrToDate(normalized, settings, value))
        mDate1 = value;
}

// Works on whole days, so an item at 45000.75 equals a condition at 45000. The item and the
// condition have separate markers for an empty date, and each is tested against its own; two empty
// dates count as the same, while an empty and a filled one differ.
bool TDateCondition::PassField(TDataItem* item, TDataField* field)
{
    const TDateTime x = item->getValueAsDateTime(field);
    const bool itemEmpty = x == kEmptyItemDate;
    const bool conditionEmpty = mDate1 == kEmptyConditionDate;
    const double xDay = std::trunc(x);
    const double vDay = std::trunc(mDate1);
    const bool same = (itemEmpty && conditionEmpty) || (!itemEmpty && !conditionEmpty && xDay == vDay);
    if (mType == dcEqual)
        return same;
    if (mType == dcNotEqual)
        return !same;
    // An empty date is neither before nor after another, so the four ordered comparisons fail.
    // Only a type beyond dcGreaterEqual passes, which agrees with the default case of Compare.
    if (itemEmpty || conditionEmpty)
        return mType > dcGreaterEqual;
    return Compare(mType, xDay, vDay);
}

// Writes the day alone in a fixed format that doesn't depend on the user's settings; a time of day
// in mDate1 is not stored.
void TDateCondition::AddToXMLNode(TXmlElement& element) const
{
    TCondition::AddToXMLNode(element);
    element.SetAttribute(QStringLiteral("date1"), DateOf(mDate1).toString(QStringLiteral("yyyy-MM-dd")));
}

void TDateCondition::LoadFromXMLNode(const TXmlElement& element)
{
    TCondition::LoadFromXMLNode(element);
    const QString text = element.Attribute(QStringLiteral("date1")).trimmed();
    // Accepts dashes, as written by AddToXMLNode, and then colons, so "2020-03-05" and
    // "2020:03:05" give the same day. Other text, or a missing attribute, loads as 0.
    QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        date = QDate::fromString(text, QStringLiteral("yyyy:MM:dd"));
    mDate1 = date.isValid() ? ToTDateTime(date) : 0;
}

// --- Enumerated ---

TEnumCondition::TEnumCondition(int fieldID, const QString& fieldLabel, int listType)
    : TValueCondition(fieldID, fieldLabel, listType)
{
    mXMLName = QStringLiteral("enumcondition");
}

const TConditionTypeNames* TEnumCondition::TypeNames() const { return &kEnumNames; }

void TEnumCondition::Init(TEnumConditionType type, int value)
{
    mType = type;
    mInteger1 = value;
}

void TEnumCondition::InitWithDefaultTypeAndValue(const QString& text)
{
    Init(ecEqual, IntegerOrZero(text));
}

std::unique_ptr<TCondition> TEnumCondition::CreateNew(int fieldID, const QString& fieldLabel, int listType) const
{
    return std::make_unique<TEnumCondition>(fieldID, fieldLabel, listType);
}

void TEnumCondition::CopyValuesTo(TCondition& target) const
{
    TValueCondition::CopyValuesTo(target);
    static_cast<TEnumCondition&>(target).mInteger1 = mInteger1;
}

// The stored value is an index into the field's descriptions. Outside that range, or when the
// field is not enumerated, the bare number is shown instead.
QString TEnumCondition::ValueText() const
{
    auto* field = dynamic_cast<TEnumeratedDataField*>(Field());
    if (field && mInteger1 >= 0 && mInteger1 < field->DescriptionCount())
        return field->getDescription(mInteger1);
    return QString::number(mInteger1);
}

// Turns a description back into its index. Empty text gives 0, unknown text keeps the current
// value, and if two descriptions are equal the last one wins, as the loop doesn't stop at a match.
void TEnumCondition::SetValueFromCell(const QString& text)
{
    if (text.isEmpty()) {
        mInteger1 = 0;
        return;
    }
    if (auto* field = dynamic_cast<TEnumeratedDataField*>(Field()))
        for (int i = 0; i < field->DescriptionCount(); ++i)
            if (field->getDescription(i) == text)
                mInteger1 = i;
}

bool TEnumCondition::PassField(TDataItem* item, TDataField* field)
{
    return Compare(mType, item->getValueAsInteger(field), mInteger1);
}

void TEnumCondition::AddToXMLNode(TXmlElement& element) const
{
    TCondition::AddToXMLNode(element);
    element.AppendChild(QStringLiteral("integer1")).AppendText(QString::number(mInteger1));
}

void TEnumCondition::LoadFromXMLNode(const TXmlElement& element)
{
    TCondition::LoadFromXMLNode(element);
    mInteger1 = IntegerOrZero(ChildText(element, "integer1"));
}

// --- Yes/no ---

TBoolCondition::TBoolCondition(int fieldID, const QString& fieldLabel, int listType)
    : TValueCondition(fieldID, fieldLabel, listType)
{
    mXMLName = QStringLiteral("boolcondition");
}

const TConditionTypeNames* TBoolCondition::TypeNames() const { return &kBoolNames; }

// state is 0 for no, 1 for yes and 2 for unset; the display, cell and XML code all rely on these
// numbers.
void TBoolCondition::Init(TBoolConditionType type, int state)
{
    mType = type;
    mBool1 = state;
}

// Matches the translated words in any letter case. Other text gives the unset state 2, since a new
// condition has no earlier value worth keeping.
void TBoolCondition::InitWithDefaultTypeAndValue(const QString& text)
{
    int state = 2;
    if (text.compare(NoText(), Qt::CaseInsensitive) == 0)
        state = 0;
    else if (text.compare(YesText(), Qt::CaseInsensitive) == 0)
        state = 1;
    Init(bcEqual, state);
}

// Unlike InitWithDefaultTypeAndValue, text that is neither word leaves the current state alone.
void TBoolCondition::setValueFromString(const QString& text)
{
    if (text.compare(YesText(), Qt::CaseInsensitive) == 0)
        mBool1 = 1;
    else if (text.compare(NoText(), Qt::CaseInsensitive) == 0)
        mBool1 = 0;
}

std::vector<std::pair<QString, int>> TBoolCondition::ListAllValues()
{
    return {{YesText(), bvYes}, {NoText(), bvNo}};
}

// A value other than bvYes and bvNo gives an empty string, the same text ValueText shows for the
// unset state.
QString TBoolCondition::getConditionValueAsString(TBoolConditionValue value)
{
    return value == bvYes ? YesText() : value == bvNo ? NoText() : QString();
}

std::unique_ptr<TCondition> TBoolCondition::CreateNew(int fieldID, const QString& fieldLabel, int listType) const
{
    return std::make_unique<TBoolCondition>(fieldID, fieldLabel, listType);
}

void TBoolCondition::CopyValuesTo(TCondition& target) const
{
    TValueCondition::CopyValuesTo(target);
    static_cast<TBoolCondition&>(target).mBool1 = mBool1;
}

QString TBoolCondition::ValueText() const
{
    return mBool1 == 0 ? NoText() : mBool1 == 1 ? YesText() : QString();
}

// The unset state is shown as an empty cell, so skipping empty text lets a row be written and read
// back without changing it.
void TBoolCondition::SetValueFromCell(const QString& text)
{
    if (!text.isEmpty())
        setValueFromString(text);
}

// Compares the numeric states directly: an unset condition, 2, equals only an item value of 2. A
// type other than the two known ones passes.
bool TBoolCondition::PassField(TDataItem* item, TDataField* field)
{
    const int x = item->getValueAsBool(field);
    return mType == bcEqual ? x == mBool1 : mType == bcNotEqual ? x != mBool1 : true;
}

// The words in the file are fixed English, not YesText and NoText, so a filter saved under one
// language loads under another.
void TBoolCondition::AddToXMLNode(TXmlElement& element) const
{
    TCondition::AddToXMLNode(element);
    // An unset value is written as such, so that it reads back unset.
    element.SetAttribute(QStringLiteral("bool1"), mBool1 == 0   ? QStringLiteral("No")
                                                  : mBool1 == 1 ? QStringLiteral("Yes")
                                                                : QStringLiteral("Unset"));
}

void TBoolCondition::LoadFromXMLNode(const TXmlElement& element)
{
    TCondition::LoadFromXMLNode(element);
    const QString text = element.Attribute(QStringLiteral("bool1"));
    // The match is exact, including letter case; a missing attribute or any other word loads as
    // unset.
    mBool1 = text == QLatin1String("Yes") ? 1 : text == QLatin1String("No") ? 0 : 2;
}

// --- Alphabet ---

TAlphabetCondition::TAlphabetCondition(int fieldID, const QString&, int listType)
    : TCondition(fieldID, QString(), listType)
{
    mXMLName = QStringLiteral("alphabetcondition");
}

bool TAlphabetCondition::Pass(TDataItem* item, bool)
{
    // Unlike the value conditions, a null item always fails here; the value is fetched by field
    // id, with no Prepare step.
    if (!item)
        return false;
    // Accented letters count as their plain letters.
    const QString text =
        QString::fromLatin1(ConvertToUSASCII(item->getValueAsStringByID(mFieldID, true))).toLower();
    // "#" stands for characters outside A to Z: "abc" fails, "7" passes, and empty text fails
    // because it holds no character at all.
    if (mLetter == QLatin1String("#")) {
        for (QChar c : text) {
            const char16_t upper = c.toUpper().unicode();
            if (upper < u'A' || upper > u'Z')
                return true;
        }
        return false;
    }
    // Without a letter nothing passes. The test is needed because every string contains the empty
    // string, which would otherwise let all items through.
    return !mLetter.isEmpty() && text.contains(mLetter, Qt::CaseInsensitive);
}

QString TAlphabetCondition::GetDisplayString()
{
    return QStringLiteral("First Letter = \"%1\"").arg(mLetter);
}

std::unique_ptr<TCondition> TAlphabetCondition::CreateNew(int fieldID, const QString& fieldLabel, int listType) const
{
    return std::make_unique<TAlphabetCondition>(fieldID, fieldLabel, listType);
}

// Copies the letter alone, and the target must be a TAlphabetCondition because the cast is
// unchecked.
void TAlphabetCondition::CopyValuesTo(TCondition& target) const
{
    static_cast<TAlphabetCondition&>(target).mLetter = mLetter;
}

void TAlphabetCondition::AddToXMLNode(TXmlElement& element) const
{
    TCondition::AddToXMLNode(element);
    TXmlElement letter = element.AppendChild(QStringLiteral("letter"));
    AppendCDataText(letter, mLetter.trimmed());
}

// Trims just as AddToXMLNode does, so white space around the element's text doesn't become part of
// the letter.
void TAlphabetCondition::LoadFromXMLNode(const TXmlElement& element)
{
    TCondition::LoadFromXMLNode(element);
    mLetter = ChildText(element, "letter").trimmed();
}

// --- Collection ---

TCollectionCondition::TCollectionCondition(int fieldID, const QString& fieldLabel, int listType)
    : TCondition(fieldID, fieldLabel, listType)
{
    mXMLName = QStringLiteral("collectioncondition");
}

// Compares collection ids, not pointers. A null item, or one that belongs to no collection, fails
// whatever id is stored.
bool TCollectionCondition::Pass(TDataItem* item, bool)
{
    TCollectionObject* collection = item ? item->Collection() : nullptr;
    return collection && collection->Id() == mCollectionId;
}

std::unique_ptr<TCondition> TCollectionCondition::CreateNew(int fieldID, const QString& fieldLabel,
                                                            int listType) const
{
    return std::make_unique<TCollectionCondition>(fieldID, fieldLabel, listType);
}

// The id is the only value of this class to hand over; the target must be a TCollectionCondition,
// as the cast does not check it.
void TCollectionCondition::CopyValuesTo(TCondition& target) const
{
    static_cast<TCollectionCondition&>(target).mCollectionId = mCollectionId;
}
