#include "model/cPartialDate.h"

#include "model/XmlValues.h"
#include "model/cCryptStream.h"
#include "model/cLookupLists.h"
#include "services/FormatSettings.h"
#include "services/XmlUtils.h"

#include <QLocale>

namespace {

// The integer text of a direct child; 0 when missing or not a number.
int ChildNumber(const TXmlElement& node, const QString& tag)
{
    bool ok = false;
    const int value = GetXMLElementText(node, tag, true).trimmed().toInt(&ok);
    return ok ? value : 0;
}

// The first occurrence of each name replaced by its number (1-based) as two
// digits, case-sensitive.
void ReplaceNamesByNumbers(QString& text, const QStringList& names)
{
    for (int n = 0; n < names.size(); ++n) {
        const QString& name = names.at(n);
        if (name.isEmpty())
            continue;
        const qsizetype at = text.indexOf(name);
        if (at >= 0)
            text.replace(at, name.size(), QString::asprintf("%.2d", n + 1));
    }
}

bool IsNoDate(TDateTime value)
{
    return value == kNoDate || value == -1.0 || value == kEmptyDate;
}

} // namespace

TPartialDate::TPartialDate(TDataList* yearList) : mYearList(yearList) {}

TPartialDate::~TPartialDate() = default;

void TPartialDate::Clear()
{
    mYear = nullptr;
    mMonth = 0;
    mDay = 0;
}

bool TPartialDate::IsEmpty() const
{
    return !mYear && mMonth == 0 && mDay == 0;
}

bool TPartialDate::HasAllParts() const
{
    return mYear && mMonth >= 1 && mMonth <= 12 && mDay >= 1 && mDay <= 31;
}

bool TPartialDate::IsExact() const
{
    return HasAllParts() && IsValid();
}

bool TPartialDate::IsValid() const
{
    // The year range of a date-time value; larger years are no dates here.
    const int year = YearNumber();
    return year >= 1 && year <= 9999 && QDate::isValid(year, mMonth, mDay);
}

int TPartialDate::YearNumber() const
{
    if (!mYear)
        return 0;
    bool ok = false;
    const int year = mYear->DisplayString().toInt(&ok);
    return ok ? year : 0;
}

TDataItem* TPartialDate::YearByName(const QString& name) const
{
    return mYearList ? mYearList->GetLookupItemByName(name) : nullptr;
}

void TPartialDate::CopyTo(TPartialDate& other) const
{
    other.mYear = mYear;
    other.mMonth = mMonth;
    other.mDay = mDay;
}

void TPartialDate::Update(const TPartialDate& other)
{
    if (!other.mYear)
        return;
    mDay = other.mDay;
    mMonth = other.mMonth;
    mYear = other.mYear;
}

bool TPartialDate::IsEqual(const TPartialDate& other) const
{
    return mYear == other.mYear && mMonth == other.mMonth && mDay == other.mDay;
}

TDateTime TPartialDate::GetExactDate() const
{
    if (IsEmpty())
        return kEmptyDate;
    int year = 1;
    if (mYear) {
        bool ok = false;
        const int named = mYear->DisplayString().toInt(&ok);
        if (ok)
            year = named;
    }
    if (year <= 0)
        return kEmptyDate;
    const int month = mMonth == 0 ? 1 : mMonth;
    const int day = mDay == 0 ? 1 : mDay;
    // Parts that form no calendar date (30 February, month 13) give no
    // date: a made-up date such as today would sort, filter and export as
    // if it were the user's.
    TDateTime value = kEmptyDate;
    if (!TryEncodeDateTime(year, month, day, 0, 0, 0, 0, value))
        return kEmptyDate;
    return value;
}

void TPartialDate::SetExactDate(TDateTime value)
{
    // The model's "no date" values clear rather than become 1 January of
    // year 1 or 29 December 1899.
    if (IsNoDate(value)) {
        Clear();
        return;
    }
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDateTime(value, year, month, day, hour, minute, second, msec);
    if (year < 1) {
        Clear();
        return;
    }
    mYear = YearByName(QString::number(year));
    mMonth = month;
    mDay = day;
}

QString TPartialDate::GetDisplayString() const
{
    if (IsEmpty())
        return QString();
    const TFormatSettings& fs = AppFormatSettings();
    const QString invalid = LangText(QStringLiteral("strkInvalidDate"), QStringLiteral("[Invalid]"));
    if (HasAllParts())
        return IsValid() ? FormatDateTimeWith(fs.shortDateFormat, GetExactDate(), fs) : invalid;
    if (!mYear)
        return QString();
    if (mDay < 1 || mDay > 31) {
        if (mMonth < 1 || mMonth > 12 || mMonth > fs.longMonthNames.size())
            return mYear->DisplayString();
        return QStringLiteral("%1 %2").arg(fs.longMonthNames.at(mMonth - 1), mYear->DisplayString());
    }
    // A day without a valid month: the month counts as January.
    const TDateTime value = GetExactDate();
    return value == kEmptyDate ? invalid : FormatDateTimeWith(fs.shortDateFormat, value, fs);
}

void TPartialDate::ReplaceYearList(TDataList* newYearList, bool rebind)
{
    if (rebind && mYear)
        mYear = newYearList ? newYearList->GetLookupItemByName(mYear->DisplayString()) : nullptr;
    mYearList = newYearList;
}

