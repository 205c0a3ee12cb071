/*
 * Drives the filter window through its commands, rows and cell editors and checks both the window
 * and the filter list behind it. Changes in the condition tree go to the model's edit filter, a
 * working copy that is committed when another row is chosen or OK is clicked. Adding, renaming,
 * removing and moving filters act on the shared list at once, and Cancel puts the list back as it
 * was. Message boxes and cell editors need the event loop, so answers are queued before the
 * command that asks, and events are processed after an edit.
 */
#include "ui/filters/fFilterTree.h"

#include "filters/FilterFixtures.h"
#include "services/MessageDialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {

// Holds a list of two filters, "Marvel" on the publisher and "Read" on the series, with the first
// one active. Information messages are collected instead of shown, so a refused action can be
// counted and does not block the test.
class FilterTreeWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AddFilter(QStringLiteral("Marvel"), fPublisher, QStringLiteral("Marvel"));
        AddFilter(QStringLiteral("Read"), fSeries, QStringLiteral("Bat"));
        mList.setActiveMainFilterByIdx(0);
        SetInfoMessageHandler([this](const QString& text) { mMessages << text; });
    }
    // The handler captures this fixture, so it is removed before the fixture goes away.
    void TearDown() override { SetInfoMessageHandler(nullptr); }
    // Answers the next question box with the button.
    static void Answer(QMessageBox::StandardButton button)
    {
        // The timer fires once the event loop runs, which is inside the modal question box. Answer
        // must therefore be called before the command that asks. If no message box is open by
        // then, nothing is clicked.
        QTimer::singleShot(0, [button] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->button(button)->click();
        });
    }
    // Adds a filter with a single "contains" condition under its root node.
    void AddFilter(const QString& name, int fieldID, const QString& value)
    {
        auto filter = std::make_unique<TFilter>();
        filter->SetName(name);
        auto condition = TCondition::createConditionForFieldByID(fieldID, QStringLiteral("F%1").arg(fieldID),
                                                                 kListTypeMain);
        // The cast holds only for text fields, such as the publisher and series used here; a field
        // of another kind would need its own condition class.
        static_cast<TStringCondition&>(*condition).Init(scContains, value);
        filter->RootNode()->AddChildNode(std::make_unique<TLeafNode>(std::move(condition)));
        mList.AddFilter(std::move(filter));
    }
    std::vector<QString> Names() const
    {
        std::vector<QString> names;
        for (int i = 0; i < mList.Count(); ++i)
            names.push_back(mList.getFilter(i)->Name());
        return names;
    }
    // Returns the first match in the tree from top to bottom, nested rows included, or null if
    // there is none.
    static QTreeWidgetItem* ItemWithText(QTreeWidget* tree, const QString& text)
    {
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0) == text)
                return *it;
        return nullptr;
    }
    // Ends a cell edit the way a user does. The editor and the row may be gone afterwards, so
    // fetch both again from the tree.
    static void PressEnter(QWidget* target)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        // The commit is queued, and the tree is rebuilt after it.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    // The cell editor the tree opened, of the given class.
    template <typename Editor> static Editor* OpenEditor(QTreeWidget* tree, QTreeWidgetItem* item, int column)
    {
        // The tree places its editors in the viewport, so that is where the new one is searched.
        // The result is null when the cell did not open an editor of that class.
        tree->editItem(item, column);
        QApplication::processEvents();
        return tree->viewport()->findChild<Editor*>();
    }

    // Declared first, so it exists before the filters are made and is destroyed after them.
    TFilterTestRoot mRoot;
    TFilterList mList;
    QStringList mMessages;
};

TEST_F(FilterTreeWindowTest, OpensOnTheActiveFilterAndShowsItsRows)
{
    TfmFilterTree form(mList, {kListTypeMain}, fiMain);
    form.show();
    EXPECT_EQ(form.SavedFilters()->count(), 2);
    // The active filter is the first one, so its row is the current one from the start.
    EXPECT_EQ(form.SavedFilters()->currentRow(), 0);
    ASSERT_EQ(form.ConditionTree()->topLevelItemCount(), 1);
    QTreeWidgetItem* row = form.ConditionTree()->topLevelItem(0);
    // The fixture labels a field "F" plus its ID, and the publisher's ID is 13.
    EXPECT_EQ(row->text(0), QStringLiteral("F13"));
    EXPECT_EQ(row->text(2), QStringLiteral("Marvel"));
    EXPECT_TRUE(row->font(0).bold());
    EXPECT_FALSE(form.FilterString()->toPlainText().isEmpty());
    // The last condition of a filter stays.
    form.ClickRow(row);
    row->setSelected(true);
    // The row stands for the model's own node, so the commands act on the node that was clicked.
    EXPECT_EQ(form.FocusedNode(), form.Model().EditFilter()->RootNode()->getChildNode(0));
    EXPECT_FALSE(form.RemoveConditionCommand()->isEnabled());
    EXPECT_TRUE(form.RemoveFilterCommand()->isEnabled());

    // Switching rows commits the case rule and shows the other filter.
    form.CaseSensitiveBox()->click();
    form.SavedFilters()->setCurrentRow(1);
    // The click changed only the working copy; the saved filter got the rule when the current row
    // changed.
    EXPECT_TRUE(mList.getFilter(0)->CaseSensitive());
    EXPECT_EQ(form.Model().EditFilter()->Name(), QStringLiteral("Read"));
    EXPECT_EQ(form.ConditionTree()->topLevelItem(0)->text(2), QStringLiteral("Bat"));
    EXPECT_FALSE(form.CaseSensitiveBox()->isChecked());
}

