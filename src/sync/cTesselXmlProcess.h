#pragma once
// The older whole-list sync with the online collection service: each run
// fetches the service's whole list, pairs it with the collection by the
// items' online hashes, lets the person confirm the changes, then uploads
// them or applies them here; covers follow in a second phase. This class is
// the product-neutral engine with the wire protocol (request documents,
// replies, the multipart cover upload, the sync log); a product layer
// fills the pairing, comparison and application of items. Runs on the
// graphical thread; each request travels on a worker under the progress
// window (Cancel interrupts it).
#include "services/fProcess.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

class TDataItem;
class TDataList;
class TDataListBase;
class TDataRefList;
class TKvxXmlStream;
class TRootItem;
class TXmlDocument;
namespace ik::online {
class TTesselUpdateList;
}

class TTesselExportProcess : public TProcess {
public:
    // This sync's own actions (distinct from the online client's).
    enum class TKvxTesselAction : std::uint8_t {
        caLogin,
        caInit,
        caFetchUp,
        caFetchDown,
        caUpdate,
        caFetchCoverUp,
        caUploadCover
    };
    static QString ActionWire(TKvxTesselAction action);

    enum TKvxTesselStatus : std::uint8_t { csIdle, csInitialized, csCreatingXML, csSending, csProcessing };
    enum TKvxTesselStage : std::uint8_t {
        cgIdle,
        cgFetchUp,
        cgFetchDown,
        cgProcessTesselData,
        cgDetermineUpdates,
        cgGenerateUploadXML,
        cgSendUploadXML,
        cgProcessDownloadUpdates,
        cgFetchCovers,
        cgUploadCovers,
        cgDownloadCovers
    };
    // Codes of LastError.
    enum : std::uint8_t {
        kErrNone = 0,
        kErrCancelled = 1,
        kErrUnknown = 2,
        kErrServer = 3,
        kErrInvalidXml = 4,
        kErrSend = 5,
        kErrGenerateXml = 6,
        kErrUploadCover = 7,
        kErrDownloadCover = 8
    };

    // The size a whole-list reply may inflate to: a large collection's list
    // is far past the online client's shared cap. The list is read as it is
    // unpacked, never held, so the cap bounds only the time a damaged reply
    // can take (about 600,000 comics).
    static constexpr qsizetype kMaxWholeListReply = qsizetype(8) * 1024 * 1024 * 1024;
    // Covers at most this wide and high are sent as they are.
    static constexpr int kMaxCoverSide = 1000;
    // Cover files of this many bytes or more are refused.
    static constexpr qint64 kMaxCoverBytes = 500001;
    static constexpr int kRequestTimeOut = 90;

    explicit TTesselExportProcess(QObject* ownerForm);
    ~TTesselExportProcess() override;

    // The endpoint of every request.
    static QString EndpointUrl();
    // The sync log "kvxcloudsync.log" in the local data folder.
    static QString SyncLogFileName();
    // The multipart body of a cover upload.
    static QByteArray BuildCoverUploadBody(const QByteArray& packedRequest, const QString& fileName,
                                           const QString& contentType, const QByteArray& image);
    static QString CoverUploadBoundary() { return QStringLiteral("---------------------------7cf29e12c04"); }

    // --- Public operations ---
    virtual bool Init();
    void ProcessSynch(bool up);
    void SendUpdateFile(TKvxTesselAction action);
    void ProcessUpdates(int& count);
    void ProcessCovers();
    void UploadCovers(int& count);
    void UploadItemCover(TDataItem* item);
    bool DownloadCovers(int& count);
    void ProcessInit(bool up);
    void CancelProcess() override;

    // --- Product layer ---
    virtual std::unique_ptr<TRootItem> CreateTesselRoot() = 0;
    // True when the pair needs no change.
    virtual bool CompareItems(TDataItem* local, TDataItem* service, bool up) = 0;
    virtual bool CoverDiffers(TDataItem* service, TDataItem* local);
    virtual void FetchItems(bool up);
    virtual void DetermineUpdates(bool up) = 0;
    virtual void ApplyUpdate(TDataItem* service, ik::online::TTesselUpdateList* updates) = 0;
    virtual std::unique_ptr<ik::online::TTesselUpdateList> CreateUpdateList() = 0;
    virtual void AddUpdate(TDataItem* inserted, ik::online::TTesselUpdateList* updates) = 0;
    // True when the pair needs no change, without a word in the log: a
    // service item in step with its only possible partner is not kept.
    virtual bool InStep(TDataItem* local, TDataItem* service);

    // --- State ---
    // The local items to sync (the dialogs give the collection's whole list).
    TDataListBase* List() const { return mList; }
    void SetList(TDataListBase* list) { mList = list; }
    TDataRefList& UpdateList() const { return *mUpdateList; }
    TDataRefList& DeleteList() const { return *mDeleteList; }
    TDataRefList& InsertList() const { return *mInsertList; }
    TDataRefList& UploadList() const { return *mUploadList; }
    // The service's items a change may need (the fetch keeps no item found
    // in step with its local partner while it was read).
    TDataList& TesselList() const;
    // How many items the service's last whole list held.
    int ServiceCount() const { return mServiceCount; }
    TRootItem* TesselRoot() const { return mTesselRoot.get(); }
    QStringList& ErrorList() { return mErrorList; }
    const QStringList& ErrorList() const { return mErrorList; }
    int ChangesCount() const;
    int LastError() const { return mLastError; }
    void SetLastError(int value) { mLastError = std::uint8_t(value); }
    const QString& LastErrorMsg() const { return mLastErrorMsg; }
    int ReturnCode() const { return mReturnCode; }
    TKvxTesselStatus Status() const { return mStatus; }
    TKvxTesselStage Stage() const { return mStage; }
    // The error's text with the phrase of its stage; logs it.
    QString LastErrorStr();
    // The root whose items are synced (the collection); the open one unless set.
    TRootItem* CollectionRoot() const;
    void SetCollectionRoot(TRootItem* root) { mCollectionRoot = root; }
    // Readies a run over the collection's whole item list, as the dialogs sync.
    void PrepareForCollection(TRootItem& root);
    // The text of the last error (empty without one), the error cleared.
    QString TakeLastErrorText();

