#pragma once
// The online search framework: the base of every online lookup object
// (TTesselObject), one result of a search (TTesselMatch), lists of results
// whose details are fetched as a progress process, the search itself
// (TTesselSearch), the engine that adds chosen results to the collection
// (TTesselSearchRefList) and the owning, saved lists of searches
// (TTesselSearchList). The classes hold the flow and never name a product
// field: the comic layer fills their virtual operations.
#include "model/ImageSearchParams.h"
#include "model/cData.h"
#include "online/cImageDownloadThread.h"
#include "online/cKVXXML.h"
#include "platform/xml/XmlDocument.h"
#include "services/fProcess.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TDataItem;
class TDataRefList;
class THttpClient;
class TTesselObject;
class TTesselSearch;

enum TAddError : std::uint8_t { aeNone, aeAlreadyExists, aeNoResults, aeAborted, aeSearchError };
enum TGUISignal { sgSearched, sgAdded, sgUpdated, sgAlreadyInCollection, sgMoveToCollection };
enum TTesselMatchType { ctNone, ctMultiple, ctExact };
enum TShowItems { siAll, siOwned, siNotOwned };

using TLogCallback = std::function<void(const QString& message, bool error, int pTesselErrorCode)>;
using TGUICallback = std::function<void(TTesselObject* sender, TGUISignal signal, bool& result)>;
class TTesselMatch;
using TCriteriaSetter = std::function<void(TTesselSearch* search, TTesselMatch* match, TDataItem* item)>;

// 32 upper-case hexadecimal digits, different for every call.
QString GenerateUniqueID();
// The collection's item tag ("comic") and file extension prefix.
QString CollectionItemTag();
// A new empty file in the temporary image folder named after the
// collection's extension, ending in extension; empty when none could be made.
QString NewTempImageFile(const QString& extension);
// The extension (with dot) of an image address: a known image type only,
// never a part of the path or query; ".jpg" when the address names none.
QString ImageExtensionOf(const QString& address);
// A copy of the search with its ids (null when the copy is no search).
std::unique_ptr<TTesselSearch> CopySearch(const TTesselSearch& search);
// A status text with two counts ("%d of %d"): shown, then in all.
QString FormatMatchCounts(QString text, int shown, int total);
// Whether a match is shown under the owned / not-owned choice (never a null one).
bool PassesOwnership(const TTesselMatch* match, TShowItems show);

class TTesselObject {
public:
    explicit TTesselObject(TLogCallback logCallback);
    virtual ~TTesselObject();
    TTesselObject(const TTesselObject&) = delete;
    TTesselObject& operator=(const TTesselObject&) = delete;

    // --- Virtual operations ---
    // Sets the id unless the text is empty or "0".
    virtual void SetID(const QString& id);
    virtual QString GetDownloadText(QChar kind) const;
    // Decodes a packed reply; an undecodable one is reported (see source).
    virtual void DecodeResponse(QString& reply);
    virtual std::unique_ptr<TTesselObject> CreateNew(TLogCallback logCallback) const = 0;
    virtual std::unique_ptr<TTesselObject> Copy(bool copyIDs) const;
    virtual int Compare(const TTesselObject& other) const;
    virtual void AddToXmlNode(TXmlElement& element) const = 0;
    virtual void LoadFromXMLNode(const TXmlElement& element) = 0;
    virtual bool shouldDownloadFrontCover(TDataItem* item) const;
    virtual bool shouldDownloadBackCover(TDataItem* item) const;
    virtual bool shouldDownloadBackdrop(TDataItem* item) const;
    virtual void FinalizeItem(TDataItem* item);
    virtual void ModifyResultXmlDocument(TXmlDocument& document);
    virtual void Error(const QString& text, int code);
    virtual QString GetDataLang() const;

    // --- Requests ---
    // Never raises; see the source for the steps. False only when the
    // client was busy with another transfer (nothing was sent).
    // once: a post that changes data on the service goes on a fresh
    // connection (THttpClient::PostOnce).
    bool SendHttpRequest(const QString& address, const QByteArray& body, bool post, QStringList& lines,
                         bool once = false);
    // True when the reply came with status 200 (or always with acceptAnyStatus).
    bool PostXmlRequest(const QString& address, const TKvxXmlStream& stream, QString& reply,
                        bool acceptAnyStatus = false);
    // Reads a reply of PostXmlRequest into the document: true only for a
    // usable reply envelope. A reply that could not be unpacked (already
    // reported, kept as a "msg" document) is no reply: false with the
    // unexpected-response text.
    static bool ParseReply(const QString& reply, TXmlDocument& document, QString& errorText, int& code);
    void CreateXmlDocument();
    void InitInfoNode();
    void FreeXmlDocument();
    TXmlDocument* XmlDocument() const { return mXmlDocument.get(); }
    TXmlElement InfoNode() const { return mInfoNode; }
    TXmlElement MainNode() const { return mMainNode; }

