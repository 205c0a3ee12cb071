// Value access by field id on the base item, and the item's user-defined
// values.
#include "model/cData.h"

#include "model/cDataFields.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"
#include "model/cUserDefined.h"
#include "services/DateUtils.h"
#include "services/FormatSettings.h"
#include "services/TextUtils.h"

#include <cmath>

namespace {

using namespace MetaFieldID;

// These numbers are compared with the RawID() of the registry's fields, so they must stay equal to
// the ids defined there.
constexpr int kFieldInCollection = 211;
constexpr int kFieldLastModified = 212;
constexpr int kFieldDateAdded = 216;
constexpr int kFieldUploadFrontCover = 219;
constexpr int kFieldUploadBackCover = 220;
constexpr int kFieldDirty = 998;
constexpr int kFieldTesselHash = 999;

// There is no upper limit, so built-in fields must keep their ids below kFirstUserDefinedFieldID;
// one above it would be looked up among the user's values.
bool IsUserDefinedID(int fieldID)
{
    return fieldID >= kFirstUserDefinedFieldID;
}

// The fields the current loan answers.
bool IsLoanFieldID(int fieldID)
{
    // The range test holds only while the ids from dfLoaner to dfReturnDate stay together and in
    // this order.
    return (fieldID >= dfLoaner && fieldID <= dfReturnDate) || fieldID == dfLoanEmail || fieldID == dfLoanAddress;
}

// A date-time as text: the short date, and the long time when there is one.
QString DateTimeText(TDateTime value)
{
    const TFormatSettings& settings = AppFormatSettings();
    QString text = FormatDateTimeWith(settings.shortDateFormat, value, settings);
    // The whole part of the value is the day and the fraction the time: 45000.5 gets its time,
    // 45000.0 does not. A time of exactly midnight is therefore not shown.
    if (value != std::floor(value))
        text += QLatin1Char(' ') + FormatDateTimeWith(settings.longTimeFormat, value, settings);
    return text;
}

QString StatusName(TCollectionStatus status)
{
    // There is no default label, so a compiler can point out a status that is added later. An
    // undefined or unknown status gives an empty text.
    switch (status) {
    case csNotInCollection:
        return LangText(QStringLiteral("strNotInCollection"), QStringLiteral("Not In Collection"));
    case csWanted:
        return LangText(QStringLiteral("strWanted"), QStringLiteral("Wanted"));
    case csInCollection:
        return LangText(QStringLiteral("strInCollection"), QStringLiteral("In Collection"));
    case csForSale:
        return LangText(QStringLiteral("strForSale"), QStringLiteral("For Sale"));
    case csOnOrder:
        return LangText(QStringLiteral("strOnOrder"));
    case csSold:
        return LangText(QStringLiteral("strSold"));
    case csUndefined:
        break;
    }
    return QString();
}

// Gives null for an owner that is not an item. That is where the lookups through the owners,
// further down, come to an end.
TDataItem* OwnerItem(TDataObject* owner)
{
    return dynamic_cast<TDataItem*>(owner);
}

} // namespace

// --- Helpers ---

TMetaInfo* TDataItem::Registry()
{
    // Null for an item that is not under a root, so callers must be ready to work without a
    // registry.
    TRootItem* root = MyRoot();
    return root ? root->MetaInfo() : nullptr;
}

TDataField* TDataItem::FieldOfID(int fieldID)
{
    TMetaInfo* registry = Registry();
    return registry ? registry->FieldList().getField(fieldID) : nullptr;
}

// The cast holds because PrepareUserValues and ReadUserValuesBlob put nothing but a
// TUserDefinedValuesList there. Asking for the list can read a waiting blob, so even a plain
// lookup may cost that much once.
TUserDefinedValuesList& TDataItem::UserValues() const
{
    return static_cast<TUserDefinedValuesList&>(UserDefinedValues());
}

// --- Values by field ---

