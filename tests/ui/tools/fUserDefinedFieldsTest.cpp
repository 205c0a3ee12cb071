// The user-defined fields editor window over a comic collection: the tree
// and its groups, adding by type, the warnings with their "do not show
// again" boxes, drag and drop between groups, the preview and OK.
#include "ui/tools/fUserDefinedFields.h"

#include "comic/ComicFixtures.h"
#include "model/cDataFields.h"
#include "model/cMetaInfo.h"
#include "services/MessageDialogs.h"
#include "support/GlobalPrefsScope.h"
#include "support/QStringPrinter.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace ik::test {
namespace {

class UserDefinedFieldsWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCurrentRoot(&root);
        Prefs->SetShowUDFDeleteWarning(true);
        Prefs->SetShowUDFListTypeWarning(true);
        Prefs->SetShowUDFFieldTypeWarning(true);
        Prefs->SetUserDefinedTitle("My Fields");
        SetYesNoHandler([this](const QString& text) {
            questions << text;
            return answer;
        });
        SetInfoMessageHandler([this](const QString& text) { infos << text; });
        TfmUserDefinedFields::WarningHook() = [this](const QString& text, bool& doNotShowAgain) {
            warnings << text;
            doNotShowAgain = silence;
            return warningAnswer;
        };
        grade = root.MetaInfo()->AddUserField("Grade", "string", -1, -1, {kListTypeMain});
        shared = root.MetaInfo()->AddUserField("Shelf", "string", -1, -1, {kListTypeMain, kListTypeSection});
        comic = root.AddComic();
        comic->setValueFromStringForField(grade->DataField(), "7");
        comic->setValueFromStringForField(shared->DataField(), "B2");
    }
    void TearDown() override
    {
        dialog.reset();
        TfmUserDefinedFields::WarningHook() = nullptr;
        SetYesNoHandler({});
        SetInfoMessageHandler({});
        SetCurrentRoot(nullptr);
    }
    TfmUserDefinedFields& Open(const TListTypeSet& types = {kListTypeMain, kListTypeSection})
    {
        dialog = TfmUserDefinedFields::CreateInstance(nullptr, types);
        return *dialog;
    }
    QStringList Tree() const
    {
        QStringList lines;
        for (QTreeWidgetItemIterator it(dialog->cxTreeFields); *it; ++it)
            lines << ((*it)->parent() ? "  " : "") + (*it)->text(0);
        return lines;
    }
    QTreeWidgetItem* Node(const QString& text) const
    {
        for (QTreeWidgetItemIterator it(dialog->cxTreeFields); *it; ++it)
            if ((*it)->text(0) == text)
                return *it;
        return nullptr;
    }
    QStringList Labels()
    {
        QStringList labels;
        for (TDataItem* each : root.MetaInfo()->UserFieldList())
            labels << static_cast<TUserDefinedField*>(each)->FieldLabel();
        return labels;
    }

    GlobalPrefsScope prefs;
    TComicFileRoot root;
    TUserDefinedField* grade = nullptr;
    TUserDefinedField* shared = nullptr;
    TComic* comic = nullptr;
    std::unique_ptr<TfmUserDefinedFields> dialog;
    QStringList questions;
    QStringList infos;
    QStringList warnings;
    int answer = mrYes;
    bool warningAnswer = true;
    bool silence = false;
};

