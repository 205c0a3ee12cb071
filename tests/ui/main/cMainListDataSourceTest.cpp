// The lazy records of the list and the folder tree: counts without filling,
// the top records with and without the folder tree, the order of folders by
// use, the garbage of detached records and the cleared view state.
#include "MainViewsFixtures.h"
#include "ui/main/cViewState.h"

#include <QLineEdit>

namespace ik::test {
namespace {

// Every test starts from the same seven books: three from DC, two from Marvel, one from Image and
// one without a publisher. The counts, captions and item positions expected below rest on that set
// and its order, so a changed sample book changes many of them.
class DataSourceTest : public MainViewsTest {
protected:
    void SetUp() override
    {
        MainViewsTest::SetUp();
        AddSampleBooks();
    }
};

TEST_F(DataSourceTest, FoldersInTheListHangBelowOneCollectionRecord)
{
    // The first argument lists the fields to group by, outermost first; the second says whether
    // the folder tree is shown beside the list.
    ShowCollection({BookFieldID::dfPublisher}, false);
    TcxProviderRecordHandle* top = List().RootHandle();
    ASSERT_NE(top, nullptr);
    // The topmost record only holds the rows together and stands for no item; the collection is
    // its single child. Tests without the tree therefore go through Items(0) to reach the folders.
    EXPECT_EQ(top->Item(), nullptr);
    ASSERT_EQ(top->Count(), 1);
    TcxProviderRecordHandle* root = top->Items(0);
    EXPECT_EQ(root->Item(), &mRoot);
    // "[None]" first (one book has no publisher), then the folders by name.
    EXPECT_EQ(Captions(root), (QStringList{"[None]", "DC", "Image", "Marvel"}));
}

TEST_F(DataSourceTest, WithTheFolderTreeShownTheListIsTheCurrentList)
{
    ShowCollection({BookFieldID::dfPublisher}, true);
    TcxProviderRecordHandle* root = List().RootHandle();
    ASSERT_NE(root, nullptr);
    // With the tree shown, the list's top record stands for the collection itself and the books
    // hang directly below it, one level higher than in the test above. The tree keeps the extra
    // level.
    EXPECT_EQ(root->Item(), &mRoot);
    EXPECT_EQ(root->getCount(), 7);
    EXPECT_EQ(CurrentTitles(), (QStringList{"Batman", "Hulk", "Maus", "Sandman", "Spawn", "Watchmen", "X-Men"}));
    // The folder tree: the collection and its publishers.
    TcxProviderRecordHandle* treeRoot = Tree().RootHandle()->Items(0);
    EXPECT_EQ(treeRoot->Item(), &mRoot);
    EXPECT_EQ(Captions(treeRoot), (QStringList{"[None]", "DC", "Image", "Marvel"}));
}

TEST_F(DataSourceTest, CollapsedFolderCountsWithoutFillingAndFillsOnceWhenExpanded)
{
    ShowCollection({BookFieldID::dfPublisher, BookFieldID::dfFormat}, false);
    TcxProviderRecordHandle* dc = Child(List().RootHandle()->Items(0), "DC");
    ASSERT_NE(dc, nullptr);
    // While the folder is collapsed this is the number of books in it, taken without building its
    // children. Once expanded, the same call gives the number of child records: 3 books here, then
    // 2 format folders below.
    EXPECT_EQ(dc->getCount(), 3);
    EXPECT_EQ(dc->CacheList(), nullptr) << "a collapsed folder must not compute its children to count them";
    EXPECT_EQ(dc->Count(), 0);

    mViews->tlMain->expand(List().IndexOf(dc));
    ASSERT_NE(dc->CacheList(), nullptr);
    EXPECT_EQ(Captions(dc), (QStringList{"Comic", "TPB"}));
    EXPECT_EQ(dc->getCount(), dc->CacheListCount());
    TcxProviderRecordHandle* comics = Child(dc, "Comic");
    ASSERT_NE(comics, nullptr);
    EXPECT_EQ(comics->RefCount(), 2) << "the count of the folder under its parent, not the value's overall use";
    EXPECT_EQ(comics->getCount(), 2);
    // The largest count among the children: Comic holds 2 of DC's 3 books and TPB the remaining
    // one.
    EXPECT_EQ(dc->MaxRefCountChild(), 2);
}

TEST_F(DataSourceTest, ExpandingTheNoneFolderMakesFoldersFillWhenCounted)
{
    ShowCollection({BookFieldID::dfPublisher}, false);
    TcxProviderRecordHandle* root = List().RootHandle()->Items(0);
    TcxProviderRecordHandle* marvel = Child(root, "Marvel");
    // With an item set here, merely counting another folder fills it, in contrast to the collapsed
    // folder above, whose cache stays null after getCount.
    mViews->mExpandItem = Child(root, "[None]")->Item();
    EXPECT_EQ(marvel->getCount(), 2);
    EXPECT_NE(marvel->CacheList(), nullptr);
    mViews->mExpandItem = nullptr;
}

TEST_F(DataSourceTest, RowsAreMadeInBatchesAsTheViewFetches)
{
    // Two full batches on top of the seven sample books, so one fetch can't make all the rows.
    // Padding to four digits ("Book 0007") keeps text order equal to number order.
    for (int i = 0; i < 2 * TMainTreeModel::kFetchBatch; ++i)
        AddBook({QStringLiteral("Book %1").arg(i, 4, 10, QLatin1Char('0')), "DC", "Comic"});
    ShowCollection({}, false);
    TcxProviderRecordHandle* root = List().RootHandle();
    EXPECT_EQ(root->getCount(), 2 * TMainTreeModel::kFetchBatch + 7);
    EXPECT_LT(root->Count(), root->getCount()) << "no record per row before the view asks";
    EXPECT_TRUE(List().canFetchMore({}));
    // Ends only if every fetchMore adds rows or canFetchMore turns false; a fetch that did neither
    // would hang the test.
    while (List().canFetchMore({}))
        List().fetchMore({});
    EXPECT_EQ(List().rowCount(), root->getCount());
    // Made batch by batch into blocks of memory: every row still stands for
    // its own place and item.
    for (int row = 0; row < root->Count(); ++row) {
        // ASSERT rather than EXPECT, so that a shifted block stops at its first wrong row instead
        // of reporting every row after it. The last check goes from record to index and back.
        TcxProviderRecordHandle* handle = root->Items(row);
        ASSERT_EQ(handle->Index(), row);
        ASSERT_EQ(handle->Parent(), root);
        ASSERT_EQ(handle->Item(), root->CacheList()->getItem(row));
        ASSERT_EQ(List().HandleOf(List().index(row, 0)), handle);
    }
}

TEST_F(DataSourceTest, RecordsDetachedIntoTheGarbageReadNothing)
{
    ShowCollection({BookFieldID::dfPublisher}, false);
    TcxProviderRecordHandle* root = List().RootHandle()->Items(0);
    TcxProviderRecordHandle* dc = Child(root, "DC");
    TcxMainListDataSource* source = List().DataSource();
    const int before = source->GarbageCount();
    // Passing true moves the records to the source's garbage instead of freeing them. That is why
    // dc, fetched before, may still be read below.
    root->DeleteChildren(true);
    EXPECT_EQ(root->Count(), 0);
    EXPECT_FALSE(root->Deletion());
    EXPECT_GT(source->GarbageCount(), before);
    // Still valid memory, but detached: no item, no window, no values.
    EXPECT_EQ(dc->Item(), nullptr);
    EXPECT_EQ(dc->Parent(), nullptr);
    // A fixed answer for a detached record, not the 3 books the DC folder held.
    EXPECT_EQ(dc->getCount(), 1);
    EXPECT_TRUE(dc->getValue(0).isEmpty());
}

TEST_F(DataSourceTest, ReassignedItemTakesTheOldPlaceInTheList)
{
    ShowCollection({}, false);
    TcxProviderRecordHandle* root = List().RootHandle();
    TDataItem* old = mViews->mCurrentList->getItem(2);
    TTestBookItem replacement(&mRoot, mRoot.ItemList());
    EXPECT_TRUE(List().DataSource()->ReassignDataItem(old, &replacement));
    EXPECT_EQ(root->CacheList()->getItem(2), &replacement);
    EXPECT_EQ(root->CacheList()->IndexOf(old), -1);
    // The record at that row must follow the cached list, or the row would go on showing the old
    // item.
    EXPECT_EQ(root->Items(2)->Item(), &replacement);
    // The tree may have no data source while it is hidden. If it has one, it must report that it
    // didn't hold the book.
    EXPECT_FALSE(Tree().DataSource() && Tree().DataSource()->ReassignDataItem(old, &replacement));
}

TEST_F(DataSourceTest, EmptyFoldersAreShownOnlyWhenAsked)
{
    // Asking for an unknown name creates the entry, which gives a publisher that no book uses.
    mRoot.PublisherList()->GetLookupItemByName("Dark Horse");
    ShowCollection({BookFieldID::dfPublisher}, false);
    EXPECT_FALSE(Captions(List().RootHandle()->Items(0)).contains("Dark Horse"));
    mViews->mShowEmptyFolders = true;
    mViews->RefreshListAndTree();
    EXPECT_TRUE(Captions(List().RootHandle()->Items(0)).contains("Dark Horse"));
}

TEST_F(DataSourceTest, NoneFolderOnlyWhenSomeItemLacksTheValue)
{
    // The seventh sample book is the one without a publisher. Once it has one, no book is left for
    // "[None]".
    static_cast<TTestBookItem*>(mRoot.ItemList()->getItem(6))
        ->SetPublisher(mRoot.PublisherList()->GetLookupItemByName("DC"));
    ShowCollection({BookFieldID::dfPublisher}, false);
    EXPECT_EQ(Captions(List().RootHandle()->Items(0)), (QStringList{"DC", "Image", "Marvel"}));
}

TEST_F(DataSourceTest, CollectionStatusMaskKeepsOnlyTheChosenStatuses)
{
    mRoot.ItemList()->getItem(0)->SetCollectionStatus(csWanted);
    // The filter is a bit mask with one bit per status, so several statuses can be let through
    // together. Only the first book, Watchmen, is moved out of csInCollection, which leaves 6 of
    // 7.
    mViews->mCollectionStatusFilter = 1u << csInCollection;
    ShowCollection({}, true);
    EXPECT_FALSE(CurrentTitles().contains("Watchmen"));
    EXPECT_EQ(CurrentTitles().size(), 6);
}

TEST_F(DataSourceTest, FoldersByUseAreOrderedByCountThenName)
{
    // Raises Marvel from 2 to 3 and Image from 1 to 2, which makes DC and Marvel tie. "[None]"
    // stays first although it holds a single book, so it isn't ordered by use.
    AddBooks({{"Spider-Man", "Marvel", "Comic"}, {"Savage Dragon", "Image", "Comic"}});
    // DC 3, Image 2, Marvel 3: equal counts by name, so the order is total.
    mViews->mGroupSortField = MetaFieldID::lfRefCount;
    ShowCollection({BookFieldID::dfPublisher}, false);
    EXPECT_EQ(Captions(List().RootHandle()->Items(0)), (QStringList{"[None]", "DC", "Marvel", "Image"}));
}

TEST_F(DataSourceTest, AlphabetLetterAndFolderSearchNarrowTheFirstLevel)
{
    AddBooks({{"Judge Dredd", "2000 AD", "Comic"}});
    ShowCollection({BookFieldID::dfPublisher}, false);
    mViews->mAlphabetFieldID = BookFieldID::dfPublisher;
    struct Case {
        QString letter;
        QString search;
        QStringList folders;
    };
    // The cases cover "#" for names that start with a digit, a lower-case letter that still finds
    // Marvel, a search that matches inside a name in either case, and no limit at all. "[None]"
    // stays in each of them.
    for (const Case& test : {Case{"#", "", {"[None]", "2000 AD"}}, Case{"m", "", {"[None]", "Marvel"}},
                             Case{"", "AR", {"[None]", "Marvel"}}, Case{"", "", {"[None]", "2000 AD", "DC", "Image", "Marvel"}}}) {
        mViews->mCurrentAlphabetSelection = test.letter.isEmpty() ? 0 : 1;
        mViews->mAlphabetLetter = test.letter;
        {
            // Setting the text would otherwise emit the field's change signals and could start a
            // search of its own. The block ends before the refresh, so that runs with signals on
            // and sees letter and search together.
            const QSignalBlocker quiet(mViews->beFolderSearch);
            mViews->beFolderSearch->setText(test.search);
        }
        mViews->RefreshListAndTree();
        EXPECT_EQ(Captions(List().RootHandle()->Items(0)), test.folders) << test.letter.toStdString() << "/"
                                                                         << test.search.toStdString();
    }
}

TEST_F(DataSourceTest, UseCountOrderIsAStrictWeakOrder)
{
    TLookupItem a(nullptr, nullptr), b(nullptr, nullptr), c(nullptr, nullptr);
    a.SetDisplayName("Alpha");
    b.SetDisplayName("Beta");
    c.SetDisplayName("Gamma");
    a.SetRefCount(5);
    b.SetRefCount(5);
    c.SetRefCount(9);
    struct Case {
        TLookupItem* first;
        TLookupItem* second;
        int expected;
    };
    // Negative means the first argument comes first: Gamma with 9 uses precedes Alpha with 5.
    // Alpha and Beta tie at 5 and go by name. Swapped arguments must give the opposite sign and an
    // item against itself 0, or a sort using this compare has undefined results.
    for (const Case& test : {Case{&a, &a, 0}, Case{&c, &a, -1}, Case{&a, &c, 1}, Case{&a, &b, -1}, Case{&b, &a, 1}})
        EXPECT_EQ(CompareLookupItemRefCounts(test.first, test.second), test.expected)
            << test.first->DisplayString().toStdString() << " vs " << test.second->DisplayString().toStdString();
}

TEST(ViewState, ClearLeavesTheRootSelectedCollapsedAndEveryIndexUnset)
{
    TState state;
    state.mRootNode->AddChild()->mItemID = 4;
    state.mRootNode->mIsExpanded = true;
    // Any value other than -1 would do; each index is moved off its cleared value so that one
    // missed by Clear shows up.
    state.mListIndex = state.mListItemID = state.mSelectedTreeItemID = state.mListTopIndex = state.mTreeTopIndex = 3;
    state.AddID(7);
    state.Clear();
    EXPECT_TRUE(state.mRootNode->mIsSelected);
    EXPECT_FALSE(state.mRootNode->mIsExpanded);
    EXPECT_TRUE(state.mRootNode->mChildren.empty());
    for (int value : {state.mListIndex, state.mListItemID, state.mSelectedTreeItemID, state.mListTopIndex,
                      state.mTreeTopIndex})
        EXPECT_EQ(value, -1);
    EXPECT_TRUE(state.mSelectedIds.empty());
}

// The records a rebuild replaces are freed once the event loop runs again,
// not while the rebuild runs; waiting for the freeing starts them at once.
TEST_F(DataSourceTest, ReplacedRecordsAreFreedAfterTheRebuild)
{
    ShowCollection({BookFieldID::dfPublisher}, true);
    // Showing the collection may itself leave replaced records waiting. They are freed first, so
    // that the count after the refresh belongs to that refresh alone.
    TDataSourceFree::WaitForAll();
    ASSERT_EQ(TDataSourceFree::PendingCount(), 0);
    mViews->RefreshListAndTree();
    EXPECT_GT(TDataSourceFree::PendingCount(), 0) << "waiting for the event loop";
    QApplication::processEvents();
    EXPECT_EQ(TDataSourceFree::PendingCount(), 0);

    mViews->RefreshListAndTree();
    // No events are processed here, so this shows that WaitForAll starts the freeing itself and
    // doesn't depend on the event loop.
    TDataSourceFree::WaitForAll();
    EXPECT_EQ(TDataSourceFree::PendingCount(), 0);
}

} // namespace
} // namespace ik::test
