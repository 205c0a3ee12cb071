// A person's journeys through the main window the program makes: context
// menus of every view, the add keys, every menu command in turn, and the
// program itself on a virtual X server.
#include "ui/main/MainJourney.h"

#include "comic/cComic.h"
#include "comic/cComicRoot.h"
#include "comic/cComicSection.h"
#include "model/cData.h"
#include "ui/main/cMainViews.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace ik::test;

namespace {

// The visible entries of a menu, "&" marks removed, sub-menus by title.
QStringList Entries(const QMenu* menu)
{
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
    if (!menu)
        return ::testing::AssertionFailure() << "no menu opened";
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
    return dynamic_cast<TComic*>(journey.Window().CurrentComic());
}

// --- Context menus ---

TEST(MainJourneys, RightClickOnAComicRowOpensTheItemMenuOnThatComic)
{
    TMainJourney journey(20);
    ASSERT_TRUE(journey.IsOpen());
    ASSERT_EQ(journey.ListRowCount(), 20);
    journey.ClickRow(1);
    QMenu* menu = journey.RightClickRow(4);
    EXPECT_TRUE(HasEntries(menu, kItemMenuEntries));
    EXPECT_EQ(journey.Views().tlMain->currentIndex().row(), 4) << "the menu acts on the row clicked";
    EXPECT_EQ(journey.Window().SelectedEntryCount(), 1);

    // Its entries act: the status move reaches the comic and the file.
    TComic* comic = CurrentComicOf(journey);
    ASSERT_NE(comic, nullptr);
    const QString issue = comic->DisplayString();
    ASSERT_TRUE(menu);
    QAction* status = nullptr;
    for (QAction* action : menu->actions())
        if (action->menu() && PlainCaption(action->menu()->title()) == "Collection Status")
            status = action;
    ASSERT_NE(status, nullptr);
    QTest::mouseMove(menu, menu->actionGeometry(status).center());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(status).center());
    ASSERT_TRUE(journey.ClickMenuEntry(status->menu(), "Add to Sold"));
    EXPECT_EQ(comic->CollectionStatus(), csSold);
    journey.SaveAndReopen();
    int sold = 0;
    auto& root = static_cast<TComicRoot&>(*journey.Window().Root());
    for (int i = 0; i < root.ItemList()->Count(); ++i)
        if (root.ItemList()->getItem(i)->DisplayString() == issue)
            sold += root.ItemList()->getItem(i)->CollectionStatus() == csSold;
    EXPECT_EQ(sold, 1);
}

TEST(MainJourneys, RightClickOnAFolderOpensTheFolderMenuPreparedForIt)
{
    TMainJourney journey(20);
    ASSERT_TRUE(journey.IsOpen());
    QTreeView* tree = journey.Views().tvMain;
    tree->expandAll();
    // The first folder below the collection.
    const QModelIndex rootRow = tree->model()->index(0, 0);
    ASSERT_TRUE(tree->model()->rowCount(rootRow) > 0);
    const QModelIndex folder = tree->model()->index(0, 0, rootRow);
    tree->scrollTo(folder);
    const QPoint point = tree->visualRect(folder).center();
    journey.Click(tree->viewport(), point);
    QMenu* menu = journey.RightClick(tree->viewport(), point);
    EXPECT_TRUE(HasEntries(menu, {"Edit Lookup Item", "Manage Lookup List"}));
    // Series folders: the completed mark is offered for the folder clicked.
    EXPECT_TRUE(HasEntries(menu, {"Mark as Completed"}));
    journey.CloseMenus();

    // The collection root opens no folder menu.
    journey.Click(tree->viewport(), tree->visualRect(rootRow).center());
    EXPECT_EQ(journey.RightClick(tree->viewport(), tree->visualRect(rootRow).center()), nullptr);
}

