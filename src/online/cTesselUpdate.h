#pragma once
// Bringing collection items up to date from the online database by their
// online ids: one update (TTesselUpdate), a list of them run one request
// per item as a progress process, and the batch list that asks for up to
// 100 items per request and feeds each update from the shared reply. The
// classes hold the flow; the comic layer fills the virtual operations.
#include "online/cTesselSearch.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <unordered_map>
#include <vector>

class TDataItem;

class TTesselUpdate : public TTesselObject {
public:
    explicit TTesselUpdate(TLogCallback logCallback);
    ~TTesselUpdate() override;

    std::unique_ptr<TTesselObject> Copy(bool copyIDs) const override;
    void AddToXmlNode(TXmlElement& element) const override;
    void LoadFromXMLNode(const TXmlElement& element) override;
    void ModifyResultXmlDocument(TXmlDocument& document) override;

    // --- Virtual operations of an update ---
    virtual QString GetUpdateUrl() const = 0;
    virtual QString GetDisplayString() const = 0;
    virtual bool MatchesItem(const TTesselUpdate& /*other*/) const { return true; }
    // A number that equal updates share (-1: none; then only MatchesItem
    // tells). Lets runs over many items find matches without a walk of
    // every update per reply element.
    virtual qint64 MatchKey() const { return -1; }
    virtual void LoadImageUrls();
    virtual void BeforeRetrieve() {}
    virtual TKvxTesselAction GetUpdateAction() const { return TKvxTesselAction::caDetails; }
    virtual void LoadItemFromReply();
    virtual void DownloadImages(TDataItem* snapshot);
    virtual bool WriteDetailBody(TKvxXmlStream& stream, QString& errorText) = 0;
    virtual void UpdateHook(TKvxXmlStream&) {}
    virtual void PreProcess(const TXmlElement&, TDataItem*) {}
    virtual void PostProcess(const TXmlElement&, TDataItem*) {}
    virtual void ProcessBoxset(TDataItem*, std::vector<TDataItem*>&) {}

    // The detail reply: the cached one, else a request. False (nothing
    // sent, or an error reported) when there is none.
    bool RetrieveUpdate(QString& reply);
    // The addresses of the pictures of a detail reply that an update of the
    // item as it stands downloads. Reads the reply only: the item stays as
    // it is, so the pictures can be fetched apart from the update.
    QStringList WantedImageUrls(const QString& reply);
    // Loads the detail into the item; the item when the update changed it.
    TDataItem* UpdateOnline(TAddError& addError, bool linkOnly, bool downloadCovers);
    // The reduced update: only the handler reads the reply.
    using TReplyHandler = std::function<void(const TXmlElement& documentElement)>;
    TDataItem* UpdateWithHandler(const TReplyHandler& handler);

    TDataItem* UpdateItem() const { return mUpdateItem; }
    void SetUpdateItem(TDataItem* item) { mUpdateItem = item; }
    const QString& FrontCoverUrl() const { return mFrontCoverUrl; }
    const QString& BackCoverUrl() const { return mBackCoverUrl; }
    const QString& BackdropUrl() const { return mBackdropUrl; }
    const QString& FrontCoverFile() const { return mFrontCoverFile; }
    const QString& BackCoverFile() const { return mBackCoverFile; }
    const QString& BackdropFile() const { return mBackdropFile; }
    const QString& XML() const { return mXML; }
    void SetXML(const QString& xml) { mXML = xml; }
    // -1 means not changed; 0 is a valid item id (the first of a collection).
    bool GetUpdated() const { return mUpdatedItemID >= 0; }
    bool Updated() const { return GetUpdated(); }
    int UpdatedID() const { return mUpdatedItemID; }
    void SetUpdatedID(int id) { mUpdatedItemID = id; }
    bool Success() const { return mSuccess; }
    void SetSuccess(bool value) { mSuccess = value; }
    QString DisplayString() const { return GetDisplayString(); }
    std::vector<TDataItem*>* UpdatedPicklistItems() const { return mUpdatedPicklistItems; }
    void SetUpdatedPicklistItems(std::vector<TDataItem*>* list) { mUpdatedPicklistItems = list; }

protected:
    void CopyUpdateTo(TTesselUpdate& copy, bool copyIDs) const;
    // The loaded picture addresses DownloadImages takes for the item.
    virtual void AddWantedImageUrls(QStringList& urls) const;
    // Puts the item back as the snapshot held it, after a failed load.
    virtual void RestoreFromSnapshot(TDataItem* snapshot);
    // The item's display text for messages, or "item".
    QString ItemText() const;

    TDataItem* mUpdateItem = nullptr;
    QString mFrontCoverUrl;
    QString mBackCoverUrl;
    QString mFrontCoverFile;
    QString mBackCoverFile;
    QString mBackdropUrl;
    QString mBackdropFile;
    bool mSuccess = false;
    QString mXML;
    std::vector<TDataItem*>* mUpdatedPicklistItems = nullptr;
    int mUpdatedItemID = -1;
};

