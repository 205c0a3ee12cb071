// The pick-list window base: quick search, add and cancel, removal with the
// clean-up of every use, select unused, the in-list currency editor.
#include "PickListFixtures.h"
#include "model/cLookupListEdit.h"
#include "ui/edit/fLookupItemBase.h"
#include "ui/edit/fPickItemSelectionBase.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

using namespace ik::test;
using namespace BookFieldID;

namespace {

// The window shown (not modal) over the store list.
class PickListBaseTest : public PickListTest {
protected:
    // Sorting after filling gives the rows Abc One, Abd, Apple, Xyz, Zebra. Tests that select by
    // row number depend on this order.
    void SetUp() override
    {
        PickListTest::SetUp();
        for (const char* name : {"Abc One", "Abd", "Xyz", "Apple", "Zebra"})
            Store(QString::fromUtf8(name));
        root.StoreList()->SortOnField(Field(1005), 1);
    }
    // Assigning to form destroys the window of an earlier call, so a test can open twice and get a
    // fresh view of the list. The list info is set before the window is shown.
    void Open(int preselectedID = -1)
    {
        form = TfmPickItemSelectionBase::CreateInstance(nullptr);
        form->SetListInfo(Info(BookListID::Store));
        (void)preselectedID;
        form->show();
    }
    QStringList Shown() const { return Names(form->FilteredItems()); }
    void Type(const QString& text) { form->beQuickSearch->setText(text); }

