#pragma once
// The data object model's core: the base of every persistent object, the
// collectible item with its id, state and lifecycle, the owning and
// non-owning item lists and the list of sub-collections.
//
// Ownership: a TDataList owns its items and frees them; a TDataRefList only
// refers to items that live elsewhere; the collection root owns every list
// (and so every item) while the collection is open.
#include "services/DateUtils.h"
#include "services/Errors.h"

#include <QString>
#include <QStringList>
#include <bitset>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class QIODevice;
class TCryptReader;
class TCryptWriter;
class TXmlElement;
class TRootItem;
class TDataItem;
class TDataField;
class TDataRefList;
class TDataList;
class TCollectionObject;
class TTypedURLList;

// --- Shared types ---

// Failures of collection data: EData carries a message for the user,
// EDataRead and EDataWrite mark read and write failures.
class EData : public EAppError {
public:
    using EAppError::EAppError;
};
class EDataRead : public EData {
public:
    using EData::EData;
};
class EDataWrite : public EData {
public:
    using EData::EData;
};
// An index outside a list.
class EListError : public EAppError {
public:
    using EAppError::EAppError;
};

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

// Field ids of the base fields that this unit uses.
inline constexpr int kFieldID = 1;
inline constexpr int kFieldIndex = 2;
inline constexpr int kFieldCollectionStatus = 210;
inline constexpr int kFieldThumbFilePath = 213;
// The id of the "none" entry of pick lists.
inline constexpr int kLookupNoneID = -2;

// --- TDataObject ---

// Base of every object of the data model. Operations left to
// each class raise EData ("Abstract error") until a class supplies them.
class TDataObject {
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
    TDataRefList* ChildList() const { return mChildList.get(); }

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

protected:
    [[noreturn]] static void AbstractError();

    TDataObject* mOwner;
    TDataObject* mParent;
    bool mUpdating = false;
    bool mNeverOverwrite = false;
    std::unique_ptr<TDataRefList> mChildList;
};

// What an item needs of the loans in its loan list; the loan class
// implements it.
class TLoanLink {
public:
    virtual ~TLoanLink() = default;
    // The lent item (the loan also keeps its id).
    virtual void SetLoanItem(TDataItem* item) = 0;
    virtual void SetLoanItemID(int id) = 0;
};

// --- TDataItem ---

class TDataItem : public TDataObject {
public:
    TDataItem(TDataObject* owner, TDataObject* parent);
    ~TDataItem() override;

    // The id; the first read of a pending id (-1) takes the root's next id.
    int Id() { return GetID(); }
    int GetID();
    // The stored id without assigning one (for loaders and repairs).
    int RawID() const { return mID; }
    void SetRawID(int id) { mID = id; }

    int index() const { return mIndex; }
    void SetIndex(int value) { mIndex = value; }
    const QString& ThumbFilePath() const { return mThumbFilePath; }
    void SetThumbFilePath(const QString& value) { mThumbFilePath = value; }
    bool Dirty() const { return mDirty; }
    void SetDirty(bool value) { mDirty = value; }
    int USN() const { return mUSN; }
    void SetUSN(int value) { mUSN = value; }
    bool SyncingWithCloud() const { return mSyncingWithCloud; }
    void SetSyncingWithCloud(bool value) { mSyncingWithCloud = value; }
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
    const QString& MatchFail() const { return mMatchFail; }
    void SetMatchFail(const QString& value) { mMatchFail = value; }
    const QString& SearchString() const { return mSearchString; }
    const QString& AlmanexXML() const { return mAlmanexXML; }
    void SetAlmanexXML(const QString& value) { mAlmanexXML = value; }
    // The stored hash (the virtual TesselHash may compute one).
    const QString& StoredTesselHash() const { return mTesselHash; }
    void SetStoredTesselHash(const QString& value) { mTesselHash = value; }
    TCollectionStatus CollectionStatus() const { return mCollectionStatus; }
    TDataItem* LoanInfo() const { return mLoanInfo; }
    void SetLoanInfo(TDataItem* loan) { mLoanInfo = loan; }
    TDataRefList& LoanList() const { return *mLoanList; }
    TDataList& UserDefinedValues() const { return *mUserDefinedValues; }
    TCollectionObject* Collection() { return GetCollection(); }

