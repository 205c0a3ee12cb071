/*
 * Exercises a registry kept in an INI file. A TRegistryHive loads the file and holds the keys, and
 * a TRegistryIniFile reads and writes sections of it below a root key. Changes stay in the hive
 * until UpdateFile or the end of the objects' scope brings them to disk, so a test that wants to
 * see the file's content opens a second hive on the same name. The tests cover the stored forms of
 * values, damaged, unreadable and unwritable files, and the files left beside the settings.
 */
#include "platform/registry/Registry.h"
#include "support/FullDisk.h"
#include "support/TestEnvironment.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Paths are accepted with or without the leading backslash: the round-trip test opens the same key
// without it, with a trailing one and in other letter case.
const QString kRoot = QStringLiteral("\\Software\\KVX\\Comic");

class RegistryTest : public testing::Test {
protected:
    // The temporary folder starts empty and conf is not created here, so a hive that saves first
    // has to make the folder as well.
    QString FileName() const { return mDir.path() + QStringLiteral("/conf/registry.ini"); }

    // ASSERT leaves only this helper when it fails. The calling test carries on, with the failure
    // recorded.
    void WriteRaw(const QByteArray& content) const
    {
        QDir().mkpath(mDir.path() + QStringLiteral("/conf"));
        QFile file(FileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    // A missing file reads as empty, so a test that relies on the content checks for that first.
    static QByteArray ReadRaw(const QString& name)
    {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir mDir;
};

// Every byte value once, including zero, line breaks and those above 127, which a text file cannot
// hold without escaping.
QByteArray AllBytes()
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(static_cast<char>(i));
    return bytes;
}

TEST_F(RegistryTest, EveryValueKindRoundTripsThroughTheFile)
{
    // Gathers characters that have a meaning in an INI file, such as the leading @, comma,
    // semicolon, quotes, equals sign, line break and percent, plus letters outside ASCII.
    const QString awkward = QStringLiteral("@at, comma; \"quoted\" = equals\nline\ttab \u00E9\u20AC [x] %25 /slash\\back");
    {
        // This hive ends with the block, so the reads below come from the file and not from
        // memory.
        TRegistryHive hive(FileName());
        TRegistryIniFile ini(kRoot, hive);
        ini.WriteString(QStringLiteral("Settings"), QStringLiteral("Text"), awkward);
        // An empty string is a stored value, not a missing one. Reading it back must give the
        // empty string and not the default "d".
        ini.WriteString(QStringLiteral("Settings"), QStringLiteral("Empty"), QString());
        ini.WriteInteger(QStringLiteral("Settings"), QStringLiteral("Negative"), -1);
        ini.WriteInteger(QStringLiteral("Settings"), QStringLiteral("Max"), std::numeric_limits<qint32>::max());
        ini.WriteInteger(QStringLiteral("Settings"), QStringLiteral("Min"), std::numeric_limits<qint32>::min());
        ini.WriteBool(QStringLiteral("Settings"), QStringLiteral("Show Pre-Fill Fields"), true);
        ini.WriteBool(QStringLiteral("Settings"), QStringLiteral("Off"), false);
        // This fraction has no exact binary form, so the text in the file needs enough digits to
        // give the same double again.
        ini.WriteFloat(QStringLiteral("Settings"), QStringLiteral("Float"), -1234.5678);
        ini.WriteDateTime(QStringLiteral("Settings"), QStringLiteral("When"), 45000.75);
        ini.WriteBinaryData(QStringLiteral("WindowPlacement"), QStringLiteral("fmMain"), AllBytes());
        // A backslash in the section name makes a subkey. It gets an INI section of its own, in
        // which each backslash is written as %5C.
        ini.WriteInteger(QStringLiteral("fmMain\\pnLeft"), QStringLiteral("Width"), 240);
        // An empty section name stands for the root key itself.
        ini.WriteString(QString(), QStringLiteral("QZLogLevel"), QStringLiteral("3"));
        // The slash and the percent sign are part of the names here. They must not be taken for a
        // separator or for the start of an escape.
        ini.WriteString(QStringLiteral("Odd/Section"), QStringLiteral("a/b%c"), QStringLiteral("v"));
        // An empty value name is the key's default value, and it needs a form in the file too.
        ini.WriteString(QStringLiteral("Settings"), QString(), QStringLiteral("default value"));
        ASSERT_TRUE(ini.UpdateFile()) << hive.LastError().toStdString();
    }
    // One INI section per key, named by the key's path.
    EXPECT_TRUE(ReadRaw(FileName()).contains("[Software%5CKVX%5CComic%5CfmMain%5CpnLeft]\nWidth=240\n"));
    TRegistryHive hive(FileName());
    // What the hive writes it must also load without complaint.
    EXPECT_TRUE(hive.LoadProblems().isEmpty());
    TRegistryIniFile ini(QStringLiteral("Software\\kvx\\COMIC\\"), hive); // names ignore case
    EXPECT_EQ(ini.ReadString(QStringLiteral("settings"), QStringLiteral("TEXT"), QString()), awkward);
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("Settings"), QStringLiteral("Empty")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Settings"), QStringLiteral("Empty"), QStringLiteral("d")), QString());
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Settings"), QStringLiteral("Negative"), 0), -1);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Settings"), QStringLiteral("Max"), 0), std::numeric_limits<qint32>::max());
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Settings"), QStringLiteral("Min"), 0), std::numeric_limits<qint32>::min());
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("Settings"), QStringLiteral("Show Pre-Fill Fields"), false));
    // A boolean is stored as a number, so as text true reads "1".
    EXPECT_EQ(ini.ReadString(QStringLiteral("Settings"), QStringLiteral("Show Pre-Fill Fields"), QString()), QStringLiteral("1"));
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("Settings"), QStringLiteral("Off"), true));
    EXPECT_DOUBLE_EQ(ini.ReadFloat(QStringLiteral("Settings"), QStringLiteral("Float"), 0), -1234.5678);
    EXPECT_DOUBLE_EQ(ini.ReadDateTime(QStringLiteral("Settings"), QStringLiteral("When"), 0), 45000.75);
    EXPECT_EQ(ini.ReadBinaryData(QStringLiteral("WindowPlacement"), QStringLiteral("fmMain")), AllBytes());
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("fmMain\\pnLeft"), QStringLiteral("Width"), 0), 240);
    EXPECT_EQ(ini.ReadInteger(QString(), QStringLiteral("QZLogLevel"), -1), 3);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Odd/Section"), QStringLiteral("a/b%c"), QString()), QStringLiteral("v"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Settings"), QString(), QString()), QStringLiteral("default value"));
    // fmMain holds no value of its own, only the subkey pnLeft, and still counts as a section.
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("fmMain")));
    QStringList sections = ini.ReadSections();
    // The order of the sections is not part of the check, so they are sorted first. Only direct
    // children are listed: fmMain\pnLeft does not appear, nor does the value written at the root.
    sections.sort(Qt::CaseInsensitive);
    EXPECT_EQ(sections, (QStringList{QStringLiteral("fmMain"), QStringLiteral("Odd/Section"),
                                     QStringLiteral("Settings"), QStringLiteral("WindowPlacement")}));
}

