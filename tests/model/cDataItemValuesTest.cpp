// Values by field id on the base item: its own fields, the current loan's,
// the user-defined fields of every kind, inheritance from the owner item,
// and the small conversions beside them.
#include "model/ModelFixtures.h"
#include "model/cUserDefined.h"
#include "services/FormatSettings.h"
#include "services/TextUtils.h"
#include "support/FormatSettingsScope.h"

#include <gtest/gtest.h>

using namespace ik::test;
using namespace MetaFieldID;

namespace {

// A current loan that answers the loan fields with fixed values and records
// whether it was asked with inheritance.
class TFakeLoan : public TDataItem {
public:
    using TDataItem::TDataItem;
    bool mAskedWithInherit = false;
    // Putting the field id into the answer shows both that the loan was asked and which field it
    // was asked for.
    QString getValueAsString(TDataField* field, bool inherit) override
    {
        mAskedWithInherit = inherit;
        return QStringLiteral("loan:%1").arg(field->RawID());
    }
    // Adding the id to 1000 gives each field its own date, so a test can tell from the number
    // which field was passed on.
    TDateTime getValueAsDateTime(TDataField* field) override { return 1000 + field->RawID(); }
    int getValueAsBool(TDataField*) override { return kCheckChecked; }
};

// An item hanging under an owner item, as a section under its comic.
class TChildItem : public TDataItem {
public:
    using TDataItem::TDataItem;
    QString mOwnText;
    // -1 is the empty value of the integer form, so a new child counts as having no number of its
    // own.
    int mOwnInteger = -1;
    QString getValueAsString(TDataField* field, bool inherit) override
    {
        // Inheritance is tried only when the caller asks for it. The child's own text goes along,
        // so that the owner's value replaces it only when it is empty.
        if (field->RawID() == kTitleFieldID)
            return inherit ? getOwnerValueAsString(field, mOwnText) : mOwnText;
        return TDataItem::getValueAsString(field, inherit);
    }
    int getValueAsInteger(TDataField* field) override
    {
        if (field->RawID() == kTitleFieldID + 100)
            return getOwnerValueAsInteger(field, mOwnInteger);
        return TDataItem::getValueAsInteger(field);
    }
    // The child counts as a section, not a main item, which decides which user-defined fields
    // apply to it.
    TListType GetListType() override { return kListTypeSection; }
};

class DataItemValuesTest : public ::testing::Test {
protected:
    // The fields of the base item that product registries define.
    void SetUp() override
    {
        // All of these are registered as plain string fields, whatever they hold. The tests read
        // them as text and as integers, so the item picks the answer by id and not by the
        // registered kind.
        for (int id : {kFieldCollectionStatus, 211, kFieldThumbFilePath, 212, 216, 219, 220, 998, 999}) {
            TDataFieldList& fields = mRoot.MetaInfo()->FieldList();
            fields.AddDataField(std::make_unique<TStringDataField>(&fields, id, QStringLiteral("df%1").arg(id),
                                                                   QStringLiteral("F%1").arg(id), false, 10, 1, 0,
                                                                   TListTypeSet{kListTypeMain}, -1, true));
        }
    }
    TDataField* Field(int id) { return mRoot.Field(id); }
    // A user-defined field of the collection, for main items.
    TDataField* UserField(const QString& label, const QString& type, TListTypeSet types = {kListTypeMain})
    {
        // AddUserField hands back the definition, while the value getters want the data field that
        // belongs to it. The registry keeps both, so the tests only borrow the pointer.
        TUserDefinedField* definition = mRoot.MetaInfo()->AddUserField(label, type, -1, -1, types);
        return definition->DataField();
    }

    TTestRoot mRoot;
};

} // namespace

