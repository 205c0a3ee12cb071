#include "model/cRootItem.h"

#include "services/cVellorPrefs.h"

#include <QFileInfo>
#include <QUuid>
#include <unordered_set>

namespace {

TRootItem* gCurrentRoot = nullptr;

// The settings' read-only option; without settings a collection opens writable.
bool AppReadOnlySetting()
{
    return Prefs && Prefs->AppReadOnly();
}

} // namespace

TRootItem* CurrentRoot()
{
    return gCurrentRoot;
}

void SetCurrentRoot(TRootItem* root)
{
    gCurrentRoot = root;
    SetCurrentNextIndexSource(root);
}

TRootItem::TRootItem(TDataObject* owner, TDataObject* parent)
    : TDataObject(owner, parent),
      mReadOnly(AppReadOnlySetting()),
      mFilteredItemList(std::make_unique<TDataRefList>(this, this)),
      mCheckedItems(std::make_unique<TDataRefList>(this, this)),
      mLoanList(std::make_unique<TDataList>(this, this)),
      mCollectionList(std::make_unique<TCollectionList>(this, this))
{
}

TRootItem::~TRootItem()
{
    if (gCurrentRoot == this)
        SetCurrentRoot(nullptr);
    // References first, then the items, then what items refer to.
    mFilteredItemList->Clear();
    mCheckedItems->Clear();
    mItemList.reset();
    mLoanList.reset();
    mCollectionList.reset();
    mMetaInfo.reset();
}

// --- Ids and indices ---

int TRootItem::GetNextID()
{
    return mNextID++;
}

void TRootItem::SetNextID(int value)
{
    if (value > mNextID)
        mNextID = value;
}

void TRootItem::AllocateIndex()
{
    if (AutoIncIndexSetting())
        ++mNextIndex;
}

void TRootItem::AssignIndices()
{
    if (!mItemList)
        return;
    int index = 0;
    for (TDataItem* item : *mItemList) {
        ++index;
        if (!item)
            continue;
        if (item->index() != index) {
            item->Modify();
            item->SetIndex(index);
        }
    }
    mNextIndex = index + 1;
}

int TRootItem::GetNextUserDefinedID()
{
    return mNextUserDefinedID++;
}

void TRootItem::SetNextUserDefinedID(int value)
{
    if (value > mNextUserDefinedID && value > kFirstUserDefinedFieldID)
        mNextUserDefinedID = value;
}

QString TRootItem::DBGuid()
{
    if (mDBGuid.isEmpty()) {
        const QUuid uuid = QUuid::createUuid();
        if (!uuid.isNull())
            mDBGuid = uuid.toString(QUuid::WithBraces).toUpper();
    }
    return mDBGuid;
}

// --- Finding items ---

TDataItem* TRootItem::FindItemByHashInList(const QString& tesselHash, TDataRefList* itemList)
{
    if (tesselHash.isEmpty() || !itemList)
        return nullptr;
    for (TDataItem* item : *itemList)
        if (item && item->TesselHash() == tesselHash)
            return item;
    return nullptr;
}

TDataItem* TRootItem::FindItemByHash(const QString& tesselHash)
{
    return FindItemByHashInList(tesselHash, mItemList.get());
}

TDataItem* TRootItem::FindByBarcode(const QString& barcode)
{
    if (!mItemList)
        return nullptr;
    for (TDataItem* item : *mItemList)
        if (item && item->Barcode() == barcode)
            return item;
    return nullptr;
}

TDataItem* TRootItem::FindByItem(TDataItem* item)
{
    if (!item || !mItemList)
        return nullptr;
    const QString hash = item->TesselHash();
    for (TDataItem* candidate : *mItemList)
        if (candidate && candidate->TesselHash() == hash)
            return candidate;
    return nullptr;
}

void TRootItem::FindListByBarcode(const QString& barcode, TDataRefList* itemList)
{
    if (!itemList || !mItemList)
        return;
    for (TDataItem* item : *mItemList)
        if (item && item->Barcode() == barcode)
            itemList->Add(item);
}

bool TRootItem::IsInSyncDeleteList(TDataItem* item)
{
    return item && mSyncDeleteList.contains(item->TesselHash());
}

