/*
 * Compares the collection with the cloud service's list, up or down, and carries the differences
 * across, covers included. Init needs a list first. ProcessSynch then fetches the service's items,
 * drops those already in step, and ClassifyItem sorts differences into insert, update and delete
 * lists. SendUpdateFile posts the marked entries; ProcessUpdates applies them to the collection.
 * These lists point into the service list, so they must be emptied before it is freed. Covers have
 * phases of their own: ProcessCovers fills mUploadList for UploadCovers, while DownloadCovers
 * works from the fetched items. Errors gather in mLastError, mLastErrorMsg and mStage, which
 * LastErrorStr turns into text.
 */
#include "sync/cTesselXmlProcess.h"

#include "global/dGlobalBase.h"
#include "model/cData.h"
#include "model/cRootItem.h"
#include "online/cKVXXML.h"
#include "online/cTesselSearch.h"
#include "online/cTesselUpdate.h"
#include "platform/http/HttpClient.h"
#include "platform/xml/XmlDocument.h"
#include "services/BackgroundTransfer.h"
#include "services/FileUtils.h"
#include "services/FormatSettings.h"
#include "services/ImageUtils.h"
#include "services/Logger.h"
#include "services/MessageDialogs.h"
#include "services/PayloadPacking.h"
#include "services/ServiceAddresses.h"
#include "services/TextUtils.h"
#include "services/VersionInfo.h"
#include "services/cVellorPrefs.h"
#include "sync/TesselSyncTexts.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <exception>
#include <unordered_map>

namespace {
const QByteArray kCrLf = "\r\n";

void Trace(const QString& text)
{
    LogMessage(text, false, kLogTrace, CurrentLogLevel());
}

// Numbers inside the item XML use "." and no thousands separator whatever
// the person's locale; the separators are the person's again however the
// writer is left.
class TPlainNumbersScope {
public:
    // The separators live in application-wide settings, so all formatting done while this object
    // exists is affected, not just the item XML. Keep the scope as short as the writing needs.
    TPlainNumbersScope()
        : mDecimal(AppFormatSettings().decimalSeparator)
        , mThousands(AppFormatSettings().thousandSeparator)
    {
        // The old values were already saved by the initialisers above, so these assignments must
        // stay in the body. With them 1234.5 is written as "1234.5", where a German locale would
        // give "1.234,5".
        AppFormatSettings().decimalSeparator = QLatin1Char('.');
        AppFormatSettings().thousandSeparator = QChar();
    }
    ~TPlainNumbersScope()
    {
        AppFormatSettings().decimalSeparator = mDecimal;
        AppFormatSettings().thousandSeparator = mThousands;
    }
    // A copy would restore the separators a second time, at a moment nobody expects.
    TPlainNumbersScope(const TPlainNumbersScope&) = delete;
    TPlainNumbersScope& operator=(const TPlainNumbersScope&) = delete;

private:
    QChar mDecimal;
    QChar mThousands;
};

// The client's content type is the caller's again however the call ends.
class TContentTypeScope {
public:
    // Keeps a reference to the client, so the client must outlive this object. It matters because
    // the shared client also serves requests that are not cover uploads.
    explicit TContentTypeScope(THttpClient& client) : mClient(client), mSaved(client.ContentType()) {}
    ~TContentTypeScope() { mClient.SetContentType(mSaved); }
    TContentTypeScope(const TContentTypeScope&) = delete;
    TContentTypeScope& operator=(const TContentTypeScope&) = delete;

private:
    THttpClient& mClient;
    QString mSaved;
};

// Gives an empty name when there is no global module or no credential store, so a request header
// can still be written without an account.
QString AccountUser()
{
    TAccountCredentials* store = dmGlobal ? dmGlobal->AccountStore() : nullptr;
    return store ? store->GetUser() : QString();
}

QString AccountPass()
{
    TAccountCredentials* store = dmGlobal ? dmGlobal->AccountStore() : nullptr;
    return store ? store->GetPass() : QString();
}

// The item's XML in the service's dialect, as the text it was written in.
QString ItemXml(TDataItem* item)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    item->AddToXMLFile(buffer, xmlTessel, false);
    buffer.close();
    // The item writes UTF-16, two bytes per code unit, hence the halved size: 10 bytes become 5
    // units. fromUtf16 copies the text, so the result does not depend on the local byte array.
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
}

// The service counts two bytes more for the same file.
bool CoverSizeDiffers(int serviceSize, TDataItem* local)
{
    // An unknown size on either side counts as a difference, which leads to a download rather than
    // to a cover that silently stays missing.
    if (serviceSize <= 0)
        return true;
    const std::int32_t localSize = GetFileSize32(local->FrontImageFile());
    if (localSize <= 0)
        return true;
    // With a local file of 5000 bytes, service sizes 5000 and 5002 count as equal, while 5001 or
    // 4998 count as different.
    return serviceSize != localSize && serviceSize != localSize + 2;
}

QString FormatError(const char* key, const QString& message)
{
    return TesselSyncFormat(key, {message});
}

// The collection's items by hash: the first item of each hash (as a walk of
// the list finds it), built once per phase instead of a walk per lookup.
QHash<QString, TDataItem*> ItemsByHash(TRootItem* root)
{
    QHash<QString, TDataItem*> index;
    if (!root || !root->ItemList())
        return index;
    index.reserve(root->ItemList()->Count());
    for (TDataItem* item : *root->ItemList()) {
        const QString& hash = item->StoredTesselHash();
        // Items without a stored hash are left out, since they would all meet under one empty key.
        // The contains test keeps the first item of a hash; a plain insert would let the last one
        // win.
        if (!hash.isEmpty() && !index.contains(hash))
            index.insert(hash, item);
    }
    return index;
}
} // namespace

// --- Creation ---

TTesselExportProcess::TTesselExportProcess(QObject* ownerForm)
    : TProcess(ownerForm)
    , mUpdateList(std::make_unique<TDataRefList>(nullptr, nullptr))
    , mDeleteList(std::make_unique<TDataRefList>(nullptr, nullptr))
    , mInsertList(std::make_unique<TDataRefList>(nullptr, nullptr))
    , mUploadList(std::make_unique<TDataRefList>(nullptr, nullptr))
    , mXmlDocument(std::make_unique<TXmlDocument>())
{
    // The log holds the lines of the latest run only.
    QFile::remove(SyncLogFileName());
}

// The reference lists go first because they may point at service items that are freed right after.
// The root is tested directly instead of through TesselList(), which would create one here, by a
// virtual call that no longer reaches the derived class during destruction.
TTesselExportProcess::~TTesselExportProcess()
{
    mUpdateList->Clear();
    mDeleteList->Clear();
    mInsertList->Clear();
    mUploadList->Clear();
    if (mTesselRoot)
        mTesselRoot->ItemList()->ClearAndFree();
}

void TTesselExportProcess::EnsureRoot()
{
    // The product's root comes from a virtual operation, so it is made on
    // first use rather than by the constructor.
    if (!mTesselRoot)
        mTesselRoot = CreateTesselRoot();
}

// Const for its callers, yet the first call may create the service root, hence the const_cast.
// Code that uses mTesselRoot directly must have called this or EnsureRoot before.
TDataList& TTesselExportProcess::TesselList() const
{
    const_cast<TTesselExportProcess*>(this)->EnsureRoot();
    return *mTesselRoot->ItemList();
}

