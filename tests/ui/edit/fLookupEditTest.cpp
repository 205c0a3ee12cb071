// The edit screens' pick-list editors: typed names, F2 with the one-time
// tip, the list-command entry, tri-state check lists, memos, lookup and
// credit trees and the collection-status combo.
#include "PickListFixtures.h"
#include "services/LocalisedTexts.h"
#include "services/cVellorPrefs.h"
#include "ui/common/fShowHint.h"
#include "ui/edit/fDataItemBase.h"
#include "ui/edit/fLookupEdit.h"
#include "ui/edit/fLookupItemBase.h"
#include "ui/edit/fLookupListBase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolTip>
#include <QTreeWidget>

#include "support/EventWait.h"

using namespace ik::test;
using namespace BookFieldID;

namespace {

// Gives the tests three stored shops and an editable combo filled from them. The form's helpers
// are static, so the tests call them on bare widgets without opening an edit screen.
class LookupEditTest : public PickListTest {
protected:
    void SetUp() override
    {
        PickListTest::SetUp();
        // Ids as a stored collection has them (the root of a test starts at 0).
        int id = 100;
        // The ids become 101, 102 and 103. The test of the command entry depends on them being
        // low, as it adds a value with id 1000 to be the newest.
        for (const char* name : {"Alpha", "Charlie", "Echo"})
            Store(QString::fromUtf8(name))->SetRawID(++id);
        combo.setEditable(true);
        // The combo carries its field id with it as a property, for helpers that are handed
        // nothing but the widget.
        combo.setProperty("Tag", dfStore);
        Refill();
    }
    // The store combo with its command entry first.
    void Refill()
    {
        TLookupListEntries entries;
        root.StoreList()->ListAllWithCommandItem(entries, dfStore, false, 1);
        TfmDataItemBase::FillTcxCombo(&combo, entries);
    }
    // Starts at 1 to leave out the command entry at index 0, so that tests can compare the plain
    // names.
    QStringList Entries() const
    {
        QStringList texts;
        for (int i = 1; i < combo.count(); ++i)
            texts.append(combo.itemText(i));
        return texts;
    }
    // Writes each row as its text, with "+" added when it is ticked. A grayed row looks the same
    // as an unticked one here.
    static QStringList CheckRows(const QListWidget& list)
    {
        QStringList rows;
        for (int i = 0; i < list.count(); ++i)
            rows.append(list.item(i)->text() + (list.item(i)->checkState() == Qt::Checked ? "+" : ""));
        return rows;
    }
    QComboBox combo;
};

TEST_F(LookupEditTest, ATypedNameBecomesOneValueAtItsListPosition)
{
    const int before = root.StoreList()->Count();
    combo.setEditText(QStringLiteral("Bravo"));
    // No entry matches the typed text, so the call makes the value, adds it to the list and
    // inserts it into the combo in sorted position, between Alpha and Charlie.
    TLookupItem* added = TfmDataItemBase::getLookupItemFromTcxCombo(&combo, root.StoreList());
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(root.StoreList()->Count(), before + 1);
    EXPECT_EQ(Entries(), (QStringList{"Alpha", "Bravo", "Charlie", "Echo"}));
    // The second call has to find the value it made before: same pointer, same count.
    EXPECT_EQ(TfmDataItemBase::getLookupItemFromTcxCombo(&combo, root.StoreList()), added);
    EXPECT_EQ(root.StoreList()->Count(), before + 1) << "saving again adds nothing";

    // A value the entries lack shows its sort name as free text.
    auto loose = std::make_unique<TLookupItem>(nullptr, nullptr);
    loose->SetDisplayName(QStringLiteral("Loose"));
    TfmDataItemBase::setTcxComboFromLookupItem(&combo, loose.get());
    EXPECT_EQ(combo.currentText(), "Loose");
    TfmDataItemBase::setTcxComboFromLookupItem(&combo, nullptr);
    EXPECT_EQ(combo.currentText(), "");
}

TEST_F(LookupEditTest, F2OnANewNameShowsTheTipOnceThenTheAddDialog)
{
    Prefs->SetLookupHintShown(false);
    const int before = root.StoreList()->Count();
    combo.setEditText(QStringLiteral("Delta"));
    bool tipShown = false;
    QString proposed;
    WhenModal<TfmShowHint>([&](TfmShowHint* tip) {
        tipShown = true;
        tip->ckDontShowAgain->setChecked(true);
        // Registered from inside the tip's handler and before its OK is clicked, because the add
        // dialog opens once the tip has closed.
        WhenModal<TfmLookupItemBase>([&proposed](TfmLookupItemBase* dialog) {
            proposed = dialog->edName->text();
            dialog->btCancel->click();
        });
        tip->btOK->click();
    });
    // The key is passed by reference. Setting it to 0 marks it as handled, so that the caller does
    // not process F2 a second time.
    int key = Qt::Key_F2;
    TfmDataItemBase::KeyDownInTcxComboWithCommand(nullptr, key, &combo, dfStore);
    EXPECT_EQ(key, 0);
    EXPECT_TRUE(tipShown);
    EXPECT_EQ(proposed, "Delta");
    EXPECT_EQ(root.StoreList()->Count(), before) << "Cancel drops the new value";
    EXPECT_TRUE(Prefs->LookupHintShown());

    // No tip any more; OK keeps the value and the combo shows it.
    WhenModal<TfmLookupItemBase>([](TfmLookupItemBase* dialog) { dialog->btOK->click(); });
    // Calls the edit step directly, without the key. Only the add dialog has a handler now, since
    // the tip was turned off above.
    EXPECT_TRUE(TfmDataItemBase::editLookupItemFromTcxCombo(nullptr, &combo, dfStore, false));
    EXPECT_EQ(root.StoreList()->Count(), before + 1);
    EXPECT_EQ(TfmDataItemBase::findLookupItemInTcxCombo(&combo), Store(QStringLiteral("Delta")));
}

TEST_F(LookupEditTest, TheCommandEntryManagesTheListAndSelectsTheNewest)
{
    TLookupItem* charlie = Store(QStringLiteral("Charlie"));
    // The text typed before the command entry was chosen preselects its value.
    combo.setCurrentIndex(0);
    // Changes the text but not the index, so the command entry remains the chosen one while the
    // edit field holds "Charlie".
    combo.setEditText(QStringLiteral("Charlie"));
    std::vector<TLookupItem*> preselected;
    WhenModal<TfmLookupListBase>([&](TfmLookupListBase* manager) {
        preselected = manager->SelectedValues();
        // Adds a value while the manager is open. Its id of 1000 is above the fixture's 101 to
        // 103, which makes it the newest.
        root.StoreList()->GetLookupItemByName(QStringLiteral("Zulu"))->SetRawID(1000);
        // The manager is closed by rejecting it, and the new value is still selected afterwards,
        // so the selection does not depend on an OK.
        manager->reject();
    });
    TfmDataItemBase::CloseUpInTcxComboWithCommand(nullptr, &combo, dfStore);
    EXPECT_EQ(preselected, std::vector<TLookupItem*>{charlie});
    EXPECT_EQ(combo.currentText(), "Zulu") << "the newest value is selected";

    // An empty combo: nothing preselected, nothing added, the combo stays empty.
    combo.setCurrentIndex(0);
    WhenModal<TfmLookupListBase>([&](TfmLookupListBase* manager) {
        preselected = manager->SelectedValues();
        manager->reject();
    });
    TfmDataItemBase::CloseUpInTcxComboWithCommand(nullptr, &combo, dfStore);
    // Zulu is still the value with the highest id, but it was not added this time, so it must not
    // be selected again.
    EXPECT_EQ(combo.currentText(), "");
    EXPECT_EQ(TfmDataItemBase::findLookupItemInTcxCombo(&combo), nullptr);
}

TEST_F(LookupEditTest, CheckListsTickInListOrderAndLeaveGrayedOut)
{
    QListWidget list;
    TfmDataItemBase::FillTcxCheckList(&list, root.StoreList());
    TDataRefList ticked(nullptr, nullptr);
    // Added against the alphabet on purpose, so that the order of the list and the sorted order
    // give different results below.
    ticked.Add(Store(QStringLiteral("Echo")));
    ticked.Add(Store(QStringLiteral("Alpha")));
    TfmDataItemBase::setTcxCheckListFromLookupItemRefList(&list, &ticked, dfStore);
    // Ticked rows come first in the order of the given list, and the rest follow.
    EXPECT_EQ(CheckRows(list), (QStringList{"Echo+", "Alpha+", "Charlie"}));

    TDataRefList read(nullptr, nullptr);
    // The last argument chooses the order: false keeps the order of the rows, true sorts by name.
    // The second call reuses the same list and still yields two names, so each call replaces the
    // content.
    TfmDataItemBase::getLookupItemRefListFromTcxCheckList(&list, &read, dfStore, false);
    EXPECT_EQ(Names(read), (QStringList{"Echo", "Alpha"}));
    TfmDataItemBase::getLookupItemRefListFromTcxCheckList(&list, &read, dfStore, true);
    EXPECT_EQ(Names(read), (QStringList{"Alpha", "Echo"}));

    // Batch edit: grayed rows are left alone, the others are reported with their state.
    TfmDataItemBase::setMixedStateTcxCheckListFromLookupItemRefList(&list, &ticked, dfStore);
    // Rows 0 and 2 get a definite state and row 1 is left alone. That is why two changes are
    // expected from three rows, in row order.
    list.item(0)->setCheckState(Qt::Checked);
    list.item(2)->setCheckState(Qt::Unchecked);
    TDataCheckFieldList changes(nullptr, nullptr);
    TfmDataItemBase::getDataCheckFieldListFromTcxCheckList(&list, &changes, dfStore);
    TCheckField* field = changes.CheckFieldByID(dfStore);
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(field->DataCheckList().Count(), 2);
    EXPECT_EQ(field->DataCheckList().getItem(0)->CheckState(), cbChecked);
    EXPECT_EQ(field->DataCheckList().getItem(1)->CheckState(), cbUnchecked);
    TfmDataItemBase::getDataCheckFieldListFromTcxCheckList(&list, nullptr, dfStore); // no list: nothing

    // A new name from the edit: one value, ticked on top; the edit is emptied.
    QLineEdit edit;
    edit.setText(QStringLiteral("  Foxtrot "));
    const int before = root.StoreList()->Count();
    TfmDataItemBase::addNewItemToChecklistFromTcxEdit(&list, &edit, root.StoreList());
    // The edit's text was trimmed to "Foxtrot", so the same name given directly finds that value.
    // The list grows by one, and the rows go from three to four.
    TfmDataItemBase::addNewItemToChecklistFromName(&list, QStringLiteral("Foxtrot"), root.StoreList());
    EXPECT_EQ(root.StoreList()->Count(), before + 1);
    EXPECT_EQ(list.count(), 4);
    EXPECT_EQ(list.item(0)->text(), "Foxtrot");
    EXPECT_EQ(list.item(0)->checkState(), Qt::Checked);
    EXPECT_TRUE(edit.text().isEmpty());
}

TEST_F(LookupEditTest, OnlyATooWideCheckListEntryShowsATipForTwoSeconds)
{
    QListWidget list;
    list.resize(120, 80);
    list.addItem(QStringLiteral("Short"));
    list.addItem(QStringLiteral("A value whose name is far too long for the list"));
    // The rows need a layout on screen before their rectangles and widths mean anything.
    list.show();
    const auto hover = [&list](int row) {
        TfmDataItemBase::TcxCheckListBoxToolTip(&list, list.visualItemRect(list.item(row)).center());
    };
    // The short entry is tried first, since a tip left over from the long one would still be
    // visible.
    hover(0);
    EXPECT_FALSE(QToolTip::isVisible());
    hover(1);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), list.item(1)->text());
    // Waits up to 3.5 seconds, which leaves a margin over the two seconds the tip stays.
    EXPECT_TRUE(WaitFor([] { return !QToolTip::isVisible(); }, 3500));
}

