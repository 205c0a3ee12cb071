#pragma once
// The release counts of the pull list's six periods, asked in one request
// for a list of series (or for all), and the week table that turns a
// period into its first and last day.
#include "online/cTesselSearch.h"

#include <QDate>
#include <array>
#include <vector>

enum TPullListPeriod : std::uint8_t { ppEarlier, ppLastWeek, ppThisWeek, ppNextWeek, ppLater, ppAllWeeks };
inline constexpr int kPullListPeriodCount = 6;

class TPullListCounters : public TTesselObject {
public:
    explicit TPullListCounters(TLogCallback logCallback);

    std::unique_ptr<TTesselObject> CreateNew(TLogCallback logCallback) const override;
    // Nothing is saved of the counts.
    void AddToXmlNode(TXmlElement&) const override {}
    void LoadFromXMLNode(const TXmlElement& element) override;

    // Every period but the last runs from a Sunday to the next Saturday;
    // "today" decides the current week.
    static QDate getStartDate(TPullListPeriod period, const QDate& today = QDate::currentDate());
    static QDate getEndDate(TPullListPeriod period, const QDate& today = QDate::currentDate());

    void AddId(int seriesID);
    void ClearIds() { mSeriesIDList.clear(); }
    void ClearCounters() { mCounters.fill(0); }
    void BuildRequest(TKvxXmlStream& stream) const;
    // Errors stay in the last-error text and code; the counters keep what
    // the reply does not mention.
    void Retrieve();

    const std::vector<int>& SeriesIDList() const { return mSeriesIDList; }
    const std::array<int, kPullListPeriodCount>& Counters() const { return mCounters; }
    int Counter(TPullListPeriod period) const { return mCounters[period]; }

    std::vector<int> mSeriesIDList;
    std::array<int, kPullListPeriodCount> mCounters{};
    bool mShowManga = false;
};

// The "begin" and "end" dates of a period as the release requests write them.
void WritePullListPeriod(TKvxXmlStream& stream, TPullListPeriod period);
// Adds the series id unless the list holds it already.
void AddSeriesIdOnce(std::vector<int>& ids, int seriesID);
