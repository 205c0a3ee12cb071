// The windows of the older whole-list sync: the change report, the cover
// report and the dialog, driven with real input against the fake service.
#include "sync/SyncFixtures.h"

#include "platform/registry/Registry.h"
#include "services/MessageDialogs.h"
#include "services/TextUtils.h"
#include "services/cVellorPrefs.h"
#include "sync/TesselSyncTexts.h"
#include "ui/sync/fComicTesselSyncReport.h"
#include "ui/sync/fSyncComicTessel.h"
#include "ui/sync/fUploadComicCoversReport.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

namespace ik::test {
namespace {

// Works the sync dialog and its two reports by mouse and keyboard while the fixture collects what
// they say, ask and open. A test sets a window's OnOpened hook and then calls OpenForm; the hook
// operates the window and closes it, and the checks follow once OpenForm has returned. Messages go
// to infos, questions to questions, and addresses handed to the desktop go to this sink, a QObject
// because Qt calls its slot by name. Hooks, handlers and URL redirections outlive a single test,
// so TearDown clears them.
class UrlSink : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void Open(const QUrl& url) { opened << url; }
};

class SyncWindowsTest : public TesselSyncTest {
protected:
    void SetUp() override
    {
        // The base set-up runs before anything of this class and its tear-down after everything of
        // it, so the handlers are gone before the base state is.
        TesselSyncTest::SetUp();
        fake.SetAccount(QStringLiteral("reader"), QStringLiteral("s3cret-pass"));
        SetInfoMessageHandler([this](const QString& text) { infos << text; });
        // The answer is looked up at each question, so a test can switch from Yes to No halfway by
        // setting answerYes.
        SetYesNoHandler([this](const QString& text) {
            questions << text;
            return answerYes ? mrYes : mrNo;
        });
        // Links of these three schemes land in urls instead of a browser or file viewer. The slot
        // is named by a string, so renaming Open means changing it here too.
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &urls, "Open");
    }
    void TearDown() override
    {
        // The redirections are application-wide and point to urls, a member that ends with the
        // fixture.
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        // The hooks hold lambdas that refer to locals of a finished test, so no later window may
        // find them still set.
        TfmComicTesselSyncReport::OnOpened() = nullptr;
        TfmUploadComicCoversReport::OnOpened() = nullptr;
        TfmSyncComicTessel::OnOpened() = nullptr;
        SetInfoMessageHandler({});
        SetYesNoHandler({});
        TesselSyncTest::TearDown();
    }
    // A list of comics of the collection, unmarked.
    std::unique_ptr<TDataRefList> Listed(int count, const QString& series)
    {
        auto list = std::make_unique<TDataRefList>(nullptr, nullptr);
        for (int i = 0; i < count; ++i) {
            TComic* comic = AddComic(series, i + 1);
            // Starting without marks is what gives the later counts their meaning: 300 marked
            // removals can only come from the report.
            comic->SetMarked(false);
            list->Add(comic);
        }
        return list;
    }

    QStringList infos;
    QStringList questions;
    bool answerYes = true;
    UrlSink urls;
};

