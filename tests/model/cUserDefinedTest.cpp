// User-defined values as the item record carries them: values set from
// text, the text XML form and reading it back into a collection that may
// not know the field yet.
#include "model/ModelFixtures.h"
#include "model/XmlFixtures.h"
#include "model/cLookupRefLists.h"
#include "model/cUserDefined.h"
#include "platform/xml/XmlDocument.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>

using namespace ik::test;

namespace {

// GoogleTest builds a new fixture object for each test, so mRoot starts without the fields another
// test defined. Within one test the fields stay, and items added to the same root share them by
// label.
class UserDefinedTest : public ::testing::Test {
protected:
    // Gives the item a value for the labelled field and fills it from text. An item that already
    // holds the field gets its present value overwritten rather than a second one, so calling this
    // twice with "Shelf" leaves one value with the later text. Tests that need a real duplicate
    // have to add it another way.
    TUserDefinedValue* Value(TDataItem& item, const QString& label, const QString& type, const QString& text)
    {
        TUserDefinedValue* value = item.AddUserDefinedValue(label, type, TListTypeSet{kListTypeMain});
        value->SetValueFromString(text);
        return value;
    }
    // The item's values read into another item through the XML text form.
    static void CopyThroughXML(TDataItem& from, TDataItem& to) { CopyValuesThroughTextForm(from, to, true); }

    TTestRoot mRoot;
};

} // namespace

TEST_F(UserDefinedTest, ValuesFromText)
{
    TTestItem* item = mRoot.AddItem();
    // The expected value carries its kind as well as its content: std::monostate means no value at
    // all, which differs from a zero amount or a false.
    struct Case {
        QString type;
        QString text;
        TUserValueData value;
    };
    // Unreadable text and empty text part ways here: "twelve" gives -1 and "abc" gives 0, while
    // empty text gives no value for either number type. An empty bool is false and an empty date
    // is all zeros. Money counts ten-thousandths, so " 12.5 " becomes 12.5 * 10000 = 125000.
    // 1e-400 is too small for a double but still a readable amount, hence 0 and not nothing.
    const Case cases[] = {
        {QStringLiteral("integer"), QStringLiteral("12"), std::int32_t(12)},
        {QStringLiteral("integer"), QStringLiteral("twelve"), std::int32_t(-1)},
        {QStringLiteral("integer"), QString(), std::monostate{}},
        {QStringLiteral("float"), QStringLiteral("abc"), TMoney(0)},
        {QStringLiteral("float"), QString(), std::monostate{}},
        {QStringLiteral("float"), QStringLiteral(" 12.5 "), TMoney(125000)},
        // Amounts no money can hold are no value, whether they fit a double or not.
        {QStringLiteral("float"), QStringLiteral("1e20"), std::monostate{}},
        {QStringLiteral("float"), QStringLiteral("1e309"), std::monostate{}},
        {QStringLiteral("float"), QStringLiteral("-1e309"), std::monostate{}},
        {QStringLiteral("float"), QStringLiteral("inf"), std::monostate{}},
        {QStringLiteral("float"), QStringLiteral("-Infinity"), std::monostate{}},
        {QStringLiteral("float"), QStringLiteral("nan"), std::monostate{}},
        {QStringLiteral("float"), QStringLiteral("1e-400"), TMoney(0)},
        {QStringLiteral("bool"), QStringLiteral("YES"), true},
        {QStringLiteral("bool"), UserYesText().toUpper(), true},
        {QStringLiteral("bool"), QStringLiteral("1"), true},
        {QStringLiteral("bool"), QStringLiteral("0"), false},
        {QStringLiteral("bool"), QStringLiteral("No"), false},
        {QStringLiteral("bool"), QString(), false},
        {QStringLiteral("date"), QString(), QStringLiteral("00-00-0000")},
        {QStringLiteral("date"), QStringLiteral("0-5-1987"), QStringLiteral("00-05-1987")},
        {QStringLiteral("string"), QStringLiteral(" as is "), QStringLiteral(" as is ")},
    };
    for (const Case& c : cases) {
        // Names the type and text of the running case in a failure message, since every case fails
        // on the same line.
        SCOPED_TRACE((c.type + QLatin1Char('/') + c.text).toStdString());
        // The type doubles as the label, so all cases of one type write to the same value. An
        // empty text therefore has to clear what the case before left: the third integer case must
        // wipe the -1 of "twelve".
        EXPECT_EQ(Value(*item, c.type, c.type, c.text)->Value(), c.value);
    }
    // A number value of 1 becomes yes when its field becomes a yes/no field.
    for (const auto& [number, yes] : {std::pair{"1", true}, std::pair{"0", false}}) {
        TUserDefinedValue* value =
            Value(*item, QStringLiteral("count"), QStringLiteral("integer"), QString::fromLatin1(number));
        // The change goes through the value, which must convert what it holds: comparing with
        // TUserValueData(yes) demands a real bool, so a leftover number 1 would not pass.
        value->ChangeUserDefinedFieldType(ftBool);
        EXPECT_EQ(value->Value(), TUserValueData(yes)) << number;
    }
    // Money shows as written, to the last of its four decimals, also at the
    // ends of its range (a double would round them).
    TUserDefinedValue* money = Value(*item, QStringLiteral("price"), QStringLiteral("float"), QStringLiteral("1"));
    // The limits have 19 digits and a double keeps about 16, so the text must be made from the
    // whole number. -5 checks that the sign survives when the part before the point is 0. 125000
    // drops its trailing zeros to "12.5", and 0 shows no point at all.
    for (const auto& [amount, text] : {std::pair{std::numeric_limits<TMoney>::min(), "-922337203685477.5808"},
                                       std::pair{std::numeric_limits<TMoney>::max(), "922337203685477.5807"},
                                       std::pair{TMoney(-5), "-0.0005"}, std::pair{TMoney(125000), "12.5"},
                                       std::pair{TMoney(0), "0"}}) {
        // The amount is set directly, not parsed from text, so only the display is under test.
        money->SetValue(amount);
        EXPECT_EQ(money->getStringValue(), QString::fromLatin1(text)) << amount;
    }
    // A date without a year displays as nothing; a year alone as the year.
    EXPECT_EQ(Value(*item, QStringLiteral("date"), QStringLiteral("date"), QString())->getStringValue(), QString());
    // Dates are kept as day-month-year text in which 00 stands for an unknown part, so this one
    // has only its year to show.
    EXPECT_EQ(Value(*item, QStringLiteral("date"), QStringLiteral("date"), QStringLiteral("00-00-1999"))->getStringValue(),
              QStringLiteral("1999"));
}

