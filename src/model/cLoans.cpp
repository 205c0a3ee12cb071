/*
 * Keeps loans in step across three places: the root's history that owns them, the lent item's own
 * reference list, and the item's current-loan pointer. Dates are day numbers with the time of day
 * as fraction, and 0 means no date; due date and overdue state are worked out from loan date and
 * duration, not stored. Return clears the current-loan pointer and cancelreturn sets it again,
 * while Update and MergeLoans carry loans over to another item or root. Both loaders look the
 * loaner up in the root's list, so a loan must be under its root before it is read.
 */
#include "model/cLoans.h"

#include "model/XmlValues.h"
#include "model/cCryptStream.h"
#include "model/cMetaInfo.h"
#include "model/cPersonLookups.h"
#include "model/cRootItem.h"
#include "platform/xml/XmlDocument.h"
#include "services/TextUtils.h"
#include "services/VersionInfo.h"
#include "services/XmlUtils.h"

#include <QDebug>
#include <cmath>
#include <limits>

namespace {

// A nil field becomes -1, so the switches below need no test of their own and end in their default
// branch.
int FieldIdOf(const TDataField* field)
{
    return field ? field->RawID() : -1;
}

// Drops the time of day: 45000.75 becomes 45000. Due dates, overdue tests and comparisons work on
// such whole days.
TDateTime WholeDay(TDateTime value)
{
    return std::trunc(value);
}

TDateTime Today()
{
    return WholeDay(NowDateTime());
}

// A day count as a 32-bit integer; counts beyond the range are held at its
// ends, so that no date, however far off, makes a loan operation fail.
int ClampedDays(double days)
{
    // The limits are applied while the value is still a double, because converting a double
    // outside the int range is undefined: 3e9 days becomes 2147483647. NaN is not caught by the
    // clamp and must be kept out by the caller, as SetDueDate does.
    constexpr double low = std::numeric_limits<std::int32_t>::min();
    constexpr double high = std::numeric_limits<std::int32_t>::max();
    return static_cast<int>(std::clamp(std::trunc(days), low, high));
}

// Two times on one day are equal: 45000.2 against 45000.9 gives 0.
int CompareDays(TDateTime a, TDateTime b)
{
    const TDateTime dayA = WholeDay(a);
    const TDateTime dayB = WholeDay(b);
    return dayA < dayB ? -1 : (dayA > dayB ? 1 : 0);
}

// A missing child and one that is no number both give 0, which XMLDateValue then takes as the
// first month or day.
int ChildInteger(const TXmlElement& element, const QString& tag)
{
    bool ok = false;
    const int value = GetXMLElementText(element, tag, true).toInt(&ok);
    return ok ? value : 0;
}

// The year text of a date element: the "displayname" of the first "year"
// element below it (a year value's form), else the text of its own "year"
// child (the plain form the loan writes).
QString XMLDateYearText(const TXmlElement& element)
{
    QString text = GetXMLElementText(element.FindElement(QStringLiteral("year"), false), QStringLiteral("displayname"),
                                     true);
    // A year of "0" stands for no date and is treated like an empty text, both here and in the
    // plain form.
    if (text.isEmpty() || text == QLatin1String("0"))
        text = GetXMLElementText(element, QStringLiteral("year"), true);
    return text == QLatin1String("0") ? QString() : text;
}

// The date a date element holds; a missing month or day counts as the
// first. 0 (no date) without the element, without a year, or for parts
// that are no date: a loan never gets year 1 or today's date from them.
TDateTime XMLDateValue(const TXmlElement& element)
{
    if (!element)
        return 0;
    bool ok = false;
    const int year = XMLDateYearText(element).toInt(&ok);
    // The year is the one part without a default. Year 1998 with no month and day 0 gives 1
    // January 1998, but month and day without a year give 0.
    if (!ok || year <= 0)
        return 0;
    const int month = ChildInteger(element, QStringLiteral("month"));
    const int day = ChildInteger(element, QStringLiteral("day"));
    TDateTime value = 0;
    if (!TryEncodeDateTime(year, month == 0 ? 1 : month, day == 0 ? 1 : day, 0, 0, 0, 0, value))
        return 0;
    return value;
}

// Tells a date element that was left blank from one that was filled in, so that a blank return
// date can leave the loan's own alone.
bool XMLDateHasYear(const TXmlElement& element)
{
    return element && !XMLDateYearText(element).isEmpty();
}

TLoanerLookupList* LoanersOf(TRootItem* root)
{
    return root ? root->LoanerList() : nullptr;
}

} // namespace

