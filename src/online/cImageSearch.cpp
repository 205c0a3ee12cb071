/*
 * Sends an image search to the online service, turns the XML reply into a list of matches and
 * downloads a match's thumbnail or full picture into a temporary file when it is first asked for.
 * SearchOnline builds the request from mKeyWords and mParams, sends it and has
 * ParseImageSearchReply fill mMatchList through LoadImageMatches and AddMatch. Each match guards
 * its file names and running HTTP client with mLock, so Cancel can come from one thread while
 * Download works on another. TThumbLoadThread calls ThumbFile on a worker and queues the outcome
 * to its context's thread.
 */
#include "online/cImageSearch.h"

#include "model/cData.h"
#include "model/cRootItem.h"
#include "online/OnlineTexts.h"
#include "online/cKVXXML.h"
#include "platform/http/HttpClient.h"
#include "platform/xml/XmlDocument.h"
#include "services/BackgroundTransfer.h"
#include "services/ImageUtils.h"
#include "services/Logger.h"
#include "services/MessageDialogs.h"
#include "services/ServiceAddresses.h"
#include "services/XmlUtils.h"
#include "services/cVellorPrefs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace {
QString Text(const char* key, const char* english)
{
    return LangText(QString::fromLatin1(key), QString::fromLatin1(english));
}

int IntegerOf(const TXmlElement& element, const QString& tag)
{
    bool ok = false;
    // Empty, non-numeric or overflowing text clears ok and gives 0: " 640 " reads as 640, "640px"
    // as 0.
    const int value = element.FirstChildElement(tag).Text().trimmed().toInt(&ok);
    return ok ? value : 0;
}

// The extension a downloaded picture is stored under: the address's own
// when it is one of the three the download routine knows, else JPEG.
QString StoredExtension(const QString& address)
{
    // The query is cut off before the test: "cover.png?w=200" is checked as "cover.png" and keeps
    // .png, while "cover.webp" ends up as .jpg.
    const QString path = address.section(QLatin1Char('?'), 0, 0);
    for (const char* known : {".jpg", ".png", ".gif"})
        if (path.endsWith(QLatin1String(known)))
            return QString::fromLatin1(known);
    return QStringLiteral(".jpg");
}

// Also false when there is no application object at all, which is why Report tests for that case
// separately.
bool OnGraphicalThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Closes the data element both request writers open, then the envelope, so it has to come after
// the last child element.
void WriteImageRequestEnd(TKvxXmlStream& stream)
{
    stream.WriteLine(QStringLiteral("</data>"));
    TKVXCloudXML::WriteTesselXMLFooter(stream);
}
} // namespace

// --- TImageMatch ---

TImageMatch::TImageMatch(TLogCallback logCallback)
    : TTesselObject(std::move(logCallback))
{
}

TImageMatch::~TImageMatch()
{
    // Cancel only signals and does not wait, so a thread still working with this match has to be
    // finished before the match is destroyed.
    Cancel();
    for (const QString& file : {mThumbFile, mFullFile})
        if (!file.isEmpty())
            QFile::remove(file);
}

std::unique_ptr<TTesselObject> TImageMatch::CreateNew(TLogCallback logCallback) const
{
    return std::make_unique<TImageMatch>(std::move(logCallback));
}

void TImageMatch::AddToXmlNode(TXmlElement&) const
{
    // A found picture is never saved.
}

void TImageMatch::LoadFromXMLNode(const TXmlElement& element)
{
    const QString id = element.FirstChildElement(QStringLiteral("id")).Text().trimmed();
    // AddMatch refuses a second match with the same id. Without a generated id, all pictures sent
    // without one would count as duplicates of the first.
    mID = id.isEmpty() ? GenerateUniqueID() : id;
    mDescription = HTMLDecode(element.FirstChildElement(QStringLiteral("description")).Text());
    mSelected = element.FirstChildElement(QStringLiteral("selected")).Text().trimmed() == QLatin1String("1");
    mThumbUrl = HTMLDecode(element.FirstChildElement(QStringLiteral("thumb")).Text().trimmed());
    mFullUrl = element.FirstChildElement(QStringLiteral("url")).Text().trimmed();
    mWidth = IntegerOf(element, QStringLiteral("width"));
    mHeight = IntegerOf(element, QStringLiteral("height"));
}