TEST_F(UserDefinedTest, ImpossibleDatesHaveNoExactDate)
{
    const QString invalid = QStringLiteral("[Invalid]");
    // One date fails on its day, as February has no 30th, and the other on its month, 13. Both
    // still count as stored text, so the display must say they are invalid instead of showing
    // nothing.
    for (const QString& stored : {QStringLiteral("30-02-2004"), QStringLiteral("15-13-2004")}) {
        EXPECT_EQ(PartialDateExactDate(stored), kEmptyDate) << stored.toStdString();
        EXPECT_EQ(PartialDateDisplayText(stored), invalid) << stored.toStdString();
    }
    // 2004 is a leap year, so 29 February exists. This guards against a check that refuses every
    // late day in February.
    EXPECT_EQ(PartialDateExactDate(QStringLiteral("29-02-2004")), ToTDateTime(QDate(2004, 2, 29)));
}

TEST_F(UserDefinedTest, TextFormOfADefinitionNamesItsIndexListtype)
{
    TTestItem* item = mRoot.AddItem();
    Value(*item, QStringLiteral("Shelf"), QStringLiteral("string"), QStringLiteral("A 1"));
    const QString xml = item->UserDefinedValuesXMLText();
    // The field belongs to kListTypeMain alone, yet the single listtype element reads 1 and the
    // one inside listtypes reads 2: the two use different numbers and must not be swapped. The
    // line ends are part of the match, so they have to be \r\n.
    EXPECT_TRUE(xml.contains(QStringLiteral("<listtype>1</listtype>\r\n<listtypes>\r\n<listtype>2</listtype>\r\n</listtypes>")))
        << xml.toStdString();
    // The text form writes a space inside a value as +UDFSP+. The node form checked below keeps
    // the plain space, so the replacement belongs to the text form only.
    EXPECT_TRUE(xml.contains(QStringLiteral("<value>A+UDFSP+1</value>")));

    TXmlDocument document;
    TXmlElement root = document.CreateDocumentElement(QStringLiteral("v"));
    // The node form puts the definition in a child element and the value next to it, both directly
    // under the given parent.
    item->UserValues().getItem(0)->AddToXMLNode(root, 0);
    TXmlElement definition = root.FirstChildElement(QStringLiteral("userdefinedfield"));
    EXPECT_EQ(definition.FirstChildElement(QStringLiteral("index")).Text(), QStringLiteral("1"));
    EXPECT_EQ(root.FirstChildElement(QStringLiteral("value")).Text(), QStringLiteral("A 1"));
}

