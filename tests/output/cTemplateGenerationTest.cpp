// Generated list templates: placeholders replaced in the XSL, CSS and
// description sources, the outputs written to the user folder.
#include "output/cTemplateGeneration.h"

#include "output/OutputFixtures.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {
QString Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
} // namespace

TEST(TemplateGeneration, XslPlaceholders)
{
    TTemplateGenerateSettings settings;
    settings.reportTitle = "Tom & Jerry <1>";
    settings.includeDate = false;
    settings.incThumbnails = true;
    settings.tableCols = 4;
    settings.itemCount = 30;
    const TXslPlaceholderValues values{"<th>H</th>", "<td>B</td>", "/prog/Templates/", "mylist.xsl"};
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
    QDir().mkpath(user);
    WriteText(program + "print_template.xsl", "<x><REPORTHEADER/>\n<STYLESHEET/></x>\n");
    WriteText(program + "print_template.css", "body { font-family: <FONTNAME/>; }");
    WriteText(program + "template.cti", "<t><description><DESCRIPTIONDATA/></description></t>");
    TTemplateGenerateSettings settings;
    settings.reportTitle = "List";
    settings.description = "Mine";
    const QString name = NormalisedTemplateFilename("mylist.txt", MyListTemplateFilename("print", "item"));
    EXPECT_EQ(name, "mylist.xsl");
    EXPECT_EQ(NormalisedTemplateFilename("  ", MyListTemplateFilename("print", "item")), "print_item_mylist.xsl");
    EXPECT_EQ(CustomTemplateFilename("exportindex", "item"), "exportindex_item_customlist.xsl");

    QString error;
    const TXslPlaceholderValues values{{}, {}, program, name};
    ASSERT_TRUE(GenerateTemplateFiles(settings, values, "print", 2, false, program + "print_template.xsl",
                                      program + "template.cti", user, error));
    EXPECT_EQ(Read(user + "mylist.xsl"), "<x>List\r\nmylist.css</x>\r\n");
    EXPECT_EQ(Read(user + "mylist.css"), "body { font-family: Arial; }");
    EXPECT_FALSE(QFile::exists(user + "mylist.cti")) << "only a template saved to the list gets a description";

    // Saved to the list, existing outputs are replaced; a missing source
    // skips its output.
    settings.reportTitle = "Again";
    QFile::remove(program + "print_template.css");
    ASSERT_TRUE(GenerateTemplateFiles(settings, values, "print", 2, true, program + "print_template.xsl",
                                      program + "template.cti", user, error));
    EXPECT_TRUE(Read(user + "mylist.xsl").startsWith("<x>Again"));
    EXPECT_EQ(Read(user + "mylist.css"), "body { font-family: Arial; }");
    EXPECT_EQ(Read(user + "mylist.cti"), "<t><description>Mine</description></t>");

    // An output that cannot be written names its file.
    EXPECT_FALSE(GenerateTemplateFiles(settings, values, "print", 2, false, program + "print_template.xsl", {},
                                       dir.path() + "/missing/", error));
    EXPECT_TRUE(error.contains("mylist.xsl")) << error.toStdString();
}
