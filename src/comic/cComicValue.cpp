/*
 * Stores a price for one grade of a comic as a 64-bit integer of ten-thousandths and moves it
 * between the binary stream, three XML forms and display text. The stream and XML readers turn
 * amounts into this integer, while the writers and the formatting functions divide by 10000 again.
 * Writers and readers come in pairs that must agree on field order, tag names and separators.
 * Field reads by id go through one test that splits the value's own fields from those of the base
 * item. Link and grade match are worked out on demand from the owning comic, so they depend on the
 * owner being a main-list item.
 */
#include "comic/cComicValue.h"

#include "comic/ComicFieldIDs.h"
#include "comic/ComicTables.h"
#include "model/XmlValues.h"
#include "model/cCryptStream.h"
#include "platform/xml/XmlDocument.h"
#include "services/FormatSettings.h"
#include "services/ServiceAddresses.h"
#include "services/TextUtils.h"
#include "services/XmlUtils.h"

#include <array>
#include <cmath>

using namespace ComicFieldID;

namespace {

// A null field gives -1 instead of being dereferenced, so getValueAsString can test the id without
// a check of its own.
int FieldIdOf(const TDataField* field)
{
    return field ? field->RawID() : -1;
}

// An amount that does not fit a 64-bit currency (or is no number) reads as none.
std::int64_t ToMoney(double amount)
{
    return AmountToMoney(amount).value_or(0);
}

QString Flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// A collection's values name a few grades ("9.8", "NM") over and over: a
// grade read again shares the copy of its last reading. The texts are kept
// per thread, so that loads on different threads never meet.
QString SharedGrade(QString grade)
{
    // The array is a ring: the 33rd distinct grade overwrites the first one stored, however often
    // that one was used since. Strings already handed out are unaffected, because QString counts
    // its references.
    constexpr std::size_t kKept = 32;
    static thread_local std::array<QString, kKept> recent;
    static thread_local std::size_t next = 0;
    // Slots not yet filled hold empty strings, so an empty grade is returned before the search and
    // never takes up a slot.
    if (grade.isEmpty())
        return grade;
    for (const QString& known : recent)
        if (known == grade)
            return known;
    recent[next] = grade;
    next = (next + 1) % kKept;
    return grade;
}

// Text that is no whole number, such as "12x", or that overflows an int gives 0, which Url and
// IsEmpty treat as no id.
int IntOrZero(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

QString Direct(const TXmlElement& element, const char* tag)
{
    return GetXMLElementText(element, QString::fromLatin1(tag), true);
}

// Digits of the amount with the program's separators, rounded to the decimals.
QString NumberText(std::int64_t amount, int decimals)
{
    const TFormatSettings& format = AppFormatSettings();
    // The sign is dropped here and put back at the end, since the grouping below counts
    // characters: with the minus kept, "-123" would become "-,123".
    const double value = std::fabs(static_cast<double>(amount) / 10000.0);
    QString digits = QString::number(value, 'f', decimals);
    QString fraction;
    if (const qsizetype dot = digits.indexOf(QLatin1Char('.')); dot >= 0) {
        fraction = format.decimalSeparator + digits.mid(dot + 1);
        digits.truncate(dot);
    }
    // Works from right to left so that an insertion doesn't shift the positions still to come:
    // "1234567" gets a separator at 4, then at 1, giving "1,234,567". Position 0 is excluded, so
    // "123456" gets no leading separator. A null separator turns grouping off.
    if (!format.thousandSeparator.isNull())
        for (qsizetype position = digits.size() - 3; position > 0; position -= 3)
            digits.insert(position, format.thousandSeparator);
    return (amount < 0 ? QStringLiteral("-") : QString()) + digits + fraction;
}

} // namespace

QString ComicCurrencyText(std::int64_t amount, int decimals)
{
    const TFormatSettings& format = AppFormatSettings();
    const QString number = NumberText(amount, decimals);
    // For 12.5 with two decimals and "$" the cases give "12.50$", "$ 12.50" and "12.50 $"; any
    // other format number gives "$12.50".
    switch (format.currencyFormat) {
    case 1: return number + format.currencyString;
    case 2: return format.currencyString + QLatin1Char(' ') + number;
    case 3: return number + QLatin1Char(' ') + format.currencyString;
    default: return format.currencyString + number;
    }
}

// Leaves out thousands separators, so 12345000 becomes "1234.50" with a point as separator.
// LoadTesselFieldsFromXMLNode parses this text with the same decimal separator; digits past the
// second decimal are rounded away.
QString ComicAmountText(std::int64_t amount)
{
    const QString number = QString::number(static_cast<double>(amount) / 10000.0, 'f', 2);
    return QString(number).replace(QLatin1Char('.'), AppFormatSettings().decimalSeparator);
}

// --- TComicValue ---

TComicValue::TComicValue(TDataObject* owner, TDataObject* parent)
    : TDataItem(owner, parent)
{
}

// An id of the value itself wins over the comic's. The fallback needs an owner that is a main-list
// item with a positive online id.
QString TComicValue::Url()
{
    const QString base = ServiceBase(TServiceHost::MakerSite);
    if (mCovrPriceId > 0)
        return base + QStringLiteral("/comic/covrprice?id=%1").arg(mCovrPriceId);
    auto* comic = dynamic_cast<TDataItem*>(mOwner);
    if (comic && comic->GetListType() == kListTypeMain) {
        const int comicID = comic->getValueAsIntegerByID(dfQZComicID);
        if (comicID > 0)
            return base + QStringLiteral("/comic/covrprice?comicId=%1").arg(comicID);
    }
    return QString();
}

bool TComicValue::IsMatch()
{
    auto* comic = dynamic_cast<TDataItem*>(mOwner);
    if (!comic || comic->GetListType() != kListTypeMain)
        return false;
    // The comic's grade item is named after its grade row and sorts by the
    // row's number; its bucket comes from the same row.
    const int grade = comic->getValueAsIntegerByID(dfGrade);
    // Tries the exact grade number first and the bucket second. A row number of 0 skips the first
    // test and can match by bucket only.
    if (grade > 0 && IsGradeRow(grade) && GradeNumberText(grade) == mGrade)
        return true;
    return IsGradeRow(grade) && GradeBucket(grade) == mGrade;
}

void TComicValue::Clear()
{
    mCovrPriceId = 0;
    mGrade.clear();
    mSlabbed = false;
    mValue = 0;
    mStale = false;
}

// A grade alone doesn't count: without a positive amount or id the value is empty.
bool TComicValue::IsEmpty() const
{
    return mValue <= 0 && mCovrPriceId <= 0;
}

// Writes the full current layout without a version test. LoadFromStream must read in this same
// order, so a new field needs a version check there.
void TComicValue::SaveToStream(TCryptWriter& writer)
{
    TDataItem::SaveToStream(writer);
    writer.WriteInteger(static_cast<std::int32_t>(mCovrPriceId));
    writer.WriteString(mGrade);
    writer.WriteFloat(static_cast<double>(mValue) / 10000.0);
    writer.WriteBoolean(mSlabbed);
    writer.WriteBoolean(mStale);
}

void TComicValue::LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion)
{
    TDataItem::LoadFromStream(reader, baseVersion, appVersion);
    // Older streams have no id at this place; reading one would consume the start of the grade and
    // shift all that follows. A field skipped for its version keeps what the object held before,
    // so loading expects a fresh or cleared object.
    if (appVersion >= 2304)
        mCovrPriceId = reader.ReadInteger();
    mGrade = SharedGrade(reader.ReadString());
    mValue = ToMoney(reader.ReadFloat());
    if (appVersion >= 2301) {
        mSlabbed = reader.ReadBoolean();
        mStale = reader.ReadBoolean();
    }
}