QString TPartialDate::GetKVXString() const
{
    return QString::asprintf("%.2d-%.2d-%.4d", mDay, mMonth, YearNumber());
}

void TPartialDate::SetFromKVXString(const QString& text)
{
    int year = 0, month = 0, day = 0;
    DecodeDashedDate(text, year, month, day);
    mMonth = month;
    mDay = day;
    if (mYearList && year > 0)
        mYear = YearByName(QString::number(year));
}

void TPartialDate::SetFromString(const QString& text)
{
    if (text.isEmpty()) {
        Clear();
        return;
    }
    QString working = text;
    const TFormatSettings locale = TFormatSettings::FromLocale(QLocale::system());
    // Long names before short ones: a short name is often the start of the
    // long one ("Mar" of "March") and would leave the rest of it behind.
    ReplaceNamesByNumbers(working, locale.longMonthNames);
    ReplaceNamesByNumbers(working, locale.shortMonthNames);
    ReplaceNamesByNumbers(working, locale.longDayNames);
    ReplaceNamesByNumbers(working, locale.shortDayNames);
    TDateTime value = 0;
    if (TryStrToDate(working, AppFormatSettings(), value))
        SetExactDate(value);
}

void TPartialDate::SaveToStream(TCryptWriter& writer) const
{
    writer.WriteInteger(static_cast<std::int32_t>(mYear ? mYear->Id() : -1));
    writer.WriteInteger(static_cast<std::int32_t>(mMonth));
    writer.WriteInteger(static_cast<std::int32_t>(mDay));
}

void TPartialDate::LoadFromStream(TCryptReader& reader)
{
    const int yearID = reader.ReadInteger();
    // A pick list finds the id through its table, not by a search of the list.
    const auto* years = dynamic_cast<const TLookupList*>(mYearList);
    mYear = !mYearList || yearID == -1 ? nullptr
            : years                    ? years->FindByID(yearID)
                                       : mYearList->FindByID(yearID);
    mMonth = reader.ReadInteger();
    mDay = reader.ReadInteger();
}

void TPartialDate::AddToXMLFile(QIODevice& stream, TXMLType xmlType, bool idOnly) const
{
    if (mYear) {
        WriteXMLLine(QStringLiteral("<year>"), stream);
        mYear->AddToXMLFile(stream, xmlType, idOnly);
        WriteXMLLine(QStringLiteral("</year>"), stream);
    }
    if (mMonth != 0)
        WriteXMLIntElement(QStringLiteral("month"), mMonth, stream);
    if (mDay != 0)
        WriteXMLIntElement(QStringLiteral("day"), mDay, stream);
    WriteXMLElement(QStringLiteral("date"), GetDisplayString(), stream);
}

void TPartialDate::AddElementToXMLFile(const QString& tag, const TPartialDate* date, QIODevice& stream,
                                       TXMLType xmlType, bool idOnly)
{
    WriteXMLLine(QStringLiteral("<%1>").arg(tag), stream);
    if (date)
        date->AddToXMLFile(stream, xmlType, idOnly);
    WriteXMLLine(QStringLiteral("</%1>").arg(tag), stream);
}

void TPartialDate::AddToXMLNode(TXmlElement& node, int) const
{
    if (mYear) {
        TXmlElement year = node.AppendChild(QStringLiteral("year"));
        mYear->AddToXMLNode(year, 0);
    }
    if (mMonth != 0)
        AddXMLChildElement(node, QStringLiteral("month"), mMonth);
    if (mDay != 0)
        AddXMLChildElement(node, QStringLiteral("day"), mDay);
    AddXMLChildElement(node, QStringLiteral("date"), GetDisplayString());
}

void TPartialDate::LoadFromXMLNode(const TXmlElement& node, bool overwrite)
{
    if (overwrite || !mYear) {
        // The year entry's own element, or a plain "year" number.
        const TXmlElement yearElement = node.FindElement(QStringLiteral("year"), false);
        QString name = yearElement.isNull()
                           ? QString()
                           : GetXMLElementText(yearElement, QStringLiteral("displayname"), true);
        if (name.isEmpty() || name == QLatin1String("0"))
            name = GetXMLElementText(node, QStringLiteral("year"), true);
        if (!name.isEmpty() && name != QLatin1String("0"))
            mYear = YearByName(name);
    }
    if (overwrite || mMonth == 0)
        mMonth = ChildNumber(node, QStringLiteral("month"));
    if (overwrite || mDay == 0)
        mDay = ChildNumber(node, QStringLiteral("day"));
}

void TPartialDate::MergeFromXMLNode(const TXmlElement& node)
{
    const QString yearName = GetXMLElementText(node, QStringLiteral("year"), true);
    bool agree = true;
    if (mYear)
        agree = YearByName(yearName) == mYear;
    else
        mYear = yearName.isEmpty() ? nullptr : YearByName(yearName);

    const int month = ChildNumber(node, QStringLiteral("month"));
    if (mMonth != 0 || !agree)
        agree = agree && month == mMonth;
    else
        mMonth = month;

    if (mDay == 0 && agree)
        mDay = ChildNumber(node, QStringLiteral("day"));
}
