/*
 * Checks item id lists, attributes, folder walks and file operations against a real temporary
 * directory tree. A list is built from names or parsed from a path, and most queries take it
 * together with the folder it is relative to. One fixture builds the tree; a second extends it
 * with a TShellHost whose callbacks record what they were asked and answer from fields a test can
 * change. The host is installed through a free function and not passed with each call, so it is
 * replaced by an empty one after each test.
 */
#include "platform/shell/cShell.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// QFile::open does not create folders, so the parent must exist already. A failed ASSERT leaves
// only this helper, not the calling test.
void WriteFile(const QString& path, const QByteArray& content = "x")
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A file that cannot be opened reads as empty, so the tests compare with non-empty content to
// notice a missing file.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(ShellTest, ItemIdListsFollowTheirByteCounts)
{
    const TItemIDList two = TItemIDList::FromNames({QStringLiteral("home"), QStringLiteral("x")});
    const TItemIDList empty = TItemIDList::FromNames({});

    EXPECT_EQ(TShell::GetPIDLSize(TItemIDList()), 0);
    // An empty list is not nil: it still has its two-byte terminator, while the nil list above has
    // no bytes at all.
    EXPECT_EQ(TShell::GetPIDLSize(empty), 2);
    // Each item is a two-byte count followed by the bytes of its name: 6 for "home", 3 for "x" and
    // 2 for the terminator, 11 in all.
    EXPECT_EQ(TShell::GetPIDLSize(two), 2 + (2 + 4) + (2 + 1));
    EXPECT_EQ(TShell::NextPIDL(two).Names(), QStringList{QStringLiteral("x")});
    EXPECT_EQ(TShell::CopyPIDL(two).Bytes(), two.Bytes());
    EXPECT_EQ(TShell::CreatePIDL(6).Bytes(), QByteArray(6, '\0'));

    // Nil as the first list gives a copy of the second.
    EXPECT_EQ(TShell::ConcatPIDLs(TItemIDList(), two).Bytes(), two.Bytes());
    EXPECT_EQ(TShell::ConcatPIDLs(two, TItemIDList::FromNames({QStringLiteral("y")})).Names(),
              (QStringList{QStringLiteral("home"), QStringLiteral("x"), QStringLiteral("y")}));

    // DisposePIDL resets the variable it is given, so a copy is used and the original stays
    // available for the damaged list below.
    TItemIDList disposed = two;
    TShell::DisposePIDL(disposed);
    EXPECT_TRUE(disposed.IsNil());

    // A count running past the end ends the list there instead of reading on.
    QByteArray damaged = two.Bytes();
    // The first item fills bytes 0 to 5, so byte 6 begins the count of the second. The new value
    // makes that count at least 127, with only five bytes left from there.
    damaged[6] = char(0x7F);
    EXPECT_EQ(TItemIDList(damaged).Names(), QStringList{QStringLiteral("home")});
    // The size covers the intact first item and a terminator, 8 bytes, although the damaged buffer
    // still holds 11.
    EXPECT_EQ(TShell::GetPIDLSize(TItemIDList(damaged)), 2 + 6);
}

TEST(ShellTest, SubListsAreEqualOrStartWithTheParentsItems)
{
    const auto list = [](std::initializer_list<const char*> names) {
        QStringList texts;
        for (const char* name : names)
            texts << QString::fromUtf8(name);
        return TItemIDList::FromNames(texts);
    };
    EXPECT_TRUE(TShell::IsSubPIDL(list({"home", "x"}), list({"home", "x"})));
    EXPECT_TRUE(TShell::IsSubPIDL(list({"home", "x", "y"}), list({"home", "x"})));
    // An empty list is the start of every list, so it counts as a parent of "home".
    EXPECT_TRUE(TShell::IsSubPIDL(list({"home"}), list({})));
    // "xy" does not lie in "x": the byte counts differ.
    EXPECT_FALSE(TShell::IsSubPIDL(list({"home", "xy"}), list({"home", "x"})));
    EXPECT_FALSE(TShell::IsSubPIDL(list({"home"}), list({"home", "x"})));
    // A nil list lies in no folder, unlike the empty list, which has a terminator.
    EXPECT_FALSE(TShell::IsSubPIDL(TItemIDList(), list({"home"})));
}

