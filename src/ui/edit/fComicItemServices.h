#pragma once
// Windows and online requests of later parts that the comic screen calls,
// installed by the program; without one the call does nothing.
#include <QString>
#include <functional>
#include <vector>

class QWidget;
class TComic;
class TSeriesLookupItem;

struct TComicFormServices {
    // The add-from-online screen in its trade-paperback mode, for the series:
    // false when the user cancelled it; added receives the comics it added
    // to the collection.
    std::function<bool(QWidget* owner, TSeriesLookupItem* series, std::vector<TComic*>& added)> AddTPBIssues;
    // Fetches the online ids of the comic's creators and characters; true
    // when they were fetched.
    std::function<bool(TComic& comic)> UpdateCreatorsCharacterIds;

    // Refreshes the comic's market value for the grade text and the
    // slabbed state, under a progress window; true when it changed.
    std::function<bool(QWidget* owner, TComic& comic, const QString& grade, bool slabbed)> RefreshValue;
};
TComicFormServices& ComicFormServices();