// An explicitly set collection wins; without one the program's current root is used, which may
// differ from one call to the next. The result can be null, and callers here test for that.
TRootItem* TTesselExportProcess::CollectionRoot() const
{
    return mCollectionRoot ? mCollectionRoot : CurrentRoot();
}

QString TTesselExportProcess::EndpointUrl()
{
    return ServiceBase(TServiceHost::CloudService) + QStringLiteral("/sync/comics");
}

QString TTesselExportProcess::SyncLogFileName()
{
    QString folder = GetLocalAppDataProductFolder();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("kvxcloudsync.log");
}

// The enumeration value is the index into the words, so their order must follow TKvxTesselAction.
// A new action needs its word at the same position, or the index runs past the table or sends
// another action's word.
QString TTesselExportProcess::ActionWire(TKvxTesselAction action)
{
    static const char* const kWords[] = {"login", "init", "fetchup", "fetchdown", "update", "fetchcoverup",
                                         "uploadcover"};
    return QString::fromLatin1(kWords[static_cast<int>(action)]);
}

// Counts marked and unmarked entries alike, so it tells how many differences were found, not how
// many will be carried out. Covers waiting for upload are not included.
int TTesselExportProcess::ChangesCount() const
{
    return mUpdateList->Count() + mInsertList->Count() + mDeleteList->Count();
}

// The three change lists are emptied before ClearServiceItems frees the service's items, because
// they may point at them. mUploadList can stay: ProcessCoverData fills it with items of the
// collection.
void TTesselExportProcess::ClearChanges()
{
    mUpdateList->Clear();
    mDeleteList->Clear();
    mInsertList->Clear();
    ClearServiceItems();
    EndPairing();
}

// Frees the service's items, so no list may still refer to them when this runs. The in-step
// records go too, since they describe the same fetch, and the count restarts for the next one.
void TTesselExportProcess::ClearServiceItems()
{
    TesselList().ClearAndFree();
    mInStepLocals.clear();
    mInStepCovers.clear();
    mServiceCount = 0;
}

// With this answer TakeServiceItem keeps every service item for the later comparison. A true
// answer states that the pair needs no change, and the service item is then discarded, so it must
// be given only when nothing of that item but its cover data is still needed.
bool TTesselExportProcess::InStep(TDataItem*, TDataItem*)
{
    return false;
}

// Builds the lookup that lets TakeServiceItem discard matching items during the fetch. It sorts a
// separate reference list, so the order of mList is untouched, and it remembers the list and its
// member version so that SortedLocals can tell when the sorted copy is out of date.
void TTesselExportProcess::PreparePairing()
{
    EndPairing();
    if (!mList)
        return;
    mPairingLocals = std::make_unique<TDataRefList>(nullptr, nullptr);
    mPairingLocals->AddList(mList);
    mPairingLocals->SortOnTesselHash();
    mPairingList = mList;
    mPairingVersion = mList->MembersVersion();
    // Items of equal hashes lie side by side in the sorted list; an item
    // unlike both neighbours is alone, and every service item of its exact
    // hash pairs with it.
    const int count = mPairingLocals->Count();
    // For sorted hashes A, B, B, C the loop records A and C and leaves out both Bs: the first B
    // equals its successor, the second its predecessor. A shared hash cannot name one partner, so
    // those items wait for the full comparison.
    mSoleLocals.reserve(count);
    QString current = count > 0 ? mPairingLocals->getItem(0)->TesselHash() : QString();
    bool sameAsPrevious = false;
    for (int i = 0; i < count; ++i) {
        const QString next = i + 1 < count ? mPairingLocals->getItem(i + 1)->TesselHash() : QString();
        const bool sameAsNext = i + 1 < count && CompareTextLocale(current, next) == 0;
        if (!sameAsPrevious && !sameAsNext && !current.isEmpty())
            mSoleLocals.insert(current, mPairingLocals->getItem(i));
        // What was compared with the next item is the next item's comparison with its predecessor,
        // so each pair of neighbours is compared once and each hash is read once.
        sameAsPrevious = sameAsNext;
        current = next;
    }
}

// Drops the lookup once the comparison is over. mInStepCovers survives on purpose, because
// DownloadCovers needs it later; ClearServiceItems is what empties it.
void TTesselExportProcess::EndPairing()
{
    mPairingLocals.reset();
    mPairingList = nullptr;
    mSoleLocals.clear();
    mInStepLocals.clear();
}

const TDataRefList& TTesselExportProcess::SortedLocals()
{
    // Made again when the list's members moved since the fetch (the items
    // found in step stay paired: they were compared with their partner).
    if (!mPairingLocals || mPairingList != mList || !mList || mList->MembersVersion() != mPairingVersion) {
        // The lookup of single items is emptied along with the old sorted list: its pointers
        // belong to the former members and could name items that are gone. It is not filled again
        // here, so service items taken after this point are kept instead of matched early.
        mPairingLocals = std::make_unique<TDataRefList>(nullptr, nullptr);
        mSoleLocals.clear();
        if (mList)
            mPairingLocals->AddList(mList);
        mPairingLocals->SortOnTesselHash();
        mPairingList = mList;
        mPairingVersion = mList ? mList->MembersVersion() : 0;
    }
    return *mPairingLocals;
}

// Takes ownership of one fetched item. If exactly one local item has its hash and InStep agrees,
// the service item is destroyed on return and only its cover data is kept; otherwise it moves into
// the service list. Either way it is counted, so mServiceCount can exceed the number of items
// held.
void TTesselExportProcess::TakeServiceItem(std::unique_ptr<TDataItem> item)
{
    ++mServiceCount;
    if (!mSoleLocals.isEmpty()) {
        TDataItem* local = mSoleLocals.value(item->TesselHash());
        if (local && InStep(local, item.get())) {
            // Remembered because the local item now has no partner in the service list. Without
            // this record a comparison would take it for an item the service lacks.
            mInStepLocals.insert(local);
            // The hash, address, size and text are copied out before the item is destroyed.
            // Without an address there is nothing to download, so no record is made.
            if (QString address = item->GetUserFrontCoverFile(); !address.isEmpty())
                mInStepCovers.push_back(
                    {item->StoredTesselHash(), std::move(address), item->UserFrontCoverFileSize(), item->DisplayString()});
            return;
        }
    }
    TesselList().AddOwned(std::move(item));
}

// Returns false without a list, but by then the root exists and earlier changes are already gone.
// It clears the last error as well, so read that before calling this.
bool TTesselExportProcess::Init()
{
    EnsureRoot();
    ClearChanges();
    if (!mList)
        return false;
    SetMaxValue(3);
    // Progress positions are zero-based: for 10 items the loops report 0 to 9, so the maximum is
    // 9.
    SetMaxValueSub(mList->Count() - 1);
    SetCaption(TesselSyncText("strTesselSync"));
    mLastError = kErrNone;
    mStatus = csInitialized;
    return true;
}