// The hook LoadImageMatches calls for each picture. This version reads the full set of fields, the
// description included, so it overwrites a description set beforehand.
void TImageMatch::LoadExtraMatchFields(const TXmlElement& element)
{
    LoadFromXMLNode(element);
}

void TImageMatch::Report(const QString& text, bool error, int code)
{
    if (OnGraphicalThread() || !QCoreApplication::instance()) {
        // The base class is named explicitly: a plain Error call would reach the override below,
        // which calls Report again without end.
        if (error)
            TTesselObject::Error(text, code);
        else
            Log(text);
        return;
    }
    // The callback updates a window: it runs on the graphical thread, and
    // only while the window (the context) still exists.
    LogMessage(text, false, error ? kLogError : kLogTrace, CurrentLogLevel());
    // The callback is copied into the queued call, which therefore does not touch this match; the
    // match may be gone by the time the call runs.
    const TLogCallback callback = LogCallback();
    if (!callback)
        return;
    QObject* context = mReportContext ? mReportContext.data() : QCoreApplication::instance();
    QMetaObject::invokeMethod(
        context, [callback, text, error, code] { callback(text, error, code); }, Qt::QueuedConnection);
}

void TImageMatch::Error(const QString& text, int code)
{
    Report(text, true, code);
}

QString TImageMatch::KnownThumbFile() const
{
    // A worker may be storing the name at this moment, so a copy is taken under the lock. It is
    // empty until a download has succeeded.
    std::lock_guard<std::mutex> guard(mLock);
    return mThumbFile;
}

QString TImageMatch::KnownFullFile() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mFullFile;
}

QString TImageMatch::ThumbFile()
{
    // The member is passed by reference: Download looks in it for an earlier result and stores the
    // new file name in it.
    return Download(mThumbUrl, mThumbFile);
}

QString TImageMatch::FullFile()
{
    return Download(mFullUrl, mFullFile);
}

// Works in three steps: look for a known file under mLock, transfer without the lock, store the
// name under the lock again. Holding mLock during the transfer would make Cancel wait for the very
// download it should interrupt.
QString TImageMatch::Download(const QString& address, QString& known)
{
    const QString downloaded = Text("strImageDownloaded", "Image downloaded");
    {
        std::lock_guard<std::mutex> guard(mLock);
        if (!known.isEmpty() || address.isEmpty()) {
            const QString file = known;
            Report(downloaded, false, 0);
            return file;
        }
    }
    // Set only for a real attempt; a call answered from the known file returns earlier and leaves
    // the flag alone.
    mDownloadingImage.store(true);
    QString file = NewTempImageFile(StoredExtension(address));
    bool ok = false;
    QString errorText;
    if (file.isEmpty()) {
        errorText = QStringLiteral("no temporary file could be made");
    } else if (!mCancelled.load()) {
        {
            std::lock_guard<std::mutex> guard(mLock);
            mHttpClient = std::make_unique<THttpClient>();
            mHttpClient->SetTimeOut(kDownloadTimeOut);
            // The client gets the address of the flag, not its value, so a Cancel that falls
            // between the check above and the start of the transfer is still visible to it.
            mHttpClient->SetStopFlag(&mCancelled);
        }
        // Counts attempts, not successes: a failed download followed by a good one gives 2.
        mDownloadCount.fetch_add(1);
        THttpClient* client = mHttpClient.get();
        // The work writes ok and errorText by reference, and both are read right after this call.
        // If the work did not run, ok stays false and the failure branch below is taken.
        const bool ran = RunClientWorkInBackground(*client, [&](THttpClient& worker) {
            ok = DownloadImageToFile(worker, address, file, errorText);
        });
        if (!ran)
            errorText = QStringLiteral("the connection is busy");
        // The client is destroyed under the lock, so Cancel finds either a live client or a null
        // pointer.
        std::lock_guard<std::mutex> guard(mLock);
        mHttpClient.reset();
    } else {
        errorText = Text("strCancelled", "Cancelled");
    }
    if (ok) {
        {
            // The name is stored only on success. After a failure it stays empty, which is what
            // lets a later read try again.
            std::lock_guard<std::mutex> guard(mLock);
            known = file;
        }
        Report(downloaded, false, 0);
    } else {
        // A partial file is deleted at once, because its name is not stored and the destructor
        // would not find it.
        if (!file.isEmpty())
            QFile::remove(file);
        Report(FormatMessageTemplate(Text("strImageFailed", "Image download failed: %s"), {errorText}), true, 0);
        file.clear();
    }
    mDownloadingImage.store(false);
    return file;
}

