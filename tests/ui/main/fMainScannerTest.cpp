// Barcodes reaching the comic window: keyboard-wedge scans between Alt+F10
// and Enter, the scanner facade's barcodes and the phone app's, each either
// searched in the collection or sent to the add screen.
#include "ui/main/DetailsFixtures.h"

#include "support/FakeScanners.h"
#include "services/cVellorPrefs.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {

// Drives a shown details window with fake scanners and synthetic key events, then reads what the
// window recorded in scanned, addScreens, scannerErrors, scannerInfos and beeps. The root holds
// two comics with known barcodes, so the route of a single barcode depends on whether it matches
// one of them. TKeyboard sends keys to the window handle, and FocusedBox supplies the text box
// that would otherwise receive them. The facade and phone tests skip the keyboard and change the
// fakes directly. Preferences are created before the window and freed after it.
class BarcodeInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Prefs is used on the next lines, so it has to exist first. Sound and wizard are set
        // explicitly because the tests count beeps and check whether the wizard setting was
        // switched off.
        CreateGlobalPrefs();
        Prefs->SetBarcodeSound(true);
        Prefs->SetUseAddWizard(true);
        form = std::make_unique<TShownDetailsWindow>();
        (*form)->SetScannerFacade(&facade);
        (*form)->SetPhoneScannerClient(&phone);
        // The 13-digit number is what the hyphenated and spaced scans must clean down to; the
        // 17-digit one is searched exactly as it arrives.
        AddSampleComic(*(*form)->Root(), "9780123456789");
        AddSampleComic(*(*form)->Root(), "76194134189801211");
    }
    // The window holds pointers to both fakes, so they are detached while it still exists.
    void TearDown() override
    {
        (*form)->SetScannerFacade(nullptr);
        (*form)->SetPhoneScannerClient(nullptr);
        form.reset();
        FreeGlobalPrefs();
    }
    TDetailsWindow& window() const { return **form; }

    // Both fakes are declared before form, so they are destroyed after it even if form is still
    // set when the fixture goes away.
    TFakeScannerFacade facade;
    TFakePhoneScanner phone;
    std::unique_ptr<TShownDetailsWindow> form;
};