TEST_F(DataItemValuesTest, OwnFieldsAnswerTheirValues)
{
    TTestItem* item = mRoot.AddItem();
    // The item exists already, but its id is still pending. The first read below therefore takes
    // 70, and the integer read after it gets the same 70 and not 71.
    mRoot.SetNextID(70);
    item->SetIndex(12);
    item->SetThumbFilePath(QStringLiteral("/covers/a.jpg"));
    item->SetShouldUploadUserFrontCover(true);
    item->SetDirty(false);
    item->SetStoredTesselHash(QStringLiteral("T-1"));

    EXPECT_EQ(item->getValueAsStringByID(kFieldID, false), QStringLiteral("70"));
    EXPECT_EQ(item->getValueAsIntegerByID(kFieldID), 70);
    EXPECT_EQ(item->getValueAsStringByID(kFieldIndex, false), QStringLiteral("12"));
    EXPECT_EQ(item->getValueAsIntegerByID(kFieldIndex), 12);
    EXPECT_EQ(item->getValueAsStringByID(kFieldThumbFilePath, false), QStringLiteral("/covers/a.jpg"));
    // Only the front cover flag was set, so the two fields after it also show that the flags are
    // not mixed up.
    EXPECT_EQ(item->getValueAsStringByID(219, false), BoolToYesNo(true));
    EXPECT_EQ(item->getValueAsStringByID(220, false), BoolToYesNo(false));
    EXPECT_EQ(item->getValueAsStringByID(998, false), BoolToYesNo(false));
    // The base item's hash getter has none; the stored hash is the product's.
    EXPECT_EQ(item->getValueAsStringByID(999, false), item->TesselHash());
}

TEST_F(DataItemValuesTest, CollectionStatusTexts)
{
    struct Case {
        TCollectionStatus status;
        QString name;
        QString inCollection;
    };
    // Field 211 has a stricter rule than getIsInCollection: csUndefined and csNotInCollection give
    // "0" here, while that method answers true for both. An undefined status has an empty name,
    // not a text such as "Undefined".
    const Case cases[] = {
        {csUndefined, QString(), QStringLiteral("0")},
        {csNotInCollection, QStringLiteral("Not In Collection"), QStringLiteral("0")},
        {csWanted, QStringLiteral("Wanted"), QStringLiteral("0")},
        {csInCollection, QStringLiteral("In Collection"), QStringLiteral("1")},
        {csForSale, QStringLiteral("For Sale"), QStringLiteral("1")},
    };
    for (const Case& c : cases) {
        TDataItem item(&mRoot, &mRoot);
        item.SetCollectionStatus(c.status);
        EXPECT_EQ(item.getValueAsStringByID(kFieldCollectionStatus, false), c.name) << int(c.status);
        EXPECT_EQ(item.getValueAsIntegerByID(kFieldCollectionStatus), int(c.status));
        EXPECT_EQ(item.getValueAsStringByID(211, false), c.inCollection) << int(c.status);
    }
}

TEST_F(DataItemValuesTest, LoanFieldsComeFromTheCurrentLoan)
{
    // Without a loan each form gives its own empty result: an empty string, -1 for the date,
    // grayed for the check state and null for the loaner.
    TDataItem item(&mRoot, &mRoot);
    for (int id : {dfLoanTitle, dfLoanNotes, dfLoanEmail, dfLoanAddress})
        EXPECT_EQ(item.getValueAsStringByID(id, false), QString()) << id;
    EXPECT_EQ(item.getValueAsDateTime(Field(dfLoanDate)), -1);
    EXPECT_EQ(item.getValueAsBoolByID(dfIsOverdue), kCheckGrayed);
    EXPECT_EQ(item.getValueAsLookupItemByID(dfLoaner, false), nullptr);

    TFakeLoan loan(&mRoot, &mRoot);
    item.SetLoanInfo(&loan);
    EXPECT_EQ(item.getValueAsStringByID(dfLoanNotes, false), QStringLiteral("loan:208"));
    // The caller passed false, yet the loan was asked with true. The item does not hand its own
    // inherit flag on for loan fields.
    EXPECT_TRUE(loan.mAskedWithInherit);
    // The due date field has id 205, so the fake loan answers 1000 + 205 = 1205. This proves that
    // the date form goes to the loan as well.
    EXPECT_EQ(item.getValueAsDateTime(Field(dfDueDate)), 1205);
    EXPECT_EQ(item.getValueAsBoolByID(dfIsOverdue), kCheckChecked);
    // The loaner field counts as a lookup field and the title field does not.
    EXPECT_TRUE(item.hasValueAsLookupItem(Field(dfLoaner)));
    EXPECT_FALSE(item.hasValueAsLookupItem(Field(kTitleFieldID)));
}

