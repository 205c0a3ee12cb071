// Automatic backups: the copies' names, the copy made on load, pruning by
// age, adoption of unlisted copies, the index file and restoring.
#include "model/CollectionFileFixtures.h"
#include "model/ModelFixtures.h"
#include "platform/xml/XmlDocument.h"
#include "services/ErrorDialog.h"
#include "services/FileUtils.h"
#include "services/MessageDialogs.h"
#include "services/cComicPrefs.h"
#include "storage/cBackgroundCopies.h"
#include "storage/cKVXBackup.h"
#include "support/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <sys/stat.h>

using ik::test::ReadFile;
using ik::test::WriteFile;

namespace {

const QString kOtherGuid = QStringLiteral("{B0000000-0000-0000-0000-00000000000B}");

// A TDateTime counts days, so the sum is taken in seconds: times 86400, floor away the fraction,
// then back to days. DaysAgo(8.0 + 1.0 / 1440) is therefore eight days and one minute ago.
TDateTime DaysAgo(double days)
{
    // Whole seconds, as the names and the index keep them.
    return std::floor((NowDateTime() - days) * 86400.0) / 86400.0;
}

// Gives each test its own temporary data and backup folders, one open collection and a fresh set
// of preferences. The index path comes from TKVXBackupList and not from mDir, so the index is
// removed explicitly both before and after a test; an index left behind would add entries to the
// next test's list.
class KVXBackupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(DataFolder()));
        ASSERT_TRUE(QDir().mkpath(BackupFolder()));
        QFile::remove(TKVXBackupList::GetIndexFileName());
        // The settings below go through Prefs, so the global preferences have to be created first.
        CreateGlobalPrefs();
        Prefs->SetBackupFolder(BackupFolder());
        Prefs->SetAutoBackup(true);
        // Tests with copies older than this rely on the limit. By the pruning test, a copy aged 7
        // days 23 hours is still kept and one aged 8 days 1 minute is deleted.
        Prefs->SetBackupNrDays(7);
        mRoot.SetFileName(Collection());
        WriteFile(Collection(), "collection bytes");
        // These three items are the item count that a copy made from this root records in its
        // index entry.
        for (int i = 0; i < 3; ++i)
            mRoot.AddItem();
        SetCurrentRoot(&mRoot);
        // Both handlers only collect texts, so a test can check what was reported and also that
        // nothing was. They capture this, which is why TearDown has to take them out again.
        SetErrorDialogHandler([this](const QString& text) { mErrors << text; });
        SetInfoMessageHandler([this](const QString& text) { mInfos << text; });
    }
    // The handlers and the current root all point into this fixture, so they are cleared before
    // its members are destroyed.
    void TearDown() override
    {
        SetErrorDialogHandler(nullptr);
        SetInfoMessageHandler(nullptr);
        SetCurrentRoot(nullptr);
        AbandonGlobalPrefs();
        QFile::remove(TKVXBackupList::GetIndexFileName());
    }

    QString DataFolder() const { return mDir.filePath(QStringLiteral("data")); }
    // Ends in a slash because the tests append bare file names directly to it.
    QString BackupFolder() const { return mDir.filePath(QStringLiteral("backups")) + QLatin1Char('/'); }
    QString Collection() const { return DataFolder() + QStringLiteral("/Comics.ikv"); }
    // Builds the name with the code under test, so tests using it check where copies are and which
    // are taken, not how the name is spelled. The literal spelling is pinned in
    // CopyNamesCarryTheCollectionAndTheTime.
    QString CopyName(TDateTime stamp) const { return TKVXBackup::BackupFileNameFor(BackupFolder(), Collection(), stamp); }
    QString Guid() { return mRoot.DBGuid(); }

    // Every field is text so that a test can also write values that do not parse, such as a count
    // of "many". An empty guid, count or stamp leaves its element out altogether, while the file
    // name is always written.
    struct TIndexEntry {
        QString guid;
        QString file;
        QString count;
        QString stamp;
    };
    // Writes an index by hand, without going through TKVXBackupList. Texts go in unescaped, so a
    // caller with markup characters in a file name must escape them first.
    static void WriteIndex(const std::vector<TIndexEntry>& entries)
    {
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<backuplist>\n";
        for (const TIndexEntry& e : entries) {
            xml += "<backup>";
            if (!e.guid.isEmpty())
                xml += "<dbguid>" + e.guid.toUtf8() + "</dbguid>";
            xml += "<backupfilename>" + e.file.toUtf8() + "</backupfilename>";
            if (!e.count.isEmpty())
                xml += "<itemcount>" + e.count.toUtf8() + "</itemcount>";
            if (!e.stamp.isEmpty())
                xml += "<timestamp>" + e.stamp.toUtf8() + "</timestamp>";
            xml += "</backup>\n";
        }
        xml += "</backuplist>\n";
        QDir().mkpath(QFileInfo(TKVXBackupList::GetIndexFileName()).path());
        WriteFile(TKVXBackupList::GetIndexFileName(), xml);
    }
    // Keeps the order of the list, so comparing the result checks the order of the entries as well
    // as their presence.
    static QStringList ListedFiles(const TKVXBackupList& list)
    {
        QStringList files;
        for (int i = 0; i < list.Count(); ++i)
            files << list.Items(i)->BackupFileName();
        return files;
    }

    QTemporaryDir mDir;
    ik::test::TTestRoot mRoot;
    QStringList mErrors;
    QStringList mInfos;
};

} // namespace

