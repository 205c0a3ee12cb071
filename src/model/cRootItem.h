#pragma once
// The root of one open collection. It owns every item (through the item
// list), the field registry, the loans, the sub-collections and the
// bookkeeping of the synchronisations, and hands out ids and indices.
// Product roots derive from it: they create the item list and the field
// registry and supply the product's own operations.
#include "model/cData.h"
#include "model/cMetaInfo.h"
#include "services/cNextIndexSource.h"

class QTimer;

#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

class TXmlElement;
class TXmlDocument;
class TDataFieldRefList;
class QIODevice;
class TCryptReader;
class TCryptWriter;
class TLookupItem;
class TLookupList;
class TLookupListInfo;
class TLoanerLookupList;
class TSortLookupList;
class TCreditItem;

// Progress of a merge: the sender and a count (a total first, then -1 per step).
using TMergeProgressCallback = std::function<void(TDataObject* sender, int count)>;
class TKVXCustomLabelList;
class TFilterBase;
class QObject;
struct TImportSettings;
class TAddAutoFields;
class TPrefillFieldRefList;
class TItemImageServices;

// The text that starts every collection file of this program family: a
// plain string of exactly 14 ASCII characters.
inline constexpr char kCollectionFileBrand[] = "Inkvault-Files";
static_assert(sizeof(kCollectionFileBrand) == 15, "the brand text has 14 characters");
static_assert([] {
    for (char c : kCollectionFileBrand)
        if (static_cast<unsigned char>(c) > 127)
            return false;
    return true;
}(), "the brand text is ASCII");
// The framework's version of the collection file as this program writes it.
inline constexpr int kCollectionFileBaseVersion = 340;

// The barcode kinds of the webcam reader.
enum class TCamBarcodeType { btAll, btEAN13, btUA5, btUPC12, btISBN };

class TQuickSearchIndex;

// Told of each item a pick-list count counts, so that a caller that lists
// the same items collects them in the same walk.
class TItemLookAhead;

class TCountedItemVisitor {
public:
    virtual ~TCountedItemVisitor() = default;
    virtual void Counted(TDataItem* item) = 0;
    // Adds the fields it reads of each item told to the count's look-ahead.
    virtual void WatchFrom(TItemLookAhead&) {}
    // Set by a count that tested the items themselves (not their sections)
    // against the filters and the collection statuses: the items told are
    // then exactly the items that pass them, as a list of them takes them.
    bool mWholeItems = false;
};

class TRootItem : public TDataObject, public TNextIndexSource {
public:
    TRootItem(TDataObject* owner = nullptr, TDataObject* parent = nullptr);
    ~TRootItem() override;

    // --- Ids and indices ---
    // Hands out the next item id and counts on. Ids never wrap: when the
    // largest id is reached this raises EData.
    int GetNextID();
    // Raises the next id to the value when that is larger.
    void SetNextID(int value);
    int NextIDValue() const { return mNextID; }
    int NextIndex() const override { return mNextIndex; }
    void SetNextIndex(int value) override { mNextIndex = value; }
    void AllocateIndex();
    void AssignIndices();
    // Hands out the next user-defined field id; raises EData past 999999, where
    // the ids of yes/no companion fields begin.
    int GetNextUserDefinedID();
    void SetNextUserDefinedID(int value);
    int UserDefinedID() const { return mNextUserDefinedID; }
    QString DBGuid();
    // A collection made elsewhere (a generated one) keeps the identity it is given.
    void SetDBGuid(const QString& guid) { mDBGuid = guid; }

    // --- Owned parts ---
    TMainDataList* ItemList() const { return mItemList.get(); }
    // The quick-search index over the items, brought up to date first (what
    // the idle build below has not made yet is written on worker threads
    // while this one waits). A walk keeps it while it answers: the root may
    // go before the walk ends.
    std::shared_ptr<const TQuickSearchIndex> QuickSearchIndex();
    // Builds the index while the program is idle, in short steps of the
    // graphical thread (each waits for worker threads that write records),
    // starting after the given delay (time for a first screen), and keeps it
    // current through later changes, so that the first quick search finds
    // it made. Needs an event loop.
    void BuildQuickSearchIndexWhenIdle(int delayMs = 250);
    // One such step of about the given time; true once the index is current.
    bool QuickSearchIndexStep(std::chrono::nanoseconds budget);
    // Whether a quick search would find the index current (nothing to build).
    bool QuickSearchIndexCurrent() const;
    TMetaInfo* MetaInfo() const { return mMetaInfo.get(); }
    TDataRefList& FilteredItemList() const { return *mFilteredItemList; }
    TDataRefList& CheckedItems() const { return *mCheckedItems; }
    // Every loan of every item, current and returned (a TLoanList).
    TDataList& LoanList() const { return *mLoanList; }
    bool HasOverdueLoans() const;
    TCollectionList& CollectionList() const { return *mCollectionList; }
    QStringList& SyncDeleteList() { return mSyncDeleteList; }

