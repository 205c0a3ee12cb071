// Loading and saving a generated comic collection file, each several times,
// beside a plain QDataStream write and read of the same values in the same run:
//   bench_collection_file [N] [--seed S] [--dir FOLDER] [--runs R]
// N defaults to 100000; the files go to a temporary folder unless given.
#include "ComicGenerator.h"

#include "comic/cComicRoot.h"
#include "model/cData.h"
#include "model/cUserDefined.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <ctime>
#include <unistd.h>

namespace {

// Measures what saving and loading a collection file costs in its different states, with a plain
// stream of the same records as the yardstick. main() draws the records, builds a collection from
// them and passes small lambdas to Time(), whose figures Report() prints. The lambdas share one
// root pointer, so each step works on the collection the step before left behind. The order
// therefore matters: fresh, just loaded, values read, one comic edited. A failure in reading or
// writing ends the program through Die().
struct TOptions {
    int count = 100000;
    std::uint32_t seed = 1;
    QString folder;
    int runs = 3;
};

// Reads the arguments left to right, taking anything that is not a known flag with a value as the
// number of comics. A flag at the very end has no value, so it lands there too, fails as a number
// and makes the result false.
bool ParseOptions(const QStringList& args, TOptions& options)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        bool ok = true;
        const bool hasValue = i + 1 < args.size();
        if (args[i] == QLatin1String("--seed") && hasValue)
            options.seed = args[++i].toUInt(&ok);
        else if (args[i] == QLatin1String("--dir") && hasValue)
            options.folder = args[++i];
        else if (args[i] == QLatin1String("--runs") && hasValue)
            options.runs = std::max(1, args[++i].toInt(&ok));
        else
            options.count = args[i].toInt(&ok);
        if (!ok)
            return false;
    }
    return true;
}

// Best and median of the runs in milliseconds, wall clock and this
// thread's processor time (which a busy machine inflates less).
struct TTiming {
    double best = 0;
    double median = 0;
    double cpuBest = 0;
};

// Counts the calling thread only: work on other threads and time spent waiting for the disk do not
// show, so a save with fsync can have far more wall time than this.
double ThreadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// prepare runs before each step, outside the time (freeing what the run
// before built).
TTiming Time(int runs, const std::function<void()>& step, const std::function<void()>& prepare = {})
{
    std::vector<double> times;
    std::vector<double> cpuTimes;
    for (int i = 0; i < runs; ++i) {
        // An empty std::function throws when called, hence the test.
        if (prepare)
            prepare();
        QElapsedTimer timer;
        const double cpuStart = ThreadCpuMilliseconds();
        timer.start();
        step();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        cpuTimes.push_back(ThreadCpuMilliseconds() - cpuStart);
    }
    std::sort(times.begin(), times.end());
    // Runs of 12, 10 and 15 ms give a best of 10 and a median of 12. The processor times are not
    // sorted, so their smallest is searched for, and it may come from another run than the best
    // wall time.
    return {times.front(), times[times.size() / 2], *std::min_element(cpuTimes.begin(), cpuTimes.end())};
}

void Report(const char* what, const TTiming& timing)
{
    std::printf("%-40s wall best %8.1f ms  median %8.1f ms   cpu best %8.1f ms\n", what, timing.best, timing.median,
                timing.cpuBest);
}

[[noreturn]] void Die(const QString& message)
{
    std::fprintf(stderr, "bench_collection_file: %s\n", qPrintable(message));
    std::exit(1);
}

// The records in a QDataStream file, written and put on disk as the
// collection file is.
void WritePlain(const std::vector<TGeneratedComic>& records, const QString& fileName)
{
    // QSaveFile writes to a temporary file and puts it in place of the target only on commit, so a
    // failed write leaves an earlier file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        Die(file.errorString());
    QDataStream out(&file);
    // The number of records goes first, because ReadPlain() sizes its vector from it.
    out << quint32(records.size());
    for (const TGeneratedComic& record : records)
        out << record;
    // The order matters: flush hands Qt's buffer to the system, fsync puts it on the disk, and
    // commit then renames the file. The handle is needed before commit closes it.
    if (!file.flush() || ::fsync(file.handle()) != 0 || !file.commit())
        Die(file.errorString());
}

