// Printing a page of HTML: our header and footer on every page, the PDF a
// printer receives, and a page that never finishes loading.
#include "ui/main/cHtmlPrinter.h"

#include "comic/ComicFixtures.h"
#include "model/cTemplate.h"
#include "output/cPrintHtmlProcess.h"
#include "support/GlobalPrefsScope.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QBuffer>
#include <QFileInfo>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPrinter>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using namespace ik::test;

// The page, page count and date come in as arguments, so the expected texts hold on whatever day
// the test runs. Text that only looks like a mark has to come through as typed.
TEST(HtmlPrinter, HeaderAndFooterMarks)
{
    const QDate date(2024, 3, 9);
    // Formatted with the default locale, as the machine running the test may write short dates in
    // its own way.
    const QString shortDate = QLocale().toString(date, QLocale::ShortFormat);
    struct Case {
        QString text, expected;
    };
    // Each case is expanded for page 2 of 5. The marks are case sensitive: &p gives 2 and &P gives
    // 5. An ampersand before a space, before an unknown letter or at the very end stays in the
    // text.
    const Case cases[] = {
        {"Comics &p of &P", "Comics 2 of 5"},
        {"&d", shortDate},
        {"Tom & Jerry &x", "Tom & Jerry &x"},
        {"ends with &", "ends with &"},
    };
    for (const Case& test : cases)
        EXPECT_EQ(ExpandPrintMarks(test.text, 2, 5, date), test.expected) << test.text.toStdString();
}

// 45 comics at 20 per page fill two pages and leave 5 for a third. The test follows them from the
// template through the HTML to a PDF file, then reads that file back.
TEST(HtmlPrinter, FortyFiveComicsAtTwentyPerPageGiveThreePages)
{
    GlobalPrefsScope prefs;
    TComicTexts texts;
    TComicFileRoot root;
    // Declared after the root whose comics it refers to, so it is destroyed before the root.
    TDataRefList items(nullptr, nullptr);
    for (int i = 1; i <= 45; ++i) {
        TComic* comic = root.AddComic();
        comic->SetIssueNr(i);
        items.Add(comic);
    }
    TTemplateList list;
    list.Init("Comic", BuildDir() + "/Templates/", QString());
    // A hard stop, because the template pointer is dereferenced below to find the folder of the
    // style sheet.
    ASSERT_NE(list.PrintTemplate(), nullptr);
    TPrintHtmlProcess process(nullptr, &root);
    process.mList = &items;
    process.mDetailsTemplateFile = list.PrintTemplatefilename();
    process.mDetailsCSSFile = list.PrintTemplate()->mFolderName + list.PrintCSSFileName();
    QString html, error;
    // The leading 20 is the number of comics per page. The long-list test passes -1 there and gets
    // one list that flows over the pages.
    ASSERT_TRUE(process.BuildPrintHtml({20, -1, 540, false, true, false}, html, error)) << error.toStdString();

    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("out.pdf"));
    printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    ASSERT_TRUE(THtmlPrinter::Print(html, printer, {"Comics page &p of &P", "Printed &d", true}, error))
        << error.toStdString();

    QPdfDocument pdf;
    pdf.load(dir.filePath("out.pdf"));
    ASSERT_EQ(pdf.status(), QPdfDocument::Status::Ready);
    // An assertion rather than an expectation: the loop below reads exactly three pages.
    ASSERT_EQ(pdf.pageCount(), 3);
    const QString today = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    for (int page = 0; page < 3; ++page) {
        const QString text = pdf.getAllText(page).text();
        EXPECT_TRUE(text.contains(QStringLiteral("Comics page %1 of 3").arg(page + 1))) << text.toStdString();
        EXPECT_TRUE(text.contains("Printed " + today)) << text.toStdString();
        // The body is text too, not a picture of it: the list's title, its
        // column header on every page, and the comics of the page.
        if (page == 0)
            EXPECT_TRUE(text.contains("Comic List")) << text.toStdString();
        EXPECT_TRUE(text.contains("Series")) << "the column header on page " << page + 1 << ": " << text.toStdString();
        // The first comic of each page is page * 20 + 1, with the page counted from zero: 1, 21
        // and 41.
        EXPECT_TRUE(text.contains(QStringLiteral("#%1").arg(page * 20 + 1)) || text.contains(QStringLiteral("%1").arg(page * 20 + 1)))
            << text.toStdString();
    }
    // Text, not pictures: a few kilobytes a page.
    EXPECT_LT(QFileInfo(dir.filePath("out.pdf")).size(), 200 * 1024);
}

