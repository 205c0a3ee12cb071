// The picture views over a large comic collection, offscreen: the first
// screen of the thumbnails and of the cover flow with their pictures
// decoded, the longest hold of the graphical thread while the thumbnails
// scroll to the end and while the cover flow flicks to its last cover, and
// the cache sizes meanwhile; then a header-click sort (by the handler and by
// a mouse click on the header, aimed under 200 ms for 100,000 comics) and a
// change of the collection-status filter of the list.
//
// Usage: bench_thumbview [comics] [--files N]   (100,000 comics; N distinct
//        thumbnail files, 5,000 by default, handed out in turn)
#include "BenchTiming.h"
#include "ComicGenerator.h"
#include "comic/ComicFieldIDs.h"
#include "comic/cComicRoot.h"
#include "filters/cFieldListManager.h"
#include "filters/cFilterManager.h"
#include "storage/cBookItemMetaInfo.h"
#include "ui/main/cMainListEvents.h"
#include "ui/main/cMainTreeModel.h"
#include "ui/main/cMainViews.h"
#include "ui/main/cThumbnailView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTreeView>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// Gives -1 unless the system reports all three averages, so a failed reading prints as -1.00 and
// cannot be taken for an idle machine. The index must be 0, 1 or 2 (the last 1, 5 and 15 minutes);
// it is not checked.
double LoadAverage(int which)
{
    double loads[3] = {0, 0, 0};
    return getloadavg(loads, 3) == 3 ? loads[which] : -1;
}

// Fills a new field list of the main list and makes it the active one for this use. The list's own
// class decides whether the ids become columns or sort fields, and their order is kept: the first
// id is the first column, or the first field sorted by.
void UsePreset(TFieldListManager& manager, TRootItem& root, int use, std::initializer_list<int> ids)
{
    TDataFieldRefList* preset = manager.AddNewFieldList(kListTypeMain, use);
    // Empties the list first, so that it holds just the ids given, whatever a new list starts
    // with.
    preset->ClearAndFree();
    for (int id : ids) {
        if (auto* columns = dynamic_cast<TColumnFieldRefList*>(preset))
            columns->AddColumn(root.MetaInfo()->FieldList().getField(id), 150);
        else if (auto* sort = dynamic_cast<TSortFieldRefList*>(preset))
            sort->AddSortField(root.MetaInfo()->FieldList().getField(id), 1);
    }
    manager.SetActiveFieldList(kListTypeMain, use, preset);
}

// Cover-like JPEG files of 300 by 420, each a little different.
QStringList MakeThumbnailFiles(const QString& folder, int count)
{
    QStringList files;
    QImage image(300, 420, QImage::Format_RGB32);
    for (int i = 0; i < count; ++i) {
        // The hue repeats after 360 files, so files 0 and 360 share a colour; the number drawn on
        // top still makes them differ.
        image.fill(QColor::fromHsv(i % 360, 160, 200));
        QPainter painter(&image);
        painter.drawText(20, 200, QString::number(i));
        // The painter has to let go of the image before it is saved and then filled again for the
        // next file.
        painter.end();
        const QString path = QStringLiteral("%1/%2.jpg").arg(folder).arg(i);
        image.save(path, "JPG", 85);
        files << path;
    }
    return files;
}

// Runs the event loop until the cache has nothing left to decode; the
// longest single turn of the loop is kept.
double SettleDecodes(TThumbImageCache& cache, QWidget* viewport, double& worstTurn)
{
    QElapsedTimer timer;
    timer.start();
    while (cache.Queued() > 0 || cache.Running() > 0) {
        QElapsedTimer turn;
        turn.start();
        // The 5 ms limit is only checked between events, so one slow handler can still run far
        // past it; that is what the worst turn catches. The repaint after it paints at once
        // instead of posting an update, which puts the painting inside the same turn.
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        viewport->repaint();
        worstTurn = std::max(worstTurn, Ms(turn));
    }
    return Ms(timer);
}

} // namespace

