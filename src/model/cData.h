#pragma once
// The data object model's core: the base of every persistent object, the
// collectible item with its id, state and lifecycle, the owning and
// non-owning item lists and the list of sub-collections.
//
// Ownership: a TDataList owns its items and frees them; a TDataRefList only
// refers to items that live elsewhere; the collection root owns every list
// (and so every item) while the collection is open.
#include "model/DataErrors.h"
#include "model/ItemPool.h"
#include "model/PackedText.h"
#include "model/ThumbParams.h"
#include "services/DateUtils.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <unordered_map>
#include <vector>

class QIODevice;
class TCryptReader;
class TCryptWriter;
class TXmlElement;
class TRootItem;
class TDataItem;
class TDataField;
class TDataListBase;
class TQuickSearchRecordWriter;
class TDataRefList;
class TDataList;
class TCollectionObject;
class TTypedURLList;
class TMetaInfo;
class TLookupListInfo;
class TDataCheckFieldList;
class TLookupItem;
class TPersonLookupItem;
class TCreditItem;
class TCreditList;
class TPartialDate;
class TUserDefinedValue;
class TUserDefinedValuesList;
class TTreeList;
class TTreeNode;
class TQuickSearchCoverLoadThread;
class TSortFieldRefList;
class QObject;
struct TKeyword;
struct TImageParam;

// --- Shared types ---

// Merged pick-list values: each old value with the value that replaces it.
using TLookupItemMap = std::unordered_map<const TLookupItem*, TLookupItem*>;

// A set of the numbers 0..255 (256 bits); larger numbers are never members.
class TByteSet {
public:
    TByteSet() = default;
    TByteSet(std::initializer_list<int> members)
    {
        for (int m : members)
            Include(m);
    }
    bool Contains(int value) const { return value >= 0 && value < 256 && mBits.test(static_cast<std::size_t>(value)); }
    void Include(int value)
    {
        if (value >= 0 && value < 256)
            mBits.set(static_cast<std::size_t>(value));
    }
    void Exclude(int value)
    {
        if (value >= 0 && value < 256)
            mBits.reset(static_cast<std::size_t>(value));
    }
    bool IsEmpty() const { return mBits.none(); }
    bool operator==(const TByteSet&) const = default;

private:
    std::bitset<256> mBits;
};

// The list an item belongs to: 1 pick-list entries, 2 main items, 4 sections.
using TListType = std::uint8_t;
using TListTypeSet = TByteSet;
// Built-in field ids (0..255) to clear rather than merge in an update.
using TIDSet = TByteSet;

inline constexpr TListType kListTypeLookup = 1;
inline constexpr TListType kListTypeMain = 2;
inline constexpr TListType kListTypeSection = 4;

enum TCollectionStatus : std::uint8_t {
    csUndefined = 0,
    csNotInCollection = 1,
    csWanted = 2,
    csInCollection = 3,
    csForSale = 4,
    csOnOrder = 5,
    csSold = 6,
};

// The dialect an object writes in AddToXMLFile.
enum TXMLType : std::uint8_t {
    xmlMCE = 0,
    xmliPhone = 1,
    xmlTessel = 2,
    xmlSubmit = 3,
    xmlUDF = 4,
};

enum TFilterType : std::uint8_t { ftSingle, ftMultiple };

// What an operation that sets a pick-list value does with the values there.
enum TCreditAction : std::uint8_t { caAdd = 0, caReplace = 1, caClear = 2 };

// Where an item's user-defined values stand: no list made yet, the blob read
// with the record waiting, being read into the list, or the list ready.
inline constexpr std::uint8_t kNoUserValues = 0;
inline constexpr std::uint8_t kUserValuesWaiting = 1;
inline constexpr std::uint8_t kUserValuesReading = 2;
inline constexpr std::uint8_t kUserValuesReady = 3;

// Check-box states of yes/no values.
inline constexpr int kCheckUnchecked = 0;
inline constexpr int kCheckChecked = 1;
inline constexpr int kCheckGrayed = 2;

// Field ids of the base fields that this unit uses.
inline constexpr int kFieldID = 1;
inline constexpr int kFieldIndex = 2;
inline constexpr int kFieldLoaner = 203;
inline constexpr int kFieldCollectionStatus = 210;
inline constexpr int kFieldThumbFilePath = 213;
// The id of the "none" entry of pick lists.
inline constexpr int kLookupNoneID = -2;

// The time new items are stamped with (made, last modified): the clock,
// except while a load runs on this thread, which reads it once for all of
// its items.
TDateTime ItemClockNow();

// A load of many items: while it lives, ItemClockNow on this thread answers
// the time it was made. Scopes nest.
class TItemClockScope {
public:
    TItemClockScope();
    ~TItemClockScope();
    TItemClockScope(const TItemClockScope&) = delete;
    TItemClockScope& operator=(const TItemClockScope&) = delete;

private:
    TDateTime mNow;
    const TDateTime* mSaved;
};

// --- TDataObject ---

// Base of every object of the data model. Operations left to
// each class raise EData ("Abstract error") until a class supplies them.
// A collection holds many small objects: they come from the item pool.
class TDataObject : public TPoolAllocated {
public:
    TDataObject(TDataObject* owner, TDataObject* parent);
    virtual ~TDataObject();
    TDataObject(const TDataObject&) = delete;
    TDataObject& operator=(const TDataObject&) = delete;

    TDataObject* Owner() const { return mOwner; }
    void SetOwner(TDataObject* owner) { mOwner = owner; }
    TDataObject* Paarent() const { return mParent; }
    void SetParent(TDataObject* parent) { mParent = parent; }
    bool Updating() const { return mUpdating; }
    void SetUpdating(bool value) { mUpdating = value; }
    bool NeverOverwrite() const { return mNeverOverwrite; }
    void SetNeverOverwrite(bool value) { mNeverOverwrite = value; }

    TRootItem* MyRoot() { return GetMyRoot(); }
    QString DisplayString() { return GetDisplayString(); }
    QString TreeDisplayString() { return GetTreeDisplayString(); }
    int ImageIndexNormal() { return GetImageIndexNormal(); }
    int ImageIndexSelected() { return GetImageIndexSelected(); }
    int ImageIndexLarge() { return GetImageIndexLarge(); }

    virtual TRootItem* GetMyRoot();
    virtual QString GetDisplayString();
    virtual int GetImageIndexNormal();
    virtual int GetImageIndexSelected();
    virtual int GetImageIndexLarge();
    virtual QString GetTreeDisplayString();
    virtual void FillChildList(TDataRefList& list);
    virtual void SaveToStream(TCryptWriter& writer);
    virtual void LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion);
    virtual void AddToXMLNode(TXmlElement& element, int level);
    virtual void LoadFromXMLNode(const TXmlElement& element, bool overwrite);
    virtual void LoadFromStringList(const QStringList& list);
    virtual void AddToXMLFile(QIODevice& stream, TXMLType xmlType, bool idOnly);
    virtual void AddDetailsToList(TDataRefList& list);
    // Tree display. AddToTree hangs a node below the parent node (the tree's
    // root without one; nil when there is neither) with the tree display
    // string as caption, the object as data and images 0 and 1 the normal
    // and selected ones. AddImagesToNode sets image column 0 to
    // ImageIndexNormal. The details below a node are each class's own.
    virtual TTreeNode* AddToTree(TTreeList& tree, TTreeNode* parentNode);
    virtual void AddImagesToNode(TTreeNode& node);
    virtual void AddDetailsToTree(TTreeList& tree, TTreeNode* parentNode);
    // The details below the object's node in a tree list; none by default.
    virtual void AddDetailsToTreeList(TTreeList& treeList, TTreeNode* parentNode);

    // A list this object owns gained or lost members. The text quick search
    // reads for an item covers its stories, so an item takes a new search
    // stamp; every object moves the collection's search epoch on.
    virtual void MembersChanged();