TEST_F(UserDefinedTest, ReadingAnUnknownFieldCreatesIt)
{
    TTestItem* item = mRoot.AddItem();
    Value(*item, QStringLiteral("Shelf"), QStringLiteral("string"), QStringLiteral("A 1"));
    Value(*item, QStringLiteral("Read"), QStringLiteral("bool"), QStringLiteral("yes"));

    // A separate root has never seen the two labels, so reading must define the fields before it
    // can store the values.
    TTestRoot other;
    TTestItem* copy = other.AddItem();
    // Counted after the item is added and before the read, so the difference is due to the read
    // alone.
    const int fieldsBefore = other.MetaInfo()->FieldList().Count();
    CopyThroughXML(*item, *copy);
    // Stops the test here on a wrong count, because the lines below fetch the values by position.
    ASSERT_EQ(copy->UserValues().Count(), 2);
    EXPECT_EQ(other.MetaInfo()->UserFieldList().Count(), 2);
    // Two fields and the computed pick-list field of the yes/no one.
    EXPECT_EQ(other.MetaInfo()->FieldList().Count(), fieldsBefore + 3);
    TUserDefinedValue* shelf = copy->UserValues().getItem(0);
    EXPECT_GE(shelf->DataField()->RawID(), kFirstUserDefinedFieldID);
    EXPECT_EQ(shelf->getStringValue(), QStringLiteral("A 1"));
    EXPECT_EQ(copy->UserValues().getItem(1)->Value(), TUserValueData(true));
}

TEST_F(UserDefinedTest, ReadingAListUpdatesInPlaceAndSkipsEqualValues)
{
    TTestItem* source = mRoot.AddItem();
    Value(*source, QStringLiteral("Shelf"), QStringLiteral("string"), QStringLiteral("A"));
    Value(*source, QStringLiteral("Box"), QStringLiteral("string"), QStringLiteral("B"));

    // Two values already there: both are updated where they stand.
    TTestItem* target = mRoot.AddItem();
    Value(*target, QStringLiteral("Shelf"), QStringLiteral("string"), QStringLiteral("old"));
    Value(*target, QStringLiteral("Box"), QStringLiteral("string"), QStringLiteral("old"));
    // Taken before the read, so that the comparison afterwards can tell an updated value from one
    // that was replaced by a new object.
    TUserDefinedValue* first = target->UserValues().getItem(0);
    CopyThroughXML(*source, *target);
    ASSERT_EQ(target->UserValues().Count(), 2);
    EXPECT_EQ(target->UserValues().getItem(0), first);
    EXPECT_EQ(first->getStringValue(), QStringLiteral("A"));
    EXPECT_EQ(target->UserValues().getItem(1)->getStringValue(), QStringLiteral("B"));

    // Into an empty list: two values, unless they are equal.
    TTestItem* twins = mRoot.AddItem();
    Value(*twins, QStringLiteral("Shelf"), QStringLiteral("string"), QStringLiteral("A"));
    // Value() would only overwrite the "Shelf" value already there, so the equal twin is made with
    // Copy() and handed to the list, which takes ownership.
    twins->UserValues().AddOwned(twins->UserValues().getItem(0)->Copy(nullptr, nullptr, false, false));
    TTestItem* empty = mRoot.AddItem();
    CopyThroughXML(*twins, *empty);
    // The text carries two equal values. The first is added and the second is skipped as equal to
    // it, so two become one.
    EXPECT_EQ(empty->UserValues().Count(), 1);
}

