/*
 * Renders collection XML through an XSL template into an HTML page and checks the page text. The
 * fixture writes a working template into a temporary folder; most tests call the module through
 * one helper, change the template settings and render again. Bad input has to give an error page
 * with a known beginning, while missing input gives an empty string. Tests of the display itself
 * pass a browser that records what it is told to load instead of showing it.
 */
#include "global/GlobalTestRoot.h"
#include "model/cTemplate.h"
#include "platform/browser/WebBrowserControl.h"
#include "platform/registry/Registry.h"
#include "services/FileUtils.h"
#include "support/DetailsPageFixture.h"
#include "support/EntityXml.h"

#include <QFile>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

using ik::test::GlobalModuleWithRoot;

namespace {
// Claims a complete document at all times, so code that asks for the state before loading a page
// finds the browser ready. Calls are kept in order, one entry in pages and bases for each
// LoadHtml.
class TRecordingBrowser : public TWebBrowserControl {
public:
    bool HasDocument() const override { return true; }
    int ReadyState() const override { return rsComplete; }
    void Navigate(const QUrl& address) override { navigations.append(address); }
    void LoadHtml(const QString& html, const QUrl& baseAddress) override
    {
        pages.append(html);
        bases.append(baseAddress);
    }
    void SetControlVisible(bool value) override { visible = value; }

    QStringList pages;
    QList<QUrl> bases;
    QList<QUrl> navigations;
    // Starts as false, so a test can tell whether RenderXML showed the control or left it alone.
    bool visible = false;
};

class Rendering : public GlobalModuleWithRoot {
protected:
    void SetUp() override
    {
        GlobalModuleWithRoot::SetUp();
        // The ending slash is needed: the tests add file names straight to this text, as in folder
        // + "bad.xsl".
        folder = dir.path() + "/templates/";
        ik::test::WriteDetailsTemplate(folder);
        // Folder and file name are set apart, so a test switches to another stylesheet by changing
        // mXSLFilename alone.
        details.mFolderName = folder;
        details.mXSLFilename = "details.xsl";
        look.mFilename = "blue.css";
    }
    // Passes details and look by address, so a change a test makes to them takes effect at the
    // next call. An empty result means there was nothing to render; a failure comes back as an
    // error page.
    QString Render(const QString& xml, int width = 800, int height = 600, bool allowFindCover = true)
    {
        return module->RenderXMLToHTML(xml, &details, &look, width, height, allowFindCover);
    }