TEST_F(LookupEditTest, MemosAndTreesRoundTripTheirValues)
{
    TDataRefList values(nullptr, nullptr);
    values.Add(Store(QStringLiteral("Echo")));
    values.Add(Store(QStringLiteral("Alpha")));
    QPlainTextEdit memo;
    TfmDataItemBase::setTcxMemoFromFromLookupItemRefList(&memo, &values);
    EXPECT_EQ(memo.toPlainText(), "Echo\nAlpha");
    // Contains a blank line and padded text: the blank line is dropped, and "  Golf  " is trimmed
    // and becomes a new value.
    memo.setPlainText(QStringLiteral("Echo\n\n  Golf  \nAlpha"));
    TDataRefList read(nullptr, nullptr);
    TfmDataItemBase::getLookupItemRefListFromTcxMemo(&memo, &read, dfStore);
    // The values come back sorted by name, not in the order of the memo's lines.
    EXPECT_EQ(Names(read), (QStringList{"Alpha", "Echo", "Golf"}));

    QTreeWidget tree;
    TfmDataItemBase::setTreeFromLookupItemRefList(&tree, &values);
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    // Row 1 was filled from Alpha. Its new text has to lead to a value named Hotel, without Alpha
    // being renamed.
    tree.topLevelItem(1)->setText(0, QStringLiteral("Hotel"));
    auto* blank = TfmDataItemBase::DoAddItemToTree(&tree);
    ASSERT_NE(blank, nullptr);
    TfmDataItemBase::getLookupItemRefListFromTree(&tree, &read, root.StoreList());
    EXPECT_EQ(Names(read), (QStringList{"Echo", "Hotel"})) << "a changed text names its own value; blank rows drop";
    // The row is made both current and selected, as a click would do, before the helpers for
    // moving and deleting act on it.
    tree.setCurrentItem(tree.topLevelItem(1));
    tree.topLevelItem(1)->setSelected(true);
    TfmDataItemBase::MoveSelectedRowUp(&tree);
    EXPECT_EQ(tree.topLevelItem(0)->text(0), "Hotel");
    int key = Qt::Key_Delete;
    EXPECT_TRUE(TfmDataItemBase::DoLookupTreeKeyDown(&tree, key, Qt::NoModifier, true));
    // There were three rows, counting the blank one, and Delete removes the selected one.
    EXPECT_EQ(tree.topLevelItemCount(), 2);
}

