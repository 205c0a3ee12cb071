// Online item updates: one item from its detail reply, lists run one
// request per item, and the batch list of up to 100 items per request.
#include "online/cTesselUpdate.h"
#include "online/OnlineXml.h"

#include "model/cData.h"
#include "model/cDataFields.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"
#include "online/OnlineTexts.h"
#include "online/UpdateTexts.h"
#include "services/Logger.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <algorithm>
#include <unordered_set>

namespace {
// The text is taken by value, so the caller's string stays as it was while each %s is replaced.
QString FormatS(QString text, const QString& value)
{
    return text.replace(QLatin1String("%s"), value);
}
} // namespace

// --- TTesselUpdate ---

TTesselUpdate::TTesselUpdate(TLogCallback logCallback) : TTesselObject(std::move(logCallback)) {}

TTesselUpdate::~TTesselUpdate() = default;

void TTesselUpdate::CopyUpdateTo(TTesselUpdate& copy, bool copyIDs) const
{
    CopyStateTo(copy, copyIDs);
    // The pointer is copied, not the item: both updates then work on the same collection item.
    copy.mUpdateItem = mUpdateItem;
    copy.mUpdatedItemID = mUpdatedItemID;
    copy.mFrontCoverUrl = mFrontCoverUrl;
    copy.mBackCoverUrl = mBackCoverUrl;
    copy.mFrontCoverFile = mFrontCoverFile;
    copy.mBackCoverFile = mBackCoverFile;
    copy.mXML = mXML;
}

std::unique_ptr<TTesselObject> TTesselUpdate::Copy(bool copyIDs) const
{
    std::unique_ptr<TTesselObject> copy = CreateNew(mLogCallback);
    if (auto* update = dynamic_cast<TTesselUpdate*>(copy.get()))
        CopyUpdateTo(*update, copyIDs);
    return copy;
}

// Name and ID are left out when empty, but the updated item's ID is written in any case, including
// the -1 that stands for no updated item.
void TTesselUpdate::AddToXmlNode(TXmlElement& element) const
{
    if (!mName.isEmpty())
        element.AppendChild(QStringLiteral("name")).AppendText(mName);
    if (!mID.isEmpty())
        element.AppendChild(QStringLiteral("id")).AppendText(mID);
    element.AppendChild(QStringLiteral("updateditemid")).AppendText(QString::number(mUpdatedItemID));
}

void TTesselUpdate::LoadFromXMLNode(const TXmlElement& element)
{
    SetID(element.FirstChildElement(QStringLiteral("id")).Text());
    mName = element.FirstChildElement(QStringLiteral("name")).Text();
    bool ok = false;
    const int id = element.FirstChildElement(QStringLiteral("updateditemid")).Text().toInt(&ok);
    // toInt gives 0 for missing or unreadable text, which could pass for an item ID. The ok flag
    // turns that case into -1, which LinkUpdatedItems takes as no item.
    mUpdatedItemID = ok ? id : -1;
}

void TTesselUpdate::ModifyResultXmlDocument(TXmlDocument& document)
{
    RemoveFirstMatchElement(document);
}

// Reads the picture addresses from the parsed reply. An address whose element is missing keeps its
// present value, while an element that is there but empty clears it.
void TTesselUpdate::LoadImageUrls()
{
    const TXmlElement root = mXmlDocument ? mXmlDocument->DocumentElement() : TXmlElement();
    const auto take = [&root](const QString& tag, QString& target) {
        // The wanted element may be the document element itself, for instance when a batch reply
        // had a single detail node, so the root is tested before its descendants are searched.
        const TXmlElement element = root && root.TagName() == tag ? root : root ? root.FindElement(tag, false) : TXmlElement();
        if (element)
            target = element.Text();
    };
    take(QStringLiteral("coverfront"), mFrontCoverUrl);
    take(QStringLiteral("coverback"), mBackCoverUrl);
    take(QStringLiteral("backdropurl"), mBackdropUrl);
}

void TTesselUpdate::LoadItemFromReply()
{
    if (mUpdateItem && mXmlDocument)
        mUpdateItem->LoadFromXMLNode(mXmlDocument->DocumentElement(), false);
}

