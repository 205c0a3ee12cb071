// The preview in the program's WebEngine browser: a link the user follows
// on the page reaches the screen first, and only web addresses leave it.
#include "AddScreenFixtures.h"
#include "platform/browser/WebBrowser.h"

#include "support/PageScripts.h"

#include <QWebEnginePage>

using namespace ik::test;

namespace {

class AddScreenBrowserTest : public AddScreenTest {
protected:
    void SetUp() override
    {
        AddScreenTest::SetUp();
        TTestAddScreen::realBrowser = true;
    }
    void TearDown() override
    {
        TTestAddScreen::realBrowser = false;
        AddScreenTest::TearDown();
    }
};

// Only a link the person clicks reaches the screen, and only a web address
// leaves it; a script's a.click() is held.
TEST_F(AddScreenBrowserTest, ClickedLinksOnThePageGoThroughTheScreen)
{
    Open();
    auto* browser = dynamic_cast<TWebBrowser*>(screen->wbPreview);
    ASSERT_NE(browser, nullptr);
    bool loaded = false;
    QObject::connect(browser, &QWebEngineView::loadFinished, [&loaded](bool) { loaded = true; });
    browser->LoadHtml(QStringLiteral("<html><body style='font-size:30px'><p><a id='web' href='https://example.org/x'>web</a></p>"
                                     "<p><a id='file' href='file:///etc/hosts'>file</a></p>"
                                     "<p><a id='other' href='https://example.org/by-script'>other</a></p></body></html>"),
                      QUrl(QStringLiteral("file:///tmp/kvxdetails.html")));
    ASSERT_TRUE(WaitFor([&loaded] { return loaded; }, 15000));
    const QUrl shown = browser->url();
    browser->page()->runJavaScript(QStringLiteral("document.getElementById('other').click();"));
    WaitFor([] { return false; }, 500);
    EXPECT_TRUE(screen->opened.empty());
    for (const char* id : {"file", "web"})
        ASSERT_TRUE(ClickPageElement(*browser, QLatin1String(id))) << id;
    WaitFor([this] { return !screen->opened.empty(); }, 5000);
    WaitFor([] { return false; }, 500);
    ASSERT_EQ(screen->opened.size(), 1u);
    EXPECT_EQ(screen->opened[0], QUrl(QStringLiteral("https://example.org/x")));
    // The preview stays on its page.
    EXPECT_EQ(browser->url(), shown);
}

} // namespace

#if defined(__SANITIZE_ADDRESS__)
// The web engine's own page teardown deletes an object through a base of
// another size (allocation and deletion both inside libQt6WebEngineCore),
// which AddressSanitizer reports as a new/delete type mismatch; suppression
// files cannot silence that report kind, so that one check is off here as in
// the program (the details page sets the same).
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
#endif
