// The cloud sync dialogs on our fake cloud: what shows as they open, the
// counts and messages, the question after a sync, the keyboard, and the
// first-sync dialog of an older collection.
#include "../../sync/CloudSyncFixtures.h"

#include "online/cAccountCredentials.h"
#include "support/QStringPrinter.h"
#include "services/ErrorDialog.h"
#include "ui/common/fCheckBoxMsg.h"
#include "ui/sync/fCloudSyncProcess.h"
#include "ui/sync/fCloudSyncUserChoice.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace ik::test;

namespace {

class CloudSyncDialogTest : public CloudSyncTest {
protected:
    void SignIn(bool signedIn)
    {
        fake.SetAccount(QStringLiteral("Ann"), QStringLiteral("secret"));
        ProgramAccount().SetUser(signedIn ? QStringLiteral("Ann") : QString());
        ProgramAccount().SetPass(signedIn ? QStringLiteral("secret") : QString());
    }
    void TearDown() override
    {
        ProgramAccount().SetUser(QString());
        ProgramAccount().SetPass(QString());
        CloudSyncTest::TearDown();
    }
    // Shows the dialog and lets its state check run.
    static void ShowAndSettle(QDialog& dialog)
    {
        dialog.show();
        dialog.activateWindow();
        (void)QTest::qWaitForWindowActive(&dialog, 2000);
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
};

// Answers the next check-box message with its box ticked and Yes.
void AnswerCheckBoxMessage(bool& seen)
{
    QTimer::singleShot(50, [&seen] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* message = qobject_cast<TfmCheckBoxMsg*>(window); message && message->isVisible()) {
                seen = true;
                QTest::mouseClick(message->ckDontShowAgain, Qt::LeftButton);
                QTest::mouseClick(message->btYes, Qt::LeftButton);
                return;
            }
        AnswerCheckBoxMessage(seen);
    });
}

} // namespace

TEST_F(CloudSyncDialogTest, NotSignedInTheDialogShowsZeroCountsAndAsksNothing)
{
    auto root = Collection(3, 1, QStringLiteral("nobody"));
    SetCurrentRoot(root.get());
    SignIn(false);
    TfmComicCloudSync dialog(nullptr);
    ShowAndSettle(dialog);
    EXPECT_TRUE(cloud.Actions().isEmpty());
    for (QLineEdit* count : {dialog.edNrChangesUp, dialog.edNrRemovalsUp, dialog.edNrChangesDown, dialog.edNrRemovalsDown})
        EXPECT_EQ(count->text(), QStringLiteral("0"));
    EXPECT_FALSE(dialog.btSyncChanges->isEnabled());
    EXPECT_EQ(dialog.laSignIn->text(), QStringLiteral("Not logged in."));
}

TEST_F(CloudSyncDialogTest, CountsBelowZeroShowAsZeroAndLongMessagesAreCut)
{
    auto root = Collection(0, 0, QStringLiteral("texts"));
    SetCurrentRoot(root.get());
    TfmComicCloudSync dialog(nullptr);
    dialog.show();
    dialog.UpdateChanges(-1, 2, -5, 0);
    EXPECT_EQ(dialog.edNrChangesUp->text(), QStringLiteral("0"));
    EXPECT_EQ(dialog.edNrRemovalsUp->text(), QStringLiteral("2"));
    EXPECT_EQ(dialog.edNrChangesDown->text(), QStringLiteral("0"));
    dialog.AddChangeMessage(QString(300, QLatin1Char('x')));
    EXPECT_EQ(dialog.mmChanges->toPlainText(), QString(250, QLatin1Char('x')) + QStringLiteral("..."));
}