TEST_F(DataItemValuesTest, UserDefinedValuesOfEveryKind)
{
    TDataField* text = UserField(QStringLiteral("Signed by"), QStringLiteral("string"));
    TDataField* number = UserField(QStringLiteral("Copies"), QStringLiteral("integer"));
    TDataField* money = UserField(QStringLiteral("Paid"), QStringLiteral("float"));
    TDataField* flag = UserField(QStringLiteral("Read"), QStringLiteral("bool"));
    TDataField* date = UserField(QStringLiteral("Bought"), QStringLiteral("date"));
    TTestItem* item = mRoot.AddItem();

    // No value yet: the empty result of each form; a yes/no field is "No"
    // and unchecked, any other field grayed.
    EXPECT_EQ(item->getValueAsString(text, false), QString());
    // -1 doubles as "no value" for integers, floats and dates, so a caller cannot tell a stored -1
    // from a missing one by this result.
    EXPECT_EQ(item->getValueAsInteger(number), -1);
    EXPECT_EQ(item->getValueAsFloat(money), -1);
    EXPECT_EQ(item->getValueAsString(flag, false), UserNoText());
    EXPECT_EQ(item->getValueAsBool(flag), kCheckUnchecked);
    EXPECT_EQ(item->getValueAsBool(text), kCheckGrayed);
    EXPECT_EQ(item->getValueAsDateTime(date), -1);

    FormatSettingsScope format;
    // The separator decides how "3,5" is read and also how it is written back, so it has to be set
    // before the first value is stored. The settings are shared by the whole program, hence the
    // scope object above.
    AppFormatSettings().decimalSeparator = QLatin1Char(',');
    item->setValueFromStringForField(text, QStringLiteral("Ann Lee"));
    item->setValueFromStringForField(number, QStringLiteral("12"));
    item->setValueFromStringForField(money, QStringLiteral("3,5"));
    // Capitals make no difference: "YES" here and "yes" in another test both give a checked value.
    item->setValueFromStringForField(flag, QStringLiteral("YES"));
    // The parts are day, month and year in that order, so the day is the zero part here.
    item->setValueFromStringForField(date, QStringLiteral("00-03-1999"));
    // Setting text on a field without a value creates the value object: five fields set, five
    // objects.
    EXPECT_EQ(item->UserValues().Count(), 5);

    EXPECT_EQ(item->getValueAsString(text, false), QStringLiteral("Ann Lee"));
    EXPECT_EQ(item->getValueAsIntegerByID(number->RawID()), 12);
    EXPECT_DOUBLE_EQ(item->getValueAsFloatByID(money->RawID()), 3.5);
    EXPECT_EQ(item->getValueAsString(money, false), QStringLiteral("3,5"));
    EXPECT_EQ(item->getValueAsBool(flag), kCheckChecked);
    EXPECT_EQ(item->getValueAsString(flag, false), UserYesText());
    // Month and day 0 are taken as 1.
    EXPECT_EQ(item->getValueAsDateTime(date), ToTDateTime(QDate(1999, 3, 1)));

    // A text that is not a number gives -1; yes/no from 1 is yes, from any
    // other text no.
    item->setValueFromStringForField(number, QStringLiteral("many"));
    // The 12 set earlier is gone. Text that cannot be read replaces the old number and does not
    // leave it standing.
    EXPECT_EQ(item->getValueAsInteger(number), -1);
    item->setValueFromStringForField(flag, QStringLiteral("maybe"));
    EXPECT_EQ(item->getValueAsBool(flag), kCheckUnchecked);
    item->setValueFromStringForField(flag, QStringLiteral("1"));
    EXPECT_EQ(item->getValueAsBool(flag), kCheckChecked);
    // An empty number is null: the value object stays, without a value.
    item->setValueFromStringForField(number, QString());
    // An empty text does not remove the entry from UserValues, so code that finds a value object
    // still has to ask IsEmpty.
    EXPECT_TRUE(item->FindUserValueByID(number->RawID())->IsEmpty());
}

