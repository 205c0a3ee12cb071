// Loading and saving collection files on disk: the round trip, conversion
// copies of older files, recovery from damaged files, refused files, saves
// that fail half-way, the backup copy of a load and the lock file around it.
#include "model/CollectionFileFixtures.h"
#include "services/ErrorDialog.h"
#include "services/FileUtils.h"
#include "services/MessageDialogs.h"
#include "services/cComicPrefs.h"
#include "storage/cKVXBackup.h"
#include "storage/cLockFile.h"
#include "storage/cRootItemFile.h"
#include "support/FileBytes.h"
#include "support/FullDisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace ik::test;

namespace {

// Saves and loads collection files in a temporary folder of its own for each test, with
// preferences and a backup list made afresh. The dialogs are replaced by handlers that collect
// their texts and answer questions with mAnswer, so a test can check what the user would have been
// told. Files are mostly written from a separate root and loaded into mRoot, after which titles,
// bytes on disk, lock file and messages are compared. A successful load keeps its lock entry until
// CloseLockFile is called, so tests release it before they load again.
class RootItemFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test starts without its
        // folders.
        ASSERT_TRUE(QDir().mkpath(DataFolder()));
        ASSERT_TRUE(QDir().mkpath(BackupFolder()));
        // Removed before and after each test, so that backups listed by one test are not counted
        // in another.
        QFile::remove(TKVXBackupList::GetIndexFileName());
        CreateGlobalPrefs();
        Prefs->SetBackupFolder(BackupFolder());
        // Off by default, because an automatic backup after each load would add files and messages
        // that the tests count. The last test switches it on.
        Prefs->SetAutoBackup(false);
        // Created after the preferences and freed before them in TearDown, so the list never
        // exists without them.
        CreateGlobalBackupList();
        SetErrorDialogHandler([this](const QString& text) { mErrors << text; });
        SetInfoMessageHandler([this](const QString& text) { mInfos << text; });
        // Records the question and reads mAnswer at the moment it is asked, so a test may set the
        // answer after the handler is installed.
        SetYesNoHandler([this](const QString& text) {
            mQuestions << text;
            return mAnswer;
        });
    }
    void TearDown() override
    {
        // The handlers hold a pointer to this fixture and would outlive it if they were left in
        // place.
        SetErrorDialogHandler(nullptr);
        SetInfoMessageHandler(nullptr);
        SetYesNoHandler(nullptr);
        FreeGlobalBackupList();
        AbandonGlobalPrefs();
        QFile::remove(TKVXBackupList::GetIndexFileName());
    }

    QString DataFolder() const { return mDir.filePath(QStringLiteral("data")); }
    // Ends with a slash, so that a file name can be appended directly.
    QString BackupFolder() const { return mDir.filePath(QStringLiteral("backups")) + QLatin1Char('/'); }
    QString Collection() const { return DataFolder() + QStringLiteral("/Comics.ikv"); }
    QString LockName() const { return TLockFile::GetLockFileName(Collection()); }
    // Hidden files are included, so a leftover temporary or lock file with a leading dot would
    // show up as well.
    QStringList DataFiles() const { return QDir(DataFolder()).entryList(QDir::Files | QDir::Hidden); }

    // Loads into mRoot. The versions found in the file and the thumbnail flag come back in
    // mBaseOld, mAppOld and mThumbs.
    bool Load(const QString& fileName, bool makeBackup = false)
    {
        return LoadFromFile(mRoot, fileName, makeBackup, mBaseOld, mAppOld, mThumbs);
    }
    QStringList Titles() const
    {
        QStringList titles;
        // The unchecked cast relies on the roots used here holding nothing but items derived from
        // TTestItem.
        for (TDataItem* item : *mRoot.ItemList())
            titles << static_cast<TTestItem*>(item)->mTitle;
        return titles;
    }
    // A collection of n items saved as the file.
    QByteArray SaveItems(int n, const QString& prefix = QStringLiteral("Item "))
    {
        // A root of its own, so mRoot keeps its items, name and time stamp. The bytes returned are
        // those on disk and serve as the undamaged original.
        TFileRoot root;
        for (int i = 0; i < n; ++i)
            root.AddItem(prefix + QString::number(i));
        EXPECT_TRUE(SaveToFile(root, Collection()));
        return ReadFile(Collection());
    }

    // A collection of n items with that identity saved at the path.
    QByteArray SaveCollection(const QString& path, const QString& guid, int n, const QString& prefix)
    {
        TFileRoot root;
        // The identity has to be set before the save, since the file is where a later recovery can
        // read it.
        root.SetDBGuid(guid);
        for (int i = 0; i < n; ++i)
            root.AddItem(prefix + QString::number(i));
        EXPECT_TRUE(SaveToFile(root, path));
        return ReadFile(path);
    }
    // The file cut inside the item of that title: the header and the items
    // before it are whole.
    static QByteArray CutAt(const QByteArray& full, const QString& title)
    {
        // Titles stand in the file as UTF-16, two bytes for each unit, so the search pattern is
        // built from the string's own units. The title must occur in the file, and its first
        // occurrence decides the cut: cutting three items at "A 2" leaves "A 0" and "A 1" whole.
        const QByteArray utf16(reinterpret_cast<const char*>(title.utf16()), title.size() * 2);
        return full.left(full.indexOf(utf16));
    }
    QStringList BackupFiles() const
    {
        // Sorted by name, so that the lists from before and after an action can be compared
        // directly.
        return QDir(BackupFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    QTemporaryDir mDir;
    TFileRoot mRoot;
    // Refers to mRoot and is therefore declared after it: it is constructed later and destroyed
    // earlier.
    TCurrentRootScope mCurrent{mRoot};
    QStringList mErrors;
    QStringList mInfos;
    QStringList mQuestions;
    // Offers are declined unless a test says otherwise, so a recovery does not happen unnoticed.
    int mAnswer = mrNo;
    int mBaseOld = 0;
    int mAppOld = 0;
    // Starts as true so that a load which sets it to false can be told from one that leaves it
    // alone.
    bool mThumbs = true;
};

// Caps the size of any file this process writes, as a full disk would.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes)
    {
        // By default this signal ends the process when a write passes the limit. Ignored, the
        // write fails with an error that the code under test can handle. It stays ignored after
        // the limit is lifted.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &mOld);
        // Only the soft limit is lowered. The hard limit stays, because an ordinary process could
        // not raise it again and the destructor could not restore the old value.
        rlimit limit = mOld;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit() { setrlimit(RLIMIT_FSIZE, &mOld); }

private:
    rlimit mOld{};
};

class TRefusingItem : public TTestItem {
public:
    using TTestItem::TTestItem;
    // Throws in the middle of a save, after the items before it in the list have been handled.
    void SaveToStream(TCryptWriter&) override { throw EData(QStringLiteral("This item cannot be stored.")); }
};

} // namespace

