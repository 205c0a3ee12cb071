// The details page of the comic window over a large collection, offscreen:
// the page of one comic built as the window builds it (the item's XML with
// the issue runs of its series, the template's XSL, the post-processing and
// the inlined scripts), for comics spread over the collection. Only the
// build is timed, not the browser's drawing.
//
// Every page should take under 50 ms; beside the slowest the bench prints
// the median page, the floor of a page that needs no walk of the collection.
//
// Usage: bench_details FILE                  opens a collection file (an ikvgen file)
//        bench_details [comics] [--seed S]   generates one (100,000 comics by default)
//        IK_BENCH_PAGES=N builds N pages (200).
#include "BenchTiming.h"
#include "ComicGenerator.h"

#include "comic/cComicRoot.h"
#include "filters/cFieldListManager.h"
#include "filters/cFilterManager.h"
#include "model/cData.h"
#include "services/cComicPrefs.h"
#include "platform/xml/XmlDocument.h"
#include "model/cTemplate.h"
#include "ui/main/fMain.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void PrintTimes(const char* what, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    double sum = 0;
    for (double time : times)
        sum += time;
    std::printf("%-34s median %7.2f ms  mean %7.2f ms  p95 %7.2f ms  max %7.2f ms  (%zu pages)\n", what,
                times[times.size() / 2], sum / double(times.size()), times[times.size() * 95 / 100], times.back(),
                times.size());
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString given = argc == 2 ? QString::fromLocal8Bit(argv[1]) : QString();
    const bool generate = given.isEmpty() || !QFile::exists(given);
    const TBenchSize size = generate ? ReadBenchSize(argc, argv, 100000, 7) : TBenchSize{};
    const int count = size.count;
    const std::uint32_t seed = size.seed;
    const int pages = qEnvironmentVariableIsSet("IK_BENCH_PAGES") ? qEnvironmentVariableIntValue("IK_BENCH_PAGES") : 200;
    // The window opens the collection named on its command line.
    const QString file = generate ? QDir::temp().filePath(QStringLiteral("ik_bench_details_%1.ikv").arg(QCoreApplication::applicationPid())) : given;
    QByteArray fileArgument = QFile::encodeName(file);
    std::vector<char*> arguments{argv[0], fileArgument.data(), nullptr};
    int argumentCount = 2;
    QApplication app(argumentCount, arguments.data());
    TGeneratorSession session;
    std::printf("load average %.2f\n", LoadAverage());
    if (generate) {
        QElapsedTimer timer;
        timer.start();
        std::unique_ptr<TComicRoot> generated = GenerateComicCollection(count, seed);
        QString error;
        if (!WriteCollectionFile(*generated, file, error)) {
            std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(file), qPrintable(error));
            return 1;
        }
        SetCurrentRoot(nullptr);
        std::printf("collection of %d comics written after %.0f ms\n", count, Ms(timer));
    }
    TFilterManager filters;
    SetFilterManager(&filters);
    TFieldListManager fieldLists;
    SetFieldListManager(&fieldLists);
    int result = 0;
    {
        TfmMain form;
        form.resize(1200, 800);
        form.InitDetailsTemplates(QStringLiteral(IK_TEMPLATES_DIR), QString());
        std::vector<TDataItem*> items;
        // The views are not built here: the list the issue runs walk is
        // filled as the views would fill it (the whole collection).
        for (TDataItem* item : *form.Root()->ItemList()) {
            items.push_back(item);
            form.Root()->FilteredItemList().Add(item);
        }
        std::printf("collection of %zu comics open, template %s, look %s\n", items.size(),
                    qPrintable(form.DetailsTemplates().DetailsViewTemplatefilename()),
                    qPrintable(form.DetailsTemplates().DetailsViewCSSFileName()));
        if (items.empty() || !form.BuildDetailsPage(items.front(), false, true, true).contains(QLatin1String("valueline"))) {
            std::fprintf(stderr, "the page did not build\n");
            result = 1;
        }
        // With the issue runs of the series on the page (a setting), each
        // page also walks the collection for them.
        for (const bool issueRuns : {false, true}) {
            if (result != 0)
                break;
            ComicPrefs->SetShowTemplateHaveWantIssues(issueRuns);
            std::printf("%s\n", issueRuns ? "with the issue runs of the series:" : "without the issue runs:");
            std::vector<double> whole;
            std::vector<double> xmlOnly;
            qsizetype bytes = 0;
            for (int i = 0; i < pages; ++i) {
                TDataItem* item = items[std::size_t(i) * items.size() / std::size_t(pages)];
                QElapsedTimer timer;
                timer.start();
                const QString page = form.BuildDetailsPage(item, false, true, true);
                whole.push_back(Ms(timer));
                bytes += page.size();
                timer.restart();
                TXmlDocument document;
                form.Root()->CreateXMLDocument(document, item, QString(), true);
                xmlOnly.push_back(Ms(timer));
            }
            PrintTimes("details page (XML+XSLT+post)", whole);
            PrintTimes("  of which the item XML", xmlOnly);
            const double slowest = *std::max_element(whole.begin(), whole.end());
            const double floor = Median(whole);
            std::printf("slowest page %.2f ms  floor (median page) %.2f ms  ratio %.1f  goal < 50 ms: %s\n", slowest,
                        floor, floor > 0 ? slowest / floor : 0.0, slowest < 50 ? "met" : "NOT met");
            std::printf("average page: %lld characters\n", static_cast<long long>(bytes / pages));
        }
    }
    SetFieldListManager(nullptr);
    SetFilterManager(nullptr);
    if (generate)
        QFile::remove(file);
    return result;
}
