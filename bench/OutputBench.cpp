// The items XML and printing's HTML at collection size: the streamed file
// (one item's element in memory at a time) beside the whole document that
// bench_item_xml builds, and the HTML of a continuous printout transformed
// in chunks of 50 under a progress process. Peak memory is read after each
// step; the streamed file runs first so its peak is its own.
//
// Usage: bench_output [count] [templates folder]   (100,000 and the
// Templates folder beside the program by default).
#include "ComicGenerator.h"

#include "comic/cComicRoot.h"
#include "model/cData.h"
#include "output/cPrintHtmlProcess.h"
#include "output/cXmlProcess.h"
#include "platform/xml/XmlDocument.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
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

double Milliseconds(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    const QString templates =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : QCoreApplication::applicationDirPath() + "/../Templates/";
    TGeneratorSession session;
    std::unique_ptr<TComicRoot> root = GenerateComicCollection(count, 23);
    TDataRefList items(nullptr, nullptr);
    for (TDataItem* item : *root->ItemList())
        items.Add(item);
    std::printf("%d comics generated, peak %ld MB\n", count, PeakMegabytes());

    QTemporaryDir dir;
    TXmlProcess process(nullptr, root.get());
    process.mList = &items;
    process.Init();
    QElapsedTimer timer;
    timer.start();
    process.WriteItemsXmlFile(dir.filePath("items.xml"), -1, -1);
    std::printf("streamed items XML: %.0f ms, %.1f MB file, peak %ld MB\n", Milliseconds(timer),
                QFileInfo(dir.filePath("items.xml")).size() / 1e6, PeakMegabytes());

    timer.restart();
    {
        TXmlDocument document;
        root->CreateXMLDocument(document, &items, QString(), false);
        std::printf("whole document: %.0f ms, peak %ld MB\n", Milliseconds(timer), PeakMegabytes());
    }

    TPrintHtmlProcess print(nullptr, root.get());
    print.mList = &items;
    print.mDetailsTemplateFile = QDir(templates).filePath("print_item_details.xsl");
    if (!print.Init()) {
        std::printf("no print template at %s\n", qPrintable(print.mDetailsTemplateFile));
        return 1;
    }
    print.InitProcess();
    timer.restart();
    QString html, error;
    const bool built = print.BuildPrintHtml({-1, -1, 540, false, true, false}, html, error);
    print.ExitProcess();
    if (!built) {
        std::printf("printout failed: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("continuous printout HTML in chunks of 50: %.0f ms, %.1f MB of HTML, peak %ld MB\n",
                Milliseconds(timer), html.toUtf8().size() / 1e6, PeakMegabytes());
    return 0;
}
