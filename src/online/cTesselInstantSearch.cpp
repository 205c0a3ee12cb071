/*
 * Fetches type-ahead suggestions over HTTP and keeps them, in reply order, as objects that can
 * load their own covers. SearchOnline builds the address, does a blocking GET and hands the body
 * to ProcessResults, which passes the JSON objects one by one to AddResultFromJSON; its override
 * turns each into a match and stores it with AppendResult. CancelSearch may run on another thread
 * meanwhile: the two share the atomic mCancelled and the client pointer guarded by mClientLock. A
 * match loads its cover on a thread of its own and posts a notice to its target when the bytes are
 * in.
 */
#include "online/cTesselInstantSearch.h"

#include "online/cImageDownloadThread.h"
#include "online/cKVXXML.h"
#include "platform/http/HttpClient.h"
#include "services/Logger.h"
#include "services/ServiceAddresses.h"
#include "services/UserMessages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QUrl>

namespace {

bool Tracing()
{
    return CurrentLogLevel() >= kLogTrace;
}

void Trace(const QString& text)
{
    LogMessage(text, false, kLogTrace, CurrentLogLevel());
}

// Numbers for requests: a counter never repeats within a run, so a reply
// is never taken for another request's.
std::atomic<int> gNextInternalID{0};

} // namespace

QString InstantSearchUrl()
{
    return ServiceBase(TServiceHost::LookupService) + QStringLiteral("/quicksearch.php");
}

// --- One suggestion ---

TTesselInstantSearchMatch::TTesselInstantSearchMatch() = default;

// The download's callback holds this object, so the wait has to come before the members are
// destroyed.
TTesselInstantSearchMatch::~TTesselInstantSearchMatch()
{
    if (mCoverThread) {
        mCoverThread->Abort();
        Trace(QStringLiteral("Abort CoverThread: wait for it"));
        mCoverThread->wait();
        Trace(QStringLiteral("Abort CoverThread: done, free thread"));
        mCoverThread.reset();
    }
}

// CreateNew supplies an object of the subclass and CopyBaseTo fills the base fields; a subclass
// with fields of its own has to copy them in an override. The cover thread and the notice target
// are not carried over.
std::unique_ptr<TTesselInstantSearchMatch> TTesselInstantSearchMatch::Copy() const
{
    std::unique_ptr<TTesselInstantSearchMatch> copy = CreateNew();
    CopyBaseTo(*copy);
    return copy;
}

void TTesselInstantSearchMatch::CopyBaseTo(TTesselInstantSearchMatch& copy) const
{
    copy.mQZID = mQZID;
    copy.mTesselName = mTesselName;
    copy.mCoverURL = mCoverURL;
    copy.mCoverImageDataString = mCoverImageDataString;
    copy.mIndex = mIndex;
}

void TTesselInstantSearchMatch::LoadImages()
{
    if (mCoverURL.isEmpty())
        return;
    // A second load replaces the first; its thread is stopped first.
    if (mCoverThread) {
        mCoverThread->Abort();
        mCoverThread.reset();
    }
    mCoverThread = std::make_unique<TCoverDownloadThread>(
        mCoverURL, [this](const QByteArray& bytes, QObject* sender) { ProcessCoverImageDataString(bytes, sender); });
}

void TTesselInstantSearchMatch::ProcessCoverImageDataString(const QByteArray& data, QObject* /*sender*/)
{
    mCoverImageDataString = data;
    // Index 0 posts 1, index 4 posts 5 and the unset index -1 posts 0. The QPointer turns null
    // when the target is destroyed, and then nothing is posted.
    if (mNoticeTarget)
        PostUserMessage(mNoticeTarget, WM_INSTANTSEARCHCOVERDOWNLOADFINISHED, mIndex < 0 ? 0 : mIndex + 1, 0);
}

void TTesselInstantSearchMatch::SetNoticeTarget(QObject* target)
{
    mNoticeTarget = target;
}

bool TTesselInstantSearchMatch::CoverLoading() const
{
    return mCoverThread && mCoverThread->isRunning();
}

// --- One request ---

TTesselInstantSearch::TTesselInstantSearch()
    : mInternalID(gNextInternalID.fetch_add(1) + 1)
{
}

TTesselInstantSearch::~TTesselInstantSearch()
{
    CancelSearch();
}

