#pragma once
// A fake person search of the online reference database on 127.0.0.1: it
// answers the JSON look-up of the person pick list by the "q" member of the
// request with what the test set for that text (results, an error block, a
// malformed body, a slow reply or a dropped connection), and records every
// request body.
#include "support/FakeHttpServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <map>

namespace ik::test {

class FakePersonSearchServer {
public:
    // The path of the suggestion service the person fields search.
    static constexpr const char* kPath = "/suggest.php";

    // How the server answers one search text.
    struct Answer {
        QJsonArray results;
        // An error block ("response" with isError, code, message) when code != 0.
        int errorCode = 0;
        QString errorMessage;
        // A body that is no JSON object.
        bool malformed = false;
        // The connection closes without a reply.
        bool drop = false;
        int delayMs = 0;
    };

    FakePersonSearchServer()
    {
        mServer.server().Post(kPath, [this](const httplib::Request& request, httplib::Response& response) {
            const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
            const QString text = body.value(QStringLiteral("q")).toString();
            Answer answer;
            {
                std::lock_guard<std::mutex> guard(mLock);
                mBodies.push_back(body);
                if (auto found = mAnswers.find(text); found != mAnswers.end())
                    answer = found->second;
            }
            for (int waited = 0; waited < answer.delayMs && !mStopping.load(); waited += 5)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (answer.drop) {
                response.set_content_provider(
                    16, "application/json", [](size_t, size_t, httplib::DataSink&) { return false; });
                return;
            }
            if (answer.malformed) {
                response.set_content("{\"results\": [", "application/json");
                return;
            }
            QJsonObject reply{{QStringLiteral("results"), answer.results}};
            if (answer.errorCode != 0)
                reply.insert(QStringLiteral("response"),
                             QJsonObject{{QStringLiteral("isError"), true},
                                         {QStringLiteral("code"), answer.errorCode},
                                         {QStringLiteral("message"), answer.errorMessage}});
            response.set_content(QJsonDocument(reply).toJson(QJsonDocument::Compact).toStdString(),
                                 "application/json");
        });
        mServer.Start();
    }
    ~FakePersonSearchServer()
    {
        mStopping.store(true);
        mServer.Stop();
    }

    QString Url() const { return mServer.BaseUrl() + QString::fromLatin1(kPath); }
    QString BaseUrl() const { return mServer.BaseUrl(); }
    void SetAnswer(const QString& text, const Answer& answer)
    {
        std::lock_guard<std::mutex> guard(mLock);
        mAnswers[text] = answer;
    }
    std::vector<QJsonObject> Bodies()
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mBodies;
    }
    // One result object as the database sends it.
    static QJsonObject Person(int id, const QString& name, const QString& knownFor = QString(), int score = -1)
    {
        QJsonObject person{{QStringLiteral("displayname"), name}, {QStringLiteral("sortname"), name}};
        if (id != 0)
            person.insert(QStringLiteral("id"), id);
        if (!knownFor.isEmpty())
            person.insert(QStringLiteral("knownFor"), knownFor);
        if (score >= 0)
            person.insert(QStringLiteral("scorePercentage"), score);
        return person;
    }

private:
    FakeHttpServer mServer;
    std::mutex mLock;
    std::map<QString, struct Answer> mAnswers;
    std::vector<QJsonObject> mBodies;
    std::atomic<bool> mStopping{false};
};

} // namespace ik::test