void TImageMatch::Cancel()
{
    std::lock_guard<std::mutex> guard(mLock);
    // The flag stays set after the interrupted transfer, so further downloads end as cancelled
    // until ResetCancel is called.
    mCancelled.store(true);
    if (mHttpClient)
        mHttpClient->Interrupt();
}

// --- TImageSearch ---

TImageSearch::TImageSearch(TLogCallback logCallback)
    : TTesselObject(std::move(logCallback))
{
}

TImageSearch::~TImageSearch() = default;

std::unique_ptr<TTesselObject> TImageSearch::CreateNew(TLogCallback logCallback) const
{
    return std::make_unique<TImageSearch>(std::move(logCallback));
}

void TImageSearch::AddToXmlNode(TXmlElement&) const
{
    // An image search is never saved.
}

void TImageSearch::LoadFromXMLNode(const TXmlElement&)
{
}

int TImageSearch::GetSelectedMatchCount() const
{
    int count = 0;
    for (const auto& match : mMatchList)
        count += match->Selected() ? 1 : 0;
    return count;
}

TImageMatch* TImageSearch::GetSelectedMatch() const
{
    const int index = GetSelectedMatchIdx();
    return index < 0 ? nullptr : mMatchList[std::size_t(index)].get();
}

int TImageSearch::GetSelectedMatchIdx() const
{
    // The first selected match in list order wins: with matches 1 and 3 selected the result is 1.
    // With none selected it is -1, which GetSelectedMatch turns into null.
    for (std::size_t i = 0; i < mMatchList.size(); ++i)
        if (mMatchList[i]->Selected())
            return int(i);
    return -1;
}

TImageMatch* TImageSearch::getMatch(int index) const
{
    // An index outside the list gives null. The list keeps ownership, so the pointer is good only
    // until the match is removed or the list is cleared.
    return index >= 0 && index < int(mMatchList.size()) ? mMatchList[std::size_t(index)].get() : nullptr;
}

QString TImageSearch::GetSearchUrl() const
{
    return ServiceBase(TServiceHost::XmlService) + QStringLiteral("/findcover_v2.php");
}

QString TImageSearch::NotifyUrl() const
{
    return ServiceBase(TServiceHost::XmlService) + QStringLiteral("/find-cover-notify.php");
}

std::unique_ptr<TImageMatch> TImageSearch::CreateMatch(TLogCallback logCallback) const
{
    auto match = std::make_unique<TImageMatch>(std::move(logCallback));
    // The context is handed over at creation, so SetReportContext has to be called before the
    // search; matches already in the list keep the one they got.
    match->SetReportContext(mReportContext);
    return match;
}

bool TImageSearch::AddMatch(std::unique_ptr<TImageMatch> match)
{
    // The match must not be null. Of two with the same id the earlier one stays, so the list keeps
    // the order of the reply.
    for (const auto& existing : mMatchList)
        if (existing->ID() == match->ID())
            return false;
    mMatchList.push_back(std::move(match));
    return true;
}

std::unique_ptr<TImageMatch> TImageSearch::RemoveMatch(TImageMatch* match)
{
    for (auto it = mMatchList.begin(); it != mMatchList.end(); ++it)
        if (it->get() == match) {
            // Ownership is moved out before the erase, which would otherwise destroy the match the
            // caller asked for.
            std::unique_ptr<TImageMatch> taken = std::move(*it);
            mMatchList.erase(it);
            return taken;
        }
    return nullptr;
}

void TImageSearch::ClearAndFree()
{
    // Destroying the matches also deletes their downloaded files, so pointers and file names
    // obtained from them are void afterwards. Keywords and parameters are kept.
    mMatchList.clear();
    mSearched = false;
}

