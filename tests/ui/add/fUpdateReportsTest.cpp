// The value report, the key options and report: rows, totals, colours,
// order, and the saved report that belongs to its collection.
#include "online/UpdateFixtures.h"
#include "online/cKeyUpdate.h"
#include "online/cValueUpdate.h"
#include "services/cVellorPrefs.h"
#include "ui/add/fKeyUpdateReport.h"
#include "ui/add/fValueUpdateReport.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QTreeWidget>

namespace ik::test {
namespace {

// Runs value and key updates on a few comics and reads the report windows built from the finished
// lists. A test prepares the comics' old data, puts the new data into the store, runs the update
// list and then opens a report on it. A report opened on an empty list shows the saved one
// instead, provided the collection's guid matches the one it was saved with. The currency settings
// are fixed here because the tests compare the cells as text.
class ReportTest : public UpdateTest {
protected:
    void SetUp() override
    {
        UpdateTest::SetUp();
        Prefs->SetUserFilesFolder(folder.path() + QStringLiteral("/user/"));
        // Symbol, position and separator decide how amounts read; expected texts such as "+$2" and
        // "$10" depend on them.
        AppFormatSettings().currencyString = QStringLiteral("$");
        AppFormatSettings().currencyFormat = 0;
        AppFormatSettings().thousandSeparator = QLatin1Char(',');
    }
    // A value run: each comic goes from its old to its new value (units).
    void RunValues(TValueUpdateList& list, const std::vector<std::tuple<TComic*, int, int>>& changes)
    {
        for (const auto& [comic, before, after] : changes) {
            // Amounts are held in ten-thousandths, so 10 units become 100000. Widening before the
            // multiplication keeps large values from overflowing an int.
            comic->CovrPrice().SetValue(std::int64_t(before) * 10000);
            auto* update = static_cast<TValueUpdate*>(list.AddNewUpdate(comic));
            update->SetGrade(QStringLiteral("9.8"));
            // The entry is filed under the same grade that the update was given; with another
            // grade the lookup would miss it. The new value is stored as text in whole units,
            // unlike the old one above.
            store.values[{comic->QZComicID(), QStringLiteral("9.8"), QStringLiteral("1")}] = QString::number(after);
        }
        // The run comes after the loop, when all old values and store entries are in place, so the
        // whole list is updated in one pass.
        list.UpdateCollection(false);
    }
    template <typename Form> void Show(Form& form)
    {
        form.show();
        // Handles the pending show and layout events, so visibility and cell texts are settled
        // before a test reads them.
        QApplication::processEvents();
    }
};

TEST_F(ReportTest, ValueReportRowsTotalsAndColours)
{
    TComic* three = LinkedComic(1);
    // The quantity weighs in the totals but not in the row: the row shows +$2 for one copy, while
    // the totals count 3 x 12 against 3 x 10.
    three->SetQuantity(3);
    TComic* falling = LinkedComic(2);
    TComic* unchanged = LinkedComic(3);
    TValueUpdateList list(LogSink(), nullptr);
    RunValues(list, {{three, 10, 12}, {falling, 20, 15}, {unchanged, 5, 5}});

    TfmValueUpdateReport report(nullptr, list);
    Show(report);
    QTreeWidget* tree = report.ReportTree();
    ASSERT_EQ(tree->topLevelItemCount(), 2) << "an unchanged value makes no row";
    // Sorted by change, descending: the rise first.
    EXPECT_EQ(tree->topLevelItem(0)->text(TfmValueUpdateReport::tlValueDeltaColumn), QStringLiteral("+$2"));
    EXPECT_EQ(tree->topLevelItem(0)->text(TfmValueUpdateReport::tlOldValueColumn), QStringLiteral("$10"));
    EXPECT_EQ(tree->topLevelItem(1)->text(TfmValueUpdateReport::tlValueDeltaColumn), QStringLiteral("-$5"));
    // The index is the sorted row, not the order of adding: row 0 rose and is green, row 1 fell
    // and is red.
    EXPECT_EQ(report.DeltaColor(0), QColor(0x3C, 0xB3, 0x4A));
    EXPECT_EQ(report.DeltaColor(1), QColor(0xE0, 0x4B, 0x4B));
    // Update totals: 3 x 12 + 15 against 3 x 10 + 20.
    EXPECT_EQ(report.NewUpdateTotal(), 510000);
    EXPECT_EQ(report.OldUpdateTotal(), 500000);
    EXPECT_EQ(report.FooterTree()->topLevelItem(0)->text(TfmValueUpdateReport::tlValueDeltaColumn), QStringLiteral("+$1"));
    // The unchanged comic has no row and is not in the update totals, yet its 5 units count in the
    // collection on both sides: 51 + 5 against 50 + 5.
    EXPECT_EQ(report.NewCollectionTotal(), 510000 + 50000);
    EXPECT_EQ(report.OldCollectionTotal(), 500000 + 50000);
    EXPECT_FALSE(report.WishListRowShown()) << "only comics in the collection were updated";
    EXPECT_TRUE(report.FooterTree()->topLevelItem(2)->isHidden());
    EXPECT_TRUE(report.MessageLabel()->text().contains(QLatin1String("2")));
    report.done(1);
}

TEST_F(ReportTest, ValueReportTotalsPerStatusMatchTheSetOperations)
{
    TComic* owned = LinkedComic(1);
    owned->SetQuantity(2);
    TComic* forSale = LinkedComic(2, QString(), csForSale);
    TComic* wanted = LinkedComic(3, QString(), csWanted);
    TComic* onOrder = LinkedComic(4, QString(), csOnOrder);
    TValueUpdateList list(LogSink(), nullptr);
    // The four statuses have different amounts, so a total that took in a wrong status would come
    // out different. The comic on order keeps its value to show where unchanged comics count.
    RunValues(list, {{owned, 10, 12}, {forSale, 20, 15}, {wanted, 5, 8}, {onOrder, 7, 7}});

    TfmValueUpdateReport report(nullptr, list);
    Show(report);
    const TfmValueUpdateReport::TStatusSet collection = {csInCollection, csForSale};
    const TfmValueUpdateReport::TStatusSet wishList = {csNotInCollection, csWanted, csOnOrder};
    // An empty set means no filter by status. The sum is 24 + 15 + 8 = 47 units; the 7 on order
    // are missing because that comic did not change.
    EXPECT_EQ(report.NewUpdateTotal(), report.GetUpdateTotal({}));
    EXPECT_EQ(report.OldUpdateTotal(), report.GetOldUpdateTotal({}));
    EXPECT_EQ(report.NewCollectionTotal(), report.GetCollectionTotal(collection));
    EXPECT_EQ(report.OldCollectionTotal(), report.GetOldCollectionTotal(collection));
    // 2 x 12 + 15 + 8 against 2 x 10 + 20 + 5; the collection 39 against 40;
    // the wish list 8 + 7 against 5 + 7.
    const auto footer = [&report](int row, int column) { return report.FooterTree()->topLevelItem(row)->text(column); };
    EXPECT_EQ(report.NewUpdateTotal(), 470000);
    EXPECT_EQ(report.OldUpdateTotal(), 450000);
    EXPECT_EQ(report.NewCollectionTotal(), 390000);
    EXPECT_EQ(report.OldCollectionTotal(), 400000);
    // The collection row compares 39 with 40. The wanted comic's rise of 3 belongs to the wish
    // list and must not turn this into a gain.
    EXPECT_EQ(footer(1, TfmValueUpdateReport::tlValueDeltaColumn), QStringLiteral("-$1"));
    EXPECT_TRUE(report.WishListRowShown());
    // Here the unchanged comic on order does count: 5 + 7 = 12 before and 8 + 7 = 15 after.
    EXPECT_EQ(footer(2, TfmValueUpdateReport::tlOldValueColumn), QStringLiteral("$12"));
    EXPECT_EQ(footer(2, TfmValueUpdateReport::tlNewValueColumn), QStringLiteral("$15"));
    EXPECT_EQ(footer(2, TfmValueUpdateReport::tlValueDeltaColumn), QStringLiteral("+$3"));
    EXPECT_EQ(report.GetCollectionTotal(wishList), 150000);
    EXPECT_EQ(report.GetOldCollectionTotal(wishList), 120000);
    report.done(1);
}

TEST_F(ReportTest, ValueReportAfterACurrencyChange)
{
    TComic* comic = LinkedComic(1, QString(), csWanted);
    TValueUpdateList list(LogSink(), nullptr);
    RunValues(list, {{comic, 10, 12}});
    // Set after the run and before the report is built. Old amounts are then in another currency
    // and cannot be compared, so the report must leave them out.
    root->SetCurrencyChanged(true);
    TfmValueUpdateReport report(nullptr, list);
    Show(report);
    QTreeWidgetItem* row = report.ReportTree()->topLevelItem(0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(TfmValueUpdateReport::tlOldValueColumn), QStringLiteral("-"));
    // Without an old value the whole new value stands as the difference; the cells are compared as
    // text, so it has no sign of its own.
    EXPECT_EQ(row->text(TfmValueUpdateReport::tlValueDeltaColumn), row->text(TfmValueUpdateReport::tlNewValueColumn));
    EXPECT_EQ(report.OldUpdateTotal(), 0);
    EXPECT_EQ(report.OldCollectionTotal(), 0);
    EXPECT_TRUE(report.WishListRowShown());
    report.done(1);
}

TEST_F(ReportTest, SavedValueReportReopensForItsOwnCollectionOnly)
{
    TComic* a = LinkedComic(1);
    TComic* b = LinkedComic(2);
    {
        // The scope ends the first list and report before the next ones exist, so rows seen later
        // can come from nowhere but the file.
        TValueUpdateList list(LogSink(), nullptr);
        RunValues(list, {{a, 10, 30}, {b, 10, 11}});
        TfmValueUpdateReport report(nullptr, list);
        Show(report);
        report.done(1);
    }
    ASSERT_TRUE(QFile::exists(TfmValueUpdateReport::ReportFilePath()));
    {
        // With no updates in the list, the report falls back to the saved file. The order holds
        // too: the rise of 30 - 10 = 20 comes before the rise of 1.
        TValueUpdateList empty(LogSink(), nullptr);
        TfmValueUpdateReport report(nullptr, empty);
        Show(report);
        ASSERT_EQ(report.ReportTree()->topLevelItemCount(), 2);
        EXPECT_EQ(report.ReportTree()->topLevelItem(0)->text(TfmValueUpdateReport::tlValueDeltaColumn),
                  QStringLiteral("+$20"));
        report.done(1);
    }
    // Another collection does not see it, and closing leaves the file alone.
    const QByteArray saved = [] {
        // Read inside a lambda so that the file is closed again before the next report may open
        // it.
        QFile file(TfmValueUpdateReport::ReportFilePath());
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    // Kept because the last part of the test needs the same guid again to match the saved report.
    const QString ownGuid = root->DBGuid();
    root->SetDBGuid(QStringLiteral("{OTHER}"));
    {
        TValueUpdateList empty(LogSink(), nullptr);
        TfmValueUpdateReport report(nullptr, empty);
        Show(report);
        EXPECT_EQ(report.ReportTree()->topLevelItemCount(), 0);
        report.done(1);
    }
    QFile file(TfmValueUpdateReport::ReportFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compared byte by byte: an empty report that saved itself on closing would have overwritten
    // the other collection's rows.
    EXPECT_EQ(file.readAll(), saved);
    file.close();
    // With its own guid back, the collection gets its two rows again from the same file.
    root->SetDBGuid(ownGuid);
    TValueUpdateList again(LogSink(), nullptr);
    TfmValueUpdateReport report(nullptr, again);
    Show(report);
    EXPECT_EQ(report.ReportTree()->topLevelItemCount(), 2);
    report.done(1);
}

TEST_F(ReportTest, KeyOptionsShowAndStoreTheSettings)
{
    // The stored defaults: major keys only, no replacing.
    ComicPrefs->SetDownloadKeyInfo(1);
    ComicPrefs->SetOverrideKeyInfo(0);
    TfmKeyPrefs prefs(nullptr);
    Show(prefs);
    // The index in each box is the stored number itself, so the order of the entries must not
    // change without converting saved settings.
    EXPECT_EQ(prefs.cbDownload->currentIndex(), 1);
    EXPECT_EQ(prefs.cbOverride->currentIndex(), 0);
    prefs.cbDownload->setCurrentIndex(0);
    prefs.cbOverride->setCurrentIndex(2);
    // Closing with 2 is a cancel and drops both choices made above; closing with 1, as below,
    // stores them.
    prefs.done(2);
    EXPECT_EQ(ComicPrefs->DownloadKeyInfo(), 1) << "cancel keeps the settings";
    TfmKeyPrefs again(nullptr);
    Show(again);
    again.cbDownload->setCurrentIndex(2);
    again.done(1);
    EXPECT_EQ(ComicPrefs->DownloadKeyInfo(), 2);
}

TEST_F(ReportTest, KeyReportOrderTotalsAndChangedCells)
{
    ComicPrefs->SetDownloadKeyInfo(2);
    // With both settings at 2 the run may also replace what a comic already has: here a level of 1
    // drops to 0 and an existing reason is exchanged.
    ComicPrefs->SetOverrideKeyInfo(2);
    TComic* minorToNone = LinkedComic(1);
    minorToNone->SetKeyComic(1);
    minorToNone->SetKeyComicReason(QStringLiteral("Old reason"));
    TComic* noneToMajor = LinkedComic(2);
    TComic* reasonOnly = LinkedComic(3);
    reasonOnly->SetKeyComic(2);
    // The category is the same before and after, so the reason is the one thing that differs for
    // this comic.
    reasonOnly->KeyCategory().Add(root->KeyCategoryList()->GetLookupItemByName(QStringLiteral("Origin")));
    reasonOnly->SetKeyComicReason(QStringLiteral("Before"));
    // Filed by comic id as level, categories and reason. Level 0 is no key, 1 a minor and 2 a
    // major one.
    store.keys[1] = {0, {}, QString()};
    store.keys[2] = {2, {QStringLiteral("Origin")}, QStringLiteral("New")};
    store.keys[3] = {2, {QStringLiteral("Origin")}, QStringLiteral("After")};
    TKeyUpdateList list(LogSink(), nullptr);
    for (TComic* comic : {minorToNone, noneToMajor, reasonOnly})
        list.AddNewUpdate(comic);
    list.UpdateCollection(false);

    TfmKeyUpdateReport report(nullptr, list);
    Show(report);
    QTreeWidget* tree = report.ReportTree();
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    // (0,2) before (2,2) before (1,0)... in the report's order of changes.
    const auto levels = [tree](int row) {
        return std::pair(tree->topLevelItem(row)->data(TfmKeyUpdateReport::tlOldKeyColumn, Qt::UserRole).toInt(),
                         tree->topLevelItem(row)->data(TfmKeyUpdateReport::tlNewKeyColumn, Qt::UserRole).toInt());
    };
    // The comics were added as 1 to 0, 0 to 2 and 2 to 2, so finding 0 to 2 first shows that the
    // report sorts and does not keep the list's order.
    EXPECT_EQ(levels(0), std::pair(0, 2));
    EXPECT_EQ(levels(1), std::pair(1, 0));
    EXPECT_EQ(levels(2), std::pair(2, 2));
    // Old count, arrow, new count. One comic was major before and two are after; the single minor
    // key is gone.
    EXPECT_EQ(report.MajorTotal()->text(), QStringLiteral("1 \u279E 2"));
    EXPECT_EQ(report.MinorTotal()->text(), QStringLiteral("1 \u279E 0"));
    // Row 2 is the comic that stays at level 2: "Origin" matches on both sides and is unmarked,
    // while "Before" against "After" is marked.
    EXPECT_FALSE(report.CellMarkedChanged(2, TfmKeyUpdateReport::tlKeyCategoryColumn));
    EXPECT_TRUE(report.CellMarkedChanged(2, TfmKeyUpdateReport::tlKeyReasonColumn));
    report.done(1);

    // Saved with the collection's id: another collection sees nothing.
    root->SetDBGuid(QStringLiteral("{OTHER}"));
    TKeyUpdateList empty(LogSink(), nullptr);
    TfmKeyUpdateReport other(nullptr, empty);
    Show(other);
    EXPECT_EQ(other.ReportTree()->topLevelItemCount(), 0);
    other.done(1);
}

} // namespace
} // namespace ik::test
