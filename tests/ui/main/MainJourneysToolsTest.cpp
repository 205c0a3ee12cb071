// Journeys to the collection tools through the program's main window: the
// statistics, the duplicates, the field transfer, the repair of file links,
// the collections and the import of another file, each opened from its menu
// and doing its main job on the generated collection.
#include "MainJourney.h"

#include "comic/cComic.h"
#include "comic/cComicRoot.h"
#include "comic/cComicSection.h"
#include "model/cRootItem.h"
#include "support/ChartLabels.h"
#include "ui/main/cMainViews.h"
#include "ui/main/cStatisticsChart.h"
#include "ui/tools/fCollection.h"
#include "ui/tools/fFieldConversionTool.h"
#include "ui/tools/fFindDuplicates.h"
#include "ui/tools/fImportFromOtherDb.h"
#include "ui/tools/fRepairFilesWizard.h"
#include "ui/tools/fStats.h"

#include <QApplication>
#include <QCheckBox>
#include <QHelpEvent>
#include <QToolTip>
#include <QComboBox>
#include <QDropEvent>
#include <QMimeData>
#include <QTabBar>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QScrollBar>
#include <QHeaderView>
#include <QTreeWidget>
#include "support/EventWait.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace ik::test;

namespace {

// Runs once per window: the closer asks again when a window it answered
// becomes the active one after a nested window closed.
bool FirstVisit(QWidget* window)
{
    if (window->property("journeyVisited").toBool())
        return false;
    window->setProperty("journeyVisited", true);
    return true;
}

// The question windows of the program: Yes when the text has the words.
bool AnswerYes(QWidget* window, const QString& words)
{
    if (window->metaObject()->className() != QLatin1String("TfmURLMessage"))
        return false;
    bool asked = false;
    for (QLabel* label : window->findChildren<QLabel*>())
        asked = asked || label->text().contains(words);
    auto* yes = window->findChild<QPushButton*>(QStringLiteral("btYes"));
    if (!asked || !yes)
        return false;
    QTimer::singleShot(0, yes, [yes] { yes->click(); });
    return true;
}

// The Manage Collections window and its name window, answered as a person
// creates one collection of that name: Create, the name, OK, then OK.
bool CreateCollectionNamed(QWidget* window, const QString& collection)
{
    if (auto* name = qobject_cast<TfmCollection*>(window)) {
        if (!FirstVisit(name))
            return false;
        QTimer::singleShot(0, name, [name, collection] {
            QTest::keyClicks(name->edName, collection);
            QTest::mouseClick(name->btOK, Qt::LeftButton);
        });
        return true;
    }
    auto* manage = qobject_cast<TfmManageCollections*>(window);
    if (!manage)
        return false;
    if (FirstVisit(manage))
        QTimer::singleShot(0, manage, [manage] { QTest::mouseClick(manage->btCreate, Qt::LeftButton); });
    else
        QTimer::singleShot(0, manage, [manage] { QTest::mouseClick(manage->btOK, Qt::LeftButton); });
    return true;
}

TEST(MainJourneysTools, StatisticsShowTheShownComics)
{
    TMainJourney journey(30);
    ASSERT_TRUE(journey.IsOpen());
    int seriesPoints = -1;
    QString counts;
    journey.Modals().answer = [&](QWidget* window) {
        auto* stats = qobject_cast<TfmStats*>(window);
        if (!stats)
            return false;
        seriesPoints = stats->frmStatsChartSeries->PointCount();
        counts = stats->StatsLines().join(QString());
        QTimer::singleShot(0, stats, [stats] { QTest::keyClick(stats, Qt::Key_Escape); });
        return true;
    };
    ASSERT_TRUE(journey.TriggerMenu({"Tools", "Statistics"}));
    journey.Modals().answer = nullptr;
    ASSERT_FALSE(journey.Modals().seen.isEmpty());
    EXPECT_EQ(journey.Modals().seen.front().kind, "TfmStats");
    EXPECT_GT(seriesPoints, 0);
    EXPECT_TRUE(counts.contains(QStringLiteral("comics in"))) << counts.toStdString();
}

// The statistics tab under the list, as bars, with the desktop's font at
// its default and at 12 and 16 points when the program starts: every name
// under the bars is drawn as the chart was given it (the chart cuts what it
// has no room for), below the plot, inside the chart, readable; a name cut
// short is read whole in its tool tip.
TEST(MainJourneysTools, TheStatisticsTabWritesTheNamesUnderItsBars)
{
    const QFont desktop = QApplication::font();
    for (const int points : {0, 12, 16}) {
        SCOPED_TRACE(QStringLiteral("%1 pt").arg(points).toStdString());
        QFont font = desktop;
        if (points > 0)
            font.setPointSize(points);
        QApplication::setFont(font);
        TMainJourney journey(40);
        ASSERT_TRUE(journey.IsOpen());
        TRootItem& root = *journey.Window().Root();
        for (int i = 0; i < 12; ++i)
            for (int copy = 0; copy <= i % 4; ++copy) {
                auto* comic = static_cast<TComic*>(root.ItemList()->AddNew());
                const QString name = i % 3 == 0 ? QStringLiteral("Harbor & <Lights> Quarterly %1").arg(i)
                                                : QStringLiteral("The Amazing Harbor Lights %1").arg(i);
                comic->MainComicSection()->SetSeries(
                    static_cast<TComicRoot&>(root).SeriesList()->GetLookupItemByName(name));
                comic->SetIssueNr(copy + 1);
            }
        journey.SaveAndReopen();
        QTabBar* tabs = journey.Window().findChild<QTabBar*>(QStringLiteral("tcDetails"));
        ASSERT_NE(tabs, nullptr);
        journey.Click(tabs, tabs->tabRect(1).center());
        RunEvents(50);
        TStatisticsChart* chart = journey.Window().findChild<TStatisticsChart*>();
        ASSERT_NE(chart, nullptr);
        ASSERT_TRUE(chart->isVisible());
        QWidget* viewport = chart->View()->viewport();
        if (chart->ChartKind() != TStatisticsChart::ckBar) {
            QMenu* menu = journey.RightClick(viewport, viewport->rect().center());
            ASSERT_NE(menu, nullptr);
            ASSERT_TRUE(journey.ClickMenuEntry(menu, QStringLiteral("Bar Chart")));
            RunEvents(50);
        }
        ASSERT_EQ(chart->ChartKind(), TStatisticsChart::ckBar);
        QStringList faults;
        const std::vector<TDrawnChartName> names = DrawnChartNames(*chart->View(), faults);
        ASSERT_FALSE(names.empty()) << chart->Title().toStdString();
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
        EXPECT_GE(LowestChartNameContrast(*chart->View(), names), 3.0);
        // The tool tip of a name of the collection's own.
        const auto cut = std::find_if(names.begin(), names.end(), [](const TDrawnChartName& name) {
            return name.given.startsWith(QStringLiteral("The "));
        });
        QStringList shown;
        for (const TDrawnChartName& name : names)
            shown << name.given;
        ASSERT_NE(cut, names.end()) << shown.join(QStringLiteral(" | ")).toStdString();
        const QPoint at = chart->View()->mapFromScene(cut->rect.center());
        QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        QCoreApplication::sendEvent(viewport, &help);
        EXPECT_TRUE(QToolTip::text().startsWith(QStringLiteral("The Amazing Harbor Lights ")))
            << QToolTip::text().toStdString();
        QToolTip::hideText();
    }
    QApplication::setFont(desktop);
}

// The collection gets a second copy of its first comic (series and issue),
// saved and opened again.
void AddSecondCopyOfTheFirstComic(TMainJourney& journey)
{
    TRootItem& root = *journey.Window().Root();
    ASSERT_GT(root.FilteredItemList().Count(), 0);
    auto* original = static_cast<TComic*>(root.FilteredItemList().getItem(0));
    auto* copy = static_cast<TComic*>(root.ItemList()->AddNew());
    copy->MainComicSection()->SetSeries(original->MainComicSection()->Series());
    copy->SetIssueNr(original->IssueNr());
    copy->SetCollection(original->Collection());
    copy->SetCollectionStatus(original->CollectionStatus());
    journey.SaveAndReopen();
}

TEST(MainJourneysTools, ADuplicateIsFoundAndRemovedFromTheCollection)
{
    TMainJourney journey(20);
    ASSERT_TRUE(journey.IsOpen());
    AddSecondCopyOfTheFirstComic(journey);
    const int before = journey.ComicCount();
    ASSERT_EQ(before, 21);
    const int rowsBefore = journey.ListRowCount();

    int groups = -1;
    journey.Modals().answer = [&](QWidget* window) {
        auto* form = qobject_cast<TfmFindDuplicatesComic*>(window);
        if (!form || !FirstVisit(form))
            return false;
        QTimer::singleShot(0, form, [form, &groups] {
            form->resize(1600, 700);
            RunEvents(50); // laid out at its new size, so the clicks land on their cells
            QTest::mouseClick(form->btSearch, Qt::LeftButton);
            RunEvents(50);
            groups = form->Duplicates().Count();
            QTreeWidget* tree = form->tlDuplicateCompareList;
            if (tree->topLevelItemCount() > 0) {
                // The newest comic of the first group: its Remove cell.
                QTreeWidgetItem* group = tree->topLevelItem(0);
                QTreeWidgetItem* row = group->child(group->childCount() - 1);
                tree->scrollToItem(row);
                // The field columns may be wider than the window: bring the
                // Remove cell into view as a person scrolls to it.
                tree->horizontalScrollBar()->setValue(tree->header()->sectionPosition(form->RemoveColumn()));
                RunEvents(20);
                QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                                  QPoint(tree->columnViewportPosition(form->RemoveColumn()) + 5,
                                         tree->visualItemRect(row).center().y()));
            }
            form->close();
        });
        return true;
    };
    ASSERT_TRUE(journey.TriggerMenu({"Tools", "Maintenance", "Find Duplicates"}));
    journey.Modals().answer = nullptr;
    ASSERT_GE(groups, 1);
    EXPECT_EQ(journey.ComicCount(), before - 1);
    EXPECT_EQ(journey.ListRowCount(), rowsBefore - 1) << "the list lost the removed comic too";
    journey.SaveAndReopen();
    EXPECT_EQ(journey.ComicCount(), before - 1);
}

