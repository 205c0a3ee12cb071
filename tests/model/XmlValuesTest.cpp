// The XML value helpers, the JSON readers and the online update rules.
#include "model/XmlValues.h"
#include "model/XmlFixtures.h"
#include "support/FormatSettingsScope.h"
#include "services/XmlUtils.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ik::test;

// Writes XML elements and reads them back, reads prices and JSON values, and asks the update rules
// whether a value may be replaced. The XML tests build a document in memory or parse a short text,
// then compare what the readers give with what is expected, also for missing, empty and malformed
// input. Two tests change state outside their own objects, the program's format settings and the
// TZ variable, and the calls that depend on it come after the change.
TEST(XmlValuesTest, ChildElementsOnlyForNonEmptyText)
{
    TXmlDocument doc;
    TXmlElement top = doc.CreateDocumentElement(QStringLiteral("comic"));
    EXPECT_TRUE(AddXMLChildElement(top, QStringLiteral("empty"), QString()).isNull());
    // The number 0 is written as the text "0", so it is not taken for an empty value and does get
    // its element.
    TXmlElement zero = AddXMLChildElement(top, QStringLiteral("zero"), 0);
    ASSERT_FALSE(zero.isNull());
    EXPECT_EQ(zero.Text(), QStringLiteral("0"));
    TXmlElement withAttribute = AddXMLChildElementWithAttribute(top, QStringLiteral("price"), QStringLiteral("3.99"),
                                                                QStringLiteral("currency"), QStringLiteral("USD"));
    EXPECT_EQ(withAttribute.Attribute(QStringLiteral("currency")), QStringLiteral("USD"));
    EXPECT_TRUE(AddXMLChildElementWithAttribute(top, QStringLiteral("none"), QString(), QStringLiteral("a"), 1).isNull());
    // Only zero and price are there: the two refused calls returned a null element and also left
    // nothing behind in the parent.
    EXPECT_EQ(top.ChildElements().size(), 2u);
}

TEST(XmlValuesTest, DateElement)
{
    TXmlDocument doc;
    TXmlElement top = doc.CreateDocumentElement(QStringLiteral("comic"));
    // Date 0 stands for no date. Unlike an empty text it still gets its element, but one without
    // year, month or day children.
    TXmlElement none = AddXMLDateChildElement(top, QStringLiteral("releasedate"), 0);
    EXPECT_FALSE(none.isNull());
    EXPECT_TRUE(none.ChildElements().empty());
    TXmlElement date = AddXMLDateChildElement(top, QStringLiteral("purchasedate"), ToTDateTime(QDate(2021, 3, 7)));
    EXPECT_EQ(GetXMLElementText(date, QStringLiteral("year"), true), QStringLiteral("2021"));
    // The parts are plain numbers without a leading zero, so March reads as "3" and not "03".
    EXPECT_EQ(GetXMLElementText(date, QStringLiteral("month"), true), QStringLiteral("3"));
    EXPECT_EQ(GetXMLElementText(date, QStringLiteral("day"), true), QStringLiteral("7"));
    EXPECT_FALSE(GetXMLElementText(date, QStringLiteral("date"), true).isEmpty());
}

TEST(XmlValuesTest, CDataTextSurvivesItsOwnEndMarker)
{
    TXmlDocument doc;
    TXmlElement top = doc.CreateDocumentElement(QStringLiteral("comic"));
    // A literal ]]> would close the CDATA section early, so the writer puts ]]XXX in its place and
    // the reader turns that back. The single \n comes back as \r\n.
    AddXMLCDataElement(top, QStringLiteral("notes"), QStringLiteral("a ]]> b\nline"), false);
    EXPECT_TRUE(doc.ToString().contains(QStringLiteral("]]XXX")));
    TXmlDocument reread = ParseXml(doc.ToString());
    EXPECT_EQ(GetXMLCDataElementText(reread.DocumentElement(), QStringLiteral("notes"), false),
              QStringLiteral("a ]]> b\r\nline"));
    EXPECT_TRUE(AddXMLCDataElement(top, QStringLiteral("x"), QString(), true).isNull());
    TXmlElement trimmed = AddXMLCDataElement(top, QStringLiteral("t"), QStringLiteral("  a  "), true);
    EXPECT_EQ(trimmed.Text(), QStringLiteral("a"));
    AddXMLCDataElement(top, QStringLiteral("html"), QStringLiteral("Tom &amp; Jerry"), false);
    // With the last argument true the reader decodes entities, so the stored &amp; is given back
    // as a bare &.
    EXPECT_EQ(GetXMLCDataElementText(top, QStringLiteral("html"), true), QStringLiteral("Tom & Jerry"));
}

