#include "platform/xml/XmlDocument.h"
#include "platform/xml/XsltProcessor.h"
#include "support/EntityXml.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {
const QByteArray kSheet = R"xsl(<?xml version="1.0"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:str="http://exslt.org/strings" extension-element-prefixes="str">
  <xsl:output method="text" encoding="UTF-8"/>
  <xsl:param name="pagewidth"/>
  <xsl:template match="/comic">
    <xsl:value-of select="str:padding(2, '*')"/>
    <xsl:value-of select="title"/>|<xsl:value-of select="$pagewidth"/>
  </xsl:template>
</xsl:stylesheet>)xsl";
} // namespace

TEST(XsltProcessor, TransformsTheSourceDocumentWithParametersAndExslt)
{
    TXmlDocument source;
    ASSERT_TRUE(source.LoadFromString("<comic><title>Issue \u00E9 1</title></comic>"));
    TXsltProcessor processor;
    processor.SetSourceDocument(&source);
    ASSERT_TRUE(processor.LoadStylesheetFromBytes(kSheet)) << processor.ErrorText().toStdString();
    // Parameters are texts, quotes included, never expressions.
    processor.SetParameter("pagewidth", "it's \"800\"");
    QByteArray output;
    ASSERT_TRUE(processor.Transform(output)) << processor.ErrorText().toStdString();
    EXPECT_EQ(QString::fromUtf8(output), QStringLiteral("**Issue \u00E9 1|it's \"800\""));
}

TEST(XsltProcessor, BadStylesheetsAndWritesAreRefused)
{
    TXsltProcessor processor;
    EXPECT_FALSE(processor.LoadStylesheetFromBytes("<xsl:stylesheet"));
    EXPECT_FALSE(processor.ErrorText().isEmpty());
    QByteArray output;
    TXmlDocument source;
    ASSERT_TRUE(source.LoadFromString("<a/>"));
    EXPECT_FALSE(processor.Transform(source, output));

    QTemporaryDir dir;
    const QString target = dir.filePath("written.txt");
    const QByteArray writer = QStringLiteral(R"(<xsl:stylesheet version="1.0"
        xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:exsl="http://exslt.org/common"
        extension-element-prefixes="exsl">
      <xsl:template match="/"><exsl:document href="%1">x</exsl:document></xsl:template>
    </xsl:stylesheet>)").arg(target).toUtf8();
    ASSERT_TRUE(processor.LoadStylesheetFromBytes(writer));
    EXPECT_FALSE(processor.Transform(source, output));
    EXPECT_FALSE(QFile::exists(target));
}

TEST(XsltProcessor, AStylesheetThatDeclaresEntitiesIsRefused)
{
    TXsltProcessor processor;
    const QString sheet = ik::test::WithNestedEntities(QString::fromUtf8(kSheet), QStringLiteral("|"));
    EXPECT_FALSE(processor.LoadStylesheetFromBytes(sheet.toUtf8()));
    EXPECT_FALSE(processor.HasStylesheet());
    EXPECT_TRUE(processor.ErrorText().contains(QStringLiteral("entities"))) << processor.ErrorText().toStdString();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nested.xsl"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(sheet.toUtf8());
    file.close();
    EXPECT_FALSE(processor.LoadStylesheetFromFile(path));
    EXPECT_EQ(processor.ErrorText(), QStringLiteral("The stylesheet %1 declares entities, which are not read.").arg(path));
    // The same sheet without them compiles.
    EXPECT_TRUE(processor.LoadStylesheetFromBytes(kSheet)) << processor.ErrorText().toStdString();
}