TEST_F(RegistryTest, NumbersFollowTheStoredForm)
{
    TRegistryHive hive(FileName());
    TRegistryIniFile ini(kRoot, hive);
    QStringList problems;
    // Unreadable numbers are reported here and do not raise, so the caller gets its default and
    // the user can still be told.
    ini.SetProblemHandler([&problems](const QString& text) { problems << text; });

    // A number written over a text value keeps the text form.
    ini.WriteString(QStringLiteral("S"), QStringLiteral("Runs"), QStringLiteral("4"));
    ini.WriteInteger(QStringLiteral("S"), QStringLiteral("Runs"), 5);
    EXPECT_EQ(hive.Value(kRoot + QStringLiteral("\\S"), QStringLiteral("Runs"))->type, TRegDataType::rdString);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("Runs"), 0), 5);
    ini.WriteInteger(QStringLiteral("S"), QStringLiteral("Fresh"), 7);
    // With no earlier value to follow, a number is stored as an integer.
    EXPECT_EQ(hive.Value(kRoot + QStringLiteral("\\S"), QStringLiteral("Fresh"))->type, TRegDataType::rdInteger);

    // Blanks around a number are accepted. An empty text, a fraction, a hexadecimal form and
    // 99999999999, which exceeds 32 bits, each give the default and a report.
    const struct {
        const char* text;
        qint32 expected;
        bool problem;
    } cases[] = {
        {" 12 ", 12, false}, {"-3", -3, false}, {"abc", 99, true}, {"", 99, true},
        {"99999999999", 99, true}, {"1.5", 99, true}, {"0x10", 99, true},
    };
    for (const auto& c : cases) {
        // Cleared for each case, or the report of one case would count for the next.
        problems.clear();
        ini.WriteString(QStringLiteral("S"), QStringLiteral("N"), QString::fromLatin1(c.text));
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("N"), 99), c.expected) << c.text;
        EXPECT_EQ(!problems.isEmpty(), c.problem) << c.text;
    }
    // Booleans read as numbers: any non-zero number is true.
    ini.WriteInteger(QStringLiteral("S"), QStringLiteral("B"), 2);
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("S"), QStringLiteral("B"), false));
    // A text that is no number gives whichever default is passed. Asking with both defaults shows
    // that "yes" itself is not read as true.
    ini.WriteString(QStringLiteral("S"), QStringLiteral("B"), QStringLiteral("yes"));
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("S"), QStringLiteral("B"), true));
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("S"), QStringLiteral("B"), false));
}