// --- TLoanInfo ---

TLoanInfo::TLoanInfo(TDataObject* owner, TDataObject* parent) : TDataItem(owner, parent) {}

// Passing nil cuts the link but keeps mItemID, so the loan still saves the id of the item it last
// had.
void TLoanInfo::SetItem(TDataItem* item)
{
    mItem = item;
    if (item)
        mItemID = item->Id();
}

// A loan date of 45000.8 with 14 days gives 45014, the start of the due day.
TDateTime TLoanInfo::GetDueDate() const
{
    if (mDuration <= 0)
        return 0;
    return WholeDay(mLoanDate) + mDuration;
}

// From 45000.8 to 45014 this counts 14 days; without cutting the time first it would be 13.2, held
// as 13. A date before the loan day gives a negative duration, which GetDueDate reports as no due
// date.
void TLoanInfo::SetDueDate(TDateTime date)
{
    if (!std::isfinite(date) || !std::isfinite(mLoanDate))
        return;
    // Whole days on both sides, as the due date counts them: a loan made in
    // the evening keeps its period when its shown due date is set again.
    mDuration = ClampedDays(WholeDay(date) - WholeDay(mLoanDate));
}

QString TLoanInfo::GetTitle()
{
    return mItem ? mItem->GetLoanDisplayString() : QStringLiteral("???");
}

QString TLoanInfo::LoanTitleValue()
{
    return mItem ? mItem->GetLoanDisplayString() : QString();
}

QString TLoanInfo::GetSortTitle()
{
    return mItem ? mItem->GetLoanSortString() : QStringLiteral("???");
}

// The due day itself still counts as in time: due 45014 is not overdue at 45014.9 but is at 45015.
// The test on mDuration matters, since without a duration the due date is 0 and would lie before
// today.
bool TLoanInfo::isOverdueOn(TDateTime today) const
{
    return mReturnDate == 0 && mDuration > 0 && GetDueDate() < WholeDay(today);
}

bool TLoanInfo::isOverdue() const
{
    return isOverdueOn(Today());
}

// Does not ask whether the loan is overdue: before the due day the count is negative, and without
// a due date it is simply today's day number. Use it for loans that isOverdueOn accepts.
int TLoanInfo::OverdueByOn(TDateTime today) const
{
    return ClampedDays(WholeDay(today) - GetDueDate());
}

int TLoanInfo::OverdueBy() const
{
    return OverdueByOn(Today());
}

// A return date other than 0 decides first, even one in the future, so a returned loan does not
// show as overdue.
TLoanState TLoanInfo::state() const
{
    if (mReturnDate != 0)
        return lsReturned;
    return isOverdue() ? lsOverdue : lsLoaned;
}

void TLoanInfo::Return(TDateTime date)
{
    mReturnDate = date;
    if (date == 0 || !mItem)
        return;
    // Only this loan's own place: a loan returned a second time must not end
    // the item's newer loan.
    if (mItem->LoanInfo() == this)
        mItem->SetLoanInfo(nullptr);
    // The item is marked modified even when another loan is its current one, because the history
    // shown for it has changed.
    mItem->MarkDirtyAndModify();
}

// This loan takes the item's current place again, replacing whatever loan held it.
void TLoanInfo::cancelreturn()
{
    mReturnDate = 0;
    if (mItem)
        mItem->SetLoanInfo(this);
}

QString TLoanInfo::GetTesselHash()
{
    // The hash is made at the first request and then stored, so later exports of this loan carry
    // the same one. Asking for it can therefore change the loan.
    if (StoredTesselHash().isEmpty())
        SetStoredTesselHash(CreateUniqueID(QString::number(Id())));
    return StoredTesselHash();
}

std::unique_ptr<TDataItem> TLoanInfo::CreateNew(TDataObject* owner, TDataObject* parent)
{
    return std::make_unique<TLoanInfo>(owner, parent);
}

