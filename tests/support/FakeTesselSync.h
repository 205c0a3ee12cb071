#pragma once
// Our fake of the online collection service's older whole-list sync at
// "/sync/comics" on FakeOnlineServices: login, init, fetchup, fetchdown,
// update (sections updates, inserts and deletes), fetchcoverup and the
// multipart cover upload. It keeps what it receives, so a download returns
// what an upload stored, and serves each stored cover at an address of its
// own. Requests are read as the service reads them: the envelope from the
// raw text after "q=" (FakeOnlineServices), the cover form part by part.
// Faults per action come from FakeOnlineServices::Fault on the path;
// RefuseCovers makes every cover upload an error reply.
#include "support/FakeOnlineServices.h"

#include <QCryptographicHash>
#include <libxml/tree.h>
#include <libxml/xmlreader.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace ik::test {

class FakeTesselSync {
public:
    static constexpr const char* kPath = "/sync/comics";

    // One cover form as it arrived.
    struct TCoverUpload {
        std::vector<std::string> partNames; // by name
        std::string maxFileSize;
        std::string fileName;
        std::string contentType;
        QByteArray picture;
        QString hash;
    };

    // Registers the endpoint; call before the fake starts.
    explicit FakeTesselSync(FakeOnlineServices& fake) : mFake(fake)
    {
        // A whole collection travels in one request: the body is read here,
        // past the server's small cap on url-encoded forms.
        fake.Http().server().set_payload_max_length(std::size_t(2) * 1024 * 1024 * 1024);
        fake.Http().server().Post(kPath, [this](const httplib::Request& request, httplib::Response& response,
                                                const httplib::ContentReader& reader) {
            httplib::Request whole = request;
            if (request.is_multipart_form_data()) {
                std::vector<httplib::MultipartFormData> parts;
                reader(
                    [&parts](const httplib::MultipartFormData& part) {
                        parts.push_back(part);
                        return true;
                    },
                    [&parts](const char* data, size_t length) {
                        parts.back().content.append(data, length);
                        return true;
                    });
                for (const httplib::MultipartFormData& part : parts)
                    whole.files.emplace(part.name, part);
                AnswerCoverForm(whole, response);
            } else {
                std::string body;
                reader([&body](const char* data, size_t length) {
                    body.append(data, length);
                    return true;
                });
                whole.body = std::move(body);
                mFake.AnswerEnvelope(whole, response);
            }
        });
        const auto route = [this](const char* action, auto handler) {
            mFake.Route(kPath, QString::fromLatin1(action),
                        [this, handler](const TDecodedEnvelope& envelope) { return (this->*handler)(envelope); });
        };
        route("login", &FakeTesselSync::Login);
        route("init", &FakeTesselSync::Store);
        route("update", &FakeTesselSync::Store);
        for (const char* action : {"fetchup", "fetchdown"})
            mFake.RouteBytes(kPath, QString::fromLatin1(action),
                             [this](const TDecodedEnvelope& envelope) { return Fetch(envelope); });
        route("fetchcoverup", &FakeTesselSync::FetchCovers);
        route("uploadcover", &FakeTesselSync::UploadCover);
    }

