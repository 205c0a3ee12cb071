// Scanning as a person does in the program's own windows: a keyboard-wedge
// scanner typing after Alt+F10 into the main window, an edit screen and the
// add screen, and the webcam reader opened from the menus; every scan goes
// through the facade the main window installs for the whole program.
#include "model/cRootItem.h"
#include "scanners/cScanner.h"
#include "services/ScannerFacade.h"
#include "services/cVellorPrefs.h"
#include "support/BarcodeImages.h"
#include "support/CueCatCapture.h"
#include "support/EventWait.h"
#include "support/FakeCamera.h"
#include "ui/add/fAddFromAlmanexBase.h"
#include "ui/edit/fComic.h"
#include "ui/edit/fComicPages.h"
#include "ui/main/MainJourney.h"
#include "ui/scanners/fCamBarcodeReader.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <utility>

using namespace ik::test;

namespace {

// A comic's barcode: UPC with its 5-digit add-on (issue and variant).
const QByteArray kComicBarcode = "76194134189801211";

// The scanner announced by Alt+F10 types its capture and Enter; the keys
// come from the desktop to the window in front, as a keyboard's do.
void WedgeScan(QWidget* window, const QByteArray& capture)
{
    // Keys reach the focus widget only while the window is active, so this comes first. The result
    // of the wait is not checked: after two seconds the keys are sent anyway, and a lost scan
    // shows in the caller's expectations.
    window->activateWindow();
    WaitFor([window] { return QApplication::activeWindow() == window; }, 2000);
    // The handle is null until the window has been created natively, so the caller must pass a
    // top-level window that is already shown.
    QWindow* handle = window->windowHandle();
    QTest::keyPress(handle, Qt::Key_Alt, Qt::AltModifier);
    QTest::keyClick(handle, Qt::Key_F10, Qt::AltModifier);
    // The release carries no modifier because Alt is up by then. Left held, it would turn the
    // digits that follow into Alt combinations.
    QTest::keyRelease(handle, Qt::Key_Alt, Qt::NoModifier);
    // Lets the announcement be handled before the first character of the capture arrives.
    RunEvents(20);
    for (const char c : capture)
        QTest::keyClick(handle, c);
    QTest::keyClick(handle, Qt::Key_Return);
    RunEvents(20);
}

// The add screen's barcode searches, by their codes, once it started one.
QStringList BarcodeSearches(TfmAddFromAlmanexBase* screen)
{
    // A generous bound: on a busy machine the hand-over from the poll is slow.
    WaitFor([screen] { return !screen->BarcodeSearchCodes().isEmpty(); }, 20000);
    // After a timeout this is an empty list, so the caller's comparison with the expected code
    // fails rather than hangs.
    return screen->BarcodeSearchCodes();
}

TEST(ScannerJourneys, TheMainWindowInstallsTheProgramsScannerFacade)
{
    TMainJourney journey(5);
    ASSERT_TRUE(journey.IsOpen());
    // The cast gives null both for an absent facade and for one of another type, so the next check
    // covers the two cases.
    auto* facade = dynamic_cast<TScanner*>(GlobalScannerFacade());
    ASSERT_NE(facade, nullptr);
    EXPECT_EQ(facade, journey.Window().ScannerFacade());
    // Nothing is plugged in here: Find Scanner says so.
    journey.Modals().seen.clear();
    // The handler is called for each modal window the journey notices. Returning true claims the
    // window, returning false leaves it to the journey's own handling.
    journey.Modals().answer = [](QWidget* window) {
        // "Connect your barcode scanner, then click OK": OK.
        if (auto* box = qobject_cast<QMessageBox*>(window); box && box->button(QMessageBox::Ok)) {
            // The click waits for a zero timer so that it runs from the box's event loop, after
            // this handler has returned. With the box as context, the timer does nothing if the
            // box is gone by then.
            QTimer::singleShot(0, box, [box] { box->button(QMessageBox::Ok)->click(); });
            return true;
        }
        return false;
    };
    ASSERT_TRUE(journey.TriggerMenu({"Tools", "Find Scanner"}));
    RunEvents(50);
    journey.Modals().answer = nullptr;
    EXPECT_FALSE(journey.Modals().TextsContaining("No barcode scanner was found").isEmpty());
    EXPECT_FALSE(facade->Connected());
    journey.Close();
    // Closing the window must also clear the global pointer, or later code would reach a facade
    // whose window is gone. The local pointer is not used past the close for the same reason.
    EXPECT_EQ(GlobalScannerFacade(), nullptr);
}

// The capture is typed into the main window, the facade queues the decoded code, and the window's
// poll opens the add screen with it. The handler then waits for the search inside that screen and
// closes it.
TEST(ScannerJourneys, AWedgeScanInTheMainWindowOfAnUnknownComicIsSearchedOnline)
{
    TMainJourney journey(5);
    ASSERT_TRUE(journey.IsOpen());
    journey.ClickRow(0);
    QPointer<TfmAddFromAlmanexBase> addScreen;
    QStringList searched;
    journey.Modals().seen.clear();
    journey.Modals().answer = [&](QWidget* window) {
        auto* screen = qobject_cast<TfmAddFromAlmanexBase*>(window);
        if (!screen)
            return false;
        addScreen = screen;
        // The screen is captured by value because it is a local of the handler, which has returned
        // when the timer fires. The list of searches belongs to the test body and can be captured
        // by reference.
        QTimer::singleShot(0, screen, [&, screen] {
            searched = BarcodeSearches(screen);
            screen->close();
        });
        return true;
    };
    WedgeScan(&journey.Window(), CueCatCapture("UA5", kComicBarcode));
    // The scanner is known now; the window's poll hands the scan on.
    EXPECT_EQ(journey.Window().ScannerFacade()->ScannerType(), stCueCat);
    ASSERT_TRUE(WaitFor([&] { return !journey.Modals().seen.isEmpty(); }, 6000));
    RunEvents(50);
    journey.Modals().answer = nullptr;
    EXPECT_EQ(journey.Modals().seen.front().kind, "TfmAddFromAlmanexComic");
    // Comparing with a list of one also catches the same scan being searched twice.
    EXPECT_EQ(searched, QStringList{QString::fromLatin1(kComicBarcode)});
    // An emptied queue shows that the poll took the scan out, so it cannot be handed over a second
    // time.
    EXPECT_TRUE(GlobalScannerFacade()->Barcodes().isEmpty());
}

TEST(ScannerJourneys, AWedgeScanFillsTheBarcodeOfTheEditScreen)
{
    TMainJourney journey(5);
    ASSERT_TRUE(journey.IsOpen());
    journey.ClickRow(1);
    QString barcodeField;
    QString failedScanMessage;
    journey.Modals().seen.clear();
    journey.Modals().answer = [&](QWidget* window) {
            auto* comic = qobject_cast<TfmComic*>(window);
        if (!comic)
            return false;
        QTimer::singleShot(0, comic, [&, comic] {
            WedgeScan(comic, CueCatCapture("UA5", kComicBarcode));
            // A timeout is not checked here. The field is read as it stands and OK is pressed all
            // the same, so the dialog closes and the comparison below shows what was in it.
            WaitFor([&] { return comic->mMainPage->edISBN->text() == QString::fromLatin1(kComicBarcode); }, 4000);
            barcodeField = comic->mMainPage->edISBN->text();
            comic->findChild<QPushButton*>(QStringLiteral("btOK"))->click();
        });
        return true;
    };
    ASSERT_TRUE(journey.TriggerMenu({"Edit", "Edit One Comic..."}));
    // The second condition ends the wait early when the dialog has gone without a barcode being
    // read.
    ASSERT_TRUE(WaitFor([&] { return !barcodeField.isEmpty() || !QApplication::activeModalWidget(); }, 8000));
    RunEvents(50);
    journey.Modals().answer = nullptr;
    ASSERT_FALSE(journey.Modals().seen.isEmpty());
    EXPECT_EQ(journey.Modals().seen.front().kind, "TfmComic");
    EXPECT_EQ(barcodeField, QString::fromLatin1(kComicBarcode));
    // Kept with the comic: the main window finds it by the barcode.
    auto* comic = journey.Window().Root()->FindByBarcode(QString::fromLatin1(kComicBarcode));
    EXPECT_NE(comic, nullptr);
}

TEST(ScannerJourneys, AFailedWedgeScanInTheEditScreenIsReported)
{
    TMainJourney journey(5);
    ASSERT_TRUE(journey.IsOpen());
    journey.ClickRow(1);
    // The two texts start out different, so the comparison at the end fails if the handler never
    // ran.
    QString before = QStringLiteral("unset");
    QString after;
    journey.Modals().seen.clear();
    bool answered = false;
    journey.Modals().answer = [&](QWidget* window) {
        auto* comic = qobject_cast<TfmComic*>(window);
        // The flag is used up by the first edit screen only: for another window, such as the
        // failure message, the left side is already true and the exchange is not evaluated. A
        // second call for the same edit screen therefore types no second scan.
        if (!comic || std::exchange(answered, true))
            return false;
        QTimer::singleShot(0, comic, [&, comic] {
            before = comic->mMainPage->edISBN->text();
            // A check digit is added to a barcode holding a letter: refused.
            WedgeScan(comic, CueCatCapture("E13", "97803064A615"));
            // The field is expected not to change, so there is no condition to wait for, just a
            // fixed time for the scan to be handled.
            RunEvents(100);
            after = comic->mMainPage->edISBN->text();
            comic->findChild<QPushButton*>(QStringLiteral("btCancel"))->click();
        });
        return true;
    };
    ASSERT_TRUE(journey.TriggerMenu({"Edit", "Edit One Comic..."}));
    ASSERT_TRUE(WaitFor([&] { return !QApplication::activeModalWidget(); }, 8000));
    RunEvents(50);
    journey.Modals().answer = nullptr;
    EXPECT_EQ(after, before);
    // The report has to quote the code as scanned, letter included.
    EXPECT_FALSE(journey.Modals().TextsContaining("97803064A615").isEmpty());
}

TEST(ScannerJourneys, AWedgeScanInTheAddScreenIsSearched)
{
    TMainJourney journey(5);
    ASSERT_TRUE(journey.IsOpen());
    QStringList searched;
    journey.Modals().seen.clear();
    journey.Modals().answer = [&](QWidget* window) {
        auto* screen = qobject_cast<TfmAddFromAlmanexBase*>(window);
        if (!screen)
            return false;
        QTimer::singleShot(0, screen, [&, screen] {
            WaitFor([screen] { return screen->isActiveWindow(); }, 2000);
            WedgeScan(screen, CueCatCapture("UA5", kComicBarcode));
            searched = BarcodeSearches(screen);
            screen->close();
        });
        return true;
    };
    journey.Press(QKeySequence(Qt::Key_Insert));
    // A window seen proves that the key opened something, and no modal window left means the add
    // screen has closed. The list of searches is filled just before that close.
    ASSERT_TRUE(WaitFor([&] { return !journey.Modals().seen.isEmpty() && !QApplication::activeModalWidget(); }, 10000));
    journey.Modals().answer = nullptr;
    EXPECT_EQ(journey.Modals().seen.front().kind, "TfmAddFromAlmanexComic");
    EXPECT_EQ(searched, QStringList{QString::fromLatin1(kComicBarcode)});
}

TEST(ScannerJourneys, TheWebcamReaderFromTheToolsMenuScansIntoTheAddScreen)
{
    // Declared before the journey, the fake cameras are there when the reader looks for one and
    // are destroyed after the window that uses them.
    TFakeCameras cameras({QStringLiteral("desk camera")});
    TMainJourney journey(5);
    ASSERT_TRUE(journey.IsOpen());
    ASSERT_TRUE(journey.TriggerMenu({"Tools", "Activate Webcam"}));
    RunEvents(50);
    auto* reader = journey.Window().findChild<TfmCamBarcodeReader*>();
    ASSERT_NE(reader, nullptr);
    ASSERT_TRUE(reader->isVisible());
    ASSERT_NE(cameras.Last(), nullptr);
    ASSERT_TRUE(cameras.Last()->IsRunning());
    // Opening the reader is enough to switch the scanner type; no frame has been shown yet.
    EXPECT_EQ(journey.Window().ScannerFacade()->ScannerType(), stWebcam);
    QStringList searched;
    journey.Modals().seen.clear();
    journey.Modals().answer = [&](QWidget* window) {
        auto* screen = qobject_cast<TfmAddFromAlmanexBase*>(window);
        if (!screen)
            return false;
        QTimer::singleShot(0, screen, [&, screen] {
            searched = BarcodeSearches(screen);
            screen->close();
        });
        return true;
    };
    // By the UPC rule the digits in odd places add up to 25, tripled 75, those in even places to
    // 28. The total of 103 needs a check digit of 7, so the code expected below is
    // 76194134189701211 and not kComicBarcode.
    const QString upc = WithEanCheckDigit(QStringLiteral("76194134189"));
    // The same frame is shown three times, yet one search is expected at the end: repeated reads
    // must not become further scans.
    for (int i = 0; i < 3; ++i)
        cameras.Last()->ShowAndRead(BarcodeFrame(upc, QStringLiteral("01211")), *reader);
    EXPECT_EQ(reader->edBarcode->text(), upc + QStringLiteral("01211"));
    // The main window's poll takes it while the reader is in front.
    ASSERT_TRUE(WaitFor([&] { return !journey.Modals().seen.isEmpty() && !QApplication::activeModalWidget(); }, 30000));
    journey.Modals().answer = nullptr;
    EXPECT_EQ(journey.Modals().seen.front().kind, "TfmAddFromAlmanexComic");
    EXPECT_EQ(searched, QStringList{upc + QStringLiteral("01211")});
}

} // namespace

