#pragma once
// The phone-app scanner's services on our fake: the account service's
// access-token and sign-in QR requests and the app-download picture, and
// the add queue's sync service ("/v1/comics/<action>": syncstate,
// syncchunk, insert, delete) with its Authorization header. The fake reads
// each JSON body with Qt's JSON reader, keeps the queue as the service
// would (ids, update sequence numbers, deleted entries, clears) and records
// every request. A test plays the phone with PhoneScan and PhoneDelete, and
// cuts requests off with DropNext. Install before the fake starts.
#include "support/FakeOnlineServices.h"

#include <QJsonArray>
#include <algorithm>
#include <functional>
#include <QJsonDocument>
#include <QJsonObject>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ik::test {

class TFakeScannerService {
public:
    struct TEntry {
        int id = 0;
        QString barcode;
        int usn = 0;
        bool deleted = false;
        qint64 created = 0;
    };
    struct TRequest {
        std::string path;
        QString action;
        QJsonObject body;
        QString authorization;
        // The body as sent, for the order of its members.
        std::string raw;
    };

    // The member names of a JSON object text in the order written, at the
    // outer level or inside the outer member named (read by hand: Qt's
    // reader sorts them).
    static QStringList MemberOrder(const std::string& json, const QString& inside = QString())
    {
        QStringList outer;
        QStringList inner;
        std::string open; // the containers around the current character
        bool inString = false;
        bool escaped = false;
        bool expectKey = false;
        bool inInside = false;
        std::string token;
        for (const char c : json) {
            if (inString) {
                if (escaped) {
                    escaped = false;
                } else if (c == '\\') {
                    escaped = true;
                } else if (c == '"') {
                    inString = false;
                    if (expectKey && open.size() == 1)
                        outer << QString::fromStdString(token);
                    else if (expectKey && open.size() == 2 && inInside)
                        inner << QString::fromStdString(token);
                    expectKey = false;
                    continue;
                }
                token += c;
                continue;
            }
            if (c == '"') {
                inString = true;
                token.clear();
            } else if (c == '{' || c == '[') {
                open += c;
                if (open.size() == 2)
                    inInside = c == '{' && !inside.isEmpty() && !outer.isEmpty() && outer.back() == inside;
                expectKey = c == '{';
            } else if (c == '}' || c == ']') {
                if (!open.empty())
                    open.pop_back();
            } else if (c == ',') {
                expectKey = !open.empty() && open.back() == '{';
            }
        }
        return inside.isEmpty() ? outer : inner;
    }

    // --- The account service ---
    QString user = QStringLiteral("reader");
    QString password = QStringLiteral("secret");
    QString token = QStringLiteral("phone-token");
    // The token the service gives only when asked to create one.
    bool tokenExists = true;
    QString loginQr;    // Base64 picture text
    QString downloadQr; // Base64 picture text
    int loginQrDelayMs = 0;

    // --- The queue ---
    int serverTime = 1700000000;
    int clearCount = 0;
    int chunkLimit = 100;
    // Chunks answer "chunkhighusn" 0 (a service that does not move on).
    bool stuckChunks = false;

    // The phone scans a barcode into the queue; its id.
    int PhoneScan(const QString& barcode)
    {
        std::lock_guard<std::mutex> guard(lock);
        return AddEntry(barcode);
    }
    // The phone deletes an entry.
    void PhoneDelete(int id)
    {
        std::lock_guard<std::mutex> guard(lock);
        for (TEntry& entry : entries)
            if (entry.id == id && !entry.deleted) {
                entry.deleted = true;
                entry.usn = ++usn;
            }
    }
    // The queue emptied on the service (from another computer).
    void Clear()
    {
        std::lock_guard<std::mutex> guard(lock);
        entries.clear();
        ++clearCount;
    }
    // The next requests of that action are cut off: the connection closes
    // before a reply; "after" makes the service act on it first.
    void DropNext(const QString& action, int count = 1, bool after = false)
    {
        std::lock_guard<std::mutex> guard(lock);
        drops[action] = {count, after};
    }
    // The next request of the action answers a service error; code -1: a
    // reply without "response".
    void FailNext(const QString& action, int code, const QString& message)
    {
        std::lock_guard<std::mutex> guard(lock);
        failures[action] = {code, message};
    }
    // The next chunk answers these elements as they are (ids, usns and all),
    // with its high number at least their highest usn.
    void InjectNextChunk(const QJsonArray& elements)
    {
        std::lock_guard<std::mutex> guard(lock);
        injected = elements;
    }
    // Run on the service's thread when a request of the action arrives.
    void OnRequest(const QString& action, std::function<void()> hook)
    {
        std::lock_guard<std::mutex> guard(lock);
        hooks[action] = std::move(hook);
    }
    // The barcodes in the queue now, by id.
    std::map<int, QString> Live()
    {
        std::lock_guard<std::mutex> guard(lock);
        std::map<int, QString> live;
        for (const TEntry& entry : entries)
            if (!entry.deleted)
                live[entry.id] = entry.barcode;
        return live;
    }
    std::vector<TRequest> Requests()
    {
        std::lock_guard<std::mutex> guard(lock);
        return requests;
    }
    std::vector<QString> Actions()
    {
        std::vector<QString> actions;
        for (const TRequest& request : Requests())
            actions.push_back(request.action);
        return actions;
    }
    int Usn()
    {
        std::lock_guard<std::mutex> guard(lock);
        return usn;
    }

