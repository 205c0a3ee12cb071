#pragma once
// Our own fake of the maker's online services on 127.0.0.1, for tests and
// for trying the program by hand (tests/support/fake_services.cpp). It reads
// envelope requests as the services do: the raw body (or query) after "q=",
// never through a form decoder, unpacked with the fake's own code
// (FakePacking.h), the XML read. Each decoded envelope is recorded.
// Replies come from a router: per path and action word a canned reply or a
// handler; a fault can be set per path and action. Later online features
// add their routes with Route / Reply / ServeBytes / ServeJson (JSON
// look-ups are posted to paths ending in ".json").
#include "FakeHttpServer.h"
#include "platform/xml/XmlDocument.h"
#include "FakePacking.h"

#include <libxml/xmlreader.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ik::test {

// One request envelope as the service read it.
struct TDecodedEnvelope {
    std::string path;
    bool decoded = false;  // the body held a readable packed envelope
    QString error;         // why not
    QString text;          // the whole request XML (empty when the fake records no texts)
    QByteArray bytes;      // the same as UTF-8
    QString application;
    QString action;
    QString user;
    QString password;      // the digest, as sent
    QString lang;
    std::vector<QString> metaLines; // the lines of <meta>, as sent
    std::string rawQ;      // the text after "q=", as it travelled
    // A multipart post (cover uploads): the picture part as the server's
    // form reader found it.
    bool multipart = false;
    std::string pictureName;
    std::string pictureType;
    std::string picture;
};

// What a route answers to have the connection closed without a reply after
// it did its work (a reply lost on the way back).
inline const QString kFakeDropReply = QStringLiteral("\x01drop-reply");

enum class TFault {
    None,
    ErrorEnvelope, // iserror 1 with the given code and message
    NoResponse,    // a reply without "response"
    NoIsError,     // "response" without "iserror"
    MalformedXml,  // packed, but not XML
    HtmlPage,      // an HTML error page, not packed
    MysqlPage,     // a database failure page, not packed
    WrongEncoding, // packed UTF-8 that declares another encoding
    EmptyBody,
    Status,        // the given HTTP status (301, 404, 500, 503...)
    Slow,          // the reply after delayMs
    Drop,          // the connection closes without a reply
    Truncated      // half of the announced body
};

struct TFaultRule {
    TFault fault = TFault::None;
    int code = 0;          // server code or HTTP status
    QString message;
    int delayMs = 0;
};

class FakeOnlineServices {
public:
    // The reply XML for a decoded envelope (packed by the fake).
    using THandler = std::function<QString(const TDecodedEnvelope&)>;

