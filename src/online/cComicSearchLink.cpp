// The link searches of the comic layer: match search, batch-link list and
// search, the variant search and its result.
#include "online/cComicSearchLink.h"
#include "services/cVellorPrefs.h"
#include "online/ComicReleaseXml.h"
#include "online/OnlineXml.h"

#include "comic/ComicFieldIDs.h"
#include "comic/cComic.h"
#include "comic/cComicRoot.h"
#include "comic/cComicSection.h"
#include "comic/cComicValue.h"
#include "model/cCredits.h"
#include "model/cPartialDate.h"
#include "model/cRootItem.h"
#include "online/OnlineTexts.h"
#include "services/TextUtils.h"
#include "services/XmlUtils.h"
#include "services/cComicPrefs.h"
#include "storage/cBookItemMetaInfo.h"
#include "storage/cBookLookups.h"
#include "storage/cBookItemRoot.h"
#include "storage/cSection.h"

#include <QHash>
#include <algorithm>

namespace {

// Saving and loading both use these two names, so a changed name would leave the ids in already
// saved searches unread.
const QString kQZComicID = QStringLiteral("qzcomicid");
const QString kQZSeriesID = QStringLiteral("qzseriesid");


// Puts the count in place of the first "%d" only: "%d matches, one selected" with 3 becomes "3
// matches, one selected". A text without the placeholder comes back unchanged.
QString FormatCount(QString text, int count)
{
    const qsizetype at = text.indexOf(QLatin1String("%d"));
    return at < 0 ? text : text.replace(at, 2, QString::number(count));
}

} // namespace

// The table is built on the first call and kept for later ones. A key it lacks, such as "IDS_36",
// goes on to OnlineText.
QString LinkSearchText(const char* key)
{
    static const QHash<QString, QString> texts = {
        {QStringLiteral("IDS_37"), QStringLiteral("0 matches")},
        {QStringLiteral("strMatchPreSelected"), QStringLiteral("1 match, selected")},
        {QStringLiteral("strMatchesSelected"), QStringLiteral("%d matches, one selected")},
        {QStringLiteral("strNrMatchesNoneSelected"), QStringLiteral("%d matches, none selected")},
    };
    // A key of its own table first, else the shared online texts.
    const auto found = texts.constFind(QString::fromLatin1(key));
    return found != texts.constEnd() ? *found : OnlineText(key);
}

// --- TComicMatchSearch ---

TComicMatchSearch::TComicMatchSearch(TLogCallback logCallback) : TComicSearch(std::move(logCallback))
{
    // LoadFromXMLNode tests for this marker to tell whether the search still needs an id of its
    // own.
    mID = kNewID;
}

std::unique_ptr<TTesselObject> TComicMatchSearch::CreateNew(TLogCallback logCallback) const
{
    return std::make_unique<TComicMatchSearch>(std::move(logCallback));
}

// The base makes the object and copies its own part, and the fields of this class are added here.
// A new field must be added here as well, else copies silently lose it.
std::unique_ptr<TTesselObject> TComicMatchSearch::Copy(bool copyIDs) const
{
    std::unique_ptr<TTesselObject> object = TComicSearch::Copy(copyIDs);
    if (auto* copy = dynamic_cast<TComicMatchSearch*>(object.get())) {
        copy->mQZComicID = mQZComicID;
        copy->mQZSeriesID = mQZSeriesID;
        copy->mSeriesTitle = mSeriesTitle;
        copy->mIssueTitle = mIssueTitle;
        copy->mIssueNr = mIssueNr;
        copy->mIssueExt = mIssueExt;
    }
    return object;
}

// Each element written here has its counterpart in LoadFromXMLNode; the two must change together
// or a saved search comes back incomplete.
void TComicMatchSearch::AddToXmlNode(TXmlElement& element) const
{
    TComicSearch::AddToXmlNode(element);
    element.AppendChild(kQZComicID).AppendText(QString::number(mQZComicID));
    element.AppendChild(kQZSeriesID).AppendText(QString::number(mQZSeriesID));
    AddText(element, QStringLiteral("seriestitle"), mSeriesTitle);
    AddText(element, QStringLiteral("issuetitle"), mIssueTitle);
    AddText(element, QStringLiteral("matchissuenr"), mIssueNr);
    AddText(element, QStringLiteral("matchissueext"), mIssueExt);
}