    // --- Images ---
    bool DownloadCovers(QString& frontUrl, QString& backUrl, QString& frontFile, QString& backFile);
    bool DownloadImageForItem(TDataItem* item, const QString& address, QString& file, QChar kind);
    bool DownloadCover(const QString& address, QString& file);
    // Into a new temporary file of the temporary image folder.
    bool DownloadToTempFile(const QString& address, QString& file);
    // Pictures fetched beforehand, by address. While they are set, an item's
    // pictures are only copied from these files and no request is made: an
    // address without a file is a download that failed.
    void SetFetchedImages(QHash<QString, QString> images) { mFetchedImages = std::move(images); }

    // --- Callbacks and state ---
    void SetGUICallBack(TGUICallback callback) { mGUICallback = std::move(callback); }
    void setLogCallBack(TLogCallback callback) { mLogCallback = std::move(callback); }
    const TLogCallback& LogCallback() const { return mLogCallback; }
    const TGUICallback& GUICallbackFunction() const { return mGUICallback; }
    bool GUICallBack(TTesselObject* sender, TGUISignal signal);
    void Abort();
    void Log(const QString& text);

    QString ID() const { return mID; }
    QString UniqueID() const { return mUniqueID; }
    QString Name() const { return mName; }
    QString GetLastError() const { return mLastError; }
    QString LastError() const { return mLastError; }
    int LastErrorCode() const { return mLastErrorCode; }
    QString GetLastMessage() const { return mLastMessage; }
    QString LastMessage() const { return mLastMessage; }
    TAddError GetLastSearchError() const { return mLastSearchError; }
    TAddError LastSearchError() const { return mLastSearchError; }
    void SetLastSearchError(TAddError value) { mLastSearchError = value; }
    THttpClient* Http() const { return mIpwClient; }
    void SetHttp(THttpClient* client);
    int HttpErrorCode() const { return mHttpErrorCode; }
    int StatusCode() const { return mStatusCode; }
    bool Expanded() const { return mExpanded; }
    void SetExpanded(bool value) { mExpanded = value; }
    bool Aborted() const { return mAborted; }

protected:
    // Copies the shared state into a new object of the same class.
    void CopyStateTo(TTesselObject& copy, bool copyIDs) const;
    void ClearLastError();
    void ClearAborted() { mAborted = false; }

    TLogCallback mLogCallback;
    TGUICallback mGUICallback;
    QString mName;
    QString mID;
    QString mUniqueID;
    TAddError mLastSearchError = aeNone;
    int mHttpErrorCode = 0;
    QString mLastError;
    int mLastErrorCode = 0;
    QString mLastMessage;
    std::shared_ptr<TXmlDocument> mXmlDocument;
    TXmlElement mInfoNode;
    TXmlElement mMainNode;
    bool mExpanded = false;
    THttpClient* mIpwClient = nullptr;
    int mStatusCode = 0;
    bool mAborted = false;
    std::optional<QHash<QString, QString>> mFetchedImages;
};

class TTesselMatch : public TTesselObject {
public:
    explicit TTesselMatch(TLogCallback logCallback);
    ~TTesselMatch() override;

    std::unique_ptr<TTesselObject> Copy(bool copyIDs) const override;
    void AddToXmlNode(TXmlElement& element) const override;
    void LoadFromXMLNode(const TXmlElement& element) override;

    // --- Virtual operations of a result ---
    virtual QString GetDisplayString() const { return mDescription; }
    virtual QString GetDisplayTitle() const { return GetTitle(); }
    virtual QString GetTitle() const { return QString(); }
    virtual int GetImageIndex() const { return mSelected ? 1 : 0; }
    virtual bool GetAllowAdd() const { return true; }
    virtual QString GetFrontCoverFile() const { return mFrontCoverFile; }
    virtual QString GetFrontCoverUrl() const { return mFrontCoverUrl; }
    virtual QString GetMatchBarcode() const { return QString(); }
    virtual void SetMatchBarcode(const QString&) {}
    virtual bool GetDownloadPreviewCovers() const { return true; }
    virtual void LoadFromItemNode(const TXmlElement&) {}
    virtual bool IsEquivalent(const TTesselMatch& other) const;
    virtual bool PassSearchFilter(const TTesselSearch*) const { return true; }
    virtual void LoadExtraMatchFields(const TXmlElement&) {}
    virtual QString Localize(const QString& text) const { return text; }
    virtual void GenerateMatchXML(const TTesselMatch& match, TDataItem* item);
    virtual void getKeywords(TKeywordList& list) const;
    virtual void getNotificationParams(TImageParamList&) const {}
    virtual void getImageSearchParams(TImageParamList&) const {}
    virtual void setFrontCover(const QString&, const QString&) {}