// An amount of 127500 is shown rounded to whole units, as 13 with its currency, while "valuefloat"
// carries "12.7500". The last two elements, "url" and "ismatch", are derived and LoadFromXMLNode
// ignores them.
void TComicValue::AddToXMLNode(TXmlElement& element, int)
{
    const auto text = [this](int fieldID) { return FieldText(fieldID); };
    AddXMLChildElement(element, QStringLiteral("cpid"), text(lfComicValuefCovrPriceID));
    AddXMLChildElement(element, QStringLiteral("grade"), text(lfComicValueGrade));
    AddXMLChildElement(element, QStringLiteral("value"), text(lfComicValueValue));
    // The shown amount has the currency and thousands separators; the plain
    // number reads back.
    if (mValue > 0)
        AddXMLChildElement(element, QStringLiteral("valuefloat"),
                           QString::asprintf("%.4f", static_cast<double>(mValue) / 10000.0));
    AddXMLChildElement(element, QStringLiteral("slabbed"), Flag(mSlabbed));
    AddXMLChildElement(element, QStringLiteral("stale"), Flag(mStale));
    AddXMLChildElement(element, QStringLiteral("url"), Url());
    AddXMLChildElement(element, QStringLiteral("ismatch"), Flag(IsMatch()));
}

void TComicValue::LoadFromXMLNode(const TXmlElement& element, bool overwrite)
{
    // Prefers the plain number, which has a point whatever the program's separator is. Without it
    // the shown text is parsed, which has already lost its fraction if AddToXMLNode wrote it.
    const auto readValue = [&element]() {
        if (const QString plain = Direct(element, "valuefloat"); !plain.isEmpty())
            return ToMoney(StrToFloatAnySep(plain, QLatin1Char('.')));
        return ToMoney(StrToFloatDigitsDef(Direct(element, "value"), AppFormatSettings().decimalSeparator, 0));
    };
    if (overwrite) {
        mCovrPriceId = IntOrZero(Direct(element, "cpid"));
        mGrade = Direct(element, "grade");
        mValue = readValue();
        mSlabbed = Direct(element, "slabbed") == QLatin1String("1");
        mStale = Direct(element, "stale") == QLatin1String("1");
        return;
    }
    // Without overwrite only a missing grade or amount is filled in; id, slabbed and stale keep
    // their present values.
    if (mGrade.isEmpty())
        mGrade = Direct(element, "grade");
    if (mValue <= 0)
        mValue = readValue();
}