// Restores what AddToXmlNode wrote, the base part first.
void TComicMatchSearch::LoadFromXMLNode(const TXmlElement& element)
{
    TComicSearch::LoadFromXMLNode(element);
    // A missing or unreadable id becomes 0, which AddAsNewItem treats as no series id.
    mQZComicID = XmlIntegerOr(ChildText(element, kQZComicID), 0);
    mQZSeriesID = XmlIntegerOr(ChildText(element, kQZSeriesID), 0);
    mSeriesTitle = ChildText(element, QStringLiteral("seriestitle"));
    mIssueTitle = ChildText(element, QStringLiteral("issuetitle"));
    mIssueNr = ChildText(element, QStringLiteral("matchissuenr"));
    // The number and the extension may also be stored under the shorter names "issuenr" and
    // "issueext"; those are read only when the "match..." element is absent or empty.
    if (mIssueNr.isEmpty())
        mIssueNr = ChildText(element, QStringLiteral("issuenr"));
    mIssueExt = ChildText(element, QStringLiteral("matchissueext"));
    if (mIssueExt.isEmpty())
        mIssueExt = ChildText(element, QStringLiteral("issueext"));
    // Runs after the base has loaded, so an id that is already set is kept and only a search still
    // carrying the marker gets a fresh one.
    if (mID == kNewID)
        mID = GenerateUniqueID();
}

// Two searches are equivalent when the base agrees and the series title, issue title, number and
// extension are all equal. The online ids play no part.
bool TComicMatchSearch::IsEquivalent(const TTesselSearch& other) const
{
    const auto* search = dynamic_cast<const TComicMatchSearch*>(&other);
    if (!search || !TComicSearch::IsEquivalent(other))
        return false;
    // Two empty texts do not count as equal, so a search lacking one of the four values is
    // equivalent to no other.
    const auto same = [](const QString& a, const QString& b) { return !a.isEmpty() && a == b; };
    return same(mSeriesTitle, search->mSeriesTitle) && same(mIssueTitle, search->mIssueTitle) &&
        same(mIssueNr, search->mIssueNr) && same(mIssueExt, search->mIssueExt);
}

// Takes over the comic id of the issue about to be retrieved, because WriteDetailCriteria asks for
// the detail by mQZComicID. It has to run before the detail request is written; a match of another
// type leaves the old id in place.
void TComicMatchSearch::BeforeRetrieve(TTesselMatch* match)
{
    if (auto* issue = dynamic_cast<TIssueMatch*>(match))
        mQZComicID = issue->mQZComicID;
}

// Sends the series both by id and by title, and the issue by title, number and extension. Values
// that are not set are written too, an unset series id as its plain number.
bool TComicMatchSearch::WriteQueryBody(TKvxXmlStream& stream, QString&)
{
    stream.WriteLine(QStringLiteral("<query>"));
    stream.WriteElement(QStringLiteral("seriesid"), QString::number(mQZSeriesID));
    stream.WriteElement(QStringLiteral("seriestitle"), mSeriesTitle);
    stream.WriteElement(QStringLiteral("issuetitle"), mIssueTitle);
    stream.WriteElement(QStringLiteral("issuenr"), mIssueNr);
    stream.WriteElement(QStringLiteral("issueext"), mIssueExt);
    stream.WriteLine(QStringLiteral("</query>"));
    return true;
}

// Joins series, number and extension in the style the user chose. For series "Saga", number 12 and
// extension "A", idNormal gives "Saga 12A", idSpace "Saga 12 A", idDash "Saga 12-A" and idSlash
// "Saga 12/A"; another style leaves the extension out.
QString TComicMatchSearch::GetDisplayString() const
{
    // The space belongs to the series part, so a search without a series title does not start with
    // a blank.
    const QString series = mSeriesTitle.isEmpty() ? QString() : mSeriesTitle + QLatin1Char(' ');
    if (mIssueNr.isEmpty())
        return series;
    // Without loaded preferences the normal style applies.
    switch (ComicPrefs ? ComicPrefs->IssueDisplayInt() : int(idNormal)) {
    case idNormal:
        return series + mIssueNr + mIssueExt;
    case idSpace:
        return series + mIssueNr + QLatin1Char(' ') + mIssueExt;
    case idDash:
        return series + mIssueNr + QLatin1Char('-') + mIssueExt;
    case idSlash:
        return series + mIssueNr + QLatin1Char('/') + mIssueExt;
    default:
        return series + mIssueNr;
    }
}

