#pragma once
// The window side of the shell's file operations: deleting to the user's
// trash, the confirmation before a deletion and a progress window titled
// "Deleting", "Copying", "Moving" or "Renaming" (the generic table's
// IDS_6 to IDS_9). Installed once at start-up.
#include <QString>

enum class TShellFileOperation;

void InstallShellOperationWindows();

// The progress window's title of an operation, in the active language.
QString ShellOperationTitle(TShellFileOperation operation);