// Find Duplicates opened from the menu and searched with its own default
// size: the compared fields show beside the list's columns, Keep and Remove
// are in view without scrolling, and the main list's columns keep their
// widths, now and after the file is opened again.
TEST(MainJourneysTools, FindDuplicatesLeavesTheMainListsColumnsAsTheyWere)
{
    TMainJourney journey(30);
    ASSERT_TRUE(journey.IsOpen());
    AddSecondCopyOfTheFirstComic(journey);
    const QStringList columns = journey.ListColumns(true);
    ASSERT_FALSE(columns.isEmpty());

    QStringList headers;
    int keepRight = -1;
    int removeRight = -1;
    int room = -1;
    journey.Modals().answer = [&](QWidget* window) {
        auto* form = qobject_cast<TfmFindDuplicatesComic*>(window);
        if (!form || !FirstVisit(form))
            return false;
        QTimer::singleShot(0, form, [&, form] {
            RunEvents(50);
            QTest::mouseClick(form->btSearch, Qt::LeftButton);
            RunEvents(50);
            QTreeWidget* tree = form->tlDuplicateCompareList;
            for (int column = 0; column < form->KeepColumn(); ++column)
                headers << tree->headerItem()->text(column);
            keepRight = tree->columnViewportPosition(form->KeepColumn()) + tree->columnWidth(form->KeepColumn());
            removeRight = tree->columnViewportPosition(form->RemoveColumn()) + tree->columnWidth(form->RemoveColumn());
            room = tree->viewport()->width();
            form->close();
        });
        return true;
    };
    ASSERT_TRUE(journey.TriggerMenu({"Tools", "Maintenance", "Find Duplicates"}));
    journey.Modals().answer = nullptr;
    EXPECT_TRUE(headers.contains(QStringLiteral("Series")) && headers.contains(QStringLiteral("Issue")))
        << headers.join(u'|').toStdString();
    EXPECT_GT(keepRight, 0);
    EXPECT_LE(keepRight, room) << "Keep in view";
    EXPECT_LE(removeRight, room) << "Remove in view";
    EXPECT_EQ(journey.ListColumns(true), columns);
    journey.SaveAndReopen();
    EXPECT_EQ(journey.ListColumns(true), columns) << "and after the file is opened again";
}

