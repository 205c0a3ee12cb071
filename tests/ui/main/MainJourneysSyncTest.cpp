// A person's journey through the older sync with the online collection
// service: the dialog opens from the KVX Cloud menu, signs in, uploads the
// collection to our fake service through the change report, then a
// download applies a removal made on the service, and the file keeps it.
#include "MainJourney.h"

#include "online/cAccountCredentials.h"
#include "services/ServiceAddresses.h"
#include "support/FakeTesselSync.h"
#include "ui/common/fURLMessage.h"
#include "ui/main/cMainViews.h"
#include "ui/sync/fComicTesselSyncReport.h"
#include "ui/sync/fSyncComicTessel.h"
#include "sync/cTesselXmlProcess.h"

#include <QFile>

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace ik::test {
namespace {

class SyncJourney {
public:
    explicit SyncJourney(TMainJourney& journey) : mJourney(journey)
    {
        fake.SetAccount(QStringLiteral("reader"), QStringLiteral("pass word"));
        tessel.SetAccount(QStringLiteral("reader"), QStringLiteral("pass word"));
        EXPECT_TRUE(SetAllServiceBasesToLoopback(fake.Start()));
        ProgramAccount().SetUser(QStringLiteral("reader"));
        ProgramAccount().SetPass(QStringLiteral("pass word"));
    }
    ~SyncJourney()
    {
        mJourney.Modals().answer = nullptr;
        ProgramAccount().SetUser(QString());
        ProgramAccount().SetPass(QString());
        fake.Stop();
    }

    // Opens the dialog from the menu, presses the button, confirms the
    // report and every question, closes the dialog. What the dialog showed
    // of its state before the press comes back.
    void Sync(const char* button)
    {
        dialogSeen = false;
        reportSeen = false;
        mJourney.Modals().answer = [this, button](QWidget* window) {
            if (qEnvironmentVariableIsSet("IK_WALK_LOG"))
                fprintf(stderr, "MODAL %s\n", window->metaObject()->className());
            if (auto* dialog = qobject_cast<TfmSyncComicTessel*>(window)) {
                // Active again after each window it opened: pressed once only.
                if (dialogSeen)
                    return true;
                dialogSeen = true;
                PressOnceSignedIn(dialog, button);
                return true;
            }
            if (auto* report = qobject_cast<TfmComicTesselSyncReport*>(window)) {
                if (reportSeen)
                    return true;
                reportSeen = true;
                reportRows = report->RowCount();
                QTimer::singleShot(0, report, [report] { QTest::keyClick(report->lvChanges, Qt::Key_Return); });
                return true;
            }
            // A question is answered Yes by its button.
            if (auto* message = qobject_cast<TfmURLMessage*>(window)) {
                if (message->btYes && message->btYes->isVisible()) {
                    questions << message->laMessage->text();
                    QTimer::singleShot(0, message, [message] { QTest::mouseClick(message->btYes, Qt::LeftButton); });
                    return true;
                }
            }
            return false;
        };
        EXPECT_TRUE(mJourney.TriggerMenu({QStringLiteral("KVX Cloud"), QStringLiteral("Synchronize With Tessel...")}));
        mJourney.Modals().answer = nullptr;
    }

    // The dialog signs in once it runs, waiting on the service with timers
    // running: on a slow machine the modal poll may come while it still
    // waits, so the press waits until the sign-in has answered.
    void PressOnceSignedIn(TfmSyncComicTessel* dialog, const char* button)
    {
        QTimer::singleShot(20, dialog, [this, dialog, button] {
            // Every journey here signs in: wait for it, at most ten seconds.
            if (dialog->laSignIn->text() != QStringLiteral("Signed in as") && ++mWaits < 500)
                return PressOnceSignedIn(dialog, button);
            mWaits = 0;
            signedInText = dialog->laSignIn->text();
            // What the main window shows behind the open dialog.
            listRowsWhileOpen = mJourney.Views().tlMain->model()->rowCount();
            treeRowsWhileOpen = mJourney.Views().tvMain->model()->rowCount();
            downloadEnabled = dialog->btFromTessel->isEnabled();
            auto* press = dialog->findChild<QPushButton*>(QString::fromLatin1(button));
            if (press && press->isEnabled())
                QTest::mouseClick(press, Qt::LeftButton);
            QTest::mouseClick(dialog->btClose, Qt::LeftButton);
        });
    }

    FakeOnlineServices fake;
    FakeTesselSync tessel{fake};
    bool dialogSeen = false;
    bool reportSeen = false;
    bool downloadEnabled = false;
    int reportRows = 0;
    int listRowsWhileOpen = -1;
    int treeRowsWhileOpen = -1;
    QString signedInText;
    QStringList questions;

private:
    TMainJourney& mJourney;
    int mWaits = 0;
};

TEST(MainJourneysSync, UploadThenADownloadOfARemovalThroughTheMenuAndTheFileKeepsIt)
{
    TMainJourney journey(6);
    ASSERT_TRUE(journey.IsOpen());
    SyncJourney sync(journey);

    sync.Sync("btToTessel");
    ASSERT_TRUE(sync.dialogSeen) << "the menu command opened no sync dialog";
    EXPECT_EQ(sync.signedInText, QStringLiteral("Signed in as"));
    EXPECT_EQ(sync.listRowsWhileOpen, 6) << "the list shows the collection while the dialog is open";
    EXPECT_GT(sync.treeRowsWhileOpen, 0) << "so does the folder tree";
    ASSERT_TRUE(sync.reportSeen);
    EXPECT_EQ(sync.reportRows, 6);
    EXPECT_EQ(sync.tessel.Items().size(), 6u) << "every comic reached the service";
    EXPECT_EQ(sync.tessel.Count(QStringLiteral("update")), 1);

    // The service loses one comic; a download removes it here too.
    const QString doomed = sync.tessel.Items().begin()->first;
    sync.tessel.RemoveItem(doomed);
    sync.Sync("btFromTessel");
    ASSERT_TRUE(sync.dialogSeen);
    EXPECT_TRUE(sync.downloadEnabled);
    ASSERT_TRUE(sync.reportSeen);
    EXPECT_EQ(sync.reportRows, 1) << [] {
        QFile log(TTesselExportProcess::SyncLogFileName());
        log.open(QIODevice::ReadOnly);
        const QByteArray bytes = log.readAll();
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2).toStdString();
    }();
    EXPECT_EQ(sync.questions.size(), 1) << "the removal is asked about once";
    EXPECT_EQ(journey.ComicCount(), 5);
    EXPECT_GE(journey.ListRowCount(), 1) << "the list is drawn again without the removed comic";

    journey.SaveAndReopen();
    EXPECT_EQ(journey.ComicCount(), 5);
}

} // namespace
} // namespace ik::test