TEST_F(KVXBackupTest, CopyNamesCarryTheCollectionAndTheTime)
{
    TDateTime stamp = 0;
    ASSERT_TRUE(TryEncodeDateTime(2023, 9, 14, 21, 5, 9, 0, stamp));
    // The folder may come with or without its closing slash, and only the last extension is cut
    // off: "My.Coll.ikv" keeps "My.Coll" as its collection name.
    EXPECT_EQ(TKVXBackup::BackupFileNameFor(QStringLiteral("/b/"), QStringLiteral("/d/MyCollection.ikv"), stamp),
              QStringLiteral("/b/backup of MyCollection - 2023-09-14 21_05_09.ikv"));
    EXPECT_EQ(TKVXBackup::BackupFileNameFor(QStringLiteral("/b"), QStringLiteral("/d/My.Coll.ikv"), stamp),
              QStringLiteral("/b/backup of My.Coll - 2023-09-14 21_05_09.ikv"));

    // The words "backup of" and the extension match in any letter case, but the collection's own
    // name must match exactly. A name with anything before or after the pattern is refused, and so
    // is one with the right shape but an impossible date, such as month 13.
    struct TCase {
        const char* name;
        bool isCopy;
    };
    // Only copies of exactly /d/Comics.ikv carry its time stamp.
    for (const TCase& c : {TCase{"backup of Comics - 2023-09-14 21_05_09.ikv", true},
                           TCase{"Backup Of Comics - 2023-09-14 21_05_09.IKV", true},
                           TCase{"backup of comics - 2023-09-14 21_05_09.ikv", false},
                           TCase{"backup of My Comics - 2023-09-14 21_05_09.ikv", false},
                           TCase{"backup of Comics - 2023-09-14 21_05_09 (2).ikv", false},
                           TCase{"old backup of Comics - 2023-09-14 21_05_09.ikv", false},
                           TCase{"backup of Comics - 2023-09-14 21_05_09.txt", false},
                           TCase{"backup of Comics - not a date and time.ikv", false},
                           TCase{"backup of Comics - 2023-13-45 21_05_09.ikv", false}}) {
        const TDateTime found = TKVXBackup::StampFromBackupName(QStringLiteral("/b/") + QLatin1String(c.name),
                                                                QStringLiteral("/d/Comics.ikv"));
        EXPECT_EQ(found == stamp, c.isCopy) << c.name;
        // Checked apart from the line above, so that a refused name has to give kNoDate and not
        // merely some other date.
        EXPECT_EQ(found == kNoDate, !c.isCopy) << c.name;
    }
}

