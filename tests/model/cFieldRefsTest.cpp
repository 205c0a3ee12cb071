// Field-reference lists: columns, sort keys, folder levels and pre-fill sets
// in their registry and XML forms, names and defaults; the multi-field sort.
#include "model/ModelFixtures.h"
#include "model/LookupFixtures.h"
#include "model/cFieldRefs.h"
#include "model/cPrefill.h"
#include "model/cUserDefined.h"
#include "platform/registry/Registry.h"
#include "platform/xml/XmlDocument.h"
#include "services/DpiUtils.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {

// The pre-fill test writes this id out as column id='13' in its XML text, so the two have to
// change together.
constexpr int kIssueFieldID = 13;

class FieldRefsTest : public ::testing::Test {
protected:
    // Builds the field registry that the tests measure against. Expected ids, widths and names
    // further down come from these values, so a change here shifts the results of several tests at
    // once.
    void SetUp() override
    {
        TDataFieldList& fields = mRoot.MetaInfo()->FieldList();
        // The 60 is the width that DefaultsPerKind expects for the issue column after a reset.
        fields.AddDataField(std::make_unique<TIntegerDataField>(&fields, kIssueFieldID, "dfIssue", "Issue", false,
                                                                60, 1, 0, TListTypeSet{kListTypeMain}, true));
        TMetaInfo& registry = *mRoot.MetaInfo();
        // One slot for each list type, all empty at first. The type 200 used in DefaultsPerKind
        // lies beyond these eight and has to give an empty list instead of a read past the end.
        registry.DefaultColumnFields().assign(8, {});
        // No field with the id 999 is registered here, so a reset has to turn these three ids into
        // two columns, title and issue, in that order.
        registry.DefaultColumnFields()[kListTypeMain] = {kTitleFieldID, 999, kIssueFieldID};
        registry.mDefaultColumnFieldsName = "Default columns";
        registry.SetDefaultSortField(kTitleFieldID);
        registry.mDefaultSortFieldsName = "Default sort";
        registry.GroupFieldPresets().assign(8, {});
        // Two folder presets are one short of what a folder list needs before it takes a default.
        // Tests that want a default add the third themselves.
        registry.GroupFieldPresets()[kListTypeMain] = {{kTitleFieldID, kIssueFieldID}, {kIssueFieldID}};
        // The presets are what a reset puts into a pre-fill set; the longer list below names the
        // fields a set may take from XML. The date field is only in the second, which keeps the
        // two roles apart in the test.
        registry.PrefillFieldPresets() = {kTitleFieldID, kPriceFieldID};
        registry.PrefillFields() = {kTitleFieldID, kPriceFieldID, kDateFieldID};
    }
    TDataField* F(int id) { return mRoot.Field(id); }
    // Reduces a list to its field ids in list order, so that one comparison checks content, order
    // and count together. Each entry must have a field, as it is used without a null check.
    static std::vector<int> Ids(const TDataFieldRefList& list)
    {
        std::vector<int> ids;
        for (int i = 0; i < list.Count(); ++i)
            ids.push_back(list.getItem(i)->Field()->RawID());
        return ids;
    }

    // Has to stand before mOpen, which is built from it: members are constructed in the order of
    // declaration and destroyed in reverse.
    TTestRoot mRoot;
    TOpenCollection mOpen{mRoot};
    QTemporaryDir mDir;
};

} // namespace