std::unique_ptr<TTesselMatch> TComicMatchSearch::CreateMatch(TLogCallback logCallback) const
{
    return std::make_unique<TIssueMatch>(std::move(logCallback));
}

// Fills the search criteria from a comic of the collection, after the base has taken its own part.
// With no item, only the base call has happened.
void TComicMatchSearch::SetFromUpdateItem(TDataItem* item)
{
    TComicSearch::SetFromUpdateItem(item);
    if (!item)
        return;
    mSeriesTitle = item->getValueAsStringByID(BookFieldID::dfSeries, true);
    mIssueTitle = item->getValueAsStringByID(ComicFieldID::dfFullTitle, true);
    mQZSeriesID = item->getValueAsIntegerByID(ComicFieldID::dfQZSeriesID);
    // kNoIssueNr marks a comic without a number. It must not be turned into text, or the marker
    // itself would be searched for as an issue number.
    const int number = item->getValueAsIntegerByID(BookFieldID::dfIssueNr);
    if (number != kNoIssueNr)
        mIssueNr = QString::number(number);
    mIssueExt = item->getValueAsStringByID(ComicFieldID::dfIssueExt, true);
}

// Takes the series title, number and extension from an issue result; any other match type changes
// nothing. The ids and the issue title keep their values, and the comic id follows in
// BeforeRetrieve.
void TComicMatchSearch::SetFromMatch(TTesselMatch* match)
{
    auto* issue = dynamic_cast<TIssueMatch*>(match);
    if (!issue)
        return;
    mSeriesTitle = issue->mSeriesTitle;
    mIssueNr = QString::number(issue->mIssueNr);
    mIssueExt = issue->mIssueExt;
}

// Builds a comic from the search criteria themselves, not from a retrieved result. The base
// creates the item; if that is no comic, or there is none, it is returned without these values.
TDataItem* TComicMatchSearch::AddAsNewItem()
{
    TDataItem* item = TComicSearch::AddAsNewItem();
    auto* comic = dynamic_cast<TComic*>(item);
    if (!comic)
        return item;
    comic->SetQZSeriesID(mQZSeriesID);
    comic->SetQZComicID(mQZComicID);
    TSection* story = comic->MainSection();
    // The issue title and the series are stored on the comic's main section, so both are skipped
    // when it has none.
    if (story)
        story->SetTitle(mIssueTitle);
    bool isNumber = false;
    // Only a text that is wholly an integer, apart from outer blanks, becomes the number: " 12 "
    // gives 12, while "12A" or an empty text gives kNoIssueNr.
    const int number = mIssueNr.trimmed().toInt(&isNumber);
    comic->SetIssueNr(isNumber ? number : kNoIssueNr);
    comic->SetIssueExt(mIssueExt);
    auto* root = dynamic_cast<TBookItemRoot*>(CurrentRoot());
    if (story && root && root->SeriesList()) {
        // The online id is tried first, as it does not depend on how the title is spelled. The
        // title is looked up only when there is no positive id or the id led to no series.
        if (mQZSeriesID > 0)
            story->SetSeries(root->SeriesList()->GetLookupItemByKvxID(mQZSeriesID));
        if (!story->Series())
            story->SetSeries(root->SeriesList()->GetLookupItemByName(mSeriesTitle));
    }
    // Comes after the title and series are set, so that the capitalization can reach them.
    if (Prefs && Prefs->ApplyCapitalizationToInfoSources())
        comic->Capitalize();
    comic->MarkDirtyAndModify();
    return item;
}

// The checks run from special to general: not searched yet, nothing found, one match that is
// selected, several with a selection, and then the text for no selection. The count follows the
// show filter, whereas the selection is asked for without it.
QString TComicMatchSearch::getStatusString(TShowItems show) const
{
    if (!mSearched)
        return LinkSearchText("IDS_36");
    const int count = getFilteredMatchCount(show);
    if (count == 0)
        return LinkSearchText("IDS_37");
    const bool selected = GetSelectedMatch() != nullptr;
    if (count == 1 && selected)
        return LinkSearchText("strMatchPreSelected");
    if (count > 1 && selected)
        return FormatCount(LinkSearchText("strMatchesSelected"), count);
    return FormatCount(LinkSearchText("strNrMatchesNoneSelected"), count);
}

