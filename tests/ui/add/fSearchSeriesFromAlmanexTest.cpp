// The "Search Series" dialog against the fake: an empty box asks nothing,
// a title search ends with the not-found row whose choice is the typed
// title, a listed series comes back as a copy with its id, the keys at the
// list's ends, and a result that arrives after the dialog closed.
#include "ComicAddScreenFixtures.h"
#include "support/QStringPrinter.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace ik::test {
namespace {

// Drives the series search dialog against a fake online service and checks the rows it lists, the
// match it hands back and what closing it leaves behind. Some tests show the fixture's own dialog
// and work its controls; others let a static call open one and steer it through the OnOpened hook.
// A search runs in the background, so Searching() has to fall before the rows mean anything. The
// hook is static state, so it must be cleared between tests.
class SearchSeriesDialog : public ComicAddScreenTest {
protected:
    void TearDown() override
    {
        dialog.reset();
        // The hook can hold a lambda that captured this fixture; left in place, it would fire in a
        // later test with a dangling pointer.
        TfmSearchSeriesFromAlmanex::OnOpened() = nullptr;
        ComicAddScreenTest::TearDown();
    }
    void Show()
    {
        dialog = std::make_unique<TfmSearchSeriesFromAlmanex>(nullptr);
        dialog->show();
    }
    bool Search(const QString& text)
    {
        dialog->cbSearch->setText(text);
        dialog->btSearch->click();
        // The click merely starts the search. False means the wait ran out, so callers assert on
        // the result before they read rows.
        return WaitFor([this] { return !dialog->Searching(); });
    }
    QStringList Titles() const
    {
        QStringList titles;
        for (int row = 0; row < dialog->lbResults->count(); ++row)
            titles << dialog->lbResults->item(row)->text().section(QLatin1Char('\n'), 0, 0);
        return titles;
    }
    void KeyUp(int key)
    {
        // A release without a press keeps the list's built-in navigation, which acts on presses,
        // out of the test; the row moves through the dialog's own handling.
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(dialog->lbResults, &release);
    }
    std::unique_ptr<TfmSearchSeriesFromAlmanex> dialog;
};

TEST_F(SearchSeriesDialog, AnEmptyBoxAsksNothing)
{
    Show();
    dialog->btSearch->click();
    EXPECT_FALSE(dialog->Searching());
    EXPECT_EQ(fake.Hits("/almanex.php"), 0);
}

TEST_F(SearchSeriesDialog, ATitleSearchEndsWithTheNotFoundRowWhichGivesTheTypedTitle)
{
    Show();
    ASSERT_TRUE(Search(QStringLiteral("star pilot")));
    EXPECT_EQ(Titles(), (QStringList{QStringLiteral("Star Pilot"), QStringLiteral("Star Pilot: Year One"),
                                     QStringLiteral("Not found? Use the title as typed")}));
    // Row 2 follows the two matches. The lower-case title proves the typed text came back and not
    // row 0's "Star Pilot", and id 0 goes with a title that has no listed series.
    dialog->ChooseRow(2);
    std::unique_ptr<TSeriesMatch> chosen = dialog->TakeSeriesMatch();
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->mTitle, QStringLiteral("star pilot"));
    EXPECT_EQ(chosen->mQZSeriesID, 0);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST_F(SearchSeriesDialog, NothingFoundLeavesOnlyTheNotFoundRow)
{
    Show();
    ASSERT_TRUE(Search(QStringLiteral("no such series")));
    EXPECT_EQ(Titles(), (QStringList{QStringLiteral("Not found? Use the title as typed")}));
}

TEST_F(SearchSeriesDialog, TheChosenSeriesComesBackWithItsIdThroughTheCall)
{
    TfmSearchSeriesFromAlmanex::OnOpened() = [this](TfmSearchSeriesFromAlmanex& shown) {
        TfmSearchSeriesFromAlmanex* opened = &shown;
        // The steps wait for the event loop, so they run after the hook has returned and the
        // dialog is up. With the dialog as context, the timer is dropped if the dialog dies first.
        QTimer::singleShot(0, opened, [opened] {
            opened->cbSearch->setText(QStringLiteral("comet"));
            opened->btSearch->click();
            WaitFor([opened] { return !opened->Searching(); });
            opened->ChooseRow(0);
        });
    };
    std::unique_ptr<TSeriesMatch> chosen = ChooseOnlineSeries(nullptr);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->mQZSeriesID, 103);
    EXPECT_EQ(chosen->mTitle, QStringLiteral("Comet Tales"));
    EXPECT_EQ(chosen->mPublisher, QStringLiteral("Harbor Lane"));
}

