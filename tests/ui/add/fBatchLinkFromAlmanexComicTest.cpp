// The batch link dialog against the fake: grouping the selection, accepting
// all proposals of a series, choosing an issue or another series, a dropped
// connection, and opening again on what is still unlinked.
#include "online/ComicSearchFixtures.h"
#include "comic/cComicLookups.h"
#include "comic/cComicSection.h"
#include "online/cComicIssueUpdate.h"
#include "online/cComicSearchLink.h"
#include "storage/cBookLookups.h"
#include "support/FakeBatchLink.h"
#include "support/QStringPrinter.h"
#include "ui/add/cResultListItem.h"
#include "ui/add/fAddFromAlmanexComic.h"
#include "ui/add/fBatchLinkFromAlmanexComic.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLabel>
#include <QTableView>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QTreeView>

namespace ik::test {
namespace {

// Runs the batch link dialog against the fake server. Comic() fills the selection, Open() hands it
// to a new dialog, options steers the fake's answers, and accepted links are collected in updates.
// The global services are emptied for each test, so a test that needs a chooser installs its own.
class BatchLinkDialogTest : public ComicSearchTest {
protected:
    void SetUp() override
    {
        ComicSearchTest::SetUp();
        InstallComicSearchRoutes(fake);
        InstallBatchLinkRoutes(fake, options);
        updates = std::make_unique<TComicBatchUpdateList>(nullptr, nullptr);
        // BatchLinkServices() returns a reference to shared state. It is saved before it is
        // cleared, so that TearDown can put it back.
        mInstalled = BatchLinkServices();
        BatchLinkServices() = {};
    }
    void TearDown() override
    {
        // Tests install lambdas that capture their own locals. Putting the saved services back
        // keeps those from being called after the test.
        BatchLinkServices() = mInstalled;
        // The updates point at comics made through the base fixture, so they are released before
        // the base is torn down.
        updates.reset();
        ComicSearchTest::TearDown();
    }
    // Tests rely on one name giving the same item each time: an id set through one call is read
    // back through the next.
    TComicSeriesLookupItem* Series(const QString& name)
    {
        return static_cast<TComicSeriesLookupItem*>(root->SeriesList()->GetLookupItemByName(name));
    }
    // Also adds the comic to the selection, so it has to be called before Open(). A comicID of 0
    // makes an unlinked comic, which the dialog offers, and any other id a linked one.
    TComic* Comic(const QString& series, int number, int comicID = 0)
    {
        TComic* comic = AddComic(QStringLiteral("Issue %1").arg(number), number, comicID);
        comic->MainSection()->SetSeries(Series(series));
        selection.Add(comic);
        return comic;
    }
    // Uses show() and not exec(), so control returns to the test. Events are processed once to let
    // the dialog start up before the test looks at it.
    std::unique_ptr<TfmBatchLinkFromAlmanexComic> Open()
    {
        auto dialog = std::make_unique<TfmBatchLinkFromAlmanexComic>(nullptr, selection, updates.get());
        dialog->show();
        QApplication::processEvents();
        return dialog;
    }
    // Gives one string for each series, its name and the number of issues left, such as "Star
    // Pilot:3". A tree without a model gives an empty list.
    static QStringList Tree(TfmBatchLinkFromAlmanexComic& dialog)
    {
        QStringList rows;
        QAbstractItemModel* model = dialog.SeriesTree()->model();
        for (int row = 0; model && row < model->rowCount(); ++row)
            rows << model->index(row, 0).data().toString() + QLatin1Char(':') + model->index(row, 1).data().toString();
        return rows;
    }

