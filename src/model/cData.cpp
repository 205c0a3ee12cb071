/*
 * Carries the common behaviour of the data objects: items, lists that only refer to items, and
 * lists that own them, plus the readers for stored ids and block markers. An object reaches its
 * collection by walking from owner to owner up to the root, which supplies ids, the field registry
 * and the active collection. Modify stamps an edited item and marks it dirty, or shares that work
 * with a running TModifyBatch. Owning lists report membership changes up the owner chain, which
 * ends in a new search stamp. The sorts share one stable merge in SortWith, and FindByID relies on
 * the sort field they record.
 */
#include "model/cData.h"

#include "model/cCheckField.h"
#include "model/cDataFields.h"
#include "model/cLookupLists.h"
#include "model/cMetaInfo.h"
#include "model/cModifyBatch.h"
#include "model/cPrefill.h"
#include "model/cQuickSearchCover.h"
#include "model/cUserDefined.h"
#include "platform/xml/XmlDocument.h"
#include "services/TextUtils.h"
#include "services/UserMessages.h"
#include "services/VersionInfo.h"
#include "services/XmlUtils.h"
#include "services/cVellorPrefs.h"
#include "services/dLocalisation.h"
#include "model/cCryptStream.h"
#include "model/cRootItem.h"
#include "model/CollectionThread.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <unordered_set>

