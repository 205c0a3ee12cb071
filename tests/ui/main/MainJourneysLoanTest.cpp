// Lending and returning comics as a person does: the Loans menu's commands
// open the loan dialog and the loan manager over the program's main window,
// a comic is lent by typing its barcode, and the loans are in the file
// after a save.
#include "ui/main/MainJourney.h"

#include "model/cLoans.h"
#include "model/cLookupItems.h"
#include "model/cRootItem.h"
#include "storage/cBookItem.h"
#include "support/FakeScanners.h"
#include "ui/main/cQuickSearchEdit.h"
#include "support/QStringPrinter.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <utility>

using namespace ik::test;

namespace {

int LoanCount(TMainJourney& journey, bool open)
{
    TDataList& loans = journey.Window().Root()->LoanList();
    int count = 0;
    for (int i = 0; i < loans.Count(); ++i)
        count += (static_cast<TLoanInfo*>(loans.getItem(i))->ReturnDate() == 0) == open ? 1 : 0;
    return count;
}

// The first comic with a barcode no other comic has and no current loan.
TDataItem* ComicToScan(TMainJourney& journey)
{
    TMainDataList* items = journey.Window().Root()->ItemList();
    for (TDataItem* item : *items) {
        const QString barcode = item->Barcode();
        if (barcode.isEmpty() || item->LoanInfo())
            continue;
        int same = 0;
        for (TDataItem* other : *items)
            same += other->Barcode().remove(QLatin1Char(' ')) == QString(barcode).remove(QLatin1Char(' ')) ? 1 : 0;
        if (same == 1)
            return item;
    }
    return nullptr;
}

} // namespace

// In the loan manager, a scanned ISBN whose check digit differs from the
// comic's lends nothing and says so; the comic's own code lends it.
TEST(MainJourneysLoans, AScanWithAnotherCheckDigitLendsNothing)
{
    TMainJourney journey(8);
    ASSERT_TRUE(journey.IsOpen());
    auto* comic = static_cast<TBookItem*>(journey.Window().Root()->ItemList()->getItem(0));
    ASSERT_EQ(comic->LoanInfo(), nullptr);
    comic->SetISBN(QStringLiteral("9780306406157"));
    journey.SaveAndReopen();
    comic = static_cast<TBookItem*>(journey.Window().Root()->ItemList()->getItem(0));
    ASSERT_EQ(comic->Barcode().remove(u' '), QStringLiteral("9780306406157"));
    const int openBefore = LoanCount(journey, true);
    bool wrongLent = true;
    bool visited = false;
    journey.Modals().answer = [&](QWidget* window) {
        auto* edit = window->findChild<QLineEdit*>(QStringLiteral("edLoanBarcode"));
        // The manager is met again when the message in front of it closes.
        if (!edit || std::exchange(visited, true))
            return edit != nullptr;
        // Typed and scanned from the window's own event loop: the message
        // about the unknown code is a window of its own, answered there.
        QTimer::singleShot(0, window, [&, window, edit] {
            auto* loaners = window->findChild<QComboBox*>(QStringLiteral("cbLoanLoaners"));
            loaners->setFocus();
            QTest::keyClicks(loaners->lineEdit(), QStringLiteral("Journey Friend"));
            edit->setFocus();
            QTest::keyClicks(edit, QStringLiteral("9780306406158"));
            QTest::keyClick(edit, Qt::Key_Return);
            RunEvents(100);
            wrongLent = LoanCount(journey, true) != openBefore;
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, QStringLiteral("9780306406157"));
            QTest::keyClick(edit, Qt::Key_Return);
            RunEvents(50);
            window->close();
        });
        return true;
    };
    ASSERT_TRUE(journey.TriggerMenu({"Loans", "Manage Loans"}));
    journey.Modals().answer = nullptr;
    EXPECT_FALSE(wrongLent) << "the other check digit lends nothing";
    EXPECT_FALSE(journey.Modals().TextsContaining(QStringLiteral("9780306406158")).isEmpty()) << "and says so";
    EXPECT_NE(comic->LoanInfo(), nullptr) << "the comic's own code lends it";
    EXPECT_EQ(LoanCount(journey, true), openBefore + 1);
}

