// The comic searches: the base comic search and the series search, their
// requests, saved form and results, and the filter of detail replies by the
// add and update rules.
#include "online/cComicSearch.h"
#include "online/OnlineXml.h"

#include "comic/ComicFieldIDs.h"
#include "comic/ComicXml.h"
#include "comic/cComic.h"
#include "comic/cComicValue.h"
#include "model/XmlValues.h"
#include "model/cCredits.h"
#include "model/cRootItem.h"
#include "online/OnlineTexts.h"
#include "services/ServiceAddresses.h"
#include "services/cComicPrefs.h"
#include "storage/cBookItemMetaInfo.h"
#include "storage/cBookLookups.h"
#include "storage/cBookItemRoot.h"
#include "storage/cSection.h"

#include <QHash>
#include <QSet>
#include <QUuid>
#include <libxml/tree.h>

namespace {

// Unlinking has to come first: xmlFreeNode frees the node with its whole subtree but leaves the
// parent and siblings pointing at it. After the call, every TXmlElement that refers to the node or
// to something below it dangles. A null element is accepted and ignored.
void RemoveElement(const TXmlElement& element)
{
    if (element.isNull())
        return;
    xmlUnlinkNode(element.node());
    xmlFreeNode(element.node());
}

// Empties an element but leaves it in its parent, unlike RemoveElement. Attributes are not
// touched, so a caller that wants one gone must remove it separately, as FilterComicDetail does
// with listid.
void RemoveChildren(TXmlElement element)
{
    for (const TXmlElement& child : element.ChildElements())
        RemoveElement(child);
    element.SetText(QString());
}

// Selects which ShouldUpdate function decides a row and what it is told about the present value:
// String passes the text of currentField, Number passes the cover price, and Value passes no
// current value.
enum class TRuleKind { String, Value, Number };

// One reply element that the preferences may veto. With mainStory set it is looked up under
// mainsection, otherwise directly from the comic element.
struct TFilterRow {
    const char* element;
    bool mainStory;
    TComicRuleField rule;
    // A String row with 0 here is judged as if the item held empty text, even when an item is
    // given.
    int currentField; // 0: none
    TRuleKind kind;
};

// Rows may share a rule: title, subtitle, storyarc and crossover all follow the Title rule, yet
// each is judged against its own current field, so one can be removed while another stays.
const TFilterRow kFilterRows[] = {
    {"issueext", false, TComicRuleField::Variant, 0, TRuleKind::String},
    {"edition", false, TComicRuleField::VariantDescription, 0, TRuleKind::String},
    {"seriesgroup", false, TComicRuleField::SeriesGroup, 0, TRuleKind::String},
    {"title", true, TComicRuleField::Title, BookFieldID::dfTitle, TRuleKind::String},
    {"subtitle", true, TComicRuleField::Title, BookFieldID::dfSubTitle, TRuleKind::String},
    {"credits", true, TComicRuleField::Creators, 0, TRuleKind::Value},
    {"characters", true, TComicRuleField::Characters, 0, TRuleKind::Value},
    {"plot", true, TComicRuleField::Plot, BookFieldID::dfPlot, TRuleKind::String},
    {"genres", false, TComicRuleField::Genres, 0, TRuleKind::Value},
    {"storyarc", false, TComicRuleField::Title, ComicFieldID::dfStoryArc, TRuleKind::String},
    {"crossover", false, TComicRuleField::Title, ComicFieldID::dfCrossover, TRuleKind::String},
    {"releasedate", false, TComicRuleField::ReleaseDate, ComicFieldID::dfReleaseDate, TRuleKind::String},
    {"publicationdate", false, TComicRuleField::PublicationDate, BookFieldID::dfPublicationDate, TRuleKind::String},
    {"coverprice", false, TComicRuleField::PriceData, 0, TRuleKind::Number},
};

// Decides whether an element may stay in the reply. Without ComicPrefs the update rule falls back
// to kUpdateLeave and the add rule to 0, so both are defined before preferences exist.
bool RowAllows(const TFilterRow& row, TDataItem* item, bool updating)
{
    const int updateRule = ComicPrefs ? ComicPrefs->UpdateRule(row.rule) : kUpdateLeave;
    const int addRule = ComicPrefs ? ComicPrefs->AddRule(row.rule) : 0;
    switch (row.kind) {
    case TRuleKind::Value:
        return ShouldUpdateValue(false, updating, updateRule, addRule);
    case TRuleKind::Number: {
        // Three cases are kept apart: -1 means there is no item, 0 an item that is not a TComic,
        // and otherwise the comic's own price value. A missing item therefore differs from an item
        // priced at zero.
        std::int64_t current = -1;
        if (auto* comic = dynamic_cast<TComic*>(item))
            current = comic->CovrPrice().Value();
        else if (item)
            current = 0;
        return ShouldUpdateNumberValue(false, updating, updateRule, addRule, current);
    }
    case TRuleKind::String:
        break;
    }
    const QString current = item && row.currentField ? item->getValueAsStringByID(row.currentField, false) : QString();
    return ShouldUpdateStringValue(false, updating, updateRule, addRule, current);
}

// Built on the first call and kept for the rest of the program, so the returned reference stays
// valid. The %d pairs take the filtered count first and the total second: 3 and 12 in
// strSeriesMatches read as "3 of 12 series".
const QHash<QString, QString>& Texts()
{
    static const QHash<QString, QString> texts = {
        {QStringLiteral("strNoSeriesMatches"), QStringLiteral("No series found")},
        {QStringLiteral("strSeriesMatches"), QStringLiteral("%d of %d series")},
        {QStringLiteral("strIssuesNotRetrieved"), QStringLiteral("Issues not retrieved yet")},
        {QStringLiteral("strIssueMatches"), QStringLiteral("%d of %d issues")},
        {QStringLiteral("strNoIssueMatches"), QStringLiteral("No issues found")},
        {QStringLiteral("strIncludeIssueNr"),
         QStringLiteral("Please include the issue number in your search, for example \"Star Pilot 12\".")},
        {QStringLiteral("strDownloadPoster"), QStringLiteral("Downloading preview art...")},
        {QStringLiteral("strCoverNone"), QStringLiteral("No covers")},
        {QStringLiteral("strCoverBoth"), QStringLiteral("Front and back cover")},
        {QStringLiteral("strCoverFront"), QStringLiteral("Front cover")},
        {QStringLiteral("strCoverBack"), QStringLiteral("Back cover")},
        {QStringLiteral("strPreviewArt"), QStringLiteral("Preview art")},
    };
    return texts;
}

const QString kSourceName = QStringLiteral("Almanex Comics");

} // namespace

