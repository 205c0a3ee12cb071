/*
 * Holds one book of the collection: its own fields, raw pointers to shared pick-list values, and
 * the stories it owns as a main section plus a section list. SetSections supplies both story
 * members, and saving and loading need them, since they use them without a null test.
 * LoadFromStream mirrors the field order of SaveToStream and branches on two version numbers for
 * older layouts. Most whole-book operations run the base class first, then the book's fields, then
 * the stories. The field-ID switches let saving, loading, copying, comparing and updating loop
 * over pick-list values, prices and dates instead of naming each member.
 */
#include "storage/cBookItem.h"

#include "model/cCryptStream.h"
#include "model/cLookupRefLists.h"
#include "model/cPartialDate.h"
#include "model/cTreeNodes.h"
#include "model/cURLItem.h"
#include "model/cUserDefined.h"
#include "services/Capitals.h"
#include "services/FileUtils.h"
#include "services/FormatSettings.h"
#include "services/TextUtils.h"
#include "services/cVellorPrefs.h"
#include "storage/cBookItemMetaInfo.h"
#include "storage/cBookItemRoot.h"
#include "storage/cBookLookups.h"
#include "storage/cSection.h"

#include <cmath>

using namespace BookFieldID;

namespace {

// The constructor calls this for both dates while members are still being built; an item without a
// root gives them a null year list.
TDataList* YearListOf(TRootItem* root)
{
    return root ? root->GetYearList() : nullptr;
}

} // namespace

// Money is an integer in ten-thousandths: 12345600 becomes 1234.56, then "1,234.56" with a comma
// as thousand separator and a point as decimal one, then gets the currency text.
QString CurrencyToText(TMoney value)
{
    const TFormatSettings& format = AppFormatSettings();
    const double amount = static_cast<double>(value) / 10000.0;
    // The sign is left off here and put back after grouping, so that it never counts as a digit
    // when the separators are placed.
    QString digits = QString::number(std::fabs(amount), 'f', 2);
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    QString whole = digits.left(point);
    // Works from right to left, so an inserted separator does not shift the places still to come:
    // "1234567" gets one at 4, then at 1, giving "1,234,567". Three digits or fewer get none.
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, format.thousandSeparator);
    QString number = whole + format.decimalSeparator + digits.mid(point + 1);
    // The minus joins the number before the currency text does, so a leading currency text stands
    // in front of the minus.
    if (amount < 0)
        number.prepend(QLatin1Char('-'));
    // For 12.50 with EUR: 1 gives "12.50EUR", 2 "EUR 12.50", 3 "12.50 EUR", and any other value
    // "EUR12.50".
    switch (format.currencyFormat) {
    case 1: return number + format.currencyString;
    case 2: return format.currencyString + QLatin1Char(' ') + number;
    case 3: return number + QLatin1Char(' ') + format.currencyString;
    default: return format.currencyString + number;
    }
}

// --- Lifecycle ---

TBookItem::TBookItem(TDataObject* owner, TDataObject* parent)
    : TDataItem(owner, parent),
      mPurchaseDate(YearListOf(MyRoot())),
      mPublicationDate(YearListOf(MyRoot())),
      mGenre(this, this, dfGenre),
      mLinks(this, this),
      mTag(this, this, dfTag)
{
    // Inside a constructor an override in a derived class is not reached, and the qualified name
    // makes that plain; a derived class must set its own members itself.
    TBookItem::Init();
}

// Defined here, where cSection.h is included, because the unique pointers need the complete
// section types to delete them.
TBookItem::~TBookItem() = default;

void TBookItem::Init()
{
    TDataItem::Init();
    // Missing numbers get marker values rather than 0, because 0 is a real price: ConvertedPrice
    // takes only negative amounts as no price, and Update copies a 0 like any other value.
    mIssueNr = kNoIssueNr;
    mCoverPrice = kNoPrice;
    mPurchasePrice = kNoPrice;
    mCurrentPrice = kNoPrice;
    SetActiveCollection();
}