    // --- Operations ---
    bool AlreadyInCollection() const { return mAlreadyInCollectionStatus != csNotInCollection; }
    void SetSelected(bool value) { mSelected = value; }
    // The list row's image index.
    int UpdateListItem() const { return GetImageIndex(); }
    bool CoversRetrieved() const;
    void LoadImageFromThread(TThumbImageLoadedMethod callback);
    void HandleThumbLoaded(const QByteArray& bytes, QObject* sender);
    void HandleThumbAborted();
    void AbortImageThread();
    // Loads the match's detail XML into the item; false (logged, the item
    // unchanged) when it cannot be read.
    bool LoadXMLIntoDataItem(TDataItem* item, TTesselObject* online);
    void UpdateFromMatchXML();

    QString mDescription;
    bool mSelected = false;
    bool mRetrieved = false;
    TCollectionStatus mAlreadyInCollectionStatus = csNotInCollection;
    QString mThumbURL;
    QString mFrontCoverUrl;
    QString mBackCoverUrl;
    QString mFrontCoverFile;
    QString mBackCoverFile;
    bool mHasCustomCover = false;
    QString mBackdropUrl;
    QString mBackdropFile;
    TDataItem* mCollectionItem = nullptr;
    bool mForceAdd = false;
    bool mCanExpand = false;
    int mListIndex = -1;
    int mScore = 0;
    QString mXML;
    QByteArray mThumbImageDataString;

    bool ThumbDownloading() const { return mThumbDownloading; }
    void SetDescription(const QString& value) { mDescription = value; }

private:
    std::unique_ptr<TThumbDownloadThread> mThumbThread;
    TThumbImageLoadedMethod mThumbLoaded;
    bool mThumbDownloading = false;
};

// Removes the first "match" child of the document's first item element, so
// a match block inside a detail reply is never read as item data.
void RemoveFirstMatchElement(TXmlDocument& document);

// The sort orders of the unit's lists: by unique id (the same object is
// equal), and by the creation time of saved searches, newest first.
int CompareByUniqueID(const TTesselObject* a, const TTesselObject* b);
int CompareByCreated(const TTesselSearch* a, const TTesselSearch* b);

// A non-owning list of matches whose details are fetched one after another.
class TTesselMatchRefList : public TProcess {
public:
    TTesselMatchRefList(TLogCallback logCallback, QObject* ownerForm);

    TTesselMatch* getMatch(int index) const;
    void Add(TTesselMatch* match) { mList.push_back(match); }
    void Insert(int index, TTesselMatch* match);
    void Remove(TTesselMatch* match);
    void RemoveList(const std::vector<TTesselMatch*>& list);
    void Clear() { mList.clear(); }
    int IndexOf(const TTesselMatch* match) const;
    bool Exists(const TTesselMatch* match) const;
    void Reset(bool selectedOnly);
    void RetrieveAll(TTesselSearch* search, TAddError& error);
    void CancelProcess() override;
    void ExitProcess() override;
    void Sort();
    int Count() const { return int(mList.size()); }
    int SelCount() const;
    int CurrentProgress() const { return Current(); }
    const std::vector<TTesselMatch*>& List() const { return mList; }

private:
    std::vector<TTesselMatch*> mList;
    TLogCallback mLogCallback;
    TTesselSearch* mRetrieveSearch = nullptr;
};

// --- The collection as a worker sees it ---
// What the results of one reply need of the collection (in-collection marks
// and the like), read on the graphical thread before a worker starts: a
// worker never reads or changes the collection itself.
class TCollectionSnapshot {
public:
    virtual ~TCollectionSnapshot() = default;
};

