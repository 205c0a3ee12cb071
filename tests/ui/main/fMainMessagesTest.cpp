// The main window's deferred work: posted messages that find the window as
// it is when they arrive, refreshes requested many times and made once, the
// cloud-sync status and its download question, the sync paused by other
// windows and by suspend, the details page's keys and the layout kept across
// minimise and restore.
#include "MainFormFixtures.h"

#include "services/UserMessages.h"
#include "ui/common/cSizePanel.h"

#include <QAction>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTabBar>
#include <QElapsedTimer>
#include <QTimer>

namespace ik::test {
namespace {

// Checks the main window's deferred work by counting calls: the window subclass replaces the sync,
// question, template and menu steps with counters and preset answers. A test posts messages or
// sets a flag on the window, lets the event loop run through Drain, and compares the counters with
// their earlier values. Nothing posted may show an effect before that run, which several tests
// rely on. The layout overrides count and still call the base class, so real panel sizes are saved
// and restored.
class TMessageForm : public TTestMainForm {
public:
    int barcodeSearches = 0;
    int directModes = 0;
    int localCounts = 0;
    // The number a full count of local changes reports; the window takes it over after a finished
    // sync.
    int localCountResult = 0;
    int downloadQuestions = 0;
    bool downloadAnswer = false;
    int cloudSyncs = 0;
    int syncStops = 0;
    // Set by a test to make the window believe that a sync is running, with no thread involved.
    bool syncRunning = false;
    int templateRefreshes = 0;
    int detailsMenus = 0;
    int layoutSaves = 0;
    int layoutLoads = 0;
    int folderRebuilds = 0;
    // Null until a test puts a widget here. The window asks for it through DetailsPageWidget to
    // tell which widget's keys belong to the details page.
    QLineEdit* page = nullptr;

    using TfmMainBase::SuspendResume;

