// One search against the online reference database: request, reply,
// matches, details, covers and the saved form.
#include "online/cTesselSearch.h"
#include "online/OnlineXml.h"

#include "model/CollectionThread.h"
#include "model/cRootItem.h"
#include "online/OnlineTexts.h"
#include "services/DateUtils.h"
#include "services/Logger.h"
#include "services/XmlUtils.h"

#include <QUuid>
#include <libxml/tree.h>

#include <algorithm>

namespace {
// Replaces every "%s" in the text, not just the first. The inserted value isn't scanned again, so
// a title that itself contains "%s" comes through unchanged.
QString FormatS(QString text, const QString& value)
{
    return text.replace(QLatin1String("%s"), value);
}

// The XML text of an element and everything in it.
} // namespace

// Fills two "%d" places by position: each replace takes the first one still left, so the shown
// count must go in before the total. With "%d of %d", 3 and 10, the text becomes "3 of %d" and
// then "3 of 10". The text must hold both places.
QString FormatMatchCounts(QString text, int shown, int total)
{
    text.replace(text.indexOf(QLatin1String("%d")), 2, QString::number(shown));
    text.replace(text.indexOf(QLatin1String("%d")), 2, QString::number(total));
    return text;
}

// Ownership half of the test for a visible match; GetShownMatchCount and FillMatchList combine it
// with PassSearchFilter. A null match fails in every mode, and a mode other than siOwned or
// siNotOwned lets all other matches through.
bool PassesOwnership(const TTesselMatch* match, TShowItems show)
{
    if (!match)
        return false;
    if (show == siOwned)
        return match->AlreadyInCollection();
    if (show == siNotOwned)
        return !match->AlreadyInCollection();
    return true;
}

// Copy returns the base type, so the result is cast before ownership moves. If the cast fails, the
// base pointer still owns the object and frees it, and the caller gets null.
std::unique_ptr<TTesselSearch> CopySearch(const TTesselSearch& search)
{
    std::unique_ptr<TTesselObject> copy = search.Copy(true);
    auto* typed = dynamic_cast<TTesselSearch*>(copy.get());
    if (!typed)
        return nullptr;
    // Released only after the cast has succeeded; from here the returned pointer is the sole
    // owner.
    copy.release();
    return std::unique_ptr<TTesselSearch>(typed);
}