QString TDataItem::getValueAsString(TDataField* field, bool)
{
    if (!field)
        return QString();
    // The id decides who answers: the item's user-defined values, then the loan, then the item's
    // own members. An id that none of them knows gives an empty text. The inherit flag has no
    // effect at this level.
    const int id = field->RawID();
    if (IsUserDefinedID(id)) {
        if (TUserDefinedValue* value = FindUserValueByID(id))
            return value->getStringValue();
        // A yes/no field without a stored value still reads as "no"; other kinds read as empty.
        return dynamic_cast<TBooleanDataField*>(field) ? UserNoText() : QString();
    }
    if (IsLoanFieldID(id))
        return LoanInfo() ? LoanInfo()->getValueAsString(field, true) : QString();
    switch (id) {
    case kFieldID:
        return QString::number(Id());
    case kFieldIndex:
        return QString::number(mIndex);
    case kFieldCollectionStatus:
        return StatusName(mCollectionStatus);
    // An item for sale is still owned, so it counts as in the collection. This field gives "1" or
    // "0", unlike the yes/no texts further down.
    case kFieldInCollection:
        return mCollectionStatus == csInCollection || mCollectionStatus == csForSale ? QStringLiteral("1")
                                                                                     : QStringLiteral("0");
    case kFieldLastModified:
        return DateTimeText(mLastModified);
    case kFieldThumbFilePath:
        return ThumbFilePath();
    case kFieldDateAdded:
        return DateTimeText(mDateAdded);
    case dfDynGenericFirstLetter:
        return FirstLetterName();
    case kFieldUploadFrontCover:
        return BoolToYesNo(ShouldUploadUserFrontCover());
    case kFieldUploadBackCover:
        return BoolToYesNo(ShouldUploadUserBackCover());
    case kFieldDirty:
        return BoolToYesNo(mDirty);
    case kFieldTesselHash:
        return TesselHash();
    default:
        return QString();
    }
}

int TDataItem::getValueAsInteger(TDataField* field)
{
    if (!field)
        return -1;
    const int id = field->RawID();
    if (IsUserDefinedID(id)) {
        TUserDefinedValue* value = FindUserValueByID(id);
        // The field must be of the integer kind too; a user-defined field of another kind gives
        // -1, the same answer as no value at all.
        return value && dynamic_cast<TIntegerDataField*>(field) ? value->IntegerValue() : -1;
    }
    switch (id) {
    case kFieldID:
        return Id();
    case kFieldIndex:
        return mIndex;
    case kFieldCollectionStatus:
        return mCollectionStatus;
    default:
        return -1;
    }
}

double TDataItem::getValueAsFloat(TDataField* field)
{
    // No built-in field has a float value here, so anything but a user-defined float field gives
    // -1.
    if (!field || !IsUserDefinedID(field->RawID()) || !dynamic_cast<TFloatDataField*>(field))
        return -1;
    TUserDefinedValue* value = FindUserValueByID(field->RawID());
    return value ? value->FloatValue() : -1;
}

int TDataItem::getValueAsBool(TDataField* field)
{
    if (!field)
        return kCheckGrayed;
    const int id = field->RawID();
    if (id == dfIsOverdue)
        return LoanInfo() ? LoanInfo()->getValueAsBool(field) : kCheckGrayed;
    if (!IsUserDefinedID(id) || !dynamic_cast<TBooleanDataField*>(field))
        return kCheckGrayed;
    TUserDefinedValue* value = FindUserValueByID(id);
    // A missing value reads as unchecked, but one that is there and empty reads as grayed. The
    // difference matters to getOwnerValueAsBool, which goes on to the owner for grayed only.
    if (!value)
        return kCheckUnchecked;
    if (value->IsEmpty())
        return kCheckGrayed;
    // get_if gives null when the value holds another type, which then reads as unchecked instead
    // of throwing.
    const auto* flag = std::get_if<bool>(&value->Value());
    return flag && *flag ? kCheckChecked : kCheckUnchecked;
}