TEST_F(CloudSyncDialogTest, SignedInTheDialogCountsSyncsByKeyboardAndAsksToViewTheCollectionOnce)
{
    auto root = Collection(4, 2, QStringLiteral("keys"));
    SetCurrentRoot(root.get());
    SignIn(true);
    Prefs->SetCloudSyncDBGuid(QString());
    Prefs->SetShowViewCollection(true);
    TfmComicCloudSync dialog(nullptr);
    ShowAndSettle(dialog);
    EXPECT_EQ(dialog.edNrChangesUp->text(), QStringLiteral("4"));
    ASSERT_TRUE(dialog.btSyncChanges->isEnabled());
    bool asked = false;
    AnswerCheckBoxMessage(asked);
    ASSERT_EQ(QApplication::activeWindow(), &dialog);
    // The state check leaves the keyboard on Sync Changes: Enter syncs.
    ASSERT_EQ(QApplication::focusWidget(), dialog.btSyncChanges);
    QTest::keyClick(dialog.btSyncChanges, Qt::Key_Return);
    for (int i = 0; i < 20 && dialog.btCancel->isVisible(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(asked);
    EXPECT_FALSE(Prefs->ShowViewCollection()) << "the ticked box switches the question off";
    EXPECT_EQ(cloud.Total(), 4);
    EXPECT_EQ(dialog.edNrChangesUp->text(), QStringLiteral("0"));
    EXPECT_FALSE(dialog.btSyncChanges->isEnabled());
    EXPECT_TRUE(dialog.mmChanges->toPlainText().contains(QStringLiteral("4 changes synchronized")));
    // The check box switches automatic syncing, reached by Tab.
    const bool before = Prefs->AutoSync();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, 2000));
    dialog.btClearCloud->setFocus();
    QTest::keyClick(dialog.btClearCloud, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), dialog.cbAutoSync);
    QTest::keyClick(dialog.cbAutoSync, Qt::Key_Space);
    EXPECT_EQ(Prefs->AutoSync(), !before);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(CloudSyncDialogTest, TheFirstSyncDialogOffersOnlyTheUploadForACollectionWithNewerFields)
{
    auto root = Collection(1, 3, QStringLiteral("revision"));
    root->SetTesselRevision(2);
    SetCurrentRoot(root.get());
    SignIn(true);
    TfmCloudSyncUserChoice dialog(nullptr);
    dialog.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog.btToTessel->isEnabled());
    EXPECT_FALSE(dialog.btFromTessel->isEnabled());
    EXPECT_TRUE(dialog.laRevisionMsg->isVisible());
    EXPECT_EQ(dialog.laRevisionMsg->text(), QStringLiteral("Upload new fields first"));
    root->SetTesselRevision(1);
    dialog.RefreshSignInState();
    EXPECT_TRUE(dialog.btFromTessel->isEnabled());
    QTest::mouseClick(dialog.btToTessel, Qt::LeftButton);
    EXPECT_EQ(dialog.mChoice, 0);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

#include "support/FakeTesselSync.h"
#include "ui/sync/fComicTesselSyncReport.h"

// An older collection meets a cloud that holds comics: the person picks the
// upload to the older service and leaves one comic out in the change report.
// Afterwards the collection starts from the cloud's beginning with every
// comic marked: the next cloud sync brings the cloud's own comic down and
// sends every comic of this collection up.
TEST_F(CloudSyncDialogTest, AfterTheOneTimeMoveTheNextSyncBringsTheCloudsComicsAndCompletesTheCloud)
{
    FakeTesselSync older(fake);
    auto root = Collection(3, 4, QStringLiteral("older"));
    root->SetUSN(-1);
    SetCurrentRoot(root.get());
    SignIn(true);
    Prefs->SetCloudSyncDBGuid(QString());
    cloud.PutItem(QStringLiteral("{elsewhere}"), QStringLiteral("<mainsection>\r\n<title>Elsewhere</title>\r\n</mainsection>"));
    const QString leftOut = root->ItemList()->getItem(2)->TesselHash();
    TfmComicTesselSyncReport::OnOpened() = [&leftOut](TfmComicTesselSyncReport& report) {
        for (int row = 0; row < report.RowCount(); ++row) {
            TfmTesselSyncReport::TChangeKind kind;
            TDataRefList* list = nullptr;
            int index = -1;
            if (report.RowEntry(row, kind, list, index) && list->getItem(index)->TesselHash() == leftOut)
                list->getItem(index)->SetMarked(false);
        }
        QTest::mouseClick(report.btOk, Qt::LeftButton);
    };
    bool chose = false;
    std::function<void()> pick = [&] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* choice = qobject_cast<TfmCloudSyncUserChoice*>(window);
                choice && choice->isVisible() && choice->btToTessel->isEnabled()) {
                chose = true;
                QTest::mouseClick(choice->btToTessel, Qt::LeftButton);
                return;
            }
        QTimer::singleShot(20, pick);
    };
    QTimer::singleShot(20, pick);
    QStringList errors;
    SetErrorDialogHandler([&errors](const QString& text) { errors << text; });
    TfmComicCloudSync dialog(nullptr);
    ShowAndSettle(dialog);
    for (int i = 0; i < 100 && dialog.isVisible(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    TfmComicTesselSyncReport::OnOpened() = nullptr;
    SetErrorDialogHandler(nullptr);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(chose);
    EXPECT_FALSE(dialog.isVisible()) << "the dialog closes after the move";
    EXPECT_EQ(older.Items().size(), 2u);
    EXPECT_EQ(root->USN(), 0);
    EXPECT_EQ(Prefs->CloudSyncDBGuid(), root->DBGuid());
    EXPECT_EQ(DirtyCount(*root), 3);
    // The next cloud sync brings the cloud's comic and sends all of ours.
    machineGuid[root.get()] = Prefs->CloudSyncDBGuid();
    ASSERT_TRUE(Sync(*root));
    EXPECT_NE(root->FindItemByHash(QStringLiteral("{elsewhere}")), nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(cloud.ValueOf(root->ItemList()->getItem(i)->TesselHash(), QStringLiteral("hash")).isEmpty());
    EXPECT_EQ(cloud.Total(), 4);
    EXPECT_EQ(DirtyCount(*root), 0);
    EXPECT_EQ(root->USN(), cloud.UpdateCount());
}
