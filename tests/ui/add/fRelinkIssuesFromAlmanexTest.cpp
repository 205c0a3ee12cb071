// The relink-variant dialog against the fake: the variants as rows with the
// current one pre-selected, the keys of the list, applying a variant and a
// detail request that fails.
#include "online/ComicSearchFixtures.h"
#include "comic/cComicSection.h"
#include "storage/cBookLookups.h"
#include "support/FakeBatchLink.h"
#include "support/QStringPrinter.h"
#include "ui/add/fRelinkIssuesFromAlmanex.h"
#include "online/cComicSearchLink.h"
#include "online/cSearchKVXAlmanexThread.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>

namespace ik::test {
namespace {

// Opens the relink dialog on a comic already linked to the online database and checks which
// variant it selects, how keys move that selection, and what applying one does to the comic. The
// variant search runs on a thread of its own, so Open shows the dialog and pumps events until a
// search result exists. Rows and buttons may be read only after that. Applying a variant sends a
// second, detail request, and the comic changes only if that succeeds.
class RelinkDialogTest : public ComicSearchTest {
protected:
    void SetUp() override
    {
        ComicSearchTest::SetUp();
        InstallComicSearchRoutes(fake);
        InstallBatchLinkRoutes(fake, std::make_shared<TFakeBatchLinkOptions>());
    }
    // Gives the comic an existing link: the ID and the extension are the two values the dialog
    // uses to find the current variant among the rows.
    TComic* Linked(int comicID, int number, const QString& ext)
    {
        TComic* comic = AddComic(QStringLiteral("Issue"), number, comicID);
        comic->SetIssueExt(ext);
        comic->SetQZSeriesID(101);
        comic->MainSection()->SetSeries(root->SeriesList()->GetLookupItemByName(QStringLiteral("Star Pilot")));
        return comic;
    }
    // Waits for a search object, not for rows, so it also works when the search finds no variants.
    // The fatal check leaves only this helper, not the calling test.
    static void Open(TfmRelinkIssuesFromAlmanex& dialog)
    {
        dialog.show();
        WaitFor([&dialog] { return dialog.Search() != nullptr; });
        ASSERT_NE(dialog.Search(), nullptr);
    }
    // Gives up silently after 5 seconds, so callers must check the condition themselves
    // afterwards. Events are processed inside the loop because the thread's result could not reach
    // the dialog otherwise.
    static void WaitFor(const std::function<bool()>& done)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 5000) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
    }
    // Sends press and release straight to the list, which works without keyboard focus and
    // whichever of the two events the dialog listens to.
    static void Key(TfmRelinkIssuesFromAlmanex& dialog, int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(dialog.VariantList(), &press);
        QApplication::sendEvent(dialog.VariantList(), &release);
    }
};

TEST_F(RelinkDialogTest, TheCurrentVariantIsSelectedAndCannotBeAppliedAgain)
{
    TComic* comic = Linked(9002, 2, QStringLiteral("B"));
    TfmRelinkIssuesFromAlmanex dialog(nullptr, comic);
    Open(dialog);
    EXPECT_TRUE(fake.Envelopes().back().text.contains(QStringLiteral("<issuenr>2</issuenr>")));
    ASSERT_TRUE(dialog.ListVisible());
    // Fatal, because the loop below reads three rows.
    ASSERT_EQ(dialog.VariantList()->model()->rowCount(), 3);
    QStringList rows;
    for (int row = 0; row < 3; ++row)
        rows << dialog.VariantList()->model()->index(row, 0).data().toString();
    EXPECT_EQ(rows.join(QLatin1Char(' ')), QStringLiteral("#2A #2B #2C"));
    // Extension B and ID 9002 both point at #2B, which is row 1. Relinking to what the comic
    // already has is pointless, so the button stays off until another row is selected.
    EXPECT_EQ(dialog.SelectedRow(), 1);
    EXPECT_FALSE(dialog.RelinkButton()->isEnabled());

    dialog.SelectRow(0);
    EXPECT_TRUE(dialog.RelinkButton()->isEnabled());
    EXPECT_EQ(dialog.RelinkButton()->text(), QStringLiteral("Relink to Variant: #2A"));
}

TEST_F(RelinkDialogTest, TheComicIdWinsOverTwoVariantsOfTheSameExtension)
{
    // 9101 and 9102 share the comic's empty extension: the extension picks
    // the last of them, then the comic's own id picks the current one.
    TComic* comic = Linked(9101, 7, QString());
    TfmRelinkIssuesFromAlmanex dialog(nullptr, comic);
    Open(dialog);
    ASSERT_EQ(dialog.VariantList()->model()->rowCount(), 3);
    // Matching by extension alone would leave the row of 9102 selected; the ID check that follows
    // moves it back to row 0.
    EXPECT_EQ(dialog.SelectedRow(), 0);
    EXPECT_FALSE(dialog.RelinkButton()->isEnabled());
}