    bool ShouldUploadUserFrontCover() const { return mShouldUploadUserFrontCover; }
    void SetShouldUploadUserFrontCover(bool value) { mShouldUploadUserFrontCover = value; }
    bool ShouldUploadUserBackCover() const { return mShouldUploadUserBackCover; }
    void SetShouldUploadUserBackCover(bool value) { mShouldUploadUserBackCover = value; }
    int ScaledFrontCoverSize() const { return mScaledFrontCoverSize; }
    void SetScaledFrontCoverSize(int value) { mScaledFrontCoverSize = value; }
    int ScaledBackCoverSize() const { return mScaledBackCoverSize; }
    void SetScaledBackCoverSize(int value) { mScaledBackCoverSize = value; }
    int UserFrontCoverFileSize() const { return mUserFrontCoverFileSize; }
    void SetUserFrontCoverFileSize(int value) { mUserFrontCoverFileSize = value; }
    int UserBackCoverFileSize() const { return mUserBackCoverFileSize; }
    void SetUserBackCoverFileSize(int value) { mUserBackCoverFileSize = value; }

    QString TesselHash() { return GetTesselHash(); }
    QString IDString() { return GetIDString(); }
    QString Barcode() { return GetBarcode(); }
    bool Exclude() { return GetExclude(); }

    // --- Virtual operations ---
    virtual void Init();
    virtual std::unique_ptr<TDataItem> CreateNew(TDataObject* owner, TDataObject* parent);
    virtual std::unique_ptr<TDataItem> Copy(TDataObject* owner, TDataObject* parent, bool copyID, bool copyHash);
    virtual void CopyFrom(TDataItem* source, bool copyID, bool copyHash);
    virtual std::unique_ptr<TDataItem> FullCopy(TDataObject* owner, TDataObject* parent);
    virtual void Update(TDataItem* source, const TIDSet& clearIDs);
    virtual void Modify();
    virtual bool IsEqual(TDataItem* other);
    virtual bool IsEquivalent(TDataItem* other, int length);
    virtual bool IsEquivalentGrid(TDataItem* other, int length);
    virtual QString GetTesselHash();
    virtual void SetDefaults();
    virtual bool IsEditable();
    virtual bool IsLinked();
    virtual void IgnoreLinking();
    virtual void Unlink();
    virtual void ClearSeriesID();
    virtual void Capitalize();
    virtual void UpdateYearList();
    virtual void ConvertPrice(double factor);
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
    // Refreshes the cached search string; the base drops the cache.
    virtual void GenerateSearchString();
    QString GetDisplayString() override;

    // Values by field, as far as the base item holds them: the id (1) and
    // the index (2); "no value" for every other field. Product classes
    // answer their own fields.
    virtual QString getValueAsString(TDataField* field, bool inherit);
    virtual int getValueAsInteger(TDataField* field);
    virtual double getValueAsFloat(TDataField* field);
    virtual TDateTime getValueAsDateTime(TDataField* field);
    QString getValueAsStringByID(int fieldID, bool inherit);

    // --- Non-virtual operations ---
    void MarkDirtyAndModify();
    void SetCollectionStatus(TCollectionStatus status);
    void SetCollection(TCollectionObject* collection);
    void SetCollectionByID(int dbId);
    void SetActiveCollection();
    void AddLoan(TDataItem* loan);
    void MergeCollection(TRootItem* destRoot);
    bool getIsOnWishList() const;
    bool getIsInCollection() const;

    // The opening tag line, the item's AddToXMLFile when given, the closing
    // tag line.
    static void AddElementToXMLFile(const QString& tag, TDataItem* item, QIODevice& stream, TXMLType xmlType,
                                    bool idOnly);

protected:
    void CopyBaseInto(TDataItem& target, bool copyID, bool copyHash, TCollectionObject* collection);

    int mID = -1;
    int mIndex = 0;
    QString mThumbFilePath;
    int mUserFrontCoverFileSize = 0;
    int mUserBackCoverFileSize = 0;
    int mDefaultFrontCoverFileSize = 0;
    int mDefaultBackCoverFileSize = 0;
    QString mUserFrontCoverFile;
    QString mUserBackCoverFile;
    QString mDefaultFrontCoverFile;
    QString mDefaultBackCoverFile;
    bool mShouldUploadUserFrontCover = false;
    bool mShouldUploadUserBackCover = false;
    int mScaledFrontCoverSize = 0;
    int mScaledBackCoverSize = 0;
    bool mDirty = true;
    int mUSN = 0;
    bool mSyncingWithCloud = false;
    QString mAlmanexXML;
    TDataItem* mLoanInfo = nullptr;
    std::unique_ptr<TDataRefList> mLoanList;
    TCollectionStatus mCollectionStatus = csUndefined;
    TDateTime mLastModified = 0;
    TDateTime mDateAdded = 0;
    bool mMarked = false;
    bool mChecked = false;
    QString mTesselHash;
    int mTreeRefCount = 0;
    QString mMatchFail;
    QString mSearchString;
    std::unique_ptr<TDataList> mUserDefinedValues;
    TCollectionObject* mCollection = nullptr;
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

// An ordered list of references; never frees an item.
class TDataRefList : public TDataObject {
public:
    TDataRefList(TDataObject* owner, TDataObject* parent);
    ~TDataRefList() override;