// Serializes the element through a temporary libxml2 buffer, without added indentation or line
// breaks. A null element or a failed buffer allocation gives an empty string. ParseMatchList uses
// this to keep each result's own detail as text in mXML.
QString ElementXml(const TXmlElement& element)
{
    if (element.isNull())
        return QString();
    xmlBufferPtr buffer = xmlBufferCreate();
    if (!buffer)
        return QString();
    xmlNodeDump(buffer, element.node()->doc, element.node(), 0, 0);
    // This constructor copies the bytes, which is why the buffer can be freed on the next line
    // before the text is decoded.
    const QByteArray bytes(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    xmlBufferFree(buffer);
    return QString::fromUtf8(bytes);
}

// --- The collection as a worker sees it ---

namespace {
// Both variables exist once per thread, so a scope opened on a worker is invisible to the
// collection thread and to other workers, and no locking is needed.
thread_local const TCollectionSnapshot* tSnapshot = nullptr;
thread_local int tNestedSearches = 0;
} // namespace

// Makes the snapshot current for this thread and remembers the one it replaces, so scopes can
// nest. The shared pointer held here keeps the snapshot alive while the raw thread pointer refers
// to it. Scopes must end in the reverse order of their creation, on the thread that created them.
TCollectionSnapshotScope::TCollectionSnapshotScope(std::shared_ptr<const TCollectionSnapshot> snapshot)
    : mSnapshot(std::move(snapshot))
    , mOuter(tSnapshot)
{
    tSnapshot = mSnapshot.get();
}

TCollectionSnapshotScope::~TCollectionSnapshotScope()
{
    tSnapshot = mOuter;
}

// Null means that no scope is open on this thread, or that the innermost one was given an empty
// snapshot.
const TCollectionSnapshot* TCollectionSnapshotScope::Current()
{
    return tSnapshot;
}

// While at least one of these exists on the thread, newly constructed searches skip the collection
// refill. A counter rather than a flag lets scopes nest: with two open, ending the inner one
// leaves 1 and Active() stays true.
TNestedSearchScope::TNestedSearchScope()
{
    ++tNestedSearches;
}

TNestedSearchScope::~TNestedSearchScope()
{
    --tNestedSearches;
}

bool TNestedSearchScope::Active()
{
    return tNestedSearches > 0;
}

// --- TTesselSearch ---

TTesselSearch::TTesselSearch(TLogCallback logCallback)
    : TTesselObject(std::move(logCallback))
    , mCreated(GetUnixTimeUTC())
{
    // Duplicate checks made for this search see the current tab. A worker
    // never touches the collection (its searches see a snapshot), and the
    // parts of a search share the refill of the search itself: a copy of a
    // hundred series results must not walk a large collection a hundred times.
    if (TNestedSearchScope::Active() || !OnCollectionThread())
        return;
    // Without a current root there is nothing to filter, and the search is still usable.
    if (TRootItem* root = CurrentRoot())
        root->FilterDatabase(root->ActiveCollection());
}

TTesselSearch::~TTesselSearch()
{
    FreeMatches();
}

// The list owns its matches through raw pointers, while the id index and mBestMatch only refer to
// them. All three are emptied together, or the latter two would point at deleted matches.
void TTesselSearch::FreeMatches()
{
    for (TTesselMatch* match : mMatchList)
        delete match;
    mMatchList.clear();
    mMatchByUniqueID.clear();
    mBestMatch = nullptr;
}

// Deep copy: the base creates the object, this level adds the search fields, and every match is
// copied rather than shared, since each search deletes its own matches. If the base returns
// something that isn't a TTesselSearch, it is handed back without these fields.
std::unique_ptr<TTesselObject> TTesselSearch::Copy(bool copyIDs) const
{
    // Held until the method returns, so searches constructed along the way, including those made
    // while matches are copied, don't refill the collection filter.
    const TNestedSearchScope nested;
    std::unique_ptr<TTesselObject> object = TTesselObject::Copy(copyIDs);
    auto* copy = dynamic_cast<TTesselSearch*>(object.get());
    if (!copy)
        return object;
    copy->mSearchType = mSearchType;
    copy->mMatchType = mMatchType;
    copy->mSearched = mSearched;
    copy->mSuccess = mSuccess;
    copy->mSelected = mSelected;
    copy->mUpdateItem = mUpdateItem;
    copy->mKvxBarcodeID = mKvxBarcodeID;
    copy->mDirty = mDirty;
    // Overwrites the time that the constructor took, so a copy keeps the age of its source.
    copy->mCreated = mCreated;
    for (const TTesselMatch* match : mMatchList) {
        std::unique_ptr<TTesselObject> matchObject = match->Copy(copyIDs);
        std::unique_ptr<TTesselMatch> matchCopy(dynamic_cast<TTesselMatch*>(matchObject.release()));
        if (matchCopy)
            copy->AddMatch(matchCopy);
    }
    return object;
}

// Falls back to the first match while no best one has been calculated, and returns null only when
// there are no matches.
TTesselMatch* TTesselSearch::GetBestMatch() const
{
    if (mBestMatch)
        return mBestMatch;
    return mMatchList.empty() ? nullptr : mMatchList.front();
}

int TTesselSearch::GetSelectedMatchCount() const
{
    return int(std::count_if(mMatchList.begin(), mMatchList.end(), [](const TTesselMatch* m) { return m->mSelected; }));
}

TTesselMatch* TTesselSearch::GetSelectedMatch() const
{
    const int index = GetSelectedMatchIdx();
    return index < 0 ? nullptr : mMatchList[size_t(index)];
}

// Returns the first selected match in list order even when several are selected, or -1 for none.
// GetSelectedMatch builds on it; use GetSelectedMatchCount to tell one selection from many.
int TTesselSearch::GetSelectedMatchIdx() const
{
    for (size_t i = 0; i < mMatchList.size(); ++i)
        if (mMatchList[i]->mSelected)
            return int(i);
    return -1;
}

// Applies the same two tests as FillMatchList, so the count in the status text agrees with the
// list that is filled for the same mode. Keep the two in step.
int TTesselSearch::GetShownMatchCount(TShowItems show) const
{
    return int(std::count_if(mMatchList.begin(), mMatchList.end(), [this, show](const TTesselMatch* m) {
        return PassesOwnership(m, show) && m->PassSearchFilter(this);
    }));
}

TTesselMatch* TTesselSearch::getMatch(int index) const
{
    return index >= 0 && index < int(mMatchList.size()) ? mMatchList[size_t(index)] : nullptr;
}

// Takes ownership in every case but a null argument: the match either moves into the list or, as a
// duplicate, is deleted here. The caller's pointer is empty afterwards, so a raw pointer taken
// beforehand may be used only if this returned true.
bool TTesselSearch::AddMatch(std::unique_ptr<TTesselMatch>& match)
{
    if (!match)
        return false;
    // Only this list counts, as its own index tells.
    if (mMatchByUniqueID.contains(match->UniqueID())) {
        match.reset();
        return false;
    }
    // The index is filled first because release() on the next line empties the pointer it reads
    // from.
    mMatchByUniqueID.insert(match->UniqueID(), match.get());
    mMatchList.push_back(match.release());
    return true;
}

// Looks up by unique id, not by address, so a match from a copy or another search can find its
// counterpart here. IndexOf and RemoveMatch compare addresses instead.
TTesselMatch* TTesselSearch::FindMatch(const TTesselMatch* match) const
{
    return match ? mMatchByUniqueID.value(match->UniqueID(), nullptr) : nullptr;
}

// Deletes the match, so the caller's pointer is dead afterwards. One that isn't in this list is
// left alone and not deleted.
void TTesselSearch::RemoveMatch(TTesselMatch* match)
{
    const auto it = std::find(mMatchList.begin(), mMatchList.end(), match);
    if (it == mMatchList.end())
        return;
    mMatchList.erase(it);
    // The id must be read before the match is deleted at the end.
    mMatchByUniqueID.remove(match->UniqueID());
    if (mBestMatch == match)
        mBestMatch = nullptr;
    delete match;
}

int TTesselSearch::IndexOf(const TTesselMatch* match) const
{
    const auto it = std::find(mMatchList.begin(), mMatchList.end(), match);
    return it == mMatchList.end() ? -1 : int(it - mMatchList.begin());
}

// The comparison is strict, so the earliest of equal scores wins: scores 40, 75, 75 choose the
// second match. A score of 0 can win, since the start value is -1, but when no match scores above
// -1 the previous mBestMatch stays.
void TTesselSearch::CalculateBestMatch()
{
    int best = -1;
    for (TTesselMatch* match : mMatchList) {
        if (match->mScore > best) {
            best = match->mScore;
            mBestMatch = match;
        }
    }
}

// --- Requests ---

bool TTesselSearch::BuildSearchRequest(TKvxXmlStream& stream, QString& errorText)
{
    TKVXAlmanexXML::WriteTesselXMLHeaderV2(stream, GetSearchAction());
    stream.WriteLine(QStringLiteral("<data>"));
    stream.WriteElement(QStringLiteral("lang"), GetDataLang());
    if (!WriteQueryBody(stream, errorText))
        return false;
    stream.WriteLine(QStringLiteral("</data>"));
    TKVXAlmanexXML::WriteTesselXMLFooterV2(stream);
    return true;
}

// Same envelope as the search request, with the extra detail fields written ahead of the detail
// body. RetrieveMatch calls BeforeRetrieve first, so the match being asked for is known by the
// time the body is written.
bool TTesselSearch::BuildDetailRequest(TKvxXmlStream& stream, QString& errorText)
{
    TKVXAlmanexXML::WriteTesselXMLHeaderV2(stream, GetDetailAction());
    stream.WriteLine(QStringLiteral("<data>"));
    stream.WriteElement(QStringLiteral("lang"), GetDataLang());
    WriteExtraDetailBody(stream);
    if (!WriteDetailBody(stream, errorText))
        return false;
    stream.WriteLine(QStringLiteral("</data>"));
    TKVXAlmanexXML::WriteTesselXMLFooterV2(stream);
    return true;
}

// Runs a whole search: build the request, post it, decide the match type, parse the reply and, for
// an exact result, fetch what the match still lacks. It returns true once a reply was parsed as a
// result, even one with no matches. A request that can't be built or sent returns before the GUI
// callback; an aborted one still reaches it.
bool TTesselSearch::SearchOnline(bool preview, bool)
{
    // Set before anything can fail, so a failed run also counts as searched and getStatusString no
    // longer answers with the "not searched" text.
    mSearched = true;
    // An error of an earlier run is not this run's.
    ClearLastError();
    TKvxXmlStream stream;
    BeforeSearch();
    Log(OnlineText("IDS_206") + GetDisplayString());
    QString errorText;
    if (!BuildSearchRequest(stream, errorText)) {
        Log(errorText);
        return false;
    }
    QString reply;
    if (!PostXmlRequest(GetSearchUrl(), stream, reply)) {
        Error(OnlineFailureText(mHttpErrorCode, mStatusCode), 0);
        mLastSearchError = aeSearchError;
        return false;
    }
    bool result = false;
    // An abort during the transfer discards the reply unparsed, and result stays false.
    if (!mAborted) {
        // Must come before the parse, because ParseSearchResponse picks the exact or the list
        // parser by mMatchType.
        DetermineMatchType(reply);
        CreateXmlDocument();
        InitInfoNode();
        if (ParseSearchResponse(reply)) {
            result = true;
            if (mMatchType == ctExact) {
                // The abort flag is tested again before each match, since every round may start
                // further transfers. RetrieveMatch replaces and frees the shared XML document, so
                // nothing in this loop may rely on the search reply still being loaded.
                for (size_t i = 0; i < mMatchList.size() && !mAborted; ++i) {
                    TTesselMatch* match = mMatchList[i];
                    // A match whose detail came with the reply needs only its covers. In preview
                    // mode even those are skipped unless the match asks for preview covers.
                    if (!match->mRetrieved)
                        RetrieveMatch(match, true, true, preview, true);
                    else if (!preview || match->GetDownloadPreviewCovers())
                        DownloadCovers(match->mFrontCoverUrl, match->mBackCoverUrl, match->mFrontCoverFile,
                                       match->mBackCoverFile);
                }
            }
        }
        FreeXmlDocument();
    }
    if (!mLastError.isEmpty())
        Error(mLastError, mLastErrorCode);
    else if (result)
        LogMatchSummary();
    GUICallBack(this, sgSearched);
    return result;
}

bool TTesselSearch::ParseSearchResponse(const QString& reply)
{
    // Lets the method be called on a reply without going through SearchOnline; mMatchType must
    // still have been set.
    if (!mXmlDocument)
        CreateXmlDocument();
    if (!TKVXAlmanexXML::ParseXmlV2(reply, *mXmlDocument, mLastError, mLastErrorCode)) {
        mLastSearchError = aeSearchError;
        return false;
    }
    // A reply that could not be unpacked was already reported; it is no
    // result list, and the search did not succeed.
    const TXmlElement root = mXmlDocument->DocumentElement();
    if (root && root.TagName() == QLatin1String("msg")) {
        mLastSearchError = aeSearchError;
        return false;
    }
    if (mMatchType == ctExact)
        ParseExactMatch();
    else
        ParseMatchList();
    return true;
}

void TTesselSearch::LoadMatchID(TTesselMatch* match, const TXmlElement& element)
{
    const TXmlElement id = element.FindElement(QStringLiteral("id"), false);
    if (id)
        match->SetID(id.Text());
}

// Turns each listed match element into a TTesselMatch. Entries with an embedded detail block are
// loaded at once and marked retrieved; the others carry only id, description and extra fields
// until RetrieveMatch fetches the rest.
void TTesselSearch::ParseMatchList()
{
    const TXmlElement root = mXmlDocument ? mXmlDocument->DocumentElement() : TXmlElement();
    if (!root)
        return;
    const QString tag = CollectionItemTag();
    const QString infoTag = tag + QStringLiteral("info");
    // The results are the match elements that the reply lists: a match
    // block inside a result's own detail is part of that detail.
    std::vector<TXmlElement> elements;
    for (const TXmlElement& element : root.ElementsByTagName(QStringLiteral("match"))) {
        bool nested = false;
        // Walks up from the element and stops below the root, so the root's own tag never counts
        // as nesting. For root > match > info > match, the inner one meets the info element first
        // and is dropped, while the outer one reaches the root and stays.
        for (TXmlElement parent = element.Parent(); parent && !(parent == root); parent = parent.Parent())
            if (parent.TagName() == QLatin1String("match") || parent.TagName() == infoTag) {
                nested = true;
                break;
            }
        if (!nested)
            elements.push_back(element);
    }
    for (const TXmlElement& element : elements) {
        std::unique_ptr<TTesselMatch> owned = CreateMatch(mLogCallback);
        TTesselMatch* match = owned.get();
        LoadMatchID(match, element);
        match->mDescription = match->Localize(HTMLDecode(ChildText(element, QStringLiteral("description"))));
        match->LoadExtraMatchFields(element);
        // Past this line the match belongs to the list. When either test fails it is deleted, by
        // AddMatch or at the end of this round, so match must not be touched after the continue.
        if (!CanAdd(match) || !AddMatch(owned))
            continue;
        const TXmlElement detail = element.FindElement(infoTag, false);
        if (detail) {
            match->mXML = ElementXml(detail);
            match->mFrontCoverUrl = detail.FindElement(QStringLiteral("coverfront"), false).Text();
            match->mBackCoverUrl = detail.FindElement(QStringLiteral("coverback"), false).Text();
            LoadDetailIntoMatch(match, detail);
            match->UpdateFromMatchXML();
            match->mRetrieved = true;
        }
    }
}

// Handles a reply that describes one item directly. The item element may be the root itself or lie
// below it; without it, the match is still added and selected, but keeps only its description and
// isn't marked retrieved.
void TTesselSearch::ParseExactMatch()
{
    const TXmlElement root = mXmlDocument ? mXmlDocument->DocumentElement() : TXmlElement();
    const TXmlElement element = root ? root.FindElement(QStringLiteral("match"), false) : TXmlElement();
    if (!element)
        return;
    std::unique_ptr<TTesselMatch> owned = CreateMatch(mLogCallback);
    TTesselMatch* match = owned.get();
    match->mDescription = match->Localize(HTMLDecode(ChildText(element, QStringLiteral("description"))));
    const TXmlElement item = root.TagName() == CollectionItemTag() ? root : root.FindElement(CollectionItemTag(), false);
    if (item) {
        // The queryid is preferred and the plain id is only the fallback. When both are empty, the
        // match keeps the id it was created with.
        QString id = item.FindElement(QStringLiteral("queryid"), false).Text();
        if (id.isEmpty())
            id = item.FindElement(QStringLiteral("id"), false).Text();
        if (!id.isEmpty())
            match->SetID(id);
        match->LoadExtraMatchFields(element);
    }
    // As in ParseMatchList, a refused match is already gone or about to be, so selection and
    // detail wait until it has been accepted.
    if (!CanAdd(match) || !AddMatch(owned))
        return;
    match->mSelected = true;
    if (item) {
        // Keeps the whole reply as the match's XML, whereas a list result keeps only its own
        // detail element.
        match->mXML = mXmlDocument->ToString(false);
        LoadDetailIntoMatch(match, root);
        match->UpdateFromMatchXML();
        match->mRetrieved = true;
    }
}

// Picks one of four texts: nothing passes the filter, several do, exactly one does and a match is
// selected, or exactly one does without a selection. The selected match is looked up in the full
// list, not among the filtered ones.
void TTesselSearch::LogMatchSummary()
{
    const int count = getFilteredMatchCount(siAll);
    if (count < 1) {
        Log(OnlineText("IDS_197"));
    } else if (count > 1) {
        Log(OnlineText("IDS_196").replace(QLatin1String("%d"), QString::number(count)));
    } else if (const TTesselMatch* selected = GetSelectedMatch()) {
        Log(FormatS(OnlineText("IDS_194"), selected->GetDisplayString()));
    } else {
        Log(OnlineText("IDS_195"));
    }
}

// Fetches the detail of one match and loads it, using the search's shared XML document and error
// fields. Both are reset on entry and the document is freed on exit, so an earlier error or
// document doesn't survive the call. An already retrieved match causes no request.
void TTesselSearch::RetrieveMatch(TTesselMatch* match, bool, bool, bool preview, bool)
{
    if (!match)
        return;
    Log(FormatS(OnlineText("IDS_207"), match->mDescription));
    mLastError.clear();
    mLastErrorCode = 0;
    CreateXmlDocument();
    InitInfoNode();
    if (!match->mRetrieved) {
        BeforeRetrieve(match);
        TKvxXmlStream stream;
        QString errorText;
        if (!BuildDetailRequest(stream, errorText)) {
            Log(errorText);
        } else {
            QString reply;
            if (PostXmlRequest(GetDetailUrl(), stream, reply)) {
                // An unreadable reply is no detail: nothing is loaded, so
                // nothing empty is added from it.
                if (ParseReply(reply, *mXmlDocument, mLastError, mLastErrorCode)) {
                    match->mXML = mXmlDocument->ToString(false);
                    LoadDetailIntoMatch(match, mXmlDocument->DocumentElement());
                    if (match->GetDownloadPreviewCovers() || !preview)
                        DownloadCovers(match->mFrontCoverUrl, match->mBackCoverUrl, match->mFrontCoverFile,
                                       match->mBackCoverFile);
                    // Asked with null because at this point the detail belongs to a match and not
                    // to a collection item.
                    if (shouldDownloadBackdrop(nullptr))
                        DownloadToTempFile(match->mBackdropUrl, match->mBackdropFile);
                } else {
                    mLastSearchError = aeSearchError;
                }
            } else {
                // The transfer failed: said once, as a search says it.
                if (mLastError.isEmpty())
                    mLastError = OnlineFailureText(mHttpErrorCode, mStatusCode);
                mLastSearchError = aeSearchError;
            }
        }
    }
    if (!mLastError.isEmpty())
        Error(mLastError, mLastErrorCode);
    else
        Log(OnlineText("IDS_208"));
    FreeXmlDocument();
}

// Stable, so matches that compare equal keep their order. Indexes from IndexOf or
// GetSelectedMatchIdx are outdated afterwards, but pointers and the id index stay valid because
// only the list order changes.
void TTesselSearch::SortMatches()
{
    std::stable_sort(mMatchList.begin(), mMatchList.end(),
                     [](const TTesselMatch* a, const TTesselMatch* b) { return CompareByUniqueID(a, b) < 0; });
}

void TTesselSearch::FillMatchList(TTesselMatchRefList& list, TShowItems show) const
{
    for (TTesselMatch* match : mMatchList)
        if (PassesOwnership(match, show) && match->PassSearchFilter(this))
            list.Add(match);
}

// Builds a match from entered values instead of a reply. The setter fills the match and a
// temporary item, and GenerateMatchXML turns them into the XML that a retrieved match would have.
void TTesselSearch::AddCriteriaMatch(const TCriteriaSetter& setter)
{
    std::unique_ptr<TTesselMatch> owned = CreateMatch(mLogCallback);
    TTesselMatch* match = owned.get();
    const QUuid guid = QUuid::createUuid();
    if (!guid.isNull())
        match->SetID(guid.toString(QUuid::WithBraces).toUpper());
    TRootItem* root = CurrentRoot();
    std::unique_ptr<TDataItem> item;
    if (root && root->ItemList()) {
        // The item is created through the collection's list and taken out again at once, so it
        // serves as scratch space without staying in the collection. With no root or no new item
        // it remains null, and the setter has to cope with that.
        TDataItem* added = root->ItemList()->AddNew();
        if (added)
            item = root->ItemList()->Extract(added);
    }
    if (setter)
        setter(this, match, item.get());
    // Marked as retrieved so that RetrieveMatch doesn't ask the server for a match that was made
    // here.
    match->mRetrieved = true;
    match->mCanExpand = false;
    match->GenerateMatchXML(*match, item.get());
    // The scratch item is destroyed here; a setter must not leave pointers to it in the match.
    item.reset();
    AddMatch(owned);
}

// Creates an item in the collection and makes it both the current one and this search's
// mUpdateItem. The list keeps ownership of the returned pointer. Null means there is no collection
// or no item could be added, and mUpdateItem is then unchanged.
TDataItem* TTesselSearch::AddAsNewItem()
{
    TRootItem* root = CurrentRoot();
    if (!root || !root->ItemList())
        return nullptr;
    TDataItem* item = root->ItemList()->AddNew();
    if (!item)
        return nullptr;
    mUpdateItem = item;
    root->ItemList()->SetItemIndex(item);
    root->AllocateIndex();
    item->SetDefaults();
    item->CreateThumbnail();
    item->MarkDirtyAndModify();
    // Called with a null element, as no reply belongs to this item; PreProcess overrides must
    // accept that.
    PreProcess(TXmlElement(), item);
    return item;
}

void TTesselSearch::UpdateFromSearch(TDataItem* item)
{
    if (item)
        item->MarkDirtyAndModify();
}

void TTesselSearch::AddMatchesToXmlNode(TXmlElement& element) const
{
    TXmlElement list = element.AppendChild(QStringLiteral("matchlist"));
    for (const TTesselMatch* match : mMatchList) {
        TXmlElement matchElement = list.AppendChild(QStringLiteral("match"));
        match->AddToXmlNode(matchElement);
    }
}

// Brings front cover, back cover and backdrop of the item in line with the match. Each image that
// isn't to be downloaded is cleared on the item rather than left as it was, so a shouldDownload
// answer of false removes an existing reference.
void TTesselSearch::UpdateImages(TDataItem* item, TTesselMatch* match)
{
    if (!item || !match)
        return;
    TRootItem* root = CurrentRoot();
    TDataField* frontField = root ? root->getFrontCoverField() : nullptr;
    TDataField* backField = root ? root->getBackCoverField() : nullptr;
    if (shouldDownloadFrontCover(item)) {
        // DownloadImageForItem works on a local copy of the file name and may change it. The
        // result is written back to the match and the item, so both name the same file; the other
        // two images follow the same pattern.
        QString file = match->GetFrontCoverFile();
        DownloadImageForItem(item, match->GetFrontCoverUrl(), file, QLatin1Char('f'));
        match->mFrontCoverFile = file;
        if (frontField)
            item->updateFileref(frontField, file);
    } else if (frontField) {
        item->updateFileref(frontField, QString());
    }
    if (shouldDownloadBackCover(item)) {
        QString file = match->mBackCoverFile;
        DownloadImageForItem(item, match->mBackCoverUrl, file, QLatin1Char('b'));
        match->mBackCoverFile = file;
        if (backField)
            item->updateFileref(backField, file);
    } else if (backField) {
        item->updateFileref(backField, QString());
    }
    if (shouldDownloadBackdrop(item)) {
        QString file = match->mBackdropFile;
        DownloadImageForItem(item, match->mBackdropUrl, file, QLatin1Char('d'));
        match->mBackdropFile = file;
        item->SetBackdrop(file);
    } else {
        item->SetBackdrop(QString());
    }
    // Comes last so that the thumbnail is made after all three image references have their final
    // values.
    item->CreateThumbnail();
}

// Keeps the matches but marks them as neither retrieved nor selected, so their details will be
// requested again. It also lifts an earlier abort, which would otherwise make the next search
// discard its reply.
void TTesselSearch::Reset()
{
    mSearched = false;
    mLastSearchError = aeNone;
    ClearLastError();
    for (TTesselMatch* match : mMatchList) {
        match->mRetrieved = false;
        match->mSelected = false;
    }
    ClearAborted();
}

// Forgets the matches without deleting them, so it suits only a caller that has taken the pointers
// over. ClearAndFree is the variant that deletes them.
void TTesselSearch::Clear()
{
    mSearched = false;
    mMatchList.clear();
    mMatchByUniqueID.clear();
    mBestMatch = nullptr;
}

void TTesselSearch::ClearAndFree()
{
    mSearched = false;
    FreeMatches();
}

// Returns the search to its unsearched state: Reset clears errors, flags and the abort, then the
// matches themselves are deleted.
void TTesselSearch::ResetAndClearMatches()
{
    Reset();
    ClearAndFree();
}

int TTesselSearch::getFilteredMatchCount(TShowItems) const
{
    return int(std::count_if(mMatchList.begin(), mMatchList.end(),
                             [this](const TTesselMatch* m) { return m && m->PassSearchFilter(this); }));
}

// The first fitting answer wins: not searched yet, then the last error, then the counts. An error
// therefore hides the counts even when matches are present.
QString TTesselSearch::getStatusString(TShowItems show) const
{
    if (!mSearched)
        return OnlineText("IDS_36");
    if (!mLastError.isEmpty())
        return mLastError;
    return FormatMatchCounts(OnlineText("strNrMatches"), GetShownMatchCount(show), GetMatchCount());
}

void TTesselSearch::ModifyResultXmlDocument(TXmlDocument& document)
{
    RemoveFirstMatchElement(document);
}

// --- Saved form ---

void TTesselSearch::AddToXmlNode(TXmlElement& element) const
{
    AddText(element, QStringLiteral("name"), mName);
    AddText(element, QStringLiteral("id"), mID);
    BeforeSearch();
    AddText(element, QStringLiteral("searchtype"), QString::number(mSearchType));
    AddText(element, QStringLiteral("searched"), mSearched ? QStringLiteral("1") : QStringLiteral("0"));
    AddText(element, QStringLiteral("kvxbarcodeid"), QString::number(mKvxBarcodeID));
    AddText(element, QStringLiteral("dirty"), mDirty ? QStringLiteral("1") : QStringLiteral("0"));
    AddText(element, QStringLiteral("created"), QString::number(mCreated));
    AddMatchesToXmlNode(element);
}

void TTesselSearch::LoadFromXMLNode(const TXmlElement& element)
{
    SetID(ChildText(element, QStringLiteral("id")));
    bool isNumber = false;
    const int type = ChildText(element, QStringLiteral("searchtype")).trimmed().toInt(&isNumber);
    // Missing or unreadable text gives search type 0 instead of failing the load.
    mSearchType = isNumber ? std::uint8_t(type) : 0;
    mName = ChildText(element, QStringLiteral("name"));
    const TXmlElement list = element.FirstChildElement(QStringLiteral("matchlist"));
    for (const TXmlElement& matchElement : list.ChildElements(QStringLiteral("match"))) {
        std::unique_ptr<TTesselMatch> owned = CreateMatch(mLogCallback);
        TTesselMatch* match = owned.get();
        // A new match's unique id is its own: no earlier match can share it,
        // so no look through them (a saved list of thousands loads in
        // linear time).
        mMatchList.push_back(owned.release());
        LoadMatchID(match, matchElement);
        match->LoadFromXMLNode(matchElement);
        match->UpdateFromMatchXML();
    }
    mSearched = ChildText(element, QStringLiteral("searched")) == QLatin1String("1");
    const TXmlElement barcodeID = element.FirstChildElement(QStringLiteral("kvxbarcodeid"));
    // A saved form without this element also has its dirty flag ignored: the search is marked
    // dirty with barcode id -1. When the element exists but isn't a number, the id is -1 too, yet
    // the saved flag is used.
    if (barcodeID) {
        const int value = barcodeID.Text().trimmed().toInt(&isNumber);
        mKvxBarcodeID = isNumber ? value : -1;
        mDirty = ChildText(element, QStringLiteral("dirty")) == QLatin1String("1");
    } else {
        mDirty = true;
        mKvxBarcodeID = -1;
    }
    const qint64 created = ChildText(element, QStringLiteral("created")).trimmed().toLongLong(&isNumber);
    // A saved search without a readable creation time counts as created now.
    mCreated = isNumber ? created : GetUnixTimeUTC();
}
