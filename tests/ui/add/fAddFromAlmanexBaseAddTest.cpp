// Adding from the add screen: the pre-fill decision, the preview's Add and
// Add All, the already-in-collection and move questions, edit after add,
// auto-close of the queue, the status menu, and a cancel during the add.
#include "AddScreenFixtures.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

using namespace ik::test;

namespace {

// Runs searches on the add screen and adds the rows they find, either by calling AddMatches
// directly or by clicking the screen's own buttons, then checks what arrived in the item list of
// root. Every test opens the screen and searches before it adds, because the matches are taken
// from the result rows. The test screen answers the questions from preset fields and records what
// it was asked or told to edit, so one test can check both the outcome and the way there.
class AddScreenAddTest : public AddScreenTest {
protected:
    int Items() const { return root.ItemList()->Count(); }
    // Rows 0 to count - 1 must exist, since the count isn't checked against RowCount. The pointers
    // are borrowed from the rows, so they are fetched again after a new search rather than kept.
    std::vector<TTesselMatch*> FirstMatches(int count) const
    {
        std::vector<TTesselMatch*> list;
        for (int row = 0; row < count; ++row)
            list.push_back(screen->RowNode(row)->Match());
        return list;
    }
};

TEST_F(AddScreenAddTest, ThePrefillSettingsDecideDialogAndValues)
{
    struct TCase {
        bool show, hidden, answer;
        int dialogs;
        bool added, applied;
    };
    const TCase cases[] = {
        {false, false, true, 0, true, false}, // neither: added without values
        {true, false, true, 1, true, true},   // the drop-down, confirmed
        {true, true, false, 1, false, false}, // the drop-down, declined: nothing added
        {false, true, true, 0, true, true},   // hidden only: values without asking
    };
    int round = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.show << c.hidden << c.answer);
        // A new screen each round makes the dialog count start again: the second and third case
        // both expect 1, not 1 and then 2.
        delete screen;
        Open();
        // A query of its own each round: no item of an earlier round matches.
        ASSERT_TRUE(Search(QStringLiteral("round%1").arg(++round)));
        Prefs->SetShowPrefill(c.show);
        Prefs->SetPrefillWhenNotShown(c.hidden);
        screen->prefillAnswer = c.answer;
        // The item list is not emptied between the rounds, so only growth counts: with two items
        // from the first two rounds, the declined third must still leave two.
        const int before = Items();
        screen->AddMatches(FirstMatches(1), csInCollection, false, false);
        EXPECT_EQ(screen->prefillShown, c.dialogs);
        EXPECT_EQ(Items() > before, c.added);
        EXPECT_EQ(screen->AddSearchList()->ApplyAddAutoFields(), c.applied);
        // The queue of one add is empty afterwards.
        EXPECT_EQ(screen->AddSearchList()->Count(), 0);
    }
}

TEST_F(AddScreenAddTest, ThePreviewAddsOnlyItsResultAndAddAllAddsTheCheckedOnce)
{
    Open(1);
    ASSERT_TRUE(Search(QStringLiteral("abc")));
    ASSERT_EQ(screen->RowCount(), 3);
    screen->SetItemChecked(0, true);
    screen->SetItemChecked(2, true);
    // Row 1 is selected but not checked, rows 0 and 2 are checked but not selected. One new item
    // titled abc-2 shows that the preview's button goes by the selection and ignores the check
    // marks.
    screen->SelectResult(1);
    screen->btAddPreview->click();
    ASSERT_EQ(Items(), 1);
    EXPECT_EQ(static_cast<TOnlineTestItem*>(root.ItemList()->getItem(0))->mTitle, QStringLiteral("abc-2"));
    EXPECT_TRUE(screen->laMessages->text().contains(QLatin1String("1 item")));

    // The checked rows, each once, then unchecked.
    screen->lbResults->SelectRow(0);
    screen->lbResults->SelectRow(2, false);
    screen->btAddResult->click();
    // One item from the preview plus the two checked rows makes 3. A row that is both selected and
    // checked must not count twice, and row 1 must not be added again.
    EXPECT_EQ(Items(), 3);
    EXPECT_EQ(screen->GetCheckedCount(), 0);
}

TEST_F(AddScreenAddTest, AnItemAlreadyThereIsAddedOnlyWhenTheUserSaysYes)
{
    root.Add(QStringLiteral("abc-1"));
    Open();
    ASSERT_TRUE(Search(QStringLiteral("abc")));
    // Declining leaves the one item and reports aeAlreadyExists as an error; accepting the same
    // match further down adds a second copy, so the count goes from 1 to 2.
    screen->yesNoAnswer = mrNo;
    screen->AddMatches(FirstMatches(1), csInCollection, false, false);
    EXPECT_EQ(Items(), 1);
    ASSERT_EQ(screen->questions.size(), 1u);
    EXPECT_TRUE(screen->questions[0].contains(QLatin1String("already in your collection")));
    EXPECT_EQ(screen->LastError(), aeAlreadyExists);
    EXPECT_TRUE(screen->laMessages->property("error").toBool());

    screen->yesNoAnswer = mrYes;
    screen->AddMatches(FirstMatches(1), csInCollection, false, false);
    EXPECT_EQ(Items(), 2);
}