    QTemporaryDir dir;
    QString folder;
    TTemplate details;
    TStyleSheetItem look;
};

TEST_F(Rendering, EachParameterReachesTheTemplateWithItsKind)
{
    // Width and height differ so that a mix-up shows: 600 has to arrive as the page height and 800
    // as the page width. The words "number:" and "boolean:" in the expected text check the type of
    // the parameter as well as its value.
    const QString page = Render(ik::test::ComicDocument(), 800, 600, true);
    EXPECT_TRUE(page.contains("<div id=\"pageheight\">number:600</div>")) << page.toStdString();
    EXPECT_TRUE(page.contains("<div id=\"pagewidth\">number:800</div>"));
    EXPECT_TRUE(page.contains("<div id=\"stylesheet\">blue.css</div>"));
    EXPECT_TRUE(page.contains("<div id=\"mybasepath\">" + folder + "</div>"));
    EXPECT_TRUE(page.contains("<div id=\"allowfindcover\">boolean:yes</div>"));
    EXPECT_TRUE(Render(ik::test::ComicDocument(), 800, 600, false).contains("<div id=\"allowfindcover\">boolean:no</div>"));
    // The ampersand of the title has to be escaped in the finished page too.
    EXPECT_TRUE(page.contains("Harbor Lights &amp; Shadows #12"));
}

TEST_F(Rendering, ItemDocumentIsEnrichedWithTextsAndFieldList)
{
    const QString page = Render(ik::test::ComicDocument());
    EXPECT_TRUE(page.contains("<div id=\"detailslabel\">Comic Details</div>"));
    // The expected count is taken from the root, so the test still holds when the field list
    // grows. It must be above 0, because 0 is also what a page without any field list shows.
    const int fields = root->MetaDataFieldCount();
    ASSERT_GT(fields, 0);
    EXPECT_TRUE(page.contains(QStringLiteral("<div id=\"fieldcount\">%1</div>").arg(fields)));

    // Without a "comicinfo" element the page has neither.
    const QString other = Render("<bookinfo><comiclist><comic><issuenr>1</issuenr></comic></comiclist></bookinfo>");
    EXPECT_TRUE(other.contains("<div id=\"detailslabel\"></div>"));
    EXPECT_TRUE(other.contains("<div id=\"fieldcount\">0</div>"));
}

TEST_F(Rendering, FailuresGiveTheErrorPage)
{
    const QString head = TdmGlobalBase::ErrorPageHead();
    // Pins the beginning of the error page first; with an empty head the startsWith checks below
    // would pass for any page.
    ASSERT_TRUE(head.startsWith("<html><body class=\"backdrop-default\" onload=\"initPage();\""));

    const QString broken = Render("<comicinfo><comic>");
    EXPECT_TRUE(broken.startsWith(head));
    EXPECT_TRUE(broken.endsWith("<br></body></html>"));
    // The closing "<br></body></html>" has 18 characters, so head and ending alone stay below the
    // limit of 20 and only a page with some text between them passes.
    EXPECT_GT(broken.size(), head.size() + 20); // the parser's message
    // The page defines the function its onload calls.
    const QRegularExpressionMatch onload = QRegularExpression("onload=\"(\\w+)\\(").match(broken);
    ASSERT_TRUE(onload.hasMatch());
    // For onload="initPage();" the captured name is initPage, so the page has to contain "function
    // initPage(".
    EXPECT_TRUE(broken.contains("function " + onload.captured(1) + "(")) << broken.toStdString();
    // A document that declares entities is refused even though its content is harmless, and the
    // page gives that reason.
    const QString entities = Render(ik::test::WithNestedEntities(
        QStringLiteral("<comicinfo><comic><title>T</title></comic></comicinfo>"), QStringLiteral("T")));
    EXPECT_TRUE(entities.startsWith(head));
    EXPECT_TRUE(entities.contains(XmlEntitiesRefusedText())) << entities.toStdString();

    // A stylesheet that is missing or does not compile: the error page,
    // never an empty or stale page.
    details.mXSLFilename = "missing.xsl";
    const QString missing = Render(ik::test::ComicDocument());
    EXPECT_TRUE(missing.startsWith(head));
    EXPECT_TRUE(missing.endsWith("</body></html>"));
    QFile bad(folder + "bad.xsl");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // Well-formed XML with an element that XSLT does not know, so the failure comes from compiling
    // the stylesheet and not from parsing the file.
    bad.write("<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:nonsense/>"
              "</xsl:stylesheet>");
    // Closing writes out the buffered bytes; the file has to be complete before Render reads it.
    bad.close();
    details.mXSLFilename = "bad.xsl";
    EXPECT_TRUE(Render(ik::test::ComicDocument()).startsWith(head));

    // A transformation that stops shows its message.
    QFile stops(folder + "stops.xsl");
    ASSERT_TRUE(stops.open(QIODevice::WriteOnly));
    // This stylesheet compiles and fails only while it runs: terminate="yes" ends the
    // transformation, and the message text is what the reader should see.
    stops.write("<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                "<xsl:template match=\"/\"><xsl:message terminate=\"yes\">No comic here</xsl:message>"
                "</xsl:template></xsl:stylesheet>");
    stops.close();
    details.mXSLFilename = "stops.xsl";
    const QString stopped = Render(ik::test::ComicDocument());
    EXPECT_TRUE(stopped.startsWith(head));
    EXPECT_TRUE(stopped.contains("No comic here")) << stopped.toStdString();
}

TEST_F(Rendering, NothingToShow)
{
    // Missing input is not an error: no XML, no template, no style sheet or a template without
    // file names each give an empty string instead of the error page.
    EXPECT_TRUE(Render(QString()).isEmpty());
    EXPECT_TRUE(module->RenderXMLToHTML(ik::test::ComicDocument(), nullptr, &look, 1, 1, false).isEmpty());
    EXPECT_TRUE(module->RenderXMLToHTML(ik::test::ComicDocument(), &details, nullptr, 1, 1, false).isEmpty());
    TTemplate empty;
    EXPECT_TRUE(module->RenderXMLToHTML(ik::test::ComicDocument(), &empty, &look, 1, 1, false).isEmpty());

    TRecordingBrowser browser;
    // With nothing to show, RenderXML must neither load a page nor make the browser visible.
    module->RenderXML(QString(), &browser, &details, &look, nullptr, 800, 600, false);
    module->RenderXML(ik::test::ComicDocument(), &browser, nullptr, &look, nullptr, 800, 600, false);
    EXPECT_TRUE(browser.pages.isEmpty());
    EXPECT_FALSE(browser.visible);
}

TEST_F(Rendering, DocTypeOnlyWhenTheTemplateAsksForIt)
{
    // The two spaces before the second quoted part belong to the expected text, which is compared
    // character by character.
    const QString doctype = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"  "
                            "\"https://www.w3.org/TR/html4/loose.dtd\">";
    EXPECT_FALSE(Render(ik::test::ComicDocument()).contains(doctype));
    details.mHtmlExtComp = true;
    const QString page = Render(ik::test::ComicDocument());
    // The doctype has to end exactly where the html tag begins, with nothing between them.
    EXPECT_EQ(page.indexOf(doctype) + doctype.size(), page.indexOf("<html", 0, Qt::CaseInsensitive));
    // The error page gets it as well.
    EXPECT_TRUE(Render("<broken").startsWith(doctype + "<html><body"));
}

TEST_F(Rendering, AdaptInsertsBaseFontAndScripts)
{
    Prefs->SetUserFontName("Test Sans");
    Prefs->SetUserFontSize(12);
    // The input has a link, a script from the template folder and a body that already has an
    // attribute, one for each of the three insertions checked below.
    const QString page = module->AdaptHTML(
        &details, "<html><head><link rel=\"stylesheet\" href=\"a.css\"/><script src=\"" + folder
                      + "details.js\"></script></head><body class=\"x\">text</body></html>");
    // The base stands before the link because it has to be known when the browser resolves a
    // relative address such as a.css.
    EXPECT_TRUE(page.contains("<BASE href=\"" + PathToFileURL(folder) + "\"/><link rel"));
    // The style goes in front of the attributes the body already has, and these are kept. The font
    // size set as 12 is expected as 10 here.
    EXPECT_TRUE(page.contains("<body style=\"font-family: Test Sans; font-size:10; overflow: auto\" class=\"x\">"));
    EXPECT_TRUE(page.contains(QStringLiteral("<script type=\"text/javascript\">") + ik::test::kDetailsScript));

    // Without a head, a body or a script there is no place to insert anything, and the text comes
    // back unchanged.
    const QString bare = module->AdaptHTML(&details, "<p>no head, no body</p>");
    EXPECT_EQ(bare, "<p>no head, no body</p>");

    // A script file that cannot be read gives the error page.
    const QString missing =
        module->AdaptHTML(&details, "<html><body><script src=\"" + folder + "gone.js\"></script></body></html>");
    EXPECT_TRUE(missing.startsWith(TdmGlobalBase::ErrorPageHead()));
    EXPECT_TRUE(missing.contains("gone.js"));
}

TEST_F(Rendering, DebugCopiesOnlyWhenTheSettingAsks)
{
    const QString debugFolder = dir.path() + "/debug/";
    QDir().mkpath(debugFolder);
    const QStringList copies = {"renderxmldoc.xml", "renderxmloutput.xml", "renderxml.html", "renderhtml.html"};
    TRecordingBrowser browser;
    // The first run leaves the setting alone and must write none of the four copies.
    module->RenderXML(ik::test::ComicDocument(), &browser, &details, &look, nullptr, 800, 600, true);
    for (const QString& name : copies)
        EXPECT_FALSE(QFile::exists(debugFolder + name)) << name.toStdString();

    // The preferences are freed and created again around the change, so that the new object picks
    // up the values written in between.
    FreeGlobalPrefs();
    {
        TRegistryIniFile ini(QStringLiteral("\\Software\\KVX\\Comic"), TRegistryHive::CurrentUser());
        ini.WriteBool(QString(), QStringLiteral("WriteDebugFiles"), true);
        ini.WriteString(QString(), QStringLiteral("DebugFilesFolder"), debugFolder);
    }
    CreateGlobalPrefs();
    ASSERT_TRUE(Prefs->WriteDebugFiles());
    module->RenderXML(ik::test::ComicDocument(), &browser, &details, &look, nullptr, 800, 600, true);
    for (const QString& name : copies)
        EXPECT_TRUE(QFile::exists(debugFolder + name)) << name.toStdString();
    QFile shown(debugFolder + "renderhtml.html");
    ASSERT_TRUE(shown.open(QIODevice::ReadOnly));
    const QString copy = QString::fromLocal8Bit(shown.readAll());
    EXPECT_TRUE(copy.contains("function answer()")); // the adapted page, as shown
    EXPECT_TRUE(copy.trimmed().endsWith("</html>"));
    // The setting is stored outside the fixture and would stay on for later tests, so it is
    // switched off again.
    FreeGlobalPrefs();
    {
        TRegistryIniFile ini(QStringLiteral("\\Software\\KVX\\Comic"), TRegistryHive::CurrentUser());
        ini.WriteBool(QString(), QStringLiteral("WriteDebugFiles"), false);
    }
    // TearDown frees the preferences, so they have to exist again when the test ends.
    CreateGlobalPrefs();
}

TEST_F(Rendering, RenderShowsThePageFromTheTemplateFolder)
{
    TRecordingBrowser browser;
    module->RenderXML(ik::test::ComicDocument(), &browser, &details, &look, nullptr, 800, 600, true);
    // Stops the test here if no page was loaded, since the lines below read the first entry.
    ASSERT_EQ(browser.pages.size(), 1);
    EXPECT_TRUE(browser.visible);
    EXPECT_TRUE(browser.navigations.isEmpty());
    // The base address is the template folder, not the file, so relative addresses in the page
    // lead to the files next to the template.
    EXPECT_EQ(browser.bases[0], QUrl::fromLocalFile(folder));
    const QString& page = browser.pages[0];
    EXPECT_TRUE(page.contains("function answer()")); // the template's script inlined
    // Once the script is inlined, the reference to its file must be gone, or the browser would
    // load it a second time.
    EXPECT_FALSE(page.contains("src=\"" + folder + "details.js\""));
    EXPECT_TRUE(page.contains("<BASE href=\""));
    EXPECT_TRUE(page.contains("overflow: auto"));
}

} // namespace
