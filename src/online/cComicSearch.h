#pragma once
// The comic layer of the online search framework: the comic results (a
// series with its issues, one issue, a barcode series, a daily-updates
// series), the comic searches (by series, by issue id, by free text), their
// saved lists, and the filter that keeps from a detail reply only what the
// add or update rules let reach a comic.
#include "online/cTesselSearch.h"

#include <cstdint>
#include <memory>
#include <vector>

class TComic;
class TDataListBase;
class TRootItem;
class TComicIssueByIDSearch;

// --- Order of results ---
// The add screen writes these for its current tab; the results' Compare
// reads them (graphical thread only).
extern std::uint8_t SeriesMatchSortField;  // 0 title, 1 publisher, 2 issue count, 3 with issues first, 255 none
extern int SeriesMatchSortDirection;       // 1 ascending, -1 descending
extern std::int8_t IssueMatchSortField;    // 0 series, 2 number, 3 date, 5 covers, 6 credits, 7 characters, 8 format
extern int IssueMatchSortDirection;

// The add screen's placeholder rows: the one-list switch (a series result)
// and the show-all-issues row (an issue result).
inline constexpr int kOneListSeriesID = -345;
inline constexpr int kShowAllIssuesComicID = -234;

// The English texts of the comic searches by their language keys.
QString ComicSearchText(const char* key);
// The comic service's request and missing-item addresses.
QString ComicSearchUrl();
QString ComicMissingUrl();

// Removes from a detail reply the elements that the add rules (adding) or
// the update rules (updating) do not let reach the item, so that loading
// the reply cannot set those fields. The item gives the current values
// (none: every current value counts as empty). A reply without a comic
// element is left as it is.
void FilterComicDetail(TXmlDocument& document, TDataItem* item, bool updating);

// --- In-collection marks ---
// The online ids of the open collection's shown comics, so that marking
// the results of one reply looks each id up instead of walking the whole
// collection per result. The answers are those of the walk in list order.
// Built on the graphical thread, it is the snapshot a search worker reads:
// it keeps each comic's collection status and never reads a comic again.
class TComicCollectionIndex : public TCollectionSnapshot {
public:
    explicit TComicCollectionIndex(TRootItem* root);

    bool HasSeries(int seriesID) const;
    // The comic the walk settles on for an online comic id (comic or one of
    // its stories): the first whose status is not "not in collection", else
    // the last such match; nil when none carries the id.
    TComic* FindComic(int comicID) const;

private:
    struct TEntry {
        int id;
        TComic* comic;
        TCollectionStatus status;
    };
    std::vector<int> mSeries;      // sorted, unique
    std::vector<TEntry> mComics;   // by id, list order kept within an id
};

// While one lives on a thread, the marks of the results read there use one
// index built on first use; nested scopes share the outer one.
class TCollectionMarkScope {
public:
    TCollectionMarkScope();
    ~TCollectionMarkScope();
    TCollectionMarkScope(const TCollectionMarkScope&) = delete;
    TCollectionMarkScope& operator=(const TCollectionMarkScope&) = delete;
    // The index the marks read: the snapshot handed to this thread when
    // there is one; off the graphical thread without one an empty index
    // (a worker never reads the collection); else that of the innermost
    // scope (built now when needed), nil outside every scope.
    static const TComicCollectionIndex* Current();

private:
    bool mOwner = false;
};

// The marks as the plain walk of the collection gives them (what the index
// answers in a scope).
bool SeriesInCollectionByWalk(TRootItem* root, int seriesID);
TComic* ComicInCollectionByWalk(TRootItem* root, int comicID);

// --- Results ---

class TSeriesMatch : public TTesselMatch {
public:
    explicit TSeriesMatch(TLogCallback logCallback);
    ~TSeriesMatch() override;

    std::unique_ptr<TTesselObject> CreateNew(TLogCallback logCallback) const override;
    std::unique_ptr<TTesselObject> Copy(bool copyIDs) const override;
    int Compare(const TTesselObject& other) const override;
    void AddToXmlNode(TXmlElement& element) const override;
    void LoadFromXMLNode(const TXmlElement& element) override;
    QString GetDisplayTitle() const override { return mTitle; }
    QString GetTitle() const override { return mTitle; }
    int GetImageIndex() const override { return -1; }
    void LoadExtraMatchFields(const TXmlElement& element) override;
    void setFrontCover(const QString&, const QString&) override {}
    virtual int GetIssueMatchCount() const;

    // False when an issue with the same unique id is there (the issue is
    // then freed). An added issue takes the series' id and title, and its
    // publisher when it has none.
    bool AddIssueMatch(std::unique_ptr<TTesselMatch> issue);
    void SortIssueMatches();
    void RemoveRetrieveAllMatch();
    void ClearAndFree();
    TComicIssueByIDSearch* IssueSearch() const { return mComicIssueSearch.get(); }

