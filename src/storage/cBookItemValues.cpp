// The book item's values by field id, its item XML and its XML text output.
#include "storage/cBookItem.h"

#include "model/XmlValues.h"
#include "model/cCredits.h"
#include "model/cDataFields.h"
#include "model/cItemLookAhead.h"
#include "model/cLookupRefLists.h"
#include "model/cPartialDate.h"
#include "model/cURLItem.h"
#include "services/DateUtils.h"
#include "services/FormatSettings.h"
#include "services/LocalisedTexts.h"
#include "services/TextUtils.h"
#include "services/XmlUtils.h"
#include "storage/cBookItemMetaInfo.h"
#include "storage/cBookItemRoot.h"
#include "storage/cBookLookups.h"
#include "storage/cSection.h"

#include <cmath>

using namespace BookFieldID;

namespace {

// No BookFieldID constant is -1, so a null field matches no case in the switches below and ends in
// the TDataItem version of the method.
int FieldIdOf(const TDataField* field)
{
    return field ? field->RawID() : -1;
}

// The series field whose item text, and so first letter, is the item's
// series sort string (GetSeriesSortString): a function of the series alone.
bool IsSeriesBySortString(TDataField* field)
{
    if (FieldIdOf(field) != dfSeries || !field->IsLookupKind())
        return false;
    // The cast relies on the IsLookupKind test above. The remaining conditions make sure the field
    // holds a single series and really sorts by the series sort string; otherwise the letter could
    // depend on more than the series.
    auto* series = static_cast<TLookupDataField*>(field);
    return series->MaxSize() == 1 && series->SortFieldID() == dfSortFieldForSeries && series->SortField();
}

QString DirectText(const TXmlElement& element, const QString& tag)
{
    return GetXMLElementText(element, tag, true);
}

// Fields the main section answers for the item.
bool IsMainSectionField(int fieldID)
{
    // Only getValueAsString goes by this list. The integer, lookup and setting methods name their
    // main section fields themselves, so a new field has to be considered there as well.
    switch (fieldID) {
    case dfTitle:
    case dfTitleSort:
    case dfSeries:
    case dfTranslator:
    case dfCoverDesigner:
    case dfEditor:
    case dfSubTitle:
    case dfPageCount:
    case dfMyRating:
    case dfNotes:
    case dfPlot:
    case dfCharacters:
    case dfStartPage:
    case dfDynRating: return true;
    default: return false;
    }
}

bool IsCreditField(int fieldID)
{
    return fieldID == dfTranslator || fieldID == dfCoverDesigner || fieldID == dfEditor || fieldID == dfCharacters;
}

// The program's decimal separator set to "." while an object lives.
class TPointDecimalScope {
public:
    // The setting is shared by the whole program, so the old separator is kept and put back by the
    // destructor, also when the block is left early. Nested objects work too: the inner one saves
    // and restores the point.
    TPointDecimalScope() : mSaved(AppFormatSettings().decimalSeparator)
    {
        AppFormatSettings().decimalSeparator = QLatin1Char('.');
    }
    ~TPointDecimalScope() { AppFormatSettings().decimalSeparator = mSaved; }
    // A copy would put the separator back a second time, at the end of its own life.
    TPointDecimalScope(const TPointDecimalScope&) = delete;
    TPointDecimalScope& operator=(const TPointDecimalScope&) = delete;

private:
    QChar mSaved;
};

void AddObjectElement(TXmlElement& element, const QString& tag, TLookupItem* item)
{
    // A value that is not set writes no element at all, and readLookup in LoadFromXMLNode leaves
    // the item's value alone when the element is missing.
    if (!item)
        return;
    TXmlElement child = element.AppendChild(tag);
    item->AddToXMLNode(child, 0);
}

} // namespace

// --- Values by field id ---

