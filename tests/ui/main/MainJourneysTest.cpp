// A person's journeys through the main window the program makes: context
// menus of every view, the add keys, every menu command in turn, and the
// program itself on a virtual X server.
#include "ui/main/MainJourney.h"

#include "comic/cComic.h"
#include "comic/cComicRoot.h"
#include "comic/cComicSection.h"
#include "model/cData.h"
#include "model/cRootItem.h"
#include "ui/edit/fEditRating.h"
#include "ui/main/cDetailsPage.h"
#include "ui/main/cMainViews.h"
#include "support/VirtualX.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QLabel>
#include <QFileInfo>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace ik::test;

namespace {

// The visible entries of a menu, "&" marks removed, sub-menus by title.
QStringList Entries(const QMenu* menu)
{
    // A null menu gives an empty list, so callers that must tell "no menu" from "no entries" test
    // the pointer themselves.
    QStringList entries;
    if (!menu)
        return entries;
    for (QAction* action : menu->actions())
        if (!action->isSeparator() && action->isVisible())
            entries << PlainCaption(action->menu() ? action->menu()->title() : action->text());
    return entries;
}

::testing::AssertionResult HasEntries(const QMenu* menu, const QStringList& wanted)
{
    // Checked apart from the entries, so that a right-click that opened nothing is not reported as
    // a missing caption.
    if (!menu)
        return ::testing::AssertionFailure() << "no menu opened";
    // The check stops at the first caption missing and prints what the menu did hold. Entries
    // beyond the wanted ones are accepted.
    const QStringList entries = Entries(menu);
    for (const QString& entry : wanted)
        if (!entries.contains(entry))
            return ::testing::AssertionFailure()
                   << "\"" << entry.toStdString() << "\" missing from " << entries.join(" | ").toStdString();
    return ::testing::AssertionSuccess();
}

// The item menu of the list, thumbnails, cover flow and cards: the comic
// commands a person looks for on a comic.
const QStringList kItemMenuEntries = {"Edit One Comic...", "Duplicate Comic...", "Remove Comic(s)...",
                                      "Search Cover",      "Loan Comic",         "Update Value",
                                      "Relink Almanex variant", "Submit to Tessel", "Collection Status"};

TComic* CurrentComicOf(TMainJourney& journey)
{
    // Null when there is no current entry or it is not a comic; callers assert on it before use.
    return dynamic_cast<TComic*>(journey.Window().CurrentComic());
}

// --- Context menus ---

TEST(MainJourneys, RightClickOnAComicRowOpensTheItemMenuOnThatComic)
{
    TMainJourney journey(20);
    ASSERT_TRUE(journey.IsOpen());
    ASSERT_EQ(journey.ListRowCount(), 20);
    // Another row is selected first, so the right-click on row 4 has to move the selection. A menu
    // that kept acting on the old selection would show up here.
    journey.ClickRow(1);
    QMenu* menu = journey.RightClickRow(4);
    EXPECT_TRUE(HasEntries(menu, kItemMenuEntries));
    EXPECT_EQ(journey.Views().tlMain->currentIndex().row(), 4) << "the menu acts on the row clicked";
    EXPECT_EQ(journey.Window().SelectedEntryCount(), 1);

    // Its entries act: the status move reaches the comic and the file.
    TComic* comic = CurrentComicOf(journey);
    ASSERT_NE(comic, nullptr);
    // The text is kept because SaveAndReopen loads the collection anew: the comic is found again
    // by its display string, not by the pointer taken before.
    const QString issue = comic->DisplayString();
    ASSERT_TRUE(menu);
    // The sub-menu may be a child of the menu or of the window, so both are searched.
    QMenu* status = menu->findChild<QMenu*>(QStringLiteral("subContextStatus"));
    if (!status)
        status = journey.Window().findChild<QMenu*>(QStringLiteral("subContextStatus"));
    ASSERT_NE(status, nullptr);
    QAction* sold = nullptr;
    for (QAction* action : status->actions())
        if (PlainCaption(action->text()) == "Add to Sold")
            sold = action;
    ASSERT_TRUE(journey.ClickMenuPath(menu, {status->menuAction(), sold}));
    EXPECT_EQ(comic->CollectionStatus(), csSold);
    journey.SaveAndReopen();
    int soldInFile = 0;
    // Fetched after the reopening, since the root from before belongs to the collection that was
    // closed.
    auto& root = static_cast<TComicRoot&>(*journey.Window().Root());
    for (int i = 0; i < root.ItemList()->Count(); ++i)
        if (root.ItemList()->getItem(i)->DisplayString() == issue)
            soldInFile += root.ItemList()->getItem(i)->CollectionStatus() == csSold;
    // Exactly one: zero means the status was not saved, more than one that it spread to other
    // comics with the same display string.
    EXPECT_EQ(soldInFile, 1);

    // The header's menu offers the columns and freezing them.
    QHeaderView* header = journey.Views().tlMain->header();
    // The column is looked up five pixels in from the right edge. Where no column reaches that far
    // the lookup gives -1, which is raised to 0, the first logical column.
    const int lastColumn = std::max(header->logicalIndexAt(header->width() - 5), 0);
    QMenu* headerMenu =
        journey.RightClick(header->viewport(), QPoint(header->sectionViewportPosition(lastColumn) + 5, header->height() / 2));
    EXPECT_TRUE(HasEntries(headerMenu, {"Freeze Column"}));
}

TEST(MainJourneys, RightClickOnAFolderOpensTheFolderMenuPreparedForIt)
{
    TMainJourney journey(20);
    ASSERT_TRUE(journey.IsOpen());
    QTreeView* tree = journey.Views().tvMain;
    // Rows under a collapsed parent have no rectangle, so the tree is expanded before any position
    // is asked for.
    tree->expandAll();
    // The first folder below the collection.
    const QModelIndex rootRow = tree->model()->index(0, 0);
    ASSERT_TRUE(tree->model()->rowCount(rootRow) > 0);
    const QModelIndex folder = tree->model()->index(0, 0, rootRow);
    tree->scrollTo(folder);
    // Taken after the scrolling, as a scroll moves the rectangle. The click and the right-click
    // share this point, so the menu is prepared for the folder just made current.
    const QPoint point = tree->visualRect(folder).center();
    journey.Click(tree->viewport(), point);
    QMenu* menu = journey.RightClick(tree->viewport(), point);
    // The folders are series: the pick-list commands name them.
    EXPECT_TRUE(HasEntries(menu, {"Edit Series...", "Manage Series List..."}));
    // Series folders: the completed mark is offered for the folder clicked.
    EXPECT_TRUE(HasEntries(menu, {"Mark as Completed"}));
    // An open popup would swallow the next click, so it is closed before the root is tried.
    journey.CloseMenus();

    // The collection root opens no folder menu.
    journey.Click(tree->viewport(), tree->visualRect(rootRow).center());
    EXPECT_EQ(journey.RightClick(tree->viewport(), tree->visualRect(rootRow).center()), nullptr);
}

TEST(MainJourneys, RightClickInThumbnailsCoverFlowAndCardsOpensTheItemMenuOnTheItem)
{
    TMainJourney journey(20);
    ASSERT_TRUE(journey.IsOpen());
    // Pointers to members let one loop body serve three views whose widgets are separate fields.
    const struct {
        int tab;
        QListView* TMainViews::*widget;
        const char* name;
    } views[] = {{TMainViews::vThumbnails, &TMainViews::tnView, "thumbnails"},
                 {TMainViews::vCoverFlow, &TMainViews::tnCoverFlow, "cover flow"},
                 {TMainViews::vCards, &TMainViews::cxMainCardView, "cards"}};
    for (const auto& view : views) {
        // Names the view in each failure message, which would otherwise be the same for all three.
        SCOPED_TRACE(view.name);
        journey.ShowView(view.tab);
        QListView* widget = journey.Views().*view.widget;
        ASSERT_TRUE(widget->isVisible());
        const int row = view.tab == TMainViews::vCoverFlow ? 0 : 2;
        QMenu* menu = journey.RightClick(widget->viewport(), journey.ItemPoint(widget, row));
        EXPECT_TRUE(HasEntries(menu, kItemMenuEntries));
        // The selection is compared by row because opening the menu on an item must select it
        // first; together with the count of one, nothing else may stay selected.
        EXPECT_TRUE(widget->selectionModel()->isSelected(widget->model()->index(row, 0)))
            << "the item right-clicked is the one the menu acts on";
        EXPECT_EQ(journey.Window().SelectedEntryCount(), 1);
        journey.CloseMenus();
    }
}

// --- The add keys ---

TEST(MainJourneys, InsertAddsOnlineAndShiftInsertAddsOneComicByHand)
{
    TMainJourney journey(20);
    ASSERT_TRUE(journey.IsOpen());
    journey.ClickRow(0);
    journey.Modals().seen.clear();
    journey.Press(QKeySequence(Qt::Key_Insert));
    // On an ambiguous key Qt runs neither command, so this warning would explain why nothing
    // opened.
    EXPECT_TRUE(journey.Warnings().Containing("Ambiguous shortcut").isEmpty());
    // No answer is set for this window, so the journey deals with it by itself and the comic count
    // must stay as it was.
    ASSERT_FALSE(journey.Modals().seen.isEmpty()) << "Ins opened nothing";
    EXPECT_EQ(journey.Modals().seen.front().kind, "TfmAddFromAlmanexComic");
    EXPECT_EQ(journey.ComicCount(), 20);

    // The manual add screen, confirmed: one comic more, kept in the file.
    journey.Modals().seen.clear();
    // The handler accepts any window that has a btOK button and leaves the others alone. It is
    // removed right after the key press so that it cannot confirm later windows.
    journey.Modals().answer = [](QWidget* window) {
        auto* ok = window->findChild<QPushButton*>(QStringLiteral("btOK"));
        if (!ok)
            return false;
        ok->click();
        return true;
    };
    journey.Press(QKeySequence(Qt::SHIFT | Qt::Key_Insert));
    journey.Modals().answer = nullptr;
    ASSERT_FALSE(journey.Modals().seen.isEmpty()) << "Shift+Ins opened nothing";
    EXPECT_EQ(journey.ComicCount(), 21);
    // The count is taken again from the file, which shows that the new comic was saved and not
    // just listed.
    journey.SaveAndReopen();
    EXPECT_EQ(journey.ComicCount(), 21);
}

// Two commands on one key: Qt runs neither and logs an ambiguity.
TEST(MainJourneys, NoTwoCommandsOfTheWindowShareAKey)
{
    TMainJourney journey(5);
    ASSERT_TRUE(journey.IsOpen());
    // The window is part of the key: the same shortcut in two different windows is no clash, as Qt
    // matches it within the active one.
    std::map<std::pair<QWidget*, QString>, QStringList> owners;
    for (QAction* action : journey.Window().findChildren<QAction*>()) {
        // These shortcuts work only while their own widget, or a child of it, has the focus, so
        // they may repeat a key of the window.
        if (action->shortcutContext() == Qt::WidgetShortcut || action->shortcutContext() == Qt::WidgetWithChildrenShortcut)
            continue;
        // A set, because one command may sit in a menu and on a toolbar of the same window, and
        // that is still one owner.
        std::set<QWidget*> windows;
        for (QObject* object : action->associatedObjects())
            if (auto* widget = qobject_cast<QWidget*>(object))
                windows.insert(widget->window());
        for (const QKeySequence& keys : action->shortcuts())
            for (QWidget* window : windows)
                owners[{window, keys.toString()}] << action->objectName();
    }
    for (const auto& [key, names] : owners) {
        // What counts is the number of different object names. With acAddByQuery and acAddItem
        // both on Ins, the list would hold two names and the check would fail, naming both.
        QStringList distinct = names;
        distinct.removeDuplicates();
        EXPECT_EQ(distinct.size(), 1) << key.second.toStdString() << " is the key of " << distinct.join(", ").toStdString();
    }
    EXPECT_EQ(journey.Window().Command("acAddByQuery")->shortcut(), QKeySequence(Qt::Key_Insert));
    EXPECT_EQ(journey.Window().Command("acAddItem")->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_Insert));
    EXPECT_EQ(PlainCaption(journey.Window().Command("acAddItem")->text()), "Add One Comic Manually...");
    EXPECT_EQ(PlainCaption(journey.Window().Command("acEditItem")->text()), "Edit One Comic...");
    EXPECT_EQ(journey.Window().Command("acLoanItem")->text(), "Loan Comic");
}

