#include "ui/main/cHtmlPrinter.h"

#include "platform/browser/WebBrowser.h"

#include <QBuffer>
#include <algorithm>
#include <QDir>
#include <QEventLoop>
#include <QLocale>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTemporaryFile>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace {
// The page to print stays the page to print: a link, a refresh or a script
// never takes it elsewhere.
class TPrintPage : public QWebEnginePage {
public:
    TPrintPage(QWebEngineProfile* profile, const QUrl& address) : QWebEnginePage(profile), mAddress(address) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        const bool accepted = !isMainFrame || url == mAddress || url == QUrl(QStringLiteral("about:blank"));
        if (!accepted)
            ++refused;
        return accepted;
    }

public:
    // Navigations held.
    int refused = 0;

private:
    QUrl mAddress;
};

// A printer gets pictures of the pages at its resolution within these
// bounds: sharp on paper, without the memory of a full 1200 dpi page.
constexpr int kMinRenderDpi = 150;
constexpr int kMaxRenderDpi = 300;

// Header and footer may be written as HTML: printed as their text.
QString PlainText(const QString& text)
{
    return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

// Runs the event loop until done() or the time-out; false on time-out.
template <typename Done>
bool WaitFor(Done done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    timer.start(timeoutMs);
    poll.start(20);
    loop.exec();
    return done();
}
} // namespace

QString ExpandPrintMarks(const QString& text, int page, int pages, const QDate& date)
{
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) {
            const QChar mark = text[i + 1];
            if (mark == QLatin1Char('d')) {
                result += QLocale().toString(date, QLocale::ShortFormat);
                ++i;
                continue;
            }
            if (mark == QLatin1Char('p') || mark == QLatin1Char('P')) {
                result += QString::number(mark == QLatin1Char('p') ? page : pages);
                ++i;
                continue;
            }
        }
        result += text[i];
    }
    return result;
}

bool THtmlPrinter::LayoutPdf(const QString& html, const QPrinter& printer, bool backgrounds, QByteArray& pdf,
                             QString& error, int loadTimeoutMs)
{
    pdf.clear();
    // A file, not setHtml: a printout of thousands of items is larger than
    // the engine takes inline.
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/inkvault-print-XXXXXX.html"));
    if (!file.open() || file.write(html.toUtf8()) < 0 || !file.flush()) {
        error = QStringLiteral("The printout could not be prepared: %1").arg(file.errorString());
        return false;
    }
    const QUrl address = QUrl::fromLocalFile(file.fileName());
    TPrintPage page(QWebEngineProfile::defaultProfile(), address);
    page.settings()->setAttribute(QWebEngineSettings::PrintElementBackgrounds, backgrounds);
    // Pictures and stylesheets load as parts of the page; scripts read no local file.
    RestrictLocalFileAccess(&page);
    bool loaded = false;
    bool loadOk = false;
    QObject::connect(&page, &QWebEnginePage::loadFinished, [&](bool ok) {
        loaded = true;
        // A held navigation ends the load as failed; the page shown is still ours.
        loadOk = ok || page.refused > 0;
    });
    page.load(address);
    if (!WaitFor([&] { return loaded; }, loadTimeoutMs)) {
        page.triggerAction(QWebEnginePage::Stop);
        error = QStringLiteral("The page to print did not finish loading within %1 seconds. Nothing was printed.")
                    .arg(loadTimeoutMs / 1000.0);
        return false;
    }
    if (!loadOk) {
        error = QStringLiteral("The page to print could not be loaded. Nothing was printed.");
        return false;
    }
    bool laidOut = false;
    page.printToPdf(
        [&](const QByteArray& bytes) {
            pdf = bytes;
            laidOut = true;
        },
        printer.pageLayout());
    if (!WaitFor([&] { return laidOut; }, loadTimeoutMs) || pdf.isEmpty()) {
        error = QStringLiteral("The page could not be laid out for printing. Nothing was printed.");
        return false;
    }
    return true;
}