TEST_F(SearchSeriesDialog, ClosingWithoutAChoiceGivesNothingAndALateResultIsDropped)
{
    fake.Fault("/almanex.php", QStringLiteral("search"), TFaultRule{TFault::Slow, 0, QString(), 600});
    TfmSearchSeriesFromAlmanex::OnOpened() = [](TfmSearchSeriesFromAlmanex& shown) {
        TfmSearchSeriesFromAlmanex* opened = &shown;
        QTimer::singleShot(0, opened, [opened] {
            opened->cbSearch->setText(QStringLiteral("star"));
            opened->btSearch->click();
            // Rejecting straight after the click, while the slowed answer is still outstanding,
            // makes the result arrive too late.
            opened->reject();
        });
    };
    std::unique_ptr<TSeriesMatch> chosen;
    EXPECT_FALSE(TfmSearchSeriesFromAlmanex::OpenForm(nullptr, chosen));
    EXPECT_EQ(chosen, nullptr);
    // The worker ends on its own; nothing of it reaches the freed dialog.
    EXPECT_TRUE(WaitFor([] { return TSearchKVXAlmanexThread::LiveCount() == 0; }, 5000));
}

TEST_F(SearchSeriesDialog, UpAndDownStopAtTheListsEnds)
{
    Show();
    ASSERT_TRUE(Search(QStringLiteral("star pilot")));
    ASSERT_EQ(dialog->lbResults->count(), 3);
    dialog->lbResults->setCurrentRow(0);
    KeyUp(Qt::Key_Up);
    EXPECT_EQ(dialog->lbResults->currentRow(), 0);
    // Three steps down from row 0 would reach row 3, but the last of three rows is 2. The Up that
    // follows gives 1, so the extra step was not stored up.
    KeyUp(Qt::Key_Down);
    KeyUp(Qt::Key_Down);
    KeyUp(Qt::Key_Down);
    EXPECT_EQ(dialog->lbResults->currentRow(), 2);
    KeyUp(Qt::Key_Up);
    EXPECT_EQ(dialog->lbResults->currentRow(), 1);
}

} // namespace
} // namespace ik::test

#include "services/DpiUtils.h"

namespace ik::test {
namespace {

// A result row: the cover at its left edge, the title in bold in its place
// a little under the row's top (as high as 9 points plus 8), the publisher
// and dates under it.
TEST_F(SearchSeriesDialog, RowsShowTheCoverAndTheTitleInItsPlace)
{
    QFont nine;
    nine.setPointSize(9);
    // The height passed in, 14, is not kept: the title gets 9 + 8 = 17, starting 3 below the row's
    // top at 100.
    EXPECT_EQ(TfmSearchSeriesFromAlmanex::lbResultsItemCaptionRect(QRect(50, 100, 200, 14), nine),
              QRect(50, 100 + ScaleByDPI(3), 200, ScaleByDPI(17)));

    Show();
    dialog->resize(400, 500);
    ASSERT_TRUE(Search(QStringLiteral("star pilot")));
    const QImage image = dialog->lbResults->viewport()->grab().toImage();
    const QRect row = dialog->lbResults->visualRect(dialog->lbResults->model()->index(0, 0));
    ASSERT_EQ(row.height(), ScaleByDPI(64));
    // The colour near the top right corner stands for the empty background; marked() counts the
    // pixels that differ from it.
    const QColor background = image.pixelColor(row.right() - 2, row.top() + 2);
    const auto marked = [&image, &background](const QRect& rect) {
        int count = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                count += image.pixelColor(x, y) != background ? 1 : 0;
        return count;
    };
    const int textLeft = row.left() + ScaleByDPI(40) + ScaleByDPI(3);
    EXPECT_GT(marked(QRect(row.left(), row.top() + ScaleByDPI(10), ScaleByDPI(40), ScaleByDPI(40))), 100);
    // Nothing may be drawn in the top 3 units, the title must show within 3 to 20 and the lines
    // below it within 22 to 52. The pixel limits are low, so the exact font hardly matters.
    EXPECT_EQ(marked(QRect(textLeft, row.top(), 150, ScaleByDPI(3))), 0);
    EXPECT_GT(marked(QRect(textLeft, row.top() + ScaleByDPI(3), 150, ScaleByDPI(17))), 20);
    EXPECT_GT(marked(QRect(textLeft, row.top() + ScaleByDPI(22), 150, ScaleByDPI(30))), 20);
}

} // namespace
} // namespace ik::test