// --- The context bars ---

int VisibleBars(TfmMain& window)
{
    // A bar that does not exist counts as not visible, so the result runs from 0 to 2.
    int visible = 0;
    for (const char* name : {"pnContext", "pnMultipleContext"})
        if (auto* bar = window.findChild<QWidget*>(QString::fromLatin1(name)); bar && bar->isVisible())
            ++visible;
    return visible;
}

TEST(MainJourneys, ASecondSelectedComicSwapsTheContextBarWithoutMovingTheViews)
{
    TMainJourney journey(20);
    ASSERT_TRUE(journey.IsOpen());
    TfmMain& window = journey.Window();
    auto* single = window.findChild<QWidget*>(QStringLiteral("pnContext"));
    auto* multiple = window.findChild<QWidget*>(QStringLiteral("pnMultipleContext"));
    ASSERT_TRUE(single && multiple);
    QWidget* list = journey.Views().tlMain;
    // Measured in the window's coordinates, so it changes when something above the list grows,
    // shrinks or appears.
    const auto listTop = [&] { return list->mapTo(&window, QPoint(0, 0)).y(); };

    journey.ClickRow(1);
    RunEvents(50);
    EXPECT_TRUE(single->isVisible());
    EXPECT_FALSE(multiple->isVisible());
    // The reference position, taken with the single bar showing and after the events have run, so
    // that the layout has settled. Measured earlier, it might still be the height without a bar.
    const int top = listTop();

    journey.ClickRow(2, Qt::ControlModifier);
    RunEvents(50);
    EXPECT_EQ(window.SelectedEntryCount(), 2);
    EXPECT_FALSE(single->isVisible()) << "the multiple-selection bar replaces the single one";
    EXPECT_TRUE(multiple->isVisible());
    auto* count = window.findChild<QLabel*>(QStringLiteral("laSelectionCount"));
    ASSERT_NE(count, nullptr);
    EXPECT_TRUE(count->isVisible());
    // The space after the digit matters: a count such as 20 also starts with 2.
    EXPECT_TRUE(count->text().startsWith("2 ")) << count->text().toStdString();
    EXPECT_EQ(listTop(), top) << "the views stay where they were";

    // A click without Ctrl drops the two-comic selection, so the bars have to swap back.
    journey.ClickRow(3);
    RunEvents(50);
    EXPECT_TRUE(single->isVisible());
    EXPECT_FALSE(multiple->isVisible());
    EXPECT_EQ(listTop(), top);

    // Batch Link on two comics, its window closed: still one bar.
    journey.ClickRow(4, Qt::ControlModifier);
    ASSERT_EQ(window.SelectedEntryCount(), 2);
    ASSERT_TRUE(journey.TriggerMenu({"Tessel", "Batch Link Comics"}));
    RunEvents(50);
    // Opening and closing the command's window makes the main window active again, which must not
    // bring up the second bar beside the first.
    EXPECT_EQ(VisibleBars(window), 1);
    EXPECT_EQ(listTop(), top);
}

