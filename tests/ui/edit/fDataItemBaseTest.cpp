/*
 * Exercises the base edit dialog through a small test form: the steps reported to a caller,
 * navigation, saving and cancelling, focus, and the static helpers for pick-list combos. Except
 * for the combo test, which needs no form, a test queues its steps with OnScreen and then opens
 * the form, either with OpenForm for one item or with OpenFormCallbackMode for a caller that
 * supplies several. The open call returns after the steps have closed the form. Checks within the
 * steps watch the screen; those after the call watch the item or the caller's record.
 */
#include "EditFormFixtures.h"

#include "model/cLookupLists.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>

namespace ik::test {
namespace {

// Queues the steps for the next modal form, so it must come before the call that opens it. The
// cast is unchecked: use it only when the form about to open is a TTestEditForm.
void OnScreen(std::function<void(TTestEditForm*)> action)
{
    WhenModal<TfmDataItemBase>([action](TfmDataItemBase* form) { action(static_cast<TTestEditForm*>(form)); });
}

// sendEvent delivers at once and does not take ownership, so the event can live on the stack and
// the key has been handled on return. No key release is sent.
void PressKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
}

// One script for the callback test: the steps to perform, the exact sequence of actions the caller
// must receive, and whether the first and second book must be dirty afterwards.
struct TProtocolCase {
    const char* name;
    std::function<void(TTestEditForm*)> steps;
    std::vector<TGetAction> actions;
    bool firstModified;
    bool secondModified;
};

TEST_F(EditFormTest, CallbackModeReportsEveryStepToTheCaller)
{
    // The way out and the presence of a change together decide the last action. OK without a
    // change is reported as gaCancel and with one as gaOK, while Cancel, Escape and closing the
    // window give gaCancel and leave the book clean even after typing.
    const std::vector<TProtocolCase> cases = {
        {"OK untouched is a cancel", [](TTestEditForm* f) { f->btOK->click(); }, {gaStart, gaCancel}, false, false},
        {"OK after a change",
         [](TTestEditForm* f) {
             f->edTitle->setText(QStringLiteral("changed"));
             f->btOK->click();
         },
         {gaStart, gaOK}, true, false},
        {"Cancel button", [](TTestEditForm* f) {
             f->edTitle->setText(QStringLiteral("changed"));
             f->btCancel->click();
         }, {gaStart, gaCancel}, false, false},
        {"Escape", [](TTestEditForm* f) {
             f->edTitle->setText(QStringLiteral("changed"));
             PressKey(f, Qt::Key_Escape);
         }, {gaStart, gaCancel}, false, false},
        {"closing the window", [](TTestEditForm* f) {
             f->edTitle->setText(QStringLiteral("changed"));
             f->close();
         }, {gaStart, gaCancel}, false, false},
        {"Enter is OK",
         [](TTestEditForm* f) {
             f->edTitle->setText(QStringLiteral("changed"));
             PressKey(f, Qt::Key_Return);
         },
         {gaStart, gaOK}, true, false},
        {"Next untouched, then a change and OK",
         [](TTestEditForm* f) {
             // Nothing was typed before Next, so the first book stays clean. The text goes into
             // the second book, the only one that ends up dirty.
             f->btNext->click();
             f->edTitle->setText(QStringLiteral("changed"));
             f->btOK->click();
         },
         {gaStart, gaNext, gaOK}, false, true},
        {"a change, Next, then Cancel",
         [](TTestEditForm* f) {
             // Next saves the change to the first book, with no separate gaOK in the record. The
             // later Cancel drops only what was typed for the second book.
             f->edTitle->setText(QStringLiteral("changed"));
             f->btNext->click();
             f->edTitle->setText(QStringLiteral("dropped"));
             f->btCancel->click();
         },
         {gaStart, gaNext, gaCancel}, true, false},
    };
    for (const TProtocolCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTestBookItem* first = AddBook(QStringLiteral("first"));
        TTestBookItem* second = AddBook(QStringLiteral("second"));
        // Cleared by hand so that a set flag afterwards can only come from the form writing to the
        // book.
        first->SetDirty(false);
        second->SetDirty(false);
        TFakeEditCaller caller{{first, second}};
        OnScreen(c.steps);
        // std::ref is needed because the caller records the actions in itself; a copy would leave
        // this object's record empty. The result is true for the cancelled cases too, so it does
        // not tell whether something was saved.
        EXPECT_TRUE(TfmDataItemBase::OpenFormCallbackMode(TfmDataItemBase::FormClass<TTestEditForm>(), nullptr,
                                                          emEdit, std::ref(caller)));
        EXPECT_EQ(caller.actions, c.actions);
        EXPECT_EQ(first->Dirty(), c.firstModified);
        EXPECT_EQ(second->Dirty(), c.secondModified);
    }
}

TEST_F(EditFormTest, NavigationFlagsPassBothWaysAndDisableTheButtons)
{
    TFakeEditCaller caller{{AddBook(QStringLiteral("a")), AddBook(QStringLiteral("b")), AddBook(QStringLiteral("c"))}};
    OnScreen([&caller](TTestEditForm* f) {
        EXPECT_TRUE(f->btNext->isVisible());
        EXPECT_TRUE(f->btNext->isEnabled());
        EXPECT_FALSE(f->btPrevious->isEnabled());
        // The return value tells whether the key was taken, not whether the form moved: on the
        // last item it is still true.
        EXPECT_TRUE(f->HandleNavigationShortCut(Qt::Key_N)); // Alt+N
        EXPECT_TRUE(f->btPrevious->isEnabled());
        EXPECT_EQ(f->Item(), caller.items[1]);
        f->btNext->click();
        EXPECT_FALSE(f->btNext->isEnabled());
        // On the last item Alt+N is taken but does nothing.
        EXPECT_TRUE(f->HandleNavigationShortCut(Qt::Key_N));
        EXPECT_EQ(f->Item(), caller.items[2]);
        EXPECT_TRUE(f->HandleNavigationShortCut(Qt::Key_P)); // Alt+P
        EXPECT_EQ(f->Item(), caller.items[1]);
        f->btCancel->click();
    });
    TfmDataItemBase::OpenFormCallbackMode(TfmDataItemBase::FormClass<TTestEditForm>(), nullptr, emEdit,
                                          std::ref(caller));
    // Only two gaNext appear although Next was asked for three times, because the ignored shortcut
    // on the last item never reaches the caller.
    const std::vector<TGetAction> expected{gaStart, gaNext, gaNext, gaPrevious, gaCancel};
    ASSERT_EQ(caller.actions, expected);
    // The screen hands the caller the flags the caller set last.
    const std::vector<std::pair<bool, bool>> seen{{false, false}, {true, false}, {true, true}, {false, true},
                                                  {true, true}};
    // Read the pairs as next, previous. Both are false at gaStart. Item "a" then allows only next,
    // "b" allows both, "c" allows only previous, and going back to "b" allows both again at
    // gaCancel.
    EXPECT_EQ(caller.flagsSeen, seen);
}

TEST_F(EditFormTest, NavigationButtonsShowOnlyInEditMode)
{
    const struct {
        TItemEntryMode mode;
        bool visible;
    } cases[] = {{emAdd, false}, {emEdit, true}, {emBatchEdit, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        OnScreen([&c](TTestEditForm* f) {
            EXPECT_EQ(f->btNext->isVisible(), c.visible);
            EXPECT_EQ(f->btPrevious->isVisible(), c.visible);
            // OpenForm edits a single item, so even where the buttons are visible there is nowhere
            // to go.
            EXPECT_FALSE(f->btNext->isEnabled());
            f->btCancel->click();
        });
        TIDSet clear;
        TfmDataItemBase::OpenForm(TfmDataItemBase::FormClass<TTestEditForm>(), nullptr, AddBook(QStringLiteral("x")),
                                  c.mode, nullptr, clear);
    }
}

TEST_F(EditFormTest, AddModeOkOnAnUntouchedItemSaves)
{
    TTestBookItem* book = root.AddItem();
    // Starting clean makes the later Dirty check meaningful. In edit mode an untouched OK counts
    // as a cancel, but a new item has to be saved even if nothing was typed.
    book->SetDirty(false);
    OnScreen([](TTestEditForm* f) {
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Add Item"));
        f->btOK->click();
    });
    TIDSet clear;
    EXPECT_TRUE(TfmDataItemBase::OpenForm(TfmDataItemBase::FormClass<TTestEditForm>(), nullptr, book, emAdd,
                                          nullptr, clear));
    EXPECT_TRUE(book->Dirty());
    EXPECT_TRUE(clear.IsEmpty());
}

// Cancel leaves the item, its stories and its links exactly as they were,
// even when the screen edits the stored item itself (no caller's copy).
TEST_F(EditFormTest, CancelLeavesItemStoriesAndLinksAsTheyWere)
{
    for (bool confirm : {false, true}) {
        SCOPED_TRACE(confirm);
        Prefs->SetConfirmItemCancel(confirm);
        TTestBookItem* book = AddBook(QStringLiteral("kept"));
        book->SetDirty(false);
        // This snapshot is taken before the form opens, so an edit that slipped into the stored
        // book shows up in the comparison at the end.
        const std::unique_ptr<TDataItem> before = book->Copy(book->Owner(), book->Paarent(), true, true);
        // Kept to check identity: after a cancel the same story object must be at index 0, not an
        // equal copy.
        TSection* firstStory = book->SectionList()->getItem(0);
        // Zero is a valid result, so -1 marks the case where the steps never ran.
        int asked = -1;
        OnScreen([confirm, &asked](TTestEditForm* f) {
            f->edTitle->setText(QStringLiteral("typed"));
            f->lvSections->topLevelItem(0)->setSelected(true);
            f->acSectionDownExecute();
            // After the move the first story is in row 1. Clearing the selection makes sure that
            // the removal takes only the story now in row 0.
            f->lvSections->clearSelection();
            f->lvSections->topLevelItem(0)->setSelected(true);
            f->acRemoveSectionExecute();
            f->lvLinks->topLevelItem(0)->setSelected(true);
            f->acLinkDeleteExecute();
            f->AddLocalFiles({QStringLiteral("/tmp/extra.pdf")});
            if (confirm) {
                // No keeps the screen open with what was typed.
                f->cancelAnswers = {false, true};
                f->btCancel->click();
                EXPECT_TRUE(f->isVisible());
                EXPECT_EQ(f->edTitle->text(), QStringLiteral("typed"));
                EXPECT_EQ(f->SectionCount(), 1);
            }
            f->btCancel->click();
            // The counter belongs to the form, so it is copied out while the form still exists.
            asked = f->cancelAsked;
        });
        TIDSet clear;
        EXPECT_FALSE(TfmDataItemBase::OpenForm(TfmDataItemBase::FormClass<TTestEditForm>(), nullptr, book, emEdit,
                                               nullptr, clear));
        // With confirmation on, one No and one Yes make two questions; with it off, Cancel closes
        // at once.
        EXPECT_EQ(asked, confirm ? 2 : 0);
        EXPECT_TRUE(book->IsEqual(before.get()));
        EXPECT_EQ(book->MainSection()->Title(), QStringLiteral("kept"));
        ASSERT_EQ(book->SectionList()->Count(), 2);
        EXPECT_EQ(book->SectionList()->getItem(0), firstStory);
        EXPECT_EQ(book->Links().Count(), 2);
        EXPECT_FALSE(book->Dirty());
    }
}

TEST_F(EditFormTest, CancelOfAnUntouchedItemAsksNothing)
{
    Prefs->SetConfirmItemCancel(true);
    int asked = -1;
    OnScreen([&asked](TTestEditForm* f) {
        f->btCancel->click();
        asked = f->cancelAsked;
    });
    TIDSet clear;
    TfmDataItemBase::OpenForm(TfmDataItemBase::FormClass<TTestEditForm>(), nullptr, AddBook(QStringLiteral("x")),
                              emEdit, nullptr, clear);
    EXPECT_EQ(asked, 0);
}

TEST_F(EditFormTest, OkWritesStoriesAndLinksInTheOrderShown)
{
    TTestBookItem* book = AddBook(QStringLiteral("b"));
    OnScreen([](TTestEditForm* f) {
        // The book starts with "b one" and "b two", so moving row 0 down swaps them.
        f->lvSections->topLevelItem(0)->setSelected(true);
        f->acSectionDownExecute();
        f->AddLocalFiles({QStringLiteral("/tmp/extra.pdf")});
        f->btOK->click();
    });
    TIDSet clear;
    ASSERT_TRUE(TfmDataItemBase::OpenForm(TfmDataItemBase::FormClass<TTestEditForm>(), nullptr, book, emEdit,
                                          nullptr, clear));
    ASSERT_EQ(book->SectionList()->Count(), 2);
    EXPECT_EQ(book->SectionList()->getItem(0)->Title(), QStringLiteral("b two"));
    EXPECT_EQ(book->SectionList()->getItem(1)->Title(), QStringLiteral("b one"));
    ASSERT_EQ(book->Links().Count(), 3);
    // The new file follows the two links the book already had. Its description is the file name
    // without the folder, and a pdf gets the type for other files.
    EXPECT_EQ(book->Links().getItem(2)->URL(), QStringLiteral("/tmp/extra.pdf"));
    EXPECT_EQ(book->Links().getItem(2)->Description(), QStringLiteral("extra.pdf"));
    EXPECT_EQ(book->Links().getItem(2)->URLType(), kURLTypeOther);
}

TEST_F(EditFormTest, NextKeepsThePageAndTheFocusedControl)
{
    TFakeEditCaller caller{{AddBook(QStringLiteral("a")), AddBook(QStringLiteral("b")), AddBook(QStringLiteral("c"))}};
    OnScreen([](TTestEditForm* f) {
        // Keyboard focus needs an active window, and processEvents lets the pending activation and
        // focus events arrive before Next has to remember the control.
        f->activateWindow();
        f->edISBN->setFocus();
        QApplication::processEvents();
        f->btNext->click();
        EXPECT_EQ(f->pcMain->currentWidget(), f->tsMain);
        EXPECT_EQ(f->ActiveControl(), f->edISBN);
        EXPECT_EQ(QApplication::focusWidget(), f->edISBN);
        // A user-defined editor is made anew for each item; it is found by name.
        f->pcMain->setCurrentWidget(f->tsUserDefined);
        f->edUser->setFocus();
        QApplication::processEvents();
        // The old address serves only for comparison. After Next the form has a new editor, so
        // this pointer must not be dereferenced any more.
        QLineEdit* previousEditor = f->edUser;
        f->btNext->click();
        EXPECT_NE(f->edUser, previousEditor);
        EXPECT_EQ(f->pcMain->currentWidget(), f->tsUserDefined);
        EXPECT_EQ(f->ActiveControl(), f->edUser);
        EXPECT_EQ(QApplication::focusWidget(), f->edUser);
        f->btCancel->click();
    });
    TfmDataItemBase::OpenFormCallbackMode(TfmDataItemBase::FormClass<TTestEditForm>(), nullptr, emEdit,
                                          std::ref(caller));
}

TEST_F(EditFormTest, PickListButtonNamesTheLookupFieldInFocus)
{
    OnScreen([](TTestEditForm* f) {
        f->activateWindow();
        // The caption without a lookup field in focus is kept as the baseline for the reset check
        // below.
        const QString general = f->btLookupList->text();
        EXPECT_FALSE(general.isEmpty());
        f->cbSeries->setFocus();
        QApplication::processEvents();
        // The inner edit of the combo stands for the combo.
        EXPECT_EQ(f->ActiveControl(), f->cbSeries);
        EXPECT_TRUE(f->btLookupList->text().contains(QStringLiteral("Series"))) << f->btLookupList->text().toStdString();
        // The button itself keeps the field's caption, any other control resets it.
        f->btLookupList->setFocus();
        // Clicking the button moves the focus to it first, so a reset at this point would lose the
        // field the click is meant for.
        QApplication::processEvents();
        EXPECT_TRUE(f->btLookupList->text().contains(QStringLiteral("Series")));
        f->edISBN->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(f->btLookupList->text(), general);
        f->btCancel->click();
    });
    TIDSet clear;
    TfmDataItemBase::OpenForm(TfmDataItemBase::FormClass<TTestEditForm>(), nullptr, AddBook(QStringLiteral("p")),
                              emEdit, nullptr, clear);
}

TEST_F(EditFormTest, CoverSizeResetsOnlyWhenTheCoverChanged)
{
    for (bool change : {false, true}) {
        SCOPED_TRACE(change);
        TTestBookItem* book = AddBook(QStringLiteral("c"));
        book->SetFrontImageFile(QStringLiteral("/tmp/front.jpg"));
        // A nonzero size makes the reset to 0 visible.
        book->SetScaledFrontCoverSize(1234);
        OnScreen([change, book](TTestEditForm* f) {
            // The stored book changes while the form is open, so the form has to compare against
            // the cover it had on opening to notice the difference.
            if (change)
                book->SetFrontImageFile(QStringLiteral("/tmp/other.jpg"));
            // Gives OK a change to save in both runs, so the run with the same cover also goes
            // through saving and shows that the size survives it.
            f->edISBN->setText(QStringLiteral("978"));
            f->btOK->click();
        });
        TIDSet clear;
        TfmDataItemBase::OpenForm(TfmDataItemBase::FormClass<TTestEditForm>(), nullptr, book, emEdit, nullptr,
                                  clear);
        EXPECT_EQ(book->ScaledFrontCoverSize(), change ? 0 : 1234);
    }
}

TEST_F(EditFormTest, PickListCombosFindAddAndShowValues)
{
    TLookupList& list = *root.LookupListFromFieldID(BookFieldID::dfSeries);
    TLookupItem* marvel = list.GetLookupItemByName(QStringLiteral("Marvel"));
    TLookupItem* image = list.GetLookupItemByName(QStringLiteral("Image"));
    TLookupListEntries entries;
    list.ListAllWithCommandItem(entries, BookFieldID::dfSeries, false, 1);
    QComboBox combo;
    combo.setEditable(true);
    TfmDataItemBase::FillTcxCombo(&combo, entries);
    // The three entries are the command at index 0 and the two values.
    ASSERT_EQ(combo.count(), 3);

    TfmDataItemBase::setTcxComboFromLookupItem(&combo, image);
    EXPECT_EQ(combo.currentText(), QStringLiteral("Image"));
    // The find helper only looks, and returns null for an unknown name. The get helper used next
    // also needs the list, because it may have to add a value there.
    EXPECT_EQ(TfmDataItemBase::findLookupItemInTcxCombo(&combo), image);
    EXPECT_EQ(TfmDataItemBase::getLookupItemFromTcxCombo(&combo, &list), image);

    // Spaces around a name are ignored, so the padded text finds the same item. Blank text means
    // no value and gives null rather than a new item with an empty name.
    const struct {
        const char* text;
        TLookupItem* expected;
    } cases[] = {{"Marvel", marvel}, {"  Marvel ", marvel}, {"", nullptr}, {"   ", nullptr}};
    for (const auto& c : cases) {
        combo.setEditText(QString::fromLatin1(c.text));
        EXPECT_EQ(TfmDataItemBase::getLookupItemFromTcxCombo(&combo, &list), c.expected) << c.text;
    }
    // A new name becomes a new value of the list and an entry of the combo.
    const int before = list.Count();
    combo.setEditText(QStringLiteral("Dark Horse"));
    EXPECT_EQ(TfmDataItemBase::findLookupItemInTcxCombo(&combo), nullptr);
    // The combo grows from 3 entries to 4 along with the list, so the find helper that failed just
    // before now succeeds without a refill.
    TLookupItem* added = TfmDataItemBase::getLookupItemFromTcxCombo(&combo, &list);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(list.Count(), before + 1);
    EXPECT_EQ(combo.count(), 4);
    EXPECT_EQ(TfmDataItemBase::findLookupItemInTcxCombo(&combo), added);

    // The command entry opens the list manager and leaves the combo empty.
    int managed = 0;
    // The hook is shared and captures a local by reference, so it has to be set back to null
    // before this test ends.
    DataItemFormServices().ManageList = [&managed](QWidget*, int fieldID) {
        EXPECT_EQ(fieldID, BookFieldID::dfSeries);
        ++managed;
    };
    // Selects the command entry, then calls the close-up handler directly, as no drop-down is
    // really opened here.
    combo.setCurrentIndex(0);
    TfmDataItemBase::CloseUpInTcxComboWithCommand(nullptr, &combo, BookFieldID::dfSeries);
    DataItemFormServices().ManageList = nullptr;
    EXPECT_EQ(managed, 1);
    EXPECT_EQ(TfmDataItemBase::findLookupItemInTcxCombo(&combo), nullptr);

    // F2 opens the value's own dialog and takes the key.
    int edited = 0;
    DataItemFormServices().EditLookupItem = [&edited](QWidget*, TLookupItem*, int, bool) {
        ++edited;
        return false;
    };
    // The command left the combo without a value, so one has to be selected again for F2 to have
    // something to edit.
    TfmDataItemBase::setTcxComboFromLookupItem(&combo, marvel);
    // The handler gets the key by reference and sets it to 0 once it has used it, so it needs a
    // variable here rather than a constant.
    int key = Qt::Key_F2;
    TfmDataItemBase::KeyDownInTcxComboWithCommand(nullptr, key, &combo, BookFieldID::dfSeries);
    DataItemFormServices().EditLookupItem = nullptr;
    EXPECT_EQ(edited, 1);
    EXPECT_EQ(key, 0);
}

} // namespace
} // namespace ik::test
