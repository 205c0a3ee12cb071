#include "app/AppMain.h"
#include "app/WebEngineSandbox.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    // The engine reads its flags once, when it starts.
    if (PrepareWebEngineSandbox())
        std::fprintf(stderr, "%s\n", qPrintable(WebEngineSandboxNote()));
    QApplication app(argc, argv);
    return RunProgram(app);
}
