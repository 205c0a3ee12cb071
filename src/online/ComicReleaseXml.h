#pragma once
// Small readers and writers of reply and saved-list elements that the
// barcode, favourite, release and counter objects share.
#include "online/OnlineXml.h"
#include "platform/xml/XmlDocument.h"

#include <QDate>
#include <QString>

namespace ik::online {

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

} // namespace ik::online
