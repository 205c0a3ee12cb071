/*
 * Runs one download on its own thread and hands the outcome to other threads as queued calls. The
 * constructor starts the thread; run() repeats the request until it has text, the attempts are
 * used up or Abort is called. Abort and run() share the current client under mClientLock, so a
 * request in progress can be interrupted from another thread.
 */
#include "services/cAsyncHTTPThread.h"

#include "platform/http/HttpClient.h"

#include <QCoreApplication>
#include <QPointer>

namespace {
// The local static is built on first use, so a handler can be installed at any point of program
// start.
TAsyncHTTPThread::TErrorHandler& ErrorHandler()
{
    static TAsyncHTTPThread::TErrorHandler handler;
    return handler;
}
} // namespace

TAsyncHTTPThread::TAsyncHTTPThread(const QString& pURL, const QStringList* pParameters, int pTimeOut, bool pPost,
                                   bool pShowErrors, int pNrRetries, QObject* context, TCallback pCallback, TEndedCallback pOnEnded)
    : mURL(pURL), mParameters(pParameters ? *pParameters : QStringList()), mTimeOut(pTimeOut), mPost(pPost),
      mShowErrors(pShowErrors), mNrRetries(pNrRetries), mContext(context), mCallback(std::move(pCallback)),
      mOnEnded(std::move(pOnEnded))
{
    // Last step, as run() may read the members at once.
    start();
}

TAsyncHTTPThread::~TAsyncHTTPThread()
{
    Abort();
    wait();
}

void TAsyncHTTPThread::Abort()
{
    // Set before taking the lock: run() then either sees the flag when it publishes its client, or
    // has published it already and gets interrupted here.
    mAborted.store(true);
    mDeliveryStopped->store(true);
    std::lock_guard<std::mutex> guard(mClientLock);
    if (mClient)
        mClient->Interrupt();
}

void TAsyncHTTPThread::SetErrorHandler(TErrorHandler handler)
{
    ErrorHandler() = std::move(handler);
}

void TAsyncHTTPThread::run()
{
    QString reply;
    const QString joined = mParameters.join(QLatin1Char('&'));
    // mNrRetries counts all attempts: 3 means at most three requests, 0 none. An empty reply is
    // tried again.
    for (int attempt = 0; attempt < mNrRetries && reply.isEmpty() && !mAborted.load() && mCallback; ++attempt) {
        THttpClient client;
        client.SetTimeOut(mTimeOut);
        {
            std::lock_guard<std::mutex> guard(mClientLock);
            if (mAborted.load())
                break;
            mClient = &client;
        }
        THttpResponse response;
        if (mPost) {
            client.SetContentType(QStringLiteral("application/x-www-form-urlencoded"));
            response = client.Post(mURL, joined.toUtf8());
        } else {
            const QString address = joined.isEmpty()
                ? mURL
                : mURL + (mURL.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + joined;
            response = client.Get(address);
        }
        {
            // Cleared under the lock before the client leaves scope, so Abort never reaches a
            // destroyed one.
            std::lock_guard<std::mutex> guard(mClientLock);
            mClient = nullptr;
        }
        if (response.Ok())
            reply = response.BodyText();
        else
            mLastErrorCode.store(response.mErrorCode);
    }
    if (!mAborted.load() && !reply.isEmpty() && mCallback && mContext) {
        QMetaObject::invokeMethod(
            mContext,
            [callback = mCallback, reply, stopped = mDeliveryStopped] {
                if (!stopped->load())
                    callback(reply);
            },
            Qt::QueuedConnection);
    }
    if (mOnEnded && mContext)
        QMetaObject::invokeMethod(mContext, mOnEnded, Qt::QueuedConnection);
    const int errorCode = mLastErrorCode.load();
    if (mShowErrors && errorCode > 0 && ErrorHandler() && QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [errorCode] { if (ErrorHandler()) ErrorHandler()(errorCode); },
            Qt::QueuedConnection);
    }
}