TEST(XmlValuesTest, ReadingElementsAndAttributes)
{
    TXmlDocument doc = ParseXml(QStringLiteral(
        "<comic><title lang=\"en\">Saga</title><empty/><series><title>Deep</title></series>"
        "<link type=\"a\">first</link><link type=\"b\">second</link></comic>"));
    const TXmlElement top = doc.DocumentElement();
    // The series element holds a title too. The reader takes the direct child "Saga" and finds
    // "Deep" only when it is handed the series element itself.
    EXPECT_EQ(GetXMLElementText(top, QStringLiteral("title"), true), QStringLiteral("Saga"));
    EXPECT_EQ(GetXMLElementText(top.FirstChildElement(QStringLiteral("series")), QStringLiteral("title"), true),
              QStringLiteral("Deep"));
    EXPECT_EQ(GetXMLElementText(top, QStringLiteral("missing"), false), QString());
    // This variant keeps a missing element apart from an empty one: missing gives kIgnoreValue,
    // empty gives the empty string. The plain reader answers an empty string for a missing one.
    EXPECT_EQ(GetXMLElementTextOrIgnore(top, QStringLiteral("missing"), true), kIgnoreValue);
    EXPECT_EQ(GetXMLElementTextOrIgnore(top, QStringLiteral("empty"), true), QString());
    EXPECT_EQ(GetXMLChildAttribute(top, QStringLiteral("title"), QStringLiteral("lang")), QStringLiteral("en"));
    EXPECT_EQ(GetXMLChildAttribute(top, QStringLiteral("title"), QStringLiteral("x")), QString());
    EXPECT_EQ(GetXMLAttribute(TXmlElement(), QStringLiteral("x")), QString());
    // The first link has type "a", so an answer of "second" shows that the attribute value decides
    // and not the position.
    EXPECT_EQ(GetXMLElementTextByAttribute(top, QStringLiteral("link"), QStringLiteral("type"), QStringLiteral("b")),
              QStringLiteral("second"));
    EXPECT_EQ(GetXMLElementTextByAttribute(top, QStringLiteral("link"), QStringLiteral("type"), QStringLiteral("c")),
              QString());
}

TEST(XmlValuesTest, UnixTimeReadsBackWhatTheAddedDateWrites)
{
    TDateTime added = ToTDateTime(QDateTime(QDate(2020, 6, 15), QTime(10, 30, 0)));
    const TDateTime original = added;
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    WriteAddedDateToXMLFile(added, out);
    // The function can change the date it is given, as the skipped-hour test shows; an ordinary
    // time must come out untouched.
    EXPECT_DOUBLE_EQ(added, original);
    TXmlDocument doc = ParseXml(StreamText(out));
    EXPECT_EQ(doc.DocumentElement().TagName(), QStringLiteral("addeddate"));
    const TDateTime back = GetXMLElementUnixTime(doc.DocumentElement(), QStringLiteral("timestamp"), true);
    // A TDateTime counts days and the timestamp whole seconds, so the way back may differ by up to
    // one second, 1/86400 of a day.
    EXPECT_NEAR(back, original, 1.0 / 86400.0);

    TXmlDocument bad = ParseXml(QStringLiteral("<a><t>12x</t><e></e></a>"));
    // Text that is no number throws, while an empty element counts as no time and gives 0.
    EXPECT_THROW(GetXMLElementUnixTime(bad.DocumentElement(), QStringLiteral("t"), true), EConvertError);
    EXPECT_EQ(GetXMLElementUnixTime(bad.DocumentElement(), QStringLiteral("e"), true), 0);
}