// One long list that runs over several pages: each page has the column
// header once, and every comic is found as text.
TEST(HtmlPrinter, ALongListHasItsColumnHeaderOnEveryPage)
{
    GlobalPrefsScope prefs;
    TComicTexts texts;
    TComicFileRoot root;
    TDataRefList items(nullptr, nullptr);
    constexpr int kCount = 150;
    for (int i = 1; i <= kCount; ++i) {
        TComic* comic = root.AddComic();
        // Numbers 1001 to 1150 all have four digits, so none can be found as a part of another, as
        // 1 would be in 10.
        comic->SetIssueNr(1000 + i);
        items.Add(comic);
    }
    TTemplateList list;
    list.Init("Comic", BuildDir() + "/Templates/", QString());
    TPrintHtmlProcess process(nullptr, &root);
    process.mList = &items;
    process.mDetailsTemplateFile = list.PrintTemplatefilename();
    process.mDetailsCSSFile = list.PrintTemplate()->mFolderName + list.PrintCSSFileName();
    QString html, error;
    ASSERT_TRUE(process.BuildPrintHtml({-1, -1, 540, false, true, false}, html, error)) << error.toStdString();
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("long.pdf"));
    // The footer is the bare page number, so it adds no "Series" to the count made below.
    ASSERT_TRUE(THtmlPrinter::Print(html, printer, {"", "&p", true}, error)) << error.toStdString();
    QPdfDocument pdf;
    pdf.load(dir.filePath("long.pdf"));
    ASSERT_EQ(pdf.status(), QPdfDocument::Status::Ready);
    // The exact number of pages depends on fonts and paper. Two is the least that shows the header
    // being repeated.
    ASSERT_GE(pdf.pageCount(), 2);
    QString all;
    for (int page = 0; page < pdf.pageCount(); ++page) {
        const QString text = pdf.getAllText(page).text();
        // Zero would mean a page without its column header, two a header repeated within one page.
        EXPECT_EQ(text.count("Series"), 1) << "page " << page + 1 << ": " << text.left(300).toStdString();
        all += text;
    }
    for (int i = 1; i <= kCount; ++i)
        ASSERT_TRUE(all.contains(QString::number(1000 + i))) << i;
}

// A failed load must return false, explain itself in the error text and leave no file behind.
TEST(HtmlPrinter, APageNotLoadedWithinTheTimeOutPrintsNothing)
{
    // Loading is never done at once: a time-out of zero has always passed.
    QTemporaryDir dir;
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("never.pdf"));
    QString error;
    // The last argument is the time-out, here zero.
    EXPECT_FALSE(THtmlPrinter::Print("<html><body><p>x</p></body></html>", printer, {"h", "f", true}, error, 0));
    EXPECT_TRUE(error.contains("did not finish loading")) << error.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("never.pdf")));
}

