// The main list over a large comic collection, offscreen: the first screen
// after the collection is in memory, scrolling to the end (the slowest step
// is the stall), and the rebuild after a filter change; flat, and with the
// folder tree by series beside the list.
//
// Also: select all of the list, switch to the thumbnails and back, and
// rebuild with everything selected; each step must keep the selection.
//
// Usage: bench_mainlist [comics] [--seed S]   a generated collection (100,000)
//        bench_mainlist --file PATH           a collection file (from ikvgen)
//        --switch-only                        only the select-all and view-switch figures
//        IK_BENCH_STEPS=1 in the environment also times the steps of one rebuild,
//        IK_BENCH_RUNS=N times each filter change N times (5).
#include "BenchTiming.h"
#include "ComicGenerator.h"
#include "comic/ComicFieldIDs.h"
#include "comic/cComicRoot.h"
#include "filters/cFieldListManager.h"
#include "filters/cFilter.h"
#include "filters/cFilterManager.h"
#include "storage/cBookItemMetaInfo.h"
#include "ui/main/cMainTreeModel.h"
#include "ui/main/cMainViews.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QListView>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace {

void UsePreset(TFieldListManager& manager, TRootItem& root, int use, std::initializer_list<int> ids)
{
    TDataFieldRefList* preset = manager.AddNewFieldList(kListTypeMain, use);
    preset->ClearAndFree();
    for (int id : ids) {
        if (auto* columns = dynamic_cast<TColumnFieldRefList*>(preset))
            columns->AddColumn(root.MetaInfo()->FieldList().getField(id), 150);
        else if (auto* sort = dynamic_cast<TSortFieldRefList*>(preset))
            sort->AddSortField(root.MetaInfo()->FieldList().getField(id), 1);
        else if (auto* group = dynamic_cast<TGroupFieldRefList*>(preset))
            group->AddGroupField(root.MetaInfo()->FieldList().getField(id));
    }
    manager.SetActiveFieldList(kListTypeMain, use, preset);
}

struct TFigures {
    double firstScreen = 0;
    double scrollTotal = 0;
    double scrollWorstStep = 0;
    int scrollSteps = 0;
    double rebuildStatus = 0;
    // The first one, right after the scroll to the end (100,000 rows fetched).
    double rebuildAfterScroll = 0;
    double rebuildNarrow = 0;
    int rowsAfterStatus = 0;
    int rowsAfterNarrow = 0;
};

// IK_BENCH_RUNS in the environment: how often each rebuild is timed (5).
int RebuildRuns()
{
    const int runs = qEnvironmentVariableIntValue("IK_BENCH_RUNS");
    return runs > 0 ? runs : 5;
}

// The pause before the user's next change: the event loop runs, and the
// replaced records are freed (on a thread of their own) before it.
void Idle()
{
    QApplication::processEvents();
    TDataSourceFree::WaitForAll();
}

// The rebuild after a filter change, as the window makes it and paints it;
// with IK_BENCH_STEPS its steps' times are printed.
void Rebuild(TMainViews& views)
{
    if (!qEnvironmentVariableIsSet("IK_BENCH_STEPS")) {
        views.RefreshListAndTree();
        views.tlMain->viewport()->repaint();
        return;
    }
    // The steps of RefreshListAndTree, within the same rebuild scope.
    TMainViews::TRebuildScope scope(views);
    QElapsedTimer s;
    s.start();
    views.SaveState();
    std::printf("  save %.1f", Ms(s));
    s.restart();
    views.RefreshCollectionTree();
    std::printf("  tree %.1f", Ms(s));
    s.restart();
    views.RefreshListTree(views.mCollectionRootNode);
    std::printf("  list %.1f", Ms(s));
    s.restart();
    views.RestoreState(nullptr, true, true);
    std::printf("  restore %.1f", Ms(s));
    s.restart();
    views.tlMain->viewport()->repaint();
    std::printf("  paint %.1f\n", Ms(s));
}

TFigures Measure(TMainViews& views, TRootItem& root)
{
    TFigures figures;
    QElapsedTimer timer;
    timer.start();
    views.SetRoot(&root);
    views.RefreshListAndTree();
    views.show();
    views.tlMain->viewport()->repaint();
    QApplication::processEvents();
    figures.firstScreen = Ms(timer);

    // To the end a page at a time, as a held-down scroll bar does.
    QScrollBar* bar = views.tlMain->verticalScrollBar();
    timer.restart();
    for (;;) {
        QElapsedTimer step;
        step.start();
        const int before = bar->value();
        bar->setValue(bar->value() + std::max(bar->pageStep() * 20, 1));
        QApplication::processEvents();
        views.tlMain->viewport()->repaint();
        figures.scrollWorstStep = std::max(figures.scrollWorstStep, Ms(step));
        ++figures.scrollSteps;
        if (bar->value() == before && !views.ListModel()->canFetchMore({}))
            break;
    }
    figures.scrollTotal = Ms(timer);

    // Each pair of filter changes several times over, from the whole list:
    // the medians are reported.
    std::vector<double> status;
    std::vector<double> narrow;
    for (int run = 0; run < RebuildRuns(); ++run) {
        if (run > 0) {
            views.mCollectionStatusFilter = 0xFF;
            views.RefreshListAndTree();
            views.tlMain->viewport()->repaint();
            Idle();
        }
        timer.restart();
        views.mCollectionStatusFilter = static_cast<quint8>(~(1u << csWanted));
        Rebuild(views);
        status.push_back(Ms(timer));
        Idle();
        figures.rowsAfterStatus = views.mCurrentList->Count();

        timer.restart();
        views.mCollectionStatusFilter = static_cast<quint8>(1u << csForSale);
        Rebuild(views);
        narrow.push_back(Ms(timer));
        Idle();
        figures.rowsAfterNarrow = views.mCurrentList->Count();
    }
    figures.rebuildStatus = Median(status);
    figures.rebuildAfterScroll = status.front();
    figures.rebuildNarrow = Median(narrow);
    views.mCollectionStatusFilter = 0xFF;
    return figures;
}

