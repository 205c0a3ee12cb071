// The details page of the comic window: the default templates and their
// looks, the page built from the chosen one, the timed refresh, the details
// and statistics tabs, and what the page's links do, without and with the
// browser engine.
#include "ui/main/DetailsFixtures.h"

#include "platform/registry/Registry.h"
#include "services/FileUtils.h"
#include "services/cVellorPrefs.h"
#include "ui/common/cSizePanel.h"
#include "model/cTemplate.h"
#include "model/cURLItem.h"
#include "support/PageScripts.h"
#include "support/VirtualX.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QMenu>
#include <QProcess>
#include <QTabBar>
#include <QTemporaryDir>
#include <QImage>
#include <QWebEnginePage>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {

// Creates the parent folders first, because QFile::open does not make them. A file that exists is
// emptied by WriteOnly and written anew. The ASSERT leaves this helper only: after a failed open
// the test is marked as failed, but its body runs on. The bytes are flushed when the local QFile
// is destroyed at the return.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A view template of its own: the XSL shows the stylesheet parameter.
void WriteTemplate(const QString& folder, const QString& name, const QByteArray& product, const QByteArray& xsl,
                   const QStringList& looks = {})
{
    // The names are simply joined, so the folder must end in a slash. For the name "plain" this
    // writes plain.cti, which points to plain.xsl and carries "plain" as the description the menu
    // shows.
    WriteFile(folder + name + ".cti", "<t><product>" + product + "</product><description>" + name.toUtf8() +
                                          "</description><filename>" + name.toUtf8() +
                                          ".xsl</filename><template_type>view</template_type></t>");
    WriteFile(folder + name + ".xsl", xsl);
    for (const QString& look : looks) {
        // A look is a pair of files: the .csi ties it to its template by the .cti file name and
        // names the .css. The look's own name serves as its description.
        WriteFile(folder + look + ".csi", "<s><templatefilename>" + name.toUtf8() + ".cti</templatefilename><filename>" +
                                              look.toUtf8() + ".css</filename><description>" + look.toUtf8() +
                                              "</description></s>");
        WriteFile(folder + look + ".css", "body { color: red; }");
    }
}

// The paragraph makes the parameters readable from outside the transformation. The default 'none'
// of the stylesheet shows that no such parameter was passed, while the other three have no default
// and would come out empty. With a look "looka" the text is "looka.css|view|1|6".
const QByteArray kParameterXsl =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
    "<xsl:output method=\"html\"/><xsl:param name=\"stylesheet\" select=\"'none'\"/>"
    "<xsl:param name=\"templatetype\"/><xsl:param name=\"showpro\"/><xsl:param name=\"ieversion\"/>"
    "<xsl:template match=\"/\"><html><head><link rel=\"stylesheet\" href=\"{$stylesheet}\"/></head><body>"
    "<p id=\"p\"><xsl:value-of select=\"concat($stylesheet, '|', $templatetype, '|', $showpro, '|', $ieversion)\"/></p>"
    "</body></html></xsl:template></xsl:stylesheet>";

// Gives a test its own global preferences. The windows and template lists are locals of the test
// body, so they are destroyed before TearDown frees the preferences they may still use.
class DetailsPage : public ::testing::Test {
protected:
    void SetUp() override { CreateGlobalPrefs(); }
    void TearDown() override { FreeGlobalPrefs(); }
};