protected:
    [[noreturn]] static void AbstractError();

    TDataObject* mOwner;
    TDataObject* mParent;
    bool mUpdating = false;
    bool mNeverOverwrite = false;
};

// What an item needs of the loans in its loan list; the loan class
// implements it.
class TLoanLink {
public:
    virtual ~TLoanLink() = default;
    // The lent item (the loan also keeps its id).
    virtual void SetLoanItem(TDataItem* item) = 0;
    virtual void SetLoanItemID(int id) = 0;
    // The id of the lent item as stored with the loan.
    virtual int LoanItemID() const = 0;
    // 0 while the item is still out.
    virtual double LoanReturnDate() const = 0;
};

// --- TDataItem ---

// The members of an item that most items never use: cover and cloud state,
// the online database's XML, loans and the card's cover load. Made with the
// first write of a value that is not the default.
struct TDataItemRareExtras : TPoolAllocated {
    TDataItemRareExtras();
    ~TDataItemRareExtras();
    TDataItemRareExtras(const TDataItemRareExtras&) = delete;
    TDataItemRareExtras& operator=(const TDataItemRareExtras&) = delete;

    QString userFrontCoverFile;
    QString userBackCoverFile;
    QString defaultFrontCoverFile;
    QString defaultBackCoverFile;
    int userFrontCoverFileSize = 0;
    int userBackCoverFileSize = 0;
    int defaultFrontCoverFileSize = 0;
    int defaultBackCoverFileSize = 0;
    bool shouldUploadUserFrontCover = false;
    bool shouldUploadUserBackCover = false;
    bool syncingWithCloud = false;
    bool quickSearchCoverLoadCancelled = false;
    bool loadingQuickSearchCover = false;
    QString almanexXML;
    QString matchFail;
    TDataItem* loanInfo = nullptr;
    std::unique_ptr<TDataRefList> loanList;
    std::unique_ptr<TQuickSearchCoverLoadThread> quickSearchCoverThread;
    QByteArray quickSearchCoverImageDataString;
    // An object the item owns for its own sake (a full copy's private person).
    std::unique_ptr<TDataItem> ownedCompanion;
};

// The members of an item that a credit, character or link read from a file
// never holds: what a comic or a searched story keeps beside its values (the
// stored hash, the values blob, the quick-search caches, the cover sizes)
// and the rarer part. An item makes its extras on the first write that is
// not a default value.
struct TDataItemExtras : TPoolAllocated {
    TDataItemExtras();
    ~TDataItemExtras();
    TDataItemExtras(const TDataItemExtras&) = delete;
    TDataItemExtras& operator=(const TDataItemExtras&) = delete;

    TPackedText thumbFilePath;
    TPackedText tesselHash;
    // The item's user-defined values blob (see TDataItem::StoredUserBlob).
    TPackedText userBlob;
    QString searchString;
    std::size_t searchStringHash = 0;
    // The quick-search index's bookkeeping (see TDataItem::SearchStamp).
    std::uint64_t searchStamp = 0;
    int quickSearchRecord = -1;
    int usn = 0;
    int scaledFrontCoverSize = 0;
    int scaledBackCoverSize = 0;
    std::unique_ptr<TDataItemRareExtras> rare;
};

class TDataItem : public TDataObject {
public:
    TDataItem(TDataObject* owner, TDataObject* parent);
    ~TDataItem() override;

    // The id; the first read of a pending id (-1) takes the root's next id.
    int Id() { return GetID(); }
    // Inline for the stored id: sorts and searches by id ask it of every item.
    int GetID() { return mID != -1 ? mID : AssignPendingID(); }
    // The stored id without assigning one (for loaders and repairs).
    int RawID() const { return mID; }
    void SetRawID(int id) { mID = id; }

    int index() const { return mIndex; }
    void SetIndex(int value) { mIndex = value; }
    QString ThumbFilePath() const { return mExtras ? mExtras->thumbFilePath.Get() : QString(); }
    void SetThumbFilePath(const QString& value);
    bool Dirty() const { return mDirty; }
    void SetDirty(bool value) { mDirty = value; }
    int USN() const { return mExtras ? mExtras->usn : 0; }
    void SetUSN(int value);
    bool SyncingWithCloud() const { return RareIfAny() && mExtras->rare->syncingWithCloud; }
    void SetSyncingWithCloud(bool value);
    TDateTime LastModified() const { return mLastModified; }
    void SetLastModified(TDateTime value) { mLastModified = value; }
    TDateTime DateAdded() const { return mDateAdded; }
    void SetDateAdded(TDateTime value) { mDateAdded = value; }
    bool Marked() const { return mMarked; }
    void SetMarked(bool value) { mMarked = value; }
    bool Checked() const { return mChecked; }
    void SetChecked(bool value) { mChecked = value; }
    int TreeRefCount() const { return mTreeRefCount; }
    void SetTreeRefCount(int value) { mTreeRefCount = value; }
    const QString& MatchFail() const { return RareIfAny() ? mExtras->rare->matchFail : EmptyText(); }
    void SetMatchFail(const QString& value);
    const QString& SearchString() const { return mExtras ? mExtras->searchString : EmptyText(); }
    // Frees the cached search string; the next read builds it again.
    void ReleaseSearchString()
    {
        if (mExtras)
            mExtras->searchString = QString();
    }
    const QString& AlmanexXML() const { return RareIfAny() ? mExtras->rare->almanexXML : EmptyText(); }
    void SetAlmanexXML(const QString& value);
    // The stored hash (the virtual TesselHash may compute one).
    QString StoredTesselHash() const { return mExtras ? mExtras->tesselHash.Get() : QString(); }
    void SetStoredTesselHash(const QString& value);
    TCollectionStatus CollectionStatus() const { return mCollectionStatus; }
    TDataItem* LoanInfo() const { return RareIfAny() ? mExtras->rare->loanInfo : nullptr; }
    void SetLoanInfo(TDataItem* loan);
    // Both lists are made on first use: most items (credits, characters,
    // stories...) never have loans or values of their own.
    TDataRefList& LoanList() const;
    // The loan list when the item has one; nil otherwise (makes nothing).
    TDataRefList* LoanListIfAny() const { return RareIfAny() ? mExtras->rare->loanList.get() : nullptr; }
    TDataList& UserDefinedValues() const;
    TCollectionObject* Collection() { return GetCollection(); }

    bool ShouldUploadUserFrontCover() const { return RareIfAny() && mExtras->rare->shouldUploadUserFrontCover; }
    void SetShouldUploadUserFrontCover(bool value);
    bool ShouldUploadUserBackCover() const { return RareIfAny() && mExtras->rare->shouldUploadUserBackCover; }
    void SetShouldUploadUserBackCover(bool value);
    int ScaledFrontCoverSize() const { return mExtras ? mExtras->scaledFrontCoverSize : 0; }
    void SetScaledFrontCoverSize(int value);
    int ScaledBackCoverSize() const { return mExtras ? mExtras->scaledBackCoverSize : 0; }
    void SetScaledBackCoverSize(int value);
    int UserFrontCoverFileSize() const { return RareIfAny() ? mExtras->rare->userFrontCoverFileSize : 0; }
    void SetUserFrontCoverFileSize(int value);
    int UserBackCoverFileSize() const { return RareIfAny() ? mExtras->rare->userBackCoverFileSize : 0; }
    void SetUserBackCoverFileSize(int value);
    int DefaultFrontCoverFileSize() const { return RareIfAny() ? mExtras->rare->defaultFrontCoverFileSize : 0; }
    int DefaultBackCoverFileSize() const { return RareIfAny() ? mExtras->rare->defaultBackCoverFileSize : 0; }
    const QString& DefaultFrontCoverFile() const { return RareIfAny() ? mExtras->rare->defaultFrontCoverFile : EmptyText(); }
    const QString& DefaultBackCoverFile() const { return RareIfAny() ? mExtras->rare->defaultBackCoverFile : EmptyText(); }
    // Whether the item holds its part made on demand (for tests and the
    // memory figures).
    bool HasExtras() const { return mExtras != nullptr; }
    // No user-defined values, none waiting in a blob and none unreadable.
    bool HoldsNoUserValues() const
    {
        return mUserValuesState.load(std::memory_order_acquire) == kNoUserValues && !mUserBlobUnreadable;
    }

