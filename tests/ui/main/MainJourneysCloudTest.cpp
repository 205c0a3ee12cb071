// The cloud sync through the main window: the KVX Cloud menu opens the sync
// dialog, which counts the changes as it shows and syncs with a click; the
// background sync then brings another computer's comic in by itself.
#include "ui/main/MainJourney.h"

#include "comic/cComic.h"
#include "comic/cComicSection.h"
#include "model/cRootItem.h"
#include "online/cAccountCredentials.h"
#include "services/ServiceAddresses.h"
#include "services/cVellorPrefs.h"
#include "support/FakeCloudSync.h"
#include "ui/edit/fComic.h"
#include "ui/edit/fComicPages.h"
#include "ui/edit/fDataItemImages.h"
#include "ui/main/fMain.h"
#include "ui/sync/fCloudSyncProcess.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <functional>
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

// The program signed in to the fake's account, the fake as every service.
bool UseAccountOf(FakeOnlineServices& fake, const QString& base)
{
    fake.SetAccount(QStringLiteral("Ann"), QStringLiteral("secret"));
    if (!SetAllServiceBasesToLoopback(base))
        return false;
    ProgramAccount().SetUser(QStringLiteral("Ann"));
    ProgramAccount().SetPass(QStringLiteral("secret"));
    Prefs->SetShowViewCollection(false);
    Prefs->SetAutoSync(false);
    return true;
}

// The program's window with a generated collection, signed in to our fake
// cloud's account; signed out again at the end.
struct TCloudJourney {
    FakeOnlineServices fake;
    FakeCloudSync cloud{fake};
    QString base = fake.Start();
    TMainJourney journey;
    bool ready = false;
    TCloudJourney(int comics, std::uint32_t seed) : journey(comics, seed)
    {
        ready = journey.IsOpen() && UseAccountOf(fake, base);
    }
    ~TCloudJourney()
    {
        ProgramAccount().SetUser(QString());
        ProgramAccount().SetPass(QString());
    }
};

// KVX Cloud > Synchronize: the dialog asks for the state as it shows; once
// the counts show (counted looks at them) Sync Changes is clicked, and after
// the run (atEnd looks at the dialog) Escape closes it.
bool SyncThroughDialog(TMainJourney& journey, const std::function<void(TfmCloudSyncProcess&)>& counted = {},
                       const std::function<void(TfmCloudSyncProcess&)>& atEnd = {})
{
    int stage = 0;
    journey.Modals().answer = [&](QWidget* window) {
        auto* dialog = qobject_cast<TfmCloudSyncProcess*>(window);
        if (!dialog)
            return false;
        auto* poll = new QTimer(dialog);
        QObject::connect(poll, &QTimer::timeout, dialog, [&, dialog, poll] {
            if (stage == 0 && dialog->btSyncChanges->isEnabled()) {
                stage = 1;
                if (counted)
                    counted(*dialog);
                QTest::mouseClick(dialog->btSyncChanges, Qt::LeftButton);
                return;
            }
            if (stage == 1 && dialog->btSyncChanges->isVisible()) {
                stage = 2;
                poll->stop();
                if (atEnd)
                    atEnd(*dialog);
                QTest::keyClick(dialog, Qt::Key_Escape);
            }
        });
        poll->start(20);
        return true;
    };
    const bool finished = journey.TriggerMenu({"KVX Cloud", "Synchronize"}) && WaitUntil([&] { return stage == 2; });
    RunEvents(100);
    journey.Modals().answer = nullptr;
    return finished;
}

// The person back in the main window, whose background sync its timer
// starts; until done holds and the sync has ended.
bool RunBackgroundSync(TMainJourney& journey, const std::function<bool()>& done)
{
    journey.Window().activateWindow();
    if (!WaitUntil([&] { return QApplication::activeWindow() == &journey.Window(); }, 2000))
        return false;
    Prefs->SetAutoSync(true);
    journey.Window().tiAutoSync->setInterval(10);
    journey.Window().tiAutoSync->start();
    const bool finished = WaitUntil([&] { return done() && journey.Window().AutoSyncThread() == nullptr; });
    Prefs->SetAutoSync(false);
    journey.Window().tiAutoSync->stop();
    return finished;
}

} // namespace

