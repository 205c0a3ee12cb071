#include "app/cInstanceChecker.h"
#include "services/ProductInfo.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

namespace {

QString UniqueName(const char* what)
{
    return QStringLiteral("Inkvault Test %1 %2").arg(QString::fromLatin1(what)).arg(QCoreApplication::applicationPid());
}

bool WaitForLine(QProcess& process, const QByteArray& expected, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    QByteArray seen;
    while (timer.elapsed() < timeoutMs) {
        if (process.canReadLine() || process.waitForReadyRead(100)) {
            while (process.canReadLine()) {
                seen = process.readLine().trimmed();
                if (seen == expected)
                    return true;
            }
        }
        if (process.state() == QProcess::NotRunning && !process.canReadLine())
            return false;
    }
    return false;
}

TEST(SingleInstance, SecondProcessHandsOverToTheFirstAndEnds)
{
    const QString name = UniqueName("handover");
    QProcess first;
    first.start(QStringLiteral(IK_INSTANCE_PROBE), {name});
    ASSERT_TRUE(WaitForLine(first, "first-ready", 10000)) << first.readAllStandardError().toStdString();

    QProcess second;
    second.start(QStringLiteral(IK_INSTANCE_PROBE), {name});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(second.readAllStandardOutput().trimmed(), "second");

    ASSERT_TRUE(WaitForLine(first, "activated:" + name.toUtf8(), 10000));
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_EQ(first.exitCode(), 0);
}

TEST(SingleInstance, NameIsFreeAgainAfterTheFirstEnds)
{
    const QString name = UniqueName("free");
    for (int run = 0; run < 2; ++run) {
        QProcess first;
        first.start(QStringLiteral(IK_INSTANCE_PROBE), {name});
        ASSERT_TRUE(WaitForLine(first, "first-ready", 10000)) << "run " << run;
        first.kill(); // even a crashed instance must not block the next start
        first.waitForFinished(5000);
    }
}

TEST(SingleInstance, RegisterInProcessAndExistenceTest)
{
    const QString name = UniqueName("inproc");
    EXPECT_FALSE(TInstanceChecker::InstanceExists(name));
    ASSERT_TRUE(TInstanceChecker::RegisterInstance(name));
    EXPECT_TRUE(QFileInfo::exists(TInstanceChecker::LockFilePath(name)));
    TInstanceChecker::Release();
    EXPECT_FALSE(TInstanceChecker::InstanceExists(name));
}

TEST(SingleInstance, SecondStartOfTheProgramEndsAtOnceWithZero)
{
    QProcess first;
    first.start(QStringLiteral(IK_PROGRAM), {});
    ASSERT_TRUE(first.waitForStarted(10000));
    // Wait until the first start answers on its socket.
    const QString socket = TInstanceChecker::SocketPath(ProductInfo::kProductTitle);
    QElapsedTimer timer;
    timer.start();
    while (!QFileInfo::exists(socket) && timer.elapsed() < 20000)
        QThread::msleep(50);
    ASSERT_TRUE(QFileInfo::exists(socket)) << first.readAllStandardError().toStdString();

    QProcess second;
    second.start(QStringLiteral(IK_PROGRAM), {});
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running) << "the first start keeps running";

    first.terminate();
    if (!first.waitForFinished(5000))
        first.kill();
}

} // namespace