// Places covers and backdrop after the reply was loaded into the item. The snapshot is the item as
// it was before and serves both to decide which pictures are wanted and to give back a picture
// whose download failed.
void TTesselUpdate::DownloadImages(TDataItem* snapshot)
{
    if (!mUpdateItem)
        return;
    TRootItem* root = CurrentRoot();
    TDataField* frontField = root ? root->getFrontCoverField() : nullptr;
    TDataField* backField = root ? root->getBackCoverField() : nullptr;
    const auto place = [&](bool wanted, const QString& url, QString& file, QChar kind, TDataField* field) {
        if (!field)
            return;
        if (wanted) {
            // A picture changes only for one that arrived: a failed download
            // or a reply without the picture keeps what the item had.
            if (DownloadImageForItem(mUpdateItem, url, file, kind))
                mUpdateItem->updateFileref(field, file);
            else if (snapshot)
                mUpdateItem->updateFileref(field, snapshot->getValueAsString(field, false));
        } else if (snapshot && snapshot->getValueAsString(field, false).isEmpty()) {
            // A cover the item had before stays.
            mUpdateItem->updateFileref(field, QString());
        }
    };
    place(shouldDownloadFrontCover(snapshot), mFrontCoverUrl, mFrontCoverFile, QLatin1Char('f'), frontField);
    place(shouldDownloadBackCover(snapshot), mBackCoverUrl, mBackCoverFile, QLatin1Char('b'), backField);
    if (shouldDownloadBackdrop(snapshot)) {
        if (DownloadImageForItem(mUpdateItem, mBackdropUrl, mBackdropFile, QLatin1Char('d')))
            mUpdateItem->SetBackdrop(mBackdropFile);
        else if (snapshot)
            mUpdateItem->SetBackdrop(snapshot->GetBackdrop());
    } else if (snapshot && snapshot->GetBackdrop() == mBackdropUrl) {
        mUpdateItem->SetBackdrop(QString());
    }
    // Comes last, after the cover fields have their final values.
    mUpdateItem->CreateThumbnail();
}

// Judges by the item itself, since no snapshot exists before an update. Call it while the item
// still has its old values; afterwards the answers could differ from those of DownloadImages.
void TTesselUpdate::AddWantedImageUrls(QStringList& urls) const
{
    const auto want = [&urls](bool wanted, const QString& url) {
        if (wanted && !url.isEmpty())
            urls << url;
    };
    want(shouldDownloadFrontCover(mUpdateItem), mFrontCoverUrl);
    want(shouldDownloadBackCover(mUpdateItem), mBackCoverUrl);
    want(shouldDownloadBackdrop(mUpdateItem), mBackdropUrl);
}

// Finds out which pictures a reply would bring, without loading the reply into the item. It sets
// up the shared XML document and frees it again, so it mustn't be called while an update is using
// that document. An unreadable reply gives an empty list.
QStringList TTesselUpdate::WantedImageUrls(const QString& reply)
{
    QStringList urls;
    CreateXmlDocument();
    if (mUpdateItem && mXmlDocument->LoadFromString(reply)) {
        // Only the reply's own pruning: what the comic layer adjusts in the
        // item waits for the update itself. No picture address is pruned.
        TTesselUpdate::ModifyResultXmlDocument(*mXmlDocument);
        LoadImageUrls();
        AddWantedImageUrls(urls);
    }
    FreeXmlDocument();
    // Two pictures may share one address, which then needs listing once.
    urls.removeDuplicates();
    return urls;
}

// Undoes a partly loaded update. Both the update item and the snapshot must be set, as neither is
// checked here.
void TTesselUpdate::RestoreFromSnapshot(TDataItem* snapshot)
{
    // Every value the snapshot holds is taken back, and every field that
    // was empty before is emptied again.
    TIDSet clear;
    TRootItem* root = CurrentRoot();
    if (root && root->MetaInfo())
        for (int id = 0; id < 256; ++id)
            if (TDataField* field = root->MetaInfo()->FieldList().getField(id))
                if (snapshot->getValueAsString(field, false).isEmpty())
                    clear.Include(id);
    mUpdateItem->Update(snapshot, clear);
}

