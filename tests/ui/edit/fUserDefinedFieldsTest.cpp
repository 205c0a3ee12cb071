// The editors of the "User Defined" page: made from the collection's user
// fields, filled from an item, written back, laid out, and marked to clear
// in batch edit.
#include "model/cCheckField.h"
#include "model/cLookupItems.h"
#include "model/cLookupLists.h"
#include "model/cLookupRefLists.h"
#include "model/cMetaInfo.h"
#include "model/cUserDefined.h"
#include "ui/edit/EditFormFixtures.h"
#include "ui/edit/cBatchEditChecks.h"
#include "ui/edit/fUserDefinedFields.h"
#include "ui/edit/frPartialDate.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>

using namespace ik::test;

namespace {

// A screen with no user-defined editors of its own.
class TPlainForm : public TfmBookItemBase {
public:
    // Line edit first, then FormCreate: DefaultActiveControl hands out edTitle, and the pointer
    // has no initialiser, so it must be set before the base code can ask for it.
    explicit TPlainForm(QWidget* owner) : TfmBookItemBase(owner)
    {
        edTitle = new QLineEdit(tsMain);
        FormCreate();
    }
    static std::unique_ptr<TfmDataItemBase> CreateInstance(QWidget* owner)
    {
        return std::make_unique<TPlainForm>(owner);
    }
    // Editors are found by object name, "control_" plus the field ID, so ID 100003 means
    // "control_100003". The result is null when no such widget exists or when it is of another
    // class, so a lookup also checks which kind of editor the field got.
    template <typename Widget>
    Widget* Editor(int fieldID) const
    {
        return findChild<Widget*>(QStringLiteral("control_%1").arg(fieldID));
    }
    QLineEdit* edTitle;

protected:
    QWidget* DefaultActiveControl() override { return edTitle; }
    // These tests look at no section rows, so both overrides do nothing.
    void UpdateSectionRow(int) override {}
    void FillSectionNode(QTreeWidgetItem*) override {}
};

// The fields must be added to the root's meta info before a form opens, because the form makes its
// editors from them. A test then adds values, opens the form through Open, and checks the item
// after the form has closed.
class UserDefinedFieldsTest : public EditFormTest {
protected:
    // Adds a user field to the main list and returns its raw ID. That number ties everything
    // together: it names the widgets and finds both the definition and an item's value.
    int Field(const char* label, const char* type)
    {
        return root.MetaInfo()
            ->AddUserField(QString::fromLatin1(label), QString::fromLatin1(type), -1, -1, {kListTypeMain})
            ->DataField()
            ->RawID();
    }
    // Null means the item holds no value for the field, which is how the tests see that an empty
    // editor wrote nothing.
    TUserDefinedValue* Value(TDataItem* item, int fieldID) { return item->FindUserValueByID(fieldID); }
    // Builds a value from the field's definition and passes its ownership to the item. It does not
    // look for a value the item already has, so use it only for a field that is still without one.
    void Set(TDataItem* item, int fieldID, const TUserValueData& data)
    {
        auto* definition = root.MetaInfo()->GetUserFieldByID(fieldID);
        auto value = std::make_unique<TUserDefinedValue>(&item->UserValues(), &item->UserValues(), definition);
        value->SetValue(data);
        item->UserValues().AddOwned(std::move(value));
    }
    // Opens the form modally and returns whether it was accepted. The steps run while OpenForm is
    // still waiting, so they have to end with btOkClick or btCancelClick, or the call does not
    // come back.
    bool Open(TDataItem* item, TItemEntryMode mode, std::function<void(TPlainForm*)> steps,
              TDataCheckFieldList* checks = nullptr, TIDSet* clear = nullptr)
    {
        // Registered before OpenForm, which blocks until the form closes. The cast holds because
        // the form class passed below is TPlainForm.
        WhenModal<TfmDataItemBase>([steps](TfmDataItemBase* form) { steps(static_cast<TPlainForm*>(form)); });
        // OpenForm needs a set to write to even when the test does not ask for one, so a local set
        // takes the IDs and is copied out on request.
        TIDSet clearIDs;
        const bool ok = TfmDataItemBase::OpenForm(TfmDataItemBase::FormClass<TPlainForm>(), nullptr, item, mode,
                                                  checks, clearIDs);
        if (clear)
            *clear = clearIDs;
        return ok;
    }
};

} // namespace