// Every comparison a row offers reads whole in its column, even when the
// stored width is narrow.
TEST_F(FilterTreeWindowTest, TheComparisonColumnFitsItsLongestText)
{
    TfmFilterTree form(mList, {kListTypeMain}, fiMain);
    form.show();
    QTreeWidget* tree = form.ConditionTree();
    // Made far too narrow first, so the column can only pass if filling the tree for the other
    // filter widens it.
    tree->header()->resizeSection(1, 30);
    form.SavedFilters()->setCurrentRow(1);
    ASSERT_GT(tree->topLevelItemCount(), 0);
    QTreeWidgetItem* row = tree->topLevelItem(0);
    // Measured with the font of the cell itself, since a bold row needs more width than the tree's
    // normal font.
    const QFontMetrics metrics(row->font(1));
    int widest = 0;
    const auto* leaf = dynamic_cast<const TLeafNode*>(form.Model().EditFilter()->RootNode()->getChildNode(0));
    ASSERT_NE(leaf, nullptr);
    for (const QString& label : TFilterEditorModel::ComparisonLabels(leaf->Condition()))
        widest = std::max(widest, metrics.horizontalAdvance(label));
    ASSERT_GT(widest, 0);
    // Strictly wider than the text, as the cell also needs some room around it.
    EXPECT_GT(tree->header()->sectionSize(1), widest);
}

TEST_F(FilterTreeWindowTest, NewFilterGetsATitleConditionAndItsNameOpened)
{
    TfmFilterTree form(mList, {kListTypeMain}, fiMain);
    form.show();
    form.NewFilterCommand()->trigger();
    QApplication::processEvents();
    ASSERT_EQ(mList.Count(), 3);
    EXPECT_EQ(mList.getFilter(2)->Name(), QStringLiteral("-No Name-"));
    EXPECT_EQ(form.SavedFilters()->currentRow(), 2);
    // A new filter is not empty: it starts with one condition on the series.
    ASSERT_EQ(form.Model().EditFilter()->RootNode()->ChildCount(), 1);
    auto* leaf = static_cast<TLeafNode*>(form.Model().EditFilter()->RootNode()->getChildNode(0));
    EXPECT_EQ(leaf->Condition()->FieldID(), fSeries);
    EXPECT_NE(form.SavedFilters()->viewport()->findChild<QLineEdit*>(), nullptr) << "name editor open";

    // Adding a second condition makes both removable; removing one leaves the last.
    form.AddConditionCommand()->trigger();
    EXPECT_EQ(form.ConditionTree()->topLevelItemCount(), 3);  // condition, AND, condition
    EXPECT_TRUE(form.RemoveConditionCommand()->isEnabled());
    form.RemoveConditionCommand()->trigger();
    // The operator row goes together with the condition, as a single condition has nothing to be
    // joined to.
    EXPECT_EQ(form.ConditionTree()->topLevelItemCount(), 1);
}

TEST_F(FilterTreeWindowTest, RenamingToATakenNameInOtherCaseIsRefused)
{
    TfmFilterTree form(mList, {kListTypeMain}, fiMain);
    form.show();
    QListWidgetItem* row = form.SavedFilters()->item(0);
    // Setting the text raises the same change signal as a finished edit, so the rename check runs
    // without an open editor.
    row->setText(QStringLiteral("READ"));
    EXPECT_EQ(mMessages.size(), 1);
    // "READ" matches the other filter's name when case is ignored. One message is given, and the
    // row returns to its old name.
    EXPECT_EQ(row->text(), QStringLiteral("Marvel"));
    EXPECT_EQ(Names(), (std::vector<QString>{QStringLiteral("Marvel"), QStringLiteral("Read")}));
    // Blanks at both ends are cut off, in the list as well as in the row.
    row->setText(QStringLiteral(" Marvel Comics "));
    EXPECT_EQ(mList.getFilter(0)->Name(), QStringLiteral("Marvel Comics"));
    EXPECT_EQ(row->text(), QStringLiteral("Marvel Comics"));
}

