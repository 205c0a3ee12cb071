/*
 * Carries a termination signal out of the signal handler and into the Qt event loop. OnSignal
 * writes one byte to a socket pair, the notifier on the other end wakes, and its slot runs the
 * stored callback as ordinary code. The callback can be swapped at any time, while sockets and
 * notifier are made once.
 */
#include "app/TerminationSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Only write(2) is safe in a signal handler: it wakes the event loop through
// a socket pair, and the close happens there.
int gSignalSockets[2] = {-1, -1};
std::unique_ptr<QSocketNotifier> gNotifier;
std::function<void()> gOnSignal;
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

void OnSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(gSignalSockets[0], &byte, 1);
}
} // namespace

bool InstallTerminationHandler(std::function<void()> onSignal)
{
    gOnSignal = std::move(onSignal);
    if (gNotifier)
        return true;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, gSignalSockets) != 0)
        return false;
    gNotifier = std::make_unique<QSocketNotifier>(gSignalSockets[1], QSocketNotifier::Read);
    QObject::connect(gNotifier.get(), &QSocketNotifier::activated, gNotifier.get(), [] {
        char byte = 0;
        // Without this read the socket stays readable and the notifier would fire again and again.
        [[maybe_unused]] const ssize_t got = ::read(gSignalSockets[1], &byte, 1);
        if (gOnSignal)
            gOnSignal();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : kSignals) {
        if (::sigaction(sig, &action, nullptr) != 0)
            return false;
    }
    return true;
}

void RemoveTerminationHandler()
{
    // Default handling comes back first, so that no handler writes to a closed socket.
    for (int sig : kSignals)
        ::signal(sig, SIG_DFL);
    gOnSignal = nullptr;
    gNotifier.reset();
    for (int& socket : gSignalSockets) {
        if (socket >= 0)
            ::close(socket);
        socket = -1;
    }
}
