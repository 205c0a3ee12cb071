// Journeys to the Options dialog through the main window: Tools > Options
// and the screens that open it on one of its pages.
#include "model/cDataFields.h"
#include "services/cComicPrefs.h"
#include "support/EventWait.h"
#include "support/TestEnvironment.h"
#include "ui/common/cOptionsPage.h"
#include "ui/edit/fComic.h"
#include "ui/main/MainJourney.h"
#include "comic/cComic.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"
#include "model/cUserDefined.h"
#include "ui/tools/cUserFieldDefinitions.h"
#include "ui/edit/fDataItemBase.h"
#include "services/MessageDialogs.h"
#include "storage/cBookItemMetaInfo.h"
#include "ui/main/cDetailsBrowser.h"
#include "ui/tools/fConvertCurrency.h"
#include "ui/tools/fFieldNamesBase.h"
#include "ui/tools/fUserDefinedFields.h"
#include "ui/tools/fOptions.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <utility>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <vector>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QSpinBox>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <functional>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {

// Tools > Options opens the dialog on its first page; a setting changed
// with the mouse is stored by OK and the dialog opens on it again.
TEST(MainJourneysOptions, ToolsOptionsStoresWhatOkConfirms)
{
    // The handler set below runs inside TriggerMenu, so whatever it reads from the dialog is
    // copied into locals here and checked after the dialog has gone.
    TMainJourney journey(5);
    ASSERT_TRUE(journey.IsOpen());
    // The expectation at the end is the opposite of this value, so the test doesn't depend on how
    // the setting starts out.
    const bool before = Prefs->ConfirmItemRemoval();
    QStringList tops;
    int page = -1;
    journey.Modals().seen.clear();
    journey.Modals().answer = [&](QWidget* window) {
        auto* options = qobject_cast<TfmOptions*>(window);
        if (!options)
            return false;
        for (int i = 0; i < options->cxTreeListCategories->topLevelItemCount(); ++i)
            tops << options->cxTreeListCategories->topLevelItem(i)->text(0);
        // A page number of -1 stands for a dialog without a current page, so a missing page fails
        // the check below instead of crashing here.
        page = options->CurrentFrame() ? options->CurrentFrame()->number : -1;
        auto* box = qobject_cast<QCheckBox*>(options->ControlOf(QStringLiteral("ConfirmItemRemoval")));
        // The click lands 5 pixels from the left edge, on the indicator; the middle of a wide
        // check box can lie outside its click area.
        if (box)
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
        QTest::mouseClick(options->btOk, Qt::LeftButton);
        return true;
    };
    ASSERT_TRUE(journey.TriggerMenu({"Tools", "Options..."}));
    journey.Modals().answer = nullptr;
    // This has to stop the test when nothing was seen, because the next lines call front() on the
    // list, which an empty list doesn't allow.
    ASSERT_FALSE(journey.Modals().seen.isEmpty()) << "nothing opened";
    EXPECT_EQ(journey.Modals().seen.front().kind, "TfmOptions");
    EXPECT_EQ(journey.Modals().seen.front().title, "Options");
    EXPECT_EQ(page, 10);
    // value(0) gives an empty string when the tree has no top entries, so an empty tree fails the
    // comparison without an invalid access.
    EXPECT_EQ(tops.value(0), "Behaviour");
    EXPECT_TRUE(tops.contains("Advanced"));
    EXPECT_EQ(Prefs->ConfirmItemRemoval(), !before);
    EXPECT_TRUE(journey.Modals().TextsContaining("not available").isEmpty());
}