TEST(MainJourneys, RightClickInThumbnailsCoverFlowAndCardsOpensTheItemMenuOnTheItem)
{
    TMainJourney journey(20);
    ASSERT_TRUE(journey.IsOpen());
    const struct {
        int tab;
        const char* name;
    } views[] = {{TMainViews::vThumbnails, "thumbnails"}, {TMainViews::vCoverFlow, "cover flow"},
                 {TMainViews::vCards, "cards"}};
    for (const auto& view : views) {
        SCOPED_TRACE(view.name);
        journey.ShowView(view.tab);
        auto* widget = qobject_cast<QAbstractItemView*>(journey.Window().Views()->tnView);
        if (view.tab == TMainViews::vCoverFlow)
            widget = journey.Views().tnCoverFlow;
        if (view.tab == TMainViews::vCards)
            widget = journey.Views().cxMainCardView;
        ASSERT_TRUE(widget->isVisible());
        const int row = view.tab == TMainViews::vCoverFlow ? 0 : 2;
        QMenu* menu = journey.RightClick(widget->viewport(), journey.ItemPoint(widget, row));
        EXPECT_TRUE(HasEntries(menu, kItemMenuEntries));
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
    ASSERT_FALSE(journey.Modals().seen.isEmpty()) << "Ins opened nothing";
    EXPECT_EQ(journey.Modals().seen.front().kind, "TfmAddFromAlmanexComic");
    EXPECT_EQ(journey.ComicCount(), 20);

    // The manual add screen, confirmed: one comic more, kept in the file.
    journey.Modals().seen.clear();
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
    journey.SaveAndReopen();
    EXPECT_EQ(journey.ComicCount(), 21);
}

// Two commands on one key: Qt runs neither and logs an ambiguity.
TEST(MainJourneys, NoTwoCommandsOfTheWindowShareAKey)
{
    TMainJourney journey(5);
    ASSERT_TRUE(journey.IsOpen());
    std::map<std::pair<QWidget*, QString>, QStringList> owners;
    for (QAction* action : journey.Window().findChildren<QAction*>()) {
        if (action->shortcutContext() == Qt::WidgetShortcut || action->shortcutContext() == Qt::WidgetWithChildrenShortcut)
            continue;
        std::set<QWidget*> windows;
        for (QObject* object : action->associatedObjects())
            if (auto* widget = qobject_cast<QWidget*>(object))
                windows.insert(widget->window());
        for (const QKeySequence& keys : action->shortcuts())
            for (QWidget* window : windows)
                owners[{window, keys.toString()}] << action->objectName();
    }
    for (const auto& [key, names] : owners) {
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

// --- Built windows reached where a person opens them ---

TEST(MainJourneys, BuiltWindowsOpenFromTheirCommands)
{
    TMainJourney journey(20);
    ASSERT_TRUE(journey.IsOpen());
    journey.ClickRow(2);
    const struct {
        QStringList path;
        const char* window;
    } commands[] = {
        {{"Edit", "Add Multiple Comics Manually..."}, "TfmComicBatch"},
        {{"Tessel", "Submit to Tessel"}, nullptr},
        {{"Tools", "Options..."}, nullptr},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command.path.join(" > ").toStdString());
        journey.Modals().seen.clear();
        ASSERT_TRUE(journey.TriggerMenu(command.path));
        ASSERT_FALSE(journey.Modals().seen.isEmpty()) << "nothing opened";
        if (command.window)
            EXPECT_EQ(journey.Modals().seen.front().kind, command.window);
    }
    // Submitting reaches the online service (a closed loopback port here):
    // the person hears of the failure, not of a missing window.
    // The options window says plainly that it is not there yet.
    journey.Modals().seen.clear();
    ASSERT_TRUE(journey.TriggerMenu({"Tools", "Options..."}));
    EXPECT_FALSE(journey.Modals().TextsContaining("Options").isEmpty());

    // Relink from the comic's context menu.
    journey.Modals().seen.clear();
    QMenu* menu = journey.RightClickRow(2);
    ASSERT_TRUE(journey.ClickMenuEntry(menu, "Relink Almanex variant"));
    ASSERT_FALSE(journey.Modals().seen.isEmpty());
    EXPECT_EQ(journey.Modals().seen.front().kind, "TfmRelinkIssuesFromAlmanex");
    EXPECT_EQ(journey.ComicCount(), 20);
}

} // namespace
