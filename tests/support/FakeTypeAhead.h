#pragma once
// The fake of the online type-ahead service: GET /quicksearch.php?query=...
// answers {"suggest": [...]} with the series of a small catalogue whose
// title has a word beginning with the query (ignoring case), ids and issue
// counts as numbers, the rest as texts, and cover addresses on the fake.
// The query is read as the real service reads it (a PHP query decoder: "+"
// is a blank, "%xx" a byte, "&" ends the value, "#" never arrives); each
// query and the raw address are recorded. Per query a canned body, a delay
// or a dropped connection can be set.
//   FakeTypeAhead typeAhead(fake);   // installs the route on the fake
#include "support/ImageBytes.h"
#include "support/FakeOnlineServices.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <cctype>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace ik::test {

struct TFakeSeries {
    int id;
    QString title;
    QString publisher;
    int nrIssues;
    QString datePeriod;
};

// Canned bodies for the reading tests.
inline const std::string kSuggestNotJson = "<html><body>Service unavailable</body></html>";
inline const std::string kSuggestWithoutSuggest = R"({"results": []})";
// Numbers and texts mixed, a missing pair, and an element that is no object
// after two good ones (the reading stops there).
inline const std::string kSuggestMixed =
    R"({"suggest": [{"id": 42, "title": "X", "nrIssues": 12},)"
    R"( {"id": "7", "title": "Y", "publisher": "P", "nrIssues": "3", "dateperiod": "1990 - 1995",)"
    R"( "coverUrl": "http://127.0.0.1:1/y.jpg"}, "not an object", {"id": 9, "title": "Z"}]})";

class FakeTypeAhead {
public:
    inline static const std::string kPath = "/quicksearch.php";

    explicit FakeTypeAhead(FakeOnlineServices& services, std::vector<TFakeSeries> catalogue = DefaultCatalogue())
        : mServices(services)
        , mCatalogue(std::move(catalogue))
    {
        for (const TFakeSeries& series : mCatalogue)
            mServices.ServeBytes(CoverPath(series.id), CoverImage(series.title), "image/jpeg");
        mServices.ServeGet(kPath, [this](const httplib::Request& request) { return Answer(request); });
    }

    static std::vector<TFakeSeries> DefaultCatalogue()
    {
        return {{101, QStringLiteral("Spider-Man"), QStringLiteral("Webline Press"), 800, QStringLiteral("1963 - 2014")},
                {102, QStringLiteral("The Amazing Spider-Man"), QStringLiteral("Webline Press"), 441, QStringLiteral("1963 - 1998")},
                {103, QStringLiteral("Man-Thing"), QStringLiteral("Swamp Press"), 22, QStringLiteral("1974 - 1975")},
                {104, QStringLiteral("Batman"), QStringLiteral("Cowl House"), 713, QStringLiteral("1940 - 2011")},
                {105, QStringLiteral("Batman & Robin"), QStringLiteral("Cowl House"), 26, QStringLiteral("2009 - 2011")},
                {106, QStringLiteral("Élan Vital"), QStringLiteral("Éditions Nord"), 12, QStringLiteral("2001 - 2002")},
                {107, QStringLiteral("100% Pure"), QStringLiteral("Indie"), 5, QStringLiteral("2010")},
                {108, QStringLiteral("C++ Heroes"), QStringLiteral("Indie"), 3, QStringLiteral("2020")}};
    }