    bool ModeReadOnly() const { return mReadOnly; }
    void SetModeReadOnly(bool value) { mReadOnly = value; }
    bool ForcedReadOnly() const { return mForcedReadOnly; }
    void SetForcedReadOnly(bool value) { mForcedReadOnly = value; }
    // The file whose lock file holds this root's entry; empty once it left.
    const QString& LockedFileName() const { return mLockedFileName; }
    void SetLockedFileName(const QString& fileName) { mLockedFileName = fileName; }
    const QString& FileName() const { return mFileName; }
    void SetFileName(const QString& value) { mFileName = value; }
    TDateTime TimeStamp() const { return mTimeStamp; }
    void SetTimeStamp(TDateTime value) { mTimeStamp = value; }
    int TesselRevision() const { return mTesselRevision; }
    void SetTesselRevision(int value) { mTesselRevision = value; }
    int USN() const { return mUSN; }
    void SetUSN(int value) { mUSN = value; }
    int UserID() const { return mUserID; }
    void SetUserID(int value) { mUserID = value; }
    int ClearCount() const { return mClearCount; }
    void SetClearCount(int value) { mClearCount = value; }
    int ActiveCollectionId() const { return mActiveCollectionId; }
    void SetActiveCollectionId(int value) { mActiveCollectionId = value; }
    int FirstLetterFieldID() const { return mFirstLetterFieldID; }
    void SetFirstLetterFieldID(int value) { mFirstLetterFieldID = value; }
    bool CurrencyChanged() const { return mCurrencyChanged; }
    void SetCurrencyChanged(bool value) { mCurrencyChanged = value; }

    // --- Pick lists ---
    // The loaners; the registry's pick-list info 1000 serves field 203 with it.
    TLoanerLookupList* LoanerList() const { return mLoanerList.get(); }
    // The first letters of items (field 217) and the collection-status names;
    // both are computed at run time, never stored.
    TSortLookupList* DynLetterList() const { return mDynLetterList.get(); }
    TSortLookupList* DynCollectionStatusList() const { return mDynCollectionStatusList.get(); }
    // The pick list that serves the field: the letter list for 217, else the
    // list of the first pick-list info listing the field; nil when none.
    TLookupList* LookupListFromFieldID(int fieldID);
    TLookupList* LookupListFromField(TDataField* field);
    // Frees every pick list of the registry's infos that the root holds (after
    // the items, which refer to their values); the infos keep no reference.
    void FreeLookupLists();
    // Empties every pick list of the registry.
    void ClearLookupLists();
    // Every main item that uses the value in a field of the list is modified.
    void LookupItemModified(TLookupList* list, TLookupItem* item);
    // A person of the online reference database whose uses became the user's
    // own: with unlink it loses its online id; every main item using it in a
    // field of the list joins the update list and has that list marked custom.
    void LookupItemCustom(TLookupList* list, TLookupItem* item, TDataRefList* updateItems, bool unlink);
    // Recounts the uses of the info's values; answers the number of
    // (item, field) pairs without a value.
    int RefreshLookupListRefCount(TLookupListInfo* listInfo, bool exclude);
    // Whether an item of the list (ItemList by default) uses the value in a
    // field of the pick list.
    bool LookupItemUsed(TLookupList* list, TLookupItem* item);
    bool LookupItemUsed(TLookupList* list, TLookupItem* item, TDataListBase* itemList);
    // Removes from every pick list the values no item of the list uses.
    // With keep (sorted, as LookupValues gives it), the values it holds stay
    // however unused: a run that is undone removes only the values it made.
    void RemoveUnusedLookupItems(TDataListBase* itemList, const std::vector<const TDataItem*>* keep = nullptr);
    // Every value of every pick list, sorted by address.
    std::vector<const TDataItem*> LookupValues() const;
    // As LookupItemModified, stopping after the first item that uses it.
    void LookupItemModifiedSingle(TLookupList* list, TLookupItem* item);
    // While one lives, LookupItemModified only gathers its values; at its end
    // each value gathered marks the items that use it, once, leaving out the
    // items the holder changed itself (marked already). A job that changes
    // many values (an import) would walk the collection once per value, and
    // once more for each of its own items that uses one.
    class TLookupChangeHold {
    public:
        explicit TLookupChangeHold(TRootItem& root);
        ~TLookupChangeHold();
        TLookupChangeHold(const TLookupChangeHold&) = delete;
        TLookupChangeHold& operator=(const TLookupChangeHold&) = delete;
        // An item the holder marked modified itself.
        void Exclude(TDataItem* item) { mExcluded.insert(item); }
        void Add(TLookupList* list, TLookupItem* item);

