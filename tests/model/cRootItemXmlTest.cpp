// The collection as XML: the document frame around the items, the streamed
// export list, the XSL cells of generated templates and the phone app's
// collection states.
#include "model/DataErrors.h"
#include "model/ModelFixtures.h"
#include "model/cFieldRefs.h"
#include "model/cUserDefined.h"
#include "platform/xml/XmlDocument.h"
#include "services/LocalisedTexts.h"
#include "services/cLangTable.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {

// An item whose template form differs from its plain form.
class TTemplateItem : public TTestItem {
public:
    using TTestItem::TTestItem;
    // The extra "rendered" child marks output that came through the template path, so a test can
    // tell from the tree alone whether this method was called.
    void RenderTemplateXML(TXmlElement& element) override { element.AppendChild(QStringLiteral("rendered")); }
};

// A field that templates may show but the export leaves out.
class TNotExportedField : public TStringDataField {
public:
    using TStringDataField::TStringDataField;
    // Refusing export affects only the row cells: the XSL test below finds this field's cell in
    // the generated header but none in the body.
    bool AllowExport() override { return false; }
};

// Lists the direct children only, in document order. Comparing the result with a literal list
// therefore checks the order of the elements and rules out extra ones.
QStringList ChildTags(const TXmlElement& element)
{
    QStringList tags;
    for (const TXmlElement& child : element.ChildElements())
        tags.append(child.TagName());
    return tags;
}

// Runs the given writer on a memory buffer and returns what it wrote as text. The buffer dies with
// this call, which is harmless because fromUtf16 copies the characters into the returned string.
QString Written(const std::function<void(QIODevice&)>& write)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    write(buffer);
    // The XML writers write UTF-16.
    const QByteArray& bytes = buffer.data();
    // The buffer counts bytes while fromUtf16 wants 16-bit units, hence the division: 80 bytes are
    // 40 units.
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
}

class RootItemXmlTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so items and user fields added to this root
    // do not reach the next one.
    TTestRoot root;
};

