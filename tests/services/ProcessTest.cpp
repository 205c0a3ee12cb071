/*
 * Checks progress reporting for long operations: the percentage arithmetic of both bars, the stop
 * flags, the message list and what a run does to the window and its owner. The tests drive a
 * TProcess and then read the outcome from the windowless form behind it, which counts bar changes
 * and message processing. A run lies between InitProcess and ExitProcess, and TProcessRun keeps
 * that pair complete when the operation throws. With the form switched off, the same calls reach
 * callbacks instead.
 */
#include "services/fProcess.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <stdexcept>

namespace {
// Gives access to the counters and state of the form. The cast is unchecked, so it holds only
// while the process creates its form as a TProcessWindowless.
TProcessWindowless& Form(TProcess& process)
{
    return static_cast<TProcessWindowless&>(process.ProgressForm());
}
} // namespace

// The main bar wraps a step beyond the maximum and shows whole percentages.
TEST(Process, MainBarArithmetic)
{
    // A step above the maximum keeps its remainder: 12 of 10 leaves 2 and shows 20, and 20 of 10
    // leaves 0. Exactly 10 is not wrapped, or a finished operation would show an empty bar.
    const struct {
        int max;
        int step;
        int current;
        int bar;
    } cases[] = {
        {10, 10, 10, 100}, // exactly the maximum shows 100
        {10, 12, 2, 20},   // beyond it the bar starts again
        {10, 3, 3, 30},
        {3, 1, 1, 33},     // whole-number quotient
        {3, 2, 2, 66},
        {10, 20, 0, 0},
    };
    for (const auto& c : cases) {
        TProcess process(nullptr);
        process.SetMaxValue(c.max);
        process.UpdateProgressBar(c.step);
        EXPECT_EQ(process.Current(), c.current) << c.max << "/" << c.step;
        EXPECT_EQ(Form(process).BarPosition(), c.bar) << c.max << "/" << c.step;
    }
}

TEST(Process, NoMaximumChangesNoBarButStillProcessesMessages)
{
    TProcess process(nullptr);
    int events = 0;
    process.OnProgressChange = [&events](TProcess*, int) { ++events; };
    // With the maximum still unset there is no percentage to work out, and no division by it may
    // take place. The step is kept all the same.
    process.UpdateProgressBar(5);
    EXPECT_EQ(process.Current(), 5);
    EXPECT_EQ(Form(process).BarChanges(), 0);
    EXPECT_EQ(Form(process).MessageProcessingCount(), 1);
    EXPECT_EQ(events, 0);
}

TEST(Process, BarChangesOnlyWhenThePercentageChanges)
{
    TProcess process(nullptr);
    process.SetMaxValue(1000);
    for (int step = 1; step <= 1000; ++step)
        process.StepProgress();
    EXPECT_EQ(Form(process).BarPosition(), 100);
    // With 1000 steps each percentage lasts for ten of them: steps 1 to 9 stay at 0 and step 10
    // gives 1. That makes 100 changes, while messages are processed on every step so the program
    // keeps responding.
    EXPECT_EQ(Form(process).BarChanges(), 100);
    EXPECT_EQ(Form(process).MessageProcessingCount(), 1000);
}

TEST(Process, SubBar)
{
    TProcess process(nullptr);
    // No sub maximum: the step is stored and nothing else happens.
    process.UpdateProgressBarSub(4);
    EXPECT_EQ(process.CurrentSub(), 4);
    // This differs from the main bar, which processes messages even without a maximum.
    EXPECT_EQ(Form(process).MessageProcessingCount(), 0);

    process.SetMaxValueSub(8);
    process.UpdateProgressBarSub(2);
    EXPECT_EQ(Form(process).SubBarPosition(), 25);
    // No wrap-around; a value the bar refuses shows 100.
    process.UpdateProgressBarSub(12);
    EXPECT_EQ(Form(process).SubBarPosition(), 100);
    // -4 of 8 would be -50 percent, which is outside the bar just as the 150 percent above is.
    process.UpdateProgressBarSub(-4);
    EXPECT_EQ(Form(process).SubBarPosition(), 100);

    process.SetSubBarVisible(true);
    EXPECT_TRUE(process.SubBarVisible());
    // The sub message has no switch of its own here; it appears together with the sub bar.
    EXPECT_TRUE(process.SubMessageVisible());
}

