/*
 * Runs one HTTP job at a time on its own thread and reports its end on the receiver's thread. The
 * worker and the finish handler share the state, so the client lives as long as either needs it.
 */
#include "services/BackgroundRequest.h"

#include "platform/http/HttpClient.h"
#include "services/cProxySettings.h"
#include "services/cVellorPrefs.h"

#include <QThread>

struct TBackgroundRequest::TState {
    THttpClient client;
    // Never cleared by the client: a stop before the transfer starts holds.
    std::atomic<bool> stop{false};
};

TBackgroundRequest::~TBackgroundRequest()
{
    Stop();
}

void TBackgroundRequest::Start(QObject* receiver, std::function<void(THttpClient& client)> work,
                               std::function<void()> done)
{
    Stop();
    auto state = std::make_shared<TState>();
    state->client.SetStopFlag(&state->stop);
    if (Prefs)
        Prefs->ProxySettings().InitIpwHttpClient(state->client);
    mState = state;
    mThread.reset(QThread::create([state, work = std::move(work)] { work(state->client); }));
    QThread* thread = mThread.get();
    // The stop flag is tested first because the handler may arrive after this object is gone; the
    // destructor has set the flag by then, so no member is touched.
    QObject::connect(thread, &QThread::finished, receiver, [this, state, thread, done = std::move(done)] {
        // A stopped or replaced request's end is not this one's.
        if (state->stop.load() || mThread.get() != thread)
            return;
        mThread->wait();
        // Cleared before done runs, so done sees Running() as false and may call Start() again.
        mThread.reset();
        mState.reset();
        if (done)
            done();
    });
    mThread->start();
}

bool TBackgroundRequest::Running() const
{
    return mThread != nullptr;
}

void TBackgroundRequest::Stop()
{
    if (!mThread)
        return;
    // The flag comes before the interrupt, so a transfer that has not begun yet is stopped too.
    mState->stop.store(true);
    mState->client.Interrupt();
    mThread->wait();
    mThread.reset();
    mState.reset();
}