QString TBookItem::getValueAsString(TDataField* field, bool inherit)
{
    // Main section fields are sorted out first, then the lookups with a single value, and the
    // switch takes the rest. A book without a main section answers those fields with an empty
    // text.
    const int id = FieldIdOf(field);
    if (IsMainSectionField(id))
        return mMainSection ? mMainSection->getValueAsString(field, false) : QString();
    if (HasSingleLookup(id))
        return TLookupItem::SafeName(SingleLookup(id));
    switch (id) {
    case dfGenre: return mGenre.DisplayAll();
    case dfCoverFront: return mCoverFront;
    case dfCoverBack: return mCoverBack;
    case dfPurchasePrice:
    case dfCurrentPrice:
    case dfCoverPrice: {
        // An unset price and a price of 0 both show as empty text, so the text alone cannot tell
        // them apart.
        const TMoney price = *PriceOfField(id);
        return price > 0 ? CurrencyToText(price) : QString();
    }
    case dfPurchaseDate:
    case dfPublicationDate: return DateOfField(id)->GetDisplayString();
    // The marker for a missing number shows as empty text; getValueAsInteger returns the marker
    // itself.
    case dfIssueNr: return mIssueNr != kNoIssueNr ? QString::number(mIssueNr) : QString();
    case dfISBN: return mISBN;
    case dfRare: return TriStateToStr(mRare);
    case dfPurchaseYear:
    case dfPublicationYear: return TLookupItem::SafeName(AsLookupItem(DateOfField(id)->Year()));
    case dfLinks: return mLinks.DisplayAll();
    case dfTag: return mTag.DisplayAll();
    case dfBackDrop: return GetBackdrop();
    case dfSortFieldForTitle: return GetSortTitleString();
    case dfSortFieldForSeries: return GetSeriesSortString();
    case dfDynCollectionStatus: return TLookupItem::SafeName(GetDynCollectionStatus());
    default: return TDataItem::getValueAsString(field, inherit);
    }
}

int TBookItem::getValueAsInteger(TDataField* field)
{
    switch (const int id = FieldIdOf(field)) {
    // The main section's own values: asking the section would ask this item
    // back for a value it does not hold.
    case dfPageCount: return mMainSection ? mMainSection->PageCount() : -1;
    // A missing main section reads as -1 pages, but as 0 for the rating and the start page.
    case dfMyRating: return mMainSection ? mMainSection->MyRating() : 0;
    case dfStartPage: return mMainSection ? mMainSection->StartPage() : 0;
    case dfIssueNr: return mIssueNr;
    case dfPublicationYear: {
        bool ok = false;
        // The year is a pick list entry, so its number is read from the name: "1987" gives 1987,
        // while a missing year or a name that is no number gives 0.
        const int year = TLookupItem::SafeName(AsLookupItem(DateOfField(id)->Year())).toInt(&ok);
        return ok ? year : 0;
    }
    default: return TDataItem::getValueAsInteger(field);
    }
}

int TBookItem::getValueAsBool(TDataField* field)
{
    // An int and not a bool, because mRare has a third state besides yes and no.
    return FieldIdOf(field) == dfRare ? static_cast<int>(mRare) : TDataItem::getValueAsBool(field);
}

TDateTime TBookItem::getValueAsDateTime(TDataField* field)
{
    const int id = FieldIdOf(field);
    if (id == dfPurchaseDate || id == dfPublicationDate)
        return DateOfField(id)->GetExactDate();
    return TDataItem::getValueAsDateTime(field);
}

TPartialDate* TBookItem::getValueAsPartialDate(TDataField* field)
{
    const int id = FieldIdOf(field);
    // This is the item's own date, not a copy: a change made through the pointer changes the item.
    if (id == dfPurchaseDate || id == dfPublicationDate)
        return DateOfField(id);
    return TDataItem::getValueAsPartialDate(field);
}

double TBookItem::getValueAsFloat(TDataField* field)
{
    // PriceOfField gives null for a field that is no price. Money is held in ten-thousandths, so
    // 125000 becomes 12.5.
    if (const TMoney* price = PriceOfField(FieldIdOf(field)))
        return static_cast<double>(*price) / 10000.0;
    return TDataItem::getValueAsFloat(field);
}

TCreditList* TBookItem::getValueAsCreditList(TDataField* field, bool inherit)
{
    const int id = FieldIdOf(field);
    // Characters and the other credits are in two lists of the main section; the casts give both
    // branches of the conditional the same type. Without a main section the base class answers.
    if (IsCreditField(id) && mMainSection)
        return id == dfCharacters ? static_cast<TCreditList*>(&mMainSection->Characters())
                                  : static_cast<TCreditList*>(&mMainSection->Credits());
    return TDataItem::getValueAsCreditList(field, inherit);
}

TDataRefList* TBookItem::getValueAsLookupItemRefList(TDataField* field, bool inherit)
{
    switch (FieldIdOf(field)) {
    case dfGenre: return &mGenre;
    case dfTag: return &mTag;
    default: return TDataItem::getValueAsLookupItemRefList(field, inherit);
    }
}

