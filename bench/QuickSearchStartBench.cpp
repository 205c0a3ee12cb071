// The first quick-search keystrokes on a freshly opened comic collection:
// the index built in idle steps after the first screen (how long the build
// takes on the event loop, and its longest step, which is how long typing
// or painting may wait), then the first and the later keystrokes of a word;
// and, on a second fresh collection, the first keystroke typed before any
// build ran (the whole build then falls on that keystroke). The first
// keystroke should answer within 100 ms. A plain program that prints its
// figures.
//
// Usage: bench_quicksearch_start [comics]   (100,000 comics by default)
#include "ComicGenerator.h"

#include "comic/cComicRoot.h"
#include "filters/cFilter.h"
#include "filters/cFilterManager.h"
#include "model/cData.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

double Ms(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// One keystroke: the quick search set and one walk over every comic, as the
// window's list rebuild does it.
double Keystroke(TRootItem& root, TFilterManager& manager, const QString& text, int& passed)
{
    QElapsedTimer timer;
    timer.start();
    manager.SetQuickSearch(kListTypeMain, text, -1);
    TFilter& filter = *manager.QuickSearchFilter();
    filter.Prepare();
    passed = 0;
    auto* items = root.ItemList();
    for (int i = 0; i < items->Count(); ++i)
        passed += filter.Pass(items->getItem(i)) ? 1 : 0;
    return Ms(timer);
}

void TypeWord(TRootItem& root, const char* word)
{
    TFilterManager manager;
    const QString text = QString::fromUtf8(word);
    for (qsizetype length = 1; length <= text.size(); ++length) {
        int passed = 0;
        const double ms = Keystroke(root, manager, text.left(length), passed);
        std::printf("  keystroke %lld \"%s\": %8.2f ms  (%d passed)\n", static_cast<long long>(length),
                    text.left(length).toUtf8().constData(), ms, passed);
    }
}

std::unique_ptr<TComicRoot> Fresh(int count)
{
    QElapsedTimer made;
    made.start();
    std::unique_ptr<TComicRoot> root = GenerateComicCollection(count, 17);
    std::printf("%d comics generated in %.0f ms\n", root->ItemList()->Count(), Ms(made));
    return root;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    TGeneratorSession session;
    {
        // What the event loop has to do after the collection was made, by
        // itself, before the build starts.
        std::unique_ptr<TComicRoot> root = Fresh(count);
        QElapsedTimer settle;
        settle.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::printf("first event-loop pass without the build: %.2f ms\n", Ms(settle));
        // As the window does once the collection is open and shown.
        root->BuildQuickSearchIndexWhenIdle(0);
        QElapsedTimer build;
        build.start();
        // The first pass is reported apart: the first large allocation after
        // the load has the allocator tidy the load's freed memory first.
        double first = -1;
        double longest = 0;
        int passes = 0;
        while (!root->QuickSearchIndexCurrent()) {
            QElapsedTimer pass;
            pass.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (first < 0)
                first = Ms(pass);
            else
                longest = std::max(longest, Ms(pass));
            ++passes;
        }
        std::printf("index built on the event loop in %.0f ms, %d passes: the first %.2f ms, the longest after it "
                    "%.2f ms\n",
                    Ms(build), passes, first, longest);
        std::printf("keystrokes after the idle build:\n");
        TypeWord(*root, "phantom");
    }
    {
        std::unique_ptr<TComicRoot> root = Fresh(count);
        std::printf("keystrokes before any build:\n");
        TypeWord(*root, "ph");
    }
    return 0;
}