// The edit screen's cover command opens the dialog on the image-scanning
// page; the installed page opener opens it on the page of a key and sub level.
TEST(MainJourneysOptions, ScreensOpenTheDialogOnTheirPage)
{
    TMainJourney journey(5);
    ASSERT_TRUE(journey.IsOpen());
    journey.ClickRow(1);
    // Page numbers are gathered in the order in which the dialogs open, with -1 for a dialog
    // without a current page.
    QList<int> pages;
    bool edited = false;
    journey.Modals().seen.clear();
    // The handler serves two windows: the edit screen, and the Options dialog that the edit
    // screen's command opens on top of it. While the edit screen's steps are still running it is
    // therefore entered a second time, for the dialog.
    journey.Modals().answer = [&](QWidget* window) {
        if (auto* options = qobject_cast<TfmOptions*>(window)) {
            pages << (options->CurrentFrame() ? options->CurrentFrame()->number : -1);
            return false; // closed by the journey
        }
        auto* comic = qobject_cast<TfmComic*>(window);
        if (!comic)
            return false;
        edited = true;
        // The steps run from the event loop after the handler has returned. With comic as the
        // timer's context, Qt drops them if the edit screen is destroyed first.
        QTimer::singleShot(0, comic, [comic] {
            comic->cmdScannerSettings->trigger();
            comic->close();
        });
        return true;
    };
    journey.Press(QKeySequence(Qt::CTRL | Qt::Key_Return));
    // The key press may return before the edit screen's delayed steps have run, so the test waits
    // up to 20 seconds for the dialog's page to be noted.
    EXPECT_TRUE(WaitFor([&] { return !pages.isEmpty(); }, 20000));
    EXPECT_TRUE(edited);
    EXPECT_EQ(pages, QList<int>{80});

    // The handler from above stays installed for the next three calls. It notes the page and
    // returns false, which leaves the dialog for the journey to close, and the calls are expected
    // to report false. Clearing the list first makes the three numbers below match the three calls
    // in order.
    pages.clear();
    EXPECT_FALSE(OpenOptionsPage(&journey.Window(), "behaviour", "strSearchImages", QString()));
    EXPECT_FALSE(OpenOptionsPage(&journey.Window(), "AUTOCAP", QString()));
    EXPECT_FALSE(OpenOptionsPage(&journey.Window(), "Articles", QString()));
    EXPECT_EQ(pages, (QList<int>{12, 27, 26}));

    // The add screen's key with its button: the add/update rules open over the dialog.
    journey.Modals().seen.clear();
    // Unlike the handler before it, this one returns true for the Options dialog, so the journey
    // doesn't close it before the button's window has appeared. That second window isn't a
    // TfmOptions, gets false and is left to the journey.
    journey.Modals().answer = [&](QWidget* window) {
        if (auto* options = qobject_cast<TfmOptions*>(window)) {
            pages << (options->CurrentFrame() ? options->CurrentFrame()->number : -1);
            // Closed once the pressed button's window has come and gone.
            QTimer::singleShot(200, options, [options] { options->reject(); });
            return true;
        }
        return false;
    };
    EXPECT_FALSE(OpenOptionsPage(&journey.Window(), "addUpdate", "AddUpdate"));
    journey.Modals().answer = nullptr;
    // The list still holds 12, 27 and 26 from the calls above, so just the last entry belongs to
    // this call. Had the dialog not opened, the last entry would be 26 and the check would fail.
    EXPECT_EQ(pages.back(), 21);
    QStringList titles;
    for (const auto& seen : journey.Modals().seen)
        titles << seen.title;
    EXPECT_TRUE(titles.contains("Options")) << titles.join(", ").toStdString();
    EXPECT_TRUE(titles.contains("Add and Update Settings")) << titles.join(", ").toStdString();
}