TEST_F(RelinkDialogTest, KeysMoveTheSelectionWithinTheList)
{
    TComic* comic = Linked(9002, 2, QStringLiteral("B"));
    TfmRelinkIssuesFromAlmanex dialog(nullptr, comic);
    Open(dialog);
    // Clearing the selection leaves the model's current index where it was, at the pre-selected
    // row 1, so the first Down lands on row 2 and not on row 0.
    dialog.VariantList()->selectionModel()->clearSelection();
    Key(dialog, Qt::Key_Down);
    EXPECT_EQ(dialog.SelectedRow(), 2);
    Key(dialog, Qt::Key_Down);
    // The selection stops at the last row and does not wrap round.
    EXPECT_EQ(dialog.SelectedRow(), 2);
    Key(dialog, Qt::Key_Up);
    Key(dialog, Qt::Key_Up);
    Key(dialog, Qt::Key_Up);
    // Three Ups from row 2 go to 1, then 0, and the third has no effect.
    EXPECT_EQ(dialog.SelectedRow(), 0);
}

TEST_F(RelinkDialogTest, ApplyingAVariantRewritesTheComicAndCloses)
{
    TComic* comic = Linked(9002, 2, QStringLiteral("B"));
    // Reset so that the dirty flag checked at the end can come only from applying the variant.
    comic->SetDirty(false);
    TfmRelinkIssuesFromAlmanex dialog(nullptr, comic);
    Open(dialog);
    dialog.SelectRow(2);
    Key(dialog, Qt::Key_Return);
    // Read right after the key without waiting: the detail request, the rewrite and the closing
    // are all done when the key event returns.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(comic->QZComicID(), 9003);
    EXPECT_EQ(comic->IssueExt(), QStringLiteral("C"));
    EXPECT_TRUE(comic->Dirty());
}

TEST_F(RelinkDialogTest, AFailedDetailIsShownAndChangesNothing)
{
    TComic* comic = Linked(9002, 2, QStringLiteral("B"));
    TfmRelinkIssuesFromAlmanex dialog(nullptr, comic);
    Open(dialog);
    // Set after Open and for the detail action alone, so the variants load normally and only
    // applying one fails.
    fake.Fault("/almanex.php", QStringLiteral("detail"), {TFault::ErrorEnvelope, 120, QStringLiteral("Unknown comic")});
    dialog.SelectRow(0);
    dialog.ApplyVariant();
    // The dialog must not close as accepted, and ID and extension must both keep their old values,
    // so that a comic is never left half relinked.
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(comic->QZComicID(), 9002);
    EXPECT_EQ(comic->IssueExt(), QStringLiteral("B"));
    EXPECT_TRUE(dialog.StatusLabel()->text().contains(QStringLiteral("could not be fetched")));
}

TEST_F(RelinkDialogTest, NoVariantsLeaveTheListHidden)
{
    TComic* comic = Linked(5555, 40, QString());
    TfmRelinkIssuesFromAlmanex dialog(nullptr, comic);
    Open(dialog);
    EXPECT_FALSE(dialog.ListVisible());
    EXPECT_FALSE(dialog.RelinkButton()->isEnabled());
}

TEST_F(RelinkDialogTest, ClosingDuringTheSearchDiscardsTheReply)
{
    // Has to be in place before the dialog is shown, since showing it starts the search.
    fake.Fault("/almanex.php", QStringLiteral("issuelink"), {TFault::Slow, 0, QString(), 400});
    TComic* comic = Linked(9002, 2, QStringLiteral("B"));
    {
        TfmRelinkIssuesFromAlmanex dialog(nullptr, comic);
        dialog.show();
        QApplication::processEvents();
        // Proves that the search is still running when the block ends and destroys the dialog;
        // without it the test could pass on a search already finished.
        EXPECT_TRUE(dialog.Searching());
    }
    // The thread may outlive its dialog. Waiting for the live count to reach 0 lets the late reply
    // come in, so the check on the comic covers it, and no thread runs on into the next test.
    WaitFor([] { return TSearchKVXAlmanexThread::LiveCount() == 0; });
    EXPECT_EQ(TSearchKVXAlmanexThread::LiveCount(), 0);
    EXPECT_EQ(comic->QZComicID(), 9002);
}

} // namespace
} // namespace ik::test