// Takes ownership of both and destroys the previous sections, so pointers to the old stories are
// dead after this call.
void TBookItem::SetSections(std::unique_ptr<TSection> mainSection, std::unique_ptr<TSectionList> sections)
{
    mMainSection = std::move(mainSection);
    mSectionList = std::move(sections);
    // Other stories: quick search must not answer from the old ones.
    MembersChanged();
}

// Null when the item has no root or its root is of another class; callers must test it.
TBookItemRoot* TBookItem::BookItemRoot()
{
    return dynamic_cast<TBookItemRoot*>(MyRoot());
}

// With stories in the list, the range covers those alone and leaves the main section out; with an
// empty or absent list, it covers the main section. A caller that must reach both has to visit
// them itself, as SetSortTitle does.
TSectionRange TBookItem::VirtualSectionList() const
{
    if (mSectionList && mSectionList->Count() > 0)
        return TSectionRange(*mSectionList);
    return TSectionRange(mMainSection.get());
}

QString TBookItem::GetDisplayString()
{
    return mMainSection ? mMainSection->Title() : QString();
}

void TBookItem::AddDetailsToList(TDataRefList& list)
{
    if (mSectionList)
        mSectionList->AddDetailsToList(list);
}

// The status images of the shared image list, by collection status.
void TBookItem::SetCollectionIndicator(TTreeNode* node)
{
    // Accepts a null node, so the tree methods can pass on whatever the base class returned.
    if (!node || !Prefs || !Prefs->ShowInCollectionIndicator())
        return;
    // The image numbers do not follow the order of the statuses, so the mapping is spelled out; a
    // status without an image, csUndefined among them, gets -1.
    switch (mCollectionStatus) {
    case csNotInCollection: node->SetStateIndex(2); break;
    case csWanted: node->SetStateIndex(3); break;
    case csInCollection: node->SetStateIndex(1); break;
    case csForSale: node->SetStateIndex(4); break;
    case csOnOrder: node->SetStateIndex(5); break;
    case csSold: node->SetStateIndex(6); break;
    default: node->SetStateIndex(-1); break;
    }
}

TTreeNode* TBookItem::AddToTree(TTreeList& tree, TTreeNode* parentNode)
{
    TTreeNode* node = TDataItem::AddToTree(tree, parentNode);
    SetCollectionIndicator(node);
    // A book is a leaf in the tree: its stories get no nodes below it here.
    if (node)
        node->SetHasChildren(false);
    return node;
}

TTreeNode* TBookItem::AddToTreeList(TTreeList& treeList, TTreeNode* parentNode)
{
    TTreeNode* node = TDataItem::AddToTreeList(treeList, parentNode);
    SetCollectionIndicator(node);
    if (node)
        node->SetHasChildren(false);
    return node;
}

QString TBookItem::GetFrontImageFile()
{
    return mCoverFront;
}

// Stores the path only. The thumbnail is not made again here, unlike in Update, so a caller that
// changes the cover must see to that.
void TBookItem::SetFrontImageFile(const QString& path)
{
    mCoverFront = path;
}

QString TBookItem::GetBackImageFile()
{
    return mCoverBack;
}

void TBookItem::SetBackImageFile(const QString& path)
{
    mCoverBack = path;
}

QString TBookItem::GetBackdrop()
{
    return mBackdrop;
}

void TBookItem::SetBackdrop(const QString& path)
{
    mBackdrop = path;
}

QString TBookItem::GetBarcode()
{
    return mISBN;
}

// Points into the item, so it is valid only as long as the book is.
TTypedURLList* TBookItem::GetLinks()
{
    return &mLinks;
}

QString TBookItem::GetThumbExtension()
{
    return QStringLiteral(".png");
}

QString TBookItem::GetSortTitleString()
{
    if (!mMainSection)
        return QString();
    // The setting decides between the title as written and the separate sort form kept by the main
    // section.
    return SortOnTitlesSetting() ? mMainSection->Title() : mMainSection->TitleSort();
}