TEST(MainJourneysTools, FieldDataIsTransferredToTheNotes)
{
    TMainJourney journey(12);
    ASSERT_TRUE(journey.IsOpen());
    bool converted = false;
    journey.Modals().answer = [&](QWidget* window) {
        if (AnswerYes(window, QStringLiteral("Copy the values")))
            return true;
        auto* form = qobject_cast<TfmFieldConversionToolComic*>(window);
        if (!form || !FirstVisit(form))
            return false;
        QTimer::singleShot(0, form, [form, &converted] {
            RunEvents(50); // the window laid out, so the clicks land on its buttons
            TfmFieldConversionTool::ChooseField(form->cbSource, 10);
            // On the button's circle: a radio button takes clicks on its circle and text only.
            QTest::mouseClick(form->rbAddToNotes, Qt::LeftButton, {}, QPoint(6, form->rbAddToNotes->height() / 2));
            QTest::mouseClick(form->btApply, Qt::LeftButton);
            converted = form->Converted();
            form->close();
        });
        return true;
    };
    ASSERT_TRUE(journey.TriggerMenu({"Tools", "Maintenance", "Transfer Field Data"}));
    journey.Modals().answer = nullptr;
    ASSERT_TRUE(converted);
    TRootItem& root = *journey.Window().Root();
    auto* comic = static_cast<TComic*>(root.ItemList()->getItem(0));
    const QString series = comic->getValueAsStringByID(10, true);
    ASSERT_FALSE(series.isEmpty());
    EXPECT_TRUE(comic->getValueAsStringByID(30, false).contains(series));
}

