#pragma once
// The web engine refuses to start as root with its sandbox on, and ends the
// whole process when it tries. Containers, build machines and CI run the
// program as root: there the sandbox is turned off before the engine starts.
#include <QString>

// Before the application object: as root, adds "--no-sandbox" to the
// engine's flags (keeping flags already set). True when it turned the
// sandbox off.
bool PrepareWebEngineSandbox(bool runningAsRoot);
// The same for the process's own user.
bool PrepareWebEngineSandbox();
// The line that tells the log the sandbox is off; empty while it is on.
QString WebEngineSandboxNote();
