// The loan manager: lending and returning by barcode (typed, from the
// scanners and from the phone app), the lists' sort, filter and colours,
// and editing, removing and returning loans from the lists.
#include "ui/tools/fLoanManager.h"

#include "services/ScannerFacade.h"
#include "services/cVellorPrefs.h"
#include "support/FakeScanners.h"
#include "support/QStringPrinter.h"
#include "ui/tools/LoanFixtures.h"
#include "ui/tools/cLoanListModel.h"
#include "ui/tools/fLoan.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTreeView>

namespace ik::test {
namespace {

// Works the loan manager window as a user would, with typed keys, clicks, menus and fake scanners,
// and checks the results in the comics, in root's loan list and in the window's two lists. A
// window test makes its comics and loans first, then calls Open, and after that ChooseLoaner and
// Scan act on the one manager the fixture holds. Messages and questions are collected by the base
// fixture instead of being read off the screen. Settings are saved when the window closes, so
// CloseManager has to run before a test reads them. The barcode comparison is tested on its own,
// without a window.
const QString kIsbn10 = QStringLiteral("0306406152");
// The same book as kIsbn10: 978, then its first nine digits 030640615, then a new check digit, 7
// instead of 2.
const QString kIsbn13 = QStringLiteral("9780306406157");

class LoanManagerTest : public LoanCollection {
protected:
    // The window goes first because it works on root, which belongs to the base fixture. The show
    // hook is set on the class, not on one dialog, so it would carry over into the next test if it
    // stayed.
    void TearDown() override
    {
        CloseManager();
        TfmLoan::SetShowHook({});
        LoanCollection::TearDown();
    }