QString ComicSearchText(const char* key)
{
    // A key of its own table first, else the shared online texts.
    const auto found = Texts().constFind(QString::fromLatin1(key));
    return found != Texts().constEnd() ? *found : OnlineText(key);
}

QString ComicSearchUrl()
{
    return ServiceBase(TServiceHost::XmlService) + QStringLiteral("/almanex.php");
}

QString ComicMissingUrl()
{
    return ServiceBase(TServiceHost::XmlService) + QStringLiteral("/missing.php");
}

// --- Detail filter ---

void FilterComicDetail(TXmlDocument& document, TDataItem* item, bool updating)
{
    const TXmlElement root = document.DocumentElement();
    if (root.isNull())
        return;
    const QString tag = CollectionItemTag();
    // The reply may have the item element as its root or hold it further down; both shapes are
    // accepted, and a reply with neither is left unchanged.
    const TXmlElement comic = root.TagName() == tag ? root : root.FindElement(tag, false);
    if (comic.isNull())
        return;
    // May be null. The loop then skips only the main story rows, and the rows on the comic itself
    // still apply.
    const TXmlElement mainStory = comic.FindElement(QStringLiteral("mainsection"), false);
    for (const TFilterRow& row : kFilterRows) {
        const TXmlElement parent = row.mainStory ? mainStory : comic;
        if (parent.isNull())
            continue;
        const TXmlElement element = parent.FindElement(QString::fromLatin1(row.element), false);
        if (element.isNull())
            continue;
        // An empty issueext stays in the reply whatever the Variant rules say, because this test
        // comes before RowAllows.
        if (row.rule == TComicRuleField::Variant && element.Text().isEmpty())
            continue;
        // The loop looks up each element afresh, so freeing this one leaves no handle that a later
        // row would use.
        if (!RowAllows(row, item, updating))
            RemoveElement(element);
    }
    // Key information has its own preference and is not part of kFilterRows. When TakeKeyInfo
    // agrees, the key elements stay as they arrived; otherwise the three below are stripped.
    const int keyRule = ComicPrefs ? ComicPrefs->DownloadKeyInfo() : kKeyDownloadNo;
    if (TakeKeyInfo(comic, keyRule, updating))
        return;
    // Removed rather than emptied: an empty list would clear the comic's own
    // key categories.
    RemoveElement(comic.FindElement(QStringLiteral("keycategories"), false));
    // The element itself stays, without its listid and content, and so does an emptied
    // keycomicreason. Only keycategories disappears entirely.
    if (TXmlElement key = comic.FindElement(QStringLiteral("iskeycomic"), false); !key.isNull()) {
        key.RemoveAttribute(QStringLiteral("listid"));
        RemoveChildren(key);
    }
    if (const TXmlElement reason = comic.FindElement(QStringLiteral("keycomicreason"), false); !reason.isNull())
        RemoveChildren(reason);
}