QString TBookItem::GetSeriesSortString()
{
    return SeriesSortStringOf(mMainSection ? mMainSection->Series() : nullptr);
}

QString TBookItem::SeriesSortStringOf(TSeriesLookupItem* series)
{
    return TLookupItem::SafeName(series);
}

// Returns the new price in ten-thousandths, or nothing when it cannot be held: 125000 (12.50)
// times 1.1 gives 137500 (13.75).
std::optional<TMoney> TBookItem::ConvertedPrice(TMoney price, double factor)
{
    if (price < 0)
        return price; // no price stays no price
    // Through the money range check: a result money cannot hold must never
    // wrap into a negative amount, which reads as no price.
    const std::optional<TMoney> converted = AmountToMoney(static_cast<double>(price) / 10000.0 * factor);
    // A negative factor is refused here too, since its result would read as no price.
    if (!converted || *converted < 0)
        return std::nullopt;
    // Halves go to the even neighbour (the default rounding mode).
    return static_cast<TMoney>(std::nearbyint(static_cast<double>(price) * factor));
}

// Changes nothing, so a caller can test a whole set of books before converting the first one.
bool TBookItem::CanConvertPrice(double factor) const
{
    for (TMoney price : {mPurchasePrice, mCurrentPrice, mCoverPrice})
        if (!ConvertedPrice(price, factor))
            return false;
    return true;
}

// All or nothing: if one of the three prices cannot be converted, none is touched, and the book
// never holds amounts in two currencies.
void TBookItem::ConvertPrice(double factor)
{
    if (!CanConvertPrice(factor))
        return;
    // The dereference relies on the check above, which ran the same calculation on the same three
    // prices.
    for (TMoney* price : {&mPurchasePrice, &mCurrentPrice, &mCoverPrice})
        *price = *ConvertedPrice(*price, factor);
}

void TBookItem::Capitalize()
{
    TDataItem::Capitalize();
    // Only the title of the main section is changed here, whereas the listed stories run their own
    // Capitalize.
    if (mMainSection)
        mMainSection->SetTitle(TCapitals::Capitalize(mMainSection->Title(), CapitalizationSetting()));
    if (mSectionList)
        for (TDataItem* section : *mSectionList)
            section->Capitalize();
}

void TBookItem::SetSortTitle(bool changeWhenDifferent)
{
    TDataItem::SetSortTitle(changeWhenDifferent);
    if (mMainSection)
        mMainSection->SetSortTitle(changeWhenDifferent);
    if (mSectionList)
        for (TDataItem* section : *mSectionList)
            section->SetSortTitle(changeWhenDifferent);
}

// The book and its stories each keep their own user values, so both levels have to drop the
// fields.
void TBookItem::RemoveUserDefinedValues(const TDataListBase& userFields)
{
    TDataItem::RemoveUserDefinedValues(userFields);
    for (TDataItem* section : VirtualSectionList())
        section->RemoveUserDefinedValues(userFields);
}

void TBookItem::ChangeListType(const TListTypeSet& newListTypes, int fieldID)
{
    TDataItem::ChangeListType(newListTypes, fieldID);
    for (TDataItem* section : VirtualSectionList())
        section->ChangeListType(newListTypes, fieldID);
}

void TBookItem::ChangeFieldType(std::uint8_t newType, int fieldID)
{
    TDataItem::ChangeFieldType(newType, fieldID);
    for (TDataItem* section : VirtualSectionList())
        section->ChangeFieldType(newType, fieldID);
}

// Adds up the losses of the book and of the same sections that ChangeFieldType and ChangeListType
// visit: 1 in the book and 2 in each of two stories gives 5.
int TBookItem::LostUserValues(int fieldID, std::uint8_t newType, const TListTypeSet* newListTypes)
{
    int lost = TDataItem::LostUserValues(fieldID, newType, newListTypes);
    for (TDataItem* section : VirtualSectionList())
        lost += section->LostUserValues(fieldID, newType, newListTypes);
    return lost;
}

