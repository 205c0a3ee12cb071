/*
 * Keeps one section of a book item: its own texts, numbers, series, credits and characters, with
 * values read and written by field id. Reads that allow inheritance pass the section's own value
 * on to an owner step, so a section can show what its owner holds. Edits, merges and copies work
 * on the members directly, and a change is reported up to the owner item. The binary record is a
 * fixed sequence that the save and the load must walk in the same order, while the XML side marks
 * values that came from the owner so that a later load does not take them as the section's own.
 * The list at the end creates sections under its own owner.
 */
#include "storage/cSection.h"

#include "model/XmlValues.h"
#include "model/cCryptStream.h"
#include "model/cDataFields.h"
#include "model/cItemLookAhead.h"
#include "model/cUserDefined.h"
#include "services/Capitals.h"
#include "services/SortTitle.h"
#include "services/XmlUtils.h"
#include "services/cVellorPrefs.h"
#include "storage/cBookItem.h"
#include "storage/cBookItemMetaInfo.h"
#include "storage/cBookItemRoot.h"
#include "storage/cBookLookups.h"

using namespace BookFieldID;

namespace {

// A null field becomes -1, so the switches below need no null check of their own and normally
// leave such a field to the base class.
int FieldIdOf(const TDataField* field)
{
    return field ? field->RawID() : -1;
}

QString DirectText(const TXmlElement& element, const QString& tag)
{
    return GetXMLElementText(element, tag, true);
}

// An integer from text; 0 when the text is not a number.
int TextToInt(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

// These three roles share the one list mCredits, while characters have a list of their own. A role
// added here also needs its case in the value methods and in the role loop of Update.
bool IsSectionCreditRole(int fieldID)
{
    return fieldID == dfTranslator || fieldID == dfCoverDesigner || fieldID == dfEditor;
}

// The limit itself does not count: with limit 0, both -1 and 0 give an empty text and 1 gives "1".
QString NumberWhenAbove(int value, int limit)
{
    return value > limit ? QString::number(value) : QString();
}

} // namespace

// False while no settings are loaded; otherwise both settings must agree, so showing sort names in
// the tree switches this off.
bool SortOnTitlesSetting()
{
    return Prefs && Prefs->DoNotSortOnTitleSort() && !Prefs->ShowSortNamesInTree();
}

// Falls back to capitalizing each word's first letter while no settings exist. The stored number
// is cast unchecked, so it has to be a valid TCapitalization value.
TCapitalization CapitalizationSetting()
{
    return static_cast<TCapitalization>(Prefs ? Prefs->CapitalizationMethod() : cpFirstLetterOfEachWord);
}

// The list is a temporary one owned here, so sorting it does not touch the item's own order.
// Without values no element is written at all, not even an empty one.
void AddUserValuesToXMLNode(TDataItem& item, TXmlElement& element, int level)
{
    const std::unique_ptr<TDataRefList> values = item.getInheritedUserDefinedValues(item.GetListType());
    if (!values || values->Count() == 0)
        return;
    SortUserValuesByFieldIndex(*values);
    TXmlElement list = element.AppendChild(QStringLiteral("userdefinedvalues"));
    values->AddRefListToXMLNode(list, QStringLiteral("userdefinedvalue"), level);
}

// --- TSection ---

TSection::TSection(TDataObject* owner, TDataObject* parent)
    : TDataItem(owner, parent),
      mCharacters(owner, this, 0),
      mCredits(owner, this, 0)
{
}

TSection::~TSection() = default;

// Returns a reference, so the fallback must outlive the call: a static empty string serves
// sections that have no obsolete fields. Reading therefore never allocates them.
const QString& TSection::UserTextObsolete1() const
{
    static const QString none;
    return mObsolete ? mObsolete->text1 : none;
}

const QString& TSection::UserTextObsolete2() const
{
    static const QString none;
    return mObsolete ? mObsolete->text2 : none;
}

// Allocates the obsolete fields at the first write, so sections that never meet an old record or
// an obsolete lookup carry only a null pointer.
TSection::TObsoleteUserFields& TSection::Obsolete()
{
    if (!mObsolete)
        mObsolete = std::make_unique<TObsoleteUserFields>();
    return *mObsolete;
}

// -1 stands for no page count because 0 is a count of its own; rating and start page use 0 for
// none. Update and the XML output depend on this difference.
void TSection::Init()
{
    TDataItem::Init();
    mPageCount = -1;
}

// Null when the owner is not a data item, so each caller has to check before using it.
TDataItem* TSection::OwnerItem() const
{
    return dynamic_cast<TDataItem*>(mOwner);
}

TBookItemRoot* TSection::BookItemRoot()
{
    return dynamic_cast<TBookItemRoot*>(MyRoot());
}

// Asks with inheritance on, so a section without a rating can answer with its owner's.
QString TSection::RatingText()
{
    return getValueAsStringByID(dfMyRating, true);
}

// The entry is not stored but found at each call by the rating's text: a rating of 8 looks up the
// name "8". Null without a book root or without a rating.
TLookupItem* TSection::DynRating()
{
    TBookItemRoot* root = dynamic_cast<TBookItemRoot*>(CurrentRoot());
    const QString rating = RatingText();
    if (!root || rating.isEmpty())
        return nullptr;
    return root->DynRatingList()->GetLookupItemByName(rating);
}

QString TSection::GetSortTitleString()
{
    return SortOnTitlesSetting() ? mTitle : mTitleSort;
}

// ExtractIf hands over owning pointers, which would delete the entries at the end of each loop
// pass. Releasing them leaves the entries alive for the list they were borrowed from.
void TSection::ClearShallowCopies()
{
    // The borrowed entries belong to another list: taken out, never freed.
    for (auto& credit : Credits().ExtractIf([](TDataItem*) { return true; }))
        static_cast<void>(credit.release());
    for (auto& credit : Characters().ExtractIf([](TDataItem*) { return true; }))
        static_cast<void>(credit.release());
}

// Only a strictly longer title wins: "Dune Messiah" replaces "Dune", but a title of equal length
// or an empty one changes nothing.
void TSection::MergeFromXMLNode(const TXmlElement& element)
{
    const QString title = DirectText(element, QStringLiteral("title"));
    if (title.size() > mTitle.size())
        mTitle = title;
}

QString TSection::GetDisplayString()
{
    return mTitle;
}

int TSection::GetImageIndexNormal()
{
    return 13;
}

int TSection::GetImageIndexSelected()
{
    return 14;
}

TListType TSection::GetListType()
{
    return kListTypeSection;
}

// A section inside a book item belongs to whatever collection the book is in; the base class
// answers only for other owners.
TCollectionObject* TSection::GetCollection()
{
    if (auto* item = dynamic_cast<TBookItem*>(mOwner))
        return item->GetCollection();
    return TDataItem::GetCollection();
}

QString TSection::SafeThumbfilePath()
{
    auto* item = dynamic_cast<TBookItem*>(mOwner);
    return item ? item->SafeThumbfilePath() : QString();
}

// The change travels upward as well, so the owner item also counts as modified when only one of
// its sections was edited.
void TSection::Modify()
{
    TDataItem::Modify();
    if (TDataItem* owner = OwnerItem())
        owner->Modify();
}

void TSection::Capitalize()
{
    TDataItem::Capitalize();
    mTitle = TCapitals::Capitalize(mTitle, CapitalizationSetting());
}

// The split works on copies, so the early return leaves all three members as they were. That
// return is taken when changeWhenDifferent is set and the new sort title equals the present title.
void TSection::SetSortTitle(bool changeWhenDifferent)
{
    TDataItem::SetSortTitle(changeWhenDifferent);
    QString title = mTitle;
    QString sortTitle = mTitleSort;
    QString article = mTitleThe;
    TSortTitle::Split(title, false, sortTitle, article);
    if (changeWhenDifferent && mTitle == sortTitle)
        return;
    mTitle = title;
    mTitleSort = sortTitle;
    mTitleThe = article;
}

std::unique_ptr<TDataItem> TSection::CreateNew(TDataObject* owner, TDataObject* parent)
{
    return std::make_unique<TSection>(owner, parent);
}

std::unique_ptr<TDataItem> TSection::Copy(TDataObject* owner, TDataObject* parent, bool copyID, bool copyHash)
{
    std::unique_ptr<TDataItem> result = TDataItem::Copy(owner, parent, copyID, copyHash);
    // The base class creates the object, so its type is checked before section members are filled
    // in; an object of another type is returned with the base values only.
    auto* copy = dynamic_cast<TSection*>(result.get());
    if (!copy)
        return result;
    copy->mTitle = mTitle;
    copy->mTitleSort = mTitleSort;
    copy->mTitleThe = mTitleThe;
    copy->mSubTitle = mSubTitle;
    copy->mPlot = mPlot;
    Credits().CopyTo(&copy->Credits(), copyID, copyHash);
    copy->mMyRating = mMyRating;
    copy->mStartPage = mStartPage;
    copy->mPageCount = mPageCount;
    Characters().CopyTo(&copy->Characters(), copyID, copyHash);
    copy->mNotes = mNotes;
    // Only the pointer is copied: both sections then refer to the same series entry, unlike the
    // credits and characters, which are copied entry by entry.
    copy->mSeries = mSeries;
    return result;
}

// Overwrites texts and numbers even with empty ones, where Update would keep the old value. A
// source that is no section passes on only what the base class takes.
void TSection::CopyFrom(TDataItem* source, bool copyID, bool copyHash)
{
    TDataItem::CopyFrom(source, copyID, copyHash);
    auto* section = dynamic_cast<TSection*>(source);
    if (!section)
        return;
    mTitle = section->mTitle;
    mTitleSort = section->mTitleSort;
    mTitleThe = section->mTitleThe;
    mSubTitle = section->mSubTitle;
    mPlot = section->mPlot;
    // Appended: the lists are not emptied first.
    for (TDataItem* credit : section->Credits())
        Credits().AddOwned(credit->Copy(Credits().Owner(), &Credits(), copyID, copyHash));
    mMyRating = section->mMyRating;
    mStartPage = section->mStartPage;
    mPageCount = section->mPageCount;
    for (TDataItem* credit : section->Characters())
        Characters().AddOwned(credit->Copy(Characters().Owner(), &Characters(), copyID, copyHash));
    mNotes = section->mNotes;
    mSeries = section->mSeries;
}

// The series is compared by pointer, so two entries of the same name count as different. Null or
// an item of another type is never equal.
bool TSection::IsEqual(TDataItem* other)
{
    auto* section = dynamic_cast<TSection*>(other);
    return section && TDataItem::IsEqual(other) && mTitle == section->mTitle && mTitleSort == section->mTitleSort
           && mTitleThe == section->mTitleThe && mSubTitle == section->mSubTitle && mPlot == section->mPlot
           && Credits().IsEqual(&section->Credits()) && mMyRating == section->mMyRating
           && mStartPage == section->mStartPage && mPageCount == section->mPageCount
           && Characters().IsEqual(&section->Characters()) && mNotes == section->mNotes
           && mSeries == section->mSeries;
}

// Takes over only what the source really has. A field in clearIDs is emptied even when the source
// has a value for it; otherwise an empty source value leaves the present one alone.
void TSection::Update(TDataItem* source, const TIDSet& clearIDs)
{
    TDataItem::Update(source, clearIDs);
    auto* section = dynamic_cast<TSection*>(source);
    if (!section)
        return;
    const auto text = [&clearIDs](int fieldID, auto& target, const QString& value) {
        if (clearIDs.Contains(fieldID))
            target = QString();
        else if (!value.isEmpty())
            target = value;
    };
    // The caller names the value that means none. A source page count of 0 thus replaces 250,
    // because none is -1 there, while a source start page of 0 leaves the present one.
    const auto number = [&clearIDs](int fieldID, int& target, int value, int empty) {
        if (clearIDs.Contains(fieldID))
            target = empty;
        else if (value != empty)
            target = value;
    };
    text(dfTitle, mTitle, section->mTitle);
    text(dfTitleSort, mTitleSort, section->mTitleSort);
    text(dfSubTitle, mSubTitle, section->mSubTitle);
    text(dfPlot, mPlot, section->mPlot);
    number(dfMyRating, mMyRating, section->mMyRating, 0);
    number(dfStartPage, mStartPage, section->mStartPage, 0);
    number(dfPageCount, mPageCount, section->mPageCount, -1);
    if (clearIDs.Contains(dfCharacters))
        Characters().ClearAndFree();
    else if (section->Characters().Count() > 0)
        section->Characters().CopyTo(&Characters(), true, true);
    text(dfNotes, mNotes, section->mNotes);
    // The series cannot go through the text helper, since none is a null pointer here; the rule is
    // the same.
    if (clearIDs.Contains(dfSeries))
        mSeries = nullptr;
    else if (section->mSeries)
        mSeries = section->mSeries;
    // Must come before the role loop: the whole list is emptied first, and the loop can then still
    // fill in the roles the source has. The other way round the new credits would be lost.
    if (clearIDs.Contains(dfAllCredits))
        Credits().ClearAndFree();
    // Each role is handled separately because they share one list. A source with editors but no
    // translators replaces the editors and leaves the translators in place.
    for (int role : {dfTranslator, dfEditor, dfCoverDesigner}) {
        if (clearIDs.Contains(role))
            Credits().ClearRole(role);
        else if (section->Credits().getCountForRole(role) > 0)
            Credits().ReplaceCredits(role, &section->Credits());
    }
    // Grayed means the source states nothing about this mark, so the present one stays; only a
    // definite state is taken over.
    if (section->Characters().Custom() != cbGrayed)
        Characters().SetCustom(section->Characters().Custom());
    if (section->Credits().Custom() != cbGrayed)
        Credits().SetCustom(section->Credits().Custom());
}

// --- Values by field id ---

QString TSection::getValueAsString(TDataField* field, bool inherit)
{
    const int id = FieldIdOf(field);
    QString result;
    switch (id) {
    // The index shown is that of the owner item, not the section's place among its sections.
    case kFieldIndex:
        result = OwnerItem() ? QString::number(OwnerItem()->index()) : TDataItem::getValueAsString(field, inherit);
        break;
    case dfTitle: result = mTitle; break;
    case dfTitleSort: result = mTitleSort; break;
    case dfSeries: result = TLookupItem::SafeName(mSeries); break;
    case dfTranslator:
    case dfCoverDesigner:
    case dfEditor: result = Credits().DisplayAll(id); break;
    case dfSubTitle: result = mSubTitle; break;
    // Both no page count (-1) and 0 show as an empty text here, while AddToXMLNode still writes
    // the 0.
    case dfPageCount: result = NumberWhenAbove(mPageCount, 0); break;
    case dfMyRating: result = mMyRating != 0 ? QString::number(mMyRating) : QString(); break;
    case dfNotes: result = mNotes; break;
    case dfPlot: result = mPlot; break;
    case dfCharacters: result = Characters().DisplayFull(); break;
    case dfStartPage: result = mStartPage != 0 ? QString::number(mStartPage) : QString(); break;
    case dfDynRating: result = TLookupItem::SafeName(DynRating()); break;
    case dfSortFieldForTitle: result = GetSortTitleString(); break;
    // A section has no status of its own: an inheriting field gets the owner's, and otherwise the
    // text stays empty.
    case kFieldCollectionStatus:
        if (field->Inherit() && OwnerItem())
            result = OwnerItem()->getValueAsString(field, inherit);
        break;
    default: result = TDataItem::getValueAsString(field, inherit); break;
    }
    // Without inherit the section's own value comes back untouched, even when empty;
    // AddInheritableXMLElement compares both answers to tell where a value came from.
    return inherit ? getOwnerValueAsString(field, result) : result;
}

// There is no inherit switch here, so each result goes through the owner step. A missing page
// count enters that step as -1, not 0.
int TSection::getValueAsInteger(TDataField* field)
{
    int result = 0;
    switch (FieldIdOf(field)) {
    case kFieldIndex: result = OwnerItem() ? OwnerItem()->index() : TDataItem::getValueAsInteger(field); break;
    case dfPageCount: result = mPageCount; break;
    case dfMyRating: result = mMyRating; break;
    case dfStartPage: result = mStartPage; break;
    default: result = TDataItem::getValueAsInteger(field); break;
    }
    return getOwnerValueAsInteger(field, result);
}

int TSection::getValueAsBool(TDataField* field)
{
    return getOwnerValueAsBool(field, TDataItem::getValueAsBool(field));
}

TDateTime TSection::getValueAsDateTime(TDataField* field)
{
    return getOwnerValueAsDateTime(field, TDataItem::getValueAsDateTime(field));
}

// The base class is not asked with a null field; 0 goes to the owner step instead.
double TSection::getValueAsFloat(TDataField* field)
{
    return getOwnerValueAsFloat(field, field ? TDataItem::getValueAsFloat(field) : 0);
}

// Works in numbered steps, where true means that a further step is worthwhile. Step 1 only takes
// the address of mSeries; its value is read from step 2 on, when the section's memory should have
// arrived.
bool TSection::PrefetchOwnValue(int fieldID, int step) const
{
    if (step == 1) {
        PrefetchLine(this);
        if (fieldID != dfSeries)
            return false;
        PrefetchLine(&mSeries);
        return true;
    }
    // The series counts its own steps from 1, so step 2 here is its step 1.
    return fieldID == dfSeries && mSeries && mSeries->PrefetchNames(step - 1);
}

// The same stepping for a credit list: the section first, then the list, then its first entry.
// Step 3 reads the list's count and begin, so calling it before the others would wait for the
// memory the prefetch is meant to fetch ahead.
bool TSection::PrefetchCredits(int fieldID, int step) const
{
    const bool characters = fieldID == dfCharacters;
    const TCreditList* credits = characters ? static_cast<const TCreditList*>(&mCharacters) : &mCredits;
    switch (step) {
    case 1:
        PrefetchLine(this);
        PrefetchLine(characters ? static_cast<const void*>(&mCharacters) : &mCredits);
        return true;
    case 2:
        if (credits)
            PrefetchLine(credits);
        return credits != nullptr;
    case 3:
        if (credits && credits->Count() > 0)
            PrefetchLine(&*credits->begin());
        return false;
    default:
        return false;
    }
}

TLookupItem* TSection::getValueAsLookupItem(TDataField* field, bool inherit)
{
    const int id = FieldIdOf(field);
    // A field that exists for main items alone can have no value in a section, so the owner is
    // asked directly.
    if (inherit && field && field->ListTypes() == TListTypeSet{kListTypeMain} && OwnerItem())
        return OwnerItem()->getValueAsLookupItem(field, true);
    TLookupItem* result = nullptr;
    switch (id) {
    case dfSeries: result = mSeries; break;
    case dfTranslator:
    case dfCoverDesigner:
    // Only the first credit of the role is returned; getValueAsCreditList leads to the others.
    case dfEditor: result = Credits().FindFirstByID(id); break;
    case dfCharacters: result = Characters().FindFirstByID(dfCharacters); break;
    case dfDynRating: result = DynRating(); break;
    default: result = TDataItem::getValueAsLookupItem(field, inherit); break;
    }
    return inherit ? getOwnerValueAsLookupItem(field, result) : result;
}

// For a credit role this is the whole shared list, so the caller must still pick out the role it
// asked for. It is null when that role has no entry, whereas the characters list is returned even
// when empty.
TCreditList* TSection::getValueAsCreditList(TDataField* field, bool inherit)
{
    const int id = FieldIdOf(field);
    TCreditList* result = nullptr;
    if (IsSectionCreditRole(id))
        result = Credits().getCountForRole(id) > 0 ? &Credits() : nullptr;
    else if (id == dfCharacters)
        result = &Characters();
    else
        result = TDataItem::getValueAsCreditList(field, inherit);
    return inherit ? getOwnerValueAsCreditList(field, result) : result;
}

TDataRefList* TSection::getValueAsLookupItemRefList(TDataField* field, bool inherit)
{
    TDataRefList* result = TDataItem::getValueAsLookupItemRefList(field, inherit);
    return inherit ? getOwnerValueAsLookupItemRefList(field, result) : result;
}

// For the series, null or an entry of another type clears the value. The old item and the action
// matter only to the credit lists and the base class, as a single reference is simply replaced.
void TSection::setValueAsLookupItem(TDataField* field, TLookupItem* newItem, TLookupItem* oldItem,
                                    TCreditAction action)
{
    const int id = FieldIdOf(field);
    switch (id) {
    case dfSeries: mSeries = dynamic_cast<TSeriesLookupItem*>(newItem); break;
    case dfTranslator:
    case dfCoverDesigner:
    case dfEditor: Credits().setValueAsLookupItem(id, newItem, oldItem, action); break;
    case dfCharacters: Characters().setValueAsLookupItem(id, newItem, oldItem, action); break;
    case dfUserLookupObsolete1: Obsolete().lookup1 = dynamic_cast<TPersonLookupItem*>(newItem); break;
    case dfUserLookupObsolete2: Obsolete().lookup2 = dynamic_cast<TPersonLookupItem*>(newItem); break;
    default: TDataItem::setValueAsLookupItem(field, newItem, oldItem, action); break;
    }
}

void TSection::setValueFromStringForField(TDataField* field, const QString& text)
{
    switch (FieldIdOf(field)) {
    case dfTitle: mTitle = text; break;
    case dfTitleSort: mTitleSort = text; break;
    case dfSeries:
        // Without a book root there is no series list to look in, and the present series stays.
        if (TBookItemRoot* root = BookItemRoot())
            mSeries = root->SeriesList()->GetLookupItemByName(text);
        break;
    case dfSubTitle: mSubTitle = text; break;
    case dfPageCount: mPageCount = TextToInt(text); break;
    // Both ids write the same number, because the dynamic rating is only a list entry derived from
    // it. Text that is no number gives 0, which is no rating.
    case dfMyRating:
    case dfDynRating: mMyRating = TextToInt(text); break;
    case dfStartPage: mStartPage = TextToInt(text); break;
    case dfNotes: mNotes = text; break;
    case dfPlot: mPlot = text; break;
    default: TDataItem::setValueFromStringForField(field, text); break;
    }
}

bool TSection::CanEditValue(int fieldID)
{
    switch (fieldID) {
    case dfTitle:
    case dfTitleSort:
    case dfSeries:
    case dfTranslator:
    case dfSubTitle:
    case dfPageCount:
    case dfMyRating:
    case dfNotes:
    case dfPlot:
    case dfCoverDesigner:
    case dfEditor:
    case dfCharacters:
    case dfStartPage:
    case dfDynRating: return true;
    default: return TDataItem::CanEditValue(fieldID);
    }
}

bool TSection::LookupItemUsed(TDataField* field, TLookupItem* item, bool recurse, bool inherit)
{
    // The dynamic rating has no stored reference to compare, so the rating's text is held against
    // the item's sort name. A section without a rating uses no entry.
    if (FieldIdOf(field) == dfDynRating) {
        const QString rating = RatingText();
        return !rating.isEmpty() && item && rating == item->SortName();
    }
    return TDataItem::LookupItemUsed(field, item, recurse, inherit);
}

// The three roles fill one list together, so when it is full for translators it is full for
// editors and cover designers too.
bool TSection::IsCreditlimitReached(TDataField* field)
{
    const int id = FieldIdOf(field);
    if (IsSectionCreditRole(id))
        return Credits().IsFull();
    if (id == dfCharacters)
        return Characters().IsFull();
    return TDataItem::IsCreditlimitReached(field);
}

// --- Record ---

void TSection::SaveToStream(TCryptWriter& writer)
{
    // The order and the types written here are the record format: LoadFromStream reads the same
    // sequence without any field marks, so a change on one side alone shifts everything after it.
    TDataItem::SaveToStream(writer);
    writer.WriteStringCrypted(mTitle);
    writer.WriteStringCrypted(mTitleSort);
    // An empty text keeps the place of a former field, which the load reads and drops.
    writer.WriteStringCrypted(QString());
    writer.WriteStringCrypted(mSubTitle);
    writer.WriteStringCrypted(mPlot);
    writer.WriteStringCrypted(mNotes);
    mCredits.SaveToStream(writer);
    writer.WriteInteger(static_cast<std::int32_t>(mMyRating));
    writer.WriteInteger(static_cast<std::int32_t>(mStartPage));
    writer.WriteInteger(static_cast<std::int32_t>(mPageCount));
    mCharacters.SaveToStream(writer);
    // The series goes out as its id, so the load can resolve it only if the root's series list is
    // already filled.
    writer.WriteInteger(static_cast<std::int32_t>(TLookupItem::SafeID(mSeries)));
}

void TSection::LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion)
{
    TDataItem::LoadFromStream(reader, baseVersion, appVersion);
    // Titles and notes are mostly a story's own: only short texts that many
    // records repeat go through the shared read.
    mTitle = reader.ReadStringCrypted();
    mTitleSort = reader.ReadStringCrypted();
    reader.ReadStringCrypted(); // obsolete
    mSubTitle = reader.ReadStringCryptedShared();
    mPlot = reader.ReadStringCrypted();
    mNotes = reader.ReadStringCrypted();
    mCredits.LoadFromStreamHoldingCredits(reader, baseVersion, appVersion);
    mMyRating = reader.ReadInteger();
    mStartPage = reader.ReadInteger();
    mPageCount = reader.ReadInteger();
    TBookItemRoot* root = BookItemRoot();
    // Records before version 240 have four more values between the page count and the characters.
    // The save no longer writes them, so what it writes must carry version 240 or higher.
    if (baseVersion < 240) {
        TObsoleteUserFields& obsolete = Obsolete();
        obsolete.text1 = reader.ReadStringCrypted();
        obsolete.text2 = reader.ReadStringCrypted();
        // Both ids are read before the root is checked: skipping them without a root would leave
        // the reader in the wrong place for the characters.
        const int lookup1 = reader.ReadInteger();
        const int lookup2 = reader.ReadInteger();
        if (root) {
            obsolete.lookup1 = dynamic_cast<TPersonLookupItem*>(root->UserLookupObsolete1List()->FindByID(lookup1));
            obsolete.lookup2 = dynamic_cast<TPersonLookupItem*>(root->UserLookupObsolete2List()->FindByID(lookup2));
        }
    }
    mCharacters.LoadFromStreamHoldingCredits(reader, baseVersion, appVersion);
    const int seriesID = reader.ReadInteger();
    // Without a book root the id has still been read, but the section ends up without a series.
    mSeries = root ? dynamic_cast<TSeriesLookupItem*>(root->SeriesList()->FindByID(seriesID)) : nullptr;
    if (baseVersion < 240)
        ConvertUserDefinedValues();
}

