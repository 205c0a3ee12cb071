// The field names dialog over a comic collection's field registry.
#include "ui/tools/fFieldNamesBase.h"

#include "comic/ComicFixtures.h"
#include "model/cDataFields.h"
#include "model/cMetaInfo.h"
#include "services/MessageDialogs.h"
#include "support/GlobalPrefsScope.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace ik::test {
namespace {

// Checks the dialog that renames fields, using the real field registry of a comic collection. Each
// test starts with a dialog for the main and section list types and changes names by writing into
// column 0 of the tree. Names reach the fields when OK is clicked, so tests compare the registry
// before and after and open a new dialog to see what was stored. Rows are sorted by name, so a row
// number belongs to one dialog and has to be looked up again in the next.
class FieldNamesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCurrentRoot(&root);
        SetInfoMessageHandler([this](const QString& text) { messages << text; });
        dialog = TfmFieldNamesBase::CreateInstance(nullptr, TListTypeSet{kListTypeMain, kListTypeSection});
    }
    void TearDown() override
    {
        // The dialog hands out pointers to fields of the collection, so it goes first, while the
        // collection is still current.
        dialog.reset();
        SetInfoMessageHandler({});
        SetCurrentRoot(nullptr);
    }
    // Finds the row by the field itself, as its name and therefore its position may have changed;
    // -1 means the field is not listed.
    int RowOf(const TDataField* field) const
    {
        for (int i = 0; i < dialog->lvFields->topLevelItemCount(); ++i)
            if (dialog->FieldOf(i) == field)
                return i;
        return -1;
    }
    // A row whose name no other row has.
    int UniqueRow(int after = -1) const
    {
        // Names are compared trimmed and in lower case, as the dialog compares them. A row also
        // matches itself, so a count of 1 means no other row has the name. Starting behind the
        // given row lets a second call return a different row.
        for (int i = after + 1; i < dialog->lvFields->topLevelItemCount(); ++i) {
            int same = 0;
            for (int j = 0; j < dialog->lvFields->topLevelItemCount(); ++j)
                same += Row(j)->text(0).trimmed().toLower() == Row(i)->text(0).trimmed().toLower() ? 1 : 0;
            if (same == 1)
                return i;
        }
        return -1;
    }
    QTreeWidgetItem* Row(int row) const { return dialog->lvFields->topLevelItem(row); }

    GlobalPrefsScope prefs;
    TComicFileRoot root;
    std::unique_ptr<TfmFieldNamesBase> dialog;
    QStringList messages;
};

TEST_F(FieldNamesTest, ListsTheBuiltInFieldsOfTheListTypesOnly)
{
    const TDataFieldList& fields = root.MetaInfo()->FieldList();
    int expected = 0;
    for (int i = 0; i < fields.Count(); ++i) {
        TDataField* field = fields.getItem(i);
        // Works out the expected rows from the registry: a field needs a group other than -1, a
        // raw id below 100000 and at least one of the two list types.
        const bool shown = field->Group() != -1 && field->RawID() < 100000 &&
                           (field->ListTypes().Contains(kListTypeMain) || field->ListTypes().Contains(kListTypeSection));
        expected += shown ? 1 : 0;
    }
    // Guards the comparison below against passing on a nearly empty registry.
    ASSERT_GT(expected, 10);
    EXPECT_EQ(dialog->lvFields->topLevelItemCount(), expected);
    for (int i = 0; i < dialog->lvFields->topLevelItemCount(); ++i) {
        TDataField* field = dialog->FieldOf(i);
        ASSERT_NE(field, nullptr);
        EXPECT_NE(field->Group(), -1);
        EXPECT_LT(field->RawID(), 100000);
        // Column 0 holds the name in use and can be edited; column 1 keeps the built-in name.
        EXPECT_EQ(Row(i)->text(1), field->DefaultName());
    }
    // Sorted on the first column, ascending.
    for (int i = 1; i < dialog->lvFields->topLevelItemCount(); ++i)
        EXPECT_LE(Row(i - 1)->text(0).compare(Row(i)->text(0)), 0) << i;
}

