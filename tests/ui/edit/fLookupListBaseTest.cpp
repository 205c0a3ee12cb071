// The list manager: its list trees and favourites, merging from the window,
// generated display names, and the manage-list frame beside a check list.
#include "PickListFixtures.h"
#include "platform/registry/Registry.h"
#include "ui/edit/fLookupItemBase.h"
#include "ui/edit/fLookupListBase.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

using namespace ik::test;
using namespace BookFieldID;

namespace {

// Works the list manager window and the small frame that opens it from beside a check list. Values
// are put in the lists first, then the window is opened on one of them, and the tests select rows,
// run a command and look at the lists, the books and the stored settings. Questions are answered
// by the fixture's prepared reply, and modal dialogs by handlers registered beforehand. The window
// is a member of this class, so it is destroyed before the lists of the base fixture that it
// displays.
class ListManagerTest : public PickListTest {
protected:
    // The list is chosen before the window is shown. Tests prepare their values and list settings
    // before calling this, so the window starts from the finished data.
    void Open(int listID)
    {
        form = std::make_unique<TfmLookupListBase>(nullptr);
        form->SetListInfo(Info(listID));
        form->show();
    }
    QStringList TreeLabels(QListWidget* tree) const
    {
        QStringList labels;
        for (int i = 0; i < tree->count(); ++i)
            labels.append(tree->item(i)->text());
        return labels;
    }
    std::unique_ptr<TfmLookupListBase> form;
};

TEST_F(ListManagerTest, OnlyEditableStoredListsAreShownWithTheFavouritesApart)
{
    // Has to come before the window is opened, so that its trees are filled with the store list
    // already barred.
    Info(BookListID::Store)->SetUserCanEdit(false);
    Open(BookListID::Series);
    // Both trees are joined, so a label missing here is missing from the favourites and from the
    // remaining lists alike.
    const QStringList all = TreeLabels(form->cxMainFields) + TreeLabels(form->cxFields);
    EXPECT_FALSE(all.contains(Info(BookListID::Store)->Label_())) << "not editable by the user";
    EXPECT_FALSE(all.contains(Info(BookListID::DynCollectionStatus)->Label_())) << "computed at run time";
    EXPECT_TRUE(TreeLabels(form->cxMainFields).contains(Info(BookListID::Series)->Label_()))
        << "the registry's default favourites";
    EXPECT_TRUE(TreeLabels(form->cxFields).contains(Info(BookListID::Credits)->Label_()));
}

TEST_F(ListManagerTest, FavouriteDraggedBackIsStoredWithoutIt)
{
    Open(BookListID::Series);
    ASSERT_EQ(form->MainFieldIDs(), (std::vector<int>{2, 5}));
    // The default favourites are 2 and 5. Taking out the series list removes 2 and adding the
    // store list appends 13, which gives the stored text "5 13".
    form->RemoveFavorite(BookListID::Series);
    form->AddFavorite(BookListID::Store);
    EXPECT_TRUE(TreeLabels(form->cxFields).contains(Info(BookListID::Series)->Label_()));
    // The settings are read after this click, as closing the window is what stores the favourites.
    form->bbClose->click();
    EXPECT_EQ(Prefs->Ini().ReadString(QStringLiteral("fmLookupList"), QStringLiteral("MainGroupFields"), QString()),
              QStringLiteral("5 13"));
    // The second window is given no list on purpose: it must find both the favourites and the last
    // list by itself.
    form = std::make_unique<TfmLookupListBase>(nullptr);
    form->show();
    EXPECT_EQ(form->MainFieldIDs(), (std::vector<int>{5, 13})) << "read back, and the last list shown";
    EXPECT_EQ(form->ListInfo(), Info(BookListID::Series));
}

TEST_F(ListManagerTest, ChoosingAListShowsItsValuesAndCount)
{
    Store(QStringLiteral("Corner Shop"));
    Store(QStringLiteral("Mall"));
    Open(BookListID::Series);
    // Switches away from the series list the window was opened on, so the count and the selection
    // must come from the newly chosen list.
    form->ChooseList(Info(BookListID::Store));
    EXPECT_EQ(form->FilteredCount(), 2);
    EXPECT_EQ(form->pnCount->text(), "2 items");
    EXPECT_EQ(form->SelectedValues().size(), 1u) << "the first row is selected";
}

TEST_F(ListManagerTest, DisplayNamesAreGeneratedFromTwoPartSortNames)
{
    // A name with exactly one comma is turned round and trimmed: " Smith ,  Ann " gives "Ann
    // Smith". With two commas or none the old display name stays, here "keep 3" and "keep 4" after
    // the value's place in the table.
    const std::pair<const char*, const char*> cases[] = {
        {"Doe, John", "John Doe"},
        {" Smith ,  Ann ", "Ann Smith"},
        {"One, Two, Three", "keep 3"},
        {"NoComma", "keep 4"},
    };
    int index = 0;
    for (const auto& [sortName, display] : cases) {
        // Numbered names keep the four values distinct and show which ones were left alone.
        TLookupItem* value = Store(QStringLiteral("keep %1").arg(++index));
        value->SetSortName(QString::fromUtf8(sortName));
    }
    Open(BookListID::Store);
    std::vector<int> rows(std::size(cases));
    for (int i = 0; i < int(rows.size()); ++i)
        rows[std::size_t(i)] = i;
    form->SelectRows(rows);
    form->GenerateDisplayNamesForSelection();
    index = 0;
    for (const auto& [sortName, display] : cases) {
        ++index;
        bool found = false;
        // The values are searched by sort name and display name together, since their order in the
        // list need not match the table. The match on the raw sort name also shows that its spaces
        // were not touched.
        for (TDataItem* item : *root.StoreList())
            found = found || (AsLookupItem(item)->GetSortName() == QString::fromUtf8(sortName)
                              && AsLookupItem(item)->DisplayName() == QString::fromUtf8(display));
        EXPECT_TRUE(found) << sortName;
    }
    EXPECT_TRUE(form->Modified());
}

TEST_F(ListManagerTest, MergeFromTheWindowNeedsTwoValuesAndAYes)
{
    TLookupItem* keep = Store(QStringLiteral("Keep"));
    TLookupItem* gone = Store(QStringLiteral("Gone"));
    // One book uses Gone and two use Keep. These counts appear in the menu and decide which value
    // survives.
    TTestBookItem* book = AddBook(QStringLiteral("A"), gone);
    AddBook(QStringLiteral("B"), keep);
    AddBook(QStringLiteral("C"), keep);
    Open(BookListID::Store);
    form->SelectRows({0});
    form->ConfirmMergeSelected();
    EXPECT_TRUE(questions.isEmpty()) << "one value: nothing to merge";
    form->SelectRows({0, 1});
    form->BuildMergeToMenu();
    QStringList entries;
    for (QAction* action : form->cmdMergeTo->actions())
        entries.append(action->text());
    EXPECT_EQ(entries, (QStringList{"Gone (1)", "Keep (2)"}));
    // The refusal comes first, so both values are still there for the second attempt with the same
    // selection.
    answerYes = false;
    form->ConfirmMergeSelected();
    EXPECT_EQ(root.StoreList()->Count(), 2) << "declined";
    answerYes = true;
    form->ConfirmMergeSelected();
    EXPECT_EQ(root.StoreList()->Count(), 1);
    // The book that used Gone now points to Keep, which raises Keep's count from 2 to 1 + 2 = 3.
    EXPECT_EQ(book->getValueAsLookupItemByID(dfStore, false), keep) << "the more used value stays";
    EXPECT_EQ(form->FilteredCount(), 1);
    EXPECT_EQ(keep->RefCount(), 3);
}

class ManageListFrameTest : public PickListTest {
protected:
    // The frame is tied to the store list here, after the base set-up has prepared the lists.
    void SetUp() override
    {
        PickListTest::SetUp();
        frame.Init(&owner, &checklist, dfStore, root.StoreList());
    }
    // The owner is declared before its two children. Members are destroyed in reverse order, so
    // the children detach themselves first; declared last, the owner would try to delete objects
    // that are not on the heap.
    QWidget owner;
    QListWidget checklist{&owner};
    TfrmManageList frame{&owner};
};

TEST_F(ManageListFrameTest, OkAddsTheValueTickedCancelLeavesNothing)
{
    int changed = 0;
    // Counts the frame's notifications. The total checked at the end covers both clicks on Add,
    // the accepted one and the cancelled one.
    frame.mOnCheckListChanged = [&changed](QListWidget*) { ++changed; };
    WhenModal<TfmLookupItemBase>([](TfmLookupItemBase* dialog) {
        dialog->edName->setText(QStringLiteral("New Shop"));
        dialog->btOK->click();
    });
    frame.btAdd->click();
    ASSERT_EQ(checklist.count(), 1);
    EXPECT_EQ(checklist.item(0)->text(), "New Shop");
    EXPECT_EQ(checklist.item(0)->checkState(), Qt::Checked);
    EXPECT_NE(root.StoreList()->FindLookupItemByName(QStringLiteral("New Shop")), nullptr);

    WhenModal<TfmLookupItemBase>([](TfmLookupItemBase* dialog) {
        dialog->edName->setText(QStringLiteral("Dropped"));
        dialog->btCancel->click();
    });
    frame.btAdd->click();
    // One store remains, New Shop from the first click. The value made for the second dialog has
    // to leave the list as well, not just stay out of the check list.
    EXPECT_EQ(root.StoreList()->Count(), 1) << "the cancelled value is gone again";
    EXPECT_EQ(checklist.count(), 1);
    EXPECT_EQ(changed, 2);
}

TEST_F(ManageListFrameTest, ManageLinkOpensTheListManagerWithoutTheNewValue)
{
    bool managerShown = false;
    WhenModal<TfmLookupItemBase>([&managerShown](TfmLookupItemBase* dialog) {
        // The handler for the manager is registered from inside the first one, before the link is
        // triggered, because the manager opens as a second modal window while the click on Add is
        // still running.
        WhenModal<TfmLookupListBase>([&managerShown](TfmLookupListBase* manager) {
            managerShown = true;
            EXPECT_EQ(manager->FilteredCount(), 0) << "the unsaved value was removed first";
            manager->bbClose->click();
        });
        emit dialog->laManageLookupList->linkActivated(QStringLiteral("manage"));
    });
    frame.btAdd->click();
    EXPECT_TRUE(managerShown);
    // Neither the item dialog nor the manager leaves anything behind, so the store list is as
    // empty as it was at the start.
    EXPECT_EQ(root.StoreList()->Count(), 0);
}

} // namespace