    private:
        TRootItem& mRoot;
        TLookupChangeHold* mOuter;
        std::vector<std::pair<TLookupList*, TLookupItem*>> mChanges;
        std::unordered_set<TLookupItem*> mSeen;
        std::unordered_set<TDataItem*> mExcluded;
    };
    // Recounts the uses of the field's values over the items that pass the
    // active filters, the group and extra filter (either may be nil) and
    // whose collection status is in the set (bit per status).
    // A visitor is told of each item counted, in list order.
    virtual void RefreshLookupFieldRefCount(TDataField* field, TFilterBase* groupFilter, TFilterBase* filter,
                                            TByteSet collectionStatusFilter, bool exclude, int& noneRefCount,
                                            TCountedItemVisitor* visitor = nullptr);
    // Over every item of the open collection, unfiltered.
    static void RefreshLookupFieldRefCount(TDataField* field);
    // The smallest list whose unfiltered count is split over several threads.
    static int ConcurrentCountMinimum();
    static void SetConcurrentCountMinimum(int items);
    // Product roots add the uses of values inside other pick lists.
    virtual void RefreshLookupListRefCountForLookupLists(TLookupListInfo*) {}
    // The filters every walk over the items applies: the filter manager's
    // chain (collection, alphabet and filter-panel filters), through the
    // source the filters library sets; none without one.
    virtual std::vector<TFilterBase*> GetActiveFilters();
    // The active filters with the group filter after them, each prepared for
    // a walk over the items, and the extra filter prepared too.
    std::vector<TFilterBase*> PreparedFilterChain(TFilterBase* groupFilter, TFilterBase* filter);
    // Counts the field's uses over every item that passes the prepared chain
    // and has one of the statuses, split over several threads; false,
    // counting nothing, when the list is small or reading the field or a
    // filter may change what it reads (the caller counts). The counts must
    // have been reset.
    bool CountUsesConcurrently(TDataField* field, const std::vector<TFilterBase*>& chain,
                               TByteSet collectionStatusFilter, bool exclude, int& noneRefCount);

    // --- Delimited text import ---
    // One item per record up to maxItems (-1: no limit), read as RFC 4180
    // delimited text. False when the file is missing, or cannot be read or
    // is damaged: then nothing changed and the message names the file and
    // line. Records an item cannot read are skipped and reported together.
    // Messages go to error when given, else to a message box.
    virtual bool LoadFromTextFile(const TImportSettings& settings, int maxItems, bool markDirty,
                                  QString* error = nullptr);
    bool MergeFromTextFile(const TImportSettings& settings, bool markDirty);
    // The fields of the text import's fixed columns, in order (the product's
    // LoadFromStringList reads them); none for the generic root.
    virtual std::vector<int> TextImportFieldIDs() { return {}; }
    // Whether the record is a header row: each value the name (or label) of
    // the import column's field in its place.
    bool IsTextImportHeader(const QStringList& record);

    // --- Template and icon images of pick-list values ---
    using TTemplateIconResolver =
        std::function<void(const QString& keyword, QString& templateImage, QString& iconImage)>;
    // The images of a keyword in the pick-list images folder.
    void GetTemplateIconImageFromKeyword(const QString& keyword, QString& templateImage, QString& iconImage);
    // The root's own resolver, GetTemplateIconImageFromKeyword.
    TTemplateIconResolver TemplateIconResolver();
    static void ResolveTemplateIconImagePaths(const QStringList& keywords, const QString& keyword,
                                              QString& templatePath, QString& iconPath,
                                              const TTemplateIconResolver& resolver);
    void ResolveTemplateIconImages(const QStringList& keywords, const QString& keyword, TLookupItem* item,
                                   const TTemplateIconResolver& resolver);
    static void GetTemplateIconImagePathsFromKeywords(const QStringList& keywords, QStringList& templatePaths,
                                                      QStringList& iconPaths, const TTemplateIconResolver& resolver);

