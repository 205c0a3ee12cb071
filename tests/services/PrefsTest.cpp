/*
 * Checks how the comic settings are loaded, defaulted, repaired and saved through a registry-like
 * hive kept in an INI file. The usual path is to seed the file through a raw view, load a settings
 * object from it, compare its getters, then free that object and read the file back. Freeing is
 * what saves, so the order of frees and reopens decides what the next step sees. The settings
 * object and the raw views both work on a hive that has to outlive them. The last test uses the
 * global settings and the default hive file instead of a temporary one.
 */
#include "platform/registry/Registry.h"
#include "services/FileUtils.h"
#include "services/Logger.h"
#include "services/cComicPrefs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>

namespace {

// The key under which the tests seed and read back values. The leading backslash is optional for
// lookups: the global test at the end reads the same root without it.
const QString kRoot = QStringLiteral("\\Software\\KVX\\Comic");
const QString kSettings = QStringLiteral("Settings");

// The test framework builds a new fixture for each test, so the temporary folder and its settings
// file start out empty. The log file, the log level and the documents folder are shared by the
// tests, which is why SetUp and TearDown deal with those.
class PrefsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Both paths are independent of mDir. A log left by an earlier test would otherwise still
        // be there when a test searches the log for a message.
        QDir().mkpath(GetDocumentsProductFolder());
        QFile::remove(LogFilePath());
    }

    void TearDown() override
    {
        // The settings object was built on *mHive and saves itself when freed, so it has to go
        // before the hive does.
        mPrefs.reset();
        mHive.reset();
        // Loading settings can change the process-wide log level, so it is put back to -1, the
        // level the tests treat as off. Without this a level from one test would carry over into
        // the next.
        SetCurrentLogLevel(-1);
    }

    // The name stays the same throughout a test, so each reopened hive reads what the previous
    // settings object or Seed left behind.
    QString FileName() const { return mDir.path() + QStringLiteral("/registry.ini"); }

    // Writes values into the settings file as an earlier run would have left them.
    void Seed(const std::function<void(TRegistryIniFile&)>& fill) const
    {
        // This hive is separate from mHive. Free mPrefs before seeding a second time, because an
        // open settings object would later save its own values over the seeded ones.
        TRegistryHive hive(FileName());
        {
            // The view works on the hive, so its scope ends before the flush.
            TRegistryIniFile ini(kRoot, hive);
            fill(ini);
        }
        // In a helper, ASSERT_TRUE leaves only the helper itself. A failed flush marks the test as
        // failed, but the calling test still carries on with its next line.
        ASSERT_TRUE(hive.Flush());
    }

    // Loads the settings from the file as a new program start would, which also counts as one more
    // run. The returned reference dies at the next Open, CloseAndRead or mPrefs.reset().
    TComicPrefs& Open()
    {
        // Freed first so that its values are in the file before the new hive reads it. The
        // assignment below builds the new hive before it destroys the old one, so saving can't be
        // left to the old hive's destructor.
        mPrefs.reset();
        mHive = std::make_unique<TRegistryHive>(FileName());
        mPrefs = std::make_unique<TComicPrefs>(*mHive);
        return *mPrefs;
    }

    // Frees the settings (which saves them) and gives a fresh view on the file.
    std::unique_ptr<TRegistryIniFile> CloseAndRead()
    {
        // References obtained from Open() are invalid after this line. The view returned below
        // works on *mHive, so it must be dropped before another Open() or CloseAndRead() replaces
        // that hive.
        mPrefs.reset();
        mHive = std::make_unique<TRegistryHive>(FileName());
        return std::make_unique<TRegistryIniFile>(kRoot, *mHive);
    }

    static QString LogContent()
    {
        QFile file(LogFilePath());
        // A log that can't be opened gives an empty string, so a search for a message simply fails
        // in the calling test.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Members are destroyed in reverse order, so even without TearDown the settings would go
    // first, then the hive, then the folder holding the file.
    QTemporaryDir mDir;
    std::unique_ptr<TRegistryHive> mHive;
    std::unique_ptr<TComicPrefs> mPrefs;
};