TEST_F(RootItemFileTest, ASavedCollectionLoadsBackWithTheLockHeldWhileOpen)
{
    mRoot.AddItem(QStringLiteral("Alpha"));
    mRoot.AddItem(QStringLiteral("Beta"));
    ASSERT_TRUE(SaveToFile(mRoot, Collection()));
    EXPECT_EQ(mRoot.FileName(), Collection());
    // Time stamps count in days, and a day has 86400 seconds, so the tolerance is five seconds.
    EXPECT_NEAR(mRoot.TimeStamp(), NowDateTime(), 5.0 / 86400);
    // Only the collection is left: no temporary file.
    EXPECT_EQ(DataFiles(), QStringList{QStringLiteral("Comics.ikv")});

    ASSERT_TRUE(Load(Collection()));
    // mRoot still held both items when it was loaded. Two titles, not four, show that a load
    // replaces the contents.
    EXPECT_EQ(Titles(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));
    EXPECT_EQ(mRoot.FileName(), Collection());
    EXPECT_EQ(mBaseOld, 340);
    EXPECT_EQ(mAppOld, kFileAppVersion);
    EXPECT_FALSE(mThumbs);
    EXPECT_TRUE(QFile::exists(LockName()));
    EXPECT_TRUE(mErrors.isEmpty() && mInfos.isEmpty()) << mErrors.join(QLatin1Char('\n')).toStdString();
    CloseLockFile(mRoot, mRoot.FileName());
    EXPECT_FALSE(QFile::exists(LockName()));
}

TEST_F(RootItemFileTest, AMissingFileIsNamedUnlessNoNameWasGiven)
{
    EXPECT_FALSE(Load(DataFolder() + QStringLiteral("/Nowhere.ikv")));
    ASSERT_EQ(mErrors.size(), 1);
    EXPECT_TRUE(mErrors[0].contains(QStringLiteral("Nowhere.ikv")) && mErrors[0].contains(QStringLiteral("not found")));
    // An empty name fails without a message, so the number of errors stays at the one from before.
    EXPECT_FALSE(Load(QString()));
    EXPECT_EQ(mErrors.size(), 1);
}

