#pragma once
// Small readers and writers of reply and saved-list elements that the
// barcode, favourite, release and counter objects share.
#include "comic/ComicXml.h"
#include "online/OnlineXml.h"
#include "platform/xml/XmlDocument.h"

#include <QDate>
#include <QString>

namespace ik::online {

inline QString DayText(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace ik::online
