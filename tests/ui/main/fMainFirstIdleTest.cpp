// The window's side of the background sync: one thread at most, a block
// aborts a running sync and stops the timer, the thread's end sets the
// timer from the server's interval; the first idle's update-check days and
// the covers a sync downloads.
#include "MainFormFixtures.h"
#include "support/FakeAutoSyncThread.h"
#include "support/ImageBytes.h"

#include "model/cRootItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using ik::test::MainFormTest;
using ik::test::TFakeAutoSyncThread;

class TSyncForm : public ik::test::TTestMainForm {
public:
    using TfmMainBase::StartAutosync;
    void StartAutosync() override { TfmMainBase::StartAutosync(); }
    void FreeAutoSync() override { TfmMainBase::FreeAutoSync(); }
    bool signedIn = true;
    std::vector<TFakeAutoSyncThread*> made;
    int startedCallbacks = 0;

protected:
    std::unique_ptr<TAutoSyncThread> CreateAutoSyncThread(bool syncChanges, bool fast, bool silent) override
    {
        auto thread = std::make_unique<TFakeAutoSyncThread>(
            this, syncChanges, fast, silent,
            [this] {
                ++startedCallbacks;
                AutoSyncStarted();
            },
            [this](bool changed, int time) { AutoSyncFinished(changed, time); });
        made.push_back(thread.get());
        return thread;
    }
    bool SyncAccountSignedIn() const override { return signedIn; }
    bool IsActiveMainForm() const override { return true; }
};

