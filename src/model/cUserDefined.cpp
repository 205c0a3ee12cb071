/*
 * Keeps the collection's user-defined fields and their values, converts both between types and
 * moves them in and out of XML. A value points at a definition, and a definition at a data field
 * held by the registry, so label, type and list types are read through that chain. Text is turned
 * by type into one variant, with a separate reference list when a value names several persons.
 * Values convert while their definition still has its old type; the definition then gets a new
 * data field. A separate line scanner builds search text straight from stored XML and gives up on
 * anything it cannot read exactly.
 */
#include "model/cUserDefined.h"

#include "model/cDataFields.h"
#include "model/cLookupRefLists.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"
#include "services/FormatSettings.h"
#include "services/TextUtils.h"
#include "services/XmlUtils.h"

#include <QSet>
#include <QStringView>

#include <algorithm>
#include <array>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <locale.h>
#include <vector>

namespace {

// The position in this array is the numeric value of the type: one conversion indexes by the type
// and the other casts the index back. Reordering the entries, or inserting one without the
// matching enum change, would turn fields into another type. The strings are also what the XML
// forms store under "type".
const std::array<QString, 7> kTypeStrings = {
    QStringLiteral("string"), QStringLiteral("lookup"), QStringLiteral("integer"),   QStringLiteral("float"),
    QStringLiteral("bool"),   QStringLiteral("date"),   QStringLiteral("multilookup")};

// Blanks inside value texts of the text form.
const QString kEncodedBlank = QStringLiteral("+UDFSP+");

// Applied when a value's text is written to a stream, and undone by DecodeBlanks on reading: "a b"
// is written as "a+UDFSP+b". Both must use the same marker, or stored values come back with the
// marker inside them.
QString EncodeBlanks(const QString& text)
{
    QString result = text;
    return result.replace(QLatin1Char(' '), kEncodedBlank);
}

QString DecodeBlanks(const QString& text)
{
    QString result = text;
    return result.replace(kEncodedBlank, QStringLiteral(" "));
}

// An object that hangs under no root falls back to the current one. The result can still be null
// when no collection is current, so callers test it before they use it.
TRootItem* RootOf(TDataObject* object)
{
    TRootItem* root = object ? object->MyRoot() : nullptr;
    return root ? root : CurrentRoot();
}

// The list types of the first direct child "listtypes": each "listtype"
// below it, 0 for a text that is not a number.
TListTypeSet ReadListTypes(const TXmlElement& element)
{
    // An element without "listtypes" and one with an empty "listtypes" both give the empty set, so
    // the two compare equal when a field is looked up.
    TListTypeSet set;
    const TXmlElement listTypes = element.FirstChildElement(QStringLiteral("listtypes"));
    if (listTypes.isNull())
        return set;
    // The mask keeps each member within 0 to 255, the range ListTypeMembers walks. For example,
    // 257 is stored as 1.
    for (const TXmlElement& entry : listTypes.ElementsByTagName(QStringLiteral("listtype")))
        set.Include(entry.Text().trimmed().toInt() & 0xFF);
    return set;
}

// The stored form of a date value, "%.2d-%.2d-%.4d" (day, month, year, 0 for
// a missing part), from a free date text or from the stored form itself.
QString NormalizedPartialDateText(const QString& text)
{
    int year = 0;
    int month = 0;
    int day = 0;
    TDateTime exact = 0;
    // A complete date in the user's format is tried first. What that refuses, such as "00-05-2003"
    // with its unknown day, is split into its dashed parts, where 0 marks a missing part.
    if (!text.trimmed().isEmpty() && TryStrToDate(text.trimmed(), AppFormatSettings(), exact)) {
        int hour = 0, minute = 0, second = 0, msec = 0;
        DecodeDateTime(exact, year, month, day, hour, minute, second, msec);
    } else {
        DecodeDashedDate(text, year, month, day);
    }
    return QString::asprintf("%.2d-%.2d-%.4d", day, month, year);
}

// Money as text: up to four decimals, no trailing zeros, the program's
// decimal separator.
// Whole units and ten-thousandths are taken apart as integers: a double
// cannot hold the largest amounts to the last digit.
QString CurrencyText(TMoney value)
{
    const bool negative = value < 0;
    // Subtracting from zero in unsigned arithmetic also works for the lowest signed value, whose
    // positive counterpart would not fit the signed type.
    const std::uint64_t magnitude = negative ? std::uint64_t(0) - std::uint64_t(value) : std::uint64_t(value);
    QString text = QString::number(magnitude / 10000);
    if (const std::uint64_t fraction = magnitude % 10000; fraction != 0) {
        // The fraction is padded to four digits before zeros are cut from its end, so leading
        // zeros keep their place. 125000 gives 12 and "5000", shown as 12.5 with a point as
        // separator; 10050 gives 1 and "0050", shown as 1.005.
        QString digits = QStringLiteral("%1").arg(fraction, 4, 10, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += AppFormatSettings().decimalSeparator + digits;
    }
    return negative ? QLatin1Char('-') + text : text;
}

// Gives the members in ascending order as a separate vector, so a caller can loop over it while
// the field's own set is being changed.
std::vector<int> ListTypeMembers(const TListTypeSet& set)
{
    std::vector<int> members;
    for (int i = 0; i < 256; ++i)
        if (set.Contains(i))
            members.push_back(i);
    return members;
}

} // namespace

// A type outside the array reads as "string" instead of indexing past its end.
QString UserFieldTypeString(TUserFieldType type)
{
    return type < kTypeStrings.size() ? kTypeStrings[type] : kTypeStrings[ftString];
}

// The match is exact and case-sensitive. An unknown string gives ftString, so a value of an
// unrecognized type is kept as plain text.
TUserFieldType UserFieldTypeFromString(const QString& typeString)
{
    for (std::size_t i = 0; i < kTypeStrings.size(); ++i)
        if (kTypeStrings[i] == typeString)
            return static_cast<TUserFieldType>(i);
    return ftString;
}

// The type is not stored but derived from the data field's class, and the first matching test
// wins. A class derived from one tested here therefore reads as its base unless it is tested
// earlier. A null field fails every cast and gives ftString.
TUserFieldType FieldTypeOfField(const TDataField* field)
{
    if (dynamic_cast<const TBooleanDataField*>(field))
        return ftBool;
    if (dynamic_cast<const TIntegerDataField*>(field))
        return ftNumber;
    if (dynamic_cast<const TFloatDataField*>(field))
        return ftFloat;
    // One lookup class serves both person types; the maximum size tells them apart. A size below 2
    // is a single person, 2 or more a list.
    if (const auto* lookup = dynamic_cast<const TLookupDataField*>(field))
        return lookup->MaxSize() < 2 ? ftLookup : ftMultiLookup;
    if (dynamic_cast<const TDateDataField*>(field))
        return ftDate;
    return ftString;
}

QString TypeStringOfField(const TDataField* field)
{
    return UserFieldTypeString(FieldTypeOfField(field));
}

namespace {

// A blob's XML as the values' writer lays it out: one element or tag a line.
class TBlobLines {
public:
    // Keeps a view and no copy, so the text must outlive this object and every line taken from it.
    explicit TBlobLines(QStringView text) : mText(text) {}