TEST_F(RootItemFileTest, AnOlderFileIsKeptAsAConversionCopyAndRewritten)
{
    TFileContent content;
    // An application version below the current one, which is what makes the load convert the file.
    content.app = 2300;
    const QByteArray original = content.Bytes();
    WriteFile(Collection(), original);

    ASSERT_TRUE(Load(Collection()));
    EXPECT_EQ(mAppOld, 2300);
    // The copy's name carries the version the file had, 2300, not the one it is converted to.
    const QString copy = Prefs->CopiedFilename(Collection(), 340, 2300);
    EXPECT_TRUE(copy.endsWith(QStringLiteral("/v2300 backup of Comics.ikv"))) << copy.toStdString();
    // Byte for byte the old file: the copy has to be made before the collection is rewritten.
    EXPECT_EQ(ReadFile(copy), original);
    ASSERT_EQ(mInfos.size(), 1);
    EXPECT_TRUE(mInfos[0].contains(Collection()) && mInfos[0].contains(copy)) << mInfos[0].toStdString();
    // The first load still holds the lock entry. It is released so that the second load starts
    // like a fresh opening.
    CloseLockFile(mRoot, Collection());

    // The file is in the current format now and holds the same collection.
    ASSERT_TRUE(Load(Collection()));
    EXPECT_EQ(mAppOld, kFileAppVersion);
    EXPECT_EQ(Titles(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));
    // Still the one message from the first load, so the rewritten file was not converted again.
    EXPECT_EQ(mInfos.size(), 1);
}

