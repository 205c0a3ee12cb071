// The add screen through a small concrete screen: searches on the worker
// (cancel, newer search, closing), the add-anyway row, errors, the result
// list's state and checks, late covers, the preview, the saved state files
// and the links the preview lets out.
#include "AddScreenFixtures.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

using namespace ik::test;

namespace {

// --- Searching ---

TEST_F(AddScreenTest, ASecondClickOnSearchCancelsTheRunningSearch)
{
    Open();
    // The query has to be still running at the second click. Once a search has finished, the same
    // button would start a new one instead of stopping it.
    screen->edCriteria->setText(QStringLiteral("slow1500"));
    screen->btSearchClick();
    EXPECT_EQ(screen->Status(), acSearching);
    EXPECT_EQ(screen->btSearch->text(), QStringLiteral("Stop"));
    screen->btSearchClick();
    EXPECT_EQ(screen->Status(), acIdle);
    EXPECT_EQ(screen->btSearch->text(), QStringLiteral("Search KVX Almanex"));
    // The screen lets go of its thread at once, but the thread itself lives on until its request
    // ends. That is why the wait below watches LiveCount and not SearchThread.
    EXPECT_EQ(screen->SearchThread(), nullptr);
    // The reply that still arrives is not shown.
    WaitFor([] { return TSearchKVXAlmanexThread::LiveCount() == 0; }, 4000);
    // This is checked only after the last thread has ended, since an earlier look would find no
    // rows even if the late reply were shown afterwards. Zero also means that a cancelled search
    // gets no add-anyway row.
    EXPECT_EQ(screen->RowCount(), 0);
}

TEST_F(AddScreenTest, ANewerSearchDropsTheOlderResult)
{
    Open();
    screen->edCriteria->setText(QStringLiteral("slow1200 old"));
    screen->btSearchClick();
    // A scanned barcode starts another search while the first one runs.
    screen->edCriteria->setText(QStringLiteral("fresh"));
    // StartSearch is called directly because btSearchClick would cancel the running search instead
    // of starting a second one.
    screen->StartSearch(QString());
    ASSERT_TRUE(WaitFor([this] { return screen->RowCount() > 0; }));
    // The rows of the fresh search are there already, but the older thread may still be at work.
    // Waiting until no thread lives, and then handling the queued events, gives its result every
    // chance to show up before the captions are compared.
    WaitFor([] { return TSearchKVXAlmanexThread::LiveCount() == 0; }, 4000);
    QCoreApplication::processEvents();
    // Three results and the add-anyway row make four captions. A late result of the older search
    // would replace them or add to them.
    EXPECT_EQ(Captions(), QStringList({"fresh 1", "fresh 2", "fresh 3", "Add anyway: fresh"}));
    EXPECT_EQ(screen->Status(), acIdle);
    // The dropped search must leave no entry behind either, not even an empty one.
    ASSERT_EQ(screen->SearchList()->Count(), 1);
    EXPECT_EQ(static_cast<TAddTestSearch*>(screen->SearchList()->getSearch(0))->mQuery, QStringLiteral("fresh"));
}

TEST_F(AddScreenTest, ClosingDuringASearchLeavesNothingThatTouchesTheScreen)
{
    Open();
    screen->edCriteria->setText(QStringLiteral("slow800"));
    screen->btSearchClick();
    // Makes sure that the screen really closes in mid-search. With a finished search the rest
    // would pass without testing anything.
    ASSERT_NE(screen->SearchThread(), nullptr);
    screen->reject();
    delete screen;
    // The pointer is cleared so that no later delete meets the freed screen; deleting a null
    // pointer does nothing.
    screen = nullptr;
    // The thread ends later and frees itself; a touch of the freed screen
    // would show under the sanitizers.
    EXPECT_TRUE(WaitFor([] { return TSearchKVXAlmanexThread::LiveCount() == 0; }, 4000));
    // Objects released with deleteLater die only when this event is handled. A null receiver
    // handles it for all objects, so a bad touch shows in this test and not in a later one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(AddScreenTest, ASearchWithoutResultsGetsOneAddAnywayRowButNotInLinkMode)
{
    Open();
    ASSERT_TRUE(Search(QStringLiteral("none")));
    // No results plus the add-anyway row gives one row. The search for "abc" gives three results
    // plus that row, so four.
    ASSERT_EQ(screen->RowCount(), 1);
    EXPECT_EQ(screen->RowNode(0)->mCaption, QStringLiteral("Add anyway: none"));

    // On the title tab a search with results gets one as well.
    ASSERT_TRUE(Search(QStringLiteral("abc")));
    EXPECT_EQ(screen->RowCount(), 4);

    // The mode changes on the open screen, so the same query that gave one row before now gives
    // none.
    screen->SetAddMode(aLink);
    ASSERT_TRUE(Search(QStringLiteral("none")));
    EXPECT_EQ(screen->RowCount(), 0);
}

TEST_F(AddScreenTest, AServerCodeShowsTheDialogAndOtherErrorsTheRedLine)
{
    // The dialog field drives both checks: whether serverErrors was filled and, when it was not,
    // whether the message line is red.
    struct TCase {
        const char* query;
        bool dialog;
    };
    for (const TCase& c : {TCase{"error5", true}, TCase{"error0", false}}) {
        SCOPED_TRACE(c.query);
        // Each case gets a fresh screen, so neither serverErrors nor the message line can carry
        // over from the case before.
        delete screen;
        Open();
        ASSERT_TRUE(Search(QString::fromLatin1(c.query)));
        EXPECT_EQ(!screen->serverErrors.empty(), c.dialog);
        if (!c.dialog) {
            // A property that was never set reads as false here, so a missing error mark fails the
            // check as well. The palette check then looks at the colour the label uses.
            EXPECT_TRUE(screen->laMessages->property("error").toBool());
            EXPECT_EQ(screen->laMessages->palette().color(QPalette::WindowText), QColor(Qt::red));
        }
        // A failed search is not kept.
        EXPECT_EQ(screen->SearchList()->Count(), 0);
    }
}

// --- The result list ---

TEST_F(AddScreenTest, ARebuildKeepsTheSelectionByIdElseTheOldRowElseTheLastRow)
{
    // Tab 1 fills BarcodeList and adds no add-anyway row, so five results are five rows and a row
    // number is also the index of its match.
    Open(1);
    ASSERT_TRUE(Search(QStringLiteral("many5")));
    ASSERT_EQ(screen->RowCount(), 5);
    TTesselSearch* search = screen->BarcodeList()->getSearch(0);
    // Kept as a pointer to recognise the very same match after it has moved. It must not be used
    // once the second change below has removed it.
    TTesselMatch* third = search->getMatch(2);
    // The state is taken before the searches change, as every change does.
    const auto refreshAfter = [this](const std::function<void()>& change) {
        // The steps have a fixed order: remember the selection while its match still exists, mark
        // the list invalid, change the searches, drop the rows, build new ones, and only then
        // restore, because restoring needs the new rows.
        screen->SaveListState(true);
        screen->ResultListRoot()->SetListInvalid();
        change();
        screen->ClearResultList();
        screen->RebuildAndShow(false);
        screen->RestoreListState(true, true);
    };

    // The same result at another row.
    screen->SelectResult(2);
    // Removing the first of five moves the third match from row 2 to row 1. The selection follows
    // the match, not the row number.
    refreshAfter([search] { search->RemoveMatch(search->getMatch(0)); });
    EXPECT_EQ(screen->GetSelectedMatch(), third);
    EXPECT_EQ(screen->mCurrentSelectedResultIdx, 1);

    // Gone: the old row.
    refreshAfter([search, third] { search->RemoveMatch(third); });
    // Four rows were left and the selected one at row 1 is removed. Row 1 now holds the former
    // fourth match, and the selection stays on that row.
    EXPECT_EQ(screen->mCurrentSelectedResultIdx, 1);

    // Gone and past the end: the last row.
    screen->SelectResult(2);
    // Three rows are left and the last is selected. The removal goes from back to front, index 2
    // and then 1, so the first removal does not shift the second index. One row remains, which
    // makes the expected index 0.
    refreshAfter([search] {
        search->RemoveMatch(search->getMatch(2));
        search->RemoveMatch(search->getMatch(1));
    });
    EXPECT_EQ(screen->mCurrentSelectedResultIdx, screen->RowCount() - 1);
}

TEST_F(AddScreenTest, CheckingOneOfSeveralSelectedRowsChecksThemAll)
{
    Open(1);
    ASSERT_TRUE(Search(QStringLiteral("abc")));
    ASSERT_EQ(screen->RowCount(), 3);
    // The boxes are cleared first, so the counts below come only from the toggles in this test.
    for (int row = 0; row < 3; ++row)
        screen->SetItemChecked(row, false);
    screen->lbResults->SelectRow(0);
    // The false keeps the earlier selection, so rows 0 and 2 are selected together. Without it row
    // 2 would replace row 0.
    screen->lbResults->SelectRow(2, false);
    // Row 2 belongs to the selection, so its new state goes to rows 0 and 2. Row 1 lies between
    // them but is not selected and stays unchecked, which gives a count of 2.
    screen->ToggleChecked(2);
    EXPECT_TRUE(screen->RowNode(0)->mRowChecked);
    EXPECT_FALSE(screen->RowNode(1)->mRowChecked);
    EXPECT_TRUE(screen->RowNode(2)->mRowChecked);
    EXPECT_EQ(screen->GetCheckedCount(), 2);
    // A row outside the selection toggles alone.
    screen->ToggleChecked(1);
    // Row 1 is outside the selection, so the toggle reaches it alone. Row 0 keeps its check
    // although it is still selected.
    EXPECT_TRUE(screen->RowNode(1)->mRowChecked);
    EXPECT_TRUE(screen->RowNode(0)->mRowChecked);
}

TEST_F(AddScreenTest, ACoverThatArrivesAfterANewSearchIsNotDrawn)
{
    Open();
    ASSERT_TRUE(Search(QStringLiteral("late")));
    ASSERT_GE(screen->RowCount(), 1);
    // The rows are drawn: their slow covers are on the way.
    screen->lbResults->viewport()->repaint();
    // Guards the premise: a cover must be under way when the next search replaces its match.
    ASSERT_TRUE(screen->SearchList()->getSearch(0)->getMatch(0)->ThumbDownloading());
    ASSERT_TRUE(Search(QStringLiteral("abc")));
    // The sleep blocks this thread, so a cover that arrives meanwhile waits in the event queue.
    // The next line, a wait on a condition that is never true, is a plain pause of 300 ms in which
    // such events are handled.
    QThread::msleep(900);
    WaitFor([] { return false; }, 300);
    const QByteArray lateCover = FakeCoverPng(QStringLiteral("L"), Qt::red);
    for (int row = 0; row < screen->RowCount(); ++row)
        EXPECT_NE(screen->RowNode(row)->mImageDataString, lateCover) << row;
    // The rows of the new search show their own covers once drawn.
    screen->lbResults->viewport()->repaint();
    // Rows ask for covers when they are drawn, so the repaint has to come before this wait.
    EXPECT_TRUE(WaitFor([this] { return screen->RowCount() > 0 && screen->RowNode(0)->mGraphicLoadedWithCover; }));
}

TEST_F(AddScreenTest, ASeriesOfNineHundredResultsDrawsOnlyTheVisibleRows)
{
    Open(1);
    ASSERT_TRUE(Search(QStringLiteral("many900")));
    ASSERT_EQ(screen->RowCount(), 900);
    // Reset right before the repaint, which draws at once and not later through the event loop.
    // The counter is therefore final on the next line.
    screen->mDelegate->mPaintCount = 0;
    screen->lbResults->viewport()->repaint();
    // Covers are asked for only by rows that are drawn.
    EXPECT_LT(screen->mDelegate->mPaintCount, 60);
    // Counts the matches whose cover is loading or has already come. The || binds tighter than the
    // ?:, so a match for which both hold still counts once.
    int downloading = 0;
    for (TTesselMatch* match : screen->BarcodeList()->getSearch(0)->Matches())
        downloading += match->ThumbDownloading() || !match->mThumbImageDataString.isEmpty() ? 1 : 0;
    EXPECT_LT(downloading, 60);

    // Rows scrolled into view wait with their pictures until the scroll ends.
    screen->lbResults->verticalScrollBar()->setValue(screen->lbResults->verticalScrollBar()->maximum() / 2);
    screen->lbResults->viewport()->repaint();
    // One row below the top one, as the top row may be only partly in view.
    const int middle = screen->lbResults->TopRow() + 1;
    EXPECT_TRUE(screen->RowNode(middle)->CoverPending());
    // Each poll repaints, because a cover is asked for only while its row is drawn. Without the
    // repaint nothing would start the download once the scroll has ended.
    EXPECT_TRUE(WaitFor([this, middle] {
        screen->lbResults->viewport()->repaint();
        return !screen->RowNode(middle)->CoverPending();
    }));
}

// --- Preview ---

TEST_F(AddScreenTest, ThePreviewShowsOnlyTheRowWhereTheSelectionStops)
{
    Open();
    ASSERT_TRUE(Search(QStringLiteral("abc")));
    // Lets a preview that the search itself has set off finish first, so that it is part of the
    // count taken next.
    WaitFor([] { return false; }, 700);
    const int before = screen->mPreviewRenderCount;
    // The rows change every 20 ms, faster than the preview follows. Rows 0 and 1 are left again
    // before their turn comes.
    for (int row = 0; row < 3; ++row) {
        screen->SelectResult(row);
        WaitFor([] { return false; }, 20);
    }
    ASSERT_TRUE(WaitFor([this, before] { return screen->mPreviewRenderCount > before; }, 2000));
    // The first render may not be the last one. This pause gives a second, unwanted render time to
    // happen, so the exact count of before + 1 means something.
    WaitFor([] { return false; }, 700);
    EXPECT_EQ(screen->mPreviewRenderCount, before + 1);
    EXPECT_EQ(screen->mLastPreviewMatch, screen->RowNode(2)->Match());
    // The detail came with the preview.
    EXPECT_TRUE(screen->RowNode(2)->Match()->mRetrieved);
}

TEST_F(AddScreenTest, PreviewLinksOpenOnlyWebAddressesAndTheCoverLinksStayInside)
{
    Open();
    ASSERT_TRUE(Search(QStringLiteral("abc")));
    screen->SelectResult(0);
    TTesselMatch* match = screen->GetSelectedMatch();
    match->mFrontCoverUrl = QStringLiteral("http://covers/front.png");
    // No file is created at this path; the test only compares the path that is handed on.
    match->mFrontCoverFile = folder.path() + QStringLiteral("/front.png");
    struct TCase {
        const char* address;
        bool opensOutside;
    };
    for (const TCase& c : {TCase{"https://example.org/page", true}, TCase{"http://example.org/", true},
                           TCase{"file:///etc/passwd", false}, TCase{"javascript:alert(1)", false},
                           TCase{"mailto:a@b.c", false}, TCase{"about:blank", false}}) {
        SCOPED_TRACE(c.address);
        screen->opened.clear();
        // Two outcomes are checked apart: what was opened outside, and whether the view itself may
        // go to the address. The https page gives one opened address and false, the file address
        // none and false, about:blank none and true.
        const bool stays = screen->wbPreviewBeforeNavigate2(QUrl(QString::fromLatin1(c.address)), true);
        EXPECT_EQ(screen->opened.size(), c.opensOutside ? 1u : 0u);
        EXPECT_EQ(stays, QString::fromLatin1(c.address) == QLatin1String("about:blank"));
    }
    screen->opened.clear();
    // front.html is the host of this address, so by its scheme it would pass as a web page. It has
    // to be recognised as the cover link before the rule for web addresses applies, or the browser
    // would get it.
    EXPECT_FALSE(screen->wbPreviewBeforeNavigate2(QUrl(QStringLiteral("http://front.html/")), true));
    ASSERT_EQ(screen->opened.size(), 1u);
    // Both the file and the web address of the front cover are set; the local file wins.
    EXPECT_EQ(screen->opened[0].toString(), match->mFrontCoverFile);
    // Only the back cover's address is known: it is used.
    match->mBackCoverUrl = QStringLiteral("http://covers/back.png");
    screen->opened.clear();
    screen->wbPreviewBeforeNavigate2(QUrl(QStringLiteral("http://back.html/")), true);
    ASSERT_EQ(screen->opened.size(), 1u);
    EXPECT_EQ(screen->opened[0].toString(), match->mBackCoverUrl);
    // The rendered page itself is shown.
    EXPECT_TRUE(screen->wbPreviewBeforeNavigate2(QUrl(QStringLiteral("file:///tmp/kvxdetails.html")), false));
    // Cover addresses in the detail become the local files, escaped alike.
    match->mFrontCoverUrl = QStringLiteral("http://covers/front.png?a=1&b=2");
    // The match holds the address with a plain & while the XML holds it as &amp;. Looking for the
    // plain form would find nothing, so the address has to be escaped before it is replaced.
    QString xml = QStringLiteral("<coverfront>http://covers/front.png?a=1&amp;b=2</coverfront>");
    screen->LocalizeCoverLinks(match, xml);
    EXPECT_EQ(xml, QStringLiteral("<coverfront>%1</coverfront>").arg(match->mFrontCoverFile));
}

// --- State files ---

TEST_F(AddScreenTest, TheResultsFileHoldsNoSearchesAfterTheScreenClosed)
{
    Open();
    ASSERT_TRUE(Search(QStringLiteral("abc")));
    TXmlDocument saved;
    // The search is on disk while the screen is still open, so the empty file found later is the
    // work of closing and not of a save that never happened.
    ASSERT_TRUE(saved.LoadFromFile(TfmAddFromAlmanexBase::StateFilePath(QStringLiteral("results"))));
    EXPECT_FALSE(saved.DocumentElement().ChildElements(QStringLiteral("search")).empty());
    screen->reject();
    delete screen;
    screen = nullptr;
    TXmlDocument after;
    // The file must still load: closing empties it and does not delete it.
    ASSERT_TRUE(after.LoadFromFile(TfmAddFromAlmanexBase::StateFilePath(QStringLiteral("results"))));
    EXPECT_TRUE(after.DocumentElement().ChildElements(QStringLiteral("search")).empty());
}

TEST_F(AddScreenTest, TheQueueIsThereAgainNextTime)
{
    Open(1);
    ASSERT_TRUE(Search(QStringLiteral("abc")));
    screen->reject();
    delete screen;
    screen = nullptr;
    // No search runs on the second screen, so its rows can only come from what the first one
    // saved. Unlike the results file, the barcode queue outlives the screen.
    Open(1);
    EXPECT_EQ(Captions(), QStringList({"abc 1", "abc 2", "abc 3"}));
}

TEST_F(AddScreenTest, AFlatMatchFileSplitsByBarcode)
{
    // A flat file has its matches right under the root, without search elements. The last match
    // has no barcode and must not get lost in the split.
    const QString flat = QStringLiteral(
        "<matches><match><id>1</id><description>A one</description><barcode>A</barcode></match>"
        "<match><id>2</id><description>A two</description><barcode>A</barcode></match>"
        "<match><id>3</id><description>B one</description><barcode>B</barcode></match>"
        "<match><id>4</id><description>no code</description></match></matches>");
    struct TCase {
        bool split;
        std::vector<int> counts;
    };
    // With the split, A gets ids 1 and 2, B gets id 3, and the match without a barcode a search of
    // its own: 2 + 1 + 1. Without it one search holds all four.
    for (const TCase& c : {TCase{true, {2, 1, 1}}, TCase{false, {4}}}) {
        SCOPED_TRACE(c.split);
        QFile file(TfmAddFromAlmanexBase::StateFilePath(QStringLiteral("flat")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(flat.toUtf8());
        file.close();
        delete screen;
        // Create is enough here: LoadSearchList is called directly and fills the local list, so
        // the screen need not be opened.
        screen = TTestAddScreen::Create();
        TAddTestSearchList list;
        screen->LoadSearchList(list, QStringLiteral("flat"), c.split);
        ASSERT_EQ(list.Count(), int(c.counts.size()));
        for (size_t i = 0; i < c.counts.size(); ++i) {
            EXPECT_EQ(list.getSearch(int(i))->GetMatchCount(), c.counts[i]);
            // What the file holds was found by a search once.
            EXPECT_TRUE(list.getSearch(int(i))->Searched());
        }
    }
}

TEST_F(AddScreenTest, ADamagedStateFileIsKeptAsideAndTheScreenOpensWithoutIt)
{
    const QString path = TfmAddFromAlmanexBase::StateFilePath(QStringLiteral("barcoderesults"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Three elements are opened and none is closed, as if the writing had stopped halfway.
    file.write("<searchlist><search><match>");
    file.close();
    const QString metaPath = TfmAddFromAlmanexBase::StateFilePath(QStringLiteral("barcodesyncmeta"));
    QFile meta(metaPath);
    ASSERT_TRUE(meta.open(QIODevice::WriteOnly));
    meta.write("not xml at all");
    meta.close();
    // Both damaged files must be written and closed by now, because the screen reads its state
    // while it opens.
    Open(1);
    EXPECT_EQ(screen->RowCount(), 0);
    EXPECT_TRUE(screen->laMessages->property("error").toBool());
    EXPECT_TRUE(QFile::exists(path + QStringLiteral(".damaged")));
    EXPECT_TRUE(QFile::exists(metaPath + QStringLiteral(".damaged")));
    QFile aside(path + QStringLiteral(".damaged"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    // The file set aside holds the same bytes as before, so nothing of the user's data is lost by
    // the failed load.
    EXPECT_EQ(aside.readAll(), QByteArray("<searchlist><search><match>"));
}

TEST_F(AddScreenTest, AStateFileThatCannotBeSavedSaysSo)
{
    // A folder in the file's place: no save can replace it.
    const QString path = TfmAddFromAlmanexBase::StateFilePath(QStringLiteral("results"));
    // A folder cannot be made where a file of that name exists, so any file goes first. If there
    // is none, the call just returns false.
    QFile::remove(path);
    ASSERT_TRUE(QDir().mkpath(path));
    Open();
    // The search itself still succeeds; only the save after it fails, and that is what the message
    // tells.
    ASSERT_TRUE(Search(QStringLiteral("abc")));
    EXPECT_TRUE(screen->laMessages->property("error").toBool());
    EXPECT_TRUE(screen->laMessages->text().contains(QStringLiteral("could not be saved"))) << screen->laMessages->text().toStdString();
    // Takes the folder away again, so it does not block a later save under the same name.
    QDir(path).removeRecursively();
}

} // namespace

namespace {

TEST_F(AddScreenTest, AltKeysActOnlyOnVisibleEnabledButtonsButAltEIsAlwaysTaken)
{
    Open();
    ASSERT_TRUE(Search(QStringLiteral("abc")));
    // The title tab shows no Add All footer.
    EXPECT_FALSE(screen->HandleAltKey(QLatin1Char('c')));
    EXPECT_TRUE(screen->HandleAltKey(QLatin1Char('e')));
    EXPECT_FALSE(screen->HandleAltKey(QLatin1Char('1')));
    screen->SelectResult(0);
    // Counted before the key, so the check holds for a collection that is not empty at the start.
    const int before = root.ItemList()->Count();
    EXPECT_TRUE(screen->HandleAltKey(QLatin1Char('a')));
    EXPECT_EQ(root.ItemList()->Count(), before + 1);
}

TEST_F(AddScreenTest, LinkModeSearchesAtOnceAndHandsBackACopyOfTheChosenResult)
{
    std::unique_ptr<TTesselMatch> chosen;
    // OpenForm does not return until the form is closed, so these steps are queued before it. They
    // run in the form's own event loop and find the screen as the active modal widget.
    QTimer::singleShot(0, [] {
        auto* screen = dynamic_cast<TTestAddScreen*>(QApplication::activeModalWidget());
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(WaitFor([screen] { return screen->RowCount() == 3 && screen->Status() == acIdle; }));
        // No add-anyway row in link mode, and only the Link footer.
        EXPECT_FALSE(screen->pnAddPreview->isVisible());
        screen->SelectResult(1);
        // The click closes the form and lets OpenForm return true.
        screen->btLink->click();
    });
    EXPECT_TRUE(TfmAddFromAlmanexBase::OpenForm([](QWidget* owner) { return TTestAddScreen::Create(owner); }, nullptr,
                                                QStringLiteral("linked"), chosen));
    // The screen is gone at this point, so the result must be a copy that chosen owns. Row 1 was
    // picked, which is the second result.
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->mDescription, QStringLiteral("linked 2"));
}

} // namespace

namespace {

TEST_F(AddScreenTest, CollapsingAParentWhoseChildWasSelectedSelectsTheParent)
{
    Open();
    // Set before the search, because the grouping shapes the rows that the search builds.
    screen->grouped = true;
    ASSERT_TRUE(Search(QStringLiteral("abc")));
    ASSERT_EQ(screen->RowCount(), 5); // the group, three results, the add-anyway row
    EXPECT_EQ(screen->RowNode(0)->mRightPicture, TRightPicture::Expand);
    // Row 2 is a result under the closed group. Hidden rows stay in the list, so RowCount is 5
    // whether the group is open or closed.
    EXPECT_TRUE(screen->lbResults->isRowHidden(2));
    screen->lbResultsGraphicRightClick(0);
    EXPECT_FALSE(screen->lbResults->isRowHidden(2));
    EXPECT_EQ(screen->RowNode(0)->mRightPicture, TRightPicture::Collapse);
    screen->SelectResult(2);
    // The second click closes the group while its child is current. A hidden row must not stay
    // current, so the selection moves up to row 0.
    screen->lbResultsGraphicRightClick(0);
    EXPECT_TRUE(screen->lbResults->isRowHidden(2));
    EXPECT_EQ(screen->lbResults->CurrentRow(), 0);
    // The expanded state lives in the results: a rebuild keeps it closed.
    screen->RebuildAndShow(false);
    EXPECT_TRUE(screen->lbResults->isRowHidden(2));
}

} // namespace

namespace {

TEST_F(AddScreenTest, AResultWhoseDetailCannotBeFetchedShowsTheBlankPage)
{
    Open();
    ASSERT_TRUE(Search(QStringLiteral("abc")));
    // Set after the search, and for the detail action only, so the results arrive as usual and
    // just their details fail.
    fake.Fault("/almanex.php", QStringLiteral("detail"), {TFault::ErrorEnvelope, 7, QStringLiteral("No detail"), 0});
    ASSERT_TRUE(WaitFor([this] { return screen->preview != nullptr; }, 2000));
    screen->SelectResult(1);
    TTesselMatch* match = screen->RowNode(1)->Match();
    ASSERT_TRUE(WaitFor([this, match] { return screen->mLastPreviewMatch == match; }, 4000));
    // The preview was rendered, yet the match does not count as retrieved: a failed detail is kept
    // apart from one that was fetched.
    EXPECT_FALSE(match->mRetrieved);
    ASSERT_FALSE(screen->preview->pages.empty());
    EXPECT_TRUE(screen->preview->pages.back().contains(QLatin1String("backdrop-default")));
    EXPECT_TRUE(screen->laMessages->property("error").toBool());
    // Not asked again: the blank page at once.
    const int requests = int(fake.Envelopes().size());
    const int renders = screen->mPreviewRenderCount;
    // Goes to another row and back at once, so that selecting row 1 is a change again. Row 0 is
    // left too soon to ask for its own detail.
    screen->SelectResult(0);
    screen->SelectResult(1);
    ASSERT_TRUE(WaitFor([this, renders] { return screen->mPreviewRenderCount > renders; }, 3000));
    EXPECT_EQ(screen->mLastPreviewMatch, match);
    int detailRequests = 0;
    const auto envelopes = fake.Envelopes();
    // The fake keeps every request, so the count starts at those made after the failure was shown.
    for (size_t i = size_t(requests); i < envelopes.size(); ++i)
        detailRequests += envelopes[i].action == QLatin1String("detail") ? 1 : 0;
    EXPECT_EQ(detailRequests, 0);
}

} // namespace

namespace {

TEST_F(AddScreenTest, ACoverChosenInTheCoverSearchReplacesTheResultsFrontCover)
{
    Open();
    ASSERT_TRUE(Search(QStringLiteral("abc")));
    screen->SelectResult(0);
    TTesselMatch* match = screen->GetSelectedMatch();
    const QString old = folder.path() + QStringLiteral("/old.png");
    const QString chosen = folder.path() + QStringLiteral("/chosen.png");
    // Both files must exist: the old one so that its removal can be seen, the other as the new
    // cover.
    for (const QString& path : {old, chosen}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(FakeCoverPng(QStringLiteral("x")));
    }
    match->mFrontCoverFile = old;
    // The dialog is a shared hook, and this one holds a reference to a local variable. It has to
    // be taken out again before the test ends.
    TfmAddFromAlmanexBase::SetCoverSearchDialog([&chosen](QWidget*, TTesselMatch&, QString& file, QString& url) {
        file = chosen;
        url = QStringLiteral("https://covers.example/chosen.png");
        return true;
    });
    screen->wbPreviewBeforeNavigate2(QUrl(QStringLiteral("http://searchcover.html/")), true);
    TfmAddFromAlmanexBase::SetCoverSearchDialog({});
    EXPECT_EQ(match->mFrontCoverFile, chosen);
    EXPECT_TRUE(match->mHasCustomCover);
    // The replaced file is deleted, so covers that no result uses do not pile up.
    EXPECT_FALSE(QFile::exists(old));
    // A search that returns no file changes nothing.
    TfmAddFromAlmanexBase::SetCoverSearchDialog([](QWidget*, TTesselMatch&, QString&, QString&) { return false; });
    screen->wbPreviewBeforeNavigate2(QUrl(QStringLiteral("http://searchcover.html/")), true);
    TfmAddFromAlmanexBase::SetCoverSearchDialog({});
    EXPECT_EQ(match->mFrontCoverFile, chosen);
}

} // namespace
