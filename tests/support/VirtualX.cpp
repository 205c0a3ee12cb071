/*
 * Starts a program through xvfb-run and collects its merged output and exit code, making up to
 * four attempts when the display was lost. Every attempt derives its own starting display from the
 * process id, and afterwards the output is searched for known failure texts before the caller's
 * own check is asked. A timeout ends the run without another attempt.
 */
#include "support/VirtualX.h"

#include <QProcess>
#include <QStandardPaths>
#include <unistd.h>

namespace ik::test {

namespace {

QString XvfbRun()
{
    return QStandardPaths::findExecutable("xvfb-run");
}

// A display to search from, apart for each process and each attempt.
int FirstDisplay(int attempt)
{
    // The result lies between 100 and 899. Process 1000 starts at 700 on attempt 0 (7000 % 800 =
    // 600) and at 831 on attempt 1.
    return 100 + static_cast<int>((static_cast<unsigned>(::getpid()) * 7u + static_cast<unsigned>(attempt) * 131u) % 800u);
}

bool DisplayLost(const QByteArray& output)
{
    return output.contains("Xvfb failed to start") || output.contains("could not connect to display")
        || output.contains("Server is already active");
}

} // namespace

bool HasVirtualX()
{
    return !XvfbRun().isEmpty();
}

TVirtualXRun RunUnderVirtualX(const QString& program, const QStringList& arguments,
                              const QProcessEnvironment& environment, int timeoutMs,
                              const std::function<bool()>& lostDisplay)
{
    TVirtualXRun result;
    for (int attempt = 0; attempt < 4; ++attempt) {
        QProcess run;
        run.setProcessEnvironment(environment);
        run.setProcessChannelMode(QProcess::MergedChannels);
        // -n before -a: xvfb-run searches from the number given so far.
        run.start(XvfbRun(), QStringList{"-n", QString::number(FirstDisplay(attempt)), "-a", "-s",
                                         "-screen 0 1280x800x24", program} + arguments);
        result.finished = run.waitForFinished(timeoutMs);
        if (!result.finished) {
            run.kill();
            // Waits for the killed process to end, so that its remaining output can be read below.
            run.waitForFinished();
        }
        result.exitCode = run.exitCode();
        result.output = run.readAll();
        if (!result.finished)
            return result;
        if (!DisplayLost(result.output) && !(lostDisplay && lostDisplay()))
            return result;
    }
    return result;
}

} // namespace ik::test