bool TBookItem::FirstLetterValue(TDataField* field, TLookupItem*& value)
{
    // This test has to be the same as in FirstLetterTextOfValue, because the value handed out here
    // is the one that method turns into text.
    if (!IsSeriesBySortString(field))
        return TDataItem::FirstLetterValue(field, value);
    // A null value together with true means that the item has no series, which is an answer too.
    // As the text depends on the series alone, items of one series share it.
    value = mMainSection ? mMainSection->Series() : nullptr;
    return true;
}

QString TBookItem::FirstLetterTextOfValue(TDataField* field, TLookupItem* value)
{
    if (!IsSeriesBySortString(field))
        return TDataItem::FirstLetterTextOfValue(field, value);
    // The cast turns null into null, so SeriesSortStringOf also gets the case of an item without a
    // series.
    return SeriesSortStringOf(dynamic_cast<TSeriesLookupItem*>(value));
}

// Reads a value into the cache in steps counted from 1; the result tells whether a further step is
// worth asking for. A step follows only pointers that an earlier one has fetched: for the format,
// step 1 loads the line holding mFormat, and step 2 reads that pointer and passes step 1 on to the
// names of the value.
bool TBookItem::PrefetchValue(TDataField* field, int step)
{
    const int id = FieldIdOf(field);
    // The date is held in place: step 1 is the date itself.
    if (const TPartialDate* date = DateOfField(id))
        return date->Prefetch(step);
    if (HasSingleLookup(id)) {
        if (step != 1) {
            TLookupItem* value = SingleLookup(id);
            return value && value->PrefetchNames(step - 1);
        }
        // The id is not looked at here: the lines of mFormat and mLocation are fetched whichever
        // single lookup is wanted.
        PrefetchLine(&mFormat);
        PrefetchLine(&mLocation);
        return true;
    }
    if (const TMoney* price = PriceOfField(id)) {
        // The price is stored in the item itself, so one step is enough and false ends the
        // sequence.
        if (step == 1)
            PrefetchLine(price);
        return false;
    }
    switch (id) {
    // These values are in the main section, which is one pointer further away than the item's own
    // members.
    case dfSeries:
    case dfTranslator:
    case dfCoverDesigner:
    case dfEditor:
    case dfCharacters:
    case dfDynRating:
    case dfPageCount:
    case dfMyRating:
    case dfStartPage: return PrefetchMainSectionValue(id, step);
    case dfIssueNr:
    case dfRare:
        if (step == 1)
            PrefetchLine(id == dfIssueNr ? static_cast<const void*>(&mIssueNr) : &mRare);
        return false;
    default:
        return IsCreditField(id) ? PrefetchMainSectionCredits(id, step) : TDataItem::PrefetchValue(field, step);
    }
}

bool TBookItem::PrefetchMainSectionCredits(int fieldID, int step) const
{
    if (step == 1) {
        PrefetchLine(&mMainSection);
        return true;
    }
    return mMainSection && mMainSection->PrefetchCredits(fieldID, step - 1);
}

bool TBookItem::PrefetchMainSectionValue(int fieldID, int step) const
{
    // The first step fetches only the pointer to the main section. Reading through it at once
    // would wait for the very memory this is meant to load.
    if (step == 1) {
        PrefetchLine(&mMainSection);
        return true;
    }
    // The section counts its own steps from 1, so the item's step 2 is the section's step 1.
    // Without a main section the sequence ends here.
    return mMainSection && mMainSection->PrefetchOwnValue(fieldID, step - 1);
}

TLookupItem* TBookItem::getValueAsLookupItem(TDataField* field, bool inherit)
{
    const int id = FieldIdOf(field);
    if (HasSingleLookup(id))
        return SingleLookup(id);
    switch (id) {
    // A field with several values answers with the first one; getValueAsLookupItemRefList gives
    // the whole list.
    case dfGenre: return mGenre.FindFirst();
    case dfTag: return mTag.FindFirst();
    case dfSeries:
    case dfTranslator:
    case dfCoverDesigner:
    case dfEditor:
    case dfCharacters:
    case dfDynRating: return mMainSection ? mMainSection->getValueAsLookupItem(field, false) : nullptr;
    case dfPurchaseYear:
    case dfPublicationYear: return AsLookupItem(DateOfField(id)->Year());
    case dfDynCollectionStatus: return GetDynCollectionStatus();
    default: return TDataItem::getValueAsLookupItem(field, inherit);
    }
}

