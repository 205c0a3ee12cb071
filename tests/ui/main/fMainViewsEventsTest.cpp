// The window's side of the views' events: the thumbnail repair question,
// regeneration, edit mode and the collection-status filter.
#include "MainWindowFixtures.h"

#include "model/cLookupLists.h"
#include "ui/main/cListInPlaceEdit.h"
#include "ui/main/cMainViews.h"

#include <algorithm>

#include <QAction>
#include <QFontMetrics>
#include <QStyleOptionViewItem>
#include <QTreeView>
#include <QTimer>

namespace ik::test {
namespace {

// Calls the main form's handlers for view events directly and reads the outcome from the form, its
// Views() and a few counters. The subclass here stands in for saving, asking and processing: a
// save only counts and reports success, the repair question returns a preset answer, and a
// thumbnail run adds up the items handed to it. The last test follows ticked values from the
// in-place editor into the comic.
class TViewsEventsForm : public TfmMain {
public:
    bool SaveDatabase() override
    {
        ++mSaves;
        return true;
    }
    int mSaves = 0;
    bool mAnswer = false;
    // Sums over runs and is not reset, so 2 after a single run means that run got two comics.
    int mProcessed = 0;
    int mRuns = 0;

protected:
    bool AskRegenerateQualityThumbs() override { return mAnswer; }
    void RunThumbProcess(TDataRefList& items) override
    {
        ++mRuns;
        mProcessed += items.Count();
    }
};

TEST(MainViewsEvents, TheRepairQuestionComesForVersion289NotFor290)
{
    TComicWindowOf<TViewsEventsForm> form({{"Batman", 1, "One"}, {"Batman", 2, "Two"}});
    form->RepairOldVersionThumbnails(290, 0);
    EXPECT_EQ(form->ThumbRepairQuestionCount(), 0);
    form->RepairOldVersionThumbnails(289, 0);
    EXPECT_EQ(form->ThumbRepairQuestionCount(), 1);
    EXPECT_EQ(form->mRuns, 0) << "No keeps the thumbnails";
    form->mAnswer = true;
    // Same version as before, so only the answer differs. Both counters were still 0, which makes
    // the run and its two comics this call's own.
    form->RepairOldVersionThumbnails(289, 0);
    EXPECT_EQ(form->mRuns, 1);
    EXPECT_EQ(form->mProcessed, 2) << "every comic of the collection";
}

TEST(MainViewsEvents, LeavingEditModeSavesAndTheSyncWaitsMeanwhile)
{
    TComicWindowOf<TViewsEventsForm> form({{"Batman", 1, "One"}});
    // A save during the window's set-up would spoil the counts below, so counting starts here.
    form->mSaves = 0;
    form->acToggleEditModeExecute();
    EXPECT_TRUE(form->InEditMode());
    EXPECT_TRUE(form->Views()->mInEditMode);
    EXPECT_TRUE(form->SyncBlocked());
    EXPECT_EQ(form->mSaves, 0);
    form->acToggleEditModeExecute();
    EXPECT_FALSE(form->InEditMode());
    EXPECT_FALSE(form->Views()->mInEditMode);
    EXPECT_FALSE(form->SyncBlocked());
    EXPECT_EQ(form->mSaves, 1);
}

TEST(MainViewsEvents, TheStatusFilterIsStoredAndNarrowsTheList)
{
    TComicWindowOf<TViewsEventsForm> form({{"Batman", 1, "One"}, {"Batman", 2, "Two"}});
    const int all = form.ListCount();
    ASSERT_EQ(all, 2);
    static_cast<TDataItem*>(form->Root()->ItemList()->getItem(0))->SetCollectionStatus(csWanted);
    // One of the two comics is csWanted, so index 3 takes the list from 2 to 1; true also stores
    // the index.
    form->SetCollectionStatusFilter(3, true);
    EXPECT_EQ(form->mCollectionStatusFilterIndex, 3);
    EXPECT_EQ(form.ListCount(), 1);
    // With false the filter still applies, as the list is back at 2, but the field keeps the 3
    // stored before.
    form->SetCollectionStatusFilter(0, false);
    EXPECT_EQ(form->mCollectionStatusFilterIndex, 3) << "not stored";
    EXPECT_EQ(form.ListCount(), 2);
}

// Folder rows leave room above capital letters with accents: "Émile"
// reads whole, with the count bars on or off.
TEST(MainViewsEvents, FolderRowsHaveRoomForAccentedCapitals)
{
    TComicWindow form({{"\u00C9mile", 1, "One"}, {"\u00C5sa", 2, "Two"}, {"Batman", 3, "Three"}});
    QTreeView* tree = form->Views()->tvMain;
    tree->expandAll();
    const QModelIndex collection = tree->model()->index(0, 0);
    // Without folder rows the loop below would pass having checked nothing.
    ASSERT_GT(tree->model()->rowCount(collection), 0);
    QFont bold = tree->font();
    bold.setBold(true);
    const int accented = QFontMetrics(bold).boundingRect(QStringLiteral("\u00C9\u00C5")).height();
    for (int row = 0; row < tree->model()->rowCount(collection); ++row) {
        const QModelIndex folder = tree->model()->index(row, 0, collection);
        SCOPED_TRACE(folder.data().toString().toStdString());
        // Two pixels more than the capitals need, asked of the Batman row too, not just the
        // accented ones.
        EXPECT_GE(tree->itemDelegateForIndex(folder)->sizeHint(QStyleOptionViewItem(), folder).height(), accented + 2);
    }
}

} // namespace
} // namespace ik::test

