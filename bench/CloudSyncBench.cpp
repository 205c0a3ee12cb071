// The cloud sync of collection files (from ikvgen) opened as a person opens
// them, against our fake cloud on the loopback: the first upload of the
// collection, the first download into an empty one, and an incremental sync
// of 100 changes each way (as the dialog runs it, and as the automatic sync
// does from a thread of its own). Each figure is the processor time of the program's
// own thread (the fake answers on its own threads, and is told not to
// compress its replies), beside the floor of the same run: the load of the
// same file. Given files of several sizes (smallest first), it prints the
// ratio of the largest to the smallest and the goal.
//
// Usage: bench_cloud_sync FILE [FILE...]   (e.g. 20,000, 30,000 and 100,000 comics)
//        IK_BENCH_CHANGE_ROUNDS=N   rounds of the small syncs (the median is
//                                   printed; 5 unless set)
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
#include <QEventLoop>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

namespace {

struct TRun {
    double wallMs = 0;
    double cpuMs = 0;
    // Of cpuMs, the sync's own whole-file saves.
    double saveCpuMs = 0;
};

struct TFigures {
    int comics = 0;
    TRun load;
    TRun save;
    TRun upload;
    TRun download;
    TRun changesUp;
    TRun changesDown;
    TRun autoUp;
    TRun autoDown;
    TRun inStep;
};

// One sync of the collection as its computer runs it (the setting of the
// collection last synced there travels with it), timed; the sync answers the
// processor time of other threads and of its saves.
template <typename F>
TRun TimedSync(TRootItem& root, const QString& machineGuid, QString& guidAfter, F&& sync)
{
    Prefs->SetCloudSyncDBGuid(machineGuid);
    SetCurrentRoot(&root);
    QElapsedTimer timer;
    timer.start();
    const double cpu = ThreadCpuMs();
    TRun run = sync();
    run.wallMs = Ms(timer);
    run.cpuMs += ThreadCpuMs() - cpu;
    guidAfter = Prefs->CloudSyncDBGuid();
    return run;
}

// As the dialog runs it.
TRun SyncOnce(TRootItem& root, const QString& machineGuid, QString& guidAfter)
{
    return TimedSync(root, machineGuid, guidAfter, [&root] {
        TComicCloudSyncProcess process(true);
        process.SetRoot(&root);
        process.InitHttp();
        process.Init();
        bool choice = false;
        if (process.Synchronize(choice, false) != stOK || choice || !process.SyncChanges(-1, -1))
            std::fprintf(stderr, "the sync failed: %s\n", qPrintable(process.LastErrorStr()));
        return TRun{0, 0, process.mSaveCpuMs};
    });
}

// As the automatic sync runs it: on a thread of its own, in its chunks (10
// down, 1 up), with the collection's part handed over to this (the
// graphical) thread. The processor time is of both threads.
TRun SyncFromWorker(TRootItem& root, const QString& machineGuid, QString& guidAfter)
{
    return TimedSync(root, machineGuid, guidAfter, [&root] {
        TRun worked;
        QEventLoop loop;
        std::thread worker([&] {
            const double start = ThreadCpuMs();
            {
                TComicCloudSyncProcess process(true);
                process.SetRoot(&root);
                process.InitHttp();
                TKVXSyncStatus status = stError;
                process.DetermineCloudSyncStatus(false, status);
                process.DetermineLocalSyncStatus();
                if (status != stOK || !process.SyncChanges(10, 1))
                    std::fprintf(stderr, "the automatic sync failed: %s\n", qPrintable(process.LastErrorStr()));
                worked.saveCpuMs = process.mSaveCpuMs;
            }
            worked.cpuMs = ThreadCpuMs() - start;
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
        worker.join();
        return worked;
    });
}

void Print(const char* what, const TRun& run, int comics)
{
    std::printf("  %-30s wall %9.0f ms   cpu %9.0f ms   %7.3f ms cpu per comic   (its saves %.0f ms)\n", what,
                run.wallMs, run.cpuMs, comics > 0 ? run.cpuMs / comics : 0.0, run.saveCpuMs);
}

bool RunFile(const QString& fileName, TFigures& figures)
{
    QTemporaryDir folder;
    std::unique_ptr<TComicRoot> a = NewComicRoot();
    QString error;
    QElapsedTimer timer;
    timer.start();
    const double cpu = ThreadCpuMs();
    if (!ReadCollectionFile(*a, fileName, error)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(fileName), qPrintable(error));
        return false;
    }
    figures.load = {Ms(timer), ThreadCpuMs() - cpu};
    const int count = a->ItemList()->Count();
    figures.comics = count;
    for (TDataItem* item : *a->ItemList())
        static_cast<TComic*>(item)->SetQZComicID(0); // nothing asks the online database
    a->SetFileName(folder.filePath(QStringLiteral("a.ikv")));
    // The quickest of three saves: the first after the load also pays for
    // what the load left to do.
    for (int i = 0; i < 3; ++i) {
        timer.restart();
        const double saveCpu = ThreadCpuMs();
        if (!WriteCollectionFile(*a, a->FileName(), error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return false;
        }
        const TRun save{Ms(timer), ThreadCpuMs() - saveCpu};
        if (i == 0 || save.cpuMs < figures.save.cpuMs)
            figures.save = save;
    }
    std::unique_ptr<TComicRoot> b = NewComicRoot();
    b->SetFileName(folder.filePath(QStringLiteral("b.ikv")));

    ik::test::FakeOnlineServices fake;
    ik::test::FakeCloudSync cloud(fake);
    // The service's own chunk sizes, as it hands them out.
    cloud.sizeChunk = 500;
    cloud.sizeUpdates = 200;
    cloud.sizeDeletes = 500;
    // Its replies go out as they are: compressing them is the fake's cost.
    fake.Http().server().set_post_routing_handler([](const httplib::Request&, httplib::Response& response) {
        response.headers.erase("Content-Type");
        response.set_header("Content-Type", "application/octet-stream");
    });
    if (!SetAllServiceBasesToLoopback(fake.Start())) {
        std::fprintf(stderr, "the fake did not start\n");
        return false;
    }
    std::printf("%s: %d comics\n", qPrintable(fileName), count);
    Print("load of the file (floor)", figures.load, count);
    Print("save of the file (floor)", figures.save, count);
    QString guidA;
    QString guidB;
    figures.upload = SyncOnce(*a, QString(), guidA);
    Print("first upload", figures.upload, count);
    figures.download = SyncOnce(*b, QString(), guidB);
    Print("first download", figures.download, count);

    // Small syncs take a fraction of a second: the median of a few rounds,
    // each with changes of its own.
    const int changes = std::min(100, count);
    const int rounds = std::max(1, qEnvironmentVariableIsSet("IK_BENCH_CHANGE_ROUNDS")
                                    ? qEnvironmentVariableIntValue("IK_BENCH_CHANGE_ROUNDS")
                                    : 5);
    std::vector<TRun> ups;
    std::vector<TRun> downs;
    for (int round = 0; round < rounds; ++round) {
        SetCurrentRoot(a.get());
        for (int i = 0; i < changes; ++i) {
            auto* comic = static_cast<TComic*>(a->ItemList()->getItem(i * (count / changes) + round % (count / changes)));
            comic->MainComicSection()->SetNotes(QStringLiteral("changed %1 in round %2").arg(i).arg(round));
            comic->SetDirty(true);
        }
        ups.push_back(SyncOnce(*a, guidA, guidA));
        downs.push_back(SyncOnce(*b, guidB, guidB));
    }
    std::vector<TRun> autoUps;
    std::vector<TRun> autoDowns;
    for (int round = 0; round < rounds; ++round) {
        SetCurrentRoot(a.get());
        for (int i = 0; i < changes; ++i) {
            auto* comic = static_cast<TComic*>(
                a->ItemList()->getItem(i * (count / changes) + (rounds + round) % (count / changes)));
            comic->MainComicSection()->SetNotes(QStringLiteral("changed %1 in automatic round %2").arg(i).arg(round));
            comic->SetDirty(true);
        }
        autoUps.push_back(SyncFromWorker(*a, guidA, guidA));
        autoDowns.push_back(SyncFromWorker(*b, guidB, guidB));
    }
    const auto median = [](std::vector<TRun> runs) {
        std::sort(runs.begin(), runs.end(), [](const TRun& x, const TRun& y) { return x.cpuMs < y.cpuMs; });
        return runs[runs.size() / 2];
    };
    figures.changesUp = median(ups);
    Print("100 changes up (median)", figures.changesUp, changes);
    figures.changesDown = median(downs);
    Print("100 changes down (median)", figures.changesDown, changes);
    figures.autoUp = median(autoUps);
    Print("100 changes up, automatic", figures.autoUp, changes);
    figures.autoDown = median(autoDowns);
    Print("100 changes down, automatic", figures.autoDown, changes);
    figures.inStep = SyncOnce(*b, guidB, guidB);
    Print("in step: state only", figures.inStep, 1);
    std::printf("  first download against the load: x%.2f; 100 changes up, down against the save: x%.2f, x%.2f\n",
                figures.download.cpuMs / figures.load.cpuMs, figures.changesUp.cpuMs / figures.save.cpuMs,
                figures.changesDown.cpuMs / figures.save.cpuMs);
    std::fflush(stdout);
    SetCurrentRoot(nullptr);
    return true;
}

void Verdict(const char* what, double small, double large, double goal)
{
    const double ratio = small > 0 ? large / small : 0;
    std::printf("%-44s x%.2f (goal at most x%.2f): %s\n", what, ratio, goal, ratio <= goal ? "met" : "NOT met");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList files = app.arguments().mid(1);
    if (files.isEmpty()) {
        std::fputs("usage: bench_cloud_sync FILE [FILE...]   (collection files from ikvgen, smallest first)\n", stderr);
        return 2;
    }
    std::printf("load average at start: %.2f\n", LoadAverage());
    TGeneratorSession session;
    std::vector<TFigures> all;
    for (const QString& file : files) {
        TFigures figures;
        if (!RunFile(file, figures))
            return 1;
        all.push_back(figures);
    }
    const TFigures& small = all.front();
    const TFigures& large = all.back();
    const auto perComic = [](const TRun& run, int comics) { return comics > 0 ? run.cpuMs / comics : 0.0; };
    const double downLarge = perComic(large.download, large.comics);
    std::printf("first download at %d comics: %.3f ms a comic (goal under 1 ms): %s\n", large.comics, downLarge,
                downLarge < 1.0 ? "met" : "NOT met");
    if (all.size() > 1) {
        std::printf("from %d to %d comics:\n", small.comics, large.comics);
        Verdict("  load per comic (floor)", perComic(small.load, small.comics), perComic(large.load, large.comics),
                1.2);
        Verdict("  first upload per comic", perComic(small.upload, small.comics),
                perComic(large.upload, large.comics), 1.2);
        Verdict("  first download per comic", perComic(small.download, small.comics), downLarge, 1.2);
        Verdict("  100 changes up", small.changesUp.cpuMs, large.changesUp.cpuMs, 1.5);
        Verdict("  100 changes down", small.changesDown.cpuMs, large.changesDown.cpuMs, 1.5);
        // A sync that changed anything ends with a save of the whole file.
        Verdict("  save of the file (floor)", small.save.cpuMs, large.save.cpuMs, double(large.comics) / small.comics);
        Verdict("  100 changes up beyond its own saves", small.changesUp.cpuMs - small.changesUp.saveCpuMs,
                large.changesUp.cpuMs - large.changesUp.saveCpuMs, 1.5);
        Verdict("  100 changes down beyond its own saves", small.changesDown.cpuMs - small.changesDown.saveCpuMs,
                large.changesDown.cpuMs - large.changesDown.saveCpuMs, 1.5);
        Verdict("  100 changes up, automatic", small.autoUp.cpuMs, large.autoUp.cpuMs, 1.5);
        Verdict("  100 changes down, automatic", small.autoDown.cpuMs, large.autoDown.cpuMs, 1.5);
        Verdict("  100 changes up, automatic, beyond its saves", small.autoUp.cpuMs - small.autoUp.saveCpuMs,
                large.autoUp.cpuMs - large.autoUp.saveCpuMs, 1.5);
        Verdict("  100 changes down, automatic, beyond its saves", small.autoDown.cpuMs - small.autoDown.saveCpuMs,
                large.autoDown.cpuMs - large.autoDown.saveCpuMs, 1.5);
    }
    std::printf("load average at end: %.2f\n", LoadAverage());
    return 0;
}
