// Plays one start of the program for the single-instance tests:
//   instance_probe <name>
// A first instance prints "first-ready", then "activated:<caption>" when a
// later start asks for it, and ends. A later start prints "second" and ends
// with 0 after handing over.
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
        TInstanceChecker::BringToFront(name);
        std::printf("second\n");
        std::fflush(stdout);
        return 0;
    }
    TInstanceChecker::Listen(name, [](const QString& caption) {
        std::printf("activated:%s\n", caption.toUtf8().constData());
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