namespace {

// Records what the field-set and filter managers are asked to drop.
class RemoverLog {
public:
    // The registered function holds this object's address, so a log must stay where it was built
    // while registered. Members are set up in declaration order, which makes mCalls ready before
    // mHandle registers the function; swapping the two would allow calls into a list not yet
    // built.
    RemoverLog()
        : mHandle(AddFieldSetRemover(
              [this](TDataField& field, TListType listType) { mCalls.emplace_back(field.RawID(), listType); }))
    {
    }
    // Unregisters before the members are destroyed, so no later removal can write to a dead list.
    ~RemoverLog() { RemoveFieldSetRemover(mHandle); }
    // Pairs of field id and list type, in the order the calls came. The tests compare the whole
    // vector, so order and number of calls matter.
    std::vector<std::pair<int, int>> mCalls;

private:
    int mHandle;
};

// Defines a field without any item holding a value for it, for tests about the definition itself.
TUserDefinedField* Definition(TTestRoot& root, const QString& label, const QString& type, const TListTypeSet& types)
{
    return root.MetaInfo()->AddUserField(label, type, -1, -1, types);
}

} // namespace

TEST_F(UserDefinedTest, EveryTypeChangeGivesANewIdAndKeepsPersonsOnlyBetweenPersonTypes)
{
    struct Case {
        QString from;
        TUserFieldType to;
        bool pickListStays;
    };
    // Only a change between the two person types keeps the pick list. Going from string to lookup
    // does not count as keeping one, since there was none before.
    const Case cases[] = {
        {QStringLiteral("lookup"), ftMultiLookup, true},
        {QStringLiteral("multilookup"), ftLookup, true},
        {QStringLiteral("lookup"), ftString, false},
        {QStringLiteral("string"), ftLookup, false},
        {QStringLiteral("bool"), ftNumber, false},
        {QStringLiteral("date"), ftString, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.from + QLatin1Char('>') + UserFieldTypeString(c.to)).toStdString());
        // A root for each case lets the label "Who" be used again and keeps ids and pick lists of
        // one case out of the next.
        TTestRoot root;
        TUserDefinedField* definition = Definition(root, QStringLiteral("Who"), c.from, TListTypeSet{kListTypeMain});
        // The id, the list and the list count must be read before the change, as the definition
        // afterwards answers only for its new data field.
        const int oldID = definition->RawID();
        TLookupList* oldList = root.LookupListFromField(definition->DataField());
        // String and date fields have no pick list, so there is nothing to put a name into.
        if (oldList)
            oldList->GetLookupItemByName(QStringLiteral("Ann Lee"));
        const int infosBefore = root.MetaInfo()->LookupListInfoList().Count();

        definition->ChangeUserDefinedFieldType(c.to);

        ASSERT_NE(definition->DataField(), nullptr);
        EXPECT_EQ(definition->FieldType(), c.to);
        // Greater, not just different: the new id must lie above the old one, so anything still
        // holding the old id finds no field instead of the wrong one.
        EXPECT_GT(definition->RawID(), oldID);
        EXPECT_EQ(definition->FieldLabel(), QStringLiteral("Who"));
        EXPECT_EQ(root.Field(oldID), nullptr);
        EXPECT_EQ(root.Field(definition->RawID()), definition->DataField());
        TLookupList* newList = root.LookupListFromField(definition->DataField());
        if (c.pickListStays) {
            // The very same list object moves over to the new field id, with its names in it. The
            // unchanged info count shows that no second list was made beside it.
            EXPECT_EQ(newList, oldList);
            EXPECT_EQ(root.MetaInfo()->LookupListInfoList().Count(), infosBefore);
            EXPECT_NE(newList->FindLookupItemByName(QStringLiteral("Ann Lee")), nullptr);
        } else if (c.from == QLatin1String("lookup") || c.from == QLatin1String("bool")) {
            // The old pick list (a yes/no field's computed one) is gone.
            EXPECT_EQ(root.LookupListFromFieldID(oldID), nullptr);
            // A yes/no field's computed list has its own field at a fixed distance from the
            // field's id, so both ids are checked for every type that had a list.
            EXPECT_EQ(root.LookupListFromFieldID(oldID + kYesNoCompanionOffset), nullptr);
            EXPECT_EQ(root.Field(oldID + kYesNoCompanionOffset), nullptr);
        }
        if (c.to == ftLookup && !c.pickListStays) {
            ASSERT_NE(newList, nullptr); // a person type gets its own
            EXPECT_EQ(newList->Count(), 0);
        }
    }
}