std::unique_ptr<TDataItem> TLoanInfo::Copy(TDataObject* owner, TDataObject* parent, bool copyID, bool copyHash)
{
    std::unique_ptr<TDataItem> result = TDataItem::Copy(owner, parent, copyID, copyHash);
    if (auto* copy = dynamic_cast<TLoanInfo*>(result.get())) {
        // SetItem takes the id from the item, so the source's mItemID is written after it and
        // wins. The copy shares item and loaner with the source but is entered in neither the
        // item's loan list nor its current-loan place.
        copy->SetItem(mItem);
        copy->mItemID = mItemID;
        copy->mLoanDate = mLoanDate;
        copy->mReturnDate = mReturnDate;
        copy->mDuration = mDuration;
        copy->mLoaner = mLoaner;
        copy->mNotes = mNotes;
    }
    return result;
}

// The source may belong to another root, so its item and loaner pointers cannot be taken over: the
// item is found again by hash and the loaner by display name. When no item with that hash is
// found, the loan stays with the item it has and only the values change.
void TLoanInfo::Update(TDataItem* source, const TIDSet& clearIDs)
{
    auto* loan = dynamic_cast<TLoanInfo*>(source);
    if (!loan)
        return;
    TDataItem::Update(source, clearIDs);
    TRootItem* root = MyRoot();
    TDataItem* found = root && loan->mItem ? root->FindItemByHash(loan->mItem->TesselHash()) : nullptr;
    if (found) {
        // The old item must let go before SetItem overwrites mItem, or its list and current-loan
        // pointer would keep naming a loan that has moved. Its pointer is cleared only if it names
        // this loan.
        if (mItem) {
            mItem->LoanList().Remove(this);
            mItem->LoanList().SortOnTesselHash();
            if (mItem->LoanInfo() == this)
                mItem->SetLoanInfo(nullptr);
        }
        SetItem(found);
        found->LoanList().Add(this);
        found->LoanList().SortOnTesselHash();
    }
    mLoanDate = loan->mLoanDate;
    mReturnDate = loan->mReturnDate;
    // An open loan becomes the current loan of its item, whether the item was just found or was
    // there before. A returned loan leaves the pointer as it is.
    if (mItem && mReturnDate == 0)
        mItem->SetLoanInfo(this);
    mDuration = loan->mDuration;
    // Mended: read before it is cleared, the source may be this loan itself
    // (a new comic's loans taken over from the comic as it came).
    TPersonLookupItem* const sourceLoaner = loan->mLoaner;
    mLoaner = nullptr;
    if (sourceLoaner) {
        TLoanerLookupList* loaners = LoanersOf(root);
        mLoaner = loaners ? loaners->GetLookupItemByName(sourceLoaner->DisplayName()) : nullptr;
        // Skipped when the lookup gives back the source's own loaner, which happens when both
        // loans are under one root.
        if (mLoaner && mLoaner != sourceLoaner)
            mLoaner->Update(sourceLoaner, TIDSet());
    }
    mNotes = loan->mNotes;
}

// Dates count by day, so a difference in time alone is no difference. Loaners are compared as
// pointers: two loans from different roots are unequal even if their loaners have the same name.
bool TLoanInfo::IsEqual(TDataItem* other)
{
    auto* loan = dynamic_cast<TLoanInfo*>(other);
    return loan && TDataItem::IsEqual(other) && loan->mItemID == mItemID &&
           CompareDays(loan->mLoanDate, mLoanDate) == 0 && CompareDays(loan->mReturnDate, mReturnDate) == 0 &&
           loan->mDuration == mDuration && loan->mLoaner == mLoaner && loan->mNotes == mNotes;
}

QString TLoanInfo::getValueAsString(TDataField* field, bool)
{
    using namespace MetaFieldID;
    // Loaner may be some other kind of person value; e-mail and address exist only on
    // TLoanerLookupItem and are empty for the rest.
    auto* loaner = dynamic_cast<TLoanerLookupItem*>(mLoaner);
    switch (FieldIdOf(field)) {
    case dfLoaner: return TLookupItem::SafeName(mLoaner);
    case dfLoanDate: return DateToStrOrEmpty(mLoanDate);
    case dfDueDate: return DateToStrOrEmpty(GetDueDate());
    case dfReturnDate: return DateToStrOrEmpty(mReturnDate);
    case dfIsOverdue: return BoolToYesNo(isOverdue());
    case dfLoanTitle: return LoanTitleValue();
    case dfLoanNotes: return mNotes;
    case dfLoanEmail: return loaner ? loaner->Email() : QString();
    case dfLoanAddress: return loaner ? loaner->Address() : QString();
    default: return QString();
    }
}