TDateTime TDataItem::getValueAsDateTime(TDataField* field)
{
    if (!field)
        return -1;
    const int id = field->RawID();
    // Loan dates come from the loan and the item's two own dates from its members. Only what is
    // left is looked up among the user-defined dates, and -1 stands for no date.
    switch (id) {
    case dfLoanDate:
    case dfDueDate:
    case dfReturnDate:
        return LoanInfo() ? LoanInfo()->getValueAsDateTime(field) : -1;
    case kFieldLastModified:
        return mLastModified;
    case kFieldDateAdded:
        return mDateAdded;
    default:
        break;
    }
    if (!IsUserDefinedID(id) || !dynamic_cast<TDateDataField*>(field))
        return -1;
    TUserDefinedValue* value = FindUserValueByID(id);
    return value && !value->IsEmpty() ? PartialDateExactDate(value->getStoredText()) : -1;
}

// Only a user-defined person field that may hold more than one entry has a list. The pointer leads
// to the value's own list, so the caller must not free it or keep it after the value is removed.
TDataRefList* TDataItem::getValueAsLookupItemRefList(TDataField* field, bool)
{
    auto* lookup = dynamic_cast<TPersonLookupDataField*>(field);
    if (!lookup || lookup->MaxSize() <= 1 || !IsUserDefinedID(lookup->RawID()))
        return nullptr;
    TUserDefinedValue* value = FindUserValueByID(lookup->RawID());
    return value ? &value->getMultiValueAsRefList() : nullptr;
}

TCreditList* TDataItem::getValueAsCreditList(TDataField*, bool)
{
    return nullptr;
}

TPartialDate* TDataItem::getValueAsPartialDate(TDataField*)
{
    return nullptr;
}

void TDataItem::setValueFromStringForField(TDataField* field, const QString& text)
{
    if (!field)
        return;
    const int id = field->RawID();
    // The index is the one built-in field that can be set from text here. Spaces around it are
    // ignored and text that is not a number gives 0: " 12 " sets 12, "abc" sets 0.
    if (id == kFieldIndex) {
        bool ok = false;
        const int value = text.trimmed().toInt(&ok);
        mIndex = ok ? value : 0;
        return;
    }
    if (!IsUserDefinedID(id))
        return;
    // A missing value is made first, so setting an empty text can leave an empty value behind;
    // RemoveEmptyUserDefinedValue takes such a value out again.
    if (TUserDefinedValue* value = UserValueForField(id))
        value->SetValueFromString(text);
}

// Of the built-in fields only the index can be edited, matching setValueFromStringForField. A
// user-defined field must be known to the registry and apply to this item's list type.
bool TDataItem::CanEditValue(int fieldID)
{
    if (!IsUserDefinedID(fieldID))
        return fieldID == kFieldIndex;
    TMetaInfo* registry = Registry();
    TUserDefinedField* definition = registry ? registry->GetUserFieldByID(fieldID) : nullptr;
    return definition && definition->DataField() && definition->DataField()->ListTypes().Contains(GetListType());
}

bool TDataItem::hasValueAsLookupItem(TDataField* field)
{
    return field && field->RawID() == dfLoaner;
}

void TDataItem::removeCredit(TDataField*, TDataItem*) {}

void TDataItem::updateFileref(TDataField*, const QString&) {}

// The base item has no credits, so a call that ends up here is an error and throws, also for a
// null field.
bool TDataItem::IsCreditlimitReached(TDataField* field)
{
    throw EData(QStringLiteral("Invalid field \"%1\" in IsCreditLimitReached").arg(field ? field->name() : QString()));
}

void TDataItem::getKeywords(std::vector<TKeyword>&) {}

void TDataItem::getNotificationParams(std::vector<TImageParam>&) {}

void TDataItem::getImageSearchParams(std::vector<TImageParam>&) {}

// --- By id ---

void TDataItem::ValueTextInto(TDataField* field, bool inherit, QString& buffer)
{
    buffer = getValueAsString(field, inherit);
}

// The forms by id find the field in the registry and pass it to the form by field. Without a
// registry, or for an unknown id, they give the same "nothing" as that form: an empty text, -1,
// grayed or null.
QString TDataItem::getValueAsStringByID(int fieldID, bool inherit)
{
    TDataField* field = FieldOfID(fieldID);
    return field ? getValueAsString(field, inherit) : QString();
}

