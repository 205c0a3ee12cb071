// The templates that come with the program: every one transforms a
// collection without errors in each of its looks, and the print template
// cuts its chunks into pages.
#include "model/cTemplate.h"

#include "ComicGenerator.h"
#include "output/cPrintHtmlProcess.h"

#include "output/OutputFixtures.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XsltProcessor.h"
#include "support/TestEnvironment.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {
QString TemplatesFolder()
{
    // The slash at the end matters to callers that append a file name directly.
    return BuildDir() + QStringLiteral("/Templates/");
}
} // namespace

TEST(DefaultTemplates, EveryTemplateTransformsInEachLook)
{
    // The fixture adds three numbered comics to its root and lists them in items. The fully filled
    // comic below is added to the root alone, so it has to be put in the list by hand; with three
    // before it, it is found at index 3.
    TOutputCollection collection(3);
    AddFullComic(collection.root);
    collection.items.Add(collection.root.Comic(3));
    TTemplateList list;
    list.Init("Comic", TemplatesFolder(), QString());
    // The default of each use exists, with its default look.
    for (int use = 0; use < TTemplateList::kUseCount; ++use) {
        // The settings name a preference for the template and give the default file names of
        // template and look. The prefix of the preference name tells the export uses apart, and
        // those are passed over before their defaults are looked up.
        const auto& names = TTemplateList::SettingsOf(TTemplateList::TUse(use));
        if (names.templateValue.startsWith("Export"))
            continue; // the export templates come with the export
        const TTemplate* entry = list.getTemplateByName(names.templateDefault);
        // An assertion that stops the test, because the entry is handed on to the search for its
        // look in the next check.
        ASSERT_NE(entry, nullptr) << names.templateDefault.toStdString();
        EXPECT_NE(TTemplateList::getCSSByName(entry, names.cssDefault), nullptr) << names.cssDefault.toStdString();
    }
    // An empty list would let the loop below pass without having checked a single template.
    ASSERT_FALSE(list.Templates().empty());
    for (const auto& entry : list.Templates()) {
        EXPECT_GE(entry->mStyleSheetList.size(), 2u) << "a light and a dark look: " << entry->mXMLFilename.toStdString();
        // One processor serves a template for all of its looks: the style sheet is loaded once and
        // only the parameters change between the transformations.
        TXsltProcessor processor;
        ASSERT_TRUE(processor.LoadStylesheetFromFile(entry->FileName()))
            << entry->FileName().toStdString() << ": " << processor.ErrorText().toStdString();
        for (const auto& look : entry->mStyleSheetList) {
            // Folder and file name are joined without a separator, so the folder name has to end
            // with one.
            EXPECT_TRUE(QFile::exists(entry->mFolderName + look->mFilename)) << look->mFilename.toStdString();
            TXmlDocument document;
            collection.root.CreateXMLDocument(document, &collection.items, entry->FileName(), false);
            // The processor still holds the parameters of the look before, so they are dropped
            // before this look's file name and the template type are set.
            processor.ClearParameters();
            processor.SetParameter("stylesheet", look->mFilename);
            processor.SetParameter("templatetype", entry->mTemplateType);
            QByteArray output;
            ASSERT_TRUE(processor.Transform(document, output))
                << entry->mXSLFilename.toStdString() << ": " << processor.ErrorText().toStdString();
            // The look's file name reaches the transformation as a parameter. Finding it in the
            // page shows that the template writes the chosen look and not a fixed one.
            EXPECT_TRUE(output.contains(look->mFilename.toUtf8())) << entry->mXSLFilename.toStdString();
        }
    }
}

TEST(DefaultTemplates, PrintedListIsCutIntoPages)
{
    TOutputCollection collection(45);
    TTemplateList list;
    list.Init("Comic", TemplatesFolder(), QString());
    ASSERT_NE(list.PrintTemplate(), nullptr);
    QString html, error;
    // The settings start with the comics per page, the table columns and the page width; -1
    // columns means no table. 45 comics at 20 a page make three chunks, of 20, 20 and 5.
    ASSERT_TRUE(TPrintHtmlProcess::GenerateHtml(collection.root, &collection.items, list.PrintTemplatefilename(),
                                                list.PrintCSSFileName(), {20, -1, 540, false, true, false}, html,
                                                error))
        << error.toStdString();
    // The class name is left open at its end, so a row counts whatever follows "row" in it. One
    // row per comic shows that no comic is lost or repeated where the chunks join.
    EXPECT_EQ(html.count("<tr class=\"row"), 45);
    // Three chunks are transformed, yet the title may come from the first alone and the footer
    // from the last alone.
    EXPECT_EQ(html.count("class=\"reporttitle\""), 1);
    // This empty heading stands where one page ends and the next begins, so three pages have two
    // of them.
    EXPECT_EQ(html.count("<h6>&nbsp;</h6>"), 2);
    EXPECT_EQ(html.count("class=\"footer\""), 1);
}