// Stops at the first story that passes. The main section is not asked, and a book without a list
// answers false.
bool TBookItem::AnyStory(const std::function<bool(TDataItem*)>& test) const
{
    if (mSectionList)
        for (TDataItem* section : *mSectionList)
            if (test(section))
                return true;
    return false;
}

// The book's own text is tried first, so the stories are searched only when it does not match.
bool TBookItem::ContainsText(const QString& text, bool caseSensitive)
{
    return TDataItem::ContainsText(text, caseSensitive)
           || AnyStory([&](TDataItem* story) { return story->ContainsText(text, caseSensitive); });
}

bool TBookItem::RegExp(const QString& pattern)
{
    return TDataItem::RegExp(pattern) || AnyStory([&](TDataItem* story) { return story->RegExp(pattern); });
}

bool TBookItem::ContainsQuickSearchText(const QString& text, bool caseSensitive)
{
    return TDataItem::ContainsQuickSearchText(text, caseSensitive)
           || AnyStory([&](TDataItem* story) { return story->ContainsQuickSearchText(text, caseSensitive); });
}

// --- Single pick-list values ---

bool TBookItem::HasSingleLookup(int fieldID) const
{
    // Must name the same fields as SingleLookup and SetSingleLookup; a field added to one belongs
    // in all three.
    switch (fieldID) {
    case dfFormat:
    case dfPublisher:
    case dfPrintedBy:
    case dfCountry:
    case dfLanguage:
    case dfStore:
    case dfOwner:
    case dfLocation: return true;
    default: return false;
    }
}

// Null means either no value or a field that is not a single pick-list value; HasSingleLookup
// tells the two apart.
TLookupItem* TBookItem::SingleLookup(int fieldID) const
{
    switch (fieldID) {
    case dfFormat: return mFormat;
    case dfPublisher: return mPublisher;
    case dfPrintedBy: return mPrintedBy;
    case dfCountry: return mCountry;
    case dfLanguage: return mLanguage;
    case dfStore: return mStore;
    case dfOwner: return mOwnerPerson;
    case dfLocation: return mLocation;
    default: return nullptr;
    }
}

// Keeps the pointer, not a copy, so books with the same value share one item. Null clears the
// field, and an unknown field is ignored.
void TBookItem::SetSingleLookup(int fieldID, TLookupItem* item)
{
    // A value of another class than the field's list holds is no value.
    switch (fieldID) {
    case dfFormat: mFormat = dynamic_cast<TSortLookupItem*>(item); break;
    case dfPublisher: mPublisher = dynamic_cast<TURLLookupItem*>(item); break;
    case dfPrintedBy: mPrintedBy = dynamic_cast<TSortLookupItem*>(item); break;
    case dfCountry: mCountry = dynamic_cast<TSortLookupItem*>(item); break;
    case dfLanguage: mLanguage = dynamic_cast<TSortLookupItem*>(item); break;
    case dfStore: mStore = dynamic_cast<TSortLookupItem*>(item); break;
    case dfOwner: mOwnerPerson = dynamic_cast<TPersonLookupItem*>(item); break;
    case dfLocation: mLocation = dynamic_cast<TSortLookupItem*>(item); break;
    default: break;
    }
}

// Gives the address of the member, so writing through it changes the book; Update uses this to
// treat the three prices alike.
TMoney* TBookItem::PriceOfField(int fieldID)
{
    switch (fieldID) {
    case dfPurchasePrice: return &mPurchasePrice;
    case dfCurrentPrice: return &mCurrentPrice;
    case dfCoverPrice: return &mCoverPrice;
    default: return nullptr;
    }
}

// The year fields share the date of their full field: dfPurchaseYear and dfPurchaseDate lead to
// the same object, and changing one changes the other.
TPartialDate* TBookItem::DateOfField(int fieldID) const
{
    switch (fieldID) {
    case dfPurchaseDate:
    case dfPurchaseYear: return &mPurchaseDate;
    case dfPublicationDate:
    case dfPublicationYear: return &mPublicationDate;
    default: return nullptr;
    }
}