TEST_F(LookupEditTest, ACreditTreeRefillsTheListItIsGiven)
{
    TTestBookItem* book = AddBook(QStringLiteral("Credits"));
    Credit(book, dfEditor, Person(QStringLiteral("Ann")));
    Credit(book, dfTranslator, Person(QStringLiteral("Bob")));
    // A reference to the section's own list, so the checks below see what the book itself holds
    // after the tree is read back.
    TCreditList& credits = book->MainSection()->Credits();
    QTreeWidget tree;
    TfmDataItemBase::InitCreditTree(&tree);
    TfmDataItemBase::setTreeFromCreditList(&tree, &credits);
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    EXPECT_EQ(tree.topLevelItem(0)->text(1), "Ann");
    // A new row of a role, named: its person is made; an unnamed row drops.
    QTreeWidgetItem* row = TfmDataItemBase::DoAddItemToCreditTree(&tree, dfCoverDesigner);
    row->setText(1, QStringLiteral("Cleo"));
    tree.setCurrentItem(row);
    row->setSelected(true);
    // Setting the text from code is not an edit by the person, so the step that follows an edit in
    // column 1, the name, is called by hand.
    TfmDataItemBase::CreditTreeEdited(&tree, 1);
    // This row gets no name. It stays in the tree as the fourth row but does not become a credit.
    TfmDataItemBase::DoAddItemToCreditTree(&tree, dfEditor);

    // The list itself is refilled, not freed.
    TfmDataItemBase::getCreditListFromTree(&tree, &credits);
    ASSERT_EQ(credits.Count(), 3);
    EXPECT_EQ(credits.getItem(2)->RoleID(), dfCoverDesigner);
    EXPECT_EQ(static_cast<TLookupItem*>(credits.getItem(2)->Person()), Person(QStringLiteral("Cleo")));
    EXPECT_EQ(tree.topLevelItemCount(), 4) << "the rows keep their own credits";
    // Clearing the tree frees the rows' own credits. The count of three afterwards shows that the
    // list does not share them.
    TfmDataItemBase::clearTree(&tree);
    EXPECT_EQ(credits.Count(), 3);
}

