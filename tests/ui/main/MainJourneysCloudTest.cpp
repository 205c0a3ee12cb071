// The cloud sync through the main window: the KVX Cloud menu opens the sync
// dialog, which counts the changes as it shows and syncs with a click; the
// background sync then brings another computer's comic in by itself.
#include "ui/main/MainJourney.h"

#include "comic/cComic.h"
#include "model/cRootItem.h"
#include "online/cAccountCredentials.h"
#include "services/ServiceAddresses.h"
#include "services/cVellorPrefs.h"
#include "support/FakeCloudSync.h"
#include "ui/main/fMain.h"
#include "ui/sync/fCloudSyncProcess.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {

template <class Pred>
bool WaitUntil(Pred done, int milliseconds = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds)
        RunEvents(20);
    return done();
}

int DirtyComics(TRootItem& root)
{
    int dirty = 0;
    for (int i = 0; i < root.ItemList()->Count(); ++i)
        dirty += root.ItemList()->getItem(i)->Dirty() ? 1 : 0;
    return dirty;
}

} // namespace

TEST(MainJourneysCloud, TheSyncDialogUploadsTheCollectionAndTheBackgroundSyncBringsAnotherComputersComic)
{
    FakeOnlineServices fake;
    FakeCloudSync cloud(fake);
    const QString base = fake.Start();
    fake.SetAccount(QStringLiteral("Ann"), QStringLiteral("secret"));
    TMainJourney journey(5, 11);
    ASSERT_TRUE(journey.IsOpen());
    ASSERT_TRUE(SetAllServiceBasesToLoopback(base));
    ProgramAccount().SetUser(QStringLiteral("Ann"));
    ProgramAccount().SetPass(QStringLiteral("secret"));
    Prefs->SetShowViewCollection(false);
    Prefs->SetAutoSync(false);

    // Synchronize: the dialog asks for the state as it shows, the counts
    // show the five comics to upload, a click on Sync Changes sends them and
    // Escape closes it.
    QStringList countsShown;
    int stage = 0;
    journey.Modals().answer = [&](QWidget* window) {
        auto* dialog = qobject_cast<TfmCloudSyncProcess*>(window);
        if (!dialog)
            return false;
        auto* poll = new QTimer(dialog);
        QObject::connect(poll, &QTimer::timeout, dialog, [&, dialog, poll] {
            if (stage == 0 && dialog->btSyncChanges->isEnabled()) {
                stage = 1;
                countsShown << dialog->edNrChangesUp->text() << dialog->edNrChangesDown->text();
                QTest::mouseClick(dialog->btSyncChanges, Qt::LeftButton);
                return;
            }
            if (stage == 1 && dialog->btSyncChanges->isVisible()) {
                stage = 2;
                poll->stop();
                QTest::keyClick(dialog, Qt::Key_Escape);
            }
        });
        poll->start(20);
        return true;
    };
    ASSERT_TRUE(journey.TriggerMenu({"KVX Cloud", "Synchronize"}));
    const bool finished = WaitUntil([&] { return stage == 2; });
    ASSERT_TRUE(finished);
    RunEvents(100);
    journey.Modals().answer = nullptr;
    EXPECT_EQ(countsShown, QStringList({QStringLiteral("5"), QStringLiteral("0")}));
    TRootItem& root = *journey.Window().Root();
    EXPECT_EQ(cloud.Total(), 5);
    EXPECT_EQ(root.USN(), cloud.UpdateCount());
    EXPECT_EQ(DirtyComics(root), 0);

    // Another computer adds a comic; the background sync, started by its
    // timer, brings it in.
    QString xml = cloud.Items().begin()->second.xml;
    xml.replace(QRegularExpression(QStringLiteral("<hash>[^<]*</hash>")), QStringLiteral("<hash>{other-computer-1}</hash>"));
    xml.replace(QRegularExpression(QStringLiteral("<qzcomicid>[^<]*</qzcomicid>")), QStringLiteral("<qzcomicid>0</qzcomicid>"));
    cloud.PutItem(QStringLiteral("{other-computer-1}"), xml);
    // The person is back in the main window.
    journey.Window().activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == &journey.Window(); }, 2000));
    Prefs->SetAutoSync(true);
    journey.Window().tiAutoSync->setInterval(10);
    journey.Window().tiAutoSync->start();
    const bool synced = WaitUntil([&] { return journey.ComicCount() == 6 && journey.Window().AutoSyncThread() == nullptr; });
    ASSERT_TRUE(synced);
    EXPECT_NE(root.FindItemByHash(QStringLiteral("{other-computer-1}")), nullptr);
    EXPECT_EQ(root.USN(), cloud.UpdateCount());
    Prefs->SetAutoSync(false);
    journey.Window().tiAutoSync->stop();

    // The file keeps what the sync brought and where it stands.
    const int usn = root.USN();
    journey.SaveAndReopen();
    EXPECT_EQ(journey.ComicCount(), 6);
    EXPECT_EQ(journey.Window().Root()->USN(), usn);
    ProgramAccount().SetUser(QString());
    ProgramAccount().SetPass(QString());
}
