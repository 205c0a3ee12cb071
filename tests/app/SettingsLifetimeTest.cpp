/*
 * Runs the main window over settings written beforehand and checks both ends of their life: the
 * load, with a damaged value named in the log, and the release and save when the window is
 * destroyed. The order matters: values are written, CreateGlobalPrefs loads them, and the end of
 * the form's scope must leave the global pointers null.
 */
#include "platform/registry/Registry.h"
#include "services/FileUtils.h"
#include "services/Logger.h"
#include "services/cComicPrefs.h"
#include "ui/main/fMain.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

QString LogContent()
{
    QFile file(LogFilePath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(SettingsLifetime, MainWindowFreesAndSavesTheSettings)
{
    QDir().mkpath(GetDocumentsProductFolder());
    // Counted from the process's own settings: an earlier run of the main
    // window in this process may have counted already.
    const int runsBefore = TRegistryIniFile(QStringLiteral("\\Software\\KVX\\Comic"), TRegistryHive::CurrentUser())
                               .ReadInteger(QStringLiteral("Settings"), QStringLiteral("Runs"), 0);
    {
        TRegistryIniFile ini(QStringLiteral("\\Software\\KVX\\Comic"));
        ini.WriteInteger(QString(), QStringLiteral("QZLogLevel"), 99);
        ini.WriteString(QStringLiteral("Settings"), QStringLiteral("Cloud Sync Time"), QStringLiteral("yesterday"));
    }
    CreateGlobalPrefs();
    ASSERT_NE(Prefs, nullptr);
    EXPECT_EQ(CurrentLogLevel(), 99);
    {
        TfmMain mainForm;
        // The fresh log of the session still names what the load found damaged.
        const QString log = LogContent();
        EXPECT_TRUE(log.contains(QStringLiteral("NEW LOG SESSION")));
        EXPECT_TRUE(log.contains(QStringLiteral("Cloud Sync Time"))) << log.toStdString();
        EXPECT_NE(Prefs, nullptr);
    }
    EXPECT_EQ(Prefs, nullptr);
    EXPECT_EQ(ComicPrefs, nullptr);
    EXPECT_TRUE(LogContent().contains(QStringLiteral("TfmMainBase - free prefs")));

    // A hive built anew on the settings file, not CurrentUser(), so the checks below look at what
    // was saved.
    TRegistryHive reread(TRegistryHive::DefaultFileName());
    const TRegistryIniFile ini(QStringLiteral("\\Software\\KVX\\Comic"), reread);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Settings"), QStringLiteral("Runs"), 0), runsBefore + 1);
    // The fallback -1 tells a missing entry from the 0 that must have replaced the text
    // "yesterday".
    EXPECT_DOUBLE_EQ(ini.ReadDateTime(QStringLiteral("Settings"), QStringLiteral("Cloud Sync Time"), -1), 0);
    // The log level outlives this test, so 99 must not stay for later ones in the process.
    SetCurrentLogLevel(-1);
}

} // namespace
