// One result of an online search, its thumbnail, its saved form, and the
// non-owning list whose details are fetched as a progress process.
#include "online/cTesselSearch.h"
#include "online/OnlineXml.h"

#include "model/cRootItem.h"
#include "online/OnlineTexts.h"
#include "services/BackgroundTransfer.h"
#include "services/Logger.h"
#include "services/XmlUtils.h"

#include <QRegularExpression>
#include <libxml/tree.h>

#include <algorithm>

namespace {
void Trace(const QString& text)
{
    LogMessage(text, false, kLogTrace, CurrentLogLevel());
}

// "]]>" would end a CDATA section early, so AddToXmlNode saves it as the second text and
// LoadFromXMLNode turns it back.
const QString kCDataEnd = QStringLiteral("]]>");
const QString kCDataEndSaved = QStringLiteral("]]XXX");
} // namespace

TTesselMatch::TTesselMatch(TLogCallback logCallback) : TTesselObject(std::move(logCallback)) {}

// The thumbnail thread's callbacks hold this object, so the thread must have ended before the
// members go.
TTesselMatch::~TTesselMatch()
{
    AbortImageThread();
}

// The base class makes the object through CreateNew and copies the shared state; the fields of a
// match are added only if that object really is a match. The thumbnail bytes are copied, but
// neither the thread nor the callback, so a download still running here does not report to the
// copy.
std::unique_ptr<TTesselObject> TTesselMatch::Copy(bool copyIDs) const
{
    std::unique_ptr<TTesselObject> object = TTesselObject::Copy(copyIDs);
    auto* copy = dynamic_cast<TTesselMatch*>(object.get());
    if (!copy)
        return object;
    copy->mDescription = mDescription;
    copy->mSelected = mSelected;
    copy->mRetrieved = mRetrieved;
    copy->mAlreadyInCollectionStatus = mAlreadyInCollectionStatus;
    copy->mXML = mXML;
    copy->mFrontCoverUrl = GetFrontCoverUrl();
    copy->mFrontCoverFile = GetFrontCoverFile();
    copy->mBackCoverUrl = mBackCoverUrl;
    copy->mBackCoverFile = mBackCoverFile;
    copy->mBackdropUrl = mBackdropUrl;
    copy->mBackdropFile = mBackdropFile;
    copy->mThumbURL = mThumbURL;
    copy->mThumbImageDataString = mThumbImageDataString;
    copy->mCollectionItem = mCollectionItem;
    copy->mExpanded = mExpanded;
    copy->mCanExpand = mCanExpand;
    copy->mListIndex = mListIndex;
    copy->mForceAdd = mForceAdd;
    copy->mHasCustomCover = mHasCustomCover;
    return object;
}

void TTesselMatch::AddToXmlNode(TXmlElement& element) const
{
    AddText(element, QStringLiteral("id"), mID);
    AddText(element, QStringLiteral("description"), mDescription);
    AddText(element, QStringLiteral("selected"), mSelected ? QStringLiteral("1") : QStringLiteral("0"));
    AddText(element, QStringLiteral("expanded"), mExpanded ? QStringLiteral("1") : QStringLiteral("0"));
    AddText(element, QStringLiteral("retrieved"), mRetrieved ? QStringLiteral("1") : QStringLiteral("0"));
    AddText(element, QStringLiteral("frontcoverurl"), GetFrontCoverUrl());
    AddText(element, QStringLiteral("backcoverurl"), mBackCoverUrl);
    AddText(element, QStringLiteral("frontcoverfile"), GetFrontCoverFile());
    AddText(element, QStringLiteral("backcoverfile"), mBackCoverFile);
    AddText(element, QStringLiteral("backdropurl"), mBackdropUrl);
    AddText(element, QStringLiteral("backdropfile"), mBackdropFile);
    AddText(element, QStringLiteral("thumb"), mThumbURL);
    AddText(element, QStringLiteral("score"), QString::number(mScore));
    // A match without detail XML gets no "matchxml" element at all; reading it back then finds an
    // empty text.
    const QString xml = mXML.trimmed();
    if (!xml.isEmpty()) {
        QString saved = xml;
        // "a]]>b" is written as "a]]XXXb".
        saved.replace(kCDataEnd, kCDataEndSaved);
        element.AppendChild(QStringLiteral("matchxml")).AppendCData(saved);
    }
}

