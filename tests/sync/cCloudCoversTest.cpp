// Covers beside the item data: what goes up and comes down by the size
// rules, the upload's form and scaling, the comic layer's field rules.
#include "CloudSyncFixtures.h"

#include "comic/cComicSection.h"
#include "model/cLoans.h"
#include "model/cURLItem.h"
#include "support/ImageBytes.h"
#include "support/QStringPrinter.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

using namespace ik::test;

namespace {

// Checks how TComicCloudSyncProcess decides on covers, sends and fetches them, and merges a cloud
// comic into a local one. Tests that need a comic known to the cloud run Sync first, then change
// the local item or the fake cloud and look at both sides. The others build a second root in
// memory to play the cloud and call the merge or decision method directly. Each process is made by
// the fixture's Process, which also makes its collection the current one.
QString WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

// The content is no picture, so this suits only checks that go by the file's size.
QString FileOfSize(const QString& path, int size)
{
    return WriteFile(path, QByteArray(size, 'x'));
}

} // namespace

TEST_F(CloudSyncTest, TheSizeRulesAllowTwoBytesEachWay)
{
    auto root = Collection(1, 1, QStringLiteral("sizes"));
    auto process = Process(*root, true);
    TDataItem* local = root->ItemList()->getItem(0);
    // All sizes in the two tables below are measured against these 50000 bytes.
    local->SetFrontImageFile(FileOfSize(folder.filePath(QStringLiteral("50000.jpg")), 50000));
    struct TUp {
        bool userCover;
        int cloudSize;
        QString cloudDefault;
        bool force;
        bool upload;
    };
    // With the user's own cover, a local file 2 bytes larger than the cloud's counts as the same
    // (50000 against 49998), but one 2 bytes smaller is sent. Without the user flag nothing goes
    // up while the cloud has a default cover, unless force is set, which wins even at equal sizes.
    const std::vector<TUp> uploads = {
        {true, 49998, QString(), false, false},                 // ours is 2 bytes larger
        {true, 50002, QString(), false, true},                  // another cover
        {false, 50002, QStringLiteral("default.jpg"), false, false}, // not the user's own
        {false, 0, QString(), false, true},                     // the cloud has none at all
        {false, 50000, QStringLiteral("x"), true, true},        // asked for
        {true, 50000, QString(), false, false},                 // the same
    };
    for (const TUp& entry : uploads) {
        SCOPED_TRACE(entry.cloudSize);
        // The same item serves every row, so the flag is set anew each time.
        local->SetShouldUploadUserFrontCover(entry.userCover);
        EXPECT_EQ(process->NeedsFrontCoverUpload(local, entry.cloudSize, entry.cloudDefault, entry.force),
                  entry.upload);
    }
    auto cloudRoot = NewComicRoot();
    TDataItem* cloudItem = cloudRoot->ItemList()->AddNew();
    // The address marks a cover of the user's. It is cleared again before DownloadItemCovers runs,
    // so nothing is fetched from it.
    cloudItem->SetUserFrontCoverFile(QStringLiteral("http://127.0.0.1:1/c.jpg"));
    struct TDown {
        int cloudSize;
        bool download;
    };
    // The mirror of the upload rule: now the cloud's file may be 2 bytes larger (50002) without a
    // download, while 49998 asks for one. Size 0 means there is nothing to fetch.
    for (const TDown& entry : {TDown{50002, false}, TDown{49998, true}, TDown{50000, false}, TDown{0, false}}) {
        SCOPED_TRACE(entry.cloudSize);
        cloudItem->SetUserFrontCoverFileSize(entry.cloudSize);
        EXPECT_EQ(process->NeedsFrontCoverDownload(cloudItem, local), entry.download);
    }
    // A cloud comic without a cover of the user's clears the flag here.
    cloudItem->SetUserFrontCoverFile(QString());
    local->SetShouldUploadUserFrontCover(true);
    // Both values start away from their cleared state, so the checks below show that the call
    // reset them.
    local->SetScaledFrontCoverSize(77);
    process->DownloadItemCovers(cloudItem, local);
    EXPECT_FALSE(local->ShouldUploadUserFrontCover());
    EXPECT_EQ(local->ScaledFrontCoverSize(), 0);
}

