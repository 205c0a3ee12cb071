#pragma once
// The add screen's search worker: runs one online search on a copy of the
// screen's search with an HTTP client of its own and hands a further copy
// back on the graphical thread. A newer search or Stop aborts it without
// waiting; after Abort nothing of the old search reaches the screen except
// through the callback Abort names (none: nothing at all). The thread frees
// itself when it ends.
#include "online/cTesselSearch.h"

#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

class THttpClient;

class TSearchKVXAlmanexThread : public QThread {
    Q_OBJECT
public:
    using TSearchFinishedCallback = std::function<void(std::unique_ptr<TTesselSearch> search)>;
    using TTerminateCallback = std::function<void(TSearchKVXAlmanexThread* thread)>;

    // Copies the search with its ids and what it needs of the collection,
    // and starts at once. The log callback (the screen's message line) is
    // called on the graphical thread.
    static TSearchKVXAlmanexThread* Start(const TTesselSearch& search, TSearchFinishedCallback callback,
                                          TTerminateCallback onTerminate, TLogCallback log);

    // Graphical thread only: replaces the callback (empty: none), cuts the
    // log line and the terminate handler away unless kept, and stops the
    // running request. Does not wait.
    void Abort(TSearchFinishedCallback callback, bool keepTerminateHandler = true);
    bool IsAborted() const { return mAborted.load(); }

    // Threads of this kind that have not yet been freed (tests wait for 0).
    static int LiveCount();

protected:
    void run() override;

private:
    TSearchKVXAlmanexThread(std::unique_ptr<TTesselSearch> copy, TSearchFinishedCallback callback,
                            TTerminateCallback onTerminate, TLogCallback log);
    ~TSearchKVXAlmanexThread() override;
    void DeliverResult();
    void ForwardLog(const QString& message, bool error, int code);

    std::unique_ptr<TTesselSearch> mSearch;
    // What the reply's results need of the collection, taken at the start.
    std::shared_ptr<const TCollectionSnapshot> mSnapshot;
    std::unique_ptr<THttpClient> mIpwClient;
    TSearchFinishedCallback mCallback;
    TTerminateCallback mOnTerminate;
    TLogCallback mLog;
    std::atomic<bool> mAborted{false};
};
