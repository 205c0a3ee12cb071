#pragma once
// Prints a page of HTML: the browser engine lays it out into PDF pages,
// which are drawn onto the printer (or a PDF file) with our own header and
// footer on every page. Nothing outside the program is changed.
#include <QDate>
#include <QString>
#include <functional>

class QPrinter;
class QWidget;

struct TPrintDecorations {
    // Plain text; "&d" becomes the date, "&p" the page, "&P" the pages.
    QString header;
    QString footer;
    bool printBackgrounds = true;
};

// The header or footer text of one page.
QString ExpandPrintMarks(const QString& text, int page, int pages, const QDate& date);

// The lines written onto the pages of a PDF: each page's header and footer
// text, their baselines in points from the top and the bottom of the page,
// and their size in points.
struct TPdfDecorationLines {
    std::function<QString(int page, int pages)> header;
    std::function<QString(int page, int pages)> footer;
    double headerBaseline = 0;
    double footerBaseline = 0;
    double size = 8;
};

class THtmlPrinter {
public:
    static constexpr int kDefaultLoadTimeoutMs = 60000;

    // Lays the HTML out for the printer's page and prints it. To a PDF file
    // the engine's pages go as they are, text and all, with our header and
    // footer written into them; a printer gets pictures of the pages at its
    // resolution (up to 300 dpi). False with a message when the page does
    // not finish loading within the time-out (nothing is printed then),
    // cannot be laid out, or the file cannot be written (the old one stays).
    static bool Print(const QString& html, QPrinter& printer, const TPrintDecorations& decorations,
                      QString& error, int loadTimeoutMs = kDefaultLoadTimeoutMs);
    // Lays the page out and shows it in a print preview over the owner, from
    // which the person may print it. False with a message as for Print.
    static bool Preview(const QString& html, QPrinter& printer, const TPrintDecorations& decorations,
                        QWidget* owner, QString& error, int loadTimeoutMs = kDefaultLoadTimeoutMs);
    // Draws laid-out PDF pages onto the printer with the header and footer.
    static bool PaintPdf(const QByteArray& pdf, QPrinter& printer, const TPrintDecorations& decorations,
                         QString& error);
    // The laid-out PDF with the lines on every page, as an incremental update
    // of the file; false (nothing made) for a file this cannot change.
    static bool StampPdf(const QByteArray& pdf, const TPdfDecorationLines& lines, QByteArray& stamped);
    // The engine's PDF of the page alone, for the preview and for tests.
    static bool LayoutPdf(const QString& html, const QPrinter& printer, bool backgrounds, QByteArray& pdf,
                          QString& error, int loadTimeoutMs = kDefaultLoadTimeoutMs);
};