    // --- Caches of the views (no value of the item) ---
    // The item's slot in the main list's cache of sort keys; the cache
    // checks that the slot is this item's before it uses it, so a stale or
    // foreign slot costs only a new one.
    int SortCacheSlot() const { return mSortCacheSlot; }
    void SetSortCacheSlot(int slot) { mSortCacheSlot = slot; }

    QString TesselHash() { return GetTesselHash(); }
    QString IDString() { return GetIDString(); }
    QString Barcode() { return GetBarcode(); }
    bool Exclude() { return GetExclude(); }

    // --- Virtual operations ---
    // The item as a pick-list value, a person or a credit; nil when it is
    // not one. A virtual call where a load would cast every credit and
    // every value it looks up.
    virtual TLookupItem* AsLookupItemOrNull() { return nullptr; }
    virtual TPersonLookupItem* AsPersonOrNull() { return nullptr; }
    virtual TCreditItem* AsCreditOrNull() { return nullptr; }
    virtual void Init();
    virtual std::unique_ptr<TDataItem> CreateNew(TDataObject* owner, TDataObject* parent);
    virtual std::unique_ptr<TDataItem> Copy(TDataObject* owner, TDataObject* parent, bool copyID, bool copyHash);
    virtual void CopyFrom(TDataItem* source, bool copyID, bool copyHash);
    virtual std::unique_ptr<TDataItem> FullCopy(TDataObject* owner, TDataObject* parent);
    virtual void Update(TDataItem* source, const TIDSet& clearIDs);
    virtual void Modify();
    virtual bool IsEqual(TDataItem* other);
    virtual bool IsEquivalent(TDataItem* other, int length);
    // Texts of which an equivalent item (IsEquivalent with the whole names)
    // shares at least one, so that equivalents are found by hash. False
    // when the class gives none and only asking every item finds them;
    // true with no keys for an item that has no equivalent.
    virtual bool EquivalenceKeys(QStringList& keys);
    virtual bool IsEquivalentGrid(TDataItem* other, int length);
    virtual QString GetTesselHash();
    virtual void SetDefaults();
    virtual bool IsEditable();
    virtual bool IsLinked();
    virtual void IgnoreLinking();
    virtual void Unlink();
    virtual void ClearSeriesID();
    virtual void Capitalize();
    // The year values of the item's partial dates from the list of the info.
    virtual void UpdateYearList(TDataField* field, TLookupListInfo* listInfo);
    virtual void ConvertPrice(double factor);
    // Whether every price of the item stays within money's range times the factor.
    virtual bool CanConvertPrice(double) const { return true; }
    virtual void SetSortTitle(bool changeWhenDifferent);
    virtual int MainItemSort(TDataItem* other, int value1, int value2);
    virtual bool GetExclude();
    virtual TListType GetListType();
    virtual TTypedURLList* GetLinks();
    virtual QString GetBarcode();
    virtual QString GetIDString();
    virtual bool HasCustomLookupItems();
    virtual TCollectionObject* GetCollection();
    virtual QString GetFrontImageFile();
    virtual QString GetBackImageFile();
    // Thumbnails: the parameters, the file extension (with dot) and the
    // source image (the front image, else an existing preview art file;
    // empty for none).
    virtual TThumbParams GetThumbParams();
    virtual QString GetThumbExtension();
    virtual QString SafeThumbImage();
    // Rebuilds the cached search string: index and id, each followed by a
    // backslash and "n"; product classes add their values.
    virtual void GenerateSearchString();
    // How loans show the item and order by it; the base: the display string.
    virtual QString GetLoanDisplayString();
    virtual QString GetLoanSortString();
    // The item moves from one collection to another: its loans go to the
    // destination's loan history, their loaners to the destination's
    // loaners of the same names (cLoans.cpp).
    void MergeLoans(TRootItem* srcRoot, TRootItem* destRoot);

    // ===== Item images and covers =====
    // The pictures; the base item has none and ignores what is set.
    virtual void SetFrontImageFile(const QString& value);
    virtual void SetBackImageFile(const QString& value);
    virtual QString GetPreviewArtFile();
    virtual void SetPreviewArtFile(const QString& value);
    virtual QString GetBackdrop();
    virtual void SetBackdrop(const QString& value);
    virtual QString GetBackdropUrl();
    virtual QString GetFrontCover();
    virtual QString GetUserFrontCoverFile();
    virtual void SetUserFrontCoverFile(const QString& value);
    virtual QString GetUserBackCoverFile();
    virtual void SetUserBackCoverFile(const QString& value);
    QString FrontImageFile() { return GetFrontImageFile(); }
    QString BackImageFile() { return GetBackImageFile(); }
    QString PreviewArtFile() { return GetPreviewArtFile(); }
    QString FrontCover() { return GetFrontCover(); }
    // The cloud service's upload flags: the base clears them; classes with
    // covers set them when the user's cover differs from the service's.
    virtual void FlagUserFrontCover();
    virtual void FlagUserBackCover();
    virtual void FlagBoxsetCovers();
    virtual void ForceFlagBoxsetCovers();
    // The non-empty values of the fields (inherited), then the addresses of
    // the item's "Image" and "Other Image" links.
    virtual void GetImagePaths(const std::vector<int>& fieldIDs, QStringList& list);
    virtual void GetPopupImagePaths(const std::vector<int>& fieldIDs, QStringList& list);
    void GetImagePathsLocalImages(TTypedURLList* links, QStringList& list);
    // The thumbnail of the front image, through the collection's image
    // services; false when none was written or no services are installed.
    virtual bool CreateThumbnail();
    // Never empty: the thumbnail, else the shipped picture for an item with
    // or without a front image.
    virtual QString SafeThumbfilePath();
    // The front cover when the file exists, else the shipped large picture.
    virtual QString SafeFrontCoverPath();
    // A picture path read from imported XML, as stored: file URLs become
    // paths; during an XML import with pictures the file is copied into the
    // current image folder (raises when the copy fails).
    QString ProcessImage(const QString& filePath, const QString& postfix);
    bool UploadCoverToTessel(QObject* form, QString& errorText);

