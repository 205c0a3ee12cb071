// User-defined values as the item record carries them: values set from
// text, the text XML form and reading it back into a collection that may
// not know the field yet.
#include "model/ModelFixtures.h"
#include "model/cUserDefined.h"
#include "platform/xml/XmlDocument.h"

#include <gtest/gtest.h>

using namespace ik::test;

namespace {

class UserDefinedTest : public ::testing::Test {
protected:
    TUserDefinedValue* Value(TDataItem& item, const QString& label, const QString& type, const QString& text)
    {
        TUserDefinedValue* value = item.AddUserDefinedValue(label, type, TListTypeSet{kListTypeMain});
        value->SetValueFromString(text);
        return value;
    }
    // The item's values read into another item through the XML text form.
    static void CopyThroughXML(TDataItem& from, TDataItem& to)
    {
        TXmlDocument document;
        ASSERT_TRUE(document.LoadFromString(from.UserDefinedValuesXMLText()));
        to.LoadUserDefinedValuesFromXMLNode(document.DocumentElement(), true);
    }

    TTestRoot mRoot;
};

} // namespace

TEST_F(UserDefinedTest, ValuesFromText)
{
    TTestItem* item = mRoot.AddItem();
    struct Case {
        QString type;
        QString text;
        TUserValueData value;
    };
    const Case cases[] = {
        {QStringLiteral("integer"), QStringLiteral("12"), std::int32_t(12)},
        {QStringLiteral("integer"), QStringLiteral("twelve"), std::int32_t(-1)},
        {QStringLiteral("integer"), QString(), std::monostate{}},
        {QStringLiteral("float"), QStringLiteral("abc"), TMoney(0)},
        {QStringLiteral("float"), QString(), std::monostate{}},
        {QStringLiteral("bool"), QStringLiteral("YES"), true},
        {QStringLiteral("bool"), UserYesText().toUpper(), true},
        {QStringLiteral("bool"), QStringLiteral("1"), false},
        {QStringLiteral("bool"), QString(), false},
        {QStringLiteral("date"), QString(), QStringLiteral("00-00-0000")},
        {QStringLiteral("date"), QStringLiteral("0-5-1987"), QStringLiteral("00-05-1987")},
        {QStringLiteral("string"), QStringLiteral(" as is "), QStringLiteral(" as is ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.type + QLatin1Char('/') + c.text).toStdString());
        EXPECT_EQ(Value(*item, c.type, c.type, c.text)->Value(), c.value);
    }
    // A date without a year displays as nothing; a year alone as the year.
    EXPECT_EQ(Value(*item, QStringLiteral("date"), QStringLiteral("date"), QString())->getStringValue(), QString());
    EXPECT_EQ(Value(*item, QStringLiteral("date"), QStringLiteral("date"), QStringLiteral("00-00-1999"))->getStringValue(),
              QStringLiteral("1999"));
}

TEST_F(UserDefinedTest, ImpossibleDatesHaveNoExactDate)
{
    const QString invalid = QStringLiteral("[Invalid]");
    for (const QString& stored : {QStringLiteral("30-02-2004"), QStringLiteral("15-13-2004")}) {
        EXPECT_EQ(PartialDateExactDate(stored), kEmptyDate) << stored.toStdString();
        EXPECT_EQ(PartialDateDisplayText(stored), invalid) << stored.toStdString();
    }
    EXPECT_EQ(PartialDateExactDate(QStringLiteral("29-02-2004")), ToTDateTime(QDate(2004, 2, 29)));
}

TEST_F(UserDefinedTest, TextFormOfADefinitionNamesItsIndexListtype)
{
    TTestItem* item = mRoot.AddItem();
    Value(*item, QStringLiteral("Shelf"), QStringLiteral("string"), QStringLiteral("A 1"));
    const QString xml = item->UserDefinedValuesXMLText();
    EXPECT_TRUE(xml.contains(QStringLiteral("<listtype>1</listtype>\r\n<listtypes>\r\n<listtype>2</listtype>\r\n</listtypes>")))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<value>A+UDFSP+1</value>")));

    TXmlDocument document;
    TXmlElement root = document.CreateDocumentElement(QStringLiteral("v"));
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

    TTestRoot other;
    TTestItem* copy = other.AddItem();
    const int fieldsBefore = other.MetaInfo()->FieldList().Count();
    CopyThroughXML(*item, *copy);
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
    TUserDefinedValue* first = target->UserValues().getItem(0);
    CopyThroughXML(*source, *target);
    ASSERT_EQ(target->UserValues().Count(), 2);
    EXPECT_EQ(target->UserValues().getItem(0), first);
    EXPECT_EQ(first->getStringValue(), QStringLiteral("A"));
    EXPECT_EQ(target->UserValues().getItem(1)->getStringValue(), QStringLiteral("B"));

    // Into an empty list: two values, unless they are equal.
    TTestItem* twins = mRoot.AddItem();
    Value(*twins, QStringLiteral("Shelf"), QStringLiteral("string"), QStringLiteral("A"));
    twins->UserValues().AddOwned(twins->UserValues().getItem(0)->Copy(nullptr, nullptr, false, false));
    TTestItem* empty = mRoot.AddItem();
    CopyThroughXML(*twins, *empty);
    EXPECT_EQ(empty->UserValues().Count(), 1);
}