// Dates are stricter than numbers: a stored value of another kind raises ERegistryError where
// ReadInteger falls back to the default.
TEST_F(RegistryTest, DatesOfAnotherFormRaise)
{
    TRegistryHive hive(FileName());
    TRegistryIniFile ini(kRoot, hive);
    ini.WriteString(QStringLiteral("S"), QStringLiteral("Text"), QStringLiteral("2024-01-01"));
    ini.WriteBinaryData(QStringLiteral("S"), QStringLiteral("Short"), QByteArray(4, '\1'));
    ini.WriteInteger(QStringLiteral("S"), QStringLiteral("Number"), 45000);
    for (const char* name : {"Text", "Short", "Number"})
        EXPECT_THROW(ini.ReadDateTime(QStringLiteral("S"), QString::fromLatin1(name), 0), ERegistryError) << name;
    // Only a wrong form raises. A missing value still gives the default.
    EXPECT_DOUBLE_EQ(ini.ReadDateTime(QStringLiteral("S"), QStringLiteral("Missing"), 12.5), 12.5);
    // Text and binary data do not convert into each other, in either direction.
    EXPECT_THROW(ini.ReadString(QStringLiteral("S"), QStringLiteral("Short"), QString()), ERegistryError);
    EXPECT_THROW(ini.ReadBinaryData(QStringLiteral("S"), QStringLiteral("Text")), ERegistryError);
}