    // The next line that is not blank; false at the end.
    bool Next(QStringView& line)
    {
        while (mAt < mText.size()) {
            qsizetype end = mText.indexOf(QLatin1Char('\n'), mAt);
            if (end < 0)
                end = mText.size();
            line = mText.mid(mAt, end - mAt).trimmed();
            // Steps over the line break. After a last line without one this is one past the end,
            // which the loop condition treats as finished.
            mAt = end + 1;
            if (!line.isEmpty())
                return true;
        }
        return false;
    }
    // The line is consumed even when it does not match, so there is no going back after a false
    // result. Callers give up on the whole text then.
    bool Expect(QLatin1StringView wanted)
    {
        QStringView line;
        return Next(line) && line == wanted;
    }

private:
    QStringView mText;
    qsizetype mAt = 0;
};

// The text of an element's character data as the writer escaped it; false
// for markup or a reference other than the five named ones.
bool UnescapeBlobText(QStringView encoded, QString& text)
{
    static const std::pair<QLatin1StringView, QChar> kNamed[] = {
        {QLatin1StringView("&amp;"), QLatin1Char('&')},   {QLatin1StringView("&lt;"), QLatin1Char('<')},
        {QLatin1StringView("&gt;"), QLatin1Char('>')},    {QLatin1StringView("&quot;"), QLatin1Char('"')},
        {QLatin1StringView("&apos;"), QLatin1Char('\'')}};
    // The text is cleared before any check, so a failing call does not leave the caller's previous
    // text in place.
    text.clear();
    // Most texts hold no reference: copied whole.
    const qsizetype firstReference = encoded.indexOf(QLatin1Char('&'));
    // A "<" in character data means markup the scan does not follow, so the text is refused before
    // anything is copied.
    if (encoded.indexOf(QLatin1Char('<')) >= 0)
        return false;
    if (firstReference < 0) {
        text.append(encoded);
        return true;
    }
    text.reserve(encoded.size());
    text.append(encoded.left(firstReference));
    for (qsizetype i = firstReference; i < encoded.size(); ++i) {
        const QChar c = encoded[i];
        if (c == QLatin1Char('<'))
            return false;
        if (c != QLatin1Char('&')) {
            text += c;
            continue;
        }
        bool known = false;
        for (const auto& [reference, character] : kNamed)
            if (encoded.mid(i).startsWith(reference)) {
                text += character;
                // Skips the rest of the reference; the loop's own increment takes the last
                // character. What was decoded is not scanned again, so "&amp;lt;" becomes "&lt;"
                // and not "<".
                i += reference.size() - 1;
                known = true;
                break;
            }
        // An "&" that starts none of the five names, such as a numeric reference, fails the whole
        // text instead of being copied literally.
        if (!known)
            return false;
    }
    return true;
}

// "<tag>text</tag>" or "<tag attribute=\"flag\">text</tag>": the text and
// the attribute's value (empty without one); false for any other line.
bool BlobElementLine(QStringView line, QLatin1StringView tag, QLatin1StringView attribute, QString& text,
                     QString& flag)
{
    // Cleared first because the caller reuses one variable for several lines, and an empty flag
    // has a meaning of its own: no attribute was given.
    flag.clear();
    if (!line.startsWith(QLatin1Char('<')) || !line.mid(1).startsWith(tag))
        return false;
    QStringView rest = line.mid(1 + tag.size());
    // The attribute is optional, but when a blank follows the tag it must be the expected one,
    // directly followed by its quoted value. For <value boolvalue="1">Yes</value> the flag becomes
    // "1" and the text "Yes".
    if (!attribute.isEmpty() && rest.startsWith(QLatin1Char(' '))) {
        rest = rest.mid(1);
        if (!rest.startsWith(attribute) || !rest.mid(attribute.size()).startsWith(QLatin1String("=\"")))
            return false;
        rest = rest.mid(attribute.size() + 2);
        const qsizetype quote = rest.indexOf(QLatin1Char('"'));
        if (quote < 0 || !UnescapeBlobText(rest.left(quote), flag))
            return false;
        rest = rest.mid(quote + 1);
    }
    // Also turns away a longer tag that begins with the wanted name: for "<labels>" the rest is
    // "s>", which does not start with ">".
    if (!rest.startsWith(QLatin1Char('>')))
        return false;
    rest = rest.mid(1);
    // The closing tag is the name plus "</" and ">", so "</label>" takes 5 + 3 = 8 characters. It
    // must end the same line; an element that runs over several lines is refused.
    const qsizetype closeSize = tag.size() + 3;
    if (rest.size() < closeSize || rest.right(closeSize).mid(0, 2) != QLatin1String("</") ||
        rest.right(closeSize).mid(2, tag.size()) != tag || !rest.endsWith(QLatin1Char('>')))
        return false;
    return UnescapeBlobText(rest.left(rest.size() - closeSize), text);
}

// The text getStringValue gives for a value of the type read from the
// value's text (and its yes/no flag); false for a type whose reading needs
// the collection.
bool BlobValueSearchText(const QString& type, const QString& value, const QString& flag, QString& text)
{
    // These branches must give the same text as LoadFromXMLNode followed by getStringValue. A
    // change to how string, integer or yes/no values are read there has to be repeated here, or
    // search results will depend on whether a value has been read yet.
    if (type == QLatin1String("string")) {
        text = DecodeBlanks(value);
        return true;
    }
    if (type == QLatin1String("integer")) {
        const QString number = DecodeBlanks(value);
        if (number.isEmpty()) {
            text.clear();
            return true;
        }
        bool ok = false;
        const int parsed = number.trimmed().toInt(&ok);
        // Follows the number case of SetValueForType: " 7 " gives "7", "abc" gives "-1", and an
        // empty text was already answered with an empty text above.
        text = QString::number(ok ? parsed : -1);
        return true;
    }
    // Without a flag the yes or no would have to be worked out from the text, so that case is left
    // to the full reading.
    if (type == QLatin1String("bool") && !flag.isEmpty()) {
        text = flag == QLatin1String("1") ? UserYesText() : UserNoText();
        return true;
    }
    return false;
}

// One "userdefinedvalue" after its opening line, up to its closing one:
// its search text, false when the value is not one the scan reads.
bool ReadBlobValue(TBlobLines& lines, QString& field, QString& text)
{
    if (!lines.Expect(QLatin1StringView("<userdefinedfield>")))
        return false;
    QString label;
    QString type;
    bool labelRead = false;
    bool typeRead = false;
    QString piece;
    QString flag;
    QStringView line;
    // The definition's direct lines: only its list types nest.
    while (lines.Next(line) && line != QLatin1String("</userdefinedfield>")) {
        // The first label and the first type count. Further lines that open with "<", such as the
        // list types, are passed over by matching none of the branches.
        if (!labelRead && BlobElementLine(line, QLatin1StringView("label"), {}, piece, flag)) {
            label = piece.trimmed();
            labelRead = true;
        } else if (!typeRead && BlobElementLine(line, QLatin1StringView("type"), {}, piece, flag)) {
            type = piece.trimmed();
            typeRead = true;
        } else if (!line.startsWith(QLatin1Char('<'))) {
            // A line that does not begin with a tag is the continuation of a text holding a line
            // break, which a line-by-line scan cannot put together.
            return false;
        }
    }
    // The loop also ends when the text runs out. The line then holds something other than the
    // closing tag, so comparing it tells a complete definition from a cut-off one.
    if (line != QLatin1String("</userdefinedfield>") || !labelRead || !typeRead || !lines.Next(line))
        return false;
    QString value;
    // A value element may be missing altogether; the value's text is then empty, as is its flag.
    if (line != QLatin1String("</userdefinedvalue>")) {
        if (!BlobElementLine(line, QLatin1StringView("value"), QLatin1StringView("boolvalue"), value, flag) ||
            !lines.Expect(QLatin1StringView("</userdefinedvalue>")))
            return false;
    }
    // The zero character keeps label and type apart, so no two different pairs can run together
    // into one key. Labels that differ in case share a key, as do fields that differ in their list
    // types; such a pair counts as a repeat and sends the caller to the full reading.
    field = label.toLower() + QChar(0) + type;
    return BlobValueSearchText(type, value, flag, text);
}

} // namespace

bool AppendUserValuesSearchTextOfXml(const QString& xmlText, const QString& entry, QString& result)
{
    // Either the whole text is understood or nothing is appended: every failure returns before the
    // result is touched, and the caller can then read the values in full. Two values "Red" and 7
    // with the entry mark ";" add "Red;7;".
    TBlobLines lines(xmlText);
    if (!lines.Expect(QLatin1StringView("<userdefined>")) || !lines.Expect(QLatin1StringView("<userdefinedvalues>")))
        return false;
    QString texts;
    // A comic holds a few values: a list is quicker to look through than a set.
    std::vector<QString> fields;
    QStringView line;
    // The opening line is compared as a whole, so one that carries an attribute ends the loop and
    // makes the check below fail.
    while (lines.Next(line) && line == QLatin1String("<userdefinedvalue>")) {
        QString field;
        QString text;
        // A field named twice is read over its first value: reading decides.
        if (!ReadBlobValue(lines, field, text) || std::find(fields.begin(), fields.end(), field) != fields.end())
            return false;
        fields.push_back(std::move(field));
        // The mark follows every value, an empty one included, so texts of neighbouring values
        // cannot be matched as if they were one.
        texts += text;
        texts += entry;
    }
    // The last test asks for the end of the text: any line after the closing tag, blank ones
    // aside, makes the call fail.
    if (line != QLatin1String("</userdefinedvalues>") || !lines.Expect(QLatin1StringView("</userdefined>")) ||
        lines.Next(line))
        return false;
    result += texts;
    return true;
}

// This text depends on the program's language. Stored values therefore carry a separate 0 or 1
// flag, and reading prefers that flag to the text.
QString UserYesText()
{
    return LangText(QStringLiteral("IDS_82"), QStringLiteral("Yes"));
}

QString UserNoText()
{
    return LangText(QStringLiteral("IDS_83"), QStringLiteral("No"));
}

TDateTime PartialDateExactDate(const QString& storedForm)
{
    // Gives a real date for a partly known one by taking 1 for a missing month or day:
    // "00-05-2003" becomes 1 May 2003. With no part known, or with parts such as 31 February, the
    // result is kEmptyDate.
    int year = 0, month = 0, day = 0;
    DecodeDashedDate(storedForm, year, month, day);
    if (year == 0 && month == 0 && day == 0)
        return kEmptyDate;
    if (year == 0)
        year = 1; // no year item
    if (year < 0)
        return kEmptyDate;
    TDateTime value = 0;
    // Parts that form no calendar date give no date, never a made-up one.
    if (!TryEncodeDateTime(year, month == 0 ? 1 : month, day == 0 ? 1 : day, 0, 0, 0, 0, value))
        return kEmptyDate;
    return value;
}

QString PartialDateDisplayText(const QString& storedForm)
{
    int year = 0, month = 0, day = 0;
    DecodeDashedDate(storedForm, year, month, day);
    // Without a year there is nothing to show, even if day and month are known.
    if (year <= 0)
        return QString();
    const TFormatSettings& settings = AppFormatSettings();
    // Out-of-range parts count as unknown here, just as 0 does. With day 40 and month 5 the text
    // is therefore the month's name and the year.
    const bool dayKnown = day >= 1 && day <= 31;
    const bool monthKnown = month >= 1 && month <= 12;
    if (dayKnown && monthKnown) {
        TDateTime value = 0;
        if (!TryEncodeDateTime(year, month, day, 0, 0, 0, 0, value))
            return LangText(QStringLiteral("strkInvalidDate"), QStringLiteral("[Invalid]"));
        return FormatDateTimeWith(settings.shortDateFormat, value, settings);
    }
    if (!dayKnown) {
        if (!monthKnown)
            return QString::number(year);
        // The name list is indexed from 0, so month 5 is entry 4. If the settings hold fewer
        // names, the month's number stands in.
        const QString monthName = month <= settings.longMonthNames.size() ? settings.longMonthNames.at(month - 1)
                                                                          : QString::number(month);
        return QStringLiteral("%1 %2").arg(monthName).arg(year);
    }
    // Reached when the day is known but the month is not. Month 0 is taken as January, so
    // "15-00-2003" shows 15 January 2003, while month 13 forms no date and gives the invalid text.
    const TDateTime exact = PartialDateExactDate(storedForm);
    if (exact == kEmptyDate)
        return LangText(QStringLiteral("strkInvalidDate"), QStringLiteral("[Invalid]"));
    return FormatDateTimeWith(settings.shortDateFormat, exact, settings);
}

// --- TUserDefinedField ---

namespace {

// A definition about to change: values still waiting in their blobs name
// their field by its present label, type and list types.
void ReadWaitingValuesOfCollection(TDataObject* definition)
{
    // Has to run before the first change to the definition; afterwards those values would look for
    // a field that no longer answers to their description. Without an open collection or an item
    // list there is nothing to read.
    TRootItem* root = RootOf(definition);
    if (root && root->ItemList())
        TDataItem::ReadWaitingUserValues(*root->ItemList());
}

} // namespace

// The definition does not own the data field, it only points at it, and takes over its id. Without
// a field the id stays as the base class set it.
TUserDefinedField::TUserDefinedField(TDataObject* owner, TDataObject* parent, TDataField* dataField)
    : TDataItem(owner, parent), mDataField(dataField)
{
    if (dataField)
        mID = dataField->RawID();
}

QString TUserDefinedField::FieldLabel() const
{
    return mDataField ? mDataField->Label_() : QString();
}

// Points this definition at a data field with the given label, type and list types, reusing one if
// it exists and creating it otherwise. It throws without an open collection, before any member has
// changed.
void TUserDefinedField::LoadByTypeAndLabel(const QString& label, const QString& typeString, int id,
                                           int lookupListID, const TListTypeSet& listTypes)
{
    TRootItem* root = RootOf(this);
    TMetaInfo* registry = root ? root->MetaInfo() : nullptr;
    if (!registry)
        throw EData(QStringLiteral("A user-defined field needs an open collection."));
    TDataField* found = nullptr;
    for (TDataItem* item : registry->FieldList()) {
        auto* field = static_cast<TDataField*>(item);
        // Label, type and list types must all agree, and the id must be in the user-defined range,
        // so a built-in field with the same label is not picked up.
        if (field && field->RawID() > kFirstUserDefinedFieldID - 1 && TypeStringOfField(field) == typeString &&
            field->Label_() == label && field->ListTypes() == listTypes) {
            found = field;
            break;
        }
    }
    if (!found) {
        std::unique_ptr<TDataField> created = registry->CreateDataField(label, typeString, id, listTypes);
        // The plain pointer is taken before ownership moves to the registry's list, since the
        // unique_ptr is empty afterwards.
        found = created.get();
        registry->FieldList().AddDataField(std::move(created));
    }
    mDataField = found;
    // Taken from the field and not from the parameter: a reused field has an id of its own, and
    // callers may pass -1.
    mID = found->RawID();
    mLookupListID = lookupListID;
    // Comes last because the registry is handed this definition and needs its field and pick list
    // id already in place.
    registry->BindUserFieldPickList(*this);
}

void TUserDefinedField::ChangeName(const QString& newName)
{
    ReadWaitingValuesOfCollection(this);
    // The label is trimmed here because a value read from XML also looks for its field by a
    // trimmed label.
    if (mDataField)
        mDataField->SetDefaultName(newName.trimmed());
}

// --- Field-set removers ---

namespace {

struct TRegisteredRemover {
    int handle;
    TFieldSetRemover remover;
};

// A local static is built on first use, so a remover can be registered while other static objects
// are still being set up.
std::vector<TRegisteredRemover>& FieldSetRemovers()
{
    static std::vector<TRegisteredRemover> removers;
    return removers;
}

bool IsPersonType(TUserFieldType type)
{
    return type == ftLookup || type == ftMultiLookup;
}

} // namespace

// Handles count up from 1 and are not given out again after removal, so an old handle cannot
// remove someone else's entry. The caller keeps the handle to unregister.
int AddFieldSetRemover(TFieldSetRemover remover)
{
    static int lastHandle = 0;
    FieldSetRemovers().push_back({++lastHandle, std::move(remover)});
    return lastHandle;
}

// An unknown or already removed handle changes nothing.
void RemoveFieldSetRemover(int handle)
{
    std::erase_if(FieldSetRemovers(), [handle](const TRegisteredRemover& entry) { return entry.handle == handle; });
}

// --- Changing and removing definitions ---

void TUserDefinedField::ChangeListTypes(const TListTypeSet& newListTypes)
{
    ReadWaitingValuesOfCollection(this);
    if (!mDataField)
        return;
    // Field sets of the dropped list types are cleaned while the field still has its old types.
    // Going from {1, 3} to {3, 5} runs the removers for 1 alone.
    for (int listType : ListTypeMembers(mDataField->ListTypes()))
        if (!newListTypes.Contains(listType))
            RemoveFromFieldSets(static_cast<TListType>(listType));
    mDataField->SetListTypes(newListTypes);
    // The field is marked to inherit when it belongs to more than one list type, and unmarked when
    // one or none is left.
    mDataField->SetInherit(ListTypeMembers(newListTypes).size() > 1);
}

void TUserDefinedField::RemoveFromFieldSets(TListType listType)
{
    if (!mDataField)
        return;
    // A yes/no field groups and filters through its computed companion too.
    std::vector<TDataField*> fields = {mDataField};
    // The companion is a data field of its own, found by adding a fixed offset to the yes/no
    // field's id. It may be missing, in which case the field itself is handled alone.
    TRootItem* root = RootOf(this);
    if (FieldType() == ftBool && root && root->MetaInfo())
        if (TDataField* companion = root->MetaInfo()->FieldList().getField(mDataField->RawID() + kYesNoCompanionOffset))
            fields.push_back(companion);
    // A copy: a remover may register or unregister others while it runs.
    const std::vector<TRegisteredRemover> removers = FieldSetRemovers();
    // Every remover sees the field first and then its companion. Because the loop runs over the
    // copy, one that is unregistered during the run is still called in this round.
    for (TDataField* field : fields)
        for (const TRegisteredRemover& entry : removers)
            if (entry.remover)
                entry.remover(*field, listType);
}

void TUserDefinedField::RemoveDataField(bool removePickList)
{
    ReadWaitingValuesOfCollection(this);
    if (!mDataField)
        return;
    // Must come before mDataField is cleared, since RemoveFromFieldSets returns at once without a
    // field.
    for (int listType : ListTypeMembers(mDataField->ListTypes()))
        RemoveFromFieldSets(static_cast<TListType>(listType));
    TRootItem* root = RootOf(this);
    TMetaInfo* registry = root ? root->MetaInfo() : nullptr;
    // Id and type are noted while the field is still attached; all the clean-up below works from
    // these two. After that the definition no longer points at a field that is about to be
    // retired.
    const int fieldID = mDataField->RawID();
    const TUserFieldType type = FieldType();
    mDataField = nullptr;
    if (!registry)
        return;
    TLookupListInfoList& infos = registry->LookupListInfoList();
    if (type == ftDate) {
        // Date fields share the list that belongs to the year field, so the field is taken off
        // that list and the list itself stays.
        TRootItem* current = CurrentRoot() ? CurrentRoot() : root;
        if (TLookupListInfo* yearInfo = infos.getListInfoFromFieldID(current->GetYearID()))
            yearInfo->RemoveField(fieldID);
    } else if (removePickList && IsPersonType(type)) {
        // The info owns the pick list, which owns its persons.
        if (TLookupListInfo* info = infos.getListInfoFromFieldID(fieldID))
            infos.Extract(info);
        mLookupListID = 0;
    }
    if (type == ftBool) {
        // The companion's list info is found by its own id, which equals the companion's field id;
        // person lists above are found through the field they serve. Info and companion go
        // together with the yes/no field.
        const int companionID = fieldID + kYesNoCompanionOffset;
        if (TDataItem* info = infos.FindByID(companionID))
            infos.Extract(info);
        mLookupListID = 0;
        registry->RetireUserField(companionID);
    }
    registry->RetireUserField(fieldID);
}

void TUserDefinedField::ChangeUserDefinedFieldType(TUserFieldType newType)
{
    ReadWaitingValuesOfCollection(this);
    TRootItem* root = RootOf(this);
    if (!mDataField || !root)
        return;
    // A field's type is fixed by its class, so a change of type means removing the data field and
    // making another under a new id. Label, list types and old id are copied first because
    // RemoveDataField lets go of the field that holds them.
    const QString label = mDataField->Label_();
    const TListTypeSet listTypes = mDataField->ListTypes();
    const int oldID = mDataField->RawID();
    // A person pick list stays between the person types, and so does one
    // made for the values before a change into a person type.
    TLookupListInfo* personList = IsPersonType(newType) && root->MetaInfo()
                                      ? root->MetaInfo()->LookupListInfoList().getListInfoFromFieldID(oldID)
                                      : nullptr;
    const bool keepPickList = personList != nullptr;
    const int keptListID = keepPickList ? personList->RawID() : mLookupListID;
    // With a kept pick list the removal leaves the list and its persons in place. Otherwise it may
    // reset mLookupListID, which is why the call below reads that member afterwards.
    RemoveDataField(!keepPickList);
    const int newID = root->GetNextUserDefinedID();
    LoadByTypeAndLabel(label, UserFieldTypeString(newType), newID, keepPickList ? keptListID : mLookupListID,
                       listTypes);
    // The kept pick list no longer serves the old field, which is gone.
    if (keepPickList && root->MetaInfo())
        if (TLookupListInfo* info = root->MetaInfo()->LookupListInfoList().getListInfoFromFieldID(RawID()))
            info->RemoveField(oldID);
}

// Gives a field that is not yet a person field a pick list before it becomes one. It has to run
// before the values are converted: SetPersonByName finds persons through the field's list and
// leaves a value unchanged when there is none. An existing list is kept.
void TUserDefinedField::PreparePersonPickList(TUserFieldType newType)
{
    TRootItem* root = RootOf(this);
    if (!mDataField || !root || !root->MetaInfo() || !IsPersonType(newType) || IsPersonType(FieldType()))
        return;
    TLookupListInfoList& infos = root->MetaInfo()->LookupListInfoList();
    if (infos.getListInfoFromFieldID(mDataField->RawID()))
        return;
    TLookupListInfo* info = root->MetaInfo()->AddUserPersonPickList(*mDataField);
    mLookupListID = info->RawID();
}

void TUserDefinedField::AddToXMLFile(QIODevice& stream, TXMLType, bool)
{
    WriteXMLElement(QStringLiteral("label"), FieldLabel(), stream);
    WriteXMLElement(QStringLiteral("type"), TypeString(), stream);
    WriteXMLElement(QStringLiteral("id"), mDataField ? mDataField->IDStringValue() : QString(), stream);
    WriteXMLElement(QStringLiteral("default"), mDefaultValue, stream);
    // The text form names the index "listtype"; the element form "index".
    WriteXMLElement(QStringLiteral("listtype"), QString::number(mIndex), stream);
    // The list types are written even when there are none. Together with label and type they are
    // what a reader uses to find the field again.
    WriteXMLLine(QStringLiteral("<listtypes>"), stream);
    if (mDataField)
        for (int member : ListTypeMembers(mDataField->ListTypes()))
            WriteXMLElement(QStringLiteral("listtype"), QString::number(member), stream);
    WriteXMLLine(QStringLiteral("</listtypes>"), stream);
}

// The element form carries the same details as the text form above, with the list types nested as
// child elements that ReadListTypes can read.
void TUserDefinedField::AddToXMLNode(TXmlElement& element, int)
{
    AddXMLChildElement(element, QStringLiteral("label"), FieldLabel());
    AddXMLChildElement(element, QStringLiteral("type"), TypeString());
    AddXMLChildElement(element, QStringLiteral("id"), mDataField ? mDataField->IDStringValue() : QString());
    AddXMLChildElement(element, QStringLiteral("index"), QString::number(mIndex));
    AddXMLChildElement(element, QStringLiteral("default"), mDefaultValue);
    TXmlElement listTypes = element.AppendChild(QStringLiteral("listtypes"));
    if (mDataField)
        for (int member : ListTypeMembers(mDataField->ListTypes()))
            AddXMLChildElement(listTypes, QStringLiteral("listtype"), QString::number(member));
}

void TUserDefinedField::LoadFromXMLNode(const TXmlElement& element, bool overwrite)
{
    TDataItem::LoadFromXMLNode(element, overwrite);
    const QString label = GetXMLElementText(element, QStringLiteral("label"), true);
    const QString type = GetXMLElementText(element, QStringLiteral("type"), true);
    mDefaultValue = GetXMLElementText(element, QStringLiteral("default"), true);
    // Both ids are passed as -1, so the stored id does not decide which field is used: label, type
    // and list types do.
    LoadByTypeAndLabel(label, type, -1, -1, ReadListTypes(element));
}

// --- TUserDefinedValue ---

TUserDefinedValue::TUserDefinedValue(TDataObject* owner, TDataObject* parent, TUserDefinedField* field)
    : TDataItem(owner, parent), mField(field)
{
}

TUserDefinedValue::~TUserDefinedValue() = default;

// Settles the variant before handing it out, so that it agrees with the list. When
// TUserValueInList is returned, mMultiValueList exists and holds at least one person; the writers,
// IsEqual and CopyFrom use it without a test on the strength of that. The reference points into
// this object and changes with the next assignment.
const TUserValueData& TUserDefinedValue::Value()
{
    // The list speaks only for a value that holds none of its own: a value
    // converted from a multi-value field keeps its new text, number or person.
    if (std::holds_alternative<TUserValueInList>(mValue) ||
        (mMultiValueList && std::holds_alternative<std::monostate>(mValue))) {
        if (mMultiValueList && mMultiValueList->Count() > 0)
            mValue = TUserValueInList{};
        else
            mValue = std::monostate{};
    }
    return mValue;
}

void TUserDefinedValue::SetValue(const TUserValueData& value)
{
    mValue = value;
    // The list has to be emptied with the old value. If persons stayed in it, the next Value()
    // call after setting "no value" would turn the value back into a list.
    if (!std::holds_alternative<TUserValueInList>(value) && mMultiValueList)
        mMultiValueList->Clear();
}

// Numbers, amounts and yes/no values are never empty, whatever they hold: 0, -1 and "no" are
// values. Empty are no value, an empty text and a null person.
bool TUserDefinedValue::IsEmpty()
{
    const TUserValueData& value = Value();
    if (std::holds_alternative<std::monostate>(value))
        return true;
    if (const auto* text = std::get_if<QString>(&value))
        return text->isEmpty();
    if (const auto* item = std::get_if<TDataItem*>(&value))
        return *item == nullptr;
    return false;
}

void TUserDefinedValue::SetValueFromString(const QString& text)
{
    SetValueForType(text, mField ? mField->FieldType() : ftString);
}

void TUserDefinedValue::SetValueForType(const QString& text, TUserFieldType type)
{
    switch (type) {
    case ftString:
        SetValue(text);
        break;
    case ftLookup:
    case ftMultiLookup:
        SetPersonByName(text, type == ftMultiLookup);
        break;
    // An empty text means no value, but a text that is not a whole number is stored as -1: " 12 "
    // gives 12, "12a" gives -1.
    case ftNumber: {
        if (text.isEmpty()) {
            SetValue(std::monostate{});
            break;
        }
        bool ok = false;
        const int number = text.trimmed().toInt(&ok);
        SetValue(static_cast<std::int32_t>(ok ? number : -1));
        break;
    }
    case ftFloat: {
        if (text.isEmpty()) {
            SetValue(std::monostate{});
            break;
        }
        double number = 0;
        const QChar separator = AppFormatSettings().decimalSeparator;
        // A failed parse has two outcomes: a number too large to represent leaves the value empty,
        // while a text that is no number at all becomes 0.
        if (!TryTextToFloat(text.trimmed(), separator, number)) {
            if (IsNumberBeyondRange(text, separator)) {
                SetValue(std::monostate{});
                break;
            }
            number = 0;
        }
        // A number too large for money is no value rather than a wrapped one.
        if (const std::optional<TMoney> money = AmountToMoney(number))
            SetValue(*money);
        else
            SetValue(std::monostate{});
        break;
    }
    case ftBool: {
        // "1" is yes as well: the stored flag's own form, and what a number
        // field's value 1 reads as when the field becomes a yes/no field.
        const QString lower = text.toLower();
        // English "yes" is accepted next to the program's own word. Every other text, an empty one
        // included, is stored as no, so setting a yes/no value from text does not leave it empty.
        SetValue(lower == QLatin1String("yes") || lower == QLatin1String("1") || lower == UserYesText().toLower());
        break;
    }
    case ftDate:
        SetValue(NormalizedPartialDateText(text));
        break;
    }
}

void TUserDefinedValue::setValueForField(const QString& text, const QString& label, const QString& typeString,
                                         const TListTypeSet& listTypes)
{
    // Label, type and list types matter when the value has no definition yet. A value that has one
    // keeps it, whatever is passed. An existing definition is looked up before a new one is added,
    // so equal descriptions share one.
    if (!mField) {
        TRootItem* root = RootOf(this);
        TMetaInfo* registry = root ? root->MetaInfo() : nullptr;
        if (!registry)
            throw EData(QStringLiteral("A user-defined value needs an open collection."));
        mField = registry->GetUserFieldByLabelAndType(label, typeString, listTypes);
        if (!mField)
            mField = registry->AddUserField(label, typeString, -1, -1, listTypes);
    }
    SetValueFromString(text);
}

QString TUserDefinedValue::getStringValue()
{
    const TUserValueData& value = Value();
    // The variant's content picks the form, with one exception: a text is shown as a date when the
    // field is a date field. The list branch goes through getMultiValueAsRefList so that persons
    // are listed under the field's present id.
    return std::visit(
        [this](const auto& v) -> QString {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return QString();
            else if constexpr (std::is_same_v<T, QString>)
                return mField && mField->FieldType() == ftDate ? PartialDateDisplayText(v) : v;
            else if constexpr (std::is_same_v<T, std::int32_t>)
                return QString::number(v);
            else if constexpr (std::is_same_v<T, TMoney>)
                return CurrencyText(v);
            else if constexpr (std::is_same_v<T, bool>)
                return v ? UserYesText() : UserNoText();
            else if constexpr (std::is_same_v<T, TDataItem*>)
                return PersonName(v);
            else
                return static_cast<TLookupItemRefList&>(getMultiValueAsRefList()).DisplayAll();
        },
        value);
}

// Gives the person list, creating it when needed. The list is bound to one field id, so it is
// rebuilt when the value's field has a different one. A caller should not keep the reference
// across a change of field, because the rebuild replaces the object.
TDataRefList& TUserDefinedValue::getMultiValueAsRefList()
{
    const int fieldID = DataField() ? DataField()->RawID() : -1;
    const auto* current = static_cast<const TLookupItemRefList*>(mMultiValueList.get());
    if (current && fieldID != -1 && current->LookupFieldID() != fieldID) {
        // The value's field changed (a new type, another collection): the
        // persons stay, listed under the field's new id.
        std::unique_ptr<TDataRefList> persons = std::move(mMultiValueList);
        mMultiValueList = std::make_unique<TLookupItemRefList>(this, this, fieldID);
        mMultiValueList->AddList(persons.get());
    }
    if (!mMultiValueList)
        mMultiValueList = std::make_unique<TLookupItemRefList>(this, this, fieldID);
    // The single person moves into the list if that is still empty, and the value is marked as a
    // list. A null person leaves the list empty, and the next Value() call turns the mark into no
    // value.
    if (std::holds_alternative<TDataItem*>(mValue)) {
        // A single person read before the field became a multi-value one.
        if (TDataItem* person = std::get<TDataItem*>(mValue); person && mMultiValueList->Count() == 0)
            mMultiValueList->Add(person);
        mValue = TUserValueInList{};
    }
    return *mMultiValueList;
}

// Must be called while the definition still has its old type, because ConversionText reads that
// type from it. The value is turned into text and read back as the new type; an empty value stays
// empty.
void TUserDefinedValue::ChangeUserDefinedFieldType(TUserFieldType newType)
{
    if (IsEmpty())
        return;
    const QString text = ConversionText(newType);
    if (newType == ftMultiLookup) {
        SetPersonByName(text, true);
        return;
    }
    SetValueForType(text, newType);
}

QString TUserDefinedValue::ConversionText(TUserFieldType newType)
{
    const TUserFieldType oldType = mField ? mField->FieldType() : ftString;
    // A text keeps every name; a single pick list the first one.
    if (oldType == ftMultiLookup && newType != ftString)
        return PersonName(LookupValue());
    // Yes and no count as 1 and 0.
    if (const bool* yes = std::get_if<bool>(&Value()); yes && (newType == ftNumber || newType == ftFloat))
        return *yes ? QStringLiteral("1") : QStringLiteral("0");
    return getStringValue();
}

bool TUserDefinedValue::SurvivesTypeChange(TUserFieldType newType)
{
    if (IsEmpty())
        return true;
    const TUserFieldType oldType = mField ? mField->FieldType() : ftString;
    if (oldType == newType)
        return true;
    // With more than one person in the list, every target except a text or another list would drop
    // all but the first.
    if (oldType == ftMultiLookup && newType != ftString && newType != ftMultiLookup &&
        getMultiValueAsRefList().Count() > 1)
        return false;
    const QString text = ConversionText(newType).trimmed();
    switch (newType) {
    // An amount survives as a whole number when it has no fraction: 120000 becomes the text "12"
    // and passes, 125000 becomes "12.5" and fails.
    case ftNumber: {
        bool ok = false;
        text.toInt(&ok);
        return ok;
    }
    case ftFloat: {
        double number = 0;
        return TryTextToFloat(text, AppFormatSettings().decimalSeparator, number) && AmountToMoney(number);
    }
    case ftBool: {
        // The words for no are tested as well, because the conversion turns any unknown text into
        // no. The number 1 or 0 passes, 5 does not.
        const QString lower = text.toLower();
        return lower == QLatin1String("yes") || lower == QLatin1String("no") || lower == QLatin1String("1") ||
               lower == QLatin1String("0") || lower == UserYesText().toLower() || lower == UserNoText().toLower();
    }
    case ftDate:
        return !NormalizedPartialDateText(text).isEmpty();
    default:
        return !text.isEmpty();
    }
}

void TUserDefinedValue::ClearValue()
{
    mValue = std::monostate{};
    if (mMultiValueList)
        mMultiValueList->Clear();
}

// A result of -1 stands for "no number" as well as for a stored -1; IsEmpty tells an empty value
// apart.
int TUserDefinedValue::IntegerValue()
{
    const auto* number = std::get_if<std::int32_t>(&Value());
    return number ? *number : -1;
}

// Divides the stored ten-thousandths back into units: 125000 gives 12.5. Without an amount the
// result is -1, which a stored amount can equal.
double TUserDefinedValue::FloatValue()
{
    const auto* money = std::get_if<TMoney>(&Value());
    return money ? static_cast<double>(*money) / 10000.0 : -1;
}

// For a list this is its first person, so code that handles one person works with both person
// types. Null means there is none.
TDataItem* TUserDefinedValue::LookupValue()
{
    const TUserValueData& value = Value();
    if (const auto* person = std::get_if<TDataItem*>(&value))
        return *person;
    if (std::holds_alternative<TUserValueInList>(value) && mMultiValueList && mMultiValueList->Count() > 0)
        return mMultiValueList->getItem(0);
    return nullptr;
}

std::unique_ptr<TDataItem> TUserDefinedValue::CreateNew(TDataObject* owner, TDataObject* parent)
{
    return std::make_unique<TUserDefinedValue>(owner, parent);
}

// The copy shares the definition with this value; the definition itself is not duplicated.
std::unique_ptr<TDataItem> TUserDefinedValue::Copy(TDataObject* owner, TDataObject* parent, bool copyID,
                                                   bool copyHash)
{
    auto copy = std::make_unique<TUserDefinedValue>(owner, parent, mField);
    copy->CopyFrom(this, copyID, copyHash);
    return copy;
}

void TUserDefinedValue::CopyFrom(TDataItem* source, bool copyID, bool copyHash)
{
    auto* other = dynamic_cast<TUserDefinedValue*>(source);
    // Copying onto itself must stop here, as the list would otherwise be cleared before it is
    // read.
    if (!other || other == this)
        return;
    // A value has no id or hash of its own worth copying.
    (void)copyID;
    (void)copyHash;
    // The definition is taken over first because getMultiValueAsRefList binds the list to the id
    // of the value's current field.
    mField = other->mField;
    const TUserValueData& value = other->Value();
    mValue = value;
    if (std::holds_alternative<TUserValueInList>(value)) {
        TDataRefList& list = getMultiValueAsRefList();
        list.Clear();
        // The persons themselves are not copied: both lists refer to the same ones. The other list
        // exists because Value() has just reported a list.
        list.AddList(other->mMultiValueList.get());
    } else if (mMultiValueList) {
        mMultiValueList->Clear();
    }
    mClear = other->mClear;
}

// Two values are equal when they share the same definition object, hold the same kind of content
// and agree in that content. Equal labels on two separate definitions are not enough.
bool TUserDefinedValue::IsEqual(TDataItem* other)
{
    auto* value = dynamic_cast<TUserDefinedValue*>(other);
    if (!value || !TDataItem::IsEqual(other) || value->mField != mField)
        return false;
    const TUserValueData& mine = Value();
    const TUserValueData& theirs = value->Value();
    if (mine.index() != theirs.index())
        return false;
    // The variant holds just a marker for a list, and two markers say nothing about the persons,
    // so the lists themselves are compared.
    if (std::holds_alternative<TUserValueInList>(mine))
        return mMultiValueList->IsEqual(*value->mMultiValueList);
    return mine == theirs;
}

void TUserDefinedValue::AddElementToXMLFile(const QString& tag, TDataItem* item, QIODevice& stream,
                                            TXMLType xmlType, bool idOnly)
{
    auto* value = dynamic_cast<TUserDefinedValue*>(item);
    // The field id is added when the item is a value whose definition has a data field. A null
    // item still gives an opening and a closing line.
    TDataField* field = value ? value->DataField() : nullptr;
    if (field)
        WriteXMLLine(QStringLiteral("<%1 fieldid=\"%2\">").arg(tag, XMLEncode(field->IDStringValue())), stream);
    else
        WriteXMLLine(QStringLiteral("<%1>").arg(tag), stream);
    if (item)
        item->AddToXMLFile(stream, xmlType, idOnly);
    WriteXMLLine(QStringLiteral("</%1>").arg(tag), stream);
}

void TUserDefinedValue::AddToXMLFile(QIODevice& stream, TXMLType xmlType, bool idOnly)
{
    WriteXMLLine(QStringLiteral("<userdefinedfield>"), stream);
    if (mField)
        mField->AddToXMLFile(stream, xmlType, idOnly);
    WriteXMLLine(QStringLiteral("</userdefinedfield>"), stream);
    const TUserValueData& value = Value();
    const auto valueElement = [&stream](const QString& text) {
        WriteXMLElement(QStringLiteral("value"), EncodeBlanks(text), stream);
    };
    // Writes the id next to the name, so that reading can find the person by id and fall back on
    // the name.
    const auto personElement = [&stream](TDataItem* person) {
        WriteXMLAttrElement(QStringLiteral("value"), EncodeBlanks(PersonName(person)), QStringLiteral("id"),
                            person ? person->IDString() : QString(), stream);
    };
    if (std::holds_alternative<TUserValueInList>(value)) {
        WriteXMLLine(QStringLiteral("<values>"), stream);
        for (TDataItem* person : *mMultiValueList)
            personElement(person);
        WriteXMLLine(QStringLiteral("</values>"), stream);
    } else if (const auto* person = std::get_if<TDataItem*>(&value)) {
        personElement(*person);
    } else if (mField && mField->FieldType() == ftBool) {
        // Chosen by the field's type, so a yes/no field without a value is written too, with the
        // flag 0.
        const auto* flag = std::get_if<bool>(&value);
        const bool yes = flag && *flag; // null counts as false
        WriteXMLAttrElement(QStringLiteral("value"), EncodeBlanks(yes ? UserYesText() : UserNoText()),
                            QStringLiteral("boolvalue"), yes ? QStringLiteral("1") : QStringLiteral("0"), stream);
    } else if (const auto* text = std::get_if<QString>(&value)) {
        // Dates are held as text and leave here in their stored form, not in the display form
        // getStringValue would give, which follows the user's settings.
        valueElement(*text);
    } else if (std::holds_alternative<std::monostate>(value)) {
        valueElement(QString());
    } else {
        valueElement(getStringValue());
    }
}

void TUserDefinedValue::AddToXMLNode(TXmlElement& element, int level)
{
    if (TDataField* field = DataField())
        element.SetAttribute(QStringLiteral("fieldid"), field->IDStringValue());
    // The definition travels inside each value, so a reader can recreate a field its collection
    // does not have yet.
    TXmlElement definition = element.AppendChild(QStringLiteral("userdefinedfield"));
    if (mField)
        mField->AddToXMLNode(definition, level);
    const TUserValueData& value = Value();
    if (std::holds_alternative<TUserValueInList>(value)) {
        TXmlElement values = element.AppendChild(QStringLiteral("values"));
        for (TDataItem* person : *mMultiValueList)
            AddXMLChildElementWithAttribute(values, QStringLiteral("value"), PersonName(person),
                                            QStringLiteral("id"), person ? person->IDString() : QString());
        // The plain name elements are followed by the persons' full forms, which the text form
        // does not write.
        AddPersonTreeForms(element, true);
    } else if (const auto* person = std::get_if<TDataItem*>(&value)) {
        AddXMLChildElementWithAttribute(element, QStringLiteral("value"), PersonName(*person), QStringLiteral("id"),
                                        *person ? (*person)->IDString() : QString());
        AddPersonTreeForms(element, false);
    } else if (mField && mField->FieldType() == ftBool) {
        const auto* flag = std::get_if<bool>(&value);
        const bool yes = flag && *flag;
        AddXMLChildElementWithAttribute(element, QStringLiteral("value"), yes ? UserYesText() : UserNoText(),
                                        QStringLiteral("boolvalue"), yes ? QStringLiteral("1") : QStringLiteral("0"));
    } else if (mField && mField->FieldType() == ftDate && !std::holds_alternative<std::monostate>(value)) {
        // The value is the stored form, and the display text goes into an attribute beside it. For
        // "00-05-2003" that text is the month's name and the year.
        const QString stored = getStoredText();
        AddXMLChildElementWithAttribute(element, QStringLiteral("value"), stored, QStringLiteral("formattedvalue"),
                                        PartialDateDisplayText(stored));
    } else if (!std::holds_alternative<std::monostate>(value)) {
        // An empty value outside a yes/no field gets no value element here, whereas the text form
        // writes an empty one. Blanks stay as they are, and DecodeBlanks leaves them alone on
        // reading.
        AddXMLChildElement(element, QStringLiteral("value"), getStringValue());
    }
}

// Gives the text exactly as held, which for a date is day-month-year with zeros for missing parts.
// Any other kind of content gives an empty text.
QString TUserDefinedValue::getStoredText()
{
    const auto* text = std::get_if<QString>(&Value());
    return text ? *text : QString();
}

void TUserDefinedValue::LoadFromXMLNode(const TXmlElement& element, bool overwrite)
{
    TDataItem::LoadFromXMLNode(element, overwrite);
    const TXmlElement definition = element.FirstChildElement(QStringLiteral("userdefinedfield"));
    if (definition.isNull())
        return;
    // The definition is found by its trimmed label, type and list types and is registered from the
    // XML if the collection lacks it. It has to be settled first, since its type decides how the
    // value element is read.
    const QString label = GetXMLElementText(definition, QStringLiteral("label"), true).trimmed();
    const QString type = GetXMLElementText(definition, QStringLiteral("type"), true).trimmed();
    const TListTypeSet listTypes = ReadListTypes(definition);
    TRootItem* root = RootOf(this);
    TMetaInfo* registry = root ? root->MetaInfo() : nullptr;
    if (!registry)
        throw EData(QStringLiteral("A user-defined value needs an open collection."));
    TUserDefinedField* field = registry->GetUserFieldByLabelAndType(label, type, listTypes);
    if (!field)
        field = registry->AddUserFieldFromXML(definition, overwrite);
    // Without overwrite a value already set for this field stays.
    const bool keep = !overwrite && field == mField && !IsEmpty();
    // Assigned after the keep test, which compares the old definition with the new one, and before
    // the switch, whose setters take the type from mField.
    mField = field;
    if (keep)
        return;
    const TXmlElement valueElement = element.FirstChildElement(QStringLiteral("value"));
    switch (mField->FieldType()) {
    case ftMultiLookup:
        LoadPersonsFromXML(element.FirstChildElement(QStringLiteral("values")));
        break;
    case ftLookup:
        // The id is tried first; a missing id, or one not in this collection's pick list, falls
        // back on the name.
        if (!LoadPersonByIDFromXML(valueElement))
            setValueForField(DecodeBlanks(valueElement.Text()), label, type, listTypes);
        break;
    case ftBool: {
        // The flag counts before the text because the text is written in the language in use at
        // that time. Text is read when no flag is present.
        const QString flag = valueElement.Attribute(QStringLiteral("boolvalue"));
        if (flag.isEmpty())
            setValueForField(valueElement.Text(), label, type, listTypes);
        else
            SetValue(flag == QLatin1String("1"));
        break;
    }
    default:
        setValueForField(DecodeBlanks(valueElement.Text()), label, type, listTypes);
        break;
    }
}

// --- TUserDefinedValuesList ---

TUserDefinedValue* TUserDefinedValuesList::getItem(int index) const
{
    return static_cast<TUserDefinedValue*>(TDataList::getItem(index));
}

std::unique_ptr<TUserDefinedValue> TUserDefinedValuesList::CreateNew()
{
    return std::make_unique<TUserDefinedValue>(this, this);
}

TDataItem* TUserDefinedValuesList::AddNew()
{
    auto value = CreateNew();
    // The plain pointer is taken before the list becomes the owner; it stays the list's property.
    TDataItem* raw = value.get();
    AddOwned(std::move(value));
    return raw;
}

void TUserDefinedValuesList::LoadDataListFromXMLNode(const TXmlElement& element, const QString& itemTag, bool overwrite)
{
    for (const TXmlElement& child : element.ChildElements(itemTag)) {
        // An element updates the value of its own field where it stands; by
        // position it could overwrite another field's value and leave two
        // values of one field.
        if (TUserDefinedValue* own = ValueOfElementField(child)) {
            own->LoadFromXMLNode(child, overwrite);
            continue;
        }
        // Reached when the list has no value for the element's field. Loading may register that
        // field, so a second element for the same field can then find and update the value added
        // here.
        std::unique_ptr<TUserDefinedValue> value = CreateNew();
        value->LoadFromXMLNode(child, overwrite);
        if (!ContainsEqualValue(value.get()))
            AddOwned(std::move(value));
    }
}

// Looks the field up without creating it. An unknown definition, or one no value here belongs to,
// gives null, and the caller makes a new value. The comparison is between definition objects, not
// labels.
TUserDefinedValue* TUserDefinedValuesList::ValueOfElementField(const TXmlElement& element)
{
    const TXmlElement definition = element.FirstChildElement(QStringLiteral("userdefinedfield"));
    TRootItem* root = RootOf(this);
    TMetaInfo* registry = root ? root->MetaInfo() : nullptr;
    if (definition.isNull() || !registry)
        return nullptr;
    TUserDefinedField* field = registry->GetUserFieldByLabelAndType(
        GetXMLElementText(definition, QStringLiteral("label"), true).trimmed(),
        GetXMLElementText(definition, QStringLiteral("type"), true).trimmed(), ReadListTypes(definition));
    if (!field)
        return nullptr;
    for (int i = 0; i < Count(); ++i)
        if (getItem(i) && getItem(i)->Field() == field)
            return getItem(i);
    return nullptr;
}

// Only values of the same definition are compared, first by kind of content and then by the
// content, with lists compared person by person through their own IsEqual. This keeps a loaded
// value that is already present from being added twice.
bool TUserDefinedValuesList::ContainsEqualValue(TUserDefinedValue* value)
{
    if (!value)
        return false;
    for (int i = 0; i < Count(); ++i) {
        TUserDefinedValue* own = getItem(i);
        if (own->Field() != value->Field())
            continue;
        const TUserValueData& mine = own->Value();
        const TUserValueData& theirs = value->Value();
        if (mine.index() != theirs.index())
            continue;
        if (std::holds_alternative<TUserValueInList>(mine)) {
            if (own->getMultiValueAsRefList().IsEqual(value->getMultiValueAsRefList()))
                return true;
        } else if (mine == theirs) {
            return true;
        }
    }
    return false;
}

namespace {

std::size_t PackedXmlHash(const QByteArray& xml)
{
    // A fixed seed: the hash is compared within one run only, but the same
    // text must give the same hash whenever it is taken.
    return qHashBits(xml.constData(), static_cast<size_t>(xml.size()), 0);
}

} // namespace

// Stores the size and hash of a packed form instead of the bytes, enough for MatchesPackedXml to
// tell whether a later packing differs.
void TUserDefinedValuesList::RememberPackedXml(const QByteArray& xml)
{
    mPackedXmlHash = PackedXmlHash(xml);
    mPackedXmlSize = xml.size();
}

bool TUserDefinedValuesList::MatchesPackedXml(const QByteArray& xml) const
{
    // The sizes are compared first, so the hash is not computed for texts of different length.
    return mPackedXmlSize == xml.size() && mPackedXmlHash == PackedXmlHash(xml);
}

// --- Pick lists of person fields ---

TLookupList* TUserDefinedValue::PersonList()
{
    // The pick list belongs to the collection and is found through the value's data field. Null
    // means no collection, no field or no list, and callers must allow for that.
    TRootItem* root = RootOf(this);
    TDataField* field = DataField();
    return root && field ? root->LookupListFromField(field) : nullptr;
}

QString TUserDefinedValue::PersonName(TDataItem* person)
{
    return TLookupItem::SafeName(dynamic_cast<TLookupItem*>(person));
}

void TUserDefinedValue::SetPersonByName(const QString& name, bool multiple)
{
    TLookupList* list = PersonList();
    if (!list)
        return; // without a pick list the value stays as it was
    // A blank name, or one for which the list returns no person, empties the value.
    TLookupItem* person = name.trimmed().isEmpty() ? nullptr : list->GetLookupItemByName(name);
    if (!person) {
        ClearValue();
        return;
    }
    if (multiple) {
        TDataRefList& persons = getMultiValueAsRefList();
        // Setting by name replaces whatever persons were there, including a single one that
        // getMultiValueAsRefList has just moved into the list.
        persons.Clear();
        persons.Add(person);
        // Set directly because SetValue is not used on this path. An old text or number left in
        // the variant would otherwise take precedence over the list.
        mValue = TUserValueInList{};
    } else {
        SetValue(static_cast<TDataItem*>(person));
    }
}

// Replaces the persons with those of the "value" children. A missing "values" element empties the
// value, whereas a missing pick list leaves it untouched.
void TUserDefinedValue::LoadPersonsFromXML(const TXmlElement& values)
{
    TLookupList* list = PersonList();
    if (!list)
        return;
    TDataRefList& persons = getMultiValueAsRefList();
    persons.Clear();
    const int ownID = DataField() ? DataField()->RawID() : -1;
    for (const TXmlElement& entry : values.ChildElements(QStringLiteral("value"))) {
        TLookupItem* person = nullptr;
        bool ok = false;
        const int id = entry.Attribute(QStringLiteral("id")).toInt(&ok);
        // An id equal to the field's own id is not taken as a person's id. That entry, like one
        // whose id is unreadable or not in the list, is looked up by name instead.
        if (entry.HasAttribute(QStringLiteral("id")) && ok && id != ownID)
            person = list->FindByID(id);
        if (!person) {
            const QString name = DecodeBlanks(entry.Text());
            person = name.trimmed().isEmpty() ? nullptr : list->GetLookupItemByName(name);
        }
        if (person)
            persons.Add(person);
    }
    // The variant is set according to what was really found, so entries that name nobody leave no
    // value instead of an empty list.
    mValue = persons.Count() > 0 ? TUserValueData(TUserValueInList{}) : TUserValueData(std::monostate{});
}

// Leaves the value unchanged and returns false when there is no list, no readable id or no such
// person, which lets the caller try the name.
bool TUserDefinedValue::LoadPersonByIDFromXML(const TXmlElement& valueElement)
{
    TLookupList* list = PersonList();
    if (!list || !valueElement.HasAttribute(QStringLiteral("id")))
        return false;
    bool ok = false;
    const int id = valueElement.Attribute(QStringLiteral("id")).toInt(&ok);
    TLookupItem* person = ok ? list->FindByID(id) : nullptr;
    if (!person)
        return false;
    SetValue(static_cast<TDataItem*>(person));
    return true;
}

// Adds the persons' full forms after the plain value elements. The multiple form uses
// mMultiValueList without a test, so it may be asked for only after Value() has reported a list.
void TUserDefinedValue::AddPersonTreeForms(TXmlElement& element, bool multiple)
{
    if (multiple) {
        TXmlElement items = element.AppendChild(QStringLiteral("lookupitems"));
        for (TDataItem* person : *mMultiValueList) {
            TXmlElement child = items.AppendChild(QStringLiteral("lookupitem"));
            TLookupItem::SafeAddToXML(dynamic_cast<TLookupItem*>(person), child, 0);
        }
        return;
    }
    TXmlElement child = element.AppendChild(QStringLiteral("lookupitem"));
    TLookupItem::SafeAddToXML(dynamic_cast<TLookupItem*>(LookupValue()), child, 0);
}
