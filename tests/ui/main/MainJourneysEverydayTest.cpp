// The everyday commands of the main window, taken as a person takes them:
// Add Multiple, Select All by every path, editing the clicked cell in edit
// mode, the filter switch, the folder menu on a right click and Ctrl+P.
// Each drives the program's window with real input and checks what it shows
// and what the saved file holds.
#include "ui/main/MainJourney.h"

#include "comic/ComicFieldIDs.h"
#include "comic/cComic.h"
#include "comic/cComicRoot.h"
#include "comic/cComicSection.h"
#include "filters/cFilter.h"
#include "filters/cFilterManager.h"
#include "filters/cValueConditions.h"
#include "model/cRootItem.h"
#include "services/cVellorPrefs.h"
#include "storage/cBookItemMetaInfo.h"
#include "support/DialogSurvey.h"
#include "support/EventWait.h"
#include "support/QStringPrinter.h"
#include "ui/common/fURLMessage.h"
#include "ui/edit/fComic.h"
#include "ui/edit/fComicBatch.h"
#include "ui/edit/fComicPages.h"
#include "ui/main/cMainTreeModel.h"
#include "ui/main/cMainViews.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace ik::test;

namespace {

TRootItem& RootOf(TMainJourney& journey)
{
    return *journey.Window().Root();
}

QString ValueOf(TDataItem* item, int fieldID)
{
    return item->getValueAsStringByID(fieldID, false);
}

// The list column showing the field (never the check column), -1 for none.
int ColumnOf(TMainJourney& journey, int fieldID)
{
    const auto& columns = journey.Views().ListModel()->Columns();
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].tag == fieldID && !columns[i].checkColumn && !columns[i].folderColumn)
            return int(i);
    return -1;
}

// A cell of the list, fetched when it is not yet, clicked in its middle.
QModelIndex ClickCell(TMainJourney& journey, int row, int column)
{
    QTreeView* list = journey.Views().tlMain;
    QAbstractItemModel* model = list->model();
    while (row >= model->rowCount() && model->canFetchMore({}))
        model->fetchMore({});
    const QModelIndex index = model->index(row, column);
    list->scrollTo(index);
    journey.Click(list->viewport(), list->visualRect(index).center());
    return index;
}

void TypeInto(QWidget* target, const QString& text)
{
    QTest::keyClicks(target, text);
    RunEvents(30);
}

// Keys typed where the keyboard focus is, each to the widget that has it
// then (the first key may open an editor that takes the rest).
void TypeAtFocus(const QString& text)
{
    for (QChar c : text) {
        if (QWidget* target = QApplication::focusWidget())
            QTest::keyClick(target, c.toLatin1());
        RunEvents(5);
    }
}

// --- Add Multiple ---

// Five issues from the batch screen, one series typed: every issue is saved
// with it (and with everything else typed on the shared pages).
TEST(EverydayJourneys, AddMultipleGivesEveryIssueWhatWasTyped)
{
    TMainJourney journey(20);
    ASSERT_TRUE(journey.IsOpen());
    const QString series = QStringLiteral("Batch Zyqx");
    const QString title = QStringLiteral("Shared Qwvx");
    journey.Modals().answer = [&](QWidget* window) {
        auto* batch = qobject_cast<TfmComicBatch*>(window);
        if (!batch)
            return false;
        batch->edFirstIssue->setValue(1);
        batch->edLastIssue->setValue(5);
        QTest::mouseClick(batch->btCreateChecks, Qt::LeftButton);
        EXPECT_EQ(batch->cklIssues->count(), 5);
        TComicMainPage* page = batch->mMainPage;
        page->cbSeries->setFocus();
        TypeInto(page->cbSeries->lineEdit(), series);
        page->edTitle->setFocus();
        TypeInto(page->edTitle, title);
        auto* ok = batch->findChild<QPushButton*>(QStringLiteral("btOK"));
        EXPECT_NE(ok, nullptr);
        if (ok)
            QTimer::singleShot(0, ok, [ok] { QTest::mouseClick(ok, Qt::LeftButton); });
        return true;
    };
    ASSERT_TRUE(journey.TriggerMenu({"Edit", "Add Multiple Comics Manually..."}));
    WaitFor([&] { return journey.ComicCount() == 25; }, 10000);
    journey.Modals().answer = nullptr;
    ASSERT_EQ(journey.ComicCount(), 25);

    journey.SaveAndReopen();
    std::map<int, int> issues; // issue -> comics of the series
    for (TDataItem* item : *RootOf(journey).ItemList()) {
        auto* comic = static_cast<TComic*>(item);
        if (ValueOf(comic, BookFieldID::dfSeries) != series)
            continue;
        ++issues[comic->IssueNr()];
        EXPECT_EQ(ValueOf(comic, BookFieldID::dfTitle), title) << "issue " << comic->IssueNr();
        EXPECT_EQ(comic->CollectionStatus(), csInCollection) << "issue " << comic->IssueNr();
    }
    EXPECT_EQ(issues, (std::map<int, int>{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}));
    std::set<int> ids;
    for (TDataItem* item : *RootOf(journey).ItemList())
        ids.insert(item->Id());
    EXPECT_EQ(int(ids.size()), 25) << "every comic has its own id";
}

