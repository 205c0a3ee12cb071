// A search reply with tens of thousands of results: reading the reply into
// matches (each added once, refused when its unique id is there already),
// and adding that many matches straight to a search.
//
// Usage: bench_online_matches [matches ...]   (10,000 and 50,000)
#include "online/OnlineFixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>

namespace {

QString ReplyWith(int count)
{
    QString body;
    body.reserve(count * 80);
    body += QStringLiteral("<matches>");
    for (int i = 0; i < count; ++i)
        body += QStringLiteral("<match><id>%1</id><description>Result %1</description></match>").arg(i);
    body += QStringLiteral("</matches>");
    return ik::test::FakeOnlineServices::ReplyEnvelope(body);
}

double ParseMs(int count)
{
    const QString reply = ReplyWith(count);
    ik::test::TTestSearch search({}, QStringLiteral("q"));
    QElapsedTimer timer;
    timer.start();
    search.ParseSearchResponse(reply);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (search.GetMatchCount() != count)
        std::fprintf(stderr, "expected %d matches, got %d\n", count, search.GetMatchCount());
    return ms;
}

double AddMs(int count)
{
    ik::test::TTestSearch search({}, QStringLiteral("q"));
    std::vector<std::unique_ptr<TTesselMatch>> matches;
    matches.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        matches.push_back(search.CreateMatch({}));
    QElapsedTimer timer;
    timer.start();
    for (auto& match : matches)
        search.AddMatch(match);
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ik::test::TOnlineTestRoot root;
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty())
        counts = {10000, 50000};
    for (const int count : counts)
        std::printf("%7d matches: reply read into matches %9.0f ms, matches added %9.0f ms\n", count, ParseMs(count),
                    AddMs(count));
    return 0;
}
