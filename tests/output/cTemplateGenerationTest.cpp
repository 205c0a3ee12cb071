// Generated list templates: placeholders replaced in the XSL, CSS and
// description sources, the outputs written to the user folder.
#include "model/cTemplateGeneration.h"

#include "model/cFieldRefs.h"
#include "model/cTemplate.h"
#include "output/OutputFixtures.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XsltProcessor.h"
#include "support/TestEnvironment.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {
// A file that cannot be opened reads as an empty string, just like an empty file, so the tests ask
// QFile::exists where the difference matters. The file is opened without text mode, which keeps
// "\r\n" visible to the comparisons.
QString Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
} // namespace

TEST(TemplateGeneration, XslPlaceholders)
{
    // What is not set here keeps its default, and the expected texts rely on that: Arial, size 8,
    // White, Black and 5 table rows come from the settings' own defaults.
    TTemplateGenerateSettings settings;
    settings.reportTitle = "Tom & Jerry <1>";
    settings.includeDate = false;
    settings.incThumbnails = true;
    settings.tableCols = 4;
    settings.itemCount = 30;
    const TXslPlaceholderValues values{"<th>H</th>", "<td>B</td>", "/prog/Templates/", "mylist.xsl"};
    // Doubled placeholders tell "first only" from "everywhere". The title must arrive escaped
    // because it lands inside XML, the style sheet name comes from mylist.xsl with its suffix
    // changed, and flags are written as Yes or No for some placeholders and as true for others.
    const QString text = ReplaceXslPlaceholders(
        "<HEADERDATA/>|<HEADERDATA/>|<BODYDATA/>|<BODYDATA/>|<REPORTHEADER/>|<REPORTHEADER/>|<SHOWREPORTDATE/>|"
        "<STANDARDTEMPLATESFOLDER/>|<STYLESHEET/>|<SHOWROWSHADING/>|<SHOWTHUMBNAIL/>|<THUMBNAILS/>|<TABLECOLS/>|"
        "<ITEMCOUNT/>|<THUMBSHOWCAPTION/>|<reportheader/>",
        settings, values);
    // Header and body only once; the rest everywhere, case-sensitively.
    EXPECT_EQ(text, "<th>H</th>|<HEADERDATA/>|<td>B</td>|<BODYDATA/>|Tom &amp; Jerry &lt;1&gt;|"
                    "Tom &amp; Jerry &lt;1&gt;|No|/prog/Templates/|mylist.css|Yes|Yes|true|4|30|true|<reportheader/>");

    EXPECT_EQ(ReplaceCssPlaceholders("<FONTNAME/> <FONTSIZE/>pt <BGCOLOR/> <FONTCOLOR/> <THUMBBGCOLOR/> <FONTNAME/>",
                                     settings),
              "Arial 8pt White Black White Arial");
    settings.description = "Mine";
    settings.tableIncThumbs = true;
    // The description is filled in once and the second placeholder stays, while the item type is
    // written as its number. The thumbnail flag is a lower-case "yes" here, unlike the "Yes" of
    // the XSL.
    EXPECT_EQ(ReplaceCtiPlaceholders("<DESCRIPTIONDATA/><DESCRIPTIONDATA/>|<FILENAMEDATA/>|<TEMPLATETYPEDATA/>|"
                                     "<ITEMTYPEDATA/>|<TABLEROWS/>|<TABLECOLS/>|<ITEMCOUNT/>|<TABLEINCTHUMBS/>",
                                     settings, "mylist.xsl", "print", 2),
              "Mine<DESCRIPTIONDATA/>|mylist.xsl|print|2|5|4|30|yes");
}

