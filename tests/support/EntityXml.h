#pragma once
// Documents with nested entities: five levels of ten references each, so
// that one reference to the last one stands for 100,000 copies of the first.
// A reader that expanded them would ask for megabytes per reference; every
// reader of the program refuses such documents.
#include <QString>

namespace ik::test {

inline QString NestedEntitySubset(const QString& rootTag)
{
    QString subset = QStringLiteral("<!DOCTYPE %1 [\n<!ENTITY lol0 \"lol\">\n").arg(rootTag);
    for (int level = 1; level <= 5; ++level)
        subset += QStringLiteral("<!ENTITY lol%1 \"%2\">\n")
                      .arg(level)
                      .arg(QStringLiteral("&lol%1;").arg(level - 1).repeated(10));
    return subset + QStringLiteral("]>\n");
}

// The XML text with the subset placed before its document element (after
// the declaration, when it has one) and every occurrence of the text
// replaced by a reference to the deepest entity.
inline QString WithNestedEntities(QString xml, const QString& replaced)
{
    qsizetype at = 0;
    if (xml.startsWith(QLatin1String("<?xml")))
        at = xml.indexOf(QLatin1String("?>")) + 2;
    qsizetype rootStart = at;
    while (rootStart < xml.size()
           && (xml.at(rootStart) != QLatin1Char('<') || xml.mid(rootStart, 2) == QLatin1String("<?")
               || xml.mid(rootStart, 4) == QLatin1String("<!--")))
        rootStart = xml.at(rootStart) == QLatin1Char('<') ? xml.indexOf(QLatin1Char('>'), rootStart) + 1
                                                         : rootStart + 1;
    qsizetype nameEnd = rootStart + 1;
    while (nameEnd < xml.size() && !xml.at(nameEnd).isSpace() && xml.at(nameEnd) != QLatin1Char('>')
           && xml.at(nameEnd) != QLatin1Char('/'))
        ++nameEnd;
    const QString rootTag = xml.mid(rootStart + 1, nameEnd - rootStart - 1);
    xml.replace(replaced, QStringLiteral("&lol5;"));
    xml.insert(rootStart, NestedEntitySubset(rootTag));
    return xml;
}

} // namespace ik::test
