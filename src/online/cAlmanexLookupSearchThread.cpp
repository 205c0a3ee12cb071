/*
 * Posts one JSON request on a thread of its own and brings the outcome back to the graphical
 * thread. The worker fills the result fields and queues their delivery; the finished signal then
 * runs the end callback and deletes the object. An abort clears the result callback, so a delivery
 * already queued does nothing.
 */
#include "online/cAlmanexLookupSearchThread.h"

#include "platform/http/HttpClient.h"
#include "services/Logger.h"

#include <QJsonDocument>
#include <QJsonParseError>

TAlmanexLookupSearchThread::TAlmanexLookupSearchThread(const QJsonObject& request, const QString& url,
                                                       TAlmanexLookupSearchCallback callback,
                                                       std::function<void()> onTerminate)
    : mHttpClient(std::make_unique<THttpClient>())
    , mUrl(url)
    , mRequest(request)
    , mMethod(std::move(callback))
    , mOnTerminate(std::move(onTerminate))
{
    mHttpClient->SetTimeOut(kTimeOutSeconds);
    // Not Interrupt alone: an abort before the request starts must not be lost.
    mHttpClient->SetStopFlag(&mAborted);
    // The end callback, then the thread goes; both on the graphical thread.
    connect(
        this, &QThread::finished, this,
        [this] {
            if (mOnTerminate)
                mOnTerminate();
            deleteLater();
        },
        Qt::QueuedConnection);
    // Starting comes last: the worker uses the client at once, and the finished signal must
    // already be connected or the object would never be freed.
    start();
}

TAlmanexLookupSearchThread::~TAlmanexLookupSearchThread()
{
    // The transfer is interrupted first so that the wait is short; a QThread must not be destroyed
    // while it is still running.
    InterruptTransfer();
    wait();
}

void TAlmanexLookupSearchThread::InterruptTransfer()
{
    const std::lock_guard<std::mutex> guard(mClientLock);
    if (mHttpClient)
        mHttpClient->Interrupt();
}

void TAlmanexLookupSearchThread::Abort()
{
    mAborted.store(true);
    // Abort and Deliver both run on the graphical thread, so the callback needs no lock as long as
    // the worker leaves it alone.
    mMethod = nullptr;
    InterruptTransfer();
    requestInterruption();
}

void TAlmanexLookupSearchThread::run()
{
    try {
        mHttpClient->SetContentType(QStringLiteral("application/json"));
        const QByteArray body = QJsonDocument(mRequest).toJson(QJsonDocument::Compact);
        const THttpResponse reply = mHttpClient->Post(mUrl, body);
        const QByteArray data = reply.mBody.trimmed();
        if (!data.isEmpty() && data.size() <= kMaxReplyBytes) {
            QJsonParseError parseError{};
            const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
            if (parseError.error == QJsonParseError::NoError && document.isObject()) {
                mResponse = std::make_unique<QJsonObject>(document.object());
                const QJsonValue block = mResponse->value(QStringLiteral("response"));
                if (block.isObject()) {
                    const QJsonObject answer = block.toObject();
                    mIsSeverError = answer.value(QStringLiteral("isError")).toBool(false);
                    if (mIsSeverError) {
                        // An error reply without a numeric code keeps -1, so the message has to
                        // tell it from a success.
                        mErrorCode = answer.value(QStringLiteral("code")).toInt(-1);
                        mErrorMessage = answer.value(QStringLiteral("message")).toString();
                    }
                }
            } else if (reply.Ok()) {
                // A body that is no JSON object: no response, and say why.
                mErrorMessage = QStringLiteral("The reply of the look-up is not readable.");
                LogMessage(mErrorMessage, false, kLogError, CurrentLogLevel());
            }
        }
        // An HTTP failure overrides the error found in the body, but a parsed reply is kept, so
        // the callback can receive both. Status 301 leaves the body's values in place.
        if (!reply.Ok() && reply.mErrorCode != 301) {
            mErrorMessage = reply.mErrorMessage;
            mErrorCode = reply.mErrorCode;
        }
    } catch (...) {
        // An exception that left run would end the whole program.
        mErrorMessage = QStringLiteral("The look-up failed.");
    }
    {
        // One request per thread: its connection is not kept until the
        // thread object goes.
        const std::lock_guard<std::mutex> guard(mClientLock);
        mHttpClient.reset();
    }
    // This is queued before run returns, and so before the finished handler, which is why the
    // result callback comes ahead of the end callback.
    QMetaObject::invokeMethod(
        this, [this] { Deliver(); }, Qt::QueuedConnection);
}

void TAlmanexLookupSearchThread::Deliver()
{
    if (mAborted.load() || !mMethod)
        return;
    mMethod(mResponse.get(), mErrorCode, mErrorMessage);
}
