// The details page's rules without a browser: the post-processing of a
// template's page, the pages without item or template, and what every kind
// of navigation inside the page does.
#include "ui/main/cDetailsPage.h"

#include <gtest/gtest.h>

namespace {

// Checks the string functions behind the details page by comparing their results with exact
// expected text. The first half covers what is put into a template's page: meta tags, base
// address, body style, document type and backdrop path, and how names and paths are escaped on the
// way in. The second half covers addresses coming out of the page: which action each one leads to,
// and how local links and image sources become file paths. The tests share only the constant
// markup pieces below, so each can run alone.
struct TPostCase {
    const char* name;
    QString page;
    bool htmlExtComp;
    QString expected;
};

// Expected directly before the first meta tag of a template, and not at all when it has none. The
// empty page carries the same text, so a change here affects both tests.
const QString kMeta = QStringLiteral("<META HTTP-EQUIV=\"Pragma\" CONTENT=\"no-cache\"/>"
                                     "<META HTTP-EQUIV=\"Expires\" CONTENT=\"-1\"/>");
// Built from the template folder set in the golden test, "/tpl/dark/"; the two must change
// together. It is expected ahead of the first link tag because a base address has to come before
// the relative addresses it resolves.
const QString kBase = QStringLiteral("<BASE href=\"file:///tpl/dark/\"/>");
// The leading space belongs to the text: the style is spliced in right after "<body", before any
// attributes the tag already has. Only the font name comes from the look set in the test; the size
// and overflow are expected without being set there.
const QString kStyle = QStringLiteral(" style=\"font-family: Noto Sans; font-size:8pt; overflow:auto\"");
// The two spaces after the first quoted part count, since pages are compared character by
// character.
const QString kDocType = QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"  "
                                        "\"http://www.w3.org/TR/html4/loose.dtd\">");

TEST(DetailsPagePostProcessing, GoldenPages)
{
    // Each expected page keeps the template's own spelling of its tags, so "<BoDy>" is matched in
    // any case but not rewritten. Repeated tags show that only the first one is adapted: a second
    // body tag stays bare.
    const TPostCase cases[] = {
        {"tags in capitals",
         "<HTML><HEAD><META charset=\"UTF-8\"><LINK href=\"a.css\"></HEAD><BODY>x</BODY></HTML>", false,
         "<HTML><HEAD>" + kMeta + "<META charset=\"UTF-8\">" + kBase + "<LINK href=\"a.css\"></HEAD><BODY" + kStyle +
             ">x</BODY></HTML>"},
        {"tags in small letters, only the first of each",
         "<html><head><meta a><meta b><link x><link y></head><body class=\"c\"><body></html>", false,
         "<html><head>" + kMeta + "<meta a><meta b>" + kBase + "<link x><link y></head><body" + kStyle +
             " class=\"c\"><body></html>"},
        {"mixed case", "<Html><Meta x><Link y><BoDy>", false,
         "<Html>" + kMeta + "<Meta x>" + kBase + "<Link y><BoDy" + kStyle + ">"},
        {"no head elements: only the body", "<html><body></body></html>", false,
         "<html><body" + kStyle + "></body></html>"},
        {"nothing to adapt", "plain text", false, "plain text"},
        {"document type when the template asks", "<html><body></body></html>", true,
         kDocType + "<html><body" + kStyle + "></body></html>"},
        {"document type before the first html tag in any case", "<!-- c --><HTML><BODY>", true,
         "<!-- c -->" + kDocType + "<HTML><BODY" + kStyle + ">"},
        {"no html tag: no document type", "<body>", true, "<body" + kStyle + ">"},
    };
    TDetailsPageLook look;
    look.templateFolder = "/tpl/dark/";
    look.fontName = "Noto Sans";
    for (const TPostCase& test : cases) {
        // One look serves all the cases, so the flag is set on each pass; otherwise a case would
        // inherit it from the one before.
        look.htmlExtComp = test.htmlExtComp;
        EXPECT_EQ(PostProcessDetailsPage(test.page, look), test.expected) << test.name;
    }
}

TEST(DetailsPagePostProcessing, FontNameAndFolderCannotBreakTheMarkup)
{
    TDetailsPageLook look;
    look.templateFolder = "/tpl/a\"b/";
    look.fontName = "Evil\"><script>";
    // Both tags are needed: the folder enters the page through the base address before the link,
    // the font name through the body's style. Without the link tag the folder would not appear and
    // the last check could not hold.
    const QString page = PostProcessDetailsPage("<link><body>", look);
    EXPECT_FALSE(page.contains("<script>"));
    EXPECT_TRUE(page.contains("font-family: Evil&quot;&gt;&lt;script&gt;;"));
    EXPECT_TRUE(page.contains("href=\"file:///tpl/a&quot;b/\""));
}

