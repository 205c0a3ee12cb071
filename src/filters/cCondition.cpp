/*
 * Tests data items against filter conditions and carries those conditions between XML, the rows of
 * the filter tree and readable sentences. Factories choose the subclass from a type word or from
 * the field's class; the base class holds field id, label and list type, while the string, ISBN
 * and lookup conditions add a comparison and a value. A comparison is a number that indexes
 * parallel tables of identifiers and labels. Prepare belongs before a walk over the items: it
 * renews the matching budget and, for lookups, finds the field and the pick-list value again, and
 * Pass then relies on that state for item after item.
 */
#include "filters/cCondition.h"

#include "filters/FilterFiles.h"
#include "filters/cFilterManager.h"
#include "filters/cValueConditions.h"
#include "model/cCredits.h"
#include "model/cDataFields.h"
#include "model/cLookupItems.h"
#include "model/cLookupLists.h"
#include "model/cRootItem.h"
#include "platform/xml/XmlDocument.h"
#include "filters/cFilterItemAccess.h"
#include "services/IsbnUtils.h"
#include "services/TextUtils.h"

#include <algorithm>

namespace {

// The position in these arrays is the numeric value of the comparison, so identifiers, label keys
// and English labels must keep the same order: index 2 is scContains, strFFContains and
// "contains". The identifiers are what the XML stores, so a renamed one is no longer recognised on
// loading and the condition falls back to entry 0.
constexpr const char* kTextIdentifiersString[] = {"scEqual", "scNotEqual", "scContains", "scLess",
                                                  "scMore", "scStartsWith", "scEndsWith", "scRegExp"};
constexpr const char* kTextIdentifiersISBN[] = {"isbncEqual", "isbncNotEqual", "isbncContains", "isbncLess",
                                                "isbncMore", "isbncStartsWith", "isbncEndsWith", "isbncRegExp"};
constexpr const char* kTextLabelKeys[] = {"strFFEquals", "strFFNotEquals", "strFFContains", "strFFLessThan",
                                          "strFFGreaterThan", "strFFStartsWith", "strFFEndsWith", "strFFMatches"};
constexpr const char* kTextLabels[] = {"equals", "does not equal", "contains", "is less than",
                                       "is greater than", "starts with", "ends with", "matches"};

constexpr const char* kTextIdentifiersLookup[] = {"lcEqual", "lcNotEqual", "lcContains", "lcLess",
                                                  "lcMore", "lcStartsWith", "lcEndsWith", "lcRegExp"};
const TConditionTypeNames kLookupNames{kTextIdentifiersLookup, kTextLabelKeys, kTextLabels, false};
// The last member is trimLabels. Only the string names set it, which makes getConditionType trim
// each translated word before comparing it with the wanted one.
const TConditionTypeNames kStringNames{kTextIdentifiersString, kTextLabelKeys, kTextLabels, true};
const TConditionTypeNames kISBNNames{kTextIdentifiersISBN, kTextLabelKeys, kTextLabels, false};

QString AnyFieldLabel()
{
    return QStringLiteral("[%1]").arg(LangText(QStringLiteral("strAnyField"), QStringLiteral("Any Field")));
}

TDataFieldList* OpenFieldList()
{
    TRootItem* root = CurrentRoot();
    // Null when there is no current root or it has no meta information. Callers take that as an
    // unknown field.
    return root && root->MetaInfo() ? &root->MetaInfo()->FieldList() : nullptr;
}

// The item's text of the field; empty for the any-field id and for a field
// the open collection does not have.
QString FieldText(TDataItem* item, int fieldID)
{
    return fieldID == TCondition::kAnyFieldID || !item ? QString() : item->getValueAsStringByID(fieldID, true);
}

// Pass puts both the item's value and the wanted number through this, so that spacing cannot make
// two equal numbers differ.
QString CleanedISBN(const QString& text)
{
    return CleanISBN(RemoveSpaces(text), true);
}

} // namespace

QString LowerAZ(const QString& text)
{
    return LowerAsciiLetters(text);
}

// An empty value with "equals" or "does not equal" is worded as a test for emptiness, with the
// label put in place of %s. All other cases join label, word and quoted value: "Title", "contains"
// and "war" give "Title contains 'war'".
QString TextConditionDisplay(const QString& label, const QString& word, const QString& value, bool equalType,
                             bool notEqualType)
{
    if (value.isEmpty() && equalType)
        return LangText(QStringLiteral("IDS_63"), QStringLiteral("(%s is empty)")).replace(QLatin1String("%s"), label);
    if (value.isEmpty() && notEqualType)
        return LangText(QStringLiteral("strNotEmpty"), QStringLiteral("(%s is not empty)"))
            .replace(QLatin1String("%s"), label);
    return label + QLatin1Char(' ') + word + QStringLiteral(" '") + value + QLatin1Char('\'');
}

// --- TCondition ---

TCondition::TCondition(int fieldID, const QString& fieldLabel, int listType)
    : mFieldID(fieldID), mFieldLabel(fieldLabel), mListType(listType)
{
}

TCondition::~TCondition() = default;

QString TCondition::TextOf(const QString& key, const char* english)
{
    return LangText(key, QString::fromLatin1(english));
}