namespace {

// Only the graphical thread changes the open collection: in Debug (and
// sanitizer) builds a change of its item, shown, checked or loan list from
// another thread stops the program with a message, so that tests catch it.
#ifdef NDEBUG
void CheckCollectionThread(const TDataListBase*) {}
#else
// Lists that do not belong to the open root pass at once, so another thread may build or load a
// collection of its own. Of the root's own lists only the four compared below are guarded.
void CheckCollectionThread(const TDataListBase* list)
{
    const TRootItem* root = CurrentRoot();
    if (!root || list->Owner() != static_cast<const TDataObject*>(root))
        return;
    if (list != root->ItemList() && list != &root->FilteredItemList() && list != &root->CheckedItems()
        && list != &root->LoanList())
        return;
    if (!OnCollectionThread())
        qFatal("A list of the open collection was changed off the graphical thread");
}
#endif

// Direction of the list sort that is running; sorts never run at once.
int gRunningSortDirection = 1;

// Takes 64 bits because callers pass the difference of two ids: 2147483647 minus -1 is 2147483648,
// which would overflow an int and turn the order round.
int Sign(qint64 value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

} // namespace

// A negative id is refused because -1 marks an item that has no id yet. The largest 32-bit value
// is refused because LoadIDFromStream sets the next free id to the stored one plus 1, which would
// overflow. The highest id accepted is therefore 2147483646.
int ReadStoredID(TCryptReader& reader)
{
    const std::int32_t id = reader.ReadInteger();
    if (id < 0 || id == std::numeric_limits<std::int32_t>::max())
        throw EReadError(QStringLiteral("Invalid property value"));
    return id;
}

namespace {

[[noreturn]] void ThrowBadBlockMarker(const QString& blockName, const QString& marker)
{
    // The marker fills %1 and the block name %2, the reverse of the parameter order. Both go into
    // one arg call, so a "%1" inside a block name is not replaced in a second round.
    throw EDataRead(QStringLiteral("The collection file is damaged: the %1 marker of the block \"%2\" is missing.")
                        .arg(marker, blockName));
}

} // namespace

// A wrong tag and the end of the stream both arrive as EReadError. They are turned into EDataRead
// here, so the message names the block instead of only the failed read.
void ReadBlockBegin(TCryptReader& reader, const QString& blockName)
{
    try {
        reader.ReadListBegin();
    } catch (const EReadError&) {
        ThrowBadBlockMarker(blockName, QStringLiteral("start"));
    }
}

void ReadBlockEnd(TCryptReader& reader, const QString& blockName)
{
    try {
        reader.ReadListEnd();
    } catch (const EReadError&) {
        ThrowBadBlockMarker(blockName, QStringLiteral("end"));
    }
}

// Lets a field's Compare learn the direction of the sort it is called from. A compare whose result
// must not be reversed can use it to cancel the multiplication by the order that its caller does
// afterwards.
int RunningSortDirection()
{
    return gRunningSortDirection;
}

// Keeps the earlier direction, so that scopes can nest: SortOnField opens one for the whole sort
// and CompareOnField another for each pair. The destructor puts the old value back also when a
// compare raises.
TSortDirectionScope::TSortDirectionScope(int direction) : mSaved(gRunningSortDirection)
{
    gRunningSortDirection = direction;
}

TSortDirectionScope::~TSortDirectionScope()
{
    gRunningSortDirection = mSaved;
}

// Looks in the shared table first, then in the generic table of the localisation module, and falls
// back to the English text. An empty translation counts as missing, so a blank entry never reaches
// the screen while english has text.
QString LangText(const QString& key, const QString& english)
{
    // The shared table of the global data module holds most of these keys.
    QString text;
    if (const TLangTable* shared = SharedLanguageTable())
        text = shared->GetText(key);
    if (text.isEmpty())
        text = dmLocalisation().siLangGeneric.GetText(key);
    return text.isEmpty() ? english : text;
}

// The settings readers here answer false while Prefs is null, so the model also works where no
// preferences have been loaded.
bool AutoIncIndexSetting()
{
    return Prefs && Prefs->AutoIncIndex();
}

bool PrefillNewItemsSetting()
{
    return Prefs && (Prefs->ShowPrefill() || Prefs->PrefillWhenNotShown());
}

bool ShowPersonLookupSortNamesSetting()
{
    return Prefs && Prefs->ShowPersonLookupSortNames();
}

// --- TDataObject ---

TDataObject::TDataObject(TDataObject* owner, TDataObject* parent) : mOwner(owner), mParent(parent) {}

// The end of the upward report: an object that does not override this takes a new search stamp.
// TDataListBase overrides it to pass the call on to its owner.
void TDataObject::MembersChanged()
{
    NextSearchStamp();
}

TDataObject::~TDataObject() = default;

// Raised at run time instead of declaring the methods pure virtual, so that a class which is never
// streamed can still be created without writing bodies for them.
void TDataObject::AbstractError()
{
    throw EData(QStringLiteral("Abstract error"));
}

// Asks each owner in turn, so the answer is null for an object without an owner or whose chain
// ends before a class that answers for itself. Callers in this code test for null before they use
// the root.
TRootItem* TDataObject::GetMyRoot()
{
    return mOwner ? mOwner->GetMyRoot() : nullptr;
}

QString TDataObject::GetDisplayString()
{
    return QStringLiteral("-");
}

int TDataObject::GetImageIndexNormal()
{
    return 2;
}

int TDataObject::GetImageIndexSelected()
{
    return 3;
}

// Derived from the normal index, so a class that overrides only that one gets a matching large
// image: the default 2 gives 2 / 2 - 1 = 0, and an index of 6 gives 2.
int TDataObject::GetImageIndexLarge()
{
    return ImageIndexNormal() / 2 - 1;
}

// The result has at most 253 characters: a text of 253 is returned whole, one of 254 becomes its
// first 250 followed by three dots.
QString TDataObject::GetTreeDisplayString()
{
    const QString text = DisplayString();
    if (text.size() > 253)
        return text.left(250) + QStringLiteral("...");
    return text;
}

void TDataObject::FillChildList(TDataRefList&) {}

void TDataObject::SaveToStream(TCryptWriter&)
{
    AbstractError();
}

void TDataObject::LoadFromStream(TCryptReader&, int, int)
{
    AbstractError();
}

void TDataObject::AddToXMLNode(TXmlElement&, int)
{
    AbstractError();
}

void TDataObject::LoadFromXMLNode(const TXmlElement&, bool)
{
    AbstractError();
}

void TDataObject::LoadFromStringList(const QStringList&) {}

void TDataObject::AddToXMLFile(QIODevice&, TXMLType, bool)
{
    AbstractError();
}

void TDataObject::AddDetailsToList(TDataRefList&) {}

// --- TDataItem ---

TDataItem::TDataItem(TDataObject* owner, TDataObject* parent)
    : TDataObject(owner, parent)
{
    mDirty = true;
    // C++ runs the Init of the class under construction; derived classes
    // run their own part from their constructors.
    TDataItem::Init();
    mDateAdded = mLastModified;
}

// The list is made on the first request. The acquire load matters because the list pointer is read
// right after it: a thread that sees the ready state must also see the finished list. Callers that
// only want to know whether there are values test the state first, since asking here would create
// the list.
TDataList& TDataItem::UserDefinedValues() const
{
    // Ready once made: the common path reads one flag.
    if (mUserValuesState.load(std::memory_order_acquire) != kUserValuesReady)
        PrepareUserValues();
    return *mUserDefinedValues;
}

TDataItem::~TDataItem()
{
    // A cover load still running ends before anything of the item goes.
    ReleaseQuickSearchCoverThread();
}

// Puts the item back to the state of a new one without an id. Extras are reset only where they
// already exist, so that an ordinary item does not allocate them just to hold zeros. The date
// added is not touched here; the constructor takes it from the fresh modification time afterwards.
void TDataItem::Init()
{
    mID = -1;
    mIndex = 0;
    mLastModified = ItemClockNow();
    mMarked = false;
    mChecked = false;
    mTreeRefCount = 0;
    mUpdating = false;
    mNeverOverwrite = false;
    if (mExtras) {
        mExtras->scaledFrontCoverSize = 0;
        mExtras->scaledBackCoverSize = 0;
    }
    if (TDataItemRareExtras* rare = RareIfAny()) {
        rare->loanInfo = nullptr;
        rare->userFrontCoverFileSize = 0;
        rare->userBackCoverFileSize = 0;
        rare->shouldUploadUserFrontCover = false;
        rare->shouldUploadUserBackCover = false;
    }
    mCollectionStatus = csUndefined;
}

// Gives the item an id only when one is needed, and does nothing if it already has one. The id is
// still -1 after the call when the item belongs to no root, so callers must allow for that.
int TDataItem::AssignPendingID()
{
    if (mID == -1) {
        TRootItem* root = MyRoot();
        if (!root)
            return mID; // nothing hands out ids outside a collection
        mID = root->GetNextID();
        // Loans store the id of the item they belong to. Links made while it was still -1 have to
        // be told the new one, or they would go on pointing to no item.
        if (const TDataRefList* loans = LoanListIfAny())
            for (TDataItem* loan : *loans)
                if (auto* link = dynamic_cast<TLoanLink*>(loan))
                    link->SetLoanItemID(mID);
    }
    return mID;
}

std::unique_ptr<TDataItem> TDataItem::CreateNew(TDataObject* owner, TDataObject* parent)
{
    return std::make_unique<TDataItem>(owner, parent);
}

// The part that Copy and CopyFrom share. Without copyID the target keeps its own id, date added
// and dirty flag, as a duplicate that is an item in its own right must. The fields are set
// directly and Modify is not called, so the modification time is the source's and not the moment
// of copying.
void TDataItem::CopyBaseInto(TDataItem& target, bool copyID, bool copyHash, TCollectionObject* collection)
{
    if (copyID) {
        target.mID = Id();
        target.mDateAdded = mDateAdded;
        target.mDirty = mDirty;
    }
    target.mIndex = mIndex;
    target.SetThumbFilePath(ThumbFilePath());
    target.mCollectionStatus = mCollectionStatus;
    target.mLastModified = mLastModified;
    if (copyHash)
        target.SetStoredTesselHash(StoredTesselHash());
    target.mMarked = mMarked;
    target.mChecked = mChecked;
    // Tested first because UserDefinedValues creates the list on demand: copying an item without
    // values would otherwise leave an empty list in both items. The copies get the target as owner
    // and parent, not its value list.
    if (mUserValuesState.load(std::memory_order_acquire) != kNoUserValues)
        target.UserDefinedValues().AddCopies(&UserDefinedValues(), &target, &target, copyID, copyHash);
    target.mCollection = collection;
    target.SetShouldUploadUserFrontCover(ShouldUploadUserFrontCover());
    target.SetShouldUploadUserBackCover(ShouldUploadUserBackCover());
}

// CreateNew is virtual, so the copy has the class of the item and not just TDataItem. The loan
// list is one of references: the copy refers to the same loan objects, and these keep pointing to
// the original item.
std::unique_ptr<TDataItem> TDataItem::Copy(TDataObject* owner, TDataObject* parent, bool copyID, bool copyHash)
{
    std::unique_ptr<TDataItem> result = CreateNew(owner, parent);
    CopyBaseInto(*result, copyID, copyHash, mCollection);
    result->SetScaledFrontCoverSize(ScaledFrontCoverSize());
    result->SetScaledBackCoverSize(ScaledBackCoverSize());
    if (TDataRefList* loans = LoanListIfAny())
        result->LoanList().AddList(loans);
    return result;
}

void TDataItem::CopyFrom(TDataItem* source, bool copyID, bool copyHash)
{
    if (!source)
        return;
    source->CopyBaseInto(*this, copyID, copyHash, source->GetCollection());
}

std::unique_ptr<TDataItem> TDataItem::FullCopy(TDataObject* owner, TDataObject* parent)
{
    return Copy(owner, parent, true, true);
}

// Merges source into this item field by field. A field named in clearIDs is reset; otherwise the
// source wins only where it holds something. With a source index of 0 an own index of 12 stays 12,
// with a source index of 7 it becomes 7, and with kFieldIndex in clearIDs it becomes 0 whatever
// the source holds.
void TDataItem::Update(TDataItem* source, const TIDSet& clearIDs)
{
    if (!source)
        return;
    if (clearIDs.Contains(kFieldIndex))
        mIndex = 0;
    else if (source->mIndex > 0)
        mIndex = source->mIndex;

    // Clearing the status sets csInCollection, the same value SetDefaults gives, and not
    // csUndefined, which here means that the source has nothing to say.
    if (clearIDs.Contains(kFieldCollectionStatus))
        mCollectionStatus = csInCollection;
    else if (source->mCollectionStatus != csUndefined)
        mCollectionStatus = source->mCollectionStatus;

    if (clearIDs.Contains(kFieldThumbFilePath))
        SetThumbFilePath(QString());
    else if (!source->ThumbFilePath().isEmpty())
        SetThumbFilePath(source->ThumbFilePath());

    UpdateUserDefinedValues(*source);
    Modify();
}

namespace {
// Relaxed order is enough: the number only tells that something changed and does not announce
// other data to a reading thread.
std::atomic<std::uint64_t> gItemChanges{0};
} // namespace

std::uint64_t ItemChangeCount()
{
    return gItemChanges.load(std::memory_order_relaxed);
}

// To be called after the fields have changed, since the search text is rebuilt from their present
// values.
void TDataItem::Modify()
{
    gItemChanges.fetch_add(1, std::memory_order_relaxed);
    // Inside a batch all items get the same time, and the batch counts the items that turn dirty
    // instead of a message being posted for each one. The search text is rebuilt only if the batch
    // asks for it.
    if (TModifyBatch* batch = TModifyBatch::Current()) {
        mLastModified = batch->Now();
        if (!mDirty)
            batch->ItemTurnedDirty();
        mDirty = true;
        if (batch->RebuildsSearchText())
            GenerateSearchString();
        return;
    }
    mLastModified = NowDateTime();
    // Posted only when a clean item turns dirty, so a series of edits to one item sends a single
    // message. The test must come before mDirty is set.
    if (!mDirty)
        PostToMainForm(WM_UPDATECLOUDSYNCSTATUS);
    mDirty = true;
    GenerateSearchString();
}

// Clearing the flag first makes Modify treat the item as newly dirty, so the sync status is
// reported again even for an item that was dirty already.
void TDataItem::MarkDirtyAndModify()
{
    mDirty = false;
    Modify();
}

// Values without a field get index -1 and so come before all fields numbered from 0. Values with
// the same index keep their order, because the sort is stable.
void SortUserValuesByFieldIndex(TDataListBase& values)
{
    values.SortCustomList([](TDataItem* a, TDataItem* b) {
        const auto index = [](TDataItem* item) {
            auto* value = static_cast<TUserDefinedValue*>(item);
            return value && value->Field() ? value->Field()->index() : -1;
        };
        const int ia = index(a);
        const int ib = index(b);
        return ia < ib ? -1 : (ia > ib ? 1 : 0);
    });
}

// Compares content only: the id, the dates, the marks and the collection the item belongs to are
// left out, so an item and its copy under a new id can be equal.
bool TDataItem::IsEqual(TDataItem* other)
{
    if (!other)
        return false;
    return mIndex == other->mIndex && mCollectionStatus == other->mCollectionStatus &&
           ThumbFilePath() == other->ThumbFilePath() && SameUserValues(*other) &&
           GetFrontImageFile() == other->GetFrontImageFile() && GetBackImageFile() == other->GetBackImageFile() &&
           ShouldUploadUserFrontCover() == other->ShouldUploadUserFrontCover() &&
           ShouldUploadUserBackCover() == other->ShouldUploadUserBackCover();
}

// A plain item is equivalent to nothing, so FindEquivalent finds no match until a derived class
// supplies its own rule.
bool TDataItem::IsEquivalent(TDataItem*, int)
{
    return false;
}

bool TDataItem::EquivalenceKeys(QStringList&)
{
    return false;
}

bool TDataItem::IsEquivalentGrid(TDataItem* other, int length)
{
    return IsEquivalent(other, length);
}

QString TDataItem::GetTesselHash()
{
    return QString();
}

// User-defined defaults come first and the pre-fill last, so the pre-fill meets an item that
// already holds those defaults.
void TDataItem::SetDefaults()
{
    SetCollectionStatus(csInCollection);
    // Each user-defined field with a default gives the item its value.
    if (TMetaInfo* registry = Registry()) {
        const TDataList& definitions = registry->UserFieldList();
        for (int i = 0; i < definitions.Count(); ++i) {
            auto* definition = static_cast<TUserDefinedField*>(definitions.getItem(i));
            TDataField* field = definition ? definition->DataField() : nullptr;
            if (!field || definition->DefaultValue().isEmpty())
                continue;
            // A default fills an empty value only: items that get their defaults
            // again (an existing item an add run moves) keep what they hold.
            TUserDefinedValue* value =
                AddUserDefinedValue(field->Label_(), definition->TypeString(), field->ListTypes());
            if (value && value->IsEmpty())
                value->SetValueFromString(definition->DefaultValue());
        }
    }
    // The pre-fill of new items, whether or not its screen is shown.
    if (PrefillNewItemsSetting()) {
        // An item under construction may not belong to a collection yet; the open one then
        // supplies the pre-fill values.
        TRootItem* root = MyRoot();
        if (!root)
            root = CurrentRoot();
        if (root && root->AddAutoFields())
            root->AddAutoFields()->Apply(this);
    }
}

bool TDataItem::IsEditable()
{
    return true;
}

bool TDataItem::IsLinked()
{
    return true;
}

void TDataItem::IgnoreLinking() {}
void TDataItem::Unlink() {}
void TDataItem::ClearSeriesID() {}
void TDataItem::Capitalize() {}
void TDataItem::UpdateYearList(TDataField*, TLookupListInfo*) {}
void TDataItem::ConvertPrice(double) {}
void TDataItem::SetSortTitle(bool) {}

int TDataItem::MainItemSort(TDataItem*, int, int)
{
    return 0;
}

bool TDataItem::GetExclude()
{
    return false;
}

TListType TDataItem::GetListType()
{
    return kListTypeMain;
}

TTypedURLList* TDataItem::GetLinks()
{
    return nullptr;
}

QString TDataItem::GetBarcode()
{
    return QString();
}

QString TDataItem::GetIDString()
{
    return QString::number(Id());
}

bool TDataItem::HasCustomLookupItems()
{
    return false;
}

TCollectionObject* TDataItem::GetCollection()
{
    return mCollection;
}

QString TDataItem::GetFrontImageFile()
{
    return QString();
}

QString TDataItem::GetBackImageFile()
{
    return QString();
}

TThumbParams TDataItem::GetThumbParams()
{
    return TThumbParams{}; // fast filter, 150 wide, height as wide, quality 80, aspect kept
}

QString TDataItem::GetThumbExtension()
{
    return QStringLiteral(".jpg");
}


QString TDataItem::GetDisplayString()
{
    return QString::number(Id());
}

// Applies the rows of a check dialog to the item's lookup lists. A checked row adds its value
// unless it is there already, an unchecked row removes it, and a grayed row leaves the item as it
// is, which keeps mixed values intact when several items are edited together. Fields that resolve
// to no list are passed over.
void TDataItem::UpdateCheckFields(TDataItem*, const TDataCheckFieldList* checkFields)
{
    if (!checkFields)
        return;
    TRootItem* root = MyRoot();
    TMetaInfo* registry = root ? root->MetaInfo() : nullptr;
    for (TDataItem* entry : *checkFields) {
        auto* checkField = static_cast<TCheckField*>(entry);
        if (!checkField)
            continue;
        const int fieldID = checkField->RawID();
        TDataField* field = registry ? registry->FieldList().getField(fieldID) : nullptr;
        TDataRefList* target = field ? getValueAsLookupItemRefList(field, false) : nullptr;
        // A field that gives no lookup list through the registry may still be a user-defined one,
        // which is recognised by its id range and has its list fetched another way.
        const bool userDefined = !target && fieldID >= kFirstUserDefinedFieldID;
        if (userDefined)
            target = UserDefinedLookupItemRefList(fieldID);
        if (!target)
            continue;
        const TDataCheckList& rows = checkField->DataCheckList();
        for (int i = 0; i < rows.Count(); ++i) {
            TDataItem* value = rows.getItem(i)->DataItem();
            switch (rows.getItemState(i)) {
            case cbUnchecked:
                target->Remove(value);
                break;
            case cbChecked:
                if (target->IndexOf(value) < 0)
                    target->Add(value);
                break;
            case cbGrayed:
                break;
            }
        }
        // Done after all rows, because unchecking one value and checking another may empty the
        // list for a moment. A user-defined value left without entries is then dropped instead of
        // staying behind as an empty record.
        if (userDefined && target->Count() == 0)
            RemoveEmptyUserDefinedValue(fieldID);
    }
}

// Keeps the root's next id above every id loaded this way: reading 41 while the next id is 30
// moves it to 42, and reading 12 after that changes nothing. Items added later therefore cannot
// repeat a loaded id.
void TDataItem::LoadIDFromStream(TCryptReader& reader)
{
    mID = ReadStoredID(reader);
    TRootItem* root = MyRoot();
    if (root && mID >= root->NextIDValue())
        root->SetNextID(mID + 1);
}

void TDataItem::SetCollectionStatus(TCollectionStatus status)
{
    // Setting the present value again must not count as an edit, or the item would turn dirty and
    // get a new modification time for nothing.
    if (status == mCollectionStatus)
        return;
    mCollectionStatus = status;
    Modify();
}

void TDataItem::SetCollection(TCollectionObject* collection)
{
    if (collection == mCollection)
        return;
    mCollection = collection;
    Modify();
}

// Sets the field directly, without Modify, so that resolving a stored id does not mark the item as
// edited. An unknown id falls back to the default collection.
void TDataItem::SetCollectionByID(int dbId)
{
    TRootItem* root = MyRoot();
    if (!root)
        return;
    TCollectionObject* found = root->CollectionList().FindByID(dbId);
    mCollection = found ? found : root->DefaultCollection();
}

void TDataItem::SetActiveCollection()
{
    TRootItem* root = MyRoot();
    if (!root)
        return;
    TCollectionObject* active = root->ActiveCollection();
    mCollection = active ? active : root->DefaultCollection();
}

// Links both ways: the loan learns its item, and the item takes the loan as its current one and
// adds it to its list. The list only refers to the loan, so ownership of it stays elsewhere.
void TDataItem::AddLoan(TDataItem* loan)
{
    if (!loan)
        return;
    if (auto* link = dynamic_cast<TLoanLink*>(loan))
        link->SetLoanItem(this);
    SetLoanInfo(loan);
    LoanList().Add(loan);
    MarkDirtyAndModify();
}

// An item moved to another root must not go on pointing to a collection object of the old one,
// which may be freed with it. An item without a collection stays without, and one already on
// destRoot is left alone.
void TDataItem::MergeCollection(TRootItem* destRoot)
{
    if (!destRoot || !mCollection || mCollection->MyRoot() == destRoot)
        return;
    TCollectionObject* active = destRoot->ActiveCollection();
    mCollection = active ? active : destRoot->DefaultCollection();
}

// Looks the status up by its text in the open collection, not in the item's own root, so the
// result belongs to the open collection and is null when none is open.
TLookupItem* TDataItem::GetDynCollectionStatus()
{
    TRootItem* open = CurrentRoot();
    if (!open || !open->DynCollectionStatusList())
        return nullptr;
    return open->DynCollectionStatusList()->GetLookupItemByName(getValueAsStringByID(kFieldCollectionStatus, true));
}

// Not the opposite of getIsInCollection. For csForSale this is false and the other true, for
// csWanted it is the other way round, and for csUndefined both are true.
bool TDataItem::getIsOnWishList() const
{
    return mCollectionStatus != csInCollection && mCollectionStatus != csForSale;
}

bool TDataItem::getIsInCollection() const
{
    return mCollectionStatus != csWanted && mCollectionStatus != csOnOrder;
}

// Empty bodies replace the raising ones of TDataObject, so a plain item can take part in an XML
// export and simply adds nothing.
void TDataItem::AddToXMLNode(TXmlElement&, int) {}

void TDataItem::AddToXMLFile(QIODevice&, TXMLType, bool) {}

void TDataItem::LoadFromXMLNode(const TXmlElement& element, bool overwrite)
{
    LoadUserDefinedValuesFromXMLNode(element, overwrite);
}

// The tags are written for a null item too, so the output keeps one element for each entry.
void TDataItem::AddElementToXMLFile(const QString& tag, TDataItem* item, QIODevice& stream, TXMLType xmlType,
                                    bool idOnly)
{
    WriteXMLLine(QStringLiteral("<%1>").arg(tag), stream);
    if (item)
        item->AddToXMLFile(stream, xmlType, idOnly);
    WriteXMLLine(QStringLiteral("</%1>").arg(tag), stream);
}

// --- TDataListBase ---

TDataListBase::TDataListBase(TDataObject* owner, TDataObject* parent) : TDataObject(owner, parent) {}

TDataListBase::~TDataListBase() = default;

// Goes up the owners, so a change in a nested list reaches the object that holds it. A list
// without an owner takes the new search stamp itself.
void TDataListBase::MembersChanged()
{
    if (mOwner)
        mOwner->MembersChanged();
    else
        NextSearchStamp();
}

int TDataListBase::GetCount() const
{
    return static_cast<int>(mList.size());
}

void TDataListBase::CheckIndex(int index) const
{
    if (index < 0 || index >= static_cast<int>(mList.size()))
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

TDataItem* TDataListBase::getItem(int index) const
{
    CheckIndex(index);
    return mList[static_cast<std::size_t>(index)];
}

int TDataListBase::MarkedCount() const
{
    return static_cast<int>(std::count_if(mList.begin(), mList.end(), [](TDataItem* i) { return i && i->Marked(); }));
}

// Only ever enlarges the storage: a capacity below the present count is ignored, and a smaller one
// than the present storage does not shrink it.
void TDataListBase::SetCapacity(int capacity)
{
    if (capacity < static_cast<int>(mList.size()))
        return;
    if (capacity > static_cast<int>(mList.capacity()))
        mList.reserve(static_cast<std::size_t>(capacity));
}

// The list keeps only the field's id and looks the field up each time, so it holds no pointer into
// the registry. The answer is null for a list outside a collection even if it was sorted.
TDataField* TDataListBase::SortField()
{
    if (mCurrentSortFieldID == kNoSortField)
        return nullptr;
    TRootItem* root = MyRoot();
    return root && root->MetaInfo() ? root->MetaInfo()->FieldList().getField(mCurrentSortFieldID) : nullptr;
}

void TDataListBase::Exchange(int index1, int index2)
{
    CheckCollectionThread(this);
    CheckIndex(index1);
    CheckIndex(index2);
    std::swap(mList[static_cast<std::size_t>(index1)], mList[static_cast<std::size_t>(index2)]);
    ++mMembersVersion;
    // The recorded sort no longer describes the list after a swap, and FindByID would search by
    // halves in a list that is out of order.
    VoidSortField();
}

// Compares addresses, not content, and returns the first match; a null argument finds the first
// empty entry. The cost grows with the length of the list.
int TDataListBase::IndexOf(const TDataItem* item) const
{
    const auto it = std::find(mList.begin(), mList.end(), item);
    return it == mList.end() ? -1 : static_cast<int>(it - mList.begin());
}

void TDataListBase::AddDetailsToList(TDataRefList& list)
{
    // A copy first: the target may be this very list.
    const std::vector<TDataItem*> items = mList;
    for (TDataItem* item : items)
        list.Add(item);
}

// The order counts: the same items in another order are not equal. Two empty entries at the same
// place match through the pointer test.
bool TDataListBase::IsEqual(const TDataListBase& other) const
{
    if (Count() != other.Count())
        return false;
    for (std::size_t i = 0; i < mList.size(); ++i) {
        TDataItem* mine = mList[i];
        TDataItem* theirs = other.mList[i];
        if (mine == theirs)
            continue;
        if (!mine || !mine->IsEqual(theirs))
            return false;
    }
    return true;
}

TDataItem* TDataListBase::FindEquivalent(TDataItem* item) const
{
    for (TDataItem* candidate : mList)
        if (candidate && candidate->IsEquivalent(item, 0))
            return candidate;
    return nullptr;
}

// An id of -1 is shared by all items that have none yet, so a search for it could only return an
// arbitrary one and is refused.
int TDataListBase::FindIndexByID(int id) const
{
    if (id == -1)
        return -1;
    for (std::size_t i = 0; i < mList.size(); ++i)
        if (mList[i] && mList[i]->Id() == id)
            return static_cast<int>(i);
    return -1;
}

TDataItem* TDataListBase::FindByID(int id) const
{
    if (id == -1 || mList.empty())
        return nullptr;
    // Halves the range while the list is recorded as sorted by ascending id; in any other case the
    // search goes through all entries. With ids 2, 5, 9, 12, a search for 5 looks at 9 (index 2),
    // narrows to the first two entries and finds 5 at index 1.
    if (mCurrentSortFieldID == kFieldID && mCurrentSortOrder == 1) {
        // Sorted by ascending id: binary search.
        std::size_t lo = 0;
        std::size_t hi = mList.size();
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            // Nil entries sort first.
            const qint64 midID = mList[mid] ? mList[mid]->Id() : std::numeric_limits<qint64>::min();
            if (id < midID)
                hi = mid;
            else if (id > midID)
                lo = mid + 1;
            else
                return mList[mid];
        }
        return nullptr;
    }
    const int index = FindIndexByID(id);
    return index < 0 ? nullptr : mList[static_cast<std::size_t>(index)];
}

void TDataListBase::SortWith(const std::function<int(TDataItem*, TDataItem*)>& compare)
{
    CheckCollectionThread(this);
    // A merge sort of our own over a copy: the standard sorts may read
    // outside the range when a caller's compare is not a strict weak order,
    // and a compare that raises must leave the list as it was. Equal items
    // keep their order, and every compare ends with the ids anyway.
    // A list already in order (a file read back in the order it was saved)
    // costs one pass instead of the whole sort.
    bool inOrder = true;
    for (std::size_t i = 1; inOrder && i < mList.size(); ++i)
        inOrder = compare(mList[i], mList[i - 1]) >= 0;
    if (inOrder)
        return;
    std::vector<TDataItem*> sorted = mList;
    std::vector<TDataItem*> buffer(sorted.size());
    // Merges runs of width items into runs of twice that: 3, 1, 2 becomes 1, 3 and 2 at width 1,
    // then 1, 2, 3 at width 2. The limits are cut to the size, so a last run without a partner is
    // just copied. The right item is taken only when it is strictly smaller, which keeps equal
    // items in order. After each pass the swap puts the result back in sorted.
    for (std::size_t width = 1; width < sorted.size(); width *= 2) {
        for (std::size_t lo = 0; lo < sorted.size(); lo += 2 * width) {
            const std::size_t mid = std::min(lo + width, sorted.size());
            const std::size_t hi = std::min(lo + 2 * width, sorted.size());
            std::size_t left = lo;
            std::size_t right = mid;
            std::size_t out = lo;
            while (left < mid && right < hi)
                buffer[out++] = compare(sorted[right], sorted[left]) < 0 ? sorted[right++] : sorted[left++];
            while (left < mid)
                buffer[out++] = sorted[left++];
            while (right < hi)
                buffer[out++] = sorted[right++];
        }
        sorted.swap(buffer);
    }
    // The list itself changes only here, after the last compare. The version goes up because
    // positions have moved; a list found in order returns earlier and keeps its version.
    mList.swap(sorted);
    ++mMembersVersion;
}

void TDataListBase::SortByIdAscending()
{
    SortWith([](TDataItem* a, TDataItem* b) {
        if (a == b)
            return 0;
        if (!a || !b)
            return a ? 1 : -1;
        return Sign(qint64(a->Id()) - b->Id());
    });
}

// Main items are grouped by MainItemSort first, and that result is not multiplied by the order, so
// the grouping holds in both directions. The field and then the id decide within it, both reversed
// by order -1: for equal values, ids 5 and 8 give -1 times -1 = 1, so 8 comes before 5.
int TDataListBase::CompareOnField(TDataField* field, int order, TDataItem* a, TDataItem* b)
{
    if (a == b)
        return 0;
    if (!a || !b)
        return a ? 1 : -1; // a nil entry sorts first
    TSortDirectionScope direction(order);
    int r = a->MainItemSort(b, 0, 0);
    if (r == 0)
        r = field->Compare(a, b) * order;
    if (r == 0)
        r = order * Sign(qint64(a->Id()) - b->Id());
    return r;
}

void TDataListBase::SortOnField(TDataField* field, int order)
{
    if (!field)
        return;
    TSortDirectionScope direction(order);
    SortWith([field, order](TDataItem* a, TDataItem* b) { return CompareOnField(field, order, a, b); });
    // Recorded after the sort, so a compare that raises leaves both the list and its recorded
    // order as they were.
    mCurrentSortFieldID = field->RawID();
    // The direction alone is kept.
    mCurrentSortOrder = static_cast<std::int8_t>(order > 0 ? 1 : order < 0 ? -1 : 0);
}

// Keys are tried in turn until one tells the items apart, and a key without a field is skipped.
// Each key has its own direction, which is why the scope is opened inside the loop. The last step,
// by id, always ascends, unlike the one in CompareOnField.
void TDataListBase::Sort(const TSortKeys* keys)
{
    if (!keys)
        return;
    SortWith([keys](TDataItem* a, TDataItem* b) {
        if (a == b)
            return 0;
        if (!a || !b)
            return a ? 1 : -1;
        int r = a->MainItemSort(b, 0, 0);
        for (std::size_t i = 0; r == 0 && i < keys->size(); ++i) {
            const TSortKey& key = (*keys)[i];
            if (!key.field)
                continue;
            TSortDirectionScope direction(key.order);
            r = key.field->Compare(a, b) * key.order;
        }
        if (r == 0)
            r = Sign(qint64(a->Id()) - b->Id());
        return r;
    });
    // An order made from several keys cannot be described by one field id, so none is recorded.
    VoidSortField();
}

// Brings items with the same hash next to each other. An empty entry counts as an empty hash, and
// items with equal hashes keep their earlier order, since no id step follows.
void TDataListBase::SortOnTesselHash()
{
    SortWith([](TDataItem* a, TDataItem* b) {
        if (a == b)
            return 0;
        const QString hashA = a ? a->TesselHash() : QString();
        const QString hashB = b ? b->TesselHash() : QString();
        return CompareTextLocale(hashA, hashB);
    });
    VoidSortField();
}

void TDataListBase::SortCustom(TItemCompare compare)
{
    if (!compare)
        return;
    SortWith(compare);
    VoidSortField();
}

void TDataListBase::SortCustomList(const TItemCompareFunction& compare)
{
    if (!compare)
        return;
    SortWith(compare);
    VoidSortField();
}

void TDataListBase::RefreshCacheFields(TDataField*) {}

// The first item answers for the whole list, which assumes that all entries are of one kind. If
// the list is empty or starts with an empty entry the answer is no, and the two methods below then
// change nothing.
bool TDataListBase::hasValueAsLookupItem(TDataField* field)
{
    return !mList.empty() && mList.front() && mList.front()->hasValueAsLookupItem(field);
}

void TDataListBase::UpdateValueAsLookupItem(TDataField* field, TLookupItem* oldItem, TLookupItem* newItem)
{
    if (!hasValueAsLookupItem(field))
        return;
    for (TDataItem* item : mList)
        if (item)
            item->UpdateValueAsLookupItem(field, oldItem, newItem);
}

void TDataListBase::ReplaceLookupItems(TDataField* field, const TLookupItemMap& map)
{
    if (map.empty() || !hasValueAsLookupItem(field))
        return;
    for (TDataItem* item : mList)
        if (item)
            item->ReplaceLookupItems(field, map);
}

// An empty entry still gets its child element, unlike in AddToXMLFile, which leaves it out.
void TDataListBase::AddRefListToXMLNode(TXmlElement& element, const QString& itemTag, int level)
{
    for (TDataItem* item : mList) {
        TXmlElement child = element.AppendChild(itemTag);
        if (item)
            item->AddToXMLNode(child, level);
    }
}

void TDataListBase::AddToXMLNode(TXmlElement&, int)
{
    throw EData(QStringLiteral("Cannot create XML without item tag. Use AddRefListToXMLNode"));
}

void TDataListBase::LoadFromXMLNode(const TXmlElement&, bool)
{
    throw EData(QStringLiteral("Cannot load XML without item tag. Use LoadRefListFromXMLNode"));
}

void TDataListBase::AddToXMLFile(QIODevice& stream, TXMLType xmlType, bool idOnly)
{
    for (TDataItem* item : mList)
        if (item)
            item->AddToXMLFile(stream, xmlType, idOnly);
}

void TDataListBase::SaveToStream(TCryptWriter&) {}

void TDataListBase::LoadFromStream(TCryptReader&, int, int) {}

// A maximum of -1 means no limit and 0 writes no items. The outer tags are written even for a null
// list, so the element is present in the output in every case.
void TDataListBase::AddElementToXMLFile(const QString& listTag, const QString& itemTag, const TDataListBase* list,
                                        QIODevice& stream, TXMLType xmlType, int maximum, bool idOnly)
{
    WriteXMLLine(QStringLiteral("<%1>").arg(listTag), stream);
    if (list) {
        for (int i = 0; i < list->Count() && (maximum == -1 || i < maximum); ++i)
            TDataItem::AddElementToXMLFile(itemTag, list->getItem(i), stream, xmlType, idOnly);
    }
    WriteXMLLine(QStringLiteral("</%1>").arg(listTag), stream);
}

// --- TDataRefList ---

int TDataRefList::Add(TDataItem* item)
{
    CheckCollectionThread(this);
    mList.push_back(item);
    ++mMembersVersion;
    return static_cast<int>(mList.size()) - 1;
}

// Puts item in front of destination. If destination is not in the list nothing is inserted and the
// result is -1.
int TDataRefList::Insert(TDataItem* item, TDataItem* destination)
{
    CheckCollectionThread(this);
    const int position = IndexOf(destination);
    if (position < 0)
        return -1;
    mList.insert(mList.begin() + position, item);
    ++mMembersVersion;
    VoidSortField();
    return position;
}

// Takes out the first occurrence only, and only the reference: the item itself lives on. The
// result is the position it had, or -1.
int TDataRefList::Remove(TDataItem* item)
{
    CheckCollectionThread(this);
    const int position = IndexOf(item);
    if (position >= 0) {
        mList.erase(mList.begin() + position);
        ++mMembersVersion;
    }
    return position;
}

void TDataRefList::Clear()
{
    CheckCollectionThread(this);
    mList.clear();
    ++mMembersVersion;
}

void TDataRefList::InsertByIndex(int index, TDataItem* item)
{
    CheckCollectionThread(this);
    if (index < 0 || index > static_cast<int>(mList.size()))
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    mList.insert(mList.begin() + index, item);
    ++mMembersVersion;
    VoidSortField();
}

void TDataRefList::RemoveByIndex(int index)
{
    CheckCollectionThread(this);
    CheckIndex(index);
    mList.erase(mList.begin() + index);
    ++mMembersVersion;
}

// Splits the list in one pass, where removing items one by one would shift the rest each time. The
// order is kept on both sides, and the list stays as it was if pick raises. The caller gets plain
// references and must not take them as ownership.
std::vector<TDataItem*> TDataRefList::RemoveIf(const std::function<bool(TDataItem*)>& pick)
{
    CheckCollectionThread(this);
    std::vector<TDataItem*> removed;
    std::vector<TDataItem*> kept;
    kept.reserve(mList.size());
    for (TDataItem* item : mList)
        (pick(item) ? removed : kept).push_back(item);
    if (!removed.empty()) {
        mList.swap(kept);
        ++mMembersVersion;
    }
    return removed;
}

void TDataRefList::AddList(const TDataListBase* other)
{
    if (!other)
        return;
    // Copied first because other may be this list: Add can move the storage the loop would be
    // reading from.
    const std::vector<TDataItem*> items(other->begin(), other->end());
    for (TDataItem* item : items)
        Add(item);
}

// The set also takes in each item as it is added, so one that occurs twice in other is added once.
// Adding a list to itself could bring nothing new and would change the storage under the loop.
void TDataRefList::AddListUnqiue(const TDataListBase* other)
{
    if (!other || other == this)
        return;
    std::unordered_set<const TDataItem*> present(mList.begin(), mList.end());
    for (TDataItem* item : *other)
        if (present.insert(item).second)
            Add(item);
}

// --- TDataList ---

TDataList::TDataList(TDataObject* owner, TDataObject* parent) : TDataListBase(owner, parent) {}

// Frees the items directly and not through ClearAndFree, so no change is reported to an owner that
// may itself be in the middle of its destruction.
TDataList::~TDataList()
{
    FreeItems();
}

void TDataList::Release(TDataItem* item)
{
    if (!item)
        return;
    item->SetOwner(nullptr);
    item->SetParent(nullptr);
}

// Only an item without an owner becomes the list's own. One created with another owner keeps it,
// as the copies of user values do, whose owner is their item; the list still frees them.
void TDataList::Adopt(TDataItem* item)
{
    if (item && !item->Owner()) {
        item->SetOwner(this);
        if (!item->Paarent())
            item->SetParent(this);
    }
}

// The pointer holds the item until it is in the list, so an item is not lost if the list cannot
// grow. ItemJoined runs when the item is already a member and has its owner, and the change is
// reported last.
int TDataList::AddOwned(std::unique_ptr<TDataItem> item)
{
    CheckCollectionThread(this);
    Adopt(item.get());
    mList.push_back(item.get());
    ++mMembersVersion;
    ItemJoined(item.release());
    MembersChanged();
    return static_cast<int>(mList.size()) - 1;
}

// Takes the pointer by reference so that the caller still has the item when destination is not
// found and the result is -1. After success the caller's pointer is empty.
int TDataList::InsertOwned(std::unique_ptr<TDataItem>& item, TDataItem* destination)
{
    const int position = IndexOf(destination);
    if (position < 0)
        return -1;
    InsertOwnedByIndex(position, std::move(item));
    return position;
}

void TDataList::InsertOwnedByIndex(int index, std::unique_ptr<TDataItem> item)
{
    CheckCollectionThread(this);
    if (index < 0 || index > static_cast<int>(mList.size()))
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    Adopt(item.get());
    mList.insert(mList.begin() + index, item.get());
    ++mMembersVersion;
    ItemJoined(item.release());
    VoidSortField();
    MembersChanged();
}

std::unique_ptr<TDataItem> TDataList::Extract(TDataItem* item)
{
    const int position = IndexOf(item);
    if (position < 0 || !item)
        return nullptr;
    return ExtractByIndex(position);
}

// Hands the item over to the caller. ItemLeaving comes first, while the item is still in the list
// and has its owner; only then is it taken out and cut off from both owner and parent.
std::unique_ptr<TDataItem> TDataList::ExtractByIndex(int index)
{
    CheckCollectionThread(this);
    CheckIndex(index);
    std::unique_ptr<TDataItem> item(mList[static_cast<std::size_t>(index)]);
    ItemLeaving(item.get());
    mList.erase(mList.begin() + index);
    ++mMembersVersion;
    Release(item.get());
    MembersChanged();
    return item;
}

// Takes many items out in one pass and reports one change for all of them. The list keeps its old
// content until the swap, so pick must not change it while the loop runs.
std::vector<std::unique_ptr<TDataItem>> TDataList::ExtractIf(const std::function<bool(TDataItem*)>& pick)
{
    CheckCollectionThread(this);
    std::vector<std::unique_ptr<TDataItem>> taken;
    std::vector<TDataItem*> kept;
    kept.reserve(mList.size());
    for (TDataItem* item : mList) {
        if (pick(item)) {
            ItemLeaving(item);
            Release(item);
            taken.emplace_back(item);
        } else {
            kept.push_back(item);
        }
    }
    if (!taken.empty()) {
        mList.swap(kept);
        ++mMembersVersion;
        MembersChanged();
    }
    return taken;
}

// With copyID each copy carries the id of its source, otherwise it starts without one. Empty
// entries are not copied.
void TDataList::AddCopies(const TDataListBase* other, TDataObject* owner, TDataObject* parent, bool copyID,
                          bool copyHash)
{
    if (!other)
        return;
    // The sources first: the other list may be this one.
    const std::vector<TDataItem*> sources(other->begin(), other->end());
    for (TDataItem* item : sources)
        if (item)
            AddOwned(item->Copy(owner, parent, copyID, copyHash));
}

void TDataList::ClearAndFree()
{
    CheckCollectionThread(this);
    if (mList.empty())
        return;
    FreeItems();
    MembersChanged();
}

void TDataList::FreeItems()
{
    // Detach first, so that an item's destructor never sees a half-freed list.
    std::vector<TDataItem*> items;
    items.swap(mList);
    ++mMembersVersion;
    // Freed items' addresses may be taken again: nothing indexed before may
    // be answered without a look at the item.
    if (!items.empty())
        NextSearchStamp();
    for (TDataItem* item : items) {
        std::unique_ptr<TDataItem> owned(item);
    }
}

// Overridden by lists that can create their items. It is expected to add the new item to the list
// as well, since the loaders below do not add it themselves.
TDataItem* TDataList::AddNew()
{
    return nullptr;
}

// The item is already in the list while its record is being read, so it can reach the root through
// its owner, which LoadIDFromStream needs.
void TDataList::LoadItemFromStream(TCryptReader& reader, int baseVersion, int appVersion)
{
    TDataItem* item = AddNew();
    if (!item)
        throw EDataRead(QStringLiteral("This list cannot hold stored items"));
    try {
        item->LoadFromStream(reader, baseVersion, appVersion);
    } catch (...) {
        // A record cut off part-way is no item: a recovery keeps only whole ones.
        Extract(item);
        throw;
    }
    // The search text is built on first use: a load of many items does not
    // pay for, nor keep, texts that no search has asked for yet.
}

// Without overwrite only an empty list is filled, so entries the user already has are not mixed
// with loaded ones. With overwrite the old items are freed before the new ones are read.
void TDataList::LoadDataListFromXMLNode(const TXmlElement& element, const QString& itemTag, bool overwrite)
{
    if (!overwrite && Count() > 0)
        return;
    if (overwrite)
        ClearAndFree();
    for (const TXmlElement& child : element.ElementsByTagName(itemTag)) {
        TDataItem* item = AddNew();
        if (!item)
            return;
        item->LoadFromXMLNode(child, overwrite);
    }
}

// Sorting by id puts equal ids side by side, so one comparison with the previous id finds every
// repeat. The first keeps its id and the others get -1, for AssignPendingID to replace: 4, 4, 4, 7
// becomes 4, -1, -1, 7, since previous stays 4 across the repeats.
void TDataList::FixDuplicateIDs()
{
    TRootItem* root = MyRoot();
    TDataField* idField = root && root->MetaInfo() ? root->MetaInfo()->FieldList().getField(kFieldID) : nullptr;
    if (idField) {
        SortOnField(idField, 1);
    } else {
        // No id field in this registry: the same order, not recorded.
        SortByIdAscending();
        VoidSortField();
    }
    bool reset = false;
    int previous = -2147483647;
    for (TDataItem* item : mList) {
        if (!item)
            continue;
        if (item->RawID() == previous) {
            item->SetRawID(-1);
            reset = true;
        } else {
            previous = item->RawID();
        }
    }
    // The -1 entries now stand among higher ids, so the list is no longer in id order and FindByID
    // must not search it by halves.
    if (reset)
        VoidSortField();
}

// Empty entries are left out: the list ends at a vaNull tag and has no count, so there is no form
// in which an empty place could be stored.
void TDataList::SaveToStream(TCryptWriter& writer)
{
    writer.WriteListBegin();
    for (TDataItem* item : mList)
        if (item)
            item->SaveToStream(writer);
    writer.WriteListEnd();
}

// EndOfList only looks at the next tag, so ReadListEnd still has to take it off the stream before
// the data after the list can be read.
void TDataList::LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion)
{
    reader.ReadListBegin();
    while (!reader.EndOfList())
        LoadItemFromStream(reader, baseVersion, appVersion);
    reader.ReadListEnd();
    // The number of items is not known beforehand, so the storage grew in steps; what was reserved
    // beyond the last item is given back.
    mList.shrink_to_fit();
}
