// The add screen's result list with one search of many results (a long
// series), offscreen: the rebuild, scrolling to the end page by page (the
// slowest step is the stall; covers wait while the list scrolls), and the
// repaint that decodes the visible covers once the scroll settled.
//
// Usage: bench_resultlist [results]   (900)
#include "BenchTiming.h"
#include "support/TestEnvironment.h"
#include "ui/add/AddScreenFixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <cstdio>

namespace {
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ik::test::IsolateUserFolders();
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 900;
    ik::test::GlobalPrefsScope prefs;
    ik::test::TOnlineTestRoot root;

    auto* screen = ik::test::TTestAddScreen::Create();
    screen->resize(900, 640);
    screen->show();
    QCoreApplication::processEvents();
    // The queue tab, without loading a saved queue.
    screen->tcSearches->blockSignals(true);
    screen->tcSearches->setCurrentIndex(1);
    screen->tcSearches->blockSignals(false);

    // One search of many results, each with its thumbnail already there.
    const QByteArray cover = ik::test::FakeCoverPng(QStringLiteral("C"));
    TTesselSearch* search = screen->BarcodeList()->AddNew();
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<TTesselMatch> match = search->CreateMatch({});
        match->SetID(QString::number(i + 1));
        match->mDescription = QStringLiteral("Series #%1").arg(i + 1);
        match->mThumbImageDataString = cover;
        search->AddMatch(match);
    }

    QElapsedTimer timer;
    timer.start();
    screen->RebuildAndShow(true);
    screen->lbResults->viewport()->repaint();
    const double rebuild = Ms(timer);

    QScrollBar* bar = screen->lbResults->verticalScrollBar();
    const int page = std::max(1, bar->pageStep());
    double slowest = 0;
    double total = 0;
    int steps = 0;
    for (int value = 0; value <= bar->maximum(); value += page) {
        timer.restart();
        bar->setValue(value);
        screen->lbResults->viewport()->repaint();
        const double step = Ms(timer);
        slowest = std::max(slowest, step);
        total += step;
        ++steps;
    }
    // The scroll settles: the visible covers are decoded.
    QThread::msleep(550);
    QCoreApplication::processEvents();
    timer.restart();
    screen->lbResults->viewport()->repaint();
    const double settled = Ms(timer);

    std::printf("results %d: rebuild %.1f ms; scroll %d pages, slowest %.2f ms, mean %.2f ms; settled repaint %.2f ms\n",
                count, rebuild, steps, slowest, steps ? total / steps : 0.0, settled);
    delete screen;
    return 0;
}
