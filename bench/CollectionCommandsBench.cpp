// The main window's collection commands over a large collection, offscreen:
// moving every comic of the list to another status, re-assigning the index
// fields, and a filter-panel change (the rebuild after the pause). The save
// that follows each command is left out (the window has no file).
//
// Usage: bench_collection_commands [comics] [--seed S]   (100,000)
#include "BenchTiming.h"
#include "ComicGenerator.h"
#include "comic/cComicRoot.h"
#include "filters/cFieldListManager.h"
#include "filters/cFilterManager.h"
#include "ui/common/cKVXRoundedButton.h"
#include "ui/common/cSlidePanel.h"
#include "ui/main/cMainTreeModel.h"
#include "ui/main/cMainViews.h"
#include "ui/main/fMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTreeView>
#include <cstdio>
#include <cstdlib>

namespace {

class TBenchWindow : public TfmMain {
public:
    using TfmMain::ApplyFilterPanel;
    using TfmMain::DoRefresh;
    int saves = 0;
    bool SaveDatabase() override
    {
        ++saves;
        return true;
    }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The progress window lets the details page be built; its engine refuses
    // to start sandboxed as root.
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox", 0);
    QApplication app(argc, argv);
    const auto [count, seed] = ReadBenchSize(argc, argv, 100000);
    std::printf("load average: %.2f\n", LoadAverage());
    TGeneratorSession session;
    TFilterManager filters;
    SetFilterManager(&filters);
    TFieldListManager manager;
    SetFieldListManager(&manager);
    {
        TBenchWindow form;
        auto* root = dynamic_cast<TComicRoot*>(form.Root());
        if (!root)
            return 1;
        AddGeneratedComics(*root, GenerateComicRecords(count, seed), seed);
        form.resize(1400, 900);
        form.show();
        QApplication::processEvents();
        form.ShowFolderPreset(-1);
        std::printf("collection of %d comics\n", root->ItemList()->Count());

        TMainViews& views = *form.Views();
        // Every row fetched, as after a scroll to the end; then select all.
        TMainTreeModel* list = views.ListModel();
        if (TcxProviderRecordHandle* top = list->RootHandle(); top && top->getCount() > 0)
            list->EnsureRow(top, top->getCount() - 1);
        views.tlMain->selectAll();
        QApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        form.cmdToWishClick();
        std::printf("status move of %d selected comics: %.1f ms (saves %d)\n", views.GetSelectedCount(), Ms(timer),
                    form.saves);

        timer.restart();
        root->AssignIndices();
        std::printf("  of which numbering the items alone: %.1f ms\n", Ms(timer));
        timer.restart();
        form.DoRefresh();
        std::printf("  and a refresh of the views alone: %.1f ms\n", Ms(timer));
        timer.restart();
        form.ReassignIndices();
        std::printf("re-assign the index fields: %.1f ms\n", Ms(timer));

        form.pnFilterSlide->Collapse();
        QApplication::processEvents();
        form.btCollectionStatCollection->setChecked(true);
        timer.restart();
        form.ApplyFilterPanel();
        std::printf("filter-panel change rebuilt in %.1f ms (%d comics listed)\n", Ms(timer),
                    form.Views()->mCurrentList ? form.Views()->mCurrentList->Count() : -1);
        std::printf("load average after: %.2f\n", LoadAverage());
    }
    TDataSourceFree::WaitForAll();
    SetFieldListManager(nullptr);
    SetFilterManager(nullptr);
    return 0;
}