bool TComicMatchSearch::WriteDetailCriteria(TKvxXmlStream& stream)
{
    return WriteComicIDDetailCriteria(stream, mQZComicID);
}

// --- TComicBatchLinkSearch ---

std::unique_ptr<TTesselObject> TComicBatchLinkSearch::CreateNew(TLogCallback logCallback) const
{
    return std::make_unique<TComicBatchLinkSearch>(std::move(logCallback));
}

// Orders by issue number, then by extension: 9 comes before 10, and 10 "A" before 10 "B". When
// either number is not a plain integer, number and extension are joined and compared as text
// instead. A search of another class counts as equal.
int TComicBatchLinkSearch::Compare(const TTesselObject& other) const
{
    const auto* search = dynamic_cast<const TComicBatchLinkSearch*>(&other);
    if (!search)
        return 0;
    bool ownIsNumber = false;
    bool otherIsNumber = false;
    const int a = mIssueNr.toInt(&ownIsNumber);
    const int b = search->mIssueNr.toInt(&otherIsNumber);
    if (ownIsNumber && otherIsNumber) {
        if (a != b)
            return a < b ? -1 : 1;
        return CompareTextLocale(mIssueExt, search->mIssueExt);
    }
    return CompareTextLocale(mIssueNr + mIssueExt, search->mIssueNr + search->mIssueExt);
}

// Here the argument is the link type, not a whole reply as in TComicSearch. Only "barcode" gives
// an exact match; any other text, an empty one included, means several candidates.
void TComicBatchLinkSearch::DetermineMatchType(const QString& linkType)
{
    mMatchType = linkType == QLatin1String("barcode") ? ctExact : ctMultiple;
}

// Writes one entry of the list that the batch header opens and the footer closes. The local id
// comes back with each result, and ParseBatchLinkReply uses it to find the search the result
// belongs to.
bool TComicBatchLinkSearch::WriteQueryBody(TKvxXmlStream& stream, QString&)
{
    stream.WriteLine(QStringLiteral("<comic>"));
    stream.WriteElement(QStringLiteral("localid"), mUniqueID);
    stream.WriteElement(QStringLiteral("issuenr"), mIssueNr);
    stream.WriteElement(QStringLiteral("issueext"), mIssueExt);
    stream.WriteLine(QStringLiteral("</comic>"));
    return true;
}

// --- TComicBatchLinkSearchList ---

TComicBatchLinkSearchList::TComicBatchLinkSearchList(TLogCallback logCallback, QObject* ownerForm)
    : TBatchLinkSearchList(std::move(logCallback), ownerForm), mSeriesMatch(std::make_unique<TSeriesMatch>(nullptr))
{
}

TComicBatchLinkSearchList::~TComicBatchLinkSearchList() = default;

// The new list gets neither a log callback nor an owner form.
std::unique_ptr<TTesselSearchList> TComicBatchLinkSearchList::CreateNewList() const
{
    return std::make_unique<TComicBatchLinkSearchList>(nullptr, nullptr);
}

// Gives the search a local id before it joins the list; without a distinct id its results could
// not be assigned to it. After release the list's raw pointer is the only one to the object, and
// the returned pointer does not own it.
TTesselSearch* TComicBatchLinkSearchList::AddNew()
{
    auto search = std::make_unique<TComicBatchLinkSearch>(mLogCallback);
    search->SetUniqueID(NextLocalID());
    TTesselSearch* raw = search.release();
    mList.push_back(raw);
    return raw;
}

// Unlike AddNew, this neither lists the search nor gives it a local id; the caller owns it.
std::unique_ptr<TTesselSearch> TComicBatchLinkSearchList::CreateNew() const
{
    return std::make_unique<TComicBatchLinkSearch>(mLogCallback);
}

// Opens the element that WriteBatchLinkFooter closes, so the two must be called as a pair around
// the entries. The series is named once here for all of them.
void TComicBatchLinkSearchList::WriteBatchLinkHeader(TKvxXmlStream& stream)
{
    stream.WriteLine(QStringLiteral("<comiclist>"));
    stream.WriteElement(QStringLiteral("seriestitle"), mSeriesTitle);
    stream.WriteElement(QStringLiteral("seriesid"), QString::number(mSeriesId));
}

