// Arranging the comic main window: the seven layouts and their sizes, the
// alphabet bar, the language fall-back, the statistics panel, the shelf
// looks and the collection tabs.
#include "MainWindowFixtures.h"

#include "model/cLookupItems.h"
#include "services/MessageDialogs.h"
#include "services/dLocalisation.h"
#include "ui/main/cAlphabetBar.h"
#include "ui/main/cMainTreeModel.h"
#include "ui/main/cStatisticsChart.h"

#include <QLabel>
#include <QMenu>
#include <QPieSeries>
#include <QSplitter>
#include <QScrollBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

using ik::test::TComicRow;
using ik::test::TComicWindowOf;

// The window with its saves and questions counted.
class TArrangeForm : public TfmMain {
public:
    // Counts the calls of SaveDatabase; tests compare it before and after an action.
    int saves = 0;
    int moveQuestions = 0;
    bool moveAnswer = true;
    // Reports success without writing anything, so the window carries on as after a real save.
    bool SaveDatabase() override
    {
        ++saves;
        return true;
    }
    using TfmMainBase::GetSelectedCount;
    using TfmMain::CalcStats;
    using TfmMain::SelectItem;
    using TfmMain::ViewControl;
    using TfmMain::ListItemCount;

protected:
    // Answers the question from moveAnswer instead of showing it, so a test can play a user who
    // refuses.
    bool ConfirmCollectionMove(const QString&) override
    {
        ++moveQuestions;
        return moveAnswer;
    }
};

using TComicWindow = TComicWindowOf<TArrangeForm>;

// Each comic gets a series of its own, so the count is also the number of different values. Three
// digits keep the name order equal to the number order: "Series 009" comes before "Series 010".
std::vector<TComicRow> Series(int count, const QString& prefix = QStringLiteral("Series"))
{
    std::vector<TComicRow> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back({QStringLiteral("%1 %2").arg(prefix).arg(i, 3, 10, QLatin1Char('0')), 1, QString()});
    return rows;
}

// Handling one event may post others, as when a resize leads to a new layout, so a single round
// may not be enough. It does not wait for anything that takes time, such as a timer.
void Settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// --- Layouts ------------------------------------------------------------------------

TEST(MainLayouts, TheSameLayoutAgainChangesNothing)
{
    TComicWindow form({{"Batman", 1, "One"}});
    form->resize(1200, 800);
    Settle();
    const int type = form->mScreenLayoutType;
    const QList<int> outer = form->ParentSplitter()->sizes();
    const QList<int> inner = form->BottomSplitter()->sizes();
    // The counter shows whether the list was rebuilt, which equal panel sizes alone would not
    // reveal.
    const int refreshes = form->RefreshCount();
    form->LayoutCommand(type)->trigger();
    EXPECT_EQ(form->ParentSplitter()->sizes(), outer);
    EXPECT_EQ(form->BottomSplitter()->sizes(), inner);
    EXPECT_EQ(form->RefreshCount(), refreshes);
}