TEST(XmlValuesTest, Prices)
{
    struct Case {
        QString text;
        TMoney expected;
    };
    // TMoney counts ten-thousandths, so 3.99 is 39900. The last amount becomes 9 * 10^18, just
    // below the 64-bit limit of about 9.22 * 10^18. Unreadable text gives 0 and does not throw.
    const Case cases[] = {
        {QStringLiteral("&#36;3.99"), 39900},
        {QStringLiteral("$3.99"), 39900},
        {QStringLiteral("3,99 EUR"), 39900},
        {QStringLiteral("12"), 120000},
        {QStringLiteral("  7.5 "), 75000},
        {QStringLiteral("3.99abc"), 0},
        {QString(), 0},
        {QStringLiteral("&euro;"), 0},
        {QStringLiteral("free"), 0},
        // Amounts a 64-bit currency cannot hold are unreadable, not wrapped.
        {QStringLiteral("12345678901234567890"), 0},
        {QStringLiteral("-12345678901234567890"), 0},
        {QStringLiteral("900000000000000"), TMoney(900000000000000) * 10000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseXMLPriceText(c.text, QLatin1Char('.')), c.expected) << c.text.toStdString();
    TXmlDocument doc = ParseXml(QStringLiteral("<c><price>$1.25</price><eu>1,25 EUR</eu><none/></c>"));
    EXPECT_EQ(GetXMLElementPrice(doc.DocumentElement(), QStringLiteral("none"), true), 0);
    // The program's format settings give the decimal separator.
    FormatSettingsScope restore;
    // The two separators swap their usual roles, yet both prices must still read as 1.25: the
    // point in "$1.25" is not dropped as a thousands mark, which would make it 125.
    AppFormatSettings().decimalSeparator = QLatin1Char(',');
    AppFormatSettings().thousandSeparator = QLatin1Char('.');
    EXPECT_EQ(GetXMLElementPrice(doc.DocumentElement(), QStringLiteral("eu"), true), 12500);
    EXPECT_EQ(GetXMLElementPrice(doc.DocumentElement(), QStringLiteral("price"), true), 12500);
}

TEST(XmlValuesTest, JsonReaders)
{
    const QJsonObject object = QJsonDocument::fromJson(
        R"({"name":"Saga","number":12,"negative":-1,"flag":true,"text":"yes","nothing":null,"empty":""})").object();
    QString text = QStringLiteral("keep");
    ReadJSONString(object.value(QStringLiteral("missing")), text);
    EXPECT_EQ(text, QStringLiteral("keep"));
    // An empty string counts as no value, just like a missing key, so the earlier text stays. A
    // number is turned into text, but an explicit null throws.
    ReadJSONString(object.value(QStringLiteral("empty")), text);
    EXPECT_EQ(text, QStringLiteral("keep"));
    ReadJSONString(object.value(QStringLiteral("number")), text);
    EXPECT_EQ(text, QStringLiteral("12"));
    EXPECT_THROW(ReadJSONString(object.value(QStringLiteral("nothing")), text), EInvalidCast);

    int number = 5;
    // A negative number leaves the variable as it was, so -1 does not overwrite the 5.
    ReadJSONInteger(object.value(QStringLiteral("negative")), number);
    EXPECT_EQ(number, 5);
    ReadJSONInteger(object.value(QStringLiteral("number")), number);
    EXPECT_EQ(number, 12);
    EXPECT_THROW(ReadJSONInteger(object.value(QStringLiteral("text")), number), EInvalidCast);

    bool flag = false;
    ReadJSONBool(object.value(QStringLiteral("flag")), flag);
    EXPECT_TRUE(flag);
    EXPECT_THROW(ReadJSONBool(object.value(QStringLiteral("text")), flag), EInvalidCast);
    EXPECT_EQ(GetJSONString(object.value(QStringLiteral("name")), QString()), QStringLiteral("Saga"));
    EXPECT_EQ(GetJSONInteger(object.value(QStringLiteral("missing")), 3), 3);
    EXPECT_FALSE(GetJSONBool(object.value(QStringLiteral("missing")), false));
}

TEST(XmlValuesTest, UpdateRules)
{
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("cover.jpg"));
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    // forced, updating, mode, add flag -> string with current "x" / ""
    EXPECT_TRUE(ShouldUpdateStringValue(true, true, 1, 0, QStringLiteral("x")));
    // While updating, the mode decides: 2 replaces a filled value, 1 only fills an empty one. The
    // add flag counts only when not updating, and then neither the mode nor the current value
    // matters.
    EXPECT_TRUE(ShouldUpdateStringValue(false, true, 2, 0, QStringLiteral("x")));
    EXPECT_FALSE(ShouldUpdateStringValue(false, true, 1, 1, QStringLiteral("x")));
    EXPECT_TRUE(ShouldUpdateStringValue(false, true, 1, 0, QString()));
    EXPECT_TRUE(ShouldUpdateStringValue(false, false, 0, 1, QStringLiteral("x")));
    EXPECT_FALSE(ShouldUpdateStringValue(false, false, 2, 0, QString()));

    // A file value counts as filled only if the file exists on disk, which is why the test creates
    // an empty cover.jpg. The path to gone.jpg is not empty, but it may still be updated.
    EXPECT_FALSE(ShouldUpdateFileValue(false, true, 1, 0, existing));
    EXPECT_TRUE(ShouldUpdateFileValue(false, true, 1, 0, dir.filePath(QStringLiteral("gone.jpg"))));

    // The last argument names the value that means empty. Current -1 equals it and may be filled,
    // while 0 is a real value here and is kept; the number variant below treats 0 as empty.
    EXPECT_TRUE(ShouldUpdateIntegerValue(false, true, 1, 0, -1, -1));
    EXPECT_FALSE(ShouldUpdateIntegerValue(false, true, 1, 0, 0, -1));
    EXPECT_TRUE(ShouldUpdateNumberValue(false, true, 1, 0, 0));
    EXPECT_FALSE(ShouldUpdateNumberValue(false, true, 1, 0, 10000));

    EXPECT_TRUE(ShouldUpdateValue(false, true, 1, 0));
    EXPECT_FALSE(ShouldUpdateValue(false, true, 0, 1));
    EXPECT_TRUE(ShouldUpdateValue(false, false, 0, 1));
}

TEST(XmlValuesTest, AddedDateInsideTheSkippedHourMovesOneHourOn)
{
    // Each test runs in its own process, so the zone stays with this test.
    qputenv("TZ", "Europe/Amsterdam");
    // The C library reads TZ again only when told to, so this must come before the first local
    // time is worked out.
    tzset();
    // 28 March 2021, 02:30 does not exist there: clocks went from 02:00 to 03:00.
    TDateTime added = ToTDateTime(QDate(2021, 3, 28)) + 2.5 / 24.0;
    // The writer moves the caller's variable, so the starting value has to be copied first.
    const TDateTime skipped = added;
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    WriteAddedDateToXMLFile(added, out);
    EXPECT_NEAR(added, skipped + 1.0 / 24.0, 1e-9);
    // 03:30 summer time is 01:30 UTC.
    const qint64 expected = QDateTime(QDate(2021, 3, 28), QTime(1, 30), Qt::UTC).toSecsSinceEpoch();
    EXPECT_TRUE(StreamText(out).contains(QStringLiteral("<timestamp>%1</timestamp>").arg(expected)));
}
