// Finding duplicate comics: the one-pass grouping gives the groups and the
// order of the rule that compares each remaining comic with the first one;
// empty values are left out, letter case counts; keeping, removing one and
// removing all act on the collection as a removal does; the text export.
#include "ToolsFixtures.h"
#include "filters/cFieldListManager.h"
#include "model/cFieldRefs.h"
#include "ui/tools/fFindDuplicates.h"

#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace ik::test;

namespace {

// Checks duplicate search at two levels: the grouping functions on plain lists of comics, and the
// window that shows the groups and acts on them. The grouping tests run the one-pass version and
// the pairwise version on the same comics and compare them as text. The window tests add comics,
// call ShowAll, search, and then follow a removal or a keep through the tree, the group list and
// the collection, which have to agree after each step. Answers to confirmations are set before the
// click that asks.
class FindDuplicatesTest : public ToolsTest {
protected:
    TDuplicateFields SeriesIssue() const
    {
        return {root->Field(BookFieldID::dfSeries), root->Field(BookFieldID::dfIssueNr)};
    }
    // Writes each group as its name and item ids, for example "Batman; 1 [1,2,7]", so comparing
    // two lists checks the order of groups, the order of items and the names in one go.
    static QStringList Describe(const TDuplicateList& list)
    {
        QStringList groups;
        for (int g = 0; g < list.Count(); ++g) {
            QStringList ids;
            for (TDataItem* item : list.Items(g)->items)
                ids << QString::number(item->Id());
            groups << list.Items(g)->name + QStringLiteral(" [") + ids.join(u',') + QLatin1Char(']');
        }
        return groups;
    }
    // A window that writes its export where the test says.
    class TWindow : public TfmFindDuplicatesComic {
    public:
        using TfmFindDuplicatesComic::TfmFindDuplicatesComic;
        QString exportFile;