// Null when there is no root or the root keeps no list for the field; SetSingleLookup then stores
// that as no value.
TLookupItem* TBookItem::FindInListOfField(int fieldID, int id)
{
    TRootItem* root = MyRoot();
    TLookupList* list = root ? root->LookupListFromFieldID(fieldID) : nullptr;
    return list ? list->FindByID(id) : nullptr;
}

// --- Record ---

void TBookItem::SaveToStream(TCryptWriter& writer)
{
    // The order of these writes is the file format. A field added, dropped or moved here needs a
    // matching, version-tested change in LoadFromStream, or everything after it is misread.
    TDataItem::SaveToStream(writer);
    writer.WriteInteger(static_cast<std::int32_t>(mCollectionStatus));
    writer.WriteDate(mLastModified);
    // Only two states survive: cbGrayed is written as false and comes back as cbUnchecked.
    writer.WriteBoolean(mRare == cbChecked);
    mGenre.SaveToStream(writer);
    writer.WriteStringCrypted(mCoverFront);
    writer.WriteStringCrypted(mCoverBack);
    mLinks.SaveToStream(writer);
    // Prices are stored as amounts in whole currency units: 125000 is written as 12.5, and
    // FloatToMoney turns it back on loading.
    for (TMoney price : {mPurchasePrice, mCurrentPrice, mCoverPrice})
        writer.WriteFloat(static_cast<double>(price) / 10000.0);
    mPurchaseDate.SaveToStream(writer);
    writer.WriteInteger(static_cast<std::int32_t>(mIssueNr));
    mPublicationDate.SaveToStream(writer);
    writer.WriteStringCrypted(mISBN);
    // Only the IDs are written, so the pick lists must be in place before a book is loaded for the
    // values to be found again.
    for (int fieldID : {dfFormat, dfPublisher, dfPrintedBy, dfCountry, dfLanguage, dfStore, dfOwner, dfLocation})
        writer.WriteInteger(static_cast<std::int32_t>(TLookupItem::SafeID(SingleLookup(fieldID))));
    writer.WriteStringCrypted(ThumbFilePath());
    mMainSection->SaveToStream(writer);
    mSectionList->SaveToStream(writer);
    mTag.SaveToStream(writer);
    writer.WriteDate(mDateAdded);
}

