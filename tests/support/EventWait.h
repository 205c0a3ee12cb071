#pragma once
// Waiting in tests for work that ends on another thread and is handed back
// through the event loop.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace ik::test {

// Runs the event loop until the condition holds or the time passes.
template <typename TCondition> bool WaitFor(TCondition condition, int milliseconds = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    return condition();
}

} // namespace ik::test
