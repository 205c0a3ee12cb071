// The collection's item XML (the document templates and the XML export
// read) with the have/want issue runs of every comic's series: the document
// of 10,000 and of 100,000 generated comics and the ratio of the two times.
// The runs are made once per series for the document, so the time grows
// with the number of comics, not with its square (a ratio near 10); and the
// same comics written one by one, each in a document of its own.
//
// Usage: bench_item_xml [small] [large]   (10,000 and 100,000 by default).
// IKV_RUNS sets the runs per size (3); IKV_NO_ISSUE_RUNS set leaves the
// issue runs out, for the cost of the rest of the document.
#include "ComicGenerator.h"

#include "comic/cComicRoot.h"
#include "model/cData.h"
#include "platform/xml/XmlDocument.h"
#include "services/cComicPrefs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const int kRuns = std::getenv("IKV_RUNS") ? std::max(1, std::atoi(std::getenv("IKV_RUNS"))) : 3;

// The median time of building the whole collection's document, in
// milliseconds, and the size of its text.
std::pair<double, qsizetype> TimeDocument(int count)
{
    std::unique_ptr<TComicRoot> root = GenerateComicCollection(count, 23);
    for (TDataItem* item : *root->ItemList())
        root->FilteredItemList().Add(item);
    std::vector<double> times;
    qsizetype size = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        TXmlDocument document;
        root->CreateXMLDocument(document, root->ItemList(), QString(), false);
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        size = document.ToBytes(false).size();
    }
    std::sort(times.begin(), times.end());
    SetCurrentRoot(nullptr);
    return {times[times.size() / 2], size};
}

// A caller that writes the comics one by one, each in a document of its
// own (an export or a run per comic), in milliseconds.
double TimeComicByComic(int count)
{
    std::unique_ptr<TComicRoot> root = GenerateComicCollection(count, 23);
    for (TDataItem* item : *root->ItemList())
        root->FilteredItemList().Add(item);
    QElapsedTimer timer;
    timer.start();
    for (TDataItem* item : *root->ItemList()) {
        TXmlDocument document;
        root->CreateXMLDocument(document, item, QString(), false);
    }
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    SetCurrentRoot(nullptr);
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int small = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int large = argc > 2 ? std::atoi(argv[2]) : 100000;
    TGeneratorSession session;
    ComicPrefs->SetShowTemplateHaveWantIssues(!qEnvironmentVariableIsSet("IKV_NO_ISSUE_RUNS"));

    const auto [smallTime, smallSize] = TimeDocument(small);
    std::printf("item XML of %7d comics: %9.1f ms  (%.1f MB)\n", small, smallTime,
                static_cast<double>(smallSize) / 1e6);
    const auto [largeTime, largeSize] = TimeDocument(large);
    std::printf("item XML of %7d comics: %9.1f ms  (%.1f MB)\n", large, largeTime,
                static_cast<double>(largeSize) / 1e6);
    std::printf("ratio: %.1f for %.0f times the comics\n", largeTime / smallTime,
                static_cast<double>(large) / small);
    // One by one, for a tenth of each size: the runs are kept between the
    // comics, so this too grows with the comics, not with their square.
    const double smallEach = TimeComicByComic(small / 10);
    const double largeEach = TimeComicByComic(large / 10);
    std::printf("comic by comic, %7d comics: %9.1f ms\n", small / 10, smallEach);
    std::printf("comic by comic, %7d comics: %9.1f ms\n", large / 10, largeEach);
    std::printf("ratio: %.1f for %.0f times the comics\n", largeEach / smallEach,
                static_cast<double>(large) / small);
    return 0;
}
