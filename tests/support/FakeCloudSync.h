#pragma once
// Our fake of the cloud sync service on FakeOnlineServices: one account's
// copy of a collection, every stored change numbered (USN), read from the
// envelopes as the service reads them (the item elements as they travelled,
// the picture part of a cover upload as the form reader found it), covers
// served at addresses of their own. Tests set
// the account's numbers, holes in the numbering, another device's changes
// between two requests, and replies lost after the service stored a change.
#include "support/FakeOnlineServices.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <atomic>
#include <QStringList>
#include <functional>
#include <map>
#include <mutex>
#include <set>

namespace ik::test {

class FakeCloudSync {
public:
    struct TItem {
        QString xml; // the item element's content as the client sent it
        int usn = 0;
        bool deleted = false;
        std::string front; // the cloud's own covers
        std::string back;
    };

    // "every request is a POST to the root path of the cloud sync host"; the
    // host is the client's setting (the services' loopback base).
    explicit FakeCloudSync(FakeOnlineServices& services, std::string path = "/")
        : mServices(services), mPath(std::move(path))
    {
        mServices.Route(mPath, QString(), [this](const TDecodedEnvelope& envelope) { return Handle(envelope); });
        // An upload of many comics is larger than the server's bound on a
        // form body: the body is taken as it arrives (a reader route comes
        // before the router's own) and handed to the router.
        mServices.Http().server().Post(
            mPath, [this](const httplib::Request& request, httplib::Response& response,
                          const httplib::ContentReader& reader) {
                httplib::Request copy = request;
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
                        copy.files.emplace(part.name, part);
                } else {
                    reader([&copy](const char* data, size_t length) {
                        copy.body.append(data, length);
                        return true;
                    });
                }
                mServices.AnswerEnvelope(copy, response);
            });
    }

    // --- The account ---
    int userId = 9;
    int clearCount = 0;
    int sizeChunk = 0, sizeUpdates = 0, sizeDeletes = 0, autoSyncTime = 0;
    // Numbers skipped after each stored change.
    int holeAfterEachChange = 0;
    // Hashes whose update reply asks for their covers.
    std::set<QString> coverNeeded;
    // The next chunk replies that carry no items and no chunkhighusn, error
    // free (a service whose store lags behind its count).
    int emptyChunkReplies = 0;
    // Runs before each request is read, with its action: another device's
    // changes, a client cancelled in the middle.
    std::function<void(FakeCloudSync&, const QString& action)> beforeRequest;

    // Stores the change, then closes the connection without the reply,
    // for the next request of the action (once).
    void LoseReplyAfterStoring(const QString& action)
    {
        std::lock_guard<std::recursive_mutex> guard(mLock);
        mLoseReply.insert(action);
    }

    // --- Another device ---
    void PutItem(const QString& hash, const QString& xml)
    {
        std::lock_guard<std::recursive_mutex> guard(mLock);
        TItem& item = mItems[hash];
        item.xml = xml.contains(QStringLiteral("<hash>")) ? xml : QStringLiteral("<hash>%1</hash>\r\n%2").arg(hash, xml);
        item.deleted = false;
        item.usn = NextUSN();
    }
    void DeleteItem(const QString& hash)
    {
        std::lock_guard<std::recursive_mutex> guard(mLock);
        if (!mItems.count(hash))
            return;
        mItems[hash].deleted = true;
        mItems[hash].usn = NextUSN();
    }
    // A cover the cloud holds, served at its address while the item keeps
    // it (beforeRequest runs first, with the action "downloadcover").
    void SetCover(const QString& hash, const std::string& bytes, bool front = true)
    {
        std::lock_guard<std::recursive_mutex> guard(mLock);
        (front ? mItems[hash].front : mItems[hash].back) = bytes;
        mServices.ServeGet(CoverPath(hash, front), [this, hash, front](const httplib::Request&) {
            if (beforeRequest)
                beforeRequest(*this, QStringLiteral("downloadcover"));
            std::lock_guard<std::recursive_mutex> guard(mLock);
            FakeOnlineServices::TGetReply reply;
            reply.contentType = "image/jpeg";
            const auto it = mItems.find(hash);
            if (it == mItems.end() || (front ? it->second.front : it->second.back).empty())
                reply.status = 404;
            else
                reply.body = front ? it->second.front : it->second.back;
            return reply;
        });
    }