    // ===== Search strings and quick-search cards =====
    // The cached search string, built on first use. Virtual: a story adds its
    // comic's text, and quick search reads it through the item.
    virtual QString getSearchString();
    // A string or lookup field's value (inherited), then the string and
    // lookup user-defined values, contain the text.
    virtual bool ContainsText(const QString& text, bool caseSensitive);
    // The search string matches the pattern; "/i" in it asks for any case.
    virtual bool RegExp(const QString& pattern);
    // The search string contains the text, also with accents folded away.
    virtual bool ContainsQuickSearchText(const QString& text, bool caseSensitive);
    // Appends each user-defined value's text followed by a backslash and "n".
    void GenerateUserDefinedValuesSearchString(QString& result);
    // The search texts of values still waiting in their blob, read from the
    // blob's XML without making the values (see
    // AppendUserValuesSearchTextOfXml); false when the values must be read.
    bool AppendWaitingUserValuesSearchText(QString& result, const QString& entry) const;
    // The same texts as a worker may read them while the graphical thread
    // waits: nothing when the item holds no values, the blob's texts while
    // they wait in it; false when the values must be read on the graphical
    // thread (they are made, or the blob cannot be read so).
    bool AppendUserValuesSearchTextFromWorker(QString& result, const QString& entry) const;
    // The index number and id, the first piece of every item's search string.
    QString IdentitySearchText() const;
    virtual QString GetQuickInstantSearchString();
    virtual QString GetQuickSearchCardTitleString();
    virtual QString GetQuickSearchCardBottomString();
    virtual QString GetQuickSearchCardCover();
    virtual QString getTitleValue();
    QString QuickInstantSearchString() { return GetQuickInstantSearchString(); }
    QString QuickSearchCardTitleString() { return GetQuickSearchCardTitleString(); }
    QString QuickSearchCardBottomString() { return GetQuickSearchCardBottomString(); }
    QString QuickSearchCardCover() { return GetQuickSearchCardCover(); }

    // ===== The quick-search index's bookkeeping =====
    // The index of the collection keeps each item's searched text folded,
    // with the item's search stamp: a record whose stamp is no longer the
    // item's is never read. The stamp changes whenever the text may have.
    // The stamp lives with the extras, beside the item's record number: an
    // item without them has no record, so no stamp of it was ever kept.
    std::uint64_t SearchStamp() const { return mExtras ? mExtras->searchStamp : 0; }
    // After the search string was built: when its text differs from the
    // one built before, the item takes a new stamp and tells its owner (a
    // story's comic). A string built again after ReleaseSearchString with
    // the same text leaves the index's record current.
    void SearchStringBuilt();
    // The same for a text built and not kept (a worker made it for the
    // quick-search index), given by its hash.
    void SearchTextBuilt(std::size_t hash);
    void MembersChanged() override;
    int QuickSearchRecord() const { return mExtras ? mExtras->quickSearchRecord : -1; }
    void SetQuickSearchRecord(int record);
    // Appends the texts quick search reads for the item to the writer, so
    // that a query found there is exactly a query the item's own
    // ContainsQuickSearchText finds; false when the item cannot say so (it
    // is then always asked itself). None can by default.
    virtual bool AppendQuickSearchRecord(TQuickSearchRecordWriter& writer);
    // The same record written on a worker thread while the graphical thread
    // waits for it, so that nothing changes meanwhile: it only reads, and
    // builds, caches and stamps nothing (several items are written at once).
    // False when the item must be written on the graphical thread; whatever
    // it appended is then dropped. None can by default.
    virtual bool AppendQuickSearchRecordFromWorker(TQuickSearchRecordWriter& writer);
    // Called on the graphical thread for each item before workers write
    // their records, in rounds (a new number each time workers start): what
    // the record reads and would make on demand is made here.
    virtual void PrepareQuickSearchRecordFromWorker(std::uint64_t round) { (void)round; }

    // ===== The quick-search card's cover, loaded on a thread =====
    // What the cover thread runs: made on the graphical thread, it holds its
    // own copies of what it reads and never touches the item. It may stop
    // early once the flag is set.
    using TQuickSearchCoverJob = std::function<QByteArray(const std::atomic<bool>& aborted)>;
    // Stops and frees a cover load the item still runs, then starts a new one.
    virtual void LoadQuickSearchCardImage();
    // The job of the cover load: the base reads the file of the card's cover.
    virtual TQuickSearchCoverJob LoadQuickSearchCoverImageData();
    // Classes that download covers stop their transfer.
    virtual void AbortQuickSearchCoverLoad();
    virtual void CancelQuickSearchCoverLoad();
    // Tells the main window a card cover is ready (index + 1; 0 for none).
    void ProcessQuickSearchCoverImageDataString();
    // The cover thread's result, handed over on the graphical thread.
    void SetQuickSearchCoverImageDataString(const QByteArray& data);
    const QByteArray& QuickSearchCoverImageDataString() const;
    bool QuickSearchCoverLoadCancelled() const { return RareIfAny() && mExtras->rare->quickSearchCoverLoadCancelled; }
    bool LoadingQuickSearchCover() const { return RareIfAny() && mExtras->rare->loadingQuickSearchCover; }
    void SetLoadingQuickSearchCover(bool value);
    TQuickSearchCoverLoadThread* QuickSearchCoverThread() const
    {
        return RareIfAny() ? mExtras->rare->quickSearchCoverThread.get() : nullptr;
    }
    QString GetDisplayString() override;

