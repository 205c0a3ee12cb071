// The pull list and the daily updates over a large collection: the series
// ids of "My Series" (one pass with a set, against adding each comic's id
// to the list one by one), and the daily updates' check that a result's
// series is collected (one set per reply, against a walk of the collection
// per result). Both should stay well under a second.
//
// Usage: bench_pull_list [comics | collection file]   (100,000 generated
// comics by default, or a file written by ikvgen). IKV_RUNS sets the runs
// of the set timings (5); the walks run once.
#include "ComicGenerator.h"

#include "comic/cComic.h"
#include "comic/cComicRoot.h"
#include "online/cComicUpdatesSearch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const int kRuns = std::getenv("IKV_RUNS") ? std::atoi(std::getenv("IKV_RUNS")) : 5;

template <typename F> double MedianMs(int runs, F&& run)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// A daily-updates reply of 500 series: every other one collected.
QString DailyReply(const std::vector<int>& collected)
{
    QString matches;
    for (int i = 0; i < 500; ++i) {
        const int id = i % 2 == 0 && !collected.empty() ? collected[size_t(i) * 7 % collected.size()] : 8800000 + i;
        matches += QStringLiteral("<match><id>%1</id><title>Series %1</title><series_id>%1</series_id>"
                                  "<changedate>2026-01-02</changedate></match>")
                       .arg(id);
    }
    return QStringLiteral("<morvane><response><iserror>0</iserror><code>0</code><message/></response><matches>%1"
                          "</matches></morvane>")
        .arg(matches);
}

bool CollectedByWalk(TRootItem* root, int seriesID)
{
    for (TDataItem* item : *root->ItemList())
        if (const auto* comic = dynamic_cast<const TComic*>(item); comic && comic->QZSeriesID() == seriesID)
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TGeneratorSession session;
    const QString argument = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    QString error;
    const std::unique_ptr<TComicRoot> root = OpenOrGenerateCollection(argument, 100000, 17, error);
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    ShowEveryComic(*root);
    SetCurrentRoot(root.get());
    std::printf("%d comics shown\n", root->FilteredItemList().Count());

    // My Series: the ids of the shown comics, each once, in list order.
    std::vector<int> bySet;
    const double set = MedianMs(kRuns, [&] { bySet = ShownSeriesIDs(root.get()); });
    std::printf("%-52s %9.1f ms  (%zu series)\n", "My Series ids, one pass with a set", set, bySet.size());
    TComicNewReleasesSearch oneByOne{TLogCallback()};
    const double added = MedianMs(1, [&] {
        oneByOne.ClearIds();
        for (TDataItem* item : root->FilteredItemList())
            if (const auto* comic = dynamic_cast<const TComic*>(item); comic && comic->QZSeriesID() > 0)
                oneByOne.AddId(comic->QZSeriesID());
    });
    std::printf("%-52s %9.1f ms\n", "My Series ids, AddId per comic", added);

    // Daily updates: 500 results, each checked against the collection.
    const QString reply = DailyReply(bySet);
    int kept = 0;
    const double daily = MedianMs(kRuns, [&] {
        TComicDailyUpdatesSearch search{TLogCallback()};
        search.DetermineMatchType(reply);
        search.ParseSearchResponse(reply);
        kept = search.MatchCount();
    });
    std::printf("%-52s %9.1f ms  (%d of 500 collected)\n", "daily updates reply of 500 series, one set", daily, kept);
    int walkedKept = 0;
    const double walked = MedianMs(1, [&] {
        walkedKept = 0;
        for (int i = 0; i < 500; ++i) {
            const int id = i % 2 == 0 && !bySet.empty() ? bySet[size_t(i) * 7 % bySet.size()] : 8800000 + i;
            walkedKept += CollectedByWalk(root.get(), id) ? 1 : 0;
        }
    });
    std::printf("%-52s %9.1f ms  (%d collected)\n", "500 series checked, walk per result", walked, walkedKept);
    const bool same = bySet == oneByOne.mSeriesIDList && kept == walkedKept;
    std::printf("set and walk give the same answers: %s\n", same ? "yes" : "NO");
    SetCurrentRoot(nullptr);
    return same ? 0 : 1;
}