TEST(MainJourneysCloud, TheSyncDialogUploadsTheCollectionAndTheBackgroundSyncBringsAnotherComputersComic)
{
    TCloudJourney setup(5, 11);
    ASSERT_TRUE(setup.ready);
    TMainJourney& journey = setup.journey;
    FakeCloudSync& cloud = setup.cloud;

    // Synchronize: the counts show the five comics to upload, a click on
    // Sync Changes sends them and Escape closes it.
    QStringList countsShown;
    ASSERT_TRUE(SyncThroughDialog(journey, [&countsShown](TfmCloudSyncProcess& dialog) {
        countsShown << dialog.edNrChangesUp->text() << dialog.edNrChangesDown->text();
    }));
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
    ASSERT_TRUE(RunBackgroundSync(journey, [&] { return journey.ComicCount() == 6; }));
    EXPECT_NE(root.FindItemByHash(QStringLiteral("{other-computer-1}")), nullptr);
    EXPECT_EQ(root.USN(), cloud.UpdateCount());

    // The file keeps what the sync brought and where it stands.
    const int usn = root.USN();
    journey.SaveAndReopen();
    EXPECT_EQ(journey.ComicCount(), 6);
    EXPECT_EQ(journey.Window().Root()->USN(), usn);
}

// A new front cover chosen on the edit screen goes to the cloud as the
// person presses OK; the comic's other change still waits for the next sync.
TEST(MainJourneysCloud, ANewFrontCoverFromTheEditScreenReachesTheCloudOnOk)
{
    TCloudJourney setup(4, 23);
    ASSERT_TRUE(setup.ready);
    TMainJourney& journey = setup.journey;
    FakeCloudSync& cloud = setup.cloud;
    QTemporaryDir folder;
    const QString picked = folder.filePath(QStringLiteral("my cover.jpg"));
    {
        QImage image(120, 180, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        ASSERT_TRUE(image.save(picked, "JPG"));
    }
    // The cloud holds the collection and the collection is in step with it.
    TRootItem& root = *journey.Window().Root();
    for (int i = 0; i < root.ItemList()->Count(); ++i) {
        TDataItem* item = root.ItemList()->getItem(i);
        cloud.PutItem(item->TesselHash(), QStringLiteral("<title>%1</title>").arg(i));
        item->SetDirty(false);
    }
    root.SetUSN(cloud.UpdateCount());

    QString hash;
    bool okPressed = false;
    bool filePicked = false;
    journey.Modals().answer = [&](QWidget* window) {
        if (auto* dialog = qobject_cast<QFileDialog*>(window)) {
            filePicked = true;
            QTimer::singleShot(0, dialog, [dialog, picked] {
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (!name) {
                    dialog->reject();
                    return;
                }
                name->setText(picked);
                QTest::keyClick(name, Qt::Key_Return);
            });
            return true;
        }
        auto* form = qobject_cast<TfmComic*>(window);
        if (!form)
            return false;
        // The screen is the test's also when it is active again after its file dialog.
        if (okPressed)
            return true;
        okPressed = true;
        hash = form->Item()->TesselHash();
        QTimer::singleShot(0, form, [form] {
            // Another change on the main page: the title, typed.
            QLineEdit* title = form->mMainPage->edTitle;
            QTabBar* tabs = form->pcMain->tabBar();
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(form->pcMain->indexOf(form->mMainPage)).center());
            title->setFocus();
            QTest::keyClick(title, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(title, QStringLiteral("Signed Cover Edition"));
            // The covers page, its front cover picked through the file dialog.
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(form->pcMain->indexOf(form->mCoversPage)).center());
            QTest::mouseClick(form->mCoversPage->btBrowseCoverFile, Qt::LeftButton);
            QTest::mouseClick(form->btOK, Qt::LeftButton);
        });
        return true;
    };
    journey.ClickRow(1);
    journey.Press(QKeySequence(Qt::CTRL | Qt::Key_Return));
    const bool closed = WaitUntil([&] { return okPressed && QApplication::activeModalWidget() == nullptr; });
    RunEvents(100);
    journey.Modals().answer = nullptr;
    ASSERT_TRUE(closed);
    ASSERT_FALSE(hash.isEmpty());
    EXPECT_TRUE(filePicked) << "the file dialog showed";

    TDataItem* comic = root.FindItemByHash(hash);
    ASSERT_NE(comic, nullptr);
    EXPECT_TRUE(comic->ShouldUploadUserFrontCover()) << comic->FrontImageFile().toStdString();
    QFile file(comic->FrontImageFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << comic->FrontImageFile().toStdString();
    const QByteArray bytes = file.readAll();
    const FakeCloudSync::TItem stored = cloud.Items()[hash];
    QStringList shown;
    for (const auto& seen : journey.Modals().seen)
        shown << seen.kind + QStringLiteral(": ") + seen.text;
    EXPECT_EQ(QByteArray::fromStdString(stored.front), bytes)
        << "the cover as the service stored it; windows: " << shown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(QImage::fromData(QByteArray::fromStdString(stored.front)).size(), QSize(120, 180));
    EXPECT_FALSE(journey.Modals().TextsContaining(EditImageTexts::CoverUploadSuccess()).isEmpty());
    // The service numbered the cover: the collection is still in step, and
    // the comic's new title still goes up with the next sync.
    EXPECT_EQ(root.USN(), cloud.UpdateCount());
    EXPECT_EQ(static_cast<TComic*>(comic)->MainComicSection()->Title(), QStringLiteral("Signed Cover Edition"));
    EXPECT_TRUE(comic->Dirty());
}

// Another computer removes the comic the main list shows in its first row,
// and later the one now shown there: the background sync and then the sync
// dialog take each out of the list before it is freed, the list is drawn
// again without it, and the removal is not sent back as one of this
// computer's.
TEST(MainJourneysCloud, ACloudRemovalOfTheShownComicLeavesTheListWithoutIt)
{
    TCloudJourney setup(5, 29);
    ASSERT_TRUE(setup.ready);
    TMainJourney& journey = setup.journey;
    FakeCloudSync& cloud = setup.cloud;
    TRootItem& root = *journey.Window().Root();
    for (int i = 0; i < root.ItemList()->Count(); ++i) {
        TDataItem* item = root.ItemList()->getItem(i);
        cloud.PutItem(item->TesselHash(), QStringLiteral("<title>%1</title>").arg(i));
        item->SetDirty(false);
    }
    root.SetUSN(cloud.UpdateCount());
    Prefs->SetCloudSyncDBGuid(root.DBGuid());

    // The sync dialog (which also signs in for the background sync); the
    // main window below is drawn while the dialog is open.
    journey.ClickRow(0);
    TDataItem* shown = journey.Window().GetCurrentItem();
    ASSERT_NE(shown, nullptr);
    const QString first = shown->TesselHash();
    cloud.DeleteItem(first);
    ASSERT_TRUE(SyncThroughDialog(journey, {}, [&journey](TfmCloudSyncProcess&) { journey.Window().grab(); }));
    journey.Window().grab();
    EXPECT_EQ(root.FindItemByHash(first), nullptr);
    EXPECT_EQ(journey.ComicCount(), 4);
    EXPECT_EQ(journey.ListRowCount(), 4);
    EXPECT_TRUE(root.SyncDeleteList().isEmpty()) << "the cloud removed it itself";

    // The background sync, with the list showing the new first row.
    journey.ClickRow(0);
    shown = journey.Window().GetCurrentItem();
    ASSERT_NE(shown, nullptr);
    const QString second = shown->TesselHash();
    cloud.DeleteItem(second);
    ASSERT_TRUE(RunBackgroundSync(journey, [&] { return journey.ComicCount() == 3; }));
    // Drawn again, with every row a comic of the collection.
    journey.Window().grab();
    RunEvents(50);
    EXPECT_EQ(root.FindItemByHash(second), nullptr);
    EXPECT_EQ(journey.ListRowCount(), 3);
    EXPECT_TRUE(root.SyncDeleteList().isEmpty());
    EXPECT_EQ(root.USN(), cloud.UpdateCount());
}

#include "ComicGenerator.h"
#include "comic/cComicRoot.h"
#include "support/ComicFieldComparison.h"
#include "sync/cComicCloudSync.h"

// Two computers on one account: this one, the program's window with a fully
// filled collection, and another that starts empty. The window's sync dialog
// uploads; the other computer downloads every field; each side then edits,
// the window's background sync exchanges, and both end with every field alike.
TEST(MainJourneysCloud, TwoComputersKeepEveryFieldInStepThroughTheDialogAndTheBackgroundSync)
{
    TCloudJourney setup(8, 31);
    ASSERT_TRUE(setup.ready);
    TMainJourney& journey = setup.journey;
    FakeCloudSync& cloud = setup.cloud;
    TRootItem& here = *journey.Window().Root();
    for (int i = 0; i < here.ItemList()->Count(); ++i)
        static_cast<TComic*>(here.ItemList()->getItem(i))->SetQZComicID(0); // nothing asks the online database

    ASSERT_TRUE(SyncThroughDialog(journey));
    ASSERT_EQ(cloud.Total(), here.ItemList()->Count());
    const QString hereGuid = Prefs->CloudSyncDBGuid();

    // The other computer: its own collection, its own setting of the
    // collection it last synced.
    QTemporaryDir folder;
    std::unique_ptr<TComicRoot> there = NewComicRoot();
    there->SetFileName(folder.filePath(QStringLiteral("there.ikv")));
    QString thereGuid;
    const auto syncThere = [&] {
        SetCurrentRoot(there.get());
        Prefs->SetCloudSyncDBGuid(thereGuid);
        TComicCloudSyncProcess process(true);
        process.SetRoot(there.get());
        process.InitHttp();
        process.Init();
        bool choice = false;
        const bool ok = process.Synchronize(choice, false) == stOK && !choice && process.SyncChanges(-1, -1);
        thereGuid = Prefs->CloudSyncDBGuid();
        Prefs->SetCloudSyncDBGuid(hereGuid);
        SetCurrentRoot(&here);
        return ok;
    };
    ASSERT_TRUE(syncThere());
    QStringList differences = DifferingComicFields(here, *there, CloudUncarriedFields());
    EXPECT_TRUE(differences.isEmpty()) << differences.join(QLatin1Char('\n')).toStdString();

    // Edits on both sides between the runs.
    auto* theirs = static_cast<TComic*>(there->ItemList()->getItem(2));
    theirs->MainComicSection()->SetNotes(QStringLiteral("edited on the other computer"));
    theirs->SetDirty(true);
    ASSERT_TRUE(syncThere());
    auto* mine = static_cast<TComic*>(here.ItemList()->getItem(5));
    mine->MainComicSection()->SetNotes(QStringLiteral("edited here"));
    mine->Modify();

    // The window's background sync exchanges both.
    const int before = static_cast<int>(cloud.Actions().size());
    ASSERT_TRUE(RunBackgroundSync(journey, [&] { return cloud.Actions().mid(before).contains(QStringLiteral("update")); }));
    ASSERT_TRUE(syncThere());
    EXPECT_EQ(static_cast<TComic*>(here.FindItemByHash(theirs->TesselHash()))->MainComicSection()->Notes(),
              QStringLiteral("edited on the other computer"));
    EXPECT_EQ(static_cast<TComic*>(there->FindItemByHash(mine->TesselHash()))->MainComicSection()->Notes(),
              QStringLiteral("edited here"));
    differences = DifferingComicFields(here, *there, CloudUncarriedFields());
    EXPECT_TRUE(differences.isEmpty()) << differences.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(here.USN(), cloud.UpdateCount());
    EXPECT_EQ(there->USN(), cloud.UpdateCount());
}
