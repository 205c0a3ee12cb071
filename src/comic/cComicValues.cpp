// The comic's values by field id: its own fields, the credit roles of its
// main section, the derived pick-list values and the market-value texts.
// Every id not listed here is the book item's.
#include "comic/cComic.h"

#include "comic/ComicFieldIDs.h"
#include "comic/ComicTables.h"
#include "comic/cComicLookups.h"
#include "comic/cComicRoot.h"
#include "comic/cComicSection.h"
#include "comic/cComicValue.h"
#include "model/cCredits.h"
#include "model/cDataFields.h"
#include "model/cItemLookAhead.h"
#include "model/cKVXCustomLabel.h"
#include "model/cLookupRefLists.h"
#include "model/cPartialDate.h"
#include "services/FormatSettings.h"
#include "services/LocalisedTexts.h"
#include "services/TextUtils.h"
#include "services/cComicPrefs.h"
#include "storage/cBookItemMetaInfo.h"
#include "storage/cBookLookups.h"

#include <cmath>

using namespace ComicFieldID;
using BookFieldID::dfAllCredits;

namespace {

// A null field gives -1 instead of being dereferenced, so the methods below can test the id
// without a null check of their own.
int FieldIdOf(const TDataField* field)
{
    return field ? field->RawID() : -1;
}

bool IsCreator(int fieldID)
{
    return TComicSection::IsCreatorField(fieldID);
}

// The ids whose value is a whole partial date. Callers dereference ComicDateOfField() for them
// without a check, so each id accepted here or in IsComicYearField() must have a case there.
bool IsComicDateField(int fieldID)
{
    return fieldID == dfSubmissionDate || fieldID == dfReleaseDate || fieldID == dfReadingDate
           || fieldID == dfSoldDate || fieldID == dfBaggedDate;
}

bool IsComicYearField(int fieldID)
{
    return fieldID == dfSubmissionYear || fieldID == dfReleaseYear || fieldID == dfReadingYear
           || fieldID == dfBaggedYear || fieldID == dfSoldYear;
}

// These values are worked out on request by the Dyn methods instead of being held as pick-list
// pointers. The set has to agree with DynamicItem(): an id accepted here but lacking a case there
// would read as null.
bool IsDynamicField(int fieldID)
{
    switch (fieldID) {
    case dfDynSerieLetter:
    case dfDynGrade:
    case dfDynKeyComic:
    case dfDynSlabbed:
    case dfDynSigned:
    case dfCustomLabel:
    case dfDynLabelType:
    case dfDynPageQuality: return true;
    default: return false;
    }
}

// The setters compare incoming text with this word exactly. With "Yes" as the localised word,
// "yes" in lower case counts as not checked.
QString YesText()
{
    return LangText(QStringLiteral("IDS_82"), QStringLiteral("Yes"));
}

// Blanks around the number are ignored, so " 12 " gives 12. Empty text, "3a" and a number too
// large for an int all fail the conversion and give 0.
int NumberOrZero(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

// Null when there is no current root or when it is not a comic root, so callers must test the
// result before asking for a list.
TComicRoot* OpenComicRoot()
{
    return dynamic_cast<TComicRoot*>(CurrentRoot());
}

} // namespace

// --- Helpers ---

TPartialDate* TComic::ComicDateOfField(int fieldID) const
{
    // A date id and its year id lead to the same member, so setting the year through one changes
    // the date read through the other. The pointer is writable although the method is const, and
    // the setters use it too. Null tells PrefetchValue() that the id is not one of the comic's
    // dates.
    switch (fieldID) {
    case dfSubmissionDate:
    case dfSubmissionYear: return &mSubmissionDate;
    case dfReleaseDate:
    case dfReleaseYear: return &mReleaseDate;
    case dfReadingDate:
    case dfReadingYear: return &mReadingDate;
    case dfSoldDate:
    case dfSoldYear: return &mSoldDate;
    case dfBaggedDate:
    case dfBaggedYear: return &mBaggedDate;
    default: return nullptr;
    }
}

const void* TComic::OwnValueMember(int fieldID) const
{
    // Gives only an address for PrefetchValue(). The type is lost, so the value must not be read
    // through it. dfReadIt shares the address of mReadTimes because its answer is worked out from
    // that count.
    switch (fieldID) {
    case dfQuantity: return &mQuantity;
    case dfQZComicID: return &mQZComicID;
    case dfQZComicLastReceivedRevision: return &mQZComicLastReceivedRevision;
    case dfQZSeriesID: return &mQZSeriesID;
    case dfReadTimes:
    case dfReadIt: return &mReadTimes;
    case dfKeyComic: return &mKeyComic;
    case dfGrade: return &mGrade;
    case dfLabelType: return &mLabelType;
    case dfPageQuality: return &mPageQuality;
    case dfWraparoundCover: return &mWraparoundCover;
    case dfSlabbed: return &mSlabbed;
    case dfTPB: return &mTPB;
    case dfSoldPrice: return &mSoldPrice;
    case dfIssueExt: return &mIssueExt;
    default: return nullptr;
    }
}

// Decides whether the comic or the book item handles a pick-list field. The ids must match those
// in ComicLookupMember() and SetComicLookup(): setValueAsLookupItem() does not go on to the book
// item for them, so one missing in the setter would lose its value silently.
bool TComic::HasComicLookup(int fieldID) const
{
    switch (fieldID) {
    case dfAge:
    case dfSeriesGroup:
    case dfEdition:
    case dfCrossover:
    case dfStoryArc:
    case dfImprint:
    case dfGradingcompany: return true;
    default: return false;
    }
}

// Null can mean either that the field is empty or that the id is not one of these fields. Callers
// that need the difference ask HasComicLookup() first.
TSortLookupItem* TComic::ComicLookup(int fieldID) const
{
    TSortLookupItem* const* member = ComicLookupMember(fieldID);
    return member ? *member : nullptr;
}

// Returns the address of the pointer and not the pointer itself, so that PrefetchValue() can load
// the line holding it before anything follows it.
TSortLookupItem* const* TComic::ComicLookupMember(int fieldID) const
{
    switch (fieldID) {
    case dfAge: return &mAge;
    case dfSeriesGroup: return &mSeriesGroup;
    case dfEdition: return &mEdition;
    case dfCrossover: return &mCrossover;
    case dfStoryArc: return &mStoryArc;
    case dfImprint: return &mImprint;
    case dfGradingcompany: return &mGradingCompany;
    default: return nullptr;
    }
}

void TComic::SetComicLookup(int fieldID, TLookupItem* item)
{
    // A null item, or one that is not a TSortLookupItem, becomes null here and so clears the
    // field.
    auto* value = dynamic_cast<TSortLookupItem*>(item);
    switch (fieldID) {
    case dfAge: mAge = value; break;
    case dfSeriesGroup: mSeriesGroup = value; break;
    case dfEdition: mEdition = value; break;
    case dfCrossover: mCrossover = value; break;
    case dfStoryArc: mStoryArc = value; break;
    case dfImprint: mImprint = value; break;
    case dfGradingcompany: mGradingCompany = value; break;
    default: break;
    }
}

TLookupItem* TComic::DynamicItem(int fieldID)
{
    switch (fieldID) {
    case dfDynSerieLetter: return DynSerieLetter();
    case dfDynGrade: return DynGrade();
    case dfDynKeyComic: return DynKeyComic();
    case dfDynSlabbed: return DynSlabbed();
    case dfDynSigned: return DynSigned();
    case dfCustomLabel: return DynCustomLabel();
    case dfDynLabelType: return DynLabelType();
    case dfDynPageQuality: return DynPageQuality();
    default: return nullptr;
    }
}

// Joins two halves with a bar: slab mark and grade on the left, price on the right. A slabbed
// comic with grade text "9.8" and an own price of its own reads "[S] 9.8 | ", then the price and
// "[P]". Either half may be missing, and the last lines choose the form for that.
QString TComic::CovrPriceSummary()
{
    const QString slabMark = mSlabbed == cbChecked ? QStringLiteral("[S]") : QString();
    QString gradeText;
    if (mGrade > 0) {
        TLookupItem* grade = DynGrade();
        gradeText = TLookupItem::SafeSortName(grade);
        if (ComicPrefs && ComicPrefs->ShowLetterGradesForRawComics()) {
            auto* gradeItem = dynamic_cast<TGradeLookupItem*>(grade);
            // When DynGrade() gives no TGradeLookupItem, the short name is worked out from the
            // stored grade number, so the letter still appears.
            gradeText = gradeItem ? gradeItem->ShortName() : GradeShortName(mGrade);
        }
    }
    // The format leaves a blank where a part is missing. Trimming removes it, and with both parts
    // missing it makes the text truly empty, which the isEmpty() tests below depend on.
    const QString left = QStringLiteral("%1 %2").arg(slabMark, gradeText).trimmed();
    QString right;
    // An own price wins outright: the CovrPrice value is looked at only without one, and then only
    // for grades up to 27. Above that the right half stays empty.
    if (mCurrentPrice > 0) {
        right = QStringLiteral("%1 [P]").arg(ComicCurrencyText(mCurrentPrice, 2));
    } else if (mGrade <= 27) {
        if (mCovrPrice.Value() > 0) {
            // A match for the comic's grade leaves the grade out and gets a star only when stale.
            // Otherwise the grade the value belongs to is shown and the star is always there:
            // grade "9.6" with a value text of "$120" gives "9.6 $120*".
            const bool match = mCovrPrice.IsMatch();
            right = QStringLiteral("%1 %2%3")
                        .arg(match ? QString() : mCovrPrice.Grade(), ComicCurrencyText(mCovrPrice.Value(), 0),
                             !match || mCovrPrice.Stale() ? QStringLiteral("*") : QString())
                        .trimmed();
        } else if (mCovrPrice.CovrPriceId() > 0) {
            // The comic has a CovrPrice id but no value above zero. The dash keeps this apart from
            // a comic without an id, whose right half is empty.
            right = QStringLiteral("-");
        }
    }
    if (right.isEmpty())
        return left;
    if (!left.isEmpty())
        return QStringLiteral("%1 | %2").arg(left, right);
    // Reached only with an empty left half. A lone dash is not doubled into "- | -", while a price
    // gets a dash in place of the missing grade.
    return right == QLatin1String("-") ? right : QStringLiteral("- | %1").arg(right);
}

// --- Reading values ---

void TComic::ValueTextInto(TDataField* field, bool inherit, QString& buffer)
{
    // The issue is formatted on demand and is the usual second sort key.
    if (FieldIdOf(field) == dfIssue)
        TComicSection::FormatIssueInto(mIssueNr, mIssueExt, buffer);
    else
        TBookItem::ValueTextInto(field, inherit, buffer);
}

QString TComic::getValueAsString(TDataField* field, bool inherit)
{
    // The id groups are tested first, then the single ids, and whatever is left goes to the book
    // item. The main section is used without a null test for creators, dfAllCredits, dfColor and
    // dfQZSeriesID, so the comic must have one when these are read.
    const int id = FieldIdOf(field);
    TComicSection* main = MainComicSection();
    if (IsCreator(id))
        return main->Credits().DisplayAll(id);
    if (HasComicLookup(id))
        return TLookupItem::SafeName(ComicLookup(id));
    // The signed flag is the text its pick-list value is named by, so it
    // must not depend on that list.
    if (id == dfDynSigned)
        return BoolToYesNo(SignedByToRead().Count() > 0);
    // dfDynSigned also belongs to this group, so its own test has to stay above this one. Below
    // it, the text would come from the pick-list.
    if (IsDynamicField(id))
        return TLookupItem::SafeName(DynamicItem(id));
    // The whole date is shown for a date id. The year ids after it show only the name of the
    // year's pick-list value, taken from the same partial date.
    if (IsComicDateField(id))
        return ComicDateOfField(id)->GetDisplayString();
    if (IsComicYearField(id))
        return TLookupItem::SafeName(AsLookupItem(ComicDateOfField(id)->Year()));
    switch (id) {
    // -1 stands in for a role id and asks for the credits of all roles, where a creator field
    // passes its own id.
    case dfAllCredits: return main->Credits().DisplayAll(-1);
    case dfColor: return TLookupItem::SafeName(main->Color());
    case dfIssueExt: return mIssueExt;
    case dfIssue: return Issue();
    // -1 means that no quantity is set and shows as blank, while 0 is a real quantity and shows as
    // "0".
    case dfQuantity: return mQuantity == -1 ? QString() : QString::number(mQuantity);
    case dfQZComicID: return QString::number(mQZComicID);
    case dfQZComicLastReceivedRevision: return QString::number(mQZComicLastReceivedRevision);
    case dfReadTimes: return QString::number(mReadTimes);
    case dfQZSeriesID: {
        TSeriesLookupItem* series = main->Series();
        // When the series has another id than the one stored in the comic, both are shown: 120 in
        // the comic and 135 in the series give "120 (135)". LoadNumbersFromXML() cuts the
        // bracketed part off again, so the two formats must change together.
        if (series && series->KvxSeriesID() != mQZSeriesID)
            return QStringLiteral("%1 (%2)").arg(mQZSeriesID).arg(series->KvxSeriesID());
        return QString::number(mQZSeriesID);
    }
    case dfWraparoundCover: return TriStateToStr(mWraparoundCover);
    case dfSlabbed: return TriStateToStr(mSlabbed);
    case dfFullTitle: return FullTitle();
    case dfReadIt: return BoolToYesNo(mReadTimes > 0);
    case dfPreviewArt: return GetPreviewArtFile();
    case dfTPB: return BoolToYesNo(IsTPB());
    case dfGraderNotes: return mGraderNotes;
    case dfKeyComicReason: return mKeyComicReason;
    case dfCertNumber: return mCertNumber;
    case dfKeyComic: return KeyComicName(mKeyComic);
    case dfGrade: return GradeName(mGrade);
    case dfLabelType: return LabelTypeName(mLabelType);
    case dfPageQuality: return PageQualityName(mPageQuality);
    case dfSignedBy: return SignedByToRead().DisplayAll();
    case dfKeyCategory: return KeyCategoryToRead().DisplayAll();
    // Anything below 1, the smallest unit of money, counts as no price and shows as blank.
    case dfSoldPrice: return mSoldPrice < 1 ? QString() : ComicCurrencyText(mSoldPrice, 2);
    case dfCovrPrice: return CovrPriceSummary();
    case dfValue:
        // The comic's own price comes first, with two decimals. Without one the CovrPrice value is
        // shown without decimals. dfCovrPriceValue below skips the own price.
        if (mCurrentPrice > 0)
            return ComicCurrencyText(mCurrentPrice, 2);
        return mCovrPrice.Value() > 0 ? ComicCurrencyText(mCovrPrice.Value(), 0) : QString();
    case dfCovrPriceValue: return mCovrPrice.Value() > 0 ? ComicCurrencyText(mCovrPrice.Value(), 0) : QString();
    default: return TBookItem::getValueAsString(field, inherit);
    }
}

int TComic::getValueAsInteger(TDataField* field)
{
    switch (FieldIdOf(field)) {
    // Returns the stored number as it is, so an unset quantity comes out as -1 here although its
    // text is empty.
    case dfQuantity: return mQuantity;
    case dfQZComicID: return mQZComicID;
    case dfQZComicLastReceivedRevision: return static_cast<int>(mQZComicLastReceivedRevision);
    case dfQZSeriesID: return mQZSeriesID;
    case dfReadTimes: return mReadTimes;
    case dfKeyComic: return mKeyComic;
    case dfGrade: return mGrade;
    case dfLabelType: return mLabelType;
    case dfPageQuality: return mPageQuality;
    default: return TBookItem::getValueAsInteger(field);
    }
}

int TComic::getValueAsBool(TDataField* field)
{
    // The result is an int because a check box can hold more than two states, and the stored one
    // is passed on unchanged. dfReadIt has no state of its own: a read count above zero makes it
    // checked.
    switch (FieldIdOf(field)) {
    case dfWraparoundCover: return static_cast<int>(mWraparoundCover);
    case dfSlabbed: return static_cast<int>(mSlabbed);
    case dfTPB: return static_cast<int>(mTPB);
    case dfReadIt: return mReadTimes > 0 ? kCheckChecked : kCheckUnchecked;
    default: return TBookItem::getValueAsBool(field);
    }
}

double TComic::getValueAsFloat(TDataField* field)
{
    switch (FieldIdOf(field)) {
    // Money is held as a whole number of ten-thousandths, so 125000 becomes 12.5.
    case dfSoldPrice: return static_cast<double>(mSoldPrice) / 10000.0;
    case dfCovrPrice:
    case dfValue: return static_cast<double>(Value()) / 10000.0;
    case dfCovrPriceValue: return static_cast<double>(mCovrPrice.Value()) / 10000.0;
    default: return TBookItem::getValueAsFloat(field);
    }
}

TDateTime TComic::getValueAsDateTime(TDataField* field)
{
    const int id = FieldIdOf(field);
    // Only the date ids are answered here. A year id goes on to the book item like any foreign
    // field.
    return IsComicDateField(id) ? ComicDateOfField(id)->GetExactDate() : TBookItem::getValueAsDateTime(field);
}

bool TComic::PrefetchValue(TDataField* field, int step)
{
    // Loads the memory behind a value in steps, so that a later read finds it ready. Step 1 loads
    // what lies in the comic itself, and later steps follow pointers that the earlier ones loaded.
    // True means that a further step has work to do, false ends the sequence.
    const int id = FieldIdOf(field);
    if (id == dfIssue) {
        // The number and the extension the issue is formatted from.
        if (step == 1) {
            PrefetchLine(&mIssueNr);
            PrefetchLine(&mIssueExt);
        }
        return false;
    }
    // These members lie directly in the comic, so one step is enough and nothing is left to
    // follow.
    if (const void* member = OwnValueMember(id)) {
        if (step == 1)
            PrefetchLine(member);
        return false;
    }
    // The date is held in place: step 1 is the date itself.
    if (const TPartialDate* date = ComicDateOfField(id))
        return date->Prefetch(step);
    if (TSortLookupItem* const* value = ComicLookupMember(id)) {
        if (step == 1)
            PrefetchLine(value);
        // At step 1 the pointer has only been requested, so it is not followed yet. From step 2 on
        // it is read, and the item counts its own steps from 1. A null pointer ends the sequence.
        return step == 1 || (*value && (*value)->PrefetchNames(step - 1));
    }
    return IsCreator(id) ? PrefetchMainSectionCredits(id, step) : TBookItem::PrefetchValue(field, step);
}

TPartialDate* TComic::getValueAsPartialDate(TDataField* field)
{
    const int id = FieldIdOf(field);
    // Hands out the comic's own date and not a copy, so a change made through the pointer changes
    // the comic.
    return IsComicDateField(id) ? ComicDateOfField(id) : TBookItem::getValueAsPartialDate(field);
}

TLookupItem* TComic::getValueAsLookupItem(TDataField* field, bool inherit)
{
    // A field that can hold several values gives only its first one here: the first credit of the
    // role, the first signer or the first key category. The whole lists come from the list getters
    // below.
    const int id = FieldIdOf(field);
    if (IsCreator(id))
        return MainComicSection()->Credits().FindFirstByID(id);
    if (HasComicLookup(id))
        return ComicLookup(id);
    if (IsDynamicField(id))
        return DynamicItem(id);
    if (IsComicYearField(id))
        return AsLookupItem(ComicDateOfField(id)->Year());
    switch (id) {
    case dfColor: return MainComicSection()->Color();
    case dfSignedBy: return SignedByToRead().FindFirst();
    case dfKeyCategory: return KeyCategoryToRead().FindFirst();
    default: return TBookItem::getValueAsLookupItem(field, inherit);
    }
}

TDataRefList* TComic::getValueAsLookupItemRefList(TDataField* field, bool inherit)
{
    switch (FieldIdOf(field)) {
    case dfSignedBy:
    case dfKeyCategory: return ListOfField(FieldIdOf(field));
    default: return TBookItem::getValueAsLookupItemRefList(field, inherit);
    }
}

TCreditList* TComic::getValueAsCreditList(TDataField* field, bool inherit)
{
    // A single role also gets the complete credit list of the main section, so the caller has to
    // pick out the entries of its role.
    const int id = FieldIdOf(field);
    if (IsCreator(id) || id == dfAllCredits)
        return &MainComicSection()->Credits();
    return TBookItem::getValueAsCreditList(field, inherit);
}

bool TComic::IsCreditlimitReached(TDataField* field)
{
    // The limit is asked of the credit list as a whole, without the role, so the answer is the
    // same for each creator field.
    if (IsCreator(FieldIdOf(field)))
        return MainComicSection()->Credits().IsFull();
    return TBookItem::IsCreditlimitReached(field);
}

// --- Setting values ---

void TComic::setValueAsLookupItem(TDataField* field, TLookupItem* newItem, TLookupItem* oldItem, TCreditAction action)
{
    // The old item and the action matter only for fields holding several values, such as credits,
    // signers and key categories, and for the book item's fields. The single-value fields take the
    // new item and drop the rest.
    const int id = FieldIdOf(field);
    if (IsCreator(id)) {
        MainComicSection()->Credits().setValueAsLookupItem(id, newItem, oldItem, action);
    } else if (HasComicLookup(id)) {
        SetComicLookup(id, newItem);
    } else if (IsComicYearField(id)) {
        ComicDateOfField(id)->SetYear(newItem);
    } else if (id == dfColor) {
        MainComicSection()->SetColor(dynamic_cast<TSortLookupItem*>(newItem));
    } else if (id == dfSignedBy) {
        SignedBy().setValueAsLookupItem(newItem, oldItem, action);
    } else if (id == dfKeyCategory) {
        KeyCategory().setValueAsLookupItem(newItem, oldItem, action);
    } else if (id == dfCustomLabel) {
        auto* label = dynamic_cast<TKVXCustomLabel*>(newItem);
        // The comic keeps the label's identifier and not a pointer to the label. A null item or
        // one of another type clears it.
        mCustomLabel = label ? label->LabelIdentifier() : QString();
    } else {
        TBookItem::setValueAsLookupItem(field, newItem, oldItem, action);
    }
}

void TComic::setValueFromStringForField(TDataField* field, const QString& text)
{
    const int id = FieldIdOf(field);
    if (HasComicLookup(id) || id == dfColor || id == dfSubmissionYear || id == dfReleaseYear || id == dfReadingYear
        || id == dfSignedBy || id == dfBaggedYear || id == dfSoldYear) {
        // These fields hold pick-list items, so their text has to be turned into an item and
        // cannot be stored directly.
        setLookupItemValueFromStringByID(id, text);
        return;
    }
    const auto enumerated = [&](int enumID, int current) {
        // Empty text means 0 and skips the name search. Any other text is searched among the names
        // of that field, with the current value passed along.
        return text.isEmpty() ? 0 : getEnumeratedValueFromString(enumID, text, current);
    };
    switch (id) {
    case dfIssueExt: mIssueExt = text; break;
    case dfGraderNotes: mGraderNotes = text; break;
    case dfKeyComicReason: mKeyComicReason = text; break;
    case dfCertNumber: mCertNumber = text; break;
    case dfQuantity: mQuantity = NumberOrZero(text); break;
    case dfReadTimes: mReadTimes = NumberOrZero(text); break;
    // Only the exact word sets the check. Any other text, empty text included, clears it.
    case dfWraparoundCover: mWraparoundCover = text == YesText() ? cbChecked : cbUnchecked; break;
    case dfSlabbed:
    case dfDynSlabbed: mSlabbed = text == YesText() ? cbChecked : cbUnchecked; break;
    case dfTPB: SetIsTPB(text == YesText()); break;
    case dfReadIt:
        // Saying yes must not lose an existing count: 3 stays 3 and 0 becomes 1. Any other answer
        // resets the count to 0.
        if (text != YesText())
            mReadTimes = 0;
        else if (mReadTimes == 0)
            mReadTimes = 1;
        break;
    case dfReleaseDate:
    case dfReadingDate:
    case dfSoldDate:
    case dfBaggedDate: ComicDateOfField(id)->SetFromString(text); break;
    case dfPreviewArt: SetPreviewArtFile(text); break;
    // The derived ids share the case of the stored field they are made from, so an edit in either
    // place changes the same number.
    case dfKeyComic:
    case dfDynKeyComic: SetKeyComic(enumerated(dfKeyComic, mKeyComic)); break;
    case dfGrade:
    case dfDynGrade: SetGrade(enumerated(dfGrade, mGrade)); break;
    case dfLabelType:
    case dfDynLabelType: SetLabelType(enumerated(dfLabelType, mLabelType)); break;
    case dfPageQuality:
    case dfDynPageQuality: SetPageQuality(enumerated(dfPageQuality, mPageQuality)); break;
    case dfSoldPrice: {
        // Text that gives no price stores 0, which getValueAsString() shows as blank.
        mSoldPrice = PriceTextToMoney(text, AppFormatSettings().decimalSeparator).value_or(0);
        break;
    }
    case dfCustomLabel: {
        TComicRoot* root = OpenComicRoot();
        TKVXCustomLabelList* labels = root ? root->CustomLabelList() : nullptr;
        // A name without a matching label, or no open comic root, clears the label. The label is
        // only searched for and not created.
        auto* label = labels ? dynamic_cast<TKVXCustomLabel*>(labels->FindLookupItemByName(text)) : nullptr;
        mCustomLabel = label ? label->LabelIdentifier() : QString();
        break;
    }
    case dfSubmissionDate: break; // takes no text
    default: TBookItem::setValueFromStringForField(field, text); break;
    }
}

bool TComic::CanEditValue(int fieldID)
{
    // The ranges include both ends and are raw field ids, so they have to follow any renumbering
    // of the fields. An id outside them is left to the book item to decide.
    const auto in = [fieldID](int first, int last) { return fieldID >= first && fieldID <= last; };
    if (in(42, 46) || in(106, 114) || in(116, 119) || in(124, 136) || in(141, 148) || in(150, 166)
        || in(171, 175))
        return true;
    return TBookItem::CanEditValue(fieldID);
}

void TComic::updateFileref(TDataField* field, const QString& path)
{
    TBookItem::updateFileref(field, path);
    // The comic holds the preview art path itself, so it is stored here after the book item has
    // done its part.
    if (FieldIdOf(field) == dfPreviewArt)
        mPreviewArt = path;
}

void TComic::UpdateYearList(TDataField* field, TLookupListInfo* listInfo)
{
    TBookItem::UpdateYearList(field, listInfo);
    if (!listInfo || listInfo->RawID() != BookListID::Year)
        return;
    // The comic's own dates refer to items of the year list, so each has to be moved to the new
    // list. A date added to the comic must be added here as well.
    for (TPartialDate* date : {&mSubmissionDate, &mReleaseDate, &mReadingDate, &mSoldDate,
                               &mBaggedDate})
        date->ReplaceYearList(listInfo->List(), false);
}

void TComic::clearAllValuesForLookupItem(TDataField* field, TLookupItem* item)
{
    // Calls the TDataItem method directly and not the one of TBookItem, then passes the request on
    // to each section.
    TDataItem::clearAllValuesForLookupItem(field, item);
    for (TDataItem* section : *SectionList())
        section->clearAllValuesForLookupItem(field, item);
}

void TComic::removeCredit(TDataField* field, TDataItem* credit)
{
    TDataItem::removeCredit(field, credit);
    if (credit)
        MainComicSection()->Credits().ExtractIf([credit](TDataItem* item) {
            // Entries are compared by the person they refer to, so all credits of that person go,
            // whatever their roles. The null test above matters because an entry without a person
            // would otherwise equal a null credit and be removed.
            auto* entry = dynamic_cast<TCreditItem*>(item);
            return entry && static_cast<TDataItem*>(entry->Person()) == credit;
        });
    for (TDataItem* section : *SectionList())
        section->removeCredit(field, credit);
}

// --- Pick-list uses ---

bool TComic::LookupItemUsed(TDataField* field, TLookupItem* item, bool recurse, bool inherit)
{
    const int id = FieldIdOf(field);
    if (id == dfAllCredits) {
        TCreditList* credits = getValueAsCreditList(field, false);
        // Own credits settle the answer. Only a comic without credits asks its owner, and only
        // when inheriting. If that is not possible, it counts as a use of the null item, which
        // stands for "none".
        if (credits && credits->Count() > 0) {
            for (int i = 0; i < credits->Count(); ++i)
                if (static_cast<TLookupItem*>(credits->getItem(i)->Person()) == item)
                    return true;
            return false;
        }
        if (auto* owner = dynamic_cast<TDataItem*>(mOwner); inherit && owner)
            return owner->LookupItemUsed(field, item, recurse, inherit);
        return item == nullptr;
    }
    if (id == dfDynSerieLetter || id == dfDynSigned) {
        // These two values are compared by text and not by pointer. An item with an empty sort
        // name matches nothing, so a comic without a text is not taken as using it.
        const QString text = getValueAsString(field, true);
        return item && !item->SortName().isEmpty() && item->SortName() == text;
    }
    return TBookItem::LookupItemUsed(field, item, recurse, inherit);
}

void TComic::AddLookupRefCount(TDataField* field, bool recurse, bool inherit, bool exclude, int& counter)
{
    const int id = FieldIdOf(field);
    if (id == dfAllCredits) {
        // Counts entries and not persons: someone who is both writer and artist of the comic is
        // counted twice.
        TCreditList& credits = MainComicSection()->Credits();
        for (int i = 0; i < credits.Count(); ++i)
            if (TLookupItem* person = credits.getItem(i)->Person())
                person->IncRefCount();
        return;
    }
    // Only the dynamic lists need the open root; other fields go on at once
    // (a folder count runs this for every item).
    if (id != dfDynSerieLetter && id != dfDynGrade && id != dfDynKeyComic && id != dfDynSlabbed && id != dfDynSigned) {
        TBookItem::AddLookupRefCount(field, recurse, inherit, exclude, counter);
        return;
    }
    TComicRoot* root = OpenComicRoot();
    TLookupList* list = nullptr;
    bool ownInherit = true;
    switch (id) {
    case dfDynSerieLetter: list = root ? root->DynSerieLetterList() : nullptr; break;
    case dfDynGrade: list = root ? root->DynGradeList() : nullptr; break;
    case dfDynKeyComic: list = root ? root->DynKeyComicList() : nullptr, ownInherit = inherit; break;
    case dfDynSlabbed: list = root ? root->DynSlabbedList() : nullptr; break;
    case dfDynSigned: list = root ? root->DynSignedList() : nullptr, ownInherit = inherit; break;
    default: break;
    }
    const QString text = getValueAsString(field, ownInherit);
    if (text.isEmpty()) {
        // A comic without a grade text is counted in the caller's counter, since no list value
        // stands for it. For the other derived lists an empty text is counted nowhere.
        if (id == dfDynGrade)
            ++counter;
        return;
    }
    // Without an open comic root the list is null and nothing is counted.
    if (TLookupItem* value = list ? list->GetLookupItemByName(text) : nullptr)
        value->IncRefCount();
}
