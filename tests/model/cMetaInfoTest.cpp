// The field registry and the typed field classes.
#include "model/ModelFixtures.h"
#include "platform/registry/Registry.h"
#include "platform/xml/XmlDocument.h"
#include "services/cComicPrefs.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ik::test;
using namespace MetaFieldID;

namespace {

// A root with only the base registry (no loan fields, no id field).
class TBaseMetaInfo : public TMetaInfo {
public:
    using TMetaInfo::TMetaInfo;
    // Names list 1000, the loaner list, although this registry has no loan fields. The last test
    // needs that mismatch: a default that names a list must not be enough when no info serves the
    // field.
    QString DefaultMainGroupFields() override { return QStringLiteral("1000"); }
};

class TBaseRoot : public TTestRoot {
public:
    // The base constructor has already run when the registry is replaced here, so tests have to
    // fetch the registry and its fields from the finished root.
    TBaseRoot() { mMetaInfo = std::make_unique<TBaseMetaInfo>(this); }
};

// Keeps the list's own order, so comparing the result checks the order of registration as well as
// which fields exist.
std::vector<int> FieldIds(const TDataFieldList& list)
{
    std::vector<int> ids;
    for (TDataItem* field : list)
        ids.push_back(field->RawID());
    return ids;
}

} // namespace

TEST(MetaInfoTest, BaseRegistryHoldsTheNineteenFieldsInOrder)
{
    TBaseRoot root;
    const TMetaInfo& meta = *root.MetaInfo();
    EXPECT_EQ(FieldIds(meta.FieldList()), (std::vector<int>{2, 1000, 1001, 1005, 1018, 1006, 1016, 1007, 1017, 1019,
                                                            1020, 1009, 1010, 1011, 1012, 1013, 1014, 1015, 217}));
    EXPECT_EQ(root.MetaInfo()->FieldGroupList(), (QStringList{QStringLiteral("Main"), QStringLiteral("User Defined")}));
    EXPECT_EQ(root.MetaInfo()->LookupListGroupList(), QStringList{QStringLiteral("Main")});
    // An ID that is not registered gives null and does not throw.
    EXPECT_EQ(meta.FieldList().getField(1), nullptr);

    // The cast checks the concrete class too, since a field of the wrong type would give null and
    // stop the test at the assertion.
    auto* sortName = dynamic_cast<TStringDataField*>(meta.FieldList().getField(lfSortName));
    ASSERT_NE(sortName, nullptr);
    EXPECT_EQ(sortName->SortFieldID(), lfSortField);
    // The sort field is stored as an ID and resolved through the registry, so it must be the very
    // object the registry holds and not a copy.
    EXPECT_EQ(sortName->SortField(), meta.FieldList().getField(lfSortField));
    EXPECT_EQ(sortName->DefaultName(), QStringLiteral("Sort Name"));

    auto* letter = dynamic_cast<TLookupDataField*>(meta.FieldList().getField(dfDynGenericFirstLetter));
    ASSERT_NE(letter, nullptr);
    EXPECT_TRUE(letter->IsDynamic());
    EXPECT_EQ(letter->MaxSize(), 1);
    // One search goes by the identifier string and the next by the readable name; an identifier
    // nobody registered gives null.
    EXPECT_EQ(meta.FieldList().FindFieldByIDString(QStringLiteral("lfURL"))->RawID(), lfURL);
    EXPECT_EQ(meta.FieldList().FindFieldByName(QStringLiteral("almanex id"))->RawID(), lfAlmanexId);
    EXPECT_EQ(meta.FieldList().FindFieldByIDString(QStringLiteral("nothing")), nullptr);
}