bool THtmlPrinter::Print(const QString& html, QPrinter& printer, const TPrintDecorations& decorations,
                         QString& error, int loadTimeoutMs)
{
    QByteArray pdf;
    if (!LayoutPdf(html, printer, decorations.printBackgrounds, pdf, error, loadTimeoutMs))
        return false;
    if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty())
        return PaintPdf(pdf, printer, decorations, error);
    // The margins hold the lines, centred in their height.
    const QMarginsF margins = printer.pageLayout().margins(QPageLayout::Point);
    const QString header = PlainText(decorations.header);
    const QString footer = PlainText(decorations.footer);
    const QDate today = QDate::currentDate();
    TPdfDecorationLines lines;
    lines.size = 8;
    lines.headerBaseline = margins.top() / 2 + lines.size / 3;
    lines.footerBaseline = margins.bottom() / 2 - lines.size / 3;
    lines.header = [&](int page, int pages) { return ExpandPrintMarks(header, page, pages, today); };
    lines.footer = [&](int page, int pages) { return ExpandPrintMarks(footer, page, pages, today); };
    QByteArray stamped;
    if (!StampPdf(pdf, lines, stamped))
        return PaintPdf(pdf, printer, decorations, error);
    QSaveFile file(printer.outputFileName());
    if (!file.open(QIODevice::WriteOnly) || file.write(stamped) != stamped.size() || !file.commit()) {
        error = QStringLiteral("The PDF file %1 could not be written: %2")
                    .arg(QDir::toNativeSeparators(printer.outputFileName()), file.errorString());
        return false;
    }
    return true;
}

bool THtmlPrinter::Preview(const QString& html, QPrinter& printer, const TPrintDecorations& decorations,
                           QWidget* owner, QString& error, int loadTimeoutMs)
{
    QByteArray pdf;
    if (!LayoutPdf(html, printer, decorations.printBackgrounds, pdf, error, loadTimeoutMs))
        return false;
    // The pages are laid out once; the preview draws them as often as it needs.
    QPrintPreviewDialog preview(&printer, owner);
    preview.setObjectName(QStringLiteral("PrintPreview"));
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&](QPrinter* target) {
        QString ignored;
        PaintPdf(pdf, *target, decorations, ignored);
    });
    preview.exec();
    return true;
}

bool THtmlPrinter::PaintPdf(const QByteArray& laidOut, QPrinter& printer, const TPrintDecorations& decorations,
                            QString& error)
{
    QByteArray pdf = laidOut;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() == 0) {
        error = QStringLiteral("The laid-out page could not be read. Nothing was printed.");
        return false;
    }
    const int pages = document.pageCount();
    const QDate today = QDate::currentDate();
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer)) {
        error = QStringLiteral("The printer could not be started.");
        return false;
    }
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    const QMarginsF margins = printer.pageLayout().marginsPixels(printer.resolution());
    const QString header = PlainText(decorations.header);
    const QString footer = PlainText(decorations.footer);
    const int renderDpi = std::clamp(printer.resolution(), kMinRenderDpi, kMaxRenderDpi);
    QFont font = painter.font();
    font.setPointSizeF(8);
    painter.setFont(font);
    for (int index = 0; index < pages; ++index) {
        if (index > 0)
            printer.newPage();
        const QSizeF points = document.pagePointSize(index);
        const QSize pixels = (points * renderDpi / 72.0).toSize();
        // The engine leaves what it does not paint transparent: laid on
        // white paper first, so its edge never blends into a grey frame.
        QImage picture(pixels, QImage::Format_RGB32);
        picture.fill(Qt::white);
        {
            QPainter onPaper(&picture);
            onPaper.drawImage(0, 0, document.render(index, pixels));
        }
        painter.drawImage(paper, picture);
        // Header and footer in the top and bottom margins.
        const QRectF top(margins.left(), 0, paper.width() - margins.left() - margins.right(), margins.top());
        const QRectF bottom(margins.left(), paper.height() - margins.bottom(), top.width(), margins.bottom());
        if (!header.isEmpty())
            painter.drawText(top, Qt::AlignCenter, ExpandPrintMarks(header, index + 1, pages, today));
        if (!footer.isEmpty())
            painter.drawText(bottom, Qt::AlignCenter, ExpandPrintMarks(footer, index + 1, pages, today));
    }
    painter.end();
    return true;
}