TDateTime TLoanInfo::getValueAsDateTime(TDataField* field)
{
    switch (FieldIdOf(field)) {
    case MetaFieldID::dfLoanDate: return mLoanDate;
    case MetaFieldID::dfDueDate: return GetDueDate();
    case MetaFieldID::dfReturnDate: return mReturnDate;
    default: return 0;
    }
}

int TLoanInfo::getValueAsBool(TDataField* field)
{
    if (FieldIdOf(field) == MetaFieldID::dfIsOverdue)
        return isOverdue() ? kCheckChecked : kCheckUnchecked;
    return kCheckGrayed;
}

TLookupItem* TLoanInfo::getValueAsLookupItem(TDataField* field, bool)
{
    return FieldIdOf(field) == MetaFieldID::dfLoaner ? mLoaner : nullptr;
}

// A new value that is nil or no person clears the loaner, because the cast then gives nil. The old
// value and the credit action play no part.
void TLoanInfo::setValueAsLookupItem(TDataField* field, TLookupItem* newItem, TLookupItem*, TCreditAction)
{
    if (FieldIdOf(field) == MetaFieldID::dfLoaner) {
        mLoaner = dynamic_cast<TPersonLookupItem*>(newItem);
        return;
    }
    qDebug().noquote() << QStringLiteral("Invalid field \"%1\" in setValueAsLookupItem")
                              .arg(field ? field->name() : QString());
}

bool TLoanInfo::hasValueAsLookupItem(TDataField* field)
{
    return FieldIdOf(field) == MetaFieldID::dfLoaner || TDataItem::hasValueAsLookupItem(field);
}

bool TLoanInfo::LookupItemUsed(TDataField* field, TLookupItem* item, bool, bool)
{
    return FieldIdOf(field) == MetaFieldID::dfLoaner && item == mLoaner;
}

// The order of these fields is the file format and must match LoadFromStream. Item and loaner go
// out as ids, with -1 for no loaner.
void TLoanInfo::SaveToStream(TCryptWriter& writer)
{
    TDataItem::SaveToStream(writer);
    writer.WriteInteger(static_cast<std::int32_t>(mItemID));
    writer.WriteDate(mLoanDate);
    writer.WriteDate(mReturnDate);
    writer.WriteInteger(static_cast<std::int32_t>(mDuration));
    writer.WriteInteger(static_cast<std::int32_t>(mLoaner ? mLoaner->Id() : -1));
    writer.WriteStringCrypted(mNotes);
}

// Sets mItemID but not mItem; the loan has no item until SetItem is called. The loaner list must
// be filled before the loans are read, as the id is turned into a pointer right here.
void TLoanInfo::LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion)
{
    TDataItem::LoadFromStream(reader, baseVersion, appVersion);
    mItemID = reader.ReadInteger();
    mLoanDate = reader.ReadDate();
    mReturnDate = reader.ReadDate();
    mDuration = reader.ReadInteger();
    const int loanerID = reader.ReadInteger();
    mNotes = reader.ReadStringCryptedShared();
    TLoanerLookupList* loaners = LoanersOf(MyRoot());
    mLoaner = loaners && loanerID >= 0 ? dynamic_cast<TPersonLookupItem*>(loaners->FindByID(loanerID)) : nullptr;
}

// Writes the same elements in the same order as AddToXMLNode does into a tree, so a change to one
// belongs in the other too.
void TLoanInfo::AddToXMLFile(QIODevice& stream, TXMLType xmlType, bool idOnly)
{
    if (idOnly)
        return; // the base item writes nothing of its own here
    WriteXMLElement(QStringLiteral("hash"), GetTesselHash(), stream);
    WriteXMLLine(QStringLiteral("<loanedto>"), stream);
    if (mLoaner)
        mLoaner->AddToXMLFile(stream, xmlType, false);
    WriteXMLLine(QStringLiteral("</loanedto>"), stream);
    WriteXMLLine(QStringLiteral("<title>"), stream);
    WriteXMLElement(QStringLiteral("displayname"), LoanTitleValue(), stream);
    WriteXMLLine(QStringLiteral("</title>"), stream);
    WriteXMLDateElement(QStringLiteral("loandate"), mLoanDate, stream);
    WriteXMLDateElement(QStringLiteral("duedate"), GetDueDate(), stream);
    WriteXMLDateElement(QStringLiteral("returndate"), mReturnDate, stream);
    WriteXMLElement(QStringLiteral("loannotes"), mNotes, stream);
    // Asked once, so that the text and the boolvalue attribute agree even if midnight passes
    // between the two.
    const bool overdue = isOverdue();
    WriteXMLAttrElement(QStringLiteral("overdue"), BoolToYesNo(overdue), QStringLiteral("boolvalue"),
                        overdue ? QStringLiteral("1") : QStringLiteral("0"), stream);
}

