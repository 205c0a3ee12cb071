/*
 * Compiles small stylesheets from bytes and from files, runs them over tiny documents and checks
 * the output, the error text and which files a running sheet can reach. The first tests use the
 * processor directly, while the later ones share a fixture that builds a temporary folder tree and
 * stores each sheet there before running it. That fixture registers one readable folder through a
 * free function rather than on a processor, so it sets it before each test and clears it
 * afterwards. Refusals can surface while a sheet compiles or only when it runs, and the tests tell
 * the two apart where it matters.
 */
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XsltProcessor.h"
#include "support/EntityXml.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QUrl>
#include <sys/stat.h>

namespace {
// The text output method adds no XML declaration and no escaping, and whitespace-only text between
// the instructions is stripped, so the result is just the two stars, the title, the bar and the
// parameter. The entities test below also hands the bar to its helper as the text to work on.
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
    // The one-argument Transform takes its input from here; the overload used in the next test
    // gets the document with the call. The document is passed by address, so it is declared before
    // the processor and outlives it.
    processor.SetSourceDocument(&source);
    ASSERT_TRUE(processor.LoadStylesheetFromBytes(kSheet)) << processor.ErrorText().toStdString();
    // Parameters are texts, quotes included, never expressions.
    processor.SetParameter("pagewidth", "it's \"800\"");
    QByteArray output;
    ASSERT_TRUE(processor.Transform(output)) << processor.ErrorText().toStdString();
    // str:padding(2, '*') gives the two stars, then come the title, the literal bar and the
    // parameter with both kinds of quote intact. A parameter evaluated as an XPath expression
    // could not carry both.
    EXPECT_EQ(QString::fromUtf8(output), QStringLiteral("**Issue \u00E9 1|it's \"800\""));
}

TEST(XsltProcessor, BadStylesheetsAndWritesAreRefused)
{
    TXsltProcessor processor;
    // The start tag never ends, so this is not well-formed XML and fails before anything is
    // compiled as a stylesheet.
    EXPECT_FALSE(processor.LoadStylesheetFromBytes("<xsl:stylesheet"));
    EXPECT_FALSE(processor.ErrorText().isEmpty());
    QByteArray output;
    TXmlDocument source;
    ASSERT_TRUE(source.LoadFromString("<a/>"));
    // The source is valid here; the call fails because the failed load left no stylesheet to run.
    EXPECT_FALSE(processor.Transform(source, output));

    QTemporaryDir dir;
    const QString target = dir.filePath("written.txt");
    // exsl:document writes its content to the href while the template runs. The target lies in a
    // temporary folder the test can write to, so a missing file afterwards means the write was
    // refused and not that the path was impossible.
    const QByteArray writer = QStringLiteral(R"(<xsl:stylesheet version="1.0"
        xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:exsl="http://exslt.org/common"
        extension-element-prefixes="exsl">
      <xsl:template match="/"><exsl:document href="%1">x</exsl:document></xsl:template>
    </xsl:stylesheet>)").arg(target).toUtf8();
    // Compiling only builds the instruction, so the load succeeds; the refusal comes from
    // Transform.
    ASSERT_TRUE(processor.LoadStylesheetFromBytes(writer));
    EXPECT_FALSE(processor.Transform(source, output));
    EXPECT_FALSE(QFile::exists(target));
}

TEST(XsltProcessor, AStylesheetThatDeclaresEntitiesIsRefused)
{
    TXsltProcessor processor;
    const QString sheet = ik::test::WithNestedEntities(QString::fromUtf8(kSheet), QStringLiteral("|"));
    EXPECT_FALSE(processor.LoadStylesheetFromBytes(sheet.toUtf8()));
    // A refused load must not leave a half-accepted sheet behind that a later Transform could run.
    EXPECT_FALSE(processor.HasStylesheet());
    EXPECT_TRUE(processor.ErrorText().contains(QStringLiteral("entities"))) << processor.ErrorText().toStdString();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nested.xsl"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(sheet.toUtf8());
    // Closing flushes the buffered bytes, so the load by path below sees the whole sheet.
    file.close();
    EXPECT_FALSE(processor.LoadStylesheetFromFile(path));
    // Loading by path has to put that path into the message, so the whole text is compared here,
    // while the load from bytes has no name to report.
    EXPECT_EQ(processor.ErrorText(), QStringLiteral("The stylesheet %1 declares entities, which are not read.").arg(path));
    // The same sheet without them compiles.
    EXPECT_TRUE(processor.LoadStylesheetFromBytes(kSheet)) << processor.ErrorText().toStdString();
}