TEST_F(RootItemFileTest, TheConversionCopyNameKeepsAPercentInTheBackupFolder)
{
    // "%2" looks like a placeholder of QString::arg. If the folder were put into a pattern before
    // the other parts, a later argument would land in the folder's name.
    const QString folder = mDir.filePath(QStringLiteral("Backups 100%2 safe"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Given without a trailing slash, unlike the fixture's folder, so the separator in the
    // expected path has to be added by the preferences.
    Prefs->SetBackupFolder(folder);
    TFileContent content;
    content.app = 2300;
    const QByteArray original = content.Bytes();
    WriteFile(Collection(), original);

    ASSERT_TRUE(Load(Collection()));
    CloseLockFile(mRoot, Collection());
    EXPECT_EQ(Prefs->CopiedFilename(Collection(), 340, 2300), folder + QStringLiteral("/v2300 backup of Comics.ikv"));
    EXPECT_EQ(ReadFile(folder + QStringLiteral("/v2300 backup of Comics.ikv")), original);
}

TEST_F(RootItemFileTest, AConversionThatCannotKeepItsCopyFailsAndLeavesTheFile)
{
    TFileContent content;
    content.app = 2300;
    const QByteArray original = content.Bytes();
    WriteFile(Collection(), original);
    // A folder where the copy should go: the copy cannot be made.
    ASSERT_TRUE(QDir().mkpath(Prefs->CopiedFilename(Collection(), 340, 2300)));

    // Without its copy the old file would be lost by the rewriting, so the whole load fails: the
    // file keeps its bytes, the root stays empty and the lock entry is gone.
    EXPECT_FALSE(Load(Collection()));
    ASSERT_EQ(mErrors.size(), 1);
    EXPECT_TRUE(mErrors[0].contains(QStringLiteral("cannot copy"))) << mErrors[0].toStdString();
    EXPECT_EQ(ReadFile(Collection()), original);
    EXPECT_EQ(mRoot.ItemList()->Count(), 0);
    EXPECT_FALSE(QFile::exists(LockName()));
}

TEST_F(RootItemFileTest, ATruncatedFileKeepsTheItemsReadAndIsNeverSavedOver)
{
    const QByteArray full = SaveItems(3);
    // The pattern is "Item " in UTF-16, ten bytes, and the first byte of "2". The length 11 is
    // given because the zeros would end a plain C string. The literal is split before the 2, since
    // \0 followed by a digit would be read as one octal escape.
    const QByteArray damaged = full.left(full.indexOf(QByteArray("I\0t\0e\0m\0 \0" "2", 11)));
    WriteFile(Collection(), damaged);

    // A partial recovery counts as a successful load, with the damage reported as an error
    // message.
    EXPECT_TRUE(Load(Collection()));
    EXPECT_EQ(Titles(), (QStringList{QStringLiteral("Item 0"), QStringLiteral("Item 1")}));
    // Without a file name the root is no longer tied to the damaged file, so a plain save has no
    // path by which to overwrite it.
    EXPECT_TRUE(mRoot.FileName().isEmpty());
    ASSERT_EQ(mErrors.size(), 1);
    EXPECT_TRUE(mErrors[0].contains(QStringLiteral("2 items have been recovered"))) << mErrors[0].toStdString();
    EXPECT_TRUE(mErrors[0].contains(QStringLiteral("Read Error"))) << mErrors[0].toStdString();
    // There is no backup in this test, so nothing may be offered.
    EXPECT_TRUE(mQuestions.isEmpty());
    EXPECT_EQ(ReadFile(Collection()), damaged);
    EXPECT_FALSE(QFile::exists(LockName()));
}

TEST_F(RootItemFileTest, ATruncatedFileOffersItsAutomaticBackup)
{
    const QByteArray full = SaveItems(3);
    // Loading with the backup flag is what puts the recovery copy into the backup folder. The lock
    // is released afterwards, so the damaged load does not meet the entry of this one.
    ASSERT_TRUE(Load(Collection(), true));
    CloseLockFile(mRoot, Collection());
    ASSERT_TRUE(QFile::exists(RecoveryCopyFileName(Collection())));
    WriteFile(Collection(), full.left(full.size() / 2));

    mAnswer = mrYes;
    EXPECT_TRUE(Load(Collection()));
    ASSERT_EQ(mQuestions.size(), 1);
    EXPECT_TRUE(mQuestions[0].contains(Collection())) << mQuestions[0].toStdString();
    // All three items come back, although half the file cannot hold them: they were read from the
    // copy, not from the damaged file.
    EXPECT_EQ(Titles(), (QStringList{QStringLiteral("Item 0"), QStringLiteral("Item 1"), QStringLiteral("Item 2")}));
    EXPECT_TRUE(mRoot.FileName().isEmpty());
    // Neither file keeps a registration of a collection no longer named.
    EXPECT_FALSE(QFile::exists(LockName()));
    EXPECT_FALSE(QFile::exists(TLockFile::GetLockFileName(RecoveryCopyFileName(Collection()))));
}

// Two collections of the same file name in different folders each keep their
// own recovery copy, and a damaged file is offered only a copy of the same
// collection; a copy under the name all folders once shared counts only
// when it names this collection.
TEST_F(RootItemFileTest, ARecoveryOffersOnlyACopyOfTheSameCollection)
{
    // The identities decide which copy belongs to which collection, since both files are called
    // Comics.ikv.
    const QString guidA = QStringLiteral("{A0000000-0000-0000-0000-00000000000A}");
    const QString guidB = QStringLiteral("{B0000000-0000-0000-0000-00000000000B}");
    const QString otherFolder = mDir.filePath(QStringLiteral("other"));
    ASSERT_TRUE(QDir().mkpath(otherFolder));
    const QString collectionB = otherFolder + QStringLiteral("/Comics.ikv");
    EXPECT_NE(RecoveryCopyFileName(Collection()), RecoveryCopyFileName(collectionB));
    EXPECT_TRUE(RecoveryCopyFileName(Collection()).startsWith(BackupFolder() + QStringLiteral("Backup of Comics (")));
    EXPECT_TRUE(RecoveryCopyFileName(Collection()).endsWith(QStringLiteral(").ikv")));

    // lay places the backup copies of a case, given the whole bytes of both collections. offered
    // tells whether the damaged file must then lead to a question.
    struct TCase {
        const char* name;
        std::function<void(const QByteArray& bytesA, const QByteArray& bytesB)> lay;
        bool offered;
    };
    const std::vector<TCase> cases = {
        {"its own copy", [&](const QByteArray& a, const QByteArray&) { WriteFile(RecoveryCopyFileName(Collection()), a); }, true},
        {"only the other folder's copy",
         [&](const QByteArray&, const QByteArray&) {
             // Loads the other collection with a backup, so the copy gets the name the program
             // itself gives it. It lies in the same backup folder, yet must not be offered for the
             // first collection.
             ASSERT_TRUE(Load(collectionB, true));
             CloseLockFile(mRoot, collectionB);
         },
         false},
        {"a shared-name copy of this collection",
         [&](const QByteArray& a, const QByteArray&) { WriteFile(Prefs->BackupFilename(Collection()), a); }, true},
        {"a shared-name copy of the other collection",
         [&](const QByteArray&, const QByteArray& b) { WriteFile(Prefs->BackupFilename(Collection()), b); }, false},
        {"its own name holding the other collection",
         [&](const QByteArray&, const QByteArray& b) { WriteFile(RecoveryCopyFileName(Collection()), b); }, false},
    };
    // Every offer is accepted, so a wrongly offered copy would also show in the titles and not
    // just in the number of questions.
    mAnswer = mrYes;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Copies from the case before would otherwise be found and offered in this one.
        for (const QString& name : BackupFiles())
            QFile::remove(BackupFolder() + name);
        mErrors.clear();
        mQuestions.clear();
        const QByteArray bytesA = SaveCollection(Collection(), guidA, 3, QStringLiteral("A "));
        const QByteArray bytesB = SaveCollection(collectionB, guidB, 215, QStringLiteral("B "));
        c.lay(bytesA, bytesB);
        // The damage comes last, because lay needs the undamaged collection. The cut leaves "A 0"
        // and "A 1" readable.
        WriteFile(Collection(), CutAt(bytesA, QStringLiteral("A 2")));

        EXPECT_TRUE(Load(Collection()));
        // Question and error exclude each other here: an accepted offer replaces the error
        // message, and without a fitting copy there is an error and no question.
        EXPECT_EQ(mQuestions.size(), c.offered ? 1 : 0);
        EXPECT_EQ(mErrors.size(), c.offered ? 0 : 1);
        const QStringList recovered = {QStringLiteral("A 0"), QStringLiteral("A 1")};
        // With the copy all three titles are there, and without it only the two before the cut.
        EXPECT_EQ(Titles(), c.offered ? recovered + QStringList{QStringLiteral("A 2")} : recovered);
        EXPECT_TRUE(mRoot.FileName().isEmpty());
    }
}

// A recovery copy that cannot be made whole (a full disk) leaves the good
// copy from before as it was, and nothing half-written beside it.
TEST_F(RootItemFileTest, AFailedRecoveryCopyKeepsThePreviousCopyWhole)
{
    SaveItems(3);
    ASSERT_TRUE(Load(Collection(), true));
    CloseLockFile(mRoot, Collection());
    const QString copy = RecoveryCopyFileName(Collection());
    // The reference for the end of the test. It is checked for content first, as two empty reads
    // would compare as equal.
    const QByteArray good = ReadFile(copy);
    ASSERT_FALSE(good.isEmpty());
    const QStringList filesBefore = BackupFiles();

    TFileRoot big;
    // Each title has at least 38 characters, 76 bytes in UTF-16, so 20000 items need more than 1.5
    // million bytes, far beyond the limit of 65536 set below.
    for (int i = 0; i < 20000; ++i)
        big.AddItem(QStringLiteral("A long enough title to fill the disk %1").arg(i));
    ASSERT_TRUE(SaveToFile(big, Collection()));
    {
        // Lowered only after the big collection has been saved, and only around the load. Reading
        // is not affected by the limit, so the load itself succeeds and just the writing of the
        // copy fails.
        TFileSizeLimit limit(64 * 1024);
        ASSERT_TRUE(Load(Collection(), true));
    }
    CloseLockFile(mRoot, Collection());
    // A failed copy is told as information, not as an error, because the collection itself was
    // opened.
    ASSERT_EQ(mInfos.size(), 1);
    EXPECT_TRUE(mInfos[0].contains(QStringLiteral("Failed to create backup"))) << mInfos[0].toStdString();
    EXPECT_EQ(ReadFile(copy), good);
    // The same names as before, so the half-written attempt was removed as well.
    EXPECT_EQ(BackupFiles(), filesBefore);
}

// A merge loads the file into a second root; when the open collection's own
// file is found damaged there, the refused load must not take the open
// collection's lock entry with it.
TEST_F(RootItemFileTest, ARefusedMergeLoadOfTheOpenFileKeepsItsLockEntry)
{
    const QByteArray full = SaveItems(3);
    ASSERT_TRUE(Load(Collection()));
    // Damages the file on disk while mRoot has it open and holds its lock entry.
    WriteFile(Collection(), CutAt(full, QStringLiteral("Item 2")));

    TFileRoot other;
    // A merge refuses a damaged file altogether, whereas an ordinary load returns true with the
    // items it could read.
    EXPECT_FALSE(LoadFromFileForMerge(other, Collection()));
    ASSERT_EQ(mErrors.size(), 1);
    ASSERT_TRUE(QFile::exists(LockName()));
    // A second user, told apart by machine and user name. Being forced to read-only shows that the
    // first user's entry is still in the lock file, which its mere existence would not prove.
    TLockFile otherUser(TLockClient{QStringLiteral("elsewhere"), QStringLiteral("someone-else")});
    QString message;
    bool openError = false;
    ASSERT_TRUE(otherUser.RegisterWithLockFile(Collection(), true, message, openError));
    EXPECT_TRUE(otherUser.ForcedReadOnly()) << message.toStdString();
    // The other user's entry has to go first. Otherwise the lock file would still be in use when
    // the collection is closed below.
    otherUser.UnregisterWithLockFile(Collection());

    CloseLockFile(mRoot, Collection());
    EXPECT_FALSE(QFile::exists(LockName()));
}

TEST_F(RootItemFileTest, ANonRegularFileIsRefusedAtOnce)
{
    const QString fifo = DataFolder() + QStringLiteral("/Pipe.ikv");
    // Opening a FIFO for reading normally waits until someone opens it for writing. Nobody does
    // here, so a load that opened it that way would hang instead of failing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0666), 0);
    EXPECT_FALSE(Load(fifo));
    ASSERT_EQ(mErrors.size(), 1);
    EXPECT_TRUE(mErrors[0].contains(fifo) && mErrors[0].contains(QStringLiteral("not a regular file")))
        << mErrors[0].toStdString();
    EXPECT_FALSE(QFile::exists(TLockFile::GetLockFileName(fifo)));
    EXPECT_EQ(mRoot.ItemList()->Count(), 0);
}

TEST_F(RootItemFileTest, RefusedFilesLeaveTheRootEmptyAndTheFileUntouched)
{
    struct TCase {
        const char* name;
        TFileContent content;
        const char* expected;
    };
    // Each case changes only what it needs in an otherwise valid content. 341 is just one above
    // the base version 340 that a current file reports, so the refusal has to start with the very
    // next version.
    std::vector<TCase> cases(3);
    cases[0] = {"too old", {}, "too old"};
    cases[0].content.base = 130;
    cases[0].content.app = 200;
    cases[1] = {"not a collection file", {}, "not a collection file"};
    cases[1].content.brand = QStringLiteral("Something-else");
    cases[2] = {"newer", {}, "newer version"};
    cases[2].content.base = 341;
    // A backup exists: none of these is a damaged file to recover from it.
    WriteFile(Prefs->BackupFilename(Collection()), TFileContent().Bytes());
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        mErrors.clear();
        mQuestions.clear();
        const QByteArray bytes = c.content.Bytes();
        WriteFile(Collection(), bytes);
        EXPECT_FALSE(Load(Collection()));
        ASSERT_EQ(mErrors.size(), 1);
        EXPECT_TRUE(mErrors[0].contains(QString::fromLatin1(c.expected))) << mErrors[0].toStdString();
        // A refused file is intact but not readable by this program, so the backup laid above must
        // not be offered in its place.
        EXPECT_TRUE(mQuestions.isEmpty());
        EXPECT_EQ(mRoot.ItemList()->Count(), 0);
        EXPECT_TRUE(mRoot.FileName().isEmpty());
        EXPECT_EQ(ReadFile(Collection()), bytes);
        EXPECT_FALSE(QFile::exists(LockName()));
    }
}