TEST_F(KVXBackupTest, LoadCopiesTheCollectionAndRecordsItInTheIndex)
{
    {
        // The list lives only in this block, so the index read further down is what remains on
        // disk once the list is gone.
        TKVXBackupList list;
        list.InitAndBackup();
        ASSERT_EQ(list.Count(), 1);
        const TKVXBackup& copy = *list.Items(0);
        EXPECT_EQ(copy.DBGuid(), Guid());
        EXPECT_EQ(copy.ItemCount(), 3);
        EXPECT_NEAR(copy.TimeStamp(), NowDateTime(), 5.0 / 86400);
        // Rebuilding the name from the recorded stamp shows that the entry and the file name agree
        // to the second.
        EXPECT_EQ(copy.BackupFileName(), CopyName(copy.TimeStamp()));
        EXPECT_EQ(ReadFile(copy.BackupFileName()), QByteArray("collection bytes"));
        EXPECT_FALSE(IsFileReadOnly(copy.BackupFileName()));
    }
    EXPECT_TRUE(mErrors.isEmpty());
    EXPECT_TRUE(mInfos.isEmpty());

    const QByteArray index = ReadFile(TKVXBackupList::GetIndexFileName());
    EXPECT_FALSE(index.startsWith("\xEF\xBB\xBF"));
    TXmlDocument document;
    ASSERT_TRUE(document.LoadFromBytes(index));
    EXPECT_EQ(document.DocumentElement().TagName(), QStringLiteral("backuplist"));
    const std::vector<TXmlElement> entries = document.DocumentElement().ChildElements(QStringLiteral("backup"));
    ASSERT_EQ(entries.size(), 1u);
    QStringList tags;
    for (const TXmlElement& child : entries[0].ChildElements())
        tags << child.TagName();
    // Comparing the whole list fixes the order of the child elements, not just their presence.
    EXPECT_EQ(tags, QStringList({"dbguid", "backupfilename", "itemcount", "timestamp"}));
    EXPECT_EQ(entries[0].FirstChildElement(QStringLiteral("itemcount")).Text(), QStringLiteral("3"));
}

TEST_F(KVXBackupTest, PruningDeletesOnlyDatableOldCopiesOfTheOpenCollection)
{
    // The two ages lie on either side of the seven-day limit: one hour short of eight days is
    // kept, one minute past eight days is deleted.
    const QString recent = CopyName(DaysAgo(7.0 + 23.0 / 24));
    const QString eightDays = CopyName(DaysAgo(8.0 + 1.0 / 1440));
    const QString month = CopyName(DaysAgo(30));
    const QString undated = BackupFolder() + QStringLiteral("backup of Comics - hand made.ikv");
    const QString otherCollection = BackupFolder() + QStringLiteral("backup of Other - 2020-01-01 10_00_00.ikv");
    for (const QString& file : {recent, eightDays, month, undated, otherCollection})
        WriteFile(file, "copy");
    // The fourth entry belongs to the open collection but has an unreadable stamp, so its age is
    // unknown and it must stay. The fifth is years old but carries another GUID, so the open
    // collection's limit does not apply to it.
    WriteIndex({{Guid(), recent, "3", TKVXBackup::FormatStamp(DaysAgo(7.0 + 23.0 / 24))},
                {Guid(), eightDays, "3", TKVXBackup::FormatStamp(DaysAgo(8.0 + 1.0 / 1440))},
                {Guid(), month, "3", TKVXBackup::FormatStamp(DaysAgo(30))},
                {Guid(), undated, "3", "not a time stamp"},
                {kOtherGuid, otherCollection, "9", "2020-01-01 10_00_00"}});

    // The second load reads the index that the first one left, which shows that pruned entries do
    // not return and that the undated copy stays undated instead of gaining a stamp.
    for (int load = 0; load < 2; ++load) {
        TKVXBackupList list;
        list.Init();
        EXPECT_EQ(ListedFiles(list), QStringList({recent, undated, otherCollection})) << load;
        std::vector<TKVXBackup*> listed;
        // Three copies are listed, but only the two with the open collection's GUID are returned.
        list.ListBackups(Guid(), listed);
        ASSERT_EQ(listed.size(), 2u);
        EXPECT_EQ(listed[1]->BackupFileName(), undated);
        EXPECT_EQ(listed[1]->TimeStamp(), kNoDate);
    }
    EXPECT_FALSE(QFile::exists(eightDays));
    EXPECT_FALSE(QFile::exists(month));
    for (const QString& file : {recent, undated, otherCollection})
        EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
    EXPECT_TRUE(mErrors.isEmpty());
}

