// The views over a collection: the state kept across rebuilds, the
// selection service, the switch between the views, node mapping and the
// column and sort presets of the list.
#include "MainViewsFixtures.h"
#include "filters/cCondition.h"
#include "filters/cFilter.h"
#include "filters/cFilterManager.h"
#include "model/cDataFields.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QStackedWidget>
#include <functional>

namespace ik::test {
namespace {

// Drives real list and tree widgets over a small sample collection and compares what they show
// with titles written out in the tests. Helpers look folders up by caption at the moment of the
// call, so a test can ask again after a rebuild instead of holding a handle over it. A typical
// test shows the collection with chosen folder fields, selects or changes something, calls
// RefreshListAndTree and reads the titles back; changed data or filter masks are expected in the
// list after that call.
class ViewsTest : public MainViewsTest {
protected:
    void SetUp() override
    {
        MainViewsTest::SetUp();
        AddSampleBooks();
    }
    // Fits a list that carries folders itself, as after ShowCollection({dfPublisher}, false).
    // Without folder fields, or with the folder tree beside it, the rows under the list's root are
    // the books themselves.
    TcxProviderRecordHandle* CollectionNode() { return List().RootHandle()->Items(0); }
    TcxProviderRecordHandle* ListFolder(const QString& name) { return Child(CollectionNode(), name); }
    void Expand(TcxProviderRecordHandle* handle) { mViews->tlMain->expand(List().IndexOf(handle)); }
    bool IsExpanded(TcxProviderRecordHandle* handle)
    {
        // A null handle counts as collapsed, so a folder that is not found fails the expectation
        // instead of being passed on to the view.
        return handle && mViews->tlMain->isExpanded(List().IndexOf(handle));
    }
    TcxProviderRecordHandle* TreeFolder(const QString& name) { return Child(Tree().RootHandle()->Items(0), name); }
    void ChooseFolder(const QString& name)
    {
        // Making the folder current is what a click does. The events are then processed so that
        // work queued by the change has run before the caller reads the list.
        mViews->tvMain->setCurrentIndex(Tree().IndexOf(TreeFolder(name)));
        QApplication::processEvents();
    }
};

TEST_F(ViewsTest, RebuildKeepsExpandedFoldersAndTheSelectedItems)
{
    ShowCollection({BookFieldID::dfPublisher}, false);
    Expand(ListFolder("DC"));
    Expand(ListFolder("Marvel"));
    // Both selected books lie in one folder; RebuildKeepsASelectionAcrossFolders covers books from
    // two.
    SelectInList({Child(ListFolder("Marvel"), "Hulk"), Child(ListFolder("Marvel"), "X-Men")});

    mViews->RefreshListAndTree();

    EXPECT_TRUE(IsExpanded(ListFolder("DC")));
    EXPECT_TRUE(IsExpanded(ListFolder("Marvel")));
    // Image was left collapsed, so a rebuild that simply expanded all folders would fail here.
    EXPECT_FALSE(IsExpanded(ListFolder("Image")));
    EXPECT_EQ(SelectedTitles(), (QStringList{"Hulk", "X-Men"}));
    EXPECT_NE(ListFolder("DC"), nullptr) << "the records are new ones";
}

TEST_F(ViewsTest, RebuildKeepsTheChosenFolderTheItemAndTheTopRow)
{
    // The number is padded to three digits so that sorting by text gives the order of the numbers:
    // "Marvel 002" comes before "Marvel 010".
    for (int i = 0; i < 200; ++i)
        AddBook({QStringLiteral("Marvel %1").arg(i, 3, 10, QLatin1Char('0')), "Marvel", "Comic"});
    ShowCollection({BookFieldID::dfPublisher}, true);
    ChooseFolder("Marvel");
    // The 200 added books plus Hulk and X-Men from the samples.
    EXPECT_EQ(mViews->mCurrentList->Count(), 202);
    mViews->SelectItem(mViews->mCurrentList->getItem(150), 120);
    const int top = mViews->tlMain->verticalScrollBar()->value();
    // The list must really be scrolled: at position 0 a rebuild that lost the position would pass
    // as well.
    ASSERT_GT(top, 0);

    mViews->RefreshListAndTree();

    EXPECT_EQ(mViews->mCurrentList->Count(), 202) << "still the Marvel folder";
    // The folder is looked up afresh here and compared with the handle behind the selected tree
    // row; with no row selected, value(0) gives an invalid index.
    EXPECT_EQ(Tree().HandleOf(mViews->tvMain->selectionModel()->selectedRows(0).value(0)), TreeFolder("Marvel"));
    // Row 0 is Hulk and row 1 is Marvel 000, so row 150 is Marvel 149.
    EXPECT_EQ(SelectedTitles(), QStringList{"Marvel 149"}); // after Hulk
    EXPECT_EQ(mViews->tlMain->verticalScrollBar()->value(), top);
}

TEST_F(ViewsTest, FolderTreeRebuildListsTheCollectionAsAWalkOfItDoes)
{
    // The rebuild takes the collection node's items from the folder count;
    // each state must list what a walk of the collection lists.
    TFilterManager filters;
    // Declared after the filter manager and so destroyed before it: the program-wide pointer set
    // further down is dropped while the object it points to still exists.
    struct TRestore {
        ~TRestore() { SetFilterManager(nullptr); }
    } restore;
    ShowCollection({BookFieldID::dfPublisher}, true);
    mViews->SetManagers(&mManager, &filters);
    // Rebuilds, then lists the same items a second way, by a walk under the active filter, and
    // expects the same titles in the same order. The titles are returned so that the caller can
    // also compare them with a written-out list; two equally wrong lists would not pass.
    const auto rebuilt = [this] {
        mViews->RefreshListAndTree();
        TDataRefList walked(nullptr, nullptr);
        mViews->ListFolderItems(walked, nullptr, mViews->getActiveFilter());
        EXPECT_EQ(CurrentTitles(), Titles(walked));
        return CurrentTitles();
    };
    // Finds a book by its present title, so after the rename below Batman can no longer be found
    // under that name. The callers use the result unchecked and must name a book that exists.
    const auto book = [this](const QString& title) {
        for (TDataItem* item : *mRoot.ItemList())
            if (item->getValueAsStringByID(BookFieldID::dfTitle, false) == title)
                return item;
        // The cast gives both returns the type TDataItem*; a bare nullptr would leave the lambda's
        // return type in conflict.
        return static_cast<TDataItem*>(nullptr);
    };
    EXPECT_EQ(rebuilt(), (QStringList{"Batman", "Hulk", "Maus", "Sandman", "Spawn", "Watchmen", "X-Men"}));

    // A title changed between rebuilds is read again.
    book("Batman")->setValueFromStringForField(Field(BookFieldID::dfTitle), QStringLiteral("Zorro"));
    EXPECT_EQ(rebuilt().last(), "Zorro");

    book("Maus")->SetCollectionStatus(csWanted);
    // The mask has one bit per collection status, and a cleared bit hides the books of that
    // status. The cast is needed because ~ works on the full unsigned width, while the member is a
    // byte.
    mViews->mCollectionStatusFilter = static_cast<quint8>(~(1u << csWanted));
    EXPECT_FALSE(rebuilt().contains("Maus"));

    // A filter-panel filter the lists apply but the collection's counts do
    // not (no filter manager of the program): the list still applies it.
    auto dc = std::make_unique<TFilter>();
    // A lookup condition compares the id of the value, not its text, so the id of DC is taken from
    // the collection's own publisher list.
    auto publisher = std::make_unique<TLookupCondition>(BookFieldID::dfPublisher, QString(), kListTypeMain);
    publisher->SetConditionType(lcEqual);
    publisher->SetLookupItemID(mRoot.PublisherList()->GetLookupItemByName(QStringLiteral("DC"))->Id());
    dc->RootNode()->AddChildNode(std::make_unique<TLeafNode>(std::move(publisher)));
    filters.AddFilterPanelFilter(std::move(dc));
    // Batman now bears the title Zorro, which is why the third DC book stands last.
    EXPECT_EQ(rebuilt(), (QStringList{"Sandman", "Watchmen", "Zorro"}));
    // And with the counts applying it too.
    SetFilterManager(&filters);
    EXPECT_EQ(rebuilt(), (QStringList{"Sandman", "Watchmen", "Zorro"}));

    // The active filter on top.
    TFilter* saved = filters.FilterList()->AddNewFilter();
    // Works together with the panel filter on DC: of the three books left, Watchmen has another
    // format and drops out.
    auto format = std::make_unique<TLookupCondition>(BookFieldID::dfFormat, QString(), kListTypeMain);
    format->SetConditionType(lcEqual);
    format->SetLookupItemID(mRoot.FormatList()->GetLookupItemByName(QStringLiteral("Comic"))->Id());
    saved->RootNode()->AddChildNode(std::make_unique<TLeafNode>(std::move(format)));
    filters.SetActiveMainFilter(saved);
    EXPECT_EQ(rebuilt(), (QStringList{"Sandman", "Zorro"}));
    filters.SetActiveMainFilter(nullptr);
    // The views must let go of the local filter manager before it is destroyed at the end of the
    // test.
    mViews->SetManagers(&mManager, nullptr);
}

TEST_F(ViewsTest, ListWithoutFoldersSortsByTheValuesItsWalkReads)
{
    ShowCollection({}, false);
    ASSERT_EQ(CurrentTitles(), (QStringList{"Batman", "Hulk", "Maus", "Sandman", "Spawn", "Watchmen", "X-Men"}));
    // Changed between rebuilds: the walk of the next rebuild reads it again.
    for (TDataItem* item : *mRoot.ItemList())
        if (item->getValueAsStringByID(BookFieldID::dfTitle, false) == QStringLiteral("Hulk"))
            item->setValueFromStringForField(Field(BookFieldID::dfTitle), QStringLiteral("Zorro"));
    // Hulk, now Zorro, has to move from the second place to the last; an order built from
    // remembered titles would leave it second.
    mViews->RefreshListAndTree();
    EXPECT_EQ(CurrentTitles(), (QStringList{"Batman", "Maus", "Sandman", "Spawn", "Watchmen", "X-Men", "Zorro"}));
}

TEST_F(ViewsTest, FilterThatRemovesTheSelectedItemSelectsTheOneAtItsPlace)
{
    ShowCollection({}, true);
    // Batman, Hulk, Maus, Sandman, Spawn, Watchmen, X-Men
    mViews->SelectItem(mViews->mCurrentList->getItem(3));
    ASSERT_EQ(SelectedTitles(), QStringList{"Sandman"});
    // Neither the mask nor the status below is expected to show until the rebuild, so the order of
    // these two lines does not matter.
    mViews->mCollectionStatusFilter = static_cast<quint8>(~(1u << csWanted));
    // The collection's own list is not in title order: its index 2 is Sandman, while row 2 of the
    // sorted view is Maus.
    static_cast<TDataItem*>(mRoot.ItemList()->getItem(2))->SetCollectionStatus(csWanted); // Sandman
    mViews->RefreshListAndTree();
    // Sandman was row 3, and with it gone row 3 is Spawn.
    EXPECT_EQ(SelectedTitles(), QStringList{"Spawn"});

    // Beyond the end: the last one.
    mViews->SelectItem(mViews->mCurrentList->getItem(5));
    static_cast<TDataItem*>(mRoot.ItemList()->getItem(4))->SetCollectionStatus(csWanted); // X-Men
    mViews->RefreshListAndTree();
    EXPECT_EQ(SelectedTitles(), QStringList{"Watchmen"});
}

TEST_F(ViewsTest, FilterThatRemovesSomeOfTheSelectedItemsKeepsTheOthersSelected)
{
    for (const bool folders : {false, true}) {
        SCOPED_TRACE(folders ? "folder tree" : "no folders");
        // The first pass leaves Sandman wanted and hidden. The mask and all statuses are put back
        // so that the second pass starts with seven visible books.
        mViews->mCollectionStatusFilter = 0xFF;
        for (TDataItem* item : *mRoot.ItemList())
            item->SetCollectionStatus(csInCollection);
        if (folders)
            ShowCollection({BookFieldID::dfPublisher}, true);
        else
            ShowCollection({}, false);
        // Batman, Hulk, Maus, Sandman, Spawn, Watchmen, X-Men
        TcxProviderRecordHandle* top = List().RootHandle();
        // Asks for the last row so that the records up to it exist before Items() picks rows by
        // number.
        List().EnsureRow(top, top->getCount() - 1);
        SelectInList({top->Items(1), top->Items(3), top->Items(5)});
        ASSERT_EQ(SelectedTitles(), (QStringList{"Hulk", "Sandman", "Watchmen"}));
        static_cast<TDataItem*>(mRoot.ItemList()->getItem(2))->SetCollectionStatus(csWanted); // Sandman
        mViews->mCollectionStatusFilter = static_cast<quint8>(~(1u << csWanted));

        mViews->RefreshListAndTree();

        // As two selected books survive, no neighbour steps in for the lost one: Spawn, now at
        // Sandman's place, stays unselected.
        EXPECT_EQ(SelectedTitles(), (QStringList{"Hulk", "Watchmen"}));
        // And again with nothing changed: the same rows, none of the saved items lost.
        mViews->RefreshListAndTree();
        EXPECT_EQ(SelectedTitles(), (QStringList{"Hulk", "Watchmen"}));
    }
}

TEST_F(ViewsTest, SelectedFolderGivesItsItemsOnlyWithChildren)
{
    ShowCollection({BookFieldID::dfPublisher, BookFieldID::dfFormat}, false);
    SelectInList({ListFolder("DC")});
    TDataRefList items(nullptr, nullptr);
    // The first flag asks for books and leaves out folder objects; the second goes down into the
    // folders selected. The three calls in this test show the combinations: the books below,
    // nothing, and the folder's own object.
    mViews->GetSelectedItems(items, true, true);
    QStringList titles = Titles(items);
    // The books come from several format folders, so their order is not the alphabetical one
    // written below.
    titles.sort();
    EXPECT_EQ(titles, (QStringList{"Batman", "Sandman", "Watchmen"})) << "the comics in every sub-folder";

    // Emptied before the next call so that the count speaks for that call alone.
    items.Clear();
    mViews->GetSelectedItems(items, true, false);
    EXPECT_EQ(items.Count(), 0) << "a folder row is no comic";

    items.Clear();
    mViews->GetSelectedItems(items, false, false);
    ASSERT_EQ(items.Count(), 1);
    EXPECT_EQ(items.getItem(0)->DisplayString(), "DC");
    EXPECT_EQ(mViews->GetSelectedCount(), 1);
}

TEST_F(ViewsTest, SelectionGoesWithTheSwitchBetweenThumbnailsAndList)
{
    ShowCollection({}, true);
    mViews->tcMain->setCurrentIndex(TMainViews::vThumbnails);
    QListView* thumbs = mViews->tnView;
    // Starts from nothing, whatever selection the switch to the thumbnails brought along, so that
    // exactly the three rows below are selected.
    thumbs->clearSelection();
    for (int row : {1, 3, 4})
        mViews->SelectThumbnail(thumbs, row);
    EXPECT_EQ(mViews->GetSelectedCount(), 3);

    mViews->tcMain->setCurrentIndex(TMainViews::vList);
    EXPECT_EQ(mViews->mCurrentView, TMainViews::vList);
    EXPECT_EQ(mViews->pnViews->currentWidget(), mViews->tlMain);
    // Rows 1, 3 and 4 of the title order. The thumbnails choose by row and the list is read by
    // title, so this also checks that both number the books alike.
    EXPECT_EQ(SelectedTitles(), (QStringList{"Hulk", "Sandman", "Spawn"}));

    mViews->tcMain->setCurrentIndex(TMainViews::vCards);
    EXPECT_EQ(SelectedTitles(), (QStringList{"Hulk", "Sandman", "Spawn"}));
}

// Every third of 1,200 books (rows beyond the first batch the list fetches
// among them) and a current book far down: each view switch and each
// rebuild keeps exactly these books selected and that one current.
TEST_F(ViewsTest, LargeSelectionAndCurrentItemGoThroughViewSwitchesAndRebuilds)
{
    // With the seven samples this makes 1,207 books; the four padded digits keep text order and
    // number order the same.
    for (int i = 0; i < 1200; ++i)
        AddBook({QStringLiteral("Book %1").arg(i, 4, 10, QLatin1Char('0')), "Image", "Comic"});
    // Asks the visible view itself for its current item. The list answers through its record
    // handle, the other views through a row number into the current list. A folder, or no current
    // item, gives an empty title.
    const auto currentTitle = [this]() -> QString {
        TDataObject* item = nullptr;
        if (mViews->mCurrentView == TMainViews::vList) {
            TcxProviderRecordHandle* handle = List().HandleOf(mViews->tlMain->currentIndex());
            item = handle ? handle->Item() : nullptr;
        } else {
            // Indexed by the current view, so the order must follow the view constants. The null
            // slot belongs to the list, which the branch above has handled.
            const QListView* views[] = {nullptr, mViews->tnView, mViews->tnCoverFlow, mViews->cxMainCardView};
            const int row = views[mViews->mCurrentView]->currentIndex().row();
            // An invalid index has row -1, which must not reach getItem.
            item = row >= 0 ? mViews->mCurrentList->getItem(row) : nullptr;
        }
        auto* book = dynamic_cast<TDataItem*>(item);
        return book ? book->getValueAsStringByID(BookFieldID::dfTitle, false) : QString();
    };
    // Sorted on both sides, since the test is about which books are selected, not about the order
    // in which a view reports them.
    const auto sortedSelection = [this] {
        QStringList titles = SelectedTitles();
        titles.sort();
        return titles;
    };
    // The list without folders, and the folder tree beside the list.
    for (const bool folders : {false, true}) {
        SCOPED_TRACE(folders ? "folder tree" : "no folders");
        if (folders)
            ShowCollection({BookFieldID::dfPublisher}, true);
        else
            ShowCollection({}, false);
        TcxProviderRecordHandle* top = List().RootHandle();
        ASSERT_EQ(top->getCount(), 1207);
        List().EnsureRow(top, top->getCount() - 1);
        QItemSelection chosen;
        QStringList expected;
        // Rows 0, 3, 6 up to 1206 make 403 books.
        for (int row = 0; row < top->Count(); row += 3) {
            chosen.select(List().index(row, 0), List().index(row, 0));
            expected << Titles(*mViews->mCurrentList).at(row);
        }
        expected.sort();
        // Applied as one selection in a single call, replacing whatever the previous pass left
        // selected.
        mViews->tlMain->selectionModel()->select(chosen,
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // NoUpdate moves the current row without touching the selection just made. Row 900 is a
        // multiple of three and so among the selected ones; it holds Book 0899, since Batman sorts
        // before the added books.
        mViews->tlMain->selectionModel()->setCurrentIndex(List().index(900, 0), QItemSelectionModel::NoUpdate);
        const QString current = currentTitle();
        ASSERT_EQ(sortedSelection(), expected);

        // The steps build on one another: each starts from the view and selection the one before
        // left. The run ends in the list because the second pass makes its selection there.
        const struct {
            const char* step;
            std::function<void()> run;
        } steps[] = {
            {"to thumbnails", [this] { mViews->tcMain->setCurrentIndex(TMainViews::vThumbnails); }},
            {"rebuild in thumbnails", [this] { mViews->RefreshListAndTree(); }},
            {"to cover flow", [this] { mViews->tcMain->setCurrentIndex(TMainViews::vCoverFlow); }},
            {"to cards", [this] { mViews->tcMain->setCurrentIndex(TMainViews::vCards); }},
            {"to the list", [this] { mViews->tcMain->setCurrentIndex(TMainViews::vList); }},
            {"rebuild in the list", [this] { mViews->RefreshListAndTree(); }},
        };
        for (const auto& step : steps) {
            step.run();
            // Compared after every step, with the step's name in the message, so a failure shows
            // the first switch or rebuild that lost something.
            EXPECT_EQ(sortedSelection(), expected) << step.step;
            EXPECT_EQ(mViews->GetSelectedCount(), expected.size()) << step.step;
            EXPECT_EQ(currentTitle(), current) << step.step;
        }
    }
}

TEST_F(ViewsTest, RebuildKeepsASelectionAcrossFolders)
{
    ShowCollection({BookFieldID::dfPublisher}, false);
    Expand(ListFolder("DC"));
    Expand(ListFolder("Marvel"));
    SelectInList({Child(ListFolder("DC"), "Batman"), Child(ListFolder("Marvel"), "Hulk")});

    mViews->RefreshListAndTree();

    QStringList titles = SelectedTitles();
    titles.sort();
    EXPECT_EQ(titles, (QStringList{"Batman", "Hulk"})) << "the one outside the current folder too";
}

// --- The folder search ---

class FolderSearchTest : public ViewsTest {
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        ShowCollection({BookFieldID::dfPublisher}, true);
        // Taken after ShowCollection, so that rebuilds made while setting up are not counted by
        // Rebuilds().
        mRebuildsBefore = mViews->mFolderTreeRebuilds;
    }
    int Rebuilds() const { return mViews->mFolderTreeRebuilds - mRebuildsBefore; }
    QStringList Folders() { return Captions(Tree().RootHandle()->Items(0)); }
    // Runs the event loop for a while, as the user's pause does.
    static void Pause(int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    void Type(const QString& text)
    {
        // One insert per character gives the field one change per letter, as typing does; setting
        // the whole text would be a single change.
        for (const QChar c : text)
            mViews->beFolderSearch->insert(QString(c));
    }
    int mRebuildsBefore = 0;
};

TEST_F(FolderSearchTest, TypingRebuildsOnceAfterThePause)
{
    Type("mar");
    EXPECT_EQ(Rebuilds(), 0) << "no rebuild per keystroke";
    EXPECT_EQ(Folders(), (QStringList{"[None]", "DC", "Image", "Marvel"}));
    // Keystrokes within the pause put the rebuild off.
    Pause(TMainViews::kFolderSearchDelayMs / 4);
    Type("v");
    Pause(TMainViews::kFolderSearchDelayMs / 4);
    EXPECT_EQ(Rebuilds(), 0);

    // The two pauses before were a quarter of the delay each and so stayed below it. Three times
    // the delay leaves room for a slow machine.
    Pause(TMainViews::kFolderSearchDelayMs * 3);
    // Four letters were typed in all, yet they end in a single rebuild.
    EXPECT_EQ(Rebuilds(), 1);
    EXPECT_EQ(Folders(), (QStringList{"[None]", "Marvel"})) << "the folder of books without one stays";
}

TEST_F(FolderSearchTest, EnterAndEmptyingTheFieldApplyAtOnce)
{
    Type("d");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent delivers the key before it returns, so the rebuild can be counted on the next line
    // without running the event loop.
    QApplication::sendEvent(mViews->beFolderSearch, &enter);
    EXPECT_EQ(Rebuilds(), 1);
    EXPECT_EQ(Folders(), (QStringList{"[None]", "DC"}));
    // Waits well past the delay: if Enter left the typing's timer running, it would fire in this
    // time and bring a second rebuild.
    Pause(TMainViews::kFolderSearchDelayMs * 3);
    EXPECT_EQ(Rebuilds(), 1) << "the typing was applied already";

    mViews->beFolderSearch->clear();
    // No pause stands before this check, so the rebuild has to happen within clear() itself.
    EXPECT_EQ(Rebuilds(), 2);
    EXPECT_EQ(Folders(), (QStringList{"[None]", "DC", "Image", "Marvel"}));
}

TEST_F(ViewsTest, NodesMapToTheirObjects)
{
    ShowCollection({BookFieldID::dfPublisher}, true);
    const QModelIndex treeRoot = Tree().index(0, 0);
    EXPECT_EQ(mViews->GetDataObjectFromNode(treeRoot), &mRoot);
    EXPECT_EQ(mViews->GetDataObjectFromNode(QModelIndex()), nullptr);
    // Column 1 is chosen on purpose: an index in any column of the row must lead to the book. The
    // row is Batman, and its text in that column is the publisher, DC.
    const QModelIndex firstRow = List().index(0, 1);
    EXPECT_EQ(mViews->GetDataObjectFromNode(firstRow), mViews->mCurrentList->getItem(0));
    EXPECT_EQ(List().data(firstRow).toString(), "DC");
}

TEST_F(ViewsTest, FilteringOffLeavesNoFilterInForce)
{
    TFilterManager filters;
    TFilter* saved = filters.FilterList()->AddNewFilter();
    filters.SetActiveMainFilter(saved);
    mViews->SetManagers(&mManager, &filters);
    EXPECT_EQ(mViews->getActiveFilter(), saved);
    // The manager still has the saved filter as its active one; the hook alone makes the views
    // report none.
    mViews->Hooks().FilterEnabled = [] { return false; };
    EXPECT_EQ(mViews->getActiveFilter(), nullptr);
    mViews->Hooks().FilterEnabled = nullptr;
    // Detaches the views from the local manager before it goes out of scope.
    mViews->SetManagers(&mManager, nullptr);
}

// --- Column and sort presets ---

TEST_F(ViewsTest, ColumnsComeFromThePresetAndLockBeyondItIsReset)
{
    auto* preset = static_cast<TColumnFieldRefList*>(
        UsePreset(ftColumns, "Three", {BookFieldID::dfTitle, BookFieldID::dfPublisher, BookFieldID::dfFormat}));
    preset->getItem(2)->SetColumnWidth(-1);
    // The three columns have the indexes 0 to 2, so 3 is the first value beyond them. The lock is
    // reset to -1, meaning none, and not moved to the last column.
    mViews->mColumnLockIdx = 3;
    mViews->SetRoot(&mRoot);
    const auto& columns = List().Columns();
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[0].tag, BookFieldID::dfTitle);
    EXPECT_EQ(columns[2].width, 100) << "a width below 0 gives the default";
    EXPECT_EQ(mViews->mColumnLockIdx, -1);
    for (const TListColumn& column : columns)
        EXPECT_EQ(column.band, 1);
}

TEST_F(ViewsTest, SavedColumnsKeepTheFolderFieldFirstAndStoreOnlyFieldColumns)
{
    ShowCollection({BookFieldID::dfPublisher}, false);
    auto* preset = static_cast<TColumnFieldRefList*>(
        UsePreset(ftColumns, "Mine", {BookFieldID::dfPublisher, BookFieldID::dfTitle, BookFieldID::dfFormat}));
    mViews->mSelectionMode = true;
    mViews->UpdateListViewColumns(false);
    const auto& columns = List().Columns();
    // The check column plus three fields: publisher is both folder field and preset field but
    // appears once, as the folder column.
    ASSERT_EQ(columns.size(), 4u);
    EXPECT_TRUE(columns[0].checkColumn);
    EXPECT_TRUE(columns[1].folderColumn);
    EXPECT_EQ(columns[1].tag, BookFieldID::dfPublisher);

    // The user drags the format column before the title and widens it.
    QHeaderView* header = mViews->tlMain->header();
    // moveSection takes visual positions: format goes from place 3 to place 2, ahead of the title.
    header->moveSection(3, 2);
    // resizeSection takes the logical index, which the move did not change, so 3 still means
    // format and not the title now shown at that place.
    header->resizeSection(3, 170);
    mViews->SaveColumnWidths();
    // The header now shows check, publisher, format, title; the preset takes over the last three
    // in that order.
    ASSERT_EQ(preset->Count(), 3);
    EXPECT_EQ(preset->getItem(0)->Field()->Id(), BookFieldID::dfPublisher);
    EXPECT_EQ(preset->getItem(1)->Field()->Id(), BookFieldID::dfFormat);
    EXPECT_EQ(preset->getItem(1)->ColumnWidth(), 170);
    EXPECT_EQ(preset->getItem(2)->Field()->Id(), BookFieldID::dfTitle);
    for (int i = 0; i < preset->Count(); ++i)
        EXPECT_NE(preset->getItem(i)->Field(), nullptr) << "the check column is not stored";
}

TEST_F(ViewsTest, EditingTheCurrentPresetWithoutOneOpensTheManagerOfThatUse)
{
    mViews->SetRoot(&mRoot);
    mManager.SetActiveFieldList(kListTypeMain, ftColumns, nullptr);
    mManager.SetActiveFieldList(kListTypeMain, ftSort, nullptr);
    // With no active list there is nothing to edit, so both commands have to fall back to the
    // manager. The fixture records the use each was opened for, which shows that it happened once
    // per command and in this order.
    mViews->acEditCurrentColumnFieldsExecute();
    mViews->acEditCurrentSortFieldsExecute();
    EXPECT_EQ(mViews->mManagersOpened, (std::vector<int>{ftColumns, ftSort}));
}

TEST_F(ViewsTest, RemovingPresetsKeepsOneActive)
{
    ShowCollection({}, true);
    TFieldListList* sorts = mManager.GetSortFieldListList(kListTypeMain);
    // Brings the list down to one preset, however many there are at the start, so that the indexes
    // used below are known: 0 for the old one and 1 for "Second".
    while (sorts->Count() > 1)
        mManager.DeleteFieldRefList(sorts, sorts->getFieldList(0));
    UsePreset(ftSort, "Second", {BookFieldID::dfPublisher});
    mManager.SetActiveFieldList(kListTypeMain, ftSort, sorts->getFieldList(1));
    // A preset that is not active: the first becomes the active one.
    mViews->RemoveFieldSet(0, ftSort);
    ASSERT_EQ(sorts->Count(), 1);
    EXPECT_EQ(mManager.GetActiveSortFields(kListTypeMain), sorts->getFieldList(0));
    // The only one: a new default takes its place.
    mViews->RemoveFieldSet(0, ftSort);
    ASSERT_EQ(sorts->Count(), 1);
    // The name shows that the removed preset was really replaced and not merely kept as the last
    // one.
    EXPECT_NE(sorts->getFieldList(0)->name(), "Second");
    EXPECT_EQ(mManager.GetActiveSortFields(kListTypeMain), sorts->getFieldList(0));
}

TEST_F(ViewsTest, PresetMenusShowNamesLiterallyAndMarkTheActiveOne)
{
    QMenu bar;
    QMenu popup;
    // The views hold plain pointers to these two local menus, so both are set back to null at the
    // end, before the menus are destroyed.
    mViews->cmdSortOrder = &bar;
    mViews->pmSort = &popup;
    ShowCollection({}, true);
    UsePreset(ftSort, "Tom & Jerry", {BookFieldID::dfTitle});
    mViews->BuildSortMenu();
    for (QMenu* menu : {&bar, &popup}) {
        QStringList checked;
        bool found = false;
        for (QAction* action : menu->actions()) {
            // In a Qt menu text a single & marks the shortcut letter and is not drawn; doubled, it
            // shows as one. The name "Tom & Jerry" must therefore arrive as "Tom && Jerry".
            found = found || action->text() == "Tom && Jerry";
            if (action->isChecked())
                checked << action->text();
        }
        EXPECT_TRUE(found);
        // The whole list of checked entries is compared, so a second check mark left on another
        // preset fails too.
        EXPECT_EQ(checked, QStringList{"Tom && Jerry"});
    }
    mViews->cmdSortOrder = nullptr;
    mViews->pmSort = nullptr;
}

TEST_F(ViewsTest, ChoosingASortPresetResortsTheList)
{
    ShowCollection({}, true);
    UsePreset(ftSort, "By publisher", {BookFieldID::dfPublisher, BookFieldID::dfTitle});
    const int index = mManager.GetSortFieldListList(kListTypeMain)->Count() - 1;
    // Makes the first preset active again, so that the click below has a change to make and the
    // new order cannot come from UsePreset.
    mManager.SetActiveFieldList(kListTypeMain, ftSort,
                                mManager.GetSortFieldListList(kListTypeMain)->getFieldList(0));
    mViews->miSortOrderPresetClick(index);
    EXPECT_EQ(CurrentTitles().first(), "Maus") << "no publisher first";
    // Sorted by publisher and then title, the order is Maus, the three DC books, Spawn from Image,
    // then Hulk and X-Men from Marvel.
    EXPECT_EQ(CurrentTitles().last(), "X-Men");
    EXPECT_EQ(mViews->tlMain->header()->sortIndicatorSection(), 1) << "the arrow on the publisher column";
}

} // namespace
} // namespace ik::test
