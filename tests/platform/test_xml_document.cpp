// The XML document layer: building, parsing, walking and safe reading.
#include "platform/xml/XmlDocument.h"
#include "support/EntityXml.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Small documents are built through TXmlDocument and TXmlElement, or parsed from literals, and
// compared with what the elements then answer. Tests of writing send the result of ToBytes or
// ToString into a second TXmlDocument, so the writer and the parser are checked against each
// other. Tests of refusal look at the load result together with ErrorText, EntitiesRefused and the
// document element, which must be null. Some tests load several times into one document, so a load
// has to replace what the one before it left.
TEST(XmlDocumentTest, BuildAndReadBack)
{
    TXmlDocument doc;
    TXmlElement top = doc.CreateDocumentElement(QStringLiteral("comicinfo"));
    TXmlElement comic = top.AppendChild(QStringLiteral("comic"));
    comic.SetAttribute(QStringLiteral("id"), QStringLiteral("7"));
    // The ampersand and the angle brackets must be escaped on writing, and the last two characters
    // lie outside ASCII, so this one text tests both escaping and encoding.
    comic.AppendChild(QStringLiteral("title")).AppendText(QStringLiteral("Tom & Jerry <1> \u00E9\u2603"));
    comic.AppendChild(QStringLiteral("notes")).AppendCData(QStringLiteral("<b>bold</b>"));

    TXmlDocument back;
    ASSERT_TRUE(back.LoadFromBytes(doc.ToBytes()));
    const TXmlElement readTop = back.DocumentElement();
    EXPECT_EQ(readTop.TagName(), QStringLiteral("comicinfo"));
    const TXmlElement readComic = readTop.FirstChildElement(QStringLiteral("comic"));
    EXPECT_EQ(readComic.Attribute(QStringLiteral("id")), QStringLiteral("7"));
    EXPECT_TRUE(readComic.HasAttribute(QStringLiteral("id")));
    EXPECT_FALSE(readComic.HasAttribute(QStringLiteral("x")));
    EXPECT_EQ(readComic.FindElement(QStringLiteral("title"), true).Text(),
              QStringLiteral("Tom & Jerry <1> \u00E9\u2603"));
    EXPECT_EQ(readComic.FindElement(QStringLiteral("notes"), true).Text(), QStringLiteral("<b>bold</b>"));
    // Text() answers alike for CDATA and for escaped text, so only the written form shows that the
    // section survived reading as a section.
    EXPECT_TRUE(back.ToString().contains(QStringLiteral("<![CDATA[<b>bold</b>]]>")));
}

TEST(XmlDocumentTest, ChildIterationAndDescendantSearch)
{
    TXmlDocument doc;
    ASSERT_TRUE(doc.LoadFromString(QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>text<a>1</a><!-- c --><b><a>2</a></b><a>3</a></r>")));
    const TXmlElement r = doc.DocumentElement();
    // The root has five child nodes: text, a, comment, b, a. Three of them are elements, and only
    // elements count.
    EXPECT_EQ(r.ChildElements().size(), 3u);
    EXPECT_EQ(r.ChildElements(QStringLiteral("a")).size(), 2u);
    // Unlike ChildElements above, this search goes below the direct children. The a inside b comes
    // second because the order is that of the document.
    const auto all = r.ElementsByTagName(QStringLiteral("a"));
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].Text(), QStringLiteral("1"));
    EXPECT_EQ(all[1].Text(), QStringLiteral("2"));
    EXPECT_EQ(all[2].Text(), QStringLiteral("3"));
    // The step from the first a passes over the comment to reach b.
    EXPECT_EQ(r.FirstChildElement().NextSiblingElement().TagName(), QStringLiteral("b"));
    // With a name the step also passes over b, and does not enter it: the a inside b holds 2, the
    // next sibling a holds 3.
    EXPECT_EQ(r.FirstChildElement(QStringLiteral("a")).NextSiblingElement(QStringLiteral("a")).Text(),
              QStringLiteral("3"));
    EXPECT_EQ(r.FindElement(QStringLiteral("b"), true).FindElement(QStringLiteral("a"), false).Parent().TagName(),
              QStringLiteral("b"));
    EXPECT_TRUE(r.FindElement(QStringLiteral("zzz"), false).isNull());
    // Above the document element there is only the document, which is not an element, so the
    // answer is null.
    EXPECT_TRUE(r.Parent().isNull());
}