TEST(MetaInfoTest, LoanFieldsAndIdFieldAddTheirGroups)
{
    TTestRoot root;
    TMetaInfo& meta = *root.MetaInfo();
    // Main and User Defined keep positions 0 and 1 from the base registry, and the loan and
    // internal groups follow at 2 and 3. In the pick-list groups, Personal goes in before User
    // Defined instead.
    EXPECT_EQ(meta.FieldGroupList().at(2), QStringLiteral("Loan"));
    EXPECT_EQ(meta.FieldGroupList().at(3), QStringLiteral("Internal"));
    EXPECT_EQ(meta.LookupListGroupList(), (QStringList{QStringLiteral("Main"), QStringLiteral("Personal"),
                                                       QStringLiteral("User Defined")}));
    // A field stores its group as a position in this list: 2 is Loan and 3 is Internal. Moving a
    // group would therefore put fields under the wrong heading.
    EXPECT_EQ(meta.FieldList().getField(dfLoaner)->Group(), 2);
    EXPECT_TRUE(meta.FieldList().getField(dfLoanDate)->Inherit());
    EXPECT_EQ(meta.FieldList().getField(dfID)->Group(), 3);
    EXPECT_NE(dynamic_cast<TLoanerLookupDataField*>(meta.FieldList().getField(dfLoaner)), nullptr);

    // Localising again rebuilds the groups in the same positions.
    const QStringList groups = meta.FieldGroupList();
    const QStringList lookupGroups = meta.LookupListGroupList();
    // The order of the three calls matters because fields refer to groups by position: the base
    // groups come first, then Loan, then Internal.
    meta.Localize();
    meta.LocalizeLoanFields();
    meta.AddIDGroup();
    EXPECT_EQ(meta.FieldGroupList(), groups);
    EXPECT_EQ(meta.LookupListGroupList(), lookupGroups);
    // User Defined sits at a different position in each list, 1 among the field groups and 2 among
    // the pick-list groups, so one index cannot stand in for the other.
    EXPECT_EQ(meta.getUserDefinedFieldGroupListIdx(), 1);
    EXPECT_EQ(meta.getUserDefinedLookupListGroupIdx(), 2);
}

TEST(MetaInfoTest, GroupIndexAnswersTheLastMatch)
{
    TBaseRoot root;
    TMetaInfo& meta = *root.MetaInfo();
    // The list now reads Main, User Defined, Main, and the search answers 2 rather than 0. Case
    // counts, so the lower-case spelling gives -1.
    meta.FieldGroupList().append(QStringLiteral("Main"));
    EXPECT_EQ(meta.getFieldGroupListIdx(QStringLiteral("Main")), 2);
    EXPECT_EQ(meta.getFieldGroupListIdx(QStringLiteral("main")), -1);
}

TEST(MetaInfoTest, QuickSearchTable)
{
    TBaseRoot root;
    TMetaInfo& meta = *root.MetaInfo();
    // Two entries share field ID 10. The operator 5 and both flags come from the second one, so a
    // later entry overrides an earlier one as a whole.
    meta.QuickSearchFields().push_back({10, 2, true, false});
    meta.QuickSearchFields().push_back({10, 5, false, true});
    EXPECT_EQ(meta.OperatorForQuickSearchField(10), 5);
    EXPECT_TRUE(meta.IsOneLineCardQuickSearchField(10));
    EXPECT_FALSE(meta.ListSuggestionsForQuickSearchField(10));
    // A missing entry is returned as a blank one that carries the requested ID and operator 0, so
    // callers need no null check.
    const TQuickSearchField missing = meta.getQuickSearchFieldByID(77);
    EXPECT_EQ(missing.FieldID, 77);
    EXPECT_EQ(missing.FieldOperator, 0);
    // No entry was added for 100000, yet it answers operator 2 and one-line card, unlike the
    // missing ID 77. Another test here uses this ID for a user-defined field.
    EXPECT_EQ(meta.OperatorForQuickSearchField(100000), 2);
    EXPECT_TRUE(meta.IsOneLineCardQuickSearchField(100000));
    EXPECT_FALSE(meta.ListSuggestionsForQuickSearchField(100000));
}

TEST(MetaInfoTest, CreditListCollectsCreditRoles)
{
    TTestRoot root;
    TDataFieldList& fields = root.MetaInfo()->FieldList();
    {
        TDataRefList none(&root, &root);
        root.MetaInfo()->GetCreditList(none);
        EXPECT_EQ(none.Count(), 0) << "the base registry has no credit field";
    }
    // Two credit roles among other fields: both found, in registry order.
    auto credit = [&fields](int id, const char* idString) {
        return std::make_unique<TCreditDataField>(&fields, id, QString::fromLatin1(idString),
                                                  QString::fromLatin1(idString), false, 100, 1, 0, TListTypeSet{2},
                                                  0, -1, ftMultiple, 0, true, false);
    };
    fields.AddDataField(credit(60, "dfWriter"));
    // A plain pick-list field with the same multiple-value setting stands between the two credit
    // fields, so a match on anything broader than the credit type would collect three.
    fields.AddDataField(std::make_unique<TLookupDataField>(&fields, 61, QStringLiteral("dfGenre"),
                                                           QStringLiteral("Genre"), false, 100, 1, 0, TListTypeSet{2},
                                                           -1, ftMultiple, 0, true));
    fields.AddDataField(credit(62, "dfArtist"));
    TDataRefList credits(&root, &root);
    root.MetaInfo()->GetCreditList(credits);
    ASSERT_EQ(credits.Count(), 2);
    // The collected entries are the registry's own field objects, in the order they were added.
    EXPECT_EQ(credits.getItem(0), fields.getField(60));
    EXPECT_EQ(credits.getItem(1), fields.getField(62));
}