    // ===== The base record in the collection file =====
    // Id, index, online hash, scaled cover size, dirty flag and the
    // user-defined values blob; reading follows the file's version gates.
    void SaveToStream(TCryptWriter& writer) override;
    void LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion) override;
    // A stored values blob that could not be read, kept as it was read so
    // that the next save writes it back; empty when the values were read.
    // Reads the values first when they are still waiting to be read.
    QString UserDefinedBlob() const;
    // The values blob of a record is kept as read and read on first use of
    // the values (UserDefinedValues is the one way in); a blob never used is
    // written back as it was read. On, every blob is read with its record,
    // as files older than the current blob form always are.
    static void SetUserValuesReadOnLoad(bool value);
    // Whether the values are still the blob read from the file.
    bool UserValuesWaitingToBeRead() const;
    // Brings the packed blobs of the items' changed values up to date, the
    // texts made, compared and compressed on several threads, so that their
    // records then write them as they are (a save's first walk).
    static void PackUserValuesForSave(const std::vector<TDataItem*>& items);
    // Reads the waiting blobs of the items and their parts: before a change
    // of what the blobs name their fields and pick-list values by (a
    // definition's label, type or list types, a value's id).
    static void ReadWaitingUserValues(const TDataListBase& items);
    // The item's own XML: the base writes nothing and reads only its
    // user-defined values; classes add their fields around these.
    void AddToXMLNode(TXmlElement& element, int level) override;
    void LoadFromXMLNode(const TXmlElement& element, bool overwrite) override;
    void AddToXMLFile(QIODevice& stream, TXMLType xmlType, bool idOnly) override;
    // The values as the XML text of the record's blob; empty without values.
    QString UserDefinedValuesXMLText();
    // The same text as UTF-16LE bytes; empty when the item has no values.
    QByteArray UserDefinedValuesXMLBytes();
    // The "userdefinedvalues" child of the element, each "userdefinedvalue".
    void LoadUserDefinedValuesFromXMLNode(const TXmlElement& element, bool overwrite);

    // ===== Item XML and tree display (cDataItemXml.cpp) =====
    // The document a template is rendered from: AddToXMLNode at level 0.
    virtual void RenderTemplateXML(TXmlElement& element);
    // The online collection service's fields: cover files, their sizes and
    // the update sequence number (-1 when missing or not a number).
    virtual void LoadTesselFieldsFromXMLNode(const TXmlElement& element);
    virtual void LinkFromXMLNode(const TXmlElement& element);
    virtual void GetFieldsFromIDString(const QString& idString);
    // "loans" with one "loan" per loan of the item, all of them.
    void AddLoansToXml(QIODevice& stream, TXMLType xmlType, bool idOnly);
    // Each "loan" of the first "loans" below the element becomes a loan of
    // the root's loan list attached to this item.
    void LoadLoansFromXml(const TXmlElement& element);
    // The current loan the items XML writes (the item element's "loan"), as
    // a loan of the root's loan list; none when the item has one already.
    // Only for an item that is in the collection: the root owns the loan.
    void LoadCurrentLoanFromXMLNode(const TXmlElement& item);
    // "collection" with the sub-collection's elements; nothing without one.
    void AddCollectionToXml(QIODevice& stream, TXMLType xmlType, bool idOnly);
    // The sub-collection a "collection" element below the element names.
    void LoadCollectionFromXml(const TXmlElement& element, bool overwrite);
    // A node for the item below the parent node, or below the tree list's
    // root without one; nil when the tree list has no root.
    virtual TTreeNode* AddToTreeList(TTreeList& treeList, TTreeNode* parentNode);
    void AddImagesToNode(TTreeNode& node) override;
    void AddDetailsToTree(TTreeList& tree, TTreeNode* parentNode) override;

    // ===== Values by field id =====
    // The base item answers its own fields, the current loan's fields, the
    // generic first letter and every user-defined field; product classes
    // answer their fields and pass every other one on to these.
    virtual QString getValueAsString(TDataField* field, bool inherit);
    // The same text written into buffer, which keeps its capacity: a check
    // of many items against kept texts then need not allocate for the fields
    // whose text is formatted on demand.
    virtual void ValueTextInto(TDataField* field, bool inherit, QString& buffer);
    virtual int getValueAsInteger(TDataField* field);
    virtual double getValueAsFloat(TDataField* field);
    // A check-box state (kCheckUnchecked, kCheckChecked, kCheckGrayed).
    virtual int getValueAsBool(TDataField* field);
    virtual TDateTime getValueAsDateTime(TDataField* field);
    virtual TLookupItem* getValueAsLookupItem(TDataField* field, bool inherit);
    // The item's list of pick-list values of a multi-value field; nil when
    // it has none.
    virtual TDataRefList* getValueAsLookupItemRefList(TDataField* field, bool inherit);
    virtual TCreditList* getValueAsCreditList(TDataField* field, bool inherit);
    virtual TPartialDate* getValueAsPartialDate(TDataField* field);
    virtual void setValueAsLookupItem(TDataField* field, TLookupItem* newItem, TLookupItem* oldItem,
                                      TCreditAction action);
    virtual void clearAllValuesForLookupItem(TDataField* field, TLookupItem* item);
    virtual void setValueFromStringForField(TDataField* field, const QString& text);
    virtual bool CanEditValue(int fieldID);
    virtual bool LookupItemUsed(TDataField* field, TLookupItem* item, bool recurse, bool inherit);
    // After a pick-list value was merged into another: every use of the old
    // value in the field becomes the new one; where the new one is already
    // in a multi-value list, the old entries go instead.
    virtual void UpdateValueAsLookupItem(TDataField* field, TLookupItem* oldItem, TLookupItem* newItem);
    // The values the item holds itself in the field, where
    // UpdateValueAsLookupItem looks for them (no inherited ones).
    virtual void CollectLookupItems(TDataField* field, std::vector<TLookupItem*>& values);
    // UpdateValueAsLookupItem for every value of the item that the map
    // names, at the cost of the item's own values rather than of the map.
    void ReplaceLookupItems(TDataField* field, const TLookupItemMap& map);
    virtual bool hasValueAsLookupItem(TDataField* field);
    // Adds the item's uses of a pick-list field to the values' reference
    // counts; counter counts items without any value.
    virtual void AddLookupRefCount(TDataField* field, bool recurse, bool inherit, bool exclude, int& counter);
    // AddLookupRefCount for each of the fields, with the same counts; classes
    // that can read all their credits in one pass answer it at once.
    virtual void AddLookupRefCounts(const std::vector<TDataField*>& fields, bool recurse, bool inherit, bool exclude,
                                    int& counter);
    // Whether LookupItemUsed answers true for any of the fields; classes that
    // can look through all their credits in one pass answer it at once.
    virtual bool LookupItemUsedInAny(const std::vector<TDataField*>& fields, TLookupItem* item, bool recurse,
                                     bool inherit);
    virtual void removeCredit(TDataField* field, TDataItem* credit);
    virtual void updateFileref(TDataField* field, const QString& path);
    // Raises EData: only classes with credit lists answer.
    virtual bool IsCreditlimitReached(TDataField* field);
    // The cover-image search's keywords and the online requests' parameters;
    // items append to the list they are given, the base adds none.
    virtual void getKeywords(std::vector<TKeyword>& list);
    virtual void getNotificationParams(std::vector<TImageParam>& list);
    virtual void getImageSearchParams(std::vector<TImageParam>& list);

    // By id: the registry's field of the id; the empty result of each form
    // for an unknown id.
    QString getValueAsStringByID(int fieldID, bool inherit);
    int getValueAsIntegerByID(int fieldID);
    double getValueAsFloatByID(int fieldID);
    int getValueAsBoolByID(int fieldID);
    TLookupItem* getValueAsLookupItemByID(int fieldID, bool inherit);
    TDataRefList* getValueAsLookupItemRefListByID(int fieldID, bool inherit);
    TPartialDate* getValueAsPartialDateByID(int fieldID);
    TCreditList* getValueAsCreditListByID(int fieldID, bool inherit);

    // The owner item's value (asked with inheritance) when the own value is
    // empty, the field inherits and the owner is an item; else the own value.
    QString getOwnerValueAsString(TDataField* field, const QString& value);
    virtual int getOwnerValueAsInteger(TDataField* field, int value);
    int getOwnerValueAsBool(TDataField* field, int value);
    double getOwnerValueAsFloat(TDataField* field, double value);
    TDateTime getOwnerValueAsDateTime(TDataField* field, TDateTime value);
    TPartialDate* getOwnerValueAsPartialDate(TDataField* field, TPartialDate* value);
    TLookupItem* getOwnerValueAsLookupItem(TDataField* field, TLookupItem* value);
    TCreditList* getOwnerValueAsCreditList(TDataField* field, TCreditList* value);
    TDataRefList* getOwnerValueAsLookupItemRefList(TDataField* field, TDataRefList* value);

    QString getValueAsSortedString(TDataField* field);
    void setLookupItemValueFromStringByID(int fieldID, const QString& name);
    // The index of the last description equal to the text (any case); the
    // current value when none is or the field is not enumerated.
    int getEnumeratedValueFromString(int fieldID, const QString& text, int currentValue);
    void MarkCustomLists(TDataField* field);
    // "mm:ss" with the locale's time separator; StringToLength reverses it
    // (-1 when a part is not a number); SizeToString in kilobytes.
    static QString LengthToString(int seconds);
    static int StringToLength(const QString& text);
    static QString SizeToString(qint64 bytes);

    // ===== The item's user-defined values =====
    TUserDefinedValuesList& UserValues() const;
    TUserDefinedValue* FindUserValueByID(int fieldID) const;
    // The value of the collection's field of that label, type and list
    // types, the field created when the collection has none.
    TUserDefinedValue* AddUserDefinedValue(const QString& label, const QString& typeString,
                                           const TListTypeSet& listTypes);
    void ConvertObsoleteFieldToUserDefined(int fieldID, const QString& value, const QString& typeString,
                                           const TListTypeSet& listTypes);
    // The values valid for the list type: the item's own, then the owner's
    // for fields the item has no value of. The caller owns the list.
    std::unique_ptr<TDataRefList> getInheritedUserDefinedValues(TListType listType);
    // Frees the item's values of the listed definitions.
    // Virtual: an item with parts (sections) passes these on to them.
    virtual void RemoveUserDefinedValues(const TDataListBase& userFields);
    virtual void ChangeListType(const TListTypeSet& newListTypes, int fieldID);
    virtual void ChangeFieldType(std::uint8_t newType, int fieldID);
    // How many of the item's values of the field (its parts' included) a
    // change would drop: to the new list types when given, else to the new type.
    virtual int LostUserValues(int fieldID, std::uint8_t newType, const TListTypeSet* newListTypes);
    // The item moves into another collection: each value takes the
    // destination's definition of the same label, type and list types.
    void MergeUserDefinedFields(TRootItem* destRoot);

    // --- Non-virtual operations ---
    void MarkDirtyAndModify();
    void SetCollectionStatus(TCollectionStatus status);
    void SetCollection(TCollectionObject* collection);
    void SetCollectionByID(int dbId);
    void SetActiveCollection();
    void AddLoan(TDataItem* loan);
    void MergeCollection(TRootItem* destRoot);
    // A batch change of multi-value fields: for each check field, unchecked
    // entries leave the item's list of that field, checked ones join it once,
    // grayed ones stay as they are. A nil list does nothing.
    void UpdateCheckFields(TDataItem* source, const TDataCheckFieldList* checkFields);
    // The open collection's status value named by the item's status text
    // (field 210), added to that list when missing; nil without one.
    TLookupItem* GetDynCollectionStatus();
    bool getIsOnWishList() const;
    bool getIsInCollection() const;

    // The opening tag line, the item's AddToXMLFile when given, the closing
    // tag line.
    static void AddElementToXMLFile(const QString& tag, TDataItem* item, QIODevice& stream, TXMLType xmlType,
                                    bool idOnly);

    // ===== Look-ahead of long walks over the items (cItemLookAhead.cpp) =====
    // A hint to the processor only: it changes nothing and gives nothing.
    // Starts loading what reading the field's value will touch, one hop of
    // pointers per step: step 1 the item's own members that hold the value
    // or point at it, step 2 the objects they point at, and so on up to
    // kValuePrefetchSteps. A step reads only pointers the step before
    // brought in, so a walk that runs the steps on items a few places apart
    // overlaps their memory waits instead of taking them one after another
    // (see TItemLookAhead). True when a later step has more to ask for, so
    // that a walk can leave out the steps that would do nothing. The base
    // item asks for nothing.
    static constexpr int kValuePrefetchSteps = 4;
    virtual bool PrefetchValue(TDataField* field, int step);

    // ===== Re-numbering =====
    // After the index changed (oldIdentity is IdentitySearchText from
    // before): the search string's leading identity is replaced instead of
    // building the whole string again; a string that does not start with it
    // is built again.
    void RefreshIdentitySearchText(const QString& oldIdentity);

