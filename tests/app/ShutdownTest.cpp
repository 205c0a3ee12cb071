#include "app/cInstanceChecker.h"
#include "platform/registry/Registry.h"
#include "services/ProductInfo.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

namespace {

TEST(Shutdown, TerminationSignalClosesInOrderAndSavesTheSettings)
{
    const QString settings = TRegistryHive::DefaultFileName();
    ASSERT_FALSE(QFileInfo::exists(settings));

    QProcess program;
    program.start(QStringLiteral(IK_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    const QString socket = TInstanceChecker::SocketPath(ProductInfo::kProductTitle);
    QElapsedTimer timer;
    timer.start();
    while (!QFileInfo::exists(socket) && timer.elapsed() < 20000)
        QThread::msleep(50);
    ASSERT_TRUE(QFileInfo::exists(socket)) << program.readAllStandardError().toStdString();

    program.terminate(); // SIGTERM, as at log-out
    ASSERT_TRUE(program.waitForFinished(15000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(QFileInfo::exists(settings)) << "closing saves the settings";
    EXPECT_FALSE(QFileInfo::exists(TInstanceChecker::LockFilePath(ProductInfo::kProductTitle)))
        << "the instance lock is released";
}

} // namespace
