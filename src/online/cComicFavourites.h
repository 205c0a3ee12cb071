#pragma once
// The pull list: the user's favourite series, held as one search whose
// results are the series. The list lies in the user's files folder and
// takes in the older pull-list file once, while it holds no favourite.
#include "online/cComicSearch.h"

class TComicFavourite : public TComicSeriesSearch {
public:
    explicit TComicFavourite(TLogCallback logCallback);

    std::unique_ptr<TTesselObject> CreateNew(TLogCallback logCallback) const override;
    std::unique_ptr<TTesselObject> Copy(bool copyIDs) const override;
    void AddToXmlNode(TXmlElement& element) const override;
    void LoadFromXMLNode(const TXmlElement& element) override;
    bool IsEquivalent(const TTesselSearch& other) const override;
    std::unique_ptr<TTesselMatch> CreateMatch(TLogCallback logCallback) const override;
    void SetFromUpdateItem(TDataItem* item) override;
    void SetFromSearch(TDataItem*) override {}
    void SetFromMatch(TTesselMatch* match) override;

    QString mPublisher;
    int mIssueCount = 0;
};

class TFavouritesList : public TSeriesSearchList {
public:
    using TSeriesSearchList::TSeriesSearchList;

    QString GetXmlFilePath() const override;
    std::unique_ptr<TTesselSearchList> CreateNewList() const override;
    std::unique_ptr<TTesselSearch> CreateNew() const override;
    // Also makes sure of one favourite search, and takes in the older
    // pull-list file when that search holds no favourite.
    bool LoadFromXml(const QString& path, QString& errorText) override;

    TComicFavourite* FavouriteSearch() const;
    TSeriesMatch* GetFavourite(int seriesID) const;

private:
    bool ImportPullList(const QString& path, QString& errorText);
};