TEST_F(DetailsPage, DefaultTemplatesOfferTwoLooksAndTheChoiceIsKept)
{
    TTemplateList list;
    list.Init("Comic", DefaultTemplatesFolder(), QString());
    ASSERT_NE(list.DetailsViewTemplate(), nullptr);
    const TTemplate& details = *list.DetailsViewTemplate();
    // SwitchDetailsTemplate takes the template's position in the list and then the position of the
    // look within that template, so the position is looked up here instead of being assumed.
    const int index = list.IndexOf(&details);
    EXPECT_EQ(details.mTemplateType, "view");
    ASSERT_EQ(details.mStyleSheetList.size(), 2u);
    EXPECT_EQ(details.mStyleSheetList[0]->mDescription, "Dark Blue");
    EXPECT_EQ(details.mStyleSheetList[1]->mDescription, "Light");
    // Asking again must return the same object, as the reference and the index taken above are
    // used on.
    EXPECT_EQ(list.DetailsViewTemplate(), &details);
    EXPECT_EQ(list.DetailsViewCSSFileName(), "view_item_details_blue.css");
    EXPECT_TRUE(QFile::exists(list.DetailsViewTemplatefilename()));

    list.SwitchDetailsTemplate(index, 1);
    EXPECT_EQ(list.DetailsViewCSSFileName(), "view_item_details_light.css");
    list.SwitchDetailsTemplate(50, 0);
    // The two calls test one index each: 50 is past the list of templates, and 7 is past the two
    // looks of a template that does exist.
    list.SwitchDetailsTemplate(index, 7);
    EXPECT_EQ(list.DetailsViewCSSFileName(), "view_item_details_light.css") << "bad indexes change nothing";
    list.SaveSettings();

    // A second list has nothing in common with the first but the preferences, so the light look
    // can come only from what SaveSettings stored.
    TTemplateList again;
    again.Init("Comic", DefaultTemplatesFolder(), QString());
    EXPECT_EQ(again.DetailsViewCSSFileName(), "view_item_details_light.css");

    // A stored look whose file is gone falls back to the default look.
    Prefs->Ini().WriteString("XSL", "Details View CSS Name", "gone.css");
    // With the template name gone as well, Init must fall back on both levels: to the default
    // template and then to its first look. The list is reused on purpose, so the light look it
    // held before must not survive the new Init.
    Prefs->Ini().WriteString("XSL", "Details View Template", "gone.cti");
    again.Init("Comic", DefaultTemplatesFolder(), QString());
    EXPECT_EQ(again.DetailsViewCSSFileName().isEmpty(), false);
    EXPECT_EQ(again.DetailsViewTemplate()->mXMLFilename, "view_item_details.cti");
    EXPECT_EQ(again.DetailsViewCSSFileName(), "view_item_details_blue.css");
}

TEST_F(DetailsPage, UserTemplatesJoinTheMenuByProduct)
{
    QTemporaryDir dir;
    const QString user = dir.path() + "/user/";
    // The three templates share their XSL and differ in the product alone, so the product decides
    // which of them gets into the menu.
    WriteTemplate(user, "plain", "Comic", kParameterXsl);
    WriteTemplate(user, "shouting", "COMIC", kParameterXsl);
    WriteTemplate(user, "other", "Movie", kParameterXsl);
    TShownDetailsWindow form;
    form->InitDetailsTemplates(DefaultTemplatesFolder(), user);
    QStringList entries;
    for (QAction* action : form->subDetailsViewTemplate->actions())
        entries << action->text();
    // Loaded in any case, listed only with the product's exact name; the
    // details page lists only its own ("view") templates.
    QStringList loaded;
    for (const auto& entry : form->DetailsTemplates().Templates())
        loaded << entry->mDescription;
    EXPECT_TRUE(loaded.contains("shouting"));
    EXPECT_TRUE(loaded.contains("Compact Preview"));
    // The whole list is compared, so it also proves the absences: "shouting" and "Compact Preview"
    // were loaded above but are not offered, and "other" is missing too. The order matters for the
    // next line, which takes entry 1 as the standard template.
    EXPECT_EQ(entries, (QStringList{"plain", "Standard Details"}));
    QMenu* looks = form->subDetailsViewTemplate->actions().at(1)->menu();
    ASSERT_NE(looks, nullptr);
    EXPECT_EQ(looks->actions().size(), 2);
    EXPECT_TRUE(looks->actions().at(0)->isChecked());
}

