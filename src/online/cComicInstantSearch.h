#pragma once
// Type-ahead suggestions for comics: each suggestion is a series with its
// title, publisher, issue count and years, as the service sends them.
#include "online/cTesselInstantSearch.h"

class TComicInstantSearchMatch : public TTesselInstantSearchMatch {
public:
    // The card fields' tags.
    enum TTag { tgCover = 0, tgDescription = 1, tgPublisher = 2, tgDatePeriod = 3, tgNrIssues = 4 };

    std::unique_ptr<TTesselInstantSearchMatch> CreateNew() const override;
    std::unique_ptr<TTesselInstantSearchMatch> Copy() const override;
    // Tag 0 the cover bytes, 1 the title, 2 the publisher, 3 the years,
    // 4 the issue count; any other tag nothing.
    QVariant GetValue(int tag) const override;
    QString Description() const override { return mTitle; }
    QString SearchString() const override { return mTitle; }

    QString mTitle;
    QString mPublisher;
    QString mNrIssues;
    QString mDatePeriod;
};

class TComicInstantSearch : public TTesselInstantSearch {
public:
    void AddResultFromJSON(const QJsonObject& object) override;
};