    // --- Maintenance ---
    // Flags the covers worth uploading of every item, with progress.
    void DoAutoFlagCovers(QObject* ownerForm);
    // Flags every cover that has a file.
    void DoFlagAllCovers(QObject* ownerForm);
    void RepairThumbnails();
    QString HelpFileName();
    // Whether this is the example collection in the documents product folder.
    bool IsDemoDB();

    // --- Merging another collection (loaded into a second root) ---
    // The steps of a merge; the file's load comes first (MergeRootFromFile
    // of the storage layer). Each step reports its elements through
    // OnMergeProgressSub: a total first, then -1 per element.
    // The other root's items go into the collection, or keep their own
    // collections as new ones here; their online hashes are cleared.
    void PrepareFileImport(TRootItem* source, TCollectionObject* collection);
    // Joins the built-in pick lists of another loaded collection into these.
    virtual void MergeLookupLists(TRootItem* source);
    // The other root's user-defined fields that this one lacks (same label,
    // type text and list types) are added, with their own ids when asked.
    void MergeUserDefinedFields(TRootItem* source, bool copyIDs);
    // The other root's user-defined pick lists join those of the same fields
    // here; a list without a counterpart gets a new list (and field).
    void MergeUserDefinedLookupLists(TRootItem* source);
    // Moves every item of the other root that has no equivalent here.
    void MergeItems(TRootItem* source);
    // What the last MergeItems did: items moved in, and items left out
    // because an equivalent was here already (or earlier in the other root).
    struct TItemMergeCounts {
        int added = 0;
        int skipped = 0;
    };
    const TItemMergeCounts& LastItemMergeCounts() const { return mLastItemMergeCounts; }
    // Moves one item (at the index of the other root's list) into this root.
    virtual void MergeItem(TRootItem* source, TDataItem* item, int itemIndex);
    // Copies of every value of the other root's pick lists, by position,
    // with their ids and online ids.
    void CopyLookupLists(TRootItem* source);
    // The number of values of all pick lists.
    int GetDefaultLookupListItemCount();
    const TMergeProgressCallback& OnMergeProgress() const { return mMergeProgress; }
    void SetOnMergeProgress(TMergeProgressCallback callback) { mMergeProgress = std::move(callback); }
    const TMergeProgressCallback& OnMergeProgressSub() const { return mMergeProgressSub; }
    void SetOnMergeProgressSub(TMergeProgressCallback callback) { mMergeProgressSub = std::move(callback); }
    void MergeProgress(int count);
    void MergeProgressSub(int count);

    // --- Finding items (exact text compares, in item order) ---
    // An empty hash matches nothing.
    TDataItem* FindItemByHashInList(const QString& tesselHash, const TDataListBase* itemList);
    TDataItem* FindItemByHash(const QString& tesselHash);
    // A caller that changes many items keeps an index of its own: while one is
    // set, FindItemByHash asks it rather than walking every item. It must
    // answer exactly as the walk would (the first item with the hash).
    using THashFinder = std::function<TDataItem*(const QString& tesselHash)>;
    void SetHashFinder(THashFinder finder) { mHashFinder = std::move(finder); }
    TDataItem* FindByBarcode(const QString& barcode);
    // The item with the same online hash; nothing for an item without one.
    TDataItem* FindByItem(TDataItem* item);
    void FindListByBarcode(const QString& barcode, TDataRefList* itemList);
    // Never true for an item without an online hash.
    bool IsInSyncDeleteList(TDataItem* item);
    // Removes the items from the collection as its remove command does: their
    // loans go with them, the filtered and checked lists drop them, and the
    // items are freed, so nothing is left referring to them. With
    // recordForSync their online hashes join the sync removal list (a removal
    // made here, which the cloud must learn of).
    void RemoveItems(const std::vector<TDataItem*>& items, bool recordForSync);

    // True without a filter or an item; otherwise the filter's PassSub with a
    // sub-item, else its Pass.
    static bool PassFilter(TFilterBase* filter, TDataItem* item, TDataItem* subItem);