QString TTesselUpdate::ItemText() const
{
    const QString text = mUpdateItem ? mUpdateItem->GetDisplayString() : QString();
    return text.isEmpty() ? QStringLiteral("item") : text;
}

// Gets the detail reply for the item. XML already at hand is returned at once, without a request.
// Otherwise the request is built, sent and parsed, and reply receives the parsed document written
// out again, not the raw answer. On false, reply is unchanged.
bool TTesselUpdate::RetrieveUpdate(QString& reply)
{
    if (!mXML.isEmpty()) {
        reply = mXML;
        return true;
    }
    Log(FormatS(OnlineText("IDS_207"), ItemText()));
    BeforeRetrieve();
    TKvxXmlStream stream;
    TKVXAlmanexXML::WriteTesselXMLHeaderV2(stream, GetUpdateAction());
    stream.WriteLine(QStringLiteral("<data>"));
    stream.WriteElement(QStringLiteral("lang"), GetDataLang());
    UpdateHook(stream);
    QString errorText;
    // If the body can't be written, nothing is sent. The reason is logged when there is one.
    if (!WriteDetailBody(stream, errorText)) {
        if (!errorText.isEmpty())
            Log(errorText);
        return false;
    }
    stream.WriteLine(QStringLiteral("</data>"));
    TKVXAlmanexXML::WriteTesselXMLFooterV2(stream);
    // Errors left from an earlier request must not show up in the code reported for this one.
    ClearLastError();
    QString raw;
    bool result = false;
    int code = 0;
    if (PostXmlRequest(GetUpdateUrl(), stream, raw)) {
        TXmlDocument document;
        if (ParseReply(raw, document, errorText, code)) {
            reply = document.ToString(false);
            result = true;
        } else {
            SetLastSearchError(aeSearchError);
        }
    } else if (!Aborted()) {
        // The transfer's own error code goes first and the status code fills in when that is zero:
        // with an error code of 0 and a status of 500, the text ends in [Code: 500].
        errorText = QStringLiteral("Error retrieving details [Code: %1]").arg(HttpErrorCode() ? HttpErrorCode() : StatusCode());
    }
    if (!errorText.isEmpty() && !result)
        Error(errorText, code);
    else if (result)
        Log(OnlineText("IDS_208"));
    return result;
}