    void SaveScreenLayout() override
    {
        ++layoutSaves;
        TTestMainForm::SaveScreenLayout();
    }
    void LoadScreenLayout() override
    {
        ++layoutLoads;
        TTestMainForm::LoadScreenLayout();
    }

protected:
    void SearchBarcodeOnline() override { ++barcodeSearches; }
    void BarcodeDirectMode(bool) override { ++directModes; }
    int DetermineLocalSyncStatus() override
    {
        ++localCounts;
        return localCountResult;
    }
    bool AskDownloadFromCloud(const QString& text) override
    {
        ++downloadQuestions;
        lastQuestion = text;
        return downloadAnswer;
    }
    void RunCloudSync() override { ++cloudSyncs; }
    void StopAutoSync() override { ++syncStops; }
    bool IsAutoSyncRunning() const override { return syncRunning; }
    QWidget* DetailsPageWidget() const override { return page; }
    void RefreshTemplate() override { ++templateRefreshes; }
    void ShowDetailsMenu(const QPoint&) override { ++detailsMenus; }
    void RefreshCollectionTree() override { ++folderRebuilds; }

public:
    QString lastQuestion;
};

// Several passes give work that was queued while handling one message its turn before the checks.
void Drain()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Requests before the next event make one refresh; none while the sync runs.
TEST_F(MainFormTest, RefreshRequestsAreMadeOnceAndWaitForARunningSync)
{
    TMessageForm form;
    ASSERT_TRUE(form.ShowAndInitialize());
    Drain();
    // Showing the window may already have refreshed it, so the checks compare with the counts from
    // here.
    const int before = form.RefreshCount();
    const int rebuildsBefore = form.folderRebuilds;
    for (int i = 0; i < 3; ++i) {
        // The request is a flag, so setting it three times with no event between leaves one
        // refresh to make, while the three messages stay separate.
        form.mNeedsRefresh = true;
        PostUserMessage(&form, WM_BARCODEDIRECTMODE);
    }
    Drain();
    EXPECT_EQ(form.RefreshCount(), before + 1);
    EXPECT_EQ(form.folderRebuilds, rebuildsBefore + 1);
    EXPECT_EQ(form.directModes, 3) << "every posted message is handled";

    form.syncRunning = true;
    form.mNeedsRefresh = true;
    PostUserMessage(&form, WM_BARCODEDIRECTMODE);
    Drain();
    EXPECT_EQ(form.RefreshCount(), before + 1) << "the refresh waits for the sync";
    form.syncRunning = false;
    // The flag is still set from the blocked round. This message only gives the window an event at
    // which to notice that the sync has ended.
    PostUserMessage(&form, WM_BARCODEDIRECTMODE);
    Drain();
    EXPECT_EQ(form.RefreshCount(), before + 2);
    EXPECT_FALSE(form.mNeedsRefresh);
}

// A message posted before the close began finds a closing window and does nothing.
TEST_F(MainFormTest, PostedMessagesCheckTheWindowAgainWhenTheyArrive)
{
    TMessageForm form;
    ASSERT_TRUE(form.ShowAndInitialize());
    PostUserMessage(&form, WM_SEARCHBARCODE);
    Drain();
    // This first search shows that the message works on an open window, so a count that stays at 1
    // later is due to the closing flag.
    EXPECT_EQ(form.barcodeSearches, 1);
    PostUserMessage(&form, WM_SEARCHBARCODE);
    PostUserMessage(&form, WM_UPDATECLOUDSYNCSTATUS, 0, 0);
    // Set after posting, so a check made only at posting time would let both messages through.
    form.mClosing = true;
    Drain();
    EXPECT_EQ(form.barcodeSearches, 1);
    EXPECT_EQ(form.mNrLocalChanges, 0);
    // The flag was set by hand with no close under way, so it is cleared before the window is
    // destroyed.
    form.mClosing = false;
}

TEST_F(MainFormTest, LocalChangesShowAtOnceWithoutCountingTheCollection)
{
    TMessageForm form;
    ASSERT_TRUE(form.ShowAndInitialize());
    ASSERT_NE(form.cmdExportTessel, nullptr);
    EXPECT_FALSE(form.cmdExportTessel->property("changesToSync").toBool());
    // With wParam 0 each message stands for one more local change, so three messages take the
    // number from 0 to 3 without a count of the collection.
    for (int i = 0; i < 3; ++i)
        PostUserMessage(&form, WM_UPDATECLOUDSYNCSTATUS, 0, 0);
    EXPECT_EQ(form.mNrLocalChanges, 0) << "posted, not sent";
    Drain();
    EXPECT_EQ(form.mNrLocalChanges, 3);
    EXPECT_EQ(form.localCounts, 0);
    EXPECT_TRUE(form.cmdExportTessel->property("changesToSync").toBool());

    // A finished sync counts again.
    form.localCountResult = 0;
    // With wParam 1 the window counts again and replaces its number, here 3, by the result 0,
    // which also clears the button's mark.
    PostUserMessage(&form, WM_UPDATECLOUDSYNCSTATUS, 1, 0);
    Drain();
    EXPECT_EQ(form.localCounts, 1);
    EXPECT_EQ(form.mNrLocalChanges, 0);
    EXPECT_FALSE(form.cmdExportTessel->property("changesToSync").toBool());
}

// Sync results into an empty collection with items in the cloud.
TEST_F(MainFormTest, TheDownloadQuestionComesOnceAndNeverAfterASilentSync)
{
    // wParam 1 is an ordinary finished sync and 2 a silent one; lParam is the number of items in
    // the cloud. In the silent case the later {1, 5} would ask on its own, but the {2, 5} before
    // it keeps the question away, so both counters stay at 0 although the answer is set to Yes.
    const struct {
        const char* name;
        std::vector<std::pair<int, int>> results; // wParam, lParam
        bool answer;
        int questions;
        int syncs;
    } cases[] = {
        {"two syncs, No", {{1, 5}, {1, 5}}, false, 1, 0},
        {"Yes starts the sync", {{1, 1}}, true, 1, 1},
        {"silent", {{2, 5}, {1, 5}}, true, 0, 0},
        {"nothing in the cloud", {{1, 0}}, true, 0, 0},
    };
    for (const auto& c : cases) {
        // New settings and a new window for each case, so a question already asked in one case
        // cannot silence the next.
        CreateGlobalPrefs();
        TMessageForm form;
        form.downloadAnswer = c.answer;
        for (const auto& [w, l] : c.results)
            PostUserMessage(&form, WM_UPDATECLOUDSYNCSTATUS, w, l);
        Drain();
        EXPECT_EQ(form.downloadQuestions, c.questions) << c.name;
        EXPECT_EQ(form.cloudSyncs, c.syncs) << c.name;
        if (c.questions > 0) {
            EXPECT_TRUE(form.lastQuestion.contains(QStringLiteral("1 ")) ||
                        form.lastQuestion.contains(QStringLiteral("5 ")))
                << c.name << ": " << form.lastQuestion.toStdString();
        }
    }
}

TEST_F(MainFormTest, SuspendAndOtherWindowsPauseTheSync)
{
    TMessageForm form;
    ASSERT_TRUE(form.ShowAndInitialize());
    form.SuspendResume(true);
    EXPECT_TRUE(form.SyncBlocked());
    EXPECT_EQ(form.syncStops, 1);
    form.SuspendResume(false);
    EXPECT_FALSE(form.SyncBlocked());

    // A message box is itself a QDialog, so the window has to tell the two apart; testing for a
    // dialog alone would pause the sync here. Neither box nor screen is shown, they are only
    // passed in as the active window.
    QMessageBox box;
    form.ActiveFormChange(&box);
    EXPECT_FALSE(form.SyncBlocked()) << "a message box leaves the sync running";
    QDialog screen;
    form.ActiveFormChange(&screen);
    EXPECT_TRUE(form.SyncBlocked()) << "an edit screen in front pauses it";
    form.ActiveFormChange(&form);
    EXPECT_FALSE(form.SyncBlocked());

    // Setting the flag blocks nothing by itself. The next handled event carries out the block and
    // clears the flag, so it acts once.
    form.mDoBlockSync = true;
    PostUserMessage(&form, WM_BARCODEDIRECTMODE);
    Drain();
    EXPECT_TRUE(form.SyncBlocked()) << "the flag blocks at the next event";
    EXPECT_FALSE(form.mDoBlockSync);
}

// Keys in the details page: the page keeps Enter, Escape, the arrows and
// Ctrl with C, 0, - and +; F5 reloads the template and reaches the window
// too; Alt and other keys are the window's.
TEST_F(MainFormTest, TheDetailsPageKeepsItsKeysAndTheWindowTheRest)
{
    TMessageForm form;
    ASSERT_TRUE(form.ShowAndInitialize());
    form.page = new QLineEdit(form.pnInfo);
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool page;
    } keys[] = {
        {Qt::Key_Return, Qt::NoModifier, true},      {Qt::Key_Escape, Qt::NoModifier, true},
        {Qt::Key_Down, Qt::NoModifier, true},        {Qt::Key_Left, Qt::AltModifier, false},
        {Qt::Key_C, Qt::ControlModifier, true},      {Qt::Key_0, Qt::ControlModifier, true},
        {Qt::Key_Minus, Qt::ControlModifier, true},  {Qt::Key_Plus, Qt::ControlModifier, true},
        {Qt::Key_S, Qt::ControlModifier, false},     {Qt::Key_F5, Qt::NoModifier, false},
    };
    for (const auto& k : keys) {
        // Qt sends this event ahead of a key press, and a widget that accepts it keeps the key
        // from becoming a shortcut. It starts out ignored, so an accepted event at the end means
        // that someone took the key.
        QKeyEvent override(QEvent::ShortcutOverride, k.key, k.modifiers);
        override.ignore();
        QCoreApplication::sendEvent(form.page, &override);
        // A line edit accepts some of these itself: only the page's own need checking.
        if (k.page) {
            EXPECT_TRUE(override.isAccepted()) << k.key;
        }
    }
    // F5 occurs once in the table, so one reload also shows that none of the other nine keys
    // triggers it.
    EXPECT_EQ(form.templateRefreshes, 1);
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_F5, Qt::NoModifier);
    override.ignore();
    QCoreApplication::sendEvent(form.page, &override);
    EXPECT_FALSE(override.isAccepted()) << "F5 also reaches the window's command";