// --- The views' calls into the window ---

// The shelf under the thumbnails follows their size, and the size commands
// stop at the slider's ends.
TEST(MainJourneys, TheShelfFollowsTheThumbnailSize)
{
    TMainJourney journey(30);
    ASSERT_TRUE(journey.IsOpen());
    journey.ShowView(TMainViews::vThumbnails);
    QListView* thumbs = journey.Views().tnView;
    QMenu* shelves = journey.Window().findChild<QMenu*>(QStringLiteral("subShelfLooks"));
    ASSERT_NE(shelves, nullptr);
    QAction* wood = nullptr;
    for (QAction* action : shelves->actions())
        if (action->text() == "Wood (dark)")
            wood = action;
    ASSERT_NE(wood, nullptr);
    QAction* view = nullptr;
    for (QAction* top : journey.Window().menuBar()->actions())
        if (PlainCaption(top->text()) == "View")
            view = top;
    // With no menu given, the path starts at the menu bar, so it has to begin with the top-level
    // View action.
    ASSERT_TRUE(journey.ClickMenuPath(nullptr, {view, shelves->menuAction(), wood}));
    // The shelf is drawn as a texture brush in the viewport's palette. Without a texture the image
    // is null and its height 0, which the check for the classic look relies on.
    const auto shelfHeight = [thumbs] {
        return thumbs->viewport()->palette().brush(QPalette::Base).textureImage().height();
    };
    // The menu is opened anew for each step because choosing an entry closes it. The result is
    // false when the entry could not be clicked.
    const auto enlarge = [&journey, thumbs] {
        QMenu* menu = journey.RightClick(thumbs->viewport(), journey.ItemPoint(thumbs, 0));
        return journey.ClickMenuEntry(menu, "Larger Thumbnails");
    };
    ASSERT_TRUE(enlarge());
    // Kept as a number, since the next step changes the grid and the comparison needs the old
    // height.
    const int gridBefore = thumbs->gridSize().height();
    EXPECT_EQ(shelfHeight(), gridBefore);
    ASSERT_TRUE(enlarge());
    EXPECT_GT(thumbs->gridSize().height(), gridBefore);
    EXPECT_EQ(shelfHeight(), thumbs->gridSize().height()) << "one shelf board per row of covers";

    // Back to the classic look: no boards left under the covers.
    QAction* classic = shelves->actions().value(0);
    ASSERT_TRUE(journey.ClickMenuPath(nullptr, {view, shelves->menuAction(), classic}));
    // A change of size is what would put a board back, so one is made after the switch. If the
    // covers are already at their largest the command is off, and that is accepted instead.
    ASSERT_TRUE(enlarge() || !journey.Window().Command("acThumbSizeIncrease")->isEnabled());
    EXPECT_EQ(shelfHeight(), 0);

    // At the largest size the command that enlarges is off.
    QAction* larger = journey.Window().Command("acThumbSizeIncrease");
    // The guard ends the loop after a hundred steps if the command never turns itself off; the
    // expectation below then fails instead of the test hanging.
    for (int guard = 0; guard < 100 && larger->isEnabled(); ++guard)
        enlarge();
    EXPECT_FALSE(larger->isEnabled());
    EXPECT_TRUE(journey.Window().Command("acThumbSizeDecrease")->isEnabled());
}

