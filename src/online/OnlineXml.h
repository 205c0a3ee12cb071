#pragma once
// The two small helpers every reader and writer of the online XML uses.
#include "platform/xml/XmlDocument.h"

#include <QString>

// The text of the first direct child named tag (empty when there is none).
inline QString ChildText(const TXmlElement& element, const QString& tag)
{
    return element.FirstChildElement(tag).Text();
}

// Appends <tag>value</tag>; an empty value is left out, as the saved forms do.
inline void AddText(TXmlElement& parent, const QString& tag, const QString& value)
{
    if (!value.isEmpty())
        parent.AppendChild(tag).AppendText(value);
}

// The element with its children as XML text (empty for a null element).
QString ElementXml(const TXmlElement& element);

// The first element named tag below element that is not part of a "match"
// block: a detail reply repeats its result's summary in a match block,
// whose "previewart" is a Yes/No flag, not the picture's address.
inline TXmlElement FindOutsideMatch(const TXmlElement& element, const QString& tag)
{
    if (element.isNull())
        return TXmlElement();
    for (const TXmlElement& found : element.ElementsByTagName(tag)) {
        bool inMatch = false;
        for (TXmlElement parent = found.Parent(); parent && !(parent == element); parent = parent.Parent())
            if (parent.TagName() == QLatin1String("match")) {
                inMatch = true;
                break;
            }
        if (!inMatch)
            return found;
    }
    return TXmlElement();
}