// All sections work on one window and one collection, one after another, so each begins with what
// the earlier ones left behind. IK_BENCH_LIST_ONLY skips the two picture sections and goes
// straight to the list.
int main(int argc, char** argv)
{
    // Must come before the application object, which picks its platform plugin while it is
    // constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int count = 100000;
    int fileCount = 5000;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        // A --files with a value uses up two arguments; anything else is read as the number of
        // comics, and the last one wins. For example "20000 --files 100" gives 20,000 comics that
        // share 100 files.
        if (arg == QStringLiteral("--files") && i + 1 < argc)
            fileCount = QString::fromLocal8Bit(argv[++i]).toInt();
        else
            count = arg.toInt();
    }
    std::printf("load average: %.2f %.2f %.2f\n", LoadAverage(0), LoadAverage(1), LoadAverage(2));
    TGeneratorSession session;
    std::unique_ptr<TComicRoot> root = GenerateComicCollection(count, 1);
    // Removes its files when it is destroyed, so it has to live as long as the caches may still
    // decode from it, here to the end of main.
    QTemporaryDir folder;
    const QStringList files = MakeThumbnailFiles(folder.path(), fileCount);
    // With the default sizes each file serves 20 comics: comic 5,000 gets file 0 again.
    for (int i = 0; i < root->ItemList()->Count(); ++i)
        root->ItemList()->getItem(i)->SetThumbFilePath(files.at(i % files.size()));
    std::printf("%d comics, %lld thumbnail files\n", root->ItemList()->Count(), static_cast<long long>(files.size()));

    QTemporaryDir dir;
    TFieldListManager manager;
    manager.Initialize({kListTypeMain, kListTypeSection});
    // The folder has just been made and is empty, so no saved field lists can change the figures.
    manager.LoadFromFolder(dir.path() + QLatin1Char('/'));
    // The order sets the column numbers used by the clicks further down: 0 series, 1 issue, 2
    // title, 3 publisher.
    UsePreset(manager, *root, ftColumns,
              {BookFieldID::dfSeries, ComicFieldID::dfIssue, ComicFieldID::dfComicTitle, BookFieldID::dfPublisher});
    // The list starts out sorted by series and issue, so a first click on the title or publisher
    // asks for a field this sort does not hold.
    UsePreset(manager, *root, ftSort, {BookFieldID::dfSeries, ComicFieldID::dfIssue});
    TFilterManager filters;
    // Declared after the collection and both managers, whose addresses it is given, so it is
    // destroyed before them.
    TMainViews views;
    views.SetManagers(&manager, &filters);
    views.resize(1400, 900);
    views.mTreeShowing = false;
    views.SetRoot(root.get());
    views.RefreshListAndTree();
    views.show();
    // Handles what showing the window has posted, so that this work does not fall into the first
    // figure.
    QApplication::processEvents();

    TThumbnailViews& thumbs = *views.Thumbnails();
    // IK_BENCH_LIST_ONLY=1: only the list's figures (for a profiler).
    const bool listOnly = qEnvironmentVariableIsSet("IK_BENCH_LIST_ONLY");
    if (!listOnly) {
        QElapsedTimer timer;
        timer.start();
        views.tcMain->setCurrentIndex(TMainViews::vThumbnails);
        views.tnView->viewport()->repaint();
        // Taken before the event loop runs again, so it covers the switch of tab and one paint.
        // The timer is not restarted: the figure with pictures includes this one.
        const double shown = Ms(timer);
        double worst = 0;
        SettleDecodes(thumbs.ThumbCache(), views.tnView->viewport(), worst);
        std::printf("thumbnails: first screen laid out %.1f ms, with its pictures %.1f ms\n", shown, Ms(timer));
    }
    if (!listOnly) {
        QScrollBar* bar = views.tnView->verticalScrollBar();
        double worst = 0;
        int steps = 0;
        int largestCache = 0;
        QElapsedTimer total;
        total.start();
        for (;;) {
            QElapsedTimer step;
            step.start();
            // The bar stops at its maximum, so an unchanged value after the step means that the
            // end of the rows fetched so far was reached.
            const int before = bar->value();
            bar->setValue(bar->value() + bar->pageStep());
            QApplication::processEvents();
            views.tnView->viewport()->repaint();
            const double took = Ms(step);
            // The time is read before anything is printed, so the output does not lengthen the
            // step. The row count shows how far the model had been fetched when a page was slow.
            if (took > 16)
                std::printf("  page %d took %.1f ms (%d rows fetched)\n", steps, took, views.ImagesModel()->rowCount());
            worst = std::max(worst, took);
            largestCache = std::max(largestCache, thumbs.ThumbCache().Count());
            ++steps;
            // Standing still is not enough to stop: the model hands out its rows in portions, and
            // the bar can be at its maximum while more can be fetched. The end is reached when the
            // bar does not move and the model has nothing left.
            if (bar->value() == before && !views.ImagesModel()->canFetchMore({}))
                break;
        }
        std::printf("thumbnails: scroll to the end in %d pages, %.0f ms, longest hold %.1f ms, cache at most %d of %d\n",
                    steps, Ms(total), worst, largestCache, thumbs.ThumbCache().Capacity());
    }
    if (!listOnly) {
        QElapsedTimer timer;
        timer.start();
        views.tcMain->setCurrentIndex(TMainViews::vCoverFlow);
        TCoverFlowView* flow = thumbs.CoverFlow();
        flow->viewport()->repaint();
        const double shown = Ms(timer);
        double worst = 0;
        SettleDecodes(thumbs.CoverCache(), flow->viewport(), worst);
        std::printf("cover flow: first screen %.1f ms, with its pictures %.1f ms\n", shown, Ms(timer));

        // A flick to the last cover: its animation runs in the event loop.
        worst = 0;
        int largestCache = 0;
        QElapsedTimer flick;
        flick.start();
        QElapsedTimer step;
        step.start();
        // Starts from the first cover, so that the End key has the whole collection to cross.
        flow->setCurrentIndex(flow->model()->index(0, 0));
        QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
        QApplication::sendEvent(flow, &end);
        // The key is delivered directly and handled before sendEvent returns, so this is the cost
        // of the handler alone. It also counts as the first candidate for the longest hold.
        worst = Ms(step);
        std::printf("  the key itself %.1f ms\n", worst);
        // Decoding can outlast the animation and the other way round, so the flick is over only
        // when both have come to rest.
        while (flow->Animating() || thumbs.CoverCache().Queued() > 0 || thumbs.CoverCache().Running() > 0) {
            step.restart();
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            flow->viewport()->repaint();
            if (Ms(step) > 16)
                std::printf("  frame at %.2f took %.1f ms\n", flow->Position(), Ms(step));
            worst = std::max(worst, Ms(step));
            largestCache = std::max(largestCache, thumbs.CoverCache().Count());
        }
        std::printf("cover flow: flick to cover %d in %.0f ms, longest hold %.1f ms, cache at most %d of %d\n",
                    flow->currentIndex().row() + 1, Ms(flick), worst, largestCache, thumbs.CoverCache().Capacity());
    }
    {
        views.tcMain->setCurrentIndex(TMainViews::vList);
        // The change of tab is finished here, before any timer of the list section starts.
        QApplication::processEvents();
        QElapsedTimer timer;
        // These steps leave the list sorted by title alone, so the publisher click that follows
        // still asks for a new field.
        if (qEnvironmentVariableIsSet("IK_BENCH_STEPS")) {
            // The click's steps one by one, on the title column.
            TSortFieldRefList* quick = views.GetQuickSortFields(kListTypeMain);
            quick->ClearAndFree();
            quick->AddSortField(root->MetaInfo()->FieldList().getField(ComicFieldID::dfComicTitle), 1);
            timer.start();
            views.SortList();
            std::printf("  steps: sort by a new field %.1f", Ms(timer));
            timer.restart();
            // The state is saved before the tree and list are rebuilt and restored after them;
            // each figure depends on the steps before it, so the order matters.
            views.SaveState();
            std::printf("  save %.1f", Ms(timer));
            timer.restart();
            views.RefreshCollectionTree();
            std::printf("  tree %.1f", Ms(timer));
            timer.restart();
            views.RefreshListTree(views.mCollectionRootNode);
            std::printf("  list %.1f", Ms(timer));
            timer.restart();
            views.RefreshList(true);
            std::printf("  refresh %.1f", Ms(timer));
            timer.restart();
            views.RestoreState(nullptr, true, true);
            views.tlMain->viewport()->repaint();
            std::printf("  restore and paint %.1f\n", Ms(timer));
        }
        timer.start();
        // Wall time and the processor time of this thread are taken side by side. When the first
        // is much larger, the thread was waiting, for other threads or for the machine. Calling
        // the handler directly leaves out the header's own mouse handling.
        double cpu = ThreadCpuMs();
        views.ListEvents()->tlMainColumnHeaderClick(3);
        views.tlMain->viewport()->repaint();
        std::printf("list: header-click sort of %d comics %.1f ms (thread %.1f ms)\n", views.mCurrentList->Count(), Ms(timer),
                    ThreadCpuMs() - cpu);
        QApplication::processEvents();
        // Lets work still running behind the click finish untimed, so that it does not slow the
        // next measurement.
        TDataSourceFree::WaitForAll();
        timer.restart();
        cpu = ThreadCpuMs();
        views.ListEvents()->tlMainColumnHeaderClick(3);
        views.tlMain->viewport()->repaint();
        std::printf("list: the same header again (reversed) %.1f ms (thread %.1f ms)\n", Ms(timer), ThreadCpuMs() - cpu);
        QApplication::processEvents();
        TDataSourceFree::WaitForAll();
        // IK_BENCH_CLICKS=N: N more clicks, by turns on the columns of
        // IK_BENCH_CLICK_COLUMNS (the title and the publisher: each click a
        // field the last sort did not hold), for a profiler.
        QList<int> clickColumns;
        for (const QString& column : qEnvironmentVariable("IK_BENCH_CLICK_COLUMNS", QStringLiteral("2,3")).split(QLatin1Char(',')))
            clickColumns.append(column.toInt());
        // Runs no clicks when the variable is unset, since that reads as 0. Splitting the column
        // list gives at least one entry, so the modulo is never by zero; with "2,3" the clicks go
        // 2, 3, 2, 3.
        for (int click = 0; click < qEnvironmentVariableIntValue("IK_BENCH_CLICKS"); ++click) {
            const int column = clickColumns.at(click % clickColumns.size());
            timer.restart();
            cpu = ThreadCpuMs();
            views.ListEvents()->tlMainColumnHeaderClick(column);
            views.tlMain->viewport()->repaint();
            std::printf("  click %d on column %d %.1f ms (thread %.1f ms)\n", click, column, Ms(timer), ThreadCpuMs() - cpu);
            QApplication::processEvents();
            TDataSourceFree::WaitForAll();
        }
        // A person's click: press and release on the middle of a header
        // section, as the mouse delivers them, until the list is painted.
        QHeaderView* header = views.tlMain->header();
        // The middle keeps clear of the section's edges, where a press would start a resize. A
        // section starting at 150 and 150 wide is hit at 225. The release reports no button held,
        // as the left one is up by then, and both events go to the viewport, which is where a
        // header receives its mouse input.
        const auto clickHeader = [&](int column) {
            const QPointF middle(header->sectionViewportPosition(column) + header->sectionSize(column) / 2.0,
                                 header->height() / 2.0);
            const QPointF global = header->viewport()->mapToGlobal(middle);
            QMouseEvent press(QEvent::MouseButtonPress, middle, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(header->viewport(), &press);
            QMouseEvent release(QEvent::MouseButtonRelease, middle, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(header->viewport(), &release);
            views.tlMain->viewport()->repaint();
        };
        // The title, the title again to reverse it, then the publisher: two sorts by another field
        // around one reversal, as long as no extra clicks ended on the title.
        for (const int column : {2, 2, 3}) {
            timer.restart();
            cpu = ThreadCpuMs();
            clickHeader(column);
            std::printf("list: mouse click on header %d, %d comics sorted %s %.1f ms (thread %.1f ms; aim: under 200)\n",
                        column, views.mCurrentList->Count(),
                        header->sortIndicatorOrder() == Qt::AscendingOrder ? "ascending" : "descending", Ms(timer),
                        ThreadCpuMs() - cpu);
            QApplication::processEvents();
            TDataSourceFree::WaitForAll();
        }
        // Repeats the parts of a click separately, to show how its time divides between sorting
        // and rebuilding.
        timer.restart();
        views.SortList();
        std::printf("  of which the sort alone %.1f ms\n", Ms(timer));
        timer.restart();
        views.RefreshListAndTree();
        views.tlMain->viewport()->repaint();
        std::printf("  and a rebuild of list and tree %.1f ms\n", Ms(timer));
        timer.restart();
        views.SetCollectionStatusFilter(7);
        views.tlMain->viewport()->repaint();
        std::printf("list: status filter 7 (%d comics left) %.1f ms\n", views.mCurrentList->Count(), Ms(timer));
        timer.restart();
        // Taking the filter off again measures the way back to the larger list; its count can be
        // held against the total printed earlier.
        views.SetCollectionStatusFilter(0);
        views.tlMain->viewport()->repaint();
        std::printf("list: status filter 0 (%d comics) %.1f ms\n", views.mCurrentList->Count(), Ms(timer));
    }
    // Nothing handed to this class may still be running when the window and the collection are
    // destroyed on return.
    TDataSourceFree::WaitForAll();
    return 0;
}
