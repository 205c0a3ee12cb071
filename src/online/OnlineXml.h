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