TEST_F(DetailsPage, ItemPageFromTheDefaultTemplate)
{
    TShownDetailsWindow form;
    form->InitDetailsTemplates(DefaultTemplatesFolder(), QString());
    TComic* comic = AddSampleComic(*form->Root());
    // The apostrophe is the point of this path. The page puts it into a script string in single
    // quotes, where a bare apostrophe would end the string early, so it has to arrive as %27.
    comic->SetBackdrop("/art/o'neil.jpg");
    const QString page = form->BuildDetailsPage(comic, false, true, true);
    for (const char* expected :
         {"Harbor Lights", "The Long Tide", "Gullwing Press", "Creator One", "Lighthouse Keepers", "id=\"valueline\"",
          "view_item_details_blue.css", "http://changeread.html/", "http://openmissing.html/", "http://editrating.html/",
          "http://searchcover.html/", "var backdrop = '/art/o%27neil.jpg'", "HTTP-EQUIV=\"Pragma\"",
          "font-size:8pt"})
        EXPECT_TRUE(page.contains(QLatin1String(expected))) << expected;
    // The page names its stylesheet without a folder. The base address is what lets the browser
    // find that file among the templates.
    EXPECT_TRUE(page.contains("<BASE href=\"" + PathToFileURL(DefaultTemplatesFolder())));
    EXPECT_FALSE(page.contains("KVXBACKDROP"));
    // Without covers: no picture that cannot show, no text in its place.
    for (const char* broken : {"id=\"frontcover\"", "id=\"backcover\"", "Front cover", "Back cover", "src=\"file://\""})
        EXPECT_FALSE(page.contains(QLatin1String(broken))) << broken;

    // Without an item there is still a complete page with the look's stylesheet, so the panel
    // keeps its background. The comparison is case-sensitive: this page writes HREF in capitals.
    const QString empty = form->BuildDetailsPage(nullptr, false, true, true);
    EXPECT_TRUE(empty.contains("HREF=\"view_item_details_blue.css\"")) << empty.toStdString();
}

TEST_F(DetailsPage, ParametersAndBrokenTemplates)
{
    QTemporaryDir dir;
    const QString user = dir.path() + "/user/";
    WriteTemplate(user, "bare", "Comic", kParameterXsl);
    WriteTemplate(user, "looks", "Comic", kParameterXsl, {"looka"});
    // The text stops in the middle of a tag, so it cannot be parsed as XML and must lead to the
    // "Invalid content." message instead of a page.
    WriteTemplate(user, "broken", "Comic", "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"nope\"><oops");
    WriteTemplate(user, "missing", "Comic", kParameterXsl);
    // The .cti stays behind, so the template is still found and can be chosen. What fails is
    // reading its XSL when the page is built.
    QFile::remove(user + "missing.xsl");
    TShownDetailsWindow form;
    TComic* comic = AddSampleComic(*form->Root());
    // Loads the templates afresh, finds the wanted one by its .cti name and builds the page with
    // it. No order of the list is assumed.
    const auto pageOf = [&](const QString& name, int look) {
        form->InitDetailsTemplates(user, QString());
        const auto& templates = form->DetailsTemplates().Templates();
        // Template and look travel in one number, the template's index times 1000 plus the look:
        // look 0 of the template at index 2 is 2000. A look number must therefore stay below 1000.
        for (std::size_t i = 0; i < templates.size(); ++i)
            if (templates[i]->mXMLFilename == name + ".cti")
                form->SwitchDetailsTemplate(int(i) * 1000 + look);
        return form->BuildDetailsPage(comic, false, true, true);
    };
    // A template without looks gets no stylesheet parameter.
    EXPECT_TRUE(pageOf("bare", 0).contains("<p id=\"p\">none|view|1|6</p>"));
    EXPECT_TRUE(pageOf("looks", 0).contains("<p id=\"p\">looka.css|view|1|6</p>"));
    EXPECT_TRUE(pageOf("broken", 0).contains("broken.xsl.<br>Invalid content.")) << pageOf("broken", 0).toStdString();
    EXPECT_TRUE(pageOf("missing", 0).contains("missing.xsl.<br>File not found."));
}

// A run of selection changes builds one page, after the changes stop.
TEST_F(DetailsPage, RefreshesCoalesce)
{
    TShownDetailsWindow form;
    TComic* comic = AddSampleComic(*form->Root());
    form->current = comic;
    // Lets a refresh that is still waiting from the opening of the window run out, so that it is
    // not counted as one of the builds below.
    RunEventsFor(600);
    const int before = form->DetailsPageBuildCount();
    // Eight requests 60 ms apart keep the selection moving for about 480 ms. The count must not
    // change in that time, so a new request has to put off the build that the one before it asked
    // for.
    for (int i = 0; i < 8; ++i) {
        form->UpdateInfoPanel();
        RunEventsFor(60);
    }
    EXPECT_EQ(form->DetailsPageBuildCount(), before) << "no page while the selection moves";
    // Now the requests have stopped, and the wait is long enough for the one delayed build.
    // Exactly one more is expected, not one for each of the eight calls.
    RunEventsFor(700);
    EXPECT_EQ(form->DetailsPageBuildCount(), before + 1);

    // Nothing is built while the panel is collapsed.
    form->pnInfo->CloseHotSpot();
    form->UpdateInfoPanel();
    RunEventsFor(700);
    EXPECT_EQ(form->DetailsPageBuildCount(), before + 1);
}