    std::unique_ptr<TComicIssueByIDSearch> mComicIssueSearch;
    int mQZSeriesID = -1;
    QString mTitle;
    QString mPublisher;
    QString mImprint;
    int mIssueCount = 0;
    QString mDatePeriod;
    bool mAllIssuesShowing = false;

protected:
    // The issue results of a reply or of a saved result.
    void LoadIssues(const TXmlElement& element);
    void AddIssueFromElement(const TXmlElement& element, const QString& xml);
};

class TIssueMatch : public TTesselMatch {
public:
    explicit TIssueMatch(TLogCallback logCallback);

    std::unique_ptr<TTesselObject> CreateNew(TLogCallback logCallback) const override;
    std::unique_ptr<TTesselObject> Copy(bool copyIDs) const override;
    int Compare(const TTesselObject& other) const override;
    void AddToXmlNode(TXmlElement& element) const override;
    void LoadFromXMLNode(const TXmlElement& element) override;
    QString GetDisplayTitle() const override;
    QString GetTitle() const override { return GetDisplayTitle(); }
    int GetImageIndex() const override { return -1; }
    QString GetMatchBarcode() const override { return mBarcode; }
    void SetMatchBarcode(const QString& barcode) override { mBarcode = barcode; }
    bool GetDownloadPreviewCovers() const override { return false; }
    void LoadExtraMatchFields(const TXmlElement& element) override;
    void getKeywords(TKeywordList& list) const override;
    void getNotificationParams(TImageParamList& list) const override;
    void getImageSearchParams(TImageParamList& list) const override;
    void setFrontCover(const QString& file, const QString& address) override;

    QString GetIssueNrStr() const;
    // A language key: strCoverNone, strCoverBoth, strCoverFront, strCoverBack
    // or strPreviewArt.
    QString GetCoverStatus() const;

    int mQZSeriesID = -1;
    int mQZComicID = -1;
    QString mTitle;
    QString mSeriesTitle;
    QString mPublisher;
    QString mEdition;
    QString mFormat;
    int mIssueNr;
    QString mIssueDate;
    QString mReleaseDate;
    QString mBarcode;
    bool mHasFrontCover = false;
    bool mHasBackCover = false;
    bool mHasPreview = false;
    QString mIssueExt;
    int mNrCharacters = 0;
    int mNrCredits = 0;
    bool mWrapAroundCover = false;
    QString mPreviewArtUrl;
    QString mPreviewArtFile;
    QString mSeriesBackdropUrl;
    QString mSeriesBackdropFile;
    bool mIsVariant = false;
    int mIsKeyComic = 0;

private:
    void MarkInCollection();
};

class TBarcodeMatch : public TSeriesMatch {
public:
    using TSeriesMatch::TSeriesMatch;
    std::unique_ptr<TTesselObject> CreateNew(TLogCallback logCallback) const override;
    void ClearSeriesInfo();
};

class TDailyUpdatesSeriesMatch : public TSeriesMatch {
public:
    explicit TDailyUpdatesSeriesMatch(TLogCallback logCallback);
    std::unique_ptr<TTesselObject> CreateNew(TLogCallback logCallback) const override;
    std::unique_ptr<TTesselObject> Copy(bool copyIDs) const override;
    void AddToXmlNode(TXmlElement& element) const override;
    void LoadExtraMatchFields(const TXmlElement& element) override;

    qint64 mChangeDate = 0; // seconds since the epoch, UTC
    qint64 mSearchDate = 0;
};

// --- Searches ---

class TComicSearch : public TTesselSearch {
public:
    explicit TComicSearch(TLogCallback logCallback);