// --- Select All ---

// Every path to select all takes every comic of a list larger than the rows
// it has loaded, in edit mode as well, and Edit Multiple then changes them all.
TEST(EverydayJourneys, SelectAllTakesEveryComicOnEveryPath)
{
    constexpr int kComics = 20000;
    TMainJourney journey(kComics);
    ASSERT_TRUE(journey.IsOpen());
    ASSERT_LT(journey.Views().tlMain->model()->rowCount(), kComics) << "the list loads its rows as it scrolls";
    QTreeView* list = journey.Views().tlMain;
    const struct {
        const char* name;
        bool editMode;
        bool byMenu;
    } paths[] = {{"Ctrl+A", false, false}, {"Edit > Select All", false, true},
                 {"Ctrl+A in edit mode", true, false}, {"Edit > Select All in edit mode", true, true}};
    for (const auto& path : paths) {
        SCOPED_TRACE(path.name);
        if (journey.Window().InEditMode() != path.editMode) {
            list->setFocus();
            journey.Press(QKeySequence(Qt::Key_F2), list);
        }
        ASSERT_EQ(journey.Window().InEditMode(), path.editMode);
        // A click and a step down leave one comic selected.
        ClickCell(journey, 2, 1);
        journey.Press(QKeySequence(Qt::Key_Down), list);
        ASSERT_EQ(journey.Window().SelectedEntryCount(), 1);
        if (path.byMenu) {
            ASSERT_TRUE(journey.TriggerMenu({"Edit", "Select All"}));
        } else {
            list->setFocus();
            journey.Press(QKeySequence(Qt::CTRL | Qt::Key_A), list);
        }
        EXPECT_EQ(journey.Window().SelectedEntryCount(), kComics);
        EXPECT_EQ(journey.Views().GetSelectedCount(), kComics);
    }

    // Edit Multiple from edit mode changes every comic.
    ASSERT_TRUE(journey.Window().InEditMode());
    bool shown = false;
    journey.Modals().answer = [&shown](QWidget* window) {
        auto* form = qobject_cast<TfmComic*>(window);
        if (!form)
            return false;
        shown = true;
        auto* check = form->findChild<QCheckBox*>(QStringLiteral("emptycheck_%1").arg(ComicFieldID::dfCertNumber));
        EXPECT_NE(check, nullptr);
        if (check)
            check->click();
        form->mValuePage->edCertNumber->setText(QStringLiteral("ALL-20000"));
        QTimer::singleShot(0, form, [form] { form->btOkClick(); });
        return true;
    };
    ASSERT_TRUE(journey.TriggerMenu({"Edit", "Edit Multiple Comics..."}));
    EXPECT_TRUE(WaitFor([&shown] { return shown && !QApplication::activeModalWidget(); }, 60000));
    journey.Modals().answer = nullptr;
    list->setFocus();
    journey.Press(QKeySequence(Qt::Key_F2), list);
    EXPECT_FALSE(journey.Window().InEditMode());
    journey.SaveAndReopen();
    int changed = 0;
    for (TDataItem* item : *RootOf(journey).ItemList())
        changed += ValueOf(item, ComicFieldID::dfCertNumber) == QStringLiteral("ALL-20000");
    EXPECT_EQ(changed, kComics);
}