TEST_F(RegistryTest, SectionsAreErasedWithTheirSubsections)
{
    TRegistryHive hive(FileName());
    {
        TRegistryIniFile ini(kRoot, hive);
        ini.WriteInteger(QStringLiteral("fmMain"), QStringLiteral("A"), 1);
        ini.WriteInteger(QStringLiteral("fmMain\\pnLeft"), QStringLiteral("Width"), 1);
        // This name merely begins with the erased one. Erasing has to match whole key names, or
        // the settings of another window would go too.
        ini.WriteInteger(QStringLiteral("fmMainOther"), QStringLiteral("B"), 1);
        ini.EraseSection(QStringLiteral("fmMain"));
        EXPECT_FALSE(ini.SectionExists(QStringLiteral("fmMain\\pnLeft")));
        EXPECT_TRUE(ini.ValueExists(QStringLiteral("fmMainOther"), QStringLiteral("B")));
        ini.DeleteKey(QStringLiteral("fmMainOther"), QStringLiteral("B"));
        EXPECT_FALSE(ini.ValueExists(QStringLiteral("fmMainOther"), QStringLiteral("B")));
    }
    // A second root in the same hive, beside the first and not below it.
    TRegistryIniFile other(QStringLiteral("Software\\KVX\\Other"), hive);
    other.WriteInteger(QStringLiteral("S"), QStringLiteral("Kept"), 1);
    TRegistryIniFile ini(kRoot, hive);
    ini.WriteInteger(QStringLiteral("S"), QStringLiteral("Gone"), 1);
    // The empty section is the root, so everything below Comic goes. The neighbouring key Other
    // must not be touched.
    ini.EraseSection(QString());
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("S"), QStringLiteral("Gone")));
    EXPECT_TRUE(other.ValueExists(QStringLiteral("S"), QStringLiteral("Kept")));
}

TEST_F(RegistryTest, DamagedFileKeepsTheReadableValuesAndTheOriginal)
{
    // Readable values stand before and after the damage. Between them are a line without an equals
    // sign, a broken typed value and a section header that is not closed, so the loader has to
    // recover instead of stopping at the first error.
    const QByteArray damaged =
        "[Software%5CKVX%5CComic%5CSettings]\n"
        "Runs=4\n"
        "\x01\x02\xff\xfe garbage without equals\n"
        "Broken=@Variant(\\0\\0\\0\\x7f\\0\\0)\n"
        "[unclosed section\n"
        "Language=3\n"
        "Outside=1\n"
        "[Software%5CKVX%5CComic%5CFolders]\n"
        "Data=/home/x/\n";
    WriteRaw(damaged);
    TRegistryHive hive(FileName());
    TRegistryIniFile ini(kRoot, hive);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Settings"), QStringLiteral("Runs"), 0), 4);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Folders"), QStringLiteral("Data"), QString()), QStringLiteral("/home/x/"));
    // The values came through, but the damage must still be reported.
    EXPECT_FALSE(hive.LoadProblems().isEmpty());

    ini.WriteInteger(QStringLiteral("Settings"), QStringLiteral("Runs"), 5);
    ASSERT_TRUE(ini.UpdateFile()) << hive.LastError().toStdString();
    // The first save replaces the damaged file, so the original is kept beside it byte for byte,
    // including what could not be read.
    EXPECT_EQ(ReadRaw(FileName() + QStringLiteral(".damaged")), damaged);
    TRegistryHive reread(FileName());
    // The saved file is well formed again, so the damage is reported for one load and not for
    // ever.
    EXPECT_TRUE(reread.LoadProblems().isEmpty());
    EXPECT_EQ(TRegistryIniFile(kRoot, reread).ReadInteger(QStringLiteral("Settings"), QStringLiteral("Runs"), 0), 5);
}

TEST_F(RegistryTest, FileIsReplacedWholeNotRewrittenInPlace)
{
    {
        TRegistryHive hive(FileName());
        TRegistryIniFile ini(kRoot, hive);
        // There is no UpdateFile here: leaving the block has to write the change, and the check
        // below on the file's content depends on it.
        ini.WriteString(QStringLiteral("S"), QStringLiteral("V"), QStringLiteral("old"));
    }
    const QByteArray before = ReadRaw(FileName());
    ASSERT_FALSE(before.isEmpty());
    // A second name for the old file: an in-place write would change it too.
    const QString link = mDir.path() + QStringLiteral("/old-link.ini");
    // A hard link is a second name for the same data. Putting a new file in place of the old one
    // moves only the original name, so the link keeps the old content.
    ASSERT_EQ(::link(FileName().toLocal8Bit().constData(), link.toLocal8Bit().constData()), 0);

    TRegistryHive hive(FileName());
    TRegistryIniFile ini(kRoot, hive);
    ini.WriteString(QStringLiteral("S"), QStringLiteral("V"), QStringLiteral("new"));
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(ReadRaw(link), before);
    EXPECT_NE(ReadRaw(FileName()), before);
}

