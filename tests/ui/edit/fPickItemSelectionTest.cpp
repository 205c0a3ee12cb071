// The pick dialog: its three styles through OpenForm, the ticked-first
// order, the proposed name of an added value and the Select button.
#include "PickListFixtures.h"
#include "ui/edit/fLookupItemBase.h"
#include "ui/edit/fPickItemSelection.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

using namespace ik::test;
using namespace BookFieldID;

namespace {

// Runs the pick dialog in its single, multiple and pre-filled styles and checks what reaches the
// caller. Most tests go through Pick or OpenForm, where an action works inside the modal dialog
// and the result arrives in picked. The tests of sorting set up a form directly and click its
// header, as they need its state rather than its result. The list holds four stores, and picked is
// cleared before a second use because the dialog also reads it as input.
class PickDialogTest : public PickListTest {
protected:
    void SetUp() override
    {
        PickListTest::SetUp();
        // Added out of alphabetical order, so a sorted view cannot come from the order of
        // insertion.
        for (const char* name : {"Delta", "Alpha", "Charlie", "Bravo"})
            Store(QString::fromUtf8(name));
    }
    // Opens the dialog in the style, runs the action on it, answers OpenForm's result.
    bool Pick(TItemSelectStyle style, TDataRefList& picked, std::function<void(TfmPickItemSelection*)> action)
    {
        // The action has to end the dialog, by itself or through what it triggers; OpenForm does
        // not return before that.
        WhenModal<TfmPickItemSelection>(std::move(action));
        return TfmPickItemSelection::OpenForm(nullptr, nullptr, Info(BookListID::Store), QString(), style, picked);
    }
    // Rows are looked up by name each time because ticking and sorting can move them; -1 means the
    // name is not shown.
    static int RowOfName(TfmPickItemSelection* form, const QString& name)
    {
        for (int row = 0; row < form->FilteredCount(); ++row)
            if (form->FilteredItem(row)->DisplayName() == name)
                return row;
        return -1;
    }
    TDataRefList picked{nullptr, nullptr};
};

// Takes each style through its way of picking. In the multiple style ticks outrank the selected
// row: with none, the row counts, and with at least one, only the ticks do.
TEST_F(PickDialogTest, StylesPickWhatTheyShould)
{
    // Single: the selected row.
    EXPECT_TRUE(Pick(issSingle, picked, [](TfmPickItemSelection* form) {
        EXPECT_EQ(form->CheckColIndex(), -1) << "no tick column";
        form->SelectRows({RowOfName(form, "Charlie")});
        form->btSelectItem->click();
    }));
    EXPECT_EQ(Names(picked), QStringList{"Charlie"});

    // Multiple without ticks: a double click picks exactly the row.
    picked.Clear();
    EXPECT_TRUE(Pick(issMulti, picked, [](TfmPickItemSelection* form) {
        EXPECT_EQ(form->CheckColIndex(), 0);
        const int row = RowOfName(form, "Bravo");
        form->SelectRows({row});
        // The signal is emitted directly in place of a mouse event. Column 0 holds the ticks in
        // this style, so the index points at column 1.
        emit form->tlItemList->doubleClicked(form->tlItemList->model()->index(row, 1));
    }));
    EXPECT_EQ(Names(picked), QStringList{"Bravo"});

    // Multiple with one tick: the double click does nothing, the button adds the tick.
    picked.Clear();
    EXPECT_TRUE(Pick(issMulti, picked, [](TfmPickItemSelection* form) {
        form->ToggleTick(RowOfName(form, "Delta"));
        // Selects a row other than the ticked one, so the result Delta shows that the selection
        // was ignored.
        form->SelectRows({RowOfName(form, "Alpha")});
        emit form->tlItemList->doubleClicked(form->tlItemList->model()->index(RowOfName(form, "Alpha"), 1));
        EXPECT_TRUE(form->isVisible()) << "a ticked dialog is not closed by a double click";
        EXPECT_EQ(form->btSelectItem->text(), "Add 1 Item");
        form->btSelectItem->click();
    }));
    EXPECT_EQ(Names(picked), QStringList{"Delta"});

    // Cancel empties the list, also a pre-filled one.
    picked.Clear();
    // Puts a value in first; otherwise an empty list after Cancel would prove nothing.
    picked.Add(Store(QStringLiteral("Alpha")));
    EXPECT_FALSE(Pick(issPrefill, picked, [](TfmPickItemSelection* form) { form->reject(); }));
    EXPECT_EQ(picked.Count(), 0);
}

TEST_F(PickDialogTest, PrefilledValuesComeTickedOnTopAndUntickingOneReturnsTheOther)
{
    // Delta is added before Bravo, yet Bravo is expected on top: ticked values are sorted among
    // themselves and do not keep the order in picked.
    picked.Add(Store(QStringLiteral("Delta")));
    picked.Add(Store(QStringLiteral("Bravo")));
    EXPECT_TRUE(Pick(issPrefill, picked, [](TfmPickItemSelection* form) {
        EXPECT_TRUE(form->SortOnCheck());
        EXPECT_EQ(form->FilteredItem(0)->DisplayName(), "Bravo");
        EXPECT_EQ(form->FilteredItem(1)->DisplayName(), "Delta");
        EXPECT_EQ(form->CellData(0, 0, Qt::CheckStateRole).toInt(), int(Qt::Checked));
        // Row 2 is the first one below the two ticked values and must be unticked.
        EXPECT_EQ(form->CellData(2, 0, Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        EXPECT_EQ(form->btSelectItem->text(), "Select 2 Items");
        form->ToggleTick(RowOfName(form, "Delta"));
        EXPECT_EQ(form->btSelectItem->text(), "Select 1 Item");
        form->btSelectItem->click();
    }));
    EXPECT_EQ(Names(picked), QStringList{"Bravo"});
}

// Charlie is the third of four names, so it reaches the top or the bottom only when the ticks
// decide the order, not the name.
TEST_F(PickDialogTest, TickColumnHeaderTwiceShowsUntickedFirst)
{
    picked.Add(Store(QStringLiteral("Charlie")));
    TfmPickItemSelection form(nullptr);
    form.Setup(Info(BookListID::Store), QString(), issMulti, &picked);
    form.show();
    // The multiple style does not start with ticked values on top, even when it is handed one.
    EXPECT_FALSE(form.SortOnCheck());
    emit form.tlItemList->header()->sectionClicked(0);
    EXPECT_EQ(form.FilteredItem(0)->DisplayName(), "Charlie") << "first click: ticked first";
    emit form.tlItemList->header()->sectionClicked(0);
    EXPECT_EQ(form.FilteredItem(form.FilteredCount() - 1)->DisplayName(), "Charlie") << "second: unticked first";
    emit form.tlItemList->header()->sectionClicked(1);
    EXPECT_FALSE(form.SortOnCheck()) << "another column ends ticked-first sorting";
}

// Checks the comparison itself, with three levels: ticks when asked for, then the name, then the
// id. Each pair is also compared the other way round, except for the item with itself, which must
// give 0.
TEST_F(PickDialogTest, CompareOrdersTickedThenSortFieldThenId)
{
    TLookupItem* alpha = Store(QStringLiteral("Alpha"));
    TLookupItem* bravo = Store(QStringLiteral("Bravo"));
    // Forces a second value with the same name. It is created later than alpha, and the table
    // expects it to come after alpha by id.
    TLookupItem* twin = root.StoreList()->AddItemByName(QStringLiteral("Alpha"), true);
    picked.Add(bravo);
    TfmPickItemSelection form(nullptr);
    form.Setup(Info(BookListID::Store), QString(), issMulti, &picked);
    form.show();
    // The signs hold for ascending order and are multiplied by the order below; with descending
    // order alpha against bravo turns from -1 into 1.
    const struct {
        bool tickedFirst;
        TDataItem* a;
        TDataItem* b;
        int sign;
    } cases[] = {
        {false, alpha, bravo, -1}, {false, bravo, alpha, 1},     // by sort name
        {true, bravo, alpha, -1},  {true, alpha, bravo, 1},      // ticked first
        {false, alpha, twin, -1},  {false, twin, alpha, 1},      // equal names: by id
        {true, alpha, alpha, 0},
    };
    for (int order : {1, -1}) {
        for (const auto& entry : cases) {
            // A click on the other column changes the kind of sorting; a further click on the same
            // column reverses its direction. Doing it in this sequence reaches all four
            // combinations.
            if (entry.tickedFirst != form.SortOnCheck())
                emit form.tlItemList->header()->sectionClicked(entry.tickedFirst ? 0 : 1);
            if (form.SortOrder() != order) {
                emit form.tlItemList->header()->sectionClicked(form.SortOnCheck() ? 0 : 1);
            }
            ASSERT_EQ(form.SortOrder(), order);
            const int result = form.CompareItems(entry.a, entry.b);
            // Reduces the result to -1, 0 or 1, since only its sign matters: a result of -7 gives
            // 0 - 1 = -1.
            EXPECT_EQ((result > 0) - (result < 0), entry.sign * order)
                << entry.tickedFirst << " order " << order << " "
                << AsLookupItem(entry.a)->DisplayName().toStdString() << "/"
                << AsLookupItem(entry.b)->DisplayName().toStdString();
        }
    }
}

// In the single style adding a value is the pick itself: no click on Select follows, yet the
// dialog closes and returns the new value.
TEST_F(PickDialogTest, AddProposesTheCapitalisedSearchTextAndSinglePicksIt)
{
    Prefs->SetCapitalizationMethod(cpFirstLetterOfEachWord);
    WhenModal<TfmPickItemSelection>([](TfmPickItemSelection* form) {
        form->beQuickSearch->setText(QStringLiteral("echo foxtrot"));
        // Registered from inside the outer handler, because the add dialog opens on top of the
        // pick dialog while that is still running.
        WhenModal<TfmLookupItemBase>([](TfmLookupItemBase* dialog) {
            EXPECT_EQ(dialog->edName->text(), "Echo Foxtrot");
            dialog->btOK->click();
        });
        form->acAdd->trigger();
    });
    EXPECT_TRUE(TfmPickItemSelection::OpenForm(nullptr, nullptr, Info(BookListID::Store), QString(), issSingle, picked));
    EXPECT_EQ(Names(picked), QStringList{"Echo Foxtrot"});

    // A cancelled add in the single style closes with nothing picked.
    picked.Clear();
    WhenModal<TfmPickItemSelection>([](TfmPickItemSelection* form) {
        WhenModal<TfmLookupItemBase>([](TfmLookupItemBase* dialog) { dialog->btCancel->click(); });
        form->acAdd->trigger();
    });
    // The result is true although nothing was picked, so a caller has to look at the count as
    // well.
    EXPECT_TRUE(TfmPickItemSelection::OpenForm(nullptr, nullptr, Info(BookListID::Store), QString(), issSingle, picked));
    EXPECT_EQ(picked.Count(), 0);
    // The four stores of SetUp and Echo Foxtrot; the cancelled add left nothing behind.
    EXPECT_EQ(root.StoreList()->Count(), 5);
}

} // namespace