// Looks the field up in the open collection on each call instead of keeping a pointer, so the
// answer follows a change of collection. Null when the collection or the field is missing.
TDataField* TCondition::Field() const
{
    TDataFieldList* fields = OpenFieldList();
    return fields ? fields->getField(mFieldID) : nullptr;
}

QString TCondition::ComparisonWord() const
{
    const TConditionTypeNames* names = TypeNames();
    return names ? getConditionTypeLabel(*names, ConditionTypeValue()) : QString();
}

// The any-field id has no field behind it, so its label comes from the language texts. When the
// open collection lacks the field, the label already held, for instance one read from XML, is
// kept.
void TCondition::ResolveStrings()
{
    if (mFieldID == kAnyFieldID) {
        mFieldLabel = AnyFieldLabel();
        return;
    }
    if (TDataField* field = Field())
        mFieldLabel = TFilterList::GetLabelForField(field, mListType, true);
}

// A condition on the main list tests the item itself, one on another list type tests the sub-item.
// The Pass methods in this file answer false when the object they are given is null.
bool TCondition::PassSub(TDataItem* item, TDataItem* subItem, bool caseSensitive)
{
    return Pass(mListType == kListTypeMain ? item : subItem, caseSensitive);
}

// CreateNew makes an object of the same subclass and CopyValuesTo fills in what the constructor
// does not take. The CopyValuesTo overrides cast their target without a check, so a subclass must
// override both methods for the same class.
std::unique_ptr<TCondition> TCondition::Copy() const
{
    std::unique_ptr<TCondition> copy = CreateNew(mFieldID, mFieldLabel, mListType);
    copy->mXMLName = mXMLName;
    CopyValuesTo(*copy);
    return copy;
}

void TCondition::CopyValuesTo(TCondition&) const
{
}

void TCondition::GetListTypes(TListTypeSet& set) const
{
    // Numbers outside 0 to 255 must not reach the set: -1 or 256 ends in an ERangeError, while 0
    // and 255 are accepted.
    if (mListType < 0 || mListType > 255)
        throw ERangeError(QStringLiteral("List type %1 out of range").arg(mListType));
    set.Include(mListType);
}

void TCondition::HighlightSearchResults(QString&, bool)
{
}

void TCondition::AddReadFields(std::vector<TDataField*>&) const {}

// Writes the part common to all conditions; the overrides call it first and then append their
// value. The "function" attribute holds the identifier of the comparison, not its translated
// label, so that a saved filter can be read under another language.
void TCondition::AddToXMLNode(TXmlElement& element) const
{
    element.AppendChild(QStringLiteral("fieldid")).AppendText(QString::number(mFieldID));
    if (!mFieldLabel.isEmpty())
        element.AppendChild(QStringLiteral("fieldlabel")).AppendText(mFieldLabel);
    element.AppendChild(QStringLiteral("listtype")).AppendText(QString::number(mListType));
    const QString word = TypeWord();
    // A condition with an empty type word gets neither attribute, even when it has a table of
    // names.
    if (!word.isEmpty()) {
        element.SetAttribute(QStringLiteral("type"), word);
        if (const TConditionTypeNames* names = TypeNames())
            element.SetAttribute(QStringLiteral("function"), getConditionTypeIdentifier(*names, ConditionTypeValue()));
    }
}

void TCondition::LoadFromXMLNode(const TXmlElement& element)
{
    auto childInt = [&](const char* tag, int defaultValue) {
        bool ok = false;
        const int value = element.FirstChildElement(QString::fromLatin1(tag)).Text().trimmed().toInt(&ok);
        // Text that is not a whole number, an empty one included, gives the default instead of an
        // error.
        return ok ? value : defaultValue;
    };
    mFieldID = childInt("fieldid", 0);
    mFieldLabel = element.FirstChildElement(QStringLiteral("fieldlabel")).Text();
    mListType = childInt("listtype", kListTypeMain);
    // This has to follow the reading of id, label and list type, because it uses all three. The
    // stored label is only a fallback: it is replaced by the current one when the field is found.
    ResolveStrings();
    if (const TConditionTypeNames* names = TypeNames())
        SetConditionTypeValue(getConditionTypeByIdentifier(*names, element.Attribute(QStringLiteral("function"))));
}

// --- Identifiers and words ---

QString TCondition::getConditionTypeIdentifier(const TConditionTypeNames& names, int type)
{
    return type >= 0 && type < static_cast<int>(names.identifiers.size())
        ? QString::fromLatin1(names.identifiers[static_cast<std::size_t>(type)])
        : QString();
}

// The match is exact, letter case included. An unknown or empty identifier gives 0, which is
// "equals" in the tables above, so a damaged attribute does not stop the loading.
int TCondition::getConditionTypeByIdentifier(const TConditionTypeNames& names, const QString& text)
{
    for (std::size_t i = 0; i < names.identifiers.size(); ++i)
        if (text == QLatin1String(names.identifiers[i]))
            return static_cast<int>(i);
    return 0;
}

QString TCondition::getConditionTypeLabel(const TConditionTypeNames& names, int type)
{
    if (type < 0 || type >= static_cast<int>(names.labelKeys.size()))
        return QString();
    const auto index = static_cast<std::size_t>(type);
    return TextOf(QString::fromLatin1(names.labelKeys[index]), names.englishLabels[index]);
}

