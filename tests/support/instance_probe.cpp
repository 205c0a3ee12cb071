// Plays one start of the program for the single-instance tests:
//   instance_probe <name> [file]
// A first instance prints "first-ready", then "activated:<caption>" (and
// "open:<path>" when the later start handed over a file) when a later start
// asks for it, and ends. A later start hands over the file it was given,
// prints "second" and ends with 0.
#include "app/cInstanceChecker.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString name = QString::fromLocal8Bit(argv[1]);
    if (!TInstanceChecker::RegisterInstance(name)) {
        TInstanceChecker::BringToFront(name, argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString());
        std::printf("second\n");
        std::fflush(stdout);
        return 0;
    }
    TInstanceChecker::Listen(name, [](const TInstanceChecker::TRequest& request) {
        std::printf("activated:%s\n", request.caption.toUtf8().constData());
        if (!request.filePath.isEmpty())
            std::printf("open:%s\n", request.filePath.toUtf8().constData());
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    std::printf("first-ready\n");
    std::fflush(stdout);
    QTimer::singleShot(20000, [] { QCoreApplication::exit(1); });
    const int rc = app.exec();
    TInstanceChecker::Release();
    return rc;
}