// --- Built windows reached where a person opens them ---

TEST(MainJourneys, BuiltWindowsOpenFromTheirCommands)
{
    TMainJourney journey(20);
    ASSERT_TRUE(journey.IsOpen());
    // The commands below act on the current comic, so one is selected first.
    journey.ClickRow(2);
    // Add Multiple opens the batch form; cancelled, nothing is added.
    journey.Modals().seen.clear();
    ASSERT_TRUE(journey.TriggerMenu({"Edit", "Add Multiple Comics Manually..."}));
    ASSERT_FALSE(journey.Modals().seen.isEmpty()) << "nothing opened";
    EXPECT_EQ(journey.Modals().seen.front().kind, "TfmComicBatch");
    EXPECT_EQ(journey.ComicCount(), 20);

    // Submitting reaches the online service (a closed loopback port here):
    // the person hears of the failure, not of a missing window.
    journey.Modals().seen.clear();
    ASSERT_TRUE(journey.TriggerMenu({"Tessel", "Submit to Tessel"}));
    ASSERT_FALSE(journey.Modals().seen.isEmpty()) << "nothing opened";
    // The failure may be worded in any way except as a window that is not available.
    EXPECT_TRUE(journey.Modals().TextsContaining("not available").isEmpty());

    // The options command opens the Options dialog; the add screen's
    // settings open the add and update rules.
    journey.Modals().seen.clear();
    ASSERT_TRUE(journey.TriggerMenu({"Tools", "Options..."}));
    ASSERT_FALSE(journey.Modals().seen.isEmpty());
    EXPECT_EQ(journey.Modals().seen.front().kind, "TfmOptions");
    journey.Modals().seen.clear();
    journey.Modals().answer = [](QWidget* window) {
        if (window->metaObject()->className() != QLatin1String("TfmAddFromAlmanexComic"))
            return false;
        // The settings are triggered from the add screen's own event loop, after this handler has
        // returned. The close comes after the trigger in the same callback, so the screen does not
        // stay open and block the key press.
        QTimer::singleShot(0, window, [window] {
            for (QAction* action : window->findChildren<QAction*>())
                if (action->text() == "KVX Almanex Settings")
                    action->trigger();
            window->close();
        });
        return true;
    };
    journey.Press(QKeySequence(Qt::Key_Insert));
    journey.Modals().answer = nullptr;
    EXPECT_EQ(journey.Modals().TextsContaining("Add from KVX Almanex").size(), 1);
    // The settings command must lead to the rules and not to the general Options dialog.
    EXPECT_TRUE(journey.Modals().TextsContaining("Options").isEmpty());

    // The rating pop-up from the stars of the details page: the rating set
    // there reaches the comic and the file.
    journey.ClickRow(4);
    TComic* rated = CurrentComicOf(journey);
    ASSERT_NE(rated, nullptr);
    const QString ratedName = rated->DisplayString();
    // The new value always differs from the present one: a comic rated 7 gets 8, any other gets 7.
    // A rating that was never stored therefore cannot pass.
    const int newRating = rated->MainComicSection()->MyRating() == 7 ? 8 : 7;
    journey.Modals().seen.clear();
    journey.Modals().answer = [newRating](QWidget* window) {
        auto* rating = qobject_cast<TfmEditRating*>(window);
        if (!rating)
            return false;
        rating->tbRatingStarSlider->setValue(newRating);
        rating->btOk->click();
        return true;
    };
    // The link behind the stars is handed straight to the window, as if clicked, so the test does
    // not depend on where the page draws them.
    journey.Window().DetailsNavigationRequested(QUrl("http://editrating.html/"), TNavigationOrigin::LinkClicked, true);
    RunEvents(200);
    journey.Modals().answer = nullptr;
    ASSERT_FALSE(journey.Modals().seen.isEmpty());
    EXPECT_EQ(journey.Modals().seen.front().kind, "TfmEditRating");
    // Read through the pointer while the collection is still the one loaded at the start; after
    // the reopening below, the comic is looked up by name.
    EXPECT_EQ(rated->MainComicSection()->MyRating(), newRating);

    // Relink from the comic's context menu.
    journey.Modals().seen.clear();
    QMenu* menu = journey.RightClickRow(2);
    ASSERT_TRUE(journey.ClickMenuEntry(menu, "Relink Almanex variant"));
    ASSERT_FALSE(journey.Modals().seen.isEmpty());
    EXPECT_EQ(journey.Modals().seen.front().kind, "TfmRelinkIssuesFromAlmanex");
    EXPECT_EQ(journey.ComicCount(), 20);

    journey.SaveAndReopen();
    bool found = false;
    // The root is asked for again after the reopening. One comic with the same name and the new
    // rating is enough, and entries that are not comics are passed over.
    TRootItem& root = *journey.Window().Root();
    for (int i = 0; i < root.ItemList()->Count(); ++i)
        if (auto* comic = dynamic_cast<TComic*>(root.ItemList()->getItem(i)); comic && comic->DisplayString() == ratedName)
            found = found || comic->MainComicSection()->MyRating() == newRating;
    EXPECT_TRUE(found) << "the rating is in the file";
}

} // namespace

