// The built-in person look-up: one thread and one HTTP client per search.
#include "ui/edit/fPersonSearch.h"

#include "platform/http/HttpClient.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QPointer>
#include <atomic>
#include <thread>

TPersonSearchFactory& PersonSearchFactory()
{
    static TPersonSearchFactory factory;
    return factory;
}

namespace {

// What the thread and the graphical thread share; it lives until both let go.
struct TSearchState {
    std::atomic<bool> aborted{false};
    THttpClient client;
    TPersonSearchResult result;
    std::function<void()> terminated;
};

struct TSearchReply {
    bool hasResponse = false;
    QJsonObject response;
    int errorCode = -1;
    QString message;
};

TSearchReply ReadReply(const THttpResponse& http)
{
    TSearchReply reply;
    const QByteArray body = http.mBody.trimmed();
    if (!body.isEmpty()) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(body, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            reply.errorCode = -2;
            reply.message = QStringLiteral("The reply is no JSON object: %1").arg(error.errorString());
            return reply;
        }
        reply.hasResponse = true;
        reply.response = document.object();
        const QJsonObject block = reply.response.value(QStringLiteral("response")).toObject();
        if (block.value(QStringLiteral("isError")).toBool(false)) {
            reply.errorCode = block.value(QStringLiteral("code")).toInt(-1);
            reply.message = block.value(QStringLiteral("message")).toString();
        }
    }
    // A redirect status is no failure of the look-up itself.
    if (!http.Ok() && http.mErrorCode != 301 && reply.errorCode == -1) {
        reply.errorCode = http.mErrorCode;
        reply.message = http.mErrorMessage;
    }
    return reply;
}

class TBuiltInPersonSearch : public TPersonSearch {
public:
    TBuiltInPersonSearch(const QJsonObject& request, const QString& url, TPersonSearchResult result,
                         std::function<void()> terminated, int timeOutSeconds)
        : mState(std::make_shared<TSearchState>())
    {
        mState->result = std::move(result);
        mState->terminated = std::move(terminated);
        mState->client.SetTimeOut(timeOutSeconds);
        mState->client.SetContentType(QStringLiteral("application/json"));
        // Not Interrupt alone: an abort before the request starts must not be lost.
        mState->client.SetStopFlag(&mState->aborted);
        const QByteArray body = QJsonDocument(request).toJson(QJsonDocument::Compact);
        std::shared_ptr<TSearchState> state = mState;
        mThread = std::thread([state, url, body] {
            const THttpResponse http = state->client.Post(url, body);
            auto reply = std::make_shared<TSearchReply>(ReadReply(http));
            if (state->aborted.load())
                return;
            // Delivered on the graphical thread; an abort in between wins.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [state, reply] {
                    if (state->aborted.load())
                        return;
                    if (state->result)
                        state->result(reply->hasResponse ? &reply->response : nullptr, reply->errorCode,
                                      reply->message);
                    if (!state->aborted.load() && state->terminated)
                        state->terminated();
                },
                Qt::QueuedConnection);
        });
    }
    ~TBuiltInPersonSearch() override
    {
        Abort();
        if (mThread.joinable())
            mThread.join();
    }
    void Abort() override
    {
        mState->aborted.store(true);
        mState->client.Interrupt();
    }

private:
    std::shared_ptr<TSearchState> mState;
    std::thread mThread;
};

} // namespace

std::unique_ptr<TPersonSearch> StartPersonSearch(const QJsonObject& request, const QString& url,
                                                 TPersonSearchResult result, std::function<void()> terminated,
                                                 int timeOutSeconds)
{
    if (const TPersonSearchFactory& factory = PersonSearchFactory())
        return factory(request, url, std::move(result), std::move(terminated));
    return std::make_unique<TBuiltInPersonSearch>(request, url, std::move(result), std::move(terminated),
                                                  timeOutSeconds);
}
