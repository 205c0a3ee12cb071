// The export's index pages are transformed from items trimmed to what the
// index template reads: over fully filled generated comics, each template
// gives the same page from the trimmed items as from the whole ones, and a
// template whose reading cannot be followed keeps every item whole.
#include "output/IndexFieldUse.h"

#include "ComicGenerator.h"
#include "comic/cComicRoot.h"
#include "model/cData.h"
#include "model/cRootItem.h"
#include "model/cFieldRefs.h"
#include "model/cTemplate.h"
#include "output/OutputFixtures.h"
#include "output/cExportHtmlProcess.h"
#include "output/cXmlProcess.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XsltProcessor.h"
#include "services/MessageDialogs.h"
#include "services/cVellorPrefs.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {

// Also the least number of bytes a page must exceed in ExpectSamePage.
constexpr int kComics = 60;

// A file that cannot be opened gives no bytes, which then fails the comparison with the expected
// page.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The generated collection and its items XML, whole, as the index pages get it.
struct TGeneratedItems {
    // Members are made in this order and destroyed in the reverse one, so the session exists
    // before the collection is generated and outlives it. The items list refers to comics of the
    // root and goes first.
    TGeneratorSession session;
    std::unique_ptr<TComicRoot> root = GenerateComicCollection(kComics, 29);
    TDataRefList items{nullptr, nullptr};

    TGeneratedItems()
    {
        for (TDataItem* item : *root->ItemList())
            items.Add(item);
    }

    // Fills the document with the XML of the whole list; the two -1 set no first or last item. The
    // XML goes through bytes into the caller's document, which therefore does not depend on the
    // process that ends with this method.
    void Build(TXmlDocument& document)
    {
        TXmlProcess process(nullptr, root.get());
        process.mList = &items;
        process.BuildItemsDocument(true, -1, -1);
        document.LoadFromBytes(process.XmlDocument().ToBytes(false));
    }
};

// Every item element of an items XML document.
std::vector<TXmlElement> ItemElements(const TXmlDocument& document, const QString& itemTag)
{
    // The list element is named after the item: for "comic" the items are the direct children of
    // "comiclist" below the document's root element.
    return document.DocumentElement().FirstChildElement(itemTag + QStringLiteral("list")).ChildElements(itemTag);
}

// The switches and the column count an index template can be given. Transform passes them on under
// the same names, except columns, which becomes "indextablecols".
struct TParameters {
    bool details;
    bool thumbnails;
    bool absolutelinks;
    int columns;
};

// Loads the sheet anew for each call, so no parameter is left over from a run before. The checks
// are EXPECT because a function that returns a value cannot use ASSERT; after a failure it goes on
// and returns what output there is.
QByteArray Transform(const QString& xsl, const TXmlDocument& document, const TParameters& parameters)
{
    TXsltProcessor processor;
    EXPECT_TRUE(processor.LoadStylesheetFromFile(xsl)) << processor.ErrorText().toStdString();
    processor.SetBooleanParameter(QStringLiteral("details"), parameters.details);
    processor.SetBooleanParameter(QStringLiteral("thumbnails"), parameters.thumbnails);
    processor.SetBooleanParameter(QStringLiteral("absolutelinks"), parameters.absolutelinks);
    processor.SetNumberParameter(QStringLiteral("indextablecols"), parameters.columns);
    processor.SetBooleanParameter(QStringLiteral("thumbshowcaption"), true);
    QByteArray output;
    EXPECT_TRUE(processor.Transform(document, output)) << processor.ErrorText().toStdString();
    return output;
}

// The page of the whole items beside the page of the trimmed ones; and the
// trimmed items' share of the whole.
double ExpectSamePage(const QString& xsl, TGeneratedItems& generated, const std::vector<TParameters>& runs)
{
    // What the sheet reads is worked out once, from the sheet alone and without parameters. The
    // same trimmed items must therefore do for each of the runs below, whichever branches the
    // parameters open.
    const TIndexFieldUse use = TIndexFieldUse::FromStylesheetFile(xsl);
    TXmlDocument whole;
    generated.Build(whole);
    // A second document made from the bytes of the first, because Trim changes the elements in
    // place and the whole items are still needed for the comparison.
    TXmlDocument trimmed;
    trimmed.LoadFromBytes(whole.ToBytes(false));
    for (TXmlElement& item : ItemElements(trimmed, generated.root->getXMLItemTag()))
        use.Trim(item.node());
    for (const TParameters& p : runs) {
        SCOPED_TRACE(testing::Message() << "details " << p.details << " thumbnails " << p.thumbnails << " absolute "
                                        << p.absolutelinks << " columns " << p.columns);
        const QByteArray page = Transform(xsl, whole, p);
        // Two empty pages would be equal too, so the page of the whole items must first have some
        // content.
        EXPECT_GT(page.size(), kComics) << "a page that shows the comics";
        EXPECT_EQ(Transform(xsl, trimmed, p), page);
    }
    // The sizes are compared as written XML. They are turned into doubles first, since a division
    // of integers would give 0 for any smaller document.
    return double(trimmed.ToBytes(false).size()) / double(whole.ToBytes(false).size());
}