void TLoanInfo::AddToXMLNode(TXmlElement& element, int)
{
    AddXMLChildElement(element, QStringLiteral("hash"), GetTesselHash());
    TXmlElement loanedTo = element.AppendChild(QStringLiteral("loanedto"));
    TLookupItem::SafeAddToXML(mLoaner, loanedTo, 0);
    TXmlElement title = element.AppendChild(QStringLiteral("title"));
    AddXMLChildElement(title, QStringLiteral("displayname"), LoanTitleValue());
    AddXMLDateChildElement(element, QStringLiteral("loandate"), mLoanDate);
    AddXMLDateChildElement(element, QStringLiteral("duedate"), GetDueDate());
    AddXMLDateChildElement(element, QStringLiteral("returndate"), mReturnDate);
    AddXMLChildElement(element, QStringLiteral("loannotes"), mNotes);
    const bool overdue = isOverdue();
    AddXMLChildElementWithAttribute(element, QStringLiteral("overdue"), BoolToYesNo(overdue),
                                    QStringLiteral("boolvalue"), overdue ? QStringLiteral("1") : QStringLiteral("0"));
}

// Reads in a fixed order: the loaner must be found before its details can be read into it, and the
// loan date must be known before the due date can become a day count.
void TLoanInfo::LoadTesselFieldsFromXMLNode(const TXmlElement& element)
{
    SetStoredTesselHash(GetXMLElementText(element, QStringLiteral("hash"), true));

    const TXmlElement loanedTo = element.FirstChildElement(QStringLiteral("loanedto"));
    const QString name = GetXMLElementText(loanedTo, QStringLiteral("displayname"), true).trimmed();
    if (!name.isEmpty())
        if (TLoanerLookupList* loaners = LoanersOf(MyRoot()))
            mLoaner = loaners->GetLookupItemByName(name);
    if (mLoaner && loanedTo) {
        // The loaner borrows this loan's two flags while it reads, since a person's reader asks
        // them before replacing its photo address. They go back to false afterwards because other
        // loans may share the loaner.
        mLoaner->SetUpdating(Updating());
        mLoaner->SetNeverOverwrite(NeverOverwrite());
        mLoaner->LoadFromXMLNode(loanedTo, true);
        mLoaner->SetUpdating(false);
        mLoaner->SetNeverOverwrite(false);
    }

    mNotes = GetXMLElementText(element, QStringLiteral("loannotes"), true);

    // A missing loan date is no loan date (not the first day of year 1).
    mLoanDate = XMLDateValue(element.FindElement(QStringLiteral("loandate"), false));
    const TXmlElement returnDate = element.FindElement(QStringLiteral("returndate"), false);
    // Without a year the return date the loan already has stays, whereas the loan date above is
    // replaced in either case.
    if (XMLDateHasYear(returnDate))
        mReturnDate = XMLDateValue(returnDate);
    const TXmlElement dueDate = element.FindElement(QStringLiteral("duedate"), false);
    // Only the duration is kept: a loan on 1 March due on 15 March stores 14. With no due date
    // element the earlier duration stays.
    if (dueDate) {
        const TDateTime due = XMLDateValue(dueDate);
        // Without both dates there is no day count to take.
        if (due != 0 && mLoanDate != 0)
            mDuration = ClampedDays(WholeDay(due) - WholeDay(mLoanDate));
    }
}

// --- TLoanList ---

TLoanInfo* TLoanList::getItem(int index) const
{
    return dynamic_cast<TLoanInfo*>(TDataList::getItem(index));
}

TDataItem* TLoanList::AddNew()
{
    auto loan = std::make_unique<TLoanInfo>(this, this);
    // The pointer is taken before the move, which leaves loan empty; from then on the list owns
    // the object.
    TDataItem* raw = loan.get();
    AddOwned(std::move(loan));
    return raw;
}