// The table of covers: a page of 4 × 3 covers at a time, each cover as wide
// as the page allows for its column.
TEST(DefaultTemplates, PrintedCoverTableIsCutIntoPages)
{
    TOutputCollection collection(45);
    TTemplateList list;
    list.Init("Comic", TemplatesFolder(), QString());
    const TTemplate* covers = list.getTemplateByName("print_item_thumbs.cti");
    ASSERT_NE(covers, nullptr);
    EXPECT_TRUE(covers->mGenerateTableIncThumbs);
    EXPECT_EQ(covers->mGenerateItemCount, 0) << "pages of table columns × rows";
    QString html, error;
    // The table is 4 columns by 3 rows, so a page takes 12 covers and the 45 comics fall into four
    // pages.
    const int perPage = covers->mGenerateTableCols * covers->mGenerateTableRows;
    ASSERT_TRUE(TPrintHtmlProcess::GenerateHtml(collection.root, &collection.items, covers->FileName(), {},
                                                {perPage, covers->mGenerateTableCols, 540, true, true, false}, html,
                                                error))
        << error.toStdString();
    // The last page has 9 covers, in rows of 4, 4 and 1, which makes three rows like the full
    // pages before it.
    EXPECT_EQ(html.count("<tr class=\"covers\">"), 3 + 3 + 3 + 3) << "12, 12, 12 and 9 covers in rows of 4";
    // The last row holds a single cover. The count stays at the number of comics, so the places
    // left over in that row must not be written as cells of this class.
    EXPECT_EQ(html.count("<td class=\"cell\""), 45);
    EXPECT_EQ(html.count("width: 128pt"), 45) << "(540 - 30) / 4 = 127.5 becomes 128";
    EXPECT_EQ(html.count("class=\"reporttitle\""), 1);
    // Four pages, and so three breaks between them.
    EXPECT_EQ(html.count("<h6>&nbsp;</h6>"), 3);
    EXPECT_EQ(html.count("class=\"footer\""), 1);
}

// Each template the program comes with, for a comic with a variant,
// credits and stories and no cover: the variant shows once after the issue
// number, the pages of one comic show its credits and stories, the site's
// lists show the export's picture for a comic without a cover, and no page
// shows a broken picture.
TEST(DefaultTemplates, EachTemplateShowsAComicWithVariantCreditsStoriesAndNoCover)
{
    // Declared first and so destroyed last, after the collection that is made while it exists.
    TGeneratorSession session;
    std::vector<TGeneratedComic> records = GenerateComicRecords(40, 3);
    // The test later reads the first credit and the first story, and puts the variant behind the
    // issue number, so it needs a record that has all three.
    const auto full = std::find_if(records.begin(), records.end(), [](const TGeneratedComic& r) {
        return !r.credits.empty() && !r.stories.empty() && r.issueNr > 0;
    });
    ASSERT_NE(full, records.end());
    // A copy, since the record is changed below: it gets a variant and loses its three pictures.
    TGeneratedComic record = *full;
    record.issueExt = QStringLiteral("BB");
    record.coverFront.clear();
    record.coverBack.clear();
    record.previewArt.clear();
    std::unique_ptr<TComicRoot> root = NewComicRoot();
    AddGeneratedComics(*root, {record}, 3);
    TDataRefList items(nullptr, nullptr);
    items.Add(root->ItemList()->getItem(0));
    // For issue 12 this is "12BB". A template that adds the variant to a number that already has
    // it would write "12BBBB", which still contains "12BB"; that is why the doubled text is looked
    // for separately below.
    const QString issue = QString::number(record.issueNr) + QStringLiteral("BB");
    const QString credit = record.credits.front().second;
    const QString story = record.stories.front().title;

    TTemplateList list;
    list.Init("Comic", TemplatesFolder(), QString());
    ASSERT_FALSE(list.Templates().empty());
    for (const auto& entry : list.Templates()) {
        // The bare file name, without a folder, so that the comparisons by prefix and by whole
        // name further down work.
        const QString name = QFileInfo(entry->mXSLFilename).fileName();
        TXsltProcessor processor;
        ASSERT_TRUE(processor.LoadStylesheetFromFile(entry->FileName())) << name.toStdString();
        TXmlDocument document;
        root->CreateXMLDocument(document, &items, entry->FileName(), false);
        processor.SetParameter("templatetype", entry->mTemplateType);
        // Thumbnails and details are switched on so that the templates go through their parts for
        // pictures and links, where a missing cover could leave a broken picture.
        processor.SetBooleanParameter(QStringLiteral("thumbnails"), true);
        processor.SetBooleanParameter(QStringLiteral("details"), true);
        QByteArray bytes;
        ASSERT_TRUE(processor.Transform(document, bytes)) << name.toStdString();
        const QString page = QString::fromUtf8(bytes);
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(page.contains(issue)) << "the issue with its variant";
        EXPECT_FALSE(page.contains(QStringLiteral("BBBB"))) << "the variant twice";
        // These templates show a single comic in full. The others are lists, which need not show
        // credits or stories.
        const bool onePage = name.startsWith(QStringLiteral("exportdetails")) || name == QStringLiteral("view_item_details.xsl");
        if (onePage) {
            EXPECT_TRUE(page.contains(credit)) << "a credit";
            EXPECT_TRUE(page.contains(story)) << "a story";
        }
        if (name.startsWith(QStringLiteral("exportindex"))) {
            EXPECT_TRUE(page.contains(QStringLiteral("images/mainitem.jpg"))) << "the picture for no cover";
        }
        for (const QString& broken : {QStringLiteral("src=\"file://\""), QStringLiteral("src=\"\""),
                                      QStringLiteral("t.jpg\""), QStringLiteral("alt=\"Front cover\""),
                                      QStringLiteral("alt=\"Back cover\"")})
            EXPECT_FALSE(page.contains(broken)) << broken.toStdString();
    }
}