    // --- Protocol (public for tests and the cloud sync's one-time move) ---
    void WriteXMLHeader(TKvxXmlStream& stream, TKvxTesselAction action);
    void WriteXMLFooter(TKvxXmlStream& stream);
    // False when the person stopped while it was written.
    bool WriteItemSection(const QString& section, TDataRefList& items, TKvxXmlStream& stream);
    void GenerateUploadXML(TKvxXmlStream& stream, TKvxTesselAction action);
    bool SendXML(const TKvxXmlStream& stream, QString& reply, qsizetype maxReply = kMaxWholeListReply);
    void ProcessReply(const QString& reply);
    bool UploadFile(const QString& fileName, const QString& packed, const QString& displayName,
                    QStringList& errors, QString& reply, int& scaledSize);
    bool UploadCover(const QString& fileName, const QString& hash, const QString& displayText, int& scaledSize);
    bool DownloadItemCover(TDataItem* service, TDataItem* local, bool force);
    void Log(const QString& message);
    // The document of the last reply.
    TXmlDocument& XmlDocument() const { return *mXmlDocument; }

    // What the whole-list reply of this process may inflate to.
    void SetMaxWholeListReply(qsizetype bytes) { mMaxWholeListReply = bytes; }

protected:
    // A fetch of the whole list: sent, and its reply read as it is unpacked,
    // every item element into the service root, one element in memory at a
    // time; sets the error state as ProcessReply does.
    bool FetchWholeList(TKvxTesselAction action, TKvxTesselStage stage);
    void ReadWholeListReply(const QByteArray& body);
    // A service item just read: kept in the service list, or, in step with
    // its only local partner, only remembered as paired (and its cover).
    void TakeServiceItem(std::unique_ptr<TDataItem> item);
    // The local items sorted as the pairing walks them, and those alone
    // among the items of their hash (the only partner a service item of that
    // exact hash can have), made before the fetch; dropped after the pairing.
    void PreparePairing();
    void EndPairing();
    // The local items in the pairing's order: prepared, or sorted now.
    const TDataRefList& SortedLocals();
    // True for a local item whose service partner was found in step while
    // the list was read.
    bool PairedInStep(TDataItem* local) const { return mInStepLocals.count(local) > 0; }
    void ClearServiceItems();
    void ProcessCoverData();
    void ClassifyItem(bool up, TDataItem* local, TDataItem* service);
    void AddToChangeList(TDataRefList& list, TDataItem* item, bool mark);
    void ClearChanges();
    bool Login();
    bool FetchCoverUp();
    // The document of a request without items, written; the status is sending.
    void StartRequest(TKvxXmlStream& stream, TKvxTesselAction action, TKvxTesselStage stage);
    // One request without items (fetch, login): sent and parsed.
    bool SendRequest(TKvxTesselAction action, TKvxTesselStage stage);
    void ShowException(const QString& message);
    // A clear message for a request that got no answer at all.
    void NoAnswerMessage(const QString& reply);
    void SetStatus(TKvxTesselStatus status) { mStatus = status; }
    void SetStage(TKvxTesselStage stage) { mStage = stage; }

    TDataListBase* mList = nullptr;
    std::unique_ptr<TRootItem> mTesselRoot;
    std::unique_ptr<TDataRefList> mUpdateList;
    std::unique_ptr<TDataRefList> mDeleteList;
    std::unique_ptr<TDataRefList> mInsertList;
    std::unique_ptr<TDataRefList> mUploadList;
    std::unique_ptr<TXmlDocument> mXmlDocument;
    QStringList mErrorList;
    TKvxTesselStatus mStatus = csIdle;
    std::uint8_t mLastError = kErrNone;
    QString mLastErrorMsg;
    TKvxTesselStage mStage = cgIdle;
    int mReturnCode = 0;
    TRootItem* mCollectionRoot = nullptr;
    bool mRootMade = false;
    qsizetype mMaxWholeListReply = kMaxWholeListReply;

private:
    // What the cover phase asks of a service item that was not kept.
    struct TInStepCover {
        QString hash;
        QString address;
        int size = 0;
        QString displayText;
    };
    // The cover at the address downloaded for the local item.
    bool DownloadCoverFrom(const QString& address, const QString& displayText, TDataItem* local);

    std::unique_ptr<TDataRefList> mPairingLocals;
    const TDataListBase* mPairingList = nullptr;
    std::uint64_t mPairingVersion = 0;
    QHash<QString, TDataItem*> mSoleLocals;
    std::unordered_set<TDataItem*> mInStepLocals;
    std::vector<TInStepCover> mInStepCovers;
    int mServiceCount = 0;

    void EnsureRoot();
};
