// Pictures of the first printed page of every print template in each of its
// looks, for a person to look at (scripts/print-screenshot.sh).
//   print_screen <folder for the pictures> <templates folder>
#include "output/OutputFixtures.h"

#include "model/cTemplate.h"
#include "output/cPrintHtmlProcess.h"
#include "ui/main/cHtmlPrinter.h"

#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QPdfDocument>
#include <QPrinter>
#include <QTextStream>

// Builds one small collection and takes the looks of each print template through the program's own
// chain: GenerateHtml makes the page, LayoutPdf turns it into PDF bytes in memory, and
// QPdfDocument renders the first page to a PNG. One QPrinter serves the whole run, so paper and
// margins are the same for each look. A look that fails is reported and the loop goes on to the
// next; the exit code is then 1, while missing arguments give 2.
int main(int argc, char** argv)
{
    if (argc < 3) {
        QTextStream(stderr) << "usage: print_screen <folder> <templates folder>\n";
        return 2;
    }
    // Appended rather than set, so flags from the caller stay in force. It has to happen before
    // the browser engine starts, which reads the variable then.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") + " --no-sandbox");
    QApplication app(argc, argv);
    const QString folder = QFile::decodeName(argv[1]);
    const QString templates = QFile::decodeName(argv[2]);
    int result = 0;
    {
        ik::test::TOutputCollection collection(24);
        ik::test::AddFullComic(collection.root);
        collection.items.Add(collection.root.Comic(24));
        TTemplateList list;
        list.Init(QStringLiteral("Comic"), templates, QString());
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        // Read after the margins are set, because the paint rectangle depends on them. On A4, 210
        // mm less twice 15 mm leaves 180 mm, which is 510 points.
        const int pageWidth = qRound(printer.pageLayout().paintRect(QPageLayout::Point).width());
        for (const auto& entry : list.Templates()) {
            if (entry->mTemplateType != kTemplateTypePrint)
                continue;
            for (const auto& look : entry->mStyleSheetList) {
                TPrintLayout layout;
                // A template without an item count of its own fills its table: 3 columns by 4 rows
                // give 12 items a page.
                layout.itemsPerPage = entry->mGenerateItemCount > 0
                                          ? entry->mGenerateItemCount
                                          : entry->mGenerateTableCols * entry->mGenerateTableRows;
                layout.thumbnailColumns = entry->mGenerateTableCols;
                layout.pageWidth = pageWidth;
                layout.thumbnailTemplate = entry->mGenerateTableIncThumbs;
                layout.stitch = entry->mSupportsStitching;
                QString html, error;
                QByteArray pdf;
                // The second step runs only when the first has produced HTML; whichever fails
                // leaves its reason in error.
                if (!TPrintHtmlProcess::GenerateHtml(collection.root, &collection.items, entry->FileName(),
                                                     entry->mFolderName + look->mFilename, layout, html, error) ||
                    !THtmlPrinter::LayoutPdf(InsertBaseBeforeLinks(html, entry->FileName()), printer, true, pdf,
                                             error)) {
                    QTextStream(stderr) << "print_screen: " << error << "\n";
                    result = 1;
                    continue;
                }
                QBuffer buffer(&pdf);
                buffer.open(QIODevice::ReadOnly);
                QPdfDocument document;
                document.load(&buffer);
                // Points are 1/72 inch and the picture is drawn at 96 dots per inch, so an A4 page
                // of 595 x 842 points becomes 793 x 1123 pixels.
                const QSize size = (document.pagePointSize(0) * 96 / 72.0).toSize();
                const QString name = folder + "/print_" + QFileInfo(look->mFilename).completeBaseName() + ".png";
                if (document.pageCount() == 0 || !document.render(0, size).save(name)) {
                    QTextStream(stderr) << "print_screen: cannot write " << name << "\n";
                    result = 1;
                }
            }
        }
    }
    return result;
}
