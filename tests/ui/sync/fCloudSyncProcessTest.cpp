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
#include <functional>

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

namespace {

// The one-time move as the person makes it: the cloud sync dialog opens on an
// older collection, the first-sync dialog offers the move, the person picks
// the direction, and the change report gets its look (then OK). The texts of
// the error boxes that showed.
QStringList MoveThroughDialogs(bool upload, const std::function<void(TfmComicTesselSyncReport&)>& look)
{
    TfmComicTesselSyncReport::OnOpened() = [look](TfmComicTesselSyncReport& report) {
        if (look)
            look(report);
        QTest::mouseClick(report.btOk, Qt::LeftButton);
    };
    int tries = 0;
    std::function<void()> pick = [&pick, &tries, upload] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* choice = qobject_cast<TfmCloudSyncUserChoice*>(window); choice && choice->isVisible()) {
                QPushButton* button = upload ? choice->btToTessel : choice->btFromTessel;
                // A direction that never offers itself closes the choice.
                if (button->isEnabled() || ++tries > 100) {
                    QTest::mouseClick(button->isEnabled() ? button : choice->btClose, Qt::LeftButton);
                    return;
                }
            }
        QTimer::singleShot(20, pick);
    };
    QTimer::singleShot(20, pick);
    QStringList errors;
    SetErrorDialogHandler([&errors](const QString& text) { errors << text; });
    {
        TfmComicCloudSync dialog(nullptr);
        dialog.show();
        dialog.activateWindow();
        (void)QTest::qWaitForWindowActive(&dialog, 2000);
        for (int i = 0; i < 120 && (i < 20 || dialog.isVisible()); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (dialog.isVisible())
            errors << QStringLiteral("the dialog stayed open after the move");
    }
    TfmComicTesselSyncReport::OnOpened() = nullptr;
    SetErrorDialogHandler(nullptr);
    return errors;
}

int Count(TRootItem& root, bool dirty)
{
    int count = 0;
    for (int i = 0; i < root.ItemList()->Count(); ++i)
        count += root.ItemList()->getItem(i)->Dirty() == dirty ? 1 : 0;
    return count;
}

} // namespace

// An older collection meets a cloud that holds comics: the person picks the
// upload to the older service and leaves one comic out in the change report.
// Afterwards the collection starts from the cloud's beginning with every
// comic marked: the next cloud sync brings the cloud's own comic down and
// sends every comic of this collection up. A second computer's older
// collection then takes the download from the older service the same way.
TEST_F(CloudSyncDialogTest, AfterTheOneTimeMoveEitherWayTheNextSyncBringsTheCloudsComicsAndCompletesTheCloud)
{
    FakeTesselSync older(fake);
    auto root = Collection(3, 4, QStringLiteral("older"));
    root->SetUSN(-1);
    SetCurrentRoot(root.get());
    SignIn(true);
    Prefs->SetCloudSyncDBGuid(QString());
    cloud.PutItem(QStringLiteral("{elsewhere}"), QStringLiteral("<mainsection>\r\n<title>Elsewhere</title>\r\n</mainsection>"));
    const QString leftOut = root->ItemList()->getItem(2)->TesselHash();
    QStringList errors = MoveThroughDialogs(true, [&leftOut](TfmComicTesselSyncReport& report) {
        for (int row = 0; row < report.RowCount(); ++row) {
            TfmTesselSyncReport::TChangeKind kind;
            TDataRefList* list = nullptr;
            int index = -1;
            if (report.RowEntry(row, kind, list, index) && list->getItem(index)->TesselHash() == leftOut)
                list->getItem(index)->SetMarked(false);
        }
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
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

    // The other direction: a collection of its own takes the older
    // service's two comics, then the cloud completes both sides.
    auto second = Collection(2, 5, QStringLiteral("older2"));
    second->SetUSN(-1);
    second->SetTesselRevision(1);
    SetCurrentRoot(second.get());
    Prefs->SetCloudSyncDBGuid(QString());
    Prefs->SetShowDownloadSettingsBeforeUpdate(false);
    // The comics only here stay (the report offers their removal unticked).
    errors = MoveThroughDialogs(false, [](TfmComicTesselSyncReport& report) {
        for (int row = 0; row < report.RowCount(); ++row) {
            TfmTesselSyncReport::TChangeKind kind;
            TDataRefList* list = nullptr;
            int index = -1;
            if (report.RowEntry(row, kind, list, index) && kind == TfmTesselSyncReport::ckRemoval)
                list->getItem(index)->SetMarked(false);
        }
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(second->USN(), 0);
    EXPECT_EQ(Count(*second, false), 0) << "every comic marked";
    for (const auto& [hash, xml] : older.Items())
        EXPECT_NE(second->FindItemByHash(hash), nullptr) << "the older service's comic came down";
    machineGuid[second.get()] = Prefs->CloudSyncDBGuid();
    ASSERT_TRUE(Sync(*second));
    EXPECT_NE(second->FindItemByHash(QStringLiteral("{elsewhere}")), nullptr) << "the cloud's own comic came down";
    for (int i = 0; i < second->ItemList()->Count(); ++i)
        EXPECT_FALSE(cloud.ValueOf(second->ItemList()->getItem(i)->TesselHash(), QStringLiteral("hash")).isEmpty());
    EXPECT_EQ(DirtyCount(*second), 0);
    EXPECT_EQ(second->USN(), cloud.UpdateCount());
}