    // --- Check marks ---
    void CheckItem(TDataItem* item, bool checked);
    // Linear in the number of listed items.
    void SetAllItemsChecked(bool checked);
    void UncheckItems();
    int CheckedCount() const { return mCheckedItems->Count(); }

    // --- Sub-collections ---
    // A first sub-collection, named after the file-name part of FileName.
    void InitCollectionList();
    void FilterDatabase(TCollectionObject* collection);
    // Frees the sub-collection's items; their non-empty online hashes go to
    // the sync delete list.
    void RemoveCollection(TCollectionObject* collection);
    void MergeCollections(TCollectionObject* current, TCollectionObject* target);
    int GetItemCount(TCollectionObject* collection);
    TCollectionObject* DefaultCollection();
    TCollectionObject* ActiveCollection();

    // --- Pre-fill, quick search and the services of the layers above ---
    // The maker of new items' automatic fields; product roots may replace it.
    TAddAutoFields* AddAutoFields() const { return mAddAutoFields.get(); }
    void SetAddAutoFields(std::unique_ptr<TAddAutoFields> value);
    // The current pre-fill set comes from the field-set manager above the
    // model, which installs its source; nil without one.
    using TPrefillSetSource = std::function<TPrefillFieldRefList*()>;
    void SetPrefillSetSource(TPrefillSetSource source) { mPrefillSetSource = std::move(source); }
    TPrefillFieldRefList* CurrentPrefillSet() const { return mPrefillSetSource ? mPrefillSetSource() : nullptr; }
    // Thumbnails and cover uploads; nil until a layer above installs them.
    TItemImageServices* ImageServices() const { return mImageServices.get(); }
    void SetImageServices(std::unique_ptr<TItemImageServices> services);
    // What quick search offers: the pick list of the settings' quick-search
    // field when that is a lookup field of the open collection, else the
    // filtered items.
    TDataListBase* QuickSearchList() { return GetQuickSearchList(); }
    virtual TDataListBase* GetQuickSearchList();

    // --- Virtual operations ---
    TRootItem* GetMyRoot() override { return this; }
    QString GetDisplayString() override;
    // The root is stored through its own block operations.
    void SaveToStream(TCryptWriter&) override {}
    void LoadFromStream(TCryptReader&, int, int) override {}
    void AddToXMLNode(TXmlElement&, int) override {}
    void LoadFromXMLNode(const TXmlElement&, bool) override {}
    void AddToXMLFile(QIODevice&, TXMLType, bool) override {}

    // Readies the product's pick lists once they exist: Init of every lookup
    // list of the field registry, through InitLookupLists.
    virtual void Init();
    virtual void InitStrings();
    // Empties the collection (every load starts here).
    virtual void ClearAndFree();
    virtual QString GetAppStr();
    virtual int GetAppDbVersion();
    virtual QString GetProgramName();
    virtual int GetiPhoneAppVersion();
    virtual QString GetFileTypeName();
    virtual QString GetFileTypeDescription();
    virtual QString GetMainGroupname();
    virtual QString GetLoanGroupname();
    virtual int GetDetailsListtype();
    virtual QString getFileExtension();
    virtual QString getXMLItemTag();
    // The element path of a field's value inside an item element.
    virtual QString getXMLTagName(int fieldID, TListType listType);
    virtual QString getListTypeName(TListType listType);
    virtual TListTypeSet getListTypeSet();
    virtual bool IsValidBarcode(const QString& barcode);
    // The barcode kinds the webcam reader looks for; the base takes all.
    virtual std::vector<TCamBarcodeType> GetWebCamReaderBarcodeTypes();

    // Hooks of the collection file and its conversion; the base has nothing
    // to add.
    virtual void LoadLookupListImages();
    virtual void LoadRootExtensionsFromStream(TCryptReader& reader, int baseVersion, int appVersion);
    virtual void SaveRootExtensionsToStream(TCryptWriter& writer);
    virtual void FinalizeDbConversion(int baseVersion, int appVersion);
    virtual void LoadKVXFields();

    // A new credit of the role field's class (an online credit for a role of
    // the online database) with that role; nil for a field that is no role.
    virtual std::unique_ptr<TCreditItem> CreateCredititemForField(TDataObject* owner, TDataObject* parent,
                                                                  int fieldID);