// Names are matched whole, whatever their script: a name that begins or
// ends another is a different name.
TEST(XmlDocumentTest, ElementNamesMatchWholeInAnyScript)
{
    TXmlDocument doc;
    // titlesort and tit stand before title, so a match on the beginning of a name would answer 1
    // or 2 instead of 3. A hex escape takes in every hex digit that follows it; here t, an angle
    // bracket or the closing quote ends each one. A name going on with a to f would need the
    // literal split.
    ASSERT_TRUE(doc.LoadFromString(QString::fromUtf8(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><titlesort>1</titlesort><tit>2</tit><title>3</title>"
        "<t\xC3\xADtulo>4</t\xC3\xADtulo><t\xC3\xADt>5</t\xC3\xADt><x><deep\xCE\xB4>6</deep\xCE\xB4></x></r>")));
    const TXmlElement r = doc.DocumentElement();
    const struct {
        QString tag;
        // An empty text stands for a name that must not be found; the count below is derived from
        // it, so every name that is present needs some text.
        QString text;
    } cases[] = {
        {QStringLiteral("title"), QStringLiteral("3")},     {QStringLiteral("tit"), QStringLiteral("2")},
        {QStringLiteral("titlesort"), QStringLiteral("1")}, {QStringLiteral("titles"), QString()},
        {QStringLiteral("t"), QString()},                   {QString::fromUtf8("t\xC3\xADtulo"), QStringLiteral("4")},
        {QString::fromUtf8("t\xC3\xADt"), QStringLiteral("5")}, {QString::fromUtf8("t\xC3\xAD"), QString()},
        {QString::fromUtf8("deep\xCE\xB4"), QStringLiteral("6")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(r.FindElement(c.tag, false).Text(), c.text) << c.tag.toStdString();
        EXPECT_EQ(r.ElementsByTagName(c.tag).size(), c.text.isEmpty() ? 0u : 1u) << c.tag.toStdString();
    }
    EXPECT_TRUE(r.FirstChildElement(QString::fromUtf8("deep\xCE\xB4")).isNull()) << "not a direct child";
}

// An element's names from a table answer as the walks do: the first in
// document order at any depth (a deep one before a later direct child), the
// first direct child, nothing for an absent name; other elements are
// walked as before.
TEST(XmlDocumentTest, AnIndexOfNamesAnswersAsTheWalks)
{
    TXmlDocument doc;
    // b occurs deep inside a before it occurs as a direct child, so the search at any depth and
    // the search among direct children must give different elements. c does the same and has a
    // third occurrence as well.
    ASSERT_TRUE(doc.LoadFromString(QString::fromUtf8(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><a><b>deep b</b><c>1</c></a><b>direct b</b>"
        "<c>2</c><d><e><f>f</f></e></d><t\xC3\xADtulo>x</t\xC3\xADtulo><c>3</c></r>")));
    const TXmlElement r = doc.DocumentElement();
    const TXmlElement a = r.FirstChildElement(QStringLiteral("a"));
    // g is absent, r is the name of the searched element itself, and the last name is empty. For
    // these no answer is fixed here, only that it is the same with and without the index.
    const QString tags[] = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                            QStringLiteral("e"), QStringLiteral("f"), QStringLiteral("g"), QStringLiteral("r"),
                            QString::fromUtf8("t\xC3\xADtulo"), QString()};
    // Two finds are equal only when all three elements are. inA is asked of a, not of the element
    // the index is made for.
    struct TFound {
        TXmlElement deep, direct, inA;
        bool operator==(const TFound&) const = default;
    };
    const auto find = [&](const QString& tag) {
        return TFound{r.FindElement(tag, false), r.FirstChildElement(tag), a.FindElement(tag, false)};
    };
    // These answers are taken before any index exists, and are the measure for both loops below.
    std::vector<TFound> walked;
    for (const QString& tag : tags)
        walked.push_back(find(tag));
    // Position 1 is b in the table of names, so a change in the order of tags must be followed
    // here.
    EXPECT_EQ(walked[1].deep.Text(), QStringLiteral("deep b"));
    EXPECT_EQ(walked[1].direct.Text(), QStringLiteral("direct b"));
    {
        // The scope needs a name: an unnamed temporary would end with its own statement, before
        // the loop. The surrounding block ends it ahead of the last loop, which asks again without
        // it.
        const TXmlNamesIndexScope index(r);
        for (std::size_t i = 0; i < std::size(tags); ++i)
            EXPECT_TRUE(find(tags[i]) == walked[i]) << tags[i].toStdString();
    }
    for (std::size_t i = 0; i < std::size(tags); ++i)
        EXPECT_TRUE(find(tags[i]) == walked[i]) << "after: " << tags[i].toStdString();
}