// A new currency chosen in Options and confirmed: the question that follows,
// answered Yes, updates the values of every comic from the online database.
TEST(MainJourneysOptions, ANewCurrencyOffersTheValueUpdate)
{
    TMainJourney journey(5);
    ASSERT_TRUE(journey.IsOpen());
    const QString before = ComicPrefs->LocalCurrency();
    QString asked;
    journey.Modals().seen.clear();
    journey.Modals().answer = [&](QWidget* window) {
        if (auto* options = qobject_cast<TfmOptions*>(window)) {
            // The page that holds the currency box is selected before the control is looked up by
            // name.
            options->SelectTreeForFrameKey(QStringLiteral("customization"), QString());
            auto* combo = qobject_cast<QComboBox*>(options->ControlOf(QStringLiteral("LocalCurrencyIdx")));
            // The new entry has to differ from the current one, or OK would have no change to ask
            // about: from index 0 the box goes to 1, and from index 1 it goes to 2.
            if (combo && combo->count() > 1)
                combo->setCurrentIndex(combo->currentIndex() == 1 ? 2 : 1);
            QTest::mouseClick(options->btOk, Qt::LeftButton);
            return true;
        }
        // The empty check on asked limits the Yes to the first message of this class. A later one,
        // such as the report of the refused update, falls through to false and is left to the
        // journey.
        if (window->metaObject()->className() == QLatin1String("TfmURLMessage") && asked.isEmpty()) {
            // This relies on the journey having added the window to its list before it calls the
            // handler, so that the last entry is the message now in front.
            asked = journey.Modals().seen.back().text;
            // The ampersand that marks a button's shortcut key is taken out before comparing.
            // text() returns a copy, so the button keeps its caption.
            for (auto* button : window->findChildren<QPushButton*>())
                if (button->text().remove(QLatin1Char('&')) == QLatin1String("Yes")) {
                    button->click();
                    return true;
                }
        }
        return false;
    };
    ASSERT_TRUE(journey.TriggerMenu({"Tools", "Options..."}));
    journey.Modals().answer = nullptr;
    EXPECT_NE(ComicPrefs->LocalCurrency(), before);
    EXPECT_TRUE(asked.contains("currency", Qt::CaseInsensitive)) << asked.toStdString();
    // The mark that the currency has changed must be gone once the question has been answered,
    // even though the update itself is refused here.
    EXPECT_FALSE(journey.Window().Root()->CurrencyChanged());
    // The update went to the online database (a closed port here) and said so.
    EXPECT_FALSE(journey.Modals().TextsContaining("refused by the server").isEmpty());
}

// Tools > Field Names: a field renamed with F2 and OK reaches the
// quick-search field menu.
TEST(MainJourneysOptions, FieldNamesRenameReachesTheQuickSearchMenu)
{
    TMainJourney journey(5);
    ASSERT_TRUE(journey.IsOpen());
    QMenu* fields = journey.Window().pmQuickSearchFields;
    ASSERT_NE(fields, nullptr);
    // The value -1 means that no field has been picked yet. The loop tests for it, so the first
    // entry that fits is kept and later ones don't replace it.
    int fieldID = -1;
    QString oldCaption;
    for (QAction* action : fields->actions())
        if (fieldID < 0 && !action->isSeparator() && action->data().toInt() >= 0) {
            fieldID = action->data().toInt();
            oldCaption = action->text();
        }
    ASSERT_GE(fieldID, 0);
    bool renamed = false;
    journey.Modals().answer = [&](QWidget* window) {
        auto* names = qobject_cast<TfmFieldNamesBase*>(window);
        if (!names)
            return false;
        // Rows are matched by field ID and not by caption, as the caption is what changes. FieldOf
        // may give null for a row, hence the test before RawID is read.
        for (int i = 0; i < names->lvFields->topLevelItemCount(); ++i)
            if (names->FieldOf(i) && names->FieldOf(i)->RawID() == fieldID) {
                names->lvFields->setCurrentItem(names->lvFields->topLevelItem(i), 0);
                QTest::mouseClick(names->btRename, Qt::LeftButton);
                // The rename button opens a line edit inside the list. If none appears, renamed
                // stays false and the test fails after the dialog has closed.
                if (auto* editor = names->lvFields->findChild<QLineEdit*>()) {
                    editor->selectAll();
                    QTest::keyClicks(editor, "Zed Renamed");
                    QTest::keyClick(editor, Qt::Key_Return);
                    // The events are processed here so that the edit ended by Return is taken over
                    // by the list before OK is clicked.
                    QApplication::processEvents();
                    renamed = true;
                }
            }
        QTest::mouseClick(names->btOk, Qt::LeftButton);
        return true;
    };
    ASSERT_TRUE(journey.TriggerMenu({"Tools", "Field Names..."}));
    journey.Modals().answer = nullptr;
    EXPECT_TRUE(renamed);
    // The captions are read anew from the window's menu and not from the actions seen earlier,
    // which may no longer exist if the menu was filled again.
    QStringList captions;
    for (QAction* action : journey.Window().pmQuickSearchFields->actions())
        captions << action->text();
    EXPECT_TRUE(captions.contains("Zed Renamed")) << captions.join(", ").toStdString();
    EXPECT_FALSE(captions.contains(oldCaption));
}

