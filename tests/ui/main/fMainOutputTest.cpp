// What the export, import and print commands hand to their dialogs, and the
// comics a text import adds shown selected.
#include "model/cRootItem.h"
#include "ui/main/cStatisticsChart.h"
#include "ui/main/RestWindowFixtures.h"

#include <QAction>
#include <QChart>
#include <QFile>
#include <QItemSelectionModel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ik::test {
namespace {

// Runs the output and import commands on a window that records what they pass on instead of
// opening dialogs: the dialog titles, the size of each selection handed over and the printed
// pictures. A test sets the selection, the printer or the import file first, runs the command and
// then compares the records. In the sizes, -1 means that no list was passed and 0 that an empty
// one was.
class OutputCommandsTest : public ::testing::Test {
protected:
    TRestComicWindow window{{{QStringLiteral("Alpha"), 1, QStringLiteral("One")},
                             {QStringLiteral("Alpha"), 2, QStringLiteral("Two")},
                             {QStringLiteral("Beta"), 1, QStringLiteral("Three")}}};
    TMessageCapture capture;
    TDataItem* Comic(int index) const { return window->Root()->ItemList()->getItem(index); }
    // Runs every command, each on the same selection (nil: none).
    void RunAll(const std::vector<TDataItem*>& selection)
    {
        window->dialogs.clear();
        window->selectionSizes.clear();
        // The order must match the titles and sizes that the test below expects.
        for (void (TfmMain::*command)() : {&TfmMain::acExportAsciiExecute, &TfmMain::acExportXSLExecute,
                                           &TfmMain::acExportXMLExecute, &TfmMain::acExportIPodExecute,
                                           &TfmMain::acPrintDetailsReportExecute}) {
            window->Views()->tlMain->clearSelection();
            // Clearing the selection leaves the current index in place, so it is cleared
            // separately.
            window->Views()->tlMain->selectionModel()->clearCurrentIndex();
            if (!selection.empty())
                SelectComics(window, selection);
            // A failure returns from this helper only; the caller then finds too few records and
            // fails as well.
            ASSERT_EQ(window->Views()->GetSelectedCount(), int(selection.size()));
            ((*window).*command)();
        }
    }
};

TEST_F(OutputCommandsTest, EachCommandHandsOverTheSelectionOrNone)
{
    const QStringList names = {QStringLiteral("Export to Text"), QStringLiteral("Export to HTML"),
                               QStringLiteral("Export to XML"), QStringLiteral("Export to iPod Notes"),
                               QStringLiteral("Print")};
    RunAll({});
    EXPECT_EQ(window->dialogs, names);
    // Nothing selected: the dialogs offer all comics; the notes export gets an empty list.
    EXPECT_EQ(window->selectionSizes, (std::vector<int>{-1, -1, -1, 0, -1}));

    // The first and third comic, so the selection is not one unbroken range of the collection.
    RunAll({Comic(0), Comic(2)});
    EXPECT_EQ(window->selectionSizes, (std::vector<int>{2, 2, 2, 2, 2}));
}

TEST_F(OutputCommandsTest, TheStoriesListKeepsStories)
{
    window->acSectionViewExecute();
    ASSERT_EQ(window->mListType, kListTypeSection);
    const TDataRefList* stories = window->Views()->mCurrentList.get();
    ASSERT_GE(stories->Count(), 2);
    SelectComics(window, {stories->getItem(0), stories->getItem(1)});
    ASSERT_EQ(window->Views()->GetSelectedCount(), 2);
    window->acExportAsciiExecute();
    TDataRefList selected(nullptr, nullptr);
    // The flag asks for comics only in the main list. Here it is false, so the stories themselves
    // are returned.
    window->GetSelectedItems(selected, window->mListType == kListTypeMain);
    ASSERT_EQ(window->selectionSizes, (std::vector<int>{2}));
    for (TDataItem* item : selected)
        EXPECT_EQ(dynamic_cast<TComic*>(item), nullptr) << "stories, not their comics";
}

TEST_F(OutputCommandsTest, NoDefaultPrinterShowsTheMessageAndNoDialog)
{
    // An empty name means that there is no default printer; the command must stop before it opens
    // a dialog.
    window->printer.clear();
    window->acPrintDetailsReportExecute();
    EXPECT_TRUE(window->dialogs.isEmpty());
    EXPECT_EQ(capture.messages, QStringList{QStringLiteral("Can not print. No default printer installed.")});
}

TEST_F(OutputCommandsTest, TheStatisticsPrintInPrintColoursAndTheScreenKeepsItsLook)
{
    TStatisticsChart* chart = window->chMain;
    ASSERT_NE(chart, nullptr);
    // A fixed size gives the sampled pixels below a known area to lie in.
    chart->resize(400, 300);
    // A dark look on screen: a dark chart under white text.
    const QColor dark(20, 20, 40);
    chart->SetBackgroundColor(dark);
    chart->SetTextColor(Qt::white);
    chart->SetTitle(QStringLiteral("Items by Series"));
    QAction* print = window->findChild<QAction*>(QStringLiteral("cmdPrintStats"));
    ASSERT_NE(print, nullptr);
    print->trigger();
    ASSERT_EQ(window->previews.size(), 1);
    const QImage image = window->previews.front();
    ASSERT_FALSE(image.isNull());
    // Close to the corner, away from the title, so this pixel shows the background alone.
    EXPECT_EQ(QColor(image.pixel(2, 2)), QColor(Qt::white)) << "the chart prints white";
    // The title is drawn in black: some dark pixels in its band, none of the screen's colour.
    int black = 0;
    int screen = 0;
    // Only the top quarter is searched, as the title is drawn there.
    for (int y = 0; y < image.height() / 4; ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c(image.pixel(x, y));
            // The limit of 90 per channel also accepts the softened edges of letters. The screen's
            // background of 20, 20, 40 would pass it too, which is why that colour is counted
            // separately and must be absent.
            black += c.red() < 90 && c.green() < 90 && c.blue() < 90;
            screen += c == dark;
        }
    EXPECT_GT(black, 0);
    EXPECT_EQ(screen, 0);
    // Printing changes the colours of the same chart object, so they must be put back afterwards.
    EXPECT_EQ(chart->Chart()->backgroundBrush().color(), dark) << "the screen look comes back";
    EXPECT_EQ(chart->Chart()->titleBrush().color(), QColor(Qt::white));
}

TEST_F(OutputCommandsTest, ATextImportSelectsExactlyTheNewComics)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("import.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One comic on each line, with quoted values separated by semicolons and no header line.
    file.write("\"Gamma\";\"1\"\n\"Gamma\";\"2\"\n\"Delta\";\"7\"\n");
    file.close();
    const int before = window->Root()->ItemList()->Count();
    window->importFile = path;
    window->cmdImportFromTextClick();
    ASSERT_EQ(window->Root()->ItemList()->Count(), before + 3);
    TDataRefList selected(nullptr, nullptr);
    window->GetSelectedItems(selected, true);
    ASSERT_EQ(selected.Count(), 3);
    // New comics are appended, so with three comics before the import the new ones have indexes 3
    // to 5.
    for (TDataItem* item : selected)
        EXPECT_GE(window->Root()->ItemList()->IndexOf(item), before) << "only the imported comics";
    EXPECT_EQ(window->mGroupFieldPreset, -1) << "the list without folders";
    EXPECT_EQ(window->Views()->mCurrentView, 0);

    // A cancelled import changes nothing.
    window->importFile.clear();
    window->cmdImportFromTextClick();
    EXPECT_EQ(window->Root()->ItemList()->Count(), before + 3);
}

TEST_F(OutputCommandsTest, TheSortOrderInForceIsThatOfTheList)
{
    EXPECT_EQ(window->CurrentSortFieldList(kListTypeMain), window->Views()->GetCurrentSortFields(kListTypeMain));
    // Needed beside the check above, since two null pointers would also be equal.
    EXPECT_NE(window->CurrentSortFieldList(kListTypeMain), nullptr);
}

} // namespace
} // namespace ik::test