// Builds a tree with an example of each kind of item the queries tell apart, and holds the shell
// folder of its root in mFolder. Item lists made by Item() are relative to that folder.
class ShellFolderTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDir.isValid());
        QDir root(mDir.path());
        root.mkpath(QStringLiteral("comics/marvel"));
        root.mkpath(QStringLiteral("empty"));
        WriteFile(Path("comics/list.txt"));
        WriteFile(Path(".hidden"));
        WriteFile(Path("backup.zip"));
        WriteFile(Path("backup.ZIP"));
        WriteFile(Path("issue.cbz"));
        ASSERT_TRUE(QFile::link(Path("comics"), Path("link-to-comics")));
        mFolder = TShell::GetShellFolderFromPath(mDir.path());
        ASSERT_TRUE(mFolder);
    }

    QString Path(const char* name) const { return mDir.filePath(QString::fromUtf8(name)); }
    // The result of the parse is not looked at: the list starts as nil and is expected to stay so
    // on failure, which the tests check with IsNil.
    TItemIDList Item(const char* name) const
    {
        TItemIDList pidl;
        TShell::ParseDisplayName(mFolder, QString::fromUtf8(name), pidl);
        return pidl;
    }

    QTemporaryDir mDir;
    PShellFolder mFolder;
};

TEST_F(ShellFolderTest, PathsParseIntoListsAndBack)
{
    const TItemIDList absolute = TShell::GetPIDLFromPath(Path("comics/list.txt"));
    ASSERT_FALSE(absolute.IsNil());
    // Lists made from a path count from the desktop folder. The last argument chooses between the
    // full path and the last name alone.
    EXPECT_EQ(TShell::GetDisplayName(TShell::Desktop(), absolute, true), Path("comics/list.txt"));
    EXPECT_EQ(TShell::GetDisplayName(TShell::Desktop(), absolute, false), QStringLiteral("list.txt"));

    const TItemIDList relative = Item("comics/list.txt");
    EXPECT_EQ(relative.Names(), (QStringList{QStringLiteral("comics"), QStringLiteral("list.txt")}));
    // Joining the folder's own list and the relative one must give the same bytes as parsing the
    // full path, so lists from either route can be compared.
    EXPECT_EQ(TShell::ConcatPIDLs(TShell::GetPIDLFromPath(mDir.path()), relative).Bytes(), absolute.Bytes());
    EXPECT_TRUE(TShell::IsSubPIDL(absolute, TShell::GetPIDLFromPath(mDir.path())));

    // Failures give nil: a missing item, a name outside the folder, an
    // empty name and one of 255 characters or more.
    EXPECT_TRUE(Item("missing.txt").IsNil());
    EXPECT_TRUE(Item("../elsewhere").IsNil());
    EXPECT_TRUE(Item("").IsNil());
    EXPECT_TRUE(Item(QString(255, QLatin1Char('a')).toUtf8().constData()).IsNil());
    EXPECT_TRUE(TShell::GetPIDLFromPath(Path("missing")).IsNil());
    // The path exists but names a file, so there is no folder to return.
    EXPECT_FALSE(TShell::GetShellFolderFromPath(Path("comics/list.txt")));
    EXPECT_EQ(TShell::GetDisplayName(mFolder, TItemIDList(), true), QString());
}