TEST_F(DataItemValuesTest, NullYesNoValueIsGrayed)
{
    TDataField* flag = UserField(QStringLiteral("Read"), QStringLiteral("bool"));
    TTestItem* item = mRoot.AddItem();
    // This creates the value object but puts nothing in it. A yes/no field thus has two kinds of
    // "nothing": an object without a value is grayed, while no object at all reads as unchecked.
    // Label and type match the field made above, so both refer to the same field.
    item->AddUserDefinedValue(QStringLiteral("Read"), QStringLiteral("bool"), TListTypeSet{kListTypeMain});
    EXPECT_EQ(item->getValueAsBool(flag), kCheckGrayed);
}

TEST_F(DataItemValuesTest, UnknownIdsGiveTheEmptyResultOfEachForm)
{
    TTestItem* item = mRoot.AddItem();
    // An id that the registry does not know is no error. Callers get the same result as for a
    // field without a value and must not expect an exception.
    EXPECT_EQ(item->getValueAsStringByID(555555, true), QString());
    EXPECT_EQ(item->getValueAsIntegerByID(555555), -1);
    EXPECT_EQ(item->getValueAsFloatByID(555555), -1);
    EXPECT_EQ(item->getValueAsBoolByID(555555), kCheckGrayed);
    EXPECT_EQ(item->getValueAsLookupItemByID(555555, true), nullptr);
    EXPECT_EQ(item->getValueAsLookupItemRefListByID(555555, true), nullptr);
    EXPECT_EQ(item->getValueAsPartialDateByID(555555), nullptr);
    // A user field the collection does not have gets no value from text.
    TStringDataField stray(nullptr, 777777, QStringLiteral("dfStray"), QStringLiteral("Stray"), false, 10, 1, 0,
                           TListTypeSet{kListTypeMain}, -1, true);
    // The stray field was never added to the registry, so there is no definition a value could
    // belong to. The text is dropped and no value object is left behind.
    item->setValueFromStringForField(&stray, QStringLiteral("x"));
    EXPECT_EQ(item->UserValues().Count(), 0);
}

TEST_F(DataItemValuesTest, WhichFieldsAreEditable)
{
    TDataField* mainOnly = UserField(QStringLiteral("Notes 2"), QStringLiteral("string"));
    TDataField* sectionsOnly = UserField(QStringLiteral("Pages"), QStringLiteral("integer"), {kListTypeSection});
    TTestItem* item = mRoot.AddItem();
    // Of the built-in fields tested, the base item lets only the index be edited; its id and title
    // are refused.
    EXPECT_TRUE(item->CanEditValue(kFieldIndex));
    EXPECT_FALSE(item->CanEditValue(kFieldID));
    EXPECT_FALSE(item->CanEditValue(kTitleFieldID));
    EXPECT_TRUE(item->CanEditValue(mainOnly->RawID()));
    // The field exists, but it is meant for sections, and this is a main item. The list types of a
    // user-defined field decide, not only its presence in the registry.
    EXPECT_FALSE(item->CanEditValue(sectionsOnly->RawID()));
    EXPECT_FALSE(item->CanEditValue(654321));
}