namespace {

// The commands allowed to say that their window is not there: none any more,
// so any command that says so is reported.
const std::set<QString> kWindowsStillMissing = {};

QString PathText(const TMenuPath& path)
{
    // Gives the captions joined by arrows and then the object name in brackets, as in "Tools >
    // Options... [name]". The path must not be empty, because its last action is read.
    QStringList captions;
    for (QAction* action : path)
        captions << PlainCaption(action->menu() ? action->menu()->title() : action->text());
    return captions.join(QStringLiteral(" > ")) + QStringLiteral(" [") + path.back()->objectName() + QLatin1Char(']');
}

// The language entries come last: after them the captions are another language's.
bool ChangesLanguage(const TMenuPath& path)
{
    // The sub-menu is recognised by object name, which stays the same when the captions are
    // translated.
    for (QAction* action : path)
        if (action->menu() && action->menu()->objectName() == QLatin1String("subLanguage"))
            return true;
    return false;
}

// Runs commands one at a time and gathers the outcome in its public fields instead of failing at
// once, so a single walk can report several commands. It holds a reference to the journey, which
// must outlive it.
class TMenuWalk {
public:
    explicit TMenuWalk(TMainJourney& journey) : mJourney(journey) {}

    // Runs the command; the windows it left open are closed.
    void Run(QMenu* menu, const TMenuPath& path, const std::function<QMenu*()>& reopen = {})
    {
        // Once a command has closed the main window, further calls return here, so closedBy keeps
        // the name of the command that did it.
        if (!mJourney.IsOpen() || path.isEmpty() || path.contains(nullptr))
            return;
        // Name and text are read before the click, because a command may change the captions or
        // rebuild the menu the actions belong to.
        const QString name = path.back()->objectName();
        const QString text = PathText(path);
        // The windows open beforehand are remembered so that the clean-up closes only what the
        // command added.
        QList<QWidget*> before = QApplication::topLevelWidgets();
        const qsizetype seenBefore = mJourney.Modals().seen.size();
        // A context menu is gone after each command and is opened again through the callback. For
        // the main menu there is no callback, and a null menu makes the path start at the menu
        // bar.
        QMenu* opened = reopen ? reopen() : menu;
        // When the place to click no longer exists, for instance because the folder is gone, the
        // command is skipped and not counted.
        if (reopen && !opened)
            return;
        // A command that could not be clicked is not counted either, so the total stands for
        // commands really run.
        if (!mJourney.ClickMenuPath(opened, path))
            return;
        ++ran;
        RunEvents(20);
        // Windows that were there before, menus and the main window itself are spared. Left open,
        // the others would pile up and could cover the spots the next commands click on.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && !before.contains(window) && !qobject_cast<QMenu*>(window) &&
                window != &mJourney.Window())
                window->close();
        // Starting from the old size limits the search to the windows this command opened, so a
        // message is blamed on the right one.
        for (qsizetype i = seenBefore; i < mJourney.Modals().seen.size(); ++i) {
            const QString message = mJourney.Modals().seen[i].text;
            const bool missing = message.contains(QStringLiteral("not available"), Qt::CaseInsensitive) ||
                                 message.contains(QStringLiteral("is missing"), Qt::CaseInsensitive);
            if (missing && !kWindowsStillMissing.count(name))
                unexpected << text + QStringLiteral(": ") + message;
        }
        if (!mJourney.IsOpen())
            closedBy = text;
        // IK_WALK_LOG=1 lists each command with the comics after it and the windows it opened.
        if (qEnvironmentVariableIsSet("IK_WALK_LOG")) {
            QStringList kinds;
            for (qsizetype i = seenBefore; i < mJourney.Modals().seen.size(); ++i)
                kinds << mJourney.Modals().seen[i].kind + "{" + mJourney.Modals().seen[i].text.left(80) + "}";
            // The comic count is replaced by -1 when the window has closed, as there is no
            // collection to count.
            fprintf(stderr, "WALK %s -> %d %s\n", qPrintable(text), mJourney.IsOpen() ? mJourney.ComicCount() : -1,
                    qPrintable(kinds.join(" ")));
        }
    }

