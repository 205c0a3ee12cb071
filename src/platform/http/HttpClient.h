#pragma once
// A blocking HTTP client on libcurl. Each client owns one curl handle and is
// used by one thread at a time (the graphical thread's shared client, or one
// per worker thread). Only http and https are spoken; plain http only to the
// loopback host, so a service address can point at a local test server but
// nothing leaves the machine unencrypted.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

// Error codes of a failed request, in the socket numbering the connection
// error texts are keyed by. An HTTP status of 300 or above is reported as
// its own number (301, 404, 503...).
namespace HttpError {
inline constexpr int kNone = 0;
inline constexpr int kNetworkDown = 10050;
inline constexpr int kNetworkUnreachable = 10051;
inline constexpr int kConnectionAborted = 10053;
inline constexpr int kConnectionReset = 10054;
inline constexpr int kTimedOut = 10060;
inline constexpr int kConnectionRefused = 10061;
inline constexpr int kHostNotFound = 11001;
// Any other failure of the transfer: this base plus libcurl's code.
inline constexpr int kOtherBase = 30000;
// The address was refused before anything was sent (scheme, plain http
// to a remote host, malformed).
inline constexpr int kAddressRefused = 39001;
} // namespace HttpError

struct THttpProxy {
    QString mServer;
    QString mPort;
    QString mUserID;
    QString mPassword;
};

struct THttpResponse {
    // 0 when a reply with a status below 300 arrived.
    int mErrorCode = HttpError::kNone;
    QString mErrorMessage;
    // The status of the last reply ("HTTP/1.1 200 OK"), empty when none came.
    QString mStatusLine;
    int mStatusCode = 0;
    QByteArray mBody;

    bool Ok() const { return mErrorCode == HttpError::kNone; }
    QString BodyText() const { return QString::fromUtf8(mBody); }
};

class THttpClient {
public:
    THttpClient();
    ~THttpClient();
    THttpClient(const THttpClient&) = delete;
    THttpClient& operator=(const THttpClient&) = delete;

    // Whole-request time-out in seconds (0: none).
    void SetTimeOut(int seconds) { mTimeOutSeconds = seconds; }
    int TimeOut() const { return mTimeOutSeconds; }
    void SetContentType(const QString& value) { mContentType = value; }
    const QString& ContentType() const { return mContentType; }
    // Reuse of TLS sessions between requests of this client.
    void SetReuseSslSession(bool value) { mReuseSslSession = value; }
    bool ReuseSslSession() const { return mReuseSslSession; }
    // A server name empty means a direct connection.
    void SetProxy(const THttpProxy& proxy) { mProxy = proxy; }
    const THttpProxy& Proxy() const { return mProxy; }
    // Redirects are followed only to addresses the client may send to
    // (IsAllowedUrl), at most MaxRedirects hops (10 unless set).
    void SetFollowRedirects(bool value) { mFollowRedirects = value; }
    bool FollowRedirects() const { return mFollowRedirects; }
    void SetMaxRedirects(int value) { mMaxRedirects = value; }
    int MaxRedirects() const { return mMaxRedirects; }
    // The Accept header of every request; none when empty.
    void SetAccept(const QString& value) { mAccept = value; }
    const QString& Accept() const { return mAccept; }

    // Further header lines of every request ("Name: value"); a line with a
    // line break is not sent.
    void SetExtraHeaders(const QStringList& lines) { mExtraHeaders = lines; }
    const QStringList& ExtraHeaders() const { return mExtraHeaders; }

    THttpResponse Get(const QString& url);
    // Posts the body with the client's content type.
    THttpResponse Post(const QString& url, const QByteArray& body);
    // The same for a request that changes data on the service: sent on a
    // connection of its own that is closed afterwards. libcurl resends a
    // request whose reused connection turns out dead, which would store
    // the change twice; a fresh connection is never resent.
    THttpResponse PostOnce(const QString& url, const QByteArray& body);

    // Stops the running request from any thread; it ends with
    // kConnectionAborted. The flag is cleared when the next request starts.
    void Interrupt() { mInterrupted.store(true); }
    bool Interrupted() const { return mInterrupted.load(); }
    // A flag of the caller's that stops every request while it is set, and
    // that the client never clears: a stop set before a request starts is not
    // lost, as an Interrupt would be. Nil (the default): none.
    void SetStopFlag(const std::atomic<bool>* flag) { mStopFlag = flag; }

    // The status line of the last request ("" before any).
    const QString& StatusLine() const { return mLastStatusLine; }

    // --- Transfer progress ---
    // Called on the transferring thread while a reply arrives: bytes
    // received so far and bytes announced (0 while unknown). Nil: none.
    using TProgressHandler = std::function<void(qint64 received, qint64 total)>;
    void SetProgressHandler(TProgressHandler handler) { mProgressHandler = std::move(handler); }

    // True for http(s) addresses the client may send to: https anywhere,
    // http only to 127.0.0.1, ::1 or localhost.
    static bool IsAllowedUrl(const QString& url);

private:
    THttpResponse Perform(const QString& url, const QByteArray* postBody, bool freshConnection = false);
    // One request; redirectTo gets the Location of a redirect reply.
    THttpResponse PerformOnce(const QString& url, const QByteArray* postBody, QString& redirectTo,
                              bool freshConnection);

    struct Handle;
    std::unique_ptr<Handle> mHandle;
    int mTimeOutSeconds = 90;
    QString mContentType;
    bool mReuseSslSession = true;
    bool mFollowRedirects = false;
    int mMaxRedirects = 10;
    QString mAccept;
    QStringList mExtraHeaders;
    THttpProxy mProxy;
    std::atomic<bool> mInterrupted{false};
    const std::atomic<bool>* mStopFlag = nullptr;
    QString mLastStatusLine;
    TProgressHandler mProgressHandler;
};

// The first run of three digits in a status line, as a number; 0 when none.
int StatusCodeFromLine(const QString& statusLine);
// A failed request's error code in a few words ("host not found", "the
// server answered with status 404"); empty for kNone.
QString HttpFailureReason(int errorCode);