void TBookItem::LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion)
{
    // Each branch below must consume exactly what its version wrote, even when the value is not
    // used; one read too few or too many shifts all that follows.
    TDataItem::LoadFromStream(reader, baseVersion, appVersion);
    if (appVersion >= 270) {
        const int status = reader.ReadInteger();
        // A status outside the seven known ones keeps the one Init gave.
        if (status >= csUndefined && status <= csSold)
            mCollectionStatus = static_cast<TCollectionStatus>(status);
        mLastModified = reader.ReadDate();
    } else {
        // Before 270 a single boolean stood for the status, and no modification date follows it.
        mCollectionStatus = reader.ReadBoolean() ? csInCollection : csNotInCollection;
    }
    mRare = reader.ReadBoolean() ? cbChecked : cbUnchecked;
    mGenre.LoadFromStream(reader, baseVersion, appVersion);

    TBookItemRoot* root = dynamic_cast<TBookItemRoot*>(CurrentRoot());
    bool relocated = false;
    mCoverFront = ResolveStoredImagePath(reader.ReadStringCrypted(), root, &relocated);
    // The example collection's thumbnail is made at once from the relocated
    // cover; the stored thumbnail path is then read but not taken.
    const bool ignoreThumbnail = relocated && root && root->GetIsDemoDB();
    if (ignoreThumbnail)
        CreateThumbnail();
    mCoverBack = ResolveStoredImagePath(reader.ReadStringCrypted(), root);

    if (appVersion >= 220)
        mLinks.LoadFromStream(reader, baseVersion, appVersion);
    else
        mLinks.AddTypedURL(QString(), reader.ReadStringCrypted(), kURLTypeURL);
    mPurchasePrice = FloatToMoney(reader.ReadFloat());
    mCurrentPrice = FloatToMoney(reader.ReadFloat());
    mCoverPrice = FloatToMoney(reader.ReadFloat());
    mPurchaseDate.LoadFromStream(reader);
    mIssueNr = reader.ReadInteger();
    mPublicationDate.LoadFromStream(reader);
    mISBN = reader.ReadStringCrypted();
    // Below 150 a bitmap sits here; from 150 to 169 an integer, read only to get past it; from 170
    // nothing.
    if (baseVersion < 150)
        LoadBitmapFromStream(reader);
    else if (baseVersion < 170)
        reader.ReadInteger();
    // The eight pick-list IDs are read in two groups because files up to 1930 have a condition ID
    // between the store and the owner.
    for (int fieldID : {dfFormat, dfPublisher, dfPrintedBy, dfCountry, dfLanguage, dfStore})
        SetSingleLookup(fieldID, FindInListOfField(fieldID, reader.ReadInteger()));
    if (appVersion <= 1930) {
        // Read before the root is tested, so the stream stays in step when there is no root to
        // look the ID up in.
        const int conditionID = reader.ReadInteger();
        TBookItemRoot* own = BookItemRoot();
        mCondition = own ? dynamic_cast<TSortLookupItem*>(own->ConditionList()->FindByID(conditionID)) : nullptr;
    }
    for (int fieldID : {dfOwner, dfLocation})
        SetSingleLookup(fieldID, FindInListOfField(fieldID, reader.ReadInteger()));

    if (appVersion >= 280) {
        const QString thumbnail = reader.ReadStringCrypted();
        if (!ignoreThumbnail) {
            SetThumbFilePath(thumbnail);
            const bool resolve = (root && root->GetIsDemoDB()) || (Prefs && Prefs->ResolveImagePathsAtStart());
            // Looks for the file only for the example collection or when the preference asks for
            // it; otherwise the stored path is kept even if nothing is there.
            if (resolve && !thumbnail.isEmpty() && !SafeFileExists(thumbnail)) {
                const QString candidate = Prefs ? Prefs->ThumbnailBaseFolder() + StoredFileName(thumbnail)
                                                : QString();
                // The second place tried is the thumbnail folder with the stored file name; if
                // that has no such file either, the path is emptied.
                SetThumbFilePath(!candidate.isEmpty() && SafeFileExists(candidate) ? candidate : QString());
            }
        }
    } else if (!ignoreThumbnail) {
        // Files before 280 hold no thumbnail path, so it is emptied unless the thumbnail was just
        // made from the cover.
        SetThumbFilePath(QString());
    }

    mMainSection->LoadFromStream(reader, baseVersion, appVersion);
    if (baseVersion < 240) {
        TRootItem* own = MyRoot();
        // Before 240 the user values were stored with the main section. They are copied to the
        // book first and then removed there, so that they do not exist twice.
        UserValues().AddCopies(&mMainSection->UserValues(), own, own, false, false);
        mMainSection->UserValues().ClearAndFree();
    }
    mSectionList->LoadFromStream(reader, baseVersion, appVersion);
    if (appVersion >= 400)
        mTag.LoadFromStream(reader, baseVersion, appVersion);
    if (baseVersion >= 260)
        mDateAdded = reader.ReadDate();
}

// --- Copy, equality, update ---