// No index is written here, so whatever Init lists was found by looking through the backup folder.
TEST_F(KVXBackupTest, OnlyExactCopiesOfTheOpenCollectionAreAdopted)
{
    const TDateTime stamp = DaysAgo(1);
    const QString adopted = CopyName(stamp);
    // Forty days is well past the limit, so a file wrongly adopted would be deleted and the
    // existence check at the end would fail.
    const QString stampText = TKVXBackup::FormatStamp(DaysAgo(40));
    const QStringList foreign = {
        // Another collection's copies, old enough to be pruned if taken over.
        BackupFolder() + QStringLiteral("backup of comics - ") + stampText + QStringLiteral(".ikv"),
        BackupFolder() + QStringLiteral("backup of My Comics - ") + stampText + QStringLiteral(".ikv"),
        BackupFolder() + QStringLiteral("backup of Comics - ") + stampText + QStringLiteral(".txt"),
        BackupFolder() + QStringLiteral("backup of Comics - no date here at all.ikv"),
        BackupFolder() + QStringLiteral(".backup of Comics - ") + stampText + QStringLiteral(".ikv"),
    };
    for (const QString& file : foreign)
        WriteFile(file, "other");
    WriteFile(adopted, "mine");
    // A folder that bears a perfectly valid copy name; it must not be listed, since only files can
    // be copies.
    ASSERT_TRUE(QDir().mkpath(CopyName(DaysAgo(2))));

    TKVXBackupList list;
    list.Init();
    ASSERT_EQ(ListedFiles(list), QStringList({adopted}));
    const TKVXBackup& copy = *list.Items(0);
    // The item count of an adopted copy is unknown and stands as -1, unlike a count missing from
    // the index, which reads as 0. The file's content names no GUID, so the entry gets that of the
    // open collection.
    EXPECT_EQ(copy.ItemCount(), -1);
    EXPECT_EQ(copy.DBGuid(), Guid());
    EXPECT_NEAR(copy.TimeStamp(), stamp, 1.0 / 86400);
    for (const QString& file : foreign)
        EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
}

// Collections of the same file name in different folders name their copies
// alike. With the index lost, loading one must neither list nor prune the
// copies whose files name the other collection.
TEST_F(KVXBackupTest, ASameNamedCollectionsCopiesAreNotAdoptedNorPruned)
{
    // The open collection of the product whose files these are.
    ik::test::TFileRoot root;
    // Both collections share this file name, so the copies' names cannot tell them apart and only
    // the GUID inside each file can.
    root.SetFileName(Collection());
    SetCurrentRoot(&root);
    const QString mine = root.DBGuid();
    const auto copyOf = [](const QString& guid) {
        ik::test::TFileContent content;
        content.guid = guid;
        return content.Bytes();
    };
    // Each collection has one copy past the limit and one within it. All four ages differ because
    // the names differ only by their time stamp; equal ages would make one file overwrite another.
    const QString mineOld = CopyName(DaysAgo(30));
    const QString mineNew = CopyName(DaysAgo(1));
    const QString theirsOld = CopyName(DaysAgo(31));
    const QString theirsNew = CopyName(DaysAgo(2));
    WriteFile(mineOld, copyOf(mine));
    WriteFile(mineNew, copyOf(mine));
    WriteFile(theirsOld, copyOf(kOtherGuid));
    WriteFile(theirsNew, copyOf(kOtherGuid));

    TKVXBackupList list;
    list.Init();
    // The older copy of the open collection is missing because it was recognised as its own and
    // then pruned; the other collection's copies are neither listed nor deleted, although one is
    // older still.
    EXPECT_EQ(ListedFiles(list), QStringList{mineNew});
    EXPECT_FALSE(QFile::exists(mineOld));
    EXPECT_TRUE(QFile::exists(theirsOld));
    EXPECT_TRUE(QFile::exists(theirsNew));
    // The local root is about to be destroyed, so the current root must not keep pointing to it.
    SetCurrentRoot(&mRoot);
}

