// Which item the views call current, their part of the interface state,
// the check marks of selection mode and the incremental search of the list.
#include "MainViewsFixtures.h"
#include "model/cRootItem.h"
#include "support/QStringPrinter.h"
#include "ui/main/cInterfaceState.h"

#include <QListView>
#include <QTabBar>

namespace ik::test {
namespace {

class ViewsCurrentTest : public MainViewsTest {
protected:
    // The base fixture must be set up first, since the sample books go into the collection it
    // provides.
    void SetUp() override
    {
        MainViewsTest::SetUp();
        AddSampleBooks();
    }
    // Gives a readable text for no item, so a failed comparison prints it instead of crashing on a
    // null pointer.
    static QString TitleOf(TDataItem* item)
    {
        return item ? item->getValueAsStringByID(BookFieldID::dfTitle, false) : QStringLiteral("<none>");
    }
    // Looks among the top-level rows only, so it suits the flat list; with folders in the list the
    // comics lie deeper.
    TcxProviderRecordHandle* Row(const QString& title) { return Child(List().RootHandle(), title); }
    TcxProviderRecordHandle* CollectionNode() { return List().RootHandle()->Items(0); }
    // Picks a folder below the tree's first node, then lets pending events run, so that work
    // queued by the choice is done before the test goes on.
    void ChooseFolder(const QString& name)
    {
        mViews->tvMain->setCurrentIndex(Tree().IndexOf(Child(Tree().RootHandle()->Items(0), name)));
        QApplication::processEvents();
    }
};

TEST_F(ViewsCurrentTest, TheSelectedComicOfTheViewShownIsCurrent)
{
    ShowCollection({}, false);
    // With two rows selected, the first one given counts as current.
    SelectInList({Row("Hulk"), Row("Maus")});
    EXPECT_EQ(TitleOf(mViews->GetCurrentItem()), "Hulk");
    EXPECT_EQ(TitleOf(mViews->GetCurrentCollectionItem()), "Hulk");

    // The thumbnails name their own selected image.
    mViews->tcMain->setCurrentIndex(TMainViews::vThumbnails);
    // The image at row 5 is compared with item 5 of the current list, so the thumbnails must keep
    // the list's order.
    mViews->tnView->selectionModel()->select(mViews->ImagesModel()->index(5), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(TitleOf(mViews->GetCurrentCollectionItem()), TitleOf(mViews->mCurrentList->getItem(5)));

    // Back in the list with nothing selected there, nothing is current.
    mViews->tcMain->setCurrentIndex(TMainViews::vList);
    // clear() drops the current index along with the selection, so no focused row is left to fall
    // back on.
    mViews->tlMain->selectionModel()->clear();
    EXPECT_EQ(mViews->GetCurrentCollectionItem(), nullptr);

    mViews->mListValid = false;
    // A row is selected again on purpose: the invalid list alone must make both answers null.
    SelectInList({Row("Hulk")});
    EXPECT_EQ(mViews->GetCurrentCollectionItem(), nullptr) << "the list is being rebuilt";
    EXPECT_EQ(mViews->GetCurrentItem(), nullptr) << "its rows may stand for freed items";
}

TEST_F(ViewsCurrentTest, AChosenFolderIsNoCurrentItemButItsSelectedComicIs)
{
    ShowCollection({BookFieldID::dfPublisher}, true);
    ChooseFolder("Marvel");
    mViews->tlMain->selectionModel()->clear();
    EXPECT_EQ(mViews->GetCurrentItem(), nullptr) << "a pick-list value is not an item to edit";
    // With the folder tree shown, the comics of the chosen folder are top-level rows of the list.
    SelectInList({Child(List().RootHandle(), "X-Men")});
    EXPECT_EQ(TitleOf(mViews->GetCurrentItem()), "X-Men");
}

TEST_F(ViewsCurrentTest, FindItemByPrefixSearchesTheFirstSortField)
{
    ShowCollection({}, false);
    // Pins the order first, because the indexes below are positions in it: "s" finds Sandman at 3,
    // "SP" passes it for Spawn at 4. Case is ignored, and an empty prefix fits the first item.
    ASSERT_EQ(CurrentTitles(), (QStringList{"Batman", "Hulk", "Maus", "Sandman", "Spawn", "Watchmen", "X-Men"}));
    EXPECT_EQ(mViews->FindItemByPrefix("s"), 3);
    EXPECT_EQ(mViews->FindItemByPrefix("SP"), 4);
    EXPECT_EQ(mViews->FindItemByPrefix("x-"), 6);
    EXPECT_EQ(mViews->FindItemByPrefix("Z"), -1);
    EXPECT_EQ(mViews->FindItemByPrefix(""), 0);

    // By the publisher: the first item of a publisher whose name fits.
    UsePreset(ftSort, QStringLiteral("By publisher"), {BookFieldID::dfPublisher});
    // The prefix is now matched against the publisher, so "ima" finds the book from Image,
    // although no title begins that way.
    EXPECT_EQ(TitleOf(mViews->mCurrentList->getItem(mViews->FindItemByPrefix("ima"))), "Spawn");

    mViews->mListValid = false;
    EXPECT_EQ(mViews->FindItemByPrefix("s"), -1);
}

TEST_F(ViewsCurrentTest, SnapshotOfFoldersInTheList)
{
    // Publisher folders over format folders, in the list.
    ShowCollection({BookFieldID::dfPublisher, BookFieldID::dfFormat}, false);
    TcxProviderRecordHandle* marvel = Child(CollectionNode(), "Marvel");
    ASSERT_NE(marvel, nullptr);
    // Marvel is expanded before its format folders are looked up, so that they exist as child
    // rows.
    mViews->tlMain->expand(List().IndexOf(marvel));
    TcxProviderRecordHandle* comics = Child(marvel, "Comic");
    ASSERT_NE(comics, nullptr);
    SelectInList({marvel, comics});

    TInterfaceSnapshot state;
    mViews->FillInterfaceSnapshot(state);
    EXPECT_EQ(state.selectedCount, 2);
    EXPECT_FALSE(state.allItems) << "folders are among the selected";
    EXPECT_TRUE(state.lookupSelectedInList);
    EXPECT_TRUE(state.hasFolderPreset);
    ASSERT_EQ(state.folderLevels.size(), 2u);
    EXPECT_EQ(state.folderLevels[1].label, Field(BookFieldID::dfFormat)->Label_());
    EXPECT_FALSE(state.folderLevels[0].dynamic);
    EXPECT_TRUE(state.foldersInUse);
    EXPECT_GT(state.folderNodeCount, 1);

    SelectInList({comics});
    // Reset so that no value from the two-folder selection can pass for one filled in now.
    state = {};
    mViews->FillInterfaceSnapshot(state);
    EXPECT_TRUE(state.treeSingleSelection) << "the list stands for the hidden tree";
    EXPECT_TRUE(state.treeNodeIsLookup);
    // Levels count from the collection node at 0: Marvel is 1 and its format folder 2. The entry
    // in folderLevels is one less than the level, hence folderLevels[1] in the captions below.
    EXPECT_EQ(state.treeNodeLevel, 2);
    EXPECT_EQ(state.listNodeLevel, 2);
    const TInterfaceCommands commands = CalcInterface(state);
    EXPECT_EQ(commands.Caption("cmdEditLookupItemFromTree"),
              QStringLiteral("Edit %1...").arg(state.folderLevels[1].label));
    EXPECT_EQ(commands.Caption("cmdManageLookupListFromList"),
              QStringLiteral("Manage %1 List").arg(state.folderLevels[1].label));
    EXPECT_TRUE(commands.Enabled("cmdEditLookupItemFromList"));
    EXPECT_TRUE(commands.Enabled("acUp"));

    // A publisher folder holds format folders: its noun is their field's.
    SelectInList({marvel});
    QString label;
    // Kind 1 is a folder that holds folders, and the label comes from the level below the selected
    // one, here the format.
    EXPECT_EQ(mViews->SelectionNodeKind(&label), 1);
    EXPECT_EQ(label, state.folderLevels[1].label);
    SelectInList({comics});
    EXPECT_EQ(mViews->SelectionNodeKind(&label), 2) << "a folder of comics";
}

TEST_F(ViewsCurrentTest, SnapshotOfAllComicsSelected)
{
    ShowCollection({}, false);
    mViews->tlMain->selectAll();
    TInterfaceSnapshot state;
    mViews->FillInterfaceSnapshot(state);
    EXPECT_EQ(state.selectedCount, 7);
    EXPECT_TRUE(state.allItems);
    EXPECT_FALSE(state.lookupSelectedInList);
    EXPECT_FALSE(state.hasFolderPreset);
    // The label pointer may be null when only the kind is wanted. Kind 0 is a comic, and an empty
    // selection below gives 2, the same as a folder of comics.
    EXPECT_EQ(mViews->SelectionNodeKind(nullptr), 0) << "a comic row is no folder";
    mViews->tlMain->selectionModel()->clear();
    EXPECT_EQ(mViews->SelectionNodeKind(nullptr), 2) << "nothing selected";
}

TEST_F(ViewsCurrentTest, CheckMarksFollowTheSelection)
{
    ShowCollection({}, false);
    mViews->mSelectionMode = true;
    // Watchmen is marked beforehand and not selected, to show that syncing replaces the old marks
    // and does not add to them.
    mRoot.CheckItem(Row("Watchmen")->Item() ? static_cast<TDataItem*>(Row("Watchmen")->Item()) : nullptr, true);
    SelectInList({Row("Hulk"), Row("Maus")});
    mViews->SyncChecksFromSelection(nullptr);
    EXPECT_EQ(Titles(mRoot.CheckedItems()), (QStringList{"Hulk", "Maus"}));

    mViews->tlMain->selectAll();
    mViews->SyncChecksFromSelection(nullptr);
    EXPECT_EQ(mRoot.CheckedCount(), 7);

    mViews->tlMain->selectionModel()->clear();
    // NoUpdate moves the focus without selecting anything, so the selection is empty and the item
    // passed in has to supply the mark.
    mViews->tlMain->selectionModel()->setCurrentIndex(List().IndexOf(Row("Spawn")), QItemSelectionModel::NoUpdate);
    mViews->SyncChecksFromSelection(static_cast<TDataItem*>(Row("Spawn")->Item()));
    EXPECT_EQ(Titles(mRoot.CheckedItems()), QStringList{"Spawn"}) << "the item of the details page";
    EXPECT_EQ(SelectedTitles(), QStringList{"Spawn"}) << "the focused row is selected";
}

} // namespace
} // namespace ik::test
