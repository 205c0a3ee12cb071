// The comic results: a series with its issues, one issue, the series of a
// barcode search and of the daily updates; how each is read from a reply
// and from a saved list, marked as already in the collection, shown and
// ordered.
#include "online/cComicSearch.h"
#include "online/OnlineXml.h"

#include "comic/ComicXml.h"
#include "comic/cComic.h"
#include "comic/cComicSection.h"
#include "model/XmlValues.h"
#include "model/CollectionThread.h"
#include "model/cRootItem.h"
#include "services/TextUtils.h"
#include "services/XmlUtils.h"
#include "storage/cBookItem.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>

// Reads series and issue results from XML, marks those the collection already holds, writes them
// back and orders them. A series owns a nested issue search: loading it reads its own fields, then
// builds issues from its issue list or saved detail and gives them its id and title. Marks need
// the id first; they come from an index shared through a mark scope, or from a walk over the
// collection when no scope is open. The sort fields and directions are globals read at each
// comparison, so a list has to be sorted again after they change.
std::uint8_t SeriesMatchSortField = 255;
// Multiplied into the comparison results: 1 is ascending, -1 descending. The start value of the
// series field, 255, matches no case in TSeriesMatch::Compare, so two ordinary series compare as
// equal until a field is chosen.
int SeriesMatchSortDirection = 1;
// Field 2 orders by issue number and then by extension.
std::int8_t IssueMatchSortField = 2;
int IssueMatchSortDirection = 1;

