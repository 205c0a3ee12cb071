/*
 * Moves values between the data model and XML elements or JSON values, and decides whether a value
 * from online data may replace a stored one. The XML writers turn a value into text first and,
 * apart from the date writer, append nothing when that text is empty. The JSON readers leave the
 * target alone when a pair is missing and throw on a value of the wrong kind, which lets the Get
 * forms start from a default. The functions keep no state of their own between calls.
 */
#include "model/XmlValues.h"

#include "model/cPartialDate.h"

#include "services/FileUtils.h"
#include "services/FormatSettings.h"
#include "services/TextUtils.h"
#include "services/XmlUtils.h"

#include <QLocale>
#include <QTimeZone>
#include <cmath>

namespace {

QString VariantText(const QVariant& value)
{
    return value.isValid() ? value.toString() : QString();
}

bool IsDigit(QChar c)
{
    // Only the ASCII digits count; QChar::isDigit would also accept the digits of other scripts.
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The local date-time of a TDateTime, false when that local time does not
// exist (it lies in the hour skipped when daylight-saving time begins).
bool LocalTimeExists(TDateTime value)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDateTime(value, year, month, day, hour, minute, second, msec);
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, msec);
    // Qt either reports a skipped local time as invalid or shifts it, so the result is read back
    // and compared: a 02:30 that comes back as 03:30 did not exist.
    const QDateTime local(date, time, Qt::LocalTime);
    return local.isValid() && local.date() == date && local.time() == time;
}

} // namespace

// --- Writing elements ---

TXmlElement AddXMLChildElement(TXmlElement& parent, const QString& tag, const QVariant& value)
{
    const QString text = VariantText(value);
    if (text.isEmpty())
        return {};
    // Appended only once the text is known to be non-empty, so the parent never gets an empty tag
    // from here.
    TXmlElement child = parent.AppendChild(tag);
    child.AppendText(text);
    return child;
}

TXmlElement AddXMLChildElementWithAttribute(TXmlElement& parent, const QString& tag, const QVariant& value,
                                            const QString& attributeName, const QVariant& attributeValue)
{
    TXmlElement child = AddXMLChildElement(parent, tag, value);
    // An empty value makes no child, so its attribute is left out too, even when attributeValue
    // has a text.
    if (child)
        child.SetAttribute(attributeName, VariantText(attributeValue));
    return child;
}

TXmlElement AddXMLInheritableChildElement(TXmlElement& parent, const QString& tag, const QString& shown,
                                          bool inherited)
{
    TXmlElement child = AddXMLChildElement(parent, tag, shown);
    // The attribute is left off for an own value, not written as "0"; GetXMLOwnElementText tests
    // for exactly "1".
    if (child && inherited)
        child.SetAttribute(QStringLiteral("inherited"), QStringLiteral("1"));
    return child;
}

TXmlElement AddXMLDateChildElement(TXmlElement& parent, const QString& tag, TDateTime date)
{
    // Appended before the date is looked at, so an unset date still leaves an empty element with
    // the tag.
    TXmlElement child = parent.AppendChild(tag);
    // An impossible date (NaN, beyond year 9999) is written as no date.
    if (date != 0 && IsPossibleDate(date)) {
        const QDate day = DateOf(date);
        AddXMLChildElement(child, QStringLiteral("year"), day.year());
        AddXMLChildElement(child, QStringLiteral("month"), day.month());
        AddXMLChildElement(child, QStringLiteral("day"), day.day());
        AddXMLChildElement(child, QStringLiteral("date"), DateToStrOrEmpty(date));
    }
    return child;
}

TXmlElement AddXMLCDataElement(TXmlElement& parent, const QString& tag, const QVariant& value, bool trim)
{
    QString text = VariantText(value);
    if (text.isEmpty())
        return {};
    // A CDATA section cannot hold its own end marker.
    text.replace(QStringLiteral("]]>"), QStringLiteral("]]XXX"), Qt::CaseInsensitive);
    // Trimming comes after the test for an empty text, so a value of blanks alone still makes a
    // child, with an empty section.
    if (trim)
        text = text.trimmed();
    TXmlElement child = parent.AppendChild(tag);
    child.AppendCData(text);
    return child;
}

// --- Reading elements ---

QString GetXMLElementText(const TXmlElement& node, const QString& tag, bool directChildrenOnly)
{
    return node.FindElement(tag, directChildrenOnly).Text();
}

QString GetXMLOwnElementText(const TXmlElement& node, const QString& tag)
{
    const TXmlElement element = node.FindElement(tag, true);
    if (element.Attribute(QStringLiteral("inherited")) == QLatin1String("1"))
        return QString();
    return element.Text();
}

