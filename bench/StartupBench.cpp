// The program's start on a collection file, offscreen: from the start of
// main to the first paint of the main window with the collection shown; the
// program then closes as after a click on its close button.
//   bench_startup FILE
// The program keeps its settings, log and lock under the home and temporary
// folders: run it with HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and TMPDIR
// pointing at a scratch folder, and QT_QPA_PLATFORM=offscreen.
// IK_STARTUP_STEPS=1 also prints when each window is first painted.
#include "app/AppMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// The processor time of the whole process (all threads), which a busy
// machine inflates less than the wall clock.
double ProcessCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Watches every paint; the first one of the main window ends the run.
class TFirstPaintWatcher : public QObject {
public:
    explicit TFirstPaintWatcher(const QElapsedTimer& clock) : mClock(clock)
    {
        mSteps = std::getenv("IK_STARTUP_STEPS") != nullptr;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || mDone)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false;
        const QWidget* window = widget->window();
        if (mSteps && window == widget)
            std::printf("%8.1f ms  first paint of %s\n", Ms(), window->metaObject()->className());
        if (window->inherits("TfmMain")) {
            mDone = true;
            std::printf("%8.1f ms  main window painted (processor %.1f ms)\n", Ms(), ProcessCpuMs());
            std::fflush(stdout);
            // After this paint: the close runs the program's own shut-down.
            QTimer::singleShot(0, window, [window] { const_cast<QWidget*>(window)->close(); });
        }
        return false;
    }

private:
    double Ms() const { return static_cast<double>(mClock.nsecsElapsed()) / 1e6; }

    const QElapsedTimer& mClock;
    bool mSteps = false;
    bool mDone = false;
};

} // namespace

int main(int argc, char** argv)
{
    QElapsedTimer clock;
    clock.start();
    if (argc != 2) {
        std::fputs("usage: bench_startup FILE\n", stderr);
        return 2;
    }
    QApplication app(argc, argv);
    TFirstPaintWatcher watcher(clock);
    app.installEventFilter(&watcher);
    const int result = RunProgram(app);
    std::printf("%8.1f ms  program ended (%d)\n", static_cast<double>(clock.nsecsElapsed()) / 1e6, result);
    return result;
}