void TComicValue::AddToXMLFile(QIODevice& stream, TXMLType xmlType, bool)
{
    if (xmlType != xmlTessel)
        return;
    WriteXMLElement(QStringLiteral("id"), QString::number(mCovrPriceId), stream);
    WriteXMLElement(QStringLiteral("grade"), mGrade, stream);
    WriteXMLAttrElement(QStringLiteral("value"), mValue > 0 ? ComicAmountText(mValue) : QString(),
                        QStringLiteral("currency"), AppFormatSettings().currencyString, stream);
    // This form stores the opposite of slabbed, so a slabbed value writes "0".
    WriteXMLElement(QStringLiteral("raw"), Flag(!mSlabbed), stream);
    WriteXMLElement(QStringLiteral("stale"), Flag(mStale), stream);
}

void TComicValue::LoadTesselFieldsFromXMLNode(const TXmlElement& element)
{
    mCovrPriceId = IntOrZero(Direct(element, "id"));
    mGrade = Direct(element, "grade");
    mValue = ToMoney(StrToFloatAnySep(Direct(element, "value"), AppFormatSettings().decimalSeparator));
    // Only an exact "0" means slabbed; absent or other text leaves the value raw.
    mSlabbed = Direct(element, "raw") == QLatin1String("0");
    mStale = Direct(element, "stale") == QLatin1String("1");
}

void TComicValue::LoadFromXMLAlmanex(const TXmlElement& element)
{
    const QString tag = QStringLiteral("value");
    // The details are attributes of the "value" child, unlike the other two XML forms, which use
    // child elements.
    const auto attribute = [&](const char* name) { return GetXMLChildAttribute(element, tag, QString::fromLatin1(name)); };
    mCovrPriceId = IntOrZero(attribute("covrprice-id"));
    mGrade = attribute("covrprice-grade");
    mSlabbed = attribute("covrprice-raw") == QLatin1String("0");
    mStale = attribute("covrprice-stale") == QLatin1String("1");
    mValue = GetXMLElementPrice(element, tag, true);
}