void TBookItem::setValueAsLookupItem(TDataField* field, TLookupItem* newItem, TLookupItem* oldItem,
                                     TCreditAction action)
{
    const int id = FieldIdOf(field);
    // A field with one value is simply set: the old item and the action matter only for the lists
    // below, which have to know what to replace, add or remove.
    if (HasSingleLookup(id)) {
        SetSingleLookup(id, newItem);
        return;
    }
    switch (id) {
    case dfGenre: mGenre.setValueAsLookupItem(newItem, oldItem, action); break;
    case dfTag: mTag.setValueAsLookupItem(newItem, oldItem, action); break;
    case dfSeries:
    case dfTranslator:
    case dfCoverDesigner:
    case dfEditor:
    case dfCharacters:
    case dfUserLookupObsolete1:
    case dfUserLookupObsolete2:
        // Without a main section there is nowhere to keep the value, and the call does nothing.
        if (mMainSection)
            mMainSection->setValueAsLookupItem(field, newItem, oldItem, action);
        break;
    case dfPurchaseYear:
    // Only the year part goes in through this field; the date object itself stays the same.
    case dfPublicationYear: DateOfField(id)->SetYear(newItem); break;
    default: TDataItem::setValueAsLookupItem(field, newItem, oldItem, action); break;
    }
}

void TBookItem::setValueFromStringForField(TDataField* field, const QString& text)
{
    const int id = FieldIdOf(field);
    // These fields hold pick list entries, so the text has to be turned into an entry first.
    if (HasSingleLookup(id) || id == dfSeries || id == dfPurchaseYear || id == dfPublicationYear) {
        setLookupItemValueFromStringByID(id, text);
        return;
    }
    switch (id) {
    case dfTitle:
    case dfTitleSort:
    case dfSubTitle:
    case dfNotes:
    case dfPlot:
    case dfPageCount:
    case dfMyRating:
    case dfDynRating:
    case dfStartPage:
        // Dropped without a main section, as in setValueAsLookupItem.
        if (mMainSection)
            mMainSection->setValueFromStringForField(field, text);
        break;
    case dfCoverFront: mCoverFront = text; break;
    case dfCoverBack: mCoverBack = text; break;
    case dfISBN: mISBN = text; break;
    // The text is read with the program's current decimal separator, so the caller has to supply
    // it in that form. The fallback is 0, which shows as empty text but is a different value from
    // kNoPrice.
    case dfPurchasePrice:
    case dfCurrentPrice:
    case dfCoverPrice:
        // A price too large for money reads like a text that is no price.
        *PriceOfField(id) = PriceTextToMoney(text, AppFormatSettings().decimalSeparator).value_or(0);
        break;
    case dfPurchaseDate:
    case dfPublicationDate: DateOfField(id)->SetFromString(text); break;
    case dfIssueNr: {
        bool ok = false;
        // The whole text has to be a number: " 12 " gives 12, while "12a" or an empty text gives
        // the marker for no number.
        const int number = text.trimmed().toInt(&ok);
        mIssueNr = ok ? number : kNoIssueNr;
        break;
    }
    case dfRare:
        // Exactly the localised word; other spellings are no.
        mRare = text == LangText(QStringLiteral("IDS_82"), QStringLiteral("Yes")) ? cbChecked : cbUnchecked;
        break;
    case dfBackDrop: SetBackdrop(text); break;
    case kFieldCollectionStatus:
    case dfDynCollectionStatus:
        // Both status ids end in this one call, and the text is read as a value of
        // kFieldCollectionStatus for either of them.
        SetCollectionStatus(static_cast<TCollectionStatus>(
            getEnumeratedValueFromString(kFieldCollectionStatus, text, static_cast<int>(mCollectionStatus))));
        break;
    default: TDataItem::setValueFromStringForField(field, text); break;
    }
}

bool TBookItem::CanEditValue(int fieldID)
{
    // The numbers are the values of the BookFieldID constants, from 3 for dfTitle to 221 for
    // dfDynCollectionStatus. The obsolete user fields 53 to 56 and the sort fields 68 and 69 are
    // not listed, so the base class decides about them.
    switch (fieldID) {
    case 3: case 4: case 6: case 7: case 8: case 10: case 11: case 13: case 15:
    case 17: case 18: case 19: case 20: case 21: case 22: case 23: case 24: case 25: case 26: case 27:
    case 29: case 30: case 31: case 38: case 39: case 47: case 48: case 49: case 50: case 51: case 52:
    case 57: case 58: case 59: case 61: case 65: case 66: case 67: case 210: case 221: return true;
    default: return TDataItem::CanEditValue(fieldID);
    }
}