void TComicBatchLinkSearchList::WriteBatchLinkFooter(TKvxXmlStream& stream)
{
    stream.WriteLine(QStringLiteral("</comiclist>"));
}

// Reads one reply in three steps: the thresholds, the series, and then the issue results, each
// handed to the search that asked for it. An empty reply or a stopped run changes nothing, so the
// series of an earlier reply then stays.
void TComicBatchLinkSearchList::ParseBatchLinkReply(const TXmlDocument& reply)
{
    const TXmlElement root = reply.DocumentElement();
    if (root.isNull() || Stopped())
        return;
    const std::vector<TXmlElement> thresholds = root.ElementsByTagName(QStringLiteral("thresholds"));
    if (!thresholds.empty())
        ReadThresholds(thresholds.front());
    // The series is the first result below the series results: the first
    // match of the whole reply may be an issue listed before them.
    mSeriesMatch->mRetrieved = false;
    for (const TXmlElement& series : root.ElementsByTagName(QStringLiteral("seriesqueryresults"))) {
        // A series result block without a match is passed over, and the first block that has one
        // ends the loop. If none has, mRetrieved stays false.
        const TXmlElement match = series.FindElement(QStringLiteral("match"), false);
        if (match.isNull())
            continue;
        mSeriesMatch->LoadExtraMatchFields(match);
        mSeriesMatch->mRetrieved = true;
        break;
    }
    int done = 0;
    for (const TXmlElement& issues : root.ElementsByTagName(QStringLiteral("comicqueryresults")))
        for (const TXmlElement& element : issues.ElementsByTagName(QStringLiteral("match"))) {
            // A result whose local id belongs to no search of the list is dropped, but it still
            // counts towards the progress below.
            if (TTesselSearch* search = FindSearchByLocalID(ChildText(element, QStringLiteral("localid")))) {
                std::unique_ptr<TTesselMatch> match = search->CreateMatch(mLogCallback);
                match->LoadExtraMatchFields(element);
                search->AddMatch(match);
            }
            UpdateProgressBar(done++);
        }
}

// The sort is stable, so searches that compare equal keep their order in the list.
void TComicBatchLinkSearchList::SortByIssue()
{
    std::stable_sort(mList.begin(), mList.end(),
                     [](const TTesselSearch* a, const TTesselSearch* b) { return a->Compare(*b) < 0; });
}

// --- TIssueLinkMatch ---

std::unique_ptr<TTesselObject> TIssueLinkMatch::CreateNew(TLogCallback logCallback) const
{
    return std::make_unique<TIssueLinkMatch>(std::move(logCallback));
}

// Runs the base loading first, so that a medium cover given in the reply replaces the thumbnail
// address set there. Without one, the thumbnail stays as the base left it.
void TIssueLinkMatch::LoadExtraMatchFields(const TXmlElement& element)
{
    TIssueMatch::LoadExtraMatchFields(element);
    const QString cover = HTMLDecode(ChildText(element, QStringLiteral("covermedium2x")));
    // Asks for the JPEG form of the picture: an address ending in "cover.webp" becomes one ending
    // in "cover.jpg".
    if (!cover.isEmpty())
        mThumbURL = QString(cover).replace(QStringLiteral(".webp"), QStringLiteral(".jpg"));
}