// In the order of TParameters: details, thumbnails, absolute links, columns. Over the three runs
// each switch is seen both on and off, and the table has 4, 1 and 3 columns.
const std::vector<TParameters> kRuns = {{true, true, false, 4}, {false, false, true, 1}, {true, false, true, 3}};

// A generated index template with every field the export can show as a column.
QString GeneratedTemplate(TComicRoot& root, const QString& folder, bool thumbnails)
{
    // The current root is global, so it is set for the time the template is generated and cleared
    // again before returning, as the collection belongs to the caller.
    SetCurrentRoot(&root);
    TTemplateList list;
    // The generated template lands in this folder, from which the returned path is built.
    Prefs->SetUserTemplatesFolder(folder + QStringLiteral("/user/"));
    list.LoadGenerateSettings(2, QStringLiteral("exportindex"));
    TColumnFieldRefList& columns = list.GenerateFieldList();
    // Drops the columns that came with the loaded settings, so that the list holds just the fields
    // added below.
    columns.ClearAndFree();
    const TDataFieldList& fields = root.MetaInfo()->FieldList();
    for (int i = 0; i < fields.Count(); ++i) {
        TDataField* field = fields.getItem(i);
        if (!field || !field->AllowExport())
            continue;
        // The tag name itself is not used. The call is there because it throws for a field that
        // has none in this list type; it stands before AddColumn, so such a field is left out and
        // the loop goes on with the next.
        try {
            root.getXMLTagName(field->RawID(), TListType(2)); // the fields the items XML writes
            columns.AddColumn(field, 100);
        } catch (const std::exception&) {
        }
    }
    list.mGenerate.incThumbnails = true;
    list.mGenerate.rowShading = true;
    list.mGenerate.includeDate = true;
    const QString source = BuildDir() + (thumbnails ? QStringLiteral("/exportthumbindex_template.xsl")
                                                    : QStringLiteral("/exportindex_template.xsl"));
    // Two names, because both kinds are generated into the same folder by one test and the second
    // would otherwise replace the first.
    const QString name = thumbnails ? QStringLiteral("thumbs.xsl") : QStringLiteral("list.xsl");
    QString error;
    EXPECT_TRUE(list.DoGenerateTemplate(2, QStringLiteral("exportindex"), true, source, name, error))
        << error.toStdString();
    SetCurrentRoot(nullptr);
    return folder + QStringLiteral("/user/") + name;
}

} // namespace

TEST(IndexFieldUse, TheProgramsIndexTemplatesGiveTheSamePageFromTrimmedItems)
{
    TGeneratedItems generated;
    QTemporaryDir dir;
    const QString templates = BuildDir() + QStringLiteral("/Templates/");
    const QStringList sheets = {templates + QStringLiteral("exportindex_item_standard.xsl"),
                                templates + QStringLiteral("exportindex_item_thumbs.xsl"),
                                GeneratedTemplate(*generated.root, dir.path(), false),
                                GeneratedTemplate(*generated.root, dir.path(), true)};
    for (const QString& xsl : sheets) {
        SCOPED_TRACE(xsl.toStdString());
        // Items that are kept whole would give the same page without proving anything, so the
        // sheet must be one that really trims.
        ASSERT_FALSE(TIndexFieldUse::FromStylesheetFile(xsl).KeepsEverything()) << "the template's reading is followed";
        const double share = ExpectSamePage(xsl, generated, kRuns);
        // The limit holds for the program's own templates, which read few fields. The generated
        // ones read each field that can be exported, so their share may be far larger.
        if (xsl.startsWith(templates))
            EXPECT_LT(share, 0.25) << "the few fields the template reads";
    }
}