// When the existing settings cannot be read, saving would replace them with a nearly empty set.
// The hive therefore turns read-only, and UpdateFile fails instead of writing.
TEST_F(RegistryTest, UnreadableFileIsNeverOverwritten)
{
    // A folder or a FIFO in the file's place cannot be read by anyone, the
    // superuser included (a FIFO once blocked the start for good); a file
    // without read permission only binds other users.
    const struct {
        const char* name;
        // Puts the obstacle in place and returns false if that did not work. The function after it
        // tells whether the obstacle is still as it was made.
        std::function<bool(const QString&)> make;
        std::function<bool(const QString&)> unchanged;
    } cases[] = {
        {"folder", [](const QString& f) { return QDir().mkpath(f); },
         [](const QString& f) { return QFileInfo(f).isDir(); }},
        {"fifo", [](const QString& f) { return ::mkfifo(QFile::encodeName(f).constData(), 0600) == 0; },
         [](const QString& f) {
             // lstat looks at the entry without opening it. Opening a FIFO for reading would wait
             // until some process opens it for writing.
             struct stat st {};
             return ::lstat(QFile::encodeName(f).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
         }},
        {"file without read permission",
         [](const QString& f) {
             QFile file(f);
             if (!file.open(QIODevice::WriteOnly))
                 return false;
             file.write("[Software%5CKVX%5CComic%5CS]\nV=1\n");
             file.close();
             // Also tries to read the file: if that succeeds, the permissions have no effect for
             // this user and the case cannot be tested.
             return QFile::setPermissions(f, QFileDevice::WriteOwner) && !file.open(QIODevice::ReadOnly);
         },
         [](const QString& f) {
             // Read permission is given back first, or the test could not look at the content
             // either.
             QFile::setPermissions(f, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
             return ReadRaw(f) == QByteArray("[Software%5CKVX%5CComic%5CS]\nV=1\n");
         }},
    };
    for (const auto& c : cases) {
        // Each case gets a folder of its own, named after it, and the obstacle takes the place of
        // registry.ini inside it.
        const QString name = mDir.filePath(QString::fromLatin1(c.name) + QStringLiteral("/registry.ini"));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(name).path()));
        if (!c.make(name)) {
            // Only the superuser may fail to make a case. For other users it is an error.
            EXPECT_EQ(geteuid(), 0u) << c.name << " could not be made";
            continue; // permissions do not bind the superuser
        }
        TRegistryHive hive(name);
        EXPECT_TRUE(hive.IsReadOnly()) << c.name;
        EXPECT_FALSE(hive.LoadProblems().isEmpty()) << c.name;
        TRegistryIniFile ini(kRoot, hive);
        // Writing to the hive in memory is still accepted. It is the saving that must fail.
        ini.WriteInteger(QStringLiteral("S"), QStringLiteral("V"), 2);
        EXPECT_FALSE(ini.UpdateFile()) << c.name;
        EXPECT_TRUE(c.unchanged(name)) << c.name;
    }
}

TEST_F(RegistryTest, CurrentUserLivesInTheConfigFolder)
{
    // The tests run with a home folder of their own, so the default file must lie below it and not
    // in the user's real settings.
    EXPECT_TRUE(TRegistryHive::DefaultFileName().startsWith(ik::test::TestHome() + QStringLiteral("/.config/")));
    EXPECT_TRUE(TRegistryHive::DefaultFileName().endsWith(QStringLiteral(".ini")));
}

} // namespace

