/*
 * Exercises the window that picks the fields of one preset, where ticks in the field tree and
 * cards in the selected list must stay in step. Tests call Prepare with an existing preset, or
 * null for a new one, before showing the window, then tick rows or press card buttons and finish
 * with Save or Cancel. The preset in the manager is compared afterwards: it takes the new fields
 * and name on an accepted Save and keeps its old ones otherwise. Messages and questions are
 * answered by handlers, so no dialog waits for a user.
 */
#include "ui/filters/fSelectKVXFields.h"

#include "filters/PresetFixtures.h"
#include "model/cUserDefined.h"
#include "platform/registry/Registry.h"
#include "services/MessageDialogs.h"
#include "services/cComicPrefs.h"
#include "support/GlobalPrefsScope.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

using namespace ik::test;

namespace {

class SelectFieldsWindowTest : public PresetTest {
protected:
    void SetUp() override
    {
        PresetTest::SetUp();
        // The message text is kept in a list, so a test can count the refusals the window
        // reported.
        SetInfoMessageHandler([this](const QString& text) { mMessages << text; });
    }
    void TearDown() override
    {
        // The message handler captures this fixture, so it must be gone before the fixture is
        // destroyed. Clearing the question handler keeps one test's answer from reaching the next.
        SetInfoMessageHandler(nullptr);
        SetYesNoHandler(nullptr);
    }
    // Changes the check box as a user would and runs the events, so the cards are up to date on
    // return. A missing row fails the test but only leaves this helper; the caller's next lines
    // still run.
    static void Tick(TfmSelectKVXFields& form, int fieldID, bool on = true)
    {
        QTreeWidgetItem* row = form.RowOf(fieldID);
        ASSERT_NE(row, nullptr) << fieldID;
        row->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
        QApplication::processEvents();
    }
    // Sends press and release straight to the widget, so it needs no keyboard focus. sendEvent
    // delivers at once, and the effect can be checked right after the call.
    static void Type(QWidget* target, Qt::Key key, const QString& text)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &release);
    }
    // Counts only the children of the top-level rows, so group headings do not add to the total:
    // two groups with 3 and 4 fields give 7.
    static int FieldRows(const QTreeWidget* tree)
    {
        int rows = 0;
        for (int g = 0; g < tree->topLevelItemCount(); ++g)
            rows += tree->topLevelItem(g)->childCount();
        return rows;
    }
    QStringList mMessages;
};

TEST_F(SelectFieldsWindowTest, NewColumnPresetIsSavedUnderTheTypedName)
{
    TfmSelectKVXFields form(mManager, kListTypeMain, ftColumns);
    form.Prepare(nullptr, QStringLiteral("(extra)"), true, QString());
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Select Column Fields (extra)"));
    EXPECT_EQ(form.PresetName()->text(), QStringLiteral("Preset 1"));
    EXPECT_TRUE(form.PresetName()->isEnabled());
    // A new preset may open with columns already chosen, so the test compares with this count
    // instead of a fixed number.
    const int cards = form.Cards()->count();
    Tick(form, fGrade);
    EXPECT_EQ(form.Cards()->count(), cards + 1);
    EXPECT_EQ(form.RowOf(fGrade)->checkState(0), Qt::Checked);
    form.PresetName()->setText(QStringLiteral("Grading"));
    form.SaveButton()->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    TDataFieldRefList* saved = mManager.GetActiveColumnFields(kListTypeMain);
    EXPECT_EQ(saved->name(), QStringLiteral("Grading"));
    // A newly ticked field goes to the end of the selection, so it is the last one saved.
    EXPECT_EQ(FieldIDs(saved).back(), fGrade);
}

