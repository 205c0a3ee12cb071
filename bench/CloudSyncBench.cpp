// The cloud sync over many generated comics against our fake cloud on the
// loopback: the first upload of a collection, the first download into an
// empty one, and an incremental sync of a few changes each way; for each the
// whole time, the program's own time (without the fake service's) and that
// per comic. Also the look-up of comics by online hash the engine does
// through its index, beside the collection's own walk.
//
// Usage: bench_cloud_sync [comics] [--seed S]   (100,000 comics)
#include "BenchTiming.h"
#include "ComicGenerator.h"
#include "comic/cComic.h"
#include "comic/cComicRoot.h"
#include "comic/cComicSection.h"
#include "model/cRootItem.h"
#include "services/ServiceAddresses.h"
#include "services/cVellorPrefs.h"
#include "support/FakeCloudSync.h"
#include "sync/cComicCloudSync.h"

#include <QCoreApplication>
#include <QHash>
#include <QTemporaryDir>
#include <cstdio>

namespace {

struct TRun {
    double wholeMs = 0;
    double ownMs = 0;
};

TRun SyncOnce(TRootItem& root, ik::test::FakeCloudSync& cloud, const QString& machineGuid, QString& guidAfter)
{
    Prefs->SetCloudSyncDBGuid(machineGuid);
    SetCurrentRoot(&root);
    const qint64 serverBefore = cloud.HandledNs();
    QElapsedTimer timer;
    timer.start();
    TComicCloudSyncProcess process(true);
    process.SetRoot(&root);
    process.InitHttp();
    process.Init();
    bool choice = false;
    if (process.Synchronize(choice, false) != stOK || choice || !process.SyncChanges(-1, -1))
        std::fprintf(stderr, "the sync failed: %s\n", qPrintable(process.LastErrorStr()));
    TRun run;
    run.wholeMs = Ms(timer);
    run.ownMs = run.wholeMs - double(cloud.HandledNs() - serverBefore) / 1e6;
    guidAfter = Prefs->CloudSyncDBGuid();
    return run;
}

void Print(const char* what, const TRun& run, int comics)
{
    std::printf("%-34s %9.0f ms whole, %9.0f ms the program's own, %7.3f ms per comic\n", what, run.wholeMs,
                run.ownMs, comics > 0 ? run.ownMs / comics : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const auto [count, seed] = ReadBenchSize(argc, argv, 100000);
    std::printf("load average at start: %.2f\n", LoadAverage());
    TGeneratorSession session;
    QTemporaryDir folder;
    std::unique_ptr<TComicRoot> a = GenerateComicCollection(count, seed);
    for (TDataItem* item : *a->ItemList())
        static_cast<TComic*>(item)->SetQZComicID(0); // nothing asks the online database
    a->SetFileName(folder.filePath(QStringLiteral("a.ikv")));
    std::unique_ptr<TComicRoot> b = NewComicRoot();
    b->SetFileName(folder.filePath(QStringLiteral("b.ikv")));

    ik::test::FakeOnlineServices fake;
    ik::test::FakeCloudSync cloud(fake);
    // The service's own chunk sizes, as it hands them out.
    cloud.sizeChunk = 500;
    cloud.sizeUpdates = 200;
    cloud.sizeDeletes = 500;
    if (!SetAllServiceBasesToLoopback(fake.Start())) {
        std::fprintf(stderr, "the fake did not start\n");
        return 1;
    }
    QString guidA;
    QString guidB;
    Print("first upload", SyncOnce(*a, cloud, QString(), guidA), count);
    Print("first download", SyncOnce(*b, cloud, QString(), guidB), count);

    const int changes = std::min(100, count);
    for (int i = 0; i < changes; ++i) {
        auto* comic = static_cast<TComic*>(a->ItemList()->getItem(i * (count / changes)));
        comic->MainComicSection()->SetNotes(QStringLiteral("changed %1").arg(i));
        comic->SetDirty(true);
    }
    Print("incremental: 100 changes up", SyncOnce(*a, cloud, guidA, guidA), changes);
    Print("incremental: 100 changes down", SyncOnce(*b, cloud, guidB, guidB), changes);
    Print("in step: state only", SyncOnce(*b, cloud, guidB, guidB), 1);

    // Look-ups by online hash: the collection's walk beside an index.
    QStringList hashes;
    for (int i = 0; i < 1000; ++i)
        hashes << a->ItemList()->getItem((i * 7919) % count)->TesselHash();
    QElapsedTimer timer;
    timer.start();
    int found = 0;
    for (const QString& hash : hashes)
        found += a->FindItemByHash(hash) ? 1 : 0;
    const double walkMs = Ms(timer);
    timer.restart();
    QHash<QString, TDataItem*> index;
    index.reserve(count);
    for (TDataItem* item : *a->ItemList())
        index.insert(item->TesselHash(), item);
    const double buildMs = Ms(timer);
    timer.restart();
    for (const QString& hash : hashes)
        found += index.value(hash) ? 1 : 0;
    const double indexMs = Ms(timer);
    std::printf("1,000 look-ups by hash: %.1f ms walking, %.3f ms through the index (built once in %.1f ms); %d found\n",
                walkMs, indexMs, buildMs, found);
    std::printf("load average at end: %.2f\n", LoadAverage());
    SetCurrentRoot(nullptr);
    return 0;
}
