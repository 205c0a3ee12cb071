#include "services/ErrorDialog.h"

#include "services/Logger.h"

#include <mutex>

namespace {
std::mutex gHandlerLock;
TErrorDialogHandler gHandler;
} // namespace

void SetErrorDialogHandler(TErrorDialogHandler handler)
{
    std::lock_guard<std::mutex> guard(gHandlerLock);
    gHandler = std::move(handler);
}

void ShowErrorDialog(const QString& message)
{
    TErrorDialogHandler handler;
    {
        std::lock_guard<std::mutex> guard(gHandlerLock);
        handler = gHandler;
    }
    LogMessage(QStringLiteral("ERROR: ") + message, false, kLogError, CurrentLogLevel());
    if (handler)
        handler(message);
}