// Small sheets: those whose reading cannot be followed keep the items whole;
// the others give the same page from trimmed items.
TEST(IndexFieldUse, SheetsTheReadingCannotFollowKeepItemsWhole)
{
    // The body is put inside the html element of a template that matches the document root; whole
    // is the answer expected from KeepsEverything.
    struct TCase {
        const char* body;
        bool whole;
    };
    // The same expression can fall on either side: "." is followed in a loop over persons, where
    // it is one field's text, and not in a loop over comics, where it is the text of the whole
    // item. A field can also be read outside the visible text: the sheet with substring names an
    // element after the title's length, so a title of 4 characters gives "b" and one of 5 gives
    // "i", and trimming the title away would change the tag. The last body is no valid expression
    // and has to keep the items whole as well.
    const TCase cases[] = {
        // Followed: paths, predicates, "." inside a loop over fields, a field's
        // whole text, unions, attributes, variables and named templates.
        {"<xsl:for-each select='/*/comiclist/comic'><p><xsl:value-of select='mainsection/series'/>|"
         "<xsl:value-of select='mainsection/series/displayname'/></p></xsl:for-each>",
         false},
        {"<xsl:for-each select='/*/comiclist/comic[string-length(mainsection/title) &gt; 3]'><xsl:value-of select='id'/>"
         "<xsl:for-each select='mainsection/credits/credit[role = &quot;Writer&quot;]/person'><i><xsl:value-of select='.'/></i>"
         "</xsl:for-each></xsl:for-each>",
         false},
        {"<xsl:variable name='c' select='/comicinfo/comiclist/comic'/><xsl:for-each select='$c'>"
         "<a href='{id}.html' title='{publisher/displayname}'><xsl:value-of select='count(mainsection/credits/credit | mainsection/characters/character)'/>"
         "<xsl:value-of select='releasedate/date/@year'/><xsl:value-of select='mainsection/title/text()'/></a>"
         "</xsl:for-each><xsl:value-of select='count($c)'/>",
         false},
        {"<xsl:for-each select='/*/comiclist/comic'><xsl:value-of select='following-sibling::comic[1]/mainsection/title'/>"
         "<xsl:for-each select='mainsection/credits/credit'><xsl:value-of select='preceding-sibling::credit[1]/role'/>"
         "</xsl:for-each></xsl:for-each>",
         false},
        {"<xsl:for-each select='/*/comiclist/comic'>"
         "<xsl:element name='{substring(&quot;bi&quot;, 1 + (string-length(mainsection/title) mod 2), 1)}'>"
         "<xsl:value-of select='mainsection/issue'/></xsl:element></xsl:for-each>",
         false},
        {"<xsl:for-each select='/*/*/*'><xsl:if test='name() = &quot;comic&quot;'>"
         "<xsl:value-of select='string-length(mainsection/title)'/></xsl:if></xsl:for-each>",
         false},
        // Not followed: wildcards and the descendant axis below the items,
        // the text of whole items, the built-in rules, keys, other sheets.
        {"<xsl:for-each select='/*/comiclist/comic'><xsl:value-of select='*[2]'/></xsl:for-each>", true},
        {"<xsl:value-of select='count(//person)'/>", true},
        {"<xsl:for-each select='/*/comiclist/comic'><xsl:value-of select='.'/></xsl:for-each>", true},
        {"<xsl:for-each select='/*/comiclist/comic'><xsl:value-of select='string()'/></xsl:for-each>", true},
        {"<xsl:value-of select='/*/comiclist/comic'/>", true},
        {"<xsl:for-each select='/*/comiclist'><xsl:copy-of select='comic'/></xsl:for-each>", true},
        {"<xsl:apply-templates/>", true},
        {"<xsl:for-each select='/*/comiclist/comic/mainsection'><xsl:value-of select='..'/></xsl:for-each>", true},
        {"<xsl:for-each select='/*/comiclist/comic'><xsl:value-of select='descendant::displayname'/></xsl:for-each>",
         true},
        {"<xsl:for-each select='/*/comiclist/comic'><xsl:value-of select='preceding::comic[1]/id'/>"
         "</xsl:for-each>",
         true},
        {"<xsl:for-each select='/*/comiclist/comic/mainsection'><xsl:value-of select='ancestor::comic/id'/>"
         "</xsl:for-each>",
         true},
        {"<xsl:for-each select='/*/comiclist/comic'><xsl:value-of select='key(&quot;k&quot;, id)'/></xsl:for-each>",
         true},
        {"<xsl:for-each select='/*/comiclist/comic'><xsl:value-of select='mainsection/node()'/></xsl:for-each>",
         true},
        {"<xsl:value-of select='/'/>", true},
        {"<xsl:value-of select='unclosed('/>", true},
    };
    // Made once for all cases; ExpectSamePage trims a copy, so a case leaves nothing behind for
    // the next.
    TGeneratedItems generated;
    QTemporaryDir dir;
    int index = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.body);
        const QByteArray xsl = QByteArrayLiteral("<?xml version='1.0'?><xsl:stylesheet version='1.0' "
                                                 "xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                                                 "<xsl:template match='/'><html>") +
                               c.body + QByteArrayLiteral("</html></xsl:template></xsl:stylesheet>");
        EXPECT_EQ(TIndexFieldUse::FromStylesheet(xsl).KeepsEverything(), c.whole);
        // Nothing is trimmed for these sheets, so a comparison of pages would say nothing.
        if (c.whole)
            continue;
        // ExpectSamePage reads its sheet from a file, so the sheet is written out first. The
        // number keeps the names apart.
        const QString path = dir.filePath(QStringLiteral("sheet%1.xsl").arg(index++));
        WriteText(path, xsl);
        // One set of parameters is enough here, as none of the bodies reads a parameter.
        ExpectSamePage(path, generated, {{true, true, false, 4}});
    }
    // Well-formed XML that is no style sheet, and a use that was made from no sheet at all, both
    // take the cautious answer and trim nothing.
    EXPECT_TRUE(TIndexFieldUse::FromStylesheet("<not-a-sheet/>").KeepsEverything());
    EXPECT_TRUE(TIndexFieldUse().KeepsEverything());
}

