// The first quick-search keystrokes on a collection file opened as a person
// opens it (an ikvgen file, not comics generated in the process):
//  - the idle build of the index after the first screen: its processor time
//    (of every thread: its steps wait for the threads that write records)
//    and its longest step (how long typing or painting may wait), then the
//    first and later keystrokes of a word;
//  - on a second fresh load, keystrokes typed as soon as the window shows,
//    before any build step ran: the first has every core write the records
//    not yet made, and searches them all.
// Beside them, the floor measured in the same run: one scan of as many bytes
// as the index holds (what no keystroke can beat), and the goals: the first
// keystroke under 100 ms, later ones under 16 ms, the build under 2 s.
// A plain program that prints its figures.
//
// Usage: bench_quicksearch_start FILE
#include "BenchTiming.h"
#include "ComicGenerator.h"

#include "comic/cComicRoot.h"
#include "filters/cFilter.h"
#include "filters/cFilterManager.h"
#include "model/cData.h"
#include "model/cQuickSearchIndex.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <random>
#include <string>

namespace {

// One keystroke: the quick search set and one walk over every comic, as the
// window's list rebuild does it. Wall and processor time (both threads of
// the scan).
struct TKeystroke {
    double wall = 0;
    double cpu = 0;
    int passed = 0;
};

TKeystroke Keystroke(TRootItem& root, TFilterManager& manager, const QString& text)
{
    TKeystroke result;
    QElapsedTimer timer;
    timer.start();
    const double cpu = ProcessCpuMs();
    manager.SetQuickSearch(kListTypeMain, text, -1);
    TFilter& filter = *manager.QuickSearchFilter();
    filter.Prepare();
    auto* items = root.ItemList();
    for (int i = 0; i < items->Count(); ++i)
        result.passed += filter.Pass(items->getItem(i)) ? 1 : 0;
    result.wall = Ms(timer);
    result.cpu = ProcessCpuMs() - cpu;
    return result;
}

// The word's keystrokes one after another; the figure of the first and the
// longest of the others.
void TypeWord(TRootItem& root, const char* word, double& first, double& later)
{
    TFilterManager manager;
    const QString text = QString::fromUtf8(word);
    first = 0;
    later = 0;
    for (qsizetype length = 1; length <= text.size(); ++length) {
        const TKeystroke k = Keystroke(root, manager, text.left(length));
        std::printf("  keystroke %lld \"%s\": wall %8.2f ms  cpu %8.2f ms  (%d passed)\n",
                    static_cast<long long>(length), text.left(length).toUtf8().constData(), k.wall, k.cpu, k.passed);
        if (length == 1)
            first = k.wall;
        else
            later = std::max(later, k.wall);
    }
}

std::unique_ptr<TComicRoot> Load(const QString& file)
{
    QElapsedTimer made;
    made.start();
    std::unique_ptr<TComicRoot> root = NewComicRoot();
    QString error;
    if (!ReadCollectionFile(*root, file, error)) {
        std::fprintf(stderr, "cannot read %s: %s\n", qPrintable(file), qPrintable(error));
        std::exit(1);
    }
    std::printf("%d comics loaded in %.0f ms\n", root->ItemList()->Count(), Ms(made));
    return root;
}

// One scan for a two-letter word over as many bytes of lowered text as the
// index holds.
double ScanFloorMs(std::size_t bytes)
{
    std::string text(bytes, 'a');
    std::mt19937 random(5);
    for (char& c : text) {
        const unsigned r = random() % 28;
        c = r == 26 ? '\0' : r == 27 ? ' ' : static_cast<char>('a' + r);
    }
    QElapsedTimer timer;
    timer.start();
    std::size_t found = 0;
    for (std::size_t at = text.find("ph"); at != std::string::npos; at = text.find("ph", at + 1))
        ++found;
    const double ms = Ms(timer);
    std::printf("floor: one scan of %zu bytes for \"ph\": %.2f ms (%zu hits)\n", bytes, ms, found);
    return ms;
}

void Verdict(const char* what, double figure, double floor, double goal)
{
    std::printf("%-44s %9.2f ms  floor %8.2f ms  ratio %7.2f  goal < %.0f ms: %s\n", what, figure, floor,
                floor > 0 ? figure / floor : 0.0, goal, figure < goal ? "met" : "NOT met");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: bench_quicksearch_start FILE\n", stderr);
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    TGeneratorSession session;
    std::printf("load average %.2f\n", LoadAverage());
    double buildCpu = 0;
    double laterAfterBuild = 0;
    double firstAfterBuild = 0;
    std::size_t indexBytes = 0;
    {
        std::unique_ptr<TComicRoot> root = Load(file);
        QElapsedTimer settle;
        settle.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::printf("first event-loop pass without the build: %.2f ms\n", Ms(settle));
        // As the window does once the collection is open and shown.
        root->BuildQuickSearchIndexWhenIdle(0);
        QElapsedTimer build;
        build.start();
        // The steps' workers count too: the processor time of all threads.
        const double cpuStart = ProcessCpuMs();
        const double ownStart = ThreadCpuMs();
        double longest = 0;
        int passes = 0;
        while (!root->QuickSearchIndexCurrent()) {
            QElapsedTimer pass;
            pass.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            longest = std::max(longest, Ms(pass));
            ++passes;
        }
        buildCpu = ProcessCpuMs() - cpuStart;
        const double ownCpu = ThreadCpuMs() - ownStart;
        indexBytes = root->QuickSearchIndex()->TextSize();
        std::printf("index built on the event loop: wall %.0f ms, cpu %.0f ms (the graphical thread's %.0f ms), "
                    "%d passes, the longest %.2f ms, %zu bytes\n",
                    Ms(build), buildCpu, ownCpu, passes, longest, indexBytes);
        std::printf("keystrokes after the idle build:\n");
        TypeWord(*root, "phantom", firstAfterBuild, laterAfterBuild);
    }
    double firstEarly = 0;
    double laterEarly = 0;
    {
        std::unique_ptr<TComicRoot> root = Load(file);
        // The window shows and schedules the build; the person types at once.
        root->BuildQuickSearchIndexWhenIdle();
        std::printf("keystrokes before any build step:\n");
        TypeWord(*root, "ph", firstEarly, laterEarly);
    }
    const double floor = ScanFloorMs(indexBytes);
    std::printf("\n");
    Verdict("index build, processor time", buildCpu, 0, 2000);
    Verdict("first keystroke after the build", firstAfterBuild, floor, 16);
    Verdict("later keystrokes after the build (longest)", laterAfterBuild, floor, 16);
    Verdict("first keystroke before any build step", firstEarly, floor, 100);
    return 0;
}