namespace ik::test {
namespace {

TEST(MainViewsEvents, TickedGenresReachTheComicOnlyWhenStored)
{
    TComicWindow form({{"Batman", 1, "One"}});
    TRootItem* root = form->Root();
    auto* comic = static_cast<TDataItem*>(root->ItemList()->getItem(0));
    TDataField* genre = root->MetaInfo()->FieldList().getField(BookFieldID::dfGenre);
    ASSERT_NE(genre, nullptr);
    TLookupList* genres = root->LookupListFromField(genre);
    ASSERT_NE(genres, nullptr);
    genres->GetLookupItemByName(QStringLiteral("Horror"));
    genres->GetLookupItemByName(QStringLiteral("Action"));
    TListInPlaceEdit* edit = form->Views()->InPlaceEdit();
    EXPECT_EQ(edit->EditorKindOf(genre, comic), TEditorKind::CheckCombo);
    TListInPlaceEdit::TCheckEntries entries = edit->getMultipleLookupItemListEditingProperties(genre, comic);
    ASSERT_GE(entries.values.size(), 2u);
    EXPECT_TRUE(std::none_of(entries.ticked.begin(), entries.ticked.end(), [](bool t) { return t; }));
    const int action = static_cast<int>(entries.texts.indexOf(QStringLiteral("Action")));
    // indexOf gives -1 for a missing text, which would become a huge index in the size_t casts
    // below.
    ASSERT_GE(action, 0);

    // An edit takes three steps: note the starting value, write the ticked values, then report the
    // edit. The count rises only when the value really changed, as the repeat below shows.
    edit->tlMainInitEditValue(comic);
    edit->StoreCheckedValues(comic, genre, {entries.values[static_cast<std::size_t>(action)]});
    edit->tlMainEdited(comic, nullptr, std::nullopt);
    EXPECT_EQ(edit->Modifications(), 1);
    // The entries were filled before the edit, so they are fetched again to see the tick.
    entries = edit->getMultipleLookupItemListEditingProperties(genre, comic);
    EXPECT_TRUE(entries.ticked[static_cast<std::size_t>(action)]);
    EXPECT_EQ(comic->getValueAsString(genre, false), QStringLiteral("Action"));

    // The same ticks again change nothing.
    edit->tlMainInitEditValue(comic);
    edit->StoreCheckedValues(comic, genre, {entries.values[static_cast<std::size_t>(action)]});
    edit->tlMainEdited(comic, nullptr, std::nullopt);
    EXPECT_EQ(edit->Modifications(), 1);
}

} // namespace
} // namespace ik::test