    // Replaces a window that is still open, so a reference from an earlier call is dead after this
    // one. The sort choice is set before show, and the window is made active so that focus and key
    // presses reach it.
    TfmLoanManager& Open(bool sortDate = false)
    {
        CloseManager();
        manager = std::make_unique<TfmLoanManager>(nullptr, root.get());
        manager->SetSortDate(sortDate);
        manager->show();
        QApplication::setActiveWindow(manager.get());
        QApplication::processEvents();
        return *manager;
    }
    // Closes before destroying, so that the window's closing work, such as saving the loan period,
    // is done. Without a window it does nothing, which lets Open, TearDown and the tests call it
    // freely.
    void CloseManager()
    {
        if (manager) {
            manager->close();
            manager.reset();
        }
    }
    // Types the name key by key, so the box sees the same edits as from a user. An empty name just
    // leaves the box cleared. Needs an open manager.
    void ChooseLoaner(const QString& name)
    {
        manager->cbLoanLoaners->setFocus();
        manager->cbLoanLoaners->lineEdit()->clear();
        QTest::keyClicks(manager->cbLoanLoaners->lineEdit(), name);
    }
    // Types the barcode into the page's box and presses Enter.
    void Scan(const QString& barcode)
    {
        // The checked page button decides which box gets the barcode. The text is typed after what
        // the box already holds, so a test that left text there has to clear it first.
        QLineEdit* edit = manager->rbReturn->isChecked() ? manager->edReturnBarcode : manager->edLoanBarcode;
        edit->setFocus();
        QTest::keyClicks(edit, barcode);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // The texts of one column from top to bottom as the view's model orders them, so comparing the
    // list checks the sort as well as the content.
    QStringList Column(QTreeView* view, int column) const
    {
        QStringList texts;
        for (int row = 0; row < view->model()->rowCount(); ++row)
            texts << view->model()->index(row, column).data().toString();
        return texts;
    }

    std::unique_ptr<TfmLoanManager> manager;
};

TEST_F(LoanManagerTest, TwoCopiesWithOneLentLendsTheOtherAndThenHasNothingLeftToLend)
{
    TComic* first = AddComic(QStringLiteral("First copy"), QStringLiteral("5012345678900"));
    TComic* second = AddComic(QStringLiteral("Second copy"), QStringLiteral("5012345678900"));
    // The copy that comes first is already out, so taking the first match for the barcode would
    // not be enough; the lending has to go on to the second copy.
    Lend(first, QStringLiteral("Ann"), 3);
    Open();
    ChooseLoaner(QStringLiteral("Bert"));
    Scan(QStringLiteral("5012345678900"));

    auto* loan = dynamic_cast<TLoanInfo*>(second->LoanInfo());
    ASSERT_NE(loan, nullptr);
    EXPECT_EQ(loan->Loaner()->DisplayName(), QStringLiteral("Bert")) << "a typed name becomes a loaner";
    EXPECT_EQ(DateOf(loan->LoanDate()), QDate::currentDate());
    EXPECT_EQ(DateOf(loan->DueDate()), QDate::currentDate().addDays(21)) << "the default period";
    EXPECT_TRUE(manager->edLoanBarcode->text().isEmpty()) << "the box is emptied for the next scan";
    EXPECT_TRUE(messages.isEmpty());
    ASSERT_EQ(manager->tlLoans->selectionModel()->selectedRows().size(), 1) << "the new loan is selected";
    EXPECT_EQ(manager->LoansModel()->Loan(manager->tlLoans->selectionModel()->selectedRows().front().row()), loan);

    // Now both copies are out. The loan count stays at 2, and the one message names the barcode.
    Scan(QStringLiteral("5012345678900"));
    EXPECT_EQ(root->LoanList().Count(), 2);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front().contains(QStringLiteral("5012345678900"))) << messages.front().toStdString();
}

TEST_F(LoanManagerTest, AnUnknownBarcodeSaysSoAndChangesNothing)
{
    AddComic(QStringLiteral("Known"), QStringLiteral("5012345678900"));
    Open();
    ChooseLoaner(QStringLiteral("Ann"));
    Scan(QStringLiteral("4006381333931"));
    EXPECT_EQ(root->LoanList().Count(), 0);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front().contains(QStringLiteral("4006381333931")));
}

TEST(LoanBarcodeMatchTest, IsbnFormsAreOneBookAndSpacesNeverCount)
{
    struct TCase {
        const char* stored;
        const char* scanned;
        bool matches;
    };
    // A 10-digit ISBN is the same as its 978 form. The longer rows end in a five-digit add-on:
    // 978030640615751299 is 9780306406157 followed by 51299. An add-on decides only when both
    // sides carry one, so 51299 against none matches and 51299 against 50499 does not. The row
    // with 0306406153 shares the first nine digits with the book and still fails on the last one.
    const TCase cases[] = {
        {"0306406152", "9780306406157", true},    // the 13-digit scan of a 10-digit ISBN
        {"9780306406157", "9780306406157", true},
        {"0-306-40615-2", "978 0306406157", true}, // hyphens and spaces around an ISBN
        {"0306406152", "9780306406158", false},   // the check digit counts in either form
        {"9780306406157", "9780306406158", false},
        {"978030640615751299", "9780306406157", true}, // an add-on on one side only
        {"978030640615751299", "978030640615751299", true},
        {"978030640615751299", "978030640615750499", false}, // two add-ons that differ
        {"76194134189801211", "076194134189801211", true}, // a UPC-A is an EAN-13 with a leading 0
        {"76194134189801211", "76194134189801212", false},
        {"761941341898", "76194134189801211", true},
        {"0306406153", "9780306406157", false},   // another book
        {"5012345678900", "5012 3456 78900", true}, // spaces in other barcodes
        {"50 123 456 78900", "5012345678900", true},
        {"5012345678900", "5012345678901", false},
        {"AbC 12", "abc12", false},               // other barcodes compare case by case
    };
    for (const TCase& c : cases)
        EXPECT_EQ(LoanBarcodeMatches(QString::fromLatin1(c.stored), QString::fromLatin1(c.scanned)), c.matches)
            << c.stored << " / " << c.scanned;
}

TEST_F(LoanManagerTest, ReturningByIsbn13ReturnsEveryOpenLoanOfTheBookAndKeepsEarlierReturnDates)
{
    TComic* tenDigit = AddComic(QStringLiteral("Stored as ISBN-10"), kIsbn10);
    TComic* thirteen = AddComic(QStringLiteral("Stored as ISBN-13"), kIsbn13);
    TComic* other = AddComic(QStringLiteral("Other"), QStringLiteral("5012345678900"));
    // The numbers are days: lent 60 days ago for 21 days and returned 10 days after lending, which
    // is 50 days ago. This closed loan is of the same comic as open1, so a return that looked only
    // at the comic would overwrite its date.
    TLoanInfo* earlier = Lend(tenDigit, QStringLiteral("Ann"), 60, 21, 10);
    const TDateTime earlierReturn = earlier->ReturnDate();
    TLoanInfo* open1 = Lend(tenDigit, QStringLiteral("Bert"), 5);
    TLoanInfo* open2 = Lend(thirteen, QStringLiteral("Ann"), 4);
    TLoanInfo* untouched = Lend(other, QStringLiteral("Ann"), 4);
    Open();
    QTest::mouseClick(manager->rbReturn, Qt::LeftButton);
    ASSERT_EQ(manager->pcLoans->currentWidget(), manager->tsReturn);
    Scan(kIsbn13);

    // A return date of 0 marks a loan that is still open.
    EXPECT_NE(open1->ReturnDate(), 0);
    EXPECT_NE(open2->ReturnDate(), 0);
    EXPECT_EQ(tenDigit->LoanInfo(), nullptr);
    EXPECT_EQ(thirteen->LoanInfo(), nullptr);
    EXPECT_EQ(earlier->ReturnDate(), earlierReturn);
    EXPECT_EQ(untouched->ReturnDate(), 0);
    // Only the loan of the other comic is still current; the history holds the earlier loan and
    // the two just returned.
    EXPECT_EQ(manager->LoanList().Count(), 1);
    EXPECT_EQ(manager->HistoryList().Count(), 3);
    EXPECT_EQ(manager->tlLoanHistory->selectionModel()->selectedRows().size(), 2) << "the returned loans are selected";
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(LoanManagerTest, TheLoanButtonNeedsABarcodeALoanerAndADueDateAfterToday)
{
    AddComic(QStringLiteral("One"), QStringLiteral("5012345678900"));
    Open();
    struct TCase {
        const char* barcode;
        const char* loaner;
        int dueInDays;
        bool enabled;
    };
    const TCase cases[] = {
        {"5012345678900", "Ann", 1, true},
        {"5012345678900", "Ann", 0, false},
        {"5012345678900", "Ann", -3, false},
        {"5012345678900", "", 10, false},
        {"", "Ann", 10, false},
    };
    // The boxes are set without pressing Enter, so each row only checks the button and no row
    // lends anything. A due date of today is already too early, 1 day ahead is enough.
    for (const TCase& c : cases) {
        manager->edLoanBarcode->setText(QString::fromLatin1(c.barcode));
        ChooseLoaner(QString::fromLatin1(c.loaner));
        manager->dpDueDate->setDate(QDate::currentDate().addDays(c.dueInDays));
        EXPECT_EQ(manager->btLoan->isEnabled(), c.enabled) << c.barcode << " / " << c.loaner << " / " << c.dueInDays;
    }
    // Enter on a disabled Loan button lends nothing.
    manager->dpDueDate->setDate(QDate::currentDate());
    // Scan types into the box without clearing it. The last row left Ann as the loaner, so today's
    // due date is the only thing that keeps the button disabled here.
    manager->edLoanBarcode->clear();
    Scan(QStringLiteral("5012345678900"));
    EXPECT_EQ(root->LoanList().Count(), 0);
    // The loan period sets the due date.
    manager->seDueDays->setValue(7);
    EXPECT_EQ(manager->dpDueDate->date(), QDate::currentDate().addDays(7));
}

TEST_F(LoanManagerTest, TheFilterFindsLoanersTitlesAndBarcodesInEitherIsbnForm)
{
    TComic* isbn = AddComic(QStringLiteral("Watchmen"), kIsbn10);
    TComic* plain = AddComic(QStringLiteral("Sandman"), QStringLiteral("5012345678900"));
    TLoanInfo* toSmith = Lend(isbn, QStringLiteral("Smith, John"), 2);
    TLoanInfo* toAnn = Lend(plain, QStringLiteral("Ann"), 2);
    Open();
    struct TCase {
        const char* filter;
        bool on;
        bool smith;
        bool ann;
    };
    // Text is found anywhere and in either case, as mith in Smith shows. The 13 digits are not
    // part of the stored 0306406152, so that row passes only through the ISBN comparison. An empty
    // filter lets both loans through even when it is on.
    const TCase cases[] = {
        {"mith", true, true, false},           // part of the loaner's name
        {"watch", true, true, false},          // part of the title
        {"9780306406157", true, true, false},  // 13 digits find the 10-digit barcode
        {"50123456", true, false, true},       // part of a barcode
        {"nobody", true, false, false},
        {"nobody", false, true, true},         // the filter is off
        {"", true, true, true},
    };
    // PassesFilter is asked about each loan directly, so these rows do not depend on the lists
    // having been refilled.
    for (const TCase& c : cases) {
        manager->cmdFilterEdit->setText(QString::fromLatin1(c.filter));
        manager->cmdToggleFilter->setChecked(c.on);
        EXPECT_EQ(manager->PassesFilter(toSmith), c.smith) << c.filter;
        EXPECT_EQ(manager->PassesFilter(toAnn), c.ann) << c.filter;
    }
    // Enter in the filter box switches the filter on and refills the lists.
    manager->cmdToggleFilter->setChecked(false);
    manager->cmdFilterEdit->clear();
    QTest::keyClicks(manager->cmdFilterEdit, QStringLiteral("Ann"));
    // Enter is also the key that lends from the barcode box, hence the check below that the number
    // of loans is still 2.
    QTest::keyClick(manager->cmdFilterEdit, Qt::Key_Return);
    EXPECT_TRUE(manager->cmdToggleFilter->isChecked());
    EXPECT_EQ(manager->LoanList().Count(), 1);
    EXPECT_TRUE(manager->pnFilter->text().contains(QStringLiteral("Ann")));
    EXPECT_EQ(root->LoanList().Count(), 2) << "filtering never lends anything";
}

TEST_F(LoanManagerTest, SortingIsSavedButTheOverdueNoticeSortsByDateOldestFirst)
{
    TComic* a = AddComic(QStringLiteral("A"), QStringLiteral("200"));
    TComic* b = AddComic(QStringLiteral("B"), QStringLiteral("1000"));
    TComic* c = AddComic(QStringLiteral("C"), QStringLiteral("30"));
    Lend(a, QStringLiteral("Ann"), 30, 10);  // due 20 days ago
    Lend(b, QStringLiteral("Ann"), 1, 30);   // due in 29 days
    Lend(c, QStringLiteral("Ann"), 10, 12);  // due in 2 days
    Open();
    // Barcode column, ascending, digits as numbers.
    QTest::mouseClick(manager->tlLoans->header()->viewport(), Qt::LeftButton, {},
                      QPoint(manager->tlLoans->header()->sectionViewportPosition(0) + 5, 5));
    EXPECT_EQ(manager->SortColumnLoans(), 0);
    // Compared as text the order would be 1000, 200, 30.
    EXPECT_EQ(Column(manager->tlLoans, 0), QStringList({"30", "200", "1000"}));
    // A barcode sort stays one after a loan is added.
    TComic* d = AddComic(QStringLiteral("D"), QStringLiteral("5"));
    ChooseLoaner(QStringLiteral("Ann"));
    manager->seDueDays->setValue(5);
    // Adding the loan moves the sort from column 0, chosen by the click above, to the due date in
    // column 3.
    Scan(QStringLiteral("5"));
    ASSERT_NE(d->LoanInfo(), nullptr);
    EXPECT_EQ(manager->SortColumnLoans(), 3) << "a new loan is shown by due date";
    CloseManager();

    // Opened for the overdue notice, both lists start on column 3. Order 1 puts the earliest due
    // date on top here: 200 was due 20 days ago, 30 is due in 2 days, 5 in 5 days and 1000 in 29
    // days.
    Open(true);
    EXPECT_EQ(manager->SortColumnLoans(), 3);
    EXPECT_EQ(manager->SortOrderLoans(), 1);
    EXPECT_EQ(manager->SortColumnHistory(), 3);
    EXPECT_EQ(manager->SortOrderHistory(), 1);
    EXPECT_EQ(Column(manager->tlLoans, 0).front(), QStringLiteral("200")) << "the most overdue loan first";
    // An overdue loan is drawn in red.
    const QModelIndex overdue = manager->tlLoans->model()->index(0, 1);
    EXPECT_EQ(overdue.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
    // The second row is the loan due in 2 days. It gives no colour at all, which leaves the view
    // to draw it in its normal one.
    EXPECT_FALSE(manager->tlLoans->model()->index(1, 1).data(Qt::ForegroundRole).isValid());
}

// Sorted by due date either way, loans without one come last.
TEST_F(LoanManagerTest, LoansWithoutADueDateSortLast)
{
    TComic* a = AddComic(QStringLiteral("A"), QStringLiteral("200"));
    TComic* b = AddComic(QStringLiteral("B"), QStringLiteral("1000"));
    TComic* c = AddComic(QStringLiteral("C"), QStringLiteral("30"));
    Lend(a, QStringLiteral("Ann"), 5, 10);
    // A loan period of 0 gives a loan without a due date. The other two are due in 5 days for 200
    // and in 15 days for 30.
    Lend(b, QStringLiteral("Ann"), 5, 0); // no due date
    Lend(c, QStringLiteral("Ann"), 5, 20);
    Open();
    QHeaderView* header = manager->tlLoans->header();
    // Five pixels into the section of column 3, in the header viewport's own coordinates, which is
    // what the simulated click takes.
    const QPoint dueColumn(header->sectionViewportPosition(3) + 5, 5);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(0) + 5, 5)); // away from the due date first
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, dueColumn);
    EXPECT_EQ(Column(manager->tlLoans, 0), QStringList({"200", "30", "1000"}));
    // The second click turns the order round, but only among the loans with a date. Simply
    // reversing the list would give 1000, 30, 200.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, dueColumn);
    EXPECT_EQ(Column(manager->tlLoans, 0), QStringList({"30", "200", "1000"}));
}

