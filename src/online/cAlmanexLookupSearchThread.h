#pragma once
// One JSON look-up of the online reference database (the person pick list
// asks for creators and characters by name while the user types).
//
// How to use it:
//   auto* lookup = new TAlmanexLookupSearchThread(request, url, onResult, onEnd);
// The thread starts at once, posts the request's JSON text to the URL on an
// HTTP client of its own and frees itself when it ends. onResult runs on the
// graphical thread with the parsed reply (null when none), the error code
// (-1: none; else the reply's "response.code" or the HTTP error code) and
// the error text. onEnd runs after that, on the graphical thread, always
// (also after Abort); drop the reference there. Call Abort on a running
// look-up before starting the next one or before going away: onResult is
// then never called. Only the reply's "response" block is read here; the
// results are the caller's to read.
#include <QJsonObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class THttpClient;

using TAlmanexLookupSearchCallback =
    std::function<void(const QJsonObject* pResponse, int pErrorCode, const QString& pErrorMessage)>;

class TAlmanexLookupSearchThread final : public QThread {
public:
    // The request is copied: the caller may change or free its own at once.
    TAlmanexLookupSearchThread(const QJsonObject& request, const QString& url, TAlmanexLookupSearchCallback callback,
                               std::function<void()> onTerminate);
    ~TAlmanexLookupSearchThread() override;

    // From the graphical thread: the result callback is never called after
    // this; the transfer is interrupted; the end callback still runs.
    void Abort();

    // The biggest reply read (a person list is a few kilobytes).
    static constexpr qsizetype kMaxReplyBytes = 8 * 1024 * 1024;
    // Seconds one look-up may take.
    static constexpr int kTimeOutSeconds = 30;

protected:
    void run() override;

private:
    void Deliver();
    void InterruptTransfer();

    // Freed when the request is done (with its connection); the lock keeps
    // Abort from reaching a freed client.
    std::mutex mClientLock;
    std::unique_ptr<THttpClient> mHttpClient;
    QString mUrl;
    QJsonObject mRequest;
    std::unique_ptr<QJsonObject> mResponse;
    TAlmanexLookupSearchCallback mMethod;
    std::function<void()> mOnTerminate;
    std::atomic<bool> mAborted{false};
    int mErrorCode = -1;
    QString mErrorMessage;
    bool mIsSeverError = false;
};
