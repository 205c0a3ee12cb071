#pragma once
// XML documents for tests of the model's XML forms.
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

} // namespace ik::test
