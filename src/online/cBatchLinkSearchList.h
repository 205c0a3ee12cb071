#pragma once
// Links many local items to online ids in few requests: every search of the
// list stands for one local item, the searches go out in batches of up to
// 100, and the reply names per local id the online candidate. The product
// list supplies the request parts, the address and the reading of the reply.
#include "online/cTesselSearch.h"

#include <QHash>

class TBatchLinkSearchList : public TTesselSearchList {
public:
    static constexpr int kBatchSize = 100;

    TBatchLinkSearchList(TLogCallback logCallback, QObject* ownerForm);
    ~TBatchLinkSearchList() override;

    QString GetXmlFileName() const override { return QStringLiteral("linklist.xml"); }
    // Reads thresholds and one match per "match" element by its localid.
    virtual void ParseBatchLinkReply(const TXmlDocument& reply);
    virtual void WriteBatchLinkHeader(TKvxXmlStream& stream) = 0;
    virtual void WriteBatchLinkFooter(TKvxXmlStream& stream) = 0;
    virtual QString GetBatchLinkUrl() const = 0;

    // The link run: every search is sent once, in batches taken from the
    // end of the queue. False when the server reported an error (the run
    // stops there; what arrived before stays).
    bool FindMatches();
    // The searches that have at least one match.
    int GetHasMatchCount() const;

    int Low() const { return mLow; }
    int Medium() const { return mMedium; }
    int High() const { return mHigh; }
    int HasMatchCount() const { return GetHasMatchCount(); }
    int ItemsDone() const { return mItemsDone; }
    // The text and code of the error that stopped the last run.
    const QString& RunError() const { return mRunError; }
    int RunErrorCode() const { return mRunErrorCode; }

protected:
    // The thresholds of a "thresholds" element; a missing one reads 0.
    void ReadThresholds(const TXmlElement& thresholds);
    TTesselSearch* FindSearchByLocalID(const QString& localID) const;
    // A search's uniqueid comes from the list's counter.
    QString NextLocalID() { return QString::number(mNextID++); }

    int mNextID = 0;
    int mLow = 0;
    int mMedium = 0;
    int mHigh = 0;
    std::unique_ptr<TTesselSearchRefList> mItemQueue;
    int mItemsDone = 0;
    QString mRunError;
    int mRunErrorCode = 0;
    // The searches by local id, filled for one run so each reply match is
    // found without walking the list.
    QHash<QString, TTesselSearch*> mSearchByLocalID;
};