bool TBookItem::IsCreditlimitReached(TDataField* field)
{
    const int id = FieldIdOf(field);
    // The genre list knows its own limit; credits are left to the main section, which holds them.
    if (id == dfGenre)
        return mGenre.IsFull();
    if (IsCreditField(id) && mMainSection)
        return mMainSection->IsCreditlimitReached(field);
    return TDataItem::IsCreditlimitReached(field);
}

void TBookItem::updateFileref(TDataField* field, const QString& path)
{
    switch (FieldIdOf(field)) {
    case dfCoverFront:
        // The path has to be stored before CreateThumbnail runs, because that call is given no
        // path and can only work from the item's state.
        mCoverFront = path;
        CreateThumbnail();
        break;
    case dfCoverBack: mCoverBack = path; break;
    case dfBackDrop: mBackdrop = path; break;
    // A field that holds no image path of the item is ignored and does not go to the base class.
    default: break;
    }
}

void TBookItem::UpdateYearList(TDataField* field, TLookupListInfo* listInfo)
{
    TDataItem::UpdateYearList(field, listInfo);
    // The field plays no part here: when the list info is that of the years, both dates change
    // over together, so that neither keeps using the former list.
    if (listInfo && listInfo->RawID() == BookListID::Year) {
        mPurchaseDate.ReplaceYearList(listInfo->List(), false);
        mPublicationDate.ReplaceYearList(listInfo->List(), false);
    }
}

void TBookItem::UpdateValueAsLookupItem(TDataField* field, TLookupItem* oldItem, TLookupItem* newItem)
{
    if (!field)
        return;
    // A field can belong to the item and to its sections at once, so the two tests are independent
    // and both branches may run.
    if (field->ListTypes().Contains(kListTypeMain))
        TDataItem::UpdateValueAsLookupItem(field, oldItem, newItem);
    // Without this walk, a section would go on referring to the old item after it has been
    // replaced.
    if (field->ListTypes().Contains(kListTypeSection) && mSectionList)
        for (TDataItem* section : *mSectionList)
            section->UpdateValueAsLookupItem(field, oldItem, newItem);
}

void TBookItem::CollectLookupItems(TDataField* field, std::vector<TLookupItem*>& values)
{
    if (!field)
        return;
    // Visits the same places as UpdateValueAsLookupItem, and the two should stay alike: a value
    // found in one place but not replaced there would be left over.
    if (field->ListTypes().Contains(kListTypeMain))
        TDataItem::CollectLookupItems(field, values);
    if (field->ListTypes().Contains(kListTypeSection) && mSectionList)
        for (TDataItem* section : *mSectionList)
            section->CollectLookupItems(field, values);
}

void TBookItem::AddLookupRefCount(TDataField* field, bool recurse, bool inherit, bool exclude, int& counter)
{
    const int id = FieldIdOf(field);
    // The root only for the dynamic lists (a folder count runs this for
    // every item).
    if (id == dfDynRating) {
        TBookItemRoot* root = BookItemRoot();
        // The rating is a text that is looked up by name in the root's list. An empty one raises
        // the counter of items without a value; one that the list does not have is counted
        // nowhere.
        const QString rating = getValueAsString(field, true);
        if (rating.isEmpty())
            ++counter;
        else if (TLookupItem* value = root ? root->DynRatingList()->GetLookupItemByName(rating) : nullptr)
            value->IncRefCount();
    } else if (id == dfDynCollectionStatus) {
        // Unlike the rating, an empty status does not raise the counter of items without a value.
        const QString status = getValueAsString(field, inherit);
        TBookItemRoot* root = BookItemRoot();
        TSortLookupList* statuses = root ? root->DynCollectionStatusList() : nullptr;
        if (!status.isEmpty() && statuses)
            if (TLookupItem* value = statuses->GetLookupItemByName(status))
                value->IncRefCount();
    } else {
        TDataItem::AddLookupRefCount(field, recurse, inherit, exclude, counter);
    }
    // The sections add their values on top of the item's own. RefreshLookupFieldRefCount passes
    // false for recurse, so its counts stay at one item each.
    if (recurse && mSectionList)
        for (TDataItem* section : *mSectionList)
            section->AddLookupRefCount(field, recurse, inherit, exclude, counter);
}

