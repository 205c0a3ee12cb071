/*
 * Drives a TProcess and checks its effect on two widgets: the owner, which is disabled while the
 * process runs, and the progress window, which shows caption, message and progress. The fixture
 * installs the window factory before a test constructs its TProcess, and WindowOf then finds the
 * matching window among the top-level widgets. InitProcess shows the window and disables the
 * owner; ExitProcess, an unwinding TProcessRun or the destruction of the process gives the owner
 * back.
 */
#include "services/fProcess.h"
#include "ui/common/fProcess.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {
class ProcessForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallProcessWindow();
        owner.resize(600, 400);
        owner.show();
    }
    void TearDown() override
    {
        // The factory is program-wide state, so it is cleared here rather than left set for tests
        // outside this fixture.
        SetProcessWindowFactory(nullptr);
        // A freed process releases its window through the event loop: let it
        // go, so that the next test's process (at the same address) is not
        // matched with this one's window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static TfmProcess* WindowOf(const TProcess& process)
    {
        // The window is matched by the address of its process, and null means that no window
        // belongs to it.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* form = qobject_cast<TfmProcess*>(widget); form && form->Process() == &process)
                return form;
        return nullptr;
    }

    QWidget owner;
};
} // namespace

TEST_F(ProcessForm, RunShowsTheWindowAndDisablesTheOwner)
{
    TProcess process(&owner);
    TfmProcess* window = WindowOf(process);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Process"));
    EXPECT_EQ(window->laMessage->text(), QStringLiteral("Working..."));
    EXPECT_TRUE(window->laMessageSub->isHidden());
    EXPECT_TRUE(window->pbProcessSub->isHidden());

    process.SetCaption("Creating thumbnails");
    process.SetMaxValue(10);
    process.InitProcess();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(owner.isEnabled());
    process.SetMessage("Item 3");
    // With a maximum of 10, position 12 is expected to read 20: a step past the end wraps (12 mod
    // 10 = 2, or 20 percent) instead of stopping at 100.
    process.UpdateProgressBar(12);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Creating thumbnails"));
    EXPECT_EQ(window->laMessage->text(), QStringLiteral("Item 3"));
    EXPECT_EQ(window->pbProcess->value(), 20);
    process.ExitProcess();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(owner.isEnabled());
}

TEST_F(ProcessForm, CancelButtonAndEscape)
{
    TProcess process(&owner);
    TfmProcess* window = WindowOf(process);
    ASSERT_NE(window, nullptr);
    process.InitProcess();

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(window, &escape);
    EXPECT_FALSE(process.Cancelled());
    EXPECT_TRUE(window->isVisible()) << "Escape must not close the window by itself";

    process.SetCancelOnEscape(true);
    QApplication::sendEvent(window, &escape);
    EXPECT_TRUE(process.Cancelled());
    EXPECT_TRUE(process.Cancelling());
    process.HideCancelButton();
    EXPECT_TRUE(window->btCancel->isHidden());
    process.ExitProcess();
}

TEST_F(ProcessForm, CancelButtonCancels)
{
    TProcess process(&owner);
    process.InitProcess();
    WindowOf(process)->btCancel->click();
    EXPECT_TRUE(process.Cancelled());
    process.ExitProcess();
}

TEST_F(ProcessForm, RaisingOperationGivesTheOwnerBack)
{
    TProcess process(&owner);
    TfmProcess* window = WindowOf(process);
    // Unwinding destroys the TProcessRun before the handler is entered, so the owner must be
    // enabled again without a call to ExitProcess.
    try {
        TProcessRun run(process);
        ASSERT_FALSE(owner.isEnabled());
        throw std::runtime_error("disk full");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(owner.isEnabled());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(ProcessForm, FreedProcessReleasesItsWindowThroughTheEventLoop)
{
    // QPointer turns null when its object is destroyed, which tells a window still waiting for
    // deletion from one that is gone.
    QPointer<TfmProcess> window;
    {
        TProcess process(&owner);
        window = WindowOf(process);
        process.InitProcess();
    }
    // Freed while running: the owner is enabled again, the window goes later.
    EXPECT_TRUE(owner.isEnabled());
    ASSERT_FALSE(window.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}
