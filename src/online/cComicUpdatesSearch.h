#pragma once
// The searches for what changed or is released in a period rather than for
// typed criteria: the daily updates of the series the user collects since
// the last check, and the new releases of chosen series (the pull list) in
// a week or period. Both can switch to showing all issues of one series.
#include "online/cComicSearch.h"
#include "online/cPullListCounters.h"

#include <vector>

// The online series ids of every comic of a collection, built once for a
// run so that each result is one look-up, not a walk of the collection.
class TCollectionSeriesSet {
public:
    TCollectionSeriesSet() = default;
    // From the whole collection (its item list), not only the shown comics.
    explicit TCollectionSeriesSet(TRootItem* root);
    bool Contains(int seriesID) const;
    int Count() const { return int(mIDs.size()); }
    const std::vector<int>& IDs() const { return mIDs; }

private:
    std::vector<int> mIDs; // sorted, unique, above 0
};

// The online series ids (above 0) of the comics shown in the open
// collection, each once, in the order the list first meets them: one pass,
// for the pull list's "My Series" request and counts.
std::vector<int> ShownSeriesIDs(TRootItem* root);

class TComicUpdatesSearch : public TComicSeriesSearch {
public:
    explicit TComicUpdatesSearch(TLogCallback logCallback);

    std::unique_ptr<TTesselObject> CreateNew(TLogCallback logCallback) const override;
    std::unique_ptr<TTesselObject> Copy(bool copyIDs) const override;
    void AddToXmlNode(TXmlElement& element) const override;
    void LoadFromXMLNode(const TXmlElement& element) override;
    void BeforeSearch() const override;
    void BeforeRetrieve(TTesselMatch* match) override;
    std::unique_ptr<TTesselMatch> CreateMatch(TLogCallback logCallback) const override;

    virtual TDateTime GetLastCheckDate() const { return 0; }
    virtual void SetLastCheckDate(TDateTime) {}
    QString GetLastCheckDateAsString() const;
    void RetrieveMatches();

    // The kept result: one search in "<local data folder><name>.xml".
    bool SaveToXML(const QString& name, QString& errorText) const;
    // A missing file leaves the search as it is (true); results changed more
    // than 30 days before "today" are dropped.
    bool LoadFromXML(const QString& name, QString& errorText, const QDate& today = QDate::currentDate());
    // Drops every result changed more than 30 days before today: a kept
    // result shows only recent changes, however it was read.
    void DropOldResults(const QDate& today = QDate::currentDate());

    QString mSearchDate; // yyyy-MM-dd
};

class TComicDailyUpdatesSearch : public TComicUpdatesSearch {
public:
    using TComicUpdatesSearch::TComicUpdatesSearch;

    std::unique_ptr<TTesselObject> CreateNew(TLogCallback logCallback) const override;
    TKvxTesselAction GetSearchAction() const override;
    TKvxTesselAction GetDetailAction() const override;
    bool WriteQueryBody(TKvxXmlStream& stream, QString& errorText) override;
    bool WriteDetailCriteria(TKvxXmlStream& stream) override;
    bool ParseSearchResponse(const QString& reply) override;
    bool CanAdd(const TTesselMatch* match) const override;
    TDateTime GetLastCheckDate() const override;
    void SetLastCheckDate(TDateTime value) override;

private:
    // Set while a reply is read: the series the user collects.
    const TCollectionSeriesSet* mCollected = nullptr;
};

class TComicNewReleasesSearch : public TComicUpdatesSearch {
public:
    explicit TComicNewReleasesSearch(TLogCallback logCallback);

    std::unique_ptr<TTesselObject> CreateNew(TLogCallback logCallback) const override;
    std::unique_ptr<TTesselObject> Copy(bool copyIDs) const override;
    TKvxTesselAction GetSearchAction() const override;
    TKvxTesselAction GetDetailAction() const override;
    bool WriteQueryBody(TKvxXmlStream& stream, QString& errorText) override;
    bool WriteDetailCriteria(TKvxXmlStream& stream) override;
    void ParseMatchList() override;
    int getFilteredMatchCount(TShowItems show) const override;

    void AddId(int seriesID);
    void ClearIds() { mSeriesIDList.clear(); }

    std::vector<int> mSeriesIDList;
    TPullListPeriod mPeriod = ppThisWeek;
    bool mShowManga = false;
    bool mReturnAllSeries = false;
    bool mGetAsOneList = false;
    bool mDiscoverMode = false;

private:
    void WritePeriod(TKvxXmlStream& stream) const;
};

class TDailyUpdatesSearchList : public TComicSearchList {
public:
    using TComicSearchList::TComicSearchList;
    std::unique_ptr<TTesselSearchList> CreateNewList() const override;
    std::unique_ptr<TTesselSearch> CreateNew() const override;
};

class TNewReleasesSearchList : public TComicSearchList {
public:
    using TComicSearchList::TComicSearchList;
    std::unique_ptr<TTesselSearchList> CreateNewList() const override;
    std::unique_ptr<TTesselSearch> CreateNew() const override;
};

// The text sent nothing with: a new-releases search with no series.
QString NewReleasesListEmptyText();
