#pragma once
// Small readers and writers of reply and saved-list elements that the
// barcode, favourite, release and counter objects share.
#include "platform/xml/XmlDocument.h"

#include <QDate>
#include <QString>

namespace ik::online {

inline QString ChildText(const TXmlElement& element, const QString& tag)
{
    return element.FirstChildElement(tag).Text();
}

// An empty value is not written (saved lists leave empty values out).
inline void AddText(TXmlElement& parent, const QString& tag, const QString& value)
{
    if (!value.isEmpty())
        parent.AppendChild(tag).AppendText(value);
}

inline int IntegerOr(const QString& text, int fallback)
{
    bool isNumber = false;
    const int value = text.trimmed().toInt(&isNumber);
    return isNumber ? value : fallback;
}

inline QString DayText(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// The XML text of an element and everything in it.
QString ElementText(const TXmlElement& element);

} // namespace ik::online
