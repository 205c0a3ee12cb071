// The main list's events: header clicks that sort, the lock index across
// column moves, the freeze commands by band, the check column of selection
// mode, keys and the folder count bars with the status filter.
#include "MainViewsFixtures.h"

#include "model/cFieldRefs.h"
#include "model/cRootItem.h"
#include "ui/main/cFolderTreeEvents.h"
#include "ui/main/cMainListEvents.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

namespace ik::test {
namespace {

// Delivers a full left click straight to the widget. sendEvent is synchronous, so whatever the
// click changes can be checked as soon as this returns. Item views handle the mouse on their
// viewport, so callers pass the viewport and a point in its coordinates.
void Click(QWidget* widget, const QPoint& at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(widget, &press);
    // By the time of a release the button is no longer held, hence NoButton in the set of pressed
    // buttons while LeftButton stays the cause of the event.
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(widget, &release);
}

// Sends only the press. The event goes to the widget named, whether or not it has the keyboard
// focus.
void Key(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = {})
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(widget, &press);
}

using K = THeaderSortKey;

// A key is a field id and a descending flag. Whatever was sorted before, a click leaves exactly
// one key. The direction flips only if the clicked field was the sole custom key, or led the
// preset while no custom sort existed; so {20, false}, {10, false} clicked on 20 gives {20,
// false}, not {20, true}.
TEST(HeaderClickRules, TableOfClicks)
{
    const struct {
        const char* what;
        std::vector<K> custom;
        // Set only in rows whose custom keys are empty, so the table says nothing of a click with
        // both given.
        std::optional<K> presetFirst;
        int clicked;
        K expected;
    } cases[] = {
        {"the only custom key again reverses it", {{10, false}}, std::nullopt, 10, {10, true}},
        {"and back again", {{10, true}}, std::nullopt, 10, {10, false}},
        {"another column sorts ascending", {{10, false}}, std::nullopt, 20, {20, false}},
        {"no custom sort yet: ascending", {}, K{30, false}, 20, {20, false}},
        {"the preset's first key ascending: descending", {}, K{20, false}, 20, {20, true}},
        {"the preset's first key descending: ascending", {}, K{20, true}, 20, {20, false}},
        {"two custom keys: the clicked field alone", {{20, false}, {10, false}}, std::nullopt, 20, {20, false}},
    };
    for (const auto& c : cases) {
        const std::vector<K> keys = HeaderClickSort(c.custom, c.presetFirst, c.clicked);
        // Asserted rather than expected, because front() on an empty vector is undefined.
        ASSERT_EQ(keys.size(), 1u) << c.what;
        EXPECT_EQ(keys.front(), c.expected) << c.what;
    }
}

// The lock index is that of the last frozen column, so a lock of 2 freezes columns 0 to 2. Only a
// move across that edge changes it: 4 to 0 enters the band and gives 3, 1 to 4 leaves it and gives
// 1. Landing on place 2 itself also counts as entering, since the column that stood there is
// pushed to 3 and must stay frozen.
TEST(HeaderClickRules, LockIndexFollowsMovesAcrossIt)
{
    const struct {
        int lock, from, to, expected;
    } cases[] = {
        {2, 1, 4, 1}, // out of the frozen band
        {2, 2, 3, 1}, // the last frozen column out
        {2, 4, 0, 3}, // into the frozen band
        {2, 5, 2, 3}, // onto the last frozen place
        {2, 0, 1, 2}, // within the frozen band
        {2, 4, 5, 2}, // within the scrolling band
    };
    for (const auto& c : cases)
        EXPECT_EQ(AdjustedColumnLockIdx(c.lock, c.from, c.to), c.expected) << c.from << " -> " << c.to;
}

// The first argument marks the check column and overrides the band. The second is the band, 0
// frozen and 1 scrolling, so a column is offered only the command that would change its state.
TEST(HeaderClickRules, FreezeOfferedByBandNeverOnTheCheckColumn)
{
    EXPECT_EQ(FreezeOfferFor(false, 1), TFreezeOffer::Freeze);
    EXPECT_EQ(FreezeOfferFor(false, 0), TFreezeOffer::Unfreeze);
    EXPECT_EQ(FreezeOfferFor(true, 0), TFreezeOffer::None);
    EXPECT_EQ(FreezeOfferFor(true, 1), TFreezeOffer::None);
}

TEST(HeaderClickRules, StateImagesByCollectionStatus)
{
    // The image number is not the status number: status 1 takes image 2, status 2 takes 3 and
    // status 3 takes 1. At both ends of the range, 0 and 7, the answer is -1 for no image.
    const int expected[] = {-1, 2, 3, 1, 4, 5, 6, -1};
    for (int status = 0; status < 8; ++status)
        EXPECT_EQ(CollectionStatusStateImage(status), expected[status]) << status;
}

class ListEventsTest : public MainViewsTest {
protected:
    TMainListEvents& Events() { return *mViews->ListEvents(); }
    // Finds a column by the field id in its tag and gives -1 if the field has no column. The check
    // column is passed over, so that its tag is not taken for a field id. Ask again after columns
    // move or the check column appears, since both shift the indexes.
    int ColumnOfField(int fieldId)
    {
        const auto& columns = List().Columns();
        for (int i = 0; i < static_cast<int>(columns.size()); ++i)
            if (!columns[static_cast<std::size_t>(i)].checkColumn && columns[static_cast<std::size_t>(i)].tag == fieldId)
                return i;
        return -1;
    }
    // Reads the titles in row order from the top level only. Rows that are not data items, such as
    // folders, are skipped by the cast, so comics lying below folders in the list would not be
    // reported.
    QStringList ListedTitles()
    {
        QStringList titles;
        TcxProviderRecordHandle* root = List().RootHandle();
        // The last row is requested before the loop, so that the rows up to the end exist when
        // Count() is read.
        List().EnsureRow(root, root->getCount() - 1);
        for (int i = 0; i < root->Count(); ++i)
            if (auto* item = dynamic_cast<TDataItem*>(root->Items(i)->Item()))
                titles << item->getValueAsStringByID(BookFieldID::dfTitle, false);
        return titles;
    }
};

// The order of the clicks matters. Publisher first replaces the preset with a custom sort, so the
// title click that follows meets a foreign key and sorts ascending; only the second title click
// finds its own field as the sole key and reverses.
TEST_F(ListEventsTest, HeaderClicksSortByTheColumnThenReverse)
{
    AddSampleBooks();
    ShowCollection({}, false);
    const int publisher = ColumnOfField(BookFieldID::dfPublisher);
    ASSERT_GE(publisher, 0);
    Events().tlMainColumnHeaderClick(publisher);
    QStringList titles = ListedTitles();
    EXPECT_EQ(titles.first(), QStringLiteral("Maus")) << "no publisher sorts first";
    EXPECT_EQ(mViews->mSortFieldPreset, -1) << "a header click makes the list's own sort";
    EXPECT_EQ(mViews->mClickedColumn, -1);

    EXPECT_EQ(mViews->GetActiveSortPreset(kListTypeMain), nullptr) << "no preset is active then";
    const int title = ColumnOfField(BookFieldID::dfTitle);
    Events().tlMainColumnHeaderClick(title);
    EXPECT_EQ(ListedTitles().first(), QStringLiteral("Batman")) << "another column sorts ascending";
    Events().tlMainColumnHeaderClick(title);
    EXPECT_EQ(ListedTitles().first(), QStringLiteral("X-Men")) << "the same header again reverses";
    // The model reports the direction through the header's initial sort order role, which must
    // agree with the order of the rows.
    EXPECT_EQ(List().headerData(title, Qt::Horizontal, Qt::InitialSortOrderRole).toInt(), Qt::DescendingOrder);
}

// Header clicks by turns on two columns, flat and beside the folder tree:
// each gives the list's own order of the clicked field, and the current item
// stays current and alone selected (it moves with the sort).
TEST_F(ListEventsTest, HeaderClicksKeepTheCurrentItemAndGiveTheListsOrder)
{
    // The titles mix case, accents, numbers and an empty text to exercise the comparison. Eight
    // titles against four publishers give eight distinct pairs, each repeated five times over 40
    // books, so the order of equal rows is tested too.
    const char* const titles[] = {"Issue 10", "issue 2", "Émile", "Emile", "", "Batman", "batman", "Zoë"};
    const char* const publishers[] = {"DC", "Marvel", "", "Image"};
    for (int i = 0; i < 40; ++i)
        AddBook({QString::fromUtf8(titles[i % std::size(titles)]), publishers[i % std::size(publishers)], "Comic"});
    for (const bool tree : {false, true}) {
        SCOPED_TRACE(tree ? "beside the folder tree" : "flat");
        ShowCollection(tree ? std::initializer_list<int>{BookFieldID::dfPublisher} : std::initializer_list<int>{}, tree);
        TcxProviderRecordHandle* root = List().RootHandle();
        // Row 7 is made current below, so the list has to be longer than that.
        ASSERT_GT(root->getCount(), 10);
        mViews->tlMain->setCurrentIndex(List().IndexOf(List().EnsureRow(root, 7)));
        TDataItem* current = mViews->GetCurrentItem();
        ASSERT_NE(current, nullptr);
        int click = 0;
        for (const int field : {BookFieldID::dfPublisher, BookFieldID::dfPublisher, BookFieldID::dfTitle,
                                BookFieldID::dfTitle, BookFieldID::dfPublisher, BookFieldID::dfTitle}) {
            // A title edited between two clicks.
            if (++click == 4)
                mRoot.ItemList()->getItem(3)->setValueFromStringForField(Field(BookFieldID::dfTitle), "Aaa");
            Events().tlMainColumnHeaderClick(ColumnOfField(field));
            TSortFieldRefList* sort = mViews->GetCurrentSortFields(kListTypeMain);
            ASSERT_NE(sort, nullptr);
            // The expected list starts from the order already reached and is sorted again by the
            // keys in force, so the check is that a further sort moves nothing. Items are compared
            // by pointer, which tells apart books with equal titles.
            TDataRefList expected(nullptr, nullptr);
            expected.AddList(mViews->mCurrentList.get());
            expected.Sort(sort);
            const std::vector<TDataItem*> listed(mViews->mCurrentList->begin(), mViews->mCurrentList->end());
            EXPECT_EQ(listed, std::vector<TDataItem*>(expected.begin(), expected.end())) << field;
            // The root handle is fetched anew after each click instead of trusting the one from
            // before the sort.
            root = List().RootHandle();
            std::vector<TDataItem*> rows;
            List().EnsureRow(root, root->getCount() - 1);
            for (int i = 0; i < root->Count(); ++i)
                rows.push_back(dynamic_cast<TDataItem*>(root->Items(i)->Item()));
            EXPECT_EQ(rows, listed) << "the rows in the list's order";
            EXPECT_EQ(mViews->GetCurrentItem(), current);
            EXPECT_EQ(mViews->GetSelectedCount(), 1);
        }
    }
}

// The title click here gives the opposite of the one that follows a publisher click in
// HeaderClicksSortByTheColumnThenReverse: there a custom sort was in force, here the preset still
// is, and its first key decides the direction.
TEST_F(ListEventsTest, AClickOnTheFieldThatLeadsThePresetSortsAgainstIt)
{
    AddSampleBooks();
    ShowCollection({}, false);
    Events().tlMainColumnHeaderClick(ColumnOfField(BookFieldID::dfTitle));
    EXPECT_EQ(ListedTitles().first(), QStringLiteral("X-Men"))
        << "the title leads the active sort preset ascending: the click sorts it descending";
}

TEST_F(ListEventsTest, FreezeAndUnfreezeAreOfferedByBand)
{
    AddSampleBooks();
    // Freezes column 0 alone, the title. UpdateBands comes after the columns are built, so that
    // the frozen view is set up from the final columns and this index.
    mViews->mColumnLockIdx = 0;
    ShowCollection({}, false);
    mViews->UpdateListViewColumns(false);
    Events().UpdateBands();
    const int title = ColumnOfField(BookFieldID::dfTitle);
    const int publisher = ColumnOfField(BookFieldID::dfPublisher);
    // The right press does two things: it sets which command is offered, and it fixes the column
    // that FreezeHeaderColumn and UnfreezeHeaderColumn act on, as these take no argument.
    Events().tlMainHeaderRightPress(title);
    EXPECT_TRUE(Events().cmdUnfreezeColumn->isVisible() && Events().cmdUnfreezeColumn->isEnabled());
    EXPECT_FALSE(Events().cmdFreezeColumn->isVisible());
    // isHidden() asks for the view's own flag. The frozen view knows the same columns as the main
    // one and hides those outside its band.
    EXPECT_FALSE(Events().FrozenView()->isHidden()) << "the frozen band has its own view";
    EXPECT_FALSE(Events().FrozenView()->isColumnHidden(title));
    EXPECT_TRUE(Events().FrozenView()->isColumnHidden(publisher));
    Events().tlMainHeaderRightPress(publisher);
    EXPECT_TRUE(Events().cmdFreezeColumn->isVisible() && Events().cmdFreezeColumn->isEnabled());
    EXPECT_FALSE(Events().cmdUnfreezeColumn->isVisible());

    // Freezing the publisher puts both columns in the frozen band.
    Events().FreezeHeaderColumn();
    // Freezing sets the lock to the pressed column, here 1, so everything to its left is frozen
    // with it.
    EXPECT_EQ(mViews->mColumnLockIdx, 1);
    Events().tlMainHeaderRightPress(ColumnOfField(BookFieldID::dfTitle));
    Events().UnfreezeHeaderColumn();
    // Unfreezing sets the lock just before the pressed column: title at 0 gives -1, which means no
    // frozen band. The publisher, to the right of the title, is released as well.
    EXPECT_EQ(mViews->mColumnLockIdx, -1);
    EXPECT_TRUE(Events().FrozenView()->isHidden());

    // In selection mode the check column offers neither.
    mViews->mSelectionMode = true;
    mViews->UpdateListViewColumns(false);
    // Once the columns are rebuilt for selection mode, index 0 is the check column and no longer
    // the title.
    Events().tlMainHeaderRightPress(0);
    EXPECT_FALSE(Events().cmdFreezeColumn->isVisible());
    EXPECT_FALSE(Events().cmdUnfreezeColumn->isVisible());
}

TEST_F(ListEventsTest, AColumnMovedOutOfTheFrozenBandLowersTheLockIndex)
{
    AddSampleBooks();
    // UsePreset returns the general list type, hence the cast. The pointer stays in use because
    // column moves are written into this preset itself.
    auto* columns = static_cast<TColumnFieldRefList*>(
        UsePreset(ftColumns, "Three", {BookFieldID::dfTitle, BookFieldID::dfPublisher, BookFieldID::dfFormat}));
    // Title and publisher are frozen, format scrolls.
    mViews->mColumnLockIdx = 1;
    mViews->mTreeShowing = false;
    mViews->SetRoot(&mRoot);
    mViews->show();
    mViews->UpdateListViewColumns(false);
    mViews->RefreshListAndTree();
    // The title (frozen, first) goes to the end.
    Events().tlMainColumnPosChanged(ColumnOfField(BookFieldID::dfTitle), 0, 2);
    // The position handler takes the old and new place; ApplyColumnMove is then called directly,
    // so that the move is carried through before the checks.
    Events().ApplyColumnMove();
    ASSERT_EQ(columns->Count(), 3);
    EXPECT_EQ(columns->getItem(2)->Field()->Id(), BookFieldID::dfTitle);
    EXPECT_EQ(columns->getItem(0)->Field()->Id(), BookFieldID::dfPublisher);
    // From 0 to 2 with a lock of 1, the column leaves the band and the lock drops to 0, leaving
    // only the publisher frozen.
    EXPECT_EQ(mViews->mColumnLockIdx, 0);
    // And back into the frozen band raises it again.
    Events().tlMainColumnPosChanged(ColumnOfField(BookFieldID::dfTitle), 2, 0);
    Events().ApplyColumnMove();
    EXPECT_EQ(columns->getItem(0)->Field()->Id(), BookFieldID::dfTitle);
    // From 2 to 0 with a lock of 0, the column enters the band, so the lock rises to 1.
    EXPECT_EQ(mViews->mColumnLockIdx, 1);
}

TEST_F(ListEventsTest, AColumnWidthIsStoredInItsPresetEntry)
{
    AddSampleBooks();
    ShowCollection({}, false);
    auto* preset = static_cast<TColumnFieldRefList*>(mViews->GetActiveColumnFields(kListTypeMain));
    // Only the header is resized and no handler is called by hand, so this also covers the link
    // from the header to the preset. The entry is found by field, not by column index.
    mViews->tlMain->header()->resizeSection(ColumnOfField(BookFieldID::dfPublisher), 211);
    EXPECT_EQ(preset->getItem(preset->FindIndexByField(Field(BookFieldID::dfPublisher)))->ColumnWidth(), 211);
}

TEST_F(ListEventsTest, ACheckColumnClickTogglesTheMarkAndLeavesFocusAndSelection)
{
    AddSampleBooks();
    mViews->mSelectionMode = true;
    ShowCollection({}, false);
    mViews->UpdateListViewColumns(false);
    mViews->RefreshListAndTree();
    QTreeView* view = mViews->tlMain;
    // The current cell is in row 0, while the click goes to column 0, the check column, of row 1.
    // An ordinary click would move the focus there, which makes the later checks meaningful.
    const QModelIndex first = List().index(0, 1);
    const QModelIndex second = List().index(1, 0);
    view->setCurrentIndex(first);
    TDataItem* item = static_cast<TDataItem*>(List().HandleOf(second)->Item());
    ASSERT_FALSE(item->Checked());

    const QPoint at = view->visualRect(second).center();
    Click(view->viewport(), at);
    EXPECT_TRUE(item->Checked());
    EXPECT_EQ(view->currentIndex().row(), 0) << "the focus stays";
    EXPECT_FALSE(view->selectionModel()->isRowSelected(1, {}));
    // Sent as another plain press, not as a double click, so it toggles the mark back.
    Click(view->viewport(), at);
    EXPECT_FALSE(item->Checked());
}

TEST_F(ListEventsTest, KeysOfTheList)
{
    AddSampleBooks();
    ShowCollection({}, false);
    int edits = 0, removals = 0;
    // Counters stand in for the real actions, so Return and Delete can be checked without opening
    // an editor or removing a book.
    mViews->Hooks().EditItem = [&] { ++edits; };
    mViews->Hooks().RemoveItem = [&] { ++removals; };
    QTreeView* view = mViews->tlMain;
    view->setFocus();
    Key(view, Qt::Key_End);
    EXPECT_EQ(view->currentIndex().row(), List().rowCount() - 1);
    Key(view, Qt::Key_Home);
    EXPECT_EQ(view->currentIndex().row(), 0);
    Key(view, Qt::Key_Return);
    Key(view, Qt::Key_Delete);
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(removals, 1);
    mViews->mInEditMode = true;
    Key(view, Qt::Key_Delete);
    EXPECT_EQ(removals, 1) << "edit mode leaves the keys to the editors";
}

// --- Folder tree and the status filter ---

TEST(FolderTreeRules, CountBars)
{
    // The arguments are the full width, the folder's count and the largest count: 100 * 10 / 40 is
    // 25, and 101 * 10 / 40 is 25.25, which becomes 26. A largest count of 0 gives 0 and must not
    // lead to a division.
    EXPECT_EQ(CountBarWidth(100, 10, 40), 25) << "a quarter";
    EXPECT_EQ(CountBarWidth(101, 10, 40), 26) << "rounded up";
    EXPECT_EQ(CountBarWidth(100, 40, 40), 100);
    EXPECT_EQ(CountBarWidth(100, 0, 0), 0);
    // The one case that gets a bar; each case below changes a single argument of it, so each
    // condition is shown to be enough to refuse the bar.
    EXPECT_TRUE(FolderGetsCountBar(true, 0, 1, false, 40));
    EXPECT_FALSE(FolderGetsCountBar(true, 0, 1, true, 40)) << "the none folder";
    EXPECT_FALSE(FolderGetsCountBar(true, 0, 1, false, 0)) << "all children at 0";
    EXPECT_FALSE(FolderGetsCountBar(true, 0, 0, false, 40)) << "the top level";
    EXPECT_FALSE(FolderGetsCountBar(false, 0, 1, false, 40)) << "bars off";
    EXPECT_FALSE(FolderGetsCountBar(true, 1, 1, false, 40)) << "the count column";
}

TEST(FolderTreeRules, BarColoursAlternateAndDarkenWhenSelected)
{
    // Odd and even levels take turns: level 2 is 13 lower in each channel than level 1, as in 221
    // against 208.
    EXPECT_EQ(CountBarColour(1, false, false), QColor(221, 241, 249));
    EXPECT_EQ(CountBarColour(2, false, false), QColor(208, 228, 236));
    EXPECT_EQ(CountBarColour(1, false, true), QColor(193, 213, 220));
    EXPECT_EQ(CountBarColour(2, true, false), QColor(63, 79, 86));
    EXPECT_EQ(CountBarColour(3, true, true), QColor(76, 98, 105));
}

TEST(FolderTreeRules, StatusFilterTable)
{
    const quint8 all = 0x7F;
    // Bit n lets status n pass, but filter index and status number differ: index 1 gives bit 3.
    // Indexes 6 and 7 join two statuses, 7 being bits 2 and 5, or 36. The table needs an entry for
    // every index up to kCollectionStatusFilterCount.
    const quint8 expected[] = {all, 1 << 3, 1 << 1, 1 << 2, 1 << 4, 1 << 5, (1 << 3) | (1 << 4), (1 << 2) | (1 << 5), 1 << 6};
    for (int index = 0; index < kCollectionStatusFilterCount; ++index)
        EXPECT_EQ(CollectionStatusFilterMask(index), expected[index]) << index;
    EXPECT_TRUE(CollectionStatusFilterMask(0) & 1) << "index 0 lets undefined pass";
    // For index 7 the action and command names differ in more than their prefix, so neither can be
    // derived from the other.
    EXPECT_EQ(CollectionStatusActionName(7), QStringLiteral("acCSNotInCollectionWantedOnOrder"));
    EXPECT_EQ(CollectionStatusCommandName(7), QStringLiteral("cmdCSNotInCollectionWanted"));
}

TEST_F(ListEventsTest, StatusFilterSevenListsWantedAndOnOrderOnly)
{
    AddBooks({{"Owned", "DC", "TPB", csInCollection},
              {"Wish", "DC", "TPB", csWanted},
              {"Coming", "DC", "TPB", csOnOrder},
              {"Gone", "DC", "TPB", csSold},
              {"Unknown", "DC", "TPB", csUndefined}});
    ShowCollection({}, false);
    mViews->SetCollectionStatusFilter(7);
    QStringList titles = ListedTitles();
    // Sorted here so that the check depends on which books pass, not on the list's order.
    titles.sort();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Coming"), QStringLiteral("Wish")}));
    mViews->SetCollectionStatusFilter(0);
    EXPECT_EQ(ListedTitles().size(), 5) << "index 0 lets every status pass";
}

TEST_F(ListEventsTest, FolderTreeKeysOnAnEmptyTreeDoNothing)
{
    ShowCollection({BookFieldID::dfPublisher}, true);
    TFolderTreeEvents* tree = mViews->TreeEvents();
    // The return value tells whether the tree takes the key. Home is taken even with no books
    // loaded, while a letter is left to others.
    EXPECT_TRUE(tree->tvMainKeyDown(Qt::Key_Home));
    EXPECT_FALSE(tree->tvMainKeyDown(Qt::Key_A));
}

} // namespace
} // namespace ik::test