// While one lives, the results read on this thread see the given snapshot
// (nil: nothing of the collection). Scopes nest; the inner one holds.
class TCollectionSnapshotScope {
public:
    explicit TCollectionSnapshotScope(std::shared_ptr<const TCollectionSnapshot> snapshot);
    ~TCollectionSnapshotScope();
    TCollectionSnapshotScope(const TCollectionSnapshotScope&) = delete;
    TCollectionSnapshotScope& operator=(const TCollectionSnapshotScope&) = delete;
    // The snapshot of the innermost scope of this thread; nil when none.
    static const TCollectionSnapshot* Current();

private:
    std::shared_ptr<const TCollectionSnapshot> mSnapshot;
    const TCollectionSnapshot* mOuter = nullptr;
};

// While one lives on a thread, the searches made there are parts of another
// (a result's issues, a copy): they leave the collection's shown list as the
// search they belong to found it, instead of refilling it each.
class TNestedSearchScope {
public:
    TNestedSearchScope();
    ~TNestedSearchScope();
    TNestedSearchScope(const TNestedSearchScope&) = delete;
    TNestedSearchScope& operator=(const TNestedSearchScope&) = delete;
    static bool Active();
};

class TTesselSearch : public TTesselObject {
public:
    // On the graphical thread, and unless it is part of another search, a
    // new search refills the collection's shown list for the current tab.
    explicit TTesselSearch(TLogCallback logCallback);
    ~TTesselSearch() override;

    // Graphical thread: what a worker running this search needs of the
    // collection (nil: nothing).
    virtual std::shared_ptr<const TCollectionSnapshot> TakeCollectionSnapshot() const { return nullptr; }

    std::unique_ptr<TTesselObject> Copy(bool copyIDs) const override;
    void AddToXmlNode(TXmlElement& element) const override;
    void LoadFromXMLNode(const TXmlElement& element) override;
    void ModifyResultXmlDocument(TXmlDocument& document) override;

    // --- Product operations ---
    virtual int GetImageIndex() const { return -1; }
    virtual QString GetSearchUrl() const = 0;
    virtual QString GetMissingUrl() const = 0;
    virtual QString AdjustUrl(const QString& url) const = 0;
    virtual QString GetDetailUrl() const = 0;
    virtual bool GetSearchAsWell() const { return true; }
    virtual TTesselMatch* GetBestMatch() const;
    virtual bool IsEquivalent(const TTesselSearch&) const { return true; }
    // A text that two equivalent searches share (a.IsEquivalent(b) implies
    // equal keys), so lists look up candidates instead of comparing every
    // earlier search. The same key for all unless a family knows better.
    virtual QString EquivalenceKey() const { return {}; }
    virtual void BeforeSearch() const = 0;
    virtual void BeforeRetrieve(TTesselMatch* match) = 0;
    virtual bool WriteDetailBody(TKvxXmlStream& stream, QString& errorText) = 0;
    virtual void DetermineMatchType(const QString& reply) = 0;
    virtual void LoadDetailIntoMatch(TTesselMatch* match, const TXmlElement& detail) = 0;
    virtual bool ParseSearchResponse(const QString& reply);
    virtual void ParseMatchList();
    virtual void LoadMatchID(TTesselMatch* match, const TXmlElement& element);
    virtual void ParseExactMatch();
    virtual bool WriteQueryBody(TKvxXmlStream& stream, QString& errorText) = 0;
    virtual bool GetHasBestMatch() const { return mMatchType == ctExact; }
    virtual int GetMatchCount() const { return int(mMatchList.size()); }
    virtual int GetSelectedMatchCount() const;
    virtual TTesselMatch* GetSelectedMatch() const;
    virtual int GetSelectedMatchIdx() const;
    virtual int GetShownMatchCount(TShowItems show) const;
    virtual TTesselMatch* getMatch(int index) const;
    virtual QString GetDisplayString() const = 0;
    virtual QString GetSearchBarcode() const = 0;
    virtual void SetSearchBarcode(const QString& barcode) = 0;
    virtual TKvxTesselAction GetSearchAction() const { return TKvxTesselAction::caSearch; }
    virtual TKvxTesselAction GetDetailAction() const { return TKvxTesselAction::caDetails; }
    virtual void WriteExtraDetailBody(TKvxXmlStream&) {}
    virtual std::unique_ptr<TTesselMatch> CreateMatch(TLogCallback logCallback) const = 0;
    // Takes the match unless one with the same unique id is in the list;
    // a refused match is freed. True when appended.
    virtual bool AddMatch(std::unique_ptr<TTesselMatch>& match);
    virtual bool CanAdd(const TTesselMatch*) const { return true; }
    virtual TTesselMatch* FindMatch(const TTesselMatch* match) const;
    virtual void RemoveMatch(TTesselMatch* match);
    virtual bool SearchOnline(bool preview, bool showDialogs);
    virtual void SortMatches();
    virtual void PreProcess(const TXmlElement&, TDataItem*) {}
    virtual void PostProcess(const TXmlElement&, TDataItem*) {}
    virtual void RetrieveMatch(TTesselMatch* match, bool downloadFront, bool downloadBack, bool preview,
                               bool showDialogs);
    virtual void FillMatchList(TTesselMatchRefList& list, TShowItems show) const;
    virtual void AddCriteriaMatch(const TCriteriaSetter& setter);
    virtual void SetFromUpdateItem(TDataItem* item) = 0;
    virtual void SetFromSearch(TDataItem* item) = 0;
    virtual void SetFromMatch(TTesselMatch* match) = 0;
    virtual TDataItem* AddAsNewItem();
    virtual void UpdateFromSearch(TDataItem* item);
    virtual void AddMatchesToXmlNode(TXmlElement& element) const;
    virtual void UpdateImages(TDataItem* item, TTesselMatch* match);
    virtual void SetBarcodeCriteria(const QString& barcode) = 0;
    virtual void Reset();
    virtual void Clear();
    virtual void ClearAndFree();
    virtual void ResetAndClearMatches();
    virtual int getFilteredMatchCount(TShowItems show) const;
    virtual QString getStatusString(TShowItems show) const;

