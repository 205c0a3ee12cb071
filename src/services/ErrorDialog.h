#pragma once
// The error dialog as the logic libraries reach it. The window layer installs
// the real dialog at start-up; until then (and in tests) errors go to the log.
#include <QString>
#include <functional>

using TErrorDialogHandler = std::function<void(const QString& message)>;

void SetErrorDialogHandler(TErrorDialogHandler handler);
void ShowErrorDialog(const QString& message);