// --- TComicSearch ---

TComicSearch::TComicSearch(TLogCallback logCallback) : TTesselSearch(std::move(logCallback))
{
    mName = kSourceName;
}

std::unique_ptr<TTesselObject> TComicSearch::CreateNew(TLogCallback logCallback) const
{
    return std::make_unique<TComicSearch>(std::move(logCallback));
}

// The title is carried over whatever copyIDs says, since it is a search criterion and not an id.
// The cast is needed because the base returns the copy as a TTesselObject.
std::unique_ptr<TTesselObject> TComicSearch::Copy(bool copyIDs) const
{
    std::unique_ptr<TTesselObject> object = TTesselSearch::Copy(copyIDs);
    if (auto* copy = dynamic_cast<TComicSearch*>(object.get()))
        copy->mTitle = mTitle;
    return object;
}

// The element name must match the one LoadFromXMLNode reads, or a saved title is lost on loading.
void TComicSearch::AddToXmlNode(TXmlElement& element) const
{
    TTesselSearch::AddToXmlNode(element);
    AddText(element, QStringLiteral("title"), mTitle);
}

void TComicSearch::LoadFromXMLNode(const TXmlElement& element)
{
    // Declared before the base call so that the scope object lives through the whole load,
    // including the part done by TTesselSearch.
    TCollectionMarkScope marks;
    TTesselSearch::LoadFromXMLNode(element);
    mTitle = ChildText(element, QStringLiteral("title"));
    // Replaces the fixed id of this kind with a unique one. TComicSeriesSearch runs this check
    // first and then its own, which tests for a different constant.
    if (mID == QLatin1String("MORVANEIKVXML"))
        mID = GenerateUniqueID();
}

bool TComicSearch::ParseSearchResponse(const QString& reply)
{
    TCollectionMarkScope marks;
    return TTesselSearch::ParseSearchResponse(reply);
}

// Without ComicPrefs the answer is no, as for preview art, whereas the back cover defaults to
// dbAlways and so to yes.
bool TComicSearch::shouldDownloadFrontCover(TDataItem*) const
{
    return ComicPrefs && ComicPrefs->DownloadFrontCoverPref() == 1;
}