std::unique_ptr<TDataItem> TBookItem::Copy(TDataObject* owner, TDataObject* parent, bool copyID, bool copyHash)
{
    // The base class creates the object; if that is not a book, it is returned with the base
    // fields alone.
    std::unique_ptr<TDataItem> result = TDataItem::Copy(owner, parent, copyID, copyHash);
    auto* copy = dynamic_cast<TBookItem*>(result.get());
    if (!copy)
        return result;
    copy->mIndex = mIndex;
    copy->mRare = mRare;
    // Emptied before filling, so whatever the new object already held does not mix with the copied
    // values.
    copy->mGenre.Clear();
    copy->mGenre.AddList(&mGenre);
    copy->mTag.Clear();
    copy->mTag.AddList(&mTag);
    copy->mCoverFront = mCoverFront;
    copy->mCoverBack = mCoverBack;
    for (int fieldID : {dfFormat, dfPublisher, dfPrintedBy, dfCountry, dfLanguage, dfStore, dfOwner, dfLocation})
        copy->SetSingleLookup(fieldID, SingleLookup(fieldID));
    copy->mPurchasePrice = mPurchasePrice;
    copy->mCurrentPrice = mCurrentPrice;
    copy->mCoverPrice = mCoverPrice;
    mPurchaseDate.CopyTo(copy->mPurchaseDate);
    mPublicationDate.CopyTo(copy->mPublicationDate);
    copy->mIssueNr = mIssueNr;
    copy->mISBN = mISBN;
    copy->mLinks.ClearAndFree();
    // Links belong to their list, so the copy gets its own, whereas the pick-list values further
    // up are shared with the original.
    copy->mLinks.AddCopies(&mLinks, &copy->mLinks, &copy->mLinks, copyID, copyHash);
    if (mMainSection) {
        std::unique_ptr<TDataItem> section = mMainSection->Copy(copy, copy, copyID, copyHash);
        // The cast is unchecked: it relies on the Copy of a section giving a section.
        copy->mMainSection.reset(static_cast<TSection*>(section.release()));
    }
    // The copied stories go into the list the new book already has; none is made here.
    if (mSectionList && copy->mSectionList)
        copy->mSectionList->AddCopies(mSectionList.get(), copy, copy->mSectionList.get(), copyID, copyHash);
    copy->mBackdrop = mBackdrop;
    return result;
}

bool TBookItem::IsEqual(TDataItem* other)
{
    auto* item = dynamic_cast<TBookItem*>(other);
    if (!item || !TDataItem::IsEqual(other))
        return false;
    // Compares pointers, not names: two items that read alike but are separate entries count as
    // different.
    for (int fieldID : {dfFormat, dfPublisher, dfPrintedBy, dfCountry, dfLanguage, dfStore, dfOwner, dfLocation})
        if (SingleLookup(fieldID) != item->SingleLookup(fieldID))
            return false;
    // When either side is missing, the pointers themselves are compared, which is true only if
    // both are null.
    const bool sectionsEqual = mMainSection && item->mMainSection ? mMainSection->IsEqual(item->mMainSection.get())
                                                                  : mMainSection == item->mMainSection;
    const bool listsEqual = mSectionList && item->mSectionList ? mSectionList->IsEqual(*item->mSectionList)
                                                               : mSectionList == item->mSectionList;
    return mRare == item->mRare && mGenre.IsEqualOrdered(&item->mGenre) && mTag.IsEqual(&item->mTag, 0)
           && mCoverFront == item->mCoverFront && mCoverBack == item->mCoverBack
           && mPurchasePrice == item->mPurchasePrice && mCurrentPrice == item->mCurrentPrice
           && mCoverPrice == item->mCoverPrice && mPurchaseDate.IsEqual(item->mPurchaseDate)
           && mIssueNr == item->mIssueNr && mPublicationDate.IsEqual(item->mPublicationDate)
           && mISBN == item->mISBN && mLinks.IsEqual(item->mLinks) && sectionsEqual && listsEqual
           && mBackdrop == item->mBackdrop && GetCollection() == item->GetCollection();
}

