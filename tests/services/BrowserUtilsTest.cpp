/*
 * Exercises the helpers that bring an HTML page into a browser control. The user agent follows the
 * engine version found in a registry hive, and script elements that name a file are replaced by
 * the file's text. A page is either handed over in memory or written to a private file and
 * navigated to, depending on its size and the engine. A recording control shows which way was
 * taken.
 */
#include "services/BrowserUtils.h"

#include "platform/browser/WebBrowserControl.h"
#include "platform/registry/Registry.h"
#include "services/Errors.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
void WriteFile(const QString& path, const QByteArray& bytes)
{
    // ASSERT_TRUE returns from this function only, so the calling test goes on after a failed
    // open. The file is flushed and closed when it goes out of scope.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A browser control that records what it is asked to do; it becomes ready
// at once unless told to hang.
class TFakeBrowser : public TWebBrowserControl {
public:
    bool HasDocument() const override { return hasDocument; }
    int ReadyState() const override { return readyState; }
    void Navigate(const QUrl& address) override
    {
        navigations.append(address);
        if (!hangs) {
            hasDocument = true;
            readyState = rsComplete;
        } else {
            readyState = rsLoading;
        }
    }
    void LoadHtml(const QString& html, const QUrl& baseAddress) override
    {
        // The two lists grow together, so loaded[i] and bases[i] belong to one call. Navigations
        // are kept apart, which lets a test tell a page set in memory from one read from a file.
        loaded.append(html);
        bases.append(baseAddress);
    }
    void SetControlVisible(bool value) override { visible = value; }

    bool hangs = false;
    bool hasDocument = false;
    bool visible = false;
    int readyState = rsUninitialized;
    QList<QUrl> navigations;
    QStringList loaded;
    QList<QUrl> bases;
};
} // namespace

TEST(BrowserUtils, UserAgentByEngineVersion)
{
    const QString engine11 = QStringLiteral("Mozilla/5.0 (Windows NT 6.3; Trident/7.0; rv:11.0) like Gecko");
    QTemporaryDir dir;
    TRegistryHive hive(dir.filePath("machine.ini"));
    const QString key = QStringLiteral("Software\\Microsoft\\Internet Explorer");

    EXPECT_EQ(GetIEUserAgent(nullptr), engine11); // no version at all counts as 8
    EXPECT_EQ(GetIEUserAgent(&hive), engine11);
    // The part before the first dot is the version. 8 gets the engine 11 agent; with 9 in Version
    // and 11 in svcVersion the 11 decides, and once svcVersion is deleted the 9 gives the MSIE 9.0
    // agent.
    hive.SetValue(key, "Version", TRegValue::String("8.0.7601.17514"));
    EXPECT_EQ(GetIEVersion(&hive), "8");
    EXPECT_EQ(GetIEUserAgent(&hive), engine11);
    hive.SetValue(key, "Version", TRegValue::String("9.11.9600.19036"));
    hive.SetValue(key, "svcVersion", TRegValue::String("11.0.9600.19036"));
    EXPECT_EQ(GetIEServiceVersion(&hive), "11");
    EXPECT_EQ(GetIEUserAgent(&hive), engine11); // svcVersion wins
    hive.DeleteValue(key, "svcVersion");
    EXPECT_EQ(GetIEUserAgent(&hive), "Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; Trident/5.0)");
    EXPECT_EQ(UserAgentForEngineVersion(10), "Mozilla/5.0 (compatible; MSIE 10.0; Windows NT 6.2; Trident/6.0)");
    EXPECT_TRUE(UserAgentForEngineVersion(12).isEmpty());
}

TEST(BrowserUtils, FindNextScriptTagEndsAtTheNearerMarker)
{
    const QString html = QStringLiteral("<p><script src=\"a.js\"/><b>x</b><script>var y;</script></p>");
    // position counts from 1 and moves just behind the element found. The first element takes 20
    // characters after the 3 of <p>, so position becomes 24, where <b> starts. It ends at its own
    // />, which is nearer than the second element's </script>. 0 means that no complete element
    // was found.
    int position = 1;
    EXPECT_EQ(FindNextScriptTag(html, position), "<script src=\"a.js\"/>");
    EXPECT_EQ(position, html.indexOf("<b>") + 1);
    EXPECT_EQ(FindNextScriptTag(html, position), "<script>var y;</script>");
    EXPECT_EQ(position, html.indexOf("</p>") + 1);
    EXPECT_TRUE(FindNextScriptTag(html, position).isEmpty());
    EXPECT_EQ(position, 0);

    position = 1;
    EXPECT_TRUE(FindNextScriptTag(QStringLiteral("<script src=\"a.js\" "), position).isEmpty());
    EXPECT_EQ(position, 0);
}