bool TBookItem::LookupItemUsed(TDataField* field, TLookupItem* item, bool recurse, bool inherit)
{
    bool result = false;
    if (FieldIdOf(field) == dfDynCollectionStatus) {
        // The dynamic status is compared by text with the sort name of the entry, not by pointer.
        const QString status = getValueAsString(field, false);
        result = !status.isEmpty() && item && status == item->SortName();
    } else {
        // The item itself is asked without inheritance whatever the caller wants; the caller's
        // flag goes on to the sections only.
        result = TDataItem::LookupItemUsed(field, item, recurse, false);
    }
    // The sections are searched only when the item does not use the value, and the first hit ends
    // the search.
    if (!result && recurse && mSectionList)
        for (TDataItem* section : *mSectionList)
            if (section->LookupItemUsed(field, item, recurse, inherit))
                return true;
    return result;
}

// --- Item XML ---

void TBookItem::AddToXMLNode(TXmlElement& element, int level)
{
    // Inheritance is switched off, so that the XML holds the item's own values.
    const auto text = [this](int fieldID) { return getValueAsStringByID(fieldID, false); };
    AddXMLChildElement(element, QStringLiteral("id"), text(kFieldID));
    AddXMLChildElement(element, QStringLiteral("index"), text(kFieldIndex));
    // Appended even without a main section, in which case the element stays empty.
    TXmlElement main = element.AppendChild(QStringLiteral("mainsection"));
    if (mMainSection)
        mMainSection->AddToXMLNode(main, level);
    // The number goes out beside the name because LoadFromXMLNode reads listid first; the name
    // alone would not bring the status back.
    AddXMLChildElementWithAttribute(element, QStringLiteral("collectionstatus"), CollectionStatusName(mCollectionStatus),
                                    QStringLiteral("listid"), static_cast<int>(mCollectionStatus));
    TXmlElement dynStatus = element.AppendChild(QStringLiteral("dyncollectionstatus"));
    TLookupItem::SafeAddToXML(GetDynCollectionStatus(), dynStatus, level);
    // The attribute carries the state as a number, and a value beyond the known states is written
    // as 0. Reading takes "1" alone as yes.
    AddXMLChildElementWithAttribute(element, QStringLiteral("rare"), text(dfRare), QStringLiteral("boolvalue"),
                                    mRare <= cbGrayed ? static_cast<int>(mRare) : 0);
    AddObjectElement(element, QStringLiteral("format"), mFormat);
    AddObjectElement(element, QStringLiteral("publisher"), mPublisher);
    AddObjectElement(element, QStringLiteral("printedby"), mPrintedBy);
    AddObjectElement(element, QStringLiteral("country"), mCountry);
    AddObjectElement(element, QStringLiteral("language"), mLanguage);
    AddObjectElement(element, QStringLiteral("store"), mStore);
    {
        // The block limits the point separator to the price texts; the program's own separator is
        // back before the dates are written.
        const TPointDecimalScope point;
        const std::pair<int, const char*> prices[] = {
            {dfPurchasePrice, "purchaseprice"}, {dfCurrentPrice, "currentprice"}, {dfCoverPrice, "coverprice"}};
        for (const auto& [fieldID, tag] : prices) {
            const TMoney price = *PriceOfField(fieldID);
            // An unset price and a price of 0 write neither element. A price of 125000 writes its
            // text and a second element, such as purchasepricefloat, with "12.50".
            if (price <= 0)
                continue;
            AddXMLChildElement(element, QString::fromLatin1(tag), text(fieldID));
            AddXMLChildElement(element, QString::fromLatin1(tag) + QStringLiteral("float"),
                               QString::asprintf("%.2f", static_cast<double>(price) / 10000.0));
        }
    }
    // The date elements are there even when the date is empty, unlike the lookups around them.
    TXmlElement purchaseDate = element.AppendChild(QStringLiteral("purchasedate"));
    mPurchaseDate.AddToXMLNode(purchaseDate, level);
    AddObjectElement(element, QStringLiteral("owner"), mOwnerPerson);
    AddXMLChildElement(element, QStringLiteral("issuenr"), text(dfIssueNr));
    TXmlElement publicationDate = element.AppendChild(QStringLiteral("publicationdate"));
    mPublicationDate.AddToXMLNode(publicationDate, level);
    AddXMLChildElement(element, QStringLiteral("isbn"), mISBN.Get());
    AddObjectElement(element, QStringLiteral("location"), mLocation);
    TXmlElement genres = element.AppendChild(QStringLiteral("genres"));
    mGenre.AddRefListToXMLNode(genres, QStringLiteral("genre"), level);
    TXmlElement tags = element.AppendChild(QStringLiteral("tags"));
    mTag.AddRefListToXMLNode(tags, QStringLiteral("tag"), level);
    TXmlElement links = element.AppendChild(QStringLiteral("links"));
    mLinks.AddRefListToXMLNode(links, QStringLiteral("link"), level);
    TXmlElement lastModified = element.AppendChild(QStringLiteral("lastmodified"));
    AddXMLChildElement(lastModified, QStringLiteral("date"), text(dfLastModified));
    // LoadFromXMLNode takes the moment from the timestamp child and does not read the date text
    // beside it.
    TXmlElement dateAdded = element.AppendChild(QStringLiteral("dateadded"));
    AddXMLChildElement(dateAdded, QStringLiteral("date"), text(dfDateAdded));
    // The shown date does not read back in every language; the moment does.
    if (mDateAdded != 0 && IsPossibleDate(mDateAdded))
        AddXMLChildElement(dateAdded, QStringLiteral("timestamp"), QString::number(DateTimeToUnixUTC(mDateAdded)));
    AddXMLChildElement(element, QStringLiteral("thumbfilepath"), text(dfThumbFilePath));
    AddXMLChildElementWithAttribute(element, QStringLiteral("shoulduploadfrontcover"), text(dfShouldUploadFrontCover),
                                    QStringLiteral("boolvalue"),
                                    ShouldUploadUserFrontCover() ? QStringLiteral("True") : QStringLiteral("False"));
    AddXMLChildElementWithAttribute(element, QStringLiteral("shoulduploadbackcover"), text(dfShouldUploadbackCover),
                                    QStringLiteral("boolvalue"),
                                    ShouldUploadUserBackCover() ? QStringLiteral("True") : QStringLiteral("False"));
    // Only an item with loan information gets this element.
    if (TDataItem* loanInfo = LoanInfo()) {
        TXmlElement loan = element.AppendChild(QStringLiteral("loan"));
        loanInfo->AddToXMLNode(loan, 0);
    }
    TXmlElement sections = element.AppendChild(QStringLiteral("sections"));
    if (mSectionList)
        mSectionList->AddRefListToXMLNode(sections, QStringLiteral("section"), level);
    AddUserValuesToXMLNode(*this, element, level);
}