// Serves the load of old records, after the obsolete fields were read. The lookups are handed over
// by name rather than by pointer, and the new fields apply to main items as well as sections.
void TSection::ConvertUserDefinedValues()
{
    const TListTypeSet listTypes{kListTypeMain, kListTypeSection};
    const QString text = QStringLiteral("string");
    const QString lookup = QStringLiteral("lookup");
    ConvertObsoleteFieldToUserDefined(dfUserTextObsolete1, UserTextObsolete1(), text, listTypes);
    ConvertObsoleteFieldToUserDefined(dfUserTextObsolete2, UserTextObsolete2(), text, listTypes);
    ConvertObsoleteFieldToUserDefined(dfUserLookupObsolete1, TLookupItem::SafeName(UserLookupObsolete1()), lookup, listTypes);
    ConvertObsoleteFieldToUserDefined(dfUserLookupObsolete2, TLookupItem::SafeName(UserLookupObsolete2()), lookup, listTypes);
}

// --- XML ---

void TSection::AddToXMLNode(TXmlElement& element, int level)
{
    AddInheritableXMLElement(element, QStringLiteral("title"), dfTitle);
    AddInheritableXMLElement(element, QStringLiteral("titlesort"), dfTitleSort);
    AddInheritableXMLElement(element, QStringLiteral("subtitle"), dfSubTitle);
    AddInheritableXMLElement(element, QStringLiteral("plot"), dfPlot);
    AddInheritableXMLElement(element, QStringLiteral("notes"), dfNotes);
    const int rating = getValueAsIntegerByID(dfMyRating);
    // The rating counts as inherited when it differs from the section's own: own 0 with 8 coming
    // from the owner writes 8 with the mark, own 7 writes 7 without it.
    AddXMLInheritableChildElement(element, QStringLiteral("myrating"), QString::number(rating), rating != mMyRating);
    TXmlElement dynRating = element.AppendChild(QStringLiteral("dynmyrating"));
    TLookupItem::SafeAddToXML(DynRating(), dynRating, level);
    AddInheritableXMLElement(element, QStringLiteral("startpage"), dfStartPage);
    // 0 is a page count of its own; only none (-1) is left out.
    if (mPageCount >= 0)
        AddXMLChildElement(element, QStringLiteral("pagecount"), QString::number(mPageCount));
    // The credits and characters elements are written even when their lists are empty; the series
    // element appears only when a series is set.
    TXmlElement credits = element.AppendChild(QStringLiteral("credits"));
    Credits().AddRefListToXMLNode(credits, QStringLiteral("credit"), level);
    TXmlElement characters = element.AppendChild(QStringLiteral("characters"));
    Characters().AddRefListToXMLNode(characters, QStringLiteral("character"), level);
    if (mSeries) {
        TXmlElement series = element.AppendChild(QStringLiteral("series"));
        mSeries->AddToXMLNode(series, 0);
    }
    AddUserValuesToXMLNode(*this, element, level);
}