    std::mutex lock;

    // --- The service's own side (InstallScannerRoutes) ---

    static QJsonObject Response(bool error, int code, const QString& message)
    {
        QJsonObject response;
        response.insert(QStringLiteral("iserror"), error);
        response.insert(QStringLiteral("code"), code);
        response.insert(QStringLiteral("message"), message);
        QJsonObject reply;
        reply.insert(QStringLiteral("response"), response);
        return reply;
    }
    static std::string Json(const QJsonObject& object)
    {
        return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
    }
    int AddEntry(const QString& barcode)
    {
        const int id = ++lastId;
        entries.push_back({id, barcode, ++usn, false, 1700000000 + id});
        return id;
    }

    // Locked by the caller.
    QJsonObject Queue(const QString& action, const QJsonObject& body)
    {
        QJsonObject reply = Response(false, 0, QString());
        if (action == QLatin1String("syncstate")) {
            reply.insert(QStringLiteral("servertime"), serverTime);
            reply.insert(QStringLiteral("fullsyncbefore"), 0);
            reply.insert(QStringLiteral("updatecount"), usn);
            reply.insert(QStringLiteral("sizechunkdynamic"), chunkLimit);
            reply.insert(QStringLiteral("clearcount"), clearCount);
        } else if (action == QLatin1String("syncchunk")) {
            const int after = body.value(QStringLiteral("afterusn")).toInt(-1);
            const int max = body.value(QStringLiteral("max")).toInt(0);
            std::vector<const TEntry*> changed;
            for (const TEntry& entry : entries)
                if (entry.usn > after)
                    changed.push_back(&entry);
            std::sort(changed.begin(), changed.end(), [](const TEntry* a, const TEntry* b) { return a->usn < b->usn; });
            if (max > 0 && int(changed.size()) > max)
                changed.resize(std::size_t(max));
            QJsonArray barcodes;
            // A clear leaves numbers no entry holds: the chunk still ends there.
            int high = changed.empty() ? usn : 0;
            for (const TEntry* entry : changed) {
                QJsonObject element;
                element.insert(QStringLiteral("id"), entry->id);
                element.insert(QStringLiteral("deleted"), entry->deleted);
                element.insert(QStringLiteral("usn"), entry->usn);
                element.insert(QStringLiteral("barcode"), entry->barcode);
                element.insert(QStringLiteral("datecreated"), double(entry->created));
                barcodes.append(element);
                high = std::max(high, entry->usn);
            }
            if (!injected.isEmpty()) {
                barcodes = injected;
                high = 0;
                for (const QJsonValue& element : std::as_const(injected))
                    high = std::max(high, element.toObject().value(QStringLiteral("usn")).toInt());
                injected = QJsonArray();
            }
            reply.insert(QStringLiteral("chunkhighusn"), stuckChunks ? 0 : high);
            reply.insert(QStringLiteral("barcodes"), barcodes);
        } else if (action == QLatin1String("insert")) {
            const QString barcode = body.value(QStringLiteral("barcode")).toString();
            if (barcode.isEmpty())
                return Response(true, 7, QStringLiteral("No barcode"));
            reply.insert(QStringLiteral("id"), AddEntry(barcode));
        } else if (action == QLatin1String("delete")) {
            const QJsonValue id = body.value(QStringLiteral("id"));
            if (!id.isDouble())
                return Response(true, 8, QStringLiteral("No id"));
            for (TEntry& entry : entries)
                if (entry.id == id.toInt() && !entry.deleted) {
                    entry.deleted = true;
                    entry.usn = ++usn;
                }
        } else {
            return Response(true, 3, QStringLiteral("Unknown action"));
        }
        return reply;
    }