// --- Edit mode ---

// F2 on a clicked Publisher cell edits the publisher, after a first round
// through edit mode too (whose check column once shifted the columns), and
// leaving edit mode gives back the list as it was.
TEST(EverydayJourneys, F2EditsTheClickedCellAndTheListLooksAsBeforeAfterward)
{
    TMainJourney journey(30);
    ASSERT_TRUE(journey.IsOpen());
    Prefs->SetMainSelectionMode(true);
    QTreeView* list = journey.Views().tlMain;
    const QStringList before = journey.ListColumns();
    const int columnsBefore = list->model()->columnCount();
    const bool checkColumnBefore = journey.Views().ListModel()->Columns().front().checkColumn;

    // F2 leaves edit mode, and the list is as it was before.
    const auto leaveEditMode = [&] {
        list->setFocus();
        journey.Press(QKeySequence(Qt::Key_F2), list);
        ASSERT_FALSE(journey.Window().InEditMode());
        EXPECT_EQ(journey.ListColumns(), before);
        EXPECT_EQ(list->model()->columnCount(), columnsBefore);
        EXPECT_EQ(journey.Views().ListModel()->Columns().front().checkColumn, checkColumnBefore);
    };

    // A round through edit mode leaves the list as it was.
    ClickCell(journey, 1, 1);
    journey.Press(QKeySequence(Qt::Key_F2), list);
    ASSERT_TRUE(journey.Window().InEditMode());
    leaveEditMode();

    const int publisher = ColumnOf(journey, BookFieldID::dfPublisher);
    ASSERT_GT(publisher, 0);
    const QModelIndex cell = ClickCell(journey, 3, publisher);
    TDataItem* comic = static_cast<TDataItem*>(journey.Views().GetDataObjectFromNode(cell));
    ASSERT_NE(comic, nullptr);
    const QString seriesBefore = ValueOf(comic, BookFieldID::dfSeries);
    const int id = comic->Id();

    journey.Press(QKeySequence(Qt::Key_F2), list);
    ASSERT_TRUE(journey.Window().InEditMode());
    EXPECT_EQ(list->currentIndex().column(), ColumnOf(journey, BookFieldID::dfPublisher))
        << "the cell clicked stays the current one";
    TypeAtFocus(QStringLiteral("Typed Publisher"));
    journey.Press(QKeySequence(Qt::Key_Return));
    EXPECT_EQ(ValueOf(comic, BookFieldID::dfPublisher), QStringLiteral("Typed Publisher"));
    EXPECT_EQ(ValueOf(comic, BookFieldID::dfSeries), seriesBefore);

    leaveEditMode();

    journey.SaveAndReopen();
    TDataItem* saved = nullptr;
    for (TDataItem* item : *RootOf(journey).ItemList())
        if (item->Id() == id)
            saved = item;
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(ValueOf(saved, BookFieldID::dfPublisher), QStringLiteral("Typed Publisher"));
    EXPECT_EQ(ValueOf(saved, BookFieldID::dfSeries), seriesBefore);
}

// --- The filter switch ---