TEST_F(RootItemXmlTest, DocumentFrameWithAndWithoutStylesheet)
{
    TXmlDocument plain;
    // A null second argument still produces the "itemlist" element, only without items, and an
    // empty path leaves out the stylesheet instruction.
    root.CreateXMLDocument(plain, nullptr, QString(), false);
    EXPECT_TRUE(plain.ProcessingInstructions().empty());
    EXPECT_TRUE(plain.ToString().startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")));
    const TXmlElement info = plain.DocumentElement();
    EXPECT_EQ(info.TagName(), "iteminfo");
    EXPECT_FALSE(info.Attribute(QStringLiteral("creationdate")).isEmpty());
    // The whole child list is compared, so the three parts must come in exactly this order with
    // nothing between them.
    EXPECT_EQ(ChildTags(info), QStringList({"localizedtemplatetexts", "itemmetadata", "itemlist"}));
    const TXmlElement metadata = info.FirstChildElement(QStringLiteral("itemmetadata"));
    std::size_t described = 0; // the columns of pick-list entries (1000 and up) are not
    // The expected number is counted from the field list itself, so it follows when the product
    // gains a field. Raw id 999 would still count, 1000 does not.
    for (int i = 0; i < root.MetaInfo()->FieldList().Count(); ++i)
        described += root.MetaInfo()->FieldList().getItem(i)->RawID() < 1000 ? 1 : 0;
    EXPECT_EQ(metadata.ChildElements(QStringLiteral("field")).size(), described);
    EXPECT_TRUE(info.FirstChildElement(QStringLiteral("itemlist")).ChildElements().empty());

    // The path goes into the instruction unchanged, and it stays before the
    // document element when the text is read again.
    const QString path = QStringLiteral("/home/me/My Templates/list & more.xsl");
    TXmlDocument styled;
    // The path holds spaces and an ampersand on purpose: either would change if the path were
    // URL-encoded or entity-escaped on its way into the instruction.
    root.CreateXMLDocument(styled, nullptr, path, false);
    TXmlDocument reread;
    ASSERT_TRUE(reread.LoadFromString(styled.ToString()));
    const auto instructions = reread.ProcessingInstructions();
    // This has to be an assertion that ends the test, because instructions[0] is read next.
    ASSERT_EQ(instructions.size(), 1u);
    EXPECT_EQ(instructions[0].target, "xml-stylesheet");
    // XML does not expand entity references inside a processing instruction, so the plain "&" must
    // come back as it went in.
    EXPECT_EQ(instructions[0].data, QStringLiteral("type=\"text/xsl\" href=\"%1\"").arg(path));
    EXPECT_EQ(reread.DocumentElement().TagName(), "iteminfo");
}

TEST_F(RootItemXmlTest, ListHoldsOneItemEveryItemOfAListOrTheTemplateForm)
{
    root.AddItem(QStringLiteral("A"));
    root.AddItem(QStringLiteral("B"));
    const auto listOf = [](TXmlDocument& document) {
        return document.DocumentElement().FirstChildElement(QStringLiteral("itemlist"));
    };

    TXmlDocument all;
    // The second argument may be a list, as here, or one item, as below. A list gives one "item"
    // element for each of its entries.
    root.CreateXMLDocument(all, root.ItemList(), QString(), false);
    EXPECT_EQ(ChildTags(listOf(all)), QStringList({"item", "item"}));

    TTemplateItem item(root.ItemList(), root.ItemList());
    TXmlDocument plain;
    root.CreateXMLDocument(plain, &item, QString(), false);
    // The root still holds A and B, so a single element shows that only the item passed in was
    // written.
    ASSERT_EQ(ChildTags(listOf(plain)), QStringList({"item"}));
    EXPECT_TRUE(listOf(plain).FirstChildElement().FirstChildElement(QStringLiteral("rendered")).isNull());

    TXmlDocument forTemplate;
    // Only the last argument differs from the call before; it is what routes the item through
    // RenderTemplateXML.
    root.CreateXMLDocument(forTemplate, &item, QString(), true);
    EXPECT_FALSE(listOf(forTemplate).FirstChildElement().FirstChildElement(QStringLiteral("rendered")).isNull());
}

TEST_F(RootItemXmlTest, StreamedListOnlyForTheExportType)
{
    root.AddItem(QStringLiteral("A"));
    root.AddItem(QStringLiteral("B"));
    // The streamed export spells the encoding in lower case, while the document built in the first
    // test has "UTF-8". The texts are compared exactly, so the two must not be mixed up.
    const QString declaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>");

    // For the phone type the call still reports success but writes no list at all. Trimming makes
    // the comparison independent of line breaks after the declaration.
    const QString phone = Written([&](QIODevice& stream) { EXPECT_TRUE(root.SaveToXMLFile(stream, xmliPhone, nullptr, false)); });
    EXPECT_EQ(phone.trimmed(), declaration);

    // With no selection given, the export covers the whole collection, here both items.
    const QString all = Written([&](QIODevice& stream) { EXPECT_TRUE(root.SaveToXMLFile(stream, xmlMCE, nullptr, true)); });
    EXPECT_TRUE(all.startsWith(declaration));
    EXPECT_EQ(all.count(QStringLiteral("<itemlist>")), 1);
    EXPECT_EQ(all.count(QStringLiteral("<item>")), 2);

    TDataRefList one(nullptr, nullptr);
    // Selects only the second item, so the count below must drop from 2 to 1. A selection that was
    // ignored would still give 2.
    one.Add(root.ItemList()->getItem(1));
    const QString chosen = Written([&](QIODevice& stream) { EXPECT_TRUE(root.SaveToXMLFile(stream, xmlMCE, &one, true)); });
    EXPECT_EQ(chosen.count(QStringLiteral("<item>")), 1);

    // A stream that takes nothing is a write error, not a written export.
    QByteArray bytes;
    QBuffer readOnly(&bytes);
    readOnly.open(QIODevice::ReadOnly);
    // The error is caught by hand because its message is checked as well as its type. ADD_FAILURE
    // covers the case where the call returns without throwing.
    try {
        root.SaveToXMLFile(readOnly, xmlMCE, nullptr, false);
        ADD_FAILURE() << "no error";
    } catch (const EDataWrite& e) {
        EXPECT_EQ(e.message(), "Write Error: The stream is not open for writing.");
    }
}

TEST_F(RootItemXmlTest, XslCellsOfBuiltInAndUserDefinedFields)
{
    const TListTypeSet items{kListTypeMain};
    TDataField* index = root.Field(MetaFieldID::dfIndex);
    // The number passed here comes back in the generated XSL as the field id, 100005 becoming
    // "dfUserField100005".
    TDataField* shelf = root.MetaInfo()->AddUserField("Shelf", "string", 100005, -1, items)->DataField();
    TDataField* persons = root.MetaInfo()->AddUserField("Friends", "multilookup", 100006, -1, items)->DataField();
    TDataField* person = root.MetaInfo()->AddUserField("Friend", "lookup", 100007, -1, items)->DataField();
    auto hiddenField = std::make_unique<TNotExportedField>(&root.MetaInfo()->FieldList(), 40, QStringLiteral("dfHidden"),
                                                           QStringLiteral("Hidden"), false, 100, 1, 0, items, -1, false);
    // The raw pointer must be taken before the move below, which leaves hiddenField null. From
    // then on the field list owns the field and this pointer only borrows it.
    TDataField* hidden = hiddenField.get();
    root.MetaInfo()->FieldList().AddDataField(std::move(hiddenField));

    TColumnFieldRefList columns(nullptr, nullptr, kListTypeMain);
    // The order of this list is the order of the generated cells; the checks on the start and end
    // of the header rely on it.
    for (TDataField* field : {index, shelf, persons, person, hidden})
        columns.AddColumn(field, 100);

    const QString header = root.CreateXSLHeader(columns, kListTypeMain, QStringLiteral("list"));
    // The label is not written into the header as text: the cell looks it up by field id in the
    // document's metadata when the stylesheet runs.
    const QString userHeader =
        "<TH class=\"header\"><xsl:value-of select=\"/iteminfo/itemmetadata/field[@id='dfUserField100005']/@label\"/></TH>\r\n\r\n";
    EXPECT_TRUE(header.startsWith(index->CreateXSLHeader(kListTypeMain, QStringLiteral("list")) + userHeader));
    EXPECT_TRUE(header.endsWith(hidden->CreateXSLHeader(kListTypeMain, QStringLiteral("list"))))
        << "the header does not ask whether a field is exported";

    const QString body = root.CreateXSLBody(columns, kListTypeMain, QStringLiteral("list"));
    // Five columns give four cells, since the last field refuses export. The multilookup cell
    // loops over its values and puts ", " after each but the last, so three names need two
    // separators; the string and single lookup cells read one value.
    const QString expected =
        index->CreateXSLBody(kListTypeMain, QStringLiteral("list")) +
        "<TD class=\"value\"><xsl:value-of select=\"userdefinedvalues/userdefinedvalue[@fieldid='dfUserField100005']/value\"/></TD>\r\n"
        "<TD class=\"value\"><xsl:for-each select=\"userdefinedvalues/userdefinedvalue[@fieldid='dfUserField100006']/values/value\">"
        "<xsl:value-of select=\".\"/><xsl:if test=\"position()!=last()\"><xsl:text>, </xsl:text></xsl:if></xsl:for-each></TD>\r\n"
        "<TD class=\"value\"><xsl:value-of select=\"userdefinedvalues/userdefinedvalue[@fieldid='dfUserField100007']/value\"/></TD>\r\n";
    EXPECT_EQ(body, expected);
}

TEST_F(RootItemXmlTest, CollectionStatesOnlyForThePhoneApp)
{
    TLangTable shared;
    AddSharedDesignTexts(shared);
    UpdateGlobalBaseTexts(shared);
    // Any type but the phone's must leave the stream completely empty, without even a declaration.
    // Each of the two methods is tried with a different type.
    EXPECT_TRUE(Written([&](QIODevice& stream) { root.AddLookupListsToXMLFile(stream, xmlMCE); }).isEmpty());
    EXPECT_TRUE(Written([&](QIODevice& stream) { root.AddLookupListsToXMLFileV2(stream, xmlTessel); }).isEmpty());

    const QString states = Written([&](QIODevice& stream) { root.AddLookupListsToXMLFile(stream, xmliPhone); });
    TXmlDocument document;
    ASSERT_TRUE(document.LoadFromString(states)) << document.ErrorText().toStdString();
    const std::vector<TXmlElement> status = document.DocumentElement().ChildElements(QStringLiteral("status"));
    EXPECT_EQ(document.DocumentElement().TagName(), "states");
    // The count must hold before the loop indexes status[0] to status[5].
    ASSERT_EQ(status.size(), 6u);
    // Ids start at 1 while the index starts at 0, so status[0] carries id 1 and status[5] carries
    // id 6.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(status[i].FirstChildElement(QStringLiteral("id")).Text(), QString::number(i + 1));
        const QString name = status[i].FirstChildElement(QStringLiteral("name")).Text();
        // Checked apart from the comparison below, which two empty names would pass.
        EXPECT_FALSE(name.isEmpty());
        EXPECT_EQ(name, CollectionStatusName(i + 1));
    }
    // The second method must produce the same text as the first, character for character.
    EXPECT_EQ(Written([&](QIODevice& stream) { root.AddLookupListsToXMLFileV2(stream, xmliPhone); }), states);
}

} // namespace