void TTesselMatch::LoadFromXMLNode(const TXmlElement& element)
{
    // SetID ignores an empty id and "0", so a saved match without a usable id keeps the one it was
    // constructed with.
    SetID(ChildText(element, QStringLiteral("id")));
    mDescription = Localize(HTMLDecode(ChildText(element, QStringLiteral("description"))));
    mSelected = ChildText(element, QStringLiteral("selected")) == QLatin1String("1");
    mExpanded = ChildText(element, QStringLiteral("expanded")) == QLatin1String("1");
    mRetrieved = ChildText(element, QStringLiteral("retrieved")) == QLatin1String("1");
    mFrontCoverUrl = ChildText(element, QStringLiteral("frontcoverurl"));
    mBackCoverUrl = ChildText(element, QStringLiteral("backcoverurl"));
    mFrontCoverFile = ChildText(element, QStringLiteral("frontcoverfile"));
    mBackCoverFile = ChildText(element, QStringLiteral("backcoverfile"));
    mBackdropUrl = ChildText(element, QStringLiteral("backdropurl"));
    mBackdropFile = ChildText(element, QStringLiteral("backdropfile"));
    mThumbURL = ChildText(element, QStringLiteral("thumb"));
    // A missing or non-numeric score is read as 0.
    bool isNumber = false;
    const int score = ChildText(element, QStringLiteral("score")).trimmed().toInt(&isNumber);
    mScore = isNumber ? score : 0;
    QString xml = ChildText(element, QStringLiteral("matchxml"));
    // An XML parser hands line breaks over as a bare line feed, so they are brought back to CR LF
    // here. The pair stands first in the pattern so that it counts as one break: "a\r\nb\nc"
    // becomes "a\r\nb\r\nc", with no doubled break.
    static const QRegularExpression kLineBreak(QStringLiteral("\r\n|\r|\n"));
    xml.replace(kLineBreak, QStringLiteral("\r\n"));
    xml.replace(kCDataEndSaved, kCDataEnd);
    mXML = xml;
}

// Compares the id, the description and the cover addresses and files. Selection, score and detail
// XML play no part, so two matches that differ only in those count as equal; Exists relies on
// this.
bool TTesselMatch::IsEquivalent(const TTesselMatch& other) const
{
    return mID == other.mID && mDescription == other.mDescription && mFrontCoverUrl == other.GetFrontCoverUrl()
        && mBackCoverUrl == other.mBackCoverUrl && mFrontCoverFile == other.GetFrontCoverFile()
        && mBackCoverFile == other.mBackCoverFile;
}

// Builds a document of the shape that UpdateFromMatchXML searches. With the tag "comic" it is
// comicinfo, comiclist, comic, and inside the last a "script" element, the match and, if an item
// is given, the item's own fields.
void TTesselMatch::GenerateMatchXML(const TTesselMatch& match, TDataItem* item)
{
    TXmlDocument document;
    const QString tag = CollectionItemTag();
    TXmlElement info = document.CreateDocumentElement(tag + QStringLiteral("info"));
    TXmlElement list = info.AppendChild(tag + QStringLiteral("list"));
    TXmlElement main = list.AppendChild(tag);
    main.AppendChild(QStringLiteral("script")).AppendText(QStringLiteral("details"));
    TXmlElement matchElement = main.AppendChild(QStringLiteral("match"));
    // Written without its own detail XML.
    const QString saved = match.mXML;
    // AddToXmlNode writes the detail XML whenever it is not empty, so without this each new
    // document would carry the previous one nested inside it. The text is put back right after the
    // writing.
    const_cast<TTesselMatch&>(match).mXML.clear();
    match.AddToXmlNode(matchElement);
    const_cast<TTesselMatch&>(match).mXML = saved;
    if (item)
        item->AddToXMLNode(main, 0);
    // Assigned last, because the match passed in may be this object, whose old text is still being
    // saved and restored above.
    mXML = document.ToString(false);
}

void TTesselMatch::getKeywords(TKeywordList& list) const
{
    if (!mDescription.isEmpty())
        list.push_back({QStringLiteral("title"), mDescription, true});
}

// A cover counts as missing only when it is wanted, has an address and has no file yet. The base
// class wants no covers, so the answer is true unless a subclass says otherwise.
bool TTesselMatch::CoversRetrieved() const
{
    if (shouldDownloadFrontCover(nullptr) && !GetFrontCoverUrl().isEmpty() && GetFrontCoverFile().isEmpty())
        return false;
    if (shouldDownloadBackCover(nullptr) && !mBackCoverUrl.isEmpty() && mBackCoverFile.isEmpty())
        return false;
    return true;
}

// --- Thumbnail ---