// Turns an existing comic into the issue of the match by loading the detail into a temporary comic
// and copying chosen values over. It returns false before touching the comic when the collection
// is not a comic one or the detail cannot be loaded.
bool UpdateItemFromMatch(TIssueMatch& match, TComic& comic)
{
    TRootItem* root = CurrentRoot();
    auto* comicRoot = dynamic_cast<TComicRoot*>(root);
    if (!comicRoot)
        return false;
    // The detail is read into a comic of the collection that is never
    // listed: the values it names join the collection's pick lists.
    std::unique_ptr<TDataItem> owned = root->CreateDataItem(root, root);
    auto* variant = dynamic_cast<TComic*>(owned.get());
    if (!variant || !match.LoadXMLIntoDataItem(variant, nullptr))
        return false;
    // The ids, number and extension are copied unconditionally, since together they say which
    // issue the comic now is.
    comic.SetQZComicID(variant->QZComicID());
    comic.SetQZSeriesID(variant->QZSeriesID());
    comic.SetIssueNr(variant->IssueNr());
    comic.SetIssueExt(variant->IssueExt());
    // Cleared first, so that the old edition does not remain when the new issue has none.
    comic.SetEdition(nullptr);
    if (variant->Edition() && comicRoot->EditionList())
        comic.SetEdition(static_cast<TSortLookupItem*>(
            comicRoot->EditionList()->GetLookupItemByName(variant->Edition()->DisplayName())));
    // The barcode field is replaced even by an empty value, whereas the dates and the price below
    // overwrite the comic's own only when the detail has them.
    comic.SetISBN(variant->ISBN());
    if (!variant->ReleaseDate().IsEmpty())
        variant->ReleaseDate().CopyTo(comic.ReleaseDate());
    if (!variant->PublicationDate().IsEmpty())
        variant->PublicationDate().CopyTo(comic.PublicationDate());
    if (variant->CoverPrice() > 0)
        comic.SetCoverPrice(variant->CoverPrice());
    if (comic.MainSection() && variant->MainSection())
        variant->MainSection()->Credits().CopyTo(&comic.MainSection()->Credits(), false, true);
    // A cover file that is already there takes precedence: the address is then left empty. With
    // neither file nor address, the comic keeps its present cover.
    const QString address = match.mFrontCoverFile.isEmpty() ? match.mFrontCoverUrl : QString();
    QString file = match.mFrontCoverFile;
    // The reference is updated only after the image step succeeds. A failure there does not undo
    // the copied values, and the function still returns true.
    if ((!address.isEmpty() || !file.isEmpty()) && match.DownloadImageForItem(&comic, address, file, QLatin1Char('f')))
        comic.updateFileref(root->getFrontCoverField(), file);
    return true;
}

// --- TComicIssueLink ---

TComicIssueLink::TComicIssueLink(TLogCallback logCallback) : TComicSearch(std::move(logCallback)) {}

std::unique_ptr<TTesselObject> TComicIssueLink::CreateNew(TLogCallback logCallback) const
{
    return std::make_unique<TComicIssueLink>(std::move(logCallback));
}

// As in TComicMatchSearch::Copy, the base copies its part and the four fields of this class
// follow.
std::unique_ptr<TTesselObject> TComicIssueLink::Copy(bool copyIDs) const
{
    std::unique_ptr<TTesselObject> object = TComicSearch::Copy(copyIDs);
    if (auto* copy = dynamic_cast<TComicIssueLink*>(object.get())) {
        copy->mQZComicID = mQZComicID;
        copy->mQZSeriesID = mQZSeriesID;
        copy->mIssueNr = mIssueNr;
        copy->mSeriesTitle = mSeriesTitle;
    }
    return object;
}

// Moves the search on to the chosen issue, so that WriteDetailCriteria requests that issue's
// detail and not the comic the query started from.
void TComicIssueLink::BeforeRetrieve(TTesselMatch* match)
{
    if (auto* issue = dynamic_cast<TIssueMatch*>(match))
        mQZComicID = issue->mQZComicID;
}

// Describes the comic by its own id as well as by series id, number and series title. The comic id
// is the current one, so after BeforeRetrieve a repeated query would start from the chosen issue.
bool TComicIssueLink::WriteQueryBody(TKvxXmlStream& stream, QString&)
{
    stream.WriteLine(QStringLiteral("<query>"));
    stream.WriteElement(QStringLiteral("comicid"), QString::number(mQZComicID));
    stream.WriteElement(QStringLiteral("seriesid"), QString::number(mQZSeriesID));
    stream.WriteElement(QStringLiteral("issuenr"), QString::number(mIssueNr));
    stream.WriteElement(QStringLiteral("seriestitle"), mSeriesTitle);
    stream.WriteLine(QStringLiteral("</query>"));
    return true;
}

// Results are of the link type, so their thumbnails come from the medium cover when the reply has
// one.
std::unique_ptr<TTesselMatch> TComicIssueLink::CreateMatch(TLogCallback logCallback) const
{
    return std::make_unique<TIssueLinkMatch>(std::move(logCallback));
}

bool TComicIssueLink::WriteDetailCriteria(TKvxXmlStream& stream)
{
    return WriteComicIDDetailCriteria(stream, mQZComicID);
}