bool TComicSearch::shouldDownloadBackCover(TDataItem* item) const
{
    const int rule = ComicPrefs ? ComicPrefs->DownloadBackCoverPref() : dbAlways;
    if (rule == dbNever)
        return false;
    // Under this rule a null item counts as yes, because there is no comic yet to ask. A given
    // item must be a TComic whose wraparound box is checked; an unchecked comic or another item
    // type gives no.
    if (rule == dbWrapAround) {
        if (!item)
            return true;
        auto* comic = dynamic_cast<TComic*>(item);
        return comic && comic->WraparoundCover() == cbChecked;
    }
    return true;
}

bool TComicSearch::shouldDownloadPreviewArt(TDataItem*) const
{
    return ComicPrefs && ComicPrefs->DownloadPreviewArtPref() == 1;
}

// The base changes come first, so the filter works on the document they leave behind. The filter
// runs with updating set to false, and mUpdateItem supplies the current values; when it is null,
// text rows are compared with empty text.
void TComicSearch::ModifyResultXmlDocument(TXmlDocument& document)
{
    TTesselSearch::ModifyResultXmlDocument(document);
    FilterComicDetail(document, mUpdateItem, false);
}

// Two searches with empty titles are never equivalent here, so blank searches are not taken for
// one another.
bool TComicSearch::IsEquivalent(const TTesselSearch& other) const
{
    const auto* search = dynamic_cast<const TComicSearch*>(&other);
    return search && !mTitle.isEmpty() && mTitle == search->mTitle;
}

// The result of WriteDetailCriteria is passed on, so false means that no criteria were available
// for the request.
bool TComicSearch::WriteDetailBody(TKvxXmlStream& stream, QString&)
{
    return WriteDetailCriteria(stream);
}

// The order matters: the details marker wins even if the reply also contains "No Matches Found".
// The marker is matched without regard to case, the other text exactly. Anything else, an empty
// reply included, counts as ctMultiple.
void TComicSearch::DetermineMatchType(const QString& reply)
{
    if (reply.contains(QLatin1String("<script>details</script>"), Qt::CaseInsensitive))
        mMatchType = ctExact;
    else if (reply.contains(QLatin1String("No Matches Found")))
        mMatchType = ctNone;
    else
        mMatchType = ctMultiple;
}

// Marks the match as retrieved even if the detail has none of the elements below. A URL is
// replaced only when its element is present, so one known from the result list survives a detail
// that omits it; an element that is present but empty does overwrite it.
void TComicSearch::LoadDetailIntoMatch(TTesselMatch* match, const TXmlElement& detail)
{
    if (!match)
        return;
    match->mRetrieved = true;
    if (const TXmlElement front = detail.FindElement(QStringLiteral("coverfront"), false); !front.isNull())
        match->mFrontCoverUrl = front.Text();
    if (const TXmlElement back = detail.FindElement(QStringLiteral("coverback"), false); !back.isNull())
        match->mBackCoverUrl = back.Text();
    if (auto* issue = dynamic_cast<TIssueMatch*>(match)) {
        if (const TXmlElement art = FindOutsideMatch(detail, QStringLiteral("previewart")); !art.isNull())
            issue->mPreviewArtUrl = art.Text();
        // The backdrop is searched inside the series element only, and the null test keeps
        // FindElement from being called on a missing series.
        const TXmlElement series = detail.FindElement(QStringLiteral("series"), false);
        if (const TXmlElement backdrop = series.isNull() ? TXmlElement() : series.FindElement(QStringLiteral("backdrop"), false);
            !backdrop.isNull())
            issue->mSeriesBackdropUrl = backdrop.Text();
    }
}

// AddCriteriaMatch depends on the type made here: a TSeriesMatch gets an issue match nested inside
// it, while another type is filled in directly.
std::unique_ptr<TTesselMatch> TComicSearch::CreateMatch(TLogCallback logCallback) const
{
    return std::make_unique<TSeriesMatch>(std::move(logCallback));
}