std::vector<TGeneratedComic> ReadPlain(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        Die(file.errorString());
    QDataStream in(&file);
    quint32 count = 0;
    in >> count;
    std::vector<TGeneratedComic> records(count);
    for (TGeneratedComic& record : records)
        in >> record;
    // One check after the loop is enough, since QDataStream keeps its first error status through
    // later reads.
    if (in.status() != QDataStream::Ok)
        Die(QStringLiteral("plain stream damaged"));
    return records;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TOptions options;
    if (!ParseOptions(app.arguments().mid(1), options)) {
        std::fputs("usage: bench_collection_file [N] [--seed S] [--dir FOLDER] [--runs R]\n", stderr);
        return 2;
    }
    TGeneratorSession session;
    // Removed with its contents when main() returns; files written to a folder given with --dir
    // stay there.
    QTemporaryDir temporary;
    const QString folder = options.folder.isEmpty() ? temporary.path() : options.folder;
    const QString collectionFile = folder + QStringLiteral("/bench.ikv");
    const QString plainFile = folder + QStringLiteral("/bench.plain");

    // Kept to the end, because the plain write further down stores these same records.
    std::vector<TGeneratedComic> records;
    Report("draw the records", Time(1, [&] { records = GenerateComicRecords(options.count, options.seed); }));
    std::unique_ptr<TComicRoot> root;
    Report("build the comics", Time(1, [&] {
               root = NewComicRoot();
               AddGeneratedComics(*root, records, options.seed);
           }));

    QString error;
    // Captures the root pointer by reference, so it saves whichever collection is current at the
    // time of the call.
    const auto save = [&] {
        if (!WriteCollectionFile(*root, collectionFile, error))
            Die(error);
    };
    // Freeing the previous collection is not part of a load.
    const auto dropRoot = [&] { root.reset(); };
    const auto load = [&] {
        root = NewComicRoot();
        if (!ReadCollectionFile(*root, collectionFile, error))
            Die(error);
    };
    // The count itself is thrown away; asking for it is what makes each comic's values be read.
    const auto readEveryValue = [&] {
        for (TDataItem* item : *root->ItemList())
            item->UserValues().Count();
    };
    // The first save compresses every comic's values; later saves of the
    // same values write the kept blobs.
    Report("save, every value compressed (fsync)", Time(1, save));
    Report("save, nothing changed (fsync)", Time(options.runs, save));
    root.reset();
    // dropRoot runs before each load, outside its time. The collection of the last run stays in
    // root for the steps below.
    Report("load collection file", Time(options.runs, load, dropRoot));
    if (root->ItemList()->Count() != options.count)
        Die(QStringLiteral("loaded %1 comics of %2").arg(root->ItemList()->Count()).arg(options.count));
    // Has to come before the values are read, as it measures a save of comics just as they were
    // loaded.
    Report("save of the loaded file (fsync)", Time(options.runs, save));
    // Done once only, because a second pass would find the values already read.
    Report("read every comic's values once", Time(1, readEveryValue));
    Report("save, every value read (fsync)", Time(options.runs, save));
    Report("save, one comic edited (fsync)", Time(options.runs, [&] {
               // Static so that it keeps rising over the runs: each one stores a new number in the
               // first comic, and no save finds that value unchanged. Setting the value is part of
               // the time.
               static int round = 0;
               root->ItemList()->getItem(0)->AddUserDefinedValue(QStringLiteral("Bench round"),
                                                                   QStringLiteral("integer"), {kListTypeMain})
                   ->SetValueFromString(QString::number(++round));
               save();
           }));
    // A setting of the whole class, not of one collection, so it is switched back once these loads
    // are done.
    TDataItem::SetUserValuesReadOnLoad(true);
    Report("load, values read with the records", Time(options.runs, load, dropRoot));
    TDataItem::SetUserValuesReadOnLoad(false);
    Report("plain QDataStream write (with fsync)", Time(options.runs, [&] { WritePlain(records, plainFile); }));
    // Declared outside the step so that freeing the records of the previous run falls into the
    // untimed prepare call.
    std::vector<TGeneratedComic> plain;
    Report("plain QDataStream read",
           Time(options.runs, [&] { plain = ReadPlain(plainFile); }, [&] { plain.clear(); }));
    // The sizes are in millions of bytes, and the collection file is the one left by the last
    // save, with the edited comic.
    std::printf("%d comics; collection file %.1f MB, plain file %.1f MB\n", options.count,
                static_cast<double>(QFileInfo(collectionFile).size()) / 1e6,
                static_cast<double>(QFileInfo(plainFile).size()) / 1e6);
    root.reset();
    return 0;
}
