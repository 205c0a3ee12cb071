// The phone app as a person meets it in the main window: the phone-scanner
// button of the main bar opens the app's sign-in window, and the program
// has made its phone client.
#include "ui/main/MainJourney.h"

#include "services/ScannerFacade.h"
#include "support/QStringPrinter.h"

#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace ik::test;

TEST(MainJourneysPhone, ThePhoneScannerButtonOpensTheSignInWindow)
{
    TMainJourney journey(3);
    ASSERT_TRUE(journey.IsOpen());
    EXPECT_NE(GlobalPhoneScanner(), nullptr) << "the main window makes the phone client";
    auto* button = journey.Window().findChild<QAction*>(QStringLiteral("btKVXScanner"));
    ASSERT_NE(button, nullptr);
    QWidget* shown = nullptr;
    for (QToolBar* bar : journey.Window().findChildren<QToolBar*>())
        if (QWidget* widget = bar->widgetForAction(button); widget && widget->isVisible())
            shown = widget;
    ASSERT_NE(shown, nullptr) << "the button is on a visible bar";
    journey.Modals().seen.clear();
    QTest::mouseClick(shown, Qt::LeftButton);
    bool opened = false;
    for (const auto& seen : journey.Modals().seen)
        opened = opened || seen.kind == QLatin1String("TfmKVXScannerQR");
    EXPECT_TRUE(opened);
    EXPECT_TRUE(journey.IsOpen());
}