// The check before a switch reads the start of the file only: it judges the
// file as the load would and leaves the root, its lock and the file alone.
TEST_F(RootItemFileTest, TheCheckBeforeALoadJudgesTheFileAndChangesNothing)
{
    // An open collection with one item. If the check loaded anything into the root, the titles
    // would differ afterwards.
    mRoot.AddItem(QStringLiteral("Open"));
    struct TCase {
        const char* name;
        QByteArray bytes;
        const char* expected; // empty: the file is accepted
    };
    TFileContent tooOld;
    tooOld.base = 130;
    tooOld.app = 200;
    TFileContent otherProduct;
    otherProduct.appString = QStringLiteral("Movie");
    TFileContent newer;
    newer.base = 341;
    TFileContent otherBrand;
    otherBrand.brand = QStringLiteral("Something-else");
    const std::vector<TCase> cases = {
        {"a collection", TFileContent().Bytes(), ""},
        {"random bytes", QByteArray::fromHex("9307fe11deadbeef00017f0a41"), "not a collection file"},
        {"an empty file", QByteArray(), "not a collection file"},
        {"another kind of file", otherBrand.Bytes(), "not a collection file"},
        {"another product's", otherProduct.Bytes(), "belongs to the Movie program"},
        {"newer", newer.Bytes(), "newer version"},
        {"too old", tooOld.Bytes(), "too old"},
    };
    const QString file = DataFolder() + QStringLiteral("/Other.ikv");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(file, c.bytes);
        QString message;
        // The return value is derived from the case: true is expected only where no message text
        // is given.
        EXPECT_EQ(CheckCollectionFile(mRoot, file, message), *c.expected == '\0');
        EXPECT_TRUE(message.contains(QString::fromLatin1(c.expected))) << message.toStdString();
        EXPECT_EQ(ReadFile(file), c.bytes);
        EXPECT_FALSE(QFile::exists(TLockFile::GetLockFileName(file)));
        EXPECT_EQ(Titles(), QStringList{QStringLiteral("Open")});
    }
    // A FIFO (or a socket or device) is refused at once: nothing ever waits
    // for a writer that may never come.
    const QString fifo = DataFolder() + QStringLiteral("/Fifo.ikv");
    // Nothing is opened at the other end, so a blocking open in the check would stop the test
    // here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    {
        QString message;
        EXPECT_FALSE(CheckCollectionFile(mRoot, fifo, message));
        EXPECT_TRUE(message.contains(QStringLiteral("not a regular file"))) << message.toStdString();
    }
    QString message;
    EXPECT_FALSE(CheckCollectionFile(mRoot, DataFolder() + QStringLiteral("/Nowhere.ikv"), message));
    EXPECT_TRUE(message.contains(QStringLiteral("Nowhere.ikv")) && message.contains(QStringLiteral("not found")));
    EXPECT_TRUE(mErrors.isEmpty()) << "the caller shows the message";
}