    // --- What the service holds ---
    int UpdateCount()
    {
        std::lock_guard<std::recursive_mutex> guard(mLock);
        return mUpdateCount;
    }
    std::map<QString, TItem> Items()
    {
        std::lock_guard<std::recursive_mutex> guard(mLock);
        return mItems;
    }
    int Total()
    {
        std::lock_guard<std::recursive_mutex> guard(mLock);
        int total = 0;
        for (const auto& [hash, item] : mItems)
            total += item.deleted ? 0 : 1;
        return total;
    }
    // The value of an element of a stored item ("" when none).
    QString ValueOf(const QString& hash, const QString& tag)
    {
        std::lock_guard<std::recursive_mutex> guard(mLock);
        const auto it = mItems.find(hash);
        if (it == mItems.end())
            return QString();
        const QRegularExpression re(
            QStringLiteral("<%1>(?:<!\\[CDATA\\[)?(.*?)(?:\\]\\]>)?</%1>").arg(tag),
            QRegularExpression::DotMatchesEverythingOption);
        return re.match(it->second.xml).captured(1);
    }
    // The actions of the requests read, in order.
    QStringList Actions()
    {
        QStringList actions;
        for (const TDecodedEnvelope& envelope : mServices.Envelopes())
            if (envelope.path == mPath)
                actions << envelope.action;
        return actions;
    }
    std::vector<TDecodedEnvelope> Envelopes()
    {
        std::vector<TDecodedEnvelope> result;
        for (const TDecodedEnvelope& envelope : mServices.Envelopes())
            if (envelope.path == mPath)
                result.push_back(envelope);
        return result;
    }
    std::string CoverPath(const QString& hash, bool front) const
    {
        QString name = hash;
        name.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9-]")));
        return "/cloudcovers/" + name.toStdString() + (front ? "_f.jpg" : "_b.jpg");
    }