TEST(TemplateGeneration, FilesAndNames)
{
    QTemporaryDir dir;
    const QString program = dir.path() + "/prog/";
    const QString user = dir.path() + "/user/";
    // The output folder has to exist beforehand; the last step of this test shows that generation
    // fails without it.
    QDir().mkpath(user);
    const QString sheet = "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">";
    WriteText(program + "print_template.xsl", (sheet + "<xsl:template match=\"/\"><x><REPORTHEADER/>\n<STYLESHEET/></x></xsl:template></xsl:stylesheet>\n").toUtf8());
    WriteText(program + "print_template.css", "body { font-family: <FONTNAME/>; }");
    WriteText(program + "template.cti", "<t><description><DESCRIPTIONDATA/></description></t>");
    TTemplateGenerateSettings settings;
    settings.reportTitle = "List";
    settings.description = "Mine";
    // The name a person enters gets the .xsl suffix in place of its own, so mylist.txt becomes
    // mylist.xsl. A name of blanks only gives way to the fallback, which is built from the
    // template type and the item type.
    const QString name = NormalisedTemplateFilename("mylist.txt", MyListTemplateFilename("print", "item"));
    EXPECT_EQ(name, "mylist.xsl");
    EXPECT_EQ(NormalisedTemplateFilename("  ", MyListTemplateFilename("print", "item")), "print_item_mylist.xsl");
    EXPECT_EQ(CustomTemplateFilename("exportindex", "item"), "exportindex_item_customlist.xsl");

    QString error;
    const TXslPlaceholderValues values{{}, {}, program, name};
    // Only the XSL and description sources are passed; the CSS source is found beside the XSL
    // under the same base name, print_template.css.
    ASSERT_TRUE(GenerateTemplateFiles(settings, values, "print", 2, false, program + "print_template.xsl",
                                      program + "template.cti", user, error));
    // The source has bare "\n" line ends and the output "\r\n", including the one after the
    // closing tag.
    EXPECT_EQ(Read(user + "mylist.xsl"), sheet + "<xsl:template match=\"/\"><x>List\r\nmylist.css</x></xsl:template></xsl:stylesheet>\r\n");
    EXPECT_EQ(Read(user + "mylist.css"), "body { font-family: Arial; }");
    EXPECT_FALSE(QFile::exists(user + "mylist.cti")) << "only a template saved to the list gets a description";

    // Saved to the list, existing outputs are replaced; a missing source
    // skips its output.
    settings.reportTitle = "Again";
    // With its source gone the CSS step is skipped, not failed, and the mylist.css of the first
    // run stays in place.
    QFile::remove(program + "print_template.css");
    ASSERT_TRUE(GenerateTemplateFiles(settings, values, "print", 2, true, program + "print_template.xsl",
                                      program + "template.cti", user, error));
    EXPECT_TRUE(Read(user + "mylist.xsl").contains("<x>Again"));
    EXPECT_EQ(Read(user + "mylist.css"), "body { font-family: Arial; }");
    EXPECT_EQ(Read(user + "mylist.cti"), "<t><description>Mine</description></t>");

    // A source that does not compile saves nothing: the old template stays.
    WriteText(program + "broken_template.xsl", (sheet + "<x><REPORTHEADER/></x>").toUtf8());
    // The x element and the stylesheet are never closed, so the result cannot be parsed. The error
    // names the output the user asked for, not the broken source.
    EXPECT_FALSE(GenerateTemplateFiles(settings, values, "print", 2, false, program + "broken_template.xsl", {}, user,
                                       error));
    EXPECT_TRUE(error.contains("mylist.xsl")) << error.toStdString();
    // Still the text of the second run: the new stylesheet has to be checked before the old file
    // is replaced.
    EXPECT_TRUE(Read(user + "mylist.xsl").contains("<x>Again"));

    // An output that cannot be written names its file.
    EXPECT_FALSE(GenerateTemplateFiles(settings, values, "print", 2, false, program + "print_template.xsl", {},
                                       dir.path() + "/missing/", error));
    EXPECT_TRUE(error.contains("mylist.xsl")) << error.toStdString();
}

namespace {
// Makes a collection the current root for one block. The destructor sets null and does not restore
// an earlier root, so scopes must not be nested; declare it after the collection, so that it is
// destroyed first and the global pointer never outlives its target.
struct TCurrentRootScope {
    explicit TCurrentRootScope(TRootItem& root) { SetCurrentRoot(&root); }
    ~TCurrentRootScope() { SetCurrentRoot(nullptr); }
};

// The program's own generation sources, as the build copies them.
QString SourceOf(const QString& templateType, bool thumbnails)
{
    // The thumbnail variant only adds "thumb" to the type, as in printthumb_template.xsl.
    return BuildDir() + "/" + templateType + (thumbnails ? "thumb" : "") + "_template.xsl";
}
} // namespace

