// The arranging parts of the comic main window over a large collection,
// offscreen: the statistics of the series (thousands of values) counted and
// the chart drawn, the alphabet bar's update, and a switch between two
// collection tabs.
//
// Usage: bench_arrange [comics] [--seed S]   a generated collection (100,000)
//        IK_BENCH_RUNS=N times each step N times (11).
//        IK_BENCH_STEP=letters times the alphabet bar alone (for profiling).
#include "BenchTiming.h"
#include "ComicGenerator.h"
#include "comic/cComicRoot.h"
#include "filters/cFieldListManager.h"
#include "filters/cFilterManager.h"
#include "storage/cBookItemMetaInfo.h"
#include "ui/main/cMainViews.h"
#include "model/cDataFields.h"
#include "model/cFirstLetters.h"
#include "model/cLookupLists.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"
#include "ui/main/cStatistics.h"
#include "ui/main/cStatisticsChart.h"
#include "ui/main/fMain.h"

#include <QApplication>
#include <QChartView>
#include <QElapsedTimer>
#include <QPixmap>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <vector>

namespace {

// Runs the real main window's own routines on generated comics and prints how long each takes. A
// whole step is timed first, then its parts on their own, so a slow total can be traced to one of
// them. Time() does the measuring: it hands back the wall times and leaves the processor figure in
// a shared variable that the next call overwrites. The steps build on each other: the chart is
// given the result built just before, and the comics are split into collections last. This
// subclass only makes two inherited methods callable from main().
class TBenchWindow : public TfmMain {
public:
    using TfmMain::CalcStats;
    using TfmMain::CountStatsField;
};

// An unset, unreadable, zero or negative setting falls back to 11, so Time() has at least one run
// to take a median and a maximum from.
int Runs()
{
    const int runs = qEnvironmentVariableIntValue("IK_BENCH_RUNS");
    return runs > 0 ? runs : 11;
}

// The process's processor time, user and system, in milliseconds.
double ProcessorMs()
{
    // RUSAGE_SELF adds up the threads of the process, so a step that works on several threads can
    // show more processor time than wall time.
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // For example 2 s and 500,000 µs give 2000 + 500 = 2500 ms.
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The median processor time of the runs of the last Time().
double gProcessorMedian = 0;

// Returns the median and the slowest wall time, in that order. The step is called again and again
// on the same state, so whatever one run leaves behind is what the next one starts from.
template <class F>
std::pair<double, double> Time(F&& step)
{
    std::vector<double> times;
    std::vector<double> processor;
    for (int run = 0; run < Runs(); ++run) {
        QElapsedTimer timer;
        const double before = ProcessorMs();
        timer.start();
        step();
        // The wall time is read before the processor time, so the getrusage call is not part of
        // it.
        times.push_back(Ms(timer));
        processor.push_back(ProcessorMs() - before);
    }
    // Median() sorts a copy and takes the element at size / 2: index 5 of 11 runs, and with 4 runs
    // index 2, the upper of the two middle ones.
    gProcessorMedian = Median(processor);
    return {Median(times), *std::max_element(times.begin(), times.end())};
}

} // namespace

int main(int argc, char** argv)
{
    // Must be set before the QApplication is built, because Qt picks its platform plugin in that
    // constructor.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto [count, seed] = ReadBenchSize(argc, argv, 100000);
    std::printf("load average: %.2f\n", LoadAverage());
    TGeneratorSession session;
    TFilterManager filters;
    SetFilterManager(&filters);
    TFieldListManager manager;
    SetFieldListManager(&manager);
    {
        // The inner block ends the window's life before the waiting and the clearing of the
        // managers below.
        TBenchWindow form;
        auto* root = dynamic_cast<TComicRoot*>(form.Root());
        if (!root)
            return 1;
        AddGeneratedComics(*root, GenerateComicRecords(count, seed), seed);
        form.resize(1400, 900);
        form.show();
        // Handles the events queued by showing the window here, so the first timed step does not
        // pay for them.
        QApplication::processEvents();
        std::printf("collection of %d comics\n", root->ItemList()->Count());

        const bool lettersOnly = qEnvironmentVariable("IK_BENCH_STEP") == QLatin1String("letters");
        if (!lettersOnly) {
            form.mStatsFieldID = BookFieldID::dfSeries;
            form.chMain->resize(600, 500);
            for (const int type : {1, 0}) {
                const auto [median, worst] = Time([&] {
                    // Counting, chart type and drawing are one step here; the same CalcStats call
                    // is timed alone further down, so the difference is roughly the drawing.
                    form.CalcStats(-5, true, true);
                    form.mChartType = type;
                    form.UpdateStats();
                    // The chart drawn once, as the panel shows it.
                    (void)form.chMain->View()->grab();
                });
                std::printf("statistics of the series (%d values), %s: count and draw %.1f ms (slowest %.1f ms)\n",
                            form.StatsResult().valueCount, type == 1 ? "bars" : "pie", median, worst);
            }
            const auto [countOnly, countWorst] = Time([&] { form.CalcStats(-5, true, true); });
            std::printf("statistics without drawing: %.1f ms (slowest %.1f ms)\n", countOnly, countWorst);
            // Its parts: the collection's walk that counts the values, the
            // bars and slices made of the counts, the chart given them.
            TDataField* series = root->MetaInfo()->FieldList().getField(BookFieldID::dfSeries);
            const auto [walk, walkWorst] = Time([&] { form.CountStatsField(series); });
            std::printf("  the walk counting the series: %.1f ms (slowest %.1f ms)\n", walk, walkWorst);
            // Both live outside the timed step: each run builds into the same result, and the last
            // one is what the chart is given below.
            TStatsCounter counter;
            TStatsResult result;
            const auto [build, buildWorst] = Time([&] {
                counter.Build(*root->LookupListFromField(series), TStatsOrder::ByCount, false, QStringLiteral("Other"), result);
            });
            std::printf("  bars and slices from the counts: %.2f ms (slowest %.2f ms)\n", build, buildWorst);
            // No grab follows, so painting the chart into a pixmap is not in this figure.
            const auto [fill, fillWorst] = Time([&] { form.chMain->SetData(result); });
            std::printf("  the chart given them: %.2f ms (slowest %.2f ms)\n", fill, fillWorst);
        }

        form.SetAlphabetBarVisible(true);
        const auto [letters, lettersWorst] = Time([&] { form.UpdateAlphabetBar(); });
        // The processor median belongs to the latest Time() call, so it has to be printed before
        // the next one starts.
        std::printf("alphabet bar update: %.1f ms (slowest %.1f ms; processor %.1f ms)\n", letters, lettersWorst, gProcessorMedian);
        TDataField* letterSource = root->MetaInfo()->FieldList().getField(root->FirstLetterFieldID());
        // This walk and the next pass the same arguments apart from the field, so their figures
        // can be compared. The count in none is not used afterwards.
        const auto [letterWalk, letterWalkWorst] = Time([&] {
            int none = 0;
            root->RefreshLookupFieldRefCount(letterSource, nullptr, nullptr, TByteSet{0, 1, 2, 3, 4, 5, 6, 7}, false, none);
        });
        std::printf("  its walk counting the letter field's values: %.1f ms (slowest %.1f ms; processor %.1f ms)\n", letterWalk,
                    letterWalkWorst, gProcessorMedian);
        // The walk the bar itself makes: every item's first letter counted.
        TDataField* firstLetters = root->MetaInfo()->FieldList().getField(MetaFieldID::dfDynGenericFirstLetter);
        const auto [firstWalk, firstWalkWorst] = Time([&] {
            int none = 0;
            // Created and destroyed within each run, so its cost is part of the figure.
            const TFirstLetterLookupScope keepLetters(root->DynLetterList());
            root->RefreshLookupFieldRefCount(firstLetters, nullptr, nullptr, TByteSet{0, 1, 2, 3, 4, 5, 6, 7}, false, none);
        });
        std::printf("  its walk counting the first letters: %.1f ms (slowest %.1f ms; processor %.1f ms)\n", firstWalk,
                    firstWalkWorst, gProcessorMedian);

        if (!lettersOnly) {
            // Half the comics in a second collection.
            TCollectionList& collections = root->CollectionList();
            // Makes sure there is an item 0 to take as the first collection.
            if (collections.Count() == 0)
                collections.AddNew();
            TCollectionObject* first = collections.getItem(0);
            TCollectionObject* second = collections.AddNew();
            // Even positions go to the first collection and odd ones to the second: 5 comics split
            // into 3 and 2, and the line printed below then says 2.
            for (int i = 0; i < root->ItemList()->Count(); ++i)
                root->ItemList()->getItem(i)->SetCollection(i % 2 ? second : first);
            form.RefreshCollectionTabs();
            // Flipped after each run so that two runs in a row never ask for the same tab; 11 runs
            // go to the second collection 6 times and to the first 5 times.
            bool toSecond = true;
            const auto [tabs, tabsWorst] = Time([&] {
                form.SwitchCollection(toSecond ? second->Id() : first->Id());
                toSecond = !toSecond;
                // Inside the step on purpose: work the switch leaves in the event queue counts
                // towards its time.
                QApplication::processEvents();
            });
            std::printf("collection tab switch (%d comics each): %.1f ms (slowest %.1f ms)\n",
                        root->ItemList()->Count() / 2, tabs, tabsWorst);
        }
        std::printf("load average after: %.2f\n", LoadAverage());
    }
    // Comes before the managers are unregistered, so they stay reachable until the wait is over.
    TDataSourceFree::WaitForAll();
    // The managers are locals of main(), so the global pointers are cleared before they are
    // destroyed.
    SetFieldListManager(nullptr);
    SetFilterManager(nullptr);
    return 0;
}
