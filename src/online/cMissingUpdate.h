#pragma once
// Missing issues: the online issue lists of up to 200 linked series per
// request, compared with the comics of the collection into, per series,
// the owned and missing counts and the text of the missing numbers.
#include "online/cTesselUpdate.h"

#include <QHash>
#include <QStringList>
#include <limits>

class TComic;

struct TIssueNumberField {
    QString mIssueNr;
    QString mIssueExt;
    bool mMissing = true;
    bool mReleased = false;
    QString mMark;
    // mIssueNr as a number when it is exactly a number's decimal text
    // (kNoNumber otherwise): comics are compared by number, without a text.
    static constexpr qint64 kNoNumber = std::numeric_limits<qint64>::min();
    qint64 mNumber = kNoNumber;
};

// The options of a recount.
struct TMissingOptions {
    bool showVariant = false;
    bool showOnOrderMissing = true;
    bool showFuture = false;
    bool shortenSequences = true;
    int order = 1; // 1 ascending, -1 descending
};

// The comics of the active collection by online series id: built once per
// recount, so a recount does not walk the collection once per series.
using TComicsBySeries = QHash<int, std::vector<TComic*>>;
TComicsBySeries GroupComicsBySeries();

class TMissingUpdate : public TTesselUpdate {
public:
    using TTesselUpdate::TTesselUpdate;

    std::unique_ptr<TTesselObject> CreateNew(TLogCallback logCallback) const override;
    void LoadFromXMLNode(const TXmlElement& element) override;
    QString GetUpdateUrl() const override { return QString(); }
    QString GetDisplayString() const override { return QString(); }
    bool WriteDetailBody(TKvxXmlStream&, QString&) override { return false; }

    // Recomputes the marks, counts and text from the loaded issues; the
    // comics are those of this series (all of the collection when nil).
    void ProcessMissing(const TMissingOptions& options, const std::vector<TComic*>* comics = nullptr);

    int SeriesId() const { return mSeriesId; }
    void SetSeriesId(int id) { mSeriesId = id; }
    const std::vector<TIssueNumberField>& Issues() const { return mIssueList; }
    int HaveCount() const { return mHaveCount; }
    int MissingCount() const { return mMissingCount; }
    const QString& MissingString() const { return mMissingString; }
    void SetMissingString(const QString& text) { mMissingString = text; }

private:
    int mSeriesId = 0;
    std::vector<TIssueNumberField> mIssueList;
    bool mDuplicateNumbers = false;
    bool mDuplicateTexts = false;
    int mHaveCount = 0;
    int mMissingCount = 0;
    QString mMissingString;
};

// The missing text of a list of entries: joined with ", ", runs of whole
// numbers shortened to "first-last" when asked, walked from the end for
// order -1.
QString MissingIssuesText(const QStringList& entries, bool shorten, int order);

class TMissingUpdateList : public ik::online::TTesselUpdateList {
public:
    static constexpr int kChunkSize = 200;

    TMissingUpdateList(TLogCallback logCallback, QObject* ownerForm);

    void CancelProcess() override;
    std::unique_ptr<TTesselUpdate> CreateNew() const override;
    TDataItem* UpdateCollection(bool linkOnly) override;
    TTesselUpdate* AddNewUpdate(TDataItem* item) override;

    void GenerateIdList();
    void SortBySeriesName();
    // Recounts every series, grouping the collection's comics once.
    void ProcessAll(const TMissingOptions& options);
    TMissingUpdate* getMissing(int index) const { return static_cast<TMissingUpdate*>(getUpdate(index)); }
    const QString& RunError() const { return mRunError; }

private:
    void BuildRequest(TKvxXmlStream& stream);

    QStringList mIdList;
    QString mRunError;
};