TEST_F(UserDefinedFieldsWindowTest, TheTreeGroupsFieldsByTheirLists)
{
    Open();
    EXPECT_EQ(Tree(), (QStringList{"Comics and Stories", "  Shelf", "Comics", "  Grade", "Stories"}));
    EXPECT_EQ(dialog->cxTabItems->count(), 2);
    EXPECT_EQ(dialog->edHeader->text(), "My Fields");
    // Group nodes are neither editable nor draggable.
    EXPECT_FALSE(Node("Comics")->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(Node("Comics")->flags() & Qt::ItemIsDragEnabled);
    EXPECT_NE(dialog->pnPreview->findChild<QWidget*>(QString("control_%1").arg(grade->RawID())), nullptr);
    // The preview follows the tab: stories have only the shared field.
    dialog->cxTabItems->setCurrentIndex(1);
    EXPECT_EQ(dialog->CurrentListType(), kListTypeSection);
    EXPECT_EQ(dialog->pnPreview->findChild<QWidget*>(QString("control_%1").arg(grade->RawID())), nullptr);
    EXPECT_NE(dialog->pnPreview->findChild<QWidget*>(QString("control_%1").arg(shared->RawID())), nullptr);

    // With one list the tree has no groups and the single tab follows the header.
    Open({kListTypeMain});
    EXPECT_EQ(Tree(), (QStringList{"Shelf", "Grade"}));
    ASSERT_EQ(dialog->cxTabItems->count(), 1);
    dialog->edHeader->setText("Extras");
    EXPECT_EQ(dialog->cxTabItems->tabText(0), "Extras");
}

TEST_F(UserDefinedFieldsWindowTest, AddingFromTheMenuPutsTheFieldInTheFocusedGroup)
{
    Open();
    dialog->cxTreeFields->setCurrentItem(Node("Stories"));
    QAction* number = dialog->pmFieldTypes->actions().value(ftNumber);
    ASSERT_NE(number, nullptr);
    number->trigger();
    auto* editor = dialog->cxTreeFields->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr) << "the new field's name opens for editing";
    editor->setText("Pages read");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(Tree(), (QStringList{"Comics and Stories", "  Shelf", "Comics", "  Grade", "Stories", "  Pages read"}));
    dialog->btOK->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(questions.isEmpty());
    const auto* added = root.MetaInfo()->GetUserFieldByLabelAndType("Pages read", "integer", {kListTypeSection});
    EXPECT_NE(added, nullptr);
    EXPECT_EQ(Prefs->UserDefinedTitle(), "My Fields");
}

// The preview shows each type's control: a yes/no group, a check list with
// its list manager for several values.
TEST_F(UserDefinedFieldsWindowTest, ThePreviewShowsTheControlOfEachType)
{
    root.MetaInfo()->AddUserField("Signed", "bool", -1, -1, {kListTypeMain});
    TUserDefinedField* creators = root.MetaInfo()->AddUserField("Inkers", "multilookup", -1, -1, {kListTypeMain});
    Open({kListTypeMain});
    const QString id = QString::number(creators->RawID());
    EXPECT_NE(dialog->pnPreview->findChild<QListWidget*>("control_" + id), nullptr);
    EXPECT_NE(dialog->pnPreview->findChild<QWidget*>("listmanager_" + id), nullptr);
    EXPECT_NE(dialog->pnPreview->findChild<QLabel*>("label_" + id), nullptr);
    int groups = 0;
    for (auto* box : dialog->pnPreview->findChildren<QGroupBox*>())
        groups += box->title() == "Signed" ? 1 : 0;
    EXPECT_EQ(groups, 1);
}

// A rename to a name another field has, also one removed in this visit,
// is refused.
TEST_F(UserDefinedFieldsWindowTest, ADuplicateNameIsRefused)
{
    Open();
    warningAnswer = true;
    dialog->cxTreeFields->setCurrentItem(Node("Grade"));
    dialog->cmdRemoveField->click();
    EXPECT_EQ(warnings.size(), 1);
    Node("Shelf")->setText(0, "Grade");
    QApplication::processEvents();
    EXPECT_EQ(infos.size(), 1);
    EXPECT_NE(Node("Shelf"), nullptr);
}