namespace {

// A failed ASSERT returns from this helper only: the test is marked as failed but its body goes
// on. The file is flushed and closed when the QFile goes out of scope.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// A stylesheet whose template is the given body, with extra top-level
// elements first (where xsl:import must stand).
QByteArray SheetWith(const QString& topLevel, const QString& body)
{
    // The two-argument arg() fills both places in one pass, so a percent marker inside the
    // inserted text is not replaced again. With two empty strings the template element has nothing
    // between its tags, which is the exact text the tests below replace with a named template.
    return QStringLiteral(R"(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">%1
  <xsl:output method="text"/>
  <xsl:template match="/">%2</xsl:template>
</xsl:stylesheet>)")
        .arg(topLevel, body)
        .toUtf8();
}

// Stands in the private file alone, so finding it in any output proves that the file was read.
const QByteArray kSecret = "TOP-SECRET-LINE";

// A template folder the stylesheets may read and a private folder beside it.
class StylesheetReads : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mRoot.isValid());
        // A blank in the folder's name, as in many a user's path.
        QDir(mRoot.path()).mkpath("my templates");
        QDir(mRoot.path()).mkpath("private");
        mTemplates = mRoot.filePath("my templates");
        mSecretFile = mRoot.filePath("private/secret.xml");
        WriteFile(mSecretFile, "<secret>" + kSecret + "</secret>");
        // The lambda holds its own copy of the path, so the registered callback does not refer
        // back to the fixture.
        SetStylesheetReadableFolders([folder = mTemplates] { return QStringList{folder}; });
        ASSERT_TRUE(mSource.LoadFromString("<a/>"));
    }
    // Without this, later tests would run with a readable folder that is deleted together with the
    // fixture.
    void TearDown() override { SetStylesheetReadableFolders({}); }

    // The transformation's output of a sheet stored in the template folder;
    // empty with the error when it does not compile or run.
    QString Run(const QByteArray& sheet, QString& error)
    {
        // Storing the sheet as a file in the template folder lets relative addresses such as
        // piece.xsl and data.xml resolve against that folder.
        const QString path = mTemplates + "/main.xsl";
        WriteFile(path, sheet);
        TXsltProcessor processor;
        QByteArray output;
        // Transform runs only if the sheet compiled, and the error is copied out before the
        // processor is destroyed.
        if (!processor.LoadStylesheetFromFile(path) || !processor.Transform(mSource, output)) {
            error = processor.ErrorText();
            return QString();
        }
        return QString::fromUtf8(output);
    }

    QTemporaryDir mRoot;
    QString mTemplates;
    QString mSecretFile;
    TXmlDocument mSource;
};

} // namespace

TEST_F(StylesheetReads, PiecesOfTheTemplateFolderAreIncludedAndRead)
{
    // The piece gives up its template for "/" so that the main sheet's is the only one; the
    // piece's own template is reached by name alone.
    WriteFile(mTemplates + "/piece.xsl", SheetWith(QString(), QString()).replace(
        "<xsl:template match=\"/\"></xsl:template>", "<xsl:template name=\"piece\">piece</xsl:template>"));
    WriteFile(mTemplates + "/data.xml", "<d>data</d>");
    QString error;
    for (const QString& element : {QStringLiteral("include"), QStringLiteral("import")}) {
        const QString output = Run(SheetWith(QStringLiteral("<xsl:%1 href=\"piece.xsl\"/>").arg(element),
                                             "<xsl:call-template name=\"piece\"/>|"
                                             "<xsl:value-of select=\"document('data.xml')/d\"/>"),
                                   error);
        // "piece" shows that the second sheet was read while compiling, "data" that document()
        // read a file while running.
        EXPECT_EQ(output, "piece|data") << element.toStdString() << ": " << error.toStdString();
    }
}