// The settings' working copies lie beside the settings file, never in the
// shared temporary folder, and what a killed run left there goes at the next
// start; a fresh one (another instance's at this moment) stays.
TEST_F(RegistryTest, WorkingCopiesLieBesideTheFileAndKilledRunsLeaveNoneBehind)
{
    // Taken before the hive opens, so files that other programs or earlier runs left in the shared
    // folder do not disturb the comparison at the end.
    const QStringList tempBefore = QDir(QDir::tempPath()).entryList({QStringLiteral("ik-registry-*")}, QDir::Files);
    // The section name has plain backslashes here instead of %5C. The read of "old" below shows
    // that this form is understood as well.
    WriteRaw("[Software\\KVX\\Comic\\S]\nV=old\n");
    const QString folder = QFileInfo(FileName()).absolutePath();
    const QString stale = folder + QStringLiteral("/.registry.ini.work-AbC123.ini");
    const QString staleLock = stale + QStringLiteral(".lock");
    const QString fresh = folder + QStringLiteral("/.registry.ini.work-XyZ789.ini");
    for (const QString& name : {stale, staleLock, fresh}) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // One hour back is old enough to count as left behind. The third file keeps the present time
    // and so passes for one in use.
    const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
    for (const QString& name : {stale, staleLock}) {
        QFile file(name);
        // The time can only be set on an open file, and after the last write.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    {
        TRegistryHive hive(FileName());
        TRegistryIniFile ini(kRoot, hive);
        EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("V"), QString()), QStringLiteral("old"));
        ini.WriteString(QStringLiteral("S"), QStringLiteral("V"), QStringLiteral("new"));
        ASSERT_TRUE(ini.UpdateFile());
    }
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_FALSE(QFile::exists(staleLock));
    EXPECT_TRUE(QFile::exists(fresh));
    // Removed by hand, so that the next check can demand the settings file alone, hidden files
    // included. That also shows that this hive's own working copies are gone.
    QFile::remove(fresh);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("registry.ini")});
    EXPECT_EQ(QDir(QDir::tempPath()).entryList({QStringLiteral("ik-registry-*")}, QDir::Files), tempBefore);
}

// Settings that cannot be written for a full disk: each flush fails with the
// system's reason, the user is told once, and the old file stays whole.
TEST_F(RegistryTest, AFullDiskIsToldOnceWithItsReason)
{
    ik::test::TFullDisk disk(0);
    if (!disk.IsFull())
        GTEST_SKIP() << "neither a small file system nor a file-size limit";
    // If the full disk is only imitated by a limit on file sizes, it applies wherever the file
    // lies, and the usual name will do.
    const QString name = disk.IsFileSystem() ? disk.FilePath(QStringLiteral("reg.ini")) : FileName();
    QStringList told;
    // One hive for all three rounds, because the hive has to remember that the failure was already
    // told.
    TRegistryHive hive(name);
    hive.SetWriteFailureHandler([&](const QString& error) { told << error; });
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        TRegistryIniFile ini(kRoot, hive);
        // A new value name each round gives every flush something to write.
        ini.WriteString(QStringLiteral("S"), QStringLiteral("V%1").arg(i), QString(5000, QLatin1Char('v')));
        EXPECT_FALSE(ini.UpdateFile());
        EXPECT_TRUE(hive.LastError().contains(disk.Reason())) << hive.LastError().toStdString();
        // The system's reason has to be picked up at the failing write. Asked for too late, it may
        // be lost and turn into this text.
        EXPECT_FALSE(hive.LastError().contains(QStringLiteral("Unknown error"))) << hive.LastError().toStdString();
    }
    // Three flushes failed and each set LastError, but the handler was called once.
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(disk.Reason())) << told[0].toStdString();
    // There was no file before, and a failed write must not leave a partial one under the real
    // name.
    EXPECT_FALSE(QFile::exists(name));
    // Leftovers of the failed writes: none.
    EXPECT_EQ(QDir(QFileInfo(name).absolutePath()).entryList({QStringLiteral(".reg*")}, QDir::Files | QDir::Hidden),
              QStringList());
    // Detached before the scope ends, so that no later failure is written into the list.
    hive.SetWriteFailureHandler(nullptr);
    disk.Release();
}