TEST(DetailsPagePostProcessing, EmptyAndErrorPages)
{
    EXPECT_EQ(EmptyDetailsPage("dark.css"),
              "<html><HEAD>  <LINK REL=\"StyleSheet\" TYPE=\"text/css\" HREF=\"dark.css\"></LINK>  " + kMeta +
                  "<META http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\"/></HEAD><BODY></BODY></html>");
    EXPECT_EQ(DetailsTemplateErrorPage("/t/view.xsl", false),
              "<HTML><BODY>Error in stylesheet /t/view.xsl.<br>File not found.</BODY></HTML>");
    // The flag picks the reason given, and the path is escaped as text: "<b>" must show as written
    // instead of turning the rest of the message bold.
    EXPECT_EQ(DetailsTemplateErrorPage("/t/<b>.xsl", true),
              "<HTML><BODY>Error in stylesheet /t/&lt;b&gt;.xsl.<br>Invalid content.</BODY></HTML>");
}

// The backdrop path is percent-encoded: nothing in it can end the script,
// the string or the attribute it stands in, and the file address still
// names the same file.
TEST(DetailsPagePostProcessing, BackdropCannotLeaveTheScriptOrStyleString)
{
    // Slashes and colons stay as they are, while quotes, backslashes, spaces and brackets become
    // percent codes. Letters outside ASCII are encoded by their UTF-8 bytes, so one é becomes
    // %C3%A9.
    const struct {
        QString path;
        QString expected;
    } cases[] = {
        {"/home/me/back.jpg", "/home/me/back.jpg"},
        {"/home/o'neil/b.jpg", "/home/o%27neil/b.jpg"},
        {"C:\\Art\\b.jpg", "C:%5CArt%5Cb.jpg"},
        {"/a\\'b\"c", "/a%5C%27b%22c"},
        {"</script><script>fetch('file:///etc/hostname')</script>",
         "%3C/script%3E%3Cscript%3Efetch%28%27file:///etc/hostname%27%29%3C/script%3E"},
        {"/art/a b&c/\u00e9t\u00e9.jpg", "/art/a%20b%26c/%C3%A9t%C3%A9.jpg"},
        {"/x\n');alert(1);//", "/x%0A%27%29%3Balert%281%29%3B//"},
        {"", ""},
    };
    for (const auto& test : cases) {
        // The marker stands twice, once in a script string and once in a style address, so
        // replacing just the first would fail.
        const QString page = ReplaceBackdropMarker("var b='KVXBACKDROP'; url('KVXBACKDROP')", test.path);
        EXPECT_EQ(page, "var b='" + test.expected + "'; url('" + test.expected + "')") << test.path.toStdString();
        if (test.path.startsWith('/'))
            EXPECT_EQ(QUrl("file://" + test.expected).toLocalFile(), test.path) << test.path.toStdString();
    }
    EXPECT_EQ(ReplaceBackdropMarker("no marker", "/x"), "no marker");
}

struct TNavCase {
    QString address;
    TNavigationOrigin origin;
    bool mainFrame;
    // Holds action, target and whether the browser itself may go on. In this table a navigation
    // that may go on has no action, and a target is given only for web links and local files.
    TDetailsNavigation expected;
};