TEST_F(StylesheetReads, AnIncludedFileWithEntitiesIsRefused)
{
    // A clean top stylesheet; the piece it includes declares a SYSTEM entity
    // that would read a private file into the page, and nested ones.
    const QByteArray systemEntity = "<!DOCTYPE xsl:stylesheet [<!ENTITY s SYSTEM \"file://" +
                                    QFile::encodeName(mSecretFile) + "\">]>" +
                                    SheetWith(QString(), QString()).replace(
                                        "<xsl:template match=\"/\"></xsl:template>",
                                        "<xsl:template name=\"piece\">&s;</xsl:template>");
    const QByteArray nested = ik::test::WithNestedEntities(
                                  QString::fromUtf8(SheetWith(QString(), QString()).replace(
                                      "<xsl:template match=\"/\"></xsl:template>",
                                      "<xsl:template name=\"piece\">LOL</xsl:template>")),
                                  "LOL")
                                  .toUtf8();
    // The main sheet declares nothing itself, so the refusal has to come from the check on the
    // piece it pulls in.
    for (const QByteArray& piece : {systemEntity, nested}) {
        WriteFile(mTemplates + "/piece.xsl", piece);
        for (const QString& element : {QStringLiteral("include"), QStringLiteral("import")}) {
            QString error;
            const QString output = Run(
                SheetWith(QStringLiteral("<xsl:%1 href=\"piece.xsl\"/>").arg(element), "<xsl:call-template name=\"piece\"/>"),
                error);
            EXPECT_FALSE(output.contains(QString::fromUtf8(kSecret))) << element.toStdString();
            // The search is case-sensitive, so the LOL placeholder itself would not match it.
            EXPECT_FALSE(output.contains("lol")) << element.toStdString();
            // An empty output alone could also come from an entity that expanded to nothing; the
            // error text shows that Run really failed.
            EXPECT_FALSE(error.isEmpty()) << element.toStdString() << " compiled: " << output.toStdString();
        }
    }
}

TEST_F(StylesheetReads, DocumentReadsNothingOutsideTheReadableFolders)
{
    // A link inside the template folder to the private file, ".." out of it,
    // a file address, an absolute path, an address on the network.
    ASSERT_TRUE(QFile::link(mSecretFile, mTemplates + "/link.xml"));
    const QString fileUrl = QUrl::fromLocalFile(mSecretFile).toString();
    for (const QString& href : {mSecretFile, fileUrl, QStringLiteral("../private/secret.xml"),
                                QStringLiteral("link.xml"), QStringLiteral("http://127.0.0.1:9/secret.xml")}) {
        QString error;
        const QString output =
            Run(SheetWith(QString(), QStringLiteral("[<xsl:value-of select=\"document('%1')\"/>]").arg(href)), error);
        // Only the absence of the private text is required: a failed transformation and a pair of
        // empty brackets both pass.
        EXPECT_FALSE(output.contains(QString::fromUtf8(kSecret))) << href.toStdString();
    }
}

TEST_F(StylesheetReads, AFifoInTheTemplateFolderDoesNotBlock)
{
    const QString fifo = mTemplates + "/fifo.xml";
    // Opening a FIFO for reading normally waits until some process opens it for writing. Nothing
    // here does, so a plain blocking open would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QString error;
    const QString output = Run(SheetWith(QString(), "[<xsl:value-of select=\"document('fifo.xml')\"/>]"), error);
    // document() yields an empty result for the FIFO and the transformation still succeeds,
    // leaving just the brackets.
    EXPECT_EQ(output, "[]") << error.toStdString();
    TXsltProcessor processor;
    EXPECT_FALSE(processor.LoadStylesheetFromFile(fifo));
}
