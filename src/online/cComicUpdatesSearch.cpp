// The daily-updates and new-releases searches: their requests, the release
// reply, the kept daily result and the set of the collection's series.
#include "online/cComicUpdatesSearch.h"

#include "comic/cComic.h"
#include "model/cRootItem.h"
#include "online/ComicReleaseXml.h"
#include "services/DateUtils.h"
#include "services/XmlUtils.h"
#include "services/cComicPrefs.h"

#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <unordered_set>

using namespace ik::online;

namespace {
// Counted in UTC, so the day does not depend on the computer's time zone: 86399 still falls on the
// first day of the epoch, 86400 on the second.
QString DayOfSeconds(qint64 seconds)
{
    return DayText(QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).date());
}

QString DayOfDateTime(TDateTime value)
{
    return DayText(DateOf(value));
}
} // namespace

QString NewReleasesListEmptyText()
{
    return QStringLiteral("Your pull list is empty: mark series as favourites to see their new releases.");
}

// --- TCollectionSeriesSet ---

TCollectionSeriesSet::TCollectionSeriesSet(TRootItem* root)
{
    // Taken once from the root's ItemList, so comics added or removed later do not show in the
    // set. Without a root or a list it stays empty, and Contains answers false for every series.
    const TMainDataList* items = root ? root->ItemList() : nullptr;
    if (!items)
        return;
    mIDs.reserve(size_t(items->Count()));
    for (TDataItem* item : *items)
        if (const auto* comic = dynamic_cast<const TComic*>(item); comic && comic->QZSeriesID() > 0)
            mIDs.push_back(comic->QZSeriesID());
    // Sorted for the binary search in Contains, and then freed of repeats: the series 7, 3, 7
    // become 3, 7.
    std::sort(mIDs.begin(), mIDs.end());
    mIDs.erase(std::unique(mIDs.begin(), mIDs.end()), mIDs.end());
}

bool TCollectionSeriesSet::Contains(int seriesID) const
{
    return seriesID > 0 && std::binary_search(mIDs.begin(), mIDs.end(), seriesID);
}

// Unlike the set above, this reads the filtered list and keeps the order of first appearance: 7,
// 3, 7 gives 7, 3. The hash set only tells which ids were already taken.
std::vector<int> ShownSeriesIDs(TRootItem* root)
{
    std::vector<int> ids;
    if (!root)
        return ids;
    std::unordered_set<int> seen;
    seen.reserve(size_t(root->FilteredItemList().Count()));
    for (TDataItem* item : root->FilteredItemList())
        if (const auto* comic = dynamic_cast<const TComic*>(item); comic && comic->QZSeriesID() > 0)
            if (seen.insert(comic->QZSeriesID()).second)
                ids.push_back(comic->QZSeriesID());
    return ids;
}

// --- TComicUpdatesSearch ---

TComicUpdatesSearch::TComicUpdatesSearch(TLogCallback logCallback) : TComicSeriesSearch(std::move(logCallback)) {}

std::unique_ptr<TTesselObject> TComicUpdatesSearch::CreateNew(TLogCallback logCallback) const
{
    return std::make_unique<TComicUpdatesSearch>(std::move(logCallback));
}

std::unique_ptr<TTesselObject> TComicUpdatesSearch::Copy(bool copyIDs) const
{
    // The base class copies what it knows; the date belongs to this class and has to be added, or
    // the copy would ask its details without it.
    std::unique_ptr<TTesselObject> object = TComicSeriesSearch::Copy(copyIDs);
    if (auto* copy = dynamic_cast<TComicUpdatesSearch*>(object.get()))
        copy->mSearchDate = mSearchDate;
    return object;
}

void TComicUpdatesSearch::AddToXmlNode(TXmlElement& element) const
{
    TComicSeriesSearch::AddToXmlNode(element);
    AddText(element, QStringLiteral("searchdate"), GetLastCheckDateAsString());
}

void TComicUpdatesSearch::LoadFromXMLNode(const TXmlElement& element)
{
    TComicSeriesSearch::LoadFromXMLNode(element);
    // These two ids are fixed texts, so several saved searches could carry the same one. A loaded
    // search gets an id of its own instead.
    if (mID == QLatin1String("MORVANEIKVXMLDAILYUPDATES") || mID == QLatin1String("MORVANEIKVXMLNEWRELEASES"))
        mID = GenerateUniqueID();
}

