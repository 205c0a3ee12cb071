// One step of opening a collection, for a fresh process each, so that the
// figures are those of a cold heap (bench/fresh-load.sh runs the steps under
// /usr/bin/time -v and sets them side by side):
//   bench_fresh_load --load FILE [--free] [--small-pages]   loads the collection file (--free: and frees
//                                           it; --small-pages: the item pool without huge pages)
//   bench_fresh_load --floor FILE           reads the file and inflates its compressed value blocks
//   bench_fresh_load --write-plain N FILE [--seed S]   writes the plain stream of N generated comics
//   bench_fresh_load --plain FILE           reads that plain stream back
// Each step prints its own processor time; the process exits without
// freeing what it built unless asked, as the floor frees nothing either.
#include "ComicGenerator.h"
#include "InflateFloor.h"

#include "comic/cComicRoot.h"
#include "model/ItemPool.h"
#include "model/cData.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

double ProcessCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct TStepTimer {
    QElapsedTimer wall;
    double cpuStart = ProcessCpuMilliseconds();
    TStepTimer() { wall.start(); }
    void Print(const char* what) const
    {
        std::printf("%-28s wall %8.1f ms   cpu %8.1f ms\n", what, static_cast<double>(wall.nsecsElapsed()) / 1e6,
                    ProcessCpuMilliseconds() - cpuStart);
    }
};

[[noreturn]] void Die(const QString& message)
{
    std::fprintf(stderr, "bench_fresh_load: %s\n", qPrintable(message));
    std::exit(1);
}

// Leaves without running destructors: the figures of the step stand alone.
[[noreturn]] void Leave()
{
    std::fflush(stdout);
    std::_Exit(0);
}

int Load(const QString& fileName, bool free)
{
    TGeneratorSession session;
    TStepTimer timer;
    std::unique_ptr<TComicRoot> root = NewComicRoot();
    QString error;
    if (!ReadCollectionFile(*root, fileName, error))
        Die(error);
    timer.Print("load collection file");
    std::printf("%d comics\n", root->ItemList()->Count());
    if (!free)
        Leave();
    TStepTimer freeTimer;
    root.reset();
    freeTimer.Print("free the collection");
    Leave();
}

int Floor(const QString& fileName)
{
    TStepTimer timer;
    QString error;
    const TInflateFloor floor = ReadAndInflate(fileName, error);
    if (!error.isEmpty())
        Die(error);
    timer.Print("read and inflate (floor)");
    std::printf("%lld blobs, %.1f MB inflated of a %.1f MB file\n", static_cast<long long>(floor.blobs),
                static_cast<double>(floor.inflated) / 1e6, static_cast<double>(floor.bytes) / 1e6);
    Leave();
}

int WritePlain(int count, std::uint32_t seed, const QString& fileName)
{
    const std::vector<TGeneratedComic> records = GenerateComicRecords(count, seed);
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        Die(file.errorString());
    QDataStream out(&file);
    out << quint32(records.size());
    for (const TGeneratedComic& record : records)
        out << record;
    if (!file.commit())
        Die(file.errorString());
    return 0;
}

int ReadPlain(const QString& fileName)
{
    TStepTimer timer;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        Die(file.errorString());
    QDataStream in(&file);
    quint32 count = 0;
    in >> count;
    auto* records = new std::vector<TGeneratedComic>(count);
    for (TGeneratedComic& record : *records)
        in >> record;
    if (in.status() != QDataStream::Ok)
        Die(QStringLiteral("plain stream damaged"));
    timer.Print("plain QDataStream read");
    Leave();
}

int Usage()
{
    std::fputs("usage: bench_fresh_load --load FILE [--free] [--small-pages] | --floor FILE | --plain FILE\n"
                "       bench_fresh_load --write-plain N FILE [--seed S]\n",
                stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2)
        return Usage();
    const QString& mode = args[0];
    if (mode == QLatin1String("--load")) {
        ItemPool::SetHugeSlabs(!args.contains(QLatin1String("--small-pages")));
        return Load(args[1], args.contains(QLatin1String("--free")));
    }
    if (mode == QLatin1String("--floor"))
        return Floor(args[1]);
    if (mode == QLatin1String("--plain"))
        return ReadPlain(args[1]);
    if (mode == QLatin1String("--write-plain") && args.size() >= 3) {
        bool ok = false;
        const int count = args[1].toInt(&ok);
        std::uint32_t seed = 1;
        if (args.size() == 5 && args[3] == QLatin1String("--seed"))
            seed = args[4].toUInt();
        return ok ? WritePlain(count, seed, args[2]) : Usage();
    }
    return Usage();
}