// The reverse of getConditionTypeLabel: it goes through the labels in the language now in use and
// ignores case and outer spaces of the wanted word. A label that matches none gives 0, the same as
// a match on the first entry.
int TCondition::getConditionType(const TConditionTypeNames& names, const QString& label)
{
    const QString wanted = label.trimmed().toLower();
    for (std::size_t i = 0; i < names.labelKeys.size(); ++i) {
        QString word = getConditionTypeLabel(names, static_cast<int>(i));
        if (names.trimLabels)
            word = word.trimmed();
        if (word.toLower() == wanted)
            return static_cast<int>(i);
    }
    return 0;
}

// --- Factories ---

std::unique_ptr<TCondition> TCondition::createCondition(const QString& typeWord, int listType)
{
    // The new condition has field id 0 and no label until LoadFromXMLNode or another caller fills
    // them in. A word not listed here gives null, so the result must be checked.
    const QString word = typeWord.trimmed().toLower();
    if (word == QLatin1String("string"))
        return std::make_unique<TStringCondition>(0, QString(), listType);
    if (word == QLatin1String("integer"))
        return std::make_unique<TIntegerCondition>(0, QString(), listType);
    if (word == QLatin1String("enum"))
        return std::make_unique<TEnumCondition>(0, QString(), listType);
    if (word == QLatin1String("float"))
        return std::make_unique<TFloatCondition>(0, QString(), listType);
    if (word == QLatin1String("date"))
        return std::make_unique<TDateCondition>(0, QString(), listType);
    if (word == QLatin1String("bool"))
        return std::make_unique<TBoolCondition>(0, QString(), listType);
    if (word == QLatin1String("isbn"))
        return std::make_unique<TISBNCondition>(0, QString(), listType);
    if (word == QLatin1String("lookup"))
        return std::make_unique<TLookupCondition>(0, QString(), listType);
    return nullptr;
}

std::unique_ptr<TCondition> TCondition::createConditionForField(TDataField* field, const QString& fieldLabel,
                                                                int listType)
{
    if (!field)
        return nullptr;
    const int id = field->RawID();
    if (dynamic_cast<TBooleanDataField*>(field))
        return std::make_unique<TBoolCondition>(id, fieldLabel, listType);
    // The order of these tests decides when a field fits several of them. The ISBN field is
    // recognised by its id string before the class tests for lookup and string fields, as it would
    // otherwise get a plain text condition if it is a string field.
    if (field->IDStringValue() == QLatin1String("dfISBN"))
        return std::make_unique<TISBNCondition>(id, fieldLabel, listType);
    if (dynamic_cast<TLookupDataField*>(field))
        return std::make_unique<TLookupCondition>(id, fieldLabel, listType);
    if (dynamic_cast<TStringDataField*>(field))
        return std::make_unique<TStringCondition>(id, fieldLabel, listType);
    if (dynamic_cast<TEnumeratedDataField*>(field))
        return std::make_unique<TEnumCondition>(id, fieldLabel, listType);
    if (dynamic_cast<TIntegerDataField*>(field))
        return std::make_unique<TIntegerCondition>(id, fieldLabel, listType);
    if (dynamic_cast<TFloatDataField*>(field))
        return std::make_unique<TFloatCondition>(id, fieldLabel, listType);
    if (dynamic_cast<TDateDataField*>(field))
        return std::make_unique<TDateCondition>(id, fieldLabel, listType);
    // A field that gets this far belongs to none of the classes tested above. These three are
    // known by their id strings and are compared as floating-point numbers; the rest give null.
    const QString idString = field->IDStringValue();
    if (idString == QLatin1String("dfCovrPrice") || idString == QLatin1String("dfValue")
        || idString == QLatin1String("dfCovrPriceValue"))
        return std::make_unique<TFloatCondition>(id, fieldLabel, listType);
    return nullptr;
}

std::unique_ptr<TCondition> TCondition::createConditionForFieldByID(int fieldID, const QString& fieldLabel,
                                                                    int listType)
{
    std::unique_ptr<TCondition> condition;
    // The remainder drops whole millions from the id, so 3000012 looks up field 12. The condition
    // made from it carries the RawID of the field that was found, not the number passed in.
    if (fieldID != kAnyFieldID)
        if (TDataFieldList* fields = OpenFieldList())
            condition = createConditionForField(fields->getField(fieldID % 1000000), fieldLabel, listType);
    // Without a collection, a field or a fitting condition class, the result is a "contains"
    // search over any field. The caller therefore gets a condition in every case, unlike with
    // createConditionForField.
    if (!condition)
        condition = TStringCondition::CreateAnywhereField(listType, scContains);
    return condition;
}

std::unique_ptr<TCondition> TCondition::createConditionWithTypeAndValueForField(TDataField* field,
                                                                                const QString& fieldLabel,
                                                                                int listType, const QString& text)
{
    // The subclass picks the comparison that suits typed text: "contains" for strings and lookups,
    // "equals" for ISBNs. A null from the factory is passed on.
    std::unique_ptr<TCondition> condition = createConditionForField(field, fieldLabel, listType);
    if (condition)
        condition->InitWithDefaultTypeAndValue(text);
    return condition;
}