TEST_F(FieldRefsTest, NamesAndDisplayStrings)
{
    TSortFieldRefList sort(&mRoot, &mRoot, kListTypeMain);
    // The order is 1 for ascending and -1 for descending; in the display string a descending field
    // gets a leading tilde.
    sort.AddSortField(F(kTitleFieldID), 1);
    sort.AddSortField(F(kIssueFieldID), -1);
    EXPECT_EQ(sort.GetDisplayString(), QStringLiteral("Title; ~Issue"));
    sort.GenerateName();
    EXPECT_EQ(sort.name(), QStringLiteral("Title; ~Issue"));

    TGroupFieldRefList folders(&mRoot, &mRoot, kListTypeMain);
    folders.AddGroupField(F(kTitleFieldID));
    folders.AddGroupField(F(kIssueFieldID));
    folders.GenerateName();
    // A folder list has two texts: its generated name joins the levels with a slash, its display
    // string with semicolons. A sort list uses the same text for both.
    EXPECT_EQ(folders.name(), QStringLiteral("Title / Issue"));
    EXPECT_EQ(folders.GetDisplayString(), QStringLiteral("Title; Issue"));

    TGroupFieldRefList copy(&mRoot, &mRoot, kListTypeMain);
    copy.AddCopies(folders);
    EXPECT_EQ(Ids(copy), (std::vector<int>{kTitleFieldID, kIssueFieldID}));
    // The copied entry names the new list as its parent, so it is an object of its own and not the
    // entry of the source list.
    EXPECT_EQ(copy.getItem(0)->Paarent(), &copy);

    // A null field is a permitted question and is simply not found: -1 for an index, and a null
    // pointer from the search for an entry when the field is not in the list.
    EXPECT_EQ(folders.FindIndexByField(nullptr), -1);
    EXPECT_EQ(folders.FindIndexByField(F(kIssueFieldID)), 1);
    EXPECT_EQ(folders.FindDataFieldRefByByField(F(kPriceFieldID)), nullptr);
    folders.RemoveByField(F(kTitleFieldID));
    EXPECT_EQ(Ids(folders), (std::vector<int>{kIssueFieldID}));
    // A folder list makes no entry without a field, so code that works on lists in general has to
    // expect null here.
    EXPECT_EQ(folders.AddNew(), nullptr);
}

TEST_F(FieldRefsTest, DefaultsPerKind)
{
    TColumnFieldRefList columns(&mRoot, &mRoot, kListTypeMain);
    columns.ResetToDefault();
    // Ids the registry lacks are left out; widths are the fields' defaults.
    EXPECT_EQ(Ids(columns), (std::vector<int>{kTitleFieldID, kIssueFieldID}));
    EXPECT_EQ(columns.getItem(1)->ColumnWidth(), 60);
    EXPECT_EQ(columns.name(), QStringLiteral("Default columns"));
    TColumnFieldRefList none(&mRoot, &mRoot, 200);
    none.ResetToDefault();
    EXPECT_EQ(none.Count(), 0);

    TSortFieldRefList sort(&mRoot, &mRoot, kListTypeMain);
    // A name that is already set survives the reset. The unnamed column list above took the
    // registry's default name instead.
    sort.SetName("Mine");
    sort.ResetToDefault();
    EXPECT_EQ(Ids(sort), (std::vector<int>{kTitleFieldID}));
    EXPECT_EQ(sort.name(), QStringLiteral("Mine"));

    // Two folder presets are not enough for a default; three are.
    TGroupFieldRefList folders(&mRoot, &mRoot, kListTypeMain);
    folders.ResetToDefault();
    EXPECT_EQ(folders.Count(), 0);
    // With the third preset the default becomes available, and it is the first preset that is
    // used: title, then issue.
    mRoot.MetaInfo()->GroupFieldPresets()[kListTypeMain].push_back({kTitleFieldID});
    folders.ResetToDefault();
    EXPECT_EQ(Ids(folders), (std::vector<int>{kTitleFieldID, kIssueFieldID}));
}