// A saved filter on the first comic's series, picked from the Filters menu;
// the switch by the menu, by Ctrl+Alt+F and by unticking the filter turns it
// off and on, and the list follows at once.
TEST(EverydayJourneys, TheFilterSwitchSwitchesByMenuKeyAndTick)
{
    // Enough comics for several series.
    TMainJourney journey(400);
    ASSERT_TRUE(journey.IsOpen());
    const int all = journey.ListRowCount();
    ASSERT_EQ(all, 400);
    // The series of the fewest comics.
    std::map<QString, std::pair<int, TComic*>> bySeries;
    for (TDataItem* item : *RootOf(journey).ItemList()) {
        auto& entry = bySeries[ValueOf(item, BookFieldID::dfSeries)];
        ++entry.first;
        entry.second = static_cast<TComic*>(item);
    }
    TComic* first = nullptr;
    int ofSeries = all;
    for (const auto& [name, entry] : bySeries)
        if (!name.isEmpty() && entry.first < ofSeries) {
            ofSeries = entry.first;
            first = entry.second;
        }
    ASSERT_NE(first, nullptr);
    ASSERT_LT(ofSeries, all);

    TFilterManager* filters = FilterManager();
    ASSERT_NE(filters, nullptr);
    TFilter* saved = filters->FilterList()->AddNewFilter();
    saved->SetName(QStringLiteral("One Series"));
    auto condition = std::make_unique<TLookupCondition>(BookFieldID::dfSeries, QString(), kListTypeMain);
    condition->Init(lcEqual, QString());
    condition->SetLookupItemID(first->MainComicSection()->Series()->Id());
    saved->RootNode()->AddChildNode(std::make_unique<TLeafNode>(std::move(condition)));
    saved->ResolveStrings();
    // The window keeps its filters when it closes and lists them when it opens.
    journey.Close();
    journey.Open();
    first = nullptr;

    ASSERT_TRUE(journey.TriggerMenu({"Search", "Filters", "One Series"}));
    EXPECT_EQ(journey.ListRowCount(), ofSeries) << "the filter picked is in force";
    QAction* onOff = journey.Window().Command(QStringLiteral("acEnableFilter"));
    ASSERT_NE(onOff, nullptr);
    EXPECT_TRUE(onOff->isChecked());

    const struct {
        const char* name;
        std::function<void()> toggle;
    } switches[] = {
        {"Search > Filter On/Off", [&] { EXPECT_TRUE(journey.TriggerMenu({"Search", "Filter On/Off"})); }},
        {"Ctrl+Alt+F",
         [&] { journey.Press(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F), journey.Views().tlMain); }},
    };
    for (const auto& each : switches) {
        SCOPED_TRACE(each.name);
        each.toggle();
        EXPECT_FALSE(onOff->isChecked());
        EXPECT_EQ(journey.ListRowCount(), all) << "off: every comic";
        each.toggle();
        EXPECT_TRUE(onOff->isChecked());
        EXPECT_EQ(journey.ListRowCount(), ofSeries) << "on: the filtered comics";
    }

    // Unticking the filter in force in the Filters menu turns it off; ticking
    // it again brings it back.
    ASSERT_TRUE(journey.TriggerMenu({"Search", "Filters", "One Series"}));
    EXPECT_FALSE(onOff->isChecked());
    EXPECT_EQ(journey.ListRowCount(), all);
    ASSERT_TRUE(journey.TriggerMenu({"Search", "Filters", "One Series"}));
    EXPECT_TRUE(onOff->isChecked());
    EXPECT_EQ(journey.ListRowCount(), ofSeries);

    // The filter editor has a caption of its own, not the bare program name.
    journey.Modals().seen.clear();
    ASSERT_TRUE(journey.TriggerMenu({"Search", "Filters", "Custom..."}));
    ASSERT_FALSE(journey.Modals().seen.isEmpty());
    EXPECT_EQ(journey.Modals().seen.front().title, "Set Filter");
}

// --- Menus and keys ---

// A right click on a folder that is not selected selects it and offers its
// commands at once, without a left click first.
TEST(EverydayJourneys, RightClickOnAnUnselectedFolderSelectsItAndOffersItsCommands)
{
    // Enough comics for several series folders.
    TMainJourney journey(400);
    ASSERT_TRUE(journey.IsOpen());
    QTreeView* tree = journey.Views().tvMain;
    tree->expandAll();
    const QModelIndex collection = tree->model()->index(0, 0);
    ASSERT_GT(tree->model()->rowCount(collection), 1);
    const QModelIndex folder = tree->model()->index(1, 0, collection);
    ASSERT_NE(tree->currentIndex(), folder) << "the folder is not selected yet";
    tree->scrollTo(folder);
    QMenu* menu = journey.RightClick(tree->viewport(), tree->visualRect(folder).center());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(tree->currentIndex(), folder);
    QStringList enabled;
    for (QAction* action : menu->actions())
        if (action->isVisible() && action->isEnabled() && !action->isSeparator())
            enabled << PlainCaption(action->text());
    // The folders are series: the commands name them.
    for (const char* command : {"Edit Series...", "Manage Series List..."})
        EXPECT_TRUE(enabled.contains(QString::fromLatin1(command)))
            << command << " in " << enabled.join(" | ").toStdString();

    // Its edit command opens the value's dialog, captioned in words.
    journey.Modals().seen.clear();
    ASSERT_TRUE(journey.ClickMenuEntry(menu, "Edit Series..."));
    ASSERT_FALSE(journey.Modals().seen.isEmpty());
    EXPECT_EQ(journey.Modals().seen.front().title, "Edit Series");
}