// In the dark look the cards' texts stay dark on their light cards, and a
// column ticked in the tree lands in view, focused.
TEST_F(SelectFieldsWindowTest, ANewColumnLandsInViewAndTheCardsReadInTheDarkLook)
{
    GlobalPrefsScope prefs;
    ASSERT_NE(Prefs, nullptr);
    Prefs->SetSkinType(0);
    {
        TfmSelectKVXFields form(mManager, kListTypeMain, ftColumns);
        form.Prepare(nullptr, QString(), true, QString());
        form.show();
        // The low height leaves room for few cards, so later columns are only in view if the list
        // scrolls to them.
        form.resize(form.width(), 260);
        QApplication::processEvents();
        QListWidget* cards = form.Cards();
        for (int field : {fGrade, fPublisher, fSeries, fTitle, fPages, fISBN, fQuantity, fFullTitle}) {
            // A row that is absent or already ticked adds no card, and the current card would then
            // belong to another field.
            if (!form.RowOf(field) || form.RowOf(field)->checkState(0) == Qt::Checked)
                continue;
            Tick(form, field);
            ASSERT_GT(cards->count(), 0);
            QWidget* card = cards->itemWidget(cards->currentItem());
            ASSERT_NE(card, nullptr);
            auto* caption = card->findChild<QLabel*>(QStringLiteral("cxSelectedFieldsViewCaption"));
            ASSERT_NE(caption, nullptr);
            EXPECT_EQ(caption->text(), form.RowOf(field)->text(0)) << "the new column is the focused card";
            EXPECT_TRUE(cards->viewport()->rect().intersects(cards->visualItemRect(cards->currentItem())))
                << "the new column is in view";
            // The style's colours may not be in the palette until the label is polished, so this
            // comes before reading them.
            caption->ensurePolished();
            const int text = caption->palette().color(caption->foregroundRole()).lightness();
            // The grey has lightness 234, so the text passes only below 134: 133 differs by 101
            // and passes, 134 differs by exactly 100 and fails.
            EXPECT_GT(std::abs(text - QColor(0xEA, 0xEA, 0xEA).lightness()), 100) << "not grey on grey";
        }
    }
}

TEST_F(SelectFieldsWindowTest, SortCardsNameThePresetAndTurnTheirDirection)
{
    TDataFieldRefList* preset = AddPreset(kListTypeMain, ftSort, QStringLiteral("S"), {});
    TfmSelectKVXFields form(mManager, kListTypeMain, ftSort);
    form.Prepare(preset, QString(), true, QString());
    form.show();
    // A sort preset takes its name from its fields, so the box cannot be edited, and with no field
    // chosen there is nothing to save.
    EXPECT_FALSE(form.PresetName()->isEnabled());
    EXPECT_FALSE(form.SaveButton()->isEnabled());
    Tick(form, fSeries);
    Tick(form, fIssue);
    EXPECT_EQ(form.PresetName()->text(), QStringLiteral("Series / Issue"));
    // Card 1 is Issue, the second field ticked. One click turns it to descending, and ticking
    // Publisher afterwards must not reset that.
    QPushButton* direction = form.CardButton(1, QStringLiteral("cxSelectedFieldsViewItemDirection"));
    ASSERT_NE(direction, nullptr);
    direction->click();
    QApplication::processEvents();
    Tick(form, fPublisher);
    form.SaveButton()->click();
    ASSERT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(preset->name(), QStringLiteral("Series / Issue / Publisher"));
    EXPECT_EQ(static_cast<TSortFieldRefList*>(preset)->getItem(1)->SortOrder(), -1);
}

TEST_F(SelectFieldsWindowTest, ATakenNameIsRefusedWithAMessage)
{
    AddPreset(kListTypeMain, ftColumns, QStringLiteral("Wide"), {fSeries});
    TDataFieldRefList* narrow = AddPreset(kListTypeMain, ftColumns, QStringLiteral("Narrow"), {fIssue});
    TfmSelectKVXFields form(mManager, kListTypeMain, ftColumns);
    form.Prepare(narrow, QString(), true, QString());
    form.show();
    // Differs from the existing Wide only in case, which is enough to count as taken. The window
    // stays open and the preset keeps its old name.
    form.PresetName()->setText(QStringLiteral("wide"));
    form.SaveButton()->click();
    EXPECT_EQ(mMessages.size(), 1);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(narrow->name(), QStringLiteral("Narrow"));
}