TEST_F(UserDefinedFieldsTest, WithoutUserFieldsThePageIsHidden)
{
    TTestBookItem* book = AddBook(QStringLiteral("a"));
    Open(book, emEdit, [](TPlainForm* f) {
        EXPECT_TRUE(f->UserDefinedControls().empty());
        // The page itself is still there and has an index; only its tab is hidden.
        EXPECT_FALSE(f->pcMain->isTabVisible(f->pcMain->indexOf(f->tsUserDefined)));
        f->btCancelClick();
    });
}

TEST_F(UserDefinedFieldsTest, ThreeFieldsInTwoColumnsTheThirdBelowTheLowerOfTheFirstRow)
{
    const int shelf = Field("Shelf", "string");
    const int copies = Field("Copies", "integer");
    const int signedBy = Field("Signed", "bool");
    TTestBookItem* book = AddBook(QStringLiteral("a"));
    Open(book, emEdit, [=](TPlainForm* f) {
        ASSERT_EQ(f->UserDefinedControls().size(), 3u);
        EXPECT_TRUE(f->pcMain->isTabVisible(f->pcMain->indexOf(f->tsUserDefined)));
        // Each lookup names the widget class expected for the type: a line edit for a string, a
        // spin box for an integer, a group box for a yes/no field.
        QWidget* first = f->Editor<QLineEdit>(shelf);
        QWidget* second = f->Editor<QSpinBox>(copies);
        QWidget* third = f->Editor<QGroupBox>(signedBy);
        ASSERT_TRUE(first && second && third);
        // Both columns keep a margin of 3 pixels, and the second starts at half the panel's width.
        // On a panel 400 wide the editors of the first row stand at x = 3 and x = 203.
        const int half = f->pnUserDefined->width() / 2;
        EXPECT_EQ(first->x(), 3);
        EXPECT_EQ(second->x(), 3 + half);
        EXPECT_EQ(third->x(), 3);
        // The two editors of a row may differ in height, so the next row starts 10 pixels below
        // the lower bottom edge. With bottoms at 45 and 48 the third editor has y = 58.
        const int firstRowBottom =
            std::max(first->y() + first->height(), second->y() + second->height());
        EXPECT_EQ(third->y(), firstRowBottom + 10);
        // Labels above their editors; a yes/no field has none but its group's caption.
        auto* label = f->findChild<QLabel*>(QStringLiteral("label_%1").arg(shelf));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), "Shelf");
        EXPECT_LT(label->y(), first->y());
        EXPECT_EQ(f->findChild<QLabel*>(QStringLiteral("label_%1").arg(signedBy)), nullptr);
        EXPECT_EQ(static_cast<QGroupBox*>(third)->title(), "Signed");
        EXPECT_EQ(f->FindUserDefinedControl(copies)->mControl, second);
        // An ID without an editor gives null, so callers have to test the result.
        EXPECT_EQ(f->FindUserDefinedControl(4711), nullptr);
        f->btCancelClick();
    });
}

