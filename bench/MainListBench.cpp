// The main list over a large collection, offscreen: the first screen after
// the collection is in memory, scrolling to the end (the slowest step is the
// stall), and the rebuild after a filter change.
//
// Usage: bench_mainlist [items]            a generated collection of book items
//        bench_mainlist --file PATH        a collection file (when a reader
//                                          for its product is linked in: see
//                                          LoadCollection)
//        IK_BENCH_STEPS=1 in the environment also times the steps of one rebuild.
#include "filters/cFieldListManager.h"
#include "filters/cFilter.h"
#include "filters/cFilterManager.h"
#include "storage/BookFixtures.h"
#include "storage/cRootItemFile.h"
#include "ui/main/cMainTreeModel.h"
#include "ui/main/cMainViews.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTreeView>
#include <cstdio>
#include <memory>

using namespace ik::test;

namespace {

double Ms(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Items with a title, one of 300 publishers and one of 6 formats, in random order.
void GenerateCollection(TTestBookRoot& root, int count)
{
    QRandomGenerator random(42);
    std::vector<TURLLookupItem*> publishers;
    for (int i = 0; i < 300; ++i)
        publishers.push_back(root.PublisherList()->GetLookupItemByName(QStringLiteral("Publisher %1").arg(i)));
    std::vector<TSortLookupItem*> formats;
    for (const char* name : {"Comic", "TPB", "Hardcover", "Omnibus", "Magazine", "Graphic Novel"})
        formats.push_back(static_cast<TSortLookupItem*>(root.FormatList()->GetLookupItemByName(name)));
    TDataField* title = root.Field(BookFieldID::dfTitle);
    const TCollectionStatus statuses[] = {csInCollection, csInCollection, csInCollection, csWanted, csForSale};
    root.ItemList()->SetCapacity(count);
    for (int i = 0; i < count; ++i) {
        TTestBookItem* item = root.AddItem();
        item->Id();
        item->setValueFromStringForField(
            title, QStringLiteral("Title %1").arg(random.bounded(count * 10), 7, 10, QLatin1Char('0')));
        item->SetPublisher(publishers[random.bounded(static_cast<int>(publishers.size()))]);
        item->SetFormat(formats[random.bounded(static_cast<int>(formats.size()))]);
        item->SetCollectionStatus(statuses[random.bounded(5)]);
        item->GenerateSearchString();
    }
}

// A collection file into the root; false when it cannot be read. The book
// test root reads only files of its own kind: switch the root class here to
// the comic root when a generated comic collection is to be measured.
bool LoadCollection(TTestBookRoot& root, const QString& path)
{
    int oldVersion = 0;
    int oldAppVersion = 0;
    bool generateThumbs = false;
    return LoadFromFile(root, path, false, oldVersion, oldAppVersion, generateThumbs);
}

void UsePreset(TFieldListManager& manager, TTestBookRoot& root, int use, std::initializer_list<int> ids)
{
    TDataFieldRefList* preset = manager.AddNewFieldList(kListTypeMain, use);
    preset->ClearAndFree();
    for (int id : ids) {
        if (auto* columns = dynamic_cast<TColumnFieldRefList*>(preset))
            columns->AddColumn(root.Field(id), 150);
        else if (auto* sort = dynamic_cast<TSortFieldRefList*>(preset))
            sort->AddSortField(root.Field(id), 1);
        else if (auto* group = dynamic_cast<TGroupFieldRefList*>(preset))
            group->AddGroupField(root.Field(id));
    }
    manager.SetActiveFieldList(kListTypeMain, use, preset);
}

struct TFigures {
    double firstScreen = 0;
    double scrollTotal = 0;
    double scrollWorstStep = 0;
    int scrollSteps = 0;
    double rebuildStatus = 0;
    double rebuildNarrow = 0;
    int rowsAfterStatus = 0;
    int rowsAfterNarrow = 0;
};

TFigures Measure(TMainViews& views, TTestBookRoot& root)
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

    // Filter changes: one status hidden, then one status shown alone.
    if (qEnvironmentVariableIsSet("IK_BENCH_STEPS")) {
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
        std::printf("  restore %.1f\n", Ms(s));
    }
    timer.restart();
    views.mCollectionStatusFilter = static_cast<quint8>(~(1u << csWanted));
    views.RefreshListAndTree();
    views.tlMain->viewport()->repaint();
    figures.rebuildStatus = Ms(timer);
    figures.rowsAfterStatus = views.mCurrentList->Count();

    timer.restart();
    views.mCollectionStatusFilter = static_cast<quint8>(1u << csForSale);
    views.RefreshListAndTree();
    views.tlMain->viewport()->repaint();
    figures.rebuildNarrow = Ms(timer);
    figures.rowsAfterNarrow = views.mCurrentList->Count();
    views.mCollectionStatusFilter = 0xFF;
    return figures;
}

void Print(const char* name, const TFigures& f)
{
    std::printf("%s\n  first screen %.1f ms\n  scroll to the end %.1f ms in %d steps, slowest step %.1f ms\n"
                "  rebuild after a status filter change %.1f ms (%d items), to one status %.1f ms (%d items)\n",
                name, f.firstScreen, f.scrollTotal, f.scrollSteps, f.scrollWorstStep, f.rebuildStatus,
                f.rowsAfterStatus, f.rebuildNarrow, f.rowsAfterNarrow);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int count = 100000;
    QString file;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QStringLiteral("--file") && i + 1 < argc)
            file = QString::fromLocal8Bit(argv[++i]);
        else
            count = arg.toInt();
    }
    TBookTexts texts;
    TTestBookRoot root;
    SetCurrentRoot(&root);
    QElapsedTimer timer;
    timer.start();
    if (!file.isEmpty()) {
        if (!LoadCollection(root, file)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(file));
            return 1;
        }
    } else {
        GenerateCollection(root, count);
    }
    std::printf("collection of %d items in memory after %.0f ms\n", root.ItemList()->Count(), Ms(timer));

    QTemporaryDir dir;
    TFieldListManager manager;
    manager.Initialize({kListTypeMain, kListTypeSection});
    manager.LoadFromFolder(dir.path() + QLatin1Char('/'));
    UsePreset(manager, root, ftColumns, {BookFieldID::dfTitle, BookFieldID::dfPublisher, BookFieldID::dfFormat});
    UsePreset(manager, root, ftSort, {BookFieldID::dfTitle});
    UsePreset(manager, root, ftGroup, {BookFieldID::dfPublisher});
    TFilterManager filters;

    {
        TMainViews views;
        views.SetManagers(&manager, &filters);
        views.resize(1400, 900);
        views.mGroupFieldPreset = -1;
        const TFigures flat = Measure(views, root);
        Print("list without folders", flat);
    }
    {
        TMainViews views;
        views.SetManagers(&manager, &filters);
        views.resize(1400, 900);
        views.mGroupFieldPreset = 0;
        views.mTreeShowing = true;
        const TFigures tree = Measure(views, root);
        Print("folder tree of publishers beside the list", tree);
    }
    TDataSourceFree::WaitForAll();
    SetCurrentRoot(nullptr);
    return 0;
}