// --- TStringCondition ---

TStringCondition::TStringCondition(int fieldID, const QString& fieldLabel, int listType)
    : TCondition(fieldID, fieldLabel, listType)
{
    mXMLName = QStringLiteral("stringcondition");
    // "Contains" is the comparison for which Pass hands an any-field condition to the quick
    // search, so such a condition starts with it.
    if (fieldID == kAnyFieldID)
        mType = scContains;
}

std::unique_ptr<TStringCondition> TStringCondition::CreateAnywhereField(int listType, TStringConditionType type)
{
    auto condition = std::make_unique<TStringCondition>(kAnyFieldID, AnyFieldLabel(), listType);
    condition->mType = type;
    return condition;
}

const TConditionTypeNames& TStringCondition::Names()
{
    return kStringNames;
}

const TConditionTypeNames* TStringCondition::TypeNames() const
{
    return &kStringNames;
}

void TStringCondition::Init(TStringConditionType type, const QString& value)
{
    mType = type;
    mStringValue = value;
}

void TStringCondition::InitWithDefaultTypeAndValue(const QString& text)
{
    Init(scContains, text);
}

std::unique_ptr<TCondition> TStringCondition::CreateNew(int fieldID, const QString& fieldLabel, int listType) const
{
    return std::make_unique<TStringCondition>(fieldID, fieldLabel, listType);
}

// The compiled expression is not copied; the copy builds its own at its first match.
void TStringCondition::CopyValuesTo(TCondition& target) const
{
    auto& copy = static_cast<TStringCondition&>(target);
    copy.mType = mType;
    copy.mStringValue = mStringValue;
}

QString TStringCondition::RegExpError() const
{
    // The expression is built by the first match, so a condition on a single field has no pattern
    // error to report until Pass has run.
    if (mRegExp && !mRegExp->ErrorText().isEmpty())
        return mRegExp->ErrorText();
    // The quick search matches the items' search strings.
    return IsAnywhereCondition() && mType == scRegExp ? SearchStringPatternError() : QString();
}

void TStringCondition::Prepare()
{
    // Every walk over the items gets a fresh matching budget.
    if (mRegExp)
        mRegExp->ResetBudget();
    // The any-field search keeps its budget outside this object, so resetting mRegExp alone would
    // not renew it.
    if (IsAnywhereCondition())
        ResetSearchStringBudget();
}

void TStringCondition::ResolveStrings()
{
    TCondition::ResolveStrings();
}

bool TStringCondition::RegExpMatches(const QString& value, QString pattern, bool caseSensitive)
{
    // An empty pattern sets no limit, so the value passes without an expression being built.
    if (pattern.isEmpty())
        return true;
    bool ignoreCase = !caseSensitive;
    // The marker is taken out before matching and overrides the filter's setting: "war/i" is
    // matched as "war" ignoring case, even when caseSensitive is true.
    const qsizetype flag = pattern.indexOf(QLatin1String("/i"));
    if (flag >= 0) {
        pattern.remove(flag, 2);
        ignoreCase = true;
    }
    // The compiled expression is kept from item to item and rebuilt only when the pattern or the
    // case setting changes. A walk over a whole collection therefore compiles it once. The
    // comparison uses the pattern after the marker has been removed.
    if (!mRegExp || mRegExp->Pattern() != pattern || mRegExp->IgnoreCase() != ignoreCase)
        mRegExp = std::make_unique<TBoundedRegExp>(pattern, ignoreCase, false);
    return mRegExp->Matches(value);
}

bool TStringCondition::Pass(TDataItem* item, bool caseSensitive)
{
    if (!item)
        return false;
    // This has to come before the field is read, since FieldText returns an empty text for the
    // any-field id.
    if (IsAnywhereCondition() && mType == scContains)
        return ItemContainsText(item, mStringValue, caseSensitive);
    QString v = FieldText(item, mFieldID);
    QString p = mStringValue;
    if (mType == scRegExp)
        // The pattern keeps its letters: folding them would turn escapes
        // such as \D into \d. Ignoring case does the folding's work.
        return RegExpMatches(v, p, caseSensitive);
    // The operators ==, < and > have no case option, so both sides are folded beforehand. Only the
    // local copies change; the stored value keeps the letters the user typed.
    if (!caseSensitive) {
        v = LowerAZ(v);
        p = LowerAZ(p);
    }
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    switch (mType) {
    case scEqual: return v == p;
    case scNotEqual: return v != p;
    case scContains: return v.contains(p, cs);
    // Less and more compare texts by character code, not by numeric value: "10" is less than "9"
    // because "1" comes before "9".
    case scLess: return v < p;
    case scMore: return v > p;
    case scStartsWith: return v.startsWith(p, cs);
    // For a value shorter than p, right() returns the whole value, so the comparison fails without
    // a separate length check. An empty p is matched by every value.
    case scEndsWith: return v.right(p.size()) == p;
    default: return true;
    }
}

QString TStringCondition::GetDisplayString()
{
    return TextConditionDisplay(mFieldLabel, ComparisonWord(), mStringValue, mType == scEqual, mType == scNotEqual);
}

