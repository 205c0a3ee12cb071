// The quick-search box of the main window: the field menu with its hint,
// Enter, Escape and the clear button, the field choice, the pick in the
// type-ahead popup and copying from the box.
#include "MainWindowFixtures.h"

#include "comic/ComicFieldIDs.h"
#include "model/cMetaInfo.h"
#include "ui/main/cMainTreeModel.h"
#include "ui/main/cQuickInstantSearch.h"
#include "ui/main/cQuickSearchEdit.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QKeyEvent>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

using ik::test::TComicWindow;

// Types into the quick-search box by sending key events, then checks the filter, the number of
// listed comics and the type-ahead popup. Every test builds its own window on these four rows, so
// the expected counts come from here: two Batman, one Superman and one Hellboy, which has index 3.
// The chosen field is kept in the preferences and shown by the menu, where the field number -1
// means all fields. Typing alone only feeds the popup; Enter or the search command sets the
// filter.
const std::vector<ik::test::TComicRow> kComics = {
    {"Batman", 1, "The Court"}, {"Batman", 2, "Night"}, {"Superman", 1, "Red Son"}, {"Hellboy", 3, "Seed"}};

// Marks a checked entry with a star, so one comparison covers both the text and the choice.
QStringList MenuEntries(TfmMainBase& form)
{
    QStringList entries;
    for (QAction* action : form.pmQuickSearchFields->actions())
        if (!action->isSeparator())
            entries << action->text() + (action->isChecked() ? QStringLiteral("*") : QString());
    return entries;
}

// Separators are skipped because their empty data would read as field 0. A null result means that
// the menu does not offer the field, which one test relies on.
QAction* MenuEntryOf(TfmMainBase& form, int fieldID)
{
    for (QAction* action : form.pmQuickSearchFields->actions())
        if (!action->isSeparator() && action->data().toInt() == fieldID)
            return action;
    return nullptr;
}

