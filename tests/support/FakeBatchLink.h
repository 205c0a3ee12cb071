#pragma once
// The link requests of the fake online database: "batchlink" (thresholds,
// the series result and one issue result per local id, with the oddities a
// reply can have), "issuelink" (the variants of an issue, covers named
// ".webp") and the detail of each variant (some without date or price).
// Made-up comics only.
#include "support/FakeComicSearches.h"

#include <memory>
#include <mutex>

namespace ik::test {

struct TFakeVariant {
    int comicID;
    int issueNr;
    QString issueExt;
    QString edition;  // empty: none
    int releaseYear;  // 0: no release date
    QString price;    // empty: no cover price
    QString isbn;
};

// Two issues of "Star Pilot" (101) with their variants: #2 in A, B, C, and
// #7 with two variants of the same (empty) extension and one "X".
inline const std::vector<TFakeVariant>& FakeVariants()
{
    static const std::vector<TFakeVariant> variants = {
        {9001, 2, QStringLiteral("A"), QStringLiteral("Newsstand"), 2011, QStringLiteral("3.99"), QStringLiteral("71486")},
        {9002, 2, QStringLiteral("B"), QString(), 0, QString(), QStringLiteral("71487")},
        {9003, 2, QStringLiteral("C"), QStringLiteral("Direct"), 2012, QStringLiteral("4.99"), QStringLiteral("71488")},
        {9101, 7, QString(), QStringLiteral("First Printing"), 2013, QStringLiteral("2.99"), QString()},
        {9102, 7, QString(), QStringLiteral("Second Printing"), 2013, QString(), QString()},
        {9103, 7, QStringLiteral("X"), QString(), 0, QString(), QString()},
    };
    return variants;
}

// How the batch-link replies look; tests change it between runs.
struct TFakeBatchLinkOptions {
    bool thresholds = true;            // a "thresholds" element (low 10, med 20, high 30)
    bool seriesResult = true;          // a "seriesqueryresults" element
    bool issuesBeforeSeries = false;   // the issue results come first in the reply
    bool unknownLocalID = false;       // one more issue result for local id "9999"
    QString doubleLocalID;             // this local id gets two issue results
    QString noMatchNumber;             // issues with this number text get no result
    std::vector<QString> requests;     // the local ids of each request, in order, joined by ","
    std::mutex lock;
};

inline QString FakeBatchLinkIssue(const QString& localID, int comicID, const QString& number, const QString& ext,
                                  const QString& base)
{
    return QStringLiteral("<match><localid>%1</localid><id>101|%2</id><seriestitle>Star Pilot</seriestitle>"
                          "<matchissuenr>%3</matchissuenr><matchissueext>%4</matchissueext>"
                          "<issuetitle>Issue %3</issuetitle><issuedate><year>2011</year><month>4</month></issuedate>"
                          "<thumb>%5/covers/5001.jpg</thumb><score>77</score><linktype>barcode</linktype></match>")
        .arg(localID)
        .arg(comicID)
        .arg(number, ext, base);
}

inline void InstallBatchLinkRoutes(FakeOnlineServices& fake, std::shared_ptr<TFakeBatchLinkOptions> options)
{
    const QString base = fake.BaseUrl();
    fake.Route("/almanex.php", QStringLiteral("batchlink"), [base, options](const TDecodedEnvelope& e) {
        static const QRegularExpression comicPattern(
            QStringLiteral("<comic>\\s*<localid>([^<]*)</localid>\\s*<issuenr>([^<]*)</issuenr>\\s*"
                           "<issueext>([^<]*)</issueext>"));
        QString issues;
        QStringList ids;
        int comicID = 7000;
        std::lock_guard<std::mutex> guard(options->lock);
        for (auto it = comicPattern.globalMatch(e.text); it.hasNext();) {
            const QRegularExpressionMatch comic = it.next();
            const QString localID = comic.captured(1);
            ids << localID;
            if (!options->noMatchNumber.isNull() && comic.captured(2) == options->noMatchNumber)
                continue;
            issues += FakeBatchLinkIssue(localID, ++comicID, comic.captured(2), comic.captured(3), base);
            if (localID == options->doubleLocalID)
                issues += FakeBatchLinkIssue(localID, ++comicID, comic.captured(2), QStringLiteral("V"), base);
        }
        if (options->unknownLocalID)
            issues += FakeBatchLinkIssue(QStringLiteral("9999"), ++comicID, QStringLiteral("1"), QString(), base);
        options->requests.push_back(ids.join(QLatin1Char(',')));
        const QString series = options->seriesResult
            ? QStringLiteral("<seriesqueryresults>%1</seriesqueryresults>").arg(FakeSeriesMatch(FakeComicSeries()[0], base, false))
            : QString();
        const QString comics = QStringLiteral("<comicqueryresults>%1</comicqueryresults>").arg(issues);
        const QString thresholds = options->thresholds
            ? QStringLiteral("<thresholds><low>10</low><med>20</med><high>30</high></thresholds>")
            : QString();
        return FakeOnlineServices::ReplyEnvelope(
            thresholds + (options->issuesBeforeSeries ? comics + series : series + comics));
    });
    fake.Route("/almanex.php", QStringLiteral("issuelink"), [base](const TDecodedEnvelope& e) {
        const int comicID = FakeElementText(e.text, QStringLiteral("comicid")).toInt();
        int number = -1;
        for (const TFakeVariant& variant : FakeVariants())
            if (variant.comicID == comicID)
                number = variant.issueNr;
        QString body;
        for (const TFakeVariant& variant : FakeVariants())
            if (variant.issueNr == number)
                body += QStringLiteral("<match><id>101|%1</id><seriestitle>Star Pilot</seriestitle>"
                                       "<matchissuenr>%2</matchissuenr><matchissueext>%3</matchissueext>"
                                       "<issueedition>%4</issueedition><issuedate><year>2011</year></issuedate>"
                                       "<covermedium2x>%5/covers/v%1.webp</covermedium2x></match>")
                            .arg(variant.comicID)
                            .arg(variant.issueNr)
                            .arg(variant.issueExt, variant.edition.toHtmlEscaped(), base);
        if (body.isEmpty())
            return FakeOnlineServices::ReplyEnvelope(QStringLiteral("<matches>No Matches Found</matches>"));
        return FakeOnlineServices::ReplyEnvelope(QStringLiteral("<matches>%1</matches>").arg(body));
    });
    // The detail route answers the variants and every comic of the search
    // routes, so both can be installed together.
    fake.Route("/almanex.php", QStringLiteral("detail"), [base](const TDecodedEnvelope& e) {
        const int comicID = FakeElementText(e.text, QStringLiteral("comicid")).toInt();
        for (const TFakeVariant& v : FakeVariants()) {
            if (v.comicID != comicID)
                continue;
            const QString release = v.releaseYear > 0
                ? QStringLiteral("<releasedate><year>%1</year><month>5</month><day>4</day></releasedate>").arg(v.releaseYear)
                : QString();
            const QString edition = v.edition.isEmpty()
                ? QString()
                : QStringLiteral("<edition><displayname>%1</displayname></edition>").arg(v.edition.toHtmlEscaped());
            const QString price = v.price.isEmpty() ? QString() : QStringLiteral("<coverprice>%1</coverprice>").arg(v.price);
            return FakeOnlineServices::ReplyEnvelope(
                QStringLiteral("<comicinfo><comiclist><comic><script>details</script><match><id>101|%1</id></match>"
                               "<mainsection><title>Night &amp; Day</title><series><displayname>Star Pilot</displayname>"
                               "</series><credits><credit><person><displayname>Ann Inker</displayname></person>"
                               "<role><displayname>Inker</displayname></role></credit></credits></mainsection>"
                               "<issuenr>%2</issuenr><issueext>%3</issueext><qzseriesid>101</qzseriesid>"
                               "<qzcomicid>%1</qzcomicid>%4%5%6<isbn>%7</isbn>"
                               "<coverfront>%8/covers/v%1.jpg</coverfront></comic></comiclist></comicinfo>")
                    .arg(v.comicID)
                    .arg(v.issueNr)
                    .arg(v.issueExt, release, edition, price, v.isbn, base));
        }
        for (const TFakeComicSeries& series : FakeComicSeries())
            for (const TFakeComicIssue& issue : series.issues)
                if (issue.comicID == comicID)
                    return FakeOnlineServices::ReplyEnvelope(FakeComicDetail(series, issue, base));
        return FakeOnlineServices::ReplyEnvelope(QString(), true, 120, QStringLiteral("Unknown comic"));
    });
    const QByteArray cover = FakeCoverJpeg();
    for (const TFakeVariant& variant : FakeVariants())
        fake.ServeBytes("/covers/v" + std::to_string(variant.comicID) + ".jpg", cover, "image/jpeg");
}

} // namespace ik::test