    FakeOnlineServices()
    {
        // One request per connection: a client kept alive between tests
        // would hold the server's stop for its keep-alive time.
        mServer.server().set_keep_alive_max_count(1);
        mServer.server().Get(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
            if (IsEnvelopeGet(request.path)) {
                HandleEnvelope(request, response);
                return;
            }
            if (ServeQueryGet(request, response))
                return;
            std::pair<std::string, std::string> file;
            bool found = false;
            {
                std::lock_guard<std::mutex> guard(mLock);
                const auto it = mFiles.find(request.path);
                if (it != mFiles.end()) {
                    file = it->second;
                    found = true;
                }
            }
            if (ApplyFault(request.path, QString(), response))
                return;
            if (!found) {
                response.status = 404;
                return;
            }
            response.set_content(file.first, file.second);
        });
        mServer.server().Post(R"(/.*\.json)", [this](const httplib::Request& request, httplib::Response& response) {
            std::function<std::string(const std::string&)> handler;
            {
                std::lock_guard<std::mutex> guard(mLock);
                mJsonBodies.push_back(request.body);
                const auto it = mJson.find(request.path);
                if (it != mJson.end())
                    handler = it->second;
            }
            if (ApplyFault(request.path, QString(), response))
                return;
            if (!handler) {
                response.status = 404;
                return;
            }
            response.set_content(handler(request.body), "application/json");
        });
        // Every envelope path (/almanex.php, /signin.php and those of later
        // features) is read the same way.
        mServer.server().Post(R"(/.*\.php)", [this](const httplib::Request& request, httplib::Response& response) {
            HandleEnvelope(request, response);
        });
        Route("/signin.php", "signin", [this](const TDecodedEnvelope& envelope) {
            std::lock_guard<std::mutex> guard(mLock);
            const bool ok = !mAccountUser.isEmpty() && envelope.user == mAccountUser
                && envelope.password == mAccountDigest;
            if (!ok)
                return ReplyEnvelope(QString(), true, 104, QStringLiteral("Login failed"));
            return ReplyEnvelope(QStringLiteral("<signedin>1</signedin>"));
        });
    }

    QString Start() { return mServer.Start(); }
    void Stop() { mServer.Stop(); }
    QString BaseUrl() const { return mServer.BaseUrl(); }
    FakeHttpServer& Http() { return mServer; }

    // The account the sign-in accepts.
    void SetAccount(const QString& user, const QString& password)
    {
        std::lock_guard<std::mutex> guard(mLock);
        mAccountUser = user;
        mAccountDigest = QString::fromLatin1(
            QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
    }

    // An empty action matches every action of the path.
    void Route(const std::string& path, const QString& action, THandler handler)
    {
        std::lock_guard<std::mutex> guard(mLock);
        mRoutes[{path, action}] = std::move(handler);
        mByteRoutes.erase({path, action});
    }
    // A route that answers with UTF-8 bytes (a whole list, too large to be a text).
    using TBytesHandler = std::function<QByteArray(const TDecodedEnvelope&)>;
    void RouteBytes(const std::string& path, const QString& action, TBytesHandler handler)
    {
        std::lock_guard<std::mutex> guard(mLock);
        mByteRoutes[{path, action}] = std::move(handler);
        mRoutes.erase({path, action});
    }
    void Reply(const std::string& path, const QString& action, const QString& xml)
    {
        Route(path, action, [xml](const TDecodedEnvelope&) { return xml; });
    }
    void Fault(const std::string& path, const QString& action, const TFaultRule& fault)
    {
        std::lock_guard<std::mutex> guard(mLock);
        mFaults[{path, action}] = fault;
    }
    void ClearFaults()
    {
        std::lock_guard<std::mutex> guard(mLock);
        mFaults.clear();
    }

    // Plain GETs (images, pages): the bytes with a content type; a fault
    // set for the path with an empty action applies as well. May be called
    // while the server runs.
    void ServeBytes(const std::string& path, const QByteArray& bytes, const std::string& contentType)
    {
        std::lock_guard<std::mutex> guard(mLock);
        mFiles[path] = {bytes.toStdString(), contentType};
    }
    // JSON posts: the handler gets the request body and returns the reply.
    void ServeJson(const std::string& path, std::function<std::string(const std::string& body)> handler)
    {
        std::lock_guard<std::mutex> guard(mLock);
        mJson[path] = std::move(handler);
    }
    // How many requests reached the path.
    int Hits(const std::string& path)
    {
        int count = 0;
        for (const auto& request : mServer.Requests())
            count += request.path == path ? 1 : 0;
        return count;
    }

    // Whether the record of requests keeps each request's text (a bench of a
    // whole collection's upload keeps it only where the service does).
    void SetRecordTexts(bool record)
    {
        std::lock_guard<std::mutex> guard(mLock);
        mRecordTexts = record;
    }
    std::vector<TDecodedEnvelope> Envelopes()
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mEnvelopes;
    }
    std::vector<std::string> JsonBodies()
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mJsonBodies;
    }

    // A reply envelope around a body.
    static QString ReplyEnvelope(const QString& body, bool isError = false, int code = 0,
                                 const QString& message = QString())
    {
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<morvane><response><iserror>%1</iserror>"
                              "<code>%2</code><message>%3</message></response>%4</morvane>")
            .arg(isError ? 1 : 0)
            .arg(code)
            .arg(message.toHtmlEscaped(), body);
    }
    static std::string Packed(const QString& xml) { return fakepack::PackReply(xml.toUtf8().toStdString()); }

    // Decodes an envelope as the services do: a POST's body, a GET's query,
    // each read as written.
    static TDecodedEnvelope Decode(const httplib::Request& request, bool keepText = true)
    {
        TDecodedEnvelope envelope;
        envelope.path = request.path;
        std::string raw = request.body;
        if (request.is_multipart_form_data()) {
            envelope.multipart = true;
            raw = request.has_file("q") ? "q=" + request.get_file_value("q").content : std::string();
            if (request.has_file("picturefile")) {
                const auto picture = request.get_file_value("picturefile");
                envelope.pictureName = picture.filename;
                envelope.pictureType = picture.content_type;
                envelope.picture = picture.content;
            }
        } else if (request.method == "GET") {
            const size_t mark = request.target.find('?');
            raw = mark == std::string::npos ? std::string() : request.target.substr(mark + 1);
        }
        if (!fakepack::RawQ(raw, envelope.rawQ) || envelope.rawQ.empty()) {
            envelope.error = QStringLiteral("no q= text");
            return envelope;
        }
        std::string unpacked;
        std::string error;
        if (!fakepack::UnpackRequest(envelope.rawQ, unpacked, error)) {
            envelope.error = QString::fromStdString(error);
            return envelope;
        }
        envelope.bytes = QByteArray::fromStdString(unpacked);
        unpacked = std::string();
        if (keepText)
            envelope.text = QString::fromUtf8(envelope.bytes);
        if (!ReadHead(envelope.bytes, envelope))
            return envelope;
        const qsizetype start = envelope.bytes.indexOf("<meta>");
        const qsizetype end = envelope.bytes.indexOf("</meta>");
        if (start >= 0 && end > start)
            for (const QString& line :
                 QString::fromUtf8(envelope.bytes.mid(start, end - start + 7)).split(QStringLiteral("\r\n")))
                envelope.metaLines.push_back(line);
        envelope.decoded = true;
        return envelope;
    }

    // The meta block and the data's language of a request, read element by
    // element (a whole collection's request is never held as a tree), the
    // rest read through so that a request that is not well-formed is refused.
    static bool ReadHead(const QByteArray& bytes, TDecodedEnvelope& envelope)
    {
        xmlTextReaderPtr reader = xmlReaderForMemory(bytes.constData(), int(bytes.size()), nullptr, nullptr,
                                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        if (!reader) {
            envelope.error = QStringLiteral("unreadable request");
            return false;
        }
        bool metaSeen = false;
        bool inData = false;
        bool skip = false;
        int result = 0;
        while ((result = skip ? xmlTextReaderNext(reader) : xmlTextReaderRead(reader)) == 1) {
            skip = false;
            const int type = xmlTextReaderNodeType(reader);
            if (type == XML_READER_TYPE_DOCUMENT_TYPE) {
                result = -1;
                break;
            }
            if (type != XML_READER_TYPE_ELEMENT)
                continue;
            const int depth = xmlTextReaderDepth(reader);
            const QByteArrayView name(reinterpret_cast<const char*>(xmlTextReaderConstName(reader)));
            if (depth == 1) {
                inData = name == "data";
                if (name == "meta" && !metaSeen) {
                    metaSeen = true;
                    const TXmlElement meta(xmlTextReaderExpand(reader));
                    const TXmlElement user = meta.FirstChildElement(QStringLiteral("user"));
                    envelope.application = meta.FirstChildElement(QStringLiteral("application")).Text();
                    envelope.action = meta.FirstChildElement(QStringLiteral("action")).Text();
                    envelope.user = user.FirstChildElement(QStringLiteral("name")).Text();
                    envelope.password = user.FirstChildElement(QStringLiteral("password")).Text();
                    skip = true;
                }
            } else if (depth == 2 && inData && name == "lang" && envelope.lang.isEmpty()) {
                envelope.lang = TXmlElement(xmlTextReaderExpand(reader)).Text();
                skip = true;
            } else if (depth == 2) {
                skip = true; // the data's items are the routes' to read
            }
        }
        xmlFreeTextReader(reader);
        if (result != 0) {
            envelope.error = QStringLiteral("the request is not well-formed XML");
            return false;
        }
        return true;
    }

    // --- GETs that carry an envelope ---
    // GETs of the path are read as envelopes: the query as sent after "q=",
    // then routed and faulted like posted envelopes.
    void RouteGetEnvelopes(const std::string& path)
    {
        std::lock_guard<std::mutex> guard(mLock);
        mEnvelopeGets.insert(path);
    }

    // --- GETs answered by a handler that reads the query ---
    // What a query handler answers: the body, or a reply that comes late or
    // never (the connection closes without one).
    struct TGetReply {
        std::string body;
        std::string contentType = "application/json";
        int status = 200;
        int delayMs = 0;
        bool drop = false;
    };
    // The handler gets the request as the server read it (request.target
    // holds the path and query as sent). Takes precedence over ServeBytes
    // for the path; a fault set for the path applies first.
    using TGetHandler = std::function<TGetReply(const httplib::Request& request)>;
    void ServeGet(const std::string& path, TGetHandler handler)
    {
        std::lock_guard<std::mutex> guard(mLock);
        mGets[path] = std::move(handler);
    }

    // --- Envelopes of endpoints the router does not take by their ending ---
    // Answers a request as an envelope post to its path: decoded from the raw
    // body after "q=", recorded, faulted and routed as the ".php" paths are.
    void AnswerEnvelope(const httplib::Request& request, httplib::Response& response)
    {
        HandleEnvelope(request, response);
    }

    // --- Routes that extend another ---
    // The handler now routed for the path and action (empty when none), so
    // that a route can answer its own requests and hand the rest on.
    THandler RouteOf(const std::string& path, const QString& action)
    {
        std::lock_guard<std::mutex> guard(mLock);
        const auto it = mRoutes.find({path, action});
        return it == mRoutes.end() ? THandler() : it->second;
    }

private:
    bool ServeQueryGet(const httplib::Request& request, httplib::Response& response)
    {
        TGetHandler handler;
        {
            std::lock_guard<std::mutex> guard(mLock);
            const auto it = mGets.find(request.path);
            if (it == mGets.end())
                return false;
            handler = it->second;
        }
        if (ApplyFault(request.path, QString(), response))
            return true;
        const TGetReply reply = handler(request);
        if (reply.delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
        if (reply.drop) {
            response.set_content_provider(100, "text/plain", [](size_t, size_t, httplib::DataSink&) { return false; });
            return true;
        }
        response.status = reply.status;
        response.set_content(reply.body, reply.contentType);
        return true;
    }
    std::map<std::string, TGetHandler> mGets;

    using TKey = std::pair<std::string, QString>;

    bool IsEnvelopeGet(const std::string& path)
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mEnvelopeGets.count(path) > 0;
    }

    template <typename T> static const T* Find(const std::map<TKey, T>& map, const std::string& path, const QString& action)
    {
        auto it = map.find({path, action});
        if (it == map.end())
            it = map.find({path, QString()});
        return it == map.end() ? nullptr : &it->second;
    }

    void HandleEnvelope(const httplib::Request& request, httplib::Response& response)
    {
        bool recordTexts = true;
        {
            std::lock_guard<std::mutex> guard(mLock);
            recordTexts = mRecordTexts;
        }
        const TDecodedEnvelope envelope = Decode(request, recordTexts);
        THandler handler;
        TBytesHandler bytesHandler;
        {
            std::lock_guard<std::mutex> guard(mLock);
            mEnvelopes.push_back(envelope);
            if (!recordTexts) {
                mEnvelopes.back().bytes.clear();
                mEnvelopes.back().rawQ.clear();
            }
            if (const THandler* found = Find(mRoutes, envelope.path, envelope.action))
                handler = *found;
            if (const TBytesHandler* found = Find(mByteRoutes, envelope.path, envelope.action))
                bytesHandler = *found;
        }
        if (ApplyFault(envelope.path, envelope.action, response))
            return;
        if (!envelope.decoded) {
            response.set_content(Packed(ReplyEnvelope(QString(), true, 103, QStringLiteral("Invalid request"))),
                                 "text/plain");
            return;
        }
        if (bytesHandler) {
            // A whole list is packed at zlib's usual level and sent as it stands, not compressed
            // once more for the transfer: its time counts against the client's time-out.
            auto packed = std::make_shared<const std::string>(fakepack::PackReply(bytesHandler(envelope).toStdString(), 6));
            response.set_content_provider(packed->size(), "text/plain",
                                          [packed](size_t offset, size_t length, httplib::DataSink& sink) {
                                              return sink.write(packed->data() + offset,
                                                                std::min(length, packed->size() - offset));
                                          });
            return;
        }
        const QString xml = handler ? handler(envelope)
                                    : ReplyEnvelope(QString(), true, 103, QStringLiteral("Unknown action"));
        if (xml == kFakeDropReply) {
            response.set_content_provider(100, "text/plain", [](size_t, size_t, httplib::DataSink&) { return false; });
            return;
        }
        response.set_content(Packed(xml), "text/plain");
    }

    // True when a fault answered the request.
    bool ApplyFault(const std::string& path, const QString& action, httplib::Response& response)
    {
        TFaultRule fault;
        {
            std::lock_guard<std::mutex> guard(mLock);
            const TFaultRule* found = Find(mFaults, path, action);
            if (!found)
                return false;
            fault = *found;
        }
        switch (fault.fault) {
        case TFault::None:
            return false;
        case TFault::ErrorEnvelope:
            response.set_content(Packed(ReplyEnvelope(QString(), true, fault.code, fault.message)), "text/plain");
            return true;
        case TFault::NoResponse:
            response.set_content(Packed(QStringLiteral("<morvane><data><x>1</x></data></morvane>")), "text/plain");
            return true;
        case TFault::NoIsError:
            response.set_content(
                Packed(QStringLiteral("<morvane><response><code>%1</code><message>%2</message></response></morvane>")
                           .arg(fault.code)
                           .arg(fault.message)),
                "text/plain");
            return true;
        case TFault::MalformedXml:
            response.set_content(Packed(QStringLiteral("<morvane><response><iserror>0</iser")), "text/plain");
            return true;
        case TFault::HtmlPage:
            response.set_content("<html><body><h1>Service unavailable</h1><p>Try later & see</p></body></html>",
                                 "text/html");
            return true;
        case TFault::MysqlPage:
            response.set_content("Warning: mysql_connect(): Too many connections", "text/plain");
            return true;
        case TFault::WrongEncoding:
            response.set_content(
                Packed(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<morvane><response><iserror>0"
                                      "</iserror><code>0</code><message/></response>%1</morvane>")
                           .arg(fault.message)),
                "text/plain");
            return true;
        case TFault::EmptyBody:
            response.set_content("", "text/plain");
            return true;
        case TFault::Status:
            response.status = fault.code;
            if (fault.code == 301)
                response.set_header("Location", "http://127.0.0.1:1/moved");
            response.set_content("status page", "text/plain");
            return true;
        case TFault::Slow:
            std::this_thread::sleep_for(std::chrono::milliseconds(fault.delayMs));
            return false;
        case TFault::Drop:
            response.set_content_provider(
                100, "text/plain", [](size_t, size_t, httplib::DataSink&) { return false; });
            return true;
        case TFault::Truncated:
            response.set_content_provider(1000, "text/plain", [](size_t offset, size_t, httplib::DataSink& sink) {
                if (offset > 0)
                    return false;
                const std::string half(500, 'A');
                sink.write(half.data(), half.size());
                return true;
            });
            return true;
        }
        return false;
    }

    FakeHttpServer mServer;
    std::mutex mLock;
    std::map<TKey, THandler> mRoutes;
    std::map<TKey, TBytesHandler> mByteRoutes;
    std::map<TKey, TFaultRule> mFaults;
    std::vector<TDecodedEnvelope> mEnvelopes;
    bool mRecordTexts = true;
    std::vector<std::string> mJsonBodies;
    std::map<std::string, std::pair<std::string, std::string>> mFiles;
    std::map<std::string, std::function<std::string(const std::string&)>> mJson;
    QString mAccountUser;
    QString mAccountDigest;
    std::set<std::string> mEnvelopeGets;
};

} // namespace ik::test