TEST_F(UserDefinedFieldsTest, ValuesShowAndWriteBackAndEmptyEditorsWriteNothing)
{
    const int shelf = Field("Shelf", "string");
    const int copies = Field("Copies", "integer");
    const int signedBy = Field("Signed", "bool");
    const int bought = Field("Bought", "date");
    const int price = Field("Paid", "float");
    TTestBookItem* book = AddBook(QStringLiteral("a"));
    Set(book, shelf, QStringLiteral("Top"));
    // The stored value is a variant, and the cast picks its 32-bit integer alternative explicitly.
    Set(book, copies, std::int32_t(5));
    // Amounts count in ten-thousandths, so -10000 is the amount -1, which the editor has to show
    // as blank.
    Set(book, price, TMoney(-10000));
    EXPECT_TRUE(Open(book, emEdit, [=](TPlainForm* f) {
        EXPECT_EQ(f->Editor<QLineEdit>(shelf)->text(), "Top");
        EXPECT_EQ(f->Editor<QSpinBox>(copies)->value(), 5);
        // No value: no choice; an amount of -1 stands for none.
        for (QRadioButton* button : f->Editor<QGroupBox>(signedBy)->findChildren<QRadioButton*>())
            EXPECT_FALSE(button->isChecked());
        EXPECT_EQ(f->Editor<QLineEdit>(price)->text(), "");
        EXPECT_TRUE(f->Editor<TfrmPartialDate>(bought)->IsEmpty());
        // The user blanks the count and gives only a year.
        f->Editor<QSpinBox>(copies)->setValue(f->Editor<QSpinBox>(copies)->minimum());
        // Day and month are left out: the two dashes with nothing before them keep their places.
        f->Editor<TfrmPartialDate>(bought)->SetFromKVXDate(QStringLiteral("--2021"));
        // The decimal comma is accepted: "2,5" is stored as 2.5 and shown as "2.50" when the form
        // is opened again.
        f->Editor<QLineEdit>(price)->setText(QStringLiteral("2,5"));
        f->btOkClick();
    }));
    EXPECT_EQ(Value(book, shelf)->getStoredText(), "Top");
    // The item had a 5 here before, so null shows that blanking an editor removes the old value
    // and does not just skip the write.
    EXPECT_EQ(Value(book, copies), nullptr);
    EXPECT_EQ(Value(book, signedBy), nullptr);
    ASSERT_NE(Value(book, bought), nullptr);
    // The stored text fills the missing parts with zeros, unlike the "--2021" the frame itself
    // works with.
    EXPECT_EQ(Value(book, bought)->getStoredText(), "00-00-2021");
    EXPECT_EQ(Value(book, price)->FloatValue(), 2.5);

    // Read back: "No" is a choice of its own.
    Set(book, signedBy, false);
    Open(book, emEdit, [=](TPlainForm* f) {
        // The buttons come in the order they were made: index 0 is "Yes" and index 1 is "No". The
        // stored false therefore ticks the second one.
        const QList<QRadioButton*> buttons = f->Editor<QGroupBox>(signedBy)->findChildren<QRadioButton*>();
        EXPECT_FALSE(buttons[0]->isChecked());
        EXPECT_TRUE(buttons[1]->isChecked());
        EXPECT_EQ(f->Editor<TfrmPartialDate>(bought)->GetKVXDate(), "--2021");
        EXPECT_EQ(f->Editor<QLineEdit>(price)->text(), "2.50");
        // Ticking "Yes" has to replace the stored false, which the last check reads back as true.
        buttons[0]->setChecked(true);
        f->btOkClick();
    });
    EXPECT_EQ(std::get<bool>(Value(book, signedBy)->Value()), true);
}

