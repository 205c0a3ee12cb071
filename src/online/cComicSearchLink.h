#pragma once
// Linking local comics to the online database: the match search (one local
// comic's series, title, number and extension), the batch-link list of one
// local series with its searches, and the variant search of one linked
// issue whose result rewrites the comic's identity.
#include "online/cBatchLinkSearchList.h"
#include "online/cComicSearch.h"

class TComic;

class TComicMatchSearch : public TComicSearch {
public:
    // Every new match search starts with this id; loading gives a fresh one.
    static inline const QString kNewID = QStringLiteral("MORVANEIKVXMLMATCHSEARCH");

    explicit TComicMatchSearch(TLogCallback logCallback);

    std::unique_ptr<TTesselObject> CreateNew(TLogCallback logCallback) const override;
    std::unique_ptr<TTesselObject> Copy(bool copyIDs) const override;
    void AddToXmlNode(TXmlElement& element) const override;
    void LoadFromXMLNode(const TXmlElement& element) override;
    bool IsEquivalent(const TTesselSearch& other) const override;
    void BeforeRetrieve(TTesselMatch* match) override;
    bool WriteQueryBody(TKvxXmlStream& stream, QString& errorText) override;
    QString GetDisplayString() const override;
    TKvxTesselAction GetSearchAction() const override { return TKvxTesselAction::caSearchMatch; }
    std::unique_ptr<TTesselMatch> CreateMatch(TLogCallback logCallback) const override;
    void SetFromUpdateItem(TDataItem* item) override;
    void SetFromSearch(TDataItem*) override {}
    void SetFromMatch(TTesselMatch* match) override;
    // A number text that is not a whole number gives a comic without a
    // number; nothing raises, so no half-made comic is left behind.
    TDataItem* AddAsNewItem() override;
    QString getStatusString(TShowItems show) const override;
    bool WriteDetailCriteria(TKvxXmlStream& stream) override;

    QString mSeriesTitle;
    QString mIssueTitle;
    QString mIssueNr;
    QString mIssueExt;
    int mQZComicID = -1;
    int mQZSeriesID = -1;
};

// One local issue (a comic or a story) of a batch-link list.
class TComicBatchLinkSearch : public TComicMatchSearch {
public:
    using TComicMatchSearch::TComicMatchSearch;

    std::unique_ptr<TTesselObject> CreateNew(TLogCallback logCallback) const override;
    // Issue order: 2, 2a, 10; numberless issues by their texts.
    int Compare(const TTesselObject& other) const override;
    void DetermineMatchType(const QString& linkType) override;
    bool WriteQueryBody(TKvxXmlStream& stream, QString& errorText) override;
    void SetUniqueID(const QString& id) { mUniqueID = id; }
};

// The unlinked issues of one local series.
class TComicBatchLinkSearchList : public TBatchLinkSearchList {
public:
    TComicBatchLinkSearchList(TLogCallback logCallback, QObject* ownerForm);
    ~TComicBatchLinkSearchList() override;

    std::unique_ptr<TTesselSearchList> CreateNewList() const override;
    TTesselSearch* AddNew() override;
    std::unique_ptr<TTesselSearch> CreateNew() const override;
    bool IsEquivalentToItem(TDataItem*, TDataItem*) const override { return false; }
    void ParseBatchLinkReply(const TXmlDocument& reply) override;
    void WriteBatchLinkHeader(TKvxXmlStream& stream) override;
    void WriteBatchLinkFooter(TKvxXmlStream& stream) override;
    QString GetBatchLinkUrl() const override { return ComicSearchUrl(); }
    // The searches in issue order.
    void SortByIssue();

    int mSeriesId = 0;
    QString mSeriesTitle;
    QString mPublisherString;
    QString mOrigSeriesTitle;
    QString mOrigPublisherString;
    std::unique_ptr<TSeriesMatch> mSeriesMatch;
};

// One variant of an issue; its cover thumbnail is asked as JPEG.
class TIssueLinkMatch : public TIssueMatch {
public:
    using TIssueMatch::TIssueMatch;
    std::unique_ptr<TTesselObject> CreateNew(TLogCallback logCallback) const override;
    void LoadExtraMatchFields(const TXmlElement& element) override;
};

// Rewrites the comic's identity from the match's detail (RetrieveMatch
// done): ids, number, extension, edition, barcode, the dates and the price
// when the detail has them, the main story's credits and the front cover.
// The comic is not marked modified here. False (the comic unchanged) when
// the detail cannot be read.
bool UpdateItemFromMatch(TIssueMatch& match, TComic& comic);

// The other variants of one linked issue.
class TComicIssueLink : public TComicSearch {
public:
    explicit TComicIssueLink(TLogCallback logCallback);

    std::unique_ptr<TTesselObject> CreateNew(TLogCallback logCallback) const override;
    std::unique_ptr<TTesselObject> Copy(bool copyIDs) const override;
    // Never kept in a saved list.
    void AddToXmlNode(TXmlElement&) const override {}
    void LoadFromXMLNode(const TXmlElement&) override {}
    bool IsEquivalent(const TTesselSearch&) const override { return false; }
    void BeforeRetrieve(TTesselMatch* match) override;
    bool WriteQueryBody(TKvxXmlStream& stream, QString& errorText) override;
    TKvxTesselAction GetSearchAction() const override { return TKvxTesselAction::caIssueLink; }
    std::unique_ptr<TTesselMatch> CreateMatch(TLogCallback logCallback) const override;
    bool WriteDetailCriteria(TKvxXmlStream& stream) override;

    int mQZComicID = -1;
    int mQZSeriesID = -1;
    int mIssueNr = 0;
    QString mSeriesTitle;
};

// The language texts of the link searches by their keys.
QString LinkSearchText(const char* key);
