// Batch check boxes: which editors count as empty, what emptying does, the
// check boxes in place of the labels, the clear set and the "+" buttons.
#include "ui/common/cAppSkins.h"
#include "ui/common/cClickableImage.h"
#include "ui/edit/EditFormFixtures.h"
#include "ui/edit/cBatchEditChecks.h"
#include "ui/edit/frPartialDate.h"
#include "ui/edit/frRating.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTreeWidget>

using namespace ik::test;
using namespace BookFieldID;

namespace {

// Field ids of the test screen's editors without a field of the registry.
enum : int { kCount = 200, kPrice, kFlag, kChoice, kDate, kRating, kSlider, kNotes, kChecks, kGrid, kOutOfRange = 300 };

// A screen with one editor of every kind batch edit knows, each in a form
// row with its label.
class TBatchTestForm : public TfmBookItemBase {
public:
    // The editors are made first, then placed in rows, and FormCreate comes last, when the widgets
    // and the list of rows are complete.
    explicit TBatchTestForm(QWidget* owner) : TfmBookItemBase(owner)
    {
        auto* rows = new QFormLayout(tsMain);
        // Each row is laid out and also remembered with its field id, because InitFieldLabels
        // later goes through that list.
        const auto row = [this, rows](const char* caption, QWidget* editor, int fieldID) {
            auto* label = new QLabel(QString::fromLatin1(caption), tsMain);
            rows->addRow(label, editor);
            mRows.push_back({label, editor, fieldID});
            return label;
        };
        edTitle = new QLineEdit(tsMain);
        cbSeries = new QComboBox(tsMain);
        cbSeries->setEditable(true);
        seCount = new QSpinBox(tsMain);
        // The range starts at -1 so that 0 stays a real value. At the minimum the box shows the
        // blank special text, and -1 is what counts as empty.
        seCount->setRange(-1, 100);
        seCount->setSpecialValueText(QStringLiteral(" "));
        edPrice = new QLineEdit(tsMain);
        // The property makes this line edit an amount field, for which a text such as "0.00"
        // counts as empty.
        edPrice->setProperty(kAmountEditProperty, true);
        ckFlag = new QCheckBox(tsMain);
        // The third state is needed because an unticked box is an answer. Only grayed can stand
        // for no value.
        ckFlag->setTristate(true);
        rgChoice = new QGroupBox(tsMain);
        auto* choices = new QHBoxLayout(rgChoice);
        choices->addWidget(new QRadioButton(QStringLiteral("Yes"), rgChoice));
        choices->addWidget(new QRadioButton(QStringLiteral("No"), rgChoice));
        frDate = new TfrmPartialDate(tsMain);
        frRating = new TfrmRating(tsMain);
        tbSlider = new QSlider(Qt::Horizontal, tsMain);
        tbSlider->setRange(0, 10);
        mmNotes = new QPlainTextEdit(tsMain);
        clChecks = new QListWidget(tsMain);
        clChecks->setProperty(kCheckListProperty, true);
        lvGrid = new QTreeWidget(tsMain);
        edWide = new QLineEdit(tsMain);
        row("Title", edTitle, dfTitle);
        // No caption of its own: the field's label names it.
        laSeries = row("", cbSeries, dfSeries);
        row("Count", seCount, kCount);
        row("Price", edPrice, kPrice);
        row("Flag", ckFlag, kFlag);
        row("Choice", rgChoice, kChoice);
        row("Date", frDate, kDate);
        row("Rating", frRating, kRating);
        row("Slider", tbSlider, kSlider);
        row("Notes", mmNotes, kNotes);
        row("Checks", clChecks, kChecks);
        row("Grid", lvGrid, kGrid);
        row("Wide", edWide, kOutOfRange);
        FormCreate();
    }
    static std::unique_ptr<TfmDataItemBase> CreateInstance(QWidget* owner)
    {
        return std::make_unique<TBatchTestForm>(owner);
    }
    // The title is read after the base call, so whatever that call does to the editors is already
    // in the text written to the item.
    void UpdateItem(TDataItem* item, bool shallow) override
    {
        TfmBookItemBase::UpdateItem(item, shallow);
        if (auto* book = dynamic_cast<TBookItem*>(item))
            book->MainSection()->SetTitle(edTitle->text());
    }
    // A box is found by its object name, such as "emptycheck_200" for kCount. Outside batch edit
    // no such box exists and the result is null.
    QCheckBox* Box(int fieldID) const { return findChild<QCheckBox*>(QStringLiteral("emptycheck_%1").arg(fieldID)); }

