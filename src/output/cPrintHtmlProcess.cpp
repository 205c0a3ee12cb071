/*
 * Turns a list of items into one HTML text through an XSL print template and hands it to a
 * printing callback. DoPrint drives a run: Init checks the list, root and template, BuildPrintHtml
 * fetches the HTML, and the callback gets it after the progress window has closed. GenerateHtml
 * follows the plan of PlanPrintChunks: for each chunk it builds an XML document, transforms it,
 * trims the output with CutPageHtml and appends it. It is static and takes its input as arguments,
 * so it also runs without a process. A failure travels back as false plus an error text, which
 * DoPrint logs and shows.
 */
#include "output/cPrintHtmlProcess.h"

#include "model/cData.h"
#include "model/cRootItem.h"
#include "output/OutputTexts.h"
#include "platform/xml/XmlArena.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XsltProcessor.h"
#include "services/FileUtils.h"
#include "services/Logger.h"
#include "services/MessageDialogs.h"
#include "services/TextUtils.h"
#include "services/cVellorPrefs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace {
constexpr int kContinuousChunk = 50;
constexpr int kPreviewItems = 30;
constexpr int kThumbnailRowsPerChunk = 10;

void Trace(const QString& text)
{
    LogMessage(text, false, 99, CurrentLogLevel());
}

// The bytes are made only when debug files are written: a printout would
// otherwise write out every chunk's document for nothing.
template <typename TBytes> void SaveDebugText(const QString& fileName, const TBytes& bytes)
{
    if (!Prefs || !Prefs->WriteDebugFiles())
        return;
    QFile file(QDir(Prefs->DebugFilesFolder()).filePath(fileName));
    // A debug file that cannot be opened is skipped silently, so the printout does not depend on
    // it.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes());
}

QString FolderOf(const QString& path)
{
    // A file in the root folder gives "/" here, which must not get a second slash: "/a/print.xsl"
    // gives "/a/" and "/print.xsl" gives "/".
    const QString folder = QFileInfo(path).path();
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}
} // namespace

// The chunks cover the items from 0 up to the limit without gaps, and the last one may be shorter.
// A stitched continuous list of 120 items gives 0-49, 50-99 and 100-119. No items give no chunks,
// so no transformation runs.
std::vector<TPrintChunk> PlanPrintChunks(int itemCount, const TPrintLayout& layout)
{
    if (itemCount <= 0)
        return {};
    int size = layout.itemsPerPage;
    if (size == -1)
        size = layout.thumbnailTemplate ? layout.thumbnailColumns * kThumbnailRowsPerChunk : kContinuousChunk;
    // Without stitching everything goes into one chunk. The same fallback catches unusable sizes,
    // such as -10 from a thumbnail template whose columns are still -1, and keeps size at 1 or
    // more, without which the loop below would not advance.
    if (!layout.stitch || size <= 0)
        size = itemCount;
    int limit = itemCount;
    // Three pages apply only when stitching really splits the list: 4 per page and 100 items give
    // three chunks of 4. Unstitched, the same list gives one chunk of 30 that is both first and
    // last. One item per page also falls back to 30 items.
    if (layout.preview)
        limit = size > 1 && layout.stitch && size < itemCount ? 3 * size : kPreviewItems;
    limit = std::min(limit, itemCount);
    std::vector<TPrintChunk> chunks;
    for (int done = 0; done < limit; done += size) {
        const int count = std::min(size, limit - done);
        chunks.push_back({done, count, done == 0, done + count >= limit});
    }
    return chunks;
}

int TableImageWidth(int pageWidth, int columns)
{
    if (columns <= 0)
        return 0;
    // In the default rounding mode, 4 columns on 500 points give 470 / 4 = 117.5 and so 118, while
    // 496 points give 116.5 and so 116.
    return int(std::nearbyint(double(pageWidth - (columns - 1) * 10) / columns));
}