TEST(XmlDocumentTest, NullElementsAnswerEmpty)
{
    TXmlElement none;
    EXPECT_TRUE(none.isNull());
    EXPECT_TRUE(none.TagName().isEmpty());
    EXPECT_TRUE(none.Text().isEmpty());
    EXPECT_TRUE(none.Attribute(QStringLiteral("a")).isEmpty());
    EXPECT_TRUE(none.AppendChild(QStringLiteral("x")).isNull());
    EXPECT_TRUE(none.ChildElements().empty());
    // These two calls have nothing to answer; the test is that they return although there is no
    // element to change.
    none.SetAttribute(QStringLiteral("a"), QStringLiteral("b"));
    none.AppendText(QStringLiteral("t"));
}

TEST(XmlDocumentTest, BadInputIsAClearErrorAndLeavesAnEmptyDocument)
{
    TXmlDocument doc;
    // b is still open when a is closed, so the text is not well formed.
    EXPECT_FALSE(doc.LoadFromString(QStringLiteral("<a><b></a>")));
    EXPECT_FALSE(doc.ErrorText().isEmpty());
    EXPECT_TRUE(doc.DocumentElement().isNull());
    // The same document goes on being used after a failed load. Empty bytes and a missing file are
    // reported through the result as well.
    EXPECT_FALSE(doc.LoadFromBytes(QByteArray()));
    EXPECT_FALSE(doc.LoadFromFile(QStringLiteral("/nonexistent/file.xml")));
}

TEST(XmlDocumentTest, ExternalEntitiesAreNeverRead)
{
    QTemporaryDir dir;
    // The file really exists with a known content. Otherwise the missing text at the end could
    // just mean that there was nothing to read.
    const QString secretPath = dir.filePath(QStringLiteral("secret.txt"));
    QFile secret(secretPath);
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("TOPSECRET");
    // Closing writes out the buffered bytes, so the content is on disk before the document naming
    // it is loaded.
    secret.close();
    const QString text = QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file://%1\">]><r>&x;</r>")
                             .arg(secretPath);
    // The declaration alone refuses the document: nothing of the file is read.
    TXmlDocument doc;
    EXPECT_FALSE(doc.LoadFromString(text));
    EXPECT_TRUE(doc.EntitiesRefused());
    EXPECT_TRUE(doc.DocumentElement().isNull());
    EXPECT_FALSE(doc.ToString().contains(QStringLiteral("TOPSECRET")));
}

TEST(XmlDocumentTest, EveryWayOfLoadingRefusesDeclaredEntities)
{
    // BODY stands once as element text and once as an attribute value, the two places where an
    // entity can be referenced.
    const QString nested = ik::test::WithNestedEntities(QStringLiteral("<r><t>BODY</t><u a=\"BODY\"/></r>"),
                                                        QStringLiteral("BODY"));
    struct Case {
        const char* what;
        QString text;
    };
    const Case refused[] = {
        {"nested general entities in text and attribute", nested},
        {"one plain entity, never referenced", QStringLiteral("<!DOCTYPE r [<!ENTITY e \"x\">]><r/>")},
        {"a parameter entity", QStringLiteral("<!DOCTYPE r [<!ENTITY % p \"x\">]><r/>")},
        {"an unparsed entity",
         QStringLiteral("<!DOCTYPE r [<!NOTATION n SYSTEM \"n\"><!ENTITY u SYSTEM \"u\" NDATA n>]><r/>")},
        {"after a declaration and a BOM", QStringLiteral("\uFEFF<?xml version=\"1.0\"?>") + nested},
    };
    QTemporaryDir dir;
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        // All cases share one path, so the content of the previous case must be gone before the
        // next is written.
        const QString path = dir.filePath(QStringLiteral("doc.xml"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.text.toUtf8());
        file.close();
        TXmlDocument doc;
        // The load is the argument of the call and so is finished before the body runs; the
        // document, held by reference, then shows the state that very load left.
        const auto check = [&doc](bool loaded) {
            EXPECT_FALSE(loaded);
            EXPECT_TRUE(doc.EntitiesRefused());
            EXPECT_EQ(doc.ErrorText(), XmlEntitiesRefusedText());
            EXPECT_TRUE(doc.DocumentElement().isNull());
        };
        check(doc.LoadFromString(c.text));
        check(doc.LoadFromString(c.text, TXmlDocument::TUse::ReadOnly));
        check(doc.LoadFromBytes(c.text.toUtf8()));
        check(doc.LoadFromBytes(c.text.toUtf8(), TXmlDocument::TUse::ReadOnly));
        check(doc.LoadFromFile(path));
        // The parser of the thread reads the next document as usual.
        ASSERT_TRUE(doc.LoadFromString(QStringLiteral("<r>&amp;&#65;</r>")));
        EXPECT_FALSE(doc.EntitiesRefused());
        EXPECT_EQ(doc.DocumentElement().Text(), QStringLiteral("&A"));
    }

    // A document type without entities, and an external subset that is
    // never loaded, still read; an undeclared reference stays a syntax error.
    TXmlDocument doc;
    EXPECT_TRUE(doc.LoadFromString(QStringLiteral("<!DOCTYPE r [<!ELEMENT r ANY>]><r>x</r>")));
    EXPECT_TRUE(doc.LoadFromString(QStringLiteral("<!DOCTYPE r SYSTEM \"r.dtd\"><r>x</r>")));
    EXPECT_FALSE(doc.LoadFromString(QStringLiteral("<r>&undeclared;</r>")));
    // Both kinds of failure return false; this flag is what tells a refusal from a plain syntax
    // error.
    EXPECT_FALSE(doc.EntitiesRefused());
}