// Keys as the desktop delivers them: to the window, through the hook.
class TKeyboard {
public:
    // windowHandle() is null until the widget has a native window, so the window must be shown
    // before a TKeyboard is built on it.
    explicit TKeyboard(QWidget& window) : mWindow(window.windowHandle()) {}
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = QString())
    {
        // sendEvent returns only after the event is handled, so the events can live on the stack
        // and a caller can check results right after Press.
        QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(mWindow, &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(mWindow, &up);
    }
    void AltF10()
    {
        // Alt goes down before F10 and comes up after it, as on a real keyboard. The short event
        // run at the end lets queued work finish before the next key.
        QKeyEvent alt(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
        QApplication::sendEvent(mWindow, &alt);
        Press(Qt::Key_F10, Qt::AltModifier);
        QKeyEvent altUp(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
        QApplication::sendEvent(mWindow, &altUp);
        RunEventsFor(20);
    }
    void Type(const QString& text)
    {
        // A digit gets its own key code, so '7' is sent as Key_0 + 7. Hyphens, spaces and letters
        // all go out as Key_A, and only the event's text tells them apart.
        for (const QChar character : text)
            Press(character.isDigit() ? Qt::Key_0 + character.digitValue() : Qt::Key_A, Qt::NoModifier,
                  QString(character));
    }

private:
    QWindow* mWindow;
};

// The window in front with a text box that has the focus.
QLineEdit* FocusedBox(TDetailsWindow& window)
{
    // The window is the box's parent and deletes it.
    auto* box = new QLineEdit(&window);
    box->setObjectName("box");
    box->show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    // Focus needs an active window, which may take the desktop a moment. The wait ends after 3000
    // ms without failing.
    RunEventsUntil([&] { return QApplication::activeWindow() == &window; }, 3000);
    box->setFocus();
    return box;
}

TEST_F(BarcodeInput, WedgeScanFindsTheComicAndNothingReachesTheFocusedBox)
{
    QLineEdit* box = FocusedBox(window());
    ASSERT_EQ(QApplication::activeWindow(), &window());
    TKeyboard keys(window());
    keys.Type("ab");
    EXPECT_EQ(box->text(), "ab") << "typing without a scan";

    keys.AltF10();
    ASSERT_TRUE(facade.IsScanning(&window()));
    // The four keys after this carry no text and must leave the scan intact. Had Backspace removed
    // the 2, the result would be 978013456789 instead of 9780123456789; had Escape ended the scan,
    // the second half would be missing.
    keys.Type("978-0-12");
    keys.Press(Qt::Key_Tab);
    keys.Press(Qt::Key_Left);
    keys.Press(Qt::Key_Escape);
    keys.Press(Qt::Key_Backspace);
    keys.Type(" 345678-9");
    keys.Press(Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_FALSE(facade.IsScanning(&window()));
    EXPECT_EQ(box->text(), "ab") << "the scan's keys never reach the box";
    EXPECT_EQ(QApplication::focusWidget(), box) << "Tab did not move the focus";
    // The hyphens go with the ISBN's cleaning.
    EXPECT_EQ(window().scanned, QStringList{"9780123456789"});
    EXPECT_TRUE(window().addScreens.isEmpty());
    // A barcode that found its comic does not stay in the facade's list.
    EXPECT_TRUE(facade.Barcodes().isEmpty());
    EXPECT_EQ(window().beeps, 1);

    // After the scan, typing reaches the box again.
    keys.Type("c");
    EXPECT_EQ(box->text(), "abc");
}

TEST_F(BarcodeInput, UnknownAndFailedWedgeScans)
{
    QLineEdit* box = FocusedBox(window());
    TKeyboard keys(window());
    keys.AltF10();
    keys.Type("0761 94134");
    // Enter on the keypad ends a scan just as Return does.
    keys.Press(Qt::Key_Enter, Qt::KeypadModifier, "\r");
    EXPECT_TRUE(window().scanned.isEmpty());
    EXPECT_EQ(window().addScreens, QStringList{"076194134"}) << "spaces never reach the add screen";
    EXPECT_EQ(facade.Barcodes(), QStringList{"076194134"}) << "the add screen takes it from the facade";

    // A scan of nothing shows the facade's text; normal typing resumes.
    facade.Barcodes().clear();
    keys.AltF10();
    keys.Press(Qt::Key_Tab);
    keys.Press(Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(window().scannerErrors.size(), 1);
    // The one add screen is still the one from the first scan; the empty scan opened none.
    EXPECT_EQ(window().addScreens.size(), 1);
    keys.Type("x");
    EXPECT_EQ(box->text(), "x");
}

TEST_F(BarcodeInput, AConnectedFacadeDeliversAtItsPoll)
{
    // With a connected facade the wedge scan is not searched when Return arrives but waits for the
    // facade's Tick.
    facade.connected = true;
    window().ActivateScannerInput();
    EXPECT_TRUE(window().HotKeyRegistered());
    EXPECT_EQ(window().cmdFindScanner->text(), "Opticon OPN Scanner Active");
    EXPECT_TRUE(window().tiScanner->isActive());
    FocusedBox(window());
    TKeyboard keys(window());
    keys.AltF10();
    keys.Type("9780123456789");
    keys.Press(Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_TRUE(window().scanned.isEmpty()) << "not at once";
    facade.Tick();
    EXPECT_EQ(window().scanned, QStringList{"9780123456789"});

    // Deactivation undoes the activation: the hot key goes, the timer stops and the facade gets
    // exactly one disconnect, for stWebcam.
    window().DeactivateScannerInput();
    EXPECT_FALSE(window().HotKeyRegistered());
    EXPECT_FALSE(window().tiScanner->isActive());
    EXPECT_EQ(facade.disconnected, std::vector<int>{stWebcam});
}

// One barcode against several, from the facade.
TEST_F(BarcodeInput, FacadeBarcodes)
{
    // A found barcode leaves the facade, while those for the add screen stay in left. Two barcodes
    // are not searched even though both are known: they go joined by a comma to one add screen,
    // and the wizard setting is turned off. The beep counts deliveries, not barcodes, so two
    // barcodes give 1 and an empty list gives 0.
    const struct {
        QStringList barcodes;
        QStringList scanned;
        QStringList addScreens;
        QStringList left;
        bool wizard;
        int beeps;
    } cases[] = {
        {{"978 0 12 345678 9"}, {"9780123456789"}, {}, {}, true, 1},
        {{"76194134189801211"}, {"76194134189801211"}, {}, {}, true, 1},
        {{"979-1-0000"}, {}, {"979-1-0000"}, {"979-1-0000"}, true, 1},
        {{"9780123456789", "76194134189801211"}, {}, {"9780123456789,76194134189801211"},
         {"9780123456789", "76194134189801211"}, false, 1},
        {{}, {}, {}, {}, true, 0},
    };
    for (const auto& test : cases) {
        // The rows share one window and one set of preferences, so what an earlier row changed is
        // reset here.
        Prefs->SetUseAddWizard(true);
        window().scanned.clear();
        window().addScreens.clear();
        window().beeps = 0;
        facade.Barcodes() = test.barcodes;
        window().ScannerBarcodesReceived();
        const std::string name = test.barcodes.join("+").toStdString();
        EXPECT_EQ(window().scanned, test.scanned) << name;
        EXPECT_EQ(window().addScreens, test.addScreens) << name;
        EXPECT_EQ(facade.Barcodes(), test.left) << name;
        EXPECT_EQ(Prefs->UseAddWizard(), test.wizard) << name;
        EXPECT_EQ(window().beeps, test.beeps) << name;
    }
    // The last row left scanned empty and beeps at 0, so this check needs no reset.
    Prefs->SetBarcodeSound(false);
    facade.Barcodes() = QStringList{"9780123456789"};
    window().ScannerBarcodesReceived();
    EXPECT_EQ(window().scanned, QStringList{"9780123456789"});
    EXPECT_EQ(window().beeps, 0) << "no sound when it is off";
}

TEST_F(BarcodeInput, IsbnBarcodesKeepOnlyDigitsAndX)
{
    // The 978 and 979 numbers lose hyphens and spaces, and a final x becomes X. Other codes pass
    // unchanged, including the hyphen and space in "12-34 a" and the bare "97".
    const struct {
        QString barcode;
        QString searched;
    } cases[] = {
        {"978-3-16-148410-0", "9783161484100"}, {"979 10 90636 07 1", "9791090636071"},
        {"97800000001x", "97800000001X"},     {"0761941341898", "0761941341898"},
        {"12-34 a", "12-34 a"},               {"97", "97"},
    };
    for (const auto& test : cases)
        EXPECT_EQ(window().NormalizeBarcode(test.barcode), test.searched) << test.barcode.toStdString();
}

TEST_F(BarcodeInput, PhoneScansReachTheQuickSearchOnlyWhileTheBoxHasTheFocus)
{
    window().BarcodeDirectMode(true);
    ASSERT_TRUE(phone.connected);
    phone.Scan("978-0-12-345678-9");
    EXPECT_EQ(window().scanned, QStringList{"9780123456789"});
    // No comic has 5555, so it heads for the add screen, which appears only once the event loop
    // has run.
    phone.Scan("5555");
    EXPECT_TRUE(window().addScreens.isEmpty()) << "the add screen comes by a posted message";
    RunEventsFor(20);
    EXPECT_EQ(window().addScreens, QStringList{"5555"});

    window().BarcodeDirectMode(false);
    EXPECT_FALSE(phone.connected);
    phone.Scan("9780123456789");
    // Running events gives a wrongly posted add screen time to show up before the counts are
    // compared.
    RunEventsFor(20);
    EXPECT_EQ(window().scanned.size(), 1);
    EXPECT_EQ(window().addScreens.size(), 1);
}

TEST_F(BarcodeInput, ThePhoneButtonShowsWhetherAPhoneAppIsConnected)
{
    auto* button = window().findChild<QAction*>(QStringLiteral("btKVXScanner"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->property("ImageIndex").toInt(), 248);
    window().BarcodeDirectMode(true);
    // Two reported buddies switch the image from 248 to 249, and a count of zero switches it back.
    phone.ReportBuddies(2);
    EXPECT_EQ(button->property("ImageIndex").toInt(), 249);
    phone.ReportBuddies(0);
    EXPECT_EQ(button->property("ImageIndex").toInt(), 248);
    window().BarcodeDirectMode(false);
}

TEST_F(BarcodeInput, DetectingAScanner)
{
    EXPECT_FALSE(window().DetectScanner(true));
    EXPECT_EQ(window().scannerInfos, QStringList{"No barcode scanner was found."});
    EXPECT_EQ(window().cmdFindScanner->text(), "Find Scanner");

    facade.findsDevice = true;
    window().autoActivateAnswer = true;
    // Both settings start off, so finding them on afterwards shows that the detection and the yes
    // answer set them.
    Prefs->SetScannerDetected(false);
    Prefs->SetAutoActivateScanner(false);
    EXPECT_TRUE(window().DetectScanner(true));
    EXPECT_TRUE(window().scannerInfos.last().startsWith("A Opticon OPN scanner was found.\n"));
    EXPECT_TRUE(Prefs->AutoActivateScanner());
    EXPECT_TRUE(Prefs->ScannerDetected());
    // Detecting again with both settings on gives only the short message that the scanner is
    // active.
    EXPECT_TRUE(window().DetectScanner(true));
    EXPECT_EQ(window().scannerInfos.last(), "A Opticon OPN scanner was found and is active.");
    EXPECT_TRUE(window().tiScanner->isActive());
}

} // namespace