private:
    int NextUSN()
    {
        mUpdateCount += 1;
        const int usn = mUpdateCount;
        mUpdateCount += holeAfterEachChange;
        return usn;
    }

    static QString Element(const QString& text, const QString& tag)
    {
        const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>").arg(tag));
        return re.match(text).captured(1);
    }

    // The contents of each item element of a list as sent (each opening and
    // closing tag on a line of its own).
    static QStringList ItemElements(const QString& text)
    {
        QStringList items;
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        QStringList current;
        int depth = 0;
        for (const QString& line : lines) {
            if (line == QLatin1String("<comic>")) {
                if (depth++ > 0)
                    current << line;
                continue;
            }
            if (line == QLatin1String("</comic>")) {
                if (--depth == 0) {
                    items << current.join(QStringLiteral("\r\n"));
                    current.clear();
                } else {
                    current << line;
                }
                continue;
            }
            if (depth > 0)
                current << line;
        }
        return items;
    }

    QString Meta(const QString& inner) const { return QStringLiteral("<meta>%1</meta>").arg(inner); }

    QString StateReply(int afterUSN)
    {
        int updates = 0;
        int deletes = 0;
        for (const auto& [hash, item] : mItems)
            if (item.usn > afterUSN)
                ++(item.deleted ? deletes : updates);
        QString meta = QStringLiteral("<user><id>%1</id></user><updatecount>%2</updatecount><updates>%3</updates>"
                                      "<deletes>%4</deletes><total>%5</total><clearcount>%6</clearcount>"
                                      "<time>2026-12-18 04:00:00</time>")
                           .arg(userId)
                           .arg(mUpdateCount)
                           .arg(updates)
                           .arg(deletes)
                           .arg(Total())
                           .arg(clearCount);
        meta += QStringLiteral("<sizechunkdynamic>%1</sizechunkdynamic><sizeupdatesdynamic>%2</sizeupdatesdynamic>"
                               "<sizedeletesdynamic>%3</sizedeletesdynamic><sizeautosynctime>%4</sizeautosynctime>")
                    .arg(sizeChunk)
                    .arg(sizeUpdates)
                    .arg(sizeDeletes)
                    .arg(autoSyncTime);
        return FakeOnlineServices::ReplyEnvelope(Meta(meta) + QStringLiteral("<data/>"));
    }

    QString ChunkReply(int afterUSN, int max)
    {
        std::vector<std::pair<int, QString>> changed;
        for (const auto& [hash, item] : mItems)
            if (item.usn > afterUSN)
                changed.emplace_back(item.usn, hash);
        std::sort(changed.begin(), changed.end());
        if (max > 0 && static_cast<int>(changed.size()) > max)
            changed.resize(static_cast<size_t>(max));
        QString list;
        int high = 0;
        for (const auto& [usn, hash] : changed) {
            const TItem& item = mItems[hash];
            high = std::max(high, usn);
            QString xml = item.xml;
            static const QRegularExpression kOwn(
                QStringLiteral("<(usn|deleted|coverfront|coverback|coverfrontfilesize|coverbackfilesize)>[^<]*</\\1>"
                               "\\r?\\n?|<(coverfront|coverback)/>\\r?\\n?"));
            xml.remove(kOwn);
            list += QStringLiteral("<comic>\r\n%1\r\n<usn>%2</usn>\r\n<deleted>%3</deleted>\r\n")
                        .arg(xml)
                        .arg(usn)
                        .arg(item.deleted ? 1 : 0);
            if (!item.front.empty())
                list += QStringLiteral("<coverfront>%1%2</coverfront>\r\n<coverfrontfilesize>%3</coverfrontfilesize>\r\n")
                            .arg(mServices.BaseUrl(), QString::fromStdString(CoverPath(hash, true)))
                            .arg(item.front.size());
            list += QStringLiteral("</comic>\r\n");
        }
        const QString meta = (high > 0 ? QStringLiteral("<chunkhighusn>%1</chunkhighusn>").arg(high) : QString())
            + QStringLiteral("<updatecount>%1</updatecount>").arg(mUpdateCount);
        return FakeOnlineServices::ReplyEnvelope(
            Meta(meta) + QStringLiteral("<data><comicinfo><comiclist>\r\n%1</comiclist></comicinfo></data>").arg(list));
    }

    QString UpdateReply(const QString& text)
    {
        QString list;
        for (const QString& element : ItemElements(text)) {
            const QString hash = Element(element, QStringLiteral("hash"));
            if (hash.isEmpty())
                continue;
            TItem& item = mItems[hash];
            item.xml = element;
            item.deleted = false;
            item.usn = NextUSN();
            list += QStringLiteral("<comic><hash>%1</hash><coverfrontfilesize>%2</coverfrontfilesize>"
                                   "<coverfrontdefault></coverfrontdefault><coverfrontneeded>%3</coverfrontneeded>"
                                   "<coverbackfilesize>%4</coverbackfilesize><coverbackdefault></coverbackdefault>"
                                   "<coverbackneeded>0</coverbackneeded></comic>")
                        .arg(hash)
                        .arg(item.front.size())
                        .arg(coverNeeded.count(hash) ? 1 : 0)
                        .arg(item.back.size());
        }
        return FakeOnlineServices::ReplyEnvelope(
            Meta(QStringLiteral("<updatecount>%1</updatecount>").arg(mUpdateCount))
            + QStringLiteral("<data><comicinfo><comiclist>%1</comiclist></comicinfo></data>").arg(list));
    }

    QString DeleteReply(const QString& text)
    {
        for (const QString& element : ItemElements(text)) {
            const QString hash = Element(element, QStringLiteral("hash"));
            auto it = mItems.find(hash);
            if (it == mItems.end() || it->second.deleted)
                continue;
            it->second.deleted = true;
            it->second.usn = NextUSN();
        }
        return FakeOnlineServices::ReplyEnvelope(
            Meta(QStringLiteral("<updatecount>%1</updatecount>").arg(mUpdateCount)) + QStringLiteral("<data/>"));
    }

    QString CoverReply(const TDecodedEnvelope& envelope)
    {
        const QString hash = Element(envelope.text, QStringLiteral("hash"));
        const bool front = Element(envelope.text, QStringLiteral("covertype")) != QLatin1String("back");
        if (hash.isEmpty() || envelope.picture.empty() || !mItems.count(hash))
            return FakeOnlineServices::ReplyEnvelope(QString(), true, 200, QStringLiteral("No picture"));
        SetCover(hash, envelope.picture, front);
        mCoverNames.push_back(envelope.pictureName);
        mItems[hash].usn = NextUSN();
        return FakeOnlineServices::ReplyEnvelope(
            Meta(QStringLiteral("<updatecount>%1</updatecount>").arg(mUpdateCount)) + QStringLiteral("<data/>"));
    }

    QString Handle(const TDecodedEnvelope& envelope)
    {
        std::lock_guard<std::recursive_mutex> guard(mLock);
        QElapsedTimer spent;
        spent.start();
        struct TAdd {
            QElapsedTimer& timer;
            std::atomic<qint64>& total;
            ~TAdd() { total += timer.nsecsElapsed(); }
        } add{spent, mHandledNs};
        const QString action = envelope.action;
        if (beforeRequest)
            beforeRequest(*this, action);
        const int after = Element(envelope.text, QStringLiteral("afterusn")).toInt();
        QString reply;
        if (action == QLatin1String("getsyncstate") || action == QLatin1String("getfastsyncstate"))
            reply = StateReply(after);
        else if (action == QLatin1String("getsyncchunk") && emptyChunkReplies > 0) {
            --emptyChunkReplies;
            reply = FakeOnlineServices::ReplyEnvelope(
                Meta(QStringLiteral("<updatecount>%1</updatecount>").arg(mUpdateCount))
                + QStringLiteral("<data><comicinfo><comiclist>\r\n</comiclist></comicinfo></data>"));
        } else if (action == QLatin1String("getsyncchunk"))
            reply = ChunkReply(after, Element(envelope.text, QStringLiteral("max")).toInt());
        else if (action == QLatin1String("update"))
            reply = UpdateReply(envelope.text);
        else if (action == QLatin1String("delete"))
            reply = DeleteReply(envelope.text);
        else if (action == QLatin1String("uploadcover"))
            reply = CoverReply(envelope);
        else if (action == QLatin1String("reset")) {
            mItems.clear();
            ++clearCount;
            reply = FakeOnlineServices::ReplyEnvelope(QStringLiteral("<meta/><data/>"));
        } else
            return FakeOnlineServices::ReplyEnvelope(QString(), true, 103, QStringLiteral("Unknown action"));
        if (mLoseReply.erase(action) > 0)
            return kFakeDropReply;
        return reply;
    }

public:
    // The time the service spent answering (for benchmarks: the rest is the client's).
    qint64 HandledNs() const { return mHandledNs.load(); }
    std::vector<std::string> CoverNames()
    {
        std::lock_guard<std::recursive_mutex> guard(mLock);
        return mCoverNames;
    }

private:
    FakeOnlineServices& mServices;
    std::string mPath;
    std::recursive_mutex mLock;
    std::map<QString, TItem> mItems;
    int mUpdateCount = 0;
    std::set<QString> mLoseReply;
    std::vector<std::string> mCoverNames;
    std::atomic<qint64> mHandledNs{0};
};

} // namespace ik::test
