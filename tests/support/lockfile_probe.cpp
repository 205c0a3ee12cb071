// Plays another instance of the program on a lock file for the two-process
// lock-file tests:
//   lockfile_probe register <collection> <w|r> <computer> <user>
//   lockfile_probe unregister <collection> <computer> <user>
//   lockfile_probe hold <collection> <milliseconds>
//   lockfile_probe as <uid> <one of the above>   (run by root: acts as that user)
// register and unregister print one line "result=.. readonly=.. forced=..
// openerror=.. message=.."; hold takes the lock file exclusively as an
// instance in the middle of its update does, prints "held", waits and ends.
#include "storage/cLockFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <cstdio>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

int Register(const QString& collection, bool writable, const QString& pc, const QString& user)
{
    TLockFile lock(TLockClient{pc, user});
    QString message;
    bool openError = false;
    const bool result = lock.RegisterWithLockFile(collection, writable, message, openError);
    std::printf("result=%d readonly=%d forced=%d openerror=%d message=%s\n", result, lock.ReadOnlyMode(),
                lock.ForcedReadOnly(), openError, message.toUtf8().constData());
    return 0;
}

int Unregister(const QString& collection, const QString& pc, const QString& user)
{
    TLockFile lock(TLockClient{pc, user});
    std::printf("result=%d\n", lock.UnregisterWithLockFile(collection));
    return 0;
}

int Hold(const QString& collection, int milliseconds)
{
    const QByteArray name = QFile::encodeName(TLockFile::GetLockFileName(collection));
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
        return 1;
    std::printf("held\n");
    std::fflush(stdout);
    QThread::msleep(static_cast<unsigned long>(milliseconds));
    ::close(fd);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    if (args.size() > 3 && args[1] == QLatin1String("as")) {
        // Another user of the computer, with a group of its own.
        const auto id = static_cast<uid_t>(args[2].toUInt());
        if (::setgroups(0, nullptr) != 0 || ::setgid(id) != 0 || ::setuid(id) != 0)
            return 3;
        args.remove(1, 2);
    }
    if (args.size() == 6 && args[1] == QLatin1String("register"))
        return Register(args[2], args[3] == QLatin1String("w"), args[4], args[5]);
    if (args.size() == 5 && args[1] == QLatin1String("unregister"))
        return Unregister(args[2], args[3], args[4]);
    if (args.size() == 4 && args[1] == QLatin1String("hold"))
        return Hold(args[2], args[3].toInt());
    return 2;
}
