// The comic searches over a large collection: marking the results of one
// series reply of 900 issues as already in the collection, and the
// duplicate checks of 200 added results against the shown comics. Each is
// timed with the index the searches use and with the plain walk per result
// (whose answers the index must give); both should stay well under a
// second.
//
// Usage: bench_comic_search [comics | collection file]   (100,000 generated
// comics by default, or a file written by ikvgen). IKV_RUNS sets the runs
// of the indexed timings (5); the walks run once.
#include "ComicGenerator.h"

#include "comic/cComic.h"
#include "comic/cComicRoot.h"
#include "comic/cComicSection.h"
#include "online/cComicSearch.h"
#include "storage/cBookLookups.h"
#include "storage/cSection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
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

// A series reply of 900 issues: every other issue carries the online id of
// a comic of the collection (of a story now and then).
QString SeriesReply(TComicRoot& root)
{
    std::vector<int> ids;
    for (TDataItem* item : root.FilteredItemList())
        if (auto* comic = dynamic_cast<TComic*>(item); comic && comic->QZComicID() > 0)
            ids.push_back(comic->QZComicID());
    std::mt19937 random(7);
    QString issues;
    for (int i = 0; i < 900; ++i) {
        const int id = i % 2 == 0 && !ids.empty() ? ids[random() % ids.size()] : 9100000 + i;
        issues += QStringLiteral("<issue><id>77|%1</id><issuenr>%2</issuenr></issue>").arg(id).arg(i + 1);
    }
    return QStringLiteral("<morvane><response><iserror>0</iserror><code>0</code><message/></response><matches>"
                          "<match><id>77</id><title>Long Run</title><series_id>77</series_id><issue_count>900</issue_count>"
                          "<issuelist>%1</issuelist></match></matches></morvane>")
        .arg(issues);
}

// The collection item each issue result was marked with, in order.
std::vector<TDataItem*> Marks(const TComicSeriesSearch& search)
{
    std::vector<TDataItem*> marks;
    for (const TTesselMatch* match : search.Matches())
        if (const auto* series = dynamic_cast<const TSeriesMatch*>(match))
            for (const TTesselMatch* issue : series->IssueSearch()->Matches())
                marks.push_back(issue->mCollectionItem);
    return marks;
}

// 200 comics as an add run makes them: a third the same online comic as a
// shown one, a third the same title, number and series, a third new.
std::vector<TComic*> AddedComics(TComicRoot& root, TDataList& owner)
{
    std::vector<TComic*> shown;
    for (TDataItem* item : root.FilteredItemList())
        if (auto* comic = dynamic_cast<TComic*>(item); comic && comic->MainSection())
            shown.push_back(comic);
    std::mt19937 random(11);
    std::vector<TComic*> added;
    for (int i = 0; i < 200; ++i) {
        std::unique_ptr<TDataItem> made = root.CreateDataItem(&root, &owner);
        auto* comic = static_cast<TComic*>(made.get());
        owner.AddOwned(std::move(made));
        TComic* model = shown[random() % shown.size()];
        switch (i % 3) {
        case 0:
            comic->SetQZComicID(model->QZComicID() > 0 ? model->QZComicID() : 9200000 + i);
            break;
        case 1:
            comic->MainSection()->SetTitle(model->MainSection()->Title());
            comic->MainSection()->SetSeries(model->MainSection()->Series());
            comic->SetIssueNr(model->IssueNr());
            comic->SetIssueExt(model->IssueExt());
            comic->SetEdition(model->Edition());
            comic->SetFormat(model->Format());
            break;
        default:
            comic->MainSection()->SetTitle(QStringLiteral("Never seen %1").arg(i));
            comic->SetQZComicID(9300000 + i);
            break;
        }
        added.push_back(comic);
    }
    return added;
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
    std::printf("%d comics shown\n", root->FilteredItemList().Count());

    // Marking: the series reply read as a search reads it (one index for
    // the reply), against the walk per result.
    const QString reply = SeriesReply(*root);
    std::vector<TDataItem*> marksIndexed, marksWalked;
    std::vector<int> comicIDs;
    const double indexed = MedianMs(kRuns, [&] {
        TComicSeriesSearch search({});
        search.DetermineMatchType(reply);
        search.ParseSearchResponse(reply);
        marksIndexed = Marks(search);
        if (comicIDs.empty())
            for (const TTesselMatch* match : search.Matches())
                if (const auto* series = dynamic_cast<const TSeriesMatch*>(match))
                    for (const TTesselMatch* issue : series->IssueSearch()->Matches())
                        comicIDs.push_back(static_cast<const TIssueMatch*>(issue)->mQZComicID);
    });
    const auto marked = [](const std::vector<TDataItem*>& marks) {
        return std::count_if(marks.begin(), marks.end(), [](TDataItem* item) { return item != nullptr; });
    };
    std::printf("%-52s %9.1f ms  (%ld of %zu marked)\n", "mark a 900-issue series reply, index", indexed,
                marked(marksIndexed), marksIndexed.size());
    const double built = MedianMs(kRuns, [&] { TComicCollectionIndex index(root.get()); });
    std::printf("%-52s %9.1f ms\n", "  of which the index of the shown comics", built);
    // The walk of the collection per result, as the marks were once made.
    const double walked = MedianMs(1, [&] {
        marksWalked.clear();
        for (const int id : comicIDs)
            marksWalked.push_back(ComicInCollectionByWalk(root.get(), id));
    });
    std::printf("%-52s %9.1f ms  (%ld marked)\n", "mark 900 issues, walk per result", walked, marked(marksWalked));

    // A worker's result handed to the graphical thread is a copy: with 100
    // series results it must not walk the collection per result.
    TComicSeriesSearch hundred({});
    for (int i = 0; i < 100; ++i) {
        auto series = std::make_unique<TSeriesMatch>(TLogCallback());
        series->mQZSeriesID = 1000 + i;
        std::unique_ptr<TTesselMatch> match = std::move(series);
        hundred.AddMatch(match);
    }
    const double copied = MedianMs(kRuns, [&] { CopySearch(hundred); });
    std::printf("%-52s %9.1f ms\n", "copy a search of 100 series results", copied);

    // Duplicate checks of 200 added comics against the shown ones.
    TDataList owner(root.get(), root.get());
    const std::vector<TComic*> added = AddedComics(*root, owner);
    TSeriesSearchList list({}, nullptr, QString());
    std::vector<TDataItem*> byIndex(added.size()), byWalk(added.size());
    const double checkIndexed = MedianMs(kRuns, [&] {
        list.BeginAddRun();
        for (size_t i = 0; i < added.size(); ++i)
            list.ExistsInList(added[i], root->FilteredItemList(), byIndex[i]);
        list.EndAddRun();
    });
    const double checkWalked = MedianMs(1, [&] {
        for (size_t i = 0; i < added.size(); ++i)
            list.ExistsInList(added[i], root->FilteredItemList(), byWalk[i]);
    });
    const long found = std::count_if(byIndex.begin(), byIndex.end(), [](TDataItem* item) { return item != nullptr; });
    std::printf("%-52s %9.1f ms  (%ld of 200 already there)\n", "duplicate checks of 200 added results, index",
                checkIndexed, found);
    std::printf("%-52s %9.1f ms\n", "duplicate checks of 200 added results, walk", checkWalked);
    const bool same = byIndex == byWalk && marksIndexed == marksWalked;
    std::printf("index and walk give the same answers: %s\n", same ? "yes" : "NO");
    owner.ClearAndFree();
    return same ? 0 : 1;
}
