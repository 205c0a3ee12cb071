// A picture of the main window on a collection file, for a person to look
// at: scripts/main-screenshot.sh runs it under a virtual X server.
//   main_screen <collection file> <picture.png>
#include "filters/cFieldListManager.h"
#include "filters/cFilterManager.h"
#include "services/cComicPrefs.h"
#include "ui/main/fMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 3) {
        QTextStream(stderr) << "usage: main_screen <collection file> <picture.png>\n";
        return 2;
    }
    // The window opens the file named first on its command line, and its
    // close saves what it opened: it is given a copy, so the collection
    // shown is never written (nor its lock file, nor its folder).
    QTemporaryDir copyFolder;
    const QString original = QFile::decodeName(argv[1]);
    const QString copy = copyFolder.filePath(QFileInfo(original).fileName());
    if (!copyFolder.isValid() || !QFile::copy(original, copy)) {
        QTextStream(stderr) << "main_screen: cannot copy " << original << "\n";
        return 1;
    }
    QByteArray copyArgument = QFile::encodeName(copy);
    std::vector<char*> programArguments(argv, argv + argc);
    programArguments[1] = copyArgument.data();
    programArguments.push_back(nullptr);
    int programArgumentCount = argc;
    QApplication app(programArgumentCount, programArguments.data());
    const QStringList arguments = QCoreApplication::arguments();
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
