/*
 * Checks that one instance holds a name and that later starts hand their request to it and end.
 * Some tests run a small probe process and follow the lines it prints, some register and listen
 * inside this process, and some run the whole program. The holder always has to be up before
 * anything contacts it, so each test first waits for a ready line, a socket file or a finished
 * layout. The name ties lock, socket and processes together, and a test that leaves it taken would
 * disturb the next.
 */
#include "app/AppMain.h"
#include "app/cInstanceChecker.h"
#include "model/cRootItem.h"
#include "services/ProductInfo.h"
#include "support/EventWait.h"
#include "ui/main/fMain.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>
#include <utility>

namespace {

// The process id keeps test processes running side by side apart, and the given word keeps the
// tests within one process apart.
QString UniqueName(const char* what)
{
    return QStringLiteral("Inkvault Test %1 %2").arg(QString::fromLatin1(what)).arg(QCoreApplication::applicationPid());
}

// Reads on until a whole line equals the expected one and drops the lines before it, so successive
// calls must ask for lines in the order they are printed. Lines are compared without surrounding
// white space. Gives false at the timeout, or sooner once the process has ended with no full line
// left.
bool WaitForLine(QProcess& process, const QByteArray& expected, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    QByteArray seen;
    while (timer.elapsed() < timeoutMs) {
        // Buffered lines are looked at first, because waitForReadyRead only reports new data. The
        // 100 ms slices let the loop notice the timeout and the end of a silent process.
        if (process.canReadLine() || process.waitForReadyRead(100)) {
            while (process.canReadLine()) {
                seen = process.readLine().trimmed();
                if (seen == expected)
                    return true;
            }
        }
        // A process that has ended may still have lines in the buffer, so its state alone does not
        // end the search.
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
    // Without this wait the second process could register the name before the first.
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

// The file a later start was given reaches the first as a whole path: a
// relative one is taken from the later start's own working folder.
TEST(SingleInstance, ASecondStartHandsOverItsFileAsAWholePath)
{
    const QString name = UniqueName("file");
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    QProcess first;
    first.start(QStringLiteral(IK_INSTANCE_PROBE), {name});
    ASSERT_TRUE(WaitForLine(first, "first-ready", 10000)) << first.readAllStandardError().toStdString();

    QProcess second;
    second.setWorkingDirectory(dir.path());
    // The file is never created, as only its path is handed over. The detour through "sub" must be
    // gone on arrival: "sub/../x.ikv" started in /d has to come out as /d/x.ikv.
    second.start(QStringLiteral(IK_INSTANCE_PROBE), {name, QStringLiteral("sub/../Meine Sammlung \u00e4.ikv")});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 0);

    ASSERT_TRUE(WaitForLine(first, "activated:" + name.toUtf8(), 10000));
    const QString expected = QDir(dir.path()).filePath(QStringLiteral("Meine Sammlung \u00e4.ikv"));
    // This has to follow the wait for the activation line, since WaitForLine would discard that
    // line while looking for this one.
    EXPECT_TRUE(WaitForLine(first, "open:" + expected.toUtf8(), 10000));
    ASSERT_TRUE(first.waitForFinished(10000));
}

// What another process writes to the socket is outside input: a request
// raises the window, and an open request carries nothing but a whole file
// path, cleaned; anything else in it is refused and only raises the window.
TEST(SingleInstance, RequestsOnTheSocketAreOnlyWholeFilePaths)
{
    const QString name = UniqueName("requests");
    ASSERT_TRUE(TInstanceChecker::RegisterInstance(name));
    // Empty means that the callback has not run, which sets a refused request apart from one that
    // arrived without a file path.
    std::optional<TInstanceChecker::TRequest> received;
    ASSERT_TRUE(TInstanceChecker::Listen(name, [&received](const TInstanceChecker::TRequest& request) {
        received = request;
    }));
    // Base64 keeps a newline inside a path from ending the request line early.
    const auto openLine = [](const QByteArray& path) { return "open:" + path.toBase64() + '\n'; };
    // Caption and path are compared only where an answer is due. An open request always gives the
    // registered name as caption, and an empty path where its content is refused. The zero byte
    // case states its length of 15, as the text would otherwise be cut after "/comics/a".
    const struct {
        const char* what;
        QByteArray line;
        bool answered;
        QString caption;
        QString filePath;
    } cases[] = {
        {"raise", "raise:Some Caption\n", true, QStringLiteral("Some Caption"), {}},
        {"open", openLine("/comics/./old/../Comics.ikv"), true, name, QStringLiteral("/comics/Comics.ikv")},
        {"a newline in the name", openLine("/comics/two\nlines.ikv"), true, name,
         QStringLiteral("/comics/two\nlines.ikv")},
        {"relative", openLine("Comics.ikv"), true, name, {}},
        {"a zero byte", openLine(QByteArray("/comics/a\0b.ikv", 15)), true, name, {}},
        {"not Base64", "open:/comics/Comics.ikv\n", true, name, {}},
        {"empty", "open:\n", true, name, {}},
        {"unknown", "delete:/comics/Comics.ikv\n", false, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The variable outlives the cases, so an answer to the previous one would pass for an
        // answer to this one.
        received.reset();
        QLocalSocket socket;
        socket.connectToServer(TInstanceChecker::SocketPath(name));
        ASSERT_TRUE(socket.waitForConnected(2000));
        socket.write(c.line);
        socket.flush();
        // The instance hangs up once it has read the request.
        EXPECT_TRUE(ik::test::WaitFor([&] { return socket.state() == QLocalSocket::UnconnectedState; }, 3000));
        ASSERT_EQ(received.has_value(), c.answered);
        if (received) {
            EXPECT_EQ(received->caption, c.caption);
            EXPECT_EQ(received->filePath, c.filePath);
        }
    }
    // The registration was made through static calls, so no object going out of scope here gives
    // it back.
    TInstanceChecker::Release();
}

// The program itself: a second start with a collection file ends at once,
// and the running program opens that file.
TEST(SingleInstance, ASecondStartOfTheProgramOpensItsFileInTheFirst)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    QTemporaryDir dir;
    const QString collection = dir.filePath(QStringLiteral("handed over.ikv"));
    QProcess generator;
    generator.start(QStringLiteral(IK_IKVGEN), {QStringLiteral("3"), collection, QStringLiteral("--seed"),
                                                QStringLiteral("2")});
    ASSERT_TRUE(generator.waitForFinished(60000));
    ASSERT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().toStdString();

    QProcess second;
    second.setWorkingDirectory(dir.path());
    bool secondStarted = false;
    QString opened;
    int openedCount = 0;
    QTimer watcher;
    watcher.setInterval(50);
    // Each tick looks for a main window with its layout done, starts the second program on the
    // first tick that finds one, and on later ticks waits for the root to carry the new file name.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        TfmMain* form = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* main = qobject_cast<TfmMain*>(widget); main && main->LayoutInitializeCount() > 0)
                form = main;
        if (!form)
            return;
        // Started as from the desktop in the file's folder, once the first
        // program shows its collection.
        if (!std::exchange(secondStarted, true))
            second.start(QStringLiteral(IK_PROGRAM), {QStringLiteral("handed over.ikv")});
        if (form->Root()->FileName() == collection) {
            watcher.stop();
            // Copied before the exit, because the window is not available for the checks after
            // RunProgram returns.
            opened = form->Root()->FileName();
            openedCount = form->Root()->ItemList()->Count();
            QCoreApplication::exit(0);
        }
    });
    watcher.start();
    // If the file never opens, code 7 ends the run and fails the check for 0.
    QTimer::singleShot(30000, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(RunProgram(*app), 0);
    EXPECT_EQ(opened, collection);
    EXPECT_EQ(openedCount, 3);
    // The first program leaves as soon as the file is open, which may be before the second has
    // ended.
    if (second.state() != QProcess::NotRunning)
        second.waitForFinished(15000);
    EXPECT_EQ(second.state(), QProcess::NotRunning);
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
}

TEST(SingleInstance, NameIsFreeAgainAfterTheFirstEnds)
{
    const QString name = UniqueName("free");
    for (int run = 0; run < 2; ++run) {
        QProcess first;
        first.start(QStringLiteral(IK_INSTANCE_PROBE), {name});
        ASSERT_TRUE(WaitForLine(first, "first-ready", 10000)) << "run " << run;
        first.kill(); // even a crashed instance must not block the next start
        // The next round reuses the name, so the killed process has to be gone before it starts.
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
    // The real program registers under the product title, so UniqueName cannot keep this test
    // apart from another running instance.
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

    // A first start that does not close within 5 seconds is killed, so that it does not go on
    // holding the title.
    first.terminate();
    if (!first.waitForFinished(5000))
        first.kill();
}

} // namespace