TEST(DataFieldTest, NamesAndRenames)
{
    TTestRoot root;
    TDataFieldList& fields = root.MetaInfo()->FieldList();
    auto field = std::make_unique<TStringDataField>(&fields, 50, QStringLiteral("dfX"), QStringLiteral("&Title"),
                                                    false, 100, 1, 0, TListTypeSet{2}, -1, true);
    // In a default name the ampersand marks a shortcut key: name() and ColumnName() drop it, and
    // CaptionName() keeps it.
    EXPECT_EQ(field->name(), QStringLiteral("Title"));
    EXPECT_EQ(field->ColumnName(), QStringLiteral("Title"));
    EXPECT_EQ(field->CaptionName(), QStringLiteral("&Title"));
    // An ampersand typed by the user is plain text. The caption doubles it so that it shows as a
    // character, while name() just removes it and leaves the two blanks that surrounded it.
    field->SetName(QStringLiteral("Rock & Roll"));
    EXPECT_EQ(field->name(), QStringLiteral("Rock  Roll"));
    EXPECT_EQ(field->CaptionName(), QStringLiteral("Rock && Roll"));
    // Setting the default text again clears the user name instead of storing a copy of the
    // default, which is what lets saving remove the registry value in the next test.
    field->SetName(QStringLiteral("&Title"));
    EXPECT_TRUE(field->UserName().isEmpty());

    auto lookup = std::make_unique<TLookupDataField>(&fields, 51, QStringLiteral("dfL"), QStringLiteral("L"), false,
                                                     100, 1, 0, TListTypeSet{2}, -1, ftMultiple, 0, true);
    // A field of kind ftMultiple has no limit on its values, whereas the first-letter field above
    // is limited to one.
    EXPECT_EQ(lookup->MaxSize(), std::numeric_limits<int>::max());
}

TEST(DataFieldTest, RenamesTravelThroughTheRegistry)
{
    // The hive is an INI file in a temporary folder, so the machine's own settings are not
    // touched. The folder is declared first and is removed only after the objects that use it are
    // gone.
    QTemporaryDir dir;
    TRegistryHive hive(dir.filePath(QStringLiteral("registry.ini")));
    TRegistryIniFile registry(QStringLiteral("Software\\Test"), hive);
    TTestRoot root;
    TDataField* title = root.Field(kTitleFieldID);
    title->SetName(QStringLiteral("Name"));
    root.MetaInfo()->SaveToRegistry(registry);
    // The value is stored under the default name Title, not under the new one, so it can still be
    // found after a rename.
    EXPECT_EQ(registry.ReadString(QStringLiteral("FieldNames"), QStringLiteral("Title"), QString()),
              QStringLiteral("Name"));
    // Back at its default, the field deletes its stored value when saved; writing the default text
    // would leave a rename behind.
    title->SetName(QStringLiteral("Title"));
    title->SaveToRegistry(registry);
    EXPECT_FALSE(registry.ValueExists(QStringLiteral("FieldNames"), QStringLiteral("Title")));

    TDataField* index = root.Field(dfIndex);
    // This rename is never saved. Loading finds no stored value and drops it, so a load resets
    // names as well as setting them.
    index->SetName(QStringLiteral("Number"));
    root.MetaInfo()->LoadFromRegistry(registry);
    EXPECT_TRUE(index->UserName().isEmpty());
}

TEST(DataFieldTest, NumberFieldsCompareTheirValues)
{
    TTestRoot root;
    TTestItem* a = root.AddItem();
    TTestItem* b = root.AddItem();
    // 3 and 12 tell numeric order from text order, in which 12 would come first.
    a->SetIndex(3);
    b->SetIndex(12);
    EXPECT_EQ(root.Field(dfIndex)->Compare(a, b), -1);
    EXPECT_EQ(root.Field(dfIndex)->Compare(b, a), 1);
    TDataField* price = root.Field(kPriceFieldID);
    a->mPrice = 2.5;
    b->mPrice = 2.5;
    EXPECT_EQ(price->Compare(a, b), 0);
    // Comparing with NaN is false in both directions, so it needs a rule of its own: NaN sorts
    // before a number, and two NaN values are equal. Without that, sorting would have no
    // consistent order.
    a->mPrice = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(price->Compare(a, b), -1);
    b->mPrice = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(price->Compare(a, b), 0);
}

