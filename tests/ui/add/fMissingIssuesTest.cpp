// The missing-issues dialog against the fake: defaults, the filter that
// refills without a request, hiding a series, the counts' order and the
// text export.
#include "comic/cComicLookups.h"
#include "online/UpdateFixtures.h"
#include "online/cMissingUpdate.h"
#include "services/MessageDialogs.h"
#include "platform/registry/Registry.h"
#include "services/cVellorPrefs.h"
#include "ui/add/fMissingIssues.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace ik::test {
namespace {

// Supplies both halves of the dialog's sum: comics in the collection and a run of issues in the
// fake store, whose difference is what the dialog lists. Questions and exported paths are recorded
// instead of reaching the person or the desktop.
class MissingIssuesDialogTest : public UpdateTest {
protected:
    void SetUp() override
    {
        UpdateTest::SetUp();
        // The dialog remembers its options and sorting; each test starts
        // from the defaults, also when run again in the same process.
        Prefs->Ini().EraseSection(QStringLiteral("fmMissingIssues"));
        // Answers yes to each question, so hiding a series goes through without a message box.
        TfmMissingIssues::AskYesNo() = [this](QWidget*, const QString& text) {
            questions << text;
            return true;
        };
        TfmMissingIssues::OpenExported() = [this](const QString& path) { opened << path; };
    }
    void TearDown() override
    {
        // The hooks are static and their lambdas hold this fixture, so they must be cleared before
        // it is destroyed.
        TfmMissingIssues::AskYesNo() = nullptr;
        TfmMissingIssues::OpenExported() = nullptr;
        UpdateTest::TearDown();
    }
    // Owned issues are numbered from 1 up, so the rest of the run is missing: owned 1 of total 10
    // leaves 2-10. The online id is the key in the fake store and has to differ between the series
    // of one test.
    TComicSeriesLookupItem* Series(const QString& name, int onlineId, int owned, int total)
    {
        auto* series = static_cast<TComicSeriesLookupItem*>(root->SeriesList()->GetLookupItemByName(name));
        series->SetKvxSeriesID(onlineId);
        std::vector<TFakeIssue> issues;
        for (int n = 1; n <= total; ++n)
            issues.push_back({QString::number(n), QString(), true});
        store.seriesIssues[onlineId] = issues;
        // A wanted comic outside the run: the series is in use, nothing owned.
        for (int n = 0; n <= owned; ++n) {
            // The loop runs owned + 1 times, so even with nothing owned the series gets its one
            // wanted comic; its number 1000 lies beyond the runs used here and fills no gap.
            TComic* comic = LinkedComic(0, QString(), n == 0 ? csWanted : csInCollection);
            comic->SetQZSeriesID(onlineId);
            comic->SetIssueNr(n == 0 ? 1000 : n);
            comic->MainComicSection()->SetSeries(series);
        }
        return series;
    }
    void Open(TfmMissingIssues& dialog)
    {
        dialog.show();
        // Waits for the first row or for the text that says there are none. After 50 passes it
        // gives up and leaves it to the test's own checks to fail.
        for (int i = 0; i < 50 && dialog.SeriesTree()->topLevelItemCount() == 0 && dialog.BodyText() != QStringLiteral("No missing issues found."); ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Texts come in the order the rows are shown, so comparing a column also checks the sorting.
    QStringList Column(TfmMissingIssues& dialog, int column)
    {
        QStringList texts;
        for (int i = 0; i < dialog.SeriesTree()->topLevelItemCount(); ++i)
            texts << dialog.SeriesTree()->topLevelItem(i)->text(column);
        return texts;
    }
    QStringList questions;
    QStringList opened;
};

TEST_F(MissingIssuesDialogTest, DefaultsRowsAndTheCountsOrder)
{
    Series(QStringLiteral("Alpha"), 1, 1, 10);  // 9 missing
    Series(QStringLiteral("Beta"), 2, 0, 10);   // 10 missing
    Series(QStringLiteral("Gamma"), 3, 2, 2);   // none missing: no row
    TfmMissingIssues dialog(nullptr);
    Open(dialog);
    EXPECT_TRUE(dialog.cbShortenList->isChecked());
    EXPECT_FALSE(dialog.cbShowMissingVariants->isChecked());
    EXPECT_TRUE(dialog.cbShowOnOrder->isChecked());
    EXPECT_FALSE(dialog.cbShowFutureComics->isChecked());
    EXPECT_FALSE(dialog.slIssueOrder->isChecked());
    EXPECT_EQ(Column(dialog, TfmMissingIssues::tlSeriesColumn), (QStringList{"Beta", "Alpha"})) << "series descending";
    EXPECT_EQ(Column(dialog, TfmMissingIssues::tlMissingIssuesColumn), (QStringList{"1-10", "2-10"}));
    // Three series share one request.
    EXPECT_EQ(Requests(QStringLiteral("missingissues")), 1);

    // Counts sort by number: 9 issues before 10 issues ascending.
    dialog.SeriesTree()->sortItems(TfmMissingIssues::tlMissingColumn, Qt::AscendingOrder);
    // Compared as text, "10 issues" would come before "9 issues".
    EXPECT_EQ(Column(dialog, TfmMissingIssues::tlMissingColumn), (QStringList{"9 issues", "10 issues"}));

    // An option recounts from the one reply.
    dialog.slIssueOrder->setChecked(true);
    // With the order reversed, Alpha's 2-10 reads 10-2.
    EXPECT_TRUE(Column(dialog, TfmMissingIssues::tlMissingIssuesColumn).contains(QStringLiteral("10-2")));
    EXPECT_EQ(Requests(QStringLiteral("missingissues")), 1);
    dialog.done(1);
}

TEST_F(MissingIssuesDialogTest, FilterRefillsAfterItsTimerAndHidingRemovesTheRow)
{
    Series(QStringLiteral("Alpha"), 1, 0, 3);
    TComicSeriesLookupItem* beta = Series(QStringLiteral("Beta"), 2, 0, 3);
    TfmMissingIssues dialog(nullptr);
    Open(dialog);
    ASSERT_EQ(dialog.SeriesTree()->topLevelItemCount(), 2);
    // Taken before the filter changes, so the loop below can tell the timer's refill from earlier
    // ones.
    const int fills = dialog.FillCount();
    dialog.FilterBox()->setText(QStringLiteral("alp"));
    EXPECT_EQ(dialog.SeriesTree()->topLevelItemCount(), 2) << "nothing before the timer";
    EXPECT_EQ(dialog.FilterTimer()->interval(), 200);
    QElapsedTimer clock;
    clock.start();
    while (dialog.FillCount() == fills && clock.elapsed() < 2000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    // The limit is below the 200 ms interval because the clock starts only after setText has
    // started the timer, and timers are not exact to the millisecond.
    EXPECT_GE(clock.elapsed(), 150);
    EXPECT_EQ(Column(dialog, TfmMissingIssues::tlSeriesColumn), (QStringList{"Alpha"}));
    EXPECT_EQ(Requests(QStringLiteral("missingissues")), 1) << "no new request";

    dialog.FilterBox()->clear();
    // Fills at once, so Beta's row is back without waiting for the filter timer.
    dialog.FillList(false);
    QTreeWidgetItem* betaRow = dialog.SeriesTree()->findItems(QStringLiteral("Beta"), Qt::MatchExactly).value(0);
    ASSERT_NE(betaRow, nullptr);
    // A click in the hide column asks first; the yes from SetUp then marks the series and drops
    // its row, so betaRow must not be used after this.
    dialog.CellClicked(betaRow, TfmMissingIssues::tlSeriesHide);
    EXPECT_EQ(questions.size(), 1);
    EXPECT_TRUE(beta->IgnoreMissing());
    EXPECT_EQ(Column(dialog, TfmMissingIssues::tlSeriesColumn), (QStringList{"Alpha"}));
    dialog.done(1);

    // The next opening does not ask for it.
    TfmMissingIssues again(nullptr);
    Open(again);
    // The last request names Alpha's id alone; Beta, id 2, is left out because it is now ignored.
    EXPECT_EQ(Asked().back(), (std::vector<QString>{QStringLiteral("1")}));
    again.done(1);
}

TEST_F(MissingIssuesDialogTest, ExportIsUnshortenedUtf8WithMarkAndCrLf)
{
    // The first letter lies outside ASCII and takes two bytes in UTF-8, so a wrong encoding would
    // show in the bytes compared below.
    Series(QStringLiteral("Ålpha"), 1, 0, 4);
    TfmMissingIssues dialog(nullptr);
    Open(dialog);
    dialog.slIssueOrder->setChecked(false); // an earlier test stored descending
    dialog.cbShortenList->setChecked(true);
    dialog.RefreshList(false);
    ASSERT_EQ(Column(dialog, TfmMissingIssues::tlMissingIssuesColumn), (QStringList{"1-4"}));
    const QString path = folder.path() + QStringLiteral("/missing.txt");
    dialog.ExportToFile(path);
    QFile file(path);
    // Opened without text mode, so the line ends arrive as the bytes written and CR LF can be
    // checked on every platform.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file starts with the three-byte UTF-8 mark, then has the series name, the issues written
    // out one by one although the list is shortened to 1-4, and an empty line.
    EXPECT_EQ(file.readAll(), QByteArray("\xEF\xBB\xBF") + QStringLiteral("Ålpha\r\n1, 2, 3, 4\r\n\r\n").toUtf8());
    EXPECT_EQ(Column(dialog, TfmMissingIssues::tlMissingIssuesColumn), (QStringList{"1-4"})) << "the dialog stays compact";
    dialog.done(1);
}

TEST_F(MissingIssuesDialogTest, AnExportThatCannotBeWrittenIsReportedAndNotOpened)
{
    Series(QStringLiteral("Alpha"), 1, 0, 3);
    QStringList infos;
    // The handler writes into a local list and has to be removed before the test returns; the same
    // goes for the export hook, which refers to the local path.
    SetInfoMessageHandler([&infos](const QString& text) { infos << text; });
    const auto askBefore = TfmMissingIssues::AskExportFile();
    // The folder in this path does not exist, so opening the file for writing fails.
    const QString path = folder.path() + QStringLiteral("/no such folder/missing.txt");
    TfmMissingIssues::AskExportFile() = [&path](QWidget*) { return path; };
    TfmMissingIssues dialog(nullptr);
    Open(dialog);
    dialog.btExportToCSV->click();
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(infos.size(), 1);
    EXPECT_TRUE(infos.front().contains(QStringLiteral("missing.txt"))) << infos.front().toStdString();
    // Comes after the count of messages, since a second failed export may report again.
    EXPECT_FALSE(dialog.ExportToFile(path));
    dialog.done(1);
    TfmMissingIssues::AskExportFile() = askBefore;
    SetInfoMessageHandler({});
}

TEST_F(MissingIssuesDialogTest, ServerErrorClosesWithCancel)
{
    Series(QStringLiteral("Alpha"), 1, 0, 3);
    // Set before the dialog exists, so its first request already meets the error.
    fake.Fault("/almanex.php", QStringLiteral("missingissues"), {TFault::ErrorEnvelope, 150, QStringLiteral("No")});
    TfmMissingIssues dialog(nullptr);
    dialog.show();
    // Open() waits for rows or the "none found" text, and neither is expected here; this loop
    // waits for the dialog to close itself.
    for (int i = 0; i < 50 && dialog.isVisible(); ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(dialog.isVisible());
    // The same result as a cancelled dialog, so a caller need not tell a failed request from
    // Cancel.
    EXPECT_EQ(dialog.result(), 2);
    EXPECT_EQ(dialog.SeriesTree()->topLevelItemCount(), 0);
}

} // namespace
} // namespace ik::test
