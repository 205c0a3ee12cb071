/*
 * Keeps one QObject as the main form, in a QPointer guarded by a mutex so that a destroyed form
 * reads as null, and queues numbered messages to it or another object.
 */
#include "services/UserMessages.h"

#include <QCoreApplication>
#include <mutex>

namespace {
std::mutex gTargetLock;
QPointer<QObject> gMainForm;
} // namespace

void SetMainFormTarget(QObject* target)
{
    std::lock_guard<std::mutex> guard(gTargetLock);
    gMainForm = target;
}

QObject* MainFormTarget()
{
    std::lock_guard<std::mutex> guard(gTargetLock);
    return gMainForm.data();
}

bool PostUserMessage(QObject* target, int message, std::intptr_t wParam, std::intptr_t lParam)
{
    if (!target)
        return false;
    // The event queue takes ownership and deletes the event after delivery, so it must come from
    // the heap.
    QCoreApplication::postEvent(target, new TUserMessageEvent(message, wParam, lParam));
    return true;
}

bool PostToMainForm(int message, std::intptr_t wParam, std::intptr_t lParam)
{
    return PostUserMessage(MainFormTarget(), message, wParam, lParam);
}
