/*
 * Passes logind's sleep signal on to one handler. Register connects the PrepareForSleep slot on
 * the system bus, and the slot calls the handler until Unregister or the destructor disconnects
 * it.
 */
#include "platform/power/SuspendResume.h"

#include <QDBusConnection>

namespace {
const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSignal = QStringLiteral("PrepareForSleep");
} // namespace

TSuspendResumeNotification::~TSuspendResumeNotification()
{
    Unregister();
}

bool TSuspendResumeNotification::Register(THandler handler)
{
    Unregister();
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return false;
    // Stored before connecting, so a signal that arrives at once finds it; taken back below if
    // connecting fails.
    mHandler = std::move(handler);
    mRegistered = bus.connect(kService, kPath, kInterface, kSignal, this, SLOT(PrepareForSleep(bool)));
    if (!mRegistered)
        mHandler = nullptr;
    return mRegistered;
}

void TSuspendResumeNotification::Unregister()
{
    if (!mRegistered)
        return;
    // Has to name the same signal and slot as the connect in Register, or nothing is disconnected.
    QDBusConnection::systemBus().disconnect(kService, kPath, kInterface, kSignal, this, SLOT(PrepareForSleep(bool)));
    mRegistered = false;
    mHandler = nullptr;
}

void TSuspendResumeNotification::PrepareForSleep(bool start)
{
    if (mHandler)
        mHandler(start);
}
