// The program started on a generated collection with its details page (the
// web engine) up, then ended, a few times over: every start reaches the
// details page and every end is clean. In the sanitizer build the program
// inherits the sanitizers' settings from the test, so any report they make
// (a bad access, undefined behaviour, a leak at exit) fails the test.
// IK_START_COMICS and IK_START_RUNS change the collection's size (3,000)
// and the number of starts (3), for hunting a rare fault by hand.
#include "platform/registry/Registry.h"
#include "services/FileUtils.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the sanitizers write when they find something.
bool HasSanitizerReport(const QByteArray& output)
{
    for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                             "SUMMARY: AddressSanitizer", "SUMMARY: UndefinedBehaviorSanitizer"})
        if (output.contains(mark))
            return true;
    return false;
}

} // namespace

TEST(DetailsPageStart, StartsOnAGeneratedCollectionWithTheDetailsPageAndEndsCleanly)
{
    const QString folder = GetDocumentsProductFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString collection = folder + QStringLiteral("details at start.ikv");
    QProcess generator;
    const int comics = qEnvironmentVariableIntValue("IK_START_COMICS");
    const int runs = qEnvironmentVariableIntValue("IK_START_RUNS");
    generator.start(QStringLiteral(IK_IKVGEN), {QString::number(comics > 0 ? comics : 3000), collection,
                                                QStringLiteral("--seed"),
                                                QStringLiteral("11")});
    ASSERT_TRUE(generator.waitForFinished(240000));
    ASSERT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().toStdString();
    {
        // Every step to the log, which tells when the details page was made.
        TRegistryHive hive(TRegistryHive::DefaultFileName());
        hive.SetValue(QStringLiteral("\\Software\\KVX\\Comic"), QStringLiteral("QZLogLevel"), TRegValue::Integer(99));
        ASSERT_TRUE(hive.Flush()) << hive.LastError().toStdString();
    }
    const QString log = folder + QStringLiteral("qzlog.log");
    for (int start = 1; start <= (runs > 0 ? runs : 3); ++start) {
        SCOPED_TRACE(start);
        QFile::remove(log);
        QProcess program;
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(IK_PROGRAM), {collection});
        ASSERT_TRUE(program.waitForStarted(20000));
        QByteArray output;
        QElapsedTimer timer;
        timer.start();
        // The details page is filled once the first screen is up.
        while (!ReadAll(log).contains("TimedUpdateInfoPanel: DONE") && program.state() == QProcess::Running &&
               timer.elapsed() < 180000) {
            program.waitForReadyRead(100);
            output += program.readAll();
        }
        EXPECT_TRUE(ReadAll(log).contains("TimedUpdateInfoPanel: DONE")) << output.toStdString();
        // A moment for the page to render in the web engine's own process.
        QThread::msleep(500);
        program.terminate();
        EXPECT_TRUE(program.waitForFinished(120000));
        output += program.readAll();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(program.exitCode(), 0) << output.toStdString();
        EXPECT_FALSE(HasSanitizerReport(output)) << output.toStdString();
        if (HasFailure())
            break;
    }
}
