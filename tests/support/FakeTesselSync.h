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
        route("fetchup", &FakeTesselSync::Fetch);
        route("fetchdown", &FakeTesselSync::Fetch);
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
        std::lock_guard<std::mutex> guard(mLock);
        mItems[hash] = xml;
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
    }
    std::map<QString, QString> Items()
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mItems;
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

    static QString ElementXml(const TXmlElement& element)
    {
        xmlBufferPtr buffer = xmlBufferCreate();
        xmlNodeDump(buffer, element.node()->doc, element.node(), 0, 0);
        const QString text = QString::fromUtf8(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                                               xmlBufferLength(buffer));
        xmlBufferFree(buffer);
        return text;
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

    QString Store(const TDecodedEnvelope& envelope)
    {
        if (!Allowed(envelope))
            return Refused();
        TXmlDocument document;
        if (!document.LoadFromString(envelope.text))
            return FakeOnlineServices::ReplyEnvelope(QString(), true, 1, QStringLiteral("Unreadable update"));
        std::lock_guard<std::mutex> guard(mLock);
        for (const QString& section : {QStringLiteral("updates"), QStringLiteral("inserts")})
            for (const TXmlElement& comic : ItemList(document, section).ChildElements(QStringLiteral("comic")))
                mItems[comic.FirstChildElement(QStringLiteral("hash")).Text()] = ElementXml(comic);
        for (const TXmlElement& comic : ItemList(document, QStringLiteral("deletes")).ChildElements(QStringLiteral("comic")))
            mItems.erase(comic.FirstChildElement(QStringLiteral("hash")).Text());
        return FakeOnlineServices::ReplyEnvelope(QString());
    }

    // The item as the service sends it back: its own fields, with the
    // cover the service holds (address and size) in place of the sender's.
    QString ServedItem(const QString& hash, const QString& xml)
    {
        TXmlDocument document;
        if (!document.LoadFromString(xml))
            return xml;
        TXmlElement comic = document.DocumentElement();
        for (const char* tag : {"coverfront", "coverfrontfilesize"})
            for (const TXmlElement& old : comic.ChildElements(QString::fromLatin1(tag))) {
                xmlUnlinkNode(old.node());
                xmlFreeNode(old.node());
            }
        const auto cover = mCovers.find(hash);
        if (cover != mCovers.end()) {
            comic.AppendChild(QStringLiteral("coverfront")).AppendText(mFake.BaseUrl() + QString::fromStdString(CoverPath(hash)));
            comic.AppendChild(QStringLiteral("coverfrontfilesize")).AppendText(QString::number(cover->second + 2));
        }
        return ElementXml(comic);
    }

    QString Fetch(const TDecodedEnvelope& envelope)
    {
        if (!Allowed(envelope))
            return Refused();
        std::lock_guard<std::mutex> guard(mLock);
        QString list;
        for (const auto& [hash, xml] : mItems)
            list += ServedItem(hash, xml);
        return FakeOnlineServices::ReplyEnvelope(QStringLiteral("<data><comicinfo><comiclist>") + list
                                                 + QStringLiteral("</comiclist></comicinfo></data>"));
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
        document.LoadFromString(envelope.text);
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
    std::map<QString, QString> mItems;
    std::map<QString, int> mCovers;
    std::vector<TCoverUpload> mUploads;
    QStringList mWanted;
    bool mWantedSet = false;
    bool mRefuseCovers = false;
    QString mUser;
    QString mDigest;
};

} // namespace ik::test