    QMouseEvent right(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(form.page, &right);
    EXPECT_EQ(form.detailsMenus, 1);
}

TEST_F(MainFormTest, RestoringTheMinimisedWindowPutsTheLayoutBack)
{
    TMessageForm form;
    ASSERT_TRUE(form.ShowAndInitialize());
    const int width = form.pnTree->PanelSize();
    const int loads = form.layoutLoads;
    const int saves = form.layoutSaves;
    form.setWindowState(Qt::WindowMinimized);
    // The save must happen during the state change itself, as no events are run before this check.
    EXPECT_EQ(form.layoutSaves, saves + 1);
    // A layout change while minimised (another window resized the panels).
    form.pnTree->SetPanelSize(width + 40);
    form.setWindowState(Qt::WindowNoState);
    EXPECT_EQ(form.layoutLoads, loads + 1);
    // A save on the way back would store the panel at width + 40, and the load would then bring
    // back the wrong size.
    EXPECT_EQ(form.layoutSaves, saves + 1) << "no save from the minimised window";
    EXPECT_EQ(form.pnTree->PanelSize(), width);
}

TEST_F(MainFormTest, TheWindowsTimersRunTheirWork)
{
    TMessageForm form;
    ASSERT_TRUE(form.ShowAndInitialize());
    // This is the one timer expected to run from the start; the eight in the loop below wait for
    // something to start them.
    EXPECT_TRUE(form.tiWebBrowserFocus->isActive());
    for (QTimer* timer : {form.tiUpdateInfoPanel, form.tiScanner, form.tiIncrementalSearch, form.tiEditIncSearch,
                          form.tiExceptionMask, form.tiApplyFilterPanel, form.tiAutoSync, form.tiFolderFilter})
        EXPECT_FALSE(timer->isActive()) << timer->objectName().toStdString();
    const int before = form.folderRebuilds;
    // One millisecond replaces the real pause. The loop ends at the first rebuild or after two
    // seconds, so a timer that does nothing fails the check instead of hanging the test.
    form.tiFolderFilter->setInterval(1);
    form.tiFolderFilter->start();
    QElapsedTimer wait;
    wait.start();
    while (form.folderRebuilds == before && wait.elapsed() < 2000)
        QCoreApplication::processEvents();
    EXPECT_EQ(form.folderRebuilds, before + 1);
    EXPECT_FALSE(form.tiFolderFilter->isActive()) << "it stops itself";

    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    // The key goes to the tab bar and not to the window, so the window must notice keys sent to
    // its child widgets.
    QCoreApplication::sendEvent(form.tcMain, &key);
    EXPECT_TRUE(form.tiIncrementalSearch->isActive()) << "a key on the window starts the typing pause";
}

} // namespace
} // namespace ik::test
