#pragma once
// A request that the graphical thread does not wait for: it runs on a worker
// thread with a client of its own (the proxy applied), while the window keeps
// taking input, and its end is handed back through the event loop.
#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

class QThread;
class THttpClient;

class TBackgroundRequest {
public:
    TBackgroundRequest() = default;
    ~TBackgroundRequest();
    TBackgroundRequest(const TBackgroundRequest&) = delete;
    TBackgroundRequest& operator=(const TBackgroundRequest&) = delete;

    // Runs work on a worker; then done runs on the receiver's thread, unless
    // the receiver is gone or the request was stopped. A running request is
    // stopped first.
    void Start(QObject* receiver, std::function<void(THttpClient& client)> work, std::function<void()> done);
    bool Running() const;
    // Stops the request and waits the moment its end takes; done is not run.
    void Stop();

private:
    struct TState;
    std::unique_ptr<QThread> mThread;
    std::shared_ptr<TState> mState;
};