TEST_F(UserDefinedTest, ChangingListTypesLeavesTheSetsOfTheListTypesLost)
{
    RemoverLog log;
    TUserDefinedField* definition = Definition(mRoot, QStringLiteral("Shelf"), QStringLiteral("string"),
                                               TListTypeSet{kListTypeMain, kListTypeSection});
    const int id = definition->RawID();
    EXPECT_TRUE(definition->DataField()->Inherit());

    definition->ChangeListTypes(TListTypeSet{kListTypeMain});
    // Only the section list type is lost, so the sets for the main list type must not be reported.
    EXPECT_EQ(log.mCalls, (std::vector<std::pair<int, int>>{{id, kListTypeSection}}));
    EXPECT_EQ(definition->DataField()->ListTypes(), TListTypeSet{kListTypeMain});
    // Inherit follows the list types: true while the field serves both main and section, false
    // once only main is left, and true again when section returns below.
    EXPECT_FALSE(definition->DataField()->Inherit());

    // Without this the call logged by the first change would still be there and the next check
    // could not show that gaining a list type drops nothing.
    log.mCalls.clear();
    definition->ChangeListTypes(TListTypeSet{kListTypeMain, kListTypeSection});
    EXPECT_TRUE(log.mCalls.empty());
    EXPECT_TRUE(definition->DataField()->Inherit());
}

TEST_F(UserDefinedTest, RemovingTheDataFieldTakesItOutEverywhere)
{
    // Both ways of removal must clear the field and its sets. They differ only in what becomes of
    // the pick list.
    for (const bool removePickList : {false, true}) {
        SCOPED_TRACE(removePickList ? "with pick list" : "without pick list");
        TTestRoot root;
        // Declared after the root and so destroyed before it, which keeps calls made while the
        // root is torn down out of the log.
        RemoverLog log;
        TUserDefinedField* definition = Definition(root, QStringLiteral("Signed"), QStringLiteral("multilookup"),
                                                   TListTypeSet{kListTypeMain, kListTypeSection});
        const int id = definition->RawID();
        // Read beforehand, because the definition's own list id is 0 once the pick list has been
        // removed.
        const int listID = definition->LookupListID();
        definition->RemoveDataField(removePickList);
        // The definition itself outlives its data field and can still be asked for its list id.
        EXPECT_EQ(definition->DataField(), nullptr);
        EXPECT_EQ(root.Field(id), nullptr);
        EXPECT_EQ(log.mCalls, (std::vector<std::pair<int, int>>{{id, kListTypeMain}, {id, kListTypeSection}}));
        // Compares two yes/no answers: the list info must be missing exactly when its removal was
        // asked for.
        EXPECT_EQ(root.MetaInfo()->LookupListInfoList().FindByID(listID) == nullptr, removePickList);
        EXPECT_EQ(definition->LookupListID(), removePickList ? 0 : listID);
    }
}