TEST(MainJourneysTools, RepairWizardListsAMissingCover)
{
    TMainJourney journey(8);
    ASSERT_TRUE(journey.IsOpen());
    auto* comic = static_cast<TComic*>(journey.Window().Root()->ItemList()->getItem(0));
    comic->SetCoverFront(QStringLiteral("/nowhere/at/all/cover.jpg"));
    int rows = -1;
    journey.Modals().answer = [&](QWidget* window) {
        auto* wizard = qobject_cast<TfmRepairFilesWizardComic*>(window);
        if (!wizard || !FirstVisit(wizard))
            return false;
        QTimer::singleShot(0, wizard, [wizard, &rows] {
            QTest::mouseClick(wizard->btNext, Qt::LeftButton);
            rows = static_cast<int>(wizard->Matches().size());
            QTest::mouseClick(wizard->btCancel, Qt::LeftButton);
        });
        return true;
    };
    ASSERT_TRUE(journey.TriggerMenu({"Tools", "Maintenance", "Update Image Links..."}));
    journey.Modals().answer = nullptr;
    EXPECT_GE(rows, 1);
}

TEST(MainJourneysTools, ACollectionIsCreatedFromTheManageWindow)
{
    TMainJourney journey(6);
    ASSERT_TRUE(journey.IsOpen());
    const int before = journey.Window().Root()->CollectionList().Count();
    journey.Modals().answer = [&](QWidget* window) {
        return CreateCollectionNamed(window, QStringLiteral("Long boxes"));
    };
    ASSERT_TRUE(journey.TriggerMenu({"File", "Manage Collections"}));
    journey.Modals().answer = nullptr;
    TCollectionList& collections = journey.Window().Root()->CollectionList();
    ASSERT_EQ(collections.Count(), before + 1);
    EXPECT_EQ(collections.getItem(collections.Count() - 1)->DisplayName(), QStringLiteral("Long boxes"));
    journey.SaveAndReopen();
    EXPECT_EQ(journey.Window().Root()->CollectionList().Count(), before + 1);
}