// A continuous printout is transformed in chunks and joined at the cut
// markers; it reads exactly as the whole list transformed at once, by the
// program's print templates, over fully filled generated comics (a last
// chunk shorter than the others too). The two may differ only in the line
// breaks between tags where chunks join, which a page does not show, and in
// the footer's time stamp.
TEST(DefaultTemplates, ChunkedPrintoutEqualsTheWholeListPrintedAtOnce)
{
    TGeneratorSession session;
    std::unique_ptr<TComicRoot> root = GenerateComicCollection(137, 11);
    TDataRefList items(nullptr, nullptr);
    for (TDataItem* item : *root->ItemList())
        items.Add(item);
    // Brings both printouts to a form that can be compared: the footer is emptied of its time
    // stamp, then white space between two tags is removed. White space inside text stays, so a
    // difference there still fails the test. The page is taken by value, so replacing in it leaves
    // the caller's page as it was.
    const auto shown = [](QString html) {
        static const QRegularExpression footer(QStringLiteral("<p class=\"footer\">[^<]*</p>"));
        static const QRegularExpression betweenTags(QStringLiteral(">\\s+<"));
        return html.replace(footer, QStringLiteral("<p class=\"footer\"></p>")).replace(betweenTags, QStringLiteral("><"));
    };
    TTemplateList list;
    list.Init("Comic", TemplatesFolder(), QString());
    for (const char* name : {"print_item_details.cti", "print_item_thumbs.cti"}) {
        SCOPED_TRACE(name);
        const TTemplate* entry = list.getTemplateByName(QString::fromLatin1(name));
        ASSERT_NE(entry, nullptr);
        const bool thumbs = entry->mGenerateTableIncThumbs;
        // The list of details has no table, which -1 says; the covers take the column count of
        // their template.
        const int columns = thumbs ? entry->mGenerateTableCols : -1;
        QString chunked, error;
        // The first -1 asks for a continuous printout, without pages of a fixed number of comics.
        ASSERT_TRUE(TPrintHtmlProcess::GenerateHtml(*root, &items, entry->FileName(), {},
                                                    {-1, columns, 540, thumbs, true, false}, chunked, error))
            << error.toStdString();
        // The same settings as above must give at least three chunks. With one chunk there would
        // be no joint to test, and with two no chunk in the middle.
        ASSERT_GT(PlanPrintChunks(items.Count(), {-1, columns, 540, thumbs, true, false}).size(), 2u);

        TXsltProcessor processor;
        ASSERT_TRUE(processor.LoadStylesheetFromFile(entry->FileName()));
        // The whole list is first and last chunk at once, so it gets both the header and the
        // footer.
        processor.SetBooleanParameter(QStringLiteral("doheader"), true);
        processor.SetBooleanParameter(QStringLiteral("dofooter"), true);
        processor.SetParameter(QStringLiteral("templatetype"), QStringLiteral("print"));
        // The table's parameters have to be those of the chunked run, with the picture width
        // worked out from the same 540 and column count, or the pages would differ for a reason
        // other than the joining.
        if (thumbs) {
            processor.SetNumberParameter(QStringLiteral("indextablecols"), columns);
            processor.SetNumberParameter(QStringLiteral("tableimagewidth"), TableImageWidth(540, columns));
        }
        processor.SetParameter(QStringLiteral("mybasepath"), QFileInfo(entry->FileName()).path() + QLatin1Char('/'));
        TXmlDocument document;
        root->CreateXMLDocument(document, &items, entry->FileName(), false);
        QByteArray whole;
        ASSERT_TRUE(processor.Transform(document, whole));
        const QString got = shown(chunked);
        const QString expected = shown(QString::fromUtf8(whole));
        // Walks to the first character that differs, or to the end of the shorter page. On a
        // failure the message then shows 80 characters from there instead of two whole pages; for
        // equal pages both excerpts are empty.
        qsizetype differsAt = 0;
        while (differsAt < std::min(got.size(), expected.size()) && got[differsAt] == expected[differsAt])
            ++differsAt;
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_EQ(got.mid(differsAt, 80).toStdString(), expected.mid(differsAt, 80).toStdString())
            << "first difference at " << differsAt;
        // One template writes rows and the other cells, so the sum is the number of comics for
        // either of them.
        EXPECT_EQ(chunked.count(QStringLiteral("<tr class=\"row")) + chunked.count(QStringLiteral("<td class=\"cell\"")),
                  137);
    }
}
