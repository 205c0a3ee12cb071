#pragma once
// The program's start-up frame, from the single-instance check to the end of
// the message loop.

class QApplication;

// Runs the program on an application object made by main(); returns the
// process's exit code (0 also for a second start that handed over).
int RunProgram(QApplication& app);