// Updates or links the item from its reply. A null result with aeNone means that the reply was
// fine but changed nothing; a null result with aeNoResults means that it could not be fetched or
// applied. mUpdatedItemID stays -1 unless the item was linked or really changed. The XML document
// and the item's updating mark last for this call only.
TDataItem* TTesselUpdate::UpdateOnline(TAddError& addError, bool linkOnly, bool downloadCovers)
{
    CreateXmlDocument();
    InitInfoNode();
    TDataItem* result = nullptr;
    mUpdatedItemID = -1;
    addError = aeNone;
    if (mUpdateItem) {
        mUpdateItem->SetUpdating(true);
        // After an earlier success the stored XML is used again. ProcessBatchReply relies on this:
        // it sets the XML and the success mark, and then no request goes out from here.
        QString reply = mSuccess ? mXML : QString();
        if (reply.isEmpty() && !RetrieveUpdate(reply)) {
            addError = aeNoResults;
        } else {
            std::unique_ptr<TDataItem> snapshot;
            try {
                mXmlDocument->Clear();
                if (!mXmlDocument->LoadFromString(reply))
                    throw std::runtime_error(mXmlDocument->ErrorText().toStdString());
                ModifyResultXmlDocument(*mXmlDocument);
                LoadImageUrls();
                const TXmlElement documentElement = mXmlDocument->DocumentElement();
                // Linking skips the snapshot, the hooks and the pictures, and counts as an update
                // without any comparison.
                if (linkOnly) {
                    mUpdateItem->LinkFromXMLNode(documentElement);
                    Log(FormatS(UpdateText("strLinked"), mUpdateItem->GetDisplayString()));
                    mUpdateItem->MarkDirtyAndModify();
                    result = mUpdateItem;
                    mUpdatedItemID = mUpdateItem->GetID();
                    mSuccess = true;
                } else {
                    TRootItem* root = CurrentRoot();
                    // The old state is copied before the first change. It is needed three times:
                    // for the picture choices, for the test whether anything changed, and for
                    // putting the item back after an error.
                    snapshot = mUpdateItem->Copy(root, root ? root->ItemList() : nullptr, true, true);
                    if (snapshot) {
                        PreProcess(documentElement, mUpdateItem);
                        LoadItemFromReply();
                        PostProcess(documentElement, mUpdateItem);
                        if (downloadCovers)
                            DownloadImages(snapshot.get());
                        // The comparison comes after the pictures, so a new cover alone counts as
                        // a change. An unchanged item isn't marked dirty and gets no updated ID.
                        if (!snapshot->IsEqual(mUpdateItem)) {
                            Log(FormatS(UpdateText("IDS_214"), mUpdateItem->GetDisplayString()));
                            mUpdateItem->MarkDirtyAndModify();
                            result = mUpdateItem;
                            mUpdatedItemID = mUpdateItem->GetID();
                        }
                    }
                    // Set for an unchanged item too: success means that the reply was processed,
                    // not that it brought something new.
                    mSuccess = true;
                }
            } catch (const std::exception& error) {
                LogMessage(QString::fromUtf8(error.what()), false, kLogError, CurrentLogLevel());
                // A half-loaded item (lists already cleared by the replace
                // rule) is worse than the old one: put the old values back.
                if (snapshot) {
                    // An unreadable reply fails before the snapshot is made, so then there is
                    // nothing to put back.
                    RestoreFromSnapshot(snapshot.get());
                    Error(FormatS(UpdateText("strRestored"), mUpdateItem->GetDisplayString()), 0);
                }
                addError = aeNoResults;
                result = nullptr;
                mUpdatedItemID = -1;
            }
        }
        mUpdateItem->SetUpdating(false);
    }
    SetLastSearchError(addError);
    FreeXmlDocument();
    return result;
}

// Fetches the reply as UpdateOnline does, but leaves the use of it to the handler, which gets the
// document element. The item isn't loaded, compared or marked dirty here. The return value is null
// in each case; success shows in mSuccess and mUpdatedItemID. An exception from the handler is
// logged and leaves both as they were.
TDataItem* TTesselUpdate::UpdateWithHandler(const TReplyHandler& handler)
{
    CreateXmlDocument();
    InitInfoNode();
    if (mUpdateItem) {
        mUpdateItem->SetUpdating(true);
        QString reply = mSuccess ? mXML : QString();
        if (!reply.isEmpty() || RetrieveUpdate(reply)) {
            try {
                mXmlDocument->Clear();
                if (!mXmlDocument->LoadFromString(reply))
                    throw std::runtime_error(mXmlDocument->ErrorText().toStdString());
                LoadImageUrls();
                if (handler)
                    handler(mXmlDocument->DocumentElement());
                mUpdatedItemID = mUpdateItem->GetID();
                mSuccess = true;
            } catch (const std::exception& error) {
                LogMessage(QString::fromUtf8(error.what()), false, kLogError, CurrentLogLevel());
            }
        }
        mUpdateItem->SetUpdating(false);
    }
    // The handler's element belongs to this document, so it mustn't be kept beyond the call.
    FreeXmlDocument();
    return nullptr;
}

// --- TTesselUpdateList ---

