#pragma once
// Prints a page of HTML: the browser engine lays it out into PDF pages,
// which are drawn onto the printer (or a PDF file) with our own header and
// footer on every page. Nothing outside the program is changed.
#include <QDate>
#include <QString>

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

class THtmlPrinter {
public:
    static constexpr int kDefaultLoadTimeoutMs = 60000;

    // Lays the HTML out for the printer's page and prints it. False with a
    // message when the page does not finish loading within the time-out
    // (nothing is printed then) or cannot be laid out.
    static bool Print(const QString& html, QPrinter& printer, const TPrintDecorations& decorations,
                      QString& error, int loadTimeoutMs = kDefaultLoadTimeoutMs);
    // Lays the page out and shows it in a print preview over the owner, from
    // which the person may print it. False with a message as for Print.
    static bool Preview(const QString& html, QPrinter& printer, const TPrintDecorations& decorations,
                        QWidget* owner, QString& error, int loadTimeoutMs = kDefaultLoadTimeoutMs);
    // Draws laid-out PDF pages onto the printer with the header and footer.
    static bool PaintPdf(const QByteArray& pdf, QPrinter& printer, const TPrintDecorations& decorations,
                         QString& error);
    // The engine's PDF of the page alone, for the preview and for tests.
    static bool LayoutPdf(const QString& html, const QPrinter& printer, bool backgrounds, QByteArray& pdf,
                          QString& error, int loadTimeoutMs = kDefaultLoadTimeoutMs);
};