// File > Manage Collections adds "Long boxes"; the questions that name it
// are answered Yes, until the test answers otherwise.
bool AddLongBoxes(TMainJourney& journey)
{
    journey.Modals().answer = [](QWidget* window) {
        return CreateCollectionNamed(window, QStringLiteral("Long boxes")) ||
               AnswerYes(window, QStringLiteral("Long boxes"));
    };
    return journey.TriggerMenu({"File", "Manage Collections"});
}

// With a second collection, the Edit menu's "Move to other collection"
// opens on it and moves the selected comic there.
TEST(MainJourneysTools, TheEditMenuMovesAComicToTheOtherCollection)
{
    TMainJourney journey(6);
    ASSERT_TRUE(journey.IsOpen());
    ASSERT_TRUE(AddLongBoxes(journey));
    TCollectionList& collections = journey.Window().Root()->CollectionList();
    ASSERT_GE(collections.Count(), 2);
    EXPECT_EQ(journey.Window().findChildren<QMenu*>(QStringLiteral("cmdChangeCollection")).size(), 1)
        << "one menu of that name, the one the entries go into";
    journey.ClickRow(0);
    auto* comic = static_cast<TDataItem*>(journey.Window().Root()->FilteredItemList().getItem(0));
    ASSERT_NE(comic, nullptr);
    QMenu* move = journey.Window().findChild<QMenu*>(QStringLiteral("cmdChangeCollection"));
    ASSERT_NE(move, nullptr);
    QStringList entries;
    for (QAction* action : move->actions())
        entries << action->text();
    EXPECT_TRUE(entries.contains(QStringLiteral("Long boxes"))) << entries.join(u'|').toStdString();
    EXPECT_TRUE(move->menuAction()->isVisible() && move->menuAction()->isEnabled());
    ASSERT_TRUE(journey.TriggerMenu({"Edit", "Move to other collection", "Long boxes"}));
    journey.Modals().answer = nullptr;
    ASSERT_NE(comic->Collection(), nullptr);
    EXPECT_EQ(comic->Collection()->DisplayName(), QStringLiteral("Long boxes"));
}

// The item menu of a right-clicked comic opens its "Move to other
// collection" sub-menu on the second collection and moves the comic there.
TEST(MainJourneysTools, TheItemMenuMovesAComicToTheOtherCollection)
{
    TMainJourney journey(6);
    ASSERT_TRUE(journey.IsOpen());
    ASSERT_TRUE(AddLongBoxes(journey));
    journey.ClickRow(1);
    TDataItem* comic = journey.Window().Root()->FilteredItemList().getItem(1);
    ASSERT_NE(comic, nullptr);
    QMenu* menu = journey.RightClickRow(1);
    ASSERT_NE(menu, nullptr);
    QAction* entry = nullptr;
    for (QAction* action : menu->actions())
        if (QString(action->text()).remove(u'&') == QStringLiteral("Move to other collection"))
            entry = action;
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->menu(), nullptr);
    ASSERT_TRUE(journey.ClickMenuEntry(menu, QStringLiteral("Move to other collection")));
    ASSERT_TRUE(WaitFor([entry] { return entry->menu()->isVisible(); }, 2000)) << "the sub-menu opens";
    ASSERT_TRUE(journey.ClickMenuEntry(entry->menu(), QStringLiteral("Long boxes")));
    RunEvents(100);
    journey.Modals().answer = nullptr;
    ASSERT_NE(comic->Collection(), nullptr);
    EXPECT_EQ(comic->Collection()->DisplayName(), QStringLiteral("Long boxes"));
}

