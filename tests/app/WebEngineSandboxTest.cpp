// The program starts wherever its run script runs, as root too (containers,
// build machines, CI): there the web engine runs without its sandbox.
#include "app/WebEngineSandbox.h"
#include "app/cInstanceChecker.h"
#include "platform/registry/Registry.h"
#include "services/FileUtils.h"
#include "services/ProductInfo.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

constexpr char kFlags[] = "QTWEBENGINE_CHROMIUM_FLAGS";

// Puts the engine's flags back as the test found them.
class TFlagsScope {
public:
    TFlagsScope() : mHad(qEnvironmentVariableIsSet(kFlags)), mValue(qgetenv(kFlags)) {}
    ~TFlagsScope()
    {
        if (mHad)
            qputenv(kFlags, mValue);
        else
            qunsetenv(kFlags);
        PrepareWebEngineSandbox(false);
    }

private:
    bool mHad;
    QByteArray mValue;
};

TEST(WebEngineSandbox, AsRootTheFlagIsAddedOnceAndOtherFlagsStay)
{
    TFlagsScope scope;
    const struct {
        const char* before; // nullptr: not set
        bool root;
        const char* after;  // nullptr: not set
    } cases[] = {
        {nullptr, true, "--no-sandbox"},
        {"", true, "--no-sandbox"},
        {"--disable-gpu", true, "--disable-gpu --no-sandbox"},
        {"--no-sandbox --disable-gpu", true, "--no-sandbox --disable-gpu"},
        {nullptr, false, nullptr},
        {"--disable-gpu", false, "--disable-gpu"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.before ? c.before : "(unset)") + (c.root ? " as root" : " as a user"));
        if (c.before)
            qputenv(kFlags, c.before);
        else
            qunsetenv(kFlags);
        EXPECT_EQ(PrepareWebEngineSandbox(c.root), c.root);
        EXPECT_EQ(qEnvironmentVariableIsSet(kFlags), c.after != nullptr);
        if (c.after) {
            EXPECT_EQ(qgetenv(kFlags), QByteArray(c.after));
        }
        EXPECT_EQ(WebEngineSandboxNote().isEmpty(), !c.root);
    }
}

QString ReadText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QStringList CollectionLocks()
{
    QStringList locks;
    QDirIterator files(GetDocumentsProductFolder(), {QStringLiteral("*.ikvlck")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext())
        locks << files.next();
    return locks;
}

// The built program started as the suite's user, with nothing of the test
// run's engine flags: its window comes up with the details page (the web
// engine), a termination signal ends it cleanly, the settings are written
// and no lock is left behind.
TEST(WebEngineSandbox, TheProgramStartsShowsItsWindowAndEndsCleanlyAsTheSuitesUser)
{
    const QString settings = TRegistryHive::DefaultFileName();
    QFile::remove(settings);
    {
        // Every step to the log, which tells when the details page is up.
        TRegistryHive hive(settings);
        hive.SetValue(QStringLiteral("\\Software\\KVX\\Comic"), QStringLiteral("QZLogLevel"), TRegValue::Integer(99));
        ASSERT_TRUE(hive.Flush()) << hive.LastError().toStdString();
    }
    const qint64 settingsBefore = QFileInfo(settings).size();
    ASSERT_TRUE(QDir().mkpath(GetDocumentsProductFolder()));
    const QString log = GetDocumentsProductFolder() + QStringLiteral("qzlog.log");
    QFile::remove(log);

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QString::fromLatin1(kFlags));
    environment.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(IK_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    // The details page is built once the window has shown its first screen.
    QElapsedTimer timer;
    timer.start();
    while (!ReadText(log).contains(QStringLiteral("TimedUpdateInfoPanel: DONE")) && timer.elapsed() < 60000
           && program.state() == QProcess::Running)
        QThread::msleep(50);
    const QString started = ReadText(log);
    ASSERT_EQ(program.state(), QProcess::Running) << program.readAllStandardError().toStdString();
    ASSERT_TRUE(started.contains(QStringLiteral("TimedUpdateInfoPanel: DONE"))) << started.toStdString();
    EXPECT_TRUE(started.contains(QStringLiteral("LayoutInitialize: DONE"))) << "the window showed its list";
    const bool root = ::geteuid() == 0;
    EXPECT_EQ(started.contains(QStringLiteral("without its sandbox")), root) << started.toStdString();
    EXPECT_FALSE(CollectionLocks().isEmpty()) << "the open collection is locked while the program runs";
    // Give the engine's own start a moment to fail, should it refuse.
    QThread::msleep(1000);
    ASSERT_EQ(program.state(), QProcess::Running) << program.readAllStandardError().toStdString();

    program.terminate(); // SIGTERM, as at log-out
    ASSERT_TRUE(program.waitForFinished(20000));
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << errors.toStdString();
    EXPECT_EQ(errors.contains(QStringLiteral("without its sandbox")), root);
    EXPECT_TRUE(ReadText(log).contains(QStringLiteral("TfmMainBase - free prefs"))) << "the window closed in order";
    EXPECT_GT(QFileInfo(settings).size(), settingsBefore) << "the settings were written";
    TRegistryHive reread(settings);
    const TRegistryIniFile ini(QStringLiteral("\\Software\\KVX\\Comic"), reread);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Settings"), QStringLiteral("Runs"), 0), 1);
    EXPECT_FALSE(QFileInfo::exists(TInstanceChecker::LockFilePath(ProductInfo::kProductTitle)));
    EXPECT_TRUE(CollectionLocks().isEmpty()) << CollectionLocks().join(QLatin1Char(' ')).toStdString();
}

} // namespace