void TStringCondition::AddToXMLNode(TXmlElement& element) const
{
    TCondition::AddToXMLNode(element);
    if (!mStringValue.isEmpty())
    {
        TXmlElement string = element.AppendChild(QStringLiteral("string"));
        AppendCDataText(string, mStringValue);
    }
}

void TStringCondition::LoadFromXMLNode(const TXmlElement& element)
{
    TCondition::LoadFromXMLNode(element);
    mStringValue = element.FirstChildElement(QStringLiteral("string")).Text();
}

// The row holds label, comparison word and value in that order, and SetFromTreeListNode reads
// positions 1 and 2 back. A missing label is worked out for the row only and is not stored in
// mFieldLabel.
void TStringCondition::SetTreeListNodeContent(TFilterTreeRow& row)
{
    QString label = mFieldLabel;
    if (label.isEmpty())
        label = IsAnywhereCondition() ? AnyFieldLabel() : (Field() ? Field()->name() : QString());
    row.mTexts = {label, ComparisonWord(), mStringValue};
}

void TStringCondition::SetFromTreeListNode(const TFilterTreeRow& row)
{
    // An any-field condition goes back to "contains" whatever the row says. For other fields an
    // empty comparison cell leaves the type as it was, where a lookup of the empty word would have
    // turned it into "equals".
    if (IsAnywhereCondition())
        mType = scContains;
    else if (!row.mTexts[1].isEmpty())
        mType = static_cast<TStringConditionType>(getConditionType(kStringNames, row.mTexts[1]));
    mStringValue = row.mTexts[2];
}

void TStringCondition::HighlightSearchResults(QString& html, bool caseSensitive)
{
    // The value as the page writes it: entities for the markup characters,
    // numeric references from 128 up.
    QString needle;
    for (QChar c : mStringValue) {
        switch (c.unicode()) {
        case '<': needle += QLatin1String("&lt;"); break;
        case '>': needle += QLatin1String("&gt;"); break;
        case '"': needle += QLatin1String("&quot;"); break;
        case '&': needle += QLatin1String("&amp;"); break;
        default:
            // The character é, code 233, is searched for as "&#233;", because the page text never
            // contains the letter itself.
            if (c.unicode() >= 128)
                needle += QStringLiteral("&#%1;").arg(c.unicode());
            else
                needle += c;
        }
    }
    // An empty needle is found at every position, so the loop below could go on inserting spans
    // without end.
    if (needle.isEmpty())
        return;
    if (!caseSensitive)
        needle = LowerAZ(needle);
    qsizetype start = 0;
    while (true) {
        // The folded copy is made again in each round because html has grown by the last span.
        // Folding replaces letters one for one, so a position found in the copy is also valid in
        // html.
        const QString haystack = caseSensitive ? html : LowerAZ(html);
        const qsizetype at = haystack.indexOf(needle, start);
        if (at < 0)
            return;
        const QString before = html.left(at);
        // A match is in visible text when the last ">" before it comes after the last "<". In
        // "<b>war" these are at 2 and 0, so the word is marked; in "<a title='war'" there is no
        // ">" yet, giving -1 against 0, and the attribute is left alone.
        const bool outsideTag = before.lastIndexOf(QLatin1Char('>')) > before.lastIndexOf(QLatin1Char('<'));
        // Without any style block both searches give -1, and the >= lets the match through. Inside
        // an open block the position of "<style" is the larger one, so the style rules stay
        // unchanged.
        const bool outsideStyle = before.lastIndexOf(QLatin1String("/style>"), -1, Qt::CaseInsensitive)
            >= before.lastIndexOf(QLatin1String("<style"), -1, Qt::CaseInsensitive);
        if (outsideTag && outsideStyle) {
            const QString marked =
                QStringLiteral("<span class=\"searchresult\">%1</span>").arg(html.mid(at, needle.size()));
            html.replace(at, needle.size(), marked);
            // The search goes on behind the closing tag of the new span; starting at the old
            // position would find the same text inside it and wrap it again.
            start = at + marked.size();
        } else {
            start = at + 2;
        }
    }
}

// --- TISBNCondition ---

TISBNCondition::TISBNCondition(int fieldID, const QString& fieldLabel, int listType)
    : TCondition(fieldID, fieldLabel, listType)
{
    mXMLName = QStringLiteral("isbncondition");
}

const TConditionTypeNames& TISBNCondition::Names()
{
    return kISBNNames;
}

const TConditionTypeNames* TISBNCondition::TypeNames() const
{
    return &kISBNNames;
}

void TISBNCondition::Init(TISBNConditionType type, const QString& value)
{
    mType = type;
    mISBN = value;
}

void TISBNCondition::InitWithDefaultTypeAndValue(const QString& text)
{
    // An ISBN names one edition, so typed text is compared for equality, not searched for as a
    // part.
    Init(isbncEqual, text);
}

std::unique_ptr<TCondition> TISBNCondition::CreateNew(int fieldID, const QString& fieldLabel, int listType) const
{
    return std::make_unique<TISBNCondition>(fieldID, fieldLabel, listType);
}