int TDataItem::getValueAsIntegerByID(int fieldID)
{
    TDataField* field = FieldOfID(fieldID);
    return field ? getValueAsInteger(field) : -1;
}

double TDataItem::getValueAsFloatByID(int fieldID)
{
    TDataField* field = FieldOfID(fieldID);
    return field ? getValueAsFloat(field) : -1;
}

int TDataItem::getValueAsBoolByID(int fieldID)
{
    TDataField* field = FieldOfID(fieldID);
    return field ? getValueAsBool(field) : kCheckGrayed;
}

TLookupItem* TDataItem::getValueAsLookupItemByID(int fieldID, bool inherit)
{
    TDataField* field = FieldOfID(fieldID);
    return field ? getValueAsLookupItem(field, inherit) : nullptr;
}

TDataRefList* TDataItem::getValueAsLookupItemRefListByID(int fieldID, bool inherit)
{
    TDataField* field = FieldOfID(fieldID);
    return field ? getValueAsLookupItemRefList(field, inherit) : nullptr;
}

TPartialDate* TDataItem::getValueAsPartialDateByID(int fieldID)
{
    TDataField* field = FieldOfID(fieldID);
    return field ? getValueAsPartialDate(field) : nullptr;
}

TCreditList* TDataItem::getValueAsCreditListByID(int fieldID, bool inherit)
{
    TDataField* field = FieldOfID(fieldID);
    return field ? getValueAsCreditList(field, inherit) : nullptr;
}

// --- Inheritance from the owner item ---

QString TDataItem::getOwnerValueAsString(TDataField* field, const QString& value)
{
    // The caller passes the item's own value, and the owner is asked only if that is empty and the
    // field inherits. The owner is asked with inheritance on, so its own override may look further
    // up.
    TDataItem* owner = OwnerItem(mOwner);
    if (value.isEmpty() && field && field->Inherit() && owner)
        return owner->getValueAsString(field, true);
    return value;
}

int TDataItem::getOwnerValueAsInteger(TDataField* field, int value)
{
    // The integer form does not ask whether the field inherits.
    TDataItem* owner = OwnerItem(mOwner);
    // What counts as empty is the field's own EmptyIntValue(), not a fixed -1.
    if (field && value == field->EmptyIntValue() && owner)
        return owner->getValueAsInteger(field);
    return value;
}

// Grayed is the only state that means "not set"; an explicit unchecked is an answer of its own and
// hides the owner's.
int TDataItem::getOwnerValueAsBool(TDataField* field, int value)
{
    TDataItem* owner = OwnerItem(mOwner);
    if (value == kCheckGrayed && field && field->Inherit() && owner)
        return owner->getValueAsBool(field);
    return value;
}

double TDataItem::getOwnerValueAsFloat(TDataField* field, double value)
{
    TDataItem* owner = OwnerItem(mOwner);
    // The exact comparison works because getValueAsFloat returns -1 itself and not a computed
    // number. A stored value of -1 cannot be told from a missing one and gives way to the owner's
    // as well.
    if (value == -1 && field && field->Inherit() && owner)
        return owner->getValueAsFloat(field);
    return value;
}

TDateTime TDataItem::getOwnerValueAsDateTime(TDataField* field, TDateTime value)
{
    TDataItem* owner = OwnerItem(mOwner);
    if (value == kEmptyDate && field && field->Inherit() && owner)
        return owner->getValueAsDateTime(field);
    return value;
}

TLookupItem* TDataItem::getOwnerValueAsLookupItem(TDataField* field, TLookupItem* value)
{
    TDataItem* owner = OwnerItem(mOwner);
    if (!value && field && field->Inherit() && owner)
        return owner->getValueAsLookupItem(field, true);
    return value;
}

TDataRefList* TDataItem::getOwnerValueAsLookupItemRefList(TDataField* field, TDataRefList* value)
{
    TDataItem* owner = OwnerItem(mOwner);
    // A list without entries counts as unset, just like null. The owner's answer then replaces it
    // even when that is null, so callers must check the result although they passed a list.
    if ((!value || value->Count() == 0) && field && field->Inherit() && owner)
        return owner->getValueAsLookupItemRefList(field, true);
    return value;
}