TEST_F(UserDefinedFieldsTest, PersonFieldsTakeTheirPickListsValues)
{
    const int artist = Field("Artist", "lookup");
    const int owners = Field("Owners", "multilookup");
    TTestBookItem* book = AddBook(QStringLiteral("a"));
    // Each lookup field has its own pick list, reached by the field's ID.
    TLookupListInfo* info = root.MetaInfo()->LookupListInfoList().getListInfoFromFieldID(owners);
    ASSERT_NE(info, nullptr);
    // Asking for a name that is not in the list adds it, which is why the list below has three
    // rows.
    TLookupItem* ann = info->List()->GetLookupItemByName(QStringLiteral("Ann"));
    info->List()->GetLookupItemByName(QStringLiteral("Bob"));
    TLookupItem* cid = info->List()->GetLookupItemByName(QStringLiteral("Cid"));
    // The chosen persons live in the value's reference list, not in the TUserValueInList, which
    // stays empty here. Setting that again after Add keeps Cid, as his ticked row shows below.
    Set(book, owners, TUserValueInList{});
    Value(book, owners)->getMultiValueAsRefList().Add(cid);
    Value(book, owners)->SetValue(TUserValueInList{});
    Open(book, emEdit, [=](TPlainForm* f) {
        auto* list = f->Editor<QListWidget>(owners);
        // The editor lists the whole pick list and not only the persons chosen for this book.
        ASSERT_EQ(list->count(), 3);
        // The ticked persons lead.
        EXPECT_EQ(list->item(0)->text(), "Cid");
        EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
        EXPECT_NE(f->findChild<QWidget*>(QStringLiteral("listmanager_%1").arg(owners)), nullptr);
        // Ann is searched by her text because ticked persons are moved to the front, so her row
        // number depends on who is ticked.
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text() == "Ann")
                list->item(i)->setCheckState(Qt::Checked);
        // "Dee" was not put in any pick list beforehand. On OK the typed name has to become a
        // lookup item that the value refers to.
        f->Editor<QComboBox>(artist)->setEditText(QStringLiteral("Dee"));
        f->btOkClick();
    });
    TDataRefList& persons = Value(book, owners)->getMultiValueAsRefList();
    ASSERT_EQ(persons.Count(), 2);
    // Sorted on sort name.
    EXPECT_EQ(persons.getItem(0), ann);
    EXPECT_EQ(persons.getItem(1), cid);
    auto* dee = dynamic_cast<TLookupItem*>(Value(book, artist)->LookupValue());
    ASSERT_NE(dee, nullptr);
    EXPECT_EQ(dee->DisplayName(), "Dee");
}