void TISBNCondition::CopyValuesTo(TCondition& target) const
{
    auto& copy = static_cast<TISBNCondition&>(target);
    copy.mType = mType;
    copy.mISBN = mISBN;
}

void TISBNCondition::Prepare()
{
    if (mRegExp)
        mRegExp->ResetBudget();
}

bool TISBNCondition::Pass(TDataItem* item, bool caseSensitive)
{
    if (!item)
        return false;
    QString v = CleanedISBN(FieldText(item, mFieldID));
    if (mType == isbncRegExp) {
        // The pattern is used as typed, since cleaning is meant for numbers and not for expression
        // syntax, but it is matched against the cleaned value. The caseSensitive argument plays no
        // part, so the pattern is the only thing to check before reusing the expression.
        if (!mRegExp || mRegExp->Pattern() != mISBN)
            mRegExp = std::make_unique<TBoundedRegExp>(mISBN, false, true);
        return mRegExp->Matches(v);
    }
    QString p = CleanedISBN(mISBN);
    // Numbers of equal length are compared as they are. When they differ and one has 10
    // characters, that one is converted: a 10-character p against a 13-character v is brought to
    // the long form, and the other way round v is.
    if (v.size() != p.size()) {
        if (p.size() == 10)
            p = ISBN10To13(p);
        else if (v.size() == 10)
            v = ISBN10To13(v);
        else {
            // Neither side has 10 characters here. Whatever is longer is brought to the short
            // form, so a part of a number, say four digits, is compared with the 10-character form
            // of a 13-character value.
            if (p.size() > 10)
                p = ISBN13To10(p);
            if (v.size() > 10)
                v = ISBN13To10(v);
        }
    }
    switch (mType) {
    case isbncEqual: return v == p;
    case isbncNotEqual: return v != p;
    case isbncContains: return v.contains(p, Qt::CaseInsensitive);
    case isbncLess: return v < p;
    case isbncMore: return v > p;
    case isbncStartsWith: return v.startsWith(p, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
    case isbncEndsWith: return v.right(p.size()) == p;
    default: return true;
    }
}

QString TISBNCondition::GetDisplayString()
{
    return TextConditionDisplay(mFieldLabel, ComparisonWord(), mISBN, mType == isbncEqual, mType == isbncNotEqual);
}

void TISBNCondition::AddToXMLNode(TXmlElement& element) const
{
    TCondition::AddToXMLNode(element);
    if (!mISBN.isEmpty())
        element.AppendChild(QStringLiteral("isbn")).AppendText(mISBN);
}

void TISBNCondition::LoadFromXMLNode(const TXmlElement& element)
{
    TCondition::LoadFromXMLNode(element);
    mISBN = element.FirstChildElement(QStringLiteral("isbn")).Text();
}

void TISBNCondition::SetTreeListNodeContent(TFilterTreeRow& row)
{
    // A condition made without a label gets one the first time it is shown, and unlike in the
    // string condition it is kept in mFieldLabel.
    if (mFieldLabel.isEmpty())
        ResolveStrings();
    row.mTexts = {mFieldLabel, ComparisonWord(), mISBN};
}

void TISBNCondition::SetFromTreeListNode(const TFilterTreeRow& row)
{
    mType = static_cast<TISBNConditionType>(getConditionType(kISBNNames, row.mTexts[1]));
    mISBN = row.mTexts[2];
}

// --- TLookupCondition ---

namespace {

TLookupList* PickListOf(TDataField* field)
{
    TRootItem* root = CurrentRoot();
    return root && field ? root->LookupListFromField(field) : nullptr;
}

// True for an empty text too, because all_of holds for an empty range, so callers have to deal
// with that case. Only 0 to 9 count; a sign, a space or a decimal point makes the answer false.
bool PlainDigits(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// An empty text and a number too large for int both fail in toInt and count as 0.
int IntegerOrZero(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}

// The text a bound value gives the condition: its sort name, or its display
// name when it has none (a character typed in by the user has no sort name;
// an empty text would let the condition pass every value).
QString BoundText(TLookupItem* item)
{
    const QString sortName = item->SortName();
    return sortName.isEmpty() ? item->DisplayString() : sortName;
}

} // namespace

TLookupCondition::TLookupCondition(int fieldID, const QString& fieldLabel, int listType)
    : TCondition(fieldID, fieldLabel, listType)
{
    mXMLName = QStringLiteral("lookupcondition");
    // Null when the open collection lacks the field, as happens while a condition from
    // createCondition still has id 0. LoadFromXMLNode and Prepare look it up again.
    mDataField = Field();
}

const TConditionTypeNames& TLookupCondition::Names()
{
    return kLookupNames;
}

const TConditionTypeNames* TLookupCondition::TypeNames() const
{
    return &kLookupNames;
}

void TLookupCondition::Init(TLookupConditionType type, const QString& value)
{
    mType = type;
    mStringValue = value;
}

void TLookupCondition::InitWithDefaultTypeAndValue(const QString& text)
{
    Init(lcContains, text);
}

std::unique_ptr<TCondition> TLookupCondition::CreateNew(int fieldID, const QString& fieldLabel, int listType) const
{
    return std::make_unique<TLookupCondition>(fieldID, fieldLabel, listType);
}

void TLookupCondition::CopyValuesTo(TCondition& target) const
{
    auto& copy = static_cast<TLookupCondition&>(target);
    copy.mType = mType;
    copy.mStringValue = mStringValue;
    // The copy points to the same pick-list value and field as the original and owns neither.
    // Prepare replaces both pointers with freshly found ones.
    copy.mLookupItemID = mLookupItemID;
    copy.mLookupItem = mLookupItem;
    copy.mDataField = mDataField;
}

void TLookupCondition::SetLookupItemID(int id)
{
    if (!mDataField)
        return;
    mLookupItemID = id;
    TLookupList* list = PickListOf(mDataField);
    // When the id is no longer in the list, the id and the old text both stay, so that Prepare can
    // still search for the value by its text. When it is found, the text follows the list, which
    // picks up a renamed value.
    mLookupItem = list ? list->FindByID(id) : nullptr;
    if (mLookupItem)
        mStringValue = BoundText(mLookupItem);
}

void TLookupCondition::Prepare()
{
    // The field and the value are found again: the pick list may have changed.
    mDataField = Field();
    // Makes Pass work out again whether the field holds one value or several, even if the new
    // field has the same address as the old one.
    mKindField = nullptr;
    if (!mDataField)
        return;
    SetLookupItemID(mLookupItemID);
    // The stored id was not found, so the text decides: first as a sort name, then as a name. A
    // hit updates the id; otherwise -1 marks the condition as unbound, and Pass compares texts for
    // "equals" and "does not equal". The none id is left out because it has no list value to look
    // for.
    if (!mLookupItem && mLookupItemID != kLookupNoneID) {
        TLookupList* list = PickListOf(mDataField);
        TLookupItem* found = list ? list->FindSortName(mStringValue) : nullptr;
        if (!found && list)
            found = list->FindLookupItemByName(mStringValue);
        if (found) {
            mLookupItemID = found->Id();
            mLookupItem = found;
        } else {
            mLookupItemID = -1;
            mLookupItem = nullptr;
        }
    }
    // A value found by its name may have a different sort name, so the text is brought in line
    // with it here.
    if (mLookupItem)
        mStringValue = BoundText(mLookupItem);
    if (mRegExp)
        mRegExp->ResetBudget();
}

// Pass settles "equals" and "does not equal" itself and calls this for the other comparisons. A
// null value is treated as one with two empty names, so "contains" with an empty text lets it
// through.
bool TLookupCondition::PassValue(TLookupItem* value, bool caseSensitive)
{
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // These two compare ignoring case themselves, so they need no lowered
    // copies of both names for every value; the sort name is read only when
    // the display name does not match.
    if (mType == lcContains || mType == lcStartsWith) {
        const auto passes = [&](const QString& name) {
            return mType == lcContains ? name.contains(mStringValue, cs) : name.startsWith(mStringValue, cs);
        };
        return passes(value ? value->DisplayString() : QString()) || passes(value ? value->SortName() : QString());
    }
    QString d = value ? value->DisplayString() : QString();
    QString s = value ? value->SortName() : QString();
    QString p = mStringValue;
    if (!caseSensitive) {
        d = LowerAZ(d);
        s = LowerAZ(s);
        p = LowerAZ(p);
    }
    // Names made of digits are compared as numbers, so 9 is less than 10, which a text comparison
    // would deny. If just one side is empty it counts as 0; two empty sides are compared as text.
    // In the text form it is enough that either the display name or the sort name fits.
    const bool numeric = (!d.isEmpty() || !p.isEmpty()) && PlainDigits(d) && PlainDigits(p);
    switch (mType) {
    case lcLess: return numeric ? IntegerOrZero(d) < IntegerOrZero(p) : (d < p || s < p);
    case lcMore: return numeric ? IntegerOrZero(d) > IntegerOrZero(p) : (d > p || s > p);
    case lcEndsWith: return d.endsWith(p) || s.endsWith(p);
    case lcRegExp:
        if (!mRegExp || mRegExp->Pattern() != p)
            mRegExp = std::make_unique<TBoundedRegExp>(p, false, true);
        return mRegExp->Matches(d);
    default: return true;
    }
}

bool TLookupCondition::Pass(TDataItem* item, bool caseSensitive)
{
    // Nothing passes while the field is unknown, whichever comparison is set, "does not equal"
    // included.
    if (!mDataField || !item)
        return false;
    if (mType == lcEqual || mType == lcNotEqual) {
        // With a bound value the reference held by the item decides, not its text, so two values
        // with the same name stay distinct. For "equals" the none id also counts as chosen, and
        // LookupItemUsed is then asked with a null value.
        const bool chosen = mLookupItem || (mType == lcEqual && mLookupItemID == kLookupNoneID);
        if (chosen) {
            const bool used = item->LookupItemUsed(mDataField, mLookupItem, false, true);
            return mType == lcEqual ? used : !used;
        }
        // No list value stands behind the text, so the field's whole text is compared with it.
        // "Does not equal" with the none id takes this way as well.
        QString v = FieldText(item, mFieldID);
        QString p = mStringValue;
        if (!caseSensitive) {
            v = LowerAZ(v);
            p = LowerAZ(p);
        }
        return mType == lcEqual ? v == p : v != p;
    }
    // The field's kind is the same for all items, so the cast is done once and remembered until
    // Prepare clears mKindField or the field changes.
    if (mKindField != mDataField) {
        auto* lookupField = dynamic_cast<TLookupDataField*>(mDataField);
        mSingleLookup = lookupField && lookupField->MaxSize() == 1;
        mKindField = mDataField;
    }
    if (mSingleLookup)
        return PassValue(item->getValueAsLookupItem(mDataField, true), caseSensitive);
    if (dynamic_cast<TCreditDataField*>(mDataField)) {
        TCreditList* credits = item->getValueAsCreditList(mDataField, true);
        // An item without credits passes only when the condition asks for nothing, that is with no
        // bound value and an empty text. The same rule holds for empty value lists below.
        if (!credits || credits->Count() == 0)
            return !mLookupItem && mStringValue.isEmpty();
        // The credits of this role (every role for the all-credits field):
        // the person, then each of its pseudonyms.
        const bool anyRole = mDataField->IsAllField();
        for (int i = 0; i < credits->Count(); ++i) {
            TCreditItem* credit = credits->getItem(i);
            if (!credit || (!anyRole && credit->RoleID() != mFieldID))
                continue;
            TPersonLookupItem* person = credit->Person();
            if (PassValue(person, caseSensitive))
                return true;
            // A match on a pseudonym counts for the credit, so a filter on a pen name also finds
            // items credited to the person behind it.
            if (TDataRefList* pseudonyms = person ? person->getPseudonymList() : nullptr)
                for (TDataItem* pseudonym : *pseudonyms)
                    if (PassValue(dynamic_cast<TLookupItem*>(pseudonym), caseSensitive))
                        return true;
        }
        return false;
    }
    TDataRefList* values = item->getValueAsLookupItemRefList(mDataField, true);
    if (!values || values->Count() == 0)
        return !mLookupItem && mStringValue.isEmpty();
    // One fitting value is enough. The order of the list therefore affects only how soon the loop
    // ends, not the result.
    for (TDataItem* value : *values)
        if (PassValue(dynamic_cast<TLookupItem*>(value), caseSensitive))
            return true;
    return false;
}

// Reports the field as it was last looked up, so it should be called after Prepare when the
// collection may have changed. An unknown field adds nothing.
void TLookupCondition::AddReadFields(std::vector<TDataField*>& fields) const
{
    if (mDataField)
        fields.push_back(mDataField);
}

QString TLookupCondition::GetDisplayString()
{
    const bool empty = mStringValue.isEmpty() && mLookupItemID == 0;
    if (empty && (mType == lcEqual || mType == lcNotEqual))
        return TextConditionDisplay(mFieldLabel, ComparisonWord(), QString(), mType == lcEqual, mType == lcNotEqual);
    return mFieldLabel + QLatin1Char(' ') + ComparisonWord() + QStringLiteral(" '") + mStringValue + QLatin1Char('\'');
}

void TLookupCondition::AddToXMLNode(TXmlElement& element) const
{
    TCondition::AddToXMLNode(element);
    const QString value = mStringValue.trimmed();
    if (!value.isEmpty()) {
        TXmlElement string = element.AppendChild(QStringLiteral("string"));
        AppendCDataText(string, value);
    }
    // The id is written even when there is no text. On loading it is tried first, and the text
    // lets Prepare find the value again when the id is gone from the list.
    element.AppendChild(QStringLiteral("lookupitemid")).AppendText(QString::number(mLookupItemID));
}

void TLookupCondition::LoadFromXMLNode(const TXmlElement& element)
{
    TCondition::LoadFromXMLNode(element);
    mStringValue = element.FirstChildElement(QStringLiteral("string")).Text();
    mDataField = Field();
    // The text has to be read before this call, which replaces it with the list's current name
    // when the id is found. Without the field the id is not taken over and the text stays as
    // loaded.
    if (mDataField)
        SetLookupItemID(IntegerOrZero(element.FirstChildElement(QStringLiteral("lookupitemid")).Text().trimmed()));
}

void TLookupCondition::SetTreeListNodeContent(TFilterTreeRow& row)
{
    if (mFieldLabel.isEmpty())
        ResolveStrings();
    row.mTexts = {mFieldLabel, ComparisonWord(), mStringValue};
}

void TLookupCondition::SetFromTreeListNode(const TFilterTreeRow& row)
{
    mType = static_cast<TLookupConditionType>(getConditionType(kLookupNames, row.mTexts[1]));
    const QString text = row.mTexts[2];
    mStringValue = text;
    // The row carries only text, so the earlier binding is dropped before the new text is looked
    // up. Keeping it would make Pass go on testing the old value, and Prepare would put the old
    // text back.
    mLookupItem = nullptr;
    mLookupItemID = -1;
    if (text.isEmpty())
        return;
    TLookupList* list = PickListOf(mDataField);
    // An unknown name leaves the condition unbound with the typed text. On a hit the typed text
    // also stays for now; Prepare later replaces it with the value's sort name, or its display
    // name if it has none.
    if (TLookupItem* found = list ? list->FindLookupItemByName(text) : nullptr) {
        mLookupItem = found;
        mLookupItemID = found->Id();
    }
}