// A step's wall time and the time the graphical thread ran (the other
// programs on the machine do not count in it).
struct TStepTime {
    double wall = 0;
    double cpu = 0;
};

TStepTime MedianStep(const std::vector<TStepTime>& steps)
{
    std::vector<double> wall;
    std::vector<double> cpu;
    for (const TStepTime& step : steps) {
        wall.push_back(step.wall);
        cpu.push_back(step.cpu);
    }
    return {Median(wall), Median(cpu)};
}

struct TSwitchFigures {
    // A rebuild with one item selected, to compare the rebuild with all.
    TStepTime rebuildOne;
    TStepTime selectAll;
    TStepTime toThumbnails;
    TStepTime toList;
    TStepTime rebuild;
    int selected = 0;
    // The first step that lost the selection or the current item.
    QString lost;
};

// The selection in the view in front, and whether it is every item of the
// current list with the same current item.
QString KeepsAll(TMainViews& views, TDataItem* current)
{
    TDataRefList selected(nullptr, nullptr);
    views.GetSelectedItems(selected, true, false);
    const QModelIndex at = views.mCurrentView == TMainViews::vList ? views.tlMain->currentIndex()
                                                                    : views.tnView->currentIndex();
    TDataItem* now = nullptr;
    if (views.mCurrentView == TMainViews::vList) {
        if (auto* handle = views.ListModel()->HandleOf(at))
            now = dynamic_cast<TDataItem*>(handle->Item());
    } else if (at.isValid()) {
        now = views.mCurrentList->getItem(at.row());
    }
    if (selected.Count() != views.mCurrentList->Count())
        return QStringLiteral("%1 of %2 selected").arg(selected.Count()).arg(views.mCurrentList->Count());
    return now == current ? QString() : QStringLiteral("another current item");
}

// A rebuild with one item in the middle selected; then select all of the
// list (every row fetched first, as after a scroll to the end), the switch
// to the thumbnails, back to the list and a rebuild, each timed with its
// repaint, several rounds (medians).
TSwitchFigures MeasureSwitch(TMainViews& views, TRootItem& root)
{
    TSwitchFigures figures;
    views.SetRoot(&root);
    views.RefreshListAndTree();
    views.show();
    Idle();
    TMainTreeModel* list = views.ListModel();
    const auto step = [&](const std::function<void()>& run) {
        QElapsedTimer timer;
        timer.start();
        const double cpu = ThreadCpuMs();
        run();
        QApplication::processEvents();
        views.pnViews->currentWidget()->repaint();
        const TStepTime time{Ms(timer), ThreadCpuMs() - cpu};
        Idle();
        return time;
    };
    // One item in the middle selected.
    views.tlMain->setCurrentIndex(list->IndexOf(list->EnsureRow(list->RootHandle(), list->RootHandle()->getCount() / 2)));
    std::vector<TStepTime> rebuildOne;
    for (int run = 0; run < RebuildRuns(); ++run)
        rebuildOne.push_back(step([&] { Rebuild(views); }));
    figures.rebuildOne = MedianStep(rebuildOne);

    TcxProviderRecordHandle* top = list->RootHandle();
    const int rows = top->getCount();
    list->EnsureRow(top, rows - 1);
    // The current row in the middle: the switches must keep it.
    views.tlMain->setCurrentIndex(list->IndexOf(top->Items(rows / 2)));
    auto* current = dynamic_cast<TDataItem*>(top->Items(rows / 2)->Item());
    const auto checked = [&](const char* name, const std::function<void()>& run) {
        const TStepTime time = step(run);
        if (const QString lost = KeepsAll(views, current); figures.lost.isEmpty() && !lost.isEmpty())
            figures.lost = QStringLiteral("%1: %2").arg(QString::fromLatin1(name), lost);
        return time;
    };
    figures.selectAll = checked("select all", [&] { views.tlMain->selectAll(); });
    figures.selected = views.GetSelectedCount();
    std::vector<TStepTime> toThumbnails;
    std::vector<TStepTime> toList;
    std::vector<TStepTime> rebuild;
    for (int run = 0; run < RebuildRuns(); ++run) {
        toThumbnails.push_back(checked("to thumbnails", [&] { views.tcMain->setCurrentIndex(TMainViews::vThumbnails); }));
        toList.push_back(checked("to the list", [&] { views.tcMain->setCurrentIndex(TMainViews::vList); }));
        rebuild.push_back(checked("rebuild", [&] { Rebuild(views); }));
    }
    figures.toThumbnails = MedianStep(toThumbnails);
    figures.toList = MedianStep(toList);
    figures.rebuild = MedianStep(rebuild);
    return figures;
}