namespace ik::online {

// The list of updates run one request per item. It owns its updates. (The
// main window's own TTesselUpdateList is the window's view of a run; this
// is the online layer's.)
class TTesselUpdateList : public TProcess {
public:
    TTesselUpdateList(TLogCallback logCallback, QObject* ownerForm);
    ~TTesselUpdateList() override;

    void CancelProcess() override;
    void ExitProcess() override;

    // A new update of the list's kind, added and returned.
    virtual TTesselUpdate* AddNew();
    virtual std::unique_ptr<TTesselUpdate> CreateNew() const = 0;
    virtual TDataItem* UpdateCollection(bool linkOnly);
    virtual TTesselUpdate* AddNewUpdate(TDataItem* item) = 0;

    TTesselUpdate* getUpdate(int index) const;
    int GetCount() const { return int(mList.size()); }
    int Count() const { return GetCount(); }
    // Takes ownership.
    void Add(std::unique_ptr<TTesselUpdate> update);
    bool Exists(const TTesselUpdate* update) const;
    // Forgets the updates without freeing them (a list that only refers).
    void Clear() { mList.clear(); }
    void ClearAndFree();
    void Remove(TTesselUpdate* update);
    int IndexOf(const TTesselUpdate* update) const;
    TAddError GetLastError() const { return mAddError; }
    TAddError LastError() const { return mAddError; }
    int GetCurrentProgress() const { return Current(); }
    int UpdatedItems() const { return mUpdatedItems; }
    const std::vector<TTesselUpdate*>& Updates() const { return mList; }
    const TLogCallback& LogCallback() const { return mLogCallback; }

    // The saved form: root "updatelist", one "update" per update.
    bool SaveToXml(const QString& path) const;
    void LoadFromXml(const QString& path);
    // Gives every update the collection item its saved id names (none when
    // it is gone), found through an index of the items built once; returns
    // how many were found.
    int LinkUpdatedItems();

    // A list that only refers to updates another list owns (a queue).
    void SetOwnsUpdates(bool value) { mOwnsUpdates = value; }
    void AddReference(TTesselUpdate* update) { mList.push_back(update); }

protected:
    TAddError mAddError = aeNone;
    std::vector<TTesselUpdate*> mList;
    TLogCallback mLogCallback;
    int mUpdatedItems = 0;
    TTesselUpdate* mCurrentUpdate = nullptr;
    bool mOwnsUpdates = true;
};

} // namespace ik::online

// Asks for the details of up to 100 items per request.
class TBatchUpdateList : public ik::online::TTesselUpdateList {
public:
    static constexpr int kBatchSize = 100;

    TBatchUpdateList(TLogCallback logCallback, QObject* ownerForm);
    ~TBatchUpdateList() override;

    TDataItem* UpdateCollection(bool linkOnly) override;
    virtual QString GetDataLang() const { return QStringLiteral("en"); }
    virtual void RunUpdate(TTesselUpdate* update);
    virtual std::unique_ptr<ik::online::TTesselUpdateList> CreateItemQueue() const = 0;
    virtual void AddToItemQueue(TTesselUpdate* update) = 0;
    virtual QString GetBatchUrl() const = 0;
    virtual std::vector<TXmlElement> GetReplyItems(const TXmlDocument& reply) const = 0;
    virtual std::vector<TXmlElement> GetReplyItemDetail(const TXmlElement& item) const = 0;
    virtual void WriteBatchHeader(TKvxXmlStream&) {}
    virtual void WriteUpdateRequest(TTesselUpdate* update, TKvxXmlStream& stream);
    virtual bool IsMatch(const TTesselUpdate& listUpdate, const TTesselUpdate& replyUpdate) const;

    // The last error text of a run ("Aborted: ..." or the server's).
    const QString& RunError() const { return mRunError; }

protected:
    // The queue refers to the list's updates; it never frees them.
    std::unique_ptr<ik::online::TTesselUpdateList> mItemQueue;
    int mListCount = 0;
    std::vector<TDataItem*> mBoxCache;
    std::vector<TDataItem*> mUpdatedPicklistItems;

private:
    TDataItem* ProcessBatchReply(const TXmlDocument& reply);
    // The list's updates that may match a reply update, in list order.
    std::vector<TTesselUpdate*> Candidates(const TTesselUpdate& replyUpdate) const;
    void RemoveFromQueue(const TTesselUpdate& replyUpdate, int requested);

    QString mRunError;
    int mRequested = 0;
    std::unordered_map<qint64, std::vector<TTesselUpdate*>> mByKey;
    std::vector<TTesselUpdate*> mKeyless;
};