TEST_F(SelectFieldsWindowTest, AnsweringNoToTheExitQuestionLeavesThePresetAlone)
{
    TDataFieldRefList* preset = AddPreset(kListTypeMain, ftGroup, QStringLiteral("Store"), {fStore});
    // Save puts the question given to Prepare first; a No ends the window as rejected and the
    // ticked genre never reaches the preset.
    SetYesNoHandler([](const QString&) { return mrNo; });
    TfmSelectKVXFields form(mManager, kListTypeMain, ftGroup);
    form.Prepare(preset, QString(), true, QStringLiteral("Save the folder preset?"));
    form.show();
    Tick(form, fGenre);
    form.SaveButton()->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(FieldIDs(preset), std::vector<int>{fStore});
}

TEST_F(SelectFieldsWindowTest, QuickSearchAndRemovingTheLastCard)
{
    TDataFieldRefList* preset = AddPreset(kListTypeMain, ftColumns, QStringLiteral("One"), {fSeries});
    TfmSelectKVXFields form(mManager, kListTypeMain, ftColumns);
    form.Prepare(preset, QString(), true, QString());
    form.show();
    const int all = FieldRows(form.AvailableFields());
    // Each key narrows the tree further, from all fields to "p" to "pu", and Backspace must bring
    // back exactly the rows of "p".
    Type(form.QuickSearchBox(), Qt::Key_P, QStringLiteral("p"));
    const int withP = FieldRows(form.AvailableFields());
    EXPECT_LT(withP, all);
    Type(form.QuickSearchBox(), Qt::Key_U, QStringLiteral("u"));
    EXPECT_LT(FieldRows(form.AvailableFields()), withP);
    Type(form.QuickSearchBox(), Qt::Key_Backspace, QString());
    EXPECT_EQ(FieldRows(form.AvailableFields()), withP);

    ASSERT_EQ(form.Cards()->count(), 1);
    form.CardButton(0, QStringLiteral("cxSelectedFieldsViewItemRemove"))->click();
    QApplication::processEvents();
    EXPECT_EQ(form.Cards()->count(), 0);
    EXPECT_FALSE(form.SaveButton()->isEnabled());
    form.CancelButton()->click();
    // The card was removed only in the window, so after Cancel the preset still holds its single
    // field.
    EXPECT_EQ(FieldIDs(preset), std::vector<int>{fSeries});
}

TEST_F(SelectFieldsWindowTest, UserFieldsShowUnderTheTitleTheUserGaveThemAndThePanelWidthIsKept)
{
    QTemporaryDir dir;
    TRegistryHive hive(dir.filePath(QStringLiteral("registry.ini")));
    TComicPrefs prefs(hive);
    prefs.SetUserDefinedTitle(QStringLiteral("My Fields"));
    // The global now points at a local object. Both windows sit in inner blocks so that they are
    // destroyed before it is set back to null at the end.
    Prefs = &prefs;
    TDataField* shelf = mRoot.MetaInfo()
                            ->AddUserField(QStringLiteral("Shelf"), QStringLiteral("string"), -1, -1, {kListTypeMain})
                            ->DataField();
    {
        TfmSelectKVXFields form(mManager, kListTypeMain, ftColumns);
        form.Prepare(nullptr, QString(), true, QString());
        form.resize(700, 400);
        form.show();
        // The field was added at run time, so its row is found by the ID it was given then.
        QTreeWidgetItem* row = form.RowOf(shelf->RawID());
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->parent()->text(0), QStringLiteral("My Fields"));
        EXPECT_GE(form.AvailableFieldsWidth(), 100);
        form.CancelButton()->click();
    }
    // Written once the first window is gone, so nothing that window stores can replace 321 before
    // the second one reads it.
    prefs.Ini().WriteInteger(QStringLiteral("fmSelectKVXFields\\pnAvailableFields"), QStringLiteral("Width"), 321);
    {
        TfmSelectKVXFields form(mManager, kListTypeMain, ftColumns);
        form.Prepare(nullptr, QString(), true, QString());
        form.resize(700, 400);
        form.show();
        EXPECT_EQ(form.AvailableFieldsWidth(), 321);
        form.CancelButton()->click();
    }
    // The fallback is 0, so a lost entry fails here as surely as a changed width.
    EXPECT_EQ(prefs.Ini().ReadInteger(QStringLiteral("fmSelectKVXFields\\pnAvailableFields"), QStringLiteral("Width"), 0),
              321);
    Prefs = nullptr;
}

} // namespace