void TComicSearch::PostProcess(const TXmlElement& element, TDataItem* item)
{
    TTesselSearch::PostProcess(element, item);
    auto* comic = dynamic_cast<TComic*>(item);
    TSection* story = comic ? comic->MainSection() : nullptr;
    if (!story)
        return;
    // Sorting uses the sequence numbers that came with the reply, so it must precede the update;
    // renumbering first would overwrite the order to sort by.
    story->Credits().SortBySequenceNumbers();
    story->Characters().SortBySequenceNumbers();
    story->Credits().UpdateSequenceNumbers();
    story->Characters().UpdateSequenceNumbers();
}

// Builds a finished match from criteria instead of from a server reply. For a series the setter
// runs twice, first on the series and then on its single issue, with the same temporary item, so
// values put there by the first call are visible to the second.
void TComicSearch::AddCriteriaMatch(const TCriteriaSetter& setter)
{
    std::unique_ptr<TTesselMatch> owned = CreateMatch(mLogCallback);
    TRootItem* root = CurrentRoot();
    // Serves only to generate the match XML and is destroyed on return, so a setter must not keep
    // the pointer. It is null when there is no current root, and setters have to cope with that.
    std::unique_ptr<TDataItem> item = root ? root->CreateDataItem(root, root) : nullptr;
    TTesselMatch* first = owned.get();
    TTesselMatch* finished = first;
    if (auto* series = dynamic_cast<TSeriesMatch*>(first)) {
        std::unique_ptr<TTesselMatch> issue = series->IssueSearch()->CreateMatch(mLogCallback);
        // The plain pointer is taken before AddMatch receives the owning one, because the issue
        // still has to be filled in after the hand-over.
        finished = issue.get();
        series->IssueSearch()->AddMatch(issue);
        const QUuid guid = QUuid::createUuid();
        if (!guid.isNull())
            series->SetID(guid.toString(QUuid::WithBraces).toUpper());
        if (setter)
            setter(this, series, item.get());
        series->mRetrieved = true;
        series->mCanExpand = true;
        series->GenerateMatchXML(*series, item.get());
    }
    // The series already has its id and XML at this point. If the list refuses it, the method
    // stops before the issue gets an id or the setter's values.
    if (!AddMatch(owned))
        return;
    const QUuid guid = QUuid::createUuid();
    if (!guid.isNull()) {
        // The same GUID stands on both sides of the bar, giving the form {X}|{X}. It is a new
        // GUID, so an issue does not share the one given to its series above.
        const QString text = guid.toString(QUuid::WithBraces).toUpper();
        finished->SetID(text + QLatin1Char('|') + text);
    }
    if (setter)
        setter(this, finished, item.get());
    // For a series match, first is the enclosing series and finished its issue. For other types
    // both names mean the same match, which is then passed as its own parent.
    finished->GenerateMatchXML(*first, item.get());
    finished->mRetrieved = true;
    finished->mCanExpand = false;
}

// The item is read again when a reply is filtered, so it must outlive that use or be replaced by a
// call with null. A null item resets mUpdateItem but keeps the title.
void TComicSearch::SetFromUpdateItem(TDataItem* item)
{
    mUpdateItem = item;
    if (item)
        mTitle = item->getValueAsStringByID(BookFieldID::dfTitle, true);
}

void TComicSearch::SetFromMatch(TTesselMatch* match)
{
    if (auto* series = dynamic_cast<TSeriesMatch*>(match))
        mTitle = series->mTitle;
    else if (auto* issue = dynamic_cast<TIssueMatch*>(match))
        mTitle = issue->mSeriesTitle;
}

// --- TComicSeriesSearch ---

TComicSeriesSearch::TComicSeriesSearch(TLogCallback logCallback) : TComicSearch(std::move(logCallback)) {}

std::unique_ptr<TTesselObject> TComicSeriesSearch::CreateNew(TLogCallback logCallback) const
{
    return std::make_unique<TComicSeriesSearch>(std::move(logCallback));
}

