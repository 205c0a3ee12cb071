/*
 * Performs blocking HTTP requests through one libcurl handle that is kept between requests. Get,
 * Post and PostOnce all go through Perform, which follows redirects itself and calls PerformOnce
 * for each hop. PerformOnce checks the address, sets every option anew and turns the outcome into
 * a response, while the callbacks collect the body and status line and poll the two cancel flags.
 * The free functions at the end turn status lines and error codes into numbers and readable text.
 */
#include "platform/http/HttpClient.h"

#include <QRegularExpression>
#include <QUrl>
#include <cerrno>
#include <curl/curl.h>
#include <mutex>

namespace {
// A reply larger than this is not a reply of our services.
constexpr qsizetype kMaxBodyBytes = qsizetype(512) * 1024 * 1024;

// Every handle's constructor comes through here, so libcurl's global setup runs exactly once even
// when several threads create clients together.
void GlobalInitOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// State of one hop, passed to the callbacks as their user pointer. It lives on PerformOnce's
// stack, and the pointers in it lead to members of the client.
struct TTransfer {
    QByteArray body;
    QString statusLine;
    bool tooLarge = false;
    const std::atomic<bool>* interrupted = nullptr;
    const std::atomic<bool>* stop = nullptr;
    const THttpClient::TProgressHandler* progress = nullptr;
};

// Returning fewer bytes than were offered makes libcurl end the transfer with a write error;
// tooLarge lets PerformOnce tell that case from other failures. The size is tested before
// appending, so the body never grows past the limit. The bytes counted are those after content
// decoding.
size_t WriteBody(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<TTransfer*>(user);
    const size_t bytes = size * count;
    if (transfer->body.size() + qsizetype(bytes) > kMaxBodyBytes) {
        transfer->tooLarge = true;
        return 0;
    }
    transfer->body.append(data, qsizetype(bytes));
    return bytes;
}

// Called once per header line, which is not null-terminated, hence the explicit length. A later
// status line replaces an earlier one, so the final reply's line remains.
size_t ReadHeader(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<TTransfer*>(user);
    const size_t bytes = size * count;
    const QByteArray line(data, qsizetype(bytes));
    // Each reply (a redirect, "100 Continue") starts with its own status line.
    if (line.startsWith("HTTP/"))
        transfer->statusLine = QString::fromLatin1(line).trimmed();
    return bytes;
}

// libcurl also calls this while no data moves, which lets a stalled transfer be cancelled. A
// nonzero result ends it with CURLE_ABORTED_BY_CALLBACK, reported as kConnectionAborted.
int Progress(void* user, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t, curl_off_t)
{
    const auto* transfer = static_cast<const TTransfer*>(user);
    if (transfer->progress && *transfer->progress)
        (*transfer->progress)(qint64(downloaded), qint64(downloadTotal));
    const bool stopped = transfer->stop && transfer->stop->load();
    return stopped || transfer->interrupted->load() ? 1 : 0;
}

// Maps libcurl's result to the program's codes, using the system's errno where one result covers
// several causes. Anything unlisted keeps its number above kOtherBase, so a failed certificate
// check (60) becomes kOtherBase + 60.
int ErrorCodeFor(CURLcode result, long osErrno)
{
    switch (result) {
    case CURLE_OPERATION_TIMEDOUT:
        return HttpError::kTimedOut;
    case CURLE_ABORTED_BY_CALLBACK:
        return HttpError::kConnectionAborted;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return HttpError::kHostNotFound;
    case CURLE_COULDNT_CONNECT:
        switch (osErrno) {
        case ENETDOWN:
            return HttpError::kNetworkDown;
        case ENETUNREACH:
        case EHOSTUNREACH:
            return HttpError::kNetworkUnreachable;
        case ETIMEDOUT:
            return HttpError::kTimedOut;
        default:
            return HttpError::kConnectionRefused;
        }
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        return osErrno == ECONNABORTED ? HttpError::kConnectionAborted : HttpError::kConnectionReset;
    default:
        return HttpError::kOtherBase + int(result);
    }
}

bool IsLoopbackHost(const QString& host)
{
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("::1")
        || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
}
// Set by the test runs (and usable by anyone trying the program against the
// fake services): nothing leaves the machine, whatever address is asked for.
bool LoopbackOnly()
{
    // Read once per run, and only for being set: even the value "0" turns the restriction on.
    static const bool only = qEnvironmentVariableIsSet("INKVAULT_LOOPBACK_ONLY");
    return only;
}
} // namespace

