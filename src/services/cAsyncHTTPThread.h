#pragma once
// A download on a thread of its own: up to a number of attempts, each with a
// fresh HTTP client, until a reply arrives. The reply text is handed to the
// completion on the context object's thread (the graphical thread) as a
// queued call, so the thread never waits for that thread and the owner can
// stop and wait for it at any time.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class THttpClient;

class TAsyncHTTPThread : public QThread {
    Q_OBJECT
public:
    using TCallback = std::function<void(const QString& reply)>;
    // Shows an HTTP error code to the user; installed by the window layer.
    using TErrorHandler = std::function<void(int errorCode)>;

    using TEndedCallback = std::function<void()>;

    // Starts at once. Parameters ("name=value") go into the query of a GET
    // and form the body of a POST. The completion runs only when the thread
    // was not aborted and the reply is not empty; pOnEnded runs after it in
    // every case, so an owner learns of downloads that brought nothing.
    TAsyncHTTPThread(const QString& pURL, const QStringList* pParameters, int pTimeOut, bool pPost, bool pShowErrors,
                     int pNrRetries, QObject* context, TCallback pCallback, TEndedCallback pOnEnded = {});
    // Aborts a running download and waits for the thread.
    ~TAsyncHTTPThread() override;

    void Abort();
    bool Aborted() const { return mAborted.load(); }
    // The last error code an attempt saw (0 when none).
    int LastErrorCode() const { return mLastErrorCode.load(); }

    static void SetErrorHandler(TErrorHandler handler);

protected:
    void run() override;

private:
    QString mURL;
    QStringList mParameters;
    int mTimeOut;
    bool mPost;
    bool mShowErrors;
    int mNrRetries;
    QObject* mContext;
    TCallback mCallback;
    TEndedCallback mOnEnded;
    std::atomic<bool> mAborted{false};
    std::atomic<int> mLastErrorCode{0};
    std::mutex mClientLock;
    THttpClient* mClient = nullptr;
    // Outlives the thread object: a reply already queued to the graphical
    // thread is dropped when the thread was aborted (or freed) before it ran.
    std::shared_ptr<std::atomic<bool>> mDeliveryStopped = std::make_shared<std::atomic<bool>>(false);
};