// --- Other operations on values ---

int TDataItem::getEnumeratedValueFromString(int fieldID, const QString& text, int currentValue)
{
    auto* field = dynamic_cast<TEnumeratedDataField*>(FieldOfID(fieldID));
    if (!field)
        return currentValue;
    int result = currentValue;
    // The result is the place of the description in the field's list, compared without regard to
    // case. The loop does not stop at a match, so of two equal descriptions the later one wins;
    // without a match currentValue stays.
    for (int i = 0; i < field->DescriptionCount(); ++i)
        if (field->getDescription(i).compare(text, Qt::CaseInsensitive) == 0)
            result = i;
    return result;
}

QString TDataItem::LengthToString(int seconds)
{
    // The precision pads to at least two digits and cuts nothing off: with ":" as separator 125
    // gives "02:05" and 6005 gives "100:05". Minutes are not turned into hours.
    return QString::asprintf("%.2d", seconds / 60) + AppFormatSettings().timeSeparator +
           QString::asprintf("%.2d", seconds % 60);
}

int TDataItem::StringToLength(const QString& text)
{
    const qsizetype separator = text.indexOf(AppFormatSettings().timeSeparator);
    const QString minutesText = (separator < 0 ? text : text.left(separator)).trimmed();
    // At most two characters after the separator are read, so "3:075" counts as 3 minutes and 7
    // seconds, 187 in all.
    const QString secondsText = separator < 0 ? QString() : text.mid(separator + 1, 2).trimmed();
    bool minutesOk = false;
    bool secondsOk = false;
    const int minutes = minutesText.toInt(&minutesOk);
    const int seconds = secondsText.toInt(&secondsOk);
    // Both parts must be numbers: "2:05" gives 125. Without a separator the seconds text is empty,
    // which does not parse, so a plain "5" gives -1.
    if (!minutesOk || !secondsOk)
        return -1;
    return minutes * 60 + seconds;
}

QString TDataItem::SizeToString(qint64 bytes)
{
    const TFormatSettings& settings = AppFormatSettings();
    // Rounds to the nearest kilobyte, halves away from zero: 1536 bytes give 2, 500 bytes give 0.
    const qint64 kilobytes = std::llround(static_cast<double>(bytes) / 1024.0);
    // "%.0n": whole number with thousands separators.
    QString digits = QString::number(std::llabs(kilobytes));
    // Works from the right, so a separator put in does not move the places still to come:
    // "1234567" becomes "1234,567" and then "1,234,567". Stopping above 0 keeps "123" from getting
    // one in front. The minus sign is added afterwards so that it is not counted as a digit.
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, settings.thousandSeparator);
    if (kilobytes < 0)
        digits.prepend(QLatin1Char('-'));
    // The language text has to contain "%.0n" exactly, or the number does not appear in the
    // result.
    QString format = LangText(QStringLiteral("IDS_39"), QStringLiteral("%.0n KB"));
    return format.replace(QLatin1String("%.0n"), digits);
}

// --- The item's user-defined values ---

TUserDefinedValue* TDataItem::FindUserValueByID(int fieldID) const
{
    // Walks the list and returns the first value whose field has the id. Values without a field
    // are passed over, so a new value can be found only after its SetField.
    const TUserDefinedValuesList& values = UserValues();
    for (int i = 0; i < values.Count(); ++i) {
        TUserDefinedValue* value = values.getItem(i);
        if (value && value->DataField() && value->DataField()->RawID() == fieldID)
            return value;
    }
    return nullptr;
}

// Finds the item's value for the field or makes an empty one. Unlike AddUserDefinedValue it never
// defines a new field, and it returns null for an id the registry does not know.
TUserDefinedValue* TDataItem::UserValueForField(int fieldID)
{
    if (TUserDefinedValue* value = FindUserValueByID(fieldID))
        return value;
    TMetaInfo* registry = Registry();
    TUserDefinedField* definition = registry ? registry->GetUserFieldByID(fieldID) : nullptr;
    if (!definition)
        return nullptr; // only fields the collection has get values
    auto* value = static_cast<TUserDefinedValue*>(UserValues().AddNew());
    value->SetField(definition);
    return value;
}