// A query "a&b c" becomes "?query=a%26b%20c". Both values go into one arg call, because in chained
// calls percent codes of an inserted value could be taken for place markers.
QString TTesselInstantSearch::RequestUrl(const QString& url, const QString& query)
{
    // Everything but the unreserved characters is encoded; a blank is "%20".
    return QStringLiteral("%1?query=%2").arg(url, QString::fromLatin1(QUrl::toPercentEncoding(query)));
}

bool TTesselInstantSearch::SearchOnline(const QString& url, const QString& searchString,
                                        const QString& additionalString)
{
    mSearchString = searchString;
    bool result = false;
    try {
        const QString query = searchString + additionalString;
        Trace(QStringLiteral("TesselInstantSearchRequest"));
        Trace(query);
        THttpClient* client = nullptr;
        {
            // The client is created and set up under the lock, so that CancelSearch sees either
            // none or a finished one.
            std::lock_guard<std::mutex> guard(mClientLock);
            mTipwClient = std::make_unique<THttpClient>();
            mTipwClient->SetContentType(QStringLiteral("application/json"));
            mTipwClient->SetAccept(QStringLiteral("application/json"));
            mTipwClient->SetTimeOut(kTimeOutSeconds);
            // A cancel that comes before the transfer starts still stops it.
            mTipwClient->SetStopFlag(&mCancelled);
            // The transfer runs on this plain pointer without the lock; holding the lock would
            // make CancelSearch wait for the very transfer it wants to interrupt.
            client = mTipwClient.get();
        }
        const QString address = RequestUrl(url, query);
        Trace(address);
        THttpResponse reply;
        if (!mCancelled.load())
            reply = client->Get(address);
        else
            reply.mErrorCode = HttpError::kConnectionAborted;
        {
            // Destroyed under the lock, so the client cannot vanish while CancelSearch is
            // interrupting it.
            std::lock_guard<std::mutex> guard(mClientLock);
            mTipwClient.reset();
        }
        // The reply is turned into text once, and only when it is written out.
        if (Tracing() || DebugCopiesOn()) {
            const QString body = reply.BodyText();
            WriteDebugCopy(QStringLiteral("instantsearchresult.xml"), body);
            Trace(body);
        }
        if (!reply.Ok()) {
            LogMessage(QStringLiteral("ERROR TesselInstantSearchRequest [url=%1][errorcode=%2][errormessage=%3]")
                           .arg(address)
                           .arg(reply.mErrorCode)
                           .arg(reply.mErrorMessage),
                       false, kLogError, CurrentLogLevel());
            return false;
        }
        // A cancel that arrives after a good reply still discards it: nothing is read and the
        // caller gets false.
        if (mCancelled.load())
            return false;
        // Set before the reading, so that an exception there still returns true, while one thrown
        // earlier returns false.
        result = true;
        ProcessResults(reply.mBody);
    } catch (...) {
        // A failure of the reading keeps what was read; the answer stands.
    }
    return result;
}

void TTesselInstantSearch::CancelSearch()
{
    // The flag comes before the lock, so a search that has no client yet finds it set when it gets
    // to the transfer. SearchOnline does not reset it: a cancelled object sends no further
    // request.
    mCancelled.store(true);
    std::lock_guard<std::mutex> guard(mClientLock);
    if (mTipwClient)
        mTipwClient->Interrupt();
}

void TTesselInstantSearch::ProcessResults(const QByteArray& reply)
{
    Trace(QStringLiteral("ProcessResults"));
    if (reply.size() > kMaxReplyBytes) {
        LogMessage(QStringLiteral("ProcessResults: reply of %1 bytes not read").arg(reply.size()), false, kLogError,
                   CurrentLogLevel());
        return;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(reply, &error);
    // An unreadable reply, or one without a "suggest" array, adds nothing and leaves the earlier
    // results in place.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return;
    const QJsonValue suggest = document.object().value(QStringLiteral("suggest"));
    if (!suggest.isArray())
        return;
    for (const QJsonValue& element : suggest.toArray()) {
        // The first element that is no object ends the reading.
        if (!element.isObject())
            return;
        AddResultFromJSON(element.toObject());
    }
}

TTesselInstantSearchMatch* TTesselInstantSearch::getResult(int index) const
{
    if (index < 0 || index >= GetResultCount())
        return nullptr;
    return mResultList[static_cast<size_t>(index)].get();
}

void TTesselInstantSearch::AppendResult(std::unique_ptr<TTesselInstantSearchMatch> match)
{
    if (!match)
        return;
    // The count before the push is the new position, so the first match gets index 0. A null match
    // is dropped above and uses up no index.
    match->SetMatchIndex(GetResultCount());
    mResultList.push_back(std::move(match));
}