TEST(Process, CancelAbortAndEscape)
{
    TProcess process(nullptr);
    // Escape has no effect until it has been allowed as a way to cancel.
    process.EscapePressed();
    EXPECT_FALSE(process.Cancelled());
    process.SetCancelOnEscape(true);
    process.EscapePressed();
    EXPECT_TRUE(process.Cancelled());
    EXPECT_TRUE(process.Cancelling());
    EXPECT_TRUE(process.Stopped());

    TProcess aborted(nullptr);
    aborted.AbortProcess();
    // Stopped covers both ways of ending early, so a loop can test it alone, while Cancelled tells
    // whether it was a cancel or an abort.
    EXPECT_TRUE(aborted.Stopped());
    EXPECT_FALSE(aborted.Cancelled());

    // A new run clears the flags.
    aborted.InitProcess();
    EXPECT_FALSE(aborted.Stopped());
    aborted.ExitProcess();
}

TEST(Process, RunShowsWindowDisablesOwnerAndLogsStartAndEnd)
{
    QObject owner;
    TProcess process(&owner);
    process.SetMaxValue(4);
    process.InitProcess();
    EXPECT_TRUE(Form(process).WindowVisible());
    EXPECT_FALSE(Form(process).OwnerEnabled());
    process.UpdateProgressBar(3);
    process.ExitProcess();
    EXPECT_FALSE(Form(process).WindowVisible());
    EXPECT_TRUE(Form(process).OwnerEnabled());
    // Ending the run sets the position back from 3 to 0, ready for the next run.
    EXPECT_EQ(process.Current(), 0);

    ASSERT_EQ(process.MsgList().size(), 2);
    EXPECT_TRUE(process.MsgList()[0].startsWith("Start: "));
    EXPECT_TRUE(process.MsgList()[1].startsWith("End  : "));
    EXPECT_TRUE(process.MsgList()[0].contains(QRegularExpression("\\d")));

    QTemporaryDir dir;
    const QString file = dir.filePath("messages.txt");
    ASSERT_TRUE(process.SaveMessageList(file));
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly | QIODevice::Text));
    // Empty parts are skipped because a line break after the last message would otherwise add an
    // empty entry to the comparison.
    EXPECT_EQ(QString::fromUtf8(saved.readAll()).split('\n', Qt::SkipEmptyParts), process.MsgList());
}

TEST(Process, WithoutTheWindowEventsReceiveProgressAndMessages)
{
    QObject owner;
    TProcess process(&owner);
    // Switched off before the run starts, so the window is never shown and the owner is never
    // disabled.
    process.SetUseProgressForm(false);
    QList<int> progress;
    QList<int> subProgress;
    QStringList messages;
    process.OnProgressChange = [&progress](TProcess*, int value) { progress << value; };
    process.OnProgressChangeSub = [&subProgress](TProcess*, int value) { subProgress << value; };
    process.OnMessageChange = [&messages](TProcess*, const QString& text) { messages << text; };
    process.OnMessageChangeSub = [&messages](TProcess*, const QString& text) { messages << "sub:" + text; };

    process.SetMaxValue(4);
    process.SetMaxValueSub(2);
    process.InitProcess();
    process.SetMessage("one");
    process.SetMessageSub("two");
    process.UpdateProgressBar(1);
    process.UpdateProgressBarSub(1);
    process.ExitProcess();

    EXPECT_FALSE(Form(process).WindowVisible());
    EXPECT_TRUE(Form(process).OwnerEnabled());
    EXPECT_EQ(Form(process).MessageProcessingCount(), 0);
    // One step of 4 is 25 and one of 2 is 50. The single entry in each list also shows that
    // starting and ending the run report no progress of their own.
    EXPECT_EQ(progress, QList<int>{25});
    EXPECT_EQ(subProgress, QList<int>{50});
    EXPECT_EQ(messages, (QStringList{"one", "sub:two"}));
}

// An operation that raises between start and end still gives the owner
// back and closes the progress window.
TEST(Process, RunGuardEndsTheRunWhenTheOperationRaises)
{
    QObject owner;
    TProcess process(&owner);
    // The guard lives inside the block that throws, so its destructor has already ended the run
    // when the exception is caught. The checks below therefore see the finished state.
    EXPECT_THROW(
        {
            TProcessRun run(process);
            EXPECT_FALSE(Form(process).OwnerEnabled());
            throw std::runtime_error("failed half-way");
        },
        std::runtime_error);
    EXPECT_FALSE(process.Running());
    EXPECT_TRUE(Form(process).OwnerEnabled());
    EXPECT_FALSE(Form(process).WindowVisible());
    // The end message is logged on this path too, so the list holds the start and the end.
    EXPECT_EQ(process.MsgList().size(), 2);
}

TEST(Process, WindowIsEnlargedByWhatScalingAdds)
{
    TProcess process(nullptr);
    // Under the core test application the resolution is the design one.
    EXPECT_EQ(Form(process).Width(), 400);
    EXPECT_EQ(Form(process).Height(), 140);
}
