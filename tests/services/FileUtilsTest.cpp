/*
 * Exercises the file helpers: fixed folders, path rules, file names, renaming, copying, deleting,
 * the trash and what may be opened on the desktop. The path tests mostly compare plain texts,
 * while the FileOps tests work on real files in a temporary folder of their own. Failures are
 * reported in different ways, which the tests rely on: RenameFileOrFail raises EAppError, while
 * CopyFileOrFail and DeleteToRecycleBin return false. Some tests change state of the whole
 * process, such as the current folder, XDG_DATA_HOME or the error dialog handler, and put it back
 * themselves.
 */
#include "services/ErrorDialog.h"
#include "services/Errors.h"
#include "services/FileUtils.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

// A file that cannot be opened reads as "<missing>", so tables can list an absent file like any
// other expected content.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A failed ASSERT leaves only this function; the calling test goes on. The file is closed on
// return, so its content is written out before the caller uses it.
void WriteFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// Leaves read permission for owner and group and removes every write bit. The temporary folder can
// still be cleared afterwards, since deleting a file needs write access to its folder, not to the
// file.
void SetReadOnly(const QString& path)
{
    ::chmod(QFile::encodeName(path).constData(), S_IRUSR | S_IRGRP);
}

TEST(FolderRules, FoldersEndWithSeparatorAndNestAsDocumented)
{
    // The closing separator is a rule callers build on: names are appended to these folders
    // directly, as in GetExeFolder() + "Templates/".
    EXPECT_TRUE(GetExeFolder().endsWith('/'));
    EXPECT_TRUE(QFileInfo(GetExeFolder()).isDir());
    EXPECT_TRUE(GetDocumentsFolder().endsWith('/'));
    EXPECT_EQ(GetDocumentsProductFolder(), GetDocumentsFolder() + "Inkvault/");
    EXPECT_TRUE(GetLocalAppDataProductFolder().endsWith("/KVX/Inkvault/"));
    EXPECT_EQ(GetTemplatesFolder(), GetExeFolder() + "Templates/");
    // The test's private home, never the real one.
    EXPECT_TRUE(GetDocumentsFolder().startsWith(QDir::tempPath()));
}

TEST(PathRules, TableOfExamples)
{
    // Repeated backslashes shrink to one, except for the pair that opens a network path. The
    // separator added at the end follows the style of the path: a backslash for Windows forms, a
    // slash for "/home/me/comics".
    EXPECT_EQ(FixDrivePath(QStringLiteral("C:\\\\\\data")), QStringLiteral("C:\\data\\"));
    EXPECT_EQ(FixDrivePath(QStringLiteral("\\\\server\\share")), QStringLiteral("\\\\server\\share\\"));
    EXPECT_EQ(FixDrivePath(QStringLiteral("C:\\data\\")), QStringLiteral("C:\\data\\"));
    EXPECT_EQ(FixDrivePath(QStringLiteral("/home/me/comics")), QStringLiteral("/home/me/comics/"));

    // An empty path stays empty instead of turning into the base folder, so "no file" is not
    // mistaken for a folder.
    EXPECT_EQ(MakeAbsolutePath(QString(), QStringLiteral("D:\\col")), QString());
    EXPECT_EQ(MakeAbsolutePath(QStringLiteral("images\\a.jpg"), QStringLiteral("D:\\col")), QStringLiteral("D:\\col\\images\\a.jpg"));
    EXPECT_EQ(MakeAbsolutePath(QStringLiteral("C:\\x.jpg"), QStringLiteral("D:\\col")), QStringLiteral("C:\\x.jpg"));
    EXPECT_EQ(MakeAbsolutePath(QStringLiteral("images/a.jpg"), QStringLiteral("/home/me/col")), QStringLiteral("/home/me/col/images/a.jpg"));

    struct AbsCase { const char* path; bool absolute; };
    // Windows and Unix forms both count as absolute, whatever system the test runs on.
    for (const AbsCase& c : {AbsCase{"C:\\x", true}, {"\\\\srv\\x", true}, {"/home/x", true},
                             {"x.jpg", false}, {"images\\a.jpg", false}, {"", false}}) {
        EXPECT_EQ(IsAbsolutePath(QString::fromLatin1(c.path)), c.absolute) << c.path;
    }

    // For a network path the volume is server and share without the leading backslashes; anything
    // after the share is dropped.
    EXPECT_EQ(GetVolumeName(QStringLiteral("\\\\srv\\share\\dir\\f.jpg")), QStringLiteral("srv\\share"));
    EXPECT_EQ(GetVolumeName(QStringLiteral("\\\\srv\\share")), QStringLiteral("srv\\share"));
    EXPECT_EQ(GetVolumeName(QStringLiteral("x")), QString());

    // Backslashes become slashes, but blanks are kept as they are and not written as %20.
    EXPECT_EQ(PathToFileURL(QStringLiteral("C:\\a b\\c.html")), QStringLiteral("file:///C:/a b/c.html"));
    EXPECT_EQ(PathToFileURL(QStringLiteral("/tmp/a b/c.html")), QStringLiteral("file:///tmp/a b/c.html"));

    // Each character that is not allowed becomes one underscore, so the length stays the same up
    // to the limit of 260 characters.
    EXPECT_EQ(SanitizeFileName(QStringLiteral("Who? What: 1/2")), QStringLiteral("Who_ What_ 1_2"));
    EXPECT_EQ(SanitizeFileName(QStringLiteral("a\"b#c*d<e>f|g\\h")), QStringLiteral("a_b_c_d_e_f_g_h"));
    EXPECT_EQ(SanitizeFileName(QString(300, QLatin1Char('a'))).size(), 260);

    EXPECT_EQ(GetPathDriveType(QStringLiteral("\\\\srv\\share")), dtRemote);
    EXPECT_EQ(GetPathDriveType(QStringLiteral("x")), dtUnknown);
    EXPECT_EQ(GetPathDriveType(QStringLiteral("ab")), dtUnknown);
    EXPECT_NE(GetPathDriveType(QDir::tempPath()), dtUnknown);

    // Bits count from 0 for the lowest to 31 for the highest. 0xFB is 11111011 in binary, so bit 2
    // is the one that is clear.
    EXPECT_TRUE(IsBitSet(0, 1u));
    EXPECT_TRUE(IsBitSet(31, 0x80000000u));
    EXPECT_FALSE(IsBitSet(2, 0xFBu));
}