TEST_F(ShellFolderTest, AttributesFollowTheFileSystem)
{
    // Each row gives the expected answers for one item. A folder has a subfolder only if it
    // contains a directory: comics holds marvel, empty holds nothing. The comics/list.txt row
    // shows that a list of two items is looked up below the same folder.
    const struct {
        const char* name;
        bool folder, hidden, shortcut, compressed, subfolder, browsable;
    } cases[] = {
        {"comics", true, false, false, false, true, false},
        {"empty", true, false, false, false, false, false},
        {"comics/list.txt", false, false, false, false, false, false},
        {".hidden", false, true, false, false, false, false},
        // Symbolic links are shortcuts, never folders to walk into.
        {"link-to-comics", false, false, true, false, false, false},
        // Archives are files to the walks, whatever the case of the extension.
        {"backup.zip", false, false, false, true, false, true},
        {"backup.ZIP", false, false, false, true, false, true},
        {"issue.cbz", false, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TItemIDList id = Item(c.name);
        ASSERT_FALSE(id.IsNil());
        EXPECT_EQ(TShell::IsFolder(mFolder, id), c.folder);
        EXPECT_EQ(TShell::IsHidden(mFolder, id), c.hidden);
        EXPECT_EQ(TShell::IsShortCut(mFolder, id), c.shortcut);
        EXPECT_EQ(TShell::IsCompressedFolder(mFolder, id), c.compressed);
        EXPECT_EQ(TShell::HasSubFolder(mFolder, id), c.subfolder);
        EXPECT_EQ(TShell::IsBrowsable(mFolder, id), c.browsable);
        // These three hold for each row, the link and the archives included.
        EXPECT_TRUE(TShell::IsFileSystemObject(mFolder, id));
        EXPECT_TRUE(TShell::IsOrContainsFileSystemObject(mFolder, id));
        EXPECT_TRUE(TShell::CanBeRenamed(mFolder, id));
    }
    // FromNames does not look at the disk, so it can make a list for an item that does not exist;
    // parsing the name would give nil before IsFolder was reached.
    EXPECT_FALSE(TShell::IsFolder(mFolder, TItemIDList::FromNames({QStringLiteral("gone")})));
}

TEST_F(ShellFolderTest, WalksSeeHiddenItemsOnlyWhenAsked)
{
    const auto names = [this](bool hidden) {
        QStringList result;
        for (const TItemIDList& id : mFolder->EnumObjects(hidden))
            result << TShell::GetDisplayName(mFolder, id, false);
        return result;
    };
    EXPECT_FALSE(names(false).contains(QStringLiteral(".hidden")));
    EXPECT_TRUE(names(true).contains(QStringLiteral(".hidden")));
    EXPECT_TRUE(names(false).contains(QStringLiteral("link-to-comics")));

    const PShellFolder comics = mFolder->BindToObject(Item("comics"));
    ASSERT_TRUE(comics);
    EXPECT_EQ(comics->Path(), Path("comics"));
    // An archive is browsable according to the table above, yet it cannot be bound as a folder, so
    // a walk does not enter it.
    EXPECT_FALSE(mFolder->BindToObject(Item("backup.zip")));

    const int closed = TShell::GetShellImage(TShell::GetPIDLFromPath(Path("comics")), false, false);
    const int open = TShell::GetShellImage(TShell::GetPIDLFromPath(Path("comics")), true, true);
    EXPECT_EQ(TShell::ShellImageName(closed), QStringLiteral("folder"));
    EXPECT_EQ(TShell::ShellImageName(open), QStringLiteral("folder-open"));
    // With the second argument true and the third false the image is still the closed one, so the
    // third decides on the open folder. Equal numbers for two different folders show that the
    // image belongs to the kind of item.
    EXPECT_EQ(TShell::GetShellImage(TShell::GetPIDLFromPath(Path("empty")), true, false), closed);
    // The first name cannot be found at the root, which gives -1 instead of an image number.
    EXPECT_EQ(TShell::GetShellImage(TItemIDList::FromNames({QStringLiteral("no-such-root-item")}), false, false), -1);
}

// Records what the file operations asked of the layers above.
class ShellOperationsTest : public ShellFolderTest {
protected:
    void SetUp() override
    {
        // The base builds the tree first; the callbacks below work on files in it.
        ShellFolderTest::SetUp();
        TShellHost host;
        // The path is noted before the file is really removed. QFile::remove does not delete
        // directories, so tests that go through this trash use plain files.
        host.moveToTrash = [this](const QString& path) {
            mTrashed << path;
            return QFile::remove(path);
        };
        // mConfirm is read when the question comes, so a test can change the answer between two
        // calls.
        host.confirmDelete = [this](QObject*, const QStringList&, bool) { return mConfirm; };
        host.startProgress = [this](QObject*, TShellFileOperation operation, int total) {
            mOperations << operation;
            return std::make_unique<Progress>(*this, total);
        };
        SetShellHost(std::move(host));
    }
    // The callbacks capture this fixture, so they have to be dropped before it is destroyed.
    void TearDown() override { SetShellHost({}); }

    // Made anew for each operation. It keeps a reference to the fixture and writes into its lists,
    // so it must not outlive the test.
    struct Progress : TShellProgress {
        Progress(ShellOperationsTest& test, int total) : mTest(test) { mTest.mTotals << total; }
        bool Step(int done, int, const QString& name) override
        {
            mTest.mSteps << name;
            // Returning false cancels the operation. With mCancelAfter at 1 the run stops at the
            // step that reports one item done; the default of -1 matches no count of items.
            return done != mTest.mCancelAfter;
        }
        ShellOperationsTest& mTest;
    };

    QStringList mTrashed;
    QStringList mSteps;
    QList<int> mTotals;
    QList<TShellFileOperation> mOperations;
    bool mConfirm = true;
    int mCancelAfter = -1;
};

TEST_F(ShellOperationsTest, CopyAndMoveNeverReplaceWhatIsThere)
{
    WriteFile(Path("a.txt"), "new a");
    WriteFile(Path("b.txt"), "new b");
    const QString dest = Path("dest/sub");
    // Neither dest nor dest/sub exists yet, so the copy has to create both levels.
    EXPECT_TRUE(TShell::CopyFiles(nullptr, {Path("a.txt"), Path("comics")}, dest));
    EXPECT_EQ(ReadFile(dest + QStringLiteral("/a.txt")), QByteArray("new a"));
    EXPECT_TRUE(QFileInfo::exists(dest + QStringLiteral("/comics/marvel")));
    EXPECT_EQ(mOperations, QList<TShellFileOperation>{TShellFileOperation::Copy});
    // The total counts the items handed over, not the contents of comics, which would raise it
    // above 2.
    EXPECT_EQ(mTotals, QList<int>{2});

    // An existing b.txt in the destination keeps its content; the item fails.
    WriteFile(dest + QStringLiteral("/b.txt"), "old b");
    // The copy above already put an a.txt there, so both names are taken and neither file may
    // move.
    EXPECT_FALSE(TShell::MoveFiles(nullptr, {Path("a.txt"), Path("b.txt")}, Path("dest/sub")));
    EXPECT_EQ(ReadFile(dest + QStringLiteral("/b.txt")), QByteArray("old b"));
    EXPECT_TRUE(QFileInfo::exists(Path("b.txt")));
    EXPECT_FALSE(TShell::CopyFiles(nullptr, {Path("missing")}, dest));
    // An empty list is reported as a failure, not as a success with nothing to do.
    EXPECT_FALSE(TShell::CopyFiles(nullptr, {}, dest));

    EXPECT_TRUE(TShell::MoveFiles(nullptr, {Path("b.txt")}, Path("other")));
    EXPECT_FALSE(QFileInfo::exists(Path("b.txt")));
    EXPECT_EQ(ReadFile(Path("other/b.txt")), QByteArray("new b"));
}

TEST_F(ShellOperationsTest, RenameStaysInTheFolderAndKeepsAnExistingTarget)
{
    WriteFile(Path("a.txt"), "a");
    WriteFile(Path("taken.txt"), "taken");
    EXPECT_FALSE(TShell::RenameFile(nullptr, Path("a.txt"), QStringLiteral("taken.txt")));
    EXPECT_EQ(ReadFile(Path("taken.txt")), QByteArray("taken"));
    EXPECT_TRUE(TShell::RenameFile(nullptr, Path("a.txt"), QStringLiteral("b.txt")));
    EXPECT_EQ(ReadFile(Path("b.txt")), QByteArray("a"));
    // The rename before this one took a.txt away, so the source is missing.
    EXPECT_FALSE(TShell::RenameFile(nullptr, Path("a.txt"), QStringLiteral("c.txt")));
    EXPECT_EQ(mOperations.first(), TShellFileOperation::Rename);
}

TEST_F(ShellOperationsTest, DeleteAsksGoesToTheTrashAndStopsOnCancel)
{
    WriteFile(Path("1.txt"));
    WriteFile(Path("2.txt"));
    WriteFile(Path("3.txt"));

    mConfirm = false;
    // The third argument asks for the trash and the fourth for the confirmation; a refused
    // confirmation makes the call fail and leaves the file in place.
    EXPECT_FALSE(TShell::DeleteFiles(nullptr, {Path("1.txt")}, true, true));
    EXPECT_TRUE(QFileInfo::exists(Path("1.txt")));
    // Without the confirmation asked for, the answer does not matter.
    EXPECT_TRUE(TShell::DeleteFiles(nullptr, {Path("1.txt")}, true, false));
    // One entry only: the refused attempt above never reached the trash routine.
    EXPECT_EQ(mTrashed, QStringList{Path("1.txt")});

    mCancelAfter = 1;
    // The step reporting one item done cancels the run: 2.txt is already gone, 3.txt is never
    // touched, and the call reports failure although part of the work was done.
    EXPECT_FALSE(TShell::DeleteFiles(nullptr, {Path("2.txt"), Path("3.txt")}, false, false));
    EXPECT_FALSE(QFileInfo::exists(Path("2.txt")));
    EXPECT_TRUE(QFileInfo::exists(Path("3.txt")));
    // Still the single entry from before, so deleting without the trash does not call the host's
    // trash routine.
    EXPECT_EQ(mTrashed.size(), 1);

    mCancelAfter = -1;
    // A folder is deleted with all it contains, here marvel and list.txt.
    EXPECT_TRUE(TShell::DeleteFiles(nullptr, {Path("comics")}, false, false));
    EXPECT_FALSE(QFileInfo::exists(Path("comics")));
    EXPECT_FALSE(TShell::DeleteFiles(nullptr, {Path("gone.txt")}, false, false));

    // Without a trash routine nothing is deleted to the trash.
    SetShellHost({});
    // 3.txt survived the cancelled run above. A missing trash routine must make the call fail and
    // not fall back to deleting for good.
    EXPECT_FALSE(TShell::DeleteFiles(nullptr, {Path("3.txt")}, true, false));
    EXPECT_TRUE(QFileInfo::exists(Path("3.txt")));
}

TEST(ShellTest, FileListsEndEachNameWithNul)
{
    // An empty list gives an empty text, without a lone NUL.
    EXPECT_EQ(TShell::FromToStringFromFileList({}), QString());
    // The last name is ended too, so the text has 3 + 5 = 8 characters. The blank in "/b c" needs
    // no quoting because NUL alone separates the names.
    EXPECT_EQ(TShell::FromToStringFromFileList({QStringLiteral("/a"), QStringLiteral("/b c")}),
              QStringLiteral("/a") + QChar(u'\0') + QStringLiteral("/b c") + QChar(u'\0'));
}

} // namespace