// Tools > User Defined Fields: a field added from the type menu and named
// reaches the collection and survives saving and opening the file again.
TEST(MainJourneysOptions, UserDefinedFieldsAddsAFieldThatIsSaved)
{
    TMainJourney journey(5);
    ASSERT_TRUE(journey.IsOpen());
    bool added = false;
    journey.Modals().answer = [&](QWidget* window) {
        auto* fields = qobject_cast<TfmUserDefinedFields*>(window);
        if (!fields)
            return false;
        // The steps wait for the window's own event loop. They write to added through a reference,
        // so the test must stay in this function until they have run, which the wait below is for.
        QTimer::singleShot(0, fields, [&added, fields] {
            // The field type serves as the index into the menu, so the menu's entries must stand
            // in the same order as the type values.
            fields->pmFieldTypes->actions().value(ftString)->trigger();
            if (auto* editor = fields->cxTreeFields->findChild<QLineEdit*>()) {
                editor->setText(QStringLiteral("Journey Note"));
                QTest::keyClick(editor, Qt::Key_Return);
                // Two rounds are made because handling the first events can post further ones, and
                // the new name must have arrived before OK is clicked.
                QApplication::processEvents();
                QApplication::processEvents();
                added = true;
            }
            QTest::mouseClick(fields->btOK, Qt::LeftButton);
        });
        return true;
    };
    ASSERT_TRUE(journey.TriggerMenu({"Tools", "User Defined Fields"}));
    // Both conditions are needed: added alone would be true while the window is still open, and
    // the absence of a modal window alone could hold before the steps have started. The handler is
    // removed after this wait, not before.
    EXPECT_TRUE(WaitFor([&] { return added && !QApplication::activeModalWidget(); }, 10000));
    journey.Modals().answer = nullptr;
    // The labels are fetched through Root() on each call. The same function can then be used after
    // SaveAndReopen without holding on to objects from before it.
    const auto labels = [&journey] {
        QStringList found;
        for (TDataItem* each : journey.Window().Root()->MetaInfo()->UserFieldList())
            found << static_cast<TUserDefinedField*>(each)->FieldLabel();
        return found;
    };
    EXPECT_TRUE(labels().contains("Journey Note")) << labels().join(", ").toStdString();
    journey.SaveAndReopen();
    EXPECT_TRUE(labels().contains("Journey Note")) << labels().join(", ").toStdString();
}

// Tools > Maintenance > Convert Currency: a factor typed in the window
// multiplies the comics' prices.
TEST(MainJourneysOptions, ConvertCurrencyMultipliesThePrices)
{
    TMainJourney journey(5);
    ASSERT_TRUE(journey.IsOpen());
    std::vector<TMoney> before;
    for (TDataItem* item : *journey.Window().Root()->ItemList())
        before.push_back(static_cast<TComic*>(item)->CoverPrice());
    // Without a price above zero the test would prove nothing, since doubling zero leaves zero.
    ASSERT_TRUE(std::any_of(before.begin(), before.end(), [](TMoney price) { return price > 0; }));
    journey.Modals().answer = [](QWidget* window) {
        auto* convert = qobject_cast<TfmConvertCurrency*>(window);
        if (!convert)
            return false;
        convert->edFactor->selectAll();
        QTest::keyClicks(convert->edFactor, "2");
        QTest::mouseClick(convert->btOK, Qt::LeftButton);
        return true;
    };
    ASSERT_TRUE(journey.TriggerMenu({"Tools", "Maintenance", "Convert Currency..."}));
    journey.Modals().answer = nullptr;
    // Prices are paired with comics by position, so this relies on the conversion keeping the
    // order of the list.
    size_t i = 0;
    for (TDataItem* item : *journey.Window().Root()->ItemList()) {
        // Because i is raised here, the failure message counts comics from 1. A price of 3 must
        // become 6, while a negative one such as -1 must stay -1 and not become -2.
        const TMoney price = before[i++];
        EXPECT_EQ(static_cast<TComic*>(item)->CoverPrice(), price < 0 ? price : price * 2) << i;
    }
}

