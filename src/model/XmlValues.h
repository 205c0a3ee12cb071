#pragma once
// The data model's small routines for putting values into XML elements and
// taking them out again, for reading JSON values, and the rules that decide
// whether a value from online data replaces an item's value.
#include "platform/xml/XmlDocument.h"
#include "services/DateUtils.h"
#include "services/Errors.h"

#include <QIODevice>
#include <QJsonValue>
#include <QString>
#include <QVariant>
#include <cstdint>

class TPartialDate;

// Money: the amount times 10000.
using TMoney = std::int64_t;

// The marker a reader gets for a missing element: keep the current value.
inline const QString kIgnoreValue = QStringLiteral("[<<ignorevalue>>]");

// A text that is not the number a conversion needs.
class EConvertError : public EAppError {
public:
    using EAppError::EAppError;
};
// A JSON value of another kind than the reader needs (null included).
class EInvalidCast : public EAppError {
public:
    using EAppError::EAppError;
};

// --- Writing elements ---
// A child holding the value's text; nothing (a null element) for an empty text.
TXmlElement AddXMLChildElement(TXmlElement& parent, const QString& tag, const QVariant& value);
TXmlElement AddXMLChildElementWithAttribute(TXmlElement& parent, const QString& tag, const QVariant& value,
                                            const QString& attributeName, const QVariant& attributeValue);
// A value an item shows from its owner (a story's rating or issue taken
// from its comic): the element holds the text every reader sees, and the
// attribute "inherited" "1" tells this program's reader that the text is
// not the item's own. A value of its own is written as AddXMLChildElement.
TXmlElement AddXMLInheritableChildElement(TXmlElement& parent, const QString& tag, const QString& shown,
                                          bool inherited);
// Always a child; for a date other than 0 with "year", "month", "day" and "date".
TXmlElement AddXMLDateChildElement(TXmlElement& parent, const QString& tag, TDateTime date);
// A child whose content is one CDATA section; "]]>" is written as "]]XXX".
TXmlElement AddXMLCDataElement(TXmlElement& parent, const QString& tag, const QVariant& value, bool trim);

// --- Reading elements ---
QString GetXMLElementText(const TXmlElement& node, const QString& tag, bool directChildrenOnly);
// The text of the first direct child with the tag; empty when that child
// holds a value inherited from the owner.
QString GetXMLOwnElementText(const TXmlElement& node, const QString& tag);
QString GetXMLElementTextOrIgnore(const TXmlElement& node, const QString& tag, bool directChildrenOnly);
QString GetXMLCDataElementText(const TXmlElement& node, const QString& tag, bool decode);
QString GetXMLChildAttribute(const TXmlElement& node, const QString& tag, const QString& attributeName);
QString GetXMLAttribute(const TXmlElement& element, const QString& attributeName);
QString GetXMLElementTextByAttribute(const TXmlElement& element, const QString& tag, const QString& attributeName,
                                     const QString& attributeValue);
// When a descendant with the tag exists and overwrite is set or the date is
// empty, the date reads itself from the first such element.
void LoadPartialDateFromXMLChild(const TXmlElement& node, const QString& tag, bool overwrite, TPartialDate& date);
// Whole Unix seconds (UTC) as a local date-time; 0 for an empty text.
// Raises EConvertError for a text that is not a whole number.
TDateTime GetXMLElementUnixTime(const TXmlElement& node, const QString& tag, bool directChildrenOnly);
// A price from online text (currency signs, an entity or a code around it);
// 0 when empty or unreadable. Never raises.
TMoney GetXMLElementPrice(const TXmlElement& node, const QString& tag, bool directChildrenOnly);
// The price rule on a text, with the decimal separator of the user's locale.
TMoney ParseXMLPriceText(const QString& text, QChar decimalSeparator);

// "addeddate" with "timestamp" in UTC Unix seconds. A local time inside the
// hour skipped when daylight-saving time begins moves one hour on (the
// caller's value too).
void WriteAddedDateToXMLFile(TDateTime& date, QIODevice& stream);

// --- JSON (a missing pair is an undefined value) ---
void ReadJSONString(const QJsonValue& value, QString& target);
void ReadJSONInteger(const QJsonValue& value, int& target);
void ReadJSONBool(const QJsonValue& value, bool& target);
QString GetJSONString(const QJsonValue& value, const QString& defaultValue);
int GetJSONInteger(const QJsonValue& value, int defaultValue);
bool GetJSONBool(const QJsonValue& value, bool defaultValue);

// --- Whether a value from online data replaces the item's value ---
// updateMode: 1 fill only when empty, 2 always; addFlag 1: take it when adding.
bool ShouldUpdateStringValue(bool forced, bool updating, int updateMode, int addFlag, const QString& current);
bool ShouldUpdateFileValue(bool forced, bool updating, int updateMode, int addFlag, const QString& currentPath);
bool ShouldUpdateIntegerValue(bool forced, bool updating, int updateMode, int addFlag, int current, int emptyValue);
bool ShouldUpdateNumberValue(bool forced, bool updating, int updateMode, int addFlag, std::int64_t current);
bool ShouldUpdateValue(bool forced, bool updating, int updateMode, int addFlag);
