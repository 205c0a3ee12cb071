// The comic add screen's result tree: barcode rows, the show-all row that
// is never checked and opens the series on the title tab, expanding a
// series, the ownership, variant and number filters per tab, the series
// order commands, and the captions and notes.
#include "ComicAddScreenFixtures.h"
#include "support/QStringPrinter.h"
#include "ui/add/cResultList.h"

#include <QScrollBar>

namespace ik::test {
namespace {

using ComicResultTree = ComicAddScreenTest;

// Builds the vector by push_back because a unique_ptr can only be moved. A braced initializer list
// copies its elements, so vector{std::move(match)} would not compile.
std::vector<std::unique_ptr<TTesselMatch>> One(std::unique_ptr<TTesselMatch> match)
{
    std::vector<std::unique_ptr<TTesselMatch>> list;
    list.push_back(std::move(match));
    return list;
}

TEST_F(ComicResultTree, BarcodeRowsAreAPlainRowForOneIssueAndASeriesRowForSeveral)
{
    Open(2);
    TTesselSearchList& list = *screen->BarcodeList();
    // Rows are checked by index from 0 below, so nothing may be left in the list before the two
    // searches are added.
    list.ClearAndFree();
    AddSearch(list, One(SeriesResult(101, QStringLiteral("Star Pilot"), {1}, 5001)), QStringLiteral("111"));
    AddSearch(list, One(SeriesResult(102, QStringLiteral("Comet Tales"), {1, 2, 3}, 6001)), QStringLiteral("222"));
    screen->RebuildAndShow(true);
    // Row 0 is the issue found for 111, shown without a series row above it. Row 1 is the series
    // found for 222, and rows 2 to 4 are its three issues.
    EXPECT_EQ(Levels(), (std::vector<int>{0, 0, 1, 1, 1}));
    EXPECT_TRUE(dynamic_cast<TIssueMatch*>(screen->RowNode(0)->Match()));
    EXPECT_TRUE(dynamic_cast<TSeriesMatch*>(screen->RowNode(1)->Match()));
    // A lone issue is checked; the several issues wait for the user's pick.
    EXPECT_TRUE(screen->RowNode(0)->Checked());
    EXPECT_EQ(screen->RowNode(1)->CheckedChilds(), 0);
    EXPECT_EQ(screen->RowNode(1)->mNotes.contains(QStringLiteral("3 results for this barcode")), true);
    // Picking one issue names it on the series row.
    screen->SetItemChecked(3, true);
    // The series is row 1 and its issues start at row 2, so the row 3 just checked is #2.
    EXPECT_EQ(screen->RowNode(1)->mCaption, QStringLiteral("Comet Tales #2"));
}

TEST_F(ComicResultTree, TheShowAllRowIsNeverCheckedAndOpensTheSeriesOnTheTitleTab)
{
    Open(4);
    TTesselSearchList& list = *screen->GetCurrentSearchList();
    std::unique_ptr<TTesselMatch> series = SeriesResult(101, QStringLiteral("Star Pilot"), {1, 2}, 5001);
    // Expanded has to be set before the match is moved into the list. A collapsed series would
    // give one row, and there would be no issue rows and no show-all row to test.
    series->SetExpanded(true);
    AddSearch(list, One(std::move(series)));
    screen->RebuildAndShow(true);
    // Stops the test here if the tree differs, because row 3 is dereferenced next.
    ASSERT_EQ(Captions(), (QStringList{QStringLiteral("Star Pilot"), QStringLiteral("#1"), QStringLiteral("#2"),
                                       QStringLiteral("Click to show all issues")}));
    TResultListItem* showAll = screen->RowNode(3);
    EXPECT_FALSE(screen->CanCheckItem(showAll));
    EXPECT_TRUE(ShowsPlaceholderRowPicture(3));
    EXPECT_FALSE(ShowsPlaceholderRowPicture(1));
    // Checks again after unchecking, so a show-all row that picks up a check mark only on the
    // second round is caught too.
    for (bool checked : {true, false, true}) {
        screen->SelectResult(1);
        screen->CheckAllIssues(checked);
        // The selected row is an issue, yet its whole series is checked. The count is 2 although
        // the series has three child rows, because the show-all row doesn't count.
        EXPECT_EQ(screen->RowNode(0)->CheckedChilds(), checked ? 2 : 0);
        EXPECT_FALSE(screen->RowNode(3)->Checked());
    }
    // A click on it searches the whole series on the title tab.
    screen->SelectResult(3);
    emit screen->lbResults->clicked(screen->lbResults->ResultModel()->index(3));
    // The search is asynchronous, so both signs of its end are awaited: the title tab is current
    // and five rows are there. The local result had two issues, so a series row with four issues
    // can only come from the new search.
    ASSERT_TRUE(WaitFor([this] { return screen->CurrentTab() == 0 && screen->RowCount() == 5; }));
    WaitIdle();
    EXPECT_EQ(Levels(), (std::vector<int>{0, 1, 1, 1, 1}));
    EXPECT_EQ(screen->RowNode(0)->mCaption, QStringLiteral("Star Pilot"));
}

TEST_F(ComicResultTree, ExpandingASeriesOnTheTitleTabFetchesItsIssues)
{
    Open(0);
    ASSERT_TRUE(SearchTitle(QStringLiteral("star pilot")));
    ASSERT_EQ(Captions(), (QStringList{QStringLiteral("Star Pilot"), QStringLiteral("Star Pilot: Year One")}));
    EXPECT_EQ(screen->RowNode(0)->mNotes, QStringLiteral("<body><IND x=\"0\">Northwind Press<br/><IND x=\"0\">"
                                                         "4 issues (2011 - 2014)</body>"));
    // With a single issue the note uses the singular and one year, where the series above shows
    // the plural and a range.
    EXPECT_EQ(screen->RowNode(1)->mNotes, QStringLiteral("<body><IND x=\"0\">Northwind Press<br/><IND x=\"0\">"
                                                         "1 issue (2015)</body>"));
    screen->ExpandRow(0);
    // The four issues are inserted below row 0, which moves the second series from row 1 to row 5.
    EXPECT_EQ(Levels(), (std::vector<int>{0, 1, 1, 1, 1, 0}));
    EXPECT_EQ(screen->RowNode(3)->mCaption, QStringLiteral("#2A"));
    // A major key issue carries its picture in the notes.
    EXPECT_TRUE(screen->RowNode(1)->mNotes.contains(QStringLiteral("idx:22")));
}

// The notes are drawn as lines of text and pictures: no tag, no entity and
// no cut series period reaches the row or its tooltip.
TEST_F(ComicResultTree, RowNotesAreDrawnAsTextAndPicturesNeverAsMarkup)
{
    Open(0);
    ASSERT_TRUE(SearchTitle(QStringLiteral("star pilot")));
    screen->ExpandRow(0);
    ASSERT_GE(screen->RowCount(), 5);
    // ParseNotes splits the same markup the row holds. One <br/> between publisher and issue count
    // makes two lines.
    const std::vector<TNoteLine> series = ParseNotes(screen->RowNode(0)->mNotes);
    ASSERT_EQ(series.size(), 2u);
    EXPECT_EQ(series[0].PlainText(), QStringLiteral("Northwind Press"));
    EXPECT_EQ(series[1].PlainText(), QStringLiteral("4 issues (2011 - 2014)"));
    // Issue #1 is a major key: its mark is a picture the list has.
    const std::vector<TNoteLine> key = ParseNotes(screen->RowNode(1)->mNotes);
    ASSERT_FALSE(key.empty());
    ASSERT_EQ(key[0].runs.size(), 1u);
    EXPECT_EQ(key[0].runs[0].picture, 22);
    for (int row = 0; row < screen->RowCount(); ++row) {
        const QString tip = screen->lbResults->model()->index(row, 0).data(Qt::ToolTipRole).toString();
        // The search is case-sensitive, so "IND" finds the tag and not the same letters in lower
        // case inside a title or publisher.
        for (const char* markup : {"<", "&nbsp;", "IND", "body"})
            EXPECT_FALSE(tip.contains(QLatin1String(markup))) << row << " " << qPrintable(tip);
    }
}

// Needs no screen and no fixture, as ParseNotes works on the string alone.
TEST(ResultNotes, TheMarkupParsesIntoIndentedLinesOfTextAndPictures)
{
    // The texts and indents run in parallel, one entry of each for every line expected from the
    // markup.
    struct TCase {
        QString markup;
        QStringList lines;
        std::vector<int> indents;
    };
    // &nbsp; becomes the no-break space U+00A0, which doesn't compare equal to an ordinary space,
    // so the expected text is put together with it.
    const QString nbsp(QChar(0x00A0));
    // The cases cover x="4" giving indent 4, picture 24 shown as [24] in plain text, and an empty
    // body still giving one empty line. Named and numeric entities are decoded, so &#65; gives A,
    // while a lone & and a tag that is cut off stay as text.
    for (const TCase& c : {
             TCase{QStringLiteral("<body><IND x=\"0\">Brass &amp; Bell<br/><IND x=\"4\">3 issues (1999 - 2001)</body>"),
                   {QStringLiteral("Brass & Bell"), QStringLiteral("3 issues (1999 - 2001)")}, {0, 4}},
             TCase{QStringLiteral("<body><IND x=\"0\"><IMG src=\"idx:24\"><br/><IND x=\"0\">May 2011&nbsp;|&nbsp;First</body>"),
                   {QStringLiteral("[24]"), QStringLiteral("May 2011") + nbsp + QStringLiteral("|") + nbsp + QStringLiteral("First")},
                   {0, 0}},
             TCase{QStringLiteral("<body></body>"), {QString()}, {0}},
             TCase{QStringLiteral("plain &lt;text&gt; &#65; & more"), {QStringLiteral("plain <text> A & more")}, {0}},
             TCase{QStringLiteral("cut <IND"), {QStringLiteral("cut <IND")}, {0}},
         }) {
        const std::vector<TNoteLine> lines = ParseNotes(c.markup);
        QStringList texts;
        std::vector<int> indents;
        for (const TNoteLine& line : lines) {
            texts << line.PlainText();
            indents.push_back(line.indent);
        }
        EXPECT_EQ(texts, c.lines) << qPrintable(c.markup);
        EXPECT_EQ(indents, c.indents) << qPrintable(c.markup);
    }
}

TEST_F(ComicResultTree, FiltersActOnlyOnTheirTabs)
{
    Open(0);
    TComic* owned = AddComic(QStringLiteral("Star Pilot"), 1, 7001, csInCollection);
    TComic* wanted = AddComic(QStringLiteral("Star Pilot"), 2, 7002, csWanted);
    // These matches live on the stack and never enter a result list. ShowMatch decides from their
    // fields and from the screen's tab, mode and filters.
    TIssueMatch ownedMatch({}), wantedMatch({}), variant({}), plain({});
    ownedMatch.mIssueNr = 1;
    ownedMatch.mAlreadyInCollectionStatus = csInCollection;
    ownedMatch.mCollectionItem = owned;
    wantedMatch.mIssueNr = 2;
    wantedMatch.mAlreadyInCollectionStatus = csWanted;
    wantedMatch.mCollectionItem = wanted;
    // Shares number 2 with the wanted match, so the number filter at the end keeps it while it
    // drops plain, which is number 3.
    variant.mIssueNr = 2;
    variant.mIsVariant = true;
    plain.mIssueNr = 3;
    struct TCase {
        int tab;
        TComicAddMode mode;
        bool ownedShown, wantedShown, variantShown;
    };
    // With "not owned" and "hide variants" set, tabs 0 and 4 apply both filters, tabs 1 and 2
    // ignore both, and tab 3 applies only the variant filter. A wanted comic counts as owned in
    // aComics mode but is shown in aMissing mode.
    const TCase cases[] = {
        {0, aComics, false, false, false}, {4, aComics, false, false, false}, {0, aMissing, false, true, false},
        {1, aComics, true, true, true},    {2, aComics, true, true, true},    {3, aComics, true, true, false},
    };
    for (const TCase& c : cases) {
        // Tab 0 occurs twice, so the mode is added to the number to tell the two cases apart in a
        // failure message.
        SCOPED_TRACE(c.tab * 10 + int(c.mode));
        screen->SetComicAddMode(c.mode);
        screen->tcSearches->setCurrentIndex(c.tab);
        WaitIdle();
        // Set again in each round, because the round before ended by opening both filters.
        screen->SetIssueFilter(siNotOwned);
        screen->SetVariantFilter(hvHide);
        EXPECT_EQ(screen->ShowMatch(&ownedMatch), c.ownedShown);
        EXPECT_EQ(screen->ShowMatch(&wantedMatch), c.wantedShown);
        EXPECT_EQ(screen->ShowMatch(&variant), c.variantShown);
        EXPECT_TRUE(screen->ShowMatch(&plain));
        // With the filters open the same matches must show, which proves that the filters hid them
        // and not the tab.
        screen->SetIssueFilter(siAll);
        screen->SetVariantFilter(hvShow);
        EXPECT_TRUE(screen->ShowMatch(&ownedMatch) && screen->ShowMatch(&variant));
    }
    // The number filter keeps only its issue.
    screen->SetIssueNrFilter(2);
    EXPECT_FALSE(screen->ShowMatch(&plain));
    EXPECT_TRUE(screen->ShowMatch(&variant));
}

TEST_F(ComicResultTree, SeriesOrderByTitleTwiceReversesAndByPublisherStartsAscending)
{
    Open(0);
    TTesselSearchList& list = *screen->SearchList();
    std::vector<std::unique_ptr<TTesselMatch>> results;
    // Added in an order that is neither ascending nor descending, so each sort below visibly
    // changes the rows.
    results.push_back(SeriesResult(1, QStringLiteral("Beta"), {}, 0));
    results.push_back(SeriesResult(2, QStringLiteral("Alpha"), {}, 0));
    results.push_back(SeriesResult(3, QStringLiteral("Gamma"), {}, 0));
    AddSearch(list, std::move(results));
    screen->RebuildAndShow(true);
    EXPECT_EQ(Captions(), (QStringList{QStringLiteral("Beta"), QStringLiteral("Alpha"), QStringLiteral("Gamma")}));
    screen->SetSeriesSortField(0);
    EXPECT_EQ(Captions(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")}));
    screen->SetSeriesSortField(0);
    EXPECT_EQ(Captions(), (QStringList{QStringLiteral("Gamma"), QStringLiteral("Beta"), QStringLiteral("Alpha")}));
    // The direction is descending at this point. Choosing a different field must set it back to 1
    // and not carry the -1 over.
    screen->SetSeriesSortField(1);
    EXPECT_EQ(SeriesMatchSortField, 1);
    EXPECT_EQ(SeriesMatchSortDirection, 1);
    EXPECT_TRUE(screen->cmdSortSeriesByPublisher->isChecked());
}

// The pull list's next search (a new period or mode) sorts by the order the
// user chose last, and that order is what the screen stores.
TEST_F(ComicResultTree, ThePullListsChosenOrderHoldsForItsNextSearch)
{
    Open(3);
    // The second call with the same field reverses it, leaving field 1 and direction -1.
    screen->SetSeriesSortField(1);
    screen->SetSeriesSortField(1);
    // The sort order is global state. It is overwritten with other values, so the checks below
    // pass only if SetSearchCriteria puts the pull list's own order back.
    SeriesMatchSortField = 255;
    SeriesMatchSortDirection = 1;
    TComicNewReleasesSearch next{TLogCallback()};
    screen->PullListTab()->SetSearchCriteria(next);
    EXPECT_EQ(SeriesMatchSortField, 1);
    EXPECT_EQ(SeriesMatchSortDirection, -1);
    const QString section = screen->objectName();
    screen->SaveSettings();
    // The default 0 differs from both expected values, so a setting that was not written fails the
    // check.
    EXPECT_EQ(Prefs->Ini().ReadInteger(section, QStringLiteral("Pull List Sort Field"), 0), 1);
    EXPECT_EQ(Prefs->Ini().ReadInteger(section, QStringLiteral("Pull List Sort Order"), 0), -1);
}

TEST_F(ComicResultTree, TheIssueTabListsIssuesFlatWithTheirSeries)
{
    Open(1);
    screen->cbIssue->setText(QStringLiteral("star pilot 1"));
    screen->btSearchClick();
    WaitIdle();
    // No series row stands above these issues, so each caption has to name its series. Issue
    // number 1 exists in both series whose title matches.
    EXPECT_EQ(Captions(), (QStringList{QStringLiteral("Star Pilot #1"), QStringLiteral("Star Pilot: Year One #1")}));
    EXPECT_EQ(Levels(), (std::vector<int>{0, 0}));
    EXPECT_TRUE(screen->RowNode(0)->Checked());
}

} // namespace
} // namespace ik::test

#include "services/DpiUtils.h"

namespace ik::test {
namespace {

// The rows' captions: bold, 10 points on series rows and 11 on issue rows,
// the show-all row as the list's own; the painted rows use these fonts and
// the caption place a little lower, as high as the font plus 8.
TEST_F(ComicResultTree, CaptionFontsAndPlaceFollowTheRowKind)
{
    Open(4);
    TTesselSearchList& list = *screen->GetCurrentSearchList();
    std::unique_ptr<TTesselMatch> series = SeriesResult(101, QStringLiteral("Star Pilot"), {1}, 5001);
    series->SetExpanded(true);
    AddSearch(list, One(std::move(series)));
    screen->RebuildAndShow(true);
    ASSERT_EQ(Captions(), (QStringList{QStringLiteral("Star Pilot"), QStringLiteral("#1"),
                                       QStringLiteral("Click to show all issues")}));
    struct TCase {
        int row;
        bool bold;
        int size;
    };
    for (const TCase& c : {TCase{0, true, 10}, TCase{1, true, 11}, TCase{2, false, 8}}) {
        SCOPED_TRACE(c.row);
        const TResultListItem* node = screen->RowNode(c.row);
        QFont font;
        QColor color;
        screen->SetCaptionFont(font, color, node->Match(), node->Level());
        EXPECT_EQ(font.bold(), c.bold);
        EXPECT_EQ(font.pointSize(), c.size);
        // A default QColor is invalid, so a valid one shows that SetCaptionFont has set it.
        EXPECT_TRUE(color.isValid());
    }
    QFont eleven;
    eleven.setPointSize(11);
    const QRect rect = screen->lbResultsItemCaptionRect(QRect(40, 100, 200, 14), eleven);
    // Left edge and width are kept and the top moves down by a scaled 3. The height comes from the
    // font, 15 + 8 = 23 before scaling, and not from the 14 passed in.
    EXPECT_EQ(rect, QRect(40, 100 + ScaleByDPI(3), 200, ScaleByDPI(15 + 8)));

    // Painting asks the screen for each drawn row's font and place.
    int fonts = 0;
    int places = 0;
    const auto font = screen->mDelegate->mCaptionFont;
    const auto place = screen->mDelegate->mCaptionRect;
    // Counts the call and passes it on to the saved function, so the rows are painted as before.
    screen->mDelegate->mCaptionFont = [&](QFont& f, QColor& c, const TResultListItem* n) { ++fonts; font(f, c, n); };
    screen->mDelegate->mCaptionRect = [&](const QRect& r, const QFont& f) { ++places; return place(r, f); };
    // grab() renders the list at once, so the counters are complete when it returns.
    screen->lbResults->grab();
    // A row may be painted more than once, so only the lower bound is fixed. Each request for a
    // font must still be matched by one for a place.
    EXPECT_GE(fonts, 3);
    EXPECT_EQ(places, fonts);
    // The counting lambdas refer to locals of this test, while the screen belongs to the fixture
    // and outlives them, so the saved functions go back before the test ends.
    screen->mDelegate->mCaptionFont = font;
    screen->mDelegate->mCaptionRect = place;
}

} // namespace
} // namespace ik::test