// The limit of 255 counts bytes in UTF-8, not characters, and the suffix is kept whole at the cost
// of the text. The suffix " (  1- 99)" takes 10 bytes and leaves 245: room for 245 plain letters,
// for 122 accented ones of two bytes, or for 61 faces of four bytes, which are 122 QChars.
TEST(FileUtils, SafeFileNamesKeepTheSuffixAndFitInWholeCharacters)
{
    const QString accents(200, QChar(0xE9));                       // 400 bytes
    const QString faces = QString::fromUtf8("\xF0\x9F\x98\x80").repeated(100); // 400 bytes, surrogate pairs
    struct Case {
        QString text;
        QString suffix;
        qsizetype baseChars; // characters of the text that remain
    };
    const Case cases[] = {
        {QString(300, QLatin1Char('a')), QString(), 255},
        {QString(300, QLatin1Char('a')), QStringLiteral(" (  1- 99)"), 245},
        {accents, QStringLiteral(" (  1- 99)"), 122},
        {faces, QStringLiteral(" (  1- 99)"), 2 * 61},
        {QStringLiteral("Short"), QStringLiteral(" (1/2-3)"), 5},
    };
    for (const Case& c : cases) {
        const QString name = SafeFileName(c.text, c.suffix);
        // The suffix is cleaned as well, so the "/" in " (1/2-3)" arrives as an underscore and
        // cannot split the name into folder and file.
        const QString tail = SanitizeFileName(c.suffix);
        EXPECT_LE(name.toUtf8().size(), 255) << c.suffix.toStdString();
        EXPECT_TRUE(name.endsWith(tail)) << name.toStdString();
        EXPECT_FALSE(tail.contains(QLatin1Char('/')));
        EXPECT_EQ(name.chopped(tail.size()), c.text.left(c.baseChars)) << c.baseChars;
        // Only whole characters are cut: the name survives a round trip.
        EXPECT_EQ(QString::fromUtf8(name.toUtf8()), name);
    }
    // ".." would name the parent folder, so an underscore is put in front; an empty text becomes a
    // single underscore, as a file needs some name.
    EXPECT_EQ(SafeFileName(QStringLiteral(".."), QString()), QStringLiteral("_.."));
    EXPECT_EQ(SafeFileName(QString(), QString()), QStringLiteral("_"));
}