TEST_F(FieldRefsTest, RegistryFormDropsRemovedFields)
{
    TRegistryHive hive(mDir.filePath("registry.ini"));
    TRegistryIniFile registry("Software\\Test", hive);
    TDataField* user = mRoot.MetaInfo()->AddUserField("Shelf", "string", -1, -1, {kListTypeMain})->DataField();

    TColumnFieldRefList columns(&mRoot, &mRoot, kListTypeMain);
    columns.AddColumn(F(kTitleFieldID), 120);
    columns.AddColumn(user, 80);
    columns.AddColumn(F(kIssueFieldID), 40);
    columns.Save(registry, "Columns");
    // The section holds a count and one numbered subsection for each entry, starting at 0, so the
    // user field added second is found under number 1.
    EXPECT_EQ(registry.ReadInteger("Columns", "Count", 0), 3);
    EXPECT_EQ(registry.ReadInteger("Columns\\1", "Width", 0), 80);

    // The user-defined field goes; its entry is skipped, the others keep their order.
    registry.WriteInteger("Columns\\1", "Field", 123456);
    // The stored count is still 3 and only the id in entry 1 matches no field. Loading must go on
    // to entry 2 and pair the issue field with its own width 40, not with the 80 of the skipped
    // entry.
    TColumnFieldRefList loaded(&mRoot, &mRoot, kListTypeMain);
    loaded.Load(registry, "Columns");
    EXPECT_EQ(Ids(loaded), (std::vector<int>{kTitleFieldID, kIssueFieldID}));
    EXPECT_EQ(loaded.getItem(1)->ColumnWidth(), 40);

    TSortFieldRefList sort(&mRoot, &mRoot, kListTypeMain);
    sort.AddSortField(F(kIssueFieldID), -1);
    sort.Save(registry, "Sort");
    TSortFieldRefList sortBack(&mRoot, &mRoot, kListTypeMain);
    sortBack.Load(registry, "Sort");
    ASSERT_EQ(sortBack.Count(), 1);
    EXPECT_EQ(sortBack.getItem(0)->SortOrder(), -1);

    // An empty section gives the defaults for columns and sorts, nothing for folders.
    TSortFieldRefList emptySort(&mRoot, &mRoot, kListTypeMain);
    emptySort.Load(registry, "Nothing");
    EXPECT_EQ(Ids(emptySort), (std::vector<int>{kTitleFieldID}));
    TGroupFieldRefList emptyFolders(&mRoot, &mRoot, kListTypeMain);
    // With three presets a reset would fill the list, so the count of 0 below shows that loading
    // an empty section does not fall back on the folder defaults.
    mRoot.MetaInfo()->GroupFieldPresets()[kListTypeMain].push_back({kTitleFieldID});
    emptyFolders.Load(registry, "Nothing");
    EXPECT_EQ(emptyFolders.Count(), 0);
}

TEST_F(FieldRefsTest, XmlFormKeepsListsWithoutColumns)
{
    TXmlDocument document;
    TXmlElement root = document.CreateDocumentElement("preset");
    TColumnFieldRefList columns(&mRoot, &mRoot, kListTypeMain);
    // Widths are held in screen pixels but written unscaled. At a scale of 2 the column is 300
    // wide, is written as 150 and becomes 300 again when read.
    columns.AddColumn(F(kTitleFieldID), ScaleByDPI(150));
    columns.AddDataFieldRefListToXMLNode(root);
    EXPECT_EQ(root.FirstChildElement("column").Attribute("width"), QStringLiteral("150"));

    TColumnFieldRefList back(&mRoot, &mRoot, kListTypeMain);
    // The entry is there to be kept or lost: a node without columns leaves it alone, a node with
    // columns replaces it and does not append to it.
    back.AddColumn(F(kIssueFieldID), 10);
    TXmlDocument empty;
    back.LoadDataFieldRefListFromXMLNode(empty.CreateDocumentElement("preset"));
    EXPECT_EQ(Ids(back), (std::vector<int>{kIssueFieldID}));
    back.LoadDataFieldRefListFromXMLNode(root);
    EXPECT_EQ(Ids(back), (std::vector<int>{kTitleFieldID}));
    EXPECT_EQ(back.getItem(0)->ColumnWidth(), ScaleByDPI(150));

    // Numbers that are no numbers read as the defaults: id 1 (the id field), order 1.
    TXmlDocument odd;
    ASSERT_TRUE(odd.LoadFromString("<p><column id='x' order='down'/></p>"));
    TSortFieldRefList sort(&mRoot, &mRoot, kListTypeMain);
    sort.LoadDataFieldRefListFromXMLNode(odd.DocumentElement());
    ASSERT_EQ(sort.Count(), 1);
    EXPECT_EQ(sort.getItem(0)->Field()->RawID(), 1);
    EXPECT_EQ(sort.getItem(0)->SortOrder(), 1);
}