void PrintSwitch(const char* name, const TSwitchFigures& f)
{
    std::printf("%s; wall / thread time, medians\n  rebuild with one item selected %.1f / %.1f ms\n"
                "everything selected (%d rows):\n"
                "  select all %.1f / %.1f ms\n  switch to thumbnails %.1f / %.1f ms\n"
                "  switch back to the list %.1f / %.1f ms\n  rebuild %.1f / %.1f ms\n"
                "  selection and current item kept: %s\n",
                name, f.rebuildOne.wall, f.rebuildOne.cpu, f.selected, f.selectAll.wall, f.selectAll.cpu, f.toThumbnails.wall, f.toThumbnails.cpu,
                f.toList.wall, f.toList.cpu, f.rebuild.wall, f.rebuild.cpu,
                f.lost.isEmpty() ? "yes" : qPrintable(QStringLiteral("NO (%1)").arg(f.lost)));
}

double LoadAverage(int which)
{
    double loads[3] = {0, 0, 0};
    return ::getloadavg(loads, 3) == 3 ? loads[which] : -1;
}

void Print(const char* name, const TFigures& f)
{
    std::printf("%s\n  first screen %.1f ms\n  scroll to the end %.1f ms in %d steps, slowest step %.1f ms\n"
                "  rebuild after a status filter change %.1f ms (%d items), to one status %.1f ms (%d items), medians;\n"
                "  the first status filter change after the scroll %.1f ms\n",
                name, f.firstScreen, f.scrollTotal, f.scrollSteps, f.scrollWorstStep, f.rebuildStatus,
                f.rowsAfterStatus, f.rebuildNarrow, f.rowsAfterNarrow, f.rebuildAfterScroll);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int count = 100000;
    std::uint32_t seed = 1;
    QString file;
    bool switchOnly = false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QStringLiteral("--file") && i + 1 < argc)
            file = QString::fromLocal8Bit(argv[++i]);
        else if (arg == QStringLiteral("--seed") && i + 1 < argc)
            seed = QString::fromLocal8Bit(argv[++i]).toUInt();
        else if (arg == QStringLiteral("--switch-only"))
            switchOnly = true;
        else
            count = arg.toInt();
    }
    std::printf("load average: %.2f %.2f %.2f\n", LoadAverage(0), LoadAverage(1), LoadAverage(2));
    TGeneratorSession session;
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<TComicRoot> root;
    if (!file.isEmpty()) {
        root = NewComicRoot();
        QString error;
        if (!ReadCollectionFile(*root, file, error)) {
            std::fprintf(stderr, "cannot read %s: %s\n", qPrintable(file), qPrintable(error));
            return 1;
        }
    } else {
        root = GenerateComicCollection(count, seed);
    }
    std::printf("collection of %d comics in memory after %.0f ms\n", root->ItemList()->Count(), Ms(timer));

    QTemporaryDir dir;
    TFieldListManager manager;
    manager.Initialize({kListTypeMain, kListTypeSection});
    manager.LoadFromFolder(dir.path() + QLatin1Char('/'));
    UsePreset(manager, *root, ftColumns,
              {BookFieldID::dfSeries, ComicFieldID::dfIssue, ComicFieldID::dfComicTitle, BookFieldID::dfPublisher,
               BookFieldID::dfFormat});
    UsePreset(manager, *root, ftSort, {BookFieldID::dfSeries, ComicFieldID::dfIssue});
    UsePreset(manager, *root, ftGroup, {BookFieldID::dfSeries});
    TFilterManager filters;

    for (const bool tree : {false, true}) {
        TMainViews views;
        views.SetManagers(&manager, &filters);
        views.resize(1400, 900);
        views.mGroupFieldPreset = tree ? 0 : -1;
        views.mTreeShowing = tree;
        PrintSwitch(tree ? "folder tree of series beside the list" : "list without folders",
                    MeasureSwitch(views, *root));
    }
    if (switchOnly) {
        TDataSourceFree::WaitForAll();
        return 0;
    }
    {
        TMainViews views;
        views.SetManagers(&manager, &filters);
        views.resize(1400, 900);
        views.mGroupFieldPreset = -1;
        const TFigures flat = Measure(views, *root);
        Print("list without folders", flat);
    }
    {
        TMainViews views;
        views.SetManagers(&manager, &filters);
        views.resize(1400, 900);
        views.mGroupFieldPreset = 0;
        views.mTreeShowing = true;
        const TFigures tree = Measure(views, *root);
        Print("folder tree of series beside the list", tree);
    }
    TDataSourceFree::WaitForAll();
    root.reset();
    return 0;
}