    protected:
        QString ChooseExportFile() override { return exportFile; }
    };
};

TEST_F(FindDuplicatesTest, OnePassGivesThePairwiseGroupsAndOrder)
{
    // Comics without a series never join a group; equal counts order by
    // name with digit runs as numbers.
    const struct {
        // By series and issue this gives Batman 1 three times and X-Men 10, X-Men 9 and Alpha 2
        // twice each. Solo occurs once, and the two comics without a series match each other but
        // must not be grouped.
        const char* series;
        int issue;
        const char* isbn;
    } rows[] = {{"Batman", 1, "abc"}, {"Batman", 1, "ABC"}, {"X-Men", 10, ""},  {"X-Men", 9, "abc"},
                {nullptr, 1, ""},     {nullptr, 1, ""},     {"Batman", 1, ""},  {"X-Men", 10, "ABC"},
                {"X-Men", 9, ""},     {"Alpha", 2, ""},     {"Alpha", 2, "x"},  {"Solo", 4, "abc"}};
    for (const auto& row : rows)
        Add(row.series, row.issue)->SetISBN(QString::fromUtf8(row.isbn));
    TDuplicateList fast;
    TDuplicateList pairwise;
    GroupDuplicates(All(), SeriesIssue(), fast);
    GroupDuplicatesPairwise(All(), SeriesIssue(), pairwise);
    // The pairwise version is the reference; the fixed expectations below guard against both being
    // wrong in the same way.
    EXPECT_EQ(Describe(fast), Describe(pairwise));
    ASSERT_EQ(fast.Count(), 4);
    // The larger group comes first, although Alpha would precede it by name.
    EXPECT_EQ(fast.Items(0)->name, QStringLiteral("Batman; 1"));
    EXPECT_EQ(fast.Items(0)->Count(), 3);
    EXPECT_EQ(fast.Items(1)->name, QStringLiteral("Alpha; 2"));
    EXPECT_EQ(fast.Items(2)->name, QStringLiteral("X-Men; 9")) << "9 before 10";
    EXPECT_EQ(fast.Items(3)->name, QStringLiteral("X-Men; 10"));
    for (int g = 0; g < fast.Count(); ++g) {
        const TDuplicate* group = fast.Items(g);
        for (int i = 1; i < group->Count(); ++i)
            EXPECT_LT(group->items[i - 1]->Id(), group->items[i]->Id()) << "items by id";
    }

    // A text field compares case-sensitively; empty texts are left out.
    const TDuplicateFields isbn{root->Field(BookFieldID::dfISBN)};
    TDuplicateList byIsbn;
    TDuplicateList byIsbnPairwise;
    GroupDuplicates(All(), isbn, byIsbn);
    GroupDuplicatesPairwise(All(), isbn, byIsbnPairwise);
    EXPECT_EQ(Describe(byIsbn), Describe(byIsbnPairwise));
    // "abc" occurs three times and "ABC" twice, and they stay apart. "x" occurs once, and the six
    // empty numbers form no group.
    ASSERT_EQ(byIsbn.Count(), 2);
    EXPECT_EQ(byIsbn.Items(0)->name, QStringLiteral("abc"));
    EXPECT_EQ(byIsbn.Items(0)->Count(), 3);
    EXPECT_EQ(byIsbn.Items(1)->name, QStringLiteral("ABC"));

    // "All Fields": nothing left out for empty values, names are display strings.
    TDuplicateList allFast;
    TDuplicateList allPairwise;
    // An empty field list means whole comics are compared. The one-pass version gets a key
    // function for that, while the pairwise version needs none.
    GroupDuplicates(All(), {}, allFast, {}, ComicEqualityKey);
    GroupDuplicatesPairwise(All(), {}, allPairwise);
    EXPECT_EQ(Describe(allFast), Describe(allPairwise));
    for (int g = 0; g < allFast.Count(); ++g)
        EXPECT_EQ(allFast.Items(g)->name, allFast.Items(g)->items.front()->DisplayString());
}

TEST_F(FindDuplicatesTest, WindowFindsKeepsRemovesAndRemovesAll)
{
    std::vector<TComic*> comics;
    // Makes three Batman, two Spawn and one Solo, so the search finds two groups and leaves one
    // comic out.
    for (int i = 0; i < 3; ++i)
        comics.push_back(Add("Batman", 1));
    comics.push_back(Add("Spawn", 5));
    comics.push_back(Add("Spawn", 5));
    comics.push_back(Add("Solo", 7));
    // Marks the comic that is removed below, so its hash can be looked for in the list of
    // deletions.
    comics[1]->SetStoredTesselHash(QStringLiteral("hash-of-second"));
    ShowAll();
    std::vector<TDataItem*> removed;
    // The window hands the comics to this callback, which records them and takes them out of the
    // collection itself.
    TWindow window(nullptr, *root, [this, &removed](const std::vector<TDataItem*>& items) {
        removed.insert(removed.end(), items.begin(), items.end());
        RemoveItemsFromRoot(*root, items);
    });
    // Wide enough that the Remove column lies in view, as the click below is aimed at a point in
    // the viewport.
    window.resize(1400, 700);
    window.show();
    ASSERT_EQ(window.cbSearchChoice->currentText(), QStringLiteral("Series & Issue"));
    QTest::mouseClick(window.btSearch, Qt::LeftButton);
    ASSERT_EQ(window.Duplicates().Count(), 2);
    EXPECT_EQ(window.laFound->text(), QStringLiteral("Duplicates found (2):"));
    QTreeWidget* tree = window.tlDuplicateCompareList;
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    // The keep text carries the size of the group.
    EXPECT_EQ(tree->topLevelItem(0)->text(window.KeepColumn()), QStringLiteral("Keep 3"));

    // Removing one of three leaves a group of two; the item leaves the collection.
    QTreeWidgetItem* batman = tree->topLevelItem(0);
    QTreeWidgetItem* row = nullptr;
    // The row is identified by the comic pointer stored with it, so the test does not depend on
    // the order of the children.
    for (int i = 0; i < batman->childCount(); ++i)
        if (batman->child(i)->data(0, Qt::UserRole + 2).value<void*>() == comics[1])
            row = batman->child(i);
    ASSERT_NE(row, nullptr);
    // The row must be scrolled into view first, because its rectangle is used to place the click.
    tree->scrollToItem(row);
    // Aims 5 pixels into the Remove column at the middle height of the row, the way a person would
    // hit it.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      QPoint(tree->columnViewportPosition(window.RemoveColumn()) + 5,
                             tree->visualItemRect(row).center().y()));
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(root->ItemList()->Count(), 5);
    EXPECT_TRUE(root->SyncDeleteList().contains(QStringLiteral("hash-of-second")));
    // The group still has two comics, so both groups stay in the tree.
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 2);

    // A second removal drops the group below two: it goes with its row.
    window.RemoveItemNode(tree->topLevelItem(0)->child(0));
    EXPECT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(window.Duplicates().Count(), 1);

    // Keep drops the group and leaves its comics.
    window.KeepGroupNode(tree->topLevelItem(0));
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_EQ(root->ItemList()->Count(), 4);
    // With no group left there is nothing to resolve, so the button is off.
    EXPECT_FALSE(window.btResolveAutomatically->isEnabled());
}