QString TImageSearch::SearchRequestText() const
{
    TKvxXmlStream stream;
    TKVXCloudXML::WriteTesselXMLHeader(stream, TKvxTesselAction::caSearchImages, true);
    stream.WriteLine(QStringLiteral("<data>"));
    stream.WriteElement(QStringLiteral("maxresults"), QStringLiteral("40"));
    for (const TImageParam& param : mParams)
        stream.WriteElement(param.ParamName, param.ParamValue);
    stream.WriteLine(QStringLiteral("<keywords>"));
    // This line is put together by hand because of the type attribute, so both values are escaped
    // here. The two-argument arg() fills both places in one pass; a type containing "%2" is not
    // expanded again.
    for (const TKeyword& keyword : mKeyWords)
        stream.WriteLine(QStringLiteral("<keyword type=\"%1\">%2</keyword>")
                             .arg(EscapeKvxValue(keyword.KeywordType), EscapeKvxValue(keyword.KeywordValue)));
    stream.WriteLine(QStringLiteral("</keywords>"));
    WriteImageRequestEnd(stream);
    return stream.Text();
}

// Uses only the parameters passed in: the keywords and parameters of a search object do not enter
// this request.
QString TImageSearch::NotificationRequestText(const TImageParamList& params)
{
    TKvxXmlStream stream;
    TKVXCloudXML::WriteTesselXMLHeader(stream, TKvxTesselAction::caImageLink, true);
    stream.WriteLine(QStringLiteral("<data>"));
    stream.WriteLine(QStringLiteral("<keywords/>"));
    for (const TImageParam& param : params)
        stream.WriteElement(param.ParamName, param.ParamValue);
    WriteImageRequestEnd(stream);
    return stream.Text();
}

bool TImageSearch::BuildSearchRequest(QByteArray& query, QString& errorText)
{
    try {
        const QString request = SearchRequestText();
        WriteDebugCopy(QStringLiteral("imagesearch.xml"), request);
        // "q=" and the packed text unchanged, as in a posted body: the
        // service reads the query as written.
        query = PackEnvelopeBody(request);
        return true;
    } catch (...) {
        // Two texts are set: mLastError is what SearchError returns later, errorText is the line
        // SearchOnline logs.
        mLastError = Text("strErrorQuery", "The search request could not be made.");
        errorText = Text("strImageSearchAborted", "Image search aborted.");
        return false;
    }
}

bool TImageSearch::SearchOnline(bool /*showDialogs*/)
{
    // Marks the attempt, not its success; ClearAndFree takes it back. Matches of an earlier search
    // are not removed here, so clear first when a fresh list is wanted.
    mSearched = true;
    // Without this, an earlier CancelSearch would still count and suppress the error reports
    // below.
    ClearAborted();
    Log(OnlineText("IDS_206") + GetDisplayText());
    QByteArray query;
    QString errorText;
    if (!BuildSearchRequest(query, errorText)) {
        Log(errorText);
        return false;
    }
    // The address carries the account's digest: it is never logged.
    QStringList lines;
    // The test after the request reads both codes, so values left by an earlier request must be
    // gone.
    mHttpErrorCode = 0;
    mStatusCode = 0;
    SendHttpRequest(GetSearchUrl(), query, false, lines);
    // No answer at all is a failed connection, not a search without images.
    if (lines.isEmpty() && (mHttpErrorCode != 0 || mStatusCode >= 300)) {
        // Only a reply without lines ends here: status 404 with no text is a failed connection,
        // while 404 with an XML body is still parsed and can supply the service's own message.
        mLastError = OnlineFailureText(mHttpErrorCode, mStatusCode);
        if (!Aborted())
            Error(mLastError, 0);
        return false;
    }
    // ParseImageSearchReply dereferences the document without a check, so it has to exist before
    // the call.
    CreateXmlDocument();
    InitInfoNode();
    if (ParseImageSearchReply(lines)) {
        FreeXmlDocument();
        GUICallBack(this, sgSearched);
        return true;
    }
    // A cancelled search ends without an error report. Otherwise code 101 from the reply is
    // reported as 102 and any other code as 0.
    if (!Aborted())
        Error(mLastError, mLastErrorCode == 101 ? 102 : 0);
    return false;
}