    std::unique_ptr<TTesselObject> CreateNew(TLogCallback logCallback) const override;
    std::unique_ptr<TTesselObject> Copy(bool copyIDs) const override;
    // The in-collection marks of the shown comics.
    std::shared_ptr<const TCollectionSnapshot> TakeCollectionSnapshot() const override;
    void AddToXmlNode(TXmlElement& element) const override;
    void LoadFromXMLNode(const TXmlElement& element) override;
    bool shouldDownloadFrontCover(TDataItem* item) const override;
    bool shouldDownloadBackCover(TDataItem* item) const override;
    bool shouldDownloadBackdrop(TDataItem*) const override { return false; }
    void ModifyResultXmlDocument(TXmlDocument& document) override;
    QString GetSearchUrl() const override { return ComicSearchUrl(); }
    QString GetDetailUrl() const override { return ComicSearchUrl(); }
    QString GetMissingUrl() const override { return ComicMissingUrl(); }
    QString AdjustUrl(const QString& url) const override { return url; }
    bool IsEquivalent(const TTesselSearch& other) const override;
    QString EquivalenceKey() const override { return mTitle; }
    void BeforeSearch() const override {}
    void BeforeRetrieve(TTesselMatch*) override {}
    bool WriteDetailBody(TKvxXmlStream& stream, QString& errorText) override;
    void DetermineMatchType(const QString& reply) override;
    void LoadDetailIntoMatch(TTesselMatch* match, const TXmlElement& detail) override;
    bool ParseSearchResponse(const QString& reply) override;
    bool WriteQueryBody(TKvxXmlStream&, QString&) override { return true; }
    QString GetDisplayString() const override { return mTitle; }
    QString GetSearchBarcode() const override { return QString(); }
    void SetSearchBarcode(const QString&) override {}
    std::unique_ptr<TTesselMatch> CreateMatch(TLogCallback logCallback) const override;
    void PostProcess(const TXmlElement& element, TDataItem* item) override;
    void AddCriteriaMatch(const TCriteriaSetter& setter) override;
    void SetFromUpdateItem(TDataItem* item) override;
    void SetFromSearch(TDataItem*) override {}
    void SetFromMatch(TTesselMatch* match) override;
    void SetBarcodeCriteria(const QString&) override {}
    virtual bool WriteDetailCriteria(TKvxXmlStream&) { return true; }
    // The add rule of preview art (the item does not change the answer).
    bool shouldDownloadPreviewArt(TDataItem* item) const;

    QString mTitle;
};

class TComicSeriesSearch : public TComicSearch {
public:
    explicit TComicSeriesSearch(TLogCallback logCallback);

    std::unique_ptr<TTesselObject> CreateNew(TLogCallback logCallback) const override;
    std::unique_ptr<TTesselObject> Copy(bool copyIDs) const override;
    void AddToXmlNode(TXmlElement& element) const override;
    void LoadFromXMLNode(const TXmlElement& element) override;
    bool IsEquivalent(const TTesselSearch& other) const override;
    QString EquivalenceKey() const override;
    void BeforeSearch() const override;
    void BeforeRetrieve(TTesselMatch* match) override;
    void LoadDetailIntoMatch(TTesselMatch* match, const TXmlElement& detail) override;
    bool WriteQueryBody(TKvxXmlStream& stream, QString& errorText) override;
    bool GetHasBestMatch() const override { return GetMatchCount() == 1; }
    int GetSelectedMatchCount() const override;
    QString GetDisplayString() const override { return mSeriesTitle; }
    std::unique_ptr<TTesselMatch> CreateMatch(TLogCallback logCallback) const override;
    TTesselMatch* FindMatch(const TTesselMatch* match) const override;
    void RemoveMatch(TTesselMatch* match) override;
    void SetFromUpdateItem(TDataItem* item) override;
    void SetFromMatch(TTesselMatch* match) override;
    TDataItem* AddAsNewItem() override;
    void Reset() override;
    int getFilteredMatchCount(TShowItems show) const override;
    QString getStatusString(TShowItems show) const override;
    bool WriteDetailCriteria(TKvxXmlStream& stream) override;

    int mQZSeriesID = -1;
    QString mSeriesTitle;
    QString mIssueNumber;
    bool mShowAllIssues = false;
};

class TComicIssueByIDSearch : public TComicSearch {
public:
    explicit TComicIssueByIDSearch(TLogCallback logCallback);

    std::unique_ptr<TTesselObject> CreateNew(TLogCallback logCallback) const override;
    std::unique_ptr<TTesselObject> Copy(bool copyIDs) const override;
    QString GetDownloadText(QChar kind) const override;
    QString GetSearchUrl() const override { return QString(); }
    bool IsEquivalent(const TTesselSearch& other) const override;
    void BeforeSearch() const override;
    void BeforeRetrieve(TTesselMatch* match) override;
    bool WriteQueryBody(TKvxXmlStream& stream, QString& errorText) override;
    QString GetDisplayString() const override { return mComicTitle; }
    std::unique_ptr<TTesselMatch> CreateMatch(TLogCallback logCallback) const override;
    void RetrieveMatch(TTesselMatch* match, bool downloadFront, bool downloadBack, bool preview,
                       bool showDialogs) override;
    TDataItem* AddAsNewItem() override;
    void UpdateImages(TDataItem* item, TTesselMatch* match) override;
    int getFilteredMatchCount(TShowItems show) const override;
    QString getStatusString(TShowItems show) const override;
    bool WriteDetailCriteria(TKvxXmlStream& stream) override;
    bool shouldDownloadSeriesBackdrop() const;

    int mQZComicID = 0;
    int mQZSeriesID = 0;
    QString mComicTitle;
};

class TComicIssueSearch : public TComicSearch {
public:
    explicit TComicIssueSearch(TLogCallback logCallback);