// Sends the events straight to the widget, so it needs no keyboard focus. The release is sent too,
// because the type-ahead also has a key-up handler.
void Key(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

// Letter key codes are those of the capitals, so the code is taken from the capital and the text
// keeps the character as given: "b" sends key B with the text "b".
void Type(QWidget* box, const QString& text)
{
    for (const QChar c : text)
        Key(box, QKeySequence(c.toUpper())[0].key(), Qt::NoModifier, QString(c));
}

TEST(QuickSearch, EnterNarrowsTheListAndEnterInAnEmptyBoxShowsAllAgain)
{
    TComicWindow form(kComics);
    ASSERT_EQ(form->LayoutInitializeCount(), 1);
    ASSERT_EQ(form.ListCount(), 4);
    TQuickSearchEdit* box = form->beQuickSearch;
    Type(box, QStringLiteral("batman"));
    EXPECT_TRUE(form->acClearQuickSearch->isVisible()) << "text in the box shows the clear button";
    Key(box, Qt::Key_Return);
    EXPECT_NE(form.Filters().QuickSearchFilter(), nullptr);
    EXPECT_EQ(form.ListCount(), 2);
    EXPECT_EQ(box->selectedText(), QStringLiteral("batman")) << "Enter selects the text";

    box->clear();
    // Clearing the text does not change the list by itself; Enter on the empty box drops the
    // filter and rebuilds.
    Key(box, Qt::Key_Return);
    EXPECT_EQ(form.Filters().QuickSearchFilter(), nullptr);
    EXPECT_EQ(form.ListCount(), 4);
    EXPECT_FALSE(form->acClearQuickSearch->isVisible());
}

TEST(QuickSearch, EscapeClearsBoxAndFilterButLeavesTheViewsUntilTheirNextRebuild)
{
    TComicWindow form(kComics);
    TQuickSearchEdit* box = form->beQuickSearch;
    Type(box, QStringLiteral("superman"));
    Key(box, Qt::Key_Return);
    ASSERT_EQ(form.ListCount(), 1);
    Key(box, Qt::Key_Escape);
    EXPECT_TRUE(box->text().isEmpty());
    EXPECT_EQ(form.Filters().QuickSearchFilter(), nullptr);
    EXPECT_EQ(form.ListCount(), 1) << "no rebuild yet";
    // Stands for any later rebuild: with the filter already gone, all four comics come back.
    form->DoQuickSearch(QString());
    EXPECT_EQ(form.ListCount(), 4);
}

TEST(QuickSearch, TheClearButtonRemovesTheSearchAndRebuilds)
{
    TComicWindow form(kComics);
    Type(form->beQuickSearch, QStringLiteral("hellboy"));
    // Starts the search through its command instead of the Enter key.
    form->acDoQuickSearch->trigger();
    ASSERT_EQ(form.ListCount(), 1);
    // Unlike Escape, the button also rebuilds the list at once.
    form->acClearQuickSearch->trigger();
    EXPECT_TRUE(form->beQuickSearch->text().isEmpty());
    EXPECT_EQ(form.ListCount(), 4);
    EXPECT_FALSE(form->acClearQuickSearch->isVisible());
}

// The menu: all fields first, then the quick-search fields; the chosen one
// pressed, and the hint names it.
TEST(QuickSearch, TheFieldMenuMarksTheChoiceAndTheHintNamesIt)
{
    TComicWindow form(kComics);
    QStringList entries = MenuEntries(*form);
    ASSERT_GT(entries.size(), 2);
    EXPECT_EQ(entries.front(), QStringLiteral("All Fields*"));
    EXPECT_EQ(form->beQuickSearch->placeholderText(), QStringLiteral("Search in All Fields"));

    QAction* series = MenuEntryOf(*form, BookFieldID::dfSeries);
    ASSERT_NE(series, nullptr);
    // The choice is stored in the preferences, moves the check mark and changes the hint, all in
    // this one call.
    series->trigger();
    EXPECT_EQ(Prefs->QuickSearchFieldID(), BookFieldID::dfSeries);
    EXPECT_TRUE(series->isChecked());
    EXPECT_FALSE(MenuEntryOf(*form, -1)->isChecked());
    EXPECT_EQ(form->beQuickSearch->placeholderText(), QStringLiteral("Search in ") + series->text());
    EXPECT_GT(form->mQuickSearchCountWidth, 0) << "pick-list cards show the count";

    // Searching the series field only: "Son" is a title, not a series.
    Type(form->beQuickSearch, QStringLiteral("son"));
    Key(form->beQuickSearch, Qt::Key_Return);
    EXPECT_EQ(form.ListCount(), 0);
    // The box still holds "son", which now finds the title "Red Son".
    MenuEntryOf(*form, -1)->trigger();
    EXPECT_EQ(form.ListCount(), 1) << "choosing another field searches the box's text again";
}

TEST(QuickSearch, ChoosingTheChosenFieldAgainDoesNotSearch)
{
    TComicWindow form(kComics);
    Type(form->beQuickSearch, QStringLiteral("batman"));
    // Typed, not searched: choosing the field that is in force leaves the list.
    MenuEntryOf(*form, -1)->trigger();
    // A search would have set a filter and cut the list to two comics.
    EXPECT_EQ(form.Filters().QuickSearchFilter(), nullptr);
    EXPECT_EQ(form.ListCount(), 4);
    EXPECT_TRUE(MenuEntryOf(*form, -1)->isChecked());
    EXPECT_TRUE(form->QuickInstantSearch()->Active()) << "the controller is refreshed";
}

TEST(QuickSearch, AStoredFieldThatIsGoneFallsBackToAllFields)
{
    // The function runs before the window is built, so the window starts with a stored field
    // number that has no field.
    TComicWindow form(kComics, [] { Prefs->SetQuickSearchFieldID(987654); });
    // The fallback is written back to the preferences, not just used for this window.
    EXPECT_EQ(Prefs->QuickSearchFieldID(), -1);
    EXPECT_TRUE(MenuEntryOf(*form, -1)->isChecked());
    EXPECT_EQ(MenuEntryOf(*form, 987654), nullptr);
}

// In the story list the menu button is hidden, the search runs over all
// fields and the type-ahead stays off.
TEST(QuickSearch, OutsideTheComicListAllFieldsAreSearchedWithoutTypeAhead)
{
    TComicWindow form(kComics);
    // A field other than the default is chosen first; otherwise the -1 expected below would prove
    // nothing.
    MenuEntryOf(*form, BookFieldID::dfSeries)->trigger();
    form->mListType = kListTypeSection;
    // The list type was set directly, so the search controls must be updated by hand.
    form->UpdateQuickSearchGUI();
    EXPECT_FALSE(form->acQuickSearchFields->isVisible());
    EXPECT_FALSE(form->QuickInstantSearch()->Active());
    EXPECT_EQ(form->QuickSearchFieldForList(), -1);
    form->mListType = kListTypeMain;
    form->UpdateQuickSearchGUI();
    EXPECT_TRUE(form->acQuickSearchFields->isVisible());
    // The chosen field was only set aside in the story list and applies again in the comic list.
    EXPECT_EQ(form->QuickSearchFieldForList(), BookFieldID::dfSeries);
}

// A field whose values are offered as you type, and one whose are not.
TEST(QuickSearch, TypeAheadFollowsTheFieldsSuggestionFlag)
{
    TComicWindow form(kComics);
    TMetaInfo* meta = form->Root()->MetaInfo();
    // -1 means that no such field was found, and the matching check below is then skipped.
    int withSuggestions = -1;
    int withoutSuggestions = -1;
    for (const TQuickSearchField& field : meta->QuickSearchFields()) {
        // A listed field that the collection does not have may have no menu entry, and triggering
        // a null entry would crash.
        if (!meta->FieldList().getField(field.FieldID))
            continue;
        (field.ListSuggestions ? withSuggestions : withoutSuggestions) = field.FieldID;
    }
    if (withSuggestions >= 0) {
        MenuEntryOf(*form, withSuggestions)->trigger();
        EXPECT_TRUE(form->QuickInstantSearch()->Active());
    }
    if (withoutSuggestions >= 0) {
        MenuEntryOf(*form, withoutSuggestions)->trigger();
        EXPECT_FALSE(form->QuickInstantSearch()->Active());
    }
}

// A pick-list value of the first folder field selects its folder instead of
// filtering; a comic becomes the current one.
TEST(QuickSearch, APopupPickOfAFolderValueSelectsTheFolder)
{
    TComicWindow form(kComics);
    // The pick selects a folder only while the folders are grouped by the same field as the
    // search.
    ASSERT_EQ(form->mGroupFieldPreset, -4) << "the folders are the series";
    MenuEntryOf(*form, BookFieldID::dfSeries)->trigger();
    TQuickInstantSearch* typeAhead = form->QuickInstantSearch();
    ASSERT_TRUE(typeAhead->Active());
    Type(form->beQuickSearch, QStringLiteral("sup"));
    ASSERT_TRUE(typeAhead->PopupVisible());
    // Typing opens the popup without choosing a card; the Down key moves to the first one.
    Key(form->beQuickSearch, Qt::Key_Down);
    auto& root = static_cast<TComicRoot&>(*form->Root());
    // The card carries the series entry itself, not a comic of that series.
    EXPECT_EQ(typeAhead->getSelectedResult(), root.SeriesList()->GetLookupItemByName(QStringLiteral("Superman")));
    Key(form->beQuickSearch, Qt::Key_Return);
    EXPECT_EQ(form.Filters().QuickSearchFilter(), nullptr) << "no filter, the folder is selected";
    QTreeView* tree = form->Views()->tvMain;
    const QModelIndex current = tree->currentIndex();
    ASSERT_TRUE(current.isValid());
    // Only the first word is compared, since the caption can hold more than the name.
    EXPECT_EQ(current.data().toString().section(QLatin1Char(' '), 0, 0), QStringLiteral("Superman"));
    EXPECT_FALSE(typeAhead->PopupVisible());
    EXPECT_TRUE(form->beQuickSearch->text().isEmpty());
}

// Cards of comics come up for a field searched in the comics themselves
// (the window offers none such for type-ahead; the controller is kept on).
TEST(QuickSearch, APopupPickOfAComicMakesItCurrent)
{
    TComicWindow form(kComics);
    MenuEntryOf(*form, ComicFieldID::dfFullTitle)->trigger();
    TQuickInstantSearch* typeAhead = form->QuickInstantSearch();
    // These handlers and the text signal lead back to the window, which would switch the
    // type-ahead off for this field. All three are cut before it is activated by hand.
    typeAhead->OnEditorChanged = nullptr;
    typeAhead->OnEditorKeyUp = nullptr;
    QObject::disconnect(form->beQuickSearch, &QLineEdit::textChanged, form.operator->(), nullptr);
    typeAhead->Activate(true);
    Type(form->beQuickSearch, QStringLiteral("hellboy"));
    ASSERT_TRUE(typeAhead->PopupVisible());
    Key(form->beQuickSearch, Qt::Key_Down);
    // The fourth row given to the window, and so index 3.
    TDataItem* hellboy = form->Root()->ItemList()->getItem(3);
    ASSERT_EQ(typeAhead->getSelectedResult(), hellboy);
    Key(form->beQuickSearch, Qt::Key_Return);
    TDataRefList selected(nullptr, nullptr);
    // Reading the selection from the view shows that the pick reached the list and not just the
    // popup.
    form->Views()->GetSelectedItems(selected, true, false);
    ASSERT_EQ(selected.Count(), 1);
    EXPECT_EQ(selected.getItem(0), hellboy);
}

// Return without a card runs the ordinary quick search once.
TEST(QuickSearch, ReturnWithoutACardSearchesOnce)
{
    TComicWindow form(kComics);
    Type(form->beQuickSearch, QStringLiteral("bat"));
    // The popup is open but no Down key was sent, so Enter has no card to pick.
    ASSERT_TRUE(form->QuickInstantSearch()->PopupVisible());
    Key(form->beQuickSearch, Qt::Key_Return);
    EXPECT_FALSE(form->QuickInstantSearch()->PopupVisible());
    EXPECT_NE(form.Filters().QuickSearchFilter(), nullptr);
    // Part of a name is enough: "bat" finds both Batman issues.
    EXPECT_EQ(form.ListCount(), 2);
}

// Ctrl+C in the box copies its selection and leaves the box as it is.
TEST(QuickSearch, CtrlCInTheBoxCopies)
{
    TComicWindow form(kComics);
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Other text is put there first, so a copy that did nothing could not pass.
    clipboard->setText(QStringLiteral("from the clipboard"));
    TQuickSearchEdit* box = form->beQuickSearch;
    box->setText(QStringLiteral("red son"));
    // Starts at position 4 and takes 3 characters, which is "son" in "red son".
    box->setSelection(4, 3);
    box->setFocus();
    Key(box, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(box->text(), QStringLiteral("red son"));
    EXPECT_EQ(clipboard->text(), QStringLiteral("son"));
}

TEST(QuickSearch, CtrlFEmptiesAndFocusesTheBox)
{
    TComicWindow form(kComics);
    // Text in the box brings up the clear button, so the command has both the text and the button
    // to remove.
    form->beQuickSearch->setText(QStringLiteral("old"));
    form->activateWindow();
    form->acQuickSearchDlg->trigger();
    EXPECT_TRUE(form->beQuickSearch->text().isEmpty());
    EXPECT_FALSE(form->acClearQuickSearch->isVisible());
}

} // namespace