TEST_F(RootItemFileTest, AReadOnlyCollectionWritesNothing)
{
    const QByteArray before = SaveItems(2);
    mRoot.AddItem(QStringLiteral("New"));
    mRoot.SetModeReadOnly(true);
    // Reports success although nothing is written. The added item is only in memory, and the file
    // still has its two old items.
    EXPECT_TRUE(SaveToFile(mRoot, Collection()));
    EXPECT_EQ(ReadFile(Collection()), before);
}

// A save that fails at any point leaves the previous file byte for byte,
// no temporary file, and the root's name and time stamp as they were; the
// caller and the user learn that it failed.
TEST_F(RootItemFileTest, AFailedSaveLeavesThePreviousFileWhole)
{
    // prepare fills the root under normal conditions, and save then runs into the failure, so that
    // only the save itself is affected.
    struct TCase {
        const char* name;
        std::function<void(TFileRoot&)> prepare;
        std::function<bool(TFileRoot&)> save;
        const char* expected;
    };
    // The three cases fail at different points: while the data is being written, while an item is
    // being stored, and right at the start, because the path uses the collection file as if it
    // were a folder.
    const std::vector<TCase> cases = {
        {"disk full half-way",
         [](TFileRoot& root) {
             for (int i = 0; i < 20000; ++i)
                 root.AddItem(QStringLiteral("A long enough title to fill the disk %1").arg(i));
         },
         [this](TFileRoot& root) {
             // Lives until SaveToFile has returned, so the checks that follow run without the
             // limit.
             TFileSizeLimit limit(64 * 1024);
             return SaveToFile(root, Collection());
         },
         "diskspace"},
        {"an item refuses to be stored",
         [](TFileRoot& root) {
             // Many items come before the refusing one, so that the save is well under way when
             // the exception is thrown and there is something to clean up.
             for (int i = 0; i < 5000; ++i)
                 root.AddItem(QStringLiteral("Stored before the refusal %1").arg(i));
             root.ItemList()->AddOwned(std::make_unique<TRefusingItem>(&root, root.ItemList()));
         },
         [this](TFileRoot& root) { return SaveToFile(root, Collection()); },
         "This item cannot be stored."},
        {"the folder is a file",
         [](TFileRoot& root) { root.AddItem(QStringLiteral("x")); },
         [this](TFileRoot& root) { return SaveToFile(root, Collection() + QStringLiteral("/inner.ikv")); },
         "diskspace"},
    };
    // Saved once for all cases. As each case must leave the file unchanged, the next one can start
    // from the same bytes.
    const QByteArray before = SaveItems(2, QStringLiteral("Old "));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        mErrors.clear();
        TFileRoot root;
        // A name and a time that no save in this test would set, so a root updated too early is
        // noticed.
        root.SetFileName(QStringLiteral("/elsewhere/Old.ikv"));
        root.SetTimeStamp(1234.5);
        c.prepare(root);
        EXPECT_FALSE(c.save(root));
        ASSERT_EQ(mErrors.size(), 1);
        EXPECT_TRUE(mErrors[0].contains(QString::fromLatin1(c.expected))) << mErrors[0].toStdString();
        EXPECT_EQ(ReadFile(Collection()), before);
        EXPECT_EQ(DataFiles(), QStringList{QStringLiteral("Comics.ikv")});
        EXPECT_EQ(root.FileName(), QStringLiteral("/elsewhere/Old.ikv"));
        EXPECT_EQ(root.TimeStamp(), 1234.5);
    }
}