void TComicUpdatesSearch::BeforeSearch() const
{
    // The method is const but has to set the type before the request goes out, hence the cast. It
    // must not be called on an object that was itself defined const.
    const_cast<TComicUpdatesSearch*>(this)->mSearchType = 4;
}

// Chooses the date from which a result's details are asked. The result's own search date comes
// first, then the day of the last new-release check, and today when there is neither. When all
// issues are shown, the date stays as it was.
void TComicUpdatesSearch::BeforeRetrieve(TTesselMatch* match)
{
    TComicSeriesSearch::BeforeRetrieve(match);
    if (mShowAllIssues)
        return;
    const auto* result = dynamic_cast<const TDailyUpdatesSeriesMatch*>(match);
    if (result && result->mSearchDate != 0) {
        mSearchDate = DayOfSeconds(result->mSearchDate);
        return;
    }
    const TDateTime lastCheck = ComicPrefs ? ComicPrefs->LastNewReleaseCheck() : 0;
    // The whole part of the value is the day, so anything below 1 counts as never checked: 0.75
    // gives today, 45000.5 gives day 45000.
    mSearchDate = std::floor(lastCheck) >= 1 ? DayOfDateTime(lastCheck) : DayText(QDate::currentDate());
}

std::unique_ptr<TTesselMatch> TComicUpdatesSearch::CreateMatch(TLogCallback logCallback) const
{
    // ParseMatchList of the new-releases search casts this result to TSeriesMatch without a check,
    // so an override must return a type derived from it.
    auto match = std::make_unique<TDailyUpdatesSeriesMatch>(std::move(logCallback));
    match->mAllIssuesShowing = false;
    return match;
}

QString TComicUpdatesSearch::GetLastCheckDateAsString() const
{
    return DayOfDateTime(GetLastCheckDate());
}

void TComicUpdatesSearch::RetrieveMatches()
{
    // A copy: retrieving may change the list of a result's issues, never
    // the list of results.
    const std::vector<TTesselMatch*> matches = mMatchList;
    for (TTesselMatch* match : matches)
        RetrieveMatch(match, false, false, false, true);
}