    // --- The collection file over an open value stream ---
    // Reads the whole file into the emptied root, block by block with the
    // version gates of every accepted older file. Raises EData for a file of
    // another kind, another product or a newer program, EFileTooOld for one
    // this program no longer reads, and EDataRead ("Read Error" with what
    // failed) for a damaged one; what was read stays in the root.
    struct TLoadResult {
        bool converted = false;
        bool generateThumbs = false;
        int baseVersion = 0;
        int appVersion = 0;
    };
    virtual void LoadRootFromStream(TCryptReader& reader, TLoadResult& result);
    // The versions at the start of a collection file.
    struct TFileHeader {
        int baseVersion = 0;
        int appVersion = 0;
        int tesselRevision = 0;
    };
    // Reads the file's header as the load does, changing nothing: EData for
    // a file of another kind, another product or a newer program (the file
    // name goes into the messages); the stream's EReadError passes.
    TFileHeader ReadFileHeader(TCryptReader& reader, const QString& fileName);
    // The header judged before a load is started: EData also for bytes that
    // hold no header at all and for a file too old to be read.
    TFileHeader CheckFileHeader(TCryptReader& reader, const QString& fileName);
    // Writes the whole file. EData passes, a stream failure becomes
    // EDataWrite ("Write Error"); any other failure answers false.
    virtual bool SaveRootToStream(TCryptWriter& writer);
    void LoadSyncDeleteListFromStream(TCryptReader& reader);
    void SaveSyncDeleteListToStream(TCryptWriter& writer);
    // Every lookup list of the registry that is stored, in the registry's order.
    virtual void SaveLookupListsToStream(TCryptWriter& writer);
    virtual void LoadLookupListsFromStream(TCryptReader& reader, int baseVersion, int appVersion);
    // Ties each loan read to its item; a loan of no item is dropped.
    void LinkLoansToItems();
    // The image block that files of base versions 150 to 169 end with.
    virtual void SkipObsoleteBitmap(TCryptReader& reader);

    // --- What every product root supplies ---
    virtual std::unique_ptr<TRootItem> CreateRootItem() = 0;
    virtual std::unique_ptr<TDataItem> CreateDataItem(TDataObject* owner, TDataObject* parent) = 0;
    virtual int GetQuickSearchAnyFieldID() = 0;
    virtual QString GetMainItemName() = 0;
    virtual QString GetMainItemPlural() = 0;
    virtual int getRatingField() = 0;
    virtual int getBarcodeFieldID() = 0;
    virtual int GetTitleFieldID() = 0;
    virtual int GetFieldIDForFirstLetter() = 0;
    // The pick list of years that partial dates refer to.
    virtual TDataList* GetYearList() = 0;
    virtual int GetYearID() = 0;
    virtual TDataField* getFrontCoverField() = 0;
    virtual TDataField* getBackCoverField() = 0;
    virtual TDataField* getDefaultFilterField() = 0;
    // The kind of a link ("Movie", "Image", "Other") from a file extension.
    virtual QString DetermineURLType(const QString& fileExtension) = 0;
    // The field ids whose values are image paths.
    virtual std::vector<int> GetOrphanedImagesFields() = 0;
    virtual std::vector<int> GetTemplateImagesFields() = 0;
    virtual void GetTemplateIconImagePaths(QStringList& templatePaths, QStringList& iconPaths) = 0;
    virtual void AddTemplateTextsToXMLNode(TXmlElement& element) = 0;
    // The registry's field list, one "field" element per field.
    void AddMetaDataToXMLNode(TXmlElement& element);