// Nothing is seeded, so every getter has to supply its own default. The second half checks which
// of those defaults reach the file and which names stay out of it.
TEST_F(PrefsTest, EmptyRegistryGivesEveryDefaultAndSavesTheWholeSet)
{
    TComicPrefs& prefs = Open();
    const QString documents = GetDocumentsProductFolder();
    EXPECT_EQ(prefs.DataFolder(), documents);
    EXPECT_EQ(prefs.BackupFolder(), documents + QStringLiteral("Backup/"));
    EXPECT_EQ(prefs.UserTemplatesFolder(), documents + QStringLiteral("Templates/"));
    // Unlike the other folders, this default is wrapped in double quotes.
    EXPECT_EQ(prefs.FileScanFolder(), QLatin1Char('"') + documents + QLatin1Char('"'));
    EXPECT_EQ(prefs.ImageBaseFolder(), documents + QStringLiteral("Images/"));
    EXPECT_EQ(prefs.CurrentImageFolder(), prefs.ImageBaseFolder());
    EXPECT_EQ(prefs.LookupItemImagesFolder(), documents + QStringLiteral("Images/Listitemimages/"));
    EXPECT_EQ(prefs.ThumbnailBaseFolder(), documents + QStringLiteral("Thumbnails/"));
    EXPECT_EQ(prefs.TempImageFolder(), GetLocalAppDataProductFolder() + QStringLiteral("Temp/Images/"));
    // Loading adds one to the stored count, and a missing count is taken as 0.
    EXPECT_EQ(prefs.RunCount(), 1);
    EXPECT_EQ(prefs.NrDaysBetweenupdateChecks(), 7);
    // With no stored date the moment of loading is used, so only a lower bound can be compared.
    EXPECT_GT(prefs.LastUpdateCheck(), 40000.0); // now
    EXPECT_EQ(prefs.DefaultLoanPeriod(), 21);
    EXPECT_EQ(prefs.CoverDropAction(), daPrompt);
    EXPECT_EQ(prefs.ScaleDownLimit(), 500);
    EXPECT_EQ(prefs.CapitalizationMethod(), 4);
    EXPECT_EQ(prefs.LanguageIndex(), 1);
    EXPECT_EQ(prefs.UserFontName(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(prefs.SkinName(), QStringLiteral("KVXDark"));
    EXPECT_EQ(prefs.SkinType(), 0);
    EXPECT_EQ(prefs.UserDefinedTitle(), QStringLiteral("User Defined"));
    EXPECT_EQ(prefs.QuickSearchFieldID(), -1);
    EXPECT_EQ(prefs.QZLogLevel(), -1);
    EXPECT_FALSE(prefs.WriteDebugFiles());
    EXPECT_EQ(prefs.DebugFilesFolder(), documents);
    EXPECT_EQ(prefs.ZBHomePageName(), QStringLiteral("Tarnwell Homepage"));
    EXPECT_EQ(prefs.ZBEdition(), QStringLiteral("TWUS"));
    EXPECT_TRUE(prefs.CompressionGUID().isNull());
    EXPECT_TRUE(prefs.AutoIncIndex());
    EXPECT_TRUE(prefs.ConfirmItemRemoval());
    EXPECT_FALSE(prefs.AppReadOnly());
    EXPECT_TRUE(prefs.DetectWebCam());
    EXPECT_EQ(prefs.IssueDisplay(), idNormal);
    EXPECT_EQ(prefs.DoubleclickAction(), dcaAction);
    EXPECT_EQ(prefs.IkvDownloadBackCover(), dbAlways);
    EXPECT_EQ(prefs.DownloadKeyInfo(), 1);
    EXPECT_EQ(prefs.OverrideKeyInfo(), 0);
    EXPECT_EQ(prefs.UpdateFrontCoverPref(), 1);
    EXPECT_EQ(prefs.UpdateBackCoverPref(), 0);
    EXPECT_EQ(prefs.UpdatePagesPref(), 1);
    EXPECT_EQ(prefs.DownloadBackCoverPref(), dbAlways);
    EXPECT_EQ(prefs.DownloadPlotPref(), 1);
    EXPECT_EQ(prefs.DownloadSeriesPref(), 1);
    EXPECT_EQ(prefs.RegistryRoot(), kRoot);

    // The object behind prefs is freed here; from now on only ini may be used.
    const auto ini = CloseAndRead();
    EXPECT_EQ(ini->ReadString(kSettings, QStringLiteral("Use Skin"), QString()), QStringLiteral("1"));
    // The fallback of -5 is a value the program wouldn't store here, so a result of 0 proves that
    // 0 was really written and isn't just the answer for a missing entry.
    EXPECT_EQ(ini->ReadInteger(kSettings, QStringLiteral("Skin Type"), -5), 0);
    EXPECT_EQ(ini->ReadInteger(kSettings, QStringLiteral("Runs"), -5), 1);
    // A null GUID is stored as its full text form, not as an empty string.
    EXPECT_EQ(ini->ReadString(QStringLiteral("Webcam"), QStringLiteral("Compression"), QString()),
              QStringLiteral("{00000000-0000-0000-0000-000000000000}"));
    EXPECT_EQ(ini->ReadString(QStringLiteral("Folders"), QStringLiteral("App"), QString()), GetExeFolder());
    EXPECT_FALSE(ini->ReadString(QStringLiteral("Version info"), QStringLiteral("Version"), QString()).isEmpty());
    // The update rules have one entry for each field. The download rules have one fewer, because
    // the series is always taken and its rule is therefore not stored.
    EXPECT_EQ(ini->ReadSection(QStringLiteral("Update Settings")).size(), kComicRuleFieldCount);
    EXPECT_EQ(ini->ReadSection(QStringLiteral("Download Settings")).size(), kComicRuleFieldCount - 1);
    EXPECT_FALSE(ini->ValueExists(QStringLiteral("Download Settings"), QStringLiteral("Series")));
    // Values the program only reads are never written.
    for (const auto& [section, name] : {std::pair{QString(), QStringLiteral("QZLogLevel")},
                                        std::pair{QString(), QStringLiteral("WriteDebugFiles")},
                                        std::pair{QString(), QStringLiteral("DebugFilesFolder")},
                                        std::pair{kSettings, QStringLiteral("ReadOnly")},
                                        std::pair{kSettings, QStringLiteral("WriteTesselLog")},
                                        std::pair{kSettings, QStringLiteral("DownloadFrontCover")},
                                        std::pair{QStringLiteral("Zelbrook"), QStringLiteral("Edition")}})
        EXPECT_FALSE(ini->ValueExists(section, name)) << name.toStdString();
}

// Sets one or more values of each kind, frees the settings, loads them again and compares. Most
// must come back unchanged; the folders gain a closing slash and the series rule returns to 1.
TEST_F(PrefsTest, EverySettingKindRoundTripsThroughTheFile)
{
    const QString folder = mDir.path() + QStringLiteral("/data");
    // The folder has to exist, because a stored folder that is missing is replaced by its default
    // on loading.
    QDir().mkpath(folder);
    {
        TComicPrefs& prefs = Open();
        prefs.SetDataFolder(folder);
        prefs.SetImageBaseFolder(folder);
        // Comma, quotes, equals sign and @ all have a meaning in INI syntax, so this text only
        // survives if it is escaped on writing and unescaped on reading.
        prefs.SetUserFontName(QStringLiteral("Font, with \"quotes\" = @"));
        prefs.SetConfirmItemRemoval(false);
        prefs.SetShowSortNamesInTree(true);
        // A negative number shows that the sign is kept and that no lower limit of zero is applied
        // to this setting.
        prefs.SetDefaultLoanPeriod(-14);
        prefs.SetCoverDropAction(daLink);
        prefs.SetSkinType(1);
        // This and the other fractional dates (-2.25 and 45000.125) are exact in binary, so any
        // difference after loading comes from the storage format and not from rounding.
        prefs.SetLastCloudSyncTime(45123.5);
        prefs.SetLastiPhoneSync(-2.25);
        prefs.SetCompressionGUID(QUuid(QStringLiteral("{6F2D1E07-3A8B-4C5D-9E0F-1A2B3C4D5E6F}")));
        prefs.SetQuickSearchFieldID(42);
        prefs.SetCurrentDatabaseFilename(QStringLiteral("/home/u/My Comics.ikv"));
        prefs.SetIssueDisplay(idSlash);
        prefs.SetDoubleclickAction(dcaDetails);
        prefs.SetShowSeriesSortNamesInTree(true);
        prefs.SetLocalCurrency(QStringLiteral("EUR"));
        prefs.SetLastCustomLabelRefresh(45000.125);
        prefs.SetUpdatePlotPref(kUpdateReplace);
        prefs.SetUpdateBackCoverPref(kUpdateEmptyFields);
        prefs.SetDownloadBackCoverPref(dbWrapAround);
        prefs.SetDownloadCreatorsPref(0);
        prefs.SetDownloadSeriesPref(0); // always taken
        prefs.SetOverrideKeyInfo(2);    // replace and clear, the largest choice
        prefs.Proxy().mServer = QStringLiteral("proxy.local");
        prefs.Proxy().mPort = QStringLiteral("3128");
        prefs.Proxy().mUserID = QStringLiteral("me");
        prefs.Proxy().mPassword = QStringLiteral("pr0xy-s3cret");
    }
    mPrefs.reset();
    TComicPrefs& prefs = Open();
    // The folder was set without a closing slash and comes back with one, so callers can append a
    // file name directly.
    EXPECT_EQ(prefs.DataFolder(), folder + QLatin1Char('/'));
    EXPECT_EQ(prefs.ImageBaseFolder(), folder + QLatin1Char('/'));
    EXPECT_EQ(prefs.UserFontName(), QStringLiteral("Font, with \"quotes\" = @"));
    EXPECT_FALSE(prefs.ConfirmItemRemoval());
    EXPECT_TRUE(prefs.ShowSortNamesInTree());
    EXPECT_EQ(prefs.DefaultLoanPeriod(), -14);
    EXPECT_EQ(prefs.CoverDropAction(), daLink);
    EXPECT_EQ(prefs.SkinType(), 1);
    EXPECT_DOUBLE_EQ(prefs.LastCloudSyncTime(), 45123.5);
    EXPECT_DOUBLE_EQ(prefs.LastiPhoneSync(), -2.25);
    EXPECT_EQ(prefs.CompressionGUID(), QUuid(QStringLiteral("{6F2D1E07-3A8B-4C5D-9E0F-1A2B3C4D5E6F}")));
    EXPECT_EQ(prefs.QuickSearchFieldID(), 42);
    EXPECT_EQ(prefs.CurrentDatabaseFilename(), QStringLiteral("/home/u/My Comics.ikv"));
    EXPECT_EQ(prefs.IssueDisplay(), idSlash);
    EXPECT_EQ(prefs.DoubleclickAction(), dcaDetails);
    EXPECT_TRUE(prefs.ShowSeriesSortNamesInTree());
    EXPECT_EQ(prefs.LocalCurrency(), QStringLiteral("EUR"));
    EXPECT_DOUBLE_EQ(prefs.LastCustomLabelRefresh(), 45000.125);
    EXPECT_EQ(prefs.UpdatePlotPref(), kUpdateReplace);
    EXPECT_EQ(prefs.UpdateBackCoverPref(), kUpdateEmptyFields);
    EXPECT_EQ(prefs.DownloadBackCoverPref(), dbWrapAround);
    EXPECT_EQ(prefs.DownloadCreatorsPref(), 0);
    // It was set to 0 above, but the series can't be switched off.
    EXPECT_EQ(prefs.DownloadSeriesPref(), 1);
    EXPECT_EQ(prefs.OverrideKeyInfo(), 2);
    // The first Open() counted run 1 and saved it; the second one loaded 1 and made it 2.
    EXPECT_EQ(prefs.RunCount(), 2);
    EXPECT_EQ(prefs.Proxy().mServer, QStringLiteral("proxy.local"));
    EXPECT_EQ(prefs.Proxy().mPort, QStringLiteral("3128"));
    EXPECT_EQ(prefs.Proxy().mUserID, QStringLiteral("me"));
    EXPECT_EQ(prefs.Proxy().mPassword, QStringLiteral("pr0xy-s3cret"));
}

TEST_F(PrefsTest, ProxyPasswordIsNeverStoredInTheClear)
{
    // Seeds the password under its plain name, the form that loading has to accept and saving has
    // to replace.
    Seed([](TRegistryIniFile& ini) {
        ini.WriteString(QStringLiteral("Proxy"), QStringLiteral("Server"), QStringLiteral("proxy.local"));
        ini.WriteString(QStringLiteral("Proxy"), QStringLiteral("Password"), QStringLiteral("old-plain-pw"));
    });
    EXPECT_EQ(Open().Proxy().mPassword, QStringLiteral("old-plain-pw"));
    // No port was seeded, so this is the default. This second Open() also frees the first settings
    // object, so from here the password comes from what that object saved.
    EXPECT_EQ(Open().Proxy().mPort, QStringLiteral("8080"));
    {
        // The block drops the view before the Open() at the end of the test replaces the hive
        // under it.
        const auto ini = CloseAndRead();
        EXPECT_FALSE(ini->ValueExists(QStringLiteral("Proxy"), QStringLiteral("Password")));
        EXPECT_FALSE(ini->ReadString(QStringLiteral("Proxy"), QStringLiteral("ProtectedPassword"), QString()).isEmpty());
    }
    // Searches the raw bytes of the file, because a plain copy stored under some other name would
    // escape the two checks by name above.
    QFile file(FileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("old-plain-pw"));
    // The plain entry is gone by now, so the text can only have been recovered from the protected
    // one.
    EXPECT_EQ(Open().Proxy().mPassword, QStringLiteral("old-plain-pw"));
}

TEST_F(PrefsTest, StoredValuesFollowTheGeneralRules)
{
    const QString missing = mDir.path() + QStringLiteral("/gone/");
    // Mixes values that are honoured, values that are converted and folders that don't exist, so
    // that one load passes through several rules.
    Seed([&missing](TRegistryIniFile& ini) {
        ini.WriteString(kSettings, QStringLiteral("Use Skin"), QStringLiteral("0"));
        ini.WriteString(kSettings, QStringLiteral("Runs"), QStringLiteral("4"));
        ini.WriteString(QStringLiteral("Folders"), QStringLiteral("Data"), missing);
        ini.WriteString(kSettings, QStringLiteral("ImageBaseFolder"), missing);
        ini.WriteBool(kSettings, QStringLiteral("AutoRetrieveAllMatches"), true);
        ini.WriteBool(kSettings, QStringLiteral("ReadOnly"), true);
        ini.WriteInteger(QString(), QStringLiteral("QZLogLevel"), 3);
        ini.WriteBool(QString(), QStringLiteral("WriteDebugFiles"), true);
    });
    TComicPrefs& prefs = Open();
    // Only the older "Use Skin" switch was seeded, without a "Skin Type". A switch of 0 then gives
    // skin type 2, while an empty registry gives type 0.
    EXPECT_EQ(prefs.SkinType(), 2);
    EXPECT_EQ(prefs.RunCount(), 5);
    // The stored folder doesn't exist, so the default takes its place, and the end of this test
    // shows that the default is also written back.
    EXPECT_EQ(prefs.DataFolder(), GetDocumentsProductFolder());
    EXPECT_EQ(prefs.ImageBaseFolder(), GetDocumentsProductFolder() + QStringLiteral("Images/"));
    // This one was stored as true, yet it loads as false and is saved as false: the stored value
    // isn't carried over to a new run.
    EXPECT_FALSE(prefs.AutoRetrieveAllMatches());
    EXPECT_TRUE(prefs.AppReadOnly());
    EXPECT_TRUE(prefs.WriteDebugFiles());
    // Loading passes the stored level on to the logger, and the setter below does the same at
    // once, without a save or a reload.
    EXPECT_EQ(CurrentLogLevel(), 3);
    prefs.SetQZLogLevel(99);
    EXPECT_EQ(CurrentLogLevel(), 99);

    // The Options dialog's forms.
    const struct {
        // The position in the dialog's list, the days it stands for, and the position read back
        // from those days. Position 2 gives 30 days and reads back as 2, while 5 and -1 lie
        // outside the list and act like position 0.
        int index;
        int days;
        int readBack;
    } days[] = {{0, 0, 0}, {1, 7, 1}, {2, 30, 2}, {3, -1, 3}, {5, 0, 0}, {-1, 0, 0}};
    for (const auto& c : days) {
        prefs.SetNrDaysBetweenupdateChecksIdx(c.index);
        EXPECT_EQ(prefs.NrDaysBetweenupdateChecks(), c.days) << c.index;
        EXPECT_EQ(prefs.NrDaysBetweenupdateChecksIdx(), c.readBack) << c.index;
    }
    // 14 days matches no list entry and is shown as position 1, the same as 7 days.
    prefs.SetNrDaysBetweenupdateChecks(14);
    EXPECT_EQ(prefs.NrDaysBetweenupdateChecksIdx(), 1);
    // Qt's setProperty returns true only for a declared property that accepts the value, so these
    // checks also prove that the names used by the forms exist.
    EXPECT_TRUE(prefs.setProperty("AfterEditStayInFolderInt", 2));
    EXPECT_FALSE(prefs.AfterEditStayInFolder());
    EXPECT_TRUE(prefs.setProperty("AfterEditStayInFolderInt", 1));
    EXPECT_EQ(prefs.property("AfterEditStayInFolderInt").toInt(), 1);
    prefs.SetIssueDisplayInt(idDash);
    // A position of -1, as when nothing is selected, is ignored and the dash set just before
    // stays.
    prefs.SetIssueDisplayInt(-1);
    EXPECT_EQ(prefs.IssueDisplay(), idDash);
    EXPECT_TRUE(prefs.setProperty("CoverDropActionInt", 0));
    // The dialog position and the stored choice are numbered separately: position 0 selects copy
    // and link.
    EXPECT_EQ(prefs.CoverDropAction(), daCopyAndLink);
    // Without the C++ escapes this is C: followed by three backslashes and Data. The run shrinks
    // to a single backslash, and the closing separator added is a backslash as well.
    EXPECT_TRUE(prefs.setProperty("BackupFolder", QStringLiteral("C:\\\\\\Data")));
    EXPECT_EQ(prefs.BackupFolder(), QStringLiteral("C:\\Data\\"));

    const auto ini = CloseAndRead();
    // Skin type 2 is saved with the older switch still at 0, so both entries keep agreeing.
    EXPECT_EQ(ini->ReadString(kSettings, QStringLiteral("Use Skin"), QString()), QStringLiteral("0"));
    EXPECT_EQ(ini->ReadInteger(kSettings, QStringLiteral("Runs"), 0), 5);
    EXPECT_EQ(ini->ReadString(QStringLiteral("Folders"), QStringLiteral("Data"), QString()), GetDocumentsProductFolder());
    EXPECT_FALSE(ini->ReadBool(kSettings, QStringLiteral("AutoRetrieveAllMatches"), true));
}

TEST_F(PrefsTest, EmptyStoredFoldersFallBackToTheirDefaults)
{
    // An empty folder once became "/" (the root) and was written back so.
    const QString documents = GetDocumentsProductFolder();
    const struct {
        const char* section;
        const char* name;
        QString fallback;
        // The getters are taken from the base class and called on a TComicPrefs, which lets a
        // single table cover all the folders.
        QString (TVellorPrefs::*read)() const;
    } folders[] = {
        {"Folders", "Data", documents, &TVellorPrefs::DataFolder},
        {"Folders", "Backup", documents + QStringLiteral("Backup/"), &TVellorPrefs::BackupFolder},
        {"Folders", "UserTemplates", documents + QStringLiteral("Templates/"), &TVellorPrefs::UserTemplatesFolder},
        {"Folders", "UserFiles", documents, &TVellorPrefs::UserFilesFolder},
        {"Folders", "MediaFiles", documents, &TVellorPrefs::CurrentMediaFolder},
        {"Settings", "ImageBaseFolder", documents + QStringLiteral("Images/"), &TVellorPrefs::ImageBaseFolder},
        {"Settings", "LookupItemImagesFolder", documents + QStringLiteral("Images/Listitemimages/"),
         &TVellorPrefs::LookupItemImagesFolder},
        {"Settings", "ThumbnailBaseFolder", documents + QStringLiteral("Thumbnails/"),
         &TVellorPrefs::ThumbnailBaseFolder},
        {"", "DebugFilesFolder", documents, &TVellorPrefs::DebugFilesFolder},
    };
    // Tries a truly empty text and one made of blanks; both must count as no folder. The second
    // round seeds over the defaults that the first round saved.
    for (const QString& stored : {QString(), QStringLiteral("  ")}) {
        Seed([&](TRegistryIniFile& ini) {
            for (const auto& f : folders)
                ini.WriteString(QString::fromLatin1(f.section), QString::fromLatin1(f.name), stored);
        });
        TComicPrefs& prefs = Open();
        for (const auto& f : folders)
            EXPECT_EQ((prefs.*f.read)(), f.fallback) << f.name << " stored as \"" << stored.toStdString() << '"';
        // Reading the file as well proves that the repaired folder replaces the empty one on disk,
        // so the next start finds a proper path.
        const auto ini = CloseAndRead();
        for (const auto& f : folders) {
            if (QString::fromLatin1(f.section).isEmpty())
                continue; // read only, never written
            EXPECT_EQ(ini->ReadString(QString::fromLatin1(f.section), QString::fromLatin1(f.name), QString()),
                      f.fallback)
                << f.name;
        }
    }

    // Paths built on an empty folder stay relative instead of landing under "/".
    EXPECT_EQ(FixDrivePath(QString()), QString());
    EXPECT_EQ(MakeAbsolutePath(QStringLiteral("images/a.jpg"), QString()), QStringLiteral("images/a.jpg"));
    TComicPrefs& prefs = Open();
    // The fallback belongs to loading. The setter takes an empty folder as it is and doesn't turn
    // it into "/" either.
    prefs.SetBackupFolder(QString());
    EXPECT_EQ(prefs.BackupFolder(), QString());
}

TEST_F(PrefsTest, RunCountStopsAtItsLargestValue)
{
    // The second column is the count while the program runs and also what is saved. From 4 it
    // becomes 5; from the largest 32-bit value it stays there, since adding one would overflow to
    // a negative number.
    const struct {
        qint32 stored;
        qint32 during;
    } cases[] = {{0, 1}, {4, 5}, {std::numeric_limits<qint32>::max() - 1, std::numeric_limits<qint32>::max()},
                 {std::numeric_limits<qint32>::max(), std::numeric_limits<qint32>::max()}};
    for (const auto& c : cases) {
        Seed([&c](TRegistryIniFile& ini) { ini.WriteInteger(kSettings, QStringLiteral("Runs"), c.stored); });
        EXPECT_EQ(Open().RunCount(), c.during) << c.stored;
        // The count goes up on loading only, so the file must hold the value seen during the run
        // and not one more.
        EXPECT_EQ(CloseAndRead()->ReadInteger(kSettings, QStringLiteral("Runs"), 0), c.during) << c.stored;
    }
}

TEST_F(PrefsTest, AddRulesFollowTheOlderSwitchesUntilSaved)
{
    // Each case seeds some switches and lists the rules expected from them. A rule without an
    // entry of its own is derived from the older switch for that field; a stored rule takes
    // precedence.
    const struct {
        const char* what;
        std::function<void(TRegistryIniFile&)> seed;
        // The older back cover choice and the newer rule are read separately. In the last case the
        // choice stays at dbAlways, while the stored rule of 0 gives dbNever.
        int backCoverVersion;
        int backCoverRule;
        int plotRule;
        int frontCoverRule;
    } cases[] = {
        {"old back cover off",
         [](TRegistryIniFile& ini) { ini.WriteBool(kSettings, QStringLiteral("DownloadBackCover"), false); }, dbNever, dbNever, 1, 1},
        {"wrap-around only",
         [](TRegistryIniFile& ini) { ini.WriteInteger(kSettings, QStringLiteral("IkvDownloadBackCover"), 1); }, dbWrapAround,
         dbWrapAround, 1, 1},
        {"older per-field switches",
         [](TRegistryIniFile& ini) {
             ini.WriteBool(kSettings, QStringLiteral("DownloadPlot"), false);
             ini.WriteBool(kSettings, QStringLiteral("DownloadFrontCover"), false);
         },
         dbAlways, dbAlways, 0, 0},
        {"saved rules win",
         [](TRegistryIniFile& ini) {
             ini.WriteBool(kSettings, QStringLiteral("DownloadPlot"), false);
             // The older switch says no and the stored rule says 1, so the plot is downloaded.
             ini.WriteInteger(QStringLiteral("Download Settings"), QStringLiteral("Plot"), 1);
             ini.WriteInteger(QStringLiteral("Download Settings"), QStringLiteral("Back Cover"), 0);
             ini.WriteInteger(QStringLiteral("Download Settings"), QStringLiteral("Series"), 0);
         },
         dbAlways, dbNever, 1, 1},
    };
    for (const auto& c : cases) {
        // Freed before seeding, because Open() would otherwise save the previous case's settings
        // over the new file. The file is removed so that no entry of an earlier case is left to
        // win.
        mPrefs.reset();
        QFile::remove(FileName());
        Seed(c.seed);
        TComicPrefs& prefs = Open();
        EXPECT_EQ(prefs.IkvDownloadBackCover(), c.backCoverVersion) << c.what;
        EXPECT_EQ(prefs.DownloadBackCoverPref(), c.backCoverRule) << c.what;
        EXPECT_EQ(prefs.DownloadPlotPref(), c.plotRule) << c.what;
        EXPECT_EQ(prefs.DownloadFrontCoverPref(), c.frontCoverRule) << c.what;
        // Holds for each case, even the one that stores 0 for the series.
        EXPECT_EQ(prefs.DownloadSeriesPref(), 1) << c.what;
    }
}

TEST_F(PrefsTest, DamagedValuesFallBackToTheirDefaultsWithALogLine)
{
    // The damage comes in three sorts: a wrong stored type, such as binary data for a text; text
    // that can't be converted, such as "lots" for a number; and values out of range, such as skin
    // type 7 or a loan period too large for 32 bits.
    const struct {
        const char* section;
        const char* name;
        // The section and name are passed in, so the entry that gets damaged and the name searched
        // for in the log can't drift apart.
        std::function<void(TRegistryIniFile&, const QString&, const QString&)> write;
        std::function<bool(const TComicPrefs&)> isDefault;
    } cases[] = {
        {"Settings", "Cloud Sync Time",
         [](TRegistryIniFile& ini, const QString& s, const QString& n) { ini.WriteString(s, n, QStringLiteral("2024-05-01")); },
         [](const TComicPrefs& p) { return p.LastCloudSyncTime() == 0; }},
        {"Settings", "DailyUpdateCheck",
         [](TRegistryIniFile& ini, const QString& s, const QString& n) { ini.WriteBinaryData(s, n, QByteArray(4, '\x7f')); },
         [](const TComicPrefs& p) { return p.LastDailyUpdateCheck() == 0; }},
        {"Settings", "LastUpdateCheck",
         [](TRegistryIniFile& ini, const QString& s, const QString& n) { ini.WriteFloat(s, n, 1e300); },
         [](const TComicPrefs& p) { return p.LastUpdateCheck() > 40000 && p.LastUpdateCheck() < 3000000; }},
        {"Webcam", "Compression",
         [](TRegistryIniFile& ini, const QString& s, const QString& n) { ini.WriteString(s, n, QStringLiteral("{not-a-guid}")); },
         [](const TComicPrefs& p) { return p.CompressionGUID().isNull(); }},
        {"Settings", "Skin Type",
         [](TRegistryIniFile& ini, const QString& s, const QString& n) { ini.WriteInteger(s, n, 7); },
         [](const TComicPrefs& p) { return p.SkinType() == 0; }},
        {"Settings", "CoverDropAction",
         [](TRegistryIniFile& ini, const QString& s, const QString& n) { ini.WriteInteger(s, n, -3); },
         [](const TComicPrefs& p) { return p.CoverDropAction() == daPrompt; }},
        {"Settings", "IssueDisplay",
         [](TRegistryIniFile& ini, const QString& s, const QString& n) { ini.WriteInteger(s, n, 4); },
         [](const TComicPrefs& p) { return p.IssueDisplay() == idNormal; }},
        {"Update Settings", "Front Cover",
         [](TRegistryIniFile& ini, const QString& s, const QString& n) { ini.WriteInteger(s, n, 3); },
         [](const TComicPrefs& p) { return p.UpdateFrontCoverPref() == 1; }},
        {"Download Settings", "Title",
         [](TRegistryIniFile& ini, const QString& s, const QString& n) { ini.WriteInteger(s, n, 2); },
         [](const TComicPrefs& p) { return p.DownloadTitlePref() == 1; }},
        {"Settings", "Runs",
         [](TRegistryIniFile& ini, const QString& s, const QString& n) { ini.WriteString(s, n, QStringLiteral("lots")); },
         [](const TComicPrefs& p) { return p.RunCount() == 1; }},
        {"Settings", "Default Loan Period",
         [](TRegistryIniFile& ini, const QString& s, const QString& n) { ini.WriteString(s, n, QStringLiteral("99999999999")); },
         [](const TComicPrefs& p) { return p.DefaultLoanPeriod() == 21; }},
        {"Proxy", "Server",
         [](TRegistryIniFile& ini, const QString& s, const QString& n) { ini.WriteBinaryData(s, n, QByteArray("\1\2", 2)); },
         [](const TComicPrefs& p) { return p.Proxy().mServer.isEmpty(); }},
        {"Settings", "User Font Name",
         [](TRegistryIniFile& ini, const QString& s, const QString& n) { ini.WriteBinaryData(s, n, QByteArray("\0\1", 2)); },
         [](const TComicPrefs& p) { return p.UserFontName() == QStringLiteral("MS Sans Serif"); }},
    };
    for (const auto& c : cases) {
        const QString section = QString::fromLatin1(c.section);
        const QString name = QString::fromLatin1(c.name);
        mPrefs.reset();
        QFile::remove(FileName());
        // Removed for each case, so that a line logged for an earlier value can't satisfy this
        // one.
        QFile::remove(LogFilePath());
        Seed([&](TRegistryIniFile& ini) {
            // Logging is off by default, and without a level the rejected value would leave no
            // line to check.
            ini.WriteInteger(QString(), QStringLiteral("QZLogLevel"), 1);
            c.write(ini, section, name);
        });
        const TComicPrefs& prefs = Open();
        EXPECT_TRUE(c.isDefault(prefs)) << c.name;
        const QString log = LogContent();
        // The message must name the damaged value, so that a user or maintainer can find it in the
        // file.
        EXPECT_TRUE(log.contains(QStringLiteral("Settings: ")) && log.contains(name)) << c.name << ": " << log.toStdString();
    }

    // A log level beyond the 8-bit levels is itself damaged: logging stays off.
    mPrefs.reset();
    QFile::remove(FileName());
    Seed([](TRegistryIniFile& ini) { ini.WriteInteger(QString(), QStringLiteral("QZLogLevel"), 1000); });
    EXPECT_EQ(Open().QZLogLevel(), -1);
}

TEST_F(PrefsTest, DamagedSettingsFileStillStartsWithTheRest)
{
    QFile file(FileName());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Holds a good value, then raw bytes, then a date of the wrong type and a section header that
    // is never closed. In the names %5C stands for a backslash and %20 for a space.
    static const char kDamaged[] = "[Software%5CKVX%5CComic%5CSettings]\nLanguage=3\n\xff\xfe\x00\x01 junk\n"
                                   "Cloud%20Sync%20Time=@ByteArray(abc)\n[broken\nRuns=2\n";
    // The text contains a zero byte, so its length comes from the array size, less the closing
    // zero; a string-length function would stop in the middle.
    file.write(kDamaged, sizeof kDamaged - 1);
    file.close();
    TComicPrefs& prefs = Open();
    EXPECT_EQ(prefs.LanguageIndex(), 3);
    // The entry has a binary value where a date is expected, so it falls back to 0 without
    // affecting the language.
    EXPECT_EQ(prefs.LastCloudSyncTime(), 0);
    mPrefs.reset();
    // Checked once the settings have been freed and saved. A file with the added ending must then
    // exist, and the reopened settings file still has the language that was rescued.
    EXPECT_TRUE(QFile::exists(FileName() + QStringLiteral(".damaged")));
    EXPECT_EQ(Open().LanguageIndex(), 3);
}

TEST_F(PrefsTest, ResetToDefaultsErasesTheRootAndReopensIt)
{
    Seed([](TRegistryIniFile& ini) {
        // A section name may contain a backslash and then lies one key deeper, so the erase has to
        // reach nested keys too.
        ini.WriteInteger(QStringLiteral("fmMain\\pnLeft"), QStringLiteral("Width"), 300);
        ini.WriteString(QStringLiteral("Loan"), QStringLiteral("Other"), QStringLiteral("x"));
    });
    TComicPrefs& prefs = Open();
    // An empty section name means the root itself, so everything below it goes. ResetIni() then
    // has to create the root again, as the settings object still needs it for saving.
    prefs.Ini().EraseSection(QString());
    prefs.ResetIni();
    EXPECT_TRUE(mHive->KeyExists(kRoot));
    EXPECT_FALSE(prefs.Ini().SectionExists(QStringLiteral("fmMain")));
    const auto ini = CloseAndRead();
    // The settings object doesn't know this name, so once erased it stays away. "Runs" is back
    // because freeing the settings writes their values from memory.
    EXPECT_FALSE(ini->ValueExists(QStringLiteral("Loan"), QStringLiteral("Other")));
    EXPECT_TRUE(ini->ValueExists(kSettings, QStringLiteral("Runs")));
}

TEST_F(PrefsTest, BackupNamesGoToTheBackupFolder)
{
    TComicPrefs& prefs = Open();
    const QString backup = mDir.path() + QStringLiteral("/bk");
    QDir().mkpath(backup);
    prefs.SetBackupFolder(backup);
    EXPECT_EQ(prefs.BackupFilename(QStringLiteral("/home/u/My.ikv")), backup + QStringLiteral("/Backup of My.ikv"));
    // The version, 12, goes into the name, while the 3 doesn't appear in it.
    EXPECT_EQ(prefs.CopiedFilename(QStringLiteral("/home/u/My.ikv"), 3, 12), backup + QStringLiteral("/v12 backup of My.ikv"));
    EXPECT_EQ(prefs.BackupFilename(QString()), QString());
    // The folder doesn't exist, so the name is built in the default backup folder. The source path
    // uses backslashes, which must be recognised as separators on other systems too.
    prefs.SetBackupFolder(mDir.path() + QStringLiteral("/none"));
    EXPECT_EQ(prefs.BackupFilename(QStringLiteral("C:\\x\\My.ikv")),
              GetDocumentsProductFolder() + QStringLiteral("Backup/Backup of My.ikv"));
    EXPECT_TRUE(prefs.shouldOverwritePersonImages(true, QString()));
    EXPECT_FALSE(prefs.shouldOverwritePersonImages(false, QStringLiteral("a.jpg")));
}

// Runs without the fixture, because the global functions take no hive and use the default file.
// The first count of 1 holds only if that file doesn't already contain a higher run count.
TEST(GlobalPrefsTest, FreeingSavesAndAbandoningDoesNot)
{
    QDir().mkpath(GetDocumentsProductFolder());
    // The level is stored before the settings exist so that loading them switches logging on;
    // otherwise the message written while freeing would not reach the log.
    TRegistryIniFile(QStringLiteral("\\Software\\KVX\\Comic")).WriteInteger(QString(), QStringLiteral("QZLogLevel"), 99);
    CreateGlobalPrefs();
    ASSERT_NE(Prefs, nullptr);
    // The two globals give the same object, once by its base type and once by its full type.
    EXPECT_EQ(static_cast<TVellorPrefs*>(ComicPrefs), Prefs);
    EXPECT_EQ(ComicPrefs->RunCount(), 1);
    FreeGlobalPrefs();
    EXPECT_EQ(Prefs, nullptr);
    QFile log(LogFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("TfmMainBase - free prefs"));

    CreateGlobalPrefs();
    EXPECT_EQ(ComicPrefs->RunCount(), 2);
    // Drops the settings without saving. The run in between loaded 1 and showed 2, but the file
    // still says 1, so the next load shows 2 again; a save here would have made it 3.
    AbandonGlobalPrefs();
    CreateGlobalPrefs();
    EXPECT_EQ(ComicPrefs->RunCount(), 2);
    FreeGlobalPrefs();
    // A new hive reads the file from disk, so the count isn't taken from anything still held in
    // memory.
    TRegistryHive reread(TRegistryHive::DefaultFileName());
    EXPECT_EQ(TRegistryIniFile(QStringLiteral("Software\\KVX\\Comic"), reread).ReadInteger(QStringLiteral("Settings"), QStringLiteral("Runs"), 0), 2);
    // There is no TearDown here, so the shared log level is put back by hand.
    SetCurrentLogLevel(-1);
}

} // namespace
