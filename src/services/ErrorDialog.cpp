#include "services/ErrorDialog.h"

#include "services/Logger.h"

#include <QCoreApplication>
#include <QThread>
#include <mutex>

namespace {
std::mutex gHandlerLock;
TErrorDialogHandler gHandler;

TErrorDialogHandler CurrentHandler()
{
    std::lock_guard<std::mutex> guard(gHandlerLock);
    return gHandler;
}
} // namespace

void SetErrorDialogHandler(TErrorDialogHandler handler)
{
    std::lock_guard<std::mutex> guard(gHandlerLock);
    gHandler = std::move(handler);
}

void ShowErrorDialog(const QString& message)
{
    LogMessage(QStringLiteral("ERROR: ") + message, false, kLogError, CurrentLogLevel());
    QCoreApplication* app = QCoreApplication::instance();
    const TErrorDialogHandler handler = CurrentHandler();
    if (!app || !handler)
        return; // no window to show it in: the log line is all
    if (QThread::currentThread() == app->thread()) {
        handler(message);
        return;
    }
    // Windows are made on the graphical thread only. The worker does not wait
    // for the user: a graphical thread that waits for the worker would never
    // show the message. The handler is looked up again there, so a message
    // that arrives after the windows are gone is only logged.
    QMetaObject::invokeMethod(
        app,
        [message] {
            if (const TErrorDialogHandler handler = CurrentHandler())
                handler(message);
        },
        Qt::QueuedConnection);
}