TEST_F(LoanManagerTest, TheKeyboardReachesThePagesTheFilterAndTheLists)
{
    TComic* a = AddComic(QStringLiteral("A"), QStringLiteral("1"));
    TComic* b = AddComic(QStringLiteral("B"), QStringLiteral("2"));
    Lend(a, QStringLiteral("Ann"), 2);
    Lend(b, QStringLiteral("Bert"), 2);
    Open();
    manager->activateWindow();
    QApplication::setActiveWindow(manager.get());
    // Shortcuts work only in the active window, so the test stops here if activation does not come
    // through, instead of failing on each key below.
    ASSERT_TRUE(QTest::qWaitForWindowActive(manager.get()));
    // A button's mnemonic clicks it after its short press animation.
    QTest::keyClick(manager.get(), Qt::Key_R, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([this] { return manager->pcLoans->currentWidget() == manager->tsReturn; }, 3000));
    QTest::keyClick(manager.get(), Qt::Key_L, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([this] { return manager->pcLoans->currentWidget() == manager->tsLoan; }, 3000));
    manager->cmdFilterEdit->setText(QStringLiteral("Bert"));
    // The shortcut is a toggle: the first press switches the filter on and leaves Bert's loan, the
    // second switches it off and brings both back.
    QTest::keyClick(manager.get(), Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(manager->cmdToggleFilter->isChecked());
    EXPECT_EQ(manager->LoanList().Count(), 1);
    QTest::keyClick(manager.get(), Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(manager->LoanList().Count(), 2);
    manager->tlLoans->setFocus();
    // The view needs the focus first, because selecting everything with Ctrl+A is the list's own
    // key.
    QTest::keyClick(manager->tlLoans, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(manager->tlLoans->selectionModel()->selectedRows().size(), 2);
    EXPECT_TRUE(manager->miReturnLoan->isEnabled());
    EXPECT_FALSE(manager->miEditLoan->isEnabled()) << "editing takes exactly one loan";
}

TEST_F(LoanManagerTest, ClosingOnTheReturnPageReopensThere)
{
    Open();
    EXPECT_EQ(manager->pcLoans->currentWidget(), manager->tsLoan);
    QTest::mouseClick(manager->rbReturn, Qt::LeftButton);
    manager->seDueDays->setValue(9);
    // Closing stores both the page and the loan period. The next Open makes a new window, so what
    // it shows must come from the saved settings and not from the old widgets.
    CloseManager();
    EXPECT_EQ(Prefs->DefaultLoanPeriod(), 9) << "the loan period is the program's setting";
    Open();
    EXPECT_EQ(manager->pcLoans->currentWidget(), manager->tsReturn);
    EXPECT_TRUE(manager->rbReturn->isChecked());
    EXPECT_EQ(manager->seDueDays->value(), 9);
}

TEST_F(LoanManagerTest, TheHistoryKeepsItsReturnDateOrderAfterARefresh)
{
    TComic* a = AddComic(QStringLiteral("A"), QStringLiteral("1"));
    TComic* b = AddComic(QStringLiteral("B"), QStringLiteral("2"));
    TComic* c = AddComic(QStringLiteral("C"), QStringLiteral("3"));
    Lend(a, QStringLiteral("Ann"), 50, 21, 5);  // returned 45 days ago
    Lend(b, QStringLiteral("Ann"), 50, 21, 40); // 10 days ago
    Lend(c, QStringLiteral("Ann"), 50, 21, 20); // 30 days ago
    Open();
    // The saved default: newest return first.
    EXPECT_EQ(Column(manager->tlLoanHistory, 0), QStringList({"2", "3", "1"}));
    // The refresh fills the lists again, and the sort has to be applied to the new content too.
    // Column 0 is the barcode, so 2, 3, 1 stands for returns 10, 30 and 45 days ago.
    manager->RefreshLists();
    EXPECT_EQ(Column(manager->tlLoanHistory, 0), QStringList({"2", "3", "1"}));
}

TEST_F(LoanManagerTest, ReturnRemoveAndEditWorkFromTheListMenus)
{
    TComic* a = AddComic(QStringLiteral("A"), QStringLiteral("1"));
    TComic* b = AddComic(QStringLiteral("B"), QStringLiteral("2"));
    TLoanInfo* loanA = Lend(a, QStringLiteral("Ann"), 2);
    Lend(b, QStringLiteral("Ann"), 3);
    Open();
    // Replaces the whole selection with one full row, since editing takes exactly one loan, and
    // gives the list the focus so that a following Delete key goes to it.
    const auto selectRow = [this](QTreeView* view, int row) {
        view->setFocus();
        view->selectionModel()->select(view->model()->index(row, 0),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    };
    // Edit: the loan dialog on a copy; OK puts the copy in the loan's place.
    const int rowA = manager->LoansModel()->RowOf(loanA);
    selectRow(manager->tlLoans, rowA);
    ASSERT_TRUE(manager->miEditLoan->isEnabled());
    // Triggering the edit blocks until the dialog closes, so the input has to be prepared
    // beforehand. The zero timer delays it until the dialog's event loop runs, and with the dialog
    // as its context it is dropped if the dialog goes away first.
    TfmLoan::SetShowHook([](TfmLoan& dialog) {
        QTimer::singleShot(0, &dialog, [&dialog] {
            dialog.edNotes->setText(QStringLiteral("back by Friday"));
            QTest::mouseClick(dialog.btOK, Qt::LeftButton);
        });
    });
    manager->miEditLoan->trigger();
    // The edit puts another object in the loan's place, so the loan is fetched again from the
    // comic, and loanA is not used from here on.
    auto* edited = dynamic_cast<TLoanInfo*>(a->LoanInfo());
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(edited->Notes(), QStringLiteral("back by Friday"));
    EXPECT_EQ(root->LoanList().Count(), 2) << "the copy replaced the loan";
    EXPECT_EQ(a->LoanList().Count(), 1);
    EXPECT_TRUE(manager->HotkeyRegistered()) << "scanning resumes after the dialog";

    // Return Loan.
    selectRow(manager->tlLoans, manager->LoansModel()->RowOf(edited));
    manager->miReturnLoan->trigger();
    EXPECT_NE(edited->ReturnDate(), 0);
    EXPECT_EQ(a->LoanInfo(), nullptr);
    EXPECT_EQ(manager->HistoryList().Count(), 1);

    // Delete in the history removes the loan after Yes.
    selectRow(manager->tlLoanHistory, 0);
    // Only the loan of comic A is in the history. Once it is deleted, root keeps the one loan of
    // B, and A has none left, neither open nor returned.
    QTest::keyClick(manager->tlLoanHistory, Qt::Key_Delete);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(root->LoanList().Count(), 1);
    EXPECT_EQ(a->LoanList().Count(), 0);
    EXPECT_EQ(manager->HistoryList().Count(), 0);
    // No keeps the loan.
    answerYes = false;
    selectRow(manager->tlLoans, 0);
    // B's loan is the only current one. With the answer No it stays both in root's list and as the
    // comic's open loan.
    QTest::keyClick(manager->tlLoans, Qt::Key_Delete);
    EXPECT_EQ(root->LoanList().Count(), 1);
    EXPECT_NE(b->LoanInfo(), nullptr);
}

TEST_F(LoanManagerTest, CurrentLoansDroppedOnTheHistoryAreReturned)
{
    TComic* a = AddComic(QStringLiteral("A"), QStringLiteral("1"));
    TLoanInfo* loan = Lend(a, QStringLiteral("Ann"), 2);
    Open();
    // The model makes the drag data and the caller owns it, so the test deletes it at the end. The
    // same data serves for both drops.
    QMimeData* data = manager->LoansModel()->mimeData({manager->LoansModel()->index(0, 0)});
    ASSERT_NE(data, nullptr);
    // Nothing selected: the drop does nothing.
    manager->HistoryModel()->dropMimeData(data, Qt::MoveAction, -1, -1, QModelIndex());
    // Pending events are handled before the check, so a return that the drop had only queued would
    // show up here.
    QApplication::processEvents();
    EXPECT_EQ(loan->ReturnDate(), 0);
    manager->tlLoans->selectionModel()->select(manager->LoansModel()->index(0, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // With the same data but a selected row the drop now returns the loan: the selection decides
    // what is returned. Row and column -1 with no parent mean a drop on the list as a whole, not
    // on an item.
    EXPECT_TRUE(manager->HistoryModel()->canDropMimeData(data, Qt::MoveAction, -1, -1, QModelIndex()));
    manager->HistoryModel()->dropMimeData(data, Qt::MoveAction, -1, -1, QModelIndex());
    QApplication::processEvents();
    EXPECT_NE(loan->ReturnDate(), 0);
    delete data;
}

TEST_F(LoanManagerTest, ScannersAndThePhoneDeliverBarcodesWhileTheManagerIsOpen)
{
    TComic* a = AddComic(QStringLiteral("A"), QStringLiteral("5012345678900"));
    TComic* b = AddComic(QStringLiteral("B"), QStringLiteral("4006381333931"));
    TComic* c = AddComic(QStringLiteral("C"), QStringLiteral("123456789"));
    // Both fakes live only as long as this test body, while the manager belongs to the fixture and
    // would outlast them. That is why the test closes the manager itself at the end instead of
    // leaving it to TearDown.
    TFakeScannerFacade facade;
    TFakePhoneScanner phone;
    // Set before Open, so that the window finds a connected scanner when it starts and begins to
    // poll it.
    facade.connected = true;
    Open();
    ChooseLoaner(QStringLiteral("Ann"));
    EXPECT_EQ(manager->tiScanner.interval(), 1000);
    EXPECT_TRUE(manager->tiScanner.isActive()) << "a connected scanner is polled";
    EXPECT_TRUE(manager->laScannerStatus->text().contains(QStringLiteral("Opticon")));

    // A batch or webcam scanner: the barcode arrives on a poll.
    facade.queued << QStringLiteral("5012345678900");
    // Nothing calls the manager here; its own timer has to fetch the queued barcode, so the wait
    // allows for several polls of one second.
    EXPECT_TRUE(QTest::qWaitFor([&] { return a->LoanInfo() != nullptr; }, 10000));
    EXPECT_TRUE(facade.Barcodes().isEmpty());

    // The phone app in direct mode.
    ASSERT_TRUE(phone.IsConnected());
    // The phone hands its barcode over directly, so the loan exists as soon as Deliver returns,
    // and true says that the barcode was taken.
    EXPECT_TRUE(phone.Deliver(QStringLiteral("4006381333931")));
    EXPECT_NE(b->LoanInfo(), nullptr);

    // A keyboard-wedge scan between Alt+F10 and Enter, the facade not connected.
    facade.connected = false;
    // Changing the fake's flag tells nobody, so the status is refreshed by hand. It has to stop
    // the polling timer as well.
    manager->UpdateScannerStatus();
    EXPECT_FALSE(manager->tiScanner.isActive());
    manager->activateWindow();
    QApplication::setActiveWindow(manager.get());
    manager->tlLoans->setFocus();
    // The focus is on the loan list and not in a barcode box, so the digits that follow can become
    // a loan only if the scan itself collects them.
    QTest::keyClick(manager->tlLoans, Qt::Key_F10, Qt::AltModifier);
    ASSERT_TRUE(facade.IsScanning(manager.get()));
    // The wedge's keys as the desktop delivers them: to the window first.
    const auto press = [this](int key, const QString& text) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(manager->windowHandle(), &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(manager->windowHandle(), &up);
    };
    // Qt's digit key codes follow one another, so the digit 3 gives Key_0 + 3, which is Key_3.
    for (const QChar digit : QStringLiteral("123456789"))
        press(Qt::Key_0 + digit.digitValue(), QString(digit));
    // Return ends the scan, and the collected 123456789 is then lent like a typed barcode.
    press(Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_FALSE(facade.IsScanning(manager.get()));
    EXPECT_NE(c->LoanInfo(), nullptr);

    // Closing has to let go of both sources, the phone and the scanner facade, and it must happen
    // while the two fakes still exist.
    CloseManager();
    EXPECT_FALSE(phone.IsConnected()) << "closing hands the phone back";
    EXPECT_FALSE(facade.disconnected.empty());
}

} // namespace
} // namespace ik::test