TEST_F(DataItemValuesTest, IndexFromTextIsZeroWhenNotANumber)
{
    TTestItem* item = mRoot.AddItem();
    // Spaces around the number are ignored.
    item->setValueFromStringForField(Field(kFieldIndex), QStringLiteral(" 42 "));
    EXPECT_EQ(item->index(), 42);
    // The whole text has to be a number: "4x" is not read as 4, and the earlier 42 does not
    // survive either.
    item->setValueFromStringForField(Field(kFieldIndex), QStringLiteral("4x"));
    EXPECT_EQ(item->index(), 0);
}

TEST_F(DataItemValuesTest, OwnerValuesAreInheritedOnlyWhenEmptyAndTheFieldInherits)
{
    TTestItem* owner = mRoot.AddItem(QStringLiteral("Owner title"));
    auto* inheriting = mRoot.MetaInfo()->FieldList().getField(kTitleFieldID);
    TChildItem child(owner, owner);

    // The title field of the test registry does not inherit.
    ASSERT_FALSE(inheriting->Inherit());
    // The child's text is empty and inheritance was asked for, but the field itself does not allow
    // it. The owner's "Owner title" therefore stays out.
    EXPECT_EQ(child.getValueAsString(inheriting, true), QString());

    // A user-defined field with list types inherits.
    TDataField* shared = UserField(QStringLiteral("Shelf"), QStringLiteral("string"), {kListTypeMain, kListTypeSection});
    ASSERT_TRUE(shared->Inherit());
    owner->setValueFromStringForField(shared, QStringLiteral("B-3"));
    // Two conditions are met here: the field inherits and the child's own value is empty. With
    // "own" passed in the next check, the owner is not used.
    EXPECT_EQ(child.getOwnerValueAsString(shared, QString()), QStringLiteral("B-3"));
    EXPECT_EQ(child.getOwnerValueAsString(shared, QStringLiteral("own")), QStringLiteral("own"));

    // The integer form does not ask whether the field inherits.
    TDataField* count = UserField(QStringLiteral("Count"), QStringLiteral("integer"), {});
    ASSERT_FALSE(count->Inherit());
    owner->setValueFromStringForField(count, QStringLiteral("9"));
    EXPECT_EQ(child.getOwnerValueAsInteger(count, -1), 9);
    EXPECT_EQ(child.getOwnerValueAsInteger(count, 3), 3);

    // Float, check state and date: only their empty values are replaced.
    TDataField* price = UserField(QStringLiteral("Worth"), QStringLiteral("float"), {kListTypeMain, kListTypeSection});
    owner->setValueFromStringForField(price, QStringLiteral("2"));
    EXPECT_DOUBLE_EQ(child.getOwnerValueAsFloat(price, -1), 2.0);
    TDataField* flag = UserField(QStringLiteral("Seen"), QStringLiteral("bool"), {kListTypeMain, kListTypeSection});
    owner->setValueFromStringForField(flag, QStringLiteral("yes"));
    EXPECT_EQ(child.getOwnerValueAsBool(flag, kCheckGrayed), kCheckChecked);
    // Unchecked is a real answer and stays. Only grayed means "not known" and lets the owner's
    // state through.
    EXPECT_EQ(child.getOwnerValueAsBool(flag, kCheckUnchecked), kCheckUnchecked);
    TDataField* date = UserField(QStringLiteral("When"), QStringLiteral("date"), {kListTypeMain, kListTypeSection});
    owner->setValueFromStringForField(date, QStringLiteral("02-01-2004"));
    // For dates the empty mark is kEmptyDate. The next check shows that -1 counts as a value of
    // its own here, unlike in the integer and float forms.
    EXPECT_EQ(child.getOwnerValueAsDateTime(date, kEmptyDate), ToTDateTime(QDate(2004, 1, 2)));
    EXPECT_EQ(child.getOwnerValueAsDateTime(date, -1), -1);

    // Without an owner item the own value stands.
    TChildItem orphan(&mRoot, &mRoot);
    EXPECT_EQ(orphan.getOwnerValueAsString(shared, QString()), QString());
}

