/*
 * Runs blocking client work on a helper thread while the graphical thread keeps handling events,
 * and returns only when the work is finished. Off the graphical thread the work simply runs in
 * place. A set of busy clients, guarded by gBusyLock, refuses a second use of the same client and
 * lets InterruptAllTransfers() reach those at work.
 */
#include "services/BackgroundTransfer.h"

#include "services/fProcess.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>

namespace {
bool OnGraphicalThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// One per thread: a scope set on the graphical thread is not seen by the helper thread.
thread_local TProcess* tCurrentProcess = nullptr;

std::mutex gBusyLock;
// The caller must hold gBusyLock while using the set.
std::set<THttpClient*>& BusyClients()
{
    static std::set<THttpClient*> clients;
    return clients;
}

// Marks the client busy for the scope; false when it already was.
class TBusyMark {
public:
    explicit TBusyMark(THttpClient& client) : mClient(client)
    {
        std::lock_guard<std::mutex> guard(gBusyLock);
        mTaken = BusyClients().insert(&client).second;
    }
    ~TBusyMark()
    {
        // Only the mark that made the entry removes it; otherwise a refused second call would free
        // the client while the first is still using it.
        if (!mTaken)
            return;
        std::lock_guard<std::mutex> guard(gBusyLock);
        BusyClients().erase(&mClient);
    }
    TBusyMark(const TBusyMark&) = delete;
    TBusyMark& operator=(const TBusyMark&) = delete;
    bool Taken() const { return mTaken; }

private:
    THttpClient& mClient;
    bool mTaken = false;
};

// A count and not a flag, because an event handled during one wait can start a transfer on another
// client, which makes it 2.
std::atomic<int> gGraphicalWaits{0};

class TWaitCount {
public:
    TWaitCount() { ++gGraphicalWaits; }
    ~TWaitCount() { --gGraphicalWaits; }
    TWaitCount(const TWaitCount&) = delete;
    TWaitCount& operator=(const TWaitCount&) = delete;
};
} // namespace

TTransferProcessScope::TTransferProcessScope(TProcess* process) : mPrevious(tCurrentProcess)
{
    tCurrentProcess = process;
}

TTransferProcessScope::~TTransferProcessScope()
{
    tCurrentProcess = mPrevious;
}

bool IsClientBusy(const THttpClient& client)
{
    std::lock_guard<std::mutex> guard(gBusyLock);
    return BusyClients().count(const_cast<THttpClient*>(&client)) > 0;
}

int GraphicalTransferWaits()
{
    return gGraphicalWaits.load();
}

void InterruptAllTransfers()
{
    // Held during the interrupts, so no client can drop its mark and be destroyed halfway through
    // the loop.
    std::lock_guard<std::mutex> guard(gBusyLock);
    for (THttpClient* client : BusyClients())
        client->Interrupt();
}

bool RunClientWorkInBackground(THttpClient& client, const TClientWork& work, TProcess* process,
                               const std::function<void()>& tick)
{
    TBusyMark busy(client);
    // The events handled below can lead back here with the same client; that inner call gets false
    // and its work does not run.
    if (!busy.Taken())
        return false;
    if (!process)
        process = tCurrentProcess;
    // Here an exception from the work reaches the caller, whereas on the helper thread it is
    // swallowed, since leaving the thread would end the program.
    if (!OnGraphicalThread()) {
        work(client);
        return true;
    }
    const TWaitCount counted;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        try {
            work(client);
        } catch (...) {
            // The work reports its own failures; nothing may leave the thread.
        }
        done.store(true);
    });
    while (!done.load()) {
        // Repeated on each pass, about every 10 ms, until the work returns.
        if (process && process->Stopped())
            client.Interrupt();
        // Runs on the graphical thread and must not throw: the helper thread would still be
        // unjoined, which ends the program.
        if (tick)
            tick();
        if (process && process->Running())
            process->ProgressForm().ProcessMessages();
        else
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(10);
    }
    // The thread refers to local variables of this function, so it must end before they do.
    worker.join();
    return true;
}

THttpResponse RunTransferInBackground(THttpClient& client, const TTransfer& transfer, TProcess* process,
                                      const std::function<void()>& tick)
{
    THttpResponse response;
    // The response is written by the worker and read only after the join, so it needs no lock. A
    // failure of the transfer and a busy client both come back as an error code in the response.
    const bool ran = RunClientWorkInBackground(
        client,
        [&response, &transfer](THttpClient& worker) {
            try {
                response = transfer(worker);
            } catch (...) {
                response.mErrorCode = HttpError::kOtherBase;
                response.mErrorMessage = QStringLiteral("The transfer failed.");
            }
        },
        process, tick);
    if (!ran) {
        response.mErrorCode = HttpError::kOtherBase;
        response.mErrorMessage = QStringLiteral("Another request of this connection is still running.");
    }
    return response;
}