void LoadPartialDateFromXMLChild(const TXmlElement& node, const QString& tag, bool overwrite, TPartialDate& date)
{
    const TXmlElement element = node.FindElement(tag, false);
    if (element.isNull() || !(overwrite || date.IsEmpty()))
        return;
    date.LoadFromXMLNode(element, overwrite);
}

QString GetXMLElementTextOrIgnore(const TXmlElement& node, const QString& tag, bool directChildrenOnly)
{
    const TXmlElement found = node.FindElement(tag, directChildrenOnly);
    // An element that is there but empty gives its own text, which keeps "set to nothing" apart
    // from "not mentioned".
    return found ? found.Text() : kIgnoreValue;
}

QString GetXMLCDataElementText(const TXmlElement& node, const QString& tag, bool decode)
{
    QString text = NormalizeLineBreaks(node.FirstChildElement(tag).Text());
    if (decode)
        text = HTMLDecode(text);
    // Reverses the replacement made by AddXMLCDataElement, after any decoding: "a]]XXXb" reads
    // back as "a]]>b".
    text.replace(QStringLiteral("]]XXX"), QStringLiteral("]]>"));
    return text;
}

QString GetXMLChildAttribute(const TXmlElement& node, const QString& tag, const QString& attributeName)
{
    return node.FirstChildElement(tag).Attribute(attributeName);
}

QString GetXMLAttribute(const TXmlElement& element, const QString& attributeName)
{
    return element.Attribute(attributeName);
}

QString GetXMLElementTextByAttribute(const TXmlElement& element, const QString& tag, const QString& attributeName,
                                     const QString& attributeValue)
{
    // The first element whose attribute matches exactly wins; later ones with the same value are
    // not looked at.
    for (const TXmlElement& candidate : element.ElementsByTagName(tag))
        if (candidate.Attribute(attributeName) == attributeValue)
            return candidate.Text();
    return QString();
}

TDateTime GetXMLElementUnixTime(const TXmlElement& node, const QString& tag, bool directChildrenOnly)
{
    const QString text = GetXMLElementText(node, tag, directChildrenOnly);
    if (text.isEmpty())
        return 0;
    bool ok = false;
    // Blanks around the number are accepted, but a text of blanks alone is not empty for the test
    // above and ends in the exception.
    const qint64 seconds = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return UnixUTCToDateTime(seconds);
}

// Cuts the text down to one number in the form the conversion expects. With "," as the separator,
// "US$12.50" loses "US$", the character after the digits 12 becomes ",", and "12,50" is converted
// to 12.5, which as money is 125000.
TMoney ParseXMLPriceText(const QString& source, QChar decimalSeparator)
{
    QString text = source.trimmed();
    if (text.isEmpty())
        return 0;
    // One HTML entity name goes; its ";" stays and is skipped below.
    const qsizetype amp = text.indexOf(QLatin1Char('&'));
    if (amp >= 0) {
        // The entity must go before the search for digits, because a numeric one has digits of its
        // own: "&#8364;12" would otherwise start at 8364, and now becomes ";12".
        const qsizetype semi = text.indexOf(QLatin1Char(';'), amp);
        if (semi >= 0)
            text.remove(amp, semi - amp);
    }
    if (text.isEmpty())
        return 0;
    // Positions are counted from 0 here; "before the last character" is < last.
    qsizetype last = text.size() - 1;
    qsizetype i = 0;
    // The last character is never skipped, so a text without digits shrinks to that one character
    // and is left for the conversion to refuse.
    while (i < last && !IsDigit(text.at(i)))
        ++i;
    text = text.mid(i);
    last = text.size() - 1;
    qsizetype j = 0;
    while (j < last && IsDigit(text.at(j)))
        ++j;
    if (j < last) {
        // Whatever follows the whole part is taken as the decimal separator, so "12.50" and
        // "12,50" give the same amount in either locale.
        text[j] = decimalSeparator;
        qsizetype k = j + 1;
        while (k < last && IsDigit(text.at(k)))
            ++k;
        if (k < last)
            text = text.left(k + 1);
    }
    double value = 0;
    if (!TryTextToFloat(text, decimalSeparator, value) || !std::isfinite(value))
        return 0;
    // An amount too large for money would wrap; it counts as unreadable.
    return AmountToMoney(value).value_or(0);
}