// Merges field by field: an ID in clearIDs empties the field, even if the source has a value;
// otherwise a filled source field replaces it and an empty one leaves it alone. An empty source
// ISBN thus keeps the present one. The source must be another item, since lists are emptied before
// they are filled from it.
void TBookItem::Update(TDataItem* source, const TIDSet& clearIDs)
{
    TDataItem::Update(source, clearIDs);
    auto* item = dynamic_cast<TBookItem*>(source);
    if (!item)
        return;
    // The list is replaced as a whole, not merged: genres A and B updated from C leave only C.
    const auto refList = [&clearIDs](int fieldID, TSortLookupItemRefList& target, TSortLookupItemRefList& from) {
        if (clearIDs.Contains(fieldID)) {
            target.Clear();
        } else if (from.Count() > 0) {
            target.Clear();
            target.AddList(&from);
        }
    };
    // The target's type is left open, so any text member that can be cleared and assigned from a
    // QString fits.
    const auto text = [&clearIDs](int fieldID, auto& target, const QString& value) {
        if (clearIDs.Contains(fieldID))
            target.clear();
        else if (!value.isEmpty())
            target = value;
    };
    const auto date = [&clearIDs](int fieldID, TPartialDate& target, const TPartialDate& from) {
        if (clearIDs.Contains(fieldID))
            target.Clear();
        else if (!from.IsEmpty())
            from.CopyTo(target);
    };
    // Works through the field ID, so clearing and taking a value pass through the same class check
    // as loading does.
    const auto lookup = [&](int fieldID) {
        if (clearIDs.Contains(fieldID))
            SetSingleLookup(fieldID, nullptr);
        else if (TLookupItem* value = item->SingleLookup(fieldID))
            SetSingleLookup(fieldID, value);
    };

    refList(dfGenre, mGenre, item->mGenre);
    refList(dfTag, mTag, item->mTag);
    if (clearIDs.Contains(dfLinks)) {
        mLinks.ClearAndFree();
    } else if (item->mLinks.Count() > 0) {
        mLinks.ClearAndFree();
        // The old links go first, then copies of the source's are added with their IDs and hashes,
        // so the source keeps its own.
        mLinks.AddCopies(&item->mLinks, &mLinks, &mLinks, true, true);
    }
    // The thumbnail follows the front cover: cleared or taken, it is made again.
    if (clearIDs.Contains(dfCoverFront)) {
        mCoverFront.clear();
        CreateThumbnail();
    } else if (!item->mCoverFront.isEmpty()) {
        mCoverFront = item->mCoverFront;
        CreateThumbnail();
    }
    text(dfCoverBack, mCoverBack, item->mCoverBack);
    text(dfBackDrop, mBackdrop, item->mBackdrop);
    for (int fieldID : {dfFormat, dfPublisher, dfPrintedBy, dfCountry, dfLanguage, dfStore})
        lookup(fieldID);
    // PriceOfField knows these three fields, so its result is not tested for null. A source price
    // of 0 counts as a value and overwrites.
    for (int fieldID : {dfPurchasePrice, dfCurrentPrice, dfCoverPrice}) {
        TMoney* price = PriceOfField(fieldID);
        const TMoney value = *item->PriceOfField(fieldID);
        if (clearIDs.Contains(fieldID))
            *price = kNoPrice;
        else if (value != kNoPrice)
            *price = value;
    }
    date(dfPurchaseDate, mPurchaseDate, item->mPurchaseDate);
    lookup(dfOwner);
    if (clearIDs.Contains(dfIssueNr))
        mIssueNr = kNoIssueNr;
    else if (item->mIssueNr != kNoIssueNr)
        mIssueNr = item->mIssueNr;
    date(dfPublicationDate, mPublicationDate, item->mPublicationDate);
    text(dfISBN, mISBN, item->mISBN);
    // Here cbGrayed in the source means not stated and keeps the present mark; clearing gives
    // cbUnchecked, not cbGrayed.
    if (clearIDs.Contains(dfRare))
        mRare = cbUnchecked;
    else if (item->mRare != cbGrayed)
        mRare = item->mRare;
    lookup(dfLocation);
    // Only the main section is merged; the stories in the section list stay as they are.
    if (mMainSection && item->mMainSection)
        mMainSection->Update(item->mMainSection.get(), clearIDs);
    // The base update built the search string before the book values were
    // taken; quick search must see the new ones.
    GenerateSearchString();
}

// An amount that money cannot hold becomes kNoPrice instead of a wrong number, so a bad price in a
// file does not stop the loading.
TMoney FloatToMoney(double value)
{
    return AmountToMoney(value).value_or(kNoPrice);
}