TEST_F(KVXBackupTest, IndexReadingRulesAndRoundTrip)
{
    // This file is never created, so its index entry has to be dropped on reading.
    const QString gone = BackupFolder() + QStringLiteral("deleted by hand.ikv");
    const QString noCount = BackupFolder() + QStringLiteral("a.ikv");
    const QString noStamp = BackupFolder() + QStringLiteral("b.ikv");
    const QString badCount = BackupFolder() + QStringLiteral("c.ikv");
    const QString full = BackupFolder() + QStringLiteral("d <&> é.ikv");
    for (const QString& file : {noCount, noStamp, badCount, full})
        WriteFile(file, "copy");
    // One entry for each reading rule: a missing file drops the entry, a missing or unreadable
    // count becomes 0, a missing stamp becomes the time of reading, and a missing GUID stays
    // empty. None carries the open collection's GUID, so these old stamps cause no pruning.
    WriteIndex({{kOtherGuid, gone, "1", "2024-01-01 00_00_00"},
                {kOtherGuid, noCount, "", "2024-01-02 03_04_05"},
                {kOtherGuid, noStamp, "4", ""},
                {kOtherGuid, badCount, "many", "2024-01-02 03_04_05"},
                {"", full.toHtmlEscaped(), "-1", "2024-02-03 04_05_06"}});

    TDateTime stamp = 0;
    ASSERT_TRUE(TryEncodeDateTime(2024, 1, 2, 3, 4, 5, 0, stamp));
    TDateTime fullStamp = 0;
    ASSERT_TRUE(TryEncodeDateTime(2024, 2, 3, 4, 5, 6, 0, fullStamp));
    TDateTime readTime = 0;
    // The first pass reads the handwritten index, the second the one written by the list itself,
    // so both must give the same values.
    for (int pass = 0; pass < 2; ++pass) {
        TKVXBackupList list;
        list.Init();
        ASSERT_EQ(ListedFiles(list), QStringList({noCount, noStamp, badCount, full})) << pass;
        EXPECT_EQ(list.Items(0)->ItemCount(), 0);
        EXPECT_EQ(list.Items(0)->TimeStamp(), stamp);
        if (pass == 0) {
            readTime = list.Items(1)->TimeStamp();
            EXPECT_NEAR(readTime, NowDateTime(), 5.0 / 86400);
        } else {
            // Written at the first pass, read back to the second.
            EXPECT_NEAR(list.Items(1)->TimeStamp(), readTime, 1.0 / 86400);
        }
        EXPECT_EQ(list.Items(1)->ItemCount(), 4);
        EXPECT_EQ(list.Items(2)->ItemCount(), 0);
        EXPECT_EQ(list.Items(3)->DBGuid(), QString());
        EXPECT_EQ(list.Items(3)->ItemCount(), -1);
        EXPECT_EQ(list.Items(3)->TimeStamp(), fullStamp);
        EXPECT_EQ(list.Items(0)->DBGuid(), kOtherGuid);
    }
    // The element writer leaves out the empty GUID.
    EXPECT_EQ(ReadFile(TKVXBackupList::GetIndexFileName()).count("<dbguid>"), 3);
}

TEST_F(KVXBackupTest, DamagedIndexIsRebuiltWithoutLosingCopies)
{
    const QString mine = CopyName(DaysAgo(1));
    const QString other = BackupFolder() + QStringLiteral("backup of Other - 2020-01-01 10_00_00.ikv");
    WriteFile(mine, "mine");
    WriteFile(other, "other");
    // One index is XML cut off in the middle, the other is not text at all. The length of 3 is
    // given because the zero byte would otherwise end the array at once.
    for (const QByteArray& damaged : {QByteArray("<backuplist><backup><dbguid>"), QByteArray("\x00\xff\xfe", 3)}) {
        QDir().mkpath(QFileInfo(TKVXBackupList::GetIndexFileName()).path());
        WriteFile(TKVXBackupList::GetIndexFileName(), damaged);
        TKVXBackupList list;
        list.Init();
        // The open collection's copy is found again in the folder. The other collection's copy
        // loses its entry, but its file must stay.
        EXPECT_EQ(ListedFiles(list), QStringList({mine}));
        EXPECT_TRUE(QFile::exists(other));
        // The unreadable bytes are kept beside the index under an added ".damaged"; the second
        // round replaces what the first one left there.
        EXPECT_EQ(ReadFile(TKVXBackupList::GetIndexFileName() + QStringLiteral(".damaged")), damaged);
        // The list still exists at this point, so Init itself must have written the new index.
        TXmlDocument rebuilt;
        EXPECT_TRUE(rebuilt.LoadFromFile(TKVXBackupList::GetIndexFileName()));
    }
}