protected:
    // Aborts the item's cover load, waits for its thread and frees it.
    void ReleaseQuickSearchCoverThread();
    // The cached search string, kept with the extras (an empty text keeps
    // none).
    void SetSearchStringText(const QString& text);

    void CopyBaseInto(TDataItem& target, bool copyID, bool copyHash, TCollectionObject* collection);
    // Reads the id that begins every stored record (a hostile id is a read
    // error) and raises the root's next id past it.
    void LoadIDFromStream(TCryptReader& reader);
    // The multi-value list of the item's user-defined value of the field,
    // the value made when missing, and the removal of such a value once its
    // list is empty.
    virtual TDataRefList* UserDefinedLookupItemRefList(int fieldID);
    virtual void RemoveEmptyUserDefinedValue(int fieldID);
    void SaveUserDefinedValuesToStream(TCryptWriter& writer);
    void LoadUserDefinedValuesFromStream(TCryptReader& reader, int baseVersion, int appVersion);
    // Makes the values list (reading a waiting blob into it) once, whichever
    // thread asks first; the others wait for it.
    void PrepareUserValues() const;
    // Reads a waiting blob's values into a new list, or a record's blob
    // into the values the item holds; called without the values lock, which
    // it takes for binding the values.
    void ReadUserValuesBlob(const QString& blob, int baseVersion, bool intoOwnList);
    // The packed blob of the values as they are now: the kept one while the
    // values give the text it was packed from, else newly compressed.
    QString PackedUserValues();
    // The comparison of IsEqual for the user-defined values.
    bool SameUserValues(TDataItem& other);
    // Skips a picture that old records embedded; a picture that cannot be
    // read leaves the reader where it was.
    void LoadBitmapFromStream(TCryptReader& reader);
    // The registry of the item's collection; nil outside one.
    TMetaInfo* Registry();
    TDataField* FieldOfID(int fieldID);
    // The generic first letter (field 217): the text from the root's letter
    // field, and its item of the root's letter list.
    QString FirstLetterText();
    TLookupItem* FirstLetterItem();
    QString FirstLetterName();
    // Where a first letter follows from one pick-list value alone (a single
    // value whose sort text gives the letter), a count over many items finds
    // each value's letter once. True when it does for field; value is then the
    // item's value (nil: none, so no letter).
    virtual bool FirstLetterValue(TDataField* field, TLookupItem*& value);
    // The text the first letter of such a value is taken from.
    virtual QString FirstLetterTextOfValue(TDataField* field, TLookupItem* value);
    // The year item of a date value's stored form, added to the year list
    // when missing; nil without a year.
    TLookupItem* YearItemOf(const QString& storedDate);
    // The item's value of the user-defined field, made when the collection
    // has the field; nil otherwise.
    TUserDefinedValue* UserValueForField(int fieldID);
    // Update's part for user-defined values: a source value marked clear
    // empties the item's value, one with text replaces it; values left
    // without text are dropped.
    void UpdateUserDefinedValues(TDataItem& source);
    // The persons of an old field's pick list join the new field's empty one.
    void CopyObsoletePickList(TDataField* oldField, TDataField* newField);

    // An object the item owns for its own sake (a full copy's private
    // person); nil when none. Kept with the rare part: few items have one.
    TDataItem* OwnedCompanion() const { return RareIfAny() ? mExtras->rare->ownedCompanion.get() : nullptr; }
    void SetOwnedCompanion(std::unique_ptr<TDataItem> object);

    // The byte-sized state first: it fills the tail of the object base, and
    // a collection holds dozens of items per comic.
    TCollectionStatus mCollectionStatus = csUndefined;
    bool mDirty = true;
    bool mMarked = false;
    bool mChecked = false;
    // Where the values stand (see PrepareUserValues): no list yet, the blob
    // waiting, being read by this thread, or the list ready. Atomic: the
    // first use may come from a worker thread.
    mutable std::atomic<std::uint8_t> mUserValuesState{0};
    // The blob could not be read and goes back into the next save.
    bool mUserBlobUnreadable = false;
    int mID = -1;
    int mIndex = 0;
    // --- Caches of the views (see SortCacheSlot) ---
    // Beside the id: a sort reads both from the same cache line.
    int mSortCacheSlot = -1;
    // --- End of the caches of the views ---
    int mTreeRefCount = 0;
    // In the item's first cache line with the status: every walk through
    // the window's filters reads both (the collection tab filters by it).
    TCollectionObject* mCollection = nullptr;
    TDateTime mLastModified = 0;
    TDateTime mDateAdded = 0;
    mutable std::unique_ptr<TDataList> mUserDefinedValues;