    QLineEdit* edTitle;
    QComboBox* cbSeries;
    QSpinBox* seCount;
    QLineEdit* edPrice;
    QCheckBox* ckFlag;
    QGroupBox* rgChoice;
    TfrmPartialDate* frDate;
    TfrmRating* frRating;
    QSlider* tbSlider;
    QPlainTextEdit* mmNotes;
    QListWidget* clChecks;
    QTreeWidget* lvGrid;
    QLineEdit* edWide;
    QLabel* laSeries;

protected:
    void InitFieldLabels() override
    {
        // The label's own text is passed as the caption. For the series it is empty, which lets
        // the field's name take its place.
        for (const TRow& row : mRows)
            InitFieldLabel(row.label, row.editor, row.fieldID, row.label->text(), -1, -1);
    }
    QWidget* DefaultActiveControl() override { return edTitle; }
    void UpdateSectionRow(int) override {}
    void FillSectionNode(QTreeWidgetItem*) override {}

private:
    struct TRow {
        QLabel* label;
        QWidget* editor;
        int fieldID;
    };
    std::vector<TRow> mRows;
};

class BatchEditChecksTest : public EditFormTest {
protected:
    // Opens the test screen for a fresh book in the mode; the steps run on it.
    TIDSet Open(TItemEntryMode mode, std::function<void(TBatchTestForm*)> steps, bool* ok = nullptr)
    {
        // The steps are registered before the screen opens, because OpenForm returns only after it
        // has closed. The cast holds since OpenForm below is told to create a TBatchTestForm.
        WhenModal<TfmDataItemBase>([steps](TfmDataItemBase* form) { steps(static_cast<TBatchTestForm*>(form)); });
        // The title gives the book a value to lose, so a test can tell an overwritten title from
        // an untouched one.
        book = AddBook(QStringLiteral("Kept"));
        TIDSet clearIDs;
        const bool result = TfmDataItemBase::OpenForm(TfmDataItemBase::FormClass<TBatchTestForm>(), nullptr, book,
                                                      mode, nullptr, clearIDs);
        if (ok)
            *ok = result;
        return clearIDs;
    }
    TTestBookItem* book = nullptr;
};

void AddChecks(QListWidget* list, std::initializer_list<Qt::CheckState> states)
{
    // Old rows are removed first, so one list can be filled several times within a test.
    list->clear();
    for (Qt::CheckState state : states) {
        auto* row = new QListWidgetItem(QStringLiteral("row"), list);
        // The rows accept the partly checked state, which stands for "no answer" in these lists.
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsUserTristate);
        row->setCheckState(state);
    }
}

} // namespace