TEST_F(DataItemValuesTest, InheritedUserValuesTakeTheOwnersForMissingFields)
{
    TDataField* both = UserField(QStringLiteral("Shelf"), QStringLiteral("string"), {kListTypeMain, kListTypeSection});
    TDataField* other = UserField(QStringLiteral("Box"), QStringLiteral("string"), {kListTypeMain, kListTypeSection});
    TDataField* mainOnly = UserField(QStringLiteral("Grade note"), QStringLiteral("string"), {kListTypeMain});
    TTestItem* owner = mRoot.AddItem();
    owner->setValueFromStringForField(both, QStringLiteral("owner shelf"));
    owner->setValueFromStringForField(other, QStringLiteral("owner box"));
    owner->setValueFromStringForField(mainOnly, QStringLiteral("main"));
    TChildItem child(owner, owner);
    child.setValueFromStringForField(both, QStringLiteral("own shelf"));

    const auto values = child.getInheritedUserDefinedValues(kListTypeSection);
    // Three owner values shrink to two, because "Grade note" is for main items only and the
    // request is for sections. The ASSERT also protects the reads of items 0 and 1 below.
    ASSERT_EQ(values->Count(), 2);
    // For a field that both have, the child's value wins. The owner's value fills in only for the
    // field the child lacks.
    EXPECT_EQ(static_cast<TUserDefinedValue*>(values->getItem(0))->getStringValue(), QStringLiteral("own shelf"));
    EXPECT_EQ(static_cast<TUserDefinedValue*>(values->getItem(1))->getStringValue(), QStringLiteral("owner box"));
}

TEST_F(DataItemValuesTest, RemovingAndRetypingValues)
{
    TDataField* shelf = UserField(QStringLiteral("Shelf"), QStringLiteral("string"));
    TDataField* copies = UserField(QStringLiteral("Copies"), QStringLiteral("string"));
    TTestItem* item = mRoot.AddItem();
    item->setValueFromStringForField(shelf, QStringLiteral("A"));
    item->setValueFromStringForField(copies, QStringLiteral("7"));

    item->ChangeFieldType(ftNumber, copies->RawID());
    // The comparison is with a 32-bit integer, so it checks that the text "7" was converted and
    // not just kept under a new type.
    EXPECT_EQ(item->FindUserValueByID(copies->RawID())->Value(), TUserValueData(std::int32_t(7)));

    // The new set still includes main items, so this main item keeps its value. The second call
    // leaves main out, and the value is removed as no longer fitting.
    item->ChangeListType(TListTypeSet{kListTypeMain, kListTypeSection}, shelf->RawID());
    EXPECT_NE(item->FindUserValueByID(shelf->RawID()), nullptr);
    item->ChangeListType(TListTypeSet{kListTypeSection}, shelf->RawID());
    EXPECT_EQ(item->FindUserValueByID(shelf->RawID()), nullptr);

    TDataRefList fields(nullptr, nullptr);
    // The list takes the definitions of the user fields, not their data fields or the values
    // themselves.
    fields.Add(mRoot.MetaInfo()->GetUserFieldByID(copies->RawID()));
    item->RemoveUserDefinedValues(fields);
    // The Shelf value went with the change of list types above, so removing Copies empties the
    // list.
    EXPECT_EQ(item->UserValues().Count(), 0);
}