TEST(MainLayouts, EachLayoutPutsThePanelsWhereItsTableSays)
{
    TComicWindow form({{"Batman", 1, "One"}});
    form->resize(1200, 800);
    Settle();
    // For each layout: the direction of the outer splitter, that of the inner one, and whether the
    // tree sits directly in the outer one.
    const struct {
        int type;
        Qt::Orientation parent;
        Qt::Orientation bottom;
        bool treeInParent;
    } cases[] = {{0, Qt::Horizontal, Qt::Horizontal, false}, {1, Qt::Vertical, Qt::Vertical, false},
                 {2, Qt::Horizontal, Qt::Vertical, true},     {3, Qt::Vertical, Qt::Horizontal, false},
                 {4, Qt::Vertical, Qt::Horizontal, true},     {5, Qt::Vertical, Qt::Vertical, false},
                 {6, Qt::Horizontal, Qt::Horizontal, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        form->SwitchLayout(c.type, true);
        EXPECT_EQ(form->ParentSplitter()->orientation(), c.parent);
        EXPECT_EQ(form->BottomSplitter()->orientation(), c.bottom);
        QWidget* tree = form->LayoutPanelWidget(TfmMainBase::lpTree);
        // Compares two truth values: being a direct child of the outer splitter must agree with
        // the table.
        EXPECT_EQ(tree->parentWidget() == form->ParentSplitter(), c.treeInParent);
        EXPECT_EQ(form->LayoutCommand(c.type)->isChecked(), true);
        // Layouts 5 and 6 have two panels only and do without the tree.
        EXPECT_EQ(form->mTreeShowing, c.type != 5 && c.type != 6);
    }
}

TEST(MainLayouts, TwoPanelsHideTheTreeAndBackRestoresItsSize)
{
    TComicWindow form({{"Batman", 1, "One"}});
    form->resize(1200, 800);
    form->SwitchLayout(0, true);
    Settle();
    QWidget* tree = form->LayoutPanelWidget(TfmMainBase::lpTree);
    ASSERT_FALSE(tree->isHidden());
    // Sets a known width that can be recognised after the tree has been hidden and brought back.
    form->ApplyPanelSize(237, 0, false, TfmMainBase::lpTree);
    Settle();
    EXPECT_EQ(form->GetPanelSize(TfmMainBase::lpTree).width(), 237);
    form->SwitchLayout(6, true);
    Settle();
    EXPECT_TRUE(tree->isHidden());
    EXPECT_FALSE(form->mTreeShowing);
    // Without the tree there is no other place to choose a folder.
    EXPECT_TRUE(form->Views()->FoldersInList()) << "the folders go into the list";
    form->SwitchLayout(0, true);
    Settle();
    EXPECT_FALSE(tree->isHidden());
    EXPECT_EQ(form->GetPanelSize(TfmMainBase::lpTree).width(), 237);
    // The width is kept in the record of layout 0, so the detour over layout 6 must leave it
    // alone.
    EXPECT_EQ(form->mScreenLayouts[0].treeWidth, 237);
}

TEST(MainLayouts, ACollapsedPanelKeepsItsOpenSize)
{
    TComicWindow form({{"Batman", 1, "One"}});
    form->resize(1200, 800);
    form->SwitchLayout(0, true);
    Settle();
    form->ApplyPanelSize(320, 0, false, TfmMainBase::lpInfo);
    Settle();
    const QSplitter* outer = form->ParentSplitter();
    // Reads the width the splitter really gave, which need not be the 320 asked for; the later
    // checks compare with this one.
    const int open = outer->sizes().value(outer->indexOf(form->pnInfo));
    ASSERT_GT(open, 0);
    form->SetPanelClosed(TfmMainBase::lpInfo, true);
    Settle();
    EXPECT_EQ(outer->sizes().value(outer->indexOf(form->pnInfo)), 0);
    // The splitter says 0 for the closed panel while GetPanelSize still answers the width to open
    // it with. Storing the 0 would lose that width.
    EXPECT_EQ(form->GetPanelSize(TfmMainBase::lpInfo).width(), open) << "the open size";
    // Going to another layout and back sends both the closed state and the open width through the
    // stored record.
    form->SwitchLayout(1, true);
    form->SwitchLayout(0, true);
    Settle();
    EXPECT_TRUE(form->PanelClosed(TfmMainBase::lpInfo)) << "it comes back closed";
    form->SetPanelClosed(TfmMainBase::lpInfo, false);
    Settle();
    EXPECT_EQ(outer->sizes().value(outer->indexOf(form->pnInfo)), open);
}

TEST(MainLayouts, StoredSizesLargerThanTheWindowAreCut)
{
    TComicWindow form({{"Batman", 1, "One"}});
    form->resize(1000, 700);
    Settle();
    // Written straight into the record, like a size kept from a much larger window. The panel is
    // marked open so that the width counts.
    form->mScreenLayouts[0].infoWidth = 50000;
    form->mScreenLayouts[0].infoClosed = false;
    form->SwitchLayout(0, true);
    Settle();
    const int width = form->GetPanelSize(TfmMainBase::lpInfo).width();
    EXPECT_GT(width, 0);
    // The exact width depends on the other panels, so only the limits are checked: visible, and no
    // wider than its splitter.
    EXPECT_LE(width, form->ParentSplitter()->width());
}

// The filter panel's slide: the info panel on the right takes the slide's
// width when the slide collapses and gives it back when it opens.
TEST(MainLayouts, TheFilterSlideResizesTheRightPanel)
{
    TComicWindow form({{"Batman", 1, ""}});
    form->resize(1200, 800);
    form->SwitchLayout(0, true);
    form->ApplyPanelSize(300, 0, false, TfmMainBase::lpInfo);
    Settle();
    const int before = form->GetPanelSize(TfmMainBase::lpInfo).width();
    // Begin and end belong together: the first call stops the explorer panel from repainting, and
    // FilterSlideCollapsed turns that on again. Without the second call the panel would stay
    // frozen.
    form->FilterSlideBeginCollapse(100);
    EXPECT_FALSE(form->pnExplorer->updatesEnabled());
    form->FilterSlideCollapsed();
    EXPECT_TRUE(form->pnExplorer->updatesEnabled());
    // The 100 pixels set free by the slide are added to the info panel, for example 300 becoming
    // 400.
    EXPECT_EQ(form->GetPanelSize(TfmMainBase::lpInfo).width(), before + 100);
    form->FilterSlideBeginExpand();
    form->FilterSlideExpanded(100);
    // Opening takes back exactly what collapsing gave, so repeated slides do not make the panel
    // creep.
    EXPECT_EQ(form->GetPanelSize(TfmMainBase::lpInfo).width(), before);
}

// --- Alphabet bar -----------------------------------------------------------------------

QStringList LitLetters(TfmMainBase& form)
{
    // Keeps the order of the bar's labels, so comparing the result checks the order as well as the
    // letters.
    QStringList lit;
    for (QLabel* label : form.pnAlphabetBar->Labels())
        if (label->property("clickable").toBool())
            lit << label->text();
    return lit;
}

TEST(MainAlphabetBar, FirstLettersOfTheSeriesLightTheirLabels)
{
    // An accented capital counts as its base letter and case is ignored, so the first row lights E
    // and B. Digits and signs share the # label: "!Bang" goes there and not to B. "All" is lit in
    // both cases.
    const struct {
        std::vector<TComicRow> comics;
        QStringList lit;
    } cases[] = {
        {{{QString::fromUtf8("\u00C9clair"), 1, ""}, {"batman", 1, ""}, {"123 Go", 1, ""}}, {"All", "#", "B", "E"}},
        {{{"123", 1, ""}, {"!Bang", 1, ""}}, {"All", "#"}},
    };
    for (const auto& c : cases) {
        TComicWindow form(c.comics);
        form->SetAlphabetBarVisible(true);
        form->UpdateAlphabetBar();
        EXPECT_EQ(LitLetters(*form), c.lit);
    }
}

TEST(MainAlphabetBar, HidingTheBarKeepsNoLetterFilter)
{
    TComicWindow form({{"Batman", 1, ""}, {"Superman", 1, ""}});
    form->SetAlphabetBarVisible(true);
    // One of the two comics begins with B, so the list shrinks to 1.
    form->OnAlphabetLetterClick('B');
    EXPECT_EQ(form->mCurrentAlphabetSelection, 'B');
    EXPECT_EQ(form.ListCount(), 1);
    form->acShowAlphabetBarExecute();
    EXPECT_TRUE(form->pnAlphabetBar->isHidden());
    // With the bar hidden there would be no label left to lift the filter, so hiding it resets the
    // letter and the list is back at 2.
    EXPECT_EQ(form->mCurrentAlphabetSelection, 0);
    EXPECT_EQ(form.ListCount(), 2);
}

// --- Language --------------------------------------------------------------------------

TEST(MainLanguage, ARefusedLanguageFallsBackToEnglishSilently)
{
    TComicWindow form({{"Batman", 1, ""}});
    int messages = 0;
    // Messages are counted here instead of shown; the count has to stay at 0.
    SetInfoMessageHandler([&](const QString&) { ++messages; });
    form->SetLanguage(9);
    // The handler refers to a local variable, so it is taken out before that variable goes out of
    // scope.
    SetInfoMessageHandler(nullptr);
    EXPECT_EQ(dmLocalisation().siLangDisp.ActiveLanguage(), 1);
    EXPECT_EQ(Prefs->LanguageIndex(), 1);
    EXPECT_EQ(messages, 0);
}

// --- Statistics -------------------------------------------------------------------------

TEST(MainStatistics, ElevenValuesShowBarsTenAPieUnlessKept)
{
    // The two sides of the limit: 10 values still make a pie (0), 11 make bars (1).
    for (const int values : {10, 11}) {
        SCOPED_TRACE(values);
        TComicWindow form(Series(values));
        form->mStatsFieldID = 10; // the series
        form->CalcStats(-5, false, true);
        EXPECT_EQ(form->StatsResult().valueCount, values);
        EXPECT_EQ(form->mChartType, values > 10 ? 1 : 0);
        EXPECT_EQ(form->chMain->ChartKind(), form->mChartType);
        const int held = form->mChartType;
        // With true as the second argument the kind held before has to survive the new count.
        form->CalcStats(-5, true, true);
        EXPECT_EQ(form->mChartType, held);
    }
}

TEST(MainStatistics, NoRecountWhenTheFieldIsUnchangedAndNotForced)
{
    TComicWindow form(Series(3));
    form->mStatsFieldID = 10;
    form->CalcStats(-5, false, true);
    const int runs = form->StatsCountRuns();
    // The same field without force: the numbers at hand are used again and the run counter stands
    // still.
    form->CalcStats(-5, false, false);
    EXPECT_EQ(form->StatsCountRuns(), runs);
    form->CalcStats(-5, false, true);
    // Exactly one more, so a forced call counts once and not several times.
    EXPECT_EQ(form->StatsCountRuns(), runs + 1);
}

// Two series whose names agree in their first 30 characters have the same
// label; a click on the second one's bar selects its own folder.
TEST(MainStatistics, AClickOnABarSelectsThatValuesOwnFolder)
{
    const QString common = QStringLiteral("The Amazing Adventures Of The Spectacular");
    // "Two" has two comics and "One" has one, so by count "Two" would come first. Sorting by name,
    // set below, makes bar 0 "One" and bar 1 "Two".
    TComicWindow form({{common + " One", 1, ""}, {common + " Two", 1, ""}, {common + " Two", 2, ""}});
    form->mStatsFieldID = 10;
    form->mChartSortMode = csName;
    form->CalcStats(-5, true, true);
    form->mChartType = 1;
    form->UpdateStats();
    const auto& bars = form->chMain->Bars();
    ASSERT_EQ(bars.size(), 2u);
    // The first 30 characters end after "Of The ", well before the names differ, so a search by
    // label could not tell the two apart.
    EXPECT_EQ(bars[0].label, bars[1].label) << "the labels are cut alike";
    form->chMain->ClickBar(1);
    QTreeView* tree = form->Views()->tvMain;
    EXPECT_EQ(tree->currentIndex().data().toString(), common + " Two");
    // The other bar is clicked as well, since a lookup that ends at the same folder each time
    // would pass a single click.
    form->chMain->ClickBar(0);
    EXPECT_EQ(tree->currentIndex().data().toString(), common + " One");
}

TEST(MainStatistics, PalettesAreFoundIgnoringCase)
{
    TComicWindow form({{"Batman", 1, ""}});
    EXPECT_EQ(TStatisticsChart::PaletteNames().size(), 8);
    form->SetChartStyle(QStringLiteral("pastels"));
    // Counts the checked entries, so that neither a missing mark nor a second one goes unnoticed.
    int marked = 0;
    for (QAction* action : form->subChartStyles->actions())
        marked += action->isChecked() ? 1 : 0;
    EXPECT_EQ(marked, 1);
    // An unknown name is refused and reported by the return value.
    EXPECT_FALSE(form->chMain->SetPaletteName(QStringLiteral("No such")));
}

// --- Shelf looks --------------------------------------------------------------------------

TEST(MainShelfLooks, AnOutOfRangeLookIsClassic)
{
    TComicWindow form({{"Batman", 1, ""}});
    // The looks run from 0 to 7, so 8 is the first index past the end; the others are below the
    // range and far above it.
    for (const int index : {8, -1, 42}) {
        form->SetShelfLook(index);
        EXPECT_EQ(form->mShelfLookIdx, 0);
        EXPECT_TRUE(form->mThumbBitmap.isNull());
    }
    form->BuildShelfLookMenu();
    EXPECT_EQ(form->subShelfLooks->actions().size(), 8);
    // Look 0 has no picture file, which goes with the null bitmap expected above.
    EXPECT_TRUE(TfmMainBase::ShelfLookFile(0).isEmpty());
    EXPECT_TRUE(TfmMainBase::ShelfLookFile(3).endsWith("Shelfs/glass-shelf.bmp"));
}

// The look stored with the settings is on the thumbnails from the start, its
// menu item checked, and the start leaves every comic in the list.
TEST(MainShelfLooks, TheStoredLookIsOnTheThumbnailsFromTheStart)
{
    TComicWindow form(Series(3),
                      [] { Prefs->Ini().WriteInteger(QStringLiteral("fmMain"), QStringLiteral("ShelfIdx"), 3); });
    EXPECT_EQ(form->mShelfLookIdx, 3);
    QWidget* thumbs = form->ViewControl(1);
    ASSERT_NE(thumbs, nullptr);
    EXPECT_EQ(thumbs->property("shelfLook").toInt(), 3);
    EXPECT_TRUE(thumbs->property("softShadow").toBool());
    // Stays at -1 if no entry is checked, which then fails the comparison with 3.
    int checked = -1;
    for (QAction* action : form->subShelfLooks->actions())
        if (action->isChecked())
            checked = action->data().toInt();
    EXPECT_EQ(checked, 3);
    EXPECT_EQ(form->ListItemCount(), 3);
}

// --- Collection tabs ------------------------------------------------------------------------

QStringList TabCaptions(QTabBar* tabs)
{
    QStringList captions;
    for (int i = 0; i < tabs->count(); ++i)
        captions << tabs->tabText(i);
    return captions;
}

// The entries of the menu that moves a comic to another collection, in menu order.
QStringList MoveMenu(TfmMainBase& form)
{
    QStringList names;
    for (QAction* action : form.cmdChangeCollection->actions())
        names << action->text();
    return names;
}

TEST(MainCollectionTabs, OneCollectionShowsNoTabsUnlessAsked)
{
    TComicWindow form({{"Batman", 1, ""}});
    // The tab bar sits in a strip of its own, and it is the strip that is shown or hidden.
    QWidget* strip = form->tcCollection->parentWidget();
    EXPECT_TRUE(strip->isHidden());
    Prefs->SetShowCollectionTabs(true);
    form->RefreshCollectionTabs();
    EXPECT_FALSE(strip->isHidden());
    EXPECT_EQ(form->tcCollection->count(), 1);
    // The only collection left must not be removed.
    EXPECT_FALSE(form->cmdRemoveCollection->isEnabled());
    // Put back because the preferences are shared and not part of this window.
    Prefs->SetShowCollectionTabs(false);
}

TEST(MainCollectionTabs, TabsSwitchFilterAndReorderTheCollections)
{
    TComicWindow form({{"Batman", 1, ""}});
    TCollectionList& collections = form->Root()->CollectionList();
    ASSERT_GE(collections.Count(), 1);
    const int first = collections.getItem(0)->Id();
    collections.AddNew()->SetDisplayName(QStringLiteral("Wanted"));
    collections.AddNew()->SetDisplayName(QStringLiteral("Sold"));
    // The new collections were added to the data alone; the tabs and the menu take them up here.
    form->RefreshCollectionTabs();
    ASSERT_EQ(form->tcCollection->count(), 3);
    EXPECT_TRUE(form->cmdRemoveCollection->isEnabled());
    const QString firstName = collections.getItem(0)->DisplayName();
    // The selected collection is missing from the menu, as a comic cannot be moved to where it
    // already is.
    EXPECT_EQ(MoveMenu(*form), (QStringList{"Wanted", "Sold"}));

    // Clicking the tab that is selected does not filter again.
    const int refreshes = form->RefreshCount();
    form->tcCollectionMouseUp(Qt::LeftButton, form->tcCollection->tabRect(form->tcCollection->currentIndex()).center());
    EXPECT_EQ(form->RefreshCount(), refreshes);
    EXPECT_EQ(form->mSelectedCollectionId, first);

    // Another tab: the lists show its (empty) collection, the menu the others.
    form->tcCollection->setCurrentIndex(1);
    form->tcCollectionMouseUp(Qt::LeftButton, form->tcCollection->tabRect(1).center());
    EXPECT_GT(form->RefreshCount(), refreshes);
    // Each tab carries the id of its collection as data, so the tab position need not match the
    // position in the list.
    EXPECT_EQ(form->mSelectedCollectionId, collections.FindByID(form->tcCollection->tabData(1).toInt())->Id());
    EXPECT_EQ(form.ListCount(), 0);
    EXPECT_EQ(MoveMenu(*form), (QStringList{firstName, "Sold"}));

    // The last tab dragged to the front moves its collection to the front.
    form->tcCollectionTabEndDrag(2, 0);
    // Moving position 2 to 0 turns first, "Wanted", "Sold" into "Sold", first, "Wanted"; the data
    // and the tabs have to agree on it.
    EXPECT_EQ(collections.getItem(0)->DisplayName(), "Sold");
    EXPECT_EQ(TabCaptions(form->tcCollection), (QStringList{"Sold", firstName, "Wanted"}));
}

TEST(MainCollectionTabs, ARefusedMoveStillSavesAndRefreshes)
{
    TComicWindow form({{"Batman", 1, ""}});
    TCollectionList& collections = form->Root()->CollectionList();
    TCollectionObject* home = collections.getItem(0);
    collections.AddNew()->SetDisplayName(QStringLiteral("Wanted"));
    form->RefreshCollectionTabs();
    form->SelectItem(form->Root()->ItemList()->getItem(0));
    QCoreApplication::processEvents();
    // Two collections less the comic's own leave one entry. The check also protects the calls of
    // first() below.
    ASSERT_EQ(form->cmdChangeCollection->actions().size(), 1);
    form->moveAnswer = false;
    const int saves = form->saves;
    const int refreshes = form->RefreshCount();
    form->cmdChangeCollection->actions().first()->trigger();
    EXPECT_EQ(form->moveQuestions, 1);
    EXPECT_EQ(form->Root()->ItemList()->getItem(0)->Collection(), home);
    // The save and the refresh come after the question whatever the answer, so a refusal adds one
    // save too.
    EXPECT_EQ(form->saves, saves + 1);
    EXPECT_GT(form->RefreshCount(), refreshes);

    form->moveAnswer = true;
    // Selected anew after the refresh, so the second move does not depend on the selection having
    // survived it.
    form->SelectItem(form->Root()->ItemList()->getItem(0));
    form->cmdChangeCollection->actions().first()->trigger();
    EXPECT_EQ(form->Root()->ItemList()->getItem(0)->Collection()->DisplayName(), "Wanted");
}

// --- Toolbar reset and the card scroll bar ------------------------------------------------

TEST(MainViewsCommands, ResetBringsBackTheToolbarsAsDesigned)
{
    TComicWindow form({{"Batman", 1, ""}});
    QToolBar* main = form->Bar(QStringLiteral("Main"));
    ASSERT_NE(main, nullptr);
    main->hide();
    form->acResetToolbar->trigger();
    // Asks for the hidden flag and not for visibility, which would also depend on the window being
    // shown.
    EXPECT_FALSE(main->isHidden());
}

TEST(MainViewsCommands, TheCardScrollBarShowsOnlyWhenTheCardsDoNotFit)
{
    TComicWindow form(Series(60));
    form->resize(1200, 800);
    form->SwitchViewTab(3);
    Settle();
    int perRow = 0;
    int rows = 0;
    form->GetCardGridMetrics(perRow, rows);
    // Guards the divisions by perRow below.
    ASSERT_GT(perRow, 0);
    form->UpdateCardScrollBar();
    // With 5 cards a row and 4 rows, for example, 20 of the 60 fit and the bar is needed.
    const bool fits = perRow * rows >= 60;
    EXPECT_EQ(form->sbCards->isHidden(), fits);
    if (!fits) {
        EXPECT_EQ(form->sbCards->maximum(), 60 / perRow);
        // In the example the maximum is 60 / 5 = 12 and the step is 4, one screen of rows. As the
        // cards do not fit here, 60 / perRow is at least the number of rows.
        EXPECT_EQ(form->sbCards->pageStep(), 60 / perRow >= rows ? rows : 0);
        EXPECT_EQ(form->sbCards->value(), form->mCardScrollPos);
    }
}

TEST(MainContextBars, ANarrowWindowMovesTheLastButtonsToTheMoreMenuAndBack)
{
    TComicWindow form({{"Batman", 1, ""}});
    form->resize(1200, 800);
    form->SelectItem(form->Root()->ItemList()->getItem(0));
    form->UpdateContextBar(true);
    Settle();
    ASSERT_FALSE(form->pnContext->isHidden()) << "a current item shows the bar";
    EXPECT_TRUE(form->pmContextMore->isEmpty());
    EXPECT_EQ(form->bcContext->actions().size(), 3);
    // The panel as narrow as one button: the others go to the menu.
    form->pnContext->setFixedWidth(90);
    Settle();
    EXPECT_FALSE(form->pmContextMore->isEmpty());
    // How many buttons remain depends on their widths, so the check only asks that some have left
    // the bar.
    EXPECT_LT(form->bcContext->actions().size(), 3);
    EXPECT_FALSE(form->btContextMore->isHidden());
    // A fixed width sets both the minimum and the maximum, so both have to be lifted before the
    // panel can grow again.
    form->pnContext->setMinimumWidth(0);
    form->pnContext->setMaximumWidth(QWIDGETSIZE_MAX);
    Settle();
    EXPECT_TRUE(form->pmContextMore->isEmpty());
    // All three buttons return to the bar and the menu is emptied, so none is lost or listed
    // twice.
    EXPECT_EQ(form->bcContext->actions().size(), 3);
    EXPECT_TRUE(form->btContextMore->isHidden());
}

} // namespace