TEST_F(FieldRefsTest, PrefillSetXmlTakesAllowedAndUserDefinedFields)
{
    // The id is given explicitly because the XML below refers to the field by that number.
    TDataField* user = mRoot.MetaInfo()->AddUserField("Shelf", "string", 100007, -1, {kListTypeMain})->DataField();
    ASSERT_EQ(user->RawID(), 100007);
    TXmlDocument document;
    ASSERT_TRUE(document.LoadFromString("<set>"
                                        "<column id='100007'><value>Top</value></column>"
                                        "<column id='13'><value>5</value></column>"
                                        "<column id='12'><value>01-02-2003</value></column>"
                                        "<column id='11'><value>9.8</value></column>"
                                        "</set>"));
    TPrefillFieldRefList set(&mRoot, &mRoot, kListTypeMain);
    set.LoadDataFieldRefListFromXMLNode(document.DocumentElement());
    // The issue field is neither allowed for pre-fill nor user-defined.
    EXPECT_EQ(Ids(set), (std::vector<int>{100007, kDateFieldID, kPriceFieldID}));
    // The entries follow the order of the document, 100007, 12, 11, with 13 dropped from between
    // them. The written form is later checked by position and relies on this order.
    EXPECT_EQ(set.FindPrefillFieldByFieldID(100007)->ValueText(), QStringLiteral("Top"));
    // A date holder read without "usenow" does not use the current date.
    auto* date = dynamic_cast<TAddAutoDateField*>(set.FindPrefillFieldByFieldID(kDateFieldID)->FieldData());
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->mUseNow, kCheckUnchecked);
    // A new holder is grayed.
    TPrefillField fresh(&mRoot, &mRoot, F(kDateFieldID));
    EXPECT_EQ(dynamic_cast<TAddAutoDateField*>(fresh.FieldData())->mUseNow, kCheckGrayed);

    // Written back: values only where set, "usenow" for dates; a copy keeps the holders.
    set.FindPrefillFieldByFieldID(kDateFieldID)->SetUseNow(true);
    // An empty text counts as no value, so the price column is still written, at index 2, but
    // without a value element.
    set.FindPrefillFieldByFieldID(kPriceFieldID)->SetValueText(QString());
    TXmlDocument out;
    TXmlElement element = out.CreateDocumentElement("set");
    set.AddDataFieldRefListToXMLNode(element);
    const std::vector<TXmlElement> written = element.ChildElements("column");
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[1].FirstChildElement("usenow").Text(), QStringLiteral("1"));
    EXPECT_TRUE(written[2].FirstChildElement("value").isNull());
    // Index 1 is the date entry, whose current-date setting was switched on above and has to come
    // along with the copy.
    std::unique_ptr<TDataItem> copy = set.getItem(1)->Copy(&mRoot, &mRoot, false, true);
    EXPECT_TRUE(static_cast<TPrefillField*>(copy.get())->UseNow());

    // A node without any "column" keeps the set.
    TXmlDocument empty;
    set.LoadDataFieldRefListFromXMLNode(empty.CreateDocumentElement("set"));
    EXPECT_EQ(set.Count(), 3);
    // The reset takes the two presets, not the three allowed fields, and drops the user-defined
    // field as well.
    set.ResetToDefault();
    EXPECT_EQ(Ids(set), (std::vector<int>{kTitleFieldID, kPriceFieldID}));
}

TEST_F(FieldRefsTest, ListsSortBySortFieldList)
{
    TTestItem* b1 = mRoot.AddItem("B");
    TTestItem* a = mRoot.AddItem("A");
    TTestItem* b2 = mRoot.AddItem("B");
    // The two items titled B differ only in price. The title puts A first, then the descending
    // price puts 5 before 1, giving a, b2, b1.
    b1->mPrice = 1;
    b2->mPrice = 5;
    a->mPrice = 3;
    TSortFieldRefList sort(&mRoot, &mRoot, kListTypeMain);
    sort.AddSortField(F(kTitleFieldID), 1);
    sort.AddSortField(F(kPriceFieldID), -1);
    mRoot.ItemList()->Sort(&sort);
    EXPECT_EQ(mRoot.ItemList()->getItem(0), a);
    EXPECT_EQ(mRoot.ItemList()->getItem(1), b2);
    EXPECT_EQ(mRoot.ItemList()->getItem(2), b1);
    // The cast gives the null pointer the type of a sort list. Sorting by no list must neither
    // crash nor move A from the front.
    mRoot.ItemList()->Sort(static_cast<const TSortFieldRefList*>(nullptr));
    EXPECT_EQ(mRoot.ItemList()->getItem(0), a);
}