    // The query values in the order they arrived, as the service read them.
    std::vector<QString> Queries()
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mQueries;
    }
    // The addresses as sent (path and query).
    std::vector<std::string> RawTargets()
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mTargets;
    }
    void SetBody(const QString& query, const std::string& body)
    {
        std::lock_guard<std::mutex> guard(mLock);
        mBodies[query] = body;
    }
    void SetDelay(const QString& query, int milliseconds)
    {
        std::lock_guard<std::mutex> guard(mLock);
        mDelays[query] = milliseconds;
    }
    void SetDrop(const QString& query)
    {
        std::lock_guard<std::mutex> guard(mLock);
        mDrops[query] = true;
    }
    QString CoverUrl(int id) const { return mServices.BaseUrl() + QString::fromStdString(CoverPath(id)); }

    // The value of one field of a raw query, decoded as PHP decodes $_GET.
    static QString QueryValue(const std::string& target, const std::string& name)
    {
        const std::size_t mark = target.find('?');
        if (mark == std::string::npos)
            return QString();
        std::string query = target.substr(mark + 1);
        if (const std::size_t hash = query.find('#'); hash != std::string::npos)
            query.resize(hash);
        std::size_t start = 0;
        while (start <= query.size()) {
            std::size_t end = query.find('&', start);
            if (end == std::string::npos)
                end = query.size();
            const std::string field = query.substr(start, end - start);
            const std::size_t equals = field.find('=');
            if (field.substr(0, equals) == name)
                return QString::fromUtf8(Decode(equals == std::string::npos ? std::string() : field.substr(equals + 1)));
            start = end + 1;
        }
        return QString();
    }

private:
    static std::string CoverPath(int id) { return "/typeahead/covers/" + std::to_string(id) + ".jpg"; }

    static QByteArray CoverImage(const QString& text)
    {
        QImage image(40, 60, QImage::Format_RGB32);
        image.fill(QColor(60, 90, 150));
        image.setText(QStringLiteral("Title"), text);
        return EncodedImage(image, "PNG");
    }

    static QByteArray Decode(const std::string& value)
    {
        QByteArray bytes;
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (value[i] == '+') {
                bytes += ' ';
            } else if (value[i] == '%' && i + 2 < value.size() && std::isxdigit(static_cast<unsigned char>(value[i + 1]))
                       && std::isxdigit(static_cast<unsigned char>(value[i + 2]))) {
                bytes += static_cast<char>(std::stoi(value.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                bytes += value[i];
            }
        }
        return bytes;
    }

    static bool HasWordStartingWith(const QString& title, const QString& query)
    {
        for (const QString& word : title.split(QLatin1Char(' ')))
            if (word.startsWith(query, Qt::CaseInsensitive))
                return true;
        return title.startsWith(query, Qt::CaseInsensitive);
    }

    FakeOnlineServices::TGetReply Answer(const httplib::Request& request)
    {
        const std::string target = request.target.empty() ? request.path : request.target;
        const QString query = QueryValue(target, "query");
        FakeOnlineServices::TGetReply reply;
        {
            std::lock_guard<std::mutex> guard(mLock);
            mQueries.push_back(query);
            mTargets.push_back(target);
            if (const auto it = mDelays.find(query); it != mDelays.end())
                reply.delayMs = it->second;
            reply.drop = mDrops.count(query) > 0;
            if (const auto it = mBodies.find(query); it != mBodies.end()) {
                reply.body = it->second;
                return reply;
            }
        }
        QStringList objects;
        for (const TFakeSeries& series : mCatalogue) {
            if (query.isEmpty() || !HasWordStartingWith(series.title, query))
                continue;
            objects << QStringLiteral(R"({"id": %1, "title": "%2", "publisher": "%3", "nrIssues": %4, )"
                                      R"("dateperiod": "%5", "coverUrl": "%6"})")
                           .arg(series.id)
                           .arg(series.title, series.publisher)
                           .arg(series.nrIssues)
                           .arg(series.datePeriod, CoverUrl(series.id));
        }
        reply.body = QStringLiteral(R"({"suggest": [%1]})").arg(objects.join(QStringLiteral(", "))).toStdString();
        return reply;
    }

    FakeOnlineServices& mServices;
    std::vector<TFakeSeries> mCatalogue;
    std::mutex mLock;
    std::vector<QString> mQueries;
    std::vector<std::string> mTargets;
    std::map<QString, std::string> mBodies;
    std::map<QString, int> mDelays;
    std::map<QString, bool> mDrops;
};

} // namespace ik::test