void TLoanList::RemoveHistory(TDataItem* item)
{
    // Without this test nil would match each loan that has no item linked and remove those as
    // well.
    if (!item)
        return;
    ExtractIf([item](TDataItem* entry) {
        auto* loan = dynamic_cast<TLoanInfo*>(entry);
        return loan && loan->Item() == item;
    });
}

// Changes the loans' own item and id only. The reference lists and current-loan pointers of the
// two items are not touched here.
void TLoanList::EditHistory(TDataItem* oldItem, TDataItem* newItem)
{
    if (oldItem == newItem)
        return;
    for (TDataItem* entry : mList)
        if (auto* loan = dynamic_cast<TLoanInfo*>(entry); loan && loan->Item() == oldItem)
            loan->SetItem(newItem);
}

// --- TLoanRefList ---

TLoanInfo* TLoanRefList::getItem(int index) const
{
    // Unchecked, so only loans may be put in this list.
    return static_cast<TLoanInfo*>(TDataRefList::getItem(index));
}

void TLoanRefList::SortOnID(int fieldID, int order)
{
    using namespace MetaFieldID;
    const auto compareField = [fieldID](TLoanInfo* a, TLoanInfo* b) {
        switch (fieldID) {
        case dfLoaner:
            return CompareTextLocale(TLookupItem::SafeName(a->Loaner()), TLookupItem::SafeName(b->Loaner()));
        case dfLoanDate: return CompareDays(a->LoanDate(), b->LoanDate());
        case dfDueDate: return CompareDays(a->GetDueDate(), b->GetDueDate());
        case dfReturnDate: return CompareDays(a->ReturnDate(), b->ReturnDate());
        case dfLoanTitle: return CompareTextLocale(a->GetSortTitle(), b->GetSortTitle());
        case dfLoanNotes: return CompareTextLocale(a->Notes(), b->Notes());
        default: return 0;
        }
    };
    SortWith([&compareField, order](TDataItem* x, TDataItem* y) {
        auto* a = static_cast<TLoanInfo*>(x);
        auto* b = static_cast<TLoanInfo*>(y);
        // Multiplying by order turns the direction round. A field not named above compares as 0,
        // which leaves the sort to the ids.
        int result = compareField(a, b) * order;
        if (result == 0) {
            const int idA = a->Id();
            const int idB = b->Id();
            // The id decides ties in the same direction, so descending is the exact reverse of
            // ascending: loans 5 and 9 of one day come as 5, 9 with order 1 and as 9, 5 with order
            // -1.
            result = (idA < idB ? -1 : (idA > idB ? 1 : 0)) * order;
        }
        return result;
    });
    VoidSortField();
}

// --- What the base item gives its loans ---

QString TDataItem::GetLoanDisplayString()
{
    // The plain answer for items in general; as the loan titles come through this call and the
    // next, an item class can word them its own way.
    return DisplayString();
}

QString TDataItem::GetLoanSortString()
{
    return DisplayString();
}

// Called on the item that changes roots. Its loans are owned by the source root's history, not by
// the item, and would otherwise stay behind there.
void TDataItem::MergeLoans(TRootItem* srcRoot, TRootItem* destRoot)
{
    if (!destRoot || srcRoot == destRoot)
        return;
    TDataRefList* loans = LoanListIfAny();
    if (!loans)
        return;
    loans->SetOwner(this);
    loans->SetParent(this);
    TLoanerLookupList* destLoaners = destRoot->LoanerList();
    for (TDataItem* entry : *loans) {
        auto* loan = dynamic_cast<TLoanInfo*>(entry);
        if (!loan)
            continue;
        // The loaner is a value of the source root, so it is exchanged for the one of the same
        // name in the destination. Without a loaner list there the loan ends up with none.
        if (loan->Loaner())
            loan->SetLoaner(destLoaners ? destLoaners->GetLookupItemByName(loan->Loaner()->DisplayName()) : nullptr);
        // The loan goes with its ownership, so that its root is the destination.
        std::unique_ptr<TDataItem> owned = srcRoot ? srcRoot->LoanList().Extract(loan) : nullptr;
        if (owned)
            destRoot->LoanList().AddOwned(std::move(owned));
    }
}