namespace ik::online {

TTesselUpdateList::TTesselUpdateList(TLogCallback logCallback, QObject* ownerForm)
    : TProcess(ownerForm)
    , mLogCallback(std::move(logCallback))
{
    SetUseProgressForm(false);
    SetCancelOnEscape(true);
}

TTesselUpdateList::~TTesselUpdateList()
{
    ClearAndFree();
}

TTesselUpdate* TTesselUpdateList::getUpdate(int index) const
{
    return index >= 0 && index < int(mList.size()) ? mList[std::size_t(index)] : nullptr;
}

// The pointer is read before the move, which empties update. The returned object belongs to the
// list, so the caller mustn't delete it.
TTesselUpdate* TTesselUpdateList::AddNew()
{
    std::unique_ptr<TTesselUpdate> update = CreateNew();
    TTesselUpdate* raw = update.get();
    Add(std::move(update));
    return raw;
}

// The list stores plain pointers, so ownership is given up here and from now on hangs on
// mOwnsUpdates, which ClearAndFree consults.
void TTesselUpdateList::Add(std::unique_ptr<TTesselUpdate> update)
{
    if (update)
        mList.push_back(update.release());
}

bool TTesselUpdateList::Exists(const TTesselUpdate* update) const
{
    return update && std::any_of(mList.begin(), mList.end(), [update](const TTesselUpdate* other) {
               return other != update && other->MatchesItem(*update);
           });
}

// With mOwnsUpdates off the list merely borrows its updates, as the batch queue does, and just the
// pointers are dropped.
void TTesselUpdateList::ClearAndFree()
{
    if (mOwnsUpdates)
        for (TTesselUpdate* update : mList)
            delete update;
    mList.clear();
}

// Erases the pointer but doesn't delete the update, even in an owning list. From then on it is the
// caller's.
void TTesselUpdateList::Remove(TTesselUpdate* update)
{
    std::erase(mList, update);
}

int TTesselUpdateList::IndexOf(const TTesselUpdate* update) const
{
    const auto found = std::find(mList.begin(), mList.end(), update);
    return found == mList.end() ? -1 : int(found - mList.begin());
}

// Aborts the update at work first, then cancels the process; between two updates mCurrentUpdate is
// null.
void TTesselUpdateList::CancelProcess()
{
    if (mCurrentUpdate)
        mCurrentUpdate->Abort();
    TProcess::CancelProcess();
}

void TTesselUpdateList::ExitProcess()
{
    TProcess::ExitProcess();
    if (Cancelled() && !mList.empty())
        mList.front()->Error(OnlineText("IDS_217"), 0);
}

// Updates the items one request at a time and returns the last one that changed or was linked. A
// failed update doesn't end the run: it gets no box set step, but still counts as done.
TDataItem* TTesselUpdateList::UpdateCollection(bool linkOnly)
{
    SetMaxValue(100 * GetCount());
    mUpdatedItems = 0;
    TDataItem* result = nullptr;
    InitProcess();
    std::vector<TDataItem*> boxCache;
    int done = 0;
    // Loops over a copy of the pointers, so a callback that changes mList doesn't break the loop.
    // The updates themselves must stay alive during the run.
    for (TTesselUpdate* update : std::vector<TTesselUpdate*>(mList)) {
        if (Stopped())
            break;
        if (update->UpdateItem())
            SetMessage(update->UpdateItem()->GetDisplayString());
        mCurrentUpdate = update;
        TDataItem* item = update->UpdateOnline(mAddError, linkOnly, true);
        if (mAddError == aeNone) {
            // mCurrentUpdate is still set here, so a cancel also reaches the box set work. The
            // cache is shared by the whole run.
            update->ProcessBoxset(update->UpdateItem(), boxCache);
            mCurrentUpdate = nullptr;
            if (update->Updated()) {
                ++mUpdatedItems;
                update->GUICallBack(update, sgUpdated);
            }
            if (item)
                result = item;
        }
        mCurrentUpdate = nullptr;
        // Each update is worth 100 steps, matching the maximum set above: after 3 of 5 updates the
        // bar stands at 300 of 500.
        UpdateProgressBar(100 * ++done);
    }
    // Read before ExitProcess, so the message below doesn't depend on what ending the process does
    // to that state.
    const bool stopped = Stopped();
    ExitProcess();
    if (stopped && mLogCallback)
        mLogCallback(StoppedAtText(done, GetCount(), mUpdatedItems), true, 0);
    return result;
}

bool TTesselUpdateList::SaveToXml(const QString& path) const
{
    if (path.isEmpty())
        return false;
    TXmlDocument document;
    TXmlElement root = document.CreateDocumentElement(QStringLiteral("updatelist"));
    for (const TTesselUpdate* update : mList) {
        TXmlElement element = root.AppendChild(QStringLiteral("update"));
        update->AddToXmlNode(element);
    }
    // Written whole or not at all: a broken write keeps the last report.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The result needs no test here: QSaveFile remembers a failed write, and commit() then returns
    // false and leaves the target alone.
    file.write(document.ToBytes(true));
    return file.commit();
}

// Appends the saved updates to the list. They come back with an item ID but no item pointer, so
// LinkUpdatedItems has to run before their items are used.
void TTesselUpdateList::LoadFromXml(const QString& path)
{
    if (path.isEmpty() || !QFile::exists(path))
        return;
    TXmlDocument document;
    if (!document.LoadFromFile(path)) {
        LogMessage(QStringLiteral("The update list %1 could not be read: %2").arg(path, document.ErrorText()), false,
                   kLogError, CurrentLogLevel());
        return;
    }
    for (const TXmlElement& element : document.DocumentElement().ChildElements(QStringLiteral("update")))
        AddNew()->LoadFromXMLNode(element);
}

} // namespace ik::online