TEST(DataFieldTest, SortFieldOrdersTextAndEmptySortValuesFallBack)
{
    // Items whose sort-name (1005) values come from their sort field (1018).
    class TNamed : public TTestItem {
    public:
        using TTestItem::TTestItem;
        QString mSortField;
        // Serves the title as sort name and mSortField as sort field, and passes other fields on
        // to the base class, so the test controls both texts separately.
        QString getValueAsString(TDataField* field, bool inherit) override
        {
            if (field->RawID() == lfSortName)
                return mTitle;
            if (field->RawID() == lfSortField)
                return mSortField;
            return TTestItem::getValueAsString(field, inherit);
        }
    };
    TTestRoot root;
    TNamed a(&root, &root), b(&root, &root);
    a.mTitle = QStringLiteral("Zeta");
    a.mSortField = QStringLiteral("alpha");
    b.mTitle = QStringLiteral("Beta");
    TDataField* sortName = root.Field(lfSortName);
    // The second item has no sort field, so its sort name Beta is used. The expected order also
    // shows that case is ignored, since a capital B has a lower character code than a small a.
    EXPECT_LT(sortName->Compare(&a, &b), 0); // alpha < Beta
    a.mSortField.clear();
    EXPECT_GT(sortName->Compare(&a, &b), 0); // Zeta > Beta
}

TEST(DataFieldTest, StylesheetCells)
{
    TTestRoot root;
    TDataFieldList& fields = root.MetaInfo()->FieldList();
    // The header looks its label up in the XML by the field's identifier when the stylesheet runs,
    // so a renamed field needs no new header.
    const QString header = root.Field(dfIndex)->CreateXSLHeader(2, QStringLiteral("print"));
    EXPECT_EQ(header, QStringLiteral("<TH class=\"header\"><xsl:value-of "
                                     "select=\"/iteminfo/itemmetadata/field[@id='dfIndex']/@label\"/></TH>\r\n"));
    EXPECT_EQ(root.Field(dfIndex)->CreateXSLBody(2, QStringLiteral("print")),
              QStringLiteral("<TD class=\"value\"><xsl:value-of select=\"index\"/></TD>\r\n"));
    // Notes may span several lines, so their cell goes through the template called break instead
    // of a plain value-of.
    EXPECT_TRUE(root.Field(dfLoanNotes)->CreateXSLBody(2, QString()).contains(QStringLiteral("name=\"break\"")));
    EXPECT_EQ(root.Field(dfLoanDate)->CreateXSLBody(2, QString()),
              QStringLiteral("<TD class=\"value\"><xsl:value-of select=\"loan/loandate/date\"/></TD>\r\n"));
    auto file = std::make_unique<TFileReferenceDataField>(&fields, 213, QStringLiteral("dfThumb"),
                                                          QStringLiteral("Thumb&nail"), false, 100, 1, 0,
                                                          TListTypeSet{2}, -1, false);
    // The link is written only when the item has a thumbnail path, so items without one get an
    // empty cell. The shortcut ampersand is dropped from the label.
    EXPECT_EQ(file->CreateXSLBody(2, QStringLiteral("exportindex")),
              QStringLiteral("<TD class=\"value\"><xsl:if test=\"thumbfilepath!=''\"><a "
                             "href=\"{thumbfilepath}\">Thumbnail</a></xsl:if></TD>\r\n"));
    // The label is the user's text and cannot break the stylesheet.
    file->SetName(QStringLiteral("<b>\"Covers\" & more</b>"));
    EXPECT_EQ(file->CreateXSLBody(2, QStringLiteral("exportindex")),
              QStringLiteral("<TD class=\"value\"><xsl:if test=\"thumbfilepath!=''\"><a href=\"{thumbfilepath}\">"
                             "&lt;b&gt;&quot;Covers&quot;  more&lt;/b&gt;</a></xsl:if></TD>\r\n"));
    EXPECT_TRUE(root.Field(dfLoaner)->CreateXSLBody(2, QStringLiteral("print")).contains(QStringLiteral("loan/loanedto/displayname")));
    EXPECT_THROW(root.Field(kTitleFieldID)->CreateXSLBody(2, QString()), EData); // no XML path in the base root

    // Person pick lists show their sort names when the user asks for them.
    CreateGlobalPrefs();
    // The preferences are global, so they have to be abandoned again before the next test. The
    // check between uses EXPECT, which carries on after a failure and so still reaches the
    // cleanup.
    Prefs->SetShowPersonLookupSortNames(true);
    EXPECT_TRUE(root.Field(dfLoaner)->CreateXSLBody(2, QStringLiteral("print")).contains(QStringLiteral("loan/loanedto/sortname")));
    AbandonGlobalPrefs();
}