// Cancel in the Convert Currency window changes nothing, so the file is not
// written; OK writes it.
TEST(MainJourneysOptions, ConvertCurrencySavesOnlyWhenItConverted)
{
    TMainJourney journey(3);
    ASSERT_TRUE(journey.IsOpen());
    const std::filesystem::path file = journey.FileName().toStdString();
    // The file is dated back by a day so that a save shows up in its time even when it follows
    // within the clock's resolution. Subtracting whole hours from the file's own time keeps the
    // fraction that the file system stored, which the equality check below needs.
    const auto old = std::filesystem::last_write_time(file) - std::chrono::hours(24);
    std::filesystem::last_write_time(file, old);
    // Both runs type the same factor and differ in the button alone, so a difference in the file's
    // time comes from Cancel or OK. The result is kept in a variable so that the handler is
    // removed before returning.
    const auto press = [&journey](bool ok) {
        journey.Modals().answer = [ok](QWidget* window) {
            auto* convert = qobject_cast<TfmConvertCurrency*>(window);
            if (!convert)
                return false;
            convert->edFactor->selectAll();
            QTest::keyClicks(convert->edFactor, "2");
            QTest::mouseClick(ok ? convert->btOK : convert->btCancel, Qt::LeftButton);
            return true;
        };
        const bool triggered = journey.TriggerMenu({"Tools", "Maintenance", "Convert Currency..."});
        journey.Modals().answer = nullptr;
        return triggered;
    };
    // Cancel has to come first: after a save the file would no longer carry the old time to
    // compare with.
    ASSERT_TRUE(press(false));
    EXPECT_EQ(std::filesystem::last_write_time(file), old) << "cancelled, so not saved";
    ASSERT_TRUE(press(true));
    EXPECT_NE(std::filesystem::last_write_time(file), old);
}

} // namespace

namespace {

// Tools > Field Names: built-in fields renamed with F2 and OK show their new
// names on the details page of the comic shown.
TEST(MainJourneysOptions, FieldNamesRenameReachesTheDetailsPage)
{
    TMainJourney journey(5);
    ASSERT_TRUE(journey.IsOpen());
    // The templates lie beside the program, which the tests are not.
    journey.Window().InitDetailsTemplates(BuildDir() + QStringLiteral("/Templates/"), QString());
    journey.ClickRow(0);
    // The page must have finished its first display before the renaming starts. Otherwise the new
    // names could turn up through that first load, and the test would not show that an already
    // displayed page is refreshed.
    ASSERT_TRUE(WaitFor([&] { return DetailsPageText(journey.Window()).contains(QStringLiteral("Publisher")); }, 30000));
    const std::map<int, QString> renames = {{BookFieldID::dfPublisher, QStringLiteral("Zed Imprint House")},
                                            {BookFieldID::dfSeries, QStringLiteral("Zed Run Of Books")}};
    int renamed = 0;
    journey.Modals().answer = [&](QWidget* window) {
        auto* names = qobject_cast<TfmFieldNamesBase*>(window);
        if (!names)
            return false;
        for (int i = 0; i < names->lvFields->topLevelItemCount(); ++i) {
            const TDataField* field = names->FieldOf(i);
            // A row without a field gets end(), the same result as a field that isn't in the map,
            // so one test skips both kinds.
            const auto rename = field ? renames.find(field->RawID()) : renames.end();
            if (rename == renames.end())
                continue;
            names->lvFields->setCurrentItem(names->lvFields->topLevelItem(i), 0);
            QTest::mouseClick(names->btRename, Qt::LeftButton);
            // The editor of an earlier rename may linger until deleted.
            const QList<QLineEdit*> editors = names->lvFields->findChildren<QLineEdit*>();
            // The visible editor is searched for, because findChild could return the one left over
            // from the first rename, and the second name would then be typed into the wrong box.
            const auto open = std::find_if(editors.begin(), editors.end(), [](QLineEdit* e) { return e->isVisible(); });
            if (open != editors.end()) {
                QLineEdit* editor = *open;
                editor->selectAll();
                QTest::keyClicks(editor, rename->second);
                QTest::keyClick(editor, Qt::Key_Return);
                QApplication::processEvents();
                ++renamed;
            }
        }
        QTest::mouseClick(names->btOk, Qt::LeftButton);
        return true;
    };
    ASSERT_TRUE(journey.TriggerMenu({"Tools", "Field Names..."}));
    journey.Modals().answer = nullptr;
    // Two fields are to be renamed, so the count must be 2. A lower count means that a row was
    // missing or its editor didn't open, and waiting for the page would be pointless.
    ASSERT_EQ(renamed, int(renames.size()));
    // The page of the comic shown follows at once, without another click.
    for (const auto& [id, name] : renames)
        EXPECT_TRUE(WaitFor([&, name = name] { return DetailsPageText(journey.Window()).contains(name); }, 30000))
            << name.toStdString() << " in:\n" << DetailsPageText(journey.Window()).toStdString();
}

} // namespace