// A full disk is named by the system's reason, not only by a guess, and the
// collection that was on it stays whole.
TEST_F(RootItemFileTest, ASaveOnAFullDiskNamesTheSystemsReason)
{
    ik::test::TFullDisk disk(16 * 1024);
    // Whether the system can provide a full disk depends on where the test runs, so it is skipped
    // rather than failed where it cannot.
    if (!disk.IsFull())
        GTEST_SKIP() << "neither a small file system nor a file-size limit";
    const QString file = disk.FilePath(QStringLiteral("Full.ikv"));
    TFileRoot root;
    root.AddItem(QStringLiteral("Small"));
    // The small collection must fit first. It is the file that the failing save has to leave
    // whole.
    ASSERT_TRUE(SaveToFile(root, file));
    const QByteArray before = ReadFile(file);
    // At 76 bytes or more for each title this comes to at least 380000 bytes, against the 16384 of
    // the disk.
    for (int i = 0; i < 5000; ++i)
        root.AddItem(QStringLiteral("A long enough title to fill the disk %1").arg(i));
    mErrors.clear();
    EXPECT_FALSE(SaveToFile(root, file));
    ASSERT_EQ(mErrors.size(), 1);
    // The text expected comes from the disk helper, since the system's reason depends on how the
    // full disk was made.
    EXPECT_TRUE(mErrors[0].contains(disk.Reason())) << mErrors[0].toStdString();
    EXPECT_EQ(ReadFile(file), before);
    EXPECT_EQ(QDir(disk.Folder()).entryList(QDir::Files), QStringList{QStringLiteral("Full.ikv")});
    // Comes last, because the file and the folder on that disk are read up to the check above.
    disk.Release();
}