    // Shared with the routes of the fake, so a test can change an answer while the dialog is open.
    std::shared_ptr<TFakeBatchLinkOptions> options = std::make_shared<TFakeBatchLinkOptions>();
    std::unique_ptr<TComicBatchUpdateList> updates;
    TDataRefList selection{nullptr, nullptr};
    // What the program installs: the add screen and the Search Series dialog.
    TBatchLinkServices mInstalled;
};

TEST_F(BatchLinkDialogTest, TheSelectionIsGroupedByLocalSeriesAndTheFirstIsAsked)
{
    // This comic and number 2 get different publishers but still end up in one group, because only
    // the series decides the grouping.
    Comic(QStringLiteral("Star Pilot"), 10)->SetPublisher(
        static_cast<TURLLookupItem*>(root->PublisherList()->GetLookupItemByName(QStringLiteral("North"))));
    Comic(QStringLiteral("Comet Tales"), 1);
    Comic(QStringLiteral("Star Pilot"), 2)->SetPublisher(
        static_cast<TURLLookupItem*>(root->PublisherList()->GetLookupItemByName(QStringLiteral("South"))));
    Comic(QStringLiteral("Star Pilot"), 5, 5005);  // linked: left out
    // A trade paperback with its own id but an unlinked story: every story
    // is asked again.
    TComic* tpb = Comic(QStringLiteral("Star Pilot"), 20, 6000);
    tpb->SetIsTPB(true);
    // One story is unlinked and one is linked. The unlinked one is enough for both to be asked.
    for (int id : {0, 6002}) {
        auto* story = static_cast<TComicSection*>(tpb->ComicSectionList()->AddNew());
        story->SetSeries(Series(QStringLiteral("Comet Tales")));
        story->SetIssueNr(7);
        story->SetQZComicID(id);
    }
    auto dialog = Open();
    // Star Pilot has numbers 10, 2 and 20, as 5 is linked. Comet Tales has its own number 1 and
    // the two stories of the paperback, which also makes 3.
    EXPECT_EQ(Tree(*dialog), (QStringList{QStringLiteral("Star Pilot:3"), QStringLiteral("Comet Tales:3")}));
    // Only the series shown was asked, once; its issues now sort 2, 10, 20.
    ASSERT_EQ(options->requests.size(), 1u);
    ASSERT_NE(dialog->CurrentList(), nullptr);
    QStringList numbers;
    for (const TTesselSearch* search : dialog->CurrentList()->Searches())
        numbers << static_cast<const TComicBatchLinkSearch*>(search)->mIssueNr;
    EXPECT_EQ(numbers.join(QLatin1Char(' ')), QStringLiteral("2 10 20"));
    // Row 0 of the grid stands for the whole series, and the three issues follow it.
    EXPECT_EQ(dialog->LinkView()->Grid()->model()->rowCount(), 4);
}

TEST_F(BatchLinkDialogTest, AcceptAllLinksTheProposalsAndSetsTheSeriesOnce)
{
    Comic(QStringLiteral("Star Pilot"), 1);
    Comic(QStringLiteral("Star Pilot"), 2);
    TComic* unmatched = Comic(QStringLiteral("Star Pilot"), 3);
    Comic(QStringLiteral("Comet Tales"), 1);
    options->noMatchNumber = QStringLiteral("3");
    std::vector<int> favouritesAsked;
    // Records each id asked about. Answering true is what should put the series on the pull list
    // below.
    BatchLinkServices().isFavourite = [&favouritesAsked](int id) {
        favouritesAsked.push_back(id);
        return true;
    };
    auto dialog = Open();
    // The top button of row 0 accepts every proposal of the series at once. On an issue row it
    // acts on that issue alone.
    dialog->LinkView()->Click(0, TfrmLinkView::btTop);

    // Number 3 had no proposal, so only two of the three issues are linked.
    EXPECT_EQ(updates->Count(), 2);
    for (const TTesselUpdate* update : updates->Updates()) {
        const auto* comic = static_cast<const TComic*>(update->UpdateItem());
        EXPECT_GT(comic->QZComicID(), 7000);
        EXPECT_EQ(static_cast<const TComicIssueUpdate*>(update)->QZComicID(), comic->QZComicID());
    }
    EXPECT_EQ(unmatched->QZComicID(), 0);
    EXPECT_EQ(Series(QStringLiteral("Star Pilot"))->KvxSeriesID(), 101);
    EXPECT_TRUE(Series(QStringLiteral("Star Pilot"))->OnPullList());
    // Two issues were linked, but the favourite question is asked once, for the series.
    EXPECT_EQ(favouritesAsked, std::vector<int>{101});
    EXPECT_EQ(Tree(*dialog).first(), QStringLiteral("Star Pilot:1"));

    // A series that has its online id keeps it.
    Series(QStringLiteral("Star Pilot"))->SetKvxSeriesID(55);
    // Number 3 now gets a proposal, but the list still holds the earlier answer, so it has to ask
    // again.
    options->noMatchNumber.clear();
    dialog->FindMatchesForCurrentList(true);
    dialog->LinkView()->Click(0, TfrmLinkView::btTop);
    EXPECT_EQ(Series(QStringLiteral("Star Pilot"))->KvxSeriesID(), 55);
    // The series is done: the next one is shown and asked.
    EXPECT_EQ(Tree(*dialog), QStringList{QStringLiteral("Comet Tales:1")});
    EXPECT_EQ(dialog->CurrentList()->mOrigSeriesTitle, QStringLiteral("Comet Tales"));
    EXPECT_EQ(dialog->result(), 0);

    // The last series linked closes the dialog with OK.
    dialog->LinkView()->Click(0, TfrmLinkView::btTop);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // Two links from the first click, one for number 3 and one for Comet Tales.
    EXPECT_EQ(updates->Count(), 4);
}

TEST_F(BatchLinkDialogTest, ChoosingAnIssueLinksThatRowAtOnce)
{
    Comic(QStringLiteral("Star Pilot"), 1);
    TComic* chosen = Comic(QStringLiteral("Star Pilot"), 3);
    options->noMatchNumber = QStringLiteral("3");
    QString askedSeries;
    int askedNumber = 0;
    // Takes the place of the add screen: it notes what it was asked and answers at once with comic
    // 4242.
    BatchLinkServices().chooseIssue = [&](QWidget*, const QString& series, int, int number) {
        askedSeries = series;
        askedNumber = number;
        auto match = std::make_unique<TIssueMatch>(nullptr);
        match->mQZComicID = 4242;
        match->SetID(QStringLiteral("101|4242"));
        return std::unique_ptr<TTesselMatch>(std::move(match));
    };
    auto dialog = Open();
    // Row 2 is issue 3, which had no proposal.
    dialog->LinkView()->Click(2, TfrmLinkView::btTop);
    EXPECT_EQ(askedSeries, QStringLiteral("Star Pilot"));
    // Only the series is passed on. The row is issue 3, but the chooser gets kNoIssueNr and so no
    // number to narrow its list.
    EXPECT_EQ(askedNumber, kNoIssueNr);
    EXPECT_EQ(chosen->QZComicID(), 4242);
    // Issue 1 still has its proposal but was not accepted, so it remains as the one open issue of
    // the series.
    ASSERT_EQ(updates->Count(), 1);
    EXPECT_EQ(Tree(*dialog), QStringList{QStringLiteral("Star Pilot:1")});
}

TEST_F(BatchLinkDialogTest, ChoosingAnIssueOpensTheAddScreenInLinkMode)
{
    // This test needs the real add screen, so the services that SetUp cleared are put back.
    BatchLinkServices() = mInstalled;
    TComic* comic = Comic(QStringLiteral("Star Pilot"), 10);
    options->noMatchNumber = QStringLiteral("10");
    QStringList rows;
    TfmAddFromAlmanexComic::OnOpened() = [&rows](TfmAddFromAlmanexComic& shown) {
        TfmAddFromAlmanexComic* screen = &shown;
        // The click below returns only when the add screen is done, so the test's steps are queued
        // here to run in the screen's own event loop. With the screen as context, the call is
        // dropped if the screen is destroyed first.
        QTimer::singleShot(0, screen, [screen, &rows] {
            QElapsedTimer timer;
            timer.start();
            // Waits until the search has ended and there are rows beyond the series row. The limit
            // of 5 seconds turns a stuck search into a failed check and not a hang.
            while (!(screen->Status() == acIdle && !screen->SearchThread() && screen->RowCount() > 1) &&
                   timer.elapsed() < 5000) {
                QApplication::processEvents(QEventLoop::AllEvents, 20);
                QThread::msleep(5);
            }
            for (int row = 0; row < screen->RowCount(); ++row)
                rows << screen->RowNode(row)->mCaption;
            // The last row is #10, the issue being linked, as the expected captions below show.
            screen->SelectResult(screen->RowCount() - 1);
            screen->btLinkClick();
        });
    };
    auto dialog = Open();
    dialog->LinkView()->Click(1, TfrmLinkView::btTop);
    // The hook is static and its lambda refers to the local rows, so it must not outlive this
    // test.
    TfmAddFromAlmanexComic::OnOpened() = nullptr;
    // The screen searched the answered series; without a proposal it
    // lists every issue.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("Star Pilot"), QStringLiteral("#1"), QStringLiteral("#2"),
                                 QStringLiteral("#2A"), QStringLiteral("#10")}));
    EXPECT_EQ(comic->QZComicID(), 5004);
    EXPECT_EQ(updates->Count(), 1);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST_F(BatchLinkDialogTest, ChoosingAnotherSeriesAsksTheListAgainForIt)
{
    Comic(QStringLiteral("Star Pilot"), 1);
    Comic(QStringLiteral("Star Pilot"), 2);
    BatchLinkServices().chooseSeries = [](QWidget*) {
        auto series = std::make_unique<TSeriesMatch>(nullptr);
        series->mQZSeriesID = 103;
        series->mTitle = QStringLiteral("Comet Tales");
        series->mPublisher = QStringLiteral("Harbor Lane");
        return series;
    };
    auto dialog = Open();
    ASSERT_EQ(options->requests.size(), 1u);
    dialog->LinkView()->Click(0, TfrmLinkView::btBottom);
    ASSERT_EQ(options->requests.size(), 2u);
    // The newest envelope is the request caused by the choice. It must carry the id and title of
    // the chosen series and not those of Star Pilot.
    const QString request = fake.Envelopes().back().text;
    EXPECT_TRUE(request.contains(QStringLiteral("<seriesid>103</seriesid>")));
    EXPECT_TRUE(request.contains(QStringLiteral("<seriestitle>Comet Tales</seriestitle>")));
    EXPECT_EQ(dialog->CurrentList()->mPublisherString, QStringLiteral("Harbor Lane"));
    for (const TTesselSearch* search : dialog->CurrentList()->Searches())
        EXPECT_EQ(search->GetMatchCount(), 1);
    // A new series only brings new proposals. Nothing is linked until they are accepted.
    EXPECT_EQ(updates->Count(), 0);
}