// Looks the field up by label, type and list types, and defines it in the registry if there is
// none, so a call can change the whole collection and not just this item. It never returns null:
// without a registry it throws.
TUserDefinedValue* TDataItem::AddUserDefinedValue(const QString& label, const QString& typeString,
                                                  const TListTypeSet& listTypes)
{
    TMetaInfo* registry = Registry();
    if (!registry)
        throw EData(QStringLiteral("A user-defined value needs an open collection."));
    TUserDefinedField* definition = registry->GetUserFieldByLabelAndType(label, typeString, listTypes);
    if (!definition)
        definition = registry->CreateUserFieldForValue(label, typeString, listTypes);
    // One value per field: an item that has one keeps it.
    if (TUserDefinedValue* existing = FindUserValueByID(definition->RawID()))
        return existing;
    auto* value = static_cast<TUserDefinedValue*>(UserValues().AddNew());
    value->SetField(definition);
    return value;
}

void TDataItem::ConvertObsoleteFieldToUserDefined(int fieldID, const QString& value, const QString& typeString,
                                                  const TListTypeSet& listTypes)
{
    // Checked first, so that an empty old value does not define a user field in the collection.
    if (value.isEmpty())
        return;
    TDataField* oldField = FieldOfID(fieldID);
    if (!oldField)
        return;
    TUserDefinedValue* userValue = AddUserDefinedValue(oldField->Label_(), typeString, listTypes);
    // Copied before the value is set, so that the new field already has the old entries when
    // SetValueFromString runs.
    CopyObsoletePickList(oldField, userValue->DataField());
    userValue->SetValueFromString(value);
    // The old lookup entry is replaced by null, so the item does not hold the same value in both
    // places. Old fields of other kinds are left as they are.
    if (dynamic_cast<TLookupDataField*>(oldField))
        setValueAsLookupItem(oldField, nullptr, getValueAsLookupItem(oldField, true), caReplace);
}

// Collects the item's own values for the list type, then adds those of its owners for fields the
// item has no value for. If the item has a value for A and its owner has values for A and B, the
// result is the item's A and the owner's B. The list only refers to the values, so it must not be
// used after one of them is removed.
std::unique_ptr<TDataRefList> TDataItem::getInheritedUserDefinedValues(TListType listType)
{
    auto result = std::make_unique<TDataRefList>(nullptr, nullptr);
    const TUserDefinedValuesList& values = UserValues();
    for (int i = 0; i < values.Count(); ++i) {
        TUserDefinedValue* value = values.getItem(i);
        if (value && value->DataField() && value->DataField()->ListTypes().Contains(listType))
            result->Add(value);
    }
    if (TDataItem* owner = OwnerItem(mOwner)) {
        std::unique_ptr<TDataRefList> inherited = owner->getInheritedUserDefinedValues(listType);
        for (TDataItem* item : *inherited) {
            auto* value = static_cast<TUserDefinedValue*>(item);
            // Asks all of the item's values, not just those in the result: an own value hides the
            // owner's even when it is empty. The field cannot be null, since values without one
            // were left out at each level.
            if (!FindUserValueByID(value->DataField()->RawID()))
                result->Add(value);
        }
    }
    return result;
}

// ReadWaitingUserValues calls this with an empty list just to have the values read. A shortcut for
// an empty list would break that, because UserValues() would no longer be asked for.
void TDataItem::RemoveUserDefinedValues(const TDataListBase& userFields)
{
    UserValues().ExtractIf([&userFields](TDataItem* item) {
        auto* value = static_cast<TUserDefinedValue*>(item);
        return value && value->Field() && userFields.IndexOf(value->Field()) >= 0;
    });
}

