#include "storage/cBackgroundCopies.h"

#include "storage/cKVXBackup.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct TCopyJob {
    std::thread worker;
    TCopyDone done;
    QString error;
    bool finished = false;
};

std::atomic<bool> gEnabled{false};
std::mutex gMutex;
std::vector<std::unique_ptr<TCopyJob>> gJobs;
// Guarded by gMutex; workers wait on gReleased while it is set.
bool gHeld = false;
std::condition_variable gReleased;

// Takes the finished jobs (or, with all, every job) out of the list, so that
// an outcome that opens a dialog, and so runs the event loop again, is never
// handed back twice.
std::vector<std::unique_ptr<TCopyJob>> TakeJobs(bool all)
{
    std::vector<std::unique_ptr<TCopyJob>> taken;
    std::lock_guard lock(gMutex);
    for (auto it = gJobs.begin(); it != gJobs.end();) {
        if (all || (*it)->finished) {
            taken.push_back(std::move(*it));
            it = gJobs.erase(it);
        } else {
            ++it;
        }
    }
    return taken;
}

void HandBack(std::vector<std::unique_ptr<TCopyJob>> jobs)
{
    for (auto& job : jobs) {
        if (job->worker.joinable())
            job->worker.join();
        if (job->done)
            job->done(job->error);
    }
}

void HandBackFinished()
{
    HandBack(TakeJobs(false));
}

// The descriptor was opened by the caller; the file object that reads it is
// made on the thread that uses it.
QString CopyDescriptor(int fd, const QString& destination)
{
    QFile input;
    if (!input.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return input.errorString();
    }
    QString error;
    if (!CopyOpenFileThroughTemporary(input, destination, error) && error.isEmpty())
        error = QStringLiteral("the copy failed");
    return error;
}

void WaitWhileHeld()
{
    std::unique_lock lock(gMutex);
    gReleased.wait(lock, [] { return !gHeld; });
}

void RunCopy(TCopyJob* job, int fd, QString destination)
{
    WaitWhileHeld();
    const QString error = CopyDescriptor(fd, destination);
    {
        std::lock_guard lock(gMutex);
        job->error = error;
        job->finished = true;
    }
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &HandBackFinished, Qt::QueuedConnection);
}

// A descriptor for reading the source now; -1 with the reason otherwise.
int OpenSource(const QString& source, QString& error)
{
    if (!QFileInfo(source).isFile()) {
        error = QStringLiteral("not a regular file");
        return -1;
    }
    const int fd = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        error = QString::fromLocal8Bit(std::strerror(errno));
    return fd;
}

} // namespace

void SetBackgroundCopiesEnabled(bool enabled)
{
    gEnabled = enabled;
}

bool BackgroundCopiesEnabled()
{
    return gEnabled;
}

bool CopyInBackground(const QString& source, const QString& destination, TCopyDone done)
{
    QString error;
    const int fd = OpenSource(source, error);
    if (fd < 0 || !gEnabled) {
        if (fd >= 0)
            error = CopyDescriptor(fd, destination);
        if (done)
            done(error);
        return error.isEmpty();
    }
    auto job = std::make_unique<TCopyJob>();
    job->done = std::move(done);
    std::lock_guard lock(gMutex);
    job->worker = std::thread(RunCopy, job.get(), fd, destination);
    gJobs.push_back(std::move(job));
    return true;
}

void WaitForBackgroundCopies()
{
    // Copies under way are needed now, so a hold lets them go; with none
    // under way (a load waits before it starts its own) the hold stays.
    if (PendingBackgroundCopies() > 0)
        ReleaseBackgroundCopies();
    HandBack(TakeJobs(true));
}

int PendingBackgroundCopies()
{
    std::lock_guard lock(gMutex);
    return static_cast<int>(gJobs.size());
}

void HoldBackgroundCopies()
{
    std::lock_guard lock(gMutex);
    gHeld = true;
}

void ReleaseBackgroundCopies()
{
    {
        std::lock_guard lock(gMutex);
        if (!gHeld)
            return;
        gHeld = false;
    }
    gReleased.notify_all();
}

bool BackgroundCopiesHeld()
{
    std::lock_guard lock(gMutex);
    return gHeld;
}