// Comics dragged from the list onto the tab of another collection move
// there after the question, and stay there in the saved file; the tab of the
// collection shown takes no drop.
TEST(MainJourneysTools, ComicsDroppedOnACollectionTabMoveThere)
{
    TMainJourney journey(6);
    ASSERT_TRUE(journey.IsOpen());
    ASSERT_TRUE(AddLongBoxes(journey));
    auto* tabs = journey.Window().findChild<QTabBar*>(QStringLiteral("tcCollection"));
    ASSERT_NE(tabs, nullptr);
    ASSERT_TRUE(tabs->isVisible());
    int target = -1;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == QStringLiteral("Long boxes"))
            target = i;
    ASSERT_GE(target, 0);
    ASSERT_NE(target, tabs->currentIndex());

    journey.ClickRow(0);
    journey.ClickRow(1, Qt::ShiftModifier);
    std::vector<int> ids;
    for (int row = 0; row < 2; ++row)
        ids.push_back(journey.Window().Root()->FilteredItemList().getItem(row)->Id());
    std::unique_ptr<QMimeData> data(journey.Window().ItemDragData(journey.Views().tlMain));
    ASSERT_NE(data, nullptr);
    const auto dragOnto = [&](int tab, bool drop) {
        const QPoint at = tabs->tabRect(tab).center();
        QDragEnterEvent enter(at, Qt::MoveAction | Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(tabs, &enter);
        QDragMoveEvent move(at, Qt::MoveAction | Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(tabs, &move);
        if (drop && move.isAccepted()) {
            QDropEvent dropped(QPointF(at), Qt::MoveAction | Qt::CopyAction, data.get(), Qt::LeftButton, {});
            QApplication::sendEvent(tabs, &dropped);
        }
        return move.isAccepted();
    };
    EXPECT_FALSE(dragOnto(tabs->currentIndex(), false)) << "the collection shown";
    ASSERT_TRUE(dragOnto(target, true));
    RunEvents(300);
    EXPECT_FALSE(journey.Modals().TextsContaining(QStringLiteral("Long boxes")).isEmpty()) << "the question";
    journey.Modals().answer = nullptr;
    journey.SaveAndReopen();
    int moved = 0;
    for (TDataItem* item : *journey.Window().Root()->ItemList())
        if (std::find(ids.begin(), ids.end(), item->Id()) != ids.end() && item->Collection())
            moved += item->Collection()->DisplayName() == QStringLiteral("Long boxes");
    EXPECT_EQ(moved, int(ids.size()));
}

TEST(MainJourneysTools, AnotherCollectionFileIsImported)
{
    QTemporaryDir folder;
    const QString other = folder.filePath(QStringLiteral("other.ikv"));
    QString error;
    ASSERT_TRUE(GenerateCollectionFile(other, 5, 77, error)) << error.toStdString();
    TMainJourney journey(10);
    ASSERT_TRUE(journey.IsOpen());
    const int before = journey.ComicCount();
    bool importShown = false;
    journey.Modals().answer = [&](QWidget* window) {
        if (auto* dialog = qobject_cast<QFileDialog*>(window)) {
            QTimer::singleShot(0, dialog, [dialog, other] {
                // The file's name typed into the dialog, then Enter.
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (!name) {
                    dialog->reject();
                    return;
                }
                name->setText(other);
                QTest::keyClick(name, Qt::Key_Return);
            });
            return true;
        }
        auto* import = qobject_cast<TfmImportFromOtherDb*>(window);
        if (!import || !FirstVisit(import))
            return false;
        importShown = true;
        QTimer::singleShot(0, import, [import] { QTest::mouseClick(import->btOK, Qt::LeftButton); });
        return true;
    };
    ASSERT_TRUE(journey.TriggerMenu({"File", "Import From", "Other Collection..."}));
    ASSERT_TRUE(importShown);
    const int added = journey.ComicCount() - before;
    EXPECT_GT(added, 0);
    // The import says what it did: what came in, and what was there already.
    const QString first = QStringLiteral("%1 comic%2 added; %3 comic%4 skipped")
                              .arg(added)
                              .arg(added == 1 ? "" : "s")
                              .arg(5 - added)
                              .arg(5 - added == 1 ? "" : "s");
    EXPECT_EQ(journey.Modals().TextsContaining(first).size(), 1) << first.toStdString();

    // The same file again brings nothing new, and says so.
    importShown = false;
    journey.Modals().seen.clear();
    ASSERT_TRUE(journey.TriggerMenu({"File", "Import From", "Other Collection..."}));
    journey.Modals().answer = nullptr;
    ASSERT_TRUE(importShown);
    EXPECT_EQ(journey.ComicCount(), before + added);
    EXPECT_EQ(journey.Modals().TextsContaining(QStringLiteral("0 comics added; 5 comics skipped")).size(), 1);
}

} // namespace