// GoogleTest builds a new object for each test, so each one starts with an empty folder that is
// removed when the test ends.
class FileOps : public testing::Test {
protected:
    QTemporaryDir dir;
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

TEST_F(FileOps, TestsOfFilesAndFolders)
{
    WriteFile(Path("f.bin"), QByteArray(1234, 'x'));
    EXPECT_TRUE(SafeFileExists(Path("f.bin")));
    EXPECT_FALSE(SafeFileExists(dir.path()));
    EXPECT_TRUE(SafeDirectoryExists(dir.path()));
    EXPECT_FALSE(SafeDirectoryExists(Path("f.bin")));
    EXPECT_EQ(GetFileSize32(Path("f.bin")), 1234);
    EXPECT_EQ(GetFileSize64(Path("f.bin")), 1234);
    // A missing file gives -1, which keeps it apart from an empty file of size 0.
    EXPECT_EQ(GetFileSize64(Path("missing")), -1);

    QString error;
    EXPECT_FALSE(SafeFileExistsMsg(Path("missing"), error));
    EXPECT_FALSE(error.isEmpty());

    EXPECT_FALSE(GetFileModifiedDate(dir.path()).isValid()) << "a folder has no date";
    EXPECT_FALSE(GetFileModifiedDate(Path("missing")).isValid());
    const QDateTime modified = GetFileModifiedDate(Path("f.bin"));
    ASSERT_TRUE(modified.isValid());
    // The date comes in steps of two seconds without milliseconds, so it can differ from the time
    // the file system itself reports.
    EXPECT_EQ(modified.time().second() % 2, 0);
    EXPECT_EQ(modified.time().msec(), 0);
}

TEST_F(FileOps, RenameReplacesTheDestination)
{
    WriteFile(Path("new"), "new content");
    WriteFile(Path("target"), "old content");
    RenameFileOrFail(Path("new"), Path("target"));
    EXPECT_EQ(ReadAll(Path("target")), "new content");
    EXPECT_FALSE(QFile::exists(Path("new")));
    // No helper file named after the destination with "tmp" added may be left behind once the
    // rename is done.
    EXPECT_FALSE(QFile::exists(Path("targettmp")));

    // The same call also has to work when there is no destination to replace.
    WriteFile(Path("moved"), "moved");
    RenameFileOrFail(Path("moved"), Path("fresh"));
    EXPECT_EQ(ReadAll(Path("fresh")), "moved");
}

TEST_F(FileOps, FailedRenamesRaiseTheirTextAndChangeNothing)
{
    // The folder's name holds "%s" and "%1": the texts are formatted in one
    // pass, so a path appears as it is and never takes another argument.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("odd %s %1")));
    const QString odd = dir.filePath(QStringLiteral("odd %s %1")) + QLatin1Char('/');
    auto in = [&odd](const char* name) { return odd + QString::fromLatin1(name); };
    // Filled below with both paths in one arg() call, which replaces %1 and %2 together. Two calls
    // in a row would go wrong here: the folder's own name contains "%1", and the second call would
    // put its path in there.
    const QString renamePrefix = QStringLiteral("cannot rename file: <%1> to <%2>. ");

    // The prepare step runs right before the rename. All cases share one folder and nothing is
    // cleared between them, so each case needs file names of its own. The kept list names the
    // files to compare afterwards, to show that a failed rename left both sides as they were.
    struct Case {
        const char* name;
        QString source;
        QString destination;
        std::function<void()> prepare;
        QString message; // the whole text, or its start up to the system's own words
        std::vector<std::pair<QString, QByteArray>> kept;
    };
    const Case cases[] = {
        {"read-only destination", in("new"), in("target"),
         [&] {
             WriteFile(in("new"), "new content");
             WriteFile(in("target"), "old content");
             SetReadOnly(in("target"));
         },
         QStringLiteral("Cannot write to file %1: file is read-only.").arg(in("target")),
         {{in("target"), "old content"}, {in("new"), "new content"}}},
        {"no source, no destination", in("nothing"), in("nowhere"), [] {},
         QStringLiteral("Cannot move file %1: file not found.").arg(in("nothing")), {{in("nowhere"), "<missing>"}}},
        {"no source over a destination", in("nothing"), in("kept"), [&] { WriteFile(in("kept"), "old content"); },
         renamePrefix.arg(in("nothing"), in("kept")), {{in("kept"), "old content"}}},
        {"a folder cannot take a file's place", in("folder"), in("kept2"),
         [&] {
             QDir().mkpath(in("folder"));
             WriteFile(in("kept2"), "old content");
         },
         renamePrefix.arg(in("folder"), in("kept2")), {{in("kept2"), "old content"}}},
        {"destination folder missing", in("src"), in("no-such-folder/target"), [&] { WriteFile(in("src"), "x"); },
         renamePrefix.arg(in("src"), in("no-such-folder/target")), {{in("src"), "x"}}},
    };
    for (const Case& c : cases) {
        c.prepare();
        try {
            RenameFileOrFail(c.source, c.destination);
            // Reached only when the rename raised nothing, which would otherwise pass unnoticed.
            ADD_FAILURE() << c.name << ": no error raised";
        } catch (const EAppError& e) {
            // Only the start is compared, because the system's own explanation may follow and its
            // wording can vary.
            EXPECT_TRUE(e.message().startsWith(c.message)) << c.name << ": " << e.message().toStdString();
        }
        for (const auto& [file, content] : c.kept)
            EXPECT_EQ(ReadAll(file), content) << c.name << ": " << file.toStdString();
    }

    // The error dialog's texts follow the same rule.
    QStringList shown;
    // The handler refers to a local list, so it is removed again right after the call and before
    // that list goes out of scope.
    SetErrorDialogHandler([&shown](const QString& message) { shown << message; });
    EXPECT_FALSE(CopyFileOrFail(in("missing"), in("copy")));
    SetErrorDialogHandler(nullptr);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("cannot copy <%1> to <%2>. ").arg(in("missing"), in("copy"))))
        << shown[0].toStdString();
}

