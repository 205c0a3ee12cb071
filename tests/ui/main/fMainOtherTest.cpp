// Random selection, frozen columns, the start-up hints, the example
// collection's offer, status moves and the shelf wallpaper.
#include "model/cFieldRefs.h"
#include "model/cRootItem.h"
#include "platform/registry/Registry.h"
#include "services/FileUtils.h"
#include "services/cVellorPrefs.h"
#include "ui/main/RestWindowFixtures.h"
#include "ui/main/cColumnFreeze.h"
#include "ui/main/cMainTreeModel.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

namespace ik::test {
namespace {

// Checks list commands of the main window in two ways. The first three tests call the index and
// image arithmetic directly, with tables of inputs and no window. The others run commands on a
// window of three comics that counts its prompts and sync calls, with the answers set beforehand,
// and then read the outcome from the preferences, the collection or the list on screen. Since the
// counters add up over a test, some are set back to zero between steps.
TEST(RandomSelection, NeverTheCurrentItemWhenThereIsAnother)
{
    // The draws come from a script; -1 marks the current index.
    struct TCase {
        int count;
        int current;
        // Handed out in order. Reading past the end throws, so a case also fails when more draws
        // are made than it lists; the empty list allows none.
        std::vector<int> draws;
        int expected;
    };
    const std::vector<TCase> cases = {
        {0, -1, {}, -1},         // an empty list: nothing
        {1, 0, {0}, 0},          // one item: that item, current or not
        {2, 0, {0, 0, 1}, 1},    // two: always the other one
        {2, 1, {1, 0}, 0},
        {5, -1, {3}, 3},         // nothing current: the first draw
    };
    for (const TCase& c : cases) {
        std::size_t next = 0;
        // A draw equal to the current index is thrown away and repeated. With two items and
        // current 0, the draws 0 and 0 are refused and 1 is taken; with a single item the repeat
        // would never end, so 0 is accepted.
        const int index = TfmMain::RandomIndex(c.count, c.current, [&](int count) {
            EXPECT_EQ(count, c.count);
            return c.draws.at(next++);
        });
        EXPECT_EQ(index, c.expected) << c.count << " items, current " << c.current;
    }
}

TEST(ColumnFreeze, IndexArithmeticWithAndWithoutTheCheckColumn)
{
    struct TCase {
        const char* name;
        bool freeze;
        // Counted within the part that holds the column: from the first scrolling column for a
        // freeze, from the first frozen one for an unfreeze.
        int column;
        // The number of frozen columns, with the check column included when it is among them.
        int band0;
        bool selection;
        int fields;
        // The field's index before the move; no value means that the column is the check column
        // and nothing moves.
        std::optional<int> from;
        int to;
    };
    // A freeze takes the field at column + band0, less one for a check column, and puts it behind
    // the frozen fields: column 1 with two frozen moves 3 to 2. With the check column among three
    // frozen, column 0 gives 0 + 3 - 1 = 2. An unfreeze moves to the last frozen place: column 1
    // of three goes to 2. When that place is beyond the fields, as with four frozen and two
    // fields, the target is -1.
    const std::vector<TCase> cases = {
        {"freeze, nothing frozen", true, 2, 0, false, 5, 2, 0},
        {"freeze after two frozen", true, 1, 2, false, 5, 3, 2},
        {"freeze, check column scrolls", true, 3, 0, true, 5, 2, 0},
        {"freeze, check column frozen", true, 0, 3, true, 5, 2, 2},
        {"the check column holds no field", true, 0, 0, true, 5, std::nullopt, 0},
        {"freeze the last field", true, 4, 0, false, 5, 4, 0},
        {"unfreeze", false, 1, 3, false, 5, 1, 2},
        {"unfreeze the only frozen", false, 0, 1, false, 5, 0, 0},
        {"unfreeze beside the check column", false, 2, 3, true, 5, 1, 1},
        {"unfreezing the check column", false, 0, 3, true, 5, std::nullopt, 0},
        {"fewer fields than frozen columns", false, 0, 4, false, 2, 0, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto move = c.freeze ? FreezeColumnMove(c.column, c.band0, c.selection, c.fields)
                                   : UnfreezeColumnMove(c.column, c.band0, c.selection, c.fields);
        // Both must have a value or both must lack one; after this check the expected value can be
        // read whenever there is a move.
        ASSERT_EQ(move.has_value(), c.from.has_value());
        if (!move)
            continue;
        EXPECT_EQ(move->from, *c.from);
        EXPECT_EQ(move->to, c.to);
    }
}

TEST(ShelfWallpaper, TheShelvesMoveWithTheScrollPosition)
{
    // Each row stores its own number in the red channel, so a pixel of the result tells which row
    // it came from.
    QImage shelf(4, 10, QImage::Format_RGB32);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 4; ++x)
            shelf.setPixel(x, y, qRgb(y, 0, 0));
    // The offsets cover none, part of a shelf, and more than one shelf height of 10: 13 must look
    // like 3, and 20 like 0. At scroll 3, row 8 shows source row (8 + 3) % 10 = 1.
    for (const int scroll : {0, 3, 13, 20}) {
        const QImage wallpaper = ShelfWallpaper(shelf, scroll);
        ASSERT_EQ(wallpaper.size(), shelf.size());
        for (int y = 0; y < 10; ++y)
            EXPECT_EQ(qRed(wallpaper.pixel(0, y)), (y + scroll) % 10) << "scroll " << scroll << ", row " << y;
    }
    // The new width is 300 x 150 / 100 = 450. The height becomes the thumbnail height, whatever
    // the source height of 200 was.
    const QImage scaled = ScaleShelf(QImage(300, 200, QImage::Format_RGB32), 100, 150);
    EXPECT_EQ(scaled.size(), QSize(450, 150)) << "width x thumbnail height / thumbnail width";
}

class OtherCommandsTest : public ::testing::Test {
protected:
    TRestComicWindow window{{{QStringLiteral("Alpha"), 1, QStringLiteral("One")},
                             {QStringLiteral("Alpha"), 2, QStringLiteral("Two")},
                             {QStringLiteral("Beta"), 1, QStringLiteral("Three")}}};
    // Records messages and questions, and replies to a question with the answer set before the
    // command runs.
    TMessageCapture capture;
    // The index follows the collection's own order, not the order shown in the list.
    TDataItem* Comic(int index) const { return window->Root()->ItemList()->getItem(index); }
    // Issue numbers start at 1 on each call, so two calls can add the same Gamma issue twice. A
    // count of zero adds nothing.
    void AddComics(int count)
    {
        for (int i = 0; i < count; ++i)
            window.AddComic({QStringLiteral("Gamma"), i + 1, QString()});
    }
    // Reads the field order from the active column preset rather than from the grid, so a check
    // column does not appear in it.
    QStringList ColumnFieldNames() const
    {
        QStringList names;
        TDataFieldRefList* preset = window->Views()->GetActiveColumnFields(kListTypeMain);
        for (int i = 0; i < preset->Count(); ++i)
            names << preset->getItem(i)->Field()->PlainName();
        return names;
    }
};

TEST_F(OtherCommandsTest, SelectRandomInListsOfOneAndTwo)
{
    // Three comics, current the first: a random pick is another one.
    SelectComics(window, {Comic(0)});
    // Each run starts from the comic the last one picked. A pick that ignored the current comic
    // would pass one run two times in three, but ten runs in a row only about twice in a hundred.
    for (int run = 0; run < 10; ++run) {
        TDataItem* before = window->GetCurrentCollectionItem();
        window->acSelectRandomExecute();
        TDataItem* after = window->GetCurrentCollectionItem();
        ASSERT_NE(after, nullptr);
        EXPECT_NE(after, before);
    }
}

TEST_F(OtherCommandsTest, FreezingAndUnfreezingKeepTheOtherFieldsInOrder)
{
    // The lock index is that of the last frozen field: -1 for none, 0 for one, 1 for two. The
    // columns are rebuilt so that the test starts with nothing frozen.
    window->Views()->mColumnLockIdx = -1;
    window->Views()->UpdateListViewColumns(false);
    const QStringList before = ColumnFieldNames();
    // The third field is hit below, so fewer than three would make the index invalid.
    ASSERT_GE(before.size(), 3);
    // Freeze the third field, then the last one: each goes to the end of
    // the frozen fields.
    window->mHitColumn = 2;
    window->cmdFreezeColumnClick();
    QStringList expected = before;
    // Moves one entry and keeps the rest in order: A B C becomes C A B.
    expected.move(2, 0);
    EXPECT_EQ(ColumnFieldNames(), expected);
    EXPECT_EQ(window->ColumnLockIdx(), 0);
    EXPECT_EQ(Prefs->ColumnLockIdx(), 0);
    // The hit column counts across frozen and scrolling columns together, so this is still the
    // last field although one is frozen now.
    window->mHitColumn = int(before.size()) - 1;
    window->cmdFreezeColumnClick();
    expected.move(expected.size() - 1, 1);
    EXPECT_EQ(ColumnFieldNames(), expected);
    EXPECT_EQ(window->ColumnLockIdx(), 1);

    // Unfreezing the first frozen field makes it the first scrolling one.
    window->mHitColumn = 0;
    window->cmdUnfreezeColumnClick();
    // With C and Z frozen, C Z A becomes Z C A. The lock index drops to 0, so Z stays frozen and C
    // is the first field that scrolls.
    expected.move(0, 1);
    EXPECT_EQ(ColumnFieldNames(), expected);
    EXPECT_EQ(window->ColumnLockIdx(), 0);
    EXPECT_EQ(Prefs->ColumnLockIdx(), 0);
}

TEST_F(OtherCommandsTest, TheSyncHintOnlyForANeverSyncedCollectionOfFiveOrMore)
{
    struct TCase {
        // The total wanted beyond the first three, not the number to add in this case.
        int extraComics;
        int usn;
        bool setting;
        bool shown;
    };
    // The window holds three comics.
    const std::vector<TCase> cases = {{1, 0, true, false}, {2, 0, true, true}, {2, 5, true, false},
                                      {2, 0, false, false}};
    int added = 0;
    for (const TCase& c : cases) {
        // Adds only the difference to the last case, here 1, 1, 0 and 0. Comics are never taken
        // out again, so this number must not fall from one row of the table to the next.
        AddComics(c.extraComics - added);
        added = c.extraComics;
        window->Root()->SetUSN(c.usn);
        Prefs->SetShowSyncOnboardingPopup(c.setting);
        // The counter adds up over the cases, so it starts from zero for each one.
        window->checkBoxCalls = 0;
        window->ShowSyncHint();
        // Four comics stay below the limit and five reach it; at five, a USN other than 0 or a
        // setting that is off each suppresses the hint.
        EXPECT_EQ(window->checkBoxCalls, c.shown ? 1 : 0)
            << 3 + c.extraComics << " comics, USN " << c.usn << ", setting " << c.setting;
    }
    // Ticked: never again. OK runs the sync.
    window->Root()->SetUSN(0);
    // The last case left the setting off, which would keep the hint away.
    Prefs->SetShowSyncOnboardingPopup(true);
    window->checkBoxTicked = true;
    window->checkBoxAnswer = mrOk;
    window->ShowSyncHint();
    EXPECT_EQ(window->cloudSyncCalls, 1);
    EXPECT_FALSE(Prefs->ShowSyncOnboardingPopup());
    // Reset so that the second call is judged alone: the tick has stored the setting as off, and
    // the hint must stay away.
    window->checkBoxCalls = 0;
    window->ShowSyncHint();
    EXPECT_EQ(window->checkBoxCalls, 0);
}

TEST_F(OtherCommandsTest, TheCloudSyncCommandNeedsAnAccountAndNoExample)
{
    window->demo = true;
    window->cmdExportTesselClick();
    window->demo = false;
    window->signedIn = false;
    window->cmdExportTesselClick();
    EXPECT_EQ(window->cloudSyncCalls, 0);
    // One message for each refusal, first for the example collection and then for the missing
    // account; neither reached the sync.
    EXPECT_EQ(capture.messages.size(), 2);
    window->signedIn = true;
    window->cmdExportTesselClick();
    EXPECT_EQ(window->cloudSyncCalls, 1);
    // The command must not leave the sync blocked once it has returned.
    EXPECT_FALSE(window->SyncBlocked());
}

TEST_F(OtherCommandsTest, TheExampleOfferNeverNamesAnExistingFile)
{
    const QString folder = GetDocumentsProductFolder();
    const QString extension = window->Root()->getFileExtension();
    ASSERT_TRUE(QDir().mkpath(folder));
    // The folder string already ends in a separator, and the extension comes without its dot.
    const QString taken = folder + QStringLiteral("My Collection.") + extension;
    QFile file(taken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Known content, compared at the end to show that the existing file was not overwritten.
    file.write("keep me");
    file.close();

    window->demo = true;
    capture.answer = mrNo;
    window->CheckDemoDatabase();
    EXPECT_EQ(capture.questions.size(), 1);
    EXPECT_EQ(window->Root()->ItemList()->Count(), 3) << "No keeps the example";

    // The question comes again because No left the example in place. Yes replaces it with an empty
    // collection.
    capture.answer = mrYes;
    window->CheckDemoDatabase();
    EXPECT_EQ(window->Root()->ItemList()->Count(), 0);
    // The plain name is taken, so the first number is added to it. The new name must reach both
    // the collection and the stored preference.
    const QString expected = folder + QStringLiteral("My Collection1.") + extension;
    EXPECT_EQ(window->Root()->FileName(), expected);
    EXPECT_EQ(Prefs->CurrentDatabaseFilename(), expected);
    QFile kept(taken);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep me"));
    window->demo = false;
    QFile::remove(taken);
}

TEST_F(OtherCommandsTest, OverdueLoansAskOnlyWhileTheSettingIsOn)
{
    // No overdue loan: no question.
    Prefs->SetShowOverdueLoans(true);
    window->CheckOverdueLoans();
    EXPECT_EQ(window->checkBoxCalls, 0);

    auto loan = std::make_unique<TLoanInfo>(window->Root(), &window->Root()->LoanList());
    // A loan this old with a duration of 1 has long run out; the assertion below makes sure of it
    // before the command is tested.
    loan->SetLoanDate(1000);
    loan->SetDuration(1);
    // The plain pointer is taken before the move, since the list owns the loan afterwards and the
    // unique pointer is empty.
    TLoanInfo* lent = loan.get();
    window->Root()->LoanList().AddOwned(std::move(loan));
    Comic(0)->AddLoan(lent);
    ASSERT_TRUE(window->Root()->HasOverdueLoans());
    window->checkBoxAnswer = mrYes;
    window->checkBoxTicked = true;
    window->CheckOverdueLoans();
    EXPECT_EQ(window->checkBoxCalls, 1);
    EXPECT_EQ(window->loanManagerCalls, 1);
    // Yes opens the loan manager and the tick switches the setting off; both come from one prompt,
    // so the next check asks nothing.
    EXPECT_FALSE(Prefs->ShowOverdueLoans());
    window->CheckOverdueLoans();
    EXPECT_EQ(window->checkBoxCalls, 1);
    Prefs->SetShowOverdueLoans(true);
}

TEST_F(OtherCommandsTest, ResetToDefaultsClearsTheStoreAndReadsTheDefaults)
{
    // The opposite of the default, so that the reset has a visible effect.
    Prefs->SetShowContextBar(false);
    // An entry that belongs to no preference: it goes only if the store itself is cleared, not if
    // known settings are merely written again.
    Prefs->Ini().WriteString(QStringLiteral("Settings"), QStringLiteral("Leftover"), QStringLiteral("x"));
    capture.answer = mrNo;
    window->acResetToDefaultsExecute();
    EXPECT_EQ(Prefs->Ini().ReadString(QStringLiteral("Settings"), QStringLiteral("Leftover"), QString()),
              QStringLiteral("x"));

    capture.answer = mrYes;
    window->acResetToDefaultsExecute();
    EXPECT_TRUE(Prefs->Ini().ReadString(QStringLiteral("Settings"), QStringLiteral("Leftover"), QString()).isEmpty());
    EXPECT_TRUE(Prefs->ShowContextBar()) << "the default again";
    // The reset must also reach values that the window keeps in its own fields.
    EXPECT_EQ(window->mGroupFieldPreset, -4);
    EXPECT_EQ(window->mSingleFolderPresetID, 10);
}

TEST_F(OtherCommandsTest, TheFolderSortSwitchesBetweenNameAndCount)
{
    // The click swaps the sort field between 1005 and 1000, and the direction follows it, 1 for
    // the first and -1 for the second. Two clicks lead back to the start.
    window->mGroupSortField = 1005;
    window->cxSortAZClick();
    EXPECT_EQ(window->mGroupSortField, 1000);
    EXPECT_EQ(window->GetGroupSortDirection(nullptr), -1);
    window->cxSortAZClick();
    EXPECT_EQ(window->mGroupSortField, 1005);
    EXPECT_EQ(window->GetGroupSortDirection(nullptr), 1);
    EXPECT_FALSE(window->SyncBlocked());
}

TEST_F(OtherCommandsTest, AStatusMoveInAFilteredViewTakesTheComicOut)
{
    // Gives every comic the same status, so the filter shows them before the move.
    for (TDataItem* comic : *window->Root()->ItemList())
        comic->SetCollectionStatus(csInCollection);
    // In collection only.
    window->SetCollectionStatusFilter(1, false);
    // The mask has one bit for each status; only the bit for comics in the collection is set here.
    // The field is written directly, so a refresh must follow.
    window->Views()->mCollectionStatusFilter = quint8(1u << csInCollection);
    window->DoRefresh();
    const int before = window.ListCount();
    ASSERT_GT(before, 0);
    // Taken from the list on screen, so the moved comic is certain to be in the filtered view.
    SelectComics(window, {window->Views()->mCurrentList->getItem(0)});
    window->MoveCurrentItemToStatus(csWanted);
    // No refresh is called here: the move itself must update the list.
    EXPECT_EQ(window.ListCount(), before - 1);
}

} // namespace
} // namespace ik::test
