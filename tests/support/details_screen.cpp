// Pictures of a comic's details page in each look of the default template,
// for the screenshot test and for a person to look at; run under an X
// server (scripts/details-screenshot.sh, or the test under xvfb-run).
//   details_screen <folder for the pictures> <templates folder>
#include "ui/main/DetailsFixtures.h"

#include "services/cVellorPrefs.h"
#include "model/cTemplate.h"

#include <QApplication>
#include <QFileInfo>
#include <QScreen>
#include <QTextStream>
#include <QWindow>

int main(int argc, char** argv)
{
    if (argc < 3) {
        QTextStream(stderr) << "usage: details_screen <folder> <templates folder>\n";
        return 2;
    }
    // Comes before the application object and the settings are created, so that both find the
    // temporary home and not the user's.
    ik::test::IsolateUserFolders();
    // Added to the flags already set, so the caller's own stay in force.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") + " --no-sandbox");
    QApplication app(argc, argv);
    const QString folder = QFile::decodeName(argv[1]);
    const QString templates = QFile::decodeName(argv[2]);
    CreateGlobalPrefs();
    // Failures are kept here instead of returning at once, so the window, the managers and the
    // settings are still taken down in order: the form at the end of the inner block, then the
    // registrations, then the settings.
    int result = 0;
    {
        TFilterManager filters;
        SetFilterManager(&filters);
        TFieldListManager fieldLists;
        SetFieldListManager(&fieldLists);
        {
            ik::test::TDetailsWindow form;
            form.InitDetailsTemplates(templates, QString());
            TComic* comic = ik::test::AddSampleComic(*form.Root());
            const TTemplate* details = form.DetailsTemplates().DetailsViewTemplate();
            const int index = form.DetailsTemplates().IndexOf(details);
            if (!details) {
                QTextStream(stderr) << "details_screen: no template in " << templates << "\n";
                result = 1;
            }
            for (std::size_t look = 0; details && look < details->mStyleSheetList.size(); ++look) {
                // Template and look travel in one number: template 2 with look 1 is 2001.
                form.SwitchDetailsTemplate(index * 1000 + int(look));
                const QString page = form.BuildDetailsPage(comic, false, true, true);
                TDetailsBrowser view;
                view.resize(700, 520);
                bool loaded = false;
                // Connected before the load starts, so the signal cannot be missed. The flag tells
                // that loading ended, not that it succeeded.
                QObject::connect(&view, &QWebEngineView::loadFinished, [&loaded](bool) { loaded = true; });
                view.LoadHtml(page, QUrl::fromLocalFile(templates));
                view.show();
                if (!ik::test::RunEventsUntil([&] { return loaded; }, 30000)) {
                    QTextStream(stderr) << "details_screen: the page did not load\n";
                    result = 1;
                    // A page that never finishes ends the whole run, while a picture that cannot
                    // be written only sets the result and lets the next look go on.
                    break;
                }
                // The end of loading does not mean the page is painted, and the grab below copies
                // what is on the screen.
                ik::test::RunEventsFor(1500);
                // The picture is named after the look's style sheet, read after the switch above:
                // dark.css would give details_dark.png.
                const QString css = QFileInfo(form.DetailsTemplates().DetailsViewCSSFileName()).completeBaseName();
                const QPixmap shot = view.screen()->grabWindow(view.winId());
                if (!shot.save(folder + "/details_" + css + ".png")) {
                    QTextStream(stderr) << "details_screen: cannot write the picture\n";
                    result = 1;
                }
            }
            form.SetUnattendedClose(true);
            form.close();
        }
        SetFieldListManager(nullptr);
        SetFilterManager(nullptr);
    }
    FreeGlobalPrefs();
    return result;
}
