#pragma once
// The barcode, release and pull-list answers of the fake online database:
// barcode searches (one series, several series, unknown, a 17-digit code
// with add-on, an ISBN), the favourites' series, the daily updates and
// their details, both release searches and the release counts, the
// missing-barcode report, and submissions with the multipart cover upload
// (read the standard way, keeping the image bytes received). Made-up
// comics only.
#include "support/FakeComicSearches.h"

#include <QDate>
#include <mutex>

namespace ik::test {

// Release series: their own made-up database (ids 201..204).
inline const std::vector<TFakeComicSeries>& FakeReleaseSeries()
{
    static const std::vector<TFakeComicSeries> series = {
        {201, QStringLiteral("Harbor Lights"), QStringLiteral("Harbor Lane"), QStringLiteral("2024 - Present"),
         {{7001, 1, QString(), QStringLiteral("Beacon"), 2024, 5, 0}, {7002, 2, QString(), QStringLiteral("Fog"), 2024, 6, 0}}},
        {202, QStringLiteral("Tin Soldiers"), QStringLiteral("Northwind Press"), QStringLiteral("2025 - Present"),
         {{7101, 1, QString(), QStringLiteral("March"), 2025, 1, 0},
          {7102, 1, QStringLiteral("B"), QStringLiteral("March"), 2025, 1, 0},
          {7103, 2, QString(), QStringLiteral("Halt"), 2025, 2, 0}}},
        {203, QStringLiteral("Paper Moons"), QStringLiteral("Harbor Lane"), QStringLiteral("2023"),
         {{7201, 1, QString(), QStringLiteral("Crescent"), 2023, 0, 0}}},
        {204, QStringLiteral("Quiet Hours &amp; More"), QStringLiteral("Lamp Street"), QStringLiteral("2026"),
         {{7301, 1, QString(), QStringLiteral("Dawn"), 2026, 1, 0}}},
    };
    return series;
}

inline const TFakeComicSeries* FakeReleaseSeriesByID(int id)
{
    for (const TFakeComicSeries& series : FakeReleaseSeries())
        if (series.seriesID == id)
            return &series;
    return nullptr;
}

// The barcodes the fake knows: each gives series ids with the issues (by
// comic id) the barcode is printed on.
struct TFakeBarcode {
    QString barcode;
    std::vector<std::pair<int, std::vector<int>>> series;
};

inline const std::vector<TFakeBarcode>& FakeBarcodes()
{
    static const std::vector<TFakeBarcode> barcodes = {
        {QStringLiteral("761941300001"), {{201, {7001}}}},                           // one series, one issue
        {QStringLiteral("761941300002"), {{202, {7101, 7102, 7103}}}},               // one series, several issues
        {QStringLiteral("761941300003"), {{201, {7001, 7002}}, {202, {7101, 7102, 7103}}}}, // two series
        {QStringLiteral("76194130000400111"), {{203, {7201}}}},                      // 17 digits with add-on
        {QStringLiteral("9781234567897"), {{204, {7301}}}},                          // ISBN
    };
    return barcodes;
}

// An issue as the release and barcode replies give it; the issue names its
// series in an element of the same tag as a reply's series.
inline QString FakeReleaseIssue(const TFakeComicSeries& series, const TFakeComicIssue& issue, const QString& base)
{
    QString element = FakeIssueElement(series, issue, base);
    element.insert(element.size() - QStringLiteral("</issue>").size(),
                   QStringLiteral("<series><title>%1</title><qzseriesid>%2</qzseriesid></series>"
                                  "<releasedate>2026-12-16</releasedate>")
                       .arg(series.title)
                       .arg(series.seriesID));
    return element;
}

inline QString FakeBarcodeSeries(const TFakeComicSeries& series, const std::vector<int>& comicIDs, const QString& base)
{
    QString issues;
    for (const TFakeComicIssue& issue : series.issues)
        if (std::find(comicIDs.begin(), comicIDs.end(), issue.comicID) != comicIDs.end())
            issues += FakeReleaseIssue(series, issue, base);
    return QStringLiteral("<series><id>%1</id><title>%2</title><publishername>%3</publishername><series_id>%1</series_id>"
                          "<issue_count>%4</issue_count><dateperiod>%5</dateperiod><issuelist>%6</issuelist></series>")
        .arg(series.seriesID)
        .arg(series.title, series.publisher.toHtmlEscaped())
        .arg(series.issues.size())
        .arg(series.datePeriod, issues);
}

inline QString FakeReleaseSeriesElement(const TFakeComicSeries& series, const QString& base)
{
    QString issues;
    for (const TFakeComicIssue& issue : series.issues)
        issues += FakeReleaseIssue(series, issue, base);
    return QStringLiteral("<series><title>%1</title><publisher>%2</publisher><qzseriesid>%3</qzseriesid>"
                          "<thumb>%4/covers/s%3.jpg</thumb><issue_count>%5</issue_count><dateperiod>%6</dateperiod>"
                          "<issuelist>%7</issuelist></series>")
        .arg(series.title, series.publisher.toHtmlEscaped())
        .arg(series.seriesID)
        .arg(base)
        .arg(series.issues.size())
        .arg(series.datePeriod, issues);
}

inline std::vector<int> FakeRequestedSeries(const QString& text)
{
    std::vector<int> ids;
    static const QRegularExpression pattern(QStringLiteral("<seriesid>(\\d+)</seriesid>"));
    for (auto it = pattern.globalMatch(text); it.hasNext();)
        ids.push_back(it.next().captured(1).toInt());
    return ids;
}

// The missing-barcode reports the fake received, as request texts.
struct TFakeReleaseLog {
    std::mutex lock;
    std::vector<QString> missingBarcodes;
};

// The daily updates list series 201 and 202 (changed on the given day)
// and 990, a series nobody collects.
inline void InstallComicReleaseRoutes(FakeOnlineServices& fake, const QDate& changeDay = QDate::currentDate())
{
    const QString base = fake.BaseUrl();
    const FakeOnlineServices::THandler searches = fake.RouteOf("/almanex.php", QStringLiteral("search"));
    fake.Route("/almanex.php", QStringLiteral("search"), [base, searches](const TDecodedEnvelope& e) {
        if (e.text.contains(QLatin1String("<barcode>"))) {
            const QString barcode = FakeElementText(e.text, QStringLiteral("barcode"));
            for (const TFakeBarcode& known : FakeBarcodes()) {
                if (known.barcode != barcode)
                    continue;
                QString list;
                for (const auto& [seriesID, comicIDs] : known.series)
                    list += FakeBarcodeSeries(*FakeReleaseSeriesByID(seriesID), comicIDs, base);
                return FakeOnlineServices::ReplyEnvelope(
                    QStringLiteral("<seriesinfo><script>details</script><serieslist>%1</serieslist></seriesinfo>").arg(list));
            }
            return FakeOnlineServices::ReplyEnvelope(QStringLiteral("<matches>No Matches Found</matches>"));
        }
        // The favourites' series by id.
        if (const TFakeComicSeries* series = FakeReleaseSeriesByID(FakeElementText(e.text, QStringLiteral("seriesid")).toInt()))
            return FakeOnlineServices::ReplyEnvelope(QStringLiteral("<matches>%1</matches>").arg(FakeSeriesMatch(*series, base, true)));
        return searches ? searches(e) : FakeOnlineServices::ReplyEnvelope(QStringLiteral("<matches>No Matches Found</matches>"));
    });
    const FakeOnlineServices::THandler details = fake.RouteOf("/almanex.php", QStringLiteral("detail"));
    fake.Route("/almanex.php", QStringLiteral("detail"), [base, details](const TDecodedEnvelope& e) {
        const int comicID = FakeElementText(e.text, QStringLiteral("comicid")).toInt();
        for (const TFakeComicSeries& series : FakeReleaseSeries())
            for (const TFakeComicIssue& issue : series.issues)
                if (issue.comicID == comicID)
                    return FakeOnlineServices::ReplyEnvelope(FakeComicDetail(series, issue, base));
        if (const TFakeComicSeries* series = FakeReleaseSeriesByID(FakeElementText(e.text, QStringLiteral("seriesid")).toInt())) {
            QString issues;
            for (const TFakeComicIssue& issue : series->issues)
                issues += FakeIssueElement(*series, issue, base);
            return FakeOnlineServices::ReplyEnvelope(
                QStringLiteral("<seriesdetail><issuelist>%1</issuelist></seriesdetail>").arg(issues));
        }
        return details ? details(e) : FakeOnlineServices::ReplyEnvelope(QString(), true, 120, QStringLiteral("Unknown comic"));
    });
    const QString changed = changeDay.toString(QStringLiteral("yyyy-MM-dd"));
    fake.Route("/almanex.php", QStringLiteral("dailyupdates"), [base, changed](const TDecodedEnvelope&) {
        QString body;
        for (const int id : {201, 202}) {
            const TFakeComicSeries& series = *FakeReleaseSeriesByID(id);
            body += QStringLiteral("<match><id>%1</id><title>%2</title><publishername>%3</publishername>"
                                   "<series_id>%1</series_id><issue_count>%4</issue_count><changedate>%5</changedate></match>")
                        .arg(series.seriesID)
                        .arg(series.title, series.publisher.toHtmlEscaped())
                        .arg(series.issues.size())
                        .arg(changed);
        }
        body += QStringLiteral("<match><id>990</id><title>Nobody Reads This</title><series_id>990</series_id>"
                               "<changedate>%1</changedate></match>")
                    .arg(changed);
        return FakeOnlineServices::ReplyEnvelope(QStringLiteral("<matches>%1</matches>").arg(body));
    });
    fake.Route("/almanex.php", QStringLiteral("updatesdetails"), [base](const TDecodedEnvelope& e) {
        const TFakeComicSeries* series = FakeReleaseSeriesByID(FakeElementText(e.text, QStringLiteral("seriesid")).toInt());
        if (!series)
            return FakeOnlineServices::ReplyEnvelope(QString(), true, 120, QStringLiteral("Unknown series"));
        // Only the last issue changed since the date asked.
        return FakeOnlineServices::ReplyEnvelope(
            QStringLiteral("<seriesdetail><issuelist>%1</issuelist></seriesdetail>")
                .arg(FakeIssueElement(*series, series->issues.back(), base)));
    });
    const auto releases = [base](const TDecodedEnvelope& e) {
        const bool all = FakeElementText(e.text, QStringLiteral("returnallseries")) == QLatin1String("1");
        const std::vector<int> ids = FakeRequestedSeries(e.text);
        QString body;
        for (const TFakeComicSeries& series : FakeReleaseSeries())
            if (all || std::find(ids.begin(), ids.end(), series.seriesID) != ids.end())
                body += FakeReleaseSeriesElement(series, base);
        return FakeOnlineServices::ReplyEnvelope(QStringLiteral("<serieslist>%1</serieslist>").arg(body));
    };
    fake.Route("/almanex.php", QStringLiteral("seriesreleasesintimeperiod"), releases);
    fake.Route("/almanex.php", QStringLiteral("issuereleasesintimeperiod"), releases);
    // Counts: the number of listed series times one more than the period,
    // plus totals of ids outside the six periods that must change nothing.
    fake.Route("/almanex.php", QStringLiteral("comicreleasecountintimeperiod"), [](const TDecodedEnvelope& e) {
        const int listed = int(FakeRequestedSeries(e.text).size());
        const int factor = listed == 0 ? 10 : listed;
        QString body = QStringLiteral("<totals>");
        for (int period = 0; period < 6; ++period)
            body += QStringLiteral("<total><id>%1</id><count>%2</count></total>").arg(period).arg(factor * (period + 1));
        body += QStringLiteral("<total><id>6</id><count>99</count></total><total><id>-1</id><count>99</count></total>"
                               "<total><count>99</count></total></totals>");
        return FakeOnlineServices::ReplyEnvelope(body);
    });
}

// The missing-barcode report: code 201 and the match "series|comic" when a
// series id came with it, else the new series id alone.
inline void InstallMissingBarcodeRoute(FakeOnlineServices& fake, std::shared_ptr<TFakeReleaseLog> log = nullptr)
{
    fake.Route("/almanex.php", QStringLiteral("missingbarcode"), [log](const TDecodedEnvelope& e) {
        if (log) {
            std::lock_guard<std::mutex> guard(log->lock);
            log->missingBarcodes.push_back(e.text);
        }
        const QString seriesID = FakeElementText(e.text, QStringLiteral("seriesid"));
        const QString id = seriesID.isEmpty() ? QStringLiteral("123") : seriesID + QStringLiteral("|456");
        return FakeOnlineServices::ReplyEnvelope(QStringLiteral("<data><match><id>%1</id></match></data>").arg(id), false, 201);
    });
}

// What the submission endpoints received.
struct TFakeSubmissions {
    struct TSubmission {
        QString text;  // the whole request
        QString group; // empty without one
    };
    struct TUpload {
        QString request; // the unpacked "q" field
        std::string fileName;
        std::string contentType;
        QByteArray image; // the image part's bytes as a standard parser reads them
    };
    std::mutex lock;
    std::vector<TSubmission> submissions;
    std::vector<TUpload> uploads;
    // A submission whose request holds this text gets an error reply.
    QString refuse;
    std::vector<TSubmission> Submissions()
    {
        std::lock_guard<std::mutex> guard(lock);
        return submissions;
    }
    std::vector<TUpload> Uploads()
    {
        std::lock_guard<std::mutex> guard(lock);
        return uploads;
    }
};

// "/api/comics/submit": an envelope with action "submit", answered with a
// submission id and its page (the group's page when a group came with it).
// "/api/comics/upload": the multipart form with the packed request as "q"
// and the image as "image", read by the server's standard form parser.
inline void InstallSubmissionRoutes(FakeOnlineServices& fake, std::shared_ptr<TFakeSubmissions> store)
{
    const QString base = fake.BaseUrl();
    fake.Http().server().Post("/api/comics/submit", [store, base](const httplib::Request& request, httplib::Response& response) {
        const TDecodedEnvelope envelope = FakeOnlineServices::Decode(request);
        const QString group = FakeElementText(envelope.text, QStringLiteral("group"));
        int number = 0;
        bool refused = false;
        {
            std::lock_guard<std::mutex> guard(store->lock);
            store->submissions.push_back({envelope.text, group});
            number = int(store->submissions.size());
            refused = !store->refuse.isEmpty() && envelope.text.contains(store->refuse);
        }
        QString reply;
        if (!envelope.decoded || envelope.action != QLatin1String("submit"))
            reply = FakeOnlineServices::ReplyEnvelope(QString(), true, 103, QStringLiteral("Invalid request"));
        else if (refused)
            reply = FakeOnlineServices::ReplyEnvelope(QString(), true, 140, QStringLiteral("Submission refused"));
        else
            reply = FakeOnlineServices::ReplyEnvelope(
                QStringLiteral("<data><id>S%1</id><url>%2/submissions/S%1</url><groupUrl>%3</groupUrl></data>")
                    .arg(number)
                    .arg(base, group.isEmpty() ? QString() : base + QStringLiteral("/groups/") + group));
        response.set_content(FakeOnlineServices::Packed(reply), "text/plain");
    });
    fake.Http().server().Post("/api/comics/upload", [store](const httplib::Request& request, httplib::Response& response) {
        TFakeSubmissions::TUpload upload;
        if (request.has_file("q")) {
            std::string document;
            std::string error;
            if (fakepack::UnpackRequest(request.get_file_value("q").content, document, error))
                upload.request = QString::fromUtf8(QByteArray::fromStdString(document));
        }
        if (request.has_file("image")) {
            const httplib::MultipartFormData image = request.get_file_value("image");
            upload.fileName = image.filename;
            upload.contentType = image.content_type;
            upload.image = QByteArray::fromStdString(image.content);
        }
        const bool complete = !upload.request.isEmpty() && !upload.image.isEmpty();
        {
            std::lock_guard<std::mutex> guard(store->lock);
            store->uploads.push_back(upload);
        }
        const QString reply = complete ? FakeOnlineServices::ReplyEnvelope(QStringLiteral("<data><ok>1</ok></data>"))
                                       : FakeOnlineServices::ReplyEnvelope(QString(), true, 103, QStringLiteral("No image"));
        response.set_content(FakeOnlineServices::Packed(reply), "text/plain");
    });
}

} // namespace ik::test