QString CutPageHtml(const QString& html, bool isFirst, bool continuous, bool isLast)
{
    QString result = html;
    if (!isFirst) {
        const QString& marker = continuous ? kHeaderNoTableHeaderCut : kHeaderCut;
        const qsizetype at = result.indexOf(marker);
        if (at >= 0)
            result = result.mid(at + marker.size());
    }
    // Searched after the header has been cut, so only a footer marker in the remaining text
    // counts. The marker itself goes too.
    if (!isLast) {
        const qsizetype at = result.indexOf(kFooterCut);
        if (at >= 0)
            result.truncate(at);
    }
    return result;
}

QString InsertBaseBeforeLinks(const QString& html, const QString& templateFile)
{
    const qsizetype at = html.indexOf(QLatin1String("<LINK"), 0, Qt::CaseInsensitive);
    if (at < 0)
        return html;
    QString result = html;
    result.insert(at, QStringLiteral("<BASE href=\"%1\">").arg(PathToFileURL(templateFile)));
    return result;
}

TPrintHtmlProcess::TPrintHtmlProcess(QObject* ownerForm, TRootItem* root) : TXmlProcess(ownerForm, root) {}

bool TPrintHtmlProcess::Init()
{
    if (!TXmlProcess::Init() || mDetailsTemplateFile.isEmpty())
        return false;
    SetCaption(OutputText(QStringLiteral("IDS_17"), QStringLiteral("Printing")));
    SetSubBarVisible(true);
    // Replaces the item count the base Init has set: the main bar shows DoPrint's two steps, and
    // the second bar counts items.
    SetMaxValue(2);
    SetMaxValueSub(mList->Count());
    return true;
}

bool TPrintHtmlProcess::GenerateHtml(TRootItem& root, const TDataRefList* list, const QString& templateFile,
                                     const QString& cssFile, const TPrintLayout& layout, QString& html,
                                     QString& error, TProcess* progress)
{
    Trace(QStringLiteral("GenerateHtml start"));
    html.clear();
    error.clear();
    if (!list)
        return true;
    TXsltProcessor processor;
    // Loaded once and used for all chunks. As this comes before the planning, a template that
    // cannot be loaded is an error even for an empty list.
    if (!processor.LoadStylesheetFromFile(templateFile)) {
        error = QStringLiteral("%1:\n%2").arg(QDir::toNativeSeparators(templateFile), processor.ErrorText());
        return false;
    }
    const bool continuous = layout.itemsPerPage == -1;
    QString result;
    // Whether the joined text holds a table yet, found in what each chunk
    // adds rather than in the whole text again.
    bool hasTable = false;
    const QLatin1String tableTag("<table");
    TDataRefList chunkItems(nullptr, nullptr);
    // Each chunk's document and transformation in a region of their own,
    // dropped whole after the chunk: in the general heap a large collection
    // would make every chunk dearer.
    TXmlArena arena;
    for (const TPrintChunk& chunk : PlanPrintChunks(list->Count(), layout)) {
        chunkItems.Clear();
        for (int index = chunk.first; index < chunk.first + chunk.count; ++index)
            chunkItems.Add(list->getItem(index));
        processor.ClearParameters();
        processor.SetBooleanParameter(QStringLiteral("doheader"), chunk.isFirst);
        processor.SetBooleanParameter(QStringLiteral("dofooter"), chunk.isLast);
        processor.SetParameter(QStringLiteral("templatetype"), QStringLiteral("print"));
        if (!cssFile.isEmpty())
            processor.SetParameter(QStringLiteral("stylesheet"), QFileInfo(cssFile).fileName());
        if (layout.thumbnailTemplate && layout.thumbnailColumns > 0) {
            processor.SetNumberParameter(QStringLiteral("indextablecols"), layout.thumbnailColumns);
            processor.SetNumberParameter(QStringLiteral("tableimagewidth"),
                                         TableImageWidth(layout.pageWidth, layout.thumbnailColumns));
        }
        processor.SetParameter(QStringLiteral("mybasepath"), FolderOf(templateFile));
        Trace(QStringLiteral("GenerateHtml CreateXMLDocument and ApplyStyle"));
        // Declared outside the block below because both are still needed after the chunk's
        // document and its arena use have ended.
        QByteArray output;
        bool transformed = false;
        {
            const TXmlArena::TUse use(arena);
            TXmlDocument document;
            root.CreateXMLDocument(document, &chunkItems, templateFile, false);
            // Each chunk overwrites this file, so after a run it holds the last chunk's document.
            SaveDebugText(QStringLiteral("printout.xml"), [&] { return document.ToBytes(true); });
            transformed = processor.Transform(document, output);
        }
        if (!transformed) {
            error = QStringLiteral("%1:\n%2").arg(QDir::toNativeSeparators(templateFile), processor.ErrorText());
            return false;
        }
        if (!continuous && !result.isEmpty())
            result += hasTable ? QStringLiteral("</table><h6>&nbsp;</h6><table>") : QStringLiteral("<h6>&nbsp;</h6>");
        // Starts five characters before the join, one less than the length of the tag, so a
        // "<table" split between two chunks is still found. With 1000 characters joined so far,
        // the search begins at 995.
        const qsizetype joinedAt = std::max<qsizetype>(0, result.size() - (tableTag.size() - 1));
        result += CutPageHtml(QString::fromUtf8(output), chunk.isFirst, continuous, chunk.isLast);
        hasTable = hasTable || result.indexOf(tableTag, joinedAt) >= 0;
        if (progress)
            progress->UpdateProgressBarSub(chunk.first + chunk.count);
    }
    SaveDebugText(QStringLiteral("printout.html"), [&] { return result.toUtf8(); });
    Trace(QStringLiteral("GenerateHtml Done"));
    // Assigned only after the last chunk, so a failure midway leaves the caller's html empty, as
    // cleared at the start.
    html = result;
    return true;
}

