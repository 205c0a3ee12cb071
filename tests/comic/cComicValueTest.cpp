// Market values of a comic: record with its version gates, the pick-list
// texts, the XML forms (item, cloud, online database), the price page
// address, the grade match and the value columns.
#include "ComicFixtures.h"
#include "comic/cComicValue.h"
#include "model/XmlValues.h"
#include "platform/xml/XmlDocument.h"
#include "support/FormatSettingsScope.h"
#include "support/RecordBytes.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace ik::test;
using namespace ComicFieldID;

namespace {

// Checks how a comic's market value is stored, shown, exchanged and compared, with each test
// building its own values and reading back what the value code produces. Amounts are integers
// scaled by 10000, so 125000 stands for 12.5, and the same scale holds in the record, the XML
// forms and the pick-list texts. The fixture fixes the global number and currency format first,
// because the expected texts depend on it. Parsed XML goes through one shared document, so each
// test finishes with an element before it parses the next text.
class ComicValueTest : public ::testing::Test {
protected:
    ComicValueTest()
    {
        AppFormatSettings().decimalSeparator = QLatin1Char('.');
        AppFormatSettings().thousandSeparator = QLatin1Char(',');
        AppFormatSettings().currencyString = QStringLiteral("$");
        AppFormatSettings().currencyFormat = 0;
    }
    QString Text(TComicValue& value, int fieldID) { return value.getValueAsString(root.Field(fieldID), false); }
    TXmlElement Parse(const char* xml)
    {
        // A non-fatal check, since gtest's ASSERT macros need a function returning void. After a
        // failed load the test therefore carries on with whatever root element the document has.
        EXPECT_TRUE(document.LoadFromString(QString::fromUtf8(xml)));
        return document.DocumentElement();
    }