// Drops the item's value when the field no longer applies to its list type; in any other case
// nothing changes.
void TDataItem::ChangeListType(const TListTypeSet& newListTypes, int fieldID)
{
    if (newListTypes.Contains(GetListType()))
        return;
    if (TUserDefinedValue* value = FindUserValueByID(fieldID))
        UserValues().Extract(value);
}

void TDataItem::ChangeFieldType(std::uint8_t newType, int fieldID)
{
    if (TUserDefinedValue* value = FindUserValueByID(fieldID))
        value->ChangeUserDefinedFieldType(static_cast<TUserFieldType>(newType));
}

// Tells, without changing anything, whether this item would lose a value: 1 if so, 0 if not, so
// the results can be added up over many items. When newListTypes is given it alone decides and
// newType is ignored. An empty value is no loss.
int TDataItem::LostUserValues(int fieldID, std::uint8_t newType, const TListTypeSet* newListTypes)
{
    TUserDefinedValue* value = FindUserValueByID(fieldID);
    if (!value || value->IsEmpty())
        return 0;
    if (newListTypes)
        return newListTypes->Contains(GetListType()) ? 0 : 1;
    return value->SurvivesTypeChange(static_cast<TUserFieldType>(newType)) ? 0 : 1;
}

TDataRefList* TDataItem::UserDefinedLookupItemRefList(int fieldID)
{
    // Makes the value if it is missing, so the caller gets a list it can fill; null only means
    // that the field is not defined.
    TUserDefinedValue* value = UserValueForField(fieldID);
    return value ? &value->getMultiValueAsRefList() : nullptr;
}

void TDataItem::RemoveEmptyUserDefinedValue(int fieldID)
{
    TUserDefinedValue* value = FindUserValueByID(fieldID);
    if (value && value->IsEmpty())
        UserValues().Extract(value);
}

// Brings the source's values into this item without changing the source. Fields the source says
// nothing about keep what they have here.
void TDataItem::UpdateUserDefinedValues(TDataItem& source)
{
    const TUserDefinedValuesList& from = source.UserValues();
    for (int i = 0; i < from.Count(); ++i) {
        TUserDefinedValue* theirs = from.getItem(i);
        if (!theirs || !theirs->DataField())
            continue;
        TUserDefinedValue* mine = FindUserValueByID(theirs->DataField()->RawID());
        if (!mine) {
            mine = static_cast<TUserDefinedValue*>(UserValues().AddNew());
            // The source's definition is taken as it is and values are matched by id alone, so
            // both items have to use the same set of field definitions.
            mine->SetField(theirs->Field());
        }
        // An empty value in the source has two meanings. Marked Clear it empties the value here,
        // which the sweep at the end then removes; unmarked it changes nothing. With "x" stored
        // here, the first leaves no value and the second leaves "x".
        if (theirs->Clear())
            mine->ClearValue();
        else if (!theirs->IsEmpty() && !theirs->getStringValue().isEmpty())
            mine->CopyFrom(theirs, false, false);
    }
    // No value without a value stays behind.
    UserValues().ExtractIf([](TDataItem* item) {
        auto* value = static_cast<TUserDefinedValue*>(item);
        return !value || value->IsEmpty() || value->getStringValue().isEmpty();
    });
}

// Points the item's values to the matching definitions of another collection. Values themselves
// are neither added nor removed, and without a destination registry nothing happens.
void TDataItem::MergeUserDefinedFields(TRootItem* destRoot)
{
    TMetaInfo* destination = destRoot ? destRoot->MetaInfo() : nullptr;
    if (!destination)
        return;
    const TUserDefinedValuesList& values = UserValues();
    for (int i = 0; i < values.Count(); ++i) {
        TUserDefinedValue* value = values.getItem(i);
        TDataField* field = value ? value->DataField() : nullptr;
        if (!field)
            continue;
        // Matched by label, type and list types, because ids may stand for different fields in the
        // two collections. No definition is made here: a value without a match keeps its present
        // field, so the definitions should be in the destination before this runs.
        TUserDefinedField* target =
            destination->GetUserFieldByLabelAndType(field->Label_(), value->Field()->TypeString(), field->ListTypes());
        if (target)
            value->SetField(target);
    }
}
