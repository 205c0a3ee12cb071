// The loan dialog: a new loan's dates, the return proposal, the loaner
// combo with its e-mail, and what OK writes into the loan.
#include "ui/tools/fLoan.h"

#include "services/cVellorPrefs.h"
#include "support/QStringPrinter.h"
#include "ui/tools/LoanFixtures.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace ik::test {
namespace {

// Plays the user in the modal loan dialog and checks what reaches the loan. Each test prepares a
// loan and calls Run, which installs a show hook, opens the dialog and returns its result once OK
// or Cancel has been clicked. The action copies widget values into the test's locals, since the
// dialog can be reached just while it is open. The hook is static state of TfmLoan, so TearDown
// empties it before the base fixture is torn down.
class LoanDialogTest : public LoanCollection {
protected:
    void TearDown() override
    {
        TfmLoan::SetShowHook({});
        LoanCollection::TearDown();
    }
    // Opens the dialog on the loan; the action runs once it shows, then OK
    // (or Cancel) is clicked. The dialog's result.
    bool Run(TLoanInfo* loan, TItemEntryMode mode, bool returning, std::function<void(TfmLoan&)> action, bool ok = true)
    {
        // Both lambdas hold action and ok by value, because the hook stays installed after Run has
        // returned.
        TfmLoan::SetShowHook([action, ok](TfmLoan& dialog) {
            // The zero timer puts the action off until the dialog's own event loop runs, so the
            // click ends a dialog that OpenForm is already waiting on. With the dialog as context
            // object, the timer dies with it.
            QTimer::singleShot(0, &dialog, [&dialog, action, ok] {
                if (action)
                    action(dialog);
                QTest::mouseClick(ok ? dialog.btOK : dialog.btCancel, Qt::LeftButton);
            });
        });
        return TfmLoan::OpenForm(nullptr, loan, mode, returning);
    }
    TLoanInfo* NewLoan(TDataItem* comic)
    {
        auto* loan = new TLoanInfo(root.get(), &root->LoanList());
        // The vector keeps the loan alive for the checks made after the dialog has closed.
        owned.emplace_back(loan);
        loan->SetItem(comic);
        return loan;
    }
    std::vector<std::unique_ptr<TLoanInfo>> owned;
};

TEST_F(LoanDialogTest, ANewLoanStartsTodayForTheDefaultPeriodAndOpen)
{
    TComic* comic = AddComic(QStringLiteral("Maus"), QStringLiteral("1"));
    TLoanInfo* loan = NewLoan(comic);
    QString caption;
    QDate due;
    bool returnCleared = false;
    const bool ok = Run(loan, emAdd, false, [&](TfmLoan& dialog) {
        caption = dialog.windowTitle();
        due = dialog.calDueDate->Editor()->date();
        returnCleared = dialog.calReturnDate->IsCleared();
        EXPECT_EQ(dialog.edItem->text(), comic->DisplayString());
        QTest::keyClicks(dialog.cbLoaner->lineEdit(), QStringLiteral("Nobody Yet"));
    });
    ASSERT_TRUE(ok);
    EXPECT_EQ(caption, QStringLiteral("Loan Item"));
    EXPECT_EQ(due, QDate::currentDate().addDays(21));
    EXPECT_TRUE(returnCleared);
    EXPECT_EQ(DateOf(loan->LoanDate()), QDate::currentDate());
    EXPECT_EQ(loan->Duration(), 21);
    // Zero stands for "no return date", which matches the cleared editor seen in the dialog.
    EXPECT_EQ(loan->ReturnDate(), 0);
    ASSERT_NE(loan->Loaner(), nullptr);
    EXPECT_EQ(loan->Loaner()->DisplayName(), QStringLiteral("Nobody Yet"));
    EXPECT_NE(root->LoanerList()->FindLookupItemByName(QStringLiteral("Nobody Yet")), nullptr)
        << "a new name is a new loaner of the collection";
}

TEST_F(LoanDialogTest, ReturningProposesTodayForAnOpenLoanAndKeepsAStoredReturnDate)
{
    TComic* comic = AddComic(QStringLiteral("Maus"), QStringLiteral("1"));
    TLoanInfo* open = Lend(comic, QStringLiteral("Ann"), 10);
    TLoanInfo* returned = Lend(AddComic(QStringLiteral("Other"), QStringLiteral("2")), QStringLiteral("Ann"), 30, 21, 5);
    QDate proposed;
    QString caption;
    // Cancel ends both runs, so the proposal is read without being stored, and the second loan
    // still has its old return date for the comparison.
    Run(open, emEdit, true, [&](TfmLoan& dialog) {
        proposed = dialog.calReturnDate->Editor()->date();
        caption = dialog.windowTitle();
    }, false);
    EXPECT_EQ(proposed, QDate::currentDate());
    EXPECT_EQ(caption, QStringLiteral("Return Loaned Item"));
    QDate shown;
    Run(returned, emEdit, true, [&](TfmLoan& dialog) { shown = dialog.calReturnDate->Editor()->date(); }, false);
    EXPECT_EQ(shown, DateOf(returned->ReturnDate()));
}

TEST_F(LoanDialogTest, ClearingTheReturnDateWritesNoReturnDate)
{
    TLoanInfo* returned = Lend(AddComic(QStringLiteral("A"), QStringLiteral("2")), QStringLiteral("Ann"), 30, 21, 5);
    // Without a stored date to begin with, the final check for 0 would pass even if the clear
    // button did nothing.
    ASSERT_NE(returned->ReturnDate(), 0);
    EXPECT_TRUE(Run(returned, emEdit, false,
                    [](TfmLoan& dialog) { QTest::mouseClick(dialog.calReturnDate->ClearButton(), Qt::LeftButton); }));
    EXPECT_EQ(returned->ReturnDate(), 0);
}

TEST_F(LoanDialogTest, ADueDateBeforeTheLoanDateReadsBackAsNoDueDate)
{
    TLoanInfo* loan = Lend(AddComic(QStringLiteral("A"), QStringLiteral("2")), QStringLiteral("Ann"), 5);
    EXPECT_TRUE(Run(loan, emEdit, false, [](TfmLoan& dialog) {
        // Ten days back is before the loan date, so the duration comes out at 0 or less. DueDate
        // then reads 0, and a loan without a due date is not overdue, although the date entered
        // has passed.
        dialog.calDueDate->Editor()->setDate(QDate::currentDate().addDays(-10));
    }));
    EXPECT_LE(loan->Duration(), 0);
    EXPECT_EQ(loan->DueDate(), 0);
    EXPECT_FALSE(loan->isOverdue());
}

TEST_F(LoanDialogTest, TheEmailFollowsTheChosenLoanerAndALoanOfSeveralComicsSaysSo)
{
    Loaner(QStringLiteral("Ann"), QStringLiteral("ann@example.org"));
    Loaner(QStringLiteral("Bert"));
    // A loan without an item is how the dialog is told that several comics are lent.
    TLoanInfo* loan = NewLoan(nullptr);
    QStringList emails;
    QString itemText;
    Run(loan, emAdd, false, [&](TfmLoan& dialog) {
        itemText = dialog.edItem->text();
        dialog.cbLoaner->setCurrentIndex(dialog.cbLoaner->findText(QStringLiteral("Ann")));
        emails << dialog.edEmail->text();
        dialog.cbLoaner->setCurrentIndex(dialog.cbLoaner->findText(QStringLiteral("Bert")));
        emails << dialog.edEmail->text();
        // Text that matches no loaner has no address to show, just as Bert was created without
        // one.
        dialog.cbLoaner->setEditText(QStringLiteral("Someone new"));
        emails << dialog.edEmail->text();
    }, false);
    EXPECT_EQ(itemText, QStringLiteral("<<Multiple Items>>"));
    EXPECT_EQ(emails, QStringList({QStringLiteral("ann@example.org"), QString(), QString()}));
}

TEST_F(LoanDialogTest, AnUnchangedEditEndsAsCancel)
{
    TLoanInfo* loan = Lend(AddComic(QStringLiteral("A"), QStringLiteral("2")), QStringLiteral("Ann"), 5);
    // The empty action leaves the fields as loaded, so OK is clicked but the result is false, as
    // after Cancel.
    EXPECT_FALSE(Run(loan, emEdit, false, {}));
}

} // namespace
} // namespace ik::test
