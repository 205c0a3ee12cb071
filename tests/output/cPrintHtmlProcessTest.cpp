// Printing's HTML: how a printout is cut into chunks, how chunks lose their
// repeated headers and footers, and the joined result of a print template.
#include "output/cPrintHtmlProcess.h"

#include "output/OutputFixtures.h"

#include "services/MessageDialogs.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {

// Drops the isFirst and isLast flags and keeps the item counts, so a whole plan compares with one
// expected list; the tests that need the flags check them on the chunks themselves.
std::vector<int> Sizes(const std::vector<TPrintChunk>& chunks)
{
    std::vector<int> sizes;
    for (const TPrintChunk& chunk : chunks)
        sizes.push_back(chunk.count);
    return sizes;
}

// A print template: a header ended by both cut markers, one row per comic
// with its issue number, a footer started by its marker; the doheader and
// dofooter parameters and the layout parameters are shown too.
const QByteArray kPrintXsl = R"(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html"/>
<xsl:param name="doheader"/><xsl:param name="dofooter"/><xsl:param name="stylesheet" select="'none'"/>
<xsl:param name="tableimagewidth" select="'-'"/><xsl:param name="templatetype"/>
<xsl:template match="/">
<html><head><link rel="stylesheet" href="{$stylesheet}"/></head><body>
<div class="head">HEAD <xsl:value-of select="$doheader"/>/<xsl:value-of select="$templatetype"/>/<xsl:value-of select="$tableimagewidth"/></div>
<xsl:text disable-output-escaping="yes">&lt;!----HEADER_CUT_HERE----&gt;</xsl:text>
<table><tr><th>Issue</th></tr>
<xsl:text disable-output-escaping="yes">&lt;!----HEADERNOTABLEHEADER_CUT_HERE----&gt;</xsl:text>
<xsl:for-each select="comicinfo/comiclist/comic"><tr><td>#<xsl:value-of select="issuenr"/>;</td></tr></xsl:for-each>
<xsl:text disable-output-escaping="yes">&lt;!----FOOTER_CUT_HERE----&gt;</xsl:text>
</table><div class="foot">FOOT <xsl:value-of select="$dofooter"/></div></body></html>
</xsl:template></xsl:stylesheet>)";

// Counts occurrences that do not overlap and respect case; the int lets the result compare with
// plain literals without a sign warning.
int Count(const QString& text, const QString& what)
{
    return int(text.count(what));
}

} // namespace

TEST(PrintChunks, ChunkSizesByLayout)
{
    // Going by the cases, the layout values stand for items per page, columns, total width,
    // thumbnails, stitching and preview, in that order; -1 as the first value gives a continuous
    // list.
    struct Case {
        const char* name;
        int items;
        TPrintLayout layout;
        std::vector<int> sizes;
    };
    // The last chunk holds the remainder: 120 items become 50 + 50 + 20. With 4 columns, ten rows
    // make 40, so 95 items become 40 + 40 + 15. A stitched preview stops after three chunks, so
    // 500 items at 20 per page show only 60.
    const Case cases[] = {
        {"continuous list in chunks of 50", 120, {-1, -1, 540, false, true, false}, {50, 50, 20}},
        {"20 per page", 45, {20, -1, 540, false, true, false}, {20, 20, 5}},
        {"thumbnails: ten rows of columns", 95, {-1, 4, 540, true, true, false}, {40, 40, 15}},
        {"without stitching one chunk", 120, {20, -1, 540, false, false, false}, {120}},
        {"preview in pages shows three pages", 500, {20, -1, 540, false, true, true}, {20, 20, 20}},
        {"preview without stitching shows 30", 500, {20, -1, 540, false, false, true}, {30}},
        {"preview of a continuous list", 500, {-1, -1, 540, false, true, true}, {50, 50, 50}},
        {"short preview", 12, {20, -1, 540, false, true, true}, {12}},
        {"nothing to print", 0, {20, -1, 540, false, true, false}, {}},
    };
    for (const Case& test : cases) {
        const std::vector<TPrintChunk> chunks = PlanPrintChunks(test.items, test.layout);
        EXPECT_EQ(Sizes(chunks), test.sizes) << test.name;
        // Zero items give no chunk at all, and front() or back() on an empty vector is undefined,
        // so the flag checks are skipped.
        if (chunks.empty())
            continue;
        EXPECT_TRUE(chunks.front().isFirst && chunks.back().isLast) << test.name;
        // A lone chunk is first and last at once; as soon as there are two, the first must not
        // claim to be the last, or its footer would be kept in the middle of the printout.
        EXPECT_EQ(chunks.size() == 1, chunks.front().isLast) << test.name;
    }
    // A page that holds every item previews like a list: 30 items.
    EXPECT_EQ(Sizes(PlanPrintChunks(40, {50, -1, 540, false, true, true})), (std::vector<int>{30}));
}