TEST_F(DataItemValuesTest, AddUserDefinedValueCreatesTheFieldOnce)
{
    TTestItem* first = mRoot.AddItem();
    TTestItem* second = mRoot.AddItem();
    // The count is taken first, because the registry already holds the fields added by the
    // fixture.
    const int before = mRoot.MetaInfo()->FieldList().Count();
    TUserDefinedValue* a = first->AddUserDefinedValue(QStringLiteral("Signed"), QStringLiteral("string"), {kListTypeMain});
    // Spaces around the label are ignored, so this finds the field made one line earlier. Two
    // values on two items then share one definition, and the registry grows by one.
    TUserDefinedValue* b = second->AddUserDefinedValue(QStringLiteral(" Signed "), QStringLiteral("string"), {kListTypeMain});
    EXPECT_EQ(a->Field(), b->Field());
    EXPECT_EQ(mRoot.MetaInfo()->FieldList().Count(), before + 1);
    // New ids start at kFirstUserDefinedFieldID, which keeps them apart from the built-in ones.
    EXPECT_GE(a->DataField()->RawID(), kFirstUserDefinedFieldID);
    // An item asked again keeps its one value of the field.
    EXPECT_EQ(first->AddUserDefinedValue(QStringLiteral("Signed"), QStringLiteral("string"), {kListTypeMain}), a);
    // Another type is another field.
    TUserDefinedValue* c = first->AddUserDefinedValue(QStringLiteral("Signed"), QStringLiteral("integer"), {kListTypeMain});
    // A field is identified by label and type together, so the same label with "integer" gets a
    // definition of its own.
    EXPECT_NE(c->Field(), a->Field());
}

TEST_F(DataItemValuesTest, ObsoleteFieldValueMovesToAUserField)
{
    TTestItem* item = mRoot.AddItem();
    // An empty text leaves no trace, so items that never used the old field do not get an empty
    // value.
    item->ConvertObsoleteFieldToUserDefined(kTitleFieldID, QString(), QStringLiteral("string"), {kListTypeMain});
    EXPECT_EQ(item->UserValues().Count(), 0);
    item->ConvertObsoleteFieldToUserDefined(kTitleFieldID, QStringLiteral("Old text"), QStringLiteral("string"),
                                            {kListTypeMain});
    ASSERT_EQ(item->UserValues().Count(), 1);
    TUserDefinedValue* value = item->UserValues().getItem(0);
    // The label is not passed in; it comes from the registered field with the given id.
    EXPECT_EQ(value->Field()->FieldLabel(), QStringLiteral("Title"));
    EXPECT_EQ(value->getStringValue(), QStringLiteral("Old text"));
}

TEST_F(DataItemValuesTest, EnumeratedValueFromTextTakesTheLastMatch)
{
    auto* registry = mRoot.MetaInfo();
    registry->FieldList().AddDataField(std::make_unique<TEnumeratedDataField>(
        &registry->FieldList(), 300, QStringLiteral("dfCondition"), QStringLiteral("Condition"), false, 10, 1, 0,
        TListTypeSet{kListTypeMain}, QStringList{QStringLiteral("Good"), QStringLiteral("Fine"), QStringLiteral("good")},
        true));
    TTestItem* item = mRoot.AddItem();
    // Case is ignored, so "GOOD" matches position 0 and position 2, and the later one wins. "Fine"
    // occurs once and gives 1.
    EXPECT_EQ(item->getEnumeratedValueFromString(300, QStringLiteral("GOOD"), 7), 2);
    EXPECT_EQ(item->getEnumeratedValueFromString(300, QStringLiteral("Fine"), 7), 1);
    // No name matches, so the caller's default of 7 comes back.
    EXPECT_EQ(item->getEnumeratedValueFromString(300, QStringLiteral("Mint"), 7), 7);
    // The title field has no list of names, which also leads to the default and not to an error.
    EXPECT_EQ(item->getEnumeratedValueFromString(kTitleFieldID, QStringLiteral("Good"), 7), 7);
}

