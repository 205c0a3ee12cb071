#pragma once
// The update services of the fake: comic detail by id, batch details,
// market values by grade and raw flag, key information and missing issues,
// answered from a small store of canned records. Faults in the middle of a
// run: after a number of requests of an action, the next ones drop the
// connection, answer an error envelope or a malformed reply; a batch reply
// can drain nothing.
#include "platform/xml/XmlDocument.h"
#include "support/FakeOnlineServices.h"

#include <QElapsedTimer>
#include <QString>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

namespace ik::test {

struct TFakeKeyInfo {
    int level = 0;
    QStringList categories;
    QString reason;
};

struct TFakeIssue {
    QString nr;
    QString ext;
    bool released = true;
};

struct TFakeUpdateStore {
    // The inner XML of the comic element per online comic id.
    std::map<int, QString> details;
    // Value text per (id, grade, raw "0"/"1").
    std::map<std::tuple<int, QString, QString>, QString> values;
    std::map<int, TFakeKeyInfo> keys;
    std::map<int, std::vector<TFakeIssue>> seriesIssues;
    // Batch replies name no asked comic at all.
    bool batchDrainsNothing = false;
    // After this many requests of faultAction, the fault applies.
    QString faultAction;
    int faultAfter = -1;
    TFaultRule fault;
    // Requests seen per action, and the ids each asked for.
    std::map<QString, int> requests;
    std::vector<std::vector<QString>> askedIds;

    // Time spent in the handlers, so a benchmark can tell the fake's share.
    std::atomic<qint64> handlerNanos{0};