// The page printed is the page given: a script that goes elsewhere is held.
TEST(HtmlPrinter, ThePageCannotNavigateAway)
{
    // The page tries to leave in two ways, by an immediate refresh and by a script. The target is
    // a real file, so a navigation that got through would show its text in the PDF.
    QTemporaryDir dir;
    QFile gone(dir.filePath("gone.html"));
    ASSERT_TRUE(gone.open(QIODevice::WriteOnly));
    gone.write("<html><body><p>Gone elsewhere</p></body></html>");
    // Closing flushes the text to disk before the page can ask for it.
    gone.close();
    const QString away = QUrl::fromLocalFile(gone.fileName()).toString();
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    QByteArray bytes;
    QString error;
    // LayoutPdf hands back the PDF as bytes, so the printer needs no output file name here.
    ASSERT_TRUE(THtmlPrinter::LayoutPdf("<html><head><meta http-equiv=\"refresh\" content=\"0; url=" + away +
                                            "\"></head><body><p>Stay here</p><script>location.replace('" + away +
                                            "');</script></body></html>",
                                        printer, true, bytes, error))
        << error.toStdString();
    QFile file(dir.filePath("laid-out.pdf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    QPdfDocument pdf;
    pdf.load(file.fileName());
    ASSERT_EQ(pdf.status(), QPdfDocument::Status::Ready);
    const QString text = pdf.getAllText(0).text();
    EXPECT_TRUE(text.contains("Stay here")) << text.toStdString();
    EXPECT_FALSE(text.contains("Gone")) << text.toStdString();
}

// "Font size" of a generated list sizes the whole list, not only its title:
// twice the size takes about twice the pages.
TEST(HtmlPrinter, TheFontSizeOfAGeneratedListSizesItsRows)
{
    GlobalPrefsScope prefs;
    TComicTexts texts;
    TComicFileRoot root;
    // The current root points at a local object, so it is reset at the end of the test, before
    // that object goes.
    SetCurrentRoot(&root);
    TDataRefList items(nullptr, nullptr);
    for (int i = 1; i <= 200; ++i) {
        TComic* comic = root.AddComic();
        comic->SetIssueNr(i);
        items.Add(comic);
    }
    QTemporaryDir dir;
    Prefs->SetUserTemplatesFolder(dir.path() + "/user/");
    TTemplateList list;
    // Generates a template at the given size, prints the same 200 comics with it and returns the
    // page count. The checks inside are expectations because an ASSERT returns without a value,
    // which does not compile in a lambda returning a number.
    const auto pagesAt = [&](int points) {
        list.LoadGenerateSettings(2, "print");
        list.mGenerate.fontSize = points;
        QString error;
        // The size is part of the file name, so size6.xsl and size18.xsl lie side by side and the
        // second run cannot pick up the first one's files.
        const QString name = QStringLiteral("size%1.xsl").arg(points);
        EXPECT_TRUE(list.DoGenerateTemplate(2, "print", false, BuildDir() + "/print_template.xsl", name, error))
            << error.toStdString();
        TPrintHtmlProcess process(nullptr, &root);
        process.mList = &items;
        process.mDetailsTemplateFile = dir.path() + "/user/" + name;
        process.mDetailsCSSFile = dir.path() + "/user/" + QStringLiteral("size%1.css").arg(points);
        QString html;
        EXPECT_TRUE(process.BuildPrintHtml({-1, -1, 540, false, true, false}, html, error)) << error.toStdString();
        QPrinter printer(QPrinter::HighResolution);
        QByteArray bytes;
        EXPECT_TRUE(THtmlPrinter::LayoutPdf(html, printer, true, bytes, error)) << error.toStdString();
        // The buffer reads straight from the bytes, so both must live as long as the document
        // does.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QPdfDocument pdf;
        pdf.load(&buffer);
        return pdf.pageCount();
    };
    const int small = pagesAt(6);
    const int large = pagesAt(18);
    // Without this, a first document of no pages would let the comparison below pass far too
    // easily.
    EXPECT_GE(small, 1);
    // 18 is three times 6, and more than double the pages is asked for: 4 small pages need at
    // least 9 large ones.
    EXPECT_GT(large, small * 2) << small << " pages at 6 pt, " << large << " at 18 pt";
    SetCurrentRoot(nullptr);
}

// A printer gets pictures of the pages: no grey frame stands where the
// page's body ends.
TEST(HtmlPrinter, PicturesOfThePagesHaveNoFrameAroundTheBody)
{
    GlobalPrefsScope prefs;
    QPrinter printer(QPrinter::HighResolution);
    QByteArray laidOut;
    QString error;
    // Only a title stands at the top of a white page, so whatever is dark further down was not in
    // the HTML.
    ASSERT_TRUE(THtmlPrinter::LayoutPdf("<html><body style=\"background: white\"><h1>List</h1></body></html>", printer,
                                        true, laidOut, error))
        << error.toStdString();
    QTemporaryDir dir;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("pictures.pdf"));
    ASSERT_TRUE(THtmlPrinter::PaintPdf(laidOut, printer, {"", "", true}, error)) << error.toStdString();
    QPdfDocument pdf;
    pdf.load(dir.filePath("pictures.pdf"));
    ASSERT_EQ(pdf.status(), QPdfDocument::Status::Ready);
    // Two pixels to a point, which is 144 dots per inch.
    const QImage page = pdf.render(0, (pdf.pagePointSize(0) * 2).toSize());
    // The page is drawn over white paper first. A fully transparent pixel would otherwise count as
    // black in qGray.
    QImage paper(page.size(), QImage::Format_RGB32);
    paper.fill(Qt::white);
    QPainter painter(&paper);
    painter.drawImage(0, 0, page);
    painter.end();
    // Below the title: every column is white from top to bottom.
    for (int x = 0; x < paper.width(); ++x) {
        int grey = 0;
        // Only the middle half of the height is looked at, which leaves out the title. Greys from
        // 245 up to 255 pass as white, and each darker pixel adds one.
        for (int y = paper.height() / 4; y < paper.height() * 3 / 4; ++y)
            grey += qGray(paper.pixel(x, y)) < 245;
        ASSERT_EQ(grey, 0) << "column " << x;
    }
}