// Removing warns unless silenced; the box stops the message; a field added
// in this visit is removed without a question.
TEST_F(UserDefinedFieldsWindowTest, RemovingWarnsAndTheBoxSilencesIt)
{
    Open();
    dialog->cxTreeFields->setCurrentItem(Node("Grade"));
    warningAnswer = false;
    dialog->cmdRemoveField->click();
    EXPECT_NE(Node("Grade"), nullptr) << "No keeps the field";
    silence = true;
    warningAnswer = true;
    dialog->cmdRemoveField->click();
    EXPECT_EQ(Node("Grade"), nullptr);
    EXPECT_FALSE(Prefs->ShowUDFDeleteWarning());
    EXPECT_EQ(warnings.size(), 2);

    dialog->pmFieldTypes->actions().value(ftString)->trigger();
    QApplication::processEvents();
    dialog->cmdRemoveField->click();
    EXPECT_EQ(warnings.size(), 2);

    // OK asks for the data loss; No keeps the dialog open and the title unsaved.
    dialog->edHeader->setText("Changed");
    answer = 7; // No
    dialog->btOK->click();
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(Prefs->UserDefinedTitle(), "My Fields");
    EXPECT_EQ(Labels(), (QStringList{"Grade", "Shelf"}));
    answer = mrYes;
    dialog->btOK->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(Labels(), QStringList{"Shelf"});
    EXPECT_EQ(Prefs->UserDefinedTitle(), "Changed");
}

// Dragging a shared field into the comics' group warns and, on Yes, removes
// its values from the stories at OK.
TEST_F(UserDefinedFieldsWindowTest, DroppingASharedFieldOnOneListMovesIt)
{
    Open();
    dialog->DropField(Node("Shelf"), Node("Comics"));
    EXPECT_EQ(warnings.size(), 1);
    EXPECT_EQ(Tree(), (QStringList{"Comics and Stories", "Comics", "  Grade", "  Shelf", "Stories"}));
    // Dropped on a field, it goes before that field.
    dialog->DropField(Node("Shelf"), Node("Grade"));
    EXPECT_EQ(Tree(), (QStringList{"Comics and Stories", "Comics", "  Shelf", "  Grade", "Stories"}));
    EXPECT_EQ(warnings.size(), 1) << "the list did not change again";
    dialog->btOK->click();
    EXPECT_EQ(questions.size(), 1) << "leaving a list loses data";
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(shared->DataField()->ListTypes(), TListTypeSet{kListTypeMain});
    EXPECT_EQ(comic->getValueAsString(shared->DataField(), false), "B2") << "the comic keeps its value";
}

// Retyping an existing text field to a number warns (the box silences it);
// No puts the old type back.
TEST_F(UserDefinedFieldsWindowTest, ATypeChangeThatLosesDataWarns)
{
    Open();
    warningAnswer = false;
    Node("Grade")->setText(1, "Number");
    QApplication::processEvents();
    EXPECT_EQ(warnings.size(), 1);
    EXPECT_EQ(Node("Grade")->text(1), "Text");
    silence = true;
    warningAnswer = true;
    Node("Grade")->setText(1, "Number");
    QApplication::processEvents();
    EXPECT_EQ(Node("Grade")->text(1), "Number");
    EXPECT_FALSE(Prefs->ShowUDFFieldTypeWarning());
    // Silenced, the next one goes through without a word.
    Node("Shelf")->setText(1, "Date");
    QApplication::processEvents();
    EXPECT_EQ(warnings.size(), 2);
    EXPECT_EQ(Node("Shelf")->text(1), "Date");
    // A date default typed in display form is kept in stored form.
    Node("Shelf")->setText(2, "3/14/2024");
    QApplication::processEvents();
    EXPECT_EQ(dialog->Definitions().Find(shared->RawID())->mDefaultValue, "14-03-2024");
}

// Cancel with changes asks first; without changes it closes at once.
TEST_F(UserDefinedFieldsWindowTest, CancelAsksOnlyWithChanges)
{
    Open();
    dialog->btCancel->click();
    EXPECT_TRUE(questions.isEmpty());
    Open();
    Node("Grade")->setText(0, "Condition");
    QApplication::processEvents();
    answer = 7;
    dialog->btCancel->click();
    EXPECT_EQ(questions.size(), 1);
    answer = mrYes;
    dialog->btCancel->click();
    EXPECT_EQ(Labels(), (QStringList{"Grade", "Shelf"}));
}

} // namespace
} // namespace ik::test