TEST(DataFieldTest, MetadataListLeavesOutPickListFields)
{
    TTestRoot root;
    TDataFieldList& fields = root.MetaInfo()->FieldList();
    // Group 1 is User Defined. Registering the field also makes getXMLTagName accept 100000 below,
    // while the unregistered 100001 throws.
    fields.AddDataField(std::make_unique<TStringDataField>(&fields, 100000, QStringLiteral("udf"),
                                                           QStringLiteral("Mine"), false, 100, 1, 1,
                                                           TListTypeSet{2}, -1, true));
    TXmlDocument doc;
    TXmlElement top = doc.CreateDocumentElement(QStringLiteral("itemmetadata"));
    // Writes one field element for each field that belongs in the metadata. The fields of items
    // and the user-defined field are in it; those that describe pick-list values, with identifiers
    // starting with lf, are not.
    fields.AddRefListToXMLNode(top, QStringLiteral("field"), 0);
    QStringList ids;
    for (const TXmlElement& field : top.ChildElements(QStringLiteral("field")))
        ids << field.Attribute(QStringLiteral("id"));
    EXPECT_TRUE(ids.contains(QStringLiteral("dfID")));
    EXPECT_TRUE(ids.contains(QStringLiteral("dfIndex")));
    EXPECT_TRUE(ids.contains(QStringLiteral("dfLoaner")));
    EXPECT_TRUE(ids.contains(QStringLiteral("udf")));
    EXPECT_FALSE(ids.contains(QStringLiteral("lfDisplayName")));
    EXPECT_FALSE(ids.contains(QStringLiteral("lfAlmanexId")));
    EXPECT_EQ(root.getXMLTagName(100000, 2), QStringLiteral("userdefinedvalues/userdefinedvalue"));
    EXPECT_THROW(root.getXMLTagName(100001, 2), EData);
    EXPECT_THROW(root.getXMLTagName(211, 2), EData);
}

TEST(DataFieldTest, EnumeratedDescriptions)
{
    TTestRoot root;
    TDataFieldList& fields = root.MetaInfo()->FieldList();
    TEnumeratedDataField field(&fields, 60, QStringLiteral("dfKey"), QStringLiteral("Key"), false, 50, 1, 0,
                               TListTypeSet{2}, QStringList{QStringLiteral("No"), QStringLiteral("Minor")}, true);
    EXPECT_EQ(field.DescriptionCount(), 2);
    EXPECT_EQ(field.getDescription(1), QStringLiteral("Minor"));
    // Descriptions are numbered from 0, so with two of them index 2 is the first one out of range,
    // and it throws instead of returning an empty text.
    EXPECT_THROW(field.getDescription(2), EListError);
}

TEST(MetaInfoTest, MainGroupFieldsFollowTheSettingAndItsDefault)
{
    // The test product's default "2 5" does not name the loaner list (1000).
    TTestRoot root;
    TMetaInfo& meta = *root.MetaInfo();
    // The setting holds IDs of pick lists, not of fields, so the field is first mapped to the list
    // that serves it. A field without a list can therefore not be a main group field.
    EXPECT_EQ(meta.getListInfoIDFromFieldID(dfLoaner), kLoanerListInfoID);
    EXPECT_FALSE(meta.FieldIsMainGroupField(dfLoaner));
    EXPECT_FALSE(meta.FieldIsMainGroupField(kTitleFieldID)); // no pick list serves it

    CreateGlobalPrefs();
    struct Case {
        const char* setting;
        bool expected;
    };
    // The cases cover a match after another ID, an unreadable entry that is skipped without losing
    // the rest, 10000, which must not match 1000 by its first digits, and an empty setting.
    for (const Case& c : {Case{"5 1000", true}, Case{"x 1000", true}, Case{"10000", false}, Case{"", false}}) {
        // Written straight into the preferences' INI while the same registry object stays in use,
        // so each query must read the setting afresh.
        Prefs->Ini().WriteString(QStringLiteral("fmLookupList"), QStringLiteral("MainGroupFields"),
                                 QString::fromLatin1(c.setting));
        EXPECT_EQ(meta.FieldIsMainGroupField(dfLoaner), c.expected) << c.setting;
    }
    AbandonGlobalPrefs();

    // Without loan fields there is no loaner list, whatever the default says.
    TBaseRoot base;
    // This registry's default does name list 1000, but no info serves the loaner field here, so
    // the answer stays false.
    EXPECT_FALSE(base.MetaInfo()->FieldIsMainGroupField(dfLoaner));
}
