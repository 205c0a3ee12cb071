// The Find Duplicates window's whole search on collection files opened as a
// person opens them (ikvgen files, read by the program's own load), offscreen:
// the window opened over the shown comics, the click on Find Duplicates with
// the default choice, through to the result tree filled, expanded and
// painted. Beside it, in the same run, the floor of the same file: reading
// it and inflating its compressed values. Processor times (the machine may
// be loaded; wall times are printed too), the ratio to the floor, the time
// per comic and its growth from the smallest file to the largest (a linear
// search keeps it near 1), and the goal: under 3 s at 100,000 comics.
// A plain program that prints its figures.
//
// Usage: bench_find_duplicates FILE...   (e.g. gen-10000.ikv gen-30000.ikv gen-100000.ikv)
//        IK_BENCH_RUNS=N searches N times per file and takes the median (3).
#include "BenchTiming.h"
#include "ComicGenerator.h"
#include "InflateFloor.h"

#include "comic/cComicRoot.h"
#include "model/cData.h"
#include "services/MessageDialogs.h"
#include "ui/common/fProcess.h"
#include "ui/tools/fFindDuplicates.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTreeWidget>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr double kGoalMs = 3000;
constexpr int kGoalComics = 100000;

int Runs()
{
    const int runs = qEnvironmentVariableIntValue("IK_BENCH_RUNS");
    return runs > 0 ? runs : 3;
}

struct TStep {
    double wall = 0;
    double cpu = 0;
};

template <typename Work>
TStep Measure(Work&& work)
{
    QElapsedTimer timer;
    timer.start();
    const double cpu = ProcessCpuMs();
    work();
    return {Ms(timer), ProcessCpuMs() - cpu};
}

TStep MedianOf(const std::vector<TStep>& steps)
{
    std::vector<double> wall;
    std::vector<double> cpu;
    for (const TStep& step : steps) {
        wall.push_back(step.wall);
        cpu.push_back(step.cpu);
    }
    return {Median(wall), Median(cpu)};
}

struct TFileFigures {
    int comics = 0;
    TStep floor;
    TStep search;
};

bool MeasureFile(const QString& file, TFileFigures& figures)
{
    std::vector<TStep> floors;
    for (int run = 0; run < Runs(); ++run) {
        QString error;
        floors.push_back(Measure([&] { ReadAndInflate(file, error); }));
        if (!error.isEmpty()) {
            std::fprintf(stderr, "cannot read %s: %s\n", qPrintable(file), qPrintable(error));
            return false;
        }
    }
    figures.floor = MedianOf(floors);

    std::unique_ptr<TComicRoot> root = NewComicRoot();
    QString error;
    const TStep load = Measure([&] {
        if (!ReadCollectionFile(*root, file, error))
            root.reset();
    });
    if (!root) {
        std::fprintf(stderr, "cannot load %s: %s\n", qPrintable(file), qPrintable(error));
        return false;
    }
    SetCurrentRoot(root.get());
    // The main list shows every comic, as after opening the file.
    root->FilteredItemList().Clear();
    for (TDataItem* item : *root->ItemList())
        root->FilteredItemList().Add(item);
    figures.comics = root->FilteredItemList().Count();

    std::unique_ptr<TfmFindDuplicatesComic> window;
    const TStep open = Measure([&] {
        window = std::make_unique<TfmFindDuplicatesComic>(nullptr, *root, [](const std::vector<TDataItem*>&) {});
        window->resize(1200, 800);
        window->show();
        QCoreApplication::processEvents();
    });
    std::vector<TStep> searches;
    for (int run = 0; run < Runs(); ++run)
        searches.push_back(Measure([&] {
            window->btSearch->click();
            QCoreApplication::processEvents();
            window->tlDuplicateCompareList->viewport()->repaint();
        }));
    figures.search = MedianOf(searches);
    std::printf("%s: %d comics, loaded in %.0f ms cpu; window opened in %.1f ms cpu; \"%s\" found %d groups "
                "in %d rows\n",
                qPrintable(file), figures.comics, load.cpu, open.cpu, qPrintable(window->cbSearchChoice->currentText()),
                window->Duplicates().Count(), window->tlDuplicateCompareList->topLevelItemCount());
    std::printf("  floor, read and inflate:  cpu %9.1f ms  wall %9.1f ms\n", figures.floor.cpu, figures.floor.wall);
    std::printf("  the window's search:      cpu %9.1f ms  wall %9.1f ms  ratio to the floor %.2f  %.2f us per comic\n",
                figures.search.cpu, figures.search.wall,
                figures.floor.cpu > 0 ? figures.search.cpu / figures.floor.cpu : 0.0,
                1000.0 * figures.search.cpu / std::max(1, figures.comics));
    window.reset();
    SetCurrentRoot(nullptr);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fputs("usage: bench_find_duplicates FILE...\n", stderr);
        return 2;
    }
    std::printf("load average: %.2f\n", LoadAverage());
    TGeneratorSession session;
    InstallProcessWindow();
    SetYesNoHandler([](const QString&) { return mrYes; });
    SetInfoMessageHandler([](const QString&) {});

    std::vector<TFileFigures> all;
    for (int i = 1; i < argc; ++i) {
        TFileFigures figures;
        if (!MeasureFile(QString::fromLocal8Bit(argv[i]), figures))
            return 1;
        all.push_back(figures);
    }
    const auto perComic = [](const TFileFigures& f) { return f.search.cpu / std::max(1, f.comics); };
    const TFileFigures& smallest = *std::min_element(all.begin(), all.end(),
                                                     [](const auto& a, const auto& b) { return a.comics < b.comics; });
    const TFileFigures& largest = *std::max_element(all.begin(), all.end(),
                                                    [](const auto& a, const auto& b) { return a.comics < b.comics; });
    std::printf("summary (processor time):\n");
    if (largest.comics > smallest.comics)
        std::printf("  time per comic from %d to %d comics grows %.2f times (goal: linear, near 1; the floor's "
                    "grows %.2f times)\n",
                    smallest.comics, largest.comics, perComic(largest) / std::max(1e-9, perComic(smallest)),
                    (largest.floor.cpu / largest.comics) / std::max(1e-9, smallest.floor.cpu / smallest.comics));
    // The goal is set at 100,000 comics; a file of another size is held to
    // the goal scaled linearly.
    const double goal = kGoalMs * largest.comics / kGoalComics;
    const double ratio = largest.floor.cpu > 0 ? largest.search.cpu / largest.floor.cpu : 0.0;
    std::printf("  the window's search at %d comics: %.0f ms, %.2f times its floor; goal under %.0f ms: %s\n",
                largest.comics, largest.search.cpu, ratio, goal, largest.search.cpu < goal ? "met" : "NOT met");
    return 0;
}