TEST_F(DataItemValuesTest, LengthAndSizeTexts)
{
    FormatSettingsScope format;
    // Both directions of the conversion use this separator, so it is fixed here to make the
    // expected texts independent of the system.
    AppFormatSettings().timeSeparator = QLatin1Char('.');
    AppFormatSettings().thousandSeparator = QLatin1Char(',');
    // 125 seconds are 2 times 60 plus 5, each part padded to two digits.
    EXPECT_EQ(TDataItem::LengthToString(125), QStringLiteral("02.05"));
    EXPECT_EQ(TDataItem::StringToLength(QStringLiteral("02.05")), 125);
    // Spaces around the parts and missing zeros are accepted: 3 times 60 plus 7 is 187.
    EXPECT_EQ(TDataItem::StringToLength(QStringLiteral(" 3 . 7")), 187);
    EXPECT_EQ(TDataItem::StringToLength(QStringLiteral("ab.cd")), -1);
    // Without a separator the text is not taken as bare seconds or minutes; it is refused with -1,
    // like text without digits.
    EXPECT_EQ(TDataItem::StringToLength(QStringLiteral("12")), -1);
    EXPECT_EQ(TDataItem::SizeToString(2048), QStringLiteral("2 KB"));
    // Sizes stay in KB however large they get: 5 * 1024 * 1024 / 1024 = 5120, written with the
    // thousands separator set above.
    EXPECT_EQ(TDataItem::SizeToString(5 * 1024 * 1024), QStringLiteral("5,120 KB"));
}

TEST_F(DataItemValuesTest, ItemsWithoutCreditListsRefuseTheCreditLimitQuestion)
{
    TTestItem* item = mRoot.AddItem();
    try {
        // The call has to throw. If it returned, the next line would fail the test, so the missing
        // credit lists cannot pass for "limit not reached".
        item->IsCreditlimitReached(Field(kTitleFieldID));
        FAIL() << "no credit lists";
    } catch (const EData& e) {
        // The message names the field by its label, not by its number.
        EXPECT_EQ(e.message(), QStringLiteral("Invalid field \"Title\" in IsCreditLimitReached"));
    }
}

TEST_F(DataItemValuesTest, UpdateTakesUserValuesWithTextAndClearsMarkedOnes)
{
    TDataField* shelf = UserField(QStringLiteral("Shelf"), QStringLiteral("string"));
    TDataField* box = UserField(QStringLiteral("Box"), QStringLiteral("string"));
    TDataField* note = UserField(QStringLiteral("Note"), QStringLiteral("string"));
    TDataField* extra = UserField(QStringLiteral("Extra"), QStringLiteral("string"));
    TTestItem* target = mRoot.AddItem();
    target->setValueFromStringForField(shelf, QStringLiteral("keep"));
    target->setValueFromStringForField(box, QStringLiteral("old box"));
    target->setValueFromStringForField(note, QStringLiteral("to clear"));

    TTestItem* source = mRoot.AddItem();
    source->setValueFromStringForField(shelf, QString()); // empty: changes nothing
    source->setValueFromStringForField(box, QStringLiteral("new box"));
    source->setValueFromStringForField(note, QStringLiteral("ignored"));
    // The mark to clear outweighs the text "ignored" on the same value: the target loses its note
    // and does not take the new text.
    source->FindUserValueByID(note->RawID())->SetClear(true);
    source->setValueFromStringForField(extra, QString()); // empty and new: not kept

    // The set of ids is empty, so the removal of the note comes from the mark on the source's
    // value alone.
    target->Update(source, TIDSet{});
    EXPECT_EQ(target->getValueAsString(shelf, false), QStringLiteral("keep"));
    EXPECT_EQ(target->getValueAsString(box, false), QStringLiteral("new box"));
    EXPECT_EQ(target->FindUserValueByID(note->RawID()), nullptr);
    // A source value without text must not create an empty entry in the target.
    EXPECT_EQ(target->FindUserValueByID(extra->RawID()), nullptr);
    // Shelf and Box remain: one kept, one replaced. Note was cleared and Extra never came over.
    EXPECT_EQ(target->UserValues().Count(), 2);
}