// Owns the libcurl handle. Keeping it for the client's lifetime lets later requests reuse open
// connections.
struct THttpClient::Handle {
    CURL* curl = nullptr;
    Handle()
    {
        GlobalInitOnce();
        curl = curl_easy_init();
    }
    ~Handle()
    {
        if (curl)
            curl_easy_cleanup(curl);
    }
};

THttpClient::THttpClient()
    : mHandle(std::make_unique<Handle>())
{
}

THttpClient::~THttpClient() = default;

bool THttpClient::IsAllowedUrl(const QString& url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return false;
    const QString scheme = parsed.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && IsLoopbackHost(parsed.host());
}

THttpResponse THttpClient::Get(const QString& url)
{
    return Perform(url, nullptr);
}

THttpResponse THttpClient::Post(const QString& url, const QByteArray& body)
{
    return Perform(url, &body);
}

// Differs from Post only in using a connection of its own that is closed afterwards.
THttpResponse THttpClient::PostOnce(const QString& url, const QByteArray& body)
{
    return Perform(url, &body, true);
}

THttpResponse THttpClient::Perform(const QString& url, const QByteArray* postBody, bool freshConnection)
{
    // An interrupt set before this point is forgotten, while the stop flag persists and is tested
    // next. Neither is cleared between hops, so a cancel during one hop also ends the following
    // ones.
    mInterrupted.store(false);
    mLastStatusLine.clear();
    if (mStopFlag && mStopFlag->load()) {
        THttpResponse response;
        response.mErrorCode = HttpError::kConnectionAborted;
        response.mErrorMessage = QStringLiteral("The request was stopped.");
        return response;
    }
    // Redirects are followed here rather than by libcurl, so that every hop
    // passes the same address check as the first request.
    QString address = url;
    // The body to send on the current hop; null means GET.
    const QByteArray* body = postBody;
    for (int hop = 0;; ++hop) {
        QString redirectTo;
        THttpResponse response = PerformOnce(address, body, redirectTo, freshConnection);
        const int status = response.mStatusCode;
        const bool isRedirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
        if (!mFollowRedirects || !isRedirect || redirectTo.isEmpty() || response.mErrorCode == HttpError::kAddressRefused)
            return response;
        // With mMaxRedirects at 2, hops 0 and 1 may redirect and a third redirect ends here. Only
        // the message is replaced; the error code remains the redirect's status, such as 302.
        if (hop >= mMaxRedirects) {
            response.mErrorMessage = QStringLiteral("Too many redirects: %1").arg(url);
            return response;
        }
        // Tested before the next hop so that the message names the redirect, and the caller still
        // gets the status and body of the reply that sent it.
        if (!IsAllowedUrl(redirectTo)) {
            response.mErrorCode = HttpError::kAddressRefused;
            response.mErrorMessage = QStringLiteral("Redirect refused: %1").arg(redirectTo);
            return response;
        }
        // 301, 302 and 303 continue as GET, as browsers do; 307 and 308 repeat the request.
        if (status != 307 && status != 308)
            body = nullptr;
        address = redirectTo;
    }
}