// A value is marked as inherited when it shows something although the section's own is empty.
// LoadFromXMLNode relies on the mark, or a written and reloaded section would keep the owner's
// notes as its own.
void TSection::AddInheritableXMLElement(TXmlElement& element, const QString& tag, int fieldID)
{
    const QString shown = getValueAsStringByID(fieldID, true);
    AddXMLInheritableChildElement(element, tag, shown,
                                  !shown.isEmpty() && getValueAsStringByID(fieldID, false).isEmpty());
}

void TSection::LoadFromXMLNode(const TXmlElement& element, bool overwrite)
{
    LoadUserDefinedValuesFromXMLNode(element, overwrite);
    // A value the writer took from the owner is not read as the section's own.
    if (overwrite || mTitleSort.isEmpty())
        mTitleSort = GetXMLOwnElementText(element, QStringLiteral("titlesort"));
    if (overwrite || mNotes.isEmpty())
        mNotes = GetXMLOwnElementText(element, QStringLiteral("notes"));
    // Without overwrite only a value that is still none is filled.
    if (overwrite || mMyRating == 0)
        mMyRating = TextToInt(GetXMLOwnElementText(element, QStringLiteral("myrating")));
    if (overwrite || mStartPage == 0)
        mStartPage = TextToInt(GetXMLOwnElementText(element, QStringLiteral("startpage")));
    const TListTypeSet items{kListTypeMain};
    // These older tags become user-defined text fields named after the tag, for main items only.
    // Empty ones are skipped so that no field is created for nothing, and overwrite plays no part
    // here.
    for (const QString& tag : {QStringLiteral("usertext1"), QStringLiteral("usertext2")}) {
        const QString value = DirectText(element, tag);
        if (value.isEmpty())
            continue;
        if (TUserDefinedValue* userValue = AddUserDefinedValue(tag, QStringLiteral("string"), items))
            userValue->SetValueFromString(value);
    }
    // The lookup tags hold an element of their own, whose displayname child carries the value.
    for (const QString& tag : {QStringLiteral("userlookup1"), QStringLiteral("userlookup2")}) {
        const TXmlElement child = element.FirstChildElement(tag);
        const QString value = child.isNull() ? QString() : DirectText(child, QStringLiteral("displayname"));
        if (value.isEmpty())
            continue;
        if (TUserDefinedValue* userValue = AddUserDefinedValue(tag, QStringLiteral("lookup"), items))
            userValue->SetValueFromString(value);
    }
}

