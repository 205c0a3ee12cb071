// Dropping 10,000 selected comics on a series folder of the comic main
// window over 100,000 generated comics, offscreen: the values alone, the
// window's drop before the save (values, rebuild of folder tree and list),
// and the save.
//
// Usage: bench_folder_drop [comics] [--seed S]   a generated collection (100,000)
//        IK_BENCH_RUNS=N repeats each measure N times (5).
#include "BenchTiming.h"
#include "ComicGenerator.h"
#include "comic/cComicRoot.h"
#include "filters/cFieldListManager.h"
#include "filters/cFilterManager.h"
#include "model/cFieldRefs.h"
#include "model/cLookupItems.h"
#include "storage/cBookItemMetaInfo.h"
#include "storage/cBookLookups.h"
#include "ui/main/cFolderDrop.h"
#include "ui/main/cMainViews.h"
#include "ui/main/fMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The drop's save is timed apart: the figure asked for is the drop before it.
class TBenchWindow : public TfmMain {
public:
    // While this is true, SaveDatabase() reports success without writing, so a save reached from
    // inside the drop adds nothing to the drop's figure.
    bool skipSave = true;
    // Set by a real save only; a skipped one leaves the earlier figure standing, so read it
    // straight after a save with skipSave off.
    double saveMs = 0;
    bool SaveDatabase() override
    {
        if (skipSave)
            return true;
        QElapsedTimer timer;
        timer.start();
        const bool saved = TfmMain::SaveDatabase();
        saveMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        return saved;
    }
};

int Runs()
{
    // An unset or non-numeric variable reads as 0, and 0 or a negative number falls back to 5, so
    // the medians have at least one value.
    const int runs = qEnvironmentVariableIntValue("IK_BENCH_RUNS");
    return runs > 0 ? runs : 5;
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before the QApplication, which picks its platform plugin as it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto [count, seed] = ReadBenchSize(argc, argv, 100000);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::printf("load average: %.2f\n", LoadAverage());
    QTemporaryDir dir;
    TGeneratorSession session;
    TFilterManager filters;
    // The global pointers refer to objects on this stack, so they are cleared at the end, once the
    // window that may use them is gone.
    SetFilterManager(&filters);
    TFieldListManager manager;
    SetFieldListManager(&manager);
    {
        // The inner scope destroys the window before the wait and the clearing of the managers
        // below.
        TBenchWindow form;
        auto* root = dynamic_cast<TComicRoot*>(form.Root());
        if (!root)
            return 1;
        AddGeneratedComics(*root, GenerateComicRecords(count, seed), seed);
        // A path in the temporary directory keeps the timed saves away from real collections.
        root->SetFileName(dir.filePath(QStringLiteral("bench.ikv")));
        // Folders of series, in the tree beside the list.
        auto* folders = dynamic_cast<TGroupFieldRefList*>(manager.AddNewFieldList(kListTypeMain, ftGroup));
        // Emptied first, so that series is the one field the folders are grouped by.
        folders->ClearAndFree();
        folders->AddGroupField(root->MetaInfo()->FieldList().getField(BookFieldID::dfSeries));
        manager.SetActiveFieldList(kListTypeMain, ftGroup, folders);
        form.resize(1400, 900);
        form.show();
        // Lets the window finish showing before anything is timed.
        QApplication::processEvents();
        form.mGroupFieldPreset = 0;
        form.Views()->mGroupFieldPreset = 0;
        form.Views()->RefreshListAndTree();
        TDataField* series = root->MetaInfo()->FieldList().getField(BookFieldID::dfSeries);
        std::vector<TDataItem*> dropped;
        // A smaller collection is dropped whole: 500 comics give 500 dropped.
        for (int i = 0; i < std::min(10000, root->ItemList()->Count()); ++i)
            dropped.push_back(root->ItemList()->getItem(i));
        std::printf("collection of %d comics, %zu dropped\n", root->ItemList()->Count(), dropped.size());

        std::vector<double> values;
        std::vector<double> whole;
        std::vector<double> saves;
        for (int run = 0; run < Runs(); ++run) {
            // Fresh names for each run, looked up before the timer starts. With one fixed name,
            // the second run would find the comics already holding the target value and have
            // nothing to change.
            TLookupItem* target = root->SeriesList()->GetLookupItemByName(QStringLiteral("Dropped %1").arg(run));
            TLookupItem* other = root->SeriesList()->GetLookupItemByName(QStringLiteral("Again %1").arg(run));
            QElapsedTimer timer;
            timer.start();
            const int changed = ApplyFolderValuesTo(dropped, {series}, {form.Views()->mLookupItemNone.get()},
                                                    {target}, false);
            values.push_back(Ms(timer));
            if (changed != int(dropped.size()))
                std::printf("  only %d of the comics changed\n", changed);
            timer.restart();
            // The step above has just put the comics into target, so this drop moves them on from
            // target to other and again changes every value.
            form.ApplyFolderValues(dropped, {target}, {other});
            // Inside the timing, so that work the drop leaves in the event queue is counted too.
            QApplication::processEvents();
            whole.push_back(Ms(timer));
            // The save of the collection after a drop, on its own.
            form.skipSave = false;
            // Comes after the drop, so there are new values to save; skipSave is off for this one
            // call and back on before the next run's drop.
            form.SaveDatabase();
            form.skipSave = true;
            saves.push_back(form.saveMs);
        }
        std::printf("medians of %d runs:\n  values of %zu comics %.1f ms\n"
                    "  the window's drop before the save (values, rebuild of tree and list) %.1f ms\n"
                    "  the save after it %.1f ms\n",
                    Runs(), dropped.size(), Median(values), Median(whole), Median(saves));
        std::printf("load average after: %.2f\n", LoadAverage());
    }
    TDataSourceFree::WaitForAll();
    SetFieldListManager(nullptr);
    SetFilterManager(nullptr);
    return 0;
}
