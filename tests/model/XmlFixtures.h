#pragma once
// XML documents for tests of the model's XML forms.
#include "model/cData.h"
#include "platform/xml/XmlDocument.h"
#include "services/XmlUtils.h"

#include <QIODevice>
#include <gtest/gtest.h>

namespace ik::test {

// The document of an XML text; the test fails when it is not well-formed.
inline TXmlDocument ParseXml(const QString& text)
{
    TXmlDocument doc;
    EXPECT_TRUE(doc.LoadFromString(text)) << doc.ErrorText().toStdString();
    return doc;
}

// The document of the XML lines a text-form writer put into the stream.
inline TXmlDocument ParseXmlStream(QIODevice& stream)
{
    return ParseXml(StreamText(stream));
}

// The item's user-defined values read into another item through the text
// form that the item record stores.
inline void CopyValuesThroughTextForm(TDataItem& from, TDataItem& to, bool overwrite)
{
    const TXmlDocument document = ParseXml(from.UserDefinedValuesXMLText());
    to.LoadUserDefinedValuesFromXMLNode(document.DocumentElement(), overwrite);
}

} // namespace ik::test