// --- TBatchUpdateList ---

TBatchUpdateList::TBatchUpdateList(TLogCallback logCallback, QObject* ownerForm)
    : TTesselUpdateList(std::move(logCallback), ownerForm)
{
}

// The queue borrows updates that the base class destructor frees, so it is emptied while they
// still exist.
TBatchUpdateList::~TBatchUpdateList()
{
    if (mItemQueue)
        mItemQueue->Clear();
}

// The error isn't passed on; ProcessBatchReply asks the update itself whether it changed. As the
// XML is set by then, this applies the reply without another request.
void TBatchUpdateList::RunUpdate(TTesselUpdate* update)
{
    TAddError error = aeNone;
    update->UpdateOnline(error, false, true);
}

void TBatchUpdateList::WriteUpdateRequest(TTesselUpdate* update, TKvxXmlStream& stream)
{
    QString errorText;
    update->WriteDetailBody(stream, errorText);
}

bool TBatchUpdateList::IsMatch(const TTesselUpdate& listUpdate, const TTesselUpdate& replyUpdate) const
{
    return listUpdate.MatchesItem(replyUpdate);
}

// Queues each distinct item once, then sends the head of the queue batch by batch until it is
// empty or the process stops. ProcessBatchReply applies the answers and takes the answered entries
// off the queue, which is what moves the loop forward. The linkOnly argument has no effect here.
TDataItem* TBatchUpdateList::UpdateCollection(bool /*linkOnly*/)
{
    if (!mItemQueue)
        mItemQueue = CreateItemQueue();
    // The queue holds pointers to updates that belong to mList, so it must not free them.
    mItemQueue->SetOwnsUpdates(false);
    mUpdatedItems = 0;
    mRunError.clear();
    InitProcess();
    // Queue and lookup tables hold pointers from the previous run and are rebuilt from the present
    // list.
    mItemQueue->Clear();
    mByKey.clear();
    mKeyless.clear();
    std::unordered_set<qint64> queuedKeys;
    std::vector<TTesselUpdate*> keylessQueued;
    const auto matchedBy = [](const std::vector<TTesselUpdate*>& entries, const TTesselUpdate* update) {
        return std::any_of(entries.begin(), entries.end(),
                           [update](const TTesselUpdate* queued) { return queued->MatchesItem(*update); });
    };
    for (TTesselUpdate* update : mList) {
        const qint64 key = update->MatchKey();
        if (key >= 0)
            mByKey[key].push_back(update);
        else
            mKeyless.push_back(update);
        // Decides whether an equivalent update is already queued. Keyed updates are looked up by
        // key and compared with the keyless ones queued; a keyless update must be compared with
        // the whole queue. With keys 7, 7 and 9, the second 7 isn't queued, but it stays in mByKey
        // and is updated from the same reply as the first.
        const bool queued = key >= 0 ? queuedKeys.count(key) > 0 || matchedBy(keylessQueued, update)
                                     : matchedBy(mItemQueue->Updates(), update);
        if (queued)
            continue;
        const int before = mItemQueue->GetCount();
        AddToItemQueue(update);
        // AddToItemQueue may leave the update out, so the count tells whether it really went in.
        // Noting a key that isn't queued would shut out later updates with the same key.
        if (mItemQueue->GetCount() > before) {
            if (key >= 0)
                queuedKeys.insert(key);
            else
                keylessQueued.push_back(update);
        }
    }
    // Progress is measured in queued items, so duplicates in the list don't count.
    mListCount = mItemQueue->GetCount();
    SetMaxValue(mListCount);
    TDataItem* result = nullptr;
    int errorCode = 0;
    while (mItemQueue->GetCount() > 0 && !Stopped()) {
        TKvxXmlStream stream;
        TKVXAlmanexXML::WriteTesselXMLHeaderV2(stream, TKvxTesselAction::caBatchUpdate);
        stream.WriteLine(QStringLiteral("<data>"));
        stream.WriteElement(QStringLiteral("lang"), GetDataLang());
        WriteBatchHeader(stream);
        stream.WriteLine(QStringLiteral("<details>"));
        int requested = 0;
        for (; requested < std::min(kBatchSize, mItemQueue->GetCount()) && !Stopped(); ++requested)
            WriteUpdateRequest(mItemQueue->getUpdate(requested), stream);
        // The number really written, which a stop can make smaller than the batch. RemoveFromQueue
        // uses it to know how far the asked entries reach.
        mRequested = requested;
        stream.WriteLine(QStringLiteral("</details>"));
        stream.WriteLine(QStringLiteral("</data>"));
        TKVXAlmanexXML::WriteTesselXMLFooterV2(stream);

        const int before = mItemQueue->GetCount();
        QString reply;
        if (TKVXXML::SendKVXXML(GetBatchUrl(), stream, reply, false, this)) {
            TXmlDocument document;
            QString errorText;
            if (TKVXAlmanexXML::ParseXmlV2(reply, document, errorText, errorCode)) {
                try {
                    if (TDataItem* item = ProcessBatchReply(document))
                        result = item;
                } catch (const std::exception& error) {
                    LogMessage(QString::fromUtf8(error.what()), false, kLogError, CurrentLogLevel());
                    mRunError = UpdateText("strAbortedWrong");
                    AbortProcess();
                }
            } else {
                // A cancel's interrupted transfer is no server error.
                if (!Cancelled())
                    mRunError = errorText;
                AbortProcess();
            }
        }
        // If a round takes nothing off the queue, the next one would send the same request again
        // without end. This also ends the run when the sending itself failed.
        if (!Stopped() && mItemQueue->GetCount() >= before) {
            mRunError = UpdateText("strAbortedQueue");
            AbortProcess();
        }
    }
    // Adds how far the run got: with 250 queued at the start and 150 left, it reports 100 of 250.
    if (Stopped() && mItemQueue->GetCount() > 0)
        mRunError = WithStoppedAtText(mRunError, mListCount - mItemQueue->GetCount(), mListCount, mUpdatedItems);
    if (!mRunError.isEmpty() && mLogCallback)
        mLogCallback(mRunError, true, errorCode);
    mItemQueue->Clear();
    ExitProcess();
    return result;
}