TEST_F(LookupEditTest, TheCollectionStatusComboMapsItsSixEntries)
{
    QComboBox status;
    TfmDataItemBase::InitCollectionStatusLookup(&status);
    ASSERT_EQ(status.count(), 6);
    // The position in this array is the index in the combo. The loop checks each pair in both
    // directions, so a moved entry shows up as a mismatch.
    const TCollectionStatus order[] = {csInCollection, csForSale, csWanted, csOnOrder, csSold, csNotInCollection};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(status.itemText(i), CollectionStatusName(order[i]));
        status.setCurrentIndex(i);
        EXPECT_EQ(TfmDataItemBase::GetCollectionStatusFromLookup(&status), order[i]);
        TfmDataItemBase::SetCollectionStatusFromLookup(&status, order[i]);
        EXPECT_EQ(status.currentIndex(), i);
    }
    // An undefined status does not round-trip: setting it shows the first entry, which reads as
    // csInCollection. Only a combo with nothing selected reads back as csUndefined.
    TfmDataItemBase::SetCollectionStatusFromLookup(&status, csUndefined);
    EXPECT_EQ(status.currentIndex(), 0);
    status.setCurrentIndex(-1);
    EXPECT_EQ(TfmDataItemBase::GetCollectionStatusFromLookup(&status), csUndefined);
}

} // namespace