// In batch edit an empty editor is ambiguous: it may mean "leave alone" or "clear". The box beside
// or inside each editor settles that, and the person list reports its ticks through the check
// field list instead.
TEST_F(UserDefinedFieldsTest, BatchEditMarksTickedEmptyFieldsAndGoesThroughTheCheckFieldList)
{
    const int shelf = Field("Shelf", "string");
    const int signedBy = Field("Signed", "bool");
    const int bought = Field("Bought", "date");
    const int owners = Field("Owners", "multilookup");
    TLookupListInfo* info = root.MetaInfo()->LookupListInfoList().getListInfoFromFieldID(owners);
    ASSERT_NE(info, nullptr);
    TLookupItem* ann = info->List()->GetLookupItemByName(QStringLiteral("Ann"));
    info->List()->GetLookupItemByName(QStringLiteral("Bob"));
    TTestBookItem* representative = AddBook(QStringLiteral("template"));
    // Filled by the form on OK, so it has to outlive the Open call below.
    TDataCheckFieldList checks(nullptr, nullptr);
    TIDSet clearIDs;
    EXPECT_TRUE(Open(
        representative, emBatchEdit,
        [=](TPlainForm* f) {
            // Partially checked is the neutral state: the person is left as he is on each edited
            // item.
            auto* list = f->Editor<QListWidget>(owners);
            for (int i = 0; i < list->count(); ++i)
                EXPECT_EQ(list->item(i)->checkState(), Qt::PartiallyChecked);
            // The date frame holds its box; the yes/no group has its box beside it.
            QCheckBox* dateBox = f->findChild<QCheckBox*>(QStringLiteral("emptycheck_%1").arg(bought));
            ASSERT_NE(dateBox, nullptr);
            // The box sits inside the frame, and Qt disables the children of a disabled widget.
            // The frame's combos are therefore greyed one by one, which the check of cbYear sees,
            // so that the box can still be clicked.
            EXPECT_EQ(dateBox->parentWidget(), f->Editor<TfrmPartialDate>(bought));
            QCheckBox* signedBox = f->findChild<QCheckBox*>(QStringLiteral("emptycheck_%1").arg(signedBy));
            ASSERT_NE(signedBox, nullptr);
            // The whole group box is disabled until its box is ticked, so the box must have
            // another parent or it could not be clicked either.
            EXPECT_EQ(signedBox->parentWidget(), f->pnUserDefined);
            EXPECT_FALSE(f->Editor<QGroupBox>(signedBy)->isEnabled());
            EXPECT_FALSE(f->Editor<TfrmPartialDate>(bought)->cbYear->isEnabled());
            // Ticked and left empty: cleared on every item.
            dateBox->click();
            signedBox->click();
            EXPECT_TRUE(f->Editor<QGroupBox>(signedBy)->isEnabled());
            // The person list: one ticked, the rest left alone.
            f->findChild<QCheckBox*>(QStringLiteral("emptycheck_%1").arg(owners))->click();
            // Only Ann changes from partially checked to checked. Bob keeps the neutral state,
            // which the count of one below relies on.
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->text() == "Ann")
                    list->item(i)->setCheckState(Qt::Checked);
            f->btOkClick();
        },
        &checks, &clearIDs));
    // The wish to clear is carried by the representative's values, not by this set of IDs.
    EXPECT_TRUE(clearIDs.IsEmpty());
    ASSERT_NE(Value(representative, bought), nullptr);
    // Outside batch edit an empty editor leaves no value behind. Here an empty one is kept,
    // because it has to carry the Clear mark.
    EXPECT_TRUE(Value(representative, bought)->Clear());
    ASSERT_NE(Value(representative, signedBy), nullptr);
    EXPECT_TRUE(Value(representative, signedBy)->Clear());
    // Not ticked: no value, nothing to clear.
    EXPECT_EQ(Value(representative, shelf), nullptr);
    TCheckField* field = checks.CheckFieldByID(owners);
    ASSERT_NE(field, nullptr);
    // Bob was left partially checked and so has no entry; only persons with a definite state are
    // passed on.
    ASSERT_EQ(field->DataCheckList().Count(), 1);
    EXPECT_EQ(field->DataCheckList().getItem(0)->DataItem(), ann);
    EXPECT_EQ(field->DataCheckList().getItem(0)->CheckState(), cbChecked);
}

TEST_F(UserDefinedFieldsTest, FieldIdsComeFromControlNames)
{
    struct Case {
        const char* name;
        int id;
    };
    // An ID needs the exact prefix "control_" and a number after it. Another prefix, a missing or
    // non-numeric rest and an empty name all give -1.
    for (const Case& c : {Case{"control_100003", 100003}, Case{"label_100003", -1}, Case{"control_x", -1},
                          Case{"control_", -1}, Case{"", -1}})
        EXPECT_EQ(TfmDataItemBase::FieldIDFromControlName(QString::fromLatin1(c.name)), c.id) << c.name;
}

