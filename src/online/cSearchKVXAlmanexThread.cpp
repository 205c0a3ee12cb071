#include "online/cSearchKVXAlmanexThread.h"

#include "platform/http/HttpClient.h"

#include <QCoreApplication>

namespace {
std::atomic<int> gLiveThreads{0};

} // namespace

int TSearchKVXAlmanexThread::LiveCount()
{
    return gLiveThreads.load();
}

TSearchKVXAlmanexThread* TSearchKVXAlmanexThread::Start(const TTesselSearch& search, TSearchFinishedCallback callback,
                                                        TTerminateCallback onTerminate, TLogCallback log)
{
    auto* thread = new TSearchKVXAlmanexThread(CopySearch(search), std::move(callback), std::move(onTerminate),
                                               std::move(log));
    thread->mSnapshot = search.TakeCollectionSnapshot();
    // The object lives on the graphical thread, so its clean-up runs there.
    connect(thread, &QThread::finished, thread, [thread] {
        if (thread->mOnTerminate)
            thread->mOnTerminate(thread);
        thread->deleteLater();
    });
    thread->start();
    return thread;
}

TSearchKVXAlmanexThread::TSearchKVXAlmanexThread(std::unique_ptr<TTesselSearch> copy, TSearchFinishedCallback callback,
                                                 TTerminateCallback onTerminate, TLogCallback log)
    : mSearch(std::move(copy))
    , mCallback(std::move(callback))
    , mOnTerminate(std::move(onTerminate))
    , mLog(std::move(log))
{
    ++gLiveThreads;
    if (mSearch) {
        mIpwClient = std::make_unique<THttpClient>();
        mIpwClient->SetContentType(QStringLiteral("application/x-www-form-urlencoded"));
        // Stops every later request of the run too (details, covers).
        mIpwClient->SetStopFlag(&mAborted);
        mSearch->SetHttp(mIpwClient.get());
        // The copy never calls the screen directly: its messages pass the
        // abort check and reach the graphical thread by a blocking call.
        mSearch->setLogCallBack([this](const QString& message, bool error, int code) { ForwardLog(message, error, code); });
        mSearch->SetGUICallBack({});
    }
}

TSearchKVXAlmanexThread::~TSearchKVXAlmanexThread()
{
    // "finished" is sent just before the thread really ends.
    wait();
    // The copy must not keep pointing at this thread's client.
    if (mSearch)
        mSearch->SetHttp(nullptr);
    mSearch.reset();
    mIpwClient.reset();
    --gLiveThreads;
}

void TSearchKVXAlmanexThread::run()
{
    if (!mSearch)
        return;
    const TCollectionSnapshotScope collection(mSnapshot);
    mSearch->SearchOnline(true, false);
    if (mAborted.load())
        return;
    QMetaObject::invokeMethod(this, [this] { DeliverResult(); }, Qt::BlockingQueuedConnection);
}

void TSearchKVXAlmanexThread::DeliverResult()
{
    // Runs on the graphical thread, where Abort runs too: the callback seen
    // here is the one Abort left.
    if (!mCallback)
        return;
    std::unique_ptr<TTesselSearch> copy = CopySearch(*mSearch);
    // Nothing handed over may keep calling into this thread once it is gone.
    if (copy) {
        copy->setLogCallBack({});
        for (TTesselMatch* match : copy->Matches())
            match->setLogCallBack({});
    }
    const TSearchFinishedCallback callback = mCallback;
    callback(std::move(copy));
}

void TSearchKVXAlmanexThread::ForwardLog(const QString& message, bool error, int code)
{
    if (mAborted.load())
        return;
    QMetaObject::invokeMethod(
        this,
        [this, message, error, code] {
            if (!mAborted.load() && mLog)
                mLog(message, error, code);
        },
        Qt::BlockingQueuedConnection);
}

void TSearchKVXAlmanexThread::Abort(TSearchFinishedCallback callback, bool keepTerminateHandler)
{
    mCallback = std::move(callback);
    mLog = nullptr;
    if (!keepTerminateHandler)
        mOnTerminate = nullptr;
    mAborted.store(true);
    if (mIpwClient)
        mIpwClient->Interrupt();
    requestInterruption();
}