// With overwrite the XML replaces what the item has, and without it mostly fills the gaps. The
// collection status is an exception: when the XML gives one, it is taken in both cases.
void TBookItem::LoadFromXMLNode(const TXmlElement& element, bool overwrite)
{
    LoadUserDefinedValuesFromXMLNode(element, overwrite);
    if (overwrite) {
        bool ok = false;
        const int index = DirectText(element, QStringLiteral("index")).trimmed().toInt(&ok);
        // With overwrite, a missing or unreadable index becomes 0.
        mIndex = ok ? index : 0;
    }
    // The listid attribute has priority and the element's text is the fallback; when both are
    // empty the item keeps its status.
    QString status = GetXMLChildAttribute(element, QStringLiteral("collectionstatus"), QStringLiteral("listid"));
    if (status.isEmpty())
        status = DirectText(element, QStringLiteral("collectionstatus"));
    if (!status.isEmpty()) {
        bool ok = false;
        // Only a number selects a status. A word, such as a localised name without a listid,
        // counts as in the collection.
        const int value = status.trimmed().toInt(&ok);
        // A number outside the seven statuses is ignored, never stored.
        if (!ok)
            mCollectionStatus = csInCollection;
        else if (value >= csUndefined && value <= csSold)
            mCollectionStatus = static_cast<TCollectionStatus>(value);
    }
    // With overwrite, XML without an isbn element empties the field.
    if (overwrite || mISBN.isEmpty())
        mISBN = DirectText(element, QStringLiteral("isbn"));

    // May be null; the lists passed to readLookup are then null too, and it returns without
    // touching the item.
    TBookItemRoot* root = BookItemRoot();
    // A missing element keeps the present value even with overwrite. Otherwise the displayname
    // text is looked up in the root's list, so the item refers to a shared entry and not to one of
    // its own.
    const auto readLookup = [&](const QString& tag, bool anyDepth, int fieldID, TLookupList* list) {
        const TXmlElement child = element.FindElement(tag, !anyDepth);
        if (child.isNull() || !list || (!overwrite && SingleLookup(fieldID)))
            return;
        SetSingleLookup(fieldID, list->GetLookupItemByName(DirectText(child, QStringLiteral("displayname"))));
    };
    readLookup(QStringLiteral("printedby"), true, dfPrintedBy, root ? root->PrintedByList() : nullptr);
    readLookup(QStringLiteral("location"), true, dfLocation, root ? root->LocationList() : nullptr);
    if (const TXmlElement tags = element.FindElement(QStringLiteral("tags"), false); !tags.isNull())
        mTag.LoadLookupItemRefListFromXMLNode(tags, QStringLiteral("tag"), overwrite);
    if (const TXmlElement links = element.FindElement(QStringLiteral("links"), false); !links.isNull())
        mLinks.LoadDataListFromXMLNode(links, QStringLiteral("link"), overwrite);
    if (const TXmlElement main = element.FindElement(QStringLiteral("mainsection"), false);
        !main.isNull() && mMainSection) {
        // The section takes over the item's updating state for this load only, and it is switched
        // off again straight afterwards.
        mMainSection->SetUpdating(mUpdating);
        mMainSection->LoadFromXMLNode(main, overwrite);
        mMainSection->SetUpdating(false);
    }
    // The items XML leaves out a price that is not set: an element with
    // neither price reads back not set (0 would be a price that compares
    // unequal to the comic it was exported from).
    const QString price = DirectText(element, QStringLiteral("purchaseprice"));
    // The second form of the price, used when the first one yields nothing.
    const QString priceFloat = DirectText(element, QStringLiteral("purchasepricefloat"));
    // Without overwrite, a price is read only when the item has none and the XML gives a text for
    // it.
    if (overwrite || (mPurchasePrice == kNoPrice && !price.isEmpty()))
        mPurchasePrice = price.trimmed().isEmpty() && priceFloat.isEmpty()
                             ? kNoPrice
                             : GetXMLElementPrice(element, QStringLiteral("purchaseprice"), true);
    // Without overwrite, an unset price and XML with only purchasepricefloat "12.50" skip the
    // assignment above and get 125000 here. An amount too large for money becomes 0.
    if (mPurchasePrice == kNoPrice && !priceFloat.isEmpty())
        mPurchasePrice =
            AmountToMoney(StrToFloatAnySep(priceFloat, AppFormatSettings().decimalSeparator)).value_or(0);
    if (const TXmlElement sections = element.FindElement(QStringLiteral("sections"), false);
        !sections.isNull() && mSectionList)
        mSectionList->LoadDataListFromXMLNode(sections, QStringLiteral("section"), overwrite);
    readLookup(QStringLiteral("owner"), false, dfOwner, root ? root->OwnerList() : nullptr);
    readLookup(QStringLiteral("store"), false, dfStore, root ? root->StoreList() : nullptr);
    // Whether the date may be replaced is settled by this condition, so the date itself is loaded
    // with overwrite set to true.
    if (const TXmlElement date = element.FindElement(QStringLiteral("purchasedate"), true);
        !date.isNull() && (overwrite || mPurchaseDate.IsEmpty()))
        mPurchaseDate.LoadFromXMLNode(date, true);
    if (const TXmlElement condition = element.FindElement(QStringLiteral("condition"), true);
        !condition.isNull() && root && (overwrite || !mCondition))
        mCondition = root->ConditionList()->GetLookupItemByName(DirectText(condition, QStringLiteral("displayname")));
    // With overwrite, a missing element or any value other than "1" reads as no.
    if (overwrite)
        mRare = GetXMLChildAttribute(element, QStringLiteral("rare"), QStringLiteral("boolvalue")) == QLatin1String("1")
                    ? cbChecked
                    : cbUnchecked;
    if (overwrite) {
        bool ok = false;
        const TXmlElement added = element.FirstChildElement(QStringLiteral("dateadded"));
        const qint64 seconds = DirectText(added, QStringLiteral("timestamp")).trimmed().toLongLong(&ok);
        // The date added changes only for a readable timestamp other than 0; XML without one
        // leaves it as it is, even with overwrite.
        if (ok && seconds != 0)
            mDateAdded = UnixUTCToDateTime(seconds);
    }
}

void TBookItem::AddToXMLFile(QIODevice& stream, TXMLType, bool)
{
    // Just these two values are written, whatever the XML type and the flag are. The ISBN loses
    // its outer spaces here, while AddToXMLNode writes it as stored.
    WriteXMLElement(QStringLiteral("id"), getValueAsStringByID(kFieldID, false), stream);
    WriteXMLElement(QStringLiteral("isbn"), mISBN.Get().trimmed(), stream);
}