namespace {

TEST(ScannerJourneys, TheAddScreensWebcamCommandScansIntoItsSearch)
{
    TFakeCameras cameras({QStringLiteral("desk camera")});
    TMainJourney journey(5);
    ASSERT_TRUE(journey.IsOpen());
    const QString upc = WithEanCheckDigit(QStringLiteral("76194134189"));
    QStringList searched;
    bool readerShown = false;
    journey.Modals().seen.clear();
    journey.Modals().answer = [&](QWidget* window) {
        auto* screen = qobject_cast<TfmAddFromAlmanexBase*>(window);
        if (!screen)
            return false;
        QTimer::singleShot(0, screen, [&, screen] {
            for (QAction* action : screen->findChildren<QAction*>())
                if (action->text() == QStringLiteral("Open Webcam Scanner"))
                    action->trigger();
            RunEvents(20);
            // The reader is looked up under the main window, not under the add screen that asked
            // for it.
            auto* reader = journey.Window().findChild<TfmCamBarcodeReader*>();
            // The order of the conditions guards the null pointers. If the reader did not open, no
            // frames are shown, and the flag reports it once the screen is closed.
            readerShown = reader && reader->isVisible() && cameras.Last() && cameras.Last()->IsRunning();
            if (readerShown)
                for (int i = 0; i < 3; ++i)
                    cameras.Last()->ShowAndRead(BarcodeFrame(upc, QStringLiteral("01211")), *reader);
            searched = BarcodeSearches(screen);
            screen->close();
        });
        return true;
    };
    journey.Press(QKeySequence(Qt::Key_Insert));
    ASSERT_TRUE(WaitFor([&] { return !journey.Modals().seen.isEmpty() && !QApplication::activeModalWidget(); }, 10000));
    journey.Modals().answer = nullptr;
    EXPECT_TRUE(readerShown);
    EXPECT_EQ(searched, QStringList{upc + QStringLiteral("01211")});
    // The camera is let go when the add screen closes.
    RunEvents(20);
    // Having no camera object at all counts as released too.
    EXPECT_FALSE(cameras.Last() && cameras.Last()->IsRunning());
}

} // namespace
