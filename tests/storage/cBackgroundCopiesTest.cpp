#include "storage/cBackgroundCopies.h"

#include "support/FileBytes.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>

using ik::test::ReadFile;
using ik::test::WriteFile;

namespace {

class BackgroundCopiesTest : public ::testing::Test {
protected:
    void SetUp() override { SetBackgroundCopiesEnabled(true); }
    void TearDown() override
    {
        WaitForBackgroundCopies();
        SetBackgroundCopiesEnabled(false);
    }
    QString Path(const char* name) const { return mDir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir mDir;
};

} // namespace

// Outcomes come back on the thread of the event loop, each once, without
// anybody waiting for them.
TEST_F(BackgroundCopiesTest, OutcomesComeBackOnTheEventLoopOnce)
{
    QByteArray big(3 * 1024 * 1024 + 17, 'x');
    WriteFile(Path("source"), big);
    int calls = 0;
    QThread* handedBackOn = nullptr;
    EXPECT_TRUE(CopyInBackground(Path("source"), Path("copy"), [&](const QString& error) {
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        handedBackOn = QThread::currentThread();
        ++calls;
    }));
    QElapsedTimer clock;
    clock.start();
    while (calls == 0 && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    WaitForBackgroundCopies();
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(handedBackOn, QCoreApplication::instance()->thread());
    EXPECT_EQ(ReadFile(Path("copy")), big);
    // The rights come from the open file, which has no name to ask.
    EXPECT_EQ(QFileInfo(Path("copy")).permissions(),
              QFileInfo(Path("source")).permissions() | QFileDevice::WriteOwner);
}

TEST_F(BackgroundCopiesTest, FailuresCarryTheReasonAndLeaveNoFile)
{
    struct TCase {
        const char* what;
        const char* source;
        const char* destination;
        bool failsAtOnce;
    };
    WriteFile(Path("source"), "bytes");
    ASSERT_TRUE(QDir().mkpath(Path("folder")));
    const TCase cases[] = {
        {"missing source", "nothing here", "copy1", true},
        {"source is a folder", "folder", "copy2", true},
        {"destination folder missing", "source", "missing/copy3", false},
    };
    for (const TCase& c : cases) {
        QString outcome = QStringLiteral("not handed back");
        const bool started = CopyInBackground(Path(c.source), Path(c.destination),
                                              [&](const QString& error) { outcome = error; });
        EXPECT_EQ(started, !c.failsAtOnce) << c.what;
        WaitForBackgroundCopies();
        EXPECT_FALSE(outcome.isEmpty()) << c.what;
        EXPECT_NE(outcome, QStringLiteral("not handed back")) << c.what;
        EXPECT_FALSE(QFile::exists(Path(c.destination))) << c.what;
    }
}

// Switched off, the copy is made before the call returns.
TEST_F(BackgroundCopiesTest, SwitchedOffTheCopyIsMadeAtOnce)
{
    SetBackgroundCopiesEnabled(false);
    WriteFile(Path("source"), "now");
    bool handedBack = false;
    EXPECT_TRUE(CopyInBackground(Path("source"), Path("copy"), [&](const QString& error) {
        handedBack = error.isEmpty();
    }));
    EXPECT_TRUE(handedBack);
    EXPECT_EQ(PendingBackgroundCopies(), 0);
    EXPECT_EQ(ReadFile(Path("copy")), QByteArray("now"));
    EXPECT_EQ(QFileInfo(Path("copy")).permissions() & QFileDevice::ReadOwner, QFileDevice::ReadOwner);
}

// Held, a copy reads nothing and hands nothing back until it is let go, and
// what it copies is the file as it was when the copy was asked for, even
// after a save replaced it meanwhile.
TEST_F(BackgroundCopiesTest, HeldCopiesWaitForTheReleaseAndCopyTheFileAsItWas)
{
    WriteFile(Path("source"), "as loaded");
    HoldBackgroundCopies();
    EXPECT_TRUE(BackgroundCopiesHeld());
    int calls = 0;
    QString outcome = QStringLiteral("not handed back");
    EXPECT_TRUE(CopyInBackground(Path("source"), Path("copy"), [&](const QString& error) {
        outcome = error;
        ++calls;
    }));
    // A save replaces the file by a rename, as the program's saves do.
    WriteFile(Path("saved"), "as saved later");
    ASSERT_TRUE(QFile::remove(Path("source")));
    ASSERT_TRUE(QFile::rename(Path("saved"), Path("source")));
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(PendingBackgroundCopies(), 1);
    EXPECT_FALSE(QFile::exists(Path("copy")));

    ReleaseBackgroundCopies();
    EXPECT_FALSE(BackgroundCopiesHeld());
    clock.restart();
    while (calls == 0 && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(outcome.isEmpty()) << outcome.toStdString();
    EXPECT_EQ(ReadFile(Path("copy")), QByteArray("as loaded"));
}

// Whoever waits for the copies never waits for the release: the wait lets
// them go, and a copy asked for afterwards runs as before.
TEST_F(BackgroundCopiesTest, WaitingForHeldCopiesLetsThemGo)
{
    WriteFile(Path("source"), "bytes");
    HoldBackgroundCopies();
    // With nothing under way the hold stays: a load waits before it copies.
    WaitForBackgroundCopies();
    EXPECT_TRUE(BackgroundCopiesHeld());
    QStringList outcomes;
    for (const char* name : {"copy1", "copy2"})
        EXPECT_TRUE(CopyInBackground(Path("source"), Path(name), [&](const QString& error) { outcomes << error; }));
    WaitForBackgroundCopies();
    EXPECT_FALSE(BackgroundCopiesHeld());
    EXPECT_EQ(outcomes, QStringList({QString(), QString()}));
    EXPECT_EQ(PendingBackgroundCopies(), 0);
    EXPECT_EQ(ReadFile(Path("copy1")), QByteArray("bytes"));
    EXPECT_EQ(ReadFile(Path("copy2")), QByteArray("bytes"));
    // Letting go twice, or without a hold, changes nothing.
    ReleaseBackgroundCopies();
    EXPECT_TRUE(CopyInBackground(Path("source"), Path("copy3"), {}));
    WaitForBackgroundCopies();
    EXPECT_EQ(ReadFile(Path("copy3")), QByteArray("bytes"));
}

// A copy that the system refuses part-way (here a file-size limit, as on a
// full disk or a file system with a size cap) says why, and leaves neither
// the copy nor its temporary file behind.
TEST_F(BackgroundCopiesTest, ACopyTheSystemRefusesGivesTheSystemsReason)
{
    WriteFile(Path("source"), QByteArray(256 * 1024, 'x'));
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    struct sigaction ignore {};
    struct sigaction oldAction {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &oldAction), 0);
    struct rlimit limited = old;
    limited.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    QStringList outcomes;
    for (const bool background : {true, false}) {
        SetBackgroundCopiesEnabled(background);
        CopyInBackground(Path("source"), Path(background ? "copy1" : "copy2"),
                         [&](const QString& error) { outcomes << error; });
        WaitForBackgroundCopies();
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::sigaction(SIGXFSZ, &oldAction, nullptr);
    ASSERT_EQ(outcomes.size(), 2);
    for (const QString& outcome : outcomes)
        EXPECT_EQ(outcome, QString::fromLocal8Bit(std::strerror(EFBIG)));
    EXPECT_EQ(QDir(mDir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"source"});
}