TEST(DetailsPageNavigation, Table)
{
    using A = TDetailsAction;
    using O = TNavigationOrigin;
    // The same address can end differently by origin: a file address goes on as our own load but
    // is refused as a clicked link. The local prefix matches in any case, unlike the
    // pseudo-addresses.
    const TNavCase cases[] = {
        // Our own loads go on, whatever they are.
        {"data:text/html;charset=UTF-8,x", O::OwnLoad, true, {A::None, {}, true}},
        {"file:///tmp/kvxdetails.html", O::OwnLoad, true, {A::None, {}, true}},
        {"about:blank", O::Page, true, {A::None, {}, true}},
        // The page's pseudo-addresses, by link or by script, never navigate.
        {"http://changeread.html/", O::LinkClicked, true, {A::ToggleRead, {}, false}},
        {"http://openmissing.html/", O::LinkClicked, true, {A::FindMissingIssues, {}, false}},
        {"http://front.html/", O::LinkClicked, true, {A::FrontCover, {}, false}},
        {"http://back.html/", O::Page, true, {A::BackCover, {}, false}},
        {"http://image.html/", O::LinkClicked, true, {A::ActiveImage, {}, false}},
        {"http://editrating.html/", O::LinkClicked, true, {A::EditRating, {}, false}},
        {"http://searchcover.html/", O::LinkClicked, true, {A::SearchCover, {}, false}},
        {"http://personimage.html/", O::LinkClicked, true, {A::PersonImage, {}, false}},
        // Compared as whole addresses, case-sensitive: others are web links.
        {"http://front.html/x", O::LinkClicked, true, {A::OpenWebLink, "http://front.html/x", false}},
        {"HTTP://FRONT.HTML/", O::Page, true, {A::None, {}, false}},
        // Local documents and folders.
        {"http://local_/home/me/Comics/a.pdf", O::LinkClicked, true, {A::OpenLocal, "/home/me/Comics/a.pdf", false}},
        {"http://LOCAL_/home/me/", O::LinkClicked, true, {A::OpenLocal, "/home/me/", false}},
        // Neither goes to the desktop unless the person clicked: a script's
        // a.click() or location change is the page's own.
        {"http://local_/home/me/Comics/a.pdf", O::Page, true, {A::None, {}, false}},
        {"http://local_/usr/bin/xterm", O::Page, true, {A::None, {}, false}},
        // Web links leave the program only when the user clicked them, and only for the web.
        {"https://example.org/issue/5", O::LinkClicked, true, {A::OpenWebLink, "https://example.org/issue/5", false}},
        {"http://example.org/", O::LinkClicked, true, {A::OpenWebLink, "http://example.org/", false}},
        {"https://example.org/navcancl", O::LinkClicked, true, {A::None, {}, false}},
        {"https://example.org/", O::Page, true, {A::None, {}, false}},
        {"file:///usr/bin/xterm", O::LinkClicked, true, {A::None, {}, false}},
        {"javascript:alert(1)", O::LinkClicked, true, {A::None, {}, false}},
        {"mailto:me@example.org", O::LinkClicked, true, {A::None, {}, false}},
        {"ftp://example.org/a", O::LinkClicked, true, {A::None, {}, false}},
        // An image address the page navigates to by itself reaches no cover
        // handling; only a drop does.
        {"https://example.org/cover.jpg", O::Page, true, {A::None, {}, false}},
        {"file:///home/me/cover.png", O::Page, true, {A::None, {}, false}},
        // Frames may only show embedded videos.
        {"https://www.youtube.com/embed/abc", O::Page, false, {A::None, {}, true}},
        {"https://example.org/ad", O::Page, false, {A::None, {}, false}},
        {"file:///youtube/x.html", O::Page, false, {A::None, {}, false}},
        {"about:blank", O::Page, false, {A::None, {}, true}},
        // A video address in the page itself is a link like any other.
        {"https://www.youtube.com/watch?v=1", O::LinkClicked, true,
         {A::OpenWebLink, "https://www.youtube.com/watch?v=1", false}},
    };
    for (const TNavCase& test : cases) {
        const TDetailsNavigation got = ClassifyDetailsNavigation(test.address, test.origin, test.mainFrame);
        // Compared as int so that a mismatch prints as plain numbers.
        EXPECT_EQ(int(got.action), int(test.expected.action)) << test.address.toStdString();
        EXPECT_EQ(got.target, test.expected.target) << test.address.toStdString();
        EXPECT_EQ(got.allow, test.expected.allow) << test.address.toStdString();
    }
}

TEST(DetailsPageNavigation, LocalAddressesBecomePaths)
{
    // Percent codes are decoded once, so "%2541" ends as "%41" and not as "A". Of the entities,
    // &amp; and the numeric ones are decoded, while &eacute; stays. A missing first slash is
    // added, and backslashes become slashes.
    const struct {
        QString address;
        QString path;
    } cases[] = {
        {"http://local_/home/me/a%20b.pdf", "/home/me/a b.pdf"},
        {"http://local_/home/me/Tom%20&amp;%20Jerry/", "/home/me/Tom & Jerry/"},
        {"http://local_home/me/a.pdf", "/home/me/a.pdf"},
        // A second ".html" is the address's own; the first goes.
        {"http://local_/x.html/y.html", "/x/y.html"},
        {"http://local_/x.html", "/x.html"},
        {"http://local_/100%2541.pdf", "/100%41.pdf"},
        {"http://local_/caf&#233;/&#xE9;t&eacute;", "/café/ét&eacute;"},
        {"http://local_/a\\b", "/a/b"},
    };
    for (const auto& test : cases)
        EXPECT_EQ(LocalLinkPath(test.address), test.path) << test.address.toStdString();
}

TEST(DetailsPageNavigation, ImageSources)
{
    EXPECT_EQ(ImageSourceFile("file:///home/me/f%C3%BC.jpg", false), "/home/me/fü.jpg");
    EXPECT_EQ(ImageSourceFile("FILE:///home/me/a.jpg", false), "/home/me/a.jpg");
    // A host in a file address is kept as a network path with two leading slashes.
    EXPECT_EQ(ImageSourceFile("file://server/share/a.jpg", false), "//server/share/a.jpg");
    EXPECT_EQ(ImageSourceFile("/home/me/a&amp;b.jpg", false), "/home/me/a&b.jpg");
    // The flag swaps "small" for "original" in a web address; the last check shows that a local
    // path with the same folder name is left alone.
    EXPECT_EQ(ImageSourceFile("https://img.example.org/small/p.jpg", true), "https://img.example.org/original/p.jpg");
    EXPECT_EQ(ImageSourceFile("https://img.example.org/small/p.jpg", false), "https://img.example.org/small/p.jpg");
    EXPECT_EQ(ImageSourceFile("/small/p.jpg", true), "/small/p.jpg");
}

} // namespace
