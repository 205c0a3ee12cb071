// The program's start on a collection file, offscreen: from the start of
// main to the first paint of the main window with the collection shown; the
// program then closes as after a click on its close button.
//   bench_startup FILE
// The program keeps its settings, log and lock under the home and temporary
// folders: run it with HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and TMPDIR
// pointing at a scratch folder, and QT_QPA_PLATFORM=offscreen.
// IK_STARTUP_STEPS=1 also prints when each window is first painted.
// IK_STARTUP_MEMORY=1 also prints, at that paint, where the resident memory
// lies (the heap, other anonymous maps, the libraries and files mapped) and
// what the allocator holds in use and free.
// IK_STARTUP_SETTLE_MS=N leaves the window open N milliseconds after that
// paint (the idle work, such as the quick-search index, goes on) and prints
// the memory again before the close.
// IK_STARTUP_EXIT=1 ends the process at the first paint, without the close
// and its save, so that a profile holds the start alone.
// Beside the wall time from the process's start (before the libraries were
// loaded) it prints the processor time up to the first paint: the process's
// user and system time, its main thread's alone, and that of the helper
// processes it started (the web view's). A busy machine stretches the wall
// time; the processor time shows whether the start itself cost more.
#include "app/AppMain.h"
#include "app/WebEngineSandbox.h"
#include "model/ItemPool.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <malloc.h>
#include <map>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

double Ms(const timespec& time)
{
    return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_nsec) / 1e6;
}

double Ms(const timeval& time)
{
    return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_usec) / 1e3;
}