    int Count() const { return GetCount(); }
    virtual int GetCount() const;
    TDataItem* getItem(int index) const;
    int MarkedCount() const;
    int Capacity() const { return static_cast<int>(mList.capacity()); }
    void SetCapacity(int capacity);
    TDataField* SortField() const { return mCurrentSortField; }
    int SortOrder() const { return mCurrentSortOrder; }

    virtual int Add(TDataItem* item);
    virtual int Insert(TDataItem* item, TDataItem* destination);
    virtual int Remove(TDataItem* item);
    virtual void Clear();
    void InsertByIndex(int index, TDataItem* item);
    void RemoveByIndex(int index);
    void Exchange(int index1, int index2);
    int IndexOf(const TDataItem* item) const;
    // Drops every entry the predicate picks, in one pass; returns them in order.
    std::vector<TDataItem*> RemoveIf(const std::function<bool(TDataItem*)>& pick);
    void AddList(const TDataRefList* other);
    void AddListUnqiue(const TDataRefList* other);
    void AddDetailsToList(TDataRefList& list) override;
    bool IsEqual(const TDataRefList& other) const;
    TDataItem* FindEquivalent(TDataItem* item) const;
    int FindIndexByID(int id) const;
    TDataItem* FindByID(int id) const;

    virtual void Sort(const TSortKeys* keys);
    virtual void SortOnField(TDataField* field, int order);
    virtual void RefreshCacheFields(TDataField* field);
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

    static void AddElementToXMLFile(const QString& listTag, const QString& itemTag, TDataRefList* list,
                                    QIODevice& stream, TXMLType xmlType, int maximum, bool idOnly);

    std::vector<TDataItem*>::const_iterator begin() const { return mList.begin(); }
    std::vector<TDataItem*>::const_iterator end() const { return mList.end(); }

protected:
    void CheckIndex(int index) const;
    void VoidSortField() { mCurrentSortField = nullptr; }
    void SortWith(const std::function<int(TDataItem*, TDataItem*)>& compare);

    std::vector<TDataItem*> mList;
    TDataField* mCurrentSortField = nullptr;
    int mCurrentSortOrder = 0;
};

// An owning list: it frees its items in ClearAndFree and when destroyed.
// Clear, Remove and RemoveByIndex only drop references; Extract hands an
// item's ownership back to the caller.
class TDataList : public TDataRefList {
public:
    TDataList(TDataObject* owner, TDataObject* parent);
    ~TDataList() override;

    // Takes ownership of the item; returns its index.
    int AddOwned(std::unique_ptr<TDataItem> item);
    std::unique_ptr<TDataItem> Extract(TDataItem* item);
    // Takes out every item the predicate picks, in one pass, with ownership.
    std::vector<std::unique_ptr<TDataItem>> ExtractIf(const std::function<bool(TDataItem*)>& pick);

    virtual void AddCopies(const TDataRefList* other, TDataObject* owner, TDataObject* parent, bool copyID,
                           bool copyHash);
    virtual void LoadItemFromStream(TCryptReader& reader, int baseVersion, int appVersion);
    virtual void LoadDataListFromXMLNode(const TXmlElement& element, const QString& itemTag, bool overwrite);
    virtual void ClearAndFree();
    // A new item of the list's class, owned and appended; the base list
    // names no class and makes nothing.
    virtual TDataItem* AddNew();
    void FixDuplicateIDs();

    void SaveToStream(TCryptWriter& writer) override;
    void LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion) override;
};

// The collection root's list of main items.
class TMainDataList : public TDataList {
public:
    using TDataList::TDataList;

    void SetItemIndex(TDataItem* item);
    int Add(TDataItem* item) override;
    int Insert(TDataItem* item, TDataItem* destination) override;
    virtual TDataItem* FindEquivalentItem(TDataItem* item) const;
};

// --- Sub-collections ---

// One sub-collection (a tab inside one database): its record is here; its
// XML, copy and update come with the sub-collection screens.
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

// The language text of a key with the English text when no table has one.
QString LangText(const QString& key, const QString& english = QString());

// Settings the model reads; each is off while no settings object exists.
bool AutoIncIndexSetting();
bool ShowPersonLookupSortNamesSetting();