// Each level copies just its own fields after the base has built the object, so a field added to
// this class must be added here as well as in AddToXmlNode and LoadFromXMLNode.
std::unique_ptr<TTesselObject> TComicSeriesSearch::Copy(bool copyIDs) const
{
    std::unique_ptr<TTesselObject> object = TComicSearch::Copy(copyIDs);
    if (auto* copy = dynamic_cast<TComicSeriesSearch*>(object.get())) {
        copy->mQZSeriesID = mQZSeriesID;
        copy->mSeriesTitle = mSeriesTitle;
        copy->mIssueNumber = mIssueNumber;
    }
    return object;
}

void TComicSeriesSearch::AddToXmlNode(TXmlElement& element) const
{
    TComicSearch::AddToXmlNode(element);
    AddText(element, QStringLiteral("QZSeriesID"), QString::number(mQZSeriesID));
    AddText(element, QStringLiteral("seriestitle"), mSeriesTitle);
    AddText(element, QStringLiteral("issuenumber"), mIssueNumber);
}

void TComicSeriesSearch::LoadFromXMLNode(const TXmlElement& element)
{
    TComicSearch::LoadFromXMLNode(element);
    // Old lists carry the kind's fixed type id: no two loaded searches may share it.
    if (mID == QLatin1String("MORVANEIKVXMLSERIESSEARCH"))
        mID = GenerateUniqueID();
    // A missing id becomes 0, which BeforeSearch treats as no id, so the search then goes by
    // series title.
    mQZSeriesID = XmlIntegerOr(ChildText(element, QStringLiteral("QZSeriesID")), 0);
    mSeriesTitle = ChildText(element, QStringLiteral("seriestitle"));
    mIssueNumber = ChildText(element, QStringLiteral("issuenumber"));
}

// The issue number is left out: searches for "Star Pilot" 12 and "Star Pilot" 13 are equivalent if
// the other fields agree. Unlike in the base class, empty titles may match.
bool TComicSeriesSearch::IsEquivalent(const TTesselSearch& other) const
{
    const auto* search = dynamic_cast<const TComicSeriesSearch*>(&other);
    return search && mTitle == search->mTitle && mQZSeriesID == search->mQZSeriesID
        && mSeriesTitle == search->mSeriesTitle;
}

// Chooses the query that WriteQueryBody sends, so it has to run before it. The later test wins:
// with title "Star Pilot" and id 57 the type becomes 1, then 4, and only the id is sent. With
// neither it stays 0 and no query is written. The cast is needed because the method is const.
void TComicSeriesSearch::BeforeSearch() const
{
    auto* self = const_cast<TComicSeriesSearch*>(this);
    self->mSearchType = 0;
    if (!mSeriesTitle.isEmpty())
        self->mSearchType = 1;
    if (mQZSeriesID > 0)
        self->mSearchType = 4;
}

// Puts the series id where WriteDetailCriteria reads it, so the detail request asks for this
// match. The id is not put back afterwards, and a BeforeSearch that still finds it would choose
// type 4.
void TComicSeriesSearch::BeforeRetrieve(TTesselMatch* match)
{
    if (auto* series = dynamic_cast<TSeriesMatch*>(match))
        mQZSeriesID = series->mQZSeriesID;
}