double ClockTickMs()
{
    return 1e3 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The fields of /proc/PID/stat after the command name (which may hold
// blanks): field 3 (state) is the first.
std::vector<std::string> StatFields(const std::string& pid)
{
    std::ifstream file("/proc/" + pid + "/stat");
    std::string line;
    std::getline(file, line);
    const auto close = line.rfind(')');
    std::vector<std::string> fields;
    if (close == std::string::npos)
        return fields;
    std::istringstream rest(line.substr(close + 1));
    for (std::string field; rest >> field;)
        fields.push_back(field);
    return fields;
}

// Milliseconds since boot when this process started (ten-millisecond steps).
double ProcessStartSinceBootMs()
{
    const auto fields = StatFields("self");
    return fields.size() > 19 ? std::stod(fields[19]) * ClockTickMs() : 0.0;
}

double NowSinceBootMs()
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return Ms(now);
}

// User plus system time of a process and all its descendants (children's
// own times, whether or not they have ended yet, as far as they still run).
double DescendantsCpuMs(const std::string& pid)
{
    double total = 0.0;
    std::ifstream tasks("/proc/" + pid + "/task/" + pid + "/children");
    for (std::string child; tasks >> child;) {
        const auto fields = StatFields(child);
        if (fields.size() > 12)
            total += (std::stod(fields[11]) + std::stod(fields[12])) * ClockTickMs();
        total += DescendantsCpuMs(child);
    }
    return total;
}

// A line of /proc/self/status in megabytes ("VmRSS", "VmHWM"); -1 when missing.
double StatusMB(const std::string& key)
{
    std::ifstream file("/proc/self/status");
    for (std::string line; std::getline(file, line);)
        if (line.rfind(key + ":", 0) == 0)
            return std::stod(line.substr(key.size() + 1)) / 1024.0;
    return -1;
}

// The resident megabytes of each kind of mapping in /proc/self/smaps: the
// allocator's heap, other anonymous maps (the allocator's large blocks and
// other arenas, thread stacks, the item pool's slabs), and files by name.
void PrintResidentMappings()
{
    std::ifstream file("/proc/self/smaps");
    std::map<std::string, double> byKind;
    std::string kind;
    for (std::string line; std::getline(file, line);) {
        const auto space = line.find(' ');
        if (space == std::string::npos)
            continue;
        if (line.find('-') < space) {
            // A mapping's first line: its name, if any, is the sixth field.
            std::istringstream fields(line);
            std::string skip, name;
            for (int i = 0; i < 5; ++i)
                fields >> skip;
            std::getline(fields >> std::ws, name);
            if (name.empty())
                kind = "anonymous";
            else if (name[0] == '[')
                kind = name;
            else
                kind = name.substr(name.rfind('/') + 1);
            continue;
        }
        if (line.rfind("Rss:", 0) == 0)
            byKind[kind] += std::stod(line.substr(4)) / 1024.0;
    }
    std::vector<std::pair<double, std::string>> sorted;
    double files = 0.0;
    for (const auto& [name, mb] : byKind) {
        sorted.emplace_back(mb, name);
        if (name != "anonymous" && name[0] != '[')
            files += mb;
    }
    std::sort(sorted.rbegin(), sorted.rend());
    std::printf("          resident by mapping (files together %.0f MB):", files);
    for (std::size_t i = 0; i < sorted.size() && i < 12; ++i)
        std::printf("%s %s %.1f", i ? "," : "", sorted[i].second.c_str(), sorted[i].first);
    std::size_t slabBytes = 0, usedBytes = 0;
    auto usage = ItemPool::Usage();
    for (const auto& one : usage) {
        slabBytes += one.slabBytes;
        usedBytes += one.usedBytes;
    }
    std::sort(usage.begin(), usage.end(), [](const auto& a, const auto& b) { return a.slabBytes > b.slabBytes; });
    std::printf(" MB\n          item pool: slabs %.1f MB, blocks in use %.1f MB; largest sizes:", slabBytes / 1048576.0,
                usedBytes / 1048576.0);
    for (std::size_t i = 0; i < usage.size() && i < 10; ++i)
        std::printf("%s %zu B %.1f/%.1f", i ? "," : "", usage[i].blockSize, usage[i].usedBytes / 1048576.0,
                    usage[i].slabBytes / 1048576.0);
    const struct mallinfo2 info = mallinfo2();
    std::printf(" MB\n          allocator: in use %.0f MB (of that large blocks %.0f MB), free in its arenas "
                "%.0f MB, arenas %.0f MB\n",
                static_cast<double>(info.uordblks + info.hblkhd) / 1048576.0,
                static_cast<double>(info.hblkhd) / 1048576.0, static_cast<double>(info.fordblks) / 1048576.0,
                static_cast<double>(info.arena) / 1048576.0);
}

// What a peer collection program holds with 100,000 comics open in its window.
constexpr double kPeerWindowMB = 447;

struct TCpuFigures {
    double user = 0.0;
    double system = 0.0;
    double mainThread = 0.0;
    double helpers = 0.0;
};

TCpuFigures CpuNow()
{
    TCpuFigures figures;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    figures.user = Ms(usage.ru_utime);
    figures.system = Ms(usage.ru_stime);
    timespec thread{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &thread);
    figures.mainThread = Ms(thread);
    figures.helpers = DescendantsCpuMs(std::to_string(getpid()));
    return figures;
}

// Watches every paint; the first one of the main window ends the run.
class TFirstPaintWatcher : public QObject {
public:
    TFirstPaintWatcher(const QElapsedTimer& clock, double beforeMainMs) : mClock(clock), mBeforeMainMs(beforeMainMs)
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
            const TCpuFigures cpu = CpuNow();
            std::printf("%8.1f ms  main window painted (from process start %.1f ms; processor user+sys %.1f ms "
                        "= user %.1f + sys %.1f, main thread %.1f; helper processes %.1f ms)\n",
                        Ms(), Ms() + mBeforeMainMs, cpu.user + cpu.system, cpu.user, cpu.system, cpu.mainThread,
                        cpu.helpers);
            // The helper processes (the web view's) hold their own memory apart.
            const double resident = StatusMB("VmRSS");
            std::printf("          memory at the first paint: resident %.0f MB, peak %.0f MB (the peer's window "
                        "at 100,000 comics: %.0f MB; goal under it)\n",
                        resident, StatusMB("VmHWM"), kPeerWindowMB);
            if (std::getenv("IK_STARTUP_MEMORY"))
                PrintResidentMappings();
            std::fflush(stdout);
            if (std::getenv("IK_STARTUP_EXIT")) {
                std::fflush(stdout);
                std::_Exit(0);
            }
            // After this paint (and the settling time): the close runs the
            // program's own shut-down.
            const char* settle = std::getenv("IK_STARTUP_SETTLE_MS");
            const int settleMs = settle ? std::atoi(settle) : 0;
            QTimer::singleShot(settleMs, window, [window, settleMs] {
                if (settleMs > 0) {
                    std::printf("          memory %d ms after the first paint: resident %.0f MB, peak %.0f MB\n",
                                settleMs, StatusMB("VmRSS"), StatusMB("VmHWM"));
                    if (std::getenv("IK_STARTUP_MEMORY"))
                        PrintResidentMappings();
                    std::fflush(stdout);
                }
                const_cast<QWidget*>(window)->close();
            });
        }
        return false;
    }

private:
    double Ms() const { return static_cast<double>(mClock.nsecsElapsed()) / 1e6; }

    const QElapsedTimer& mClock;
    double mBeforeMainMs = 0.0;
    bool mSteps = false;
    bool mDone = false;
};

} // namespace

int main(int argc, char** argv)
{
    QElapsedTimer clock;
    clock.start();
    // The time the loader spent before main: libraries, relocations, statics.
    const double beforeMainMs = NowSinceBootMs() - ProcessStartSinceBootMs();
    if (argc != 2) {
        std::fputs("usage: bench_startup FILE\n", stderr);
        return 2;
    }
    // As the program does: as root the web engine starts only without its
    // sandbox, and ends the process at its first page otherwise.
    if (PrepareWebEngineSandbox())
        std::fprintf(stderr, "%s\n", qPrintable(WebEngineSandboxNote()));
    QApplication app(argc, argv);
    TFirstPaintWatcher watcher(clock, beforeMainMs);
    app.installEventFilter(&watcher);
    const int result = RunProgram(app);
    std::printf("%8.1f ms  program ended (%d)\n", static_cast<double>(clock.nsecsElapsed()) / 1e6, result);
    return result;
}