// One preset lays out the main list and this window: opening the window and
// searching leaves its widths as they were (the window's own fitting is not
// the person's drag), the Keep and Remove columns are in view however wide
// the preset's columns, and the compared issue shows beside the series.
TEST_F(FindDuplicatesTest, SearchingKeepsTheMainListsWidthsAndShowsKeepRemoveAndTheComparedFields)
{
    TFieldListManager manager;
    manager.Initialize({kListTypeMain});
    auto* shared = static_cast<TColumnFieldRefList*>(manager.AddNewFieldList(kListTypeMain, ftColumns));
    // Empties the preset from the front, so that the series is its single column afterwards.
    while (shared->Count() > 0)
        shared->RemoveByField(shared->getItem(0)->Field());
    // 870 is wider than the whole window at 700 and later 600, so without fitting, Keep and Remove
    // would be pushed out of view.
    shared->AddColumn(root->Field(BookFieldID::dfSeries), 870);
    // The same list object serves the main list and this window; a width written by one would show
    // up in the other.
    manager.SetActiveColumnFields(kListTypeMain, shared);
    manager.SetFindDuplicatesColumnFields(kListTypeMain, shared);
    SetFieldListManager(&manager);
    Add("Batman", 1);
    Add("Batman", 1, "A");
    Add("Spawn", 5);
    ShowAll();
    {
        // The block ends the window before the preset is checked, so whatever it might store on
        // closing is covered too.
        TWindow window(nullptr, *root, [](const std::vector<TDataItem*>&) {});
        window.resize(700, 500);
        window.show();
        QTest::mouseClick(window.btSearch, Qt::LeftButton);
        QTreeWidget* tree = window.tlDuplicateCompareList;
        ASSERT_EQ(tree->topLevelItemCount(), 1);
        // Resizing after the search makes the columns fit a second time, and the events are
        // processed so that the layout is settled before measuring.
        window.resize(600, 450);
        QCoreApplication::processEvents();
        QStringList headers;
        for (int c = 0; c < tree->columnCount(); ++c)
            headers << tree->headerItem()->text(c);
        // The preset has no issue column, so the window must have added it because the issue is
        // compared.
        EXPECT_TRUE(headers.contains(root->Field(BookFieldID::dfIssueNr)->ColumnName())) << headers.join(u'|').toStdString();
        const int viewWidth = tree->viewport()->width();
        // The right edge of each column must lie inside the viewport, not just its start.
        for (int column : {window.KeepColumn(), window.RemoveColumn()})
            EXPECT_LE(tree->columnViewportPosition(column) + tree->columnWidth(column), viewWidth) << column;
        // The series column has been narrowed on screen, which the check at the end proves was not
        // stored.
        EXPECT_LT(tree->columnWidth(0), 870);
    }
    // The manager is local to this test, so the global pointer is cleared before it is destroyed.
    SetFieldListManager(nullptr);
    // The issue column shown in the window must not have been added to the shared preset either.
    ASSERT_EQ(shared->Count(), 1);
    EXPECT_EQ(static_cast<TColumnField*>(shared->getItem(0))->ColumnWidth(), 870);
}

