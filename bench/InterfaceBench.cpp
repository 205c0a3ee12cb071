// The comic main window's interface update over a large collection,
// offscreen: after Select All of the list, the update of the commands and
// the status texts (total, filter and selection panes), as the window runs
// them after a selection change; flat, with the folder tree of series, and
// in the thumbnails.
//
// Usage: bench_interface [comics] [--seed S]   a generated collection (100,000)
//        IK_BENCH_RUNS=N times each update N times (21).
#include "BenchTiming.h"
#include "ComicGenerator.h"
#include "comic/ComicFieldIDs.h"
#include "comic/cComicRoot.h"
#include "filters/cFieldListManager.h"
#include "filters/cFilterManager.h"
#include "model/cFieldRefs.h"
#include "storage/cBookItemMetaInfo.h"
#include "ui/main/cInterfaceState.h"
#include "ui/main/cMainTreeModel.h"
#include "ui/main/cMainViews.h"
#include "ui/main/fMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

// Makes the two update methods callable from outside the window class, so that Measure can time
// them directly on a real window instead of waiting for a selection event to trigger them.
class TBenchWindow : public TfmMain {
public:
    using TfmMain::UpdateInterface;
    using TfmMain::UpdateStatusBar;
};

// An unset, non-numeric, zero or negative value falls back to 21. The result is therefore at least
// 1, which Measure relies on when it takes the maximum of its times.
int Runs()
{
    const int runs = qEnvironmentVariableIntValue("IK_BENCH_RUNS");
    return runs > 0 ? runs : 21;
}

// Adds a field list for the given use, empties it, fills it with the ids in their order and makes
// it the active one. For ftSort with series and issue, the series is added as the first sort field
// and the issue as the second.
void UsePreset(TFieldListManager& manager, TRootItem& root, int use, std::initializer_list<int> ids)
{
    TDataFieldRefList* preset = manager.AddNewFieldList(kListTypeMain, use);
    preset->ClearAndFree();
    for (int id : ids) {
        // The class of the new list, not the value of use, decides how a field is added; columns
        // also take a width, and sort fields a direction argument.
        if (auto* columns = dynamic_cast<TColumnFieldRefList*>(preset))
            columns->AddColumn(root.MetaInfo()->FieldList().getField(id), 150);
        else if (auto* sort = dynamic_cast<TSortFieldRefList*>(preset))
            sort->AddSortField(root.MetaInfo()->FieldList().getField(id), 1);
        else if (auto* group = dynamic_cast<TGroupFieldRefList*>(preset))
            group->AddGroupField(root.MetaInfo()->FieldList().getField(id));
    }
    manager.SetActiveFieldList(kListTypeMain, use, preset);
}

// Times are in milliseconds. All are medians except worstBoth, the slowest run. The median of both
// is taken over the sums of each run: interface times 1, 2, 9 with status times 9, 2, 1 give sums
// 10, 4, 10 and a median of 10, not 2 + 2.
struct TFigures {
    int selected = 0;
    double interface = 0;
    double status = 0;
    double both = 0;
    double worstBoth = 0;
    // The update's steps: the snapshot, the rules, putting them on the commands.
    double snapshot = 0;
    double rules = 0;
    double apply = 0;
};