TEST_F(AddScreenAddTest, AnItemWithAnotherStatusAsksToMoveItWithBothStatusNames)
{
    // The pointer is kept to show that the move changes this very object. No answer is set in this
    // test, so the test screen's default must let the move go ahead.
    TOnlineTestItem* wanted = root.Add(QStringLiteral("abc-1"), csWanted);
    Open();
    ASSERT_TRUE(Search(QStringLiteral("abc")));
    screen->AddMatches(FirstMatches(1), csInCollection, false, false);
    ASSERT_FALSE(screen->questions.empty());
    EXPECT_TRUE(screen->questions[0].contains(QLatin1String("Wish List")));
    EXPECT_TRUE(screen->questions[0].contains(QLatin1String("Collection")));
    // Moved, not added twice.
    EXPECT_EQ(Items(), 1);
    EXPECT_EQ(wanted->CollectionStatus(), csInCollection);
}

TEST_F(AddScreenAddTest, OneNewItemOpensTheEditScreenTwoDoNot)
{
    Prefs->SetEditAfterAdd(true);
    Open();
    ASSERT_TRUE(Search(QStringLiteral("abc")));
    screen->AddMatches(FirstMatches(1), csInCollection, false, false);
    ASSERT_EQ(screen->edited.size(), 1u);
    EXPECT_EQ(screen->edited[0], screen->LastItem());
    // Another query gives matches that are not in the collection yet. Adding two of them must
    // leave the edited list at the one entry from the first add.
    ASSERT_TRUE(Search(QStringLiteral("def")));
    screen->AddMatches(FirstMatches(2), csInCollection, false, false);
    EXPECT_EQ(screen->edited.size(), 1u);
}

TEST_F(AddScreenAddTest, AddingTheLastQueuedResultClosesTheScreen)
{
    Prefs->SetAutoCloseQueryScreen(true);
    Open(1);
    // This query gives a single row, so adding it uses up the whole queue, which is what lets the
    // screen close.
    ASSERT_TRUE(Search(QStringLiteral("many1")));
    ASSERT_EQ(screen->RowCount(), 1);
    screen->SelectResult(0);
    screen->btAddPreview->click();
    EXPECT_EQ(Items(), 1);
    // The added result left the queue, and with it the last search.
    EXPECT_EQ(screen->BarcodeList()->Count(), 0);
    EXPECT_FALSE(screen->isVisible());
}

TEST_F(AddScreenAddTest, TheStatusMenuSetsTheStatusOfNewItems)
{
    Open();
    ASSERT_TRUE(Search(QStringLiteral("abc")));
    screen->SelectResult(0);
    // The action is looked up by its object name; findChild gives null when there is none, hence
    // the check before it is triggered.
    QAction* forSale = screen->StatusMenu()->findChild<QAction*>(QStringLiteral("cmdCSForSale"));
    ASSERT_NE(forSale, nullptr);
    forSale->trigger();
    EXPECT_EQ(screen->AddCollectionStatus(), csForSale);
    EXPECT_TRUE(forSale->isChecked());
    EXPECT_TRUE(screen->btAddPreview->toolTip().startsWith(QLatin1String("Add to For Sale")));
    screen->btAddPreview->click();
    ASSERT_EQ(Items(), 1);
    EXPECT_EQ(root.ItemList()->getItem(0)->CollectionStatus(), csForSale);
}

TEST_F(AddScreenAddTest, ACancelDuringTheAddKeepsWhatWasAdded)
{
    Open(1);
    ASSERT_TRUE(Search(QStringLiteral("abc")));
    // Slow detail answers stretch the add, so that the timer below gets its turn before all three
    // results are in.
    fake.Fault("/almanex.php", QStringLiteral("detail"), {TFault::Slow, 0, QString(), 400});
    // The user presses Cancel in the add's progress window once the first
    // result is in.
    QTimer poll;
    bool progressShown = false;
    QObject::connect(&poll, &QTimer::timeout, [this, &poll, &progressShown] {
        // Once true it stays true: the window is gone again when AddMatches returns, so its
        // appearance must be remembered while the add runs.
        progressShown = progressShown || screen->AddSearchList()->ProgressForm().WindowVisible();
        if (screen->AddSearchList()->AddedItems() >= 1) {
            screen->AddSearchList()->CancelProcess();
            poll.stop();
        }
    });
    poll.start(20);
    // The timer can fire only while this call runs the event loop, so it has to be started before.
    screen->AddMatches(FirstMatches(3), csInCollection, false, false);
    EXPECT_TRUE(progressShown);
    EXPECT_FALSE(screen->AddSearchList()->ProgressForm().WindowVisible());
    EXPECT_GE(Items(), 1);
    // The cancel comes after the first item at the earliest, so 1 or 2 of the 3 matches may be in,
    // depending on timing; an exact count would not be stable.
    EXPECT_LT(Items(), 3);
    EXPECT_EQ(screen->Status(), acIdle);
}

} // namespace