// Ctrl+P opens the print window as File > Print does; the alphabet bar's
// command says what it does and carries no tick beside "Hide".
TEST(EverydayJourneys, CtrlPPrintsAndTheAlphabetBarCommandReadsRight)
{
    TMainJourney journey(10);
    ASSERT_TRUE(journey.IsOpen());
    journey.ClickRow(1);
    journey.Modals().seen.clear();
    journey.Press(QKeySequence(Qt::CTRL | Qt::Key_P), journey.Views().tlMain);
    ASSERT_FALSE(journey.Modals().seen.isEmpty()) << "Ctrl+P opened nothing";
    EXPECT_EQ(journey.Modals().seen.front().kind, "TfmPrintItems");
    EXPECT_TRUE(journey.Warnings().Containing("Ambiguous shortcut").isEmpty());

    QAction* alphabet = journey.Window().Command(QStringLiteral("acShowAlphabetBar"));
    ASSERT_NE(alphabet, nullptr);
    QWidget* bar = journey.Window().findChild<QWidget*>(QStringLiteral("pnAlphabetBar"));
    for (int round = 0; round < 2; ++round) {
        const bool shown = bar ? bar->isVisible() : alphabet->text().contains("Hide");
        EXPECT_EQ(PlainCaption(alphabet->text()), shown ? "Hide Alphabet Bar" : "Show Alphabet Bar");
        EXPECT_FALSE(alphabet->isChecked()) << alphabet->text().toStdString();
        ASSERT_TRUE(journey.TriggerMenu({"View", PlainCaption(alphabet->text())}));
        if (bar) {
            EXPECT_NE(bar->isVisible(), shown);
        }
    }
}

// Synchronize without an account names the command that signs in.
TEST(EverydayJourneys, SyncWithoutAnAccountNamesTheSignInCommand)
{
    TMainJourney journey(5);
    ASSERT_TRUE(journey.IsOpen());
    journey.Modals().seen.clear();
    ASSERT_TRUE(journey.TriggerMenu({"KVX Cloud", "Synchronize"}));
    const QStringList told = journey.Modals().TextsContaining("sign in");
    ASSERT_FALSE(told.isEmpty());
    EXPECT_TRUE(told.front().contains("Tools > Online Account")) << told.front().toStdString();
}

// --- A damaged file ---

