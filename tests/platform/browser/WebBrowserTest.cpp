#include "platform/browser/WebBrowser.h"

#include "global/GlobalTestRoot.h"
#include "model/cTemplate.h"
#include "support/DetailsPageFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QWebEnginePage>
#include <gtest/gtest.h>

using ik::test::GlobalModuleWithRoot;

namespace {
bool WaitUntil(const std::function<bool()>& done, int timeOutMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeOutMs) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return done();
}

QString RunScript(QWebEngineView& view, const QString& script)
{
    bool finished = false;
    QString result;
    view.page()->runJavaScript(script, [&](const QVariant& value) {
        result = value.toString();
        finished = true;
    });
    EXPECT_TRUE(WaitUntil([&] { return finished; }));
    return result;
}

using DetailsPageInBrowser = GlobalModuleWithRoot;

// The whole path: item XML through the template into a real browser view,
// with the template's script inlined and its stylesheet found through the
// template folder.
TEST_F(DetailsPageInBrowser, RenderedPageAnswersThroughJavaScript)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/templates/";
    ik::test::WriteDetailsTemplate(folder);
    TTemplate details;
    details.mFolderName = folder;
    details.mXSLFilename = "details.xsl";
    TStyleSheetItem look;
    look.mFilename = "details.css";

    TWebBrowser view;
    view.resize(800, 600);
    int loads = 0;
    QObject::connect(&view, &QWebEngineView::loadFinished, [&loads](bool) { ++loads; });
    module->RenderXML(ik::test::ComicDocument(), &view, &details, &look, nullptr, 800, 600, true);
    EXPECT_TRUE(view.HasDocument());
    EXPECT_TRUE(view.isVisible());
    // about:blank first, then the page itself.
    ASSERT_TRUE(WaitUntil([&] { return loads >= 2 && view.ReadyState() == TWebBrowserControl::rsComplete; }));
    EXPECT_TRUE(view.LastLoadOk());

    EXPECT_EQ(RunScript(view, "document.getElementById('title').textContent"), "Harbor Lights & Shadows #12");
    EXPECT_EQ(RunScript(view, "String(answer())"), "42");
    EXPECT_EQ(RunScript(view, "document.getElementById('scriptstate').textContent"), "ran");
    EXPECT_EQ(RunScript(view, "document.getElementById('allowfindcover').textContent"), "boolean:yes");
    EXPECT_EQ(RunScript(view, "getComputedStyle(document.body).color"), "rgb(34, 34, 34)");

    // A second page replaces the first without navigating away.
    module->RenderXML("<comicinfo><comiclist><comic><issuenr>99</issuenr></comic></comiclist></comicinfo>", &view,
                      &details, &look, nullptr, 800, 600, false);
    ASSERT_TRUE(WaitUntil([&] { return loads >= 3 && view.ReadyState() == TWebBrowserControl::rsComplete; }));
    EXPECT_EQ(RunScript(view, "document.getElementById('title').textContent"), " #99");
}
} // namespace

// Only in this executable: the web engine's own page teardown deletes an
// object through a base of another size (allocation and deletion both inside
// libQt6WebEngineCore, under WebContentsAdapter::~WebContentsAdapter), which
// AddressSanitizer reports as a new/delete type mismatch. Suppression files
// cannot silence that report kind, so the check is off for this program; every
// other check stays on.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