TEST_F(UserDefinedTest, MergedItemsTakeTheDestinationsFields)
{
    TTestItem* item = mRoot.AddItem();
    Value(*item, QStringLiteral("Shelf"), QStringLiteral("string"), QStringLiteral("A"));
    TUserDefinedValue* owners = Value(*item, QStringLiteral("Owners"), QStringLiteral("multilookup"),
                                      QStringLiteral("Ann"));

    TTestRoot destination;
    // Other ids in the destination: an unrelated field comes first.
    Definition(destination, QStringLiteral("Other"), QStringLiteral("integer"), TListTypeSet{kListTypeMain});
    TUserDefinedField* shelf =
        Definition(destination, QStringLiteral("Shelf"), QStringLiteral("string"), TListTypeSet{kListTypeMain});
    TUserDefinedField* ownersField =
        Definition(destination, QStringLiteral("Owners"), QStringLiteral("multilookup"), TListTypeSet{kListTypeMain});
    // Secures the test's own premise. "Owners" is the second field in one root and the third in
    // the other; with equal ids a value left on its old field could not be told from a moved one.
    ASSERT_NE(ownersField->RawID(), owners->DataField()->RawID());

    item->MergeUserDefinedFields(&destination);
    EXPECT_EQ(item->UserValues().getItem(0)->Field(), shelf);
    // The pointer taken before the merge is still used, so the value is moved to the new field in
    // place and not replaced.
    EXPECT_EQ(owners->Field(), ownersField);
    // The cast holds only because "Owners" is a multilookup field, whose values are references to
    // persons.
    auto& persons = static_cast<TLookupItemRefList&>(owners->getMultiValueAsRefList());
    // The reference list keeps a field id of its own, apart from the value's field. It has to
    // follow the merge too, or the names would be looked up under the id of the source root.
    EXPECT_EQ(persons.LookupFieldID(), ownersField->RawID());
    EXPECT_EQ(persons.DisplayAll(), QStringLiteral("Ann"));
}

TEST_F(UserDefinedTest, ItemsCompareTheirValuesInFieldOrder)
{
    // The first item defines Shelf and then Count. The second receives the same values the other
    // way round, so comparing them in the order they were added would pair Shelf with Count.
    TTestItem* first = mRoot.AddItem();
    Value(*first, QStringLiteral("Shelf"), QStringLiteral("string"), QStringLiteral("A"));
    Value(*first, QStringLiteral("Count"), QStringLiteral("integer"), QStringLiteral("3"));
    TTestItem* second = mRoot.AddItem();
    Value(*second, QStringLiteral("Count"), QStringLiteral("integer"), QStringLiteral("3"));
    Value(*second, QStringLiteral("Shelf"), QStringLiteral("string"), QStringLiteral("A"));
    EXPECT_TRUE(first->IsEqual(second));
    EXPECT_TRUE(second->IsEqual(first));

    // Overwrites the second item's 3, so that this one value is the whole difference.
    Value(*second, QStringLiteral("Count"), QStringLiteral("integer"), QStringLiteral("4"));
    EXPECT_FALSE(first->IsEqual(second));
}

TEST_F(UserDefinedTest, NewItemsTakeTheFieldsDefaults)
{
    Definition(mRoot, QStringLiteral("Shelf"), QStringLiteral("string"), TListTypeSet{kListTypeMain})
        ->SetDefaultValue(QStringLiteral("Top shelf"));
    Definition(mRoot, QStringLiteral("Read"), QStringLiteral("bool"), TListTypeSet{kListTypeMain})
        ->SetDefaultValue(QStringLiteral("Yes"));
    // Has no default on purpose: it must give the new item no value, which is why 2 and not 3 are
    // expected below.
    Definition(mRoot, QStringLiteral("Count"), QStringLiteral("integer"), TListTypeSet{kListTypeMain});
    TTestItem* item = mRoot.AddItem();
    // Also sets the collection status, besides adding a value for each field that has a default.
    item->SetDefaults();
    EXPECT_EQ(item->CollectionStatus(), csInCollection);
    ASSERT_EQ(item->UserValues().Count(), 2);
    EXPECT_EQ(item->UserValues().getItem(0)->getStringValue(), QStringLiteral("Top shelf"));
    // The default is kept as the text "Yes" and must arrive as a real bool, as if it had been
    // typed in.
    EXPECT_EQ(item->UserValues().getItem(1)->Value(), TUserValueData(true));
    // Defaults again add nothing more and replace no value the item holds.
    Value(*item, QStringLiteral("Shelf"), QStringLiteral("string"), QStringLiteral("Mine"));
    // "Mine" differs from the default "Top shelf", so a second run that wrote the defaults again
    // would show up in the text as well as in the count.
    item->SetDefaults();
    EXPECT_EQ(item->UserValues().Count(), 2);
    EXPECT_EQ(item->UserValues().getItem(0)->getStringValue(), QStringLiteral("Mine"));
}