TEST_F(KVXBackupTest, AFifoInPlaceOfTheIndexIsNeverWaitedOn)
{
    const QString mine = CopyName(DaysAgo(1));
    WriteFile(mine, "mine");
    QDir().mkpath(QFileInfo(TKVXBackupList::GetIndexFileName()).path());
    // Opening a FIFO for reading normally blocks until someone opens it for writing. Nobody does
    // here, so a plain open of the index would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(TKVXBackupList::GetIndexFileName()).constData(), 0666), 0);
    {
        TKVXBackupList list;
        list.Init();
        EXPECT_EQ(ListedFiles(list), QStringList({mine}));
    }
    // An ordinary file has taken the FIFO's place, so later loads find a normal index.
    EXPECT_TRUE(QFileInfo(TKVXBackupList::GetIndexFileName()).isFile());
}

TEST_F(KVXBackupTest, FailedCopyIsReportedAndNeverRaised)
{
    // Neither the set folder nor the default one exists: the copy fails.
    Prefs->SetBackupFolder(mDir.filePath(QStringLiteral("missing")));
    // The default folder is used when the set one is missing, so it has to go too; otherwise the
    // copy would succeed there.
    QDir(GetDocumentsProductFolder() + QStringLiteral("Backup")).removeRecursively();

    TKVXBackupList list;
    EXPECT_NO_THROW(list.InitAndBackup());
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.CreateBackup());
    ASSERT_FALSE(mErrors.isEmpty());
    EXPECT_TRUE(mErrors[0].startsWith(QStringLiteral("cannot copy <") + Collection() + QStringLiteral(">")));
    ASSERT_FALSE(mInfos.isEmpty());
    // The switch to the default folder is told even though the copy then fails there as well. The
    // set folder is shown with a closing slash that the preference was given without.
    EXPECT_EQ(mInfos[0], QStringLiteral("Backup folder %1/ not found.\nUsed %2Backup/ instead.")
                             .arg(mDir.filePath(QStringLiteral("missing")), GetDocumentsProductFolder()));
    EXPECT_TRUE(QFile::exists(TKVXBackupList::GetIndexFileName()));
}

TEST_F(KVXBackupTest, NoCopyWhenSwitchedOffOrNotOnDisk)
{
    // Each of the three conditions is tried alone: automatic backup is switched on again before
    // the file name is emptied, and the last name is valid but has no file behind it. None of them
    // counts as an error.
    TKVXBackupList list;
    list.Init();
    Prefs->SetAutoBackup(false);
    EXPECT_FALSE(list.CreateBackup());
    Prefs->SetAutoBackup(true);
    mRoot.SetFileName(QString());
    EXPECT_FALSE(list.CreateBackup());
    mRoot.SetFileName(DataFolder() + QStringLiteral("/Never saved.ikv"));
    EXPECT_FALSE(list.CreateBackup());
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(QDir(BackupFolder()).isEmpty());
    EXPECT_TRUE(mErrors.isEmpty());
}

TEST_F(KVXBackupTest, RestoreCopiesBesideTheCollection)
{
    const QString copy = CopyName(DaysAgo(1));
    WriteFile(copy, "as it was");
    // The restored file takes the collection's base name plus " RESTORED" in the collection's own
    // folder. One from an earlier restore is replaced, while the collection itself stays
    // untouched.
    const QString restored = DataFolder() + QStringLiteral("/Comics RESTORED.ikv");
    WriteFile(restored, "an older restore");

    TKVXBackupList list;
    list.Init();
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Items(0)->Restore(), restored);
    EXPECT_EQ(ReadFile(restored), QByteArray("as it was"));
    EXPECT_EQ(ReadFile(Collection()), QByteArray("collection bytes"));

    QFile::remove(restored);
    // The whole path is in upper case, so the copy has to be found through its list entry, not by
    // opening the given name.
    list.RestoreBackup(copy.toUpper()); // found ignoring letter case
    EXPECT_EQ(ReadFile(restored), QByteArray("as it was"));

    // The target name comes from the open collection; with none open there is nowhere to restore
    // to and the result is empty.
    SetCurrentRoot(nullptr);
    EXPECT_EQ(list.Items(0)->Restore(), QString());
}