// --- Check marks ---

void TRootItem::CheckItem(TDataItem* item, bool checked)
{
    if (!item)
        return;
    if (checked) {
        if (mCheckedItems->IndexOf(item) < 0)
            mCheckedItems->Add(item);
    } else if (mCheckedItems->Count() > 0) {
        mCheckedItems->Remove(item);
    }
    item->SetChecked(checked);
}

void TRootItem::SetAllItemsChecked(bool checked)
{
    if (!checked)
        mCheckedItems->Clear();
    for (TDataItem* item : *mFilteredItemList) {
        if (!item)
            continue;
        item->SetChecked(checked);
        CheckItem(item, checked);
    }
}

void TRootItem::UncheckItems()
{
    for (TDataItem* item : *mCheckedItems)
        if (item)
            item->SetChecked(false);
    mCheckedItems->Clear();
}

// --- Sub-collections ---

void TRootItem::InitCollectionList()
{
    if (mCollectionList->Count() > 0)
        return;
    TCollectionObject* collection = mCollectionList->AddNew();
    if (!mFileName.isEmpty())
        collection->SetDisplayName(QFileInfo(mFileName).completeBaseName());
}

void TRootItem::FilterDatabase(TCollectionObject* collection)
{
    if (!collection || mCollectionList->Count() == 0)
        return;
    mActiveCollectionId = collection->Id();
    mFilteredItemList->Clear();
    if (!mItemList)
        return;
    for (TDataItem* item : *mItemList)
        if (item && item->Collection() && item->Collection()->Id() == mActiveCollectionId)
            mFilteredItemList->Add(item);
}

void TRootItem::RemoveCollection(TCollectionObject* collection)
{
    if (!collection || mCollectionList->IndexOf(collection) < 0)
        return;
    const bool wasActive = collection->Id() == mActiveCollectionId;
    if (wasActive) {
        // Before any item goes, so that no reference outlives its item.
        mActiveCollectionId = -1;
        mFilteredItemList->Clear();
    }
    if (mItemList) {
        // One pass over each list: a collection may hold most of 100,000 items.
        const auto inCollection = [collection](TDataItem* item) { return item && item->Collection() == collection; };
        std::unordered_set<TDataItem*> loans;
        for (int i = mItemList->Count() - 1; i >= 0; --i) {
            TDataItem* item = mItemList->getItem(i);
            if (!inCollection(item))
                continue;
            mSyncDeleteList.append(item->TesselHash());
            // The item's loan history goes with it.
            for (TDataItem* loan : item->LoanList())
                loans.insert(loan);
            item->SetChecked(false);
        }
        mCheckedItems->RemoveIf(inCollection);
        mFilteredItemList->RemoveIf(inCollection);
        mLoanList->ExtractIf([&loans](TDataItem* loan) { return loans.count(loan) > 0; });
        mItemList->ExtractIf(inCollection);
    }
    mCollectionList->Remove(collection);
    if (mCollectionList->Count() == 0)
        mCollectionList->AddNew();
}

void TRootItem::MergeCollections(TCollectionObject* current, TCollectionObject* target)
{
    if (mCollectionList->Count() < 2 || !current || !target || current == target ||
        mCollectionList->IndexOf(current) < 0 || mCollectionList->IndexOf(target) < 0)
        return;
    if (mItemList)
        for (TDataItem* item : *mItemList)
            if (item && item->Collection() == current)
                item->SetCollection(target);
    if (current->Id() == mActiveCollectionId)
        mActiveCollectionId = -1;
    mCollectionList->Remove(current);
}

int TRootItem::GetItemCount(TCollectionObject* collection)
{
    TRootItem* root = CurrentRoot();
    if (!root || !root->mItemList)
        return 0;
    int count = 0;
    for (TDataItem* item : *root->mItemList)
        if (item && item->Collection() == collection)
            ++count;
    return count;
}

TCollectionObject* TRootItem::DefaultCollection()
{
    if (mCollectionList->Count() == 0)
        return mCollectionList->AddNew();
    return mCollectionList->getItem(0);
}