TEST_F(FilterTreeWindowTest, RemovingNeedsOkAndTheLastOneMakesANewFilter)
{
    TfmFilterTree form(mList, {kListTypeMain}, fiMain);
    form.show();
    // Queued before the trigger, because the command waits in its question box until it is
    // answered.
    Answer(QMessageBox::Cancel);
    form.RemoveFilterCommand()->trigger();
    EXPECT_EQ(mList.Count(), 2);
    Answer(QMessageBox::Ok);
    form.RemoveFilterCommand()->trigger();
    // "Marvel" was the current row and is gone; the filter that moved up becomes current.
    EXPECT_EQ(Names(), std::vector<QString>{QStringLiteral("Read")});
    EXPECT_EQ(form.SavedFilters()->currentRow(), 0);
    Answer(QMessageBox::Ok);
    form.RemoveFilterCommand()->trigger();
    // The window does not stay without a filter: removing the last one puts a new one in its place
    // and opens its name for editing.
    ASSERT_EQ(mList.Count(), 1);
    EXPECT_EQ(mList.getFilter(0)->Name(), QStringLiteral("-No Name-"));
    EXPECT_EQ(form.ConditionTree()->topLevelItemCount(), 1);
    EXPECT_NE(form.SavedFilters()->viewport()->findChild<QLineEdit*>(), nullptr);
}

TEST_F(FilterTreeWindowTest, CancelPutsTheSavedFiltersBackAndOkActivates)
{
    {
        // The inner block destroys this window before the second one is opened on the same list.
        TfmFilterTree form(mList, {kListTypeMain}, fiMain);
        form.show();
        form.NewFilterCommand()->trigger();
        form.DuplicateFilterCommand()->trigger();
        // Two saved filters, one new and one duplicate make four. They are in the list already, so
        // Cancel has real work to do.
        EXPECT_EQ(mList.Count(), 4);
        form.CancelButton()->click();
    }
    EXPECT_EQ(Names(), (std::vector<QString>{QStringLiteral("Marvel"), QStringLiteral("Read")}));
    // The active filter is restored too, not only the names.
    EXPECT_EQ(mList.ActiveMainFilter(), mList.getFilter(0));

    TfmFilterTree form(mList, {kListTypeMain}, fiMain);
    form.show();
    form.SavedFilters()->setCurrentRow(1);
    form.OkButton()->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // OK activates the filter of the current row, here the second one.
    EXPECT_EQ(mList.ActiveMainFilter(), mList.getFilter(1));
}

TEST_F(FilterTreeWindowTest, ARowShowsAndOkActivatesItsOwnFilterBesideACaseTwin)
{
    // Differs from "Marvel" only in case. Finding filters by a name compared without case would
    // confuse the two, so a row has to stand for its filter and not for its name.
    AddFilter(QStringLiteral("MARVEL"), fSeries, QStringLiteral("Thor"));
    TfmFilterTree form(mList, {kListTypeMain}, fiMain);
    form.show();
    // Changes the first filter, which is then committed by moving to the twin's row.
    form.CaseSensitiveBox()->click();
    form.SavedFilters()->setCurrentRow(2);
    EXPECT_TRUE(mList.getFilter(0)->CaseSensitive()) << "committed into the filter it came from";
    EXPECT_FALSE(mList.getFilter(2)->CaseSensitive());
    EXPECT_EQ(form.ConditionTree()->topLevelItem(0)->text(2), QStringLiteral("Thor"));
    form.OkButton()->click();
    EXPECT_EQ(mList.ActiveMainFilter(), mList.getFilter(2));
    EXPECT_TRUE(mList.getFilter(0)->DisplayString().contains(QStringLiteral("Marvel")));
    EXPECT_TRUE(mList.getFilter(2)->DisplayString().contains(QStringLiteral("Thor")));
}