// A collection file cut short opens with what could be read, or with its
// automatic backup when the person takes it: the person is told, is asked
// nothing about thumbnails, and the lower panel stays on the details.
TEST(EverydayJourneys, ARecoveredFileAsksNothingMoreAndKeepsTheDetails)
{
    const struct {
        bool takeBackup;
        bool statisticsBefore; // the person looked at the statistics before the damage
        const char* name;
    } cases[] = {{false, false, "what could be read"},
                 {true, false, "backup taken"},
                 {false, true, "what could be read, statistics shown before"},
                 {true, true, "backup taken, statistics shown before"}};
    for (const auto& [takeBackup, statisticsBefore, name] : cases) {
        SCOPED_TRACE(name);
        TMainJourney journey(300);
        ASSERT_TRUE(journey.IsOpen());
        // The current comic is one the damage takes.
        journey.ClickRow(journey.ListRowCount() - 1);
        if (statisticsBefore) {
            QTabBar* tabs = journey.Window().findChild<QTabBar*>(QStringLiteral("tcDetails"));
            ASSERT_NE(tabs, nullptr);
            journey.Click(tabs, tabs->tabRect(1).center());
            ASSERT_EQ(tabs->currentIndex(), 1);
        }
        journey.Close();
        {
            QFile file(journey.FileName());
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.resize(file.size() * 2 / 3));
        }
        journey.Modals().seen.clear();
        bool offered = false;
        // The person reads each message a while before answering it, as the
        // window's timers run behind it.
        journey.Modals().answer = [&](QWidget* window) {
            auto* message = qobject_cast<TfmURLMessage*>(window);
            const bool yes = takeBackup && message && message->btYes && message->btYes->isVisible();
            offered = offered || yes;
            QPointer<QWidget> held = window;
            QTimer::singleShot(1500, window, [held, message, yes] {
                if (!held)
                    return;
                if (yes)
                    QTest::mouseClick(message->btYes, Qt::LeftButton);
                else if (auto* dialog = qobject_cast<QDialog*>(held.data()))
                    dialog->reject();
                else
                    held->close();
            });
            return true;
        };
        journey.Open();
        journey.Modals().answer = nullptr;
        ASSERT_TRUE(journey.IsOpen());
        RunEvents(1500);
        QStringList kinds;
        for (const auto& seen : journey.Modals().seen)
            kinds << seen.kind + ": " + seen.text.left(60);
        EXPECT_FALSE(journey.Modals().TextsContaining("Error reading from file").isEmpty())
            << kinds.join("\n").toStdString();
        EXPECT_TRUE(journey.Modals().TextsContaining("thumbnails").isEmpty()) << kinds.join("\n").toStdString();
        EXPECT_GT(journey.ComicCount(), 0) << "the comics read before the damage are kept";
        if (takeBackup) {
            EXPECT_TRUE(offered) << "the load's backup is offered: " << kinds.join("\n").toStdString();
            EXPECT_EQ(journey.ComicCount(), 300) << "the backup holds every comic";
        }
        QTabBar* lower = journey.Window().findChild<QTabBar*>(QStringLiteral("tcDetails"));
        ASSERT_NE(lower, nullptr);
        EXPECT_EQ(lower->tabText(lower->currentIndex()), "Details");
        // The pages under the tabs follow them.
        QWidget* chart = journey.Window().findChild<QWidget*>(QStringLiteral("pnChart"));
        QWidget* details = journey.Window().findChild<QWidget*>(QStringLiteral("pnDetailsView"));
        ASSERT_TRUE(chart && details);
        EXPECT_FALSE(chart->isVisible()) << "the statistics chart is not shown";
        EXPECT_TRUE(details->isVisible()) << "the details page is shown";
    }
}

