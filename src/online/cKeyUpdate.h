#pragma once
// Key information updates: the key level, categories and reason of up to
// 100 linked comics per request, taken as the two key settings allow, with
// the values before and after kept for the key report.
#include "online/cComicIssueUpdate.h"

#include <QStringList>
#include <unordered_map>
#include <vector>

class TKeyUpdate : public TComicIssueUpdate {
public:
    using TComicIssueUpdate::TComicIssueUpdate;

    std::unique_ptr<TTesselObject> CreateNew(TLogCallback logCallback) const override;
    void AddToXmlNode(TXmlElement& element) const override;
    void LoadFromXMLNode(const TXmlElement& element) override;

    // Applies one reply element with the download (0..2) and override
    // (0..2) settings; true when the comic changed.
    bool UpdateItemFromKeyNodeList(const TXmlElement& element, int download, int override);

    int OldKeyComic() const { return mOldKeyComic; }
    int KeyComic() const { return mKeyComic; }
    const QString& OldKeyCategory() const { return mOldKeyCategory; }
    const QString& KeyCategory() const { return mKeyCategory; }
    const QString& OldKeyComicReason() const { return mOldKeyComicReason; }
    const QString& KeyComicReason() const { return mKeyComicReason; }

private:
    int mOldKeyComic = -1;
    int mKeyComic = -1;
    QString mOldKeyCategory;
    QString mKeyCategory;
    QString mOldKeyComicReason;
    QString mKeyComicReason;
};

class TKeyUpdateList : public TComicUpdateList {
public:
    static constexpr int kChunkSize = 100;

    TKeyUpdateList(TLogCallback logCallback, QObject* ownerForm);

    void CancelProcess() override;
    std::unique_ptr<TTesselUpdate> CreateNew() const override;
    TDataItem* UpdateCollection(bool linkOnly) override;

    void GenerateIdList();
    // After a saved report is loaded: each update finds its comic by id.
    void SetUpdatedItems();
    // The report's order of the kinds of change.
    void Sort();
    const QString& RunError() const { return mRunError; }

private:
    void BuildRequest(TKvxXmlStream& stream);
    TDataItem* ProcessReply(const TXmlDocument* document);

    // Sorted, without duplicates.
    QStringList mIdList;
    // The updates by online id, for the replies.
    std::unordered_map<int, std::vector<TKeyUpdate*>> mById;
    QString mRunError;
};