// The error is recorded so that ProcessReply leaves it alone if a reply still comes in. The shared
// client is interrupted only while mStatus is csSending, which is why the methods set that status
// just before an exchange and leave it afterwards.
void TTesselExportProcess::CancelProcess()
{
    TProcess::CancelProcess();
    mLastError = kErrCancelled;
    if (mStatus == csSending) {
        SetMessage(TesselSyncText("strAborting"));
        TdmGlobalBase::CancelHTTP(&SharedHttpClient());
    }
}

void TTesselExportProcess::ShowException(const QString& message)
{
    LogMessage(QStringLiteral("ERROR: %1").arg(message), false, kLogError, CurrentLogLevel());
    ShowInfoMessage(message);
}

// --- Documents ---

void TTesselExportProcess::WriteXMLHeader(TKvxXmlStream& stream, TKvxTesselAction action)
{
    // Requests that store something go on a connection of their own, so
    // they are never sent twice.
    stream.SetChangesServiceData(action == TKvxTesselAction::caInit || action == TKvxTesselAction::caUpdate
                                 || action == TKvxTesselAction::caUploadCover);
    TRootItem* root = CollectionRoot();
    const TVersionNumbers version = ProgramVersion();
    stream.WriteLine(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"));
    stream.WriteLine(QStringLiteral("<morvane>"));
    stream.WriteLine(QStringLiteral("<meta>"));
    stream.WriteElement(QStringLiteral("application"), root ? root->GetAppStr() : QStringLiteral("Comic"));
    stream.WriteElement(QStringLiteral("appversion"),
                        QStringLiteral("%1.%2.%3").arg(version.major).arg(version.minor).arg(version.build));
    stream.WriteElement(QStringLiteral("platform"), QStringLiteral("W"));
    stream.WriteLine(QStringLiteral("<user>"));
    stream.WriteElement(QStringLiteral("name"), AccountUser());
    stream.WriteElement(QStringLiteral("password"), PasswordDigest(AccountPass()));
    stream.WriteLine(QStringLiteral("</user>"));
    stream.WriteElement(QStringLiteral("action"), ActionWire(action));
    // The revision comes from the collection's root, and 0 is sent when there is none.
    stream.WriteElement(QStringLiteral("revision"), QString::number(root ? root->TesselRevision() : 0));
    stream.WriteLine(QStringLiteral("</meta>"));
    // The header ends inside the open data element. Whatever is written next becomes the request's
    // content, and WriteXMLFooter must follow to make the document complete.
    stream.WriteLine(QStringLiteral("<data>"));
}

void TTesselExportProcess::WriteXMLFooter(TKvxXmlStream& stream)
{
    stream.WriteLine(QStringLiteral("</data>"));
    stream.WriteLine(QStringLiteral("</morvane>"));
}

// Writes the marked items of one list under the given section name, so entries the person has
// unmarked stay out of the request. An empty list still yields its empty section. False means the
// process was stopped and the open elements were left unclosed, so the document must not be sent.
bool TTesselExportProcess::WriteItemSection(const QString& section, TDataRefList& items, TKvxXmlStream& stream)
{
    TRootItem* root = CollectionRoot();
    const QString tag = root ? root->getXMLItemTag() : QStringLiteral("comic");
    TPlainNumbersScope plainNumbers;
    stream.WriteLine(QStringLiteral("<%1>").arg(section));
    stream.WriteLine(QStringLiteral("<%1info>").arg(tag));
    stream.WriteLine(QStringLiteral("<%1list>").arg(tag));
    const int count = items.Count();
    for (int i = 0; i < count; ++i) {
        if (Stopped()) {
            ExitProcess();
            return false;
        }
        TDataItem* item = items.getItem(i);
        if (item && item->Marked()) {
            stream.WriteLine(QStringLiteral("<%1>").arg(tag));
            // The item writes its own lines, each ended by CR LF.
            stream.Append(ItemXml(item));
            stream.WriteLine(QStringLiteral("</%1>").arg(tag));
        }
        SetMessageSub(FillNumbers(TesselSyncText("IDS_16"), {i, count}));
        UpdateProgressBarSub(i);
    }
    stream.WriteLine(QStringLiteral("</%1list>").arg(tag));
    stream.WriteLine(QStringLiteral("</%1info>").arg(tag));
    stream.WriteLine(QStringLiteral("</%1>").arg(section));
    return true;
}

// The sections are chained with &&, so a stop in one of them skips the rest and the footer. The
// caller learns of it through Stopped(), and of an exception through kErrGenerateXml; in both
// cases the stream holds an incomplete document.
void TTesselExportProcess::GenerateUploadXML(TKvxXmlStream& stream, TKvxTesselAction action)
{
    try {
        SetShowPercentage(true);
        SetSubShowPercentage(true);
        SetSubBarVisible(true);
        SetMaxValueSub(mUpdateList->Count() + mInsertList->Count() + mDeleteList->Count() - 1);
        UpdateProgressBarSub(0);
        WriteXMLHeader(stream, action);
        if (WriteItemSection(QStringLiteral("updates"), *mUpdateList, stream)
            && WriteItemSection(QStringLiteral("inserts"), *mInsertList, stream)
            && WriteItemSection(QStringLiteral("deletes"), *mDeleteList, stream))
            WriteXMLFooter(stream);
    } catch (const std::exception& error) {
        mLastError = kErrGenerateXml;
        mLastErrorMsg = QString::fromUtf8(error.what());
    }
    SetSubBarVisible(false);
}

// --- Exchange ---

bool TTesselExportProcess::SendXML(const TKvxXmlStream& stream, QString& reply, qsizetype maxReply)
{
    // The shared sender packs the document as written, applies the proxy,
    // sends on a worker with the 90-second time-out, masks the password in
    // the trace and turns an unreadable reply into an error reply.
    return TKVXXML::SendKVXXML(EndpointUrl(), stream, reply, false, this, maxReply);
}

// Turns a reply into mLastError, mLastErrorMsg and mReturnCode, and leaves the parsed document in
// mXmlDocument for later readers such as ProcessCoverData. A cancel recorded earlier stands, and
// the reply is not looked at.
void TTesselExportProcess::ProcessReply(const QString& reply)
{
    if (mLastError == kErrCancelled) {
        LogMessage(QStringLiteral("Tessel export cancelled"), false, kLogStep, CurrentLogLevel());
        return;
    }
    mXmlDocument->Clear();
    // The outcome starts as an error and is cleared only by a response element that does not
    // report one. An empty reply, or XML without a response, therefore ends as kErrServer.
    mLastError = kErrServer;
    if (!reply.isEmpty() && !mXmlDocument->LoadFromString(reply)) {
        LogMessage(QStringLiteral("ERROR: cannot load tessel xml response"), false, kLogError, CurrentLogLevel());
        // Only the first 100 characters are kept, enough to recognise an error page; LastErrorStr
        // adds them below its own text.
        mLastErrorMsg = reply.left(100);
        mLastError = kErrInvalidXml;
        return;
    }
    const TXmlElement root = mXmlDocument->DocumentElement();
    // The morvane element is accepted as the document's root or further down, in case something is
    // wrapped around it.
    const TXmlElement morvane = root && root.TagName() == QLatin1String("morvane")
        ? root
        : (root ? root.FindElement(QStringLiteral("morvane"), false) : TXmlElement());
    const TXmlElement response = morvane ? morvane.FirstChildElement(QStringLiteral("response")) : TXmlElement();
    if (!response)
        return;
    bool isNumber = false;
    const int code = response.FirstChildElement(QStringLiteral("code")).Text().trimmed().toInt(&isNumber);
    // A missing or non-numeric code becomes 0, so the value of an earlier reply does not linger.
    mReturnCode = isNumber ? code : 0;
    if (response.FirstChildElement(QStringLiteral("iserror")).Text() == QLatin1String("1")) {
        mLastError = kErrServer;
        mLastErrorMsg = response.FirstChildElement(QStringLiteral("message")).Text();
        LogMessage(QStringLiteral("ERROR: tessel server error"), false, kLogError, CurrentLogLevel());
    } else {
        mLastError = kErrNone;
    }
}

void TTesselExportProcess::NoAnswerMessage(const QString& reply)
{
    // An empty reply keeps the message it finds: it says what happened.
    if (reply.isEmpty() && mLastError != kErrCancelled)
        mLastErrorMsg = TesselSyncText("strNoAnswer");
}

// Writes a complete request with an empty data element, for actions that need nothing but the
// header. csSending is set last, so that a cancel reaches for the client only once the document is
// finished.
void TTesselExportProcess::StartRequest(TKvxXmlStream& stream, TKvxTesselAction action, TKvxTesselStage stage)
{
    mStatus = csCreatingXML;
    mStage = stage;
    WriteXMLHeader(stream, action);
    WriteXMLFooter(stream);
    mStatus = csSending;
}

// Success is judged by what ProcessReply makes of the reply, not by the transfer alone: a reply
// that arrives and reports an error gives false. The parsed reply stays in mXmlDocument for the
// caller.
bool TTesselExportProcess::SendRequest(TKvxTesselAction action, TKvxTesselStage stage)
{
    TKvxXmlStream stream;
    StartRequest(stream, action, stage);
    QString reply;
    if (!SendXML(stream, reply))
        mLastError = kErrSend;
    mStatus = csCreatingXML;
    NoAnswerMessage(reply);
    ProcessReply(reply);
    return mLastError == kErrNone;
}

void TTesselExportProcess::FetchItems(bool up)
{
    FetchWholeList(up ? TKvxTesselAction::caFetchUp : TKvxTesselAction::caFetchDown, up ? cgFetchUp : cgFetchDown);
}

bool TTesselExportProcess::Login()
{
    return SendRequest(TKvxTesselAction::caLogin, cgIdle);
}

bool TTesselExportProcess::FetchCoverUp()
{
    return SendRequest(TKvxTesselAction::caFetchCoverUp, cgFetchCovers);
}

// Builds the multipart body by hand. Each part begins with "--" and the boundary, and the end is
// marked by a further "--" after it. Headers and content of a part are separated by an empty line,
// hence the doubled kCrLf; dropping one would turn content into headers. Without a packed request
// the "q" part is left out.
QByteArray TTesselExportProcess::BuildCoverUploadBody(const QByteArray& packedRequest, const QString& fileName,
                                                      const QString& contentType, const QByteArray& image)
{
    const QByteArray boundary = "--" + CoverUploadBoundary().toLatin1();
    const auto header = [](const QByteArray& name) {
        return "Content-Disposition: form-data; name=\"" + name + "\"";
    };
    QByteArray body;
    body.reserve(image.size() + packedRequest.size() + 512);
    body += boundary + kCrLf + header("MAX_FILE_SIZE") + kCrLf + kCrLf + "500000";
    if (!packedRequest.isEmpty())
        body += kCrLf + boundary + kCrLf + header("q") + kCrLf + kCrLf + packedRequest;
    // Only the name without its folder is sent, so the person's directory structure stays out of
    // the request.
    body += kCrLf + boundary + kCrLf + header("picturefile") + "; filename=\""
        + QFileInfo(fileName).fileName().toUtf8() + "\"" + kCrLf;
    body += "Content-Type: " + contentType.toLatin1() + kCrLf + kCrLf;
    body += image;
    body += kCrLf + boundary + "--" + kCrLf;
    return body;
}

// Sends one cover together with its packed request. True means the exchange took place, not that
// the service accepted the cover: the caller finds that out by giving reply to ProcessReply. On
// false, reply holds a message where there is one to show. scaledSize is the byte size of a
// reduced copy, or 0 if the file went out as it is.
bool TTesselExportProcess::UploadFile(const QString& fileName, const QString& packed, const QString& displayName,
                                      QStringList& errors, QString& reply, int& scaledSize)
{
    THttpClient& client = SharedHttpClient();
    TContentTypeScope contentType(client);
    scaledSize = 0;
    try {
        if (!SafeFileExists(fileName))
            return false;
        const TImageCheckResult header = CheckImageFile(fileName, true);
        QString toSend = fileName;
        QString scaledCopy;
        // One side over the limit is enough to need a reduced copy. The person's own file is left
        // as it is, and the copy is removed again once it has been read or the type is refused.
        if (header.size.width() > kMaxCoverSide || header.size.height() > kMaxCoverSide) {
            scaledCopy = ResizeImageToFit(fileName, kMaxCoverSide, kMaxCoverSide);
            if (scaledCopy.isEmpty() || !QFileInfo::exists(scaledCopy))
                return false;
            scaledSize = GetFileSize32(scaledCopy);
            toSend = scaledCopy;
        }
        // The type of the person's file decides, also for a scaled copy.
        const QString type = ImageContentType(DetectImageFileFormat(fileName));
        if (type.isEmpty()) {
            if (!scaledCopy.isEmpty())
                QFile::remove(scaledCopy);
            reply = TesselSyncFormat("strImageNotSupported", {displayName, fileName});
            errors << QStringLiteral("error#") + reply;
            return false;
        }
        QFile file(toSend);
        const QByteArray image = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        file.close();
        if (!scaledCopy.isEmpty())
            QFile::remove(scaledCopy);
        // The limit applies to the bytes that would be sent, so a large file passes if its reduced
        // copy is small enough. A size of exactly kMaxCoverBytes is already refused.
        if (image.size() >= kMaxCoverBytes) {
            reply = TesselSyncFormat("strFileTooLarge", {displayName, fileName});
            errors << QStringLiteral("error#") + reply;
            return false;
        }
        if (Prefs)
            Prefs->ProxySettings().InitIpwHttpClient(client);
        // The boundary here stands without the leading "--" that the body puts before it. Both
        // come from CoverUploadBoundary(); if they differed, the service could not split the body.
        client.SetContentType(QStringLiteral("multipart/form-data; boundary=") + CoverUploadBoundary());
        const QByteArray body = BuildCoverUploadBody(packed.toUtf8(), fileName, type, image);
        const QString url = EndpointUrl();
        // A cover stores something: a fresh connection, never sent twice.
        const THttpResponse response = RunTransferInBackground(
            client, [&url, &body](THttpClient& worker) { return worker.PostOnce(url, body); }, this);
        QByteArray raw = response.mBody;
        if (!response.Ok()) {
            if (!Stopped() && dmGlobal)
                dmGlobal->ShowConnectionError(response.mErrorCode, response.mStatusLine);
            // An error page's body is thrown away so that it is not parsed as a reply. The
            // connection message is not shown after a stop, because the person ended the transfer.
            raw.clear();
        }
        Trace(QStringLiteral("=================== answer =============================="));
        Trace(QString::fromUtf8(raw));
        QString text;
        QString unpackError;
        // A reply that cannot be unpacked is passed on as plain text, so ProcessReply can still
        // read unpacked XML or report the text as invalid.
        reply = UnpackReply(raw, text, unpackError) ? text : QString::fromUtf8(raw);
        WriteDebugCopy(QStringLiteral("test2.html"), reply);
        return true;
    } catch (const std::exception& error) {
        reply = FormatError("IDS_146", QString::fromUtf8(error.what()));
        errors << reply;
        TdmGlobalBase::CancelHTTP(&client);
        return false;
    }
}

// Wraps the item's hash in a request of its own and sends it with the picture, so the service can
// tell which item the cover belongs to. scaledSize is meaningful for the caller only when the
// result is true. Failures before the exchange are recorded as kErrUploadCover, later ones as
// ProcessReply finds them.
bool TTesselExportProcess::UploadCover(const QString& fileName, const QString& hash, const QString& displayText,
                                       int& scaledSize)
{
    scaledSize = 0;
    if (!SafeFileExists(fileName)) {
        mLastError = kErrUploadCover;
        return false;
    }
    try {
        mStatus = csCreatingXML;
        TRootItem* root = CollectionRoot();
        const QString tag = root ? root->getXMLItemTag() : QStringLiteral("comic");
        TKvxXmlStream stream;
        WriteXMLHeader(stream, TKvxTesselAction::caUploadCover);
        stream.WriteLine(QStringLiteral("<%1info>").arg(tag));
        stream.WriteLine(QStringLiteral("<%1list>").arg(tag));
        stream.WriteLine(QStringLiteral("<%1>").arg(tag));
        stream.WriteElement(QStringLiteral("hash"), hash);
        stream.WriteLine(QStringLiteral("</%1>").arg(tag));
        stream.WriteLine(QStringLiteral("</%1list>").arg(tag));
        stream.WriteLine(QStringLiteral("</%1info>").arg(tag));
        WriteXMLFooter(stream);
        mStatus = csSending;
        WriteDebugCopy(QStringLiteral("uploadcover.xml"), stream.Text());
        const QString packed = ScramblePayload(stream.Text().toUtf8());
        QString reply;
        if (UploadFile(fileName, packed, displayText, mErrorList, reply, scaledSize)) {
            mStatus = csCreatingXML;
            NoAnswerMessage(reply);
            ProcessReply(reply);
        } else {
            // The text UploadFile left in reply becomes the error message. It may be empty, and
            // LastErrorStr then falls back to its general cover text.
            mLastError = kErrUploadCover;
            mLastErrorMsg = reply;
        }
    } catch (const std::exception& error) {
        mLastError = kErrUploadCover;
        mLastErrorMsg = FormatError("IDS_146", QString::fromUtf8(error.what()));
    }
    return mLastError == kErrNone;
}

// Appends one line with a time stamp to the sync log and does nothing if the file cannot be
// opened. Secrets are masked before writing, so messages may contain request text.
void TTesselExportProcess::Log(const QString& message)
{
    QFile file(SyncLogFileName());
    QDir().mkpath(QFileInfo(file).absolutePath());
    if (!file.open(QIODevice::ReadWrite))
        return;
    // ReadWrite creates a missing file and keeps the content of an existing one, but starts at its
    // beginning; without the seek old lines would be overwritten.
    file.seek(file.size());
    const QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss.zzz"))
        + QLatin1Char(' ') + MaskRequestSecrets(message) + QStringLiteral("\r\n");
    QByteArray bytes;
    bytes.reserve(line.size() * 2);
    for (const QChar c : line) {
        // Low byte first, which makes the log UTF-16 little endian on any machine: "A" becomes 41
        // 00 in hexadecimal. No byte order mark is written.
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    file.write(bytes);
}

// The list must be set before Init, which returns early without one. Init also discards the
// changes of the collection handled before, so the lists never mix two collections.
void TTesselExportProcess::PrepareForCollection(TRootItem& root)
{
    SetCollectionRoot(&root);
    SetList(root.ItemList());
    Init();
}

// Hands out the error once: the text is built while mLastError is still set, then the error is
// cleared, and a second call gives an empty string.
QString TTesselExportProcess::TakeLastErrorText()
{
    const QString text = mLastError != 0 ? LastErrorStr() : QString();
    SetLastError(0);
    return text;
}

// Every call with an error set also writes a line to the log, so it is no plain getter to be
// called repeatedly. The phrase for the stage is added after logging and appears only in the
// returned text.
QString TTesselExportProcess::LastErrorStr()
{
    QString text;
    switch (mLastError) {
    case kErrNone:
        text = QStringLiteral("No error");
        break;
    case kErrCancelled:
        text = TesselSyncText("strcoErrorCancelled");
        break;
    case kErrServer:
    case kErrSend:
        text = mLastErrorMsg;
        break;
    case kErrInvalidXml:
        text = TesselSyncText("strcoErrorInvalidXML") + QStringLiteral("\r\n") + mLastErrorMsg;
        break;
    case kErrGenerateXml:
        text = TesselSyncText("strcoErrorGenerateXML");
        break;
    case kErrUploadCover:
        text = mLastErrorMsg.isEmpty() ? TesselSyncText("strcoErrorUploadCover") : mLastErrorMsg;
        break;
    case kErrDownloadCover:
        text = mLastErrorMsg.isEmpty() ? TesselSyncText("strcoErrorDownloadCover") : mLastErrorMsg;
        break;
    default:
        text = TesselSyncText("strcoErrorUnknown");
        break;
    }
    if (mLastError == kErrNone)
        return text;
    LogMessage(QStringLiteral("ERROR: %1").arg(text), false, kLogError, CurrentLogLevel());
    // Indexed by mStage, so the order must follow the stage enumeration up to cgDownloadCovers. A
    // stage inserted in the middle needs its phrase at the same place, or every later error names
    // the wrong step.
    static const char* const kPhrases[] = {"",
                                           "while fetching data for upsync",
                                           "while fetching data for downsync",
                                           "while processing cloud data",
                                           "while determining updates",
                                           "while generating upload xml",
                                           "while sending upload xml",
                                           "while processing downsync updates",
                                           "while fetching cover data",
                                           "while uploading covers",
                                           "while downloading covers"};
    if (mStage != cgIdle && mStage <= cgDownloadCovers)
        text += QStringLiteral("\r\n") + QString::fromLatin1(kPhrases[mStage]);
    return text;
}

// --- Classification ---

void TTesselExportProcess::AddToChangeList(TDataRefList& list, TDataItem* item, bool mark)
{
    // The walk hands an item on in one run (a local item paired with several
    // service items of its hash), so it can only be the list's last entry.
    if (list.Count() > 0 && list.getItem(list.Count() - 1) == item)
        return;
    list.Add(item);
    item->SetMarked(mark);
}

// Going up, the collection decides: an item only it has is an insert, one only the service has is
// a delete. Going down, the roles swap. The mark is the proposal: a delete or update that would
// touch local data starts unmarked and needs a choice before ProcessUpdates acts on it, the others
// start marked. A pair that CompareItems finds equal enters no list.
void TTesselExportProcess::ClassifyItem(bool up, TDataItem* local, TDataItem* service)
{
    if (!local && !service)
        return;
    if (local && !service) {
        if (up)
            AddToChangeList(*mInsertList, local, true);
        else
            AddToChangeList(*mDeleteList, local, false);
    } else if (!local && service) {
        if (up)
            AddToChangeList(*mDeleteList, service, true);
        else
            AddToChangeList(*mInsertList, service, true);
    } else if (!CompareItems(local, service, up)) {
        // The list holds the side whose values will be used: the local item when sending, the
        // service's item when fetching.
        if (up)
            AddToChangeList(*mUpdateList, local, true);
        else
            AddToChangeList(*mUpdateList, service, false);
    }
}

// --- Phases ---

void TTesselExportProcess::ProcessSynch(bool up)
{
    try {
        SetMaxValue(3);
        SetSubBarVisible(false);
        // Marks double as the choice of what to carry out, so marks left from an earlier run must
        // go before ClassifyItem sets new ones.
        if (mList)
            for (TDataItem* item : *mList)
                item->SetMarked(false);
        TProcessRun run(*this);
        UpdateProgressBar(0);
        SetMessage(TesselSyncText("strFetching"));
        // The fetch reads the service's items as they arrive, and keeps
        // only those the pairing may change: a large list is not held whole.
        PreparePairing();
        FetchItems(up);
        // After a failed fetch the service list may be incomplete. Comparing against it would
        // propose the items not yet received as missing, so the comparison is skipped.
        if (mLastError != kErrNone || Stopped()) {
            EndPairing();
            return;
        }
        UpdateProgressBar(2);
        SetMessage(TesselSyncText("strDeterminingChanges"));
        mStage = cgDetermineUpdates;
        DetermineUpdates(up);
        EndPairing();
        // A stop in the comparison leaves the changes half found: none are offered.
        if (Stopped())
            ClearChanges();
    } catch (const std::exception& error) {
        ShowException(QString::fromUtf8(error.what()));
    }
}

void TTesselExportProcess::SendUpdateFile(TKvxTesselAction action)
{
    try {
        TProcessRun run(*this);
        SetMaxValue(2);
        SetSubBarVisible(false);
        UpdateProgressBar(0);
        SetMessage(TesselSyncText("strGeneratingResponse"));
        mStatus = csCreatingXML;
        mStage = cgGenerateUploadXML;
        // Packed as it is written: the document of a whole collection is
        // never held as text (but for the log or a debug copy that asks for it).
        TKvxXmlStream stream;
        // Must come before anything is written, because packing happens line by line. The argument
        // asks to keep the plain text too, which the debug copy below and the trace read.
        stream.PackAsWritten(DebugCopiesOn() || TraceOn());
        GenerateUploadXML(stream, action);
        if (Stopped() || mLastError == kErrGenerateXml)
            return;
        // Closes the packed data; it belongs after the last write and before sending.
        stream.FinishPacking();
        WriteDebugCopy(QStringLiteral("tesselsendupdate.xml"), stream.Text());
        UpdateProgressBar(1);
        SetMessage(TesselSyncText("strSendingResponse"));
        mStatus = csSending;
        mStage = cgSendUploadXML;
        QString reply;
        if (!SendXML(stream, reply, TKVXXML::kDefaultMaxReply))
            mLastError = kErrSend;
        NoAnswerMessage(reply);
        ProcessReply(reply);
        mStatus = csCreatingXML;
    } catch (const std::exception& error) {
        ShowException(QString::fromUtf8(error.what()));
    }
}

// Carries out a comparison made for the way down: marked removals, then additions, then updates.
// count grows with each item handled and serves as the result, since the method returns nothing. A
// stop is checked between items and between the three steps, so what was done before it remains.
void TTesselExportProcess::ProcessUpdates(int& count)
{
    count = 0;
    TRootItem* root = CollectionRoot();
    if (!root)
        return;
    try {
        TProcessRun run(*this);
        SetMaxValue(3);
        SetSubBarVisible(true);
        SetSubShowPercentage(true);
        mStage = cgProcessDownloadUpdates;
        mStatus = csProcessing;

        // Removals, as the collection's own remove command removes (loans
        // and all), but not recorded for the cloud: the service already lacks them.
        UpdateProgressBar(0);
        SetMessage(TesselSyncText("strDeletingItems"));
        SetMaxValueSub(mDeleteList->Count() - 1);
        // The items are gathered first and removed together, so the walk through mDeleteList is
        // not disturbed by its own removals.
        std::vector<TDataItem*> doomed;
        for (int i = 0; i < mDeleteList->Count(); ++i) {
            if (Stopped())
                break;
            if (TDataItem* item = mDeleteList->getItem(i); item->Marked())
                doomed.push_back(item);
            UpdateProgressBarSub(i);
        }
        if (!doomed.empty()) {
            const std::unordered_map<TDataItem*, bool> gone = [&doomed] {
                std::unordered_map<TDataItem*, bool> map;
                for (TDataItem* item : doomed)
                    map[item] = true;
                return map;
            }();
            const auto isGone = [&gone](TDataItem* item) { return gone.count(item) > 0; };
            // The pointers leave both lists before the root removes the items, so neither is left
            // holding one to an item that is gone. The cast restricts this to a list of
            // references; for another kind of list the removal is left to the root.
            if (auto* refs = dynamic_cast<TDataRefList*>(mList))
                refs->RemoveIf(isGone);
            mDeleteList->RemoveIf(isGone);
            // Mended: recorded for the cloud sync, as a removal of the person's.
            root->RemoveItems(doomed, true);
            count += int(doomed.size());
        }
        if (Stopped())
            return;

        // Additions: the service's items move into the collection.
        UpdateProgressBar(1);
        SetMessage(TesselSyncText("strInserting"));
        SetMaxValueSub(mInsertList->Count() - 1);
        std::unique_ptr<ik::online::TTesselUpdateList> updates = CreateUpdateList();
        // The service root's lookup lists are merged before its items, so the values the items
        // refer to are there when they arrive.
        root->MergeLookupLists(mTesselRoot.get());
        TDataList& service = TesselList();
        // Positions once, and the moves from the end of the service list
        // backwards, so that no move shifts the positions still to come.
        std::unordered_map<TDataItem*, int> positions;
        positions.reserve(std::size_t(service.Count()));
        for (int i = 0; i < service.Count(); ++i)
            positions[service.getItem(i)] = i;
        std::vector<std::pair<int, TDataItem*>> additions;
        for (int i = 0; i < mInsertList->Count(); ++i) {
            TDataItem* item = mInsertList->getItem(i);
            const auto found = positions.find(item);
            // An entry that is no longer in the service list has no position to move from and is
            // skipped.
            if (item->Marked() && found != positions.end())
                additions.emplace_back(found->second, item);
        }
        // In a service list a, b, c, d with b and d to be added, d moves from position 3 first,
        // and b is still at 1 afterwards. The other way round, moving b would shift d to 2 and the
        // noted 3 would be wrong.
        std::sort(additions.begin(), additions.end(),
                  [](const auto& a, const auto& b) { return a.first > b.first; });
        int step = 0;
        for (const auto& [position, item] : additions) {
            if (Stopped())
                break;
            root->MergeItem(mTesselRoot.get(), item, position);
            AddUpdate(item, updates.get());
            // The next free index must lie above every index in use: with a next index of 10, an
            // added item of index 12 raises it to 13, while one of index 5 leaves it at 10.
            root->SetNextIndex(std::max(root->NextIndex(), item->index() + 1));
            // The cloud sync's mark is left alone: new here, it goes up.
            ++count;
            UpdateProgressBarSub(step++);
        }
        // Runs after all moves, when the items are in the collection. CreateUpdateList may give
        // null, hence the test, and a stop suppresses this follow-up as well.
        if (updates && updates->Count() > 0 && !Stopped()) {
            updates->SetUseProgressForm(true);
            updates->SetCaption(TesselSyncText("strTesselSync"));
            updates->SetMessage(TesselSyncText("strUpdateAfterInserting"));
            updates->UpdateCollection(false);
        }
        updates.reset();
        if (Stopped())
            return;

        // Updates: the service's values go into the paired local items.
        UpdateProgressBar(2);
        SetMessage(TesselSyncText("strUpdating"));
        SetMaxValueSub(mUpdateList->Count() - 1);
        std::unique_ptr<ik::online::TTesselUpdateList> laterUpdates = CreateUpdateList();
        // On the way down these are the service's items, not the local ones: ApplyUpdate receives
        // the source of the values. Only marked ones count, and ClassifyItem leaves them unmarked.
        for (int i = 0; i < mUpdateList->Count(); ++i) {
            if (Stopped())
                break;
            TDataItem* item = mUpdateList->getItem(i);
            if (item->Marked()) {
                // The cloud sync's mark is left alone (a local edit still goes up).
                ApplyUpdate(item, laterUpdates.get());
                ++count;
            }
            UpdateProgressBarSub(i);
        }
        if (laterUpdates && laterUpdates->Count() > 0 && !Stopped()) {
            laterUpdates->SetUseProgressForm(true);
            laterUpdates->SetCaption(TesselSyncText("strTesselSync"));
            laterUpdates->SetMessage(TesselSyncText("strUpdateAfterInserting"));
            laterUpdates->UpdateCollection(false);
        }
    } catch (const std::exception& error) {
        ShowException(QString::fromUtf8(error.what()));
    }
    mStatus = csIdle;
}

// Reads the reply that FetchCoverUp left in mXmlDocument and turns the hashes it lists into
// mUploadList. It must run before another request replaces that document. If an element on the way
// down to the list is missing, the upload list simply stays empty.
void TTesselExportProcess::ProcessCoverData()
{
    mUploadList->Clear();
    TRootItem* root = CollectionRoot();
    const TXmlElement documentRoot = mXmlDocument->DocumentElement();
    const QString tag = root ? root->getXMLItemTag() : QStringLiteral("comic");
    const TXmlElement morvane = documentRoot && documentRoot.TagName() == QLatin1String("morvane")
        ? documentRoot
        : (documentRoot ? documentRoot.FindElement(QStringLiteral("morvane"), false) : TXmlElement());
    const TXmlElement data = morvane ? morvane.FirstChildElement(QStringLiteral("data")) : TXmlElement();
    const TXmlElement info = data ? data.FirstChildElement(tag + QStringLiteral("info")) : TXmlElement();
    const TXmlElement list = info ? info.FirstChildElement(tag + QStringLiteral("list")) : TXmlElement();
    if (!list)
        return;
    const QHash<QString, TDataItem*> byHash = ItemsByHash(root);
    // This call also creates the service root if there is none yet, which the direct use of
    // mTesselRoot in the loop relies on.
    TDataList& service = TesselList();
    for (const TXmlElement& element : list.ElementsByTagName(tag)) {
        // Serves only to read the hash out of the element. It is never added to the service list
        // and is destroyed at the end of each pass.
        std::unique_ptr<TDataItem> temporary = mTesselRoot->CreateDataItem(&service, &service);
        temporary->LoadTesselFieldsFromXMLNode(element);
        TDataItem* local = byHash.value(temporary->StoredTesselHash());
        // An item qualifies only with a picture that exists on disk. The IndexOf test keeps an
        // item from being uploaded twice when the reply names its hash more than once.
        if (local && !local->FrontImageFile().isEmpty() && SafeFileExists(local->FrontImageFile())
            && mUploadList->IndexOf(local) < 0) {
            local->SetMarked(true);
            mUploadList->Add(local);
        }
        mLastError = kErrNone;
    }
}

// Finds out which covers the service wants and marks them, but uploads nothing: UploadCovers does
// that, so the marks can be changed in between.
void TTesselExportProcess::ProcessCovers()
{
    try {
        SetCaption(TesselSyncText("strCaptionCoverUpload"));
        SetMaxValue(2);
        SetSubBarVisible(false);
        if (mList)
            for (TDataItem* item : *mList)
                item->SetMarked(false);
        TProcessRun run(*this);
        mStage = cgFetchCovers;
        UpdateProgressBar(0);
        SetMessage(TesselSyncText("strFetching"));
        if (!FetchCoverUp())
            return;
        UpdateProgressBar(1);
        SetMessage(TesselSyncText("strProcessingItems"));
        ProcessCoverData();
    } catch (const std::exception& error) {
        ShowException(QString::fromUtf8(error.what()));
    }
}

// Uploads the marked entries of mUploadList one after the other. A failure does not end the loop,
// so mLastError reflects the latest attempt while mErrorList collects the messages UploadFile
// adds.
void TTesselExportProcess::UploadCovers(int& count)
{
    count = 0;
    try {
        TProcessRun run(*this);
        SetMaxValue(mUploadList->Count());
        SetSubBarVisible(false);
        mStatus = csProcessing;
        mStage = cgUploadCovers;
        UpdateProgressBar(0);
        SetMessage(TesselSyncText("strUploading"));
        for (int i = 0; i < mUploadList->Count(); ++i) {
            if (Stopped())
                break;
            TDataItem* item = mUploadList->getItem(i);
            if (item->Marked()) {
                int scaled = 0;
                // The scaled size is stored only after the service accepted the cover. It is 0
                // when the file was sent unscaled, which also clears the value of an earlier
                // reduced copy.
                if (UploadCover(item->FrontImageFile(), item->TesselHash(), item->DisplayString(), scaled))
                    item->SetScaledFrontCoverSize(scaled);
                // Counts the covers attempted, whether or not the service took them.
                ++count;
            }
            UpdateProgressBar(i + 1);
        }
    } catch (const std::exception& error) {
        ShowException(QString::fromUtf8(error.what()));
    }
    mStatus = csIdle;
    mStage = cgIdle;
}

// Uploads a single cover without mUploadList; the item's mark plays no part here.
void TTesselExportProcess::UploadItemCover(TDataItem* item)
{
    if (!item)
        return;
    try {
        SetCaption(TesselSyncText("strUploadCover"));
        TProcessRun run(*this);
        SetMaxValue(1);
        SetSubBarVisible(false);
        mStatus = csProcessing;
        UpdateProgressBar(0);
        SetMessage(TesselSyncText("strUploading"));
        int scaled = 0;
        if (UploadCover(item->FrontImageFile(), item->TesselHash(), item->DisplayString(), scaled))
            item->SetScaledFrontCoverSize(scaled);
        UpdateProgressBar(1);
    } catch (const std::exception& error) {
        ShowException(QString::fromUtf8(error.what()));
    }
    mStatus = csIdle;
    mStage = cgIdle;
}

bool TTesselExportProcess::CoverDiffers(TDataItem* service, TDataItem* local)
{
    return CoverSizeDiffers(service->UserFrontCoverFileSize(), local);
}

// force skips the comparison of sizes but not the need for an address. False therefore also means
// that nothing had to be done; a failed download additionally sets mLastError.
bool TTesselExportProcess::DownloadItemCover(TDataItem* service, TDataItem* local, bool force)
{
    const QString address = service->GetUserFrontCoverFile();
    if (address.isEmpty() || !(force || CoverDiffers(service, local)))
        return false;
    return DownloadCoverFrom(address, service->DisplayString(), local);
}

// Downloads into a temporary file first and gives the item its new cover only after the copy to
// the final place succeeded, so a broken transfer leaves the old cover in use. Failures are added
// to mErrorList and do not throw.
bool TTesselExportProcess::DownloadCoverFrom(const QString& address, const QString& displayText, TDataItem* local)
{
    // Both values go into one arg call on purpose. Addresses often contain sequences like %20,
    // which a second, chained arg call would take for a placeholder.
    const QString prefix = QStringLiteral("Error downloading cover [%1] for %2").arg(address, displayText);
    bool result = false;
    QString temporary;
    try {
        temporary = NewTempImageFile(ImageExtensionOf(address));
        if (temporary.isEmpty())
            throw std::runtime_error("no temporary file could be made");
        SetMessageSub(TesselSyncFormat("strDownloadCoverForItem", {displayText}));
        bool downloaded = false;
        QString errorText;
        const bool ran = RunClientWorkInBackground(
            SharedHttpClient(),
            [&](THttpClient& worker) { downloaded = DownloadImageToFile(worker, address, temporary, errorText); },
            this);
        // downloaded is still false in this case, so the busy connection is reported through the
        // same branch as a failed download.
        if (!ran)
            errorText = QStringLiteral("the connection is busy");
        if (downloaded) {
            QString folder = Prefs ? Prefs->ImageBaseFolder() : QString();
            if (folder.isEmpty())
                folder = GetLocalAppDataProductFolder();
            if (!folder.endsWith(QLatin1Char('/')))
                folder += QLatin1Char('/');
            QDir().mkpath(folder);
            // The id keeps items apart whose titles share their first 30 characters. The name is
            // the same for each download of an item, and the extension comes from the temporary
            // file, thus from the address.
            const QString target = QStringLiteral("%1%2%3_f%4").arg(
                folder, KeepAlphaNumeric(local->DisplayString().left(30)), QString::number(local->Id()),
                ImageExtensionOf(temporary));
            if (CopyFileOrFail(temporary, target)) {
                local->SetFrontImageFile(target);
                local->CreateThumbnail();
                local->Modify();
                result = true;
            }
        } else {
            mLastError = kErrDownloadCover;
            mErrorList << prefix + QStringLiteral("[") + errorText + QStringLiteral("]");
        }
    } catch (const std::exception& error) {
        result = false;
        mLastError = kErrDownloadCover;
        mErrorList << prefix + QStringLiteral("[") + FormatError("IDS_146", QString::fromUtf8(error.what()))
                + QStringLiteral("]");
    }
    // Reached on success, on failure and after an exception, so no temporary picture is left
    // behind.
    if (!temporary.isEmpty())
        QFile::remove(temporary);
    return result;
}

// Goes through three sources: service items still held, in-step items of which only the cover data
// was kept, and the insert list. The last is needed because ProcessUpdates moves added items out
// of the service list. count is the number of covers replaced.
bool TTesselExportProcess::DownloadCovers(int& count)
{
    count = 0;
    try {
        SetMessage(TesselSyncText("strDownloadCovers"));
        TProcessRun run(*this);
        mStage = cgDownloadCovers;
        TDataList& service = TesselList();
        const int notKept = int(mInStepCovers.size());
        // The three passes share one bar: with 3 service items, 2 in-step covers and 4 inserts the
        // maximum is 9, and the passes start at 0, 3 and 5.
        SetMaxValue(service.Count() + notKept + mInsertList->Count());
        SetSubBarVisible(false);
        SetSubMessageVisible(true);
        SetShowPercentage(true);
        mStatus = csProcessing;
        UpdateProgressBar(0);
        const QHash<QString, TDataItem*> byHash = ItemsByHash(CollectionRoot());
        const auto pass = [&](const TDataListBase& entries, int offset) {
            for (int i = 0; i < entries.Count(); ++i) {
                if (Stopped())
                    return;
                TDataItem* entry = entries.getItem(i);
                // An entry whose hash is not in the collection is passed over, for instance an
                // addition that was never carried out.
                if (TDataItem* local = byHash.value(entry->StoredTesselHash())) {
                    SetMessageSub(TesselSyncFormat("strCoverChange", {entry->DisplayString()}));
                    // The cloud sync's mark is left alone.
                    if (DownloadItemCover(entry, local, false))
                        ++count;
                }
                UpdateProgressBar(offset + i);
            }
        };
        pass(service, 0);
        // The items found in step while the list was read were not kept:
        // what the cover needs was.
        for (int i = 0; i < notKept && !Stopped(); ++i) {
            const TInStepCover& entry = mInStepCovers[std::size_t(i)];
            if (TDataItem* local = byHash.value(entry.hash)) {
                SetMessageSub(TesselSyncFormat("strCoverChange", {entry.displayText}));
                if (CoverSizeDiffers(entry.size, local) && DownloadCoverFrom(entry.address, entry.displayText, local))
                    ++count;
            }
            UpdateProgressBar(service.Count() + i);
        }
        if (!Stopped())
            pass(*mInsertList, service.Count() + notKept);
    } catch (const std::exception& error) {
        ShowException(QString::fromUtf8(error.what()));
    }
    // One failed download makes this false although the others were still tried. An error set
    // before the call counts too, since nothing here clears it.
    return mLastError == kErrNone;
}

// Login comes first, so the list is not walked for an account the service refuses. The bool
// argument has no influence.
void TTesselExportProcess::ProcessInit(bool)
{
    try {
        // The first upload carries the whole collection as additions and
        // nothing else: changes found by an earlier comparison go.
        ClearChanges();
        {
            TProcessRun run(*this);
            SetSubBarVisible(false);
            UpdateProgressBar(0);
            SetMessage(TesselSyncText("strAuthenticating"));
            if (!Login() || !mList || Stopped())
                return;
            SetSubBarVisible(true);
            SetMaxValueSub(mList->Count() - 1);
            for (int i = 0; i < mList->Count(); ++i) {
                TDataItem* item = mList->getItem(i);
                // Excluded items never enter the insert list, so the first upload does not contain
                // them.
                if (!item->GetExclude())
                    AddToChangeList(*mInsertList, item, true);
                UpdateProgressBarSub(i);
            }
        }
        // Stands outside the inner block so that the run opened there has ended before
        // SendUpdateFile starts its own.
        SendUpdateFile(TKvxTesselAction::caInit);
    } catch (const std::exception& error) {
        ShowException(QString::fromUtf8(error.what()));
    }
}
