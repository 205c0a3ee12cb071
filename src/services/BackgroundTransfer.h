#pragma once
// One HTTP transfer that the graphical thread waits for without blocking:
// the transfer runs on a worker thread while the caller's windows keep
// painting, and a stop of the running process (its Cancel button, Escape)
// interrupts it. Called on any other thread the work simply runs there.
#include "platform/http/HttpClient.h"

#include <functional>

class TProcess;

using TTransfer = std::function<THttpResponse(THttpClient& client)>;
using TClientWork = std::function<void(THttpClient& client)>;

// Runs the work with the client and returns when it is done. process, when
// nil, is the one named by the innermost TTransferProcessScope of this
// thread; without any, paint and timer events are processed but no user
// input, so no click starts a second request meanwhile. tick, when set,
// runs on the calling thread about every 10 ms while it waits. False, and
// nothing run, when the client is already in a transfer (a request started
// from inside the wait of another).
bool RunClientWorkInBackground(THttpClient& client, const TClientWork& work, TProcess* process = nullptr,
                               const std::function<void()>& tick = {});
// The same for one request; a busy client gives a failed reply.
THttpResponse RunTransferInBackground(THttpClient& client, const TTransfer& transfer, TProcess* process = nullptr,
                                      const std::function<void()>& tick = {});
// True while a transfer of the client runs through the routines above.
bool IsClientBusy(const THttpClient& client);
// How many waits of the routines above run on the graphical thread now: a
// window must not be freed while one of them runs under it.
int GraphicalTransferWaits();
// Interrupts every transfer running through the routines above, as a stop
// of its process would (closing the program cancels the online work).
void InterruptAllTransfers();

// Names the process whose stop interrupts the transfers started on this
// thread while the scope lives.
class TTransferProcessScope {
public:
    explicit TTransferProcessScope(TProcess* process);
    ~TTransferProcessScope();
    TTransferProcessScope(const TTransferProcessScope&) = delete;
    TTransferProcessScope& operator=(const TTransferProcessScope&) = delete;

private:
    TProcess* mPrevious;
};