namespace {

// Stores the value both as text and as an attribute, because TIssueMatch reads these elements back
// through the attribute and ignores the text.
void AddTextWithAttribute(TXmlElement& parent, const QString& tag, const QString& value, const QString& attribute)
{
    TXmlElement child = parent.AppendChild(tag);
    child.AppendText(value);
    child.SetAttribute(attribute, value);
}

QString YesNo(bool value)
{
    return value ? QStringLiteral("Yes") : QStringLiteral("No");
}

// The XML text of an element and everything in it.
thread_local const TComicCollectionIndex* tCurrentIndex = nullptr;
// Owns the index that tCurrentIndex points to. The pointer, the index and the open flag are all
// per thread, so a scope on one thread neither sees nor frees the index of another.
thread_local std::unique_ptr<TComicCollectionIndex> tOwnedIndex;
thread_local bool tScopeOpen = false;

TComic* Comic(TDataItem* item)
{
    return dynamic_cast<TComic*>(item);
}

// Whether the comic or one of its stories carries the online comic id.
bool CarriesComicID(TComic* comic, int comicID)
{
    if (comic->QZComicID() == comicID)
        return true;
    const TComicSectionList* stories = comic->ComicSectionList();
    if (!stories)
        return false;
    // One linked story is enough: a trade paperback counts as carrying the id of each comic
    // collected in it.
    for (int i = 0; i < stories->Count(); ++i)
        if (const TComicSection* story = stories->getItem(i); story && story->QZComicID() == comicID)
            return true;
    return false;
}

// Brings the result down to -1, 0 or 1, so that callers can multiply it by a direction of 1 or -1.
int CompareTexts(const QString& a, const QString& b)
{
    const int result = CompareTextLocale(a, b);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

// Fewer is less; equal counts are equal, so that the order stays a
// consistent one whatever the direction.
int CompareCounts(int a, int b)
{
    // Compared and not subtracted, since the difference of two far apart integers could overflow
    // and turn the order around.
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Numbers are compared as numbers, so 9 comes before 10, and only equal numbers look at the
// extension, as with 10A and 10B.
int CompareNumbers(const TIssueMatch& a, const TIssueMatch& b)
{
    if (a.mIssueNr != b.mIssueNr)
        return a.mIssueNr < b.mIssueNr ? -1 : 1;
    return CompareTexts(a.mIssueExt, b.mIssueExt);
}

} // namespace

// --- In-collection marks ---

TComicCollectionIndex::TComicCollectionIndex(TRootItem* root)
{
    // A null root gives an empty index, which Current uses as its answer for threads that may not
    // read the collection.
    if (!root)
        return;
    const TDataRefList& shown = root->FilteredItemList();
    mSeries.reserve(size_t(shown.Count()));
    mComics.reserve(size_t(shown.Count()));
    for (TDataItem* item : shown) {
        TComic* comic = Comic(item);
        if (!comic)
            continue;
        if (comic->QZSeriesID() > 0)
            mSeries.push_back(comic->QZSeriesID());
        // The status is taken once, when the index is built. A later change to the comic does not
        // reach the index, and the entries hold bare pointers, so the index must not outlive the
        // comics it lists.
        const TCollectionStatus status = comic->CollectionStatus();
        mComics.push_back({comic->QZComicID(), comic, status});
        // Stories lead to the comic that holds them. A story with the comic's own id is skipped,
        // since that id already has an entry for this comic.
        if (const TComicSectionList* stories = comic->ComicSectionList())
            for (int i = 0; i < stories->Count(); ++i)
                if (const TComicSection* story = stories->getItem(i);
                    story && story->QZComicID() != comic->QZComicID())
                    mComics.push_back({story->QZComicID(), comic, status});
    }
    // HasSeries searches by halves and needs the ids in order; unique removes only neighbours, so
    // it has to follow the sort.
    std::sort(mSeries.begin(), mSeries.end());
    mSeries.erase(std::unique(mSeries.begin(), mSeries.end()), mSeries.end());
    // Stable: within one id the comics keep the list's order, as the walk
    // meets them.
    std::stable_sort(mComics.begin(), mComics.end(), [](const TEntry& a, const TEntry& b) { return a.id < b.id; });
}

// Series ids of 0 or less were never stored, and the test spares the search for them.
bool TComicCollectionIndex::HasSeries(int seriesID) const
{
    return seriesID > 0 && std::binary_search(mSeries.begin(), mSeries.end(), seriesID);
}

TComic* TComicCollectionIndex::FindComic(int comicID) const
{
    // Unlinked comics are in the index with their id of 0 or less, so without this test such an id
    // would find one of them.
    if (comicID <= 0)
        return nullptr;
    // Lands on the first entry of the id. With entries 5, 7, 7, 9 and the id 7 the loop below
    // visits the second and third; with the id 8 it starts at 9 and ends at once with null.
    auto it = std::lower_bound(mComics.begin(), mComics.end(), comicID,
                               [](const TEntry& entry, int id) { return entry.id < id; });
    TComic* found = nullptr;
    for (; it != mComics.end() && it->id == comicID; ++it) {
        // The walk stops at the first comic that is in some way held; until
        // then a later comic replaces an earlier one.
        found = it->comic;
        if (it->status != csNotInCollection)
            break;
    }
    return found;
}

TCollectionMarkScope::TCollectionMarkScope()
{
    // Scopes may be nested. Only the outermost becomes the owner, so an inner one, such as that of
    // LoadIssues, shares the index already built and does not throw it away when it ends.
    if (tScopeOpen)
        return;
    tScopeOpen = true;
    mOwner = true;
}

TCollectionMarkScope::~TCollectionMarkScope()
{
    if (!mOwner)
        return;
    tScopeOpen = false;
    tCurrentIndex = nullptr;
    tOwnedIndex.reset();
}

// Answers from the first source that applies: an index handed over with a snapshot, an empty index
// off the collection thread, or the index of the open scope. Null means that no scope is open and
// that the caller has to walk the collection itself.
const TComicCollectionIndex* TCollectionMarkScope::Current()
{
    if (const auto* handed = dynamic_cast<const TComicCollectionIndex*>(TCollectionSnapshotScope::Current()))
        return handed;
    // An empty index is returned here and not null, because null would send the caller walking
    // through the live collection from the wrong thread.
    if (!OnCollectionThread()) {
        static const TComicCollectionIndex kNothingKnown(nullptr);
        return &kNothingKnown;
    }
    if (!tScopeOpen)
        return nullptr;
    // Built at the first question, so a scope in which nothing is marked costs no pass over the
    // collection.
    if (!tCurrentIndex) {
        tOwnedIndex = std::make_unique<TComicCollectionIndex>(CurrentRoot());
        tCurrentIndex = tOwnedIndex.get();
    }
    return tCurrentIndex;
}

// The answer without an index, and it has to agree with HasSeries. It passes over the list once
// per call, which is why loading many results is better done inside a mark scope.
bool SeriesInCollectionByWalk(TRootItem* root, int seriesID)
{
    // No id (0 or less) is no series: it would match every unlinked comic.
    if (!root || seriesID <= 0)
        return false;
    for (TDataItem* item : root->FilteredItemList())
        if (TComic* comic = Comic(item); comic && comic->QZSeriesID() == seriesID)
            return true;
    return false;
}

TComic* ComicInCollectionByWalk(TRootItem* root, int comicID)
{
    if (!root || comicID <= 0)
        return nullptr;
    TComic* found = nullptr;
    for (TDataItem* item : root->FilteredItemList()) {
        TComic* comic = Comic(item);
        if (!comic || !CarriesComicID(comic, comicID))
            continue;
        found = comic;
        // Stops at the first comic that is held in some way; otherwise the last one carrying the
        // id wins. FindComic follows the same rule, so both ways mark the same comic.
        if (comic->CollectionStatus() != csNotInCollection)
            break;
    }
    return found;
}

// --- TSeriesMatch ---

namespace {
// A series result's issues are part of the search that found the series.
std::unique_ptr<TComicIssueByIDSearch> NewIssueSearch(const TLogCallback& logCallback)
{
    // The scope object has to live while the search is constructed, so it is a named local and not
    // a temporary.
    const TNestedSearchScope nested;
    return std::make_unique<TComicIssueByIDSearch>(logCallback);
}
} // namespace

// The callback is copied into the base and not moved, because the issue search made next still
// needs it.
TSeriesMatch::TSeriesMatch(TLogCallback logCallback)
    : TTesselMatch(logCallback)
    , mComicIssueSearch(NewIssueSearch(logCallback))
{
    // The issues come out of the series element, so the nested search counts as done without a
    // request of its own.
    mComicIssueSearch->SetSearched(true);
}

TSeriesMatch::~TSeriesMatch() = default;

std::unique_ptr<TTesselObject> TSeriesMatch::CreateNew(TLogCallback logCallback) const
{
    return std::make_unique<TSeriesMatch>(std::move(logCallback));
}

std::unique_ptr<TTesselObject> TSeriesMatch::Copy(bool copyIDs) const
{
    std::unique_ptr<TTesselObject> object = TTesselMatch::Copy(copyIDs);
    auto* copy = dynamic_cast<TSeriesMatch*>(object.get());
    if (!copy)
        return object;
    copy->mQZSeriesID = mQZSeriesID;
    copy->mTitle = mTitle;
    copy->mPublisher = mPublisher;
    copy->mImprint = mImprint;
    copy->mIssueCount = mIssueCount;
    copy->mDatePeriod = mDatePeriod;
    std::unique_ptr<TTesselObject> search = mComicIssueSearch->Copy(copyIDs);
    // Ownership passes only after the cast succeeds. If it fails, the copied search is freed by
    // its own pointer and the copy keeps the empty one from its constructor.
    if (auto* issues = dynamic_cast<TComicIssueByIDSearch*>(search.get())) {
        search.release();
        copy->mComicIssueSearch.reset(issues);
    }
    return object;
}

int TSeriesMatch::GetIssueMatchCount() const
{
    return mComicIssueSearch ? mComicIssueSearch->GetMatchCount() : 0;
}

bool TSeriesMatch::AddIssueMatch(std::unique_ptr<TTesselMatch> issue)
{
    // The pointer is taken before AddMatch, which may take the issue out of the unique_ptr. It is
    // used only if the match was accepted, since a refused one may no longer exist.
    auto* raw = dynamic_cast<TIssueMatch*>(issue.get());
    if (!mComicIssueSearch->AddMatch(issue))
        return false;
    if (raw) {
        // The publisher only fills a gap, while the series id and title below replace whatever the
        // issue brought along.
        if (raw->mPublisher.isEmpty())
            raw->mPublisher = mPublisher;
        raw->mQZSeriesID = mQZSeriesID;
        raw->mSeriesTitle = mTitle;
    }
    return true;
}

void TSeriesMatch::SortIssueMatches()
{
    mComicIssueSearch->SortMatches();
}

void TSeriesMatch::RemoveRetrieveAllMatch()
{
    // Collected first and removed afterwards, because removing a match while walking the list
    // would disturb the walk.
    std::vector<TTesselMatch*> placeholders;
    for (TTesselMatch* match : mComicIssueSearch->Matches())
        if (const auto* issue = dynamic_cast<const TIssueMatch*>(match); issue && issue->mQZComicID == kShowAllIssuesComicID)
            placeholders.push_back(match);
    for (TTesselMatch* match : placeholders)
        mComicIssueSearch->RemoveMatch(match);
}

void TSeriesMatch::ClearAndFree()
{
    mComicIssueSearch->ClearAndFree();
}

int TSeriesMatch::Compare(const TTesselObject& other) const
{
    const auto* right = dynamic_cast<const TSeriesMatch*>(&other);
    if (!right)
        return TTesselMatch::Compare(other);
    // The one-list entry stays at the top in both directions, so it is handled before the
    // direction comes into play.
    if (mQZSeriesID == kOneListSeriesID)
        return -1;
    if (right->mQZSeriesID == kOneListSeriesID)
        return 1;
    const int direction = SeriesMatchSortDirection;
    const auto byTitle = [&]() {
        const int titles = CompareTexts(mTitle, right->mTitle);
        if (titles != 0)
            return titles * direction;
        // Equal ids are equal, so that the order is one whatever the direction.
        return CompareCounts(mQZSeriesID, right->mQZSeriesID) * direction;
    };
    switch (SeriesMatchSortField) {
    case 0:
        return byTitle();
    case 1: {
        const int publishers = CompareTexts(mPublisher, right->mPublisher);
        return publishers != 0 ? publishers * direction : CompareTexts(mTitle, right->mTitle) * direction;
    }
    case 2:
        return CompareCounts(mIssueCount, right->mIssueCount) * direction;
    // Groups series with issues ahead of those without, and by title within a group. With
    // direction -1 the groups change places: a series with issues then returns 1 and comes after
    // an empty one. The title comparison has the direction applied already and must not be
    // multiplied again.
    case 3: {
        const bool mine = mIssueCount > 0;
        const bool theirs = right->mIssueCount > 0;
        if (mine != theirs)
            return mine ? -direction : direction;
        return byTitle();
    }
    default:
        return 0;
    }
}

void TSeriesMatch::LoadExtraMatchFields(const TXmlElement& element)
{
    mTitle = Localize(HTMLDecode(ChildText(element, QStringLiteral("title"))));
    mPublisher = Localize(ChildText(element, QStringLiteral("publishername")));
    if (mPublisher.isEmpty())
        mPublisher = Localize(ChildText(element, QStringLiteral("publisher")));
    mImprint = Localize(HTMLDecode(ChildText(element, QStringLiteral("imprint"))));
    // The id stands under one of two names, and -1 marks that neither was readable. It has to be
    // known before the collection is asked below.
    mQZSeriesID = XmlIntegerOr(ChildText(element, QStringLiteral("series_id")), -1);
    if (mQZSeriesID == -1)
        mQZSeriesID = XmlIntegerOr(ChildText(element, QStringLiteral("qzseriesid")), -1);
    mThumbURL = HTMLDecode(ChildText(element, QStringLiteral("thumb")));
    mIssueCount = XmlIntegerOr(ChildText(element, QStringLiteral("issue_count")), 0);
    const bool inCollection = TCollectionMarkScope::Current()
        ? TCollectionMarkScope::Current()->HasSeries(mQZSeriesID)
        : SeriesInCollectionByWalk(CurrentRoot(), mQZSeriesID);
    if (inCollection)
        mAlreadyInCollectionStatus = csInCollection;
    mDatePeriod = Localize(ChildText(element, QStringLiteral("dateperiod")));
    LoadIssues(element);
}

// Fills the nested search from one of two places: the issue list of a fresh reply, or the saved
// detail text when retrieved is 1. Where the place exists but holds no issue, one blank issue is
// added; a fresh element with no issue list at all adds none. The scope lets all issues share one
// collection index.
void TSeriesMatch::LoadIssues(const TXmlElement& element)
{
    TCollectionMarkScope marks;
    if (ChildText(element, QStringLiteral("retrieved")) != QLatin1String("1")) {
        const TXmlElement list = element.FindElement(QStringLiteral("issuelist"), false);
        if (list.isNull())
            return;
        const std::vector<TXmlElement> issues = list.ElementsByTagName(QStringLiteral("issue"));
        if (issues.empty())
            AddIssueFromElement(TXmlElement(), QString());
        for (const TXmlElement& issue : issues)
            AddIssueFromElement(issue, ElementXml(issue));
        return;
    }
    const QString saved = GetXMLCDataElementText(element, QStringLiteral("matchxml"), false);
    if (saved.isEmpty()) {
        AddIssueFromElement(TXmlElement(), QString());
        return;
    }
    TXmlDocument document;
    // Damaged saved text ends the load with an exception and the parser's message, so it is not
    // mistaken for a series without issues.
    if (!document.LoadFromString(saved))
        throw std::runtime_error(("The saved detail of a series result is damaged: " + document.ErrorText()).toStdString());
    const TXmlElement root = document.DocumentElement();
    const std::vector<TXmlElement> issues = root.isNull() ? std::vector<TXmlElement>() : root.ElementsByTagName(QStringLiteral("issue"));
    if (issues.empty())
        AddIssueFromElement(TXmlElement(), saved);
    for (const TXmlElement& issue : issues)
        AddIssueFromElement(issue, ElementXml(issue));
}

// Makes one issue for the nested search and marks it as retrieved. A null element skips the load
// and leaves the issue with its default values.
void TSeriesMatch::AddIssueFromElement(const TXmlElement& element, const QString& xml)
{
    std::unique_ptr<TTesselMatch> issue = mComicIssueSearch->CreateMatch(mLogCallback);
    issue->mRetrieved = true;
    if (!element.isNull())
        issue->LoadFromXMLNode(element);
    // Set after the load, so that nothing the load does to this field can replace the issue's own
    // XML.
    issue->mXML = xml;
    AddIssueMatch(std::move(issue));
}

void TSeriesMatch::LoadFromXMLNode(const TXmlElement& element)
{
    LoadExtraMatchFields(element);
    TTesselMatch::LoadFromXMLNode(element);
    mAllIssuesShowing = ChildText(element, QStringLiteral("allissuesshowing")) == QLatin1String("1");
}

// The element names are those that the load reads back, such as publishername before publisher and
// series_id before qzseriesid. Renaming one here breaks the reading of saved lists.
void TSeriesMatch::AddToXmlNode(TXmlElement& element) const
{
    TTesselMatch::AddToXmlNode(element);
    AddText(element, QStringLiteral("title"), mTitle);
    AddText(element, QStringLiteral("publishername"), mPublisher);
    AddText(element, QStringLiteral("series_id"), QString::number(mQZSeriesID));
    AddText(element, QStringLiteral("issue_count"), QString::number(mIssueCount));
    AddText(element, QStringLiteral("dateperiod"), mDatePeriod);
    AddText(element, QStringLiteral("allissuesshowing"), mAllIssuesShowing ? QStringLiteral("1") : QStringLiteral("0"));
}

// --- TBarcodeMatch ---

std::unique_ptr<TTesselObject> TBarcodeMatch::CreateNew(TLogCallback logCallback) const
{
    return std::make_unique<TBarcodeMatch>(std::move(logCallback));
}

// Sets the series id to 0, which the collection lookups treat as no series, so cleared results are
// not taken for owned ones.
void TBarcodeMatch::ClearSeriesInfo()
{
    mTitle.clear();
    mDatePeriod.clear();
    mImprint.clear();
    mPublisher.clear();
    mQZSeriesID = 0;
    mIssueCount = 0;
}

// --- TDailyUpdatesSeriesMatch ---

TDailyUpdatesSeriesMatch::TDailyUpdatesSeriesMatch(TLogCallback logCallback)
    : TSeriesMatch(std::move(logCallback))
    , mChangeDate(QDateTime::currentSecsSinceEpoch())
{
}

std::unique_ptr<TTesselObject> TDailyUpdatesSeriesMatch::CreateNew(TLogCallback logCallback) const
{
    return std::make_unique<TDailyUpdatesSeriesMatch>(std::move(logCallback));
}

std::unique_ptr<TTesselObject> TDailyUpdatesSeriesMatch::Copy(bool copyIDs) const
{
    std::unique_ptr<TTesselObject> object = TSeriesMatch::Copy(copyIDs);
    if (auto* copy = dynamic_cast<TDailyUpdatesSeriesMatch*>(object.get())) {
        copy->mChangeDate = mChangeDate;
        copy->mSearchDate = mSearchDate;
    }
    return object;
}

namespace {
// Missing or unreadable dates become today. The day is stored as midnight UTC, and DateText reads
// it back in UTC, so 2020-03-01 is saved again as 2020-03-01 whatever the local time zone.
qint64 DateOrToday(const QString& text)
{
    const QDate date = QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
    const QDate day = date.isValid() ? date : QDate::currentDate();
    return QDateTime(day, QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
}

QString DateText(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).date().toString(QStringLiteral("yyyy-MM-dd"));
}
} // namespace

void TDailyUpdatesSeriesMatch::LoadExtraMatchFields(const TXmlElement& element)
{
    // Comes first because it may already put issues into the nested search, which the steps below
    // then replace, extend or keep.
    TSeriesMatch::LoadExtraMatchFields(element);
    mChangeDate = DateOrToday(ChildText(element, QStringLiteral("changedate")));
    mSearchDate = DateOrToday(ChildText(element, QStringLiteral("searchdate")));
    if (const TXmlElement list = element.FindElement(QStringLiteral("issuematchlist"), false); !list.isNull()) {
        // A kept result holds its issues twice, in the series' detail and in
        // the issue list; the issue list wins, so each issue comes once.
        TComicIssueByIDSearch saved(mLogCallback);
        // Read into a separate search first, to learn whether the list holds anything. An empty
        // list thus leaves the issues from the series' detail in place.
        saved.LoadFromXMLNode(list);
        if (saved.GetMatchCount() > 0)
            mComicIssueSearch->ClearAndFree();
        mComicIssueSearch->LoadFromXMLNode(list);
    }
    // Last resort when neither the detail nor the saved list gave an issue: issue elements found
    // under the result itself. These go through AddIssueMatch and so receive the series' id and
    // title.
    if (mComicIssueSearch->GetMatchCount() == 0)
        for (const TXmlElement& issue : element.ElementsByTagName(QStringLiteral("issue"))) {
            std::unique_ptr<TTesselMatch> match = mComicIssueSearch->CreateMatch(mLogCallback);
            match->LoadFromXMLNode(issue);
            AddIssueMatch(std::move(match));
        }
    // Replaces the fixed mark from the constructor: without a single issue the nested search
    // counts as not yet run.
    mComicIssueSearch->SetSearched(mComicIssueSearch->GetMatchCount() > 0);
}

void TDailyUpdatesSeriesMatch::AddToXmlNode(TXmlElement& element) const
{
    TSeriesMatch::AddToXmlNode(element);
    AddText(element, QStringLiteral("changedate"), DateText(mChangeDate));
    AddText(element, QStringLiteral("searchdate"), DateText(mSearchDate));
    // Holds the issues as whole results, and LoadExtraMatchFields prefers this list over the
    // series' detail when it is read again.
    TXmlElement list = element.AppendChild(QStringLiteral("issuematchlist"));
    mComicIssueSearch->AddToXmlNode(list);
}

// --- TIssueMatch ---

TIssueMatch::TIssueMatch(TLogCallback logCallback) : TTesselMatch(std::move(logCallback)), mIssueNr(kNoIssueNr) {}

std::unique_ptr<TTesselObject> TIssueMatch::CreateNew(TLogCallback logCallback) const
{
    return std::make_unique<TIssueMatch>(std::move(logCallback));
}

// The fields are copied by hand, so a new field of the class has to be added here or copies lose
// it.
std::unique_ptr<TTesselObject> TIssueMatch::Copy(bool copyIDs) const
{
    std::unique_ptr<TTesselObject> object = TTesselMatch::Copy(copyIDs);
    auto* copy = dynamic_cast<TIssueMatch*>(object.get());
    if (!copy)
        return object;
    copy->mQZSeriesID = mQZSeriesID;
    copy->mQZComicID = mQZComicID;
    copy->mTitle = mTitle;
    copy->mSeriesTitle = mSeriesTitle;
    copy->mPublisher = mPublisher;
    copy->mEdition = mEdition;
    copy->mFormat = mFormat;
    copy->mIssueNr = mIssueNr;
    copy->mIssueDate = mIssueDate;
    copy->mReleaseDate = mReleaseDate;
    copy->mBarcode = mBarcode;
    copy->mHasFrontCover = mHasFrontCover;
    copy->mHasBackCover = mHasBackCover;
    copy->mHasPreview = mHasPreview;
    copy->mIssueExt = mIssueExt;
    copy->mNrCharacters = mNrCharacters;
    copy->mNrCredits = mNrCredits;
    copy->mWrapAroundCover = mWrapAroundCover;
    copy->mPreviewArtUrl = mPreviewArtUrl;
    copy->mPreviewArtFile = mPreviewArtFile;
    copy->mSeriesBackdropUrl = mSeriesBackdropUrl;
    copy->mSeriesBackdropFile = mSeriesBackdropFile;
    copy->mIsVariant = mIsVariant;
    copy->mIsKeyComic = mIsKeyComic;
    return object;
}

// Joins number and extension without a space: 12 with A gives #12A. Without a number only the
// extension remains, and without either the text is empty.
QString TIssueMatch::GetIssueNrStr() const
{
    const QString number = mIssueNr == kNoIssueNr ? QString() : QStringLiteral("#%1").arg(mIssueNr);
    const QString extension = mIssueExt.trimmed();
    return extension.isEmpty() ? number : number.trimmed() + extension;
}

QString TIssueMatch::GetDisplayTitle() const
{
    return QStringLiteral("%1 %2").arg(mSeriesTitle, GetIssueNrStr());
}

QString TIssueMatch::GetCoverStatus() const
{
    // Preview art stands in for a missing front cover, so preview art with a back cover also
    // counts as both. The values returned are text keys, and Compare sorts by these keys.
    if (mHasFrontCover || mHasPreview) {
        if (mHasBackCover)
            return QStringLiteral("strCoverBoth");
        return mHasFrontCover ? QStringLiteral("strCoverFront") : QStringLiteral("strPreviewArt");
    }
    return mHasBackCover ? QStringLiteral("strCoverBack") : QStringLiteral("strCoverNone");
}

// Needs mQZComicID, so the load calls it only after the id has been read. The comic may itself
// have the status csNotInCollection; the result is then still tied to it.
void TIssueMatch::MarkInCollection()
{
    TComic* comic = nullptr;
    if (const TComicCollectionIndex* index = TCollectionMarkScope::Current())
        comic = index->FindComic(mQZComicID);
    else
        comic = ComicInCollectionByWalk(CurrentRoot(), mQZComicID);
    // A status set earlier is kept, together with its item.
    if (comic && mAlreadyInCollectionStatus == csNotInCollection) {
        mAlreadyInCollectionStatus = comic->CollectionStatus();
        mCollectionItem = comic;
    }
}

void TIssueMatch::LoadExtraMatchFields(const TXmlElement& element)
{
    // Some fields stand in a match element and others beside it. Where there is none, the element
    // serves as both, which is how saved results are read.
    const TXmlElement found = element.FindElement(QStringLiteral("match"), false);
    const TXmlElement match = found.isNull() ? element : found;
    // A saved result holds the framework's id first and its own ids after
    // it: the last "id" is the result's.
    const std::vector<TXmlElement> ids = match.ChildElements(QStringLiteral("id"));
    const QString id = ids.empty() ? QString() : ids.back().Text();
    // The id has the form series|comic: 12|345 gives series 12 and comic 345. A plain 12 gives the
    // series only, and the comic id then comes from qzcomicid, or is -1.
    const qsizetype bar = id.indexOf(QLatin1Char('|'));
    mQZSeriesID = XmlIntegerOr(bar >= 0 ? id.left(bar) : id, 0);
    mQZComicID = bar >= 0 ? XmlIntegerOr(id.mid(bar + 1), 0) : 0;
    if (mQZComicID <= 0)
        mQZComicID = XmlIntegerOr(ChildText(match, QStringLiteral("qzcomicid")), -1);
    if (mQZSeriesID <= 0)
        mQZSeriesID = XmlIntegerOr(ChildText(match, QStringLiteral("qzseriesid")), 0);
    mThumbURL = HTMLDecode(ChildText(element, QStringLiteral("thumb")));
    MarkInCollection();
    mIssueNr = XmlIntegerOr(ChildText(match, QStringLiteral("matchissuenr")), kNoIssueNr);
    // kNoIssueNr and not 0 stands for a missing number, since 0 is a number an issue can have.
    if (mIssueNr == kNoIssueNr)
        mIssueNr = XmlIntegerOr(ChildText(element, QStringLiteral("issuenr")), kNoIssueNr);
    mBarcode = ChildText(match, QStringLiteral("barcode"));
    mIssueExt = ChildText(match, QStringLiteral("matchissueext"));
    if (mIssueExt.isEmpty())
        mIssueExt = ChildText(element, QStringLiteral("issueext"));
    mIssueDate.clear();
    // A reply splits the date into year and month. Year 1998 with month 5 becomes May 1998 in an
    // English locale, a month outside 1 to 12 leaves just 1998, and a year that is empty or 0
    // leaves no date, whatever the month.
    if (const TXmlElement date = element.FindElement(QStringLiteral("issuedate"), false); !date.isNull()) {
        const TXmlElement yearElement = date.FirstChildElement(QStringLiteral("year"));
        const TXmlElement monthElement = date.FirstChildElement(QStringLiteral("month"));
        if (yearElement.isNull() && monthElement.isNull()) {
            // A saved result holds the date as the text it showed.
            mIssueDate = date.Text().trimmed();
        } else {
            const QString year = yearElement.Text().trimmed();
            const int month = XmlIntegerOr(monthElement.Text(), 0);
            if (!year.isEmpty() && year != QLatin1String("0"))
                mIssueDate = month >= 1 && month <= 12
                    ? QStringLiteral("%1 %2").arg(QLocale().monthName(month, QLocale::LongFormat), year)
                    : year;
        }
    }
    const TXmlElement release = element.FindElement(QStringLiteral("releasedate"), false);
    mReleaseDate = release.isNull() ? QString() : ChildText(release, QStringLiteral("date"));
    if (mReleaseDate.isEmpty())
        mReleaseDate = ChildText(match, QStringLiteral("releasedate"));
    mTitle = ChildText(match, QStringLiteral("issuetitle"));
    mSeriesTitle = ChildText(match, QStringLiteral("seriestitle"));
    if (mSeriesTitle.isEmpty()) {
        // Fresh replies may name the series only in its own element, so its display name fills in
        // when seriestitle is empty.
        const TXmlElement series = element.FindElement(QStringLiteral("series"), false);
        if (!series.isNull())
            mSeriesTitle = ChildText(series, QStringLiteral("displayname"));
    }
    mPublisher = ChildText(match, QStringLiteral("publishername"));
    mEdition = ChildText(element, QStringLiteral("issueedition"));
    mNrCredits = XmlIntegerOr(ChildText(element, QStringLiteral("nrcredits")), 0);
    mNrCharacters = XmlIntegerOr(ChildText(element, QStringLiteral("nrcharacters")), 0);
    mHasFrontCover = ChildText(element, QStringLiteral("issuefront")) == QLatin1String("Yes");
    mHasBackCover = ChildText(element, QStringLiteral("issueback")) == QLatin1String("Yes");
    mHasPreview = ChildText(element, QStringLiteral("previewart")) == QLatin1String("Yes");
    mFormat = ChildText(element, QStringLiteral("issueformat"));
    mWrapAroundCover = GetXMLChildAttribute(element, QStringLiteral("wraparoundcover"), QStringLiteral("boolvalue"))
        == QLatin1String("1");
    // The issue that carried the scanned barcode arrives selected.
    SetSelected(ChildText(match, QStringLiteral("barcodematch")) == QLatin1String("true"));
    mIsVariant = GetXMLChildAttribute(element, QStringLiteral("isvariant"), QStringLiteral("boolvalue"))
        == QLatin1String("1");
    mIsKeyComic = XmlIntegerOr(GetXMLChildAttribute(element, QStringLiteral("iskeycomic"), QStringLiteral("listid")), 0);
}

void TIssueMatch::LoadFromXMLNode(const TXmlElement& element)
{
    LoadExtraMatchFields(element);
    // The selection from the barcode is remembered across the base load, which works on the same
    // object, and is set again afterwards. A selection made by the base load itself is kept too.
    const bool selected = mSelected;
    mPreviewArtUrl = ChildText(element, QStringLiteral("previewarturl"));
    mPreviewArtFile = ChildText(element, QStringLiteral("previewartfile"));
    mSeriesBackdropUrl = ChildText(element, QStringLiteral("seriesbackdropurl"));
    mSeriesBackdropFile = ChildText(element, QStringLiteral("seriesbackdropfile"));
    TTesselMatch::LoadFromXMLNode(element);
    if (selected)
        mSelected = true;
}

void TIssueMatch::AddToXmlNode(TXmlElement& element) const
{
    TTesselMatch::AddToXmlNode(element);
    AddText(element, QStringLiteral("title"), mTitle);
    AddText(element, QStringLiteral("publishername"), mPublisher);
    // Written after the base's fields, so that it is the last id of the element, the one the load
    // takes. Series 12 and comic 345 are stored as 12|345.
    AddText(element, QStringLiteral("id"), QStringLiteral("%1|%2").arg(mQZSeriesID).arg(mQZComicID));
    AddText(element, QStringLiteral("issueedition"), mEdition);
    AddText(element, QStringLiteral("issueformat"), mFormat);
    AddText(element, QStringLiteral("nrcharacters"), QString::number(mNrCharacters));
    AddText(element, QStringLiteral("nrcredits"), QString::number(mNrCredits));
    AddText(element, QStringLiteral("barcode"), mBarcode);
    // A missing number is written as the value of kNoIssueNr itself and therefore reads back as
    // missing.
    AddText(element, QStringLiteral("matchissuenr"), QString::number(mIssueNr));
    AddText(element, QStringLiteral("matchissueext"), mIssueExt);
    AddText(element, QStringLiteral("issuedate"), mIssueDate);
    AddText(element, QStringLiteral("releasedate"), mReleaseDate);
    // The title is stored under two names; the load of this class reads this one.
    AddText(element, QStringLiteral("issuetitle"), mTitle);
    AddText(element, QStringLiteral("seriestitle"), mSeriesTitle);
    AddText(element, QStringLiteral("issuefront"), YesNo(mHasFrontCover));
    AddText(element, QStringLiteral("issueback"), YesNo(mHasBackCover));
    AddText(element, QStringLiteral("previewart"), YesNo(mHasPreview));
    // The flags have to carry their attribute: boolvalue and listid are what the load looks at.
    AddTextWithAttribute(element, QStringLiteral("wraparoundcover"), mWrapAroundCover ? QStringLiteral("1") : QStringLiteral("0"),
                         QStringLiteral("boolvalue"));
    AddText(element, QStringLiteral("previewarturl"), mPreviewArtUrl);
    AddText(element, QStringLiteral("previewartfile"), mPreviewArtFile);
    AddText(element, QStringLiteral("seriesbackdropurl"), mSeriesBackdropUrl);
    AddText(element, QStringLiteral("seriesbackdropfile"), mSeriesBackdropFile);
    AddTextWithAttribute(element, QStringLiteral("isvariant"), mIsVariant ? QStringLiteral("1") : QStringLiteral("0"),
                         QStringLiteral("boolvalue"));
    AddTextWithAttribute(element, QStringLiteral("iskeycomic"), QString::number(mIsKeyComic), QStringLiteral("listid"));
}

int TIssueMatch::Compare(const TTesselObject& other) const
{
    const auto* right = dynamic_cast<const TIssueMatch*>(&other);
    if (!right)
        return TTesselMatch::Compare(other);
    // The entry that stands for showing all issues stays at the end in both directions, so it is
    // handled before the direction is used.
    if (mQZComicID == kShowAllIssuesComicID)
        return 1;
    if (right->mQZComicID == kShowAllIssuesComicID)
        return -1;
    const int direction = IssueMatchSortDirection;
    int result = 0;
    switch (IssueMatchSortField) {
    case 0:
        result = CompareTexts(mSeriesTitle, right->mSeriesTitle);
        result = (result != 0 ? result : CompareNumbers(*this, *right)) * direction;
        break;
    case 2:
        result = CompareNumbers(*this, *right) * direction;
        break;
    case 3:
        result = CompareTexts(mIssueDate, right->mIssueDate) * direction;
        break;
    case 5:
        result = CompareTexts(GetCoverStatus(), right->GetCoverStatus()) * direction;
        break;
    case 6:
        result = CompareCounts(mNrCredits, right->mNrCredits) * direction;
        break;
    case 7:
        result = CompareCounts(mNrCharacters, right->mNrCharacters) * direction;
        break;
    case 8:
        result = CompareTexts(mFormat, right->mFormat) * direction;
        break;
    default:
        break;
    }
    if (result != 0)
        return result;
    // Issues that are equal in the chosen column, or compared under an unknown field number, fall
    // back to the comic id. This leaves the direction out, so ties keep the same order when the
    // column is reversed.
    return CompareCounts(mQZComicID, right->mQZComicID);
}

void TIssueMatch::getKeywords(TKeywordList& list) const
{
    // A missing number is passed on as empty text, so the value of kNoIssueNr never turns up as a
    // search word.
    const QString number = mIssueNr == kNoIssueNr ? QString() : QString::number(mIssueNr);
    const qsizetype dash = mIssueDate.indexOf(QLatin1Char('-'));
    const QString year = dash >= 0 ? mIssueDate.left(dash) : mIssueDate;
    list.push_back({QStringLiteral("series"), mSeriesTitle, true});
    list.push_back({QStringLiteral("issue"), number, true});
    list.push_back({QStringLiteral("publicationyear"), year, true});
    list.push_back({QStringLiteral("title"), mTitle, false});
}

void TIssueMatch::getNotificationParams(TImageParamList& list) const
{
    // The ids come first, as in an image search, and the describing fields follow them.
    getImageSearchParams(list);
    list.push_back({QStringLiteral("barcode"), mBarcode});
    list.push_back({QStringLiteral("seriestitle"), mSeriesTitle});
    list.push_back({QStringLiteral("issuenr"), mIssueNr == kNoIssueNr ? QString() : QString::number(mIssueNr)});
    list.push_back({QStringLiteral("issueext"), mIssueExt});
}

void TIssueMatch::getImageSearchParams(TImageParamList& list) const
{
    list.push_back({QStringLiteral("kvxcomicid"), QString::number(mQZComicID)});
    list.push_back({QStringLiteral("kvxseriesid"), QString::number(mQZSeriesID)});
}

// Keeps the stored XML in step with a newly chosen cover. An existing coverfront element is
// replaced, otherwise a new one is put in front of the comic id element. If neither is found the
// XML stays as it was, but file and address are set all the same.
void TIssueMatch::setFrontCover(const QString& file, const QString& address)
{
    // Encoded for the XML text only; the field below keeps the plain address.
    const QString encoded = XMLEncode(address);
    const QString element = QStringLiteral("<coverfront>%1</coverfront>").arg(encoded);
    // The search ignores the case of the tags, while the changes are made to mXML itself.
    const QString lower = mXML.toLower();
    const qsizetype start = lower.indexOf(QLatin1String("<coverfront>"));
    if (start >= 0) {
        const qsizetype end = lower.indexOf(QLatin1String("</coverfront>"), start);
        // The 13 is the length of the closing tag, so the cut covers the element from its first to
        // its last bracket. An opening tag without a closing one changes nothing.
        if (end >= 0)
            mXML.replace(mXML.mid(start, end + 13 - start), element);
    } else if (const qsizetype id = lower.indexOf(QLatin1String("<qzcomicid")); id >= 0) {
        mXML.insert(id, element);
    }
    mFrontCoverFile = file;
    mFrontCoverUrl = address;
}