TEST(MainJourneysLoans, ALoanMadeAndReturnedFromTheMenuAndAComicLentByBarcodeInTheManager)
{
    TMainJourney journey(12);
    ASSERT_TRUE(journey.IsOpen());
    const int openBefore = LoanCount(journey, true);
    const int returnedBefore = LoanCount(journey, false);

    // Loans > Loan Comic on an unlent comic: the dialog, a loaner typed, OK.
    int row = 0;
    for (; row < journey.ListRowCount(); ++row) {
        journey.ClickRow(row);
        if (!journey.Window().GetCurrentCollectionItem()->LoanInfo())
            break;
    }
    ASSERT_LT(row, journey.ListRowCount());
    TDataItem* comic = journey.Window().GetCurrentCollectionItem();
    QString dialogTitle;
    journey.Modals().answer = [&dialogTitle](QWidget* window) {
        auto* loaner = window->findChild<QComboBox*>(QStringLiteral("cbLoaner"));
        if (!loaner)
            return false;
        dialogTitle = window->windowTitle();
        loaner->setFocus();
        QTest::keyClicks(loaner->lineEdit(), QStringLiteral("Journey Friend"));
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("btOK")), Qt::LeftButton);
        return true;
    };
    ASSERT_TRUE(journey.TriggerMenu({"Loans", "Loan Comic"}));
    EXPECT_EQ(dialogTitle, QStringLiteral("Loan Item"));
    auto* loan = dynamic_cast<TLoanInfo*>(comic->LoanInfo());
    ASSERT_NE(loan, nullptr);
    EXPECT_EQ(TLookupItem::SafeName(loan->Loaner()), QStringLiteral("Journey Friend"));
    EXPECT_EQ(LoanCount(journey, true), openBefore + 1);

    // Loans > Return Comic: today is proposed; OK returns it.
    dialogTitle.clear();
    journey.Modals().answer = [&dialogTitle](QWidget* window) {
        auto* ok = window->findChild<QPushButton*>(QStringLiteral("btOK"));
        if (!ok || !window->findChild<QComboBox*>(QStringLiteral("cbLoaner")))
            return false;
        dialogTitle = window->windowTitle();
        QTest::mouseClick(ok, Qt::LeftButton);
        return true;
    };
    ASSERT_TRUE(journey.TriggerMenu({"Loans", "Return Comic"}));
    EXPECT_EQ(dialogTitle, QStringLiteral("Return Loaned Item"));
    EXPECT_EQ(comic->LoanInfo(), nullptr);
    EXPECT_EQ(LoanCount(journey, false), returnedBefore + 1);

    // Loans > Manage Loans: a loaner chosen and a barcode typed lend the comic.
    TDataItem* scanned = ComicToScan(journey);
    ASSERT_NE(scanned, nullptr);
    const QString barcode = scanned->Barcode();
    bool managerSeen = false;
    journey.Modals().answer = [&](QWidget* window) {
        auto* edit = window->findChild<QLineEdit*>(QStringLiteral("edLoanBarcode"));
        if (!edit)
            return false;
        managerSeen = true;
        auto* loaners = window->findChild<QComboBox*>(QStringLiteral("cbLoanLoaners"));
        loaners->setFocus();
        QTest::keyClicks(loaners->lineEdit(), QStringLiteral("Journey Friend"));
        edit->setFocus();
        QTest::keyClicks(edit, barcode);
        QTest::keyClick(edit, Qt::Key_Return);
        QTimer::singleShot(0, window, [window] { window->close(); });
        return true;
    };
    ASSERT_TRUE(journey.TriggerMenu({"Loans", "Manage Loans"}));
    journey.Modals().answer = nullptr;
    EXPECT_TRUE(managerSeen);
    ASSERT_NE(scanned->LoanInfo(), nullptr);
    EXPECT_EQ(TLookupItem::SafeName(static_cast<TLoanInfo*>(scanned->LoanInfo())->Loaner()),
              QStringLiteral("Journey Friend"));
    for (const auto& seen : journey.Modals().seen)
        EXPECT_FALSE(seen.text.contains(QStringLiteral("not available"))) << seen.text.toStdString();

    // The loans are in the file.
    const int open = LoanCount(journey, true);
    const int returned = LoanCount(journey, false);
    journey.SaveAndReopen();
    ASSERT_TRUE(journey.IsOpen());
    EXPECT_EQ(LoanCount(journey, true), open);
    EXPECT_EQ(LoanCount(journey, false), returned);
}

namespace {

// The quick-search box has the focus (the phone app's scans go to it) when
// Loans > Manage Loans opens: the manager takes the phone's scans, and the
// box losing the focus does not take them away again; a scan lends the comic.
TEST(MainJourneysLoans, PhoneScansReachTheLoanManagerOpenedFromTheQuickSearch)
{
    TFakePhoneScanner phone;
    TMainJourney journey(8);
    ASSERT_TRUE(journey.IsOpen());
    TDataItem* scanned = ComicToScan(journey);
    ASSERT_NE(scanned, nullptr);
    QWidget* search = journey.Window().beQuickSearch;
    ASSERT_NE(search, nullptr);
    journey.Click(search, search->rect().center());
    RunEvents(50);
    ASSERT_TRUE(search->hasFocus());
    ASSERT_TRUE(phone.IsConnected()) << "the quick search takes the scans";

    bool lent = false;
    journey.Modals().answer = [&](QWidget* window) {
        auto* edit = window->findChild<QLineEdit*>(QStringLiteral("edLoanBarcode"));
        if (!edit)
            return false;
        auto* loaners = window->findChild<QComboBox*>(QStringLiteral("cbLoanLoaners"));
        loaners->setFocus();
        QTest::keyClicks(loaners->lineEdit(), QStringLiteral("Phone Friend"));
        edit->setFocus();
        // What the main window queued when its box lost the focus runs first.
        RunEvents(50);
        EXPECT_TRUE(phone.IsConnected()) << "the manager keeps the phone; connects " << phone.connects << ", disconnects " << phone.disconnects;
        phone.Scan(scanned->Barcode());
        RunEvents(50);
        lent = scanned->LoanInfo() != nullptr;
        QTimer::singleShot(0, window, [window] { window->close(); });
        return true;
    };
    ASSERT_TRUE(journey.TriggerMenu({"Loans", "Manage Loans"}));
    journey.Modals().answer = nullptr;
    EXPECT_TRUE(lent) << "the phone's scan lent the comic";
    ASSERT_NE(scanned->LoanInfo(), nullptr);
    EXPECT_EQ(TLookupItem::SafeName(static_cast<TLoanInfo*>(scanned->LoanInfo())->Loaner()),
              QStringLiteral("Phone Friend"));
}

} // namespace