bool TPrintHtmlProcess::BuildPrintHtml(const TPrintLayout& layout, QString& html, QString& error)
{
    if (!GenerateHtml(*mRoot, mList, mDetailsTemplateFile, mDetailsCSSFile, layout, html, error, this))
        return false;
    html = InsertBaseBeforeLinks(html, mDetailsTemplateFile);
    return true;
}

bool TPrintHtmlProcess::DoPrint(const TPrintHtml& print, const TPrintLayout& layout)
{
    Trace(QStringLiteral("TPrintHtmlProcess.DoPrint - prepare print - Preview: %1").arg(BoolToYesNo(layout.preview)));
    if (!Init()) {
        AbortProcess();
        return false;
    }
    QString error;
    bool printed = false;
    InitProcess();
    UpdateProgressBar(0);
    SetMessage(OutputText(QStringLiteral("IDS_18"), QStringLiteral("Printing ...")));
    UpdateProgressBar(1);
    SetMessageSub(OutputText(QStringLiteral("IDS_19"), QStringLiteral("Generating HTML ...")));
    UpdateProgressBarSub(0);
    Trace(QStringLiteral("TPrintHtmlProcess.GenerateHtml"));
    QString html;
    if (BuildPrintHtml(layout, html, error)) {
        UpdateProgressBar(2);
        SetMessageSub(OutputText(QStringLiteral("IDS_20"), QStringLiteral("Printing HTML ...")));
        UpdateProgressBarSub(0);
        Trace(QStringLiteral("TPrintHtmlProcess.ShowHTMLInWebBrowser"));
        // The progress window would stand over a preview.
        ExitProcess();
        printed = print(html, error);
    } else {
        ExitProcess();
    }
    // The callback may answer false without a text; then nothing is logged or shown, and the
    // caller just gets false.
    if (!printed && !error.isEmpty()) {
        LogMessage(QStringLiteral("TPrintHtmlProcess ERROR: ") + error, false, 1, CurrentLogLevel());
        ShowInfoMessage(error);
    }
    return printed;
}
