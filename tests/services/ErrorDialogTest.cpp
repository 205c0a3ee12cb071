/*
 * Checks that ShowErrorDialog calls its handler on the graphical thread only: at once when called
 * there, and through the event loop when called from a worker. The fixture's handler records each
 * message with its thread.
 */
#include "services/ErrorDialog.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

struct TShown {
    QString message;
    QThread* thread = nullptr;
};

class ErrorDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetErrorDialogHandler([this](const QString& message) { mShown.push_back({message, QThread::currentThread()}); });
    }
    // The handler holds a pointer to this fixture, so it must be gone before the fixture is.
    void TearDown() override { SetErrorDialogHandler(nullptr); }

    std::vector<TShown> mShown;
};

TEST_F(ErrorDialogTest, MessagesFromWorkersAreShownOnTheGraphicalThread)
{
    ShowErrorDialog(QStringLiteral("on the graphical thread"));
    ASSERT_EQ(mShown.size(), 1u) << "shown at once";
    EXPECT_EQ(mShown[0].thread, QCoreApplication::instance()->thread());

    std::thread worker([] { ShowErrorDialog(QStringLiteral("from a worker")); });
    worker.join();
    EXPECT_EQ(mShown.size(), 1u) << "never shown on the worker itself";
    // The worker's message waits in the event queue; only this call delivers it.
    QCoreApplication::processEvents();
    ASSERT_EQ(mShown.size(), 2u);
    EXPECT_EQ(mShown[1].message, QStringLiteral("from a worker"));
    EXPECT_EQ(mShown[1].thread, QCoreApplication::instance()->thread());
}

TEST_F(ErrorDialogTest, MessageAfterTheWindowsAreGoneIsOnlyLogged)
{
    std::thread worker([] { ShowErrorDialog(QStringLiteral("late")); });
    worker.join();
    // The order matters: the message is already queued when the handler goes, so its delivery
    // finds none.
    SetErrorDialogHandler(nullptr); // the program is closing
    QCoreApplication::processEvents();
    EXPECT_TRUE(mShown.empty());
}

} // namespace