TEST_F(DetailsPage, StatisticsTabStaysUnlessSwitchingIsAutomatic)
{
    TShownDetailsWindow form;
    TComic* first = AddSampleComic(*form->Root());
    TComic* second = AddSampleComic(*form->Root(), "2");
    form->current = first;
    // With automatic switching off, a change of the item must leave the tab as the user set it.
    // Tab 0 holds the details and tab 1 the statistics.
    Prefs->SetAutoSwitchStats(false);
    form->tcDetails->setCurrentIndex(0);
    form->TimedUpdateInfoPanel();
    EXPECT_EQ(form->tcDetails->currentIndex(), 0);

    form->tcDetails->setCurrentIndex(1);
    // isVisibleTo asks whether the panel would show if the window did, so the answer does not
    // depend on the window really being on the screen.
    EXPECT_TRUE(form->pnChart->isVisibleTo(form.operator->()));
    form->current = second;
    form->TimedUpdateInfoPanel();
    EXPECT_EQ(form->tcDetails->currentIndex(), 1) << "the user keeps the statistics in front";
    EXPECT_FALSE(form->pnDetailsView->isVisibleTo(form.operator->()));

    Prefs->SetAutoSwitchStats(true);
    // The item has to differ from the one shown last, since it is the change to a new item that
    // brings the details to the front.
    form->current = first;
    form->TimedUpdateInfoPanel();
    EXPECT_EQ(form->tcDetails->currentIndex(), 0) << "a new item brings the details back";
    EXPECT_TRUE(form->pnDetailsView->isVisibleTo(form.operator->()));
    EXPECT_FALSE(form->pnChart->isVisibleTo(form.operator->()));

    // With automatic switching, no item shows the statistics.
    ASSERT_FALSE(form->pnInfo->HotSpotClosed());
    form->current = nullptr;
    form->TimedUpdateInfoPanel();
    EXPECT_EQ(form->tcDetails->currentIndex(), 1);
    // The automatic switch to the statistics does not lock the tab: with no item the user can
    // still go back to the details by hand.
    form->tcDetails->setCurrentIndex(0);
    EXPECT_TRUE(form->pnDetailsView->isVisibleTo(form.operator->()));
}

TEST_F(DetailsPage, LinksRunTheWindowsCommandsAfterTheQuestion)
{
    TShownDetailsWindow form;
    TComic* comic = AddSampleComic(*form->Root());
    comic->SetFrontImageFile("/covers/front.jpg");
    form->current = comic;
    // Puts the question the engine asks before it follows an address. The answer false keeps the
    // engine on its page, also where the window carries out a command for the link.
    const auto navigate = [&](const char* address, TNavigationOrigin origin) {
        return form->DetailsNavigationRequested(QUrl(QString::fromLatin1(address)), origin, true);
    };
    EXPECT_FALSE(navigate("http://front.html/", TNavigationOrigin::LinkClicked));
    EXPECT_FALSE(navigate("http://editrating.html/", TNavigationOrigin::LinkClicked));
    EXPECT_FALSE(navigate("http://searchcover.html/", TNavigationOrigin::LinkClicked));
    EXPECT_FALSE(navigate("http://local_/home/me/a%20b.pdf", TNavigationOrigin::LinkClicked));
    EXPECT_FALSE(navigate("https://example.org/x", TNavigationOrigin::LinkClicked));
    // The page itself asks for this picture, not a click. It is refused and must show up neither
    // among the opened addresses nor among the dropped files.
    EXPECT_FALSE(navigate("https://example.org/cover.jpg", TNavigationOrigin::Page));
    EXPECT_FALSE(navigate("file:///bin/sh", TNavigationOrigin::LinkClicked));
    EXPECT_TRUE(form->popups.isEmpty()) << "nothing runs inside the engine's question";
    // The commands wait in the event queue until the question is answered, so the events must run
    // before the results can be checked.
    RunEventsFor(50);
    EXPECT_EQ(form->popups, QStringList{"/covers/front.jpg"});
    EXPECT_EQ(form->ratings, 1);
    EXPECT_EQ(form->coverSearches, 1);
    EXPECT_EQ(form->opened, (QStringList{"/home/me/a b.pdf", "https://example.org/x"}));
    EXPECT_TRUE(form->dropped.isEmpty());

    // Without a current item the cover commands do nothing.
    form->current = nullptr;
    navigate("http://back.html/", TNavigationOrigin::LinkClicked);
    navigate("http://editrating.html/", TNavigationOrigin::LinkClicked);
    RunEventsFor(50);
    EXPECT_EQ(form->popups.size(), 1);
    EXPECT_EQ(form->ratings, 1);
}