// Writes only for the two types tested here, and only the section's own values, never the owner's.
void TSection::AddToXMLFile(QIODevice& stream, TXMLType xmlType, bool)
{
    if (xmlType != xmlTessel && xmlType != xmlSubmit)
        return;
    const auto text = [this](int fieldID) { return getValueAsStringByID(fieldID, false); };
    // A section without a sort title sends its title instead.
    const QString sortTitle = text(dfTitleSort).isEmpty() ? text(dfTitle) : text(dfTitleSort);
    WriteXMLElement(QStringLiteral("title"), text(dfTitle), stream);
    WriteXMLElement(QStringLiteral("subtitle"), text(dfSubTitle), stream);
    WriteXMLElement(QStringLiteral("titlesort"), sortTitle, stream);
    WriteXMLElement(QStringLiteral("pagecount"), text(dfPageCount), stream);
    // A submission ends after the plot, so notes and rating are left out of it.
    if (xmlType == xmlSubmit) {
        WriteXMLElement(QStringLiteral("plot"), text(dfPlot), stream);
        return;
    }
    WriteXMLCDataElement(QStringLiteral("notes"), text(dfNotes), stream);
    WriteXMLCDataElement(QStringLiteral("plot"), text(dfPlot), stream);
    // A rating of 0 passes this test but is handed over as an empty text, since 0 reads as no
    // rating.
    if (mMyRating >= 0)
        WriteXMLElement(QStringLiteral("myrating"), text(dfMyRating), stream);
}

// --- TSectionList ---

TSection* TSectionList::getItem(int index) const
{
    // An entry that is not a section comes back as null.
    return dynamic_cast<TSection*>(TDataList::getItem(index));
}

// The section gets the list's owner as its own, which is how it later finds its book item. The
// plain pointer is taken before the move empties the unique_ptr; the list owns the section, so the
// caller must not delete it.
TDataItem* TSectionList::AddNew()
{
    auto section = std::make_unique<TSection>(mOwner, this);
    TDataItem* raw = section.get();
    AddOwned(std::move(section));
    return raw;
}