TEST_F(FileOps, CopyOverwritesAndReportsFailure)
{
    WriteFile(Path("a"), "a");
    WriteFile(Path("b"), "b");
    EXPECT_TRUE(CopyFileOrFail(Path("a"), Path("b")));
    EXPECT_EQ(ReadAll(Path("b")), "a");
    // A copy that fails for want of a source must not empty or remove the destination first: "b"
    // still holds what the copy before gave it.
    EXPECT_FALSE(CopyFileOrFail(Path("missing"), Path("b")));
    EXPECT_EQ(ReadAll(Path("b")), "a");
}

TEST_F(FileOps, WritableDeleteContentsAndRecycle)
{
    WriteFile(Path("ro"), "x");
    SetReadOnly(Path("ro"));
    EXPECT_TRUE(IsFileReadOnly(Path("ro")));
    MakeFileWritable(Path("ro"));
    EXPECT_FALSE(IsFileReadOnly(Path("ro")));

    const QString folder = Path("content");
    QDir().mkpath(folder + "/sub/deeper");
    WriteFile(folder + "/one", "1");
    WriteFile(folder + "/sub/two", "2");
    // QDir takes an empty path for the current folder, so without a check of its own this call
    // could empty whatever folder the program runs in.
    DeleteFolderContents(QString()); // nothing happens
    DeleteFolderContents(folder);
    // Only the contents go, at every depth; the folder itself stays.
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));

}