// What a local link may open: an existing document or folder, never a program.
TEST_F(DetailsPage, LocalLinksOpenDocumentsAndFoldersOnly)
{
    QTemporaryDir dir;
    const QString document = dir.path() + "/Comics/issue 1.pdf";
    const QString program = dir.path() + "/Comics/run.sh";
    const QString launcher = dir.path() + "/Comics/app.desktop";
    WriteFile(document, "%PDF");
    WriteFile(program, "#!/bin/sh\n");
    // The execute permission makes this file a program on disk. The launcher below gets no such
    // permission and must be refused all the same.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    WriteFile(launcher, "[Desktop Entry]\nExec=xterm\n");
    // Takes a path the whole way from link to desktop. It is percent-encoded with the slashes
    // kept, so "issue 1.pdf" travels as "issue%201.pdf". The classification must be OpenLocal for
    // refused files too: the refusal comes from DesktopOpenTarget, which then returns an empty
    // address.
    const auto target = [](const QString& path) {
        const TDetailsNavigation navigation = ClassifyDetailsNavigation(
            "http://local_" + QString::fromLatin1(QUrl::toPercentEncoding(path, "/")), TNavigationOrigin::LinkClicked,
            true);
        EXPECT_EQ(navigation.action, TDetailsAction::OpenLocal);
        return DesktopOpenTarget(navigation.target);
    };
    EXPECT_EQ(target(document), QUrl::fromLocalFile(document));
    EXPECT_EQ(target(dir.path() + "/Comics"), QUrl::fromLocalFile(dir.path() + "/Comics"));
    EXPECT_TRUE(target(program).isEmpty());
    EXPECT_TRUE(target(launcher).isEmpty());
    EXPECT_TRUE(target(dir.path() + "/missing.pdf").isEmpty());
}

// --- With the browser engine ---

QString RunScript(QWebEnginePage* page, const QString& script)
{
    return RunPageScript(page, script);
}