// Every source that comes with the program generates a template that
// transforms a collection: the columns' header and body cells, the title
// and the look; a saved one is listed by the template list under its
// description, and the custom one is made only while it is missing.
TEST(TemplateGeneration, TheProgramsSourcesGenerateWorkingTemplates)
{
    TOutputCollection collection(7);
    TCurrentRootScope current(collection.root);
    QTemporaryDir dir;
    // Has to come before the first generation, since DoGenerateTemplate is given no folder and
    // writes below this one.
    Prefs->SetUserTemplatesFolder(dir.path() + "/user/");
    // One list serves all passes, and each pass writes mine.xsl and its companions again over
    // those of the pass before.
    TTemplateList list;
    struct TCase {
        QString templateType;
        bool thumbnails;
    };
    for (const TCase& c : {TCase{"print", false}, TCase{"print", true}, TCase{"exportindex", false},
                           TCase{"exportthumbindex", false}}) {
        SCOPED_TRACE(c.templateType.toStdString() + (c.thumbnails ? " thumb" : ""));
        const QString source = c.templateType == "exportthumbindex" ? SourceOf("exportthumbindex", false)
                                                                    : SourceOf(c.templateType, c.thumbnails);
        // The thumbnail index is a source of its own but not a template type of its own: it is
        // generated, and later listed, as exportindex.
        const QString type = c.templateType == "exportthumbindex" ? "exportindex" : c.templateType;
        ASSERT_TRUE(QFile::exists(source)) << source.toStdString();
        list.LoadGenerateSettings(2, type);
        // From the second pass on this also shows that loading discards the title "Tom & Jerry"
        // set by the pass before.
        EXPECT_EQ(list.mGenerate.reportTitle, "Comic List");
        EXPECT_GT(list.GenerateFieldList().Count(), 0) << "the list type's default columns";
        list.mGenerate.reportTitle = "Tom & Jerry";
        list.mGenerate.incThumbnails = true;
        list.mGenerate.tableCols = 3;
        list.mGenerate.description = "Mine & yours";
        QString error;
        ASSERT_TRUE(list.DoGenerateTemplate(2, type, true, source, "mine.xsl", error)) << error.toStdString();
        const QString xsl = Read(dir.path() + "/user/mine.xsl");
        // Placeholders are upper-case empty tags such as TABLECOLS, so one match means that a
        // placeholder was missed or misspelt in the source.
        EXPECT_FALSE(QRegularExpression("<[A-Z]+/>").match(xsl).hasMatch()) << "every placeholder is replaced";
        EXPECT_FALSE(QRegularExpression("<[A-Z]+/>").match(Read(dir.path() + "/user/mine.css")).hasMatch());

        TXsltProcessor processor;
        ASSERT_TRUE(processor.LoadStylesheetFromFile(dir.path() + "/user/mine.xsl")) << processor.ErrorText().toStdString();
        TXmlDocument document;
        collection.root.CreateXMLDocument(document, &collection.items, dir.path() + "/user/mine.xsl", false);
        processor.SetNumberParameter("indextablecols", 3);
        if (type == "exportindex")
            processor.SetBooleanParameter("details", true);
        QByteArray output;
        ASSERT_TRUE(processor.Transform(document, output)) << processor.ErrorText().toStdString();
        const QString html = QString::fromUtf8(output);
        EXPECT_TRUE(html.contains("Tom &amp; Jerry")) << html.left(400).toStdString();
        EXPECT_TRUE(html.contains("mine.css"));
        if (type == "exportindex") {
            // Seven comics with two links each make 14 for the list; the thumbnail index has only
            // the covers and so 7.
            EXPECT_EQ(html.count(QRegularExpression("details/[0-9]+\\.html")), c.templateType == "exportindex" ? 14 : 7)
                << "each comic links its details page (a list from its cover and its row)";
        }
        EXPECT_EQ(html.count("class=\"value\""), 7 * list.GenerateFieldList().Count())
            << "one body cell per column and comic";
        if (c.thumbnails || c.templateType == "exportthumbindex") {
            // Seven covers at three per row fill rows of 3, 3 and 1. The caption tables open a row
            // of their own, which is subtracted so that only the rows of the cover grid are left.
            EXPECT_EQ(html.count("<tr>") - html.count("<table class=\"caption\"><tr>"), 3) << "7 covers in rows of 3";
        } else {
            // The pattern leaves the attribute value open, so it also matches classes that merely
            // begin with "header"; hence at least one per column, not an exact count.
            EXPECT_GE(html.count("class=\"header"), list.GenerateFieldList().Count());
        }

        // Saved to the list: the description reads back, escaped as needed.
        list.Init("Comic", dir.path() + "/none/", dir.path() + "/user/");
        const TTemplate* saved = list.getTemplateByName("mine.cti");
        ASSERT_NE(saved, nullptr);
        // The ampersand must survive the round trip: escaped when written to the XML description,
        // plain again when read.
        EXPECT_EQ(saved->mDescription, "Mine & yours");
        EXPECT_EQ(saved->mTemplateType, type);
        EXPECT_EQ(saved->mGenerateTableCols, 3);
    }

    // The custom template: made when missing, then kept as it is.
    const QString custom = dir.path() + "/user/print_item_customlist.xsl";
    const TTemplate* entry = list.getCustomTemplate(SourceOf("print", false), 2, "print");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->FileName(), custom);
    // The entry carries the name of a description file although, as checked below, none is written
    // to disk.
    EXPECT_EQ(entry->mXMLFilename, "print_item_customlist.cti");
    EXPECT_TRUE(entry->mSupportsStitching);
    EXPECT_FALSE(QFile::exists(dir.path() + "/user/print_item_customlist.cti")) << "never listed";
    WriteText(custom, "kept");
    // "kept" is not even a stylesheet, so the unchanged text shows that an existing custom file is
    // neither regenerated nor repaired, while an entry is still returned.
    ASSERT_NE(list.getCustomTemplate(SourceOf("print", false), 2, "print"), nullptr);
    EXPECT_EQ(Read(custom), "kept");
    // A source that is missing makes no template.
    EXPECT_EQ(list.getCustomTemplate(dir.path() + "/missing_template.xsl", 2, "exportindex"), nullptr);
}