TEST_F(FindDuplicatesTest, RemoveAllKeepsTheLowestIdOfEachGroup)
{
    for (int i = 0; i < 3; ++i)
        Add("Batman", 1);
    Add("Spawn", 5);
    Add("Spawn", 5);
    ShowAll();
    // The ids are taken before anything is removed; index 0 is the first Batman and index 3 the
    // first Spawn.
    const int batmanKept = root->Comic(0)->Id();
    const int spawnKept = root->Comic(3)->Id();
    // No callback is given here, and the comics still have to leave the collection, as the counts
    // below show.
    TWindow window(nullptr, *root, {});
    window.show();
    window.FindDuplicates();

    answer = mrNo;
    QTest::mouseClick(window.btResolveAutomatically, Qt::LeftButton);
    ASSERT_EQ(questions.size(), 1);
    // Counts the comics that would go: two of the three Batman and one of the two Spawn.
    EXPECT_TRUE(questions.front().contains(QStringLiteral("(3 duplicates)"))) << questions.front().toStdString();
    EXPECT_EQ(root->ItemList()->Count(), 5) << "declined: nothing removed";

    answer = mrYes;
    QTest::mouseClick(window.btResolveAutomatically, Qt::LeftButton);
    ASSERT_EQ(root->ItemList()->Count(), 2);
    EXPECT_EQ(root->Comic(0)->Id(), batmanKept);
    EXPECT_EQ(root->Comic(1)->Id(), spawnKept);
    // The filtered list must shrink along with the collection, or it would still refer to removed
    // comics.
    EXPECT_EQ(root->FilteredItemList().Count(), 2);
    EXPECT_EQ(window.tlDuplicateCompareList->topLevelItemCount(), 0);
    EXPECT_TRUE(window.Changed());
}

TEST_F(FindDuplicatesTest, ExportWritesGroupsAndItemLines)
{
    Add("Batman", 1);
    Add("Batman", 1);
    ShowAll();
    QTemporaryDir folder;
    TWindow window(nullptr, *root, {});
    // Kept in a temporary folder that is deleted together with its object at the end of the test.
    window.exportFile = folder.filePath(QStringLiteral("duplicates.txt"));
    window.show();
    window.FindDuplicates();
    ASSERT_TRUE(window.ExportToText(window.exportFile));
    QFile file(window.exportFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The file starts with the three-byte UTF-8 mark, which is cut off below before the text is
    // split at the line ends.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    // One group gives its heading, one line for each of its two comics and an empty line as the
    // end.
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("Batman; 1"));
    EXPECT_TRUE(lines[1].startsWith(QString::number(root->Comic(0)->Id()) + QStringLiteral(", Batman, 1")))
        << lines[1].toStdString();
    // The separator stands between values only, so a line must not end with one.
    EXPECT_FALSE(lines[1].endsWith(QStringLiteral(", ")));
    EXPECT_EQ(lines[3], QString());
}

TEST_F(FindDuplicatesTest, NoGroupsSaysSo)
{
    // Both have issue 1 but differ in series, and a group needs all chosen fields to be equal.
    Add("Batman", 1);
    Add("Robin", 1);
    ShowAll();
    TWindow window(nullptr, *root, {});
    window.show();
    window.FindDuplicates();
    EXPECT_EQ(window.pnBody->text(), QStringLiteral("No duplicates found"));
    EXPECT_EQ(window.laFound->text(), QStringLiteral("Duplicates found (0):"));
    // Without groups there is nothing to write, so the export is off.
    EXPECT_FALSE(window.btExportToCSV->isEnabled());
}

} // namespace