    std::unique_ptr<TTesselObject> CreateNew(TLogCallback logCallback) const override;
    std::unique_ptr<TTesselObject> Copy(bool copyIDs) const override;
    void AddToXmlNode(TXmlElement& element) const override;
    void LoadFromXMLNode(const TXmlElement& element) override;
    void Error(const QString& text, int code) override;
    bool IsEquivalent(const TTesselSearch& other) const override;
    QString EquivalenceKey() const override;
    void BeforeRetrieve(TTesselMatch* match) override;
    TKvxTesselAction GetSearchAction() const override { return TKvxTesselAction::caIssueSearch; }
    bool WriteQueryBody(TKvxXmlStream& stream, QString& errorText) override;
    std::unique_ptr<TTesselMatch> CreateMatch(TLogCallback logCallback) const override;
    TDataItem* AddAsNewItem() override;
    bool WriteDetailCriteria(TKvxXmlStream& stream) override;

    int mQZComicID = 0;
    QString mSearchQuery;
};

// The comic-id detail criteria that the issue searches share.
bool WriteComicIDDetailCriteria(TKvxXmlStream& stream, int comicID);

// --- Saved lists ---

// The duplicate check of one add run: the shown comics indexed by online
// comic id and by title, number and extension, so that each added result
// looks at its few candidates in list order instead of every comic.
class TEquivalentItemIndex {
public:
    explicit TEquivalentItemIndex(const TDataRefList& list);
    // The candidates that could be equivalent to the item, in list order.
    std::vector<TDataItem*> Candidates(TDataItem* item);
    bool Matches(const TDataRefList& list) const { return &list == &mList; }

private:
    struct TEntry {
        quint64 key;
        int position;
        bool operator<(const TEntry& other) const
        {
            return key != other.key ? key < other.key : position < other.position;
        }
    };
    void AddFrom(int first);
    void Rebuild();
    static void Collect(const std::vector<TEntry>& entries, quint64 key, std::vector<int>& positions);
    const TDataRefList& mList;
    int mCount = 0;
    TDataItem* mLast = nullptr;
    // Sorted; the comics that joined the list after the build sit in the
    // tails, looked at one by one.
    std::vector<TEntry> mByComicID;
    std::vector<TEntry> mByTitle;
    std::vector<TEntry> mTailByComicID;
    std::vector<TEntry> mTailByTitle;
};

class TComicSearchList : public TTesselSearchList {
public:
    TComicSearchList(TLogCallback logCallback, QObject* ownerForm, QString listName);
    ~TComicSearchList() override;

    QString GetXmlFileName() const override { return mSearchListName + QStringLiteral(".xml"); }
    std::unique_ptr<TTesselSearchList> CreateNewList() const override;
    TTesselSearch* AddNew() override;
    std::unique_ptr<TTesselSearch> CreateNew() const override;
    bool IsEquivalentToItem(TDataItem* newItem, TDataItem* existing) const override;
    bool ExistsInList(TDataItem* item, const TDataRefList& list, TDataItem*& equivalent) const override;
    TDataItem* DoAddToCollection(bool forceAdd, bool selectedOnly, TCollectionStatus collStatus,
                                 TDataRefList* addedList) override;
    bool LoadFromXml(const QString& path, QString& errorText) override;
    // The results of every search merged into one new trade paperback.
    TDataItem* AddAsTPB(TCollectionStatus status, TAddError addError);
    // Between the two, the duplicate checks against the shown comics use
    // one index (an add to the collection runs between them).
    void BeginAddRun();
    void EndAddRun();

    QString mSearchListName;

private:
    mutable std::unique_ptr<TEquivalentItemIndex> mAddRunIndex;
    bool mInAddRun = false;
};

class TSeriesSearchList : public TComicSearchList {
public:
    using TComicSearchList::TComicSearchList;
    std::unique_ptr<TTesselSearchList> CreateNewList() const override;
    std::unique_ptr<TTesselSearch> CreateNew() const override;
};

class TIssueByIDSearchList : public TComicSearchList {
public:
    TIssueByIDSearchList(TLogCallback logCallback, QObject* ownerForm, QString listName = QString());
    QString GetXmlFileName() const override { return QStringLiteral("issuesearches.xml"); }
    std::unique_ptr<TTesselSearchList> CreateNewList() const override;
    std::unique_ptr<TTesselSearch> CreateNew() const override;
};

class TIssueSearchList : public TComicSearchList {
public:
    TIssueSearchList(TLogCallback logCallback, QObject* ownerForm, QString listName = QString());
    QString GetXmlFileName() const override { return QStringLiteral("issuesearches2.xml"); }
    std::unique_ptr<TTesselSearchList> CreateNewList() const override;
    std::unique_ptr<TTesselSearch> CreateNew() const override;
};