TEST_F(RootItemFileTest, ALoadWithBackupCopiesTheFileAndNamesAMissingBackupFolder)
{
    const QByteArray bytes = SaveItems(1);
    ASSERT_TRUE(Load(Collection(), true));
    EXPECT_EQ(ReadFile(RecoveryCopyFileName(Collection())), bytes);
    EXPECT_TRUE(mInfos.isEmpty());
    CloseLockFile(mRoot, Collection());

    const QString missing = mDir.filePath(QStringLiteral("missing"));
    // The folder is named but never created, which is the situation the message has to explain.
    Prefs->SetBackupFolder(missing);
    ASSERT_TRUE(Load(Collection(), true));
    // The backup list, which runs after every load, tells of the folder too.
    ASSERT_FALSE(mInfos.isEmpty());
    EXPECT_TRUE(mInfos[0].contains(missing)) << mInfos[0].toStdString();
    // The same call as above gives another path now, because the copy's folder is worked out anew
    // from the preferences: with the chosen folder missing, it falls back to one under the
    // documents folder.
    const QString fallbackCopy = RecoveryCopyFileName(Collection());
    EXPECT_TRUE(fallbackCopy.startsWith(GetDocumentsProductFolder() + QStringLiteral("Backup/"))) << fallbackCopy.toStdString();
    EXPECT_EQ(ReadFile(fallbackCopy), bytes);
    CloseLockFile(mRoot, Collection());
}

TEST_F(RootItemFileTest, EveryLoadEndsWithTheAutomaticBackupAndSaveAsMovesTheLock)
{
    Prefs->SetAutoBackup(true);
    SaveItems(2);
    // Loaded without the backup flag, so the single entry in the list comes from the automatic
    // backup and not from a recovery copy.
    ASSERT_TRUE(Load(Collection()));
    EXPECT_EQ(KVXBackupList()->Count(), 1);

    const QString renamed = DataFolder() + QStringLiteral("/Renamed.ikv");
    // Saving under a new name switches the root to that name and takes the lock along: the old
    // entry must go, or others would find the old file still in use.
    ASSERT_TRUE(SaveToNewFile(mRoot, renamed));
    EXPECT_EQ(mRoot.FileName(), renamed);
    EXPECT_FALSE(QFile::exists(LockName()));
    EXPECT_TRUE(QFile::exists(TLockFile::GetLockFileName(renamed)));
    // The save under the new name has added a second entry to the one from the load.
    EXPECT_EQ(KVXBackupList()->Count(), 2);
    CloseLockFile(mRoot, renamed);
}
