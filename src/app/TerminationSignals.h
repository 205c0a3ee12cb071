#pragma once
// Turns SIGTERM, SIGINT and SIGHUP (log-out, shut-down, a terminal's Ctrl+C)
// into an orderly close of the program, so settings and the collection are
// saved as on a close from the menu.
#include <functional>

// Installs the handlers; onSignal runs on the graphical thread, from whatever
// event loop is running then (a modal window's own loop too). A second call
// replaces the callback. False when the handlers could not be installed (the
// program then runs without them).
bool InstallTerminationHandler(std::function<void()> onSignal);
// Restores the default handling of the three signals and drops the callback;
// never from within the callback.
void RemoveTerminationHandler();