// For four columns the expected widths fit width / 4 - 7.5: 540 gives 135 - 7.5 = 127.5 and 536
// gives 126.5. Both lie halfway and go to the even neighbour, 128 and 126; ordinary rounding up
// would turn the second into 127.
TEST(PrintChunks, ImageWidthRoundsHalvesToEven)
{
    EXPECT_EQ(TableImageWidth(540, 4), 128); // 127.5
    EXPECT_EQ(TableImageWidth(530, 4), 125); // exactly
    EXPECT_EQ(TableImageWidth(542, 4), 128); // 128
    EXPECT_EQ(TableImageWidth(536, 4), 126); // 126.5 to the even 126
    // No columns yields 0 instead of a division by zero.
    EXPECT_EQ(TableImageWidth(540, 0), 0);
}

TEST(PrintChunks, CuttingHeadersAndFooters)
{
    // Each section has its own word, so a cut that is one marker too early or too late shows up in
    // the comparison.
    const QString page = "head" + kHeaderCut + "thead" + kHeaderNoTableHeaderCut + "rows" + kFooterCut + "foot";
    struct Case {
        bool isFirst, continuous, isLast;
        QString expected;
    };
    // A later chunk loses everything up to and including a header marker: the first one on
    // separate pages, so the table header stays, but the second one in a continuous list, so only
    // rows remain. A chunk that is not the last loses the footer marker and all after it.
    const Case cases[] = {
        {true, false, true, page},
        {false, false, true, "thead" + kHeaderNoTableHeaderCut + "rows" + kFooterCut + "foot"},
        {false, true, true, "rows" + kFooterCut + "foot"},
        {true, true, false, "head" + kHeaderCut + "thead" + kHeaderNoTableHeaderCut + "rows"},
        {false, true, false, "rows"},
    };
    for (const Case& test : cases)
        EXPECT_EQ(CutPageHtml(page, test.isFirst, test.continuous, test.isLast), test.expected)
            << test.isFirst << test.continuous << test.isLast;
    // Both cuts are asked for here, yet without markers the text must come back whole.
    EXPECT_EQ(CutPageHtml("no markers", false, true, false), "no markers");
}

// Every test gets its own folder and a fresh copy of the template, so a test may overwrite or
// delete templateFile without disturbing the others.
class PrintHtml : public ::testing::Test {
protected:
    void SetUp() override
    {
        templateFile = dir.path() + "/print.xsl";
        WriteText(templateFile, kPrintXsl);
    }
    // Uses EXPECT because the ASSERT macros return without a value and so cannot stand in a
    // function that returns a string; after a failure the caller goes on with whatever html holds.
    QString Generate(TOutputCollection& collection, const TPrintLayout& layout, const QString& css = {})
    {
        QString html, error;
        EXPECT_TRUE(TPrintHtmlProcess::GenerateHtml(collection.root, &collection.items, templateFile, css, layout,
                                                    html, error))
            << error.toStdString();
        return html;
    }
    // Deletes the folder and the template in it when the fixture is destroyed.
    QTemporaryDir dir;
    QString templateFile;
};

TEST_F(PrintHtml, ContinuousListKeepsOneHeaderAndTable)
{
    TOutputCollection collection(120);
    // The 120 items run as chunks of 50, 50 and 20, so the counts below also show that no row is
    // lost or doubled at the two joins.
    const QString html = Generate(collection, {-1, -1, 540, false, true, false}, "/x/look.css");
    EXPECT_EQ(Count(html, "<td>#"), 120);
    EXPECT_EQ(Count(html, "class=\"head\""), 1);
    EXPECT_EQ(Count(html, "<th>"), 1) << "later chunks continue the first chunk's table";
    EXPECT_EQ(Count(html, "class=\"foot\""), 1);
    EXPECT_TRUE(html.contains("FOOT true"));
    EXPECT_TRUE(html.contains("HEAD true/print/-"));
    // Only the file name of the style sheet reaches the template; the folder /x/ is gone.
    EXPECT_TRUE(html.contains("href=\"look.css\""));
    EXPECT_FALSE(html.contains("<h6>")) << "no page separators in a continuous list";
    // The semicolon the template puts after each number keeps "#1;" from matching "#10;" or
    // "#120;".
    EXPECT_LT(html.indexOf("#1;"), html.indexOf("#120;"));
}