TEST_F(CloudSyncTest, ALargeCoverGoesUpScaledInAFormThatNamesItsFile)
{
    auto root = Collection(2, 2, QStringLiteral("covers"));
    // The first run puts the comic into the cloud, so that afterwards only its cover is left to
    // send.
    ASSERT_TRUE(Sync(*root));
    TDataItem* item = root->ItemList()->getItem(0);
    struct TCase {
        int width, height;
        int sentWidth, sentHeight;
        bool scaled;
    };
    // 1200 x 800 shrinks by the factor 0.625 on both sides to 750 x 500, keeping its shape. 600 x
    // 600 goes up as it is, although it is taller than 500.
    for (const TCase& entry : {TCase{1200, 800, 750, 500, true}, TCase{600, 600, 600, 600, false}}) {
        SCOPED_TRACE(entry.width);
        const QString file = WriteFile(folder.filePath(QStringLiteral("big%1.jpg").arg(entry.width)),
                                       QtPicture("JPEG", entry.width, entry.height, Qt::darkGreen));
        item->SetFrontImageFile(file);
        // Taken before the upload, since one sent cover must raise the collection's number by
        // exactly one.
        const int usn = root->USN();
        // A temporary folder of the test's own: other programs share the usual one.
        QTemporaryDir temporary;
        const QByteArray oldTemp = qgetenv("TMPDIR");
        // On Unix QDir::tempPath reads this variable at each call, so a scaled copy made from here
        // on lands in the empty folder, where a leftover would show.
        qputenv("TMPDIR", temporary.path().toLocal8Bit());
        auto process = Process(*root, true);
        // The callback does the sending for the front cover; the outcome is then read from the
        // item's dirty flag, the collection's number and the process's error list.
        process->UploadItemCover(item, [&process](TDataItem* entry) { return process->UploadFrontCover(entry); });
        EXPECT_TRUE(process->mErrorList.isEmpty()) << process->mErrorList.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(item->Dirty());
        EXPECT_EQ(root->USN(), usn + 1);
        // The cloud files its items by hash, and these are the bytes it received, so the size
        // checked next is that of the sent picture and not of the local file.
        const std::string sent = cloud.Items()[item->TesselHash()].front;
        QImage picture;
        ASSERT_TRUE(picture.loadFromData(QByteArray::fromStdString(sent)));
        EXPECT_EQ(picture.size(), QSize(entry.sentWidth, entry.sentHeight));
        // The item remembers the byte count of the scaled copy; 0 says that the file itself was
        // sent.
        EXPECT_EQ(item->ScaledFrontCoverSize(), entry.scaled ? static_cast<int>(sent.size()) : 0);
        // The form names the file on its own, without its folder.
        EXPECT_EQ(cloud.CoverNames().back(), QStringLiteral("big%1.jpg").arg(entry.width).toStdString());
        EXPECT_EQ(cloud.Envelopes().back().pictureType, "image/jpeg");
        // The scaled copy is gone.
        EXPECT_TRUE(QDir(temporary.path()).entryList(QDir::Files).isEmpty());
        // Restored inside the loop, so the second picture starts from the caller's setting. If it
        // was unset, an empty value has the same effect on QDir::tempPath.
        qputenv("TMPDIR", oldTemp);
    }
}

TEST_F(CloudSyncTest, ACoverOfAnotherTypeIsNotSent)
{
    auto root = Collection(1, 3, QStringLiteral("bmp"));
    ASSERT_TRUE(Sync(*root));
    TDataItem* item = root->ItemList()->getItem(0);
    item->SetFrontImageFile(WriteFile(folder.filePath(QStringLiteral("cover.bmp")), QtPicture("BMP", 20, 20, Qt::red)));
    // Counted after the sync, so the check below shows that the file was refused before any
    // request went out.
    const int requests = static_cast<int>(cloud.Actions().size());
    auto process = Process(*root, true);
    // The direct call reports into this list of its own, which is why the process's list holds
    // just one error after the second attempt.
    QStringList errors;
    QString reply;
    int scaled = 0;
    EXPECT_FALSE(process->UploadFile(item->FrontImageFile(), "payload", QStringLiteral("Comic"), errors, reply, scaled));
    EXPECT_TRUE(reply.startsWith(QStringLiteral("error#")));
    EXPECT_EQ(static_cast<int>(cloud.Actions().size()), requests);
    process->UploadItemCover(item, [&process](TDataItem* entry) { return process->UploadFrontCover(entry); });
    // A refused cover leaves the comic marked as changed, unlike the successful upload above.
    EXPECT_TRUE(item->Dirty());
    EXPECT_EQ(process->mErrorList.size(), 1);
}

