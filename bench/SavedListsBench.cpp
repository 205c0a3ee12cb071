// Loading the add screen's saved lists: a result list of 20,000 series
// searches and a favourites list of 40,000 series, as the screen and the
// batch link read them at open. Both should load in well under a second per
// 10,000 entries (linear time); counts are given on the command line.
//
// Usage: bench_saved_lists [searches] [favourites]   (20000 and 40000)
#include "online/cComicFavourites.h"
#include "online/cComicSearch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace {

QByteArray SearchListFile(int searches)
{
    QByteArray xml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<searchlist>");
    for (int i = 0; i < searches; ++i)
        xml += QStringLiteral("<search><id>S%1</id><title></title><QZSeriesID>%1</QZSeriesID><seriestitle>Series %1"
                              "</seriestitle><searched>1</searched><matchlist><match><id>%1</id><title>Series %1"
                              "</title><series_id>%1</series_id></match></matchlist></search>")
                   .arg(i + 1)
                   .toUtf8();
    return xml + "</searchlist>";
}

QByteArray FavouritesFile(int favourites)
{
    QByteArray xml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<searchlist><search><id>F</id><matchlist>");
    for (int i = 0; i < favourites; ++i)
        xml += QStringLiteral("<match><id>%1</id><title>Series %1</title><series_id>%1</series_id></match>")
                   .arg(i + 1)
                   .toUtf8();
    return xml + "</matchlist></search></searchlist>";
}

bool Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int searches = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int favourites = argc > 2 ? std::atoi(argv[2]) : 40000;
    QTemporaryDir folder;
    const QString searchPath = folder.path() + QStringLiteral("/results.xml");
    const QString favouritesPath = folder.path() + QStringLiteral("/favourites.xml");
    if (!Write(searchPath, SearchListFile(searches)) || !Write(favouritesPath, FavouritesFile(favourites))) {
        std::fprintf(stderr, "cannot write the lists\n");
        return 1;
    }
    QString error;
    QElapsedTimer timer;
    timer.start();
    TSeriesSearchList list({}, nullptr, QStringLiteral("results"));
    list.LoadFromXml(searchPath, error);
    std::printf("%d saved searches loaded: %lld ms\n", list.Count(), timer.elapsed());
    timer.restart();
    TFavouritesList favouritesList({}, nullptr, QStringLiteral("favourites"));
    favouritesList.LoadFromXml(favouritesPath, error);
    const int loaded = favouritesList.FavouriteSearch() ? favouritesList.FavouriteSearch()->GetMatchCount() : 0;
    std::printf("%d favourites loaded: %lld ms\n", loaded, timer.elapsed());
    return 0;
}