    // --- The collection as XML (templates, details page, export) ---
    // Fills an empty document: an "xml-stylesheet" instruction when a
    // stylesheet is named, then the info element (tag + "info") with the
    // template texts, the metadata and the list element, which holds the
    // object: one item (its template form when isTemplate), every item of a
    // list, or nothing.
    void CreateXMLDocument(TXmlDocument& document, TDataObject* object, const QString& styleSheet, bool isTemplate);
    // Around the writing of one document of items: a product may keep what
    // its items share (computed once for all of them) until the end. Calls
    // nest; CreateXMLDocument makes them itself.
    virtual void BeginItemsXMLDocument() {}
    virtual void EndItemsXMLDocument() {}
    // The declaration line, then for the export type only the list element
    // with the items of the list (the item list when nil). EData passes, a
    // stream that cannot be written raises EDataWrite ("Write Error"); any
    // other failure answers false.
    bool SaveToXMLFile(QIODevice& stream, TXMLType xmlType, const TDataListBase* list, bool idOnly);
    // The header and body cells of a column list for a generated template;
    // the body leaves out fields that are not exported.
    QString CreateXSLHeader(const TDataFieldRefList& fieldList, TListType listType, const QString& templateType);
    QString CreateXSLBody(const TDataFieldRefList& fieldList, TListType listType, const QString& templateType);
    // The collection states for the phone app; nothing for other XML types.
    virtual void AddLookupListsToXMLFile(QIODevice& stream, TXMLType xmlType);
    virtual void AddLookupListsToXMLFileV2(QIODevice& stream, TXMLType xmlType);
    // The list of custom slab labels; only the comic root has one.
    virtual TKVXCustomLabelList* GetCustomLabelList() { return nullptr; }
    // Merges another collection file of the product into this one, into the
    // collection or keeping the file's own collections (nil); false when the
    // file could not be loaded (this collection is then unchanged).
    virtual bool MergeFromFile(const QString& fileName, TCollectionObject* collection) = 0;

protected:
    // Init, and after emptying Reset, of every pick list of the registry.
    virtual void InitLookupLists();
    virtual void ResetLookupLists();

    // Lists a product root makes beside the item list (its pick lists): the
    // root keeps them and frees them after the items and loans, so that no
    // item outlives a list it refers to, whatever the product's own members.
    template <typename TList> TList* AdoptProductList(std::unique_ptr<TList> list)
    {
        TList* raw = list.get();
        mProductLists.push_back(std::move(list));
        return raw;
    }

    // Product roots create these in their constructors.
    std::unique_ptr<TMainDataList> mItemList;
    std::unique_ptr<TMetaInfo> mMetaInfo;

private:
    // The pick lists of the registry's infos, each once.
    std::vector<TLookupList*> DistinctLookupLists() const;
    // The lookup changes being gathered (TLookupChangeHold), if any.
    TLookupChangeHold* mLookupChangeHold = nullptr;
    bool mReadOnly = false;
    bool mForcedReadOnly = false;
    QString mLockedFileName;
    int mNextID = 0;
    int mNextIndex = 1;
    std::unique_ptr<TDataRefList> mFilteredItemList;
    std::unique_ptr<TDataRefList> mCheckedItems;
    QString mFileName;
    TDateTime mTimeStamp = 0;
    std::unique_ptr<TDataList> mLoanList;
    std::unique_ptr<TCollectionList> mCollectionList;
    int mActiveCollectionId = -1;
    int mTesselRevision = 1;
    int mUSN = 0;
    int mUserID = -1;
    int mClearCount = 0;
    QStringList mSyncDeleteList;
    THashFinder mHashFinder;
    QString mDBGuid;
    int mNextUserDefinedID = kFirstUserDefinedFieldID;
    int mFirstLetterFieldID = 0;
    bool mCurrencyChanged = false;
    std::vector<std::unique_ptr<TDataObject>> mProductLists;
    TItemMergeCounts mLastItemMergeCounts;
    std::unique_ptr<TLoanerLookupList> mLoanerList;
    std::unique_ptr<TSortLookupList> mDynLetterList;
    std::unique_ptr<TSortLookupList> mDynCollectionStatusList;
    TMergeProgressCallback mMergeProgress;
    TMergeProgressCallback mMergeProgressSub;
    std::unique_ptr<TAddAutoFields> mAddAutoFields;
    TPrefillSetSource mPrefillSetSource;
    std::unique_ptr<TItemImageServices> mImageServices;
    std::shared_ptr<TQuickSearchIndex> mQuickSearchIndex;
    std::unique_ptr<QTimer> mQuickSearchIndexTimer;
};

// Where roots take their active filters from. The filter manager lives in
// a library above the model, so it hands its chain down through this.
using TActiveFiltersSource = std::function<std::vector<TFilterBase*>()>;
void SetActiveFiltersSource(TActiveFiltersSource source);

// The root of the open collection; null before one exists. The main window
// sets it; a root clears it when it is destroyed.
TRootItem* CurrentRoot();
// The creation moment of an items XML document as the machine writes a date
// and time: short date, then long time.
QString ItemsXmlCreationDate();
void SetCurrentRoot(TRootItem* root);
