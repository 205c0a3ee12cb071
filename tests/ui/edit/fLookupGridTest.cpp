// The lookup grid: its columns, collecting the rows (names, credits by id
// before name, indexes), credit roles, reordering, sorting, the duplicate
// check, the custom toggle, the stored widths and adding through the pick
// dialog.
#include "PickListFixtures.h"
#include "platform/registry/Registry.h"
#include "services/cVellorPrefs.h"
#include "ui/edit/fDataItemBase.h"
#include "ui/edit/fLookupEdit.h"
#include "ui/edit/fLookupGrid.h"
#include "ui/edit/fPickItemSelection.h"

#include <QHeaderView>
#include <QPushButton>
#include <QToolButton>

using namespace ik::test;
using namespace BookFieldID;

namespace {

// Drives a lookup grid through its public methods and reads the result back from its tree widget
// and from the lists it collects into. Two builders make the grids: one over stores, whose rows
// are plain values, and one over translators, whose rows are credits pairing a person with a role.
// Rows get in from a reference list, from typed names, from single items or from the pick dialog,
// and go out through the collecting methods, where typed names may become real values. The local
// grid in a test dies before the fixture's form, its parent, so it is not deleted twice.
class LookupGridTest : public PickListTest {
protected:
    // The base set-up runs first because it prepares the lists and preferences the grids work on.
    void SetUp() override
    {
        PickListTest::SetUp();
        // The form's object name becomes the first part of the section under which a grid stores
        // its widths, so the width test depends on this exact text.
        form.setObjectName(QStringLiteral("fmTestForm"));
        form.resize(600, 400);
    }
    // A grid of the store list with the display name (and what else is given).
    std::unique_ptr<TfrmLookupGrid> StoreGrid(std::vector<int> columns = {TfrmLookupGrid::kDisplayNameField},
                                              bool sort = false)
    {
        auto grid = std::make_unique<TfrmLookupGrid>(&form);
        // Init must run before a grid is used, since it makes the columns. The sort flag is passed
        // on because the header test needs a grid that sorts, while the other store grids keep the
        // order in which rows were added.
        grid->Init(&form, dfStore, columns, nullptr, true, sort, {200}, {true}, QString(), QString(), 3, true, false,
                   160);
        return grid;
    }
    std::unique_ptr<TfrmLookupGrid> CreditGrid()
    {
        auto grid = std::make_unique<TfrmLookupGrid>(&form);
        // The role comes first in the configuration, so it lands in tree column 1 and the display
        // name in column 2. Tests on this grid look the name column up by its field instead of
        // assuming column 1.
        grid->Init(&form, dfTranslator,
                   {TfrmLookupGrid::kRoleField, TfrmLookupGrid::kDisplayNameField, TfrmLookupGrid::kSortNameField},
                   nullptr, true, false, {150, 350, 300}, {true, false}, QString(), QString(), 0, false, true, 190);
        return grid;
    }
    // Reads the display names from top to bottom as shown in the tree, without collecting, so it
    // sees typed names that are not yet values in any list.
    static QStringList RowNames(TfrmLookupGrid& grid)
    {
        QStringList names;
        // The column is looked up by field because it differs between the two kinds of grid: 1 for
        // stores, 2 for credits.
        const int column = grid.ColumnOfField(TfrmLookupGrid::kDisplayNameField);
        for (int row = 0; row < grid.RowCount(); ++row)
            names.append(grid.Tree()->topLevelItem(row)->text(column));
        return names;
    }
    // Fills the list with the stores of those names (made when missing).
    void Stores(TDataRefList& list, std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            list.Add(Store(QString::fromUtf8(name)));
    }
    TDataRefList shown{nullptr, nullptr};
    QWidget form;
};

TEST_F(LookupGridTest, ColumnsFollowTheConfigurationAndSkipUnknownFields)
{
    auto single = StoreGrid();
    EXPECT_TRUE(single->Tree()->isHeaderHidden()) << "one field: no header";
    // The configured fields start at column 1 and the grid adds three columns of its own: one
    // field gives 1 + 3 = 4, and two known fields below give 5.
    EXPECT_EQ(single->Tree()->columnCount(), 4);
    EXPECT_EQ(single->ColumnTag(1), TfrmLookupGrid::kDisplayNameField);
    EXPECT_TRUE(single->Tree()->isColumnHidden(single->IdColumn()));

    // An unknown id makes no column; the editable flags go by configuration index.
    auto grid = std::make_unique<TfrmLookupGrid>(&form);
    grid->Init(&form, dfStore, {TfrmLookupGrid::kDisplayNameField, 987654, TfrmLookupGrid::kSortNameField}, nullptr,
               true, false, {}, {false, false, true}, QString(), QString(), 0, false, false, 100);
    EXPECT_FALSE(grid->Tree()->isHeaderHidden());
    EXPECT_EQ(grid->Tree()->columnCount(), 5);
    // The unknown id leaves no gap: the sort name is third in the configuration but takes column
    // 2, right after the display name.
    EXPECT_EQ(grid->ColumnOfField(TfrmLookupGrid::kSortNameField), 2);
    EXPECT_FALSE(grid->ColumnEditable(1));
    // The flags are {false, false, true}. Column 2 shows configuration entry 2, so it reads the
    // third flag, true; going by column position would have picked the flag of the unknown id and
    // made it read-only.
    EXPECT_TRUE(grid->ColumnEditable(2));
    EXPECT_EQ(grid->RemoveColumn(), 3);
}

TEST_F(LookupGridTest, RowsAreCollectedInOrderWithTypedNames)
{
    Store(QStringLiteral("Alpha"));
    // Counted after Alpha is made and before Charlie, so Charlie accounts for the first + 1 below
    // and New Store, once collected, for the second.
    const int stores = root.StoreList()->Count();
    auto grid = StoreGrid();
    Stores(shown, {"Charlie"});
    grid->setTreeFromPersonLookupItemRefList(shown, true);
    // Five names add two rows: Alpha is a known value, the blank is skipped, New Store is new,
    // "new store" repeats it in another case, and Charlie already has a row.
    grid->AddLookupItemByString({QStringLiteral("Alpha"), QStringLiteral("  "), QStringLiteral("New Store"),
                                 QStringLiteral("new store"), QStringLiteral("Charlie")});
    EXPECT_EQ(RowNames(*grid), (QStringList{"Charlie", "Alpha", "New Store"}));
    EXPECT_EQ(root.StoreList()->Count(), stores + 1) << "a typed name is no value until the rows are collected";

    // An emptied row is dropped.
    grid->Tree()->topLevelItem(1)->setText(1, QString());
    auto* emptied = new TCreditTreeRow();
    grid->Tree()->addTopLevelItem(emptied);
    TDataRefList without(nullptr, nullptr);
    // With no list given to make values in, the typed New Store is left out of the result and the
    // store list does not grow.
    grid->getPersonLookupItemRefListFromTree(without, nullptr);
    EXPECT_EQ(Names(without), (QStringList{"Charlie", "Alpha"})) << "a value keeps its row by its own name";

    TDataRefList collected(nullptr, nullptr);
    // Here the store list is passed along, so New Store becomes a real value and takes its place
    // after the two existing ones.
    grid->WriteToRefList(collected, root.StoreList());
    EXPECT_EQ(Names(collected), (QStringList{"Charlie", "Alpha", "New Store"}));
    EXPECT_EQ(root.StoreList()->Count(), stores + 2);
}

TEST_F(LookupGridTest, CreditsTakeTheChosenRoleAndFindPersonsByIdBeforeName)
{
    TLookupItem* ann = Person(QStringLiteral("Ann"));
    TLookupItem* bob = Person(QStringLiteral("Bob"));
    auto grid = CreditGrid();
    // The role has to be set before the rows are added, because a new credit takes the role that
    // is current at that moment.
    grid->SetCurrentCreditID(dfEditor);
    grid->AddRowForItem(ann);
    grid->AddRowForItem(bob);
    // An assertion that stops the test, since the loop below reads both rows by index.
    ASSERT_EQ(grid->RowCount(), 2);
    for (int row = 0; row < 2; ++row) {
        TCreditItem* credit = grid->RowObject(row)->AsCreditOrNull();
        ASSERT_NE(credit, nullptr);
        EXPECT_EQ(credit->RoleID(), dfEditor);
    }
    EXPECT_EQ(grid->Tree()->topLevelItem(0)->text(1), Field(dfEditor)->Label_());
    // Another role's row decides the next add's role.
    grid->SetCurrentCreditID(dfCoverDesigner);
    grid->AddRowForItem(ann);
    grid->Tree()->setCurrentItem(grid->Tree()->topLevelItem(0));
    EXPECT_EQ(grid->CurrentCreditID(), dfEditor);

    // Bob renamed elsewhere is still Bob by his id; a row without id goes by
    // its name and makes the person.
    bob->SetDisplayName(QStringLiteral("Robert"));
    QTreeWidgetItem* third = grid->Tree()->topLevelItem(2);
    // Clearing the id cuts the row's tie to Ann. With the id left in place she would be found by
    // it and the new text would not count.
    third->setText(grid->IdColumn(), QString());
    third->setText(grid->ColumnOfField(TfrmLookupGrid::kDisplayNameField), QStringLiteral("Newcomer"));
    TDataRefList credits(nullptr, nullptr);
    // No list is passed here either, yet for credits the missing person is made in the credit
    // list, as the lookup of Newcomer below shows.
    grid->getPersonLookupItemRefListFromTree(credits, nullptr);
    ASSERT_EQ(credits.Count(), 3);
    for (int i = 0; i < credits.Count(); ++i)
        EXPECT_EQ(credits.getItem(i)->index(), i) << "credits are numbered by their rows";
    EXPECT_EQ(static_cast<TLookupItem*>(credits.getItem(1)->AsCreditOrNull()->Person()), bob);
    TLookupItem* newcomer = root.CreditList()->FindLookupItemByName(QStringLiteral("Newcomer"));
    ASSERT_NE(newcomer, nullptr);
    EXPECT_EQ(static_cast<TLookupItem*>(credits.getItem(2)->AsCreditOrNull()->Person()), newcomer);
}

TEST_F(LookupGridTest, RowsMoveByTheDropRules)
{
    auto grid = StoreGrid();
    Stores(shown, {"A", "B", "C"});
    grid->setTreeFromPersonLookupItemRefList(shown, true);
    EXPECT_TRUE(grid->CanDropOn(0));
    EXPECT_FALSE(grid->CanDropOn(2)) << "the last row takes no drop";
    // The method is told just the target row and takes the moved row from the selection, so the
    // old selection is cleared first to leave exactly one row selected.
    const auto moveFrom = [&grid](int from, int onto) {
        grid->Tree()->clearSelection();
        grid->Tree()->topLevelItem(from)->setSelected(true);
        grid->MoveRowOnto(onto);
    };
    // Each move starts from the order the previous one left: A B C becomes C A B, then A C B, and
    // last C B A. The steps cannot be swapped without changing the expected lists.
    moveFrom(2, 0); // onto a row above: before it
    EXPECT_EQ(RowNames(*grid), (QStringList{"C", "A", "B"}));
    moveFrom(0, 0); // onto itself: nothing
    EXPECT_EQ(RowNames(*grid), (QStringList{"C", "A", "B"}));
    moveFrom(0, 1); // onto a row below: after it
    EXPECT_EQ(RowNames(*grid), (QStringList{"A", "C", "B"}));
    moveFrom(0, -1); // below the rows: the end
    EXPECT_EQ(RowNames(*grid), (QStringList{"C", "B", "A"}));
}

TEST_F(LookupGridTest, HeaderClicksSortAndReverse)
{
    auto grid = StoreGrid({TfrmLookupGrid::kDisplayNameField, TfrmLookupGrid::kSortNameField}, true);
    Stores(shown, {"B", "C", "A"});
    grid->setTreeFromPersonLookupItemRefList(shown, true);
    // Column 1 holds the display name. The first click sorts upwards and a second click on the
    // same column turns the order round.
    grid->HeaderClick(1);
    EXPECT_EQ(RowNames(*grid), (QStringList{"A", "B", "C"}));
    grid->HeaderClick(1);
    EXPECT_EQ(RowNames(*grid), (QStringList{"C", "B", "A"}));
}

TEST_F(LookupGridTest, ANameOfAnotherValueIsRefused)
{
    auto grid = StoreGrid();
    Stores(shown, {"Alpha", "Beta"});
    grid->setTreeFromPersonLookupItemRefList(shown, true);
    // Spaces and case are ignored in the comparison, so " alpha " matches the row's own value
    // Alpha and is accepted without a message.
    EXPECT_TRUE(grid->DisplayColumnValidate(grid->RowObject(0), QStringLiteral(" alpha ")));
    EXPECT_TRUE(infos.isEmpty());
    EXPECT_FALSE(grid->DisplayColumnValidate(grid->RowObject(0), QStringLiteral("beta")));
    ASSERT_EQ(infos.size(), 1);
    EXPECT_TRUE(infos[0].contains(QStringLiteral("beta")));
}

TEST_F(LookupGridTest, TheCustomToggleHasThreeStates)
{
    auto grid = StoreGrid();
    EXPECT_EQ(grid->Custom(), cbGrayed);
    // Visibility is asked relative to the grid because the form is never shown here, and a plain
    // isVisible would be false in any case.
    EXPECT_FALSE(grid->pnCustom->isVisibleTo(grid.get()));
    grid->ShowCustomToggle();
    EXPECT_TRUE(grid->pnCustom->isVisibleTo(grid.get()));
    grid->SetCustom(cbChecked);
    EXPECT_EQ(grid->Custom(), cbChecked);
    grid->SetCustom(cbUnchecked);
    EXPECT_EQ(grid->Custom(), cbUnchecked);
    EXPECT_TRUE(grid->IsGridEnabled()) << "an item not linked online stays editable";
    grid->Disable();
    EXPECT_FALSE(grid->btAdd->isVisibleTo(grid.get()));
    EXPECT_TRUE(grid->Tree()->isColumnHidden(grid->RemoveColumn()));
    grid->Enable();
    EXPECT_FALSE(grid->Tree()->isColumnHidden(grid->RemoveColumn()));
}

TEST_F(LookupGridTest, WidthsAreStoredOnlyOnceRestoredOrResized)
{
    QString section;
    {
        auto grid = StoreGrid();
        section = grid->SettingsSection();
    }
    EXPECT_EQ(section, QStringLiteral("fmTestForm\\fmLookupGridv18-%1").arg(dfStore));
    // The default of -5 is no possible width, so getting it back means that no entry exists.
    EXPECT_EQ(Prefs->Ini().ReadInteger(section, QStringLiteral("Col1Width"), -5), -5) << "never shown: nothing saved";
    {
        auto grid = StoreGrid();
        grid->show();
        grid->Tree()->header()->resizeSection(1, 300);
    }
    EXPECT_NE(Prefs->Ini().ReadInteger(section, QStringLiteral("Col1Width"), -5), -5);
    EXPECT_NE(Prefs->Ini().ReadInteger(section, QStringLiteral("TreeWidth"), -5), -5);
}

TEST_F(LookupGridTest, ThePickDialogAddsRowsAndRemoveTakesThemAway)
{
    Store(QStringLiteral("Picked Store"));
    auto grid = StoreGrid();
    // The handler is set up before the call that opens the dialog, because that call does not
    // return until the dialog closes.
    WhenModal<TfmPickItemSelection>([](TfmPickItemSelection* dialog) {
        // The row is searched by name so the test does not depend on the order or number of the
        // values offered.
        for (int row = 0; row < dialog->FilteredCount(); ++row)
            if (dialog->FilteredItem(row)->DisplayName() == QStringLiteral("Picked Store"))
                dialog->SelectRows({row});
        dialog->btSelectItem->click();
    });
    grid->AddFromPickList();
    EXPECT_EQ(RowNames(*grid), QStringList{"Picked Store"});
    WhenModal<TfmPickItemSelection>([](TfmPickItemSelection* dialog) { dialog->reject(); });
    grid->AddFromPickList();
    EXPECT_EQ(grid->RowCount(), 1) << "a cancelled pick adds nothing";
    // Removal works on the selected rows, so the row is selected explicitly.
    grid->Tree()->topLevelItem(0)->setSelected(true);
    grid->RemoveSelectedRows();
    EXPECT_EQ(grid->RowCount(), 0);
}

TEST_F(LookupGridTest, WithoutASelectionModifyOpensNothingAndManageOpensTheList)
{
    std::vector<int> managed;
    DataItemFormServices().ManageList = [&managed](QWidget*, int fieldID) { managed.push_back(fieldID); };
    int edited = 0;
    DataItemFormServices().EditLookupItem = [&edited](QWidget*, TLookupItem*, int, bool) {
        ++edited;
        return false;
    };
    auto grid = StoreGrid();
    // Both kinds of call are made while the grid is empty. Together they must open the list
    // manager once, for the store field, and the item editor not at all.
    grid->EditSelectedItem(true);
    grid->EditSelectedItem(false);
    Stores(shown, {"Alpha"});
    grid->setTreeFromPersonLookupItemRefList(shown, true);
    // The hooks live in shared services and hold references to this test's local variables, so
    // they are cleared before those go out of scope. A return added above this point would leave
    // them dangling.
    DataItemFormServices().ManageList = nullptr;
    DataItemFormServices().EditLookupItem = nullptr;
    EXPECT_EQ(edited, 0);
    EXPECT_EQ(managed, std::vector<int>{dfStore});
}

} // namespace