TMoney GetXMLElementPrice(const TXmlElement& node, const QString& tag, bool directChildrenOnly)
{
    return ParseXMLPriceText(GetXMLElementText(node, tag, directChildrenOnly), AppFormatSettings().decimalSeparator);
}

void WriteAddedDateToXMLFile(TDateTime& date, QIODevice& stream)
{
    // A TDateTime counts days, so 1.0 / 24.0 is one hour: a skipped 02:30 becomes 03:30 before the
    // timestamp is worked out.
    if (!LocalTimeExists(date))
        date += 1.0 / 24.0;
    WriteXMLLine(QStringLiteral("<addeddate>"), stream);
    WriteXMLElement(QStringLiteral("timestamp"), QString::number(DateTimeToUnixUTC(date)), stream);
    WriteXMLLine(QStringLiteral("</addeddate>"), stream);
}

// --- JSON ---

void ReadJSONString(const QJsonValue& value, QString& target)
{
    if (value.isUndefined())
        return;
    QString text;
    if (value.isString()) {
        text = value.toString();
    } else if (value.isDouble()) {
        const double number = value.toDouble();
        // A whole number below 1e15 prints as an integer, 1987.0 as "1987"; fractions and larger
        // numbers get up to 15 significant digits.
        text = number == std::floor(number) && std::fabs(number) < 1e15 ? QString::number(static_cast<qint64>(number))
                                                                       : QString::number(number, 'g', 15);
    } else {
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    }
    // An empty JSON text does not erase what the target already holds.
    if (!text.isEmpty())
        target = text;
}

void ReadJSONInteger(const QJsonValue& value, int& target)
{
    if (value.isUndefined())
        return;
    if (!value.isDouble())
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    const double number = value.toDouble();
    // A negative number or one above the int range is passed over without an error and the target
    // stays; a fraction is cut off, so 7.9 gives 7.
    if (number >= 0 && number <= 2147483647.0)
        target = static_cast<int>(number);
}

void ReadJSONBool(const QJsonValue& value, bool& target)
{
    if (value.isUndefined())
        return;
    if (!value.isBool())
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    target = value.toBool();
}

QString GetJSONString(const QJsonValue& value, const QString& defaultValue)
{
    // The default is returned for an empty text as well as for a missing pair; a value of the
    // wrong kind still throws.
    QString result = defaultValue;
    ReadJSONString(value, result);
    return result;
}

int GetJSONInteger(const QJsonValue& value, int defaultValue)
{
    // The default also comes back for a number that ReadJSONInteger passes over, such as -1.
    int result = defaultValue;
    ReadJSONInteger(value, result);
    return result;
}

bool GetJSONBool(const QJsonValue& value, bool defaultValue)
{
    bool result = defaultValue;
    ReadJSONBool(value, result);
    return result;
}

// --- Update rules ---

bool ShouldUpdateStringValue(bool forced, bool updating, int updateMode, int addFlag, const QString& current)
{
    // The order of the tests is the rule: forced beats the rest, and addFlag counts only when not
    // updating. While updating, a mode other than 1 or 2 keeps the current value.
    if (forced)
        return true;
    if (updating)
        return updateMode == 2 || (updateMode == 1 && current.isEmpty());
    return addFlag == 1;
}

bool ShouldUpdateFileValue(bool forced, bool updating, int updateMode, int addFlag, const QString& currentPath)
{
    if (forced)
        return true;
    // A path whose file is gone counts as empty, so mode 1 fills it again.
    if (updating)
        return updateMode == 2 || (updateMode == 1 && (currentPath.isEmpty() || !SafeFileExists(currentPath)));
    return addFlag == 1;
}

bool ShouldUpdateIntegerValue(bool forced, bool updating, int updateMode, int addFlag, int current, int emptyValue)
{
    if (forced)
        return true;
    // All values up to emptyValue count as empty: with emptyValue 0, a current -1 is filled and a
    // 3 is kept.
    if (updating)
        return updateMode == 2 || (updateMode == 1 && current <= emptyValue);
    return addFlag == 1;
}

bool ShouldUpdateNumberValue(bool forced, bool updating, int updateMode, int addFlag, std::int64_t current)
{
    if (forced)
        return true;
    if (updating)
        return updateMode == 2 || (updateMode == 1 && current <= 0);
    return addFlag == 1;
}

bool ShouldUpdateValue(bool forced, bool updating, int updateMode, int addFlag)
{
    if (forced)
        return true;
    // There is no current value to look at here, so mode 1 takes the new value just as mode 2
    // does.
    if (updating)
        return updateMode == 1 || updateMode == 2;
    return addFlag == 1;
}