// Applies each item of the reply to the updates it fits and returns the item handled last, changed
// or not. One reply item can serve several updates, since duplicates were kept out of the queue
// but not out of the list.
TDataItem* TBatchUpdateList::ProcessBatchReply(const TXmlDocument& reply)
{
    TDataItem* result = nullptr;
    for (const TXmlElement& element : GetReplyItems(reply)) {
        if (Stopped())
            break;
        // A temporary update takes in the reply item's identifying data, so it can be compared
        // with those in the list. It goes at the end of the turn.
        std::unique_ptr<TTesselUpdate> replyUpdate = CreateNew();
        replyUpdate->LoadFromXMLNode(element);
        const std::vector<TXmlElement> detail = GetReplyItemDetail(element);
        if (!detail.empty()) {
            QString xml;
            if (detail.size() == 1) {
                xml = ElementXml(detail.front());
            } else {
                // Several nodes need one document element around them.
                xml = QStringLiteral("<detail>");
                for (const TXmlElement& node : detail)
                    xml += ElementXml(node);
                xml += QStringLiteral("</detail>");
            }
            for (TTesselUpdate* update : Candidates(*replyUpdate)) {
                // Candidates only narrows the choice, so IsMatch has the last word. Updates that
                // are already done are left alone if the reply names their item twice.
                if (update->Updated() || !IsMatch(*update, *replyUpdate))
                    continue;
                // XML and success mark belong together: UpdateOnline takes the stored XML directly
                // only when the mark is set.
                update->SetXML(xml);
                update->SetSuccess(true);
                update->SetUpdatedPicklistItems(&mUpdatedPicklistItems);
                RunUpdate(update);
                if (update->Updated())
                    ++mUpdatedItems;
                update->ProcessBoxset(update->UpdateItem(), mBoxCache);
                if (update->UpdateItem())
                    result = update->UpdateItem();
            }
        }
        // Done for an item without details too; otherwise it would stay queued and be asked for
        // again.
        RemoveFromQueue(*replyUpdate, mRequested);
        UpdateProgressBar(mListCount - mItemQueue->GetCount());
    }
    return result;
}