void TComicSeriesSearch::LoadDetailIntoMatch(TTesselMatch* match, const TXmlElement& detail)
{
    TComicSearch::LoadDetailIntoMatch(match, detail);
    auto* series = dynamic_cast<TSeriesMatch*>(match);
    if (!series || detail.isNull())
        return;
    TCollectionMarkScope marks;
    // A series shown in full after its daily details already holds some of
    // its issues: each online issue is listed once.
    QSet<int> listed;
    // Only positive ids identify an online issue. With 101 and 102 listed, a detail holding 102,
    // 103, 0 and 0 adds 103 and both issues without an id.
    for (const TTesselMatch* match : series->IssueSearch()->Matches())
        if (const auto* issue = dynamic_cast<const TIssueMatch*>(match); issue && issue->mQZComicID > 0)
            listed.insert(issue->mQZComicID);
    for (const TXmlElement& element : detail.ElementsByTagName(QStringLiteral("issue"))) {
        auto issue = std::make_unique<TIssueMatch>(mLogCallback);
        issue->LoadFromXMLNode(element);
        if (issue->mQZComicID > 0 && listed.contains(issue->mQZComicID))
            continue;
        // Must stand before the move, which leaves issue null. It also catches an id repeated
        // within the same detail; a 0 stored here does no harm, since the test above ignores it.
        listed.insert(issue->mQZComicID);
        series->AddIssueMatch(std::move(issue));
    }
}

// Returns false, with nothing written, for every type other than 1 and 4, in particular the 0 that
// BeforeSearch sets when there are no criteria.
bool TComicSeriesSearch::WriteQueryBody(TKvxXmlStream& stream, QString&)
{
    if (mSearchType == 1) {
        stream.WriteLine(QStringLiteral("<query>"));
        stream.WriteElement(QStringLiteral("seriestitle"), mSeriesTitle.trimmed());
        stream.WriteLine(QStringLiteral("</query>"));
        return true;
    }
    if (mSearchType == 4) {
        stream.WriteLine(QStringLiteral("<query>"));
        stream.WriteElement(QStringLiteral("seriesid"), QString::number(mQZSeriesID));
        stream.WriteLine(QStringLiteral("</query>"));
        return true;
    }
    return false;
}

// Counts selected issues, not series: two series with three and one selected issues give 4.
int TComicSeriesSearch::GetSelectedMatchCount() const
{
    int count = 0;
    for (const TTesselMatch* match : mMatchList)
        if (const auto* series = dynamic_cast<const TSeriesMatch*>(match))
            count += series->IssueSearch()->GetSelectedMatchCount();
    return count;
}

std::unique_ptr<TTesselMatch> TComicSeriesSearch::CreateMatch(TLogCallback logCallback) const
{
    auto match = std::make_unique<TSeriesMatch>(std::move(logCallback));
    match->mAllIssuesShowing = true;
    return match;
}

// Looks among the series first and then inside each one's issue search, so callers can pass either
// kind of match.
TTesselMatch* TComicSeriesSearch::FindMatch(const TTesselMatch* match) const
{
    if (!match)
        return nullptr;
    if (TTesselMatch* own = TTesselSearch::FindMatch(match))
        return own;
    for (TTesselMatch* candidate : mMatchList) {
        if (const auto* series = dynamic_cast<const TSeriesMatch*>(candidate))
            if (TTesselMatch* issue = series->IssueSearch()->FindMatch(match))
                return issue;
    }
    return nullptr;
}

void TComicSeriesSearch::RemoveMatch(TTesselMatch* match)
{
    if (!match)
        return;
    // An issue is not in mMatchList itself, so the series that holds it has to be found first. An
    // issue found in none of them is ignored.
    if (dynamic_cast<TIssueMatch*>(match)) {
        for (TTesselMatch* candidate : mMatchList) {
            auto* series = dynamic_cast<TSeriesMatch*>(candidate);
            if (!series || series->IssueSearch()->IndexOf(match) < 0)
                continue;
            series->IssueSearch()->RemoveMatch(match);
            // A series does not outlive its last issue: going from two issues to one keeps it,
            // going from one to none removes it too. The return after that removal is essential,
            // because it changes the list this loop is walking.
            if (series->GetIssueMatchCount() > 0)
                return;
            TTesselSearch::RemoveMatch(series);
            return;
        }
        return;
    }
    TTesselSearch::RemoveMatch(match);
}

