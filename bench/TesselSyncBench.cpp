// The older whole-list sync of collection files (from ikvgen) against our
// fake online collection service on the loopback: the upload of the whole
// collection (the fetch of the empty service, the pairing, the document
// packed as it is written and sent), then the download (the whole list
// fetched, read as it is unpacked and paired). The fake runs in a process of
// its own, so the program's peak and CPU time are its own and the fake's are
// printed apart.
//
// Each file runs in a child of its own (its peak is its own). The figures:
// CPU time per comic of each file beside the first file's (the floor: the
// same work at the smallest size, in the same run), the ratio against the
// 1.2 growth allowed, and each peak against the 1 GB goal.
//
// Usage: bench_tessel_sync FILE...      (smallest first, e.g. 10,000, 30,000 and 100,000 comics)
//        bench_tessel_sync --run FILE   one file (what the above starts)
//        bench_tessel_sync --serve      the fake service (what a run starts)
#include "ComicGenerator.h"
#include "comic/cComicRoot.h"
#include "model/cRootItem.h"
#include "services/MessageDialogs.h"
#include "services/ServiceAddresses.h"
#include "support/FakeTesselSync.h"
#include "sync/cComicTesselXmlProcess.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>
#include <iostream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr double kPeakGoalMb = 1024;
constexpr double kGrowthGoal = 1.2;

double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// The memory the process holds now.
double RssMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

double CpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The fake in this process: its address on the first line, then its peak
// when the run closes its input.
int Serve()
{
    ik::test::FakeOnlineServices fake;
    ik::test::FakeTesselSync tessel(fake);
    // A whole collection's request is kept once, as the service keeps it, not
    // again in the record of requests.
    fake.SetRecordTexts(false);
    std::cout << fake.Start().toStdString() << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    std::cout << "fake peak " << PeakMegabytes() << " MB, cpu " << CpuMs() << " ms, " << tessel.ItemCount()
              << " comics stored" << std::endl;
    fake.Stop();
    return 0;
}

struct TStep {
    double cpu = 0;
    double wall = 0;
    double peak = 0;
};

template <typename F>
TStep Measure(const char* name, int comics, F&& work)
{
    const double cpu = CpuMs();
    QElapsedTimer timer;
    timer.start();
    work();
    TStep step{CpuMs() - cpu, double(timer.nsecsElapsed()) / 1e6, PeakMegabytes()};
    std::printf("  %-32s cpu %8.0f ms (%6.1f us a comic)  wall %8.0f ms  peak %6.0f MB\n", name, step.cpu,
                step.cpu * 1000.0 / comics, step.wall, step.peak);
    return step;
}

int RunOne(const QString& file)
{
    SetInfoMessageHandler([](const QString& text) { std::printf("  message: %s\n", qPrintable(text)); });
    QProcess server;
    server.setProcessChannelMode(QProcess::SeparateChannels);
    server.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve")});
    if (!server.waitForReadyRead(30000)) {
        std::printf("the fake did not start\n");
        return 1;
    }
    const QString base = QString::fromUtf8(server.readLine()).trimmed();

    TGeneratorSession session;
    std::unique_ptr<TComicRoot> root = NewComicRoot();
    QString error;
    if (!ReadCollectionFile(*root, file, error)) {
        std::printf("cannot read %s: %s\n", qPrintable(file), qPrintable(error));
        return 1;
    }
    SetCurrentRoot(root.get());
    const int comics = root->ItemList()->Count();
    const double loaded = PeakMegabytes();
    std::printf("%s: %d comics, peak %.0f MB after the load, load average %.2f\n",
                qPrintable(QFileInfo(file).fileName()), comics, loaded, LoadAverage());
    SetAllServiceBasesToLoopback(base);

    bool ok = true;
    const TStep up = Measure("upload (fetch, pair, send)", comics, [&] {
        TComicTesselExportProcess process(nullptr);
        process.PrepareForCollection(*root);
        process.ProcessSynch(true);
        const int changes = process.ChangesCount();
        process.SendUpdateFile(TTesselExportProcess::TKvxTesselAction::caUpdate);
        if (process.LastError() != 0 || changes != comics) {
            std::printf("  upload FAILED: %d changes, %s\n", changes, qPrintable(process.LastErrorStr()));
            ok = false;
        }
    });
    const TStep down = Measure("download (fetch, read, pair)", comics, [&] {
        TComicTesselExportProcess process(nullptr);
        process.PrepareForCollection(*root);
        process.ProcessSynch(false);
        std::printf("  rss after the download %.0f MB\n", RssMegabytes());
        if (process.LastError() != 0 || process.ServiceCount() != comics) {
            std::printf("  download FAILED: %d service comics, %s\n", process.ServiceCount(),
                        qPrintable(process.LastErrorStr()));
            ok = false;
        }
    });
    server.closeWriteChannel();
    server.waitForFinished(600000);
    std::printf("  %s", server.readAllStandardOutput().constData());
    std::printf("RESULT %d %.1f %.1f %.1f %.1f %d\n", comics, up.cpu, down.cpu, PeakMegabytes(), loaded, ok ? 1 : 0);
    return ok ? 0 : 1;
}

struct TResult {
    QString file;
    int comics = 0;
    double up = 0;
    double down = 0;
    double peak = 0;
    double loaded = 0;
    bool ok = false;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("--serve"))
        return Serve();
    if (args.value(0) == QLatin1String("--run") && args.size() == 2)
        return RunOne(args.at(1));
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: bench_tessel_sync FILE...   (ikvgen files, smallest first)\n");
        return 2;
    }
    std::printf("load average at start: %.2f\n", LoadAverage());
    std::vector<TResult> results;
    for (const QString& file : args) {
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--run"), file});
        child.waitForFinished(-1);
        TResult result{file};
        for (const QByteArray& line : child.readAll().split('\n')) {
            if (line.startsWith("RESULT ")) {
                const QList<QByteArray> v = line.split(' ');
                result.comics = v.value(1).toInt();
                result.up = v.value(2).toDouble();
                result.down = v.value(3).toDouble();
                result.peak = v.value(4).toDouble();
                result.loaded = v.value(5).toDouble();
                result.ok = v.value(6) == "1";
            } else if (!line.isEmpty()) {
                std::printf("%s\n", line.constData());
            }
        }
        results.push_back(result);
    }
    const TResult& floor = results.front();
    const auto perComic = [](double ms, int comics) { return comics > 0 ? ms * 1000.0 / comics : 0.0; };
    std::printf("\nper comic (CPU of the program; the fake apart), floor = the same at %d comics\n", floor.comics);
    std::printf("%-10s %12s %12s %12s %8s %10s %10s  %s\n", "comics", "upload us", "download us", "sync us",
                "ratio", "peak MB", "over load", "verdict");
    for (const TResult& r : results) {
        const double whole = perComic(r.up + r.down, r.comics);
        const double ratio = whole / perComic(floor.up + floor.down, floor.comics);
        const bool pass = r.ok && ratio <= kGrowthGoal && r.peak < kPeakGoalMb;
        std::printf("%-10d %12.1f %12.1f %12.1f %8.2f %10.0f %10.0f  %s (ratio <= %.1f, peak < %.0f MB)%s\n",
                    r.comics, perComic(r.up, r.comics), perComic(r.down, r.comics), whole, ratio, r.peak,
                    r.peak - r.loaded, pass ? "PASS" : "FAIL", kGrowthGoal, kPeakGoalMb,
                    r.ok ? "" : " (the run failed)");
    }
    std::printf("load average at end: %.2f\n", LoadAverage());
    return 0;
}