TEST_F(BatchLinkDialogTest, ADroppedConnectionStopsOnlyThatSeries)
{
    Comic(QStringLiteral("Star Pilot"), 1);
    Comic(QStringLiteral("Comet Tales"), 1);
    // Set before Open(), because opening the dialog already asks for the first series.
    fake.Fault("/almanex.php", QStringLiteral("batchlink"), {TFault::Drop});
    auto dialog = Open();
    EXPECT_TRUE(dialog->StatusIsError());
    EXPECT_TRUE(dialog->StatusLabel()->text().contains(QStringLiteral("Star Pilot")));
    EXPECT_EQ(dialog->CurrentList()->GetHasMatchCount(), 0);

    fake.ClearFaults();
    // Selecting the second series sends its request. With the fault gone it succeeds, and the
    // error of the first series is no longer shown.
    dialog->SeriesTree()->setCurrentIndex(dialog->SeriesTree()->model()->index(1, 0));
    EXPECT_FALSE(dialog->StatusIsError());
    EXPECT_EQ(dialog->CurrentList()->GetHasMatchCount(), 1);
}

TEST_F(BatchLinkDialogTest, OpeningAgainOffersOnlyWhatIsStillUnlinked)
{
    Comic(QStringLiteral("Star Pilot"), 1);
    Comic(QStringLiteral("Star Pilot"), 3);
    options->noMatchNumber = QStringLiteral("3");
    {
        // The inner scope destroys the first dialog before the second one opens on the same
        // selection.
        auto dialog = Open();
        dialog->LinkView()->Click(0, TfrmLinkView::btTop);
        dialog->reject();
    }
    // The link accepted before reject() is kept, so the second dialog leaves issue 1 out and
    // offers only number 3.
    EXPECT_EQ(updates->Count(), 1);
    auto again = Open();
    EXPECT_EQ(Tree(*again), QStringList{QStringLiteral("Star Pilot:1")});
}

TEST_F(BatchLinkDialogTest, NothingUnlinkedGivesAnEmptyDialog)
{
    Comic(QStringLiteral("Star Pilot"), 1, 5001);
    auto dialog = Open();
    EXPECT_TRUE(Tree(*dialog).isEmpty());
    // Without a group there is no current list, and no request is sent.
    EXPECT_EQ(dialog->CurrentList(), nullptr);
    EXPECT_TRUE(options->requests.empty());
    dialog->reject();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

} // namespace
} // namespace ik::test