template <class Pred>
bool WaitFor(Pred done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

TEST_F(MainFormTest, TheSyncRunsOneThreadAtATimeAndABlockAbortsIt)
{
    Prefs->SetAutoSync(true);
    TSyncForm form;
    form.StartAutosync(false, true);
    ASSERT_EQ(form.made.size(), 1u);
    EXPECT_TRUE(form.made[0]->SyncChanges());
    EXPECT_FALSE(form.tiAutoSync->isActive()) << "no timer while a sync runs";
    ASSERT_TRUE(WaitFor([&] { return form.startedCallbacks == 1; }));
    form.StartAutosync(true, true);
    EXPECT_EQ(form.made.size(), 1u) << "a running sync is never joined by a second";

    // Another window in front: the sync is aborted, freed, and the timer stops.
    form.BlockSync(true, false);
    EXPECT_EQ(form.AutoSyncThread(), nullptr);
    EXPECT_TRUE(form.SyncBlocked());
    EXPECT_FALSE(form.tiAutoSync->isActive());
    form.StartAutosync(true, true);
    EXPECT_EQ(form.made.size(), 1u) << "no start while blocked";

    // Back in front with a restart: a fresh sync; its end with interval 0
    // keeps the timer's interval and turns the timer on.
    form.BlockSync(false, true);
    ASSERT_EQ(form.made.size(), 2u);
    EXPECT_TRUE(form.made[1]->Fast());
    const int interval = form.tiAutoSync->interval();
    form.made[1]->Release(true, 0);
    ASSERT_TRUE(WaitFor([&] { return form.AutoSyncThread() == nullptr; }));
    EXPECT_EQ(form.tiAutoSync->interval(), interval);
    EXPECT_TRUE(form.tiAutoSync->isActive()) << form.made.size() << " " << form.SyncBlocked() << Prefs->AutoSync();

    // A server's interval is taken in seconds, a huge one held to a day.
    form.StartAutosync(true, true);
    ASSERT_EQ(form.made.size(), 3u);
    form.made[2]->Release(false, 300);
    ASSERT_TRUE(WaitFor([&] { return form.AutoSyncThread() == nullptr; }));
    EXPECT_EQ(form.tiAutoSync->interval(), 300 * 1000);
    form.StartAutosync(true, true);
    form.made[3]->Release(false, 5'000'000);
    ASSERT_TRUE(WaitFor([&] { return form.AutoSyncThread() == nullptr; }));
    EXPECT_EQ(form.tiAutoSync->interval(), TfmMainBase::kMaxAutoSyncSeconds * 1000);
    Prefs->SetAutoSync(false);
}

TEST_F(MainFormTest, WithoutAutoSyncOrAccountTheTimerStaysOff)
{
    Prefs->SetAutoSync(false);
    TSyncForm form;
    form.StartAutosync(false, true);
    ASSERT_EQ(form.made.size(), 1u) << "an explicit start still checks the cloud";
    EXPECT_FALSE(form.made[0]->SyncChanges());
    form.made[0]->Release(false, 0);
    ASSERT_TRUE(WaitFor([&] { return form.AutoSyncThread() == nullptr; }));
    EXPECT_FALSE(form.tiAutoSync->isActive());

    form.signedIn = false;
    Prefs->SetAutoSync(true);
    form.StartAutosync(false, true);
    EXPECT_EQ(form.made.size(), 1u) << "nobody signed in: no thread";
    EXPECT_TRUE(form.tiAutoSync->isActive()) << "the timer still follows the setting";
    Prefs->SetAutoSync(false);
}

// The check is due when today's date minus the last check's moment reaches
// the number of days: noon of day D with 7 days checks first on D + 8.
TEST(FirstIdle, TheUpdateCheckIsDueByWholeDaysSinceTheLastCheck)
{
    const TDateTime noonD = 45000.5;
    const struct {
        TDateTime now;
        int days;
        bool due;
    } cases[] = {
        {45007.9, 7, false}, {45008.1, 7, true}, {45000.6, 0, false}, {45001.0, 0, true},
        {50000.0, -1, false}, {45001.2, 1, false}, {45002.1, 1, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TfmMainBase::UpdateCheckDue(c.now, noonD, c.days), c.due) << c.now << " " << c.days;
}

TEST_F(MainFormTest, ADownloadedCoverIsLinkedOnlyOnceItsBytesAreWritten)
{
    QTemporaryDir dir;
    Prefs->SetImageBaseFolder(dir.path() + QLatin1Char('/'));
    TSyncForm form;
    TDataItem* item = form.BookRoot().ItemList()->AddNew();
    item->SetFrontImageFile(QStringLiteral("/old/front.jpg"));
    item->SetShouldUploadUserFrontCover(true);
    item->SetShouldUploadUserBackCover(true);

    EXPECT_FALSE(form.FrontCoverDownloaded(QByteArray("x"), item->Id() + 1000)) << "no such item";
    // Nothing came: only the upload flag goes, and the cover is still owed.
    EXPECT_FALSE(form.FrontCoverDownloaded(QByteArray(), item->Id()));
    EXPECT_FALSE(item->ShouldUploadUserFrontCover());
    EXPECT_TRUE(item->ShouldUploadUserBackCover());
    EXPECT_EQ(item->FrontImageFile(), QStringLiteral("/old/front.jpg"));

    EXPECT_TRUE(form.BackCoverDownloaded(QByteArray("back bytes"), item->Id()));
    ASSERT_TRUE(QFile::exists(item->GetBackImageFile()));
    QFile back(item->GetBackImageFile());
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), QByteArray("back bytes"));

    // A reply declaring 30,000 x 30,000 pixels is not stored; the old cover stays.
    EXPECT_FALSE(form.FrontCoverDownloaded(ik::test::DeclaredSizePng(30000, 30000), item->Id()));
    EXPECT_EQ(item->FrontImageFile(), QStringLiteral("/old/front.jpg"));
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*f.jpg")}, QDir::Files).isEmpty());

    // A folder that cannot take the file: the old cover stays.
    Prefs->SetImageBaseFolder(QStringLiteral("/proc/no-such-folder/"));
    EXPECT_FALSE(form.FrontCoverDownloaded(QByteArray("front"), item->Id()));
    EXPECT_EQ(item->FrontImageFile(), QStringLiteral("/old/front.jpg"));
}

} // namespace

namespace {

TEST_F(MainFormTest, AWindowThatGoesWhileASyncRunsAbortsAndWaitsForIt)
{
    TFakeAutoSyncThread* thread = nullptr;
    {
        TSyncForm form;
        form.StartAutosync(false, true);
        ASSERT_EQ(form.made.size(), 1u);
        thread = form.made[0];
        ASSERT_TRUE(WaitFor([&] { return thread->started.load(); }));
        EXPECT_TRUE(thread->isRunning());
    }
    // The window freed the thread on its way out (a leak or a hang would show here).
    SUCCEED();
}

} // namespace