TEST(BrowserUtils, ScriptSourceFile)
{
    EXPECT_EQ(GetScriptSrcFile("<script src=\"file:///tmp/t/a.js\"></script>"), "/tmp/t/a.js");
    EXPECT_EQ(GetScriptSrcFile("<script src=\"/t/a&amp;b.js\"/>"), "/t/a&b.js");
    EXPECT_TRUE(GetScriptSrcFile("<script>var a;</script>").isEmpty());
}

TEST(BrowserUtils, InlineScriptFilesCases)
{
    QTemporaryDir dir;
    const QString script = dir.filePath("lib.js");
    WriteFile(script, "function answer() { return 42; }");
    // The path begins with a slash, so the address has three. Inlining drops the src attribute,
    // keeps the type and puts the file's text between the tags.
    const QString element = QStringLiteral("<script type=\"text/javascript\" src=\"file://%1\"></script>").arg(script);
    const QString inlined = QStringLiteral("<script type=\"text/javascript\">function answer() { return 42; }</script>");

    const struct {
        const char* name;
        QString html;
        QString expected;
    } cases[] = {
        {"no scripts", "<html><body>plain</body></html>", "<html><body>plain</body></html>"},
        {"inline script stays", "<script>var a = 1;</script>", "<script>var a = 1;</script>"},
        {"one file", "<head>" + element + "</head>", "<head>" + inlined + "</head>"},
        {"two identical elements", element + "<p/>" + element, inlined + "<p/>" + inlined},
        {"unterminated", "<p>x</p><script src=\"" + script + "\"", "<p>x</p><script src=\"" + script + "\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InlineScriptFiles(c.html), c.expected) << c.name;

    // A script file that cannot be read throws, where an unterminated element is left as it
    // stands.
    EXPECT_THROW(InlineScriptFiles("<script src=\"" + dir.filePath("missing.js") + "\"></script>"), EAppError);
}

TEST(BrowserUtils, ShowHtmlReplacesThePageWithoutNavigating)
{
    TFakeBrowser browser;
    // The control has no document yet, so about:blank is loaded first; later calls find a document
    // and navigate no more. Line ends change on the way: a lone \n becomes \r\n, and one \r\n is
    // added at the end.
    ShowHTMLInWebBrowser(&browser, "<html><body>one</body></html>");
    ASSERT_EQ(browser.navigations.size(), 1); // about:blank first
    EXPECT_EQ(browser.navigations[0], QUrl("about:blank"));
    ASSERT_EQ(browser.loaded.size(), 1);
    EXPECT_EQ(browser.loaded[0], "<html><body>one</body></html>\r\n");

    ShowHTMLInWebBrowser(&browser, "<html>\n<body>two</body></html>", QUrl("file:///t/"));
    EXPECT_EQ(browser.navigations.size(), 1);
    ASSERT_EQ(browser.loaded.size(), 2);
    EXPECT_EQ(browser.loaded[1], "<html>\r\n<body>two</body></html>\r\n");
    EXPECT_EQ(browser.bases[1], QUrl("file:///t/"));

    // Without a base address the page's own BASE element gives it.
    ShowHTMLInWebBrowser(&browser, "<html><head><BASE href=\"file:///tpl/\"/></head></html>");
    EXPECT_EQ(browser.bases[2], QUrl("file:///tpl/"));
    ShowHTMLInWebBrowser(nullptr, "<html/>");
}

TEST(BrowserUtils, LargePagesAndTheOldEngineLoadFromAFile)
{
    TFakeBrowser browser;
    // A document already present keeps about:blank out of the navigations, so the first one is the
    // page file.
    browser.hasDocument = true;
    QString large = QStringLiteral("<html><body>");
    large += QString(int(kMaxInMemoryPageBytes), QLatin1Char('a'));
    large += QStringLiteral("</body></html>");
    ShowHTMLInWebBrowser(&browser, large);
    EXPECT_TRUE(browser.loaded.isEmpty());
    ASSERT_EQ(browser.navigations.size(), 1);
    EXPECT_EQ(browser.navigations[0], QUrl::fromLocalFile(BrowserPageFileName()));
    QFile page(BrowserPageFileName());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_EQ(page.size(), large.size() + 2);

    // Under 2 MB of text, but its encoded address is far above.
    QString marked = QStringLiteral("<html><body>");
    // '<' becomes %3C in a percent-encoded address, so 900 x 1024 = 921,600 characters grow to
    // 2,764,800.
    marked += QString(900 * 1024, QLatin1Char('<'));
    ShowHTMLInWebBrowser(&browser, marked);
    EXPECT_TRUE(browser.loaded.isEmpty());
    EXPECT_EQ(browser.navigations.size(), 2);
    // The way is chosen anew for each page: a small one goes through memory again.
    ShowHTMLInWebBrowser(&browser, "<html><body>small</body></html>");
    EXPECT_EQ(browser.loaded.size(), 1);
    browser.loaded.clear();

    QTemporaryDir dir;
    TRegistryHive hive(dir.filePath("machine.ini"));
    // With engine 6 even this small page is loaded from the file.
    hive.SetValue("Software\\Microsoft\\Internet Explorer", "Version", TRegValue::String("6.0.2900"));
    ShowHTMLInWebBrowser(&browser, "<html>small</html>", QUrl(), &hive);
    EXPECT_EQ(browser.navigations.size(), 3);
    EXPECT_TRUE(browser.loaded.isEmpty());
}

// The page file lies in a folder of this run that only this user may enter:
// another user's link at the old fixed name in the shared temporary folder
// is never followed, and the page is readable by nobody else.
TEST(BrowserUtils, ThePageFileIsPrivateAndFollowsNoLinkInTheSharedFolder)
{
    QTemporaryDir other;
    const QString victim = other.filePath("victim.txt");
    WriteFile(victim, "the person's file");
    const QString trap = QDir(QDir::tempPath()).filePath("kvxdetails.html");
    // The link is planted only where the name is free, so nothing already there is replaced, and
    // planted remembers whether the link is this test's to remove.
    const bool planted = !QFileInfo::exists(trap) && QFile::link(victim, trap);

    TFakeBrowser browser;
    browser.hasDocument = true;
    QString large = QStringLiteral("<html><body>");
    large += QString(int(kMaxInMemoryPageBytes), QLatin1Char('a'));
    ShowHTMLInWebBrowser(&browser, large);
    const QString page = BrowserPageFileName();
    ASSERT_FALSE(page.isEmpty());
    ASSERT_EQ(browser.navigations.size(), 1);
    EXPECT_EQ(browser.navigations[0], QUrl::fromLocalFile(page));
    EXPECT_NE(QFileInfo(page).absolutePath(), QDir(QDir::tempPath()).absolutePath());
    // lstat() does not follow a link, so a link in place of the folder or the file would fail the
    // type check. The folder must have exactly mode 0700 and belong to the effective user; the
    // mask 0077 finds any right on the file given to group or others.
    struct stat folder {};
    ASSERT_EQ(::lstat(QFile::encodeName(QFileInfo(page).absolutePath()).constData(), &folder), 0);
    EXPECT_TRUE(S_ISDIR(folder.st_mode));
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(folder.st_uid, ::geteuid());
    struct stat file {};
    ASSERT_EQ(::lstat(QFile::encodeName(page).constData(), &file), 0);
    EXPECT_TRUE(S_ISREG(file.st_mode));
    EXPECT_EQ(file.st_mode & 0077, 0u);
    // The linked file must still hold its text: a page written through the link would have
    // replaced it.
    QFile target(victim);
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), QByteArray("the person's file"));
    if (planted)
        QFile::remove(trap);
}

TEST(BrowserUtils, WaitForABrowserThatNeverGetsReadyEnds)
{
    TFakeBrowser browser;
    browser.hangs = true;
    QElapsedTimer timer;
    timer.start();
    // The control never reaches rsComplete, so only the limit of 200 can end the wait. The wide
    // margin of 5 seconds checks that it ends, not how exactly.
    EXPECT_FALSE(WaitForBrowserReady(browser, 200));
    EXPECT_LT(timer.elapsed(), 5000);
}
