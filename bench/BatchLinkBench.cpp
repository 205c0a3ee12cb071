// Opening the batch link dialog on many unlinked generated comics against
// the fake services on the loopback: the time until the dialog is shown with
// its series tree and the first series asked (grouping, tree, first run),
// and the grouping alone.
//
// Usage: bench_batch_link [comics] [--seed S]   (20,000 comics)
#include "ComicGenerator.h"
#include "comic/cComic.h"
#include "comic/cComicRoot.h"
#include "model/cRootItem.h"
#include "online/cComicIssueUpdate.h"
#include "online/cComicSearchLink.h"
#include "services/ServiceAddresses.h"
#include "support/FakeBatchLink.h"
#include "ui/add/fBatchLinkFromAlmanexComic.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto [count, seed] = ReadBenchSize(argc, argv, 20000);
    std::printf("load average at start: %.2f\n", LoadAverage());
    TGeneratorSession session;
    std::unique_ptr<TComicRoot> root = GenerateComicCollection(count, seed);
    SetCurrentRoot(root.get());
    TDataRefList selection(nullptr, nullptr);
    for (TDataItem* item : *root->ItemList())
        if (auto* comic = dynamic_cast<TComic*>(item)) {
            comic->SetQZComicID(0);
            comic->SetIsTPB(false);
            selection.Add(comic);
        }

    ik::test::FakeOnlineServices fake;
    ik::test::InstallBatchLinkRoutes(fake, std::make_shared<ik::test::TFakeBatchLinkOptions>());
    if (!SetAllServiceBasesToLoopback(fake.Start())) {
        std::fprintf(stderr, "the fake did not start\n");
        return 1;
    }
    TComicBatchUpdateList updates({}, nullptr);
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        TfmBatchLinkFromAlmanexComic dialog(nullptr, selection, &updates);
        dialog.show();
        const double shownMs = double(timer.nsecsElapsed()) / 1e6;
        const int firstSeriesIssues = dialog.CurrentList() ? dialog.CurrentList()->Count() : 0;

        TfmBatchLinkFromAlmanexComic grouping(nullptr, selection, &updates);
        timer.restart();
        grouping.BuildSeriesLists();
        const double groupMs = double(timer.nsecsElapsed()) / 1e6;
        std::printf("%d comics: %zu series, shown with the first series (%d issues) asked in %.0f ms; "
                    "grouping alone %.0f ms; load %.2f\n",
                    selection.Count(), dialog.SeriesLists().size(), firstSeriesIssues, shownMs, groupMs,
                    LoadAverage());
    }
    SetCurrentRoot(nullptr);
    return 0;
}