void TTesselMatch::LoadImageFromThread(TThumbImageLoadedMethod callback)
{
    // While a download runs, the call is ignored, and the callback passed with it is not kept.
    if (mThumbDownloading)
        return;
    Trace(QStringLiteral("LoadImageFromThread: %1[%2]").arg(GetTitle()).arg(mListIndex));
    mThumbLoaded = std::move(callback);
    // The flag is down here, so this thread has already delivered or was aborted; it is released
    // to make room for a new one.
    if (mThumbThread) {
        Trace(QStringLiteral("LoadImageFromThread - Abort"));
        mThumbThread->Abort();
        mThumbThread.reset();
        mThumbDownloading = false;
    }
    // Bytes that are already here are delivered at once: the callback then runs inside this call,
    // before it returns.
    if (!mThumbImageDataString.isEmpty()) {
        HandleThumbLoaded(mThumbImageDataString, nullptr);
        return;
    }
    if (mThumbURL.isEmpty())
        return;
    Trace(QStringLiteral("LoadImageFromThread: Create thread for %1").arg(mThumbURL));
    // Set before the thread exists, so that a callback, however early it comes, has the last word
    // on the flag.
    mThumbDownloading = true;
    mThumbThread = std::make_unique<TThumbDownloadThread>(
        mThumbURL, [this](const QByteArray& bytes, QObject* sender) { HandleThumbLoaded(bytes, sender); },
        [this] { HandleThumbAborted(); });
}

// Reached from the thread's callback and directly from LoadImageFromThread when the bytes were
// kept. They are stored before the callback runs, so the callback already finds them in the match.
void TTesselMatch::HandleThumbLoaded(const QByteArray& bytes, QObject*)
{
    Trace(QStringLiteral("HandleThumbLoaded: %1[%2]").arg(GetTitle()).arg(mListIndex));
    mThumbDownloading = false;
    mThumbImageDataString = bytes;
    if (mThumbLoaded) {
        Trace(QStringLiteral("Post ThumbLoaded: %1 [%2]").arg(GetTitle()).arg(mListIndex));
        mThumbLoaded(bytes, mListIndex);
    }
}

// Only lowers the flag, so that a later LoadImageFromThread can start again; no bytes are stored
// and the callback is not called.
void TTesselMatch::HandleThumbAborted()
{
    mThumbDownloading = false;
}

void TTesselMatch::AbortImageThread()
{
    if (!mThumbThread)
        return;
    if (mThumbThread->Downloading()) {
        mThumbThread->Abort();
        Trace(QStringLiteral("AbortImageThread: Wait for it"));
    }
    // Waits even when no download is running, since the thread itself may still be finishing.
    mThumbThread->wait();
    Trace(QStringLiteral("AbortImageThread: done, free thread"));
    mThumbThread.reset();
}

// --- Detail XML ---

bool TTesselMatch::LoadXMLIntoDataItem(TDataItem* item, TTesselObject* online)
{
    if (!item)
        return false;
    TXmlDocument document;
    if (!document.LoadFromString(mXML)) {
        LogMessage(QStringLiteral("LoadXMLIntoDataItem: ") + document.ErrorText(), false, kLogError,
                   CurrentLogLevel());
        return false;
    }
    // The lookup object may alter the parsed document before the item reads it; mXML itself stays
    // as it was.
    if (online)
        online->ModifyResultXmlDocument(document);
    const TXmlElement root = document.DocumentElement();
    if (!root)
        return false;
    // An exception from the item's reading is logged and becomes false, so a caller has only the
    // result to look at.
    try {
        item->LoadFromXMLNode(root, false);
    } catch (const std::exception& error) {
        LogMessage(QStringLiteral("LoadXMLIntoDataItem: ") + QString::fromUtf8(error.what()), false, kLogError,
                   CurrentLogLevel());
        return false;
    }
    return true;
}

void TTesselMatch::UpdateFromMatchXML()
{
    TXmlDocument document;
    if (!document.LoadFromString(mXML) || !document.DocumentElement()) {
        LogMessage(QStringLiteral("TTesselMatch.UpdateFromMatchXML - no document element: ") + mXML, false,
                   kLogError, CurrentLogLevel());
        return;
    }
    // When the document holds no element with the item tag, the match keeps its fields and nothing
    // is logged.
    const TXmlElement item = document.DocumentElement().FindElement(CollectionItemTag(), false);
    if (item)
        LoadFromItemNode(item);
}

void RemoveFirstMatchElement(TXmlDocument& document)
{
    const TXmlElement root = document.DocumentElement();
    if (!root || !root.FirstChildElement())
        return;
    const QString tag = CollectionItemTag();
    // The item may be the root itself or lie below it, as in the comicinfo, comiclist, comic
    // nesting; both forms are handled.
    const TXmlElement item = root.TagName() == tag ? root : root.FindElement(tag, false);
    if (!item)
        return;
    const TXmlElement match = item.FirstChildElement(QStringLiteral("match"));
    if (match) {
        // xmlFreeNode does not take a node out of its tree. Without unlinking first, the parent
        // and the siblings would keep pointers to freed memory. The handle must not be used after
        // this.
        xmlUnlinkNode(match.node());
        xmlFreeNode(match.node());
    }
}

// --- TTesselMatchRefList ---

TTesselMatchRefList::TTesselMatchRefList(TLogCallback logCallback, QObject* ownerForm)
    : TProcess(ownerForm)
    , mLogCallback(std::move(logCallback))
{
    SetUseProgressForm(false);
    SetCancelOnEscape(true);
}

