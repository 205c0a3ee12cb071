/*
 * Answers comic look-ups from one constant in-memory table, so equal requests get equal replies.
 * Installing the routes registers the cover pictures first, then one handler per action. A handler
 * pulls its parameters out of the decoded request text, walks the table in order, and passes
 * matching entries to the XML builders, whose output goes back in a reply envelope. The builders
 * and the picture registration share one naming scheme for cover paths, so a change to it has to
 * be made in both.
 */
#pragma once
// The comic searches of the fake online database: series by title and by
// id, series detail with its issue list, issue detail with covers and key
// information, and the free-text issue search (which answers code 170 when
// the text holds no issue number). Made-up comics only.
#include "support/ImageBytes.h"
#include "support/FakeOnlineServices.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>
#include <vector>

namespace ik::test {

struct TFakeComicIssue {
    // Must be unique across the whole table, not just within its series: the detail route looks an
    // issue up by this number alone and returns the first hit. It also names the cover files.
    int comicID;
    int issueNr;
    // Tells apart issues that share a number. Non-empty also marks the issue as a variant in the
    // issue list. It goes into the XML unescaped, so it must hold no markup characters.
    QString issueExt;
    QString title;
    int year;
    // Written to the reply unchanged, with no range check; the table holds 0 and 13 as well as
    // ordinary months.
    int month;
    int keyLevel; // 0 none, 1 minor, 2 major
};

// One series with the issues it owns. The issue count in replies is the size of this vector, so it
// cannot drift from the list.
struct TFakeComicSeries {
    int seriesID;
    QString title;
    QString publisher;
    QString datePeriod;
    std::vector<TFakeComicIssue> issues;
};

// The made-up database the routes answer from.
inline const std::vector<TFakeComicSeries>& FakeComicSeries()
{
    // Built on the first call and kept until the program ends, so references into it stay valid.
    // The entries cover particular cases: 5002 and 5003 share number 2 and differ by extension,
    // their title holds an ampersand that needs escaping, and series 103 has no issues. Replies
    // follow this order.
    static const std::vector<TFakeComicSeries> series = {
        {101, QStringLiteral("Star Pilot"), QStringLiteral("Northwind Press"), QStringLiteral("2011 - 2014"),
         {{5001, 1, QString(), QStringLiteral("First Flight"), 2011, 3, 2},
          {5002, 2, QString(), QStringLiteral("Night & Day"), 2011, 4, 0},
          {5003, 2, QStringLiteral("A"), QStringLiteral("Night & Day"), 2011, 4, 1},
          {5004, 10, QString(), QStringLiteral("Landing"), 2012, 13, 0}}},
        {102, QStringLiteral("Star Pilot: Year One"), QStringLiteral("Northwind Press"), QStringLiteral("2015"),
         {{5101, 1, QString(), QStringLiteral("Origins"), 2015, 0, 0}}},
        {103, QStringLiteral("Comet Tales"), QStringLiteral("Harbor Lane"), QStringLiteral("1999 - 2001"), {}},
    };
    return series;
}

// Returns the text of the first element with this tag. A missing element and an empty one both
// give an empty string, which the routes treat as "parameter not given".
inline QString FakeElementText(const QString& text, const QString& tag)
{
    // The match is case-sensitive, accepts no attributes and stops at the next "<", so an element
    // with children does not match. Entities in the text are left undecoded.
    const QRegularExpression pattern(QStringLiteral("<%1>([^<]*)</%1>").arg(tag));
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() ? match.captured(1) : QString();
}

inline QString FakeIssueElement(const TFakeComicSeries& series, const TFakeComicIssue& issue, const QString& base)
{
    // Qt reads up to two digits after the percent sign, so %10 and %11 are places of their own,
    // not %1 followed by a digit. Each arg call fills the lowest places left, so the calls must
    // stay in numeric order.
    return QStringLiteral("<issue><id>%1|%2</id><issuenr>%3</issuenr><issueext>%4</issueext>"
                          "<issuedate><year>%5</year><month>%6</month></issuedate><issuetitle>%7</issuetitle>"
                          "<thumb>%8/covers/%2.jpg</thumb><issuefront>Yes</issuefront><issueback>No</issueback>"
                          "<nrcredits>3</nrcredits><nrcharacters>2</nrcharacters><issueformat>Comic</issueformat>"
                          "<isvariant boolvalue=\"%9\">%9</isvariant><iskeycomic listid=\"%10\">%10</iskeycomic>"
                          "<publishername>%11</publishername></issue>")
        .arg(series.seriesID)
        .arg(issue.comicID)
        .arg(issue.issueNr)
        .arg(issue.issueExt)
        .arg(issue.year)
        .arg(issue.month)
        .arg(issue.title.toHtmlEscaped(), base)
        .arg(issue.issueExt.isEmpty() ? 0 : 1)
        .arg(issue.keyLevel)
        .arg(series.publisher.toHtmlEscaped());
}

inline QString FakeSeriesMatch(const TFakeComicSeries& series, const QString& base, bool withIssues)
{
    QString issues;
    // Without issues the string stays empty and the element is left out altogether; with them, a
    // series such as 103 still gets an empty issuelist.
    if (withIssues) {
        issues = QStringLiteral("<issuelist>");
        for (const TFakeComicIssue& issue : series.issues)
            issues += FakeIssueElement(series, issue, base);
        issues += QStringLiteral("</issuelist>");
    }
    // One arg call fills all three uses of %1. The issue XML goes in with the last call, so
    // nothing inside it can be taken for a place marker.
    return QStringLiteral("<match><id>%1</id><title>%2</title><publishername>%3</publishername>"
                          "<series_id>%1</series_id><issue_count>%4</issue_count><dateperiod>%5</dateperiod>"
                          "<thumb>%6/covers/s%1.jpg</thumb>%7</match>")
        .arg(series.seriesID)
        .arg(series.title.toHtmlEscaped(), series.publisher.toHtmlEscaped())
        .arg(series.issues.size())
        .arg(series.datePeriod, base, issues);
}

inline QString FakeComicDetail(const TFakeComicSeries& series, const TFakeComicIssue& issue, const QString& base)
{
    // Level 0 adds no key elements here, whereas the issue list writes iskeycomic with 0. Level 2
    // gives listid 2 and the text "Major"; level 1 gives 1 and "Minor".
    const QString key = issue.keyLevel > 0
        ? QStringLiteral("<iskeycomic listid=\"%1\">%2</iskeycomic><keycomicreason>First appearance</keycomicreason>"
                         "<keycategories><keycategory><displayname>Origin</displayname></keycategory></keycategories>")
              .arg(issue.keyLevel)
              .arg(issue.keyLevel == 2 ? QStringLiteral("Major") : QStringLiteral("Minor"))
        : QString();
    // The comic id yields three picture paths: for 5001 they are 5001.jpg, b5001.jpg and
    // p5001.jpg.
    return QStringLiteral("<comicinfo><comiclist><comic><script>details</script>"
                          // The result's summary repeats in the detail; its
                          // previewart is a Yes/No flag, not the picture.
                          "<match><id>%1|%2</id><previewart>Yes</previewart></match>"
                          "<mainsection><title>%3</title><series><displayname>%4</displayname>"
                          "<backdrop>%5/covers/d%1.jpg</backdrop></series><plot>A made-up story.</plot></mainsection>"
                          "<issuenr>%6</issuenr><issueext>%7</issueext><qzseriesid>%1</qzseriesid>"
                          "<coverfront>%5/covers/%2.jpg</coverfront><coverback>%5/covers/b%2.jpg</coverback>"
                          "<previewart>%5/covers/p%2.jpg</previewart>%8<qzcomicid>%2</qzcomicid>"
                          "</comic></comiclist></comicinfo>")
        .arg(series.seriesID)
        .arg(issue.comicID)
        .arg(issue.title.toHtmlEscaped(), series.title.toHtmlEscaped(), base)
        .arg(issue.issueNr)
        .arg(issue.issueExt, key);
}

inline QByteArray FakeCoverJpeg()
{
    return QtPicture("JPEG", 20, 30, QColor(40, 60, 120));
}

// Routes on /almanex.php: "search" (series by title or id), "detail"
// (series by id with its issues, an issue by comic id), "searchissue"; and
// the covers of every issue.
inline void InstallComicSearchRoutes(FakeOnlineServices& fake)
{
    // The handlers capture this by value because they run after this function has returned.
    const QString base = fake.BaseUrl();
    const QByteArray cover = FakeCoverJpeg();
    for (const TFakeComicSeries& series : FakeComicSeries())
        for (const TFakeComicIssue& issue : series.issues) {
            const std::string id = std::to_string(issue.comicID);
            fake.ServeBytes("/covers/" + id + ".jpg", cover, "image/jpeg");
            fake.ServeBytes("/covers/b" + id + ".jpg", cover, "image/jpeg");
            fake.ServeBytes("/covers/p" + id + ".jpg", cover, "image/jpeg");
        }
    fake.Route("/almanex.php", QStringLiteral("search"), [base](const TDecodedEnvelope& e) {
        const QString title = FakeElementText(e.text, QStringLiteral("seriestitle")).toLower();
        const QString id = FakeElementText(e.text, QStringLiteral("seriesid"));
        QString body;
        for (const TFakeComicSeries& series : FakeComicSeries()) {
            // An id takes precedence and the title is then ignored. Ids compare as text, so "0101"
            // does not find 101. Titles match on any part in any case: "star pilot" finds 101 and
            // 102. With neither given, nothing hits.
            const bool hit = !id.isEmpty() ? QString::number(series.seriesID) == id
                                           : !title.isEmpty() && series.title.toLower().contains(title);
            if (hit)
                body += FakeSeriesMatch(series, base, !id.isEmpty());
        }
        if (body.isEmpty())
            return FakeOnlineServices::ReplyEnvelope(QStringLiteral("<matches>No Matches Found</matches>"));
        return FakeOnlineServices::ReplyEnvelope(QStringLiteral("<matches>%1</matches>").arg(body));
    });
    fake.Route("/almanex.php", QStringLiteral("detail"), [base](const TDecodedEnvelope& e) {
        const QString seriesID = FakeElementText(e.text, QStringLiteral("seriesid"));
        // A missing or non-numeric id becomes 0, which no issue in the table uses.
        const int comicID = FakeElementText(e.text, QStringLiteral("comicid")).toInt();
        for (const TFakeComicSeries& series : FakeComicSeries()) {
            // Tested before this series' own issues, so 101 with comic 5001 gives the series
            // detail. Series are visited in turn, though: 102 with comic 5001 returns the issue,
            // found while still at series 101.
            if (!seriesID.isEmpty() && QString::number(series.seriesID) == seriesID) {
                QString issues;
                for (const TFakeComicIssue& issue : series.issues)
                    issues += FakeIssueElement(series, issue, base);
                return FakeOnlineServices::ReplyEnvelope(
                    QStringLiteral("<seriesdetail><coverfront>%1/covers/s%2.jpg</coverfront><issuelist>%3</issuelist>"
                                   "</seriesdetail>")
                        .arg(base)
                        .arg(series.seriesID)
                        .arg(issues));
            }
            for (const TFakeComicIssue& issue : series.issues)
                if (issue.comicID == comicID)
                    return FakeOnlineServices::ReplyEnvelope(FakeComicDetail(series, issue, base));
        }
        return FakeOnlineServices::ReplyEnvelope(QString(), true, 120, QStringLiteral("Unknown comic"));
    });
    fake.Route("/almanex.php", QStringLiteral("searchissue"), [base](const TDecodedEnvelope& e) {
        const QString query = FakeElementText(e.text, QStringLiteral("searchquery"));
        // Takes the digits at the very end of the query, trailing spaces allowed. "Star Pilot 10"
        // gives 10, while "Star Pilot 2A" has no number at its end and gets code 170.
        static const QRegularExpression numberPattern(QStringLiteral("(\\d+)\\s*$"));
        const QRegularExpressionMatch number = numberPattern.match(query);
        if (!number.hasMatch())
            return FakeOnlineServices::ReplyEnvelope(QString(), true, 170, QStringLiteral("Query too broad"));
        // "Star Pilot 2" leaves "star pilot", which fits 101 and 102, but only 101 has a number 2,
        // so 5002 and 5003 are returned. A query of just "1" leaves no words, which every title
        // contains, and finds 5001 and 5101.
        const QString words = query.left(number.capturedStart()).trimmed().toLower();
        QString body;
        for (const TFakeComicSeries& series : FakeComicSeries())
            if (series.title.toLower().contains(words))
                for (const TFakeComicIssue& issue : series.issues)
                    if (issue.issueNr == number.captured(1).toInt())
                        body += QStringLiteral("<match><id>%1|%2</id><seriestitle>%3</seriestitle>"
                                               "<matchissuenr>%4</matchissuenr><matchissueext>%5</matchissueext>"
                                               "<issuetitle>%6</issuetitle></match>")
                                    .arg(series.seriesID)
                                    .arg(issue.comicID)
                                    .arg(series.title.toHtmlEscaped())
                                    .arg(issue.issueNr)
                                    .arg(issue.issueExt, issue.title.toHtmlEscaped());
        if (body.isEmpty())
            return FakeOnlineServices::ReplyEnvelope(QStringLiteral("<matches>No Matches Found</matches>"));
        return FakeOnlineServices::ReplyEnvelope(QStringLiteral("<matches>%1</matches>").arg(body));
    });
}

} // namespace ik::test
