// The comic window's quick search and its story view over a large comic
// collection, offscreen: a quick search over all fields with the rebuild of
// the folder tree and the list that follows it, the story view's first
// screen, and the story view's rebuild after a filter change. A plain
// program that prints its figures (medians of several runs).
//
// Usage: bench_mainwindow_search [comics] [--seed S]   (100,000 comics)
//        IK_BENCH_RUNS=N times each rebuild N times (5).
#include "BenchTiming.h"
#include "ComicGenerator.h"
#include "comic/ComicFieldIDs.h"
#include "comic/cComicRoot.h"
#include "filters/cFieldListManager.h"
#include "filters/cFilterManager.h"
#include "model/cFieldRefs.h"
#include "model/cLookupItems.h"
#include "storage/cBookItem.h"
#include "storage/cBookItemMetaInfo.h"
#include "storage/cBookLookups.h"
#include "ui/main/cBookMainViews.h"
#include "ui/main/cMainTreeModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

int Runs()
{
    const int runs = qEnvironmentVariableIntValue("IK_BENCH_RUNS");
    return runs > 0 ? runs : 5;
}

void UsePreset(TFieldListManager& manager, TRootItem& root, TListType listType, int use, std::initializer_list<int> ids)
{
    TDataFieldRefList* preset = manager.AddNewFieldList(listType, use);
    preset->ClearAndFree();
    for (int id : ids) {
        TDataField* field = root.MetaInfo()->FieldList().getField(id);
        if (auto* columns = dynamic_cast<TColumnFieldRefList*>(preset))
            columns->AddColumn(field, 150);
        else if (auto* sort = dynamic_cast<TSortFieldRefList*>(preset))
            sort->AddSortField(field, 1);
        else if (auto* group = dynamic_cast<TGroupFieldRefList*>(preset))
            group->AddGroupField(field);
    }
    manager.SetActiveFieldList(listType, use, preset);
}

// Between two changes the event loop runs and the replaced records are freed.
void Idle()
{
    QApplication::processEvents();
    TDataSourceFree::WaitForAll();
}

void Repaint(TMainViews& views)
{
    views.tlMain->viewport()->repaint();
    views.tvMain->viewport()->repaint();
}

int ListRows(TMainViews& views)
{
    return views.mCurrentList ? views.mCurrentList->Count() : 0;
}