TEST_F(FilterTreeWindowTest, CellsAreEditedThroughTheirEditors)
{
    TfmFilterTree form(mList, {kListTypeMain}, fiMain);
    form.show();
    QTreeWidget* tree = form.ConditionTree();
    QTreeWidgetItem* row = tree->topLevelItem(0);
    // A cell opens an editor only on the focused row, so the row is clicked before each edit.
    form.ClickRow(row);

    // Only the focused row's cells open an editor.
    auto* value = OpenEditor<QLineEdit>(tree, row, 2);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->objectName(), QStringLiteral("cxFilterValueTextEdit"));
    value->setText(QStringLiteral("DC"));
    PressEnter(value);
    auto* condition = static_cast<TStringCondition*>(
        static_cast<TLeafNode*>(form.Model().EditFilter()->RootNode()->getChildNode(0))->Condition());
    EXPECT_EQ(condition->StringValue(), QStringLiteral("DC"));
    EXPECT_EQ(tree->topLevelItem(0)->text(2), QStringLiteral("DC"));

    // Another field of another class: the issue number's spin editor follows.
    row = tree->topLevelItem(0);
    form.ClickRow(row);
    auto* field = OpenEditor<QComboBox>(tree, row, 0);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->objectName(), QStringLiteral("cxFilterFieldComboBox"));
    // An entry's data joins the list type and the field ID in one number, type * 10000000 + ID.
    // Type 2 with field 13, for example, would be 20000013.
    const int issueEntry = field->findData(kListTypeMain * 10000000 + fIssue);
    ASSERT_GE(issueEntry, 0);
    field->setCurrentIndex(issueEntry);
    PressEnter(field);
    // Fetched again, since choosing a field of another class changes the kind of condition; the
    // string condition from above no longer fits.
    auto* leaf = static_cast<TLeafNode*>(form.Model().EditFilter()->RootNode()->getChildNode(0));
    EXPECT_EQ(leaf->Condition()->FieldID(), fIssue);
    row = tree->topLevelItem(0);
    form.ClickRow(row);
    auto* comparison = OpenEditor<QComboBox>(tree, row, 1);
    ASSERT_NE(comparison, nullptr);
    // The choice of comparisons depends on the new field's condition: six for the issue number.
    EXPECT_EQ(comparison->count(), 6);

    // Nothing was saved: the saved filter keeps its condition until a commit.
    auto* saved = static_cast<TLeafNode*>(mList.getFilter(0)->RootNode()->getChildNode(0));
    EXPECT_EQ(saved->Condition()->FieldID(), fPublisher);
}

TEST_F(FilterTreeWindowTest, GroupingAndInvertingThroughTheCommands)
{
    TfmFilterTree form(mList, {kListTypeMain}, fiMain);
    form.show();
    form.AddConditionCommand()->trigger();
    form.AddConditionCommand()->trigger();
    QTreeWidget* tree = form.ConditionTree();
    // Three conditions with an operator row between each pair: 3 + 2 = 5.
    ASSERT_EQ(tree->topLevelItemCount(), 5);
    // Adding conditions may leave a row selected, which would otherwise join the group.
    tree->clearSelection();
    // Rows 0 and 2 are the first two conditions; row 1 between them is an operator.
    tree->topLevelItem(0)->setSelected(true);
    tree->topLevelItem(2)->setSelected(true);
    EXPECT_TRUE(form.GroupConditionsCommand()->isEnabled());
    form.GroupConditionsCommand()->trigger();
    TOperatorNode* root = form.Model().EditFilter()->RootNode();
    // The two grouped conditions moved into one new node. The third condition is now the first
    // child and the group comes after it.
    ASSERT_EQ(root->ChildCount(), 2);
    auto* group = dynamic_cast<TOperatorNode*>(root->getChildNode(1));
    ASSERT_NE(group, nullptr);
    // The new group joins its conditions with OR, while the level above it joins with AND.
    EXPECT_EQ(group->OperatorType(), otOR);
    EXPECT_NE(ItemWithText(tree, QStringLiteral("[")), nullptr);

    tree->clearSelection();
    // The tree was rebuilt by the grouping, so the opening row of the group is found by its text.
    ItemWithText(tree, QStringLiteral("["))->setSelected(true);
    ASSERT_TRUE(form.NestNOTCommand()->isEnabled());
    form.NestNOTCommand()->trigger();
    // The same node is inverted in place, so the pointer from above still applies and only the
    // text of its row changes.
    EXPECT_TRUE(group->IsNot());
    EXPECT_NE(ItemWithText(tree, QStringLiteral("NOT[")), nullptr);
}

TEST_F(FilterTreeWindowTest, DroppingAFilterMovesIt)
{
    TfmFilterTree form(mList, {kListTypeMain}, fiMain);
    form.show();
    // Moves the filter at index 1 to index 0, as a drop on the first row would.
    form.DropFilter(1, 0);
    EXPECT_EQ(Names(), (std::vector<QString>{QStringLiteral("Read"), QStringLiteral("Marvel")}));
    EXPECT_EQ(form.SavedFilters()->item(0)->text(), QStringLiteral("Read"));
    // The moved filter is the current one afterwards, and the model edits it: row 0 held "Marvel"
    // before and holds "Read" now.
    EXPECT_EQ(form.SavedFilters()->currentRow(), 0);
    EXPECT_EQ(form.Model().EditFilter()->Name(), QStringLiteral("Read"));
}

} // namespace