    int IndexOf(const TTesselMatch* match) const;
    void CalculateBestMatch();
    // The request of a search or a detail (envelope around the body); false
    // with the body's error text when the body cannot be written.
    bool BuildSearchRequest(TKvxXmlStream& stream, QString& errorText);
    bool BuildDetailRequest(TKvxXmlStream& stream, QString& errorText);

    const std::vector<TTesselMatch*>& Matches() const { return mMatchList; }
    int MatchCount() const { return GetMatchCount(); }
    TTesselMatchType MatchType() const { return mMatchType; }
    bool Searched() const { return mSearched; }
    bool Success() const { return mSuccess; }
    void SetSuccess(bool value) { mSuccess = value; }
    bool Selected() const { return mSelected; }
    void SetSelected(bool value) { mSelected = value; }
    TDataItem* UpdateItem() const { return mUpdateItem; }
    void SetUpdateItem(TDataItem* item) { mUpdateItem = item; }
    int KVXBarcodeID() const { return mKvxBarcodeID; }
    void SetKVXBarcodeID(int value) { mKvxBarcodeID = value; }
    bool Dirty() const { return mDirty; }
    void SetDirty(bool value) { mDirty = value; }
    qint64 Created() const { return mCreated; }
    void SetCreated(qint64 value) { mCreated = value; }
    std::uint8_t SearchType() const { return mSearchType; }
    void SetSearchType(std::uint8_t value) { mSearchType = value; }

    // Runs that send many searches at once mark each one they sent.
    void SetSearched(bool value) { mSearched = value; }

protected:
    void LogMatchSummary();
    // Frees the matches and empties the list.
    void FreeMatches();

    std::vector<TTesselMatch*> mMatchList;
    // The matches of mMatchList by unique id: a reply of tens of thousands
    // of results is added without comparing each with every earlier one.
    QHash<QString, TTesselMatch*> mMatchByUniqueID;
    std::uint8_t mSearchType = 0;
    TTesselMatchType mMatchType = ctNone;
    bool mSearched = false;
    bool mSelected = false;
    bool mSuccess = false;
    TDataItem* mUpdateItem = nullptr;
    TTesselMatch* mBestMatch = nullptr;
    std::int32_t mKvxBarcodeID = -1;
    bool mDirty = false;
    qint64 mCreated = 0;
};

// A list of searches run as a progress process; the engine that adds
// chosen matches to the collection. It does not own its searches.
class TTesselSearchRefList : public TProcess {
public:
    TTesselSearchRefList(TLogCallback logCallback, QObject* ownerForm);
    ~TTesselSearchRefList() override;

    void CancelProcess() override;
    void ExitProcess() override;

    virtual void Remove(TTesselSearch*& search);
    virtual void RemoveFromList(TTesselSearch* search);
    virtual TDataItem* DoAddToCollection(bool pForceAdd, bool pSelectedOnly, TCollectionStatus pCollStatus,
                                         TDataRefList* pAddedList);
    virtual bool ExistsInList(TDataItem* item, const TDataRefList& list, TDataItem*& equivalent) const;
    virtual TTesselSearch* FindSearchByID(const QString& id) const;