    std::mutex lock;
};

// Adds a handler's time to the store's total when it leaves.
class TFakeHandlerClock {
public:
    explicit TFakeHandlerClock(TFakeUpdateStore& store) : mStore(store) { mTimer.start(); }
    ~TFakeHandlerClock() { mStore.handlerNanos += mTimer.nsecsElapsed(); }
    TFakeHandlerClock(const TFakeHandlerClock&) = delete;
    TFakeHandlerClock& operator=(const TFakeHandlerClock&) = delete;

private:
    TFakeUpdateStore& mStore;
    QElapsedTimer mTimer;
};

namespace fakeupdates {
inline std::vector<QString> Texts(const TDecodedEnvelope& envelope, const QString& tag)
{
    std::vector<QString> texts;
    TXmlDocument document;
    if (!document.LoadFromString(envelope.text))
        return texts;
    for (const TXmlElement& element : document.DocumentElement().ElementsByTagName(tag))
        texts.push_back(element.Text());
    return texts;
}

// Counts the request and arms the fault for the requests after it.
inline void Count(FakeOnlineServices& fake, TFakeUpdateStore& store, const QString& action,
                  const std::vector<QString>& ids)
{
    std::lock_guard<std::mutex> guard(store.lock);
    const int count = ++store.requests[action];
    store.askedIds.push_back(ids);
    if (store.faultAction == action && count == store.faultAfter)
        fake.Fault("/almanex.php", action, store.fault);
}
} // namespace fakeupdates

// withDetail false leaves the single "detail" action to another route set
// (the comic searches answer it for the hand-run fake).
inline void InstallUpdateRoutes(FakeOnlineServices& fake, TFakeUpdateStore& store, bool withDetail = true)
{
    using namespace fakeupdates;
    if (withDetail)
    fake.Route("/almanex.php", QStringLiteral("detail"), [&fake, &store](const TDecodedEnvelope& envelope) {
        const TFakeHandlerClock clock(store);
        const std::vector<QString> ids = Texts(envelope, QStringLiteral("comicid"));
        Count(fake, store, QStringLiteral("detail"), ids);
        const int id = ids.empty() ? 0 : ids.front().toInt();
        std::lock_guard<std::mutex> guard(store.lock);
        const auto found = store.details.find(id);
        if (found == store.details.end())
            return FakeOnlineServices::ReplyEnvelope(QString(), true, 404, QStringLiteral("Comic not found"));
        return FakeOnlineServices::ReplyEnvelope(
            QStringLiteral("<comicinfo><comiclist><comic><id>%1</id>%2</comic></comiclist></comicinfo>")
                .arg(id)
                .arg(found->second));
    });
    fake.Route("/almanex.php", QStringLiteral("batchdetail"), [&fake, &store](const TDecodedEnvelope& envelope) {
        const TFakeHandlerClock clock(store);
        const std::vector<QString> ids = Texts(envelope, QStringLiteral("comicid"));
        Count(fake, store, QStringLiteral("batchdetail"), ids);
        std::lock_guard<std::mutex> guard(store.lock);
        QString body = QStringLiteral("<comicdetails>");
        if (!store.batchDrainsNothing)
            for (const QString& text : ids) {
                const int id = text.toInt();
                const auto found = store.details.find(id);
                body += QStringLiteral("<comicdetail><comicid>%1</comicid>").arg(id);
                // An unknown id is answered without its comic list.
                if (found != store.details.end())
                    body += QStringLiteral("<comiclist><comic><id>%1</id>%2</comic></comiclist>").arg(id).arg(found->second);
                body += QStringLiteral("</comicdetail>");
            }
        body += QStringLiteral("</comicdetails>");
        return FakeOnlineServices::ReplyEnvelope(body);
    });
    fake.Route("/almanex.php", QStringLiteral("covrpricevalues"), [&fake, &store](const TDecodedEnvelope& envelope) {
        const TFakeHandlerClock clock(store);
        TXmlDocument document;
        document.LoadFromString(envelope.text);
        QString body = QStringLiteral("<comiclist>");
        std::vector<QString> ids;
        std::vector<TXmlElement> comics = document.DocumentElement().ElementsByTagName(QStringLiteral("comic"));
        for (const TXmlElement& comic : comics)
            ids.push_back(comic.FirstChildElement(QStringLiteral("id")).Text());
        Count(fake, store, QStringLiteral("covrpricevalues"), ids);
        std::lock_guard<std::mutex> guard(store.lock);
        for (const TXmlElement& comic : comics) {
            const QString id = comic.FirstChildElement(QStringLiteral("id")).Text();
            const QString grade = comic.FirstChildElement(QStringLiteral("grade")).Text();
            const QString raw = comic.FirstChildElement(QStringLiteral("raw")).Text();
            const auto found = store.values.find({id.toInt(), grade, raw});
            if (found == store.values.end())
                continue;
            body += QStringLiteral("<comic><id>%1</id><grade>%2</grade><raw>%3</raw>"
                                   "<value covrprice-id=\"%1\" covrprice-grade=\"%2\" covrprice-raw=\"%3\" "
                                   "covrprice-stale=\"0\">%4</value></comic>")
                        .arg(id, grade.toHtmlEscaped(), raw, found->second);
        }
        body += QStringLiteral("</comiclist>");
        return FakeOnlineServices::ReplyEnvelope(body);
    });
    fake.Route("/almanex.php", QStringLiteral("keyinformation"), [&fake, &store](const TDecodedEnvelope& envelope) {
        const TFakeHandlerClock clock(store);
        const std::vector<QString> ids = Texts(envelope, QStringLiteral("comicid"));
        Count(fake, store, QStringLiteral("keyinformation"), ids);
        std::lock_guard<std::mutex> guard(store.lock);
        QString body = QStringLiteral("<comiclist>");
        for (const QString& text : ids) {
            const auto found = store.keys.find(text.toInt());
            if (found == store.keys.end())
                continue;
            QString categories;
            for (const QString& name : found->second.categories)
                categories += QStringLiteral("<keycategory><displayname>%1</displayname></keycategory>").arg(name.toHtmlEscaped());
            body += QStringLiteral("<comic><comicid>%1</comicid><iskeycomic listid=\"%2\">%3</iskeycomic>"
                                   "<keycategories>%4</keycategories><keycomicreason>%5</keycomicreason></comic>")
                        .arg(text)
                        .arg(found->second.level)
                        .arg(found->second.level == 2 ? QStringLiteral("Major Key")
                                                      : found->second.level == 1 ? QStringLiteral("Minor Key") : QString())
                        .arg(categories, found->second.reason.toHtmlEscaped());
        }
        body += QStringLiteral("</comiclist>");
        return FakeOnlineServices::ReplyEnvelope(body);
    });
    fake.Route("/almanex.php", QStringLiteral("missingissues"), [&fake, &store](const TDecodedEnvelope& envelope) {
        const TFakeHandlerClock clock(store);
        const std::vector<QString> ids = Texts(envelope, QStringLiteral("seriesid"));
        Count(fake, store, QStringLiteral("missingissues"), ids);
        std::lock_guard<std::mutex> guard(store.lock);
        QString body = QStringLiteral("<serieslist>");
        for (const QString& text : ids) {
            const auto found = store.seriesIssues.find(text.toInt());
            if (found == store.seriesIssues.end())
                continue;
            body += QStringLiteral("<series><id>%1</id><issues>").arg(text);
            for (const TFakeIssue& issue : found->second)
                body += QStringLiteral("<issue><nr>%1</nr><ext>%2</ext><isreleased boolvalue=\"%3\"/></issue>")
                            .arg(issue.nr.toHtmlEscaped(), issue.ext.toHtmlEscaped(),
                                 issue.released ? QStringLiteral("1") : QStringLiteral("0"));
            body += QStringLiteral("</issues></series>");
        }
        body += QStringLiteral("</serieslist>");
        return FakeOnlineServices::ReplyEnvelope(body);
    });
}

} // namespace ik::test