TEST_F(UserDefinedFieldsTest, TheWheelScrollsThePageOnlyInsideItAndNotFromAList)
{
    // Twelve text fields and the list make the page taller than the window of 300 pixels; without
    // that there would be nothing to scroll.
    for (int i = 0; i < 12; ++i)
        Field(QStringLiteral("Field %1").arg(i).toLatin1().constData(), "string");
    const int owners = Field("Owners", "multilookup");
    TTestBookItem* book = AddBook(QStringLiteral("a"));
    Open(book, emEdit, [owners](TPlainForm* f) {
        f->resize(600, 300);
        // The page must be the current one, and the events must be processed, before the scroll
        // bar has its real range.
        f->pcMain->setCurrentWidget(f->tsUserDefined);
        QApplication::processEvents();
        QScrollBar* bar = f->sbUserFields->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0);
        // FormMouseWheel takes the mouse position in global coordinates, so the point in the page
        // is mapped first.
        const QPoint inside = f->sbUserFields->mapToGlobal(QPoint(20, 20));
        f->edTitle->clearFocus();
        EXPECT_TRUE(f->FormMouseWheel(inside, -120));
        // One notch down, -120, moves the page 120 pixels at most. If the bar ends at 80, it stops
        // at 80.
        EXPECT_EQ(bar->value(), std::min(120, bar->maximum()));
        // 5000 pixels to the right is outside the page, so the wheel is reported as not handled.
        EXPECT_FALSE(f->FormMouseWheel(inside + QPoint(5000, 0), -120));
        f->Editor<QListWidget>(owners)->setFocus();
        QApplication::processEvents();
        // Whether the list really gets the focus depends on the window system making the window
        // active, so the check runs only when it did.
        if (QApplication::focusWidget() == f->Editor<QListWidget>(owners))
            EXPECT_FALSE(f->FormMouseWheel(inside, -120));
        f->pcMain->setCurrentWidget(f->tsMain);
        // The same point no longer counts once another page is in front.
        EXPECT_FALSE(f->FormMouseWheel(inside, -120));
        f->btCancelClick();
    });
}

// A field changes its type after comics got values (text to number, as a new
// user tries it): the screen opened afterwards shows the new editor and steps
// from comic to comic on the page without losing or mixing the values.
TEST_F(UserDefinedFieldsTest, AfterATypeChangeThePageStepsFromComicToComic)
{
    const int shelf = Field("Shelf", "string");
    TTestBookItem* first = AddBook(QStringLiteral("a"));
    TTestBookItem* second = AddBook(QStringLiteral("b"));
    Set(first, shelf, QStringLiteral("12"));
    Set(second, shelf, QStringLiteral("7"));
    TUserDefinedField* field = root.MetaInfo()->GetUserFieldByID(shelf);
    // The items are converted first, while the field still goes by the ID passed here. The change
    // of the definition that follows gives the field a new one.
    for (TDataItem* item : {static_cast<TDataItem*>(first), static_cast<TDataItem*>(second)})
        item->ChangeFieldType(ftNumber, shelf);
    field->ChangeUserDefinedFieldType(ftNumber);
    // From here on values and editors are found by the new ID; the old one serves only to show
    // that it changed.
    const int number = field->DataField()->RawID();
    ASSERT_NE(number, shelf);

    TFakeEditCaller caller{{first, second}};
    std::vector<int> shown;
    // Capturing the locals by reference is sound because the steps run inside the
    // OpenFormCallbackMode call below, while they still exist.
    WhenModal<TfmDataItemBase>([&](TfmDataItemBase* form) {
        auto* f = static_cast<TPlainForm*>(form);
        f->pcMain->setCurrentWidget(f->tsUserDefined);
        ASSERT_NE(f->Editor<QSpinBox>(number), nullptr);
        shown.push_back(f->Editor<QSpinBox>(number)->value());
        // The editor is looked up again after each step and no pointer is kept, so the test holds
        // whether or not the page makes its editors anew.
        f->btNext->click();
        ASSERT_NE(f->Editor<QSpinBox>(number), nullptr);
        shown.push_back(f->Editor<QSpinBox>(number)->value());
        f->btPrevious->click();
        shown.push_back(f->Editor<QSpinBox>(number)->value());
        f->btOkClick();
    });
    // std::ref passes this very caller along instead of a copy of it.
    EXPECT_TRUE(TfmDataItemBase::OpenFormCallbackMode(TfmDataItemBase::FormClass<TPlainForm>(), nullptr, emEdit,
                                                      std::ref(caller)));
    // The texts "12" and "7" became numbers, and going back to the first comic shows its own 12
    // again.
    EXPECT_EQ(shown, (std::vector<int>{12, 7, 12}));
    EXPECT_EQ(first->FindUserValueByID(number)->IntegerValue(), 12);
    EXPECT_EQ(second->FindUserValueByID(number)->IntegerValue(), 7);
}