// A name another row has, in any case or with spaces around it, is refused
// with the message and the cell keeps its name.
TEST_F(FieldNamesTest, ADuplicateNameIsRefused)
{
    // Both rows must have names no other row shares, otherwise the refusal could come from a third
    // row.
    const int one = UniqueRow();
    const int other = UniqueRow(one);
    ASSERT_GE(other, 0);
    const QString first = Row(one)->text(0);
    const QString secondBefore = Row(other)->text(0);
    for (const QString& typed : {first, first.toUpper(), "  " + first.toLower() + " "}) {
        messages.clear();
        // Setting the text triggers the same check as an edit, and the old name is back by the
        // time the call returns.
        Row(other)->setText(0, typed);
        EXPECT_EQ(Row(other)->text(0), secondBefore) << typed.toStdString();
        ASSERT_EQ(messages.size(), 1);
        // The message quotes the text as typed, with its case and spaces, although the comparison
        // ignores both.
        EXPECT_EQ(messages[0], QString("Fieldname \"%1\" already exists").arg(typed));
    }
    messages.clear();
    Row(other)->setText(0, "My &Own");
    // The ampersand is kept as part of the name.
    EXPECT_EQ(Row(other)->text(0), "My &Own");
    EXPECT_TRUE(messages.isEmpty());
}

// OK applies the names; a name set back to the built-in one clears the
// user's name; Cancel changes nothing.
TEST_F(FieldNamesTest, OkAppliesNamesAndTheBuiltInNameClearsTheUsersName)
{
    const int row = UniqueRow();
    TDataField* field = dialog->FieldOf(row);
    const QString builtIn = field->DefaultName();
    Row(row)->setText(0, "Renamed Field");
    dialog->btCancel->click();
    // The field belongs to the collection, so it can still be read after the dialog was cancelled.
    EXPECT_TRUE(field->UserName().isEmpty());

    // A fresh dialog is needed, since the one before has been closed with the unsaved name in it.
    dialog = TfmFieldNamesBase::CreateInstance(nullptr, TListTypeSet{kListTypeMain, kListTypeSection});
    const int again = RowOf(field);
    Row(again)->setText(0, "Renamed Field");
    dialog->btOk->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(field->UserName(), "Renamed Field");
    EXPECT_EQ(field->Label_(), "Renamed Field");

    dialog = TfmFieldNamesBase::CreateInstance(nullptr, TListTypeSet{kListTypeMain, kListTypeSection});
    const int back = RowOf(field);
    EXPECT_EQ(Row(back)->text(0), "Renamed Field");
    // Typing the built-in name must store no user name at all, not a copy of the same text.
    Row(back)->setText(0, builtIn);
    dialog->btOk->click();
    EXPECT_TRUE(field->UserName().isEmpty());
    EXPECT_EQ(field->Label_(), builtIn);
}

// F2 edits the selected name in place; Enter ends the edit.
TEST_F(FieldNamesTest, F2RenamesInPlace)
{
    dialog->show();
    // The editor is found through the keyboard focus below, which works only when the window is
    // shown and active.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    QApplication::setActiveWindow(dialog.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    dialog->lvFields->setFocus();
    const int row = UniqueRow();
    dialog->lvFields->setCurrentItem(Row(row), 0);
    TDataField* field = dialog->FieldOf(row);
    QTest::keyClick(dialog->lvFields, Qt::Key_F2);
    // F2 moves the focus from the list to the in-place editor, so the focus widget is the editor.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    // The old name is selected so that the typed keys replace it instead of being added to it.
    editor->selectAll();
    QTest::keyClicks(editor, "Typed Name");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents(); // the view closes its editor from a queued call
    EXPECT_EQ(Row(row)->text(0), "Typed Name");
    // With the editor closed, Return goes to the list and accepts the dialog; during the edit it
    // just ended the edit.
    QTest::keyClick(dialog->lvFields, Qt::Key_Return);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(field->UserName(), "Typed Name");
}

} // namespace
} // namespace ik::test
