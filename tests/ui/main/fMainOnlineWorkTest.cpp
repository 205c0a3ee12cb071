// The program's window and its online work: a close while that work runs
// cancels it and waits, and no window is freed under it; the account and
// proxy dialogs open from the Tools menu.
#include "comic/cComicRoot.h"
#include "filters/cFieldListManager.h"
#include "filters/cFilterManager.h"
#include "platform/registry/Registry.h"
#include "services/ServiceAddresses.h"
#include "services/cComicPrefs.h"
#include "support/EventWait.h"
#include "support/FakeComicSearches.h"
#include "ui/add/fAddFromAlmanexComic.h"
#include "ui/main/fMain.h"
#include "support/ModalDialogs.h"
#include "ui/online/fAccountSignIn.h"
#include "ui/online/fProxySettings.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QAction>
#include <QTabBar>
#include <functional>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <gtest/gtest.h>

namespace ik::test {
namespace {

// Runs a real main window against a fake online server on the loopback address. SetUp starts the
// server, sets the preferences, registers the two managers and waits for the window's first
// layout; TearDown removes the window before it clears what the window uses. The close test chains
// timed steps that run while the add screen has control, so the close arrives in the middle of an
// add. The menu test queues an answer for each dialog before it opens it.
class MainWindowCloseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failure here ends SetUp before a window exists. TearDown still runs then, and its
        // delete of a null pointer does nothing.
        ASSERT_TRUE(SetAllServiceBasesToLoopback(fake.Start()));
        InstallComicSearchRoutes(fake);
        CreateGlobalPrefs();
        Prefs->SetCurrentDatabaseFilename(QString());
        Prefs->SetShowPrefill(false);
        Prefs->SetPrefillWhenNotShown(false);
        Prefs->SetEditAfterAdd(false);
        Prefs->SetAutoCloseQueryScreen(false);
        // The add screen opens on the issue tab.
        Prefs->Ini().WriteInteger(QStringLiteral("fmAddFromAlmanexComic"), QStringLiteral("Active Tab"), 1);
        // Both managers are members of the fixture and the globals only point at them, so TearDown
        // must clear the globals before the members are destroyed.
        SetFilterManager(&filters);
        SetFieldListManager(&fieldLists);
        window = new TfmMain();
        // As the program makes it: the close frees the window.
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->SetUnattendedClose(true);
        window->show();
        // The wait keeps events running, because the layout is not yet done when show() returns.
        WaitFor([this] { return window->LayoutInitializeCount() > 0; });
    }
    void TearDown() override
    {
        // The hook's lambda refers to locals of the test body, which are gone by now, so it must
        // not live on into another test.
        TfmAddFromAlmanexComic::OnOpened() = nullptr;
        // The pointer is null if the close has already freed the window, so there is no double
        // delete.
        delete window.data();
        SetFieldListManager(nullptr);
        SetFilterManager(nullptr);
        CreateGlobalPrefs();
        Prefs->Ini().EraseSection(QStringLiteral("fmMain"));
        FreeGlobalPrefs();
        fake.Stop();
        ResetServiceBases();
    }

    FakeOnlineServices fake;
    TFilterManager filters;
    TFieldListManager fieldLists;
    // A QPointer, because the window deletes itself on close; it turns null at that moment, which
    // the close test waits for.
    QPointer<TfmMain> window;
};

TEST_F(MainWindowCloseTest, ClosingWhileAnAddDownloadsACoverCancelsItAndClosesAfterwards)
{
    // The cover is slowed so that the add is still under way when the close arrives.
    fake.Fault("/covers/5004.jpg", QString(), {TFault::Slow, 0, QString(), 4000});
    bool aliveDuringAdd = false;
    bool searched = false;
    QPointer<TfmAddFromAlmanexComic> opened;
    // Each step waits, without blocking the screen, until the screen is ready.
    std::function<void(std::function<bool()>, std::function<void()>)> when =
        [&when](std::function<bool()> ready, std::function<void()> step) {
            // An unmet condition arms a new 20 ms timer with copies of ready and step. The
            // function itself is captured by reference, so the chain must be over before the test
            // body returns.
            QTimer::singleShot(20, [&when, ready, step] {
                if (ready())
                    step();
                else
                    when(ready, step);
            });
        };
    // The pointer is tested first, because the screen may have been freed between two polls.
    const auto idle = [&opened] {
        return opened && opened->isVisible() && opened->Status() == acIdle && !opened->SearchThread();
    };
    TfmAddFromAlmanexComic::OnOpened() = [&](TfmAddFromAlmanexComic& screen) {
        opened = &screen;
        when(idle, [&] {
            opened->tcSearches->setCurrentIndex(1);
            opened->cbIssue->setText(QStringLiteral("Star Pilot 10"));
            opened->btSearchClick();
            when([&] { return idle() && opened->RowCount() > 0; }, [&] {
                searched = true;
                // The add is under way when the person closes the program.
                when([&] { return opened && opened->Status() == acAdding; }, [&] {
                    window->close();
                    // Read straight after close() returns: with the add still running, the window
                    // must be present and visible.
                    aliveDuringAdd = !window.isNull() && window->isVisible();
                });
                // The closing step is armed before this click, because the adding state exists
                // only while the add runs.
                opened->SelectResult(0);
                opened->btAddPreview->click();
            });
        });
    };
    // The menu command that opens the add screen.
    auto* command = window->findChild<QAction*>(QStringLiteral("acAddByQuery"));
    ASSERT_NE(command, nullptr);
    // Control comes back only after the add screen's loop has ended, so the flags below have their
    // final values.
    command->trigger();
    EXPECT_TRUE(searched);
    EXPECT_TRUE(aliveDuringAdd);
    // The screen's loop has returned and freed it; the window follows.
    EXPECT_TRUE(opened.isNull());
    EXPECT_TRUE(WaitFor([this] {
        // A deferred delete is not delivered by simply processing events at the same loop level,
        // so it is sent by hand on each poll.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window.isNull();
    }));
}

TEST_F(MainWindowCloseTest, TheToolsMenuOpensTheAccountAndProxyDialogs)
{
    auto* tools = window->findChild<QMenu*>(QStringLiteral("subTools"));
    ASSERT_NE(tools, nullptr);
    // Looks only at the menu's own actions, so an action that exists elsewhere in the window but
    // is not in this menu gives null.
    const auto entry = [tools](const QString& name) -> QAction* {
        for (QAction* action : tools->actions())
            if (action->objectName() == name)
                return action;
        return nullptr;
    };
    QAction* account = entry(QStringLiteral("cmdOnlineAccount"));
    QAction* proxy = entry(QStringLiteral("cmdProxySettings"));
    ASSERT_NE(account, nullptr);
    ASSERT_NE(proxy, nullptr);
    EXPECT_TRUE(account->isEnabled());
    EXPECT_TRUE(proxy->isEnabled());
    bool accountShown = false;
    // Queued before the trigger, because the modal dialog holds control until the callback rejects
    // it.
    WhenModal<TfmAccountSignIn>([&accountShown](TfmAccountSignIn* form) {
        accountShown = true;
        form->reject();
    });
    account->trigger();
    EXPECT_TRUE(accountShown);
    bool proxyShown = false;
    WhenModal<TfmProxySettings>([&proxyShown](TfmProxySettings* form) {
        proxyShown = true;
        form->reject();
    });
    proxy->trigger();
    EXPECT_TRUE(proxyShown);
}

} // namespace
} // namespace ik::test