THttpResponse THttpClient::PerformOnce(const QString& url, const QByteArray* postBody, QString& redirectTo,
                                       bool freshConnection)
{
    THttpResponse response;
    if (!IsAllowedUrl(url) || (LoopbackOnly() && !IsLoopbackHost(QUrl(url).host()))) {
        response.mErrorCode = HttpError::kAddressRefused;
        response.mErrorMessage = QStringLiteral("Address refused: %1").arg(url);
        return response;
    }
    CURL* curl = mHandle->curl;
    if (!curl) {
        response.mErrorCode = HttpError::kOtherBase + int(CURLE_FAILED_INIT);
        response.mErrorMessage = QString::fromLatin1(curl_easy_strerror(CURLE_FAILED_INIT));
        return response;
    }
    // Clears the options of the previous request, such as a POST body or fresh-connection flags,
    // but keeps open connections and the session cache. Every option must therefore be set again
    // below.
    curl_easy_reset(curl);

    TTransfer transfer;
    transfer.interrupted = &mInterrupted;
    transfer.stop = mStopFlag;
    transfer.progress = &mProgressHandler;
    const QByteArray urlBytes = url.toUtf8();
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for timeouts, which would disturb a program with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Limits the whole transfer, not just connecting, and starts anew for each redirect hop.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(mTimeOutSeconds));
    curl_easy_setopt(curl, CURLOPT_SSL_SESSIONID_CACHE, mReuseSslSession ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Inkvault");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, ReadHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    // Without this libcurl never calls Progress, and neither cancel flag would be seen.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    if (freshConnection) {
        // The first option avoids a pooled connection, the second keeps this one from entering the
        // pool.
        curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    }

    // An empty proxy text also ignores proxies named in the environment:
    // only the user's own proxy setting counts.
    QByteArray proxy;
    QByteArray proxyUser;
    QByteArray proxyPassword;
    if (!mProxy.mServer.trimmed().isEmpty()) {
        // Server "proxy" with port "8080" gives "proxy:8080"; without a port the server text is
        // used alone.
        proxy = mProxy.mServer.trimmed().toUtf8();
        if (!mProxy.mPort.trimmed().isEmpty())
            proxy += ':' + mProxy.mPort.trimmed().toUtf8();
        proxyUser = mProxy.mUserID.toUtf8();
        proxyPassword = mProxy.mPassword.toUtf8();
    }
    curl_easy_setopt(curl, CURLOPT_PROXY, proxy.constData());
    if (!proxyUser.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, proxyUser.constData());
        curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
    }

    curl_slist* headers = nullptr;
    QByteArray contentType;
    if (postBody) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // libcurl keeps only the pointer, so the caller's bytes must stay unchanged until the
        // transfer ends.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, postBody->constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(postBody->size()));
        if (!mContentType.isEmpty()) {
            contentType = "Content-Type: " + mContentType.toUtf8();
            headers = curl_slist_append(headers, contentType.constData());
        }
    }
    QByteArray accept;
    if (!mAccept.isEmpty()) {
        accept = "Accept: " + mAccept.toUtf8();
        headers = curl_slist_append(headers, accept.constData());
    }
    for (const QString& line : mExtraHeaders) {
        // A header is one line: a value with a line break would add headers.
        if (line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n')))
            continue;
        // The list copies the text, so the temporary may go at once.
        headers = curl_slist_append(headers, line.toUtf8().constData());
    }
    // No "Expect: 100-continue" round trip for our small posts.
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    const CURLcode result = curl_easy_perform(curl);
    // The handle refers to the list during the transfer, so it is freed only now.
    curl_slist_free_all(headers);

    response.mStatusLine = transfer.statusLine;
    mLastStatusLine = transfer.statusLine;
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    response.mStatusCode = int(status);
    response.mBody = std::move(transfer.body);
    // libcurl reports the absolute address a redirect points to, even for a relative Location. The
    // text belongs to the handle, so it is copied.
    char* location = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
        redirectTo = QString::fromUtf8(location);

    if (result == CURLE_OK) {
        // A completed transfer still counts as failed from status 300 up, with the status itself
        // as the error code.
        if (status >= 300) {
            response.mErrorCode = int(status);
            response.mErrorMessage = transfer.statusLine;
        }
        return response;
    }
    long osErrno = 0;
    curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &osErrno);
    // Tested before the general mapping, which would show only a write error.
    if (transfer.tooLarge) {
        response.mErrorCode = HttpError::kOtherBase + int(result);
        response.mErrorMessage = QStringLiteral("The reply is too large.");
        return response;
    }
    response.mErrorCode = ErrorCodeFor(result, osErrno);
    // The buffer holds details of this failure when libcurl wrote any; otherwise its general text
    // serves.
    response.mErrorMessage = errorBuffer[0] ? QString::fromUtf8(errorBuffer)
                                            : QString::fromLatin1(curl_easy_strerror(result));
    return response;
}

// Takes the first three digits in a row: "HTTP/1.1 404 Not Found" gives 404, since the version has
// no such run. Without a match the result is 0.
int StatusCodeFromLine(const QString& statusLine)
{
    static const QRegularExpression threeDigits(QStringLiteral("\\d{3}"));
    const QRegularExpressionMatch match = threeDigits.match(statusLine);
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    const int code = match.captured(0).toInt(&ok);
    return ok ? code : 0;
}

QString HttpFailureReason(int errorCode)
{
    switch (errorCode) {
    case HttpError::kNone: return {};
    case HttpError::kHostNotFound: return QStringLiteral("host not found");
    case HttpError::kConnectionRefused: return QStringLiteral("connection refused");
    case HttpError::kTimedOut: return QStringLiteral("the connection timed out");
    case HttpError::kNetworkDown: return QStringLiteral("the network is down");
    case HttpError::kNetworkUnreachable: return QStringLiteral("the network cannot be reached");
    case HttpError::kConnectionAborted: return QStringLiteral("the connection was aborted");
    case HttpError::kConnectionReset: return QStringLiteral("the connection was reset");
    case HttpError::kAddressRefused: return QStringLiteral("the address is not allowed");
    default:
        // These are HTTP statuses stored as error codes by PerformOnce, so 404 reads "the server
        // answered with status 404".
        if (errorCode >= 300 && errorCode < 1000)
            return QStringLiteral("the server answered with status %1").arg(errorCode);
        return QStringLiteral("the transfer failed");
    }
}