// Titles and file names as a person types them: a title with "%", "?",
// quotes and markup shows as typed; a name with an apostrophe or "&" makes
// a template that compiles and links its look; a name with a folder part
// stays in the user's folder.
TEST(TemplateGeneration, AnyTitleAndNameMakeAWorkingTemplateInTheUsersFolder)
{
    TOutputCollection collection(3);
    TCurrentRootScope current(collection.root);
    QTemporaryDir dir;
    const QString user = dir.path() + "/user/";
    Prefs->SetUserTemplatesFolder(user);
    TTemplateList list;
    struct TCase {
        QString title;
        QString entered;
        QString file;
    };
    // The third name holds both kinds of quotes, which an XPath 1.0 string literal cannot contain
    // together. The last one climbs out of the folder and must be reduced to its file name.
    const TCase cases[] = {
        {"100% mine", "percent", "percent.xsl"},
        {"Who? Me?", "O'Brien & Co", "O'Brien & Co.xsl"},
        {"\"Quoted\" & 'single' <b>", "both \"'\" quotes", "both \"'\" quotes.xsl"},
        {"Up", "../outside.xsl", "outside.xsl"},
    };
    // Runs every source with every case, 4 x 4 = 16 templates, because each source places the
    // title and the link in its own markup.
    for (const QString& source : {SourceOf("print", false), SourceOf("print", true), SourceOf("exportindex", false),
                                  SourceOf("exportthumbindex", false)}) {
        const QString type = source.contains("export") ? "exportindex" : "print";
        for (const TCase& c : cases) {
            SCOPED_TRACE((QFileInfo(source).fileName() + " " + c.entered).toStdString());
            list.LoadGenerateSettings(2, type);
            list.mGenerate.reportTitle = c.title;
            const QString name = NormalisedTemplateFilename(c.entered, "fallback.xsl");
            EXPECT_EQ(name, c.file);
            QString error;
            // The generation itself keeps a folder part out as well.
            ASSERT_TRUE(list.DoGenerateTemplate(2, type, true, source, "../" + name, error))
                << error.toStdString();
            // This is where "../outside.xsl" would land when resolved against the user folder.
            EXPECT_FALSE(QFile::exists(dir.path() + "/outside.xsl")) << "nothing outside the user's folder";
            TXsltProcessor processor;
            ASSERT_TRUE(processor.LoadStylesheetFromFile(user + c.file)) << processor.ErrorText().toStdString();
            TXmlDocument document;
            collection.root.CreateXMLDocument(document, &collection.items, user + c.file, false);
            QByteArray output;
            ASSERT_TRUE(processor.Transform(document, output)) << processor.ErrorText().toStdString();
            const QString html = QString::fromUtf8(output);
            // The ampersand is replaced first; done last, it would also hit the ones in "&lt;" and
            // turn them into "&amp;lt;". Quotes stay as they are, since they need no escaping in
            // HTML text.
            EXPECT_TRUE(html.contains(QString(c.title).replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")))
                << html.left(600).toStdString();
            // completeBaseName removes only the last suffix, so a name with further dots would
            // keep them, as the style sheet name must.
            const QString css = QFileInfo(c.file).completeBaseName() + ".css";
            // The page's link to its look, as the browser reads it.
            const QRegularExpressionMatch link = QRegularExpression("href=\"([^\"]*\\.css)\"").match(html);
            ASSERT_TRUE(link.hasMatch());
            // Decoding runs in the browser's order: first the HTML entity, then the percent codes.
            // For the second case that has to end at "O'Brien & Co.css", the very name of the file
            // on disk.
            EXPECT_EQ(QUrl::fromPercentEncoding(link.captured(1).replace("&amp;", "&").toUtf8()), css);
            EXPECT_TRUE(QFile::exists(user + css));
        }
    }
}