bool TImageSearch::ParseImageSearchReply(const QStringList& lines)
{
    mLastError.clear();
    mLastErrorCode = 0;
    const QString text = lines.join(QStringLiteral("\r\n"));
    bool result = false;
    try {
        TXmlDocument& document = *XmlDocument();
        if (!text.trimmed().isEmpty() && !document.LoadFromString(text)) {
            mLastError = Text("strUnexpectedResponse", "Unexpected response from the server.");
            document.Clear();
            return false;
        }
        const TXmlElement root = document.DocumentElement();
        const std::vector<TXmlElement> errors = root ? root.ElementsByTagName(QStringLiteral("error"))
                                                     : std::vector<TXmlElement>();
        // An error element takes precedence over pictures: no matches are loaded, and only the
        // first error's message and code are kept.
        if (root && !errors.empty()) {
            mLastError = errors.front().FirstChildElement(QStringLiteral("message")).Text();
            mLastErrorCode = IntegerOf(errors.front(), QStringLiteral("code"));
            result = false;
        } else if (root) {
            // LoadImageMatches fetches the root from the document again, so it must run before the
            // Clear below.
            LoadImageMatches();
            result = true;
        }
        document.Clear();
    } catch (...) {
        mLastError = Text("strUnexpectedResponse", "Unexpected response from the server.");
        return false;
    }
    return result;
}

void TImageSearch::LoadImageMatches()
{
    const TXmlElement root = XmlDocument() ? XmlDocument()->DocumentElement() : TXmlElement();
    if (!root)
        return;
    std::vector<TXmlElement> images = root.ElementsByTagName(QStringLiteral("image"));
    // A reply whose root is itself an image element counts as a picture too and goes to the front
    // of the list.
    if (root.TagName() == QLatin1String("image"))
        images.insert(images.begin(), root);
    for (const TXmlElement& element : images) {
        std::unique_ptr<TImageMatch> match = CreateMatch(LogCallback());
        match->SetDescription(HTMLDecode(element.FirstChildElement(QStringLiteral("description")).Text()));
        // Has to come before AddMatch, which compares the id set here.
        match->LoadExtraMatchFields(element);
        AddMatch(std::move(match));
    }
}

void TImageSearch::CancelSearch()
{
    Abort();
}

// The index is not used, so whatever identifies the picture must be in params. Nothing is
// returned: the caller cannot tell whether the notification arrived.
void TImageSearch::NotifyServer(int /*matchIndex*/, const TImageParamList& params)
{
    const QString request = NotificationRequestText(params);
    WriteDebugCopy(QStringLiteral("imagenotification.xml"), request);
    QStringList lines;
    SendHttpRequest(NotifyUrl(), PackEnvelopeBody(request), false, lines);
}

// --- TThumbLoadThread ---

TThumbLoadThread::TThumbLoadThread(TImageMatch* match, int index, TThumbLoadedMethod method, QObject* context)
    : mImageMatch(match)
    , mIndex(index)
    , mProcessMethod(std::move(method))
    , mContext(context)
{
    // Started last, since run() may begin at once and reads the members initialised above.
    start();
}

TThumbLoadThread::~TThumbLoadThread()
{
    // The order matters: Abort interrupts the download so that the wait is short, and a QThread
    // must not be destroyed while it is still running.
    Abort();
    wait();
}

void TThumbLoadThread::Abort()
{
    mAborted = true;
    // The queued call reads the method on the context's thread, so Abort belongs on that thread as
    // well. It also leaves the match cancelled; ResetCancel is needed before the match can
    // download again.
    mProcessMethod = nullptr;
    if (mImageMatch)
        mImageMatch->Cancel();
}

void TThumbLoadThread::run()
{
    // The result is not checked: the method is called after a failed download too, and the
    // receiver finds KnownThumbFile empty then.
    mImageMatch->ThumbFile();
    QObject* context = mContext ? mContext.data() : QCoreApplication::instance();
    if (!context)
        return;
    // The queued call may run after this object is gone; the guarded pointer is null then and
    // nothing is called.
    QPointer<TThumbLoadThread> self(this);
    QMetaObject::invokeMethod(
        context,
        [self] {
            if (!self || self->mProcessed || self->mAborted)
                return;
            // Set before the method runs, so the method already sees Processed() as true.
            self->mProcessed = true;
            if (self->mProcessMethod)
                self->mProcessMethod(self->mImageMatch, self->mIndex);
        },
        Qt::QueuedConnection);
}