TEST_F(DetailsPage, InTheBrowserLinksAndDropsReachTheWindow)
{
    // Stored before the window and its browser are created, so that the engine can start with it.
    // The script further down reads it back from the page.
    Prefs->Ini().WriteString("Settings", "UserAgent", "InkvaultTest/1.0");
    TShownDetailsWindow form(true);
    form->InitDetailsTemplates(DefaultTemplatesFolder(), QString());
    TComic* comic = AddSampleComic(*form->Root());
    const QString cover = QDir::temp().filePath("ik_details_back.png");
    QImage(4, 4, QImage::Format_RGB32).save(cover);
    comic->SetBackImageFile(cover);
    form->current = comic;
    form->TimedUpdateInfoPanel();
    TDetailsBrowser* browser = form->DetailsBrowser();
    ASSERT_TRUE(form->isVisible());
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(RunEventsUntil([&] { return browser->ReadyState() == TWebBrowserControl::rsComplete; }));
    // A finished load alone does not tell which page was loaded. The title element belongs to the
    // item's page, and the scripts below fail without it.
    ASSERT_TRUE(RunEventsUntil([&] {
        return RunScript(browser->page(), "document.getElementById('title') ? 'y' : 'n'") == "y";
    }));
    EXPECT_EQ(RunScript(browser->page(), "navigator.userAgent"), "InkvaultTest/1.0");
    EXPECT_TRUE(RunScript(browser->page(), "document.getElementById('title').textContent").contains("Harbor Lights"));
    // Kept for the end of the test, where an unchanged address shows that the dropped file was not
    // opened in place of the page.
    const QUrl shown = browser->url();

    // The user clicks the read and the enlarge links.
    RunScript(browser->page(), "document.getElementById('rating').click()");
    ASSERT_TRUE(RunEventsUntil([&] { return form->ratings == 1; }, 10000));
    // Only the back cover was set for this comic, so the enlarge link must hand over that file.
    RunScript(browser->page(), "document.getElementById('imagelink').focus(); document.getElementById('imagelink').click()");
    ASSERT_TRUE(RunEventsUntil([&] { return !form->popups.isEmpty(); }, 10000));
    EXPECT_EQ(form->popups.last(), cover);

    // The page sends itself to a picture: no cover handling, the page stays.
    RunScript(browser->page(), "window.location.href = 'https://example.org/cover.jpg'");
    // A fixed wait, because the expected result is that nothing happens and there is no event to
    // wait for.
    RunEventsFor(300);
    EXPECT_TRUE(form->dropped.isEmpty());
    EXPECT_TRUE(RunScript(browser->page(), "document.getElementById('title').textContent").contains("Harbor Lights"));

    // A file dropped on the page goes to the cover handling.
    QMimeData data;
    // The events keep a plain pointer to this object and do not own it, so it must outlive all
    // four of them.
    data.setUrls({QUrl::fromLocalFile(cover)});
    // A drop is delivered only after the drag entered.
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(browser, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(browser, &drop);
    EXPECT_EQ(form->dropped, QStringList{cover});
    // The engine draws in a child widget of its own, and that is the widget under a real mouse.
    // The drop is repeated there and must reach the same cover handling, which makes two dropped
    // files in all.
    if (QWidget* drawing = browser->focusProxy()) {
        QDragEnterEvent childEnter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(drawing, &childEnter);
        QDropEvent childDrop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(drawing, &childDrop);
        EXPECT_EQ(form->dropped.size(), 2) << "a drop on the engine's own widget";
    }
    RunEventsFor(200);
    EXPECT_EQ(browser->url(), shown) << "no navigation happened";
    EXPECT_TRUE(RunScript(browser->page(), "document.getElementById('title').textContent").contains("Harbor Lights"));
    QFile::remove(cover);
}

// What a script in the page leaves behind, read back once the page settled.
QString PageState(QWebEnginePage* page)
{
    // The body can still be missing while a page loads. That case and a body without the mark both
    // give an empty string, so callers need no check of their own.
    return RunScript(page, "document.body ? (document.body.getAttribute('data-state') || '') : ''");
}

// Values of the comic (from an import file, say) that hold a script's end
// tag and a new script are shown as text: no script element is added, and
// nothing reaches the desktop.
TEST_F(DetailsPage, ValuesWithScriptTagsRunNothingAndOpenNothing)
{
    TShownDetailsWindow form(true);
    form->InitDetailsTemplates(DefaultTemplatesFolder(), QString());
    // Were this text taken as markup, it would leave two traces: the mark 'ran' on the body, which
    // PageState reads, and a click on a link, which would show up in the window's list of opened
    // addresses. Both are checked at the end.
    const QString hostile =
        "</script><script>document.body.setAttribute('data-state','ran');"
        "var a=document.createElement('a');a.href='https://example.org/leak';document.body.appendChild(a);a.click();"
        "</script>";
    TComic* comic = AddSampleComic(*form->Root());
    SetField(*form->Root(), *comic, BookFieldID::dfSeries, "Harbor " + hostile);
    SetField(*form->Root(), *comic, BookFieldID::dfTitle, hostile);
    SetField(*form->Root(), *comic, BookFieldID::dfNotes, hostile);
    comic->Links().AddTypedURL(hostile, "https://example.org/x" + hostile, kURLTypeURL);
    comic->Links().AddTypedURL(hostile, "/home/me/" + hostile, kURLTypeURL);
    // The backdrop differs from the other values in that the page places it inside a script of the
    // template, where a bare end tag would close that script.
    comic->SetBackdrop("/art/" + hostile);
    form->current = comic;
    form->TimedUpdateInfoPanel();
    TDetailsBrowser* browser = form->DetailsBrowser();
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(RunEventsUntil([&] {
        return RunScript(browser->page(), "document.getElementById('title') ? 'y' : 'n'") == "y";
    }));
    // Gives a script that did get in the time to act before the checks for its absence.
    RunEventsFor(500);
    // The default template's own script only.
    EXPECT_EQ(RunScript(browser->page(), "String(document.scripts.length)"), "1");
    EXPECT_EQ(PageState(browser->page()), "");
    // The value must not be dropped or cut either: the title still shows the tag, as plain text.
    EXPECT_TRUE(RunScript(browser->page(), "document.getElementById('title').textContent").contains("</script>"));
    EXPECT_TRUE(form->opened.isEmpty()) << form->opened.join('|').toStdString();
}

// A template's own script may neither read local files (by fetch or
// XMLHttpRequest; pictures still load) nor open an address or a local file
// by a.click(): only the person's click hands a link to the desktop.
TEST_F(DetailsPage, APageScriptReadsNoFileAndOpensNothingWithoutTheirClick)
{
    QTemporaryDir dir;
    const QString user = dir.path() + "/user/";
    const QString secret = dir.path() + "/secret.txt";
    // The page's script looks for the word "secret" in whatever it gets, so the content must hold
    // that word.
    WriteFile(secret, "the person's secret");
    const QString picture = dir.path() + "/picture.png";
    QImage(8, 8, QImage::Format_RGB32).save(picture);
    const QByteArray secretUrl = QUrl::fromLocalFile(secret).toEncoded();
    // The script tries its ways out one after the other and appends a mark for each reading
    // attempt to data-state. The stylesheet is XML, so the script's two ampersands have to be
    // written as entities. The start is put off by 50 ms after the load, and the picture counts as
    // loaded if its width is the 8 pixels of the file written above.
    const QByteArray xsl =
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        "<xsl:output method=\"html\"/><xsl:template match=\"/\"><html><head><script type=\"text/javascript\">"
        "function note(t){document.body.setAttribute('data-state',(document.body.getAttribute('data-state')||'')+t);}"
        "function run(){"
        " try{var x=new XMLHttpRequest();x.open('GET','" + secretUrl + "',false);x.send();"
        "  note(x.responseText.indexOf('secret')>=0?'xhr-read;':'xhr-empty;');}catch(e){note('xhr-refused;');}"
        " fetch('" + secretUrl + "').then(function(r){return r.text();})"
        "  .then(function(t){note(t.indexOf('secret')>=0?'fetch-read;':'fetch-empty;');},function(){note('fetch-refused;');});"
        " document.getElementById('web').click(); document.getElementById('local').click();"
        " window.location.href='https://example.org/by-location';"
        " var img=document.getElementById('pic'); note(img.complete &amp;&amp; img.naturalWidth==8?'picture;':'no-picture;');"
        "}</script></head><body onload=\"setTimeout(run, 50)\">"
        "<h1 id=\"title\">Page</h1><img id=\"pic\" src=\"" + QUrl::fromLocalFile(picture).toEncoded() + "\"/>"
        "<p><a id=\"web\" href=\"https://example.org/out\">web</a></p>"
        "<p><a id=\"local\" href=\"http://local_" + QUrl::toPercentEncoding(secret, "/") + "\">local</a></p>"
        "<p><a id=\"mine\" href=\"https://example.org/clicked\" style=\"font-size:40px\">click me</a></p>"
        "</body></html></xsl:template></xsl:stylesheet>";
    WriteTemplate(user, "scripted", "Comic", xsl);
    TShownDetailsWindow form(true);
    form->InitDetailsTemplates(user, QString());
    const auto& templates = form->DetailsTemplates().Templates();
    for (std::size_t i = 0; i < templates.size(); ++i)
        if (templates[i]->mXMLFilename == "scripted.cti")
            form->SwitchDetailsTemplate(int(i) * 1000);
    form->current = AddSampleComic(*form->Root());
    form->TimedUpdateInfoPanel();
    TDetailsBrowser* browser = form->DetailsBrowser();
    ASSERT_NE(browser, nullptr);
    // The fetch answers later than the rest of run(), which goes straight through. Once its mark
    // is there, the marks of the request and the picture are there too, and both links have been
    // clicked by the script.
    ASSERT_TRUE(RunEventsUntil([&] { return PageState(browser->page()).contains("fetch-"); }, 20000))
        << PageState(browser->page()).toStdString();
    RunEventsFor(500);
    const QString state = PageState(browser->page());
    // Two outcomes are fine: the request fails with an exception, or it returns without the text.
    // The same holds for the fetch below.
    EXPECT_TRUE(state.contains("xhr-refused") || state.contains("xhr-empty")) << state.toStdString();
    EXPECT_TRUE(state.contains("fetch-refused") || state.contains("fetch-empty")) << state.toStdString();
    // One search covers both ways of reading, as "xhr-read;" and "fetch-read;" both contain
    // "-read".
    EXPECT_FALSE(state.contains("-read")) << state.toStdString();
    EXPECT_TRUE(state.contains("picture;")) << state.toStdString();
    EXPECT_TRUE(form->opened.isEmpty()) << form->opened.join('|').toStdString();

    // The person clicks a link with the mouse: that one goes to the desktop.
    ASSERT_TRUE(ClickPageElement(*browser, "mine"));
    ASSERT_TRUE(RunEventsUntil([&] { return !form->opened.isEmpty(); }, 10000));
    // The list must hold this one address. That also proves that the script's own clicks on the
    // other two links were not merely delayed.
    EXPECT_EQ(form->opened, QStringList{"https://example.org/clicked"});
}

// The picture program draws the page of a comic in each look under a
// virtual X server; each picture shows its look's background.
TEST(DetailsScreenshots, BothLooksShowTheirBackground)
{
    if (!HasVirtualX() && qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "no X display and no xvfb-run";
    QTemporaryDir pictures;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Replaces a platform set for the test run itself, such as one without a display, since the
    // picture program is to draw on the X server.
    environment.insert("QT_QPA_PLATFORM", "xcb");
    // On an X server the desktop's libraries (D-Bus, the GL driver loaded and
    // unloaded by the engine) keep memory to the end that the sanitizer tree
    // would report as leaks of the picture program; the pictures are what
    // this test checks, and every other check stays on.
    const QString asan = environment.value("ASAN_OPTIONS");
    // Options that are already set are kept and this one is put at the end, where it overrides an
    // earlier value: "detect_leaks=1" becomes "detect_leaks=1:detect_leaks=0".
    environment.insert("ASAN_OPTIONS", asan.isEmpty() ? QString("detect_leaks=0") : asan + ":detect_leaks=0");
    const QStringList arguments{pictures.path(), DefaultTemplatesFolder()};
    // The virtual server is preferred even if a display is present. The other branch runs the
    // program directly on the desktop's own display.
    if (HasVirtualX()) {
        const TVirtualXRun run = RunUnderVirtualX(QStringLiteral(IK_DETAILS_SCREEN), arguments, environment, 180000);
        ASSERT_TRUE(run.finished) << run.output.toStdString();
        ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    } else {
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(IK_DETAILS_SCREEN), arguments);
        // The result is also false if the program could not be started, so this check covers that
        // case as well as the time limit of three minutes.
        ASSERT_TRUE(program.waitForFinished(180000));
        ASSERT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    }
    const struct {
        const char* file;
        QColor background;
    } looks[] = {{"details_view_item_details_blue.png", QColor(0x10, 0x29, 0x3b)},
                 {"details_view_item_details_light.png", QColor(0xf7, 0xf6, 0xf2)}};
    for (const auto& look : looks) {
        // The program names its pictures after the stylesheet of the look. A picture that is
        // missing or unreadable loads as null and ends the test here, before its pixels are asked
        // for.
        const QImage picture(pictures.filePath(look.file));
        ASSERT_FALSE(picture.isNull()) << look.file;
        // A corner of the page, outside text and cover.
        EXPECT_EQ(picture.pixelColor(3, picture.height() - 4), look.background) << look.file;
        // A second point in the same row, at half the width, shows that the background reaches
        // across the page and is not just a strip at the left edge. The colour must match exactly.
        EXPECT_EQ(picture.pixelColor(picture.width() / 2, picture.height() - 4), look.background) << look.file;
    }
}

} // namespace