    TTesselSearch* getSearch(int index) const;
    int GetCount() const { return int(mList.size()); }
    int Count() const { return GetCount(); }
    int GetSelCount() const;
    int IndexOf(const TTesselSearch* search) const;
    bool Add(TTesselSearch* search);
    void AddDuplicate(TTesselSearch* search) { mList.push_back(search); }
    // Adds many searches as Add does, refusing (and freeing) those
    // equivalent to one already in the list or added before them; each is
    // compared only with searches of its equivalence key.
    void AddAllUnique(std::vector<std::unique_ptr<TTesselSearch>> searches);
    bool Exists(const TTesselSearch* search) const;
    void Insert(TTesselSearch* search, TTesselSearch* destination);
    void Insert(int index, TTesselSearch* search);
    void Reset(bool selectedOnly);
    void ResetAndClearMatches(bool selectedOnly);
    void Clear() { mList.clear(); }
    void RemoveSelectedSearches();
    TTesselSearch* FindSearchByUniqueID(const QString& uniqueID) const;
    void Sort();
    int GetSelectedMatchesCount() const;
    int GetCurrentProgress() const { return Current(); }
    TAddError GetLastError() const { return mAddError; }
    bool ExistsInCollection(TDataItem* item, TDataItem*& equivalent) const;
    bool Search(bool selectedOnly, bool preview, bool showDialogs);
    // Loads one match into one item; true when the match's detail was
    // fetched and read into the item.
    bool ProcessMatch(TXmlDocument& document, TTesselMatch* match, TTesselSearch* search, TDataItem* item);
    TDataItem* AddMatchToCollection(TTesselSearch* search, TTesselMatch* match, bool forceAdd,
                                    TCollectionStatus collStatus, TAddError& addError);

    const std::vector<TTesselSearch*>& Searches() const { return mList; }
    int AddedItems() const { return mAddedItems; }
    bool ApplyAddAutoFields() const { return mApplyAddAutoFields; }
    void SetApplyAddAutoFields(bool value) { mApplyAddAutoFields = value; }
    bool ApplyYesToAll() const { return mApplyYesToAll; }
    void SetApplyYesToAll(bool value) { mApplyYesToAll = value; }
    bool ApplyNoToAll() const { return mApplyNoToAll; }
    void SetApplyNoToAll(bool value) { mApplyNoToAll = value; }
    TTesselSearch* CurrentSearch() const { return mCurrentSearch; }

protected:
    TAddError mAddError = aeNone;
    bool mApplyAddAutoFields = false;
    bool mApplyYesToAll = false;
    bool mApplyNoToAll = false;
    std::vector<TTesselSearch*> mList;
    TLogCallback mLogCallback;
    TTesselSearch* mCurrentSearch = nullptr;
    int mAddedItems = 0;
};

// The owning kind of search list, saved to and loaded from an XML file in
// the local data folder.
class TTesselSearchList : public TTesselSearchRefList {
public:
    TTesselSearchList(TLogCallback logCallback, QObject* ownerForm);
    ~TTesselSearchList() override;

    void Remove(TTesselSearch*& search) override;
    bool ExistsInList(TDataItem* item, const TDataRefList& list, TDataItem*& equivalent) const override;
    virtual QString GetXmlFileName() const = 0;
    virtual QString GetXmlFilePath() const;
    virtual std::unique_ptr<TTesselSearchList> CreateNewList() const = 0;
    virtual std::unique_ptr<TTesselSearchList> CopyList(bool copyIDs) const;
    virtual TTesselSearch* AddNew() = 0;
    virtual std::unique_ptr<TTesselSearch> CreateNew() const = 0;
    // Graphical thread: what a worker running this list's searches needs of
    // the collection (nil: nothing).
    std::shared_ptr<const TCollectionSnapshot> TakeCollectionSnapshot() const;
    virtual bool IsEquivalentToItem(TDataItem* newItem, TDataItem* existing) const = 0;
    // Never raises; false with errorText when the file cannot be written.
    virtual bool SaveToXml(const QString& path, QString& errorText) const;
    // A missing file leaves the list as it is (true). A damaged file leaves
    // it as it is too, is moved aside (".damaged") and gives false with a
    // message that says so.
    virtual bool LoadFromXml(const QString& path, QString& errorText);

    void ClearAndFree();
    void ClearTempFolder() const;
    void SortByCreated();
    TTesselSearch* FindByKVXBarcodeID(int id) const;
};