TEST_F(KVXBackupTest, IndexIsNeverWrittenBeforeItWasRead)
{
    const QString other = BackupFolder() + QStringLiteral("backup of Other - 2020-01-01 10_00_00.ikv");
    WriteFile(other, "other");
    WriteIndex({{kOtherGuid, other, "9", "2020-01-01 10_00_00"}});
    const QByteArray before = ReadFile(TKVXBackupList::GetIndexFileName());
    { TKVXBackupList unused; }
    // A list that was never initialised is empty, so writing it out when destroyed would wipe the
    // entries on disk.
    EXPECT_EQ(ReadFile(TKVXBackupList::GetIndexFileName()), before);

    // A copy made without Init keeps the entries already listed.
    TKVXBackupList list;
    EXPECT_TRUE(list.CreateBackup());
    // CreateBackup has to read the index first: the listed entry comes first and the new copy is
    // added after it.
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items(0)->BackupFileName(), other);
}

// The window of a large collection shows while its copy is made: the entry
// joins the list once the copy stands complete, holding the file as it was
// when the copy began even when a save replaced it meanwhile.
TEST_F(KVXBackupTest, ABackgroundCopyEntersTheListWhenCompleteWithTheFileAsLoaded)
{
    // The switch outlives the list, so it is turned off again below; the other tests expect a copy
    // to be finished when the call returns.
    SetBackgroundCopiesEnabled(true);
    TKVXBackupList list;
    list.Init();
    // True here means that the copy was started, not that it is complete.
    EXPECT_TRUE(list.CreateBackup());
    // A save replaces the file by a rename; the copy reads what was there.
    const QString saved = Collection() + QStringLiteral(".new");
    WriteFile(saved, "saved later");
    // The rename gives the name to a new file, while the old one stays readable through a handle
    // already open. The source must therefore be open before CreateBackup returns, or the copy
    // could hold "saved later".
    ASSERT_EQ(::rename(QFile::encodeName(saved).constData(), QFile::encodeName(Collection()).constData()), 0);

    std::vector<TKVXBackup*> listed;
    list.ListBackups(Guid(), listed); // waits for the copy
    SetBackgroundCopiesEnabled(false);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(ReadFile(listed[0]->BackupFileName()), QByteArray("collection bytes"));
    EXPECT_EQ(PendingBackgroundCopies(), 0);
    EXPECT_TRUE(mErrors.isEmpty());
    // Only the finished copy stands in the folder: no temporary file is left.
    EXPECT_EQ(QDir(BackupFolder()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(KVXBackupTest, AFailedBackgroundCopyIsReportedAndEntersNothing)
{
    SetBackgroundCopiesEnabled(true);
    Prefs->SetBackupFolder(mDir.filePath(QStringLiteral("missing")));
    // With the default folder gone as well, the background copy has no place left to write to.
    QDir(GetDocumentsProductFolder() + QStringLiteral("Backup")).removeRecursively();
    {
        TKVXBackupList list;
        list.Init();
        list.CreateBackup();
        // Destroying the list waits for the copy and hands its outcome back.
    }
    // Reached only after the block has destroyed the list, so the copy has ended and its error has
    // already been handed to the handler.
    SetBackgroundCopiesEnabled(false);
    EXPECT_EQ(PendingBackgroundCopies(), 0);
    // Exactly one message: the failure must be neither lost with the list nor reported twice.
    ASSERT_EQ(mErrors.size(), 1);
    EXPECT_TRUE(mErrors[0].startsWith(QStringLiteral("cannot copy <") + Collection() + QStringLiteral(">")));
}