namespace {

// Opens Tools > User Defined Fields and runs the steps in the window, then OK.
bool InUserDefinedFields(TMainJourney& journey, std::function<void(TfmUserDefinedFields*)> steps)
{
    // The result is true when the menu entry was found, the steps ran and no modal window is left
    // within 10 seconds. Since done is a local that the delayed steps write to, the function waits
    // for them before it returns.
    bool done = false;
    journey.Modals().answer = [&](QWidget* window) {
        auto* fields = qobject_cast<TfmUserDefinedFields*>(window);
        if (!fields)
            return false;
        // The steps are copied into the timer's function, because that runs after the handler has
        // returned.
        QTimer::singleShot(0, fields, [&done, fields, steps] {
            steps(fields);
            QTest::mouseClick(fields->btOK, Qt::LeftButton);
            // This is set after the click on OK has returned, so questions that OK asks during the
            // click have been dealt with by then.
            done = true;
        });
        return true;
    };
    const bool opened = journey.TriggerMenu({"Tools", "User Defined Fields"});
    const bool closed = WaitFor([&] { return done && !QApplication::activeModalWidget(); }, 10000);
    journey.Modals().answer = nullptr;
    return opened && closed;
}

// The field's type chosen in the window's type column, as a person picks
// it from the column's list and leaves it with Tab.
void ChooseFieldType(TfmUserDefinedFields* fields, const QString& caption, TUserFieldType type)
{
    // The iterator also visits nested entries, and those without a definition are skipped. When no
    // caption matches, the function returns without a sign of it, so callers have to check the
    // field's type afterwards.
    for (QTreeWidgetItemIterator it(fields->cxTreeFields); *it; ++it) {
        const TUserDefinedFieldDefinition* definition = fields->DefinitionOf(*it);
        if (!definition || definition->mCaption != caption)
            continue;
        // Column 1 holds the type. Making the cell current and then editing it creates the combo
        // box that the loop below looks for.
        fields->cxTreeFields->setCurrentItem(*it, 1);
        fields->cxTreeFields->editItem(*it, 1);
        QApplication::processEvents();
        for (auto* types : fields->cxTreeFields->findChildren<QComboBox*>())
            if (types->isVisible()) {
                // The type's value is used as the index in the list, so the list must keep the
                // order of the type values. Tab then ends the edit, which hands the choice to the
                // window.
                types->setCurrentIndex(type);
                QTest::keyClick(types, Qt::Key_Tab);
            }
        QApplication::processEvents();
        QApplication::processEvents();
        return;
    }
}

// As a new user tries it: a text field is added and filled, changed to a
// number, and the comic's edit screen from the main window steps to the
// next comic on its User Defined tab, showing each comic's number.
TEST(MainJourneysOptions, AfterATypeChangeTheEditScreenStepsToTheNextComic)
{
    TMainJourney journey(5);
    ASSERT_TRUE(journey.IsOpen());
    // The field starts as text so that the later change to a number has stored text values to
    // convert.
    ASSERT_TRUE(InUserDefinedFields(journey, [](TfmUserDefinedFields* fields) {
        fields->pmFieldTypes->actions().value(ftString)->trigger();
        if (auto* editor = fields->cxTreeFields->findChild<QLineEdit*>()) {
            editor->setText(QStringLiteral("Shelf"));
            QTest::keyClick(editor, Qt::Key_Return);
            QApplication::processEvents();
            QApplication::processEvents();
        }
    }));
    // This reference is used until the end of the test, which works because the collection isn't
    // reopened in between.
    TMetaInfo& meta = *journey.Window().Root()->MetaInfo();
    // The field is looked up by its label at each use, so no pointer to it is carried across the
    // change of type.
    const auto shelf = [&meta]() -> TUserDefinedField* {
        for (TDataItem* each : meta.UserFieldList())
            if (auto* field = static_cast<TUserDefinedField*>(each); field->FieldLabel() == QStringLiteral("Shelf"))
                return field;
        return nullptr;
    };
    ASSERT_NE(shelf(), nullptr);
    // Each comic gets a shelf number of its own: 10, 11, ...
    int next = 10;
    // With five comics the values are 10 to 14 and next ends at 15, which serves below as the
    // upper limit that is itself excluded.
    for (TDataItem* item : *journey.Window().Root()->ItemList()) {
        auto value = std::make_unique<TUserDefinedValue>(&item->UserValues(), &item->UserValues(), shelf());
        value->SetValue(QString::number(next++));
        item->UserValues().AddOwned(std::move(value));
    }

    // The type column's choice, Number, confirmed in the question.
    auto& warning = TfmUserDefinedFields::WarningHook();
    // The hook is reached without a window object, so it is shared state. Its earlier content is
    // kept here to be put back after the type change.
    const auto previous = warning;
    warning = [](const QString&, bool&) { return true; };
    // OK's question about the values that change is answered Yes.
    SetYesNoHandler([](const QString&) { return mrYes; });
    ASSERT_TRUE(InUserDefinedFields(journey, [](TfmUserDefinedFields* fields) {
        ChooseFieldType(fields, QStringLiteral("Shelf"), ftNumber);
    }));
    warning = previous;
    SetYesNoHandler(nullptr);
    ASSERT_NE(shelf(), nullptr);
    // The class of the data field is checked, since the label would be the same whether or not the
    // type had changed.
    ASSERT_NE(dynamic_cast<TIntegerDataField*>(shelf()->DataField()), nullptr) << "the field is a number now";
    // The ID is read after the type change because the edit screen's control is named after it, as
    // in control_ followed by the number.
    const int number = shelf()->DataField()->RawID();

    std::vector<int> shown;
    journey.Modals().answer = [&](QWidget* window) {
        auto* form = qobject_cast<TfmComic*>(window);
        if (!form)
            return false;
        QTimer::singleShot(0, form, [&shown, form, number] {
            form->pcMain->setCurrentWidget(form->tsUserDefined);
            QApplication::processEvents();
            // The box is searched for again at each reading, in case stepping to another comic
            // replaces it. A missing box, or one that isn't a spin box, gives -1, which lies
            // outside 10 to 14 and fails the test.
            const auto value = [form, number] {
                auto* box = form->findChild<QSpinBox*>(QStringLiteral("control_%1").arg(number));
                return box ? box->value() : -1;
            };
            shown.push_back(value());
            // The first number is noted before this click and the second after it, so shown holds
            // exactly two entries when the steps have run through.
            QTest::mouseClick(form->btNext, Qt::LeftButton);
            QApplication::processEvents();
            shown.push_back(value());
            form->btOkClick();
        });
        return true;
    };
    // The edit screen opens on the selected comic. Starting at the first row of five leaves a
    // comic to step to.
    journey.ClickRow(0);
    ASSERT_TRUE(journey.TriggerMenu({"Edit", "Edit One Comic..."}));
    EXPECT_TRUE(WaitFor([&] { return shown.size() == 2 && !QApplication::activeModalWidget(); }, 30000));
    journey.Modals().answer = nullptr;
    ASSERT_EQ(shown.size(), 2u);
    // The order of rows on screen need not be the order in which the numbers were given, so 13
    // followed by 10 would be as good as 10 followed by 11. The range and the difference are what
    // is checked.
    for (int value : shown)
        EXPECT_TRUE(value >= 10 && value < next) << value << ": a comic's number, kept by the change";
    EXPECT_NE(shown[0], shown[1]) << "the next comic's own number";
}

// As a person changes a field of several names into a single pick list in
// the User Defined Fields window: the question says how many names are
// lost, Yes applies it, and each comic keeps its first name in the file.
TEST(MainJourneysOptions, AFieldOfSeveralNamesBecomesOneNameAfterTheQuestion)
{
    TMainJourney journey(4);
    ASSERT_TRUE(journey.IsOpen());
    // This reference is for the time before SaveAndReopen; the checks at the end take the root
    // anew from the window.
    TRootItem& root = *journey.Window().Root();
    TUserDefinedField* signers = root.MetaInfo()->AddUserField(QStringLiteral("Signed by"),
                                                                QStringLiteral("multilookup"), -1, -1, {kListTypeMain});
    ASSERT_NE(signers, nullptr);
    TLookupList* names = root.LookupListFromField(signers->DataField());
    ASSERT_NE(names, nullptr);
    for (TDataItem* comic : *root.ItemList()) {
        auto owned = std::make_unique<TUserDefinedValue>(&comic->UserValues(), &comic->UserValues(), signers);
        // The plain pointer is taken before ownership moves to the comic's values, and it is used
        // afterwards to fill in the names.
        TUserDefinedValue* value = owned.get();
        comic->UserValues().AddOwned(std::move(owned));
        // The order matters: Ann is added first, and the first name is the one that must remain
        // after the change.
        for (const char* name : {"Ann Signer", "Bob Signer"})
            value->getMultiValueAsRefList().Add(names->GetLookupItemByName(QString::fromLatin1(name)));
        value->SetValue(TUserValueInList{});
    }
    // Reopening here means that the type change works on names read back from the file, not on the
    // objects just built.
    journey.SaveAndReopen();
    const int comics = journey.ComicCount();

    QStringList questions;
    bool visited = false;
    journey.Modals().answer = [&](QWidget* window) {
        if (auto* fields = qobject_cast<TfmUserDefinedFields*>(window)) {
            // The handler meets this window again when a question in front of it closes. The
            // exchange lets the steps be scheduled the first time only, and the window still
            // counts as answered each time.
            if (std::exchange(visited, true))
                return true;
            QTimer::singleShot(0, fields, [fields] {
                ChooseFieldType(fields, QStringLiteral("Signed by"), ftLookup);
                QTest::mouseClick(fields->btOK, Qt::LeftButton);
            });
            return true;
        }
        // The questions in front of the window are read and answered Yes.
        QStringList texts;
        // The texts of all labels are joined because the question's wording may be in any of them,
        // and the check below searches for a part of it.
        for (QLabel* label : window->findChildren<QLabel*>())
            texts << label->text();
        for (QPushButton* button : window->findChildren<QPushButton*>())
            if (QString(button->text()).remove(u'&') == QStringLiteral("Yes") && button->isVisible()) {
                questions << texts.join(u' ');
                // The click is postponed until the handler has returned, so the question is
                // answered from the event loop and not while it is still being handed to the
                // handler.
                QTimer::singleShot(0, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
                return true;
            }
        return false;
    };
    ASSERT_TRUE(journey.TriggerMenu({"Tools", "User Defined Fields"}));
    // The flag visited is set when the window is first met, before its steps run, so it is the
    // second condition that waits for the window and its questions to close.
    EXPECT_TRUE(WaitFor([&] { return visited && !QApplication::activeModalWidget(); }, 10000));
    journey.Modals().answer = nullptr;
    // With four comics the question must contain "4 values". Other questions may be asked as well,
    // so one match among them is enough.
    EXPECT_TRUE(std::any_of(questions.begin(), questions.end(), [&](const QString& text) {
        return text.contains(QStringLiteral("%1 values").arg(comics));
    })) << questions.join(u'\n').toStdString();

    // Saving and opening again makes the checks below look at what was written to the file.
    journey.SaveAndReopen();
    TRootItem& reopened = *journey.Window().Root();
    TUserDefinedField* field = nullptr;
    for (TDataItem* each : reopened.MetaInfo()->UserFieldList())
        if (auto* candidate = static_cast<TUserDefinedField*>(each);
            candidate->FieldLabel() == QStringLiteral("Signed by"))
            field = candidate;
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->FieldType(), ftLookup);
    // Each comic held Ann and Bob, so the exact comparison also shows that Bob is gone and not
    // merely that Ann is there.
    for (TDataItem* comic : *reopened.ItemList())
        EXPECT_EQ(comic->getValueAsString(field->DataField(), false).toStdString(), "Ann Signer");
}

} // namespace
