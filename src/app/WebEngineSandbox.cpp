/*
 * Adds the flag that turns the sandbox off to the web engine's environment variable when told the
 * process is root, and remembers that for the log line.
 */
#include "app/WebEngineSandbox.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QtGlobal>
#include <unistd.h>

namespace {
constexpr char kFlagsVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";
constexpr char kNoSandbox[] = "--no-sandbox";
bool gSandboxOff = false;
} // namespace

bool PrepareWebEngineSandbox(bool runningAsRoot)
{
    gSandboxOff = false;
    if (!runningAsRoot)
        return false;
    QByteArray flags = qgetenv(kFlagsVariable);
    // Compares whole words, so a longer flag containing this text does not count as a match.
    if (!flags.split(' ').contains(QByteArray(kNoSandbox)))
        flags = flags.trimmed().isEmpty() ? QByteArray(kNoSandbox) : flags.trimmed() + ' ' + kNoSandbox;
    qputenv(kFlagsVariable, flags);
    gSandboxOff = true;
    return true;
}

bool PrepareWebEngineSandbox()
{
    return PrepareWebEngineSandbox(::geteuid() == 0);
}

QString WebEngineSandboxNote()
{
    return gSandboxOff ? QStringLiteral("Running as root: the web engine runs without its sandbox (--no-sandbox)")
                       : QString();
}
