// The exports and imports at collection size, each a separate child run so
// its peak memory is its own: the HTML export (one long index and the
// details pages, no images), its index transformation beside xsltproc on the
// same items XML and style sheet, the text export, the XML export, and the
// XML import of that export into the same collection (every comic equal).
//
// Usage: bench_export_import [count] [templates folder]   (100,000 and the
// Templates folder beside the program by default). A plain program that
// prints its figures; run by hand.
#include "ComicGenerator.h"

#include "comic/cComicRoot.h"
#include "model/cData.h"
#include "model/cFieldRefs.h"
#include "output/cExport.h"
#include "output/cExportHtmlProcess.h"
#include "output/cImportXml.h"
#include "output/cXmlProcess.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XsltProcessor.h"
#include "services/MessageDialogs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {
long PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

double Ms(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

void Report(const char* step, const QElapsedTimer& timer, long before)
{
    std::printf("%-34s %9.0f ms   peak %5ld MB (%+ld MB over the collection)\n", step, Ms(timer), PeakMegabytes(),
                PeakMegabytes() - before);
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    const QString templates = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                       : QCoreApplication::applicationDirPath() + QStringLiteral("/../Templates/");
    const QString step = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    if (step.isEmpty()) {
        // Each step in a child of its own: peaks are not carried over.
        for (const char* name : {"html", "index", "text", "xml", "import"}) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(QCoreApplication::applicationFilePath(),
                        {QString::number(count), templates, QString::fromLatin1(name)});
            child.waitForFinished(-1);
        }
        return 0;
    }
    SetInfoMessageHandler([](const QString&) {});
    SetYesNoHandler([](const QString&) { return mrYes; });
    TGeneratorSession session;
    std::unique_ptr<TComicRoot> root = GenerateComicCollection(count, 23);
    TDataRefList items(nullptr, nullptr);
    for (TDataItem* item : *root->ItemList())
        items.Add(item);
    const long base = PeakMegabytes();
    QTemporaryDir dir;
    QElapsedTimer timer;
    timer.start();

    if (step == QLatin1String("html")) {
        TExportHtmlProcess process(nullptr, root.get());
        process.mList = &items;
        process.mDestinationFolder = dir.filePath(QStringLiteral("site"));
        process.mIndexFilename = QStringLiteral("index.html");
        process.mIndexTemplateFile = QDir(templates).filePath(QStringLiteral("exportindex_item_standard.xsl"));
        process.mDetailsTemplateFile = QDir(templates).filePath(QStringLiteral("exportdetails_item_standard.xsl"));
        process.mCreateDetailPages = true;
        process.mCreateThumbnails = false;
        process.mCopyImages = false;
        process.mItemsPerIndexPage = -1;
        process.mInsertNavigationBlock = true;
        process.mSortField = root->MetaInfo()->FieldList().getField(root->GetFieldIDForFirstLetter());
        const bool done = process.DoExport();
        Report(done ? "HTML export (long index + details)" : "HTML export FAILED", timer, base);
        std::printf("   index page %.1f MB, %lld details pages\n",
                    QFileInfo(dir.filePath(QStringLiteral("site/index.html"))).size() / 1e6,
                    static_cast<long long>(QDir(dir.filePath(QStringLiteral("site/details"))).count() - 2));
    } else if (step == QLatin1String("index")) {
        // The index transformation alone, ours beside xsltproc on the same files.
        const QString xml = dir.filePath(QStringLiteral("items.xml"));
        const QString xsl = QDir(templates).filePath(QStringLiteral("exportindex_item_standard.xsl"));
        TXmlProcess writer(nullptr, root.get());
        writer.mList = &items;
        writer.WriteItemsXmlFile(xml, -1, -1);
        TXmlDocument document;
        document.LoadFromFile(xml);
        TXsltProcessor processor;
        processor.LoadStylesheetFromFile(xsl);
        timer.restart();
        QByteArray output;
        processor.Transform(document, output);
        const double ours = Ms(timer);
        const QString xsltproc = QStandardPaths::findExecutable(QStringLiteral("xsltproc"));
        double theirs = 0;
        if (!xsltproc.isEmpty()) {
            QProcess child;
            timer.restart();
            child.start(xsltproc, {QStringLiteral("-o"), dir.filePath(QStringLiteral("x.html")), xsl, xml});
            child.waitForFinished(-1);
            theirs = Ms(timer);
        }
        std::printf("%-34s %9.0f ms   xsltproc %.0f ms (ratio %.2f; its parse included)\n", "index transformation", ours,
                    theirs, theirs > 0 ? ours / theirs : 0.0);
    } else if (step == QLatin1String("text")) {
        TExportAscii exporter(nullptr);
        exporter.mList = &items;
        TColumnFieldRefList columns(nullptr, nullptr, TListType(2));
        columns.ResetToDefault();
        exporter.SetColumnFields(&columns);
        exporter.mEncoding = TExportEncoding::Utf8;
        exporter.mFileName = dir.filePath(QStringLiteral("items.txt"));
        exporter.DoExport(2147483647, TExportDestination::edFile);
        Report("text export", timer, base);
    } else if (step == QLatin1String("xml") || step == QLatin1String("import")) {
        TXmlProcess process(nullptr, root.get());
        process.mList = &items;
        const QString xml = dir.filePath(QStringLiteral("items.xml"));
        process.WriteItemsXmlFile(xml, -1, -1);
        if (step == QLatin1String("xml")) {
            Report("XML export", timer, base);
        } else {
            timer.restart();
            TImportXML import(nullptr, root.get());
            import.mDataFileName = xml;
            import.mQuiet = true;
            import.DoImport();
            Report("XML import (all equal)", timer, base);
            std::printf("   %d counted, %d comics after\n", import.mNrAdded, root->ItemList()->Count());
        }
    }
    return 0;
}