TEST_F(FileOps, RecycledFilesLandInTheUsersTrash)
{
    // The trash lies below XDG_DATA_HOME, with the files in "files" and a record for each in
    // "info". The path is checked to be absolute before the next step deletes that folder with all
    // it holds, as a relative one would depend on the current folder.
    const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash/");
    ASSERT_TRUE(QDir::isAbsolutePath(trash));
    QDir(trash).removeRecursively(); // made when missing
    // The current folder is where a wrongly placed trash would appear.
    const QString before = QDir::currentPath();
    // Changed on purpose, so that a trash path taken as relative shows up as a "files" folder in
    // here. It is set back before the checks, because this folder is deleted at the end of the
    // test.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));

    WriteFile(Path("bin me.txt"), "first");
    EXPECT_TRUE(DeleteToRecycleBin(Path("bin me.txt")));
    EXPECT_FALSE(QFile::exists(Path("bin me.txt")));
    EXPECT_FALSE(DeleteToRecycleBin(Path("bin me.txt"))) << "nothing left to recycle";
    // A second file of the same name does not replace the first.
    WriteFile(Path("bin me.txt"), "second");
    EXPECT_TRUE(DeleteToRecycleBin(Path("bin me.txt")));
    QDir::setCurrent(before);

    EXPECT_EQ(ReadAll(trash + QStringLiteral("files/bin me.txt")), "first");
    const QStringList landed = QDir(trash + QStringLiteral("files")).entryList(QDir::Files);
    ASSERT_EQ(landed.size(), 2);
    // The test does not fix the name given to the second file; it takes whichever of the two is
    // not the original one.
    QString secondName = landed.at(0) == QStringLiteral("bin me.txt") ? landed.at(1) : landed.at(0);
    EXPECT_EQ(ReadAll(trash + QStringLiteral("files/") + secondName), "second");
    const QByteArray record = ReadAll(trash + QStringLiteral("info/bin me.txt.trashinfo"));
    EXPECT_TRUE(record.startsWith("[Trash Info]\nPath=")) << record.constData();
    // The record holds the full original path with special characters percent-encoded and slashes
    // kept, so the blank in "bin me.txt" is written as %20.
    EXPECT_TRUE(record.contains("Path=" + QUrl::toPercentEncoding(Path("bin me.txt"), "/") + "\n"));
    EXPECT_TRUE(record.contains("\nDeletionDate="));
    EXPECT_TRUE(QFileInfo::exists(trash + QStringLiteral("info/") + secondName + QStringLiteral(".trashinfo")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("files")))) << "nothing under the current folder";

    // A data folder that does not exist yet is made, trash and all.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    // Neither "fresh" nor "share" exists at this point, so more than one level has to be made. The
    // saved value is put back as soon as the call is done, since the variable applies to the whole
    // process.
    qputenv("XDG_DATA_HOME", QFile::encodeName(Path("fresh/share")));
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    WriteFile(Path("late.txt"), "late");
    EXPECT_TRUE(DeleteToRecycleBin(Path("late.txt")));
    QDir::setCurrent(before);
    qputenv("XDG_DATA_HOME", saved);
    EXPECT_EQ(ReadAll(Path("fresh/share/Trash/files/late.txt")), "late");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("files")))) << "nothing under the current folder";

    // A data folder that cannot be made: a failure, and the file stays.
    WriteFile(Path("blocker"), "a file where a folder should be");
    // A file stands where a folder would be needed, so nothing can be created below it. The call
    // must then return false and leave the file in place, not delete it for good.
    qputenv("XDG_DATA_HOME", QFile::encodeName(Path("blocker") + QStringLiteral("/share")));
    WriteFile(Path("stays"), "x");
    EXPECT_FALSE(DeleteToRecycleBin(Path("stays")));
    qputenv("XDG_DATA_HOME", saved);
    EXPECT_EQ(ReadAll(Path("stays")), "x");
}

// DesktopOpenTarget returns an empty result for anything it refuses. Web and mail addresses,
// existing documents and folders pass, the documents also as file URLs. Missing files, programs,
// starter files and other kinds of address are refused.
TEST_F(FileOps, OnlyAddressesAndExistingDocumentsAreOpened)
{
    WriteFile(Path("page.html"), "<p>");
    WriteFile(Path("tool.sh"), "#!/bin/sh\n");
    ::chmod(QFile::encodeName(Path("tool.sh")).constData(), S_IRWXU);
    // Unlike tool.sh it is not given execute permission here, so its refusal has to come from what
    // kind of file it is.
    WriteFile(Path("app.desktop"), "[Desktop Entry]\nExec=x\n");

    struct Case { QString text; bool opened; };
    const Case cases[] = {
        {QStringLiteral("https://example.com/a?b=c"), true},
        {QStringLiteral("http://example.com/"), true},
        {QStringLiteral("mailto:someone@example.com"), true},
        {Path("page.html"), true},
        {QUrl::fromLocalFile(Path("page.html")).toString(), true},
        {dir.path(), true},
        {Path("missing.html"), false},
        {Path("tool.sh"), false},
        {Path("app.desktop"), false},
        {QStringLiteral("/bin/sh"), false},
        {QStringLiteral("javascript:alert(1)"), false},
        {QStringLiteral("ftp://example.com/x"), false},
        {QStringLiteral("rm -rf /"), false},
        {QString(), false},
    };
    // Only the decision is checked; nothing is started for the accepted cases.
    for (const Case& c : cases) {
        EXPECT_EQ(!DesktopOpenTarget(c.text).isEmpty(), c.opened) << c.text.toStdString();
    }

    // The same page is accepted in the table above, but a call that passes arguments along is
    // refused.
    EXPECT_FALSE(ShellExecuteFile(Path("page.html"), QStringLiteral("--arg"), QString(), 5, false));
    EXPECT_FALSE(OpenDocument(QString()));
    EXPECT_FALSE(OpenDocument(Path("tool.sh")));
}

} // namespace