// A header click far to the right sorts by that column and leaves it in
// view (the list once scrolled back to its first column).
TEST(EverydayJourneys, AHeaderClickKeepsTheSortedColumnInView)
{
    TMainJourney journey(50);
    ASSERT_TRUE(journey.IsOpen());
    QTreeView* list = journey.Views().tlMain;
    QHeaderView* header = list->header();
    // Narrow enough that the columns do not all fit.
    journey.Window().resize(700, journey.Window().height());
    RunEvents(100);
    QScrollBar* across = list->horizontalScrollBar();
    ASSERT_GT(across->maximum(), 0) << "the columns fit: nothing to scroll";
    across->setValue(across->maximum());
    RunEvents(30);
    const int scrolled = across->value();
    const int column = header->logicalIndexAt(header->viewport()->width() - 20);
    ASSERT_GT(column, 0);
    const QString caption = list->model()->headerData(column, Qt::Horizontal).toString();
    journey.Click(header->viewport(), QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
    EXPECT_EQ(across->value(), scrolled);
    const int now = header->logicalIndexAt(header->viewport()->width() - 20);
    ASSERT_GE(now, 0);
    EXPECT_EQ(list->model()->headerData(now, Qt::Horizontal).toString(), caption) << "the sorted column is in view";
}

// --- Readable ---

// The labels and buttons of the main window show their whole texts, in the
// dark and the light look, at the default font and a larger one.
TEST(EverydayJourneys, NoLabelOfTheMainWindowIsNarrowerThanItsText)
{
    TMainJourney journey(20);
    ASSERT_TRUE(journey.IsOpen());
    journey.ClickRow(1);
    const auto check = [&](const char* look, const char* font) {
        RunEvents(200);
        EXPECT_GT(journey.Window().findChildren<QLabel*>().size(), 3) << "the window's labels were looked at";
        const QStringList cut = CutTexts(&journey.Window());
        EXPECT_TRUE(cut.isEmpty()) << look << ", " << font << ":\n" << cut.join("\n").toStdString();
    };
    for (const char* look : {"Dark", "Light"}) {
        ASSERT_TRUE(journey.TriggerMenu({"View", "Skin", look}));
        check(look, "default font");
        ASSERT_TRUE(journey.TriggerMenu({"View", "Change Fonts", "Larger Font (Ctrl++)"}));
        check(look, "larger font");
        ASSERT_TRUE(journey.TriggerMenu({"View", "Change Fonts", "Reset Font Size(Ctrl+0)"}));
    }
}

// Every window the commands of the File, Edit and Tools menus open (and the
// questions those ask) shows its whole texts in both looks at both fonts,
// under a caption of words with single spaces.
// Every window the commands of the named menus open, in both skins at the
// default and a larger font: no text wider than its control, no caption
// that is empty or has stray spaces. Returns how many commands ran.
int SurveyMenus(const QStringList& menus, int& windowCount)
{
    TMainJourney journey(20);
    EXPECT_TRUE(journey.IsOpen());
    if (!journey.IsOpen())
        return 0;
    journey.ClickRow(1);
    // The survey looks at each window before it closes it.
    journey.Modals().answer = [](QWidget*) { return true; };
    TDialogSurvey survey(journey.Window(), [&journey](const QList<QAction*>& path) {
        TMenuPath menuPath;
        for (QAction* action : path)
            menuPath << action;
        return journey.IsOpen() && journey.ClickMenuPath(nullptr, menuPath);
    });
    // One comic selected (Select All would hide the commands on one comic).
    survey.prepare = [&journey] {
        if (journey.IsOpen() && journey.Views().mCurrentView == TMainViews::vList && journey.ListRowCount() > 1 &&
            journey.Views().tlMain->selectionModel()->selectedRows().size() != 1)
            journey.ClickRow(1);
    };
    QStringList cut;
    QStringList captions;
    QSet<QString> windows;
    survey.visit = [&](const TSurveyedWindow& seen) {
        windows << seen.command;
        // IK_SURVEY_LOG=1 lists each window looked at.
        if (qEnvironmentVariableIsSet("IK_SURVEY_LOG"))
            fprintf(stderr, "SURVEY %s, %s: %s -> %s \"%s\" (%g pt, %d labels)\n", qPrintable(seen.look),
                    qPrintable(seen.font), qPrintable(seen.command), seen.window->metaObject()->className(),
                    qPrintable(seen.window->windowTitle()), seen.window->font().pointSizeF(),
                    int(seen.window->findChildren<QLabel*>().size()));
        for (const QString& text : CutTexts(seen.window))
            cut << QStringLiteral("%1, %2: %3: %4").arg(seen.look, seen.font, seen.command, text);
        const QString title = seen.window->windowTitle();
        if (title != title.simplified() || title.isEmpty())
            captions << QStringLiteral("%1: \"%2\"").arg(seen.command, title);
    };
    survey.Run(menus);
    EXPECT_TRUE(journey.IsOpen());
    cut.removeDuplicates();
    captions.removeDuplicates();
    EXPECT_TRUE(cut.isEmpty()) << cut.join("\n").toStdString();
    EXPECT_TRUE(captions.isEmpty()) << captions.join("\n").toStdString();
    windowCount = int(windows.size());
    return int(survey.ran.size());
}

TEST(EverydayJourneys, TheWindowsOfTheFileEditAndToolsMenusShowTheirWholeTexts)
{
    int windows = 0;
    EXPECT_GT(SurveyMenus({"File", "Edit", "Tools"}, windows), 40);
    EXPECT_GT(windows, 10) << "the commands' windows were looked at";
}

TEST(EverydayJourneys, TheWindowsOfTheSearchAndViewMenusShowTheirWholeTexts)
{
    int windows = 0;
    EXPECT_GT(SurveyMenus({"Search", "View"}, windows), 10);
    EXPECT_GT(windows, 1) << "the commands' windows were looked at";
}

TEST(EverydayJourneys, TheWindowsOfTheLoansCloudOnlineAndHelpMenusShowTheirWholeTexts)
{
    int windows = 0;
    EXPECT_GT(SurveyMenus({"Loans", "KVX Cloud", "Tessel", "Help"}, windows), 10);
    EXPECT_GT(windows, 5) << "the commands' windows were looked at";
}

} // namespace