private:
    // One loan element as a new loan of the root attached to this item;
    // false without a root that makes loans.
    bool AddLoanFromXMLNode(const TXmlElement& entry);
    // The first read of a pending id: the root's next id, passed on to the
    // item's loans.
    int AssignPendingID();
    // The empty text the accessors of absent extras answer with.
    static const QString& EmptyText();
    // What most items (credits, characters, links, values) never hold,
    // made by the first write of a value that is not the default.
    TDataItemExtras& Extras() const;
    // The rare part, made with the extras when missing.
    TDataItemRareExtras& Rare() const;
    TDataItemRareExtras* RareIfAny() const { return mExtras ? mExtras->rare.get() : nullptr; }
    // Moves the collection's search epoch on; an item with extras keeps
    // the new stamp.
    void TakeSearchStamp();
    // The values blob as read: waiting to be read, the packed form of the
    // values as last read or written, or a blob that could not be read. It
    // lives with the extras: most items (credits, stories) hold none.
    QString StoredUserBlob() const { return mExtras ? mExtras->userBlob.Get() : QString(); }
    void SetStoredUserBlob(const QString& blob)
    {
        if (mExtras || !blob.isEmpty())
            Extras().userBlob = blob;
    }
    mutable std::unique_ptr<TDataItemExtras> mExtras;
};

// --- Lists ---

// One key of a multi-field sort: the field and its order (1 or -1).
struct TSortKey {
    TDataField* field = nullptr;
    int order = 1;
};
using TSortKeys = std::vector<TSortKey>;

using TItemCompare = int (*)(TDataItem*, TDataItem*);
using TItemCompareFunction = std::function<int(TDataItem*, TDataItem*)>;

// The direction (1 or -1) of the list sort that is running; 1 when none.
// Field compares that must put an entry first in both directions read it.
int RunningSortDirection();
// Sets the running direction for a scope (a sort of its own that calls the
// fields' compares).
class TSortDirectionScope {
public:
    explicit TSortDirectionScope(int direction);
    ~TSortDirectionScope();
    TSortDirectionScope(const TSortDirectionScope&) = delete;
    TSortDirectionScope& operator=(const TSortDirectionScope&) = delete;

private:
    int mSaved;
};

// The collection's search epoch: moved on, and answered, by every change of
// an item's searched text or of a list's members.
std::uint64_t NextSearchStamp();
std::uint64_t CurrentSearchStamp();
// The collection's change count: moved on by every change of an item
// (TDataItem::Modify), so that what is made from many items' values can be
// kept until the next change.
std::uint64_t ItemChangeCount();

// What every item list offers: reading, finding, ordering and writing. No
// operation here changes which object owns an item, so the two kinds of list
// below cannot be mixed up: a reference list adds and drops references, an
// owning list takes items with their ownership and hands them back the same way.
class TDataListBase : public TDataObject {
public:
    TDataListBase(TDataObject* owner, TDataObject* parent);
    ~TDataListBase() override;

    int Count() const { return GetCount(); }
    virtual int GetCount() const;
    // Changes with every change of which items the list holds or of their
    // order, so that what was made from the list can tell it is still current.
    std::uint64_t MembersVersion() const { return mMembersVersion; }
    // Members of a list count as its owner's.
    void MembersChanged() override;
    TDataItem* getItem(int index) const;
    int MarkedCount() const;
    int Capacity() const { return static_cast<int>(mList.capacity()); }
    void SetCapacity(int capacity);
    // The field of the last single-field sort, found by its id in the
    // collection's registry: nil when the list has not been sorted that way,
    // a later reordering voided it, or the field is gone since.
    TDataField* SortField();
    int SortFieldID() const { return mCurrentSortFieldID; }
    int SortOrder() const { return mCurrentSortOrder; }

    void Exchange(int index1, int index2);
    int IndexOf(const TDataItem* item) const;
    void AddDetailsToList(TDataRefList& list) override;
    // A list has no node of its own; its details are its items' nodes, and
    // a given parent node shows children exactly when the list has items.
    TTreeNode* AddToTree(TTreeList& tree, TTreeNode* parentNode) override;
    void AddDetailsToTree(TTreeList& tree, TTreeNode* parentNode) override;
    bool IsEqual(const TDataListBase& other) const;
    TDataItem* FindEquivalent(TDataItem* item) const;
    int FindIndexByID(int id) const;
    TDataItem* FindByID(int id) const;

    // Every sort orders a copy of the list and takes it only when the sort
    // finished: a compare that raises leaves the list as it was.
    virtual void Sort(const TSortKeys* keys);
    // The multi-field sort by a sort-field list, most significant first; nil does nothing.
    void Sort(const TSortFieldRefList* fields);
    virtual void SortOnField(TDataField* field, int order);
    virtual void RefreshCacheFields(TDataField* field);
    // Whether the list's items hold values of the lookup field (the first
    // item answers for all); false for an empty list.
    bool hasValueAsLookupItem(TDataField* field);
    // A merged pick-list value: every item's uses of the old value move to the new one.
    void UpdateValueAsLookupItem(TDataField* field, TLookupItem* oldItem, TLookupItem* newItem);
    // The same for every old value of the map at once.
    void ReplaceLookupItems(TDataField* field, const TLookupItemMap& map);
    void SortOnTesselHash();
    void SortCustom(TItemCompare compare);
    void SortCustomList(const TItemCompareFunction& compare);

    virtual void AddRefListToXMLNode(TXmlElement& element, const QString& itemTag, int level);
    void AddToXMLNode(TXmlElement& element, int level) override;
    void LoadFromXMLNode(const TXmlElement& element, bool overwrite) override;
    void AddToXMLFile(QIODevice& stream, TXMLType xmlType, bool idOnly) override;
    // A reference list is not stored by itself.
    void SaveToStream(TCryptWriter& writer) override;
    void LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion) override;

    static void AddElementToXMLFile(const QString& listTag, const QString& itemTag, const TDataListBase* list,
                                    QIODevice& stream, TXMLType xmlType, int maximum, bool idOnly);

    std::vector<TDataItem*>::const_iterator begin() const { return mList.begin(); }
    std::vector<TDataItem*>::const_iterator end() const { return mList.end(); }

protected:
    void CheckIndex(int index) const;
    void VoidSortField() { mCurrentSortFieldID = kNoSortField; }
    // The order of a single-field sort: the product's main order, the field,
    // then the id; a nil entry first.
    static int CompareOnField(TDataField* field, int order, TDataItem* a, TDataItem* b);
    void SortWith(const std::function<int(TDataItem*, TDataItem*)>& compare);
    // The same items in a new order, the recorded sort left alone.
    void SortByIdAscending();

    static constexpr int kNoSortField = -1;
    // The sort state first: it fills the tail of the object base, and a
    // collection holds a dozen lists per comic.
    std::int8_t mCurrentSortOrder = 0;
    // An id rather than a pointer: a user-defined field can be removed while
    // lists still remember they were sorted by it.
    int mCurrentSortFieldID = kNoSortField;
    std::vector<TDataItem*> mList;
    // Moved on by every change of the members or of their order.
    std::uint64_t mMembersVersion = 0;
};

// An ordered list of references; never frees an item.
class TDataRefList : public TDataListBase {
public:
    using TDataListBase::TDataListBase;

    virtual int Add(TDataItem* item);
    virtual int Insert(TDataItem* item, TDataItem* destination);
    virtual int Remove(TDataItem* item);
    virtual void Clear();
    void InsertByIndex(int index, TDataItem* item);
    void RemoveByIndex(int index);
    // Drops every entry the predicate picks, in one pass; returns them in order.
    std::vector<TDataItem*> RemoveIf(const std::function<bool(TDataItem*)>& pick);
    // Both work on a list given itself: they read it before they add.
    void AddList(const TDataListBase* other);
    void AddListUnqiue(const TDataListBase* other);
};

// An owning list: it frees its items in ClearAndFree and when destroyed.
// Items come in only with their ownership (AddOwned, InsertOwned, AddNew)
// and leave only with it (Extract), so no item is ever owned twice or lost.
class TDataList : public TDataListBase {
public:
    TDataList(TDataObject* owner, TDataObject* parent);
    ~TDataList() override;

