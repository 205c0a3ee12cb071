// The pull list's release counts per period and its week table.
#include "online/cPullListCounters.h"

#include "online/ComicReleaseXml.h"

#include <algorithm>

using namespace ik::online;

namespace {
// Both offsets count weeks from this week's Monday. The end is the following week's offset,
// because getEndDate steps back from that Monday to the Saturday before it.
struct TWeekOffsets {
    int start;
    int end;
};
// Rows follow the order of TPullListPeriod, which indexes them directly. The last row, ppAllWeeks,
// spans the eleven weeks from -2 to 9.
constexpr std::array<TWeekOffsets, kPullListPeriodCount> kWeekTable = {{{-2, -1}, {-1, 0}, {0, 1}, {1, 2}, {2, 3}, {-2, 9}}};

// Qt numbers Monday 1 to Sunday 7, so Wednesday the 15th gives 1 - 3 = -2 days: Monday the 13th.
QDate MondayOf(const QDate& today)
{
    return today.addDays(1 - today.dayOfWeek());
}
} // namespace

TPullListCounters::TPullListCounters(TLogCallback logCallback) : TTesselObject(std::move(logCallback)) {}

std::unique_ptr<TTesselObject> TPullListCounters::CreateNew(TLogCallback logCallback) const
{
    return std::make_unique<TPullListCounters>(std::move(logCallback));
}

// The extra day back turns the Monday into a Sunday: for Monday the 13th, ppNextWeek starts on 13
// + 7 - 1 = the 19th.
QDate TPullListCounters::getStartDate(TPullListPeriod period, const QDate& today)
{
    return MondayOf(today).addDays(7 * kWeekTable[period].start - 1);
}

// Two days before the end offset's Monday is a Saturday: for ppNextWeek, 13 + 14 - 2 = the 25th.
QDate TPullListCounters::getEndDate(TPullListPeriod period, const QDate& today)
{
    return MondayOf(today).addDays(7 * kWeekTable[period].end - 2);
}

void WritePullListPeriod(TKvxXmlStream& stream, TPullListPeriod period)
{
    stream.WriteLine(QStringLiteral("<begin>"));
    stream.WriteElement(QStringLiteral("date"), DayText(TPullListCounters::getStartDate(period)));
    stream.WriteLine(QStringLiteral("</begin>"));
    stream.WriteLine(QStringLiteral("<end>"));
    stream.WriteElement(QStringLiteral("date"), DayText(TPullListCounters::getEndDate(period)));
    stream.WriteLine(QStringLiteral("</end>"));
}

void AddSeriesIdOnce(std::vector<int>& ids, int seriesID)
{
    if (std::find(ids.begin(), ids.end(), seriesID) == ids.end())
        ids.push_back(seriesID);
}

void TPullListCounters::AddId(int seriesID)
{
    AddSeriesIdOnce(mSeriesIDList, seriesID);
}

void TPullListCounters::BuildRequest(TKvxXmlStream& stream) const
{
    TKVXAlmanexXML::WriteTesselXMLHeaderV2(stream, TKvxTesselAction::caPullListCounters);
    stream.WriteLine(QStringLiteral("<data>"));
    stream.WriteElement(QStringLiteral("lang"), QStringLiteral("en"));
    stream.WriteElement(QStringLiteral("showmanga"), mShowManga ? QStringLiteral("1") : QStringLiteral("0"));
    stream.WriteLine(QStringLiteral("<ranges>"));
    // The range id is the period's enum value; LoadFromXMLNode uses the id in the reply as its
    // index into mCounters, so both must keep the same numbering.
    for (int period = 0; period < kPullListPeriodCount; ++period) {
        stream.WriteLine(QStringLiteral("<range>"));
        stream.WriteElement(QStringLiteral("id"), QString::number(period));
        WritePullListPeriod(stream, TPullListPeriod(period));
        stream.WriteLine(QStringLiteral("</range>"));
    }
    stream.WriteLine(QStringLiteral("</ranges>"));
    stream.WriteLine(QStringLiteral("<serieslist>"));
    for (const int id : mSeriesIDList)
        stream.WriteElement(QStringLiteral("seriesid"), QString::number(id));
    stream.WriteLine(QStringLiteral("</serieslist>"));
    stream.WriteLine(QStringLiteral("</data>"));
    TKVXAlmanexXML::WriteTesselXMLFooterV2(stream);
}

void TPullListCounters::Retrieve()
{
    ClearLastError();
    TKvxXmlStream stream;
    BuildRequest(stream);
    QString reply;
    if (!PostXmlRequest(AlmanexUrl(), stream, reply, false)) {
        // A more exact message left by the request is kept; this general one only fills the gap.
        if (mLastError.isEmpty())
            mLastError = QStringLiteral("The release counts could not be fetched (HTTP status %1).").arg(mStatusCode);
        return;
    }
    TXmlDocument document;
    if (!ParseReply(reply, document, mLastError, mLastErrorCode))
        return;
    if (const TXmlElement root = document.DocumentElement(); !root.isNull())
        LoadFromXMLNode(root);
}

void TPullListCounters::LoadFromXMLNode(const TXmlElement& element)
{
    // The search covers elements below this one, so an element that is itself a "total" is added
    // by hand.
    std::vector<TXmlElement> totals = element.ElementsByTagName(QStringLiteral("total"));
    if (element.TagName() == QLatin1String("total"))
        totals.insert(totals.begin(), element);
    for (const TXmlElement& total : totals) {
        const int id = XmlIntegerOr(ChildText(total, QStringLiteral("id")), -1);
        // A missing or unreadable id becomes -1 and is skipped, as is one past the last period;
        // either would index outside the array. A missing count is stored as 0.
        if (id < 0 || id >= kPullListPeriodCount)
            continue;
        mCounters[size_t(id)] = XmlIntegerOr(ChildText(total, QStringLiteral("count")), 0);
    }
}