TEST(XmlDocumentTest, ProcessingInstructionsStayBeforeTheDocumentElement)
{
    TXmlDocument doc;
    doc.AddProcessingInstruction(QStringLiteral("first"), QStringLiteral("a=\"1\""));
    doc.CreateDocumentElement(QStringLiteral("top"));
    // The document element exists by now, so simply adding at the end would put the instruction
    // behind it.
    doc.AddProcessingInstruction(QStringLiteral("second"), QStringLiteral("b=\"2\""));
    const QString text = doc.ToString(false);
    EXPECT_LT(text.indexOf(QStringLiteral("<?second")), text.indexOf(QStringLiteral("<top")));

    TXmlDocument reread;
    ASSERT_TRUE(reread.LoadFromString(text));
    // Read back, the instructions come in the order they were added, the one from before the
    // document element first. The data does not include the target.
    const auto instructions = reread.ProcessingInstructions();
    ASSERT_EQ(instructions.size(), 2u);
    EXPECT_EQ(instructions[0].target, "first");
    EXPECT_EQ(instructions[1].target, "second");
    EXPECT_EQ(instructions[1].data, "b=\"2\"");
}

// Texts with characters XML 1.0 refuses, in text, CDATA and attributes:
// the document still reads back, with those characters gone and the rest
// (pairs outside the basic plane, tab, line ends) kept.
TEST(XmlDocumentTest, CharactersXmlRefusesAreDroppedFromEveryKindOfText)
{
    // One character outside the basic plane, which QString holds as the two surrogates D83D and
    // DCA5. They are valid only together and in this order.
    const QString kaboom = QString::fromUtf8("\xF0\x9F\x92\xA5");
    const struct {
        QString written;
        // DC00 before D800 is the wrong order, so they form no pair and both go. A raw tab or line
        // end in an attribute would be read as a space, so keeping it takes a character reference.
        // The last text contains the end mark of a CDATA section, which must not cut the section
        // short.
        QString readBack;
    } cases[] = {
        {QStringLiteral("one\ftwo"), QStringLiteral("onetwo")},
        {QStringLiteral("\x01\x08\x0B\x1F"), QString()},
        {QStringLiteral("a") + QChar(0xFFFE) + QChar(0xFFFF) + QStringLiteral("b"), QStringLiteral("ab")},
        {QStringLiteral("lone") + QChar(0xDC00) + QChar(0xD800), QStringLiteral("lone")},
        {kaboom + QStringLiteral("\tx\ny"), kaboom + QStringLiteral("\tx\ny")},
        {QStringLiteral("end ]]> of data"), QStringLiteral("end ]]> of data")},
    };
    for (const auto& c : cases) {
        TXmlDocument doc;
        TXmlElement top = doc.CreateDocumentElement(QStringLiteral("top"));
        top.SetAttribute(QStringLiteral("a"), c.written);
        top.AppendChild(QStringLiteral("text")).AppendText(c.written);
        top.AppendChild(QStringLiteral("data")).AppendCData(c.written);
        TXmlDocument back;
        // A refused character left in the output would make this load fail, so the test stops here
        // with the parser's message.
        ASSERT_TRUE(back.LoadFromBytes(doc.ToBytes())) << back.ErrorText().toStdString();
        const TXmlElement read = back.DocumentElement();
        EXPECT_EQ(read.Attribute(QStringLiteral("a")), c.readBack);
        EXPECT_EQ(read.FirstChildElement(QStringLiteral("text")).Text(), c.readBack);
        EXPECT_EQ(read.FirstChildElement(QStringLiteral("data")).Text(), c.readBack);
    }
}