TTesselMatch* TTesselMatchRefList::getMatch(int index) const
{
    return index >= 0 && index < Count() ? mList[size_t(index)] : nullptr;
}

void TTesselMatchRefList::Insert(int index, TTesselMatch* match)
{
    // An index out of range is moved to the nearest end: with three entries, -1 inserts at the
    // front and 9 appends.
    index = std::clamp(index, 0, Count());
    mList.insert(mList.begin() + index, match);
}

// Takes out the first entry with this pointer and keeps the order of the rest. The match itself is
// not deleted, as the list does not own it; an unknown pointer changes nothing.
void TTesselMatchRefList::Remove(TTesselMatch* match)
{
    const auto it = std::find(mList.begin(), mList.end(), match);
    if (it != mList.end())
        mList.erase(it);
}

void TTesselMatchRefList::RemoveList(const std::vector<TTesselMatch*>& list)
{
    for (TTesselMatch* match : list)
        Remove(match);
}

int TTesselMatchRefList::IndexOf(const TTesselMatch* match) const
{
    const auto it = std::find(mList.begin(), mList.end(), match);
    return it == mList.end() ? -1 : int(it - mList.begin());
}

// Looks for another match with equal content. The same pointer is skipped, so a match that is
// already in the list is not reported as its own duplicate.
bool TTesselMatchRefList::Exists(const TTesselMatch* match) const
{
    if (!match)
        return false;
    return std::any_of(mList.begin(), mList.end(),
                       [match](const TTesselMatch* other) { return other && other != match && other->IsEquivalent(*match); });
}

// Clears the retrieved mark too, so the next RetrieveAll fetches these matches again. With
// selectedOnly, the unselected ones keep their state.
void TTesselMatchRefList::Reset(bool selectedOnly)
{
    for (TTesselMatch* match : mList) {
        if (!match || (selectedOnly && !match->mSelected))
            continue;
        match->mRetrieved = false;
        match->mSelected = false;
    }
}

int TTesselMatchRefList::SelCount() const
{
    return int(std::count_if(mList.begin(), mList.end(), [](const TTesselMatch* m) { return m && m->mSelected; }));
}

void TTesselMatchRefList::RetrieveAll(TTesselSearch* search, TAddError& error)
{
    SetMaxValue(Count());
    error = aeNone;
    TProcessRun run(*this);
    TTransferProcessScope scope(this);
    // Count and Stopped are asked again in each round, so a cancel or a list that shrinks during a
    // retrieval ends the loop in time.
    for (int i = 0; i < Count() && !Stopped(); ++i) {
        TTesselMatch* match = mList[size_t(i)];
        // Null entries, the "[None]" id and matches already retrieved are skipped, though they
        // still move the progress bar.
        if (match && search && match->ID() != QLatin1String("[None]") && !match->mRetrieved) {
            // Set only for the length of the call, so that CancelProcess can reach the search that
            // is running and never a finished one.
            mRetrieveSearch = search;
            search->RetrieveMatch(match, true, true, false, true);
            mRetrieveSearch = nullptr;
            // Each retrieval overwrites the result and an error does not end the loop: the caller
            // gets the outcome of the last match fetched.
            error = search->LastSearchError();
        }
        UpdateProgressBar(i + 1);
    }
}

void TTesselMatchRefList::CancelProcess()
{
    // Aborting the search stops the retrieval under way; the base call alone would leave it to run
    // until the loop next asks Stopped.
    if (mRetrieveSearch)
        mRetrieveSearch->Abort();
    TProcess::CancelProcess();
}

void TTesselMatchRefList::ExitProcess()
{
    TProcess::ExitProcess();
    // The cancel message goes through the first match's log callback, so an empty list reports
    // none.
    if (Cancelled() && !mList.empty() && mList.front())
        mList.front()->Log(OnlineText("IDS_217"));
}

// The order comes from TTesselObject::Compare, which takes runs of digits by value. Two different
// arguments must both be non-null, so Sort needs a list without null entries.
int CompareByUniqueID(const TTesselObject* a, const TTesselObject* b)
{
    if (a == b)
        return 0;
    return a->Compare(*b);
}

// The later creation time sorts first: with a created after b the result is -1.
int CompareByCreated(const TTesselSearch* a, const TTesselSearch* b)
{
    if (a == b || a->Created() == b->Created())
        return 0;
    return a->Created() > b->Created() ? -1 : 1;
}

void TTesselMatchRefList::Sort()
{
    // A stable sort, so matches with equal unique ids keep their order.
    std::stable_sort(mList.begin(), mList.end(),
                     [](const TTesselMatch* a, const TTesselMatch* b) { return CompareByUniqueID(a, b) < 0; });
}