    // Declared first, so it exists before the constructor body changes the global settings and is
    // destroyed after the other members.
    FormatSettingsScope formats;
    TComicTexts texts;
    TTestComicRoot root;
    TXmlDocument document;
};

TEST_F(ComicValueTest, RecordKeepsEveryFieldAndHonoursTheVersionGates)
{
    TComicValue value(nullptr, nullptr);
    value.SetRawID(3);
    value.SetCovrPriceId(4711);
    value.SetGrade("9.8");
    value.SetValue(125000); // 12.5
    value.SetSlabbed(true);
    value.SetStale(true);
    const QByteArray bytes = WrittenBytes([&](TCryptWriter& writer) { value.SaveToStream(writer); });

    TComicValue loaded(nullptr, nullptr);
    TRecordReader reader(bytes, 340, 2341);
    loaded.LoadFromStream(*reader.reader, 340, 2341);
    EXPECT_TRUE(loaded.IsEqual(&value));
    EXPECT_EQ(loaded.Value(), 125000);
    // Nothing left over shows that loading consumes exactly what saving wrote; a field added to
    // one side alone would break this.
    EXPECT_EQ(reader.reader->BytesRemaining(), 0);

    // The stored amount is the number 12.5.
    TComicValue probe(nullptr, nullptr);
    const QByteArray floatOnly = WrittenBytes([](TCryptWriter& writer) { writer.WriteFloat(12.5); });
    // Searches the record for the bytes of a plain 12.5, so writing the scaled integer 125000
    // instead would fail even if it loaded back correctly.
    EXPECT_TRUE(bytes.contains(floatOnly));

    // Before 2304 there is no id; before 2301 neither flag.
    TComicValue older(nullptr, nullptr);
    const QByteArray noID = WrittenBytes([&](TCryptWriter& writer) {
        TComicValue base(nullptr, nullptr);
        base.SetRawID(4);
        // The qualified call bypasses the override and writes just the base part. The grade and
        // amount are then appended by hand, giving the old layout without id or flags.
        base.TDataItem::SaveToStream(writer);
        writer.WriteString(QStringLiteral("NM"));
        writer.WriteFloat(3.3333);
    });
    TRecordReader oldReader(noID, 340, 2300);
    older.LoadFromStream(*oldReader.reader, 340, 2300);
    EXPECT_EQ(older.CovrPriceId(), 0);
    EXPECT_EQ(older.Grade(), "NM");
    // 3.3333 times 10000 gives 33333, so four decimals survive the conversion.
    EXPECT_EQ(older.Value(), 33333);
    EXPECT_FALSE(older.Slabbed());
    EXPECT_EQ(oldReader.reader->BytesRemaining(), 0);
}

TEST_F(ComicValueTest, PickListTextsOfTheValueFields)
{
    TComicValue value(nullptr, nullptr);
    EXPECT_TRUE(value.IsEmpty());
    // A zero amount and a zero id show as empty text, not as "$0" or "0".
    EXPECT_EQ(Text(value, lfComicValueValue), "");
    EXPECT_EQ(Text(value, lfComicValuefCovrPriceID), "");
    value.SetValue(125000);
    value.SetCovrPriceId(12);
    value.SetGrade("NM");
    value.SetSlabbed(true);
    EXPECT_FALSE(value.IsEmpty());
    // The pick list shows whole units and the half goes up: 12.5 becomes 13.
    EXPECT_EQ(Text(value, lfComicValueValue), "$13");
    EXPECT_EQ(Text(value, lfComicValuefCovrPriceID), "12");
    EXPECT_EQ(Text(value, lfComicValueGrade), "NM");
    EXPECT_EQ(Text(value, lfComicValueSlabbed), "Yes");
    EXPECT_EQ(Text(value, lfComicValueStale), "No");
    // 1,234,567 units times 10000 exceeds the 32-bit range, so this also guards the width of the
    // amount. Format 3 puts the currency after the number with a space, where format 0 put it
    // directly in front.
    value.SetValue(12345670000);
    AppFormatSettings().currencyFormat = 3;
    AppFormatSettings().currencyString = QStringLiteral("EUR");
    EXPECT_EQ(Text(value, lfComicValueValue), "1,234,567 EUR");
    value.Clear();
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_EQ(value.Grade(), "");
}

TEST_F(ComicValueTest, PriceAddressAndGradeMatchFollowTheOwningComic)
{
    TTestComicItem comic(&root, root.ItemList());
    TComicValue value(&comic, &comic);
    EXPECT_EQ(value.Url(), ""); // no id, comic not linked
    comic.mQZComicID = 99;
    EXPECT_TRUE(value.Url().endsWith("/comic/covrprice?comicId=99"));
    EXPECT_TRUE(value.Url().startsWith("https://"));
    // Both ids are now set, 5 on the value and 99 on the comic. The value's own id wins; the
    // comic's is the fallback.
    value.SetCovrPriceId(5);
    EXPECT_TRUE(value.Url().endsWith("/comic/covrprice?id=5"));

    const struct {
        int grade;
        const char* text;
        // One numeric grade can accept several texts: 25 takes "NM+" and "9.8" but refuses "NM",
        // while 22 takes "NM" and refuses "9.8". An empty text matches 28.
        bool match;
    } cases[] = {{22, "NM", true}, {25, "NM", false}, {25, "NM+", true}, {25, "9.8", true},
                 {22, "9.8", false}, {28, "NG", true}, {28, "", true}, {0, "NM", false}};
    for (const auto& c : cases) {
        comic.mGrade = c.grade;
        value.SetGrade(c.text);
        EXPECT_EQ(value.IsMatch(), c.match) << c.grade << " " << c.text;
    }
    TComicValue orphan(nullptr, nullptr);
    orphan.SetGrade("NM");
    // Without an owning comic there is no grade to compare, so the answer is false rather than a
    // null access.
    EXPECT_FALSE(orphan.IsMatch());
}

TEST_F(ComicValueTest, ItemXmlWritesAndReadsTheValue)
{
    TTestComicItem comic(&root, root.ItemList());
    // Pairs with the "NM" set below, which is why ismatch is written as 1.
    comic.mGrade = 22;
    TComicValue value(&comic, &comic);
    value.SetCovrPriceId(8);
    value.SetGrade("NM");
    value.SetValue(1234500);
    TXmlElement element = document.CreateDocumentElement("value");
    value.AddToXMLNode(element, 0);
    EXPECT_EQ(GetXMLElementText(element, "cpid", true), "8");
    // 1234500 is 123.45, written like the pick-list text: with currency sign and without decimals.
    EXPECT_EQ(GetXMLElementText(element, "value", true), "$123");
    EXPECT_EQ(GetXMLElementText(element, "slabbed", true), "0");
    EXPECT_EQ(GetXMLElementText(element, "ismatch", true), "1");
    EXPECT_TRUE(GetXMLElementText(element, "url", true).endsWith("id=8"));

    TComicValue read(nullptr, nullptr);
    read.LoadFromXMLNode(Parse("<v><cpid>x</cpid><grade>9.8</grade><value>$1,234.56</value><slabbed>1</slabbed>"
                               "<stale>true</stale></v>"),
                         true);
    // An id that is not a number reads as 0. The currency sign and thousands separator in the
    // amount are skipped, so "$1,234.56" gives 12345600.
    EXPECT_EQ(read.CovrPriceId(), 0);
    EXPECT_EQ(read.Grade(), "9.8");
    EXPECT_EQ(read.Value(), 12345600);
    EXPECT_TRUE(read.Slabbed());
    // The word "true" does not set a flag, whereas "1" does for slabbed above.
    EXPECT_FALSE(read.Stale());

    // Without overwrite only an empty grade and a missing value are filled.
    read.SetValue(0);
    read.LoadFromXMLNode(Parse("<v><grade>NM</grade><value>7.5</value><slabbed>0</slabbed></v>"), false);
    EXPECT_EQ(read.Grade(), "9.8");
    EXPECT_EQ(read.Value(), 75000);
    // The flag stays set although the XML says 0, because overwrite is off.
    EXPECT_TRUE(read.Slabbed());
    read.LoadFromXMLNode(Parse("<v><value>garbage</value></v>"), true);
    // Unreadable text with overwrite on replaces the earlier 75000 with 0 instead of keeping it.
    EXPECT_EQ(read.Value(), 0);
}

TEST_F(ComicValueTest, CloudFormWritesOnlyForTheCloudAndReadsEitherSeparator)
{
    TComicValue value(nullptr, nullptr);
    value.SetCovrPriceId(3);
    value.SetGrade("9.8");
    value.SetValue(45000);
    value.SetSlabbed(true);
    QBuffer other;
    other.open(QIODevice::WriteOnly);
    value.AddToXMLFile(other, xmlMCE, false);
    EXPECT_TRUE(other.data().isEmpty());

    QBuffer cloud;
    cloud.open(QIODevice::WriteOnly);
    value.AddToXMLFile(cloud, xmlTessel, false);
    const QString lines = WrittenXml(cloud.data());
    EXPECT_TRUE(lines.contains("<id>3</id>")) << lines.toStdString();
    EXPECT_TRUE(lines.contains("<value currency=\"$\">4.50</value>")) << lines.toStdString();
    // The cloud form stores the opposite of slabbed: a slabbed value is written as raw 0, and
    // reading inverts it again.
    EXPECT_TRUE(lines.contains("<raw>0</raw>"));
    EXPECT_LT(lines.indexOf("<id>"), lines.indexOf("<grade>"));
    EXPECT_LT(lines.indexOf("<raw>"), lines.indexOf("<stale>"));

    TComicValue read(nullptr, nullptr);
    read.LoadTesselFieldsFromXMLNode(Parse("<v><id>9</id><grade>NM</grade><value>4,5</value><raw>1</raw><stale>1</stale></v>"));
    // "4,5" reads as 4.5 even though the fixture makes the comma the thousands separator;
    // honouring that setting would give 45.
    EXPECT_EQ(read.CovrPriceId(), 9);
    EXPECT_EQ(read.Value(), 45000);
    EXPECT_FALSE(read.Slabbed());
    EXPECT_TRUE(read.Stale());
    read.LoadTesselFieldsFromXMLNode(Parse("<v><value>1e400</value><raw>0</raw></v>"));
    // 1e400 is beyond the range of a double, and the overflow ends as 0 rather than as an infinite
    // or wrapped amount.
    EXPECT_EQ(read.Value(), 0);
    EXPECT_TRUE(read.Slabbed());
}

TEST_F(ComicValueTest, OnlineDatabaseFormReadsTheValueElement)
{
    TComicValue value(nullptr, nullptr);
    value.LoadFromXMLAlmanex(Parse("<comic><value covrprice-id=\"15\" covrprice-grade=\"9.4\" covrprice-raw=\"0\" "
                                   "covrprice-stale=\"1\">$ 24.99</value></comic>"));
    EXPECT_EQ(value.CovrPriceId(), 15);
    EXPECT_EQ(value.Grade(), "9.4");
    EXPECT_TRUE(value.Slabbed());
    EXPECT_TRUE(value.Stale());
    EXPECT_EQ(value.Value(), 249900);
    // Reuses the filled value to show that absent data resets it: 249900 falls to 0. A missing raw
    // attribute means not slabbed, unlike raw="0", so absence must not be read as zero before
    // inverting.
    value.LoadFromXMLAlmanex(Parse("<comic><value covrprice-id=\"x\"/></comic>"));
    EXPECT_EQ(value.CovrPriceId(), 0);
    EXPECT_EQ(value.Value(), 0);
    EXPECT_FALSE(value.Slabbed());
}

TEST_F(ComicValueTest, CopiesAndUpdatesTakeTheFiveFields)
{
    TComicValueList list(nullptr, nullptr);
    auto* value = static_cast<TComicValue*>(list.AddNew());
    // Fatal on purpose, as the following lines dereference this pointer.
    ASSERT_EQ(list.getValue(0), value);
    value->SetCovrPriceId(1);
    value->SetGrade("VF");
    value->SetValue(10000);
    value->SetStale(true);
    auto copy = value->Copy(&list, &list, true, true);
    EXPECT_TRUE(copy->IsEqual(value));
    TComicValue target(nullptr, nullptr);
    target.CopyFrom(value, true, true);
    EXPECT_TRUE(target.IsEqual(value));
    TComicValue updated(nullptr, nullptr);
    // Even with an empty id set, the update carries over the grade and amount.
    updated.Update(value, TIDSet());
    EXPECT_EQ(updated.Grade(), "VF");
    EXPECT_EQ(updated.Value(), 10000);
    // A source of another class leaves the value as it was.
    TTestItem other(nullptr, nullptr);
    target.CopyFrom(&other, true, true);
    EXPECT_EQ(target.Grade(), "VF");
}

TEST_F(ComicValueTest, ValueColumnsCompareByNumber)
{
    TTestItem low(nullptr, nullptr);
    TTestItem high(nullptr, nullptr);
    // 2 and 10 are chosen because text order would put "10" before "2"; a comparison by number is
    // needed to get the results below.
    low.mPrice = 2;
    high.mPrice = 10;
    // The test item answers its price for one field id: a value column with that id.
    TCovrPriceField field(nullptr, kPriceFieldID, "dfTest", "Test", true, 100, 1, 7, TListTypeSet{kListTypeMain}, false);
    EXPECT_EQ(field.Compare(&high, &low), 1);
    EXPECT_EQ(field.Compare(&low, &high), -1);
    EXPECT_EQ(field.Compare(&low, &low), 0);
    EXPECT_FALSE(field.AllowExport());
    // A conversion leaves both fields alone instead of failing.
    TCovrPriceField other(nullptr, kPriceFieldID + 1, "dfOther", "Other", true, 100, 1, 7, TListTypeSet{kListTypeMain}, false);
    EXPECT_NO_THROW(field.ConvertField(&high, &other, cnMove));
    // Reads the source again, since a move could otherwise have emptied it.
    EXPECT_EQ(high.mPrice, 10);
}

} // namespace