    // The account the service accepts (empty: any).
    void SetAccount(const QString& user, const QString& password)
    {
        std::lock_guard<std::mutex> guard(mLock);
        mUser = user;
        mDigest = QString::fromLatin1(
            QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
    }
    void RefuseCovers(bool refuse)
    {
        std::lock_guard<std::mutex> guard(mLock);
        mRefuseCovers = refuse;
    }
    // The hashes fetchcoverup names; without a call, every stored comic
    // that has no cover here yet.
    void AskForCovers(const QStringList& hashes)
    {
        std::lock_guard<std::mutex> guard(mLock);
        mWanted = hashes;
        mWantedSet = true;
    }
    // A comic stored as the service holds it (its element's XML).
    void StoreItem(const QString& hash, const QString& xml)
    {
        TXmlDocument document;
        const QByteArray bytes = xml.toUtf8();
        std::lock_guard<std::mutex> guard(mLock);
        mItems[hash] = bytes;
        mServed[hash] = document.LoadFromBytes(bytes) ? WithoutCover(document.DocumentElement()) : bytes;
    }
    // A cover the service holds for a comic: served at its address, the size
    // the service names being the file's plus two bytes.
    void StoreCover(const QString& hash, const QByteArray& bytes)
    {
        std::lock_guard<std::mutex> guard(mLock);
        KeepCover(hash, bytes);
    }

    void RemoveItem(const QString& hash)
    {
        std::lock_guard<std::mutex> guard(mLock);
        mItems.erase(hash);
        mServed.erase(hash);
    }
    std::map<QString, QString> Items()
    {
        std::lock_guard<std::mutex> guard(mLock);
        std::map<QString, QString> items;
        for (const auto& [hash, xml] : mItems)
            items.emplace(hash, QString::fromUtf8(xml));
        return items;
    }
    std::size_t ItemCount()
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mItems.size();
    }
    std::vector<TCoverUpload> CoverUploads()
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mUploads;
    }
    // How many requests of the action reached the service.
    int Count(const QString& action)
    {
        int count = 0;
        for (const TDecodedEnvelope& envelope : mFake.Envelopes())
            count += envelope.path == kPath && envelope.action == action ? 1 : 0;
        return count;
    }

    static QString ElementXml(const TXmlElement& element) { return QString::fromUtf8(ElementBytes(element)); }
    static QByteArray ElementBytes(const TXmlElement& element)
    {
        xmlBufferPtr buffer = xmlBufferCreate();
        xmlNodeDump(buffer, element.node()->doc, element.node(), 0, 0);
        const QByteArray bytes(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
        xmlBufferFree(buffer);
        return bytes;
    }

private:
    bool Allowed(const TDecodedEnvelope& envelope)
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mUser.isEmpty() || (envelope.user == mUser && envelope.password == mDigest);
    }
    static QString Refused() { return FakeOnlineServices::ReplyEnvelope(QString(), true, 104, "Login failed"); }

    static TXmlElement ItemList(const TXmlDocument& document, const QString& section)
    {
        TXmlElement data = document.DocumentElement().FirstChildElement(QStringLiteral("data"));
        if (!section.isEmpty())
            data = data.FirstChildElement(section);
        return data.FirstChildElement(QStringLiteral("comicinfo")).FirstChildElement(QStringLiteral("comiclist"));
    }

    QString Login(const TDecodedEnvelope& envelope)
    {
        return Allowed(envelope) ? FakeOnlineServices::ReplyEnvelope(QString()) : Refused();
    }

    // The sections' comics, read one element at a time: a whole collection
    // arrives in one request.
    QString Store(const TDecodedEnvelope& envelope)
    {
        if (!Allowed(envelope))
            return Refused();
        xmlTextReaderPtr reader = xmlReaderForMemory(envelope.bytes.constData(), int(envelope.bytes.size()), nullptr,
                                                     nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        // morvane > data > section > comicinfo > comiclist > comic
        struct TStored {
            QString hash;
            QByteArray xml;
            QByteArray served;
        };
        std::vector<TStored> stored;
        std::vector<QString> deleted;
        QByteArray path[6];
        int result = reader ? 0 : -1;
        bool skip = false;
        while (reader && (result = skip ? xmlTextReaderNext(reader) : xmlTextReaderRead(reader)) == 1) {
            skip = false;
            if (xmlTextReaderNodeType(reader) != XML_READER_TYPE_ELEMENT)
                continue;
            const int depth = xmlTextReaderDepth(reader);
            const QByteArray name(reinterpret_cast<const char*>(xmlTextReaderConstName(reader)));
            if (depth < 5) {
                path[depth] = name;
                continue;
            }
            if (depth != 5 || name != "comic" || path[1] != "data" || path[3] != "comicinfo" || path[4] != "comiclist")
                continue;
            const TXmlElement comic(xmlTextReaderExpand(reader));
            const QString hash = comic.FirstChildElement(QStringLiteral("hash")).Text();
            if (path[2] == "updates" || path[2] == "inserts") {
                QByteArray xml = ElementBytes(comic);
                stored.push_back({hash, std::move(xml), WithoutCover(comic)});
            }
            else if (path[2] == "deletes")
                deleted.push_back(hash);
            skip = true;
        }
        if (reader)
            xmlFreeTextReader(reader);
        if (result != 0)
            return FakeOnlineServices::ReplyEnvelope(QString(), true, 1, QStringLiteral("Unreadable update"));
        std::lock_guard<std::mutex> guard(mLock);
        for (TStored& item : stored) {
            mItems[item.hash] = std::move(item.xml);
            mServed[item.hash] = std::move(item.served);
        }
        for (const QString& hash : deleted) {
            mItems.erase(hash);
            mServed.erase(hash);
        }
        return FakeOnlineServices::ReplyEnvelope(QString());
    }

    // The element without the sender's cover (address and size): the service
    // names its own. Changes the element.
    static QByteArray WithoutCover(TXmlElement comic)
    {
        for (const char* tag : {"coverfront", "coverfrontfilesize"})
            for (const TXmlElement& old : comic.ChildElements(QString::fromLatin1(tag))) {
                xmlUnlinkNode(old.node());
                xmlFreeNode(old.node());
            }
        return ElementBytes(comic);
    }

    // The item as the service sends it back: its own fields, with the
    // cover the service holds (address and size) in place of the sender's.
    QByteArray ServedItem(const QString& hash)
    {
        const auto cover = mCovers.find(hash);
        if (cover == mCovers.end())
            return mServed[hash];
        TXmlDocument document;
        if (!document.LoadFromBytes(mServed[hash]))
            return mServed[hash];
        TXmlElement comic = document.DocumentElement();
        comic.AppendChild(QStringLiteral("coverfront")).AppendText(mFake.BaseUrl() + QString::fromStdString(CoverPath(hash)));
        comic.AppendChild(QStringLiteral("coverfrontfilesize")).AppendText(QString::number(cover->second + 2));
        return ElementBytes(comic);
    }

    QByteArray Fetch(const TDecodedEnvelope& envelope)
    {
        if (!Allowed(envelope))
            return Refused().toUtf8();
        std::lock_guard<std::mutex> guard(mLock);
        const QByteArray head = FakeOnlineServices::ReplyEnvelope(QStringLiteral("\x01")).toUtf8();
        const qsizetype mark = head.indexOf('\x01');
        QByteArray reply = head.left(mark) + "<data><comicinfo><comiclist>";
        for (const auto& item : mItems)
            reply += ServedItem(item.first);
        reply += "</comiclist></comicinfo></data>" + head.mid(mark + 1);
        return reply;
    }

    QString FetchCovers(const TDecodedEnvelope& envelope)
    {
        if (!Allowed(envelope))
            return Refused();
        std::lock_guard<std::mutex> guard(mLock);
        QStringList wanted = mWanted;
        if (!mWantedSet)
            for (const auto& item : mItems)
                if (!mCovers.count(item.first))
                    wanted << item.first;
        QString list;
        for (const QString& hash : wanted)
            list += QStringLiteral("<comic><hash>%1</hash></comic>").arg(hash.toHtmlEscaped());
        return FakeOnlineServices::ReplyEnvelope(QStringLiteral("<data><comicinfo><comiclist>") + list
                                                 + QStringLiteral("</comiclist></comicinfo></data>"));
    }

    QString UploadCover(const TDecodedEnvelope& envelope)
    {
        if (!Allowed(envelope))
            return Refused();
        TXmlDocument document;
        document.LoadFromBytes(envelope.bytes);
        const QString hash = ItemList(document, QString())
                                 .FirstChildElement(QStringLiteral("comic"))
                                 .FirstChildElement(QStringLiteral("hash"))
                                 .Text();
        std::lock_guard<std::mutex> guard(mLock);
        if (!mUploads.empty())
            mUploads.back().hash = hash;
        if (mRefuseCovers)
            return FakeOnlineServices::ReplyEnvelope(QString(), true, 7, QStringLiteral("Cover refused"));
        if (hash.isEmpty() || !mItems.count(hash) || mUploads.empty())
            return FakeOnlineServices::ReplyEnvelope(QString(), true, 8, QStringLiteral("Unknown comic"));
        KeepCover(hash, mUploads.back().picture);
        return FakeOnlineServices::ReplyEnvelope(QString());
    }

    static std::string CoverPath(const QString& hash)
    {
        return "/tesselcovers/" + QString::fromLatin1(QCryptographicHash::hash(hash.toUtf8(), QCryptographicHash::Md5)
                                                          .toHex())
                                      .toStdString()
            + ".jpg";
    }
    void KeepCover(const QString& hash, const QByteArray& bytes)
    {
        mCovers[hash] = int(bytes.size());
        mFake.ServeBytes(CoverPath(hash), bytes, "image/jpeg");
    }

    // The cover form: its parts as they came, then the "q" part answered as
    // the envelope it carries.
    void AnswerCoverForm(const httplib::Request& request, httplib::Response& response)
    {
        TCoverUpload upload;
        std::string q;
        for (const auto& [name, part] : request.files) {
            (void)part;
            upload.partNames.push_back(name);
        }
        if (request.has_file("MAX_FILE_SIZE"))
            upload.maxFileSize = request.get_file_value("MAX_FILE_SIZE").content;
        if (request.has_file("q"))
            q = request.get_file_value("q").content;
        if (request.has_file("picturefile")) {
            const auto& picture = request.get_file_value("picturefile");
            upload.fileName = picture.filename;
            upload.contentType = picture.content_type;
            upload.picture = QByteArray::fromStdString(picture.content);
        }
        {
            std::lock_guard<std::mutex> guard(mLock);
            mUploads.push_back(upload);
        }
        httplib::Request envelope;
        envelope.method = "POST";
        envelope.path = request.path;
        envelope.body = "q=" + q;
        mFake.AnswerEnvelope(envelope, response);
    }

    FakeOnlineServices& mFake;
    std::mutex mLock;
    std::map<QString, QByteArray> mItems; // UTF-8 element XML by hash, as received
    std::map<QString, QByteArray> mServed; // the same without the sender's cover
    std::map<QString, int> mCovers;
    std::vector<TCoverUpload> mUploads;
    QStringList mWanted;
    bool mWantedSet = false;
    bool mRefuseCovers = false;
    QString mUser;
    QString mDigest;
};

} // namespace ik::test