TEST_F(SyncWindowsTest, TheChangeReportMarksEveryEntryAndAsksOnlyAboutRemovalsAndUpdates)
{
    auto inserts = Listed(2, QStringLiteral("Added"));
    auto deletes = Listed(300, QStringLiteral("Removed"));
    auto updates = Listed(1, QStringLiteral("Updated"));
    struct TCase {
        const char* what;
        // Null means that the case has no such entries; the loop then passes its own empty list,
        // so OpenForm gets a real list for each group.
        TDataRefList* deletes;
        TDataRefList* updates;
        bool up;
        QString question;
    };
    // An empty question means that none may be asked. The last case passes the same lists as the
    // second and differs only in the upload flag, so the flag alone must silence the question.
    const TCase cases[] = {
        {"additions only", nullptr, nullptr, false, QString()},
        {"removals and updates", deletes.get(), updates.get(), false,
         FillNumbers(TesselSyncText("strDeletionsAndUpdates"), {300, 1})},
        {"updates only", nullptr, updates.get(), false, FillNumbers(TesselSyncText("strUpdates"), {1})},
        {"an upload never asks", deletes.get(), updates.get(), true, QString()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        questions.clear();
        TDataRefList empty(nullptr, nullptr);
        bool rowsFirstDrawn = true;
        QColor removalColour;
        TfmComicTesselSyncReport::OnOpened() = [&](TfmComicTesselSyncReport& report) {
            // Only the first rows were ever drawn; every entry is marked all the same.
            rowsFirstDrawn = report.RowCount() > 0;
            if (c.deletes)
                removalColour = report.RowColor(0);
            // Return is pressed in the list and not on a button, and still has to accept the
            // report.
            QTest::keyClick(report.lvChanges, Qt::Key_Return);
        };
        // Set to true beforehand, so the false afterwards shows that accepting without touching a
        // group box writes "no change".
        bool changed = true;
        const bool ok = TfmComicTesselSyncReport::OpenForm(inserts.get(), c.deletes ? c.deletes : &empty,
                                                           c.updates ? c.updates : &empty, c.up, changed, nullptr);
        EXPECT_TRUE(ok);
        EXPECT_FALSE(changed);
        EXPECT_TRUE(rowsFirstDrawn);
        EXPECT_EQ(questions, c.question.isEmpty() ? QStringList() : QStringList{c.question});
        if (c.deletes) {
            EXPECT_EQ(c.deletes->MarkedCount(), 300);
            EXPECT_EQ(removalColour, QColor(Qt::red));
        }
    }
    // A No keeps the report open; Cancel then closes it without OK.
    answerYes = false;
    TfmComicTesselSyncReport::OnOpened() = [](TfmComicTesselSyncReport& report) {
        QTest::mouseClick(report.btOk, Qt::LeftButton);
        EXPECT_TRUE(report.isVisible());
        QTest::keyClick(&report, Qt::Key_Escape);
    };
    bool changed = false;
    EXPECT_FALSE(TfmComicTesselSyncReport::OpenForm(inserts.get(), deletes.get(), updates.get(), false, changed, nullptr));
}

TEST_F(SyncWindowsTest, TheChangeReportShowsItsColumnsKeepsTheirWidthsAndOpensTheLogWithTheDesktop)
{
    // Switched on before the process logs and the report opens; the test then expects the log
    // button to be visible.
    Prefs->SetWriteTesselLog(true);
    auto updates = Listed(1, QStringLiteral("Updated"));
    updates->getItem(0)->SetMatchFail(QStringLiteral("Down: Quantities do not match [local:1 <=> KVX Cloud: 2]"));
    TDataRefList empty(nullptr, nullptr);
    // The sync log exists once a process has written a line.
    {
        auto process = NewProcess();
        process->Log(QStringLiteral("a line"));
    }
    QStringList cells;
    TfmComicTesselSyncReport::OnOpened() = [&cells](TfmComicTesselSyncReport& report) {
        QAbstractItemModel* model = report.lvChanges->model();
        // Joining each title with its cell lets one comparison cover the order, the titles and the
        // contents: column 1 gives "Series=Updated".
        for (int column = 0; column < model->columnCount(); ++column)
            cells << model->headerData(column, Qt::Horizontal).toString() + QStringLiteral("=")
                    + model->index(0, column).data().toString();
        // The second opening below has to find this width on the same column, although this report
        // is left with Cancel.
        report.lvChanges->setColumnWidth(1, 233);
        EXPECT_TRUE(report.btShowLog->isVisible());
        QTest::mouseClick(report.btShowLog, Qt::LeftButton);
        QTest::mouseClick(report.btCancel, Qt::LeftButton);
    };
    bool changed = false;
    TfmComicTesselSyncReport::OpenForm(&empty, &empty, updates.get(), false, changed, nullptr);
    EXPECT_EQ(cells, (QStringList{"Action=Update", "Series=Updated", "Issue=1", "Publisher=Marble",
                                  "Match Fail=Down: Quantities do not match [local:1 <=> KVX Cloud: 2]"}));
    ASSERT_EQ(urls.opened.size(), 1);
    // The log is handed over as a file address, which reaches the sink through the redirected
    // "file" scheme.
    EXPECT_EQ(urls.opened[0].toLocalFile(), TTesselExportProcess::SyncLogFileName());
    int width = 0;
    // This replaces the first hook, so the second opening only reads the width and closes.
    TfmComicTesselSyncReport::OnOpened() = [&width](TfmComicTesselSyncReport& report) {
        width = report.lvChanges->columnWidth(1);
        report.reject();
    };
    TfmComicTesselSyncReport::OpenForm(&empty, &empty, updates.get(), false, changed, nullptr);
    EXPECT_EQ(width, 233);
}

TEST_F(SyncWindowsTest, TheCoverReportsBoxFollowsTheRowsAndMarksThemAll)
{
    auto uploads = Listed(3, QStringLiteral("Covered"));
    // Folders and a space are in the path on purpose: the cell is to show just the file name,
    // "front 1.jpg".
    static_cast<TComic*>(uploads->getItem(0))->SetFrontImageFile(QStringLiteral("/some/folder/front 1.jpg"));
    // Listed hands out unmarked comics, whereas this test begins with a full set and a ticked box.
    for (TDataItem* item : *uploads)
        item->SetMarked(true);
    QString coverCell;
    bool boxAtStart = false;
    bool boxAfterUncheck = true;
    QString statsAfterUncheck;
    TfmUploadComicCoversReport::OnOpened() = [&](TfmUploadComicCoversReport& report) {
        coverCell = report.lvChanges->model()->index(0, 4).data().toString();
        boxAtStart = report.cbUploads->isChecked();
        // The space key on the first row clears its box.
        report.lvChanges->setCurrentIndex(report.lvChanges->model()->index(0, 0));
        QTest::keyClick(report.lvChanges, Qt::Key_Space);
        boxAfterUncheck = report.cbUploads->isChecked();
        // One of three rows is cleared at this point, hence "2 out of 3" and an unticked box.
        statsAfterUncheck = report.laUploadStats->text();
        // The box marks every row again.
        QTest::mouseClick(report.cbUploads, Qt::LeftButton);
        QTest::mouseClick(report.btOk, Qt::LeftButton);
    };
    EXPECT_TRUE(TfmUploadComicCoversReport::OpenForm(uploads.get(), nullptr));
    EXPECT_EQ(coverCell, QStringLiteral("front 1.jpg"));
    EXPECT_TRUE(boxAtStart);
    EXPECT_FALSE(boxAfterUncheck);
    EXPECT_EQ(statsAfterUncheck, QStringLiteral("2 out of 3"));
    // The click on the box gave the cleared first row its mark back, and after OK the comics carry
    // all three.
    EXPECT_EQ(uploads->MarkedCount(), 3);
}

TEST_F(SyncWindowsTest, RevisionZeroAllowsNoDownloadUntilAnUploadWithoutChanges)
{
    // At revision 0 the dialog shows its revision message and keeps the download button disabled;
    // the upload with nothing to send moves the revision to 1 and enables it.
    root->SetTesselRevision(0);
    bool revisionShown = false;
    bool downloadBefore = true;
    bool downloadAfter = false;
    QString signedIn;
    TfmSyncComicTessel::OnOpened() = [&](TfmSyncComicTessel& dialog) {
        signedIn = dialog.laUserName->text();
        revisionShown = dialog.laRevisionMsg->isVisible();
        downloadBefore = dialog.btFromTessel->isEnabled();
        QTest::mouseClick(dialog.btToTessel, Qt::LeftButton);
        // Read directly after the click, so the upload must be complete by the time the click
        // returns.
        downloadAfter = dialog.btFromTessel->isEnabled();
        QTest::mouseClick(dialog.laRevisionMsg, Qt::LeftButton);
        QTest::mouseClick(dialog.btClose, Qt::LeftButton);
    };
    TfmSyncComicTessel::OpenForm(2, nullptr);
    EXPECT_EQ(signedIn, QStringLiteral("reader"));
    EXPECT_TRUE(revisionShown);
    EXPECT_FALSE(downloadBefore);
    EXPECT_EQ(infos, QStringList{TesselSyncText("strNoChanges")});
    EXPECT_EQ(root->TesselRevision(), 1);
    EXPECT_TRUE(downloadAfter);
    EXPECT_EQ(tessel.Count(QStringLiteral("fetchup")), 1);
}

TEST_F(SyncWindowsTest, CancelInTheChangeReportEndsTheRunWithoutCovers)
{
    TComic* comic = AddComic(QStringLiteral("Kept"), 1);
    ASSERT_EQ(Run(true), 1);
    // The local comic has no front image while the service has one for it, so a run that went on
    // after the Cancel would have a cover to fetch.
    tessel.StoreCover(comic->TesselHash(), PictureBytes("JPEG", 30, 30));
    QString hash;
    TComicFileRoot other;
    // The remote comic is made in a second collection, so it is on the service but not in the
    // local list. The real root has to be current again before the dialog opens.
    SetCurrentRoot(&other);
    TComic* remote = other.AddComic();
    remote->SetIssueNr(5);
    hash = remote->TesselHash();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    remote->AddToXMLFile(buffer, xmlTessel, false);
    const QByteArray bytes = buffer.data();
    // The buffer holds UTF-16, two bytes to a unit, so 200 bytes are read as 100 units. The comic
    // element is put around the written fragment here.
    tessel.StoreItem(hash, QStringLiteral("<comic>")
                               + QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2)
                               + QStringLiteral("</comic>"));
    SetCurrentRoot(root.get());

    bool reported = false;
    TfmComicTesselSyncReport::OnOpened() = [&reported](TfmComicTesselSyncReport& report) {
        reported = true;
        QTest::mouseClick(report.btCancel, Qt::LeftButton);
    };
    // The two hooks nest: the download click brings up the change report, whose hook cancels it,
    // and only then does this one go on to close the dialog.
    TfmSyncComicTessel::OnOpened() = [](TfmSyncComicTessel& dialog) {
        QTest::mouseClick(dialog.btFromTessel, Qt::LeftButton);
        QTest::mouseClick(dialog.btClose, Qt::LeftButton);
    };
    TfmSyncComicTessel::OpenForm(2, nullptr);
    EXPECT_TRUE(reported);
    EXPECT_EQ(root->ItemList()->Count(), 1) << "nothing added";
    EXPECT_TRUE(comic->FrontImageFile().isEmpty()) << "no cover downloaded after the Cancel";
    // An empty image name could also come from a download that failed. Counting the requests shows
    // that no cover was even asked for, in the first run or in the cancelled one.
    int coverRequests = 0;
    for (const auto& request : fake.Http().Requests())
        coverRequests += QString::fromStdString(request.path).startsWith(QLatin1String("/tesselcovers/")) ? 1 : 0;
    EXPECT_EQ(coverRequests, 0);
}

} // namespace
} // namespace ik::test

#include "fSyncTesselTest.moc"