    struct TDrop {
        int count = 0;
        bool after = false;
    };
    struct TFailure {
        int code = 0;
        QString message;
    };
    std::vector<TEntry> entries;
    QJsonArray injected;
    std::vector<TRequest> requests;
    std::map<QString, TDrop> drops;
    std::map<QString, TFailure> failures;
    std::map<QString, std::function<void()>> hooks;
    int usn = 0;
    int lastId = 0;
};

// The queue service's path, the account service's paths and the download picture.
inline void InstallScannerRoutes(FakeOnlineServices& fake, const std::shared_ptr<TFakeScannerService>& service)
{
    const auto readBody = [](const httplib::Request& request) {
        return QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
    };
    const auto record = [service](const httplib::Request& request, const QString& action, const QJsonObject& body) {
        std::lock_guard<std::mutex> guard(service->lock);
        service->requests.push_back({request.path, action, body,
                                     QString::fromStdString(request.get_header_value("Authorization")), request.body});
    };
    fake.Http().server().Post("/api/v1/kvx-scanner/access-token/create",
                              [service, readBody, record](const httplib::Request& request, httplib::Response& response) {
        const QJsonObject body = readBody(request);
        record(request, QStringLiteral("create"), body);
        std::lock_guard<std::mutex> guard(service->lock);
        const bool known = body.value(QStringLiteral("username")).toString() == service->user
            && body.value(QStringLiteral("password")).toString() == service->password;
        const bool create = body.value(QStringLiteral("create")).toInt() == 1;
        QJsonObject reply;
        if (!known) {
            reply = TFakeScannerService::Response(true, 104, QStringLiteral("Login failed"));
        } else if (!service->tokenExists && !create) {
            reply = TFakeScannerService::Response(true, 105, QStringLiteral("No token"));
        } else {
            service->tokenExists = true;
            reply = TFakeScannerService::Response(false, 0, QString());
            reply.insert(QStringLiteral("accesstoken"), service->token);
        }
        response.set_content(TFakeScannerService::Json(reply), "application/json");
    });
    fake.Http().server().Post("/api/v1/kvx-scanner/access-token/createloginqr",
                              [service, readBody, record](const httplib::Request& request, httplib::Response& response) {
        const QJsonObject body = readBody(request);
        record(request, QStringLiteral("createloginqr"), body);
        int delay = 0;
        std::string picture;
        {
            std::lock_guard<std::mutex> guard(service->lock);
            delay = service->loginQrDelayMs;
            picture = service->loginQr.toStdString();
        }
        if (delay > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        response.set_content("  " + picture + "\n", "text/plain");
    });
    fake.ServeGet("/api/v1/kvx-scanner/download", [service](const httplib::Request&) {
        std::lock_guard<std::mutex> guard(service->lock);
        FakeOnlineServices::TGetReply reply;
        reply.body = service->downloadQr.toStdString() + "\n";
        reply.contentType = "text/plain";
        return reply;
    });
    for (const char* action : {"syncstate", "syncchunk", "insert", "delete"}) {
        const QString name = QString::fromLatin1(action);
        fake.Http().server().Post(std::string("/v1/comics/") + action,
                                  [service, readBody, record, name](const httplib::Request& request, httplib::Response& response) {
            const QJsonObject body = readBody(request);
            record(request, name, body);
            std::function<void()> hook;
            {
                std::lock_guard<std::mutex> guard(service->lock);
                const auto found = service->hooks.find(name);
                if (found != service->hooks.end())
                    hook = found->second;
            }
            if (hook)
                hook();
            std::lock_guard<std::mutex> guard(service->lock);
            const QString authorization = QString::fromStdString(request.get_header_value("Authorization"));
            QJsonObject reply;
            if (authorization != service->token) {
                reply = TFakeScannerService::Response(true, 401, QStringLiteral("Unauthorized"));
            } else if (const auto failure = service->failures.find(name); failure != service->failures.end()) {
                if (failure->second.code < 0)
                    reply.insert(QStringLiteral("data"), 1);
                else
                    reply = TFakeScannerService::Response(true, failure->second.code, failure->second.message);
                service->failures.erase(failure);
            } else {
                auto drop = service->drops.find(name);
                const bool dropping = drop != service->drops.end() && drop->second.count > 0;
                if (dropping && drop->second.after)
                    service->Queue(name, body);
                if (dropping) {
                    --drop->second.count;
                    response.set_content_provider(100, "text/plain", [](size_t, size_t, httplib::DataSink&) { return false; });
                    return;
                }
                reply = service->Queue(name, body);
            }
            response.set_content(TFakeScannerService::Json(reply), "application/json");
        });
    }
}

} // namespace ik::test