    int ran = 0;
    QStringList unexpected;
    QString closedBy;

private:
    TMainJourney& mJourney;
};

} // namespace

// Every enabled command of every menu and context menu, in turn, on a
// larger collection: nothing crashes, no built window is reported missing,
// and the file still loads with every comic.
TEST(MainJourneys, EveryMenuCommandRunsAndTheFileStillLoads)
{
    TMainJourney journey(200);
    ASSERT_TRUE(journey.IsOpen());
    ASSERT_EQ(journey.ComicCount(), 200);
    TMenuWalk walk(journey);
    // Clicks the fourth row, so it needs more than three. In another view, or with a shorter list,
    // it does nothing and the command runs on the selection as it is.
    const auto selectAComic = [&journey] {
        if (journey.IsOpen() && journey.Views().mCurrentView == TMainViews::vList && journey.ListRowCount() > 3)
            journey.ClickRow(3);
    };

    // The context menus first, on a comic and on a folder.
    selectAComic();
    QMenu* itemMenu = journey.RightClickRow(3);
    ASSERT_NE(itemMenu, nullptr);
    // The paths are collected from one opening and used on all later ones, so the menu has to keep
    // the same actions each time it is shown.
    const QList<TMenuPath> itemCommands = TMainJourney::EnabledCommands(itemMenu);
    journey.CloseMenus();
    for (const TMenuPath& path : itemCommands) {
        // The command before may have removed the comic or changed the selection, so a row is
        // selected again each time.
        selectAComic();
        walk.Run(nullptr, path, [&journey] { return journey.RightClickRow(3); });
    }
    ASSERT_TRUE(journey.IsOpen()) << "closed by " << walk.closedBy.toStdString();

    QTreeView* tree = journey.Views().tvMain;
    // The tree is expanded and the index looked up on every call, since a command may rebuild the
    // folders and make an earlier index invalid. Without a folder it returns null, which the walk
    // takes as a reason to skip.
    const auto rightClickFolder = [&journey, tree]() -> QMenu* {
        tree->expandAll();
        const QModelIndex folder = tree->model()->index(0, 0, tree->model()->index(0, 0));
        if (!folder.isValid())
            return nullptr;
        tree->scrollTo(folder);
        journey.Click(tree->viewport(), tree->visualRect(folder).center());
        return journey.RightClick(tree->viewport(), tree->visualRect(folder).center());
    };
    QMenu* folderMenu = rightClickFolder();
    ASSERT_NE(folderMenu, nullptr);
    const QList<TMenuPath> folderCommands = TMainJourney::EnabledCommands(folderMenu);
    journey.CloseMenus();
    for (const TMenuPath& path : folderCommands)
        walk.Run(nullptr, path, rightClickFolder);
    ASSERT_TRUE(journey.IsOpen()) << "closed by " << walk.closedBy.toStdString();

    // The list header's menu: the columns and freezing them.
    QHeaderView* header = journey.Views().tlMain->header();
    const auto rightClickHeader = [&journey, header] {
        // Uses the column in the middle of the header, worked out anew each time because the
        // commands can hide or move columns. A lookup that finds none gives -1, raised to 0.
        const int column = std::max(header->logicalIndexAt(header->width() / 2), 0);
        return journey.RightClick(header->viewport(),
                                  QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    };
    const QList<TMenuPath> headerCommands = TMainJourney::EnabledCommands(rightClickHeader());
    journey.CloseMenus();
    // An empty list would let the loop pass without running anything.
    EXPECT_FALSE(headerCommands.isEmpty());
    for (const TMenuPath& path : headerCommands)
        walk.Run(nullptr, path, rightClickHeader);
    ASSERT_TRUE(journey.IsOpen()) << "closed by " << walk.closedBy.toStdString();

    // The thumbnails' menu, with its size and regeneration commands.
    journey.ShowView(TMainViews::vThumbnails);
    QListView* thumbs = journey.Views().tnView;
    const auto rightClickThumb = [&journey, thumbs] {
        return journey.RightClick(thumbs->viewport(), journey.ItemPoint(thumbs, 1));
    };
    const QList<TMenuPath> thumbCommands = TMainJourney::EnabledCommands(rightClickThumb());
    journey.CloseMenus();
    EXPECT_FALSE(thumbCommands.isEmpty());
    // A command of this menu may switch to another view, and then the thumbnails cannot be
    // right-clicked; the rest of the list is passed over.
    for (const TMenuPath& path : thumbCommands)
        if (journey.IsOpen() && journey.Views().mCurrentView == TMainViews::vThumbnails)
            walk.Run(nullptr, path, rightClickThumb);
    ASSERT_TRUE(journey.IsOpen()) << "closed by " << walk.closedBy.toStdString();
    journey.ShowView(TMainViews::vList);

    // Then the main menu; a new collection and the language last (after them
    // the collection is empty, the captions another language's), Exit never.
    journey.Click(tree->viewport(), tree->visualRect(tree->model()->index(0, 0)).center());
    selectAComic();
    QList<TMenuPath> commands;
    QList<TMenuPath> last;
    for (QAction* top : journey.Window().menuBar()->actions())
        for (TMenuPath path : TMainJourney::EnabledCommands(top->menu())) {
            // The collected paths start inside the top menu, while a walk from the menu bar needs
            // the top action first. The loop takes each path by value so that it can be extended.
            path.prepend(top);
            if (path.back()->objectName() == QLatin1String("cmdExit"))
                continue;
            // The condition picks the list and the path is appended to it: an ordinary command
            // goes to the first list, acNew and the languages to the one run at the end.
            const bool emptiesCollection = path.back()->objectName() == QLatin1String("acNew");
            (ChangesLanguage(path) || emptiesCollection ? last : commands) << path;
        }
    commands << last;
    for (const TMenuPath& path : commands) {
        selectAComic();
        walk.Run(nullptr, path);
        if (!journey.IsOpen())
            break;
    }
    EXPECT_TRUE(journey.IsOpen()) << "closed by " << walk.closedBy.toStdString();
    // A lower bound on commands really run. Skipped commands raise no error by themselves, so
    // without it a walk that clicked nothing would pass.
    EXPECT_GT(walk.ran, 80);
    EXPECT_TRUE(walk.unexpected.isEmpty()) << walk.unexpected.join("\n").toStdString();
    EXPECT_TRUE(journey.Warnings().Containing("Ambiguous shortcut").isEmpty())
        << journey.Warnings().Containing("Ambiguous shortcut").join("\n").toStdString();

    // The duplicate command adds a comic without asking.
    journey.Close();
    journey.Open();
    EXPECT_GE(journey.ComicCount(), 200) << "the file loads with every comic";
}

// The program itself under a virtual X server, on a generated collection:
// its window shows with the collection's name, and a termination signal
// ends it cleanly with the file intact and unlocked.
TEST(MainJourneys, TheProgramShowsItsWindowAndEndsCleanlyOnSigterm)
{
    // Without these tools the test is reported as skipped, not as failed.
    if (!HasVirtualX() || QStandardPaths::findExecutable("xwininfo").isEmpty())
        GTEST_SKIP() << "no xvfb-run or xwininfo";
    QTemporaryDir folder;
    const QString collection = folder.filePath("Journey.ikv");
    QString error;
    ASSERT_TRUE(GenerateCollectionFile(collection, 20, 5, error)) << error.toStdString();
    const QString home = folder.filePath("home");
    const QString out = folder.filePath("out");
    ASSERT_TRUE(QDir().mkpath(home + "/runtime") && QDir().mkpath(out));
    // The runtime directory must be accessible to its owner alone, as the XDG rules demand.
    QFile::setPermissions(home + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Home and the XDG directories point into the temporary folder, so the program neither reads
    // nor changes the settings of whoever runs the tests.
    environment.insert("HOME", home);
    environment.insert("XDG_CONFIG_HOME", home + "/.config");
    environment.insert("XDG_DATA_HOME", home + "/.local/share");
    environment.insert("XDG_RUNTIME_DIR", home + "/runtime");
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    // Keeps the program's service calls on this machine.
    environment.insert("INKVAULT_SERVICE_BASE", "http://127.0.0.1:9");
    // The desktop's libraries keep memory to the end under an X server.
    const QString asan = environment.value("ASAN_OPTIONS");
    // Added after any options already set, so those stay in force: "a=1" becomes
    // "a=1:detect_leaks=0".
    environment.insert("ASAN_OPTIONS", asan.isEmpty() ? QString("detect_leaks=0") : asan + ":detect_leaks=0");
    // Reads the log from disk on each call, so it shows the state at that moment. If the file
    // cannot be opened, a placeholder text stands in and the failure messages still say something.
    const auto programLog = [&out] {
        QFile log(out + "/program.log");
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray("(no program log)");
    };
    // The run may take up to five minutes. The callback looks in the program's log for a failed
    // connection to the display, which tells trouble with the X server from trouble in the
    // program.
    const TVirtualXRun run = RunUnderVirtualX(
        QStringLiteral(IK_PROGRAM_JOURNEY), {QStringLiteral(IK_PROGRAM), collection, out}, environment, 300000,
        [&programLog] { return programLog().contains("could not connect to display"); });
    // Checked before the exit code, which means nothing for a run that did not finish.
    ASSERT_TRUE(run.finished) << run.output.toStdString();
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    QFile windows(out + "/windows.txt");
    ASSERT_TRUE(windows.open(QIODevice::ReadOnly));
    const QString tree = QString::fromLocal8Bit(windows.readAll());
    EXPECT_TRUE(tree.contains("Journey.ikv")) << tree.toStdString() << programLog().toStdString();
    EXPECT_TRUE(tree.contains("IsViewable")) << "the main window is on the screen";
    QFile exitCode(out + "/exit.txt");
    ASSERT_TRUE(exitCode.open(QIODevice::ReadOnly));
    // This is the program's own exit code, written to a file by the script; the one checked above
    // is the script's. Trimming removes the line end before the comparison.
    EXPECT_EQ(exitCode.readAll().trimmed(), "0")
        << "the program ends cleanly on SIGTERM\n" << run.output.toStdString() << programLog().toStdString();

    // Lock files often start with a dot and are left out of a listing unless hidden files are
    // asked for. The home and out directories do not count, as only files are listed.
    EXPECT_EQ(QDir(folder.path()).entryList({"*.ikv*", ".*lock*", "*.lck"}, QDir::Files | QDir::Hidden),
              QStringList{"Journey.ikv"})
        << "no lock or temporary file left beside the collection";
    // The file is loaded by a separate tool, so the check does not rest on the program that wrote
    // it. The count must still be the 20 comics generated at the start.
    QProcess load;
    load.start(QStringLiteral(IK_IKVGEN), {"--load", collection});
    ASSERT_TRUE(load.waitForFinished(60000));
    EXPECT_EQ(load.exitCode(), 0) << load.readAllStandardError().toStdString();
    EXPECT_TRUE(QString::fromLocal8Bit(load.readAllStandardOutput()).startsWith("loaded 20 comics"));
}