// Narrows down the updates a reply item may belong to, so the whole list needn't be compared for
// each one. A reply without a key gives no such help and gets the full list. The result is a copy,
// and IsMatch still has to be asked.
std::vector<TTesselUpdate*> TBatchUpdateList::Candidates(const TTesselUpdate& replyUpdate) const
{
    const qint64 key = replyUpdate.MatchKey();
    if (key < 0)
        return mList;
    const auto found = mByKey.find(key);
    std::vector<TTesselUpdate*> candidates = found == mByKey.end() ? std::vector<TTesselUpdate*>() : found->second;
    // Keyless updates of the list may still match.
    candidates.insert(candidates.end(), mKeyless.begin(), mKeyless.end());
    return candidates;
}

void TBatchUpdateList::RemoveFromQueue(const TTesselUpdate& replyUpdate, int requested)
{
    // The asked updates lead the queue: a match is looked for there first,
    // and the whole queue is walked (from its end) only when none is found.
    const int window = std::min(requested, mItemQueue->GetCount());
    bool removed = false;
    // Runs backwards, because removing an entry shifts just those behind it, which have been
    // visited already. With 100 requested and 250 queued, it checks the positions 99 down to 0.
    for (int i = window - 1; i >= 0; --i)
        if (IsMatch(*mItemQueue->getUpdate(i), replyUpdate)) {
            mItemQueue->Remove(mItemQueue->getUpdate(i));
            removed = true;
        }
    // A keyed match in the window is enough, as UpdateCollection queues a key once. A reply
    // without a key may fit further entries, so the whole queue is still walked for it.
    if (removed && replyUpdate.MatchKey() >= 0)
        return;
    for (int i = mItemQueue->GetCount() - 1; i >= 0; --i)
        if (IsMatch(*mItemQueue->getUpdate(i), replyUpdate))
            mItemQueue->Remove(mItemQueue->getUpdate(i));
}

namespace ik::online {

// Gives the updates their item pointers back by looking up the saved IDs in the collection, and
// returns how many were found. An update whose ID is -1 or whose item is gone gets a null pointer,
// which also clears an outdated one.
int TTesselUpdateList::LinkUpdatedItems()
{
    TRootItem* root = CurrentRoot();
    TDataList* items = root ? root->ItemList() : nullptr;
    // The items are indexed once, so the collection isn't searched again for each update. Without
    // a collection the index stays empty and no update is linked.
    QHash<int, TDataItem*> byID;
    if (items) {
        byID.reserve(items->Count());
        for (int i = 0; i < items->Count(); ++i)
            if (TDataItem* item = items->getItem(i))
                byID.insert(item->Id(), item);
    }
    int found = 0;
    for (TTesselUpdate* update : mList) {
        TDataItem* item = update->UpdatedID() == -1 ? nullptr : byID.value(update->UpdatedID(), nullptr);
        update->SetUpdateItem(item);
        if (item)
            ++found;
    }
    return found;
}
} // namespace ik::online
