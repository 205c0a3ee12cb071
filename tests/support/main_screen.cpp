// A picture of the main window on a collection file, for a person to look
// at: scripts/main-screenshot.sh runs it under a virtual X server.
//   main_screen <collection file> <picture.png>
#include "filters/cFieldListManager.h"
#include "filters/cFilterManager.h"
#include "services/cComicPrefs.h"
#include "ui/main/fMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScreen>
#include <QTextStream>
#include <QThread>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 3) {
        QTextStream(stderr) << "usage: main_screen <collection file> <picture.png>\n";
        return 2;
    }
    // The program opens the file named first on its command line.
    CreateGlobalPrefs();
    // The managers the program keeps for its whole run; the window loads
    // their presets and filters.
    TFilterManager filters;
    SetFilterManager(&filters);
    TFieldListManager fieldLists;
    SetFieldListManager(&fieldLists);
    auto* form = new TfmMain;
    form->show();
    QElapsedTimer timer;
    timer.start();
    while (form->LayoutInitializeCount() == 0 && timer.elapsed() < 20000)
        QApplication::processEvents();
    for (int i = 0; i < 50; ++i) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    QPixmap shot;
    if (QScreen* screen = form->screen())
        shot = screen->grabWindow(form->winId());
    if (shot.isNull())
        shot = form->grab();
    const bool saved = shot.save(arguments.at(2));
    form->SetUnattendedClose(true);
    form->close();
    delete form;
    SetFieldListManager(nullptr);
    SetFilterManager(nullptr);
    return saved ? 0 : 1;
}
