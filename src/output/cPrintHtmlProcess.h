#pragma once
// Printing's HTML: the chosen items rendered by a print template, a large
// list in chunks whose outputs are joined at the cut markers the print
// templates write, so one printout holds any number of items without one
// huge transformation. The window that prints it lives in the window layer.
#include "output/cXmlProcess.h"

#include <QString>
#include <functional>
#include <vector>

class TDataRefList;
class TRootItem;

inline const QString kHeaderCut = QStringLiteral("<!----HEADER_CUT_HERE---->");
inline const QString kHeaderNoTableHeaderCut = QStringLiteral("<!----HEADERNOTABLEHEADER_CUT_HERE---->");
inline const QString kFooterCut = QStringLiteral("<!----FOOTER_CUT_HERE---->");

// How a printout is laid out.
struct TPrintLayout {
    // Items per printed page; -1 for one continuous list.
    int itemsPerPage = -1;
    int thumbnailColumns = -1;
    // Printable page width in points.
    int pageWidth = 0;
    bool thumbnailTemplate = false;
    // Transform page-sized chunks (the template's "supports stitching").
    bool stitch = false;
    // A preview renders at most 30 items, or three pages.
    bool preview = false;
};

struct TPrintChunk {
    int first = 0;
    int count = 0;
    bool isFirst = false;
    bool isLast = false;
};

// The chunks a printout of itemCount items is transformed in.
std::vector<TPrintChunk> PlanPrintChunks(int itemCount, const TPrintLayout& layout);
// Points per image column of a thumbnail table: (page − gaps of 10) /
// columns, to the nearest whole number, halves to the even neighbour.
int TableImageWidth(int pageWidth, int columns);
// Removes the header part from a chunk that is not the first, and the
// footer part from one that is not the last; without markers unchanged.
QString CutPageHtml(const QString& html, bool isFirst, bool continuous, bool isLast);

class TPrintHtmlProcess : public TXmlProcess {
public:
    TPrintHtmlProcess(QObject* ownerForm, TRootItem* root);

    // Also needs the template file; sets the progress up for printing.
    bool Init() override;

    // The complete HTML of a printout; false with a message naming the
    // template when a transformation fails (no partial HTML is given).
    // An empty or missing list gives empty HTML. With a process, each chunk
    // advances its second bar.
    static bool GenerateHtml(TRootItem& root, const TDataRefList* list, const QString& templateFile,
                             const QString& cssFile, const TPrintLayout& layout, QString& html, QString& error,
                             TProcess* progress = nullptr);
    // GenerateHtml for mList and the template and look set here, with a BASE
    // element before the first LINK so relative links reach the template's
    // folder.
    bool BuildPrintHtml(const TPrintLayout& layout, QString& html, QString& error);

    // Prints (or previews) mList: builds the HTML under the progress window
    // and hands it to the printer, which answers false with a message when
    // nothing was printed. Errors are logged and shown; false then, and
    // also when the process cannot start (no template or no list: nothing
    // is shown then).
    using TPrintHtml = std::function<bool(const QString& html, QString& error)>;
    bool DoPrint(const TPrintHtml& print, const TPrintLayout& layout);

    // Full path of the print template's XSL file and of the CSS look (may be
    // empty).
    QString mDetailsTemplateFile;
    QString mDetailsCSSFile;
};

// Inserts a BASE element pointing at the template's file before the first
// LINK tag (any case); unchanged without one.
QString InsertBaseBeforeLinks(const QString& html, const QString& templateFile);
