#pragma once
// The error dialog as the logic libraries reach it. The window layer installs
// the real dialog at start-up; until then (and in tests) errors go to the log.
#include <QString>
#include <functional>

using TErrorDialogHandler = std::function<void(const QString& message)>;

// The handler always runs on the graphical thread.
void SetErrorDialogHandler(TErrorDialogHandler handler);
// Logs the message and hands it to the handler: at once on the graphical
// thread; from another thread it is queued to the graphical thread and the
// call returns without waiting.
void ShowErrorDialog(const QString& message);
