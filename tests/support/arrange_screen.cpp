// Pictures of the main window in several screen layouts and in the dark and
// the light skin, with a few comics and the statistics panel shown, for a
// person to look at: scripts/layout-screenshots.sh runs it under a virtual
// X server.
//   arrange_screen <folder>   writes layout-<type>-<skin>.png into the folder
#include "comic/cComic.h"
#include "comic/cComicRoot.h"
#include "comic/cComicSection.h"
#include "storage/cBookLookups.h"
#include "filters/cFieldListManager.h"
#include "filters/cFilterManager.h"
#include "services/cComicPrefs.h"
#include "ui/common/cAppSkins.h"
#include "ui/main/fMain.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScreen>
#include <QTabBar>
#include <QTextStream>
#include <QThread>

namespace {

// Keeps events running for at least the given time, so that timers and painting go on; the 10 ms
// sleep keeps the loop from spinning.
void Wait(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        QTextStream(stderr) << "usage: arrange_screen <folder>\n";
        return 2;
    }
    // The details page's engine runs as root only without its sandbox.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    QApplication app(argc, argv);
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(folder.path());
    CreateGlobalPrefs();
    Prefs->SetCurrentDatabaseFilename(QString());
    TAppSkins::InstallSkinController();
    // Both managers live on the stack and are registered before the window is built. They must
    // outlive it, so the window is deleted first and the registrations are cleared after that.
    TFilterManager filters;
    SetFilterManager(&filters);
    TFieldListManager fieldLists;
    SetFieldListManager(&fieldLists);
    auto* form = new TfmMain;
    auto& root = static_cast<TComicRoot&>(*form->Root());
    const char* series[] = {"Batman", "Superman", "Wonder Woman", "Aquaman", "Flash", "Green Lantern",
                            "Zatanna", "Catwoman", "Nightwing", "Robin", "Hawkman", "Supergirl"};
    // The counter moves on at every test of the inner loop, the failing one included, not once per
    // series. Batman passes with 0 < 1, 1 < 2, 2 < 3 and 3 < 4, then stops at 4 < 1: four comics.
    // The counter is then 5, so Superman gets three, and so does each later series.
    int issue = 0;
    for (const char* name : series)
        for (int i = 0; i < 1 + (issue++ % 4); ++i) {
            auto* comic = static_cast<TComic*>(root.ItemList()->AddNew());
            comic->MainComicSection()->SetSeries(root.SeriesList()->GetLookupItemByName(QString::fromLatin1(name)));
            comic->SetIssueNr(i + 1);
            comic->ReleaseSearchString();
        }
    form->resize(1280, 780);
    form->show();
    QElapsedTimer timer;
    timer.start();
    // Events must run here for the window to get as far as its first layout. After 20 seconds the
    // program goes on regardless, so a missing layout shows in the pictures and not as a hang.
    while (form->LayoutInitializeCount() == 0 && timer.elapsed() < 20000)
        QApplication::processEvents();
    form->SetAlphabetBarVisible(true);
    int written = 0;
    for (const int skin : {kSkinDark, kSkinLight}) {
        Prefs->SetSkinType(skin);
        TAppSkins::ReapplySkin();
        form->SetSkin();
        for (const int layout : {0, 2, 3, 4, 6}) {
            form->SwitchLayout(layout, true);
            if (form->tcDetails)
                form->tcDetails->setCurrentIndex(1);
            // The new layout and skin are painted by events, so the picture is taken only after
            // these have had time to run.
            Wait(400);
            QPixmap shot;
            // The screen's own pixels are preferred, as they show what a person would see; the
            // window draws itself into a pixmap only when that grab gives nothing.
            if (QScreen* screen = form->screen())
                shot = screen->grabWindow(form->winId());
            if (shot.isNull())
                shot = form->grab();
            const QString name = QStringLiteral("layout-%1-%2.png").arg(layout).arg(skin == kSkinDark ? "dark" : "light");
            if (shot.save(folder.filePath(name)))
                ++written;
        }
    }
    form->SetUnattendedClose(true);
    form->close();
    delete form;
    SetFieldListManager(nullptr);
    SetFilterManager(nullptr);
    QTextStream(stdout) << written << " pictures in " << folder.path() << "\n";
    // Two skins by five layouts give ten pictures at most; a single saved one is enough for
    // success.
    return written > 0 ? 0 : 1;
}
