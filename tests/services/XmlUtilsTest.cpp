/*
 * Exercises the XML and HTML text routines, the element writers and the file savers. The encoders
 * and decoders are checked mainly through tables of input and expected text. The element writers
 * append UTF-16 lines ending in CR LF to a memory buffer, which is compared as bytes or read back
 * as text. The savers turn such a buffer, or a string, into a UTF-8 file with a mark, and the last
 * tests cover failed opens and copying to a text writer.
 */
#include "support/FormatSettingsScope.h"
#include "services/Errors.h"
#include "services/XmlUtils.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

// Builds the expected bytes by hand, low byte first and without a mark, so the result does not
// depend on the machine's byte order. For example "é" gives E9 00.
QByteArray Utf16LE(const QString& text)
{
    QByteArray bytes;
    for (const QChar c : text) {
        bytes += static_cast<char>(c.unicode() & 0xFF);
        bytes += static_cast<char>(c.unicode() >> 8);
    }
    return bytes;
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    // The marker text keeps a file that could not be opened distinct from one that is empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}


TEST(XmlText, XMLEncodeTable)
{
    // With all set to false, an "&" inside a word stays and one before a blank is encoded: "a&b &
    // c" gives "a&b &amp; c". Control characters are replaced before that check, so an "&"
    // followed by one counts as standing before a blank.
    struct Case { QString text; bool all; QString encoded; };
    const std::vector<Case> cases = {
        {"Salt & Pepper <1> #1", true, "Salt &amp; Pepper &lt;1&gt; &#35;1"},
        {"say \"hi\"", true, "say &quot;hi&quot;"},
        {"a&b & c", false, "a&b &amp; c"},
        {"a&b & c", true, "a&amp;b &amp; c"},
        {QString("a") + QChar(11) + "b\tc\r\nd", true, "a b\tc\r\nd"},
        {QString("&") + QChar(11), false, "&amp; "}, // the control character becomes the blank first
        {QString::fromUtf8("€"), true, "&#8364;"},
        {QString::fromUtf8("it's é"), true, QString::fromUtf8("it's é")},
        {"", true, ""},
        {"&#233;", false, "&&#35;233;"}, // "#" is always escaped
    };
    for (const Case& c : cases)
        EXPECT_EQ(XMLEncode(c.text, c.all), c.encoded) << c.text.toStdString();
}

TEST(XmlText, StripInvalidXMLChars)
{
    // Stored as two surrogate halves, which must survive as a pair, while the single halves added
    // below are dropped.
    const QString emoji = QString::fromUtf8("😀");
    QString text = "a" + emoji + QString::fromUtf8("é");
    text += QChar(0xD800);  // lone high half
    text += "b";
    text += QChar(0xDC00);  // lone low half
    for (char16_t c = 0; c <= 8; ++c)
        text += QChar(c);
    // XML does not allow these two code points, but it does allow FFFD, added after them to check
    // the edge of the range.
    text += QChar(0xFFFE);
    text += QChar(0xFFFF);
    text += "\t\r\n";
    text += QChar(0xFFFD);
    EXPECT_EQ(StripInvalidXMLChars(text), "a" + emoji + QString::fromUtf8("éb\t\r\n") + QChar(0xFFFD));
    // Here each control character becomes a blank instead of vanishing, so the length stays the
    // same. The tab is kept.
    EXPECT_EQ(ReplaceControlChars(QString("a") + QChar(1) + QChar(31) + "\t"), "a  \t");
}

TEST(XmlText, HTMLEncode)
{
    // The third argument decides whether "é" becomes a reference; the "?" turns into "-" either
    // way.
    EXPECT_EQ(HTMLEncode(QString::fromUtf8("Café?"), true, true), "Caf&#xE9;-");
    EXPECT_EQ(HTMLEncode(QString::fromUtf8("Café?"), true, false), QString::fromUtf8("Café-"));
    EXPECT_EQ(HTMLEncode("100% & <b>", false, false), "100&percnt; &amp; &lt;b&gt;");
    // The euro sign gets a decimal reference where the other characters in this test get
    // hexadecimal ones. Character 126 stays as it is and 127 is encoded.
    EXPECT_EQ(HTMLEncode(QString::fromUtf8("€ ~") + QChar(127), true, true), "&#8364; ~&#x7F;");
    EXPECT_EQ(HTMLEncode(QString::fromUtf8("日"), true, true), "&#x65E5;");
    // A character beyond the basic plane is one reference, which decodes back.
    const QString emoji = QString::fromUtf8("😀");
    EXPECT_EQ(HTMLEncode(emoji, true, true), "&#x1F600;");
    EXPECT_EQ(HTMLDecode(HTMLEncode(emoji, true, true)), emoji);
}

TEST(XmlText, HTMLDecodeTable)
{
    // A reference without an end mark loses just its "&#" or "&#x", and one whose number is
    // invalid becomes a blank. Decoded text can form a new reference with what follows:
    // "&#38;#65;" gives "&#65;" and then "A". Percent escapes come later, so the "&amp;" made from
    // "%26amp;" stays, although "&percnt;" is still resolved at that point.
    struct Case { QString text; QString decoded; };
    const std::vector<Case> cases = {
        {"&#65;&#x42;", "AB"},
        {"&#65", "65"},
        {"&#x41", "41"},
        {"100%", "100%"},        // a "%" without two hexadecimal digits stays
        {"100% Marvel", "100% Marvel"},
        {"50%4", "50%4"},
        {"%41", "A"},
        {"%2541", "A"},          // a decoded "%" is decoded again
        {"%zz!", "%zz!"},
        {"%4g%41", "%4gA"},
        {"&percnt;", "%"},
        {"Tom &amp; Jerry", "Tom & Jerry"}, // named entities also without numeric ones
        {"&lt;b&gt; &quot;x&quot;&nbsp;y", "<b> \"x\" y"},
        {"&#233 x", QString::fromUtf8("éx")}, // ended by a blank
        {"&#abc;", " "},
        {"&#x1F600;", QString::fromUtf8("😀")},
        {"&#xD83D;&#xDE00;", QString::fromUtf8("😀")}, // older writers' halves
        {"&#99999999;", " "},
        {"&amp;#65;", "A"},
        {"&amp;lt;", "<"},       // what a reference produces is read again
        {"&#38;#65;", "A"},
        {"&#38;amp;", "&"},
        {"&#65&#66;", " "},      // the number runs to the first end mark
        {"&#65;&#66", "A66"},
        {"&#x;", " "},
        {"&&#65; & &x", "&A & &x"},
        {"&#37;41", "A"},        // references first, then "%XX"
        {"%26amp;", "&amp;"},
        {"%26percnt;", "%"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HTMLDecode(c.text), c.decoded) << c.text.toStdString();
    // A "%" is escaped even where it already starts an escape, so calling this twice changes the
    // text twice.
    EXPECT_EQ(EscapeURLChars("a%20#b"), "a%2520%23b");
    EXPECT_EQ(EncodeSpaces("a b  c"), "a%20b%20%20c");
}

TEST(XmlText, HTMLDecodeIsLinearInTheLength)
{
    // About 1 MB of each kind. Rescanning the text for every reference took
    // hours; a bound this loose holds under any sanitizer and only trips on
    // work that grows with the square of the length.
    const struct {
        const char* name;
        QString piece;
        // What one piece decodes to. Repeated as often as the piece, it is the whole expected
        // result, so no piece may affect its neighbours.
        QString decoded;
    } cases[] = {
        {"numeric references", QStringLiteral("&#65;"), QStringLiteral("A")},
        {"named entities", QStringLiteral("&amp;"), QStringLiteral("&")},
        {"references without an end", QStringLiteral("&#x"), QString()},
        {"percent escapes", QStringLiteral("%41"), QStringLiteral("A")},
        {"chained references", QStringLiteral("&#38;#38;"), QStringLiteral("&")},
    };
    for (const auto& c : cases) {
        // Scales the repeats to the length of the piece, so each input is about as long: 5
        // characters give 200,000 repeats, 3 give 333,333.
        const int count = 1'000'000 / static_cast<int>(c.piece.size());
        QElapsedTimer timer;
        timer.start();
        const QString decoded = HTMLDecode(c.piece.repeated(count));
        EXPECT_LT(timer.elapsed(), 20'000) << c.name;
        EXPECT_EQ(decoded, c.decoded.repeated(count)) << c.name;
    }
}

TEST(XmlWriters, ElementLinesAreUtf16WithCrLf)
{
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    WriteXMLElement("title", "Bolt & Nut", stream);
    EXPECT_EQ(stream.data(), Utf16LE("<title>Bolt &amp; Nut</title>\r\n"));

    // Clearing the bytes does not move the buffer's position, so it has to be set back before the
    // next write.
    stream.buffer().clear();
    stream.seek(0);
    WriteXMLElement("notes", "", stream);
    // The attribute value is encoded like element text, including the quote that would otherwise
    // end it.
    WriteXMLAttrElement("price", "3.99", "currency", QString::fromUtf8("€\""), stream);
    WriteXMLIntElement("pages", -32, stream);
    // Larger than a signed 32-bit number can hold (2147483647), so the value must stay 64 bits
    // wide all the way.
    WriteXMLTimestampElement("addeddate", 4102444800LL, stream);
    // A raw line is written unescaped, which lets callers pass whole tags.
    WriteXMLLine(QString::fromUtf8("<é>"), stream);
    EXPECT_EQ(StreamText(stream), QString::fromUtf8("<notes></notes>\r\n"
                                                    "<price currency=\"&#8364;&quot;\">3.99</price>\r\n"
                                                    "<pages>-32</pages>\r\n"
                                                    "<addeddate>\r\n<timestamp>4102444800</timestamp>\r\n</addeddate>\r\n"
                                                    "<é>\r\n"));
}

TEST(XmlWriters, DateElement)
{
    FormatSettingsScope scope;
    // The <date> text follows these shared settings, so they are fixed here. The year, month and
    // day elements are plain numbers without padding: 3 beside "03/01/2004".
    AppFormatSettings().shortDateFormat = "mm/dd/yyyy";
    AppFormatSettings().dateSeparator = '/';
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    // Zero stands for no date and leaves out the whole element, not just its content.
    WriteXMLDateElement("releasedate", 0, stream);
    EXPECT_EQ(stream.size(), 0);

    TDateTime date = 0;
    ASSERT_TRUE(TryEncodeDateTime(2004, 3, 1, 0, 0, 0, 0, date));
    WriteXMLDateElement("releasedate", date, stream);
    EXPECT_EQ(StreamText(stream), "<releasedate>\r\n<year>2004</year>\r\n<month>3</month>\r\n<day>1</day>\r\n"
                                  "<date>03/01/2004</date>\r\n</releasedate>\r\n");

    // A date no calendar holds writes nothing, as no date does.
    for (const TDateTime impossible : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                       2958466.0, -693594.0}) {
        // A new buffer for each value, so that output from one cannot be blamed on another.
        QBuffer other;
        other.open(QIODevice::ReadWrite);
        WriteXMLDateElement("releasedate", impossible, other);
        EXPECT_EQ(other.size(), 0) << impossible;
    }
}

TEST(XmlWriters, CDataNeverEndsEarly)
{
    // Each "]]>" shrinks to "]", and this repeats until none is left. "a]]]>>b" first becomes
    // "a]]>b", which holds a new end mark, and then "a]b".
    struct Case { QString text; QString line; };
    const std::vector<Case> cases = {
        {"a]]>b", "<n><![CDATA[a]b]]></n>\r\n"},
        {"a]]]>>b", "<n><![CDATA[a]b]]></n>\r\n"}, // one pass would leave "]]>"
        {QString("x") + QChar(2), "<n><![CDATA[x ]]></n>\r\n"},
        {"", "<n><![CDATA[]]></n>\r\n"},
    };
    for (const Case& c : cases) {
        QBuffer stream;
        stream.open(QIODevice::ReadWrite);
        WriteXMLCDataElement("n", c.text, stream);
        EXPECT_EQ(StreamText(stream), c.line) << c.text.toStdString();
    }
    // Whatever the text, the section's content holds no end mark.
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    WriteXMLCDataElement("n", "]]]]>>]]>]", stream);
    const QString line = StreamText(stream);
    // Cuts off the 12 characters of "<n><![CDATA[" and the closing text. The section's own end
    // mark would otherwise be found by the check below.
    const QString content = line.mid(12, line.size() - 12 - QString("]]></n>\r\n").size());
    EXPECT_EQ(line.left(12), "<n><![CDATA[");
    EXPECT_FALSE(content.contains("]]>")) << line.toStdString();
}

TEST(XmlWriters, Utf8StreamWriters)
{
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    // This writer adds no line break; the next one does. Empty text adds nothing at all, not even
    // a mark.
    WriteStreamUTF8(QString::fromUtf8("é"), stream);
    WriteStreamLineUTF8("x", stream);
    WriteStreamUTF16("", stream);
    EXPECT_EQ(stream.data(), QByteArray("\xC3\xA9x\r\n"));
}

TEST(XmlFiles, SaveTextAndStreamAsUtf8WithBom)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString empty = dir.filePath("empty.xml");
    // Empty text leaves just the mark. The CR LF at the end is added only when there is text, as
    // the next file shows.
    SaveTextToUTF8File("", empty);
    EXPECT_EQ(ReadFile(empty), QByteArray("\xEF\xBB\xBF"));

    const QString text = dir.filePath("text.xml");
    SaveTextToUTF8File(QString::fromUtf8("é😀"), text);
    EXPECT_EQ(ReadFile(text), QByteArray("\xEF\xBB\xBF\xC3\xA9\xF0\x9F\x98\x80\r\n"));

    // A stream larger than one read chunk, with a pair split across chunks.
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    // The first half of the pair is character 32768 and ends at byte 65536; the second half starts
    // the next block. Converting each block by itself would spoil the pair, and "<end>" shows that
    // the text after it still arrives.
    QString big = QString(32767, 'a') + QString::fromUtf8("😀") + "<end>";
    WriteXMLLine(big, stream);
    const QString fromStream = dir.filePath("stream.xml");
    // The write above left the position at the end, yet the whole text is saved: the routine goes
    // back to the start itself.
    SaveStreamToUTF8File(stream, fromStream);
    EXPECT_EQ(ReadFile(fromStream), QByteArray("\xEF\xBB\xBF") + (big + "\r\n").toUtf8());

    QBuffer nothing;
    nothing.open(QIODevice::ReadWrite);
    const QString fromEmpty = dir.filePath("nothing.xml");
    SaveStreamToUTF8File(nothing, fromEmpty);
    EXPECT_EQ(ReadFile(fromEmpty), QByteArray("\xEF\xBB\xBF"));
}

TEST(XmlFiles, UnwritableFileRaises)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Missing folders are not created; the failed open is raised as an error. That holds for an
    // empty stream too, although it has no text to write.
    EXPECT_THROW(SaveTextToUTF8File("x", dir.filePath("missing/folder/file.xml")), EAppError);
    QBuffer empty;
    empty.open(QIODevice::ReadWrite);
    EXPECT_THROW(SaveStreamToUTF8File(empty, dir.filePath("missing/file.xml")), EAppError);
}

TEST(XmlFiles, WriteStreamToWriterReadsFromTheStart)
{
    QString result;
    QTextStream writer(&result);
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    WriteXMLLine("<a/>", stream);
    WriteStreamToWriter(writer, stream);
    // The text writer keeps its output in a buffer, so the string may be incomplete until this
    // call.
    writer.flush();
    EXPECT_EQ(result, "<a/>\r\n");
}

} // namespace