TCollectionObject* TRootItem::ActiveCollection()
{
    return mCollectionList->FindByID(mActiveCollectionId);
}

// --- Virtual operations ---

QString TRootItem::GetDisplayString()
{
    if (mFileName.isEmpty())
        return LangText(QStringLiteral("strkNoFileName"), QStringLiteral("[New Collection]"));
    return QFileInfo(mFileName).fileName();
}

void TRootItem::Init() {}

void TRootItem::InitStrings() {}

std::unique_ptr<TRootItem> TRootItem::CreateRootItem()
{
    AbstractError();
}

std::unique_ptr<TDataItem> TRootItem::CreateDataItem(TDataObject*, TDataObject*)
{
    AbstractError();
}

void TRootItem::ClearAndFree()
{
    mFileName.clear();
    mNextID = 0;
    mNextIndex = 1;
    mFilteredItemList->Clear();
    mCheckedItems->Clear();
    if (mItemList)
        mItemList->ClearAndFree();
    mLoanList->ClearAndFree();
    mCollectionList->ClearAndFree();
    mReadOnly = AppReadOnlySetting();
    mForcedReadOnly = false;
    mTesselRevision = 1;
    mUSN = 0;
    mUserID = -1;
    mClearCount = 0;
    mDBGuid.clear();
    mSyncDeleteList.clear();
    mNextUserDefinedID = kFirstUserDefinedFieldID;
}

QString TRootItem::GetAppStr()
{
    return QStringLiteral("Object");
}

int TRootItem::GetAppDbVersion()
{
    return 100;
}

QString TRootItem::GetProgramName()
{
    return QStringLiteral("Object Vellor");
}

int TRootItem::GetiPhoneAppVersion()
{
    return 0;
}

QString TRootItem::GetFileTypeName()
{
    return QStringLiteral("Collections (*.%1)").arg(getFileExtension());
}

QString TRootItem::GetFileTypeDescription()
{
    return QStringLiteral("Object Collection");
}

QString TRootItem::GetMainGroupname()
{
    return QString();
}

QString TRootItem::GetLoanGroupname()
{
    return MetaGroupLoanText();
}

int TRootItem::GetDetailsListtype()
{
    return -1;
}

QString TRootItem::getFileExtension()
{
    return QStringLiteral("col");
}

QString TRootItem::getXMLItemTag()
{
    return QStringLiteral("item");
}

QString TRootItem::getXMLTagName(int fieldID, TListType)
{
    switch (fieldID) {
    case 1: return QStringLiteral("id");
    case 2: return QStringLiteral("index");
    case 203: return QStringLiteral("loan/loanedto");
    case 204: return QStringLiteral("loan/loandate");
    case 205: return QStringLiteral("loan/duedate");
    case 206: return QStringLiteral("loan/overdue");
    case 207: return QStringLiteral("loan/loantitle");
    case 208: return QStringLiteral("loan/loannotes");
    case 209: return QStringLiteral("loan/returndate");
    case 210: return QStringLiteral("collectionstatus");
    case 212: return QStringLiteral("lastmodified");
    case 213: return QStringLiteral("thumbfilepath");
    case 214: return QStringLiteral("loan/loanedto/email");
    case 215: return QStringLiteral("loan/loanedto/address");
    case 216: return QStringLiteral("dateadded");
    case 219: return QStringLiteral("shoulduploadfrontcover");
    case 220: return QStringLiteral("shoulduploadbackcover");
    case 221: return QStringLiteral("dyncollectionstatus");
    default: break;
    }
    if (fieldID >= kFirstUserDefinedFieldID && mMetaInfo && mMetaInfo->FieldList().getField(fieldID))
        return QStringLiteral("userdefinedvalues/userdefinedvalue");
    throw EData(QStringLiteral("Field id %1 has no XML tagname.").arg(fieldID));
}

QString TRootItem::getListTypeName(TListType)
{
    return QStringLiteral("item");
}

TListTypeSet TRootItem::getListTypeSet()
{
    return TListTypeSet{kListTypeMain};
}

bool TRootItem::IsValidBarcode(const QString&)
{
    return true;
}