void TComicSeriesSearch::SetFromUpdateItem(TDataItem* item)
{
    TComicSearch::SetFromUpdateItem(item);
    auto* comic = dynamic_cast<TComic*>(item);
    TSection* story = comic ? comic->MainSection() : nullptr;
    // With a null item, or a comic without a series, the series title becomes empty, whereas the
    // base method keeps mTitle when the item is null.
    mSeriesTitle = story && story->Series() ? story->Series()->DisplayName() : QString();
}

// Sets only mSeriesTitle and does not call the base method, so mTitle keeps its value.
void TComicSeriesSearch::SetFromMatch(TTesselMatch* match)
{
    if (auto* series = dynamic_cast<TSeriesMatch*>(match))
        mSeriesTitle = series->mTitle;
    else if (auto* issue = dynamic_cast<TIssueMatch*>(match))
        mSeriesTitle = issue->mSeriesTitle;
}

TDataItem* TComicSeriesSearch::AddAsNewItem()
{
    TDataItem* item = TComicSearch::AddAsNewItem();
    auto* comic = dynamic_cast<TComic*>(item);
    if (!comic)
        return item;
    TSection* story = comic->MainSection();
    auto* root = dynamic_cast<TBookItemRoot*>(CurrentRoot());
    if (story && root && root->SeriesList()) {
        if (mQZSeriesID > 0)
            story->SetSeries(root->SeriesList()->GetLookupItemByKvxID(mQZSeriesID));
        // Asking the story again covers both a search without an id and an id lookup that gave
        // nothing. A series already set is not overridden by name.
        if (!story->Series())
            story->SetSeries(root->SeriesList()->GetLookupItemByName(mSeriesTitle));
    }
    // Comes after the series assignment so that the change is covered by the marking; an item that
    // is not a TComic has already been returned unmarked.
    comic->MarkDirtyAndModify();
    return item;
}

void TComicSeriesSearch::Reset()
{
    TComicSearch::Reset();
    mShowAllIssues = false;
}

int TComicSeriesSearch::getFilteredMatchCount(TShowItems show) const
{
    int count = 0;
    for (const TTesselMatch* match : mMatchList) {
        const auto* series = dynamic_cast<const TSeriesMatch*>(match);
        if (!series)
            continue;
        // A series whose issues are not retrieved counts under every filter, since its issues
        // cannot be judged yet. A retrieved one counts if an issue fits, or if its own collection
        // state does: an owned series with no owned issue still counts under siOwned.
        const bool owned = show == siAll || !series->mRetrieved
            || series->IssueSearch()->getFilteredMatchCount(show) > 0
            || (series->AlreadyInCollection() && show == siOwned)
            || (!series->AlreadyInCollection() && show == siNotOwned);
        if (owned && series->PassSearchFilter(this))
            ++count;
    }
    return count;
}

QString TComicSeriesSearch::getStatusString(TShowItems show) const
{
    // This key is not in the table of this unit, so the text comes from OnlineText.
    if (!mSearched)
        return ComicSearchText("IDS_36");
    if (mMatchList.empty())
        return ComicSearchText("strNoSeriesMatches");
    // With a single series the status is about its issues, because "1 of 1 series" would tell the
    // user nothing.
    if (mMatchList.size() == 1) {
        const auto* series = dynamic_cast<const TSeriesMatch*>(mMatchList.front());
        return series ? series->IssueSearch()->getStatusString(show) : QString();
    }
    return FormatMatchCounts(ComicSearchText("strSeriesMatches"), getFilteredMatchCount(show), GetMatchCount());
}

bool TComicSeriesSearch::WriteDetailCriteria(TKvxXmlStream& stream)
{
    // Only a negative id is refused, before anything is written; 0 is sent as it is, while
    // BeforeSearch needs an id above 0.
    if (mQZSeriesID < 0)
        return false;
    stream.WriteLine(QStringLiteral("<detail>"));
    stream.WriteElement(QStringLiteral("seriesid"), QString::number(mQZSeriesID));
    stream.WriteLine(QStringLiteral("</detail>"));
    return true;
}