TFigures Measure(TBenchWindow& form, bool tree, int view)
{
    TMainViews& views = *form.Views();
    // Each case starts from the list, whatever view the previous call left in front, because the
    // selection is made there.
    views.tcMain->setCurrentIndex(TMainViews::vList);
    // Grouping and tree visibility are set before the refresh, which builds the list and tree from
    // them; -1 stands for no group preset.
    views.mGroupFieldPreset = tree ? 0 : -1;
    views.mTreeShowing = tree;
    views.RefreshListAndTree();
    QApplication::processEvents();
    // Every row of the list fetched, as after a scroll to the end; then select all.
    TMainTreeModel* list = views.ListModel();
    // Asking for the last row makes the model load up to it. Select all covers just the rows the
    // model already has, so without this the selection would fall short. An empty list is skipped,
    // as its last index would be -1.
    if (TcxProviderRecordHandle* top = list->RootHandle(); top && top->getCount() > 0)
        list->EnsureRow(top, top->getCount() - 1);
    views.tlMain->selectAll();
    QApplication::processEvents();
    // The other views take the selection over from the list.
    if (view != TMainViews::vList) {
        views.tcMain->setCurrentIndex(view);
        QApplication::processEvents();
    }

    TFigures figures;
    // Counted after the switch, so the figure is the selection of the view being timed.
    figures.selected = views.GetSelectedCount();
    std::vector<double> interface;
    std::vector<double> status;
    std::vector<double> both;
    // Both updates run back to back in each run, so their sum belongs to one and the same pass.
    for (int run = 0; run < Runs(); ++run) {
        QElapsedTimer timer;
        timer.start();
        form.UpdateInterface();
        interface.push_back(Ms(timer));
        timer.restart();
        form.UpdateStatusBar();
        status.push_back(Ms(timer));
        both.push_back(interface.back() + status.back());
    }
    std::vector<double> snapshot;
    std::vector<double> rules;
    std::vector<double> apply;
    // The steps are timed in a loop of their own, each handing its result to the next: snapshot,
    // then commands, then the window. Being separate runs, their medians need not add up to the
    // UpdateInterface figure.
    for (int run = 0; run < Runs(); ++run) {
        QElapsedTimer timer;
        timer.start();
        TInterfaceSnapshot state;
        form.FillInterfaceSnapshot(state);
        snapshot.push_back(Ms(timer));
        timer.restart();
        const TInterfaceCommands commands = CalcInterface(state);
        rules.push_back(Ms(timer));
        timer.restart();
        form.ApplyCommandStates(commands);
        apply.push_back(Ms(timer));
    }
    figures.snapshot = Median(snapshot);
    figures.rules = Median(rules);
    figures.apply = Median(apply);
    figures.interface = Median(interface);
    figures.status = Median(status);
    figures.both = Median(both);
    figures.worstBoth = *std::max_element(both.begin(), both.end());
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto [count, seed] = ReadBenchSize(argc, argv, 100000);
    std::printf("load average: %.2f\n", LoadAverage());
    TGeneratorSession session;
    TFilterManager filters;
    // Both managers are registered before the window exists and unregistered after it is gone, so
    // it never outlives them.
    SetFilterManager(&filters);
    TFieldListManager manager;
    SetFieldListManager(&manager);
    {
        TBenchWindow form;
        auto* root = dynamic_cast<TComicRoot*>(form.Root());
        if (!root)
            return 1;
        AddGeneratedComics(*root, GenerateComicRecords(count, seed), seed);
        UsePreset(manager, *root, ftColumns,
                  {BookFieldID::dfSeries, ComicFieldID::dfIssue, ComicFieldID::dfComicTitle, BookFieldID::dfPublisher});
        UsePreset(manager, *root, ftSort, {BookFieldID::dfSeries, ComicFieldID::dfIssue});
        UsePreset(manager, *root, ftGroup, {BookFieldID::dfSeries});
        form.resize(1400, 900);
        form.show();
        QApplication::processEvents();
        std::printf("collection of %d comics\n", root->ItemList()->Count());
        // The cases share one window and one collection, and run in this order.
        const struct {
            const char* name;
            bool tree;
            int view;
        } cases[] = {{"list without folders", false, TMainViews::vList},
                     {"folder tree of series beside the list", true, TMainViews::vList},
                     {"thumbnails without folders", false, TMainViews::vThumbnails}};
        for (const auto& c : cases) {
            const TFigures f = Measure(form, c.tree, c.view);
            std::printf("%s, %d selected; medians of %d runs:\n  UpdateInterface %.2f ms\n  UpdateStatusBar %.2f ms\n"
                        "  both %.2f ms (slowest %.2f ms)\n"
                        "  steps: snapshot %.2f ms, rules %.2f ms, applied %.2f ms\n",
                        c.name, f.selected, Runs(),
                        f.interface, f.status, f.both, f.worstBoth, f.snapshot, f.rules, f.apply);
        }
        std::printf("load average after: %.2f\n", LoadAverage());
    }
    // Replaced records are freed on a thread of their own; the wait comes after the window's block
    // has closed, so what its destruction hands over is covered too.
    TDataSourceFree::WaitForAll();
    SetFieldListManager(nullptr);
    SetFilterManager(nullptr);
    return 0;
}