// The whole export: its long index page from trimmed items is the page of
// the whole items, and a user's template it cannot follow still gets them.
TEST(IndexFieldUse, TheExportWritesTheIndexOfTheWholeItems)
{
    TGeneratedItems generated;
    // Swallows the messages of the export. The handler is global and is removed at the end of the
    // test.
    SetInfoMessageHandler([](const QString&) {});
    QTemporaryDir dir;
    const QString templates = BuildDir() + QStringLiteral("/Templates/");
    // Stands for a user's own template. It writes the text of whole comics, which cannot be
    // followed, so a field missing from its items would show in the page.
    const QString everything = dir.filePath(QStringLiteral("everything.xsl"));
    WriteText(everything, "<?xml version='1.0'?><xsl:stylesheet version='1.0' "
                          "xmlns:xsl='http://www.w3.org/1999/XSL/Transform'><xsl:output method='html'/>"
                          "<xsl:template match='/'><html><xsl:for-each select='/*/comiclist/comic'><p>"
                          "<xsl:value-of select='.'/></p></xsl:for-each></html></xsl:template></xsl:stylesheet>");
    for (const QString& xsl : {templates + QStringLiteral("exportindex_item_standard.xsl"),
                               templates + QStringLiteral("exportindex_item_thumbs.xsl"), everything}) {
        SCOPED_TRACE(xsl.toStdString());
        // A folder for each template, named after it, so that the index.html of one export does
        // not replace that of another.
        const QString site = dir.filePath(QFileInfo(xsl).completeBaseName());
        TExportHtmlProcess process(nullptr, generated.root.get());
        process.mList = &generated.items;
        process.mDestinationFolder = site;
        process.mIndexFilename = QStringLiteral("index.html");
        process.mIndexTemplateFile = xsl;
        process.mCreateThumbnails = false;
        process.mCopyImages = false;
        // One long index page, so that a single file can be compared with the transformation of
        // the whole list.
        process.mItemsPerIndexPage = -1;
        ASSERT_TRUE(process.DoExport()) << process.mError.toStdString();

        TXmlDocument whole;
        generated.Build(whole);
        // These have to match what the export passes with the settings above: no details pages,
        // thumbnails shown, relative links and four columns. Otherwise the pages would differ
        // without any trimming.
        const QByteArray expected = Transform(xsl, whole, {false, true, false, 4});
        // The page's date is the time each items XML was made.
        const auto withoutDate = [](QByteArray page) {
            // Cuts the page from its footer on. The user's template writes no footer, and its page
            // is then compared to the end.
            const qsizetype footer = page.indexOf("<p class=\"footer\">");
            return footer < 0 ? page : page.left(footer);
        };
        EXPECT_EQ(withoutDate(ReadBytes(site + QStringLiteral("/index.html"))), withoutDate(expected));
    }
    SetInfoMessageHandler(nullptr);
}