    // Takes ownership of the item; returns its index. An item without an
    // owner (one extracted from another list) gets this list as owner and,
    // when it has none, as parent.
    virtual int AddOwned(std::unique_ptr<TDataItem> item);
    // Inserts before the destination and returns that position. When the
    // destination is not in the list nothing is inserted, the result is -1
    // and the caller keeps the item.
    virtual int InsertOwned(std::unique_ptr<TDataItem>& item, TDataItem* destination);
    void InsertOwnedByIndex(int index, std::unique_ptr<TDataItem> item);
    // Takes an item out with its ownership; the item no longer points at
    // this list or its owner. Nil when the item is not in the list.
    std::unique_ptr<TDataItem> Extract(TDataItem* item);
    std::unique_ptr<TDataItem> ExtractByIndex(int index);
    // Takes out every item the predicate picks, in one pass, with ownership.
    std::vector<std::unique_ptr<TDataItem>> ExtractIf(const std::function<bool(TDataItem*)>& pick);

    // Copies of the other list's items; the other list may be this one.
    virtual void AddCopies(const TDataListBase* other, TDataObject* owner, TDataObject* parent, bool copyID,
                           bool copyHash);
    virtual void LoadItemFromStream(TCryptReader& reader, int baseVersion, int appVersion);
    virtual void LoadDataListFromXMLNode(const TXmlElement& element, const QString& itemTag, bool overwrite);
    virtual void ClearAndFree();
    // A new item of the list's class, owned and appended; the base list
    // names no class and makes nothing.
    virtual TDataItem* AddNew();
    // The entry with that name, added when missing; nil for an empty name.
    // Pick lists answer it (partial dates take their years through it); the
    // base list has no names and answers nil.
    virtual TDataItem* GetLookupItemByName(const QString& /*name*/) { return nullptr; }
    void FixDuplicateIDs();

    void SaveToStream(TCryptWriter& writer) override;
    void LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion) override;

protected:
    // Told of each item that came in or is leaving with its ownership (not
    // of ClearAndFree, which is virtual); lists that index their items keep
    // up here.
    virtual void ItemJoined(TDataItem* /*item*/) {}
    virtual void ItemLeaving(TDataItem* /*item*/) {}

private:
    // An item without an owner gets this list as owner (and as parent when it
    // has none); an item leaving the list points at nothing of it.
    void Adopt(TDataItem* item);
    // Frees every item; the destructor's part of ClearAndFree, which tells
    // nobody (the owner may be going too).
    void FreeItems();
    static void Release(TDataItem* item);
};

// The collection root's list of main items.
class TMainDataList : public TDataList {
public:
    using TDataList::TDataList;

    void SetItemIndex(TDataItem* item);
    // Gives the item the root's next index first (appending does not).
    int InsertOwned(std::unique_ptr<TDataItem>& item, TDataItem* destination) override;
    virtual TDataItem* FindEquivalentItem(TDataItem* item) const;
    // The items' pick-list values take their places once, after the last item.
    void LoadDataListFromXMLNode(const TXmlElement& element, const QString& itemTag, bool overwrite) override;
};

// --- Sub-collections ---

// One sub-collection (a tab inside one database). Its record and list are
// here; its XML, copy and update are in cDataCollection.cpp.
class TCollectionObject : public TDataObject {
public:
    TCollectionObject(TDataObject* owner, TDataObject* parent);

    int Id() const { return mDbId; }
    void SetId(int value) { mDbId = value; }
    int SortId() const { return mSortId; }
    void SetSortId(int value) { mSortId = value; }
    const QString& DisplayName() const { return mDisplayName; }
    void SetDisplayName(const QString& value) { mDisplayName = value; }
    // A new GUID text on first read, unless one is set.
    QString GetHash();
    QString Hash() { return GetHash(); }
    const QString& StoredHash() const { return mHash; }
    void SetDefault();
    static int SafeID(const TCollectionObject* collection) { return collection ? collection->mDbId : -1; }

    QString GetDisplayString() override { return mDisplayName; }
    void SaveToStream(TCryptWriter& writer) override;
    void LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion) override;

    // --- XML, copy and update ---
    void AddToXMLNode(TXmlElement& element, int level) override;
    void LoadFromXMLNode(const TXmlElement& element, bool overwrite) override;
    void AddToXMLFile(QIODevice& stream, TXMLType xmlType, bool idOnly) override;
    // Takes the other's sort id, name and hash; the database id stays.
    void Update(TCollectionObject* other);
    // A new sub-collection with this name (and this stored hash when asked);
    // no database id or sort id.
    std::unique_ptr<TCollectionObject> Copy(TDataObject* owner, TDataObject* parent, bool copyHash) const;
    void CopyFrom(TCollectionObject* other, bool copyHash);

private:
    int mDbId = -1;
    int mSortId = -1;
    QString mDisplayName;
    QString mHash;
};

inline const QString kDefaultCollectionHash = QStringLiteral("KVX-0000");

class TCollectionList : public TDataObject {
public:
    TCollectionList(TDataObject* owner, TDataObject* parent);
    ~TCollectionList() override;

    int Count() const { return static_cast<int>(mList.size()); }
    TCollectionObject* getItem(int index) const;
    int NextID() const { return mNextID; }

    TCollectionObject* AddNew();
    // Takes the sub-collection out; the caller owns it then.
    std::unique_ptr<TCollectionObject> Remove(TCollectionObject* collection);
    void Sort();
    void RenumberSortIds();
    void Move(int currentIndex, int newIndex);
    TCollectionObject* FindByID(int dbId) const;
    // The first sub-collection whose stored hash is the hash; an empty hash
    // matches nothing.
    TCollectionObject* FindByHash(const QString& hash) const;
    // The sub-collection a "collection" element of item XML names: the one
    // with the element's hash when there is one, so repeated imports do not
    // multiply sub-collections; else a new one read from the element. The
    // new one keeps the database id this list gave it: an id from another
    // file may belong to a sub-collection here already.
    TCollectionObject* FindOrAddFromXMLNode(const TXmlElement& element, bool overwrite);
    int IndexOf(const TCollectionObject* collection) const;
    QStringList ListAll() const;
    void ClearAndFree();

    void SaveToStream(TCryptWriter& writer) override;
    void LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion) override;
    void AddToXMLNode(TXmlElement&, int) override {}
    void LoadFromXMLNode(const TXmlElement&, bool) override {}
    void AddToXMLFile(QIODevice&, TXMLType, bool) override {}

private:
    int mNextID = 0;
    std::vector<std::unique_ptr<TCollectionObject>> mList;
};

// An id of an item or a sub-collection read from the collection file. A
// negative id or the largest integer is a read error: every later id is
// counted on from the ids read, and that count must never wrap.
int ReadStoredID(TCryptReader& reader);
// The list-begin and list-end markers around a block of the collection file
// (a pick list, a registry block); a missing marker is a read error that
// names the block.
void ReadBlockBegin(TCryptReader& reader, const QString& blockName);
void ReadBlockEnd(TCryptReader& reader, const QString& blockName);

// The language text of a key with the English text when no table has one.
QString LangText(const QString& key, const QString& english = QString());

// Settings the model reads; each is off while no settings object exists.
bool AutoIncIndexSetting();
bool ShowPersonLookupSortNamesSetting();
// Whether new items get the pre-fill (shown on adding, or filled without the screen).
bool PrefillNewItemsSetting();
// The images folder of the XML import that is running (empty when none is);
// the import sets it while it reads items with their pictures.
void SetXMLImportImagesFolder(const QString& folder);
QString XMLImportImagesFolder();
