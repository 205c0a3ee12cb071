#pragma once
#include <QByteArray>
#include <QProcessEnvironment>
#include <QStringList>
#include <functional>

namespace ik::test {

// What a program run under a virtual X server ended with.
struct TVirtualXRun {
    bool finished = false; // false: it outlived the time allowed
    int exitCode = -1;
    QByteArray output;     // xvfb-run's and the program's standard error and output
};

// Runs a program under xvfb-run on a 1280x800 screen. Test processes running
// side by side start their servers at the same moment and may take the same
// display: each process searches from a display number of its own, and a run
// whose server could not start, or whose program could not connect (as told
// by the output or by lostDisplay), is repeated on another display.
TVirtualXRun RunUnderVirtualX(const QString& program, const QStringList& arguments,
                              const QProcessEnvironment& environment, int timeoutMs,
                              const std::function<bool()>& lostDisplay = {});

// Whether xvfb-run is installed.
bool HasVirtualX();

} // namespace ik::test
