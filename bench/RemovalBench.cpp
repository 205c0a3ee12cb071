// Removing many at once over a large collection, offscreen: 10,000 of
// 100,000 comics through the main window's remove command, then 1,000
// unused values of a pick list through the list manager (the question
// answered Yes), then 20 values in use. A plain program that prints its
// figures.
//
// Usage: bench_removal [comics] [values]   (100,000 comics, 1,000 values)
#include "BenchTiming.h"
#include "ComicGenerator.h"

#include "comic/cComicRoot.h"
#include "filters/cFieldListManager.h"
#include "filters/cFilterManager.h"
#include "model/cLookupLists.h"
#include "model/cLookupRefLists.h"
#include "model/cMetaInfo.h"
#include "services/MessageDialogs.h"
#include "ui/common/fProcess.h"
#include "ui/edit/fLookupListBase.h"
#include "ui/main/fMain.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>

namespace {

class TBenchWindow : public TfmMain {
public:
    using TfmMain::RemoveItems;
    bool SaveDatabase() override { return true; }
    bool ConfirmItemRemoval(const QString&) override { return true; }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox", 0);
    QApplication app(argc, argv);
    const int comics = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int values = argc > 2 ? std::atoi(argv[2]) : 1000;
    std::printf("load average: %.2f\n", LoadAverage());
    TGeneratorSession session;
    TFilterManager filters;
    SetFilterManager(&filters);
    TFieldListManager manager;
    SetFieldListManager(&manager);
    InstallProcessWindow();
    SetYesNoHandler([](const QString&) { return mrYes; });
    SetInfoMessageHandler([](const QString&) {});
    {
        TBenchWindow form;
        auto* root = dynamic_cast<TComicRoot*>(form.Root());
        if (!root)
            return 1;
        AddGeneratedComics(*root, GenerateComicRecords(comics, 20260101), 20260101);
        form.resize(1400, 900);
        form.show();
        QApplication::processEvents();
        std::printf("collection of %d comics\n", root->ItemList()->Count());

        // Every tenth comic: spread over the list, as a filtered selection is.
        TDataRefList doomed(nullptr, nullptr);
        for (int i = 0; i < root->ItemList()->Count(); i += 10)
            doomed.Add(root->ItemList()->getItem(i));
        QElapsedTimer timer;
        timer.start();
        form.RemoveItems(doomed);
        std::printf("remove %d comics: %.1f ms (%d left)\n", doomed.Count(), Ms(timer), root->ItemList()->Count());

        // Values of the creators list, each in use by no comic or by some.
        TLookupList* creators = root->CreditList();
        for (int i = 0; i < values; ++i)
            creators->GetLookupItemByName(QStringLiteral("Bench Person %1").arg(i));
        TLookupListInfo* info = root->MetaInfo()->LookupListInfoList().getListInfoFromList(creators);
        TfmLookupListBase list(nullptr);
        list.SetListInfo(info);
        list.show();
        QApplication::processEvents();
        std::vector<int> rows;
        for (int row = 0; row < list.FilteredCount(); ++row)
            if (list.FilteredItem(row)->DisplayName().startsWith(QLatin1String("Bench Person ")))
                rows.push_back(row);
        list.SelectRows(rows);
        const int before = creators->Count();
        timer.restart();
        list.acRemove->trigger();
        QApplication::processEvents();
        std::printf("remove %zu pick-list values: %.1f ms (%d of %d left)\n", rows.size(), Ms(timer),
                    creators->Count(), before);

        // Values in use: each still takes a walk over the comics of its own.
        rows.clear();
        for (int row = 0; row < list.FilteredCount() && rows.size() < 20; ++row)
            if (list.FilteredItem(row)->RefCount() > 0)
                rows.push_back(row);
        list.SelectRows(rows);
        timer.restart();
        list.acRemove->trigger();
        QApplication::processEvents();
        std::printf("remove %zu pick-list values in use: %.1f ms\n", rows.size(), Ms(timer));
        list.hide();
        form.SetUnattendedClose(true);
        form.close();
    }
    SetFieldListManager(nullptr);
    SetFilterManager(nullptr);
    return 0;
}
