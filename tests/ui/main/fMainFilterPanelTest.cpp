// The filter panel (its pause before applying, no effect while closed,
// the stored status choice, the reset), the folder choice (Show Folders,
// a choice outside the presets) and the menu of saved filters.
#include "MainWindowFixtures.h"

#include "filters/cFilter.h"
#include "platform/registry/Registry.h"
#include "ui/common/cKVXRoundedButton.h"
#include "ui/common/cSlidePanel.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QSlider>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Drives the filter panel, the folder choice and the saved filter menu through a real window, and
// reads the outcome from its counters, controls and lists. Panel changes reach the filters either
// through a timer, which needs the event loop that Wait runs, or through a direct ApplyFilterPanel
// call. ApplyFiltersCount tells how often filters were applied; the tests compare it with a value
// read just before the step, since earlier work may already have raised it.
class TPanelForm : public TfmMain {
public:
    using TfmMain::ApplyFilterPanel;
    using TfmMain::BuildFilterMenu;
};
using TComicWindow = ik::test::TComicWindowOf<TPanelForm>;

// Keeps the event loop running while time passes, so the window's timers can fire; a plain sleep
// would hold them back. The limit of 10 ms for one pass brings the loop back to its clock even
// when many events are queued.
void Wait(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void OpenPanel(TfmMain& form)
{
    if (!form.pnFilterSlide->IsExpanded())
        form.pnFilterSlide->Collapse();
}

TEST(FilterPanel, ABurstOfChangesAppliesOnceAfterThePause)
{
    TComicWindow form({{"Batman", 1, "One"}});
    // A pause of 60 ms keeps the test short, and the wait of 300 ms below leaves ample room for it
    // to end, and for a wrong second apply to show up.
    form->tiApplyFilterPanel->setInterval(60);
    OpenPanel(*form);
    const int before = form->ApplyFiltersCount();
    // No events are processed between these three changes, so the timer cannot fire among them.
    // They must end in one apply that sees the last value, 3.
    for (int value : {1, 2, 3})
        form->tbRatingStarSlider->setValue(value);
    EXPECT_EQ(form->ApplyFiltersCount(), before) << "nothing before the pause";
    Wait(300);
    EXPECT_EQ(form->ApplyFiltersCount(), before + 1);
    EXPECT_EQ(form->tbRating->value(), 3);
}

TEST(FilterPanel, AClosedPanelWithoutKeepActiveHasNoEffect)
{
    TComicWindow form({{"Batman", 1, "One"}});
    ASSERT_FALSE(form->pnFilterSlide->IsExpanded());
    form->ckKeepFilterPanelActive->setChecked(false);
    // A real choice is made first, so the empty status set expected below shows that the panel was
    // ignored and not merely that nothing was chosen.
    form->btCollectionStatWishList->setChecked(true);
    const int before = form->ApplyFiltersCount();
    form->ApplyFilterPanel();
    EXPECT_EQ(form->ApplyFiltersCount(), before);
    EXPECT_EQ(form->CollectionStatusFilter(), TfmMainBase::CollectionStatusSet(0));
    form->UpdateFilterPanelButton();
    EXPECT_FALSE(form->FilterPanelIconPath().contains(QStringLiteral("ACTIVEFILTER")));
    EXPECT_TRUE(form->FilterPanelIconPath().contains(QStringLiteral("-OPEN")));

    // Kept active, the same closed panel filters.
    form->ckKeepFilterPanelActive->setChecked(true);
    // UpdateFilterPanelButton is not called again here: by the time the apply returns, the icon
    // must already have followed the new state.
    form->ApplyFilterPanel();
    EXPECT_EQ(form->ApplyFiltersCount(), before + 1);
    EXPECT_TRUE(form->FilterPanelIconPath().contains(QStringLiteral("ACTIVEFILTER")));
}

TEST(FilterPanel, AStoredWishListAdmitsOnlyWantedAndOnOrderComics)
{
    // The stored values go in through the setup function because the window has to find them while
    // it is being built. The checks that follow show that 2 selects the wish list button and that
    // the active flag opens the panel.
    TComicWindow form({}, [] {
        Prefs->Ini().WriteInteger(QStringLiteral("FilterPanel"), QStringLiteral("CollectionStatus"), 2);
        Prefs->Ini().WriteBool(QStringLiteral("FilterPanel"), QStringLiteral("Active"), true);
    });
    EXPECT_TRUE(form->btCollectionStatWishList->isChecked());
    EXPECT_TRUE(form->pnFilterSlide->IsExpanded());
    const TCollectionStatus statuses[] = {csInCollection, csWanted, csOnOrder, csForSale, csSold, csNotInCollection};
    int issue = 0;
    // One comic for each of the six statuses, numbered 1 to 6, so the row count alone tells how
    // many statuses pass: 2 under the wish list, 6 after the reset.
    for (TCollectionStatus status : statuses)
        form.AddComic({"Batman", ++issue, "Issue"})->SetCollectionStatus(status);
    form->ApplyFilterPanel();
    // The set is a bit mask with one bit for each status, at the position of its enum value.
    EXPECT_EQ(form->CollectionStatusFilter(), (1u << csWanted) | (1u << csOnOrder));
    EXPECT_EQ(form.ListCount(), 2) << form.ListRows().join(u',').toStdString();

    // Reset: All, rating 0, the window's own status choice, applied once.
    form->tbRatingStarSlider->setValue(4);
    const int before = form->ApplyFiltersCount();
    form->btClearFiltersClick();
    EXPECT_TRUE(form->btCollectionStatAll->isChecked());
    EXPECT_EQ(form->tbRating->value(), 0);
    EXPECT_EQ(form->CollectionStatusFilter(), TfmMainBase::CollectionStatusSet(form->mCollectionStatusFilterIndex));
    EXPECT_EQ(form->ApplyFiltersCount(), before + 1);
    Wait(600);
    EXPECT_EQ(form->ApplyFiltersCount(), before + 1) << "the reset leaves no pending apply";
    EXPECT_EQ(form.ListCount(), 6);
}

TEST(FolderChoice, ShowFoldersTwiceReturnsToTheSameChoice)
{
    TComicWindow form({{"Batman", 1, "One"}});
    // -1 stands for no folders. The first call stores the current -4 in mLastGroupFieldPreset
    // before switching to -1, and the second takes it back from there.
    form->ShowFolderPreset(-4);
    form->acShowFoldersExecute();
    EXPECT_EQ(form->mGroupFieldPreset, -1);
    EXPECT_EQ(form->mLastGroupFieldPreset, -4);
    form->acShowFoldersExecute();
    EXPECT_EQ(form->mGroupFieldPreset, -4);

    // A choice the preset list does not hold means no folders, stored so.
    form->ShowFolderPreset(99);
    EXPECT_EQ(form->mGroupFieldPreset, -1);
    form->BuildFolderMenu();
    const QList<QAction*> entries = form->subFolders->actions();
    ASSERT_FALSE(entries.isEmpty());
    EXPECT_TRUE(entries.first()->isChecked()) << "No Folders is marked";
    // Field groups: each shown group holds fields of this list.
    for (QAction* entry : entries)
        if (QMenu* group = entry->menu(); group && entry->isVisible()) {
            EXPECT_FALSE(group->actions().isEmpty()) << group->title().toStdString();
        }
}

TEST(FilterMenu, SavedFiltersAreListedWithTheirAmpersandsAndPickedFromTheMenu)
{
    TComicWindow form({{"Batman", 1, "One"}});
    TFilterList* list = form.Filters().FilterList();
    ASSERT_NE(list, nullptr);
    list->AddNewFilter()->SetName(QStringLiteral("Read & Kept"));
    list->AddNewFilter()->SetName(QStringLiteral("Other"));
    form->BuildFilterMenu();
    QStringList captions;
    // Separators are left out so that positions counted from the end match the saved filters:
    // "Other" comes last and "Read & Kept" just before it. Qt takes a single ampersand in a menu
    // text as a shortcut mark, so the caption must double it to show one.
    for (QAction* action : form->cmdEditFilter->actions())
        if (!action->isSeparator())
            captions << action->text();
    ASSERT_GE(captions.size(), 3);
    EXPECT_EQ(captions.at(captions.size() - 2), QStringLiteral("Read && Kept"));

    // The tag is one higher than the index in the list: with two filters, tag 1 picks
    // getFilter(0). A change to the numbering must keep both sides in step.
    form->miFilterClick(list->Count() - 1);
    EXPECT_EQ(form.Filters().ActiveMainFilter(), list->getFilter(list->Count() - 2));
    EXPECT_TRUE(form->mActiveFilterEnabled);
    // Adds up the checked flags over the whole menu, so an old mark left beside the new one would
    // give 2.
    int marked = 0;
    for (QAction* action : form->cmdEditFilter->actions())
        marked += action->isChecked();
    EXPECT_EQ(marked, 1);
    // This tag stands for index Count() + 4, past the end, so the filter picked before must stay
    // active.
    form->miFilterClick(list->Count() + 5);
    EXPECT_EQ(form.Filters().ActiveMainFilter(), list->getFilter(list->Count() - 2)) << "a tag beyond the list does nothing";
}

} // namespace
