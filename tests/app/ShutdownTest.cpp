#include "app/AppMain.h"
#include "app/cInstanceChecker.h"
#include "platform/registry/Registry.h"
#include "services/ErrorDialog.h"
#include "services/FileUtils.h"
#include "services/ProductInfo.h"
#include "services/cComicPrefs.h"
#include "ui/main/fMain.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QCryptographicHash>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <utility>

namespace {

QByteArray ReadLog(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(Shutdown, TerminationSignalClosesInOrderAndSavesTheSettings)
{
    // The program starts without a settings file (an earlier test of this
    // process may have left one in the test home).
    const QString settings = TRegistryHive::DefaultFileName();
    QFile::remove(settings);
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

QByteArray FileHash(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return file.open(QIODevice::ReadOnly) && hash.addData(&file) ? hash.result() : QByteArray();
}

// One run of the program on a collection file: started as from the desktop,
// it shows the first screen, then a termination signal closes it. Gives the
// "shown of loaded" counts the log reports for the first screen.
std::pair<int, int> RunProgramOn(const QString& collection)
{
    const QString log = GetDocumentsProductFolder() + QStringLiteral("qzlog.log");
    QFile::remove(log);
    QProcess program;
    program.start(QStringLiteral(IK_PROGRAM), {collection});
    EXPECT_TRUE(program.waitForStarted(10000));
    const QRegularExpression shown(QStringLiteral("LayoutInitialize: DONE, (\\d+) of (\\d+) items in the list"));
    QRegularExpressionMatch match;
    QElapsedTimer timer;
    timer.start();
    while (!(match = shown.match(QString::fromUtf8(ReadLog(log)))).hasMatch() && timer.elapsed() < 30000 &&
           program.state() == QProcess::Running)
        QThread::msleep(50);
    EXPECT_TRUE(match.hasMatch()) << program.readAllStandardError().toStdString();
    program.terminate(); // SIGTERM, as at log-out
    EXPECT_TRUE(program.waitForFinished(15000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_TRUE(QString::fromUtf8(ReadLog(log)).contains(QStringLiteral("TfmMainBase - formdestroy")))
        << "the window closed in order";
    return {match.captured(1).toInt(), match.captured(2).toInt()};
}

// The program as a person starts it from the desktop, on a generated
// collection: the window comes up with the comics in its list, a termination
// signal closes it cleanly, and the collection keeps all it held. The close
// saves the collection; the first run also records the sub-collection the
// window chose (a generated file names none), so a second run must leave the
// file byte for byte as the first left it.
TEST(Shutdown, StartedOnACollectionFileShowsItsComicsAndKeepsTheFile)
{
    const QString collection = GetDocumentsProductFolder() + QStringLiteral("generated.ikv");
    ASSERT_TRUE(QDir().mkpath(GetDocumentsProductFolder()));
    QProcess generator;
    generator.start(QStringLiteral(IK_IKVGEN), {QStringLiteral("250"), collection, QStringLiteral("--seed"),
                                                QStringLiteral("5")});
    ASSERT_TRUE(generator.waitForFinished(60000));
    ASSERT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().toStdString();
    const qint64 generatedSize = QFileInfo(collection).size();
    {
        // Every step to the log, which tells when the first screen is complete.
        TRegistryHive hive(TRegistryHive::DefaultFileName());
        hive.SetValue(QStringLiteral("\\Software\\KVX\\Comic"), QStringLiteral("QZLogLevel"), TRegValue::Integer(99));
        ASSERT_TRUE(hive.Flush()) << hive.LastError().toStdString();
    }

    const auto [shown, loaded] = RunProgramOn(collection);
    EXPECT_EQ(loaded, 250) << "the whole collection is loaded";
    EXPECT_GT(shown, 0) << "the list shows comics";
    EXPECT_EQ(QFileInfo(collection).size(), generatedSize) << "the saved collection holds what it held";
    const QByteArray afterFirst = FileHash(collection);

    const auto [shownAgain, loadedAgain] = RunProgramOn(collection);
    EXPECT_EQ(loadedAgain, 250);
    EXPECT_EQ(shownAgain, shown);
    EXPECT_EQ(FileHash(collection), afterFirst) << "an unchanged collection is saved as it was";
    TRegistryHive reread(TRegistryHive::DefaultFileName());
    const TRegistryIniFile ini(QStringLiteral("\\Software\\KVX\\Comic"), reread);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Databases"), QStringLiteral("CurrentDatabase"), QString()), collection)
        << "the opened file is remembered";
}

TfmMain* ShownMainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* form = qobject_cast<TfmMain*>(widget); form && form->isVisible())
            return form;
    }
    return nullptr;
}

// The caption the desktop shows: Qt's platform windows append the
// application display name to every caption that does not already end with it.
QString ShownCaption(const QWidget* window)
{
    const QString title = window->windowTitle();
    const QString name = QGuiApplication::applicationDisplayName();
    return title.endsWith(name) ? title : title + QStringLiteral(" \u2014 ") + name;
}

TEST(Shutdown, TerminationSignalWithAModalWindowOpenClosesInOrder)
{
    // The program runs in this process, so the signal reaches it while the
    // modal window's own event loop runs.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    const struct {
        const char* name;
        std::function<void(TfmMain*)> open;
        const char* modalClass;
    } cases[] = {
        {"About window",
         [](TfmMain* form) { form->findChild<QAction*>(QStringLiteral("cmdAbout"))->trigger(); }, "TfmAbout"},
        {"error message", [](TfmMain*) { ShowErrorDialog(QStringLiteral("The disk is full.")); }, "QMessageBox"},
    };
    for (const auto& c : cases) {
        // The program in this process counts on the process's own settings.
        const int runsBefore = TRegistryIniFile(QStringLiteral("\\Software\\KVX\\Comic"), TRegistryHive::CurrentUser())
                                   .ReadInteger(QStringLiteral("Settings"), QStringLiteral("Runs"), 0);
        QString modalSeen;
        QStringList captions;
        QTimer signaller;
        signaller.setInterval(20);
        QObject::connect(&signaller, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            signaller.stop();
            modalSeen = QString::fromLatin1(modal->metaObject()->className());
            captions << ShownCaption(ShownMainWindow()) << ShownCaption(modal);
            std::raise(SIGTERM); // as at log-out
        });
        QTimer opener;
        opener.setInterval(20);
        QObject::connect(&opener, &QTimer::timeout, [&] {
            TfmMain* form = ShownMainWindow();
            if (!form)
                return;
            opener.stop();
            signaller.start();
            c.open(form); // returns once the modal window is gone
        });
        opener.start();
        // Should the close hang, the run ends with a code that fails the test.
        QTimer::singleShot(30000, [] { QCoreApplication::exit(7); });

        EXPECT_EQ(RunProgram(*app), 0) << c.name;
        EXPECT_EQ(modalSeen, QString::fromLatin1(c.modalClass)) << c.name;
        EXPECT_EQ(Prefs, nullptr) << c.name << ": the settings were freed";
        EXPECT_FALSE(QFileInfo::exists(TInstanceChecker::LockFilePath(ProductInfo::kProductTitle))) << c.name;
        EXPECT_FALSE(QFileInfo::exists(TInstanceChecker::SocketPath(ProductInfo::kProductTitle))) << c.name;
        TRegistryHive reread(TRegistryHive::DefaultFileName());
        const TRegistryIniFile ini(QStringLiteral("\\Software\\KVX\\Comic"), reread);
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("Settings"), QStringLiteral("Runs"), 0), runsBefore + 1)
            << c.name << ": the settings were saved";

        // The product title once in every caption the user sees.
        for (const QString& caption : captions)
            EXPECT_EQ(caption.count(ProductInfo::kProductTitle), 1) << caption.toStdString();
    }
}

} // namespace
