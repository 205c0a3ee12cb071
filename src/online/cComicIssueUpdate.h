#pragma once
// The comic layer of the online updates: the update of one linked comic (or
// linked story of a trade paperback), the list run one detail request per
// comic, and the batch list of up to 100 comics per request.
#include "online/cTesselUpdate.h"

class TComic;

class TComicIssueUpdate : public TTesselUpdate {
public:
    explicit TComicIssueUpdate(TLogCallback logCallback);

    QString GetDownloadText(QChar kind) const override;
    std::unique_ptr<TTesselObject> CreateNew(TLogCallback logCallback) const override;
    std::unique_ptr<TTesselObject> Copy(bool copyIDs) const override;
    void LoadFromXMLNode(const TXmlElement& element) override;
    bool shouldDownloadFrontCover(TDataItem* item) const override;
    bool shouldDownloadBackCover(TDataItem* item) const override;
    bool shouldDownloadBackdrop(TDataItem*) const override { return false; }
    void ModifyResultXmlDocument(TXmlDocument& document) override;
    QString GetUpdateUrl() const override;
    QString GetDisplayString() const override { return QString(); }
    bool MatchesItem(const TTesselUpdate& other) const override;
    qint64 MatchKey() const override { return mQZComicID; }
    void LoadImageUrls() override;
    void LoadItemFromReply() override;
    void DownloadImages(TDataItem* snapshot) override;
    bool WriteDetailBody(TKvxXmlStream& stream, QString& errorText) override;
    void PreProcess(const TXmlElement& reply, TDataItem* item) override;
    void PostProcess(const TXmlElement& reply, TDataItem* item) override;

    bool shouldDownloadPreviewArt(TDataItem* item) const;
    bool shouldDownloadSeriesBackdrop(TDataItem* item) const;
    // Reads only the online ids of the comic's creators and characters.
    void UpdateCreatorsCharacterIds();

    int QZComicID() const { return mQZComicID; }
    void SetQZComicID(int id) { mQZComicID = id; }
    const QString& PreviewArtUrl() const { return mPreviewArtUrl; }
    const QString& PreviewArtFile() const { return mPreviewArtFile; }
    const QString& SeriesBackdropUrl() const { return mSeriesBackdropUrl; }
    const QString& SeriesBackdropFile() const { return mSeriesBackdropFile; }
    // The comic the update changes (nil for a story section).
    TComic* Comic() const;

protected:
    void AddWantedImageUrls(QStringList& urls) const override;

    int mQZComicID = 0;
    QString mPreviewArtUrl;
    QString mPreviewArtFile;
    QString mSeriesBackdropUrl;
    QString mSeriesBackdropFile;
};

// The online comic id of a comic or a linked story section; 0 for others.
int OnlineComicIdOf(TDataItem* item);

class TComicUpdateList : public ik::online::TTesselUpdateList {
public:
    using TTesselUpdateList::TTesselUpdateList;
    std::unique_ptr<TTesselUpdate> CreateNew() const override;
    TTesselUpdate* AddNewUpdate(TDataItem* item) override;
};

class TComicBatchUpdateList : public TBatchUpdateList {
public:
    using TBatchUpdateList::TBatchUpdateList;
    std::unique_ptr<TTesselUpdate> CreateNew() const override;
    TTesselUpdate* AddNewUpdate(TDataItem* item) override;
    std::unique_ptr<ik::online::TTesselUpdateList> CreateItemQueue() const override;
    void AddToItemQueue(TTesselUpdate* update) override;
    QString GetBatchUrl() const override;
    std::vector<TXmlElement> GetReplyItems(const TXmlDocument& reply) const override;
    std::vector<TXmlElement> GetReplyItemDetail(const TXmlElement& item) const override;
    void WriteBatchHeader(TKvxXmlStream& stream) override;
    void WriteUpdateRequest(TTesselUpdate* update, TKvxXmlStream& stream) override;
};