// Keeps this one search, with its results, in a file named after the given name in the local data
// folder. LoadFromXML reads it back and expects the same two nested elements.
bool TComicUpdatesSearch::SaveToXML(const QString& name, QString& errorText) const
{
    TXmlDocument document;
    TXmlElement list = document.CreateDocumentElement(QStringLiteral("searchlist"));
    TXmlElement search = list.AppendChild(QStringLiteral("search"));
    AddToXmlNode(search);
    const QString path = GetLocalDataFolder() + name + QStringLiteral(".xml");
    // QSaveFile writes to a temporary file and replaces the old one only at commit, so a failed
    // write leaves the previous result in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(document.ToBytes(true)) < 0 || !file.commit()) {
        errorText = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

// A missing file, or one without a search element, is a success that leaves the search as it was.
// False comes only with an error text: the file could not be read as XML, or loading its content
// threw an exception.
bool TComicUpdatesSearch::LoadFromXML(const QString& name, QString& errorText, const QDate& today)
{
    const QString path = GetLocalDataFolder() + name + QStringLiteral(".xml");
    if (!QFileInfo(path).isFile())
        return true;
    TXmlDocument document;
    if (!document.LoadFromFile(path)) {
        errorText = QStringLiteral("The kept result %1 cannot be read: %2").arg(path, document.ErrorText());
        return false;
    }
    const TXmlElement root = document.DocumentElement();
    const TXmlElement search = root.isNull() ? TXmlElement() : root.FirstChildElement(QStringLiteral("search"));
    if (search.isNull())
        return true;
    try {
        TCollectionMarkScope marks;
        LoadFromXMLNode(search);
    } catch (const std::exception& error) {
        errorText = QString::fromUtf8(error.what());
        return false;
    }
    // Comes after loading, because the age of each result is measured against the day of this
    // start, not the day it was saved.
    DropOldResults(today);
    return true;
}

void TComicUpdatesSearch::DropOldResults(const QDate& today)
{
    // Works on a copy, since RemoveMatch changes mMatchList while the loop runs.
    const std::vector<TTesselMatch*> matches = mMatchList;
    for (TTesselMatch* match : matches) {
        const auto* result = dynamic_cast<const TDailyUpdatesSeriesMatch*>(match);
        if (!result)
            continue;
        const QDate changed = QDateTime::fromSecsSinceEpoch(result->mChangeDate, Qt::UTC).date();
        // A change 30 days ago is kept, one 31 days ago is dropped. A change date of 0 means 1970
        // and so goes too, while a date after today gives a negative distance and stays. An
        // invalid today drops nothing, as daysTo then returns 0.
        if (changed.daysTo(today) > 30)
            TTesselSearch::RemoveMatch(match);
    }
}

// --- TComicDailyUpdatesSearch ---

std::unique_ptr<TTesselObject> TComicDailyUpdatesSearch::CreateNew(TLogCallback logCallback) const
{
    return std::make_unique<TComicDailyUpdatesSearch>(std::move(logCallback));
}

TKvxTesselAction TComicDailyUpdatesSearch::GetSearchAction() const
{
    return TKvxTesselAction::caDailyUpdates;
}

TKvxTesselAction TComicDailyUpdatesSearch::GetDetailAction() const
{
    // Must switch on the same flag as WriteDetailCriteria, so that the action sent fits the
    // criteria written with it.
    return mShowAllIssues ? TKvxTesselAction::caDetails : TKvxTesselAction::caUpdateDetails;
}

bool TComicDailyUpdatesSearch::WriteQueryBody(TKvxXmlStream& stream, QString&)
{
    if (mShowAllIssues)
        return TComicSeriesSearch::WriteDetailCriteria(stream);
    stream.WriteElement(QStringLiteral("date"), GetLastCheckDateAsString());
    return true;
}

bool TComicDailyUpdatesSearch::WriteDetailCriteria(TKvxXmlStream& stream)
{
    if (mShowAllIssues)
        return TComicSeriesSearch::WriteDetailCriteria(stream);
    // Refused before anything is written, so the stream holds no half-made request. Only negative
    // ids count as missing.
    if (mQZSeriesID < 0)
        return false;
    // BeforeRetrieve sets this date for the result in question; without one the element is left
    // out entirely.
    if (!mSearchDate.isEmpty())
        stream.WriteElement(QStringLiteral("date"), mSearchDate);
    stream.WriteElement(QStringLiteral("currency"), ComicPrefs ? ComicPrefs->LocalCurrency() : QString());
    stream.WriteLine(QStringLiteral("<detail>"));
    stream.WriteElement(QStringLiteral("seriesid"), QString::number(mQZSeriesID));
    stream.WriteLine(QStringLiteral("</detail>"));
    return true;
}

bool TComicDailyUpdatesSearch::ParseSearchResponse(const QString& reply)
{
    // One set of the collected series for the whole reply.
    const TCollectionSeriesSet collected(CurrentRoot());
    // CanAdd uses this set while the base class parses. Otherwise each result of the reply would
    // walk the whole collection again. The set lives only in this method, so the pointer is
    // cleared as soon as parsing returns.
    mCollected = &collected;
    const bool parsed = TComicUpdatesSearch::ParseSearchResponse(reply);
    mCollected = nullptr;
    return parsed;
}

// Lets through only results whose series is in the collection, and then still asks the base class.
// Outside a running parse there is no shared set, so one is built for this single question, at the
// cost of a walk through the collection.
bool TComicDailyUpdatesSearch::CanAdd(const TTesselMatch* match) const
{
    const auto* result = dynamic_cast<const TDailyUpdatesSeriesMatch*>(match);
    if (!result)
        return false;
    const bool collected = mCollected ? mCollected->Contains(result->mQZSeriesID)
                                      : TCollectionSeriesSet(CurrentRoot()).Contains(result->mQZSeriesID);
    return collected && TComicUpdatesSearch::CanAdd(match);
}

TDateTime TComicDailyUpdatesSearch::GetLastCheckDate() const
{
    return ComicPrefs ? ComicPrefs->LastDailyUpdateCheck() : 0;
}

void TComicDailyUpdatesSearch::SetLastCheckDate(TDateTime value)
{
    // Without preferences the date is not kept, and GetLastCheckDate goes on returning 0.
    if (ComicPrefs)
        ComicPrefs->SetLastDailyUpdateCheck(value);
}

// --- TComicNewReleasesSearch ---

TComicNewReleasesSearch::TComicNewReleasesSearch(TLogCallback logCallback) : TComicUpdatesSearch(std::move(logCallback)) {}

std::unique_ptr<TTesselObject> TComicNewReleasesSearch::CreateNew(TLogCallback logCallback) const
{
    return std::make_unique<TComicNewReleasesSearch>(std::move(logCallback));
}

std::unique_ptr<TTesselObject> TComicNewReleasesSearch::Copy(bool copyIDs) const
{
    std::unique_ptr<TTesselObject> object = TComicUpdatesSearch::Copy(copyIDs);
    // Every setting that shapes the request must be listed here; a field added to the class but
    // not copied would make the copy ask a different question.
    if (auto* copy = dynamic_cast<TComicNewReleasesSearch*>(object.get())) {
        copy->mShowManga = mShowManga;
        copy->mReturnAllSeries = mReturnAllSeries;
        copy->mGetAsOneList = mGetAsOneList;
        copy->mDiscoverMode = mDiscoverMode;
        copy->mPeriod = mPeriod;
        copy->mSeriesIDList = mSeriesIDList;
    }
    return object;
}

TKvxTesselAction TComicNewReleasesSearch::GetSearchAction() const
{
    // As one list the reply is asked by issues, otherwise by series. getFilteredMatchCount depends
    // on the same flag to count what is shown.
    return mGetAsOneList ? TKvxTesselAction::caPullListIssues : TKvxTesselAction::caPullListSeries;
}

TKvxTesselAction TComicNewReleasesSearch::GetDetailAction() const
{
    return mShowAllIssues ? TKvxTesselAction::caDetails : TKvxTesselAction::caPullListIssues;
}

void TComicNewReleasesSearch::AddId(int seriesID)
{
    AddSeriesIdOnce(mSeriesIDList, seriesID);
}

void TComicNewReleasesSearch::WritePeriod(TKvxXmlStream& stream) const
{
    WritePullListPeriod(stream, mPeriod);
}

bool TComicNewReleasesSearch::WriteQueryBody(TKvxXmlStream& stream, QString& errorText)
{
    // An empty series list is an error only outside discover mode. In discover mode the request
    // goes out with an empty serieslist element.
    if (mSeriesIDList.empty() && !mDiscoverMode) {
        errorText = NewReleasesListEmptyText();
        return false;
    }
    stream.WriteElement(QStringLiteral("showmanga"), mShowManga ? QStringLiteral("1") : QStringLiteral("0"));
    stream.WriteElement(QStringLiteral("returnallseries"), mReturnAllSeries ? QStringLiteral("1") : QStringLiteral("0"));
    WritePeriod(stream);
    stream.WriteLine(QStringLiteral("<serieslist>"));
    for (const int id : mSeriesIDList)
        stream.WriteElement(QStringLiteral("seriesid"), QString::number(id));
    stream.WriteLine(QStringLiteral("</serieslist>"));
    return true;
}

bool TComicNewReleasesSearch::WriteDetailCriteria(TKvxXmlStream& stream)
{
    if (mShowAllIssues)
        return TComicSeriesSearch::WriteDetailCriteria(stream);
    // The details of one result ignore mShowManga and mReturnAllSeries and send fixed values with
    // a single series id. The period is the same as in the search, so the issues fetched fit the
    // list they belong to.
    stream.WriteElement(QStringLiteral("showmanga"), QStringLiteral("1"));
    stream.WriteElement(QStringLiteral("returnallseries"), QStringLiteral("0"));
    WritePeriod(stream);
    stream.WriteLine(QStringLiteral("<serieslist>"));
    stream.WriteElement(QStringLiteral("seriesid"), QString::number(mQZSeriesID));
    stream.WriteLine(QStringLiteral("</serieslist>"));
    return true;
}

void TComicNewReleasesSearch::ParseMatchList()
{
    const TXmlElement root = mXmlDocument ? mXmlDocument->DocumentElement() : TXmlElement();
    if (root.isNull())
        return;
    TCollectionMarkScope marks;
    // Read after the scope above has been opened, and still checked for null at each use.
    const TComicCollectionIndex* shown = TCollectionMarkScope::Current();
    for (const TXmlElement& element : root.ElementsByTagName(QStringLiteral("series"))) {
        // An issue names its series in an element of the same tag: that is
        // part of the issue, not a further result.
        bool insideIssue = false;
        // Climbs from the element towards the root. A series directly below the root, or inside
        // another grouping element, is kept; one with an issue anywhere above it is skipped.
        for (TXmlElement parent = element.Parent(); parent && !(parent == root); parent = parent.Parent())
            if (parent.TagName() == QLatin1String("issue")) {
                insideIssue = true;
                break;
            }
        if (insideIssue)
            continue;
        std::unique_ptr<TTesselMatch> owned = CreateMatch(mLogCallback);
        auto* series = static_cast<TSeriesMatch*>(owned.get());
        series->mTitle = HTMLDecode(ChildText(element, QStringLiteral("title")));
        series->mPublisher = ChildText(element, QStringLiteral("publisher"));
        // A missing or unreadable id becomes -1 and an unreadable issue count 0, so a bad number
        // never drops the whole result.
        series->mQZSeriesID = XmlIntegerOr(ChildText(element, QStringLiteral("qzseriesid")), -1);
        series->mThumbURL = HTMLDecode(ChildText(element, QStringLiteral("thumb")));
        series->mIssueCount = XmlIntegerOr(ChildText(element, QStringLiteral("issue_count")), 0);
        series->mDatePeriod = ChildText(element, QStringLiteral("dateperiod"));
        for (const TXmlElement& issueElement : element.ElementsByTagName(QStringLiteral("issue"))) {
            // Created by the series' own issue search, so that the issues have the type that
            // search works with.
            std::unique_ptr<TTesselMatch> issue = series->IssueSearch()->CreateMatch(mLogCallback);
            issue->LoadFromXMLNode(issueElement);
            series->AddIssueMatch(std::move(issue));
        }
        // Marked before AddMatch receives the result, so that everything is filled in when it
        // joins the list.
        if (shown && shown->HasSeries(series->mQZSeriesID))
            series->mAlreadyInCollectionStatus = csInCollection;
        AddMatch(owned);
    }
}

// In one-list mode the rows are issues, so the issues are counted instead of the series.
int TComicNewReleasesSearch::getFilteredMatchCount(TShowItems show) const
{
    if (!mGetAsOneList)
        return TComicSeriesSearch::getFilteredMatchCount(show);
    int count = 0;
    for (const TTesselMatch* match : mMatchList) {
        const auto* series = dynamic_cast<const TSeriesMatch*>(match);
        if (!series)
            continue;
        const int issues = series->IssueSearch()->getFilteredMatchCount(show);
        // Ownership is judged per series on top of the issue filter. With siOwned, an owned series
        // with 3 passing issues adds 3 and a series not owned with 4 adds 0, which makes 3. A
        // value of show other than these three counts nothing.
        const bool owned = show == siAll || (show == siOwned && series->AlreadyInCollection())
            || (show == siNotOwned && !series->AlreadyInCollection());
        if (issues > 0 && owned && series->PassSearchFilter(this))
            count += issues;
    }
    return count;
}

// --- Lists ---

std::unique_ptr<TTesselSearchList> TDailyUpdatesSearchList::CreateNewList() const
{
    return std::make_unique<TDailyUpdatesSearchList>(TLogCallback(), nullptr, QString());
}

std::unique_ptr<TTesselSearch> TDailyUpdatesSearchList::CreateNew() const
{
    // The searches of this list take over its log callback, so it has to be set on the list before
    // they are created.
    return std::make_unique<TComicDailyUpdatesSearch>(mLogCallback);
}

std::unique_ptr<TTesselSearchList> TNewReleasesSearchList::CreateNewList() const
{
    return std::make_unique<TNewReleasesSearchList>(TLogCallback(), nullptr, QString());
}

std::unique_ptr<TTesselSearch> TNewReleasesSearchList::CreateNew() const
{
    return std::make_unique<TComicNewReleasesSearch>(mLogCallback);
}