// Each kind of editor is filled, emptied through the screen and asked again. Where a kind has a
// second state that counts as empty, that state is tried too.
TEST_F(BatchEditChecksTest, EmptinessAndEmptyingPerKindOfEditor)
{
    TBatchTestForm form(nullptr);
    struct Case {
        const char* name;
        QWidget* editor;
        std::function<void()> fill;
        std::function<void()> otherEmpty;
    };
    TBatchTestForm& f = form;
    // In a check list a single row that is ticked or unticked makes it filled. It is empty without
    // rows or when all its rows are partly checked.
    const Case cases[] = {
        {"text", f.edTitle, [&] { f.edTitle->setText("x"); }, nullptr},
        {"combo", f.cbSeries, [&] { f.cbSeries->setEditText("Saga"); }, nullptr},
        {"spin", f.seCount, [&] { f.seCount->setValue(0); }, [&] { f.seCount->setValue(-1); }},
        {"amount", f.edPrice, [&] { f.edPrice->setText("1.50"); }, [&] { f.edPrice->setText("0.00"); }},
        // Text that is no amount reads as -1: not empty.
        {"amount text", f.edPrice, [&] { f.edPrice->setText("abc"); }, [&] { f.edPrice->setText("0"); }},
        // Unticked is a value; only grayed is empty.
        {"check box", f.ckFlag, [&] { f.ckFlag->setCheckState(Qt::Unchecked); }, nullptr},
        {"radio group", f.rgChoice, [&] { f.rgChoice->findChildren<QRadioButton*>()[1]->setChecked(true); }, nullptr},
        {"date", f.frDate, [&] { f.frDate->SetFromKVXDate("--2021"); }, nullptr},
        {"rating", f.frRating, [&] { f.frRating->SetRating(3); }, nullptr},
        {"slider", f.tbSlider, [&] { f.tbSlider->setValue(1); }, nullptr},
        {"memo", f.mmNotes, [&] { f.mmNotes->setPlainText("n"); }, nullptr},
        {"check list", f.clChecks, [&] { AddChecks(f.clChecks, {Qt::PartiallyChecked, Qt::Checked}); },
         [&] { AddChecks(f.clChecks, {}); }},
        {"check list unticked", f.clChecks, [&] { AddChecks(f.clChecks, {Qt::Unchecked, Qt::PartiallyChecked}); },
         [&] { AddChecks(f.clChecks, {Qt::PartiallyChecked, Qt::PartiallyChecked}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The check is made by hand for this one editor, so the rules can be tested without
        // opening the screen in batch mode.
        TEditCheck check(c.editor, nullptr, 1, QColor());
        c.fill();
        EXPECT_FALSE(form.IsControlEmpty(&check));
        form.EmptyControl(&check);
        EXPECT_TRUE(form.IsControlEmpty(&check));
        if (c.otherEmpty) {
            // The editor is filled again first. Otherwise it would still be empty from
            // EmptyControl and the second state would prove nothing.
            c.fill();
            c.otherEmpty();
            EXPECT_TRUE(form.IsControlEmpty(&check));
        }
    }
    // A lookup grid is empty without rows; a check without editor never is.
    TEditCheck grid(form.lvGrid, nullptr, kGrid, QColor());
    EXPECT_TRUE(form.IsControlEmpty(&grid));
    // Creating the item with the grid as its parent already adds it as a row, and the grid then
    // owns it.
    new QTreeWidgetItem(form.lvGrid, QStringList{QStringLiteral("Ann")});
    EXPECT_FALSE(form.IsControlEmpty(&grid));
    TEditCheck none(nullptr, nullptr, 1, QColor());
    EXPECT_FALSE(form.IsControlEmpty(&none));
}

TEST_F(BatchEditChecksTest, NothingTickedEmptiesEveryEditorAndClearsNothing)
{
    bool ok = false;
    const TIDSet clearIDs = Open(
        emBatchEdit,
        [](TBatchTestForm* f) {
            // The ids come from different enums, so they are turned into int to fit in one list.
            for (int id : {int(dfTitle), int(dfSeries), int(kCount), int(kDate), int(kRating), int(kChoice)}) {
                QCheckBox* box = f->Box(id);
                ASSERT_NE(box, nullptr) << id;
                EXPECT_FALSE(box->isChecked());
            }
            // Every editor starts disabled; its label gave way to the box.
            EXPECT_FALSE(f->edTitle->isEnabled());
            // Disabling has to reach the controls inside the date and rating frames, so an inner
            // control of each is checked too.
            EXPECT_FALSE(f->frDate->cbYear->isEnabled());
            EXPECT_FALSE(f->frRating->tbRatingStars->isEnabled());
            EXPECT_EQ(f->Box(dfTitle)->text(), "Title");
            // The box takes the label's place in the form row.
            EXPECT_FALSE(f->Box(kDate)->text().isEmpty());
            // Text can be set from code even while the editor is disabled. This copies a screen
            // that shows a value the user never chose to write.
            f->edTitle->setText(QStringLiteral("Shown but not ticked"));
            f->btOkClick();
        },
        &ok);
    EXPECT_TRUE(ok);
    // Emptying an editor and clearing a field are separate: the set lists only fields that were
    // ticked, so it stays empty although the editors were emptied.
    EXPECT_TRUE(clearIDs.IsEmpty());
    // The unticked title was emptied before writing: the item got no title.
    EXPECT_EQ(book->MainSection()->Title(), "");
}

TEST_F(BatchEditChecksTest, TickedEmptyFieldsGoIntoTheClearSetFilledOnesDoNot)
{
    const TIDSet clearIDs = Open(emBatchEdit, [](TBatchTestForm* f) {
        // Each box starts unticked, so one click ticks it. Title and date are then left empty,
        // while the other fields below get a value or an empty state of their own.
        for (int id : {int(dfTitle), int(dfSeries), int(kCount), int(kPrice), int(kDate), int(kFlag),
                       int(kOutOfRange)})
            f->Box(id)->click();
        EXPECT_TRUE(f->edTitle->isEnabled());
        f->cbSeries->setEditText(QStringLiteral("Saga"));
        // This -1 and the "0.00" below are not blank texts, yet both count as empty, so their
        // fields must end up in the clear set.
        f->seCount->setValue(-1);
        f->edPrice->setText(QStringLiteral("0.00"));
        // A ticked flag is a value to write, so its field must stay out of the clear set.
        f->ckFlag->setCheckState(Qt::Checked);
        f->btOkClick();
    });
    EXPECT_TRUE(clearIDs.Contains(dfTitle));
    EXPECT_FALSE(clearIDs.Contains(dfSeries));
    EXPECT_TRUE(clearIDs.Contains(kCount));
    EXPECT_TRUE(clearIDs.Contains(kPrice));
    EXPECT_TRUE(clearIDs.Contains(kDate));
    EXPECT_FALSE(clearIDs.Contains(kFlag));
    // Not ticked: not cleared.
    EXPECT_FALSE(clearIDs.Contains(kSlider));
}

TEST_F(BatchEditChecksTest, AFieldTickedEmptiedAndFilledAgainIsNotCleared)
{
    const TIDSet clearIDs = Open(emBatchEdit, [](TBatchTestForm* f) {
        f->Box(dfTitle)->click();
        // A write while the title is empty (as Next or a comparison does).
        f->UpdateItem(f->Item(), true);
        EXPECT_TRUE(f->ClearIDs().Contains(dfTitle));
        f->edTitle->setText(QStringLiteral("Filled again"));
        f->btOkClick();
    });
    // The last write must take the id out again. If the set only grew, the field would be listed
    // for clearing although a new title was entered.
    EXPECT_FALSE(clearIDs.Contains(dfTitle));
    EXPECT_EQ(book->MainSection()->Title(), "Filled again");
}

TEST_F(BatchEditChecksTest, TheBoxDrivesItsEditorTheAddButtonAndTheColours)
{
    Open(emBatchEdit, [](TBatchTestForm* f) {
        // The "+" button belongs to the combo and follows the same box, so it starts disabled
        // along with it.
        QWidget* add = ComboAddButton(f->cbSeries);
        ASSERT_NE(add, nullptr);
        EXPECT_FALSE(add->isEnabled());
        // The fill colour has three stages: disabled while unticked, empty once ticked, and
        // enabled as soon as there is text.
        EXPECT_EQ(f->cbSeries->property(kBatchFillProperty).value<QColor>(), TAppSkins::GetBatchEditDisabledColor());
        f->Box(dfSeries)->click();
        EXPECT_TRUE(f->cbSeries->isEnabled());
        EXPECT_TRUE(add->isEnabled());
        EXPECT_EQ(f->cbSeries->property(kBatchFillProperty).value<QColor>(), TAppSkins::GetBatchEditEmptyColor());
        f->cbSeries->setEditText(QStringLiteral("Saga"));
        // The colour changes with the text itself, without the combo having to lose the focus
        // first.
        EXPECT_EQ(f->cbSeries->property(kBatchFillProperty).value<QColor>(), TAppSkins::GetBatchEditEnabledColor());
        EXPECT_EQ(f->cbSeries->property(kBatchBorderProperty).value<QColor>(),
                  TAppSkins::GetBatchEditEnabledBorderColor());

        // Unticking the rating resets it to its minimum.
        f->Box(kRating)->click();
        f->frRating->SetRating(7);
        // The second click unticks the box, which must drop the 7 set above and not merely disable
        // the rating.
        f->Box(kRating)->click();
        EXPECT_TRUE(f->frRating->IsMin());
        EXPECT_FALSE(f->frRating->tbRatingSlider->isEnabled());

        // The screen can withdraw a check: hidden, unticked, editor off.
        f->Box(dfTitle)->click();
        // The title is ticked just before, so the checks below show that withdrawing the box also
        // takes back the tick.
        f->DisableEditCheck(dfTitle);
        // isVisibleTo asks whether the box would show if the form did, so the answer does not
        // depend on the window being on the screen.
        EXPECT_FALSE(f->Box(dfTitle)->isVisibleTo(f));
        EXPECT_FALSE(f->Box(dfTitle)->isChecked());
        EXPECT_FALSE(f->edTitle->isEnabled());
        f->EnableEditCheck(dfTitle);
        // Enabling brings the hidden box back, so a withdrawn check can be offered again on the
        // same screen.
        EXPECT_TRUE(f->Box(dfTitle)->isVisibleTo(f));

        // The month combo is only a part of the date editor, yet it must lead to the check of the
        // whole date.
        EXPECT_EQ(f->FindEditCheckByControl(f->frDate->cbMonth), f->FindEditCheckByFieldID(kDate));
        // An id without a check gives null, so callers have to test the result before using it.
        EXPECT_EQ(f->FindEditCheckByFieldID(12345), nullptr);
        f->btCancelClick();
    });
}

TEST_F(BatchEditChecksTest, OutsideBatchEditLabelsGetCaptionsAndAddButtonsAreOn)
{
    // Adding and editing both work without boxes, so the same checks run for each mode on a newly
    // opened screen.
    for (TItemEntryMode mode : {emAdd, emEdit}) {
        SCOPED_TRACE(mode);
        Open(mode, [](TBatchTestForm* f) {
            EXPECT_TRUE(f->EditChecks().empty());
            // Besides the empty list of checks, no box may be left among the widgets, whatever its
            // field id.
            EXPECT_EQ(f->findChildren<QCheckBox*>(QRegularExpression(QStringLiteral("^emptycheck_"))).size(), 0);
            EXPECT_TRUE(f->edTitle->isEnabled());
            QWidget* add = ComboAddButton(f->cbSeries);
            ASSERT_NE(add, nullptr);
            EXPECT_TRUE(add->isEnabled());
            // One button per field, also when the labels are set up again.
            EXPECT_EQ(f->findChildren<TClickableImage*>(QStringLiteral("addbutton_%1").arg(dfSeries)).size(), 1);
            // The row was made with an empty caption, so this text can only come from the field
            // itself.
            EXPECT_EQ(f->laSeries->text(), "Series");
            // Nothing to clear outside batch edit.
            f->edTitle->clear();
            f->btOkClick();
        });
    }
}

TEST_F(BatchEditChecksTest, TheAddButtonOpensTheNewValuesDialogOfItsField)
{
    QString opened;
    Open(emEdit, [&opened](TBatchTestForm* f) {
        // The new value's dialog is modal: read it and cancel it.
        QTimer::singleShot(0, [&opened] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                // The class name is stored only as proof that a dialog came up, so the test does
                // not depend on which dialog serves the field.
                opened = QString::fromLatin1(dialog->metaObject()->className());
                dialog->reject();
            }
        });
        // The signal is sent directly instead of a mouse press, so the button's position and
        // visibility play no part.
        emit static_cast<TClickableImage*>(ComboAddButton(f->cbSeries))->clicked();
        f->btCancelClick();
    });
    // An empty name means that no modal dialog was open when the timer fired.
    EXPECT_FALSE(opened.isEmpty());
}