TEST_F(CloudSyncTest, ACloudCoverComesDownWithItsComic)
{
    auto a = Collection(1, 4, QStringLiteral("a"));
    auto b = Collection(0, 0, QStringLiteral("b"));
    Prefs->SetImageBaseFolder(folder.filePath(QStringLiteral("images/")));
    ASSERT_TRUE(Sync(*a));
    const QString hash = a->ItemList()->getItem(0)->TesselHash();
    // The cover is placed in the cloud only after the first collection's run, because the comic it
    // belongs to has to exist there. The second collection starts empty and gets comic and cover
    // in one run.
    cloud.SetCover(hash, QtPicture("JPEG", 30, 40, Qt::yellow).toStdString());
    ASSERT_TRUE(Sync(*b));
    TDataItem* item = b->FindItemByHash(hash);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(QFileInfo::exists(item->FrontImageFile()));
    EXPECT_TRUE(item->FrontImageFile().endsWith(QStringLiteral("_f.jpg")));
    // A cover that came down counts as the user's own here too, so the size rules for such covers
    // apply to it from now on.
    EXPECT_TRUE(item->ShouldUploadUserFrontCover());
    EXPECT_EQ(QImageReader(item->FrontImageFile()).size(), QSize(30, 40));
}

TEST_F(CloudSyncTest, AComicFromTheCloudClearsWhatItLeavesEmptyAndKeepsTheLocalFlags)
{
    auto root = Collection(1, 5, QStringLiteral("apply"));
    auto cloudRoot = NewComicRoot();
    // Process makes the same root current later, but the comics are already being edited before
    // that.
    SetCurrentRoot(root.get());
    auto* local = static_cast<TComic*>(root->ItemList()->getItem(0));
    auto* cloudComic = static_cast<TComic*>(cloudRoot->ItemList()->AddNew());
    local->MainComicSection()->SetPlot(QStringLiteral("local plot"));
    local->SetGrade(3);
    // The two comics disagree on this flag on purpose: the local value must survive, while the
    // plot and the grade must not.
    local->SetWraparoundCover(cbChecked);
    cloudComic->SetWraparoundCover(cbUnchecked);
    cloudComic->SetGrade(0);
    TTypedURLList* links = local->GetLinks();
    links->AddTypedURL(QStringLiteral("home"), QStringLiteral("https://a.example/1"), QStringLiteral("URL"));
    links->AddTypedURL(QStringLiteral("clip"), QStringLiteral("https://a.example/t"), QStringLiteral("Trailer"));
    cloudComic->GetLinks()->AddTypedURL(QStringLiteral("one"), QStringLiteral("https://c.example/1"), QStringLiteral("URL"));
    cloudComic->GetLinks()->AddTypedURL(QStringLiteral("two"), QStringLiteral("https://c.example/2"), QStringLiteral("URL"));
    // The set names the fields the cloud comic leaves empty; a grade of 0 counts as empty.
    const TIDSet clear = TComicCloudSyncProcess::ClearSetOf(cloudComic);
    EXPECT_TRUE(clear.Contains(31));  // no plot
    EXPECT_TRUE(clear.Contains(155)); // grade 0
    auto process = Process(*root, true);
    process->ApplyCloudItem(local, cloudComic);
    EXPECT_TRUE(local->MainComicSection()->Plot().isEmpty());
    EXPECT_EQ(local->Grade(), 0);
    EXPECT_EQ(local->WraparoundCover(), cbChecked);
    // Links are replaced type by type. The one local URL gives way to the cloud's two, where
    // adding them up would make 3; the cloud has no Trailer, so the local one stays.
    EXPECT_EQ(links->CountForType(QStringLiteral("URL")), 2);
    EXPECT_EQ(links->CountForType(QStringLiteral("Trailer")), 1);
}

TEST_F(CloudSyncTest, ALoanOnlyTheCloudHasJoinsItsComicAndTheLoanList)
{
    auto root = Collection(1, 6, QStringLiteral("loans"));
    auto cloudRoot = NewComicRoot();
    SetCurrentRoot(root.get());
    TDataItem* local = root->ItemList()->getItem(0);
    // The local comic's own loans go (absent in the cloud).
    const int localLoans = local->LoanList().Count();
    TDataItem* cloudComic = cloudRoot->ItemList()->AddNew();
    TDataItem* cloudLoan = cloudRoot->LoanList().AddNew();
    cloudComic->AddLoan(cloudLoan);
    // The loan is recognised by its hash later on, since the two collections keep separate loan
    // lists.
    const QString loanHash = cloudLoan->TesselHash();
    auto process = Process(*root, true);
    const int before = root->LoanList().Count();
    process->MergeLoans(local, cloudComic);
    EXPECT_EQ(local->LoanList().Count(), 1);
    // The comic's own loans leave the collection's list and the cloud's one joins it: with 5 loans
    // in all, 2 of them this comic's, 4 would remain.
    EXPECT_EQ(root->LoanList().Count(), before - localLoans + 1);
    EXPECT_EQ(local->LoanList().getItem(0)->TesselHash(), loanHash);
}