// The window's quick search: the filter, the fresh trees and the rebuild.
double QuickSearch(TBookMainViews& views, TFilterManager& filters, const QString& text)
{
    QElapsedTimer timer;
    timer.start();
    filters.ClearQuickSearch();
    if (!text.isEmpty())
        filters.SetQuickSearch(kListTypeMain, text, -1);
    views.LockState();
    views.InitTree();
    views.RefreshListAndTree();
    views.UnlockState();
    views.RestoreState(nullptr, true, true);
    Repaint(views);
    return Ms(timer);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto [count, seed] = ReadBenchSize(argc, argv, 100000);
    std::printf("load average: %.2f\n", LoadAverage());
    TGeneratorSession session;
    std::unique_ptr<TComicRoot> root = GenerateComicCollection(count, seed);
    int stories = 0;
    for (TDataItem* item : *root->ItemList())
        if (auto* book = dynamic_cast<TBookItem*>(item))
            stories += book->VirtualSectionList().Count();
    std::printf("collection of %d comics with %d stories\n", root->ItemList()->Count(), stories);

    QTemporaryDir dir;
    TFieldListManager manager;
    manager.Initialize({kListTypeMain, kListTypeSection});
    manager.LoadFromFolder(dir.path() + QLatin1Char('/'));
    UsePreset(manager, *root, kListTypeMain, ftColumns,
              {BookFieldID::dfSeries, ComicFieldID::dfIssue, BookFieldID::dfTitle, BookFieldID::dfPublisher});
    UsePreset(manager, *root, kListTypeMain, ftSort, {BookFieldID::dfSeries, ComicFieldID::dfIssue});
    UsePreset(manager, *root, kListTypeMain, ftGroup, {BookFieldID::dfSeries});
    UsePreset(manager, *root, kListTypeSection, ftColumns,
              {BookFieldID::dfTitle, BookFieldID::dfSeries, ComicFieldID::dfIssue, ComicFieldID::dfColor});
    // The story list sorts as the program's first start sorts it; with
    // IK_BENCH_TITLE_SORT by the story titles (their sort texts are made on
    // the first sort).
    if (qEnvironmentVariableIsSet("IK_BENCH_TITLE_SORT"))
        UsePreset(manager, *root, kListTypeSection, ftSort, {BookFieldID::dfTitle});
    UsePreset(manager, *root, kListTypeSection, ftGroup, {ComicFieldID::dfColor});
    TFilterManager filters;

    // A word of a series in the collection: the search finds a part of it.
    QString text = root->SeriesList() && root->SeriesList()->Count() > 0
                       ? TLookupItem::SafeName(root->SeriesList()->getItem(root->SeriesList()->Count() / 2))
                       : QStringLiteral("man");
    text = text.section(QLatin1Char(' '), 0, 0).left(5);

    for (const bool tree : {false, true}) {
        TBookMainViews views;
        views.SetManagers(&manager, &filters);
        views.resize(1400, 900);
        views.mGroupFieldPreset = tree ? 0 : -1;
        views.mTreeShowing = tree;
        views.SetRoot(root.get());
        views.RefreshListAndTree();
        views.show();
        Idle();
        std::vector<double> search;
        std::vector<double> clear;
        int found = 0;
        // The first search of a run of the program also makes the items' search texts.
        if (!tree) {
            std::printf("first quick search of the program %.1f ms\n", QuickSearch(views, filters, text));
            QuickSearch(views, filters, QString());
            Idle();
        }
        for (int run = 0; run < Runs(); ++run) {
            search.push_back(QuickSearch(views, filters, text));
            found = ListRows(views);
            Idle();
            clear.push_back(QuickSearch(views, filters, QString()));
            Idle();
        }
        std::printf("%s: quick search over all fields for \"%s\" with the rebuild %.1f ms (%d rows), "
                    "cleared again %.1f ms, medians\n",
                    tree ? "folder tree of series" : "list without folders", qPrintable(text), Median(search), found,
                    Median(clear));
    }

    if (qEnvironmentVariableIsSet("IK_BENCH_STEPS")) {
        // The story walk and its sort on their own.
        TBookMainViews views;
        views.SetManagers(&manager, &filters);
        views.mTreeType = kListTypeSection;
        views.SetListType(kListTypeSection);
        views.SetRoot(root.get());
        for (int run = 0; run < 3; ++run) {
            TDataRefList list(nullptr, nullptr);
            QElapsedTimer timer;
            timer.start();
            views.ListFolderItems(list, nullptr, nullptr);
            std::printf("  story walk and sort %.1f ms (%d)\n", Ms(timer), list.Count());
        }
        QElapsedTimer timer;
        timer.start();
        views.InitTree();
        std::printf("  InitTree %.1f ms\n", Ms(timer));
        timer.restart();
        views.RefreshListAndTree();
        std::printf("  RefreshListAndTree %.1f ms\n", Ms(timer));
        timer.restart();
        views.show();
        Repaint(views);
        std::printf("  show and paint %.1f ms\n", Ms(timer));
    }
    for (const bool tree : {false, true}) {
        filters.ClearQuickSearch();
        TBookMainViews views;
        views.SetManagers(&manager, &filters);
        views.resize(1400, 900);
        views.mGroupFieldPreset = tree ? 0 : -1;
        views.mTreeShowing = tree;
        QElapsedTimer timer;
        timer.start();
        views.mTreeType = kListTypeSection;
        views.SetListType(kListTypeSection);
        views.SetRoot(root.get());
        views.InitTree();
        views.RefreshListAndTree();
        views.show();
        Repaint(views);
        QApplication::processEvents();
        const double firstScreen = Ms(timer);
        const int rows = ListRows(views);
        Idle();
        std::vector<double> rebuild;
        int narrowRows = 0;
        for (int run = 0; run < Runs(); ++run) {
            timer.restart();
            views.mCollectionStatusFilter = static_cast<quint8>(1u << csInCollection);
            views.RefreshListAndTree();
            Repaint(views);
            rebuild.push_back(Ms(timer));
            narrowRows = ListRows(views);
            Idle();
            views.mCollectionStatusFilter = 0xFF;
            views.RefreshListAndTree();
            Idle();
        }
        std::printf("story view, %s: first screen %.1f ms (%d stories); rebuild after a status filter change "
                    "%.1f ms (%d stories), median\n",
                    tree ? "folder tree of colours" : "no folders", firstScreen, rows, Median(rebuild), narrowRows);
    }
    TDataSourceFree::WaitForAll();
    return 0;
}
