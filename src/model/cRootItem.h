#pragma once
// The root of one open collection. It owns every item (through the item
// list), the field registry, the loans, the sub-collections and the
// bookkeeping of the synchronisations, and hands out ids and indices.
// Product roots derive from it: they create the item list and the field
// registry and supply the product's own operations.
#include "model/cData.h"
#include "model/cMetaInfo.h"
#include "services/cNextIndexSource.h"

#include <QStringList>
#include <memory>

class TRootItem : public TDataObject, public TNextIndexSource {
public:
    TRootItem(TDataObject* owner = nullptr, TDataObject* parent = nullptr);
    ~TRootItem() override;

    // --- Ids and indices ---
    // Hands out the next item id and counts on.
    int GetNextID();
    // Raises the next id to the value when that is larger.
    void SetNextID(int value);
    int NextIDValue() const { return mNextID; }
    int NextIndex() const override { return mNextIndex; }
    void SetNextIndex(int value) override { mNextIndex = value; }
    void AllocateIndex();
    void AssignIndices();
    int GetNextUserDefinedID();
    void SetNextUserDefinedID(int value);
    int UserDefinedID() const { return mNextUserDefinedID; }
    QString DBGuid();

    // --- Owned parts ---
    TMainDataList* ItemList() const { return mItemList.get(); }
    TMetaInfo* MetaInfo() const { return mMetaInfo.get(); }
    TDataRefList& FilteredItemList() const { return *mFilteredItemList; }
    TDataRefList& CheckedItems() const { return *mCheckedItems; }
    // Every loan of every item, current and returned.
    TDataList& LoanList() const { return *mLoanList; }
    TCollectionList& CollectionList() const { return *mCollectionList; }
    QStringList& SyncDeleteList() { return mSyncDeleteList; }

    bool ModeReadOnly() const { return mReadOnly; }
    void SetModeReadOnly(bool value) { mReadOnly = value; }
    bool ForcedReadOnly() const { return mForcedReadOnly; }
    void SetForcedReadOnly(bool value) { mForcedReadOnly = value; }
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

    // --- Finding items (exact text compares, in item order) ---
    TDataItem* FindItemByHashInList(const QString& tesselHash, TDataRefList* itemList);
    TDataItem* FindItemByHash(const QString& tesselHash);
    TDataItem* FindByBarcode(const QString& barcode);
    TDataItem* FindByItem(TDataItem* item);
    void FindListByBarcode(const QString& barcode, TDataRefList* itemList);
    bool IsInSyncDeleteList(TDataItem* item);

    // --- Check marks ---
    void CheckItem(TDataItem* item, bool checked);
    void SetAllItemsChecked(bool checked);
    void UncheckItems();
    int CheckedCount() const { return mCheckedItems->Count(); }

    // --- Sub-collections ---
    void InitCollectionList();
    void FilterDatabase(TCollectionObject* collection);
    void RemoveCollection(TCollectionObject* collection);
    void MergeCollections(TCollectionObject* current, TCollectionObject* target);
    int GetItemCount(TCollectionObject* collection);
    TCollectionObject* DefaultCollection();
    TCollectionObject* ActiveCollection();

    // --- Virtual operations ---
    TRootItem* GetMyRoot() override { return this; }
    QString GetDisplayString() override;
    // The root is stored through its own block operations.
    void SaveToStream(TCryptWriter&) override {}
    void LoadFromStream(TCryptReader&, int, int) override {}
    void AddToXMLNode(TXmlElement&, int) override {}
    void LoadFromXMLNode(const TXmlElement&, bool) override {}
    void AddToXMLFile(QIODevice&, TXMLType, bool) override {}

    virtual void Init();
    virtual void InitStrings();
    virtual std::unique_ptr<TRootItem> CreateRootItem();
    virtual std::unique_ptr<TDataItem> CreateDataItem(TDataObject* owner, TDataObject* parent);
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

protected:
    // Product roots create these in their constructors.
    std::unique_ptr<TMainDataList> mItemList;
    std::unique_ptr<TMetaInfo> mMetaInfo;

private:
    bool mReadOnly = false;
    bool mForcedReadOnly = false;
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
    QString mDBGuid;
    int mNextUserDefinedID = kFirstUserDefinedFieldID;
    int mFirstLetterFieldID = 0;
    bool mCurrencyChanged = false;
};

// The root of the open collection; null before one exists. The main window
// sets it; a root clears it when it is destroyed.
TRootItem* CurrentRoot();
void SetCurrentRoot(TRootItem* root);