    std::unique_ptr<TfmPickItemSelectionBase> form;
};

// Growing text filters the rows already found, while shorter text starts over from the whole list.
// Values stored between the steps tell the two apart, because a narrowing search cannot see them.
TEST_F(PickListBaseTest, SearchNarrowsWhileTheTextGrowsAndSearchesAllAgainWhenItShrinks)
{
    Open();
    ASSERT_EQ(form->FilteredCount(), 5);
    Type(QStringLiteral("ab"));
    EXPECT_EQ(Shown(), (QStringList{"Abc One", "Abd"}));
    // A value added behind the window's back (seen after a refresh) is found
    // only by a search of the whole list, so it shows which kind of search ran.
    Store(QStringLiteral("Abc Two"));
    form->acRefresh->trigger();
    Type(QStringLiteral("abc"));
    EXPECT_EQ(Shown(), QStringList{"Abc One"}) << "narrowed within the \"ab\" results";
    Type(QStringLiteral("ab"));
    EXPECT_EQ(Shown(), (QStringList{"Abc One", "Abc Two", "Abd"})) << "shorter: the whole list";
    Store(QStringLiteral("Banana"));
    form->acRefresh->trigger();
    Type(QStringLiteral("b"));
    EXPECT_TRUE(Shown().contains("Banana")) << "one character: always the whole list";
    Type(QString());
    // An empty text brings back everything: the five values of SetUp plus Abc Two and Banana.
    EXPECT_EQ(form->FilteredCount(), 7);
}

// "SHOP, t" occurs in the sort name "Shop, The" but not in the display name "The Shop", so a hit
// can only come from the sort name with case ignored.
TEST_F(PickListBaseTest, SearchFindsTheSortNameInAnyCase)
{
    TLookupItem* the = Store(QStringLiteral("The Shop"));
    the->SetSortName(QStringLiteral("Shop, The"));
    Open();
    Type(QStringLiteral("SHOP, t"));
    EXPECT_EQ(Shown(), QStringList{"The Shop"});
}

TEST_F(PickListBaseTest, AddedNameTakesItsPlaceInTheListAndIsSelected)
{
    Open();
    // The handler must be in place before the action is triggered, because trigger returns only
    // after the add dialog has closed.
    WhenModal<TfmLookupItemBase>([](TfmLookupItemBase* dialog) {
        EXPECT_TRUE(dialog->laWarning->isHidden()) << "adding shows no warning";
        dialog->edName->setText(QStringLiteral("Mango"));
        dialog->btOK->click();
    });
    form->acAdd->trigger();
    ASSERT_EQ(root.StoreList()->Count(), 6);
    const QStringList order = Names(*root.StoreList());
    // Mango is expected right after Apple. The comparison adds one more place if Abd stands behind
    // Apple; here Abd is at 1 and Apple at 2, so the sum is 2 + 1 + 0 = 3.
    EXPECT_EQ(order.indexOf("Mango"), order.indexOf("Apple") + 1 + (order.indexOf("Abd") > order.indexOf("Apple")));
    EXPECT_LT(order.indexOf("Mango"), order.indexOf("Xyz"));
    ASSERT_EQ(form->SelectedValues().size(), 1u);
    EXPECT_EQ(form->SelectedValues().front()->DisplayName(), "Mango");
    EXPECT_TRUE(form->Modified());
}

// A cancelled add must leave no trace in the list, in the shown rows or in the modified flag, even
// though a name had been typed.
TEST_F(PickListBaseTest, CancelledAddLeavesNoNewValue)
{
    Open();
    WhenModal<TfmLookupItemBase>([](TfmLookupItemBase* dialog) {
        dialog->edName->setText(QStringLiteral("Never"));
        dialog->btCancel->click();
    });
    form->acAdd->trigger();
    EXPECT_EQ(root.StoreList()->Count(), 5);
    // This lookup gives null for an unknown name and creates nothing, so the check does not
    // disturb the list.
    EXPECT_EQ(root.StoreList()->FindLookupItemByName(QStringLiteral("Never")), nullptr);
    EXPECT_EQ(form->FilteredCount(), 5);
    EXPECT_FALSE(form->Modified());
}

// Goes through the same removal twice, answered first with No and then with Yes. After Yes the
// book that used the value must have lost it and be marked as changed.
TEST_F(PickListBaseTest, RemovingAUsedValueAsksAndClearsItFromItsItems)
{
    TTestBookItem* book = AddBook(QStringLiteral("One"), Store(QStringLiteral("Xyz")));
    AddBook(QStringLiteral("Two"), Store(QStringLiteral("Apple")));
    Open();
    // Narrows the window to the one value to be removed, so row 0 is certainly Xyz.
    Type(QStringLiteral("xyz"));
    form->SelectRows({0});
    answerYes = false;
    form->acRemove->trigger();
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(root.StoreList()->Count(), 5) << "No keeps the value";
    answerYes = true;
    // Selects again, so the second removal does not depend on what the first one left selected.
    form->SelectRows({0});
    form->acRemove->trigger();
    EXPECT_EQ(root.StoreList()->Count(), 4);
    EXPECT_EQ(book->getValueAsLookupItemByID(dfStore, false), nullptr);
    EXPECT_TRUE(book->Dirty());
    // The quick search still holds "xyz", so no row is left although the list keeps four values.
    EXPECT_EQ(form->FilteredCount(), 0);
    EXPECT_FALSE(form->acRemove->isEnabled()) << "an empty list has nothing to remove";
}

// Rows 0 and 1 are Abc One and Abd, which no book uses. Both go in one step without asking,
// leaving 5 - 2 = 3.
TEST_F(PickListBaseTest, UnusedValueGoesWithoutQuestion)
{
    Open();
    form->SelectRows({0, 1});
    form->acRemove->trigger();
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(root.StoreList()->Count(), 3);
}

// Gives every value a book, so nothing is unused, then adds one value without a book and expects
// just that one to be selected.
TEST_F(PickListBaseTest, SelectUnusedSelectsOnlyValuesWithoutUses)
{
    AddBook(QStringLiteral("One"), Store(QStringLiteral("Xyz")));
    for (const char* name : {"Abc One", "Abd", "Apple", "Zebra"})
        AddBook(QString::fromUtf8(name), Store(QString::fromUtf8(name)));
    Open();
    form->acSelectUnusedExecute();
    // With nothing unused, the window may keep a current row or have none; either is accepted.
    EXPECT_TRUE(form->SelectedValues().empty() || form->SelectedValues().size() == 1u);
    EXPECT_TRUE(infos.isEmpty()) << "nothing unused, no message";
    Store(QStringLiteral("Lonely"));
    form->close();
    // Opened anew so that the window reads the list with Lonely in it.
    Open();
    form->acSelectUnusedExecute();
    ASSERT_EQ(form->SelectedValues().size(), 1u);
    EXPECT_EQ(form->SelectedValues().front()->DisplayName(), "Lonely");
    EXPECT_EQ(infos.size(), 1);
}

// Follows the dialog from row to row: Next stores the edited name before moving on, a clashing
// name keeps the dialog where it is, and Cancel gives up only the value being edited.
TEST_F(PickListBaseTest, EditSteppingThroughTheShownValues)
{
    Open();
    // Row 1 is Abd, with neighbours on both sides, so Next and Previous must both be enabled.
    form->SelectRows({1});
    WhenModal<TfmLookupItemBase>([](TfmLookupItemBase* dialog) {
        EXPECT_TRUE(dialog->btNext->isEnabled());
        EXPECT_TRUE(dialog->btPrevious->isEnabled());
        dialog->edName->setText(QStringLiteral("Abd Renamed"));
        dialog->btNext->click();
        EXPECT_EQ(dialog->edName->text(), "Apple");
        // A name equivalent to another value is refused on Next.
        dialog->edName->setText(QStringLiteral("Xyz"));
        ASSERT_NE(qobject_cast<TfmSortLookupItem*>(dialog), nullptr) << "the store list's dialog has a sort name";
        EXPECT_TRUE(qobject_cast<TfmSortLookupItem*>(dialog)->edSortName->text().isEmpty())
            << "a sort name that falls back to the display name is not frozen";
        // Xyz already exists in the list, so the step is refused with a message and the typed text
        // stays in the field.
        dialog->btNext->click();
        EXPECT_EQ(dialog->edName->text(), "Xyz") << "still on the refused value";
        dialog->edName->setText(QStringLiteral("Apple"));
        // Drops the edit of Apple but not the rename of Abd, which the first Next had already
        // stored.
        dialog->btCancel->click();
    });
    form->acEditExecute();
    EXPECT_EQ(infos.size(), 1);
    // value(0) yields an empty string when no message came, so the test fails here instead of
    // reading past the end.
    EXPECT_TRUE(infos.value(0).contains("Xyz"));
    EXPECT_NE(root.StoreList()->FindLookupItemByName(QStringLiteral("Apple")), nullptr);
    TLookupItem* renamed = root.StoreList()->FindLookupItemByName(QStringLiteral("Abd Renamed"));
    ASSERT_NE(renamed, nullptr);
    // The sort name had no text of its own, so it follows the new display name and does not stay
    // at "Abd".
    EXPECT_EQ(renamed->GetSortName(), "Abd Renamed");
    EXPECT_TRUE(form->Modified());
}

// Needs no window or list, since the check is a plain function. The sign is kept on either side of
// the symbol, a euro sign goes even though "$" is passed, trailing zeros disappear, so "-$5.50"
// gives "-5.5", and both zero and text that is no number become empty.
TEST(PickListCurrencyTest, OnlyALeadingCurrencySymbolIsDropped)
{
    const struct {
        const char* text;
        const char* stored;
    } cases[] = {
        {"-5", "-5"},        {"$5", "5"},       {"-$5.50", "-5.5"}, {"$-5", "-5"},
        {"\u20ac12.25", "12.25"}, {"12.5", "12.5"}, {"abc", ""},        {"0", ""},
        {"$0.00", ""},       {"7", "7"},        {"1234.5678", "1234.5678"},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(ValidateCurrencyText(QString::fromUtf8(entry.text), QStringLiteral("$"), true),
                  QString::fromUtf8(entry.stored))
            << entry.text;
    // With false as the last argument the symbol is still dropped, but "abc" survives where the
    // currency mode would have emptied it.
    EXPECT_EQ(ValidateCurrencyText(QStringLiteral("$abc"), QStringLiteral("$"), false), "abc")
        << "a text field keeps what is not a number";
}

} // namespace