std::unique_ptr<TDataItem> TComicValue::CreateNew(TDataObject* owner, TDataObject* parent)
{
    return std::make_unique<TComicValue>(owner, parent);
}

// Copy, CopyFrom and Update all rely on this, so a new field has to be added here as well as in
// Clear and IsEqual.
void TComicValue::CopyValueFields(const TComicValue& source)
{
    mCovrPriceId = source.mCovrPriceId;
    mGrade = source.mGrade;
    mSlabbed = source.mSlabbed;
    mValue = source.mValue;
    mStale = source.mStale;
}

std::unique_ptr<TDataItem> TComicValue::Copy(TDataObject* owner, TDataObject* parent, bool copyID, bool copyHash)
{
    std::unique_ptr<TDataItem> result = TDataItem::Copy(owner, parent, copyID, copyHash);
    if (auto* copy = dynamic_cast<TComicValue*>(result.get()))
        copy->CopyValueFields(*this);
    return result;
}

void TComicValue::CopyFrom(TDataItem* source, bool copyID, bool copyHash)
{
    // A null source or one of another class changes nothing, not even the base item's part.
    auto* value = dynamic_cast<TComicValue*>(source);
    if (!value)
        return;
    TDataItem::CopyFrom(source, copyID, copyHash);
    CopyValueFields(*value);
}

// Takes over the five value fields only; the base item's data stays as it is and the id set is not
// used.
void TComicValue::Update(TDataItem* source, const TIDSet&)
{
    if (auto* value = dynamic_cast<TComicValue*>(source))
        CopyValueFields(*value);
}

// Must list the same ids as FieldText: one missing here goes to the base class, and one missing
// there reads as empty text.
bool TComicValue::IsValueField(int fieldID)
{
    return fieldID == lfComicValueGrade || fieldID == lfComicValueValue || fieldID == lfComicValueSlabbed
           || fieldID == lfComicValueStale || fieldID == lfComicValuefCovrPriceID;
}

QString TComicValue::FieldText(int fieldID) const
{
    switch (fieldID) {
    case lfComicValueGrade: return mGrade;
    case lfComicValueValue: return mValue > 0 ? ComicCurrencyText(mValue, 0) : QString();
    case lfComicValueSlabbed: return BoolToYesNo(mSlabbed);
    case lfComicValueStale: return BoolToYesNo(mStale);
    case lfComicValuefCovrPriceID: return mCovrPriceId > 0 ? QString::number(mCovrPriceId) : QString();
    default: return QString();
    }
}

QString TComicValue::getValueAsString(TDataField* field, bool inherit)
{
    const int fieldID = FieldIdOf(field);
    return IsValueField(fieldID) ? FieldText(fieldID) : TDataItem::getValueAsString(field, inherit);
}

bool TComicValue::IsEqual(TDataItem* other)
{
    auto* value = dynamic_cast<TComicValue*>(other);
    return value && TDataItem::IsEqual(other) && value->mCovrPriceId == mCovrPriceId && value->mGrade == mGrade
           && value->mSlabbed == mSlabbed && value->mValue == mValue && value->mStale == mStale;
}

// --- TComicValueList ---

TDataItem* TComicValueList::AddNew()
{
    // The list takes over the new object, so the caller gets a pointer it must not delete.
    const int index = AddOwned(std::make_unique<TComicValue>(this, this));
    return getItem(index);
}

// The cast is unchecked and relies on the list holding nothing but TComicValue items, as AddNew
// creates them.
TComicValue* TComicValueList::getValue(int index) const
{
    return static_cast<TComicValue*>(getItem(index));
}

// --- TCovrPriceField ---

int TCovrPriceField::Compare(TDataItem* item1, TDataItem* item2)
{
    // A missing item counts as -1, so it sorts before an item whose amount is 0, and two missing
    // items compare equal.
    const double a = item1 ? item1->getValueAsFloat(this) : -1;
    const double b = item2 ? item2->getValueAsFloat(this) : -1;
    if (a > b)
        return 1;
    return a < b ? -1 : 0;
}

bool TCovrPriceField::AllowExport()
{
    return false;
}