TEST_F(PrintHtml, PagesAreSeparatedAndRepeatTheTableHeader)
{
    TOutputCollection collection(45);
    // 45 items at 20 per page make chunks of 20, 20 and 5: three table headers but two separators
    // between them.
    const QString html = Generate(collection, {20, 4, 540, true, true, false});
    EXPECT_EQ(Count(html, "<td>#"), 45);
    EXPECT_EQ(Count(html, "class=\"head\""), 1);
    EXPECT_EQ(Count(html, "<th>"), 3);
    // The footer marker stands before the template's own closing table tag, so cutting the footer
    // removes that tag too; the table must be closed again before the separator.
    EXPECT_EQ(Count(html, "</table><h6>&nbsp;</h6><table>"), 2);
    EXPECT_TRUE(html.contains("HEAD true/print/128"));

    // A template without markers repeats its header and footer.
    WriteText(templateFile, QByteArray(kPrintXsl).replace("CUT_HERE", "KEPT"));
    // With all three marker names changed there is nothing to cut at, so each of the three chunks
    // arrives with its full header and footer. "HEAD false" and "FOOT false" show that the
    // parameters still tell the template where to leave them out.
    const QString plain = Generate(collection, {20, -1, 540, false, true, false});
    EXPECT_EQ(Count(plain, "class=\"head\""), 3);
    EXPECT_EQ(Count(plain, "class=\"foot\""), 3);
    EXPECT_TRUE(plain.contains("HEAD false") && plain.contains("FOOT false"));
}

TEST_F(PrintHtml, FailuresNameTheTemplateAndGiveNoHtml)
{
    TOutputCollection collection(3);
    QString html = "old", error;
    // A null item list counts as success, not as an error, but the old content of html must still
    // be cleared.
    EXPECT_TRUE(TPrintHtmlProcess::GenerateHtml(collection.root, nullptr, templateFile, {}, {}, html, error));
    EXPECT_TRUE(html.isEmpty());

    // The first text is not well-formed XML; the second is, but calls a function whose prefix is
    // never declared, so it fails only when treated as a stylesheet.
    for (const QByteArray& broken :
         {QByteArray("<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><oops"),
          QByteArray("<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                     "<xsl:template match=\"/\"><xsl:value-of select=\"nosuch:fn()\"/></xsl:template>"
                     "</xsl:stylesheet>")}) {
        WriteText(templateFile, broken);
        // Refilled on each pass, so that an empty result proves this very call cleared it.
        html = "old";
        EXPECT_FALSE(TPrintHtmlProcess::GenerateHtml(collection.root, &collection.items, templateFile, {},
                                                     {20, -1, 540, false, true, false}, html, error));
        EXPECT_TRUE(html.isEmpty());
        EXPECT_TRUE(error.contains("print.xsl")) << error.toStdString();
    }
    QFile::remove(templateFile);
    EXPECT_FALSE(TPrintHtmlProcess::GenerateHtml(collection.root, &collection.items, templateFile, {}, {}, html,
                                                 error));
    EXPECT_TRUE(error.contains("print.xsl"));
}

TEST(PrintHtmlBase, BaseGoesBeforeTheFirstLink)
{
    // The tag is found whatever its case, only the first link gets a BASE, and the template's path
    // becomes a file URL. A BASE has to come before the links whose relative addresses it
    // resolves.
    EXPECT_EQ(InsertBaseBeforeLinks("<head><Link a><link b>", "/t/p.xsl"),
              "<head><BASE href=\"file:///t/p.xsl\"><Link a><link b>");
    EXPECT_EQ(InsertBaseBeforeLinks("<p>no links</p>", "/t/p.xsl"), "<p>no links</p>");
}

// DoPrint: the printer gets the whole HTML (with the BASE before the first
// link) only when it was built; a failing template is shown by name and
// never reaches the printer; without a template nothing happens at all.
TEST_F(PrintHtml, DoPrintHandsOnlyAWholePrintoutToThePrinter)
{
    TOutputCollection collection(45);
    QStringList messages;
    // Collects the messages in a list; it grows over the whole test, so the later checks on its
    // size depend on the order of the steps.
    SetInfoMessageHandler([&messages](const QString& text) { messages << text; });
    TPrintHtmlProcess process(nullptr, &collection.root);
    process.SetUseProgressForm(false);
    process.mList = &collection.items;
    // Counts over all steps and is never reset: it must still be 1 after the broken template at
    // the end.
    int calls = 0;
    QString printed;
    const auto printer = [&](const QString& html, QString&) {
        ++calls;
        printed = html;
        return true;
    };
    const TPrintLayout pages{20, -1, 540, false, true, false};

    EXPECT_FALSE(process.DoPrint(printer, pages)) << "no template file";
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(messages.isEmpty());

    process.mDetailsTemplateFile = templateFile;
    process.mDetailsCSSFile = dir.path() + "/look.css";
    EXPECT_TRUE(process.DoPrint(printer, pages));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Count(printed, "<td>#"), 45);
    EXPECT_TRUE(printed.contains("<BASE href=\"file://")) << printed.left(300).toStdString();

    // A printer that refuses shows its reason.
    EXPECT_FALSE(process.DoPrint(
        [](const QString&, QString& error) {
            error = "The printer could not be started.";
            return false;
        },
        pages));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "The printer could not be started.");

    WriteText(templateFile, "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><oops");
    EXPECT_FALSE(process.DoPrint(printer, pages));
    EXPECT_EQ(calls, 1) << "nothing half-printed";
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[1].contains("print.xsl")) << messages[1].toStdString();
    // The handler refers to the local messages list, so it must not stay installed once this test
    // has ended.
    SetInfoMessageHandler(nullptr);
}
