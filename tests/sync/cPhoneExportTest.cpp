// The phone export's package: change detection against the id file, the
// XML files and the archive, the transfer to a fake phone and the copy.
#include "sync/cPhoneExport.h"

#include "comic/ComicFixtures.h"
#include "platform/zip/ZipArchiver.h"
#include "platform/xml/XmlDocument.h"
#include "services/DateUtils.h"
#include "services/FileUtils.h"
#include "services/FormatSettings.h"
#include "services/cVellorPrefs.h"
#include "support/FakePhone.h"
#include "support/GlobalPrefsScope.h"

#include <QDir>
#include <functional>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {

// SetUp stores five comics dated noon on 1 January 2020, older than any export a test makes, so an
// update picks up just what a test changes afterwards. The helpers that read the id file use the
// same device and host as Export, so a test that exports under other names can't use them.
class PhoneExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCurrentRoot(&root);
        // The id files live in this folder. Removing it keeps the export of one test from becoming
        // the baseline of the next.
        QDir(TiPhoneProcess::DataFolder() + QStringLiteral("iphone")).removeRecursively();
        Prefs->SetCurrentDatabaseFilename(QStringLiteral("/tmp/phone-test.ikv"));
        // With no collection on record as exported, a test that wants an update must first make a
        // delivered Replace. That delivery stores the collection file's name here.
        Prefs->SetLastiPhoneSyncDB(QString());
        for (int i = 1; i <= 5; ++i)
            AddComic(i);
    }
    TComic* AddComic(int issue)
    {
        TComic* comic = root.AddComic();
        comic->SetIssueNr(issue);
        comic->SetLastModified(ToTDateTime(QDateTime(QDate(2020, 1, 1), QTime(12, 0))));
        return comic;
    }
    // A whole export of the collection, as the dialog runs it for a file.
    bool Export(TiPhoneProcess& process, bool replace, int selection = 0, TDataListBase* list = nullptr)
    {
        process.SetList(list ? list : root.ItemList());
        // ExportToiPhone takes this flag by reference and may turn it on, so it gets a local copy,
        // and GenerateZip is then given the outcome rather than the wish.
        bool replaceCollection = replace;
        const bool determined = process.ExportToiPhone(replaceCollection, selection, QStringLiteral("iphone4"),
                                                       QStringLiteral("phone.local."));
        if (!determined)
            return false;
        // The 3 is the app version, where 1 would select the old format. The final true forces a
        // fresh archive, so an archive left by an earlier export is not reused.
        process.GenerateZip(QStringLiteral("iphone4"), QStringLiteral("phone.local."), 3, replaceCollection,
                            selection, true);
        if (process.LastError() != ipNone || !QFile::exists(TiPhoneProcess::ArchivePath()))
            return false;
        return Deliver(process);
    }
    // The package copied to the export folder, as the dialog does for a file.
    bool Deliver(TiPhoneProcess& process)
    {
        // Delivery, not packing, is what writes the id file and the sync preferences. IdLines and
        // IdFileBytes therefore show the new state only after this call has succeeded.
        process.CopyFile(delivered.filePath(QStringLiteral("kvxcomicsdata.zip")));
        return process.LastError() == ipNone;
    }
    static QByteArray IdFileBytes()
    {
        QFile file(TiPhoneProcess::IDFilePath(QStringLiteral("iphone4"), QStringLiteral("phone.local.")));
        // A file that can't be opened gives an empty array, which would equal another empty array.
        // A before-and-after comparison must first make sure the bytes are not empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList IdLines() const
    {
        QFile file(TiPhoneProcess::IDFilePath(QStringLiteral("iphone4"), QStringLiteral("phone.local.")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        auto decode = QStringDecoder(QStringDecoder::Utf16LE);
        // The piece after the last line break is empty and is skipped, so the size of the list is
        // the number of lines: one time line and five comics give 6.
        return QString(decode(file.readAll())).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    static QStringList Entries()
    {
        TZipArchiver zip;
        // An archive that can't be opened gives an empty list, so a check for an entry then fails
        // as an ordinary expectation.
        return zip.OpenArchive(TiPhoneProcess::ArchivePath()) ? zip.EntryNames() : QStringList();
    }
    static TXmlDocument Entry(const QString& name)
    {
        TZipArchiver zip;
        QByteArray bytes;
        TXmlDocument document;
        // The failure is added only when the entry was read but did not parse. A missing archive
        // or entry returns an empty document silently, so callers that need the content should
        // check the document element for null.
        if (zip.OpenArchive(TiPhoneProcess::ArchivePath()) && zip.ReadEntry(name, bytes)
            && !document.LoadFromBytes(bytes))
            ADD_FAILURE() << name.toStdString() << " is not well formed: " << bytes.left(3000).toStdString();
        return document;
    }
    static QString Meta(const TXmlDocument& document, const char* tag)
    {
        return document.DocumentElement().FirstChildElement("meta").FirstChildElement(tag).Text();
    }

    // Members are built in this order and destroyed in reverse, so the preferences exist before
    // the collection and outlast it.
    GlobalPrefsScope prefs;
    TComicTexts texts;
    TComicFileRoot root;
    // A folder of its own that vanishes with the fixture, so the delivered copy is separate from
    // the archive in the data folder.
    QTemporaryDir delivered;
};

TEST_F(PhoneExportTest, AReplaceWritesEveryComicAndRecordsThemAll)
{
    TiPhoneProcess process(nullptr);
    process.SetUseProgressForm(false);
    ASSERT_TRUE(Export(process, true));
    const QStringList entries = Entries();
    EXPECT_TRUE(entries.contains(QStringLiteral("synch/collection0001.xml"))) << entries.join(' ').toStdString();
    EXPECT_TRUE(entries.contains(QStringLiteral("synch/lookupdata.xml")));
    const TXmlDocument document = Entry(QStringLiteral("synch/collection0001.xml"));
    ASSERT_FALSE(document.DocumentElement().isNull());
    EXPECT_EQ(Meta(document, "synctype"), QStringLiteral("Fullexport"));
    EXPECT_EQ(Meta(document, "resolution"), QStringLiteral("high"));
    EXPECT_EQ(Meta(document, "insertcount"), QStringLiteral("5"));
    EXPECT_EQ(Meta(document, "totalcount"), QStringLiteral("5"));
    // The items are counted as elements too, because insertcount is a separate number in the
    // header and could be right while the list is not.
    EXPECT_EQ(document.DocumentElement().FirstChildElement("inserts").FirstChildElement("itemlist").ChildElements("item").size(),
              5u);
    // The id file: a time line of seven numbers and one line per comic.
    const QStringList lines = IdLines();
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines.first().split(';').size(), 7);
    EXPECT_EQ(Prefs->LastiPhoneSyncDB(), QStringLiteral("/tmp/phone-test.ikv"));
    EXPECT_EQ(Prefs->LastiPhoneSyncDevice(), QStringLiteral("iphone4"));
    EXPECT_TRUE(process.Generated());
    // The lookup data's header runs to the device's resolution.
    const TXmlDocument lookup = Entry(QStringLiteral("synch/lookupdata.xml"));
    const TXmlElement lookupMeta = lookup.DocumentElement().FirstChildElement("meta");
    // Comparing the collected tags as one list checks their order as well as their presence, and
    // that nothing follows the resolution.
    QStringList tags;
    for (const TXmlElement& child : lookupMeta.ChildElements())
        tags << child.TagName();
    EXPECT_EQ(tags, QStringList({QStringLiteral("synctype"), QStringLiteral("collectionname"), QStringLiteral("appversion"),
                                 QStringLiteral("application"), QStringLiteral("xmlversion"), QStringLiteral("resolution")}));
    EXPECT_EQ(lookupMeta.FirstChildElement("resolution").Text(), QStringLiteral("high"));
}

// Runs a delivered Replace as the baseline, then changes the collection in four ways and checks
// first the lists that ExportToiPhone works out, then the package and the id file.
TEST_F(PhoneExportTest, AnUpdateSendsWhatChangedSinceTheLastExport)
{
    TiPhoneProcess first(nullptr);
    first.SetUseProgressForm(false);
    ASSERT_TRUE(Export(first, true));
    // The time the id file records is the time of the export.
    const QStringList time = IdLines().first().split(';');
    ASSERT_EQ(time.size(), 7);
    // The seven numbers are year, month, day, hour, minute, second and millisecond. The
    // milliseconds matter, since the test needs the exact recorded time to place a comic right on
    // the boundary.
    const TDateTime exported = ToTDateTime(QDateTime(QDate(time[0].toInt(), time[1].toInt(), time[2].toInt()),
                                                     QTime(time[3].toInt(), time[4].toInt(), time[5].toInt(),
                                                           time[6].toInt())));
    // One comic changed strictly later, one exactly at the export time, one
    // removed and one new.
    root.Comic(0)->SetLastModified(exported + 1.0 / 24);
    // The unit is a day, so 1.0 / 24 above is one hour later. This comic sits exactly on the
    // export time and must stay out of the update list: the comparison is strict.
    root.Comic(1)->SetLastModified(exported);
    // The id has to be read before the comic is taken out of the list, as index 4 no longer refers
    // to it afterwards.
    const int removedId = root.Comic(4)->Id();
    root.ItemList()->ExtractByIndex(4);
    // The new comic also carries the 2020 date, older than the export. It counts as an insert
    // because the id file has no line for it, not because of its date.
    TComic* added = AddComic(9);

    TiPhoneProcess process(nullptr);
    process.SetUseProgressForm(false);
    process.SetList(root.ItemList());
    bool replace = false;
    ASSERT_TRUE(process.ExportToiPhone(replace, 0, QStringLiteral("iphone4"), QStringLiteral("phone.local.")));
    // The flag stays false, which shows that the id file was accepted as a baseline and no full
    // export is needed.
    EXPECT_FALSE(replace);
    ASSERT_EQ(process.UpdateList().Count(), 1);
    EXPECT_EQ(process.UpdateList().getItem(0), root.Comic(0));
    ASSERT_EQ(process.InsertList().Count(), 1);
    EXPECT_EQ(process.InsertList().getItem(0), added);
    ASSERT_EQ(process.DeleteList().Count(), 1);
    EXPECT_EQ(process.DeleteList().getItem(0)->Id(), removedId);
    // One update, one insert and one delete. The count is taken before the addition is unticked
    // below.
    EXPECT_EQ(process.ChangesCount(), 3);

    // An addition unticked in the report is neither written nor counted,
    // but still recorded in the id file.
    added->SetMarked(false);
    // The archive on disk still holds the full export. Even without the force flag it must be
    // written anew, as the Update header read back below shows.
    process.GenerateZip(QStringLiteral("iphone4"), QStringLiteral("phone.local."), 3, false, 0, false);
    ASSERT_EQ(process.LastError(), ipNone);
    ASSERT_TRUE(Deliver(process));
    const TXmlDocument document = Entry(QStringLiteral("synch/collection0001.xml"));
    EXPECT_EQ(Meta(document, "synctype"), QStringLiteral("Update"));
    EXPECT_EQ(Meta(document, "insertcount"), QStringLiteral("0"));
    EXPECT_EQ(Meta(document, "updatecount"), QStringLiteral("1"));
    EXPECT_EQ(Meta(document, "deletecount"), QStringLiteral("1"));
    const TXmlElement deletes = document.DocumentElement().FirstChildElement("deletes").FirstChildElement("itemlist");
    // The removed comic is no longer in the list handed in, so its id can only come from what the
    // earlier export recorded.
    EXPECT_EQ(deletes.FirstChildElement("item").FirstChildElement("id").Text(), QString::number(removedId));
    EXPECT_EQ(IdLines().size(), 6); // time line and five comics, the new one included
    EXPECT_FALSE(process.Generated());
}

// An update needs a time line of exactly seven numbers and a record that the same collection was
// exported last. Failing that, ExportToiPhone returns false and also turns the caller's flag to
// true, and both are checked for each case.
TEST_F(PhoneExportTest, AnUnusableIdFileTurnsTheUpdateIntoAReplace)
{
    TiPhoneProcess first(nullptr);
    first.SetUseProgressForm(false);
    ASSERT_TRUE(Export(first, true));
    const QString idFile = TiPhoneProcess::IDFilePath(QStringLiteral("iphone4"), QStringLiteral("phone.local."));
    // A failed ASSERT inside a lambda leaves only the lambda, not the test. The comic line written
    // after the time line is the same for the cases that use it, so just the first line varies.
    const auto writeFirstLine = [&](const QString& line) {
        QFile file(idFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QString text = line + QStringLiteral("\r\n1;x;;\"s\";;\r\n");
        // The id file is UTF-16, two bytes for each code unit, hence the size times 2. IdLines
        // decodes the same layout.
        file.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    };
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    // The order matters, as the cases share one file and one set of preferences. The last one
    // writes a valid seven-part time line, so the differing collection name is the sole reason for
    // the refusal. It stays last because the changed preference would make any case after it fail
    // for that reason too.
    const Case cases[] = {
        {"six parts", [&] { writeFirstLine(QStringLiteral("2020;1;1;12;0;0")); }},
        {"eight parts", [&] { writeFirstLine(QStringLiteral("2020;1;1;12;0;0;0;0")); }},
        {"no file", [&] { QFile::remove(idFile); }},
        {"another collection file", [&] {
             writeFirstLine(QStringLiteral("2020;1;1;12;0;0;0"));
             Prefs->SetLastiPhoneSyncDB(QStringLiteral("/tmp/other.ikv"));
         }},
    };
    for (const Case& test : cases) {
        test.arrange();
        // A new process for each case, so no lists or flags carry over from the one before.
        TiPhoneProcess process(nullptr);
        process.SetUseProgressForm(false);
        process.SetList(root.ItemList());
        bool replace = false;
        EXPECT_FALSE(process.ExportToiPhone(replace, 0, QStringLiteral("iphone4"), QStringLiteral("phone.local.")))
            << test.name;
        EXPECT_TRUE(replace) << test.name;
    }
}

TEST_F(PhoneExportTest, SelectedItemsNeverDeleteTheOthers)
{
    TiPhoneProcess first(nullptr);
    first.SetUseProgressForm(false);
    ASSERT_TRUE(Export(first, true));
    TDataRefList selection(nullptr, nullptr);
    selection.Add(root.Comic(2));
    TiPhoneProcess process(nullptr);
    process.SetUseProgressForm(false);
    process.SetList(&selection);
    bool replace = false;
    // Selection kind 1 stands for selected items, 0 for the whole list. The id file names five
    // comics and the list holds one; compared as a whole list, the other four would look deleted.
    ASSERT_TRUE(process.ExportToiPhone(replace, 1, QStringLiteral("iphone4"), QStringLiteral("phone.local.")));
    EXPECT_EQ(process.DeleteList().Count(), 0);
    process.GenerateZip(QStringLiteral("iphone4"), QStringLiteral("phone.local."), 3, false, 1, false);
    ASSERT_EQ(process.LastError(), ipNone);
    ASSERT_TRUE(Deliver(process));
    // The time line and all five comics are still there. Had the four unselected ones been
    // dropped, the next whole update would offer them as new.
    EXPECT_EQ(IdLines().size(), 6);
    // The handed-in list keeps its order: the collection is not re-sorted.
    EXPECT_EQ(root.Comic(0)->IssueNr(), 1);
}

TEST_F(PhoneExportTest, NumbersUseADotWhateverTheLocale)
{
    root.Comic(0)->SetCurrentPrice(125000); // 12.5 in ten-thousandths
    const QChar decimal = AppFormatSettings().decimalSeparator;
    AppFormatSettings().decimalSeparator = QLatin1Char(',');
    TiPhoneProcess process(nullptr);
    process.SetUseProgressForm(false);
    ASSERT_TRUE(Export(process, true));
    // The export must leave the caller's separator as it found it. This is checked before the test
    // puts the original back, since afterwards the comma would be gone either way.
    EXPECT_EQ(AppFormatSettings().decimalSeparator, QLatin1Char(','));
    AppFormatSettings().decimalSeparator = decimal;
    TZipArchiver zip;
    QByteArray bytes;
    ASSERT_TRUE(zip.OpenArchive(TiPhoneProcess::ArchivePath()));
    // The raw bytes are searched rather than a parsed document, so the check sees the number
    // exactly as it was written to the file.
    ASSERT_TRUE(zip.ReadEntry(QStringLiteral("synch/collection0001.xml"), bytes));
    EXPECT_TRUE(bytes.contains("12.5")) << bytes.left(2000).toStdString();
    EXPECT_FALSE(bytes.contains("12,5"));
}

TEST_F(PhoneExportTest, ALargeCollectionIsSplitIntoWholeDocuments)
{
    // 2500 comics with 400 characters of notes each make a million characters, enough to need a
    // second file. With the five from SetUp the total is 2505.
    for (int i = 0; i < 2500; ++i)
        AddComic(100 + i)->MainComicSection()->SetNotes(QString(400, QLatin1Char('n')));
    TiPhoneProcess process(nullptr);
    process.SetUseProgressForm(false);
    ASSERT_TRUE(Export(process, true));
    const QStringList entries = Entries();
    ASSERT_TRUE(entries.contains(QStringLiteral("synch/collection0002.xml"))) << entries.join(' ').toStdString();
    int items = 0;
    // The number is padded to four digits, so 1 gives collection0001.xml. The loop ends at the
    // first number with no entry, so a gap in the numbering would show as a total that is too low.
    for (int file = 1; entries.contains(QStringLiteral("synch/collection%1.xml").arg(file, 4, 10, QLatin1Char('0')));
         ++file) {
        const TXmlDocument document = Entry(QStringLiteral("synch/collection%1.xml").arg(file, 4, 10, QLatin1Char('0')));
        ASSERT_FALSE(document.DocumentElement().isNull()) << file;
        // Each part states the count of the whole export, not the number of items it holds itself.
        EXPECT_EQ(Meta(document, "insertcount"), QStringLiteral("2505"));
        items += int(document.DocumentElement().FirstChildElement("inserts").FirstChildElement("itemlist")
                         .ChildElements("item").size());
    }
    // A comic lost where one file ends and the next begins, or written into both, would change
    // this sum.
    EXPECT_EQ(items, 2505);
}

TEST(PhoneExportNames, TheIdFileNameTakesOnlySafeCharactersOfTheHost)
{
    const QString folder = TiPhoneProcess::DataFolder() + QStringLiteral("iphone/");
    // Hosts that would climb out of the folder or add a level to the path, and one that is too
    // long: 300 letters of two UTF-8 bytes each make 600 bytes.
    for (const QString& host : {QStringLiteral(".."), QStringLiteral("a/b"), QString(300, QChar(0xE9)),
                                QStringLiteral("../../etc/passwd")}) {
        const QString path = TiPhoneProcess::IDFilePath(QStringLiteral("iphone"), host);
        EXPECT_TRUE(path.startsWith(folder)) << path.toStdString();
        // Only the part after the folder is examined, because the folder itself contains slashes.
        EXPECT_FALSE(path.mid(folder.size()).contains('/')) << path.toStdString();
        EXPECT_FALSE(path.contains(QStringLiteral(".."))) << path.toStdString();
        // Measured in UTF-8 bytes, not characters, since common file systems limit a name to 255
        // bytes.
        EXPECT_LE(path.mid(folder.size()).toUtf8().size(), 255);
    }
    // A harmless host goes into the name unchanged: device, host and a fixed ending are joined
    // without separators.
    EXPECT_EQ(TiPhoneProcess::IDFilePath(QStringLiteral("default"), QStringLiteral("file")),
              folder + QStringLiteral("defaultfileitemids.dat"));
}

TEST(PhoneExportNames, DevicesAreLookedUpWithoutRegardToCase)
{
    EXPECT_FALSE(iPhoneDeviceOf(QStringLiteral("IPHONE")).highResolution);
    EXPECT_EQ(iPhoneDeviceOf(QStringLiteral("IPHONE")).largeSize, 320);
    EXPECT_TRUE(iPhoneDeviceOf(QStringLiteral("iPad")).highResolution);
    // An unknown device yields the default entry instead of nothing, so a caller always has sizes
    // to work with.
    EXPECT_STREQ(iPhoneDeviceOf(QStringLiteral("toaster")).id, "default");
    // The id is the number in front of the first semicolon. A line that starts with something else
    // gives -1.
    EXPECT_EQ(iPhoneIDLineId(QStringLiteral("42;1;;\"x\";;")), 42);
    EXPECT_EQ(iPhoneIDLineId(QStringLiteral("x;1")), -1);
}

// The transfer: the size and lower-case MD5 the phone receives match the
// bytes that follow, also from a phone that never greets nor replies; a
// phone that closes early is an error, as is a port nobody listens on.
TEST_F(PhoneExportTest, TheArchiveReachesTheFakePhone)
{
    TiPhoneProcess process(nullptr);
    process.SetUseProgressForm(false);
    // The silent phone never answers, and the send must still count as a success once this wait
    // runs out. A short value keeps the test quick.
    process.mReadTimeOut = 300;
    process.mConnectTimeOut = 2000;
    ASSERT_TRUE(Export(process, true));
    QFile archive(TiPhoneProcess::ArchivePath());
    ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
    // Read before the blocks below enlarge the archive, so these are the bytes the two successful
    // transfers have to deliver.
    const QByteArray bytes = archive.readAll();
    for (const FakePhone::TMode mode : {FakePhone::TMode::Normal, FakePhone::TMode::Silent}) {
        FakePhone phone(mode);
        process.SendFile(QStringLiteral("127.0.0.1"), phone.Port(), 3);
        EXPECT_EQ(process.LastError(), ipNone);
        // SendFile can return while the phone is still taking in the last bytes. The loop allows
        // it up to 200 times 10 ms, two seconds, before the body is examined.
        for (int i = 0; i < 200 && !phone.Done(); ++i)
            QThread::msleep(10);
        // The first check holds the body against the size and digest the phone was told, the
        // second against the archive itself. Together they also catch a consistent transfer of the
        // wrong content.
        EXPECT_TRUE(phone.BodyMatches());
        EXPECT_EQ(phone.Body(), bytes);
        EXPECT_EQ(phone.AnnouncedDigest(), phone.AnnouncedDigest().toLower());
        // Back to idle, so the same process can send again, as the next round and the blocks below
        // do.
        EXPECT_EQ(process.Status(), isIdle);
    }
    {
        FakePhone phone(FakePhone::TMode::CloseAfterLine);
        // Large enough that the early close shows while sending.
        QFile::resize(TiPhoneProcess::ArchivePath(), 32 * 1024 * 1024);
        // A small package could fit wholly into the socket buffers and look sent before the close
        // is noticed. With 32 MiB the sender is still writing when the connection goes.
        process.SendFile(QStringLiteral("127.0.0.1"), phone.Port(), 3);
        EXPECT_EQ(process.LastError(), ipErrorSendFile);
    }
    {
        int freePort = 0;
        {
            // The phone is created just to obtain a port and is destroyed at the end of this
            // block, which leaves a port number with no listener behind it.
            FakePhone closed;
            freePort = closed.Port();
        }
        process.SendFile(QStringLiteral("127.0.0.1"), freePort, 3);
        EXPECT_EQ(process.LastError(), ipErrorConnect);
    }
}

TEST_F(PhoneExportTest, CopyingReplacesAnOlderExportFile)
{
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("kvxcomicsdata.zip"));
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Three bytes, far fewer than an archive, so the size comparison below can't succeed with the
    // old content in place.
    old.write("old");
    old.close();
    TiPhoneProcess process(nullptr);
    process.SetUseProgressForm(false);
    ASSERT_TRUE(Export(process, true));
    // Export has already delivered one copy to the fixture's folder. This second copy of the same
    // archive is the one that meets an existing file.
    process.CopyFile(target);
    EXPECT_EQ(process.LastError(), ipNone);
    EXPECT_EQ(QFileInfo(target).size(), QFileInfo(TiPhoneProcess::ArchivePath()).size());
    // The target still exists at this point, so the error that follows is about the missing
    // source. It also shows that a failure replaces the success of the previous call.
    QFile::remove(TiPhoneProcess::ArchivePath());
    process.CopyFile(target);
    EXPECT_EQ(process.LastError(), ipErrorFileNotFound);
}

// An app of version 1 gets the whole list in the old format, without an id
// file; a second Replace of the same selection reuses the archive, another
// selection rebuilds it.
TEST_F(PhoneExportTest, OldAppsGetTheWholeListAndArchivesAreReused)
{
    TiPhoneProcess process(nullptr);
    process.SetUseProgressForm(false);
    process.SetList(root.ItemList());
    // Version 1 goes straight to GenerateZip without ExportToiPhone, because the old format
    // carries the whole list and needs no change detection.
    process.GenerateZip(QStringLiteral("iphone"), QStringLiteral("old.local."), 1, true, 0, true);
    ASSERT_EQ(process.LastError(), ipNone);
    const TXmlDocument document = Entry(QStringLiteral("synch/collection0001.xml"));
    EXPECT_EQ(Meta(document, "synctype"), QStringLiteral("Full"));
    // In the old format the item list sits directly under the root, not inside an inserts element
    // as in the newer one.
    EXPECT_EQ(document.DocumentElement().FirstChildElement("itemlist").ChildElements("item").size(), 5u);
    EXPECT_FALSE(Entries().contains(QStringLiteral("synch/lookupdata.xml")));
    EXPECT_FALSE(QFile::exists(TiPhoneProcess::IDFilePath(QStringLiteral("iphone"), QStringLiteral("old.local."))));

    TiPhoneProcess replace(nullptr);
    replace.SetUseProgressForm(false);
    ASSERT_TRUE(Export(replace, true));
    const QDateTime built = QFileInfo(TiPhoneProcess::ArchivePath()).lastModified();
    // The pause makes an archive written again carry a later time, so that equal times below
    // really mean the file was left alone.
    QThread::msleep(20);
    bool again = true;
    ASSERT_TRUE(replace.ExportToiPhone(again, 0, QStringLiteral("iphone4"), QStringLiteral("phone.local.")));
    // Same device, same selection kind and no force: the archive from the export above is kept.
    replace.GenerateZip(QStringLiteral("iphone4"), QStringLiteral("phone.local."), 3, true, 0, false);
    EXPECT_EQ(QFileInfo(TiPhoneProcess::ArchivePath()).lastModified(), built);
    TDataRefList selection(nullptr, nullptr);
    selection.Add(root.Comic(0));
    replace.SetList(&selection);
    // The dialog forces a rebuild when the selection kind changed.
    const bool force = replace.CurSelection() != 1;
    ASSERT_TRUE(replace.ExportToiPhone(again, 1, QStringLiteral("iphone4"), QStringLiteral("phone.local.")));
    replace.GenerateZip(QStringLiteral("iphone4"), QStringLiteral("phone.local."), 3, true, 1, force);
    const TXmlDocument rebuilt = Entry(QStringLiteral("synch/collection0001.xml"));
    EXPECT_EQ(Meta(rebuilt, "insertcount"), QStringLiteral("1"));
    // Nothing of the earlier packages is left in the archive.
    for (const QString& entry : Entries())
        EXPECT_TRUE(entry == QStringLiteral("synch/collection0001.xml") || entry == QStringLiteral("synch/lookupdata.xml"))
            << entry.toStdString();
}

// Cancel while the archive is on its way closes the connection: no error
// code, no success.
TEST_F(PhoneExportTest, CancelDuringTheSendClosesTheConnection)
{
    TiPhoneProcess process(nullptr);
    process.SetUseProgressForm(false);
    process.mReadTimeOut = 300;
    ASSERT_TRUE(Export(process, true));
    // Enlarged to 64 MiB so that the send to the slow phone is still running when the timer fires
    // after 300 ms.
    QFile::resize(TiPhoneProcess::ArchivePath(), 64 * 1024 * 1024);
    FakePhone phone(FakePhone::TMode::Slow);
    // The timer is set before the blocking call and needs a running event loop on this thread. The
    // cancel therefore arrives only if SendFile handles events while it sends.
    QTimer::singleShot(300, [&process] { process.CancelProcess(); });
    process.SendFile(QStringLiteral("127.0.0.1"), phone.Port(), 3);
    // A cancel is not an error. Code that wants to know whether the package arrived must ask
    // Stopped as well as LastError.
    EXPECT_EQ(process.LastError(), ipNone);
    EXPECT_TRUE(process.Stopped());
    for (int i = 0; i < 300 && !phone.Done(); ++i)
        QThread::msleep(10);
    EXPECT_LT(phone.Body().size(), 64 * 1024 * 1024);
}

// A package that did not reach the phone or the folder records nothing: the
// id file, the collection file, the device and the export time stay, so the
// next Update offers the same changes; once one arrives, they are done.
TEST_F(PhoneExportTest, AFailedDeliveryRecordsNothingAndTheNextUpdateOffersTheChangesAgain)
{
    {
        TiPhoneProcess first(nullptr);
        first.SetUseProgressForm(false);
        ASSERT_TRUE(Export(first, true));
    }
    const QByteArray idsBefore = IdFileBytes();
    const TDateTime lastExport = Prefs->LastiPhoneSync();
    // An empty baseline would make the later comparisons pass without proving anything.
    ASSERT_FALSE(idsBefore.isEmpty());
    // One comic edited after the export, one added.
    QThread::msleep(20);
    // The pause before this puts the edit strictly after the export, since an equal time does not
    // count as a change. The pause after it puts the edit before the exports that follow, so the
    // final delivery can settle it.
    root.Comic(0)->SetLastModified(NowDateTime());
    QThread::msleep(20);
    AddComic(9);

    const QString archive = TiPhoneProcess::ArchivePath();
    // The port number is copied out before the phone is destroyed, so by the time the caller uses
    // it nobody is listening there.
    const auto freePort = [] {
        FakePhone closed;
        return closed.Port();
    };
    struct TCase {
        const char* name;
        std::function<void(TiPhoneProcess&)> deliver;
    };
    // The four ways to fail differ only in the delivery step. The archive is enlarged there, after
    // packing, so that the close or the cancel falls within the send.
    const TCase cases[] = {
        {"no phone listening",
         [&](TiPhoneProcess& p) { p.SendFile(QStringLiteral("127.0.0.1"), freePort(), 3); }},
        {"the phone closes early",
         [&](TiPhoneProcess& p) {
             FakePhone phone(FakePhone::TMode::CloseAfterLine);
             QFile::resize(archive, 32 * 1024 * 1024);
             p.SendFile(QStringLiteral("127.0.0.1"), phone.Port(), 3);
         }},
        {"cancelled while sending",
         [&](TiPhoneProcess& p) {
             FakePhone phone(FakePhone::TMode::Slow);
             QFile::resize(archive, 64 * 1024 * 1024);
             QTimer::singleShot(300, [&p] { p.CancelProcess(); });
             p.SendFile(QStringLiteral("127.0.0.1"), phone.Port(), 3);
         }},
        {"a folder that is not there",
         [&](TiPhoneProcess& p) { p.CopyFile(delivered.filePath(QStringLiteral("gone/kvxcomicsdata.zip"))); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // This block ends the process before the records are compared, so anything written
            // when it is destroyed would show as well.
            TiPhoneProcess process(nullptr);
            process.SetUseProgressForm(false);
            process.mReadTimeOut = 300;
            process.mConnectTimeOut = 2000;
            process.SetList(root.ItemList());
            bool replace = false;
            ASSERT_TRUE(process.ExportToiPhone(replace, 0, QStringLiteral("iphone4"), QStringLiteral("phone.local.")));
            // One edited comic and one added. Finding 2 again in each round proves that the failed
            // delivery before it did not mark the changes as done.
            ASSERT_EQ(process.ChangesCount(), 2);
            process.GenerateZip(QStringLiteral("iphone4"), QStringLiteral("phone.local."), 3, false, 0, false);
            // Packing has to succeed first, otherwise the failure below would not be one of
            // delivery.
            ASSERT_EQ(process.LastError(), ipNone);
            c.deliver(process);
            // A cancelled send leaves LastError at ipNone and is recognised by Stopped alone.
            EXPECT_TRUE(process.LastError() != ipNone || process.Stopped());
        }
        EXPECT_EQ(IdFileBytes(), idsBefore);
        EXPECT_EQ(Prefs->LastiPhoneSyncDB(), QStringLiteral("/tmp/phone-test.ikv"));
        EXPECT_EQ(Prefs->LastiPhoneSyncDevice(), QStringLiteral("iphone4"));
        EXPECT_NEAR(Prefs->LastiPhoneSync(), lastExport, 1e-7) << "within a millisecond of the last export";
    }
    // A Replace to another phone that fails leaves the last device alone.
    {
        TiPhoneProcess other(nullptr);
        other.SetUseProgressForm(false);
        other.mConnectTimeOut = 2000;
        other.SetList(root.ItemList());
        bool replace = true;
        // A Replace needs no earlier export to this device, so it gets as far as the delivery. The
        // missing id file and the unchanged device preference then show that nothing was recorded
        // on the way.
        ASSERT_TRUE(other.ExportToiPhone(replace, 0, QStringLiteral("ipad"), QStringLiteral("tablet.local.")));
        other.GenerateZip(QStringLiteral("ipad"), QStringLiteral("tablet.local."), 3, true, 0, true);
        ASSERT_EQ(other.LastError(), ipNone);
        other.SendFile(QStringLiteral("127.0.0.1"), freePort(), 3);
        EXPECT_EQ(other.LastError(), ipErrorConnect);
        EXPECT_FALSE(QFile::exists(TiPhoneProcess::IDFilePath(QStringLiteral("ipad"), QStringLiteral("tablet.local."))));
        EXPECT_EQ(Prefs->LastiPhoneSyncDevice(), QStringLiteral("iphone4"));
    }

    // Delivered at last: the changes are done and not offered again.
    {
        TiPhoneProcess process(nullptr);
        process.SetUseProgressForm(false);
        // The same two changes, now as an Update that Export also delivers to a folder that
        // exists. The count still reads 2 afterwards, because delivery does not clear the lists of
        // the process.
        ASSERT_TRUE(Export(process, false));
        EXPECT_EQ(process.ChangesCount(), 2);
    }
    TiPhoneProcess next(nullptr);
    next.SetUseProgressForm(false);
    next.SetList(root.ItemList());
    bool replace = false;
    ASSERT_TRUE(next.ExportToiPhone(replace, 0, QStringLiteral("iphone4"), QStringLiteral("phone.local.")));
    // The new id file is accepted as a baseline, and measured against it nothing is left to send.
    EXPECT_FALSE(replace);
    EXPECT_EQ(next.ChangesCount(), 0);
    EXPECT_NE(IdFileBytes(), idsBefore);
}

} // namespace
